// The state of a printer's key that belongs to the printer rather than to
// one property sheet: the driver version under which the setting blocks
// were written, its refresh, and the lookups of the printer's inserted-sheet
// lists.
#include <cstddef>
#include <cstring>
#include <mutex>

#include "settings/block_apply.h"
#include "settings/drv_devmode.h"
#include "settings/feature_switches.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/setting_blocks.h"
#include "settings/ui_param_db.h"

namespace {

constexpr WCHAR kDriverVersionValue[] = u"DriverVersion";
constexpr LONG kMaxStoredWatermarks = 10000;

// Offsets inside a DRV_EXTRA.
constexpr size_t kExtraDeviceName = offsetof(DEVMODEW, dmDeviceName);
constexpr size_t kExtraDriverVersion = offsetof(DEVMODEW, dmDriverVersion);
constexpr size_t kExtraOverlay = offsetof(DRV_DEVMODE, lpOverlay) - DRV_EXTRA_OFFSET;
constexpr size_t kExtraOverlayIndex = offsetof(DRV_DEVMODE, bOverlayIndex) - DRV_EXTRA_OFFSET;
constexpr size_t kExtraWatermarkIndex = offsetof(DRV_DEVMODE, bWatermarkIndex) - DRV_EXTRA_OFFSET;

// The printer key of a name, or false when the name gives none (a null or
// empty name would otherwise address the driver key itself).
bool PrinterKeyPath(LPWSTR path, LPCWSTR printerName, LPCWSTR section) {
    WCHAR shortName[kKeyPrinterNameChars];
    if (printerName == nullptr || ShortenPrinterName(printerName, shortName) == 0) return false;
    if (shortName[0] == u'\\' && shortName[1] == u'\\' && shortName[2] == 0) return false;
    return BuildPrinterKeyPath(path, printerName, section, nullptr) != 0;
}

// Stored watermarks: the keys WMarkListData0, 1, ... below "WaterMark" up to
// the first that is missing; -1 when a key could not be opened for another
// reason (the count is then not known).
LONG CountStoredWatermarks(LPCWSTR printerName) {
    WCHAR path[kRegistryPathChars];
    if (!PrinterKeyPath(path, printerName, u"WaterMark")) return 0;
    HKEY waterMark = nullptr;
    const StoredRead opened = OpenStoredKey(GetUserRootKey(), path, KEY_READ, &waterMark);
    if (opened != StoredRead::Read) return opened == StoredRead::Failed ? -1 : 0;
    LONG count = 0;
    while (count < kMaxStoredWatermarks) {
        WCHAR name[32];
        wsprintfW(name, u"WMarkListData%d", static_cast<int>(count));
        HKEY entry = nullptr;
        const StoredRead read = OpenStoredKey(waterMark, name, KEY_READ, &entry);
        if (read == StoredRead::Failed) count = -1;
        if (read != StoredRead::Read) break;
        RegCloseKey(entry);
        ++count;
    }
    RegCloseKey(waterMark);
    return count;
}

// The inserted-sheet block of a printer, loaded; null when it cannot be had.
INTERSHEET_BLOCK* LoadPrinterInterSheets(LPCWSTR printerName) {
    if (printerName == nullptr) return nullptr;
    INTERSHEET_BLOCK* block = AllocInterSheetBlock();
    if (block == nullptr) return nullptr;
    BLOCK_DEF_PART part{};
    LoadInterSheetDefs(&part);
    int loaded = part.first != nullptr ? LoadInterSheetBlock(block, &part, printerName) : 0;
    FreeInterSheetDefs(&part);
    if (loaded != 1) FreeInterSheetBlock(&block);
    return block;
}

// Loads the printer's inter-sheet block, hands its list n to read and frees the
// block: 1 when the list is there and read found what it takes from it, else 0.
template <class Read> BOOL ReadInterSheetList(LPCWSTR printerName, int n, Read read) {
    if (n < 1 || n > kInterSheetListCount) return 0;
    INTERSHEET_BLOCK* block = LoadPrinterInterSheets(printerName);
    const bool done = block != nullptr && block->lists != nullptr && read(block->lists[n - 1]);
    FreeInterSheetBlock(&block);
    return done ? 1 : 0;
}

} // namespace

