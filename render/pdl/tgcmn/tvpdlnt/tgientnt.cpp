/*
 * Turns the engine's bit-block calls into rectangle and image commands for the printer. The three
 * bodies at the end check the target, split masked and hatched cases into simple transfers, and
 * pass each to BlitBitmap, or hand the call to the engine. BlitBitmap sends source-free operations
 * to the rectangle fill; otherwise it trims the source, converts it to inverted 1-bit or 8-bit
 * gray rows in a pool buffer, sets clip, brush and raster operation, and writes the image.
 * Inverted gray means 0 for white and 255 for black throughout. The scale records at the end swap
 * the PDEV's drawing scale and offsets.
 */
#include "render/pdl/tgcmn/tvpdlnt/tgientnt.h"

#include <cstring>

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tvimage.h"
#include "settings/driver_services.h"

namespace {

// Ten fixed colours stand at each end of the table and a computed colour cube fills the 236
// entries between them.
constexpr std::array<ULONG, 256> BuildDefaultPalette256() {
    std::array<ULONG, 256> p{};
    constexpr ULONG kFirst[10] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000,
                                  0x800080, 0x808000, 0xC0C0C0, 0xC0DCC0, 0xF0CAA6};
    constexpr ULONG kLast[10] = {0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF, 0x00FF00,
                                 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (int i = 0; i < 10; ++i) {
        p[i] = kFirst[i];
        p[246 + i] = kLast[i];
    }
    // The index bits themselves give the colour: two bits for the high byte in steps of 0x40,
    // three each for the middle and low bytes in steps of 0x20. Entry 10 becomes 0x002040 and
    // entry 245 becomes 0xC0C0A0.
    for (ULONG i = 10; i < 246; ++i)
        p[i] = ((i >> 6) * 0x40) << 16 | (((i >> 3) & 7) * 0x20) << 8 | (i & 7) * 0x20;
    return p;
}

// Spreads sixteen indices evenly over inverted gray: index 0 gives 0xFF, index 1 gives 0xEE and
// index 15 gives 0.
constexpr std::array<BYTE, 16> BuildDefaultGray4() {
    std::array<BYTE, 16> t{};
    for (int i = 0; i < 16; ++i)
        t[i] = static_cast<BYTE>(0xFF - 0x11 * i);
    return t;
}

// Entry b holds b with its bit order reversed, so 0x01 maps to 0x80 and 0x06 to 0x60. MirrorBits
// uses it to turn eight pixels around in one lookup.
constexpr std::array<BYTE, 256> BuildBitReversal() {
    std::array<BYTE, 256> t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i)
            if (b & (1 << i)) r |= 0x80 >> i;
        t[b] = static_cast<BYTE>(r);
    }
    return t;
}

} // namespace

// The colours of a 1-bit image whose translation yields no palette: a 0 bit is black and a 1 bit
// white.
const std::array<ULONG, 2> g_DefaultPalette2 = {0x000000, 0xFFFFFF};
const std::array<ULONG, 16> g_DefaultPalette16 = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                                  0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                                  0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
const std::array<ULONG, 256> g_DefaultPalette256 = BuildDefaultPalette256();
const std::array<BYTE, 16> g_DefaultGray4 = BuildDefaultGray4();
const std::array<BYTE, 256> g_BitReversal = BuildBitReversal();

