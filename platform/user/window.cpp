// Windows as objects: classes, creation and destruction, window longs, text,
// enabled and visible state, focus, rectangles, sent and posted messages.
#include "user/window_internal.h"

#include "kernel/kernel_internal.h"
#include "machine/machine.h"

#include <w32/kernel.h>
#include <w32/window_tree.h>
#include <w32/testing/user.h>
#include <w32/text.h>

#include <algorithm>
#include <deque>
#include <map>

using w32::kernel::Fail;

namespace w32::comctl {
LRESULT CALLBACK TreeViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListViewProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK UpDownProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TabControlProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK TrackbarProc(HWND, UINT, WPARAM, LPARAM);
} // namespace w32::comctl

namespace w32::user {
namespace {

// A negative wndExtra is accepted here and counts as zero when a window is made.
struct ClassEntry {
    std::u16string name;
    WNDPROC proc = nullptr;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
};

// Holds the handle and not a Window pointer, since the window may be destroyed before the message
// is delivered; DrainQueue looks it up again.
struct Posted {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// The map owns the windows; parents, children, focus and queued messages refer to them by handle.
// Handles grow by 4 and are not reused, so a stale one finds nothing instead of a newer window.
struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<ClassEntry> classes;
    std::deque<Posted> queue;
    HWND focus = nullptr;
    ULONG_PTR nextHandle = 0x10010;
    std::deque<w32test::UserScript> scripts;
};

const w32::machine::PartState<State> S{"user-windows"};

// Class names compare without regard to case, and a null name matches nothing.
bool SameName(const std::u16string& a, LPCWSTR b) {
    return b && lstrcmpiW(a.c_str(), b) == 0;
}

// The standard classes; each dialog window has DLGWINDOWEXTRA (30) bytes.
const ClassEntry* FindClass(LPCWSTR name) {
    static const ClassEntry standard[] = {
        {u"Button", ButtonProc, 0, nullptr},
        {u"Edit", EditProc, 0, nullptr},
        {u"Static", StaticProc, 0, nullptr},
        {u"ComboBox", ComboBoxProc, 0, nullptr},
        {u"ListBox", ListBoxProc, 0, nullptr},
        {u"#32770", DialogProc, 30, nullptr},
        // The common controls' views (platform/comctl).
        {u"SysTreeView32", w32::comctl::TreeViewProc, 0, nullptr},
        {u"SysListView32", w32::comctl::ListViewProc, 0, nullptr},
        {u"msctls_updown32", w32::comctl::UpDownProc, 0, nullptr},
        {u"SysTabControl32", w32::comctl::TabControlProc, 0, nullptr},
        {u"msctls_trackbar32", w32::comctl::TrackbarProc, 0, nullptr},
        {u"ScrollBar", ScrollBarProc, 0, nullptr},
    };
    // The 5 is the place of "#32770" in the table above; an entry inserted before it would shift
    // the dialog class.
    if (name == WC_DIALOG) return &standard[5];
    // Any other integer in place of a name must be turned away before SameName, which would read
    // it as a string pointer.
    if (IS_INTRESOURCE(name)) return nullptr;
    // Registered classes come first, so a program can replace "Button" or another standard class
    // with its own. The pointer returned leads into this vector and holds only until a class is
    // registered or removed.
    for (const ClassEntry& c : S().classes)
        if (SameName(c.name, name)) return &c;
    for (const ClassEntry& c : standard)
        if (SameName(c.name, name)) return &c;
    return nullptr;
}

// A long takes 4 bytes, all of which must lie inside the extra bytes: with a dialog's 30, index 26
// is the last valid one.
bool ValidLongIndex(const Window* w, int index) {
    return index >= 0 && size_t(index) + 4 <= w->extra.size();
}

// Sends WM_DESTROY to the parent before its children and WM_NCDESTROY after them. The window can
// still be found during both messages. The destroying flag ends a nested call, such as
// DestroyWindow from a WM_DESTROY handler, which would otherwise free the window under the outer
// call.
void DestroyTree(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || w->destroying) return;
    w->destroying = true;
    // The focus is dropped silently: no WM_KILLFOCUS is sent on this path.
    if (S().focus == hwnd) S().focus = nullptr;
    w->visible = false;
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child takes itself out of the parent's list as it is destroyed.
    std::vector<HWND> children = w->children;
    for (HWND child : children)
        DestroyTree(child);
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    if (Window* parent = Find(w->parent)) {
        auto& c = parent->children;
        c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
    }
    // The menu bar goes with its window.
    if (w->menu) DestroyMenu(w->menu);
    // Frees the Window, so this has to come last; pointers to it obtained from Find are dead from
    // here on.
    S().windows.erase(hwnd);
}

// A rect is relative to the parent, so the screen origin is the sum up the chain: a child at (10,
// 20) in a parent at (100, 50) starts at (110, 70). A null handle gives (0, 0).
POINT Origin(HWND hwnd) {
    POINT p{0, 0};
    for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
        p.x += w->rect.left;
        p.y += w->rect.top;
    }
    return p;
}

} // namespace

