// The save, recall and organise dialogs of the settings library driven as a
// person would on an installed printer: the entries they store, apply,
// rename and delete (read back through a fresh opening of the library), the
// warnings and questions they show (texts by string id), the recall-detail
// choices a cancelled recall puts back, the controls a user without the
// right to edit cannot use, and the summary tabs beside the list.
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "ui/support/sheet_context.h"
#include "ui/support/message_boxes.h"
#include "ui/support/library_entries.h"

#include <w32/comctl_views.h>
#include <w32/testing.h>
#include <w32/testing/keyboard.h>

#include "platform/reslib/reslib.h"
#include "settings/support/registry_readback.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/library/library_notices.h"
#include "ui/library/recall_details.h"
#include "ui/library/settings_library.h"
#include "ui/library/settings_menu.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using machine::FileExists;

using uitest::BoxTextsWithCaptions;

const std::u16string& kUserFolder = uitest::kLibraryFolder;

std::u16string Res(UINT id) {
    return reslib::StringText(id);
}

std::u16string Text(HWND dialog, int id) {
    WCHAR text[4096] = {};
    GetDlgItemTextW(dialog, id, text, 4096);
    return text;
}

std::vector<std::u16string> ListLines(HWND dialog, int id) {
    std::vector<std::u16string> lines;
    const int count = int(SendDlgItemMessageW(dialog, id, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR line[64] = {};
        SendDlgItemMessageW(dialog, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(line));
        lines.push_back(line);
    }
    return lines;
}

std::u16string Box(UINT text, UINT caption) {
    return Res(text) + u"/" + Res(caption);
}

class LibraryDialogs : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        CreateDirectoryW(kUserFolder.c_str(), nullptr);
        // The save and organise dialogs start in this folder.
        const std::u16string base = settingstest::kDriverKeyPath + u"QR-586 Sheet\\QR_UIPROFILE";
        settingstest::WriteTextValue(base, u"UsetSave SaveFile", kUserFolder);
        settingstest::WriteTextValue(base, u"UsetEdit LoadFile", kUserFolder);
        w32test::ClearMessageBoxes();
    }
    void SaveEntry(const std::u16string& name, const std::u16string& comment = u"") {
        uitest::SaveLibraryEntry(context, name, comment);
    }
    void StandardFile(const std::u16string& stem) { uitest::WriteStandardFile(context, stem); }
    std::vector<std::u16string> Stored() { return uitest::StoredLibraryNames(context); }
};

// ---- Save ---------------------------------------------------------------------

TEST_F(LibraryDialogs, SaveStoresTheCurrentSettingsUnderTheTypedName) {
    SaveEntry(u"Draft");
    context->Staple_Check.current = 1;
    INT_PTR result = Run(kSaveSettingsDialog, SaveSettingsDlgProc, [&](HWND dialog) {
        EXPECT_EQ(ListLines(dialog, 2503), (std::vector<std::u16string>{u"Draft"}));
        EXPECT_EQ(Text(dialog, 2513), u"1/25");
        EXPECT_EQ(Text(dialog, 2509), kUserFolder + u"\\");
        // The summary of the settings to be saved: the Setup tab first.
        EXPECT_EQ(Text(dialog, 2701).rfind(Res(20000) + u"\t", 0), 0u);
        w32test::TypeText(GetDlgItem(dialog, 2505), u"Weekly");
        w32test::TypeText(GetDlgItem(dialog, 2507), u"for the reports");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft", u"Weekly"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Weekly.vsf"));

    SETTINGS_LIBRARY* library = OpenSettingsLibraryWithSettings(nullptr, context);
    ASSERT_NE(library, nullptr);
    const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[1]];
    EXPECT_EQ(std::u16string(entry->comment), u"for the reports");
    EXPECT_EQ(entry->settings->Staple_Check.current, 1);
    CloseSettingsLibrary(library);
}

