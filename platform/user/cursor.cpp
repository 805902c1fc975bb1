// The mouse cursor's position: nothing moves it but SetCursorPos and the
// clicks of the test interface. Any thread may read or move it.
#include "machine/machine.h"

#include <w32/comctl_views.h>

namespace {

struct Cursor {
    POINT at{0, 0};
};

const w32::machine::PartState<Cursor> TheCursor{"user-cursor"};

} // namespace

W32API BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = TheCursor.Lock()->at;
    return TRUE;
}

W32API BOOL WINAPI SetCursorPos(int x, int y) {
    TheCursor.Lock()->at = {x, y};
    return TRUE;
}
