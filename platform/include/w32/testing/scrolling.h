// Test-facing side of trackbars, scroll bars and the mouse: what a person
// does with them, through the messages the real controls send.
#pragma once

#include <w32/scrolling.h>

namespace w32test {

// Drags a trackbar's thumb to the position (clamped into its range):
// TB_THUMBTRACK, TB_THUMBPOSITION, then TB_ENDTRACK to the parent.
void DragTrackbar(HWND trackbar, int position);
// A key on a trackbar: TB_LINEUP / TB_LINEDOWN / TB_PAGEUP / TB_PAGEDOWN
// moves the position by the line or page size, then TB_ENDTRACK.
void StepTrackbar(HWND trackbar, int code);
// An act on a scroll bar: the scroll code (SB_LINEUP ... SB_THUMBTRACK) with
// the thumb position for the thumb codes, then SB_ENDSCROLL.
void ScrollBarAct(HWND scrollBar, int code, int thumbPosition = 0);
// The mouse over a window's client area at (x, y): moved (with the left
// button held or not), pressed, released.
void MouseMove(HWND window, int x, int y, bool leftHeld);
void MouseDown(HWND window, int x, int y);
void MouseUp(HWND window, int x, int y);

} // namespace w32test
