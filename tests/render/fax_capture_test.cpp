// Fax capture and replay: a fax with a cover sheet is captured into one file
// per batch (its header and cover page) and a common file (the document's
// pages and the closing sequence), and at the end of the document each batch
// file goes out followed by the common file, one complete fax job per batch.
#include "tests/render/fax_fixture.h"

namespace {

using namespace faxtest;

const std::vector<Destination> kThree = {
    {"0311112222", 1, 0, 1},
    {"0633334444", 0, 1, 0},
    {"0455556666", 1, 1, 1},
};

// The PCFAXNUM line of one destination.
std::string NumberLine(const Destination& d) {
    return std::string("@PJL SET PCFAXNUM = \"") + d.number + "," + (d.ecm ? "1" : "0") + "," +
           (d.overseas ? "1" : "0") + "," + (d.v34 ? "1" : "0") + "\"";
}

TEST_F(FaxJob, EachBatchIsSentWithItsHeaderCoverPageAndTheCommonPages) {
    ASSERT_NO_FATAL_FAILURE(SendOneBatchPerDestination(kThree));
    DrawPage(200);
    DrawPage(400);
    ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
    ASSERT_EQ(EndDoc(dc), 1);

    // Nothing was sent before the replay: the port holds exactly the three jobs.
    jobreader::JobFile file = PortJobs();
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    ASSERT_EQ(file.jobs.size(), 3u) << jobreader::Listing(file);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const jobreader::Job& job = file.jobs[i];
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXNUM"),
                  std::vector<std::string>{NumberLine(kThree[i])});
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXMODE"),
                  std::vector<std::string>{"@PJL SET PCFAXMODE = ON"});
        EXPECT_EQ(PjlLinesStarting(job, "@PJL COMMENT Title"),
                  std::vector<std::string>{"@PJL COMMENT Title : Report ;"});
        ASSERT_EQ(job.pages.size(), 3u) << "cover page, then the document's two pages";
        EXPECT_TRUE(PageHasX(job.pages[0], 1000));
        EXPECT_TRUE(PageHasX(job.pages[1], 200));
        EXPECT_TRUE(PageHasX(job.pages[2], 400));
        EXPECT_EQ(job.trailer.size(), 1u) << "the closing sequence ends every batch";
    }

    // The files stay for the sender, which deletes them and forgets their names.
    for (const std::u16string& name : batchFiles)
        EXPECT_TRUE(FileExists(name));
    DeleteFaxFiles();
    const JOB_STATE state = State();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state.batchFileNames[i].name[0], 0);
    EXPECT_EQ(state.commonFileName.name[0], 0);
    for (const std::u16string& name : batchFiles)
        EXPECT_FALSE(FileExists(name));
}

// Output made while no file is selected is dropped at the next selection;
// a document larger than the capture buffer reaches the common file whole.
TEST_F(FaxJob, UnselectedOutputIsDroppedAndLongDocumentsAreKeptWhole) {
    MakeFax(true);
    Open();
    ASSERT_GT(StartDocument(u"Report"), 0);
    PrepareBatches({kThree[0]}, 1);
    DrawPage(777); // captured with no file selected
    SendBatch(0, 0, 1);
    BeginCommonPart();
    // About 1.3 MB of drawing commands on one page: more than the capture
    // buffer holds.
    ASSERT_EQ(StartPage(dc), 1);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    for (int i = 0; i < 14000; ++i)
        Rectangle(dc, 10 + i % 1000, 20 + i / 1000, 30 + i % 1000, 40 + i / 1000);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
    ASSERT_EQ(EndDoc(dc), 1);

    const std::string port = w32test::PortBytes(kPrinter);
    jobreader::JobFile file = jobreader::ReadJob(port);
    EXPECT_TRUE(file.problems.empty());
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    ASSERT_EQ(job.pages.size(), 2u) << "the page drawn before the batch is not sent";
    EXPECT_TRUE(PageHasX(job.pages[0], 1000));
    EXPECT_GT(port.size(), size_t(FAX_CAPTURE_SIZE));
    EXPECT_GE(jobreader::CommandTexts(job.pages[1]).size(), 14000u);
    EXPECT_EQ(job.trailer.size(), 1u);
    DeleteFaxFiles();
}

