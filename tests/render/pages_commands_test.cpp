// The page-level TVPDL commands, the command-state cache, the tone table and
// the gray mapping.
#include <gtest/gtest.h>
#include <w32/windows.h>

#include <string>
#include <vector>

#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"
#include "tests/render/pages_fixture.h"

namespace {

using pagestest::PagesTest;
using Lines = std::vector<std::string>;

// Pins the exact text of the page-level commands, together with the command cache, tone curves and
// gray mapping behind them. Run empties the captured output, calls one writer and reads the bytes
// back as a list of commands, so a surplus or missing command fails as surely as a wrong one.
// Mapped levels depend on a table built from Intensity, so the tests call BuildToneLut after
// changing Intensity wherever they check a mapped level. The drawing kind and watermark tests
// likewise set the devmode or PDEV fields first and call SetDrawingKind afterwards, before they
// read the resulting flag.
TEST_F(PagesTest, OriginUsesTheHundredthsForm) {
    struct Case {
        LONG value;
        const char* text;
    };
    const Case kCases[] = {{1234, "%12.34"}, {5, "%0.05"}, {21000, "%210.00"}, {-406, "%-4.06"},
                           {0, "%0.00"},     {9, "%0.09"}, {10, "%0.10"},      {-1, "%-0.01"}};
    for (const Case& c : kCases) {
        EXPECT_EQ(Run([&] { WriteOrigin(pdev, c.value, 100); }),
                  Lines{std::string("org ") + c.text + " %1.00"});
    }
}

TEST_F(PagesTest, PaperTrayDuplexAndHalftoneCommands) {
    // A named paper writes only its name and orientation; the size and margins passed along do not
    // appear.
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 9, 1, 21000, 29700, 406, 406, 406, 406); }), Lines{"pps A4 P"});
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 8200, 2, 1, 2, 3, 4, 5, 6); }), Lines{"pps A3R_W L"});
    // An unknown code falls back to A4 but keeps the orientation it was given.
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 7777, 1, 1, 2, 3, 4, 5, 6); }), Lines{"pps A4 P"});
    // Rows without a name never give a command without one.
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 257, 1, 1, 2, 3, 4, 5, 6); }), Lines{"pps A4 P"});
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 0, 2, 1, 2, 3, 4, 5, 6); }), Lines{"pps A4 L"});
    // A user paper carries its size and margins before the orientation.
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 517, 2, 10000, 14800, 406, 500, -5, 0); }),
              Lines{"pps USERDEF %100.00 %148.00 %4.06 %5.00 %-0.05 %0.00 L"});
    // Code 256 is written as a user paper too, and the values 1 to 6 show the order: width,
    // height, then the four margins.
    EXPECT_EQ(Run([&] { WritePaperSize(pdev, 256, 1, 1, 2, 3, 4, 5, 6); }),
              Lines{"pps USERDEF %0.01 %0.02 %0.03 %0.04 %0.05 %0.06 P"});

    EXPECT_EQ(Run([&] { WritePaperTray(pdev, 259); }), Lines{"ppt 4"});
    // A tray code without a name of its own falls back to "A".
    EXPECT_EQ(Run([&] { WritePaperTray(pdev, 99); }), Lines{"ppt A"});

    EXPECT_EQ(Run([&] { WriteDuplex(pdev, 0); }), Lines{"ppd N"});
    EXPECT_EQ(Run([&] { WriteDuplex(pdev, 1); }), Lines{"ppd S"});
    EXPECT_EQ(Run([&] { WriteDuplex(pdev, 2); }), Lines{"ppd L"});
    // PCL XL's one-sided -1 has no letter.
    EXPECT_EQ(Run([&] { EXPECT_EQ(WriteDuplex(pdev, -1), 0); }), Lines{});

    struct Halftone {
        int type, dither, mode;
        const char* line;
    };
    // Type 1 gives "E" with a number chosen by mode: 1 gives 2, 2 gives 4, and 0 or 7 gives 1,
    // whatever the dither. The other types give "D" with a number chosen by dither: 2 gives 17, 4
    // gives 129, and 0 or 3 gives 33.
    const Halftone kHalftones[] = {
        {1, 0, 1, "htn E 2"},  {1, 0, 2, "htn E 4"},   {1, 4, 0, "htn E 1"},  {1, 2, 7, "htn E 1"},
        {0, 2, 1, "htn D 17"}, {0, 4, 2, "htn D 129"}, {2, 3, 1, "htn D 33"}, {0, 0, 0, "htn D 33"},
    };
    for (const Halftone& h : kHalftones)
        EXPECT_EQ(Run([&] { WriteHalftone(pdev, h.type, h.dither, h.mode); }), Lines{h.line});

    EXPECT_EQ(Run([&] { WritePrintPage(pdev); }), Lines{"prn"});
}

