// Small services that both driver libraries carry.
#include "settings/driver_services.h"

#include <atomic>
#include <cstring>

LPVOID AllocLockedBlock(DWORD bytes) {
    HGLOBAL handle = GlobalAlloc(GHND, bytes);
    if (!handle) return nullptr;
    LPVOID block = GlobalLock(handle);
    if (!block) GlobalFree(handle);
    return block;
}

void FreeLockedBlock(LPVOID block) {
    if (!block) return;
    const DWORD error = GetLastError();
    HGLOBAL handle = GlobalHandle(block);
    if (handle) UnlockAndFreeBlock(handle);
    SetLastError(error);
}

void UnlockAndFreeBlock(HGLOBAL handle) {
    if (!handle) return;
    const DWORD error = GetLastError();
    GlobalUnlock(handle);
    GlobalFree(handle);
    SetLastError(error);
}

WORD CopyDevmode(const DEVMODEW* source, LPVOID target) {
    std::memcpy(target, source, static_cast<size_t>(source->dmSize) + source->dmDriverExtra);
    return source->dmDriverExtra;
}

void ScramblePassword(LPCVOID source, LPVOID target) {
    const BYTE* from = static_cast<const BYTE*>(source);
    BYTE* to = static_cast<BYTE*>(target);
    for (int i = 0; i < SCRAMBLED_PASSWORD_UNITS; ++i) {
        WORD unit;
        std::memcpy(&unit, from + 2 * i, 2);
        if (unit == 0) {
            std::memset(to + 2 * i, 0, 2);
            return;
        }
        unit = static_cast<WORD>(~unit);
        std::memcpy(to + 2 * i, &unit, 2);
    }
}

LONG TextLength(LPCWSTR text) {
    LONG n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

bool FolderOfPath(LPCWSTR path, LPWSTR folder) {
    int cut = 0;
    for (int i = 0; path[i] != 0; ++i) {
        if (i == MAX_PATH - 1) {
            folder[0] = 0;
            return false;
        }
        if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
    }
    for (int i = 0; i < cut; ++i)
        folder[i] = path[i];
    folder[cut] = 0;
    return cut > 0;
}

int FormatDecimal(LONG value, WCHAR* out) {
    WCHAR digits[10];
    int n = 0;
    DWORD magnitude = value < 0 ? 0u - static_cast<DWORD>(value) : static_cast<DWORD>(value);
    do {
        digits[n++] = static_cast<WCHAR>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int length = 0;
    if (value < 0) out[length++] = u'-';
    while (n > 0)
        out[length++] = digits[--n];
    return length;
}

UINT NextTempFileNumber() {
    static std::atomic<UINT> next{0};
    UINT expected = 0;
    next.compare_exchange_strong(expected, GetTickCount() & 0xFFFF);
    UINT number = 0;
    while (number == 0)
        number = ++next & 0xFFFF;
    return number;
}

namespace {

// Held only for registry and file steps, never across a dialog: waited for
// without a limit.
constexpr WCHAR kUserStateLockName[] = u"Local\\QR586 user printer state";

} // namespace

UserStateLock::UserStateLock() {
    // A lock taken leaves the thread's last error as it was (CreateMutexW
    // says ERROR_ALREADY_EXISTS of the mutex another holder made): a
    // clean-up under the lock after a failure keeps the failure's reason.
    const DWORD error = GetLastError();
    mutex_ = CreateMutexW(nullptr, FALSE, kUserStateLockName);
    if (mutex_ == nullptr) return;
    const DWORD answer = WaitForSingleObject(mutex_, INFINITE);
    held_ = answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED;
    if (held_) SetLastError(error);
}

UserStateLock::~UserStateLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_ != nullptr) CloseHandle(mutex_);
}
