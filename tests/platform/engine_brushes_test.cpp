// The engine's brush objects and colour translations as a graphics library
// meets them: realization on first use through the driver's
// DrvRealizeBrush, the memory the engine keeps for it, the original colour
// of a solid brush and the translation of pattern pixels.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A driver's realization as the tests observe it.
struct Seen {
    int calls = 0;
    ULONG hatch = 0;
    SURFOBJ* target = nullptr;
    SURFOBJ* pattern = nullptr;
    XLATEOBJ* xlo = nullptr;
    std::vector<ULONG> table;
    BOOL result = TRUE;
    ULONG size = 16;
};
Seen g_seen;

BOOL WINAPI Realize(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG hatch) {
    ++g_seen.calls;
    g_seen.hatch = hatch;
    g_seen.target = target;
    g_seen.pattern = pattern;
    g_seen.xlo = xlo;
    g_seen.table.clear();
    for (ULONG i = 0; xlo && (xlo->flXlate & XO_TABLE) && i < xlo->cEntries; ++i)
        g_seen.table.push_back(xlo->pulXlate[i]);
    if (!g_seen.result) return FALSE;
    auto* memory = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, g_seen.size));
    if (!memory) return FALSE;
    memory[0] = 0x5A;
    return TRUE;
}

class EngineBrushes : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        g_seen = Seen{};
        target.dhpdev = reinterpret_cast<DHPDEV>(&target);
    }
    SURFOBJ target{};
};

TEST_F(EngineBrushes, SolidBrushesGiveTheirOriginalColour) {
    BRUSHOBJ* onDevice = w32test::NewSolidBrush(0x0000FF);
    EXPECT_EQ(onDevice->iSolidColor, 0x0000FFu);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(onDevice), 0x0000FFu);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(onDevice), nullptr); // solid brushes are not realized
    BRUSHOBJ* indexed = w32test::NewSolidBrush(0x00FF00, 1);
    EXPECT_EQ(indexed->iSolidColor, 1u);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(indexed), 0x00FF00u);
    BRUSHOBJ* hatch = w32test::NewHatchBrush(HS_CROSS, 0, 0xFFFFFF, &target, Realize);
    EXPECT_EQ(hatch->iSolidColor, 0xFFFFFFFFu);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(hatch), 0xFFFFFFFFu);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(nullptr, 4), nullptr);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(nullptr), nullptr);
    for (BRUSHOBJ* b : {onDevice, indexed, hatch})
        w32test::DeleteBrush(b);
}

TEST_F(EngineBrushes, ABrushIsRealizedOnceWhenTheDriverFirstAsks) {
    BRUSHOBJ* hatch = w32test::NewHatchBrush(HS_BDIAGONAL, 0x0000FF, 0x00FF00, &target, Realize);
    EXPECT_EQ(hatch->pvRbrush, nullptr);
    auto* realized = static_cast<BYTE*>(BRUSHOBJ_pvGetRbrush(hatch));
    ASSERT_NE(realized, nullptr);
    EXPECT_EQ(realized[0], 0x5A);
    EXPECT_EQ(hatch->pvRbrush, realized);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.hatch, static_cast<ULONG>(HS_BDIAGONAL));
    EXPECT_EQ(g_seen.target, &target);
    ASSERT_NE(g_seen.pattern, nullptr);
    EXPECT_EQ(g_seen.pattern->iBitmapFormat, static_cast<ULONG>(BMF_1BPP));
    EXPECT_EQ(g_seen.table, (std::vector<ULONG>{0x00FF00, 0x0000FF})); // background, foreground
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), realized);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(w32test::BrushRealizations(), 1);
    w32test::DeleteBrush(hatch);
}

