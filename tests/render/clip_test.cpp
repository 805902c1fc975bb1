// Clipping, raster operations and ink tests: clip regions of an application
// on a printer DC read back from the job, and the clip update, raster
// operation cache and ink tests called as the drawing writers call them
// with the engine's clip objects.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"
#include "tests/render/pages_fixture.h"
#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

using pagestest::Captured;
using Lines = std::vector<std::string>;

// The clip and raster-operation commands of a page, in order.
Lines ClipCommands(const jobreader::Page& page) {
    return entrytest::CommandsNamed(page, {"cpc", "cpp", "cpb", "csr", "cpe", "cps", "rop", "phf"});
}

// ---------------------------------------------------------------------------
// An application's clip regions.

class PrintedClips : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartVectorPrinter(); }

    // Each page's clip commands; the pages draw with no pen and a black brush.
    template <typename Draw> std::vector<Lines> Print(int pages, Draw draw) {
        std::vector<Lines> out;
        for (const jobreader::Page& page :
             entrytest::PrintDocument(devmode->Public(), u"Clips", pages, draw, [](HDC dc) {
                 SelectObject(dc, GetStockObject(NULL_PEN));
                 SelectObject(dc, GetStockObject(BLACK_BRUSH));
             }))
            out.push_back(ClipCommands(page));
        return out;
    }
};

TEST_F(PrintedClips, RectangleAndRectangleListClipsAreSentOncePerRegion) {
    auto pages = Print(2, [](HDC dc, int) {
        IntersectClipRect(dc, 100, 100, 400, 300);
        Rectangle(dc, 0, 0, 50, 50);
        ExcludeClipRect(dc, 200, 150, 250, 151); // a hole of one row: four rectangles
        Rectangle(dc, 0, 0, 50, 50);
        Rectangle(dc, 0, 0, 60, 60); // the same region: nothing again
        SelectClipRgn(dc, nullptr);
        Rectangle(dc, 0, 0, 50, 50);
    });
    ASSERT_EQ(pages.size(), 2u);
    const Lines page = {// Page start: the whole page.
                        "cpc 0 0 0 4768 6822", "cps 0",
                        // One rectangle.
                        "cpc 1 100 100 400 300", "cps 1", "rop 2 #0D", "phf e 0 1",
                        // The list: above the hole, its left and right (one row high: the
                        // short form), below it.
                        "cpb 4 100 100 400 300", "csr 0 0 300 50", "csr 0 50 100", "csr 150 0 150",
                        "csr -150 1 300 149", "cpe", "cps 4", "phf e 0 1", "phf e 0 1",
                        // No clip: clip 0 again, still defined.
                        "cps 0", "phf e 0 1"};
    EXPECT_EQ(pages[0], page);
    EXPECT_EQ(pages[1], page) << "the next page defines its clips again";
}

