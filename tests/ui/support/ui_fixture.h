// A machine with the QR-586 printer installed and set up by its interface
// library, and the ways an application or the spooler reaches that library.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include "settings/drv_devmode.h"

#include <functional>
#include <string>
#include <vector>

namespace uitest {

inline constexpr char16_t kPrinter[] = u"QR-586";

class UiLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The printer's stored DRV_DEVMODE ("QXING NT"); empty when missing.
    std::vector<BYTE> StoredDevmode();
    void StoreDevmode(const DRV_DEVMODE& dm);
    // Edits the stored DRV_DEVMODE, where the page language and the installed
    // options come from, as the device sheet leaves them.
    void EditStored(const std::function<void(DRV_DEVMODE&)>& edit);
    // The same for another printer of the machine, opened with all access.
    static void EditStored(HANDLE printer, const std::function<void(DRV_DEVMODE&)>& edit);
    // The printer gets its fax unit, without which a fax prints on paper.
    void InstallFaxUnit();
    void DeleteStoredDevmode();
    // A printer-data value as text ("" when missing).
    std::u16string PrinterDataText(const char16_t* name);

    // An export of the printer's interface library, loaded from the driver
    // directory as a program would load it.
    template <typename F> F Export(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(library_, name));
    }

    HANDLE printer_ = nullptr;
    HMODULE library_ = nullptr;
};

} // namespace uitest
