// Brushes and pens: brushes realized by the engine through the driver and
// selected for fills and strokes, read back as the printer reads the page's
// commands; the hatch and gray tables; the pattern-brush cache.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "tests/render/pages_fixture.h"
#include "tests/render/support/driver_fixture.h"

namespace {

using pagestest::Captured;

// The commands of the captured output in order, each binary block as "<"
// and its bytes in hexadecimal ">".
std::vector<std::string> Items(const std::string& bytes) {
    jobreader::ReadOptions options;
    options.form = true;
    const jobreader::JobFile file = jobreader::ReadJob(bytes, options);
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    std::vector<std::string> items;
    for (const jobreader::Job& job : file.jobs)
        for (const jobreader::Page& page : job.pages)
            for (const jobreader::Item& item : page.items) {
                if (item.kind == jobreader::ItemKind::Command) {
                    items.push_back(item.text);
                    continue;
                }
                std::string hex = "<";
                char digits[3];
                for (unsigned char c : item.text) {
                    snprintf(digits, sizeof digits, "%02X", c);
                    hex += digits;
                }
                items.push_back(hex + ">");
            }
    return items;
}

std::string Hex(const BYTE* bytes, size_t count) {
    std::string hex = "<";
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        snprintf(digits, sizeof digits, "%02X", bytes[i]);
        hex += digits;
    }
    return hex + ">";
}

using Lines = std::vector<std::string>;

class Brushes : public pagestest::DrawingTest {
  protected:
    void OneBitVector() {
        dm().f1Plane1Bit_Check = 1;
        dm().lpGraphicsMode = 2;
    }

    // The driver's realization as the engine calls it.
    BRUSHOBJ* Hatch(ULONG style, ULONG fg, ULONG bg) {
        return Keep(w32test::NewHatchBrush(style, fg, bg, &surface, RealizeBrushBody));
    }
    BRUSHOBJ* Pattern(const w32test::BrushPattern& p) {
        return Keep(w32test::NewPatternBrush(p, &surface, RealizeBrushBody));
    }
    // An 8 x 8 one-bit pattern black (0) and white (1) whose first row is
    // `first` and others 0x55.
    BRUSHOBJ* MonoPattern(BYTE first) {
        w32test::BrushPattern p;
        p.bits.assign(32, 0);
        for (int r = 0; r < 8; ++r)
            p.bits[r * 4] = r == 0 ? first : 0x55;
        p.palette = {0x000000, 0xFFFFFF};
        return Pattern(p);
    }

    // A 4 x 4 one-bit pattern, black and white: 90 60 60 90.
    static w32test::BrushPattern SmallPattern() {
        w32test::BrushPattern p;
        p.width = 4;
        p.height = 4;
        p.bits = {0x90, 0, 0, 0, 0x60, 0, 0, 0, 0x60, 0, 0, 0, 0x90, 0, 0, 0};
        p.palette = {0x000000, 0xFFFFFF};
        return p;
    }

    // What `step` writes.
    template <typename Step> Lines Out(Step step) {
        Captured().clear();
        step();
        return Items(Captured());
    }
};

LINEATTRS Cosmetic(LONG width = 1, FLOATL mitre = 10.0f) {
    LINEATTRS la{};
    la.fl = 0;
    la.iJoin = JOIN_MITER;
    la.iEndCap = ENDCAP_BUTT;
    la.elWidth.l = width;
    la.eMiterLimit = mitre;
    return la;
}

// ---------------------------------------------------------------------------
// Tables.

