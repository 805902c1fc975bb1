// Text the engine draws into engine bitmaps (raster mode, and drivers that
// do not hook text).
#include "engine/clip.h"
#include "engine/surfaces.h"

#include <w32/engine.h>

namespace {

using namespace w32::engine;

ULONG BrushRgb(BRUSHOBJ* brush) {
    if (!brush) return 0;
    const ULONG rgb = BRUSHOBJ_ulGetBrushColor(brush);
    if (rgb != 0xFFFFFFFF) return rgb & 0xFFFFFF;
    return brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor & 0xFFFFFF : 0;
}

bool Inside(SURFOBJ* pso, CLIPOBJ* pco, LONG x, LONG y) {
    return x >= 0 && y >= 0 && x < pso->sizlBitmap.cx && y < pso->sizlBitmap.cy && ClipContains(pco, x, y);
}

void DrawGlyph(SURFOBJ* pso, CLIPOBJ* pco, const GLYPHBITS* gb, POINTL at, ULONG rgb) {
    const LONG stride = (gb->sizlBitmap.cx + 7) >> 3;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y)
        for (LONG x = 0; x < gb->sizlBitmap.cx; ++x) {
            if (!((gb->aj[y * stride + (x >> 3)] >> (7 - (x & 7))) & 1)) continue;
            const LONG px = at.x + gb->ptlOrigin.x + x, py = at.y + gb->ptlOrigin.y + y;
            if (Inside(pso, pco, px, py)) SetPixelRgb(pso, px, py, rgb);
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
    for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r)
        for (LONG y = r->top; y < r->bottom; ++y)
            for (LONG x = r->left; x < r->right; ++x)
                if (Inside(pso, pco, x, y)) SetPixelRgb(pso, x, y, rgb);
    return TRUE;
}
