// Pages as each page language prints them: a document whose pages change
// orientation or paper (ResetDC between pages), with binding margins and
// back sides, printed in TVPDL, PCL and PCL XL, each sheet drawn as qrpage
// draws it (the page on its paper where that language's printer puts it)
// and held against TVPDL's; and pages whose only text puts no pixel on the
// page, left out alike in every language.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/ink_cells.h"
#include "tests/render/support/languages_modes.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/pixels.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::kModes;
using entrytest::Mode;

// A millimetre at the job's 600 dpi, in pixels.
constexpr int kMillimetre = 24;

using Setting = std::function<void(entrytest::JobDevmode& dm)>;
using PageSetting = std::function<void(entrytest::JobDevmode& dm, int page)>;
using Drawing = std::function<void(HDC dc, int page)>;

// A job as the printer received it, and each sheet it ejected as qrpage
// draws it.
struct Printed {
    std::string listing;
    std::vector<std::string> papers;   // the "pps" each sheet is printed on
    std::vector<std::string> duplexes; // the "ppd" in force for each sheet
    std::vector<pageraster::Bitmap> sheets;
};

std::string JobPath() {
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return w32test::HostPath(std::u16string(folder) + u"languages.prn");
}

// Prints `pages` pages in the language: `setting` before the document,
// `pageSetting` before each page (a page whose DEVMODE differs from the one
// before it is printed after ResetDC), `draw` on each page.
Printed PrintIn(BYTE language, const Mode& mode, const Setting& setting, int pages,
                const PageSetting& pageSetting, const Drawing& draw) {
    Printed out;
    entrytest::PrinterMachine machine;
    entrytest::JobDevmode dm(machine.printer);
    dm->lpPDLType = language;
    dm->lpGraphicsMode = mode.graphics;
    dm->dmPublic.dmColor = mode.color;
    dm->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD; // small sheets, quickly drawn
    if (setting) setting(dm);
    if (pageSetting) pageSetting(dm, 0);
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
    EXPECT_NE(dc, nullptr);
    if (!dc) return out;
    DOCINFOW info{sizeof info, u"Languages", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && pageSetting) {
            const std::vector<BYTE> before = dm.bytes;
            pageSetting(dm, p);
            if (dm.bytes != before) {
                EXPECT_EQ(ResetDCW(dc, dm.Public()), dc);
            }
        }
        EXPECT_EQ(StartPage(dc), 1);
        draw(dc, p);
        EXPECT_EQ(EndPage(dc), 1);
    }
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);

    const std::string bytes = w32test::PortBytes(entrytest::kPrinter);
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    out.listing = jobreader::Listing(file);
    EXPECT_TRUE(file.problems.empty()) << out.listing;
    if (file.jobs.size() != 1) {
        ADD_FAILURE() << "not one job\n" << out.listing;
        return out;
    }
    const std::string path = JobPath();
    std::ofstream(path, std::ios::binary) << bytes;
    const std::vector<jobreader::Page>& all = file.jobs[0].pages;
    std::string paper, duplex;
    for (size_t i = 0; i < all.size(); ++i) {
        for (const jobreader::Item& item : all[i].items) {
            if (item.kind != jobreader::ItemKind::Command) continue;
            if (item.name == "pps") paper = item.text;
            if (item.name == "ppd") duplex = item.text;
        }
        if (!all[i].ejected) continue;
        pageraster::FilePage page;
        std::string error;
        EXPECT_TRUE(pageraster::DrawFilePage(path, static_cast<long long>(i + 1), page, error)) << error;
        EXPECT_TRUE(page.leftOut.empty())
            << "sheet " << out.sheets.size() + 1 << ": " << page.leftOut.front();
        out.sheets.push_back(page.bitmap);
        out.papers.push_back(paper);
        out.duplexes.push_back(duplex);
    }
    std::remove(path.c_str());
    return out;
}

