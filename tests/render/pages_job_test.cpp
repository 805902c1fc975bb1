// Jobs of blank pages printed the way an application prints them, read back
// at the printer's port page by page: each page opens with its set-up and
// closes with its eject, in every page language.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/pdev.h"
#include "tests/render/pages_fixture.h"
#include "tests/render/support/driver_fixture.h"

namespace {

using entrytest::JobDevmode;
using entrytest::kPrinter;
using Lines = std::vector<std::string>;

struct PrintedJob {
    Lines header;             // up to and including "ini"
    std::vector<Lines> pages; // each up to and including "prn;"
};

// The port's bytes as lines: the header up to "ini", then pages ended by
// "prn;". Lines after the last eject (the closing sequence) are dropped.
PrintedJob ReadPort(const std::string& bytes) {
    PrintedJob job;
    Lines current;
    bool inHeader = true;
    for (const std::string& line : pagestest::Lines(bytes)) {
        if (inHeader) {
            job.header.push_back(line);
            if (line.rfind("ini ", 0) == 0) inHeader = false;
            continue;
        }
        current.push_back(line);
        if (line == "prn;") {
            job.pages.push_back(current);
            current.clear();
        }
    }
    return job;
}

class PagesJob : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>();
        devmode = std::make_unique<JobDevmode>(machine->printer);
        (*devmode)->lpGraphicsMode = 2; // vector mode
    }
    void TearDown() override { machine.reset(); }
    // A fresh machine and job DEVMODE for the next case of a table.
    void Restart() {
        devmode.reset();
        machine.reset();
        SetUp();
    }

    // Prints `pages` blank pages and reads the port back.
    PrintedJob Print(int pages) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info = {sizeof info, u"pages", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        EXPECT_EQ(EndDoc(dc), 1);
        EXPECT_TRUE(DeleteDC(dc));
        return ReadPort(w32test::PortBytes(kPrinter));
    }

    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<JobDevmode> devmode;
};

std::string Find(const Lines& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.rfind(name + " ", 0) == 0) return line;
    return "(no " + name + ")";
}

bool Has(const Lines& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

TEST_F(PagesJob, EachPageOpensWithItsSetUpInEveryLanguage) {
    struct Case {
        BYTE language;
        const char* enter;
        Lines firstPage;  // command names
        Lines secondPage; // PCL repeats only what changed
    };
    const Case kCases[] = {
        {0,
         "@PJL ENTER LANGUAGE = TVPDL",
         {"org", "pps", "ppt", "ppd", "htn", "brc", "brc", "brc"},
         {"org", "pps", "ppt", "ppd", "htn", "brc", "brc", "brc"}},
        {1,
         "@PJL ENTER LANGUAGE = PCL",
         {"org", "pps", "ppt", "ppd", "brc", "brc", "brc"},
         {"org", "brc", "brc", "brc"}},
        {2,
         "@PJL ENTER LANGUAGE = PCLXL",
         {"org", "pps", "ppt", "ppd", "brc", "brc", "brc"},
         {"org", "pps", "ppt", "ppd", "brc", "brc", "brc"}},
    };
    for (const Case& c : kCases) {
        Restart();
        (*devmode)->lpPDLType = c.language;
        const PrintedJob job = Print(2);
        ASSERT_EQ(job.pages.size(), 2u) << int(c.language);
        EXPECT_TRUE(Has(job.header, c.enter)) << int(c.language);
        EXPECT_EQ(Find(job.header, "@PJL SET USERDEF0") != "(no @PJL SET USERDEF0)", c.language != 0);
        // The page's set-up comes first; drawing and the clip reset follow.
        for (int p = 0; p < 2; ++p) {
            const Lines& expected = p == 0 ? c.firstPage : c.secondPage;
            Lines names = pagestest::Names(job.pages[p]);
            ASSERT_GE(names.size(), expected.size());
            EXPECT_EQ(Lines(names.begin(), names.begin() + expected.size()), expected)
                << int(c.language) << " page " << p + 1;
            EXPECT_EQ(names.back(), "prn");
        }
        EXPECT_EQ(Find(job.pages[0], "pps"), "pps A4 P;");
    }
}

TEST_F(PagesJob, DuplexAndBindingMarginFollowTheSides) {
    for (int count : {3, 4}) {
        Restart();
        (*devmode)->Layout_Check2 = 1;
        (*devmode)->Duplex_Check = 1;
        devmode->Public()->dmDuplex = DMDUP_VERTICAL;
        devmode->Public()->dmFields |= DM_DUPLEX;
        (*devmode)->BindMargin_Check = 1;
        (*devmode)->lpBindMargin = 1;
        (*devmode)->fMargin = 10;
        (*devmode)->bMargin = 12;
        const PrintedJob job = Print(count);
        ASSERT_EQ(job.pages.size(), static_cast<size_t>(count));
        for (int p = 0; p < count; ++p) {
            EXPECT_EQ(Find(job.pages[p], "ppd"), "ppd L;") << "page " << p + 1;
            // Front sides move right by 10 mm, back sides left by 12 mm.
            EXPECT_EQ(Find(job.pages[p], "org"), p % 2 == 0 ? "org %14.06 %4.06;" : "org %-7.94 %4.06;")
                << count << " pages, page " << p + 1;
        }
    }
}

} // namespace
