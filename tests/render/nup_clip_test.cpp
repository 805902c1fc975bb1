// An application's clip on the pages of an N-up sheet: every cell of every
// sheet prints what its page drew under the clip, in vector mode as in
// raster mode. Each case prints four pages in a layout of 2 or 4 pages per
// sheet, once in vector mode and once in 24-bit raster mode (the raster
// page is the engine's own drawing, scaled into its cell), pictures the
// sheets and compares the ink of each cell.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

// The clip rectangles of the cases, in device units on the postcard's
// printable area (2170 x 3304 at 600 dpi).
constexpr RECT kFrame{150, 150, 1900, 2900};
constexpr RECT kHole{500, 400, 1500, 1700};
constexpr RECT kNotch{1200, 2000, 2000, 2500};

void SetHole(HDC dc) {
    EXPECT_EQ(ExcludeClipRect(dc, kHole.left, kHole.top, kHole.right, kHole.bottom), COMPLEXREGION);
}

// A clip an application sets, on the first page only (the DC keeps it for
// the next pages) or anew on every page.
struct ClipCase {
    const char* name;
    void (*set)(HDC dc);
    bool everyPage;
};

const ClipCase kCases[] = {
    {"None", [](HDC) {}, false},
    {"Rectangle",
     [](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom), SIMPLEREGION);
     },
     false},
    {"HoleKept", SetHole, false},
    {"HoleSetAnew",
     [](HDC dc) {
         EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
         SetHole(dc);
     },
     true},
    // A region of several rectangles (the frame with a notch from its right
    // edge, as the DC made it) selected on a DC whose clip was reset.
    {"RegionSelected",
     [](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom), SIMPLEREGION);
         EXPECT_EQ(ExcludeClipRect(dc, kNotch.left, kNotch.top, kNotch.right, kNotch.bottom), COMPLEXREGION);
         HRGN region = CreateRectRgn(0, 0, 0, 0);
         EXPECT_EQ(GetClipRgn(dc, region), 1);
         EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
         EXPECT_EQ(SelectClipRgn(dc, region), COMPLEXREGION);
         EXPECT_TRUE(DeleteObject(region));
     },
     false},
    {"RectangleWithHole",
     [](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom), SIMPLEREGION);
         SetHole(dc);
     },
     false},
};

struct Layout {
    const char* name;
    BYTE layout;
    int columns, rows; // the sheet's grid for a portrait page
};
const Layout kLayouts[] = {{"TwoUp", 3, 2, 1}, {"FourUp", 10, 2, 2}};

constexpr int kPages = 4;

// Page n (from 0) draws full-width black stripes 48 + 16 n rows high, one
// every two stripe heights from the top, so that each page shows as its own.
void DrawPage(HDC dc, int n) {
    const int stripe = 48 + 16 * n;
    const int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    for (int y = 0; y < height; y += 2 * stripe)
        PatBlt(dc, 0, y, width, stripe, BLACKNESS);
}

// Portrait postcards in a graphics mode, laid out row by row without
// frame lines (layout 1: one page per sheet).
void Lay(entrytest::JobDevmode& devmode, BYTE graphics, SHORT color, BYTE layout) {
    devmode->lpGraphicsMode = graphics;
    devmode->dmPublic.dmColor = color;
    devmode->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    devmode->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    devmode->Layout_Check = layout == 1 ? 0 : 1;
    devmode->lpLayout = layout;
    devmode->lpOrder = 3;
    devmode->lpBorder = 0;
}

// The sheets of a job of kPages pages, read back.
std::vector<jobreader::Page> PrintJob(BYTE graphics, SHORT color, BYTE layout, const ClipCase& c,
                                      bool watermark = false) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    Lay(devmode, graphics, color, layout);
    devmode->Watermark_Use = watermark ? 1 : 0;
    devmode->bWatermarkIndex = 1;
    return entrytest::PrintDocument(devmode.Public(), u"Clip", kPages, [&](HDC dc, int page) {
        if (page == 0 || c.everyPage) c.set(dc);
        DrawPage(dc, page);
    });
}

// The same pictured.
std::vector<pageraster::Bitmap> PrintSheets(BYTE graphics, SHORT color, const Layout& l, const ClipCase& c) {
    std::vector<pageraster::Bitmap> out;
    for (const jobreader::Page& sheet : PrintJob(graphics, color, l.layout, c))
        out.push_back(pageraster::RenderPage(sheet));
    return out;
}

