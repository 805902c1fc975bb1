// A printer that faxes: the machine of UiLibraryTest with the fax unit
// installed, as the printer of anyone who sends faxes has it (without it a
// fax prints on paper), and no message box shown yet; and the printer's
// defaults made a fax to a phone list.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include "settings/drv_devmode.h"
#include "ui/support/ui_fixture.h"

namespace uitest {

class FaxPrinterTest : public UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        InstallFaxUnit();
        w32test::ClearMessageBoxes();
    }

    // The printer's defaults, as an application gets them, made a fax to
    // the destinations of the phone list `phoneListId`.
    DRV_DEVMODE FaxDefaults(DWORD phoneListId) {
        alignas(8) DRV_DEVMODE dm{};
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER),
                  IDOK);
        dm.lpOutput = 1;
        dm.PhoneListId = phoneListId;
        return dm;
    }
};

} // namespace uitest
