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
    Options() = default;
    Options(int pictureWidth, int pictureHeight) : width(pictureWidth), height(pictureHeight) {}
    // The picture's size in pixels; 0 takes it from the sheet (below) or
    // else from the page's whole-page clip ("cpc 0 0 0 width height").
    int width = 0;
    int height = 0;
    // A side of the picture is at most this many pixels.
    int largest = 20000;
    // Draw the sheet as the printer puts the page on it: a picture of the
    // paper that "pps" names (its size, turned for "L"), at the resolution
    // of the job's "ini" (600 dpi without one), with the page's pixel (0, 0)
    // at the page origin that "org" gives (moved by a binding margin); what
    // falls off the sheet is lost. The paper is the one in force where the
    // page's drawing ends: the set-up of a page that was left out blank
    // (its eject left out) comes before the page's own. The origin counts
    // as the job's page language counts it (its "@PJL ENTER LANGUAGE"):
    // TVPDL in 0.01 mm from the sheet's corner; PCL XL from the printer's
    // edge 4.06 mm in; PCL from that edge as well, across the turned page
    // of a landscape sheet and, on the back of a two-sided sheet ("ppd" L
    // or S, an even sheet of the job), mirrored across the binding. An
    // "org" applies to what the page draws after it; one inside an overlay
    // form does not move the page it is drawn on. A page without a known
    // paper is drawn in its own pixels, and an origin it gives is named as
    // not drawn. Otherwise the page is drawn in its own pixels, whatever
    // its origin.
    bool sheet = false;
    // The set-up in force before the page: the job's "ini" and its "@PJL
    // ENTER LANGUAGE" line, and the last "org", "pps" and "ppd" that
    // earlier pages of its job gave (a page's own replace them). One whose
    // operands do not fit its shape is left out, the one before it staying
    // in force, and named (before the page) unless the page gives its own.
    std::vector<jobreader::Item> setup;
    // The sheets its job ejected before the page ("prn"): the page's sheet
    // is the next one.
    long long sheetsBefore = 0;
};

// Overlay macros recorded before a page (by an earlier page of its job):
// number and recorded bytes. A macro the page records itself replaces one
// of the same number.
using Macros = std::map<long, std::string>;

// The page drawn; its binary blocks' bytes are the item texts that follow
// their heads. Commands it cannot carry out are left out and, when notDrawn
// is given, each named there with its offset and why: too few operands, an
// integer beyond 32 bits, a count that its operands do not fill, another
// operand that does not fit the command's shape (operands are read as the
// job reader's check reads them, for every command of its grammar: the
// set-up's "ini", "pps", "ppd", "org" and "htn" as the drawing commands), a
// page origin without a paper to place it on.
Bitmap RenderPage(const jobreader::Page& page, const Options& options = {}, const Macros& macros = {},
                  std::vector<std::string>* notDrawn = nullptr);

// One page of a job file drawn: the file read piece by piece up to the end
// of that page (counted from 1 over all its jobs), holding only that page
// with its blocks and the overlay macros its job recorded before it, at
// most kMaxHeldPageBytes of blocks in all. The page is drawn on its sheet
// (Options::sheet) with the set-up its job gave before it.
struct FilePage {
    bool found = false;
    long long pages = 0; // the file's pages, when the page is not in it
    int jobs = 0;        // the file's jobs, when the page is not in it
    Bitmap bitmap;
    // What the picture lacks: blocks too large to hold, macros not
    // recorded, commands that cannot be drawn, each with its offset in the
    // file.
    std::vector<std::string> leftOut;
};
constexpr jobreader::Offset kMaxHeldPageBytes = jobreader::Offset{256} << 20;
// False with a message when the file cannot be read.
// The options give the picture's size limits; it is always the sheet.
bool DrawFilePage(const std::string& path, long long number, FilePage& result, std::string& error,
                  const Options& options = {});
// The same for a descriptor already open for reading (standard input), as
// jobreader::VisitStream reads it: from where it stands, named in messages
// by name, and left open.
bool DrawStreamPage(int fd, const std::string& name, long long number, FilePage& result, std::string& error,
                    const Options& options = {});

// A grey PNG of the bitmap; false with a message when it cannot be written.
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string& error);

} // namespace pageraster
