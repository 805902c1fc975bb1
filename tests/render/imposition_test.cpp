// N-up and booklet imposition, printed the way an application prints: pages
// with a line from the device origin, on a printer DC whose DEVMODE asks for
// a layout, read back at the printer's port. Each page's line shows where its
// cell lies on the sheet ("mta") and the drawing scale (the length of "ltr");
// the frame and divider lines are the sheet's "rcr" rectangles.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "render/output/imposition.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

using entrytest::JobDevmode;
using entrytest::kPrinter;

// A4 at 600 dpi, the default paper of the job DEVMODE: paper and printable
// area in device pixels.
constexpr long kA4Width = 4960, kA4Height = 7014, kMargin = 96;
constexpr long kA3Width = 7014, kA3Height = 9920;

struct Placed {
    long x, y;   // where the page's origin landed
    long length; // the drawn line's length on the sheet
};

struct Rect {
    long x, y, w, h;
};

// What one printed sheet (side) carries.
struct Sheet {
    std::string paper; // the "pps" operands
    std::vector<Placed> pages;
    std::vector<Rect> rects; // "rcr"
};

std::vector<Sheet> Sheets(const jobreader::Job& job) {
    std::vector<Sheet> sheets;
    for (const jobreader::Page& page : job.pages) {
        Sheet sheet;
        for (const jobreader::Item& item : page.items) {
            if (item.kind != jobreader::ItemKind::Command) continue;
            const auto& o = item.operands;
            if (item.name == "pps") sheet.paper = o[0] + " " + o[1];
            if (item.name == "mta") sheet.pages.push_back({std::stol(o[0]), std::stol(o[1]), 0});
            if (item.name == "ltr" && !sheet.pages.empty()) sheet.pages.back().length = std::stol(o[1]);
            if (item.name == "rcr")
                sheet.rects.push_back({std::stol(o[0]), std::stol(o[1]), std::stol(o[2]), std::stol(o[3])});
        }
        sheets.push_back(sheet);
    }
    return sheets;
}

class Imposition : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartPrinter();
        dm()->lpGraphicsMode = 2; // vector mode
    }
    JobDevmode& dm() { return *devmode; }

    void NUp(BYTE layout, BYTE order, SHORT orientation, SHORT border = 1) {
        dm()->Layout_Check = 1;
        dm()->lpLayout = layout;
        dm()->lpOrder = order;
        dm()->lpBorder = border;
        dm()->dmPublic.dmOrientation = orientation;
    }

    // Page n (1-based) draws a line of n * 1000 / lineDivisor pixels from
    // the origin.
    static void DrawPage(HDC dc, int n, int lineDivisor) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, n * 1000 / lineDivisor, 0);
    }

    // Starts a document on a new DC and prints pages; the caller ends it.
    HDC Begin() {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm().Public());
        EXPECT_NE(dc, nullptr);
        DOCINFOW info = {sizeof info, u"Imposition", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        return dc;
    }
    static void Pages(HDC dc, int first, int last, int lineDivisor) {
        for (int n = first; n <= last; ++n) {
            EXPECT_EQ(StartPage(dc), 1);
            DrawPage(dc, n, lineDivisor);
            EXPECT_EQ(EndPage(dc), 1);
        }
    }
    // The job read back; it must read without a problem.
    jobreader::Job End(HDC dc) {
        EXPECT_EQ(EndDoc(dc), 1);
        EXPECT_TRUE(DeleteDC(dc));
        const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        listing = jobreader::Listing(file);
        EXPECT_TRUE(file.problems.empty()) << listing;
        EXPECT_EQ(file.jobs.size(), 1u) << listing;
        return file.jobs.empty() ? jobreader::Job{} : file.jobs[0];
    }
    // Pages 1 to pages, each with a line of 1000 pixels (lineDivisor 0) or
    // of n * 1000 / lineDivisor pixels.
    std::vector<Sheet> Print(int pages, int lineDivisor = 0) {
        HDC dc = Begin();
        for (int n = 1; n <= pages; ++n) {
            EXPECT_EQ(StartPage(dc), 1);
            if (lineDivisor == 0) {
                MoveToEx(dc, 0, 0, nullptr);
                LineTo(dc, 1000, 0);
            } else {
                DrawPage(dc, n, lineDivisor);
            }
            EXPECT_EQ(EndPage(dc), 1);
        }
        return Sheets(End(dc));
    }

    std::string listing;
};

