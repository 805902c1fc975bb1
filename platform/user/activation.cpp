// The active window of the machine's one thread of windows: the top-level
// window that holds the focus.
#include <w32/windows.h>

W32API HWND WINAPI GetActiveWindow(void) {
    HWND window = GetFocus();
    if (window == nullptr) return nullptr;
    for (HWND parent = GetParent(window); parent != nullptr; parent = GetParent(window))
        window = parent;
    return window;
}
