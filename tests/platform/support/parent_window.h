// A top-level window for the controls a test makes: visible, of a window
// class of its own whose procedure hears what the controls send their parent.
#pragma once

#include <w32/windows.h>

namespace platformtest {

// Registers the class `className` with `procedure` and makes its window
// (width by height at the screen's origin); null when either fails.
inline HWND MakeParentWindow(LPCWSTR className, WNDPROC procedure, int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = className;
    if (RegisterClassW(&wc) == 0) return nullptr;
    return CreateWindowExW(0, className, u"parent", WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           nullptr, nullptr);
}

} // namespace platformtest