// Whether every inked pixel of `a` lies within `reach` pixels of one of
// `b`, told by cells of `reach` pixels: each cell with ink in `a` has a cell
// with ink in `b` beside it or on it.
bool InkNear(const pageraster::Bitmap& a, const pageraster::Bitmap& b, int reach, std::string* where) {
    const int columns = (std::max(a.width, b.width) + reach - 1) / reach;
    const int rows = (std::max(a.height, b.height) + reach - 1) / reach;
    auto cells = [&](const pageraster::Bitmap& m) { return pixels::InkedCells(m, reach, columns, rows); };
    int c = 0, r = 0;
    if (!inkcells::UnmatchedInk(cells(a), cells(b), columns, rows, &c, &r)) return true;
    *where =
        "ink at (" + std::to_string(c * reach) + ", " + std::to_string(r * reach) + ") with none near it";
    return false;
}

// The sheets of `other` against TVPDL's: as many, each on the same paper,
// of the same size, with its ink within a millimetre of TVPDL's both ways
// and as much of it give or take a hundredth.
void ExpectSheetsAsTvpdl(const Printed& tvpdl, const Printed& other) {
    ASSERT_EQ(other.sheets.size(), tvpdl.sheets.size()) << other.listing << "\nTVPDL:\n" << tvpdl.listing;
    for (size_t i = 0; i < other.sheets.size(); ++i) {
        SCOPED_TRACE("sheet " + std::to_string(i + 1));
        const pageraster::Bitmap &a = other.sheets[i], &b = tvpdl.sheets[i];
        EXPECT_EQ(other.papers[i], tvpdl.papers[i]) << other.listing;
        ASSERT_EQ(a.width, b.width) << other.listing;
        ASSERT_EQ(a.height, b.height) << other.listing;
        const long long inkA = a.InkIn(0, 0, a.width, a.height), inkB = b.InkIn(0, 0, b.width, b.height);
        EXPECT_NEAR(double(inkA), double(inkB), double(inkB) / 100 + 50) << other.listing;
        std::string where;
        EXPECT_TRUE(InkNear(a, b, kMillimetre, &where)) << where << "\n" << other.listing;
        EXPECT_TRUE(InkNear(b, a, kMillimetre, &where)) << "TVPDL's " << where << "\n" << other.listing;
    }
}

// The languages besides TVPDL that the `document`-th document of a test is
// held against TVPDL in: PCL and PCL XL (`all`: PCL XL's second number too);
// under QR_SWEEP=least (the sanitizers' run in CI) the document's share of
// them, every language still met over the documents.
std::vector<BYTE> Others(size_t document, bool all = false) {
    const std::vector<BYTE> others = all ? std::vector<BYTE>{1, 2, 3} : std::vector<BYTE>{1, 2};
    std::vector<BYTE> taken;
    for (const size_t k : sweep::LeastShare(others.size(), document, others.size()))
        taken.push_back(others[k]);
    return taken;
}

// A black frame along the page's printable edges and a block in its middle:
// whatever of it lies off the sheet is lost.
void Frame(HDC dc, int) {
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, w, 20);
    Rectangle(dc, 0, h - 20, w, h);
    Rectangle(dc, 0, 0, 20, h);
    Rectangle(dc, w - 20, 0, w, h);
    Rectangle(dc, w / 3, h / 4, w / 2, h / 3);
}

void Landscape(entrytest::JobDevmode& dm, bool on) {
    dm->dmPublic.dmOrientation = on ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}
