// The document events of the interface library, driven the way an
// application prints: a printer DC of the stand-in, whose StartDoc, StartPage,
// EndPage and EndDoc call DrvDocumentEvent around the graphics library. The
// job is read back with the job reader; the notices through the recorded
// message boxes.
#include "ui/support/ui_fixture.h"

#include "render/customnt/tvddigfx/escapes.h"
#include "settings/driver_services.h"
#include "settings/setting_blocks.h"
#include "tools/jobreader/jobreader.h"
#include "support/job_lines.h"
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "ui/support/dialog_items.h"

#include <w32/comctl_views.h>
#include <w32/user.h>

#include <algorithm>
#include <functional>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

using machine::PutMachineFile;

using joblines::PjlLinesStarting;
using uitest::kPrinter;

class DocEvents : public uitest::UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        w32test::SetUserName(u"alice");
        w32test::ClearMessageBoxes();
    }

    // The printer's document defaults, as an application gets them.
    DRV_DEVMODE Defaults() {
        alignas(8) DRV_DEVMODE dm{};
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER),
                  IDOK);
        return dm;
    }

    // Prints `pages` pages with the DEVMODE, empty ones, or with stepX a black
    // rectangle at x = stepX times the page's number on each; the job's bytes.
    std::string Print(const DRV_DEVMODE& dm, int pages = 1, int* startDoc = nullptr, int stepX = 0) {
        // Handed over aligned, as an application's DEVMODE is (a temporary
        // of the byte-packed record may lie at any address).
        alignas(8) const DRV_DEVMODE aligned = dm;
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &aligned.dmPublic);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW doc{sizeof doc, u"Events", nullptr, nullptr, 0};
        const int job = StartDocW(dc, &doc);
        if (startDoc) *startDoc = job;
        if (job > 0) {
            for (int i = 0; i < pages; ++i) {
                EXPECT_GT(StartPage(dc), 0);
                if (stepX != 0) {
                    SelectObject(dc, GetStockObject(BLACK_BRUSH));
                    Rectangle(dc, stepX * (i + 1), 100, stepX * (i + 1) + 50, 150);
                }
                EXPECT_GT(EndPage(dc), 0);
            }
            EXPECT_GT(EndDoc(dc), 0);
        }
        EXPECT_TRUE(DeleteDC(dc));
        auto jobs = w32test::Jobs(kPrinter);
        return jobs.empty() ? std::string() : jobs.back().bytes;
    }

    // The page language and the installed options come from the printer's
    // stored settings (EditStored).
    void SetPageLanguage(BYTE language) {
        EditStored([language](DRV_DEVMODE& dm) { dm.lpPDLType = language; });
    }
    struct Installed {
        BYTE sourceUnit, outputUnit, hardDisk;
    };
    void Install(const Installed& options) {
        EditStored([options](DRV_DEVMODE& dm) {
            dm.lpSourceUnit = options.sourceUnit;
            dm.lpOutputUnit = options.outputUnit;
            dm.lpHardDisk = options.hardDisk;
        });
    }

    // Makes `name` the job's recorded owner.
    static void SetOwner(DRV_DEVMODE& dm, const std::u16string& name) {
        std::memset(dm.szOwnerName, 0, sizeof dm.szOwnerName);
        std::memcpy(dm.szOwnerName, name.data(), name.size() * sizeof(WCHAR));
        LONG sum = 0;
        for (char16_t c : name)
            sum += c;
        dm.OwnerNameSum = sum;
        dm.OwnerNameLength = BYTE(name.size());
    }

    static void SetText(WCHAR* field, size_t chars, const std::u16string& text) {
        std::memset(field, 0, chars * sizeof(WCHAR));
        std::memcpy(field, text.data(), std::min(chars, text.size()) * sizeof(WCHAR));
    }
};

// ---- The job's identity and its end ------------------------------------------

