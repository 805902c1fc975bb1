// Every failure a phone-book save can meet, swept: the save is made once to
// count its file writes, then again from the same start with the 1st, 2nd,
// ... n-th of them failing. A faulted save either tells
// the user and leaves the book's folder and the remembered book as they
// were, or is whole; either way the window leaves no memory block, handle
// or temporary file behind.
#include "phonebook/support/phonebook_fixture.h"
#include "support/fault_sweep.h"
#include "support/unused_script.h"

#include <w32/testing/input.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "support/child_process.h"

namespace pbtest {
namespace {

const std::u16string kBook = u"C:\\Books\\Book.csv";

// The saves: the book's own file (Ctrl+S), or another one (Save As).
struct Operation {
    const char* name;
    const char16_t* saveAs;
};

// Adds a folder of that name below the book's root, as the person does.
void AddFolder(HWND w, const std::u16string& name) {
    HWND tree = GetDlgItem(w, kTree);
    w32test::ClickTreeItem(tree, Root(tree));
    w32test::PushUserScript([name](HWND d) {
        w32test::TypeText(GetDlgItem(d, 2004), name);
        w32test::ClickItem(d, IDOK);
    });
    w32test::ClickItem(w, kNewFolder);
}

const Operation kOperations[] = {{"Save", nullptr}, {"SaveAs", u"C:\\Books\\Other.csv"}};

struct SweepCase {
    const Operation* operation;
    w32test::Fault fault;
};

class PhoneBookSweep : public PhoneBook, public ::testing::WithParamInterface<SweepCase> {
  protected:
    void SetUp() override {
        PhoneBook::SetUp();
        PlaceBook(kBook,
                  BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1") + PersonRow("B,2,,,1,0,1") + "\x1A");
    }

    // One window: a folder is added, then the save runs with the n-th
    // operation of the sweep's kind failing (none for 0). Whether the user
    // was told of a failure, and the count of operations the save made.
    struct Outcome {
        bool told = false;
        int count = 0;
    };
    Outcome Session(int n) {
        Outcome outcome;
        PHONEBOOK_BLOCK block{};
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree);
            AddFolder(w, u"New");
            w32test::ClearMessageBoxes();
            {
                sweep::FailingNth failing(GetParam().fault, n);
                if (GetParam().operation->saveAs != nullptr)
                    SaveAs(w, GetParam().operation->saveAs);
                else
                    w32test::PressKey(tree, 'S', w32test::kCtrl);
                outcome.count = w32test::CountedOperations(GetParam().fault);
            }
            outcome.told = !MessageTexts().empty();
            // A book the save left changed is let go unsaved.
            w32test::PushMessageBoxAnswer(IDNO);
            w32test::ClickItem(w, IDCANCEL);
            w32test::ClearMessageBoxes();
        });
        Run(block);
        return outcome;
    }

    sweep::Watch watch_{{}, {u"C:\\Books"}, {}};
};

// The remembered book: its path and its name.
std::u16string RememberedPair() {
    return Remembered(u"PhoneBook_FullPath") + u"|" + Remembered(u"PhoneBook_Name");
}

TEST_P(PhoneBookSweep, EveryFailureIsToldAndKeepsTheBook) {
    const bool registry = GetParam().fault == w32test::Fault::RegistryWrite;
    const sweep::MachineState before = sweep::TakeState(watch_);
    const std::u16string remembered = RememberedPair();
    const Outcome clean = Session(0);
    ASSERT_FALSE(clean.told);
    ASSERT_GT(clean.count, registry ? 1 : 2) << "the book's file and the remembered book are written";
    const sweep::MachineState done = sweep::TakeState(watch_);
    const std::u16string rememberedDone = RememberedPair();
    ASSERT_NE(sweep::Changes(before, done), "") << "the clean save writes the book";

    for (int n = 1; n <= clean.count; ++n) {
        SCOPED_TRACE("failing operation " + std::to_string(n) + " of " + std::to_string(clean.count));
        for (const auto& [path, bytes] : before.files)
            PutMachineFile(path, *bytes);
        for (const auto& [path, bytes] : done.files)
            if (!before.files.count(path)) DeleteFileW(path.c_str());
        Remember(kBook, u"Book.csv");
        const Outcome faulted = Session(n);
        const sweep::MachineState after = sweep::TakeState(watch_);
        if (faulted.told) {
            // A book saved but not remembered keeps the book remembered
            // before, path and name.
            EXPECT_EQ(sweep::Changes(registry ? done : before, after), "")
                << "a failed save leaves the book's folder as it was";
            EXPECT_EQ(RememberedPair(), remembered);
        } else {
            EXPECT_EQ(sweep::Changes(done, after), "") << "a save the user was not told of is whole";
            EXPECT_EQ(RememberedPair(), rememberedDone);
        }
        if (HasFailure()) break;
    }
}

