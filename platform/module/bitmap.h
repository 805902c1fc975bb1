// Bitmap objects of the stand-in (HBITMAP). LoadBitmapW makes them from a
// module's bitmap resources; the graphics family creates, draws into and
// deletes the same objects.
#pragma once

#include <w32/module.h>

#include <memory>
#include <vector>

namespace w32::bitmap {

// A device-dependent bitmap: rows top-down, bmWidthBytes bytes each (a
// multiple of 2, as GetObjectW reports it). Pixels of 32 bits are 0x00RRGGBB.
struct Bitmap {
    LONG width = 0;
    LONG height = 0;
    WORD bitsPixel = 32;
    LONG widthBytes = 0;
    std::vector<BYTE> bits;
    bool bottomUp = false; // a DIB section whose rows lie bottom-up in bits
    // Made monochrome (CreateBitmap of 1 bit a pixel): its pixels are black
    // (0 bits) and white (1 bits), and a pattern brush of it draws in a
    // DC's colours.
    bool monochrome = false;
};

// The row size of a device-dependent bitmap: whole 16-bit words.
inline LONG RowBytes(LONG width, WORD bitsPixel) {
    return ((width * bitsPixel + 15) / 16) * 2;
}

// Takes ownership of a bitmap and returns its new handle.
HBITMAP Register(std::unique_ptr<Bitmap> bitmap);
// The bitmap behind a handle, or null for anything that is not a live bitmap.
Bitmap* Lookup(HGDIOBJ handle);
// Deletes a bitmap; false when the handle is not a live bitmap.
bool Delete(HGDIOBJ handle);
// Fills a BITMAP for a live bitmap; false otherwise.
bool Describe(HGDIOBJ handle, BITMAP* out);

// A 32-bit top-down copy of a device-independent bitmap resource.
std::unique_ptr<Bitmap> FromResource(const W32_RESOURCE_BITMAP& res);

} // namespace w32::bitmap
