// Raster images: PackBits rows, run tables and screening; and whole jobs in
// raster mode, whose bands go out as images, and in vector mode with
// screened gray images.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/tvpdlnt/tvimage.h"
#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Packed(const Bytes& row) {
    Bytes out(row.size() * 2 + 2);
    out.resize(PackBitsRowInto(row.data(), LONG(row.size()), out.data()));
    EXPECT_EQ(out.size(), PackBitsRowSize(row.data(), LONG(row.size())));
    return out;
}

TEST(PackBits, RowsPackAsThePrinterReadsThem) {
    struct Case {
        Bytes row, packed;
    } const cases[] = {
        {Bytes(100, 0), {0x9D, 0x00}},
        {Bytes(200, 0), {0x81, 0x00, 0xB9, 0x00}},
        {{0x41, 0x42, 0x43, 0x43}, {0x00, 0x41, 0x00, 0x42, 0xFF, 0x43}},
        {{0x41, 0x41, 0x41, 0x42, 0x43}, {0xFE, 0x41, 0x01, 0x42, 0x43}},
        {{0x07}, {0x00, 0x07}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Packed(c.row), c.packed) << c.row.size();
    // 130 different bytes: the first as its own run, 128 literals, then the
    // last one.
    Bytes ramp(130);
    for (int i = 0; i < 130; ++i)
        ramp[i] = BYTE(i);
    const Bytes p = Packed(ramp);
    ASSERT_EQ(p.size(), 2u + 1 + 128 + 2);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 127);
    EXPECT_EQ(p[3], 1);
    EXPECT_EQ(p[131], 0);
    EXPECT_EQ(p[132], 129);
    // Two rows are packed on their own.
    const BYTE rows[2][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}};
    EXPECT_EQ(PackBitsSize(&rows[0][0], 4, 4, 2), 4u);
}

TEST(RunTables, SpreadTargetElementsOverSourceElements) {
    BYTE up[3] = {};
    BuildRunTable(up, 3, 8);
    EXPECT_EQ(Bytes(up, up + 3), (Bytes{3, 2, 3}));
    BYTE down[8] = {};
    BuildRunTable(down, 8, 3);
    EXPECT_EQ(Bytes(down, down + 8), (Bytes{0, 0, 1, 0, 0, 1, 0, 1}));
    // Mode 1 ORs the source bits that shrink into one target bit.
    const BYTE source = 0x40; // bit 1 set, its run 0: it joins target bit 0
    BYTE target = 0;
    ExpandBitsByRuns(1, &source, &target, 8, down);
    EXPECT_EQ(target, 0x80);
    target = 0;
    ExpandBitsByRuns(0, &source, &target, 8, down);
    EXPECT_EQ(target, 0x00);
}

TEST(Screening, TheScreenIsAnchoredToThePageGrid) {
    // A gray equal to the entry of column 5 of row 0 sets only that bit.
    const BYTE gray[1] = {g_Screen8[0][5]};
    BYTE bits = 0;
    ThresholdRow(gray, &bits, 5, 0, 1, g_Screen8Rows, SCREEN_SMALL);
    EXPECT_EQ(bits, 0x80);
    ThresholdRow(gray, &bits, 4, 0, 1, g_Screen8Rows, SCREEN_SMALL); // column 4 is 30: still set
    EXPECT_EQ(bits, 0x80);
    ThresholdRow(gray, &bits, 6, 0, 1, g_Screen8Rows, SCREEN_SMALL); // column 6 is 202: clear
    EXPECT_EQ(bits, 0x00);
    // Negative rows and columns are raised by N; the 16 x 16 matrix has its
    // quarters exchanged in rows 8 to 15.
    EXPECT_EQ(g_Screen16Rows[0][8], g_Screen16Right[0][0]);
    EXPECT_EQ(g_Screen16Rows[8][0], g_Screen16Right[0][0]);
    EXPECT_EQ(g_Screen16Rows[8][8], g_Screen16Left[0][0]);
    const BYTE white[3] = {0, 0, 0};
    bits = 0xFF;
    ThresholdRow(white, &bits, -3, -1, 3, g_Screen16Rows, SCREEN_LARGE);
    EXPECT_EQ(bits, 0x00);
}

