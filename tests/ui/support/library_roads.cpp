#include "ui/support/library_roads.h"

#include "settings/ui_context.h"
#include "ui/library/library_services.h"
#include "ui/library/settings_library.h"
#include "ui/library/settings_menu.h"

#include <w32/comctl_views.h>
#include <w32/testing.h>
#include <w32/testing/user.h>

namespace libroads {

int PositionOf(SETTINGS_LIBRARY* library, const std::u16string& name) {
    for (LONG i = 0; i < library->count; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i]];
        if (entry != nullptr && entry->displayName == name) return int(i);
    }
    return -1;
}

void SeedLibrary(UI_CONTEXT* context) {
    ASSERT_TRUE(CreateDirectoryW(kFolder, nullptr));
    ASSERT_TRUE(CreateDirectoryW(kOtherFolder, nullptr));
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    ASSERT_NE(library, nullptr);
    context->Staple_Check.current = 1;
    EXPECT_EQ(AddLibraryEntryFromCurrent(library, context, kFolder, u"Existing", u"a note"), 1);
    context->Staple_Check.current = 0;
    EXPECT_EQ(SaveSettingsLibrary(library), 1);
    EXPECT_EQ(WriteLibraryString(library, u"UsetSave SaveFile", kFolder), 1);
    EXPECT_EQ(WriteLibraryString(library, u"UsetEdit LoadFile", kFolder), 1);
    CloseSettingsLibrary(library);
    const std::u16string spare = std::u16string(kOtherFolder) + u"\\Spare.vsf";
    ASSERT_TRUE(CopyFileW((std::u16string(kFolder) + u"\\Existing.vsf").c_str(), spare.c_str(), FALSE));
    ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name", u"*Spare*", spare.c_str()));
}

namespace {

int Recall(SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
    BYTE* options = CreateRecallOptions();
    if (options == nullptr) return 0;
    const int applied = ApplyLibraryEntry(library, PositionOf(library, u"Existing"), context, options);
    FreeRecallOptions(options);
    return applied;
}

} // namespace

const std::vector<Operation> kOperations = {
    {"Add", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kFolder, u"Added", u"a note\r\nof two lines");
     },
     true},
    {"Comment", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return SetLibraryEntryComment(library, PositionOf(library, u"Existing"), u"another note");
     },
     true},
    {"Rename", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return RenameLibraryEntry(library, PositionOf(library, u"Existing"), u"Renamed");
     },
     true},
    {"Overwrite", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kFolder, u"Existing", u"a new note");
     },
     true},
    {"Delete", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return MoveOrDeleteLibraryEntry(library, PositionOf(library, u"Existing"), kDeleteEntry);
     },
     true},
    {"Import", kLoadWithSettings,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT*) {
         return ImportLibraryFile(library, kOtherFolder, u"Spare", u"vsf");
     },
     true},
    {"Export", kLoadHeadersOnly,
     [](SETTINGS_LIBRARY* library, UI_CONTEXT* context) {
         return AddLibraryEntryFromCurrent(library, context, kOtherFolder, u"Exported", u"elsewhere");
     },
     true},
    {"Recall", kLoadWithSettings, Recall, false},
};

const Operation& OperationNamed(const std::string& name) {
    for (const Operation& operation : kOperations)
        if (name == operation.name) return operation;
    ADD_FAILURE() << "no operation " << name;
    return kOperations.front();
}

int Perform(const Operation& operation, UI_CONTEXT* context) {
    SETTINGS_LIBRARY* library = CreateSettingsLibrary(nullptr, context, operation.loadMode);
    if (library == nullptr) return 0;
    const int ok = operation.change(library, context) && (!operation.saves || SaveSettingsLibrary(library));
    CloseSettingsLibrary(library);
    return ok;
}

namespace {

constexpr WORD kOrganizeClose = 2575;

// The organise dialog closed with its close button, as a person clicks it:
// the focus goes to the button first (the edits take what was typed).
void CloseOrganise(HWND dialog) {
    w32test::MoveFocus(GetDlgItem(dialog, kOrganizeClose));
    w32test::ClickItem(dialog, kOrganizeClose);
}

void SaveScript(HWND dialog) {
    w32test::TypeText(GetDlgItem(dialog, 2505), u"Added");
    w32test::TypeText(GetDlgItem(dialog, 2507), u"a new set");
    w32test::ClickItem(dialog, IDOK);
}

void RecallScript(HWND dialog) {
    w32test::SelectItem(GetDlgItem(dialog, 2523), 0);
    w32test::ClickItem(dialog, IDOK);
}

void RenameScript(HWND dialog) {
    w32test::TypeText(GetDlgItem(dialog, 2565), u"Renamed");
    CloseOrganise(dialog);
}

void CommentScript(HWND dialog) {
    w32test::TypeText(GetDlgItem(dialog, 2567), u"another note");
    CloseOrganise(dialog);
}

void DeleteScript(HWND dialog) {
    w32test::ClickItem(dialog, 2571); // the question's default: Yes
    CloseOrganise(dialog);
}

void RegisterScript(HWND dialog) {
    w32test::PushUserScript([](HWND files) {
        // Left waiting when the file dialog never opened, the script does
        // nothing in another window.
        if (GetDlgItem(files, OPENFILENAME_FILE_EDIT) == nullptr) return;
        w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), u"C:\\Other\\Spare.vsf");
        w32test::ClickItem(files, IDOK);
    });
    w32test::ClickItem(dialog, 2572);
    CloseOrganise(dialog);
}

} // namespace

const std::vector<DialogRoad> kDialogRoads = {
    {"SaveDialog", kSaveSettingsDialog, SaveSettingsDlgProc, SaveScript, IDOK},
    {"RecallDialog", kRecallSettingsDialog, RecallSettingsDlgProc, RecallScript, IDOK},
    {"OrganiseRename", kOrganizeLibraryDialog, OrganizeLibraryDlgProc, RenameScript, kOrganizeClose},
    {"OrganiseComment", kOrganizeLibraryDialog, OrganizeLibraryDlgProc, CommentScript, kOrganizeClose},
    {"OrganiseDelete", kOrganizeLibraryDialog, OrganizeLibraryDlgProc, DeleteScript, kOrganizeClose},
    {"OrganiseRegister", kOrganizeLibraryDialog, OrganizeLibraryDlgProc, RegisterScript, kOrganizeClose},
    {"MenuRecall", 0, nullptr, nullptr, 1,
     [](UI_CONTEXT* context) -> INT_PTR { return RecallEntryFromMenu(nullptr, context, kMenuUserEntry); }},
};

INT_PTR RunDialog(WORD dialog, DLGPROC proc, void (*script)(HWND dialog), UI_CONTEXT* context) {
    if (w32test::PendingUserScripts() == 0) w32test::PushUserScript(script);
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog), nullptr, proc,
                           reinterpret_cast<LPARAM>(context));
}

} // namespace libroads
