// Pages printed with and without a watermark, compared as the printer puts
// them on paper: the graphics modes a job prints in and where two pictures
// of a page differ.
#pragma once

#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"
#include "tests/support/pixels.h"
#include "tools/pageraster/pageraster.h"

namespace entrytest {

// The graphics modes a job prints in: vector, raster on a 1-bit page drawn
// whole, raster on a 24-bit page drawn band by band.
struct GraphicsMode {
    const char* what;
    BYTE graphics;
    SHORT color;
    bool banded;
    bool onePlane = false; // vector with f1Plane1Bit_Check: the device dithers figures to 1 bit
};
inline constexpr GraphicsMode kGraphicsModes[] = {
    {"vector", 2, 1, false},
    {"1-bit raster", 1, 1, false},
    {"24-bit raster", 1, 2, true},
};

inline void PrintTo(const GraphicsMode& mode, std::ostream* os) {
    *os << mode.what;
}

// A mode as a parameterised test's name takes it ("24_bit_raster").
inline std::string ModeName(const ::testing::TestParamInfo<GraphicsMode>& info) {
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// A rectangle as "left,top-right,bottom", for messages and comparisons.
inline std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Where two pictures of a page differ: the pixels, how many of them lie in
// each quarter of the picture (left to right, then top to bottom), and how
// many of them are ink in b and not in a (a took ink away from b).
using Difference = pixels::Difference;
inline Difference Compare(const pageraster::Bitmap& a, const pageraster::Bitmap& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    return pixels::Compare(a, b);
}

// The top left quarter of a page and a little beyond its middle: a
// watermark centred on the page shows there.
inline pageraster::Bitmap UpperLeftPicture(const jobreader::Page& page) {
    for (const jobreader::Item& item : page.items)
        if (item.name == "cpc" && item.operands.size() == 5 && item.operands[0] == "0")
            return pageraster::RenderPage(
                page, {std::stoi(item.operands[3]) / 2 + 300, std::stoi(item.operands[4]) / 2 + 300});
    return pageraster::RenderPage(page);
}

// A watermark shows as many thousands of pixels.
inline constexpr long long kWatermarkPixels = 10000;

// A postcard page drawn by draw(dc), printed in the graphics mode on a
// printer of a machine of its own and pictured from its top left, `width` x
// `height` pixels.
inline pageraster::Bitmap PrintPostcardPicture(const GraphicsMode& mode, const char16_t* title, int width,
                                               int height, const std::function<void(HDC)>& draw) {
    PrinterMachine machine(true);
    JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->dmPublic.dmPaperSize = DMPAPER_JAPANESE_POSTCARD;
    if (mode.onePlane) devmode->f1Plane1Bit_Check = 1;
    const std::vector<jobreader::Page> pages =
        PrintDocument(devmode.Public(), title, 1, [&](HDC dc, int) { draw(dc); });
    EXPECT_EQ(pages.size(), 1u);
    if (pages.empty()) return {};
    return pageraster::RenderPage(pages[0], {width, height});
}

} // namespace entrytest
