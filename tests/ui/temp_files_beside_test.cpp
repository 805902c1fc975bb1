// Jobs that keep temporary files while they print (a fax with a cover sheet:
// its batch and common files; blank-page suppression of a page larger than
// the page buffer: its spill file; a booklet: its page store; a form being
// made: its staging file beside the form) beside other documents started on
// the same printer, as two applications printing at once do, and killed at
// any point. The start of a
// document cleans up the files of jobs that ended or died, never the files
// of a job still printing: every job comes out as the same job printed
// alone, recorded Printed, and what an aborted or dead job left is deleted.
#include "ui/support/clock.h"
#include "ui/support/fax_fixture.h"
#include "ui/support/keeping_jobs.h"

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "support/fault_sweep.h"
#include "support/print_document.h"
#include "tools/jobreader/jobreader.h"

#include <w32/testing.h>
#include <w32/testing/msgbox.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using uitest::kPrinter;

constexpr DWORD kPhoneListId = 0x5B32;

// The records of the printer's temporary files as they stand.
std::vector<std::u16string> RecordedFiles() {
    std::vector<std::u16string> paths;
    const DWORD count = ReadCoverTempCount(kPrinter, 0);
    for (DWORD i = 0; i < count && i < 4096; ++i) {
        WCHAR path[COVER_TEMP_NAME_CHARS] = {};
        ReadCoverTempName(kPrinter, int(i), path);
        paths.push_back(path);
    }
    return paths;
}

bool FileExists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A job that keeps temporary files: what it changes in the printer's
// defaults, what must be in place before each print, and what its pages
// draw.
struct KeepingJob {
    const char* id;
    void (*edit)(DRV_DEVMODE& dm);
    void (*before)();
    void (*draw)(HDC dc, int page);
};

constexpr char16_t kFormFolder[] = u"C:\\forms";
constexpr char16_t kFormFile[] = u"C:\\forms\\beside.vfo";

// The paths of the files in the temporary folder and the form folder.
std::vector<std::u16string> FilesOfJobs() {
    std::vector<std::u16string> paths;
    WCHAR temp[MAX_PATH] = {};
    if (GetTempPathW(MAX_PATH, temp) == 0) return paths;
    for (const std::u16string& folder : {std::u16string(temp), std::u16string(kFormFolder) + u"\\"}) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + u"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                paths.push_back(folder + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return paths;
}

// The files of `now` that `before` does not hold, but the phone list the
// application leaves for the fax job (its input, not a file of the job).
std::vector<std::u16string> NewFiles(const std::vector<std::u16string>& before,
                                     const std::vector<std::u16string>& now) {
    std::vector<std::u16string> added;
    for (const std::u16string& path : now)
        if (std::find(before.begin(), before.end(), path) == before.end() &&
            path.find(u"\\vpb") == std::u16string::npos)
            added.push_back(path);
    return added;
}

// Printed on paper, no fax list.
void OnPaper(DRV_DEVMODE& dm) {
    dm.lpOutput = 2;
    dm.PhoneListId = 0;
}

const KeepingJob kKeepingJobs[] = {
    {"FaxWithACoverSheet", uitest::EditCoverSheets, [] { uitest::WriteTwoDestinations(kPhoneListId); },
     uitest::DrawRectangle},
    {"SpillingPageOfBlankPageSuppression", uitest::EditSuppressingBlankPages, [] {},
     uitest::DrawLongPolyline},
    {"Booklet",
     [](DRV_DEVMODE& dm) {
         OnPaper(dm);
         uitest::EditBooklet(dm);
     },
     [] {}, uitest::DrawRectangle},
    {"FormCreation",
     [](DRV_DEVMODE& dm) {
         OnPaper(dm);
         uitest::EditFormCreation(dm, kFormFile);
     },
     [] { CreateDirectoryW(kFormFolder, nullptr); }, uitest::DrawRectangle},
    {"BookletFormCreation",
     [](DRV_DEVMODE& dm) {
         OnPaper(dm);
         uitest::EditBooklet(dm);
         uitest::EditFormCreation(dm, kFormFile);
     },
     [] { CreateDirectoryW(kFormFolder, nullptr); }, uitest::DrawRectangle},
};