bool Ink(const pageraster::Bitmap& b, int x, int y) {
    return b.At(x, y) != pageraster::kWhite;
}

// The pixels of the rectangle where a and b differ (ink or none) and b's
// ink has no edge within reach pixels.
long long FarDifferences(const pageraster::Bitmap& a, const pageraster::Bitmap& b, const RECT& r, int reach) {
    long long far = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const bool ink = Ink(b, x, y);
            if (Ink(a, x, y) == ink) continue;
            bool edge = false;
            for (int dy = -reach; dy <= reach && !edge; ++dy)
                for (int dx = -reach; dx <= reach && !edge; ++dx)
                    edge = Ink(b, x + dx, y + dy) != ink;
            far += !edge;
        }
    return far;
}

class NupClip : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

// Vector and raster put the same ink in every cell: their pictures differ
// only where the two round a scaled edge apart, within a pixel of an edge
// of the raster page's ink. A cell that lost its page, or its hole, differs
// far from any edge.
TEST_P(NupClip, EveryCellPrintsItsPageAsRasterDoes) {
    const Layout& l = kLayouts[std::get<0>(GetParam())];
    const ClipCase& c = kCases[std::get<1>(GetParam())];
    const std::vector<pageraster::Bitmap> vector = PrintSheets(2, 1, l, c);
    const std::vector<pageraster::Bitmap> raster = PrintSheets(1, 2, l, c);
    ASSERT_EQ(vector.size(), size_t(kPages / (l.columns * l.rows)));
    ASSERT_EQ(raster.size(), vector.size());
    for (size_t s = 0; s < vector.size(); ++s) {
        const pageraster::Bitmap &v = vector[s], &r = raster[s];
        ASSERT_EQ(v.width, r.width);
        ASSERT_EQ(v.height, r.height);
        const int w = v.width / l.columns, h = v.height / l.rows;
        for (int row = 0; row < l.rows; ++row)
            for (int k = 0; k < l.columns; ++k) {
                const RECT cell{k * w, row * h, (k + 1) * w, (row + 1) * h};
                const long long vectorInk = v.InkIn(cell.left, cell.top, cell.right, cell.bottom);
                const long long rasterInk = r.InkIn(cell.left, cell.top, cell.right, cell.bottom);
                SCOPED_TRACE("sheet " + std::to_string(s + 1) + ", cell " +
                             std::to_string(row * l.columns + k) + ": ink " + std::to_string(vectorInk) +
                             " in vector, " + std::to_string(rasterInk) + " in raster");
                EXPECT_GT(rasterInk, 0);
                EXPECT_EQ(FarDifferences(v, r, cell, 1), 0);
            }
    }
}

// The whole-page clip's right and bottom: the sheet's size.
SIZE SheetSize(const jobreader::Page& sheet) {
    for (const jobreader::Item& item : sheet.items)
        if (item.name == "cpc" && item.operands.size() == 5 && item.operands[0] == "0")
            return SIZE{std::stol(item.operands[3]), std::stol(item.operands[4])};
    return SIZE{};
}

// The printer keeps a rectangle list while the pages stay in one place:
// the hole kept from page 1 goes once into each cell of each sheet, however
// many figures the page draws under it, with the watermark as without it.
TEST(NupClipList, SentOnceIntoEachCell) {
    const Layout kOneUp{"OneUp", 1, 1, 1};
    for (const Layout& l : {kOneUp, kLayouts[0], kLayouts[1]})
        for (bool watermark : {false, true}) {
            SCOPED_TRACE(std::string(l.name) + (watermark ? " with the watermark" : ""));
            const std::vector<jobreader::Page> sheets = PrintJob(2, 1, l.layout, kCases[2], watermark);
            ASSERT_EQ(sheets.size(), size_t(kPages / (l.columns * l.rows)));
            for (const jobreader::Page& sheet : sheets) {
                const SIZE size = SheetSize(sheet);
                ASSERT_GT(size.cx, 0);
                const long w = size.cx / l.columns, h = size.cy / l.rows;
                std::vector<int> lists(size_t(l.columns * l.rows));
                for (const jobreader::Item& item : sheet.items) {
                    if (item.name != "cpb" || item.operands.size() != 5) continue;
                    const long left = std::stol(item.operands[1]), top = std::stol(item.operands[2]);
                    const long right = std::stol(item.operands[3]), bottom = std::stol(item.operands[4]);
                    const long column = left / w, row = top / h;
                    EXPECT_TRUE(column < l.columns && row < l.rows && right <= (column + 1) * w &&
                                bottom <= (row + 1) * h)
                        << item.text << ": not within a cell";
                    if (column < l.columns && row < l.rows) ++lists[size_t(row * l.columns + column)];
                }
                EXPECT_EQ(lists, std::vector<int>(lists.size(), 1)) << "rectangle lists per cell";
            }
        }
}