TEST_F(DocEvents, JobCarriesTheUserNameTheUserSizesAndTheClosingSequence) {
    SetPageLanguage(1); // the user sizes go into jobs of a page language
    alignas(8) DRV_DEVMODE dm = Defaults();
    ASSERT_EQ(dm.lpPDLType, 1);
    const std::string bytes = Print(dm, 2);
    jobreader::JobFile file = jobreader::ReadJob(bytes);
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    EXPECT_EQ(PjlLinesStarting(job, "@PJL SET USERNAME"),
              std::vector<std::string>{"@PJL SET USERNAME = \"alice\""});
    // The ten user papers with the printer's sizes (mm), not the zeros of a
    // job that got none.
    const std::vector<std::string> sizes = PjlLinesStarting(job, "@PJL SET USERDEF");
    ASSERT_EQ(sizes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        LONG w = 0, l = 0;
        GetUserPaperSize(UserPaperCodeFromIndex(SHORT(i + 1)), &w, &l, printer_);
        EXPECT_GT(w, 0) << i;
        EXPECT_EQ(sizes[i], "@PJL SET USERDEF" + std::to_string(i) + " = " + std::to_string(w / 10) + " " +
                                std::to_string(l / 10) + " MANUAL");
    }
    EXPECT_EQ(job.pages.size(), 2u);
    EXPECT_FALSE(job.trailer.empty()) << "ENDDOC enables the closing sequence";
    EXPECT_TRUE(w32test::MessageBoxes().empty());
}

TEST_F(DocEvents, EventsWithoutWorkPassWithoutAnEscape) {
    auto event = Export<int (*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID)>("DrvDocumentEvent");
    ASSERT_NE(event, nullptr);
    // A null DC fails every escape, so any work would show in the result.
    for (int code : std::initializer_list<int>{DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_RESETDCPOST,
                                               DOCUMENTEVENT_DELETEDC, DOCUMENTEVENT_ESCAPE, 99,
                                               0x10000 + DOCUMENTEVENT_ESCAPE})
        EXPECT_EQ(event(printer_, nullptr, code, 0, nullptr, 0, nullptr), 1) << code;
    // The start of a document needs the rendering library: the job must fail.
    EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0, nullptr), -1);
    // The end of a document asks for the closing sequence; without it: 0.
    EXPECT_EQ(event(printer_, nullptr, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr), 0);
}

// ---- Confirmations -------------------------------------------------------------

TEST_F(DocEvents, SecurePrintIsConfirmedAndCancelDiscardsTheOutput) {
    struct Case {
        const char* name;
        std::u16string owner; // the owner recorded with the settings
        BYTE hidePassword;
        int answer; // 0: no box expected
        std::u16string text;
        bool printed;
    };
    const Case cases[] = {
        {"owner says OK", u"alice", 0, IDOK, u"#32009[U1]#32010U1#32011pw#32001", true},
        {"owner cancels", u"alice", 0, IDCANCEL, u"#32009[U1]#32010U1#32011pw#32001", false},
        {"hidden password", u"alice", 1, IDOK, u"#32009[U1]#32010U1#32011**#32001", true},
        {"not the owner: no box", u"bob", 0, 0, u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w32test::ClearMessageBoxes();
        alignas(8) DRV_DEVMODE dm = Defaults();
        dm.lpOutputMethod = 2;
        SetOwner(dm, c.owner);
        SetText(dm.szUserId, 11, u"U1");
        WCHAR plain[11] = {u'p', u'w'};
        ScramblePassword(plain, dm.szSecurePassword);
        dm.UnDisplayPassword_Check = c.hidePassword;
        dm.Password_Check = 0;
        if (c.answer) w32test::PushMessageBoxAnswer(c.answer);
        int job = 0;
        const std::string bytes = Print(dm, 1, &job);
        EXPECT_GT(job, 0) << "a refused confirmation does not fail the job";

        const auto& boxes = w32test::MessageBoxes();
        if (c.answer == 0) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, u"#32008");
            EXPECT_EQ(boxes[0].text, c.text);
            EXPECT_EQ(boxes[0].type, unsigned(MB_OKCANCEL | MB_ICONQUESTION));
            EXPECT_EQ(boxes[0].answer, c.answer);
        }
        const jobreader::JobFile file = jobreader::ReadJob(bytes);
        if (c.printed) {
            ASSERT_EQ(file.jobs.size(), 1u);
            EXPECT_EQ(file.jobs[0].pages.size(), 1u);
            // The user ID goes into the job only for its owner.
            EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET USERID").size(),
                      c.owner == u"alice" ? 1u : 0u);
        } else {
            EXPECT_EQ(bytes, "") << "the spooler gets an empty job";
        }
    }
}

