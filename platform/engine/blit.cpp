// The engine's own drawing into engine bitmaps: bit-block transfers with a
// raster operation, copies, stretched copies and gradient fills. Pixels are
// handled as 0x00BBGGRR; 1-bit bitmaps are black (0) and white (1).
#include "engine/brushes.h"
#include "engine/clip.h"
#include "engine/surfaces.h"

#include <w32/kernel.h>

#include <algorithm>

namespace w32::engine {
namespace {

constexpr uint32_t kClipMagic = 0x50494C43; // "CLIP"

// Applies a ternary raster operation bit by bit: bit (P*4 + S*2 + D) of the
// code gives the result for those inputs.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        ULONG term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

ULONG SourceColor(SURFOBJ* src, XLATEOBJ* xlo, LONG x, LONG y) {
    if (xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate &&
        (src->iBitmapFormat == BMF_1BPP || src->iBitmapFormat == BMF_8BPP)) {
        const auto* row = static_cast<const BYTE*>(src->pvScan0) + y * src->lDelta;
        ULONG index = src->iBitmapFormat == BMF_1BPP ? ((row[x >> 3] >> (7 - (x & 7))) & 1) : row[x];
        if (index < xlo->cEntries) return xlo->pulXlate[index] & 0xFFFFFF;
    }
    return GetPixelRgb(src, x, y);
}

bool Drawable(SURFOBJ* so) {
    return so && so->pvScan0 && BitsPerPixel(so->iBitmapFormat) != 0;
}

// The target rectangle, ordered and cut to the surface.
RECTL CutToSurface(const RECTL& r, const SURFOBJ* so) {
    RECTL c{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
    c.left = std::max<LONG>(c.left, 0);
    c.top = std::max<LONG>(c.top, 0);
    c.right = std::min<LONG>(c.right, so->sizlBitmap.cx);
    c.bottom = std::min<LONG>(c.bottom, so->sizlBitmap.cy);
    return c;
}

bool InSource(const SURFOBJ* so, LONG x, LONG y) {
    return x >= 0 && y >= 0 && x < so->sizlBitmap.cx && y < so->sizlBitmap.cy;
}

LONG Wrap(LONG v, LONG n) {
    const LONG r = v % n;
    return r < 0 ? r + n : r;
}

// The bitmap of a hatched or pattern brush, locked while a transfer tiles it
// from the brush origin.
class BrushTile {
  public:
    BrushTile(BRUSHOBJ* brush, const POINTL* origin) {
        if (!brush || brush->iSolidColor != 0xFFFFFFFF) return;
        brush_ = BrushFromObject(brush);
        if (!brush_ || !brush_->pattern) return;
        so_ = EngLockSurface(brush_->pattern);
        if (so_ && (!Drawable(so_) || so_->sizlBitmap.cx <= 0 || so_->sizlBitmap.cy <= 0)) {
            EngUnlockSurface(so_);
            so_ = nullptr;
        }
        if (origin) origin_ = *origin;
    }
    ~BrushTile() {
        if (so_) EngUnlockSurface(so_);
    }
    BrushTile(const BrushTile&) = delete;
    BrushTile& operator=(const BrushTile&) = delete;

    bool Present() const { return so_ != nullptr; }
    ULONG At(LONG x, LONG y) const {
        const LONG px = Wrap(x - origin_.x, so_->sizlBitmap.cx);
        const LONG py = Wrap(y - origin_.y, so_->sizlBitmap.cy);
        return SourceColor(so_, &brush_->xlate.xo, px, py);
    }

  private:
    Brush* brush_ = nullptr;
    SURFOBJ* so_ = nullptr;
    POINTL origin_{0, 0};
};

// Stretches the source rectangle onto the target rectangle (nearest pixel),
// combining source, brush and target with the raster operation's low byte.
// A hatched or pattern brush is tiled from the brush origin (the target's
// (0, 0) when none is given).
BOOL StretchRop(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* prclDest, RECTL* prclSrc,
                BRUSHOBJ* brush, BYTE rop, const POINTL* brushOrigin = nullptr) {
    if (!Drawable(dst) || !prclDest) return FALSE;
    bool useSrc = ((rop >> 2) & 0x33) != (rop & 0x33);
    if (useSrc && (!Drawable(src) || !prclSrc)) return FALSE;
    ULONG pat = brush && brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor & 0xFFFFFF : 0;
    const bool usePattern = ((rop >> 4) & 0x0F) != (rop & 0x0F);
    BrushTile tile(usePattern ? brush : nullptr, brushOrigin);
    LONG dw = prclDest->right - prclDest->left, dh = prclDest->bottom - prclDest->top;
    if (dw == 0 || dh == 0) return TRUE;
    LONG sw = useSrc ? prclSrc->right - prclSrc->left : 0, sh = useSrc ? prclSrc->bottom - prclSrc->top : 0;
    RECTL cut = CutToSurface(*prclDest, dst);
    for (LONG y = cut.top; y < cut.bottom; ++y) {
        for (LONG x = cut.left; x < cut.right; ++x) {
            if (!ClipContains(clip, x, y)) continue;
            ULONG s = 0;
            if (useSrc) {
                LONG sx = prclSrc->left + LONG((int64_t(x - prclDest->left) * sw) / dw);
                LONG sy = prclSrc->top + LONG((int64_t(y - prclDest->top) * sh) / dh);
                if (!InSource(src, sx, sy)) continue;
                s = SourceColor(src, xlo, sx, sy);
            }
            if (tile.Present()) pat = tile.At(x, y);
            ULONG d = GetPixelRgb(dst, x, y);
            SetPixelRgb(dst, x, y, Rop3(rop, pat, s, d));
        }
    }
    return TRUE;
}

} // namespace

void InitClip(Clip& clip, const std::vector<RECTL>& rects) {
    clip.magic = kClipMagic;
    clip.rects = rects;
    clip.next = 0;
    clip.co.iDComplexity = rects.empty() ? DC_TRIVIAL : rects.size() == 1 ? DC_RECT : DC_COMPLEX;
    clip.co.iFComplexity = rects.size() == 1 ? FC_RECT : FC_COMPLEX;
    clip.co.iMode = TC_RECTANGLES;
    if (!rects.empty()) {
        RECTL b = rects[0];
        for (const RECTL& r : rects) {
            b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
            b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
        }
        clip.co.rclBounds = b;
    }
}

Clip* ClipFromObject(CLIPOBJ* co) {
    auto* c = reinterpret_cast<Clip*>(co);
    return c && c->magic == kClipMagic ? c : nullptr;
}

bool ClipContains(CLIPOBJ* co, LONG x, LONG y) {
    if (!co || co->iDComplexity == DC_TRIVIAL) return true;
    const RECTL& b = co->rclBounds;
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
    if (co->iDComplexity == DC_RECT) return true;
    Clip* c = ClipFromObject(co);
    if (!c) return true;
    for (const RECTL& r : c->rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

} // namespace w32::engine

using namespace w32::engine;

W32API BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             RECTL* prclTrg, POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL* pptlBrush,
                             ROP4 rop4) {
    if (!prclTrg) return FALSE;
    RECTL src{};
    if (pptlSrc) {
        src = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclTrg->right - prclTrg->left),
               pptlSrc->y + (prclTrg->bottom - prclTrg->top)};
    }
    return StretchRop(psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc ? &src : nullptr, pbo, BYTE(rop4 & 0xFF),
                      pptlBrush);
}