// The clip reaches the job in its one normal form: excludes that take no
// pixel (empty rectangles, a hole taken again, a rectangle beside the clip)
// add no rectangle, a clip shaped as one rectangle goes as one, and a clip
// that holds no pixel prints nothing.
TEST_F(PrintedClips, TheClipReachesTheJobInItsNormalForm) {
    auto pages = Print(1, [](HDC dc, int) {
        for (int x = 0; x < 1000; ++x)
            ExcludeClipRect(dc, 100 + x, 100, 100 + x, 3000);
        Rectangle(dc, 0, 0, 50, 50);
        ExcludeClipRect(dc, 1000, 1000, 3000, 2000);
        IntersectClipRect(dc, 3500, 0, 4768, 6822);
        Rectangle(dc, 0, 0, 50, 50);
        SelectClipRgn(dc, nullptr);
        IntersectClipRect(dc, 100, 100, 400, 300);
        ExcludeClipRect(dc, 200, 150, 250, 200);
        for (int x = 0; x < 1000; ++x) {
            ExcludeClipRect(dc, 100 + x % 300, 100, 100 + x % 300, 300);
            ExcludeClipRect(dc, 200, 150, 250, 200);
            ExcludeClipRect(dc, 0, 0, 4768, 100);
        }
        Rectangle(dc, 0, 0, 50, 50);
        SelectClipRgn(dc, nullptr);
        ExcludeClipRect(dc, 1000, 1000, 2000, 1000);
        ExcludeClipRect(dc, 0, 0, 4768, 1000);
        ExcludeClipRect(dc, 0, 1000, 4768, 6822);
        Rectangle(dc, 0, 0, 4768, 6822);
        Ellipse(dc, 0, 0, 4768, 6822);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines page = {// The whole page: no clip.
                        "cpc 0 0 0 4768 6822", "cps 0", "rop 2 #0D", "phf e 0 1",
                        // One rectangle, sent as one.
                        "cpc 1 3500 0 4768 6822", "cps 1", "phf e 0 1",
                        // The hole: four rectangles, however many excludes followed.
                        "cpb 4 100 100 400 300", "csr 0 0 300 50", "csr 0 50 100 50", "csr 150 0 150 50",
                        "csr -150 50 300 100", "cpe", "cps 4", "phf e 0 1",
                        // No pixel left: nothing drawn.
                        "cps 0"};
    EXPECT_EQ(pages[0], page);
}

// ---------------------------------------------------------------------------
// The clip update and raster operations as the writers call them.

class Clips : public pagestest::DrawingTest {
  protected:
    void SetUp() override {
        DrawingTest::SetUp();
        job().pageWidth = 4000;
        job().pageHeight = 6000;
    }

    CLIPOBJ* Clip(const std::vector<RECTL>& rects, ULONG id = 7) {
        return Keep(w32test::NewRectClip(rects, id));
    }
    Lines Update(CLIPOBJ* clip, RECTL* target = nullptr, int expect = 1) {
        return Run([&] { EXPECT_EQ(UpdateClip(pdev, clip, target), expect); });
    }
    void SetApplication(const std::u16string& name) {
        memset(job().applicationName, 0, sizeof job().applicationName);
        memcpy(job().applicationName, name.data(), name.size() * sizeof(WCHAR));
    }
};

TEST_F(Clips, SingleRectangles) {
    // The whole page selects clip 0 without defining it.
    EXPECT_EQ(Update(Clip({{0, 0, 4000, 6000}})), (Lines{"cps 0"}));
    // The same smaller rectangle twice: defined once.
    EXPECT_EQ(Update(Clip({{10, 20, 30, 40}})), (Lines{"cpc 1 10 20 30 40", "cps 1"}));
    EXPECT_TRUE(Update(Clip({{10, 20, 30, 40}})).empty());
    // A single pixel column keeps its width after scaling down.
    pdev->scale = 5000;
    EXPECT_EQ(Update(Clip({{11, 20, 12, 40}})), (Lines{"cpc 1 5 10 6 20"}));
    // At exactly 100 % clip rectangles still take the drawing offsets.
    pdev->scale = 10000;
    pdev->cellX = 100;
    pdev->cellY = 200;
    EXPECT_EQ(Update(Clip({{10, 20, 30, 40}})), (Lines{"cpc 1 110 220 130 240"}));
    // No clip object: the whole page as clip 0, defined once.
    EXPECT_EQ(Update(nullptr), (Lines{"cpc 0 0 0 4000 6000", "cps 0"}));
    EXPECT_TRUE(Update(nullptr).empty());
    // A trivial clip selects clip 0.
    Update(Clip({{10, 20, 30, 40}}));
    EXPECT_EQ(Update(Clip({})), (Lines{"cps 0"}));
}

TEST_F(Clips, RectangleListsAreCachedByUniqueId) {
    const std::vector<RECTL> rows = {{10, 10, 20, 11}, {12, 11, 30, 12}, {5, 12, 8, 13}};
    const Lines list = {"cpb 4 5 10 30 13", "csr 5 0 10", "csr 2 1 18", "csr -7 1 3", "cpe", "cps 4"};
    EXPECT_EQ(Update(Clip(rows, 7)), list) << "rows of height 1: the short form";
    EXPECT_TRUE(Update(Clip(rows, 7)).empty()) << "same id";
    EXPECT_TRUE(Update(Clip(rows, 8)).empty()) << "another id, the same rectangles";
    EXPECT_EQ(Update(Clip({{0, 0, 10, 10}, {0, 10, 10, 20}}, 8)).front(), "cpb 4 0 0 10 20");
    // Without a unique id the rectangles are written straight from the clip
    // each time, and the cache is emptied.
    EXPECT_EQ(Update(Clip(rows, 0)),
              (Lines{"cpb 4 5 10 30 13", "csr 5 0 10", "csr 2 1 18", "csr -7 1 3", "cpe"}));
    EXPECT_EQ(Update(Clip(rows, 7)).front(), "cpb 4 5 10 30 13");
    // A page set-up forgets the cache.
    ResetCommandCache(pdev);
    EXPECT_EQ(Update(Clip(rows, 7)), list);
}

TEST_F(Clips, ListsWithoutMemoryAreWrittenStraightFromTheClip) {
    std::vector<RECTL> many;
    for (LONG i = 0; i < 25; ++i)
        many.push_back({i * 10, i, i * 10 + 5, i + 2});
    const Lines full = Update(Clip(many, 3));
    ClearClipCache(pdev);
    ResetCommandCache(pdev);
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(Update(Clip(many, 3)), full) << "the same commands, in batches of ten";
    EXPECT_EQ(Update(Clip(many, 3)).size(), full.size() - 1) << "nothing was cached";
}

TEST_F(Clips, TheBrowserHostClipsToTheRectanglesItsFillMeets) {
    std::vector<RECTL> bands;
    for (LONG i = 0; i < 40; ++i)
        bands.push_back({0, i * 10, 100, i * 10 + 10});
    SetApplication(u"IEXPLORE.EXE");
    EXPECT_EQ(IsBrowserHost(pdev), 1);
    CLIPOBJ* clip = Clip(bands, 9);
    RECTL meetsThree{0, 105, 50, 130}; // the band from 130 lies outside
    Lines out = Update(clip, &meetsThree);
    EXPECT_EQ(out, (Lines{"cpb 4 0 100 100 130", "csr 0 0 100 10", "csr 0 10 100 10", "csr 0 10 100 10",
                          "cpe", "cps 4"}));
    // The same clip with another target is compared byte for byte.
    RECTL meetsAll{0, 0, 100, 400}, meetsNone{500, 500, 600, 600};
    EXPECT_EQ(Update(clip, &meetsAll).size(), 40u + 2u) << "cpb, 40 rectangles, cpe";
    EXPECT_TRUE(Update(clip, &meetsNone).empty()) << "none met: the full list, already sent";
    // A four-point fill of the browser host gives its bounds as the target.
    PATHOBJ* square = Keep(w32test::NewPolylinePath({{0, 105}, {50, 105}, {50, 135}, {0, 135}}, true));
    out = Run([&] { FillPathBody(&surface, square, clip, Solid(0), nullptr, 0x0D0D, FP_ALTERNATEMODE); });
    EXPECT_EQ(out.front(), "cpb 4 0 100 100 140") << "the bounds are inclusive: 135 meets a fourth band";
    // Any other host compares the unique id only.
    SetApplication(u"iexplore.exe.bak");
    EXPECT_EQ(IsBrowserHost(pdev), 0);
    EXPECT_TRUE(Update(clip, &meetsThree).empty());
}

TEST_F(Clips, PathClipsAndOtherModes) {
    CLIPOBJ* clip = Keep(w32test::NewPathClip(
        {{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{0, 0}, {160, 0}, {160, 160}}}},
        {0, 0, 10, 10}));
    w32test::ClearDebugOutput();
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_TRUE(Update(clip, nullptr, 0).empty()) << "no clip path from the engine: nothing";
    EXPECT_NE(w32test::DebugOutput().find("tvclip ("), std::string::npos);
    EXPECT_NE(w32test::DebugOutput().find("): CLIPOBJ_ppoGetPath failed.\n"), std::string::npos);
    EXPECT_EQ(Update(clip),
              (Lines{"phb 3", "mta 0 0", "ltr 2 10 0 0 10", "phc", "phe", "cpp 3 3 e", "cps 3"}));
    // A complex clip of another mode.
    CLIPOBJ odd{};
    odd.iDComplexity = DC_COMPLEX;
    odd.iMode = 1;
    EXPECT_TRUE(Update(&odd, nullptr, 0).empty());
    // While a clip path is defined nothing is clipped.
    job().commandState.clipPathDefined = 1;
    EXPECT_TRUE(Update(Clip({{1, 2, 3, 4}})).empty());
}

TEST_F(Clips, RasterOperations) {
    // The whole mix is compared, its low byte written.
    EXPECT_EQ(Run([&] { WriteRop2(pdev, 0x0D0D); }), (Lines{"rop 2 #0D"}));
    EXPECT_TRUE(Run([&] { WriteRop2(pdev, 0x0D0D); }).empty());
    EXPECT_EQ(Run([&] { WriteRop2(pdev, 0x0A0D); }), (Lines{"rop 2 #0D"}));
    EXPECT_EQ(GetCurrentRop2(pdev), 0x0Du);
    EXPECT_EQ(Run([&] { WriteRop3(pdev, 0xCC); }), (Lines{"rop 3 #CC"}));
    EXPECT_TRUE(Run([&] { WriteRop3(pdev, 0xCC); }).empty());
    EXPECT_EQ(Run([&] { WriteRop3(pdev, 0x5A); }), (Lines{"rop 3 #5A"}));

    for (ULONG r = 0; r <= 17; ++r)
        EXPECT_EQ(Rop2UsesDestination(r), r == 1 || r == 4 || r == 13 || r == 16 ? 0 : 1) << r;
    const std::set<ULONG> without = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                     0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};
    for (ULONG r = 0; r <= 0x100; ++r) {
        // Such an operation gives the same result for either destination bit.
        const bool ignoresDestination = r <= 0xFF && ((r >> 1) & 0x55) == (r & 0x55);
        EXPECT_EQ(ignoresDestination, without.count(r) == 1) << r;
        EXPECT_EQ(Rop3UsesDestination(r), without.count(r) ? 0 : 1) << r;
    }
}

