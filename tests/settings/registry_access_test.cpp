// The registry and printer-data layer, driven through the simulated machine:
// key paths of printer names, registry values and key trees read back with
// the Windows registry functions, printer data of an installed printer, and
// the thin wrappers over files and profiles.
#include "settings/registry_access.h"
#include "settings/drv_devmode.h"
#include "settings/support/registry_readback.h"

#include <gtest/gtest.h>
#include <w32/testing.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests build a key path from a printer name, create keys with plain Windows calls, run the
// function under test and check the outcome with direct reads. Every fixture starts a machine
// first; the printer-data fixture also installs a printer and holds a handle to it for the length
// of a test. Buffers are often filled with a marker beforehand, so that a write past the end or a
// value left untouched can be seen. Most helpers under test answer 1 for success and 0 for
// failure, but ReadPrinterData answers 0 for success and 1 for failure.
const std::u16string kDriverKey = u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\";

class RegistryAccessTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

// Builds the path with the function under test and checks that its result is the length in
// characters without the terminator. Other tests use it to get their key paths, so a fault in path
// building shows up in them too.
std::u16string PrinterKey(LPCWSTR printer, LPCWSTR section = nullptr, LPCWSTR key = nullptr) {
    WCHAR path[kRegistryPathChars + 8];
    std::fill(std::begin(path), std::end(path), u'#');
    int length = BuildPrinterKeyPath(path, printer, section, key);
    std::u16string s(path);
    EXPECT_EQ(length, static_cast<int>(s.size()));
    return s;
}

std::u16string Shorten(const std::u16string& name, int* bytes = nullptr) {
    WCHAR shortName[kKeyPrinterNameChars + 4];
    std::fill(std::begin(shortName), std::end(shortName), u'#');
    int n = ShortenPrinterName(name.c_str(), shortName);
    // The four extra elements hold '#' from the fill, so the first one behind the permitted size
    // reveals an overrun.
    EXPECT_EQ(shortName[kKeyPrinterNameChars], u'#') << "written past the 32-character buffer";
    std::u16string s(shortName);
    EXPECT_EQ(n, static_cast<int>(2 * s.size()));
    if (bytes) *bytes = n;
    return s;
}

using settingstest::KeyExists;