// The sheet's width and height from its outer frame, and the cell size from
// its dividers (a vertical divider is 1 pixel wide, "rcr x 0 2 H+1").
struct Geometry {
    long width = 0, height = 0, cellWidth = 0, cellHeight = 0;
    int verticals = 0, horizontals = 0;
};
Geometry GeometryOf(const Sheet& sheet, int columns, int rows) {
    Geometry g;
    for (const Rect& r : sheet.rects) {
        if (r.x == 0 && r.y == 0 && r.h == 2) g.width = r.w - 1;
        if (r.x == 0 && r.y == 0 && r.w == 2) g.height = r.h - 1;
    }
    g.cellWidth = g.width / columns;
    g.cellHeight = g.height / rows;
    for (const Rect& r : sheet.rects) {
        if (r.w == 2 && r.x != 0 && r.x != g.width - 1) {
            ++g.verticals;
            EXPECT_EQ(r.x % g.cellWidth, 0) << "a divider on a cell boundary";
        }
        if (r.h == 2 && r.y != 0 && r.y != g.height - 1) {
            ++g.horizontals;
            EXPECT_EQ(r.y % g.cellHeight, 0) << "a divider on a cell boundary";
        }
    }
    return g;
}

TEST_F(Imposition, LayoutsAndOrientationsGiveTheirGridScaleAndFrames) {
    struct Case {
        BYTE layout;
        SHORT orientation;
        int columns, rows;
        const char* sheet; // the paper set-up of the sheet
    };
    const Case kCases[] = {
        {8, 1, 2, 1, "A4 L"},  {8, 2, 1, 2, "A4 P"},  {3, 1, 2, 1, "A4 L"}, {3, 2, 1, 2, "A4 P"},
        {10, 1, 2, 2, "A4 P"}, {10, 2, 2, 2, "A4 L"}, {4, 1, 2, 2, "A4 P"}, {5, 1, 3, 2, "A4 L"},
        {5, 2, 2, 3, "A4 P"},  {6, 1, 3, 3, "A4 P"},  {6, 2, 3, 3, "A4 L"}, {7, 1, 4, 4, "A4 P"},
        {7, 2, 4, 4, "A4 L"},
    };
    for (const Case& c : kCases) {
        Restart();
        const int perSheet = c.columns * c.rows;
        NUp(c.layout, perSheet == 2 ? 1 : 3, c.orientation);
        const std::string where =
            "layout " + std::to_string(c.layout) + " orientation " + std::to_string(c.orientation);
        const std::vector<Sheet> sheets = Print(perSheet + 1);
        ASSERT_EQ(sheets.size(), 2u) << where << listing;
        const Sheet& full = sheets[0];
        EXPECT_EQ(full.paper, c.sheet) << where;
        ASSERT_EQ(full.pages.size(), size_t(perSheet)) << where;

        // Outer frame and dividers, on the full sheet and on the last one.
        const Geometry g = GeometryOf(full, c.columns, c.rows);
        EXPECT_EQ(full.rects.size(), size_t(4 + c.columns - 1 + c.rows - 1)) << where;
        EXPECT_EQ(g.verticals, c.columns - 1) << where;
        EXPECT_EQ(g.horizontals, c.rows - 1) << where;
        const bool landscapeSheet = std::string(c.sheet).back() == 'L';
        EXPECT_EQ(g.width, landscapeSheet ? 6822 : 4768) << where;

        // One scale for every page, in whole 1/10,000: the largest that keeps
        // the page inside its cell. The page is centred in the cell and its
        // printable area starts past the scaled margin; every step truncates,
        // so the positions are exact.
        const bool landscapePage = c.orientation == 2;
        const long pageWidth = landscapePage ? kA4Height : kA4Width;
        const long pageHeight = landscapePage ? kA4Width : kA4Height;
        const long scale = std::min(g.cellWidth * 10000 / pageWidth, g.cellHeight * 10000 / pageHeight);
        const long length = full.pages[0].length;
        EXPECT_EQ(length, 1000 * scale / 10000) << where;

        const long x0 = full.pages[0].x, y0 = full.pages[0].y;
        EXPECT_EQ(x0, kMargin * scale / 10000 + (g.cellWidth - pageWidth * scale / 10000) / 2) << where;
        EXPECT_EQ(y0, kMargin * scale / 10000 + (g.cellHeight - pageHeight * scale / 10000) / 2) << where;
        for (int k = 0; k < perSheet; ++k) {
            EXPECT_EQ(full.pages[k].length, length) << where;
            EXPECT_EQ(full.pages[k].x, x0 + (k % c.columns) * g.cellWidth) << where << " page " << k + 1;
            EXPECT_EQ(full.pages[k].y, y0 + (k / c.columns) * g.cellHeight) << where << " page " << k + 1;
        }

        // The last sheet: one page in the first cell, the other cells blank,
        // the frame drawn at the end of the document.
        const Sheet& last = sheets[1];
        ASSERT_EQ(last.pages.size(), 1u) << where;
        EXPECT_EQ(last.pages[0].x, x0) << where;
        EXPECT_EQ(last.pages[0].y, y0) << where;
        EXPECT_EQ(last.rects.size(), full.rects.size()) << where;
    }
}

