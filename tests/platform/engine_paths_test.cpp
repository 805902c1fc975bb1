// The engine's path, clip and transform objects as a graphics library meets
// them: record-by-record path enumeration, rectangle enumeration in
// batches, the path of a path clip and its release, transform kinds.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The machine is started before each test body. There is no TearDown, so each test deletes the
// paths, clips and transforms it makes.
class EnginePaths : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

TEST_F(EnginePaths, PathsAreEnumeratedRecordByRecord) {
    // Coordinates are 28.4 fixed point, so 16 is one pixel. The opening record's first point is
    // only the start, leaving one line; the three Bezier points continue from (16, 0) as one
    // curve, hence cCurves is 2.
    const std::vector<w32test::PathRecord> records = {
        {PD_BEGINSUBPATH, {{0, 0}, {16, 0}}},
        {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {{16, 16}, {0, 16}, {0, 8}}},
    };
    PATHOBJ* path = w32test::NewPath(records);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->fl & PO_BEZIERS, static_cast<FLONG>(PO_BEZIERS));
    EXPECT_EQ(path->cCurves, 2u) << "one line, one Bezier";
    // The second pass shows that PATHOBJ_vEnumStart rewinds a path already read past its end.
    for (int pass = 0; pass < 2; ++pass) {
        PATHOBJ_vEnumStart(path);
        PATHDATA pd{};
        EXPECT_TRUE(PATHOBJ_bEnum(path, &pd)) << "more records follow";
        EXPECT_EQ(pd.flags, static_cast<FLONG>(PD_BEGINSUBPATH));
        ASSERT_EQ(pd.count, 2u);
        EXPECT_EQ(pd.pptfx[1].x, 16);
        // FALSE still delivers the last record, so a caller must use pd before it acts on the
        // result; only a count of 0 means there was nothing.
        EXPECT_FALSE(PATHOBJ_bEnum(path, &pd)) << "the last record";
        EXPECT_EQ(pd.count, 3u);
        EXPECT_EQ(pd.pptfx[2].y, 8);
        EXPECT_FALSE(PATHOBJ_bEnum(path, &pd));
        EXPECT_EQ(pd.count, 0u) << "past the end: no points";
    }
    w32test::DeletePath(path);

    PATHOBJ* empty = w32test::NewPath({});
    PATHDATA pd{};
    PATHOBJ_vEnumStart(empty);
    EXPECT_FALSE(PATHOBJ_bEnum(empty, &pd));
    EXPECT_EQ(pd.count, 0u);
    w32test::DeletePath(empty);
    EXPECT_FALSE(PATHOBJ_bEnum(nullptr, &pd));
}

TEST_F(EnginePaths, ClipRectanglesComeInBatchesAndPathClipsHandOutTheirPath) {
    std::vector<RECTL> rects;
    // Twelve unit squares down the diagonal: two more than a batch holds, with bounds ending at 11
    // + 1 = 12.
    for (LONG i = 0; i < 12; ++i)
        rects.push_back({i, i, i + 1, i + 1});
    CLIPOBJ* clip = w32test::NewRectClip(rects, 42);
    EXPECT_EQ(clip->iUniq, 42u);
    EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
    EXPECT_EQ(clip->iMode, TC_RECTANGLES);
    EXPECT_EQ(clip->rclBounds.right, 12);
    // The count precedes the rectangles, and the size passed limits a batch: (164 - 4) / 16 = 10.
    struct {
        ULONG c;
        RECTL arcl[10];
    } batch;
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0), 12u);
    EXPECT_TRUE(CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
    EXPECT_EQ(batch.c, 10u);
    EXPECT_FALSE(CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
    EXPECT_EQ(batch.c, 2u);
    // The second batch starts at rectangle 10, so its index 1 is rectangle 11.
    EXPECT_EQ(batch.arcl[1].left, 11);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip), nullptr) << "a rectangle clip has no path";
    w32test::DeleteClip(clip);

    CLIPOBJ* pathClip =
        w32test::NewPathClip({{PD_BEGINSUBPATH | PD_ENDSUBPATH, {{0, 0}, {32, 32}}}}, {0, 0, 2, 2});
    EXPECT_EQ(pathClip->iMode, TC_PATHOBJ);
    PATHOBJ* path = CLIPOBJ_ppoGetPath(pathClip);
    ASSERT_NE(path, nullptr);
    PATHDATA pd{};
    PATHOBJ_vEnumStart(path);
    EXPECT_FALSE(PATHOBJ_bEnum(path, &pd));
    EXPECT_EQ(pd.count, 2u);
    // The caller releases the path it was handed, separately from the clip.
    EngDeletePath(path);
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(pathClip), nullptr) << "no memory for the path";
    w32test::DeleteClip(pathClip);
}

TEST_F(EnginePaths, TransformsReportTheirKind) {
    // A null matrix asks for the kind alone.
    for (ULONG kind : {GX_IDENTITY, GX_OFFSET, GX_SCALE, GX_GENERAL}) {
        XFORMOBJ* xform = w32test::NewXform(kind);
        EXPECT_EQ(XFORMOBJ_iGetXform(xform, nullptr), kind);
        w32test::DeleteXform(xform);
    }
    EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), static_cast<ULONG>(GX_IDENTITY));
}

} // namespace
