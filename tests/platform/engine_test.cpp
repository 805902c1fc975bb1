// The graphics engine: engine bitmaps and their drawing, and printer device
// contexts driving a graphics library through the DDI as an application
// prints.
#include "platform/engine/surfaces.h"
#include "platform/gdi/printdc.h"
#include "tests/platform/support/parent_window.h"
#include "tests/support/memory_bitmap.h"
#include "tests/support/test_graphics.h"

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

HSURF NewBitmap(LONG cx, LONG cy, ULONG format) {
    return reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, format, BMF_TOPDOWN, nullptr));
}

ULONG Pixel(SURFOBJ* so, LONG x, LONG y) {
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta;
    if (so->iBitmapFormat == BMF_1BPP) return (row[x >> 3] >> (7 - (x & 7))) & 1;
    return row[x * 3] | row[x * 3 + 1] << 8 | ULONG(row[x * 3 + 2]) << 16;
}

TEST(EngineBitmap, RowsArePaddedToFourBytesAndTopDown) {
    struct Case {
        LONG cx;
        ULONG format;
        LONG delta;
    } cases[] = {{1, BMF_1BPP, 4},  {33, BMF_1BPP, 8},  {4960, BMF_1BPP, 620},
                 {1, BMF_24BPP, 4}, {5, BMF_24BPP, 16}, {4960, BMF_24BPP, 14880}};
    for (const Case& c : cases) {
        HSURF h = NewBitmap(c.cx, 3, c.format);
        SURFOBJ* so = EngLockSurface(h);
        ASSERT_NE(so, nullptr);
        EXPECT_EQ(so->lDelta, c.delta) << c.cx;
        EXPECT_EQ(so->pvScan0, so->pvBits);
        EXPECT_EQ(so->cjBits, ULONG(c.delta * 3));
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(h));
    }
    EXPECT_EQ(NewBitmap(0, 3, BMF_1BPP), nullptr);
    EXPECT_EQ(NewBitmap(3, 3, 99), nullptr);
}

