// Figures drawn past the page's edges stay on their page: rectangles,
// ellipses, polygons, wide lines and text crossing each edge of every page,
// with no clip selected, printed 1-up, 2-up, 4-up and as a booklet in each
// graphics mode on postcards, and 1-up on A4 (whose last band reaches past
// the page). Each page's ink lies inside the page's place
// on the sheet (found by printing the pages filled whole with PatBlt, which
// every mode cuts to the page), nothing falls beside or below it, and each
// page's ink is the same in every mode.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;

struct Layout {
    const char* what;
    BYTE layout; // 1: one page a sheet; 0: the driver's booklet
    BYTE order;
    int pages; // a sheet's worth
    SHORT paper;
};
const Layout kLayouts[] = {{"1-up", 1, 0, 1, DMPAPER_JAPANESE_POSTCARD},
                           {"1-up A4", 1, 0, 1, DMPAPER_A4},
                           {"2-up", 8, 1, 2, DMPAPER_JAPANESE_POSTCARD},
                           {"4-up", 10, 3, 4, DMPAPER_JAPANESE_POSTCARD},
                           {"booklet", 0, 0, 4, DMPAPER_JAPANESE_POSTCARD}};

// The sheets of a document of l.pages pages, page p drawn by draw(dc, p), in
// one graphics mode: each sheet pictured whole as the printer puts it on
// paper.
std::vector<pageraster::Bitmap> PrintSheets(const GraphicsMode& mode, const Layout& l,
                                            const std::function<void(HDC, int)>& draw) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->dmPublic.dmPaperSize = l.paper;
    devmode->FontUseFlg = 0; // text as glyph images, drawn as they are on every page
    entrytest::SetLayout(devmode, l.layout, l.order);
    entrytest::PrintDocument(devmode.Public(), u"Edges", l.pages, draw);
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    std::vector<pageraster::Bitmap> sheets;
    if (file.jobs.size() != 1) return sheets;
    pageraster::Options sheet;
    sheet.sheet = true;
    sheet.setup = file.jobs[0].header;
    for (const jobreader::Page& page : file.jobs[0].pages)
        sheets.push_back(pageraster::RenderPage(page, sheet));
    return sheets;
}

// A page's place on its sheet: the solid black rectangles of a sheet whose
// pages were filled whole.
std::vector<RECT> Places(const pageraster::Bitmap& b) {
    std::vector<RECT> places;
    auto placed = [&](int x, int y) {
        for (const RECT& r : places)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            if (b.At(x, y) == pageraster::kWhite || placed(x, y)) continue;
            int right = x, bottom = y;
            while (right < b.width && b.At(right, y) != pageraster::kWhite)
                ++right;
            while (bottom < b.height && b.At(x, bottom) != pageraster::kWhite)
                ++bottom;
            places.push_back(RECT{x, y, right, bottom});
        }
    return places;
}

// What every page draws with no clip: each kind of figure across each edge
// of the page, black, a pen 41 pixels wide for the lines.
void DrawPastTheEdges(HDC dc) {
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HPEN wide = CreatePen(PS_SOLID, 41, RGB(0, 0, 0));
    HFONT font = CreateFontW(-160, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Edge Sans");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // Edge e at the place k along it: the point on the edge and the way out
    // of the page.
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k < 5; ++k) {
            const bool across = e < 2; // the top and bottom edges
            const int along = (across ? w : h) * (2 * k + 1) / 10;
            const POINT on = across ? POINT{along, e == 0 ? 0 : h} : POINT{e == 2 ? 0 : w, along};
            const POINT out = e == 0   ? POINT{0, -1}
                              : e == 1 ? POINT{0, 1}
                              : e == 2 ? POINT{-1, 0}
                                       : POINT{1, 0};
            auto at = [&](int inward, int side) {
                // inward pixels into the page (negative: beyond it), side
                // pixels along the edge
                return POINT{on.x - out.x * inward + (across ? side : 0),
                             on.y - out.y * inward + (across ? 0 : side)};
            };
            switch (k) {
            case 0: { // a rectangle
                const POINT a = at(120, -100), b = at(-120, 100);
                Rectangle(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
                break;
            }
            case 1: { // an ellipse
                const POINT a = at(100, -90), b = at(-140, 90);
                Ellipse(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
                break;
            }
            case 2: { // a polygon
                const POINT points[] = {at(150, -110), at(-200, 0), at(150, 110), at(60, 0)};
                Polygon(dc, points, 4);
                break;
            }
            case 3: { // a wide line
                HGDIOBJ old = SelectObject(dc, wide);
                const POINT a = at(200, -60), b = at(-200, 60);
                MoveToEx(dc, a.x, a.y, nullptr);
                LineTo(dc, b.x, b.y);
                SelectObject(dc, old);
                break;
            }
            default: { // text
                const POINT a = at(across ? 60 : 120, -120);
                TextOutW(dc, across ? a.x : (e == 2 ? a.x - 420 : a.x - 120), across ? a.y - 80 : a.y,
                         u"HxgH", 4);
                break;
            }
            }
        }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(wide);
}

void FillPage(HDC dc, int) {
    PatBlt(dc, 0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), BLACKNESS);
}

long long InkOutside(const pageraster::Bitmap& b, const std::vector<RECT>& places) {
    return pixels::InkOutside(b, places);
}

// Nothing of any page falls outside its place, and each place holds the same
// ink in every mode (within what drawing the same figure as a path or as
// pixels leaves at its outline). The first page drawn alone leaves its
// neighbours' places blank and holds just the ink it holds among them.
class PageEdges : public ::testing::TestWithParam<Layout> {};

TEST_P(PageEdges, FiguresPastTheEdgeStayOnTheirPage) {
    const Layout& l = GetParam();
    const std::vector<pageraster::Bitmap> filled = PrintSheets(kGraphicsModes[0], l, FillPage);
    ASSERT_FALSE(filled.empty());
    const std::vector<RECT> places = Places(filled[0]);
    ASSERT_EQ(places.size(), size_t(l.layout == 0 ? 2 : l.pages));
    std::vector<long long> reference;
    for (const GraphicsMode& mode : kGraphicsModes) {
        SCOPED_TRACE(mode.what);
        const std::vector<pageraster::Bitmap> every =
            PrintSheets(mode, l, [](HDC dc, int) { DrawPastTheEdges(dc); });
        const std::vector<pageraster::Bitmap> first = PrintSheets(mode, l, [](HDC dc, int page) {
            if (page == 0) DrawPastTheEdges(dc);
        });
        ASSERT_EQ(every.size(), filled.size());
        ASSERT_EQ(first.size(), filled.size());
        EXPECT_EQ(InkOutside(every[0], places), 0);
        EXPECT_EQ(InkOutside(first[0], places), 0) << "the first page alone";
        int inked = 0;
        for (size_t p = 0; p < places.size(); ++p) {
            const RECT& r = places[p];
            const long long ink = every[0].InkIn(r.left, r.top, r.right, r.bottom);
            const long long alone = first[0].InkIn(r.left, r.top, r.right, r.bottom);
            if (alone != 0) {
                ++inked;
                EXPECT_EQ(alone, ink) << "the first page alone, place " << p;
            }
            if (reference.size() <= p) {
                reference.push_back(ink);
                EXPECT_GT(ink, 0) << "place " << p;
                continue;
            }
            EXPECT_LE(std::llabs(ink - reference[p]), reference[p] / 50) << "place " << p;
        }
        EXPECT_EQ(inked, 1) << "the first page alone inks its own place only";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageEdges, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return entrytest::TestName(info.param.what);
                         });

} // namespace