TEST(BrushTables, HatchPatternsFollowTheirRules) {
    auto bit = [](int style, int row, int column) {
        const BYTE b = g_HatchPatterns[style][row * 4 + column / 8];
        return (b >> (7 - column % 8)) & 1;
    };
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            const bool h = r >= 12 && r <= 19, v = c >= 12 && c <= 19;
            EXPECT_EQ(bit(0, r, c), h ? 1 : 0);
            EXPECT_EQ(bit(1, r, c), v ? 1 : 0);
            EXPECT_EQ(bit(4, r, c), h || v ? 1 : 0);
        }
    for (int r = 0; r < 32; ++r) {
        int counts[6] = {};
        for (int c = 0; c < 32; ++c)
            for (int s = 2; s < 6; ++s)
                counts[s] += bit(s, r, c);
        EXPECT_EQ(counts[2], 4);
        EXPECT_EQ(counts[3], 4);
        EXPECT_EQ(bit(2, r, r), 1);
        EXPECT_EQ(bit(3, r, (28 - r + 32) % 32), 1);
    }
    // Rows wrap around the pattern's edges.
    const std::vector<BYTE> row0(g_HatchPatterns[3].begin(), g_HatchPatterns[3].begin() + 4);
    EXPECT_EQ(row0, (std::vector<BYTE>{0x00, 0x00, 0x00, 0x0F}));
    const std::vector<BYTE> cross0(g_HatchPatterns[5].begin(), g_HatchPatterns[5].begin() + 4);
    EXPECT_EQ(cross0, (std::vector<BYTE>{0xE0, 0x00, 0x00, 0x07})); // columns 29..31 and 0..2
    const std::vector<BYTE> cross15(g_HatchPatterns[5].begin() + 60, g_HatchPatterns[5].begin() + 64);
    EXPECT_EQ(cross15, (std::vector<BYTE>{0x00, 0x03, 0xC0, 0x00})); // columns 14..17, twice
}

TEST(BrushTables, GrayPatternsGrowOnePixelStepAtATime) {
    for (int i = 0; i < GRAY4_PATTERN_COUNT; ++i) {
        int set = 0;
        for (int r = 0; r < 4; ++r) {
            const BYTE b = g_Gray4Patterns[i][r];
            EXPECT_EQ(b >> 4, b & 0x0F) << i;
            set += std::popcount(static_cast<unsigned>(b & 0x0F));
        }
        EXPECT_EQ(set, i);
    }
    for (int k = 0; k < GRAY8_PATTERN_COUNT; ++k) {
        int set = 0;
        for (int r = 0; r < 8; ++r)
            set += std::popcount(static_cast<unsigned>(g_Gray8Patterns[k][r]));
        EXPECT_EQ(set, 2 * k);
    }
}

TEST(BrushTables, FloatToFix24_8TruncatesTowardsZero) {
    struct Case {
        FLOATL value;
        LONG fix;
    } cases[] = {{10.0f, 2560}, {1.5f, 384}, {-1.5f, -384}, {0.999f, 255}, {-0.999f, -255}, {0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FloatToFix24_8(c.value), c.fix) << c.value;
}

// ---------------------------------------------------------------------------
// Solid brushes.

TEST_F(Brushes, SolidFillsUseTheFixedBrushesOrTheSolidColour) {
    struct Case {
        ULONG rgb;
        Lines out;
    } cases[] = {
        {0x000000, {"brs 0"}},
        {0xFFFFFF, {"brs 1"}},
        {0x0000FF, {"brc 2 #4C4C4C", "brs 2"}}, // red: 255 x 30 / 100 = 76
        {0x00FF00, {"brc 2 #969696", "brs 2"}}, // green: 150
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        ResetCommandCache(pdev);
        EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectFillBrush(pdev, Solid(c.rgb))); }), c.out);
    }
}

TEST_F(Brushes, AnUnchangedBrushOrColourIsNotWrittenAgain) {
    BRUSHOBJ* red = Solid(0x0000FF);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, red); }), (Lines{"brc 2 #4C4C4C", "brs 2"}));
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, red); }), Lines{});
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Solid(0)); }), Lines{"brs 0"});
    EXPECT_EQ(Out([&] { SelectColorBrush(pdev, 0x0000FF); }), Lines{"brs 2"});
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, nullptr); }), Lines{"brs -1"});
    // The page set-up forgets everything.
    ResetCommandCache(pdev);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, red); }), (Lines{"brc 2 #4C4C4C", "brs 2"}));
}

