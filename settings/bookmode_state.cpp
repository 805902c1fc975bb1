// The "BookMode" values of a printer: the output kind and fax resolution of
// the last settings written from the spreadsheet host.
#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"

namespace {

constexpr WCHAR kBookModeKey[] = u"BookMode";
constexpr WCHAR kStatusValue[] = u"Status";
constexpr WCHAR kResolutionValue[] = u"Resolution";
constexpr WCHAR kVersionValue[] = u"Version";

bool SetDword(HKEY key, LPCWSTR valueName, DWORD value) {
    return RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

bool QueryDword(HKEY key, LPCWSTR valueName, DWORD* value) {
    return ReadStoredDword(key, valueName, value) == StoredRead::Read;
}

// Opens the key and makes it current. Returns the open key, or null; `reset`
// tells that the defaults were just written. A version that could not be
// read (not missing) resets nothing: the key is answered as it stands. The
// caller holds the person's lock (UserStateLock) from here to its last
// value: another application making the key current at the same time would
// reset a value just written.
HKEY OpenCurrentBookModeKey(LPCWSTR printerName, bool* reset) {
    *reset = false;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (!OpenBookModeKey(printerName, &key, &disposition)) return nullptr;
    DWORD version = 0;
    const StoredRead read = disposition == REG_CREATED_NEW_KEY
                                ? StoredRead::Absent
                                : ReadStoredDword(key, kVersionValue, &version);
    bool current =
        read == StoredRead::Failed ||
        (read == StoredRead::Read && (version & DRV_VERSION_MASK) == (DRV_DRIVER_VERSION & DRV_VERSION_MASK));
    if (!current) {
        SetDword(key, kStatusValue, BOOKMODE_OUTSIDE_HOST);
        SetDword(key, kResolutionValue, BOOKMODE_DEFAULT_RESOLUTION);
        SetDword(key, kVersionValue, DRV_DRIVER_VERSION);
        *reset = true;
    }
    return key;
}

// The key is made current before the value goes in: a value written into a
// key without its version would be reset, and so lost, by the next read.
BOOL SetBookModeValue(LPCWSTR printerName, LPCWSTR valueName, DWORD value) {
    UserStateLock lock;
    bool reset = false;
    HKEY key = OpenCurrentBookModeKey(printerName, &reset);
    if (!key) return 0;
    BOOL ok = SetDword(key, valueName, value) ? 1 : 0;
    RegCloseKey(key);
    return ok;
}

} // namespace

BOOL OpenBookModeKey(LPCWSTR printerName, PHKEY key, LPDWORD disposition) {
    if (!printerName || !key) return 0;
    *key = nullptr;
    WCHAR path[kRegistryPathChars];
    if (BuildPrinterKeyPath(path, printerName, kBookModeKey, nullptr) == 0) return 0;
    DWORD created = 0;
    if (RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        key, &created) != ERROR_SUCCESS) {
        *key = nullptr;
        return 0;
    }
    if (disposition) *disposition = created;
    return 1;
}

DWORD GetBookModeStatus(LPCWSTR printerName) {
    UserStateLock lock;
    bool reset = false;
    HKEY key = OpenCurrentBookModeKey(printerName, &reset);
    if (!key) return BOOKMODE_OUTSIDE_HOST;
    DWORD status = BOOKMODE_OUTSIDE_HOST;
    if (!reset && !QueryDword(key, kStatusValue, &status)) status = BOOKMODE_OUTSIDE_HOST;
    RegCloseKey(key);
    return status;
}

DWORD GetBookModeResolution(LPCWSTR printerName) {
    UserStateLock lock;
    bool reset = false;
    HKEY key = OpenCurrentBookModeKey(printerName, &reset);
    if (!key) return BOOKMODE_DEFAULT_RESOLUTION;
    DWORD resolution = BOOKMODE_DEFAULT_RESOLUTION;
    if (reset || !QueryDword(key, kResolutionValue, &resolution) ||
        (resolution != 200 && resolution != 400 && resolution != 600))
        resolution = BOOKMODE_DEFAULT_RESOLUTION;
    RegCloseKey(key);
    return resolution;
}

BOOL SetBookModeStatus(LPCWSTR printerName, DWORD status) {
    return SetBookModeValue(printerName, kStatusValue, status);
}

BOOL SetBookModeResolution(LPCWSTR printerName, DWORD resolution) {
    return SetBookModeValue(printerName, kResolutionValue, resolution);
}