// Creates the missing parent keys as well, so one call can set up a nested tree. The handle is
// closed at once, since the tests need the key and not access to it.
void CreateKey(const std::u16string& path) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::u16string Repeat(const std::u16string& unit, int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

TEST_F(RegistryAccessTest, DriverKeyPathAndSharedTexts) {
    WCHAR path[kRegistryPathChars];
    BuildDriverKeyPath(path);
    EXPECT_EQ(std::u16string(path), kDriverKey);
    // A null buffer has to be tolerated; there is no result to check, the call just has to return.
    BuildDriverKeyPath(nullptr);
    EXPECT_EQ(GetUserRootKey(), HKEY_CURRENT_USER);
    EXPECT_EQ(std::u16string(GetPdlName()), u"TVPDL2 V");
    // The model name has no trailing "J", unlike the last part of the driver key path, so the one
    // cannot be used to build the other.
    EXPECT_EQ(std::u16string(GetModelName()), u"TESSALY VARROW QR-586");
}

TEST_F(RegistryAccessTest, PrinterNamesBecomeKeyNames) {
    const std::u16string alphabet31 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    const std::u16string kana = u"プ"; // two bytes in the ANSI code page
    // Two limits apply together: 30 characters and 31 bytes in the ANSI code page. "A" and 15 kana
    // make 31 bytes and fit, whereas "AB" and 15 kana would make 32, so 14 remain. The cut comes
    // before a leading "\\" is dropped: of two backslashes and 31 letters, 30 characters are kept,
    // and 28 are left in the key name.
    struct Case {
        std::u16string printer;
        std::u16string keyName; // below the driver key path
    } cases[] = {
        {u"QR-586", u"QR-586"},
        {alphabet31, alphabet31.substr(0, 30)},
        {u"\\\\server\\QR-586", u"server\\QR-586"},
        {u"\\\\" + alphabet31, alphabet31.substr(0, 28)},
        // 31 bytes hold 15 double-byte characters; the 16th is not split.
        {Repeat(kana, 16), Repeat(kana, 15)},
        {Repeat(kana, 15), Repeat(kana, 15)},
        {u"A" + Repeat(kana, 16), u"A" + Repeat(kana, 15)},
        {u"AB" + Repeat(kana, 16), u"AB" + Repeat(kana, 14)},
        // Half-width katakana are single bytes: cut at 30 characters.
        {Repeat(u"ｱ", 31), Repeat(u"ｱ", 30)},
        {u"事務所\\プリンタ", u"事務所\\プリンタ"},
        {u"\\\\サーバ\\プリンタ", u"サーバ\\プリンタ"},
        // Second bytes equal to the ANSI backslash (0x5C) make no key level.
        {u"\\\\srv\\表示ソフト", u"srv\\表示ソフト"},
        {Repeat(u"ソ", 16), Repeat(u"ソ", 15)},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(PrinterKey(c.printer.c_str()), kDriverKey + c.keyName);
    }
}

TEST_F(RegistryAccessTest, ShortenedNamesKeepTheirByteAndCharacterLimits) {
    int bytes = 0;
    EXPECT_EQ(Shorten(u"QR-586", &bytes), u"QR-586");
    // The result counts the bytes of the UTF-16 text, two per character, without the terminator.
    // It is not the ANSI byte count that limits the name, which would be 6 here.
    EXPECT_EQ(bytes, 12);
    EXPECT_EQ(Shorten(u""), u"");
    EXPECT_EQ(Shorten(Repeat(u"x", 300)), Repeat(u"x", 30));
    EXPECT_EQ(Shorten(Repeat(u"漢", 40)), Repeat(u"漢", 15));
    // A device name that fills its field without a terminator is read no
    // further than the characters that can be kept.
    WCHAR unterminated[31];
    // All 31 elements are filled, so there is no terminator to stop at. The function keeps 30
    // characters, which gives the 60 bytes expected below.
    std::fill(std::begin(unterminated), std::end(unterminated), u'd');
    WCHAR kept[kKeyPrinterNameChars];
    EXPECT_EQ(ShortenPrinterName(unterminated, kept), 60);
    EXPECT_EQ(std::u16string(kept), Repeat(u"d", 30));
    // The buffer starts with text so that the check for an empty result proves that a terminator
    // was written for the null name.
    WCHAR out[kKeyPrinterNameChars] = u"zz";
    EXPECT_EQ(ShortenPrinterName(nullptr, out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST_F(RegistryAccessTest, NamesOutsideTheCodePageShareOneKey) {
    CPINFO info{};
    ASSERT_TRUE(GetCPInfo(CP_ACP, &info));
    // Takes just the first byte of the default character and widens it, which holds for a
    // single-byte ASCII default.
    std::u16string defaultChar(1, static_cast<char16_t>(info.DefaultChar[0]));
    std::u16string a = PrinterKey(u"QR한");
    std::u16string b = PrinterKey(u"QR국");
    EXPECT_EQ(a, kDriverKey + u"QR" + defaultChar);
    // Both Hangul characters turn into the same default character, so two printers with such names
    // read and write the same settings.
    EXPECT_EQ(a, b);
}

TEST_F(RegistryAccessTest, PrinterKeyPathWithSectionAndKey) {
    EXPECT_EQ(PrinterKey(u"P", u"Form"), kDriverKey + u"P\\Form");
    EXPECT_EQ(PrinterKey(u"P", u"Fax Cover Sheet", u"Tempfile Name"),
              kDriverKey + u"P\\Fax Cover Sheet\\Tempfile Name");
    // A key name counts only together with a section; without one the path ends at the printer
    // name.
    EXPECT_EQ(PrinterKey(u"P", nullptr, u"Ignored"), kDriverKey + u"P");
}

TEST_F(RegistryAccessTest, PrinterKeyPathThatDoesNotFitIsEmpty) {
    std::u16string longSection(kRegistryPathChars, u'S');
    WCHAR path[kRegistryPathChars + 8];
    std::fill(std::begin(path), std::end(path), u'#');
    // A path that is too long becomes empty instead of being cut, because a cut path could name a
    // different key.
    EXPECT_EQ(BuildPrinterKeyPath(path, u"P", longSection.c_str(), nullptr), 0);
    EXPECT_EQ(path[0], 0);
    for (int i = kRegistryPathChars; i < kRegistryPathChars + 8; ++i)
        EXPECT_EQ(path[i], u'#');
    // The longest path that fits: 259 characters and the terminator.
    std::u16string section(kRegistryPathChars - 1 - (kDriverKey.size() + 2), u'S');
    // The section takes the room left by the driver key, the "P", one backslash and the
    // terminator, so a single character more would no longer fit.
    EXPECT_EQ(PrinterKey(u"P", section.c_str()).size(), static_cast<size_t>(kRegistryPathChars - 1));
}

TEST_F(RegistryAccessTest, RegistryValuesReadAndWriteOnlyExistingKeys) {
    std::u16string key = PrinterKey(u"QR-586");
    DWORD value = 7;
    // The key does not exist yet. Writing opens a key and never creates it, so callers have to
    // create it first.
    EXPECT_EQ(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), REG_DWORD, u"DriverVersion", &value, 4), 0);
    EXPECT_FALSE(KeyExists(key)) << "writing must not create the key";

    CreateKey(key);
    value = 0x8404;
    EXPECT_EQ(RegWriteValue(HKEY_CURRENT_USER, key.c_str(), REG_DWORD, u"DriverVersion", &value, 4), 1);
    HKEY h;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD type = 0, stored = 0, size = 4;
    EXPECT_EQ(RegQueryValueExW(h, u"DriverVersion", nullptr, &type, reinterpret_cast<BYTE*>(&stored), &size),
              ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored, 0x8404u);

    DWORD read = 0;
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, key.c_str(), REG_DWORD, u"DriverVersion", &read, 4), 1);
    EXPECT_EQ(read, 0x8404u);
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, key.c_str(), REG_DWORD, u"Missing", &read, 4), 0);
    EXPECT_EQ(
        RegReadValue(HKEY_CURRENT_USER, (key + u"\\Nope").c_str(), REG_DWORD, u"DriverVersion", &read, 4), 0);
    // The stored DWORD needs 4 bytes and the buffer has 2: the read fails as a whole rather than
    // giving half of the value.
    WORD small = 0;
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, key.c_str(), REG_DWORD, u"DriverVersion", &small, 2), 0)
        << "a value larger than the buffer";
}

