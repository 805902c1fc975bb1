// The settings-library file on an installed printer: a set saved through the
// library and read back from its file after reopening, a rename, the checks
// of a load with their messages, writes that fail part-way, the name and
// comment encodings, and the reset of private settings before a save.
#include "support/machine_file.h"
#include "ui/support/library_entries.h"
#include "ui/support/message_boxes.h"
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "settings/ui_settings_text.h"
#include "ui/library/library_services.h"
#include "ui/library/settings_library.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using machine::FileExists;

using uitest::BoxTextsWithCaptions;

// Kept without a trailing backslash: Path and StagingFiles add their own, and LoadLibraryEntry and
// AddLibraryEntryFromCurrent are handed the bare folder.
const std::u16string kFolder = u"C:\\Settings";
const std::u16string kInfo = u"QR_SETTING LIBRARY DRIVERINFO";

std::u16string Path(const std::u16string& stem) {
    return kFolder + u"\\" + stem + u".vsf";
}

std::u16string Profile(const std::u16string& path, const std::u16string& section, const std::u16string& key) {
    WCHAR value[1024] = {};
    GetPrivateProfileStringW(section.c_str(), key.c_str(), u"<none>", value, 1024, path.c_str());
    return value;
}

// A null value deletes the key instead of writing it, which the "no manufacturer" case relies on.
// The assertion sits in a helper, so a failure leaves only this helper; the calling test is marked
// failed but runs on.
void SetProfile(const std::u16string& path, const std::u16string& section, const std::u16string& key,
                const char16_t* value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section.c_str(), key.c_str(), value, path.c_str()));
}

// A file as this driver writes it: the sheet's settings and the library's
// sections.
void WriteSetFile(UI_CONTEXT* sheet, const std::u16string& stem, const std::u16string& name) {
    const std::u16string path = Path(stem);
    uitest::WriteSheetSettings(sheet, path);
    // The name is stored between two stars. Without a name of its own the set goes by its stem:
    // stem "Set" with no name gives "*Set*", and with the name "Shown" gives "*Shown*".
    SetProfile(path, u"QR_SETTING LIBRARY NAME", u"name",
               (u"*" + (name.empty() ? stem : name) + u"*").c_str());
    // These values are the ones a load accepts; the refusal cases each spoil one of them. No
    // "attributes" key and no comment section are written, so a test that needs either must add
    // it.
    SetProfile(path, kInfo, u"manufacture", u"TESSALY VARROW");
    SetProfile(path, kInfo, u"product", u"TESSALY VARROW TVPDL Driver");
    SetProfile(path, kInfo, u"system", u"MS Windows 2000");
    SetProfile(path, kInfo, u"model", u"TESSALY VARROW QR-586 TVPDL2 V");
    SetProfile(path, kInfo, u"version", u"04.04");
}

// A file that cannot be opened gives the text "<missing>" instead of failing the test, so
// comparing with bytes taken earlier also shows a set that has vanished.
std::string Bytes(const std::u16string& path) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return bytes;
}

// Files in the folder (ending in a backslash) whose names start with the
// prefix.
int FilesIn(const std::u16string& folder, const std::u16string& prefix) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + prefix + u"*").c_str(), &found);
    // No match at all is a count of zero. Otherwise the search has already delivered its first
    // file, which is why the count starts at 1 before the loop asks for the next.
    if (search == INVALID_HANDLE_VALUE) return 0;
    int n = 1;
    while (FindNextFileW(search, &found))
        ++n;
    FindClose(search);
    return n;
}

// The same in the temporary directory.
int TempFiles(const std::u16string& prefix) {
    WCHAR folder[MAX_PATH];
    // GetTempPathW returns the folder with its closing backslash, which is the form FilesIn needs
    // to put the prefix straight after it.
    GetTempPathW(MAX_PATH, folder);
    return FilesIn(folder, prefix);
}

// Staging files left in the temporary directory or in the library's folder.
int StagingFiles() {
    // Both places are counted because a write may stage beside the set or, for a long path, in the
    // temporary directory. A zero therefore means that neither way of writing left anything
    // behind.
    return TempFiles(u"ppp") + FilesIn(kFolder + u"\\", u"ppp");
}

// Fixture with an open library on an existing, initially empty folder. Tests change the sheet
// through context, store sets with SaveSet or MakeFile, and use Reopen to see what the files alone
// hold. MakeFile only puts a file on disk; the library that is already open gets no entry from it.
class LibraryFile : public uitest::LibraryTest {
  protected:
    void SetUp() override {
        uitest::LibraryTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(kFolder.c_str(), nullptr));
        library = Reopen();
        ASSERT_NE(library, nullptr);
        // The tests count message boxes exactly, so whatever was shown while the library was being
        // opened is dropped here.
        w32test::ClearMessageBoxes();
    }
    // Takes a position as shown, not a slot number, and looks it up afresh on each call. After a
    // move or a Reopen, call it again instead of keeping an earlier pointer.
    LIBRARY_ENTRY* Entry(int position) { return library->slots[library->displayOrder[position]]; }
    void MakeFile(const std::u16string& stem, const std::u16string& name = u"") {
        WriteSetFile(context, stem, name);
    }
    // Saves the sheet's settings as a new set through the save dialog's copy.
    void SaveSet(const std::u16string& name, const std::u16string& comment) {
        // The settings go through the same copy the save dialog makes, so private settings are
        // reset in the stored set, not in the sheet. The copy is deleted before the library is
        // saved, which means that the new entry must not depend on it any longer.
        UI_CONTEXT* copy = CloneSettingsForSave(library, context);
        ASSERT_NE(copy, nullptr);
        ASSERT_EQ(AddLibraryEntryFromCurrent(library, copy, kFolder.c_str(), name.c_str(), comment.c_str()),
                  1);
        EXPECT_EQ(DeleteClonedSettings(library, copy), 1);
        ASSERT_EQ(SaveSettingsLibrary(library), 1);
    }
};