TEST_F(LibraryDialogs, SaveRefusesNamesItCannotUse) {
    SaveEntry(u"Draft");
    // A file of that name that is no entry of the library.
    ASSERT_TRUE(WritePrivateProfileStringW(u"x", u"y", u"z", (kUserFolder + u"\\Loose.vsf").c_str()));
    struct Case {
        std::u16string name;
        std::vector<std::u16string> boxes;
    };
    const Case cases[] = {
        {u"", {Box(25750, 21103)}},
        {u"a.b", {Box(25751, 21103)}},
        // Names of the system's devices: "CON.vsf" would be no file.
        {u"CON", {Box(25751, 21103)}},
        {u"prn", {Box(25751, 21103)}},
        {u"Aux ", {Box(25751, 21103)}},
        {u"NUL", {Box(25751, 21103)}},
        {u"com1", {Box(25751, 21103)}},
        {u"LPT9", {Box(25751, 21103)}},
        {u"draft", {Box(25754, 21103)}}, // an entry's name, whatever the case
        {u"Loose", {Box(25755, 21103)}}, // asks; No returns to the name
    };
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        w32test::PushMessageBoxAnswer(IDNO);
        HWND focus = nullptr;
        INT_PTR result = Run(kSaveSettingsDialog, SaveSettingsDlgProc, [&](HWND dialog) {
            if (!c.name.empty()) w32test::TypeText(GetDlgItem(dialog, 2505), c.name);
            w32test::ClickItem(dialog, IDOK);
            focus = GetFocus() == GetDlgItem(dialog, 2505) ? GetFocus() : nullptr;
            w32test::ClickItem(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(BoxTextsWithCaptions(), c.boxes);
        EXPECT_NE(focus, nullptr) << "the name edit has the focus again";
    }
    w32test::ClearMessageBoxes();
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft"}));

    // Yes replaces the loose file with the new entry.
    w32test::PushMessageBoxAnswer(IDYES);
    EXPECT_EQ(Run(kSaveSettingsDialog, SaveSettingsDlgProc,
                  [&](HWND dialog) {
                      w32test::TypeText(GetDlgItem(dialog, 2505), u"Loose");
                      w32test::ClickItem(dialog, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft", u"Loose"}));
    // Names that only begin like a device are files.
    w32test::ClearMessageBoxes();
    for (const char16_t* name : {u"CONSOLE", u"COM10", u"LPT0", u"NULL"})
        EXPECT_EQ(Run(kSaveSettingsDialog, SaveSettingsDlgProc,
                      [&](HWND dialog) {
                          w32test::TypeText(GetDlgItem(dialog, 2505), name);
                          w32test::ClickItem(dialog, IDOK);
                      }),
                  IDOK);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    EXPECT_EQ(Stored(),
              (std::vector<std::u16string>{u"Draft", u"Loose", u"CONSOLE", u"COM10", u"LPT0", u"NULL"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\COM10.vsf"));
}

TEST_F(LibraryDialogs, BrowsingTakesTheChosenFileOrOnlyItsFolder) {
    CreateDirectoryW(u"C:\\Other", nullptr);
    Run(kSaveSettingsDialog, SaveSettingsDlgProc, [&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, 2505), u"Old");
        // Another extension: refused, the folder is taken, the name kept.
        w32test::PushUserScript([](HWND files) {
            w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), u"C:\\Other\\Report.txt");
            w32test::ClickItem(files, IDOK);
        });
        w32test::ClickItem(dialog, 2510);
        EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25753, 21103)}));
        EXPECT_EQ(Text(dialog, 2509), u"C:\\Other\\");
        EXPECT_EQ(Text(dialog, 2505), u"Old");
        // A settings file: its name and folder.
        w32test::PushUserScript([](HWND files) {
            w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), u"C:\\Settings\\Monthly.vsf");
            w32test::ClickItem(files, IDOK);
        });
        w32test::ClickItem(dialog, 2510);
        EXPECT_EQ(Text(dialog, 2509), u"C:\\Settings\\");
        EXPECT_EQ(Text(dialog, 2505), u"Monthly");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Monthly"}));
}

TEST_F(LibraryDialogs, WithoutTheRightToEditOnlyOkCancelAndTheTabsWork) {
    context->bMayEdit = 0;
    Run(kSaveSettingsDialog, SaveSettingsDlgProc, [&](HWND dialog) {
        for (int id : {2503, 2505, 2507, 2509, 2510, 2501, 166, 167})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        for (int id : {IDOK, IDCANCEL, 2700})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        w32test::ClickItem(dialog, IDOK);
        EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25750, 21103)}));
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_TRUE(Stored().empty());
}

