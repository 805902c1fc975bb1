// Memory device contexts: CreateCompatibleDC, bitmaps to select into them
// (CreateCompatibleBitmap, CreateDIBSection, and the resource bitmaps of
// LoadBitmapW), BitBlt and StretchBlt between DCs, FillRect and FrameRect,
// GetPixel and SetPixel, and the rasteriser of the figures (Rectangle,
// Ellipse, Polygon, LineTo, ...) on DCs without a graphics library. Every
// bitmap is 32 bits per pixel; a memory DC starts with a 1 x 1 bitmap of its
// own. Window DCs (GetDC, BeginPaint) are memory DCs over a window's pixels.
#include "gdi/memdc.h"

#include "engine/clip.h"
#include "engine/surfaces.h"
#include "gdi/mapping.h"
#include "kernel/kernel_internal.h"
#include "module/bitmap.h"

#include <w32/kernel.h>
#include <w32/user.h>
#include <w32/testing/engine.h>
#include <w32/testing/gdi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

// Memory DCs: the 1 x 1 bitmap each starts with, and how often each bitmap
// is selected somewhere; both under one lock, as threads make, select into
// and delete DCs of their own at once.
std::recursive_mutex& SelectionLock() {
    static std::recursive_mutex m;
    return m;
}

std::unordered_map<const PrinterDC*, HGDIOBJ>& OwnBitmaps() {
    static std::unordered_map<const PrinterDC*, HGDIOBJ> own;
    return own;
}

std::unordered_map<HGDIOBJ, int>& Selections() {
    static std::unordered_map<HGDIOBJ, int> selected;
    return selected;
}

void DropSurface(PrinterDC* dc) {
    if (dc->surface) EngUnlockSurface(dc->surface);
    if (dc->hsurf) EngDeleteSurface(dc->hsurf);
    dc->surface = nullptr;
    dc->hsurf = nullptr;
}

// Points the DC's surface at an area of a bitmap's pixels.
bool AttachSurface(PrinterDC* dc, bitmap::Bitmap* b, RECT area) {
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, b->width);
    area.bottom = std::min<LONG>(area.bottom, b->height);
    const LONG w = std::max<LONG>(area.right - area.left, 1), h = std::max<LONG>(area.bottom - area.top, 1);
    if (area.right <= area.left || area.bottom <= area.top) area = RECT{0, 0, 0, 0};
    BYTE* first = b->bits.data();
    FLONG fl = BMF_TOPDOWN;
    if (b->bottomUp) {
        first += size_t(b->widthBytes) * size_t(b->height - area.top - h) + size_t(area.left) * 4;
        fl = 0;
    } else {
        first += size_t(b->widthBytes) * size_t(area.top) + size_t(area.left) * 4;
    }
    HBITMAP hb = EngCreateBitmap(SIZEL{w, h}, b->widthBytes, BMF_32BPP, fl, first);
    if (!hb) return false;
    DropSurface(dc);
    dc->hsurf = reinterpret_cast<HSURF>(hb);
    dc->surface = EngLockSurface(dc->hsurf);
    dc->gdiinfo.ulHorzRes = ULONG(w);
    dc->gdiinfo.ulVertRes = ULONG(h);
    dc->gdiinfo.szlPhysSize = SIZEL{w, h};
    return true;
}

HBITMAP NewBitmap(LONG width, LONG height, bool bottomUp = false) {
    if (width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000)
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto b = std::make_unique<bitmap::Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPixel = 32;
    b->widthBytes = bitmap::RowBytes(width, 32);
    b->bottomUp = bottomUp;
    b->bits.assign(size_t(b->widthBytes) * size_t(height), 0);
    return bitmap::Register(std::move(b));
}

PrinterDC* NewMemoryDC() {
    PrinterDC* dc = NewDC();
    dc->memory = true;
    dc->inPage = true;
    dc->gdiinfo.ulTechnology = 1; // DT_RASDISPLAY
    dc->gdiinfo.cBitsPixel = 32;
    dc->gdiinfo.cPlanes = 1;
    dc->gdiinfo.ulLogPixelsX = dc->gdiinfo.ulLogPixelsY = 96;
    return dc;
}

void MarkSelected(HGDIOBJ b, int delta) {
    std::lock_guard lock(SelectionLock());
    auto& s = Selections();
    if ((s[b] += delta) <= 0) s.erase(b);
}

