// The common open and save dialogs: a dialog window with the file-name edit,
// OK and Cancel, run as a modal loop by the next user script.
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/kernel.h>

namespace {

using w32::user::Find;

DWORD g_lastError = 0;

const W32_DIALOG_ITEM kItems[] = {
    {OPENFILENAME_FILE_EDIT, WC_EDITW, nullptr, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 60, 120, 160, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 230, 120, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"キャンセル", WS_VISIBLE | WS_TABSTOP, 230, 138, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, nullptr, u"MS Shell Dlg", 8, 0, 0, 290, 160, kItems, 3};

INT_PTR CALLBACK FileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

bool HasFolder(const std::u16string& s) {
    return s.find(u'\\') != std::u16string::npos || s.find(u':') != std::u16string::npos;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    g_lastError = 0;
    if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW) || !ofn->lpstrFile || ofn->nMaxFile == 0) {
        g_lastError = 0xFFFF; // CDERR_DIALOGFAILURE
        return FALSE;
    }
    HWND dlg = w32::user::CreateDialogFromTemplate(&kTemplate, nullptr, nullptr, FileDialogProc, 0);
    if (!dlg) return FALSE;
    SetWindowTextW(dlg, ofn->lpstrTitle ? ofn->lpstrTitle : save ? u"名前を付けて保存" : u"ファイルを開く");
    SetDlgItemTextW(dlg, OPENFILENAME_FILE_EDIT, ofn->lpstrFile);
    ShowWindow(dlg, SW_SHOW);
    w32::user::RunUserScript(dlg);
    w32::user::DrainQueue();
    bool ok = false;
    std::u16string name;
    if (w32::user::Window* w = Find(dlg)) {
        ok = w->dialogEnded && w->dialogResult == IDOK;
        WCHAR buf[MAX_PATH * 2];
        GetDlgItemTextW(dlg, OPENFILENAME_FILE_EDIT, buf, MAX_PATH * 2);
        name = buf;
        DestroyWindow(dlg);
    }
    if (!ok || name.empty()) return FALSE;
    if (!HasFolder(name)) {
        std::u16string dir;
        if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
            dir = ofn->lpstrInitialDir;
        } else {
            WCHAR buf[MAX_PATH];
            GetWindowsDirectoryW(buf, MAX_PATH);
            dir = buf;
        }
        if (!dir.empty() && dir.back() != u'\\') dir += u'\\';
        name = dir + name;
    }
    size_t slash = name.find_last_of(u'\\');
    size_t offset = slash == std::u16string::npos ? 0 : slash + 1;
    size_t dot = name.find_last_of(u'.');
    if ((dot == std::u16string::npos || dot < offset) && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
        name += u'.';
        name += ofn->lpstrDefExt;
        dot = name.find_last_of(u'.');
    }
    if (name.size() + 1 > ofn->nMaxFile) {
        g_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) &&
        GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    std::copy(name.begin(), name.end(), ofn->lpstrFile);
    ofn->lpstrFile[name.size()] = 0;
    ofn->nFileOffset = WORD(offset);
    ofn->nFileExtension = WORD(dot == std::u16string::npos || dot < offset ? name.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::u16string title = name.substr(offset);
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::copy_n(title.begin(), n, ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

} // namespace

W32API BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
    return Run(ofn, false);
}

W32API BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) {
    return Run(ofn, true);
}

W32API DWORD WINAPI CommDlgExtendedError(void) {
    return g_lastError;
}
