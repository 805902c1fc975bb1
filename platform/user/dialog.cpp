// Dialogs: windows made from the templates a module registers, the dialog
// manager in front of a dialog procedure, modal loops handed to user
// scripts; and the recorded help calls.
#include "user/window_internal.h"

#include "kernel/kernel_internal.h"
#include "machine/machine.h"

#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/testing/user.h>

using w32::kernel::Fail;

namespace w32::user {
namespace {

// Builds dialog windows from registered templates and runs them modeless or modal.
// CreateDialogFromTemplate makes the frame and its controls, then sends WM_INITDIALOG; DialogProc
// offers messages to the dialog procedure first and falls back to DefDlgProcW. A modal call hands
// the window to RunUserScript. EndDialog only records the result and hides the window, and
// DialogBoxParamW destroys it once the script is back. Help calls go into a locked list that tests
// read and clear.
const w32::machine::PartState<std::vector<w32test::HelpCall>> Help{"user-help"};

// Messages whose dialog-procedure result is the message's result itself,
// not DWL_MSGRESULT.
bool ReturnsDirectly(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG:
    case 0x0039: // WM_COMPAREITEM
    case 0x002E: // WM_VKEYTOITEM
    case 0x002F: // WM_CHARTOITEM
    case 0x0037: // WM_QUERYDRAGICON
        return true;
    default:
        return msg >= 0x0132 && msg <= 0x0138; // WM_CTLCOLOR...
    }
}

// Four horizontal units make one 6-pixel character width. The division truncates: 5 units give 30
// / 4 = 7 pixels.
LONG DialogUnitsX(LONG v) {
    return v * 6 / 4;
}
// Eight vertical units make one 13-pixel character height, so 14 units give 182 / 8 = 22 pixels.
LONG DialogUnitsY(LONG v) {
    return v * 13 / 8;
}

} // namespace

LRESULT CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    // The procedure is stored only after CreateWindowExW returns, so messages that arrive before
    // then go to the default handling.
    if (w->dlgProc) {
        // Cleared first, so a procedure that returns TRUE without setting a result yields 0 and
        // not the value left by an earlier message.
        if (msg != WM_INITDIALOG) SetWindowLongW(hwnd, DWL_MSGRESULT, 0);
        INT_PTR handled = w->dlgProc(hwnd, msg, wParam, lParam);
        // The procedure may have destroyed the dialog, so the handle is looked up again before its
        // result is read or the default runs.
        if (!Find(hwnd)) return 0;
        if (ReturnsDirectly(msg)) return handled;
        if (handled) return GetWindowLongW(hwnd, DWL_MSGRESULT);
    }
    return DefDlgProcW(hwnd, msg, wParam, lParam);
}

const W32_DIALOG_TEMPLATE* FindDialogTemplate(HINSTANCE instance, LPCWSTR name) {
    HRSRC res = FindResourceW(instance, name, RT_DIALOG);
    if (!res) return nullptr;
    return static_cast<const W32_DIALOG_TEMPLATE*>(LockResource(LoadResource(instance, res)));
}

HWND CreateDialogFromTemplate(const W32_DIALOG_TEMPLATE* t, HINSTANCE instance, HWND parent, DLGPROC proc,
                              LPARAM init) {
    // A dialog inside another window (a property page) is a child of it.
    DWORD style = t->style & ~DWORD(WS_VISIBLE);
    // Created without WS_VISIBLE, so the dialog stays hidden until its controls exist and
    // WM_INITDIALOG has run; the template's own style decides at the end whether it is shown.
    HWND dlg = CreateWindowExW(0, WC_DIALOG, t->caption, style, DialogUnitsX(t->x), DialogUnitsY(t->y),
                               DialogUnitsX(t->cx), DialogUnitsY(t->cy), parent, nullptr, instance, nullptr);
    if (!dlg) return nullptr;
    Window* w = Find(dlg);
    w->dlgProc = proc;
    SetWindowLongW(dlg, DWL_DLGPROC, LONG(reinterpret_cast<LONG_PTR>(proc)));
    for (UINT i = 0; i < t->itemCount; ++i) {
        const W32_DIALOG_ITEM& it = t->items[i];
        HWND c = CreateWindowExW(0, it.className, it.text, it.style | WS_CHILD, DialogUnitsX(it.x),
                                 DialogUnitsY(it.y), DialogUnitsX(it.cx), DialogUnitsY(it.cy), dlg,
                                 reinterpret_cast<HMENU>(ULONG_PTR(it.id)), instance, nullptr);
        // One control that cannot be created fails the whole dialog, so a caller never gets a
        // half-filled one.
        if (!c) {
            DestroyWindow(dlg);
            return nullptr;
        }
    }
    SendMessageW(dlg, WM_SETFONT, 0, 0);
    HWND firstTab = nullptr;
    for (HWND c : w->children) {
        Window* cw = Find(c);
        if (cw && (cw->style & WS_TABSTOP) && cw->enabled && cw->visible) {
            firstTab = c;
            break;
        }
    }
    // A non-zero answer asks for the default focus; zero leaves the focus where the procedure put
    // it. The procedure may also destroy the dialog or the first tab stop, so both are looked up
    // again.
    LRESULT focus = SendMessageW(dlg, WM_INITDIALOG, WPARAM(firstTab), init);
    if (!Find(dlg)) return nullptr;
    if (focus && firstTab && Find(firstTab)) SetFocus(firstTab);
    if (t->style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    return dlg;
}

} // namespace w32::user

