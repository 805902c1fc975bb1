// Font, glyph and string services of the engine, with the built-in font.
#include "engine/fonts.h"

#include "engine/live_objects.h"

#include <w32/testing/engine.h>

#include <w32/text.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>

namespace w32::engine {
namespace {

// Draws a built-in font from an 8-bit-row design table and serves it to a driver as font, glyph
// and string objects. A LOGFONTW becomes a Font with metrics and a transform; glyphs are made on
// first request, when GlyphImage scales the design to the cell, GlyphBitsRecord crops it to the
// ink and Glyph adds the measurements. Outlines are traced from those same cropped bits, so both
// forms agree. Fonts and strings share one live set, through which the exported calls turn a
// driver's pointer back into its record. Pointers handed out refer to memory the Font or String
// owns, so they end with it.
constexpr uint32_t kFontMagic = 0x544E4F46;   // "FONT"
constexpr uint32_t kStringMagic = 0x47525453; // "STRG"

// Glyphs handed out per STROBJ_bEnum when the string carries no positions.
constexpr size_t kEnumBatch = 8;

// The 5 x 7 designs of U+0020 to U+007E: seven rows, bit 4 leftmost.
constexpr BYTE kDesign5x7[95][7] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}, // '!'
    {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}, // '"'
    {0x0A, 0x1F, 0x0A, 0x0A, 0x0A, 0x1F, 0x0A}, // '#'
    {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, // '$'
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // '%'
    {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, // '&'
    {0x04, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // "'"
    {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // '('
    {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // ')'
    {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, // '*'
    {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, // '+'
    {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, // ','
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // '-'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // '.'
    {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}, // '/'
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // '0'
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // '1'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // '2'
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // '3'
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // '4'
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // '5'
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // '6'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // '7'
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // '8'
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // '9'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // ':'
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}, // ';'
    {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // '<'
    {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}, // '='
    {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // '>'
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // '?'
    {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, // '@'
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // 'A'
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // 'B'
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // 'C'
    {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // 'D'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // 'E'
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // 'F'
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // 'G'
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // 'H'
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 'I'
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // 'J'
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // 'K'
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // 'L'
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // 'M'
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // 'N'
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // 'O'
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // 'P'
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // 'Q'
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // 'R'
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // 'S'
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // 'T'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // 'U'
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // 'V'
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, // 'W'
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // 'X'
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}, // 'Y'
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // 'Z'
    {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}, // '['
    {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, // backslash
    {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}, // ']'
    {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, // '^'
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}, // '_'
    {0x08, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, // '`'
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, // 'a'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}, // 'b'
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}, // 'c'
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, // 'd'
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}, // 'e'
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}, // 'f'
    {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // 'g'
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}, // 'h'
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}, // 'i'
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, // 'j'
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, // 'k'
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 'l'
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}, // 'm'
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}, // 'n'
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, // 'o'
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}, // 'p'
    {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}, // 'q'
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}, // 'r'
    {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}, // 's'
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}, // 't'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}, // 'u'
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}, // 'v'
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}, // 'w'
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}, // 'x'
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}, // 'y'
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}, // 'z'
    {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}, // '{'
    {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // '|'
    {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}, // '}'
    {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}, // '~'
};

// Design grids: a half-width cell is 6 x 10 design units (glyph columns 0
// to 4, rows 1 to 7, baseline under row 7), a full-width cell 12 x 10.
constexpr LONG kDesignHeight = 10;
constexpr LONG kHalfDesignWidth = 6;
constexpr LONG kFullDesignWidth = 12;

// Tells whether design unit (dx, dy) of a character's cell is inked. Units outside the drawn shape
// are blank, which leaves the gap between neighbouring characters. dx must not be negative;
// GlyphImage checks that before calling.
bool DesignInk(WCHAR c, LONG dx, LONG dy) {
    if (c >= 0x20 && c < 0x7F) {
        if (dx > 4 || dy < 1 || dy > 7) return false;
        // Table rows start at design row 1 and bit 4 is column 0. For 'A' (0x41) the index is 33;
        // at dy 1 the row is 0x0E, so dx 0 tests bit 4 and is blank, while dx 1 tests bit 3 and is
        // ink.
        return (kDesign5x7[c - 0x20][dy - 1] >> (4 - dx)) & 1;
    }
    // Below 0x100 only the printable ASCII characters have designs, and those have returned above.
    // This test must come before the half-width one, since IsHalfWidth is also true for these
    // codes and they would get the katakana box.
    if (c < 0x100 || c == 0x3000) return false; // controls, Latin-1 and the ideographic space: blank
    // The cell shape: a box from (1, 1) to (10, 8) with a bar across row 4
    // (full width), or a box from (1, 2) to (4, 7) (half-width katakana).
    if (IsHalfWidth(c))
        return ((dx == 1 || dx == 4) && dy >= 2 && dy <= 7) || ((dy == 2 || dy == 7) && dx >= 1 && dx <= 4);
    const bool side = (dx == 1 || dx == 10) && dy >= 1 && dy <= 8;
    const bool across = (dy == 1 || dy == 4 || dy == 8) && dx >= 1 && dx <= 10;
    return side || across;
}