// A printer with the fax unit, on which the keeping jobs print.
class KeepingJobsPrinter : public uitest::FaxPrinterTest {
  protected:
    void SetUp() override {
        FaxPrinterTest::SetUp();
        uitest::SetClockAt(10, 30);
        // The device sheet's page language: one that drops blank pages.
        EditStored([](DRV_DEVMODE& dm) { dm.lpPDLType = 2; });
    }
    void TearDown() override {
        DeleteFileW(uitest::PhoneListPath(kPhoneListId).c_str());
        DeleteFileW(kFormFile);
        FaxPrinterTest::TearDown();
    }

    DRV_DEVMODE DevmodeOf(const KeepingJob& job) {
        alignas(8) DRV_DEVMODE dm = FaxDefaults(kPhoneListId);
        job.edit(dm);
        return dm;
    }
};

class TempFilesBeside : public KeepingJobsPrinter, public ::testing::WithParamInterface<KeepingJob> {};

// One document of two pages on its own DC, split so that a test can step
// between its calls.
struct Document {
    HDC dc = nullptr;
    int id = 0; // the print job's
    int page = 0;
    const KeepingJob* job = nullptr;

    bool Start(const KeepingJob& what, const DRV_DEVMODE& dm) {
        job = &what;
        what.before();
        dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
        if (dc == nullptr) return false;
        id = printing::StartDocument(dc, u"Report");
        return id > 0;
    }
    // The page started and drawn (a page larger than the page buffer has
    // reached its spill file), not yet ended.
    bool Draw() {
        if (StartPage(dc) <= 0) return false;
        job->draw(dc, page++);
        return true;
    }
    bool Page() { return Draw() && EndPage(dc) > 0; }
    bool End() {
        const bool ended = EndDoc(dc) > 0;
        DeleteDC(dc);
        dc = nullptr;
        return ended;
    }
};

// Prints the job's document; its print job's id, 0 when a call failed.
int PrintWhole(const KeepingJob& job, const DRV_DEVMODE& dm) {
    Document doc;
    return doc.Start(job, dm) && doc.Page() && doc.Page() && doc.End() ? doc.id : 0;
}

// A plain document of one blank page on the printer's defaults.
bool PrintPlain() {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    if (dc == nullptr) return false;
    const bool printed = printing::PrintBlankPages(dc, u"Plain");
    DeleteDC(dc);
    return printed;
}

// The print job of the id as the spooler kept it.
w32test::PrintJob JobOf(int id) {
    for (const w32test::PrintJob& job : w32test::Jobs(kPrinter))
        if (job.id == DWORD(id)) return job;
    return {};
}

// The job of the id printed and equal to the job alone; its files and their
// records gone.
void ExpectAsAloneAndCleanedUp(int id, const w32test::PrintJob& alone,
                               const std::vector<std::u16string>& files) {
    const w32test::PrintJob beside = JobOf(id);
    EXPECT_EQ(beside.state, w32test::PrintJob::State::Printed);
    EXPECT_TRUE(beside.bytes == alone.bytes) << beside.bytes.size() << " bytes, alone " << alone.bytes.size();
    EXPECT_TRUE(RecordedFiles().empty());
    for (const std::u16string& path : files)
        EXPECT_FALSE(FileExists(path)) << "deleted at the job's end";
}

