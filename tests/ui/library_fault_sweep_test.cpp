// Every failure a settings-library save, rename or delete can meet, swept:
// each operation is made once to count its allocations, file writes and
// registry writes, then again from the same start with the 1st, 2nd, ...
// n-th of them failing. A faulted operation either reports failure and
// leaves the library's index and set files exactly as they were, or reports
// success and leaves exactly what the clean operation left; either way no
// memory block, handle or temporary file stays behind. A failed registry
// write is told, and the operation made again without the fault reaches its
// end.
#include "ui/support/sheet_context.h"

#include "fuzz/support/registry_tree.h"
#include "support/fault_sweep.h"
#include "ui/library/library_notices.h"
#include "ui/library/settings_library.h"

#include <w32/testing.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kFolder[] = u"C:\\Settings";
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

int PositionOf(SETTINGS_LIBRARY* library, const std::u16string& name) {
    for (LONG i = 0; i < library->count; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        if (entry != nullptr && entry->displayName == name) return int(i);
    }
    return -1;
}

// A library of one user entry, "Existing", beside the standard ones.
void SeedLibrary(UI_CONTEXT* context) {
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(AddLibraryEntryFromCurrent(library, context, kFolder, u"Existing", u"a note"), 1);
    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    CloseSettingsLibrary(library);
}

// The operations as the dialogs make them: the library opened, one change,
// the save.
struct Operation {
    const char* name;
    BYTE loadMode;
    int (*change)(SETTINGS_LIBRARY* library, UI_CONTEXT* context);
};

const Operation kOperations[] = {
    {"Add", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kFolder, u"Added", u"a note\r\nof two lines");
     }},
    {"Comment", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return SetLibraryEntryComment(library, PositionOf(library, u"Existing"), u"another note");
     }},
    {"Rename", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return RenameLibraryEntry(library, PositionOf(library, u"Existing"), u"Renamed");
     }},
    {"Overwrite", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kFolder, u"Existing", u"a new note");
     }},
    {"Delete", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return MoveOrDeleteLibraryEntry(library, PositionOf(library, u"Existing"), kDeleteEntry);
     }},
};

// 1 when the whole operation reported success.
int Perform(const Operation& operation, UI_CONTEXT* context) {
    SETTINGS_LIBRARY* library = CreateSettingsLibrary(nullptr, context, operation.loadMode);
    if (library == nullptr) return 0;
    const int ok = operation.change(library, context) && SaveSettingsLibrary(library);
    CloseSettingsLibrary(library);
    return ok;
}

struct SweepCase {
    const Operation* operation;
    w32test::Fault fault;
};

class LibraryFaultSweep : public uitest::SheetContextTest, public ::testing::WithParamInterface<SweepCase> {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        SeedLibrary(context);
        ASSERT_FALSE(HasFatalFailure());
        index_ = std::make_unique<fuzzing::RegistryTree>(HKEY_CURRENT_USER, kDriverKey);
        start_ = sweep::TakeState(watch_);
    }

    // Puts the library back as SetUp left it.
    void Restore() {
        for (const auto& [path, bytes] : sweep::TakeState(watch_).files)
            if (!start_.files.count(path)) DeleteFileW(path.c_str());
        for (const auto& [path, bytes] : start_.files) {
            HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(f, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            EXPECT_TRUE(WriteFile(f, bytes->data(), DWORD(bytes->size()), &written, nullptr));
            CloseHandle(f);
        }
        index_->Restore();
    }

    const sweep::Watch watch_{{}, {kFolder}, {}};
    std::unique_ptr<fuzzing::RegistryTree> index_;
    sweep::MachineState start_;
};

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

    for (int n = 1; n <= count; ++n) {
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
// nothing behind; an opening that succeeds says nothing of the kind.
class LibraryOpenSweep : public uitest::SheetContextTest {};

TEST_F(LibraryOpenSweep, EveryFailedOpeningIsSaidOnce) {
    SeedLibrary(context);
    ASSERT_FALSE(HasFatalFailure());
    const std::u16string notice = kNoticeLibraryNotOpened;
    for (BYTE mode : {kLoadHeadersOnly, kLoadWithSettings})
        for (w32test::Fault fault : {w32test::Fault::Alloc, w32test::Fault::FileWrite}) {
            SCOPED_TRACE(std::string(sweep::FaultName(fault)) + " load mode " + std::to_string(mode));
            const int count = sweep::CountOperations(
                fault, [&] { CloseSettingsLibrary(CreateSettingsLibrary(nullptr, context, mode)); });
            int failed = 0;
            for (int n = 1; n <= count; ++n) {
                SCOPED_TRACE(n);
                w32test::ClearMessageBoxes();
                const sweep::MachineState before = sweep::TakeState();
                SETTINGS_LIBRARY* library = nullptr;
                {
                    sweep::FailingNth failing(fault, n);
                    library = CreateSettingsLibrary(nullptr, context, mode);
                }
                int notices = 0;
                for (const auto& box : w32test::MessageBoxes())
                    if (box.text == notice) {
                        ++notices;
                        EXPECT_EQ(box.caption, u"#21102");
                    }
                EXPECT_EQ(notices, library == nullptr ? 1 : 0);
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

std::vector<SweepCase> AllCases() {
    std::vector<SweepCase> cases;
    for (const Operation& operation : kOperations)
        for (w32test::Fault fault :
             {w32test::Fault::Alloc, w32test::Fault::FileWrite, w32test::Fault::RegistryWrite})
            cases.push_back({&operation, fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryFaultSweep, ::testing::ValuesIn(AllCases()),
                         sweep::OperationAndFaultName());

} // namespace
