// Trackbars, scroll bar controls, the mouse messages a dialog receives and
// the mouse cursor it chooses.
#pragma once

#include <w32/types.h>
#include <w32/user.h>

// ---------------------------------------------------------------------------
// Trackbars: a position within a range; every change made by a person sends
// WM_HSCROLL (WM_VSCROLL with TBS_VERT) to the parent, the control as lParam,
// followed by TB_ENDTRACK.
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define TBS_HORZ 0x0000
#define TBS_VERT 0x0002
#define TBS_AUTOTICKS 0x0001

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETTIC (WM_USER + 4)
#define TBM_SETPOS (WM_USER + 5)   // wParam: redraw; lParam: the position
#define TBM_SETRANGE (WM_USER + 6) // lParam: MAKELONG(minimum, maximum)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21) // the old page size
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23) // the old line size
#define TBM_GETLINESIZE (WM_USER + 24)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// ---------------------------------------------------------------------------
// Scroll bar controls (class "ScrollBar"): a position within a range. The
// control does not move itself: a person's act sends WM_HSCROLL (WM_VSCROLL
// with SBS_VERT) with the scroll code and the control to the parent, which
// sets the new position.
#define WC_SCROLLBARW u"ScrollBar"
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_CTL 2

#define SBM_SETPOS 0x00E0 // wParam: the position; the old one
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2 // wParam: minimum, lParam: maximum
#define SBM_GETRANGE 0x00E3 // wParam, lParam: LPINT minimum and maximum

W32API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
W32API int WINAPI GetScrollPos(HWND hWnd, int nBar);
W32API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
W32API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);

// ---------------------------------------------------------------------------
// The mouse: messages to the window under the pointer (client coordinates in
// lParam, MAKELONG(x, y)) and the cursor shown.
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define MK_LBUTTON 0x0001

// The cursor shown from now on; the one shown before.
W32API HCURSOR WINAPI SetCursor(HCURSOR hCursor);
W32API HCURSOR WINAPI GetCursor(void);

// Class longs: only the class cursor is kept (per window class).
#define GCL_HCURSOR (-12)
#define GCLP_HCURSOR (-12)
W32API DWORD WINAPI SetClassLongW(HWND hWnd, int nIndex, LONG dwNewLong);
W32API DWORD WINAPI GetClassLongW(HWND hWnd, int nIndex);