std::vector<SweepCase> AllCases() {
    std::vector<SweepCase> cases;
    // The save's buffers are the program's own, none the system's: its file
    // writes are what can fail.
    for (const Operation& operation : kOperations) {
        cases.push_back({&operation, w32test::Fault::FileWrite});
        // Save As changes the remembered book: two registry writes.
        if (operation.saveAs != nullptr) cases.push_back({&operation, w32test::Fault::RegistryWrite});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Book, PhoneBookSweep, ::testing::ValuesIn(AllCases()),
                         sweep::OperationAndFaultName());

// A registry read that fails while the phone book opens or saves, once or
// from then on (a failure that is not the value's absence). The person has
// a remembered book, and the read-only section still names an older one. The
// window either does not open, says so and hands the caller's destinations
// back as they were; or it opens the remembered book, and OK hands back its
// person and saves the book where it lies. The older book is never opened,
// and the remembered book stays remembered.
class PhoneBookReads : public PhoneBook {
  protected:
    void SetUp() override {
        PhoneBook::SetUp();
        PlaceBook(kBook, BookHeader(DefaultGroups()) + PersonRow("A,03-1111-0001,,,1,0,1") + "\x1A");
        PutMachineFile(kOld, BookHeader(DefaultGroups()) + PersonRow("Z,03-9999-0001,,,1,0,1") + "\x1A");
        Remember(kOld, u"Old.csv", u"PHONEBOOK");
    }

    struct Outcome {
        bool opened = false;
        int reads = 0;
        PHONEBOOK_BLOCK block{};
    };
    // One call with one destination: the window adds the book's first person
    // to it and a folder to the book, then OK; the n-th read failing (none
    // for 0).
    Outcome Session(int n, bool persists) {
        Outcome outcome;
        outcome.block.count = 1;
        lstrcpyA(outcome.block.entries[0].name, "Keep");
        lstrcpyA(outcome.block.entries[0].faxNumber, "0000");
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree);
            if (tree == nullptr) return; // not the window: the call ended before it opened
            outcome.opened = true;
            w32test::ClickTreeItem(tree, Root(tree));
            w32test::ClickListRow(GetDlgItem(w, kPersons), 0);
            w32test::ClickItem(w, kAdd);
            AddFolder(w, u"New");
            w32test::ClickItem(w, IDOK);
        });
        w32test::ClearMessageBoxes();
        {
            sweep::FailingNth failing(w32test::Fault::RegistryRead, n, persists);
            Run(outcome.block);
            outcome.reads = w32test::CountedOperations(w32test::Fault::RegistryRead);
        }
        scripts::TakeUnusedScript();
        return outcome;
    }

    const std::u16string kOld = u"C:\\Books\\Old.csv";
    sweep::Watch watch_{{}, {u"C:\\Books"}, {}};
};

TEST_F(PhoneBookReads, AFailedReadNeverOpensAnotherBook) {
    const sweep::MachineState before = sweep::TakeState(watch_);
    const std::u16string remembered = RememberedPair();
    const Outcome clean = Session(0, false);
    ASSERT_TRUE(clean.opened);
    ASSERT_EQ(clean.block.count, 2);
    ASSERT_STREQ(clean.block.entries[1].faxNumber, "03-1111-0001");
    ASSERT_GE(clean.reads, 4);
    const sweep::MachineState done = sweep::TakeState(watch_);
    ASSERT_NE(sweep::Changes(before, done), "");
    for (bool persists : {false, true})
        for (int n = 1; n <= clean.reads; ++n) {
            SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(clean.reads) +
                         (persists ? " failing from then on" : " failing once"));
            for (const auto& [path, bytes] : before.files)
                PutMachineFile(path, *bytes);
            const Outcome faulted = Session(n, persists);
            const sweep::MachineState after = sweep::TakeState(watch_);
            EXPECT_EQ(RememberedPair(), remembered);
            if (faulted.opened) {
                EXPECT_EQ(faulted.block.count, 2);
                EXPECT_STREQ(faulted.block.entries[1].faxNumber, "03-1111-0001");
                EXPECT_EQ(sweep::Changes(done, after), "");
            } else {
                EXPECT_FALSE(MessageTexts().empty()) << "the person is told";
                EXPECT_EQ(faulted.block.count, 1);
                EXPECT_STREQ(faulted.block.entries[0].faxNumber, "0000");
                EXPECT_EQ(sweep::Changes(before, after), "");
            }
            if (HasFailure()) return;
        }
}

