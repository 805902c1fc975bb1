// Text the engine draws into engine bitmaps (raster mode, and drivers that
// do not hook text).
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

// Only the glyph's rows and columns that lie on the surface (a band of a
// banded page) are looked at.
void DrawGlyph(SURFOBJ* pso, CLIPOBJ* pco, const GLYPHBITS* gb, POINTL at, ULONG rgb) {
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
            if (ClipContains(pco, px, py)) SetPixelRgb(pso, px, py, rgb);
        }
    }
}

} // namespace

// The opaque rectangle is painted with the opaque brush (PATCOPY), then each
// glyph's image in the foreground colour, then the extra rectangles
// (underline and strike-out, ended by an all-zero rectangle).
W32API BOOL WINAPI EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                              RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX) {
    if (!pso || !pso->pvScan0) return FALSE;
    if (prclOpaque && pboOpaque &&
        !EngBitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, nullptr,
                   0xF0F0))
        return FALSE;
    const ULONG rgb = BrushRgb(pboFore);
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
                if (gb) DrawGlyph(pso, pco, gb, glyphs[i].ptl, rgb);
            }
        }
    }
    for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) {
        const LONG top = std::max<LONG>(r->top, 0), bottom = std::min(r->bottom, pso->sizlBitmap.cy);
        const LONG left = std::max<LONG>(r->left, 0), right = std::min(r->right, pso->sizlBitmap.cx);
        for (LONG y = top; y < bottom; ++y)
            for (LONG x = left; x < right; ++x)
                if (ClipContains(pco, x, y)) SetPixelRgb(pso, x, y, rgb);
    }
    return TRUE;
}
