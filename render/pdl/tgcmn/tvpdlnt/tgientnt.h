// Bit-block transfers of the TVPDL writer: the bodies of DrvCopyBits,
// DrvStretchBlt and DrvBitBlt (declared with the other writer bodies in
// pdl_links.h) reduce every transfer to a rectangle filled with the current
// brush under a binary raster operation, or to a source bitmap converted
// into a 1-bit image or an 8-bit inverted gray image for the image writer;
// masks become passes of such transfers. Also the drawing-scale save record
// (page_links.h) with which other writers draw at 100 % for a moment.
#pragma once

#include <array>

#include <w32/windows.h>

struct PDEV;

// One transfer as BlitBitmap takes it: sizes in device pixels before the
// drawing scale; imageMode 1 transparent (foreground pixels only), 2 opaque.
struct BLIT_REQUEST {
    PDEV* pdev;
    SURFOBJ* source;
    XLATEOBJ* translation;
    LONG sourceX, sourceY, sourceWidth, sourceHeight;
    LONG destX, destY, destWidth, destHeight;
    ULONG rop3;
    LONG imageMode;
    BRUSHOBJ* brush;
    CLIPOBJ* clip;
};

// Default palettes (0x00BBGGRR), the default 4-bit inverted gray table and
// the bit-reversal table.
extern const std::array<ULONG, 2> g_DefaultPalette2;
extern const std::array<ULONG, 16> g_DefaultPalette16;
extern const std::array<ULONG, 256> g_DefaultPalette256;
extern const std::array<BYTE, 16> g_DefaultGray4;
extern const std::array<BYTE, 256> g_BitReversal;

// The transfer: a rectangle fill when the raster operation uses no source,
// else the source converted and written as an image. 1, or 0 for an invalid
// PDEV or a source that is not a bitmap with bits (ERROR_INVALID_PARAMETER),
// an unknown format or no memory.
BOOL BlitBitmap(BLIT_REQUEST request);
// The rectangle x, y, width, height under the source-free ROP3 (anything
// else draws nothing); 1, or 0 for an invalid PDEV.
BOOL FillRectRop(PDEV* pdev, LONG x, LONG y, LONG width, LONG height, ULONG rop3, BRUSHOBJ* brush,
                 CLIPOBJ* clip);
// The rectangle under the mix: "sba" for a null brush and a constant mix,
// else "rcr"; 1, or 0 for an invalid PDEV.
BOOL FillRectMix(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, MIX mix, BRUSHOBJ* brush,
                 BRUSHOBJ* penBrush, LINEATTRS* lineAttributes, CLIPOBJ* clip);

// ROP4 classes: 1 both bytes equal, 2 foreground 0xAA over a source-free
// background, 3 the reverse, 4 0xCCAA, 5 0xAACC, 0 anything else.
int ClassifyRop4(ROP4 rop4);
// The binary raster operation (1..16) of a source-free ROP3, else 0.
ULONG Rop3ToRop2(ULONG rop3);
// The background ROP3 with P read as (P or S); 0 for codes without a row.
ULONG MaskBackgroundRop3(ULONG rop3);
bool IsHatchBrush(BRUSHOBJ* brush);
// Replace the realized brush's first / second colour and return the old one
// (solid brushes: nothing, 0).
ULONG SwapBrushColor0(BRUSHOBJ* brush, ULONG color);
ULONG SwapBrushColor1(BRUSHOBJ* brush, ULONG color);
bool IsNullBrush(BRUSHOBJ* brush);
bool IsConstantRop2(MIX mix);

// Orders a destination and source rectangle given with negative sizes; the
// mirror flags (bit 0 horizontal, bit 1 vertical).
int NormalizeBlitRects(LONG* destX, LONG* destY, LONG* destWidth, LONG* destHeight, LONG* sourceX,
                       LONG* sourceY, LONG* sourceWidth, LONG* sourceHeight);
// Copies bitCount bits that start offset bits into source to bit 0 of
// output; sourceBytes bounds what may be read.
void ShiftRowLeft(const BYTE* source, LONG sourceBytes, int offset, LONG bitCount, BYTE* output);
void InvertBytes(BYTE* bytes, LONG count);

// A row's pixels as inverted gray bytes. The tables are made once per image
// (MakeGrayConverter) and then used row by row.
struct GRAY_CONVERTER {
    int bitsPerPixel;
    XLATEOBJ* translation; // null: no translation
    bool mono;             // the one-plane rules of RowToGray8Mono
    BYTE table[256];       // 4 and 8 bits per pixel
};
void MakeGrayConverter(GRAY_CONVERTER* converter, XLATEOBJ* translation, int bitsPerPixel, bool mono);
void RowToGray8(const GRAY_CONVERTER& converter, const BYTE* row, BYTE* output, LONG width);
// gray(v) of a 32-bit colour (red in bits 16-23), 0 white to 255 black, and
// of a 5-5-5 pixel.
BYTE GrayOfColor(ULONG value);
BYTE GrayOf555(ULONG pixel);

// A new buffer of rows x rowBytes (from the PDEV's pool) with the rows
// reversed (flag 2) and / or mirrored (flag 1); null without memory.
BYTE* MirrorImage(PDEV* pdev, const BYTE* buffer, LONG width, LONG rows, LONG rowBytes, int bits, int flags);
void MirrorRow(const BYTE* row, BYTE* output, LONG width);
void MirrorBits(const BYTE* row, BYTE* output, LONG width);

// The source palette of a translation: up to count entries; 0 when none.
ULONG DibGetPalette(XLATEOBJ* translation, ULONG count, ULONG* output);
// The source palette of a translation that has a table of exactly count
// entries (XLATEOBJ_cGetPalette, XO_SRCPALETTE, count entries): the entries
// got; 0 otherwise.
ULONG DibGetPaletteExact(XLATEOBJ* translation, ULONG count, ULONG* output);
// The engine's default 256-colour palette.
const ULONG* DefaultPalette256();
