// The focus frame of an owner-drawn item.
#include "user/window_internal.h"

#include <w32/gdi.h>

// Inverts a one-pixel frame just inside the rectangle, so drawing it twice restores the pixels;
// the sides skip the corner rows, because a pixel inverted twice would drop out of the frame.
W32API BOOL WINAPI DrawFocusRect(HDC dc, const RECT* r) {
    if (!dc || !r || r->right <= r->left || r->bottom <= r->top) return FALSE;
    const int width = r->right - r->left, height = r->bottom - r->top;
    PatBlt(dc, r->left, r->top, width, 1, DSTINVERT);
    if (height > 1) PatBlt(dc, r->left, r->bottom - 1, width, 1, DSTINVERT);
    if (height > 2) {
        PatBlt(dc, r->left, r->top + 1, 1, height - 2, DSTINVERT);
        if (width > 1) PatBlt(dc, r->right - 1, r->top + 1, 1, height - 2, DSTINVERT);
    }
    return TRUE;
}
