// Text: strings printed by an application on a printer DC in vector mode,
// in faces the font-substitution list maps to resident fonts of the printer
// (font commands and one "txo" a character) or as glyph images, read back
// page by page as the printer reads the job; text in raster mode drawn
// into the band; the watermark text of the user-interface library's page
// hook; and the text body called as the engine calls it, for what an
// application cannot steer (drawing scale, missing font metrics).
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/pdl/tgcmn/tvpdlnt/tvtextout.h"
#include "settings/setting_blocks.h"
#include "tests/render/pages_fixture.h"
#include "tests/render/support/driver_fixture.h"
#include "support/print_document.h"
#include "tools/jobreader/jobreader.h"

namespace {

using Lines = std::vector<std::string>;
using pagestest::Captured;

const std::set<std::string> kFontCommands = {"foc", "fos", "fop", "for", "fob", "foi", "txo"};
const std::set<std::string> kImageCommands = {"mta", "imt", "imm", "bmt", "bmm"};

Lines Only(const jobreader::Page& page, const std::set<std::string>& names) {
    Lines out;
    for (const jobreader::Item& item : page.items)
        if (item.kind == jobreader::ItemKind::Command && names.count(item.name)) out.push_back(item.text);
    return out;
}

Lines Named(const Lines& lines, const std::string& name) {
    Lines out;
    for (const std::string& l : lines)
        if (l.rfind(name + " ", 0) == 0 || l == name) out.push_back(l);
    return out;
}

struct FontSpec {
    std::u16string face;
    LONG height = -100; // 100 pixels at 600 dpi: 12 points
    LONG weight = FW_NORMAL;
    BYTE italic = 0;
    LONG escapement = 0;
    BYTE charSet = ANSI_CHARSET;
    BYTE underline = 0;
};

HFONT MakeFont(const FontSpec& f) {
    return CreateFontW(f.height, 0, f.escapement, f.escapement, f.weight, f.italic, f.underline, 0, f.charSet,
                       0, 0, 0, 0, f.face.c_str());
}

// The substitution list of the tests: TrueType faces to resident ones.
const std::vector<std::pair<std::u16string, std::u16string>> kSubstitutes = {
    {u"Arial", u"Arial"},
    {u"ＭＳ 明朝", u"HG明朝L"},
    {u"Courier New", u"Courier"},
    {u"Letter Gothic", u"Letter Gothic"}};

class PrintedText : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartPrinter(false);
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->FontUseFlg = 1;
    }

    // Prints pages whose drawing is draw(dc, page index) after the list of
    // substitutes was pushed by escape (as the user-interface library does
    // at the document start); the pages as the printer reads them.
    template <typename Draw> std::vector<jobreader::Page> Print(int pages, Draw draw, bool push = true) {
        return entrytest::PrintDocument(devmode->Public(), u"Text", pages, draw, [push](HDC dc) {
            if (!push) return;
            std::vector<FONTSUB_ENTRY> list(kSubstitutes.size());
            for (size_t i = 0; i < list.size(); ++i) {
                kSubstitutes[i].first.copy(list[i].trueTypeFace, kFaceChars - 1);
                kSubstitutes[i].second.copy(list[i].deviceFace, kFaceChars - 1);
            }
            EXPECT_EQ(ExtEscape(dc, int(ESC_SET_FONT_SUBSTITUTES), int(list.size() * sizeof(FONTSUB_ENTRY)),
                                reinterpret_cast<LPCSTR>(list.data()), 0, nullptr),
                      1);
        });
    }

    // One string in a font, transparent, at (x, y) top-left; the font and
    // image commands of the single page.
    std::pair<Lines, Lines> OneString(const FontSpec& font, const std::u16string& text, int x = 200,
                                      int y = 300) {
        auto pages = Print(1, [&](HDC dc, int) {
            HFONT f = MakeFont(font);
            HGDIOBJ old = SelectObject(dc, f);
            SetBkMode(dc, TRANSPARENT);
            TextOutW(dc, x, y, text.c_str(), int(text.size()));
            SelectObject(dc, old);
            DeleteObject(f);
        });
        EXPECT_EQ(pages.size(), 1u);
        if (pages.empty()) return {};
        return {Only(pages[0], kFontCommands), Only(pages[0], kImageCommands)};
    }

    // One transparent string in a font on a page of its own, at the point
    // `at` gives for the page's size; the page's commands. The machine is
    // set up anew for the next job.
    Lines StringCommands(const FontSpec& font, const std::u16string& text,
                         POINT (*at)(int width, int height)) {
        auto pages = Print(1, [&](HDC dc, int) {
            const POINT p = at(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
            HFONT f = MakeFont(font);
            SelectObject(dc, f);
            SetBkMode(dc, TRANSPARENT);
            TextOutW(dc, p.x, p.y, text.c_str(), int(text.size()));
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(f);
        });
        machine = std::make_unique<entrytest::PrinterMachine>(false);
        EXPECT_EQ(pages.size(), 1u);
        return pages.empty() ? Lines{} : jobreader::CommandTexts(pages[0]);
    }
};

