/*
 * Creates, looks up and frees the engine's surfaces, palettes and device records, and reads and
 * writes the pixels of bitmaps. A new object enters one shared live set under the tag of its kind
 * and its address becomes the handle; later calls turn the handle back into the object through
 * that set and give up when it is not found. The pixel code needs just the SURFOBJ: pvScan0 is the
 * top row and lDelta the signed step to the next, so the same arithmetic serves both row orders. A
 * device needs its PDEV before a surface is associated with it, because the association copies the
 * PDEV.
 */
#include "engine/surfaces.h"

#include "engine/live_objects.h"
#include "kernel/kernel_internal.h"
#include "machine/machine.h"

#include <w32/kernel.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <unordered_set>

using w32::kernel::Fail;

namespace w32::engine {
namespace {

// Surfaces, palettes and devices share one live set, so the tag is what keeps a handle of one kind
// from being taken for another.
constexpr uint32_t kSurfaceMagic = 0x46525553; // "SURF"
constexpr uint32_t kPaletteMagic = 0x204C4150; // "PAL "
constexpr uint32_t kDeviceMagic = 0x56454448;  // "HDEV"
// Bitmaps and device surfaces draw their iUniq from the same counter, so two surfaces differ in it
// until the counter wraps.
std::atomic<ULONG> g_uniq{1};

// Live objects: a handle is checked against these before it is touched, so
// a stale or foreign handle is refused instead of read.
LiveSet& Live() {
    static LiveSet live;
    return live;
}

template <typename T> T* Checked(const void* h, uint32_t magic) {
    return FindLive<T>(Live(), h, magic);
}

} // namespace

ULONG BitsPerPixel(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    // Zero marks a format without a fixed pixel size here; EngCreateBitmap relies on it to refuse
    // such formats.
    default:
        return 0;
    }
}

LONG RowBytes(LONG width, ULONG format) {
    // The row's bits are rounded up to whole 32-bit units: 33 pixels at 1 bpp give (33 + 31) / 32
    // = 2 units, 8 bytes; 5 pixels at 24 bpp give 151 / 32 = 4 units, 16 bytes. The width must not
    // be negative, as it is widened to an unsigned type.
    return LONG(((uint64_t(width) * BitsPerPixel(format) + 31) / 32) * 4);
}

Surface* SurfaceFromHandle(HSURF h) {
    return Checked<Surface>(h, kSurfaceMagic);
}

Surface* SurfaceFromObject(SURFOBJ* so) {
    // The object is read for its hsurf before the live set is asked, so a pointer that is not null
    // must lead to a readable SURFOBJ.
    return so ? SurfaceFromHandle(so->hsurf) : nullptr;
}

Palette* PaletteFromHandle(HPALETTE h) {
    return Checked<Palette>(h, kPaletteMagic);
}

HDEV CreateDevice() {
    auto* d = new Device;
    AddLive(Live(), d, kDeviceMagic);
    return reinterpret_cast<HDEV>(d);
}

Device* DeviceFromHandle(HDEV h) {
    return Checked<Device>(h, kDeviceMagic);
}

// Surfaces associated earlier keep the PDEV they copied then.
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
    if (Device* d = DeviceFromHandle(hdev)) d->dhpdev = dhpdev;
}

void DeleteDevice(HDEV hdev) {
    if (Device* d = DeviceFromHandle(hdev)) {
        DeleteLive(Live(), d);
    }
}

namespace {

// The grey level an 8-bit bitmap keeps of a colour.
BYTE Grey(ULONG rgb) {
    return BYTE(GreyOf(rgb));
}

uint8_t* Row(const SURFOBJ* so, LONG y) {
    return static_cast<uint8_t*>(so->pvScan0) + ptrdiff_t(y) * so->lDelta;
}

// The bits of byte i of a 1-bit row that [left, right) covers.
BYTE BitsOfByte(LONG i, LONG left, LONG right) {
    // Both ends are counted from the byte's own first pixel, which is its highest bit. For [3,
    // 10), byte 0 has from 3 and to 8, giving 0x1F, and byte 1 has from 0 and to 2, giving 0xC0.
    // Byte i must overlap the range, which keeps both shifts between 0 and 8.
    const LONG from = std::max<LONG>(left - i * 8, 0), to = std::min<LONG>(right - i * 8, 8);
    return BYTE((0xFF >> from) & ~(0xFF >> to));
}

} // namespace

ULONG GreyOf(ULONG rgb) {
    const ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    // The weights add up to 100, so white gives exactly 255. Full red gives 76, full green 150 and
    // full blue 28, of which WhiteBit turns green alone white.
    return (r * 30 + g * 59 + b * 11) / 100;
}

