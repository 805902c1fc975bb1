// Documents printed the way an application prints them: a printer DC on an
// installed QR-586 printer, documents, pages and escapes, and the bytes at
// the printer's port; the drawing calls' choice between raster and vector
// mode through the DDI table.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/surfaces.h"
#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/output_channel.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/support/test_graphics.h"
#include "support/job_lines.h"
#include "support/print_document.h"
#include "tools/jobreader/jobreader.h"

namespace {

using entrytest::Driver;
using entrytest::EnabledPdev;
using entrytest::JobDevmode;
using entrytest::kPrinter;
using printing::StartDocument;

// The escape's input is one WORD, the mode. The tests below get 1 back for modes 0, 1 and 2, and 0
// for mode 7 or for no input.
constexpr int kClipToPath = 4097;
// The clip-to-path escape (mode 2) defines clip path 3.
const std::string kClipCommands = "cpp 3 3 e;\n";

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". An empty `what` would match at each position and give the length plus one.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A file that can't be opened gives an empty string, the same as an empty file, so a missing form
// shows up as a failed comparison. Binary mode keeps the bytes as they were written.
std::string ReadHostFile(const std::u16string& windowsPath) {
    std::ifstream in(w32test::HostPath(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// GetTempPathW gives a path that ends in a backslash, so the name is appended directly. It may
// hold a wildcard, as in the search for "frm*".
std::u16string TempPath(const std::u16string& name) {
    WCHAR dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::u16string(dir) + name;
}

// The field is cleared first so that no tail of a longer earlier path stays behind the new one.
// The length copied comes from the path alone, so the path and its terminator must fit the field.
void SetOverlayFile(DRV_DEVMODE* dm, const std::u16string& path) {
    memset(dm->szOverlayFile, 0, sizeof dm->szOverlayFile);
    memcpy(dm->szOverlayFile, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
}

// Prints through the GDI calls. A test edits `devmode` first and then opens a DC, because the
// settings reach the driver only through CreateDCW or ResetDCW; a later edit changes nothing in an
// open DC by itself.
class PrintFlow : public ::testing::Test {
  protected:
    // The machine comes first: the settings are made from its printer handle.
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>(false);
        devmode = std::make_unique<JobDevmode>(machine->printer);
    }
    void TearDown() override { machine.reset(); }

    // A 4-up job in the graphics mode and colour given.
    void SetFourUp(BYTE mode, short color) {
        (*devmode)->lpGraphicsMode = mode;
        (*devmode)->dmPublic.dmColor = color;
        (*devmode)->Layout_Check = 1;
        (*devmode)->lpLayout = 4;
    }

    // A null DC is recorded as a failure but still returned, since a gtest ASSERT can't be used in
    // a function that returns a value. A caller that needs to stop asserts on the result itself.
    HDC Open() {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        return dc;
    }
    // ResetDCW puts a new PDEV behind the same HDC, so a pointer from here is good only until the
    // next reset and must be fetched again after it.
    static PDEV* PdevOf(HDC dc) { return reinterpret_cast<PDEV*>(w32::gdi::FromHandle(dc)->dhpdev); }
    // The section the page store files the next bytes under; 0 without output.
    static SHORT Section(HDC dc) {
        PDEV* p = PdevOf(dc);
        return p->outputChannel && p->outputChannel->store ? p->outputChannel->store->currentSection : 0;
    }
    // The JOB_STATE lies at an odd offset of the PDEV: its fields are copied out.
    static LONG ClipPathDefined(HDC dc) {
        // gtest's comparison macros take their operands by reference, and a reference must not be
        // bound to a misaligned LONG. The local copy gives them an aligned one.
        LONG value = PdevOf(dc)->jobState.commandState.clipPathDefined;
        return value;
    }
    // Returns 1 when the escape is accepted. The tests use it as the one mark on an otherwise
    // blank page: each call that reaches the output leaves one kClipCommands there, so counting
    // these tells which pages arrived.
    static int ClipToPath(HDC dc) {
        WORD mode = 2;
        return ExtEscape(dc, kClipToPath, sizeof mode, reinterpret_cast<LPCSTR>(&mode), 0, nullptr);
    }
    // Prints the document `name` of `pages` blank pages on a new DC, then
    // deletes the DC.
    void PrintBlankPages(const char16_t* name, int pages) {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE when they go on to read the port.
        HDC dc = Open();
        ASSERT_NE(dc, nullptr);
        ASSERT_TRUE(printing::PrintBlankPages(dc, name, pages));
        DeleteDC(dc);
    }

    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<JobDevmode> devmode;
};

// Follows one document through its sections: 1 after StartDoc, 3 while the page is open, 4 once
// the page is ended, and 0 when the output is closed. With one page per sheet, EndPage also ends
// the sheet.
TEST_F(PrintFlow, VectorDocumentReachesThePort) {
    (*devmode)->lpGraphicsMode = 2;
    HDC dc = Open();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 24);
    // An application that looks for stretched DIBs before it prints a picture.
    EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB, 0);
    ASSERT_GT(StartDocument(dc, u"Quarterly report"), 0);
    EXPECT_EQ(Section(dc), 1) << "the job head follows the open";
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_EQ(Section(dc), 3);
    EXPECT_EQ(std::u16string(PdevOf(dc)->documentName), u"Quarterly report");
    EXPECT_EQ(ClipToPath(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    EXPECT_EQ(Section(dc), 4);
    ASSERT_EQ(EndDoc(dc), 1);
    EXPECT_EQ(Section(dc), 0) << "the close record ends the output";
    // With these flags down the same DC can take another document; one left set would make the
    // next StartDoc meet the state of this one.
    EXPECT_EQ(PdevOf(dc)->flags & (PDEV_DOCUMENT_STARTED | PDEV_OUTPUT_OPEN | PDEV_PAGE_STARTED), 0u);
    EXPECT_TRUE(DeleteDC(dc));

    auto jobs = w32test::Jobs(kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].document, u"Quarterly report");
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Printed);
    std::string port = w32test::PortBytes(kPrinter);
    // The page drew one clip path, so one definition is expected. Two would mean that the page
    // went out twice, none that it was lost.
    EXPECT_EQ(Count(port, kClipCommands), 1) << port;
}

// The code asked about travels as the input of QUERYESCSUPPORT, and the answer is the return
// value. It isn't just yes or no: SETCOPYCOUNT answers 999.
TEST_F(PrintFlow, StandardEscapesAnswerTheirQueries) {
    HDC dc = Open();
    struct Case {
        DWORD code;
        int answer;
    } cases[] = {{SETCOPYCOUNT, 999},
                 {QUERYESCSUPPORT, 1},
                 {PASSTHROUGH, 0},
                 // The path escapes are reported unsupported, although they are accepted.
                 {4096, 0},
                 {4097, 0},
                 {4098, 0},
                 {4099, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(
            ExtEscape(dc, QUERYESCSUPPORT, sizeof c.code, reinterpret_cast<LPCSTR>(&c.code), 0, nullptr),
            c.answer)
            << c.code;
    // A clip-to-path without its mode is refused.
    SetLastError(0);
    EXPECT_EQ(ExtEscape(dc, kClipToPath, 0, nullptr, 0, nullptr), 0);
    // The last error was zeroed before the call, so this value comes from the refusal and not from
    // an earlier call.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    WORD mode = 7;
    EXPECT_EQ(ExtEscape(dc, kClipToPath, sizeof mode, reinterpret_cast<LPCSTR>(&mode), 0, nullptr), 0);
    // No document has been started on this DC. The escape is accepted all the same and keeps its
    // state in the PDEV: mode 0 sets clipPathDefined and mode 1 clears it again.
    mode = 0;
    EXPECT_EQ(ExtEscape(dc, kClipToPath, sizeof mode, reinterpret_cast<LPCSTR>(&mode), 0, nullptr), 1);
    EXPECT_EQ(ClipPathDefined(dc), 1);
    mode = 1;
    EXPECT_EQ(ExtEscape(dc, kClipToPath, sizeof mode, reinterpret_cast<LPCSTR>(&mode), 0, nullptr), 1);
    EXPECT_EQ(ClipPathDefined(dc), 0);
    DeleteDC(dc);
}

// Both modes collect the pages of an N-up sheet and end it at its last cell
// or at the end of the document.
TEST_F(PrintFlow, SheetFramingOfRasterAndVectorPages) {
    struct Case {
        BYTE mode;
        short color;
        // 3 means the sheet is still open, 4 that it was ended. At four pages a sheet, page 4
        // fills the first; pages 5 and 6 leave the second open, and EndDoc has to end it.
        SHORT sectionAfterPage[6];
    } cases[] = {
        {2, 1, {3, 3, 3, 4, 3, 3}}, {1, 1, {3, 3, 3, 4, 3, 3}}, {1, 2, {3, 3, 3, 4, 3, 3}}, // banded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " colour " << c.color);
        SetFourUp(c.mode, c.color);
        HDC dc = Open();
        ASSERT_NE(dc, nullptr);
        // The pointer may be kept for the whole document here because the DC isn't reset.
        PDEV* p = PdevOf(dc);
        ASSERT_GT(StartDocument(dc, u"Six pages"), 0);
        for (int page = 0; page < 6; ++page) {
            ASSERT_EQ(StartPage(dc), 1);
            ASSERT_EQ(EndPage(dc), 1) << page + 1;
            EXPECT_EQ(Section(dc), c.sectionAfterPage[page]) << "after page " << page + 1;
            // The counter counts the document's pages, not sheets: it goes on to 5 and 6 after the
            // first sheet has ended.
            EXPECT_EQ(p->pageCounter, DWORD(page + 1));
            EXPECT_EQ(p->flags & PDEV_PAGE_STARTED, 0u);
        }
        if (c.color == 2) {
            SURFOBJ* so = w32::gdi::FromHandle(dc)->surface;
            // A band has as many whole rows as fit in 0x850000 (8,716,288) bytes at three bytes a
            // pixel. A width of 4960 needs 14,880 bytes a row, which gives 585 rows; the division
            // drops the rest.
            EXPECT_EQ(so->sizlBitmap.cy, LONG(0x850000 / (so->sizlBitmap.cx * 3)));
            // bandIndex counts from 0, so the quotient is the index of the last band. A height of
            // 1300 in bands of 585 gives 2, the third band, which starts at row 1170.
            EXPECT_EQ(p->bandIndex, p->pageHeight / so->sizlBitmap.cy) << "every band of the page was drawn";
        }
        ASSERT_EQ(EndDoc(dc), 1);
        DeleteDC(dc);
    }
}

// The same framing read back from the printer's port: a 4-up document of six
// pages is two sheets in both modes, each opened by the page set-up.
TEST_F(PrintFlow, SheetFramingReachesThePortAsTheModeSays) {
    // Six pages at four a sheet make two sheets, so `setUp` has two entries, and its size is also
    // the number of ejected pages expected from the port.
    struct Case {
        BYTE mode;
        short color;
        std::vector<bool> setUp; // per ejected page: opened by the page set-up
    } cases[] = {
        {2, 1, {true, true}}, {1, 1, {true, true}}, {1, 2, {true, true}}, // banded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " colour " << c.color);
        SetFourUp(c.mode, c.color);
        ASSERT_NO_FATAL_FAILURE(PrintBlankPages(u"Six pages", 6));

        // The port is read after PrintBlankPages has ended the document and deleted the DC. The
        // machine stays up through the three rounds, and each round expects exactly one job in
        // what it reads.
        const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        const std::string listing = jobreader::Listing(file);
        EXPECT_TRUE(file.problems.empty()) << listing;
        ASSERT_EQ(file.jobs.size(), 1u) << listing;
        const jobreader::Job& job = file.jobs[0];
        ASSERT_FALSE(job.header.empty());
        EXPECT_EQ(job.header.front().kind, jobreader::ItemKind::Uel);
        // "ini" has to be the last item of the header: whatever follows it is read as part of a
        // page.
        EXPECT_EQ(job.header.back().name, "ini") << listing;
        ASSERT_EQ(job.pages.size(), c.setUp.size()) << listing;
        for (size_t i = 0; i < job.pages.size(); ++i) {
            const std::vector<std::string> commands = jobreader::CommandTexts(job.pages[i]);
            EXPECT_TRUE(job.pages[i].ejected) << "page " << i + 1;
            ASSERT_FALSE(commands.empty());
            EXPECT_EQ(commands.back(), "prn") << "page " << i + 1;
            // Raster pages carry their band images whether or not a set-up
            // opened them: only the other commands tell.
            static const std::set<std::string> kBand = {"cps", "brs", "rop", "brm", "bri",
                                                        "mta", "imt", "imm", "bmt", "bmm"};
            // Leaves out the band commands, known by their first three letters, and the texts that
            // start with "<". The "prn" that ends the page is still counted, so a page without a
            // set-up gives 1.
            const size_t others = std::count_if(commands.begin(), commands.end(), [](const std::string& t) {
                return !kBand.count(t.substr(0, 3)) && t.rfind("<", 0) != 0;
            });
            // More than 1 means that something besides the closing "prn" is left, which is the
            // set-up.
            EXPECT_EQ(others > 1, c.setUp[i]) << "page " << i + 1 << "\n" << listing;
        }
    }
}

TEST_F(PrintFlow, OutputFailureIsReported) {
    (*devmode)->lpGraphicsMode = 2;
    HDC dc = Open();
    ASSERT_GT(StartDocument(dc, u"Lost"), 0);
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_EQ(ClipToPath(dc), 1);
    // Set only now, after StartDoc, StartPage and the escape, so that the failure falls on the
    // first write to the printer that ends the page.
    w32test::FailNth(w32test::Fault::WritePrinter, 1);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    // The flag stays up after the failed call, and the two calls below depend on that: StartPage
    // and EndDoc fail although no further fault is set.
    EXPECT_NE(PdevOf(dc)->flags & PDEV_OUTPUT_FAILED, 0u);
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "the aborted job takes no more pages";
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "a lost job is not reported as printed";
    auto jobs = w32test::Jobs(kPrinter);
    // The spooler still lists the lost job. Only its state tells that it wasn't printed, so the
    // count alone would prove nothing.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].state, w32test::PrintJob::State::Printed);
    DeleteDC(dc);
}

TEST_F(PrintFlow, AbortedDocumentLeavesTheDcReady) {
    (*devmode)->lpGraphicsMode = 2;
    HDC dc = Open();
    ASSERT_GT(StartDocument(dc, u"First"), 0);
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_EQ(AbortDoc(dc), 1);
    // The page was still open at the abort, so AbortDoc has to take down the page flag as well as
    // the two document flags.
    EXPECT_EQ(PdevOf(dc)->flags & (PDEV_DOCUMENT_STARTED | PDEV_OUTPUT_OPEN | PDEV_PAGE_STARTED), 0u);
    ASSERT_GT(StartDocument(dc, u"Second"), 0);
    ASSERT_EQ(StartPage(dc), 1);
    // The counter starts over with the document. If the aborted page were still counted, this
    // would be 2.
    EXPECT_EQ(PdevOf(dc)->pageCounter, 1u);
    EXPECT_EQ(ClipToPath(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    // The first document drew no clip path before it was aborted, so the one found belongs to the
    // second.
    EXPECT_EQ(Count(w32test::PortBytes(kPrinter), kClipCommands), 1);
    DeleteDC(dc);
}

// A DEVMODE changed before the first page or between pages: the document goes
// on as one job on the new PDEV, its header written once.
TEST_F(PrintFlow, ResetDcInsideTheDocumentKeepsOneJob) {
    // 1 resets the DC after StartDoc but before any page, 2 after one page has gone out. The
    // settings go back to portrait at the top of each round because the round before left them at
    // landscape.
    for (int resetBeforePage : {1, 2}) {
        SCOPED_TRACE(resetBeforePage);
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->dmPublic.dmOrientation = 1;
        HDC dc = Open();
        ASSERT_GT(StartDocument(dc, u"Mixed"), 0);
        for (int page = 1; page <= 2; ++page) {
            if (page == resetBeforePage) {
                (*devmode)->dmPublic.dmOrientation = 2;
                // Success returns the handle that was passed in; only the PDEV behind it changes.
                // It is therefore fetched again on the next line.
                ASSERT_EQ(ResetDCW(dc, devmode->Public()), dc);
                PDEV* p = PdevOf(dc);
                EXPECT_EQ(p->flags & (PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN),
                          PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN);
                // The count carries over to the new PDEV: 0 for a reset before page 1, and 1 for a
                // reset before page 2. Starting from zero would number the second page as the
                // first.
                EXPECT_EQ(p->pageCounter, DWORD(page - 1));
                EXPECT_EQ(std::u16string(p->documentName), u"Mixed");
            }
            ASSERT_EQ(StartPage(dc), 1);
            EXPECT_EQ(PdevOf(dc)->pageCounter, DWORD(page));
            EXPECT_EQ(ClipToPath(dc), 1);
            ASSERT_EQ(EndPage(dc), 1);
        }
        ASSERT_EQ(EndDoc(dc), 1);
        EXPECT_EQ(PdevOf(dc)->flags & (PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_OUTPUT_OPEN), 0u);
        DeleteDC(dc);
        auto jobs = w32test::Jobs(kPrinter);
        // The machine lives through both rounds, so the queue grows by one job a round: one after
        // the first and two after the second, which happen to be the values of resetBeforePage.
        ASSERT_EQ(jobs.size(), size_t(resetBeforePage));
        EXPECT_EQ(jobs.back().state, w32test::PrintJob::State::Printed);

        const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        const std::string listing = jobreader::Listing(file);
        EXPECT_TRUE(file.problems.empty()) << listing;
        ASSERT_EQ(file.jobs.size(), 1u) << listing;
        EXPECT_EQ(jobreader::PageCount(file), 2) << listing;
        const std::vector<std::string> pjl = jobreader::PjlLines(file.jobs[0]);
        // A header written again for the new PDEV would show up as a second ENTER LANGUAGE line
        // inside the same job.
        EXPECT_EQ(std::count(pjl.begin(), pjl.end(), "@PJL ENTER LANGUAGE = TVPDL"), 1) << listing;
        for (const jobreader::Page& page : file.jobs[0].pages) {
            const std::vector<std::string> commands = jobreader::CommandTexts(page);
            // Each page drew its own clip path, so a page that was dropped or repeated at the
            // reset would change the count of one of the pages.
            EXPECT_EQ(std::count(commands.begin(), commands.end(), "cpp 3 3 e"), 1) << listing;
        }
    }
}

// A form file takes the first sheet of its document only; the next document
// on the same DC makes a new, complete form.
TEST_F(PrintFlow, FormCreationCapturesTheFirstSheetOfEachDocument) {
    const std::u16string form = TempPath(u"letterhead.vfo");
    (*devmode)->lpGraphicsMode = 2;
    (*devmode)->lpOverlay = 2;
    (*devmode)->Layout_Check = 1;
    (*devmode)->lpLayout = 3; // 2-up: pages 1 and 2
    SetOverlayFile(devmode->operator->(), form);
    HDC dc = Open();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(StartDocument(dc, u"Form"), 0);
    for (int page = 1; page <= 3; ++page) {
        ASSERT_EQ(StartPage(dc), 1);
        EXPECT_EQ(ClipToPath(dc), 1);
        ASSERT_EQ(EndPage(dc), 1);
        // Pages 1 and 2 fill the first sheet and go to the form. Page 3 opens a second sheet, so
        // the driver raises the skip flag: calls still succeed, as the asserts above show, but
        // nothing is kept.
        EXPECT_EQ((PdevOf(dc)->flags & PDEV_SKIP_OUTPUT) != 0, page == 3) << page;
    }
    ASSERT_EQ(EndDoc(dc), 1);
    std::string first = ReadHostFile(form);
    EXPECT_EQ(Count(first, kClipCommands), 2) << "page 3 lies on the second sheet";
    EXPECT_EQ(first.find("@PJL"), std::string::npos) << "a form has no job wrapper";

    ASSERT_GT(StartDocument(dc, u"Form again"), 0);
    // StartDoc has to lower the skip flag that page 3 left up, or the second form would come out
    // without its page.
    EXPECT_EQ(PdevOf(dc)->flags & PDEV_SKIP_OUTPUT, 0u);
    ASSERT_EQ(StartPage(dc), 1);
    EXPECT_EQ(ClipToPath(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    ASSERT_EQ(EndDoc(dc), 1);
    // 1 and not 3: the new form replaces the old file instead of being appended to it. The single
    // page fills only half of the 2-up sheet, which EndDoc ends.
    EXPECT_EQ(Count(ReadHostFile(form), kClipCommands), 1);
    DeleteDC(dc);
}

// A form is written beside its file and takes the file's name only when its
// document finished with a page: a document that failed, was aborted or
// drew no page leaves the form that was there, and no part of its own.
TEST_F(PrintFlow, OnlyAFinishedDocumentReplacesAForm) {
    enum class End { Finished, WriteFails, Aborted, NoPage };
    for (End end : {End::Finished, End::WriteFails, End::Aborted, End::NoPage}) {
        SCOPED_TRACE(int(end));
        // gtest makes one fixture for the whole test, so the loop calls these itself. It also
        // drops the settings and any fault left over from the case before.
        TearDown(); // each case starts on a fresh machine
        SetUp();
        const std::u16string form = TempPath(u"letterhead.vfo");
        HANDLE f = CreateFileW(form.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        // 10 is the length of "older form" without its terminator, so the later comparison with
        // the whole file matches exactly.
        ASSERT_TRUE(WriteFile(f, "older form", 10, &written, nullptr));
        CloseHandle(f);
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->lpOverlay = 2;
        SetOverlayFile(devmode->operator->(), form);
        HDC dc = Open();
        ASSERT_GT(StartDocument(dc, u"Form"), 0);
        if (end != End::NoPage) {
            ASSERT_EQ(StartPage(dc), 1);
            EXPECT_EQ(ClipToPath(dc), 1);
            // Set only after the older form was written above; earlier, the fault would hit that
            // WriteFile instead of the driver's.
            if (end == End::WriteFails) w32test::FailNth(w32test::Fault::FileWrite, 1);
            EXPECT_EQ(EndPage(dc) > 0, end != End::WriteFails);
        }
        // A document without a page still ends with success. It keeps the older form all the same,
        // so the return value of EndDoc doesn't tell whether the form was replaced.
        if (end == End::Aborted)
            EXPECT_EQ(AbortDoc(dc), 1);
        else
            EXPECT_EQ(EndDoc(dc) > 0, end != End::WriteFails);
        DeleteDC(dc);
        const std::string now = ReadHostFile(form);
        if (end == End::Finished)
            EXPECT_EQ(Count(now, kClipCommands), 1);
        else
            EXPECT_EQ(now, "older form");
        WIN32_FIND_DATAW found{};
        // Looks for part-written forms, which would lie beside the form in the temp directory
        // under names starting with "frm". INVALID_HANDLE_VALUE means that no name matched.
        HANDLE search = FindFirstFileW(TempPath(u"frm*").c_str(), &found);
        EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "a staging file is left behind";
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
    }
}

TEST_F(PrintFlow, PrintingWithAFormEmbedsItOnceAndCallsItPerSheet) {
    const std::u16string form = TempPath(u"stamp.vfo");
    // The letters repeat every 26 bytes, so a lost or shifted byte breaks the comparison with the
    // port. The size is the same 1234 that the settings announce and that the "mcr" command
    // carries.
    std::string formBytes(1234, '\0');
    for (size_t i = 0; i < formBytes.size(); ++i)
        formBytes[i] = char('a' + i % 26);
    {
        // The inner block closes the stream, so the form is complete on disk before a document
        // reads it.
        std::ofstream out(w32test::HostPath(form), std::ios::binary);
        out << formBytes;
    }
    struct Case {
        BYTE order;
        std::string head;
    } cases[] = {{1, "mct 1;\nmcr 1 1234 <!"}, {0, "mct 0;\nmcr 1 1234 <!"}, {2, "mcr 1 1234 <!"}};
    // Order 1 gives "mct 1", order 0 gives "mct 0", and order 2 gives no "mct" at all, so its head
    // starts with the recording.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.order));
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->lpOverlay = 3;
        (*devmode)->OverlayOrder_Check = c.order;
        (*devmode)->OverlayFileSize = 1234;
        SetOverlayFile(devmode->operator->(), form);
        ASSERT_NO_FATAL_FAILURE(PrintBlankPages(u"With form", 2));
        std::string port = w32test::PortBytes(kPrinter);
        // The head, the form's bytes and the closing mark are searched as one string, so nothing
        // may come between them. One hit for two pages shows that the form is sent once and
        // reused.
        EXPECT_EQ(Count(port, c.head + formBytes + "!>;\n"), 1);
        EXPECT_EQ(Count(port, "mct "), c.order == 2 ? 0 : 1);
        EXPECT_EQ(Count(port, "mcx 1;\n"), 2);
        // The macro has to be recorded before the first call to it, since a call can only run what
        // the printer already holds.
        EXPECT_LT(port.find("!>;\n"), port.find("mcx 1;\n"));
    }
}

// The job's settings may announce a form size that is not the form's (no
// first-page check stored the size), or name a form that is not there: the
// job still ends whole. It records the form it holds with the form's own
// byte count, or, with no form, prints every page without recording or
// calling a macro.
TEST_F(PrintFlow, AFormOfAnotherSizeThanAnnouncedNeverSplitsTheJob) {
    // 28 bytes long, so the cases announce 27, 29, 0 and 4404 for a form that is there. A count
    // taken from the settings would cut the form short or swallow the commands behind it.
    const std::string formBytes = "foc 1;\nthe form's own bytes\n";
    const LONG size = LONG(formBytes.size());
    struct Case {
        const char16_t* file;
        LONG announced;
        bool embedded;
    } cases[] = {{u"stamp.vfo", 0, true},    {u"stamp.vfo", size - 1, true}, {u"stamp.vfo", size + 1, true},
                 {u"stamp.vfo", 4404, true}, {u"gone.vfo", 0, false},        {u"gone.vfo", size, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.announced) + (c.embedded ? " held" : " missing"));
        devmode.reset();
        machine.reset(); // each case reads a port of its own
        machine = std::make_unique<entrytest::PrinterMachine>(false);
        devmode = std::make_unique<JobDevmode>(machine->printer);
        {
            // Written in each round, also for the two "gone.vfo" cases: there the settings name
            // another file, which is never made.
            std::ofstream out(w32test::HostPath(TempPath(u"stamp.vfo")), std::ios::binary);
            out << formBytes;
        }
        (*devmode)->lpGraphicsMode = 2;
        (*devmode)->lpOverlay = 3;
        (*devmode)->OverlayOrder_Check = 2;
        (*devmode)->OverlayFileSize = c.announced;
        SetOverlayFile(devmode->operator->(), TempPath(c.file));
        ASSERT_NO_FATAL_FAILURE(PrintBlankPages(u"With form", 3));
        const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        ASSERT_EQ(file.jobs.size(), 1u);
        const jobreader::Job& job = file.jobs[0];
        // The count in the record is expected to be the real size, "mcr 1 28", whatever was
        // announced.
        const std::vector<std::string> recorded = {"mcr 1 " + std::to_string(size), formBytes};
        EXPECT_EQ(joblines::MacroRecords(job), c.embedded ? recorded : std::vector<std::string>{});
        ASSERT_EQ(job.pages.size(), 3u);
        for (const jobreader::Page& page : job.pages) {
            const auto texts = jobreader::CommandTexts(page);
            // With a form each of the three pages calls it once. Without one there must be no
            // call, as nothing was recorded for it to run.
            EXPECT_EQ(std::count(texts.begin(), texts.end(), "mcx 1"), c.embedded ? 1 : 0);
            EXPECT_TRUE(page.ejected);
        }
    }
}

// The engine's calls when an application resets its DC, as the test graphics
// library logs them: inside a document the new PDEV gets the document started
// again once its surface is there; between documents it gets no document.
TEST(ResetDc, TheEngineStartsTheDocumentAgainOnTheNewPdev) {
    // Stands outside the fixtures: it needs its own driver, which logs the calls it gets, and so
    // sets up the machine and printer itself.
    w32test::StartMachine();
    ASSERT_TRUE(w32test::AddTestGraphicsDriver(u"QR Test Graphics"));
    ASSERT_TRUE(w32test::AddTestGraphicsPrinter(u"Test", u"QR Test Graphics"));
    HMODULE lib = LoadLibraryW((w32test::DriverDirectory() + u"TESTGFX.DLL").c_str());
    ASSERT_NE(lib, nullptr);
    auto takeLog = reinterpret_cast<const char* (*)()>(GetProcAddress(lib, "TestGfxTakeLog"));
    ASSERT_NE(takeLog, nullptr);

    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    HDC dc = CreateDCW(nullptr, u"Test", nullptr, &dm);
    ASSERT_NE(dc, nullptr);
    // The new PDEV is enabled and takes over from the old one while that still exists; only then
    // are the old surface and PDEV given up. The new one gets its surface last.
    const std::string reset =
        "EnablePDEV\nResetPDEV\nDisableSurface\nDisablePDEV\nCompletePDEV\nEnableSurface\n";
    // Taking the log also empties it. This call drops the entries from CreateDCW, so that the
    // comparison below sees the reset alone.
    takeLog();
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    EXPECT_EQ(std::string(takeLog()), reset) << "between documents";
    DOCINFOW info = {sizeof info, u"Doc", nullptr, nullptr, 0};
    int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_EQ(StartPage(dc), 1);
    ASSERT_EQ(EndPage(dc), 1);
    // Drops the entries of StartDoc and the page for the same reason.
    takeLog();
    ASSERT_EQ(ResetDCW(dc, &dm), dc);
    // The document is started again under the same job number, after EnableSurface, because the
    // call needs a surface to work on.
    EXPECT_EQ(std::string(takeLog()), reset + "StartDoc Doc " + std::to_string(job) + "\n")
        << "inside a document";
    ASSERT_EQ(EndDoc(dc), 1);
    EXPECT_TRUE(DeleteDC(dc));
    // Comes last: `takeLog` points into the library and can't be called once it is unloaded.
    FreeLibrary(lib);
}

// The drawing calls through the DDI table.
class Drawing : public ::testing::Test {
  protected:
    // Calls the driver's functions directly, without GDI between them, so the tests have to do the
    // engine's and the spooler's part themselves.
    void SetUp() override {
        machine = std::make_unique<entrytest::PrinterMachine>(false);
        driver = std::make_unique<Driver>();
        devmode = std::make_unique<JobDevmode>(machine->printer);
    }
    void TearDown() override {
        // The driver is let go while the machine it runs on is still there.
        driver.reset();
        machine.reset();
    }
    // Changes the shared settings before each PDEV is made, so two PDEVs of different modes can
    // live side by side. Colour is fixed at 1; a test that needs another builds its EnabledPdev
    // itself.
    std::unique_ptr<EnabledPdev> Enable(BYTE mode) {
        (*devmode)->lpGraphicsMode = mode;
        (*devmode)->dmPublic.dmColor = 1;
        return std::make_unique<EnabledPdev>(*driver, devmode->Public(), machine->printer);
    }
    // With no bits passed in, the engine allocates the pixels and clears them, so the bitmap
    // starts black. It comes back unlocked: the caller locks it for drawing, then unlocks and
    // deletes it.
    static HSURF Bitmap(LONG cx, LONG cy) {
        return reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{cx, cy}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    }
    std::unique_ptr<entrytest::PrinterMachine> machine;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<JobDevmode> devmode;
};

TEST_F(Drawing, RasterModeDrawsIntoTheBandBitmap) {
    auto p = Enable(1);
    SURFOBJ* so = p->Surface();
    ASSERT_NE(so, nullptr);
    // Turns the bitmap black, so that the white found after StartPage can only come from
    // StartPage.
    memset(so->pvBits, 0, so->cjBits);
    auto startDoc = driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Raster"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // The spooler's document has to be open before the driver's StartDoc, which GDI would
    // otherwise see to.
    ASSERT_NE(StartDocPrinterW(machine->printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    ASSERT_TRUE(startDoc(so, nullptr, 1));
    ASSERT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
    EXPECT_EQ(w32::engine::GetPixelRgb(so, 10, 10), 0xFFFFFFu) << "a page starts white";
    RECTL black = {8, 8, 16, 12};
    auto blt = driver->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
    // Raster operation 0 is blackness, which needs neither a source nor a brush. Right and bottom
    // edges are exclusive: columns 8 to 15 turn black, so x = 10 is hit and x = 16 stays white.
    EXPECT_TRUE(blt(so, nullptr, nullptr, nullptr, nullptr, &black, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(w32::engine::GetPixelRgb(so, 10, 10), 0u);
    EXPECT_EQ(w32::engine::GetPixelRgb(so, 16, 10), 0xFFFFFFu);

    // The skip flag lets drawing succeed without output; the abort flag fails it.
    RECTL other = {20, 20, 24, 24};
    p->pdev->flags |= PDEV_SKIP_OUTPUT;
    EXPECT_TRUE(blt(so, nullptr, nullptr, nullptr, nullptr, &other, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(w32::engine::GetPixelRgb(so, 21, 21), 0xFFFFFFu);
    // The skip flag is lowered in the same step; left up, it could let the call succeed and hide
    // the effect of the failure flag.
    p->pdev->flags = (p->pdev->flags & ~PDEV_SKIP_OUTPUT) | PDEV_OUTPUT_FAILED;
    EXPECT_FALSE(blt(so, nullptr, nullptr, nullptr, nullptr, &other, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
    p->pdev->flags &= ~PDEV_OUTPUT_FAILED;
    EXPECT_TRUE(driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, ED_ABORTDOC));
    AbortPrinter(machine->printer);
}

// Every page of a banded surface is drawn band by band from its top: the
// engine is given the origins of all bands, and (-1, -1) after the last.
TEST_F(Drawing, EveryPageIsBandedFromItsTop) {
    struct Case {
        LONG height;
        std::vector<LONG> origins; // y of each band the engine draws
    } cases[] = {
        {1300, {0, 585, 1170}},
        {1170, {0, 585, 1170}}, // a page of whole bands gets one more origin, below the page
        {585, {0, 585}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        (*devmode)->lpGraphicsMode = 1;
        (*devmode)->dmPublic.dmColor = 2;
        (*devmode)->dmPublic.dmOrientation = 1;
        // The last argument holds back the surface, so the print area can be replaced first.
        // EnableSurface then sizes the band from a width of 4960, which gives 585 rows.
        EnabledPdev p(*driver, devmode->Public(), machine->printer, false);
        LONG area[4] = {0, 0, 4960, c.height};
        memcpy(p->devmode.PaperPrintAreaDots, area, sizeof area);
        ASSERT_NE(p.EnableSurface(), nullptr);
        SURFOBJ* so = p.Surface();
        ASSERT_EQ(so->sizlBitmap.cy, 585) << "bands of 585 rows; a page of one band is drawn as one";
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Bands"), nullptr, const_cast<LPWSTR>(u"RAW")};
        ASSERT_NE(StartDocPrinterW(machine->printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, nullptr, 1));
        auto start = driver->Get<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
        auto next = driver->Get<PFN_DrvNextBand>(INDEX_DrvNextBand);
        for (int page = 1; page <= 2; ++page) {
            std::vector<LONG> seen;
            // Neither 7 is a valid answer, so an origin that the driver fails to set is noticed.
            POINTL origin = {7, 7};
            ASSERT_TRUE(start(so, &origin));
            // The limit of ten stops the loop if the driver never reports the end; the longest
            // case needs three bands.
            while (origin.x != -1 && seen.size() < 10) {
                EXPECT_EQ(origin.x, 0);
                seen.push_back(origin.y);
                // Also called after the last band: that call ends the page and gives (-1, -1). No
                // StartPage or SendPage is used, so the page count below comes from the banding
                // calls alone.
                ASSERT_TRUE(next(so, &origin));
            }
            EXPECT_EQ(origin.y, -1);
            EXPECT_EQ(seen, c.origins) << "page " << page;
            EXPECT_EQ(p->pageCounter, DWORD(page));
            EXPECT_EQ(p->flags & PDEV_PAGE_STARTED, 0u) << "the last band ends the page";
        }
        ASSERT_TRUE(driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0));
        EXPECT_TRUE(EndDocPrinter(machine->printer));
    }
}

TEST_F(Drawing, RasterCopyBitsClipsToTheSource) {
    auto p = Enable(1);
    SURFOBJ* page = p->Surface();
    RECTL all = {0, 0, page->sizlBitmap.cx, page->sizlBitmap.cy};
    // The page is made white first, so that pixels copied from the black source stand out.
    EngEraseSurface(page, &all, 0xFFFFFFFF);
    HSURF h = Bitmap(4, 4); // black
    SURFOBJ* source = EngLockSurface(h);
    auto copy = driver->Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    // Two rows and columns of the destination lie before the source's start.
    RECTL dest = {10, 10, 14, 14};
    // Destination (10, 10) maps to source (-2, -2), so the first pixel with a source is (12, 12),
    // which takes (0, 0), and (13, 13) takes (1, 1). Column and row 14 lie outside the rectangle.
    POINTL from = {-2, -2};
    EXPECT_TRUE(copy(page, source, nullptr, nullptr, &dest, &from));
    EXPECT_EQ(w32::engine::GetPixelRgb(page, 11, 11), 0xFFFFFFu);
    EXPECT_EQ(w32::engine::GetPixelRgb(page, 12, 12), 0u);
    EXPECT_EQ(w32::engine::GetPixelRgb(page, 13, 13), 0u);
    EXPECT_EQ(w32::engine::GetPixelRgb(page, 14, 14), 0xFFFFFFu);
    // Wholly outside the source: nothing is drawn, and that is no failure.
    RECTL away = {20, 20, 24, 24};
    POINTL beyond = {8, 8};
    EXPECT_TRUE(copy(page, source, nullptr, nullptr, &away, &beyond));
    EXPECT_EQ(w32::engine::GetPixelRgb(page, 21, 21), 0xFFFFFFu);
    EngUnlockSurface(source);
    EngDeleteSurface(h);
}

// The raster page bitmap gets the watermark treatment before it goes out.
TEST_F(Drawing, RasterWatermarkPreparesThePageBitmap) {
    // Order 1 inverts the page and order 2 lays a pattern over it. Index 0, use 0, or a
    // first-page-only mark on page 2 leaves the page plain.
    struct Case {
        BYTE index, use, firstOnly, order;
        int page;
        const char* expect; // "inverted", "patterned" or "plain"
    } cases[] = {
        {1, 1, 0, 1, 1, "inverted"}, {1, 1, 0, 2, 1, "patterned"}, {1, 1, 1, 1, 2, "plain"},
        {1, 1, 1, 1, 1, "inverted"}, {0, 1, 0, 1, 1, "plain"},     {1, 0, 0, 1, 1, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.index) << int(c.use) << int(c.firstOnly) << int(c.order) << " page " << c.page);
        auto p = Enable(1);
        SURFOBJ* so = p->Surface();
        // These go into the PDEV's own copy of the settings; it is already enabled, so editing the
        // shared `devmode` would come too late.
        p->pdev->devmode.bWatermarkIndex = c.index;
        p->pdev->devmode.Watermark_Use = c.use;
        p->pdev->devmode.FirstPageOnly = c.firstOnly;
        p->pdev->devmode.lpWatermarkOrder = c.order;
        p->pdev->devmode.bPrintMode = 1;
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Mark"), nullptr, const_cast<LPWSTR>(u"RAW")};
        ASSERT_NE(StartDocPrinterW(machine->printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        ASSERT_TRUE(driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(so, nullptr, 1));
        for (int page = 1; page <= c.page; ++page) {
            ASSERT_TRUE(driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(so));
            if (page == c.page) {
                // Blackens the first eight pixels of row 0 on the page under test only. At one bit
                // a pixel that is exactly byte 0, and byte 1 stays white as 0xFF.
                RECTL black = {0, 0, 8, 1};
                EngEraseSurface(so, &black, 0);
            }
            ASSERT_TRUE(driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(so));
        }
        const BYTE* bits = static_cast<const BYTE*>(so->pvScan0);
        // lDelta is the distance from one row to the next, so this is the first byte of row 1,
        // which was left white.
        BYTE row0 = bits[0], row0White = bits[1], row1 = bits[so->lDelta];
        std::string expect = c.expect;
        if (expect == "inverted") {
            EXPECT_EQ(row0, 0xFF);
            EXPECT_EQ(row0White, 0x00);
        } else if (expect == "patterned") {
            EXPECT_EQ(row0, 0x1E) << "row 0 of pattern 32 ORed onto black";
            // A white byte stays 0xFF whatever is ORed onto it, so only black areas show the
            // pattern.
            EXPECT_EQ(row1, 0xFF);
        } else {
            EXPECT_EQ(row0, 0x00);
            EXPECT_EQ(row0White, 0xFF);
        }
        // The watermark work must leave this setting as it was, or the next page would be printed
        // under another mode.
        EXPECT_EQ(p->pdev->devmode.bPrintMode, 1);
        ASSERT_TRUE(driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(so, 0));
        EndDocPrinter(machine->printer);
    }
}

TEST_F(Drawing, CopyBitsFromTheDeviceGivesWhite) {
    auto p = Enable(2);
    HSURF h = Bitmap(8, 8);
    SURFOBJ* bitmap = EngLockSurface(h);
    RECTL rect = {2, 2, 6, 6};
    POINTL origin = {0, 0};
    auto copy = driver->Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
    // The vector device keeps no pixels that could be read back, so the driver fills the target
    // with white and reports success. Only the rectangle is touched: (1, 1) lies outside and stays
    // black.
    EXPECT_TRUE(copy(bitmap, p->Surface(), nullptr, nullptr, &rect, &origin));
    EXPECT_EQ(w32::engine::GetPixelRgb(bitmap, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(w32::engine::GetPixelRgb(bitmap, 1, 1), 0u);
    EngUnlockSurface(bitmap);
    EngDeleteSurface(h);
}

TEST_F(Drawing, InvalidSurfacesAreRefused) {
    auto p = Enable(2);
    // A block of the full PDEV size but all zeros, so that a check may read any field of it and
    // still find no valid PDEV.
    BYTE junk[PDEV_SIZE] = {};
    // Works on a copy of the surface, so the real one keeps its PDEV and can be released normally.
    SURFOBJ so = *p->Surface();
    so.dhpdev = reinterpret_cast<DHPDEV>(junk);
    RECTL rect = {0, 0, 4, 4};
    SetLastError(0);
    EXPECT_FALSE(driver->Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(&so, nullptr, nullptr, nullptr, nullptr, &rect,
                                                             nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    std::u16string name = u"x";
    // The four document calls must refuse the same surface. The last error is zeroed before each,
    // so one call's error can't pass for the next one's.
    for (int call = 0; call < 4; ++call) {
        SetLastError(0);
        BOOL r = call == 0   ? driver->Get<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&so, name.data(), 1)
                 : call == 1 ? driver->Get<PFN_DrvStartPage>(INDEX_DrvStartPage)(&so)
                 : call == 2 ? driver->Get<PFN_DrvSendPage>(INDEX_DrvSendPage)(&so)
                             : driver->Get<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&so, 0);
        EXPECT_FALSE(r) << call;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << call;
    }
}

TEST_F(Drawing, DrawEscapesAnswerOnlyTheirOwnQuery) {
    auto p = Enable(2);
    auto draw = driver->Get<PFN_DrvDrawEscape>(INDEX_DrvDrawEscape);
    struct Case {
        ULONG escape;
        WORD input;
        ULONG answer;
    } cases[] = {
        {QUERYESCSUPPORT, QUERYESCSUPPORT, 1}, {QUERYESCSUPPORT, 4097, 0}, {4097, 0, 0}, {9999, 0, 0}};
    for (const Case& c : cases) {
        WORD in = c.input;
        EXPECT_EQ(draw(p->Surface(), c.escape, nullptr, nullptr, sizeof in, &in), c.answer) << c.escape;
    }
    // Without input there is no code to look up, so the answer is 0 rather than a failure of its
    // own.
    EXPECT_EQ(draw(p->Surface(), QUERYESCSUPPORT, nullptr, nullptr, 0, nullptr), 0u);
}

TEST_F(Drawing, DitherColorsOfRasterAndVectorJobs) {
    // Both PDEVs are alive at once, which shows that each answers by the mode it was enabled with
    // and not by the last one set.
    auto raster = Enable(1);
    auto vector = Enable(2);
    auto dither = driver->Get<PFN_DrvDitherColor>(INDEX_DrvDitherColor);
    ULONG brush[8] = {};
    EXPECT_EQ(dither(reinterpret_cast<DHPDEV>(raster->pdev), 0, 0x808080, brush), ULONG(DCR_DRIVER));
    EXPECT_EQ(dither(reinterpret_cast<DHPDEV>(raster->pdev), 0, 0xFFFFFF, brush), ULONG(DCR_HALFTONE));
    EXPECT_EQ(dither(reinterpret_cast<DHPDEV>(vector->pdev), 0, 0x808080, brush), ULONG(DCR_SOLID));
    using GetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);
    // The font is null, so the answer for the vector PDEV can't depend on it.
    EXPECT_EQ(
        driver->Get<GetGlyphMode>(INDEX_DrvGetGlyphMode)(reinterpret_cast<DHPDEV>(vector->pdev), nullptr),
        1u);
}

} // namespace
