// Raster images of the TVPDL writer: positioned 1-bit and 8-bit (inverted
// gray) images with their binary blocks, PackBits-compressed when that is
// smaller, at their own size or stretched to a destination size; the
// screening of 8-bit images into 1-bit ones by a threshold matrix; the
// rectangle commands "rcr" and "sba"; and the run tables with which small
// brush patterns are enlarged.
#pragma once

#include <array>

#include <w32/windows.h>

struct PDEV;

// Threshold matrices: a pixel of inverted gray g becomes a 1 bit when g is
// at least the entry at (row mod N, column mod N). Each is reached through
// its row pointers.
constexpr int SCREEN_SMALL = 8;
constexpr int SCREEN_LARGE = 16;
extern const std::array<std::array<BYTE, 8>, 8> g_Screen8;
extern const std::array<std::array<BYTE, 8>, 8> g_Screen16Left;  // top-left and bottom-right quarters
extern const std::array<std::array<BYTE, 8>, 8> g_Screen16Right; // top-right and bottom-left quarters
extern const BYTE* const g_Screen8Rows[SCREEN_SMALL];
extern const BYTE* const g_Screen16Rows[SCREEN_LARGE];

// The positioned 1-bit image in device pixels: "mta", then "imt 1"/"imm 1"
// at its own size or "bmt 1"/"bmm 1" stretched, packed only when that is
// strictly smaller; nothing for a zero size. Clears the page-blank flag
// unless the image leaves no ink.
void WriteImage1(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                 LONG destWidth, LONG destHeight);
// The same for 8-bit inverted gray rows (bytes per row = width); an image at
// its own size may be screened into a 1-bit image first.
void WriteImage8(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                 LONG destWidth, LONG destHeight);
// The 8-bit image at its own size as it stands, never screened: the pixels
// of a stretched image already resampled to its destination.
void WriteImage8Unscreened(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x,
                           LONG y);
// The destination rectangle through the drawing scale (unchanged at 100 %):
// ScaleRect when rop3 reads the destination, else ScaleRectNonEmpty.
void WriteImage1Scaled(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                       LONG destWidth, LONG destHeight, ULONG rop3);
void WriteImage8Scaled(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                       LONG destWidth, LONG destHeight, ULONG rop3);

// Screening by lpDither (3: 8 x 8, 4: 16 x 16) unless lpDitherType is 1:
// "bri" black on white and the 1-bit image at its own size. 1 when the image
// went out screened; 0 (nothing written) otherwise or without memory.
int ScreenGrayImage(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                    LONG destWidth, LONG destHeight);
// One output row of count bits (most significant first, a last partial byte
// padded with 0 bits) for gray bytes whose first pixel lies in column and
// whose row is row of the page grid (negative values raised by n); n is at
// most SCREEN_LARGE.
void ThresholdRow(const BYTE* gray, BYTE* bits, LONG column, LONG row, LONG count, const BYTE* const* matrix,
                  int n);

// "rcr" with left, top, right - left + 1, bottom - top + 1, and "sba" with
// left, top, right - left, bottom - top (three numbers for a height of 1);
// nothing unless left < right and top < bottom. The scaled forms pass the
// rectangle through the drawing scale (ScaleRect when rop2 reads the
// destination, else ScaleRectNonEmpty).
void WriteRectFill(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
void WriteSolidBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
void WriteRectFillScaled(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, ULONG rop2);
void WriteSolidBoxScaled(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, ULONG rop2);

// PackBits, each row on its own: the packed size of the rows, the rows
// written packed or raw, and one row's packed size and bytes.
DWORD PackBitsSize(const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount);
void WritePackedRows(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount);
void WriteRawRows(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount);
DWORD PackBitsRowSize(const BYTE* row, LONG length);
void PackBitsRow(PDEV* pdev, const BYTE* row, LONG length);
// The packed bytes of one row into output (which holds at least
// PackBitsRowSize bytes); their count.
DWORD PackBitsRowInto(const BYTE* row, LONG length, BYTE* output);

// Spreads m target elements over n source elements: table[i] is how many
// target elements source element i becomes; the entries add up to m.
// Nothing for n or m of 0 or less.
void BuildRunTable(BYTE* table, LONG n, LONG m);
// Writes n source bits (most significant first) into target bits by the run
// table: mode 0 repeats bit i runs[i] times; mode 1 ORs a bit with a run of
// 0 into the current target bit. The target starts zeroed.
void ExpandBitsByRuns(int mode, const BYTE* source, BYTE* target, LONG n, const BYTE* runs);