TEST_F(RegistryAccessTest, AnEmptyKeyPathNamesNoKey) {
    // An empty path (what a path that did not fit becomes) never reaches the
    // values of the root key itself.
    DWORD value = 1;
    // Windows opens the root key itself for an empty subkey name, so the function has to turn the
    // empty path away on its own.
    EXPECT_EQ(RegWriteValue(HKEY_CURRENT_USER, u"", REG_DWORD, u"DriverVersion", &value, 4), 0);
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, u"DriverVersion", nullptr, nullptr, nullptr, nullptr),
              ERROR_FILE_NOT_FOUND);
    // The value is put into the root key directly, so that a read that did reach the root would
    // find 1. Without this step the reads below would fail simply because nothing is there.
    ASSERT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"DriverVersion", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    DWORD read = 0;
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, u"", REG_DWORD, u"DriverVersion", &read, 4), 0);
    EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, nullptr, REG_DWORD, u"DriverVersion", &read, 4), 0);
    EXPECT_EQ(read, 0u);
}

TEST_F(RegistryAccessTest, TextsReadFromTheRegistryAreAlwaysTerminated) {
    std::u16string key = PrinterKey(u"QR-586", u"Texts");
    CreateKey(key);
    HKEY h;
    // The three values cover a text as large as the buffer, a shorter one without a terminator and
    // one stored with it. "Full" has 8 characters in 16 bytes, so its last character gives way to
    // the terminator and "ABCDEFG" remains; "Short" has room behind its 3 characters and loses
    // none.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    // Stored without terminators: exactly 8 characters, and 3 characters (cut
    // from longer text, so the registry does not count a terminator in).
    RegSetValueExW(h, u"Full", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ABCDEFGHI"), 16);
    RegSetValueExW(h, u"Short", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"XYZW"), 6);
    RegSetValueExW(h, u"Proper", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"OK"), 6);
    RegCloseKey(h);

    struct Case {
        const char16_t* value;
        std::u16string text;
    } cases[] = {{u"Full", u"ABCDEFG"}, {u"Short", u"XYZ"}, {u"Proper", u"OK"}};
    for (const Case& c : cases) {
        // A buffer of 8 characters at an odd address, guarded behind.
        BYTE raw[1 + 16 + 4];
        std::memset(raw, 0x55, sizeof raw);
        EXPECT_EQ(RegReadValue(HKEY_CURRENT_USER, key.c_str(), REG_SZ, c.value, raw + 1, 16), 1);
        // The ninth element stays zero, so an unterminated result would show up as 8 characters
        // instead of running past the array.
        WCHAR text[9] = {};
        std::memcpy(text, raw + 1, 16);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_EQ(raw[0], 0x55);
        EXPECT_EQ(raw[17], 0x55) << "written past the buffer";
    }
}