TEST_F(Brushes, OneBitVectorOutputTakesTheBrushesOriginalColour) {
    // On the one-bit device the brush's colour is an index; its original
    // colour is red (with a flag in the top byte).
    BRUSHOBJ* red = Solid(0x010000FF, 1);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, red); }), (Lines{"brc 2 #00", "brs 2"}));
    ResetCommandCache(pdev);
    OneBitVector();
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, red); }), (Lines{"brc 2 #4C4C4C", "brs 2"}));
}

TEST_F(Brushes, ColoursPassTheToneTable) {
    dm().Intensity = 2;
    BuildToneLut(pdev);
    // Gray 128 (0x808080 gives 128) becomes 73 (0x49) on the darker curve.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Solid(0x808080)); }), (Lines{"brc 2 #494949", "brs 2"}));
}

// ---------------------------------------------------------------------------
// Hatched brushes.

TEST_F(Brushes, EachHatchStyleIsItsOwnBrushWithItsPattern) {
    for (ULONG style = 0; style < 6; ++style) {
        SCOPED_TRACE(style);
        const std::string number = std::to_string(3 + style);
        EXPECT_EQ(
            Out([&] { EXPECT_TRUE(SelectFillBrush(pdev, Hatch(style, 0x0000FF, 0xFFFFFF))); }),
            (Lines{"bru " + number + " #4C4C4C #FFFFFF 32 32 4",
                   Hex(g_HatchPatterns[style].data(), g_HatchPatterns[style].size()), "brs " + number}));
    }
}

TEST_F(Brushes, TheSameHatchIsDefinedOncePerPage) {
    BRUSHOBJ* cross = Hatch(HS_CROSS, 0x000000, 0xFFFFFF);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, cross); }).size(), 3u);
    SelectFillBrush(pdev, Solid(0));
    // Another brush of the same style and colours: nothing to define again.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Hatch(HS_CROSS, 0x000000, 0xFFFFFF)); }), Lines{"brs 7"});
    // New colours redefine the style.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Hatch(HS_CROSS, 0x00FF00, 0xFFFFFF)); })[0],
              "bru 7 #969696 #FFFFFF 32 32 4");
    // The next page defines it again.
    ResetCommandCache(pdev);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, cross); })[0], "bru 7 #00 #FFFFFF 32 32 4");
}

TEST_F(Brushes, OneBitVectorOutputKeepsTheColoursOfTheOneBitBrushes) {
    // Where the system dithers for the printer the brush's two colours come
    // from its palette: the hatch's lines and a pattern's 1 bits in the
    // second colour, the background and the 0 bits in the first.
    OneBitVector();
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Hatch(HS_CROSS, 0x000000, 0xFFFFFF)); })[0],
              "bru 7 #00 #FFFFFF 32 32 4");
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Hatch(HS_CROSS, 0xFFFFFF, 0x0000FF)); })[0],
              "bru 7 #FFFFFF #4C4C4C 32 32 4");
    w32test::BrushPattern p;
    p.bits.assign(32, 0x0F);
    p.palette = {0xFFFFFF, 0x000000};
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Pattern(p)); })[0], "bru 11 #00 #FFFFFF 8 8 1");
}

TEST_F(Brushes, HatchStylesBeyondTheTableKeepTheCurrentBrush) {
    SelectFillBrush(pdev, Solid(0));
    EXPECT_EQ(SelectHatchBrush(pdev, 6, 0, 0xFFFFFF), 0);
    EXPECT_EQ(Captured(), "brs 0;\n");
}

// ---------------------------------------------------------------------------
// Pattern brushes and their cache.

