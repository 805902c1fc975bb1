/*
 * Checks where bytes written to a PDEV end up: dropped, in one of three job-state buffers, or at
 * the output. Job-state flags and devmode fields choose the destination, and the two ways in,
 * RouteOutput and StreamWriteRaw, must choose alike. The fixture gives the job state its own
 * buffers and installs a callback that records output, so a test writes a few bytes and then looks
 * at which used count or recording is no longer empty. Further tests cover the splitting of large
 * writes, a job run through to the printer port, and the small job-state accessors.
 */
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

// One element per callback call, so tests can check the size of each piece as well as the joined
// bytes. It outlives a fixture, which is why SetUp clears it.
std::vector<std::string> outputWrites;
bool refuseOutput = false;

// The count is a WORD, so one call carries at most 65535 bytes. A refused piece leaves no
// recording.
BOOL CaptureOutput(PDEV*, const void* bytes, WORD count) {
    if (refuseOutput) return FALSE;
    outputWrites.emplace_back(static_cast<const char*>(bytes), count);
    return TRUE;
}

class Routing : public ::testing::Test {
  protected:
    // Tests also call this directly to start afresh between cases. The old PDEV is destroyed
    // before the machine is started again.
    void SetUp() override {
        test.reset();
        w32test::StartMachine();
        outputWrites.clear();
        refuseOutput = false;
        test = std::make_unique<rendertest::TestPdev>();
        pdev = test->pdev;
        pdev->writeCallback = CaptureOutput;
        JOB_STATE& job = pdev->jobState;
        // The job state only holds raw pointers into the fixture's vectors, so no test may resize
        // them.
        job.pageBuffer = pageBuffer.data();
        job.faxCaptureBuffer = faxBuffer.data();
        job.capturedContent.buffer = captureBuffer.data();
        job.capturedContent.entries = captureTable.data();
    }
    JOB_STATE& job() { return pdev->jobState; }

    // Where "abc" went.
    std::string Destination() {
        // Each destination that received something is added, so a write that reached two of them
        // gives a text matching no expected value.
        std::string where;
        if (job().pageBufferUsed) where += "page buffer;";
        if (job().faxCaptureUsed) where += "fax capture;";
        if (job().capturedContent.used) where += "captured content;";
        if (!outputWrites.empty()) where += "output;";
        return where.empty() ? "dropped" : where;
    }

    std::unique_ptr<rendertest::TestPdev> test;
    // Points into the object owned by test and is replaced by each SetUp, so a copy kept across
    // that call would dangle.
    PDEV* pdev = nullptr;
    std::vector<BYTE> pageBuffer = std::vector<BYTE>(1024000);
    std::vector<BYTE> faxBuffer = std::vector<BYTE>(1024000);
    std::vector<BYTE> captureBuffer = std::vector<BYTE>(307200);
    std::vector<BYTE> captureTable = std::vector<BYTE>(128 * 20);
};

TEST_F(Routing, TheFirstRuleThatAppliesDecides) {
    // Meets every condition of the fax capture, so a case that adds another flag shows which rule
    // wins.
    auto faxWithCover = [](PDEV* p) {
        p->devmode.lpOutput = 1;
        p->devmode.CoverSheet = 1;
        p->jobState.destinations.count = 3;
    };
    struct Case {
        const char* name;
        std::function<void(PDEV*)> setUp;
        const char* expected;
    };
    // Several cases set the conditions of later rules too, which proves the order and not just
    // each rule. With blank-page buffering, fax capture and content capture all applicable, only
    // the page buffer may fill.
    const Case kCases[] = {
        {"discard flag over everything",
         [&](PDEV* p) {
             faxWithCover(p);
             p->jobState.discardOutput = 1;
             p->jobState.blankPageBuffering = 1;
             p->jobState.contentCapture = 1;
         },
         "dropped"},
        {"fax job without destinations",
         [&](PDEV* p) {
             faxWithCover(p);
             p->jobState.destinations.count = 0;
             p->jobState.blankPageBuffering = 1;
         },
         "dropped"},
        {"fax without cover sheet and without destinations", [](PDEV* p) { p->devmode.lpOutput = 1; },
         "dropped"},
        {"blank-page buffering before the fax capture",
         [&](PDEV* p) {
             faxWithCover(p);
             p->jobState.blankPageBuffering = 1;
             p->jobState.contentCapture = 1;
         },
         "page buffer;"},
        {"fax with cover sheet and destinations",
         [&](PDEV* p) {
             faxWithCover(p);
             p->jobState.contentCapture = 1;
         },
         "fax capture;"},
        {"fax without cover sheet goes on like a print job",
         [](PDEV* p) {
             p->devmode.lpOutput = 1;
             p->jobState.destinations.count = 1;
         },
         "output;"},
        {"content capture", [](PDEV* p) { p->jobState.contentCapture = 1; }, "captured content;"},
        {"plain print job", [](PDEV*) {}, "output;"},
    };
    // The stream's raw write decides the common case itself: it must agree.
    for (const Case& c : kCases) {
        for (const bool stream : {false, true}) {
            // A used count left by the first way in would otherwise show up in the second one's
            // result.
            SetUp();
            c.setUp(pdev);
            if (stream)
                StreamWriteRaw(pdev, "abc", 3);
            else
                RouteOutput(pdev, "abc", 3);
            EXPECT_EQ(Destination(), c.expected) << c.name << (stream ? " (stream)" : "");
        }
    }
}

