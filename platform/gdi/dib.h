// DIBs as applications hand them to GDI: a header of any of its forms
// (core, info, version 4 or 5), the colour masks and colour table the header
// announces, and bits that are plain rows, rows of masked colours or
// run-length encoded. Each is read exactly as far as its header says it
// reaches, never further.
#pragma once

#include <w32/engine.h>
#include <w32/gdi.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace w32::gdi {

struct DibHeader {
    DWORD headerBytes = 0; // the header's own size (its first field)
    DWORD tableBytes = 0;  // the colour masks and colour table after it
    LONG width = 0;
    LONG height = 0; // rows
    bool topDown = false;
    WORD bitCount = 0;
    DWORD compression = BI_RGB;
    DWORD sizeImage = 0;        // bytes of runs of a run-length encoded DIB
    DWORD masks[3] = {0, 0, 0}; // red, green, blue of BI_BITFIELDS
    std::vector<ULONG> palette; // 0x00BBGGRR, for 8 bits per pixel and fewer
};

// Reads the header and what follows it; false for a form, size, depth or
// compression GDI does not take.
bool ReadDibHeader(const BITMAPINFO* info, DibHeader* out);

// Bytes of pixel rows, zeroed as the allocator hands them out: the pages of
// a large block are mapped when first touched, so rows that no run sets and
// no drawing reads cost no work.
class PixelBytes {
  public:
    bool Zeroed(size_t count) {
        bytes_.reset(static_cast<BYTE*>(std::calloc(count ? count : 1, 1)));
        size_ = bytes_ ? count : 0;
        return bytes_ != nullptr;
    }
    BYTE* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    struct Free {
        void operator()(BYTE* p) const { std::free(p); }
    };
    std::unique_ptr<BYTE[], Free> bytes_;
    size_t size_ = 0;
};

// The DIB's pixels as rows the engine draws: 1, 4 or 8-bit indexed rows
// (plain or decoded from runs, bottom-up), or 16, 24 or 32-bit rows (masked
// colours become 32-bit rows), each row DWORD-aligned, in the DIB's order.
struct DibPixels {
    ULONG format = 0;
    LONG rowBytes = 0;
    PixelBytes bits;
};

// Reads the rows (or the sizeImage bytes of runs) the header describes;
// false when they cannot be had or there is no memory for them.
bool ReadDibPixels(const DibHeader& header, const void* bits, DibPixels* out);

// StretchDIBits with its destination in device pixels: the corners as the
// call gives them (a reversed side mirrors the picture).
int StretchDibToDevice(HDC hdc, const RECTL& dest, int xSrc, int ySrc, int SrcWidth, int SrcHeight,
                       const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);

} // namespace w32::gdi
