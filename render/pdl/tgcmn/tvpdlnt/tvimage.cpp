/*
 * Turns 1-bit and 8-bit rasters and rectangles into TVPDL commands on the PDEV's output stream. A
 * gray image that keeps its size is first offered to the screening step, which thresholds it into
 * a temporary 1-bit image and sends that instead; otherwise the gray bytes go out themselves. Both
 * kinds end in one block writer, which measures the packed size, picks packed or raw, and writes
 * position, head, data and terminator in that order. Sizing, streaming and in-memory packing share
 * one run encoder, so a size announced in a head matches the bytes sent after it. The scaled entry
 * points only transform the rectangle and then call the plain ones.
 */
#include "render/pdl/tgcmn/tvpdlnt/tvimage.h"

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"

// Entries run from 2 to 254, so gray 0 sets no bit anywhere and gray 255 sets every bit.
const std::array<std::array<BYTE, 8>, 8> g_Screen8 = {{
    {226, 170, 70, 22, 30, 94, 202, 234},
    {186, 138, 118, 78, 86, 126, 146, 194},
    {50, 106, 158, 222, 182, 134, 98, 42},
    {10, 58, 214, 254, 246, 166, 34, 2},
    {26, 90, 206, 238, 230, 174, 66, 18},
    {82, 122, 150, 198, 190, 142, 114, 74},
    {178, 130, 102, 46, 54, 110, 154, 218},
    {241, 162, 38, 6, 14, 62, 210, 250},
}};

// With the right quarter the entries run from 1 to 255: gray 0 still sets no bit, and 255 sets
// every bit because a level equal to the threshold counts.
const std::array<std::array<BYTE, 8>, 8> g_Screen16Left = {{
    {199, 225, 243, 251, 249, 235, 213, 183},
    {169, 197, 223, 241, 233, 211, 181, 157},
    {147, 167, 195, 221, 209, 179, 155, 139},
    {133, 145, 165, 193, 177, 153, 137, 129},
    {121, 107, 85, 55, 57, 87, 109, 123},
    {105, 83, 53, 29, 31, 59, 89, 111},
    {81, 51, 27, 11, 13, 33, 61, 91},
    {49, 25, 9, 1, 3, 15, 35, 63},
}};

const std::array<std::array<BYTE, 8>, 8> g_Screen16Right = {{
    {65, 37, 17, 5, 7, 23, 47, 79},
    {93, 67, 39, 19, 21, 45, 77, 103},
    {113, 95, 69, 41, 43, 75, 101, 119},
    {125, 115, 97, 71, 73, 99, 117, 127},
    {135, 151, 175, 207, 191, 163, 143, 131},
    {149, 173, 205, 231, 219, 189, 161, 141},
    {171, 203, 229, 247, 239, 217, 187, 159},
    {201, 227, 245, 255, 253, 237, 215, 185},
}};