// A clip path (which the engine hands the driver as a path, not as
// rectangles) on every page of a 4-up sheet, drawn as the engine calls the
// driver: each page sends the path into its own cell, and each cell shows
// the same triangle of ink.
TEST(NupClipPath, EveryCellPrintsUnderItsOwnClipPath) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    Lay(devmode, 2, 1, 10);
    const entrytest::Driver driver;
    {
        entrytest::EnabledPdev pdev(driver, devmode.Public(), machine.printer);
        SURFOBJ* surface = pdev.Surface();
        ASSERT_NE(surface, nullptr);
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Clip path"), nullptr, const_cast<LPWSTR>(u"RAW")};
        ASSERT_NE(StartDocPrinterW(machine.printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(driver.Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(surface, nullptr, 1));
        // A triangle in the upper left of the page, in 28.4 fixed point.
        auto fix = [](LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; };
        CLIPOBJ* clip = w32test::NewPathClip({{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                                               {fix(200, 200), fix(1800, 200), fix(200, 2400)}}},
                                             RECTL{200, 200, 1800, 2400});
        PATHOBJ* page = w32test::NewPolylinePath({{0, 0}, {2170, 0}, {2170, 3304}, {0, 3304}}, true);
        BRUSHOBJ* black = w32test::NewSolidBrush(0, 0);
        POINTL origin{0, 0};
        for (int n = 0; n < kPages; ++n) {
            ASSERT_TRUE(driver.Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(surface));
            EXPECT_TRUE(driver.Get<PFN_DrvFillPath>(INDEX_DrvFillPath)(
                surface, page, clip, black, &origin, R2_COPYPEN | R2_COPYPEN << 8, FP_ALTERNATEMODE));
            ASSERT_TRUE(driver.Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(surface));
        }
        ASSERT_TRUE(driver.Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(surface, 0));
        EXPECT_TRUE(EndDocPrinter(machine.printer));
        w32test::DeleteBrush(black);
        w32test::DeletePath(page);
        w32test::DeleteClip(clip);
    }
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    ASSERT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    ASSERT_EQ(file.jobs.size(), 1u);
    ASSERT_EQ(file.jobs[0].pages.size(), 1u);
    const jobreader::Page& sheet = file.jobs[0].pages[0];
    const std::vector<std::string> paths = entrytest::CommandsNamed(sheet, {"phb"});
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "phb 3"), kPages)
        << "the clip path defined in each cell";
    const pageraster::Bitmap b = pageraster::RenderPage(sheet);
    const int w = b.width / 2, h = b.height / 2;
    const long long first = b.InkIn(0, 0, w, h);
    EXPECT_GT(first, 0);
    for (int cell = 1; cell < kPages; ++cell) {
        const int x = cell % 2 * w, y = cell / 2 * h;
        EXPECT_EQ(b.InkIn(x, y, x + w, y + h), first) << "cell " << cell;
    }
}

// A layout of the sheet for the clip past the page: 1, 2 or 4 pages a
// sheet, or a booklet (two pages a side).
struct SheetLayout {
    const char* name;
    BYTE layout;
    int columns, rows;
    bool booklet;
};
const SheetLayout kPastLayouts[] = {
    {"OneUp", 1, 1, 1, false}, {"TwoUp", 3, 2, 1, false}, {"FourUp", 10, 2, 2, false}, {"Booklet", 1, 2, 1, true}};

