// The records of the temporary files a fax job with a cover sheet leaves
// behind until the end of its document: "Tempfile Count" and
// "Tempfile Name" below the printer's "Fax Cover Sheet" key.
#include "settings/printer_state.h"
#include "settings/registry_access.h"

namespace {

// The path of one of the two record keys; false for a null printer name or
// a path that does not fit.
bool RecordKeyPath(LPWSTR path, LPCWSTR printerName, LPCWSTR keyName) {
    if (printerName == nullptr || printerName[0] == 0) return false;
    return BuildPrinterKeyPath(path, printerName, kFaxCoverSubkey, keyName) != 0;
}

// Opens (creating when missing) a record key with full access.
HKEY CreateRecordKey(LPCWSTR printerName, LPCWSTR keyName) {
    WCHAR path[kRegistryPathChars];
    if (!RecordKeyPath(path, printerName, keyName)) return nullptr;
    HKEY key = nullptr;
    if (RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

BOOL DeleteRecordKey(LPCWSTR printerName, LPCWSTR keyName) {
    WCHAR path[kRegistryPathChars];
    if (!RecordKeyPath(path, printerName, keyName)) return 0;
    return DeletePrinterKeyTree(GetUserRootKey(), printerName, path) == 1 ? 1 : 0;
}

void ValueName(LPWSTR name, int n) {
    wsprintfW(name, u"%d", n);
}

} // namespace

BOOL CreateCoverTempCountKey(LPCWSTR printerName) {
    HKEY key = CreateRecordKey(printerName, kCoverTempCountKey);
    if (key == nullptr) return 0;
    RegCloseKey(key);
    return 1;
}

BOOL CreateCoverTempNameKey(LPCWSTR printerName) {
    HKEY key = CreateRecordKey(printerName, kCoverTempNameKey);
    if (key == nullptr) return 0;
    RegCloseKey(key);
    return 1;
}

BOOL WriteCoverTempCount(LPCWSTR printerName, DWORD count) {
    if (count == 0) return DeleteRecordKey(printerName, kCoverTempCountKey);
    HKEY key = CreateRecordKey(printerName, kCoverTempCountKey);
    if (key == nullptr) return 0;
    LSTATUS status =
        RegSetValueExW(key, u"0", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

DWORD ReadCoverTempCount(LPCWSTR printerName, int n) {
    WCHAR path[kRegistryPathChars];
    if (!RecordKeyPath(path, printerName, kCoverTempCountKey)) return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(GetUserRootKey(), path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    WCHAR name[16];
    ValueName(name, n);
    DWORD type = 0;
    DWORD count = 0;
    DWORD size = sizeof count;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof count ? count : 0;
}

BOOL WriteCoverTempName(LPCWSTR printerName, int n, LPCWSTR path) {
    if (path == nullptr) return 0;
    HKEY key = CreateRecordKey(printerName, kCoverTempNameKey);
    if (key == nullptr) return 0;
    WCHAR name[16];
    ValueName(name, n);
    DWORD bytes = static_cast<DWORD>(lstrlenW(path) + 1) * sizeof(WCHAR);
    LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}

BOOL ReadCoverTempName(LPCWSTR printerName, int n, LPWSTR path) {
    if (path == nullptr) return 0;
    path[0] = 0;
    WCHAR keyPath[kRegistryPathChars];
    if (!RecordKeyPath(keyPath, printerName, kCoverTempNameKey)) return 0;
    WCHAR name[16];
    ValueName(name, n);
    if (RegReadValue(GetUserRootKey(), keyPath, REG_SZ, name, path, COVER_TEMP_NAME_CHARS * sizeof(WCHAR)) ==
        0) {
        path[0] = 0;
        return 0;
    }
    return 1;
}

BOOL DeleteCoverTempName(LPCWSTR printerName, int n, int mode) {
    if (mode != 1) return DeleteRecordKey(printerName, kCoverTempNameKey);
    HKEY key = CreateRecordKey(printerName, kCoverTempNameKey);
    if (key == nullptr) return 0;
    WCHAR name[16];
    ValueName(name, n);
    LSTATUS status = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? 1 : 0;
}
