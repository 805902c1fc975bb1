#include "gdi/dib.h"

#include <cstring>

namespace w32::gdi {
namespace {

constexpr DWORD kCoreHeaderBytes = 12;
constexpr DWORD kInfoHeaderBytes = 40;
// The info forms: 40 bytes, with the colour masks (52) and the alpha mask
// (56), and the version-4 (108) and version-5 (124) headers.
constexpr DWORD kInfoForms[] = {40, 52, 56, 108, 124};
constexpr DWORD kMasksInHeaderFrom = 52;
// Largest width and height, and the most bytes of rows, taken.
constexpr LONG kMaxSide = 0x10000;
constexpr unsigned long long kMaxRowBytesTotal = 0x10000000;

template <typename T> T At(const BYTE* base, DWORD offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

ULONG FormatOf(WORD bitCount) {
    switch (bitCount) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    case 32:
        return BMF_32BPP;
    default:
        return 0;
    }
}

LONG RowBytes(LONG width, WORD bitCount) {
    return LONG(((unsigned long long)width * bitCount + 31) / 32 * 4);
}

bool IsInfoForm(DWORD size) {
    for (DWORD form : kInfoForms)
        if (size == form) return true;
    return false;
}

// The colour table: entries of `entryBytes` bytes (4 for RGBQUAD, 3 for
// RGBTRIPLE), blue first.
void ReadPalette(const BYTE* table, DWORD entries, DWORD entryBytes, std::vector<ULONG>* palette) {
    palette->clear();
    for (DWORD i = 0; i < entries; ++i) {
        const BYTE* e = table + i * entryBytes;
        palette->push_back(ULONG(e[2]) | ULONG(e[1]) << 8 | ULONG(e[0]) << 16);
    }
}

// One colour channel of a masked pixel, scaled to 8 bits.
BYTE Channel(DWORD pixel, DWORD mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long long top = mask >> shift;
    return BYTE(((pixel & mask) >> shift) * 255ull / top);
}

// Rows of 16 or 32-bit masked pixels into 32-bit rows (blue, green, red, 0).
bool UnmaskRows(const DibHeader& h, const BYTE* in, LONG inRowBytes, DibPixels* out) {
    out->format = BMF_32BPP;
    out->rowBytes = h.width * 4;
    if (!out->bits.Zeroed(size_t(out->rowBytes) * size_t(h.height))) return false;
    for (LONG y = 0; y < h.height; ++y) {
        const BYTE* row = in + size_t(y) * size_t(inRowBytes);
        BYTE* to = out->bits.data() + size_t(y) * size_t(out->rowBytes);
        for (LONG x = 0; x < h.width; ++x) {
            const DWORD pixel =
                h.bitCount == 16 ? DWORD(At<WORD>(row, DWORD(x) * 2)) : At<DWORD>(row, DWORD(x) * 4);
            to[x * 4] = Channel(pixel, h.masks[2]);
            to[x * 4 + 1] = Channel(pixel, h.masks[1]);
            to[x * 4 + 2] = Channel(pixel, h.masks[0]);
        }
    }
    return true;
}

// Run-length encoded rows (bottom-up) into indexed rows. Runs that reach
// beyond a row or the image are cut; pixels no run sets keep index 0; the
// runs end at the end-of-bitmap code or with the data. Only the rows the
// runs reach are touched.
bool DecodeRuns(const DibHeader& h, const BYTE* runs, DibPixels* out) {
    const bool four = h.compression == BI_RLE4;
    out->format = four ? BMF_4BPP : BMF_8BPP;
    out->rowBytes = RowBytes(h.width, h.bitCount);
    if (!out->bits.Zeroed(size_t(out->rowBytes) * size_t(h.height))) return false;
    LONG x = 0, y = 0;
    auto put = [&](BYTE index) {
        if (x < h.width && y < h.height) {
            BYTE* row = out->bits.data() + size_t(y) * size_t(out->rowBytes);
            if (four)
                row[x >> 1] |= BYTE((x & 1) ? (index & 0x0F) : (index & 0x0F) << 4);
            else
                row[x] = index;
        }
        if (x < h.width) ++x;
    };
    const DWORD size = h.sizeImage;
    DWORD i = 0;
    while (i + 2 <= size && y < h.height) {
        const BYTE count = runs[i], value = runs[i + 1];
        i += 2;
        if (count != 0) {
            for (int k = 0; k < count; ++k)
                put(four ? BYTE((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // move right and up
            if (i + 2 > size) return true;
            x = x + runs[i] < h.width ? x + runs[i] : h.width;
            y += runs[i + 1];
            i += 2;
        } else { // a run of `value` pixels as they are, padded to a word
            const DWORD bytes = four ? (DWORD(value) + 1) / 2 : value;
            for (DWORD k = 0; k < value; ++k) {
                const DWORD at = i + (four ? k / 2 : k);
                if (at >= size) return true;
                put(four ? BYTE((k & 1) ? runs[at] & 0x0F : runs[at] >> 4) : runs[at]);
            }
            i += (bytes + 1) & ~1u;
        }
    }
    return true;
}

} // namespace

bool ReadDibHeader(const BITMAPINFO* info, DibHeader* out) {
    if (!info || !out) return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(info);
    DibHeader h;
    h.headerBytes = At<DWORD>(base, 0);
    DWORD entryBytes = 4;
    DWORD entries = 0;
    if (h.headerBytes == kCoreHeaderBytes) {
        BITMAPCOREHEADER core;
        std::memcpy(&core, base, sizeof core);
        h.width = core.bcWidth;
        h.height = core.bcHeight;
        h.bitCount = core.bcBitCount;
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
        entryBytes = 3;
        if (h.bitCount <= 8) entries = 1u << h.bitCount;
    } else if (IsInfoForm(h.headerBytes)) {
        BITMAPINFOHEADER bi;
        std::memcpy(&bi, base, sizeof bi);
        if (bi.biHeight == LONG(0x80000000)) return false;
        h.width = bi.biWidth;
        h.height = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
        h.topDown = bi.biHeight < 0;
        h.bitCount = bi.biBitCount;
        h.compression = bi.biCompression;
        h.sizeImage = bi.biSizeImage;
        if (FormatOf(h.bitCount) == 0) return false;
        switch (h.compression) {
        case BI_RGB:
            break;
        case BI_RLE8:
        case BI_RLE4:
            // Runs are stored bottom-up, in a depth of their own, and say
            // how many bytes they take.
            if (h.bitCount != (h.compression == BI_RLE8 ? 8 : 4) || h.topDown || h.sizeImage == 0)
                return false;
            break;
        case BI_BITFIELDS:
            if (h.bitCount != 16 && h.bitCount != 32) return false;
            if (h.headerBytes >= kMasksInHeaderFrom) {
                std::memcpy(h.masks, base + kInfoHeaderBytes, sizeof h.masks);
            } else {
                std::memcpy(h.masks, base + h.headerBytes, sizeof h.masks);
                h.tableBytes = sizeof h.masks;
            }
            if ((h.masks[0] | h.masks[1] | h.masks[2]) == 0) return false;
            break;
        default:
            return false;
        }
        if (h.bitCount <= 8) {
            const DWORD most = 1u << h.bitCount;
            if (bi.biClrUsed > most) return false;
            entries = bi.biClrUsed ? bi.biClrUsed : most;
        }
    } else {
        return false;
    }
    if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide) return false;
    if ((unsigned long long)RowBytes(h.width, h.bitCount) * (unsigned long long)h.height > kMaxRowBytesTotal)
        return false;
    ReadPalette(base + h.headerBytes + h.tableBytes, entries, entryBytes, &h.palette);
    h.tableBytes += entries * entryBytes;
    *out = std::move(h);
    return true;
}

bool ReadDibPixels(const DibHeader& h, const void* bits, DibPixels* out) {
    if (!bits || !out) return false;
    const BYTE* in = static_cast<const BYTE*>(bits);
    if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
        return DecodeRuns(h, in, out);
    }
    const LONG rowBytes = RowBytes(h.width, h.bitCount);
    if (h.compression == BI_BITFIELDS) {
        return UnmaskRows(h, in, rowBytes, out);
    }
    out->format = FormatOf(h.bitCount);
    out->rowBytes = rowBytes;
    const size_t size = size_t(rowBytes) * size_t(h.height);
    if (!out->bits.Zeroed(size)) return false;
    std::memcpy(out->bits.data(), in, size);
    return true;
}

} // namespace w32::gdi
