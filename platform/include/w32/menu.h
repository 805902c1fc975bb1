// Popup menus of the window system (menu.cpp): menus built item by item,
// shown modally by TrackPopupMenu at a screen point, with owner-drawn items
// that the owner window measures (WM_MEASUREITEM) and draws (WM_DRAWITEM).
// Nothing is shown on a screen: the open menu is a popup window of the class
// "#32768" that is handed to the next user script, which picks an item or
// dismisses the menu (w32/testing/menu.h). Also the point-to-window lookup
// and the mouse messages a click sends.
#pragma once

#include <w32/gdi.h>
#include <w32/user.h>

// Menu item flags.
#define MF_STRING 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_BITMAP 0x00000004L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_OWNERDRAW 0x00000100L
#define MF_SEPARATOR 0x00000800L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L

// TrackPopupMenu flags.
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L

// Mouse messages and hit-test codes.
#define WM_MOUSEACTIVATE 0x0021
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define HTCLIENT 1
#define MA_ACTIVATE 1
#ifndef MAKELPARAM
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#endif

// Menu colours (the classic scheme).
#define COLOR_MENU 4
#define COLOR_MENUTEXT 7
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14

#define ODS_GRAYED 0x0002

// WM_MEASUREITEM's record (MEASUREITEMSTRUCT) is in <w32/user.h>.

// An empty popup menu; null without memory.
W32API HMENU WINAPI CreatePopupMenu(void);
// Appends an item: a string (the text is copied), a separator, or an
// owner-drawn item whose lpNewItem is kept as its item data. FALSE with
// ERROR_INVALID_MENU_HANDLE for an unknown menu.
W32API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
W32API BOOL WINAPI DestroyMenu(HMENU hMenu);
W32API BOOL WINAPI IsMenu(HMENU hMenu);
// -1 for an unknown menu.
W32API int WINAPI GetMenuItemCount(HMENU hMenu);
// The command id of the item at a position; -1 (as UINT) for a separator,
// a position out of range or an unknown menu.
W32API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
// The item's MF_ flags; -1 (as UINT) when there is no such item.
W32API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Shows the menu modally with its top-left, top-centre or top-right corner
// (TPM_LEFTALIGN, TPM_CENTERALIGN, TPM_RIGHTALIGN) at the screen point. The
// owner first measures every owner-drawn item (once per menu) and draws
// each item. The chosen command is posted to the owner as WM_COMMAND
// (delivered after the call returns) and the result is nonzero; with
// TPM_RETURNCMD nothing is posted and the result is the command, 0 when the
// menu was dismissed. Without a user script the menu is dismissed. FALSE
// with ERROR_INVALID_MENU_HANDLE or ERROR_INVALID_WINDOW_HANDLE for an
// unknown menu or owner.
W32API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                  const RECT* prcRect);

// The deepest visible window under a screen point (a disabled child gives
// its parent); null when no top-level window is there.
W32API HWND WINAPI WindowFromPoint(POINT Point);
