// The settings library on an installed printer: its index under the user's
// key read back through the registry functions, its standard entries in the
// driver directory, the operations on entries, the identity checks with the
// migration and the conversion question, corrupt indexes and allocation
// faults.
#include "ui/support/library_entries.h"
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "ui/support/sheet_context.h"
#include "ui/support/message_boxes.h"

#include <w32/testing.h>

#include "settings/support/registry_readback.h"
#include "settings/ui_context.h"
#include "settings/ui_settings_text.h"
#include "ui/library/settings_library.h"

#include <string>
#include <vector>

namespace {

using machine::FileExists;

using settingstest::kDriverKeyPath;
using settingstest::ReadValue;
using settingstest::WriteDwordValue;
using settingstest::WriteTextValue;
using uitest::BoxTextsWithCaptions;

const std::u16string kBaseKey = kDriverKeyPath + u"QR-586 Sheet\\QR_UIPROFILE";
// The index is a subkey with Count, Turn and the File Info records below it. The identity, the
// remembered folders and the record of an unfinished save are values of the base key itself.
const std::u16string kIndexKey = kBaseKey + u"\\Locate Info";
const std::u16string kEarlierBaseKey =
    u"Software\\Tessaly\\TVPDL2 V\\Tessaly QR-586J\\Tessaly QR-586 TVPDL2 V\\QR_UIPROFILE";
const std::u16string kUserFolder = u"C:\\Settings";

// The values that tie a stored index to a driver. The driver's own version number is not among
// them: WriteIdentity writes 1028 for each identity, so the cases here differ only in these
// fields.
struct Identity {
    std::u16string manufacturer, product, system, model, version;
    DWORD libraryVersion;
};
// What an opening is expected to leave under the base key. WriteSettingsFile also puts these texts
// into the files it makes, so that the library accepts them as its own.
const Identity kCurrent = {u"TESSALY VARROW",  u"TESSALY VARROW TVPDL Driver",
                           u"MS Windows 2000", u"TESSALY VARROW QR-586 TVPDL2 V",
                           u"04.04",           1};
// The names differ from kCurrent in more than letter case, so a comparison that ignores case still
// tells the two apart; only the version and the library version agree.
const Identity kEarlier = {
    u"Tessaly", u"Tessaly TVPDL Driver", u"MS Windows NT/2000/XP", u"Tessaly QR-586 TVPDL2 V", u"04.04", 1};

// One row of an index, in display order.
struct Row {
    // The stem comes without its extension, which the helpers set to vsf. The type is 0 for the
    // standard entries and 1 for ordinary user entries.
    std::u16string folder, stem;
    DWORD type;
};

std::u16string Digits(long n) {
    std::string d = std::to_string(n);
    return std::u16string(d.begin(), d.end());
}

// Record keys have two digits, so slot 2 is "File Info 02" and slot 24 is "File Info 24". The
// value names under Turn are not padded.
std::u16string FileInfoKey(const std::u16string& indexKey, long slot) {
    return indexKey + (slot < 10 ? u"\\File Info 0" : u"\\File Info ") + Digits(slot);
}

// Stores the identity an opening compares with its own. Tests write it together with WriteIndex,
// because an index under a differing identity is replaced or converted instead of simply read.
void WriteIdentity(const std::u16string& base, const Identity& id) {
    WriteTextValue(base, u"Manufacture", id.manufacturer);
    WriteTextValue(base, u"Product", id.product);
    WriteTextValue(base, u"System", id.system);
    WriteTextValue(base, u"Model", id.model);
    WriteTextValue(base, u"Version", id.version);
    WriteDwordValue(base, u"DrvVersion", 1028);
    WriteDwordValue(base, u"UsetVersion", id.libraryVersion);
}

// An index whose display position i names slot i.
void WriteIndex(const std::u16string& base, const std::vector<Row>& rows) {
    // Only writes, and clears nothing: if a longer index stood here before, its extra positions
    // and records stay in the registry beyond the new count.
    const std::u16string index = base + u"\\Locate Info";
    WriteDwordValue(index + u"\\Count", u"count", static_cast<DWORD>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        WriteDwordValue(index + u"\\Turn", Digits(long(i)), DWORD(i));
        const std::u16string info = FileInfoKey(index, long(i));
        WriteTextValue(info, u"Name", rows[i].stem);
        WriteTextValue(info, u"Extent", u"vsf");
        WriteTextValue(info, u"Path", rows[i].folder);
        WriteDwordValue(info, u"File Type", rows[i].type);
    }
}

// The stems the stored index lists, in display order.
std::vector<std::u16string> IndexStems() {
    std::vector<std::u16string> stems;
    DWORD count = ReadValue(kIndexKey + u"\\Count", u"count").Dword();
    // The limit of 30 ends the loop even if the stored count is damaged, as with the 0xFFFFFFFF
    // that one test writes.
    for (DWORD i = 0; i < count && i < 30; ++i) {
        // A position leads to a slot, and the slot to its record: with Turn value "1" set to 2,
        // the second stem comes from "File Info 02".
        DWORD slot = ReadValue(kIndexKey + u"\\Turn", Digits(long(i))).Dword();
        stems.push_back(ReadValue(FileInfoKey(kIndexKey, long(slot)), u"Name").Text());
    }
    return stems;
}

// The in-memory counterpart of IndexStems. It goes through displayOrder because an entry's slot
// need not equal its position once entries have been moved. Tests compare both lists to see that
// library and registry agree.
std::vector<std::u16string> Stems(SETTINGS_LIBRARY* library) {
    std::vector<std::u16string> stems;
    for (LONG i = 0; i < library->count; ++i)
        stems.push_back(library->slots[library->displayOrder[i]]->stem);
    return stems;
}

std::vector<std::u16string> StandardStems(std::initializer_list<int> indexes) {
    std::vector<std::u16string> stems;
    for (int i : indexes)
        stems.push_back(u"V586QB3" + Digits(i));
    return stems;
}

// A settings file as the library knows it: the sheet's settings, its
// attributes, display name and the identity of this driver.
void WriteSettingsFile(UI_CONTEXT* sheet, const std::u16string& folder, const std::u16string& stem,
                       int attributes) {
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller goes on
    // with a file that may be incomplete.
    const std::u16string path = folder + u"\\" + stem + u".vsf";
    uitest::WriteSheetSettings(sheet, path);
    // The display name is stored between asterisks, *Report* for the stem Report, whereas the
    // driver values below are written bare.
    ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name", (u"*" + stem + u"*").c_str(),
                                           path.c_str()));
    const std::u16string info = u"QR_SETTING LIBRARY DRIVERINFO";
    const std::pair<const char16_t*, std::u16string> values[] = {{u"manufacture", kCurrent.manufacturer},
                                                                 {u"product", kCurrent.product},
                                                                 {u"system", kCurrent.system},
                                                                 {u"model", kCurrent.model},
                                                                 {u"version", kCurrent.version},
                                                                 {u"attributes", Digits(attributes)}};
    for (const auto& [key, value] : values)
        ASSERT_TRUE(WritePrivateProfileStringW(info.c_str(), key, value.c_str(), path.c_str()));
}

