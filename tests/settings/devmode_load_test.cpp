// The printer's stored DRV_DEVMODE ("QXING NT"), the merge of a record of
// this driver, and the driver directory, as the user-interface library
// meets them on a printer of the simulated machine.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/support/printer_fixture.h"

namespace {

// Checks how a printer's stored record is loaded, how a record of this driver is merged, and how
// the companion file's path is built. The fixture writes raw bytes as the printer's stored value
// and reads them back, so a test can compare what LoadStoredDevmode returns with what it leaves
// stored. Records made by Custom carry values that differ from the defaults, which tells a kept
// record from a rebuilt one. The printer and the option library come from the base fixture and
// must be open before a record is built.
constexpr char16_t kPrinter[] = u"QR-586 Office";

class DevmodeLoadTest : public settingstest::OpenPrinterTest {
  protected:
    DevmodeLoadTest() : OpenPrinterTest(kPrinter) {}
    void Store(const void* data, DWORD size) {
        ASSERT_EQ(SetPrinterDataW(printer, STORED_DEVMODE_VALUE, REG_BINARY, (LPBYTE)data, size),
                  ERROR_SUCCESS);
    }
    // A failed read and a stored value of no bytes both give an empty vector. The 4096-byte buffer
    // has room for the longest value used here, 2616 bytes.
    std::vector<BYTE> Stored() {
        std::vector<BYTE> data(4096);
        DWORD type = 0, needed = 0;
        DWORD rc = GetPrinterDataW(printer, STORED_DEVMODE_VALUE, &type, data.data(), 4096, &needed);
        if (rc != ERROR_SUCCESS) return {};
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        data.resize(needed);
        return data;
    }
    // Starts from valid defaults, so only the version can make the record itself unacceptable. The
    // name, 5 copies and 0x1234 are there to be recognised after loading.
    DRV_DEVMODE Custom(WORD version) {
        alignas(8) DRV_DEVMODE dm;
        InitDefaultDevmode(lib, &dm, u"Old name", printer);
        dm.dmPublic.dmDriverVersion = version;
        dm.dmPublic.dmCopies = 5;
        dm.lpParam28 = 0x1234;
        return dm;
    }
};

// What is stored decides whether the record is kept or rebuilt and stored.
TEST_F(DevmodeLoadTest, StoredRecordIsKeptOrRebuilt) {
    // The accepted length is exactly 2615 bytes (220 public + 2395 private), so 2614 and 2616 are
    // refused although their version is right.
    struct Case {
        const char* what;
        int bytes; // stored bytes; -1 none stored
        WORD version;
        bool kept;
    } cases[] = {
        {"nothing stored", -1, 0x8404, false},   {"empty value", 0, 0x8404, false},
        {"2614 bytes", 2614, 0x8404, false},     {"2616 bytes", 2616, 0x8404, false},
        {"version 0x8405", 2615, 0x8405, false}, {"version 0xC404", 2615, 0xC404, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        alignas(8) DRV_DEVMODE custom = Custom(c.version);
        std::vector<BYTE> value(c.bytes < 0 ? 0 : c.bytes, 0);
        // At 2614 bytes the record loses its last byte; at 2616 it is complete and followed by one
        // zero.
        if (!value.empty())
            std::memcpy(value.data(), &custom, value.size() < sizeof(custom) ? value.size() : sizeof(custom));
        if (c.bytes >= 0) Store(value.data(), static_cast<DWORD>(value.size()));

        alignas(8) DRV_DEVMODE dm;
        // A fill that is neither zero nor a default exposes fields the load leaves unwritten.
        std::memset(&dm, 0xCD, sizeof(dm));
        EXPECT_EQ(LoadStoredDevmode(printer, &dm, nullptr, lib), 1);
        EXPECT_EQ(std::u16string(dm.dmPublic.dmDeviceName), kPrinter);
        EXPECT_TRUE(IsValidDevmode(&dm));
        std::vector<BYTE> stored = Stored();
        if (c.kept) {
            // The unary + passes a copy: the macro takes references, and a packed field such as
            // lpParam28, at offset 1581, cannot be bound to one.
            EXPECT_EQ(+dm.dmPublic.dmCopies, 5);
            EXPECT_EQ(+dm.lpParam28, 0x1234);
            EXPECT_EQ(+dm.dmPublic.dmDriverVersion, 0xC404);
            // The stored bytes still say "Old name", so the printer's name was put into the
            // caller's copy only.
            EXPECT_EQ(stored, value) << "a kept record is not written again";
        } else {
            EXPECT_EQ(+dm.dmPublic.dmCopies, 1);
            EXPECT_EQ(+dm.lpParam28, 0);
            // Must stop the test on a short value, or the compare below would read past the
            // vector.
            ASSERT_EQ(stored.size(), static_cast<size_t>(DRV_DEVMODE_SIZE));
            EXPECT_EQ(std::memcmp(stored.data(), &dm, DRV_DEVMODE_SIZE), 0);
        }
    }
}

TEST_F(DevmodeLoadTest, GivenNameAndUnwritablePrinterData) {
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(kPrinter, true));
    alignas(8) DRV_DEVMODE dm;
    // A failed store does not fail the load. The name is cut to 31 characters because dmDeviceName
    // holds 32 units with its terminator.
    EXPECT_EQ(LoadStoredDevmode(printer, &dm, u"A name longer than thirty-one characters", lib), 1);
    EXPECT_EQ(std::u16string(dm.dmPublic.dmDeviceName), u"A name longer than thirty-one c");
    EXPECT_TRUE(IsValidDevmode(&dm)) << "the defaults, although they could not be stored";
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(LoadStoredDevmode(printer, nullptr, nullptr, lib), 0);
}

// A record of this driver: its public fields are merged with their checks,
// its private area is taken whole.
TEST_F(DevmodeLoadTest, MergeDevmodeTakesThePrivateArea) {
    alignas(8) DRV_DEVMODE target;
    InitDefaultDevmode(lib, &target, kPrinter, printer);
    // Copying the target gives the input a valid identity; only the fields changed below differ.
    alignas(8) DRV_DEVMODE input = target;
    input.dmPublic.dmCopies = 1000; // out of range: ignored
    input.dmPublic.dmOrientation = 2;
    input.dmPublic.dmFields = DM_COPIES | DM_ORIENTATION;
    input.lpParam28 = 0x4321;
    input.szSecurePassword[0] = u'x';
    EXPECT_EQ(MergeDevmode(lib, &input.dmPublic, &target), 1);
    EXPECT_EQ(+target.dmPublic.dmCopies, 1);
    EXPECT_EQ(+target.dmPublic.dmOrientation, 2);
    // The private area starts at byte 220 and runs for 2395 bytes to the record's end at 2615.
    EXPECT_EQ(
        std::memcmp(reinterpret_cast<BYTE*>(&target) + 220, reinterpret_cast<BYTE*>(&input) + 220, 2395), 0);
    EXPECT_EQ(MergeDevmode(nullptr, &input.dmPublic, &target), 0);
    EXPECT_EQ(MergeDevmode(lib, nullptr, &target), 0);
    EXPECT_EQ(MergeDevmode(lib, &input.dmPublic, nullptr), 0);
}

TEST_F(DevmodeLoadTest, DriverDirectoryAndCompanionName) {
    // The returned block also serves as the buffer for the file name below, and is released with
    // FreeLockedBlock.
    LPWSTR directory = GetDriverDirectory(printer);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(std::u16string(directory), w32test::DriverDirectory());
    EXPECT_EQ(GetCompanionFileName(directory, COMPANION_LIBRARY_KIND, 0), 1);
    EXPECT_EQ(std::u16string(directory), w32test::DriverDirectory() + u"V586QBF1.DLL");
    // With 1 as the last argument the bare file name replaces the path; with 0 it is appended to
    // it.
    EXPECT_EQ(GetCompanionFileName(directory, COMPANION_LIBRARY_KIND, 1), 1);
    EXPECT_EQ(std::u16string(directory), u"V586QBF1.DLL");
    EXPECT_EQ(GetCompanionFileName(directory, 4, 1), 0);
    FreeLockedBlock(directory);
    EXPECT_EQ(GetDriverDirectory(nullptr), nullptr);
}

// The file name is appended only while the path stays inside its field.
TEST_F(DevmodeLoadTest, CompanionNameStaysInsideItsField) {
    // The extra unit behind the MAX_PATH units is a guard that shows a write past the field.
    std::vector<WCHAR> field(MAX_PATH + 1, u'#');
    std::u16string longPath(MAX_PATH - 12, u'a'); // 248 + 12 = 260: no room for the terminator
    std::memcpy(field.data(), longPath.c_str(), (longPath.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(GetCompanionFileName(field.data(), COMPANION_LIBRARY_KIND, 0), 0);
    EXPECT_EQ(std::u16string(field.data()), longPath);
    EXPECT_EQ(field[MAX_PATH], u'#');

    longPath.pop_back(); // 247 + 12 + terminator = 260
    std::memcpy(field.data(), longPath.c_str(), (longPath.size() + 1) * sizeof(WCHAR));
    EXPECT_EQ(GetCompanionFileName(field.data(), COMPANION_LIBRARY_KIND, 0), 1);
    EXPECT_EQ(std::u16string(field.data()), longPath + u"V586QBF1.DLL");
    EXPECT_EQ(field[MAX_PATH], u'#');
}

} // namespace
