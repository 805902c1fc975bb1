// Every failure a print job can meet, swept: each kind of job is printed
// once to count its allocations, file writes and WritePrinter calls, then
// again with the 1st, 2nd, ... n-th of them failing. A faulted job either
// fails where the application sees it (a call answers an error) or, where
// the driver got round the failure, prints exactly what the clean job
// printed; either way it leaves no memory block, handle or temporary file
// behind, and it replaces a form file only when it finished.
#include "ui/support/keeping_jobs.h"
#include "ui/support/phone_list_file.h"
#include "ui/support/ui_fixture.h"

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "settings/ui_phone_list.h"
#include "support/fault_sweep.h"

#include <w32/testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using uitest::kPrinter;

constexpr DWORD kPhoneListId = 0x5E1;
constexpr char16_t kFormFolder[] = u"C:\\forms";
constexpr char16_t kFormFile[] = u"C:\\forms\\sweep.vfo";
// What stands in the form file before a form-creating job replaces it.
constexpr char kOlderForm[] = "the form this job replaces";

std::u16string PhoneListPath() {
    return uitest::PhoneListPath(kPhoneListId);
}

// The phone-list file as the fax page leaves it, for two destinations: the
// fax job sends one batch for each.
void WritePhoneList() {
    auto block = std::make_unique<PHONEBOOK_BLOCK>();
    std::memset(block.get(), 0, sizeof *block);
    block->count = 2;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "Dest" + std::to_string(i), number = "0310000" + std::to_string(i);
        std::memcpy(block->entries[i].name, name.data(), name.size());
        std::memcpy(block->entries[i].faxNumber, number.data(), number.size());
    }
    uitest::WritePhoneListFile(kPhoneListId, *block);
}

struct JobKind {
    const char* name;
    void (*edit)(DRV_DEVMODE& dm);
    int pages;
};

const JobKind kJobKinds[] = {
    {"Vector", [](DRV_DEVMODE& dm) { dm.lpGraphicsMode = 2; }, 2},
    {"Raster", [](DRV_DEVMODE& dm) { dm.lpGraphicsMode = 1; }, 1},
    {"TwoUp",
     [](DRV_DEVMODE& dm) {
         dm.lpGraphicsMode = 2;
         dm.Layout_Check = 1;
         dm.lpLayout = 3;
     },
     3},
    {"Booklet", uitest::EditBooklet, 3},
    {"FaxWithCoverAndBatches",
     [](DRV_DEVMODE& dm) {
         dm.lpOutput = 1;
         dm.CoverSheet = 1;
         dm.FaxCover_ReceiveSetup = 1;
         dm.FaxCover_ReceivePersonal = 1;
         dm.FaxCover_ReceiveName = 1;
         dm.FaxCover_Pagenum = 1;
         dm.PhoneListId = kPhoneListId;
     },
     1},
    {"FormCreation", [](DRV_DEVMODE& dm) { uitest::EditFormCreation(dm, kFormFile); }, 2},
};

struct SweepCase {
    const JobKind* job;
    w32test::Fault fault;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.job->name << " " << sweep::FaultName(c.fault);
}