class SettingsLibrary : public uitest::LibraryTest {
  protected:
    // The base SetUp has to run first, since it provides the context from which the driver
    // directory is read. The user folder must exist before any settings file is put into it.
    void SetUp() override {
        uitest::LibraryTest::SetUp();
        CreateDirectoryW(kUserFolder.c_str(), nullptr);
        driverDir = context->szDriverDirectory;
    }
    // A fresh machine and context for the next case of a table, the library
    // closed.
    void Restart() {
        // The library is closed while the context it was opened with still exists, and the pointer
        // is cleared so that nothing closes it a second time. Files and registry values start
        // anew, so a case must seed its own after this call, not before.
        CloseSettingsLibrary(library);
        library = nullptr;
        TearDown();
        SetUp();
    }

    // The default attribute 1 makes a user file; the standard files pass 0. The import test
    // depends on that difference, as it refuses a file marked 0.
    void MakeSettingsFile(const std::u16string& folder, const std::u16string& stem, int attributes = 1) {
        WriteSettingsFile(context, folder, stem, attributes);
    }
    void SeedStandardFiles(std::initializer_list<int> indexes = {0, 1, 2, 3}) {
        for (int i : indexes)
            MakeSettingsFile(driverDir, u"V586QB3" + Digits(i), 0);
    }
    // Rows for all four standard files, whether or not they were made. Call it after SetUp or
    // Restart, which set driverDir.
    std::vector<Row> StandardRows() {
        std::vector<Row> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back({driverDir, u"V586QB3" + Digits(i), 0});
        return rows;
    }
    std::u16string driverDir;
};

// ---- Opening ----------------------------------------------------------------

TEST_F(SettingsLibrary, FirstOpeningWritesIdentityAndSeedsStandardEntries) {
    // Only the files are prepared, and nothing is written to the registry, so identity and index
    // found afterwards must come from the opening itself.
    SeedStandardFiles();
    ASSERT_NE(Reopen(), nullptr);
    EXPECT_EQ(Stems(library), StandardStems({0, 1, 2, 3}));
    for (LONG i = 0; i < 4; ++i)
        EXPECT_EQ(library->slots[i]->attributes, kEntryStandard);

    EXPECT_EQ(ReadValue(kBaseKey, u"Manufacture").Text(), kCurrent.manufacturer);
    EXPECT_EQ(ReadValue(kBaseKey, u"Product").Text(), u"TESSALY VARROW TVPDL Driver");
    EXPECT_EQ(ReadValue(kBaseKey, u"System").Text(), u"MS Windows 2000");
    EXPECT_EQ(ReadValue(kBaseKey, u"Model").Text(), u"TESSALY VARROW QR-586 TVPDL2 V");
    EXPECT_EQ(ReadValue(kBaseKey, u"Version").Text(), u"04.04");
    // The type is checked apart from the number, because an index whose count is stored as text is
    // treated as damaged.
    EXPECT_EQ(ReadValue(kBaseKey, u"DrvVersion").type, DWORD(REG_DWORD));
    EXPECT_EQ(ReadValue(kBaseKey, u"DrvVersion").Dword(), 1028u);
    EXPECT_EQ(ReadValue(kBaseKey, u"UsetVersion").Dword(), 1u);

    EXPECT_EQ(ReadValue(kIndexKey + u"\\Count", u"count").type, DWORD(REG_DWORD));
    EXPECT_EQ(IndexStems(), StandardStems({0, 1, 2, 3}));
    // The third record stands for the others. It must hold stem, extension and folder separately,
    // as WriteIndex lays them out, or the indexes seeded by the other tests would not match what
    // the library writes.
    const std::u16string info = FileInfoKey(kIndexKey, 2);
    EXPECT_EQ(ReadValue(info, u"Name").type, DWORD(REG_SZ));
    EXPECT_EQ(ReadValue(info, u"Extent").Text(), u"vsf");
    EXPECT_EQ(ReadValue(info, u"Path").Text(), driverDir);
    EXPECT_EQ(ReadValue(info, u"File Type").type, DWORD(REG_DWORD));
    EXPECT_EQ(ReadValue(info, u"File Type").Dword(), 0u);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
}

TEST_F(SettingsLibrary, StandardEntriesWithoutTheirFilesLeaveTheIndex) {
    // Files 0 and 2 are missing. Both the list in memory and the stored index must shrink to the
    // two that exist, even when only headers are loaded.
    SeedStandardFiles({1, 3});
    ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
    EXPECT_EQ(Stems(library), StandardStems({1, 3}));
    EXPECT_EQ(IndexStems(), StandardStems({1, 3}));
}

TEST_F(SettingsLibrary, NullContextOrUnreadablePrinterGivesNoLibrary) {
    EXPECT_EQ(OpenSettingsLibrary(nullptr, nullptr), nullptr);
    // The handle is put back after the failed opening, so that the rest of the fixture finds the
    // context as it was set up.
    HANDLE saved = context->hPrinter;
    context->hPrinter = nullptr;
    EXPECT_EQ(OpenSettingsLibrary(nullptr, context), nullptr);
    context->hPrinter = saved;
    // Closing null is harmless and returns 0. The fault tests rely on this, as they close the
    // result of an opening that may have failed.
    EXPECT_EQ(CloseSettingsLibrary(nullptr), 0);
}

// ---- Operations on entries --------------------------------------------------

