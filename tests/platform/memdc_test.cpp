// Memory and window device contexts: figures, fills and blits drawn into
// bitmaps, read back pixel by pixel and written as BMP files.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/testing/gdi.h>
#include <w32/windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/platform/support/memory_dc.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000;

// A memory DC holding a white bitmap of 40 by 30 pixels.
class MemoryDc : public platformtest::MemoryDcTest {
  protected:
    MemoryDc() : MemoryDcTest(40, 30) {}
    void SetUp() override {
        MemoryDcTest::SetUp();
        if (HasFatalFailure()) return;
        const RECT all{0, 0, 40, 30};
        ASSERT_TRUE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    }
};

TEST_F(MemoryDc, RectangleOutlinesWithThePenAndFillsWithTheBrushUpToRightAndBottomExcluded) {
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(dc, red);
    ASSERT_TRUE(Rectangle(dc, 5, 5, 15, 12));
    EXPECT_EQ(GetPixel(dc, 5, 5), kBlack);   // outline, top-left
    EXPECT_EQ(GetPixel(dc, 14, 11), kBlack); // outline on right - 1, bottom - 1
    EXPECT_EQ(GetPixel(dc, 15, 11), kWhite);
    EXPECT_EQ(GetPixel(dc, 14, 12), kWhite);
    EXPECT_EQ(GetPixel(dc, 6, 6), kRed);
    EXPECT_EQ(GetPixel(dc, 13, 10), kRed);
    // Without a pen only the interior [left, right) x [top, bottom) is filled.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(dc, 20, 20, 24, 22));
    EXPECT_EQ(GetPixel(dc, 20, 20), kRed);
    EXPECT_EQ(GetPixel(dc, 23, 21), kRed);
    EXPECT_EQ(GetPixel(dc, 24, 21), kWhite);
    EXPECT_EQ(GetPixel(dc, 23, 22), kWhite);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
}

TEST_F(MemoryDc, LinesLeaveOutTheirLastPixelAndFiguresFillInside) {
    MoveToEx(dc, 0, 0, nullptr);
    ASSERT_TRUE(LineTo(dc, 10, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 9, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 10, 0), kWhite);

    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    ASSERT_TRUE(Ellipse(dc, 10, 5, 30, 25));
    EXPECT_EQ(GetPixel(dc, 20, 15), kBlue);  // centre
    EXPECT_EQ(GetPixel(dc, 11, 6), kWhite);  // corner of the bounding box
    EXPECT_EQ(GetPixel(dc, 10, 15), kBlack); // outline at the left end
    const POINT triangle[] = {{0, 29}, {8, 29}, {0, 21}};
    ASSERT_TRUE(Polygon(dc, triangle, 3));
    EXPECT_EQ(GetPixel(dc, 2, 26), kBlue);
    EXPECT_EQ(GetPixel(dc, 7, 22), kWhite);
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
}

TEST_F(MemoryDc, BlitsCombineSourceDestinationAndBrushByTheRasterOperation) {
    // Source: left half black, right half white.
    HDC src = CreateCompatibleDC(dc);
    HBITMAP sb = CreateCompatibleBitmap(src, 4, 2);
    HGDIOBJ old = SelectObject(src, sb);
    const RECT right{2, 0, 4, 2};
    FillRect(src, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    struct Case {
        DWORD rop;
        COLORREF dest, overBlack, overWhite;
    } cases[] = {
        {SRCCOPY, kRed, kBlack, kWhite},
        {SRCAND, kRed, kBlack, kRed},
        {SRCINVERT, kRed, kRed, 0xFFFF00},
        {0xE20746, kRed, kRed, kBlue}, // brush where the source is white
    };
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        const RECT area{0, 0, 4, 2};
        HBRUSH fill = CreateSolidBrush(c.dest);
        FillRect(dc, &area, fill);
        DeleteObject(fill);
        ASSERT_TRUE(BitBlt(dc, 0, 0, 4, 2, src, 0, 0, c.rop));
        EXPECT_EQ(GetPixel(dc, 0, 0), c.overBlack);
        EXPECT_EQ(GetPixel(dc, 3, 1), c.overWhite);
    }
    SelectObject(dc, oldBrush);
    DeleteObject(blue);

    // Stretched to twice the size; a source corner other than (0, 0).
    ASSERT_TRUE(StretchBlt(dc, 10, 10, 8, 4, src, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 13, 13), kBlack);
    EXPECT_EQ(GetPixel(dc, 14, 10), kWhite);
    ASSERT_TRUE(BitBlt(dc, 20, 20, 2, 1, src, 1, 0, NOTSRCCOPY));
    EXPECT_EQ(GetPixel(dc, 20, 20), kWhite);
    EXPECT_EQ(GetPixel(dc, 21, 20), kBlack);

    // A selected bitmap cannot be deleted; deselected it can.
    EXPECT_FALSE(DeleteObject(sb));
    SelectObject(src, old);
    EXPECT_TRUE(DeleteObject(sb));
    DeleteDC(src);
}

