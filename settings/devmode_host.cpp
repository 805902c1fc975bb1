// The user-interface library's variants of the public stamp and the default
// builder: they test the host process and, inside the spreadsheet host, the
// printer's BookMode status.
#include "settings/devmode_internal.h"
#include "settings/drv_devmode.h"

BYTE* InitPublicDevmode(DRV_DEVMODE* dm, LPCWSTR deviceName) {
    if (!dm) return nullptr;
    DWORD fields = DRV_FIELDS_BASE;
    if (!IsHostExcel(nullptr)) {
        fields |= DRV_FIELDS_PRINT;
    } else {
        // Without a given name, the record's own (at most 31 characters).
        WCHAR name[CCHDEVICENAME] = {};
        if (!deviceName) {
            CopyWideBounded(name, dm->dmPublic.dmDeviceName, sizeof(name));
            name[DRV_DEVICE_NAME_CHARS] = 0;
        }
        if (GetBookModeStatus(deviceName ? deviceName : name) != 1) fields |= DRV_FIELDS_HOST_PRINT;
    }
    return StampPublicDevmode(dm, deviceName, fields);
}

BOOL InitDefaultDevmode(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, HANDLE printer) {
    if (!dm) return 1;
    WCHAR name[CCHDEVICENAME] = {};
    if (!deviceName) {
        GetPrinterNameFromHandle(printer, name, CCHDEVICENAME);
        deviceName = name;
    }
    BuildDefaultDevmode(lib, dm, deviceName, false);
    return 1;
}