// ---- Recall -------------------------------------------------------------------

TEST_F(LibraryDialogs, RecallOfAnEmptyLibraryTellsSoAndCloses) {
    EXPECT_EQ(
        Run(kRecallSettingsDialog, RecallSettingsDlgProc, [](HWND) { FAIL() << "no dialog to act in"; }),
        IDCANCEL);
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25758, 25757)}));
    EXPECT_EQ(w32test::PendingUserScripts(), 1) << "the dialog was never shown";
}

TEST_F(LibraryDialogs, RecallAppliesTheSelectedEntry) {
    SaveEntry(u"Plain", u"nothing special");
    context->Staple_Check.current = 1;
    SaveEntry(u"Stapled", u"with staples");
    context->Staple_Check.current = 0;
    INT_PTR result = Run(kRecallSettingsDialog, RecallSettingsDlgProc, [&](HWND dialog) {
        EXPECT_EQ(ListLines(dialog, 2523), (std::vector<std::u16string>{u"Plain", u"Stapled"}));
        EXPECT_EQ(Text(dialog, 2537), u"2/25");
        EXPECT_EQ(Text(dialog, 2525), u"Plain");
        w32test::SelectItem(GetDlgItem(dialog, 2523), 1);
        EXPECT_EQ(Text(dialog, 2525), u"Stapled");
        EXPECT_EQ(Text(dialog, 2527), u"with staples");
        EXPECT_EQ(Text(dialog, 2529), kUserFolder + u"\\Stapled.vsf");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context->Staple_Check.current, 1);
    // The recall never writes the library.
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Plain", u"Stapled"}));
}

TEST_F(LibraryDialogs, CancelledRecallPutsBackTheRecallDetailsChangedMeanwhile) {
    SaveEntry(u"Plain");
    const SHORT before = context->Param177_Check.current;
    INT_PTR result = Run(kRecallSettingsDialog, RecallSettingsDlgProc, [&](HWND dialog) {
        w32test::PushUserScript([](HWND details) {
            w32test::ClickItem(details, 2549); // select all
            w32test::ClickItem(details, IDOK);
        });
        w32test::ClickItem(dialog, 2535);
        EXPECT_EQ(context->Param177_Check.current, 1);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->Param177_Check.current, before);
    EXPECT_EQ(context->Param178_Check.current, 1);
}

// ---- Organise -----------------------------------------------------------------

TEST_F(LibraryDialogs, OrganiseRenamesAsYouTypeAndStoresOnClose) {
    SaveEntry(u"Draft", u"first");
    SaveEntry(u"Final");
    INT_PTR result = Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 2565), u"Draft");
        EXPECT_EQ(Text(dialog, 2567), u"first");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2569))) << "the first entry cannot move up";
        w32test::TypeText(GetDlgItem(dialog, 2565), u"Rough");
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{u"Rough", u"Final"}));
        w32test::TypeText(GetDlgItem(dialog, 2567), u"second");
        // Moving the entry down keeps it selected; the comment is stored as
        // the edit loses the focus to the button.
        w32test::MoveFocus(GetDlgItem(dialog, 2570));
        w32test::ClickItem(dialog, 2570);
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{u"Final", u"Rough"}));
        EXPECT_EQ(SendDlgItemMessageW(dialog, 2563, LB_GETCURSEL, 0, 0), 1);
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(result, 2575);
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Final", u"Rough"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Rough.vsf"));
    EXPECT_FALSE(FileExists(kUserFolder + u"\\Draft.vsf"));
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(std::u16string(library->slots[library->displayOrder[1]]->comment), u"second");
    CloseSettingsLibrary(library);
}