TEST_F(MemoryDc, DibSectionsShowTheirRowsInTheHeadersOrderAndBmpFilesHoldThePixels) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2; // bottom-up
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    const DWORD pixels[] = {0x00FF0000, 0x00FF0000, 0x000000FF, 0x000000FF}; // bottom red, top blue
    std::memcpy(bits, pixels, sizeof pixels);
    HDC d = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(d, dib);
    EXPECT_EQ(GetPixel(d, 0, 0), kBlue);
    EXPECT_EQ(GetPixel(d, 1, 1), kRed);
    EXPECT_EQ(GetPixel(d, 2, 0), CLR_INVALID);
    bmi.bmiHeader.biBitCount = 8;
    EXPECT_EQ(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);

    const std::string path = w32test::MachineRoot() + "/dib.bmp";
    ASSERT_TRUE(w32test::WriteBitmapFile(d, path.c_str()));
    std::vector<unsigned char> file(200);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    file.resize(std::fread(file.data(), 1, file.size(), f));
    std::fclose(f);
    ASSERT_EQ(file.size(), 54u + 2 * 8); // two rows of 6 bytes padded to 8
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[18], 2);
    EXPECT_EQ(file[28], 24);
    // The first stored row is the bottom one (red: B, G, R = 0, 0, 255).
    EXPECT_EQ(file[54], 0);
    EXPECT_EQ(file[56], 255);
    EXPECT_EQ(file[62 + 0], 255); // top row blue
    SelectObject(d, old);
    DeleteObject(dib);
    DeleteDC(d);
}

// The screen's DC (GetDC of no window) lists the machine's fonts; a null DC
// is no DC: nothing is enumerated and the result is 0.
TEST(WindowDc, TheScreensDcListsTheFontsANullDcNone) {
    w32test::StartMachine();
    struct Found {
        int calls = 0;
        BYTE charSet = 0;
    };
    const FONTENUMPROCW note = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
        auto* found = reinterpret_cast<Found*>(p);
        ++found->calls;
        found->charSet = lf->lfCharSet;
        return 1;
    };
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    Found face;
    EXPECT_EQ(EnumFontFamiliesW(screen, u"ＭＳ Ｐゴシック", note, reinterpret_cast<LPARAM>(&face)), 1);
    EXPECT_EQ(face.calls, 1);
    EXPECT_EQ(face.charSet, SHIFTJIS_CHARSET);
    Found all;
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, note, reinterpret_cast<LPARAM>(&all)), 1);
    EXPECT_GT(all.calls, 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    Found none;
    SetLastError(0);
    EXPECT_EQ(EnumFontFamiliesW(nullptr, u"ＭＳ Ｐゴシック", note, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(EnumFontFamiliesW(nullptr, nullptr, note, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(none.calls, 0);
}

TEST(WindowDc, DrawsIntoTheWindowsOwnPixelsAndRecordsInvalidations) {
    w32test::StartMachine();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"PaintTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w =
        CreateWindowExW(0, u"PaintTest", u"", WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w32test::WindowPixel(w, 0, 0), CLR_INVALID); // not drawn on yet
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    const RECT r{5, 5, 10, 8};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_BTNSHADOW + 1));
    ReleaseDC(w, dc);
    EXPECT_EQ(w32test::WindowPixel(w, 5, 5), 0x808080u);
    EXPECT_EQ(w32test::WindowPixel(w, 10, 5), kWhite);
    // A second DC sees what the first drew.
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(w, &ps), nullptr);
    EXPECT_EQ(GetPixel(ps.hdc, 9, 7), 0x808080u);
    EndPaint(w, &ps);

    w32test::ClearInvalidations();
    InvalidateRect(w, &r, FALSE);
    InvalidateRect(w, nullptr, TRUE);
    const auto seen = w32test::Invalidations();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].rect.right, 10);
    EXPECT_FALSE(seen[0].whole);
    EXPECT_TRUE(seen[1].whole);
    DestroyWindow(w);
}