// Each page prints on its own paper and orientation in every language and
// mode: a document that turns its pages and changes paper (ResetDC between
// pages) puts TVPDL's sheets on paper in PCL and PCL XL,
// each on the paper TVPDL names, its frame whole; TVPDL's are the pages'
// papers as turned.
TEST(PageLanguages, EachPagePrintsOnItsOwnPaperAndOrientation) {
    struct Sheet {
        short paper;
        bool landscape;
        const char* pps;
    };
    const Sheet kSheets[] = {
        {DMPAPER_JAPANESE_POSTCARD, false, "pps PCR P"},
        {DMPAPER_JAPANESE_POSTCARD, true, "pps PCR L"},
        {DMPAPER_B6_JIS, false, "pps B6R P"},
        {DMPAPER_A5, true, "pps A5R L"},
        {DMPAPER_A5, false, "pps A5R P"},
        {DMPAPER_JAPANESE_POSTCARD, false, "pps PCR P"},
    };
    const int pages = int(std::size(kSheets));
    const PageSetting perPage = [&](entrytest::JobDevmode& dm, int p) {
        Landscape(dm, kSheets[p].landscape);
        dm->dmPublic.dmPaperSize = kSheets[p].paper;
    };
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const size_t document = size_t(&mode - kModes);
        const Printed tvpdl = PrintIn(0, mode, nullptr, pages, perPage, Frame);
        ASSERT_EQ(tvpdl.sheets.size(), size_t(pages)) << tvpdl.listing;
        for (int p = 0; p < pages; ++p) {
            const std::string& pps = tvpdl.papers[size_t(p)];
            EXPECT_EQ(pps, kSheets[p].pps) << "sheet " << p + 1;
            EXPECT_EQ(tvpdl.sheets[size_t(p)].width > tvpdl.sheets[size_t(p)].height, kSheets[p].landscape)
                << "sheet " << p + 1;
        }
        for (const BYTE language : Others(document)) {
            SCOPED_TRACE("language " + std::to_string(language));
            ExpectSheetsAsTvpdl(tvpdl, PrintIn(language, mode, nullptr, pages, perPage, Frame));
        }
    }
}

// Pages whose only text puts no pixel on the page (past its right edge,
// below it, outside the clip, cut away by its own clipping rectangle)
// between framed pages: every language and mode leaves them out and prints
// the others as TVPDL does; text with one character on the page keeps it.
TEST(PageLanguages, TextThatPutsNoPixelOnThePageIsNoInk) {
    auto text = [](HDC dc, int x, int y) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        TextOutW(dc, x, y, u"Off", 3);
    };
    const std::function<void(HDC dc)> kTexts[] = {
        [&](HDC dc) { text(dc, GetDeviceCaps(dc, HORZRES) + 69, 300); },
        [&](HDC dc) { text(dc, 200, GetDeviceCaps(dc, VERTRES) + 10); },
        [&](HDC dc) {
            IntersectClipRect(dc, 100, 100, 300, 300);
            text(dc, 800, 900);
            SelectClipRgn(dc, nullptr);
        },
        [&](HDC dc) {
            SetTextColor(dc, RGB(0, 0, 0));
            const RECT shown = {1000, 1000, 1100, 1100};
            ExtTextOutW(dc, 200, 300, ETO_CLIPPED, &shown, u"Off", 3, nullptr);
        },
        [&](HDC dc) { text(dc, GetDeviceCaps(dc, HORZRES) - 30, 300); }, // one character on the page
    };
    const int count = int(std::size(kTexts));
    auto setting = [](entrytest::JobDevmode& dm) { dm->PaperLess_Check = 1; };
    const Drawing draw = [&](HDC dc, int p) {
        if (p % 2 == 0)
            Frame(dc, p);
        else
            kTexts[p / 2](dc);
    };
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const size_t document = size_t(&mode - kModes);
        const Printed tvpdl = PrintIn(0, mode, setting, 2 * count + 1, nullptr, draw);
        EXPECT_EQ(tvpdl.sheets.size(), size_t(count + 2)) << tvpdl.listing;
        for (const BYTE language : Others(document)) {
            SCOPED_TRACE("language " + std::to_string(language));
            ExpectSheetsAsTvpdl(tvpdl, PrintIn(language, mode, setting, 2 * count + 1, nullptr, draw));
        }
    }
}

// A binding margin of `front` and `back` millimetres at the edge (1 left,
// 2 right, 3 top), two-sided along the long or the short edge (0: one-sided).
Setting Binding(BYTE edge, short front, short back, short duplex) {
    return [=](entrytest::JobDevmode& dm) {
        dm->Layout_Check2 = 1;
        dm->BindMargin_Check = 1;
        dm->lpBindMargin = edge;
        dm->fMargin = front;
        dm->bMargin = back;
        if (duplex) {
            dm->Duplex_Check = 1;
            dm->dmPublic.dmDuplex = duplex;
        }
    };
}