TEST_F(EngineBrushes, AFailedRealizationIsTriedAgain) {
    BRUSHOBJ* hatch = w32test::NewHatchBrush(HS_CROSS, 0, 0xFFFFFF, &target, Realize);
    g_seen.result = FALSE;
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    // The engine refuses the memory once.
    g_seen.result = TRUE;
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    EXPECT_NE(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    EXPECT_EQ(g_seen.calls, 3);
    w32test::DeleteBrush(hatch);
}

TEST_F(EngineBrushes, PatternTranslationsFollowTheSourceFormat) {
    struct Case {
        ULONG format;
        std::vector<ULONG> palette;
        ULONG pixel;
        ULONG color;
        FLONG flags;
    } cases[] = {
        {BMF_1BPP, {0x000000, 0xFFFFFF}, 1, 0xFFFFFF, XO_TABLE},
        {BMF_8BPP, {0x112233, 0x445566, 0x778899}, 2, 0x778899, XO_TABLE},
        {BMF_16BPP, {}, 0x7C00 | 0x0010, 0x8000F8, 0}, // red 31 and blue 16 of 5-5-5
        {BMF_24BPP, {}, 0x123456, 0x563412, 0},        // blue in the low byte
        {BMF_32BPP, {}, 0x00ABCDEF, 0xEFCDAB, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        w32test::BrushPattern p;
        p.format = c.format;
        p.width = 1;
        p.height = 1;
        p.bits.assign(4, 0);
        p.palette = c.palette;
        BRUSHOBJ* b = w32test::NewPatternBrush(p, &target, Realize);
        ASSERT_NE(BRUSHOBJ_pvGetRbrush(b), nullptr);
        EXPECT_GE(g_seen.hatch, static_cast<ULONG>(HS_DDI_MAX));
        ASSERT_NE(g_seen.pattern, nullptr);
        EXPECT_EQ(g_seen.pattern->iBitmapFormat, c.format);
        EXPECT_EQ(g_seen.table, c.palette);
        // The translation as the driver reads it while it realizes the brush.
        ASSERT_NE(g_seen.xlo, nullptr);
        EXPECT_EQ(g_seen.xlo->flXlate, c.flags);
        EXPECT_EQ(XLATEOBJ_iXlate(g_seen.xlo, c.pixel), c.color);
        ULONG palette[4] = {};
        EXPECT_EQ(XLATEOBJ_cGetPalette(g_seen.xlo, XO_SRCPALETTE, 0, nullptr), c.palette.size());
        EXPECT_EQ(XLATEOBJ_cGetPalette(g_seen.xlo, XO_SRCPALETTE, 4, palette), c.palette.size());
        EXPECT_EQ(std::vector<ULONG>(palette, palette + c.palette.size()), c.palette);
        EXPECT_EQ(XLATEOBJ_cGetPalette(g_seen.xlo, XO_DESTPALETTE, 4, palette), 0u);
        w32test::DeleteBrush(b);
    }
}

// What the driver's DrvDitherColor was asked and answers: a checkerboard
// (rows 0xAA and 0x55 in the first byte of each 32-bit row) and the result.
struct Dithered {
    int calls = 0;
    ULONG mode = 0xFFFFFFFF;
    ULONG rgb = 0;
    ULONG result = DCR_DRIVER;
};
Dithered g_dithered;

ULONG WINAPI Dither(DHPDEV, ULONG mode, ULONG rgb, ULONG* bits) {
    ++g_dithered.calls;
    g_dithered.mode = mode;
    g_dithered.rgb = rgb;
    for (int row = 0; row < 8; ++row)
        reinterpret_cast<BYTE*>(bits)[row * 4] = row % 2 ? 0x55 : 0xAA;
    return g_dithered.result;
}

// A solid colour is realized for the device as its capabilities ask: the
// driver's dither when they ask for dithering and it answers DCR_DRIVER
// (realized through DrvRealizeBrush as a pattern), the engine's halftone of
// the gray for DCR_HALFTONE on a 1-bit dither format, else the solid colour;
// a colour of the device's palette is never dithered. The brush painted over
// 8 x 8 pixels: how many of them are white.
TEST_F(EngineBrushes, SolidColoursAreDitheredAsTheDeviceAsks) {
    ULONG colors[2] = {0x000000, 0xFFFFFF};
    HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    ASSERT_NE(palette, nullptr);
    constexpr FLONG kDither = GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER;
    struct Case {
        const char* what;
        FLONG caps;
        USHORT size;
        ULONG format;
        ULONG answer;
        ULONG rgb;
        bool asked;
        bool solid;
        int white;
    };
    const Case cases[] = {
        {"no dithering asked", GCAPS_HALFTONE, 8, BMF_1BPP, DCR_DRIVER, 0x808080, false, true, 0},
        {"no dither size", kDither, 0, BMF_1BPP, DCR_DRIVER, 0x808080, false, true, 0},
        {"the driver's dither", kDither, 8, BMF_1BPP, DCR_DRIVER, 0x808080, true, false, 32},
        {"a mono device's dither", GCAPS_MONO_DITHER, 8, BMF_1BPP, DCR_DRIVER, 0x0000FF, true, false, 32},
        {"the engine's halftone", kDither, 8, BMF_1BPP, DCR_HALFTONE, 0x404040, true, false, 16},
        {"halftone of a 24-bit dither", kDither, 8, BMF_24BPP, DCR_HALFTONE, 0x404040, true, true, 0},
        {"solid", kDither, 8, BMF_1BPP, DCR_SOLID, 0x808080, true, true, 0},
        {"a colour of the palette", kDither, 8, BMF_1BPP, DCR_DRIVER, 0xFFFFFF, false, true, 64},
    };
    HSURF painted = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 8}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(painted);
    ASSERT_NE(so, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen = Seen{};
        g_dithered = Dithered{};
        g_dithered.result = c.answer;
        DEVINFO info{};
        info.flGraphicsCaps = c.caps;
        info.cxDither = info.cyDither = c.size;
        info.iDitherFormat = c.format;
        info.hpalDefault = palette;
        BRUSHOBJ* b = w32test::NewDeviceSolidBrush(c.rgb, target.dhpdev, info, Dither, &target, Realize);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(g_dithered.calls, c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(g_dithered.mode, ULONG(c.format == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT));
            EXPECT_EQ(g_dithered.rgb, c.rgb);
        }
        EXPECT_EQ(b->iSolidColor == 0xFFFFFFFF, !c.solid);
        if (c.solid) {
            EXPECT_EQ(b->iSolidColor, c.rgb);
        } else {
            // A pattern the driver realizes when it asks: 8 x 8, one bit a
            // pixel, over the device's palette.
            ASSERT_NE(BRUSHOBJ_pvGetRbrush(b), nullptr);
            EXPECT_EQ(g_seen.calls, 1);
            EXPECT_GE(g_seen.hatch, static_cast<ULONG>(HS_DDI_MAX));
            ASSERT_NE(g_seen.pattern, nullptr);
            EXPECT_EQ(g_seen.pattern->iBitmapFormat, ULONG(BMF_1BPP));
            EXPECT_EQ(g_seen.pattern->sizlBitmap.cx, 8);
            EXPECT_EQ(g_seen.table, (std::vector<ULONG>{0x000000, 0xFFFFFF}));
        }
        RECTL all{0, 0, 8, 8};
        ASSERT_TRUE(
            EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, b, nullptr, 0xF0F0));
        int white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const ULONG pixel = static_cast<const ULONG*>(so->pvScan0)[y * so->lDelta / 4 + x] & 0xFFFFFF;
                white += pixel == 0xFFFFFF;
            }
        EXPECT_EQ(white, c.white);
        w32test::DeleteBrush(b);
    }
    EngUnlockSurface(so);
    EngDeleteSurface(painted);
    EngDeletePalette(palette);
}

} // namespace