TEST_F(PagesTest, PageSetupWritesWhatItsMaskSelects) {
    PAGE_SETUP_RECORD record = {};
    record.originX = 406;
    record.originY = 812;
    record.paperCode = 9;
    record.orientation = 1;
    record.trayCode = 1;
    record.duplex = 2;
    // Set to show that copies add no command: no expected list below has one for them.
    record.copies = 3;
    struct Case {
        DWORD mask;
        Lines lines;
    };
    // Each row clears bits from 0x1FF. Clearing 0x001 drops "org", while clearing 0x002 or 0x040
    // is enough to drop "pps" although the other paper bits stay set. 0x1F3 clears 0x004 and
    // 0x008, which costs both "pps" and "ppt".
    const Case kCases[] = {
        {0x1FF, {"org %4.06 %8.12", "pps A4 P", "ppt 1", "ppd L"}},
        {0x1FE, {"pps A4 P", "ppt 1", "ppd L"}},
        // Without any one bit of the paper description there is no "pps".
        {0x1FD, {"org %4.06 %8.12", "ppt 1", "ppd L"}},
        {0x1BF, {"org %4.06 %8.12", "ppt 1", "ppd L"}},
        {0x1F3, {"org %4.06 %8.12", "ppd L"}},
        {0x100, {}},
    };
    for (const Case& c : kCases) {
        record.changeMask = c.mask;
        // The return value is 1 even for mask 0x100, which writes nothing; 0 is kept for a null
        // record or PDEV.
        EXPECT_EQ(Run([&] { EXPECT_EQ(WritePageSetup(pdev, &record), 1); }), c.lines) << std::hex << c.mask;
    }
    EXPECT_EQ(Run([&] { EXPECT_EQ(WritePageSetup(pdev, nullptr), 0); }), Lines{});
    EXPECT_EQ(WritePageSetup(nullptr, &record), 0);
}

TEST_F(PagesTest, DefaultColorsPassTheToneTable) {
    EXPECT_EQ(Run([&] { WriteDefaultColors(pdev); }), (Lines{"brc 0 #00", "brc 1 #FFFFFF", "brc 10 #00"}));
    // The lighter curve lifts black to 16 (0x10).
    dm().Intensity = -2;
    // Changing Intensity alone does not alter the table, so it has to be rebuilt before the
    // colours are written.
    BuildToneLut(pdev);
    EXPECT_EQ(Run([&] { WriteDefaultColors(pdev); }),
              (Lines{"brc 0 #101010", "brc 1 #FFFFFF", "brc 10 #101010"}));
    // The cache is left alone.
    job().commandState.penColor = 1234;
    // The value 1234 serves as a marker: a writer that recorded its colour in the cache would
    // replace it.
    Run([&] { WriteDefaultColors(pdev); });
    // The unary plus makes a temporary value, so the macro does not bind a reference to the
    // structure's member.
    EXPECT_EQ(+job().commandState.penColor, 1234);
}

