// Every file a job or a sheet makes is recorded before it exists: a program
// killed at any registry or file write of a booklet, a form creation, a fax
// with a cover sheet for each destination or the Fax page's OK leaves no
// file that the next document does not delete, and never a phone list that
// nothing names. The clean-up keeps every list the printer's ring or a
// stored default names. A full disk at the records' writes or at the
// clean-up leaves nothing behind once the jobs are over. The machine is kept
// (its registry and files outlive the program) and each kill happens in a
// child process, before the write it is set at takes effect.
#include "ui/support/dialog_items.h"
#include "ui/support/keeping_jobs.h"
#include "ui/support/phone_list_file.h"

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "support/print_document.h"

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "support/child_process.h"
#include "support/fault_matrix.h"

namespace {

namespace fs = std::filesystem;
using w32test::Fault;

constexpr char16_t kPrinter[] = u"QR-586";
constexpr DWORD kFaxListId = 0x5B34;     // the fax job's input list
constexpr DWORD kDefaultListId = 0x5B35; // the list of the user's stored default
constexpr int kFaxPage = 6;
constexpr char16_t kFormFolder[] = u"C:\\forms";
constexpr char16_t kFormFile[] = u"C:\\forms\\killed.vfo";
const std::u16string kRingKey =
    u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\QR-586\\TempPlistID";

// The temporary files of the temporary folder and the form folder (the
// phone lists apart).
std::set<std::u16string> JobFiles() {
    std::set<std::u16string> paths;
    WCHAR temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    for (const std::u16string& folder : {std::u16string(temp), std::u16string(kFormFolder) + u"\\"}) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + u"*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do
            if (std::u16string(found.cFileName).rfind(u"vpb", 0) != 0) paths.insert(folder + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return paths;
}

std::vector<std::u16string> PhoneLists() {
    std::vector<std::u16string> lists;
    for (const std::u16string& name : uitest::TempFiles(u"vpb"))
        lists.push_back(name);
    return lists;
}

// The ids the printer's ring records.
std::set<DWORD> RingIds() {
    std::set<DWORD> ids;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return ids;
    for (int slot = 1; slot <= 10; ++slot) {
        const std::string digits = std::to_string(slot);
        const std::u16string valueName(digits.begin(), digits.end());
        DWORD value = 0, size = sizeof value;
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                             &size) == ERROR_SUCCESS &&
            (value & 0xFFFF) != 0)
            ids.insert(value & 0xFFFF);
    }
    RegCloseKey(key);
    return ids;
}

// The names of the ring key's values other than its slots and "idx".
std::vector<std::u16string> OtherRingValues() {
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        WCHAR name[64] = {};
        DWORD chars = 64;
        if (RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        const std::u16string n = name;
        if (n != u"idx" && !(n.size() <= 2 && std::all_of(n.begin(), n.end(),
                                                          [](char16_t c) { return c >= u'0' && c <= u'9'; })))
            names.push_back(n);
    }
    RegCloseKey(key);
    return names;
}