// ---- Saving and reading back ------------------------------------------------

TEST_F(LibraryFile, ASavedSetIsReadBackFromItsFileAfterReopening) {
    // A number that is easy to recognise; the sheet is set back to 1 before the library is
    // reopened, so a 7 found afterwards can only have come from the file.
    context->Copies.current = 7;
    SaveSet(u"Weekly report", u"a\tb\r\nc");
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    EXPECT_EQ(Entry(0)->state, kEntryUnchanged);
    EXPECT_EQ(StagingFiles(), 0) << "no staging file outlives a write";

    const std::u16string path = Path(u"Weekly report");
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY NAME", u"name"), u"*Weekly report*");
    // The comment "a\tb\r\nc" becomes two numbered lines: the tab turns into a space, and the line
    // break is not stored but implied by the next key. "commentX" holds the number of lines, here
    // 2.
    EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY COMMENT", u"0"), u"*a b*");
    EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY COMMENT", u"1"), u"*c*");
    EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY COMMENT", u"commentX"), u"2");
    EXPECT_EQ(Profile(path, kInfo, u"manufacture"), u"TESSALY VARROW");
    EXPECT_EQ(Profile(path, kInfo, u"product"), u"TESSALY VARROW TVPDL Driver");
    EXPECT_EQ(Profile(path, kInfo, u"system"), u"MS Windows 2000");
    EXPECT_EQ(Profile(path, kInfo, u"model"), u"TESSALY VARROW QR-586 TVPDL2 V");
    EXPECT_EQ(Profile(path, kInfo, u"version"), u"04.04");
    EXPECT_EQ(Profile(path, kInfo, u"versionnum"), u"1028");
    EXPECT_EQ(Profile(path, kInfo, u"usetversion"), u"1");
    // An empty answer means that the key is there without a value. "attributes" is not written at
    // all for a user's set, and the load below still arrives at kEntryUser.
    EXPECT_EQ(Profile(path, kInfo, u"reserved4"), u"");
    EXPECT_EQ(Profile(path, kInfo, u"attributes"), u"<none>");
    EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY UIPARAM", u"Copies"), u"7");
    EXPECT_NE(Profile(path, u"QR_SETTING LIBRARY UIPARAM", u"pagenumStr"), u"<none>");

    context->Copies.current = 1;
    ASSERT_NE(Reopen(), nullptr);
    ASSERT_EQ(library->count, 1);
    LIBRARY_ENTRY* entry = Entry(0);
    EXPECT_EQ(std::u16string(entry->displayName), u"Weekly report");
    // Reading joins the numbered lines with a carriage return and line feed again. The tab is not
    // restored, so the comment read back differs from the one typed in.
    EXPECT_EQ(std::u16string(entry->comment), u"a b\r\nc");
    EXPECT_EQ(entry->attributes, kEntryUser);
    EXPECT_EQ(entry->state, kEntryUnchanged);
    EXPECT_EQ(entry->libraryVersion, 1);
    EXPECT_EQ(entry->versionNumber, 0) << "the version number is not read";
    ASSERT_NE(entry->settings, nullptr);
    EXPECT_EQ(entry->settings->Copies.current, 7);

    // The working copy lives in the temporary directory while the entry does.
    const std::u16string working = entry->settings->szWorkingFilePath;
    EXPECT_NE(working.find(u"vsf"), std::u16string::npos);
    EXPECT_TRUE(FileExists(working));
    CloseSettingsLibrary(library);
    // Cleared at once, so that nothing in the fixture takes the closed library for an open one.
    library = nullptr;
    EXPECT_FALSE(FileExists(working));
    EXPECT_EQ(TempFiles(u"vsf"), 0);
}

TEST_F(LibraryFile, ARenameWritesTheNewFileAndRemovesTheOldOne) {
    SaveSet(u"Draft", u"");
    ASSERT_EQ(RenameLibraryEntry(library, 0, u"Final"), 1);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    // Checked before SaveSettingsLibrary is called: the rename itself writes the new file and
    // removes the old one, without waiting for the next save.
    EXPECT_FALSE(FileExists(Path(u"Draft")));
    ASSERT_TRUE(FileExists(Path(u"Final")));
    EXPECT_EQ(Profile(Path(u"Final"), u"QR_SETTING LIBRARY NAME", u"name"), u"*Final*");
    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    ASSERT_NE(Reopen(), nullptr);
    // One entry after reopening shows that the rename did not leave a second set behind under the
    // old name.
    ASSERT_EQ(library->count, 1);
    EXPECT_EQ(std::u16string(Entry(0)->displayName), u"Final");

    // The old file cannot go (held open without sharing): the set moves to
    // its new file all the same, the old file stays, and the user is told.
    HANDLE held = CreateFileW(Path(u"Final").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RenameLibraryEntry(library, 0, u"Other"), 1);
    CloseHandle(held);
    // No boxes were cleared since the test began, so a count of one also says that the first
    // rename, the save and the reopening were silent.
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    // This message gives the full path of the file left behind; the refusal of a rename onto a
    // foreign file quotes the file name alone.
    EXPECT_NE(w32test::MessageBoxes()[0].text.find(Path(u"Final")), std::u16string::npos);
    EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21105");
    EXPECT_TRUE(FileExists(Path(u"Final")));
    EXPECT_EQ(Profile(Path(u"Other"), u"QR_SETTING LIBRARY NAME", u"name"), u"*Other*");
    EXPECT_EQ(std::u16string(Entry(0)->stem), u"Other");
}