TEST_F(SettingsLibrary, AddMoveCommentDeleteAndReadBackAfterReopening) {
    SeedStandardFiles();
    ASSERT_NE(Reopen(), nullptr);
    // The files of the new entries exist already, so that the reopened
    // library finds them whatever the save could write.
    MakeSettingsFile(kUserFolder, u"Report");
    MakeSettingsFile(kUserFolder, u"Draft");
    ASSERT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"Report", u"weekly"), 1);
    ASSERT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"Draft", u""), 1);
    ASSERT_EQ(library->count, 6);
    // The four standard entries take positions 0 to 3, so Report stands at 4 and Draft at 5.
    LIBRARY_ENTRY* report = library->slots[library->displayOrder[4]];
    EXPECT_EQ(report->state, kEntryNew);
    EXPECT_EQ(report->attributes, kEntryUser);
    EXPECT_EQ(std::u16string(report->comment), u"weekly");
    EXPECT_EQ(report->versionNumber, 1028);
    EXPECT_NE(report->settings, nullptr);

    // Adding the same path again replaces the entry in its place.
    ASSERT_EQ(AddLibraryEntryFromCurrent(library, context, u"c:\\SETTINGS", u"Report", u"monthly"), 1);
    // The folder was given as c:\SETTINGS this time, so the path must match without regard to
    // letter case; otherwise there would be a seventh entry. The entry is looked up again, because
    // replacing it may have put another object into the slot.
    EXPECT_EQ(library->count, 6);
    EXPECT_EQ(std::u16string(library->slots[library->displayOrder[4]]->comment), u"monthly");

    // Draft moves to the top; moving the first up or the last down does nothing.
    for (int i = 5; i > 0; --i)
        ASSERT_EQ(MoveOrDeleteLibraryEntry(library, i, kMoveEntryUp), 1);
    // Draft now stands at 0 and V586QB33 at 5 - 1 = 4, with Report last at 5. Position 6 lies past
    // the end and 4 is no accepted operation; these calls return 0 and must leave the order alone.
    EXPECT_EQ(MoveOrDeleteLibraryEntry(library, 0, kMoveEntryUp), 0);
    EXPECT_EQ(MoveOrDeleteLibraryEntry(library, 5, kMoveEntryDown), 0);
    EXPECT_EQ(MoveOrDeleteLibraryEntry(library, 6, kMoveEntryDown), 0);
    EXPECT_EQ(MoveOrDeleteLibraryEntry(library, 1, 4), 0);
    ASSERT_EQ(MoveOrDeleteLibraryEntry(library, 4, kMoveEntryDown), 1); // V586QB33 below Report

    // Comments: a change marks the entry; the same text does not.
    LIBRARY_ENTRY* draft = library->slots[library->displayOrder[0]];
    // Draft was just added and is still marked new, so the state is set back by hand; only then
    // can the test see whether a comment changes it.
    draft->state = kEntryUnchanged;
    EXPECT_EQ(SetLibraryEntryComment(library, 0, u""), 1);
    EXPECT_EQ(draft->state, kEntryUnchanged);
    EXPECT_EQ(SetLibraryEntryComment(library, 0, u"line 1\r\nline 2"), 1);
    EXPECT_EQ(draft->state, kEntryModified);
    EXPECT_EQ(std::u16string(draft->comment), u"line 1\r\nline 2");
    EXPECT_EQ(SetLibraryEntryComment(library, 6, u"x"), 0);
    EXPECT_EQ(SetLibraryEntryComment(library, 0, nullptr), 0);

    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    // The order after both moves: Draft went from 5 to 0, pushing the others down by one, and then
    // V586QB33 at 4 changed places with Report at 5.
    const std::vector<std::u16string> order = {u"Draft",    u"V586QB30", u"V586QB31",
                                               u"V586QB32", u"Report",   u"V586QB33"};
    EXPECT_EQ(IndexStems(), order);
    // Draft was added last but is stored as record 0, the place of the entry shown first.
    const std::u16string draftInfo = FileInfoKey(kIndexKey, 0);
    EXPECT_EQ(ReadValue(draftInfo, u"Path").Text(), kUserFolder);
    EXPECT_EQ(ReadValue(draftInfo, u"File Type").Dword(), 1u);

    ASSERT_NE(Reopen(), nullptr);
    EXPECT_EQ(Stems(library), order);

    // A standard entry stays; a user entry leaves the library, its file stays.
    w32test::ClearMessageBoxes();
    // Position 1 is V586QB30, a standard entry, which is refused with a message. Position 4 is
    // Report, a user entry, which goes without one.
    EXPECT_EQ(MoveOrDeleteLibraryEntry(library, 1, kDeleteEntry), 0);
    EXPECT_EQ(BoxTextsWithCaptions(), std::vector<std::u16string>{u"#25703/#21105"});
    ASSERT_EQ(MoveOrDeleteLibraryEntry(library, 4, kDeleteEntry), 1);
    EXPECT_EQ(library->count, 5);
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Report.vsf"));
    // The deletion is saved before reopening, so the shorter list must come from the stored index
    // and not from the library object in memory.
    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    ASSERT_NE(Reopen(), nullptr);
    const std::vector<std::u16string> left = {u"Draft", u"V586QB30", u"V586QB31", u"V586QB32", u"V586QB33"};
    EXPECT_EQ(Stems(library), left);
    EXPECT_EQ(IndexStems(), left);
}

TEST_F(SettingsLibrary, AddIsRefusedWhereNothingCanBeWritten) {
    // No standard files were seeded, so the library opens empty. The count of 0 at the end then
    // shows that none of the refused calls left an entry behind.
    ASSERT_NE(Reopen(), nullptr);
    // A stale probe file makes the folder count as not writable.
    const std::u16string probe = kUserFolder + u"\\ruvruv24.tmp";
    // The probe file is created beforehand and closed at once. Its mere existence, not a lock on
    // it, is what makes the folder count as not writable.
    HANDLE stale =
        CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stale, INVALID_HANDLE_VALUE);
    CloseHandle(stale);
    EXPECT_EQ(IsFolderWritable(context, kUserFolder.c_str()), 0);
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"Report", u""), 0);
    EXPECT_EQ(BoxTextsWithCaptions(), std::vector<std::u16string>{u"#25705/#21103"});
    DeleteFileW(probe.c_str());
    EXPECT_EQ(IsFolderWritable(context, kUserFolder.c_str()), 1);
    // A successful check has to remove its own probe file; left behind, it would make the next
    // check of the same folder fail.
    EXPECT_FALSE(FileExists(probe));

    // A read-only file of that name.
    MakeSettingsFile(kUserFolder, u"Locked");
    const std::u16string locked = kUserFolder + u"\\Locked.vsf";
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(IsLibraryTargetReadOnly(context, kUserFolder.c_str(), u"Locked", u"vsf"), 1);
    // A file that does not exist is not read-only, so a new name in a writable folder is not held
    // back by this check.
    EXPECT_EQ(IsLibraryTargetReadOnly(context, kUserFolder.c_str(), u"Other", u"vsf"), 0);
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"Locked", u""), 0);
    // Missing arguments and a name longer than a stem: nothing added.
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, u"", u"Report", u""), 0);
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"", u""), 0);
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(),
                                         std::u16string(41, u'x').c_str(), u""),
              0);
    EXPECT_EQ(library->count, 0);
}

