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
// background), pattern brushes, and overlay macros (the form a macro
// recorded, drawn where the page calls it). Text is drawn as a box per
// character: the character cell from its position up by four fifths of the
// font height, half the height wide (a double-width character of a two-byte
// code twice that). Commands it does not know are left out.
#pragma once

#include <cstdint>
#include <map>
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

// Overlay macros recorded before a page (by an earlier page of its job):
// number and recorded bytes. A macro the page records itself replaces one
// of the same number.
using Macros = std::map<long, std::string>;

// The page drawn; its binary blocks' bytes are the item texts that follow
// their heads.
Bitmap RenderPage(const jobreader::Page& page, const Options& options = {}, const Macros& macros = {});

// One page of a job file drawn: the file read piece by piece up to the end
// of that page (counted from 1 over all its jobs), holding only that page
// with its blocks and the overlay macros its job recorded before it, at
// most kMaxHeldPageBytes of blocks in all.
struct FilePage {
    bool found = false;
    long long pages = 0; // the file's pages, when the page is not in it
    int jobs = 0;        // the file's jobs, when the page is not in it
    Bitmap bitmap;
    // What the picture lacks: blocks too large to hold, macros not
    // recorded, each with its offset in the file.
    std::vector<std::string> leftOut;
};
constexpr jobreader::Offset kMaxHeldPageBytes = jobreader::Offset{256} << 20;
// False with a message when the file cannot be read.
bool DrawFilePage(const std::string& path, long long number, FilePage& result, std::string& error);

// A grey PNG of the bitmap; false with a message when it cannot be written.
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string& error);

} // namespace pageraster
