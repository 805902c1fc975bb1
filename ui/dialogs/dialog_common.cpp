// What the detail dialogs share: context help, the key-filter control keys
// and formatted resource texts.
#include "settings/res_library.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstdarg>

void ShowDialogHelp(HWND window, UINT command) {
    WCHAR path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    lstrcatW(path, u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp");
    ShowHelp(window, path, command, reinterpret_cast<ULONG_PTR>(g_helpIdTable));
}

void HandleDialogHelp(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        ShowDialogHelp(info != nullptr ? static_cast<HWND>(info->hItemHandle) : dialog, HELP_WM_HELP);
    } else {
        ShowDialogHelp(dialog, HELP_CONTEXTMENU);
    }
}

bool IsEditControlKey(WCHAR key) {
    return key == 3 || key == 8 || key == 22 || key == 24 || key == 26;
}

bool IsDigitOrEditKey(WCHAR key) {
    return IsEditControlKey(key) || (key >= u'0' && key <= u'9');
}

WNDPROC SubclassEdit(HWND dialog, WORD edit, WNDPROC filter) {
    HWND item = GetDlgItem(dialog, edit);
    if (item == nullptr) return nullptr;
    return reinterpret_cast<WNDPROC>(SetWindowLongW(item, GWLP_WNDPROC, reinterpret_cast<LONG>(filter)));
}

void RestoreEditProc(HWND dialog, WORD edit, WNDPROC previous) {
    HWND item = GetDlgItem(dialog, edit);
    if (item != nullptr && previous != nullptr)
        SetWindowLongW(item, GWLP_WNDPROC, reinterpret_cast<LONG>(previous));
}

void FormatResText(LPWSTR out, UINT id, ...) {
    va_list args;
    va_start(args, id);
    // wvsprintfW writes at most 1024 characters.
    wvsprintfW(out, GetResString(id), args);
    va_end(args);
}
