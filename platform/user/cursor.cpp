// The mouse cursor's position: nothing moves it but SetCursorPos and the
// clicks of the test interface.
#include "machine/machine.h"

#include <w32/comctl_views.h>

namespace {

POINT g_cursor{0, 0};

void Reset() {
    g_cursor = {0, 0};
}

const bool registered = w32::machine::RegisterPart({"user-cursor", Reset, nullptr, nullptr});

} // namespace

W32API BOOL WINAPI GetCursorPos(LPPOINT point) {
    (void)registered;
    if (!point) return FALSE;
    *point = g_cursor;
    return TRUE;
}

W32API BOOL WINAPI SetCursorPos(int x, int y) {
    g_cursor = {x, y};
    return TRUE;
}