// One set holds both fonts and strings; the magic passed with each lookup tells the two kinds
// apart. Being a function static, it is constructed on first use, whatever the order of static
// initialization.
LiveSet& LiveObjects() {
    static LiveSet live;
    return live;
}

// The GLYPHBITS record of a character in a logical font: its black box.
// Images depend only on the cell, the design weight and the character, and
// every string drawn realizes its font afresh: the records are kept for the
// fonts to share, up to a bound.
std::vector<BYTE> GlyphBitsRecord(const LOGFONTW& lf, WCHAR c) {
    // The key has to cover everything GlyphImage reads from the LOGFONTW. If the drawing ever
    // comes to depend on another field, such as lfItalic, that field must join the key, or fonts
    // that differ in it would share one image.
    struct Key {
        LONG height, width;
        USHORT weight;
        WCHAR c;
        bool operator<(const Key& o) const {
            return std::tie(height, width, weight, c) < std::tie(o.height, o.width, o.weight, o.c);
        }
    };
    constexpr size_t kKept = 4096;
    static std::mutex mutex;
    static std::map<Key, std::vector<BYTE>> kept;
    // Values are normalized so that equal images meet in one record: heights 16 and -16 give the
    // same key, as do weights 400 and 500, and every width that is not positive becomes 0.
    const Key key{FontCellHeight(lf), lf.lfWidth > 0 ? lf.lfWidth : 0, DesignWeight(lf.lfWeight), c};
    {
        // The lock is not held while the glyph is drawn, so two threads may both draw the same
        // one. Both results are equal, and emplace keeps whichever came first. Records are
        // returned as copies, so clearing the map later cannot affect a caller.
        std::lock_guard lock(mutex);
        auto it = kept.find(key);
        if (it != kept.end()) return it->second;
    }
    LONG width = 0, height = 0;
    const std::vector<BYTE> image = GlyphImage(lf, c, &width, &height);
    // The black box: the smallest rectangle around the ink (one blank pixel
    // at the origin for a glyph without ink).
    const LONG stride = (width + 7) >> 3;
    auto ink = [&](LONG x, LONG y) { return (image[size_t(y * stride + (x >> 3))] >> (7 - (x & 7))) & 1; };
    // The box starts inside out, so the first ink pixel sets all four edges. If no pixel is inked,
    // left stays at or beyond right, which is the blank test below. Right and bottom are
    // exclusive.
    RECTL box{width, height, 0, 0};
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            if (ink(x, y)) {
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
            }
    const bool blank = box.left >= box.right;
    const LONG ascent = FontAscent(lf);
    // The single blank pixel sits on row ascent, so subtracting the ascent below gives the origin
    // (0, 0).
    if (blank) box = RECTL{0, ascent, 1, ascent + 1};
    const LONG boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    const LONG boxStride = (boxWidth + 7) >> 3;
    // The vector is zero-filled, so only ink bits need setting. Rows are padded to whole bytes,
    // not to 32 bits: a box 7 wide and 11 high takes 11 bytes after the header.
    std::vector<BYTE> bits(offsetof(GLYPHBITS, aj) + size_t(boxStride) * size_t(boxHeight));
    auto* gb = reinterpret_cast<GLYPHBITS*>(bits.data());
    // The origin is measured from the baseline with y downwards, so ink above it has a negative
    // top. 'A' in a 16-pixel cell has ink in columns 0 to 6 and rows 2 to 12; with ascent 12 the
    // origin is (0, -10) and the size 7 x 11.
    gb->ptlOrigin = POINTL{box.left, box.top - ascent};
    gb->sizlBitmap = SIZEL{boxWidth, boxHeight};
    // A blank glyph must not reach the ink test: a cell of zero width has an image without bytes
    // to read.
    for (LONG y = 0; !blank && y < boxHeight; ++y)
        for (LONG x = 0; x < boxWidth; ++x)
            if (ink(box.left + x, box.top + y)) gb->aj[y * boxStride + (x >> 3)] |= BYTE(0x80 >> (x & 7));
    std::lock_guard lock(mutex);
    // A full map is emptied at once rather than trimmed. This costs only redrawing, because each
    // Font keeps its own copy of the records it uses.
    if (kept.size() >= kKept) kept.clear();
    kept.emplace(key, bits);
    return bits;
}

