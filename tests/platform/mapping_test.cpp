// The mapping of a DC: every drawing call takes logical coordinates and
// puts its ink where the mapping mode, the origins and the extents say, on
// a memory DC (its pixels read back) and on a printer DC (the page the
// driver is handed).
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/memory_bitmap.h"
#include "support/memory_dc.h"
#include "support/test_graphics.h"

namespace {

// A mapping set on a DC. Unused extents are 0.
struct Mapping {
    const char* name;
    int mode;
    POINT windowOrg, viewportOrg;
    SIZE windowExt, viewportExt;
    RECT logical; // the logical rectangle that lands on the device's test box
};

void Apply(HDC dc, const Mapping& m) {
    ASSERT_NE(SetMapMode(dc, m.mode), 0);
    if (m.windowExt.cx) {
        ASSERT_TRUE(SetWindowExtEx(dc, m.windowExt.cx, m.windowExt.cy, nullptr));
    }
    if (m.viewportExt.cx) {
        ASSERT_TRUE(SetViewportExtEx(dc, m.viewportExt.cx, m.viewportExt.cy, nullptr));
    }
    ASSERT_TRUE(SetWindowOrgEx(dc, m.windowOrg.x, m.windowOrg.y, nullptr));
    ASSERT_TRUE(SetViewportOrgEx(dc, m.viewportOrg.x, m.viewportOrg.y, nullptr));
}

// A drawing call given the logical rectangle of the test box, and where its
// ink lies on the device relative to the box: `grow` pixels beyond its
// right and bottom edges (an outline through the corner points).
struct Call {
    const char* name;
    std::function<BOOL(HDC, const RECT&)> draw;
    int grow;
};

struct BlackDib {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
    std::vector<BYTE> bits;
    BlackDib(LONG width, LONG height)
        : header{}, colors{}, bits(size_t(((width + 31) / 32) * 4 * height), 0) {
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 1;
        colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// The test box on the device and the mappings that put it there: its
// logical rectangle in each (y upwards gives top above bottom in logical
// units). Memory DCs have 96 logical pixels to the inch.
constexpr RECT kBox{40, 50, 120, 150};
const Mapping kMappings[] = {
    {"text", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {40, 50, 120, 150}},
    // Window (100, 200) shown at viewport (30, 40): a margin origin.
    {"text origins", MM_TEXT, {100, 200}, {30, 40}, {0, 0}, {0, 0}, {110, 210, 190, 310}},
    // 0.1 mm: 96 / 254 pixels a unit, y upwards from the top edge.
    {"lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {106, -132, 318, -397}},
    // 1/1440 inch: a pixel is 15 units; the origin 10 pixels in.
    {"twips", MM_TWIPS, {0, 0}, {10, 10}, {0, 0}, {0, 0}, {450, -600, 1650, -2100}},
    // 1/1000 inch: 0.096 pixels a unit.
    {"hienglish", MM_HIENGLISH, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {417, -521, 1250, -1563}},
    // x 0.2 and y -0.1 pixels a unit, y upwards from row 200.
    {"anisotropic", MM_ANISOTROPIC, {0, 0}, {0, 200}, {1000, 1000}, {200, -100}, {200, 1500, 600, 500}},
    // The viewport asks for 4 pixels a unit along x and -2 along y: both
    // become 2 (in magnitude), the smaller.
    {"isotropic", MM_ISOTROPIC, {0, 0}, {0, 200}, {100, 100}, {400, -200}, {20, 75, 60, 25}},
};

const Call kCalls[] = {
    {"Rectangle", [](HDC dc, const RECT& r) { return Rectangle(dc, r.left, r.top, r.right, r.bottom); }, 0},
    {"Ellipse", [](HDC dc, const RECT& r) { return Ellipse(dc, r.left, r.top, r.right, r.bottom); }, 0},
    {"RoundRect",
     [](HDC dc, const RECT& r) {
         return RoundRect(dc, r.left, r.top, r.right, r.bottom, (r.right - r.left) / 4,
                          (r.bottom - r.top) / 4);
     },
     0},
    {"Pie",
     [](HDC dc, const RECT& r) {
         return Pie(dc, r.left, r.top, r.right, r.bottom, r.right, r.top, r.right, r.top);
     },
     0},
    {"Polygon",
     [](HDC dc, const RECT& r) {
         const POINT p[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
         return Polygon(dc, p, 4);
     },
     1},
    {"Polyline",
     [](HDC dc, const RECT& r) {
         const POINT p[] = {
             {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
         return Polyline(dc, p, 5);
     },
     1},
    {"LineTo",
     [](HDC dc, const RECT& r) {
         return MoveToEx(dc, r.left, r.top, nullptr) && LineTo(dc, r.right, r.top) &&
                LineTo(dc, r.right, r.bottom) && LineTo(dc, r.left, r.bottom) && LineTo(dc, r.left, r.top);
     },
     1},
    {"path",
     [](HDC dc, const RECT& r) {
         const POINT p[] = {{r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
         return BeginPath(dc) && MoveToEx(dc, r.left, r.top, nullptr) && PolylineTo(dc, p, 3) &&
                CloseFigure(dc) && EndPath(dc) && StrokeAndFillPath(dc);
     },
     1},
    {"PatBlt",
     [](HDC dc, const RECT& r) {
         return PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS);
     },
     0},
    {"FillRect",
     [](HDC dc, const RECT& r) { return BOOL(FillRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH))) != 0); },
     0},
    {"StretchDIBits",
     [](HDC dc, const RECT& r) {
         const BlackDib dib(2, 2);
         return BOOL(StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, 2, 2,
                                   dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY) == 2);
     },
     0},
    // Only the corner is logical: the picture keeps its pixels.
    {"SetDIBitsToDevice",
     [](HDC dc, const RECT& r) {
         const BlackDib dib(kBox.right - kBox.left, kBox.bottom - kBox.top);
         return BOOL(SetDIBitsToDevice(dc, r.left, r.top, DWORD(dib.header.biWidth),
                                       DWORD(dib.header.biHeight), 0, 0, 0, UINT(dib.header.biHeight),
                                       dib.bits.data(), dib.Info(), DIB_RGB_COLORS) == dib.header.biHeight);
     },
     0},
    // The source rectangle is the source DC's (MM_TEXT) pixels.
    {"StretchBlt",
     [](HDC dc, const RECT& r) {
         drawing::MemoryBitmap source(8, 8); // black
         return StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.dc, 0, 0, 8, 8,
                           SRCCOPY);
     },
     0},
    // The clip narrows a fill of the whole surface to the box.
    {"IntersectClipRect",
     [](HDC dc, const RECT& r) {
         POINT all[2] = {{0, 0}, {200, 200}};
         if (IntersectClipRect(dc, r.left, r.top, r.right, r.bottom) != SIMPLEREGION || !DPtoLP(dc, all, 2))
             return FALSE;
         return PatBlt(dc, all[0].x, all[0].y, all[1].x - all[0].x, all[1].y - all[0].y, BLACKNESS);
     },
     0},
};

// The smallest rectangle around the DC's non-white pixels (device units,
// read in MM_TEXT).
RECT InkBox(HDC dc, int width, int height) {
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(dc, x, y) != 0xFFFFFF) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class MappingMemoryDcTest : public platformtest::MemoryDcTest {
  protected:
    MappingMemoryDcTest() : MemoryDcTest(200, 200) {}
    void Clear() {
        SelectClipRgn(dc, nullptr);
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        ASSERT_TRUE(PatBlt(dc, 0, 0, 200, 200, WHITENESS));
    }
};

TEST_F(MappingMemoryDcTest, EveryCallPutsItsInkWhereTheMappingSays) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (const Mapping& m : kMappings)
        for (const Call& c : kCalls) {
            SCOPED_TRACE(std::string(m.name) + " " + c.name);
            Clear();
            Apply(dc, m);
            ASSERT_TRUE(c.draw(dc, m.logical));
            const RECT expected{kBox.left, kBox.top, kBox.right + c.grow, kBox.bottom + c.grow};
            EXPECT_EQ(Text(InkBox(dc, 200, 200)), Text(expected));
        }
}

TEST_F(MappingMemoryDcTest, ModesExtentsAndConversions) {
    EXPECT_EQ(SetMapMode(dc, 0), 0);
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC + 1), 0);
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), MM_TEXT);
    EXPECT_EQ(GetMapMode(dc), MM_LOMETRIC);
    // A fixed mode ignores the extent calls (with success) and keeps its own.
    SIZE previous{};
    EXPECT_TRUE(SetWindowExtEx(dc, 1, 1, &previous));
    EXPECT_EQ(previous.cx, 254);
    EXPECT_TRUE(SetViewportExtEx(dc, 1, 1, nullptr));
    POINT p[] = {{254, -254}, {-127, 0}};
    ASSERT_TRUE(LPtoDP(dc, p, 2));
    EXPECT_EQ(p[0].x, 96);
    EXPECT_EQ(p[0].y, 96);
    EXPECT_EQ(p[1].x, -48);
    EXPECT_EQ(p[1].y, 0);
    ASSERT_TRUE(DPtoLP(dc, p, 2));
    EXPECT_EQ(p[0].x, 254);
    EXPECT_EQ(p[0].y, -254);
    EXPECT_EQ(p[1].x, -127);
    // MM_ANISOTROPIC starts from the extents it finds; a zero extent is refused.
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_LOMETRIC);
    POINT q{254, -254};
    ASSERT_TRUE(LPtoDP(dc, &q, 1));
    EXPECT_EQ(q.x, 96);
    EXPECT_EQ(q.y, 96);
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    // The clip box answers in logical units, ordered.
    EXPECT_EQ(SetMapMode(dc, MM_LOMETRIC), MM_ANISOTROPIC);
    ASSERT_EQ(IntersectClipRect(dc, 106, -132, 318, -397), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(Text(box), "106,-397,318,-132");
    EXPECT_FALSE(LPtoDP(nullptr, p, 1));
}