int CheckDriverVersion(LPCWSTR printerName, WORD version) {
    WCHAR path[kRegistryPathChars];
    if (!PrinterKeyPath(path, printerName, nullptr)) return DRIVER_VERSION_NONE;
    HKEY key = nullptr;
    const StoredRead opened = OpenStoredKey(GetUserRootKey(), path, KEY_READ, &key);
    if (opened != StoredRead::Read)
        return opened == StoredRead::Failed ? DRIVER_VERSION_UNREAD : DRIVER_VERSION_NONE;
    DWORD stored = 0;
    const StoredRead read = ReadStoredDword(key, kDriverVersionValue, &stored);
    RegCloseKey(key);
    if (read != StoredRead::Read)
        return read == StoredRead::Failed ? DRIVER_VERSION_UNREAD : DRIVER_VERSION_NONE;
    return IsSameDriverVersion(static_cast<WORD>(stored), version) ? DRIVER_VERSION_SAME
                                                                   : DRIVER_VERSION_OTHER;
}

namespace {

// The rewrite of the block defaults: every block's defaults, then the
// version that marks them, written once the rest of the key has gone.
struct DEFAULTS_REWRITE {
    LPCWSTR printerName;
    HKEY printerKey;
    WORD version;
};

int WriteDefaults(void* data) {
    const auto* rewrite = static_cast<const DEFAULTS_REWRITE*>(data);
    BLOCK_DEFS defs;
    LoadBlockDefinitions(&defs);
    const int written = WriteBlockSetDefaults(&defs, rewrite->printerName);
    FreeBlockDefinitions(&defs);
    return written;
}

int WriteVersion(void* data) {
    const auto* rewrite = static_cast<const DEFAULTS_REWRITE*>(data);
    DWORD value = rewrite->version;
    return RegSetValueExW(rewrite->printerKey, kDriverVersionValue, 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&value), sizeof value) == ERROR_SUCCESS
               ? 1
               : 0;
}

