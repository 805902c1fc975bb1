// The engine's text services as a graphics library meets them: realized
// fonts of the built-in font (metrics, transform, glyph bits and outlines),
// string enumeration, EngTextOut drawing glyphs into a bitmap, the
// Unicode-to-ANSI conversion; and the path brackets and DIB read-back of a
// memory DC with which a library renders glyph outlines itself.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class EngineText : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
    static LOGFONTW Logical(const std::u16string& face, LONG height, LONG escapement = 0) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfEscapement = escapement;
        lf.lfWeight = FW_BOLD;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        face.copy(lf.lfFaceName, LF_FACESIZE - 1);
        return lf;
    }
};

bool Ink(const GLYPHBITS* gb, LONG x, LONG y) {
    const LONG stride = (gb->sizlBitmap.cx + 7) >> 3;
    return (gb->aj[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1;
}

TEST_F(EngineText, FontMetricsTransformAndGlyphs) {
    FONTOBJ* font = w32test::NewFont(Logical(u"Arial", -100), SIZE{600, 600});
    const IFIMETRICS* ifi = FONTOBJ_pifi(font);
    ASSERT_NE(ifi, nullptr);
    const auto* family =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
    EXPECT_EQ(std::u16string(family), u"Arial");
    EXPECT_EQ(ifi->jWinCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(ifi->usWinWeight, FW_BOLD);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);

    // The em becomes the cell height: 100 pixels, 1600 in 28.4.
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    ASSERT_NE(xo, nullptr);
    POINTL em{0, 2048}, out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &em, &out));
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 1600);
    POINTL back{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(xo, XF_INV_FXTOL, 1, &out, &back));
    EXPECT_EQ(back.y, 2048);
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, nullptr), ULONG(GX_SCALE));

    // "A" in its 50 x 100 cell, baseline at 80; bold thickens by a pixel.
    // Its bits are its black box: from the cap height (10 pixels under the
    // cell's top) down to the baseline, from the left leg to the right one,
    // the origin the box's top-left corner from the glyph origin.
    HGLYPH a = u'A';
    PVOID data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &a, &data), 1u);
    const GLYPHDATA* gd = static_cast<GLYPHDATA*>(data);
    const GLYPHBITS* gb = gd->gdf.pgb;
    ASSERT_NE(gb, nullptr);
    EXPECT_EQ(gb->sizlBitmap.cx, 46);
    EXPECT_EQ(gb->sizlBitmap.cy, 70);
    EXPECT_EQ(gb->ptlOrigin.x, 0);
    EXPECT_EQ(gb->ptlOrigin.y, -70);
    EXPECT_TRUE(Ink(gb, 25, 2)) << "the apex bar, on the box's top rows";
    EXPECT_TRUE(Ink(gb, 1, 60)) << "the left leg";
    EXPECT_TRUE(Ink(gb, 45, 69)) << "the right leg, to the box's corner";
    EXPECT_FALSE(Ink(gb, 25, 60)) << "between the legs";
    EXPECT_EQ(gd->rclInk.left, 0);
    EXPECT_EQ(gd->rclInk.top, -70);
    EXPECT_EQ(gd->rclInk.right, 46);
    EXPECT_EQ(gd->rclInk.bottom, 0);
    EXPECT_EQ(gd->fxInkTop, 70 * 16) << "above the baseline";
    EXPECT_EQ(gd->fxInkBottom, 0);
    EXPECT_EQ(gd->fxD, 50 * 16) << "the advance is the cell's";
    // The outline covers exactly the ink: its bounds are the black box.
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &a, &data), 1u);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(static_cast<GLYPHDATA*>(data)->gdf.ppo, &bounds);
    EXPECT_EQ(bounds.xLeft, 0);
    EXPECT_EQ(bounds.yTop, -70 * 16);
    EXPECT_EQ(bounds.xRight, 46 * 16);
    EXPECT_EQ(bounds.yBottom, 0);

    // Glyphs whose ink starts lower or further right, or that have none.
    struct Glyph {
        char16_t c;
        POINTL origin;
        SIZEL size;
    } const glyphs[] = {
        {u'x', {0, -50}, {46, 50}}, // x-height
        {u'.', {9, -20}, {20, 20}}, // on the baseline, from the second design column
        {u'-', {0, -40}, {46, 10}}, // a bar over the baseline
        {u' ', {0, 0}, {1, 1}},     // no ink: one blank pixel at the origin
    };
    for (const Glyph& g : glyphs) {
        HGLYPH hg = g.c;
        ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &data), 1u);
        const GLYPHBITS* bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
        EXPECT_EQ(bits->ptlOrigin.x, g.origin.x) << char(g.c);
        EXPECT_EQ(bits->ptlOrigin.y, g.origin.y) << char(g.c);
        EXPECT_EQ(bits->sizlBitmap.cx, g.size.cx) << char(g.c);
        EXPECT_EQ(bits->sizlBitmap.cy, g.size.cy) << char(g.c);
        if (g.c == u' ') {
            EXPECT_FALSE(Ink(bits, 0, 0));
        }
    }
    w32test::DeleteFont(font);
    EXPECT_EQ(FONTOBJ_pifi(font), nullptr) << "a deleted font answers nothing";
}