TEST_F(Brushes, PatternBrushesFillTenSlotsThenTheOldestMakesRoom) {
    OneBitVector();
    std::vector<BRUSHOBJ*> patterns;
    for (int i = 0; i < 12; ++i)
        patterns.push_back(MonoPattern(static_cast<BYTE>(i)));
    for (int i = 0; i < 10; ++i) {
        const Lines out = Out([&] { SelectFillBrush(pdev, patterns[i]); });
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], "bru " + std::to_string(11 + i) + " #FFFFFF #00 8 8 1");
        EXPECT_EQ(out[2], "brs " + std::to_string(11 + i));
    }
    // Cached: selected without being defined again.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, patterns[4]); }), Lines{"brs 15"});
    // The 11th distinct pattern takes the slot of the first.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, patterns[10]); })[0], "bru 11 #FFFFFF #00 8 8 1");
    // The first is defined again, in the slot of the (now oldest) second.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, patterns[0]); })[0], "bru 12 #FFFFFF #00 8 8 1");
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, patterns[10]); }), Lines{"brs 11"});
    // A page set-up empties the cache.
    ResetCommandCache(pdev);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, patterns[4]); })[0], "bru 11 #FFFFFF #00 8 8 1");
}

TEST_F(Brushes, ThePageSetUpGivesTheCachedCopiesBackToThePool) {
    OneBitVector();
    BRUSHOBJ* a = MonoPattern(1);
    BRUSHOBJ* b = MonoPattern(2);
    const size_t before = rendertest::PoolBlocks(pdev->pool).size();
    SelectFillBrush(pdev, a);
    SelectFillBrush(pdev, b);
    EXPECT_EQ(rendertest::PoolBlocks(pdev->pool).size(), before + 2);
    ResetCommandCache(pdev);
    EXPECT_EQ(rendertest::PoolBlocks(pdev->pool).size(), before);
    SelectFillBrush(pdev, a);
    FreePatternBrushCache(pdev); // document end
    EXPECT_EQ(rendertest::PoolBlocks(pdev->pool).size(), before);
}

TEST_F(Brushes, APatternWithoutACacheSlotIsBrushNineEachTime) {
    OneBitVector();
    BRUSHOBJ* pattern = MonoPattern(0xF0);
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(pattern), nullptr); // realized before memory runs short
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectFillBrush(pdev, pattern)); }),
              (Lines{"bru 9 #FFFFFF #00 8 8 1", "<F055555555555555>", "brs 9"}));
    // With memory again it takes a slot.
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, pattern); }),
              (Lines{"bru 11 #FFFFFF #00 8 8 1", "<F055555555555555>", "brs 11"}));
    w32test::FailNth(w32test::Fault::Alloc, 0);
}

TEST_F(Brushes, SmallPatternsAreDoubledOutsideOneBitVectorOutput) {
    const w32test::BrushPattern p = SmallPattern();
    BRUSHOBJ* small = Pattern(p);
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, small); }),
              (Lines{"bru 11 #FFFFFF #00 8 8 1", "<C3C33C3C3C3CC3C3>", "brs 11"}));
    ResetCommandCache(pdev);
    OneBitVector();
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Pattern(p)); }),
              (Lines{"bru 11 #FFFFFF #00 4 4 1", "<90606090>", "brs 11"}));
}

TEST_F(Brushes, BottomUpPatternsAreSentTopRowFirst) {
    OneBitVector();
    w32test::BrushPattern p;
    p.width = 2;
    p.height = 2;
    p.topDown = false;
    p.bits = {0x40, 0, 0, 0, 0x80, 0, 0, 0}; // bottom row first
    p.palette = {0x000000, 0xFFFFFF};
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Pattern(p)); }),
              (Lines{"bru 11 #FFFFFF #00 2 2 1", "<8040>", "brs 11"}));
}