// A plain document started and printed whole while a page of the keeping
// job is drawn (its files named, its spill file holding the page's first
// bytes), with the records of a job that died left from before: the keeping
// job prints as alone, the dead job's file goes, the keeping job's files and
// records stay until its end and go with it.
TEST_P(TempFilesBeside, ADocumentStartedWhileAKeepingJobPrintsLeavesItsFiles) {
    const KeepingJob& job = GetParam();
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(job);
    const w32test::PrintJob alone = JobOf(PrintWhole(job, dm));
    ASSERT_EQ(alone.state, w32test::PrintJob::State::Printed);
    const jobreader::JobFile aloneFile = jobreader::ReadJob(alone.bytes);
    ASSERT_TRUE(aloneFile.problems.empty()) << jobreader::Listing(aloneFile);
    EXPECT_TRUE(RecordedFiles().empty());

    Document doc;
    ASSERT_TRUE(doc.Start(job, dm));
    ASSERT_TRUE(doc.Draw());
    const std::vector<std::u16string> kept = RecordedFiles();
    ASSERT_FALSE(kept.empty()) << "the job records its files while it prints";

    // A job of a program that died with its file recorded.
    WCHAR folder[MAX_PATH] = {}, dead[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, u"vfc", 0, dead), 0u);
    ASSERT_TRUE(WriteCoverTempName(kPrinter, int(kept.size()), dead));
    ASSERT_TRUE(WriteCoverTempCount(kPrinter, DWORD(kept.size() + 1)));

    ASSERT_TRUE(PrintPlain());
    EXPECT_FALSE(FileExists(dead)) << "the dead job's file is deleted";
    EXPECT_EQ(RecordedFiles(), kept);
    for (const std::u16string& path : kept)
        EXPECT_TRUE(FileExists(path)) << "still printing: kept";

    ASSERT_GT(EndPage(doc.dc), 0);
    ASSERT_TRUE(doc.Page());
    ASSERT_TRUE(doc.End());
    ExpectAsAloneAndCleanedUp(doc.id, alone, kept);
}

// An aborted keeping job deletes its files and their records; the files of
// the same job printing beside it stay, and it prints as alone.
TEST_P(TempFilesBeside, AnAbortedJobsFilesAreDeletedAndTheOthersKept) {
    const KeepingJob& job = GetParam();
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(job);
    const w32test::PrintJob alone = JobOf(PrintWhole(job, dm));
    Document running, aborted;
    ASSERT_TRUE(running.Start(job, dm));
    ASSERT_TRUE(running.Page());
    const std::vector<std::u16string> kept = RecordedFiles();
    ASSERT_TRUE(aborted.Start(job, dm));
    ASSERT_TRUE(aborted.Page());
    std::vector<std::u16string> gone = RecordedFiles();
    ASSERT_GT(gone.size(), kept.size());
    gone.erase(gone.begin(), gone.begin() + std::ptrdiff_t(kept.size()));

    EXPECT_EQ(AbortDoc(aborted.dc), 1);
    EXPECT_TRUE(DeleteDC(aborted.dc));
    for (const std::u16string& path : gone)
        EXPECT_FALSE(FileExists(path)) << "the aborted job's file is deleted";
    EXPECT_EQ(RecordedFiles(), kept);
    EXPECT_EQ(JobOf(aborted.id).state, w32test::PrintJob::State::Aborted);

    ASSERT_TRUE(running.Page());
    ASSERT_TRUE(running.End());
    ExpectAsAloneAndCleanedUp(running.id, alone, kept);
}

// The keeping job on one thread, plain documents started on another from a
// seeded random moment on: every keeping job equals the job printed alone.
TEST_P(TempFilesBeside, KeepingJobsBesidePlainDocumentsOnAnotherThreadPrintAsAlone) {
    constexpr int kRounds = 12;
    const KeepingJob& job = GetParam();
    std::mt19937 random(586);
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(job);
    const w32test::PrintJob alone = JobOf(PrintWhole(job, dm));
    ASSERT_EQ(alone.state, w32test::PrintJob::State::Printed);
    int differing = 0;
    for (int round = 0; round < kRounds; ++round) {
        w32test::ForgetFinishedJobs();
        const unsigned pause = random() % 4000;
        std::atomic<bool> done{false};
        std::thread plain([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            while (!done.load())
                PrintPlain();
        });
        const int id = PrintWhole(job, dm);
        done = true;
        plain.join();
        const w32test::PrintJob beside = JobOf(id);
        EXPECT_EQ(beside.state, w32test::PrintJob::State::Printed) << "round " << round;
        if (beside.bytes != alone.bytes) ++differing;
    }
    EXPECT_EQ(differing, 0) << "of " << kRounds << " prints";
    EXPECT_TRUE(RecordedFiles().empty());
}

