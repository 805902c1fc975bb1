// Text the engine draws into engine bitmaps (raster mode, and drivers that
// do not hook text).
#include "engine/brushes.h"
#include "engine/clip.h"
#include "engine/surfaces.h"

#include <w32/engine.h>

#include <algorithm>
#include <cstdint>

namespace {

using namespace w32::engine;

ULONG BrushRgb(BRUSHOBJ* brush) {
    if (!brush) return 0;
    const ULONG rgb = BRUSHOBJ_ulGetBrushColor(brush);
    if (rgb != 0xFFFFFFFF) return rgb & 0xFFFFFF;
    return brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor & 0xFFFFFF : 0;
}

// The foreground's colour at a pixel: its own, or where the device dithers
// it (a pattern brush), the pattern's from the brush origin.
struct Foreground {
    ULONG rgb;
    const BrushTile& tile;
    ULONG At(LONG x, LONG y) const { return tile.Present() ? tile.At(x, y) & 0xFFFFFF : rgb; }
};

// Only the glyph's rows and columns that lie on the surface (a band of a
// banded page) are looked at.
void DrawGlyph(SURFOBJ* pso, CLIPOBJ* pco, const GLYPHBITS* gb, POINTL at, const Foreground& fore) {
    const LONG stride = (gb->sizlBitmap.cx + 7) >> 3;
    const int64_t ox = int64_t(at.x) + gb->ptlOrigin.x, oy = int64_t(at.y) + gb->ptlOrigin.y;
    const LONG top = LONG(std::max<int64_t>(0, -oy));
    const LONG bottom = LONG(std::min<int64_t>(gb->sizlBitmap.cy, pso->sizlBitmap.cy - oy));
    const LONG left = LONG(std::max<int64_t>(0, -ox));
    const LONG right = LONG(std::min<int64_t>(gb->sizlBitmap.cx, pso->sizlBitmap.cx - ox));
    for (LONG y = top; y < bottom; ++y) {
        const BYTE* bits = gb->aj + ptrdiff_t(y) * stride;
        const LONG py = LONG(oy + y);
        for (LONG x = left; x < right; ++x) {
            if (!((bits[x >> 3] >> (7 - (x & 7))) & 1)) continue;
            const LONG px = LONG(ox + x);
            if (ClipContains(pco, px, py)) SetPixelRgb(pso, px, py, fore.At(px, py));
        }
    }
}

} // namespace

// The opaque rectangle is painted with the opaque brush (PATCOPY), then each
// glyph's image in the foreground colour, then the extra rectangles
// (underline and strike-out, ended by an all-zero rectangle).
W32API BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                              RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                              MIX) {
    if (!pso || !pso->pvScan0) return FALSE;
    if (prclOpaque && pboOpaque &&
        !EngBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg,
                   0xF0F0))
        return FALSE;
    const BrushTile tile(pboFore, pptlOrg);
    const Foreground fore{BrushRgb(pboFore), tile};
    if (pstro && pfo) {
        STROBJ_vEnumStart(pstro);
        bool more = true;
        while (more) {
            ULONG count = 0;
            GLYPHPOS* glyphs = nullptr;
            more = STROBJ_bEnum(pstro, &count, &glyphs);
            for (ULONG i = 0; glyphs && i < count; ++i) {
                HGLYPH hg = glyphs[i].hg;
                PVOID data = nullptr;
                if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || !data) continue;
                const GLYPHBITS* gb = static_cast<GLYPHDATA*>(data)->gdf.pgb;
                if (gb) DrawGlyph(pso, pco, gb, glyphs[i].ptl, fore);
            }
        }
    }
    for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) {
        const LONG top = std::max<LONG>(r->top, 0), bottom = std::min(r->bottom, pso->sizlBitmap.cy);
        const LONG left = std::max<LONG>(r->left, 0), right = std::min(r->right, pso->sizlBitmap.cx);
        for (LONG y = top; y < bottom; ++y)
            for (LONG x = left; x < right; ++x)
                if (ClipContains(pco, x, y)) SetPixelRgb(pso, x, y, fore.At(x, y));
    }
    return TRUE;
}