// The pointer survives the creation of other windows, as the map holds each Window by unique_ptr,
// but not the destruction of its own. Since any message handler may destroy windows, look the
// handle up again after sending.
Window* Find(HWND hwnd) {
    auto it = S().windows.find(hwnd);
    return it == S().windows.end() ? nullptr : it->second.get();
}

// The order is that of the handles, which is the order of creation.
std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (const auto& [handle, window] : S().windows)
        if (!window->parent && !window->destroying) out.push_back(handle);
    return out;
}

// The id goes in the low word and the code in the high one: id 5 with code 0x0300 gives
// 0x03000005. The parent's handler has run by the time this returns and may have destroyed the
// control.
void NotifyParent(Window* control, WORD code) {
    if (control && control->parent)
        SendMessageW(control->parent, WM_COMMAND, MAKELONG(control->id, code), LPARAM(control->handle));
}

// Each message leaves the queue before it is sent, so a handler that drains the queue itself does
// not get it twice. Messages posted by handlers are delivered in the same loop, and those for
// windows gone by then are dropped.
void DrainQueue() {
    while (!S().queue.empty()) {
        Posted p = S().queue.front();
        S().queue.pop_front();
        if (Find(p.hwnd)) SendMessageW(p.hwnd, p.msg, p.wParam, p.lParam);
    }
}

// The script is taken off before it runs, so if it leads back here the nested call gets the next
// script and not the same one. False means none was queued and nothing was done.
bool RunUserScript(HWND window) {
    if (S().scripts.empty()) return false;
    w32test::UserScript script = std::move(S().scripts.front());
    S().scripts.pop_front();
    script(window);
    DrainQueue();
    return true;
}

} // namespace w32::user

using namespace w32::user;

W32API ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return Fail(ERROR_INVALID_PARAMETER, 0);
    // Only registered classes are checked for duplicates; the name of a standard class is accepted
    // and then takes precedence in FindClass.
    for (const auto& c : S().classes)
        if (SameName(c.name, wc->lpszClassName)) return Fail(ERROR_CLASS_ALREADY_EXISTS, 0);
    S().classes.push_back({wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, wc->hInstance});
    return ATOM(0xC000 + S().classes.size());
}

// Standard classes can't be removed. Existing windows hold their own copies of the class name and
// procedure, so they don't depend on the entry.
W32API BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
    auto& c = S().classes;
    for (auto it = c.begin(); it != c.end(); ++it)
        if (SameName(it->name, name)) {
            c.erase(it);
            return TRUE;
        }
    return Fail(ERROR_CANNOT_FIND_WND_CLASS);
}