TEST(EngineBitmap, EraseAndRasterOperations) {
    HSURF h = NewBitmap(16, 4, BMF_1BPP);
    SURFOBJ* so = EngLockSurface(h);
    RECTL all{0, 0, 16, 4};
    ASSERT_TRUE(EngEraseSurface(so, &all, 0xFFFFFFFF));
    EXPECT_EQ(Pixel(so, 15, 3), 1u);
    // BLACKNESS on a part; then the source ANDed onto a white target.
    RECTL part{2, 1, 5, 3};
    ASSERT_TRUE(
        EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &part, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(Pixel(so, 2, 1), 0u);
    EXPECT_EQ(Pixel(so, 4, 2), 0u);
    EXPECT_EQ(Pixel(so, 5, 2), 1u);
    EXPECT_EQ(Pixel(so, 2, 0), 1u);

    HSURF h24 = NewBitmap(16, 4, BMF_24BPP);
    SURFOBJ* dst = EngLockSurface(h24);
    ASSERT_TRUE(EngEraseSurface(dst, &all, 0xFFFFFFFF));
    POINTL origin{0, 0};
    ASSERT_TRUE(
        EngBitBlt(dst, so, nullptr, nullptr, nullptr, &all, &origin, nullptr, nullptr, nullptr, 0x8888));
    EXPECT_EQ(Pixel(dst, 3, 2), 0u);
    EXPECT_EQ(Pixel(dst, 7, 2), 0xFFFFFFu);
    // A stretched copy doubles the source.
    RECTL src{2, 1, 4, 2}, twice{0, 0, 4, 2};
    ASSERT_TRUE(EngEraseSurface(dst, &all, 0xFFFFFFFF));
    ASSERT_TRUE(EngStretchBltROP(dst, so, nullptr, nullptr, nullptr, nullptr, nullptr, &twice, &src, nullptr,
                                 COLORONCOLOR, nullptr, 0xCCCC));
    EXPECT_EQ(Pixel(dst, 3, 1), 0u);
    EXPECT_EQ(Pixel(dst, 4, 1), 0xFFFFFFu);
    EngUnlockSurface(dst);
    EngUnlockSurface(so);
    EngDeleteSurface(h24);
    EngDeleteSurface(h);
}

// Unstretched 1-bit transfers at every bit alignment of source and target,
// through a clip rectangle, against the raster operation
// worked out pixel by pixel (1 is white; the brush is solid black or white).
TEST(EngineBitmap, OneBitTransfersMatchTheRasterOperationAtEveryAlignment) {
    constexpr LONG kW = 45, kH = 6;
    HSURF hs = NewBitmap(kW, kH, BMF_1BPP), hd = NewBitmap(kW, kH, BMF_1BPP);
    SURFOBJ* src = EngLockSurface(hs);
    SURFOBJ* dst = EngLockSurface(hd);
    auto fill = [](SURFOBJ* so, unsigned seed) {
        for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
            for (LONG i = 0; i < so->lDelta; ++i)
                static_cast<BYTE*>(so->pvScan0)[y * so->lDelta + i] =
                    BYTE((i * 37 + y * 101 + seed) * 2654435761u >> 13);
    };
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = RECTL{2, 1, 40, 5};
    struct Case {
        ROP4 rop;
        ULONG brush;
    } cases[] = {{0xCCCC, 0}, {0x3333, 0},        {0x8888, 0}, {0xEEEE, 0},
                 {0x6666, 0}, {0xC0C0, 0xFFFFFF}, {0xC0C0, 0}};
    for (const Case& c : cases)
        for (LONG sx : {0, 3, 8, 13})
            for (LONG tx : {0, 5, 9}) {
                fill(src, 1);
                fill(dst, 2);
                std::vector<ULONG> before(kW * kH);
                for (LONG y = 0; y < kH; ++y)
                    for (LONG x = 0; x < kW; ++x)
                        before[y * kW + x] = Pixel(dst, x, y);
                BRUSHOBJ brush{};
                brush.iSolidColor = c.brush;
                RECTL target{tx, 0, tx + 30, kH};
                POINTL from{sx, 1};
                ASSERT_TRUE(EngBitBlt(dst, src, nullptr, &clip, nullptr, &target, &from, nullptr, &brush,
                                      nullptr, c.rop));
                for (LONG y = 0; y < kH; ++y)
                    for (LONG x = 0; x < kW; ++x) {
                        const LONG fx = x - tx + sx, fy = y + 1;
                        ULONG want = before[y * kW + x];
                        if (x >= tx && x < tx + 30 && fx < kW && fy < kH && x >= 2 && x < 40 && y >= 1 &&
                            y < 5) {
                            const ULONG p = c.brush ? 1 : 0, sBit = Pixel(src, fx, fy);
                            want = (c.rop >> (p * 4 + sBit * 2 + want)) & 1;
                        }
                        ASSERT_EQ(Pixel(dst, x, y), want)
                            << "rop " << std::hex << c.rop << std::dec << " source x " << sx << " target x "
                            << tx << " at " << x << "," << y;
                    }
            }
    EngUnlockSurface(dst);
    EngUnlockSurface(src);
    EngDeleteSurface(hd);
    EngDeleteSurface(hs);
}

// Every transfer drawn a row at a time against the same transfer drawn pixel
// by pixel: sources of every depth (and none) onto targets of every depth
// the engine writes, copy-like and other raster operations with a solid and
// a pattern brush, unstretched at several alignments, stretched, mirrored,
// reaching past the source and past the target, with no clip, a rectangle
// and overlapping rectangles.
TEST(EngineBitmap, RowTransfersMatchThePixelPath) {
    constexpr LONG kSw = 23, kSh = 9, kDw = 37, kDh = 11;
    auto scramble = [](SURFOBJ* so, unsigned seed) {
        auto* bytes = static_cast<BYTE*>(so->pvBits);
        for (ULONG i = 0; i < so->cjBits; ++i)
            bytes[i] = BYTE((i * 2654435761u + seed * 40503u) >> 11);
    };
    // Indexed sources translate through a table of their own colours.
    std::vector<ULONG> table(256);
    for (ULONG i = 0; i < table.size(); ++i)
        table[i] = (i * 0x9E3779B1u) & 0xFFFFFF;
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = ULONG(table.size());
    xlate.pulXlate = table.data();

    w32test::BrushPattern pattern;
    pattern.format = BMF_24BPP;
    pattern.width = 5;
    pattern.height = 3;
    for (int i = 0; i < 3 * 16; ++i)
        pattern.bits.push_back(BYTE(i * 83 + 7));
    BRUSHOBJ* patternBrush = w32test::NewPatternBrush(pattern, nullptr, nullptr);
    ASSERT_NE(patternBrush, nullptr);
    BRUSHOBJ solid{};
    solid.iSolidColor = 0x4080C0;

    CLIPOBJ* clips[] = {
        nullptr, w32test::NewRectClip({RECTL{3, 2, 30, 9}}),
        w32test::NewRectClip({RECTL{0, 0, 12, 6}, RECTL{8, 3, 33, 10}, RECTL{20, 1, 25, 11}})};
    struct Geometry {
        RECTL dest, source;
        bool unstretched; // drawn through EngBitBlt from the source's corner
    } geometries[] = {
        {{2, 1, 21, 9}, {3, 0, 22, 8}, true},     {{5, 0, 25, 9}, {0, 0, 20, 9}, true},
        {{9, 2, 29, 11}, {8, 1, 28, 10}, true},   {{0, 0, 30, 10}, {-4, -2, 26, 8}, true},
        {{1, 0, 36, 11}, {2, 1, 13, 7}, false},   {{4, 2, 14, 7}, {0, 0, 23, 9}, false},
        {{30, 10, 3, 1}, {1, 1, 20, 8}, false},   {{2, 1, 33, 9}, {20, 8, 1, 0}, false},
        {{-5, -3, 40, 14}, {0, 0, 23, 9}, false},
    };
    const BYTE rops[] = {0xCC, 0x33, 0x88, 0xEE, 0x66, 0xC0, 0xF0, 0x5A, 0xB8, 0x00, 0xFF, 0x55, 0xE2};
    const ULONG sources[] = {0, BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    const ULONG targets[] = {BMF_1BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP};
    for (ULONG sourceFormat : sources) {
        // Sources are bottom-up, targets top-down.
        HSURF hs =
            sourceFormat
                ? reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{kSw, kSh}, 0, sourceFormat, 0, nullptr))
                : nullptr;
        SURFOBJ* src = hs ? EngLockSurface(hs) : nullptr;
        if (src) scramble(src, sourceFormat);
        const bool indexed = sourceFormat == BMF_1BPP || sourceFormat == BMF_4BPP || sourceFormat == BMF_8BPP;
        for (ULONG targetFormat : targets) {
            HSURF ha = NewBitmap(kDw, kDh, targetFormat), hb = NewBitmap(kDw, kDh, targetFormat);
            SURFOBJ* byPixel = EngLockSurface(ha);
            SURFOBJ* byRow = EngLockSurface(hb);
            for (BYTE rop : rops) {
                if (!src && ((rop >> 2) & 0x33) != (rop & 0x33)) continue; // needs a source
                for (BRUSHOBJ* brush : {&solid, patternBrush})
                    for (const Geometry& g : geometries)
                        for (CLIPOBJ* clip : clips) {
                            scramble(byPixel, rop);
                            scramble(byRow, rop);
                            for (bool pixels : {true, false}) {
                                w32::engine::SetPixelTransfers(pixels);
                                SURFOBJ* target = pixels ? byPixel : byRow;
                                RECTL dest = g.dest, source = g.source;
                                POINTL from{g.source.left, g.source.top}, brushOrigin{3, 5};
                                XLATEOBJ* xlo = indexed && (rop & 1) ? &xlate : nullptr;
                                if (g.unstretched)
                                    ASSERT_TRUE(EngBitBlt(target, src, nullptr, clip, xlo, &dest, &from,
                                                          nullptr, brush, &brushOrigin,
                                                          ROP4(rop | rop << 8)));
                                else
                                    ASSERT_TRUE(EngStretchBltROP(target, src, nullptr, clip, xlo, nullptr,
                                                                 nullptr, &dest, &source, nullptr,
                                                                 COLORONCOLOR, brush, ROP4(rop | rop << 8)));
                            }
                            w32::engine::SetPixelTransfers(false);
                            ASSERT_EQ(std::memcmp(byPixel->pvBits, byRow->pvBits, byRow->cjBits), 0)
                                << "source format " << sourceFormat << " target format " << targetFormat
                                << " rop " << std::hex << int(rop) << std::dec << " brush "
                                << (brush == &solid ? "solid" : "pattern") << " geometry "
                                << (&g - geometries) << " clip "
                                << (std::find(clips, clips + 3, clip) - clips);
                        }
            }
            EngUnlockSurface(byRow);
            EngUnlockSurface(byPixel);
            EngDeleteSurface(hb);
            EngDeleteSurface(ha);
        }
        if (src) EngUnlockSurface(src);
        if (hs) EngDeleteSurface(hs);
    }
    for (CLIPOBJ* clip : clips)
        if (clip) w32test::DeleteClip(clip);
    w32test::DeleteBrush(patternBrush);
}

