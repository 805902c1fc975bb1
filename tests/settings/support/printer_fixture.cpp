#include "settings/support/printer_fixture.h"

#include <w32/testing.h>

namespace settingstest {

void OpenPrinterTest::SetUp() {
    w32test::StartMachine();
    ASSERT_TRUE(w32test::InstallQr586Printer(printerName));
    ASSERT_TRUE(OpenPrinterW(printerName, &printer, nullptr));
    lib = OpenOptionLibrary();
}

void OpenPrinterTest::TearDown() {
    CloseOptionLibrary(lib);
    ClosePrinter(printer);
    lib = nullptr;
    printer = nullptr;
}

} // namespace settingstest
