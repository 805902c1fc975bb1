// Test-facing shortcuts over the timers, cursors and up-down controls of the
// window system.
#include <w32/testing/input.h>
#include <w32/testing/timers.h>

#include <algorithm>

namespace w32test {

bool TimerActive(HWND window, UINT_PTR id) {
    for (const TimerRecord& t : Timers())
        if (t.window == window && t.id == id) return true;
    return false;
}

// Every live timer comes due once.
void FireTimers() {
    UINT longest = 0;
    for (const TimerRecord& t : Timers())
        longest = std::max(longest, t.elapse);
    if (!Timers().empty()) FireTimers(longest);
}

HCURSOR ShownCursor() {
    return GetCursor();
}

void Spin(HWND updown, int step) {
    for (int i = 0; i < (step < 0 ? -step : step); ++i)
        ClickSpin(updown, step > 0);
}

} // namespace w32test