// HALFTONE onto a 1-bit target: a plain grey lights in every 8 x 8 cell
// (counted from the halftone origin) as many white pixels as its grey asks,
// black and white stay solid, and the row path matches the pixel path for
// every source depth, stretched and mirrored; other stretch modes and other
// targets take the nearest colour.
TEST(EngineBitmap, HalftoneGivesOneBitTargetsTheirGreysAsDotDensity) {
    constexpr LONG kW = 48, kH = 32;
    HSURF hs = NewBitmap(kW, kH, BMF_24BPP);
    SURFOBJ* src = EngLockSurface(hs);
    auto paint = [&](BYTE grey) {
        for (LONG y = 0; y < kH; ++y)
            std::memset(static_cast<BYTE*>(src->pvScan0) + y * src->lDelta, grey, size_t(kW) * 3);
    };
    HSURF hd = NewBitmap(kW, kH, BMF_1BPP), hc = NewBitmap(kW, kH, BMF_24BPP);
    SURFOBJ* dst = EngLockSurface(hd);
    SURFOBJ* colour = EngLockSurface(hc);
    RECTL all{0, 0, kW, kH};
    for (BYTE grey : {0, 1, 40, 120, 128, 130, 150, 200, 254, 255})
        for (POINTL origin : {POINTL{0, 0}, POINTL{3, 5}}) {
            paint(grey);
            ASSERT_TRUE(EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, &origin, &all, &all,
                                      nullptr, HALFTONE));
            const LONG want = (grey * 64 + 127) / 255;
            for (LONG cy = origin.y; cy + 8 <= kH; cy += 8)
                for (LONG cx = origin.x; cx + 8 <= kW; cx += 8) {
                    LONG white = 0;
                    for (LONG y = cy; y < cy + 8; ++y)
                        for (LONG x = cx; x < cx + 8; ++x)
                            white += LONG(Pixel(dst, x, y));
                    ASSERT_EQ(white, want) << "grey " << int(grey) << " cell " << cx << "," << cy;
                }
            ASSERT_TRUE(EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, &origin, &all, &all,
                                      nullptr, COLORONCOLOR));
            EXPECT_EQ(Pixel(dst, 5, 5), grey >= 128 ? 1u : 0u) << "nearest colour, grey " << int(grey);
            ASSERT_TRUE(EngStretchBlt(colour, src, nullptr, nullptr, nullptr, nullptr, &origin, &all, &all,
                                      nullptr, HALFTONE));
            EXPECT_EQ(Pixel(colour, 5, 5), grey * 0x010101u) << "a colour target keeps the colour";
        }

    // Sources of every depth, scrambled, through the row and the pixel path.
    const RECTL dests[] = {{0, 0, kW, kH}, {3, 2, 45, 31}, {40, 30, 2, 1}, {-5, -3, 50, 40}};
    for (ULONG format : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_24BPP, BMF_32BPP}) {
        HSURF hx = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{19, 13}, 0, format, 0, nullptr));
        SURFOBJ* any = EngLockSurface(hx);
        auto* bytes = static_cast<BYTE*>(any->pvBits);
        for (ULONG i = 0; i < any->cjBits; ++i)
            bytes[i] = BYTE((i * 2654435761u + format * 40503u) >> 11);
        RECTL from{1, 1, 18, 12};
        for (const RECTL& dest : dests) {
            std::vector<BYTE> pictures[2];
            for (bool pixels : {true, false}) {
                std::memset(dst->pvBits, 0x5A, dst->cjBits);
                w32::engine::SetPixelTransfers(pixels);
                RECTL to = dest;
                POINTL origin{1, 2};
                ASSERT_TRUE(EngStretchBlt(dst, any, nullptr, nullptr, nullptr, nullptr, &origin, &to, &from,
                                          nullptr, HALFTONE));
                pictures[pixels].assign(static_cast<BYTE*>(dst->pvBits),
                                        static_cast<BYTE*>(dst->pvBits) + dst->cjBits);
            }
            w32::engine::SetPixelTransfers(false);
            EXPECT_EQ(pictures[0], pictures[1])
                << "format " << format << " dest " << dest.left << "," << dest.top;
        }
        EngUnlockSurface(any);
        EngDeleteSurface(hx);
    }
    EngUnlockSurface(colour);
    EngUnlockSurface(dst);
    EngUnlockSurface(src);
    EngDeleteSurface(hc);
    EngDeleteSurface(hd);
    EngDeleteSurface(hs);
}

TEST(EngineSurface, DeviceSurfacesAssociateWithTheirDevice) {
    HSURF h = EngCreateDeviceSurface(nullptr, SIZEL{10, 20}, BMF_24BPP);
    ASSERT_NE(h, nullptr);
    SURFOBJ* so = EngLockSurface(h);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->pvBits, nullptr);
    EXPECT_FALSE(EngAssociateSurface(h, nullptr, HOOK_BITBLT));
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(h));
    EXPECT_FALSE(EngDeleteSurface(h));
    EXPECT_EQ(EngCreateDeviceSurface(nullptr, SIZEL{0, 20}, BMF_24BPP), nullptr);
}

TEST(EnginePalette, IndexedPalettesNeedTheirColours) {
    ULONG bw[2] = {0x000000, 0xFFFFFF};
    HPALETTE p = EngCreatePalette(PAL_INDEXED, 2, bw, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(EngDeletePalette(p));
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, nullptr, 0, 0, 0), nullptr);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_TRUE(EngDeletePalette(rgb));
}

// The header and colour table of a 1-bit DIB of black and white.
struct OneBitDib {
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
};

OneBitDib OneBitHeader(LONG width, LONG height) {
    OneBitDib info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    return info;
}