using namespace w32::user;

W32API LRESULT WINAPI DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_CLOSE:
        // Closing a dialog is its Cancel.
        PostMessageW(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

W32API HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                                      LPARAM init) {
    const W32_DIALOG_TEMPLATE* t = FindDialogTemplate(instance, name);
    if (!t) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, nullptr);
    return CreateDialogFromTemplate(t, instance, parent, proc, init);
}

W32API INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc,
                                      LPARAM init) {
    const W32_DIALOG_TEMPLATE* t = FindDialogTemplate(instance, name);
    if (!t) return Fail(ERROR_RESOURCE_NAME_NOT_FOUND, -1);
    // A modal dialog is owned by the window, not its child.
    W32_DIALOG_TEMPLATE top = *t;
    top.style &= ~DWORD(WS_CHILD);
    HWND dlg = CreateDialogFromTemplate(&top, instance, nullptr, proc, init);
    // The caller gets -1 here too when the procedure destroyed the dialog during WM_INITDIALOG.
    if (!dlg) return -1;
    Find(dlg)->parent = nullptr;
    ShowWindow(dlg, SW_SHOW);
    // Remembered so that an owner that was already disabled, for instance by an outer dialog, is
    // not enabled when this one closes.
    const bool ownerWasEnabled = parent && IsWindowEnabled(parent);
    if (ownerWasEnabled) EnableWindow(parent, FALSE);
    // A dialog that ended while it initialised is never shown: no script.
    if (Find(dlg) && !Find(dlg)->dialogEnded) RunUserScript(dlg);
    DrainQueue();
    // The script left the dialog open, so Cancel is pressed for it; the second drain lets an
    // EndDialog reached through posted messages still count.
    if (Find(dlg) && !Find(dlg)->dialogEnded) {
        SendMessageW(dlg, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dlg, IDCANCEL)));
        DrainQueue();
    }
    INT_PTR result = IDCANCEL;
    if (Window* w = Find(dlg)) {
        // A dialog that would not end is ended as cancelled.
        if (w->dialogEnded) result = w->dialogResult;
        DestroyWindow(dlg);
    }
    if (ownerWasEnabled) EnableWindow(parent, TRUE);
    return result;
}

W32API BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
    Window* w = Find(hwnd);
    if (!w || !w->isDialog) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Only marks the dialog, so a procedure may call this from any message, even WM_INITDIALOG,
    // and keep using its window. A later call replaces the result.
    w->dialogEnded = true;
    w->dialogResult = result;
    ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

W32API BOOL WINAPI WinHelpW(HWND window, LPCWSTR file, UINT command, ULONG_PTR data) {
    Help.Lock()->push_back({false, window, file ? file : u"", command, data});
    return TRUE;
}

W32API HWND WINAPI HtmlHelpW(HWND caller, LPCWSTR file, UINT command, DWORD_PTR data) {
    Help.Lock()->push_back({true, caller, file ? file : u"", command, data});
    // The viewer's window: any non-null handle the caller does not use.
    return command == HH_HELP_CONTEXT || command == HH_DISPLAY_TOPIC
               ? reinterpret_cast<HWND>(ULONG_PTR(0x7FF0))
               : nullptr;
}

namespace w32test {

// Returns a copy, so calls recorded later do not change the caller's list.
std::vector<HelpCall> HelpCalls() {
    return *Help.Lock();
}

void ClearHelpCalls() {
    Help.Lock()->clear();
}

} // namespace w32test
