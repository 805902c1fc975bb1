// Every failure a settings-library operation or dialog can meet, swept:
// each road is taken once to count its allocations, file writes, registry
// writes or registry reads, then again from the same start with the 1st,
// 2nd, ... n-th of them failing (a read also from then on). A faulted road
// either reports success and leaves exactly what the clean road left, or
// says that it failed and leaves the library's index and set files exactly
// as they were; what it says is true of what is stored afterwards, the next
// opening lists every set once, and no memory block, handle or temporary
// file stays behind. A failed registry write is told, and the operation
// made again without the fault reaches its end.
#include "ui/support/library_roads.h"
#include "ui/support/message_boxes.h"
#include "ui/support/sheet_context.h"

#include "fuzz/support/registry_tree.h"
#include "settings/page_lists.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_settings_text.h"
#include "support/fault_sweep.h"
#include "ui/library/library_notices.h"
#include "ui/library/settings_library.h"

#include <w32/testing.h>
#include <w32/testing/user.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "support/child_process.h"

namespace {

using libroads::kFolder;
using libroads::kOperations;
using libroads::kOtherFolder;
using libroads::Operation;
using libroads::Perform;
using libroads::PositionOf;
using libroads::SeedLibrary;

constexpr char16_t kDriverKey[] = u"Software\\TESSALY VARROW";

// The library's index: every value under the driver's key of the user.
using Index = std::map<std::u16string, std::pair<DWORD, std::vector<BYTE>>>;

Index ReadIndex() {
    Index index;
    const fuzzing::RegistryTree tree(HKEY_CURRENT_USER, kDriverKey);
    for (const auto& v : tree.Values())
        index[v.key + u"|" + v.name] = {v.type, v.data};
    return index;
}

std::string IndexChanges(const Index& before, const Index& after) {
    std::string out;
    for (const auto* side : {&before, &after})
        for (const auto& [name, value] : *side) {
            const auto b = before.find(name), a = after.find(name);
            if ((b == before.end() || a == after.end() || b->second != a->second) &&
                out.find(std::string(name.begin(), name.end())) == std::string::npos)
                out += " value " + std::string(name.begin(), name.end()) + ";";
        }
    return out;
}

std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// A box's text as a message shows it: a resource string by its id, the
// library's own notices by their first characters' codes.
std::string Shown(const std::u16string& text) {
    if (!text.empty() && text[0] == u'#') return Narrow(text);
    std::string shown;
    for (size_t i = 0; i < text.size() && i < 12; ++i)
        shown += "\\u" + std::to_string(unsigned(text[i]));
    return shown;
}

// What the next opening lists: the display names in display order, and
// one line for each set it lists twice (by name or by file).
struct Listing {
    std::vector<std::u16string> names;
    std::string twice;
};

Listing ListedByNextOpening(UI_CONTEXT* context) {
    Listing listing;
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    EXPECT_NE(library, nullptr);
    if (library == nullptr) return listing;
    std::set<std::u16string> names, files;
    for (LONG i = 0; i < library->count; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        if (entry == nullptr) continue;
        listing.names.push_back(entry->displayName);
        WCHAR path[kLibraryPathChars];
        MakeLibraryFilePath(path, entry->directory, entry->stem, entry->extension);
        std::u16string file = path;
        std::transform(file.begin(), file.end(), file.begin(),
                       [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; });
        if (!names.insert(entry->displayName).second) listing.twice += " name " + Narrow(entry->displayName);
        if (!files.insert(file).second) listing.twice += " file " + Narrow(file);
    }
    CloseSettingsLibrary(library);
    return listing;
}

// Makes the watched files what they were in `start` (`now` is what they are).
void PutBackFiles(const sweep::MachineState& start, const sweep::MachineState& now) {
    for (const auto& [path, bytes] : now.files)
        if (!start.files.count(path)) DeleteFileW(path.c_str());
    for (const auto& [path, bytes] : start.files) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(f, bytes->data(), DWORD(bytes->size()), &written, nullptr));
        CloseHandle(f);
    }
}