TEST(ToneCurves, PassThroughEverySampleAndEndInTheIdentity) {
    ASSERT_EQ(TONE_CURVE_COUNT, 4);
    for (const TONE_CURVE_SAMPLES& s : g_ToneCurveSamples) {
        const BYTE* curve = GetToneCurve(s.intensity);
        ASSERT_NE(curve, nullptr) << s.intensity;
        for (int k = 0; k < TONE_SAMPLE_COUNT; ++k)
            EXPECT_EQ(curve[g_ToneSampleLevels[k]], s.values[k])
                << s.intensity << " at " << int(g_ToneSampleLevels[k]);
        // Curves must never fall, or a darker input could print lighter than its neighbour.
        for (int i = 1; i < 256; ++i)
            EXPECT_LE(curve[i - 1], curve[i]) << s.intensity << " at " << i;
        for (int i = s.identityFrom; i < 256; ++i)
            EXPECT_EQ(curve[i], i) << s.intensity;
        // Makes identityFrom the exact start of the identity: the level just below it must still
        // be changed.
        EXPECT_NE(curve[s.identityFrom - 1], s.identityFrom - 1) << s.intensity;
    }
    // Between samples the curve is the straight line between them, rounded
    // away from the identity: darker curves down, lighter curves up.
    EXPECT_EQ(GetToneCurve(2)[16], 2);    // 0 .. 4 over 0 .. 32
    EXPECT_EQ(GetToneCurve(-1)[16], 32);  // 5 .. 58: 31.5 rounded up
    // 183 + 31 x 21 / 22 is about 212.6, and a darker curve rounds it down to 212.
    EXPECT_EQ(GetToneCurve(1)[213], 212); // 183 .. 214 over 192 .. 214
    EXPECT_EQ(GetToneCurve(-2)[215], 216);
    // Intensity 0 and values outside -2 to 2 have no curve; the table built for them leaves levels
    // as they are.
    EXPECT_EQ(GetToneCurve(0), nullptr);
    EXPECT_EQ(GetToneCurve(3), nullptr);
}

TEST_F(PagesTest, ToneTableFollowsIntensity) {
    struct Case {
        SHORT intensity;
        BYTE at128;
        BYTE at0;
    };
    // Darker settings lower the middle level and keep black at 0, lighter ones raise both. The
    // last two rows, 0 and 3, expect an unchanged table.
    const Case kCases[] = {{2, 73, 0}, {1, 102, 0}, {-1, 152, 5}, {-2, 168, 16}, {0, 128, 0}, {3, 128, 0}};
    for (const Case& c : kCases) {
        dm().Intensity = c.intensity;
        BuildToneLut(pdev);
        EXPECT_EQ(+job().toneTable[128], c.at128) << c.intensity;
        EXPECT_EQ(MapGrayLevel(pdev, 128), c.at128) << c.intensity;
        EXPECT_EQ(MapGrayLevel(pdev, 0), c.at0) << c.intensity;
        EXPECT_EQ(MapGrayLevel(pdev, 255), 255u) << c.intensity;
    }
    // A level beyond the table reads as white.
    EXPECT_EQ(MapGrayLevel(pdev, 300), 255u);
}

TEST_F(PagesTest, GrayMappingFollowsCadModeDrawingKindAndWatermark) {
    // Keeps the tone table at identity, so the values below show the colour conversion alone.
    dm().Intensity = 0;
    BuildToneLut(pdev);
    // Red sits in the low byte, and the result repeats the gray level in all three bytes: 76 is
    // 0x4C.
    EXPECT_EQ(ColorToGray(pdev, 0x0000FF), 0x4C4C4Cu); // red: 255 x 30 / 100 = 76
    EXPECT_EQ(ColorToGray(pdev, 0x00FF00), 0x969696u); // green: 150
    EXPECT_EQ(ColorToGray(pdev, 0xFF0000), 0x1C1C1Cu); // blue: 28
    EXPECT_EQ(ColorToGray(pdev, 0xFFFFFFFF), 0xFFFFFFu);

    struct Case {
        BYTE cad, mode;
        int kind;
        ULONG gray254; // what a gray of 254 becomes
        int active;
    };
    // A level of 254 turns black only with the CAD check on and a mode that covers the drawing
    // kind. Mode 1 covers paths and text, mode 2 also covers bit blocks and the page start, and
    // mode 0 covers nothing here. White stays white in every row.
    const Case kCases[] = {
        {1, 1, DRAWING_PATH, 0, 1},   {1, 1, DRAWING_BITBLT, 254, 0}, {1, 1, DRAWING_TEXT, 0, 1},
        {1, 1, DRAWING_NONE, 254, 0}, {1, 2, DRAWING_BITBLT, 0, 1},   {1, 2, DRAWING_PAGE_START, 0, 1},
        {0, 2, DRAWING_PATH, 254, 0}, {1, 0, DRAWING_PATH, 254, 0},
    };
    for (const Case& c : kCases) {
        dm().PrintCAD_Check = c.cad;
        dm().lpPrintCADMode = c.mode;
        // Called after the devmode changes because it also works out drawingFlag, which is
        // compared below.
        SetDrawingKind(pdev, c.kind);
        EXPECT_EQ(GetDrawingKind(pdev), c.kind);
        EXPECT_EQ(MapGrayLevel(pdev, 254), c.gray254) << int(c.cad) << int(c.mode) << c.kind;
        EXPECT_EQ(MapGrayLevel(pdev, 255), 255u);
        EXPECT_EQ(IsGrayMappingActive(pdev), c.active) << int(c.cad) << int(c.mode) << c.kind;
        EXPECT_EQ(+pdev->drawingFlag, c.active);
    }
    // Any Intensity makes mapping active; the watermark switches it off.
    dm().PrintCAD_Check = 0;
    dm().Intensity = 1;
    SetDrawingKind(pdev, DRAWING_PAGE_START);
    EXPECT_EQ(+pdev->drawingFlag, 1);
    pdev->watermarkMode = 1;
    // The same kind is set again so that drawingFlag takes up the new watermark mode.
    SetDrawingKind(pdev, DRAWING_PAGE_START);
    EXPECT_EQ(+pdev->drawingFlag, 0);
    EXPECT_EQ(IsGrayMappingActive(pdev), 0);
    // Kinds outside 0..4 are ignored.
    RecordDrawingKind(pdev, 9);
    EXPECT_EQ(GetDrawingKind(pdev), DRAWING_PAGE_START);
}

