/*
 * Drives the driver's output path from buffered writes down to the port bytes of a simulated print
 * machine. Writes gather in a record on the PDEV, full or flushed records go to the output
 * channel, and control records switch sections, embed a form, finish or close. The channel passes
 * bytes to the printer, holds a booklet job in a temporary store until the finish, or sends them
 * into a form file. A test opens the output first, writes, then finishes and closes before it
 * compares the port. Injected faults check which calls fail afterwards and that the fixture's
 * memory and handle counts return to their baselines.
 */
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/output/output_buffer.h"
#include "render/output/output_channel.h"
#include "tests/render/support/pdev_fixture.h"
#include "tests/support/machine_file.h"

namespace {

using rendertest::OpenOutput;
using rendertest::SendControl;
using rendertest::sinkCalls;
using rendertest::SwitchSection;
using rendertest::Write;

class OutputPath : public ::testing::Test {
  protected:
    // The baselines are taken after the machine starts but before the job and the PDEV exist, so
    // whatever these two allocate or open must be gone again when TearDown compares.
    void SetUp() override {
        w32test::StartMachine();
        memoryBaseline = w32test::LiveMemoryBlocks();
        handleBaseline = w32test::OpenKernelHandles();
        job = std::make_unique<rendertest::PrinterJob>();
        test = std::make_unique<rendertest::TestPdev>(job->printer);
        pdev = test->pdev;
    }
    // Tests with several cases also call this by hand, always paired with SetUp, and the framework
    // makes the last call. The PDEV goes before the job because it was built on the job's printer.
    // Resetting an already empty pointer does nothing, so a test may drop its PDEV early.
    void TearDown() override {
        test.reset();
        job.reset();
        EXPECT_EQ(w32test::LiveMemoryBlocks(), memoryBaseline) << "memory left behind";
        EXPECT_EQ(w32test::OpenKernelHandles(), handleBaseline) << "files left open";
    }
    // Finishes and closes the output and ends the print job.
    void EndJob() {
        // Finish must come before close: it is the step that replays a held booklet, and its
        // result tells whether that replay reached the printer.
        EXPECT_TRUE(SendControl(pdev, RECORD_FINISH));
        EXPECT_TRUE(SendControl(pdev, RECORD_CLOSE));
        EXPECT_TRUE(job->End());
    }

    std::unique_ptr<rendertest::PrinterJob> job;
    std::unique_ptr<rendertest::TestPdev> test;
    // Borrowed from test, or from a successor PDEV in the reset test; it is not deleted through
    // this pointer.
    PDEV* pdev = nullptr;
    int memoryBaseline = 0;
    int handleBaseline = 0;
};

TEST_F(OutputPath, RecordsHoldAtMost4092Bytes) {
    struct Case {
        std::vector<size_t> writes;
        std::vector<DWORD> printerWrites; // before the final flush
    };
    std::vector<DWORD> sixteenRecords(1, 1); // 1, then sixteen records of 4,092 and one of 63
    sixteenRecords.insert(sixteenRecords.end(), 16, 4092);
    sixteenRecords.push_back(63);
    // A record goes out only when the next write does not fit: 4092 bytes alone stay pending, and
    // one more byte sends them. A write larger than a record first pushes out what is pending,
    // then goes out whole, remainder included: 100 and 10000 give 100, 4092, 4092 and 1816. In the
    // last case 65535 is 16 x 4092 + 63, the largest length a WORD can carry.
    const Case kCases[] = {
        {{4092}, {}},
        {{4092, 1}, {4092}},
        {{100, 10000}, {100, 4092, 4092, 1816}},
        {{4000, 92, 4092}, {4092}},
        {{1, 65535}, sixteenRecords},
    };
    for (const Case& c : kCases) {
        TearDown(); // the next case starts on a fresh machine
        SetUp();
        ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
        rendertest::RecordSinkCalls(pdev);
        std::string all;
        for (size_t n : c.writes) {
            // The letter follows from the bytes written so far, so neighbouring writes differ and
            // a swap would show: 4092 then 1 gives 'a' (0 % 26) and 'k' (4092 % 26 = 10).
            std::string bytes(n, static_cast<char>('a' + all.size() % 26));
            all += bytes;
            ASSERT_TRUE(BufferOutput(pdev, bytes.data(), static_cast<WORD>(n)));
        }
        // Compared before EndJob, which would add the write of the bytes still pending.
        EXPECT_EQ(sinkCalls, c.printerWrites) << c.writes.size() << " writes, first " << c.writes[0];
        EndJob();
        EXPECT_EQ(job->PortBytes(), all);
    }
}

// Short writes are copied in words, the last word of each length
// overlapping: every length up to past that path keeps every byte in order.
TEST_F(OutputPath, WritesOfEveryShortLengthKeepTheirBytes) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
    std::string all;
    // Length 0 is included, so an empty write must succeed too. The lengths add up to 3240 bytes,
    // which fit one record, so no flush comes between the copies.
    for (size_t n = 0; n <= 80; ++n) {
        std::string bytes;
        // Steps of 31, an odd number, do not repeat a byte value within 256 positions, so a word
        // copied to the wrong place cannot go unnoticed.
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<char>(all.size() + i * 31 + n));
        all += bytes;
        ASSERT_TRUE(BufferOutput(pdev, bytes.data(), static_cast<WORD>(n)));
    }
    EndJob();
    EXPECT_EQ(job->PortBytes(), all);
}

