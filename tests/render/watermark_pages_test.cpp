// The watermark the user-interface library draws at every page end, printed
// the way applications print and read back as the printer reads the job: the
// application's mapping holds on every page whether or not the watermark is
// drawn, and the watermark keeps its grey in every raster mode.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

// The part of the page the application draws on: its figures lie in the
// top left, well away from the watermark in the page's middle.
constexpr int kRegion = 800;

// A mapping an application sets once, before its document: the mode, the
// extents of the free modes, and a figure in its logical units.
struct Mapping {
    const char* what;
    int mode;
    SIZE window, viewport;
    RECT figure;
    const char* device = nullptr; // where the figure lands, when told here
};

const Mapping kMappings[] = {
    {"MM_TEXT", MM_TEXT, {}, {}, {0, 0, 600, 450}},
    {"MM_LOMETRIC", MM_LOMETRIC, {}, {}, {0, 0, 250, -200}},
    {"MM_HIMETRIC", MM_HIMETRIC, {}, {}, {0, 0, 2500, -2000}},
    {"MM_LOENGLISH", MM_LOENGLISH, {}, {}, {0, 0, 100, -75}},
    {"MM_HIENGLISH", MM_HIENGLISH, {}, {}, {0, 0, 1000, -750}},
    {"MM_TWIPS", MM_TWIPS, {}, {}, {0, 0, 1440, -1080}},
    {"MM_ISOTROPIC", MM_ISOTROPIC, {1000, 1000}, {2000, -2000}, {0, 0, 250, -200}},
    {"MM_ANISOTROPIC", MM_ANISOTROPIC, {100, 100}, {300, 300}, {0, 0, 200, 150}, "100,100-700,550"},
};

// The application's set-up: the mapping, its viewport origin at (100, 100)
// and a black brush without a pen for its figure.
void SetMapping(HDC dc, const Mapping& m) {
    SetMapMode(dc, m.mode);
    if (m.mode == MM_ISOTROPIC || m.mode == MM_ANISOTROPIC) {
        SetWindowExtEx(dc, m.window.cx, m.window.cy, nullptr);
        SetViewportExtEx(dc, m.viewport.cx, m.viewport.cy, nullptr);
    }
    SetViewportOrgEx(dc, 100, 100, nullptr);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SelectObject(dc, GetStockObject(NULL_PEN));
}

// The figure's corners on the device, as the DC maps them now.
RECT DeviceFigure(HDC dc, const RECT& figure) {
    POINT corners[2] = {{figure.left, figure.top}, {figure.right, figure.bottom}};
    EXPECT_TRUE(LPtoDP(dc, corners, 2));
    return RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The application's region of a printed page, 'B' for ink and '.' for paper.
std::string Picture(const jobreader::Page& page) {
    const pageraster::Bitmap b = pageraster::RenderPage(page, {kRegion, kRegion});
    std::string picture;
    for (int y = 0; y < kRegion; ++y)
        for (int x = 0; x < kRegion; ++x)
            picture += b.At(x, y) == pageraster::kWhite ? '.' : 'B';
    return picture;
}

// Ink of a picture within [left, right) x [top, bottom).
long Ink(const std::string& picture, const RECT& r) {
    long ink = 0;
    for (LONG y = std::max(r.top, 0L); y < std::min(r.bottom, LONG(kRegion)); ++y)
        for (LONG x = std::max(r.left, 0L); x < std::min(r.right, LONG(kRegion)); ++x)
            ink += picture[size_t(y) * kRegion + size_t(x)] == 'B';
    return ink;
}

// Three pages under every mapping mode the application sets once, with the
// watermark drawn at each page end and without it: every page draws the
// figure where the application's mapping puts it on the first page, and the
// DC maps as the application left it on every page.
TEST(WatermarkPages, EveryPageKeepsTheApplicationsMapping) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.what);
        RECT expected{};
        std::string unmarked;
        for (bool watermark : {false, true}) {
            SCOPED_TRACE(watermark ? "with the watermark" : "without the watermark");
            entrytest::PrinterMachine machine(true);
            entrytest::JobDevmode devmode(machine.printer);
            devmode->lpGraphicsMode = 2;
            devmode->Watermark_Use = watermark ? 1 : 0;
            devmode->bWatermarkIndex = 1;
            RECT first{};
            std::vector<std::string> mapped;
            const std::vector<jobreader::Page> pages = entrytest::PrintDocument(
                devmode.Public(), u"Mapping", 3,
                [&](HDC dc, int) {
                    mapped.push_back(Text(DeviceFigure(dc, m.figure)));
                    Rectangle(dc, m.figure.left, m.figure.top, m.figure.right, m.figure.bottom);
                },
                [&](HDC dc) {
                    SetMapping(dc, m);
                    first = DeviceFigure(dc, m.figure);
                });
            EXPECT_EQ(mapped, std::vector<std::string>(3, Text(first)));
            ASSERT_EQ(pages.size(), 3u);
            if (!watermark) {
                expected = first;
                if (m.device) {
                    EXPECT_EQ(Text(expected), m.device);
                }
                // The figure fills its rectangle, give or take its edge
                // rows and columns, and nothing else.
                unmarked = Picture(pages[0]);
                const RECT inner{expected.left + 1, expected.top + 1, expected.right - 1,
                                 expected.bottom - 1};
                const RECT outer{expected.left - 1, expected.top - 1, expected.right + 1,
                                 expected.bottom + 1};
                EXPECT_EQ(Ink(unmarked, inner), (inner.right - inner.left) * (inner.bottom - inner.top));
                EXPECT_EQ(Ink(unmarked, RECT{0, 0, kRegion, kRegion}), Ink(unmarked, outer));
            }
            EXPECT_EQ(Text(first), Text(expected));
            for (size_t p = 0; p < pages.size(); ++p)
                EXPECT_TRUE(Picture(pages[p]) == unmarked)
                    << "page " << p + 1 << " differs from " << Text(expected) << " unmarked";
        }
    }
}