W32API HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                                   int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                   LPVOID param) {
    const ClassEntry* cls = FindClass(className);
    if (!cls) return Fail(ERROR_CANNOT_FIND_WND_CLASS, nullptr);
    if (parent && !Find(parent)) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    if ((style & WS_CHILD) && !parent) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto w = std::make_unique<Window>();
    HWND hwnd = reinterpret_cast<HWND>(S().nextHandle);
    S().nextHandle += 4;
    w->handle = hwnd;
    w->className = cls->name;
    w->proc = w->classProc = cls->proc;
    w->instance = instance;
    // For a child window the menu argument carries the control id; other windows get id 0.
    w->id = (style & WS_CHILD) ? int(reinterpret_cast<ULONG_PTR>(menu)) : 0;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : u"";
    w->parent = parent;
    w->enabled = !(style & WS_DISABLED);
    w->visible = (style & WS_VISIBLE) != 0;
    w->rect = {x, y, x + width, y + height};
    // Without the floor of 0, a negative count would turn into an enormous size_t.
    w->extra.assign(size_t(std::max(cls->wndExtra, 0)), 0);
    // Decided by the procedure and not by the name, so a class registered with a procedure of its
    // own is no dialog here. This is the last use of cls, which a WM_CREATE handler that registers
    // a class could leave dangling.
    w->isDialog = cls->proc == DialogProc;
    Window* raw = w.get();
    // The window must be in the map before WM_CREATE, because SendMessageW reaches it through its
    // handle.
    S().windows[hwnd] = std::move(w);
    if (Window* p = Find(parent)) p->children.push_back(hwnd);
    (void)raw;
    // The handler gets the caller's param itself as lParam. An answer of -1 undoes the creation
    // through the normal path, so WM_DESTROY and WM_NCDESTROY are sent and the parent's list is
    // cleaned.
    if (SendMessageW(hwnd, WM_CREATE, 0, LPARAM(param)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

// Also TRUE for a window already being destroyed, where DestroyTree returns at once.
W32API BOOL WINAPI DestroyWindow(HWND hwnd) {
    if (!Find(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    DestroyTree(hwnd);
    return TRUE;
}

W32API BOOL WINAPI IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

// Calls the procedure directly on the caller's stack. It uses proc, which GWL_WNDPROC can replace,
// so replaced procedures see every message sent this way.
W32API LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    return w->proc(hwnd, msg, wParam, lParam);
}

// Nothing is delivered until something calls DrainQueue.
W32API BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    S().queue.push_back({hwnd, msg, wParam, lParam});
    return TRUE;
}

// Lets a replacement procedure pass messages on to the one it replaced. Going through SendMessageW
// instead would call the replacement again without end.
W32API LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

W32API LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        return TRUE;
    case WM_GETTEXT: {
        // A size of 0 has to leave here, as wParam - 1 below would wrap round to a huge count.
        if (wParam == 0 || !lParam) return 0;
        auto* out = reinterpret_cast<LPWSTR>(lParam);
        // The size includes the terminator: "hello" into a buffer of 4 is stored as "hel", and the
        // answer is 3.
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::copy_n(w->text.begin(), n, out);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_HELP:
    case WM_CONTEXTMENU:
        // Unhandled help requests go up to the parent.
        if (w->parent && (w->style & WS_CHILD)) return SendMessageW(w->parent, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

W32API LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    switch (index) {
    case GWL_WNDPROC:
        return LONG(reinterpret_cast<LONG_PTR>(w->proc));
    case GWL_HINSTANCE:
        return LONG(reinterpret_cast<LONG_PTR>(w->instance));
    case GWL_ID:
        return w->id;
    case GWL_STYLE:
        return LONG(w->style);
    case GWL_EXSTYLE:
        return LONG(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    default:
        if (!ValidLongIndex(w, index)) return Fail(ERROR_INVALID_INDEX, 0);
        LONG v;
        // Copied byte by byte because an index need not be a multiple of 4.
        std::copy_n(w->extra.data() + index, 4, reinterpret_cast<BYTE*>(&v));
        return v;
    }
}

W32API LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    // Read before the switch, since every successful branch returns the value it replaced.
    LONG old = GetWindowLongW(hwnd, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is refused and the current one stays, as SendMessageW calls it without
        // a check.
        if (!value) return 0;
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWL_ID:
        w->id = value;
        break;
    case GWL_STYLE:
        // Only the bits change. IsWindowEnabled and IsWindowVisible read the separate enabled and
        // visible fields, which EnableWindow and ShowWindow keep in step with the style.
        w->style = DWORD(value);
        break;
    case GWL_EXSTYLE:
        w->exStyle = DWORD(value);
        break;
    case GWL_USERDATA:
        w->userData = value;
        break;
    default:
        if (!ValidLongIndex(w, index)) return Fail(ERROR_INVALID_INDEX, 0);
        std::copy_n(reinterpret_cast<const BYTE*>(&value), 4, w->extra.data() + index);
        // The dialog procedure is kept twice: in the extra bytes, where GetWindowLongW reads it,
        // and in dlgProc. Both must change together.
        if (w->isDialog && index == DWL_DLGPROC) w->dlgProc = reinterpret_cast<DLGPROC>(value);
    }
    return old;
}

// Goes through WM_SETTEXT, so a control's own procedure can act on the new text before or instead
// of DefWindowProcW.
W32API BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!Find(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessageW(hwnd, WM_SETTEXT, 0, LPARAM(text)) != 0;
}

W32API int WINAPI GetWindowTextW(HWND hwnd, LPWSTR text, int max) {
    // Emptied first, so the caller has a valid string even if the window does not exist.
    if (max > 0 && text) text[0] = 0;
    if (!Find(hwnd) || max <= 0) return 0;
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(max), LPARAM(text)));
}

W32API int WINAPI GetWindowTextLengthW(HWND hwnd) {
    return Find(hwnd) ? int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

W32API int WINAPI GetClassNameW(HWND hwnd, LPWSTR name, int max) {
    Window* w = Find(hwnd);
    if (!w || max <= 0 || !name) return 0;
    // One place is kept for the terminator: "Button" with max 4 gives "But" and returns 3.
    size_t n = std::min<size_t>(w->className.size(), size_t(max - 1));
    std::copy_n(w->className.begin(), n, name);
    name[n] = 0;
    return int(n);
}

W32API HWND WINAPI GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->parent : nullptr;
}

W32API HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
    Window* w = Find(hwnd);
    if (!w) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    switch (cmd) {
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        // Siblings in creation order, the order of the parent's list.
        Window* parent = Find(w->parent);
        // A window without a parent has no siblings here, so the answer is null with no error set.
        if (!parent) return nullptr;
        const auto& siblings = parent->children;
        auto at = std::find(siblings.begin(), siblings.end(), hwnd);
        if (at == siblings.end()) return nullptr;
        if (cmd == GW_HWNDNEXT) return at + 1 == siblings.end() ? nullptr : *(at + 1);
        return at == siblings.begin() ? nullptr : *(at - 1);
    }
    default:
        return Fail(ERROR_INVALID_PARAMETER, nullptr);
    }
}