// A batch file that is missing at the replay would leave its destinations
// without the fax: the job fails and the application hears it, instead of
// a job that reaches only some destinations and reports success.
TEST_F(FaxJob, AMissingBatchFileFailsTheJob) {
    ASSERT_NO_FATAL_FAILURE(SendOneBatchPerDestination(kThree));
    DrawPage(200);
    ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
    ASSERT_TRUE(DeleteFileW((TempDirectory() + batchFiles[1]).c_str()));
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(w32test::PortBytes(kPrinter), "") << "the failed job is not printed";
    DeleteFaxFiles();
}

// A batch whose file is not named at the replay has nothing to send: the
// other batches go out and the job succeeds.
TEST_F(FaxJob, ABatchWithoutAFileNameIsSkipped) {
    ASSERT_NO_FATAL_FAILURE(SendOneBatchPerDestination(kThree));
    DrawPage(200);
    ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
    ASSERT_EQ(SetBatchFileName(1, u""), 1);
    ASSERT_EQ(EndDoc(dc), 1);

    jobreader::JobFile file = PortJobs();
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    ASSERT_EQ(file.jobs.size(), 2u) << jobreader::Listing(file);
    EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM"),
              std::vector<std::string>{NumberLine(kThree[0])});
    EXPECT_EQ(PjlLinesStarting(file.jobs[1], "@PJL SET PCFAXNUM"),
              std::vector<std::string>{NumberLine(kThree[2])});
    DeleteFaxFiles();
}

// The selection is made whatever became of the captured bytes it flushes.
// Bytes for a file that is not named are discarded and the selection answers
// 1, so the job goes on; bytes a named file refuses are reported by the
// selection (0) and fail the job.
TEST_F(FaxJob, LostCaptureIsReportedByTheSelection) {
    struct Case {
        const char* what;
        bool directory;
        bool batchName;
        LONG batch;
        bool failWrite;
        BYTE select; // the selection that flushes the batch's bytes
        int answer;
        int endDoc;
    } cases[] = {
        {"all set", true, true, 0, false, FAX_TARGET_COMMON, 1, 1},
        {"all set, then no file selected", true, true, 0, false, 3, 1, 1},
        {"no directory", false, true, 0, false, FAX_TARGET_COMMON, 1, 1},
        {"no batch file name", true, false, 0, false, FAX_TARGET_COMMON, 1, 1},
        {"no batch file name, then no file selected", true, false, 0, false, 0, 1, 1},
        {"batch beyond the table", true, true, 100, false, FAX_TARGET_COMMON, 1, 1},
        {"the file write fails", true, true, 0, true, FAX_TARGET_COMMON, 0, SP_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MakeFax(true);
        Open();
        ASSERT_GT(StartDocument(u"Lost"), 0);
        ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook({kThree[0]})), 1);
        if (c.directory) {
            ASSERT_EQ(SetTempDirectory(TempDirectory()), 1);
        }
        const std::u16string name = NewTempFile(u"vfc");
        if (c.batchName) {
            ASSERT_EQ(SetBatchFileName(0, name), 1);
        }
        ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_INDEX, c.batch), 1);
        ASSERT_EQ(Select(FAX_TARGET_BATCH), 1);
        ASSERT_EQ(WriteHeader(WideBuffer(u"Lost", 260)), 1);
        if (c.failWrite) w32test::FailNth(w32test::Fault::FileWrite, 1);
        EXPECT_EQ(Select(c.select), c.answer);
        const JOB_STATE state = State();
        EXPECT_EQ(state.faxCaptureTarget,
                  c.select == FAX_TARGET_COMMON ? FAX_TARGET_COMMON : FAX_TARGET_NONE);
        EXPECT_EQ(state.faxCaptureUsed, 0u);
        EXPECT_EQ(state.faxFileByteCount, 0u);
        EXPECT_EQ(EndDoc(dc), c.endDoc);
        DeleteFileW((TempDirectory() + name).c_str());
        TearDown();
    }
    SetUp();
}

// A fax with a cover sheet that has no destinations, or no batches, sends
// nothing at all.
TEST_F(FaxJob, NothingIsSentWithoutDestinationsOrBatches) {
    for (bool clear : {true, false}) {
        SCOPED_TRACE(clear);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(SendOneBatchPerDestination({kThree[0]}));
        DrawPage(200);
        if (clear) {
            ASSERT_EQ(EscNone(dc, ESC_CLEAR_DESTINATIONS), 1);
        } else {
            ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_COUNT, LONG(0)), 1);
        }
        ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        EXPECT_EQ(w32test::PortBytes(kPrinter).size(), 0u);
        DeleteFaxFiles();
        TearDown();
    }
    SetUp();
}

} // namespace
