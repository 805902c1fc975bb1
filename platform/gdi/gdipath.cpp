// Path brackets: BeginPath starts collecting the lines and curves drawn
// from the current position (PolylineTo, PolyBezierTo) into figures,
// CloseFigure closes the figure in progress, EndPath ends the bracket and
// StrokeAndFillPath draws the collected path with the DC's pen and brush
// (and fill mode). Also CreateBitmap and GetDIBits on the machine's bitmaps.
#include "gdi/gdipath.h"

#include "gdi/mapping.h"
#include "gdi/printdc.h"
#include "kernel/kernel_internal.h"
#include "module/bitmap.h"

#include <w32/kernel.h>

#include <cstring>
#include <map>
#include <mutex>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

struct PathState {
    bool open = false;    // inside BeginPath .. EndPath
    bool defined = false; // a path ended by EndPath, not drawn yet
    bool inFigure = false;
    POINT last{};
    std::vector<engine::PathRecord> records;
};

// Each DC's path, found under a lock: threads that draw on DCs of their own
// add and remove entries at once. An entry is used by its DC's thread only,
// and stays where it is while others come and go.
class PathTable {
  public:
    PathState* Find(const PrinterDC* dc) {
        std::lock_guard lock(mutex_);
        auto it = paths_.find(dc);
        return it == paths_.end() ? nullptr : &it->second;
    }
    void Start(const PrinterDC* dc) {
        std::lock_guard lock(mutex_);
        paths_[dc] = PathState{true, false, false, {}, {}};
    }
    void Erase(const PrinterDC* dc) {
        std::lock_guard lock(mutex_);
        paths_.erase(dc);
    }

  private:
    std::mutex mutex_;
    std::map<const PrinterDC*, PathState> paths_;
};

PathTable& Paths() {
    static PathTable paths;
    return paths;
}

// A logical point on the device, in 28.4.
POINTFIX Fix(const PrinterDC* dc, const POINT& p) {
    const POINTL d = ToDevice(dc, p.x, p.y);
    return POINTFIX{d.x * 16, d.y * 16};
}

// Adds the points from the current position to the path in progress, or
// draws them at once outside a bracket. The path holds device points: a
// mapping changed inside the bracket moves only what is added after it.
BOOL AddSegments(HDC hdc, const POINT* apt, DWORD cpt, bool beziers) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !apt || cpt == 0 || (beziers && cpt % 3 != 0)) return Fail(ERROR_INVALID_PARAMETER);
    engine::PathRecord segment;
    segment.flags = beziers ? PD_BEZIERS : 0;
    for (DWORD i = 0; i < cpt; ++i)
        segment.points.push_back(Fix(dc, apt[i]));
    const POINT start = dc->position;
    dc->position = apt[cpt - 1];
    PathState* open = Paths().Find(dc);
    if (!open || !open->open) {
        std::vector<engine::PathRecord> records{{PD_BEGINSUBPATH, {Fix(dc, start)}}, segment};
        records.back().flags |= PD_ENDSUBPATH;
        return DrawPathRecords(hdc, records, false);
    }
    PathState& p = *open;
    if (!p.inFigure || p.last.x != start.x || p.last.y != start.y) {
        if (!p.records.empty()) p.records.back().flags |= PD_ENDSUBPATH;
        p.records.push_back({PD_BEGINSUBPATH, {Fix(dc, start)}});
        p.inFigure = true;
    }
    p.records.push_back(segment);
    p.last = dc->position;
    return TRUE;
}

// The DC's path in the given phase (open: in its bracket; defined: ended
// and not yet drawn); null after ERROR_INVALID_PARAMETER when it has none.
PathState* PathIn(HDC hdc, bool PathState::*phase) {
    PrinterDC* dc = FromHandle(hdc);
    PathState* p = dc ? Paths().Find(dc) : nullptr;
    if (!p || !(p->*phase)) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    return p;
}

} // namespace

void ForgetPath(const PrinterDC* dc) {
    Paths().Erase(dc);
}

} // namespace w32::gdi

using namespace w32::gdi;

W32API BOOL WINAPI BeginPath(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    Paths().Start(dc);
    return TRUE;
}

W32API BOOL WINAPI EndPath(HDC hdc) {
    PathState* p = PathIn(hdc, &PathState::open);
    if (!p) return FALSE;
    p->open = false;
    p->defined = true;
    if (!p->records.empty()) p->records.back().flags |= PD_ENDSUBPATH;
    return TRUE;
}

W32API BOOL WINAPI AbortPath(HDC hdc) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    Paths().Erase(dc);
    return TRUE;
}

