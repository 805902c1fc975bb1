// The effective DRV_DEVMODE of a document, the document-properties workers,
// the user-mode driver value, the sheets' edit permission and the printer
// queries they share.
#include "ui/entry/entry.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/ui_context.h"

#include <cstring>

namespace {

// The value in the printer's driver data that names the user-mode driver.
constexpr WCHAR kUserModeDriverValue[] = u"SPLUserModePrinterDriver";

// Merges a caller's DEVMODE into the target: all of it when it carries this
// driver's header, else only its public fields named by dmFields.
void MergeCallerDevmode(OPTION_LIB lib, const DEVMODEW* input, DRV_DEVMODE* target) {
    if (IsSameDevmodeHeader(reinterpret_cast<const DRV_DEVMODE*>(input), target))
        MergeDevmode(lib, input, target);
    else
        MergePublicFields(lib, input, target);
}

// The working space of a build: the effective DEVMODE, then the printer's
// stored copy on the next 4-byte boundary (its public part is read through
// aligned DEVMODEW fields).
constexpr DWORD kStoredCopyOffset = (DRV_DEVMODE_SIZE + 3) & ~3u;
constexpr DWORD kWorkSize = kStoredCopyOffset + DRV_DEVMODE_SIZE;

// Steps 3 to 9 of the build: work[0] becomes the effective DEVMODE, the
// second copy holds the printer's stored one. 0 when the defaults or PRINTER_INFO_2
// cannot be had, or the stored record cannot be read (its installed options
// are not known).
BOOL BuildEffectiveDevmode(OPTION_LIB lib, HANDLE printer, LPWSTR printerName, const DEVMODEW* input,
                           DRV_DEVMODE* work) {
    DRV_DEVMODE* result = &work[0];
    auto* stored = reinterpret_cast<DRV_DEVMODE*>(reinterpret_cast<BYTE*>(work) + kStoredCopyOffset);
    if (!InitDefaultDevmode(lib, result, printerName, printer)) return 0;
    if (!LoadStoredDevmode(printer, stored, printerName, lib)) return 0;
    LPBYTE info = GetPrinterInfo(printer, 2);
    if (!info) return 0;
    const DEVMODEW* printerDefault = reinterpret_cast<const PRINTER_INFO_2W*>(info)->pDevMode;
    if (printerDefault) MergeCallerDevmode(lib, printerDefault, result);
    if (input) MergeCallerDevmode(lib, input, result);
    CopyDeviceConfig(stored, result);
    FreeLockedBlock(info);
    ValidateDevmodeSettings(lib, result, printer);
    return 1;
}

} // namespace

LPBYTE GetPrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    LPBYTE block = static_cast<LPBYTE>(AllocLockedBlock(needed));
    if (!block) return nullptr;
    if (!GetPrinterW(printer, level, block, needed, &needed)) {
        FreeLockedBlock(block);
        return nullptr;
    }
    return block;
}

LPBYTE GetPrinterDriverInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    if (GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return nullptr;
    LPBYTE block = static_cast<LPBYTE>(AllocLockedBlock(needed));
    if (!block) return nullptr;
    if (!GetPrinterDriverW(printer, nullptr, level, block, needed, &needed)) {
        FreeLockedBlock(block);
        return nullptr;
    }
    return block;
}

BOOL BuildDocumentDevmode(DEVMODE_REQUEST* request) {
    auto* work = static_cast<DRV_DEVMODE*>(AllocLockedBlock(kWorkSize));
    if (!work) return 0;
    request->optionLib = OpenOptionLibrary();
    if (!request->optionLib || !BuildEffectiveDevmode(request->optionLib, request->hPrinter,
                                                      request->pPrinterName, request->pdmIn, work)) {
        CloseOptionLibrary(request->optionLib);
        request->optionLib = nullptr;
        FreeLockedBlock(work);
        return 0;
    }
    CopyDevmode(&work[0].dmPublic, request->pBuffer);
    request->pResult = request->pBuffer;
    FreeLockedBlock(work);
    return 1;
}

