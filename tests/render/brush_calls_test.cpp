// One brush through every drawing call: grays, colours, each hatch and a
// pattern painted by PatBlt, FillRect, Rectangle and a BitBlt with a
// pattern raster operation on one page, printed in vector mode and in
// raster mode on 1-bit and 24-bit pages and pictured as the printer prints
// them. A colour prints its gray through every call of every mode (a 1-bit
// page dithers it as the driver asks); the calls the engine paints (PatBlt,
// FillRect, the BitBlt) print every brush pixel for pixel alike, and in
// vector mode so do the figures.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/support/memory_bitmap.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;

// Each brush fills a cell of kCell device pixels (a multiple of every
// brush's repeat, so each cell starts at the same phase); the calls go
// across, the brushes down.
constexpr int kCell = 128;

struct BrushCase {
    const char* what;
    std::function<HBRUSH()> make;
    int gray; // of a solid colour (30 red, 59 green, 11 blue); -1 for the others
};

// An 8 x 8 pattern of a black quarter (its top left 4 x 4 pixels) on white.
HBRUSH QuarterPatternBrush() {
    HDC tileDc = CreateCompatibleDC(nullptr);
    HBITMAP tile = CreateCompatibleBitmap(tileDc, 8, 8);
    HGDIOBJ old = SelectObject(tileDc, tile);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            SetPixel(tileDc, x, y, x < 4 && y < 4 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    SelectObject(tileDc, old);
    DeleteDC(tileDc);
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile);
    return brush;
}

const BrushCase kBrushes[] = {
    {"gray 160", [] { return CreateSolidBrush(RGB(160, 160, 160)); }, 160},
    {"gray 64", [] { return CreateSolidBrush(RGB(64, 64, 64)); }, 64},
    {"light gray", [] { return CreateSolidBrush(RGB(192, 192, 192)); }, 192},
    {"red", [] { return CreateSolidBrush(RGB(255, 0, 0)); }, 76},
    {"navy", [] { return CreateSolidBrush(RGB(0, 0, 128)); }, 14},
    {"black", [] { return CreateSolidBrush(RGB(0, 0, 0)); }, 0},
    {"horizontal hatch", [] { return CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0)); }, -1},
    {"vertical hatch", [] { return CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0)); }, -1},
    {"forward diagonal hatch", [] { return CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0)); }, -1},
    {"backward diagonal hatch", [] { return CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0)); }, -1},
    {"cross hatch", [] { return CreateHatchBrush(HS_CROSS, RGB(0, 0, 0)); }, -1},
    {"diagonal cross hatch", [] { return CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0)); }, -1},
    {"pattern", QuarterPatternBrush, -1},
};
constexpr int kBrushCount = int(std::size(kBrushes));

struct CallCase {
    const char* what;
    void (*draw)(HDC dc, HDC white, HBRUSH brush, const RECT& cell);
};

const CallCase kCalls[] = {
    {"PatBlt",
     [](HDC dc, HDC, HBRUSH brush, const RECT& r) {
         HGDIOBJ old = SelectObject(dc, brush);
         PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
         SelectObject(dc, old);
     }},
    {"FillRect", [](HDC dc, HDC, HBRUSH brush, const RECT& r) { FillRect(dc, &r, brush); }},
    {"Rectangle",
     [](HDC dc, HDC, HBRUSH brush, const RECT& r) {
         HGDIOBJ oldBrush = SelectObject(dc, brush);
         HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, r.left, r.top, r.right, r.bottom);
         SelectObject(dc, oldPen);
         SelectObject(dc, oldBrush);
     }},
    {"BitBlt MERGECOPY",
     [](HDC dc, HDC white, HBRUSH brush, const RECT& r) {
         // The brush AND a white source: the brush.
         HGDIOBJ old = SelectObject(dc, brush);
         BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, white, 0, 0, MERGECOPY);
         SelectObject(dc, old);
     }},
};
constexpr int kCallCount = int(std::size(kCalls));