// A binary raster operation: bit (P * 2 + D) of (code - 1) gives the result.
ULONG Rop2(int code, ULONG p, ULONG d) {
    const int t = code - 1;
    ULONG r = 0;
    for (int i = 0; i < 4; ++i)
        if (t & (1 << i)) r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

struct Plotter {
    SURFOBJ* so;
    const RasterFigure& f;
    bool Inside(LONG x, LONG y) const {
        if (x < 0 || y < 0 || x >= so->sizlBitmap.cx || y >= so->sizlBitmap.cy) return false;
        if (!f.clipped) return true;
        for (const RECTL& r : f.clip)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    }
    void Plot(LONG x, LONG y, COLORREF color) const {
        if (!Inside(x, y)) return;
        engine::SetPixelRgb(so, x, y, Rop2(f.rop2, color & 0xFFFFFF, engine::GetPixelRgb(so, x, y)));
    }
};

struct Pt {
    double x, y;
};

// The figures of the records as point lists (curves flattened), each with
// whether it is closed.
std::vector<std::pair<std::vector<Pt>, bool>> Figures(const std::vector<engine::PathRecord>& records) {
    std::vector<std::pair<std::vector<Pt>, bool>> out;
    for (const engine::PathRecord& r : records) {
        if ((r.flags & PD_BEGINSUBPATH) || out.empty()) out.push_back({{}, false});
        auto& pts = out.back().first;
        std::vector<Pt> in;
        for (const POINTFIX& p : r.points)
            in.push_back(Pt{p.x / 16.0, p.y / 16.0});
        size_t i = 0;
        if (r.flags & PD_BEZIERS) {
            // A new figure starts at the record's first point; a continued
            // one at the figure's last point.
            if (pts.empty() && !in.empty()) pts.push_back(in[i++]);
            for (; i + 2 < in.size(); i += 3) {
                const Pt p0 = pts.back(), p1 = in[i], p2 = in[i + 1], p3 = in[i + 2];
                for (int k = 1; k <= 16; ++k) {
                    const double t = k / 16.0, u = 1 - t;
                    pts.push_back(Pt{
                        u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
                }
            }
        } else {
            for (; i < in.size(); ++i)
                pts.push_back(in[i]);
        }
        if (r.flags & PD_CLOSEFIGURE) out.back().second = true;
    }
    return out;
}

void FillFigures(const Plotter& plot, const std::vector<std::pair<std::vector<Pt>, bool>>& figures) {
    double top = 1e9, bottom = -1e9;
    for (const auto& [pts, closed] : figures)
        for (const Pt& p : pts)
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    if (top > bottom) return;
    const LONG y0 = std::max<LONG>(0, LONG(std::floor(top))),
               y1 = std::min<LONG>(plot.so->sizlBitmap.cy, LONG(std::ceil(bottom)));
    for (LONG y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        std::vector<std::pair<double, int>> cross; // x, direction
        for (const auto& [pts, closed] : figures) {
            for (size_t i = 0; i < pts.size(); ++i) {
                const Pt a = pts[i], b = pts[(i + 1) % pts.size()];
                if ((a.y <= yc) == (b.y <= yc)) continue;
                cross.push_back({a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
            }
        }
        std::sort(cross.begin(), cross.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
            wind += cross[i].second;
            const bool inside = plot.f.winding ? wind != 0 : (i % 2) == 0;
            if (!inside) continue;
            // Pixels whose centres lie between the two crossings.
            const LONG xa = LONG(std::ceil(cross[i].first - 0.5)),
                       xb = LONG(std::ceil(cross[i + 1].first - 0.5));
            for (LONG x = std::max<LONG>(xa, 0); x < xb && x < plot.so->sizlBitmap.cx; ++x)
                plot.Plot(x, y, plot.f.fillAt ? plot.f.fillAt(x, y) : plot.f.fillColor);
        }
    }
}

// A line without its last pixel (the next segment starts there).
void Line(const Plotter& plot, LONG x0, LONG y0, LONG x1, LONG y1) {
    const LONG dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const LONG sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    LONG err = dx + dy;
    const int w = std::max(plot.f.penWidth, 1);
    while (x0 != x1 || y0 != y1) {
        for (int j = 0; j < w; ++j)
            for (int i = 0; i < w; ++i)
                plot.Plot(x0 + i - w / 2, y0 + j - w / 2, plot.f.penColor);
        const LONG e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

LONG Round(double v) {
    return LONG(std::floor(v + 0.5));
}

// The clip of a destination DC for the engine.
void DcClip(PrinterDC* dc, engine::Clip& clip) {
    engine::InitClip(clip, dc->clipped ? dc->clip : std::vector<RECTL>{});
    if (dc->clipped && dc->clip.empty()) {
        // Clipped to nothing: one empty rectangle.
        engine::InitClip(clip, {RECTL{0, 0, 0, 0}});
    }
}

} // namespace

void Rasterize(SURFOBJ* surface, const RasterFigure& figure) {
    if (!surface || surface->iBitmapFormat != BMF_32BPP || !surface->pvScan0) return;
    if (figure.clipped && figure.clip.empty()) return;
    const Plotter plot{surface, figure};
    const auto figures = Figures(figure.records);
    if (figure.fill) FillFigures(plot, figures);
    if (!figure.stroke) return;
    for (const auto& [pts, closed] : figures) {
        if (pts.empty()) continue;
        for (size_t i = 0; i + 1 < pts.size(); ++i)
            Line(plot, Round(pts[i].x), Round(pts[i].y), Round(pts[i + 1].x), Round(pts[i + 1].y));
        if (closed || figure.fill)
            Line(plot, Round(pts.back().x), Round(pts.back().y), Round(pts[0].x), Round(pts[0].y));
    }
}

bool DeleteMemoryDC(PrinterDC* dc) {
    std::unique_lock lock(SelectionLock());
    if (dc->bitmap) MarkSelected(dc->bitmap, -1);
    DropSurface(dc);
    auto own = OwnBitmaps().find(dc);
    if (own != OwnBitmaps().end()) {
        bitmap::Delete(own->second);
        OwnBitmaps().erase(own);
    }
    lock.unlock();
    ForgetDC(dc);
    return true;
}

HGDIOBJ SelectBitmap(PrinterDC* dc, HGDIOBJ h) {
    bitmap::Bitmap* b = bitmap::Lookup(h);
    if (!dc || !dc->memory || !b) return nullptr;
    // A bitmap is selected into one memory DC at a time.
    std::lock_guard lock(SelectionLock());
    if (h != dc->bitmap && Selections().count(h)) return nullptr;
    if (!AttachSurface(dc, b, RECT{0, 0, b->width, b->height})) return nullptr;
    HGDIOBJ previous = dc->bitmap;
    if (previous) MarkSelected(previous, -1);
    dc->bitmap = h;
    MarkSelected(h, +1);
    return previous;
}

bool IsSelectedBitmap(HGDIOBJ h) {
    std::lock_guard lock(SelectionLock());
    return Selections().count(h) != 0;
}

HDC CreateAreaDC(HBITMAP target, const RECT& area) {
    bitmap::Bitmap* b = bitmap::Lookup(target);
    if (!b) return nullptr;
    PrinterDC* dc = NewMemoryDC();
    if (!AttachSurface(dc, b, area)) {
        ForgetDC(dc);
        return nullptr;
    }
    return reinterpret_cast<HDC>(dc);
}

} // namespace w32::gdi

using namespace w32::gdi;

// A memory DC compatible with the screen (every DC of the machine draws in
// 32-bit colour), holding a 1 x 1 bitmap of its own until one is selected.
W32API HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !FromHandle(hdc)) return Fail(ERROR_INVALID_HANDLE, nullptr);
    PrinterDC* dc = NewMemoryDC();
    HBITMAP own = NewBitmap(1, 1);
    if (own) std::memset(w32::bitmap::Lookup(own)->bits.data(), 0xFF, 4); // white
    if (own) SelectBitmap(dc, own);
    if (!own || dc->bitmap != own) {
        if (own) w32::bitmap::Delete(own);
        ForgetDC(dc);
        return nullptr;
    }
    std::lock_guard lock(SelectionLock());
    OwnBitmaps()[dc] = own;
    return reinterpret_cast<HDC>(dc);
}

// Black at creation, as GDI leaves a new bitmap.
W32API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    if (hdc && !FromHandle(hdc)) return Fail(ERROR_INVALID_HANDLE, nullptr);
    return NewBitmap(cx, cy);
}

// 32-bit BI_RGB DIB sections only; *ppvBits receives the rows in the order
// the header asks (bottom-up for a positive height).
W32API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                       HANDLE hSection, DWORD offset) {
    (void)hdc, (void)offset;
    if (ppvBits) *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection || pbmi->bmiHeader.biBitCount != 32 ||
        pbmi->bmiHeader.biCompression != BI_RGB || pbmi->bmiHeader.biHeight == LONG(0x80000000))
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    const LONG height = pbmi->bmiHeader.biHeight;
    HBITMAP h = NewBitmap(pbmi->bmiHeader.biWidth, height < 0 ? -height : height, height > 0);
    if (h && ppvBits) *ppvBits = w32::bitmap::Lookup(h)->bits.data();
    return h;
}

