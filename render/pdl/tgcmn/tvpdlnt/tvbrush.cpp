/*
 * Turns GDI brushes and pens into the text commands of a printer stream. RealizeBrushBody packs a
 * hatch or pattern into one REALIZED_BRUSH record; SelectFillBrush later reads that record, or the
 * brush's solid colour, and picks a brush number for it. The selecting functions compare what they
 * want with the job's COMMAND_STATE_CACHE and write a command only on a difference, so the cache
 * must follow what the stream has already said. Pattern brushes also keep a copy of their record
 * in the PDEV's pool, one per cache slot, so that a repeated pattern is recognised by content and
 * not sent again.
 */
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"

#include <cmath>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/output_buffer.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "render/pdl/tgcmn/tvpdlnt/brush_links.h"

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\tvpdlnt\\tvbrush";
// The lines the debugger reports name.
constexpr int kLineValidate = 263;
constexpr int kLineAlloc = 345;
constexpr int kLineNullBrush = 913;

// The largest bits size a record may have (28 bits).
constexpr unsigned long long kMaxBitsSize = 0x0FFFFFFF;

// One-bit vector output: a single one-bit plane drawn in vector mode.
bool OneBitVector(PDEV* pdev) {
    return IsOnePlaneOutput(&pdev->devmode.dmPublic) != 0;
}

COMMAND_STATE_CACHE& Cache(PDEV* pdev) {
    return GetJobState(pdev)->commandState;
}

REALIZED_BRUSH* CachedCopy(const COMMAND_STATE_CACHE& cache, int slot) {
    // The slot holds an address as a signed LONG. Going through ULONG first zero-extends it; a
    // direct widening would sign-extend an address with its top bit set and give another pointer.
    return reinterpret_cast<REALIZED_BRUSH*>(
        static_cast<uintptr_t>(static_cast<ULONG>(cache.patternBrushes.references[slot])));
}

LONG AddressSlot(const void* address) {
    return static_cast<LONG>(reinterpret_cast<uintptr_t>(address));
}

// A record's whole size: head, bits, four spare bytes and the palette.
DWORD RecordSize(DWORD bitsSize, LONG paletteCount) {
    // The gap is also what paletteOffset adds to the bits size, so this sum is the palette's
    // offset plus four bytes for each entry. The two must change together.
    return bitsSize + 4 * static_cast<DWORD>(paletteCount) + REALIZED_BRUSH_PALETTE_GAP;
}

// The three low bytes of a colour, lowest first.
void PutPixel24(BYTE* at, ULONG color) {
    at[0] = static_cast<BYTE>(color);
    at[1] = static_cast<BYTE>(color >> 8);
    at[2] = static_cast<BYTE>(color >> 16);
}

// The hatch patterns from their rules.
constexpr HatchPattern BuildHatch(int style) {
    // Styles 0 and 1 draw a band eight pixels wide across or down the cell and style 4 draws both.
    // Styles 2 and 3 draw a diagonal four pixels wide, falling or rising, and style 5 draws both
    // diagonals, each shifted by one column.
    HatchPattern p{};
    auto set = [&p](int row, int column) {
        // Wraps the column into the cell, so a diagonal that leaves at one side comes back at the
        // other and the tiles join. The second addition is for negative columns: style 3 in row 30
        // starts at 28 - 30 = -2, which becomes HATCH_SIZE - 2.
        column = ((column % HATCH_SIZE) + HATCH_SIZE) % HATCH_SIZE;
        // The leftmost pixel is the highest bit: column 10 falls in byte 1 as 0x80 >> 2 = 0x20.
        p[row * HATCH_ROW_BYTES + column / 8] |= static_cast<BYTE>(0x80 >> (column % 8));
    };
    for (int r = 0; r < HATCH_SIZE; ++r) {
        const bool horizontal = r >= 12 && r <= 19;
        for (int c = 0; c < HATCH_SIZE; ++c) {
            const bool vertical = c >= 12 && c <= 19;
            if (((style == 0 || style == 4) && horizontal) || ((style == 1 || style == 4) && vertical))
                set(r, c);
        }
        for (int j = 0; j < 4; ++j) {
            if (style == 2) set(r, r + j);
            if (style == 3) set(r, 28 - r + j);
            if (style == 5) {
                set(r, r - 1 + j);
                set(r, 29 - r + j);
            }
        }
    }
    return p;
}

} // namespace

// The index is the hatch style, as SelectHatchBrush uses it, so the order of the BuildHatch calls
// matters. The cells are built at compile time.
constexpr std::array<HatchPattern, HATCH_STYLE_COUNT> g_HatchPatterns = {
    BuildHatch(0), BuildHatch(1), BuildHatch(2), BuildHatch(3), BuildHatch(4), BuildHatch(5)};

// WritePatternBrush picks an entry by (level + 8) / 16, which runs from 0 for level 0 to 16 for
// level 255, and takes the byte of row i % 4 from it. There a 1 bit is white, so the entries go
// from black to white.
constexpr BYTE g_Gray4Patterns[GRAY4_PATTERN_COUNT][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0x88, 0x00, 0x00, 0x00}, {0x88, 0x00, 0x22, 0x00}, {0xCC, 0x00, 0x22, 0x00},
    {0xCC, 0x00, 0x33, 0x00}, {0xCC, 0x88, 0x33, 0x00}, {0xCC, 0x88, 0x33, 0x22}, {0xCC, 0xCC, 0x33, 0x22},
    {0xCC, 0xCC, 0x33, 0x33}, {0xCC, 0xCC, 0xBB, 0x33}, {0xEE, 0xCC, 0xBB, 0x33}, {0xEE, 0xCC, 0xFF, 0x33},
    {0xFF, 0xCC, 0xFF, 0x33}, {0xFF, 0xCC, 0xFF, 0xBB}, {0xFF, 0xEE, 0xFF, 0xBB}, {0xFF, 0xEE, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF},
};