TEST_F(Brushes, ColourPatternsAreScreenedWithTheFourByFourGrays) {
    OneBitVector();
    // An 8-bit pattern through its palette: mid gray (level 128) is gray
    // pattern 8 (CC CC 33 33), black pattern 0, white pattern 16.
    w32test::BrushPattern p;
    p.format = BMF_8BPP;
    p.width = 4;
    p.height = 4;
    p.bits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2};
    p.palette = {0x808080, 0x000000, 0xFFFFFF};
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Pattern(p)); }),
              (Lines{"bru 11 #FFFFFF #00 4 4 1", "<C0C03010>", "brs 11"}));
}

TEST_F(Brushes, TwentyFourBitPatternsInOrdinaryOutputAreDoubledAndScreened) {
    // 24-bit rows carry no palette; a 2 x 1 pattern of white and black.
    w32test::BrushPattern p;
    p.format = BMF_24BPP;
    p.width = 2;
    p.height = 1;
    p.bits = {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(Out([&] { SelectFillBrush(pdev, Pattern(p)); }),
              (Lines{"bru 11 #FFFFFF #00 4 2 1", "<C0C0>", "brs 11"}));
}

TEST_F(Brushes, APatternBrushWithoutRealizationSelectsNoBrush) {
    w32test::ClearDebugOutput();
    BRUSHOBJ* pattern = MonoPattern(0xAA);
    SelectFillBrush(pdev, Solid(0));
    w32test::FailNth(w32test::Fault::Alloc, 1); // the engine refuses the realization's memory
    EXPECT_EQ(Out([&] { EXPECT_FALSE(SelectFillBrush(pdev, pattern)); }), Lines{"brs -1"});
    EXPECT_EQ(w32test::DebugOutput(),
              "tvbrush (345): BRUSHOBJ_pvAllocRbrush failed.\ntvbrush (913): Null brush.\n");
}

TEST_F(Brushes, RealizationNeedsTheTargetsPdev) {
    w32test::ClearDebugOutput();
    SURFOBJ stranger{};
    BRUSHOBJ* hatch = Keep(w32test::NewHatchBrush(HS_CROSS, 0, 0xFFFFFF, &stranger, RealizeBrushBody));
    SetLastError(0);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(w32test::DebugOutput(), "tvbrush (263): _bValidatePDEV failed.\n");
}

// ---------------------------------------------------------------------------
// Gray dither brushes.

TEST_F(Brushes, GrayDitherBrushesStandForAColour) {
    struct Case {
        ULONG rgb;
        int pattern;
    } cases[] = {{0x808080, 16}, {0x000000, 32}, {0xFFFFFF, 0}, {0x0000FF, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rgb);
        ResetCommandCache(pdev);
        EXPECT_EQ(Out([&] { EXPECT_EQ(SelectGrayDitherBrush(pdev, c.rgb), 0); }),
                  (Lines{"bru 11 #00 #FFFFFF 8 8 1", Hex(g_Gray8Patterns[c.pattern], 8), "brs 11"}));
    }
}

TEST_F(Brushes, DitherBrushFailures) {
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(Out([&] { EXPECT_EQ(WriteMonoPatternBrush(pdev, g_Gray8Patterns[3]), 0); }),
              Lines{"rem error: output dither brush"});
    REALIZED_BRUSH incomplete{};
    incomplete.kind = BRUSH_KIND_DITHER;
    EXPECT_EQ(Out([&] { EXPECT_EQ(SelectDitherBrush(pdev, &incomplete), 0); }),
              Lines{"rem  dither brush error"});
}

// A brush the driver makes for the page (the watermark's grey dither brush,
// a small pattern at the device's scale) is cached whole or fails the job:
// with its block refused the job fails and says so; with the allocation
// after it refused the page is what a clean run writes, not a pattern sent
// as the uncached brush 9 because the cache could not copy it.
TEST_F(Brushes, ABrushMadeForThePageIsCachedWholeOrFailsTheJob) {
    BRUSHOBJ* small = Pattern(SmallPattern());
    ASSERT_NE(BRUSHOBJ_pvGetRbrush(small), nullptr); // realized before memory runs short
    struct Case {
        const char* name;
        std::function<void()> select;
        const char* refused; // said when the brush's block is refused
    };
    const Case cases[] = {
        {"watermark grey", [&] { SelectGrayDitherBrush(pdev, 0x808080); }, "rem error: output dither brush"},
        {"doubled pattern", [&] { SelectFillBrush(pdev, small); }, "rem error: update_pattern_brush_ext"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A page that has selected no brush yet.
        const auto fresh = [&] {
            ResetCommandCache(pdev);
            SelectBrush(pdev, BRUSH_NONE);
            pdev->flags &= ~PDEV_OUTPUT_FAILED;
        };
        fresh();
        const Lines clean = Out(c.select);
        ASSERT_EQ(clean.size(), 3u);
        EXPECT_EQ(clean[0].rfind("bru 11 ", 0), 0u);
        EXPECT_EQ(clean[2], "brs 11");
        for (int n : {1, 2}) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " refused");
            fresh();
            w32test::FailNth(w32test::Fault::Alloc, n);
            const Lines out = Out(c.select);
            w32test::FailNth(w32test::Fault::Alloc, 0);
            const bool failed = (pdev->flags & PDEV_OUTPUT_FAILED) != 0;
            pdev->flags &= ~PDEV_OUTPUT_FAILED;
            if (n == 1) {
                EXPECT_TRUE(failed);
                ASSERT_FALSE(out.empty());
                EXPECT_EQ(out[0], c.refused);
            } else {
                EXPECT_FALSE(failed);
                EXPECT_EQ(out, clean);
            }
        }
    }
}