// WriteDriverVersion under the blocks' lock, held by the caller; with
// `purge` what the defaults do not write goes from the printer key.
BOOL RewriteBlockDefaults(LPCWSTR printerName, WORD version, bool purge) {
    WCHAR path[kRegistryPathChars];
    if (!PrinterKeyPath(path, printerName, nullptr)) return 0;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(GetUserRootKey(), path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return 0;
    // The version is the mark that the blocks stand: it goes in after them,
    // and only when all of them were written. A failed write puts the
    // printer key back as it was, old version and old blocks, so that the
    // next refresh tries again.
    DEFAULTS_REWRITE rewrite{printerName, key, version};
    const int written = WriteBlocksAsOneChange(printerName, purge, {}, WriteDefaults, WriteVersion, &rewrite);
    RegCloseKey(key);
    if (written != 1 && disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(GetUserRootKey(), path);
    return written;
}

// The printer name and the driver version of a DRV_EXTRA's mirror.
WORD MirroredPrinter(const BYTE* extra, WCHAR (&printerName)[CCHDEVICENAME + 1]) {
    // dmDeviceName may fill its field without a terminator.
    std::memcpy(printerName, extra + kExtraDeviceName, CCHDEVICENAME * sizeof(WCHAR));
    printerName[CCHDEVICENAME] = 0;
    WORD version = 0;
    std::memcpy(&version, extra + kExtraDriverVersion, sizeof version);
    return version;
}

} // namespace

BOOL WriteDriverVersion(LPCWSTR printerName, WORD version) {
    std::unique_lock<std::shared_mutex> guard(SettingBlocksLock());
    return RewriteBlockDefaults(printerName, version, false);
}

BOOL RefreshPrinterRegistry(LPVOID drvExtra) {
    bool versionRead = true;
    return RefreshPrinterRegistryRead(drvExtra, &versionRead);
}

BOOL RefreshPrinterRegistryRead(LPVOID drvExtra, bool* versionRead) {
    *versionRead = true;
    if (drvExtra == nullptr) return 1;
    auto* extra = static_cast<BYTE*>(drvExtra);
    WCHAR printerName[CCHDEVICENAME + 1];
    const WORD version = MirroredPrinter(extra, printerName);

    BOOL current = 1;
    int check = CheckDriverVersion(printerName, version);
    if (check != DRIVER_VERSION_SAME && check != DRIVER_VERSION_UNREAD) {
        // Readers of the blocks wait until they stand again. Another thread
        // may have brought the key up to date meanwhile: it is asked again
        // under the lock.
        std::unique_lock<std::shared_mutex> guard(SettingBlocksLock());
        check = CheckDriverVersion(printerName, version);
        WCHAR path[kRegistryPathChars];
        if (check != DRIVER_VERSION_SAME && check != DRIVER_VERSION_UNREAD &&
            PrinterKeyPath(path, printerName, nullptr))
            current = RewriteBlockDefaults(printerName, version, check == DRIVER_VERSION_OTHER);
        guard.unlock();
        if (check != DRIVER_VERSION_SAME && check != DRIVER_VERSION_UNREAD) {
            extra[kExtraOverlay] = 1; // no overlay
            extra[kExtraOverlayIndex] = 0;
            extra[kExtraWatermarkIndex] = 0;
        }
    }
    // A version that could not be read is not a version missing: the
    // stored blocks stay as they are, and so do the settings at hand.
    if (check == DRIVER_VERSION_UNREAD) *versionRead = false;
    if (extra[kExtraWatermarkIndex] != 0) {
        const LONG stored = CountStoredWatermarks(printerName);
        if (stored >= 0 && extra[kExtraWatermarkIndex] >= stored) extra[kExtraWatermarkIndex] = 0;
    }
    return current;
}

BOOL IsPrinterRegistryCurrent(LPCVOID drvExtra) {
    if (drvExtra == nullptr) return 1;
    WCHAR printerName[CCHDEVICENAME + 1];
    const WORD version = MirroredPrinter(static_cast<const BYTE*>(drvExtra), printerName);
    WCHAR path[kRegistryPathChars];
    if (!PrinterKeyPath(path, printerName, nullptr)) return 1;
    // A version that cannot be read now says nothing of the key: the
    // refresh that could not read it wrote nothing, and a sheet made
    // without it stores nothing either.
    const int check = CheckDriverVersion(printerName, version);
    return check == DRIVER_VERSION_SAME || check == DRIVER_VERSION_UNREAD;
}

BOOL GetInterSheetPageCount(LPCWSTR printerName, int n, LONG* pageCount) {
    if (pageCount == nullptr) return 0;
    return ReadInterSheetList(printerName, n, [&](const INTERSHEET_LIST& list) {
        *pageCount = list.pageCount;
        return true;
    });
}

BOOL GetInterSheetMixplex(LPCWSTR printerName, int n, LONG* mixplex) {
    if (mixplex == nullptr) return 0;
    return ReadInterSheetList(printerName, n, [&](const INTERSHEET_LIST& list) {
        *mixplex = list.Mixplex;
        return true;
    });
}

BOOL GetInterSheetTabSetting(LPCWSTR printerName, int n, DWORD* values) {
    if (values == nullptr) return 0;
    return ReadInterSheetList(printerName, n, [&](const INTERSHEET_LIST& list) {
        if (list.tabSetting == nullptr) return false;
        std::memcpy(values, list.tabSetting, sizeof(TAB_SETTING_DATA));
        return true;
    });
}

BOOL GetInterSheetEntry(LPCWSTR printerName, int n, int i, LPVOID entry) {
    if (entry == nullptr || i < 0 || i >= kInterSheetEntryCapacity) return 0;
    return ReadInterSheetList(printerName, n, [&](const INTERSHEET_LIST& list) {
        if (list.entries == nullptr) return false;
        std::memcpy(entry, &list.entries[i], sizeof(INTERSHEET_ENTRY));
        return true;
    });
}
