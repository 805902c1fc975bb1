// Test-facing shortcuts over timers, the cursor and the up-down control.
#pragma once

#include <w32/user_input.h>
#include <w32/testing/timers.h>
#include <w32/testing/keyboard.h>

#include <vector>

namespace w32test {

// Whether the window has a live timer of that id, and delivering WM_TIMER
// to every live timer (the clock moved on).
bool TimerActive(HWND window, UINT_PTR id);
void FireTimers();

// The cursor last set with SetCursor (null at start).
HCURSOR ShownCursor();

// |step| clicks on the up (step > 0) or down arrow of an up-down control.
void Spin(HWND updown, int step);

} // namespace w32test
