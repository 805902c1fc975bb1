// Cursor and icon objects of the stand-in (HCURSOR / HICON). Loaded ones are
// shared: every load of one resource of one module gives the same object.
#pragma once

#include <w32/module.h>

#include <vector>

namespace w32::icon {

struct Icon {
    bool cursor = false;
    HMODULE module = nullptr; // null for the system's own cursors and icons
    UINT id = 0;
    LONG width = 32;
    LONG height = 32;
    LONG xHotspot = 0;
    LONG yHotspot = 0;
    std::vector<DWORD> pixels; // top-down 0xAARRGGBB, empty when the resource has no picture
};

// The cursor or icon behind a handle, or null.
const Icon* Lookup(HANDLE handle);

} // namespace w32::icon
