// Test-facing side of the graphics family: the pixels of memory DCs and of
// windows, written out as BMP files.
#pragma once

#include <w32/types.h>

#include <vector>

namespace w32test {

// Writes the bitmap a memory or window DC draws into as a 24-bit BMP file.
bool WriteBitmapFile(HDC hdc, const char* path);

// A pixel of a window's client area as its DCs left it (0x00BBGGRR;
// CLR_INVALID outside the client area or before the window was drawn on).
COLORREF WindowPixel(HWND hwnd, int x, int y);

// The rectangles handed to InvalidateRect since the last clear, with their
// windows (a null rectangle: the whole client area).
struct Invalidation {
    HWND window;
    RECT rect;
    bool whole;
    BOOL erase;
};
std::vector<Invalidation> Invalidations();
void ClearInvalidations();

} // namespace w32test
