// The job header and trailer as an application's document produces them: a
// printer DC on an installed QR-586 printer, a document with a title, and
// the job at the printer's port read back with the job reader.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "tests/render/pjl_fixture.h"
#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"

namespace {

using entrytest::JobDevmode;
using entrytest::kPrinter;
using joblines::Starting;
using pjltest::DefaultHeader;

class PjlJob : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartPrinter(false); }

    static PDEV* PdevOf(HDC dc) { return reinterpret_cast<PDEV*>(w32::gdi::FromHandle(dc)->dhpdev); }

    // Prints a document of `pages` empty pages; `atStart` and `beforeEnd`
    // play the user-interface library's part after the start and before the
    // end of the document. The job at the port, read back; any problem of the
    // stream fails the test.
    jobreader::JobFile Print(const char16_t* title, int pages = 1,
                             const std::function<void(HDC)>& beforeEnd = nullptr,
                             const jobreader::ReadOptions& options = {}) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info = {sizeof info, title, nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        if (atStart) atStart(dc);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        if (beforeEnd) beforeEnd(dc);
        EXPECT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
        bytes = w32test::PortBytes(kPrinter);
        jobreader::JobFile file = jobreader::ReadJob(bytes, options);
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        return file;
    }

    // The header's items after its PJL lines (the page-language job start).
    static std::vector<std::string> HeaderCommands(const jobreader::Job& job) {
        std::vector<std::string> texts;
        for (const jobreader::Item& item : job.header)
            if (item.kind == jobreader::ItemKind::Command) texts.push_back(item.text);
        return texts;
    }

    std::function<void(HDC)> atStart;
    std::string bytes;
};

// A document printed with the driver's defaults: the opening sequence, every
// PJL line in order, "ini", the pages; without the trailer's enable the job
// ends after the last page.
TEST_F(PjlJob, DefaultJobHeaderInOrder) {
    atStart = [](HDC dc) { // the user name the user-interface library pushes
        std::memcpy(PdevOf(dc)->jobState.userName, u"hanako", sizeof u"hanako");
    };
    jobreader::JobFile file = Print(u"Quarterly report", 2);
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    ASSERT_FALSE(job.header.empty());
    EXPECT_EQ(job.header[0].kind, jobreader::ItemKind::Uel);
    EXPECT_EQ(job.header[0].offset, 0u);
    EXPECT_EQ(bytes.compare(0, 10, "\x1b%-12345X@"), 0) << "no line feed after the opening sequence";
    EXPECT_EQ(jobreader::PjlLines(job), DefaultHeader("Quarterly report", "hanako"));
    EXPECT_EQ(HeaderCommands(job), std::vector<std::string>{"ini 600 1 S"});
    EXPECT_EQ(job.header.back().text, "ini 600 1 S") << "nothing between the language switch and ini";
    ASSERT_EQ(job.pages.size(), 2u);
    for (const jobreader::Page& page : job.pages) {
        EXPECT_TRUE(page.ejected);
        for (const jobreader::Item& item : page.items)
            EXPECT_NE(item.kind, jobreader::ItemKind::Pjl) << "PJL inside a page";
    }
    EXPECT_TRUE(job.trailer.empty()) << "no closing sequence without the trailer's enable";
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x1b'), 1);
}

// With the trailer enabled at the end of the document (what the user-
// interface library's escape does) the job ends with the closing sequence,
// and nothing follows it.
TEST_F(PjlJob, TrailerWithItsEnable) {
    jobreader::JobFile file = Print(u"Closed", 1, [](HDC dc) { PdevOf(dc)->jobState.trailerEnabled = 1; });
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    ASSERT_EQ(job.trailer.size(), 1u);
    EXPECT_EQ(job.trailer[0].kind, jobreader::ItemKind::Uel);
    EXPECT_EQ(job.trailer[0].offset + 9, bytes.size()) << "no line feed or PJL line after the sequence";
    EXPECT_EQ(job.pages.size(), 1u);
}