DWORD RecordCount() {
    return ReadCoverTempCount(kPrinter, 0);
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// What is run and killed: a document of two pages on a DEVMODE, or the
// document sheet on it with the Fax page's OK.
// Its files are named between two marks (0: the DC made, or the sheet's OK
// about to be pressed; 1: the document started; 2: its first page begun, or
// the OK done): the kills sample the writes there.
struct Operation {
    const char* name;
    void (*edit)(DRV_DEVMODE& dm);
    bool sheet;
    int from, to;
};

const Operation kOperations[] = {
    {"Booklet", uitest::EditBooklet, false, 0, 1},
    {"FormCreation", [](DRV_DEVMODE& dm) { uitest::EditFormCreation(dm, kFormFile); }, false, 0, 1},
    {"CoverFax",
     [](DRV_DEVMODE& dm) {
         dm.lpOutput = 1;
         dm.PhoneListId = kFaxListId;
         uitest::EditCoverSheets(dm);
     },
     false, 1, 2},
    {"SpillingPage", uitest::EditSuppressingBlankPages, false, 0, 1},
    // The Fax page's OK writing a new list, and rewriting the list the
    // DEVMODE names (the ring's).
    {"FaxPageOkNewList", [](DRV_DEVMODE& dm) { dm.PhoneListId = 0; }, true, 0, 2},
    {"FaxPageOkRewrittenList", nullptr, true, 0, 2},
};

// The counts of registry writes at the marks of the last run.
int g_marks[3];

void Mark(int mark) {
    g_marks[mark] = w32test::CountedOperations(Fault::RegistryWrite);
}

class KilledBeforeRecord : public ::testing::TestWithParam<Operation> {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "qr586-record-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        w32test::StartMachine(dir_.c_str());
        ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
        ASSERT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
        HANDLE printer = OpenAdmin();
        ASSERT_NE(printer, nullptr);
        ASSERT_TRUE(uitest::InstallFaxUnitAndPclXl(printer, kPrinter, dm_));
        dm_.lpOutput = 2;
        dm_.PhoneListId = 0;
        // The user's stored default names a list of its own (and prints on
        // paper): no clean-up may touch it.
        uitest::WriteTwoDestinations(kDefaultListId);
        alignas(8) DRV_DEVMODE byDefault = dm_;
        byDefault.PhoneListId = kDefaultListId;
        PRINTER_INFO_9W info{&byDefault.dmPublic};
        ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0));
        ClosePrinter(printer);
        defaultList_ = FileBytes(uitest::PhoneListPath(kDefaultListId));
        CreateDirectoryW(kFormFolder, nullptr);
        if (GetParam().edit) GetParam().edit(dm_);
        if (GetParam().sheet && !GetParam().edit) {
            // The DEVMODE names the list an earlier OK wrote (the ring's).
            alignas(8) DRV_DEVMODE given = dm_;
            ASSERT_TRUE(RunSheet(given));
            dm_ = given;
            ASSERT_NE(DWORD{dm_.PhoneListId}, 0u);
        }
        ASSERT_TRUE(w32test::SaveMachine());
        // The machine as set up, kept aside: every counted and every killed
        // run starts from it, so that each makes the same writes (a run of
        // the next document between them makes first-use writes of its own).
        kept_ = dir_ + "-kept";
        std::error_code ec;
        fs::copy(dir_, kept_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    void TearDown() override {
        w32test::StartMachine();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        if (!kept_.empty()) fs::remove_all(kept_, ec);
    }

    // The machine started again from the copy kept at the set-up, with the
    // fax job's input list written.
    void StartAsSetUp() {
        w32test::StartMachine();
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::copy(kept_, dir_, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        ASSERT_FALSE(ec) << ec.message();
        w32test::StartMachine(dir_.c_str());
        uitest::WriteTwoDestinations(kFaxListId);
        ASSERT_TRUE(w32test::SaveMachine());
    }

    static HANDLE OpenAdmin() {
        HANDLE printer = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        return OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &all) ? printer : nullptr;
    }

    static std::string FileBytes(const std::u16string& path) {
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "(missing)";
        std::string bytes(sizeof(PHONEBOOK_BLOCK) + 16, '\0');
        DWORD read = 0;
        ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    // The document sheet on the DEVMODE: the person chooses fax on the Fax
    // page, adds a destination and presses OK. The DEVMODE handed back
    // replaces `dm`.
    static bool RunSheet(DRV_DEVMODE& dm) {
        w32test::PushUserScript([](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND page = w32test::SheetPage(sheet, kFaxPage);
            if (IsDlgButtonChecked(page, 902) != BST_CHECKED) w32test::ClickItem(page, 902);
            w32test::TypeText(GetDlgItem(page, 916), u"0312345678");
            w32test::ClickItem(page, 919);
            Mark(0);
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        HANDLE printer = nullptr;
        if (!OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, nullptr)) return false;
        alignas(8) DRV_DEVMODE out{};
        const LONG answer = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), &out.dmPublic,
                                                &dm.dmPublic, DM_IN_PROMPT | DM_IN_BUFFER | DM_OUT_BUFFER);
        Mark(1);
        Mark(2);
        ClosePrinter(printer);
        w32test::ClearMessageBoxes();
        if (answer != IDOK) return false;
        dm = out;
        return true;
    }

    // The operation run whole in this process; false when a call failed.
    bool Run() {
        if (GetParam().sheet) {
            alignas(8) DRV_DEVMODE dm = dm_;
            return RunSheet(dm);
        }
        uitest::WriteTwoDestinations(kFaxListId);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm_.dmPublic);
        if (!dc) return false;
        Mark(0);
        bool ok = printing::StartDocument(dc, u"Killed") > 0;
        Mark(1);
        for (int page = 0; ok && page < 2; ++page) {
            ok = StartPage(dc) > 0;
            if (page == 0) Mark(2);
            if (ok) DrawPage(dc, page);
            ok = ok && EndPage(dc) > 0;
        }
        ok = ok && EndDoc(dc) > 0;
        DeleteDC(dc);
        w32test::ClearMessageBoxes();
        return ok;
    }
    void DrawPage(HDC dc, int page) {
        if (std::strcmp(GetParam().name, "SpillingPage") == 0)
            uitest::DrawLongPolyline(dc, page);
        else
            uitest::DrawRectangle(dc, page);
    }

    // The operation run in a child process killed at the n-th write of the
    // kind; true when it died so.
    bool KillAt(Fault kind, int n) {
        StartAsSetUp();
        std::string why;
        const pid_t child = testproc::Fork(why);
        if (child == 0) {
            w32test::ResetOperationCounts();
            w32test::KillAtNth(kind, n);
            Run();
            _exit(0);
        }
        EXPECT_GT(child, 0) << why;
        const int status = testproc::WaitOrFail(child);
        return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // The registry writes of a run between the operation's marks, and the
    // file writes of the whole run, as a child that is not killed makes
    // them on the machine as set up, as the killed ones start from it.
    void Count(int& from, int& to, int& files) {
        StartAsSetUp();
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        std::string why;
        const pid_t child = testproc::Fork(why);
        if (child == 0) {
            close(channel[0]);
            w32test::ResetOperationCounts();
            int counts[4] = {Run() ? 1 : 0, 0, 0, 0};
            counts[1] = g_marks[GetParam().from];
            counts[2] = g_marks[GetParam().to];
            counts[3] = w32test::CountedOperations(Fault::FileWrite);
            _exit(write(channel[1], counts, sizeof counts) == ssize_t(sizeof counts) ? 0 : 1);
        }
        close(channel[1]);
        ASSERT_GT(child, 0) << why;
        const int status = testproc::WaitOrFail(child);
        int counts[4] = {};
        const bool told = read(channel[0], counts, sizeof counts) == ssize_t(sizeof counts);
        close(channel[0]);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && told);
        ASSERT_EQ(counts[0], 1) << "the operation failed";
        from = counts[1];
        to = counts[2];
        files = counts[3];
        w32test::StartMachine(dir_.c_str());
    }

    // The machine as the next program finds it after its next document: no
    // job file and no record left, every phone list named by the ring or the
    // stored default, the default's list unchanged.
    void ExpectCleanAfterTheNextDocument(const std::set<std::u16string>& before, const std::string& where) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_TRUE(printing::PrintBlankPages(dc, u"Next")) << where;
        DeleteDC(dc);
        const std::set<std::u16string> after = JobFiles();
        for (const std::u16string& path : after)
            EXPECT_TRUE(before.count(path)) << where << ": " << Narrow(path) << " left";
        EXPECT_EQ(RecordCount(), 0u) << where;
        EXPECT_EQ(OtherRingValues(), std::vector<std::u16string>{}) << where;
        const std::set<DWORD> ring = RingIds();
        for (const std::u16string& list : PhoneLists()) {
            const DWORD id = DWORD(std::stoul(Narrow(list.substr(3, list.size() - 7)), nullptr, 16));
            EXPECT_TRUE(ring.count(id) || id == kDefaultListId || id == kFaxListId)
                << where << ": " << Narrow(list) << " is named by nothing";
        }
        EXPECT_EQ(FileBytes(uitest::PhoneListPath(kDefaultListId)), defaultList_) << where;
    }

    std::string dir_, kept_;
    alignas(8) DRV_DEVMODE dm_{};
    std::string defaultList_;
};

