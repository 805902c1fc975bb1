// The clipboard: one owner window while it is open, data by format as moveable
// global memory that the clipboard owns once it is set. The clipboard is the
// process's (the machine's): every call takes it under the family's lock, so
// that of two threads opening it at once one gets it.
#include "kernel/kernel_internal.h"
#include "machine/machine.h"
#include "user/window_internal.h"

#include <w32/kernel.h>
#include <w32/user_input.h>

#include <map>

using w32::kernel::Fail;

namespace w32::user {
namespace {

struct Clipboard {
    bool open = false;
    HWND owner = nullptr;
    std::map<UINT, HANDLE> data;
};

// A fresh machine starts with an empty clipboard: the memory of the previous
// machine went with it.
const w32::machine::PartState<Clipboard> C{"user-clipboard"};

void FreeAll(Clipboard& c) {
    for (auto& [format, mem] : c.data)
        if (mem) GlobalFree(mem);
    c.data.clear();
}

bool NeedOpen(const Clipboard& c) {
    return c.open || Fail(ERROR_CLIPBOARD_NOT_OPEN, false);
}

} // namespace
} // namespace w32::user

using namespace w32::user;

W32API BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    auto c = C.Lock();
    if (c->open) return Fail(ERROR_ACCESS_DENIED);
    c->open = true;
    c->owner = hWndNewOwner;
    return TRUE;
}

W32API BOOL WINAPI CloseClipboard(void) {
    auto c = C.Lock();
    if (!NeedOpen(*c)) return FALSE;
    c->open = false;
    return TRUE;
}

W32API BOOL WINAPI EmptyClipboard(void) {
    auto c = C.Lock();
    if (!NeedOpen(*c)) return FALSE;
    FreeAll(*c);
    return TRUE;
}

W32API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    auto c = C.Lock();
    if (!NeedOpen(*c)) return nullptr;
    auto it = c->data.find(uFormat);
    if (it != c->data.end() && it->second && it->second != hMem) GlobalFree(it->second);
    c->data[uFormat] = hMem;
    return hMem;
}

W32API HANDLE WINAPI GetClipboardData(UINT uFormat) {
    auto c = C.Lock();
    if (!NeedOpen(*c)) return nullptr;
    auto it = c->data.find(uFormat);
    return it == c->data.end() ? nullptr : it->second;
}

W32API BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    auto c = C.Lock();
    auto it = c->data.find(format);
    return it != c->data.end() && it->second;
}