// SelectGrayDitherBrush indexes this with 0 to 32. Its 1 bits are printed black, so the higher
// entries are the darker ones, the reverse of g_Gray4Patterns.
constexpr BYTE g_Gray8Patterns[GRAY8_PATTERN_COUNT][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10},
    {0x00, 0x00, 0x00, 0x81, 0x00, 0x00, 0x00, 0x18}, {0x10, 0x00, 0x00, 0x81, 0x01, 0x00, 0x00, 0x18},
    {0x18, 0x00, 0x00, 0x81, 0x81, 0x00, 0x00, 0x18}, {0x18, 0x00, 0x00, 0x83, 0x81, 0x00, 0x00, 0x38},
    {0x18, 0x00, 0x01, 0x83, 0x81, 0x00, 0x10, 0x38}, {0x18, 0x00, 0x81, 0x83, 0x81, 0x00, 0x18, 0x38},
    {0x18, 0x00, 0x81, 0xC3, 0x81, 0x00, 0x18, 0x3C}, {0x38, 0x00, 0x81, 0xC3, 0x83, 0x00, 0x18, 0x3C},
    {0x38, 0x10, 0x81, 0xC3, 0x83, 0x01, 0x18, 0x3C}, {0x38, 0x18, 0x81, 0xC3, 0x83, 0x81, 0x18, 0x3C},
    {0x3C, 0x18, 0x81, 0xC3, 0xC3, 0x81, 0x18, 0x3C}, {0x3C, 0x18, 0x83, 0xC3, 0xC3, 0x81, 0x38, 0x3C},
    {0x3C, 0x18, 0xC3, 0xC3, 0xC3, 0x81, 0x3C, 0x3C}, {0x3C, 0x38, 0xC3, 0xC3, 0xC3, 0x83, 0x3C, 0x3C},
    {0x3C, 0x3C, 0xC3, 0xC3, 0xC3, 0xC3, 0x3C, 0x3C}, {0x3C, 0x3C, 0xC7, 0xC3, 0xC3, 0xC3, 0x7C, 0x3C},
    {0x3C, 0x7C, 0xC7, 0xC3, 0xC3, 0xC7, 0x7C, 0x3C}, {0x3C, 0x7E, 0xC7, 0xC3, 0xC3, 0xE7, 0x7C, 0x3C},
    {0x3C, 0x7E, 0xE7, 0xC3, 0xC3, 0xE7, 0x7E, 0x3C}, {0x3C, 0x7E, 0xE7, 0xC7, 0xC3, 0xE7, 0x7E, 0x7C},
    {0x7C, 0x7E, 0xE7, 0xC7, 0xC7, 0xE7, 0x7E, 0x7C}, {0x7C, 0x7E, 0xEF, 0xC7, 0xC7, 0xE7, 0xFE, 0x7C},
    {0x7C, 0xFE, 0xEF, 0xC7, 0xC7, 0xEF, 0xFE, 0x7C}, {0x7C, 0xFF, 0xEF, 0xC7, 0xC7, 0xFF, 0xFE, 0x7C},
    {0x7E, 0xFF, 0xEF, 0xC7, 0xE7, 0xFF, 0xFE, 0x7C}, {0x7E, 0xFF, 0xEF, 0xE7, 0xE7, 0xFF, 0xFE, 0x7E},
    {0x7E, 0xFF, 0xFF, 0xE7, 0xE7, 0xFF, 0xFF, 0x7E}, {0xFE, 0xFF, 0xFF, 0xE7, 0xEF, 0xFF, 0xFF, 0x7E},
    {0xFF, 0xFF, 0xFF, 0xE7, 0xFF, 0xFF, 0xFF, 0x7E}, {0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0xFF, 0xFF, 0xFE},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// ---------------------------------------------------------------------------
// The record.

DWORD BrushBitsSize(LONG format, LONG width, LONG height) {
    // Zero stands for a size that cannot be used, whether empty or above the limit;
    // RealizeBrushBody refuses such a pattern.
    if (width <= 0 || height <= 0) return 0;
    // Every format but one bit counts as 24 bits, because a record holds the other formats
    // converted to 24 bits. The size worked out from the source format is therefore already that
    // of the converted bits.
    const unsigned long long bits = format == BMF_1BPP ? 1 : 24;
    // Rows are padded to four bytes: five pixels of 24 bits are 120 bits, so (120 + 31) / 32 * 4 =
    // 16 bytes. With a height of 1 the result is the distance between rows, which is how the other
    // functions use it. The 64-bit product cannot overflow for any LONG width and height.
    const unsigned long long size = (static_cast<unsigned long long>(width) * bits + 31) / 32 * 4 *
                                    static_cast<unsigned long long>(height);
    return size > kMaxBitsSize ? 0 : static_cast<DWORD>(size);
}

BYTE* BrushBits(REALIZED_BRUSH* brush) {
    return reinterpret_cast<BYTE*>(brush) + REALIZED_BRUSH_BITS_OFFSET;
}
const BYTE* BrushBits(const REALIZED_BRUSH* brush) {
    return reinterpret_cast<const BYTE*>(brush) + REALIZED_BRUSH_BITS_OFFSET;
}
ULONG* BrushPalette(REALIZED_BRUSH* brush) {
    // Reads the record's own paletteOffset, so that field must be set before the palette is
    // touched.
    return reinterpret_cast<ULONG*>(reinterpret_cast<BYTE*>(brush) + brush->paletteOffset);
}
const ULONG* BrushPalette(const REALIZED_BRUSH* brush) {
    return reinterpret_cast<const ULONG*>(reinterpret_cast<const BYTE*>(brush) + brush->paletteOffset);
}

// ---------------------------------------------------------------------------
// Realization.