namespace {

// The 16 x 16 matrix laid out row by row from its two quarters: rows 0-7
// are L then R, rows 8-15 R then L.
std::array<std::array<BYTE, 16>, 16> BuildScreen16() {
    // Each quarter lands twice, shifted by 8 columns between the upper and lower half: the 65 that
    // starts g_Screen16Right is found at m[0][8] and again at m[8][0].
    std::array<std::array<BYTE, 16>, 16> m{};
    for (int r = 0; r < 16; ++r) {
        const auto& first = r < 8 ? g_Screen16Left[r] : g_Screen16Right[r - 8];
        const auto& second = r < 8 ? g_Screen16Right[r] : g_Screen16Left[r - 8];
        for (int c = 0; c < 8; ++c) {
            m[r][c] = first[c];
            m[r][8 + c] = second[c];
        }
    }
    return m;
}

// Assembled once into static storage, because g_Screen16Rows needs rows of 16 adjacent bytes and
// its pointers must stay valid for the whole run.
const std::array<std::array<BYTE, 16>, 16> kScreen16 = BuildScreen16();

// The drawing scale counts in hundredths of a percent, so this value is 100 % and coordinates pass
// through untouched.
constexpr LONG kFullScale = 10000;
constexpr BYTE kDitherSmall = 3;
constexpr BYTE kDitherLarge = 4;
constexpr BYTE kDitherTypeOff = 1;
constexpr LONG kPackedChunk = 512;

const BYTE* Row(const BYTE* rows, LONG stride, LONG r) {
    // The product is formed in pointer width, so a tall image does not overflow a LONG, and a
    // negative stride steps upwards from rows.
    return rows + static_cast<ptrdiff_t>(stride) * r;
}

// The PackBits encoder of one row; out(header, bytes, count) receives each
// run: a literal run (header 0..127, count bytes) or a repeat (header
// 129..255, one byte).
template <typename Out> void PackRow(const BYTE* row, LONG length, Out out) {
    // A null or empty row yields no runs, hence a packed size of 0 and no output.
    if (!row || length <= 0) return;
    LONG literals = 0, repeats = 0, start = 0;
    // Comparing the first byte with itself opens the row as a repeat of one. If the second byte
    // differs, that run is flushed with header 1 - 1 = 0, which is a valid literal of one byte.
    BYTE previous = row[0];
    for (LONG k = 0; k < length; ++k) {
        const BYTE b = row[k];
        if (b == previous) {
            if (literals > 0) {
                // The last pending literal turns out to be the first byte of a repeat, so it is
                // held back: with literals 5, header 3 announces the 4 bytes before it. With a
                // single literal there is nothing to write, and the byte simply joins the repeat.
                if (literals >= 2) out(static_cast<BYTE>(literals - 2), row + start, literals - 1);
                start = k - 1;
                repeats = 1;
                literals = 0;
            }
            // A repeat holds at most 128 bytes, header 129. The current byte then starts a new
            // run, so header 128 is never produced; PackBits decoders treat it as no operation.
            if (repeats == 128) {
                out(static_cast<BYTE>(1 - 128), row + start, 1);
                start = k;
                repeats = 0;
            }
            ++repeats;
        } else {
            // A different byte ends the repeat; it becomes the first literal of the next run,
            // which is why start moves to k before literals is raised.
            if (repeats > 0) {
                out(static_cast<BYTE>(1 - repeats), row + start, 1);
                repeats = 0;
                start = k;
                literals = 0;
            }
            // Header 127 is the longest literal, 128 bytes; the current byte opens the next one.
            if (literals == 128) {
                out(static_cast<BYTE>(127), row + start, 128);
                start = k;
                literals = 0;
            }
            ++literals;
        }
        previous = b;
    }
    // The last byte is still pending here, in exactly one of the two counters, since each branch
    // of the loop clears the other before raising its own.
    if (repeats > 0)
        out(static_cast<BYTE>(1 - repeats), row + start, 1);
    else if (literals > 0)
        out(static_cast<BYTE>(literals - 1), row + start, literals);
}

// Streams packed bytes in pieces.
struct PackedWriter {
    PDEV* pdev;
    BYTE buffer[kPackedChunk];
    LONG used = 0;
    void Put(const BYTE* bytes, LONG count) {
        while (count > 0) {
            // The buffer is emptied only when more bytes arrive, so a full one can be left after
            // Put; whoever fills the writer has to call Flush at the end. Runs may be split across
            // two chunks, which does not matter in a byte stream.
            if (used == kPackedChunk) Flush();
            LONG n = kPackedChunk - used < count ? kPackedChunk - used : count;
            for (LONG i = 0; i < n; ++i)
                buffer[used + i] = bytes[i];
            used += n;
            bytes += n;
            count -= n;
        }
    }
    void Flush() {
        if (used > 0) StreamWriteRaw(pdev, buffer, static_cast<DWORD>(used));
        used = 0;
    }
};

bool OwnSize(LONG width, LONG height, LONG destWidth, LONG destHeight) {
    return width == destWidth && height == destHeight;
}

// The image head: "imt"/"imm" at own size, "bmt"/"bmm" stretched.
void WriteImageHead(PDEV* pdev, int bits, bool packed, LONG width, LONG height, LONG destWidth,
                    LONG destHeight, LONG rowBytes, DWORD count) {
    // The head ends with the opening mark of the binary block, so the caller must follow it with
    // exactly count bytes and then the closing mark. The count is passed as a LONG to suit %d.
    const LONG n = static_cast<LONG>(count);
    if (OwnSize(width, height, destWidth, destHeight))
        StreamPrintf(pdev, packed ? "imt %d %d %d %d %d <!" : "imm %d %d %d %d %d <!", bits, width, height,
                     rowBytes, n);
    else
        StreamPrintf(pdev, packed ? "bmt %d %d %d %d %d %d %d <!" : "bmm %d %d %d %d %d %d %d <!", bits,
                     width, height, destWidth, destHeight, rowBytes, n);
}

// The image's block, packed when that is strictly smaller.
void WriteImageBlock(PDEV* pdev, int bits, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x,
                     LONG y, LONG destWidth, LONG destHeight, LONG rowBytes) {
    // The rows are encoded twice, first for the size and then for the output, because the head
    // carries the byte count ahead of the data. On a tie the raw form wins: a row of two equal
    // bytes packs to 255 and the byte, again two bytes, so nothing is gained.
    const DWORD packed = PackBitsSize(rows, stride, rowBytes, height);
    const DWORD raw = static_cast<DWORD>(rowBytes) * static_cast<DWORD>(height);
    StreamPrintf(pdev, "mta %d %d;\n", x, y);
    if (packed < raw) {
        WriteImageHead(pdev, bits, true, width, height, destWidth, destHeight, rowBytes, packed);
        WritePackedRows(pdev, rows, stride, rowBytes, height);
    } else {
        WriteImageHead(pdev, bits, false, width, height, destWidth, destHeight, rowBytes, raw);
        WriteRawRows(pdev, rows, stride, rowBytes, height);
    }
    StreamPrintf(pdev, "!>;\n");
}

// Negative sizes are refused along with zero, so a mirrored destination has to be resolved before
// the image gets here.
bool HasSize(LONG width, LONG height, LONG destWidth, LONG destHeight) {
    return width > 0 && height > 0 && destWidth > 0 && destHeight > 0;
}

// The destination rectangle through the drawing scale.
void ScaleDestination(PDEV* pdev, bool readsDestination, LONG* x, LONG* y, LONG* destWidth,
                      LONG* destHeight) {
    if (pdev->scale == kFullScale) return;
    // The corners are scaled and the size is taken back from them. If the result is empty, the
    // HasSize test in the image writer drops the image.
    RECTL r = {*x, *y, *x + *destWidth, *y + *destHeight};
    if (readsDestination)
        ScaleRect(pdev, &r);
    else
        ScaleRectNonEmpty(pdev, &r);
    *x = r.left;
    *y = r.top;
    *destWidth = r.right - r.left;
    *destHeight = r.bottom - r.top;
}

} // namespace