bool WhiteBit(ULONG rgb) {
    return GreyOf(rgb) >= 128;
}

// Each bit of x and y, from the lowest, picks a quadrant of the next larger
// matrix.
int DitherThreshold(LONG x, LONG y) {
    int v = 0;
    for (int bit = 0; bit < 3; ++bit) {
        const int xb = int((x >> bit) & 1), yb = int((y >> bit) & 1);
        // The lowest bits of x and y end up highest in the result, so neighbouring cells lie far
        // apart: (0, 0) gives 0, (1, 0) gives 32, (1, 1) gives 16 and (0, 1) gives 48. Bits above
        // the third are ignored, so the pattern repeats every 8 pixels.
        v = (v << 2) | ((xb ^ yb) << 1) | yb;
    }
    return v;
}

// The position is not checked: the caller keeps x and y within the bitmap.
ULONG GetPixelRgb(const SURFOBJ* so, LONG x, LONG y) {
    const auto* row = static_cast<const uint8_t*>(so->pvScan0) + y * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
    case BMF_16BPP: { // 5-5-5
        const ULONG v = row[x * 2] | ULONG(row[x * 2 + 1]) << 8;
        const ULONG r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
        // Five bits are stretched to eight so that 31 becomes 255 and 0 stays 0; 16 becomes 131.
        return (r * 255 / 31) | ((g * 255 / 31) << 8) | ((b * 255 / 31) << 16);
    }
    case BMF_24BPP:
        // Memory holds blue, green, red, while the result has red in its lowest byte, so the outer
        // bytes trade places.
        return row[x * 3 + 2] | (row[x * 3 + 1] << 8) | (ULONG(row[x * 3]) << 16);
    case BMF_32BPP:
        return row[x * 4 + 2] | (row[x * 4 + 1] << 8) | (ULONG(row[x * 4]) << 16);
    case BMF_8BPP:
        return row[x] * 0x010101u;
    default:
        return 0;
    }
}

void SetPixelRgb(SURFOBJ* so, LONG x, LONG y, ULONG rgb) {
    auto* row = static_cast<uint8_t*>(so->pvScan0) + y * so->lDelta;
    BYTE r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        if (WhiteBit(rgb))
            row[x >> 3] |= BYTE(0x80 >> (x & 7));
        else
            row[x >> 3] &= BYTE(~(0x80 >> (x & 7)));
        break;
    case BMF_24BPP:
        row[x * 3] = b, row[x * 3 + 1] = g, row[x * 3 + 2] = r;
        break;
    case BMF_32BPP:
        // The fourth byte of the pixel keeps its value.
        row[x * 4] = b, row[x * 4 + 1] = g, row[x * 4 + 2] = r;
        break;
    case BMF_8BPP:
        row[x] = Grey(rgb);
        break;
    default:
        break;
    }
}

// out needs room for right - left colours; its first entry is the pixel at left.
void ReadRowRgb(const SURFOBJ* so, LONG y, LONG left, LONG right, ULONG* out) {
    const uint8_t* row = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        for (LONG x = left; x < right; ++x)
            *out++ = (row[x >> 3] & (0x80 >> (x & 7))) ? 0xFFFFFF : 0;
        return;
    case BMF_24BPP:
        for (const uint8_t* p = row + ptrdiff_t(left) * 3; p < row + ptrdiff_t(right) * 3; p += 3)
            *out++ = p[2] | ULONG(p[1]) << 8 | ULONG(p[0]) << 16;
        return;
    case BMF_32BPP:
        for (const uint8_t* p = row + ptrdiff_t(left) * 4; p < row + ptrdiff_t(right) * 4; p += 4)
            *out++ = p[2] | ULONG(p[1]) << 8 | ULONG(p[0]) << 16;
        return;
    case BMF_8BPP:
        for (LONG x = left; x < right; ++x)
            *out++ = row[x] * 0x010101u;
        return;
    default:
        for (LONG x = left; x < right; ++x)
            *out++ = GetPixelRgb(so, x, y);
        return;
    }
}