TEST_F(SettingsLibrary, RenameChecksOtherStemsAndKeepsTheOldNameWhenTheFileCannotBeWritten) {
    SeedStandardFiles();
    MakeSettingsFile(kUserFolder, u"Report");
    const std::u16string path = kUserFolder + u"\\Report.vsf";
    // The read-only attribute makes the later rename fail at the file, after the name itself has
    // passed the check against the other stems.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    std::vector<Row> rows = StandardRows();
    rows.push_back({kUserFolder, u"Report", 1});
    WriteIdentity(kBaseKey, kCurrent);
    WriteIndex(kBaseKey, rows);
    ASSERT_NE(Reopen(), nullptr);
    ASSERT_EQ(library->count, 5);
    // The index says type 1 for Report. The opening turns it into the read-only kind because of
    // the attribute on the file.
    EXPECT_EQ(library->slots[4]->attributes, kEntryUserReadOnly);

    EXPECT_EQ(RenameLibraryEntry(library, 4, u"Report"), 1); // the same text: nothing to do
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    // The stem of the first standard entry in lower case: stems collide without regard to case,
    // and also across folders, since that entry lives in the driver directory.
    EXPECT_EQ(RenameLibraryEntry(library, 4, u"v586qb30"), 0); // another entry's stem
    EXPECT_EQ(RenameLibraryEntry(library, 4, u"Weekly"), 0);   // the file cannot be written
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{u"#25704/#21105", u"#25704/#21105"}));
    // Stem and display name are changed together or not at all, so the failed write must leave
    // both at the old text.
    EXPECT_EQ(std::u16string(library->slots[4]->stem), u"Report");
    EXPECT_EQ(std::u16string(library->slots[4]->displayName), u"Report");
    EXPECT_EQ(RenameLibraryEntry(library, 5, u"Weekly"), 0);
    EXPECT_EQ(RenameLibraryEntry(library, 4, u""), 0);

    // The save succeeds although Report's file is still read-only, and after reopening the entry
    // has its old stem.
    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    ASSERT_NE(Reopen(), nullptr);
    EXPECT_EQ(Stems(library).back(), u"Report");
}

// The record of an index change as a save writes it beside the index before
// its first write: each text as its length in characters (a WORD) and the
// characters; the index key, the remembered folder's value name and text,
// the count, then each record's folder, stem, extension and attributes.
std::vector<BYTE> IndexChangeRecord(const std::u16string& indexKey, const std::u16string& folder,
                                    const std::vector<Row>& rows) {
    std::vector<BYTE> out;
    auto put = [&out](const std::u16string& text) {
        // The length counts characters without a terminator, and the characters follow as two
        // bytes each: "vsf" becomes the WORD 3 and six bytes, eight in all.
        const WORD length = WORD(text.size());
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&length),
                   reinterpret_cast<const BYTE*>(&length) + 2);
        out.insert(out.end(), reinterpret_cast<const BYTE*>(text.data()),
                   reinterpret_cast<const BYTE*>(text.data() + text.size()));
    };
    put(indexKey);
    put(u"UsetEdit LoadFile");
    put(folder);
    // Numbers are stored as decimal text like any other field. Five rows give length 1 and the
    // character 5, not a binary count.
    put(Digits(long(rows.size())));
    for (const Row& row : rows) {
        put(row.folder);
        put(row.stem);
        put(u"vsf");
        put(Digits(row.type));
    }
    return out;
}

// A save ended part-way (the program killed) leaves its record of the index
// change: the next opening finishes the index and the remembered folder from
// a whole record, and drops one cut short or of another index.
TEST_F(SettingsLibrary, OpeningFinishesTheIndexChangeASaveLeft) {
    struct Case {
        const char* what;
        std::u16string indexKey;
        size_t cut; // bytes taken from the record's end
        bool finished;
    } cases[] = {
        {"whole", kIndexKey, 0, true},
        {"cut short", kIndexKey, 3, false},
        {"of another index", kIndexKey + u"2", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SeedStandardFiles();
        MakeSettingsFile(kUserFolder, u"Report");
        // This opening writes an index with the four standard entries, which stands for the state
        // before the interrupted save. The record built below names a fifth row, so a finished
        // change can be told from a dropped one.
        ASSERT_NE(Reopen(), nullptr);
        const std::vector<std::u16string> before = IndexStems();
        std::vector<Row> rows = StandardRows();
        rows.push_back({kUserFolder, u"Report", 1});
        std::vector<BYTE> record = IndexChangeRecord(c.indexKey, u"C:\\Picked", rows);
        // Row type 1 ends the record with four bytes, a length of 1 and one character. Taking 3
        // away leaves half of that length field, so all the fields before it are whole and only
        // the very last is broken.
        record.resize(record.size() - c.cut);
        settingstest::WriteValue(kBaseKey, u"Locate Info Storing", REG_BINARY, record.data(),
                                 DWORD(record.size()));
        ASSERT_NE(Reopen(), nullptr);
        std::vector<std::u16string> after = before;
        if (c.finished) after.push_back(u"Report");
        EXPECT_EQ(IndexStems(), after);
        EXPECT_EQ(Stems(library), after);
        EXPECT_EQ(ReadValue(kBaseKey, u"UsetEdit LoadFile").Text(), c.finished ? u"C:\\Picked" : u"");
        // Type 0 means that the value is gone. That holds for the dropped records as well, so a
        // useless one is not examined again at each opening.
        EXPECT_EQ(ReadValue(kBaseKey, u"Locate Info Storing").type, 0u) << "the record goes";
    }
}

TEST_F(SettingsLibrary, ImportRegistersAFileOnce) {
    SeedStandardFiles();
    ASSERT_NE(Reopen(), nullptr);
    const std::u16string other = u"C:\\Other";
    CreateDirectoryW(other.c_str(), nullptr);
    MakeSettingsFile(kUserFolder, u"Report");
    MakeSettingsFile(other, u"REPORT");
    MakeSettingsFile(other, u"Installed", 0);

    struct Case {
        std::u16string folder, stem;
        int result;
        std::u16string notice; // empty: none
    };
    // The cases share one library and their order matters: the first registers Report, and only
    // then does the second collide with its stem.
    const Case cases[] = {
        {kUserFolder, u"Report", 1, u""},
        {other, u"REPORT", 0, u"#25765/#21105"},    // the stem of an entry, in another folder
        {other, u"Installed", 0, u"#25707/#21106"}, // a standard file
        {other, u"Missing", 0, u"#25706/#21106"},   // no such file
        {other, u"", 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stem.begin(), c.stem.end()));
        // Messages of the case before are cleared, so the comparison below sees only those of this
        // import.
        w32test::ClearMessageBoxes();
        EXPECT_EQ(ImportLibraryFile(library, c.folder.c_str(), c.stem.c_str(), u"vsf"), c.result);
        EXPECT_EQ(BoxTextsWithCaptions(),
                  c.notice.empty() ? std::vector<std::u16string>{} : std::vector{c.notice});
    }
    EXPECT_EQ(Stems(library).back(), u"Report");
    EXPECT_EQ(library->count, 5);
    // Folder, stem and extension together name the entry, and the upper-case forms find it as
    // well.
    EXPECT_EQ(LibraryEntryExists(library, kUserFolder.c_str(), u"REPORT", u"VSF"), 1);
    EXPECT_EQ(LibraryEntryExists(library, other.c_str(), u"Installed", u"vsf"), 1); // the file exists
    EXPECT_EQ(LibraryEntryExists(library, other.c_str(), u"Nothing", u"vsf"), 0);
}

