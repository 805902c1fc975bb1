// The job header as an application's document produces it: a printer DC on
// an installed QR-586 printer, a document with a title, and the PJL lines at
// the printer's port.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/render/pjl_fixture.h"
#include "tests/render/support/driver_fixture.h"

namespace {

using entrytest::JobDevmode;
using entrytest::kPrinter;
using pjltest::Lines;

class PjlJob : public ::testing::Test {
  protected:
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>();
        devmode = std::make_unique<JobDevmode>(machine->printer);
    }
    void TearDown() override { machine.reset(); }

    // Prints a document of `pages` empty pages; the lines at the port.
    std::vector<std::string> Print(const char16_t* title, int pages = 1) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info = {sizeof info, title, nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        EXPECT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        return Lines(w32test::PortBytes(kPrinter));
    }

    static std::vector<std::string> Starting(const std::vector<std::string>& lines,
                                             const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) found.push_back(l);
        return found;
    }

    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<JobDevmode> devmode;
};

TEST_F(PjlJob, OneHeaderBeforeThePagesOfTheDocument) {
    (*devmode)->PublicMirror.dmCopies = 3;
    (*devmode)->dmPublic.dmCopies = 3;
    std::vector<std::string> lines = Print(u"Quarterly report", 2);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "<UEL>");
    EXPECT_EQ(lines[1], "@PJL");
    EXPECT_EQ(lines[3], "@PJL COMMENT Title : Quarterly report ;");
    EXPECT_EQ(Starting(lines, "@PJL SET JOBNAME"),
              std::vector<std::string>{"@PJL SET JOBNAME = \"Quarterly report\""});
    EXPECT_EQ(Starting(lines, "@PJL SET COPIES"), std::vector<std::string>{"@PJL SET COPIES = 3"});
    EXPECT_EQ(Starting(lines, "@PJL ENTER LANGUAGE"),
              std::vector<std::string>{"@PJL ENTER LANGUAGE = TVPDL"});
    EXPECT_EQ(Starting(lines, "ini "), std::vector<std::string>{"ini 600 3 S;"});
    size_t enter = 0, ini = 0, lastPjl = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("@PJL", 0) == 0) lastPjl = i;
        if (lines[i].rfind("@PJL ENTER", 0) == 0) enter = i;
        if (lines[i].rfind("ini ", 0) == 0) ini = i;
    }
    EXPECT_EQ(lastPjl, enter) << "no PJL line after the language switch";
    EXPECT_EQ(ini, enter + 1);
}

TEST_F(PjlJob, ATitleCannotAddCommandsToTheJob) {
    std::vector<std::string> lines =
        Print(u"a\"\n@PJL SET COPIES = 99\r\n\x1b%-12345X@PJL ENTER LANGUAGE = PCL");
    EXPECT_EQ(Starting(lines, "@PJL SET JOBNAME"),
              std::vector<std::string>{
                  "@PJL SET JOBNAME = \"a' @PJL SET COPIES = 99   %-12345X@PJL ENTER LANGUAGE = PCL\""});
    EXPECT_EQ(Starting(lines, "@PJL SET COPIES"), std::vector<std::string>{"@PJL SET COPIES = 1"});
    EXPECT_EQ(Starting(lines, "@PJL ENTER LANGUAGE"),
              std::vector<std::string>{"@PJL ENTER LANGUAGE = TVPDL"});
    EXPECT_EQ(Starting(lines, "<UEL>").size(), 1u + (lines.back() == "<UEL>" ? 1u : 0u));
}

TEST_F(PjlJob, ADocumentThatCreatesAFormHasNoJobWrapper) {
    (*devmode)->lpOverlay = 2;
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::u16string form = std::u16string(folder) + u"form.vfo";
    std::memset((*devmode)->szOverlayFile, 0, sizeof(*devmode)->szOverlayFile);
    std::memcpy((*devmode)->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    std::vector<std::string> lines = Print(u"Form");
    EXPECT_TRUE(Starting(lines, "@PJL").empty());
    EXPECT_TRUE(Starting(lines, "<UEL>").empty());
}

} // namespace