// qrpage pictures every sheet of PCL and PCL XL where TVPDL's printer puts
// the same page: portrait and landscape, binding margins at each edge, the
// back sides of two-sided sheets bound at the long and the short edge. On
// TVPDL's first sheet the frame's corner lies at the page origin, 4.06 mm
// in and moved by the front binding margin.
TEST(PageLanguages, QrpagePicturesEachLanguagesSheetsWhereItsPrinterPutsThem) {
    struct Case {
        const char* name;
        bool landscape;
        Setting setting;
        double originX, originY; // mm, the first sheet's
    };
    const Case kCases[] = {
        {"portrait", false, nullptr, 4.06, 4.06},
        {"landscape", true, nullptr, 4.06, 4.06},
        {"left binding, long edge", false, Binding(1, 10, 12, DMDUP_VERTICAL), 14.06, 4.06},
        {"right binding, short edge", false, Binding(2, 3, 5, DMDUP_HORIZONTAL), 1.06, 4.06},
        {"top binding, short edge", false, Binding(3, 10, 7, DMDUP_HORIZONTAL), 4.06, 14.06},
        {"landscape, left binding, long edge", true, Binding(1, 10, 12, DMDUP_VERTICAL), 14.06, 4.06},
        {"landscape, top binding, short edge", true, Binding(3, 6, 10, DMDUP_HORIZONTAL), 4.06, 10.06},
        {"landscape, left binding, one-sided", true, Binding(1, 10, 12, 0), 14.06, 4.06},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const size_t document = size_t(&c - kCases);
        const Setting setting = [&](entrytest::JobDevmode& dm) {
            Landscape(dm, c.landscape);
            if (c.setting) c.setting(dm);
        };
        const Printed tvpdl = PrintIn(0, kModes[0], setting, 4, nullptr, Frame);
        ASSERT_EQ(tvpdl.sheets.size(), 4u) << tvpdl.listing;
        const pageraster::Bitmap& first = tvpdl.sheets[0];
        EXPECT_EQ(first.width > first.height, c.landscape);
        const int x = int(std::lround(c.originX * 600 / 25.4)), y = int(std::lround(c.originY * 600 / 25.4));
        EXPECT_EQ(first.At(x, y), pageraster::kBlack) << tvpdl.listing;
        EXPECT_EQ(first.At(x - 1, y + 30), pageraster::kWhite) << tvpdl.listing;
        EXPECT_EQ(first.At(x + 30, y - 1), pageraster::kWhite) << tvpdl.listing;
        for (const BYTE language : Others(document)) {
            SCOPED_TRACE("language " + std::to_string(language));
            ExpectSheetsAsTvpdl(tvpdl, PrintIn(language, kModes[0], setting, 4, nullptr, Frame));
        }
    }
}