TEST_F(SettingsLibrary, AFullLibraryTakesNoFurtherEntry) {
    std::vector<Row> rows;
    for (int i = 0; i < kLibraryMaxEntries; ++i) {
        MakeSettingsFile(kUserFolder, u"Set" + Digits(i));
        rows.push_back({kUserFolder, u"Set" + Digits(i), 1});
    }
    WriteIdentity(kBaseKey, kCurrent);
    WriteIndex(kBaseKey, rows);
    ASSERT_NE(Reopen(), nullptr);
    // Guards the refusals below: they mean something only if every record was accepted and the
    // library is really full.
    ASSERT_EQ(library->count, kLibraryMaxEntries);
    // The file exists and is a proper user file, so nothing but the full library can be the reason
    // for refusing it. Neither call shows a message.
    MakeSettingsFile(kUserFolder, u"Extra");
    EXPECT_EQ(ImportLibraryFile(library, kUserFolder.c_str(), u"Extra", u"vsf"), 0);
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"Extra", u""), 0);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
}

// ---- Corrupt indexes ----------------------------------------------------------

// A damaged index is never rewritten away: every record whose file exists
// stays (records no position names come after the others), the user is told
// once, and the save leaves a whole index that the next opening takes
// silently.
TEST_F(SettingsLibrary, DamagedIndexesKeepTheirEntriesAndAreReportedOnce) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and work only with
        // constants of this file.
        void (*corrupt)();
        std::vector<std::u16string> stems; // what the opening keeps
        bool reported;
    };
    // Each case damages the index A, B, C, in which position i names slot i. With position 1 sent
    // to slot 99, no position names slot 1, so B moves behind the others: A, C, B. With position 0
    // negative, it is A that goes last: B, C, A.
    const Case cases[] = {
        {"count 26", [] { WriteDwordValue(kIndexKey + u"\\Count", u"count", 26); }, {u"A", u"B", u"C"}, true},
        {"count 0xFFFFFFFF",
         [] { WriteDwordValue(kIndexKey + u"\\Count", u"count", 0xFFFFFFFF); },
         {u"A", u"B", u"C"},
         true},
        {"count as text",
         [] { WriteTextValue(kIndexKey + u"\\Count", u"count", u"3"); },
         {u"A", u"B", u"C"},
         true},
        {"count missing",
         [] { RegDeleteKeyW(HKEY_CURRENT_USER, (kIndexKey + u"\\Count").c_str()); },
         {u"A", u"B", u"C"},
         true},
        {"turn beyond the slots",
         [] { WriteDwordValue(kIndexKey + u"\\Turn", u"1", 99); },
         {u"A", u"C", u"B"},
         true},
        {"negative turn",
         [] { WriteDwordValue(kIndexKey + u"\\Turn", u"0", 0xFFFFFFFF); },
         {u"B", u"C", u"A"},
         true},
        {"one slot named twice",
         [] { WriteDwordValue(kIndexKey + u"\\Turn", u"2", 0); },
         {u"A", u"B", u"C"},
         true},
        {"a position without its record",
         [] { RegDeleteKeyW(HKEY_CURRENT_USER, FileInfoKey(kIndexKey, 1).c_str()); },
         {u"A", u"C"},
         true},
        // Records whose file cannot be named lose their entry, as a file
        // that was moved away does.
        {"name longer than a stem",
         [] { WriteTextValue(FileInfoKey(kIndexKey, 1), u"Name", std::u16string(41, u'B')); },
         {u"A", u"C"},
         false},
        {"name without terminator",
         [] {
             HKEY key;
             RegOpenKeyExW(HKEY_CURRENT_USER, FileInfoKey(kIndexKey, 2).c_str(), 0, KEY_ALL_ACCESS, &key);
             // Two bytes hold the letter C alone, without the terminator that a registry string
             // normally counts in its length. The entry must still open under its name.
             RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"C"), 2);
             RegCloseKey(key);
         },
         {u"A", u"B", u"C"},
         false},
        {"path as a number",
         [] { WriteDwordValue(FileInfoKey(kIndexKey, 0), u"Path", 7); },
         {u"B", u"C"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        for (const char16_t* stem : {u"A", u"B", u"C"})
            MakeSettingsFile(kUserFolder, stem);
        WriteIdentity(kBaseKey, kCurrent);
        // Written after Restart and before the damage, so that each case starts from the same
        // whole index.
        WriteIndex(kBaseKey, {{kUserFolder, u"A", 1}, {kUserFolder, u"B", 1}, {kUserFolder, u"C", 1}});
        c.corrupt();
        w32test::ClearMessageBoxes();
        library = CreateSettingsLibrary(nullptr, context, kLoadHeadersOnly);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(Stems(library), c.stems);
        // The stored index must match at once, without a save: the opening itself writes back what
        // it kept.
        EXPECT_EQ(IndexStems(), c.stems);
        EXPECT_EQ(w32test::MessageBoxes().size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21102");
        }
        // Once written whole, the index opens without a word.
        w32test::ClearMessageBoxes();
        // Runs for all the cases, also those that were not reported, because a record dropped
        // silently must not cause a message later either.
        ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
        EXPECT_EQ(Stems(library), c.stems);
        EXPECT_TRUE(BoxTextsWithCaptions().empty());
    }
}

