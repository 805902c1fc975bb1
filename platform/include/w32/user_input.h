// Mouse, clipboard-edit and cursor messages of the window system, with the
// timers, beeps, up-down controls and cursors they go with.
#pragma once

#include <w32/scrolling.h>
#include <w32/timers.h>
#include <w32/updown.h>
#include <w32/user.h>
#include <w32/keyboard.h>

#ifndef WM_SETCURSOR
#define WM_SETCURSOR 0x0020
#endif
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#ifndef CBN_EDITUPDATE
#define CBN_EDITUPDATE 6
#endif