// Looks at direct children only. If several share an id, the first one created is found.
W32API HWND WINAPI GetDlgItem(HWND dlg, int id) {
    Window* w = Find(dlg);
    if (w)
        for (HWND c : w->children)
            if (Find(c)->id == id) return c;
    return Fail(w ? ERROR_CONTROL_ID_NOT_FOUND : ERROR_INVALID_WINDOW_HANDLE, nullptr);
}

W32API int WINAPI GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->id : 0;
}

W32API BOOL WINAPI SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

W32API UINT WINAPI GetDlgItemTextW(HWND dlg, int id, LPWSTR text, int max) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        // GetWindowTextW is not reached in this case, so the buffer is emptied here.
        if (text && max > 0) text[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(c, text, max));
}

W32API BOOL WINAPI SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    std::u16string text;
    bool negative = isSigned && int(value) < 0;
    // Widened to 64 bits before the sign is turned, because 2147483648, the opposite of the lowest
    // int, does not fit in an int.
    ULONGLONG v = negative ? ULONGLONG(-(LONGLONG) int(value)) : value;
    // The loop yields the last digit first, so each goes in at the front: 42 puts down 2, then 4
    // before it. Testing at the end lets 0 still produce one digit.
    do {
        text.insert(text.begin(), char16_t(u'0' + v % 10));
        v /= 10;
    } while (v);
    if (negative) text.insert(text.begin(), u'-');
    return SetDlgItemTextW(dlg, id, text.c_str());
}

// Accepts spaces, a minus if isSigned, digits and trailing spaces, and nothing else. Failure
// returns 0 just as a real zero does; only *translated, set to TRUE at the very end, tells them
// apart.
W32API UINT WINAPI GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    WCHAR buf[64];
    if (!GetDlgItem(dlg, id)) return 0;
    GetDlgItemTextW(dlg, id, buf, 64);
    const WCHAR* p = buf;
    while (*p == u' ')
        ++p;
    bool negative = false;
    if (isSigned && *p == u'-') {
        negative = true;
        ++p;
    }
    if (*p < u'0' || *p > u'9') return 0;
    LONGLONG v = 0;
    while (*p >= u'0' && *p <= u'9') {
        v = v * 10 + (*p++ - u'0');
        // Checked at each digit so that v can't overflow however long the text is: it is at most
        // 4294967295 before the next multiplication.
        if (v > 0xFFFFFFFFLL) return 0;
    }
    while (*p == u' ')
        ++p;
    if (*p) return 0;
    if (negative) v = -v;
    // Tested after the sign is applied, so -2147483648 passes while 2147483648 fails. Unsigned
    // values were already limited in the loop.
    if (isSigned ? (v < -2147483648LL || v > 2147483647LL) : false) return 0;
    if (translated) *translated = TRUE;
    return UINT(v);
}

W32API LRESULT WINAPI SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessageW(c, msg, wParam, lParam) : 0;
}

// TRUE says that the control exists, not that it took the check.
W32API BOOL WINAPI CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

W32API UINT WINAPI IsDlgButtonChecked(HWND dlg, int id) {
    HWND c = GetDlgItem(dlg, id);
    return c ? UINT(SendMessageW(c, BM_GETCHECK, 0, 0)) : 0;
}