// Returns the font's entry for a glyph, filling it on the first request. Entries are allocated
// separately and stay until the font is deleted, so a GLYPHDATA pointer given to a driver remains
// good while others are added. The handle is the character code itself, cut to 16 bits for
// drawing.
GlyphEntry* Glyph(Font* font, HGLYPH hg) {
    auto& slot = font->glyphs[hg];
    if (slot) return slot.get();
    slot = std::make_unique<GlyphEntry>();
    GlyphEntry& g = *slot;
    g.bits = GlyphBitsRecord(font->lf, WCHAR(hg));
    const auto* gb = reinterpret_cast<const GLYPHBITS*>(g.bits.data());
    const LONG advance = CharAdvance(font->lf, WCHAR(hg));
    const RECTL ink{gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + gb->sizlBitmap.cx,
                    gb->ptlOrigin.y + gb->sizlBitmap.cy};
    g.data.hg = hg;
    // The fx fields are 28.4 fixed point, hence the factor 16, and the two vertical ones count
    // upwards, hence the minus signs. For 'A' in a 16-pixel cell: fxD 128, fxA 0, fxAB 112,
    // fxInkTop 160 and fxInkBottom -16. rclInk stays in whole pixels with y downwards.
    g.data.fxD = advance * 16;
    g.data.fxA = ink.left * 16;
    g.data.fxAB = ink.right * 16;
    g.data.fxInkTop = -ink.top * 16;
    g.data.fxInkBottom = -ink.bottom * 16;
    g.data.rclInk = ink;
    g.data.ptqD.x[1] = advance;
    return &g;
}

// The glyph's outline, made when it is first asked for: every run of ink of
// the image as a closed rectangle, relative to the glyph origin, in 28.4.
Path* GlyphOutline(GlyphEntry& g) {
    if (g.path) return g.path;
    const auto* gb = reinterpret_cast<const GLYPHBITS*>(g.bits.data());
    const LONG width = gb->sizlBitmap.cx, height = gb->sizlBitmap.cy;
    const LONG ox = gb->ptlOrigin.x, oy = gb->ptlOrigin.y;
    const BYTE* image = gb->aj;
    std::vector<PathRecord> records;
    const LONG stride = (width + 7) >> 3;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width;) {
            // Within the cropped bits, column 0 is the left edge of the black box, not of the
            // cell; ox and oy put the position back relative to the glyph origin.
            auto ink = [&](LONG i) { return (image[y * stride + (i >> 3)] >> (7 - (i & 7))) & 1; };
            if (!ink(x)) {
                ++x;
                continue;
            }
            LONG end = x;
            // The pixel at x is known to be ink, so end moves at least one past it and the outer
            // loop always advances.
            while (end < width && ink(end))
                ++end;
            // Each rectangle is one pixel row high, and runs in neighbouring rows are not merged.
            // With origin (0, -10), a run over columns 2 to 4 of row 0 gives left 32, right 80,
            // top -160 and bottom -144.
            const FIX l = (ox + x) * 16, r = (ox + end) * 16, t = (oy + y) * 16, b = (oy + y + 1) * 16;
            records.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                               {POINTFIX{l, t}, POINTFIX{r, t}, POINTFIX{r, b}, POINTFIX{l, b}}});
            x = end;
        }
    g.path = NewPathObject(records);
    return g.path;
}

} // namespace

// Decides both the advance and the design grid, so CharAdvance and GlyphImage must keep using the
// same test or shapes would be stretched.
bool IsHalfWidth(WCHAR c) {
    return c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F);
}

// Only two weights are drawn: 600 and above becomes 700, and anything lower, including 0, becomes
// 400.
USHORT DesignWeight(LONG weight) {
    return weight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL;
}

