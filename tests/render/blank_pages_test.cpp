// Blank-page suppression: documents printed on a printer DC with the blank
// pages left out, read back page by page at the printer's port, in TVPDL
// (blank pages keep their content but lose their eject) and in the languages
// that hold each page back (blank pages vanish whole, pages beyond the page
// buffer pass the spill file); the spill file failing; and the mark steps of
// the drawing calls that a printer DC of the stand-in cannot make.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/pdl/tgcmn/blank_pages.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/job_lines.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using Lines = std::vector<std::string>;

Lines Texts(const jobreader::Page& page) {
    return jobreader::CommandTexts(page);
}

Lines Names(const jobreader::Page& page) {
    Lines names;
    for (const jobreader::Item& item : page.items)
        if (item.kind == jobreader::ItemKind::Command) names.push_back(item.name);
    return names;
}

bool Has(const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The drawings of the documents below, each with the "mta" that tells it.
void InkedRectangle(HDC dc) { // black fill, no outline
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 100, 200, 300, 260);
}
void InkedPolyline(HDC dc) { // black line
    SelectObject(dc, GetStockObject(BLACK_PEN));
    const POINT line[] = {{10, 10}, {40, 10}, {40, 50}};
    Polyline(dc, line, 3);
}
void WhiteFill(HDC dc) { // white brush, R2_COPYPEN, no outline
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 300, 300, 500, 400);
}
void WhiteOperation(HDC dc) { // black pen and brush under R2_WHITE
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetROP2(dc, R2_WHITE);
    Rectangle(dc, 600, 600, 700, 700);
    SetROP2(dc, R2_COPYPEN);
}
// A line of `points` points zigzagging across the page: about five bytes of
// job per point.
void LongPolyline(HDC dc, int points, bool white) {
    SelectObject(dc, GetStockObject(white ? WHITE_PEN : BLACK_PEN));
    std::vector<POINT> line(points);
    for (int i = 0; i < points; ++i)
        line[i] = POINT{100 + (i % 2) * 900 + i % 7, 100 + (i / 2) % 3000};
    Polyline(dc, line.data(), points);
}

class BlankPages : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>();
        devmode = std::make_unique<entrytest::JobDevmode>(machine->printer);
        (*devmode)->lpGraphicsMode = 2; // vector mode
        (*devmode)->PaperLess_Check = 1;
    }
    void TearDown() override {
        w32test::FailNth(w32test::Fault::FileWrite, 0);
        devmode.reset();
        machine.reset();
    }
    void Restart() {
        TearDown();
        SetUp();
    }

    // A user-interface library that could not make the spill file: the
    // path it sent is cleared again.
    void ClearSpillFile(HDC dc) {
        ASSERT_EQ(ExtEscape(dc, static_cast<int>(ESC_CLEAR_SPILL_FILE), 0, nullptr, 0, nullptr), 1);
    }

    // Prints a document whose page p draws draw(dc, p); beforePage(p) runs
    // just before page p starts. The user-interface library supplies the
    // spill file unless spill is false. Returns the port read back (without
    // problems).
    template <typename Draw, typename Before>
    jobreader::JobFile Print(int pages, Draw draw, Before beforePage, bool spill = true) {
        pageResults.clear();
        HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info{sizeof info, u"Blank pages", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        if (!spill) ClearSpillFile(dc);
        for (int p = 0; p < pages; ++p) {
            beforePage(p);
            EXPECT_EQ(StartPage(dc), 1);
            draw(dc, p);
            pageResults.push_back(EndPage(dc));
        }
        w32test::FailNth(w32test::Fault::FileWrite, 0);
        EndDoc(dc);
        DeleteDC(dc);
        jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        return file;
    }
    template <typename Draw> jobreader::JobFile Print(int pages, Draw draw, bool spill = true) {
        return Print(
            pages, draw, [](int) {}, spill);
    }

    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<entrytest::JobDevmode> devmode;
    std::vector<int> pageResults;
};

struct Language {
    BYTE type;
    bool held; // pages held back and dropped whole
};
const Language kLanguages[] = {{0, false}, {1, true}, {2, true}};

