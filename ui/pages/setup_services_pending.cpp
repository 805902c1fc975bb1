// Placeholders for the Setup page's neighbours that are not in this tree
// yet: the settings menu, the settings-library dialogs, the detail dialogs
// and the user ID and password dialogs. Each is weak, so the owner's
// definition replaces it; delete each one when its owner defines it. Until
// then no menu is shown, no entry is recalled, no user size has a name of its
// own, no range warning is shown, and the dialog procedures are never run
// (their templates are not in the library either, so opening one fails).
#include "ui/pages/setup_services.h"

#define PENDING __attribute__((weak))

PENDING int ShowSettingsMenu(HWND, UI_CONTEXT*, WORD) {
    return 0;
}
PENDING void TrackSettingsButtonClick(UINT, LPARAM) {}
PENDING int IsRecentEntryMenuId(UINT) {
    return 0;
}
PENDING int RecallEntryFromMenu(HWND, UI_CONTEXT*, UINT) {
    return 0;
}
PENDING int MeasureSettingsMenuItem(HWND, MEASUREITEMSTRUCT*) {
    return 0;
}
PENDING int DrawSettingsMenuItem(DRAWITEMSTRUCT*) {
    return 0;
}
PENDING void WarnLibraryFull(HWND) {}
PENDING INT_PTR SaveSettingsDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING INT_PTR RecallSettingsDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING INT_PTR OrganizeLibraryDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING INT_PTR UserPaperDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING INT_PTR GutterDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING INT_PTR BookletDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
PENDING void WarnUserPaperOutOfRange(HWND, UI_CONTEXT*) {}
PENDING int FormatUserPaperName(UI_CONTEXT*, int, LPWSTR, int, int) {
    return 0;
}
PENDING INT_PTR UserPasswordDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
