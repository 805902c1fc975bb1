// Booklet jobs printed the way an application prints them: the page store
// holds the document in its temporary file and sends it at the end of the
// document, and a failure while it does is the job's failure.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

class BookletJob : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartVectorPrinter();
        (*devmode)->bStoreOrder = 4; // booklet page order
    }

    // Starts a document of pages pages on a new DC; the caller ends it.
    HDC PrintPages(int pages) {
        HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        DOCINFOW info = {sizeof info, u"Booklet", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        return dc;
    }
};

TEST_F(BookletJob, IsHeldUntilTheDocumentEnds) {
    HDC dc = PrintPages(5);
    EXPECT_EQ(rendertest::TempFiles(u"spl").size(), 1u);
    EXPECT_EQ(w32test::Jobs(entrytest::kPrinter)[0].bytes, "");
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);

    auto jobs = w32test::Jobs(entrytest::kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_NE(jobs[0].bytes.find("@PJL"), std::string::npos);
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
}

TEST_F(BookletJob, AFailedReplayFailsTheDocument) {
    HDC dc = PrintPages(5);
    w32test::FailNth(w32test::Fault::WritePrinter, 1); // while the store sends the job
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "a cut job is not reported as printed";
    DeleteDC(dc);

    auto jobs = w32test::Jobs(entrytest::kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
}

} // namespace
