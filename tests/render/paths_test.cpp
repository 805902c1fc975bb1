// Paths: figures drawn by an application on a printer DC in vector mode,
// read back page by page as the printer reads the job; and the path bodies
// called as the engine calls them with its own path, clip, brush and
// transform objects, for what an application cannot steer (drawing scale,
// malformed records, Beziers, the clip-path cache).
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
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

// The drawing commands of a page (clip, raster operation, path, brush and
// pen commands), in order.
Lines DrawingCommands(const jobreader::Page& page) {
    return entrytest::CommandsNamed(page, {"phb", "mta", "ltr", "bzr", "phc", "phe", "phd", "phf",
                                           "phs", "cpc", "cpp", "cpb", "csr", "cpe", "cps", "rop",
                                           "brs", "brc", "bru", "lns", "lnc", "lnp", "rem"});
}

// What every vector page starts with: the fixed brush colours, then the
// whole page as clip 0.
const Lines kPageStart = {"brc 0 #00", "brc 1 #FFFFFF", "brc 10 #00", "cpc 0 0 0 4768 6822", "cps 0"};

// The page's drawing after its page start.
Lines Drawn(const Lines& page) {
    EXPECT_GE(page.size(), kPageStart.size());
    if (page.size() < kPageStart.size() || !std::equal(kPageStart.begin(), kPageStart.end(), page.begin()))
        return page;
    return Lines(page.begin() + kPageStart.size(), page.end());
}

// The lines from the first one that starts with prefix on.
Lines From(const Lines& lines, const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind(prefix, 0) == 0) return Lines(lines.begin() + i, lines.end());
    return {};
}

POINTFIX Fix(LONG x, LONG y) {
    return POINTFIX{x * 16, y * 16};
}

// ---------------------------------------------------------------------------
// An application drawing on a printer DC.

class PrintedPaths : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartVectorPrinter(); }

    // Prints one document whose pages draw(dc, page index), and returns each
    // page's drawing commands.
    template <typename Draw> std::vector<Lines> Print(int pages, Draw draw) {
        std::vector<Lines> out;
        for (const jobreader::Page& page :
             entrytest::PrintDocument(devmode->Public(), u"Figures", pages, draw))
            out.push_back(DrawingCommands(page));
        return out;
    }
};

TEST_F(PrintedPaths, FiguresBecomePathCommandsWithClipRopBrushAndPen) {
    auto pages = Print(1, [](HDC dc, int) {
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        SelectObject(dc, gray);
        Rectangle(dc, 100, 200, 300, 260); // black pen, gray brush: stroke and fill
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, 100, 200, 300, 260); // fill only, with its outline
        const POINT line[] = {{10, 10}, {40, 10}, {40, 50}};
        Polyline(dc, line, 3); // no pen: nothing
        SelectObject(dc, GetStockObject(BLACK_PEN));
        Polyline(dc, line, 3);
        DeleteObject(gray);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines expected = {
        // Rectangle with pen and brush: the engine's StrokeAndFillPath. The
        // clip is trivial: clip 0 is already selected.
        "rop 2 #0D", "phb 1", "mta 100 200", "ltr 3 199 0 0 59 -199 0", "phc", "phe", "brc 2 #808080",
        "brs 2", "phf e 2 1", "brc 10 #00", "lnc 0 10 %1 F M %0 0", "lns 0", "phs 0 1",
        // The same figure filled only (the interior's corners): brush before
        // path, the fill, then its outline with the fill brush as the pen.
        "phb 1", "mta 100 200", "ltr 3 200 0 0 60 -200 0", "phc", "phe", "phf e 2 1", "lnc 0 2 %1 F M %0 0",
        "phs 0 1",
        // A polyline without pen draws nothing; with the pen it is stroked.
        "phb 1", "mta 10 10", "ltr 2 30 0 0 40", "phe", "lnc 0 10 %1 F M %0 0", "phs 0 1"};
    EXPECT_EQ(pages[0].size() >= kPageStart.size() ? Lines(pages[0].begin(), pages[0].begin() + 5) : Lines{},
              kPageStart);
    EXPECT_EQ(Drawn(pages[0]), expected);
}

TEST_F(PrintedPaths, TheCommandStateCacheLeavesOutRepeatsUntilTheNextPage) {
    auto pages = Print(2, [](HDC dc, int) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        IntersectClipRect(dc, 50, 50, 500, 400);
        Rectangle(dc, 60, 60, 70, 70);
        Rectangle(dc, 80, 80, 90, 90);
    });
    ASSERT_EQ(pages.size(), 2u);
    const Lines page = {"cpc 1 50 50 500 400", "cps 1", "rop 2 #0D", "brs 0", "phb 1", "mta 60 60",
                        "ltr 3 10 0 0 10 -10 0", "phc", "phe", "phf e 0 1", "lnc 0 0 %1 F M %0 0", "lns 0",
                        "phs 0 1",
                        // Clip, raster operation, brush and pen selection unchanged.
                        "phb 1", "mta 80 80", "ltr 3 10 0 0 10 -10 0", "phc", "phe", "phf e 0 1",
                        "lnc 0 0 %1 F M %0 0", "phs 0 1",
                        // The page's end selects the whole page again.
                        "cps 0"};
    EXPECT_EQ(Drawn(pages[0]), page);
    EXPECT_EQ(Drawn(pages[1]), page) << "each page sets its clip, operation, brush and pen again";
}