const auto kAt200x300 = [](int, int) { return POINT{200, 300}; };

// The mapped device fonts are declared once at the first page; a string in
// a mapped face selects its font and writes one "txo" a character at the
// glyph origins (the baseline at four fifths of the cell); the opaque box
// is a solid rectangle in the background brush; font commands go out again
// only after the page's cache reset.
TEST_F(PrintedText, MappedFacesUseResidentFontsDeclaredOncePerDocument) {
    auto pages = Print(2, [](HDC dc, int) {
        HFONT f = MakeFont({u"Arial"});
        HGDIOBJ old = SelectObject(dc, f);
        TextOutW(dc, 200, 300, u"Hi", 2); // opaque background (the DC's default)
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, 200, 500, u"A", 1); // the same font: no font commands
        SelectObject(dc, old);
        DeleteObject(f);
    });
    ASSERT_EQ(pages.size(), 2u);
    const Lines declarations = {"foc Arial Arial 1 W1 5",
                                "foc Arial_Italic Arial 1 W1 6",
                                "foc Arial_Bold Arial 1 W1 7",
                                "foc Arial_Bold_Italic Arial 1 W1 8",
                                "foc Courier Courier 1 W1 11",
                                "foc Courier_Italic Courier 1 W1 12",
                                "foc Courier_Bold Courier 1 W1 13",
                                "foc Courier_Bold_Italic Courier 1 W1 14",
                                "foc Letter_Gothic Letter_Gothic 1 W1 19",
                                "foc Letter_Gothic_Italic Letter_Gothic 1 W1 20",
                                "foc Letter_Gothic_Bold Letter_Gothic 1 W1 21",
                                "foc HGMinchoL HGMinchoL 2 SJ 88",
                                "foc HGMinchoL HGMinchoL 3 SJ 90"};
    const Lines text = {"fos 5", "fop %12 %1",      "for %0",          "fob 0",
                        "foi 0", "txo #48 200 380", "txo #69 250 380", "txo #41 200 580"};
    Lines first = Only(pages[0], kFontCommands);
    EXPECT_EQ(Named(first, "foc"), declarations);
    EXPECT_EQ(Lines(first.begin() + std::min(first.size(), declarations.size()), first.end()), text);
    EXPECT_EQ(Only(pages[1], kFontCommands), text) << "no declarations on page 2; the font again";
    // The whole drawing of the first string: background box, text colours,
    // font, characters.
    const Lines all = jobreader::CommandTexts(pages[0]);
    auto at = std::find(all.begin(), all.end(), "sba 200 300 100 100");
    ASSERT_NE(at, all.end());
    const Lines expected = {"sba 200 300 100 100", "brm 1", "bri #00 #FFFFFF", "rop 3 #CC", "brs 0", "fos 5"};
    EXPECT_EQ(Lines(at, at + std::min<ptrdiff_t>(all.end() - at, expected.size())), expected);
    EXPECT_TRUE(Only(pages[0], kImageCommands).empty());
}

