// The engine's font and string objects and the machine's built-in font.
//
// The machine has one built-in font, and every face is drawn with it: a
// 5 x 7 design for the characters U+0020 to U+007E placed in a half-width
// cell, and a full-width cell shape (a box with a middle bar) for every
// character from U+0100 on. A glyph cell is as high as the font's em and, for
// a half-width character, half as wide (full width for the others); the
// baseline lies at four fifths of the cell. Glyph images are these designs
// scaled to the cell. A glyph's bits (GLYPHBITS) are the image's black box,
// the smallest rectangle around its ink, with the box's top-left corner as
// their origin relative to the character origin on the baseline; glyph
// outlines are the runs of ink as rectangles, so the outline fills to
// exactly the bits and its bounds are the black box.
//
// Every face has a regular (400) and a bold (700) design, upright and
// italic. A font is realized on the design nearest its weight (bold from 600
// on), and its metrics report that design's weight; a weight heavier than
// the bold design (800, 900) is the bold design emboldened by the engine
// (FO_SIM_BOLD in the font object's type).
#pragma once

#include "engine/paths.h"

#include <w32/engine.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace w32::engine {

// Notional units of an em of the built-in font.
constexpr LONG kUnitsPerEm = 2048;

// The weight of the design a logical font weight is realized on (0 is
// regular).
USHORT DesignWeight(LONG weight);

// Cell metrics of a logical font: height |lfHeight| (16 for 0), ascent four
// fifths of it, and the advance of a character (lfWidth when given, else
// half the height; twice that for full-width characters).
LONG FontCellHeight(const LOGFONTW& lf);
LONG FontAscent(const LOGFONTW& lf);
LONG CharAdvance(const LOGFONTW& lf, WCHAR c);
bool IsHalfWidth(WCHAR c);

// The glyph image of a character: rows of (width + 7) / 8 bytes, most
// significant bit leftmost, 1 bits ink; the cell of CharAdvance x
// FontCellHeight pixels. The bold design (weight 600 and above) is the
// regular one thickened by one pixel (a twelfth of the cell for large cells).
std::vector<BYTE> GlyphImage(const LOGFONTW& lf, WCHAR c, LONG* width, LONG* height);

struct GlyphEntry {
    GLYPHDATA data{};
    std::vector<BYTE> bits; // a GLYPHBITS record
    Path* path = nullptr;
};

// A realized font: its FONTOBJ (first member), the logical font, its
// metrics record and its notional-to-device transform.
struct Font {
    FONTOBJ fo{};
    uint32_t magic = 0;
    LOGFONTW lf{};
    std::vector<BYTE> ifi;
    Xform* xform = nullptr;
    std::map<HGLYPH, std::unique_ptr<GlyphEntry>> glyphs;
};

// A new font object for a logical font with the engine's unique id, its
// type (FO_TYPE_...) and the device resolution. Delete with DeleteFontObject.
Font* NewFontObject(const LOGFONTW& lf, ULONG uniq, FLONG fontType, SIZE resolution);
void DeleteFontObject(Font* font);
Font* FontFromObject(FONTOBJ* fo);

// A string object: its glyphs (handle = character, position of the glyph
// origin). With givePositions the glyph positions come with the string
// (pgp); without, the driver enumerates them (STROBJ_bEnum, in batches).
struct String {
    STROBJ so{};
    uint32_t magic = 0;
    std::u16string text;
    std::vector<GLYPHPOS> glyphs;
    size_t next = 0;
};
String* NewStringObject(const std::u16string& text, const std::vector<POINTL>& origins, const RECTL& box,
                        bool givePositions);
void DeleteStringObject(String* string);
String* StringFromObject(STROBJ* so);

} // namespace w32::engine
