// The user-interface library's side of the DEVMODE: the printer's stored
// record, the merge of a record of this driver, and the driver directory.
#include <cstring>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/registry_access.h"

namespace {

constexpr WCHAR kCompanionLibrary[] = u"V586QBF1.DLL";
constexpr int kCompanionChars = sizeof(kCompanionLibrary) / sizeof(WCHAR) - 1;

} // namespace

BOOL LoadStoredDevmode(HANDLE printer, DRV_DEVMODE* target, LPCWSTR printerName, OPTION_LIB lib) {
    if (!target) return 0;
    WCHAR name[CCHDEVICENAME] = {};
    if (printerName) {
        CopyWideBounded(name, printerName, sizeof(name));
        name[DRV_DEVICE_NAME_CHARS] = 0;
    } else {
        GetPrinterNameFromHandle(printer, name, CCHDEVICENAME);
    }
    DWORD stored = 0;
    const StoredRead read =
        ReadStoredPrinterData(printer, STORED_DEVMODE_VALUE, target, DRV_DEVMODE_SIZE, &stored);
    // The record carries the printer's present name, whatever was stored.
    CopyWideBounded(target->dmPublic.dmDeviceName, name, sizeof(target->dmPublic.dmDeviceName));
    target->dmPublic.dmDeviceName[DRV_DEVICE_NAME_CHARS] = 0;
    if (read == StoredRead::Read && stored == DRV_DEVMODE_SIZE && IsValidDevmode(target)) return 1;
    // The defaults' own calls must not hide why the read failed.
    const DWORD readError = GetLastError();
    InitDefaultDevmode(lib, target, printerName ? printerName : name, printer);
    // Only a record that is missing or unusable is replaced: a read that
    // failed says nothing of the stored record, which stays as it is.
    if (read == StoredRead::Failed) {
        SetLastError(readError);
        return 0;
    }
    WritePrinterData(printer, nullptr, STORED_DEVMODE_VALUE, target, DRV_DEVMODE_SIZE, REG_BINARY);
    return 1;
}

BOOL MergeDevmode(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target) {
    if (!lib || !input || !target) return 0;
    MergeOwnPublicFields(lib, input, target);
    DWORD extra = input->dmDriverExtra < DRV_DRIVER_EXTRA ? input->dmDriverExtra : DRV_DRIVER_EXTRA;
    std::memcpy(reinterpret_cast<BYTE*>(target) + DRV_EXTRA_OFFSET,
                reinterpret_cast<const BYTE*>(input) + DRV_EXTRA_OFFSET, extra);
    return 1;
}

LPWSTR GetDriverDirectory(HANDLE printer) {
    SPOOLER_FUNCTIONS spooler;
    if (!LoadSpoolerFunctions(&spooler)) return nullptr;
    LPWSTR directory = nullptr;
    BYTE* info = nullptr;
    DWORD needed = 0;
    if (spooler.pfnGetPrinterDriverW) {
        spooler.pfnGetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
        if (needed >= sizeof(DRIVER_INFO_2W)) info = static_cast<BYTE*>(AllocLockedBlock(needed));
    }
    if (info && spooler.pfnGetPrinterDriverW(printer, nullptr, 2, info, needed, &needed)) {
        LPCWSTR path = reinterpret_cast<const DRIVER_INFO_2W*>(info)->pDataFile;
        int cut = -1;
        for (int i = 0; path && path[i] != 0; ++i)
            if (path[i] == u'\\') cut = i + 1;
        if (cut > 0 && cut < MAX_PATH) {
            directory = static_cast<LPWSTR>(AllocLockedBlock(MAX_PATH * sizeof(WCHAR)));
            if (directory) std::memcpy(directory, path, cut * sizeof(WCHAR));
        }
    }
    FreeLockedBlock(info);
    FreeSpoolerFunctions(&spooler);
    return directory;
}

BOOL GetCompanionFileName(LPWSTR target, int kind, int mode) {
    if (!target || kind != COMPANION_LIBRARY_KIND) return 0;
    int start = 0;
    if (mode != 1) {
        while (start < MAX_PATH && target[start] != 0)
            ++start;
        if (start + kCompanionChars >= MAX_PATH) return 0;
    }
    std::memcpy(target + start, kCompanionLibrary, sizeof(kCompanionLibrary));
    return 1;
}