// A rename to a device's name is refused with the message for names a file
// cannot take; the entry keeps its file until a usable name is typed.
TEST_F(LibraryDialogs, OrganiseRefusesADevicesName) {
    SaveEntry(u"Draft");
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        HWND name = GetDlgItem(dialog, 2565);
        w32test::TypeText(name, u"PRN");
        w32test::MoveFocus(GetDlgItem(dialog, 2567));
        EXPECT_EQ(GetFocus(), name);
        EXPECT_TRUE(FileExists(kUserFolder + u"\\Draft.vsf"));
        w32test::TypeText(name, u"Printer");
        w32test::MoveFocus(GetDlgItem(dialog, 2567));
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25760, 21105)}));
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Printer"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Printer.vsf"));
    EXPECT_FALSE(FileExists(kUserFolder + u"\\PRN.vsf"));
}

TEST_F(LibraryDialogs, OrganiseDeletesUserEntriesButNeverStandardOnes) {
    StandardFile(u"V586QB30");
    SaveEntry(u"Draft");
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{u"V586QB30", u"Draft"}));
        // The standard entry: read-only edits, no delete.
        EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, 2565), GWL_STYLE) & ES_READONLY, 0);
        EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, 2567), GWL_STYLE) & ES_READONLY, 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2571)));
        w32test::SelectItem(GetDlgItem(dialog, 2563), 1);
        EXPECT_EQ(GetWindowLongW(GetDlgItem(dialog, 2565), GWL_STYLE) & ES_READONLY, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2571)));
        // No keeps it, Yes deletes it.
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::ClickItem(dialog, 2571);
        EXPECT_EQ(ListLines(dialog, 2563).size(), 2u);
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::ClickItem(dialog, 2571);
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{u"V586QB30"}));
        EXPECT_EQ(Text(dialog, 2574), u"1/25");
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25766, 21105), Box(25766, 21105)}));
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"V586QB30"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Draft.vsf")) << "the file stays on disk";
}

// A Delete whose question cannot be worded (no memory for its text) asks
// nothing: the person's Yes to an empty box would delete what they never
// saw named. The person is told memory ran out and the set stays.
TEST_F(LibraryDialogs, ADeleteWhoseQuestionCannotBeWordedDeletesNothing) {
    SaveEntry(u"Draft");
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        w32test::SelectItem(GetDlgItem(dialog, 2563), 0);
        w32test::PushMessageBoxAnswer(IDYES);
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, 1);
            w32test::ClickItem(dialog, 2571);
        }
        EXPECT_EQ(ListLines(dialog, 2563), std::vector<std::u16string>{u"Draft"});
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25702, 21103)}));
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft"}));
}

// After a Delete the highlighted row is the one the dialog acts on: its
// name and comment are in the edits, and a rename or a second Delete takes
// it. The selection moves up by one unless it was the first row.
struct DeleteCase {
    int select;
    std::vector<std::u16string> afterDelete;
    int highlighted;
    std::vector<std::u16string> afterRename; // the highlighted row renamed "Renamed"
    std::vector<std::u16string> afterSecondDelete;
};

class OrganiseDelete : public LibraryDialogs, public ::testing::WithParamInterface<DeleteCase> {};

// The highlighted row, and that the edits show that row's set.
int ShownRow(HWND dialog) {
    const int row = int(SendDlgItemMessageW(dialog, 2563, LB_GETCURSEL, 0, 0));
    const std::vector<std::u16string> lines = ListLines(dialog, 2563);
    if (row < 0 || row >= int(lines.size())) return -1;
    EXPECT_EQ(Text(dialog, 2565), lines[size_t(row)]) << "the name edit shows the highlighted row";
    EXPECT_EQ(Text(dialog, 2567), u"note of " + lines[size_t(row)]);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2571)));
    return row;
}