TEST_F(EngineText, EscapementTurnsTheBaselineCounterClockwise) {
    FONTOBJ* font = w32test::NewFont(Logical(u"Arial", -100, 900), SIZE{600, 600});
    POINTL v{10000, 0}, out{};
    ASSERT_TRUE(XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(font), XF_LTOL, 1, &v, &out));
    EXPECT_EQ(out.x, 0);
    EXPECT_LT(out.y, 0) << "upwards on the page";
    EXPECT_EQ(XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), nullptr), ULONG(GX_GENERAL));
    w32test::DeleteFont(font);
}

TEST_F(EngineText, StringsAreEnumeratedInBatchesUnlessTheyCarryPositions) {
    const std::u16string text(20, u'x');
    std::vector<POINTL> origins;
    for (LONG i = 0; i < 20; ++i)
        origins.push_back(POINTL{i * 10, 50});
    STROBJ* str = w32test::NewString(text, origins, false);
    EXPECT_EQ(str->pgp, nullptr);
    std::vector<ULONG> counts;
    STROBJ_vEnumStart(str);
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    bool more = true;
    while (more) {
        more = STROBJ_bEnum(str, &count, &glyphs);
        counts.push_back(count);
        ASSERT_NE(glyphs, nullptr);
        EXPECT_EQ(glyphs[0].ptl.x, LONG((counts.size() - 1) * 80));
    }
    EXPECT_EQ(counts, (std::vector<ULONG>{8, 8, 4}));
    w32test::DeleteString(str);
    str = w32test::NewString(text, origins, true);
    ASSERT_NE(str->pgp, nullptr);
    EXPECT_FALSE(STROBJ_bEnum(str, &count, &glyphs));
    EXPECT_EQ(count, 20u);
    EXPECT_EQ(glyphs, str->pgp);
    w32test::DeleteString(str);
}

TEST_F(EngineText, EngTextOutDrawsGlyphsWithinTheClip) {
    HBITMAP hb = EngCreateBitmap(SIZEL{120, 120}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hb));
    ASSERT_NE(so, nullptr);
    RECTL all{0, 0, 120, 120};
    EngEraseSurface(so, &all, 0xFFFFFF);
    FONTOBJ* font = w32test::NewFont(Logical(u"Arial", -100), SIZE{600, 600});
    STROBJ* str = w32test::NewString(u"AA", {POINTL{0, 80}, POINTL{60, 80}}, false);
    CLIPOBJ* clip = w32test::NewRectClip({RECTL{0, 0, 55, 120}});
    BRUSHOBJ* black = w32test::NewSolidBrush(0);
    ASSERT_TRUE(EngTextOut(so, str, font, clip, nullptr, nullptr, black, nullptr, nullptr, 0x0D0D));
    auto pixel = [&](LONG x, LONG y) {
        ULONG v;
        std::memcpy(&v, static_cast<BYTE*>(so->pvScan0) + y * so->lDelta + x * 4, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(1, 70), 0u) << "the first A's left leg";
    EXPECT_EQ(pixel(25, 70), 0xFFFFFFu);
    EXPECT_EQ(pixel(61, 70), 0xFFFFFFu) << "the second A lies outside the clip";
    w32test::DeleteBrush(black);
    w32test::DeleteClip(clip);
    w32test::DeleteString(str);
    w32test::DeleteFont(font);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(hb));
}