// Rows of every length from any place of the page grid, far off included:
// bit i (most significant first) is set exactly when gray pixel i reaches
// the matrix entry at its row and column, both wrapped onto the matrix.
TEST(Screening, EveryPixelMeetsItsOwnThreshold) {
    BYTE gray[40];
    for (int i = 0; i < 40; ++i)
        gray[i] = BYTE(i * 37 + 11);
    struct Case {
        const BYTE* const* matrix;
        int n;
        LONG column, row;
    } const cases[] = {
        {g_Screen8Rows, SCREEN_SMALL, 0, 0},
        {g_Screen8Rows, SCREEN_SMALL, 5, 3},
        {g_Screen8Rows, SCREEN_SMALL, -13, -6},
        {g_Screen16Rows, SCREEN_LARGE, 9, 12},
        {g_Screen16Rows, SCREEN_LARGE, -2000000001, -2000000003},
        {g_Screen16Rows, SCREEN_LARGE, 2000000005, 7},
    };
    for (const Case& c : cases)
        for (LONG count = 1; count <= 40; ++count) {
            BYTE bits[5] = {0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
            ThresholdRow(gray, bits, c.column, c.row, count, c.matrix, c.n);
            const BYTE* thresholds = c.matrix[((c.row % c.n) + c.n) % c.n];
            for (LONG i = 0; i < count; ++i) {
                const bool set = (bits[i / 8] >> (7 - i % 8)) & 1;
                EXPECT_EQ(set, gray[i] >= thresholds[((c.column + i) % c.n + c.n) % c.n])
                    << c.column << "," << c.row << " count " << count << " pixel " << i;
            }
            if (count % 8) {
                EXPECT_EQ(bits[count / 8] & (0xFF >> (count % 8)), 0) << count;
            }
        }
}

// ---------------------------------------------------------------------------
// Whole jobs.

using PageItems = entrytest::PageTexts;

class PrintedImages : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartPrinter(); }

    template <typename Draw> std::vector<PageItems> Print(Draw draw) {
        return entrytest::PrintPageTexts(devmode->Public(), u"Images", draw);
    }

    static std::vector<std::string> Images(const PageItems& page) {
        std::vector<std::string> out;
        for (const std::string& c : page.commands)
            if (c.rfind("imt", 0) == 0 || c.rfind("imm", 0) == 0 || c.rfind("bmt", 0) == 0 ||
                c.rfind("bmm", 0) == 0)
                out.push_back(c);
        return out;
    }
};

TEST_F(PrintedImages, RasterBandsCarryThePageAsImages) {
    (*devmode)->lpGraphicsMode = 1;
    auto raster = Print([](HDC dc) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        PatBlt(dc, 100, 100, 64, 8, PATCOPY);
    });
    ASSERT_EQ(raster.size(), 1u);
    const auto images = Images(raster[0]);
    ASSERT_FALSE(images.empty()) << ::testing::PrintToString(raster[0].commands);
    // Each band is ANDed onto the page at the band's top; the blocks hold
    // exactly the bytes their heads announce.
    size_t inked = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const std::string& head = images[i];
        const auto space = head.rfind(' ');
        EXPECT_EQ(std::stoul(head.substr(space + 1)), raster[0].blocks[i].size()) << head;
        if (raster[0].blocks[i].find_first_not_of('\0') != std::string::npos) ++inked;
    }
    EXPECT_GE(inked, 1u);
    EXPECT_NE(std::find(raster[0].commands.begin(), raster[0].commands.end(), "rop 3 #88"),
              raster[0].commands.end());
    EXPECT_NE(std::find(raster[0].commands.begin(), raster[0].commands.end(), "mta 0 0"),
              raster[0].commands.end());
    // The same drawing in vector mode is one rectangle and no image.
    machine.reset();
    SetUp();
    (*devmode)->lpGraphicsMode = 2;
    auto vector = Print([](HDC dc) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        PatBlt(dc, 100, 100, 64, 8, PATCOPY);
    });
    ASSERT_EQ(vector.size(), 1u);
    EXPECT_TRUE(Images(vector[0]).empty());
    EXPECT_NE(std::find(vector[0].commands.begin(), vector[0].commands.end(), "rcr 100 100 65 9"),
              vector[0].commands.end());
}

