// Bit-block transfers of an application on a printer DC: PatBlt and
// StretchDIBits. Each becomes the engine's call of the graphics library
// (DrvBitBlt, DrvCopyBits, DrvStretchBlt) when the surface hooks it, else
// the engine's own drawing, with a source bitmap made from the DIB, its
// colour translation, the DC's brush and the DC's clip. On a banded surface
// the transfer is recorded and played again for every band, moved by the
// band's origin.
#include "engine/brushes.h"

#include "engine/clip.h"
#include "engine/surfaces.h"
#include "gdi/dib.h"
#include "gdi/mapping.h"
#include "gdi/printdc.h"
#include "kernel/kernel_internal.h"

#include <w32/kernel.h>
#include <w32/testing/engine.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

template <typename F> F Ddi(PrinterDC* dc, ULONG index) {
    return reinterpret_cast<F>(dc->ddi[index]);
}

FLONG Hooks(PrinterDC* dc) {
    auto* s = engine::SurfaceFromHandle(dc->hsurf);
    return s ? s->hooks : 0;
}

bool UsesSource(ULONG rop3) {
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}

// The DC's clip region in page coordinates.
struct DcClip {
    bool clipped = false;
    std::vector<RECTL> rects;
    ULONG id = 0;
};

DcClip ClipOf(PrinterDC* dc) {
    return DcClip{dc->clipped, dc->clip, dc->clipId};
}

RECTL Moved(const RECTL& r, POINTL origin) {
    return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

bool Inside(const RECTL& r, const RECTL& bounds) {
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
           r.bottom <= bounds.bottom;
}

// The clip a driver is handed for a transfer to the ordered rectangle dest
// on target: the DC's clip moved by the band origin and cut to the
// surface's part of the page. No clip is trivial only while the
// destination lies on that part; beyond it its rectangle is the clip. False
// when nothing of the clip is left there.
bool MakeSurfaceClip(PrinterDC* dc, const DcClip& dcClip, POINTL origin, const SURFOBJ* target,
                     const RECTL& dest, engine::Clip& clip) {
    const RECTL bounds = SurfaceBounds(dc, target, origin);
    if (!dcClip.clipped) {
        if (Inside(dest, bounds)) {
            engine::InitClip(clip, {});
        } else {
            engine::InitClip(clip, {bounds});
            clip.co.iUniq = 0;
        }
        return true;
    }
    bool whole = true;
    for (const RECTL& r : dcClip.rects)
        whole = whole && Inside(Moved(r, origin), bounds);
    std::vector<RECTL> cut = ClipOnSurface(dc, dcClip.rects, target, origin);
    if (cut.empty()) return false;
    engine::InitClip(clip, cut);
    // A region cut differently on each band is not the DC's region.
    clip.co.iUniq = whole ? dcClip.id : 0;
    return true;
}

// The brush keeps the page's origin: on a band it lies at the band
// origin's opposite.
BOOL CallBitBlt(PrinterDC* dc, SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* dest,
                POINTL* from, BRUSHOBJ* brush, ROP4 rop4, POINTL origin) {
    POINTL brushOrigin{-origin.x, -origin.y};
    auto fn = Ddi<PFN_DrvBitBlt>(dc, INDEX_DrvBitBlt);
    if (fn && (Hooks(dc) & HOOK_BITBLT))
        return fn(target, source, nullptr, clip, xlo, dest, from, nullptr, brush, &brushOrigin, rop4);
    return EngBitBlt(target, source, nullptr, clip, xlo, dest, from, nullptr, brush, &brushOrigin, rop4);
}

// A DIB and what it is drawn with.
struct DibTransfer {
    PixelBytes bits;
    std::vector<ULONG> palette; // 0x00BBGGRR, the device's colours
    ULONG format = 0;
    LONG width = 0, height = 0; // height: rows, top-down when topDown
    bool topDown = false;
    LONG rowBytes = 0;
    RECTL dest{};   // may be given right to left or bottom to top
    RECTL source{}; // in top-down rows; may be reversed likewise
    ULONG rop3 = 0xCC;
    ULONG stretchMode = COLORONCOLOR; // the DC's when the transfer was made
    DcClip clip;
    std::function<BRUSHOBJ*(SURFOBJ*)> brush;
};

ULONG PixelIndex(const BYTE* row, LONG x, int bits) {
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        return 0;
    }
}

