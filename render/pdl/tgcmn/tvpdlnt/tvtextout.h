// Text output of the TVPDL writer: strings drawn with the printer's resident
// fonts ("fos", "fop", "for", "fob", "foi" and one "txo" a character) for
// the faces the user mapped to a device font in the font-substitution list,
// or as glyph images through the 1-bit image writer; the declarations of the
// mapped device fonts ("foc"); and the opaque, underline and strike-out
// rectangles of a string ("sba").
#pragma once

#include <array>
#include <cstddef>

#include <w32/windows.h>

struct PDEV;

// One resident font of the printer. The row's index is its font number.
// Face names are ANSI (Shift-JIS) text; vertical Japanese faces begin with
// "@".
struct RESIDENT_FONT {
    const char* faceName;
    const char* familyName; // the device family
    const char* deviceName; // the device font
    BYTE charSet;           // 0 ANSI, 2 symbol, 128 Shift-JIS
    BYTE reserved;
    SHORT weight; // 400 or 700
    BYTE italic;
    BYTE reserved2[3];
};
static_assert(sizeof(RESIDENT_FONT) == 20);

// 92 rows and the all-zero end row.
constexpr int RESIDENT_FONT_COUNT = 92;
extern const std::array<RESIDENT_FONT, RESIDENT_FONT_COUNT + 1> g_ResidentFonts;

// tan(i / 10 degrees) for i = 0 .. 899, to four decimals.
constexpr int TANGENT_COUNT = 900;
extern const std::array<float, TANGENT_COUNT> g_Tangents;

// The attributes of a selected device font: simulations, height in points
// and width ratio (256 = the font's own proportions), escapement in degrees
// counter-clockwise; all three in 24.8 fixed point.
struct FONT_ATTRS {
    BYTE boldSimulation;
    BYTE italicSimulation;
    LONG height;
    LONG widthRatio;
    LONG angle;
};

// The body of DrvTextOut in vector mode. 1; 0 for an invalid PDEV or failed
// output, and 0 with ERROR_INVALID_PARAMETER for a missing string or font.
BOOL TextOutBody(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

// "foc" for every resident font that the font-substitution list maps a face
// to (vector mode, FontUseFlg set); "rem lpFontSubTable = NULL;" without a
// list.
void WriteFontSubstitutions(PDEV* pdev);

// The row of the resident font the substitution list maps the font's family
// to, for the font's character set; -1 when none (or FontUseFlg is off).
LONG MatchResidentFont(PDEV* pdev, const IFIMETRICS* ifi);

// The pieces of the font size and direction (see FONT_ATTRS).
LONG FontHeight(PDEV* pdev, const IFIMETRICS* ifi, XFORMOBJ* xform);
LONG FontWidthRatio(const XFORML& m);
LONG FontEscapement(XFORMOBJ* xform);
LONG IntegerHypot(LONG x, LONG y);
// The tenth of a degree whose tangent is nearest to ratio (899 beyond the
// table).
int TangentIndex(float ratio);
// False for a zero height or width ratio, or a character cell at 600 dpi
// larger than that of a 400-point character.
bool IsDeviceFontSizeAllowed(const FONT_ATTRS& attrs);
// value (28.4) - origin, times scale / 10000, in 28.4 (sixteenths rebuilt
// from the fraction).
FIX FixScale(FIX value, LONG scale, FIX origin);
