// The window tree of the window system: a window's first child and its
// siblings, as GetWindow walks them. Included by the code that walks it.
#pragma once

#include <w32/user.h>

// GW_CHILD: the first child; GW_HWNDNEXT / GW_HWNDPREV: the next or previous
// sibling (children are kept in creation order). Null when there is none.
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_CHILD 5
W32API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