TEST_F(Imposition, FourUpOnA4IsPlacedToThePixel) {
    NUp(10, 3, DMORIENT_PORTRAIT);
    const std::vector<Sheet> sheets = Print(4);
    ASSERT_EQ(sheets.size(), 1u) << listing;
    // Cells of 2384 x 3411 on the 4768 x 6822 printable area; scale 0.4806.
    const std::vector<std::pair<long, long>> expected = {{46, 66}, {2430, 66}, {46, 3477}, {2430, 3477}};
    ASSERT_EQ(sheets[0].pages.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sheets[0].pages[i].x, expected[i].first) << i;
        EXPECT_EQ(sheets[0].pages[i].y, expected[i].second) << i;
        EXPECT_EQ(sheets[0].pages[i].length, 480) << i;
    }
    const std::vector<std::string> frame = {"0 0 4769 2",    "0 0 2 6823",    "0 6821 4769 2",
                                            "4767 0 2 6823", "2384 0 2 6823", "0 3411 4769 2"};
    std::vector<std::string> rects;
    for (const Rect& r : sheets[0].rects)
        rects.push_back(std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
                        std::to_string(r.h));
    EXPECT_EQ(rects, frame);
}

TEST_F(Imposition, PageOrdersPutEachPageInItsCell) {
    struct Case {
        BYTE layout, order;
        SHORT orientation;
        int columns, rows;
        std::vector<int> cells; // of pages 1, 2, ...
    };
    const Case kCases[] = {
        {10, 5, 1, 2, 2, {0, 2, 1, 3}}, // top left, bottom left, top right, bottom right
        {10, 4, 1, 2, 2, {1, 0, 3, 2}},
        {10, 6, 2, 2, 2, {1, 3, 0, 2}},
        {8, 2, 1, 2, 1, {1, 0}}, // the right cell first
        {8, 1, 1, 2, 1, {0, 1}},
        {5, 5, 1, 3, 2, {0, 3, 1, 4, 2, 5}}, // the turned 3 x 2 sheet
        {5, 5, 2, 2, 3, {0, 2, 4, 1, 3, 5}},
        {5, 4, 1, 3, 2, {2, 1, 0, 5, 4, 3}},
        {6, 6, 1, 3, 3, {2, 5, 8, 1, 4, 7, 0, 3, 6}},
        {7, 4, 1, 4, 4, {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}},
        {7, 5, 2, 4, 4, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        {10, 1, 1, 2, 2, {0, 1, 2, 3}}, // an order of the 2-up layouts: row by row
        {7, 2, 1, 4, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : kCases) {
        Restart();
        NUp(c.layout, c.order, c.orientation);
        const std::string where = "layout " + std::to_string(c.layout) + " order " + std::to_string(c.order);
        const std::vector<Sheet> sheets = Print(int(c.cells.size()));
        ASSERT_EQ(sheets.size(), 1u) << where << listing;
        const Geometry g = GeometryOf(sheets[0], c.columns, c.rows);
        ASSERT_GT(g.cellWidth, 0) << where;
        std::vector<int> cells;
        for (const Placed& p : sheets[0].pages)
            cells.push_back(int(p.y / g.cellHeight) * c.columns + int(p.x / g.cellWidth));
        EXPECT_EQ(cells, c.cells) << where;
    }
}

// lpBorder 1 draws the outer frame and the dividers, other values the
// dividers only; a sheet state of 5 leaves the outer frame away.
TEST_F(Imposition, BorderSettingDrawsFrameAndDividers) {
    struct Case {
        SHORT border;
        BYTE sheetState;
        size_t rects;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 4 + 2}, Case{2, 0, 2}, Case{1, 5, 2}}) {
        Restart();
        NUp(10, 3, DMORIENT_PORTRAIT, c.border);
        dm()->bSheetState[0] = c.sheetState;
        const std::string where =
            "lpBorder " + std::to_string(c.border) + " sheet state " + std::to_string(c.sheetState);
        const std::vector<Sheet> sheets = Print(4);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].rects.size(), c.rects) << where;
        for (const Rect& r : sheets[0].rects)
            EXPECT_TRUE((r.x == 2384 && r.w == 2) || (r.y == 3411 && r.h == 2) || c.rects == 6)
                << where << ": only dividers";
    }
}