// What the documents' program leaves when it is killed now: the files the
// jobs made (`files`), no longer held by anyone, and the records as they
// stand. The documents are ended and their files put back as the kill
// leaves them.
void KillNow(std::vector<Document*> docs, const std::vector<std::u16string>& files) {
    const std::vector<std::u16string> records = RecordedFiles();
    for (Document* doc : docs) {
        AbortDoc(doc->dc);
        DeleteDC(doc->dc);
        doc->dc = nullptr;
    }
    for (const std::u16string& path : files) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    for (size_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(WriteCoverTempName(kPrinter, int(i), records[i].c_str()));
    if (!records.empty()) {
        ASSERT_TRUE(WriteCoverTempCount(kPrinter, DWORD(records.size())));
    }
}

// Every file a job holds is recorded from the moment it is made: killed
// after its start, after drawing a page or after ending it, the job leaves
// only recorded files, and the next document deletes them all.
TEST_P(TempFilesBeside, EveryFileOfAJobKilledAtAnyPointGoesWithTheNextDocument) {
    const KeepingJob& job = GetParam();
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(job);
    for (int point = 0; point <= 4; ++point) {
        SCOPED_TRACE("killed after " + std::to_string(point) + " steps");
        const std::vector<std::u16string> before = FilesOfJobs();
        Document doc;
        ASSERT_TRUE(doc.Start(job, dm));
        for (int step = 0; step < point; ++step)
            ASSERT_TRUE(step % 2 == 0 ? doc.Draw() : EndPage(doc.dc) > 0);
        const std::vector<std::u16string> files = NewFiles(before, FilesOfJobs());
        const std::vector<std::u16string> records = RecordedFiles();
        for (const std::u16string& path : files)
            EXPECT_NE(std::find(records.begin(), records.end(), path), records.end())
                << std::string(path.begin(), path.end()) << " is not recorded";
        KillNow({&doc}, files);
        ASSERT_TRUE(PrintPlain());
        for (const std::u16string& path : files)
            EXPECT_FALSE(FileExists(path)) << std::string(path.begin(), path.end());
        EXPECT_TRUE(RecordedFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, TempFilesBeside, ::testing::ValuesIn(kKeepingJobs),
                         [](const ::testing::TestParamInfo<KeepingJob>& info) {
                             return std::string(info.param.id);
                         });

// A fault at the end of a keeping job: a registry read failing once or from
// then on, or an allocation failing.
struct EndFault {
    const char* name;
    w32test::Fault kind;
    bool fromThenOn;
};
constexpr EndFault kEndFaults[] = {
    {"ReadOnce", w32test::Fault::RegistryRead, false},
    {"ReadFromThenOn", w32test::Fault::RegistryRead, true},
    {"Alloc", w32test::Fault::Alloc, false},
};

// What the job said when its records could not be removed.
bool ToldRecordsKept() {
    for (const w32test::MessageBoxRecord& box : w32test::MessageBoxes())
        if (box.text == u"#32032") return true;
    return false;
}

std::string Listed(const std::vector<std::u16string>& paths) {
    std::string out;
    for (const std::u16string& path : paths)
        out += " " + std::string(path.begin(), path.end());
    return out;
}

// A keeping job and the page language it prints in.
using JobInLanguage = std::tuple<KeepingJob, BYTE>;

class TempFilesAtAFaultedEnd : public KeepingJobsPrinter,
                               public ::testing::WithParamInterface<JobInLanguage> {};

// The end of a keeping job in each page language (its EndDoc and DeleteDC),
// with each registry read or allocation of it failing in turn (a read also
// from then on): the job's files go, and its records go with them, or the
// job says that it could not remove them; a later document removes those.
// Nothing is said when the records went.
TEST_P(TempFilesAtAFaultedEnd, TheJobsRecordsGoWithItOrItSaysSo) {
    const auto& [job, language] = GetParam();
    EditStored([language = language](DRV_DEVMODE& dm) { dm.lpPDLType = language; });
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(job);
    for (const EndFault& fault : kEndFaults) {
        int count = 0;
        {
            Document doc;
            ASSERT_TRUE(doc.Start(job, dm) && doc.Page() && doc.Page());
            ASSERT_FALSE(RecordedFiles().empty()) << "the job records its files while it prints";
            count = sweep::CountOperations(fault.kind, [&] { doc.End(); });
            ASSERT_TRUE(RecordedFiles().empty());
        }
        for (int n : sweep::LeastSpread(count)) {
            SCOPED_TRACE(std::string(fault.name) + " at " + std::to_string(n) + " of " +
                         std::to_string(count));
            const std::vector<std::u16string> before = FilesOfJobs();
            Document doc;
            ASSERT_TRUE(doc.Start(job, dm) && doc.Page() && doc.Page());
            const std::vector<std::u16string> files = NewFiles(before, FilesOfJobs());
            w32test::ClearMessageBoxes();
            {
                sweep::FailingNth failing(fault.kind, n, fault.fromThenOn);
                doc.End();
            }
            for (const std::u16string& path : files)
                EXPECT_FALSE(FileExists(path)) << std::string(path.begin(), path.end());
            const std::vector<std::u16string> records = RecordedFiles();
            EXPECT_EQ(ToldRecordsKept(), !records.empty()) << "records left:" << Listed(records);
            if (!records.empty()) {
                ASSERT_TRUE(PrintPlain());
                EXPECT_TRUE(RecordedFiles().empty()) << "a later document removes them";
            }
            if (HasFailure()) return;
        }
    }
}

std::string JobInLanguageName(const ::testing::TestParamInfo<JobInLanguage>& info) {
    static const char* const kLanguages[] = {"Tvpdl", "Pcl", "PclXl", "PclXlColour"};
    return std::string(std::get<0>(info.param).id) + kLanguages[std::get<1>(info.param)];
}

const KeepingJob& JobNamed(const std::string& id) {
    for (const KeepingJob& job : kKeepingJobs)
        if (id == job.id) return job;
    ADD_FAILURE() << "no keeping job " << id;
    return kKeepingJobs[0];
}

// The keeping jobs in the page languages in which they keep files: the
// fax's files (the job makes them, as it makes blank-page suppression's
// spill file) and the booklet's page store (the rendering library makes it)
// in every language, the staging file of a form made in each language that
// makes one, and both in one job.
std::vector<JobInLanguage> FaultedEndCases() {
    std::vector<JobInLanguage> cases;
    for (BYTE language : {0, 1, 2, 3}) {
        cases.emplace_back(JobNamed("FaxWithACoverSheet"), language);
        cases.emplace_back(JobNamed("Booklet"), language);
        if (language != 1) cases.emplace_back(JobNamed("FormCreation"), language);
    }
    cases.emplace_back(JobNamed("BookletFormCreation"), BYTE(0));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(JobsAndLanguages, TempFilesAtAFaultedEnd, ::testing::ValuesIn(FaultedEndCases()),
                         JobInLanguageName);

// Two faxes of 60 destinations each printing at once hold 122 files (a
// batch file per destination and a common file each), more than a job of
// 100 destinations alone: every one is recorded, and when their program is
// killed the next document deletes them all.
TEST_F(TempFilesBeside, TheFilesOfTwoLargeFaxesKilledTogetherAllGo) {
    constexpr int kDestinations = 60;
    alignas(8) const DRV_DEVMODE dm = DevmodeOf(kKeepingJobs[0]);
    const KeepingJob large = {"LargeFax", nullptr,
                              [] { uitest::WriteDestinationsOf(kPhoneListId, kDestinations); },
                              uitest::DrawRectangle};
    const std::vector<std::u16string> before = FilesOfJobs();
    Document first, second;
    ASSERT_TRUE(first.Start(large, dm));
    ASSERT_TRUE(first.Draw());
    ASSERT_TRUE(second.Start(large, dm));
    ASSERT_TRUE(second.Draw());
    const std::vector<std::u16string> files = NewFiles(before, FilesOfJobs());
    ASSERT_EQ(files.size(), size_t(2 * (kDestinations + 1)));
    const std::vector<std::u16string> records = RecordedFiles();
    EXPECT_EQ(records.size(), files.size());
    for (const std::u16string& path : files)
        EXPECT_NE(std::find(records.begin(), records.end(), path), records.end())
            << std::string(path.begin(), path.end()) << " is not recorded";

    KillNow({&first, &second}, files);
    ASSERT_TRUE(PrintPlain());
    size_t left = 0;
    for (const std::u16string& path : files)
        left += FileExists(path) ? 1 : 0;
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(RecordedFiles().empty());
}

} // namespace