void WriteRowRgb(SURFOBJ* so, LONG y, LONG left, LONG right, const ULONG* rgb) {
    uint8_t* row = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        // A byte of the row at a time, each bit from its colour.
        for (LONG x = left; x < right;) {
            // Each pass ends at a byte boundary or at right: [3, 10) is written as pixels 3 to 7
            // of byte 0, then 8 and 9 of byte 1.
            const LONG i = x >> 3, end = std::min<LONG>(right, (i + 1) * 8);
            // Starting from the stored byte keeps the pixels outside the range.
            BYTE bits = row[i];
            for (; x < end; ++x) {
                const BYTE bit = BYTE(0x80 >> (x & 7));
                bits = WhiteBit(*rgb++) ? BYTE(bits | bit) : BYTE(bits & ~bit);
            }
            row[i] = bits;
        }
        return;
    case BMF_24BPP:
    case BMF_32BPP: {
        const int step = so->iBitmapFormat == BMF_24BPP ? 3 : 4;
        for (uint8_t* p = row + ptrdiff_t(left) * step; p < row + ptrdiff_t(right) * step; p += step) {
            const ULONG c = *rgb++;
            p[0] = BYTE(c >> 16), p[1] = BYTE(c >> 8), p[2] = BYTE(c);
        }
        return;
    }
    case BMF_8BPP:
        for (LONG x = left; x < right; ++x)
            row[x] = Grey(*rgb++);
        return;
    default:
        return;
    }
}

void FillRowRgb(SURFOBJ* so, LONG y, LONG left, LONG right, ULONG rgb) {
    // The 1 bpp case takes its last byte from right - 1, so an empty range has to leave before
    // that.
    if (left >= right) return;
    uint8_t* row = Row(so, y);
    switch (so->iBitmapFormat) {
    case BMF_1BPP: {
        const BYTE value = WhiteBit(rgb) ? 0xFF : 0x00;
        const LONG first = left >> 3, last = (right - 1) >> 3;
        // The end bytes are merged through a mask because the range may cover them in part. When
        // the range lies in a single byte it is visited twice, the second time with the same
        // result.
        for (LONG i : {first, last}) {
            const BYTE bits = BitsOfByte(i, left, right);
            row[i] = BYTE((row[i] & ~bits) | (value & bits));
        }
        // Only whole bytes are left between the ends: for [3, 30) the ends are bytes 0 and 3, and
        // the two bytes between them are set at once.
        if (last > first + 1) std::memset(row + first + 1, value, size_t(last - first - 1));
        return;
    }
    case BMF_24BPP:
    case BMF_32BPP: {
        const int step = so->iBitmapFormat == BMF_24BPP ? 3 : 4;
        const BYTE b = BYTE(rgb >> 16), g = BYTE(rgb >> 8), r = BYTE(rgb);
        for (uint8_t* p = row + ptrdiff_t(left) * step; p < row + ptrdiff_t(right) * step; p += step)
            p[0] = b, p[1] = g, p[2] = r;
        return;
    }
    case BMF_8BPP:
        std::memset(row + left, Grey(rgb), size_t(right - left));
        return;
    default:
        return;
    }
}

} // namespace w32::engine

using namespace w32::engine;

W32API HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || BitsPerPixel(iFormat) == 0)
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    // lWidth counts for the caller's bits alone, as bytes per row, and its sign is dropped: the
    // row order comes from BMF_TOPDOWN.
    LONG row = pvBits ? (lWidth < 0 ? -lWidth : lWidth) : RowBytes(sizl.cx, iFormat);
    // The total size is multiplied in 64 bits, so a large bitmap is compared with the limit
    // instead of wrapping below it.
    if (row < RowBytes(sizl.cx, iFormat) - 3 || uint64_t(row) * uint64_t(sizl.cy) > 0x40000000u)
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto* s = new (std::nothrow) Surface;
    if (!s) return nullptr;
    AddLive(Live(), s, kSurfaceMagic);
    SURFOBJ& so = s->so;
    so.hsurf = reinterpret_cast<HSURF>(s);
    so.sizlBitmap = sizl;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.iUniq = g_uniq++;
    so.cjBits = ULONG(row) * ULONG(sizl.cy);
    if (pvBits) {
        // The caller's memory is used in place, so it has to outlive the surface.
        so.pvBits = pvBits;
        so.fjBitmap = USHORT((fl & BMF_TOPDOWN) | BMF_USERMEM);
    } else {
        s->bits.assign(so.cjBits, 0);
        // pvBits and pvScan0 point into the vector, which therefore must not be resized while the
        // surface lives.
        so.pvBits = s->bits.data();
        so.fjBitmap = USHORT(fl & BMF_TOPDOWN);
    }
    // Top-down bitmaps start at their first row; bottom-up ones at the last
    // row in memory, with a negative step.
    if (fl & BMF_TOPDOWN) {
        so.pvScan0 = so.pvBits;
        so.lDelta = row;
    } else {
        // With 3 rows of 8 bytes, pvScan0 is pvBits + 16 and lDelta is -8, so row 2, the bottom
        // one, lies at pvBits.
        so.pvScan0 = static_cast<uint8_t*>(so.pvBits) + size_t(row) * (sizl.cy - 1);
        so.lDelta = -row;
    }
    return reinterpret_cast<HBITMAP>(s);
}

