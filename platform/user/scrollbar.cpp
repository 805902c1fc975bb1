// The scroll bar control and the scroll calls on it; what a person does to
// it. The control reports acts to its parent and leaves the moving to it.
#include "user/window_internal.h"

#include <w32/scrolling.h>
#include <w32/testing/scrolling.h>

#include <memory>

namespace w32::user {
namespace {

// The range takes in both ends. Each call that sets the position or the range runs the position
// through Clamp afterwards, so readers can return it unchecked.
struct ScrollBar {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
};

ScrollBar* StateOf(Window* w) {
    return FamilyStateOf<ScrollBar>(w);
}

int Clamp(const ScrollBar* s, int v) {
    return ClampBetween(v, s->minimum, s->maximum);
}

// Tests classProc, which SetWindowLongW leaves alone, and not proc: a scroll bar whose procedure
// was replaced through GWL_WNDPROC still counts. Null means a dead window, another class, or a bar
// code other than SB_CTL.
ScrollBar* ControlState(HWND hwnd, int bar) {
    Window* w = Find(hwnd);
    if (!w || bar != SB_CTL || w->classProc != ScrollBarProc) return nullptr;
    return StateOf(w);
}

} // namespace

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    ScrollBar* s = StateOf(w);
    switch (msg) {
    case SBM_SETPOS: {
        const int old = s->position;
        s->position = Clamp(s, int(wParam));
        return old;
    }
    case SBM_GETPOS:
        return s->position;
    // The position is clamped again because the new range may leave it outside: at 80, a change to
    // 0..50 brings it to 50. The answer is the position from before.
    case SBM_SETRANGE: {
        const int old = s->position;
        s->minimum = int(wParam);
        s->maximum = int(lParam);
        s->position = Clamp(s, s->position);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null here and is then skipped, whereas GetScrollRange refuses the
        // call unless it has both.
        if (wParam) *reinterpret_cast<int*>(wParam) = s->minimum;
        if (lParam) *reinterpret_cast<int*>(lParam) = s->maximum;
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::user

using namespace w32::user;

// Changes the state directly and sends no SBM_SETPOS, so a replacement window procedure doesn't
// see the change. A result of 0 can mean either an old position of 0 or no scroll bar.
W32API int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
    ScrollBar* s = ControlState(hwnd, bar);
    if (!s) return 0;
    const int old = s->position;
    s->position = Clamp(s, pos);
    return old;
}

W32API int WINAPI GetScrollPos(HWND hwnd, int bar) {
    ScrollBar* s = ControlState(hwnd, bar);
    return s ? s->position : 0;
}

W32API BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL) {
    ScrollBar* s = ControlState(hwnd, bar);
    if (!s) return FALSE;
    s->minimum = minimum;
    s->maximum = maximum;
    s->position = Clamp(s, s->position);
    return TRUE;
}

// Nothing is written on failure, so the caller's variables keep their earlier values.
W32API BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum) {
    ScrollBar* s = ControlState(hwnd, bar);
    if (!s || !minimum || !maximum) return FALSE;
    *minimum = s->minimum;
    *maximum = s->maximum;
    return TRUE;
}

namespace w32test {

// A disabled or hidden bar, or one without a parent, ignores the act, as it would a person's.
void ScrollBarAct(HWND scrollBar, int code, int thumbPosition) {
    Window* w = Find(scrollBar);
    if (!w || !w->enabled || !IsWindowVisible(scrollBar) || w->classProc != ScrollBarProc || !w->parent)
        return;
    const UINT msg = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const bool thumb = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
    // Only the two thumb codes carry a position, cut to 16 bits because it shares wParam with the
    // code: SB_THUMBPOSITION (4) at 20 gives 0x00140004.
    const WORD position = thumb ? WORD(thumbPosition & 0xFFFF) : 0;
    SendMessageW(w->parent, msg, WPARAM(WORD(code)) | WPARAM(position) << 16, LPARAM(scrollBar));
    SendMessageW(w->parent, msg, SB_ENDSCROLL, LPARAM(scrollBar));
    DrainQueue();
}

} // namespace w32test