// Raster operations with a source take it from a memory DC; the
// destination is a memory DC (drawn by the engine) or a printer DC (the
// source handed over as a DIB, as StretchDIBits does). Each rectangle is
// logical in its own DC; a side a mapping reverses mirrors the picture.
W32API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                              int ySrc, int wSrc, int hSrc, DWORD rop) {
    PrinterDC* dst = FromHandle(hdcDest);
    const ULONG rop3 = (rop >> 16) & 0xFF;
    const bool usesSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
    if (!dst) return Fail(ERROR_INVALID_HANDLE);
    if (!usesSource) return PatBlt(hdcDest, xDest, yDest, wDest, hDest, rop);
    PrinterDC* src = FromHandle(hdcSrc);
    if (!src || !src->memory || !src->surface) return Fail(ERROR_INVALID_HANDLE);
    const POINTL s0 = ToDevice(src, xSrc, ySrc), s1 = ToDevice(src, xSrc + wSrc, ySrc + hSrc);
    RECTL from{s0.x, s0.y, s1.x, s1.y};
    if (!dst->memory) {
        // The source rectangle as a top-down 32-bit DIB.
        const SURFOBJ* so = src->surface;
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = so->sizlBitmap.cx;
        bmi.bmiHeader.biHeight = -so->sizlBitmap.cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        std::vector<BYTE> bits(size_t(so->sizlBitmap.cx) * size_t(so->sizlBitmap.cy) * 4);
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            std::memcpy(&bits[size_t(y) * size_t(so->sizlBitmap.cx) * 4],
                        static_cast<const BYTE*>(so->pvScan0) + ptrdiff_t(y) * so->lDelta,
                        size_t(so->sizlBitmap.cx) * 4);
        return StretchDIBits(hdcDest, xDest, yDest, wDest, hDest, from.left, from.top, from.right - from.left,
                             from.bottom - from.top, bits.data(), &bmi, DIB_RGB_COLORS, rop) != 0;
    }
    const POINTL d0 = ToDevice(dst, xDest, yDest), d1 = ToDevice(dst, xDest + wDest, yDest + hDest);
    RECTL dest{d0.x, d0.y, d1.x, d1.y};
    if (dest.left == dest.right || dest.top == dest.bottom || !dst->surface) return TRUE;
    if (UsesPattern(rop3) && HollowBrush(dst)) return TRUE; // a hollow brush paints nothing
    w32::engine::Clip clip;
    DcClip(dst, clip);
    BRUSHOBJ* brush = CaptureBrush(dst)(dst->surface);
    BOOL ok;
    if (src == dst) {
        // Source and destination overlap: read from a copy.
        HBITMAP copy = EngCreateBitmap(src->surface->sizlBitmap, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
        SURFOBJ* co = copy ? EngLockSurface(reinterpret_cast<HSURF>(copy)) : nullptr;
        ok = FALSE;
        if (co) {
            for (LONG y = 0; y < co->sizlBitmap.cy; ++y)
                std::memcpy(static_cast<BYTE*>(co->pvScan0) + ptrdiff_t(y) * co->lDelta,
                            static_cast<const BYTE*>(src->surface->pvScan0) +
                                ptrdiff_t(y) * src->surface->lDelta,
                            size_t(co->sizlBitmap.cx) * 4);
            ok = EngStretchBltROP(dst->surface, co, nullptr, &clip.co, nullptr, nullptr, nullptr, &dest,
                                  &from, nullptr, COLORONCOLOR, brush, rop3 | rop3 << 8);
            EngUnlockSurface(co);
        }
        if (copy) EngDeleteSurface(reinterpret_cast<HSURF>(copy));
    } else {
        ok = EngStretchBltROP(dst->surface, src->surface, nullptr, &clip.co, nullptr, nullptr, nullptr, &dest,
                              &from, nullptr, COLORONCOLOR, brush, rop3 | rop3 << 8);
    }
    if (brush) w32test::DeleteBrush(brush);
    return ok;
}

W32API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

W32API COLORREF WINAPI GetPixel(HDC hdc, int xLogical, int yLogical) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return CLR_INVALID;
    const POINTL p = ToDevice(dc, xLogical, yLogical);
    const LONG x = p.x, y = p.y;
    if (!dc->memory || !dc->surface || x < 0 || y < 0 || x >= dc->surface->sizlBitmap.cx ||
        y >= dc->surface->sizlBitmap.cy)
        return CLR_INVALID;
    return w32::engine::GetPixelRgb(dc->surface, x, y);
}

