// Brush objects and colour translations of the engine, with the brush
// services a graphics library calls: the realization memory the engine keeps
// for a brush, the realization on first use through the driver's
// DrvRealizeBrush, and the original colour of a solid brush.
#include "engine/brushes.h"

#include "engine/surfaces.h"
#include "engine/live_objects.h"
#include "machine/machine.h"

#include <w32/kernel.h>
#include <w32/testing/engine.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <cstring>
#include <new>
#include <unordered_set>

namespace w32::engine {
namespace {

constexpr uint32_t kBrushMagic = 0x48535242; // "BRSH"
constexpr uint32_t kXlateMagic = 0x54414C58; // "XLAT"

LiveSet& LiveBrushes() {
    static LiveSet live;
    return live;
}

// The hatch index the engine gives a pattern brush: past the hatch styles
// and the solid and dithered colour kinds of its brushes.
constexpr ULONG kPatternHatchIndex = 12;

std::atomic<int> g_realizations{0};

void ResetBrushes() {
    g_realizations = 0;
}

const bool kRegistered = machine::RegisterPart({"engine-brushes", ResetBrushes, nullptr, nullptr, nullptr});

// The engine's 8 x 8 hatch bitmaps, one byte a row, most significant bit
// leftmost; set bits are the hatch lines.
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}, // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // backward diagonal
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08}, // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // diagonal cross
};

Brush* NewBrush() {
    auto* b = new (std::nothrow) Brush;
    if (!b) return nullptr;
    AddLive(LiveBrushes(), &b->xlate, kXlateMagic);
    return AddLive(LiveBrushes(), b, kBrushMagic);
}

// An engine bitmap holding a copy of rows (first row first).
HSURF NewPatternSurface(ULONG format, LONG width, LONG height, bool topDown, const BYTE* rows, size_t size) {
    HSURF h = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{width, height}, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    SURFOBJ* so = h ? EngLockSurface(h) : nullptr;
    if (!so) return h;
    memcpy(so->pvBits, rows, size < so->cjBits ? size : so->cjBits);
    EngUnlockSurface(so);
    return h;
}

// A brush the driver realizes when it is first used: a hatch or a pattern
// (hatch index past the hatch styles) over the pattern's bitmap and colour
// translation.
Brush* NewRealizedBrush(ULONG hatch, SURFOBJ* target, PFN_DrvRealizeBrush realize, ULONG format, LONG width,
                        LONG height, bool topDown, const BYTE* rows, size_t size,
                        const std::vector<ULONG>& palette, bool trivial) {
    Brush* b = NewBrush();
    if (!b) return nullptr;
    b->bo.iSolidColor = 0xFFFFFFFF;
    b->hatch = hatch;
    b->target = target;
    b->realize = realize;
    b->pattern = NewPatternSurface(format, width, height, topDown, rows, size);
    InitXlate(b->xlate, format, palette, trivial);
    return b;
}

} // namespace

void InitXlate(Xlate& x, ULONG sourceFormat, const std::vector<ULONG>& palette, bool trivial) {
    x.sourceFormat = sourceFormat;
    x.sourcePalette = palette;
    x.table.clear();
    x.xo = XLATEOBJ{};
    x.xo.iUniq = 1;
    x.xo.iSrcType = PAL_INDEXED;
    x.xo.iDstType = PAL_RGB;
    if (trivial) {
        x.xo.flXlate = XO_TRIVIAL;
        return;
    }
    const bool indexed = sourceFormat == BMF_1BPP || sourceFormat == BMF_4BPP || sourceFormat == BMF_8BPP;
    if (!indexed) {
        x.xo.iSrcType = sourceFormat == BMF_16BPP ? PAL_BITFIELDS : PAL_BGR;
        return;
    }
    // The device is RGB: the table holds the palette's colours.
    x.table = palette;
    for (ULONG& c : x.table)
        c &= 0xFFFFFF;
    x.xo.flXlate = XO_TABLE;
    x.xo.cEntries = ULONG(x.table.size());
    x.xo.pulXlate = x.table.data();
}

Xlate* XlateFromObject(XLATEOBJ* xo) {
    return FindLive<Xlate>(LiveBrushes(), xo, kXlateMagic);
}