TEST_F(Imposition, ZoomWithoutNupScalesFromTheCorner) {
    for (SHORT zoom : {50, 100}) {
        Restart();
        dm()->Layout_Check = 0;
        dm()->ZoomCheck = 1;
        dm()->Zoom = zoom;
        const std::vector<Sheet> sheets = Print(2);
        ASSERT_EQ(sheets.size(), 2u) << listing;
        for (const Sheet& sheet : sheets) {
            ASSERT_EQ(sheet.pages.size(), 1u);
            EXPECT_EQ(sheet.pages[0].x, 0) << zoom;
            EXPECT_EQ(sheet.pages[0].y, 0) << zoom;
            EXPECT_EQ(sheet.pages[0].length, 10 * zoom) << zoom;
            EXPECT_TRUE(sheet.rects.empty());
        }
    }
}

// Booklets the driver imposes: two pages a sheet side, the page store sends
// the sides in booklet order.
TEST_F(Imposition, DriverBookletSidesAndCells) {
    struct Case {
        int pages;
        BYTE booklet;
        // per side: (page, cell) in the order written
        std::vector<std::vector<std::pair<int, int>>> sides;
    };
    const Case kCases[] = {
        {8, 0, {{{1, 0}, {8, 1}}, {{2, 1}, {7, 0}}, {{3, 0}, {6, 1}}, {{4, 1}, {5, 0}}}},
        {8, 1, {{{1, 1}, {8, 0}}, {{2, 0}, {7, 1}}, {{3, 1}, {6, 0}}, {{4, 0}, {5, 1}}}},
        {5, 0, {{{1, 0}}, {{2, 1}}, {{3, 0}}, {{4, 1}, {5, 0}}}},
        {1, 0, {{{1, 0}}}},
    };
    for (const Case& c : kCases) {
        Restart();
        dm()->Layout_Check = 1;
        dm()->lpLayout_Select = 2;
        dm()->bStoreOrder = 4;
        dm()->lpBooklet = c.booklet;
        dm()->lpBorder = 1;
        const std::string where = std::to_string(c.pages) + " pages, lpBooklet " + std::to_string(c.booklet);
        const std::vector<Sheet> sheets = Print(c.pages, 10); // page n: a line of 100 n pixels
        ASSERT_EQ(sheets.size(), c.sides.size()) << where << listing;
        long cellWidth = 0, firstX = -1, unit = 0;
        for (const Sheet& s : sheets)
            for (const Placed& p : s.pages) {
                if (firstX < 0 || p.x < firstX) firstX = p.x;
                cellWidth = std::max(cellWidth, p.x);
            }
        cellWidth -= firstX; // the right cell's offset from the left one
        for (const Sheet& s : sheets)
            for (const Placed& p : s.pages)
                if (unit == 0 || p.length < unit) unit = p.length; // page 1's line
        for (size_t i = 0; i < sheets.size(); ++i) {
            EXPECT_EQ(sheets[i].paper, "A4 L") << where;
            EXPECT_TRUE(sheets[i].rects.empty()) << where << ": no frame lines on booklet sheets";
            std::vector<std::pair<int, int>> side;
            for (const Placed& p : sheets[i].pages)
                side.push_back({int((p.length + unit / 2) / unit), p.x == firstX ? 0 : 1});
            EXPECT_EQ(side, c.sides[i]) << where << " side " << i + 1;
        }
        if (c.pages > 1) {
            EXPECT_GT(cellWidth, 2000) << where;
        }
    }
}