TEST_F(RegistryAccessTest, DeleteKeyTreeRemovesNestedKeys) {
    std::u16string root = PrinterKey(u"QR-586", u"Form");
    // Creating "\E\F" makes "E" as well, so the tree has branches of different depth and keys that
    // exist only as parents.
    for (const char16_t* sub : {u"\\A", u"\\A\\B", u"\\A\\B\\C", u"\\D", u"\\E\\F"})
        CreateKey(root + sub);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), 1);
    EXPECT_FALSE(KeyExists(root));
    EXPECT_TRUE(KeyExists(PrinterKey(u"QR-586")));
    // The tree is already gone, and deleting a missing key counts as failure. The empty and null
    // paths below must fail as well, since they would otherwise stand for the whole user root.
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), 0);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, u""), 0);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, nullptr), 0);
}

TEST_F(RegistryAccessTest, DeleteKeyTreePassesOverChildrenWhosePathDoesNotFit) {
    std::u16string root = PrinterKey(u"QR-586", u"Form");
    // With the backslash the child's path has 261 characters, two more than the 259 that fit.
    std::u16string longName(kRegistryPathChars - root.size(), u'L'); // root + "\" + name: 261 characters
    CreateKey(root + u"\\" + longName);
    CreateKey(root + u"\\Short");
    // The root key cannot go while the long-named child remains, so the result is 0 although part
    // of the tree has been deleted. A result of 0 therefore does not mean that the tree is
    // unchanged.
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), 0);
    EXPECT_TRUE(KeyExists(root + u"\\" + longName));
    EXPECT_FALSE(KeyExists(root + u"\\Short")) << "the children that fit are deleted";
}

TEST_F(RegistryAccessTest, DeleteKeyTreeWithoutMemoryDeletesNothing) {
    std::u16string root = PrinterKey(u"QR-586", u"Form");
    CreateKey(root + u"\\A");
    // Set after the key is created, so that the failing allocation is the first one made by the
    // deletion and not one of the setup.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(DeleteKeyTree(HKEY_CURRENT_USER, root.c_str()), 0);
    EXPECT_TRUE(KeyExists(root + u"\\A"));
}