// A machine holding the seeded library, put back between the points of a
// sweep; what a road leaves is compared with `start_` and with what the
// clean road left.
class LibraryMachine : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        SeedLibrary(context);
        ASSERT_FALSE(HasFatalFailure());
        index_ = std::make_unique<fuzzing::RegistryTree>(HKEY_CURRENT_USER, kDriverKey);
        start_ = sweep::TakeState(watch_);
        startIndex_ = ReadIndex();
        startListing_ = ListedByNextOpening(context);
    }

    // Puts the library back as SetUp left it, and the sheet's stapling
    // (what a recall of "Existing" changes) off.
    void Restore() {
        PutBackFiles(start_, sweep::TakeState(watch_));
        index_->Restore();
        context->Staple_Check.current = 0;
    }

    // What the clean road left, taken after it.
    void TakeDone() {
        done_ = sweep::TakeState(watch_);
        doneIndex_ = ReadIndex();
        doneStaple_ = context->Staple_Check.current;
        doneListing_ = ListedByNextOpening(context);
    }

    // The promises at one point: a road that said it succeeded left what the
    // clean road left; one that did not said so (`told`) and left the
    // library as it was; the next opening lists what the stored library
    // holds, each set once. "" when they hold, else what broke.
    std::string BrokenPromises(bool succeeded, bool told) {
        std::string broken;
        const sweep::MachineState after = sweep::TakeState(watch_);
        const auto add = [&](const std::string& what, const std::string& detail) {
            if (!detail.empty()) broken += what + ": " + detail + "\n";
        };
        if (succeeded) {
            add("a road that succeeded is whole", sweep::Changes(done_, after));
            add("its index is the clean road's", IndexChanges(doneIndex_, ReadIndex()));
            if (context->Staple_Check.current != doneStaple_) broken += "the recall was not applied\n";
        } else {
            if (!told) broken += "a road that failed said nothing\n";
            add("a failed road stores nothing", sweep::Changes(start_, after));
            add("its index is as it was", IndexChanges(startIndex_, ReadIndex()));
            if (context->Staple_Check.current != 0) broken += "a failed recall applied the set\n";
        }
        const Listing next = ListedByNextOpening(context);
        add("the next opening lists a set twice", next.twice);
        if (next.names != (succeeded ? doneListing_.names : startListing_.names)) {
            std::string names;
            for (const std::u16string& name : next.names)
                names += " " + Narrow(name);
            add("the next opening lists", names);
        }
        return broken;
    }

    // Counts a point whose promises broke; the first few are told whole.
    void Tally(const std::string& point, const std::string& broken) {
        if (broken.empty()) return;
        std::string boxes;
        for (const auto& box : w32test::MessageBoxes())
            boxes += " [" + Shown(box.text) + "/" + Shown(box.caption) + "]";
        if (++failedPoints_ <= 3)
            ADD_FAILURE() << point << ":\n" << broken << "boxes:" << boxes << " result " << lastResult_;
    }

    const sweep::Watch watch_{{}, {kFolder, kOtherFolder}, {}};
    std::unique_ptr<fuzzing::RegistryTree> index_;
    sweep::MachineState start_, done_;
    Index startIndex_, doneIndex_;
    int doneStaple_ = 0;
    Listing startListing_, doneListing_;
    int failedPoints_ = 0;
    INT_PTR lastResult_ = 0;
};

struct SweepCase {
    const Operation* operation;
    w32test::Fault fault;
};

class LibraryFaultSweep : public LibraryMachine, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(LibraryFaultSweep, EveryFailureIsReportedAndKeepsTheLibrary) {
    const w32test::Fault fault = GetParam().fault;
    const Operation& operation = *GetParam().operation;
    const Index indexBefore = ReadIndex();
    int cleanOk = 0;
    const int count = sweep::CountOperations(fault, [&] { cleanOk = Perform(operation, context); });
    ASSERT_EQ(cleanOk, 1);
    const sweep::MachineState done = sweep::TakeState(watch_);
    const Index indexDone = ReadIndex();
    ASSERT_TRUE(sweep::Changes(start_, done) != "" || IndexChanges(indexBefore, indexDone) != "")
        << "the clean operation changes the library";
    if (count == 0) {
        // Nothing of this kind to fail: an index that stays the same is not
        // written again, and a delete writes no file.
        EXPECT_TRUE(fault != w32test::Fault::RegistryWrite || IndexChanges(indexBefore, indexDone) == "");
        EXPECT_TRUE(fault != w32test::Fault::FileWrite || sweep::Changes(start_, done) == "");
        return;
    }

    for (int n : sweep::Spread(count)) {
        SCOPED_TRACE("failing operation " + std::to_string(n) + " of " + std::to_string(count));
        Restore();
        ASSERT_EQ(sweep::Changes(start_, sweep::TakeState(watch_)), "");
        int ok = 0;
        w32test::ClearMessageBoxes();
        {
            sweep::FailingNth failing(fault, n);
            ok = Perform(operation, context);
        }
        const sweep::MachineState after = sweep::TakeState(watch_);
        if (ok) {
            EXPECT_EQ(sweep::Changes(done, after), "") << "an operation that reports success is whole";
            EXPECT_EQ(IndexChanges(indexDone, ReadIndex()), "");
        } else {
            EXPECT_EQ(sweep::Changes(start_, after), "") << "a failed operation leaves the library as it was";
            EXPECT_EQ(IndexChanges(indexBefore, ReadIndex()), "");
            if (fault == w32test::Fault::RegistryWrite) {
                EXPECT_FALSE(w32test::MessageBoxes().empty()) << "the user is told";
            }
            // Made again without the fault, the operation reaches its end.
            EXPECT_EQ(Perform(operation, context), 1);
            EXPECT_EQ(sweep::Changes(done, sweep::TakeState(watch_)), "");
            EXPECT_EQ(IndexChanges(indexDone, ReadIndex()), "");
        }
        if (HasFailure()) break;
    }
}