TEST_F(BlankPages, InkedPagesAreKeptAndBlankOnesLeftOutInEveryLanguage) {
    // Pages: nothing, a black rectangle, a white fill, a black line, a
    // figure under R2_WHITE.
    auto draw = [](HDC dc, int p) {
        if (p == 1) InkedRectangle(dc);
        if (p == 2) WhiteFill(dc);
        if (p == 3) InkedPolyline(dc);
        if (p == 4) WhiteOperation(dc);
    };
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(int(language.type));
        Restart();
        (*devmode)->lpPDLType = language.type;
        const jobreader::JobFile file = Print(5, draw);
        ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        const jobreader::Job& job = file.jobs[0];
        EXPECT_EQ(job.header.back().name, "ini");
        EXPECT_FALSE(job.trailer.empty());

        // Two pages reach the printer, each with its own drawing.
        std::vector<const jobreader::Page*> ejected;
        for (const jobreader::Page& page : job.pages)
            if (page.ejected) ejected.push_back(&page);
        ASSERT_EQ(ejected.size(), 2u) << jobreader::Listing(file);
        EXPECT_TRUE(Has(Texts(*ejected[0]), "mta 100 200"));
        EXPECT_FALSE(Has(Texts(*ejected[0]), "mta 10 10"));
        EXPECT_TRUE(Has(Texts(*ejected[1]), "mta 10 10"));
        EXPECT_FALSE(Has(Texts(*ejected[1]), "mta 100 200"));

        // TVPDL sends the blank pages' content without an eject; the other
        // languages never send it.
        Lines all;
        for (const jobreader::Page& page : job.pages)
            for (const std::string& text : Texts(page))
                all.push_back(text);
        EXPECT_EQ(Has(all, "mta 300 300"), !language.held);
        EXPECT_EQ(Has(all, "mta 600 600"), !language.held);
        EXPECT_EQ(job.pages.size(), language.held ? 2u : 3u); // TVPDL: the last blank page is left open
    }
}

TEST_F(BlankPages, APageAfterADroppedOneWritesItsOwnSetUp) {
    // PCL repeats only the set-up that changed since the last page; the
    // dropped page's set-up never reached the printer.
    (*devmode)->lpPDLType = 1;
    const jobreader::JobFile file = Print(3, [](HDC dc, int p) {
        if (p != 0) InkedRectangle(dc);
    });
    ASSERT_EQ(file.jobs.size(), 1u);
    const auto& pages = file.jobs[0].pages;
    ASSERT_EQ(pages.size(), 2u) << jobreader::Listing(file);
    const Lines full = {"org", "pps", "ppt", "ppd", "brc", "brc", "brc"};
    const Lines repeat = {"org", "brc", "brc", "brc"};
    Lines first = Names(entrytest::WithoutFontDeclarations(pages[0])), second = Names(pages[1]);
    first.resize(std::min(first.size(), full.size()));
    second.resize(std::min(second.size(), repeat.size()));
    EXPECT_EQ(first, full);
    EXPECT_EQ(second, repeat);
}

TEST_F(BlankPages, LargePagesPassTheSpillFileAndArriveWhole) {
    // A page of about 1.3 MB reaches the spill file in two appends and is
    // sent whole; as large a page drawn in white is dropped. The
    // user-interface library supplies the spill file and deletes it.
    constexpr int kPoints = 200000;
    auto draw = [](HDC dc, int p) {
        LongPolyline(dc, kPoints, p == 1);
        if (p == 2) InkedPolyline(dc);
    };
    (*devmode)->lpPDLType = 2;
    (*devmode)->PaperLess_Check = 0;
    const jobreader::JobFile unfiltered = Print(3, draw, false);
    Restart();
    (*devmode)->lpPDLType = 2;
    const jobreader::JobFile file = Print(3, draw);
    ASSERT_EQ(file.jobs.size(), 1u);
    ASSERT_EQ(unfiltered.jobs.size(), 1u);
    const auto& pages = file.jobs[0].pages;
    const auto& all = unfiltered.jobs[0].pages;
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(pages.size(), 2u) << jobreader::Listing(file);
    EXPECT_GT(Texts(all[0]).back().size(), 0u);
    EXPECT_EQ(Texts(pages[0]), Texts(all[0]));
    EXPECT_TRUE(pages[1].ejected);
    EXPECT_EQ(Texts(pages[1]).size(), Texts(all[2]).size());
    EXPECT_EQ(w32test::DebugOutput().find("blank_pages"), std::string::npos) << w32test::DebugOutput();

    EXPECT_TRUE(rendertest::TempFiles(u"eco").empty());
}

