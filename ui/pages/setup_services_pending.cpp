// Placeholders for the Setup page's neighbours that are not in this tree
// yet: the settings menu, the settings-library dialogs, the detail dialogs
// and the user ID and password dialogs. Each is weak, so the owner's
// definition replaces it; delete each one when its owner defines it. Until
// then no menu is shown, no entry is recalled, no user size has a name of its
// own, no range warning is shown, and the dialog procedures are never run
// (their templates are not in the library either, so opening one fails).
#include "ui/pages/setup_services.h"

#define PENDING __attribute__((weak))

PENDING INT_PTR UserPasswordDlgProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}