W32API BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclDest, POINTL* pptlSrc) {
    if (!pptlSrc) return FALSE;
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                     0xCCCC);
}

W32API BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
    return StretchRop(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, nullptr, 0xCC);
}

W32API BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*,
                                    ULONG, BRUSHOBJ* pbo, DWORD rop4) {
    return StretchRop(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pbo, BYTE(rop4 & 0xFF));
}

W32API BOOL WINAPI EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex,
                                   ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL*,
                                   ULONG ulMode) {
    if (!Drawable(psoDest) || !pVertex || !pMesh || !prclExtents) return FALSE;
    auto color = [](const TRIVERTEX& v) {
        return ULONG(v.Red >> 8) | ULONG(v.Green >> 8) << 8 | ULONG(v.Blue >> 8) << 16;
    };
    auto mix = [](ULONG a, ULONG b, LONG num, LONG den) {
        ULONG out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            LONG ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
            out |= ULONG(ca + (cb - ca) * num / (den ? den : 1)) << sh;
        }
        return out;
    };
    for (ULONG m = 0; m < nMesh; ++m) {
        if (ulMode == GRADIENT_FILL_RECT_H || ulMode == GRADIENT_FILL_RECT_V) {
            const auto& gr = static_cast<GRADIENT_RECT*>(pMesh)[m];
            if (gr.UpperLeft >= nVertex || gr.LowerRight >= nVertex) return FALSE;
            const TRIVERTEX &a = pVertex[gr.UpperLeft], &b = pVertex[gr.LowerRight];
            RECTL r = CutToSurface({a.x, a.y, b.x, b.y}, psoDest);
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) {
                    if (!ClipContains(pco, x, y)) continue;
                    ULONG c = ulMode == GRADIENT_FILL_RECT_H ? mix(color(a), color(b), x - a.x, b.x - a.x)
                                                             : mix(color(a), color(b), y - a.y, b.y - a.y);
                    SetPixelRgb(psoDest, x, y, c);
                }
        } else if (ulMode == GRADIENT_FILL_TRIANGLE) {
            // Triangles are filled with the mean of their corner colours.
            const auto& gt = static_cast<GRADIENT_TRIANGLE*>(pMesh)[m];
            if (gt.Vertex1 >= nVertex || gt.Vertex2 >= nVertex || gt.Vertex3 >= nVertex) return FALSE;
            const TRIVERTEX *v1 = &pVertex[gt.Vertex1], *v2 = &pVertex[gt.Vertex2],
                            *v3 = &pVertex[gt.Vertex3];
            ULONG c = mix(mix(color(*v1), color(*v2), 1, 2), color(*v3), 1, 3);
            RECTL r = CutToSurface({std::min({v1->x, v2->x, v3->x}), std::min({v1->y, v2->y, v3->y}),
                                    std::max({v1->x, v2->x, v3->x}), std::max({v1->y, v2->y, v3->y})},
                                   psoDest);
            auto side = [](const TRIVERTEX* p, const TRIVERTEX* q, LONG x, LONG y) {
                return int64_t(q->x - p->x) * (y - p->y) - int64_t(q->y - p->y) * (x - p->x);
            };
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) {
                    int64_t s1 = side(v1, v2, x, y), s2 = side(v2, v3, x, y), s3 = side(v3, v1, x, y);
                    bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
                    if (inside && ClipContains(pco, x, y)) SetPixelRgb(psoDest, x, y, c);
                }
        } else {
            return FALSE;
        }
    }
    return TRUE;
}

