// The mapping mode of a DC with its window and viewport origins and
// extents, the logical-to-device transform every drawing call uses, and
// LPtoDP and DPtoLP.
#include "gdi/mapping.h"

#include "kernel/kernel_internal.h"

#include <w32/gdi.h>
#include <w32/kernel.h>

#include <algorithm>
#include <climits>
#include <cmath>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

LONG Saturated(long double v) {
    if (v >= static_cast<long double>(LONG_MAX)) return LONG_MAX;
    if (v <= static_cast<long double>(LONG_MIN)) return LONG_MIN;
    return LONG(v);
}

// origin + round(value * numerator / denominator), halves upwards.
LONG Scale(LONG value, LONG from, LONG numerator, LONG denominator, LONG to) {
    const long double v = static_cast<long double>(value) - from;
    return Saturated(to + std::floor(v * numerator / denominator + 0.5L));
}

LONG ScaleLength(LONG length, LONG numerator, LONG denominator) {
    const long double ratio = std::fabs(static_cast<long double>(numerator) / denominator);
    const long double v = std::floor(std::fabs(static_cast<long double>(length)) * ratio + 0.5L);
    return Saturated(length < 0 ? -v : v);
}

// The physical size of a device pixel in micrometres along x and y: the
// device's size over its resolution, or a logical inch over the logical
// resolution when the DC has no physical size (memory and window DCs).
struct PixelSize {
    long double x, y;
};

long double Micrometres(ULONG size) {
    // A negative size is given in micrometres, a positive one in millimetres.
    return LONG(size) < 0 ? -static_cast<long double>(LONG(size)) : size * 1000.0L;
}

bool HasPhysicalSize(const PrinterDC* dc) {
    const GDIINFO& g = dc->gdiinfo;
    return g.ulHorzSize && g.ulVertSize && g.ulHorzRes && g.ulVertRes;
}

LONG LogPixels(ULONG v) {
    return v ? LONG(v) : 96;
}

PixelSize PixelSizeOf(const PrinterDC* dc) {
    const GDIINFO& g = dc->gdiinfo;
    if (HasPhysicalSize(dc))
        return {Micrometres(g.ulHorzSize) / g.ulHorzRes, Micrometres(g.ulVertSize) / g.ulVertRes};
    return {25400.0L / LogPixels(g.ulLogPixelsX), 25400.0L / LogPixels(g.ulLogPixelsY)};
}

// Logical units per inch of the fixed-scale modes (MM_ISOTROPIC starts as
// MM_LOMETRIC); 0 for the others.
LONG UnitsPerInch(int mode) {
    switch (mode) {
    case MM_LOMETRIC:
    case MM_ISOTROPIC:
        return 254;
    case MM_HIMETRIC:
        return 2540;
    case MM_LOENGLISH:
        return 100;
    case MM_HIENGLISH:
        return 1000;
    case MM_TWIPS:
        return 1440;
    default:
        return 0;
    }
}

// The extents of a fixed-scale mode: the window spans the device's
// physical size in the mode's units, the viewport its pixels, y upwards.
void SetFixedExtents(PrinterDC* dc, LONG unitsPerInch) {
    const GDIINFO& g = dc->gdiinfo;
    if (HasPhysicalSize(dc)) {
        dc->windowExt = SIZE{Saturated(std::floor(Micrometres(g.ulHorzSize) * unitsPerInch / 25400 + 0.5L)),
                             Saturated(std::floor(Micrometres(g.ulVertSize) * unitsPerInch / 25400 + 0.5L))};
        dc->viewportExt = SIZE{LONG(g.ulHorzRes), -LONG(g.ulVertRes)};
    } else {
        dc->windowExt = SIZE{unitsPerInch, unitsPerInch};
        dc->viewportExt = SIZE{LogPixels(g.ulLogPixelsX), -LogPixels(g.ulLogPixelsY)};
    }
}

// MM_ISOTROPIC: the axis whose unit is physically longer has its viewport
// extent shrunk until both units are equally long (its sign kept).
void MakeIsotropic(PrinterDC* dc) {
    const PixelSize px = PixelSizeOf(dc);
    const long double ux = std::fabs(static_cast<long double>(dc->viewportExt.cx) / dc->windowExt.cx) * px.x;
    const long double uy = std::fabs(static_cast<long double>(dc->viewportExt.cy) / dc->windowExt.cy) * px.y;
    if (ux > uy) {
        const LONG cx =
            Saturated(std::floor(std::fabs(static_cast<long double>(dc->windowExt.cx)) * uy / px.x + 0.5L));
        dc->viewportExt.cx = (dc->viewportExt.cx < 0 ? -1 : 1) * (cx ? cx : 1);
    } else if (uy > ux) {
        const LONG cy =
            Saturated(std::floor(std::fabs(static_cast<long double>(dc->windowExt.cy)) * ux / px.y + 0.5L));
        dc->viewportExt.cy = (dc->viewportExt.cy < 0 ? -1 : 1) * (cy ? cy : 1);
    }
}

