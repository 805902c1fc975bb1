// Context help of the pages and dialogs of this library: WM_HELP for the
// control that asked, WM_CONTEXTMENU for the window itself, the Help button
// with the window's context id.
#pragma once

#include <w32/windows.h>

#include "ui/pages/dialog_helpers.h"

inline void ShowHelpForControl(LPARAM helpInfo) {
    WCHAR path[MAX_PATH];
    auto* info = reinterpret_cast<const HELPINFO*>(helpInfo);
    if (info) ShowHelp(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP, ULONG_PTR(g_helpIdTable));
}

inline void ShowHelpForWindow(HWND window) {
    WCHAR path[MAX_PATH];
    ShowHelp(window, path, HELP_CONTEXTMENU, ULONG_PTR(g_helpIdTable));
}

inline void ShowHelpTopic(HWND window, ULONG_PTR context) {
    WCHAR path[MAX_PATH];
    ShowHelp(window, path, HELP_CONTEXT, context);
}