class JobFaultSweep : public uitest::UiLibraryTest, public ::testing::WithParamInterface<SweepCase> {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        CreateDirectoryW(kFormFolder, nullptr);
        ASSERT_EQ(
            DocumentPropertiesW(nullptr, printer_, kPrinter, &devmode_.dmPublic, nullptr, DM_OUT_BUFFER),
            IDOK);
        GetParam().job->edit(devmode_);
        if (devmode_.lpOutput == 1) InstallFaxUnit(); // a fax goes out through the fax unit
        // The phone list is the fax job's input, which a job that sent it
        // deletes; every run starts with it written anew.
        watch_.folders = {kFormFolder};
        watch_.ignoredTempFiles = {PhoneListPath()};
    }
    void TearDown() override {
        w32test::FailNth(GetParam().fault, 0);
        DeleteFileW(PhoneListPath().c_str());
        UiLibraryTest::TearDown();
    }

    // The job's input as the application and the fax page leave it, and an
    // older form under the name a form-creating job writes.
    void Prepare() {
        if (devmode_.PhoneListId) WritePhoneList();
        machine::PutMachineFile(kFormFile, std::string(kOlderForm, sizeof kOlderForm - 1));
    }

    // Prints the job as an application does (aborting it when a call
    // fails); true when every call succeeded.
    bool Print() {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &devmode_.dmPublic);
        if (!dc) return false;
        DOCINFOW doc{sizeof doc, u"Sweep", nullptr, nullptr, 0};
        bool ok = StartDocW(dc, &doc) > 0;
        const bool started = ok;
        for (int page = 0; ok && page < GetParam().job->pages; ++page) {
            ok = StartPage(dc) > 0;
            if (!ok) break;
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            ok = Rectangle(dc, 100 + 50 * page, 100, 400, 300) && MoveToEx(dc, 0, 0, nullptr) &&
                 LineTo(dc, 500, 200 + page) && TextOutW(dc, 100, 400, u"Sweep", 5);
            ok = EndPage(dc) > 0 && ok;
        }
        if (ok) {
            ok = EndDoc(dc) > 0;
        } else if (started) {
            AbortDoc(dc);
        }
        DeleteDC(dc);
        return ok;
    }

    // The bytes of the last job the printer printed.
    std::string PrintedBytes() {
        const auto jobs = w32test::Jobs(kPrinter);
        return jobs.empty() || jobs.back().state != w32test::PrintJob::State::Printed ? "<no printed job>"
                                                                                      : jobs.back().bytes;
    }

    alignas(8) DRV_DEVMODE devmode_{};
    sweep::Watch watch_;
};

TEST_P(JobFaultSweep, EveryFailureIsReportedAndLeavesNothingBehind) {
    const w32test::Fault fault = GetParam().fault;
    // The clean job, twice: the first loads and sets up what stays for the
    // machine's life; the second gives the count, the output and the files
    // a finished job leaves.
    Prepare();
    ASSERT_TRUE(Print());
    Prepare();
    const sweep::MachineState cleanStart = sweep::TakeState(watch_);
    bool cleanOk = false;
    const int count = sweep::CountOperations(fault, [&] { cleanOk = Print(); });
    ASSERT_TRUE(cleanOk);
    const std::string clean = PrintedBytes();
    const sweep::MachineState cleanEnd = sweep::TakeState(watch_);
    {
        sweep::MachineState expected = cleanStart;
        expected.files = cleanEnd.files;
        ASSERT_EQ(sweep::Changes(expected, cleanEnd), "");
    }

    for (int n : sweep::Spread(count)) {
        SCOPED_TRACE("failing operation " + std::to_string(n) + " of " + std::to_string(count));
        Prepare();
        const sweep::MachineState start = sweep::TakeState(watch_);
        bool ok = false;
        {
            sweep::FailingNth failing(fault, n);
            ok = Print();
        }
        // A job that finished leaves the files the clean job left; one that
        // failed leaves them as they were.
        sweep::MachineState expected = start;
        if (ok) {
            expected.files = cleanEnd.files;
            EXPECT_EQ(sweep::FirstDifference(clean, PrintedBytes()), "")
                << "a job that met a failure and reports success must be whole";
        }
        EXPECT_EQ(sweep::Changes(expected, sweep::TakeState(watch_)), "")
            << (ok ? "finished" : "failed") << " job";
        if (HasFailure()) break;
    }
}

std::vector<SweepCase> AllCases() {
    std::vector<SweepCase> cases;
    for (const JobKind& job : kJobKinds)
        for (w32test::Fault f : sweep::kFaults)
            cases.push_back({&job, f});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobFaultSweep, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                             return std::string(info.param.job->name) + "_" +
                                    sweep::FaultName(info.param.fault);
                         });

} // namespace
