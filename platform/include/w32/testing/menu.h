// Test-facing side of the popup menus: what the open menu holds and where it
// was shown, and the acts of a person on it. The window of an open menu is
// what the user script of TrackPopupMenu receives.
#pragma once

#include <w32/menu.h>

#include <string>
#include <vector>

namespace w32test {

struct MenuItem {
    UINT flags = 0; // MF_ flags as appended
    UINT id = 0;
    std::u16string text; // string items
    ULONG_PTR data = 0;  // owner-drawn items: the item data
    UINT width = 0;      // owner-drawn items: as measured by the owner
    UINT height = 0;
    RECT rect{}; // the item's place in the menu window
};

struct OpenMenu {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0; // TPM_ flags
    int x = 0, y = 0;
    std::vector<MenuItem> items;
};

// The open menu behind its window (empty for another window).
OpenMenu MenuOf(HWND menuWindow);
// Points at an item (it is redrawn selected); false for a separator or an
// unknown id.
bool HoverMenuItem(HWND menuWindow, UINT id);
// Clicks an item: the menu closes with that command. A disabled or grayed
// item or a separator does nothing (false).
bool ChooseMenuItem(HWND menuWindow, UINT id);
// Closes the menu without a command, the way Escape would.
void DismissMenu(HWND menuWindow);
// Closes the menu by a left click outside it on a window: the cursor moves
// to the window's centre first. The click itself is not delivered; a test
// sends what follows (WM_MOUSEACTIVATE, the button's click) itself.
void DismissMenuByClickOn(HWND menuWindow, HWND window);

} // namespace w32test