W32API ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG) {
    Clip* c = ClipFromObject(pco);
    if (!c) return pco && pco->iDComplexity == DC_RECT ? 1 : 0xFFFFFFFF;
    c->next = 0;
    return ULONG(c->rects.size());
}

W32API BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    auto* out = reinterpret_cast<ENUMRECTS*>(pul);
    if (!out || cj < sizeof(ENUMRECTS)) return FALSE;
    ULONG room = ULONG((cj - sizeof(ULONG)) / sizeof(RECTL));
    Clip* c = ClipFromObject(pco);
    if (!c) {
        out->c = pco && pco->iDComplexity == DC_RECT ? 1 : 0;
        if (out->c) out->arcl[0] = pco->rclBounds;
        return FALSE;
    }
    ULONG n = 0;
    while (n < room && c->next < c->rects.size())
        out->arcl[n++] = c->rects[c->next++];
    out->c = n;
    return c->next < c->rects.size();
}

W32API ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (const Xlate* x = XlateFromObject(pxlo)) return TranslateColor(*x, iColor);
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate)
        return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
    return iColor;
}

// The engine's own translations answer for their source palette
// (XO_SRCPALETTE) and for the RGB device (XO_DESTPALETTE: none); a
// translation record made by hand answers with its table.
W32API ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    if (const Xlate* x = XlateFromObject(pxlo)) {
        if (iPal != XO_SRCPALETTE) return 0;
        const std::vector<ULONG>& source = x->sourcePalette;
        if (!pPal) return ULONG(source.size());
        ULONG n = std::min(cPal, ULONG(source.size()));
        for (ULONG i = 0; i < n; ++i)
            pPal[i] = source[i];
        return n;
    }
    if (!pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return 0;
    if (!pPal) return pxlo->cEntries;
    ULONG n = std::min(cPal, pxlo->cEntries);
    for (ULONG i = 0; i < n; ++i)
        pPal[i] = pxlo->pulXlate[i];
    return n;
}
