// The cover-sheet image: a Windows bitmap file read whole into memory and
// stretched onto the sheet at the position and size of the render state.
// The file is the user's: every size, offset and dimension it states is
// checked against the bytes it has before any pixel is handed on.
#include "ui/fax/cover_sheet.h"

#include <cstring>

#include "settings/driver_services.h"

#include <w32/gdi.h>
#include <w32/kernel.h>

namespace {

constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kCoreHeaderSize = 12;
// The info forms the platform's bitmap functions take: 40 bytes, with the
// colour masks (52) and the alpha mask (56), version 4 (108) and 5 (124).
constexpr DWORD kInfoForms[] = {40, 52, 56, 108, 124};
constexpr DWORD kMasksInHeaderFrom = 52;
constexpr DWORD kMaskBytes = 12;
constexpr DWORD kBitsOffsetField = 10;
// Largest width or height of a drawable image, the most bytes of its rows,
// and the largest drawn size.
constexpr LONGLONG kMaxImagePixels = 0x10000;
constexpr LONGLONG kMaxRowBytesTotal = 0x10000000;
constexpr LONGLONG kMaxDrawnPixels = 0x100000;

template <typename T> T Get(const BYTE* base, DWORD offset) {
    T value;
    std::memcpy(&value, base + offset, sizeof value);
    return value;
}

// Every header form but the 12-byte core form carries the info header's
// fields at the info header's offsets.
bool IsInfoHeader(const BYTE* info) {
    return Get<DWORD>(info, 0) != kCoreHeaderSize;
}

bool IsInfoForm(DWORD size) {
    for (DWORD form : kInfoForms)
        if (size == form) return true;
    return false;
}

WORD BitCount(const BYTE* info) {
    return Get<WORD>(info, IsInfoHeader(info) ? 14 : 10);
}

DWORD Compression(const BYTE* info) {
    return IsInfoHeader(info) ? Get<DWORD>(info, 16) : DWORD(BI_RGB);
}

// The colour masks that follow a 40-byte header of masked colours.
DWORD MaskBytes(const BYTE* info) {
    return Get<DWORD>(info, 0) == kInfoHeaderSize && Compression(info) == BI_BITFIELDS ? kMaskBytes : 0;
}

// The pixels: at the file header's offset when it gives one, else after the
// info header and its colour table.
const BYTE* PixelStart(const BYTE* file) {
    const DWORD offset = Get<DWORD>(file, kBitsOffsetField);
    return offset != 0 ? file + offset : DibBits(file + kBitmapFileHeaderSize);
}

// The depth and compression pairs the platform draws.
bool DrawableKind(const BYTE* info, DWORD headerSize) {
    const WORD bits = BitCount(info);
    if (headerSize == kCoreHeaderSize) return bits == 1 || bits == 4 || bits == 8 || bits == 24;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (Compression(info)) {
    case BI_RGB:
        return true;
    case BI_RLE8:
        return bits == 8 && Get<LONG>(info, 8) > 0 && Get<DWORD>(info, 20) != 0;
    case BI_RLE4:
        return bits == 4 && Get<LONG>(info, 8) > 0 && Get<DWORD>(info, 20) != 0;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Header accessors

DWORD DibColorCount(const BYTE* info) {
    if (IsInfoHeader(info)) {
        const DWORD used = Get<DWORD>(info, 32);
        if (used != 0) return used;
    }
    switch (BitCount(info)) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

DWORD DibPaletteSize(const BYTE* info) {
    return MaskBytes(info) + DibColorCount(info) * (IsInfoHeader(info) ? 4 : 3);
}

const BYTE* DibBits(const BYTE* info) {
    return info + Get<DWORD>(info, 0) + DibPaletteSize(info);
}

LONG DibWidth(const BYTE* info) {
    return IsInfoHeader(info) ? Get<LONG>(info, 4) : Get<WORD>(info, 4);
}

LONG DibHeight(const BYTE* info) {
    return IsInfoHeader(info) ? Get<LONG>(info, 8) : Get<WORD>(info, 6);
}

// Accepts exactly what the platform's bitmap functions draw, and only when
// the file holds every byte they will read: the header, its colour masks
// and table, and the pixel rows (or the stated bytes of runs).
bool CheckCoverImage(const BYTE* file, DWORD size, COVER_IMAGE_LAYOUT* layout) {
    if (file == nullptr || size < kBitmapFileHeaderSize + 4) return false;
    if (Get<WORD>(file, 0) != kBitmapFileType) return false;
    const BYTE* info = file + kBitmapFileHeaderSize;
    const DWORD headerSize = Get<DWORD>(info, 0);
    if (headerSize != kCoreHeaderSize && !IsInfoForm(headerSize)) return false;
    if (size < kBitmapFileHeaderSize + headerSize) return false;
    if (!DrawableKind(info, headerSize)) return false;
    const WORD bits = BitCount(info);
    const LONGLONG colors = DibColorCount(info);
    if (bits <= 8 && colors > (1LL << bits)) return false;
    const LONGLONG tableEnd = LONGLONG(kBitmapFileHeaderSize) + headerSize + MaskBytes(info) +
                              colors * (headerSize == kCoreHeaderSize ? 3 : 4);
    if (tableEnd > size) return false;
    if (Compression(info) == BI_BITFIELDS) {
        const BYTE* masks = headerSize >= kMasksInHeaderFrom ? info + kInfoHeaderSize : info + headerSize;
        if ((Get<DWORD>(masks, 0) | Get<DWORD>(masks, 4) | Get<DWORD>(masks, 8)) == 0) return false;
    }

    const LONGLONG width = DibWidth(info);
    LONGLONG height = DibHeight(info);
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxImagePixels || height > kMaxImagePixels) return false;
    const LONGLONG rowBytes = (width * bits + 31) / 32 * 4;
    if (rowBytes * height > kMaxRowBytesTotal) return false;
    const bool runs = Compression(info) == BI_RLE8 || Compression(info) == BI_RLE4;
    const LONGLONG pixelBytes = runs ? LONGLONG(Get<DWORD>(info, 20)) : rowBytes * height;
    const DWORD offset = Get<DWORD>(file, kBitsOffsetField);
    const LONGLONG start = offset != 0 ? LONGLONG(offset) : tableEnd;
    if (start < tableEnd || start + pixelBytes > size) return false;
    if (layout) {
        layout->info = info;
        layout->bits = file + start;
        layout->width = LONG(width);
        layout->height = LONG(height);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

HANDLE OpenCoverImageFile(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
    return file;
}

int ReadFileChunked(HANDLE file, BYTE* buffer, DWORD size) {
    while (size > 0) {
        const DWORD piece = size < kReadChunkBytes ? size : kReadChunkBytes;
        DWORD read = 0;
        if (!ReadFile(file, buffer, piece, &read, nullptr) || read != piece) return 0;
        buffer += piece;
        size -= piece;
    }
    return 1;
}

BYTE* ReadWholeFile(HANDLE file, DWORD* size) {
    const DWORD bytes = GetFileSize(file, nullptr);
    if (bytes == INVALID_FILE_SIZE || bytes == 0) return nullptr;
    auto* block = static_cast<BYTE*>(AllocLockedBlock(bytes));
    if (block == nullptr) return nullptr;
    if (!ReadFileChunked(file, block, bytes)) {
        FreeLockedBlock(block);
        return nullptr;
    }
    if (size) *size = bytes;
    return block;
}

BYTE* LoadCoverImageFile(LPCWSTR path, DWORD* size) {
    if (path == nullptr || path[0] == 0) return nullptr;
    HANDLE file = OpenCoverImageFile(path);
    if (file == nullptr) return nullptr;
    BYTE* image = file == INVALID_HANDLE_VALUE ? nullptr : ReadWholeFile(file, size);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return image;
}

bool CoverImageFileDrawable(LPCWSTR path) {
    HANDLE file = OpenCoverImageFile(path);
    if (file == INVALID_HANDLE_VALUE) return true;
    if (file == nullptr) return false;
    DWORD size = 0;
    BYTE* image = ReadWholeFile(file, &size);
    CloseHandle(file);
    const bool drawable = image != nullptr && CheckCoverImage(image, size, nullptr);
    FreeLockedBlock(image);
    return drawable;
}

BYTE* LoadCoverImage(const FAX_COVER_RENDER_STATE* state, DWORD* size) {
    return state ? LoadCoverImageFile(state->imagePath, size) : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing

void StretchCoverImage(HDC dc, int x, int y, const RECT* dest, const BYTE* file, const RECT* source) {
    if (dc == nullptr || dest == nullptr || file == nullptr || source == nullptr) return;
    const BYTE* info = file + kBitmapFileHeaderSize;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, x, y, dest->right - dest->left, dest->bottom - dest->top, source->left, source->top,
                  source->right - source->left, source->bottom - source->top, PixelStart(file),
                  reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS, SRCCOPY);
}

void DrawCoverImage(FAX_COVER_RENDER_STATE* state) {
    if (state == nullptr) return;
    const DWORD r = state->resolution;
    state->imageLeft = CoverPixels(state->imageX, r) + state->originX;
    state->imageTop = CoverPixels(state->imageY, r) + state->originY;
    const LONGLONG s = state->flags[kCoverImageZoom] ? LONGLONG(state->imageZoom) * state->zoom / 100
                                                     : LONGLONG(state->zoom);
    const LONGLONG scale = s * state->resolutionFactor / 100;
    state->imageScale = scale > 0xFFFFFFFFLL ? 0xFFFFFFFFu : DWORD(scale);
    if (state->flags[kCoverImage] == 0 || state->imagePath[0] == 0) return;

    DWORD size = 0;
    BYTE* file = LoadCoverImage(state, &size);
    if (file == nullptr) return;
    COVER_IMAGE_LAYOUT layout{};
    if (CheckCoverImage(file, size, &layout)) {
        LONGLONG w = layout.width, h = layout.height;
        if (scale != 0) {
            w = w * scale * 100 / 10000;
            h = h * scale * 100 / 10000;
        }
        if (w > 0 && h > 0 && w <= kMaxDrawnPixels && h <= kMaxDrawnPixels) {
            const RECT dest{0, 0, LONG(w), LONG(h)};
            const RECT source{0, 0, layout.width, layout.height};
            StretchCoverImage(state->dc, state->imageLeft, state->imageTop, &dest, file, &source);
        }
    }
    FreeLockedBlock(file);
}