namespace {

// The two colours of a one-bit pattern or a hatch in one-bit vector output,
// in the record's order (the 0 bits' colour first, the 1 bits' second):
// black and white for a trivial translation; the source palette's two colours
// as they stand, so the brush prints in the colours the application asked
// for; ink on paper (white 0 bits, black 1 bits) when the palette has not
// exactly two colours.
void SetOneBitPalette(REALIZED_BRUSH* rb, XLATEOBJ* pxlo) {
    ULONG* palette = BrushPalette(rb);
    // Replaces the count taken from the translation table. There is room for two entries even
    // without a table, because RealizeBrushBody adds eight bytes in one-bit vector output.
    rb->paletteCount = 2;
    if (pxlo && (pxlo->flXlate & XO_TRIVIAL)) {
        palette[0] = 0x000000;
        palette[1] = 0xFFFFFF;
        return;
    }
    if (DibGetPaletteExact(pxlo, 2, palette) == 2) return;
    palette[0] = 0xFFFFFF;
    palette[1] = 0x000000;
}

// Rows of a pattern surface converted to 24 bits, top-down from the first
// scan line; pixel(row, j) gives each pixel's colour.
template <typename Pixel> void ConvertRows(REALIZED_BRUSH* rb, const SURFOBJ* pattern, Pixel pixel) {
    // The caller's bits area must hold height rows of 24-bit pixels. Stepping by lDelta from
    // pvScan0 reads the top row first even where lDelta is negative, so the output is top-down
    // whatever the surface's own order.
    const LONG w = rb->width;
    const DWORD rowBytes = BrushBitsSize(BMF_24BPP, w, 1);
    BYTE* out = BrushBits(rb);
    for (LONG i = 0; i < rb->height; ++i, out += rowBytes) {
        const BYTE* row =
            static_cast<const BYTE*>(pattern->pvScan0) + static_cast<ptrdiff_t>(i) * pattern->lDelta;
        for (LONG j = 0; j < w; ++j)
            PutPixel24(out + 3 * j, pixel(row, j));
    }
    // From here the record describes the converted bits and not the source. The row order flag is
    // set because the flags copied from the surface may say bottom-up.
    rb->format = BMF_24BPP;
    rb->flags |= BMF_TOPDOWN;
}

ULONG Read16(const BYTE* row, LONG j) {
    return row[2 * j] | static_cast<ULONG>(row[2 * j + 1]) << 8;
}
ULONG Read32(const BYTE* row, LONG j) {
    ULONG v;
    // A copy instead of a cast, so the row needs no particular alignment.
    memcpy(&v, row + 4 * j, 4);
    return v;
}

void ConvertPattern(PDEV* pdev, REALIZED_BRUSH* rb, const SURFOBJ* pattern, XLATEOBJ* pxlo, DWORD bitsSize) {
    // In one-bit vector output the pixels keep their source colours, which are reduced to grey
    // when the pattern is written. Otherwise the 8, 16 and 32-bit formats go through the
    // translation object pixel by pixel.
    const bool oneBit = OneBitVector(pdev);
    switch (pattern->iBitmapFormat) {
    case BMF_8BPP:
        if (oneBit) {
            ULONG palette[256] = {};
            // Without a source palette the indices still need colours, so the default table of 256
            // stands in.
            if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 256, palette) == 0)
                memcpy(palette, DefaultPalette256(), sizeof palette);
            ConvertRows(rb, pattern, [&](const BYTE* row, LONG j) { return palette[row[j]]; });
        } else {
            ConvertRows(rb, pattern, [&](const BYTE* row, LONG j) { return XLATEOBJ_iXlate(pxlo, row[j]); });
        }
        return;
    case BMF_16BPP:
        if (oneBit) {
            ConvertRows(rb, pattern, [](const BYTE* row, LONG j) {
                const ULONG v = Read16(row, j);
                // Spreads three five-bit fields over three bytes, the lowest field in the lowest
                // byte. Multiplying by 8 leaves the low bits zero, so 0x7FFF becomes 0xF8F8F8 and
                // not full white.
                return (v & 31) * 8 | ((v >> 5) & 31) * 8 << 8 | ((v >> 10) & 31) * 8 << 16;
            });
        } else {
            ConvertRows(rb, pattern,
                        [&](const BYTE* row, LONG j) { return XLATEOBJ_iXlate(pxlo, Read16(row, j)); });
        }
        return;
    case BMF_32BPP:
        if (oneBit) {
            // The top byte of the pixel is dropped by PutPixel24.
            ConvertRows(rb, pattern, [](const BYTE* row, LONG j) { return Read32(row, j); });
        } else {
            ConvertRows(rb, pattern,
                        [&](const BYTE* row, LONG j) { return XLATEOBJ_iXlate(pxlo, Read32(row, j)); });
        }
        return;
    case BMF_4BPP: {
        // Four-bit patterns take their colours from the source palette in both output modes.
        // Entries the palette does not supply stay black from the initialisation.
        ULONG palette[16] = {};
        XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 16, palette);
        ConvertRows(rb, pattern, [&](const BYTE* row, LONG j) {
            const BYTE b = row[j / 2];
            // Two pixels share a byte and the left one is in the high half: byte 0x3A gives entry
            // 3, then entry 10.
            return palette[j % 2 == 0 ? b >> 4 : b & 0x0F];
        });
        return;
    }
    default: {
        // One and 24 bits: the bits as they are, in their own row order.
        const DWORD available = pattern->pvBits ? pattern->cjBits : 0;
        // The smaller size wins, so neither the surface nor the record is overrun. Bytes the
        // surface does not supply keep the zeros from RealizeBrushBody.
        memcpy(BrushBits(rb), pattern->pvBits, available < bitsSize ? available : bitsSize);
        if (pattern->iBitmapFormat == BMF_1BPP && oneBit) SetOneBitPalette(rb, pxlo);
        return;
    }
    }
}

} // namespace