TEST_F(BlankPages, ASpillFileThatFailsReleasesThePageWhole) {
    // When the spill file cannot take a page's bytes, the page is no longer
    // held back: what it holds goes out in order, the rest follows, and the
    // page is printed whole (blank or not); the failure goes to the debug
    // output. Page 1 is large and inked, page 2 large and white, page 3
    // a small inked one that needs no spill file.
    struct Case {
        const char* name;
        bool spill;
        int failingWrite; // the spill append of page 1 or 2 that fails (0: none)
        int failingPage;
        const char* reported;
    };
    const Case kCases[] = {
        {"no spill file", false, 0, 0, "spill file failed"},
        {"first append of the inked page", true, 1, 0, "AppendToFile failed"},
        {"second append of the inked page", true, 2, 0, "AppendToFile failed"},
        {"first append of the white page", true, 1, 1, "AppendToFile failed"},
    };
    constexpr int kPoints = 200000;
    auto draw = [](HDC dc, int p) {
        if (p < 2)
            LongPolyline(dc, kPoints, p == 1);
        else
            InkedPolyline(dc);
    };
    (*devmode)->lpPDLType = 1;
    (*devmode)->PaperLess_Check = 0;
    const jobreader::JobFile unfiltered = Print(3, draw, false);
    ASSERT_EQ(unfiltered.jobs.size(), 1u);
    const auto& all = unfiltered.jobs[0].pages;
    ASSERT_EQ(all.size(), 3u);

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Restart();
        (*devmode)->lpPDLType = 1;
        w32test::ClearDebugOutput();
        const jobreader::JobFile file = Print(
            3, draw,
            [&](int p) {
                if (c.failingWrite != 0 && p == c.failingPage)
                    w32test::FailNth(w32test::Fault::FileWrite, c.failingWrite);
            },
            c.spill);
        EXPECT_EQ(pageResults, (std::vector<int>{1, 1, 1}));
        ASSERT_EQ(file.jobs.size(), 1u);
        const auto& pages = file.jobs[0].pages;
        const bool whiteKept = !c.spill || c.failingPage == 1;
        ASSERT_EQ(pages.size(), whiteKept ? 3u : 2u) << jobreader::Listing(file);
        EXPECT_EQ(Texts(pages[0]), Texts(all[0]));
        if (whiteKept) {
            EXPECT_EQ(Texts(pages[1]), Texts(all[1]));
        }
        EXPECT_TRUE(Has(Texts(pages.back()), "mta 10 10"));
        EXPECT_NE(w32test::DebugOutput().find(c.reported), std::string::npos) << w32test::DebugOutput();
    }
}

// ---------------------------------------------------------------------------
// Raster pages: the page's bitmap goes to the page band by band, ANDed onto
// it; a band that is white all over adds no ink, so a raster page is blank
// exactly when its drawing left it white.

struct DrawingMode {
    const char* name;
    BYTE graphicsMode; // 1 raster, 2 vector
    short color;       // raster: 1 a 1-bit page, 2 a 24-bit one
};
const DrawingMode kModes[] = {{"vector", 2, 1}, {"raster 1-bit", 1, 1}, {"raster 24-bit", 1, 2}};

void BlackText(HDC dc, int y, const std::u16string& text) {
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 200, y, text.c_str(), static_cast<int>(text.size()));
}
void WhiteText(HDC dc) {
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, OPAQUE);
    TextOutW(dc, 400, 900, u"white on white", 14);
}
void WhitenessPatBlt(HDC dc) {
    PatBlt(dc, 100, 100, 800, 600, WHITENESS);
}
// Black text of blank characters only: spaces, ideographic and no-break
// spaces, tabs. Its glyphs lay down nothing.
void BlankText(HDC dc) {
    BlackText(dc, 700, u"  \u3000\u3000 \u00A0\u00A0\t\t  \t");
}

