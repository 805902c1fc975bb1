/*
 * Runs the job state of a PDEV through its life: InitJobState opens a document, BeginJobPage and
 * EndJobPage bracket a page, CopyJobState hands an open job to a successor PDEV, and
 * ReleaseJobState or TeardownJobState ends it. The tests set devmode and JOB_STATE fields
 * directly, call these functions and read the fields back. The fixture owns the PDEVs, gathers
 * what they write in one shared string, and checks after each test that no memory block is left
 * over.
 */
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/job_lifecycle.h"
#include "render/pdl/tgcmn/job_state.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

// A pointer field of the packed JOB_STATE, read by value.
const void* Ptr(const void* p) {
    // The test macros take their arguments by reference, which cannot bind to a packed member; the
    // parameter is a copy they can refer to.
    return p;
}

std::string output;
// A plain callback has no way to reach the fixture, so the text goes to a namespace-scope string,
// which takes the writes of old and successor PDEVs alike.
BOOL CaptureOutput(PDEV*, const void* bytes, WORD count) {
    output.append(static_cast<const char*>(bytes), count);
    return TRUE;
}

class JobLifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        pdevs.clear();
        w32test::StartMachine();
        output.clear();
        // Counted before the first PDEV exists, so the blocks of the PDEVs themselves must be gone
        // again by the end of the test.
        memoryBaseline = w32test::LiveMemoryBlocks();
        pdev = NewPdev();
    }
    void TearDown() override {
        // As a member the vector would outlive TearDown, and its PDEVs would be counted as left
        // behind.
        pdevs.clear();
        EXPECT_EQ(w32test::LiveMemoryBlocks(), memoryBaseline) << "memory left behind";
    }
    // The vector keeps ownership; the returned pointer is good until its entry is reset or the
    // vector cleared.
    PDEV* NewPdev() {
        pdevs.push_back(std::make_unique<rendertest::TestPdev>());
        PDEV* p = pdevs.back()->pdev;
        p->writeCallback = CaptureOutput;
        return p;
    }

    std::vector<std::unique_ptr<rendertest::TestPdev>> pdevs;
    PDEV* pdev = nullptr;
    int memoryBaseline = 0;
};

TEST_F(JobLifecycle, DocumentStartSetsUpANewJob) {
    // What an earlier document left behind (buffers excepted).
    JOB_STATE& job = pdev->jobState;
    // Each value set here differs from the one expected after InitJobState, so a field it missed
    // would show. Zeroing alone would not pass: printedPage goes from 9 to 1, pageBlank from 0 to
    // 1, watermarkKind from 7 to 1.
    job.headerWritten = job.pageSetupWritten = job.firstPageStarted = 1;
    job.printedPage = 9;
    job.trailerEnabled = 1;
    job.pageBlank = 0;
    job.pageSetup.copies = 3;
    job.spillFilePath[0] = u'C';
    job.watermarkDrawing = 1;
    job.watermarkKind = 7;
    pdev->watermarkMode = 1;
    job.sheetPlanPosition = 5;
    job.userSizes[3] = 2100;
    job.faxSendTime.hour = 12;

    InitJobState(pdev);
    // The unary plus turns a packed field into a temporary the macro can refer to, and a BYTE into
    // an int, which a failure prints as a number.
    EXPECT_EQ(+job.ownOffset, 9075);
    EXPECT_EQ(+job.headerWritten, 0);
    EXPECT_EQ(+job.pageSetupWritten, 0);
    EXPECT_EQ(+job.documentOpen, 1);
    EXPECT_EQ(+job.printedPage, 1);
    EXPECT_EQ(+job.firstPageStarted, 0);
    EXPECT_EQ(+job.jobWrapperOff, 0);
    EXPECT_EQ(+job.trailerEnabled, 0);
    EXPECT_EQ(+job.pageBlank, 1);
    EXPECT_EQ(+job.pageSetup.copies, 0);
    EXPECT_EQ(+job.spillFilePath[0], 0);
    EXPECT_EQ(+job.printedPageAtPageStart, 1);
    EXPECT_EQ(+job.watermarkDrawing, 0);
    EXPECT_EQ(+job.watermarkKind, 1);
    EXPECT_EQ(+pdev->watermarkMode, 0);
    EXPECT_EQ(+job.sheetPlanPosition, 1);
    EXPECT_NE(Ptr(job.insertedSheets), nullptr);
    EXPECT_EQ(+job.userSizes[3], 0);
    EXPECT_EQ(+job.faxSendTime.hour, 0);

    TeardownJobState(pdev);
    EXPECT_EQ(+job.documentOpen, 0);
    EXPECT_EQ(+job.pageBlank, 1);
    EXPECT_EQ(Ptr(job.insertedSheets), nullptr);
}