// The writes from + 1 .. to that a run kills at: each in turn under
// QR_SWEEP=all, else the fault sweeps' spread of a long road's points.
std::vector<int> KillPoints(int from, int to) {
    std::vector<int> points;
    for (int n : faultmatrix::Points(to - from, true))
        points.push_back(from + n);
    return points;
}

// A seeded sample of `count` of the points from + 1 .. to, in order.
std::vector<int> Sample(int from, int to, int count, unsigned seed) {
    std::vector<int> points;
    for (int n = from + 1; n <= to; ++n)
        points.push_back(n);
    std::shuffle(points.begin(), points.end(), std::mt19937(seed));
    if (int(points.size()) > count) points.resize(size_t(count));
    std::sort(points.begin(), points.end());
    return points;
}

// Killed at the registry writes where the operation names its files (each
// in turn in the whole sweep) and at a sample of its file writes, the operation leaves
// nothing that the next document keeps, and no phone list that nothing
// names. Each kill point is one the child reaches.
TEST_P(KilledBeforeRecord, KilledAtAnyWriteItLeavesNothingTheNextDocumentKeeps) {
    int from = 0, to = 0, files = 0;
    Count(from, to, files);
    ASSERT_GT(to, from);
    const std::set<std::u16string> before = JobFiles();
    struct Point {
        Fault kind;
        int n;
    };
    std::vector<Point> points;
    for (int n : KillPoints(from, to))
        points.push_back({Fault::RegistryWrite, n});
    for (int n : Sample(0, files, 1, 587))
        points.push_back({Fault::FileWrite, n});
    for (const Point& p : points) {
        const std::string where = std::string(p.kind == Fault::RegistryWrite ? "registry" : "file") +
                                  " write " + std::to_string(p.n);
        const bool died = KillAt(p.kind, p.n);
        // The machine as the next program finds it.
        w32test::StartMachine(dir_.c_str());
        EXPECT_TRUE(died) << where << ": the child was not killed there (from " << from << " to " << to
                          << ", " << files << " file writes)";
        ExpectCleanAfterTheNextDocument(before, where);
        if (HasFailure()) return;
    }
}

