// Painting: the DCs of windows, the system colours and their brushes, and
// the record of invalidated rectangles. A window's client area has pixels of
// its own (a bitmap made white at the first DC and remade when the client
// size changed); the DC of a window is a memory DC over them. There is no
// screen composition: a child's pixels are not part of its parent's.
#include "gdi/memdc.h"
#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "module/bitmap.h"
#include "user/window_internal.h"

#include <w32/gdi.h>
#include <w32/kernel.h>
#include <w32/testing/gdi.h>

#include <cstring>
#include <mutex>
#include <vector>

using w32::kernel::Fail;

namespace w32::user {
namespace {

struct Pixels {
    HBITMAP bitmap = nullptr;
    ~Pixels() {
        if (bitmap) w32::bitmap::Delete(bitmap);
    }
};

const w32::machine::PartState<std::vector<w32test::Invalidation>> Recorded{"user-paint"};

// The window's pixels, made (white) or remade at the client size.
w32::bitmap::Bitmap* PixelsOf(HWND hwnd, bool make) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    RECT client{};
    GetClientRect(hwnd, &client);
    const LONG width = client.right > 0 ? client.right : 1, height = client.bottom > 0 ? client.bottom : 1;
    auto* p = static_cast<Pixels*>(w->pixels.get());
    w32::bitmap::Bitmap* b = p ? w32::bitmap::Lookup(p->bitmap) : nullptr;
    if (b && b->width == width && b->height == height) return b;
    if (!make) return nullptr;
    auto made = std::make_unique<w32::bitmap::Bitmap>();
    made->width = width;
    made->height = height;
    made->widthBytes = w32::bitmap::RowBytes(width, 32);
    made->bits.assign(size_t(made->widthBytes) * size_t(height), 0xFF);
    auto pixels = std::make_shared<Pixels>();
    pixels->bitmap = w32::bitmap::Register(std::move(made));
    w->pixels = pixels;
    return w32::bitmap::Lookup(pixels->bitmap);
}

} // namespace

void RecordInvalidation(HWND window, const RECT* rect, BOOL erase) {
    Recorded().push_back(w32test::Invalidation{window, rect ? *rect : RECT{}, rect == nullptr, erase});
}

} // namespace w32::user

using namespace w32::user;

// A null window is the screen. The machine keeps no screen pixels: its DC is
// one compatible with the display, drawing on a surface of its own, which is
// enough for what the screen's DC is asked (its fonts above all).
W32API HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) return CreateCompatibleDC(nullptr);
    if (!PixelsOf(hwnd, true)) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    auto* p = static_cast<Pixels*>(Find(hwnd)->pixels.get());
    const w32::bitmap::Bitmap* b = w32::bitmap::Lookup(p->bitmap);
    return w32::gdi::CreateAreaDC(p->bitmap, RECT{0, 0, b->width, b->height});
}

W32API int WINAPI ReleaseDC(HWND, HDC hdc) {
    return hdc && DeleteDC(hdc) ? 1 : 0;
}

W32API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) return nullptr;
    std::memset(ps, 0, sizeof *ps);
    ps->hdc = GetDC(hwnd);
    if (ps->hdc) GetClientRect(hwnd, &ps->rcPaint);
    return ps->hdc;
}

W32API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps && ps->hdc) ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

W32API DWORD WINAPI GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_BTNHIGHLIGHT:
        return 0xFFFFFF;
    case 4: // COLOR_MENU
    case COLOR_BTNFACE:
        return 0xC0C0C0;
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
        return 0x808080;
    case COLOR_HIGHLIGHT: // navy
        return 0x800000;
    case COLOR_HIGHLIGHTTEXT:
        return 0xFFFFFF;
    default:
        return 0;
    }
}

W32API HBRUSH WINAPI GetSysColorBrush(int index) {
    // One brush per colour for the life of the process, made at its first
    // use (by whichever thread comes first: every thread gets that one);
    // DeleteObject of a stock brush is refused by GDI and harmless here.
    static std::mutex lock;
    static HBRUSH brushes[32] = {};
    if (index < 0 || index >= 32) return nullptr;
    std::lock_guard<std::mutex> held(lock);
    if (!brushes[index]) brushes[index] = CreateSolidBrush(GetSysColor(index));
    return brushes[index];
}

namespace w32test {

COLORREF WindowPixel(HWND hwnd, int x, int y) {
    const w32::bitmap::Bitmap* b = PixelsOf(hwnd, false);
    if (!b || x < 0 || y < 0 || x >= b->width || y >= b->height) return CLR_INVALID;
    const BYTE* p = &b->bits[size_t(b->widthBytes) * size_t(y) + size_t(x) * 4];
    return COLORREF(p[2]) | COLORREF(p[1]) << 8 | COLORREF(p[0]) << 16;
}

std::vector<Invalidation> Invalidations() {
    return Recorded();
}

void ClearInvalidations() {
    Recorded().clear();
}

} // namespace w32test