// A rename never replaces a file that belongs to no entry: it is refused by
// name, and the file keeps every byte.
TEST_F(LibraryFile, ARenameOntoAFileOfTheUserIsRefused) {
    SaveSet(u"Draft", u"");
    const std::u16string mine = Path(u"Notes");
    // The file is made after the library was opened and holds no library section, so no entry
    // stands for it. It has the very name the rename is about to ask for.
    SetProfile(mine, u"Mine", u"keep", u"me");
    const std::string before = Bytes(mine);
    w32test::ClearMessageBoxes();
    EXPECT_EQ(RenameLibraryEntry(library, 0, u"Notes"), 0);
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    EXPECT_NE(w32test::MessageBoxes()[0].text.find(u"\"Notes.vsf\""), std::u16string::npos);
    EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21105");
    EXPECT_EQ(Bytes(mine), before);
    EXPECT_TRUE(FileExists(Path(u"Draft")));
    EXPECT_EQ(std::u16string(Entry(0)->stem), u"Draft");
    // A name that differs from the entry's own file only in letter case is
    // the entry's own file.
    EXPECT_EQ(RenameLibraryEntry(library, 0, u"DRAFT"), 1);
    EXPECT_EQ(std::u16string(Entry(0)->displayName), u"DRAFT");
}

// A write that fails at any file write leaves the set on disk as it was and
// the entry still to be written; the first write that goes through met no
// failed write on its way (none is stepped around by writing over the set
// instead), and the set is complete.
TEST_F(LibraryFile, AFailedWriteIsReportedAndLeavesTheSavedSetIntact) {
    SaveSet(u"Report", u"old");
    const std::u16string path = Path(u"Report");
    const std::string before = Bytes(path);
    bool completed = false;
    // Round n makes the nth file write fail, so every write on the way is hit once, until a round
    // needs fewer than n writes and succeeds. The limit of 400 only ends the loop if that never
    // happens, and the check after the loop reports it.
    for (int n = 1; n < 400 && !completed; ++n) {
        SCOPED_TRACE(n);
        // Sets the comment anew in each round, so that every attempt starts from an entry that has
        // something to write.
        ASSERT_EQ(SetLibraryEntryComment(library, 0, u"new"), 1);
        w32test::ResetOperationCounts();
        w32test::FailNth(w32test::Fault::FileWrite, n);
        int result = WriteLibraryEntry(library, Entry(0), path.c_str());
        // The fault is disarmed before anything is checked; one that was not reached would
        // otherwise stay armed and hit a later write.
        w32test::FailNth(w32test::Fault::FileWrite, 0);
        if (result == 1) {
            completed = true;
            // If a write takes 12 file writes, rounds 1 to 12 fail and round 13 succeeds with 12
            // counted, which is n - 1. A writer that met the failure and got round it by another
            // way would succeed with n or more counted.
            EXPECT_EQ(w32test::CountedOperations(w32test::Fault::FileWrite), n - 1);
            EXPECT_EQ(Entry(0)->state, kEntryUnchanged);
            EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY COMMENT", u"0"), u"*new*");
            break;
        }
        EXPECT_EQ(Entry(0)->state, kEntryModified);
        // Byte for byte the old set: a failed attempt may not leave even a partly changed file,
        // and the entry stays modified so that a later save tries again.
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(StagingFiles(), 0);
    }
    EXPECT_TRUE(completed);
    ASSERT_NE(Reopen(), nullptr);
    ASSERT_EQ(library->count, 1);
    EXPECT_EQ(std::u16string(Entry(0)->comment), u"new");
}

// The new file takes the old one's place by a rename from beside it; a
// folder that takes no new file still gets the set written over its file.
TEST_F(LibraryFile, ASetInAFolderThatTakesNoNewFileIsStillRewritten) {
    SaveSet(u"Report", u"old");
    ASSERT_EQ(SetLibraryEntryComment(library, 0, u"new"), 1);
    const std::string folder = w32test::HostPath(kFolder);
    // Without write permission on the folder no file can be created in it or renamed into it, but
    // a file already there can still be opened and written.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // The result is kept and judged only after the permission is back, so a failed check cannot
    // leave the folder locked for the clean-up.
    const int saved = SaveSettingsLibrary(library);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(Profile(Path(u"Report"), u"QR_SETTING LIBRARY COMMENT", u"0"), u"*new*");
    EXPECT_EQ(Entry(0)->state, kEntryUnchanged);
    EXPECT_EQ(StagingFiles(), 0);
}

