// The rendering library's private escapes as a test sends them in place of
// the user-interface library: ExtEscape on a printer DC made with CreateDCW
// for a job DEVMODE of the driver, on a machine without the configuration
// library (so that the DC hears no document events of its own).
#pragma once

#include <w32/windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "support/field_text.h"
#include "support/print_document.h"
#include "tests/render/support/driver_fixture.h"

namespace entrytest {

// ExtEscape with the driver's unsigned codes and sizes.
inline int Esc(HDC dc, ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
    return ExtEscape(dc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                     static_cast<int>(outSize), static_cast<LPSTR>(out));
}

// A wide text in a zero-filled buffer of units characters (cut when longer).
inline std::vector<WCHAR> WideBuffer(const std::u16string& text, size_t units) {
    std::vector<WCHAR> buffer(units, 0);
    text.copy(buffer.data(), units);
    return buffer;
}

using fields::FieldText;

// A test with a machine of its own, a job DEVMODE it may change before it
// opens the DC, and the DC, deleted when the test ends.
class EscapeTest : public PrintingTest {
  protected:
    void SetUp() override { StartPrinter(false); }
    void TearDown() override {
        Close();
        PrintingTest::TearDown();
    }

    HDC Open() {
        dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        return dc;
    }
    void Close() {
        if (dc) DeleteDC(dc);
        dc = nullptr;
    }
    PDEV* Pdev() const { return reinterpret_cast<PDEV*>(w32::gdi::FromHandle(dc)->dhpdev); }
    int StartDocument(const char16_t* name) { return printing::StartDocument(dc, name); }
    // The JOB_STATE as the sender reads it.
    JOB_STATE State() {
        JOB_STATE state;
        EXPECT_EQ(Esc(dc, ESC_GET_JOB_STATE, 0, nullptr, sizeof state, &state), 1);
        return state;
    }

    HDC dc = nullptr;
};

} // namespace entrytest