// Row pointers give both matrices one type, so ThresholdRow can take either with its size n.
const BYTE* const g_Screen8Rows[SCREEN_SMALL] = {
    g_Screen8[0].data(), g_Screen8[1].data(), g_Screen8[2].data(), g_Screen8[3].data(),
    g_Screen8[4].data(), g_Screen8[5].data(), g_Screen8[6].data(), g_Screen8[7].data(),
};
const BYTE* const g_Screen16Rows[SCREEN_LARGE] = {
    kScreen16[0].data(),  kScreen16[1].data(),  kScreen16[2].data(),  kScreen16[3].data(),
    kScreen16[4].data(),  kScreen16[5].data(),  kScreen16[6].data(),  kScreen16[7].data(),
    kScreen16[8].data(),  kScreen16[9].data(),  kScreen16[10].data(), kScreen16[11].data(),
    kScreen16[12].data(), kScreen16[13].data(), kScreen16[14].data(), kScreen16[15].data(),
};

// ---------------------------------------------------------------------------
// PackBits.

DWORD PackBitsRowSize(const BYTE* row, LONG length) {
    DWORD size = 0;
    // Each run costs its header plus one byte for a repeat or count bytes for a literal. For
    // example, 300 equal bytes become runs of 128, 128 and 44, which makes 6 bytes.
    PackRow(row, length, [&size](BYTE header, const BYTE*, LONG count) {
        size += 1 + (static_cast<signed char>(header) < 0 ? 1 : static_cast<DWORD>(count));
    });
    return size;
}

// Packed data can be longer than the row: 1 2 3 3 becomes 0 1 0 2 255 3, six bytes for four. There
// is no bounds check, so size the output with PackBitsRowSize and not by length.
DWORD PackBitsRowInto(const BYTE* row, LONG length, BYTE* output) {
    DWORD size = 0;
    PackRow(row, length, [&](BYTE header, const BYTE* bytes, LONG count) {
        output[size++] = header;
        const LONG n = static_cast<signed char>(header) < 0 ? 1 : count;
        for (LONG i = 0; i < n; ++i)
            output[size++] = bytes[i];
    });
    return size;
}