class RasterBlankPages : public BlankPages, public ::testing::WithParamInterface<DrawingMode> {
  protected:
    void SetUp() override {
        BlankPages::SetUp();
        Use(GetParam());
    }
    void Use(const DrawingMode& mode) {
        (*devmode)->lpGraphicsMode = mode.graphicsMode;
        (*devmode)->dmPublic.dmColor = mode.color;
    }
    // The drawing mode's place in kModes.
    static size_t ModeIndex() {
        size_t i = 0;
        while (i + 1 < std::size(kModes) && std::string(kModes[i].name) != GetParam().name)
            ++i;
        return i;
    }
    // Whether the case `row` of a table prints in the page language
    // kLanguages[language]: every one does, but under the sanitizers' least
    // sweep each case takes one language in turn, shifted with the drawing
    // mode, so that every case still meets every language over the modes.
    static bool Prints(size_t row, size_t language) {
        const std::vector<size_t> taken =
            sweep::LeastShare(std::size(kLanguages), row + ModeIndex(), std::size(kLanguages));
        return std::find(taken.begin(), taken.end(), language) != taken.end();
    }
    // The pages that reach the paper.
    static std::vector<const jobreader::Page*> Ejected(const jobreader::JobFile& file) {
        std::vector<const jobreader::Page*> pages;
        if (file.jobs.size() == 1)
            for (const jobreader::Page& page : file.jobs[0].pages)
                if (page.ejected) pages.push_back(&page);
        return pages;
    }
    // The page's drawing: its positions, images and text in order.
    static Lines Drawing(const jobreader::Page& page) {
        const Lines all = Texts(page);
        Lines drawing;
        for (const std::string& text : all)
            if (text.rfind("mta", 0) == 0 || text.rfind("imt", 0) == 0 || text.rfind("<", 0) == 0 ||
                text.rfind("txt", 0) == 0)
                drawing.push_back(text);
        return drawing;
    }
    // Whether `tail` ends `lines` (TVPDL keeps a blank page's drawing on the
    // paper of the next page, under it).
    static bool EndsWith(const Lines& lines, const Lines& tail) {
        return lines.size() >= tail.size() && std::equal(tail.begin(), tail.end(), lines.end() - tail.size());
    }
};

TEST_P(RasterBlankPages, AThreePageTextWithABlankSecondPagePrintsTwoPagesInEveryLanguage) {
    auto text = [](HDC dc, int p) {
        if (p == 0) BlackText(dc, 300, u"The first page");
        if (p == 2) BlackText(dc, 1200, u"The third page");
    };
    for (size_t l = 0; l < std::size(kLanguages); ++l) {
        if (!Prints(0, l)) continue;
        const Language& language = kLanguages[l];
        SCOPED_TRACE(int(language.type));
        Restart();
        Use(GetParam());
        (*devmode)->lpPDLType = language.type;
        (*devmode)->PaperLess_Check = 0;
        const jobreader::JobFile all = Print(3, text);
        Restart();
        Use(GetParam());
        (*devmode)->lpPDLType = language.type;
        const jobreader::JobFile file = Print(3, text);
        const auto everyPage = Ejected(all), printed = Ejected(file);
        ASSERT_EQ(everyPage.size(), 3u) << jobreader::Listing(all);
        ASSERT_EQ(printed.size(), 2u) << jobreader::Listing(file);
        // The printed pages are the first and the third, as drawn.
        EXPECT_EQ(Drawing(*printed[0]), Drawing(*everyPage[0]));
        EXPECT_TRUE(EndsWith(Drawing(*printed[1]), Drawing(*everyPage[2])));
        EXPECT_FALSE(Drawing(*everyPage[0]).empty());
    }
}

TEST_P(RasterBlankPages, PagesDrawnOnlyInWhiteAreLeftOut) {
    struct Case {
        const char* name;
        void (*draw)(HDC dc);
    };
    const Case kCases[] = {
        {"white fill", WhiteFill},
        {"WHITENESS PatBlt", WhitenessPatBlt},
        {"white text on white", WhiteText},
        {"figure under R2_WHITE", WhiteOperation},
        {"blank characters in black", BlankText},
    };
    for (size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        for (size_t l = 0; l < std::size(kLanguages); ++l) {
            if (!Prints(k, l)) continue;
            const Language& language = kLanguages[l];
            SCOPED_TRACE(std::string(c.name) + " in language " + std::to_string(language.type));
            Restart();
            Use(GetParam());
            (*devmode)->lpPDLType = language.type;
            // A white page between two inked ones.
            const jobreader::JobFile file = Print(3, [&](HDC dc, int p) {
                if (p == 1)
                    c.draw(dc);
                else
                    InkedRectangle(dc);
            });
            EXPECT_EQ(Ejected(file).size(), 2u) << jobreader::Listing(file);
        }
    }
}

