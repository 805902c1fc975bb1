// Whole-picture passes over the pages qrpage pictures (a sheet at 600 dpi
// holds millions of pixels), for the tests that hold pictures against each
// other. They are built optimised, as the libraries are, whatever the test
// programs' own options: under an emulator a pass of unoptimised code over
// a sheet takes ten times as long.
#pragma once

#include <w32/windows.h>

#include <array>
#include <vector>

#include "tools/pageraster/pageraster.h"

namespace pixels {

// The grid of cells of `reach` pixels (`columns` by `rows`, row by row)
// over the picture: 1 where a cell holds ink (a pixel darker than white).
std::vector<char> InkedCells(const pageraster::Bitmap& b, int reach, int columns, int rows);

// The box around the ink of the part of a picture (empty, right <= left,
// when it has none); the whole picture when `part` is null.
RECT InkBox(const pageraster::Bitmap& b, const RECT* part = nullptr);

// The inked pixels that lie in none of the places.
long long InkOutside(const pageraster::Bitmap& b, const std::vector<RECT>& places);

// Where two pictures of the same size differ: the pixels, the pixels of
// each quarter (top left, top right, bottom left, bottom right), and those
// white in the first (ink the first lacks).
struct Difference {
    long long pixels = 0;
    std::array<long long, 4> quarters{};
    long long inkLost = 0;
};
Difference Compare(const pageraster::Bitmap& a, const pageraster::Bitmap& b);

} // namespace pixels