// A set at a path of MAX_PATH characters or more is staged in the temporary
// directory and copied over its file, whatever folder the path's start names:
// its own folder takes no new file here, so a staging file made in a parent
// folder could not be renamed into it.
TEST_F(LibraryFile, ASetAtAPathOfMaxPathOrMoreIsStagedInTheTemporaryDirectory) {
    // The first MAX_PATH - 1 characters of the set's path end inside the name
    // of its folder: their folder is the parent.
    const std::u16string outer = kFolder + u"\\" + std::u16string(100, u'a');
    // The folder C:\Settings has 11 characters, so outer has 11 + 1 + 100 = 112 and inner 112 + 1
    // + 200 = 313. Character 259, the last that fits under MAX_PATH, therefore falls among the
    // b's, and cutting the path there would name outer as the folder.
    const std::u16string inner = outer + u"\\" + std::u16string(200, u'b');
    ASSERT_TRUE(CreateDirectoryW(outer.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
    SaveSet(u"Report", u"old");
    for (const size_t length : {size_t(320), size_t(400)}) {
        SCOPED_TRACE(length);
        // The 5 stands for the backslash and ".vsf". With inner at 313 characters, a length of 320
        // leaves a stem of 2 letters and a length of 400 one of 82.
        const std::u16string path = inner + u"\\" + std::u16string(length - inner.size() - 5, u'r') + u".vsf";
        ASSERT_EQ(path.size(), length);
        // The set must already have a file at the long path, since the locked folder would not let
        // one be created there.
        ASSERT_TRUE(CopyFileW(Path(u"Report").c_str(), path.c_str(), FALSE));
        // The comment differs by round, "new 3" for 320 and "new 4" for 400, so that the value
        // found in the file is known to be from this round's write.
        const std::u16string comment = u"new " + std::u16string(1, char16_t(u'0' + length / 100));
        ASSERT_EQ(SetLibraryEntryComment(library, 0, comment.c_str()), 1);
        const std::string folder = w32test::HostPath(inner);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        const int written = WriteLibraryEntry(library, Entry(0), path.c_str());
        std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(Profile(path, u"QR_SETTING LIBRARY COMMENT", u"0"), u"*" + comment + u"*");
        EXPECT_EQ(Entry(0)->state, kEntryUnchanged);
        // The parent and the inner folder are searched as well, because a staging file put beside
        // a shortened path would turn up in the parent.
        EXPECT_EQ(StagingFiles() + FilesIn(outer + u"\\", u"ppp") + FilesIn(inner + u"\\", u"ppp"), 0);
    }
}

TEST_F(LibraryFile, ASaveThatCannotWriteAModifiedSetWarns) {
    SaveSet(u"Report", u"old");
    ASSERT_EQ(SetLibraryEntryComment(library, 0, u"new"), 1);
    const std::string before = Bytes(Path(u"Report"));
    w32test::FailNth(w32test::Fault::FileWrite, 1);
    // Unlike a direct WriteLibraryEntry, the save goes over the whole library; it has to pass on
    // the failure of a single entry as well as show the box.
    EXPECT_EQ(SaveSettingsLibrary(library), 0) << "the failure reaches the caller";
    w32test::FailNth(w32test::Fault::FileWrite, 0);
    // Each box is given as its text, a slash and its caption, and texts from the resources appear
    // as "#" and their number.
    EXPECT_EQ(BoxTextsWithCaptions(), std::vector<std::u16string>{u"#25701/#21102"});
    EXPECT_EQ(Bytes(Path(u"Report")), before);
    EXPECT_EQ(Entry(0)->state, kEntryModified);
}

// ---- Loading ------------------------------------------------------------------

TEST_F(LibraryFile, DamagedAndForeignFilesAreRefusedWithTheirMessages) {
    // A case spoils a good file, queues the answers the user gives, and names the error and the
    // boxes expected. Empty notices mean a refusal without a word. loadAtOpen goes to
    // LoadLibraryEntry as its last argument: 1 as when the library opens, 0 as for an import.
    struct Case {
        const char* what;
        std::function<void(const std::u16string& path)> damage;
        int loadAtOpen;
        std::vector<int> answers;
        LONG error;
        std::vector<std::u16string> notices;
    };
    // Makes a step that changes one key of the driver section. A null value removes the key and an
    // empty string leaves it without a value; both end in kLoadNoDriverInfo below.
    auto set = [](const char16_t* key, const char16_t* value) {
        return [=](const std::u16string& path) { SetProfile(path, kInfo, key, value); };
    };
    // The bracket lists what the message was filled with: the set's name, then the value from the
    // file, then the one this driver expects, each behind its label.
    const std::u16string foreign =
        u"#25708[Set|#21107|Windows 95|#21107|MS Windows 2000|#21107|#21107]/#21102";
    const std::u16string model =
        u"#25708[Set|#21108|QR-100|#21108|TESSALY VARROW QR-586 TVPDL2 V|#21108|#21108]/#21102";
    // Has no caption yet, because the text goes on differently in each version case: with a
    // question, with the refusal at opening, or with the refusal of an import.
    const std::u16string version = u"#25708[Set|#21109|03.00|#21109|04.04|#21109|#21109]";
    const Case cases[] = {
        {"no manufacturer", set(u"manufacture", nullptr), 1, {}, kLoadNoDriverInfo, {}},
        {"no product", set(u"product", u""), 1, {}, kLoadNoDriverInfo, {}},
        {"another system", set(u"system", u"Windows 95"), 1, {}, kLoadOtherSystem, {foreign}},
        {"another model", set(u"model", u"QR-100"), 1, {}, kLoadOtherModel, {model}},
        {"another version, declined",
         set(u"version", u"03.00"),
         1,
         {IDNO},
         kLoadConversionDeclined,
         {version + u"#25712#25713/#21102"}},
        {"another version, read-only, at opening",
         [](const std::u16string& path) {
             // The version is changed before the file becomes read-only; the other way round the
             // profile write would fail.
             SetProfile(path, kInfo, u"version", u"03.00");
             SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         1,
         {},
         kLoadNotRewritable,
         {version + u"#25709#25710/#21102"}},
        {"another version, read-only, import",
         [](const std::u16string& path) {
             // The same damage as in the case before. Only loadAtOpen differs, and with it the end
             // of the notice, while the error stays kLoadNotRewritable.
             SetProfile(path, kInfo, u"version", u"03.00");
             SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         0,
         {},
         kLoadNotRewritable,
         {version + u"#25711/#21102"}},
        {"gone", [](const std::u16string& path) { DeleteFileW(path.c_str()); }, 1, {}, kLoadNoFile, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile(u"Set");
        c.damage(Path(u"Set"));
        w32test::ClearMessageBoxes();
        for (int answer : c.answers)
            w32test::PushMessageBoxAnswer(answer);
        // Starts at a value that is not expected in any case, so a load that returns without
        // setting an error is noticed.
        LONG error = -1;
        EXPECT_EQ(LoadLibraryEntry(library, kFolder.c_str(), u"Set", u"vsf", &error, c.loadAtOpen), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(BoxTextsWithCaptions(), c.notices);
        for (const auto& box : w32test::MessageBoxes())
            EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        // A read-only file cannot be deleted, and the next case needs a fresh one under the same
        // name. In the "gone" case both calls fail, which does no harm as their results are not
        // looked at.
        SetFileAttributesW(Path(u"Set").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Path(u"Set").c_str());
    }
    LONG error = -1;
    // An empty stem is refused as a bad argument, apart from kLoadNoFile, which is the answer for
    // a proper name without a file.
    EXPECT_EQ(LoadLibraryEntry(library, kFolder.c_str(), u"", u"vsf", &error, 1), nullptr);
    EXPECT_EQ(error, kLoadBadArgument);
    // Covers all the refusals above together: however far a load got, it may not leave its working
    // copy in the temporary directory.
    EXPECT_EQ(TempFiles(u"vsf"), 0);
}

TEST_F(LibraryFile, AcceptedFilesAndTheirAdjustments) {
    // Every case must load. displayName tells which name won: "Shown" is the one stored in the
    // file, "Set" is the stem that steps in when the stored name cannot be used.
    struct Case {
        const char* what;
        std::function<void(const std::u16string& path)> change;
        std::u16string displayName;
        LONG attributes;
        BYTE state;
    };
    // An empty name, one lacking its closing star and one that is too long all fall back to the
    // stem. Attributes that are missing or unknown give kEntryUser. A converted set counts as
    // modified, because its file still holds the old version.
    const Case cases[] = {
        {"as written", [](const std::u16string&) {}, u"Shown", kEntryUser, kEntryUnchanged},
        {"the earlier system",
         [](const std::u16string& p) { SetProfile(p, kInfo, u"system", u"ms windows nt/2000/xp"); }, u"Shown",
         kEntryUser, kEntryUnchanged},
        {"an empty name",
         [](const std::u16string& p) { SetProfile(p, u"QR_SETTING LIBRARY NAME", u"name", u"**"); }, u"Set",
         kEntryUser, kEntryUnchanged},
        {"a name without its stars",
         [](const std::u16string& p) { SetProfile(p, u"QR_SETTING LIBRARY NAME", u"name", u"*Shown"); },
         u"Set", kEntryUser, kEntryUnchanged},
        {"a name beyond 40 characters",
         [](const std::u16string& p) {
             // One character more than the longest name, which is 40 without the stars.
             SetProfile(p, u"QR_SETTING LIBRARY NAME", u"name",
                        (u"*" + std::u16string(41, u'n') + u"*").c_str());
         },
         u"Set", kEntryUser, kEntryUnchanged},
        {"a standard file", [](const std::u16string& p) { SetProfile(p, kInfo, u"attributes", u"0"); },
         u"Shown", kEntryStandard, kEntryUnchanged},
        {"attributes the library does not know",
         [](const std::u16string& p) { SetProfile(p, kInfo, u"attributes", u"77"); }, u"Shown", kEntryUser,
         kEntryUnchanged},
        {"a read-only file",
         [](const std::u16string& p) { SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY); }, u"Shown",
         kEntryUserReadOnly, kEntryUnchanged},
        {"another version, converted",
         [](const std::u16string& p) { SetProfile(p, kInfo, u"version", u"03.00"); }, u"Shown", kEntryUser,
         kEntryModified},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFile(u"Set", u"Shown");
        c.change(Path(u"Set"));
        w32test::ClearMessageBoxes();
        // Answers the question the version case raises; the same file answered with IDNO is
        // refused in the test before.
        w32test::PushMessageBoxAnswer(IDYES);
        LONG error = -1;
        LIBRARY_ENTRY* entry = LoadLibraryEntry(library, kFolder.c_str(), u"Set", u"vsf", &error, 1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(std::u16string(entry->displayName), c.displayName);
        EXPECT_EQ(entry->attributes, c.attributes);
        EXPECT_EQ(entry->state, c.state);
        // Holds for the converted set too: its file says 03.00, but the entry carries the version
        // of this driver.
        EXPECT_EQ(std::u16string(entry->version), u"04.04");
        EXPECT_NE(entry->settings, nullptr);
        // A loaded entry belongs to the caller until it is freed, and freeing it also removes its
        // working copy, as the count after the loop confirms.
        EXPECT_EQ(FreeLibraryEntry(entry), 1);
        SetFileAttributesW(Path(u"Set").c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Path(u"Set").c_str());
    }
    EXPECT_EQ(FreeLibraryEntry(nullptr), 0);
    EXPECT_EQ(TempFiles(u"vsf"), 0);
}

TEST_F(LibraryFile, LoadedSetsAreAdjustedToTheSheet) {
    MakeFile(u"Set");
    LONG error = -1;
    LIBRARY_ENTRY* entry = LoadLibraryEntry(library, kFolder.c_str(), u"Set", u"vsf", &error, 1);
    ASSERT_NE(entry, nullptr);
    UI_CONTEXT* set = entry->settings;
    ASSERT_NE(set->lpEngine, nullptr);
    // The sheet's engine is 3 and the set's is put to 99, so the result shows whose value won:
    // both standard kinds take the sheet's 3, a user's set keeps its own 99.
    context->lpEngine->current = 3;
    struct Case {
        LONG attributes;
        SHORT engine;
    };
    for (const Case c : {Case{kEntryStandard, 3}, Case{kEntryStandardDeletable, 3}, Case{kEntryUser, 99}}) {
        SCOPED_TRACE(c.attributes);
        entry->attributes = c.attributes;
        // Put back in each round, since the round before may have replaced it with the sheet's 3.
        set->lpEngine->current = 99;
        AdjustLoadedEntrySettings(library, entry);
        EXPECT_EQ(set->lpEngine->current, c.engine);
    }
    // Booklet mode 1 under a layout booklet without the engine's booklet.
    set->lpBookletMode->current = 1;
    set->Layout_Check.current = 1;
    set->EngBooklet_Check.current = 0;
    set->Booklet_Check.current = 1;
    AdjustLoadedEntrySettings(library, entry);
    EXPECT_EQ(set->lpBookletMode->current, 2);
    // The call before turned the mode into 2, so it is set to 1 again. Now only EngBooklet_Check
    // differs from the first try, and the mode is left alone.
    set->lpBookletMode->current = 1;
    set->EngBooklet_Check.current = 1;
    AdjustLoadedEntrySettings(library, entry);
    EXPECT_EQ(set->lpBookletMode->current, 1);
    FreeLibraryEntry(entry);
}

// ---- Name and comment encodings ------------------------------------------------

TEST_F(LibraryFile, NamesAndCommentsKeepTheirTextAndRefuseDamagedLines) {
    const std::u16string file = Path(u"Values");
    const std::u16string name(40, u'x');
    ASSERT_TRUE(WriteStarredValue(u"S", u"name", name.c_str(), file.c_str()));
    // The longest name takes 42 characters in the file, 40 and the two stars; read back it fills
    // the buffer of kLibraryNameChars + 1 and its length is returned.
    EXPECT_EQ(Profile(file, u"S", u"name").size(), 42u);
    WCHAR out[kLibraryNameChars + 1];
    EXPECT_EQ(ReadStarredValue(u"S", u"name", u"stem", out, file.c_str()), 40);
    EXPECT_EQ(std::u16string(out), name);

    WCHAR empty[] = u"";
    ASSERT_EQ(WriteCommentSection(u"C", empty, file.c_str()), 1);
    // An empty comment is still one line, stored as "**" with a count of 1.
    EXPECT_EQ(Profile(file, u"C", u"0"), u"**");
    EXPECT_EQ(Profile(file, u"C", u"commentX"), u"1");
    WCHAR comment[kLibraryCommentChars + 1] = u"untouched";
    // The 0 is the length of an empty comment here, but a refused one returns 0 as well. Only the
    // buffer tells them apart: it is emptied here, and below it keeps its old text or receives the
    // default.
    EXPECT_EQ(ReadCommentSection(u"C", u"default", comment, sizeof comment, file.c_str()), 0);
    EXPECT_EQ(std::u16string(comment), u"");

    // A carriage return alone breaks the line: what follows it stays.
    WCHAR lone[] = u"first\rsecond\r\nthird";
    ASSERT_EQ(WriteCommentSection(u"C", lone, file.c_str()), 1);
    // The lengths add up to 5 + 6 + 5 for the words and 2 for each of the two breaks, which makes
    // 20. The lone carriage return comes back as a full line break.
    EXPECT_EQ(ReadCommentSection(u"C", u"default", comment, sizeof comment, file.c_str()), 20);
    EXPECT_EQ(std::u16string(comment), u"first\r\nsecond\r\nthird");

    // outChars is the room in characters with the terminator included. read is what the buffer
    // holds afterwards, and result the length returned, 0 when the comment is refused.
    struct Case {
        const char* what;
        std::vector<std::pair<std::u16string, std::u16string>> keys; // of section "C", after emptying it
        DWORD outChars;
        std::u16string read;
        int result;
    };
    // Without a count the buffer is not touched; a damaged line or too many lines put in the
    // default. "ab\r\nc" has 5 characters and just fits in 6 with its terminator, while "ab\r\ncd"
    // would need 7, so the default is taken instead, itself cut to "defau".
    const Case cases[] = {
        {"two lines", {{u"commentX", u"2"}, {u"0", u"*a b*"}, {u"1", u"*c*"}}, 513, u"a b\r\nc", 6},
        {"no count", {{u"0", u"*a*"}}, 513, u"untouched", 0},
        {"a line without stars", {{u"commentX", u"2"}, {u"0", u"*a*"}, {u"1", u"c"}}, 513, u"default", 0},
        {"a line of one character", {{u"commentX", u"1"}, {u"0", u"*"}}, 513, u"default", 0},
        {"a missing line is empty", {{u"commentX", u"2"}, {u"0", u"*a*"}}, 513, u"a\r\n", 3},
        {"more lines than fit", {{u"commentX", u"60000"}}, 513, u"default", 0},
        {"exactly full", {{u"commentX", u"2"}, {u"0", u"*ab*"}, {u"1", u"*c*"}}, 6, u"ab\r\nc", 5},
        {"one short", {{u"commentX", u"2"}, {u"0", u"*ab*"}, {u"1", u"*cd*"}}, 6, u"defau", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null key removes the whole section, so that no line or count of the previous case is
        // read along with this one's.
        ASSERT_TRUE(WritePrivateProfileStringW(u"C", nullptr, nullptr, file.c_str()));
        for (const auto& [key, value] : c.keys)
            SetProfile(file, u"C", key, value.c_str());
        WCHAR read[kLibraryCommentChars + 1] = u"untouched";
        // The function takes the size in bytes, not in characters, hence the multiplication.
        EXPECT_EQ(ReadCommentSection(u"C", u"default", read, c.outChars * sizeof(WCHAR), file.c_str()),
                  c.result);
        EXPECT_EQ(std::u16string(read), c.read);
    }
}

// A set file that was cut short, holds values that cannot be read, or was
// re-saved by another writer is recalled only with a notice that names the
// set and what it lacks or could not read as written.
TEST_F(LibraryFile, ADamagedSetIsNamedWithWhatItLacks) {
    context->Copies.current = 7;
    SaveSet(u"Weekly", u"");
    const std::string whole = Bytes(Path(u"Weekly"));
    // Also makes sure that the file holds the setting in exactly this form. The cases replace the
    // 8 characters of "Copies=7" from here and leave the line end in place.
    const size_t copies = whole.find("Copies=7\r\n");
    ASSERT_NE(copies, std::string::npos);
    struct Case {
        const char* what;
        std::string file;
        std::u16string named;    // empty: no notice
        bool copiesRead = false; // named, and still recalled with its copies
    };
    // The cut keeps 12 bytes from the start of the setting: the 10 of "Copies=7" with its line end
    // and 2 of the next line, so Copies is whole and what follows is lacking. The other spelling,
    // "copies = 7", is still read but named, whereas plain line feeds pass without notice.
    const Case cases[] = {
        {"whole", whole, u""},
        {"re-saved by a common profile writer", std::string(whole).replace(copies, 8, "copies = 7"),
         u"Copies", true},
        {"line feeds alone",
         [&] {
             std::string out;
             for (char c : whole)
                 if (c != '\r') out += c;
             return out;
         }(),
         u""},
        {"cut inside the settings", whole.substr(0, copies + 12), u"lpOrientation"},
        {"a number that does not parse", std::string(whole).replace(copies, 8, "Copies=abc"), u"Copies"},
        {"a number outside its list", std::string(whole).replace(copies, 8, "Copies=60000"), u"Copies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes are put down as they are; profile calls would not produce these cut or
        // re-spaced lines.
        ASSERT_NO_FATAL_FAILURE(machine::PutMachineFile(Path(u"Weekly"), c.file));
        w32test::ClearMessageBoxes();
        ASSERT_NE(Reopen(), nullptr);
        // Damage is no reason to drop the set: it is listed in every case, and only the notice
        // differs.
        ASSERT_EQ(library->count, 1) << "the set stays in the library";
        if (c.named.empty()) {
            EXPECT_TRUE(BoxTextsWithCaptions().empty());
            EXPECT_EQ(Entry(0)->settings->Copies.current, 7);
            continue;
        }
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        const std::u16string text = w32test::MessageBoxes()[0].text;
        EXPECT_NE(text.find(u"\"Weekly\""), std::u16string::npos);
        EXPECT_NE(text.find(c.named), std::u16string::npos) << std::string(text.begin(), text.end());
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21102");
        if (c.copiesRead) {
            EXPECT_EQ(Entry(0)->settings->Copies.current, 7);
        }
    }
}

TEST_F(LibraryFile, ApplyTakesTheEntryShownAtThePosition) {
    context->Copies.current = 2;
    SaveSet(u"Two", u"");
    context->Copies.current = 5;
    SaveSet(u"Five", u"");
    // The sets are shown in the order saved, so position 1 is "Five", and moving it up swaps the
    // two.
    ASSERT_EQ(MoveOrDeleteLibraryEntry(library, 1, kMoveEntryUp), 1); // "Five" is shown first
    ASSERT_EQ(std::u16string(Entry(0)->displayName), u"Five");
    BYTE* options = CreateRecallOptions();
    ASSERT_NE(options, nullptr);
    SetRecallOption(options, 0, 1); // copies with the document size
    // Neither 5 nor 2, so the first recall has to change it. The recall goes by the shown order:
    // position 0 is now the set that was saved second.
    context->Copies.current = 1;
    ASSERT_EQ(ApplyLibraryEntry(library, 0, context, options), 1);
    EXPECT_EQ(context->Copies.current, 5);
    ASSERT_EQ(ApplyLibraryEntry(library, 1, context, options), 1);
    EXPECT_EQ(context->Copies.current, 2);
    FreeRecallOptions(options);
}

// ---- The save dialog's copy ----------------------------------------------------

TEST_F(LibraryFile, PrivateSettingsAreResetBeforeASaveWithAWarning) {
    context->lpOutput->current = 1; // fax output
    context->Password_Check.current = 1;
    context->lpOverlay->current = 2;
    context->JobComb_Check.current = 1;
    context->lpOutputMethod->current = 3;

    int measured = 0;
    // With a null buffer only the length is worked out. The terminator is included, which is why
    // the text of the box plus 1 must equal it further down.
    BuildResetSettingsText(context, nullptr, &measured);
    EXPECT_EQ(context->lpOutput->current, 1) << "measuring changes nothing";

    UI_CONTEXT* copy = CloneSettingsForSave(library, context);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    const auto box = w32test::MessageBoxes()[0];
    EXPECT_EQ(box.caption, u"#21103");
    EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONWARNING));
    // A search from the end limited to position 0 tests whether the text begins with these parts;
    // what follows them is left open.
    EXPECT_EQ(box.text.rfind(u"#25719#25720#25722#25723#25724", 0), 0u)
        << std::string(box.text.begin(), box.text.end());
    EXPECT_EQ(int(box.text.size()) + 1, measured);

    // Every setting changed at the top is back to its plain value in the copy: the two checks from
    // 1 to 0, the overlay from 2 to 1, the output from 1 to 2 and the output method from 3 to 1.
    EXPECT_EQ(copy->Password_Check.current, 0);
    EXPECT_EQ(copy->JobComb_Check.current, 0);
    EXPECT_EQ(copy->lpOverlay->current, 1);
    EXPECT_EQ(copy->lpOutput->current, 2);
    EXPECT_EQ(copy->lpOutputMethod->current, 1);
    EXPECT_EQ(context->lpOutput->current, 1) << "the sheet keeps its settings";
    EXPECT_EQ(context->Password_Check.current, 1);
    const std::u16string working = copy->szWorkingFilePath;
    EXPECT_TRUE(FileExists(working));
    EXPECT_EQ(DeleteClonedSettings(library, copy), 1);
    EXPECT_FALSE(FileExists(working));

    // Settings without private parts are saved as they are, silently.
    context->lpOutput->current = 2;
    context->Password_Check.current = 0;
    context->lpOverlay->current = 1;
    EXPECT_EQ(HasPrivateOutputSettings(context), 0);
    w32test::ClearMessageBoxes();
    copy = CloneSettingsForSave(library, context);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    DeleteClonedSettings(library, copy);
}

// Whichever allocation fails while the save dialog prepares its copy, a copy
// that is made carries none of the private settings.
TEST_F(LibraryFile, PrivateSettingsAreResetWhateverAllocationFails) {
    context->lpOutput->current = 1;
    context->Password_Check.current = 1;
    context->lpOverlay->current = 2;
    int made = 0;
    // The loop does not stop at the first copy made, because a copy may come about although an
    // allocation failed, and those are the ones in question. Later rounds may ask for an
    // allocation that is never reached, and then simply check an ordinary copy.
    for (int n = 1; n <= 150; ++n) {
        SCOPED_TRACE(n);
        w32test::FailNth(w32test::Fault::Alloc, n);
        UI_CONTEXT* copy = CloneSettingsForSave(library, context);
        // Disarmed before the checks and the deletion, so that a fault not yet used up does not
        // strike there.
        w32test::FailNth(w32test::Fault::Alloc, 0);
        // Giving no copy at all is an acceptable answer to a failed allocation; only a copy with
        // private settings left in it is not.
        if (copy == nullptr) continue;
        ++made;
        EXPECT_EQ(copy->Password_Check.current, 0);
        EXPECT_EQ(copy->lpOverlay->current, 1);
        EXPECT_EQ(copy->lpOutput->current, 2);
        DeleteClonedSettings(library, copy);
    }
    // Without this the test would pass even if every round returned null and nothing had been
    // checked.
    EXPECT_GT(made, 0);
}

TEST_F(LibraryFile, SmallServices) {
    const std::u16string file = Path(u"Plain");
    SetProfile(file, u"S", u"k", u"v");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ClearReadOnly(file.c_str()), 1);
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(ClearReadOnly(Path(u"Missing").c_str()), 0);
    // SetEntryState works on any entry, in a library or not, and hands back the pointer it was
    // given, null included.
    LIBRARY_ENTRY entry{};
    EXPECT_EQ(SetEntryState(&entry, kEntryModified), &entry);
    EXPECT_EQ(entry.state, kEntryModified);
    EXPECT_EQ(SetEntryState(nullptr, kEntryModified), nullptr);
    // Without an entry the writers return 0 instead of writing a set.
    EXPECT_EQ(WriteLibraryEntry(library, nullptr, file.c_str()), 0);
    EXPECT_EQ(WriteDriverInfoSection(nullptr, file.c_str()), 0);
}

} // namespace
