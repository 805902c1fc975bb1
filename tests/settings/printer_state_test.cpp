// The spreadsheet-host test and the printer's "BookMode" values, read back
// through the registry functions as the system sees them.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <string>

#include "settings/printer_state.h"

namespace {

// Each test sets up a simulated machine, calls the functions under test and compares their answers
// with what the registry holds. The helpers Write and Value use the plain registry calls, so they
// show the stored state independently of the code being tested. The host tests work through the
// process image name instead, which is set anew for each case. The driver key path ends in a
// backslash, so a key name is appended to it directly.
const std::u16string kDriverKey = u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\";

class PrinterStateTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }

    // Takes the key name as it is stored, not a printer name: nothing is shortened here, and a
    // name such as "server\QR-586" becomes two key levels.
    static std::u16string BookModePath(const std::u16string& keyName) {
        return kDriverKey + keyName + u"\\BookMode";
    }
    // A value of the BookMode key; -1 when the key or the value is missing.
    static long long Value(const std::u16string& keyName, const char16_t* valueName) {
        // The result is a long long so that every DWORD, 0xFFFFFFFF included, stays distinct from
        // the -1 for a missing value.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, BookModePath(keyName).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return -1;
        DWORD type = 0, data = 0, size = sizeof(data);
        LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return -1;
        // The label is built from the first three characters, "Sta" for "Status", so a value name
        // must have at least three.
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << std::string(valueName, valueName + 3);
        return data;
    }
    // Missing levels of the path are created on the way. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    static void Write(const std::u16string& keyName, const char16_t* valueName, DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, BookModePath(keyName).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
        RegCloseKey(key);
    }
};

TEST_F(PrinterStateTest, HostProcessByTheEndOfTheModuleName) {
    struct Case {
        const char16_t* image;
        BOOL excel;
    } cases[] = {
        {u"C:\\Office\\EXCEL.EXE", 1},
        {u"C:\\Office\\excel.exe", 1},
        {u"D:\\Tools\\MYEXCEL.EXE", 1}, // no separator is needed before the name
        {u"C:\\Office\\EXCEL.EXE.BAK", 0},
        {u"C:\\Office\\WINWORD.EXE", 0},
        {u"C:\\XL.EXE", 0},
    };
    for (const Case& c : cases) {
        w32test::SetProcessImageName(c.image);
        // The label copies eight characters, so an image path in the table must not be shorter;
        // "C:\XL.EXE" has nine.
        EXPECT_EQ(IsHostExcel(nullptr), c.excel) << std::string(c.image, c.image + 8);
        EXPECT_EQ(IsHostProcess(u"EXCEL.EXE"), c.excel);
    }
    EXPECT_EQ(IsHostProcess(nullptr), 0);
}

// The key is made current before a value is answered.
TEST_F(PrinterStateTest, BookModeKeyIsCreatedOrResetWithItsDefaults) {
    // A version counts as current although its top bits differ: 0xC404 differs from 0x8404 in bit
    // 14 and keeps its values, while 0x8405 differs in bit 0 and causes a reset. A stored
    // resolution of 300 is answered as 600 even in a current key.
    struct Case {
        const char* what;
        long long version; // -1: no "Version" value; -2: no key at all
        DWORD status;
        DWORD resolution;
        DWORD wantStatus;
        DWORD wantResolution;
    } cases[] = {
        {"no key", -2, 0, 0, 0, 600},
        {"no version", -1, 1, 400, 0, 600},
        {"other version", 0x8405, 1, 400, 0, 600},
        {"version with other top bits", 0xC404, 1, 400, 1, 400},
        {"current, host print", 0x8404, 2, 600, 2, 600},
        {"current, fax at 200", 0x8404, 1, 200, 1, 200},
        {"current, stored resolution 300", 0x8404, 1, 300, 1, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The machine is started again for each row, so that the "no key" state and the resets do
        // not depend on the rows before.
        w32test::StartMachine();
        if (c.version != -2) {
            Write(u"QR-586", u"Status", c.status);
            Write(u"QR-586", u"Resolution", c.resolution);
            if (c.version >= 0) Write(u"QR-586", u"Version", static_cast<DWORD>(c.version));
        }
        EXPECT_EQ(GetBookModeStatus(u"QR-586"), c.wantStatus);
        EXPECT_EQ(GetBookModeResolution(u"QR-586"), c.wantResolution);
        // Covers -2, -1 and 0x8405. A new row with another outdated version has to be added here,
        // or it is checked as a current key.
        bool reset = c.version < 0 || c.version == 0x8405;
        if (reset) {
            EXPECT_EQ(Value(u"QR-586", u"Status"), 0);
            EXPECT_EQ(Value(u"QR-586", u"Resolution"), 600);
            EXPECT_EQ(Value(u"QR-586", u"Version"), 0x8404);
        } else {
            EXPECT_EQ(Value(u"QR-586", u"Status"), c.status) << "a current key is not rewritten";
            EXPECT_EQ(Value(u"QR-586", u"Version"), c.version);
        }
    }
}

TEST_F(PrinterStateTest, SettersOnAMissingKeyKeepTheirValueForTheNextRead) {
    EXPECT_EQ(SetBookModeStatus(u"QR-586", 1), 1);
    EXPECT_EQ(Value(u"QR-586", u"Version"), 0x8404) << "the key is made current first";
    // The first setter has stored the current version, so this call finds nothing to reset and the
    // status of 1 survives it.
    EXPECT_EQ(SetBookModeResolution(u"QR-586", 400), 1);
    EXPECT_EQ(Value(u"QR-586", u"Status"), 1);
    EXPECT_EQ(Value(u"QR-586", u"Resolution"), 400);
    EXPECT_EQ(GetBookModeStatus(u"QR-586"), 1u);
    EXPECT_EQ(GetBookModeResolution(u"QR-586"), 400u);
    // Without a printer name the setter reports failure with 0, and the getters fall back to the
    // defaults 0 and 600.
    EXPECT_EQ(SetBookModeStatus(nullptr, 1), 0);
    EXPECT_EQ(GetBookModeStatus(nullptr), 0u);
    EXPECT_EQ(GetBookModeResolution(nullptr), 600u);
}

// The key lies under the shortened printer name, without a connection's
// leading "\\".
TEST_F(PrinterStateTest, KeyOfAPrinterConnection) {
    EXPECT_EQ(SetBookModeStatus(u"\\\\server\\QR-586", 2), 1);
    EXPECT_EQ(Value(u"server\\QR-586", u"Status"), 2);
    HKEY key = nullptr;
    DWORD disposition = 0;
    // The setter above has already made this key, hence the "opened existing" answer. The caller
    // owns the returned handle and closes it before the variable is used again.
    ASSERT_EQ(OpenBookModeKey(u"\\\\server\\QR-586", &key, &disposition), 1);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
    ASSERT_EQ(OpenBookModeKey(u"Another printer", &key, &disposition), 1);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    RegCloseKey(key);
}

} // namespace