// Pen widths scale with x, font heights with y: the same figure and text in
// pixels and in 0.1 mm put their ink on the same pixels; text extents come
// back in logical units.
TEST_F(MappingMemoryDcTest, PenWidthsAndFontHeightsScaleWithTheMapping) {
    struct Case {
        int mode;
        int penWidth, fontHeight;
        RECT line; // from (left, top) to (right, top)
        POINT text;
        LONG extentHeight; // of the text, logical
    };
    const Case cases[] = {
        {MM_TEXT, 10, -20, {40, 50, 120, 0}, {40, 100}, 20},
        {MM_LOMETRIC, 26, -53, {106, -132, 318, 0}, {106, -265}, 53},
    };
    RECT lineInk[2], textInk[2];
    for (int i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.mode);
        Clear();
        SetMapMode(dc, c.mode);
        HPEN pen = CreatePen(PS_SOLID, c.penWidth, 0);
        HGDIOBJ old = SelectObject(dc, pen);
        ASSERT_TRUE(MoveToEx(dc, c.line.left, c.line.top, nullptr));
        ASSERT_TRUE(LineTo(dc, c.line.right, c.line.top));
        SelectObject(dc, old);
        DeleteObject(pen);
        lineInk[i] = InkBox(dc, 200, 200);
        Clear();
        SetMapMode(dc, c.mode);
        HFONT font =
            CreateFontW(c.fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
        old = SelectObject(dc, font);
        ASSERT_TRUE(TextOutW(dc, c.text.x, c.text.y, u"MM", 2));
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc, u"M", 1, &extent));
        EXPECT_EQ(extent.cy, c.extentHeight);
        SelectObject(dc, old);
        DeleteObject(font);
        textInk[i] = InkBox(dc, 200, 200);
    }
    EXPECT_EQ(lineInk[0].bottom - lineInk[0].top, 10);
    EXPECT_EQ(Text(lineInk[1]), Text(lineInk[0]));
    EXPECT_GT(textInk[0].right, textInk[0].left);
    EXPECT_EQ(Text(textInk[1]), Text(textInk[0]));
}