// Pages of small drawings, each blank (nothing, or white drawings) or
// inked (a black pixel, a black stroke or black text somewhere on it),
// seeded: every inked page is printed and every blank one left out, in
// every mode and language.
TEST_P(RasterBlankPages, SeededPagesOfSmallDrawingsKeepExactlyTheInkedOnes) {
    std::mt19937 random(0x586);
    constexpr int kPages = 10;
    for (int round = 0; round < 3; ++round) {
        for (size_t l = 0; l < std::size(kLanguages); ++l) {
            const Language& language = kLanguages[l];
            SCOPED_TRACE("round " + std::to_string(round) + " language " + std::to_string(language.type));
            std::vector<int> kinds(kPages);
            for (int& k : kinds)
                k = static_cast<int>(random() % 6);
            // Where on the page, in thousandths of its width and height.
            std::vector<POINT> spots(kPages);
            for (POINT& spot : spots)
                spot = POINT{static_cast<LONG>(random() % 1000), static_cast<LONG>(random() % 1000)};
            // Drawn for every language, so that the seeded pages stay the
            // same whichever of them print.
            if (!Prints(size_t(round), l)) continue;
            Restart();
            Use(GetParam());
            (*devmode)->lpPDLType = language.type;
            const jobreader::JobFile file = Print(kPages, [&](HDC dc, int p) {
                const POINT spot = spots[static_cast<size_t>(p)];
                const POINT at = {spot.x * (GetDeviceCaps(dc, HORZRES) - 60) / 1000,
                                  spot.y * (GetDeviceCaps(dc, VERTRES) - 60) / 1000};
                switch (kinds[static_cast<size_t>(p)]) {
                case 0: // nothing
                    break;
                case 1: // white
                    PatBlt(dc, at.x, at.y, 40, 40, WHITENESS);
                    break;
                case 2: // one black pixel
                    PatBlt(dc, at.x, at.y, 1, 1, BLACKNESS);
                    break;
                case 3: // a short black line
                    SelectObject(dc, GetStockObject(BLACK_PEN));
                    MoveToEx(dc, at.x, at.y, nullptr);
                    LineTo(dc, at.x + 3, at.y);
                    break;
                case 4: // a black letter
                    BlackText(dc, at.y, u"x");
                    break;
                default: // white, then one black pixel over it
                    PatBlt(dc, at.x, at.y, 40, 40, WHITENESS);
                    PatBlt(dc, at.x + 39, at.y + 39, 1, 1, BLACKNESS);
                    break;
                }
            });
            const size_t inked =
                static_cast<size_t>(std::count_if(kinds.begin(), kinds.end(), [](int k) { return k >= 2; }));
            EXPECT_EQ(Ejected(file).size(), inked) << jobreader::Listing(file);
        }
    }
}

// A 4-page booklet whose pages each carry a line of text, and the same
// with a blank last page, in every language (PCL XL in both its types):
// with suppression there are still two sides, each holding its inked pages
// in their cells, the first side carries the page set-up, and every side
// is the picture it is without suppression; the blank page's cell stays
// empty.
TEST_P(RasterBlankPages, ABookletKeepsEveryInkedPageInItsCellInEveryLanguage) {
    const int kBlanks[] = {0, 4};
    for (size_t b = 0; b < std::size(kBlanks); ++b) {
        const int blank = kBlanks[b];
        // Under the sanitizers' least sweep each booklet prints in every
        // other language, shifted with the drawing mode: every language
        // still meets both booklets over the modes.
        for (const size_t t : sweep::LeastShare(4, b + ModeIndex(), 2)) {
            const BYTE type = BYTE(t);
            SCOPED_TRACE("blank page " + std::to_string(blank) + ", language " + std::to_string(type));
            std::vector<pageraster::Bitmap> sides[2];
            for (const BYTE suppress : {0, 1}) {
                Restart();
                Use(GetParam());
                entrytest::SetLayout(*devmode, 0, 0);
                (*devmode)->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
                (*devmode)->lpPDLType = type;
                (*devmode)->PaperLess_Check = suppress;
                const jobreader::JobFile file = Print(4, [&](HDC dc, int p) {
                    if (p + 1 != blank) BlackText(dc, 200 + 150 * p, u"Page " + std::u16string(1, u'1' + p));
                });
                const auto printed = Ejected(file);
                ASSERT_EQ(printed.size(), 2u) << jobreader::Listing(file);
                EXPECT_NE(joblines::CommandText(*printed[0], "pps"), "(no pps)") << jobreader::Listing(file);
                pageraster::Options sheet;
                sheet.sheet = true;
                sheet.setup = file.jobs[0].header;
                for (const jobreader::Page* side : printed) {
                    sides[suppress].push_back(pageraster::RenderPage(*side, sheet));
                    sheet.setup.insert(sheet.setup.end(), side->items.begin(), side->items.end());
                }
            }
            for (size_t i = 0; i < 2; ++i) {
                const pageraster::Bitmap &with = sides[1][i], &without = sides[0][i];
                ASSERT_EQ(with.width, without.width) << "side " << i + 1;
                ASSERT_EQ(with.height, without.height) << "side " << i + 1;
                EXPECT_TRUE(with.gray == without.gray) << "side " << i + 1;
                const int half = with.width / 2;
                const long long left = with.InkIn(0, 0, half, with.height);
                const long long right = with.InkIn(half, 0, with.width, with.height);
                // Side 1 holds page 4 on the left and page 1 on the right.
                EXPECT_EQ(left == 0, i == 0 && blank == 4) << "side " << i + 1 << " left cell";
                EXPECT_GT(right, 0) << "side " << i + 1 << " right cell";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RasterBlankPages, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<DrawingMode>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ' || ch == '-') ch = '_';
                             return name;
                         });

// ---------------------------------------------------------------------------
// The mark steps called as the entry layer calls them.

class MarkSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>();
        test = std::make_unique<rendertest::TestPdev>();
        pdev = test->pdev;
        device.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        device.iType = STYPE_DEVICE;
        bitmap.iType = STYPE_BITMAP;
        bitmap.iBitmapFormat = BMF_24BPP;
    }
    void TearDown() override {
        test.reset();
        machine.reset();
    }
    // A fresh buffered page.
    void OpenPage() {
        test->job().pageBlank = 1;
        test->job().bufferedPageBlank = 1;
        test->job().watermarkDrawing = 0;
        pdev->flags &= ~PDEV_OUTPUT_FAILED;
    }

  public:
    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<rendertest::TestPdev> test;
    PDEV* pdev = nullptr;
    SURFOBJ device{}, bitmap{};
    RECTL rect{0, 0, 10, 10};
    STROBJ string{};
    FONTOBJ font{};
    BRUSHOBJ black{0, nullptr, 0}, white{0xFFFFFF, nullptr, 0};
};