// The sign of lfHeight is ignored, so -20 and 20 both give a 20-pixel cell; 0 gives the default of
// 16.
LONG FontCellHeight(const LOGFONTW& lf) {
    const LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    return h ? h : 16;
}

// The division truncates: a height of 16 gives 12, and 17 gives 13. GlyphBitsRecord measures glyph
// origins from this row, so changing it moves all text vertically.
LONG FontAscent(const LOGFONTW& lf) {
    return FontCellHeight(lf) * 4 / 5;
}

// Without a positive lfWidth, a half-width character takes half the cell height, truncated, and a
// full-width one twice that: height 17 gives 8 and 16. A height of 1 gives an advance of 0.
LONG CharAdvance(const LOGFONTW& lf, WCHAR c) {
    const LONG half = lf.lfWidth > 0 ? lf.lfWidth : FontCellHeight(lf) / 2;
    return IsHalfWidth(c) ? half : half * 2;
}

// Draws the whole cell, one bit a pixel in byte-padded rows, always upright; slant and escapement
// are not applied here. With a zero advance the inner loop never runs, so the divisions by w are
// not reached.
std::vector<BYTE> GlyphImage(const LOGFONTW& lf, WCHAR c, LONG* width, LONG* height) {
    const LONG w = CharAdvance(lf, c), h = FontCellHeight(lf);
    *width = w;
    *height = h;
    const LONG stride = (w + 7) >> 3;
    std::vector<BYTE> rows(size_t(stride) * h);
    const LONG designWidth = IsHalfWidth(c) ? kHalfDesignWidth : kFullDesignWidth;
    // Bold also inks a pixel when one of the thicken pixels to its left is ink, which widens
    // strokes to the right. A width of 8 thickens by 1 pixel and a width of 24 by 2.
    const LONG thicken = DesignWeight(lf.lfWeight) == FW_BOLD ? std::max<LONG>(1, w / 12) : 0;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            bool ink = false;
            for (LONG t = 0; t <= thicken && !ink && x - t >= 0; ++t)
                ink = DesignInk(c, (x - t) * designWidth / w, y * kDesignHeight / h);
            if (ink) rows[y * stride + (x >> 3)] |= BYTE(0x80 >> (x & 7));
        }
    return rows;
}

Font* NewFontObject(const LOGFONTW& lf, ULONG uniq, FLONG fontType, SIZE resolution) {
    auto* f = new Font;
    f->lf = lf;
    f->fo.iUniq = uniq;
    f->fo.flFontType = fontType | (lf.lfWeight > FW_BOLD ? FO_SIM_BOLD : 0);
    f->fo.sizLogResPpi = resolution;
    // U+3042 stands for any full-width character; those have the largest advance in the font.
    f->fo.cxMax = ULONG(CharAdvance(lf, 0x3042));
    // The metrics: the record, then the family name.
    std::u16string family;
    // The face name may fill all LF_FACESIZE characters without a terminator, so the loop stops at
    // either limit.
    for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i)
        family.push_back(lf.lfFaceName[i]);
    if (family.empty()) family = u"System";
    // One block holds the record, the name and its terminator, because the name fields are byte
    // offsets from the start of the record. resize zero-fills it, so fields not set below are 0.
    f->ifi.resize(sizeof(IFIMETRICS) + (family.size() + 1) * sizeof(WCHAR));
    auto* ifi = reinterpret_cast<IFIMETRICS*>(f->ifi.data());
    ifi->cjThis = ULONG(f->ifi.size());
    ifi->dpwszFamilyName = sizeof(IFIMETRICS);
    ifi->dpwszFaceName = sizeof(IFIMETRICS);
    // The style name shares the family name's terminator, which makes it an empty text without
    // extra space.
    ifi->dpwszStyleName = LONG(f->ifi.size() - sizeof(WCHAR)); // the empty text at the end
    ifi->dpwszUniqueName = sizeof(IFIMETRICS);
    ifi->lItalicAngle = lf.lfItalic ? -120 : 0;
    ifi->jWinCharSet = lf.lfCharSet;
    ifi->jWinPitchAndFamily = lf.lfPitchAndFamily;
    ifi->usWinWeight = DesignWeight(lf.lfWeight);
    ifi->fwdUnitsPerEm = FWORD(kUnitsPerEm);
    ifi->fwdWinAscender = FWORD(kUnitsPerEm * 4 / 5);
    ifi->fwdWinDescender = FWORD(kUnitsPerEm / 5);
    std::memcpy(f->ifi.data() + sizeof(IFIMETRICS), family.c_str(), (family.size() + 1) * sizeof(WCHAR));
    // Notional units (y downwards) to device pixels: the em becomes the cell
    // height, a given width stretches x, the escapement turns the baseline
    // counter-clockwise.
    const double s = double(FontCellHeight(lf)) / kUnitsPerEm;
    // The natural half-width advance is half the cell height, so a given width is measured against
    // that. At height 16, a width of 8 leaves x at the plain scale and 12 stretches it by 1.5. The
    // divisor 2.0 keeps odd heights exact.
    const double sx = lf.lfWidth > 0 ? s * lf.lfWidth / (FontCellHeight(lf) / 2.0) : s;
    // lfEscapement counts tenths of a degree, so 900 is a quarter turn. With y downwards the
    // baseline then runs towards negative y, which is why the x-to-y term carries the minus sign.
    const double angle = lf.lfEscapement / 10.0 * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(angle), sn = std::sin(angle);
    // Cosine of a quarter turn comes out near 6e-17 instead of 0; snapping such values gives the
    // transform true zeros.
    auto clean = [](double v) { return float(std::fabs(v) < 1e-12 ? 0.0 : v); };
    f->xform = NewXformObject(XFORML{clean(sx * cs), clean(-sx * sn), clean(s * sn), clean(s * cs), 0, 0});
    return AddLive(LiveObjects(), f, kFontMagic);
}

