// The page rasteriser: draws a page of a job, as the job reader decodes it,
// into a grey bitmap the way the printer would put it on paper, so that a
// test can say "this page has one panel here and nothing there" and a
// person can look at the page (PNG).
//
// What it draws: paths (lines and Bezier curves, filled under the even-odd
// or winding rule with brush colours or pattern brushes, stroked with the
// pen's width and round ends), the clip (rectangle, rectangle list or clip
// path), the binary raster operation of paths, rectangles ("sba", "rcr",
// "rct"), and images (1-bit and 8-bit, own size or stretched, raw or
// PackBits, under the copy or AND operation, opaque or with a transparent
// background). Text is drawn as a box per character: the character cell
// from its position up by four fifths of the font height, half the height
// wide. Commands it does not know are left out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"

namespace pageraster {

constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlack = 0;

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray; // row by row, 0 black to 255 white

    std::uint8_t At(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? kWhite : gray[std::size_t(y) * width + x];
    }
    // Pixels of the rectangle [left, right) x [top, bottom) darker than
    // white (at most 254).
    long long InkIn(int left, int top, int right, int bottom) const;
};

struct Options {
    // The page's size in pixels; 0 takes it from the page's whole-page
    // clip ("cpc 0 0 0 width height").
    int width = 0;
    int height = 0;
};

Bitmap RenderPage(const jobreader::Page& page, const Options& options = {});

// A grey PNG of the bitmap; false with a message when it cannot be written.
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string& error);

} // namespace pageraster
