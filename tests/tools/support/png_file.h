// A PNG file that qrpage wrote, read back for a test to look at its pixels.
#pragma once

#include <string>

#include "tools/pageraster/pageraster.h"

namespace toolstest {

struct DecodedPng {
    bool ok = false;
    std::string failure; // why the file is no 8-bit grey PNG, when it is not
    std::string header;  // the IHDR body
    pageraster::Bitmap pixels;
};

// The file's chunks checked (order, lengths, CRCs), its header and its
// pixels inflated from the IDAT chunks and unfiltered.
DecodedPng DecodeGreyPng(const std::string& file);

} // namespace toolstest
