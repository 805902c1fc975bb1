// What the detail dialogs share: context help and formatted resource texts
// (their key filters: edit_filters.cpp).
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

void FormatResText(LPWSTR out, UINT id, ...) {
    va_list args;
    va_start(args, id);
    // wvsprintfW writes at most 1024 characters.
    wvsprintfW(out, GetResString(id), args);
    va_end(args);
}