// A set file that cannot be read at the opening (its driver identity
// unreadable, or held open by another program without sharing) is reported
// once and keeps its index record in its place through every save, so that
// the set comes back where it stood when the file can be read again; its
// file is not written over, and no other set takes its name.
TEST_F(SettingsLibrary, AnUnreadableSetKeepsItsPlaceInTheIndex) {
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "held open" : "no driver identity");
        // The two passes share one machine, so the files of the first are removed by hand,
        // including D, which that pass adds.
        for (const char16_t* stem : {u"A", u"B", u"C", u"D"})
            DeleteFileW((kUserFolder + u"\\" + stem + u".vsf").c_str());
        for (const char16_t* stem : {u"A", u"B", u"C"})
            MakeSettingsFile(kUserFolder, stem);
        WriteIdentity(kBaseKey, kCurrent);
        WriteIndex(kBaseKey, {{kUserFolder, u"A", 1}, {kUserFolder, u"B", 1}, {kUserFolder, u"C", 1}});
        const std::u16string unreadable = kUserFolder + u"\\B.vsf";
        HANDLE held = INVALID_HANDLE_VALUE;
        if (heldOpen) {
            // Share mode 0 keeps other opens of the file out as long as this handle lives, which
            // is until the handle is closed near the end of the pass.
            held = CreateFileW(unreadable.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY DRIVERINFO", u"manufacture", u"",
                                                   unreadable.c_str()));
        }

        w32test::ClearMessageBoxes();
        ASSERT_NE(Reopen(), nullptr);
        EXPECT_EQ(Stems(library), (std::vector<std::u16string>{u"A", u"C"}));
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_NE(w32test::MessageBoxes()[0].text.find(unreadable), std::u16string::npos);
        // The library lists two sets while the index keeps three records. Writing the index from
        // the listed entries alone would lose B.
        EXPECT_EQ(IndexStems(), (std::vector<std::u16string>{u"A", u"B", u"C"}));

        // Its file is not written over, and no other set is renamed to it.
        w32test::ClearMessageBoxes();
        EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"B", u""), 0);
        // Position 1 is C here, because B is not listed. Together with the refused add this makes
        // the two messages counted below.
        EXPECT_EQ(RenameLibraryEntry(library, 1, u"B"), 0);
        EXPECT_EQ(w32test::MessageBoxes().size(), 2u);

        // A save of the library keeps the record in its place, also when the
        // set before it goes; the library counts it.
        ASSERT_EQ(AddLibraryEntryFromCurrent(library, context, kUserFolder.c_str(), u"D", u""), 1);
        // Removes A, the set that stood before the unreadable one, so B's record has to move from
        // place 1 to place 0 and still come before C.
        ASSERT_EQ(MoveOrDeleteLibraryEntry(library, 0, kDeleteEntry), 1);
        ASSERT_EQ(SaveSettingsLibrary(library), 1);
        EXPECT_EQ(IndexStems(), (std::vector<std::u16string>{u"B", u"C", u"D"}));
        // Two listed sets, C and D, and the kept record of B make 3.
        EXPECT_EQ(LibraryRecordCount(library), 3);

        // Readable again, the set is listed in its place.
        if (heldOpen) {
            CloseHandle(held);
        } else {
            ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY DRIVERINFO", u"manufacture",
                                                   kCurrent.manufacturer.c_str(), unreadable.c_str()));
        }
        w32test::ClearMessageBoxes();
        ASSERT_NE(Reopen(), nullptr);
        // B comes back in front, where its record was kept, and not at the end like a newly added
        // set.
        EXPECT_EQ(Stems(library), (std::vector<std::u16string>{u"B", u"C", u"D"}));
        EXPECT_TRUE(BoxTextsWithCaptions().empty());
    }
}

// ---- Identity, migration and conversion ---------------------------------------

TEST_F(SettingsLibrary, AForeignIndexIsReplacedByTheStandardIndex) {
    struct Case {
        const char* what;
        Identity identity;
    };
    // Each identity changes a single field of the current one, so a case shows that this field
    // alone decides.
    Identity otherModel = kCurrent;
    otherModel.model = u"TESSALY VARROW QR-999 TVPDL2 V";
    Identity otherLibrary = kCurrent;
    otherLibrary.libraryVersion = 2;
    Identity lowerCase = kCurrent;
    lowerCase.manufacturer = u"tessaly varrow";
    const Case cases[] = {{"other model", otherModel}, {"library version 2", otherLibrary}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        SeedStandardFiles();
        MakeSettingsFile(kUserFolder, u"Mine");
        WriteIdentity(kBaseKey, c.identity);
        WriteIndex(kBaseKey, {{kUserFolder, u"Mine", 1}});
        ASSERT_NE(Reopen(), nullptr);
        // Mine has a valid file, so it is missing only because the whole index was taken for
        // another driver's.
        EXPECT_EQ(Stems(library), StandardStems({0, 1, 2, 3}));
        EXPECT_EQ(ReadValue(kBaseKey, u"Model").Text(), kCurrent.model);
        EXPECT_EQ(ReadValue(kBaseKey, u"UsetVersion").Dword(), 1u);
        EXPECT_TRUE(BoxTextsWithCaptions().empty());
    }
    // Letter case does not matter.
    Restart();
    // No standard files are seeded this time. Had the index been replaced, the library would be
    // empty, so finding Mine proves that the identity was accepted.
    MakeSettingsFile(kUserFolder, u"Mine");
    WriteIdentity(kBaseKey, lowerCase);
    WriteIndex(kBaseKey, {{kUserFolder, u"Mine", 1}});
    ASSERT_NE(Reopen(), nullptr);
    EXPECT_EQ(Stems(library), std::vector<std::u16string>{u"Mine"});
}

TEST_F(SettingsLibrary, TheEarlierIndexIsTakenOverOnce) {
    Identity mixed = kEarlier;
    // An earlier identity that already carries the current product name has to be taken over too.
    mixed.product = kCurrent.product;
    for (const Identity& identity : {kEarlier, mixed}) {
        Restart();
        SeedStandardFiles();
        MakeSettingsFile(kUserFolder, u"Old");
        std::vector<Row> rows = {{kUserFolder, u"Old", 1}};
        // The user entry goes before the four standard ones, so a takeover that put standard
        // entries first would show in the order.
        for (const Row& row : StandardRows())
            rows.push_back(row);
        // Only the earlier key is filled; after Restart the current one has neither identity nor
        // index, which is the state in which the takeover happens.
        WriteIdentity(kEarlierBaseKey, identity);
        WriteIndex(kEarlierBaseKey, rows);
        ASSERT_NE(Reopen(), nullptr);
        const std::vector<std::u16string> stems = {u"Old", u"V586QB30", u"V586QB31", u"V586QB32",
                                                   u"V586QB33"};
        EXPECT_EQ(Stems(library), stems);
        EXPECT_EQ(IndexStems(), stems);
        EXPECT_EQ(ReadValue(kBaseKey, u"Manufacture").Text(), kCurrent.manufacturer);

        // Later changes live in the current index alone.
        ASSERT_EQ(MoveOrDeleteLibraryEntry(library, 0, kDeleteEntry), 1);
        ASSERT_EQ(SaveSettingsLibrary(library), 1);
        ASSERT_NE(Reopen(), nullptr);
        // Old was deleted from the current index. If the earlier index were read again at this
        // opening, it would return.
        EXPECT_EQ(Stems(library), StandardStems({0, 1, 2, 3}));
        // The earlier index still counts its 1 + 4 entries, so neither the takeover nor the later
        // save wrote to it.
        EXPECT_EQ(ReadValue(kEarlierBaseKey + u"\\Locate Info\\Count", u"count").Dword(), 5u);
    }
}

