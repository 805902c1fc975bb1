// DEVMODE conversion between driver versions, and the driver's default
// DEVMODE, for the spooler (DrvConvertDevMode).
#include "ui/entry/entry.h"

#include "settings/driver_services.h"

#include <cstring>

namespace {

// The versions and private sizes the conversion knows, made for each call.
struct CONVERSION_RECORD {
    WORD currentDriverVersion;
    WORD currentDriverExtra;
    WORD nt351DriverVersion;
    WORD nt351DriverExtra;
};

constexpr WORD kNt351Size = 188;   // the public part of an NT 3.51 DEVMODE
constexpr WORD kNt351Spec = 0x320; // its dmSpecVersion

// Result of ConvertDevmodeByMode that asks for the driver defaults.
constexpr int kWriteDefaults = 2;

// The dmSpecVersion a DEVMODE's public size stands for; 0 for null.
WORD GetDevmodeVersion(const DEVMODEW* dm) {
    if (!dm) return 0;
    switch (dm->dmSize) {
    case 188:
        return 0x320;
    case 212:
        return 0x400;
    case 220:
        return 0x401;
    default:
        return dm->dmSpecVersion;
    }
}

// Copies the public part (as much as both hold) and the private part (as
// much as both carry) of source into target, which keeps its own version,
// driver version and sizes. The bytes copied, or -1 for a null or versionless
// record.
LONG ConvertDevmodeCopy(const DEVMODEW* source, DEVMODEW* target) {
    const WORD sourceVersion = GetDevmodeVersion(source);
    const WORD targetVersion = GetDevmodeVersion(target);
    if (!sourceVersion || !targetVersion) return -1;
    const WORD driverVersion = target->dmDriverVersion, size = target->dmSize, extra = target->dmDriverExtra;
    const WORD publicBytes = size < source->dmSize ? size : source->dmSize;
    std::memmove(target, source, publicBytes);
    target->dmSpecVersion = targetVersion;
    target->dmDriverVersion = driverVersion;
    target->dmSize = size;
    target->dmDriverExtra = extra;
    const WORD privateBytes = extra < source->dmDriverExtra ? extra : source->dmDriverExtra;
    std::memmove(reinterpret_cast<BYTE*>(target) + size,
                 reinterpret_cast<const BYTE*>(source) + source->dmSize, privateBytes);
    return LONG(publicBytes) + LONG(privateBytes);
}

// 1 converted, 0 refused (last error set), kWriteDefaults for the driver
// default with room for it, kWriteDefaults with nothing set for any other
// mode.
int ConvertDevmodeByMode(const DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode,
                         const CONVERSION_RECORD& record) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (mode) {
    case CDM_CONVERT:
        if (output && LONG(output->dmSize) + LONG(output->dmDriverExtra) <= *size &&
            ConvertDevmodeCopy(input, output) > 0) {
            *size = LONG(output->dmSize) + LONG(output->dmDriverExtra);
            return 1;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    case CDM_CONVERT351: {
        const LONG needed = kNt351Size + record.nt351DriverExtra;
        if (!output || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        output->dmSpecVersion = kNt351Spec;
        output->dmSize = kNt351Size;
        output->dmDriverVersion = record.nt351DriverVersion;
        output->dmDriverExtra = record.nt351DriverExtra;
        const LONG copied = ConvertDevmodeCopy(input, output);
        *size = needed;
        if (copied <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return 1;
    }
    case CDM_DRIVER_DEFAULT: {
        const LONG needed = LONG(record.currentDriverExtra) + DRV_PUBLIC_SIZE;
        if (!output || *size < needed) {
            *size = needed;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        *size = needed;
        return kWriteDefaults;
    }
    default:
        return kWriteDefaults;
    }
}

} // namespace

BOOL QX_DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) {
    UI_TRACE(u"QX_DrvConvertDevMode");
    const CONVERSION_RECORD conversion{DRV_DRIVER_VERSION, WORD(GetEnvExtraSize() + DRV_EXTRA_SIZE), 0x351,
                                       0};
    int result = ConvertDevmodeByMode(input, output, size, mode, conversion);
    if (result == kWriteDefaults && mode == CDM_DRIVER_DEFAULT) {
        HANDLE printer = nullptr;
        if (OpenPrinterW(printerName, &printer, nullptr)) {
            SetUserModeDriverValue(printer);
            if (LPBYTE driver = GetPrinterDriverInfo(printer, 2)) {
                if (OPTION_LIB lib = OpenOptionLibrary()) {
                    InitDefaultDevmode(lib, reinterpret_cast<DRV_DEVMODE*>(output), printerName, printer);
                    CloseOptionLibrary(lib);
                    result = 1;
                }
                FreeLockedBlock(driver);
            }
            ClosePrinter(printer);
        }
    }
    return result == 1;
}