// A full disk at a sample of the registry writes where the operation names
// its files (its records' writes among them): the operation may fail, but
// once it is over nothing of it is left, and the next document finds
// nothing to clean up.
TEST_P(KilledBeforeRecord, AFullDiskAtTheRecordsLeavesNothingOnceItIsOver) {
    int from = 0, to = 0, files = 0;
    Count(from, to, files);
    const std::set<std::u16string> before = JobFiles();
    for (int n : Sample(from, to, 3, 5860)) {
        const std::string where = "registry write " + std::to_string(n);
        uitest::WriteTwoDestinations(kFaxListId);
        w32test::ResetOperationCounts();
        w32test::FailNth(Fault::RegistryWrite, n);
        Run();
        w32test::FailNth(Fault::RegistryWrite, 0);
        for (const std::u16string& path : JobFiles())
            EXPECT_TRUE(before.count(path)) << where << ": " << Narrow(path) << " left by the job";
        ExpectCleanAfterTheNextDocument(before, where);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, KilledBeforeRecord, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return std::string(info.param.name);
                         });

// The clean-up of the next document meets a full disk at a sample of its
// registry writes: a file a dead job left is then deleted or still
// recorded, never left without its record, and a document after it deletes
// what is left.
TEST(KilledBeforeRecordCleanUp, AFullDiskAtTheCleanUpKeepsTheRecordOfEveryFileLeft) {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
    ASSERT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE), TRUE);
    WCHAR folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    const std::set<std::u16string> before = JobFiles();

    // Two jobs that died with their files recorded, and a list a sheet was
    // writing when it died.
    auto leaveDeadFiles = [&] {
        std::vector<std::u16string> dead;
        for (const char16_t* prefix : {u"vfc", u"spl"}) {
            WCHAR path[MAX_PATH] = {};
            ASSERT_NE(GetTempFileNameW(folder, prefix, 0, path), 0u);
            dead.push_back(path);
        }
        for (size_t i = 0; i < dead.size(); ++i)
            ASSERT_TRUE(WriteCoverTempName(kPrinter, int(i), dead[i].c_str()));
        ASSERT_TRUE(WriteCoverTempCount(kPrinter, DWORD(dead.size())));
        uitest::WriteTwoDestinations(0x7A11);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRingKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD id = 0x7A11;
        RegSetValueExW(key, u"Writing 7A11", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&id), sizeof id);
        RegCloseKey(key);
    };
    auto plainDocument = [] {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
        const bool printed = dc && printing::PrintBlankPages(dc, u"Next");
        if (dc) DeleteDC(dc);
        return printed;
    };
    leaveDeadFiles();
    w32test::ResetOperationCounts();
    ASSERT_TRUE(plainDocument());
    const int total = w32test::CountedOperations(Fault::RegistryWrite);
    ASSERT_GT(total, 0);
    EXPECT_EQ(JobFiles(), before);
    EXPECT_TRUE(uitest::TempFiles(u"vpb").empty());

    for (int n : Sample(0, total, 5, 5861)) {
        SCOPED_TRACE("registry write " + std::to_string(n) + " of " + std::to_string(total));
        leaveDeadFiles();
        w32test::ResetOperationCounts();
        w32test::FailNth(Fault::RegistryWrite, n);
        plainDocument();
        w32test::FailNth(Fault::RegistryWrite, 0);
        std::vector<std::u16string> records;
        for (DWORD i = 0; i < RecordCount(); ++i) {
            WCHAR path[COVER_TEMP_NAME_CHARS] = {};
            ReadCoverTempName(kPrinter, int(i), path);
            records.push_back(path);
        }
        for (const std::u16string& path : JobFiles()) {
            if (before.count(path)) continue;
            EXPECT_NE(std::find(records.begin(), records.end(), path), records.end())
                << Narrow(path) << " left without its record";
        }
        if (!uitest::TempFiles(u"vpb").empty()) {
            EXPECT_EQ(OtherRingValues(), std::vector<std::u16string>{u"Writing 7A11"})
                << "the unfinished list left without its record";
        }
        ASSERT_TRUE(plainDocument());
        EXPECT_EQ(JobFiles(), before);
        EXPECT_EQ(RecordCount(), 0u);
        EXPECT_TRUE(uitest::TempFiles(u"vpb").empty());
        EXPECT_EQ(OtherRingValues(), std::vector<std::u16string>{});
    }
}

} // namespace
