// A program killed while a job keeps temporary files (a fax with a cover
// sheet: its batch and common files; blank-page suppression of a page larger
// than the page buffer: its spill file), on a kept machine: the records of
// the files it wrote to the registry outlive it, and the next document on the
// machine deletes the files.
#include "ui/support/keeping_jobs.h"

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "support/print_document.h"

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kPrinter[] = u"QR-586";
constexpr DWORD kPhoneListId = 0x5B33;
struct KeepingJob {
    const char* id;
    void (*edit)(DRV_DEVMODE& dm);
    void (*draw)(HDC dc, int page);
};

const KeepingJob kKeepingJobs[] = {
    {"FaxWithACoverSheet",
     [](DRV_DEVMODE& dm) {
         dm.lpOutput = 1;
         dm.PhoneListId = kPhoneListId;
         uitest::EditCoverSheets(dm);
     },
     uitest::DrawRectangle},
    {"SpillingPageOfBlankPageSuppression", uitest::EditSuppressingBlankPages, uitest::DrawLongPolyline},
};

// Where in its document the program is killed: after so many of its calls
// StartDoc, then per page StartPage with the page's drawing, and EndPage.
constexpr int kKillPoints[] = {1, 2, 3, 4};

// The files of the machine's temporary folder, but for the phone list (the
// fax job takes it away as it reads it).
std::vector<std::string> TempFiles() {
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(w32test::HostPath(folder), ec))
        if (e.path().filename().string().rfind("vpb", 0) != 0) names.push_back(e.path().filename().string());
    return names;
}

DWORD RecordCount() {
    return ReadCoverTempCount(kPrinter, 0);
}

class KilledJobFiles : public ::testing::TestWithParam<KeepingJob> {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qr586-killed-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        w32test::StartMachine(dir_.c_str());
        ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
        ASSERT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
        // The fax unit installed and a page language that drops blank pages,
        // as the device sheet leaves them.
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, &all));
        const bool installed = uitest::InstallFaxUnitAndPclXl(printer, kPrinter, dm_);
        ClosePrinter(printer);
        ASSERT_TRUE(installed);
        GetParam().edit(dm_);
    }
    void TearDown() override {
        w32test::StartMachine();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Prints the job in a child process that is killed (SIGKILL) after
    // `calls` calls of its document; true when it died so.
    bool KillAfter(int calls) {
        std::string why;
        const pid_t child = testproc::Fork(why);
        if (child == 0) {
            HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm_.dmPublic);
            if (!dc || printing::StartDocument(dc, u"Killed") <= 0) _exit(2);
            for (int done = 1, page = 0;; ++done) {
                if (done == calls) raise(SIGKILL);
                const bool pageStart = done % 2 == 1; // the calls after StartDoc: StartPage, EndPage, ...
                if (!(pageStart ? StartPage(dc) > 0 : EndPage(dc) > 0)) _exit(3);
                if (pageStart) GetParam().draw(dc, page++);
            }
        }
        EXPECT_GT(child, 0) << why;
        const int status = testproc::WaitOrFail(child);
        return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    std::string dir_;
    alignas(8) DRV_DEVMODE dm_{};
};

TEST_P(KilledJobFiles, TheNextDocumentDeletesTheFilesOfAJobKilledPartWay) {
    const std::vector<std::string> before = TempFiles();
    for (int calls : kKillPoints) {
        uitest::WriteTwoDestinations(kPhoneListId);
        ASSERT_TRUE(KillAfter(calls)) << "killed after " << calls << " calls";
        // The machine as the next program finds it.
        w32test::StartMachine(dir_.c_str());
        EXPECT_TRUE(w32test::MachineStartNotes().empty());
        const std::vector<std::string> left = TempFiles();
        if (calls == 2) {
            EXPECT_GT(left.size(), before.size()) << "killed in its first page, the job left its files";
            EXPECT_GT(RecordCount(), 0u) << "and their records";
        }
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(printing::PrintBlankPages(dc, u"Next"));
        DeleteDC(dc);
        EXPECT_EQ(TempFiles(), before) << "killed after " << calls << " calls";
        EXPECT_EQ(RecordCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, KilledJobFiles, ::testing::ValuesIn(kKeepingJobs),
                         [](const ::testing::TestParamInfo<KeepingJob>& info) {
                             return std::string(info.param.id);
                         });

} // namespace
