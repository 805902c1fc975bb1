// Drawing at the limits of GDI's coordinates, +-(2^27 - 1), in vector and
// raster mode, at full scale and through the N-up and zoom scales: the job
// stays well-formed, and every point a drawing command puts into it lies
// where the application put the figure (through the drawing scale and the
// cell offset) or on the page. The sanitizer build runs the same table: a
// sum or product that leaves 32 bits on the way is a report there.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

constexpr LONG kLimit = (1 << 27) - 1;

// A figure of the table: the calls that draw it and the box of application
// coordinates it lies in.
struct Figure {
    const char* what;
    void (*draw)(HDC dc);
    RECTL box;
};

void OpaqueText(HDC dc, int x, int y) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(200, 200, 200));
    TextOutW(dc, x, y, u"Edge", 4);
}

// An 8 x 8 image of 24 bits per pixel, stretched to the rectangle.
void Image(HDC dc, int left, int top, int right, int bottom) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<BYTE> bits(8 * 24, 0x40);
    StretchDIBits(dc, left, top, right - left, bottom - top, 0, 0, 8, 8, bits.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

const Figure kFigures[] = {
    {"ellipse over the whole range",
     [](HDC dc) { Ellipse(dc, -kLimit, -kLimit, kLimit, kLimit); },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"rectangle over the whole range",
     [](HDC dc) { Rectangle(dc, -kLimit, -kLimit, kLimit, kLimit); },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"line corner to corner",
     [](HDC dc) {
         MoveToEx(dc, -kLimit, -kLimit, nullptr);
         LineTo(dc, kLimit, kLimit);
     },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"Beziers out to the limits",
     [](HDC dc) {
         const POINT p[] = {{100, 100},       {kLimit, -kLimit},  {-kLimit, kLimit}, {2000, 2000},
                            {kLimit, kLimit}, {-kLimit, -kLimit}, {300, 300}};
         PolyBezier(dc, p, 7);
     },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"polygon with a corner at each limit",
     [](HDC dc) {
         const POINT p[] = {{-kLimit, 500}, {500, -kLimit}, {kLimit, 500}, {500, kLimit}};
         Polygon(dc, p, 4);
     },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"text at the left limit",
     [](HDC dc) { OpaqueText(dc, -kLimit, 500); },
     {-kLimit, 0, -kLimit + 1000, 1000}},
    {"text at the right limit",
     [](HDC dc) { OpaqueText(dc, kLimit - 1, 500); },
     {kLimit - 1, 0, kLimit, 1000}},
    {"text at the top limit",
     [](HDC dc) { OpaqueText(dc, 500, -kLimit); },
     {0, -kLimit, 1500, -kLimit + 1000}},
    {"text at the bottom limit",
     [](HDC dc) { OpaqueText(dc, 500, kLimit - 1); },
     {0, kLimit - 1, 1500, kLimit}},
    {"opaque box over the whole range",
     [](HDC dc) {
         const RECT all{-kLimit, -kLimit, kLimit, kLimit};
         ExtTextOutW(dc, 500, 500, ETO_OPAQUE, &all, u"Box", 3, nullptr);
     },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"image over the whole range",
     [](HDC dc) { Image(dc, -kLimit, -kLimit, kLimit, kLimit); },
     {-kLimit, -kLimit, kLimit, kLimit}},
    {"image at the right limit",
     [](HDC dc) { Image(dc, kLimit - 64, 100, kLimit, 164); },
     {kLimit - 64, 100, kLimit, 164}},
    {"pattern fill over the whole range",
     [](HDC dc) { PatBlt(dc, -kLimit, -kLimit, kLimit, kLimit, PATCOPY); },
     {-kLimit, -kLimit, 0, 0}},
    {"clip at the limits",
     [](HDC dc) {
         IntersectClipRect(dc, -kLimit, -kLimit, kLimit, kLimit);
         Rectangle(dc, 100, 100, 400, 400);
     },
     {100, 100, 400, 400}},
};

struct Mode {
    const char* what;
    void (*edit)(DRV_DEVMODE* dm);
};

const Mode kModes[] = {
    {"vector", [](DRV_DEVMODE* dm) { dm->lpGraphicsMode = 2; }},
    {"raster", [](DRV_DEVMODE* dm) { dm->lpGraphicsMode = 1; }},
    {"vector 4-up",
     [](DRV_DEVMODE* dm) {
         dm->lpGraphicsMode = 2;
         dm->Layout_Check = 1;
         dm->lpLayout = 4;
     }},
    {"raster 2-up",
     [](DRV_DEVMODE* dm) {
         dm->lpGraphicsMode = 1;
         dm->Layout_Check = 1;
         dm->lpLayout = 3;
     }},
    {"vector zoom 50 %",
     [](DRV_DEVMODE* dm) {
         dm->lpGraphicsMode = 2;
         dm->ZoomCheck = 1;
         dm->Zoom = 50;
     }},
};

// Every drawing scale of the table lies between these (in 1/10,000).
constexpr long long kLeastScale = 2000, kFullScale = 10000;
// Room for pens, glyph cells and the page's own size (the cell offsets).
constexpr long long kRoom = 12000;

// One coordinate of a figure's box through any scale of the table, with room.
bool Within(long long v, long long low, long long high) {
    const long long lows[] = {low * kLeastScale / kFullScale, low};
    const long long highs[] = {high * kLeastScale / kFullScale, high};
    const long long from = std::min(lows[0], lows[1]) - kRoom, to = std::max(highs[0], highs[1]) + kRoom;
    return v >= from && v <= to;
}

struct Point {
    long long x, y;
};

long long Number(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The points a page's commands place absolutely or by offsets: "mta" and
// the offsets of "ltr" and "bzr" after it, the corners of "rcr" and "sba".
std::vector<Point> Points(const jobreader::Page& page) {
    std::vector<Point> points;
    long long x = 0, y = 0;
    for (const jobreader::Item& item : page.items) {
        if (item.kind != jobreader::ItemKind::Command) continue;
        const std::vector<std::string>& ops = item.operands;
        if (item.name == "mta" && ops.size() == 2) {
            x = Number(ops[0]);
            y = Number(ops[1]);
            points.push_back({x, y});
        } else if ((item.name == "ltr" || item.name == "bzr") && !ops.empty()) {
            for (size_t i = 1; i + 1 < ops.size(); i += 2) {
                x += Number(ops[i]);
                y += Number(ops[i + 1]);
                points.push_back({x, y});
            }
        } else if ((item.name == "rcr" || item.name == "sba") && ops.size() >= 3) {
            const long long left = Number(ops[0]), top = Number(ops[1]);
            const long long height = ops.size() >= 4 ? Number(ops[3]) : 1;
            points.push_back({left, top});
            points.push_back({left + Number(ops[2]), top + height});
        }
    }
    return points;
}

class CoordinateLimits : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartPrinter(); }
};

