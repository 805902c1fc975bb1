// A printer of the simulated machine opened as both driver libraries open it,
// with the option library beside it: the shared ground of the DEVMODE tests.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"

struct UI_CONTEXT;

namespace settingstest {

// Each case starts a fresh machine, installs a QR-586 printer under the given
// name, opens it and opens the option library; both are closed at the end.
class OpenPrinterTest : public ::testing::Test {
  protected:
    explicit OpenPrinterTest(const char16_t* name) : printerName(name) {}

    void SetUp() override;
    void TearDown() override;
    // A fresh machine for the next case of a table (the derived fixture's
    // SetUp runs again).
    void Restart() {
        TearDown();
        SetUp();
    }

    const char16_t* const printerName;
    HANDLE printer = nullptr;
    OPTION_LIB lib = nullptr;
};

// The same printer with its stored DEVMODE loaded and a UI context created
// on it, destroyed at the end.
class OpenContextTest : public OpenPrinterTest {
  protected:
    using OpenPrinterTest::OpenPrinterTest;

    void SetUp() override;
    void TearDown() override;

    alignas(8) DRV_DEVMODE dm{};
    UI_CONTEXT* context = nullptr;
};

} // namespace settingstest
