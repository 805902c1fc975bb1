// Images on a 1-bit raster page keep their greys as dot density: grey ramps
// and a colour image drawn with StretchDIBits and SetDIBitsToDevice, printed
// in 1-bit and in banded 24-bit raster mode on a postcard, and the mean of
// every block of the 1-bit page's picture held to the 24-bit page's.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;

// A DIB of kWidth x kHeight pixels: 8-bit grey (the palette a ramp of
// greys) or 24-bit colour, top-down or bottom-up. Its pixel (x, line) counted
// from the top is Grey(x, line) or Colour(x, line).
struct Image {
    static constexpr LONG kWidth = 256, kHeight = 64;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    std::vector<BYTE> bits;

    Image(int bitCount, bool topDown) {
        info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                       kWidth,
                                       topDown ? -kHeight : kHeight,
                                       1,
                                       WORD(bitCount),
                                       BI_RGB,
                                       0,
                                       0,
                                       0,
                                       bitCount == 8 ? 256u : 0u,
                                       0};
        for (int i = 0; i < 256; ++i)
            info.colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        const size_t rowBytes = ((size_t(kWidth) * bitCount + 31) / 32) * 4;
        bits.assign(rowBytes * kHeight, 0);
        for (LONG line = 0; line < kHeight; ++line) {
            BYTE* row = &bits[(topDown ? line : kHeight - 1 - line) * rowBytes];
            for (LONG x = 0; x < kWidth; ++x) {
                if (bitCount == 8) {
                    row[x] = Grey(x, line);
                    continue;
                }
                const COLORREF c = Colour(x, line);
                row[x * 3] = GetBValue(c), row[x * 3 + 1] = GetGValue(c), row[x * 3 + 2] = GetRValue(c);
            }
        }
    }
    // A ramp from black to white across, each quarter of the rows a little
    // darker than the one above.
    static BYTE Grey(LONG x, LONG line) { return BYTE(std::max<LONG>(0, x - (line / 16) * 8)); }
    // Red across, green down, blue against red.
    static COLORREF Colour(LONG x, LONG line) { return RGB(x, line * 4, 255 - x); }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

// Where the images go on the page (device pixels of the printable area).
constexpr int kLeft = 96, kTop = 96;
constexpr int kPictureWidth = 1280, kPictureHeight = 640;

// The page of one graphics mode, pictured from its top left.
pageraster::Bitmap PrintedPicture(const GraphicsMode& mode, const std::function<void(HDC)>& draw) {
    return entrytest::PrintPostcardPicture(mode, u"Halftone", kPictureWidth, kPictureHeight, draw);
}

// The mean grey of each kBlock x kBlock block of a picture.
constexpr int kBlock = 16;
std::vector<double> BlockMeans(const pageraster::Bitmap& b) {
    std::vector<double> means;
    for (int y = 0; y + kBlock <= b.height; y += kBlock)
        for (int x = 0; x + kBlock <= b.width; x += kBlock) {
            long sum = 0;
            for (int j = 0; j < kBlock; ++j)
                for (int i = 0; i < kBlock; ++i)
                    sum += b.At(x + i, y + j);
            means.push_back(double(sum) / (kBlock * kBlock));
        }
    return means;
}

struct Drawing {
    const char* name;
    int bitCount;
    bool topDown;
    void (*draw)(HDC dc, const Image& image);
};

// Each image four times: at its own size with SetDIBitsToDevice and
// StretchDIBits, twice as large, and mirrored and shrunk to half its width.
const Drawing kDrawings[] = {
    {"grey ramp, bottom-up", 8, false,
     [](HDC dc, const Image& im) {
         SetDIBitsToDevice(dc, kLeft, kTop, Image::kWidth, Image::kHeight, 0, 0, 0, Image::kHeight,
                           im.bits.data(), im.Info(), DIB_RGB_COLORS);
         StretchDIBits(dc, kLeft + 320, kTop, Image::kWidth, Image::kHeight, 0, 0, Image::kWidth,
                       Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
         StretchDIBits(dc, kLeft, kTop + 96, 2 * Image::kWidth, 2 * Image::kHeight, 0, 0, Image::kWidth,
                       Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
         StretchDIBits(dc, kLeft + 640 + Image::kWidth / 2, kTop + 96, -Image::kWidth / 2, Image::kHeight, 0,
                       0, Image::kWidth, Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
     }},
    {"grey ramp, top-down", 8, true,
     [](HDC dc, const Image& im) {
         SetStretchBltMode(dc, HALFTONE);
         SetDIBitsToDevice(dc, kLeft, kTop, Image::kWidth, Image::kHeight, 0, 0, 0, Image::kHeight,
                           im.bits.data(), im.Info(), DIB_RGB_COLORS);
         StretchDIBits(dc, kLeft, kTop + 96, 2 * Image::kWidth, 2 * Image::kHeight, 0, 0, Image::kWidth,
                       Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
     }},
    {"colour image, bottom-up", 24, false,
     [](HDC dc, const Image& im) {
         SetDIBitsToDevice(dc, kLeft, kTop, Image::kWidth, Image::kHeight, 0, 0, 0, Image::kHeight,
                           im.bits.data(), im.Info(), DIB_RGB_COLORS);
         StretchDIBits(dc, kLeft, kTop + 96, 2 * Image::kWidth, 2 * Image::kHeight, 0, 0, Image::kWidth,
                       Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
         StretchDIBits(dc, kLeft + 640 + Image::kWidth / 2, kTop + 96, -Image::kWidth / 2, Image::kHeight, 0,
                       0, Image::kWidth, Image::kHeight, im.bits.data(), im.Info(), DIB_RGB_COLORS, SRCCOPY);
     }},
};

// Every block of the 1-bit page's picture lies within a small tolerance of
// the 24-bit page's mean; an image printed as a silhouette misses by half
// the range in many blocks.
TEST(Halftone, ImagesOnOneBitPagesKeepTheirGreys) {
    constexpr double kTolerance = 10;
    for (const Drawing& d : kDrawings) {
        SCOPED_TRACE(d.name);
        const Image image(d.bitCount, d.topDown);
        auto draw = [&](HDC dc) { d.draw(dc, image); };
        const std::vector<double> reference = BlockMeans(PrintedPicture(kGraphicsModes[2], draw));
        const long greys = long(std::count_if(reference.begin(), reference.end(),
                                              [](double mean) { return mean > 64 && mean < 192; }));
        EXPECT_GT(greys, 100) << "the images' middle greys on the 24-bit page";
        const std::vector<double> means = BlockMeans(PrintedPicture(kGraphicsModes[1], draw));
        ASSERT_EQ(means.size(), reference.size());
        long off = 0;
        double worst = 0;
        for (size_t i = 0; i < means.size(); ++i) {
            const double miss = std::fabs(means[i] - reference[i]);
            off += miss > kTolerance;
            worst = std::max(worst, miss);
        }
        EXPECT_EQ(off, 0) << "blocks off by more than " << kTolerance << " (the worst by " << worst << ")";
    }
}

} // namespace