TEST_F(PagesTest, CommandCacheResetsToItsStartValues) {
    COMMAND_STATE_CACHE& cache = job().commandState;
    // Fills the cache with a value that none of the expected fields holds, so a field the reset
    // skips is noticed.
    memset(&cache, 0x5A, sizeof cache);
    job().ownOffset = 0;
    ResetCommandCache(pdev);
    EXPECT_EQ(+job().ownOffset, 9075);
    EXPECT_EQ(+cache.clipPathDefined, 0);
    // These three start at -2 while the colours start at -1, so filling the whole cache with one
    // byte value would not do.
    EXPECT_EQ(+cache.currentBrush, -2);
    EXPECT_EQ(+cache.currentLineStyle, -2);
    EXPECT_EQ(+cache.currentClip, -2);
    EXPECT_EQ(+cache.penColor, -1);
    EXPECT_EQ(+cache.brushColor, -1);
    for (const HATCH_CACHE_ENTRY& e : cache.hatchBrushes) {
        EXPECT_EQ(+e.foreground, -1);
        EXPECT_EQ(+e.background, -1);
        EXPECT_EQ(+e.style, -1);
    }
    EXPECT_EQ(+cache.patternBrushes.slotCounter, 0);
    // The two arrays start differently: a free key is -1, but its reference is 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(+cache.patternBrushes.keys[i], -1);
        EXPECT_EQ(+cache.patternBrushes.references[i], 0);
    }
    EXPECT_EQ(+cache.rop2, -1);
    EXPECT_EQ(+cache.rop3, -1);
    EXPECT_EQ(+cache.brushMode, -1);
    EXPECT_EQ(+cache.imageColors[0], -1);
    EXPECT_EQ(+cache.imageColors[1], -1);
    // Entries 1 and 2 start at 0, the others at -1.
    const LONG kFont[6] = {-1, 0, 0, -1, -1, -1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(+cache.fontState[i], kFont[i]);
    ResetCommandCache(nullptr); // nothing to reset
}

TEST_F(PagesTest, TonerSavingPatternCoversThePageBeforeTheEject) {
    job().pageWidth = 4800;
    job().pageHeight = 6600;
    dm().SaveToner = 0;
    EXPECT_EQ(Run([&] { DrawPageBackground(pdev); }), Lines{});
    dm().SaveToner = 1;
    const Lines lines = Run([&] { DrawPageBackground(pdev); });
    // Stops the test here if nothing was written, since back() on an empty list is undefined.
    ASSERT_FALSE(lines.empty());
    // The rectangle has to come last and span the full page width and height set above.
    EXPECT_EQ(lines.back(), "rct 0 0 4800 6600");
    // The drawing scale is back as it was.
    pdev->scale = 7071;
    // Together with the scale above, an unusual value, so that restoring some fixed default
    // instead of the saved one would fail.
    pdev->cellX = 12;
    Run([&] { FillPagePattern(pdev); });
    EXPECT_EQ(+pdev->scale, 7071);
    EXPECT_EQ(+pdev->cellX, 12);
}

} // namespace