// A printer of the test graphics library on the machine.
class PrinterDcTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::AddTestGraphicsDriver(u"QR Test Graphics"));
        // The same library as the configuration library of a second driver:
        // its printer hears the document events.
        ASSERT_TRUE(w32test::AddTestGraphicsDriver(u"QR Test Graphics Events", u"TESTGFX.DLL"));
        ASSERT_TRUE(w32test::AddTestGraphicsPrinter(u"Test", u"QR Test Graphics"));
        ASSERT_TRUE(w32test::AddTestGraphicsPrinter(u"TestEvents", u"QR Test Graphics Events"));
        HMODULE lib = LoadLibraryW((w32test::DriverDirectory() + u"TESTGFX.DLL").c_str());
        ASSERT_NE(lib, nullptr);
        takeLog_ = reinterpret_cast<const char* (*)()>(GetProcAddress(lib, "TestGfxTakeLog"));
        ASSERT_NE(takeLog_, nullptr);
        failEvent_ = reinterpret_cast<void (*)(int)>(GetProcAddress(lib, "TestGfxFailEvent"));
        ASSERT_NE(failEvent_, nullptr);
        failEvent_(0);
        decline_ = reinterpret_cast<void (*)(const char*)>(GetProcAddress(lib, "TestGfxDecline"));
        ASSERT_NE(decline_, nullptr);
        decline_("");
        takeLog_();
        lib_ = lib;
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    std::string Log() { return takeLog_(); }
    // A DC of the test printer on the first page of a document, clipped to
    // clip unless it is empty; null when any step fails.
    HDC OpenPage(const DEVMODEW* dm, const RECT& clip) {
        HDC dc = CreateDCW(nullptr, u"Test", nullptr, dm);
        DOCINFOW di{sizeof di, u"Page", nullptr, nullptr, 0};
        if (dc && (StartDocW(dc, &di) <= 0 || StartPage(dc) != 1)) {
            DeleteDC(dc);
            return nullptr;
        }
        if (dc && clip.right > clip.left) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        return dc;
    }

    HMODULE lib_ = nullptr;
    const char* (*takeLog_)() = nullptr;
    void (*failEvent_)(int) = nullptr;
    void (*decline_)(const char*) = nullptr;
};

TEST_F(PrinterDcTest, ADocumentRunsTheDdiInTheEnginesOrder) {
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(Log(), "EnablePDEV\nCompletePDEV\nEnableSurface\n");
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 100);
    DOCINFOW di{sizeof di, u"Doc", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    EXPECT_EQ(StartPage(dc), 1);
    EXPECT_EQ(StartPage(dc), SP_ERROR); // a page is open
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    EXPECT_EQ(Log(), "StartDoc Doc " + std::to_string(job) +
                         "\nStartPage\nSendPage\nStartPage\nSendPage\nEndDoc 0\n");
    char in[4] = {1, 2, 3, 4}, out[4] = {};
    EXPECT_EQ(ExtEscape(dc, 0x6fffff00, 4, in, 4, out), 0x6fffff04);
    EXPECT_EQ(std::memcmp(in, out, 4), 0);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(Log(),
              "Escape " + std::to_string(0x6fffff00) + "\nDisableSurface\nDisablePDEV\nDisableDriver\n");
    std::string expectedRows = "rows";
    for (int i = 0; i < 100; ++i)
        expectedRows += " 0";
    EXPECT_EQ(w32test::PortBytes(u"Test"), "doc Doc\n" + expectedRows + "\n" + expectedRows + "\nend\n");
}

TEST_F(PrinterDcTest, ABandedPageIsReplayedForEveryBand) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmPrintQuality = 1; // the test library's banded page
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Bands", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_EQ(StartPage(dc), 1);
    Log();
    // Rows 25 to 34 black across 4 pixels: they straddle the first two bands.
    auto* pdc = w32::gdi::FromHandle(dc);
    ASSERT_TRUE(w32::gdi::Draw(pdc, [](SURFOBJ* band, POINTL origin) {
        RECTL r{10 - origin.x, 25 - origin.y, 14 - origin.x, 35 - origin.y};
        EngBitBlt(band, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0);
    }));
    ASSERT_EQ(EndPage(dc), 1);
    EXPECT_EQ(Log(), "StartBanding\nNextBand 0\nNextBand 30\nNextBand 60\nNextBand 90\n");
    ASSERT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    std::string bytes = w32test::PortBytes(u"Test");
    std::string band1 = "rows";
    for (int y = 0; y < 30; ++y)
        band1 += y >= 25 ? " 4" : " 0";
    std::string band2 = "rows";
    for (int y = 30; y < 60; ++y)
        band2 += y < 35 ? " 4" : " 0";
    EXPECT_NE(bytes.find(band1 + "\n" + band2 + "\n"), std::string::npos) << bytes;
    std::string last = "rows";
    for (int y = 90; y < 100; ++y)
        last += " 0";
    EXPECT_NE(bytes.find("\n" + last + "\nend\n"), std::string::npos);
}

// A transfer the engine stretches before it combines it (any raster
// operation but a plain copy) is stretched band by band: each band gets only
// the rows of the image that fall on it and inside the clip, and a band the
// image misses gets no call.
TEST_F(PrinterDcTest, ABandedStretchTakesOnlyTheRowsOfEachBand) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmPrintQuality = 1; // bands of 30 rows of a 100-row page
    // A white 1-bit image of 4 x 10 pixels, inverted and stretched to 40 x 100.
    const OneBitDib info = OneBitHeader(4, 10);
    const std::vector<BYTE> bits(4 * 10, 0xFF);
    struct Case {
        RECT clip; // empty: none
        std::string calls;
        std::vector<int> blackRows; // [first, end) of the rows drawn black
    } cases[] = {
        {{0, 0, 0, 0},
         "BitBlt source 40x30 to 10,0,50,30 clip 0,0,100,30\nNextBand 0\n"
         "BitBlt source 40x30 to 10,0,50,30 clip 0,0,100,30\nNextBand 30\n"
         "BitBlt source 40x30 to 10,0,50,30 clip 0,0,100,30\nNextBand 60\n"
         "BitBlt source 40x10 to 10,0,50,10 clip 0,0,100,10\nNextBand 90\n",
         {0, 100}},
        {{0, 20, 100, 50},
         "BitBlt source 40x10 to 10,20,50,30 clip 0,20,100,30\nNextBand 0\n"
         "BitBlt source 40x20 to 10,0,50,20 clip 0,0,100,20\nNextBand 30\n"
         "NextBand 60\nNextBand 90\n",
         {20, 50}},
    };
    for (const Case& c : cases) {
        HDC dc = OpenPage(&dm, c.clip);
        ASSERT_NE(dc, nullptr);
        ASSERT_EQ(StretchDIBits(dc, 10, 0, 40, 100, 0, 0, 4, 10, bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, NOTSRCCOPY),
                  10);
        Log();
        ASSERT_EQ(EndPage(dc), 1);
        std::string calls;
        const std::string log = Log();
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at + 1);
            if (line.rfind("BitBlt", 0) == 0 || line.rfind("NextBand", 0) == 0) calls += line;
            at = end + 1;
        }
        EXPECT_EQ(calls, c.calls) << c.clip.top;
        ASSERT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        std::string rows;
        for (int y = 0; y < 100; ++y)
            rows += (y % 30 == 0 ? "rows " : " ") +
                    std::to_string(y >= c.blackRows[0] && y < c.blackRows[1] ? 40 : 0) +
                    (y % 30 == 29 || y == 99 ? "\n" : "");
        EXPECT_NE(w32test::PortBytes(u"Test").find(rows), std::string::npos) << c.clip.top;
    }
}