TEST_F(Clips, InkTestsOfTextAndImages) {
    const BYTE zeros[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    const BYTE ones[2][4] = {{0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}};
    const BYTE mixed[2][4] = {{0, 0, 0, 0}, {0, 0x10, 0, 0}};
    job().pageBlank = 1;
    // Spaces never ink; other characters only with white colours and 0xCC.
    EXPECT_TRUE(IsInkFreeChar(pdev, 0x20));
    EXPECT_TRUE(IsInkFreeChar(pdev, 0x8140));
    EXPECT_FALSE(IsInkFreeChar(pdev, 'A'));
    WriteRop3(pdev, 0xCC);
    SelectBrushMode(pdev, 1);
    SelectImageColors(pdev, 0x000000, 0xFFFFFF);
    EXPECT_FALSE(IsInkFreeChar(pdev, 'A'));
    EXPECT_TRUE(IsInkFree1BitImage(pdev, &zeros[0][0], 4, 3, 2)) << "only background bits";
    EXPECT_FALSE(IsInkFree1BitImage(pdev, &mixed[0][0], 4, 3, 2));
    EXPECT_TRUE(IsInkFree1BitImage(pdev, &mixed[0][0], 4, 1, 2)) << "only the row width counts";
    SelectBrushMode(pdev, 2);
    SelectImageColors(pdev, 0xFFFFFF, 0x000000);
    EXPECT_TRUE(IsInkFree1BitImage(pdev, &ones[0][0], 4, 4, 2)) << "only white foreground bits";
    EXPECT_FALSE(IsInkFree1BitImage(pdev, &zeros[0][0], 4, 4, 2));
    SelectImageColors(pdev, 0xFFFFFF, 0xFFFFFF);
    EXPECT_TRUE(IsInkFreeChar(pdev, 'A'));
    EXPECT_TRUE(IsInkFree1BitImage(pdev, &mixed[0][0], 4, 4, 2));
    EXPECT_TRUE(IsInkFree8BitImage(pdev, &zeros[0][0], 8));
    EXPECT_FALSE(IsInkFree8BitImage(pdev, &mixed[0][0], 8));
    // Another ternary operation inks.
    WriteRop3(pdev, 0x66);
    EXPECT_FALSE(IsInkFree1BitImage(pdev, &zeros[0][0], 4, 4, 2));
    EXPECT_FALSE(IsInkFree8BitImage(pdev, &zeros[0][0], 8));
    // A page with ink stays inked; the watermark never inks.
    job().watermarkDrawing = 1;
    EXPECT_TRUE(IsInkFree8BitImage(pdev, &mixed[0][0], 8));
    job().pageBlank = 0;
    EXPECT_FALSE(IsInkFreeChar(pdev, 0x20));
}

TEST_F(Clips, InkTestsOfBrushes) {
    job().pageBlank = 1;
    WriteRop2(pdev, 0x0D0D);
    EXPECT_TRUE(IsInkFreeBrush(pdev, Solid(0xFFFFFF), nullptr));
    EXPECT_TRUE(IsInkFreeBrush(pdev, nullptr, Solid(0xFFFFFF)));
    EXPECT_TRUE(IsInkFreeBrush(pdev, nullptr, nullptr)) << "no brush counts as white";
    EXPECT_FALSE(IsInkFreeBrush(pdev, Solid(0xFFFFFE), nullptr));
    BRUSHOBJ* whiteHatch =
        Keep(w32test::NewHatchBrush(HS_CROSS, 0xFFFFFF, 0xFFFFFF, &surface, RealizeBrushBody));
    BRUSHOBJ* blackHatch =
        Keep(w32test::NewHatchBrush(HS_CROSS, 0x000000, 0xFFFFFF, &surface, RealizeBrushBody));
    EXPECT_TRUE(IsInkFreeBrush(pdev, whiteHatch, nullptr));
    EXPECT_FALSE(IsInkFreeBrush(pdev, blackHatch, nullptr));
    EXPECT_FALSE(IsInkFreeBrush(pdev, nullptr, whiteHatch)) << "a pen's pattern brush is never white";
    WriteRop2(pdev, 0x1010);
    EXPECT_TRUE(IsInkFreeBrush(pdev, Solid(0), Solid(0)));
    WriteRop2(pdev, 0x0707);
    EXPECT_FALSE(IsInkFreeBrush(pdev, Solid(0xFFFFFF), nullptr));
}

} // namespace
