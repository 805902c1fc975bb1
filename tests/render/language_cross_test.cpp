// The page languages against each other: the same document printed in TVPDL,
// PCL and PCL XL (both its types) must put the same sheets on paper, as the
// job reader decodes them and the page rasteriser draws them, whatever the
// layout, suppression of blank pages, copies, duplex, watermark, form and
// drawing mode; and a form made in a language prints with it.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/languages_modes.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::kLanguages;
using entrytest::kModes;
using entrytest::Mode;

// What a document is printed with, besides its language.
struct Setting {
    Mode mode = kModes[0];
    BYTE layout = 1; // entrytest::SetLayout: 1 one page a sheet, 0 booklet, else N-up
    BYTE suppress = 0;
    short copies = 1;
    short collate = 0;
    short duplex = 0; // 0 one-sided, else DMDUP_VERTICAL or DMDUP_HORIZONTAL
    bool watermark = false;
    int overlay = 0; // lpOverlay: 0 none, 2 make the form, 3 print with it
};

std::string Describe(const Setting& s) {
    std::ostringstream out;
    out << s.mode.name << ", layout " << int(s.layout) << ", suppression " << int(s.suppress) << ", copies "
        << s.copies << (s.collate ? " collated" : "") << ", duplex " << s.duplex
        << (s.watermark ? ", watermark" : "") << ", overlay " << s.overlay;
    return out.str();
}

// A page: nothing (blank), or black text and a grey or black rectangle at
// places of its own.
struct PageDrawing {
    bool blank = false;
    int textY = 0;
    RECT box{};
    bool grey = false;
    short paper = 0;       // dmPaperSize of a page on a paper of its own, else 0
    short orientation = 0; // dmOrientation of a page turned on its own, else 0
};

void Draw(HDC dc, const PageDrawing& d, int number) {
    if (d.blank) return;
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = u"Page " + std::u16string(1, char16_t(u'0' + number % 10));
    TextOutW(dc, 120, d.textY, text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(d.grey ? GRAY_BRUSH : BLACK_BRUSH));
    Rectangle(dc, d.box.left, d.box.top, d.box.right, d.box.bottom);
}

std::u16string FormPath() {
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::u16string(folder) + u"cross.ovl";
}

// The sheets of the job at the printer's port: each page the printer ejects
// drawn in its own pixels (the languages place their page origins each in
// their own way). The job must read without a problem.
std::vector<pageraster::Bitmap> Sheets(std::string* listing) {
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    *listing = jobreader::Listing(file);
    EXPECT_TRUE(file.problems.empty()) << *listing;
    std::vector<pageraster::Bitmap> sheets;
    if (file.jobs.size() != 1) {
        ADD_FAILURE() << "not one job\n" << *listing;
        return sheets;
    }
    pageraster::Macros macros;
    for (const jobreader::Page& page : file.jobs[0].pages) {
        if (page.ejected) sheets.push_back(pageraster::RenderPage(page, {}, macros));
        // A form recorded on a page is called by the pages after it.
        for (size_t i = 0; i + 1 < page.items.size(); ++i)
            if (page.items[i].name == "mcr" && page.items[i + 1].kind == jobreader::ItemKind::Binary)
                macros[std::stol(page.items[i].operands[0])] = page.items[i + 1].text;
    }
    return sheets;
}