// The clip a driver is handed for a DIB or a pattern: none (trivial) only
// while the destination lies on the surface (100 x 100 pixels), else the
// surface's rectangle; a DC clip that reaches beyond the surface is cut to
// it, and one wholly beside it draws nothing.
TEST_F(PrinterDcTest, TransfersBeyondTheSurfaceAreClippedToIt) {
    const OneBitDib info = OneBitHeader(20, 10);
    const std::vector<BYTE> bits(4 * 10, 0x5A);
    struct Case {
        const char* what;
        RECT dcClip; // empty: none
        bool pattern;
        int x, y;
        std::string call; // empty: none
    } const cases[] = {
        {"a DIB on the surface", {}, false, 40, 40, "BitBlt source 20x10 to 40,40,60,50 trivial"},
        {"a DIB past the right edge",
         {},
         false,
         90,
         40,
         "BitBlt source 20x10 to 90,40,110,50 clip 0,0,100,100"},
        {"a DIB above the top", {}, false, 10, -5, "BitBlt source 20x10 to 10,-5,30,5 clip 0,0,100,100"},
        {"a DC clip beyond the surface",
         {10, 10, 200, 50},
         false,
         40,
         40,
         "BitBlt source 20x10 to 40,40,60,50 clip 10,10,100,50"},
        {"a DC clip beside the surface", {150, 10, 200, 50}, false, 140, 40, ""},
        {"a pattern on the surface", {}, true, 40, 40, ""},
        {"a pattern past the bottom edge", {}, true, 40, 95, "BitBlt clip 0,0,100,100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HDC dc = OpenPage(nullptr, c.dcClip);
        ASSERT_NE(dc, nullptr);
        Log();
        if (c.pattern)
            EXPECT_TRUE(PatBlt(dc, c.x, c.y, 20, 10, BLACKNESS));
        else
            EXPECT_EQ(StretchDIBits(dc, c.x, c.y, 20, 10, 0, 0, 20, 10, bits.data(),
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
                      10);
        const std::string log = Log();
        EXPECT_EQ(log, c.call.empty() ? "" : c.call + "\n");
        ASSERT_EQ(EndPage(dc), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
    }
}

// A hatch keeps the page's brush origin from band to band: the lines of a
// horizontal hatch lie on every eighth row of the page, across the seams of
// its 30-row bands.
TEST_F(PrinterDcTest, AHatchRunsOnAcrossTheBands) {
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmPrintQuality = 1;
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Hatch", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_EQ(StartPage(dc), 1);
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, hatch);
    ASSERT_TRUE(PatBlt(dc, 0, 0, 100, 100, PATCOPY));
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    SelectObject(dc, old);
    DeleteObject(hatch);
    DeleteDC(dc);
    std::string rows;
    for (int y = 0; y < 100; ++y)
        rows += (y % 30 == 0 ? "rows " : " ") + std::to_string(y % 8 == 3 ? 100 : 0) +
                (y % 30 == 29 || y == 99 ? "\n" : "");
    EXPECT_NE(w32test::PortBytes(u"Test").find(rows), std::string::npos) << w32test::PortBytes(u"Test");
}

// A stretched DIB reaches the engine in the DC's stretch mode: on the test
// printer's 1-bit page a mid grey doubled in size is halftoned in the mode
// HALFTONE (half of each row of every 8 x 8 cell black) and takes the
// nearest colour, white, in the others.
TEST_F(PrinterDcTest, AStretchedDibIsDrawnInTheDcsStretchMode) {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{{sizeof(BITMAPINFOHEADER), 8, 8, 1, 8, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {128, 128, 128, 0}}};
    const std::vector<BYTE> bits(8 * 8, 1);
    for (int mode : {BLACKONWHITE, COLORONCOLOR, HALFTONE}) {
        HDC dc = CreateDCW(nullptr, u"Test", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW di{sizeof di, u"Stretch", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(dc, &di), 0);
        ASSERT_EQ(StartPage(dc), 1);
        EXPECT_NE(SetStretchBltMode(dc, mode), 0);
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 16, 16, 0, 0, 8, 8, bits.data(),
                                reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
                  8);
        ASSERT_EQ(EndPage(dc), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        std::string rows = "rows";
        for (int y = 0; y < 100; ++y)
            rows += y < 16 && mode == HALFTONE ? " 8" : " 0";
        const std::string job = w32test::PortBytes(u"Test");
        const size_t last = job.rfind("rows");
        ASSERT_NE(last, std::string::npos);
        EXPECT_EQ(job.substr(last, job.find('\n', last) - last), rows) << "mode " << mode;
    }
}

TEST_F(PrinterDcTest, AbortDocEndsTheDocumentWithTheAbortFlag) {
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW di{sizeof di, u"Gone", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &di), 0);
    ASSERT_EQ(StartPage(dc), 1);
    Log();
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(Log(), "EndDoc 1\n");
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
    auto jobs = w32test::Jobs(u"Test");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Aborted);
}

// The configuration library hears each step of the application's printing
// where the engine reports it: before the graphics library's calls of the
// step (after them for the two POST events), and a -1 fails the step before
// the graphics library is called.
TEST_F(PrinterDcTest, DocumentEventsComeAroundTheDdiCalls) {
    HDC dc = CreateDCW(nullptr, u"TestEvents", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(Log(), "Event 1\nEnablePDEV\nCompletePDEV\nEnableSurface\nEvent 2\n");
    DOCINFOW di{sizeof di, u"Doc", nullptr, nullptr, 0};
    int job = StartDocW(dc, &di);
    ASSERT_GT(job, 0);
    EXPECT_EQ(Log(), "Event 5\nStartDoc Doc " + std::to_string(job) + "\nEvent 13\n");
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    EXPECT_EQ(Log(), "Event 6\nStartPage\nEvent 7\nSendPage\n");
    ASSERT_EQ(EndDoc(dc), 1);
    EXPECT_EQ(Log(), "Event 8\nEndDoc 0\nEvent 12\n");
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    EXPECT_EQ(Log(), "Event 3\nEnablePDEV\nResetPDEV\nDisableSurface\nDisablePDEV\nCompletePDEV\n"
                     "EnableSurface\nEvent 4\n");
    ASSERT_GT(StartDocW(dc, &di), 0);
    Log();
    EXPECT_EQ(AbortDoc(dc), 1);
    EXPECT_EQ(Log(), "Event 9\nEndDoc 1\n");

    failEvent_(5); // the document must not start
    EXPECT_EQ(StartDocW(dc, &di), SP_ERROR);
    EXPECT_EQ(Log(), "Event 5\n");
    EXPECT_EQ(w32test::Jobs(u"TestEvents").size(), 2u) << "no job for the refused document";
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_EQ(Log(), "Event 10\nDisableSurface\nDisablePDEV\nDisableDriver\n");

    failEvent_(1); // the DC must not be made
    EXPECT_EQ(CreateDCW(nullptr, u"TestEvents", nullptr, nullptr), nullptr);
    EXPECT_EQ(Log(), "Event 1\nDisableDriver\n");
    failEvent_(0);
}

// A DEVMODE whose public part is smaller than the oldest layout (which ends
// with dmCollate, 102 bytes) is refused before the driver or its
// configuration library sees any of it; the oldest layout and later ones
// make a DC.
TEST_F(PrinterDcTest, DevmodesSmallerThanTheOldestLayoutAreRefused) {
    HDC dc = CreateDCW(nullptr, u"TestEvents", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    Log();
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + 64, 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(bytes.data());
    dm->dmSpecVersion = DM_SPECVERSION;
    struct Case {
        WORD size;
        WORD extra;
        bool accepted;
    };
    for (const Case& c : {Case{0, 0, false}, Case{8, 0, false}, Case{8, 64, false}, Case{71, 0, false},
                          Case{101, 0, false}, Case{102, 0, true}, Case{220, 0, true}, Case{220, 64, true}}) {
        SCOPED_TRACE(c.size);
        dm->dmSize = c.size;
        dm->dmDriverExtra = c.extra;
        SetLastError(0);
        HDC made = CreateDCW(nullptr, u"TestEvents", nullptr, dm);
        EXPECT_EQ(made != nullptr, c.accepted);
        if (made) DeleteDC(made);
        SetLastError(0);
        EXPECT_EQ(ResetDCW(dc, dm) == dc, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
            EXPECT_EQ(Log(), "") << "neither library heard of it";
        }
        Log();
    }
    DeleteDC(dc);
}

// GDI answers RASTERCAPS itself (bit-block transfers, DIBs, stretching,
// and banding for a banded surface) whatever the driver put in flRaster;
// TEXTCAPS is the driver's flTextCaps.
TEST_F(PrinterDcTest, RasterAndTextCapabilities) {
    const int always = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                       RC_STRETCHBLT | RC_FLOODFILL | RC_STRETCHDIB | RC_OP_DX_OUTPUT;
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmSpecVersion = DM_SPECVERSION;
    for (bool banded : {false, true}) {
        SCOPED_TRACE(banded);
        dm.dmPrintQuality = banded ? 1 : 0;
        HDC dc = CreateDCW(nullptr, u"Test", nullptr, &dm);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS), always | (banded ? RC_BANDING : 0));
        EXPECT_EQ(GetDeviceCaps(dc, TEXTCAPS), 0x0808);
        DeleteDC(dc);
    }
}

// On a DC of any kind, the pen, brush and font it holds are not deleted, also
// after a second DC has selected them and let go again; when the DC ends
// they stay alive, and are deleted then.
TEST_F(PrinterDcTest, ObjectsADcHoldsAreDeletedOnlyOnceNoDcHoldsThem) {
    HWND window = platformtest::MakeParentWindow(u"HeldObjects", DefWindowProcW, 60, 40);
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* kind;
        std::function<HDC()> open;
        std::function<BOOL(HDC)> close;
    };
    const Case cases[] = {
        {"printer", [] { return CreateDCW(nullptr, u"Test", nullptr, nullptr); }, DeleteDC},
        {"memory", [] { return CreateCompatibleDC(nullptr); }, DeleteDC},
        {"screen", [] { return GetDC(nullptr); }, [](HDC d) { return BOOL(ReleaseDC(nullptr, d)); }},
        {"window", [window] { return GetDC(window); },
         [window](HDC d) { return BOOL(ReleaseDC(window, d)); }},
    };
    LOGFONTW lf{};
    lf.lfHeight = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HDC dc = c.open();
        ASSERT_NE(dc, nullptr);
        const HGDIOBJ objects[] = {CreatePen(PS_SOLID, 40, 0), CreateSolidBrush(0x0000FF),
                                   CreateFontIndirectW(&lf)};
        HDC other = CreateCompatibleDC(nullptr);
        for (HGDIOBJ o : objects) {
            ASSERT_NE(o, nullptr);
            ASSERT_NE(SelectObject(dc, o), nullptr);
            SelectObject(other, SelectObject(other, o));
            EXPECT_FALSE(DeleteObject(o));
        }
        DeleteDC(other);
        EXPECT_TRUE(c.close(dc));
        for (HGDIOBJ o : objects)
            EXPECT_TRUE(DeleteObject(o));
    }
    DestroyWindow(window);
}

