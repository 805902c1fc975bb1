// The modal-dialog base of the phone book and the byte limit of its edits.
#include "phonebook/dialog_base.h"

#include "phonebook/phonebook.h"

#include <w32/kernel.h>

#include <map>
#include <vector>

namespace phonebook {
namespace {

// The dialogs running modally, innermost last, and the one message-filter
// hook they share while any of them runs.
std::vector<PbDialog*>& Running() {
    // Built on the first call, so its start does not depend on the order of initialisation between
    // files. The pointers are not owned: DoModal pushes this and pops it again before it returns.
    static std::vector<PbDialog*> dialogs;
    return dialogs;
}
// Non-null only while at least one dialog runs. A null value after a failed install is tolerated,
// as DoModal checks it before unhooking.
HHOOK g_hook = nullptr;

// The byte limit of each limited edit and the procedure it wraps.
struct Limited {
    WNDPROC previous;
    size_t maxBytes;
};
// Keyed by window handle. The entry has to go with the window, or a later window given the same
// handle value would inherit its limit.
std::map<HWND, Limited>& LimitedEdits() {
    static std::map<HWND, Limited> edits;
    return edits;
}

// Text beyond 511 characters is cut, as the buffer also holds the NUL. The zeroed buffer yields an
// empty string when nothing is read.
std::u16string WindowText(HWND w) {
    WCHAR buf[512] = {};
    GetWindowTextW(w, buf, 512);
    return buf;
}

LRESULT CALLBACK ByteLimitProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto it = LimitedEdits().find(hwnd);
    if (it == LimitedEdits().end()) return 0;
    // A copy, because the WM_DESTROY branch erases the entry and still needs the previous
    // procedure afterwards.
    const Limited lim = it->second;
    // Control characters such as backspace (8) skip the check, so a full edit can still be
    // shortened. Otherwise the text is built as it would become: with a limit of 4, typing x over
    // the selected bc of abcd gives axd and passes, while x added to abcd makes 5 bytes and is
    // swallowed.
    if (msg == WM_CHAR && wParam >= 0x20) {
        DWORD a = 0, b = 0;
        CallWindowProcW(lim.previous, hwnd, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        std::u16string text = WindowText(hwnd);
        // Clamped because WindowText may return less text than the selection refers to, and
        // replace throws on a start past the end.
        const size_t lo = std::min<size_t>(std::min(a, b), text.size());
        const size_t hi = std::min<size_t>(std::max(a, b), text.size());
        text.replace(lo, hi - lo, std::u16string(1, char16_t(wParam)));
        if (Narrow(text).size() > lim.maxBytes) return 0;
    }
    if (msg == EM_REPLACESEL && lParam) {
        // A paste takes as much of its text as the limit leaves room for.
        DWORD a = 0, b = 0;
        CallWindowProcW(lim.previous, hwnd, EM_GETSEL, WPARAM(&a), LPARAM(&b));
        std::u16string text = WindowText(hwnd);
        const size_t lo = std::min<size_t>(std::min(a, b), text.size());
        const size_t hi = std::min<size_t>(std::max(a, b), text.size());
        text.erase(lo, hi - lo);
        // The inner min keeps the unsigned subtraction from wrapping: with a limit of 10, a
        // remaining text of 7 bytes leaves 3, and one of 12 leaves 0.
        const size_t room = lim.maxBytes - std::min(lim.maxBytes, Narrow(text).size());
        const std::u16string with = Wide(LeftBytes(Narrow(reinterpret_cast<LPCWSTR>(lParam)), room));
        return CallWindowProcW(lim.previous, hwnd, msg, wParam, LPARAM(with.c_str()));
    }
    if (msg == WM_DESTROY) {
        LimitedEdits().erase(hwnd);
        SetWindowLongW(hwnd, GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(lim.previous)));
    }
    return CallWindowProcW(lim.previous, hwnd, msg, wParam, lParam);
}

} // namespace

void LimitEditBytes(HWND edit, size_t maxBytes) {
    if (!edit) return;
    SendMessageW(edit, EM_LIMITTEXT, WPARAM(maxBytes), 0);
    // ExchangeText comes here at each write, so a known edit only gets its new limit. Subclassing
    // it twice would record ByteLimitProc as its own predecessor and recurse without end.
    auto it = LimitedEdits().find(edit);
    if (it != LimitedEdits().end()) {
        it->second.maxBytes = maxBytes;
        return;
    }
    auto previous = reinterpret_cast<WNDPROC>(
        LONG_PTR(SetWindowLongW(edit, GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(&ByteLimitProc)))));
    LimitedEdits()[edit] = {previous, maxBytes};
}

