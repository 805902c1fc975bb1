// The page languages and drawing modes a document is printed in when its
// sheets are compared across them.
#pragma once

#include <w32/windows.h>

namespace entrytest {

constexpr BYTE kLanguages[] = {0, 1, 2, 3}; // TVPDL, PCL, PCL XL, PCL XL

struct Mode {
    const char* name;
    BYTE graphics; // 1 raster, 2 vector
    short color;   // raster: 1 a 1-bit page, 2 a 24-bit one
};
constexpr Mode kModes[] = {{"vector", 2, 1}, {"raster 1-bit", 1, 1}, {"raster 24-bit", 1, 2}};

} // namespace entrytest
