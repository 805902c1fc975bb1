// Window timers and beeps. A timer is a record (window, id, period, time
// left); simulated time moves only through w32test::FireTimers, which posts
// WM_TIMER to the window of every timer that comes due. Timers of a destroyed
// window are dropped as they are met. Any thread may set, kill and beep: the
// family's state is taken under its lock.
#include "machine/machine.h"
#include "user/window_internal.h"

#include <w32/testing/timers.h>
#include <w32/timers.h>

#include <vector>

namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    UINT left;
};

struct State {
    std::vector<Timer> timers;
    std::vector<UINT> beeps;
    UINT_PTR nextId = 0x7FFE;
};

const w32::machine::PartState<State> S{"user-timers"};

void DropDeadTimers(std::vector<Timer>& t) {
    std::erase_if(t, [](const Timer& timer) { return timer.window && !IsWindow(timer.window); });
}

} // namespace

W32API UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC) {
    auto s = S.Lock();
    DropDeadTimers(s->timers);
    if (window && !IsWindow(window)) return 0;
    if (!window) id = s->nextId--;
    // Periods below 10 ms and above 0x7FFFFFFF are brought into that range.
    if (elapse < 10) elapse = 10;
    if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
    for (Timer& t : s->timers)
        if (t.window == window && t.id == id) {
            t.elapse = t.left = elapse;
            return id == 0 ? 1 : id;
        }
    s->timers.push_back({window, id, elapse, elapse});
    return id == 0 ? 1 : id;
}

W32API BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto s = S.Lock();
    auto& t = s->timers;
    for (auto it = t.begin(); it != t.end(); ++it)
        if (it->window == window && it->id == id) {
            t.erase(it);
            return TRUE;
        }
    return FALSE;
}

W32API BOOL WINAPI MessageBeep(UINT type) {
    S.Lock()->beeps.push_back(type);
    return TRUE;
}

namespace w32test {

std::vector<TimerRecord> Timers() {
    auto s = S.Lock();
    DropDeadTimers(s->timers);
    std::vector<TimerRecord> out;
    for (const Timer& t : s->timers)
        out.push_back({t.window, t.id, t.elapse});
    return out;
}

void FireTimers(UINT milliseconds) {
    std::vector<Timer> due;
    {
        auto s = S.Lock();
        DropDeadTimers(s->timers);
        for (Timer& t : s->timers) {
            if (milliseconds < t.left) {
                t.left -= milliseconds;
                continue;
            }
            const UINT past = milliseconds - t.left;
            t.left = t.elapse - past % t.elapse;
            due.push_back(t);
        }
    }
    for (const Timer& t : due)
        if (t.window) PostMessageW(t.window, WM_TIMER, t.id, 0);
    w32::user::DrainQueue();
}

std::vector<UINT> Beeps() {
    return S.Lock()->beeps;
}

void ClearBeeps() {
    S.Lock()->beeps.clear();
}

} // namespace w32test