TEST_P(OrganiseDelete, TheHighlightedRowIsTheOneActedOn) {
    const DeleteCase& c = GetParam();
    for (const char16_t* name : {u"A", u"B", u"C"})
        SaveEntry(name, std::u16string(u"note of ") + name);
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        w32test::SelectItem(GetDlgItem(dialog, 2563), c.select);
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::ClickItem(dialog, 2571);
        EXPECT_EQ(ListLines(dialog, 2563), c.afterDelete);
        EXPECT_EQ(ShownRow(dialog), c.highlighted);

        HWND name = GetDlgItem(dialog, 2565);
        w32test::MoveFocus(name);
        w32test::TypeText(name, u"Renamed");
        w32test::MoveFocus(GetDlgItem(dialog, 2571));
        EXPECT_EQ(ListLines(dialog, 2563), c.afterRename);
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::ClickItem(dialog, 2571);
        EXPECT_EQ(ListLines(dialog, 2563), c.afterSecondDelete);
        EXPECT_EQ(ShownRow(dialog), 0);
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25766, 21105), Box(25766, 21105)}));
    EXPECT_EQ(Stored(), c.afterSecondDelete);
}

INSTANTIATE_TEST_SUITE_P(LibraryDialogs, OrganiseDelete,
                         ::testing::Values(DeleteCase{0, {u"B", u"C"}, 0, {u"Renamed", u"C"}, {u"C"}},
                                           DeleteCase{1, {u"A", u"C"}, 0, {u"Renamed", u"C"}, {u"C"}},
                                           DeleteCase{2, {u"A", u"B"}, 1, {u"A", u"Renamed"}, {u"A"}}));

// A rename onto a name whose file is in the folder: a settings file (here
// the one a deleted set left) is treated as the save dialog treats it, any
// other file is refused as no settings file, and a live set's name is
// refused as taken. A refused rename (also one whose file cannot be
// written) shows the set's name again with the focus in the edit, and Esc
// then ends the dialog without checking the name again.
struct RenameCase {
    const char* what;
    std::u16string to;
    int answer;    // the answer to a question, 0 when none is asked
    bool readOnly; // the deleted set's file is read-only
    std::vector<std::u16string> boxes;
    std::vector<std::u16string> stored;
    bool failWrite = false; // the set's file cannot be written (its first write fails)
};