// Checks the input, allocates one record large enough for bits and palette, fills it and hangs it
// on the brush object. Nothing is allocated until the checks have passed, so the early returns
// have nothing to release.
BOOL RealizeBrushBody(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                      ULONG hatch) {
    PDEV* pdev = PdevOf(psoTarget);
    if (!_bValidatePDEV(pdev)) {
        DebugFailed(kSource, kLineValidate, "_bValidatePDEV");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!pbo) return FALSE;
    // Values below HS_DDI_MAX are the hatch styles. The value is stored as the record's kind
    // either way, and SelectFillBrush branches on it.
    const bool isPattern = hatch >= HS_DDI_MAX;
    const SURFOBJ* pattern = psoPattern;
    // A pattern brush needs a pattern of a known format and of pixels that
    // can be read.
    if (isPattern && (!pattern || pattern->sizlBitmap.cx <= 0 || pattern->sizlBitmap.cy <= 0 ||
                      pattern->iBitmapFormat < BMF_1BPP || pattern->iBitmapFormat > BMF_32BPP ||
                      (!pattern->pvScan0 && !pattern->pvBits)))
        return FALSE;
    const bool oneBit = OneBitVector(pdev);
    const LONG w = isPattern ? pattern->sizlBitmap.cx : 0;
    const LONG n = isPattern ? pattern->sizlBitmap.cy : 0;
    const LONG sourceFormat = isPattern ? static_cast<LONG>(pattern->iBitmapFormat) : 0;
    // A hatch has no bits of its own; its record is the head and the palette only, and the shape
    // comes from g_HatchPatterns when the brush is selected.
    const DWORD bitsSize = isPattern ? BrushBitsSize(sourceFormat, w, n) : 0;
    if (isPattern && bitsSize == 0) return FALSE;
    // Only a translation that carries a table supplies palette entries; others leave the count at
    // 0. The limit of 256 below bounds the allocation and the copy loop.
    const ULONG tableCount = pxlo && (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate ? pxlo->cEntries : 0;
    if (tableCount > 256) return FALSE;

    // The eight extra bytes are the two colours SetOneBitPalette may write. They are added
    // whatever the table count, so they are there when the table is empty.
    const DWORD size = RecordSize(bitsSize, static_cast<LONG>(tableCount)) + (oneBit ? 8 : 0);
    auto* rb = static_cast<REALIZED_BRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
    if (!rb) {
        DebugFailed(kSource, kLineAlloc, "BRUSHOBJ_pvAllocRbrush");
        return FALSE;
    }
    // FindCachedBrush compares the bits with memcmp, row padding included. Without this the
    // padding that ConvertRows does not write could make two equal patterns differ.
    memset(rb, 0, size);
    rb->kind = static_cast<LONG>(hatch);
    rb->paletteCount = static_cast<LONG>(tableCount);
    // Must come before the loop below, since BrushPalette works from this offset.
    rb->paletteOffset = static_cast<LONG>(bitsSize + REALIZED_BRUSH_PALETTE_GAP);
    for (ULONG i = 0; i < tableCount; ++i)
        BrushPalette(rb)[i] = pxlo->pulXlate[i];

    if (isPattern) {
        rb->width = w;
        rb->height = n;
        rb->format = sourceFormat;
        // Carries the surface's row order along. One-bit and 24-bit patterns are copied without
        // reordering, and WritePatternBrush looks at BMF_TOPDOWN to turn them the right way up.
        rb->flags = pattern->fjBitmap;
        ConvertPattern(pdev, rb, pattern, pxlo, bitsSize);
    } else if (oneBit) {
        SetOneBitPalette(rb, pxlo);
    }
    pbo->pvRbrush = rb;
    return TRUE;
}

// ---------------------------------------------------------------------------
// Brush selection.

void SelectBrush(PDEV* pdev, LONG number) {
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    // The selected number is remembered, so selecting the same brush again writes nothing.
    // SelectLineStyle does the same for pens.
    if (cache.currentBrush == number) return;
    StreamPrintf(pdev, "brs %d;\n", number);
    cache.currentBrush = number;
}

void SelectLineStyle(PDEV* pdev, LONG number) {
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    if (cache.currentLineStyle == number) return;
    StreamPrintf(pdev, "lns %d;\n", number);
    cache.currentLineStyle = number;
}

LONG SelectSolidBrush(PDEV* pdev, ULONG color) {
    // Black and white have brushes of their own and need no colour command. Every other colour
    // shares BRUSH_SOLID, which is redefined when the grey changes. The function only returns a
    // number; the caller still has to select it. The comparisons take the whole value, so the top
    // byte must be zero for black and white to be recognised.
    if (color == 0x000000) return BRUSH_BLACK;
    if (color == 0xFFFFFF) return BRUSH_WHITE;
    const LONG gray = static_cast<LONG>(ColorToGray(pdev, color));
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    if (cache.brushColor != gray) {
        StreamPrintf(pdev, "brc 2 #%X;\n", gray);
        cache.brushColor = gray;
    }
    return BRUSH_SOLID;
}

void WriteBrushBits(PDEV* pdev, const BYTE* pattern) {
    // Finishes a "bru" command whose number and colours the caller has already written. The
    // pattern must hold HATCH_SIZE * HATCH_ROW_BYTES bytes, which go out raw between the two
    // markers.
    StreamPrintf(pdev, " %d %d %d <!", HATCH_SIZE, HATCH_SIZE, HATCH_ROW_BYTES);
    StreamWriteRaw(pdev, pattern, HATCH_SIZE * HATCH_ROW_BYTES);
    StreamPrintf(pdev, "!>;\n");
}

LONG SelectHatchBrush(PDEV* pdev, LONG style, ULONG foreground, ULONG background) {
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    // An unknown style returns the brush already selected, so the SelectBrush that follows changes
    // nothing.
    if (style < 0 || style >= HATCH_STYLE_COUNT) return cache.currentBrush;
    const LONG number = BRUSH_HATCH_FIRST + style;
    const LONG fg = static_cast<LONG>(ColorToGray(pdev, foreground));
    const LONG bg = static_cast<LONG>(ColorToGray(pdev, background));
    HATCH_CACHE_ENTRY& entry = cache.hatchBrushes[style];
    // Each style has one brush number and one remembered pair of greys. The same style in other
    // colours redefines that number; two colours that turn into the same grey count as equal.
    if (entry.foreground == fg && entry.background == bg && entry.style == style) return number;
    entry.foreground = fg;
    entry.background = bg;
    entry.style = style;
    StreamPrintf(pdev, "bru %d #%X #%X", number, fg, bg);
    WriteBrushBits(pdev, g_HatchPatterns[style].data());
    return number;
}

namespace {

// The palette entry i of a record, or fallback when it has fewer entries.
ULONG PaletteEntry(const REALIZED_BRUSH* rb, LONG i, ULONG fallback) {
    return i < rb->paletteCount ? BrushPalette(rb)[i] : fallback;
}

// Bits size of a record, from its own head.
DWORD RecordBitsSize(const REALIZED_BRUSH* rb) {
    return BrushBitsSize(rb->format, rb->width, rb->height);
}

} // namespace

// Chooses the brush for a fill and selects it. No brush at all is a valid request for BRUSH_NONE
// and returns TRUE; a brush that cannot be realized also selects BRUSH_NONE but returns FALSE.
BOOL SelectFillBrush(PDEV* pdev, BRUSHOBJ* brush) {
    if (!brush) {
        SelectBrush(pdev, BRUSH_NONE);
        return TRUE;
    }
    const bool oneBit = OneBitVector(pdev);
    LONG number;
    // GDI marks a brush that is not a solid colour with 0xFFFFFFFF. Such a brush has a record,
    // which BRUSHOBJ_pvGetRbrush returns.
    if (brush->iSolidColor == 0xFFFFFFFF) {
        const auto* rb = static_cast<const REALIZED_BRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
        if (!rb) {
            DebugMessage(kSource, kLineNullBrush, "Null brush.\n");
            SelectBrush(pdev, BRUSH_NONE);
            return FALSE;
        }
        // A record without its two colours draws black on white.
        const ULONG foreground = PaletteEntry(rb, 1, 0x000000);
        // Entry 0 is the colour of the 0 bits and entry 1 that of the 1 bits, the order
        // SetOneBitPalette writes.
        const ULONG background = PaletteEntry(rb, 0, 0xFFFFFF);
        if (rb->kind < BRUSH_KIND_SOLID) {
            number = SelectHatchBrush(pdev, rb->kind, foreground, background);
        } else if (rb->kind == BRUSH_KIND_SOLID) {
            number = SelectSolidBrush(pdev, foreground);
        } else if (oneBit) {
            number = SelectPatternBrush(pdev, rb);
        } else {
            // Outside one-bit vector output small patterns are doubled in both directions: an 8 by
            // 8 pattern is sent as 16 by 16.
            number = update_pattern_brush_ext(pdev, rb, 2);
        }
    } else {
        // The mask clears the top byte, which would otherwise keep SelectSolidBrush from
        // recognising black and white.
        const ULONG color = oneBit ? BRUSHOBJ_ulGetBrushColor(brush) & 0xFFFFFF : brush->iSolidColor;
        number = SelectSolidBrush(pdev, color);
    }
    SelectBrush(pdev, number);
    return TRUE;
}

BOOL SelectColorBrush(PDEV* pdev, ULONG color) {
    SelectBrush(pdev, SelectSolidBrush(pdev, color));
    return TRUE;
}

// ---------------------------------------------------------------------------
// The pattern-brush cache.

LONG FindCachedBrush(PDEV* pdev, const REALIZED_BRUSH* brush) {
    // Looks for a record with the same content, not the same address. The head fields are compared
    // first: equal counts, format and size are what make the two memcmp lengths right for both
    // records. The result is a brush number, or -1 when no slot matches.
    const COMMAND_STATE_CACHE& cache = Cache(pdev);
    const DWORD bitsSize = RecordBitsSize(brush);
    for (int slot = 0; slot < PATTERN_CACHE_SLOTS; ++slot) {
        if (cache.patternBrushes.keys[slot] == -1) continue;
        const REALIZED_BRUSH* copy = CachedCopy(cache, slot);
        if (!copy || copy->format != brush->format || copy->width != brush->width ||
            copy->height != brush->height || copy->flags != brush->flags ||
            copy->paletteCount != brush->paletteCount || copy->kind != brush->kind)
            continue;
        if (memcmp(BrushPalette(copy), BrushPalette(brush), 4 * static_cast<size_t>(brush->paletteCount)) !=
            0)
            continue;
        if (memcmp(BrushBits(copy), BrushBits(brush), bitsSize) != 0) continue;
        return BRUSH_CACHED_FIRST + slot;
    }
    return -1;
}

// A key is a slot's age rank: -1 for a free slot, 0 for the oldest, slotCounter - 1 for the
// newest. The rank comes from the order of adding; finding a brush again does not renew it.
void EvictOldestBrush(PDEV* pdev) {
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    PATTERN_BRUSH_CACHE& slots = cache.patternBrushes;
    for (int slot = 0; slot < PATTERN_CACHE_SLOTS; ++slot) {
        if (slots.keys[slot] != 0) continue;
        PoolFree(pdev->pool, CachedCopy(cache, slot));
        slots.keys[slot] = -1;
        slots.references[slot] = 0;
        --slots.slotCounter;
        // Closes the gap in the ranks so that a new oldest slot has key 0. Keys 2, 0, 1 with a
        // counter of 3 become 1, -1, 0 with a counter of 2.
        for (int other = 0; other < PATTERN_CACHE_SLOTS; ++other)
            if (slots.keys[other] > 0) --slots.keys[other];
        return;
    }
}

namespace {

// The slot a new brush takes (the oldest evicted when all are in use), or
// -1 when none is free.
int FreeCacheSlot(PDEV* pdev) {
    const PATTERN_BRUSH_CACHE& slots = Cache(pdev).patternBrushes;
    // The slots are held by reference, so the search below sees the slot that the eviction has
    // just freed.
    if (slots.slotCounter >= PATTERN_CACHE_SLOTS) EvictOldestBrush(pdev);
    for (int slot = 0; slot < PATTERN_CACHE_SLOTS; ++slot)
        if (slots.keys[slot] == -1) return slot;
    return -1;
}

// The slot keeps copy, a record in the PDEV's pool, as the newest brush.
LONG KeepInSlot(PDEV* pdev, int slot, REALIZED_BRUSH* copy) {
    // The cache owns the copy from here on and gives it back to the pool on eviction or reset. The
    // counter before its increment is the new highest rank.
    PATTERN_BRUSH_CACHE& slots = Cache(pdev).patternBrushes;
    slots.keys[slot] = slots.slotCounter;
    ++slots.slotCounter;
    slots.references[slot] = AddressSlot(copy);
    return BRUSH_CACHED_FIRST + slot;
}

} // namespace

LONG AddCachedBrush(PDEV* pdev, const REALIZED_BRUSH* brush) {
    const int slot = FreeCacheSlot(pdev);
    // The slot is found before the copy is allocated, but it is marked as used only in KeepInSlot.
    // A failed allocation therefore leaves it free for the next brush.
    if (slot == -1) return -1;
    const DWORD bitsSize = RecordBitsSize(brush);
    const LONG count = brush->paletteCount < 0 ? 0 : brush->paletteCount;
    auto* copy = static_cast<REALIZED_BRUSH*>(PoolAlloc(pdev->pool, RecordSize(bitsSize, count)));
    if (!copy) return -1;
    *copy = *brush;
    // The assignment above copies the head alone. The count and the palette offset are set again
    // to suit the sizes just allocated, before BrushPalette uses them; bits and palette follow
    // separately.
    copy->paletteCount = count;
    copy->paletteOffset = static_cast<LONG>(bitsSize + REALIZED_BRUSH_PALETTE_GAP);
    memcpy(BrushBits(copy), BrushBits(brush), bitsSize);
    memcpy(BrushPalette(copy), BrushPalette(brush), 4 * static_cast<size_t>(count));
    return KeepInSlot(pdev, slot, copy);
}

void ResetPatternBrushCache(PDEV* pdev) {
    if (!pdev) return;
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    PATTERN_BRUSH_CACHE& slots = cache.patternBrushes;
    // The copies of the slots in use go back to the pool; an address that is
    // not the pool's (a reference of another PDEV's pool) is left alone.
    for (int slot = 0; slot < PATTERN_CACHE_SLOTS; ++slot) {
        // Both tests are needed: a slot whose key is 0 but whose reference is 0 too has no copy to
        // free.
        if (slots.keys[slot] != -1 && slots.references[slot] != 0)
            PoolFree(pdev->pool, CachedCopy(cache, slot));
        slots.keys[slot] = -1;
        slots.references[slot] = 0;
    }
    slots.slotCounter = 0;
}

void FreePatternBrushCache(PDEV* pdev) {
    // Leaves an empty cache that can be used again, so a second call finds nothing more to free.
    ResetPatternBrushCache(pdev);
}

// ---------------------------------------------------------------------------
// Pattern brushes.

LONG WritePatternBrush(PDEV* pdev, LONG number, const REALIZED_BRUSH* brush) {
    // Writes a record as brush definition number, always from the top row down. One-bit patterns
    // go out bit for bit in their own two colours as greys; 24-bit ones are dithered to black and
    // white. Any other format writes nothing and returns 0.
    const LONG w = brush->width;
    const LONG h = brush->height;
    // The stream takes rows without the padding to four bytes: a one-bit row of 10 pixels is
    // stored in 4 bytes and sent as 2.
    const LONG outBytes = (w + 7) / 8;
    const bool topDown = (brush->flags & BMF_TOPDOWN) != 0;
    const DWORD rowBytes = BrushBitsSize(brush->format, w, 1);
    auto sourceRow = [&](LONG i) {
        // For a bottom-up record the rows are read backwards: with a height of 8, output row 0 is
        // stored row 7.
        return BrushBits(brush) + rowBytes * static_cast<DWORD>(topDown ? i : h - 1 - i);
    };
    if (brush->format == BMF_1BPP) {
        StreamPrintf(pdev, "bru %d #%X #%X %d %d %d <!", number,
                     ColorToGray(pdev, PaletteEntry(brush, 1, 0x000000)),
                     ColorToGray(pdev, PaletteEntry(brush, 0, 0xFFFFFF)), w, h, outBytes);
        for (LONG i = 0; i < h; ++i)
            StreamWriteRaw(pdev, sourceRow(i), static_cast<DWORD>(outBytes));
    } else if (brush->format == BMF_24BPP) {
        // White stands first here, as the colour of the 1 bits, because the dither sets more bits
        // the lighter the pixel is.
        StreamPrintf(pdev, "bru %d #%X #%X %d %d %d <!", number, ColorToGray(pdev, 0xFFFFFF),
                     ColorToGray(pdev, 0x000000), w, h, outBytes);
        BYTE out[256];
        for (LONG i = 0; i < h; ++i) {
            const BYTE* row = sourceRow(i);
            const BYTE* pattern = g_Gray4Patterns[0];
            DWORD used = 0;
            BYTE byte = 0;
            for (LONG j = 0; j < w; ++j) {
                const BYTE* p = row + 3 * j;
                // The weights add up to 100, so the level stays within 0 to 255. A pixel with only
                // p[2] at 255 gives 7650 / 100 = 76 and so entry (76 + 8) / 16 = 5.
                const int level = (p[2] * 30 + p[1] * 59 + p[0] * 11) / 100;
                pattern = g_Gray4Patterns[(level + 8) / 16];
                // The threshold bit depends on the position in the pattern, row i % 4 and column j
                // % 8, so areas of one colour form a regular screen.
                if ((pattern[i % 4] >> (7 - j % 8)) & 1) byte |= static_cast<BYTE>(0x80 >> (j % 8));
                // A byte is complete after eight pixels or at the end of the row. A width of 10
                // gives bytes after j = 7 and j = 9, and the last six bits of the second stay 0.
                if (j % 8 == 7 || j == w - 1) {
                    out[used++] = byte;
                    byte = 0;
                    // Sends the buffer as soon as it is full, so a row wider than 2048 pixels goes
                    // out in pieces instead of running past the end.
                    if (used == sizeof out) {
                        StreamWriteRaw(pdev, out, used);
                        used = 0;
                    }
                }
            }
            if (used) StreamWriteRaw(pdev, out, used);
        }
    } else {
        return 0;
    }
    StreamPrintf(pdev, "!>;\n");
    return number;
}

LONG SelectPatternBrush(PDEV* pdev, const REALIZED_BRUSH* brush) {
    // A pattern found in the cache was defined earlier, so its number is enough. The caller keeps
    // its record; AddCachedBrush stores a copy.
    const LONG found = FindCachedBrush(pdev, brush);
    if (found != -1) return found;
    LONG number = AddCachedBrush(pdev, brush);
    // Without a slot or memory the pattern goes to one shared number. Nothing remembers what that
    // number holds, so it is written anew each time.
    if (number == -1) number = BRUSH_UNCACHED;
    WritePatternBrush(pdev, number, brush);
    return number;
}
LONG SelectMadePatternBrush(PDEV* pdev, REALIZED_BRUSH* record) {
    // Takes over the record, which must come from the PDEV's pool. It is freed when an equal one
    // is cached, kept when a slot takes it, and otherwise freed after it has been written. The
    // caller must not use it afterwards.
    LONG number = FindCachedBrush(pdev, record);
    if (number != -1) {
        PoolFree(pdev->pool, record);
        return number;
    }
    const int slot = FreeCacheSlot(pdev);
    number = slot == -1 ? BRUSH_UNCACHED : KeepInSlot(pdev, slot, record);
    WritePatternBrush(pdev, number, record);
    if (slot == -1) PoolFree(pdev->pool, record);
    return number;
}

LONG update_pattern_brush_ext(PDEV* pdev, const REALIZED_BRUSH* brush, LONG factor) {
    // Enlarges a small pattern by factor and passes the result to the cache. The limit of 8
    // matches the run tables below, which have eight entries; larger patterns and other formats
    // are used at their own size.
    const bool scalable = (brush->format == BMF_1BPP || brush->format == BMF_24BPP) && brush->width <= 8 &&
                          brush->height <= 8 && brush->width > 0 && brush->height > 0 && factor > 0 &&
                          factor <= 8;
    if (!scalable) return SelectPatternBrush(pdev, brush);
    const LONG w = brush->width * factor;
    const LONG h = brush->height * factor;
    const bool oneBit = brush->format == BMF_1BPP;
    // A 24-bit pattern carries its colours in the pixels, so its enlarged record needs no palette.
    const LONG count = oneBit ? (brush->paletteCount < 0 ? 0 : brush->paletteCount) : 0;
    const DWORD bitsSize = BrushBitsSize(brush->format, w, h);
    auto* big = static_cast<REALIZED_BRUSH*>(PoolAlloc(pdev->pool, RecordSize(bitsSize, count)));
    if (!big) {
        // The pattern at the device's scale cannot be made: the fill would
        // come out in a pattern of another size, so the job fails instead.
        StreamPrintf(pdev, "rem error: update_pattern_brush_ext;\n");
        MarkOutputFailed(pdev);
        return SelectPatternBrush(pdev, brush);
    }
    *big = *brush;
    big->width = w;
    big->height = h;
    big->paletteCount = count;
    big->paletteOffset = static_cast<LONG>(bitsSize + REALIZED_BRUSH_PALETTE_GAP);
    memcpy(BrushPalette(big), BrushPalette(brush), 4 * static_cast<size_t>(count));

    // Columns and rows spread by the run tables: each becomes factor of them.
    BYTE columns[8];
    // With a factor of 2, three columns spread to six as the runs 2, 2, 2.
    BYTE rows[8];
    BuildRunTable(columns, brush->width, w);
    BuildRunTable(rows, brush->height, h);
    const DWORD inRow = BrushBitsSize(brush->format, brush->width, 1);
    const DWORD outRow = BrushBitsSize(brush->format, w, 1);
    LONG target = 0;
    // Rows are enlarged in the order they are stored. The head copied from the small record keeps
    // its BMF_TOPDOWN flag, so the flag still describes the large one.
    for (LONG i = 0; i < brush->height; ++i) {
        const BYTE* in = BrushBits(brush) + inRow * static_cast<DWORD>(i);
        // Each source row is written rows[i] times. The test against h keeps the output inside the
        // allocated bits, as the test of x against w does for the columns.
        for (LONG r = 0; r < rows[i] && target < h; ++r, ++target) {
            BYTE* out = BrushBits(big) + outRow * static_cast<DWORD>(target);
            if (oneBit) {
                ExpandBitsByRuns(0, in, out, brush->width, columns);
                continue;
            }
            LONG x = 0;
            for (LONG j = 0; j < brush->width; ++j)
                for (LONG k = 0; k < columns[j] && x < w; ++k, ++x)
                    memcpy(out + 3 * x, in + 3 * j, 3);
        }
    }
    return SelectMadePatternBrush(pdev, big);
}

int SelectDitherBrush(PDEV* pdev, const REALIZED_BRUSH* brush) {
    // Accepts only complete dither records; anything else leaves a remark in the stream, returns 0
    // and keeps the brush that was selected.
    if (!brush || brush->width == 0 || brush->height == 0 || brush->paletteCount == 0 ||
        brush->paletteOffset == 0 || brush->kind != BRUSH_KIND_DITHER) {
        StreamPrintf(pdev, "rem  dither brush error;\n");
        return 0;
    }
    SelectBrush(pdev, SelectPatternBrush(pdev, brush));
    return 1;
}

int WriteMonoPatternBrush(PDEV* pdev, const BYTE* pattern) {
    // Wraps eight pattern bytes, one a row from the top, in a record, so that they pass through
    // the same cache as application patterns. A pattern used again is then only selected.
    if (!pdev || !pattern) return 0;
    constexpr LONG kSize = 8;
    const DWORD bitsSize = BrushBitsSize(BMF_1BPP, kSize, kSize);
    auto* rb = static_cast<REALIZED_BRUSH*>(PoolAlloc(pdev->pool, RecordSize(bitsSize, 2)));
    if (!rb) {
        // Without its pattern the drawing would take the brush selected
        // before (a watermark in black instead of grey): the job fails.
        StreamPrintf(pdev, "rem error: output dither brush;\n");
        MarkOutputFailed(pdev);
        return 0;
    }
    rb->width = kSize;
    rb->height = kSize;
    rb->format = BMF_1BPP;
    rb->flags = BMF_TOPDOWN;
    rb->paletteCount = 2;
    rb->paletteOffset = static_cast<LONG>(bitsSize + REALIZED_BRUSH_PALETTE_GAP);
    rb->kind = BRUSH_KIND_DITHER;
    // Each row has one byte of pixels but takes four in the record, hence the step of 4.
    for (int i = 0; i < kSize; ++i)
        BrushBits(rb)[4 * i] = pattern[i];
    // Ink on paper: the 0 bits are white and the 1 bits black.
    BrushPalette(rb)[0] = 0xFFFFFF;
    BrushPalette(rb)[1] = 0x000000;
    // A complete gray dither brush, as SelectDitherBrush takes it; the cache
    // keeps the record itself.
    SelectBrush(pdev, SelectMadePatternBrush(pdev, rb));
    return 1;
}

int SelectGrayDitherBrush(PDEV* pdev, ULONG color) {
    // Here the lowest byte of the colour has the weight 30 and the third byte 11, the other way
    // round from the pixels in WritePatternBrush.
    const ULONG level =
        ((color & 0xFF) * 30 + ((color >> 8) & 0xFF) * 59 + ((color >> 16) & 0xFF) * 11) / 100;
    // Rounds to 33 steps and reverses them, since a dark colour needs more black bits. Level 0
    // gives 32, level 128 gives 32 - 16 = 16, and level 255 gives 32 - 32 = 0.
    const ULONG k = 32 - (level + 4) / 8;
    WriteMonoPatternBrush(pdev, g_Gray8Patterns[k]);
    return 0;
}

// ---------------------------------------------------------------------------
// Pens.

LONG FloatToFix24_8(FLOATL value) {
    // Eight fraction bits: 1.5 becomes 384. Not-a-number gives 0 and values out of range stop at
    // the nearest limit, because converting them directly to LONG is undefined.
    const double scaled = static_cast<double>(value) * 256.0;
    if (std::isnan(scaled)) return 0;
    if (scaled >= 2147483647.0) return 0x7FFFFFFF;
    if (scaled <= -2147483648.0) return static_cast<LONG>(0x80000000u);
    return static_cast<LONG>(scaled); // truncates towards zero
}

BOOL SelectPenColor(PDEV* pdev, BRUSHOBJ* brush) {
    if (!brush) {
        SelectLineStyle(pdev, PEN_NONE);
        return TRUE;
    }
    // A brush without a solid colour has no single pen colour; the one defined before stays in
    // force.
    if (brush->iSolidColor == 0xFFFFFFFF) return FALSE;
    const ULONG color = OneBitVector(pdev) ? BRUSHOBJ_ulGetBrushColor(brush) & 0xFFFFFF : brush->iSolidColor;
    const LONG gray = static_cast<LONG>(ColorToGray(pdev, color));
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    if (cache.penColor != gray) {
        // Pens have a brush number of their own for their colour, so changing it does not disturb
        // the fill brush.
        StreamPrintf(pdev, "brc %d #%X;\n", BRUSH_PEN_COLOR, gray);
        cache.penColor = gray;
    }
    return TRUE;
}

namespace {

// The line definition of a cosmetic pen whose colour is brush number
// `color`, then pen 0.
BOOL DefinePen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* la, LONG color) {
    // A geometric line gets only a remark. Pen 0 is selected with whatever definition it had, and
    // FALSE tells the caller that none was written.
    if (la->fl & LA_GEOMETRIC) {
        StreamPrintf(pdev, "rem geometric pen;\n");
        SelectLineStyle(pdev, PEN_DEFINED);
        return FALSE;
    }
    if (brush->iSolidColor == 0xFFFFFFFF)
        StreamPrintf(pdev, "rem cosmetic line with user defined pattern brush;\n");
    const LONG width = la->elWidth.l;
    // The line commands below pass this to StreamPrintf's %f as the fixed-point LONG, not as a
    // double.
    const LONG mitre = FloatToFix24_8(la->eMiterLimit);
    // Tested before the style array, so an alternate line ignores any style lengths given with it.
    if (la->fl & LA_ALTERNATE) {
        // The style state's low 24 bits, sign-extended.
        const LONG state = static_cast<LONG>(static_cast<ULONG>(la->elStyleState.l) << 8) >> 8;
        StreamPrintf(pdev, "lnp %d %d %%%d %d %s %s %%%f %d %d;\n", 0, color, width, 8, "F", "M", mitre,
                     state, 128);
    } else if (la->cstyle > 0 && la->pstyle) {
        // Style lengths in printer dots: dmPrintQuality / 25 dots a unit.
        const ULONG unit = static_cast<ULONG>(pdev->devmode.PublicMirror.dmPrintQuality / 25);
        ULONG sum = 0;
        for (ULONG i = 0; i < la->cstyle; ++i)
            sum += static_cast<ULONG>(la->pstyle[i].l) * unit;
        // Unlike the lengths, the starting state is scaled by a further 256: a state of 1 at 24
        // dots a unit is sent as 6144.
        const ULONG state = static_cast<ULONG>(la->elStyleState.l) * unit * 256;
        StreamPrintf(pdev, "lnp %d %d %%%d %d %s %s %%%f %d %d %d", 0, color, width, 7, "F", "M", mitre,
                     static_cast<LONG>(state), static_cast<LONG>(sum), static_cast<LONG>(la->cstyle));
        for (ULONG i = 0; i < la->cstyle; ++i)
            StreamPrintf(pdev, " %d", static_cast<LONG>(static_cast<ULONG>(la->pstyle[i].l) * unit));
        StreamPrintf(pdev, ";\n");
    } else {
        StreamPrintf(pdev, "lnc %d %d %%%d %s %s %%%f 0;\n", 0, color, width, "F", "M", mitre);
    }
    SelectLineStyle(pdev, PEN_DEFINED);
    return TRUE;
}

} // namespace