ULONG TranslateColor(const Xlate& x, ULONG pixel) {
    if (x.xo.flXlate & XO_TRIVIAL) return pixel;
    if (x.xo.flXlate & XO_TABLE) return pixel < x.table.size() ? x.table[pixel] : 0;
    if (x.sourceFormat == BMF_16BPP) {
        const ULONG r = (pixel >> 10) & 31, g = (pixel >> 5) & 31, b = pixel & 31;
        return (r << 3) | (g << 3) << 8 | (b << 3) << 16;
    }
    // Blue in the low byte: swap red and blue.
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

Brush* BrushFromObject(BRUSHOBJ* bo) {
    return FindLive<Brush>(LiveBrushes(), bo, kBrushMagic);
}

} // namespace w32::engine

using namespace w32::engine;

W32API PVOID WINAPI BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    Brush* b = BrushFromObject(pbo);
    if (!b || cj == 0 || cj > 0x10000000u) return nullptr;
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return nullptr;
    // A new realization replaces the one allocated before.
    b->realization.assign(cj, 0);
    b->allocated = true;
    return b->realization.data();
}

W32API PVOID WINAPI BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    if (!pbo) return nullptr;
    if (pbo->pvRbrush) return pbo->pvRbrush;
    Brush* b = BrushFromObject(pbo);
    if (!b || pbo->iSolidColor != 0xFFFFFFFF || !b->realize) return nullptr;
    SURFOBJ* pattern = b->pattern ? EngLockSurface(b->pattern) : nullptr;
    ++g_realizations;
    b->allocated = false;
    const BOOL ok = b->realize(pbo, b->target, pattern, nullptr, &b->xlate.xo, b->hatch);
    if (pattern) EngUnlockSurface(pattern);
    if (!ok || !b->allocated) {
        // A failed realization leaves the brush unrealized.
        b->realization.clear();
        pbo->pvRbrush = nullptr;
        return nullptr;
    }
    pbo->pvRbrush = b->realization.data();
    return pbo->pvRbrush;
}

W32API ULONG WINAPI BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) {
    if (!pbo) return 0xFFFFFFFF;
    Brush* b = BrushFromObject(pbo);
    if (!b) return pbo->iSolidColor;
    return pbo->iSolidColor == 0xFFFFFFFF ? 0xFFFFFFFF : b->rgb;
}