TEST_F(DocEvents, SecurePrintWithPasswordCheckAsksTwice) {
    Install({1, 1, 2}); // confidential output is held on the hard disk
    alignas(8) DRV_DEVMODE dm = Defaults();
    dm.lpOutputMethod = 2;
    dm.Password_Check = 1;
    SetOwner(dm, u"alice");
    w32test::PushMessageBoxAnswer(IDOK);
    w32test::PushMessageBoxAnswer(IDCANCEL);
    const std::string bytes = Print(dm);
    const auto& boxes = w32test::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, boxes[1].text);
    // Empty user ID and password read as text 21006.
    EXPECT_EQ(boxes[0].text, u"#32009[#21006]#32010#21006#32011#21006#32001");
    EXPECT_EQ(bytes, "") << "the second answer discards the job";
}

// ---- The spreadsheet host's graphics mode ------------------------------------

// The host resets the DC between its sheets; the job keeps the graphics mode
// it started with, and the remembered mode is cleared at the end of the job.
TEST_F(DocEvents, SpreadsheetHostKeepsTheGraphicsModeThroughResetDc) {
    w32test::SetProcessImageName(u"C:\\Office\\EXCEL.EXE");
    alignas(8) DRV_DEVMODE dm = Defaults();
    dm.lpGraphicsMode = 1;
    alignas(8) DRV_DEVMODE other = dm;
    other.lpGraphicsMode = 2;
    auto jobMode = [](HDC dc) {
        alignas(8) DRV_DEVMODE got{};
        EXPECT_GT(ExtEscape(dc, int(ESC_GET_DEVMODE), 0, nullptr, sizeof got, reinterpret_cast<LPSTR>(&got)),
                  0);
        return int(got.lpGraphicsMode);
    };
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
    ASSERT_NE(dc, nullptr);
    DOCINFOW doc{sizeof doc, u"Book", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_EQ(ResetDCW(dc, &other.dmPublic), dc);
    EXPECT_EQ(jobMode(dc), 1) << "the mode the job started with";
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_EQ(ResetDCW(dc, &other.dmPublic), dc);
    EXPECT_EQ(jobMode(dc), 2) << "cleared at the end of the job";
    EXPECT_TRUE(DeleteDC(dc));
}

// ---- Watermark -------------------------------------------------------------------

// The watermark is drawn at every page end in both graphics modes; its text
// reaches the graphics library's text call, and the pages print.
TEST_F(DocEvents, PagesWithAWatermarkPrintInBothGraphicsModes) {
    for (BYTE mode : {BYTE(1), BYTE(2)}) {
        for (BYTE order : {BYTE(1), BYTE(2)}) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(order));
            alignas(8) DRV_DEVMODE dm = Defaults();
            dm.lpGraphicsMode = mode;
            dm.Watermark_Use = 1;
            dm.bWatermarkIndex = 1;
            dm.lpWatermarkOrder = order;
            const std::string bytes = Print(dm, 2);
            const jobreader::JobFile file = jobreader::ReadJob(bytes);
            ASSERT_EQ(file.jobs.size(), 1u);
            EXPECT_EQ(file.jobs[0].pages.size(), 2u);
            EXPECT_TRUE(w32test::MessageBoxes().empty());
        }
    }
}

// A job as the printer takes it, for comparing two prints: its items in
// order, a pattern brush named by its pattern (the brush's number is a slot
// of the printer's cache, another one when the cache had no room) and a
// binary block by its digest.
std::vector<std::string> PrintedItems(const std::string& bytes) {
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    std::vector<std::string> out;
    std::map<std::string, std::uint32_t> patterns; // brush slot -> its pattern's digest
    std::string defining;                          // the slot whose pattern follows
    const auto add = [&](const jobreader::Item& item) {
        if (item.kind == jobreader::ItemKind::Binary) {
            if (!defining.empty()) patterns[defining] = item.digest;
            defining.clear();
            out.push_back("binary " + std::to_string(item.digest));
            return;
        }
        defining.clear();
        if (item.kind == jobreader::ItemKind::Command && item.name == "bru" && !item.operands.empty()) {
            defining = item.operands[0];
            std::string text = "bru";
            for (size_t i = 1; i < item.operands.size(); ++i)
                text += " " + item.operands[i];
            out.push_back(text);
            return;
        }
        if (item.kind == jobreader::ItemKind::Command && item.name == "brs" && item.operands.size() == 1 &&
            patterns.count(item.operands[0]) != 0) {
            out.push_back("brs pattern " + std::to_string(patterns[item.operands[0]]));
            return;
        }
        out.push_back(item.text);
    };
    for (const jobreader::Job& job : file.jobs) {
        for (const jobreader::Item& item : job.header)
            add(item);
        for (const jobreader::Page& page : job.pages) {
            out.push_back("page");
            for (const jobreader::Item& item : page.items)
                add(item);
        }
        for (const jobreader::Item& item : job.trailer)
            add(item);
    }
    return out;
}