// The metrics answer in logical units and with the weight of the design the
// font is drawn with: regular up to 500, bold from 600.
TEST_F(MappingMemoryDcTest, TextMetricsAnswerTheDesignsWeightInLogicalUnits) {
    struct Case {
        int mode;
        LONG height, weight;
        LONG tmHeight, tmWeight;
    };
    const Case cases[] = {
        {MM_TEXT, -20, FW_NORMAL, 20, FW_NORMAL}, {MM_TEXT, 20, FW_BOLD, 20, FW_BOLD},
        {MM_TEXT, 20, FW_THIN, 20, FW_NORMAL},    {MM_TEXT, 20, FW_HEAVY, 20, FW_BOLD},
        {MM_TEXT, 20, FW_SEMIBOLD, 20, FW_BOLD},  {MM_LOMETRIC, -53, FW_BOLD, 53, FW_BOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.weight));
        SetMapMode(dc, c.mode);
        HFONT font = CreateFontW(c.height, 0, 0, 0, c.weight, 1, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight, c.tmHeight);
        EXPECT_EQ(tm.tmWeight, c.tmWeight);
        EXPECT_EQ(tm.tmItalic, 1);
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

// On a printer DC the page the driver is handed: the test graphics
// library's 100 x 100 page at 600 dots to the inch, with its path calls
// declined so that the engine paints every figure into the page, which the
// library sends as the number of black pixels in each row.
class MappingPrinterDcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::AddTestGraphicsDriver(u"QR Test Graphics"));
        ASSERT_TRUE(w32test::AddTestGraphicsPrinter(u"Test", u"QR Test Graphics"));
        lib_ = LoadLibraryW((w32test::DriverDirectory() + u"TESTGFX.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        auto decline = reinterpret_cast<void (*)(const char*)>(GetProcAddress(lib_, "TestGfxDecline"));
        ASSERT_NE(decline, nullptr);
        decline("curves stroke wide fill strokefill");
    }
    void TearDown() override {
        if (!lib_) return;
        reinterpret_cast<void (*)(const char*)>(GetProcAddress(lib_, "TestGfxDecline"))("");
        FreeLibrary(lib_);
    }
    HMODULE lib_ = nullptr;
};