DRV_DEVMODE* BuildMergedDevmode(HANDLE printer, LPWSTR printerName, const DEVMODEW* input) {
    if (!printer || !printerName) return nullptr;
    SetUserModeDriverValue(printer);
    // The result is the first half of the working space.
    auto* work = static_cast<DRV_DEVMODE*>(AllocLockedBlock(kWorkSize));
    if (!work) return nullptr;
    OPTION_LIB lib = OpenOptionLibrary();
    BOOL built = lib && BuildEffectiveDevmode(lib, printer, printerName, input, work);
    CloseOptionLibrary(lib);
    if (!built) {
        FreeLockedBlock(work);
        return nullptr;
    }
    return work;
}

LONG QX_DrvDocumentProperties(HWND, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode) {
    UI_TRACE(u"QX_DrvDocumentProperties");
    if (fMode == 0) return DRV_DEVMODE_SIZE;
    if ((fMode & DM_OUT_BUFFER) && !output) return -1;
    auto* buffer = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    if (!buffer) return -1;
    DEVMODE_REQUEST request{printer, deviceName, nullptr, input, output, fMode | DM_OUT_BUFFER,
                            buffer,  nullptr};
    if (!BuildDocumentDevmode(&request)) {
        FreeLockedBlock(buffer);
        return -1;
    }
    if (output) std::memcpy(output, buffer, DRV_DEVMODE_SIZE);
    CloseOptionLibrary(request.optionLib);
    FreeLockedBlock(buffer);
    return 1;
}

LONG QX_DrvAdvancedDocumentProperties(HWND, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                      DEVMODEW* input) {
    UI_TRACE(u"QX_DrvAdvancedDocumentProperties");
    // The answer always goes to the output DEVMODE: without one there is
    // nowhere to put it.
    if (!output) return -1;
    auto* buffer = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE));
    if (!buffer) return -1;
    DEVMODE_REQUEST request{printer, deviceName, nullptr, input, output, 0xFFFFFFFFUL, buffer, nullptr};
    if (!BuildDocumentDevmode(&request)) {
        FreeLockedBlock(buffer);
        return -1;
    }
    std::memcpy(output, buffer, DRV_DEVMODE_SIZE);
    CloseOptionLibrary(request.optionLib);
    FreeLockedBlock(buffer);
    return 1;
}

void SetUserModeDriverValue(HANDLE printer) {
    WCHAR fileName[MAX_PATH] = {};
    if (!GetCompanionFileName(fileName, COMPANION_LIBRARY_KIND, 1)) return;
    WCHAR current[64 + 1] = {}; // 128 bytes read, and a terminator beyond them
    if (ReadPrinterData(printer, nullptr, kUserModeDriverValue, current, 128, nullptr) == 0 &&
        lstrcmpW(current, fileName) == 0)
        return;
    LPBYTE info = GetPrinterInfo(printer, 2);
    if (!info) return;
    LPCWSTR name = reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPrinterName;
    WCHAR key[512];
    BOOL formed = name && lstrlenW(name) < 400;
    if (formed)
        wsprintfW(key, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\%s\\PrinterDriverData", name);
    FreeLockedBlock(info);
    HKEY hkey = nullptr;
    if (!formed || RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_ALL_ACCESS, &hkey) != ERROR_SUCCESS) return;
    RegSetValueExW(hkey, kUserModeDriverValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(fileName),
                   DWORD(lstrlenW(fileName) + 1) * 2);
    RegFlushKey(hkey);
    RegCloseKey(hkey);
}

BOOL SetEditPermission(PAGE_SET* pageSet, DWORD flags, BOOL deviceSheet) {
    if (!pageSet) return 0;
    UI_CONTEXT* context = pageSet->pUiContext;
    pageSet->bMayEdit = 1;
    if (context) context->bMayEdit = 1;
    const BOOL readOnly = deviceSheet ? (flags & DPS_NOPERMISSION) != 0 : (flags & DM_NOPERMISSION) != 0;
    if (!readOnly) return 0;
    pageSet->bMayEdit = 0;
    if (context) context->bMayEdit = 0;
    return 1;
}