void DeleteFontObject(Font* font) {
    if (!font) return;
    // The entries hold their outlines as plain pointers, so these and the transform must be
    // released before the font record itself goes.
    for (auto& [hg, g] : font->glyphs)
        DeletePathObject(g->path);
    DeleteXformObject(font->xform);
    DeleteLive(LiveObjects(), font);
}

Font* FontFromObject(FONTOBJ* fo) {
    return FindLive<Font>(LiveObjects(), fo, kFontMagic);
}

// Each UTF-16 unit becomes one glyph, so a surrogate pair counts as two. Characters beyond the end
// of origins are placed at (0, 0).
String* NewStringObject(const std::u16string& text, const std::vector<POINTL>& origins, const RECTL& box,
                        bool givePositions) {
    auto* s = new String;
    s->text = text;
    for (size_t i = 0; i < text.size(); ++i)
        s->glyphs.push_back(GLYPHPOS{HGLYPH(text[i]), nullptr, i < origins.size() ? origins[i] : POINTL{}});
    s->so.cGlyphs = ULONG(text.size());
    s->so.rclBkGround = box;
    // Taken only after the glyph list is complete, since adding to the vector could move it. A
    // null pgp tells the driver to fetch the glyphs through STROBJ_bEnum; the positions are stored
    // in either case.
    s->so.pgp = givePositions && !s->glyphs.empty() ? s->glyphs.data() : nullptr;
    s->so.pwszOrg = s->text.data();
    return AddLive(LiveObjects(), s, kStringMagic);
}

void DeleteStringObject(String* string) {
    DeleteLive(LiveObjects(), string);
}

String* StringFromObject(STROBJ* so) {
    return FindLive<String>(LiveObjects(), so, kStringMagic);
}

} // namespace w32::engine

namespace w32test {

FONTOBJ* NewFont(const LOGFONTW& logFont, SIZE resolution, FLONG fontType) {
    // Each font gets a different iUniq, starting at 0x10001; the atomic keeps that true when fonts
    // are made on several threads.
    static std::atomic<ULONG> uniq{0x10000};
    return &w32::engine::NewFontObject(logFont, ++uniq, fontType, resolution)->fo;
}

void DeleteFont(FONTOBJ* font) {
    w32::engine::DeleteFontObject(w32::engine::FontFromObject(font));
}

STROBJ* NewString(const std::u16string& text, const std::vector<POINTL>& origins, bool givePositions) {
    RECTL box{};
    if (!origins.empty())
        box = RECTL{origins.front().x, origins.front().y, origins.back().x, origins.back().y};
    return &w32::engine::NewStringObject(text, origins, box, givePositions)->so;
}

void DeleteString(STROBJ* string) {
    w32::engine::DeleteStringObject(w32::engine::StringFromObject(string));
}

} // namespace w32test

using namespace w32::engine;

