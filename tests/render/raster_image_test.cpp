// Raster images: PackBits rows, run tables and screening; and whole jobs in
// raster mode, whose bands go out as images, and in vector mode with
// screened gray images.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// ---------------------------------------------------------------------------
// Whole jobs.

using PageItems = entrytest::PageTexts;

class PrintedImages : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartPrinter(); }

    template <typename Draw> std::vector<PageItems> Print(Draw draw) {
        std::vector<PageItems> out;
        for (const jobreader::Page& page :
             entrytest::PrintDocument(devmode->Public(), u"Images", 1, [&](HDC dc, int) { draw(dc); }))
            out.push_back(entrytest::SplitPage(page));
        return out;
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

} // namespace
