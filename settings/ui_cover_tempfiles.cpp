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
    bool failed = false;
    return ReadCoverTempCount(printerName, n, &failed);
}

DWORD ReadCoverTempCount(LPCWSTR printerName, int n, bool* readFailed) {
    *readFailed = false;
    WCHAR path[kRegistryPathChars];
    if (!RecordKeyPath(path, printerName, kCoverTempCountKey)) return 0;
    HKEY key = nullptr;
    StoredRead read = OpenStoredKey(GetUserRootKey(), path, KEY_READ, &key);
    DWORD count = 0;
    if (read == StoredRead::Read) {
        WCHAR name[16];
        ValueName(name, n);
        read = ReadStoredDword(key, name, &count);
        RegCloseKey(key);
    }
    *readFailed = read == StoredRead::Failed;
    return read == StoredRead::Read ? count : 0;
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
    bool failed = false;
    return ReadCoverTempName(printerName, n, path, &failed);
}

BOOL ReadCoverTempName(LPCWSTR printerName, int n, LPWSTR path, bool* readFailed) {
    *readFailed = false;
    if (path == nullptr) return 0;
    path[0] = 0;
    WCHAR keyPath[kRegistryPathChars];
    if (!RecordKeyPath(keyPath, printerName, kCoverTempNameKey)) return 0;
    WCHAR name[16];
    ValueName(name, n);
    HKEY key = nullptr;
    StoredRead read = OpenStoredKey(GetUserRootKey(), keyPath, KEY_ALL_ACCESS, &key);
    if (read == StoredRead::Read) {
        read = ReadKeyValue(key, REG_SZ, name, path, COVER_TEMP_NAME_CHARS * sizeof(WCHAR));
        RegCloseKey(key);
    }
    *readFailed = read == StoredRead::Failed;
    if (read != StoredRead::Read) {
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