// N-up and booklet jobs in raster mode, 1-bit and 24-bit, collect their
// sheets as vector mode does: as many sheets, each page's line in the same
// cell at the same scale, the same frame lines, and each raster page's
// bitmap placed at its cell. The pages are postcards: how the sheets are
// collected does not hang on the paper, and a raster page costs its pixels
// (a 24-bit postcard is still drawn band by band, as an A4 page is).
TEST_F(Imposition, RasterModesCollectTheSheetsOfVectorMode) {
    struct Layout {
        const char* what;
        BYTE layout, order; // 0: the driver's booklet
    };
    const Layout kLayouts[] = {
        {"2-up", 8, 1}, {"4-up row by row", 10, 3}, {"4-up by columns", 10, 5}, {"booklet", 0, 0}};
    struct Mode {
        const char* what;
        BYTE graphics;
        SHORT color;
    };
    const Mode kModes[] = {{"vector", 2, 1}, {"1-bit raster", 1, 1}, {"24-bit raster", 1, 2}};
    // A page's line (a "mta" that an "ltr" follows) is the page; a "mta"
    // before an image places a raster page's bitmap.
    const std::set<std::string> kImages = {"imt", "imm", "bmt", "bmm"};
    for (const Layout& l : kLayouts) {
        for (int pages : {6, 8}) {
            const std::string where = std::string(l.what) + ", " + std::to_string(pages) + " pages";
            std::vector<Sheet> expected; // the sheets of vector mode
            for (const Mode& m : kModes) {
                Restart();
                dm()->lpGraphicsMode = m.graphics;
                dm()->dmPublic.dmColor = m.color;
                dm()->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
                if (l.layout != 0) {
                    NUp(l.layout, l.order, DMORIENT_PORTRAIT);
                } else {
                    dm()->Layout_Check = 1;
                    dm()->lpLayout_Select = 2;
                    dm()->bStoreOrder = 4;
                    dm()->lpBorder = 1;
                }
                const jobreader::Job job = [&] {
                    HDC dc = Begin();
                    Pages(dc, 1, pages, 10); // page n: a line of 100 n pixels
                    return End(dc);
                }();
                std::vector<Sheet> sheets = Sheets(job);
                for (Sheet& sheet : sheets)
                    std::erase_if(sheet.pages, [](const Placed& p) { return p.length == 0; });
                if (m.graphics == 2) {
                    expected = sheets;
                    const int sheetCount = l.layout == 10  ? (pages + 3) / 4
                                           : l.layout == 8 ? (pages + 1) / 2
                                                           : (pages + 3) / 4 * 2;
                    ASSERT_EQ(expected.size(), size_t(sheetCount)) << where << listing;
                    continue;
                }
                ASSERT_EQ(sheets.size(), expected.size()) << where << ", " << m.what << listing;
                for (size_t i = 0; i < sheets.size(); ++i) {
                    const std::string side = where + ", " + m.what + ", sheet " + std::to_string(i + 1);
                    EXPECT_EQ(sheets[i].paper, expected[i].paper) << side;
                    ASSERT_EQ(sheets[i].pages.size(), expected[i].pages.size()) << side;
                    for (size_t k = 0; k < sheets[i].pages.size(); ++k) {
                        const Placed &r = sheets[i].pages[k], &v = expected[i].pages[k];
                        EXPECT_EQ(std::make_tuple(r.x, r.y, r.length), std::make_tuple(v.x, v.y, v.length))
                            << side << ", line " << k + 1;
                    }
                    ASSERT_EQ(sheets[i].rects.size(), expected[i].rects.size()) << side;
                    for (size_t k = 0; k < sheets[i].rects.size(); ++k) {
                        const Rect &r = sheets[i].rects[k], &v = expected[i].rects[k];
                        EXPECT_EQ(std::make_tuple(r.x, r.y, r.w, r.h), std::make_tuple(v.x, v.y, v.w, v.h))
                            << side << ", frame line " << k + 1;
                    }
                    // Every page of the sheet has its bitmap at its cell.
                    std::set<std::pair<long, long>> images;
                    const jobreader::Page& page = job.pages[i];
                    for (size_t k = 0; k + 1 < page.items.size(); ++k) {
                        const jobreader::Item &a = page.items[k], &b = page.items[k + 1];
                        if (a.kind == jobreader::ItemKind::Command && a.name == "mta" &&
                            b.kind == jobreader::ItemKind::Command && kImages.count(b.name))
                            images.insert({std::stol(a.operands[0]), std::stol(a.operands[1])});
                    }
                    for (const Placed& p : sheets[i].pages)
                        EXPECT_TRUE(images.count({p.x, p.y}))
                            << side << ": no bitmap at " << p.x << "," << p.y << listing;
                }
            }
        }
    }
}

// The engine's booklet: the printer folds and orders; the driver sends the
// pages in document order at full size with the layout option.
TEST_F(Imposition, EngineBookletLeavesThePagesAlone) {
    dm()->Layout_Check2 = 1;
    dm()->EngBooklet_Check = 1;
    dm()->lpEngBooklet = 0;
    HDC dc = Begin();
    Pages(dc, 1, 3, 1);
    const jobreader::Job job = End(dc);
    const std::vector<std::string> pjl = jobreader::PjlLines(job);
    EXPECT_NE(std::find(pjl.begin(), pjl.end(), "@PJL SET LAYOUT = 4IN1RIGHT"), pjl.end()) << listing;
    const std::vector<Sheet> sheets = Sheets(job);
    ASSERT_EQ(sheets.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sheets[i].pages.size(), 1u);
        EXPECT_EQ(sheets[i].pages[0].x, 0);
        EXPECT_EQ(sheets[i].pages[0].length, 1000 * (i + 1));
    }
}

