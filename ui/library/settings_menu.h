// The settings menu behind the settings button of the Setup, Cover, Form,
// Watermark and Image pages, the quick recall of a library entry from it,
// and the settings-library dialogs those pages open.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Command ids of the menu; the page receives them as WM_COMMAND.
enum : WORD {
    kMenuTitle = 2580,
    kMenuCountLine = 2581,
    kMenuSave = 2582,
    kMenuRecall = 2583,
    kMenuOrganize = 2584,
    kMenuRecallDetails = 2585,
    kMenuSaveFull = 2586, // Save while the library holds its 25 entries
    kMenuLastCommand = 2587,
    kMenuStandardEntry = 2600, // + display position: a standard entry
    kMenuUserEntry = 2625,     // + display position: any other entry
    kMenuLastEntry = 2649,
};

// Dialog templates of the library dialogs.
constexpr WORD kSaveSettingsDialog = 2500;
constexpr WORD kRecallSettingsDialog = 2520;
constexpr WORD kOrganizeLibraryDialog = 2560;

// Shows the menu below the page's settings button (`button` is its control
// id), owned by the page; 1 when it was shown. The chosen command reaches
// the page as WM_COMMAND after the call returns. Nothing is shown for a
// click that closed the menu a moment before (TrackSettingsButtonClick).
int ShowSettingsMenu(HWND page, UI_CONTEXT* context, WORD button);
// Every message a page with a settings button receives, before its own
// handling: a left click on the button that closed the menu does not
// reopen it.
void TrackSettingsButtonClick(UINT message, LPARAM lParam);
// WM_MEASUREITEM and WM_DRAWITEM of the menu's owner-drawn items; 1 for an
// item of this menu, else 0 (nothing touched).
int MeasureSettingsMenuItem(HWND page, MEASUREITEMSTRUCT* item);
int DrawSettingsMenuItem(DRAWITEMSTRUCT* item);

int IsSettingsMenuLabelId(UINT id);   // 2580-2581
int IsSettingsMenuCommandId(UINT id); // 2582-2587
int IsSettingsMenuEntryId(UINT id);   // 2600-2649
int IsSettingsMenuId(UINT id);
// 1 for the entry commands 2600 to 2649 (low 16 bits), else 0.
int IsRecentEntryMenuId(UINT id);

// Applies the library entry behind an entry command to the context with the
// current recall options; 1 when it was applied. The page then resolves the
// changed features after a recall in any case.
int RecallEntryFromMenu(HWND page, UI_CONTEXT* context, UINT id);

// The library already holds 25 entries: a warning box.
void WarnLibraryFull(HWND window);

// The dialog procedures of the library dialogs, run modally with the page
// as owner and the sheet's UI_CONTEXT as parameter. Each ends with IDOK,
// IDCANCEL or (organise) its close button 2575.
INT_PTR SaveSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RecallSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR OrganizeLibraryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