void PackBitsRow(PDEV* pdev, const BYTE* row, LONG length) {
    // Collects the many tiny runs in a stack buffer, so the stream gets pieces of up to 512 bytes
    // instead of one call per header.
    PackedWriter writer{pdev, {}, 0};
    PackRow(row, length, [&writer](BYTE header, const BYTE* bytes, LONG count) {
        writer.Put(&header, 1);
        writer.Put(bytes, static_cast<signed char>(header) < 0 ? 1 : count);
    });
    // Without this the tail of the row, up to a full buffer, would be lost and the block would
    // fall short of its announced count.
    writer.Flush();
}

DWORD PackBitsSize(const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount) {
    DWORD size = 0;
    for (LONG r = 0; r < rowCount; ++r)
        size += PackBitsRowSize(Row(rows, stride, r), rowBytes);
    return size;
}

// Must visit the same rows with the same rowBytes as PackBitsSize, whose sum already stands in the
// image head.
void WritePackedRows(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount) {
    for (LONG r = 0; r < rowCount; ++r)
        PackBitsRow(pdev, Row(rows, stride, r), rowBytes);
}

void WriteRawRows(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount) {
    // A negative rowBytes would turn into a huge DWORD count below. Only rowBytes of each row are
    // sent, so padding up to the stride stays out of the block.
    if (rowBytes <= 0) return;
    for (LONG r = 0; r < rowCount; ++r)
        StreamWriteRaw(pdev, Row(rows, stride, r), static_cast<DWORD>(rowBytes));
}

// ---------------------------------------------------------------------------
// Images.

void WriteImage1(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                 LONG destWidth, LONG destHeight) {
    if (!rows || !HasSize(width, height, destWidth, destHeight)) return;
    // Rounded up to whole bytes: 17 pixels take 3 bytes. The stride may be larger.
    const LONG rowBytes = (width + 7) / 8;
    WriteImageBlock(pdev, 1, rows, width, height, stride, x, y, destWidth, destHeight, rowBytes);
    // The flag is only ever cleared here, so an ink-free image drawn after a visible one does not
    // make the page blank again.
    if (!IsInkFree1BitImage(pdev, rows, stride, rowBytes, height)) SetPageBlank(pdev, 0);
}

namespace {
// The common end of the screened-or-gray and the never-screened entry points; both have checked
// the pointer and sizes before calling.
void WriteGrayBlock(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                    LONG destWidth, LONG destHeight) {
    WriteImageBlock(pdev, 8, rows, width, height, stride, x, y, destWidth, destHeight, width);
    if (!IsInkFree8BitImage(pdev, rows, static_cast<DWORD>(width) * static_cast<DWORD>(height)))
        SetPageBlank(pdev, 0);
}
} // namespace

void WriteImage8(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                 LONG destWidth, LONG destHeight) {
    if (!rows || !HasSize(width, height, destWidth, destHeight)) return;
    // Screening works on page pixels, so it is tried only when one image pixel is one destination
    // pixel. A result of 1 means the image and its page-blank update are done; on 0 nothing has
    // been written, and the gray form can still follow.
    if (OwnSize(width, height, destWidth, destHeight) &&
        ScreenGrayImage(pdev, rows, width, height, stride, x, y, destWidth, destHeight))
        return;
    WriteGrayBlock(pdev, rows, width, height, stride, x, y, destWidth, destHeight);
}

void WriteImage8Unscreened(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x,
                           LONG y) {
    // The source size doubles as the destination size, which makes the head take its own-size
    // form.
    if (!rows || !HasSize(width, height, width, height)) return;
    WriteGrayBlock(pdev, rows, width, height, stride, x, y, width, height);
}

void WriteImage1Scaled(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                       LONG destWidth, LONG destHeight, ULONG rop3) {
    // The image pixels are left alone; only the rectangle changes, so an image whose size the
    // scale alters gets the stretched head.
    ScaleDestination(pdev, Rop3UsesDestination(rop3) != 0, &x, &y, &destWidth, &destHeight);
    WriteImage1(pdev, rows, width, height, stride, x, y, destWidth, destHeight);
}

void WriteImage8Scaled(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y,
                       LONG destWidth, LONG destHeight, ULONG rop3) {
    // Scaling comes before the own-size test in WriteImage8. An image whose size the scale alters
    // therefore no longer qualifies for screening and goes out as stretched gray.
    ScaleDestination(pdev, Rop3UsesDestination(rop3) != 0, &x, &y, &destWidth, &destHeight);
    WriteImage8(pdev, rows, width, height, stride, x, y, destWidth, destHeight);
}