TEST_F(RegistryAccessTest, DeletePrinterKeyTreeStaysInsideThePrinterKey) {
    // Printers whose names start alike, a network printer and the driver key.
    for (const char16_t* p : {u"QR", u"QR2", u"\\\\srv\\QR"})
        CreateKey(PrinterKey(p, u"Form", u"Sub"));
    // The path must be the printer's own key or lie below it. A plain prefix test would let "QR"
    // delete the tree of "QR2", so the name has to end at a backslash or at the end of the path.
    // Case counts here, although the registry itself ignores it. The refused rows come first,
    // while the keys they must not touch still exist.
    struct Case {
        const char16_t* printer;
        std::u16string path;
        int result;
    } cases[] = {
        {u"QR", PrinterKey(u"QR2", u"Form"), 0},
        {u"QR", kDriverKey, 0},
        {u"QR", kDriverKey.substr(0, kDriverKey.size() - 1), 0},
        {u"QR", u"Software", 0},
        {u"\\\\", kDriverKey + u"QR2", 0}, // a printer name that names no key
        {u"", PrinterKey(u"QR", u"Form"), 0},
        {u"qr", PrinterKey(u"QR", u"Form"), 0}, // compared exactly
        {u"QR", PrinterKey(u"QR", u"Form"), 1},
        {u"\\\\srv\\QR", PrinterKey(u"\\\\srv\\QR"), 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        EXPECT_EQ(DeletePrinterKeyTree(HKEY_CURRENT_USER, c.printer, c.path.c_str()), c.result);
    }
    EXPECT_TRUE(KeyExists(PrinterKey(u"QR2", u"Form", u"Sub")));
    EXPECT_TRUE(KeyExists(PrinterKey(u"QR")));
    EXPECT_FALSE(KeyExists(PrinterKey(u"QR", u"Form")));
    EXPECT_FALSE(KeyExists(kDriverKey + u"srv\\QR"));
    // The name "srv\QR" spans two levels, and only the lower one belongs to the printer; the "srv"
    // level may hold other printers of that server.
    EXPECT_TRUE(KeyExists(kDriverKey + u"srv"));
}

TEST_F(RegistryAccessTest, DecimalToInt) {
    struct Case {
        const char16_t* text;
        DWORD value;
    } cases[] = {{u"0042", 42}, {u"", 0}, {u"7", 7}, {u"4294967295", 4294967295u}, {u"4294967296", 0}};
    // Values wrap at 32 bits: 4294967295 is the largest that survives, and 4294967296 comes back
    // as 0. Empty and null text give 0 too, so 0 does not tell a number from a missing one.
    for (const Case& c : cases)
        EXPECT_EQ(DecimalToInt(c.text), c.value);
    EXPECT_EQ(DecimalToInt(nullptr), 0u);
}

class PrinterDataTest : public RegistryAccessTest {
  protected:
    // The machine has to be started before the printer is installed on it. If a step fails, the
    // handle stays null and TearDown skips closing it.
    void SetUp() override {
        RegistryAccessTest::SetUp();
        ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586"));
        ASSERT_TRUE(OpenPrinterW(u"QR-586", &printer, nullptr));
    }
    void TearDown() override {
        if (printer) ClosePrinter(printer);
    }
    HANDLE printer = nullptr;
};

TEST_F(PrinterDataTest, StoredDevmodeReadsBackWithTheSpoolersConvention) {
    alignas(8) DRV_DEVMODE stored;
    // The whole structure is cleared first because it is compared with memcmp later, where padding
    // bytes count as well.
    std::memset(&stored, 0, sizeof stored);
    // 14 bytes are the six characters of the name and its terminator, two bytes each.
    std::memcpy(stored.dmPublic.dmDeviceName, u"QR-586", 14);
    for (size_t i = DRV_EXTRA_OFFSET; i < sizeof stored; ++i)
        reinterpret_cast<BYTE*>(&stored)[i] = BYTE(i * 7);
    // The private part now holds a byte pattern that repeats only after 256 bytes, as 7 is odd, so
    // shifted or missing data would show. The value is written through the function under test and
    // then read twice, first by the spooler's own call and then by ReadPrinterData, so matching
    // errors in writing and reading cannot hide each other.
    EXPECT_EQ(WritePrinterData(printer, nullptr, u"QXING NT", &stored, sizeof stored, REG_BINARY), 1);

    // What the spooler holds, read with its own function.
    std::vector<BYTE> raw(DRV_DEVMODE_SIZE);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, u"QXING NT", &type, raw.data(), DRV_DEVMODE_SIZE, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(std::memcmp(raw.data(), &stored, DRV_DEVMODE_SIZE), 0);

    alignas(8) DRV_DEVMODE read;
    std::memset(&read, 0, sizeof read);
    needed = 0;
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"QXING NT", &read, sizeof read, &needed), 0u);
    EXPECT_EQ(needed, static_cast<DWORD>(DRV_DEVMODE_SIZE));
    EXPECT_EQ(std::memcmp(&read, &stored, sizeof read), 0);
}