TEST_F(Routing, WritesOver65535BytesReachTheOutputInPieces) {
    std::string big(70000, '\0');
    // The i / 256 term shifts the pattern by one in each block of 256: byte 0 is 0, byte 256 is 1.
    // A piece taken from the wrong offset is therefore likely to show.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 256);
    for (const bool stream : {false, true}) {
        outputWrites.clear();
        if (stream)
            StreamWriteRaw(pdev, big.data(), static_cast<DWORD>(big.size()));
        else
            RouteOutput(pdev, big.data(), static_cast<DWORD>(big.size()));
        ASSERT_EQ(outputWrites.size(), 2u);
        EXPECT_EQ(outputWrites[0].size(), 65535u);
        EXPECT_EQ(outputWrites[1].size(), 4465u);
        EXPECT_EQ(outputWrites[0] + outputWrites[1], big);
    }

    outputWrites.clear();
    // 131071 bytes make two full pieces and a last one of a single byte.
    std::string bigger(2 * 65535 + 1, 'x');
    RouteOutput(pdev, bigger.data(), static_cast<DWORD>(bigger.size()));
    ASSERT_EQ(outputWrites.size(), 3u);
    EXPECT_EQ(outputWrites[2], "x");

    outputWrites.clear();
    refuseOutput = true; // the first refused piece ends the write
    RouteOutput(pdev, bigger.data(), static_cast<DWORD>(bigger.size()));
    EXPECT_TRUE(outputWrites.empty());
}

TEST_F(Routing, LargeWritesReachThePrinterWhole) {
    // Through the real output buffer: 200,000 bytes in one write.
    rendertest::PrinterJob job;
    rendertest::TestPdev real(job.printer);
    ASSERT_TRUE(rendertest::OpenOutput(real.pdev, ORDER_PASS_THROUGH));
    std::string big(200000, 'q');
    big[0] = 'a';
    // Index 65535 is the first byte after a full piece of 65535, so a byte lost or doubled at that
    // seam moves the mark.
    big[65535] = 'b';
    big.back() = 'z';
    RouteOutput(real.pdev, big.data(), static_cast<DWORD>(big.size()));
    ASSERT_TRUE(rendertest::SendControl(real.pdev, RECORD_FINISH));
    ASSERT_TRUE(rendertest::SendControl(real.pdev, RECORD_CLOSE));
    ASSERT_TRUE(job.End());
    EXPECT_EQ(job.PortBytes(), big);
}

TEST_F(Routing, JobStateAccessors) {
    EXPECT_EQ(GetJobStateSize(), 28108u);
    EXPECT_EQ(reinterpret_cast<BYTE*>(GetJobState(pdev)) - reinterpret_cast<BYTE*>(pdev), 9075);
    // The offset is odd, so fields can lie unaligned. The unary plus passes EXPECT_EQ a copy of
    // the value, as the macro would otherwise bind a reference to the field.
    EXPECT_EQ(+job().ownOffset, 9075);
    EXPECT_EQ(GetJobState(nullptr), nullptr);

    // The trailer is due only once the header is written and the trailer is enabled; the header
    // alone is not enough.
    EXPECT_EQ(IsTrailerDue(pdev), 0);
    job().headerWritten = 1;
    EXPECT_EQ(IsTrailerDue(pdev), 0);
    job().trailerEnabled = 1;
    EXPECT_EQ(IsTrailerDue(pdev), 1);

    SetWatermarkMode(pdev, 0x10002); // the kind keeps 16 bits
    EXPECT_EQ(pdev->watermarkMode, 1);
    EXPECT_EQ(+job().watermarkDrawing, 1);
    EXPECT_EQ(+job().watermarkKind, 2);
    // Clearing resets the mode and the drawing flag but leaves the kind, here 2 from the low 16
    // bits of 0x10002.
    ClearWatermarkMode(pdev);
    EXPECT_EQ(pdev->watermarkMode, 0);
    EXPECT_EQ(+job().watermarkDrawing, 0);
    EXPECT_EQ(+job().watermarkKind, 2);

    SetPageBlank(pdev, 1);
    EXPECT_EQ(GetPageBlank(pdev), 1);
    EXPECT_EQ(GetPageBlank(nullptr), 0);
    SetJobWrapperOff(pdev);
    EXPECT_EQ(+job().jobWrapperOff, 1);
    BeginContentCapture(&job());
    EXPECT_EQ(+job().contentCapture, 1);
    EndContentCapture(&job());
    EXPECT_EQ(+job().contentCapture, 0);
}

} // namespace