// ---------------------------------------------------------------------------
// Screening.

namespace {
// 1 when the gray level reaches the threshold: the sign of threshold - gray
// - 1, so that a whole output byte is made without a branch per pixel.
unsigned Reaches(BYTE gray, BYTE threshold) {
    // With threshold 100, gray 100 gives -1, whose top bit is 1; gray 99 gives 0 and so 0. The
    // difference stays between -256 and 254, so the sign is reliable.
    return static_cast<unsigned>(static_cast<int>(threshold) - static_cast<int>(gray) - 1) >> 31;
}
} // namespace

void ThresholdRow(const BYTE* gray, BYTE* bits, LONG column, LONG row, LONG count, const BYTE* const* matrix,
                  int n) {
    // The upper limit on n protects the thresholds array, which has room for two matrix rows of
    // SCREEN_LARGE entries. On a refusal the output is left untouched.
    if (!gray || !bits || !matrix || n <= 0 || n > SCREEN_LARGE) return;
    // Far-off rows and columns wrap in one step; the matrix row is laid out
    // twice so that the eight thresholds of an output byte lie in a row.
    LONG r = row % n, c = column % n;
    // The remainder keeps the sign of the dividend: row -3 with n = 8 gives -3, raised here to 5.
    if (r < 0) r += n;
    if (c < 0) c += n;
    BYTE thresholds[2 * SCREEN_LARGE];
    for (int k = 0; k < 2 * n; ++k)
        thresholds[k] = matrix[r][k % n];
    const LONG whole = count / 8;
    for (LONG b = 0; b < whole; ++b, gray += 8) {
        // For n = 8 and c = 7 the byte reads entries 7 to 14 of the doubled row, with no wrap
        // inside the expression.
        const BYTE* t = thresholds + c;
        bits[b] = static_cast<BYTE>(Reaches(gray[0], t[0]) << 7 | Reaches(gray[1], t[1]) << 6 |
                                    Reaches(gray[2], t[2]) << 5 | Reaches(gray[3], t[3]) << 4 |
                                    Reaches(gray[4], t[4]) << 3 | Reaches(gray[5], t[5]) << 2 |
                                    Reaches(gray[6], t[6]) << 1 | Reaches(gray[7], t[7]));
        // For n = 8 the phase comes back to the same column after each byte; for n = 16 it
        // alternates between two columns 8 apart.
        c = (c + 8) % n;
    }
    // The loop above has advanced gray and c past the whole bytes, so both already point at the
    // first leftover pixel. With count 11, three pixels fill the top bits of bits[1].
    const LONG rest = count % 8;
    if (rest == 0) return;
    BYTE acc = 0;
    for (LONG k = 0; k < rest; ++k) {
        if (gray[k] >= thresholds[c]) acc |= static_cast<BYTE>(0x80 >> k);
        if (++c == n) c = 0;
    }
    bits[whole] = acc;
}

// The destination size is ignored and the result goes out at width by height, so callers must
// ensure the two sizes agree, as WriteImage8 does.
int ScreenGrayImage(PDEV* pdev, const BYTE* rows, LONG width, LONG height, LONG stride, LONG x, LONG y, LONG,
                    LONG) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.lpDitherType == kDitherTypeOff || (dm.lpDither != kDitherSmall && dm.lpDither != kDitherLarge))
        return 0;
    const BYTE* const* matrix = dm.lpDither == kDitherSmall ? g_Screen8Rows : g_Screen16Rows;
    const int n = dm.lpDither == kDitherSmall ? SCREEN_SMALL : SCREEN_LARGE;
    const LONG rowBytes = (width + 7) / 8;
    // Worked out in 64 bits so that the limit is tested on the true product, before it is narrowed
    // to the DWORD the allocator takes.
    const unsigned long long size = static_cast<unsigned long long>(rowBytes) * static_cast<ULONG>(height);
    if (size == 0 || size > 0x7FFFFFF0ull) return 0;
    auto* out = static_cast<BYTE*>(PoolAlloc(pdev->pool, static_cast<DWORD>(size)));
    if (!out) return 0;
    // Every refusal lies above this line. From here on output is written, so the function has to
    // finish and return 1.
    SelectImageColors(pdev, 0x000000, 0xFFFFFF);
    // The page position, not the image's own origin, picks the matrix entry: an image at x = 5
    // starts in matrix column 5 modulo n. Neighbouring images thus continue one pattern without a
    // seam at their border.
    for (LONG r = 0; r < height; ++r)
        ThresholdRow(Row(rows, stride, r), out + static_cast<ptrdiff_t>(rowBytes) * r, x, y + r, width,
                     matrix, n);
    // Equal source and destination sizes select the own-size head, and this call also updates the
    // page-blank flag.
    WriteImage1(pdev, out, width, height, rowBytes, x, y, width, height);
    PoolFree(pdev->pool, out);
    return 1;
}

