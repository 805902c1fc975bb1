// The front of the rendering library: its exports, the DDI function table,
// the banding of stretched blits with a raster operation, the raster dither
// patterns and the small tables of the device layer.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/device_layer.h"
#include "tests/render/support/driver_fixture.h"

namespace {

using entrytest::Driver;

// StartMachine runs before each test body, so it comes before the body constructs its Driver. The
// StretchBands, DitherPatterns and DeviceTables tests call library functions directly and do
// without both.
class Entry : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

TEST_F(Entry, ExportsExactlyTheFourEntryPoints) {
    Driver driver;
    for (const char* name : {"DllEntryPoint", "DrvQueryDriverInfo", "DrvEnableDriver", "DrvDisableDriver"})
        EXPECT_NE(GetProcAddress(driver.module, name), nullptr) << name;
    // GetProcAddress must fail for these names: the DDI functions are reached through the table
    // that DrvEnableDriver hands out, not by name.
    for (const char* name : {"DrvEnablePDEV", "DrvStartDoc", "GfxEnablePDEV", "DevStartDoc", "PdlStartDoc"})
        EXPECT_EQ(GetProcAddress(driver.module, name), nullptr) << name;
    auto entry = driver.Export<BOOL (*)(HINSTANCE, DWORD, LPVOID)>("DllEntryPoint");
    // Reasons 0 to 3 are the process and thread attach and detach notices, and 99 is none of them.
    // The entry point has to answer TRUE to that one as well.
    for (DWORD reason : {0u, 1u, 2u, 3u, 99u})
        EXPECT_TRUE(entry(reinterpret_cast<HINSTANCE>(driver.module), reason, nullptr));
}

TEST_F(Entry, QueryDriverInfoAnswersUserModeOnly) {
    Driver driver;
    auto query = driver.Export<PFN_DrvQueryDriverInfo>("DrvQueryDriverInfo");
    // The error column is compared for the FALSE rows alone, so its 0 in the TRUE rows is a
    // filler. The needed column is checked in each row: a short or absent buffer still reports 4,
    // while a wrong mode leaves the caller's value as it was.
    struct Case {
        DWORD mode;
        bool withBuffer;
        DWORD size;
        BOOL result;
        DWORD error;
        DWORD needed; // 0xEEEE: untouched
    } cases[] = {
        {DRVQUERY_USERMODE, false, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {DRVQUERY_USERMODE, false, 4, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {DRVQUERY_USERMODE, true, 3, FALSE, ERROR_INSUFFICIENT_BUFFER, 4},
        {DRVQUERY_USERMODE, true, 4, TRUE, 0, 4},
        {DRVQUERY_USERMODE, true, 64, TRUE, 0, 4},
        {2, true, 4, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
        {0, true, 4, FALSE, ERROR_INVALID_PARAMETER, 0xEEEE},
    };
    for (const Case& c : cases) {
        // The marker in the first element shows whether the call wrote: success replaces it with
        // 1, a refusal must leave it.
        DWORD buffer[16] = {0xABCD};
        DWORD needed = 0xEEEE;
        // Cleared per case, so that an error left by the row before cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(query(c.mode, c.withBuffer ? buffer : nullptr, c.size, &needed), c.result)
            << c.mode << "/" << c.size;
        EXPECT_EQ(needed, c.needed) << c.mode << "/" << c.size;
        if (c.result) {
            EXPECT_EQ(buffer[0], 1u);
        } else {
            EXPECT_EQ(GetLastError(), c.error) << c.mode << "/" << c.size;
            EXPECT_EQ(buffer[0], 0xABCDu);
        }
    }
}

TEST_F(Entry, EnableDriverGivesTheTwentySixRowTable) {
    Driver driver;
    auto enable = driver.Export<PFN_DrvEnableDriver>("DrvEnableDriver");
    // Each limit is tried one step below: version 0x1FFFF with a good size, and size 11 with a
    // good version. The loop further down shows 0x20000 and 12 being accepted.
    struct Refused {
        ULONG version;
        ULONG size;
    } refused[] = {{0x1FFFF, 12}, {0x20000, 11}, {0, 12}, {0x20000, 0}};
    for (const Refused& r : refused) {
        // The 0x55 filler lets the test see that a refused call stored no row count.
        DRVENABLEDATA data = {0x55, 0x55, nullptr};
        SetLastError(0);
        EXPECT_FALSE(enable(r.version, r.size, &data)) << std::hex << r.version << " " << r.size;
        EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
        EXPECT_EQ(data.c, 0x55u);
    }

    // A caller with the newer version 0x30000 is accepted but still told 0x20000: the driver
    // answers with its own version and does not echo the one asked for.
    for (ULONG version : {0x20000ul, 0x30000ul}) {
        DRVENABLEDATA data = {};
        ASSERT_TRUE(enable(version, 12, &data));
        EXPECT_EQ(data.iDriverVersion, 0x20000u);
        // This has to stop the test on a mismatch, because the loop below reads 26 rows whatever
        // the count says.
        ASSERT_EQ(data.c, 26u);
        // The DDI index of each row in table order. Moving a row fails the test even when the set
        // of functions stays the same.
        static constexpr ULONG kOrder[26] = {0,  7,  1,  2,  3,  4,  35, 34, 33, 32, 57, 58, 24,
                                             25, 19, 18, 20, 69, 68, 14, 15, 16, 23, 37, 12, 13};
        // A set drops repeats, so a pointer entered in two rows would leave fewer than 26 members.
        std::set<PFN> functions;
        for (ULONG i = 0; i < 26; ++i) {
            EXPECT_EQ(data.pdrvfn[i].iFunc, kOrder[i]) << "row " << i + 1;
            EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << "row " << i + 1;
            functions.insert(data.pdrvfn[i].pfn);
        }
        EXPECT_EQ(functions.size(), 26u) << "every row has a function of its own";
    }
}

// Invariants every banded target keeps: bands of one target row or more,
// in order, covering the target; the source likewise covered, and no band
// without source rows.
void ExpectBandsCover(LONG width, LONG height, LONG sourceHeight) {
    SCOPED_TRACE(testing::Message() << width << " x " << height << " from " << sourceHeight);
    LONG n = GetStretchBandCount(width, height);
    ASSERT_GT(n, 0);
    // More bands than rows would force some band to be empty.
    ASSERT_LE(n, height);
    // nextTarget is the row where the coming band must start. sourceEnd is the furthest source row
    // reached so far, not the end of the last band, because neighbouring bands may read the same
    // source rows.
    LONG nextTarget = 0, sourceEnd = 0;
    LONG previousSourceTop = -1;
    for (LONG i = 0; i < n; ++i) {
        STRETCH_BAND b = GetStretchBand(height, sourceHeight, n, i);
        EXPECT_EQ(b.targetTop, nextTarget) << i;
        EXPECT_GE(b.targetRows, 1) << i;
        EXPECT_GE(b.sourceRows, 1) << i;
        // Equal tops are allowed. With one source row and three bands, each band reads row 0.
        EXPECT_GE(b.sourceTop, previousSourceTop) << i;
        // A top equal to sourceEnd adjoins the rows already read and a smaller one overlaps them;
        // a larger one would skip a row.
        EXPECT_LE(b.sourceTop, sourceEnd) << "source gap before band " << i;
        previousSourceTop = b.sourceTop;
        nextTarget = b.targetTop + b.targetRows;
        if (b.sourceTop + b.sourceRows > sourceEnd) sourceEnd = b.sourceTop + b.sourceRows;
    }
    // Each band started where the one before ended, so ending at the height rules out both gaps
    // and overlaps.
    EXPECT_EQ(nextTarget, height);
    EXPECT_EQ(sourceEnd, sourceHeight);
}

TEST(StretchBands, CountFollowsTheFourHundredThousandPixelLimit) {
    // A band takes as many whole rows as fit into 400,000 pixels, but at least one, and the count
    // is rounded up. For 1,000 x 1,000 that is 400 rows and three bands; for 400,001 x 3 no row
    // fits, so each is a band. 70,000 x 70,000 gives 5 rows per band, and its pixel count exceeds
    // 32 bits. Sizes of zero or less are not banded.
    struct Case {
        LONG width, height, bands; // 0: one call, not banded
    } cases[] = {
        {1000, 400, 0},   {400000, 1, 0},   {1000, 401, 2},   {1000, 1000, 3},
        {2000, 2000, 10}, {400001, 1, 1},   {400001, 3, 3},   {1000000, 7, 7},
        {0, 5000, 0},     {-1000, 1000, 0}, {1000, -1000, 0}, {70000, 70000, 14000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStretchBandCount(c.width, c.height), c.bands) << c.width << " x " << c.height;
}

// 1,000 target rows over three bands are 333 each with one left over, which band 0 takes, so the
// tops are 0, 334 and 667. The 333 source rows divide evenly into 111.
TEST(StretchBands, RemaindersGoToTheTopBands) {
    // 1,000 x 1,000 from 333 source rows: 400 rows per band, three bands.
    STRETCH_BAND expected[] = {{0, 334, 0, 111}, {334, 333, 111, 111}, {667, 333, 222, 111}};
    for (LONG i = 0; i < 3; ++i) {
        STRETCH_BAND b = GetStretchBand(1000, 333, 3, i);
        EXPECT_EQ(b.targetTop, expected[i].targetTop) << i;
        EXPECT_EQ(b.targetRows, expected[i].targetRows) << i;
        EXPECT_EQ(b.sourceTop, expected[i].sourceTop) << i;
        EXPECT_EQ(b.sourceRows, expected[i].sourceRows) << i;
    }
}

TEST(StretchBands, EveryBandedTargetIsCovered) {
    // The source heights lie above, at and below the target height, and some are smaller than the
    // band count: 900,000 x 50 makes 50 bands from 7 source rows.
    struct Case {
        LONG width, height, sourceHeight;
    } cases[] = {
        {1000, 1000, 333}, {1000, 1000, 1000}, {1000, 1000, 5000}, {1000, 1000, 2},    {1000, 1000, 1},
        {400001, 3, 3},    {400001, 3, 1},     {900000, 50, 7},    {3000, 9000, 9000}, {401, 1000, 3},
    };
    for (const Case& c : cases)
        ExpectBandsCover(c.width, c.height, c.sourceHeight);
}

// Through the DDI table on engine bitmaps: a banded blit draws what one
// unbanded engine call draws, also for targets wider than the band limit.
TEST_F(Entry, StretchBltRopDrawsTheWholeTarget) {
    Driver driver;
    auto stretch = driver.Get<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
    // Each target exceeds 400,000 pixels, so all are banded. The two widest have bands of a single
    // row; 500,000 x 3 must fill three of them from one source row.
    struct Case {
        LONG width, height, sourceRows;
    } cases[] = {{400001, 2, 2}, {500000, 3, 1}, {700, 900, 3}, {600, 700, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto bitmap = [](LONG cx, LONG cy) {
            return reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
        };
        // Source: 4 columns, alternate rows black and white.
        HSURF src = bitmap(4, c.sourceRows), banded = bitmap(c.width, c.height),
              direct = bitmap(c.width, c.height);
        SURFOBJ *s = EngLockSurface(src), *b = EngLockSurface(banded), *d = EngLockSurface(direct);
        for (LONG y = 0; y < c.sourceRows; ++y)
            memset(static_cast<BYTE*>(s->pvScan0) + y * s->lDelta, y % 2 ? 0xFF : 0x00, s->lDelta);
        // Drawn bytes can only be 0x00 or 0xFF because each source row has one colour, so 0x5A
        // marks what was not drawn. Both targets get the same filler, which keeps undrawn padding
        // equal in the memcmp below.
        memset(b->pvBits, 0x5A, b->cjBits);
        memset(d->pvBits, 0x5A, d->cjBits);
        RECTL target = {0, 0, c.width, c.height}, source = {0, 0, 4, c.sourceRows};
        EXPECT_TRUE(stretch(b, s, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                            COLORONCOLOR, nullptr, 0xCCCC));
        // No pattern byte is left anywhere in the banded target.
        bool untouched = false;
        for (LONG y = 0; y < c.height && !untouched; ++y) {
            const BYTE* row = static_cast<const BYTE*>(b->pvScan0) + y * b->lDelta;
            // Whole bytes only. A width of 400,001 leaves one pixel in a further byte, whose
            // unused bits may keep the filler.
            for (LONG x = 0; x < c.width / 8; ++x)
                if (row[x] == 0x5A) untouched = true;
        }
        EXPECT_FALSE(untouched);
        // With equal heights each target row has one source row, so both results must match byte
        // for byte. This holds for the first and last case; the others are checked for undrawn
        // bytes alone.
        if (c.sourceRows == c.height) {
            EngStretchBltROP(d, s, nullptr, nullptr, nullptr, nullptr, nullptr, &target, &source, nullptr,
                             COLORONCOLOR, nullptr, 0xCCCC);
            EXPECT_EQ(memcmp(b->pvBits, d->pvBits, b->cjBits), 0);
        }
        // The locks are released before their surfaces are deleted, and the SURFOBJ pointers must
        // not be used after this.
        EngUnlockSurface(s);
        EngUnlockSurface(b);
        EngUnlockSurface(d);
        EngDeleteSurface(src);
        EngDeleteSurface(banded);
        EngDeleteSurface(direct);
    }
}

TEST_F(Entry, GradientFillIsTheEngines) {
    Driver driver;
    auto fill = driver.Get<PFN_DrvGradientFill>(INDEX_DrvGradientFill);
    HSURF h = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{8, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(h);
    // TRIVERTEX colours have 16 bits per channel with the intensity in the high byte, so 0xFF00 is
    // full intensity.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {8, 2, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT r = {0, 1};
    RECTL extents = {0, 0, 8, 2};
    POINTL origin = {0, 0};
    EXPECT_TRUE(fill(so, nullptr, nullptr, v, 2, &r, 1, &extents, &origin, GRADIENT_FILL_RECT_H));
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0);
    // Compares one byte of pixel 0 with the same byte of pixel 7, the last of the row, at three
    // bytes per pixel.
    EXPECT_LT(row[0], row[7 * 3]) << "the fill runs from black to white";
    EngUnlockSurface(so);
    EngDeleteSurface(h);
}

TEST(DitherPatterns, GrowFromEmptyToFull) {
    auto bits = [](int k) {
        int n = 0;
        for (BYTE row : g_DitherPatterns[k])
            n += __builtin_popcount(row);
        return n;
    };
    EXPECT_EQ(bits(0), 0);
    EXPECT_EQ(bits(63), 64);
    // Pattern k has between k and k + 2 dots and never fewer than the pattern before it. The spare
    // dots let pattern 63 fill all 64 cells.
    for (int k = 1; k < DITHER_PATTERN_COUNT; ++k) {
        EXPECT_GE(bits(k), bits(k - 1)) << k;
        EXPECT_GE(bits(k), k) << k;
        EXPECT_LE(bits(k) - k, 2) << k;
    }
}

TEST(DitherPatterns, ColourToPattern) {
    // The low byte is red, as in a COLORREF. The results fit a weighted grey on a scale of 64:
    // full red at 30 percent gives 19, full blue at 11 percent gives 7, and 0x80 in all channels
    // gives 32. Black and white are left to the engine's halftoning.
    struct Case {
        ULONG rgb;
        ULONG result;
        int pattern; // -1: brush untouched
    } cases[] = {
        {0x000000, DCR_HALFTONE, -1}, {0xFFFFFF, DCR_HALFTONE, -1}, {0x808080, DCR_DRIVER, 32},
        {0x0000FF, DCR_DRIVER, 19},   {0xFF0000, DCR_DRIVER, 7},    {0x000002, DCR_HALFTONE, -1},
        {0x010101, DCR_DRIVER, 0},
    };
    for (const Case& c : cases) {
        ULONG brush[8];
        memset(brush, 0xEE, sizeof brush);
        EXPECT_EQ(DitherToPattern(c.rgb, brush), c.result) << std::hex << c.rgb;
        for (int row = 0; row < 8; ++row) {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(&brush[row]);
            EXPECT_EQ(bytes[0], c.pattern < 0 ? 0xEE : g_DitherPatterns[c.pattern][row]) << std::hex << c.rgb;
            EXPECT_EQ(bytes[1], 0xEE) << "only the first byte of a row is written";
        }
    }
}

TEST(DeviceTables, PagesPerSheetAndHalftoneSizes) {
    // Indexed by layout code. Codes 8 and 9 are further 2-page layouts and 10 to 13 further 4-page
    // ones; a caller must expect 0 for codes 0, 14 and 15.
    const int pages[] = {0, 1, 1, 2, 4, 6, 9, 16, 2, 2, 4, 4, 4, 4, 0, 0};
    for (int layout = 0; layout < 16; ++layout)
        EXPECT_EQ(PagesPerSheet(static_cast<BYTE>(layout)), pages[layout]) << layout;
    // The rows sit on the edges of the steps: 1200 x 1200 gives 11, and one dot less in x gives 9.
    // Setting the flag lowers 600 x 600 from 7 to 5.
    struct Case {
        ULONG x, y;
        int flag;
        ULONG code;
    } cases[] = {{2400, 2400, 0, 15}, {2400, 1800, 0, 13}, {1200, 1200, 0, 11}, {1199, 1200, 0, 9},
                 {900, 900, 0, 9},    {600, 600, 0, 7},    {400, 600, 0, 7},    {399, 600, 0, 5},
                 {180, 180, 0, 5},    {179, 300, 0, 3},    {0, 0, 0, 3},        {600, 600, 1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(GetHalftonePatternSize(c.x, c.y, c.flag), c.code) << c.x << " " << c.y;
}

} // namespace
