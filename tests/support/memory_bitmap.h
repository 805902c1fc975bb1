// A memory DC with a bitmap of its own selected into it, for the tests that
// draw into one and read its pixels back.
#pragma once

#include <w32/windows.h>

namespace drawing {

// A memory DC (compatible with `like`, the screen when null) holding a
// compatible bitmap of width by height; at the end the DC's first bitmap
// goes back into it and both are deleted.
struct MemoryBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;

    MemoryBitmap(int width, int height, HDC like = nullptr) {
        dc = CreateCompatibleDC(like);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        original = SelectObject(dc, bitmap);
    }
    ~MemoryBitmap() {
        SelectObject(dc, original);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryBitmap(const MemoryBitmap&) = delete;
    MemoryBitmap& operator=(const MemoryBitmap&) = delete;
};

} // namespace drawing