namespace w32test {

BRUSHOBJ* NewSolidBrush(ULONG rgb, ULONG deviceColor) {
    Brush* b = NewBrush();
    if (!b) return nullptr;
    b->rgb = rgb;
    b->bo.iSolidColor = deviceColor == 0xFFFFFFFF ? rgb : deviceColor;
    return &b->bo;
}

BRUSHOBJ* NewHatchBrush(ULONG style, ULONG foreground, ULONG background, SURFOBJ* target,
                        PFN_DrvRealizeBrush realize) {
    if (style >= HS_DDI_MAX) return nullptr;
    BYTE rows[8 * 4] = {};
    for (int r = 0; r < 8; ++r)
        rows[r * 4] = kHatchRows[style][r];
    Brush* b = NewRealizedBrush(style, target, realize, BMF_1BPP, 8, 8, true, rows, sizeof rows,
                                {background, foreground}, false);
    return b ? &b->bo : nullptr;
}

BRUSHOBJ* NewPatternBrush(const BrushPattern& pattern, SURFOBJ* target, PFN_DrvRealizeBrush realize) {
    if (BitsPerPixel(pattern.format) == 0 || pattern.width <= 0 || pattern.height <= 0) return nullptr;
    Brush* b = NewRealizedBrush(kPatternHatchIndex, target, realize, pattern.format, pattern.width,
                                pattern.height, pattern.topDown, pattern.bits.data(), pattern.bits.size(),
                                pattern.palette, pattern.trivial);
    return b ? &b->bo : nullptr;
}

namespace {

// A brush of the 8 x 8 1-bit halftone of rgb's gray over the palette's black
// and white (index 1 white when the palette does not say): a pixel is the
// lighter colour where the gray passes the engine's dither threshold.
BRUSHOBJ* NewHalftoneBrush(ULONG rgb, const std::vector<ULONG>& palette, SURFOBJ* target,
                           PFN_DrvRealizeBrush realize) {
    const ULONG gray = GreyOf(rgb);
    const bool whiteFirst = !palette.empty() && (palette[0] & 0xFFFFFF) == 0xFFFFFF;
    BYTE rows[8 * 4] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if ((int(gray * 64 / 256) > DitherThreshold(x, y)) != whiteFirst) rows[y * 4] |= BYTE(0x80 >> x);
    std::vector<ULONG> colors = palette;
    if (colors.size() < 2) colors = {0x000000, 0xFFFFFF};
    Brush* b = NewRealizedBrush(kPatternHatchIndex, target, realize, BMF_1BPP, 8, 8, true, rows, sizeof rows,
                                colors, false);
    if (b) b->rgb = rgb;
    return b ? &b->bo : nullptr;
}

} // namespace

BRUSHOBJ* NewDeviceSolidBrush(ULONG rgb, DHPDEV dhpdev, const DEVINFO& info, PFN_DrvDitherColor dither,
                              SURFOBJ* target, PFN_DrvRealizeBrush realize) {
    rgb &= 0xFFFFFF;
    const ULONG bits = BitsPerPixel(info.iDitherFormat);
    const bool asks = (info.flGraphicsCaps & (GCAPS_COLOR_DITHER | GCAPS_MONO_DITHER)) != 0;
    if (!dither || !asks || info.cxDither == 0 || info.cyDither == 0 || bits == 0) return NewSolidBrush(rgb);
    std::vector<ULONG> palette;
    if (const Palette* p = PaletteFromHandle(info.hpalDefault)) palette = p->colors;
    for (ULONG c : palette)
        if ((c & 0xFFFFFF) == rgb) return NewSolidBrush(rgb);
    const size_t rowBytes = (size_t(info.cxDither) * bits + 31) / 32 * 4;
    std::vector<ULONG> dithered(rowBytes * info.cyDither / 4, 0);
    const ULONG mode = info.iDitherFormat == BMF_1BPP ? DM_MONOCHROME : DM_DEFAULT;
    switch (dither(dhpdev, mode, rgb, dithered.data())) {
    case DCR_DRIVER: {
        Brush* b = NewRealizedBrush(kPatternHatchIndex, target, realize, info.iDitherFormat, info.cxDither,
                                    info.cyDither, true, reinterpret_cast<const BYTE*>(dithered.data()),
                                    dithered.size() * 4, palette, palette.empty());
        if (b) b->rgb = rgb;
        return b ? &b->bo : nullptr;
    }
    case DCR_HALFTONE:
        if (info.iDitherFormat == BMF_1BPP) return NewHalftoneBrush(rgb, palette, target, realize);
        return NewSolidBrush(rgb);
    default:
        return NewSolidBrush(rgb);
    }
}

namespace {

// The engine's own picture of a brush whose pattern is 1 bit a pixel in two
// colours (its translation's two entries) on a device that dithers: each
// bit painted as a solid brush of its colour is realized there, a 32-bit
// tile over the pattern and the dithers together. Null where neither colour
// is dithered (the engine paints the pattern's colours as they are) or the
// tile would pass 256 x 256 pixels.
HSURF DitheredTile(Brush& b, DHPDEV dhpdev, const DEVINFO& info, PFN_DrvDitherColor dither, SURFOBJ* target) {
    if (!b.pattern || b.xlate.sourceFormat != BMF_1BPP || b.xlate.table.size() != 2) return nullptr;
    BRUSHOBJ* colors[2] = {NewDeviceSolidBrush(b.xlate.table[0], dhpdev, info, dither, target, nullptr),
                           NewDeviceSolidBrush(b.xlate.table[1], dhpdev, info, dither, target, nullptr)};
    SURFOBJ* bits = EngLockSurface(b.pattern);
    LONG width = bits ? std::max<LONG>(bits->sizlBitmap.cx, 1) : 1;
    LONG height = bits ? std::max<LONG>(bits->sizlBitmap.cy, 1) : 1;
    bool dithered = false;
    for (BRUSHOBJ* c : colors) {
        const Brush* cb = BrushFromObject(c);
        if (!cb || !cb->pattern) continue;
        SURFOBJ* so = EngLockSurface(cb->pattern);
        if (!so) continue;
        dithered = true;
        width = std::lcm(width, std::max<LONG>(so->sizlBitmap.cx, 1));
        height = std::lcm(height, std::max<LONG>(so->sizlBitmap.cy, 1));
        EngUnlockSurface(so);
    }
    HSURF painted = nullptr;
    if (bits && dithered && colors[0] && colors[1] && width <= 256 && height <= 256) {
        painted = reinterpret_cast<HSURF>(
            EngCreateBitmap(SIZEL{width, height}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* so = painted ? EngLockSurface(painted) : nullptr;
        if (so) {
            const BrushTile tiles[2] = {{colors[0], nullptr}, {colors[1], nullptr}};
            for (LONG y = 0; y < height; ++y) {
                const BYTE* row =
                    static_cast<const BYTE*>(bits->pvScan0) + (y % bits->sizlBitmap.cy) * bits->lDelta;
                for (LONG x = 0; x < width; ++x) {
                    const LONG px = x % bits->sizlBitmap.cx;
                    const int bit = (row[px >> 3] >> (7 - (px & 7))) & 1;
                    const ULONG rgb =
                        tiles[bit].Present() ? tiles[bit].At(x, y) : colors[bit]->iSolidColor & 0xFFFFFF;
                    SetPixelRgb(so, x, y, rgb);
                }
            }
            EngUnlockSurface(so);
        }
    }
    if (bits) EngUnlockSurface(bits);
    for (BRUSHOBJ* c : colors)
        if (c) DeleteBrush(c);
    return painted;
}

} // namespace

BRUSHOBJ* NewDeviceHatchBrush(ULONG style, ULONG foreground, ULONG background, DHPDEV dhpdev,
                              const DEVINFO& info, PFN_DrvDitherColor dither, SURFOBJ* target,
                              PFN_DrvRealizeBrush realize) {
    BRUSHOBJ* hatch = NewHatchBrush(style, foreground, background, target, realize);
    // 0 bits the background's colour, 1 bits the foreground's.
    if (Brush* b = BrushFromObject(hatch)) b->painted = DitheredTile(*b, dhpdev, info, dither, target);
    return hatch;
}

BRUSHOBJ* NewDevicePatternBrush(const BrushPattern& pattern, DHPDEV dhpdev, const DEVINFO& info,
                                PFN_DrvDitherColor dither, SURFOBJ* target, PFN_DrvRealizeBrush realize) {
    BRUSHOBJ* brush = NewPatternBrush(pattern, target, realize);
    if (Brush* b = BrushFromObject(brush))
        if (!pattern.trivial) b->painted = DitheredTile(*b, dhpdev, info, dither, target);
    return brush;
}

BRUSHOBJ* NewDeviceTextBrush(ULONG rgb, DHPDEV dhpdev, const DEVINFO& info, PFN_DrvDitherColor dither,
                             SURFOBJ* target) {
    rgb &= 0xFFFFFF;
    BRUSHOBJ* solid = NewSolidBrush(rgb);
    Brush* b = BrushFromObject(solid);
    BRUSHOBJ* device = b ? NewDeviceSolidBrush(rgb, dhpdev, info, dither, target, nullptr) : nullptr;
    if (device && device->iSolidColor == 0xFFFFFFFF) {
        const BrushTile tile(device, nullptr);
        SURFOBJ* pattern = nullptr;
        if (tile.Present()) {
            const Brush* db = BrushFromObject(device);
            pattern = EngLockSurface(db->painted ? db->painted : db->pattern);
        }
        if (pattern) {
            const SIZEL size = pattern->sizlBitmap;
            EngUnlockSurface(pattern);
            b->painted = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
            if (SURFOBJ* so = b->painted ? EngLockSurface(b->painted) : nullptr) {
                for (LONG y = 0; y < size.cy; ++y)
                    for (LONG x = 0; x < size.cx; ++x)
                        SetPixelRgb(so, x, y, tile.At(x, y));
                EngUnlockSurface(so);
            }
        }
    }
    if (device) DeleteBrush(device);
    return solid;
}

void DeleteBrush(BRUSHOBJ* brush) {
    Brush* b = BrushFromObject(brush);
    if (!b) return;
    if (b->pattern) EngDeleteSurface(b->pattern);
    if (b->painted) EngDeleteSurface(b->painted);
    LiveBrushes().Erase(&b->xlate);
    DeleteLive(LiveBrushes(), b);
}

int BrushRealizations() {
    (void)kRegistered;
    return g_realizations;
}

} // namespace w32test