TEST_F(Brushes, TheTonerSavingPatternIsAnInvertedDitherBrush) {
    job().pageWidth = 4800;
    job().pageHeight = 6600;
    dm().SaveToner = 1;
    Lines brushAndPen;
    for (const std::string& line : Out([&] { DrawPageBackground(pdev); }))
        if (line.rfind("br", 0) == 0 || line.rfind("ln", 0) == 0 || line[0] == '<' ||
            line.rfind("rct", 0) == 0)
            brushAndPen.push_back(line);
    // AA AA 55 55 ... inverted; 1 bits black.
    EXPECT_EQ(brushAndPen, (Lines{"lns -1", "bru 11 #00 #FFFFFF 8 8 1", "<5555AAAA5555AAAA>", "brs 11",
                                  "rct 0 0 4800 6600"}));
}

// On a cell of an N-up sheet (half size, moved right) the toner-saving
// pattern is clipped to the whole page, not to the cell, and the cell's
// drawing scale is left as it was; with any one of its allocations refused
// the page is what a clean run writes, or the job fails and says so.
TEST_F(Brushes, TheTonerSavingPatternKeepsItsClipAndTheCellsScaleWhenMemoryIsShort) {
    job().pageWidth = 4800;
    job().pageHeight = 6600;
    dm().SaveToner = 1;
    const auto fresh = [&] {
        ResetCommandCache(pdev);
        pdev->flags &= ~PDEV_OUTPUT_FAILED;
        pdev->scale = 5000;
        pdev->cellX = 2400;
        pdev->cellY = 100;
    };
    fresh();
    w32test::ResetOperationCounts();
    const Lines clean = Out([&] { DrawPageBackground(pdev); });
    const int count = w32test::CountedOperations(w32test::Fault::Alloc);
    ASSERT_GT(count, 0);
    for (int n = 1; n <= count; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count) + " refused");
        fresh();
        w32test::FailNth(w32test::Fault::Alloc, n);
        const Lines out = Out([&] { DrawPageBackground(pdev); });
        w32test::FailNth(w32test::Fault::Alloc, 0);
        EXPECT_EQ(pdev->scale, 5000);
        EXPECT_EQ(pdev->cellX, 2400);
        EXPECT_EQ(pdev->cellY, 100);
        if (pdev->flags & PDEV_OUTPUT_FAILED) {
            EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) {
                return line.rfind("rem error", 0) == 0;
            })) << ::testing::PrintToString(out);
        } else {
            EXPECT_EQ(out, clean);
        }
    }
}

