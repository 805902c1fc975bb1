// Test-facing control of the graphics engine: brush objects as the engine
// hands them to a graphics library in a drawing call. Hatched and pattern
// brushes are realized through the DrvRealizeBrush of the driver that owns
// the target surface when the driver first asks for the realization
// (BRUSHOBJ_pvGetRbrush).
#pragma once

#include <w32/engine.h>

#include <string>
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

// A solid brush of rgb for a drawing call on the surface of a device whose
// capabilities are info, as the engine realizes it there. When they ask for
// dithering (GCAPS_COLOR_DITHER or GCAPS_MONO_DITHER with a dither size) and
// the driver has a DrvDitherColor, the driver is asked for the colour
// (DM_MONOCHROME for a 1-bit dither format, else DM_DEFAULT): DCR_DRIVER
// makes the brush a pattern of the dither it wrote (cxDither x cyDither in
// iDitherFormat, the device's default palette), which the driver realizes
// through DrvRealizeBrush when it asks; DCR_HALFTONE makes it the engine's
// own 8 x 8 halftone of the colour's gray on a 1-bit dither format (a colour
// the device has stays solid); DCR_SOLID, like a device that asks for no
// dithering, gives the plain solid brush.
BRUSHOBJ* NewDeviceSolidBrush(ULONG rgb, DHPDEV dhpdev, const DEVINFO& info, PFN_DrvDitherColor dither,
                              SURFOBJ* target, PFN_DrvRealizeBrush realize);

// A hatched brush for a drawing call on the surface of a device whose
// capabilities are info: to the driver the hatch of NewHatchBrush; where
// the engine paints it itself, each of its colours as a solid brush of it
// is realized there (a gray background dithered on a 1-bit page as a gray
// solid brush is, not put to black or white).
BRUSHOBJ* NewDeviceHatchBrush(ULONG style, ULONG foreground, ULONG background, DHPDEV dhpdev,
                              const DEVINFO& info, PFN_DrvDitherColor dither, SURFOBJ* target,
                              PFN_DrvRealizeBrush realize);

// A pattern brush for a drawing call on the surface of a device whose
// capabilities are info: to the driver the pattern of NewPatternBrush;
// where the engine paints a pattern of 1 bit a pixel itself, each of its
// two colours as a solid brush of it is realized there.
BRUSHOBJ* NewDevicePatternBrush(const BrushPattern& pattern, DHPDEV dhpdev, const DEVINFO& info,
                                PFN_DrvDitherColor dither, SURFOBJ* target, PFN_DrvRealizeBrush realize);

// The brush of a text call's colour: a solid brush, as GDI always hands a
// driver for text (iSolidColor and BRUSHOBJ_ulGetBrushColor give the
// colour); where the engine paints the text itself on a device that
// dithers, it paints the colour as a solid brush of it is realized there.
BRUSHOBJ* NewDeviceTextBrush(ULONG rgb, DHPDEV dhpdev, const DEVINFO& info, PFN_DrvDitherColor dither,
                             SURFOBJ* target);

// Deletes a brush made above, with its realization.
void DeleteBrush(BRUSHOBJ* brush);

// How many times the engine called the driver to realize brushes since the
// machine started.
int BrushRealizations();

// Paths as the engine hands them to a drawing call: records of PD_ flags
// and 28.4 fixed-point points, enumerated in order. Records are taken as
// given, malformed ones included.
struct PathRecord {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};
PATHOBJ* NewPath(const std::vector<PathRecord>& records);
// One subpath through pixel points (x 16), closed or open.
PATHOBJ* NewPolylinePath(const std::vector<POINTL>& points, bool closed);
void DeletePath(PATHOBJ* path);

// A transform of the kind GX_IDENTITY .. GX_GENERAL.
XFORMOBJ* NewXform(ULONG kind);
void DeleteXform(XFORMOBJ* xform);

// Clips: of rectangles (none DC_TRIVIAL, one DC_RECT, more DC_COMPLEX with
// mode TC_RECTANGLES; bounds their union) with the unique id given, or of a
// path (DC_COMPLEX, TC_PATHOBJ) within bounds, whose path CLIPOBJ_ppoGetPath
// hands out.
CLIPOBJ* NewRectClip(const std::vector<RECTL>& rects, ULONG uniqueId = 0);
CLIPOBJ* NewPathClip(const std::vector<PathRecord>& records, const RECTL& bounds);
void DeleteClip(CLIPOBJ* clip);

// Fonts and strings as the engine hands them to a text call: a realized
// font of the machine's built-in font for a logical font at a resolution
// (its FONTOBJ answers FONTOBJ_pifi, FONTOBJ_pxoGetXform and
// FONTOBJ_cGetGlyphs), and a string of characters with the origins of their
// glyphs, its positions given with it (pgp) or enumerated.
FONTOBJ* NewFont(const LOGFONTW& logFont, SIZE resolution, FLONG fontType = FO_TYPE_TRUETYPE);
void DeleteFont(FONTOBJ* font);
STROBJ* NewString(const std::u16string& text, const std::vector<POINTL>& origins, bool givePositions);
void DeleteString(STROBJ* string);

} // namespace w32test
