// Brushes and pens of the TVPDL writer: the realization of the engine's
// brushes (DrvRealizeBrush) and the brush and pen commands "brs", "brc",
// "bru", "brm", "bri", "lns", "lnc" and "lnp". Every colour is written as a
// gray through ColorToGray, and every command is left out while the
// command-state cache says the printer already has it.
//
// Brush numbers: -1 none, 0 black, 1 white, 2 the solid colour, 3 to 8 the
// hatch styles 0 to 5, 9 a pattern that found no cache slot, 10 the pen
// colour, 11 to 20 the ten cached pattern brushes. Pen numbers: -1 none, 0
// the line last defined with "lnc" or "lnp".
#pragma once

#include <array>
#include <cstddef>

#include <w32/windows.h>

struct PDEV;

#pragma pack(push, 1)
// The realization the engine keeps for a brush: this head, the bits (rows of
// ((width x bits per pixel + 31) / 32) x 4 bytes; a 24-bit pixel is the three
// low bytes of its colour, lowest first), four spare bytes, then at
// paletteOffset (bits size + 32 from the record's start) the palette. The
// first palette entry is the background (0 bits), the second the
// foreground (1 bits).
struct REALIZED_BRUSH {
    LONG width;
    LONG height;
    LONG format;        // BMF_1BPP or BMF_24BPP once realized
    LONG flags;         // bit 0: rows top-down
    LONG paletteCount;  // entries at paletteOffset
    LONG paletteOffset; // bits size + 32
    LONG kind;          // 0..5 hatch style, 6 solid, 7 gray dither brush, above a pattern
};
#pragma pack(pop)
static_assert(sizeof(REALIZED_BRUSH) == 28);
static_assert(offsetof(REALIZED_BRUSH, width) == 0 && offsetof(REALIZED_BRUSH, height) == 4);
static_assert(offsetof(REALIZED_BRUSH, format) == 8 && offsetof(REALIZED_BRUSH, flags) == 12);
static_assert(offsetof(REALIZED_BRUSH, paletteCount) == 16 && offsetof(REALIZED_BRUSH, paletteOffset) == 20);
static_assert(offsetof(REALIZED_BRUSH, kind) == 24);

// Bytes in front of the bits, and between a record's palette offset and its
// bits size.
constexpr DWORD REALIZED_BRUSH_BITS_OFFSET = sizeof(REALIZED_BRUSH);
constexpr DWORD REALIZED_BRUSH_PALETTE_GAP = 32;

// Kinds of a realized brush.
constexpr LONG BRUSH_KIND_SOLID = 6;
constexpr LONG BRUSH_KIND_DITHER = 7;

// Brush and pen numbers.
constexpr LONG BRUSH_NONE = -1;
constexpr LONG BRUSH_BLACK = 0;
constexpr LONG BRUSH_WHITE = 1;
constexpr LONG BRUSH_SOLID = 2;
constexpr LONG BRUSH_HATCH_FIRST = 3;
constexpr LONG BRUSH_UNCACHED = 9;
constexpr LONG BRUSH_PEN_COLOR = 10;
constexpr LONG BRUSH_CACHED_FIRST = 11;
constexpr int PATTERN_CACHE_SLOTS = 10;
constexpr LONG PEN_NONE = -1;
constexpr LONG PEN_DEFINED = 0;

// The hatch patterns: 32 x 32 pixels, 4 bytes a row, most significant bit of
// a row's first byte is column 0; one per hatch style 0 to 5.
constexpr int HATCH_STYLE_COUNT = 6;
constexpr int HATCH_SIZE = 32;
constexpr int HATCH_ROW_BYTES = 4;
using HatchPattern = std::array<BYTE, HATCH_SIZE * HATCH_ROW_BYTES>;
extern const std::array<HatchPattern, HATCH_STYLE_COUNT> g_HatchPatterns;

// Gray patterns of 24-bit pattern brushes: 17 patterns of 4 x 4 pixels, one
// byte a row with the 4-bit pattern in both halves; pattern i has i pixels
// set.
constexpr int GRAY4_PATTERN_COUNT = 17;
extern const BYTE g_Gray4Patterns[GRAY4_PATTERN_COUNT][4];

// Gray patterns of the gray dither brush: 33 patterns of 8 x 8 pixels, one
// byte a row; pattern k has 2k pixels set.
constexpr int GRAY8_PATTERN_COUNT = 33;
extern const BYTE g_Gray8Patterns[GRAY8_PATTERN_COUNT][8];

// Bytes of a record's bits: ((width x b + 31) / 32) x 4 x height with b 1
// for BMF_1BPP and 24 for every other format; 0 for a size that is not
// positive or does not fit in 28 bits.
DWORD BrushBitsSize(LONG format, LONG width, LONG height);
// The record's bits, and its palette (paletteCount entries).
BYTE* BrushBits(REALIZED_BRUSH* brush);
const BYTE* BrushBits(const REALIZED_BRUSH* brush);
ULONG* BrushPalette(REALIZED_BRUSH* brush);
const ULONG* BrushPalette(const REALIZED_BRUSH* brush);

