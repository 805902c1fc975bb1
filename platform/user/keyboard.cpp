// The keyboard: the state of the keys held, message-filter hooks, the dialog
// manager's keys, keys a person presses, and the input-method context of each
// window.
#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/kernel.h>
#include <w32/testing/input.h>
#include <w32/user_input.h>

#include <algorithm>
#include <map>
#include <set>

using w32::kernel::Fail;

namespace w32::user {
namespace {

// Delivers simulated key presses and keeps the state around them: keys held, message-filter hooks
// and windows detached from the input context. PressKey sets the held keys, then offers the
// message to the hooks, next to the dialog manager and last to the window, stopping at the first
// that takes it. The keys stay held until the queue is drained, so handlers of posted messages
// still see the modifiers.
struct Hook {
    HHOOK handle;
    HOOKPROC proc;
};

struct KeyboardState {
    std::set<int> down;
    std::vector<Hook> hooks; // oldest first
    ULONG_PTR nextHook = 0x7000;
    std::set<HWND> detached; // windows without an input context
};

const w32::machine::PartState<KeyboardState> K{"user-keyboard"};

// The default input context every window starts with.
HIMC const kDefaultContext = reinterpret_cast<HIMC>(ULONG_PTR(0x6000));

// Calls the hook just below the given position (the hooks are called newest
// first, each deciding whether to pass on through CallNextHookEx).
LRESULT CallFrom(size_t below, int code, WPARAM wParam, LPARAM lParam) {
    below = std::min(below, K().hooks.size());
    if (below == 0) return 0;
    // With three hooks CallMsgFilterW passes 3 and hooks[2] runs; its CallNextHookEx passes its
    // own index, 2, and hooks[1] runs. At 0 the chain ends with 0, meaning not taken.
    return K().hooks[below - 1].proc(code, wParam, lParam);
}

HWND DialogOf(HWND window) {
    for (HWND w = window; w; w = GetParent(w)) {
        Window* win = Find(w);
        if (!win) return nullptr;
        // A dialog with WS_CHILD, such as a property page, is passed over, so its keys belong to
        // the top-level dialog around it.
        if (win->isDialog && !(win->style & WS_CHILD)) return w;
    }
    return nullptr;
}

} // namespace
} // namespace w32::user

using namespace w32::user;

W32API SHORT WINAPI GetKeyState(int nVirtKey) {
    return K().down.count(nVirtKey) ? SHORT(0x8000) : SHORT(0);
}

W32API HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE, DWORD) {
    if (idHook != WH_MSGFILTER || !lpfn) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    HHOOK h = reinterpret_cast<HHOOK>(K().nextHook);
    // Handles are not reused, so a removed hook's handle cannot match a newer hook.
    K().nextHook += 4;
    K().hooks.push_back({h, lpfn});
    return h;
}

W32API BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk) {
    auto& hooks = K().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end()) return Fail(ERROR_INVALID_HANDLE);
    hooks.erase(it);
    return TRUE;
}

W32API LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
    auto& hooks = K().hooks;
    auto it = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.handle == hhk; });
    if (it == hooks.end()) return 0;
    return CallFrom(size_t(it - hooks.begin()), nCode, wParam, lParam);
}

W32API BOOL WINAPI CallMsgFilterW(LPMSG lpMsg, int nCode) {
    if (!lpMsg) return FALSE;
    return CallFrom(K().hooks.size(), nCode, 0, LPARAM(lpMsg)) != 0;
}

W32API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
    if (!lpMsg || !Find(hDlg) || DialogOf(lpMsg->hwnd) != hDlg) return FALSE;
    if (lpMsg->message != WM_KEYDOWN) return FALSE;
    int id = 0;
    if (lpMsg->wParam == VK_ESCAPE) id = IDCANCEL;
    if (lpMsg->wParam == VK_RETURN) id = IDOK;
    if (!id) return FALSE;
    HWND button = GetDlgItem(hDlg, id);
    // A disabled button swallows its key: the message counts as handled but no command is posted.
    // A missing button still gets its command posted, with a null handle.
    if (button && !IsWindowEnabled(button)) return TRUE;
    PostMessageW(hDlg, WM_COMMAND, MAKELONG(id, BN_CLICKED), LPARAM(button));
    return TRUE;
}

W32API HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC) {
    if (!Find(hWnd)) return nullptr;
    // Read before the set changes, because the caller is given the previous association. A
    // non-null context only reattaches the window to the default one.
    const HIMC old = K().detached.count(hWnd) ? nullptr : kDefaultContext;
    if (hIMC)
        K().detached.erase(hWnd);
    else
        K().detached.insert(hWnd);
    return old;
}

W32API HIMC WINAPI ImmGetContext(HWND hWnd) {
    if (!Find(hWnd) || K().detached.count(hWnd)) return nullptr;
    return kDefaultContext;
}

W32API BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC) {
    return Find(hWnd) != nullptr;
}

namespace w32test {

void PressKey(HWND window, UINT vk, unsigned modifiers) {
    Window* w = Find(window);
    if (!w || !w->enabled) return;
    SetFocus(window);
    std::set<int> held;
    if (modifiers & kCtrl) held.insert(VK_CONTROL);
    if (modifiers & kAlt) held.insert(VK_MENU);
    if (modifiers & kShift) held.insert(VK_SHIFT);
    held.insert(int(vk));
    K().down = held;
    MSG msg{window,     (modifiers & kAlt) ? UINT(WM_SYSKEYDOWN) : UINT(WM_KEYDOWN),
            WPARAM(vk), (modifiers & kAlt) ? LPARAM(0x20000001) : LPARAM(1),
            0,          {}};
    GetCursorPos(&msg.pt);
    const HWND dialog = DialogOf(window);
    bool taken = dialog && CallMsgFilterW(&msg, MSGF_DIALOGBOX);
    if (!taken && dialog) taken = IsDialogMessageW(dialog, &msg);
    // A hook or the dialog manager may have destroyed the window without taking the key, hence the
    // new lookup.
    if (!taken && Find(window)) SendMessageW(window, msg.message, msg.wParam, msg.lParam);
    DrainQueue();
    K().down.clear();
}

} // namespace w32test
