// A user script that no modal loop took (a window that ended before it
// opened): a popup menu of the test's own takes it, so that it reaches no
// later loop. The script must do nothing with a window that is not its own.
#pragma once

#include <w32/menu_more.h>
#include <w32/testing.h>
#include <w32/windows.h>

namespace scripts {

inline void TakeUnusedScript() {
    if (w32test::PendingUserScripts() == 0) return;
    HWND owner = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
    DestroyMenu(menu);
    DestroyWindow(owner);
}

} // namespace scripts