// A fax holds its pages back as a print job does, with a cover sheet too:
// the pages it lets go of go on into its fax capture.
TEST_F(JobLifecycle, BlankPagesAreBufferedOnlyForOtherLanguagesOfWrappedJobs) {
    struct Case {
        const char* name;
        BYTE pdlType, paperLess, overlay, output, coverSheet;
        BYTE buffering;
    };
    // Buffering takes a nonzero pdlType, paperLess 1 and an overlay other than 2. The fourth and
    // fifth rows each change one of these from the second row and lose the buffer; the cover sheet
    // makes no difference.
    constexpr Case kCases[] = {
        {"TVPDL leaves blank pages out at the eject", 0, 1, 1, 2, 0, 0},
        {"PCL with blank-page suppression", 1, 1, 1, 2, 0, 1},
        {"PCL XL with blank-page suppression", 3, 1, 1, 2, 0, 1},
        {"PCL without blank-page suppression", 1, 0, 1, 2, 0, 0},
        {"an overlay form being created", 1, 1, 2, 2, 0, 0},
        {"a fax with a cover sheet", 1, 1, 1, 1, 1, 1},
        {"a fax without a cover sheet", 1, 1, 1, 1, 0, 1},
    };
    // One PDEV serves all rows: each pass sets all five fields and tears the job down before the
    // next.
    for (const Case& c : kCases) {
        pdev->devmode.lpPDLType = c.pdlType;
        pdev->devmode.PaperLess_Check = c.paperLess;
        pdev->devmode.lpOverlay = c.overlay;
        pdev->devmode.lpOutput = c.output;
        pdev->devmode.CoverSheet = c.coverSheet;
        InitJobState(pdev);
        EXPECT_EQ(+pdev->jobState.blankPageBuffering, c.buffering) << c.name;
        EXPECT_EQ(Ptr(pdev->jobState.pageBuffer) != nullptr, c.buffering == 1) << c.name;
        EXPECT_EQ(+pdev->jobState.jobWrapperOff, c.overlay == 2 ? 1 : 0) << c.name;
        TeardownJobState(pdev);
        EXPECT_EQ(Ptr(pdev->jobState.pageBuffer), nullptr) << c.name;
        EXPECT_EQ(Ptr(pdev->jobState.faxCaptureBuffer), nullptr) << c.name;
    }
}