// An opening of the library that fails at any allocation or file write
// tells the user once that the library could not be opened, and leaves
// nothing behind; an opening that succeeds says nothing of the kind and
// lists every set. Memory running out while a set is read is never said as
// a set whose file cannot be read.
class LibraryOpenSweep : public uitest::SheetContextTest {};

// The display names of the listed sets, each with the page lists read
// with its settings.
std::vector<std::u16string> ListedNames(const SETTINGS_LIBRARY* library) {
    std::vector<std::u16string> names;
    for (LONG i = 0; library != nullptr && i < library->count; ++i)
        if (const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]]; entry != nullptr) {
            WCHAR pages[kSettingsValueChars] = {};
            if (entry->settings != nullptr && library->loadMode == kLoadWithSettings)
                FormatPageSpec(entry->settings, pages);
            names.push_back(std::u16string(entry->displayName) + u" " + pages);
        }
    return names;
}

TEST_F(LibraryOpenSweep, EveryFailedOpeningIsSaidOnce) {
    SeedLibrary(context);
    ASSERT_FALSE(HasFatalFailure());
    // The set's chapter and cover pages.
    ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY UIPARAM", u"pagenumStr", u"/C1-3/P5",
                                           (std::u16string(kFolder) + u"\\Existing.vsf").c_str()));
    const std::u16string notice = kNoticeLibraryNotOpened;
    // The notices of sets whose files cannot be read, or hold settings that
    // cannot be read, by their text after the detail.
    std::vector<std::u16string> unreadable;
    for (const std::u16string text : {kNoticeEntriesUnreadable, kNoticeSetIncomplete})
        unreadable.push_back(text.substr(text.find(u"%s") + 2));
    for (BYTE mode : {kLoadHeadersOnly, kLoadWithSettings})
        for (const auto& [fault, fromThenOn] : {std::pair{w32test::Fault::Alloc, false},
                                                {w32test::Fault::Alloc, true},
                                                {w32test::Fault::FileWrite, false}}) {
            SCOPED_TRACE(std::string(sweep::FaultName(fault)) + (fromThenOn ? " from then on" : " once") +
                         ", load mode " + std::to_string(mode));
            std::vector<std::u16string> names;
            const int count = sweep::CountOperations(fault, [&] {
                SETTINGS_LIBRARY* library = CreateSettingsLibrary(nullptr, context, mode);
                names = ListedNames(library);
                CloseSettingsLibrary(library);
            });
            ASSERT_FALSE(names.empty());
            int failed = 0;
            for (int n : sweep::Spread(count)) {
                SCOPED_TRACE(n);
                w32test::ClearMessageBoxes();
                const sweep::MachineState before = sweep::TakeState();
                SETTINGS_LIBRARY* library = nullptr;
                {
                    sweep::FailingNth failing(fault, n, fromThenOn);
                    library = CreateSettingsLibrary(nullptr, context, mode);
                }
                int notices = 0;
                for (const auto& box : w32test::MessageBoxes()) {
                    if (box.text == notice) {
                        ++notices;
                        EXPECT_EQ(box.caption, u"#21102");
                    }
                    for (const std::u16string& said : unreadable)
                        EXPECT_EQ(box.text.find(said), std::u16string::npos)
                            << "point " << n << ": no set is unreadable";
                }
                EXPECT_EQ(notices, library == nullptr ? 1 : 0);
                if (library != nullptr) {
                    EXPECT_EQ(ListedNames(library), names);
                }
                failed += library == nullptr;
                CloseSettingsLibrary(library);
                EXPECT_EQ(sweep::Changes(before, sweep::TakeState()), "");
                if (HasFailure()) return;
            }
            if (fault == w32test::Fault::Alloc) {
                EXPECT_GT(failed, 0);
            }
        }
}