// Seeded documents whose pages change orientation and paper (ResetDC),
// some blank, printed with a seeded mode, suppression of blank
// pages, binding margin and duplex in every language: each sheet as qrpage
// pictures it lies within a millimetre of TVPDL's.
TEST(PageLanguages, SeededDocumentsPrintTheSameSheetsInEveryLanguage) {
    std::mt19937 random(0x586076);
    constexpr short kDuplex[] = {0, DMDUP_VERTICAL, DMDUP_HORIZONTAL};
    constexpr short kPapers[] = {DMPAPER_JAPANESE_POSTCARD, DMPAPER_B6_JIS, DMPAPER_A5};
    // Every round's document is drawn from the seed; a spread of them is
    // printed (every one under QR_SWEEP=all).
    constexpr int kRounds = 6;
    const std::vector<int> printed = sweep::Spread(kRounds, 3);
    for (int round = 0; round < kRounds; ++round) {
        const Mode mode = kModes[random() % 3];
        const bool suppress = random() % 2 == 0;
        const BYTE edge = static_cast<BYTE>(random() % 4); // 0: no binding margin
        const short front = static_cast<short>(random() % 16), back = static_cast<short>(random() % 16);
        const short duplex = kDuplex[random() % 3];
        struct PageOf {
            bool landscape, blank;
            short paper;
            RECT box;
            POINT text;
        };
        std::vector<PageOf> pages(3 + random() % 3);
        for (PageOf& page : pages) {
            page.landscape = random() % 2 == 0;
            page.blank = random() % 4 == 0;
            page.paper = kPapers[random() % 3];
            const LONG x = static_cast<LONG>(random() % 1900), y = static_cast<LONG>(random() % 1900);
            page.box = RECT{x, y, x + 60 + static_cast<LONG>(random() % 600),
                            y + 60 + static_cast<LONG>(random() % 600)};
            page.text = POINT{static_cast<LONG>(random() % 2000), static_cast<LONG>(100 + random() % 2000)};
        }
        if (std::find(printed.begin(), printed.end(), round + 1) == printed.end()) continue;
        std::ostringstream what;
        what << "round " << round << ": " << mode.name << (suppress ? ", suppression" : "")
             << ", binding edge " << int(edge) << " " << front << "/" << back << " mm, duplex " << duplex
             << ", pages";
        for (const PageOf& page : pages)
            what << " " << (page.blank ? "_" : "") << page.paper << (page.landscape ? "L" : "P");
        SCOPED_TRACE(what.str());
        const Setting setting = [&](entrytest::JobDevmode& dm) {
            dm->PaperLess_Check = suppress;
            if (edge) Binding(edge, front, back, duplex)(dm);
            if (!edge && duplex) {
                dm->Duplex_Check = 1;
                dm->dmPublic.dmDuplex = duplex;
            }
        };
        const PageSetting perPage = [&](entrytest::JobDevmode& dm, int p) {
            const PageOf& page = pages[size_t(p)];
            Landscape(dm, page.landscape);
            dm->dmPublic.dmPaperSize = page.paper;
        };
        const Drawing draw = [&](HDC dc, int p) {
            const PageOf& page = pages[size_t(p)];
            if (page.blank) return;
            SelectObject(dc, GetStockObject(NULL_PEN));
            SelectObject(dc, GetStockObject(p % 2 ? GRAY_BRUSH : BLACK_BRUSH));
            Rectangle(dc, page.box.left, page.box.top, page.box.right, page.box.bottom);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            TextOutW(dc, page.text.x, page.text.y, u"Sheet", 5);
            Frame(dc, p);
        };
        const Printed tvpdl = PrintIn(0, mode, setting, int(pages.size()), perPage, draw);
        for (const BYTE language : Others(size_t(round), true)) {
            SCOPED_TRACE("language " + std::to_string(language));
            ExpectSheetsAsTvpdl(tvpdl, PrintIn(language, mode, setting, int(pages.size()), perPage, draw));
        }
    }
}

// A block and a line of text in the middle of the page, clear of its edges
// by more than the widest binding margin moves them.
void MiddleBlock(HDC dc, int) {
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, w * 2 / 5, h * 2 / 5, w * 3 / 5, h / 2);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, w * 2 / 5, h / 2 + 20, u"Bound", 5);
}

// The box around a picture's ink (empty when it has none).
RECT InkBox(const pageraster::Bitmap& b) {
    return pixels::InkBox(b);
}

// A binding margin of `margin` millimetres on both sides at `edge`, on a
// booklet (duplex 0) or on two-sided sheets.
struct BoundJob {
    bool landscape;
    short duplex;
    BYTE edge, margin;
};

std::string Describe(const BoundJob& j) {
    return std::string(j.landscape ? "landscape" : "portrait") +
           (j.duplex == 0                ? " booklet"
            : j.duplex == DMDUP_VERTICAL ? ", long edge"
                                         : ", short edge") +
           ", edge " + std::to_string(j.edge) + " by " + std::to_string(j.margin) + " mm";
}

// The move of the page that a binding margin at the edge gives, in mm.
POINT BindingMove(int edge, int margin) {
    switch (edge) {
    case 1:
        return {margin, 0};
    case 2:
        return {-margin, 0};
    case 3:
        return {0, margin};
    default:
        return {0, -margin};
    }
}