TEST_F(PrinterDcTest, UnknownPrintersAndBadHandlesFail) {
    SetLastError(0);
    EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(StartPage(reinterpret_cast<HDC>(this)), SP_ERROR);
    EXPECT_FALSE(DeleteDC(nullptr));
}

} // namespace

// Figures on the test printer: the path calls the engine makes for them.
class PrinterPathsTest : public PrinterDcTest {
  protected:
    HDC Open(bool banded) {
        DEVMODEW dm{};
        dm.dmSize = sizeof dm;
        dm.dmSpecVersion = DM_SPECVERSION;
        dm.dmPrintQuality = banded ? 1 : 0;
        HDC dc = CreateDCW(nullptr, u"Test", nullptr, &dm);
        DOCINFOW di{sizeof di, u"Paths", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &di), 0);
        EXPECT_EQ(StartPage(dc), 1);
        Log();
        return dc;
    }
    // The log of the page's path and transfer calls, and the band starts.
    std::string Close(HDC dc) {
        EXPECT_EQ(EndPage(dc), 1);
        std::string log = Log();
        EndDoc(dc);
        DeleteDC(dc);
        std::string kept;
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            at = end + 1;
            if (line.find("Path") != std::string::npos || line.rfind("BitBlt", 0) == 0 ||
                line.rfind("NextBand", 0) == 0)
                kept += line + "\n";
        }
        return kept;
    }
    // Each call as its name and what its path holds: "B" curves, "L" lines
    // only; then "winding" and "wide" when the call says so.
    static std::string Shapes(const std::string& log) {
        std::string out;
        for (size_t at = 0; at < log.size();) {
            const size_t end = log.find('\n', at);
            const std::string line = log.substr(at, end - at);
            at = end + 1;
            const std::string name = line.substr(0, line.find(' '));
            out += name;
            if (name != "BitBlt" && name != "NextBand")
                out += line.find(" B") != std::string::npos ? " B" : " L";
            if (line.find(" winding") != std::string::npos) out += " winding";
            if (line.find(" wide") != std::string::npos) out += " wide";
            out += "\n";
        }
        return out;
    }
};