class OrganiseRename : public LibraryDialogs, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(OrganiseRename, OntoAFileInTheFolder) {
    const RenameCase& c = GetParam();
    SaveEntry(u"A");
    SaveEntry(u"B");
    SaveEntry(u"C");
    const std::u16string deleted = kUserFolder + u"\\B.vsf", loose = kUserFolder + u"\\Loose.vsf";
    ASSERT_TRUE(WritePrivateProfileStringW(u"x", u"y", u"z", loose.c_str()));
    w32test::PushMessageBoxAnswer(IDYES);
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        w32test::SelectItem(GetDlgItem(dialog, 2563), 1);
        w32test::ClickItem(dialog, 2571);
        w32test::ClickItem(dialog, 2575);
    });
    ASSERT_EQ(Stored(), (std::vector<std::u16string>{u"A", u"C"}));
    ASSERT_TRUE(FileExists(deleted)) << "a deleted set leaves its file";
    if (c.readOnly) {
        ASSERT_TRUE(SetFileAttributesW(deleted.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    const std::string deletedBytes = machine::ReadMachineFile(deleted);
    const std::string looseBytes = machine::ReadMachineFile(loose);
    w32test::ClearMessageBoxes();

    if (c.answer != 0) w32test::PushMessageBoxAnswer(c.answer);
    const bool refused = c.stored.front() == u"A";
    const INT_PTR result = Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        HWND name = GetDlgItem(dialog, 2565);
        w32test::MoveFocus(name);
        w32test::TypeText(name, c.to);
        {
            std::unique_ptr<sweep::FailingNth> failing;
            if (c.failWrite) failing = std::make_unique<sweep::FailingNth>(w32test::Fault::FileWrite, 1);
            w32test::MoveFocus(GetDlgItem(dialog, 2567));
        }
        if (!refused) {
            w32test::ClickItem(dialog, 2575);
            return;
        }
        // A refusal gives the focus back to the name; a refused rename
        // shows the set's own name again, in the edit and in its line.
        EXPECT_EQ(GetFocus(), name);
        const std::u16string shown = c.boxes.front() == Box(25765, 21105) ? c.to : u"A";
        EXPECT_EQ(Text(dialog, 2565), shown);
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{shown, u"C"}));
        // Esc ends the dialog without a word more.
        w32test::PressKey(name, VK_ESCAPE);
    });
    EXPECT_EQ(result, refused ? IDCANCEL : 2575);
    if (c.answer != 0) {
        ASSERT_FALSE(w32test::MessageBoxes().empty());
        EXPECT_EQ(w32test::MessageBoxes()[0].answer, c.answer) << "the question was asked";
    }
    const std::vector<std::u16string> boxes = BoxTextsWithCaptions();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_NE(boxes[i].find(c.boxes[i]), std::u16string::npos);
    for (const auto& box : w32test::MessageBoxes())
        EXPECT_EQ(box.caption, u"#21105");
    EXPECT_EQ(Stored(), c.stored);
    EXPECT_EQ(machine::ReadMachineFile(loose), looseBytes) << "a file of the user's keeps every byte";
    if (c.stored.front() == u"A") {
        EXPECT_EQ(machine::ReadMachineFile(deleted), deletedBytes);
        EXPECT_TRUE(FileExists(kUserFolder + u"\\A.vsf"));
    } else {
        EXPECT_FALSE(FileExists(kUserFolder + u"\\A.vsf"));
        WCHAR shown[64] = {};
        GetPrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name", u"", shown, 64, deleted.c_str());
        EXPECT_EQ(std::u16string(shown), u"*B*") << "the set took the file";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LibraryDialogs, OrganiseRename,
    ::testing::Values(RenameCase{"DeletedSetYes", u"B", IDYES, false, {Box(25755, 21105)}, {u"B", u"C"}},
                      RenameCase{"DeletedSetNo", u"B", IDNO, false, {Box(25755, 21105)}, {u"A", u"C"}},
                      RenameCase{"DeletedSetReadOnly", u"B", 0, true, {Box(25756, 21105)}, {u"A", u"C"}},
                      RenameCase{"ForeignFile", u"Loose", 0, false, {u"\"Loose.vsf\""}, {u"A", u"C"}},
                      RenameCase{"LiveSet", u"c", 0, false, {Box(25765, 21105)}, {u"A", u"C"}},
                      RenameCase{"WriteFails", u"Z", 0, false, {Box(25704, 21105)}, {u"A", u"C"}, true}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.what); });

// A rename onto the file a deleted set left asks before replacing it; a
// question whose words could not be had for want of memory is not asked
// (an empty box's Yes would replace the file): the person is told memory
// ran out and the set keeps its name.
TEST_F(LibraryDialogs, ARenameWhoseQuestionCannotBeWordedReplacesNothing) {
    SaveEntry(u"A");
    SaveEntry(u"B");
    const std::u16string deleted = kUserFolder + u"\\B.vsf";
    w32test::PushMessageBoxAnswer(IDYES);
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        w32test::SelectItem(GetDlgItem(dialog, 2563), 1);
        w32test::ClickItem(dialog, 2571);
        w32test::ClickItem(dialog, 2575);
    });
    ASSERT_EQ(Stored(), (std::vector<std::u16string>{u"A"}));
    const std::string deletedBytes = machine::ReadMachineFile(deleted);
    w32test::ClearMessageBoxes();
    w32test::PushMessageBoxAnswer(IDYES);
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        HWND name = GetDlgItem(dialog, 2565);
        w32test::MoveFocus(name);
        w32test::TypeText(name, u"B");
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, 1);
            w32test::MoveFocus(GetDlgItem(dialog, 2567));
        }
        EXPECT_EQ(ListLines(dialog, 2563), std::vector<std::u16string>{u"A"});
        w32test::PressKey(name, VK_ESCAPE);
    });
    EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25702, 21103)}));
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(machine::ReadMachineFile(deleted), deletedBytes);
}

