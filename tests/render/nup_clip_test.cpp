// An application's clip on the pages of an N-up sheet: every cell of every
// sheet prints what its page drew under the clip, in vector mode as in
// raster mode. Each case prints four pages in a layout of 2 or 4 pages per
// sheet, once in vector mode and once in 24-bit raster mode (the raster
// page is the engine's own drawing, scaled into its cell), pictures the
// sheets and compares the ink of each cell.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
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

// The sheets of a job of kPages pages, pictured.
std::vector<pageraster::Bitmap> PrintSheets(BYTE graphics, SHORT color, const Layout& l, const ClipCase& c) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = graphics;
    devmode->dmPublic.dmColor = color;
    devmode->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    devmode->dmPublic.dmOrientation = DMORIENT_PORTRAIT;
    devmode->Layout_Check = 1;
    devmode->lpLayout = l.layout;
    devmode->lpOrder = 3;
    devmode->lpBorder = 0;
    const std::vector<jobreader::Page> sheets =
        entrytest::PrintDocument(devmode.Public(), u"Clip", kPages, [&](HDC dc, int page) {
            if (page == 0 || c.everyPage) c.set(dc);
            DrawPage(dc, page);
        });
    std::vector<pageraster::Bitmap> out;
    for (const jobreader::Page& sheet : sheets)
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

std::string CaseName(const ::testing::TestParamInfo<NupClip::ParamType>& info) {
    return std::string(kLayouts[std::get<0>(info.param)].name) + "_" + kCases[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, NupClip,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(kLayouts)),
                                            ::testing::Range(size_t{0}, std::size(kCases))),
                         CaseName);

} // namespace