TEST_F(MarkSteps, EachDrawingCallDecidesWhetherThePageHasInk) {
    struct Case {
        const char* name;
        bool ink;
        int kind; // drawing kind recorded, -1 none
        std::function<void(MarkSteps&)> call;
    };
    using M = MarkSteps;
    const Case kCases[] = {
        {"stretch of a bitmap", true, 2,
         [](M& m) {
             MarkStretchBlt(&m.device, &m.bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, &m.rect,
                            nullptr, nullptr, 0);
         }},
        {"stretch without target rectangle", false, -1,
         [](M& m) {
             MarkStretchBlt(&m.device, &m.bitmap, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, 0);
         }},
        {"stretch from a device surface", false, -1,
         [](M& m) {
             MarkStretchBlt(&m.device, &m.device, nullptr, nullptr, nullptr, nullptr, nullptr, &m.rect,
                            nullptr, nullptr, 0);
         }},
        {"copy of a 24-bit bitmap", true, 2,
         [](M& m) { MarkCopyBits(&m.device, &m.bitmap, nullptr, nullptr, &m.rect, nullptr); }},
        {"copy of a bitmap in another format", false, 2,
         [](M& m) {
             m.bitmap.iBitmapFormat = 7;
             MarkCopyBits(&m.device, &m.bitmap, nullptr, nullptr, &m.rect, nullptr);
         }},
        {"pattern copy with a white brush", false, 2,
         [](M& m) {
             MarkBitBlt(&m.device, nullptr, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, &m.white,
                        nullptr, 0xF0F0);
         }},
        {"pattern copy with a black brush", true, 2,
         [](M& m) {
             MarkBitBlt(&m.device, nullptr, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, &m.black,
                        nullptr, 0xF0F0);
         }},
        {"whiteness", false, 2,
         [](M& m) {
             MarkBitBlt(&m.device, nullptr, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, nullptr,
                        nullptr, 0xFFFF);
         }},
        {"blackness", true, 2,
         [](M& m) {
             MarkBitBlt(&m.device, nullptr, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, nullptr,
                        nullptr, 0x0000);
         }},
        {"source copy", true, 2,
         [](M& m) {
             MarkBitBlt(&m.device, &m.bitmap, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, nullptr,
                        nullptr, 0xCCCC);
         }},
        {"white pattern copy through a mask", true, 2,
         [](M& m) {
             MarkBitBlt(&m.device, nullptr, &m.bitmap, nullptr, nullptr, &m.rect, nullptr, nullptr, &m.white,
                        nullptr, 0xF0F0);
         }},
        {"transfer into a bitmap", false, -1,
         [](M& m) {
             MarkBitBlt(&m.bitmap, nullptr, nullptr, nullptr, nullptr, &m.rect, nullptr, nullptr, &m.black,
                        nullptr, 0xF0F0);
         }},
        {"black text", true, 4,
         [](M& m) {
             MarkTextOut(&m.device, &m.string, &m.font, nullptr, nullptr, nullptr, &m.black, nullptr, nullptr,
                         0x0D0D);
         }},
        {"white text", false, 4,
         [](M& m) {
             MarkTextOut(&m.device, &m.string, &m.font, nullptr, nullptr, nullptr, &m.white, nullptr, nullptr,
                         0x0D0D);
         }},
        {"white text on a black box", true, 4,
         [](M& m) {
             MarkTextOut(&m.device, &m.string, &m.font, nullptr, nullptr, &m.rect, &m.white, &m.black,
                         nullptr, 0x0D0D);
         }},
        {"white text on a white box", false, 4,
         [](M& m) {
             MarkTextOut(&m.device, &m.string, &m.font, nullptr, nullptr, &m.rect, &m.white, &m.white,
                         nullptr, 0x0D0D);
         }},
        {"text without font", false, -1,
         [](M& m) {
             MarkTextOut(&m.device, &m.string, nullptr, nullptr, nullptr, nullptr, &m.black, nullptr, nullptr,
                         0x0D0D);
         }},
        {"black fill", true, 3,
         [](M& m) { MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0D0D, FP_WINDINGMODE); }},
        {"fill without fill mode", false, 3,
         [](M& m) { MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0D0D, 0); }},
        {"black fill under R2_WHITE", false, 3,
         [](M& m) {
             MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x1010, FP_ALTERNATEMODE);
         }},
        {"black fill under XOR", true, 3,
         [](M& m) {
             MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0707, FP_ALTERNATEMODE);
         }},
        {"white line", false, 3,
         [](M& m) {
             MarkStrokePath(&m.device, nullptr, nullptr, nullptr, &m.white, nullptr, nullptr, 0x0D0D);
         }},
        {"black line", true, 3,
         [](M& m) {
             MarkStrokePath(&m.device, nullptr, nullptr, nullptr, &m.black, nullptr, nullptr, 0x0D0D);
         }},
        {"white fill with a black outline", true, 3,
         [](M& m) {
             MarkStrokeAndFillPath(&m.device, nullptr, nullptr, nullptr, &m.black, nullptr, &m.white, nullptr,
                                   0x0D0D, FP_ALTERNATEMODE);
         }},
        {"white fill with a white outline", false, 3,
         [](M& m) {
             MarkStrokeAndFillPath(&m.device, nullptr, nullptr, nullptr, &m.white, nullptr, &m.white, nullptr,
                                   0x0D0D, FP_ALTERNATEMODE);
         }},
        {"black fill while the watermark is drawn", false, 3,
         [](M& m) {
             m.test->job().watermarkDrawing = 1;
             MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0D0D, FP_WINDINGMODE);
         }},
        {"black fill after the output failed", false, -1,
         [](M& m) {
             m.pdev->flags |= PDEV_OUTPUT_FAILED;
             MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0D0D, FP_WINDINGMODE);
         }},
        {"black fill on a PDEV that is not valid", false, -1,
         [](M& m) {
             const rendertest::ClearedSignature invalid(m.pdev);
             MarkFillPath(&m.device, nullptr, nullptr, &m.black, nullptr, 0x0D0D, FP_WINDINGMODE);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenPage();
        bitmap.iBitmapFormat = BMF_24BPP;
        RecordDrawingKind(pdev, 0);
        c.call(*this);
        EXPECT_EQ(test->job().bufferedPageBlank, c.ink ? 0 : 1);
        EXPECT_EQ(GetDrawingKind(pdev), c.kind < 0 ? 0 : c.kind);
    }

    // Once the page has ink, nothing makes it blank again; and a page that
    // the writers already inked is never white.
    OpenPage();
    MarkFillPath(&device, nullptr, nullptr, &black, nullptr, 0x0D0D, FP_WINDINGMODE);
    MarkFillPath(&device, nullptr, nullptr, &white, nullptr, 0x0D0D, FP_WINDINGMODE);
    EXPECT_EQ(test->job().bufferedPageBlank, 0);
    OpenPage();
    test->job().pageBlank = 0;
    EXPECT_FALSE(IsWhiteDrawing(pdev, &white, nullptr, 0x1010));
}