// A dialog whose window is destroyed without being ended (the system closes
// it) frees everything it holds; the organise dialog keeps what was done in
// it, so a rename already written to the set's file stays in the list.
TEST_F(LibraryDialogs, ADialogDestroyedWithoutEndingFreesWhatItHolds) {
    SaveEntry(u"Draft");
    struct Case {
        WORD id;
        DLGPROC proc;
    };
    for (const Case& c :
         {Case{kSaveSettingsDialog, SaveSettingsDlgProc}, Case{kRecallSettingsDialog, RecallSettingsDlgProc},
          Case{kOrganizeLibraryDialog, OrganizeLibraryDlgProc}}) {
        SCOPED_TRACE(c.id);
        const sweep::MachineState before = sweep::TakeState();
        HWND dialog = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.id), nullptr, c.proc,
                                         reinterpret_cast<LPARAM>(context));
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        if (c.id == kOrganizeLibraryDialog) {
            HWND name = GetDlgItem(dialog, 2565);
            w32test::MoveFocus(name);
            w32test::TypeText(name, u"Final");
            w32test::MoveFocus(GetDlgItem(dialog, 2567));
        }
        EXPECT_TRUE(DestroyWindow(dialog));
        EXPECT_EQ(sweep::Changes(before, sweep::TakeState()), "");
    }
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Final"}));
    EXPECT_TRUE(FileExists(kUserFolder + u"\\Final.vsf"));
    EXPECT_TRUE(BoxTextsWithCaptions().empty());
}

// A library that cannot be opened is said so once, by every dialog and by
// the settings menu, which then do nothing.
TEST_F(LibraryDialogs, ALibraryThatCannotBeOpenedIsSaidOnce) {
    SaveEntry(u"Draft");
    const std::vector<std::u16string> said = {std::u16string(kNoticeLibraryNotOpened) + u"/#21102"};
    // Without the printer's name the library's keys cannot be made.
    const HANDLE printer = context->hPrinter;
    context->hPrinter = nullptr;
    int unused = 0;
    for (auto [id, proc] : {std::pair<WORD, DLGPROC>{kSaveSettingsDialog, SaveSettingsDlgProc},
                            std::pair<WORD, DLGPROC>{kRecallSettingsDialog, RecallSettingsDlgProc},
                            std::pair<WORD, DLGPROC>{kOrganizeLibraryDialog, OrganizeLibraryDlgProc}}) {
        SCOPED_TRACE(id);
        w32test::ClearMessageBoxes();
        EXPECT_EQ(Run(id, proc, [](HWND) { FAIL() << "no dialog to act in"; }), IDCANCEL);
        EXPECT_EQ(w32test::PendingUserScripts(), ++unused) << "the dialog was never shown";
        EXPECT_EQ(BoxTextsWithCaptions(), said);
    }
    w32test::ClearMessageBoxes();
    EXPECT_EQ(ShowSettingsMenu(nullptr, context, 0), 0);
    EXPECT_EQ(BoxTextsWithCaptions(), said);
    context->hPrinter = printer;
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft"}));
}

