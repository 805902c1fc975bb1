// Printer events delivered to a printer's interface library, as the spooler
// does when a printer is installed, connected or deleted.
#include "spooler/spooler_internal.h"

#include "machine/paths.h"

#include <w32/module.h>

#include <vector>

namespace w32test {

int SendPrinterEvent(const std::u16string& printerName, int event, DWORD flags, LPARAM lParam) {
    HANDLE h = nullptr;
    if (!OpenPrinterW(printerName.c_str(), &h, nullptr)) return -1;
    DWORD needed = 0;
    GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    const bool haveDriver = needed && GetPrinterDriverW(h, nullptr, 2, info.data(), needed, &needed);
    std::vector<BYTE> printer;
    GetPrinterW(h, 1, nullptr, 0, &needed);
    printer.resize(needed ? needed : 1);
    const bool haveName = needed && GetPrinterW(h, 1, printer.data(), needed, &needed);
    ClosePrinter(h);
    if (!haveDriver || !haveName) return -1;
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    if (!di->pConfigFile || !*di->pConfigFile) return -1;
    HMODULE lib = LoadLibraryW(di->pConfigFile);
    if (!lib) return -1;
    using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR, int, DWORD, LPARAM);
    auto fn = reinterpret_cast<PFN_DrvPrinterEvent>(GetProcAddress(lib, "DrvPrinterEvent"));
    int result = -1;
    if (fn) {
        std::u16string name = reinterpret_cast<const PRINTER_INFO_1W*>(printer.data())->pName;
        result = fn(name.data(), event, flags, lParam) ? TRUE : FALSE;
    }
    FreeLibrary(lib);
    return result;
}

} // namespace w32test
