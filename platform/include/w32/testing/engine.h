// Test-facing control of the graphics engine: brush objects as the engine
// hands them to a graphics library in a drawing call. Hatched and pattern
// brushes are realized through the DrvRealizeBrush of the driver that owns
// the target surface when the driver first asks for the realization
// (BRUSHOBJ_pvGetRbrush).
#pragma once

#include <w32/engine.h>

#include <vector>

namespace w32test {

// A solid brush of the original colour rgb (0x00BBGGRR, what
// BRUSHOBJ_ulGetBrushColor answers) whose iSolidColor on the target is
// deviceColor (-1: rgb itself, as on an RGB device).
BRUSHOBJ* NewSolidBrush(ULONG rgb, ULONG deviceColor = 0xFFFFFFFF);

// A hatched brush of the hatch style (HS_HORIZONTAL .. HS_DIAGCROSS) with its
// foreground (hatch lines) and background colours.
BRUSHOBJ* NewHatchBrush(ULONG style, ULONG foreground, ULONG background, SURFOBJ* target,
                        PFN_DrvRealizeBrush realize);

// A pattern brush: a bitmap of format (BMF_1BPP .. BMF_32BPP), width x height
// pixels, rows padded to four bytes and given first row first (top-down when
// topDown, else the bottom row first, as a DIB stores them); indexed formats
// carry their palette (0x00BBGGRR). trivial gives the trivial translation
// (XO_TRIVIAL) instead of the palette's table.
struct BrushPattern {
    ULONG format = BMF_1BPP;
    LONG width = 8;
    LONG height = 8;
    bool topDown = true;
    std::vector<BYTE> bits;
    std::vector<ULONG> palette;
    bool trivial = false;
};
BRUSHOBJ* NewPatternBrush(const BrushPattern& pattern, SURFOBJ* target, PFN_DrvRealizeBrush realize);

// Deletes a brush made above, with its realization.
void DeleteBrush(BRUSHOBJ* brush);

// How many times the engine called the driver to realize brushes since the
// machine started.
int BrushRealizations();

} // namespace w32test
