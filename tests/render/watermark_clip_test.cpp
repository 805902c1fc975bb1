// An application's clip set on one page stays the DC's on the next (the
// clip is an attribute of the DC, not of the page), with the watermark as
// without it: the page-end watermark takes the clip and puts it back, and
// what comes back is the clip whole, holes included. Each case prints two
// pages on a postcard in one graphics mode, the clip set on the first only,
// and pictures the upper half of each page, where the clips lie and the
// watermark begins.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;
using entrytest::Text;

// What the application draws on every page: full-width black stripes
// kStripe device rows high, one every 2 * kStripe rows from the top, so
// that the watermark shows between them whichever way it is laid.
constexpr int kStripe = 64;

// The clip rectangles of the cases, in device units on the postcard's
// printable area (2170 x 3304 at 600 dpi), within its upper half.
constexpr RECT kFrame{150, 150, 1900, 1500};
constexpr RECT kHole{500, 400, 1500, 1100};
constexpr POINT kOrigin{200, 150};
constexpr RECT kNone{0, 0, 0, 0};
// Stands for the whole printable area.
constexpr RECT kPage{-1, -1, -1, -1};

// A clip an application sets, with what it keeps of the page (in device
// units), the hole it makes in that, and what GetClipBox answers for it.
struct ClipCase {
    const char* name;
    void (*set)(HDC dc);
    POINT viewportOrigin; // in force while the page is drawn
    RECT kept;            // kPage or kNone for all or nothing
    RECT hole;            // kNone for none
    int type;
    RECT box; // logical; kPage for the whole printable area
};

const ClipCase kCases[] = {
    {"None", [](HDC) {}, {0, 0}, kPage, kNone, SIMPLEREGION, kPage},
    {"Rectangle",
     [](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom), SIMPLEREGION);
     },
     {0, 0},
     kFrame,
     kNone,
     SIMPLEREGION,
     kFrame},
    {"Hole",
     [](HDC dc) {
         EXPECT_EQ(ExcludeClipRect(dc, kHole.left, kHole.top, kHole.right, kHole.bottom), COMPLEXREGION);
     },
     {0, 0},
     kPage,
     kHole,
     COMPLEXREGION,
     kPage},
    {"RectangleWithHole",
     [](HDC dc) {
         EXPECT_EQ(IntersectClipRect(dc, kFrame.left, kFrame.top, kFrame.right, kFrame.bottom), SIMPLEREGION);
         EXPECT_EQ(ExcludeClipRect(dc, kHole.left, kHole.top, kHole.right, kHole.bottom), COMPLEXREGION);
     },
     {0, 0},
     kFrame,
     kHole,
     COMPLEXREGION,
     kFrame},
    {"Empty",
     [](HDC dc) {
         HRGN empty = CreateRectRgn(0, 0, 0, 0);
         EXPECT_EQ(SelectClipRgn(dc, empty), NULLREGION);
         DeleteObject(empty);
     },
     {0, 0},
     kNone,
     kNone,
     NULLREGION,
     kNone},
    // The hole given in logical units under the moved origin lands where
    // the other cases have it on the device.
    {"HoleUnderMovedOrigin",
     [](HDC dc) {
         EXPECT_TRUE(SetViewportOrgEx(dc, kOrigin.x, kOrigin.y, nullptr));
         EXPECT_EQ(ExcludeClipRect(dc, kHole.left - kOrigin.x, kHole.top - kOrigin.y, kHole.right - kOrigin.x,
                                   kHole.bottom - kOrigin.y),
                   COMPLEXREGION);
     },
     kOrigin, kPage, kHole, COMPLEXREGION, kPage},
    {"SelectedRegionWithHole",
     [](HDC dc) {
         HRGN frame = CreateRectRgn(kFrame.left, kFrame.top, kFrame.right, kFrame.bottom);
         EXPECT_EQ(SelectObject(dc, frame), reinterpret_cast<HGDIOBJ>(SIMPLEREGION));
         EXPECT_TRUE(DeleteObject(frame));
         EXPECT_EQ(ExcludeClipRect(dc, kHole.left, kHole.top, kHole.right, kHole.bottom), COMPLEXREGION);
     },
     {0, 0},
     kFrame,
     kHole,
     COMPLEXREGION,
     kFrame},
};

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Intersection(const RECT& a, const RECT& b) {
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.left < r.right && r.top < r.bottom ? r : kNone;
}

long long InkIn(const pageraster::Bitmap& b, const RECT& r) {
    return b.InkIn(r.left, r.top, r.right, r.bottom);
}