// The 3 x 2 tile the brushes are made from.
constexpr std::array<std::array<COLORREF, 3>, 2> kTile = {{
    {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
    {RGB(10, 20, 30), RGB(0, 0, 0), RGB(200, 100, 50)},
}};

COLORREF TileAt(int x, int y) {
    return kTile[size_t(y % 2)][size_t(x % 3)];
}

// A pattern brush of the tile, made in a bitmap of its own which is deleted
// before the brush is used: the brush keeps its own copy.
HBRUSH TileBrush() {
    HDC tileDc = CreateCompatibleDC(nullptr);
    HBITMAP tile = CreateCompatibleBitmap(tileDc, 3, 2);
    HGDIOBJ old = SelectObject(tileDc, tile);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(tileDc, x, y, kTile[size_t(y)][size_t(x)]);
    SelectObject(tileDc, old);
    DeleteDC(tileDc);
    HBRUSH brush = CreatePatternBrush(tile);
    EXPECT_TRUE(DeleteObject(tile));
    return brush;
}

// Every pixel of the rectangle shows the tile at its own DC position.
void ExpectTiled(HDC dc, const RECT& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), TileAt(x, y)) << x << ", " << y;
}

TEST_F(MemoryDc, PatternBrushFillsTileFromTheDcOriginNotFromTheFiguresCorner) {
    HBRUSH brush = TileBrush();
    ASSERT_NE(brush, nullptr);
    // Figures starting at odd places: the tile stays aligned with (0, 0).
    const RECT filled{5, 7, 16, 12};
    ASSERT_TRUE(FillRect(dc, &filled, brush));
    ExpectTiled(dc, filled);
    EXPECT_EQ(GetPixel(dc, 4, 7), kWhite);
    EXPECT_EQ(GetPixel(dc, 16, 11), kWhite);
    EXPECT_EQ(GetPixel(dc, 5, 12), kWhite);

    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ASSERT_TRUE(PatBlt(dc, 21, 1, 7, 5, PATCOPY));
    ExpectTiled(dc, RECT{21, 1, 28, 6});
    // Without a pen a rectangle's interior is the brush's alone.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    ASSERT_TRUE(Rectangle(dc, 23, 17, 35, 26));
    ExpectTiled(dc, RECT{23, 17, 35, 26});
    EXPECT_EQ(GetPixel(dc, 35, 20), kWhite);
    // A polygon fills its inside with the tile as well.
    const POINT triangle[] = {{2, 16}, {14, 16}, {2, 28}};
    ASSERT_TRUE(Polygon(dc, triangle, 3));
    ExpectTiled(dc, RECT{3, 17, 6, 20});
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

TEST_F(MemoryDc, PatternBrushTileCombinesWithTheTargetByTheRasterOperation) {
    HBRUSH brush = TileBrush();
    ASSERT_NE(brush, nullptr);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // White XOR tile: each pixel becomes the tile's inverse.
    ASSERT_TRUE(PatBlt(dc, 0, 0, 9, 4, PATINVERT));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(GetPixel(dc, x, y), ~TileAt(x, y) & 0xFFFFFF) << x << ", " << y;
    // The same again gives white back.
    ASSERT_TRUE(PatBlt(dc, 0, 0, 9, 4, PATINVERT));
    EXPECT_EQ(GetPixel(dc, 4, 1), kWhite);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

// The pixels of a rectangle of the DC, row by row.
std::vector<COLORREF> Pixels(HDC dc, const RECT& r) {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(GetPixel(dc, x, y));
    return out;
}

// A figure filled with a hatched brush (no pen) shows the hatch PatBlt gives
// the same pixels: lines in the brush's colour on the DC's background colour,
// aligned with the DC's (0, 0), not the brush's colour all over.
TEST_F(MemoryDc, HatchedBrushesFillFiguresWithTheHatchPatBltGives) {
    struct Case {
        int style;
        int lines; // hatch pixels of every 8 x 8 square
    } const cases[] = {{HS_HORIZONTAL, 8}, {HS_VERTICAL, 8}, {HS_FDIAGONAL, 8},
                       {HS_BDIAGONAL, 8},  {HS_CROSS, 15},   {HS_DIAGCROSS, 16}};
    // A rectangle and a polygon of the square [5, 21) x [3, 19),
    // off the hatch's 8-pixel grid.
    const RECT square{5, 3, 21, 19};
    const POINT corners[] = {{5, 3}, {21, 3}, {21, 19}, {5, 19}};
    const RECT all{0, 0, 40, 30};
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    SetBkColor(dc, RGB(255, 255, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HBRUSH hatch = CreateHatchBrush(c.style, kBlue);
        ASSERT_NE(hatch, nullptr);
        HGDIOBJ oldBrush = SelectObject(dc, hatch);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(PatBlt(dc, square.left, square.top, 16, 16, PATCOPY));
        const std::vector<COLORREF> patBlt = Pixels(dc, square);
        EXPECT_EQ(std::count(patBlt.begin(), patBlt.end(), kBlue), 4 * c.lines);
        EXPECT_EQ(std::count(patBlt.begin(), patBlt.end(), RGB(255, 255, 0)), 256 - 4 * c.lines);
        for (bool polygon : {false, true}) {
            SCOPED_TRACE(polygon ? "Polygon" : "Rectangle");
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            ASSERT_TRUE(polygon ? Polygon(dc, corners, 4) : Rectangle(dc, 5, 3, 21, 19));
            EXPECT_EQ(Pixels(dc, square), patBlt);
            EXPECT_EQ(GetPixel(dc, 21, 10), kWhite);
            EXPECT_EQ(GetPixel(dc, 10, 19), kWhite);
        }
        SelectObject(dc, oldBrush);
        DeleteObject(hatch);
    }
    SelectObject(dc, oldPen);
}

// A font of the given height (device pixels) and weight.
HFONT FontOfHeight(LONG height, LONG weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    return CreateFontIndirectW(&lf);
}

// A pen, brush or font selected into a DC is not deleted while it is there:
// DeleteObject answers FALSE and the DC draws with it as before, also once an
// object of its kind has been made after it (which must not take its place).
// Selected out of the DC it is deleted, and its handle is gone.
TEST_F(MemoryDc, ASelectedPenBrushOrFontIsNotDeletedAndTheDcDrawsWithItAsBefore) {
    struct Case {
        const char* kind;
        HGDIOBJ (*make)();     // what the DC draws with
        HGDIOBJ (*makeNext)(); // one of its kind made after the refused delete
        void (*draw)(HDC);
    };
    const Case cases[] = {
        {"pen", [] { return HGDIOBJ(CreatePen(PS_SOLID, 5, kBlack)); },
         [] { return HGDIOBJ(CreatePen(PS_SOLID, 1, kBlue)); }, [](HDC d) { Rectangle(d, 8, 6, 32, 24); }},
        {"brush", [] { return HGDIOBJ(CreateSolidBrush(kRed)); },
         [] { return HGDIOBJ(CreateSolidBrush(kBlue)); }, [](HDC d) { Rectangle(d, 8, 6, 32, 24); }},
        {"font", [] { return HGDIOBJ(FontOfHeight(26, FW_BOLD)); },
         [] { return HGDIOBJ(FontOfHeight(8, FW_NORMAL)); }, [](HDC d) { TextOutW(d, 2, 2, u"W", 1); }},
    };
    const RECT all{0, 0, 40, 30};
    auto picture = [&](void (*draw)(HDC)) {
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        draw(dc);
        return Pixels(dc, all);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<COLORREF> withStock = picture(c.draw);
        HGDIOBJ object = c.make();
        ASSERT_NE(object, nullptr);
        HGDIOBJ old = SelectObject(dc, object);
        ASSERT_NE(old, nullptr);
        const std::vector<COLORREF> before = picture(c.draw);
        ASSERT_NE(before, withStock) << "the object shows in the drawing";

        EXPECT_FALSE(DeleteObject(object));
        HGDIOBJ next = c.makeNext();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(picture(c.draw), before);

        EXPECT_EQ(SelectObject(dc, old), object);
        EXPECT_EQ(picture(c.draw), withStock);
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_FALSE(DeleteObject(object)) << "already deleted";
        EXPECT_TRUE(DeleteObject(next));
    }
}

TEST_F(MemoryDc, PatternBrushNeedsABitmap) {
    SetLastError(0);
    EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    HBRUSH solid = CreateSolidBrush(0);
    EXPECT_EQ(CreatePatternBrush(reinterpret_cast<HBITMAP>(solid)), nullptr) << "a brush is no bitmap";
    DeleteObject(solid);
}

} // namespace