// No pixel memory comes with a device surface: pvScan0 stays null, and EngEraseSurface and
// EngTextOut return FALSE for it.
W32API HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    auto* s = new (std::nothrow) Surface;
    if (!s) return nullptr;
    AddLive(Live(), s, kSurfaceMagic);
    s->so.dhsurf = dhsurf;
    s->so.hsurf = reinterpret_cast<HSURF>(s);
    s->so.sizlBitmap = sizl;
    s->so.iBitmapFormat = iFormatCompat;
    s->so.iType = STYPE_DEVICE;
    s->so.iUniq = g_uniq++;
    return s->so.hsurf;
}

W32API BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    Surface* s = SurfaceFromHandle(hsurf);
    Device* d = DeviceFromHandle(hdev);
    if (!s || !d) return Fail(ERROR_INVALID_HANDLE);
    s->so.hdev = hdev;
    s->so.dhpdev = d->dhpdev;
    // These flags replace earlier ones and decide, by their HOOK_ bits, whether a transfer goes to
    // the driver's function or to the engine's.
    s->hooks = flHooks;
    return TRUE;
}

W32API BOOL WINAPI EngMarkBandingSurface(HSURF hsurf) {
    Surface* s = SurfaceFromHandle(hsurf);
    if (!s) return FALSE;
    s->banding = true;
    return TRUE;
}

W32API SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
    Surface* s = SurfaceFromHandle(hsurf);
    if (!s) return nullptr;
    // The count does not hold off EngDeleteSurface, so the pointer returned here must not be used
    // after the surface is deleted.
    ++s->locks;
    return &s->so;
}

W32API VOID WINAPI EngUnlockSurface(SURFOBJ* pso) {
    if (Surface* s = SurfaceFromObject(pso); s && s->locks > 0) --s->locks;
}

W32API BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
    Surface* s = SurfaceFromHandle(hsurf);
    if (!s) return FALSE;
    // Bits the caller supplied are not freed with the surface, which owns just its own vector.
    DeleteLive(Live(), s);
    return TRUE;
}

W32API BOOL WINAPI EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!pso || !prcl || !pso->pvScan0) return FALSE;
    // The rectangle is cut to the surface: on one 100 pixels wide, -5 to 120 becomes 0 to 100. If
    // nothing is left, no pixel is written and the call still succeeds.
    LONG left = prcl->left < 0 ? 0 : prcl->left, top = prcl->top < 0 ? 0 : prcl->top;
    LONG right = prcl->right > pso->sizlBitmap.cx ? pso->sizlBitmap.cx : prcl->right;
    LONG bottom = prcl->bottom > pso->sizlBitmap.cy ? pso->sizlBitmap.cy : prcl->bottom;
    // The colour is one of the surface's format: 1 bpp takes bit 0 (1 is
    // white), the others an RGB value.
    ULONG rgb = pso->iBitmapFormat == BMF_1BPP ? ((iColor & 1) ? 0xFFFFFF : 0) : (iColor & 0xFFFFFF);
    for (LONG y = top; y < bottom; ++y)
        FillRowRgb(pso, y, left, right, rgb);
    return TRUE;
}

W32API HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                        FLONG flGreen, FLONG flBlue) {
    if (iMode != PAL_INDEXED && iMode != PAL_BITFIELDS && iMode != PAL_RGB && iMode != PAL_BGR)
        return nullptr;
    // The colour table matters to an indexed palette alone, which needs 1 to 65536 entries; the
    // other modes ignore cColors and pulColors.
    if (iMode == PAL_INDEXED && (cColors == 0 || cColors > 65536 || !pulColors)) return nullptr;
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return Fail(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    auto* p = new (std::nothrow) Palette;
    if (!p) return nullptr;
    AddLive(Live(), p, kPaletteMagic);
    p->mode = iMode;
    // The colours are copied, so the caller's array may go after the call.
    if (iMode == PAL_INDEXED) p->colors.assign(pulColors, pulColors + cColors);
    p->red = flRed, p->green = flGreen, p->blue = flBlue;
    return reinterpret_cast<HPALETTE>(p);
}

W32API BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
    Palette* p = PaletteFromHandle(hpal);
    if (!p) return FALSE;
    DeleteLive(Live(), p);
    return TRUE;
}