// ---------------------------------------------------------------------------
// Pens.

TEST_F(Brushes, CosmeticPens) {
    BRUSHOBJ* black = Solid(0);
    LINEATTRS solid = Cosmetic();
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectCosmeticPen(pdev, black, &solid)); }),
              (Lines{"brc 10 #00", "lnc 0 10 %1 F M %10 0", "lns 0"}));
    // The colour and the pen stay; the line is defined at every stroke.
    EXPECT_EQ(Out([&] { SelectCosmeticPen(pdev, black, &solid); }), Lines{"lnc 0 10 %1 F M %10 0"});
    EXPECT_EQ(Out([&] { SelectCosmeticPen(pdev, Solid(0x0000FF), &solid); }),
              (Lines{"brc 10 #4C4C4C", "lnc 0 10 %1 F M %10 0"}));
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectCosmeticPen(pdev, nullptr, &solid)); }), Lines{"lns -1"});
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectCosmeticPen(pdev, black, nullptr)); }), Lines{});

    LINEATTRS alternate = Cosmetic(3, 1.5f);
    alternate.fl = LA_ALTERNATE;
    alternate.elStyleState.l = 0x12FFFFFF; // low 24 bits sign-extended: -1
    EXPECT_EQ(Out([&] { SelectCosmeticPen(pdev, black, &alternate); }),
              (Lines{"brc 10 #00", "lnp 0 10 %3 8 F M %1.5 -1 128", "lns 0"}));

    // 600 dpi: 24 dots a style unit.
    dm().PublicMirror.dmPrintQuality = 600;
    FLOAT_LONG style[3];
    style[0].l = 3;
    style[1].l = 1;
    style[2].l = 2;
    LINEATTRS styled = Cosmetic();
    styled.fl = LA_STYLED;
    styled.cstyle = 3;
    styled.pstyle = style;
    styled.elStyleState.l = 1;
    EXPECT_EQ(Out([&] { SelectCosmeticPen(pdev, black, &styled); }),
              Lines{"lnp 0 10 %1 7 F M %10 6144 144 3 72 24 48"});
}

TEST_F(Brushes, GeometricAndPatternPens) {
    LINEATTRS geometric = Cosmetic();
    geometric.fl = LA_GEOMETRIC;
    EXPECT_EQ(Out([&] { EXPECT_FALSE(SelectCosmeticPen(pdev, Solid(0), &geometric)); }),
              (Lines{"brc 10 #00", "rem geometric pen", "lns 0"}));
    ResetCommandCache(pdev);
    LINEATTRS solid = Cosmetic();
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectCosmeticPen(pdev, Hatch(HS_CROSS, 0, 0xFFFFFF), &solid)); }),
              (Lines{"rem cosmetic line with user defined pattern brush", "lnc 0 10 %1 F M %10 0", "lns 0"}));
}

TEST_F(Brushes, BrushPensDrawWithTheFillBrush) {
    LINEATTRS solid = Cosmetic();
    EXPECT_EQ(Out([&] { EXPECT_TRUE(SelectBrushPen(pdev, Solid(0x0000FF), &solid)); }),
              (Lines{"brc 2 #4C4C4C", "brs 2", "lnc 0 2 %1 F M %10 0", "lns 0"}));
    EXPECT_EQ(Out([&] { SelectBrushPen(pdev, Solid(0xFFFFFF), &solid); }),
              (Lines{"brs 1", "lnc 0 1 %1 F M %10 0"}));
}

