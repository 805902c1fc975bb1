// The engine's surface and palette objects. A handle (HSURF, HBITMAP,
// HPALETTE) is the address of the object; the SURFOBJ a driver sees is the
// object's first member, so a SURFOBJ pointer leads back to its object.
#pragma once

#include <w32/engine.h>

#include <cstdint>
#include <vector>

namespace w32::engine {

struct Surface {
    SURFOBJ so{}; // first member: SURFOBJ* == Surface*
    uint32_t magic = 0;
    std::vector<uint8_t> bits; // engine bitmaps own their bits
    FLONG hooks = 0;
    bool banding = false;
    int locks = 0;
};

struct Palette {
    uint32_t magic = 0;
    ULONG mode = 0;
    std::vector<ULONG> colors;
    FLONG red = 0, green = 0, blue = 0;
};

// The engine's device record behind an HDEV: the PDEV the driver returned.
struct Device {
    uint32_t magic = 0;
    DHPDEV dhpdev = nullptr;
};

Surface* SurfaceFromHandle(HSURF h);
Surface* SurfaceFromObject(SURFOBJ* so);
Palette* PaletteFromHandle(HPALETTE h);

HDEV CreateDevice();
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
void DeleteDevice(HDEV hdev);
Device* DeviceFromHandle(HDEV h);

// Bytes per row of an engine bitmap: rows are padded to 4 bytes.
LONG RowBytes(LONG width, ULONG format);
ULONG BitsPerPixel(ULONG format);

// A colour's grey, 0 black to 255 white (30 % red, 59 % green, 11 % blue).
ULONG GreyOf(ULONG rgb);
// Whether a colour becomes a white pixel of a 1-bit bitmap (light colours
// do, dark ones become black).
bool WhiteBit(ULONG rgb);
// The threshold of cell (x, y) of the engine's 8 x 8 ordered dither, 0 to
// 63 (x and y from 0 to 7): a grey lights the cells whose threshold lies
// below it, spread evenly over the 8 x 8 square at every level.
int DitherThreshold(LONG x, LONG y);

// Pixel access for engine bitmaps, in 0x00BBGGRR; 1 bpp: bit set = white
// (index 1 of the black-and-white palette), clear = black.
ULONG GetPixelRgb(const SURFOBJ* so, LONG x, LONG y);
void SetPixelRgb(SURFOBJ* so, LONG x, LONG y, ULONG rgb);

// The same for the pixels [left, right) of row y at once: read into out,
// written from rgb (one colour a pixel), or all set to one colour. Each
// pixel ends exactly as the pixel forms above leave it.
void ReadRowRgb(const SURFOBJ* so, LONG y, LONG left, LONG right, ULONG* out);
void WriteRowRgb(SURFOBJ* so, LONG y, LONG left, LONG right, const ULONG* rgb);
void FillRowRgb(SURFOBJ* so, LONG y, LONG left, LONG right, ULONG rgb);

// Makes every transfer of the engine go pixel by pixel instead of a row or
// a byte at a time: the reference the faster paths are held to.
void SetPixelTransfers(bool on);

} // namespace w32::engine