W32API IFIMETRICS* WINAPI FONTOBJ_pifi(FONTOBJ* pfo) {
    Font* f = FontFromObject(pfo);
    return f ? reinterpret_cast<IFIMETRICS*>(f->ifi.data()) : nullptr;
}

W32API XFORMOBJ* WINAPI FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    Font* f = FontFromObject(pfo);
    return f && f->xform ? &f->xform->xo : nullptr;
}

W32API ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                       PVOID* ppvGlyph) {
    Font* f = FontFromObject(pfo);
    if (!f || !phg || !ppvGlyph || cGlyph == 0 || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
    // Only the first handle is served, whatever cGlyph says, and the result is 1. A caller with
    // several glyphs must call once for each.
    GlyphEntry* g = Glyph(f, phg[0]);
    if (iMode == FO_GLYPHBITS)
        g->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
    else {
        if (!GlyphOutline(*g)) return 0;
        // The outline is kept between calls, so its position is reset each time it is handed out;
        // otherwise a second reader would start where the last one stopped.
        g->path->next = 0;
        g->data.gdf.ppo = &g->path->po;
    }
    *ppvGlyph = &g->data;
    return 1;
}

// The built-in font has a glyph for every character from U+0020 to U+FFFD.
W32API ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    // Handles equal character codes, so the list is simply the range. A null phg asks only for the
    // count, 65502, which is also the number of entries the caller's array must have room for.
    if (!FontFromObject(pfo)) return 0;
    constexpr ULONG kFirst = 0x20, kLast = 0xFFFD;
    if (phg)
        for (ULONG c = kFirst; c <= kLast; ++c)
            phg[c - kFirst] = c;
    return kLast - kFirst + 1;
}

W32API VOID WINAPI STROBJ_vEnumStart(STROBJ* pstro) {
    if (String* s = StringFromObject(pstro)) s->next = 0;
}

// Returns TRUE while more glyphs remain, so the last batch arrives together with FALSE and must be
// used before the result is tested. Twenty glyphs come as 8, 8 and 4 with TRUE, TRUE and FALSE.
W32API BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    if (!pc || !ppgpos) return FALSE;
    *pc = 0;
    *ppgpos = nullptr;
    if (!pstro) return FALSE;
    String* s = StringFromObject(pstro);
    // A string that carries positions is given whole on every call, without moving next. An object
    // not found in the live set is served from its own pgp, or as empty if that is null.
    if (!s || pstro->pgp) {
        // All glyphs at once.
        *pc = pstro->pgp ? pstro->cGlyphs : 0;
        *ppgpos = pstro->pgp;
        return FALSE;
    }
    // The inner minimum keeps the unsigned subtraction from wrapping. At the end the count is 0,
    // and it stays so until STROBJ_vEnumStart rewinds.
    const size_t count = std::min(kEnumBatch, s->glyphs.size() - std::min(s->next, s->glyphs.size()));
    *pc = ULONG(count);
    *ppgpos = count ? s->glyphs.data() + s->next : nullptr;
    s->next += count;
    return s->next < s->glyphs.size();
}

W32API VOID WINAPI EngUnicodeToMultiByteN(LPSTR pchMultiByteString, ULONG cjMultiByteBuf,
                                          ULONG* pcjMultiByteString, LPCWSTR pwszUnicodeString,
                                          ULONG cjUnicodeString) {
    // The whole text converted, then as many bytes as the buffer holds.
    ULONG n = 0;
    if (pchMultiByteString && pwszUnicodeString && cjMultiByteBuf && cjUnicodeString >= sizeof(WCHAR)) {
        // The source length is in bytes, and an odd last byte is dropped: 11 bytes give 5 units
        // and a work buffer of 10 bytes, two for each unit.
        const int units = int(cjUnicodeString / sizeof(WCHAR));
        std::string all(size_t(units) * 2, '\0');
        const int got = WideCharToMultiByte(CP_ACP, 0, pwszUnicodeString, units, all.data(), int(all.size()),
                                            nullptr, nullptr);
        // A failed conversion returns 0, so nothing is copied and the reported count is 0. The
        // count is of bytes actually copied, and no terminator is added.
        n = ULONG(std::max(got, 0));
        n = std::min(n, cjMultiByteBuf);
        std::memcpy(pchMultiByteString, all.data(), n);
    }
    if (pcjMultiByteString) *pcjMultiByteString = n;
}