// Page 1 selects a clip reaching past the page on every side (a region
// larger than the page, then IntersectClipRect on it) and draws past every
// edge of the page under it: a bar, an ellipse, a wide curve, a blit and
// text. The other pages draw a small square in their middle.
void DrawPastThePage(HDC dc, int page) {
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    if (page != 0) {
        PatBlt(dc, w / 2 - 50, h / 2 - 50, 100, 100, BLACKNESS);
        return;
    }
    HRGN region = CreateRectRgn(-600, -600, w + 600, h + 600);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    DeleteObject(region);
    EXPECT_EQ(IntersectClipRect(dc, -500, -500, w + 500, h + 500), SIMPLEREGION);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, -300, -300, w + 300, 150);
    Ellipse(dc, -300, h - 300, w + 300, h + 300);
    HPEN pen = CreatePen(PS_SOLID, 40, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const POINT curve[4] = {{-400, h / 2}, {w / 3, h / 2 - 300}, {2 * w / 3, h / 2 + 300}, {w + 400, h / 2}};
    PolyBezier(dc, curve, 4);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldBrush);
    PatBlt(dc, w - 100, h / 3, 400, 200, BLACKNESS);
    HFONT font = CreateFontW(-200, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, -120, h / 4, u"MMMM", 4);
    TextOutW(dc, w - 250, 2 * h / 3, u"MMMM", 4);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

std::vector<pageraster::Bitmap> PrintPastThePage(BYTE graphics, SHORT color, const SheetLayout& l) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    Lay(devmode, graphics, color, l.layout);
    if (l.booklet) {
        devmode->Layout_Check = 1;
        devmode->lpLayout_Select = 2;
        devmode->bStoreOrder = 4;
    }
    std::vector<pageraster::Bitmap> out;
    for (const jobreader::Page& sheet : entrytest::PrintDocument(devmode.Public(), u"Clip", kPages, DrawPastThePage))
        out.push_back(pageraster::RenderPage(sheet));
    return out;
}

// The box around the ink of a part of a picture (empty when it has none).
RECT InkBox(const pageraster::Bitmap& b, const RECT& part) {
    RECT box{part.right, part.bottom, part.left, part.top};
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x)
            if (Ink(b, x, y)) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

class ClipPastThePage : public ::testing::TestWithParam<SheetLayout> {};

// The 24-bit raster page cuts every output at the page's edge: in vector
// mode and on 1-bit raster pages, no cell of a sheet shows ink beyond what
// the 24-bit raster sheet shows there (two pixels for the rounding of a
// scaled edge): nothing spills into the next cell, the sheet's margin or
// above the page.
TEST_P(ClipPastThePage, EveryOutputIsCutAtThePage) {
    const SheetLayout& l = GetParam();
    const std::vector<pageraster::Bitmap> raster = PrintPastThePage(1, 2, l);
    ASSERT_FALSE(raster.empty());
    for (const auto& [what, graphics, color] :
         {std::tuple{"vector", BYTE(2), SHORT(1)}, std::tuple{"1-bit raster", BYTE(1), SHORT(1)}}) {
        const std::vector<pageraster::Bitmap> other = PrintPastThePage(graphics, color, l);
        ASSERT_EQ(other.size(), raster.size()) << what;
        for (size_t s = 0; s < raster.size(); ++s) {
            const pageraster::Bitmap &r = raster[s], &o = other[s];
            ASSERT_EQ(o.width, r.width);
            ASSERT_EQ(o.height, r.height);
            const int w = r.width / l.columns, h = r.height / l.rows;
            for (int row = 0; row < l.rows; ++row)
                for (int k = 0; k < l.columns; ++k) {
                    const RECT cell{k * w, row * h, (k + 1) * w, (row + 1) * h};
                    RECT box = InkBox(r, cell);
                    box = RECT{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
                    long long outside = 0;
                    for (int y = cell.top; y < cell.bottom; ++y)
                        for (int x = cell.left; x < cell.right; ++x)
                            outside += Ink(o, x, y) &&
                                       (x < box.left || x >= box.right || y < box.top || y >= box.bottom);
                    EXPECT_EQ(outside, 0) << what << ", sheet " << s + 1 << ", cell " << row * l.columns + k
                                          << ": ink past the box " << box.left << "," << box.top << "-" << box.right << "," << box.bottom;
                    EXPECT_GT(o.InkIn(cell.left, cell.top, cell.right, cell.bottom), 0) << what;
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClipPastThePage, ::testing::ValuesIn(kPastLayouts),
                         [](const ::testing::TestParamInfo<SheetLayout>& info) { return std::string(info.param.name); });

std::string CaseName(const ::testing::TestParamInfo<NupClip::ParamType>& info) {
    return std::string(kLayouts[std::get<0>(info.param)].name) + "_" + kCases[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, NupClip,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(kLayouts)),
                                            ::testing::Range(size_t{0}, std::size(kCases))),
                         CaseName);

} // namespace
