// Bit-block transfers: an application's PatBlt and StretchDIBits on a
// printer DC in vector mode, read back as the printer reads the job; the
// raster-operation tables, the gray conversion, mirroring and the
// drawing-scale save record.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/tvpdlnt/tgientnt.h"
#include "settings/driver_services.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "tests/support/memory_bitmap.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using Lines = std::vector<std::string>;

// Every command of every page, in order; binary blocks as "<n bytes>".
using PrintedPage = entrytest::PageTexts;

// A DIB of 1, 8 or 24 bits per pixel, rows given top row first.
struct Dib {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

Dib MakeDib(int bitCount, LONG width, const std::vector<std::vector<BYTE>>& rows,
            const std::vector<RGBQUAD>& palette = {}) {
    Dib d;
    d.header.biSize = sizeof d.header;
    d.header.biWidth = width;
    d.header.biHeight = -LONG(rows.size()); // top-down
    d.header.biPlanes = 1;
    d.header.biBitCount = WORD(bitCount);
    d.header.biClrUsed = DWORD(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        d.colors[i] = palette[i];
    const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    for (const auto& row : rows) {
        std::vector<BYTE> padded = row;
        padded.resize(stride, 0);
        d.bits.insert(d.bits.end(), padded.begin(), padded.end());
    }
    return d;
}

class PrintedBlits : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartVectorPrinter();
        (*devmode)->lpDitherType = 1; // no screening
    }

    template <typename Draw> std::vector<PrintedPage> Print(Draw draw) {
        return entrytest::PrintPageTexts(devmode->Public(), u"Blits", draw);
    }

    // The drawing leaves the expected picture on a memory DC and on the
    // printed page in vector and in raster mode.
    void ExpectPictureEverywhere(const std::function<void(HDC)>& drawn, const std::string& expected);

    // The commands from the first one that starts with prefix, count of them.
    static Lines After(const Lines& lines, const std::string& prefix, size_t count) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0)
                return Lines(lines.begin() + long(i),
                             lines.begin() + long(std::min(lines.size(), i + count)));
        return {};
    }
};

