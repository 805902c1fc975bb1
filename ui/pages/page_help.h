// Context help of the pages and dialogs of this library, through the
// driver's help file (ShowHelp finds it): the Help button and PSN_HELP with
// the window's context id, WM_HELP for the control that asked and
// WM_CONTEXTMENU for the window, both with the shared help-id table.
#pragma once

#include <w32/windows.h>

#include "ui/pages/dialog_helpers.h"

// HELP_CONTEXT with the window's context id.
inline void ShowHelpTopic(HWND window, ULONG_PTR context) {
    WCHAR path[MAX_PATH];
    ShowHelp(window, path, HELP_CONTEXT, context);
}

// HELP_WM_HELP for the control the HELPINFO names; nothing without one.
inline void ShowHelpForControl(LPARAM helpInfo) {
    WCHAR path[MAX_PATH];
    auto* info = reinterpret_cast<const HELPINFO*>(helpInfo);
    if (info) ShowHelp(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP, ULONG_PTR(g_helpIdTable));
}

// HELP_CONTEXTMENU for the window.
inline void ShowHelpForWindow(HWND window) {
    WCHAR path[MAX_PATH];
    ShowHelp(window, path, HELP_CONTEXTMENU, ULONG_PTR(g_helpIdTable));
}

// WM_HELP (ShowHelpForControl) and WM_CONTEXTMENU (ShowHelpForWindow with
// the window itself) are answered TRUE; FALSE for any other message.
inline BOOL AnswerHelpMessage(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_HELP) {
        ShowHelpForControl(lParam);
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        ShowHelpForWindow(window);
        return TRUE;
    }
    return FALSE;
}

// What the fax dialogs answer: WM_CONTEXTMENU (ShowHelpForWindow) TRUE; F1
// and any other message FALSE.
inline BOOL AnswerContextMenuHelp(HWND window, UINT message) {
    if (message != WM_CONTEXTMENU) return FALSE;
    ShowHelpForWindow(window);
    return TRUE;
}
