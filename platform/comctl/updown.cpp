// The up-down control: a position within a range (lower may exceed upper,
// which turns the arrows round), an optional buddy that shows the position as
// a decimal number (UDS_SETBUDDYINT), and the arrows a person clicks.
#include "user/window_internal.h"

#include <w32/testing/timers.h>
#include <w32/text.h>
#include <w32/updown.h>

#include <algorithm>

namespace w32::comctl {
namespace updown {

using w32::user::Find;
using w32::user::Window;

struct UpDown {
    HWND buddy = nullptr;
    int lower = 100; // the control's initial range is 100 (bottom) to 0 (top)
    int upper = 0;
    int position = 0;
};

UpDown* StateOf(Window* w) {
    return FamilyStateOf<UpDown>(w);
}

int Clamp(const UpDown* u, int value) {
    return w32::user::ClampBetween(value, u->lower, u->upper);
}

void ShowInBuddy(const Window* w, const UpDown* u) {
    if (!(w->style & UDS_SETBUDDYINT) || !u->buddy) return;
    WCHAR text[16];
    wsprintfW(text, u"%d", u->position);
    SetWindowTextW(u->buddy, text);
}

// With UDS_SETBUDDYINT the position is read back from the buddy's text first
// (a person may have typed there); a text that is no number keeps it.
void ReadBuddy(const Window* w, UpDown* u) {
    if (!(w->style & UDS_SETBUDDYINT) || !u->buddy) return;
    WCHAR text[32] = {};
    GetWindowTextW(u->buddy, text, 32);
    if (text[0] == 0) return;
    int value = 0;
    bool negative = false;
    const WCHAR* p = text;
    if (*p == u'-') {
        negative = true;
        ++p;
    }
    if (*p < u'0' || *p > u'9') return;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    u->position = Clamp(u, negative ? -value : value);
}

// The buddy of an auto-buddy control: the sibling created just before it.
HWND PreviousSibling(HWND hwnd) {
    Window* w = Find(hwnd);
    Window* parent = w ? Find(w->parent) : nullptr;
    if (!parent) return nullptr;
    auto& c = parent->children;
    auto it = std::find(c.begin(), c.end(), hwnd);
    return it == c.begin() || it == c.end() ? nullptr : *(it - 1);
}

} // namespace updown

using namespace updown;

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    UpDown* u = StateOf(w);
    if (!u->buddy && (w->style & UDS_AUTOBUDDY)) u->buddy = PreviousSibling(hwnd);
    switch (msg) {
    case UDM_SETRANGE:
        u->upper = SHORT(LOWORD(lParam));
        u->lower = SHORT(HIWORD(lParam));
        u->position = Clamp(u, u->position);
        return 0;
    case UDM_SETRANGE32:
        u->lower = int(wParam);
        u->upper = int(lParam);
        u->position = Clamp(u, u->position);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(WORD(u->upper), WORD(u->lower));
    case UDM_GETRANGE32:
        if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
        if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        const int previous = u->position;
        u->position = Clamp(u, msg == UDM_SETPOS ? SHORT(LOWORD(lParam)) : int(lParam));
        ShowInBuddy(w, u);
        return previous;
    }
    case UDM_GETPOS:
        ReadBuddy(w, u);
        return msg == UDM_GETPOS ? MAKELONG(WORD(u->position), 0) : u->position;
    case UDM_GETPOS32:
        ReadBuddy(w, u);
        return u->position;
    case UDM_SETBUDDY: {
        HWND previous = u->buddy;
        u->buddy = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(u->buddy);
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace w32::comctl

namespace w32test {

using w32::user::Window;

void ClickSpin(HWND updown, bool up) {
    Window* w = w32::user::Find(updown);
    if (!w || w->classProc != w32::comctl::UpDownProc || !w->enabled || !IsWindowVisible(updown)) return;
    w32::comctl::updown::UpDown* u = w32::comctl::updown::StateOf(w);
    if (!u->buddy && (w->style & UDS_AUTOBUDDY)) u->buddy = w32::comctl::updown::PreviousSibling(updown);
    if (u->buddy) SetFocus(u->buddy);
    w32::comctl::updown::ReadBuddy(w, u);
    // The up arrow moves towards the upper end of the range.
    const int step = (u->upper >= u->lower) == up ? 1 : -1;
    int next = u->position + step;
    if (next < std::min(u->lower, u->upper) || next > std::max(u->lower, u->upper)) {
        if (!(w->style & UDS_WRAP)) return;
        next = step > 0 ? std::min(u->lower, u->upper) : std::max(u->lower, u->upper);
    }
    u->position = next;
    w32::comctl::updown::ShowInBuddy(w, u);
    if (w->parent)
        SendMessageW(w->parent, WM_VSCROLL, MAKELONG(SB_THUMBPOSITION, WORD(next)),
                     reinterpret_cast<LPARAM>(updown));
    if (w->parent)
        SendMessageW(w->parent, WM_VSCROLL, MAKELONG(SB_ENDSCROLL, WORD(next)),
                     reinterpret_cast<LPARAM>(updown));
    w32::user::DrainQueue();
}

} // namespace w32test