void SetPixelIndex(BYTE* row, LONG x, int bits, ULONG v) {
    if (bits == 1) {
        if (v) row[x >> 3] |= BYTE(0x80 >> (x & 7));
    } else if (bits == 4) {
        row[x >> 1] |= BYTE((x & 1) ? (v & 0x0F) : (v & 0x0F) << 4);
    }
}

// The part `part` of the source rectangle resampled (nearest pixel) to a
// width x height destination of the given direction: a top-down bitmap of
// the source's format whose pixel (0, 0) is the destination's pixel
// (part.left, part.top).
HBITMAP Resample(SURFOBJ* src, const RECTL& from, LONG width, LONG height, bool mirrorX, bool mirrorY,
                 const RECTL& part) {
    HBITMAP out = EngCreateBitmap(SIZEL{part.right - part.left, part.bottom - part.top}, 0,
                                  src->iBitmapFormat, BMF_TOPDOWN, nullptr);
    SURFOBJ* so = out ? EngLockSurface(reinterpret_cast<HSURF>(out)) : nullptr;
    if (!so) return out;
    const int bits = int(engine::BitsPerPixel(src->iBitmapFormat));
    const LONG sw = from.right - from.left, sh = from.bottom - from.top;
    for (LONG y = part.top; y < part.bottom; ++y) {
        LONG sy = from.top + LONG(int64_t(mirrorY ? height - 1 - y : y) * sh / height);
        const BYTE* in = static_cast<const BYTE*>(src->pvScan0) + ptrdiff_t(sy) * src->lDelta;
        BYTE* to = static_cast<BYTE*>(so->pvScan0) + ptrdiff_t(y - part.top) * so->lDelta;
        for (LONG x = part.left; x < part.right; ++x) {
            LONG sx = from.left + LONG(int64_t(mirrorX ? width - 1 - x : x) * sw / width);
            if (bits < 8)
                SetPixelIndex(to, x - part.left, bits, PixelIndex(in, sx, bits));
            else
                memcpy(to + ptrdiff_t(x - part.left) * (bits / 8), in + ptrdiff_t(sx) * (bits / 8),
                       size_t(bits / 8));
        }
    }
    EngUnlockSurface(so);
    return out;
}

// One axis of a transfer, cut to the DIB's pixels [0, limit). The
// destination pixels [dest0, dest1) take the source pixels [source0,
// source1); either pair may run from its far end, and when exactly one does
// the picture is mirrored. Destination pixel i (counted from the near end,
// from the far end when mirrored) takes source pixel i x source size /
// destination size. The cut keeps the destination pixels whose source pixel
// lies on the DIB and the source pixels they take, each pair in its own
// direction: every kept pixel stays in its place and, at whole-number
// scales, keeps its source pixel. False when no destination pixel is left.
bool CutAxisToDib(LONG& dest0, LONG& dest1, LONG& source0, LONG& source1, LONG limit) {
    const int64_t d = std::min(dest0, dest1), n = std::abs(int64_t(dest1) - dest0);
    const int64_t s = std::min(source0, source1), m = std::abs(int64_t(source1) - source0);
    if (n == 0 || m == 0) return false;
    const bool mirror = (dest1 < dest0) != (source1 < source0);
    const int64_t k0 = std::max<int64_t>(0, -s), k1 = std::min<int64_t>(m, limit - s);
    if (k0 >= k1) return false;
    // The first destination offset whose source offset reaches k.
    auto reach = [n, m](int64_t k) { return (k * n + m - 1) / m; };
    const int64_t i0 = mirror ? n - reach(k1) : reach(k0);
    const int64_t i1 = mirror ? n - reach(k0) : reach(k1);
    if (i0 >= i1) return false;
    const LONG first = LONG(d + i0), last = LONG(d + i1);
    if (dest1 < dest0)
        dest0 = last, dest1 = first;
    else
        dest0 = first, dest1 = last;
    if (source1 < source0)
        source0 = LONG(s + k1), source1 = LONG(s + k0);
    else
        source0 = LONG(s + k0), source1 = LONG(s + k1);
    return true;
}

// Cuts the transfer's source to the DIB, and its destination with it: a
// graphics library is handed a source rectangle that lies within the source
// surface. False when nothing of the source lies on the DIB.
bool CutToDib(DibTransfer& t) {
    return CutAxisToDib(t.dest.left, t.dest.right, t.source.left, t.source.right, t.width) &&
           CutAxisToDib(t.dest.top, t.dest.bottom, t.source.top, t.source.bottom, t.height);
}