// The page pictured as the printer prints it: every brush through every
// call, cell by cell.
pageraster::Bitmap PrintCells(const GraphicsMode& mode) {
    return entrytest::PrintPostcardPicture(
        mode, u"Brushes", kCell * (kCallCount + 2), kCell * (kBrushCount + 2), [&](HDC dc) {
            drawing::MemoryBitmap white(kCell, kCell);
            const RECT all{0, 0, kCell, kCell};
            FillRect(white.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            for (int b = 0; b < kBrushCount; ++b) {
                HBRUSH brush = kBrushes[b].make();
                for (int c = 0; c < kCallCount; ++c) {
                    const RECT cell{kCell * (c + 1), kCell * (b + 1), kCell * (c + 2), kCell * (b + 2)};
                    kCalls[c].draw(dc, white.dc, brush, cell);
                }
                DeleteObject(brush);
            }
        });
}

// What a cell shows inside its edges: the mean gray and the smallest
// repeat (8, 16, 32 or 64 pixels; 1 for an even cell) across and down.
struct Look {
    int mean = 0;
    int repeat = 0;
};
Look LookOf(const pageraster::Bitmap& b, int call, int brush) {
    const int left = kCell * (call + 1) + 16, top = kCell * (brush + 1) + 16, size = 64;
    auto at = [&](int x, int y) { return int(b.gray[size_t(y) * size_t(b.width) + size_t(x)]); };
    long long sum = 0;
    for (int y = top; y < top + size; ++y)
        for (int x = left; x < left + size; ++x)
            sum += at(x, y);
    Look look;
    look.mean = int(sum / (size * size));
    for (int p : {1, 8, 16, 32, 64}) {
        bool repeats = true;
        for (int y = top; y < top + size && repeats; ++y)
            for (int x = left; x < left + size && repeats; ++x)
                repeats = at(x, y) == at(x + p, y) && at(x, y) == at(x, y + p);
        if (repeats) {
            look.repeat = p;
            break;
        }
    }
    return look;
}

// The pixels of two cells (their insides) that differ.
int PixelsThatDiffer(const pageraster::Bitmap& b, int callA, int callB, int brush) {
    int differ = 0;
    for (int y = 16; y < kCell - 16; ++y)
        for (int x = 16; x < kCell - 16; ++x) {
            const size_t row = size_t(kCell * (brush + 1) + y) * size_t(b.width);
            differ += b.gray[row + size_t(kCell * (callA + 1) + x)] !=
                      b.gray[row + size_t(kCell * (callB + 1) + x)];
        }
    return differ;
}

class BrushCalls : public ::testing::TestWithParam<GraphicsMode> {};

// Where the engine paints a hatch or a pattern (a raster page), it tiles
// the brush's own 8 x 8 bitmap, as the driver gives it no pattern surfaces;
// the driver's writer draws a figure's hatch from its 32 x 32 patterns and
// doubles small patterns. So on a raster page only a colour is compared
// between the figure and the calls the engine paints.
TEST_P(BrushCalls, EveryCallPrintsTheBrushAlike) {
    const GraphicsMode& mode = GetParam();
    const bool vector = mode.graphics == 2;
    const pageraster::Bitmap picture = PrintCells(mode);
    ASSERT_GT(picture.width, 0);
    constexpr int kPatBlt = 0, kRectangle = 2;
    for (int b = 0; b < kBrushCount; ++b) {
        SCOPED_TRACE(kBrushes[b].what);
        const Look patBlt = LookOf(picture, kPatBlt, b);
        for (int c = 1; c < kCallCount; ++c) {
            SCOPED_TRACE(kCalls[c].what);
            const Look look = LookOf(picture, c, b);
            if (c != kRectangle || vector) {
                EXPECT_EQ(PixelsThatDiffer(picture, kPatBlt, c, b), 0);
                EXPECT_EQ(look.mean, patBlt.mean);
                EXPECT_EQ(look.repeat, patBlt.repeat);
            } else if (kBrushes[b].gray >= 0) {
                EXPECT_NEAR(look.mean, patBlt.mean, 4);
            }
        }
        // A colour prints its gray (the driver's dither of it on a 1-bit
        // page).
        if (kBrushes[b].gray >= 0) {
            EXPECT_NEAR(patBlt.mean, kBrushes[b].gray, 10);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BrushCalls, ::testing::ValuesIn(kGraphicsModes), entrytest::ModeName);

} // namespace
