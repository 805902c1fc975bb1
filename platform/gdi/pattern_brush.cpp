// CreatePatternBrush: the brush keeps its own copy of the bitmap's pixels,
// so the bitmap may be deleted or drawn into afterwards without changing
// the brush. The copy is a 32-bit bitmap, rows first row first; of a
// monochrome bitmap it is a 1-bit one (a pixel of at least half brightness
// a 1 bit), whose colours the DC gives when the brush draws.
#include "gdi/pattern_brush.h"

#include "kernel/kernel_internal.h"
#include "module/bitmap.h"

#include <w32/gdi.h>
#include <w32/kernel.h>

#include <cstring>

using w32::kernel::Fail;

W32API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm) {
    const w32::bitmap::Bitmap* b = w32::bitmap::Lookup(hbm);
    if (!b || b->width <= 0 || b->height <= 0 || b->bitsPixel != 32)
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto pattern = std::make_shared<w32test::BrushPattern>();
    pattern->format = b->monochrome ? BMF_1BPP : BMF_32BPP;
    pattern->width = b->width;
    pattern->height = b->height;
    pattern->topDown = !b->bottomUp;
    const size_t rowBytes = b->monochrome ? (size_t(b->width) + 31) / 32 * 4 : size_t(b->width) * 4;
    pattern->bits.assign(rowBytes * size_t(b->height), 0);
    if (b->monochrome) pattern->palette = {0x000000, 0xFFFFFF};
    for (LONG y = 0; y < b->height; ++y) {
        const size_t from = size_t(y) * size_t(b->widthBytes);
        if (from + size_t(b->width) * 4 > b->bits.size()) break;
        BYTE* to = &pattern->bits[size_t(y) * rowBytes];
        if (!b->monochrome) {
            std::memcpy(to, &b->bits[from], size_t(b->width) * 4);
            continue;
        }
        for (LONG x = 0; x < b->width; ++x) {
            const BYTE* p = &b->bits[from + size_t(x) * 4]; // blue, green, red
            if (p[2] * 30 + p[1] * 59 + p[0] * 11 >= 128 * 100) to[x >> 3] |= BYTE(0x80 >> (x & 7));
        }
    }
    return w32::gdi::NewPatternBrushObject(std::move(pattern), b->monochrome);
}