TEST_F(LibraryDialogs, OrganiseRegistersASettingsFile) {
    SaveEntry(u"Draft");
    // A copy of the file under another name, outside the library.
    CreateDirectoryW(u"C:\\Other", nullptr);
    ASSERT_TRUE(CopyFileW((kUserFolder + u"\\Draft.vsf").c_str(), u"C:\\Other\\Spare.vsf", FALSE));
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name", u"*Spare*", u"C:\\Other\\Spare.vsf"));
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        // An entry's name: refused.
        w32test::PushUserScript([](HWND files) {
            w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), u"C:\\Settings\\Draft.vsf");
            w32test::ClickItem(files, IDOK);
        });
        w32test::ClickItem(dialog, 2572);
        EXPECT_EQ(BoxTextsWithCaptions(), (std::vector<std::u16string>{Box(25764, 21105)}));
        w32test::PushUserScript([](HWND files) {
            w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), u"C:\\Other\\Spare.vsf");
            w32test::ClickItem(files, IDOK);
        });
        w32test::ClickItem(dialog, 2572);
        EXPECT_EQ(ListLines(dialog, 2563), (std::vector<std::u16string>{u"Draft", u"Spare"}));
        EXPECT_EQ(SendDlgItemMessageW(dialog, 2563, LB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(Text(dialog, 2565), u"Spare");
        w32test::ClickItem(dialog, 2575);
    });
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"Draft", u"Spare"}));
}

TEST_F(LibraryDialogs, WithoutAnEntryThePreviewsAreBlankFrames) {
    Run(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [&](HWND dialog) {
        EXPECT_EQ(ListLines(dialog, 2563).size(), 0u);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2563)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2571)));
        for (int id : {166, 167}) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, id), &r);
            POINT corner{r.left, r.top};
            ScreenToClient(dialog, &corner);
            const int middle = corner.y + (r.bottom - r.top) / 2;
            EXPECT_EQ(w32test::WindowPixel(dialog, corner.x + 1, middle), RGB(0, 0, 0)) << id;
            EXPECT_EQ(w32test::WindowPixel(dialog, corner.x + 5, middle), RGB(255, 255, 255)) << id;
            EXPECT_EQ(w32test::WindowPixel(dialog, corner.x + 5, corner.y + 1), RGB(0, 0, 0)) << id;
        }
        w32test::ClickItem(dialog, 2575);
    });
}

// ---- Summary tabs ---------------------------------------------------------------

TEST_F(LibraryDialogs, TabsShowTheirAreaOfTheSelectedSet) {
    SaveEntry(u"Draft");
    // The enable states of the open pages before the dialog.
    BindFeatureRegistry(context);
    EvaluateControlEnableRules(nullptr, context);
    std::vector<LONG> states;
    for (SHORT feature : {122, 125, 139, 142, 606})
        states.push_back(GetControlEnableState(feature));
    Run(kRecallSettingsDialog, RecallSettingsDlgProc, [&](HWND dialog) {
        HWND tabs = GetDlgItem(dialog, 2702);
        EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 7);
        WCHAR label[65] = {};
        TCITEMW item{TCIF_TEXT, 0, 0, label, 65, 0, 0};
        SendMessageW(tabs, TCM_GETITEMW, 5, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::u16string(label), Res(21145));
        struct Case {
            int tab;
            std::u16string start;
        };
        const Case cases[] = {{1, Res(20100)}, {2, Res(26411)}, {3, Res(20400) + u"\t"},
                              {5, Res(26200)}, {6, Res(26408)}, {0, Res(20000) + u"\t"}};
        for (const Case& c : cases) {
            ASSERT_TRUE(w32test::ClickTab(tabs, c.tab));
            EXPECT_EQ(Text(dialog, 2703).rfind(c.start, 0), 0u) << c.tab;
        }
        w32test::ClickItem(dialog, IDCANCEL);
    });
    std::vector<LONG> after;
    for (SHORT feature : {122, 125, 139, 142, 606})
        after.push_back(GetControlEnableState(feature));
    EXPECT_EQ(after, states);
}

} // namespace
