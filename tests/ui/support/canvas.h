// A memory DC with a white bitmap and an owner-drawn item's record over it,
// for the pictures and previews a page or dialog draws into its items.
#pragma once

#include <w32/windows.h>

#include "support/memory_bitmap.h"

namespace uitest {

struct Canvas : drawing::MemoryBitmap {
    DRAWITEMSTRUCT item{};
    Canvas(int width, int height, HWND control = nullptr) : MemoryBitmap(width, height) {
        item.CtlType = ODT_BUTTON;
        item.itemAction = ODA_DRAWENTIRE;
        item.hwndItem = control;
        item.hDC = dc;
        item.rcItem = RECT{0, 0, width, height};
        FillRect(dc, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

} // namespace uitest