W32API COLORREF WINAPI SetPixel(HDC hdc, int xLogical, int yLogical, COLORREF color) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return CLR_INVALID;
    const POINTL p = ToDevice(dc, xLogical, yLogical);
    const LONG x = p.x, y = p.y;
    if (!dc->memory || !dc->surface || x < 0 || y < 0 || x >= dc->surface->sizlBitmap.cx ||
        y >= dc->surface->sizlBitmap.cy)
        return CLR_INVALID;
    w32::engine::Clip clip;
    DcClip(dc, clip);
    if (!w32::engine::ClipContains(&clip.co, x, y)) return CLR_INVALID;
    w32::engine::SetPixelRgb(dc->surface, x, y, color & 0xFFFFFF);
    return color & 0xFFFFFF;
}

// The brush may be a system colour: COLOR_ index + 1.
W32API int WINAPI FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (!lprc || !FromHandle(hdc)) return 0;
    HBRUSH brush = hbr;
    const uintptr_t index = reinterpret_cast<uintptr_t>(hbr);
    if (index > 0 && index <= 31) brush = GetSysColorBrush(int(index - 1));
    if (IsRegion(brush)) return 0; // SelectObject would make it the clip
    HGDIOBJ old = SelectObject(hdc, brush);
    if (!old) return 0;
    const BOOL ok =
        PatBlt(hdc, lprc->left, lprc->top, lprc->right - lprc->left, lprc->bottom - lprc->top, PATCOPY);
    SelectObject(hdc, old);
    return ok ? 1 : 0;
}