TEST_F(MarkSteps, ATransferOfASourceIsInkUnlessItLeavesTheWhitePageWhite) {
    // 40 x 3 pixels, white but for the pixel `black` when it is set;
    // transferred from column 5 to the page.
    struct Case {
        const char* name;
        ULONG format;
        ROP4 rop4;
        int black; // the black pixel's column, -1 none, -2 black all over
        bool ink;
    };
    const Case kCases[] = {
        {"white 1-bit band ANDed", BMF_1BPP, 0x8888, -1, false},
        {"1-bit band with a black pixel ANDed", BMF_1BPP, 0x8888, 17, true},
        {"1-bit band with a black pixel left of the transfer", BMF_1BPP, 0x8888, 4, false},
        {"1-bit band with a black pixel in its last column", BMF_1BPP, 0x8888, 39, true},
        {"white 24-bit band ANDed", BMF_24BPP, 0x8888, -1, false},
        {"24-bit band with a black pixel ANDed", BMF_24BPP, 0x8888, 30, true},
        {"white 32-bit band copied", BMF_32BPP, 0xCCCC, -1, false},
        {"white 1-bit band inverted onto the page", BMF_1BPP, 0x3333, -1, true},
        {"white 24-bit band XORed", BMF_24BPP, 0x6666, -1, true},
        {"black 1-bit band ORed", BMF_1BPP, 0xEEEE, 17, false},
        // The watermark's inverted mask: set where the text is gray.
        {"empty watermark mask through the gray brush", BMF_1BPP, 0xE2E2, -2, false},
        {"watermark mask with text through the gray brush", BMF_1BPP, 0xE2E2, -1, true},
        {"white 8-bit band ANDed (not looked into)", BMF_8BPP, 0x8888, -1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenPage();
        const LONG width = 40, height = 3;
        const LONG bytesPerPixel = c.format == BMF_24BPP ? 3 : c.format == BMF_32BPP ? 4 : 1;
        const LONG stride = c.format == BMF_1BPP ? 8 : (width * bytesPerPixel + 3) / 4 * 4;
        std::vector<BYTE> bits(static_cast<size_t>(stride * height), c.black == -2 ? 0x00 : 0xFF);
        if (c.black >= 0) {
            for (LONG y = 0; y < height; ++y) {
                BYTE* row = bits.data() + y * stride;
                if (c.format == BMF_1BPP)
                    row[c.black / 8] &= static_cast<BYTE>(~(0x80 >> (c.black % 8)));
                else
                    std::fill_n(row + c.black * bytesPerPixel, bytesPerPixel, BYTE{0});
            }
        }
        SURFOBJ source{};
        source.iType = STYPE_BITMAP;
        source.iBitmapFormat = c.format;
        source.sizlBitmap = SIZEL{width, height};
        source.pvScan0 = bits.data();
        source.lDelta = stride;
        RECTL target{100, 100, 100 + width - 5, 100 + height};
        POINTL from{5, 0};
        MarkBitBlt(&device, &source, nullptr, nullptr, nullptr, &target, &from, nullptr, &black, nullptr,
                   c.rop4);
        EXPECT_EQ(test->job().bufferedPageBlank, c.ink ? 0 : 1);
    }
}

TEST_F(MarkSteps, PagesThatCannotBeHeldAreSentAndLostBytesReported) {
    // No page buffer: blank-page suppression is off for the document (the
    // job goes out unfiltered), and the user-interface library learns it
    // from the job state.
    JOB_STATE& job = test->job();
    job.blankPageBuffering = 1;
    w32test::FailNth(w32test::Fault::Alloc, 1);
    AllocPageBuffer(pdev);
    EXPECT_EQ(+job.pageBuffer, nullptr);
    EXPECT_EQ(+job.blankPageBuffering, 0);

    // A spill file that cannot be read back has lost the page's first bytes:
    // the output fails, so the application learns of it at the page end.
    job.blankPageBuffering = 1;
    AllocPageBuffer(pdev);
    ASSERT_NE(+job.pageBuffer, nullptr);
    WCHAR dir[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, dir), 0u);
    ASSERT_NE(GetTempFileNameW(dir, u"eco", 0, path), 0u);
    std::copy(path, path + MAX_PATH, job.spillFilePath);
    BeginBufferedPage(pdev);
    job.spillByteCount = 5; // bytes of this page that the file should hold
    ASSERT_TRUE(DeleteFileW(path));
    w32test::ClearDebugOutput();
    SendSpillFile(pdev);
    EXPECT_NE(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
    EXPECT_NE(w32test::DebugOutput().find("SendFile failed"), std::string::npos) << w32test::DebugOutput();
    FreePageBuffer(pdev);
}

} // namespace