// Raster and vector documents share the job framing: one header with the
// same PJL lines, each sheet opened by its page set-up and ejected by "prn".
// With 4-up, both modes collect four pages on a sheet and end the last sheet
// at the end of the document.
TEST_F(PjlJob, RasterAndVectorFraming) {
    struct Case {
        const char* what;
        BYTE mode;
        BYTE fourUp;
        size_t sheets; // of six pages
    };
    const Case kCases[] = {
        {"vector", 2, 0, 6},
        {"raster", 1, 0, 6},
        {"vector 4-up", 2, 1, 2},
        {"raster 4-up", 1, 1, 2},
    };
    std::vector<std::string> plainSheet;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Restart();
        (*devmode)->lpGraphicsMode = c.mode;
        if (c.fourUp) {
            (*devmode)->Layout_Check = 1;
            (*devmode)->lpLayout = 4;
        }
        jobreader::JobFile file = Print(u"Framing", 6);
        ASSERT_EQ(file.jobs.size(), 1u);
        const jobreader::Job& job = file.jobs[0];
        EXPECT_EQ(jobreader::PjlLines(job), DefaultHeader("Framing"));
        EXPECT_EQ(HeaderCommands(job), std::vector<std::string>{"ini 600 1 S"});
        ASSERT_EQ(job.pages.size(), c.sheets);
        for (size_t i = 0; i < job.pages.size(); ++i) {
            const jobreader::Page& page = job.pages[i];
            EXPECT_TRUE(page.ejected) << i;
            std::vector<std::string> commands =
                jobreader::CommandTexts(entrytest::WithoutFontDeclarations(page));
            // A raster sheet also carries its band images (brush and raster
            // operation for the AND, the move and the image): the framing is
            // what is left.
            if (c.mode == 1)
                std::erase_if(commands, [](const std::string& t) {
                    static const char* const kBand[] = {"brs", "rop", "brm", "bri", "mta",
                                                        "imt", "imm", "bmt", "bmm"};
                    for (const char* b : kBand)
                        if (t.rfind(b, 0) == 0) return true;
                    return t.rfind("<", 0) == 0;
                });
            ASSERT_FALSE(commands.empty()) << i;
            EXPECT_EQ(commands.back(), "prn") << i;
            if (plainSheet.empty()) plainSheet = commands;
            EXPECT_EQ(commands, plainSheet)
                << "sheet " << i << ": an empty sheet is framed alike in both modes";
        }
        EXPECT_TRUE(job.trailer.empty());
    }
    ASSERT_FALSE(plainSheet.empty());
    EXPECT_EQ(plainSheet.front().rfind("org ", 0), 0u) << plainSheet.front();
}

// A job without a document name is titled "DocName: NULL"; an over-long
// title is cut to 128 bytes in the comment and 127 in the job name.
TEST_F(PjlJob, MissingAndOverLongTitles) {
    struct Case {
        const char* what;
        const char16_t* title;
        std::string comment;
        std::string jobName;
    };
    const std::u16string latin300(300, u'x');
    const Case kCases[] = {
        {"no name", nullptr, "DocName: NULL", "DocName: NULL"},
        {"300 characters", latin300.c_str(), std::string(128, 'x'), std::string(127, 'x')},
    };
    for (const Case& c : kCases) {
        Restart();
        jobreader::JobFile file = Print(c.title);
        ASSERT_EQ(file.jobs.size(), 1u) << c.what;
        std::vector<std::string> lines = jobreader::PjlLines(file.jobs[0]);
        EXPECT_EQ(Starting(lines, "@PJL COMMENT Title"),
                  std::vector<std::string>{"@PJL COMMENT Title : " + c.comment + " ;"})
            << c.what;
        EXPECT_EQ(Starting(lines, "@PJL SET JOBNAME"),
                  std::vector<std::string>{"@PJL SET JOBNAME = \"" + c.jobName + "\""})
            << c.what;
    }
}

TEST_F(PjlJob, CopiesAndPageLanguageReachTheHeader) {
    (*devmode)->PublicMirror.dmCopies = 3;
    (*devmode)->dmPublic.dmCopies = 3;
    jobreader::JobFile file = Print(u"Copies");
    ASSERT_EQ(file.jobs.size(), 1u);
    std::vector<std::string> lines = jobreader::PjlLines(file.jobs[0]);
    EXPECT_EQ(Starting(lines, "@PJL SET COPIES"), std::vector<std::string>{"@PJL SET COPIES = 3"});
    EXPECT_EQ(HeaderCommands(file.jobs[0]), std::vector<std::string>{"ini 600 3 S"});
}

TEST_F(PjlJob, ATitleCannotAddCommandsToTheJob) {
    jobreader::JobFile file = Print(u"a\"\n@PJL SET COPIES = 99\r\n\x1b%-12345X@PJL ENTER LANGUAGE = PCL");
    ASSERT_EQ(file.jobs.size(), 1u);
    std::vector<std::string> lines = jobreader::PjlLines(file.jobs[0]);
    const std::string safe = "a' @PJL SET COPIES = 99   %-12345X@PJL ENTER LANGUAGE = PCL";
    std::vector<std::string> expected = DefaultHeader(safe);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x1b'), 1);
}

TEST_F(PjlJob, ADocumentThatCreatesAFormHasNoJobWrapper) {
    (*devmode)->lpOverlay = 2;
    WCHAR folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::u16string form = std::u16string(folder) + u"form.vfo";
    std::memset((*devmode)->szOverlayFile, 0, sizeof(*devmode)->szOverlayFile);
    std::memcpy((*devmode)->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    jobreader::JobFile file = Print(
        u"Form", 1, [](HDC dc) { PdevOf(dc)->jobState.trailerEnabled = 1; }, jobreader::ReadOptions{true});
    for (const jobreader::Job& job : file.jobs) {
        EXPECT_TRUE(job.header.empty());
        EXPECT_TRUE(job.trailer.empty());
    }
    EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
    EXPECT_EQ(bytes.find("@PJL"), std::string::npos);
}

} // namespace
