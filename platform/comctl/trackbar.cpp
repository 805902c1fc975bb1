// The trackbar: a position within a range that a person drags or steps, each
// change reported to the parent as WM_HSCROLL (WM_VSCROLL for a vertical one).
#include "user/window_internal.h"

#include <w32/scrolling.h>
#include <w32/testing/scrolling.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace w32::comctl {
namespace {

using w32::user::Find;
using w32::user::Window;

// Keeps a position within a range for the TBM_ messages and lets test helpers move it as a person
// would. Changes made by message are silent, while DragTrackbar and StepTrackbar write the
// position themselves, report it through Notify, close with TB_ENDTRACK and then drain the message
// queue. Both paths limit the position with Clamp, and a range change applies it again to the
// current position.
struct Trackbar {
    LONG minimum = 0;
    LONG maximum = 100;
    LONG position = 0;
    LONG pageSize = 20;
    LONG lineSize = 1;
    LONG ticFrequency = 1;
};

Trackbar* StateOf(Window* w) {
    return FamilyStateOf<Trackbar>(w);
}

// std::clamp needs its upper bound to be no less than its lower one, hence the std::max. With
// minimum 50 and maximum 10, a state possible between two range messages, every value becomes 50.
LONG Clamp(const Trackbar* t, LONG v) {
    return std::clamp(v, t->minimum, std::max(t->minimum, t->maximum));
}

void Notify(Window* w, WORD code, LONG position) {
    if (!w->parent) return;
    const UINT msg = (w->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Just the low 16 bits fit beside the code in wParam: 70000 arrives as 4464. TBM_GETPOS gives
    // the parent the full value.
    const WORD thumb = WORD(position & 0xFFFF);
    SendMessageW(w->parent, msg, WPARAM(code) | WPARAM(thumb) << 16, LPARAM(w->handle));
}

bool Usable(Window* w) {
    return w && w->enabled && IsWindowVisible(w->handle);
}

} // namespace

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    Trackbar* t = StateOf(w);
    switch (msg) {
    case TBM_GETPOS:
        return t->position;
    case TBM_GETRANGEMIN:
        return t->minimum;
    case TBM_GETRANGEMAX:
        return t->maximum;
    case TBM_SETPOS:
        t->position = Clamp(t, LONG(lParam));
        return 0;
    case TBM_SETRANGE:
        // The casts to SHORT keep the sign, so a low word of 0xFFFF gives a minimum of -1, not
        // 65535.
        t->minimum = SHORT(LOWORD(lParam));
        t->maximum = SHORT(HIWORD(lParam));
        t->position = Clamp(t, t->position);
        return 0;
    case TBM_SETRANGEMIN:
        t->minimum = LONG(lParam);
        // Raising the minimum can push the position up: position 0 with a new minimum of 10
        // becomes 10.
        t->position = Clamp(t, t->position);
        return 0;
    case TBM_SETRANGEMAX:
        t->maximum = LONG(lParam);
        t->position = Clamp(t, t->position);
        return 0;
    case TBM_SETTIC:
        return TRUE;
    case TBM_SETTICFREQ:
        t->ticFrequency = LONG(wParam);
        return 0;
    case TBM_SETPAGESIZE:
        return std::exchange(t->pageSize, LONG(lParam));
    case TBM_GETPAGESIZE:
        return t->pageSize;
    case TBM_SETLINESIZE:
        return std::exchange(t->lineSize, LONG(lParam));
    case TBM_GETLINESIZE:
        return t->lineSize;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::comctl

namespace w32test {

void DragTrackbar(HWND trackbar, int position) {
    w32::user::Window* w = w32::user::Find(trackbar);
    // The class is checked before StateOf, since the window's state is read as a Trackbar from
    // there on.
    if (!w32::comctl::Usable(w) || w->classProc != w32::comctl::TrackbarProc) return;
    auto* t = w32::comctl::StateOf(w);
    // Stored before the parent is told, so that a handler calling TBM_GETPOS sees the new
    // position.
    t->position = w32::comctl::Clamp(t, position);
    w32::comctl::Notify(w, TB_THUMBTRACK, t->position);
    w32::comctl::Notify(w, TB_THUMBPOSITION, t->position);
    // The end code carries 0 instead of the position, so a handler that needs the position here
    // must ask for it.
    w32::comctl::Notify(w, TB_ENDTRACK, 0);
    w32::user::DrainQueue();
}

void StepTrackbar(HWND trackbar, int code) {
    w32::user::Window* w = w32::user::Find(trackbar);
    if (!w32::comctl::Usable(w) || w->classProc != w32::comctl::TrackbarProc) return;
    auto* t = w32::comctl::StateOf(w);
    LONG step = 0;
    switch (code) {
    case TB_LINEUP:
        step = -t->lineSize;
        break;
    case TB_LINEDOWN:
        step = t->lineSize;
        break;
    case TB_PAGEUP:
        step = -t->pageSize;
        break;
    case TB_PAGEDOWN:
        step = t->pageSize;
        break;
    // Other codes neither move the position nor notify the parent.
    default:
        return;
    }
    // A step stops at the end of the range: from 95, a page of 20 gives 100 by default. The parent
    // is notified even if the position did not move.
    t->position = w32::comctl::Clamp(t, t->position + step);
    w32::comctl::Notify(w, WORD(code), t->position);
    w32::comctl::Notify(w, TB_ENDTRACK, 0);
    w32::user::DrainQueue();
}

} // namespace w32test
