// A form made with the booklet layout, as a person makes one with qrprint:
// the form holds the booklet's first side as the booklet prints it, qrprint
// says how large it is, and a job printed with the form shows it.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"
#include "tools/support/host_run.h"

namespace {

using toolstest::ReadHostFile;
using toolstest::Result;
using toolstest::RunHost;

std::string TempPath(const char* name) {
    return ::testing::TempDir() + "booklet_form_test_" + std::to_string(getpid()) + "_" + name;
}

// The first page of a job file, or of a form, read back without a problem.
jobreader::Page FirstPage(const std::string& bytes, bool form) {
    jobreader::ReadOptions options;
    options.form = form;
    const jobreader::JobFile file = jobreader::ReadJob(bytes, options);
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    if (file.jobs.empty() || file.jobs[0].pages.empty()) {
        ADD_FAILURE() << "no page\n" << jobreader::Listing(file);
        return {};
    }
    return file.jobs[0].pages[0];
}

class BookletForm : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0); }
    void TearDown() override {
        unsetenv("QR_MACHINE");
        w32test::StartMachine();
        std::filesystem::remove_all(folder);
        std::remove(output.c_str());
        std::remove(empty.c_str());
        std::remove(document.c_str());
    }

    const std::string folder = TempPath("machine");
    const std::string output = TempPath("job.prn");
    const std::string empty = TempPath("empty.txt");
    const std::string document = TempPath("pages.txt");
};

// An 8-page booklet's first side holds pages 8 and 1 (page n of the text is
// n lines, 62 to a page on A4, so each page has a picture of its own). The
// form made from the
// same document under the booklet layout draws that side: in vector mode
// pixel for pixel; in raster mode page 1's image in its cell (a raster form
// takes the images of the document's first page only, as on an N-up sheet).
// A blank booklet printed with the form then shows the form.
TEST_F(BookletForm, HoldsTheBookletsFirstSide) {
    std::ofstream(empty, std::ios::binary) << "";
    {
        std::ofstream text(document, std::ios::binary);
        for (int page = 1; page <= 8; ++page)
            for (int line = 1; line <= 62; ++line)
                text << (line <= page ? "page " + std::to_string(page) : std::string()) << "\n";
    }
    for (const char* mode : {"lpGraphicsMode=2", "lpGraphicsMode=1"}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> booklet = {
            document, "--set", mode, "--set", "Layout_Check=1", "--set", "lpLayout_Select=2"};
        std::vector<std::string> args = booklet;
        args.insert(args.end(), {"-o", output});
        const Result printed = RunHost(args);
        ASSERT_EQ(printed.status, 0) << printed.err;
        const pageraster::Bitmap side = pageraster::RenderPage(FirstPage(ReadHostFile(output), false));

        args = booklet;
        args.insert(args.end(), {"--set", "lpOverlay=2", "--set", "szOverlayFile=C:\\booklet.ovl"});
        const Result made = RunHost(args);
        EXPECT_EQ(made.status, 0) << made.err;
        const std::string form = ReadHostFile(folder + "/drive_c/booklet.ovl");
        ASSERT_GT(form.size(), 0u);
        EXPECT_NE(made.out.find("made the overlay form C:\\booklet.ovl (" + std::to_string(form.size()) +
                                " bytes) from the job's first sheet"),
                  std::string::npos)
            << made.out << made.err;
        const pageraster::Bitmap drawn = pageraster::RenderPage(FirstPage(form, true));
        ASSERT_EQ(drawn.width, side.width);
        ASSERT_EQ(drawn.height, side.height);
        const int half = side.width / 2;
        const long long right = side.InkIn(half, 0, side.width, side.height);
        EXPECT_GT(right, 0) << "page 1 lies in the right cell";
        EXPECT_EQ(drawn.InkIn(half, 0, side.width, side.height), right);
        if (std::string(mode) == "lpGraphicsMode=2") {
            EXPECT_GT(side.InkIn(0, 0, half, side.height), 0) << "page 8 lies in the left cell";
            EXPECT_TRUE(drawn.gray == side.gray) << "the form draws the first side";
        }

        // A blank booklet printed with the form shows the form and nothing
        // else on its side.
        const Result with =
            RunHost({empty, "--set", mode, "--set", "Layout_Check=1", "--set", "lpLayout_Select=2", "--set",
                     "lpOverlay=3", "--set", "szOverlayFile=C:\\booklet.ovl", "-o", output});
        ASSERT_EQ(with.status, 0) << with.err;
        const pageraster::Bitmap page = pageraster::RenderPage(FirstPage(ReadHostFile(output), false));
        ASSERT_EQ(page.width, drawn.width);
        ASSERT_EQ(page.height, drawn.height);
        EXPECT_EQ(page.InkIn(0, 0, page.width, page.height), drawn.InkIn(0, 0, drawn.width, drawn.height));
    }
}

} // namespace