BOOL SelectCosmeticPen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* lineAttributes) {
    if (!brush || !lineAttributes) {
        SelectLineStyle(pdev, PEN_NONE);
        return TRUE;
    }
    // Comes first so that the pen definition refers to a brush number that already has this pen's
    // colour.
    SelectPenColor(pdev, brush);
    return DefinePen(pdev, brush, lineAttributes, BRUSH_PEN_COLOR);
}

BOOL SelectBrushPen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* lineAttributes) {
    if (!brush || !lineAttributes) {
        SelectLineStyle(pdev, PEN_NONE);
        return TRUE;
    }
    // Must run before DefinePen: it leaves the chosen number in currentBrush, which is then read
    // as the pen's colour. The fill brush of the stream changes along with the pen.
    SelectFillBrush(pdev, brush);
    return DefinePen(pdev, brush, lineAttributes, Cache(pdev).currentBrush);
}

// ---------------------------------------------------------------------------
// Brush mode and image colours.

void SelectBrushMode(PDEV* pdev, LONG imageColorMode) {
    // Only image colour mode 2 gives brush mode 0; all other values give 1.
    const LONG mode = imageColorMode == 2 ? 0 : 1;
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    if (cache.brushMode == mode) return;
    StreamPrintf(pdev, "brm %d;\n", mode);
    cache.brushMode = mode;
}

void SelectImageColors(PDEV* pdev, ULONG foreground, ULONG background) {
    const LONG fg = static_cast<LONG>(ColorToGray(pdev, foreground));
    const LONG bg = static_cast<LONG>(ColorToGray(pdev, background));
    COMMAND_STATE_CACHE& cache = Cache(pdev);
    // One command sets both colours, so a change in either sends the pair. The comparison is
    // between greys, so colours that differ only in hue may write nothing.
    if (cache.imageColors[0] == fg && cache.imageColors[1] == bg) return;
    StreamPrintf(pdev, "bri #%X #%X;\n", fg, bg);
    cache.imageColors[0] = fg;
    cache.imageColors[1] = bg;
}