TEST_F(Imposition, AResetInTheMiddleOfFourUpKeepsTheSheet) {
    NUp(10, 3, DMORIENT_PORTRAIT);
    HDC dc = Begin();
    Pages(dc, 1, 2, 1);
    // The application switches to A3 without N-up for the rest.
    dm()->Layout_Check = 0;
    dm()->dmPublic.dmPaperSize = DMPAPER_A3;
    ASSERT_EQ(ResetDCW(dc, dm().Public()), dc);
    Pages(dc, 3, 5, 1);
    const std::vector<Sheet> sheets = Sheets(End(dc));
    ASSERT_EQ(sheets.size(), 2u) << listing;
    EXPECT_EQ(sheets[0].paper, "A4 P");
    EXPECT_EQ(sheets[1].paper, "A4 P");
    ASSERT_EQ(sheets[0].pages.size(), 4u) << listing;
    ASSERT_EQ(sheets[1].pages.size(), 1u) << listing;
    const Geometry g = GeometryOf(sheets[0], 2, 2);
    EXPECT_EQ(g.cellWidth, 2384);
    // Pages 1 and 2 at the A4 scale, 3 to 5 at the scale of an A3 page in
    // the same cells.
    const double a4 = sheets[0].pages[0].length / 1000.0;
    const double a3 = sheets[0].pages[2].length / 3000.0;
    EXPECT_NEAR(a4, 2384.0 / kA4Width, 0.001);
    EXPECT_NEAR(a3, std::min(2384.0 / kA3Width, 3411.0 / kA3Height), 0.001);
    EXPECT_EQ(sheets[0].pages[2].y / g.cellHeight, 1);
    EXPECT_EQ(sheets[0].pages[3].x / g.cellWidth, 1);
    EXPECT_EQ(sheets[1].pages[0].x / g.cellWidth, 0);
}

// The layout computed and carried on bare PDEVs: a logical page of a paper
// on a sheet whose printable area is given, at 600 dpi.
struct Paper {
    SHORT code;
    long width, height;
};
constexpr Paper kA4 = {DMPAPER_A4, kA4Width, kA4Height};
constexpr Paper kA3 = {DMPAPER_A3, kA3Width, kA3Height};

void Describe(PDEV* pdev, const Paper& page, long areaWidth, long areaHeight, SHORT orientation = 1) {
    DRV_DEVMODE& dm = pdev->devmode;
    const LONG size[2] = {page.width, page.height};
    const LONG printable[4] = {kMargin, kMargin, page.width - kMargin, page.height - kMargin};
    const LONG area[4] = {kMargin, kMargin, kMargin + areaWidth, kMargin + areaHeight};
    memcpy(dm.PaperSizeDots, size, sizeof size);
    memcpy(dm.OutputSizeDots, size, sizeof size);
    memcpy(dm.PaperPrintAreaDots, printable, sizeof printable);
    memcpy(dm.OutputPrintAreaDots, area, sizeof area);
    dm.PublicMirror.dmPaperSize = page.code;
    dm.PublicMirror.dmPrintQuality = 600;
    dm.PublicMirror.dmYResolution = 600;
    dm.PublicMirror.dmOrientation = orientation;
    dm.lpOutputPaper = page.code;
    pdev->pageOrientation = orientation;
}

void NUpOn(PDEV* pdev, BYTE layout, BYTE order = 3) {
    DRV_DEVMODE& dm = pdev->devmode;
    dm.Layout_Check = 1;
    dm.lpLayout = layout;
    dm.lpOrder = order;
    dm.PublicMirror.dmOrientation = FlipOrientationForNup(dm.PublicMirror.dmOrientation, layout);
}

// Rectangles as left, top, right, bottom.
using Quad = std::array<LONG, 4>;
Quad Box(long left, long top, long width, long height) {
    return {left, top, left + width, top + height};
}
Quad Q(const RECTL& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Until a page has started the layout follows the DEVMODE; from the first
// page on it stays. A page that fits its cell at full size is placed at the
// cell's corner, without the centring and margin offsets.
TEST(ImpositionLayout, FixedFromTheFirstPageAndUncentredAtFullSize) {
    rendertest::TestPdev p;
    Describe(p.pdev, kA4, 2 * kA4Width, 2 * kA4Height);
    NUpOn(p.pdev, 4);
    EXPECT_EQ(ComputeNupLayout(p.pdev), 10000);
    NUP_LAYOUT a = ReadNupLayout(p.pdev);
    EXPECT_EQ(a.fixed, 0u);
    const long printableWidth = kA4Width - 2 * kMargin, printableHeight = kA4Height - 2 * kMargin;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Q(a.cells[i]), Box(i % 2 * kA4Width, i / 2 * kA4Height, kA4Width, kA4Height)) << i;
        EXPECT_EQ(Q(a.placements[i]),
                  Box(i % 2 * kA4Width, i / 2 * kA4Height, printableWidth, printableHeight))
            << i;
    }

    // The first page: the sheet is the A4 printable area now.
    Describe(p.pdev, kA4, printableWidth, printableHeight);
    p->devmode.bSheetState[0] = 7;
    p->devmode.bSheetState[2] = 9;
    p->flags |= PDEV_PAGE_STARTED;
    EXPECT_EQ(ComputeNupLayout(p.pdev), 4806);
    a = ReadNupLayout(p.pdev);
    EXPECT_EQ(a.fixed, 1u);
    EXPECT_EQ(a.layout, 4);
    EXPECT_EQ(a.sheetOrientation, 1);
    EXPECT_EQ(a.sheetState0, 7);
    EXPECT_EQ(a.sheetState2, 9);
    EXPECT_EQ(a.areaWidth, printableWidth);
    EXPECT_EQ(a.areaHeight, printableHeight);
    EXPECT_EQ(Q(a.cells[3]), Box(2384, 3411, 2384, 3411));
    EXPECT_EQ(Q(a.placements[3]), Box(46 + 2384, 66 + 3411, 2291, 3278));
    EXPECT_EQ(memcmp(a.extra, reinterpret_cast<const BYTE*>(&p->devmode) + DRV_EXTRA_OFFSET, sizeof a.extra),
              0);

    // Later pages change nothing, whatever the DEVMODE says.
    NUpOn(p.pdev, 7);
    Describe(p.pdev, kA3, 100, 100, 2);
    EXPECT_EQ(ComputeNupLayout(p.pdev), 4806);
    const NUP_LAYOUT after = ReadNupLayout(p.pdev);
    EXPECT_EQ(memcmp(&after, &a, sizeof a), 0);
}