BOOL PlayDib(PrinterDC* dc, const DibTransfer& t, SURFOBJ* target, POINTL origin) {
    HBITMAP hb = EngCreateBitmap(SIZEL{t.width, t.height}, t.rowBytes, t.format, t.topDown ? BMF_TOPDOWN : 0,
                                 const_cast<BYTE*>(t.bits.data()));
    SURFOBJ* src = hb ? EngLockSurface(reinterpret_cast<HSURF>(hb)) : nullptr;
    if (!src) {
        if (hb) EngDeleteSurface(reinterpret_cast<HSURF>(hb));
        return FALSE;
    }
    engine::Xlate xlate;
    engine::InitXlate(xlate, t.format, t.palette, false);
    RECTL dest = Moved(t.dest, origin);
    const RECTL ordered{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                        std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)};
    engine::Clip clip;
    if (!MakeSurfaceClip(dc, t.clip, origin, target, ordered, clip)) {
        EngUnlockSurface(src);
        EngDeleteSurface(reinterpret_cast<HSURF>(hb));
        return TRUE;
    }
    BRUSHOBJ* brush = t.brush ? t.brush(target) : nullptr;
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const LONG sw = t.source.right - t.source.left, sh = t.source.bottom - t.source.top;
    const ROP4 rop4 = ROP4(t.rop3 | t.rop3 << 8);
    BOOL ok = FALSE;
    if (dw == sw && dh == sh && dw > 0 && dh > 0) {
        POINTL from{t.source.left, t.source.top};
        auto copy = Ddi<PFN_DrvCopyBits>(dc, INDEX_DrvCopyBits);
        if (t.rop3 == 0xCC && copy && (Hooks(dc) & HOOK_COPYBITS))
            ok = copy(target, src, &clip.co, &xlate.xo, &dest, &from);
        else if (t.rop3 == 0xCC && !(Hooks(dc) & HOOK_BITBLT))
            ok = EngCopyBits(target, src, &clip.co, &xlate.xo, &dest, &from);
        else
            ok = CallBitBlt(dc, target, src, &clip.co, &xlate.xo, &dest, &from, brush, rop4, origin);
    } else if (t.rop3 == 0xCC) {
        COLORADJUSTMENT ca{};
        ca.caSize = sizeof ca;
        POINTL htOrigin{-origin.x, -origin.y}; // the page's origin on the band
        RECTL from = t.source;
        auto stretch = Ddi<PFN_DrvStretchBlt>(dc, INDEX_DrvStretchBlt);
        if (stretch && (Hooks(dc) & HOOK_STRETCHBLT))
            ok = stretch(target, src, nullptr, &clip.co, &xlate.xo, &ca, &htOrigin, &dest, &from, nullptr,
                         t.stretchMode);
        else
            ok = EngStretchBlt(target, src, nullptr, &clip.co, &xlate.xo, &ca, &htOrigin, &dest, &from,
                               nullptr, t.stretchMode);
    } else {
        // Other raster operations: the engine stretches the source to the
        // destination's size first, then transfers it unstretched. Only the
        // part of the destination on the target (a band of a banded page)
        // and inside the clip is stretched and transferred.
        const RECTL from{std::min(t.source.left, t.source.right), std::min(t.source.top, t.source.bottom),
                         std::max(t.source.left, t.source.right), std::max(t.source.top, t.source.bottom)};
        RECTL shown = Intersect(ordered, RECTL{0, 0, target->sizlBitmap.cx, target->sizlBitmap.cy});
        if (clip.co.iDComplexity != DC_TRIVIAL) shown = Intersect(shown, clip.co.rclBounds);
        ok = TRUE;
        if (shown.left < shown.right && shown.top < shown.bottom) {
            const RECTL part{shown.left - ordered.left, shown.top - ordered.top, shown.right - ordered.left,
                             shown.bottom - ordered.top};
            HBITMAP stretched =
                Resample(src, from, ordered.right - ordered.left, ordered.bottom - ordered.top,
                         (dw < 0) != (sw < 0), (dh < 0) != (sh < 0), part);
            SURFOBJ* so = stretched ? EngLockSurface(reinterpret_cast<HSURF>(stretched)) : nullptr;
            ok = FALSE;
            if (so) {
                POINTL zero{0, 0};
                ok = CallBitBlt(dc, target, so, &clip.co, &xlate.xo, &shown, &zero, brush, rop4, origin);
                EngUnlockSurface(so);
            }
            if (stretched) EngDeleteSurface(reinterpret_cast<HSURF>(stretched));
        }
    }
    if (brush) w32test::DeleteBrush(brush);
    EngUnlockSurface(src);
    EngDeleteSurface(reinterpret_cast<HSURF>(hb));
    return ok;
}