W32API BOOL WINAPI CheckRadioButton(HWND dlg, int first, int last, int checked) {
    Window* w = Find(dlg);
    if (!w) return FALSE;
    // Walks a copy and looks up each child again, because a BM_SETCHECK handler may add or destroy
    // windows. Both ends of the id range are included; if checked lies outside it, every button in
    // the range is cleared.
    for (HWND c : std::vector<HWND>(w->children)) {
        Window* cw = Find(c);
        if (cw && cw->id >= first && cw->id <= last)
            SendMessageW(c, BM_SETCHECK, cw->id == checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// Returns whether the window was disabled before, not whether the call succeeded. WM_ENABLE is
// sent only on a real change, after the field and the style bit agree, so the handler sees the new
// state.
W32API BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = !w->enabled;
    if (bool(enable) != w->enabled) {
        w->enabled = enable != 0;
        if (w->enabled)
            w->style &= ~DWORD(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
        // A disabled window can't keep the focus; SetFocus also sends it WM_KILLFOCUS, ahead of
        // WM_ENABLE.
        if (!w->enabled && S().focus == hwnd) SetFocus(nullptr);
        SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled;
}

W32API BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && w->enabled;
}

W32API BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    BOOL wasVisible = w->visible;
    // Every command but SW_HIDE just shows the window. The result is the earlier visibility.
    bool show = cmd != SW_HIDE;
    if (show != w->visible) {
        w->visible = show;
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~DWORD(WS_VISIBLE);
        SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
    }
    return wasVisible;
}

W32API BOOL WINAPI IsWindowVisible(HWND hwnd) {
    // A window counts as visible only if all its ancestors are too, so hiding a dialog hides its
    // controls without touching their own flags.
    for (Window* w = Find(hwnd); w; w = Find(w->parent))
        if (!w->visible) return FALSE;
    // Needed for a handle that finds no window: the loop then never runs.
    return Find(hwnd) != nullptr;
}

W32API HWND WINAPI SetFocus(HWND hwnd) {
    if (hwnd && !Find(hwnd)) return Fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
    HWND old = S().focus;
    if (old == hwnd) return old;
    // Set before the messages go out, so GetFocus in either handler already gives the new window.
    S().focus = hwnd;
    if (old && Find(old)) SendMessageW(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed this window, which clears it;
    // WM_SETFOCUS would then be wrong and is left out.
    if (hwnd && S().focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

W32API HWND WINAPI GetFocus(void) {
    return S().focus;
}

W32API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    // Starts from the parent, since the window's own offset is already in its rect and would be
    // counted twice.
    POINT o = Origin(w->parent);
    *rect = {w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
    return TRUE;
}

// Windows have no frame here, so the client area is the full size: a rect from (10, 20) to (110,
// 70) gives 0, 0, 100, 50.
W32API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

W32API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->rect = {x, y, x + width, y + height};
    // Sent after the rect is stored, so a handler that asks for the client size gets the new one.
    // It is sent even if only the position changed.
    SendMessageW(hwnd, WM_SIZE, 0, MAKELONG(width, height));
    return TRUE;
}

W32API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT p) {
    if (!Find(hwnd) || !p) return FALSE;
    POINT o = Origin(hwnd);
    p->x -= o.x;
    p->y -= o.y;
    return TRUE;
}

W32API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT p) {
    if (!Find(hwnd) || !p) return FALSE;
    POINT o = Origin(hwnd);
    p->x += o.x;
    p->y += o.y;
    return TRUE;
}

W32API BOOL WINAPI MapDialogRect(HWND hwnd, LPRECT r) {
    if (!Find(hwnd) || !r) return FALSE;
    // Dialog units become pixels for a font 6 wide and 13 high, where 4 units across or 8 down
    // make one character. Multiplying first keeps precision: 14 down is 182 / 8, cut to 22.
    r->left = r->left * 6 / 4;
    r->right = r->right * 6 / 4;
    r->top = r->top * 13 / 8;
    r->bottom = r->bottom * 13 / 8;
    return TRUE;
}

// A null window is accepted and recorded as such. No paint message is posted; the record is the
// whole effect.
W32API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd && !Find(hwnd)) return FALSE;
    RecordInvalidation(hwnd, rect, erase);
    return TRUE;
}

W32API BOOL WINAPI UpdateWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

namespace w32test {

// Scripts run in the order pushed, one for each call of RunUserScript.
void PushUserScript(UserScript script) {
    S().scripts.push_back(std::move(script));
}

int PendingUserScripts() {
    return int(S().scripts.size());
}

void PumpMessages() {
    DrainQueue();
}

// Includes hidden windows and those still being destroyed, which stay in the map until DestroyTree
// ends.
int LiveWindows() {
    return int(S().windows.size());
}

// Drains the queue afterwards, so that whatever the focus handlers posted has also been handled on
// return.
void MoveFocus(HWND window) {
    SetFocus(window);
    DrainQueue();
}

} // namespace w32test
