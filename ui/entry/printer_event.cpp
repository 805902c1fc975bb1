// Printer events from the spooler (DrvPrinterEvent): a printer being set up
// gets the driver defaults as its stored DRV_DEVMODE.
#include "ui/entry/entry.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"

BOOL QX_DrvPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) {
    UI_TRACE(u"QX_DrvPrinterEvent");
    if (event != PRINTER_EVENT_ADD_CONNECTION && event != PRINTER_EVENT_INITIALIZE) return 1;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &printer, &defaults)) return 1;
    BOOL result = 1;
    if (event == PRINTER_EVENT_INITIALIZE) {
        if (OPTION_LIB lib = OpenOptionLibrary()) {
            if (auto* dm = static_cast<DRV_DEVMODE*>(AllocLockedBlock(DRV_DEVMODE_SIZE))) {
                InitDefaultDevmode(lib, dm, printerName, printer);
                WritePrinterData(printer, nullptr, STORED_DEVMODE_VALUE, dm, DRV_DEVMODE_SIZE, REG_BINARY);
                FreeLockedBlock(dm);
            }
            CloseOptionLibrary(lib);
        } else {
            result = 0;
        }
    }
    ClosePrinter(printer);
    return result;
}