TEST_F(PrinterPathsTest, CurvesReachTheDriverAsBezierRuns) {
    struct Case {
        const char* name;
        std::function<BOOL(HDC)> draw;
        const char* log;
    };
    // The box 10, 20 to 51, 41 outlined: the ellipse of centre (30, 30) and
    // radii 20 and 10 (the last row and column are the outline's).
    const Case kCases[] = {
        {"ellipse", [](HDC dc) { return Ellipse(dc, 10, 20, 51, 41); },
         "StrokeAndFillPath ML0 B12. y20,40 trivial\n"},
        {"quarter arc", [](HDC dc) { return Arc(dc, 10, 20, 51, 41, 60, 30, 30, 0); },
         "StrokePath ML0 B3 y20,30 trivial\n"},
        {"half chord", [](HDC dc) { return Chord(dc, 10, 20, 51, 41, 60, 30, 0, 30); },
         "StrokeAndFillPath ML0 B6. y20,30 trivial\n"},
        {"quarter pie", [](HDC dc) { return Pie(dc, 10, 20, 51, 41, 30, 90, 60, 30); },
         "StrokeAndFillPath ML1 B3. y30,40 trivial\n"},
        {"round rectangle", [](HDC dc) { return RoundRect(dc, 10, 20, 51, 41, 8, 6); },
         "StrokeAndFillPath ML0 L1 B3 L1 B3 L1 B3 L1 B3. y20,40 trivial\n"},
    };
    for (const Case& c : kCases) {
        HDC dc = Open(false);
        EXPECT_TRUE(c.draw(dc)) << c.name;
        EXPECT_EQ(Close(dc), c.log) << c.name;
    }
}

// When the driver declines, the engine hands the figure on in simpler
// forms: curves as lines, a stroke-and-fill as a fill and a stroke, a wide
// line as the area it covers (filled under the winding rule), and at last
// the rows of pixels through a transfer.
TEST_F(PrinterPathsTest, DeclinedPathsAreHandedOnInSimplerForms) {
    struct Case {
        const char* declined;
        int penWidth;
        const char* calls;
    };
    const Case kCases[] = {
        {"", 6, "StrokeAndFillPath B wide\n"},
        {"curves", 1, "StrokeAndFillPath B\nStrokeAndFillPath L\n"},
        {"wide", 6,
         "StrokeAndFillPath B wide\nStrokeAndFillPath L wide\nFillPath B\nStrokePath B wide\n"
         "StrokePath L wide\nFillPath L winding\n"},
        {"strokefill", 1, "StrokeAndFillPath B\nStrokeAndFillPath L\nFillPath B\nStrokePath B\n"},
        {"strokefill fill stroke", 1,
         "StrokeAndFillPath B\nStrokeAndFillPath L\nFillPath B\nFillPath L\nBitBlt\nStrokePath B\n"
         "StrokePath L\nBitBlt\n"},
    };
    for (const Case& c : kCases) {
        decline_(c.declined);
        HDC dc = Open(false);
        HPEN pen = CreatePen(PS_SOLID, c.penWidth, 0);
        HGDIOBJ old = SelectObject(dc, pen);
        EXPECT_TRUE(Ellipse(dc, 10, 20, 50, 40)) << c.declined;
        SelectObject(dc, old);
        DeleteObject(pen);
        EXPECT_EQ(Shapes(Close(dc)), c.calls) << c.declined;
    }
    decline_("");
}

// A line the driver declines is painted where a memory DC paints it: the
// line runs through the centres of the pixels its points name, wide (the
// area it covers) or thin (its pixels). The outline of a rectangle reaches
// the same rows and columns on both, and its straight sides cover the same
// pixels (the corners aside: the engine joins a wide line round, a memory DC
// square).
TEST_F(PrinterPathsTest, DeclinedLinesArePaintedWhereAMemoryDcPaintsThem) {
    struct Case {
        int penWidth;
        const char* declined;
    };
    const Case kCases[] = {
        {9, "strokefill wide fill"}, {6, "strokefill wide fill"}, {1, "strokefill stroke"}};
    const RECT box{20, 20, 60, 50};
    auto outline = [&box](HDC dc, int width) {
        HPEN pen = CreatePen(PS_SOLID, width, 0);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        EXPECT_TRUE(Rectangle(dc, box.left, box.top, box.right, box.bottom));
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    };
    // "columns l,r rows t,b" of the black pixels, then the black pixels of
    // each row between the corners.
    auto describe = [&box](RECTL bounds, const std::vector<int>& rows, int width) {
        std::string out = "columns " + std::to_string(bounds.left) + "," + std::to_string(bounds.right) +
                          " rows " + std::to_string(bounds.top) + "," + std::to_string(bounds.bottom) + ":";
        for (LONG y = box.top + width; y < box.bottom - 1 - width; ++y)
            out += " " + std::to_string(rows[size_t(y)]);
        return out;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.penWidth);
        drawing::MemoryBitmap memory(100, 100);
        const RECT all{0, 0, 100, 100};
        FillRect(memory.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        outline(memory.dc, c.penWidth);
        RECTL painted{100, 100, 0, 0};
        std::vector<int> memoryRows(100, 0);
        for (LONG y = 0; y < 100; ++y)
            for (LONG x = 0; x < 100; ++x) {
                if (GetPixel(memory.dc, x, y) != 0) continue;
                ++memoryRows[size_t(y)];
                painted = RECTL{std::min(painted.left, x), std::min(painted.top, y),
                                std::max(painted.right, x + 1), std::max(painted.bottom, y + 1)};
            }

        decline_(c.declined);
        HDC dc = Open(false);
        outline(dc, c.penWidth);
        const std::string log = Close(dc);
        // The transfer of the covered rows is clipped to them: its bounds
        // are the columns and rows painted.
        const size_t clip = log.find("BitBlt clip ");
        ASSERT_NE(clip, std::string::npos) << log;
        RECTL transferred{};
        ASSERT_EQ(std::sscanf(log.c_str() + clip, "BitBlt clip %ld,%ld,%ld,%ld", &transferred.left,
                              &transferred.top, &transferred.right, &transferred.bottom),
                  4);
        const std::string job = w32test::PortBytes(u"Test");
        const size_t page = job.rfind("rows");
        ASSERT_NE(page, std::string::npos);
        std::vector<int> pageRows;
        std::istringstream counts(job.substr(page + 4, job.find('\n', page) - page - 4));
        for (int n = 0; counts >> n;)
            pageRows.push_back(n);
        ASSERT_EQ(pageRows.size(), 100u);
        EXPECT_EQ(describe(transferred, pageRows, c.penWidth), describe(painted, memoryRows, c.penWidth));
    }
    decline_("");
}