TEST_F(SettingsLibrary, AVersionChangeAsksWhetherToKeepTheUserEntries) {
    struct Case {
        int answer;
        std::vector<std::u16string> stems;
    };
    // With yes, user entries keep their places and the standard ones are dealt out anew: the
    // places of V586QB31 and V586QB30 get 0 and 1 in rising order, and 2 and 3 follow at the end.
    // With no, only the standard entries remain.
    const Case cases[] = {
        {IDYES, {u"U1", u"V586QB30", u"U2", u"V586QB31", u"V586QB32", u"V586QB33"}},
        {IDNO, StandardStems({0, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        Restart();
        SeedStandardFiles();
        MakeSettingsFile(kUserFolder, u"U1");
        MakeSettingsFile(kUserFolder, u"U2");
        Identity older = kCurrent;
        older.version = u"04.03";
        WriteIdentity(kBaseKey, older);
        // Two standard slots between and after the user entries.
        WriteIndex(kBaseKey, {{kUserFolder, u"U1", 1},
                              {driverDir, u"V586QB31", 0},
                              {kUserFolder, u"U2", 2},
                              {driverDir, u"V586QB30", 3}});
        // The answer has to be queued before the opening, since the question is asked and answered
        // inside that call.
        w32test::PushMessageBoxAnswer(c.answer);
        ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        const auto box = w32test::MessageBoxes()[0];
        EXPECT_EQ(box.caption, u"#21102");
        EXPECT_EQ(box.type, unsigned(MB_YESNO | MB_ICONINFORMATION));
        EXPECT_EQ(box.text.rfind(u"#25714[2]", 0), 0u) << std::string(box.text.begin(), box.text.end());
        EXPECT_EQ(Stems(library), c.stems);
        EXPECT_EQ(IndexStems(), c.stems);
        // The caller asked for headers only. Keeping the user entries raises the mode to loading
        // the settings too, while a no leaves it as requested.
        EXPECT_EQ(library->loadMode, c.answer == IDYES ? kLoadWithSettings : kLoadHeadersOnly);
        EXPECT_EQ(ReadValue(kBaseKey, u"Version").Text(), u"04.04");
    }
}

TEST_F(SettingsLibrary, ConversionOfAFullIndexListsTwentyTwoNamesAndKeepsTwentyFiveEntries) {
    std::vector<Row> rows;
    // 23 user sets and four standard files make 27 candidates for 25 places, so only the first two
    // standard entries still fit, at positions 23 and 24.
    for (int i = 0; i < 23; ++i) {
        MakeSettingsFile(kUserFolder, u"Set" + Digits(i));
        rows.push_back({kUserFolder, u"Set" + Digits(i), 1});
    }
    SeedStandardFiles();
    Identity older = kCurrent;
    older.version = u"04.00";
    WriteIdentity(kBaseKey, older);
    WriteIndex(kBaseKey, rows);
    w32test::PushMessageBoxAnswer(IDYES);
    ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
    EXPECT_EQ(library->loadMode, kLoadWithSettings);
    ASSERT_EQ(library->count, kLibraryMaxEntries);
    EXPECT_EQ(Stems(library)[23], u"V586QB30");
    EXPECT_EQ(Stems(library)[24], u"V586QB31");

    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    const std::u16string text = w32test::MessageBoxes()[0].text;
    size_t listed = 0;
    // Counts the lines that name a set by searching on from one character after the last hit. 22
    // of the 23 sets are named.
    for (size_t at = text.find(u"#25715"); at != std::u16string::npos; at = text.find(u"#25715", at + 1))
        ++listed;
    EXPECT_EQ(listed, 22u);
    const std::u16string tail = u"#25716#25716#25717#25718";
    ASSERT_GE(text.size(), tail.size());
    // Compares only the end of the text, whatever the lines before it say; the length check above
    // keeps the subtraction from wrapping round.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(SettingsLibrary, AVersionChangeWithoutUserEntriesStartsOverSilently) {
    SeedStandardFiles({0, 2});
    Identity older = kCurrent;
    older.version = u"04.03";
    WriteIdentity(kBaseKey, older);
    // The index lists V586QB32 alone, though the file of V586QB30 exists as well. Finding both
    // afterwards shows that the index was built again from the files, not taken over.
    WriteIndex(kBaseKey, {{driverDir, u"V586QB32", 0}});
    ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    EXPECT_EQ(library->loadMode, kLoadHeadersOnly);
    EXPECT_EQ(Stems(library), StandardStems({0, 2}));
}

// ---- Allocation faults ----------------------------------------------------------

TEST_F(SettingsLibrary, AllocationFaultsNeverShrinkTheIndex) {
    // The first version opens the index as it is; the second makes the opening convert it, so that
    // faults also strike during the conversion.
    for (const char16_t* version : {u"04.04", u"04.03"}) {
        SCOPED_TRACE(std::string(version, version + 5));
        Restart();
        SeedStandardFiles();
        MakeSettingsFile(kUserFolder, u"U1");
        MakeSettingsFile(kUserFolder, u"U2");
        Identity id = kCurrent;
        id.version = version;
        WriteIdentity(kBaseKey, id);
        // User entries first and the standard ones in rising order is also the order a conversion
        // gives. The same list of stems is therefore right whether or not an opening got as far as
        // converting.
        std::vector<Row> rows = {{kUserFolder, u"U1", 1}, {kUserFolder, u"U2", 1}};
        for (const Row& row : StandardRows())
            rows.push_back(row);
        WriteIndex(kBaseKey, rows);
        const std::vector<std::u16string> stems = IndexStems();
        int failed = 0;
        for (int n : sweep::LeastSpread(40)) {
            SCOPED_TRACE(n);
            w32test::ClearMessageBoxes();
            w32test::PushMessageBoxAnswer(IDYES);
            w32test::FailNth(w32test::Fault::Alloc, n);
            SETTINGS_LIBRARY* faulted = OpenSettingsLibraryWithSettings(nullptr, context);
            // Disarms the fault, so that closing the library and reading the index back run with
            // working allocations.
            w32test::FailNth(w32test::Fault::Alloc, 0);
            if (faulted == nullptr)
                ++failed;
            else
                EXPECT_EQ(faulted->count, 6);
            CloseSettingsLibrary(faulted);
            EXPECT_EQ(IndexStems(), stems);
        }
        // At least one fault must have made the opening fail; otherwise the loop would have tested
        // only openings that succeeded.
        EXPECT_GT(failed, 0);
        ASSERT_NE(Reopen(), nullptr);
        EXPECT_EQ(Stems(library), stems);
    }
}

// A registry read that fails while the library opens, once or from then on,
// also where the opening converts the index after a version change: the
// opening fails (the user is told) and the index, with its identity, stays
// as it was (or, failed after its conversion, converted whole); or the
// opening lists every entry.
TEST_F(SettingsLibrary, ReadFaultsNeverShrinkTheIndexNorConvertItHalfway) {
    SeedStandardFiles();
    MakeSettingsFile(kUserFolder, u"U1");
    MakeSettingsFile(kUserFolder, u"U2");
    std::vector<Row> rows = {{kUserFolder, u"U1", 1}, {kUserFolder, u"U2", 1}};
    for (const Row& row : StandardRows())
        rows.push_back(row);
    for (const char16_t* version : {u"04.04", u"04.03"}) {
        Identity id = kCurrent;
        id.version = version;
        // Writes identity and index back to the starting state. It is needed before each opening,
        // because one that converts leaves the current version behind and the next would have
        // nothing to convert.
        const auto seed = [&] {
            WriteIdentity(kBaseKey, id);
            WriteIndex(kBaseKey, rows);
        };
        seed();
        const std::vector<std::u16string> stems = IndexStems();
        w32test::PushMessageBoxAnswer(IDYES);
        // An opening without faults tells how many registry reads there are to fail. It may
        // already convert the index, so the loop seeds again before its own openings.
        const int reads = sweep::CountOperations(w32test::Fault::RegistryRead, [&] {
            CloseSettingsLibrary(OpenSettingsLibraryWithSettings(nullptr, context));
        });
        ASSERT_GT(reads, 20);
        for (bool persists : {false, true})
            for (int n : sweep::LeastSpread(reads)) {
                SCOPED_TRACE(std::string(version, version + 5) + " read " + std::to_string(n) +
                             (persists ? " from then on" : " once"));
                seed();
                w32test::ClearMessageBoxes();
                w32test::PushMessageBoxAnswer(IDYES);
                SETTINGS_LIBRARY* faulted = nullptr;
                {
                    // The fault ends with this block. The reads below examine the registry and
                    // must not fail themselves, above all when the fault persists.
                    sweep::FailingNth failing(w32test::Fault::RegistryRead, n, persists);
                    faulted = OpenSettingsLibraryWithSettings(nullptr, context);
                }
                // A conversion is written only from an index read whole:
                // failed before it, the opening leaves the old version for
                // the next one to convert; failed after it, the index is
                // converted whole.
                const std::u16string stored = ReadValue(kBaseKey, u"Version").Text();
                EXPECT_TRUE(stored == version || stored == u"04.04");
                if (faulted == nullptr) {
                    // A failed opening must not be silent; which message appears is left open.
                    EXPECT_FALSE(w32test::MessageBoxes().empty());
                } else {
                    EXPECT_EQ(Stems(faulted), stems);
                }
                CloseSettingsLibrary(faulted);
                // Holds for both outcomes, and for a converted index too, as the rows were laid
                // out in the order a conversion produces.
                EXPECT_EQ(IndexStems(), stems);
                // Stops at the first failing read, since the state it leaves could make the
                // remaining combinations fail as well.
                if (HasFailure()) return;
            }
    }
}

// ---- Remembered folders and small services ---------------------------------------

TEST_F(SettingsLibrary, RememberedFoldersAndRecallOptions) {
    ASSERT_NE(Reopen(kLoadHeadersOnly), nullptr);
    WCHAR folder[MAX_PATH];
    // The size is given in bytes, so sizeof is right here, unlike the folder function below, which
    // takes a count of characters. Nothing is stored under this name yet, so the default comes
    // back.
    EXPECT_EQ(ReadLibraryString(library, u"UsetSave SaveFile", folder, u"C:\\Docs", sizeof folder), 1);
    EXPECT_EQ(std::u16string(folder), u"C:\\Docs");
    ASSERT_EQ(WriteLibraryString(library, u"UsetSave SaveFile", kUserFolder.c_str()), 1);
    EXPECT_EQ(ReadValue(kBaseKey, u"UsetSave SaveFile").Text(), kUserFolder);
    EXPECT_EQ(ReadLibraryString(library, u"UsetSave SaveFile", folder, u"C:\\Docs", sizeof folder), 1);
    EXPECT_EQ(std::u16string(folder), kUserFolder);
    // A value that does not fit gives the default, terminated.
    WCHAR small[4];
    // The buffer has 8 bytes, while C:\Settings needs 11 characters and a terminator, 24 bytes.
    // The result is still 1, so a caller cannot tell from it that the default was used.
    EXPECT_EQ(ReadLibraryString(library, u"UsetSave SaveFile", small, u"D", sizeof small), 1);
    EXPECT_EQ(std::u16string(small), u"D");

    // Without the documents folder's function the Windows folder is used.
    WCHAR documents[MAX_PATH], windows[MAX_PATH];
    EXPECT_EQ(GetDefaultSettingsFolder(documents, MAX_PATH), 1);
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(std::u16string(documents), std::u16string(windows));

    BYTE* options = CreateRecallOptions();
    ASSERT_NE(options, nullptr);
    // Only indexes 0 to 6 are options; these are their starting values. Option 4 starts at 0,
    // which lets the next call show a change.
    EXPECT_EQ(std::vector<BYTE>(options, options + 7), (std::vector<BYTE>{0, 1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(SetRecallOption(options, 4, 1), 1);
    EXPECT_EQ(SetRecallOption(options, 7, 1), 1); // ignored
    EXPECT_EQ(options[4], 1);
    // Index 7 was answered with 1 as well, so success does not prove that something was stored;
    // the byte behind the options has to stay as it was.
    EXPECT_EQ(options[7], 0);
    EXPECT_EQ(SetRecallOption(nullptr, 0, 1), 0);
    FreeRecallOptions(options);
}

} // namespace