TEST_F(OutputPath, SkippedOutputSucceedsAndSendsNothing) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
    ASSERT_TRUE(Write(pdev, "kept"));
    ASSERT_TRUE(FlushOutputRecord(pdev));
    // Set only after "kept" has been flushed. From here on writes, flushes and the end of the job
    // still report success.
    pdev->flags |= PDEV_SKIP_OUTPUT;
    EXPECT_TRUE(Write(pdev, "skipped"));
    EXPECT_TRUE(FlushOutputRecord(pdev));
    EndJob();
    EXPECT_EQ(job->PortBytes(), "kept");
}

TEST_F(OutputPath, APrinterThatRefusesAWriteFailsTheOutputForGood) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
    ASSERT_TRUE(Write(pdev, "first"));
    // Makes the next printer write fail, which is the flush below. The pending bytes are dropped,
    // not retried. The output is left unclosed, so TearDown also checks that destroying the PDEV
    // releases an open channel.
    w32test::FailNth(w32test::Fault::WritePrinter, 1);
    EXPECT_FALSE(FlushOutputRecord(pdev));
    EXPECT_TRUE(pdev->flags & PDEV_OUTPUT_FAILED);
    EXPECT_EQ(pdev->recordUsed, 0u);
    EXPECT_FALSE(Write(pdev, "later"));
    EXPECT_TRUE(FlushOutputRecord(pdev)); // nothing pending: nothing sent
}

// A booklet job as the device layer frames it: header, pages of set-up,
// body and page end, trailer. The page end arrives in two records.
void WriteBookletJob(PDEV* pdev, int pages) {
    // An ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(Write(pdev, "H|"));
    for (int p = 1; p <= pages; ++p) {
        std::string n = std::to_string(p);
        ASSERT_TRUE(SwitchSection(pdev, 2));
        ASSERT_TRUE(Write(pdev, "s" + n + "|"));
        ASSERT_TRUE(SwitchSection(pdev, 3));
        ASSERT_TRUE(Write(pdev, "b" + n + "|"));
        ASSERT_TRUE(SwitchSection(pdev, 4));
        ASSERT_TRUE(Write(pdev, "e"));
        // Splits the page end into "e" and, for page 1, "1|", so the replay must join both records
        // of a section in order.
        ASSERT_TRUE(FlushOutputRecord(pdev));
        ASSERT_TRUE(Write(pdev, n + "|"));
    }
    ASSERT_TRUE(SwitchSection(pdev, 5));
    ASSERT_TRUE(Write(pdev, "T|"));
    ASSERT_TRUE(FlushOutputRecord(pdev));
}

TEST_F(OutputPath, BookletJobsReplayInSheetOrder) {
    struct Case {
        int pages;
        SHORT copies;
        std::string expected;
    };
    // Pages are paired as if the count were rounded up to a multiple of four. With 8 pages, page 1
    // meets page 8: set-up of the first, both bodies, page end of the second. With 5 pages, pages
    // 1 to 3 lack their partners 8, 7 and 6 and print alone, while 4 still meets 5. Copies repeat
    // the whole job from header to trailer.
    const Case kCases[] = {
        {8, 1, "H|s1|b1|b8|e8|s2|b2|b7|e7|s3|b3|b6|e6|s4|b4|b5|e5|T|"},
        {5, 1, "H|s1|b1|e1|s2|b2|e2|s3|b3|e3|s4|b4|b5|e5|T|"},
        {1, 1, "H|s1|b1|e1|T|"},
        {2, 2, "H|s1|b1|e1|s2|b2|e2|T|H|s1|b1|e1|s2|b2|e2|T|"},
    };
    for (const Case& c : kCases) {
        TearDown(); // the next case starts on a fresh machine
        SetUp();
        ASSERT_TRUE(OpenOutput(pdev, ORDER_BOOKLET, c.copies));
        ASSERT_TRUE(SwitchSection(pdev, 1));
        ASSERT_EQ(rendertest::TempFiles(u"spl").size(), 1u);
        WriteBookletJob(pdev, c.pages);
        EXPECT_EQ(w32test::Jobs()[0].bytes, "") << "a booklet job is held until it is finished";
        EndJob();
        EXPECT_EQ(job->PortBytes(), c.expected) << c.pages << " pages";
        EXPECT_TRUE(rendertest::TempFiles(u"spl").empty()) << "the page store's file is deleted";
    }
}