W32API BOOL WINAPI CloseFigure(HDC hdc) {
    PathState* p = PathIn(hdc, &PathState::open);
    if (!p) return FALSE;
    if (p->inFigure && !p->records.empty()) p->records.back().flags |= PD_CLOSEFIGURE | PD_ENDSUBPATH;
    p->inFigure = false;
    return TRUE;
}

W32API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
    return AddSegments(hdc, apt, cpt, false);
}

W32API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
    return AddSegments(hdc, apt, cpt, true);
}

W32API BOOL WINAPI StrokeAndFillPath(HDC hdc) {
    PathState* p = PathIn(hdc, &PathState::defined);
    if (!p) return FALSE;
    std::vector<w32::engine::PathRecord> records = std::move(p->records);
    Paths().Erase(FromHandle(hdc));
    return records.empty() ? TRUE : DrawPathRecords(hdc, std::move(records), true);
}

// The machine keeps every bitmap at 32 bits per pixel; a monochrome one
// holds black (0 bits) and white (1 bits) pixels and is marked so.
W32API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                   const VOID* lpBits) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 0x4000 || nHeight > 0x4000 || nPlanes != 1 ||
        (nBitCount != 1 && nBitCount != 32))
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto b = std::make_unique<w32::bitmap::Bitmap>();
    b->width = nWidth;
    b->height = nHeight;
    b->bitsPixel = 32;
    b->monochrome = nBitCount == 1;
    b->widthBytes = w32::bitmap::RowBytes(nWidth, 32);
    b->bits.assign(size_t(b->widthBytes) * size_t(nHeight), 0);
    if (lpBits) {
        const BYTE* in = static_cast<const BYTE*>(lpBits);
        const LONG inRow = nBitCount == 1 ? ((nWidth + 15) / 16) * 2 : nWidth * 4;
        for (LONG y = 0; y < nHeight; ++y)
            for (LONG x = 0; x < nWidth; ++x) {
                DWORD pixel;
                if (nBitCount == 1)
                    pixel = (in[y * inRow + (x >> 3)] >> (7 - (x & 7))) & 1 ? 0xFFFFFF : 0;
                else
                    std::memcpy(&pixel, in + y * inRow + x * 4, 4);
                std::memcpy(&b->bits[size_t(y) * b->widthBytes + size_t(x) * 4], &pixel, 4);
            }
    }
    return w32::bitmap::Register(std::move(b));
}

// The rows of a bitmap as a DIB of 1 or 32 bits per pixel (BI_RGB); a
// 1-bit DIB gets the palette black, white and a pixel of at least half
// brightness becomes 1. Bottom-up for a positive height. Without lpvBits
// only the header is completed. The scan lines copied, 0 on failure.
W32API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
                            UINT usage) {
    w32::bitmap::Bitmap* b = w32::bitmap::Lookup(hbm);
    if (!FromHandle(hdc) || !b || !lpbmi || usage != DIB_RGB_COLORS) return Fail(ERROR_INVALID_PARAMETER, 0);
    BITMAPINFOHEADER& h = lpbmi->bmiHeader;
    const WORD bits = h.biBitCount;
    if (bits != 1 && bits != 32) return 0;
    const LONG rowBytes = ((b->width * bits + 31) / 32) * 4;
    h.biWidth = b->width;
    if (h.biHeight == 0) h.biHeight = b->height;
    h.biPlanes = 1;
    h.biCompression = 0;
    h.biSizeImage = DWORD(rowBytes) * DWORD(b->height);
    if (bits == 1) {
        const RGBQUAD palette[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
        std::memcpy(reinterpret_cast<BYTE*>(lpbmi) + sizeof(BITMAPINFOHEADER), palette, sizeof palette);
    }
    if (!lpvBits) return b->height;
    const bool bottomUp = h.biHeight > 0;
    auto* out = static_cast<BYTE*>(lpvBits);
    UINT copied = 0;
    for (UINT line = start; line < start + cLines && line < UINT(b->height); ++line, ++copied) {
        // DIB line `line` counts from the bottom in a bottom-up DIB.
        const LONG y = bottomUp ? b->height - 1 - LONG(line) : LONG(line);
        const LONG srcRow = b->bottomUp ? b->height - 1 - y : y;
        BYTE* row = out + size_t(line - start) * rowBytes;
        std::memset(row, 0, rowBytes);
        for (LONG x = 0; x < b->width; ++x) {
            DWORD pixel;
            std::memcpy(&pixel, &b->bits[size_t(srcRow) * b->widthBytes + size_t(x) * 4], 4);
            if (bits == 32) {
                std::memcpy(row + x * 4, &pixel, 4);
                continue;
            }
            const DWORD r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, bl = pixel & 0xFF;
            if (r * 30 + g * 59 + bl * 11 >= 128 * 100) row[x >> 3] |= BYTE(0x80 >> (x & 7));
        }
    }
    return int(copied);
}