// A reset of the DEVMODE in the middle of a job: before the first page the
// new PDEV only takes the old layout area; a job without N-up does not turn
// into one (a zoom is kept, on a different paper as the page fitted to the
// sheet); an N-up job keeps its sheet and cells and fits the new logical
// page into them.
TEST(ImpositionLayout, AResetCarriesTheLayoutOfTheJob) {
    const long areaWidth = kA4Width - 2 * kMargin, areaHeight = kA4Height - 2 * kMargin;
    {
        SCOPED_TRACE("before the first page");
        rendertest::TestPdev from, to;
        Describe(from.pdev, kA4, areaWidth, areaHeight);
        NUpOn(from.pdev, 10);
        ComputeNupLayout(from.pdev);
        Describe(to.pdev, kA3, areaWidth, areaHeight);
        to->devmode.lpLayout = 1;
        CarryNupLayout(to.pdev, from.pdev);
        EXPECT_EQ(memcmp(to->layoutArea, from->layoutArea, sizeof to->layoutArea), 0);
        EXPECT_EQ(to->devmode.lpLayout, 1);
        EXPECT_EQ(to->devmode.PublicMirror.dmPaperSize, DMPAPER_A3);
    }
    {
        SCOPED_TRACE("no N-up in the job, the new DEVMODE asks for 2-up");
        rendertest::TestPdev from, to;
        Describe(from.pdev, kA4, areaWidth, areaHeight);
        from->devmode.lpLayout = 1;
        from->pageCounter = 3;
        Describe(to.pdev, kA4, areaWidth, areaHeight);
        NUpOn(to.pdev, 3);
        ASSERT_EQ(to->devmode.PublicMirror.dmOrientation, 2);
        CarryNupLayout(to.pdev, from.pdev);
        EXPECT_EQ(to->devmode.lpLayout, 1);
        EXPECT_EQ(to->devmode.Layout_Check, 0);
        EXPECT_EQ(to->devmode.PublicMirror.dmOrientation, 1) << "the turn undone";
        EXPECT_EQ(ReadNupLayout(to.pdev).scale, 10000);
    }
    struct Zoomed {
        Paper paper;
        BYTE layout;
        LONG scale;
    };
    for (const Zoomed& z : {Zoomed{kA4, 1, 5000}, Zoomed{kA3, 2, 6797}}) {
        SCOPED_TRACE("no N-up in the job, a zoom of 50 % on paper " + std::to_string(z.paper.code));
        rendertest::TestPdev from, to;
        Describe(from.pdev, kA4, areaWidth, areaHeight);
        from->devmode.lpLayout = 1;
        from->pageCounter = 1;
        Describe(to.pdev, z.paper, areaWidth, areaHeight);
        to->devmode.lpLayout = 1;
        to->devmode.ZoomCheck = 1;
        to->devmode.Zoom = 50;
        CarryNupLayout(to.pdev, from.pdev);
        EXPECT_EQ(to->devmode.lpLayout, z.layout);
        EXPECT_EQ(to->devmode.Layout_Check, 0);
        EXPECT_EQ(ReadNupLayout(to.pdev).scale, z.scale);
        EXPECT_EQ(ReadNupLayout(to.pdev).fixed, 0u) << "computed again at the next page";
    }
    {
        SCOPED_TRACE("2-up job, reset to A3 without N-up");
        rendertest::TestPdev from, to;
        Describe(from.pdev, kA4, areaWidth, areaHeight);
        NUpOn(from.pdev, 8, 1);
        from->devmode.PublicMirror.dmCopies = 3;
        from->devmode.bSheetState[1] = 4;
        from->flags |= PDEV_PAGE_STARTED;
        ComputeNupLayout(from.pdev);
        from->pageCounter = 1;
        const NUP_LAYOUT old = ReadNupLayout(from.pdev);
        ASSERT_EQ(old.sheetOrientation, 2);

        Describe(to.pdev, kA3, areaWidth, areaHeight);
        to->devmode.lpLayout = 1;
        to->devmode.PublicMirror.dmCopies = 1;
        CarryNupLayout(to.pdev, from.pdev);
        const DRV_DEVMODE& dm = to->devmode;
        EXPECT_EQ(dm.lpLayout, 8);
        EXPECT_EQ(dm.PublicMirror.dmPaperSize, DMPAPER_A4);
        EXPECT_EQ(dm.lpOutputPaper, DMPAPER_A4);
        EXPECT_EQ(dm.PublicMirror.dmCopies, 3);
        EXPECT_EQ(dm.bSheetState[1], 4);
        EXPECT_EQ(dm.PublicMirror.dmOrientation, 2) << "the sheet stays turned";
        // The A3 page in the old 3411 x 4768 cells, side by side.
        const NUP_LAYOUT a = ReadNupLayout(to.pdev);
        EXPECT_EQ(a.scale, 4806);
        EXPECT_EQ(a.fixed, 1u);
        EXPECT_EQ(memcmp(a.cells, old.cells, sizeof a.cells), 0);
        EXPECT_EQ(Q(a.placements[0]), Box(66, 46, 3370, 4767));
        EXPECT_EQ(Q(a.placements[1]), Box(66 + 3411, 46, 3370, 4767));
    }
}