// Each mapping hands the driver the page the same call makes in MM_TEXT at
// the box's device coordinates; the transfers fill exactly the box.
TEST_F(MappingPrinterDcTest, EveryCallReachesTheDriverWhereTheMappingSays) {
    // The device box [19, 59) x [31, 71); at 600 dots to the inch a 0.1 mm
    // unit is 600 / 254 dots.
    const Mapping mappings[] = {
        {"text", MM_TEXT, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {19, 31, 59, 71}},
        {"text origins", MM_TEXT, {100, 200}, {30, 40}, {0, 0}, {0, 0}, {89, 191, 129, 231}},
        {"lometric", MM_LOMETRIC, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {8, -13, 25, -30}},
        {"anisotropic", MM_ANISOTROPIC, {0, 0}, {0, 100}, {1000, 1000}, {200, -100}, {95, 690, 295, 290}},
    };
    struct Drawn {
        const char* call;
        bool fillsTheBox;
    };
    const Drawn calls[] = {{"Rectangle", false},       {"Polygon", false},      {"path", false},
                           {"PatBlt", true},           {"StretchDIBits", true}, {"SetDIBitsToDevice", true},
                           {"IntersectClipRect", true}};
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Mapping", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (const Drawn& d : calls)
        for (const Mapping& m : mappings) {
            const Call* call = nullptr;
            for (const Call& c : kCalls)
                if (std::string(c.name) == d.call) call = &c;
            ASSERT_NE(call, nullptr);
            ASSERT_EQ(StartPage(dc), 1);
            SelectClipRgn(dc, nullptr);
            Apply(dc, m);
            if (std::string(d.call) == "SetDIBitsToDevice") {
                const BlackDib dib(40, 40);
                ASSERT_EQ(SetDIBitsToDevice(dc, m.logical.left, m.logical.top, 40, 40, 0, 0, 0, 40,
                                            dib.bits.data(), dib.Info(), DIB_RGB_COLORS),
                          40);
            } else if (std::string(d.call) == "IntersectClipRect") {
                POINT all[2] = {{0, 0}, {100, 100}};
                ASSERT_EQ(
                    IntersectClipRect(dc, m.logical.left, m.logical.top, m.logical.right, m.logical.bottom),
                    SIMPLEREGION);
                ASSERT_TRUE(DPtoLP(dc, all, 2));
                ASSERT_TRUE(
                    PatBlt(dc, all[0].x, all[0].y, all[1].x - all[0].x, all[1].y - all[0].y, BLACKNESS));
            } else {
                ASSERT_TRUE(call->draw(dc, m.logical)) << m.name << " " << d.call;
            }
            ASSERT_EQ(EndPage(dc), 1);
        }
    ASSERT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    std::vector<std::string> pages;
    const std::string job = w32test::PortBytes(u"Test");
    for (size_t at = job.find("rows"); at != std::string::npos; at = job.find("rows", at + 1))
        pages.push_back(job.substr(at, job.find('\n', at) - at));
    const size_t n = std::size(mappings);
    ASSERT_EQ(pages.size(), std::size(calls) * n);
    std::string box = "rows";
    for (int y = 0; y < 100; ++y)
        box += y >= 31 && y < 71 ? " 40" : " 0";
    for (size_t i = 0; i < std::size(calls); ++i) {
        if (calls[i].fillsTheBox) {
            EXPECT_EQ(pages[i * n], box) << calls[i].call;
        }
        for (size_t k = 1; k < n; ++k)
            EXPECT_EQ(pages[i * n + k], pages[i * n]) << calls[i].call << " " << mappings[k].name;
    }
}

} // namespace
