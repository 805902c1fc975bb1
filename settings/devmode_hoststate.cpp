// The host-process test and the BookMode status as the DEVMODE code needs
// them. These definitions are weak: the per-printer registry state of the
// settings model provides the same functions, and its definitions take
// precedence when they are linked.
#include <w32/windows.h>

#include "settings/devmode_internal.h"
#include "settings/registry_access.h"

namespace {

constexpr WCHAR kBookModeKey[] = u"BookMode";
constexpr DWORD kBookModeDefaultResolution = 600;

bool IsHostProcessName(LPCWSTR name) {
    WCHAR image[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, image, MAX_PATH);
    if (length > MAX_PATH) length = MAX_PATH;
    image[length] = 0;
    int nameLength = lstrlenW(name);
    if (static_cast<int>(length) < nameLength) return false;
    return lstrcmpiW(image + length - nameLength, name) == 0;
}

} // namespace

__attribute__((weak)) BOOL IsHostExcel(HWND /*ignored*/) {
    return IsHostProcessName(u"EXCEL.EXE") ? 1 : 0;
}

__attribute__((weak)) DWORD GetBookModeStatus(LPCWSTR printerName) {
    if (!printerName) return 0;
    WCHAR path[kRegistryPathChars];
    if (BuildPrinterKeyPath(path, printerName, kBookModeKey, nullptr) == 0) return 0;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    bool current = disposition != REG_CREATED_NEW_KEY &&
                   RegQueryValueExW(key, u"Version", nullptr, &type, reinterpret_cast<LPBYTE>(&value),
                                    &size) == ERROR_SUCCESS &&
                   type == REG_DWORD && size == sizeof(value) &&
                   (value & DRV_VERSION_MASK) == (DRV_DRIVER_VERSION & DRV_VERSION_MASK);
    DWORD status = 0;
    if (!current) {
        DWORD resolution = kBookModeDefaultResolution;
        DWORD version = DRV_DRIVER_VERSION;
        RegSetValueExW(key, u"Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), sizeof(status));
        RegSetValueExW(key, u"Resolution", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&resolution),
                       sizeof(resolution));
        RegSetValueExW(key, u"Version", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&version),
                       sizeof(version));
    } else {
        size = sizeof(status);
        if (RegQueryValueExW(key, u"Status", nullptr, &type, reinterpret_cast<LPBYTE>(&status), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            status = 0;
    }
    RegCloseKey(key);
    return status;
}

// The built-in user papers are all 210 mm square (8267 thousandths of an
// inch); the stored ones exist only while the user-paper feature is on,
// which this fallback does not read.
__attribute__((weak)) BOOL GetUserPaper(HANDLE /*printer*/, LPVOID /*ignored*/, int n, LONG* width,
                                        LONG* length, LPWSTR name, DWORD nameBytes) {
    constexpr LONG kBuiltInSize = 8267;
    if (n < 1 || n > 10) return 0;
    if (width) *width = kBuiltInSize;
    if (length) *length = kBuiltInSize;
    if (name && nameBytes >= sizeof(WCHAR)) name[0] = 0;
    return 0;
}