TEST_F(PrintedPaths, RasterOperationFillModeAndNullBrush) {
    auto pages = Print(1, [](HDC dc, int) {
        SelectObject(dc, GetStockObject(NULL_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SetROP2(dc, R2_XORPEN);
        SetPolyFillMode(dc, WINDING);
        const POINT tri[] = {{0, 0}, {20, 0}, {10, 30}};
        Polygon(dc, tri, 3);
        SetROP2(dc, R2_COPYPEN);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 0, 0, 10, 10); // outline only: StrokePath
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines expected = {// R2_XORPEN uses the destination: no outline after the fill.
                            "rop 2 #07", "brs 0", "phb 1", "mta 0 0", "ltr 2 20 0 -10 30", "phc", "phe",
                            "phf n 0 1",
                            // The outline of the rectangle runs on its last pixels inside.
                            "rop 2 #0D", "phb 1", "mta 0 0", "ltr 3 9 0 0 9 -9 0", "phc", "phe", "brc 10 #00",
                            "lnc 0 10 %1 F M %0 0", "lns 0", "phs 0 1"};
    EXPECT_EQ(Drawn(pages[0]), expected);
}

TEST_F(PrintedPaths, BeziersFromTheApplication) {
    auto pages = Print(1, [](HDC dc, int) {
        const POINT curve[] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
        PolyBezier(dc, curve, 4);
    });
    ASSERT_EQ(pages.size(), 1u);
    const Lines drawn = From(pages[0], "phb");
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[1], "mta 0 0");
    EXPECT_EQ(drawn[2], "bzr 1 0 100 100 0 0 -100") << "a strongly curved segment is sent whole";
}

// ---------------------------------------------------------------------------
// The bodies as the engine calls them.

class PathBodies : public pagestest::DrawingTest {
  protected:
    void SetUp() override {
        DrawingTest::SetUp();
        job().pageWidth = 4000;
        job().pageHeight = 6000;
    }

    PATHOBJ* Path(const std::vector<w32test::PathRecord>& records) { return Keep(w32test::NewPath(records)); }
    PATHOBJ* Polygon(const std::vector<POINTL>& points) {
        return Keep(w32test::NewPolylinePath(points, true));
    }
    CLIPOBJ* PathClip(const std::vector<w32test::PathRecord>& records) {
        return Keep(w32test::NewPathClip(records, RECTL{0, 0, 100, 100}));
    }

    Lines Fill(PATHOBJ* path, BRUSHOBJ* brush, MIX mix = 0x0D0D, FLONG mode = FP_ALTERNATEMODE,
               BOOL expect = TRUE) {
        return Run(
            [&] { EXPECT_EQ(FillPathBody(&surface, path, nullptr, brush, nullptr, mix, mode), expect); });
    }
    Lines Stroke(PATHOBJ* path, BRUSHOBJ* brush, MIX mix = 0x0D0D) {
        LINEATTRS la{};
        la.elWidth.l = 1;
        return Run(
            [&] { EXPECT_TRUE(StrokePathBody(&surface, path, nullptr, nullptr, brush, nullptr, &la, mix)); });
    }
};

TEST_F(PathBodies, ScaleAndOffsetsOfPathPoints) {
    PATHOBJ* thin = Polygon({{100, 100}, {101, 100}, {101, 140}, {100, 140}});
    struct Case {
        LONG scale, x, y;
        std::string mta, ltr;
    } cases[] = {
        {10000, 7, 9, "mta 100 100", "ltr 3 1 0 0 40 -1 0"}, // full scale: no offsets
        {5000, 7, 9, "mta 57 59", "ltr 3 1 0 0 20 -1 0"},    // small figure keeps its 1-pixel width
        {5000, 0, 0, "mta 50 50", "ltr 3 1 0 0 20 -1 0"},
        {2500, 0, 0, "mta 25 25", "ltr 3 1 0 0 10 -1 0"},
    };
    for (const Case& c : cases) {
        pdev->scale = c.scale;
        pdev->cellX = c.x;
        pdev->cellY = c.y;
        Lines out = From(Fill(thin, Solid(0)), "mta");
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(out[0], c.mta) << c.scale;
        EXPECT_EQ(out[1], c.ltr) << c.scale;
    }
    // A large figure at 50 % is scaled point by point.
    pdev->scale = 5000;
    pdev->cellX = pdev->cellY = 0;
    Lines out = Fill(
        Polygon({{0, 0}, {101, 0}, {101, 41}, {0, 41}, {0, 20}, {1, 10}, {2, 5}, {3, 3}, {4, 2}}), Solid(0));
    out = From(out, "mta");
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "mta 0 0");
    EXPECT_EQ(out[1], "ltr 8 50 0 0 20 -50 0 0 -10 1 -5 1 -2 1 -1 1 -1");
}

TEST_F(PathBodies, RunsOfOneKindAreMergedAndSubpathsClosed) {
    PATHOBJ* path = Path({
        {PD_BEGINSUBPATH, {Fix(0, 0), Fix(10, 0)}},
        {0, {Fix(10, 10)}},
        {PD_BEZIERS, {Fix(10, 20), Fix(0, 20), Fix(0, 10)}},
        {PD_ENDSUBPATH | PD_CLOSEFIGURE, {Fix(0, 5)}},
        {PD_BEGINSUBPATH | PD_ENDSUBPATH, {Fix(50, 50), Fix(60, 60)}},
    });
    Lines out = Stroke(path, Solid(0));
    // No clip object: the whole page as clip 0.
    const Lines expected = {"cpc 0 0 0 4000 6000",
                            "cps 0",
                            "rop 2 #0D",
                            "phb 1",
                            "mta 0 0",
                            "ltr 2 10 0 0 10",
                            "bzr 1 0 10 -10 0 0 -10",
                            "ltr 1 0 -5",
                            "phc",
                            "mta 50 50",
                            "ltr 1 10 10",
                            "phe",
                            "brc 10 #00",
                            "lnc 0 10 %1 F M %0 0",
                            "lns 0",
                            "phs 0 1"};
    EXPECT_EQ(out, expected);
}

TEST_F(PathBodies, AnSShapedBezierWithBulgingHalvesIsSentAsTwoSegments) {
    // The midpoint lies on the chord; each half bulges far beyond 1.75 pixels.
    const std::vector<POINTFIX> s = {Fix(0, 0), Fix(0, 100), Fix(100, -100), Fix(100, 0)};
    BEZIER_SEGMENT segment{{s[0], s[1], s[2], s[3]}};
    EXPECT_FALSE(IsBezierTooCurved(segment));
    BEZIER_SEGMENT a, b;
    SplitBezier(segment, &a, &b);
    EXPECT_TRUE(IsBezierTooCurved(a));
    EXPECT_EQ(CountBezierSegments(3, s[0], &s[1]), 2u);
    Lines out = From(Stroke(Path({{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, s}}), Solid(0)), "bzr");
    ASSERT_GE(out.size(), 1u);
    EXPECT_EQ(out[0], "bzr 2 0 50 25 -25 25 -25 25 -25 25 -25 0 50")
        << "announced count includes the extra half";
}

TEST(BezierHalves, MidpointsAreTruncatedTowardZero) {
    struct Case {
        POINTFIX p[4];
        POINTFIX halves[7];
    } cases[] = {
        // An exact arch: every midpoint is whole.
        {{{0, 0}, {16, 32}, {48, 32}, {64, 0}},
         {{0, 0}, {8, 16}, {20, 24}, {32, 24}, {44, 24}, {56, 16}, {64, 0}}},
        // Odd and negative sums: -3/2 is -1 and -5/2 is -2, not -2 and -3.
        {{{-3, 1}, {0, 0}, {5, -7}, {-1, 2}},
         {{-3, 1}, {-1, 0}, {0, -1}, {1, -1}, {2, -2}, {2, -2}, {-1, 2}}},
    };
    for (const Case& c : cases) {
        POINTFIX h[7];
        SplitBezierPoints(c.p, h);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(h[i].x, c.halves[i].x) << "point " << i;
            EXPECT_EQ(h[i].y, c.halves[i].y) << "point " << i;
        }
        BEZIER_SEGMENT first, second;
        SplitBezier(BEZIER_SEGMENT{{c.p[0], c.p[1], c.p[2], c.p[3]}}, &first, &second);
        EXPECT_EQ(first.p[3].x, second.p[0].x);
        EXPECT_EQ(first.p[3].y, second.p[0].y);
        EXPECT_EQ(second.p[2].x, h[5].x);
        EXPECT_EQ(second.p[2].y, h[5].y);
    }
}