namespace {

// The engine's iSolidColor value for a brush that is not one solid colour and has to be realized.
constexpr ULONG kSolidNone = 0xFFFFFFFF;
constexpr ULONG kRopSourceCopy = 0xCC;
constexpr ULONG kRopSourceXor = 0x66;
constexpr ULONG kRopDestination = 0xAA;
// Destination AND pattern; with the OR code below it makes up the two passes of the transparent
// hatch in BitBltBody.
constexpr ULONG kRopPatternAnd = 0xA0;
constexpr ULONG kRopPatternOr = 0xFA;
// The high byte 0xAA leaves the destination alone and the low byte 0xF0 copies the pattern.
constexpr ROP4 kRop4TransparentPattern = 0xAAF0;
constexpr LONG kModeTransparent = 1;
constexpr LONG kModeOpaque = 2;
constexpr BYTE kOverlayCreate = 2;
constexpr BYTE kRasterMode = 1;
// Stays below 2^31, so a size that passes the test in BlitBitmap fits both the DWORD handed to the
// pool and a signed 32-bit offset.
constexpr DWORD kMaxImageBytes = 0x7FFFFFF0;

// The sixteen source-free ROP3 codes in the order of their ROP2 (1..16).
constexpr BYTE kSourceFreeRop3[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                      0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};

// A background code and the same code with P read as (P or S).
struct MASK_ROP_ROW {
    BYTE background;
    // For 0xA0, destination AND pattern, this is 0xA8, destination AND (pattern OR source). Codes
    // that do not use the pattern, such as 0x55 and 0xAA, stay as they are.
    BYTE masked;
};
constexpr MASK_ROP_ROW kMaskBackgroundRop3[] = {
    {0x05, 0x01}, {0x0A, 0x02}, {0x0F, 0x03}, {0x50, 0x54}, {0x55, 0x55},
    {0x5A, 0x56}, {0x5F, 0x57}, {0xA0, 0xA8}, {0xA5, 0xA9}, {0xAA, 0xAA},
    {0xAF, 0xAB}, {0xF0, 0xFC}, {0xF5, 0xFD}, {0xFA, 0xFE}, {0xFF, 0xFF},
};

// True means the caller must give up, with the last error already set. A valid PDEV without a job
// state is refused too, because the writers below depend on both.
bool Invalid(PDEV* pdev) {
    if (IsValidPdev(pdev) && GetJobState(pdev)) return false;
    SetLastError(ERROR_INVALID_PARAMETER);
    return true;
}

// The PDEV of a drawing on a device surface with a rectangle; null after
// ERROR_INVALID_PARAMETER.
PDEV* DeviceTarget(SURFOBJ* target, RECTL* rect) {
    // PdevOf runs after the surface is known to be a device surface. A null result still goes
    // through Invalid, which sets the last error.
    PDEV* pdev = target && target->iType == STYPE_DEVICE && rect ? PdevOf(target) : nullptr;
    return Invalid(pdev) ? nullptr : pdev;
}

// Picks the exact-palette route of the converters. No DEVMODE size test is needed, since the PDEV
// holds the driver's own structure.
bool OnePlaneVector(const PDEV* pdev) {
    return pdev->devmode.f1Plane1Bit_Check == 1 && pdev->devmode.lpGraphicsMode == 2;
}

// A result of 0 marks a format whose rows cannot be read as plain pixels. CopyBitsBody then lets
// the engine do the copy, and BlitBitmap fails.
int BitsOfFormat(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

// Returns null for a missing or solid brush. For others BRUSHOBJ_pvGetRbrush may realize the brush
// during this call, and a failed realization gives null as well.
REALIZED_BRUSH* Realized(BRUSHOBJ* brush) {
    if (!brush || brush->iSolidColor != kSolidNone) return nullptr;
    return static_cast<REALIZED_BRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
}

// Changes the realized brush in place and returns the former colour, so the caller must put it
// back. With no such slot it does nothing and returns 0; restoring through the same slot is then
// equally without effect.
ULONG SwapBrushColor(BRUSHOBJ* brush, int slot, ULONG color) {
    REALIZED_BRUSH* rb = Realized(brush);
    if (!rb || rb->paletteCount <= slot) return 0;
    ULONG* palette = BrushPalette(rb);
    const ULONG old = palette[slot];
    palette[slot] = color;
    return old;
}

BLIT_REQUEST Request(PDEV* pdev, SURFOBJ* source, XLATEOBJ* translation, POINTL from, LONG sourceWidth,
                     LONG sourceHeight, const RECTL& dest, ULONG rop3, LONG mode, BRUSHOBJ* brush,
                     CLIPOBJ* clip) {
    // The initializer is positional, so its order must match the fields of BLIT_REQUEST. Right and
    // bottom edges are exclusive: 10 to 30 gives a width of 20.
    return BLIT_REQUEST{pdev,
                        source,
                        translation,
                        from.x,
                        from.y,
                        sourceWidth,
                        sourceHeight,
                        dest.left,
                        dest.top,
                        dest.right - dest.left,
                        dest.bottom - dest.top,
                        rop3,
                        mode,
                        brush,
                        clip};
}

// The masked copy: source XOR, mask transparent, source XOR.
BOOL MaskedCopy(PDEV* pdev, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* translation,
                const RECTL& dest, const RECTL& sourceRect, POINTL maskPoint) {
    // With destination D and source S the first pass leaves D^S. Where the mask pass leaves a
    // pixel alone, the last pass gives D^S^S, which is D; where it paints 0, the last pass gives
    // S. For D = 0xC and S = 0xA that is 6, then either 6^0xA = 0xC or 0^0xA = 0xA.
    const POINTL from = {sourceRect.left, sourceRect.top};
    const LONG sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    if (!BlitBitmap(Request(pdev, source, translation, from, sw, sh, dest, kRopSourceXor, kModeOpaque,
                            nullptr, clip)))
        return FALSE;
    // The mask is taken at the destination's size, not the source's, so it is not stretched.
    // Without a translation it uses the default black and white pair.
    if (!BlitBitmap(Request(pdev, mask, nullptr, maskPoint, dest.right - dest.left, dest.bottom - dest.top,
                            dest, kRopSourceCopy, kModeTransparent, nullptr, clip)))
        return FALSE;
    return BlitBitmap(
        Request(pdev, source, translation, from, sw, sh, dest, kRopSourceXor, kModeOpaque, nullptr, clip));
}

} // namespace

// ---------------------------------------------------------------------------
// Raster operations and brushes.

ULONG Rop3ToRop2(ULONG rop3) {
    // The position in the table plus one is the ROP2: 0xF0 stands at index 12 and gives 13. The
    // result 0 means the code needs a source, as 0xCC does.
    for (int i = 0; i < 16; ++i)
        if (kSourceFreeRop3[i] == rop3) return static_cast<ULONG>(i + 1);
    return 0;
}

// Lets a mask take part as the source of a pattern operation. Code 0x00 has no row, but the
// fallback 0 is also its right answer, as blackness ignores the pattern.
ULONG MaskBackgroundRop3(ULONG rop3) {
    for (const MASK_ROP_ROW& row : kMaskBackgroundRop3)
        if (row.background == rop3) return row.masked;
    return 0;
}

// Sorts a ROP4 by its foreground (low) and background (high) bytes. 0xF0F0 is class 1, 0xF0AA
// class 2, 0xAAF0 class 3, 0xCCAA class 4 and 0xAACC class 5; anything else is 0. BitBltBody
// treats 1, 2 and 4 itself and leaves the rest to the engine.
int ClassifyRop4(ROP4 rop4) {
    const ULONG foreground = rop4 & 0xFF, background = (rop4 >> 8) & 0xFF;
    if (foreground == background) return 1;
    if (foreground == kRopDestination && Rop3ToRop2(background) != 0) return 2;
    if (background == kRopDestination && Rop3ToRop2(foreground) != 0) return 3;
    if ((rop4 & 0xFFFF) == 0xAACC) return 5;
    if ((rop4 & 0xFFFF) == 0xCCAA) return 4;
    return 0;
}

bool IsHatchBrush(BRUSHOBJ* brush) {
    const REALIZED_BRUSH* rb = Realized(brush);
    return rb && rb->kind < BRUSH_KIND_SOLID;
}

ULONG SwapBrushColor0(BRUSHOBJ* brush, ULONG color) {
    return SwapBrushColor(brush, 0, color);
}

ULONG SwapBrushColor1(BRUSHOBJ* brush, ULONG color) {
    return SwapBrushColor(brush, 1, color);
}

// A brush counts as null when there is no object, or when it is neither solid nor realizable.
bool IsNullBrush(BRUSHOBJ* brush) {
    if (!brush) return true;
    return brush->iSolidColor == kSolidNone && !BRUSHOBJ_pvGetRbrush(brush);
}

// These four are black, invert, no-operation and white, whose results do not depend on a brush.
// The low byte is the foreground mix, the one tested here.
bool IsConstantRop2(MIX mix) {
    const ULONG rop2 = mix & 0xFF;
    return rop2 == 1 || rop2 == 6 || rop2 == 11 || rop2 == 16;
}

// ---------------------------------------------------------------------------
// Rectangles.

BOOL FillRectMix(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, MIX mix, BRUSHOBJ* brush,
                 BRUSHOBJ* penBrush, LINEATTRS*, CLIPOBJ* clip) {
    if (Invalid(pdev)) return FALSE;
    // An empty or reversed rectangle is a success that writes nothing, not even state commands.
    if (top >= bottom || left >= right) return TRUE;
    // Clip, pen, brush and mix are set before the rectangle, because the rectangle command is
    // drawn with the state that precedes it.
    UpdateClip(pdev, clip, nullptr);
    SelectCosmeticPen(pdev, nullptr, nullptr);
    SelectFillBrush(pdev, brush);
    WriteRop2(pdev, mix);
    // With neither pen nor brush and a mix that needs no brush, the box writer can do the job;
    // other cases need the fill with the selected brush.
    if (!penBrush && IsNullBrush(brush) && IsConstantRop2(mix))
        WriteSolidBoxScaled(pdev, left, top, right, bottom, mix & 0xFF);
    else
        WriteRectFillScaled(pdev, left, top, right, bottom, mix & 0xFF);
    // A fill that lays no ink leaves the blank-page flag as it was, so such a page can still be
    // dropped as blank.
    if (!IsInkFreeBrush(pdev, brush, nullptr)) SetPageBlank(pdev, 0);
    return TRUE;
}

BOOL FillRectRop(PDEV* pdev, LONG x, LONG y, LONG width, LONG height, ULONG rop3, BRUSHOBJ* brush,
                 CLIPOBJ* clip) {
    if (Invalid(pdev)) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;
    const ULONG rop2 = Rop3ToRop2(rop3);
    // A code that needs a source has no ROP2; the call then reports success without drawing.
    if (rop2 == 0) return TRUE;
    // Multiplying by 257 puts the same ROP2 into the foreground and background bytes of the mix:
    // 13 becomes 0x0D0D.
    return FillRectMix(pdev, x, y, x + width, y + height, static_cast<MIX>(rop2 * 257), brush, nullptr,
                       nullptr, clip);
}

// ---------------------------------------------------------------------------
// Row conversion.

BYTE GrayOfColor(ULONG v) {
    // The weights 30, 59 and 11 add up to 100 and apply to the high, middle and low byte. White
    // gives 255 - 255 = 0, black gives 255, and 0xFF0000 gives 255 - 76 = 179.
    const ULONG sum = ((v >> 16) & 0xFF) * 30 + ((v >> 8) & 0xFF) * 59 + (v & 0xFF) * 11;
    return static_cast<BYTE>(255 - sum / 100);
}

// The weights are those of GrayOfColor times 8, which brings a five-bit value near the eight-bit
// range. Three times 31 sums to 248, so the lightest result is 7.
BYTE GrayOf555(ULONG pixel) {
    const ULONG red = (pixel >> 10) & 31, green = (pixel >> 5) & 31, blue = pixel & 31;
    return static_cast<BYTE>(255 - (red * 240 + green * 472 + blue * 88) / 100);
}

// Prepares a lookup table for 4-bit and 8-bit sources. Deeper formats keep a zero table, and
// RowToGray8 computes their pixels one by one. The translation pointer is kept, so it must outlive
// the converter.
void MakeGrayConverter(GRAY_CONVERTER* converter, XLATEOBJ* translation, int bitsPerPixel, bool mono) {
    converter->bitsPerPixel = bitsPerPixel;
    converter->translation = translation;
    converter->mono = mono;
    memset(converter->table, 0, sizeof converter->table);
    if (bitsPerPixel == 4) {
        ULONG palette[16] = {};
        // The two palette routes differ in strictness: the mono one wants exactly 16 entries, the
        // other accepts fewer. Entries not delivered stay 0 in the cleared array and so become
        // 255, black.
        const ULONG got =
            mono ? DibGetPaletteExact(translation, 16, palette) : DibGetPalette(translation, 16, palette);
        for (int i = 0; i < 16; ++i) {
            if (got)
                converter->table[i] = GrayOfColor(palette[i]);
            else
                converter->table[i] = mono ? GrayOfColor(g_DefaultPalette16[i]) : g_DefaultGray4[i];
        }
    } else if (bitsPerPixel == 8) {
        if (mono) {
            ULONG palette[256] = {};
            const ULONG got = DibGetPaletteExact(translation, 256, palette);
            for (int i = 0; i < 256; ++i)
                converter->table[i] = GrayOfColor(got ? palette[i] : g_DefaultPalette256[i]);
        } else {
            // Without a translation the index is taken as a gray level and inverted: 0 becomes 255
            // and 255 becomes 0.
            for (ULONG i = 0; i < 256; ++i)
                converter->table[i] =
                    translation ? GrayOfColor(XLATEOBJ_iXlate(translation, i)) : static_cast<BYTE>(~i);
        }
    }
}

void RowToGray8(const GRAY_CONVERTER& c, const BYTE* row, BYTE* output, LONG width) {
    // Mono output ignores the translation for direct-colour pixels and uses their raw value.
    XLATEOBJ* translation = c.mono ? nullptr : c.translation;
    switch (c.bitsPerPixel) {
    case 4: {
        const LONG pairs = width / 2;
        for (LONG k = 0; k < pairs; ++k) {
            // The high nibble is the left pixel.
            const BYTE b = row[k];
            output[2 * k] = c.table[b >> 4];
            output[2 * k + 1] = c.table[b & 0x0F];
        }
        // An odd width leaves one pixel in the high nibble of the next byte: for width 5, two
        // pairs are done and output[4] comes from row[2].
        if (width & 1) output[width - 1] = c.table[row[pairs] >> 4];
        break;
    }
    case 8:
        for (LONG i = 0; i < width; ++i)
            output[i] = c.table[row[i]];
        break;
    case 16:
        for (LONG i = 0; i < width; ++i) {
            // Put together byte by byte, low byte first, so the row needs no alignment.
            const ULONG pixel = row[2 * i] | static_cast<ULONG>(row[2 * i + 1]) << 8;
            output[i] = translation ? GrayOfColor(XLATEOBJ_iXlate(translation, pixel)) : GrayOf555(pixel);
        }
        break;
    case 24:
    case 32: {
        const int step = c.bitsPerPixel / 8;
        for (LONG i = 0; i < width; ++i) {
            const BYTE* p = row + static_cast<ptrdiff_t>(step) * i;
            ULONG v = p[0] | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16;
            // The fourth byte matters to the translation alone; GrayOfColor masks it out.
            if (step == 4) v |= static_cast<ULONG>(p[3]) << 24;
            if (translation) v = XLATEOBJ_iXlate(translation, v);
            output[i] = GrayOfColor(v);
        }
        break;
    }
    default:
        break;
    }
}

// Moves a 1-bit or 4-bit row so that its first wanted pixel starts on a byte. With offset 3, the
// bytes 0x1F 0xE0 give 0xF8 | 0x07 = 0xFF as the first output byte.
void ShiftRowLeft(const BYTE* source, LONG sourceBytes, int offset, LONG bitCount, BYTE* output) {
    const LONG outBytes = (bitCount + 7) / 8;
    for (LONG i = 0; i < outBytes; ++i) {
        BYTE b = static_cast<BYTE>(source[i] << offset);
        // The next byte is read only while it still belongs to the row.
        if (i + 1 < sourceBytes) b |= static_cast<BYTE>(source[i + 1] >> (8 - offset));
        output[i] = b;
    }
}

void InvertBytes(BYTE* bytes, LONG count) {
    for (LONG i = 0; i < count; ++i)
        bytes[i] = static_cast<BYTE>(~bytes[i]);
}

// Makes negative extents positive while covering the same pixels: x = 10 with width -4 becomes x =
// 7 with width 4. Bit 0 of the result asks for a left-right mirror and bit 1 for a top-bottom one.
// When source and destination are both reversed along an axis, the two cancel and no bit is set.
int NormalizeBlitRects(LONG* destX, LONG* destY, LONG* destWidth, LONG* destHeight, LONG* sourceX,
                       LONG* sourceY, LONG* sourceWidth, LONG* sourceHeight) {
    const bool dw = *destWidth < 0, dh = *destHeight < 0, sw = *sourceWidth < 0, sh = *sourceHeight < 0;
    if (dw) *destX = *destX + *destWidth + 1, *destWidth = -*destWidth;
    if (dh) *destY = *destY + *destHeight + 1, *destHeight = -*destHeight;
    if (sw) *sourceX = *sourceX + *sourceWidth + 1, *sourceWidth = -*sourceWidth;
    if (sh) *sourceY = *sourceY + *sourceHeight + 1, *sourceHeight = -*sourceHeight;
    return (sw != dw ? 1 : 0) | (sh != dh ? 2 : 0);
}

void MirrorRow(const BYTE* row, BYTE* output, LONG width) {
    for (LONG i = 0; i < width; ++i)
        output[i] = row[width - 1 - i];
}

// Reverses a packed row whose width need not be a multiple of 8. Taking the bytes backwards puts
// the padding bits in front, so the row is shifted left by their number. For width 10 the padding
// is 6: the row 0x80 0x00, pixel 0 set, becomes 0x00 0x40, pixel 9 set.
void MirrorBits(const BYTE* row, BYTE* output, LONG width) {
    const LONG bytes = (width + 7) / 8;
    const int pad = static_cast<int>(8 * bytes - width);
    for (LONG k = 0; k < bytes; ++k) {
        const BYTE current = g_BitReversal[row[bytes - 1 - k]];
        const BYTE next = k + 1 < bytes ? g_BitReversal[row[bytes - 2 - k]] : 0;
        output[k] = pad ? static_cast<BYTE>(current << pad | next >> (8 - pad)) : current;
    }
}

// Returns a new pool block and leaves the input untouched; the caller frees both. Flag 1 mirrors
// within the rows, flag 2 reverses the row order, and both may be set. Null means the pool had no
// memory.
BYTE* MirrorImage(PDEV* pdev, const BYTE* buffer, LONG width, LONG rows, LONG rowBytes, int bits, int flags) {
    const DWORD size = static_cast<DWORD>(rows) * static_cast<DWORD>(rowBytes);
    // An empty image still asks for one byte, so a null result means just failure.
    auto* out = static_cast<BYTE*>(PoolAlloc(pdev->pool, size ? size : 1));
    if (!out) return nullptr;
    for (LONG r = 0; r < rows; ++r) {
        const BYTE* in = buffer + static_cast<ptrdiff_t>(rowBytes) * ((flags & 2) ? rows - 1 - r : r);
        BYTE* to = out + static_cast<ptrdiff_t>(rowBytes) * r;
        if (!(flags & 1))
            memcpy(to, in, static_cast<size_t>(rowBytes));
        else if (bits == 1)
            MirrorBits(in, to, width);
        else
            MirrorRow(in, to, width);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Palettes.

ULONG DibGetPalette(XLATEOBJ* translation, ULONG count, ULONG* output) {
    // Returns the number of colours stored, 0 on failure. Without XO_TABLE it first asks the
    // engine for the palette size and then fetches no more than count. With a table it copies the
    // translated values, not the source palette.
    DbgPrint("        DibGetPalette\n");
    if (translation && output) {
        if (!(translation->flXlate & XO_TABLE)) {
            const ULONG size = XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, 0, nullptr);
            return XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, size < count ? size : count, output);
        }
        // A table larger than the caller's array is refused whole rather than cut.
        if (translation->pulXlate && count >= translation->cEntries) {
            for (ULONG i = 0; i < translation->cEntries; ++i)
                output[i] = translation->pulXlate[i];
            return translation->cEntries;
        }
    }
    DbgPrint("        error   0\n");
    return 0;
}

// Unlike DibGetPalette, this one wants a table translation of exactly count entries and reads the
// source palette. Any mismatch gives 0, and the callers then use the default colours.
ULONG DibGetPaletteExact(XLATEOBJ* translation, ULONG count, ULONG* output) {
    DbgPrint("        DibGetPalette\n");
    if (!translation || !output || !(translation->flXlate & XO_TABLE) || translation->cEntries != count)
        return 0;
    return XLATEOBJ_cGetPalette(translation, XO_SRCPALETTE, count, output);
}

const ULONG* DefaultPalette256() {
    return g_DefaultPalette256.data();
}

// ---------------------------------------------------------------------------
// The transfer.

namespace {

// The scale is kept in hundredths of a percent, so this is 100 %; NewScaleRecord uses the same
// unit.
constexpr LONG kFullScale = 10000;

// Touching edges count as inside, because right and bottom are exclusive.
bool Inside(const RECTL& r, const RECTL& bounds) {
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
           r.bottom <= bounds.bottom;
}

// Rectangles that do not meet give left >= right or top >= bottom; BlitBitmap tests for that
// before using the result.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                 a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The part of the destination a transfer draws: all of it while it lies on
// the page, else only what lies on the page and inside the clip's bounds
// (the device clips the rest away). Only at the full drawing scale: a part
// of a scaled destination does not round as the whole does.
RECTL ShownPart(const BLIT_REQUEST& q, const RECTL& dest) {
    const JOB_STATE* job = GetJobState(q.pdev);
    if (!job || q.pdev->scale != kFullScale) return dest;
    const RECTL page{0, 0, job->pageWidth, job->pageHeight};
    // A destination wholly on the page is returned whole even when the clip is smaller; the clip
    // bounds count just for one that leaves the page.
    if (Inside(dest, page)) return dest;
    RECTL shown = Intersect(dest, page);
    if (q.clip && q.clip->iDComplexity != DC_TRIVIAL) shown = Intersect(shown, q.clip->rclBounds);
    return shown;
}

// The source pixel of each of count destination pixels from first on, of a
// destination of destSize pixels stretched from sourceSize pixels at
// origin: destination pixel d shows image pixel d * sourceSize / destSize,
// as the device stretches an image, and a mirrored image's pixel i is the
// source's pixel sourceSize - 1 - i.
void MapSpan(LONG* map, LONG first, LONG count, LONG sourceSize, LONG destSize, LONG origin, bool mirrored) {
    for (LONG i = 0; i < count; ++i) {
        // The product is formed in 64 bits so that large sizes do not overflow. With 100 source
        // pixels on 400 destination pixels, pixel 50 shows 50 * 100 / 400 = 12, or 99 - 12 = 87
        // when mirrored.
        const LONG c = static_cast<LONG>(static_cast<long long>(first + i) * sourceSize / destSize);
        map[i] = origin + (mirrored ? sourceSize - 1 - c : c);
    }
}

// The source rows sy .. sy + sh, columns sx .. sx + sw, as 1-bit rows
// (inverted) or 8-bit inverted gray rows of rowBytes each, mirrored by the
// flags; null without memory.
BYTE* ConvertSource(PDEV* pdev, SURFOBJ* source, const GRAY_CONVERTER& converter, int bits, LONG sx, LONG sy,
                    LONG sw, LONG sh, LONG rowBytes, int mirror) {
    const unsigned long long size = static_cast<unsigned long long>(rowBytes) * static_cast<ULONG>(sh);
    // Splits the start column into whole bytes and leftover bits. Column 13 of a 1-bit row is byte
    // 1 with offset 5, column 3 of a 4-bit row byte 1 with offset 4; from 8 bits up the offset is
    // 0 and no shift buffer is needed.
    const LONG firstBit = sx * bits;
    const int offset = firstBit % 8;
    const LONG shiftedBytes = (sw * bits + 7) / 8;
    auto* buffer = static_cast<BYTE*>(PoolAlloc(pdev->pool, static_cast<DWORD>(size)));
    if (!buffer) return nullptr;
    BYTE* shifted = nullptr;
    if (offset != 0) {
        shifted = static_cast<BYTE*>(PoolAlloc(pdev->pool, static_cast<DWORD>(shiftedBytes)));
        if (!shifted) {
            PoolFree(pdev->pool, buffer);
            return nullptr;
        }
    }
    const LONG stride = source->lDelta;
    // The bytes left in the row from the start byte on, which keeps ShiftRowLeft from reading past
    // its end. The stride is negative for bitmaps stored bottom-up, hence the absolute value.
    const LONG sourceRowBytes = (stride < 0 ? -stride : stride) - firstBit / 8;
    for (LONG r = 0; r < sh; ++r) {
        // Uses the signed stride, so row numbers count downwards in the picture for either storage
        // order.
        const BYTE* row = static_cast<const BYTE*>(source->pvScan0) +
                          static_cast<ptrdiff_t>(sy + r) * stride + firstBit / 8;
        if (shifted) {
            ShiftRowLeft(row, sourceRowBytes, offset, sw * bits, shifted);
            row = shifted;
        }
        BYTE* out = buffer + static_cast<ptrdiff_t>(rowBytes) * r;
        if (bits == 1) {
            // Copied before inverting, so the engine's bitmap stays unchanged.
            memcpy(out, row, static_cast<size_t>(rowBytes));
            InvertBytes(out, rowBytes);
        } else {
            RowToGray8(converter, row, out, sw);
        }
    }
    if (shifted) PoolFree(pdev->pool, shifted);
    if (!mirror) return buffer;
    // The rows are 8 bits a pixel by now for any source other than 1-bit, so the source depth is
    // not passed on.
    BYTE* mirrored = MirrorImage(pdev, buffer, sw, sh, rowBytes, bits == 1 ? 1 : 8, mirror);
    // Freed whether or not the mirrored copy was made; a null copy goes back as the failure.
    PoolFree(pdev->pool, buffer);
    return mirrored;
}

// The shown part of a stretched source resampled to its own size: rows of
// width pixels (1-bit inverted or 8-bit inverted gray, rowBytes each) whose
// pixel (c, r) is the source pixel (columns[c], rows[r]). Only the source
// columns between the first and the last shown one are converted, each
// source row once; null without memory.
BYTE* ResampleShown(PDEV* pdev, SURFOBJ* source, const GRAY_CONVERTER& converter, int bits,
                    const LONG* columns, LONG width, const LONG* rows, LONG height, LONG rowBytes) {
    const size_t size = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    auto* out = static_cast<BYTE*>(PoolAlloc(pdev->pool, static_cast<DWORD>(size)));
    if (!out) return nullptr;
    // The 1-bit branch below sets bits and does not clear them, so the block must start at zero.
    memset(out, 0, size);
    // The map falls from left to right when mirrored, so both ends are found by searching instead
    // of taking the first and last entries.
    LONG low = columns[0], high = columns[0];
    for (LONG c = 1; c < width; ++c) {
        if (columns[c] < low) low = columns[c];
        if (columns[c] > high) high = columns[c];
    }
    // Gray conversion starts on a byte: a 4-bit span at an even column.
    if (bits == 4) low &= ~1;
    BYTE* gray = nullptr;
    if (bits != 1) {
        gray = static_cast<BYTE*>(PoolAlloc(pdev->pool, static_cast<DWORD>(high - low + 1)));
        if (!gray) {
            PoolFree(pdev->pool, out);
            return nullptr;
        }
    }
    for (LONG r = 0; r < height; ++r) {
        BYTE* to = out + static_cast<ptrdiff_t>(rowBytes) * r;
        // Enlarging repeats source rows; an equal neighbour in the map lets the finished row be
        // copied instead of converted again.
        if (r > 0 && rows[r] == rows[r - 1]) {
            memcpy(to, to - rowBytes, static_cast<size_t>(rowBytes));
            continue;
        }
        const BYTE* row =
            static_cast<const BYTE*>(source->pvScan0) + static_cast<ptrdiff_t>(rows[r]) * source->lDelta;
        if (bits == 1) {
            for (LONG c = 0; c < width; ++c)
                if (!((row[columns[c] >> 3] >> (7 - (columns[c] & 7))) & 1))
                    to[c >> 3] |= static_cast<BYTE>(0x80 >> (c & 7));
        } else {
            // Converts from the lowest wanted column on; gray is indexed by column minus low. For
            // a 4-bit source with low = 6 reading starts at byte 3.
            RowToGray8(converter, row + static_cast<ptrdiff_t>(low) * bits / 8, gray, high - low + 1);
            for (LONG c = 0; c < width; ++c)
                to[c] = gray[columns[c] - low];
        }
    }
    if (gray) PoolFree(pdev->pool, gray);
    return out;
}

} // namespace

// Draws one request and returns TRUE also when nothing is left to draw. FALSE stands for an
// invalid PDEV or source, an unreadable format, an oversized image, a failed allocation or a
// failed fill. The request is passed by value.
BOOL BlitBitmap(BLIT_REQUEST q) {
    PDEV* pdev = q.pdev;
    if (Invalid(pdev)) return FALSE;
    // Done before the source is examined, because a source-free operation may come with a null
    // source.
    if (Rop3ToRop2(q.rop3) != 0)
        return FillRectRop(pdev, q.destX, q.destY, q.destWidth, q.destHeight, q.rop3, q.brush, q.clip);
    SURFOBJ* source = q.source;
    if (!source || source->iType != STYPE_BITMAP || !source->pvScan0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONG bitmapWidth = source->sizlBitmap.cx, bitmapHeight = source->sizlBitmap.cy;
    LONG sx = q.sourceX, sy = q.sourceY, sw = q.sourceWidth, sh = q.sourceHeight;
    // Trims the part left of the bitmap: start -3 with width 10 becomes start 0 with width 7.
    if (sx < 0) sw += sx, sx = 0;
    if (sy < 0) sh += sy, sy = 0;
    if (sw > bitmapWidth - sx) sw = bitmapWidth - sx;
    if (sh > bitmapHeight - sy) sh = bitmapHeight - sy;
    LONG dx = q.destX, dy = q.destY, dw = q.destWidth, dh = q.destHeight;
    // From here on extents are positive, and mirror carries the direction that the signs
    // expressed.
    const int mirror = NormalizeBlitRects(&dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh);
    // A source given right to left may still reach outside the bitmap.
    if (sx < 0) sw += sx, sx = 0;
    if (sy < 0) sh += sy, sy = 0;
    if (sw > bitmapWidth - sx) sw = bitmapWidth - sx;
    if (sh > bitmapHeight - sy) sh = bitmapHeight - sy;

    const int bits = BitsOfFormat(source->iBitmapFormat);
    if (bits == 0) return FALSE;
    // Sources trimmed to nothing and empty destinations are a success without output.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return TRUE;

    // Only the part of the destination that is shown is converted: at its
    // own size the source under it, stretched the shown pixels resampled as
    // the device would stretch them.
    const RECTL dest{dx, dy, dx + dw, dy + dh};
    const RECTL shown = ShownPart(q, dest);
    if (shown.left >= shown.right || shown.top >= shown.bottom) return TRUE;
    const LONG shownWidth = shown.right - shown.left, shownHeight = shown.bottom - shown.top;
    const bool cut = shownWidth != dw || shownHeight != dh;
    // Cutting an unstretched image just moves the source window; a stretched one has to be
    // resampled, since a cut edge may fall inside an enlarged source pixel.
    const bool resample = cut && (sw != dw || sh != dh);
    if (cut && !resample) {
        const LONG left = shown.left - dx, top = shown.top - dy;
        // In a mirrored image the left edge shown comes from the right end of the source. With
        // width 100, 10 pixels hidden at the left and 60 shown, the source start moves by 10, or
        // by 100 - 70 = 30 when mirrored.
        sx += (mirror & 1) ? sw - (left + shownWidth) : left;
        sy += (mirror & 2) ? sh - (top + shownHeight) : top;
        sw = dw = shownWidth;
        sh = dh = shownHeight;
        dx = shown.left;
        dy = shown.top;
    }

    const LONG width = resample ? shownWidth : sw, height = resample ? shownHeight : sh;
    // Rows are packed without alignment padding: 10 pixels take 2 bytes in 1-bit form and 10 in
    // gray.
    const LONG rowBytes = bits == 1 ? (width + 7) / 8 : width;
    const unsigned long long size = static_cast<unsigned long long>(rowBytes) * static_cast<ULONG>(height);
    if (size > kMaxImageBytes) return FALSE;
    const bool mono = OnePlaneVector(pdev);
    GRAY_CONVERTER converter;
    // For a 1-bit source the converter stays unfilled; the 1-bit branches of both conversion
    // routines do not read it.
    if (bits != 1) MakeGrayConverter(&converter, q.translation, bits, mono);
    BYTE* buffer = nullptr;
    if (resample) {
        // One block holds both maps, the columns first and the rows from index width on.
        auto* map = static_cast<LONG*>(
            PoolAlloc(pdev->pool, static_cast<DWORD>(sizeof(LONG) * static_cast<size_t>(width + height))));
        if (!map) return FALSE;
        MapSpan(map, shown.left - dx, width, sw, dw, sx, (mirror & 1) != 0);
        MapSpan(map + width, shown.top - dy, height, sh, dh, sy, (mirror & 2) != 0);
        buffer = ResampleShown(pdev, source, converter, bits, map, width, map + width, height, rowBytes);
        PoolFree(pdev->pool, map);
        // The buffer now matches the shown pixels one to one, so the destination shrinks to them
        // and the writer does no stretching.
        dx = shown.left;
        dy = shown.top;
        dw = width;
        dh = height;
    } else {
        buffer = ConvertSource(pdev, source, converter, bits, sx, sy, sw, sh, rowBytes, mirror);
    }
    if (!buffer) return FALSE;

    // State commands start after the buffer exists, so a failed conversion leaves the stream and
    // the cached state untouched.
    UpdateClip(pdev, q.clip, nullptr);
    SelectFillBrush(pdev, q.brush);
    WriteRop3(pdev, q.rop3);
    SelectBrushMode(pdev, q.imageMode);
    if (bits == 1) {
        ULONG pair[2] = {g_DefaultPalette2[0], g_DefaultPalette2[1]};
        ULONG got[2] = {};
        const ULONG n =
            mono ? DibGetPaletteExact(q.translation, 2, got) : DibGetPalette(q.translation, 2, got);
        // A translation may supply both colours, one or none; those missing keep their black or
        // white default.
        for (ULONG i = 0; i < n && i < 2; ++i)
            pair[i] = got[i];
        DbgPrint("        FgColor %x BgColor %x\n", static_cast<unsigned>(pair[0]),
                 static_cast<unsigned>(pair[1]));
        SelectImageColors(pdev, pair[0], pair[1]);
        WriteImage1Scaled(pdev, buffer, width, height, rowBytes, dx, dy, dw, dh, q.rop3);
    } else {
        if (IsGrayMappingActive(pdev)) {
            // MapGrayLevel works on plain gray while the buffer is inverted, hence a subtraction
            // on either side: a stored 55 is looked up as level 200, and an answer of 180 is
            // stored as 75.
            for (unsigned long long i = 0; i < size; ++i)
                buffer[i] = static_cast<BYTE>(255 - MapGrayLevel(pdev, 255u - buffer[i]));
        }
        // A resampled image keeps the look of the stretched one: it is not
        // screened as images at their own size may be.
        if (resample)
            WriteImage8Unscreened(pdev, buffer, width, height, rowBytes, dx, dy);
        else
            WriteImage8Scaled(pdev, buffer, width, height, rowBytes, dx, dy, dw, dh, q.rop3);
    }
    PoolFree(pdev->pool, buffer);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The bodies.

BOOL CopyBitsBody(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc) {
    // A source that is no bitmap has no bits to read, so the area is erased instead. This comes
    // ahead of the target check, so the engine gets the arguments as they came.
    if (!psoSrc || psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    PDEV* pdev = DeviceTarget(psoDest, prclDest);
    if (!pdev) return FALSE;
    // Marks the drawing kind for the duration of the transfer; paths that leave after this point
    // must set it back to DRAWING_NONE.
    RecordDrawingKind(pdev, DRAWING_BITBLT);
    const POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
    const LONG width = prclDest->right - prclDest->left, height = prclDest->bottom - prclDest->top;
    BOOL result;
    if (BitsOfFormat(psoSrc->iBitmapFormat) != 0) {
        result = BlitBitmap(Request(pdev, psoSrc, pxlo, from, width, height, *prclDest, kRopSourceCopy,
                                    kModeOpaque, nullptr, pco));
    } else {
        RECTL sourceRect = {from.x, from.y, from.x + width, from.y + height};
        // Source and destination rectangles are the same size, so the engine's stretch serves as a
        // plain copy from a format the row converters cannot read.
        result = EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, nullptr, nullptr, prclDest, &sourceRect,
                               nullptr, COLORONCOLOR);
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return result;
}

BOOL StretchBltBody(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG) {
    if (!psoSrc || psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    PDEV* pdev = DeviceTarget(psoDest, prclDest);
    if (!pdev) return FALSE;
    RecordDrawingKind(pdev, DRAWING_BITBLT);
    // Without a source rectangle the whole bitmap is used.
    const RECTL sourceRect = prclSrc ? *prclSrc : RECTL{0, 0, psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy};
    BOOL result;
    if (!psoMask) {
        result = BlitBitmap(Request(pdev, psoSrc, pxlo, POINTL{sourceRect.left, sourceRect.top},
                                    sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top,
                                    *prclDest, kRopSourceCopy, kModeOpaque, nullptr, pco));
    } else {
        result = MaskedCopy(pdev, psoSrc, psoMask, pco, pxlo, *prclDest, sourceRect,
                            pptlMask ? *pptlMask : POINTL{0, 0});
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return result;
}

BOOL BitBltBody(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                ROP4 rop4) {
    PDEV* pdev = DeviceTarget(psoTrg, prclTrg);
    if (!pdev) return FALSE;
    RecordDrawingKind(pdev, DRAWING_BITBLT);
    const DRV_DEVMODE& dm = pdev->devmode;
    // In raster mode while an overlay is being created, drawing after the first page is swallowed:
    // the caller gets success and nothing is written.
    if (dm.lpGraphicsMode == kRasterMode && dm.lpOverlay == kOverlayCreate && pdev->pageCounter > 1) {
        RecordDrawingKind(pdev, DRAWING_NONE);
        return TRUE;
    }
    const POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
    const RECTL& target = *prclTrg;
    const LONG width = target.right - target.left, height = target.bottom - target.top;
    // The high byte stands for the whole operation where both bytes agree, as in 0xCCCC.
    const ULONG background = (rop4 >> 8) & 0xFF;
    BOOL result;
    if (psoMask) {
        const POINTL maskPoint = pptlMask ? *pptlMask : POINTL{0, 0};
        switch (ClassifyRop4(rop4)) {
        case 1:
            result = BlitBitmap(
                Request(pdev, psoSrc, pxlo, from, width, height, target, background, kModeOpaque, pbo, pco));
            break;
        case 2:
            // The mask itself is sent as a 1-bit image, with the pattern code widened so that mask
            // and brush act together.
            result = BlitBitmap(Request(pdev, psoMask, nullptr, maskPoint, width, height, target,
                                        MaskBackgroundRop3(background), kModeTransparent, pbo, pco));
            break;
        case 4:
            result = MaskedCopy(pdev, psoSrc, psoMask, pco, pxlo, target,
                                RECTL{from.x, from.y, from.x + width, from.y + height}, maskPoint);
            break;
        default:
            result = EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                               rop4);
            break;
        }
    } else if (!psoSrc && (rop4 & 0xFFFF) == kRop4TransparentPattern && IsHatchBrush(pbo)) {
        // The transparent hatch: the lines black on white ANDed, then the
        // line colour on black ORed.
        const ULONG oldLine = SwapBrushColor1(pbo, 0x000000);
        const ULONG oldBack = SwapBrushColor0(pbo, 0xFFFFFF);
        result = BlitBitmap(
            Request(pdev, nullptr, pxlo, from, width, height, target, kRopPatternAnd, kModeOpaque, pbo, pco));
        // The true line colour returns before the second pass, which needs it; the background
        // returns after it, also when the first pass failed.
        SwapBrushColor1(pbo, oldLine);
        if (result) {
            SwapBrushColor0(pbo, 0x000000);
            result = BlitBitmap(Request(pdev, nullptr, pxlo, from, width, height, target, kRopPatternOr,
                                        kModeOpaque, pbo, pco));
        }
        SwapBrushColor0(pbo, oldBack);
    } else {
        result = BlitBitmap(
            Request(pdev, psoSrc, pxlo, from, width, height, target, background, kModeOpaque, pbo, pco));
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return result;
}

// ---------------------------------------------------------------------------
// Drawing-scale save record.

SCALE_RECORD* NewScaleRecord(LONG xOffset, LONG yOffset, LONG percent) {
    // A zero or negative percentage gets no record. Otherwise 50 percent is stored as 5000, and
    // the caller owns the block.
    if (percent <= 0) return nullptr;
    auto* record = static_cast<SCALE_RECORD*>(AllocLockedBlock(sizeof(SCALE_RECORD)));
    if (!record) return nullptr;
    record->scale = percent * 100;
    record->xOffset = xOffset;
    record->yOffset = yOffset;
    return record;
}

// Installs the record's scale and offsets and returns the former ones in a new block, which can be
// passed back here to restore them. The record handed in is freed on success, so the caller must
// go on with the returned pointer.
SCALE_RECORD* SwapScaleRecord(PDEV* pdev, SCALE_RECORD* record) {
    if (!record) return nullptr;
    auto* previous = static_cast<SCALE_RECORD*>(AllocLockedBlock(sizeof(SCALE_RECORD)));
    // Without memory for the former values the PDEV is left unchanged and the caller keeps its own
    // record.
    if (!previous) return record;
    previous->scale = pdev->scale;
    previous->xOffset = pdev->cellX;
    previous->yOffset = pdev->cellY;
    pdev->scale = record->scale;
    pdev->cellX = record->xOffset;
    pdev->cellY = record->yOffset;
    FreeLockedBlock(record);
    return previous;
}