// "" when two prints put the same on paper; else the first item where they
// part.
std::string PrintDifference(const std::string& clean, const std::string& faulted) {
    const std::vector<std::string> a = PrintedItems(clean), b = PrintedItems(faulted);
    for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)", y = i < b.size() ? b[i] : "(none)";
        if (x != y) return "item " + std::to_string(i) + ": \"" + x + "\" against \"" + y + "\"";
    }
    return "";
}

// Each allocation of a watermarked print failing in turn, in both graphics
// modes and both orders: the print either fails and says why (a call that
// fails with the last error set), or prints what the clean print printed; a
// page without its watermark, with it in black or in another font is
// neither.
TEST_F(DocEvents, AWatermarkedPrintIsWholeOrFailsWhenMemoryRunsOut) {
    struct Run {
        bool failed = false;
        DWORD error = 0;
        std::string bytes;
    };
    const auto print = [](const DRV_DEVMODE& dm) {
        Run run;
        const auto fail = [&run] {
            run.failed = true;
            run.error = GetLastError();
        };
        const size_t jobsBefore = w32test::Jobs(kPrinter).size();
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
        if (dc == nullptr) {
            fail();
            return run;
        }
        DOCINFOW doc{sizeof doc, u"Watermarked", nullptr, nullptr, 0};
        bool ok = StartDocW(dc, &doc) > 0;
        if (!ok) fail();
        for (int page = 0; ok && page < 2; ++page) {
            ok = StartPage(dc) > 0;
            if (ok) {
                SelectObject(dc, GetStockObject(BLACK_BRUSH));
                Rectangle(dc, 200 + 100 * page, 200, 400 + 100 * page, 300);
                ok = EndPage(dc) > 0;
            }
            if (!ok) {
                fail();
                AbortDoc(dc);
            }
        }
        if (ok && EndDoc(dc) <= 0) fail();
        DeleteDC(dc);
        const auto jobs = w32test::Jobs(kPrinter);
        if (!run.failed && jobs.size() > jobsBefore && jobs.back().state == w32test::PrintJob::State::Printed)
            run.bytes = jobs.back().bytes;
        return run;
    };
    for (BYTE mode : {BYTE(1), BYTE(2)}) {
        for (BYTE order : {BYTE(1), BYTE(2)}) {
            SCOPED_TRACE("graphics mode " + std::to_string(mode) + ", order " + std::to_string(order));
            alignas(8) DRV_DEVMODE dm = Defaults();
            dm.lpGraphicsMode = mode;
            dm.Watermark_Use = 1;
            dm.bWatermarkIndex = 2;
            dm.lpWatermarkOrder = order;
            const Run clean = print(dm);
            ASSERT_FALSE(clean.failed);
            ASSERT_FALSE(clean.bytes.empty());
            alignas(8) DRV_DEVMODE plain = dm;
            plain.Watermark_Use = 0;
            ASSERT_NE(PrintDifference(clean.bytes, print(plain).bytes), "") << "no watermark printed";
            const int count = sweep::CountOperations(w32test::Fault::Alloc, [&] { print(dm); });
            ASSERT_GT(count, 0);
            int failed = 0;
            for (int n : sweep::LeastSpread(count)) {
                SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
                Run faulted;
                {
                    sweep::FailingNth failing(w32test::Fault::Alloc, n);
                    faulted = print(dm);
                }
                if (faulted.failed) {
                    ++failed;
                    EXPECT_NE(faulted.error, 0u) << "a failed call without a reason";
                } else {
                    EXPECT_EQ(PrintDifference(clean.bytes, faulted.bytes), "");
                }
            }
            RecordProperty("allocations" + std::to_string(mode) + std::to_string(order), count);
            RecordProperty("failed" + std::to_string(mode) + std::to_string(order), failed);
        }
    }
}