// The device rectangle (x, y, w, h) filled with the DC's brush.
BOOL PatBltOnDevice(PrinterDC* dc, LONG x, LONG y, LONG w, LONG h, ULONG rop3) {
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    if (w == 0 || h == 0) return TRUE;
    if (dc->clipped && dc->clip.empty()) return TRUE;
    // A hollow brush gives the pattern nothing to paint.
    if (UsesPattern(rop3) && HollowBrush(dc)) return TRUE;
    const RECTL rect{x, y, x + w, y + h};
    const DcClip clip = ClipOf(dc);
    auto brush = CaptureBrush(dc);
    return Draw(dc,
                [dc, rect, clip, brush, rop3](SURFOBJ* target, POINTL origin) {
                    RECTL dest = Moved(rect, origin);
                    w32::engine::Clip co;
                    if (!MakeSurfaceClip(dc, clip, origin, target, dest, co)) return;
                    BRUSHOBJ* bo = brush(target);
                    CallBitBlt(dc, target, nullptr, &co.co, nullptr, &dest, nullptr, bo,
                               ROP4(rop3 | rop3 << 8), origin);
                    if (bo) w32test::DeleteBrush(bo);
                })
               ? TRUE
               : FALSE;
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

// The logical rectangle's corners on the device; a side reversed there
// (a mapping with y upwards) is ordered.
W32API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    PrinterDC* dc = FromHandle(hdc);
    const ULONG rop3 = (rop >> 16) & 0xFF;
    if (!dc || !dc->inPage || UsesSource(rop3)) return Fail(ERROR_INVALID_PARAMETER);
    const POINTL a = ToDevice(dc, x, y), b = ToDevice(dc, x + w, y + h);
    return PatBltOnDevice(dc, a.x, a.y, b.x - a.x, b.y - a.y, rop3);
}

// The destination's corners on the device as they come: a side the mapping
// reverses mirrors the picture.
W32API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                                const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_PARAMETER, 0);
    const POINTL a = ToDevice(dc, xDest, yDest), b = ToDevice(dc, xDest + DestWidth, yDest + DestHeight);
    return StretchDibToDevice(hdc, RECTL{a.x, a.y, b.x, b.y}, xSrc, ySrc, SrcWidth, SrcHeight, lpBits, lpbmi,
                              iUsage, rop);
}

int w32::gdi::StretchDibToDevice(HDC hdc, const RECTL& dest, int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                                 const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inPage || !lpBits || !lpbmi || iUsage != DIB_RGB_COLORS)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    // The header, its masks and colour table, then the bits, each read as
    // far as the header says it reaches.
    DibHeader h;
    DibPixels pixels;
    if (!ReadDibHeader(lpbmi, &h) || !ReadDibPixels(h, lpBits, &pixels))
        return Fail(ERROR_INVALID_PARAMETER, 0);
    auto t = std::make_shared<DibTransfer>();
    t->format = pixels.format;
    t->width = h.width;
    t->height = h.height;
    t->topDown = h.topDown;
    t->rowBytes = pixels.rowBytes;
    t->bits = std::move(pixels.bits);
    t->palette = std::move(h.palette);
    // The source rectangle counts rows from the bottom of a bottom-up DIB.
    const LONG top = t->topDown ? ySrc : t->height - ySrc - SrcHeight;
    t->source = RECTL{xSrc, top, xSrc + SrcWidth, top + SrcHeight};
    t->dest = dest;
    t->rop3 = (rop >> 16) & 0xFF;
    t->stretchMode = ULONG(dc->stretchMode);
    t->clip = ClipOf(dc);
    t->brush = CaptureBrush(dc);
    const int lines = SrcHeight < 0 ? -SrcHeight : SrcHeight;
    if (dc->clipped && dc->clip.empty()) return lines;
    if (UsesPattern(t->rop3) && HollowBrush(dc)) return lines;
    if (!UsesSource(t->rop3)) {
        return PatBltOnDevice(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                              t->rop3)
                   ? lines
                   : 0;
    }
    // The destination pixels whose source lies beyond the DIB keep what
    // they have.
    if (!CutToDib(*t)) return lines;
    return Draw(dc, [dc, t](SURFOBJ* target, POINTL origin) { PlayDib(dc, *t, target, origin); }) ? lines : 0;
}
