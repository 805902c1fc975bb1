// CreatePatternBrush: the brush keeps its own copy of the bitmap's pixels,
// so the bitmap may be deleted or drawn into afterwards without changing
// the brush. The copy is a 32-bit bitmap, rows first row first.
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
    pattern->format = BMF_32BPP;
    pattern->width = b->width;
    pattern->height = b->height;
    pattern->topDown = !b->bottomUp;
    pattern->bits.resize(size_t(b->width) * size_t(b->height) * 4);
    for (LONG y = 0; y < b->height; ++y) {
        const size_t from = size_t(y) * size_t(b->widthBytes);
        if (from + size_t(b->width) * 4 > b->bits.size()) break;
        std::memcpy(&pattern->bits[size_t(y) * size_t(b->width) * 4], &b->bits[from], size_t(b->width) * 4);
    }
    return w32::gdi::NewPatternBrushObject(std::move(pattern));
}