// ---- The printer's installed options -------------------------------------------

// An application keeps the DEVMODE it got while an option was installed; the
// administrator then removes the option. The job printed with that DEVMODE
// asks the printer for none of it, and settles each request as the document
// sheet settles it when it opens with that DEVMODE.
TEST_F(DocEvents, AJobAsksForNoOptionTheAdministratorRemoved) {
    struct Case {
        const char* what;
        Installed before, after;
        std::function<void(DRV_DEVMODE&)> choose;
        std::vector<std::string> asked; // the requests of the option, before it went
    };
    const auto tray = [](SHORT bin) {
        return [bin](DRV_DEVMODE& dm) {
            dm.dmPublic.dmDefaultSource = bin;
            dm.dmPublic.dmFields |= DM_DEFAULTSOURCE;
        };
    };
    const auto binAndStaple = [](SHORT bin, bool staple) {
        return [bin, staple](DRV_DEVMODE& dm) {
            dm.lpOutputTray = bin;
            dm.Layout_Check2 = 1;
            dm.Staple_Check = staple ? 1 : 0;
            dm.lpStaple = 2;
        };
    };
    const auto confidential = [this](DRV_DEVMODE& dm) {
        dm.Password_Check = 1;
        SetOwner(dm, u"alice");
        SetText(dm.szUserId, 11, u"U1");
        WCHAR plain[11] = {u'p', u'w'};
        ScramblePassword(plain, dm.szSecurePassword);
    };
    const Case cases[] = {
        {"tray 3, feed unit removed", {2, 1, 1}, {1, 1, 1}, tray(258), {"PAPERTRAY = TRAY3", "ppt 3"}},
        {"tray 4, feed unit removed", {2, 1, 1}, {1, 1, 1}, tray(259), {"PAPERTRAY = TRAY4", "ppt 4"}},
        {"tray 4, the smaller feed unit", {2, 1, 1}, {3, 1, 1}, tray(259), {"PAPERTRAY = TRAY4", "ppt 4"}},
        {"bin 4 stapled, output unit removed",
         {1, 4, 1},
         {1, 1, 1},
         binAndStaple(5, true),
         {"OUTPUTBIN = BIN4", "STAPLEPOSITION = LEFT"}},
        {"bin 1, output unit removed", {1, 2, 1}, {1, 1, 1}, binAndStaple(2, false), {"OUTPUTBIN = BIN1"}},
        {"bin 3, the two-bin unit", {1, 3, 1}, {1, 2, 1}, binAndStaple(4, false), {"OUTPUTBIN = BIN3"}},
        {"stapled, a unit that cannot staple",
         {1, 2, 1},
         {1, 129, 1},
         binAndStaple(2, true),
         {"STAPLEPOSITION = LEFT"}},
        {"confidential, hard disk removed", {1, 1, 2}, {1, 1, 1}, confidential, {"HOLD = ON", "HOLDKEY = "}},
        // A stored value that no row of the unit's list names: no unit, as
        // the device page shows it.
        {"tray 3, feed unit value 0", {2, 1, 1}, {0, 1, 1}, tray(258), {"PAPERTRAY = TRAY3", "ppt 3"}},
        {"tray 4, feed unit value 9", {2, 1, 1}, {9, 1, 1}, tray(259), {"PAPERTRAY = TRAY4", "ppt 4"}},
        {"bin 4 stapled, output unit value 130",
         {1, 4, 1},
         {1, 130, 1},
         binAndStaple(5, true),
         {"OUTPUTBIN = BIN4", "STAPLEPOSITION = LEFT"}},
        {"bin 1, output unit value 128",
         {1, 2, 1},
         {1, 128, 1},
         binAndStaple(2, false),
         {"OUTPUTBIN = BIN1"}},
        {"confidential, hard disk value 255",
         {1, 1, 2},
         {1, 1, 255},
         confidential,
         {"HOLD = ON", "HOLDKEY = "}},
    };
    // What a job asks of the trays, the bins, the stapler and the hard disk.
    const auto requests = [](const std::string& bytes) {
        std::vector<std::string> found;
        const jobreader::JobFile file = jobreader::ReadJob(bytes);
        EXPECT_EQ(file.jobs.size(), 1u);
        if (file.jobs.empty() || file.jobs[0].pages.empty()) return found;
        for (const char* key : {"PAPERTRAY", "OUTPUTBIN", "STAPLEPOSITION", "HOLD"})
            for (const std::string& line : PjlLinesStarting(file.jobs[0], std::string("@PJL SET ") + key))
                found.push_back(line.substr(9));
        found.push_back(joblines::CommandText(file.jobs[0].pages[0], "ppt"));
        return found;
    };
    const auto asks = [](const std::vector<std::string>& found, const std::string& request) {
        return std::any_of(found.begin(), found.end(),
                           [&](const std::string& line) { return line.rfind(request, 0) == 0; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Install(c.before);
        alignas(8) DRV_DEVMODE dm = Defaults();
        c.choose(dm);
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, &dm.dmPublic,
                                      DM_IN_BUFFER | DM_OUT_BUFFER),
                  IDOK);
        w32test::PushMessageBoxAnswer(IDOK); // the confidential job's confirmation
        const std::vector<std::string> before = requests(Print(dm));
        for (const std::string& request : c.asked)
            EXPECT_TRUE(asks(before, request)) << request << " while installed";
        w32test::ClearMessageBoxes();

        Install(c.after);
        const std::vector<std::string> after = requests(Print(dm));
        for (const std::string& request : c.asked)
            EXPECT_FALSE(asks(after, request)) << request << " after removal";
        EXPECT_TRUE(w32test::MessageBoxes().empty()) << "nothing to confirm";

        alignas(8) DRV_DEVMODE repaired = dm;
        w32test::PushUserScript([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_OK); });
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &repaired.dmPublic, &dm.dmPublic,
                                      DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
                  IDOK);
        w32test::ClearMessageBoxes();
        EXPECT_EQ(after, requests(Print(repaired))) << "as the document sheet settles it";
        w32test::ClearMessageBoxes();
    }
}