// A save killed at each of its file writes (its record's, its staging
// file's) on a kept machine: the book is whole, as it was or as saved, and
// the next window removes the staging file and the record the dead save
// left; a record that another save still holds keeps its file.
class PhoneBookKilledSave : public PhoneBook {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-book-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        setenv("QR_MACHINE", dir_.c_str(), 1);
        PhoneBook::SetUp();
        old_ = BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1") + "\x1A";
        PlaceBook(kBook, old_);
        ASSERT_TRUE(w32test::SaveMachine());
    }
    void TearDown() override {
        PhoneBook::TearDown();
        unsetenv("QR_MACHINE");
        w32test::StartMachine();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A window that adds a folder and saves (killed at the n-th file write,
    // none for 0), in a child process; true when it was killed.
    bool SaveInChild(int n) {
        std::string why;
        const pid_t child = testproc::Fork(why);
        if (child == 0) {
            w32test::ResetOperationCounts();
            if (n > 0) w32test::KillAtNth(w32test::Fault::FileWrite, n);
            PHONEBOOK_BLOCK block{};
            w32test::PushUserScript([](HWND w) {
                AddFolder(w, u"New");
                w32test::PressKey(GetDlgItem(w, kTree), 'S', w32test::kCtrl);
                w32test::ClickItem(w, IDCANCEL);
            });
            Run(block);
            _exit(0);
        }
        EXPECT_GT(child, 0) << why;
        const int status = testproc::WaitOrFail(child);
        return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The machine as the next program finds it, and its window opened and
    // cancelled.
    void OpenNext() {
        FreeLibrary(library_);
        w32test::StartMachine();
        library_ = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
        ASSERT_NE(library_, nullptr);
        proc_ =
            reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(GetProcAddress(library_, "TV_PhoneBookProc"));
        PHONEBOOK_BLOCK block{};
        w32test::PushUserScript([](HWND w) { w32test::ClickItem(w, IDCANCEL); });
        Run(block);
    }

    // Files of the staging's naming in the book's folder and of the records'
    // in the temporary folder.
    static std::vector<std::u16string> Left() {
        std::vector<std::u16string> left;
        WCHAR temporary[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temporary);
        const std::u16string patterns[] = {u"C:\\Books\\pbk*.tmp", std::u16string(temporary) + u"pbr*.tmp"};
        for (const std::u16string& pattern : patterns) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(pattern.c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) continue;
            do
                left.push_back(found.cFileName);
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return left;
    }

    std::string dir_, old_;
};

TEST_F(PhoneBookKilledSave, TheNextWindowRemovesWhatTheDeadSaveLeft) {
    ASSERT_FALSE(SaveInChild(0));
    OpenNext();
    ASSERT_FALSE(HasFatalFailure());
    const std::string saved = ReadMachineFile(kBook);
    ASSERT_NE(saved, old_);
    EXPECT_TRUE(Left().empty());
    int killed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at file write " + std::to_string(n));
        PutMachineFile(kBook, old_);
        ASSERT_TRUE(w32test::SaveMachine());
        if (!SaveInChild(n)) break;
        ++killed;
        OpenNext();
        ASSERT_FALSE(HasFatalFailure());
        const std::string book = ReadMachineFile(kBook);
        EXPECT_TRUE(book == old_ || book == saved) << "the book is whole";
        EXPECT_TRUE(Left().empty()) << "left behind: " << Left().size();
        if (HasFailure()) return;
    }
    EXPECT_GT(killed, 2) << "the record's write and the staging file's";

    // A record that a living save holds keeps its staging file.
    PutMachineFile(kBook, old_);
    ASSERT_TRUE(w32test::SaveMachine());
    ASSERT_TRUE(SaveInChild(2));
    FreeLibrary(library_);
    w32test::StartMachine();
    std::vector<std::u16string> left = Left();
    ASSERT_EQ(left.size(), 2u);
    WCHAR temporary[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temporary);
    const std::u16string record =
        std::u16string(temporary) + (left[0].substr(0, 3) == u"pbr" ? left[0] : left[1]);
    HANDLE held = CreateFileW(record.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    library_ = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
    proc_ = reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(GetProcAddress(library_, "TV_PhoneBookProc"));
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([](HWND w) { w32test::ClickItem(w, IDCANCEL); });
    Run(block);
    EXPECT_EQ(Left().size(), 2u);
    CloseHandle(held);
    Run(block);
    EXPECT_TRUE(Left().empty());
}

} // namespace
} // namespace pbtest
