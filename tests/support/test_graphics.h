// The test graphics library (TESTGFX.DLL, which logs the engine's calls to
// it) installed on the machine: as a printer driver, and a printer of that
// driver on the QR port.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

namespace w32test {

// Adds the printer driver `name` whose rendering library is the test graphics
// library; `configFile` names its configuration library (empty for none).
// False when the spooler refuses it.
inline bool AddTestGraphicsDriver(const char16_t* name, const char16_t* configFile = u"") {
    DRIVER_INFO_2W di{};
    di.cVersion = 3;
    di.pName = const_cast<LPWSTR>(name);
    di.pEnvironment = const_cast<LPWSTR>(u"Windows NT x86");
    di.pDriverPath = const_cast<LPWSTR>(u"TESTGFX.DLL");
    di.pDataFile = const_cast<LPWSTR>(u"TESTGFX.DLL");
    di.pConfigFile = const_cast<LPWSTR>(configFile);
    return AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&di)) != FALSE;
}

// Adds the printer `printer` of the driver `driver` on the QR port. False when
// the spooler refuses it.
inline bool AddTestGraphicsPrinter(const char16_t* printer, const char16_t* driver) {
    PRINTER_INFO_2W pi{};
    pi.pPrinterName = const_cast<LPWSTR>(printer);
    pi.pPortName = const_cast<LPWSTR>(kQrPort);
    pi.pDriverName = const_cast<LPWSTR>(driver);
    pi.pPrintProcessor = const_cast<LPWSTR>(u"WinPrint");
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    if (!h) return false;
    ClosePrinter(h);
    return true;
}

} // namespace w32test