// ---- The overlay form's page language ----------------------------------------

TEST_F(DocEvents, FormOfAnotherPageLanguageDiscardsTheJobAfterANotice) {
    const std::string tvpdl = "foc 1;\n", pclMacro = "\x1B&f16Y\x1B&f0X", pclXl = ") HP-PCL XL;2;0\n";
    const std::u16string longName = u"C:\\" + std::u16string(50, u'f');
    struct Case {
        BYTE pageLanguage;
        std::string content;
        std::u16string path;
        std::u16string shown; // "" accepted: no notice
    };
    const Case cases[] = {
        {0, tvpdl, u"C:\\form.ovl", u""},
        {1, pclMacro, u"C:\\form.ovl", u""},
        {2, pclXl, u"C:\\form.ovl", u""},
        {3, pclXl, u"C:\\form.ovl", u""},
        {0, pclXl, u"C:\\form.ovl", u"C:\\form.ovl"},
        {1, pclXl, u"C:\\form.ovl", u"C:\\form.ovl"},
        {2, tvpdl, u"C:\\form.ovl", u"C:\\form.ovl"},
        {0, "fo", u"C:\\form.ovl", u"C:\\form.ovl"},
        {0, pclXl, longName, u"C:\\" + std::u16string(29, u'f') + u"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pageLanguage) + " " + c.content);
        SetPageLanguage(c.pageLanguage);
        PutMachineFile(c.path.c_str(), c.content);
        w32test::ClearMessageBoxes();
        alignas(8) DRV_DEVMODE dm = Defaults();
        dm.lpOverlay = 3;
        dm.OverlayPrompt = 0;
        SetText(dm.szOverlayFile, 260, c.path);
        dm.OverlayFileSize = LONG(c.content.size()); // as the Form page records it
        int job = 0;
        const std::string bytes = Print(dm, 1, &job);
        EXPECT_GT(job, 0);
        const auto& boxes = w32test::MessageBoxes();
        if (c.shown.empty()) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_FALSE(bytes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, u"#29510");
            EXPECT_EQ(boxes[0].text, u"#29522[" + c.shown + u"]");
            EXPECT_EQ(boxes[0].type, unsigned(MB_ICONINFORMATION));
            EXPECT_EQ(bytes, "") << "the job's output is discarded";
        }
    }
}