class BindingMargins : public ::testing::TestWithParam<Mode> {};

// Booklets with a binding margin, portrait and landscape, at each edge by
// 5, 10 and 20 mm, and two-sided sheets bound at either edge: every
// language puts each side where TVPDL does, on the paper and with the
// duplex TVPDL names. TVPDL's back side lies against its front where the
// turned sheet puts the bound edge: a portrait booklet's sheet (landscape)
// turns over left to right, a landscape one's top to bottom, and a
// two-sided sheet over the axis along its bound edge.
TEST_P(BindingMargins, PutEachSideWhereTvpdlPutsIt) {
    constexpr BYTE kMargins[] = {5, 10, 20};
    std::vector<BoundJob> jobs;
    int n = 0;
    for (const bool landscape : {false, true}) {
        for (BYTE edge = 1; edge <= 4; ++edge, ++n)
            jobs.push_back({landscape, 0, edge, kMargins[n % 3]});
        for (const short duplex : {DMDUP_VERTICAL, DMDUP_HORIZONTAL}) {
            jobs.push_back({landscape, duplex, BYTE(1 + n % 4), kMargins[n % 3]});
            ++n;
        }
    }
    const Mode& mode = GetParam();
    // Each mode prints its share of the jobs, every job with one of them
    // (with each under QR_SWEEP=all).
    const size_t part = size_t(std::find_if(std::begin(kModes), std::end(kModes),
                                            [&](const Mode& m) { return m.name == mode.name; }) -
                               std::begin(kModes));
    for (const size_t j : sweep::Share(jobs.size(), part, std::size(kModes))) {
        const BoundJob& job = jobs[j];
        SCOPED_TRACE(Describe(job));
        const bool booklet = job.duplex == 0;
        const Setting setting = [&](entrytest::JobDevmode& dm) {
            Landscape(dm, job.landscape);
            Binding(job.edge, job.margin, job.margin, job.duplex)(dm);
            if (booklet) {
                entrytest::SetLayout(dm, 0, 1);
                dm->Booklet_Check = 1; // as the property sheet ticks it with the booklet layout
            }
        };
        const Printed tvpdl = PrintIn(0, mode, setting, 4, nullptr, MiddleBlock);
        ASSERT_EQ(tvpdl.sheets.size(), booklet ? 2u : 4u) << tvpdl.listing;
        const bool shortEdge = booklet || job.duplex == DMDUP_HORIZONTAL;
        for (const std::string& ppd : tvpdl.duplexes)
            EXPECT_EQ(ppd, shortEdge ? "ppd S" : "ppd L");

        const bool portraitSheet = job.landscape == booklet;
        const bool turnsLeftToRight = portraitSheet != shortEdge;
        int backEdge = job.edge;
        if (turnsLeftToRight && backEdge <= 2) backEdge = 3 - backEdge;
        if (!turnsLeftToRight && backEdge >= 3) backEdge = 7 - backEdge;
        const POINT front = BindingMove(job.edge, job.margin), back = BindingMove(backEdge, job.margin);
        const RECT frontInk = InkBox(tvpdl.sheets[0]), backInk = InkBox(tvpdl.sheets[1]);
        ASSERT_LT(frontInk.left, frontInk.right) << tvpdl.listing;
        const double mm = 600 / 25.4;
        EXPECT_NEAR(backInk.left - frontInk.left, (back.x - front.x) * mm, mm) << tvpdl.listing;
        EXPECT_NEAR(backInk.top - frontInk.top, (back.y - front.y) * mm, mm) << tvpdl.listing;

        for (const BYTE language : Others(j, true)) {
            SCOPED_TRACE("language " + std::to_string(language));
            const Printed other = PrintIn(language, mode, setting, 4, nullptr, MiddleBlock);
            ExpectSheetsAsTvpdl(tvpdl, other);
            EXPECT_EQ(other.duplexes, tvpdl.duplexes) << other.listing;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BindingMargins, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return entrytest::TestName(info.param.name);
                         });

} // namespace