// A DC's path ends with the DC. The next DC, to which the allocator mostly
// hands the dead DC's memory, starts without one whether the DC before it
// was deleted inside its bracket or after its EndPath: its lines outside a
// bracket are drawn at once, and StrokeAndFillPath without a path of its
// own fails and draws nothing. So on printer DCs and on memory DCs.
TEST_F(PrinterPathsTest, APathEndsWithItsDc) {
    auto leavePath = [](HDC dc, bool ended) {
        ASSERT_TRUE(BeginPath(dc));
        MoveToEx(dc, 10, 10, nullptr);
        const POINT figure[] = {{40, 10}, {40, 30}};
        ASSERT_TRUE(PolylineTo(dc, figure, 2));
        if (ended) {
            ASSERT_TRUE(CloseFigure(dc));
            ASSERT_TRUE(EndPath(dc));
        }
        ASSERT_TRUE(DeleteDC(dc));
    };
    // A line outside a bracket, then a StrokeAndFillPath that must fail.
    auto drawOwn = [](HDC dc) {
        MoveToEx(dc, 10, 60, nullptr);
        const POINT line[] = {{50, 60}};
        EXPECT_TRUE(PolylineTo(dc, line, 1));
        SetLastError(0);
        EXPECT_FALSE(StrokeAndFillPath(dc));
        EXPECT_NE(GetLastError(), DWORD(0));
    };
    for (bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "deleted after EndPath" : "deleted inside its bracket");
        leavePath(Open(false), ended);
        HDC dc = Open(false);
        drawOwn(dc);
        EXPECT_EQ(Close(dc), "StrokePath ML0 L1 y60,60 trivial\n");

        leavePath(CreateCompatibleDC(nullptr), ended);
        drawing::MemoryBitmap memory(64, 64);
        const RECT all{0, 0, 64, 64};
        FillRect(memory.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        drawOwn(memory.dc);
        EXPECT_EQ(GetPixel(memory.dc, 30, 60), COLORREF(0)) << "the own line";
        EXPECT_EQ(GetPixel(memory.dc, 40, 20), COLORREF(0xFFFFFF)) << "nothing of the dead DC's figure";
    }
}

// A banded page: each figure goes to the driver in the bands it reaches,
// moved to the band and clipped to it; a figure inside one band needs no
// clip.
TEST_F(PrinterPathsTest, ABandedFigureIsClippedToEachBandItReaches) {
    HDC dc = Open(true);
    ASSERT_TRUE(Rectangle(dc, 10, 25, 40, 36)); // rows 25 to 35: bands 0 and 1
    ASSERT_TRUE(Rectangle(dc, 10, 65, 20, 76)); // rows 65 to 75: band 2
    EXPECT_EQ(Close(dc), "StrokeAndFillPath ML3. y25,35 clip 0,0,100,30\n"
                         "NextBand 0\n"
                         "StrokeAndFillPath ML3. y-5,5 clip 0,0,100,30\n"
                         "NextBand 30\n"
                         "StrokeAndFillPath ML3. y5,15 trivial\n"
                         "NextBand 60\n"
                         "NextBand 90\n");
}

// On a surface without bands, a figure of an unclipped DC that lies wholly
// on the surface (its pen included) comes unclipped; one that reaches past
// an edge comes with the surface's bounds as its clip.
TEST_F(PrinterPathsTest, AFigurePastTheSurfaceIsClippedToTheSurface) {
    HDC dc = Open(false);
    ASSERT_TRUE(Rectangle(dc, 10, 25, 40, 36));
    ASSERT_TRUE(Rectangle(dc, 80, 25, 120, 36));
    ASSERT_TRUE(Ellipse(dc, 10, -20, 40, 20));
    const POINT polygon[] = {{-10, 50}, {30, 40}, {30, 60}};
    ASSERT_TRUE(Polygon(dc, polygon, 3));
    HPEN wide = CreatePen(PS_SOLID, 9, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, wide);
    ASSERT_TRUE(MoveToEx(dc, 50, 90, nullptr));
    ASSERT_TRUE(LineTo(dc, 60, 97)); // its pen reaches past the bottom
    SelectObject(dc, old);
    DeleteObject(wide);
    EXPECT_EQ(Close(dc), "StrokeAndFillPath ML3. y25,35 trivial\n"
                         "StrokeAndFillPath ML3. y25,35 clip 0,0,100,100\n"
                         "StrokeAndFillPath ML0 B12. y-20,19 clip 0,0,100,100\n"
                         "StrokeAndFillPath ML2. y40,60 clip 0,0,100,100\n"
                         "StrokePath ML1 y90,97 clip 0,0,100,100 wide\n");
}

// The last band reaches past the page (rows 90 to 120 of a 100-row page):
// a figure there is clipped to the page's part of the band, and one wholly
// inside that part needs no clip.
TEST_F(PrinterPathsTest, TheLastBandsClipStopsAtThePage) {
    HDC dc = Open(true);
    ASSERT_TRUE(Rectangle(dc, 10, 85, 40, 131));  // rows 85 to 130: bands 2 and 3
    ASSERT_TRUE(Rectangle(dc, 10, 92, 20, 99));   // rows 92 to 98: band 3, on the page
    ASSERT_TRUE(Rectangle(dc, 10, 102, 20, 110)); // below the page: in no band
    EXPECT_EQ(Close(dc), "NextBand 0\n"
                         "NextBand 30\n"
                         "StrokeAndFillPath ML3. y25,70 clip 0,0,100,30\n"
                         "NextBand 60\n"
                         "StrokeAndFillPath ML3. y-5,40 clip 0,0,100,10\n"
                         "StrokeAndFillPath ML3. y2,8 trivial\n"
                         "NextBand 90\n");
}

// The largest coordinates the engine holds draw (and fall back) within
// bounds; larger ones are refused.
TEST_F(PrinterPathsTest, HugeCurvesAreBoundedAndBeyondTheRangeRefused) {
    constexpr int kMax = (1 << 27) - 1;
    for (const char* declined : {"", "strokefill fill stroke curves"}) {
        decline_(declined);
        HDC dc = Open(false);
        EXPECT_TRUE(Ellipse(dc, -kMax, -kMax, kMax, kMax)) << declined;
        EXPECT_TRUE(Arc(dc, -kMax, -kMax, kMax, kMax, kMax, 0, 0, kMax)) << declined;
        EXPECT_FALSE(Close(dc).empty());
    }
    decline_("");
    HDC dc = Open(false);
    SetLastError(0);
    EXPECT_FALSE(Ellipse(dc, -kMax - 1, 0, 10, 10));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    const POINT far[2] = {{0, 0}, {kMax + 1, 0}};
    EXPECT_FALSE(Polyline(dc, far, 2));
    EXPECT_EQ(Close(dc), "");
}