// Prints the pages in the language with the setting on a machine of its
// own; the sheets as the printer puts them on paper. A form being made
// (overlay 2) is read into *form, and one printed with (overlay 3) is
// written from it first; the job that makes a form has no sheets.
std::vector<pageraster::Bitmap> PrintIn(BYTE language, const Setting& s,
                                        const std::vector<PageDrawing>& pages, std::string* listing,
                                        std::string* form = nullptr) {
    entrytest::PrinterMachine machine;
    if (form && s.overlay == 3) std::ofstream(w32test::HostPath(FormPath()), std::ios::binary) << *form;
    entrytest::JobDevmode dm(machine.printer);
    dm->lpPDLType = language;
    dm->lpGraphicsMode = s.mode.graphics;
    dm->dmPublic.dmColor = s.mode.color;
    dm->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD; // small sheets, quickly drawn
    entrytest::SetLayout(dm, s.layout, 1);
    dm->PaperLess_Check = s.suppress;
    dm->dmPublic.dmCopies = s.copies;
    dm->dmPublic.dmCollate = s.collate;
    if (s.duplex) {
        dm->Duplex_Check = 1;
        dm->dmPublic.dmDuplex = s.duplex;
    }
    if (s.watermark) {
        dm->Watermark_Use = 1;
        dm->bWatermarkIndex = 1;
    }
    if (s.overlay) {
        const std::u16string form = FormPath();
        dm->lpOverlay = static_cast<BYTE>(s.overlay);
        memset(dm->szOverlayFile, 0, sizeof dm->szOverlayFile);
        memcpy(dm->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    }
    // A page on a paper or in an orientation of its own: the application
    // resets the DC before it.
    const short paper = dm->dmPublic.dmPaperSize, orientation = dm->dmPublic.dmOrientation;
    auto resetFor = [&](HDC dc, int p) {
        const PageDrawing& d = pages[size_t(p)];
        const short pagePaper = d.paper ? d.paper : paper,
                    pageOrientation = d.orientation ? d.orientation : orientation;
        if (pagePaper == dm->dmPublic.dmPaperSize && pageOrientation == dm->dmPublic.dmOrientation) return;
        dm->dmPublic.dmPaperSize = pagePaper;
        dm->dmPublic.dmOrientation = pageOrientation;
        EXPECT_EQ(ResetDCW(dc, dm.Public()), dc);
    };
    entrytest::PrintDocument(
        dm.Public(), u"Languages", static_cast<int>(pages.size()),
        [&](HDC dc, int p) { Draw(dc, pages[size_t(p)], p + 1); }, nullptr, resetFor);
    if (form && s.overlay == 2) {
        std::ifstream file(w32test::HostPath(FormPath()), std::ios::binary);
        form->assign(std::istreambuf_iterator<char>(file), {});
        return {};
    }
    return Sheets(listing);
}

// The sheets of every language against TVPDL's: as many, each the same
// picture.
void ExpectSameSheets(const Setting& s, const std::vector<PageDrawing>& pages) {
    std::string tvpdlListing;
    const std::vector<pageraster::Bitmap> tvpdl = PrintIn(0, s, pages, &tvpdlListing);
    for (const BYTE language : kLanguages) {
        if (language == 0) continue;
        SCOPED_TRACE("language " + std::to_string(language));
        std::string listing;
        const std::vector<pageraster::Bitmap> sheets = PrintIn(language, s, pages, &listing);
        ASSERT_EQ(sheets.size(), tvpdl.size()) << listing << "\nTVPDL:\n" << tvpdlListing;
        for (size_t i = 0; i < sheets.size(); ++i) {
            ASSERT_EQ(sheets[i].width, tvpdl[i].width) << "sheet " << i + 1 << "\n" << listing;
            ASSERT_EQ(sheets[i].height, tvpdl[i].height) << "sheet " << i + 1 << "\n" << listing;
            EXPECT_TRUE(sheets[i].gray == tvpdl[i].gray) << "sheet " << i + 1 << "\n" << listing;
        }
    }
}

class LanguageCross : public ::testing::Test {
  protected:
    void TearDown() override { std::remove(w32test::HostPath(FormPath()).c_str()); }
};

// Seeded documents of a few pages, some blank, some on a paper or in an
// orientation of their own, each printed with a seeded setting in every
// language: every layout with blank pages left out, and one page a sheet
// with them printed.
TEST_F(LanguageCross, EveryLanguagePutsTheSameSheetsOnPaper) {
    std::mt19937 random(0x586);
    constexpr BYTE kLayouts[] = {1, 3, 4, 0};
    constexpr short kDuplex[] = {0, DMDUP_VERTICAL, DMDUP_HORIZONTAL};
    constexpr short kPapers[] = {DMPAPER_JAPANESE_POSTCARD, DMPAPER_A5};
    for (int round = 0; round < 5; ++round) {
        Setting s;
        s.mode = kModes[(round + random() % 2) % 3];
        s.layout = kLayouts[round % 4];
        s.suppress = static_cast<BYTE>(round < 4);
        s.copies = static_cast<short>(1 + random() % 2);
        s.collate = static_cast<short>(random() % 2);
        s.duplex = kDuplex[random() % 3];
        s.watermark = random() % 3 == 0;
        std::vector<PageDrawing> pages(2 + random() % 3);
        for (PageDrawing& d : pages) {
            d.blank = random() % 3 == 0;
            d.textY = 100 + static_cast<int>(random() % 800);
            const LONG x = 100 + static_cast<LONG>(random() % 600),
                       y = 100 + static_cast<LONG>(random() % 900);
            d.box = RECT{x, y, x + 40 + static_cast<LONG>(random() % 200),
                         y + 40 + static_cast<LONG>(random() % 200)};
            d.grey = random() % 2 == 0;
            d.paper = random() % 3 == 0 ? kPapers[random() % 2] : 0;
            d.orientation = random() % 3 == 0 ? DMORIENT_LANDSCAPE : 0;
        }
        std::string blanks;
        for (size_t i = 0; i < pages.size(); ++i)
            blanks += std::string(pages[i].blank ? "_" : "#") + (pages[i].paper == DMPAPER_A5 ? "5" : "") +
                      (pages[i].orientation ? "L" : "") + " ";
        SCOPED_TRACE("round " + std::to_string(round) + ": " + Describe(s) + ", pages " + blanks);
        ExpectSameSheets(s, pages);
    }
}

// A form made in each language begins with that language's mark, prints
// with a job of its language (the form-language check lets it through),
// and the job puts the sheets on paper that TVPDL's form and job do. PCL
// makes no form in vector mode.
TEST_F(LanguageCross, AFormMadeInALanguagePrintsWithIt) {
    const std::vector<PageDrawing> form = {{false, 300, RECT{200, 500, 400, 700}, false}};
    const std::vector<PageDrawing> pages = {{false, 900, RECT{500, 200, 600, 260}, true}, {}};
    for (const Mode& mode : {kModes[0], kModes[1]}) {
        std::vector<pageraster::Bitmap> tvpdl;
        for (const BYTE language : kLanguages) {
            if (language == 1 && mode.graphics == 2) continue;
            SCOPED_TRACE(std::string(mode.name) + ", language " + std::to_string(language));
            Setting s;
            s.mode = mode;
            s.overlay = 2;
            std::string listing, bytes;
            PrintIn(language, s, form, &listing, &bytes);
            const std::string mark = language == 0   ? std::string()
                                     : language == 1 ? std::string("\x1b&f16Y\n")
                                                     : std::string(") HP-PCL XL\n");
            EXPECT_EQ(bytes.substr(0, mark.size()), mark);
            jobreader::ReadOptions asForm;
            asForm.form = true;
            const jobreader::JobFile read = jobreader::ReadJob(bytes, asForm);
            EXPECT_TRUE(read.problems.empty()) << jobreader::Listing(read);
            ASSERT_EQ(read.jobs.size(), 1u);
            ASSERT_EQ(read.jobs[0].pages.size(), 1u) << jobreader::Listing(read);

            s.overlay = 3;
            const std::vector<pageraster::Bitmap> sheets = PrintIn(language, s, pages, &listing, &bytes);
            ASSERT_EQ(sheets.size(), 2u) << listing;
            for (const pageraster::Bitmap& sheet : sheets)
                EXPECT_GT(sheet.InkIn(0, 0, sheet.width, sheet.height), 0) << "the form on every sheet\n"
                                                                           << listing;
            if (language == 0) {
                tvpdl = sheets;
                continue;
            }
            for (size_t i = 0; i < sheets.size() && i < tvpdl.size(); ++i)
                EXPECT_TRUE(sheets[i].gray == tvpdl[i].gray) << "sheet " << i + 1 << "\n" << listing;
        }
    }
}

} // namespace
