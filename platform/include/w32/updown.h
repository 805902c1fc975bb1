// The up-down control of the common controls ("msctls_updown32"): a pair of
// arrows that steps a position within a range and may show it in a buddy
// window. Each step sends WM_VSCROLL (SB_THUMBPOSITION with the position in
// the high word, the control as lParam) to its parent.
#pragma once

#include <w32/types.h>
#include <w32/user.h>

#define UPDOWN_CLASSW u"msctls_updown32"

// Styles.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_NOTHOUSANDS 0x0080

// Messages.
#define UDM_SETRANGE (WM_USER + 101)   // lParam: MAKELONG(upper, lower)
#define UDM_GETRANGE (WM_USER + 102)   // -> MAKELONG(upper, lower)
#define UDM_SETPOS (WM_USER + 103)     // lParam: MAKELONG(position, 0) -> the previous position
#define UDM_GETPOS (WM_USER + 104)     // -> the position (high word 0)
#define UDM_SETBUDDY (WM_USER + 105)   // wParam: the buddy -> the previous buddy
#define UDM_GETBUDDY (WM_USER + 106)   // -> the buddy
#define UDM_SETRANGE32 (WM_USER + 111) // wParam: lower, lParam: upper
#define UDM_GETRANGE32 (WM_USER + 112) // wParam, lParam: out lower and upper
#define UDM_SETPOS32 (WM_USER + 113)   // lParam: position -> the previous position
#define UDM_GETPOS32 (WM_USER + 114)

// Notifications.
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
typedef struct _NM_UPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
static_assert(sizeof(NMUPDOWN) == 20);