// A band of a banded page, drawn with the string and the underline moved by
// the band's origin, holds exactly the page's rows: glyphs and bars that
// straddle the band's edges or reach past the page's sides are cut there.
TEST_F(EngineText, EngTextOutIntoABandDrawsThePagesRows) {
    constexpr LONG kWidth = 100, kHeight = 120, kBand = 40;
    FONTOBJ* font = w32test::NewFont(Logical(u"Arial", -100), SIZE{600, 600});
    BRUSHOBJ* black = w32test::NewSolidBrush(0);
    // Returns the rows of a surface of `rows` rows whose top is page row `top`.
    auto draw = [&](LONG top, LONG rows) {
        HBITMAP hb = EngCreateBitmap(SIZEL{kWidth, rows}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(hb));
        RECTL all{0, 0, kWidth, rows};
        EngEraseSurface(so, &all, 0xFFFFFF);
        STROBJ* str = w32test::NewString(u"AW", {POINTL{-20, 80 - top}, POINTL{60, 110 - top}}, false);
        RECTL extra[] = {{-5, 95 - top, 90, 99 - top}, {0, 0, 0, 0}};
        EXPECT_TRUE(EngTextOut(so, str, font, nullptr, extra, nullptr, black, nullptr, nullptr, 0x0D0D));
        std::vector<BYTE> bytes(static_cast<BYTE*>(so->pvScan0),
                                static_cast<BYTE*>(so->pvScan0) + size_t(so->lDelta) * size_t(rows));
        w32test::DeleteString(str);
        EngUnlockSurface(so);
        EngDeleteSurface(reinterpret_cast<HSURF>(hb));
        return bytes;
    };
    const std::vector<BYTE> page = draw(0, kHeight);
    const size_t rowBytes = page.size() / kHeight;
    for (LONG top : {0L, 37L, 50L, 90L}) {
        const LONG rows = std::min(kBand, kHeight - top);
        const std::vector<BYTE> band = draw(top, kBand);
        EXPECT_TRUE(std::equal(band.begin(), band.begin() + ptrdiff_t(rowBytes) * rows,
                               page.begin() + ptrdiff_t(rowBytes) * top))
            << "band from row " << top;
    }
    w32test::DeleteBrush(black);
    w32test::DeleteFont(font);
}

TEST_F(EngineText, UnicodeToMultiByteN) {
    char out[4] = {};
    ULONG n = 0;
    const WCHAR a[] = u"あ";
    EngUnicodeToMultiByteN(out, 2, &n, a, 2);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(BYTE(out[0]), 0x82);
    EXPECT_EQ(BYTE(out[1]), 0xA0);
    const WCHAR e[] = u"\u00E9";
    EngUnicodeToMultiByteN(out, 2, &n, e, 2);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(out[0], '?') << "no code in code page 932";
    EngUnicodeToMultiByteN(out, 1, &n, a, 2);
    EXPECT_EQ(n, 1u) << "cut to the buffer";
}

// A closed figure through a path bracket, filled white on a black
// monochrome bitmap, read back as a bottom-up 1-bit DIB.
TEST_F(EngineText, PathBracketOnAMemoryDCAndOneBitRead) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bm = CreateBitmap(16, 8, 1, 1, nullptr);
    ASSERT_NE(bm, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    ASSERT_TRUE(BeginPath(dc));
    SelectObject(dc, GetStockObject(WHITE_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SetPolyFillMode(dc, WINDING);
    MoveToEx(dc, 2, 1, nullptr);
    const POINT square[] = {{6, 1}, {6, 5}, {2, 5}};
    ASSERT_TRUE(PolylineTo(dc, square, 3));
    ASSERT_TRUE(CloseFigure(dc));
    ASSERT_TRUE(EndPath(dc));
    ASSERT_TRUE(StrokeAndFillPath(dc));
    EXPECT_FALSE(StrokeAndFillPath(dc)) << "the path is used up";
    SelectObject(dc, old);
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = 16;
    info.header.biHeight = 8;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    BYTE rows[8 * 4] = {};
    EXPECT_EQ(GetDIBits(dc, bm, 0, 8, rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 8);
    EXPECT_EQ(info.colors[1].rgbRed, 0xFF);
    auto bit = [&](int x, int y) { return (rows[(7 - y) * 4 + x / 8] >> (7 - x % 8)) & 1; };
    EXPECT_EQ(bit(4, 3), 1) << "inside";
    EXPECT_EQ(bit(2, 1), 1) << "the outline";
    EXPECT_EQ(bit(10, 3), 0) << "outside";
    EXPECT_EQ(bit(4, 7), 0);
    DeleteObject(bm);
    DeleteDC(dc);
}

} // namespace
