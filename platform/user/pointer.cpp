// The mouse as a dialog sees it: the cursor it chooses, the class cursor it
// clears, and the messages of a person's moves and clicks over a window. The
// cursor and the class cursors are process-wide: any thread may set them.
#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "user/window_internal.h"

#include <w32/kernel.h>
#include <w32/scrolling.h>
#include <w32/testing/scrolling.h>

#include <map>

using w32::kernel::Fail;

namespace w32::user {
namespace {

struct PointerState {
    HCURSOR cursor = nullptr;
    std::map<std::u16string, HCURSOR> classCursors; // by class name; missing: none set
};

const w32::machine::PartState<PointerState> P{"user-pointer"};

void SendMouse(HWND window, UINT msg, WPARAM keys, int x, int y) {
    if (!Find(window)) return;
    SendMessageW(window, msg, keys, LPARAM(WORD(x & 0xFFFF)) | LPARAM(WORD(y & 0xFFFF)) << 16);
    DrainQueue();
}

} // namespace
} // namespace w32::user

using namespace w32::user;

W32API HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    auto p = P.Lock();
    const HCURSOR old = p->cursor;
    p->cursor = cursor;
    return old;
}

W32API HCURSOR WINAPI GetCursor(void) {
    return P.Lock()->cursor;
}

W32API DWORD WINAPI SetClassLongW(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w || index != GCL_HCURSOR) return Fail(w ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE, 0);
    auto p = P.Lock();
    auto it = p->classCursors.find(w->className);
    const HCURSOR old = it == p->classCursors.end() ? nullptr : it->second;
    p->classCursors[w->className] = reinterpret_cast<HCURSOR>(LONG_PTR(value));
    return DWORD(reinterpret_cast<ULONG_PTR>(old));
}

W32API DWORD WINAPI GetClassLongW(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w || index != GCL_HCURSOR) return Fail(w ? ERROR_INVALID_INDEX : ERROR_INVALID_WINDOW_HANDLE, 0);
    auto p = P.Lock();
    auto it = p->classCursors.find(w->className);
    return it == p->classCursors.end() ? 0 : DWORD(reinterpret_cast<ULONG_PTR>(it->second));
}

namespace w32test {

void MouseMove(HWND window, int x, int y, bool leftHeld) {
    SendMouse(window, WM_MOUSEMOVE, leftHeld ? MK_LBUTTON : 0, x, y);
}

void MouseDown(HWND window, int x, int y) {
    SendMouse(window, WM_LBUTTONDOWN, MK_LBUTTON, x, y);
}

void MouseUp(HWND window, int x, int y) {
    SendMouse(window, WM_LBUTTONUP, 0, x, y);
}

} // namespace w32test