INT_PTR PbDialog::DoModal() {
    if (Running().empty()) g_hook = SetWindowsHookExW(WH_MSGFILTER, &Filter, nullptr, GetCurrentThreadId());
    // Pushed first, because DialogBoxParamW returns only when the dialog has ended and Filter
    // needs the entry meanwhile. A nested DoModal returns before the outer one, so pop_back
    // removes this very object.
    Running().push_back(this);
    const INT_PTR result =
        DialogBoxParamW(State().instance, MAKEINTRESOURCEW(templateId_), parent_, &Proc, LPARAM(this));
    Running().pop_back();
    if (Running().empty() && g_hook) {
        UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    hwnd_ = nullptr;
    return result;
}

bool PbDialog::UpdateData(bool save) {
    if (save) return DoDataExchange(true);
    // The old value is put back rather than false, so a nested write does not lift the outer one's
    // suppression.
    const bool was = exchanging_;
    exchanging_ = true;
    const bool ok = DoDataExchange(false);
    exchanging_ = was;
    return ok;
}

// Key messages of a running dialog's windows go to that dialog first.
LRESULT CALLBACK PbDialog::Filter(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX && msg) {
        // Innermost first matters: GetParent also climbs from a popup to its owner, so an outer
        // dialog could otherwise claim the keys of one opened over it.
        for (auto d = Running().rbegin(); d != Running().rend(); ++d) {
            PbDialog* self = *d;
            if (!self->hwnd_) continue;
            for (HWND w = msg->hwnd; w; w = GetParent(w))
                if (w == self->hwnd_) return self->PreTranslateMessage(msg) ? 1 : 0;
        }
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

INT_PTR CALLBACK PbDialog::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* self = reinterpret_cast<PbDialog*>(lParam);
        // Stored before OnInitDialog runs, since the control notifications it causes come back
        // through Proc and find the object here.
        SetWindowLongW(hwnd, DWL_USER, LONG(lParam));
        self->hwnd_ = hwnd;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<PbDialog*>(GetWindowLongW(hwnd, DWL_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet.
    if (!self) return FALSE;
    switch (msg) {
    case WM_COMMAND: {
        if (self->exchanging_) return TRUE;
        const int id = LOWORD(wParam), code = HIWORD(wParam);
        if (self->OnCommand(id, code)) return TRUE;
        // BN_CLICKED is 0, the code that Enter and Escape also produce for IDOK and IDCANCEL. OnOK
        // and OnCancel are reached from here only if OnCommand declined.
        if (code != BN_CLICKED) return FALSE;
        if (id == IDOK) self->OnOK();
        if (id == IDCANCEL) self->OnCancel();
        return id == IDOK || id == IDCANCEL;
    }
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (!self->OnNotify(reinterpret_cast<const NMHDR*>(lParam), result)) return FALSE;
        // A dialog procedure's return value only says that the message was handled; the
        // notification's own result travels through DWL_MSGRESULT.
        SetWindowLongW(hwnd, DWL_MSGRESULT, LONG(result));
        return TRUE;
    }
    default:
        return FALSE;
    }
}

bool PbDialog::DoDataExchange(bool) {
    return true;
}

bool PbDialog::PreTranslateMessage(MSG*) {
    return false;
}

BOOL PbDialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

bool PbDialog::OnCommand(int, int) {
    return false;
}

bool PbDialog::OnNotify(const NMHDR*, LRESULT&) {
    return false;
}

void PbDialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void PbDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool PbDialog::ExchangeText(bool save, int id, std::string& value, size_t maxBytes) {
    HWND edit = Item(id);
    if (!save) {
        // Only a text that differs is written, so the caret stays where it is.
        const std::u16string wide = Wide(value);
        if (WindowText(edit) != wide) SetWindowTextW(edit, wide.c_str());
        LimitEditBytes(edit, maxBytes);
        return true;
    }
    const std::string text = Narrow(WindowText(edit));
    // Checked again on reading, because text set by SetWindowTextW does not pass the typing limit.
    // On failure the value keeps its old content and OnOK leaves the dialog open.
    if (text.size() > maxBytes) {
        ShowMessage(hwnd_, 61716, MB_OK, std::to_string(maxBytes));
        SetFocus(edit);
        return false;
    }
    value = text;
    return true;
}

bool PbDialog::ExchangeCheck(bool save, int id, int& value) {
    if (!save) {
        SendMessageW(Item(id), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        return true;
    }
    // Normalises to 1 or 0: a field holding 5 checks the box and reads back as 1.
    value = SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    return true;
}

} // namespace phonebook