// A form that cannot be read says nothing of its page language: the person
// is told the form cannot be read, and the document fails with the reason
// (a form that is gone, one another program holds open without sharing).
TEST_F(DocEvents, FormThatCannotBeReadFailsTheDocumentAfterANotice) {
    const std::u16string path = u"C:\\form.ovl";
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held open" : "gone");
        DeleteFileW(path.c_str());
        if (held) PutMachineFile(path.c_str(), "foc 1;\n");
        HANDLE holder = held ? CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                             : INVALID_HANDLE_VALUE;
        w32test::ClearMessageBoxes();
        w32test::ForgetFinishedJobs();
        alignas(8) DRV_DEVMODE dm = Defaults();
        dm.lpOverlay = 3;
        dm.OverlayPrompt = 0;
        SetText(dm.szOverlayFile, 260, path);
        dm.OverlayFileSize = 7;
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof doc, u"Events", nullptr, nullptr, 0};
        SetLastError(0);
        EXPECT_LE(StartDocW(dc, &doc), 0);
        EXPECT_EQ(GetLastError(), DWORD(held ? ERROR_SHARING_VIOLATION : ERROR_FILE_NOT_FOUND));
        EXPECT_TRUE(DeleteDC(dc));
        if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
        const auto& boxes = w32test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, u"#29510");
        EXPECT_EQ(boxes[0].text, u"#29515[" + path + u"]");
        for (const auto& job : w32test::Jobs(kPrinter))
            EXPECT_NE(job.state, w32test::PrintJob::State::Printed) << "no job prints";
    }
}

// A person makes a form on the Form page and prints; on a new sheet chooses
// to print with the form just made and prints four pages. The form goes into
// the job's header once as macro 1, whole, and every page calls it: the
// size the first-page check measures is the size the macro announces, even
// though the sheet knew no size.
TEST_F(DocEvents, FormMadeOnTheSheetPrintsWithEveryPageOfTheNextJob) {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\forms", nullptr));
    const auto choose = [&](DRV_DEVMODE& dm, std::function<void(HWND page)> act) {
        w32test::PushUserScript([&](HWND sheet) {
            w32test::SelectSheetPage(sheet, 2);
            HWND page = w32test::SheetPage(sheet, 2);
            ASSERT_NE(page, nullptr);
            act(page);
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, &dm.dmPublic,
                                      DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
                  IDOK);
    };
    alignas(8) DRV_DEVMODE dm = Defaults();
    choose(dm, [](HWND page) {
        w32test::ClickItem(page, 402);
        w32test::TypeText(GetDlgItem(page, 410), u"C:\\forms\\letter");
    });
    ASSERT_EQ(dm.lpOverlay, 2);
    EXPECT_EQ(Print(dm, 1, nullptr, 700), "") << "a form is made, nothing printed";
    const std::string form = machine::ReadMachineFile(u"C:\\forms\\letter.vfo");
    ASSERT_NE(form.find(" 700 "), std::string::npos) << "the form holds the page drawn";

    std::u16string listed;
    choose(dm, [&](HWND page) {
        w32test::ClickItem(page, 403);
        listed = uitest::Text(page, 410);
    });
    EXPECT_EQ(listed, u"letter.vfo");
    ASSERT_EQ(dm.lpOverlay, 3);
    const std::string bytes = Print(dm, 4, nullptr, 100);
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    EXPECT_TRUE(file.problems.empty());
    EXPECT_TRUE(file.unfinished.empty()) << jobreader::Listing(file);
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    ASSERT_EQ(job.pages.size(), 4u);
    // The form's bytes are compared apart: a difference would list them all.
    const std::vector<std::string> records = joblines::MacroRecords(job);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], "mct " + std::to_string(dm.OverlayOrder_Check));
    EXPECT_EQ(records[1], "mcr 1 " + std::to_string(form.size()));
    EXPECT_TRUE(records[2] == form) << "the form's bytes, whole";
    for (size_t i = 0; i < job.pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(joblines::CommandText(job.pages[i], "mcx"), "mcx 1");
        EXPECT_TRUE(joblines::PageHasX(job.pages[i], 100 * int(i + 1)));
        EXPECT_TRUE(job.pages[i].ejected);
    }
    EXPECT_FALSE(job.trailer.empty());
}