TEST_F(JobLifecycle, AResetInsideADocumentKeepsTheJobSettingsAndMovesTheBuffers) {
    DRV_DEVMODE& oldDm = pdev->devmode;
    oldDm.lpPDLType = 1;
    oldDm.PaperLess_Check = 1;
    oldDm.lpLayout = 3;
    oldDm.Zoom = 50;
    oldDm.MediaSource = 7;
    oldDm.lpOutputPaper = 9;
    InitJobState(pdev);
    pdev->jobState.printedPage = 4;
    pdev->jobState.pageBlank = 0; // an N-up sheet with ink on it is open
    // Kept to show later that the successor gets this very block, not a new one with the same
    // contents.
    BYTE* buffer = pdev->jobState.pageBuffer;
    ASSERT_NE(buffer, nullptr);

    PDEV* successor = NewPdev();
    DRV_DEVMODE& newDm = successor->devmode;
    newDm.dmPublic.dmCopies = 5;
    newDm.PaperLess_Check = 0; // a finishing or job setting: the document's stays
    newDm.lpLayout = 1;
    newDm.Zoom = 100; // page settings: the new ones hold
    newDm.MediaSource = 2;
    newDm.lpOutputPaper = 13;
    // The successor comes first, the PDEV it replaces second.
    CopyJobState(successor, pdev);

    EXPECT_EQ(+newDm.dmPublic.dmCopies, 5);
    EXPECT_EQ(+newDm.PaperLess_Check, 1);
    EXPECT_EQ(+newDm.lpLayout, 3);
    EXPECT_EQ(+newDm.lpPDLType, 1);
    EXPECT_EQ(+newDm.Zoom, 100);
    EXPECT_EQ(+newDm.MediaSource, 2);
    EXPECT_EQ(+newDm.lpOutputPaper, 13);

    EXPECT_EQ(+successor->jobState.documentOpen, 1);
    EXPECT_EQ(+successor->jobState.printedPage, 4);
    EXPECT_EQ(+successor->jobState.pageBlank, 0) << "the open sheet keeps its ink";
    EXPECT_EQ(Ptr(successor->jobState.pageBuffer), buffer);
    EXPECT_EQ(Ptr(pdev->jobState.pageBuffer), nullptr) << "the old PDEV no longer owns the buffer";
    EXPECT_EQ(Ptr(pdev->jobState.insertedSheets), nullptr);

    // Only the block of the old PDEV itself may remain in its pool.
    EXPECT_EQ(rendertest::PoolBlocks(pdev->pool), std::vector<void*>{pdev})
        << "the job's buffers went to the successor's pool";
    EXPECT_TRUE(rendertest::InPool(successor->pool, buffer));
    EXPECT_TRUE(rendertest::InPool(successor->pool, Ptr(successor->jobState.insertedSheets)));

    ReleaseJobState(pdev); // the old PDEV goes: nothing of the job is freed
    // Destroys the PDEV made in SetUp; pdev and oldDm must not be used from here on.
    pdevs.front().reset();
    EXPECT_EQ(Ptr(successor->jobState.pageBuffer), buffer);
    memset(buffer, 'x', 1024000); // still the job's
    TeardownJobState(successor);
}

TEST_F(JobLifecycle, AResetBetweenDocumentsLeavesTheNewSettings) {
    pdev->devmode.lpLayout = 3;
    PDEV* successor = NewPdev();
    successor->devmode.lpLayout = 1;
    // InitJobState was not called, so no document is open and the layout stays 1; inside a
    // document the old 3 would win.
    CopyJobState(successor, pdev);
    EXPECT_EQ(+successor->devmode.lpLayout, 1);
    EXPECT_EQ(+successor->jobState.documentOpen, 0);
}

TEST_F(JobLifecycle, PageStartTakesThePageSizeAndOpensABufferedPage) {
    // Left, top, right, bottom: 4010 - 10 gives the width 4000 and 6020 - 20 the height 6000. The
    // nonzero origin tells a size from a right or bottom edge.
    LONG area[4] = {10, 20, 4010, 6020};
    memcpy(pdev->devmode.OutputPrintAreaDots, area, sizeof area);
    pdev->devmode.lpPDLType = 1;
    pdev->devmode.PaperLess_Check = 1;
    InitJobState(pdev);
    // Set after InitJobState, which puts it back to 1.
    pdev->jobState.printedPage = 3;

    BeginJobPage(pdev);
    JOB_STATE& job = pdev->jobState;
    EXPECT_EQ(+job.pageWidth, 4000);
    EXPECT_EQ(+job.pageHeight, 6000);
    EXPECT_EQ(+job.drawingKind, 1);
    EXPECT_EQ(+job.pageSetupWritten, 1);
    EXPECT_EQ(+job.firstPageStarted, 1);
    EXPECT_EQ(+job.bufferedPageBlank, 1);
    EXPECT_EQ(+job.bufferPageOpen, 1);
    EXPECT_EQ(+job.printedPageAtPageStart, 3);

    pdev->devmode.PublicMirror.dmOrientation = 2; // landscape: the sizes exchanged
    BeginJobPage(pdev);
    EXPECT_EQ(+job.pageWidth, 6000);
    EXPECT_EQ(+job.pageHeight, 4000);
    TeardownJobState(pdev);
}

TEST_F(JobLifecycle, WithTheWrapperOffAPageEndWritesNothing) {
    pdev->devmode.lpOverlay = 2;
    InitJobState(pdev);
    // Drops whatever InitJobState wrote, so the check sees the page end alone.
    output.clear();
    EndJobPage(pdev);
    EXPECT_EQ(output, "");
    TeardownJobState(pdev);
    EXPECT_EQ(output, "") << "no trailer for a form file";
}

} // namespace
