// The clipboard: one owner window while it is open, data by format as moveable
// global memory that the clipboard owns once it is set.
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

void FreeAll() {
    for (auto& [format, mem] : C().data)
        if (mem) GlobalFree(mem);
    C().data.clear();
}

bool NeedOpen() {
    return C().open || Fail(ERROR_CLIPBOARD_NOT_OPEN, false);
}

} // namespace
} // namespace w32::user

using namespace w32::user;

W32API BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    if (C().open) return Fail(ERROR_ACCESS_DENIED);
    C().open = true;
    C().owner = hWndNewOwner;
    return TRUE;
}

W32API BOOL WINAPI CloseClipboard(void) {
    if (!NeedOpen()) return FALSE;
    C().open = false;
    return TRUE;
}

W32API BOOL WINAPI EmptyClipboard(void) {
    if (!NeedOpen()) return FALSE;
    FreeAll();
    return TRUE;
}

W32API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    if (!NeedOpen()) return nullptr;
    auto it = C().data.find(uFormat);
    if (it != C().data.end() && it->second && it->second != hMem) GlobalFree(it->second);
    C().data[uFormat] = hMem;
    return hMem;
}

W32API HANDLE WINAPI GetClipboardData(UINT uFormat) {
    if (!NeedOpen()) return nullptr;
    auto it = C().data.find(uFormat);
    return it == C().data.end() ? nullptr : it->second;
}

W32API BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    auto it = C().data.find(format);
    return it != C().data.end() && it->second;
}