TEST_F(OutputPath, AJobThatIsNoBookletPassesStraightThrough) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
    WriteBookletJob(pdev, 3);
    EndJob();
    EXPECT_EQ(job->PortBytes(), "H|s1|b1|e1|s2|b2|e2|s3|b3|e3|T|");
}

TEST_F(OutputPath, AFailedBookletReplayFailsTheJob) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_BOOKLET));
    WriteBookletJob(pdev, 5);
    // Nothing reaches the printer before the finish, so the third write falls inside the replay,
    // after part of the job has gone out. Close still succeeds and removes the temporary file.
    w32test::FailNth(w32test::Fault::WritePrinter, 3);
    EXPECT_FALSE(SendControl(pdev, RECORD_FINISH));
    EXPECT_TRUE(pdev->flags & PDEV_OUTPUT_FAILED) << "the job must not end as a success";
    EXPECT_FALSE(Write(pdev, "x"));
    EXPECT_TRUE(SendControl(pdev, RECORD_CLOSE));
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
}

TEST_F(OutputPath, AFullTemporaryFileFailsTheJob) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_BOOKLET));
    ASSERT_TRUE(Write(pdev, "H|"));
    // The flush writes to the store's file, not the printer. Unlike after a failed replay, the
    // store is gone at once, and both finish and close report failure.
    w32test::FailNth(w32test::Fault::FileWrite, 1);
    EXPECT_FALSE(FlushOutputRecord(pdev));
    EXPECT_TRUE(pdev->flags & PDEV_OUTPUT_FAILED);
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty()) << "the store went with its file";
    EXPECT_FALSE(SendControl(pdev, RECORD_FINISH));
    EXPECT_FALSE(SendControl(pdev, RECORD_CLOSE));
}

TEST_F(OutputPath, EveryBlockOfTheOutputPathIsABlockOfThePdevsPool) {
    const int blocksBefore = w32test::LiveMemoryBlocks();
    const size_t poolBefore = rendertest::PoolBlocks(test->pool).size();
    ASSERT_TRUE(OpenOutput(pdev, ORDER_BOOKLET));
    WriteBookletJob(pdev, 3);
    ASSERT_TRUE(rendertest::InPool(test->pool, pdev->outputChannel));
    ASSERT_TRUE(rendertest::InPool(test->pool, pdev->outputChannel->store));
    for (PAGE_NODE* node = pdev->outputChannel->store->firstNode; node; node = node->next)
        EXPECT_TRUE(rendertest::InPool(test->pool, node));
    // Compares the growth of all live memory with the growth of the pool; a block allocated
    // elsewhere would raise only the first.
    EXPECT_EQ(static_cast<size_t>(w32test::LiveMemoryBlocks() - blocksBefore),
              rendertest::PoolBlocks(test->pool).size() - poolBefore)
        << "a block outside the pool";
    EndJob();
}

TEST_F(OutputPath, AResetPdevContinuesTheJobOnTheSameChannel) {
    ASSERT_TRUE(OpenOutput(pdev, ORDER_BOOKLET));
    ASSERT_TRUE(Write(pdev, "H|"));
    ASSERT_TRUE(FlushOutputRecord(pdev));
    {
        // The successor lives in this inner block so that it is destroyed before TearDown counts
        // memory and handles.
        rendertest::TestPdev successor(job->printer);
        HandOverOutputChannel(successor.pdev, pdev);
        EXPECT_EQ(rendertest::PoolBlocks(test->pool), std::vector<void*>{pdev})
            << "the channel, its store and its nodes went to the successor's pool";
        EXPECT_TRUE(rendertest::InPool(successor.pool, successor.pdev->outputChannel));
        // Dropped before the job continues, so the remaining records and the replay must work
        // without the old PDEV. The header flushed earlier must survive in the store, which is why
        // "H|" appears twice in the expected bytes.
        test.reset(); // the old PDEV goes; the channel stays with its successor
        pdev = successor.pdev;
        WriteBookletJob(pdev, 1);
        EndJob();
    }
    pdev = nullptr;
    EXPECT_EQ(job->PortBytes(), "H|H|s1|b1|e1|T|");
}

TEST_F(OutputPath, RecordsWithoutAnOpenOutputFail) {
    EXPECT_FALSE(SwitchSection(pdev, 2));
    // Buffering needs no channel, so the write succeeds; the missing output shows only when the
    // record is flushed.
    ASSERT_TRUE(Write(pdev, "x"));
    EXPECT_FALSE(FlushOutputRecord(pdev));
    EXPECT_TRUE(pdev->flags & PDEV_OUTPUT_FAILED);
}