bool ExtentsAreFree(int mode) {
    return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

// SetWindowExtEx and SetViewportExtEx: the previous extents; ignored (with
// success) in the modes that fix them; a zero extent is refused.
BOOL SetExtent(HDC hdc, SIZE PrinterDC::*field, int x, int y, LPSIZE previous) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    if (previous) *previous = dc->*field;
    if (!ExtentsAreFree(dc->mapMode)) return TRUE;
    if (x == 0 || y == 0) return Fail(ERROR_INVALID_PARAMETER);
    dc->*field = SIZE{x, y};
    if (dc->mapMode == MM_ISOTROPIC) MakeIsotropic(dc);
    return TRUE;
}

BOOL SetOrigin(HDC hdc, POINT PrinterDC::*field, int x, int y, LPPOINT previous) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    if (previous) *previous = dc->*field;
    dc->*field = POINT{x, y};
    return TRUE;
}

} // namespace

POINTL ToDevice(const PrinterDC* dc, LONG x, LONG y) {
    return POINTL{Scale(x, dc->windowOrg.x, dc->viewportExt.cx, dc->windowExt.cx, dc->viewportOrg.x),
                  Scale(y, dc->windowOrg.y, dc->viewportExt.cy, dc->windowExt.cy, dc->viewportOrg.y)};
}

POINTL ToLogical(const PrinterDC* dc, LONG x, LONG y) {
    return POINTL{Scale(x, dc->viewportOrg.x, dc->windowExt.cx, dc->viewportExt.cx, dc->windowOrg.x),
                  Scale(y, dc->viewportOrg.y, dc->windowExt.cy, dc->viewportExt.cy, dc->windowOrg.y)};
}

RECTL ToDeviceRect(const PrinterDC* dc, LONG left, LONG top, LONG right, LONG bottom) {
    const POINTL a = ToDevice(dc, left, top), b = ToDevice(dc, right, bottom);
    return RECTL{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

LONG DeviceWidth(const PrinterDC* dc, LONG width) {
    return ScaleLength(width, dc->viewportExt.cx, dc->windowExt.cx);
}

LONG DeviceHeight(const PrinterDC* dc, LONG height) {
    return ScaleLength(height, dc->viewportExt.cy, dc->windowExt.cy);
}

LONG LogicalWidth(const PrinterDC* dc, LONG width) {
    return ScaleLength(width, dc->windowExt.cx, dc->viewportExt.cx);
}

LONG LogicalHeight(const PrinterDC* dc, LONG height) {
    return ScaleLength(height, dc->windowExt.cy, dc->viewportExt.cy);
}

} // namespace w32::gdi

using namespace w32::gdi;

// MM_TEXT sets the extents to 1; a fixed-scale mode and a first
// MM_ISOTROPIC take the device's; MM_ANISOTROPIC keeps the extents it finds.
// The origins stay. The previous mode, 0 for a bad DC or mode.
W32API int WINAPI SetMapMode(HDC hdc, int mode) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE, 0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return Fail(ERROR_INVALID_PARAMETER, 0);
    const int previous = dc->mapMode;
    if (mode == MM_TEXT) {
        dc->windowExt = SIZE{1, 1};
        dc->viewportExt = SIZE{1, 1};
    } else if (mode != MM_ANISOTROPIC && !(mode == MM_ISOTROPIC && previous == MM_ISOTROPIC)) {
        SetFixedExtents(dc, UnitsPerInch(mode));
    }
    dc->mapMode = mode;
    if (mode == MM_ISOTROPIC) MakeIsotropic(dc);
    return previous;
}

W32API int WINAPI GetMapMode(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::mapMode, 0);
}

W32API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, &PrinterDC::windowOrg, x, y, lppt);
}

W32API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetOrigin(hdc, &PrinterDC::viewportOrg, x, y, lppt);
}

W32API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, &PrinterDC::windowExt, x, y, lpsz);
}

W32API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz) {
    return SetExtent(hdc, &PrinterDC::viewportExt, x, y, lpsz);
}

namespace {

BOOL MapPoints(HDC hdc, LPPOINT points, int count, POINTL (*map)(const PrinterDC*, LONG, LONG)) {
    const PrinterDC* dc = FromHandle(hdc);
    if (!dc) return Fail(ERROR_INVALID_HANDLE);
    if (count < 0 || (count > 0 && !points)) return Fail(ERROR_INVALID_PARAMETER);
    for (int i = 0; i < count; ++i) {
        const POINTL p = map(dc, points[i].x, points[i].y);
        points[i] = POINT{p.x, p.y};
    }
    return TRUE;
}

} // namespace

W32API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c) {
    return MapPoints(hdc, lppt, c, ToDevice);
}

W32API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c) {
    return MapPoints(hdc, lppt, c, ToLogical);
}