// The body of DrvRealizeBrush: builds the record in memory from
// BRUSHOBJ_pvAllocRbrush and makes it the brush's realization. 0 for an
// invalid target PDEV (ERROR_INVALID_PARAMETER), a pattern brush without a
// usable pattern, or memory the engine refuses.
BOOL RealizeBrushBody(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                      XLATEOBJ* pxlo, ULONG hatch);

// Selects the fill brush of a brush object (none: brush -1). 0, with brush
// -1 selected, when a pattern brush has no realization.
BOOL SelectFillBrush(PDEV* pdev, BRUSHOBJ* brush);
// SelectFillBrush for a solid brush of color.
BOOL SelectColorBrush(PDEV* pdev, ULONG color);
// 0 for black, 1 for white, else 2 after "brc 2" with the colour's gray.
LONG SelectSolidBrush(PDEV* pdev, ULONG color);
// 3 + style after "bru" with the style's pattern, unless the style's hatch
// cache entry already holds these grays; a style above 5 gives the current
// brush number and writes nothing.
LONG SelectHatchBrush(PDEV* pdev, LONG style, ULONG foreground, ULONG background);
// The cached number of the pattern (nothing written), or a new slot's
// number (or 9 without one) after "bru".
LONG SelectPatternBrush(PDEV* pdev, const REALIZED_BRUSH* brush);
// SelectPatternBrush for a record the caller made in the PDEV's pool (its
// palette at bits size + 32) and hands over: a new cache slot keeps the
// record itself as its copy, so a brush made for the page (a dither brush,
// a pattern at the device's scale) is cached whole or not made at all and
// never falls back to number 9 for want of a second block; a record the
// cache has already, or one without a slot, goes back to the pool.
LONG SelectMadePatternBrush(PDEV* pdev, REALIZED_BRUSH* record);
// Selects a complete 8 x 8 one-bit gray dither brush (kind 7) as a pattern
// brush: 1; anything else writes "rem  dither brush error;" and gives 0.
int SelectDitherBrush(PDEV* pdev, const REALIZED_BRUSH* brush);

// "brs" / "lns" when the number is not the current one.
void SelectBrush(PDEV* pdev, LONG number);
void SelectLineStyle(PDEV* pdev, LONG number);

// The pen colour "brc 10" from a solid brush (none: pen -1, result 1; a
// pattern brush: nothing, result 0).
BOOL SelectPenColor(PDEV* pdev, BRUSHOBJ* brush);
// A cosmetic pen: colour, then "lnc" or "lnp" and pen 0. Result 0 for
// geometric line attributes ("rem geometric pen;"); no brush or no
// attributes select pen -1.
BOOL SelectCosmeticPen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* lineAttributes);
// The same with the fill brush as the line's brush.
BOOL SelectBrushPen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* lineAttributes);

// "brm 0" for image colour mode 2, "brm 1" for any other mode.
void SelectBrushMode(PDEV* pdev, LONG imageColorMode);
// "bri" with both grays.
void SelectImageColors(PDEV* pdev, ULONG foreground, ULONG background);

// An 8 x 8 two-colour dither brush from eight rows (bit 1 black, bit 0
// white), selected through SelectDitherBrush.
int WriteMonoPatternBrush(PDEV* pdev, const BYTE* pattern);
// The gray dither brush that stands for a colour (no tone table). 0.
int SelectGrayDitherBrush(PDEV* pdev, ULONG color);

// The pattern-brush cache of the command-state cache.
LONG FindCachedBrush(PDEV* pdev, const REALIZED_BRUSH* brush);
LONG AddCachedBrush(PDEV* pdev, const REALIZED_BRUSH* brush);
void EvictOldestBrush(PDEV* pdev);
void ResetPatternBrushCache(PDEV* pdev);
void FreePatternBrushCache(PDEV* pdev);

// "bru" with a pattern brush's rows as one bit a pixel; the number, or 0
// for a format other than 1 and 24 bits.
LONG WritePatternBrush(PDEV* pdev, LONG number, const REALIZED_BRUSH* brush);
// " 32 32 4 <!", the 128 bytes of a hatch pattern, "!>;".
void WriteBrushBits(PDEV* pdev, const BYTE* pattern);
// A pattern of at most 8 x 8 pixels enlarged by factor, selected through
// SelectPatternBrush; larger ones unchanged. The brush number.
LONG update_pattern_brush_ext(PDEV* pdev, const REALIZED_BRUSH* brush, LONG factor);

// value x 256, truncated towards zero (held within 32 bits).
LONG FloatToFix24_8(FLOATL value);
