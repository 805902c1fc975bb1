// The routines of neighbouring writers that the brush writer calls: the
// palettes of the bitmap writer and the run tables of the raster image
// writer. Each is defined by the writer that owns it.
#pragma once

#include <w32/windows.h>

// The source palette of a translation that has a table of exactly count
// entries (XLATEOBJ_cGetPalette, XO_SRCPALETTE, count entries): the entries
// got; 0 otherwise.
ULONG DibGetPaletteExact(XLATEOBJ* translation, ULONG count, ULONG* output);

// The engine's default 256-colour palette (0x00BBGGRR).
const ULONG* DefaultPalette256();

// Spreads m target elements over n source elements: table[i] is how many
// target elements source element i becomes; the entries add up to m.
// Nothing for n or m of 0 or less.
void BuildRunTable(BYTE* table, LONG n, LONG m);

// Writes source bits (most significant first) into target bits by the run
// table: mode 0 repeats bit i runs[i] times; mode 1 ORs a bit with a run of
// 0 into the current target bit. The target starts zeroed.
void ExpandBitsByRuns(int mode, const BYTE* source, BYTE* target, LONG n, const BYTE* runs);