TEST_F(PrinterDataTest, ReadFailuresAreOne) {
    BYTE value[40] = {1, 2, 3};
    ASSERT_EQ(SetPrinterDataW(printer, u"UDPaper1", REG_BINARY, value, sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    BYTE buffer[64];
    std::memset(buffer, 0xEE, sizeof buffer);
    DWORD needed = 0;
    // One byte short of the 40 stored. The read fails but still reports the size needed, so a
    // caller can allocate that much and try again.
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", buffer, 39, &needed), 1u) << "too small";
    EXPECT_EQ(needed, 40u);
    EXPECT_EQ(buffer[39], 0xEE) << "written past the buffer";
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper2", buffer, 64, &needed), 1u) << "missing";
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", buffer, 0, &needed), 1u);
    EXPECT_EQ(ReadPrinterData(nullptr, nullptr, u"UDPaper1", buffer, 64, &needed), 1u);
    EXPECT_EQ(ReadPrinterData(printer, nullptr, nullptr, buffer, 64, &needed), 1u);
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", nullptr, 64, &needed), 1u);
    // The size output is optional: with null the read succeeds, and the first byte changes from
    // the 0xEE fill to the stored 1.
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", buffer, 64, nullptr), 0u);
    EXPECT_EQ(buffer[0], 1);
}

TEST_F(PrinterDataTest, WriteFailuresAreZero) {
    BYTE value[4] = {9, 9, 9, 9};
    EXPECT_EQ(WritePrinterData(printer, nullptr, u"UDPaper1", nullptr, 4, REG_BINARY), 0);
    EXPECT_EQ(WritePrinterData(printer, nullptr, u"UDPaper1", value, 0, REG_BINARY), 0);
    EXPECT_EQ(WritePrinterData(printer, nullptr, nullptr, value, 4, REG_BINARY), 0);
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586", true));
    EXPECT_EQ(WritePrinterData(printer, nullptr, u"UDPaper1", value, 4, REG_BINARY), 0);
    BYTE buffer[4];
    DWORD needed;
    // Nothing was stored under this name by the refused writes, so the read has to fail too.
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", buffer, 4, &needed), 1u);
}

TEST_F(PrinterDataTest, WithoutTheSpoolerLibraryNothingIsReadOrWritten) {
    BYTE value[4] = {1, 2, 3, 4};
    // Stored while the library is still present, so that the failing read below is due to the
    // library and not to a missing value.
    ASSERT_EQ(SetPrinterDataW(printer, u"UDPaper1", REG_BINARY, value, 4), static_cast<DWORD>(ERROR_SUCCESS));
    w32test::MarkSystemLibraryAbsent(u"WINSPOOL.DRV");
    BYTE buffer[4] = {};
    DWORD needed;
    EXPECT_EQ(ReadPrinterData(printer, nullptr, u"UDPaper1", buffer, 4, &needed), 1u);
    EXPECT_EQ(WritePrinterData(printer, nullptr, u"UDPaper1", value, 4, REG_BINARY), 0);
    SPOOLER_FUNCTIONS functions;
    EXPECT_EQ(LoadSpoolerFunctions(&functions), 0);
    // The structure was not initialised, so the null pointer shows that a failed load clears it
    // and leaves no stray addresses to call.
    EXPECT_EQ(functions.pfnGetPrinterDataW, nullptr);
}

TEST_F(PrinterDataTest, SpoolerFunctionsAreFoundByName) {
    SPOOLER_FUNCTIONS f;
    ASSERT_EQ(LoadSpoolerFunctions(&f), 1);
    EXPECT_NE(f.pfnOpenPrinterW, nullptr);
    EXPECT_NE(f.pfnClosePrinter, nullptr);
    EXPECT_NE(f.pfnGetPrinterW, nullptr);
    EXPECT_NE(f.pfnGetPrinterDriverW, nullptr);
    EXPECT_NE(f.pfnGetPrinterDataW, nullptr);
    EXPECT_NE(f.pfnSetPrinterDataW, nullptr);
    EXPECT_NE(f.pfnDeletePrinterDataW, nullptr);
    EXPECT_NE(f.pfnSetPrinterDataExW, nullptr);
    HANDLE h = nullptr;
    // Calls through the loaded pointers prove that they lead to working functions. This has to
    // happen before FreeSpoolerFunctions, which gives up the module they belong to.
    ASSERT_TRUE(f.pfnOpenPrinterW(u"QR-586", &h, nullptr));
    EXPECT_TRUE(f.pfnClosePrinter(h));
    FreeSpoolerFunctions(&f);
    EXPECT_EQ(f.module, nullptr);
}

class FileWrapperTest : public RegistryAccessTest {};

TEST_F(FileWrapperTest, FileExistsCountsFilesHeldOpenElsewhere) {
    const char16_t* path = u"C:\\work\\held.vsf";
    CreateDirectoryW(u"C:\\work", nullptr);
    EXPECT_EQ(FileExists(nullptr, path), 0);
    // The wrapper takes no sharing argument and opens the file exclusively, which the failing
    // second open below relies on.
    HANDLE h = FileCreate(nullptr, path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Created without sharing: a second open fails, yet the file exists.
    HANDLE second = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The file counts as existing although it cannot be opened at this moment; a check that took
    // any failed open for absence would answer 0.
    EXPECT_EQ(FileExists(nullptr, path), 1);
    EXPECT_TRUE(HandleClose(nullptr, h));
    EXPECT_EQ(FileExists(nullptr, path), 1);
    EXPECT_NE(FileGetAttributes(nullptr, path), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileCopy(nullptr, path, u"C:\\work\\copy.vsf", TRUE));
    // TRUE forbids overwriting, so the same copy that worked a moment ago now fails on the
    // existing target.
    EXPECT_FALSE(FileCopy(nullptr, path, u"C:\\work\\copy.vsf", TRUE));
    EXPECT_TRUE(FileDelete(nullptr, path));
    EXPECT_EQ(FileExists(nullptr, path), 0);
    EXPECT_EQ(FileExists(nullptr, u"C:\\work\\copy.vsf"), 1);
}

TEST_F(FileWrapperTest, FileReadIsSynchronous) {
    const char16_t* path = u"C:\\data.bin";
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abcdef", 6, &written, nullptr));
    CloseHandle(h);
    h = FileCreate(nullptr, path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD read = 0;
    // Asking for 8 bytes of a 6-byte file succeeds with a count of 6, so callers have to look at
    // the count. The zeroed buffer provides the terminator for the comparison that follows.
    EXPECT_TRUE(FileRead(nullptr, h, buffer, 8, &read));
    EXPECT_EQ(read, 6u);
    EXPECT_STREQ(buffer, "abcdef");
    HandleClose(nullptr, h);
}

TEST_F(FileWrapperTest, ProfileWrappers) {
    const char16_t* file = u"C:\\settings.vsf";
    EXPECT_TRUE(ProfileWriteString(nullptr, u"UIPARAM", u"Copies", u"70000", file));
    EXPECT_TRUE(ProfileWriteString(nullptr, u"UIPARAM", u"Name", u"事務所の設定", file));
    // The number is cut to 16 bits: 70000 becomes 4464. A default goes the same way, so -1 comes
    // back as 65535 and not as a negative number.
    EXPECT_EQ(ProfileReadInt(nullptr, u"UIPARAM", u"Copies", 1, file), WORD(70000 & 0xFFFF));
    EXPECT_EQ(ProfileReadInt(nullptr, u"UIPARAM", u"Missing", -1, file), WORD(0xFFFF));
    WCHAR text[4];
    std::fill(std::begin(text), std::end(text), u'#');
    // The buffer size is in characters and includes the terminator, so 4 leaves room for 3 of the
    // six stored characters.
    DWORD n = ProfileReadString(nullptr, u"UIPARAM", u"Name", u"", text, 4, file);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::u16string(text), u"事務所");
    WCHAR full[32];
    EXPECT_EQ(ProfileReadString(nullptr, u"UIPARAM", u"Missing", u"def", full, 32, file), 3u);
    EXPECT_EQ(std::u16string(full), u"def");
}

TEST_F(FileWrapperTest, RegistryWrappersPassThrough) {
    std::u16string path = PrinterKey(u"QR-586", u"BookMode");
    HKEY key = nullptr;
    DWORD disposition = 0;
    // These wrappers return the Windows status code, where ERROR_SUCCESS is 0, unlike RegReadValue
    // and RegWriteValue, which answer 1 for success.
    ASSERT_EQ(RegCreateKeyWrap(nullptr, HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    DWORD status = 2;
    EXPECT_EQ(RegSetValueWrap(nullptr, key, u"Status", 0, REG_DWORD, reinterpret_cast<BYTE*>(&status), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKeyWrap(nullptr, key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyWrap(nullptr, HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = 4;
    EXPECT_EQ(
        RegQueryValueWrap(nullptr, key, u"Status", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    // The handle is given back before the key is deleted. An open handle would keep referring to a
    // deleted key.
    RegCloseKeyWrap(nullptr, key);
    EXPECT_EQ(RegDeleteKeyWrap(nullptr, HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
    EXPECT_FALSE(KeyExists(path));
}

} // namespace