// Pixels of a page by kind: white paper, black ink, grey ink.
struct Inks {
    long long black = 0, grey = 0;
};
Inks InksOf(const pageraster::Bitmap& b) {
    Inks inks;
    for (std::uint8_t v : b.gray) {
        inks.black += v == pageraster::kBlack;
        inks.grey += v != pageraster::kBlack && v != pageraster::kWhite;
    }
    return inks;
}

// A grey watermark prints grey in every raster mode: a banded 24-bit page
// shows, pixel for pixel, what a 1-bit page drawn whole shows, with the
// watermark over the page (grey over the application's black) and under it
// (dithered, the black kept); the application's own text stays black.
TEST(WatermarkPages, RasterWatermarkKeepsItsGreyOnEverySurface) {
    for (BYTE order : {BYTE(1), BYTE(2)}) {
        SCOPED_TRACE(order == 1 ? "over the page" : "under the page");
        std::vector<pageraster::Bitmap> pictures;
        for (SHORT color : {SHORT(1), SHORT(2)}) {
            SCOPED_TRACE(color == 1 ? "1-bit" : "24-bit, banded");
            entrytest::PrinterMachine machine(true);
            entrytest::JobDevmode devmode(machine.printer);
            devmode->lpGraphicsMode = 1;
            devmode->dmPublic.dmColor = color;
            devmode->dmPublic.dmPaperSize = DMPAPER_A6;
            devmode->Watermark_Use = 1;
            devmode->bWatermarkIndex = 1;
            devmode->lpWatermarkOrder = order;
            bool banded = false;
            const std::vector<jobreader::Page> pages =
                entrytest::PrintDocument(devmode.Public(), u"Grey", 1, [&](HDC dc, int) {
                    banded = (GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING) != 0;
                    // A black band across the page's middle, and a line of text.
                    PatBlt(dc, 0, 1000, 2300, 1400, BLACKNESS);
                    TextOutW(dc, 100, 100, u"Application", 11);
                });
            EXPECT_EQ(banded, color == 2);
            ASSERT_EQ(pages.size(), 1u);
            pictures.push_back(pageraster::RenderPage(pages[0]));
        }
        const pageraster::Bitmap &mono = pictures[0], &colour = pictures[1];
        ASSERT_EQ(colour.width, mono.width);
        ASSERT_EQ(colour.height, mono.height);
        long long differing = 0;
        for (size_t i = 0; i < mono.gray.size(); ++i)
            differing += mono.gray[i] != colour.gray[i];
        EXPECT_EQ(differing, 0);
        // The watermark is there, and grey: over the page as grey pixels, under
        // it as the grey pattern's dots, which leave the black band whole.
        const Inks inks = InksOf(mono);
        const long long band = 2300LL * 1400;
        if (order == 1) {
            EXPECT_GT(inks.grey, 10000);
        } else {
            EXPECT_GT(inks.black, band + 1000);
            EXPECT_EQ(mono.InkIn(0, 1000, 2300, 2400), band);
        }
    }
}

} // namespace
