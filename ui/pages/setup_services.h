// What the Setup page calls of its neighbours: the settings menu and the
// settings-library dialogs behind its settings button, the detail dialogs it
// opens (binding margin, booklet, user paper sizes) with the user paper
// sizes' name and range warning, and the user ID and password dialogs.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Dialog templates of the library that the Setup page opens.
constexpr WORD kUserPasswordDialog = 1800;
constexpr WORD kConfidentialPasswordDialog = 2000;
constexpr WORD kUserPaperDialog = 2200;
constexpr WORD kGutterDialog = 2300;
constexpr WORD kSaveSettingsDialog = 2500;
constexpr WORD kRecallSettingsDialog = 2520;
constexpr WORD kOrganizeLibraryDialog = 2560;
constexpr WORD kBookletDialog = 2760;

// The settings menu below a page's settings button (1 when it was shown);
// every message of the page passes TrackSettingsButtonClick first.
int ShowSettingsMenu(HWND page, UI_CONTEXT* context, WORD button);
void TrackSettingsButtonClick(UINT message, LPARAM lParam);
// 1 for the commands of the menu's library entries (2600 to 2649).
int IsRecentEntryMenuId(UINT id);
// Applies the entry behind the command; 1 when it was applied.
int RecallEntryFromMenu(HWND page, UI_CONTEXT* context, UINT id);
// The owner-drawn items of the menu (1 for an item of the menu).
int MeasureSettingsMenuItem(HWND page, MEASUREITEMSTRUCT* item);
int DrawSettingsMenuItem(DRAWITEMSTRUCT* item);
// The notice that the library already holds its 25 entries.
void WarnLibraryFull(HWND owner);
INT_PTR SaveSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR RecallSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR OrganizeLibraryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The detail dialogs: 2 is their Cancel.
INT_PTR UserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR GutterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR BookletDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A warning when the selected document or output size is a user size the
// device cannot print.
void WarnUserPaperOutOfRange(HWND page, UI_CONTEXT* context);
// Mode 1: the name of user size `number` (1 to 10) into the text; 1 when
// written, 0 otherwise (text untouched).
int FormatUserPaperName(UI_CONTEXT* context, int number, LPWSTR text, int capacity, int mode);

// The user ID and password dialogs 1800 and 2000 (1 OK, 2 Cancel).
INT_PTR UserPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