TEST_F(PathBodies, BezierCurvatureTable) {
    struct Case {
        std::vector<POINTFIX> p;
        bool tooCurved;
    } cases[] = {
        {{{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},             // a point
        {{{0, 0}, {16, 0}, {32, 0}, {48, 0}}, false},          // straight
        {{{0, 0}, {0, 80}, {160, 80}, {160, 0}}, true},        // arch of 60/16 px: too curved
        {{{0, 0}, {0, 37}, {0, 37}, {0, 0}}, false},           // vertical chord, midpoint 0 away
        {{{0, 0}, {30, 37}, {30, 37}, {0, 0}}, false},         // distance 22 units: within 28
        {{{0, 0}, {40, 0}, {40, 0}, {0, 0}}, true},            // horizontal distance 30 > 28
        {{{0, 0}, {100, 150}, {200, 150}, {300, 300}}, false}, // general chord, midpoint on it
        {{{0, 0}, {0, 300}, {300, 300}, {300, 0}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBezierTooCurved(BEZIER_SEGMENT{{c.p[0], c.p[1], c.p[2], c.p[3]}}), c.tooCurved)
            << c.p[1].x << "," << c.p[1].y;
}

TEST_F(PathBodies, NullBrushWritesThePathOnlyAndUnknownFillModesFail) {
    PATHOBJ* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Lines out = Fill(square, nullptr);
    EXPECT_EQ(out, (Lines{"cpc 0 0 0 4000 6000", "cps 0", "rop 2 #0D", "brs -1", "phb 1", "mta 0 0",
                          "ltr 3 10 0 0 10 -10 0", "phc", "phe"}));
    EXPECT_EQ(job().pageBlank, 1) << "nothing filled, the page stays blank";
    out = Fill(square, Solid(0), 0x0D0D, 3, FALSE);
    EXPECT_EQ(out, (Lines{"brs 0", "phb 1", "mta 0 0", "ltr 3 10 0 0 10 -10 0", "phc", "phe"}))
        << "the path is written, the fill is not";
    EXPECT_EQ(job().pageBlank, 1);
}

TEST_F(PathBodies, InkOfFillsAndStrokes) {
    PATHOBJ* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        const char* what;
        ULONG rgb;
        MIX mix;
        bool stroke;
        int blankAfter;
    } cases[] = {
        {"white fill, copy", 0xFFFFFF, 0x0D0D, false, 1},
        {"white fill, xor", 0xFFFFFF, 0x0707, false, 0},
        {"black fill, copy", 0x000000, 0x0D0D, false, 0},
        {"black fill, white operation", 0x000000, 0x1010, false, 1},
        {"white stroke, copy", 0xFFFFFF, 0x0D0D, true, 1},
        {"gray stroke, copy", 0x808080, 0x0D0D, true, 0},
    };
    for (const Case& c : cases) {
        job().pageBlank = 1;
        if (c.stroke)
            Stroke(square, Solid(c.rgb), c.mix);
        else
            Fill(square, Solid(c.rgb), c.mix);
        EXPECT_EQ(job().pageBlank, c.blankAfter) << c.what;
    }
    // The watermark never inks the page; its raster operation is its own.
    job().pageBlank = 1;
    job().watermarkDrawing = 1;
    job().watermarkKind = 2;
    Lines out = Fill(square, Solid(0));
    EXPECT_EQ(job().pageBlank, 1);
    EXPECT_EQ(out[0], "rop 2 #09");
    job().watermarkDrawing = 0;
}

TEST_F(PathBodies, InvalidOrFailedPdevWritesNothing) {
    PATHOBJ* square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    pdev->flags |= PDEV_OUTPUT_FAILED;
    EXPECT_TRUE(Fill(square, Solid(0), 0x0D0D, FP_ALTERNATEMODE, FALSE).empty());
    pdev->flags &= ~PDEV_OUTPUT_FAILED;
    SURFOBJ stranger{};
    Captured().clear();
    EXPECT_FALSE(StrokePathBody(&stranger, square, nullptr, nullptr, Solid(0), nullptr, nullptr, 0x0D0D));
    EXPECT_FALSE(StrokeAndFillPathBody(nullptr, square, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       0x0D0D, FP_ALTERNATEMODE));
    EXPECT_TRUE(Captured().empty());
}

// ---------------------------------------------------------------------------
// Clip paths (path 3) and their cache.

std::vector<w32test::PathRecord> Records(int count, LONG shift = 0) {
    std::vector<w32test::PathRecord> r;
    for (int i = 0; i < count; ++i)
        r.push_back({PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE,
                     {Fix(i + shift, 0), Fix(i + 1 + shift, 0), Fix(i + 1 + shift, 1)}});
    return r;
}

TEST_F(PathBodies, AClipPathIsSentOnceWhileTheCacheHoldsIt) {
    const Lines first = Run([&] { EXPECT_EQ(UpdateClip(pdev, PathClip(Records(2)), nullptr), 1); });
    EXPECT_EQ(first, (Lines{"phb 3", "mta 0 0", "ltr 2 1 0 0 1", "phc", "mta 1 0", "ltr 2 1 0 0 1", "phc",
                            "phe", "cpp 3 3 e", "cps 3"}));
    // Another clip object with the same path: only the clip selection.
    EXPECT_EQ(Run([&] { UpdateClip(pdev, PathClip(Records(2)), nullptr); }), (Lines{"cpp 3 3 e"}));
    // Fewer records of the same path are a different path.
    EXPECT_EQ(Run([&] { UpdateClip(pdev, PathClip(Records(1)), nullptr); }).front(), "phb 3");
    // A page set-up forgets the cache.
    ResetCommandCache(pdev);
    EXPECT_EQ(Run([&] { UpdateClip(pdev, PathClip(Records(1)), nullptr); }).front(), "phb 3");
}

TEST_F(PathBodies, TheCacheKeepsPathsUpTo128RecordsAnd8000Points) {
    struct Case {
        std::vector<w32test::PathRecord> records;
        bool cached;
    } cases[] = {
        {Records(128), true},
        {Records(129), false},
        {{{PD_BEGINSUBPATH | PD_ENDSUBPATH, std::vector<POINTFIX>(8000, Fix(1, 1))}}, true},
        {{{PD_BEGINSUBPATH | PD_ENDSUBPATH, std::vector<POINTFIX>(8001, Fix(1, 1))}}, false},
    };
    for (const Case& c : cases) {
        ClearPathCache(pdev);
        CLIPOBJ* clip = PathClip(c.records);
        Run([&] { UpdateClip(pdev, clip, nullptr); });
        const Lines again = Run([&] { UpdateClip(pdev, clip, nullptr); });
        EXPECT_EQ(again.front() != "phb 3", c.cached) << c.records.size();
    }
}

TEST_F(PathBodies, AMalformedBezierClipPathIsDiscarded) {
    SetLastError(0);
    CLIPOBJ* clip =
        PathClip({{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, {Fix(0, 0), Fix(1, 1), Fix(2, 2)}}});
    const Lines out = Run([&] { EXPECT_EQ(UpdateClip(pdev, clip, nullptr), 1); });
    EXPECT_EQ(
        out, (Lines{"phb 3", "mta 0 0", "rem path bzr parameter error", "phe", "phd", "cpp 3 3 e", "cps 3"}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Run([&] { UpdateClip(pdev, clip, nullptr); }).front(), "phb 3") << "nothing was cached";
}

TEST_F(PathBodies, ASubpathLeftOpenEndsWhereTheNextOneBegins) {
    PATHOBJ* path = Path({
        {PD_BEGINSUBPATH, {Fix(0, 0), Fix(10, 0)}},
        {PD_BEGINSUBPATH, {Fix(50, 50), Fix(60, 60)}},
        {PD_ENDSUBPATH, {Fix(70, 60)}},
    });
    Lines out = From(Stroke(path, Solid(0)), "phb");
    EXPECT_EQ(Lines(out.begin(), out.begin() + 6),
              (Lines{"phb 1", "mta 0 0", "ltr 1 10 0", "mta 50 50", "ltr 2 10 10 10 0", "phe"}));
}

// A Bezier run that does not hold whole segments: the path is discarded as
// a malformed clip path is, and nothing is filled; the engine then hands
// the figure on as lines.
TEST_F(PathBodies, ADrawingPathWithBrokenBezierRunsIsDiscarded) {
    const std::vector<std::vector<POINTFIX>> kRuns = {
        {Fix(10, 0), Fix(10, 10)},
        {Fix(10, 0), Fix(10, 10), Fix(0, 10), Fix(0, 20)},
    };
    for (const std::vector<POINTFIX>& run : kRuns) {
        SetLastError(0);
        PATHOBJ* path = Path({{PD_BEGINSUBPATH, {Fix(0, 0)}}, {PD_BEZIERS | PD_ENDSUBPATH, run}});
        Lines out = From(Fill(path, Solid(0), 0x0D0D, FP_ALTERNATEMODE, FALSE), "phb");
        EXPECT_EQ(out, (Lines{"phb 1", "rem path bzr parameter error", "phe", "phd"})) << run.size();
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

// Wide lines are the engine's to draw (it widens them into areas): the
// stroke calls decline them before they write anything but the remark,
// unless a clip path is being defined.
TEST_F(PathBodies, GeometricLinesAreDeclinedBeforeAnythingIsWritten) {
    PATHOBJ* path = Polygon({{0, 0}, {10, 0}, {10, 10}});
    LINEATTRS wide{};
    wide.fl = LA_GEOMETRIC;
    wide.elWidth.e = 6.0f;
    EXPECT_EQ(Run([&] {
                  EXPECT_FALSE(
                      StrokePathBody(&surface, path, nullptr, nullptr, Solid(0), nullptr, &wide, 0x0D0D));
              }),
              (Lines{"rem geometric pen"}));
    EXPECT_EQ(Run([&] {
                  EXPECT_FALSE(StrokeAndFillPathBody(&surface, path, nullptr, nullptr, Solid(0), &wide,
                                                     Solid(0x808080), nullptr, 0x0D0D, FP_ALTERNATEMODE));
              }),
              (Lines{"rem geometric pen"}));
    job().commandState.clipPathDefined = 1;
    const Lines defining = Run([&] {
        EXPECT_TRUE(StrokePathBody(&surface, path, nullptr, nullptr, Solid(0), nullptr, &wide, 0x0D0D));
    });
    EXPECT_EQ(From(defining, "phb").front(), "phb 3");
}

// On a banded page the engine draws in band coordinates; the band's top is
// added back to path points and clips, so the figure lands in its place.
TEST_F(PathBodies, BandPathsAndClipsLandInTheirPlaceOnThePage) {
    pdev->bandTop = 600;
    PATHOBJ* path = Polygon({{100, -20}, {200, -20}, {200, 30}});
    CLIPOBJ* band = Keep(w32test::NewRectClip({RECTL{0, 0, 4000, 600}}, 7));
    Lines out = Run([&] { FillPathBody(&surface, path, band, Solid(0), nullptr, 0x0D0D, FP_ALTERNATEMODE); });
    EXPECT_EQ(From(out, "cpc").front(), "cpc 1 0 600 4000 1200");
    EXPECT_EQ(From(out, "mta").front(), "mta 100 580");
    CLIPOBJ* list = Keep(w32test::NewRectClip({RECTL{0, 0, 50, 10}, RECTL{60, 5, 70, 10}}, 8));
    out = Run([&] { FillPathBody(&surface, path, list, Solid(0), nullptr, 0x0D0D, FP_ALTERNATEMODE); });
    const Lines listed = From(out, "cpb");
    ASSERT_GE(listed.size(), 4u);
    EXPECT_EQ(Lines(listed.begin(), listed.begin() + 4),
              (Lines{"cpb 4 0 600 70 610", "csr 0 0 50 10", "csr 60 5 10 5", "cpe"}));
    pdev->bandTop = 0;
}

TEST_F(PathBodies, StrokesDuringClipPathDefinitionGoToPathThreeThroughTheCache) {
    PATHOBJ* path = Polygon({{0, 0}, {10, 0}, {10, 10}});
    job().commandState.clipPathDefined = 1;
    Lines out = Stroke(path, Solid(0));
    // No clip command while the clip path is being defined.
    EXPECT_EQ(out, (Lines{"rop 2 #0D", "phb 3", "mta 0 0", "ltr 2 10 0 0 10", "phc", "phe", "brc 10 #00",
                          "lnc 0 10 %1 F M %0 0", "lns 0", "phs 0 1"}));
    EXPECT_EQ(Stroke(path, Solid(0)), (Lines{"lnc 0 10 %1 F M %0 0"})) << "the same path: no phb, no phs";
}

} // namespace