TEST_F(PrintedBlits, SourceFreeTransfersBecomeRectangles) {
    auto pages = Print([](HDC dc) {
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        SelectObject(dc, gray);
        PatBlt(dc, 10, 20, 100, 50, PATCOPY); // brush fill: rcr, one more each way
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        PatBlt(dc, 10, 20, 100, 50, BLACKNESS); // no brush, constant: sba
        PatBlt(dc, 10, 20, 100, 1, WHITENESS);  // one row: three numbers
        DeleteObject(gray);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines& c = pages[0].commands;
    EXPECT_EQ(After(c, "brc 2", 4), (Lines{"brc 2 #808080", "brs 2", "rop 2 #0D", "rcr 10 20 101 51"}))
        << ::testing::PrintToString(c);
    EXPECT_EQ(After(c, "rop 2 #01", 2), (Lines{"rop 2 #01", "sba 10 20 100 50"}));
    EXPECT_EQ(After(c, "rop 2 #10", 2), (Lines{"rop 2 #10", "sba 10 20 100"}));
}

TEST_F(PrintedBlits, OneBitSourceBecomesAnImageOfItsBlackPixels) {
    // Two rows of 16 pixels; colour 0 black, colour 1 white.
    const Dib dib = MakeDib(1, 16, {{0x0F, 0xF0}, {0xAA, 0x55}}, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    auto pages = Print([&](HDC dc) {
        EXPECT_EQ(StretchDIBits(dc, 40, 60, 16, 2, 0, 0, 16, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                                SRCCOPY),
                  2);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines& c = pages[0].commands;
    EXPECT_EQ(After(c, "rop 3", 5),
              (Lines{"rop 3 #CC", "brm 0", "bri #00 #FFFFFF", "mta 40 60", "imm 1 16 2 2 4"}))
        << ::testing::PrintToString(c);
    ASSERT_EQ(pages[0].blocks.size(), 1u);
    EXPECT_EQ(pages[0].blocks[0], std::string("\xF0\x0F\x55\xAA", 4));
}

TEST_F(PrintedBlits, StretchedAndMirroredSourcesKeepTheirPixels) {
    // One row: a mid gray pixel and a white one (24 bits, blue first).
    const Dib dib = MakeDib(24, 2, {{128, 128, 128, 255, 255, 255}});
    auto pages = Print([&](HDC dc) {
        StretchDIBits(dc, 100, 100, 4, 2, 0, 0, 2, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
        // Right to left: mirrored, placed from x + w + 1.
        StretchDIBits(dc, 300, 100, -2, 1, 0, 0, 2, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines& c = pages[0].commands;
    EXPECT_EQ(After(c, "mta 100 100", 2), (Lines{"mta 100 100", "bmm 8 2 1 4 2 2 2"}))
        << ::testing::PrintToString(c);
    EXPECT_EQ(After(c, "mta 299 100", 2), (Lines{"mta 299 100", "imm 8 2 1 2 2"}));
    ASSERT_EQ(pages[0].blocks.size(), 2u);
    EXPECT_EQ(pages[0].blocks[0], std::string("\x7F\x00", 2));
    EXPECT_EQ(pages[0].blocks[1], std::string("\x00\x7F", 2));
}

// A black-and-white DIB of 40 x 32 pixels of 1, 8 (colour 0 black, 1
// white), 24 or 32 bits, bottom-up or top-down, whose lines all differ, with
// the bits of its lines in the DIB's order: from its origin (the bottom line
// of a bottom-up DIB, the top line of a top-down one) on.
struct BandedDib {
    static constexpr LONG kWidth = 40, kHeight = 32;
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
    size_t rowBytes = 0;
    std::vector<BYTE> bits;
    explicit BandedDib(WORD bitCount = 24, bool topDown = false) {
        header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER),
                                  kWidth,
                                  topDown ? -kHeight : kHeight,
                                  1,
                                  bitCount,
                                  BI_RGB,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
        rowBytes = ((size_t(kWidth) * bitCount + 31) / 32) * 4;
        bits.assign(rowBytes * kHeight, 0);
        for (LONG line = 0; line < kHeight; ++line)
            for (LONG x = 0; x < kWidth; ++x) {
                if (Black(x, line)) continue;
                BYTE* row = &bits[size_t(line) * rowBytes];
                if (bitCount == 1)
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                else if (bitCount == 8)
                    row[x] = 1;
                else
                    std::fill_n(row + size_t(x) * (bitCount / 8), 3, 0xFF);
            }
    }
    // Whether pixel x of the line `line` (counted from the DIB's origin) is black.
    static bool Black(LONG x, LONG line) { return (x * x + 3 * line) % 7 < 3 || x == line; }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
    // The bits of the band of lines from `start` (counted from the origin) on.
    const BYTE* Lines(UINT start) const { return bits.data() + size_t(start) * rowBytes; }
};

// The top-left 200 x 120 pixels a drawing leaves: on a memory DC (white
// first) as 'B', 'W' or '?', and on the printed page likewise.
constexpr int kPictureWidth = 200, kPictureHeight = 120;

std::string MemoryPicture(const std::function<void(HDC)>& draw) {
    drawing::MemoryBitmap memory(kPictureWidth, kPictureHeight);
    const RECT all{0, 0, kPictureWidth, kPictureHeight};
    FillRect(memory.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(memory.dc);
    std::string picture;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const COLORREF c = GetPixel(memory.dc, x, y);
            picture += c == 0 ? 'B' : c == 0xFFFFFF ? 'W' : '?';
        }
    return picture;
}

// How many pixels of two pictures differ.
long Differences(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return long(std::max(a.size(), b.size()));
    long n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

std::string PagePicture(const jobreader::Page& page) {
    const pageraster::Bitmap b = pageraster::RenderPage(page, {kPictureWidth, kPictureHeight});
    std::string picture;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            picture += b.At(x, y) == pageraster::kBlack ? 'B' : b.At(x, y) == pageraster::kWhite ? 'W' : '?';
    return picture;
}

using Drawing = std::function<void(HDC)>;

// The DIB drawn with SetDIBitsToDevice at (x, y) from the source corner
// (xSrc, ySrc), `band` lines a call, the destination that of the whole image.
Drawing Bands(const BandedDib& dib, int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT band) {
    return [=, &dib](HDC dc) {
        for (UINT start = 0; start < UINT(BandedDib::kHeight); start += band) {
            const UINT lines = std::min<UINT>(band, UINT(BandedDib::kHeight) - start);
            EXPECT_EQ(SetDIBitsToDevice(dc, x, y, w, h, xSrc, ySrc, start, lines, dib.Lines(start),
                                        dib.Info(), DIB_RGB_COLORS),
                      int(lines));
        }
    };
}

Drawing Stretch(const BandedDib& dib, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc) {
    return [=, &dib](HDC dc) {
        StretchDIBits(dc, x, y, w, h, xSrc, ySrc, wSrc, hSrc, dib.bits.data(), dib.Info(), DIB_RGB_COLORS,
                      SRCCOPY);
    };
}

Drawing Both(Drawing a, Drawing b, Drawing c) {
    return [=](HDC dc) {
        a(dc);
        b(dc);
        c(dc);
    };
}

// The picture of the w x h pixels of a top-down DIB from its upper-left
// source corner (xSrc, ySrc) put at (x, y), read from the DIB's pattern
// itself; `into` is the picture drawn so far.
void PutTopDown(std::string& into, int x, int y, int w, int h, int xSrc, int ySrc) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            into[size_t((y + j) * kPictureWidth + x + i)] = BandedDib::Black(xSrc + i, ySrc + j) ? 'B' : 'W';
}

void PrintedBlits::ExpectPictureEverywhere(const Drawing& drawn, const std::string& expected) {
    ASSERT_EQ(Differences(MemoryPicture(drawn), expected), 0) << "on a memory DC";
    for (LONG mode : {2, 1}) {
        SCOPED_TRACE(mode == 2 ? "vector" : "raster");
        Restart();
        (*devmode)->lpGraphicsMode = mode;
        const auto pages =
            entrytest::PrintDocument(devmode->Public(), u"Bands", 1, [&](HDC dc, int) { drawn(dc); });
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Differences(PagePicture(pages[0]), expected), 0);
    }
}

// An image printed band by band (SetDIBitsToDevice of a few lines at a
// time, the destination that of the whole image), or from a source
// rectangle that reaches beyond the DIB, shows on paper as on a memory DC:
// each band in its own rows, only the part of the source on the DIB, each
// pixel where the same image drawn whole (or from the part on the DIB) puts
// it. The graphics library gets source rectangles within the DIB.
TEST_F(PrintedBlits, ImagesInBandsAndSourcesBeyondTheDibLandWhereTheWholeImageWould) {
    const BandedDib dib;
    auto bands = [&dib](int x, int y, DWORD w, DWORD h, int xSrc, int ySrc, UINT band) {
        return Bands(dib, x, y, w, h, xSrc, ySrc, band);
    };
    auto stretch = [&dib](int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc) {
        return Stretch(dib, x, y, w, h, xSrc, ySrc, wSrc, hSrc);
    };
    struct Case {
        const char* what;
        Drawing drawn, whole;
    } const cases[] = {
        {"four bands of 8 lines", bands(20, 10, 40, 32, 0, 0, 8), stretch(20, 10, 40, 32, 0, 0, 40, 32)},
        {"bands of 7 lines, part of the image", bands(20, 60, 24, 20, 6, 5, 7),
         stretch(20, 60, 24, 20, 6, 5, 24, 20)},
        {"stretched twice, the source beyond the right and below the bottom",
         stretch(100, 10, 60, 40, 20, -6, 30, 20), stretch(100, 10, 40, 28, 20, 0, 20, 14)},
        {"own size, the source beyond the left and above the top", stretch(100, 60, 30, 20, -10, 20, 30, 20),
         stretch(110, 68, 20, 12, 0, 20, 20, 12)},
        {"a source wholly beyond the DIB draws nothing", stretch(160, 60, 20, 20, 40, 0, 20, 20), [](HDC) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = MemoryPicture(c.whole);
        ASSERT_EQ(expected.find('?'), std::string::npos);
        ExpectPictureEverywhere(c.drawn, expected);
    }
}

// A top-down DIB (its origin the upper-left corner) of every depth drawn
// with SetDIBitsToDevice whole in one call and band by band, its lines and
// source corner counted from the top: on a memory DC and on paper, in vector
// and raster mode, each pixel where the DIB's own pattern and StretchDIBits
// of the same DIB put it.
TEST_F(PrintedBlits, TopDownImagesInBandsLandWhereTheWholeImageWould) {
    for (WORD bits : {1, 8, 24, 32}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const BandedDib dib(bits, true);
        // The whole image in one call, four bands of 8 lines, and a part of
        // the image in bands of 7 lines (the last one of 4).
        const Drawing drawn = Both(Bands(dib, 120, 10, 40, 32, 0, 0, 32), Bands(dib, 20, 10, 40, 32, 0, 0, 8),
                                   Bands(dib, 20, 60, 24, 20, 6, 5, 7));
        const Drawing whole =
            Both(Stretch(dib, 120, 10, 40, 32, 0, 0, 40, 32), Stretch(dib, 20, 10, 40, 32, 0, 0, 40, 32),
                 Stretch(dib, 20, 60, 24, 20, 6, 5, 24, 20));
        std::string expected(size_t(kPictureWidth * kPictureHeight), 'W');
        PutTopDown(expected, 120, 10, 40, 32, 0, 0);
        PutTopDown(expected, 20, 10, 40, 32, 0, 0);
        PutTopDown(expected, 20, 60, 24, 20, 6, 5);
        ASSERT_EQ(Differences(MemoryPicture(whole), expected), 0);
        ExpectPictureEverywhere(drawn, expected);
    }
}

TEST(BlitTables, RasterOperationClasses) {
    struct Case {
        ULONG rop3, rop2, masked;
    } const cases[] = {{0x00, 1, 0},     {0x05, 2, 0x01},  {0x5A, 7, 0x56},
                       {0xAA, 11, 0xAA}, {0xF0, 13, 0xFC}, {0xFA, 15, 0xFE},
                       {0xFF, 16, 0xFF}, {0xCC, 0, 0},     {0x66, 0, 0}};
    for (const Case& k : cases) {
        EXPECT_EQ(Rop3ToRop2(k.rop3), k.rop2) << k.rop3;
        EXPECT_EQ(MaskBackgroundRop3(k.rop3), k.masked) << k.rop3;
    }
    struct Rop4Case {
        ROP4 rop4;
        int cls;
    } const rop4s[] = {{0xCCCC, 1}, {0xF0AA, 2}, {0xAAF0, 3}, {0xCCAA, 4}, {0xAACC, 5}, {0x66CC, 0}};
    for (const Rop4Case& k : rop4s)
        EXPECT_EQ(ClassifyRop4(k.rop4), k.cls) << k.rop4;
    EXPECT_TRUE(IsConstantRop2(0x0606));
    EXPECT_FALSE(IsConstantRop2(0x0D0D));
}

TEST(BlitTables, GrayConversionAndDefaultTables) {
    EXPECT_EQ(GrayOfColor(0xFF0000), 179); // a 24-bit pixel (B, G, R) = (0, 0, 255)
    EXPECT_EQ(GrayOfColor(0xFFFFFF), 0);
    EXPECT_EQ(GrayOfColor(0x000000), 255);
    EXPECT_EQ(GrayOf555(0x7FFF), 7);
    EXPECT_EQ(g_DefaultPalette256[10], 0x002040u);
    EXPECT_EQ(g_DefaultPalette256[245], 0xC0C0A0u);
    EXPECT_EQ(g_DefaultPalette256[249], 0x0000FFu);
    EXPECT_EQ(g_DefaultGray4[0], 0xFF);
    EXPECT_EQ(g_DefaultGray4[15], 0x00);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(g_BitReversal[g_BitReversal[b]], b);
    EXPECT_EQ(g_BitReversal[0x01], 0x80);
}

TEST(BlitRows, MirroringShiftingAndNormalizing) {
    // 10 pixels 1100000001 -> mirrored 1000000011.
    const BYTE row[2] = {0xC0, 0x40};
    BYTE out[2] = {};
    MirrorBits(row, out, 10);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0xC0);
    // Twelve bits starting at bit 4 of {0xAB, 0xCD, 0xEF}: 0xBC 0xDE, the
    // last byte read only as far as the row goes.
    const BYTE src[3] = {0xAB, 0xCD, 0xEF};
    BYTE shifted[2] = {};
    ShiftRowLeft(src, 2, 4, 12, shifted);
    EXPECT_EQ(shifted[0], 0xBC);
    EXPECT_EQ(shifted[1], 0xD0);
    LONG dx = 100, dy = 0, dw = -50, dh = 10, sx = 0, sy = 0, sw = 20, sh = 5;
    EXPECT_EQ(NormalizeBlitRects(&dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh), 1);
    EXPECT_EQ(dx, 51);
    EXPECT_EQ(dw, 50);
    sw = -20, sx = 19, dw = -50, dx = 100;
    EXPECT_EQ(NormalizeBlitRects(&dx, &dy, &dw, &dh, &sx, &sy, &sw, &sh), 0); // both reversed: no mirror
    EXPECT_EQ(sx, 0);
}

TEST(ScaleRecord, SwappedOutAndBackRestoresTheDrawingScale) {
    rendertest::TestPdev pdev;
    pdev->scale = 7071;
    pdev->cellX = 12;
    pdev->cellY = 34;
    SCALE_RECORD* full = NewScaleRecord(0, 0, 100);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->scale, 10000);
    SCALE_RECORD* saved = SwapScaleRecord(pdev.pdev, full);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(pdev->scale, 10000);
    EXPECT_EQ(pdev->cellX, 0);
    SCALE_RECORD* back = SwapScaleRecord(pdev.pdev, saved);
    EXPECT_EQ(pdev->scale, 7071);
    EXPECT_EQ(pdev->cellX, 12);
    EXPECT_EQ(pdev->cellY, 34);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->scale, 10000);
    FreeLockedBlock(back);
    EXPECT_EQ(NewScaleRecord(0, 0, 0), nullptr);
    EXPECT_EQ(SwapScaleRecord(pdev.pdev, nullptr), nullptr);
}

} // namespace
