// Window timers and the warning beep of the simulated machine's window
// system. Timers never fire by themselves: a test moves them on with
// w32test::FireTimers (w32/testing/timers.h), which posts WM_TIMER to each
// window whose timer is due.
#pragma once

#include <w32/types.h>

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Creates or replaces the window's timer `nIDEvent`; returns the id (non-zero)
// or 0 for an unknown window. Without a window a new id is made.
W32API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
// FALSE when the window has no such timer.
W32API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// The beep of a message box type (MB_OK, MB_ICONHAND, ...; 0xFFFFFFFF the
// simple beep); recorded (w32test::Beeps).
W32API BOOL WINAPI MessageBeep(UINT uType);