// ---------------------------------------------------------------------------
// Brush mode and image colours.

TEST_F(Brushes, BrushModeAndImageColoursAreCached) {
    EXPECT_EQ(Out([&] { SelectBrushMode(pdev, 2); }), Lines{"brm 0"});
    EXPECT_EQ(Out([&] { SelectBrushMode(pdev, 1); }), Lines{"brm 1"});
    EXPECT_EQ(Out([&] { SelectBrushMode(pdev, 3); }), Lines{});
    EXPECT_EQ(Out([&] { SelectImageColors(pdev, 0x000000, 0xFFFFFF); }), Lines{"bri #00 #FFFFFF"});
    EXPECT_EQ(Out([&] { SelectImageColors(pdev, 0x000000, 0xFFFFFF); }), Lines{});
    EXPECT_EQ(Out([&] { SelectImageColors(pdev, 0x000000, 0x0000FF); }), Lines{"bri #00 #4C4C4C"});
    ResetCommandCache(pdev);
    EXPECT_EQ(Out([&] { SelectBrushMode(pdev, 1); }), Lines{"brm 1"});
}

// ---------------------------------------------------------------------------
// Through the DDI function table.

class BrushRealization : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

TEST_F(BrushRealization, TheEngineRealizesABrushOnceThroughTheFunctionTable) {
    entrytest::PrinterMachine machine;
    entrytest::Driver driver;
    entrytest::JobDevmode devmode(machine.printer);
    devmode->f1Plane1Bit_Check = 0;
    entrytest::EnabledPdev pdev(driver, devmode.Public(), machine.printer);
    ASSERT_NE(pdev.Surface(), nullptr);
    auto realize = driver.Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
    ASSERT_NE(realize, nullptr);

    BRUSHOBJ* hatch = w32test::NewHatchBrush(HS_FDIAGONAL, 0x0000FF, 0x00FF00, pdev.Surface(), realize);
    const int before = w32test::BrushRealizations();
    const auto* rb = static_cast<const REALIZED_BRUSH*>(BRUSHOBJ_pvGetRbrush(hatch));
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(hatch->pvRbrush, rb);
    EXPECT_EQ(rb->kind, HS_FDIAGONAL);
    EXPECT_EQ(rb->width, 0);
    EXPECT_EQ(rb->paletteCount, 2);
    EXPECT_EQ(rb->paletteOffset, 32);
    EXPECT_EQ(BrushPalette(rb)[0], 0x00FF00u); // background
    EXPECT_EQ(BrushPalette(rb)[1], 0x0000FFu); // foreground
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), rb);
    EXPECT_EQ(w32test::BrushRealizations(), before + 1);

    // A pattern keeps its size, rows and palette.
    w32test::BrushPattern p;
    p.width = 3;
    p.height = 2;
    p.bits = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
    p.palette = {0x112233, 0x445566};
    BRUSHOBJ* pattern = w32test::NewPatternBrush(p, pdev.Surface(), realize);
    const auto* pr = static_cast<const REALIZED_BRUSH*>(BRUSHOBJ_pvGetRbrush(pattern));
    ASSERT_NE(pr, nullptr);
    EXPECT_EQ(pr->width, 3);
    EXPECT_EQ(pr->height, 2);
    EXPECT_EQ(pr->format, BMF_1BPP);
    EXPECT_EQ(pr->flags & BMF_TOPDOWN, BMF_TOPDOWN);
    EXPECT_GT(pr->kind, BRUSH_KIND_DITHER);
    EXPECT_EQ(pr->paletteOffset, 8 + 32);
    EXPECT_EQ(BrushBits(pr)[0], 0xA0);
    EXPECT_EQ(BrushBits(pr)[4], 0x40);
    EXPECT_EQ(BrushPalette(pr)[1], 0x445566u);
    w32test::DeleteBrush(hatch);
    w32test::DeleteBrush(pattern);
}

} // namespace