// A registry read that fails in any operation of the store, once or from
// then on (a failure that is not the value's absence): the operation ends
// as it does without the fault, or tells the user and leaves the index and
// the set files as they were. Either way the next opening lists what is
// stored, each set once.
class LibraryReadSweep : public LibraryMachine, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(LibraryReadSweep, AFailedReadIsToldAndWhatIsSaidIsStored) {
    const Operation& operation = *GetParam().operation;
    int cleanOk = 0;
    const int count =
        sweep::CountOperations(w32test::Fault::RegistryRead, [&] { cleanOk = Perform(operation, context); });
    ASSERT_EQ(cleanOk, 1);
    ASSERT_GT(count, 10);
    TakeDone();
    for (bool persists : {false, true})
        for (int n : sweep::Spread(count)) {
            Restore();
            w32test::ClearMessageBoxes();
            int ok = 0;
            {
                sweep::FailingNth failing(w32test::Fault::RegistryRead, n, persists);
                ok = Perform(operation, context);
            }
            Tally("read " + std::to_string(n) + (persists ? " failing from then on" : " failing once"),
                  BrokenPromises(ok == 1, !w32test::MessageBoxes().empty()));
        }
    EXPECT_EQ(failedPoints_, 0) << "points of " << 2 * count << " whose promises broke";
}

const Operation kOpening = {"Open", kLoadWithSettings, [](SETTINGS_LIBRARY*, UI_CONTEXT*) { return 1; },
                            true};

std::vector<SweepCase> ReadCases() {
    std::vector<SweepCase> cases = {{&kOpening, w32test::Fault::RegistryRead}};
    for (const Operation& operation : kOperations)
        cases.push_back({&operation, w32test::Fault::RegistryRead});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryReadSweep, ::testing::ValuesIn(ReadCases()),
                         sweep::OperationAndFaultName());