// A one-pixel border inside the rectangle.
W32API int WINAPI FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (!lprc) return 0;
    const RECT r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    const RECT edges[] = {{r.left, r.top, r.right, r.top + 1},
                          {r.left, r.bottom - 1, r.right, r.bottom},
                          {r.left, r.top, r.left + 1, r.bottom},
                          {r.right - 1, r.top, r.right, r.bottom}};
    for (const RECT& e : edges)
        if (!FillRect(hdc, &e, hbr)) return 0;
    return 1;
}

namespace w32test {

bool WriteBitmapFile(HDC hdc, const char* path) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->memory || !dc->surface || !path) return false;
    const SURFOBJ* so = dc->surface;
    const LONG w = so->sizlBitmap.cx, h = so->sizlBitmap.cy;
    const uint32_t rowBytes = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(h);
    BYTE header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) { std::memcpy(header + at, &v, 4); };
    auto put16 = [&](int at, uint16_t v) { std::memcpy(header + at, &v, 2); };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    put16(26, 1);
    put16(28, 24);
    put32(34, imageBytes);
    put32(38, 3780); // 96 dpi
    put32(42, 3780);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<BYTE> row(rowBytes, 0);
    for (LONG y = h - 1; ok && y >= 0; --y) {
        for (LONG x = 0; x < w; ++x) {
            const ULONG rgb = w32::engine::GetPixelRgb(so, x, y);
            row[size_t(x) * 3] = BYTE(rgb >> 16), row[size_t(x) * 3 + 1] = BYTE(rgb >> 8),
                            row[size_t(x) * 3 + 2] = BYTE(rgb);
        }
        ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
    }
    return std::fclose(f) == 0 && ok;
}

} // namespace w32test