TEST_F(PrintedImages, GrayImagesAtTheirOwnSizeAreScreened) {
    (*devmode)->lpGraphicsMode = 2;
    (*devmode)->lpDither = 4;
    (*devmode)->lpDitherType = 0;
    // 16 x 16 pixels of mid gray, 8 bits with a gray palette.
    BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, -16, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    RGBQUAD* colors = info->bmiColors;
    for (int i = 0; i < 256; ++i)
        colors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const Bytes bits(16 * 16, 128);
    auto pages = Print([&](HDC dc) {
        StretchDIBits(dc, 0, 0, 16, 16, 0, 0, 16, 16, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
        StretchDIBits(dc, 100, 0, 32, 32, 0, 0, 16, 16, bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
    });
    free(info);
    ASSERT_EQ(pages.size(), 1u);
    const auto images = Images(pages[0]);
    ASSERT_EQ(images.size(), 2u) << ::testing::PrintToString(pages[0].commands);
    // Gray 127 against the 16 x 16 screen: half the pixels set, in a pattern
    // that does not pack; the stretched copy stays 8 bits and packs.
    EXPECT_EQ(images[0], "imm 1 16 16 2 32");
    EXPECT_EQ(images[1], "bmt 8 16 16 32 32 16 32");
    size_t ones = 0;
    for (unsigned char b : pages[0].blocks[0])
        ones += size_t(__builtin_popcount(b));
    EXPECT_EQ(ones, 128u);
}

// PackBits rows back into bytes.
std::string Unpacked(const std::string& packed) {
    std::string out;
    for (size_t i = 0; i < packed.size();) {
        const int n = static_cast<signed char>(packed[i++]);
        if (n >= 0) {
            out += packed.substr(i, size_t(n) + 1);
            i += size_t(n) + 1;
        } else if (n != -128 && i < packed.size()) {
            out.append(size_t(1 - n), packed[i++]);
        }
    }
    return out;
}

// An image as it lands on the page: the position of its "mta", its head's
// sizes and its rows; a stretched image shows destination pixel d as image
// pixel d * width / destination width, as the device stretches.
struct PlacedImage {
    int x = 0, y = 0, width = 0, height = 0, destWidth = 0, destHeight = 0;
    std::string rows;
    bool Covers(int px, int py) const {
        return px >= x && py >= y && px < x + destWidth && py < y + destHeight;
    }
    BYTE At(int px, int py) const {
        const int sx = int((long long)(px - x) * width / destWidth);
        const int sy = int((long long)(py - y) * height / destHeight);
        return BYTE(rows[size_t(sy) * size_t(width) + size_t(sx)]);
    }
};

// The page's one 8-bit image.
PlacedImage OnlyImage(const PageItems& page) {
    PlacedImage image;
    size_t blocks = 0, found = 0;
    for (size_t i = 0; i < page.commands.size(); ++i) {
        const std::string& c = page.commands[i];
        const bool own = c.rfind("imt", 0) == 0 || c.rfind("imm", 0) == 0;
        if (!own && c.rfind("bmt", 0) != 0 && c.rfind("bmm", 0) != 0) continue;
        ++found;
        int bits = 0, n = 0;
        if (own)
            sscanf(c.c_str() + 4, "%d %d %d", &bits, &image.width, &image.height);
        else
            sscanf(c.c_str() + 4, "%d %d %d %d %d", &bits, &image.width, &image.height, &image.destWidth,
                   &image.destHeight);
        if (own) image.destWidth = image.width, image.destHeight = image.height;
        EXPECT_EQ(bits, 8) << c;
        if (i > 0) sscanf(page.commands[i - 1].c_str(), "mta %d %d%n", &image.x, &image.y, &n);
        EXPECT_GT(n, 0) << page.commands[i - 1];
        image.rows = c[2] == 't' ? Unpacked(page.blocks[blocks]) : page.blocks[blocks];
        ++blocks;
    }
    EXPECT_EQ(found, 1u) << ::testing::PrintToString(page.commands);
    EXPECT_EQ(image.rows.size(), size_t(image.width) * size_t(image.height));
    return image;
}

// An 8-bit image whose destination reaches beyond the page, at its own size
// or stretched either way, mirrored or not, goes out as its part on the
// page only, and that part shows on paper exactly as the same transfer
// drawn whole inside the page.
TEST_F(PrintedImages, AnImageBeyondThePageGoesOutAsItsShownPartOnly) {
    constexpr int kW = 24, kH = 20;
    BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    info->bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, -kH, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i)
        info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    Bytes bits(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            bits[size_t(y * kW + x)] = BYTE(x * 9 + y * 5 + 7);
    struct Case {
        const char* what;
        int x, y; // negative: from the page's right or bottom edge
        bool fromRight, fromBottom;
        int width, height; // negative: mirrored
    } const cases[] = {
        {"own size across the top-left corner", -10, -7, false, false, kW, kH},
        {"own size mirrored past the bottom edge", 30, -9, false, true, -kW, -kH},
        {"stretched up across the top-left corner", -100, -50, false, false, 7 * kW + 3, 5 * kH + 1},
        {"stretched up past the right and bottom edges", -61, -33, true, true, 9 * kW, 4 * kH + 3},
        {"stretched down past the left edge", -9, 40, false, false, kW / 2 + 1, kH / 3},
        {"stretched and mirrored across the right edge", -29, 10, true, false, -3 * kW - 1, -2 * kH},
    };
    constexpr int kInside = 300; // where the whole transfer fits on the page
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacedImage drawn[2];
        int pageWidth = 0, pageHeight = 0, dx = 0, dy = 0;
        for (int whole = 0; whole < 2; ++whole) {
            machine.reset();
            SetUp();
            (*devmode)->lpGraphicsMode = 2;
            (*devmode)->lpDitherType = 1; // gray images go out as they are
            auto pages = Print([&](HDC dc) {
                pageWidth = GetDeviceCaps(dc, HORZRES);
                pageHeight = GetDeviceCaps(dc, VERTRES);
                const int x = whole ? kInside : c.fromRight ? pageWidth + c.x : c.x;
                const int y = whole ? kInside : c.fromBottom ? pageHeight + c.y : c.y;
                if (!whole) dx = x - kInside, dy = y - kInside;
                StretchDIBits(dc, x, y, c.width, c.height, 0, 0, kW, kH, bits.data(), info, DIB_RGB_COLORS,
                              SRCCOPY);
            });
            ASSERT_EQ(pages.size(), 1u);
            drawn[whole] = OnlyImage(pages[0]);
        }
        const PlacedImage& part = drawn[0];
        const PlacedImage& whole = drawn[1];
        // The part is the whole, moved, cut to the page, at its own size.
        EXPECT_EQ(part.x, std::max(whole.x + dx, 0));
        EXPECT_EQ(part.y, std::max(whole.y + dy, 0));
        EXPECT_EQ(part.x + part.destWidth, std::min(whole.x + dx + whole.destWidth, pageWidth));
        EXPECT_EQ(part.y + part.destHeight, std::min(whole.y + dy + whole.destHeight, pageHeight));
        EXPECT_EQ(part.width, part.destWidth);
        EXPECT_EQ(part.height, part.destHeight);
        int wrong = 0;
        for (int py = part.y; py < part.y + part.destHeight; ++py)
            for (int px = part.x; px < part.x + part.destWidth; ++px)
                if (!whole.Covers(px - dx, py - dy) || part.At(px, py) != whole.At(px - dx, py - dy)) ++wrong;
        EXPECT_EQ(wrong, 0);
    }
    free(info);
}

} // namespace