TEST_F(CoordinateLimits, FiguresLandWhereTheyWerePutOrOnThePage) {
    for (const Mode& mode : kModes) {
        for (const Figure& figure : kFigures) {
            SCOPED_TRACE(std::string(mode.what) + ": " + figure.what);
            Restart();
            mode.edit(devmode->operator->());
            HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
            ASSERT_NE(dc, nullptr);
            DOCINFOW info{sizeof info, u"Limits", nullptr, nullptr, 0};
            ASSERT_GT(StartDocW(dc, &info), 0);
            ASSERT_EQ(StartPage(dc), 1);
            SelectObject(dc, GetStockObject(GRAY_BRUSH));
            figure.draw(dc);
            EXPECT_EQ(EndPage(dc), 1);
            EXPECT_EQ(EndDoc(dc), 1);
            const LONG pageWidth = GetDeviceCaps(dc, PHYSICALWIDTH),
                       pageHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
            DeleteDC(dc);

            const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
            EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
            EXPECT_TRUE(file.unfinished.empty()) << jobreader::Listing(file);
            ASSERT_EQ(jobreader::PageCount(file), 1) << jobreader::Listing(file);
            for (const Point& p : Points(file.jobs[0].pages[0])) {
                const bool onPage = p.x >= -1 && p.x <= pageWidth + 1 && p.y >= -1 && p.y <= pageHeight + 1;
                const bool placed = Within(p.x, figure.box.left, figure.box.right) &&
                                    Within(p.y, figure.box.top, figure.box.bottom);
                EXPECT_TRUE(onPage || placed) << p.x << " " << p.y;
            }
        }
    }
}

} // namespace