// The declarations do not depend on memory to spare: with any one of the
// first page start's allocations failing, a page that starts declares the
// same fonts in the same order as without the fault.
TEST_F(PrintedText, DeclarationsSurviveAFailedAllocationAtThePageStart) {
    // The first page's declarations with the n-th allocation of its start
    // failing (0: none); counted: the allocations the start made.
    auto declarations = [&](int n, int* counted, bool* started) {
        Lines out;
        HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return out;
        std::vector<FONTSUB_ENTRY> list(kSubstitutes.size());
        for (size_t i = 0; i < list.size(); ++i) {
            kSubstitutes[i].first.copy(list[i].trueTypeFace, kFaceChars - 1);
            kSubstitutes[i].second.copy(list[i].deviceFace, kFaceChars - 1);
        }
        ExtEscape(dc, int(ESC_SET_FONT_SUBSTITUTES), int(list.size() * sizeof(FONTSUB_ENTRY)),
                  reinterpret_cast<LPCSTR>(list.data()), 0, nullptr);
        DOCINFOW info{sizeof info, u"Text", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        w32test::ResetOperationCounts();
        w32test::FailNth(w32test::Fault::Alloc, n);
        *started = StartPage(dc) > 0;
        if (counted) *counted = w32test::CountedOperations(w32test::Fault::Alloc);
        w32test::FailNth(w32test::Fault::Alloc, 0);
        if (*started) EndPage(dc);
        EndDoc(dc);
        DeleteDC(dc);
        if (!*started) return out;
        const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
        if (!file.jobs.empty() && !file.jobs.back().pages.empty())
            out = Named(Only(file.jobs.back().pages[0], kFontCommands), "foc");
        return out;
    };
    int allocations = 0;
    bool started = false;
    const Lines want = declarations(0, &allocations, &started);
    ASSERT_TRUE(started);
    ASSERT_FALSE(want.empty());
    for (int n = 1; n <= allocations; ++n) {
        const Lines got = declarations(n, nullptr, &started);
        if (started) {
            EXPECT_EQ(got, want) << "allocation " << n << " of " << allocations << " failed";
        }
    }
}

TEST_F(PrintedText, FontSelectionByFaceWeightSlantSizeAndDirection) {
    struct Case {
        FontSpec font;
        std::u16string text;
        Lines expected; // font and character commands of the page (declarations left out)
        bool images;    // glyph images on the page
    };
    const Case cases[] = {
        // Bold Arial is its own resident font; heavier than bold simulates.
        {{u"Arial", -100, FW_BOLD},
         u"A",
         {"fos 7", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #41 200 380"},
         false},
        {{u"Arial", -100, FW_HEAVY},
         u"A",
         {"fos 7", "fop %12 %1", "for %0", "fob 1", "foi 0", "txo #41 200 380"},
         false},
        {{u"Arial", -100, FW_NORMAL, 1},
         u"A",
         {"fos 6", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #41 200 380"},
         false},
        // A face without a bold italic font: the slant wins (the first of
        // the best), and the lighter resident font is made bold.
        {{u"Letter Gothic", -100, FW_BOLD, 1},
         u"A",
         {"fos 20", "fop %12 %1", "for %0", "fob 1", "foi 0", "txo #41 200 380"},
         false},
        // Turned 30 degrees (the nearest table entry) and exactly 90: the
        // origin lies on the turned baseline, 80 pixels from the top line.
        {{u"Arial", -100, FW_NORMAL, 0, 300},
         u"A",
         {"fos 5", "fop %12 %1", "for %30", "fob 0", "foi 0", "txo #41 240 369"},
         false},
        {{u"Arial", -100, FW_NORMAL, 0, 900},
         u"A",
         {"fos 5", "fop %12 %1", "for %90", "fob 0", "foi 0", "txo #41 280 300"},
         false},
        // 300 points is within the printer's limit, 500 points is not.
        {{u"Arial", -2500},
         u"A",
         {"fos 5", "fop %300 %1", "for %0", "fob 0", "foi 0", "txo #41 200 2300"},
         false},
        {{u"Arial", -4167}, u"A", {}, true},
        // The Japanese face: Shift-JIS codes; vertical writing takes the "@" row.
        {{u"ＭＳ 明朝", -100, FW_NORMAL, 0, 0, SHIFTJIS_CHARSET},
         u"あA",
         {"fos 88", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #82A0 200 380", "txo #41 300 380"},
         false},
        {{u"@ＭＳ 明朝", -100, FW_NORMAL, 0, 0, SHIFTJIS_CHARSET},
         u"あ",
         {"fos 90", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #82A0 200 380"},
         false},
        // A character without a code page 932 code is a glyph image; the
        // others keep their device codes.
        {{u"ＭＳ 明朝", -100, FW_NORMAL, 0, 0, SHIFTJIS_CHARSET},
         u"あ\u00E9A",
         {"fos 88", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #82A0 200 380", "txo #41 350 380"},
         true},
        // The ANSI face of a mapped Japanese face, a Japanese font of a face
        // mapped to an ANSI one, and a face that is not mapped: images.
        {{u"ＭＳ 明朝", -100}, u"A", {}, true},
        {{u"Arial", -100, FW_NORMAL, 0, 0, SHIFTJIS_CHARSET}, u"A", {}, true},
        {{u"Times New Roman"}, u"A", {}, true},
        // Characters above 255 in an ANSI device font are images.
        {{u"Courier New"},
         u"A\u3042",
         {"fos 11", "fop %12 %1", "for %0", "fob 0", "foi 0", "txo #41 200 380"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font.face.begin(), c.font.face.end()) + " " +
                     std::to_string(c.font.height) + " w" + std::to_string(c.font.weight) + " e" +
                     std::to_string(c.font.escapement));
        auto [font, images] = OneString(c.font, c.text);
        Lines drawn;
        for (const std::string& l : font)
            if (l.rfind("foc ", 0) != 0) drawn.push_back(l);
        EXPECT_EQ(drawn, c.expected);
        EXPECT_EQ(!images.empty(), c.images);
        machine = std::make_unique<entrytest::PrinterMachine>(false);
    }
}

// Without FontUseFlg, or without a list, there are no declarations and every
// string is drawn as glyph images; a list without FontUseFlg is not used.
TEST_F(PrintedText, WithoutTheFontSwitchOrAListTextIsGlyphImages) {
    for (bool useFlag : {false, true}) {
        (*devmode)->FontUseFlg = useFlag ? 1 : 0;
        auto pages = Print(
            1,
            [](HDC dc, int) {
                HFONT f = MakeFont({u"Arial"});
                SelectObject(dc, f);
                SetBkMode(dc, TRANSPARENT);
                TextOutW(dc, 200, 300, u"Ab", 2);
                SelectObject(dc, GetStockObject(SYSTEM_FONT));
                DeleteObject(f);
            },
            /*push=*/!useFlag);
        ASSERT_EQ(pages.size(), 1u);
        const Lines all = jobreader::CommandTexts(pages[0]);
        EXPECT_TRUE(Only(pages[0], kFontCommands).empty()) << useFlag;
        // "A" at 200 and "b" at 250: each glyph's black box from its
        // top-left corner, both from the cap height, 70 pixels over the
        // baseline at 380.
        EXPECT_EQ(Named(all, "mta"), (Lines{"mta 200 310", "mta 250 310"}));
        EXPECT_EQ(std::count(all.begin(), all.end(), "rem lpFontSubTable = NULL"), useFlag ? 1 : 0);
        machine = std::make_unique<entrytest::PrinterMachine>(false);
    }
}

// Glyph images that lie wholly outside the page are not sent: a large font
// near an edge sends the images of the glyphs that reach onto the page only.
TEST_F(PrintedText, GlyphImagesOutsideThePageAreNotSent) {
    struct Case {
        const char* where;
        POINT (*at)(int width, int height); // the string's top-left corner on the page
        size_t images;
    };
    // "ABCDEFGH" in cells of 200 x 400 pixels.
    const Case cases[] = {
        {"inside",
         [](int, int) {
             return POINT{200, 300};
         },
         8},
        {"first glyph across the right edge",
         [](int w, int) {
             return POINT{w - 100, 300};
         },
         1},
        {"wholly right of the page",
         [](int w, int) {
             return POINT{w + 20, 300};
         },
         0},
        {"above the page",
         [](int, int) {
             return POINT{200, -410};
         },
         0},
        {"across the bottom edge",
         [](int, int h) {
             return POINT{200, h - 50};
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(Named(StringCommands({u"Times New Roman", -400}, u"ABCDEFGH", c.at), "mta").size(),
                  c.images);
    }
}

// The escapement turns the baseline counter-clockwise: the characters'
// origins follow it from the reference point (the top-left corner of the
// turned text), and so does the underline.
TEST_F(PrintedText, TurnedTextFollowsItsBaseline) {
    struct Case {
        LONG escapement;
        Lines txo; // "A" and "B" of "AB" at (200, 300): cells of 50 x 100, baseline at 80
        std::string underline;
    };
    const Case cases[] = {
        {0, {"txo #41 200 380", "txo #42 250 380"}, "sba 200 385 100 5"},
        {900, {"txo #41 280 300", "txo #42 280 250"}, "sba 285 200 5 100"},
        {1800, {"txo #41 200 220", "txo #42 150 220"}, "sba 100 210 100 5"},
        {2700, {"txo #41 120 300", "txo #42 120 350"}, "sba 110 300 5 100"},
        {450, {"txo #41 257 357", "txo #42 292 321"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        FontSpec font{u"Arial"};
        font.escapement = c.escapement;
        font.underline = 1;
        const Lines all = StringCommands(font, u"AB", kAt200x300);
        EXPECT_EQ(Named(all, "txo"), c.txo);
        const Lines bars = Named(all, "sba");
        if (!c.underline.empty()) {
            EXPECT_EQ(bars, Lines{c.underline});
        } else {
            // Off the axes the bar is a chain of squares of its thickness,
            // from the first character's foot down to the right upwards.
            ASSERT_EQ(bars.size(), 20u);
            EXPECT_EQ(bars.front(), "sba 261 358 5 5");
            EXPECT_EQ(bars.back(), "sba 328 291 5 5");
        }
    }
}

// Underline and strike-out bars follow the characters as solid boxes.
TEST_F(PrintedText, UnderlineIsASolidBoxAfterTheCharacters) {
    FontSpec font{u"Arial"};
    font.underline = 1;
    const Lines all = StringCommands(font, u"AB", kAt200x300);
    auto last = std::find(all.begin(), all.end(), "txo #42 250 380");
    ASSERT_NE(last, all.end());
    ASSERT_NE(last + 1, all.end());
    EXPECT_EQ(*(last + 1), "sba 200 385 100 5");
}

// In raster mode the engine draws the glyphs into the band: no font
// commands, and the page's band image carries the ink.
TEST_F(PrintedText, RasterModeDrawsGlyphsIntoTheBand) {
    (*devmode)->lpGraphicsMode = 1;
    auto printed = [&](bool withText) {
        auto pages = Print(1, [&](HDC dc, int) {
            HFONT f = MakeFont({u"Arial"});
            SelectObject(dc, f);
            SetBkMode(dc, TRANSPARENT);
            if (withText) TextOutW(dc, 200, 300, u"Ink", 3);
            SelectObject(dc, GetStockObject(SYSTEM_FONT));
            DeleteObject(f);
        });
        machine = std::make_unique<entrytest::PrinterMachine>(false);
        return pages;
    };
    const auto blank = printed(false);
    const auto inked = printed(true);
    ASSERT_EQ(inked.size(), 1u);
    EXPECT_TRUE(Only(inked[0], kFontCommands).empty());
    const Lines images = Only(inked[0], kImageCommands);
    EXPECT_FALSE(images.empty());
    const Lines blankImages = blank.empty() ? Lines{} : Only(blank[0], kImageCommands);
    EXPECT_NE(images, blankImages) << "the glyphs changed the band";
}

// The watermark the user-interface library draws at the page end is text
// through the watermark escapes: the gray dither brush and the watermark's
// raster operation, then its characters.
TEST(WatermarkText, ReachesTheJobAsWatermarkText) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = 2;
    devmode->Watermark_Use = 1;
    devmode->bWatermarkIndex = 1;
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode.Public());
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(printing::PrintBlankPages(dc, u"Watermarked"));
    DeleteDC(dc);
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    ASSERT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    ASSERT_EQ(file.jobs.size(), 1u);
    ASSERT_EQ(file.jobs[0].pages.size(), 1u);
    const Lines all = jobreader::CommandTexts(file.jobs[0].pages[0]);
    auto rop = std::find_if(all.begin(), all.end(),
                            [](const std::string& l) { return l == "rop 3 #74" || l == "rop 3 #A8"; });
    ASSERT_NE(rop, all.end()) << jobreader::Listing(file);
    // The user-interface library's default substitution list maps the
    // watermark's face to a resident font: its characters follow as "txo",
    // none as a glyph image.
    const Lines after(rop + 1, all.end());
    EXPECT_FALSE(Named(after, "fos").empty()) << jobreader::Listing(file);
    EXPECT_FALSE(Named(after, "txo").empty()) << jobreader::Listing(file);
    EXPECT_TRUE(Named(after, "mta").empty()) << jobreader::Listing(file);
}

// ---------------------------------------------------------------------------
// The text body as the engine calls it.

class TextBody : public pagestest::DrawingTest {
  protected:
    void SetUp() override {
        DrawingTest::SetUp();
        dm().lpGraphicsMode = 2;
    }
};

TEST_F(TextBody, MissingStringOrFontIsAnInvalidParameter) {
    SetLastError(0);
    EXPECT_FALSE(TextOutBody(&surface, nullptr, nullptr, nullptr, nullptr, nullptr, Solid(0), nullptr,
                             nullptr, 0x0D0D));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(pagestest::Commands(pagestest::Captured()).empty());
    SURFOBJ stranger{};
    EXPECT_FALSE(TextOutBody(&stranger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0x0D0D));
}

// A font without metrics: a "rem" line and glyph images.
TEST_F(TextBody, AFontWithoutMetricsIsDrawnAsGlyphImages) {
    GLYPHPOS glyph{u'A', nullptr, POINTL{10, 20}};
    WCHAR text[] = u"A";
    STROBJ str{1, 0, 0, RECTL{}, &glyph, text};
    FONTOBJ font{}; // not a font of the engine: no metrics, no glyphs
    EXPECT_TRUE(
        TextOutBody(&surface, &str, &font, nullptr, nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0D0D));
    const Lines out = pagestest::Commands(pagestest::Captured());
    EXPECT_NE(std::find(out.begin(), out.end(), "rem FONTOBJ_pifi == NULL"), out.end());
}

// At 100 % the engine's glyph bits go out as they are; at 50 % the glyph is
// drawn from its outline into a bitmap of half the outline's size (with the
// two-pixel margin) and placed through the drawing scale and offsets.
TEST_F(TextBody, GlyphImagesAtFullAndHalfScale) {
    LOGFONTW lf{};
    lf.lfHeight = -100;
    const std::u16string face = u"Times New Roman";
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    FONTOBJ* font = w32test::NewFont(lf, SIZE{600, 600});
    STROBJ* str = w32test::NewString(u"A", {POINTL{100, 280}}, false);
    struct Case {
        LONG scale, offsetX, offsetY;
        std::string mta, image;
    };
    // The cell is 50 x 100 with the baseline at 80; the "A" has ink in
    // columns 0 to 41 and rows 10 to 79 of it: its bits are that black box,
    // 70 pixels over the baseline, and its outline's bounds the same.
    const Case cases[] = {{10000, 0, 0, "mta 100 210", "1 42 70"}, {5000, 10, 20, "mta 60 125", "1 22 36"}};
    for (const Case& c : cases) {
        pdev->scale = c.scale;
        pdev->cellX = c.offsetX;
        pdev->cellY = c.offsetY;
        ResetCommandCache(pdev);
        Captured().clear();
        EXPECT_TRUE(
            TextOutBody(&surface, str, font, nullptr, nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0D0D));
        const Lines out = pagestest::Commands(Captured());
        const Lines mta = Named(out, "mta");
        ASSERT_EQ(mta.size(), 1u) << c.scale;
        EXPECT_EQ(mta[0], c.mta);
        auto image = std::find_if(out.begin(), out.end(), [](const std::string& l) {
            return l.rfind("imt ", 0) == 0 || l.rfind("imm ", 0) == 0;
        });
        ASSERT_NE(image, out.end());
        EXPECT_EQ(image->substr(4, c.image.size()), c.image) << *image;
    }
    w32test::DeleteString(str);
    w32test::DeleteFont(font);
}

// ---------------------------------------------------------------------------
// Tables and arithmetic.

TEST(TextTables, ResidentFontTableRows) {
    ASSERT_EQ(g_ResidentFonts.size(), size_t(RESIDENT_FONT_COUNT + 1));
    const RESIDENT_FONT& end = g_ResidentFonts[RESIDENT_FONT_COUNT];
    EXPECT_TRUE(!end.faceName && !end.familyName && !end.deviceName && !end.charSet && !end.weight);
    for (int i = 0; i < RESIDENT_FONT_COUNT; ++i) {
        const RESIDENT_FONT& r = g_ResidentFonts[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.faceName && r.familyName && r.deviceName);
        EXPECT_TRUE(r.weight == 400 || r.weight == 700);
        EXPECT_TRUE(r.charSet == 0 || r.charSet == 2 || r.charSet == 128);
        EXPECT_EQ(r.reserved, 0);
        // Within a face: regular, italic, bold, bold italic as far as present.
        if (i > 0 && std::string(g_ResidentFonts[i - 1].faceName) == r.faceName) {
            const RESIDENT_FONT& p = g_ResidentFonts[i - 1];
            EXPECT_LT(p.weight * 2 + p.italic, r.weight * 2 + r.italic);
        }
    }
    EXPECT_STREQ(g_ResidentFonts[7].deviceName, "Arial_Bold");
    EXPECT_STREQ(g_ResidentFonts[79].deviceName, "ZapfChancery-MediumItalic");
    EXPECT_EQ(g_ResidentFonts[79].italic, 1);
    EXPECT_EQ(g_ResidentFonts[10].italic, 1);
    EXPECT_STREQ(g_ResidentFonts[88].faceName, "HG\x96\xBE\x92\xA9L"); // HG明朝L in Shift-JIS
    EXPECT_STREQ(g_ResidentFonts[90].faceName, "@HG\x96\xBE\x92\xA9L");
    EXPECT_EQ(g_ResidentFonts[83].charSet, 2);
}

TEST(TextTables, TangentTableAndAngles) {
    const std::pair<int, float> entries[] = {{0, 0.0f},      {1, 0.0017f},   {100, 0.1763f},  {450, 1.0f},
                                             {600, 1.7320f}, {800, 5.6709f}, {899, 568.4124f}};
    for (auto [i, v] : entries)
        EXPECT_FLOAT_EQ(g_Tangents[i], v) << i;
    EXPECT_EQ(TangentIndex(g_Tangents[300]), 300);
    EXPECT_EQ(TangentIndex(std::tan(30.0f * 3.14159265f / 180.0f)), 300);
    EXPECT_EQ(TangentIndex(1000.0f), 899);
    // Between two entries the nearer wins; exactly in the middle (a middle
    // that a float holds) the lower one.
    int tie = -1;
    for (int i = 1; i + 1 < TANGENT_COUNT && tie < 0; ++i) {
        const double middle = (double(g_Tangents[i]) + double(g_Tangents[i + 1])) / 2;
        if (g_Tangents[i] < g_Tangents[i + 1] && double(float(middle)) == middle) tie = i;
    }
    ASSERT_GE(tie, 0);
    const float middle = float((double(g_Tangents[tie]) + double(g_Tangents[tie + 1])) / 2);
    EXPECT_EQ(TangentIndex(middle), tie);
    EXPECT_EQ(TangentIndex(std::nextafter(middle, 1000.0f)), tie + 1);
    EXPECT_EQ(TangentIndex(std::nextafter(middle, 0.0f)), tie);
    EXPECT_EQ(TangentIndex(g_Tangents[10] * 0.1f + g_Tangents[11] * 0.9f), 11);
}

TEST(TextTables, SizeLimitHypotAndFixScale) {
    const auto attrs = [](LONG points, LONG ratio) { return FONT_ATTRS{0, 0, points * 256, ratio, 0}; };
    EXPECT_TRUE(IsDeviceFontSizeAllowed(attrs(300, 256)));
    EXPECT_FALSE(IsDeviceFontSizeAllowed(attrs(500, 256)));
    // The limit is the cell of a 400-point character counted in whole
    // bytes of width; the test counts the width's bytes truncated, so 400
    // points still pass and 401 do not.
    EXPECT_TRUE(IsDeviceFontSizeAllowed(attrs(400, 256)));
    EXPECT_FALSE(IsDeviceFontSizeAllowed(attrs(401, 256)));
    EXPECT_TRUE(IsDeviceFontSizeAllowed(attrs(500, 128))) << "a narrow font may be taller";
    EXPECT_FALSE(IsDeviceFontSizeAllowed(attrs(0, 256)));
    EXPECT_FALSE(IsDeviceFontSizeAllowed(attrs(12, 0)));

    EXPECT_EQ(IntegerHypot(0, -7), 7);
    EXPECT_EQ(IntegerHypot(3, 4), 5);
    EXPECT_EQ(IntegerHypot(1, 1), 2);
    EXPECT_EQ(IntegerHypot(-1600, 0), 1600);

    EXPECT_EQ(FixScale(160, 5000, 0), 80); // 10 px at 50 %: 5 px
    // 10.5 px at 50 %: 52500 x 0.0001 is 5.25 in double precision, and a
    // fraction of exactly a quarter is not more than a quarter: 5 + 3/16.
    EXPECT_EQ(FixScale(168, 5000, 0), 83);
    EXPECT_EQ(FixScale(200, 10000, 40), 160);
    EXPECT_EQ(FixScale(-160, 5000, 0), -80);

    EXPECT_EQ(FontWidthRatio(XFORML{1, 0, 0, 1, 0, 0}), 256);
    EXPECT_EQ(FontWidthRatio(XFORML{0.5f, -0.5f, 0.5f, 1, 0, 0}), 128);
    EXPECT_EQ(FontWidthRatio(XFORML{0, -2, 1, 0, 0, 0}), 512);
    EXPECT_EQ(FontWidthRatio(XFORML{1, 0.5f, 0, 0, 0, 0}), 0) << "no ratio without a divisor";
}

} // namespace
