// Test-facing side of the window timers and beeps.
#pragma once

#include <w32/types.h>

#include <vector>

namespace w32test {

struct TimerRecord {
    HWND window;
    UINT_PTR id;
    UINT elapse; // milliseconds
};
// The timers alive, in the order they were set.
std::vector<TimerRecord> Timers();
// Lets `milliseconds` pass: every timer that comes due (once or more) posts
// one WM_TIMER to its window; the messages are then delivered.
void FireTimers(UINT milliseconds);

// The beeps (MessageBeep types) since the machine started or since
// ClearBeeps, oldest first (a copy, taken at once).
std::vector<UINT> Beeps();
void ClearBeeps();

// Clicks the up or down arrow of an up-down control (the buddy gets the
// focus first, as a click on the arrows gives it).
void ClickSpin(HWND updown, bool up);

} // namespace w32test