// The page-order tables against their descriptions: 4 runs each row right to
// left, 5 column by column from the left, 6 column by column from the right.
TEST(ImpositionTables, PageOrdersFollowTheirDescriptions) {
    int rows = 0;
    for (const NUP_ORDER_ROW* row = g_NupOrders; row->cells != 0; ++row, ++rows) {
        const int columns = row->columns, gridRows = row->cells / columns;
        ASSERT_EQ(columns * gridRows, row->cells);
        for (int k = 0; k < row->cells; ++k) {
            const int r = k / columns, c = k % columns;
            EXPECT_EQ(row->order[0][k], r * columns + (columns - 1 - c)) << rows;
            const int kr = k % gridRows, kc = k / gridRows;
            EXPECT_EQ(row->order[1][k], kr * columns + kc) << rows;
            EXPECT_EQ(row->order[2][k], kr * columns + (columns - 1 - kc)) << rows;
        }
    }
    EXPECT_EQ(rows, 5);
    std::set<int> layouts;
    for (const NUP_GRID_ROW* row = g_NupGrids; row->layout != 0; ++row) {
        EXPECT_TRUE(layouts.insert(row->layout).second) << "duplicate layout " << int(row->layout);
        EXPECT_EQ(row->pages, row->columns * row->rows) << int(row->layout);
        EXPECT_EQ(row->turned != 0, row->columns != row->rows) << int(row->layout);
    }
}

// Every layout with every order, in both sheet orientations, puts the pages
// of a sheet into cells of their own. An order the layout does not offer
// (1 and 2 for the grids of four pages and more; values outside the list)
// places the pages row by row, as order 3 does.
TEST(ImpositionTables, EveryLayoutAndOrderGivesEachPageItsOwnCell) {
    for (const NUP_GRID_ROW* row = g_NupGrids; row->layout != 0; ++row) {
        const BYTE layout = row->layout;
        if (layout == 1 || layout == 2 || layout > 10) continue; // one page, or no order of cells
        for (BYTE order = 0; order <= 7; ++order)
            for (SHORT sheet : {SHORT(1), SHORT(2)}) {
                const std::string where = "layout " + std::to_string(layout) + " order " +
                                          std::to_string(order) + " sheet " + std::to_string(sheet);
                std::set<int> cells;
                for (DWORD n = 1; n <= row->pages; ++n) {
                    const int cell = GetNupCellPosition(n, layout, order, sheet);
                    EXPECT_TRUE(cell >= 0 && cell < row->pages) << where << " page " << n;
                    cells.insert(cell);
                    // The next sheet repeats the places of this one.
                    EXPECT_EQ(GetNupCellPosition(n + row->pages, layout, order, sheet), cell) << where;
                    if (row->pages >= 4 && (order < 3 || order > 6)) {
                        EXPECT_EQ(cell, GetNupCellPosition(n, layout, 3, sheet)) << where;
                    }
                }
                EXPECT_EQ(cells.size(), size_t(row->pages)) << where;
            }
    }
}

} // namespace