// Every operation that changes the library (a recall changes the sheet
// only), under allocations, file writes and registry writes failing.
std::vector<SweepCase> AllCases() {
    std::vector<SweepCase> cases;
    for (const Operation& operation : kOperations)
        if (operation.saves)
            for (w32test::Fault fault :
                 {w32test::Fault::Alloc, w32test::Fault::FileWrite, w32test::Fault::RegistryWrite})
                cases.push_back({&operation, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryFaultSweep, ::testing::ValuesIn(AllCases()),
                         sweep::OperationAndFaultName());

// ---------------------------------------------------------------------------
// The dialogs as a person drives them, each allocation failing in turn and
// each registry read failing once or from then on: the dialog ends; it ends
// as the clean road does, having done it and said nothing, or it says why
// (a dialog that cannot open too) and the library is stored as it was.

enum class DialogFault { Alloc, ReadOnce, ReadFromThenOn };

struct DialogCase {
    const libroads::DialogRoad* road;
    DialogFault fault;
};

class LibraryDialogSweep : public LibraryMachine, public ::testing::WithParamInterface<DialogCase> {
  protected:
    // Runs the road; true when it did what it does, showing what the clean
    // road shows (a question it asks) and at most notices that say what it
    // did: a set whose settings could not all be read, recalled or kept
    // with the values it could give.
    bool Take(const libroads::DialogRoad& road) {
        w32test::ClearMessageBoxes();
        lastResult_ = libroads::RunDialogRoad(road, context);
        std::vector<std::u16string> shown;
        const std::u16string incomplete(kNoticeSetIncomplete, 6); // up to the name
        for (const std::u16string& text : uitest::BoxTexts())
            if (text.compare(0, incomplete.size(), incomplete) != 0) shown.push_back(text);
        return lastResult_ == road.done && shown == cleanBoxes_;
    }
    std::vector<std::u16string> cleanBoxes_;
};

TEST_P(LibraryDialogSweep, TheDialogEndsAndSaysWhatItDidNotDo) {
    const libroads::DialogRoad& road = *GetParam().road;
    const DialogFault kind = GetParam().fault;
    const w32test::Fault fault =
        kind == DialogFault::Alloc ? w32test::Fault::Alloc : w32test::Fault::RegistryRead;
    const int count = sweep::CountOperations(fault, [&] {
        w32test::ClearMessageBoxes();
        lastResult_ = libroads::RunDialogRoad(road, context);
    });
    ASSERT_EQ(lastResult_, road.done);
    cleanBoxes_ = uitest::BoxTexts();
    ASSERT_GT(count, 0);
    TakeDone();
    for (int n : sweep::Spread(count)) {
        Restore();
        bool succeeded = false;
        {
            sweep::FailingNth failing(fault, n, kind == DialogFault::ReadFromThenOn);
            succeeded = Take(road);
        }
        Tally("operation " + std::to_string(n) + " failing",
              BrokenPromises(succeeded, uitest::BoxTexts() != cleanBoxes_));
        // A dialog that never opened left its script: taken by a clean run.
        while (w32test::PendingUserScripts() > 0) {
            libroads::RunDialogRoad(road, context);
            Restore();
        }
    }
    EXPECT_EQ(failedPoints_, 0) << "points of " << count << " whose promises broke";
}

std::vector<DialogCase> DialogCases() {
    std::vector<DialogCase> cases;
    for (const libroads::DialogRoad& road : libroads::kDialogRoads)
        for (DialogFault fault : {DialogFault::Alloc, DialogFault::ReadOnce, DialogFault::ReadFromThenOn})
            cases.push_back({&road, fault});
    return cases;
}

std::string DialogCaseName(const ::testing::TestParamInfo<DialogCase>& info) {
    static const char* const kFaultNames[] = {"Alloc", "ReadOnce", "ReadFromThenOn"};
    return std::string(info.param.road->name) + kFaultNames[int(info.param.fault)];
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryDialogSweep, ::testing::ValuesIn(DialogCases()), DialogCaseName);

// ---------------------------------------------------------------------------
// Saves that write a set over its own file and change the index at once,
// with the index refused (every registry write failing) and each file write
// failing in turn, the copy of the set's file kept aside among them: the
// save fails and says so, and every set file and the index stay as they
// were. A file that could not be copied aside is not written over before
// the index stands.

class LibraryIndexRefused : public LibraryMachine, public ::testing::WithParamInterface<Operation> {};

TEST_P(LibraryIndexRefused, ASetThatCannotBePutBackIsNotWrittenOver) {
    const Operation& operation = GetParam();
    w32test::ResetOperationCounts();
    w32test::FailFromNth(w32test::Fault::RegistryWrite, 1);
    EXPECT_EQ(Perform(operation, context), 0) << "the index cannot be stored";
    w32test::FailNth(w32test::Fault::RegistryWrite, 0);
    const int writes = w32test::CountedOperations(w32test::Fault::FileWrite);
    ASSERT_GT(writes, 2);
    for (int n = 1; n <= writes; ++n) {
        Restore();
        w32test::ClearMessageBoxes();
        int ok = 0;
        {
            sweep::FailingNth fileWrite(w32test::Fault::FileWrite, n);
            w32test::FailFromNth(w32test::Fault::RegistryWrite, 1);
            ok = Perform(operation, context);
            w32test::FailNth(w32test::Fault::RegistryWrite, 0);
        }
        Tally("file write " + std::to_string(n) + " of " + std::to_string(writes),
              BrokenPromises(ok == 1, !w32test::MessageBoxes().empty()));
    }
    EXPECT_EQ(failedPoints_, 0) << "points of " << writes << " whose promises broke";
}

// Registers "Spare" beside "Existing": the index changes, and no file is
// written for it.
int ImportSpare(SETTINGS_LIBRARY* library) {
    return ImportLibraryFile(library, kOtherFolder, u"Spare", u"vsf");
}

// A set's comment changed (its file written over) or the set saved again
// under its name, and another set registered.
const Operation kInPlaceWithIndexChange[] = {
    {"CommentAndImport", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) -> int {
         return SetLibraryEntryComment(library, PositionOf(library, u"Existing"), u"another note") &&
                ImportSpare(library);
     },
     true},
    {"OverwriteAndImport", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) -> int {
         return AddLibraryEntryFromCurrent(library, context, kFolder, u"Existing", u"a new note") &&
                ImportSpare(library);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Library, LibraryIndexRefused, ::testing::ValuesIn(kInPlaceWithIndexChange),
                         [](const ::testing::TestParamInfo<Operation>& info) { return info.param.name; });

// The library's folder taken away by another program between an
// operation's change and its save, and put back after: the save fails and
// says so, the set files are as they were, and the next opening lists every
// set it listed before (a set whose file is whole stays listed).
class LibraryFolderAway : public LibraryMachine, public ::testing::WithParamInterface<const char*> {};

TEST_P(LibraryFolderAway, ASetWhoseFileIsWholeStaysListed) {
    const Operation& operation = libroads::OperationNamed(GetParam());
    const std::filesystem::path folder = w32test::HostPath(kFolder);
    const std::filesystem::path away = folder.string() + ".away";
    SETTINGS_LIBRARY* library = CreateSettingsLibrary(nullptr, context, operation.loadMode);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(operation.change(library, context), 1);
    std::filesystem::rename(folder, away);
    w32test::ClearMessageBoxes();
    EXPECT_EQ(SaveSettingsLibrary(library), 0);
    std::filesystem::rename(away, folder);
    CloseSettingsLibrary(library);
    EXPECT_EQ(BrokenPromises(false, !w32test::MessageBoxes().empty()), "");
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryFolderAway, ::testing::Values("Add", "Comment", "Overwrite"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// ---------------------------------------------------------------------------
// Kills. On a kept machine the operation runs in a child process that is
// killed at its n-th file or registry write; the next program's opening of
// the library finds every set listed once, under its old or its new name,
// an index that names files that are there, and no file of the library's
// own (working, staging and kept copies, probes, records, set files the
// index never named) left behind.

constexpr char16_t kPrinter[] = u"QR-586 Kept";

// What the library lists after a run of the operation, killed or not.
struct Outcome {
    std::set<std::u16string> names;  // the display names of the sets in kFolder
    std::set<std::u16string> listed; // the files the index names, as host names
};

class LibraryKillSweep : public ::testing::TestWithParam<const Operation*> {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-library-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        setenv("QR_MACHINE", dir_.c_str(), 1);
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
        ASSERT_TRUE(w32test::SaveMachine());
        Open();
        ASSERT_FALSE(HasFatalFailure());
        SeedLibrary(context_);
        ASSERT_FALSE(HasFatalFailure());
        index_ = std::make_unique<fuzzing::RegistryTree>(HKEY_CURRENT_USER, kDriverKey);
        seed_ = sweep::TakeState(watch_);
    }
    void TearDown() override {
        Close();
        unsetenv("QR_MACHINE");
        w32test::StartMachine();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void Open() {
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, nullptr));
        lib_ = OpenOptionLibrary();
        ASSERT_NE(lib_, nullptr);
        ASSERT_TRUE(InitDefaultDevmode(lib_, &devmode_, nullptr, printer_));
        LoadResLibrary();
        ASSERT_EQ(CreateUiContext(lib_, &context_, &devmode_, nullptr, printer_), 1);
    }
    void Close() {
        if (context_ != nullptr) DestroyUiContext(&context_);
        if (lib_ != nullptr) CloseOptionLibrary(lib_);
        if (printer_ != nullptr) ClosePrinter(printer_);
        context_ = nullptr;
        lib_ = nullptr;
        printer_ = nullptr;
    }
    // The machine as the next program finds it.
    void Restart() {
        Close();
        w32test::StartMachine();
        Open();
    }
    // Back to the seeded library.
    void Reset() {
        const sweep::MachineState now = sweep::TakeState(watch_);
        PutBackFiles(seed_, now);
        WCHAR temporary[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temporary);
        for (const std::u16string& name : now.tempFiles)
            if (!seed_.tempFiles.count(name)) DeleteFileW((std::u16string(temporary) + name).c_str());
        index_->Restore();
    }

    // Runs the operation in a child process killed at the n-th operation of
    // `kind` (never for n = 0); true when it was killed, with the file and
    // registry writes of a run that finished in `counts`.
    bool RunInChild(const Operation& operation, w32test::Fault kind, int n, int (&counts)[2]) {
        int channel[2];
        if (pipe(channel) != 0) return false;
        std::string why;
        const pid_t child = testproc::Fork(why);
        EXPECT_NE(child, -1) << why;
        if (child == 0) {
            close(channel[0]);
            w32test::ResetOperationCounts();
            if (n > 0) w32test::KillAtNth(kind, n);
            const int ok = Perform(operation, context_);
            const int made[3] = {ok, w32test::CountedOperations(w32test::Fault::FileWrite),
                                 w32test::CountedOperations(w32test::Fault::RegistryWrite)};
            const ssize_t sent = write(channel[1], made, sizeof made);
            _exit(sent == ssize_t(sizeof made) ? 0 : 1);
        }
        close(channel[1]);
        // The child's few bytes fit the pipe, so it never waits for this
        // end: it is waited for first, within the limit, and its pipe read
        // after it ended (without waiting, should a descendant hold it).
        const int status = child > 0 ? testproc::WaitOrFail(child) : -1;
        int made[3] = {};
        fcntl(channel[0], F_SETFL, O_NONBLOCK);
        const bool told = read(channel[0], made, sizeof made) == ssize_t(sizeof made);
        close(channel[0]);
        if (status == -1) return false;
        counts[0] = made[1];
        counts[1] = made[2];
        if (told) {
            EXPECT_EQ(made[0], 1) << "the operation finished without a kill";
        }
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Opens the library as the next program does and says what it lists;
    // the library is closed again.
    Outcome Next() {
        Outcome outcome;
        SETTINGS_LIBRARY* library = OpenSettingsLibraryWithSettings(nullptr, context_);
        EXPECT_NE(library, nullptr);
        if (library == nullptr) return outcome;
        for (LONG i = 0; i < library->count; ++i) {
            const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
            if (entry == nullptr || std::u16string(entry->directory) != kFolder) continue;
            EXPECT_TRUE(outcome.names.insert(entry->displayName).second) << "a set listed twice";
            const std::u16string comment = entry->comment;
            EXPECT_TRUE(comment == u"a note" || comment == u"a new note" ||
                        comment == u"a note\r\nof two lines");
        }
        for (LONG position = 0; position < library->count; ++position) {
            WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
                extension[kLibraryExtensionChars + 1];
            WCHAR path[kLibraryPathChars];
            ReadLibraryFileInfo(library, ReadLibraryTurn(library, position), folder, stem, extension);
            EXPECT_EQ(MakeLibraryFilePath(path, folder, stem, extension), 1);
            EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << "the index names a missing file";
            outcome.listed.insert(std::filesystem::path(w32test::HostPath(path)).filename().u16string());
        }
        CloseSettingsLibrary(library);
        return outcome;
    }

    // What the operation may leave listed, killed or not.
    static bool Expected(const Operation& operation, const std::set<std::u16string>& names) {
        using Names = std::set<std::u16string>;
        const std::string id = operation.name;
        if (id == "Add") return names == Names{u"Existing"} || names == Names{u"Existing", u"Added"};
        if (id == "Rename") return names == Names{u"Existing"} || names == Names{u"Renamed"};
        if (id == "Delete") return names == Names{u"Existing"} || names.empty();
        return names == Names{u"Existing"};
    }

    // The files in the set's folder and the temporary folder that the
    // opening after a kill did not account for: in the set's folder every
    // file is one the index names (a deleted set's file stays, as a delete
    // leaves it); the temporary folder holds what it held before.
    std::vector<std::u16string> LeftBehind(const Operation& operation, const Outcome& outcome) {
        std::vector<std::u16string> left;
        const sweep::MachineState now = sweep::TakeState(watch_);
        for (const auto& [path, bytes] : now.files) {
            const std::u16string name = std::filesystem::path(w32test::HostPath(path)).filename().u16string();
            if (outcome.listed.count(name) == 0 &&
                !(std::string(operation.name) == "Delete" && name == u"Existing.vsf"))
                left.push_back(path);
        }
        for (const std::u16string& name : now.tempFiles)
            if (!seed_.tempFiles.count(name)) left.push_back(u"%TEMP%\\" + name);
        return left;
    }

    std::string dir_;
    HANDLE printer_ = nullptr;
    OPTION_LIB lib_ = nullptr;
    alignas(8) DRV_DEVMODE devmode_{};
    UI_CONTEXT* context_ = nullptr;
    const sweep::Watch watch_{{}, {kFolder}, {}};
    std::unique_ptr<fuzzing::RegistryTree> index_;
    sweep::MachineState seed_;
};

std::string Text(const std::vector<std::u16string>& paths) {
    std::string text;
    for (const std::u16string& path : paths)
        text += " " + std::string(path.begin(), path.end());
    return text;
}

// Kill points of one kind: all of them when few, else a seeded sample with
// the first and the last.
std::vector<int> KillPoints(int count, unsigned seed) {
    constexpr int kSampled = 8;
    std::vector<int> points;
    for (int n = 1; n <= count; ++n)
        points.push_back(n);
    if (count <= kSampled) return points;
    std::mt19937 random(seed);
    std::shuffle(points.begin() + 1, points.end() - 1, random);
    points.resize(kSampled - 1);
    points.push_back(count);
    std::sort(points.begin(), points.end());
    return points;
}

TEST_P(LibraryKillSweep, TheNextOpeningListsEverySetOnceAndLeavesNoFileOfTheLibrary) {
    const Operation& operation = *GetParam();
    int counts[2] = {};
    ASSERT_FALSE(RunInChild(operation, w32test::Fault::FileWrite, 0, counts));
    ASSERT_GT(counts[0] + counts[1], 0);
    Restart();
    ASSERT_FALSE(HasFatalFailure());
    const Outcome done = Next();
    EXPECT_TRUE(Expected(operation, done.names));
    EXPECT_EQ(Text(LeftBehind(operation, done)), "");
    const w32test::Fault kinds[] = {w32test::Fault::FileWrite, w32test::Fault::RegistryWrite};
    for (int k = 0; k < 2; ++k)
        for (int n : KillPoints(counts[k], unsigned(k + 1))) {
            SCOPED_TRACE(std::string("killed at ") + sweep::FaultName(kinds[k]) + " " + std::to_string(n) +
                         " of " + std::to_string(counts[k]));
            Reset();
            ASSERT_FALSE(HasFatalFailure());
            int ignored[2] = {};
            ASSERT_TRUE(RunInChild(operation, kinds[k], n, ignored));
            Restart();
            ASSERT_FALSE(HasFatalFailure());
            const Outcome outcome = Next();
            EXPECT_TRUE(Expected(operation, outcome.names))
                << Text({outcome.names.begin(), outcome.names.end()});
            EXPECT_EQ(Text(LeftBehind(operation, outcome)), "");
            if (HasFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryKillSweep,
                         ::testing::Values(&kOperations[0], &kOperations[2], &kOperations[3],
                                           &kOperations[4]),
                         [](const ::testing::TestParamInfo<const Operation*>& info) {
                             return std::string(info.param->name);
                         });

} // namespace

// A program killed in a rename after its new file was placed and before the
// index named it leaves the new file, the kept copy, its working file and
// its record.
class LibraryKilledRename : public LibraryKillSweep {
  protected:
    void KillTheRename() {
        Reset();
        ASSERT_FALSE(HasFatalFailure());
        int counts[2] = {};
        ASSERT_TRUE(RunInChild(kOperations[2], w32test::Fault::RegistryWrite, 1, counts));
        Restart();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(Text(LeftBehind(kOperations[2], {{}, {u"Existing.vsf"}})), "");
    }
    std::u16string Temporary(const std::u16string& name) {
        WCHAR folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        return std::u16string(folder) + name;
    }
};

// Files of the library's naming that no record names (an earlier version's,
// or another program's) stay; a record that a living program holds keeps
// everything it names until that program lets go.
TEST_F(LibraryKilledRename, OnlyWhatADeadProgramRecordedGoes) {
    const std::u16string stray[] = {Temporary(u"vsf7777.tmp"), u"C:\\Settings\\vsk7777.tmp"};
    for (const std::u16string& path : stray) {
        HANDLE f =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        CloseHandle(f);
    }
    Outcome outcome = Next();
    EXPECT_EQ(outcome.names, std::set<std::u16string>{u"Existing"});
    for (const std::u16string& path : stray)
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::u16string& path : stray)
        DeleteFileW(path.c_str());

    KillTheRename();
    ASSERT_FALSE(HasFatalFailure());
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Temporary(u"vsl*.tmp").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "the killed program's record";
    FindClose(search);
    HANDLE held = CreateFileW(Temporary(found.cFileName).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    outcome = Next();
    EXPECT_EQ(outcome.names, std::set<std::u16string>{u"Existing"});
    const std::string left = Text(LeftBehind(kOperations[2], outcome));
    EXPECT_NE(left.find("Renamed.vsf"), std::string::npos) << left;
    EXPECT_NE(left.find("vsk"), std::string::npos) << left;
    CloseHandle(held);
    outcome = Next();
    EXPECT_EQ(outcome.names, std::set<std::u16string>{u"Existing"});
    EXPECT_EQ(Text(LeftBehind(kOperations[2], outcome)), "");
}

// The opening that finds a dead program's record reads the index to tell
// which of the files it left the index names: a read that fails there,
// once or from then on, removes nothing it could not account for, and the
// next opening without the fault finishes the clean-up.
TEST_F(LibraryKilledRename, AFailedReadInTheRecoveryRemovesNothing) {
    KillTheRename();
    ASSERT_FALSE(HasFatalFailure());
    const int count = sweep::CountOperations(w32test::Fault::RegistryRead, [&] {
        CloseSettingsLibrary(OpenSettingsLibraryWithSettings(nullptr, context_));
    });
    ASSERT_GT(count, 0);
    for (bool persists : {false, true})
        for (int n : KillPoints(count, 11)) {
            SCOPED_TRACE(std::to_string(n) + " of " + std::to_string(count) +
                         (persists ? " from then on" : ""));
            KillTheRename();
            ASSERT_FALSE(HasFatalFailure());
            {
                sweep::FailingNth failing(w32test::Fault::RegistryRead, n, persists);
                CloseSettingsLibrary(OpenSettingsLibraryWithSettings(nullptr, context_));
            }
            const Outcome outcome = Next();
            EXPECT_EQ(outcome.names, std::set<std::u16string>{u"Existing"});
            EXPECT_EQ(Text(LeftBehind(kOperations[2], outcome)), "");
            if (HasFailure()) return;
        }
}

// The opening that finds a dead program's record may itself meet a full
// disk or a lack of memory at any point: it is told and fails, or opens; in
// either case the set stays listed once, and an opening without the fault
// leaves nothing of the killed rename behind.
TEST_F(LibraryKilledRename, AFaultedRecoveryIsFinishedByTheNextOpening) {
    for (w32test::Fault fault : {w32test::Fault::FileWrite, w32test::Fault::Alloc}) {
        KillTheRename();
        ASSERT_FALSE(HasFatalFailure());
        const int count = sweep::CountOperations(fault, [&] { Next(); });
        ASSERT_GT(count, 0);
        for (int n : KillPoints(count, 7)) {
            SCOPED_TRACE(std::string(sweep::FaultName(fault)) + " " + std::to_string(n) + " of " +
                         std::to_string(count));
            KillTheRename();
            ASSERT_FALSE(HasFatalFailure());
            SETTINGS_LIBRARY* library = nullptr;
            {
                sweep::FailingNth failing(fault, n);
                library = OpenSettingsLibraryWithSettings(nullptr, context_);
            }
            CloseSettingsLibrary(library);
            const Outcome outcome = Next();
            EXPECT_EQ(outcome.names, std::set<std::u16string>{u"Existing"});
            EXPECT_EQ(Text(LeftBehind(kOperations[2], outcome)), "");
            if (HasFailure()) return;
        }
    }
}
