/*
 * Builds the fixtures in layers, printer and option library first, then DEVMODE and UI context,
 * and tears them down with the context going first.
 */
#include "settings/support/printer_fixture.h"

#include <w32/testing.h>

#include "settings/ui_context_lifecycle.h"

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

void OpenContextTest::SetUp() {
    OpenPrinterTest::SetUp();
    // A failed ASSERT leaves only the base SetUp, so this one must stop itself.
    if (HasFatalFailure()) return;
    ASSERT_EQ(LoadStoredDevmode(printer, &dm, printerName, lib), 1);
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
}

void OpenContextTest::TearDown() {
    DestroyUiContext(&context);
    OpenPrinterTest::TearDown();
}

} // namespace settingstest