// ---------------------------------------------------------------------------
// Rectangles.

void WriteRectFill(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    // The extents are one larger than the differences, unlike those of WriteSolidBox: for left 10
    // and right 20 this sends 11, the box 10. The two are not interchangeable.
    if (left < right && top < bottom)
        StreamPrintf(pdev, "rcr %d %d %d %d;\n", left, top, right - left + 1, bottom - top + 1);
}

void WriteSolidBox(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom) {
    if (!(left < right && top < bottom)) return;
    // Only a height of 1 has the short form; a box one pixel wide still sends all four numbers.
    if (bottom - top == 1)
        StreamPrintf(pdev, "sba %d %d %d;\n", left, top, right - left);
    else
        StreamPrintf(pdev, "sba %d %d %d %d;\n", left, top, right - left, bottom - top);
}

namespace {
// At full scale the rop is not consulted at all. A rectangle left empty by scaling is dropped by
// the test in the writer that receives it.
RECTL ScaledRect(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, ULONG rop2) {
    RECTL r = {left, top, right, bottom};
    if (pdev->scale == kFullScale) return r;
    if (Rop2UsesDestination(rop2))
        ScaleRect(pdev, &r);
    else
        ScaleRectNonEmpty(pdev, &r);
    return r;
}
} // namespace

void WriteRectFillScaled(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, ULONG rop2) {
    const RECTL r = ScaledRect(pdev, left, top, right, bottom, rop2);
    WriteRectFill(pdev, r.left, r.top, r.right, r.bottom);
}

void WriteSolidBoxScaled(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom, ULONG rop2) {
    const RECTL r = ScaledRect(pdev, left, top, right, bottom, rop2);
    WriteSolidBox(pdev, r.left, r.top, r.right, r.bottom);
}

// ---------------------------------------------------------------------------
// Run tables.

void BuildRunTable(BYTE* table, LONG n, LONG m) {
    if (!table || n <= 0 || m <= 0) return;
    for (LONG i = 0; i < n; ++i) {
        if (n < m) {
            // Each entry is the distance between two rounded edges, so rounding errors cannot add
            // up: the edges start at 0 and end at m. For n = 3 and m = 8 they are 0, 3, 5, 8 and
            // the table is 3, 2, 3. An entry is one byte, so one element can stand for at most
            // 255.
            const long long c0 = (static_cast<long long>(m) * i + n / 2) / n;
            const long long c1 = (static_cast<long long>(m) * (i + 1) + n / 2) / n;
            table[i] = static_cast<BYTE>(c1 - c0);
        } else {
            // When shrinking, the edges are rounded down and entries are 0 or 1: n = 8 and m = 3
            // give 0 0 1 0 0 1 0 1. The last entry is 1, which mode 1 of ExpandBitsByRuns relies
            // on; with n equal to m all are 1.
            table[i] = static_cast<BYTE>(static_cast<long long>(m) * (i + 1) / n -
                                         static_cast<long long>(m) * i / n);
        }
    }
}

void ExpandBitsByRuns(int mode, const BYTE* source, BYTE* target, LONG n, const BYTE* runs) {
    if (!source || !target || !runs) return;
    LONG t = 0;
    for (LONG i = 0; i < n; ++i) {
        const bool bit = (source[i >> 3] >> (7 - (i & 7))) & 1;
        LONG count = runs[i];
        // Keeps set bits that shrinking would drop. With the table 0 0 1 0 0 1 0 1, a set source
        // bit 0 still marks target bit 0, whereas in mode 0 it vanishes. t stays put, because the
        // next nonzero run owns that bit.
        if (count == 0 && mode == 1) {
            if (bit) target[t >> 3] |= static_cast<BYTE>(0x80 >> (t & 7));
            continue;
        }
        // Clear bits merely advance t and are not stored, which is why old contents of the target
        // would show through. The target needs room for as many bits as the runs add up to.
        for (; count > 0; --count, ++t)
            if (bit) target[t >> 3] |= static_cast<BYTE>(0x80 >> (t & 7));
    }
}