// Overlay forms: created into their file, embedded from it.
class OverlayForms : public OutputPath {
  protected:
    // The directory comes after the base set-up, which starts the machine. Cases that call SetUp
    // by hand reach this override and so get the directory again.
    void SetUp() override {
        OutputPath::SetUp();
        CreateDirectoryW(u"C:\\forms", nullptr);
    }
    // The form and its size as the job's settings announce them.
    void UseForm(const std::u16string& path, BYTE mode, LONG announcedSize = 0) {
        // The copy includes the terminating null, so the path plus one character must fit the
        // field.
        memcpy(pdev->devmode.szOverlayFile, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        pdev->devmode.OverlayFileSize = announcedSize;
        pdev->overlayMode = mode;
    }
    static std::string ReadFileBytes(const std::u16string& path) {
        HANDLE f =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // A marker instead of an empty string, so that a missing file is not taken for an empty
        // one.
        if (f == INVALID_HANDLE_VALUE) return "<missing>";
        std::string bytes(GetFileSize(f, nullptr), '\0');
        DWORD read = 0;
        ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(f);
        return bytes;
    }
};

TEST_F(OverlayForms, ACreatedFormReceivesTheOutputInsteadOfThePrinter) {
    // The old contents are longer than the new, 12 bytes against 9, so a file that was not
    // truncated would keep a tail.
    machine::PutMachineFile(u"C:\\forms\\a.vfo", "old contents");
    UseForm(u"C:\\forms\\a.vfo", OVERLAY_CREATE);
    ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
    ASSERT_TRUE(Write(pdev, "form page"));
    EndJob();
    EXPECT_EQ(ReadFileBytes(u"C:\\forms\\a.vfo"), "form page");
    EXPECT_EQ(job->PortBytes(), "");
}

TEST_F(OverlayForms, AnEmbeddedFormIsCopiedWholeIntoTheJob) {
    // Long enough to need many records, with a different last byte to show that the tail arrived.
    // The empty form is the other extreme: an announced size of 0 must embed successfully.
    std::string form(40000, 'f');
    form.back() = 'F';
    for (const std::string& contents : {form, std::string()}) {
        TearDown(); // the next case starts on a fresh machine
        SetUp();
        machine::PutMachineFile(u"C:\\forms\\b.vfo", contents);
        UseForm(u"C:\\forms\\b.vfo", OVERLAY_PRINT, static_cast<LONG>(contents.size()));
        ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
        // Still pending when the form is embedded, so these bytes must go out ahead of the form's.
        ASSERT_TRUE(Write(pdev, "mcr <!"));
        EXPECT_TRUE(SendControl(pdev, RECORD_EMBED_OVERLAY));
        ASSERT_TRUE(Write(pdev, "!>;"));
        EndJob();
        EXPECT_EQ(job->PortBytes(), "mcr <!" + contents + "!>;");
    }
}

// The macro head already carries the announced byte count: a form that is
// missing or of another size fails the embed and with it the job, instead of
// a job whose binary block has the wrong length.
TEST_F(OverlayForms, AFormThatCannotBeEmbeddedWholeFailsTheJob) {
    struct Case {
        const char16_t* path;
        // The file holds 10 bytes, so 9 and 11 miss its size by one on either side; the first case
        // has a matching size but no file.
        LONG announced;
    } cases[] = {{u"C:\\forms\\missing.vfo", 10}, {u"C:\\forms\\c.vfo", 9}, {u"C:\\forms\\c.vfo", 11}};
    for (const Case& c : cases) {
        TearDown(); // the next case starts on a fresh machine
        SetUp();
        machine::PutMachineFile(u"C:\\forms\\c.vfo", "ten bytes!");
        UseForm(c.path, OVERLAY_PRINT, c.announced);
        ASSERT_TRUE(OpenOutput(pdev, ORDER_PASS_THROUGH));
        ASSERT_TRUE(Write(pdev, "mcr <!"));
        EXPECT_FALSE(SendControl(pdev, RECORD_EMBED_OVERLAY)) << c.announced;
        EXPECT_TRUE(pdev->flags & PDEV_OUTPUT_FAILED);
        EXPECT_FALSE(Write(pdev, "!>;"));
        // Finish and close still succeed after a failed embed; the failure stays visible in the
        // flag and in the refused write.
        EXPECT_TRUE(SendControl(pdev, RECORD_FINISH));
        EXPECT_TRUE(SendControl(pdev, RECORD_CLOSE));
        EXPECT_TRUE(job->End());
        EXPECT_EQ(job->PortBytes().find("ten bytes!"), std::string::npos);
    }
}

} // namespace