// ---- The overlay prompt -------------------------------------------------------

// A person prints with a form and asks to confirm it: on the Form page of the
// document sheet print with form, browse for the form, tick the confirmation
// (404), OK. The printer's own prompt then asks before the first page,
// naming the form's file; Yes prints the form (whose size only the first
// page learns), No prints the job without it.
TEST_F(DocEvents, TheConfirmationTickedOnTheFormPageNamesTheForm) {
    const std::u16string form = u"C:\\forms\\letter.vfo";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\forms", nullptr));
    PutMachineFile(form.c_str(), "foc 1;\nmark-of-the-form;\n"); // a whole form ends in ";\n"
    w32test::PushUserScript([&](HWND sheet) {
        w32test::SelectSheetPage(sheet, 2);
        HWND page = w32test::SheetPage(sheet, 2);
        ASSERT_NE(page, nullptr);
        w32test::ClickItem(page, 403);
        w32test::PushUserScript([&](HWND dialog) {
            SetDlgItemTextW(dialog, OPENFILENAME_FILE_EDIT, form.c_str());
            w32test::ClickItem(dialog, IDOK);
        });
        w32test::ClickItem(page, 411);
        if (IsDlgButtonChecked(page, 404) != BST_CHECKED) w32test::ClickItem(page, 404);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    alignas(8) DRV_DEVMODE dm{};
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDOK);
    ASSERT_EQ(dm.lpOverlay, 3);
    ASSERT_EQ(dm.OverlayPrompt, 1);
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        w32test::ClearMessageBoxes();
        w32test::PushMessageBoxAnswer(answer);
        const std::string bytes = Print(dm, 2);
        const auto& boxes = w32test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "asked once, before the first page";
        EXPECT_EQ(boxes[0].text, u"#29544[letter.vfo]");
        EXPECT_EQ(boxes[0].caption, form);
        EXPECT_EQ(boxes[0].type, unsigned(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
        EXPECT_EQ(bytes.find("mark-of-the-form") != std::string::npos, answer == IDYES);
        EXPECT_EQ(jobreader::ReadJob(bytes).jobs.size(), 1u);
    }
}

// The printer's prompt for print-with-form jobs asks before the first page;
// No turns the form off for this job. The stored message is a format with one
// file name: any other conversion in it is printed as it stands.
TEST_F(DocEvents, OverlayPromptAsksBeforeTheFirstPage) {
    const std::u16string form = u"C:\\forms\\letter.ovl";
    ASSERT_TRUE(CreateDirectoryW(u"C:\\forms", nullptr));
    const std::string formBytes = "foc 1;\nmark-of-the-form\n";
    PutMachineFile(form.c_str(), formBytes);

    Print(Defaults()); // the first job brings the printer's setting blocks up to this driver
    FORM_BLOCK* block = AllocFormBlock();
    ASSERT_NE(block, nullptr);
    BLOCK_DEF_PART part{};
    LoadFormDefs(&part);
    ASSERT_NE(LoadFormBlock(block, &part, kPrinter), 0);
    ASSERT_NE(block->prompts, nullptr);
    SetText(block->prompts[1].message, kFormPromptChars, u"Print with %s? %s %d %n");
    block->prompts[1].style = MB_YESNO | MB_ICONQUESTION;
    ASSERT_NE(SaveFormBlock(block, &part, kPrinter), 0);
    FreeFormBlock(&block);
    FreeFormDefs(&part);

    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer);
        w32test::ClearMessageBoxes();
        alignas(8) DRV_DEVMODE dm = Defaults();
        dm.lpOverlay = 3;
        dm.OverlayPrompt = 1;
        SetText(dm.szOverlayFile, 260, form);
        dm.OverlayFileSize = LONG(formBytes.size());
        w32test::PushMessageBoxAnswer(answer);
        const std::string bytes = Print(dm, 2);
        const auto& boxes = w32test::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << "asked once, before the first page";
        EXPECT_EQ(boxes[0].caption, form);
        EXPECT_EQ(boxes[0].text, u"Print with letter.ovl? %s %d %n");
        EXPECT_EQ(boxes[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(bytes.find("mark-of-the-form") != std::string::npos, answer == IDYES);
        EXPECT_EQ(jobreader::ReadJob(bytes).jobs.size(), 1u);
    }
}

} // namespace
