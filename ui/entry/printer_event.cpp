// Printer events from the spooler (DrvPrinterEvent): a printer being set up
// gets the driver defaults as its stored DRV_DEVMODE; a printer being
// removed takes its fax phone lists with it.
#include "ui/entry/entry.h"

#include "settings/driver_services.h"
#include "settings/registry_access.h"
#include "settings/ui_phone_list.h"

BOOL QX_DrvPrinterEvent(LPWSTR printerName, int event, DWORD, LPARAM) {
    UI_TRACE(u"QX_DrvPrinterEvent");
    if (event != PRINTER_EVENT_ADD_CONNECTION && event != PRINTER_EVENT_INITIALIZE &&
        event != PRINTER_EVENT_DELETE)
        return 1;
    HANDLE printer = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(printerName, &printer, &defaults)) {
        if (event == PRINTER_EVENT_DELETE) DeletePrinterPhoneLists(nullptr, printerName);
        return 1;
    }
    if (event == PRINTER_EVENT_DELETE) DeletePrinterPhoneLists(printer, printerName);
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