// The picture without the watermark shows the stripes where the clip keeps
// the page and nothing elsewhere: no ink outside `kept` or in `hole`, each
// stripe's middle row black across what the clip keeps of it and each
// gap's middle row white. (A stripe's edges are left to the printer's
// rectangle rule.)
void ExpectStripesWithin(const pageraster::Bitmap& b, const RECT& kept, const RECT& hole) {
    const RECT picture{0, 0, b.width, b.height};
    const RECT in = Intersection(kept, picture);
    EXPECT_EQ(InkIn(b, picture), InkIn(b, in)) << "ink outside the clip";
    EXPECT_EQ(InkIn(b, hole), 0) << "ink in the hole";
    for (int y = kStripe / 2; y < b.height; y += kStripe) {
        const bool stripe = (y / kStripe) % 2 == 0;
        long long expected = 0;
        if (stripe && y >= in.top && y < in.bottom) {
            expected = in.right - in.left;
            if (y >= hole.top && y < hole.bottom) expected -= hole.right - hole.left;
        }
        EXPECT_EQ(InkIn(b, RECT{0, y, b.width, y + 1}), expected) << "row " << y;
    }
}

// One document of two pages: the case's clip set on the first page only,
// the stripes drawn on both. The pages as the printer prints them, the
// printable area, and the clip box and type the DC answered as each page
// began its drawing.
struct Printed {
    std::vector<pageraster::Bitmap> pages;
    SIZE size{};
    std::vector<RECT> boxes;
    std::vector<int> types;
};
Printed PrintTwoPages(const GraphicsMode& mode, const ClipCase& c, bool watermark) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    devmode->Watermark_Use = watermark ? 1 : 0;
    devmode->bWatermarkIndex = 1;
    Printed out;
    const std::vector<jobreader::Page> pages =
        entrytest::PrintDocument(devmode.Public(), u"Clip", 2, [&](HDC dc, int page) {
            out.size = SIZE{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
            if (page == 0) c.set(dc);
            RECT box{};
            out.types.push_back(GetClipBox(dc, &box));
            out.boxes.push_back(box);
            for (int y = 0; y < out.size.cy; y += 2 * kStripe)
                PatBlt(dc, -c.viewportOrigin.x, y - c.viewportOrigin.y, out.size.cx, kStripe, BLACKNESS);
        });
    for (const jobreader::Page& page : pages)
        out.pages.push_back(pageraster::RenderPage(page, {out.size.cx, out.size.cy / 2}));
    return out;
}

// A graphics mode and a case, by their places in the tables.
class WatermarkClip : public ::testing::TestWithParam<std::tuple<size_t, size_t>> {};

// Both pages print alike, with the watermark as without it, and the DC
// answers the clip's box and type on both; without the watermark the ink
// is the stripes within the clip, the hole white.
TEST_P(WatermarkClip, ClipKeptToTheNextPage) {
    const GraphicsMode& mode = kGraphicsModes[std::get<0>(GetParam())];
    const ClipCase& c = kCases[std::get<1>(GetParam())];
    const pageraster::Bitmap* plainFirst = nullptr;
    Printed plain;
    for (bool watermark : {false, true}) {
        SCOPED_TRACE(watermark ? "with the watermark" : "without the watermark");
        Printed printed = PrintTwoPages(mode, c, watermark);
        ASSERT_EQ(printed.pages.size(), 2u);
        const SIZE size = printed.size;
        const RECT page{0, 0, size.cx, size.cy};
        const RECT box = Same(c.box, kPage) ? RECT{-c.viewportOrigin.x, -c.viewportOrigin.y,
                                                   size.cx - c.viewportOrigin.x, size.cy - c.viewportOrigin.y}
                                            : c.box;
        ASSERT_EQ(printed.types.size(), 2u);
        for (size_t p = 0; p < 2; ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            EXPECT_EQ(printed.types[p], c.type);
            EXPECT_EQ(Text(printed.boxes[p]), Text(box));
            ASSERT_EQ(printed.pages[p].width, size.cx);
            ASSERT_EQ(printed.pages[p].height, size.cy / 2);
        }
        const entrytest::Difference between = entrytest::Compare(printed.pages[0], printed.pages[1]);
        EXPECT_EQ(between.pixels, 0) << "the second page prints otherwise than the first";
        if (!watermark) {
            ExpectStripesWithin(printed.pages[0], Same(c.kept, kPage) ? page : c.kept, c.hole);
            plain = std::move(printed);
            plainFirst = &plain.pages[0];
        } else if (plainFirst) {
            EXPECT_GT(entrytest::Compare(printed.pages[0], *plainFirst).pixels, entrytest::kWatermarkPixels)
                << "no watermark";
        }
    }
}

std::string CaseName(const ::testing::TestParamInfo<WatermarkClip::ParamType>& info) {
    const GraphicsMode& mode = kGraphicsModes[std::get<0>(info.param)];
    const std::string what = mode.graphics == 2 ? "Vector" : mode.color == 1 ? "Raster1Bit" : "Raster24Bit";
    return what + "_" + kCases[std::get<1>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(Modes, WatermarkClip,
                         ::testing::Combine(::testing::Range(size_t{0}, std::size(kGraphicsModes)),
                                            ::testing::Range(size_t{0}, std::size(kCases))),
                         CaseName);

} // namespace
