// A job whose output fails says why at the call that fails and at every call
// after it: the error of the failed write (the spooler's, the spill file's,
// a form file's), whatever the driver did after it.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"

namespace {

struct Case {
    const char* name;
    BYTE language;
    BYTE suppress; // pages held back for blank-page suppression
    BYTE overlay;  // 1 none, 2 make a form
    BYTE order;    // 0 as drawn, 4 booklet (the pages kept in a file until the end)
    w32test::Fault fault;
    DWORD error; // what the fault says
};

// A call that failed and the error it left.
struct Failed {
    std::string call;
    DWORD error;
};

// Prints a document of three vector pages with the nth operation of the
// case's kind failed; the calls that failed, in order.
std::vector<Failed> PrintWithFault(HANDLE printer, const Case& c, int n) {
    entrytest::JobDevmode dm(printer);
    dm->lpPDLType = c.language;
    dm->lpGraphicsMode = 2;
    dm->PaperLess_Check = c.suppress;
    dm->lpOverlay = c.overlay;
    dm->bStoreOrder = c.order;
    if (c.overlay == 2) {
        WCHAR folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::u16string form = std::u16string(folder) + u"reason.ovl";
        memcpy(dm->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    }
    HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, dm.Public());
    EXPECT_NE(dc, nullptr);
    if (!dc) return {};
    std::vector<Failed> failed;
    auto check = [&](const char* call, bool ok) {
        if (!ok) failed.push_back({call, GetLastError()});
        return ok;
    };
    DOCINFOW info{sizeof info, u"Reasons", nullptr, nullptr, 0};
    w32test::FailNth(c.fault, n);
    bool ok = check("StartDoc", StartDocW(dc, &info) > 0);
    for (int page = 0; ok && page < 3; ++page) {
        ok = check("StartPage", StartPage(dc) > 0);
        if (!ok) break;
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        for (int i = 0; i < 40; ++i)
            Rectangle(dc, 100 + 10 * i, 100 + 20 * page, 150 + 10 * i, 300);
        TextOutW(dc, 100, 400, u"Reasons", 7);
        ok = check("EndPage", EndPage(dc) > 0);
        // A later call of the failed job says the same.
        if (!ok) check("StartPage", StartPage(dc) > 0);
    }
    if (ok)
        check("EndDoc", EndDoc(dc) > 0);
    else
        AbortDoc(dc);
    w32test::FailNth(c.fault, 0);
    DeleteDC(dc);
    return failed;
}

// Every write of the job failed in turn: the first call that fails says
// the write's error, and so does the next call of the failed job.
TEST(FailureReason, EveryFailedWriteIsSaidByTheCallThatFails) {
    const Case kCases[] = {
        {"TVPDL", 0, 0, 1, 0, w32test::Fault::WritePrinter, ERROR_WRITE_FAULT},
        {"PCL, pages held", 1, 1, 1, 0, w32test::Fault::WritePrinter, ERROR_WRITE_FAULT},
        {"PCL XL, pages held", 2, 1, 1, 0, w32test::Fault::WritePrinter, ERROR_WRITE_FAULT},
        {"a form made", 0, 0, 2, 0, w32test::Fault::FileWrite, ERROR_DISK_FULL},
        {"a booklet, its pages' file full", 0, 0, 1, 4, w32test::Fault::FileWrite, ERROR_DISK_FULL},
        {"a booklet, replayed", 1, 0, 1, 4, w32test::Fault::WritePrinter, ERROR_WRITE_FAULT},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        entrytest::PrinterMachine machine;
        int failures = 0;
        for (int n = 1; n < 200; ++n) {
            SCOPED_TRACE("operation " + std::to_string(n));
            const std::vector<Failed> failed = PrintWithFault(machine.printer, c, n);
            if (failed.empty()) break;
            ++failures;
            for (const Failed& f : failed)
                EXPECT_EQ(f.error, c.error) << f.call;
        }
        EXPECT_GT(failures, 0) << "the job wrote nothing";
    }
}

} // namespace
