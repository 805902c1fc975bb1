// Contract of the registry functions: results, sizes told back, names that
// ignore case, the rules for deleting keys, access rights of handles, and a
// registry that survives saving and restarting the machine.
#include <w32/windows.h>
#include <w32/testing.h>
#include <w32/testing/registry.h>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include "support/child_process.h"

namespace {

constexpr LPCWSTR kTestKey = u"Software\\Tests\\Registry";

class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    }
    void TearDown() override { RegCloseKey(key_); }

    HKEY Create(HKEY parent, LPCWSTR path, REGSAM sam = KEY_ALL_ACCESS) {
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(parent, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS);
        return k;
    }

    HKEY key_ = nullptr;
};

// The class a key was created with.
std::u16string ClassOf(HKEY k) {
    WCHAR keyClass[64];
    DWORD cch = 64;
    EXPECT_EQ(RegQueryInfoKeyW(k, keyClass, &cch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    return std::u16string(keyClass, cch);
}

std::vector<BYTE> Bytes(const void* p, size_t n) {
    auto b = static_cast<const BYTE*>(p);
    return std::vector<BYTE>(b, b + n);
}

TEST_F(Registry, CreateMakesTheWholePathAndReportsWhetherTheKeyWasNew) {
    HKEY k = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(key_, u"A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    RegCloseKey(k);
    ASSERT_EQ(RegCreateKeyExW(key_, u"a\\b\\c\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(k);

    // The path opens from the hive in any case; the names keep their first case.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\tests\\REGISTRY\\A\\b", 0, KEY_READ, &k),
              ERROR_SUCCESS);
    WCHAR name[8];
    DWORD cch = 8;
    ASSERT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"C");
    EXPECT_EQ(cch, 1u);
    RegCloseKey(k);

    // An empty subkey opens the key itself again.
    ASSERT_EQ(RegOpenKeyExW(key_, u"", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_NE(k, key_);
    EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, OpeningFailsCleanly) {
    struct Case {
        HKEY parent;
        LPCWSTR path;
        LSTATUS expected;
    } cases[] = {
        {HKEY_CURRENT_USER, u"Software\\Tests\\Missing", ERROR_FILE_NOT_FOUND},
        {HKEY_CURRENT_USER, u"\\Software", ERROR_BAD_PATHNAME},
        {reinterpret_cast<HKEY>(0x1234), u"x", ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        HKEY k = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyExW(c.parent, c.path, 0, KEY_READ, &k), c.expected);
        EXPECT_EQ(k, nullptr);
    }
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, EveryValueTypeRoundTripsAndTellsItsSize) {
    const DWORD dword = 0x12345678;
    const BYTE binary[] = {0, 1, 0x0a, 0xff};
    const char16_t sz[] = u"QR-586";
    const char16_t multi[] = u"one\0two\0";
    struct Case {
        LPCWSTR name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"Sz", REG_SZ, Bytes(sz, sizeof sz)},
        {u"Expand", REG_EXPAND_SZ, Bytes(u"%TEMP%\\x", 18)},
        {u"Binary", REG_BINARY, Bytes(binary, sizeof binary)},
        {u"Dword", REG_DWORD, Bytes(&dword, 4)},
        {u"Multi", REG_MULTI_SZ, Bytes(multi, sizeof multi)},
        {u"Empty", REG_BINARY, {}},
        {nullptr, REG_SZ, Bytes(u"default", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name))
                            : "default");
        ASSERT_EQ(RegSetValueExW(key_, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())),
                  ERROR_SUCCESS);
        const DWORD size = DWORD(c.data.size());

        DWORD type = 0, cb = 0;
        EXPECT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(cb, size);

        std::vector<BYTE> buf(size + 8, 0xcc);
        if (size > 0) {
            cb = size - 1;
            type = 0;
            EXPECT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buf.data(), &cb), ERROR_MORE_DATA);
            EXPECT_EQ(cb, size);
            EXPECT_EQ(type, c.type);
        }
        cb = DWORD(buf.size());
        ASSERT_EQ(RegQueryValueExW(key_, c.name, nullptr, &type, buf.data(), &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, size);
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);
        EXPECT_EQ(buf[size], 0xcc); // nothing written past the value
    }
    // The empty name and the null name are both the default value.
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 16u);
    BYTE b[4];
    EXPECT_EQ(RegQueryValueExW(key_, u"Dword", nullptr, nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(Registry, ValueNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    DWORD one = 1, two = 2;
    ASSERT_EQ(RegSetValueExW(key_, u"Copies", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key_, u"COPIES", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4), ERROR_SUCCESS);
    DWORD got = 0, cb = 4;
    EXPECT_EQ(RegQueryValueExW(key_, u"copies", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(got, 2u);
    WCHAR name[16];
    DWORD cch = 16;
    ASSERT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Copies");
    cch = 16;
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    EXPECT_EQ(RegDeleteValueW(key_, u"cOPIES"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key_, u"Copies"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key_, u"Copies", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, KeysWithSubkeysAreNotDeleted) {
    RegCloseKey(Create(key_, u"Parent\\Child"));
    EXPECT_EQ(RegDeleteKeyW(key_, u"Parent"), ERROR_ACCESS_DENIED);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(key_, u"Parent\\Child", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);

    EXPECT_EQ(RegDeleteKeyW(key_, u"PARENT\\child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key_, u"Parent\\Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key_, u"Parent"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(key_, u"Parent", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(key_, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED); // the hive's own key stays
}

TEST_F(Registry, AHandleToADeletedKeyAnswersKeyDeleted) {
    HKEY gone = Create(key_, u"Gone");
    ASSERT_EQ(RegDeleteKeyW(key_, u"Gone"), ERROR_SUCCESS);
    DWORD v = 7, cb = 4, n = 0;
    WCHAR name[8];
    DWORD cch = 8;
    HKEY k = nullptr;
    EXPECT_EQ(RegSetValueExW(gone, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryValueExW(gone, u"v", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
    EXPECT_EQ(RegEnumKeyExW(gone, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
    EXPECT_EQ(RegQueryInfoKeyW(gone, nullptr, nullptr, nullptr, &n, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCreateKeyExW(gone, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(gone), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(gone), ERROR_INVALID_HANDLE);

    // A key created again under the same name is a new key.
    HKEY again = Create(key_, u"Gone");
    EXPECT_EQ(RegSetValueExW(again, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(again);
}

TEST_F(Registry, HandlesCarryOnlyTheRightsTheyWereOpenedWith) {
    DWORD v = 1, cb = 4;
    HKEY reader = nullptr, writer = nullptr, k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &reader), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_WRITE, &writer), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(reader, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_ACCESS_DENIED);
    // A subkey is created through any handle: the new key's rights count.
    ASSERT_EQ(RegCreateKeyExW(reader, u"New", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(k, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(RegSetValueExW(writer, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(writer, u"v", nullptr, nullptr, nullptr, &cb), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(reader, u"v", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(Registry, EnumerationAndKeyInformation) {
    for (LPCWSTR name : {u"beta", u"Alpha", u"GAMMA-long"})
        RegCloseKey(Create(key_, name));
    const BYTE data[10] = {};
    RegSetValueExW(key_, u"Second", 0, REG_BINARY, data, 10);
    RegSetValueExW(key_, u"A", 0, REG_BINARY, data, 3);

    // Subkeys come in case-insensitive name order; values in the order first set.
    std::vector<std::u16string> keys;
    WCHAR name[32];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 32;
        LSTATUS rc = RegEnumKeyExW(key_, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA-long"}));

    DWORD cch = 5; // "Alpha" needs room for its terminator
    EXPECT_EQ(RegEnumKeyExW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyW(key_, 0, name, 6), ERROR_SUCCESS);

    DWORD type = 0, cb = 2;
    BYTE buf[16];
    cch = 32;
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, buf, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 10u);
    cch = 32;
    EXPECT_EQ(RegEnumValueW(key_, 1, name, &cch, nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"A");
    EXPECT_EQ(cb, 3u);

    DWORD subkeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, &subkeys, &maxKey, nullptr, &values, &maxName,
                               &maxData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 3u);
    EXPECT_EQ(maxKey, 10u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 10u);
}

// Strings whose size leaves out their terminator are stored with it; text cut
// short of more text, other types and sizes that are no whole characters are
// stored as given.
TEST_F(Registry, StringsGivenWithoutTheirTerminatorAreStoredWithIt) {
    struct Case {
        const char* what;
        DWORD type;
        std::u16string text; // the bytes given, as characters
        DWORD given;         // bytes
        DWORD stored;
    };
    const Case cases[] = {
        {"sz with terminator", REG_SZ, std::u16string(u"ab\0", 3), 6, 6},
        {"sz without", REG_SZ, u"ab", 4, 6},
        {"sz cut short of more text", REG_SZ, u"abc", 4, 4},
        {"expand sz without", REG_EXPAND_SZ, u"%x%", 6, 8},
        {"multi sz without its last terminator", REG_MULTI_SZ, std::u16string(u"a\0b\0", 4), 6, 8},
        {"empty sz", REG_SZ, u"", 0, 0},
        {"odd size", REG_SZ, u"ab", 3, 3},
        {"binary", REG_BINARY, u"ab", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(
            RegSetValueExW(key_, u"s", 0, c.type, reinterpret_cast<const BYTE*>(c.text.data()), c.given),
            ERROR_SUCCESS);
        DWORD cb = 0;
        ASSERT_EQ(RegQueryValueExW(key_, u"s", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, c.stored);
        std::vector<BYTE> buf(cb + 2, 0xcc);
        ASSERT_EQ(RegQueryValueExW(key_, u"s", nullptr, nullptr, buf.data(), &cb), ERROR_SUCCESS);
        std::vector<BYTE> expected = Bytes(c.text.data(), std::min<size_t>(c.given, c.stored));
        expected.resize(c.stored, 0);
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + cb), expected);
    }
}

TEST_F(Registry, DataInTheLowestAddressesIsRefusedNotRead) {
    struct Case {
        uintptr_t data;
        DWORD size;
    };
    for (const Case& c : {Case{1, 4}, Case{0xFFFF, 0}, Case{0, 4}}) {
        SCOPED_TRACE(testing::Message() << c.data << " " << c.size);
        EXPECT_EQ(RegSetValueExW(key_, u"v", 0, REG_BINARY, reinterpret_cast<const BYTE*>(c.data), c.size),
                  ERROR_NOACCESS);
    }
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExW(key_, u"v", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
}

TEST_F(Registry, SubkeyPaths) {
    struct Case {
        LPCWSTR path;
        LSTATUS expected;
    };
    const Case cases[] = {
        {u"P", ERROR_SUCCESS},       {u"P\\", ERROR_SUCCESS},      {u"P\\\\", ERROR_SUCCESS},
        {u"P\\Q\\", ERROR_SUCCESS},  {u"\\P", ERROR_BAD_PATHNAME}, {u"P\\\\Q", ERROR_BAD_PATHNAME},
        {u"\\", ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyExW(key_, c.path, 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr), c.expected);
        RegCloseKey(k);
        k = nullptr;
        EXPECT_EQ(RegOpenKeyExW(key_, c.path, 0, KEY_READ, &k), c.expected);
        RegCloseKey(k);
    }
    EXPECT_EQ(RegDeleteKeyW(key_, u"P\\Q\\"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(key_, u"P\\\\"), ERROR_SUCCESS);
}

// A printer whose data the user may not change: its key and every key below
// it refuse rights to change, however the path is spelt and whichever handle
// it is reached through; a key whose name only begins like it is not marked.
TEST_F(Registry, AReadOnlyKeyRefusesChangesToItAndBelowItOnly) {
    ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586"));
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586", true));
    HKEY print = nullptr;
    ASSERT_EQ(
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\CurrentControlSet\\control\\PRINT", 0, KEY_READ, &print),
        ERROR_SUCCESS);
    struct Case {
        HKEY base;
        LPCWSTR path;
        bool create;
        REGSAM sam;
        LSTATUS expected;
    };
    const Case cases[] = {
        {print, u"PRINTERS\\qr-586", false, KEY_READ, ERROR_SUCCESS},
        {print, u"printers\\QR-586", false, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
        {print, u"Printers\\qr-586\\PrinterDriverData", false, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
        {print, u"Printers\\QR-586\\New", true, KEY_READ, ERROR_ACCESS_DENIED},
        {HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\QR-586\\new\\deeper",
         true, KEY_READ, ERROR_ACCESS_DENIED},
        {print, u"Printers\\QR-5860", true, KEY_ALL_ACCESS, ERROR_SUCCESS},
        {print, u"Printers", false, KEY_ALL_ACCESS, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
        HKEY k = nullptr;
        const LSTATUS rc = c.create
                               ? RegCreateKeyExW(c.base, c.path, 0, nullptr, 0, c.sam, nullptr, &k, nullptr)
                               : RegOpenKeyExW(c.base, c.path, 0, c.sam, &k);
        EXPECT_EQ(rc, c.expected);
        RegCloseKey(k);
    }

    // Asked for the most it may have, the user gets a handle that reads.
    HKEY most = nullptr;
    DWORD v = 1;
    ASSERT_EQ(RegOpenKeyExW(print, u"Printers\\QR-586", 0, MAXIMUM_ALLOWED, &most), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(most, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(most);

    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586", false));
    HKEY k = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(print, u"Printers\\QR-586\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(k);
    RegCloseKey(print);
}

// RegOpenKeyW hands back the key itself when no subkey is named, RegCreateKeyW
// a predefined key itself; the Ex forms open a new handle.
TEST_F(Registry, NoSubkeyGivesTheSameHandleWhereDocumented) {
    struct Case {
        const char* what;
        LSTATUS (*call)(HKEY, LPCWSTR, PHKEY);
        HKEY parent;
        LPCWSTR path;
        bool same;
    };
    auto openEx = [](HKEY h, LPCWSTR p, PHKEY r) { return RegOpenKeyExW(h, p, 0, KEY_READ, r); };
    auto createEx = [](HKEY h, LPCWSTR p, PHKEY r) {
        return RegCreateKeyExW(h, p, 0, nullptr, 0, KEY_READ, nullptr, r, nullptr);
    };
    const Case cases[] = {
        {"open, null", RegOpenKeyW, HKEY_CURRENT_USER, nullptr, true},
        {"open, empty", RegOpenKeyW, HKEY_LOCAL_MACHINE, u"", true},
        {"open, own key", RegOpenKeyW, key_, u"", true},
        {"create, null", RegCreateKeyW, HKEY_CURRENT_USER, nullptr, true},
        {"create, empty", RegCreateKeyW, HKEY_CLASSES_ROOT, u"", true},
        {"create, own key", RegCreateKeyW, key_, u"", false},
        {"open ex", openEx, HKEY_CURRENT_USER, u"", false},
        {"create ex", createEx, HKEY_CURRENT_USER, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HKEY k = nullptr;
        ASSERT_EQ(c.call(c.parent, c.path, &k), ERROR_SUCCESS);
        EXPECT_EQ(k == c.parent, c.same);
        if (!c.same) {
            EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
        }
    }
}

// A name buffer too small: ERROR_MORE_DATA, with the type and the data size
// told and the name left alone.
TEST_F(Registry, EnumeratingIntoASmallNameBufferStillTellsTypeAndSize) {
    const BYTE data[10] = {};
    ASSERT_EQ(RegSetValueExW(key_, u"Longer", 0, REG_BINARY, data, 10), ERROR_SUCCESS);
    WCHAR name[8] = u"xxxxxxx";
    DWORD cch = 3, type = 0, cb = 0;
    EXPECT_EQ(RegEnumValueW(key_, 0, name, &cch, nullptr, &type, nullptr, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(cb, 10u);
    EXPECT_EQ(cch, 3u);
    EXPECT_EQ(std::u16string(name), u"xxxxxxx");
}

// The class a key was created with and the key's information as
// RegQueryInfoKeyW tells it: "class <length> [<class>]" (the buffer as left,
// up to '#', a NUL shown as <NUL>), then "subkeys/longest name/longest class/values/longest value
// name/longest data" and whether a last-write time was told.
std::string KeyInfo(HKEY k, LSTATUS& rc, LPWSTR cls, LPDWORD cch) {
    DWORD counts[6] = {99, 99, 99, 99, 99, 99};
    FILETIME written{};
    rc = RegQueryInfoKeyW(k, cls, cch, nullptr, &counts[0], &counts[1], &counts[2], &counts[3], &counts[4],
                          &counts[5], nullptr, &written);
    std::string out = "class " + (cch ? std::to_string(*cch) : std::string("-"));
    if (cls) {
        out += " [";
        for (const WCHAR* c = cls; c < cls + 32 && *c != u'#'; ++c)
            out += *c ? std::string(1, char(*c)) : std::string("<NUL>");
        out += "]";
    }
    if (rc != ERROR_SUCCESS) return out;
    out += " counts";
    for (DWORD c : counts)
        out += " " + std::to_string(c);
    return out + ((written.dwLowDateTime | written.dwHighDateTime) ? ", written" : ", no time");
}

HKEY CreateClassed(HKEY parent, LPCWSTR path, LPCWSTR cls) {
    HKEY k = nullptr;
    EXPECT_EQ(
        RegCreateKeyExW(parent, path, 0, const_cast<LPWSTR>(cls), 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
        ERROR_SUCCESS);
    return k;
}

constexpr DWORD kNoSize = ~0u;

// KeyInfo of a new key testKey\name of class "subkey class", asked with a
// class buffer (filled with '#') or none, and a buffer size (kNoSize: none).
std::string ClassedKeyInfo(HKEY testKey, LPCWSTR name, bool buffer, DWORD size, LSTATUS& rc) {
    HKEY k = CreateClassed(testKey, name, u"subkey class");
    WCHAR cls[32];
    std::fill(std::begin(cls), std::end(cls), u'#');
    DWORD cch = size;
    const std::string info = KeyInfo(k, rc, buffer ? cls : nullptr, size == kNoSize ? nullptr : &cch);
    RegCloseKey(k);
    return info;
}

// Answers of Windows recorded for the calls the contract above leaves out,
// each row as recorded: the status, the outputs, and the thread's last error
// left alone.
TEST_F(Registry, RecordedWindowsAnswers) {
    struct Fact {
        const char* fact;
        LSTATUS status;
        std::string outputs;
        std::string (*call)(HKEY testKey, LSTATUS& rc);
    };
    static const HKEY kUntouched = reinterpret_cast<HKEY>(1);
    const Fact facts[] = {
        {"RegOpenKeyW(NULL key, path): ERROR_INVALID_HANDLE, and the output handle is left untouched",
         ERROR_INVALID_HANDLE, "untouched",
         [](HKEY, LSTATUS& rc) {
             HKEY k = kUntouched;
             rc = RegOpenKeyW(nullptr, u"Software", &k);
             return std::string(k == kUntouched ? "untouched" : "changed");
         }},
        {"RegOpenKeyW(NULL, NULL, &key): ERROR_SUCCESS, and the key is NULL", ERROR_SUCCESS, "NULL",
         [](HKEY, LSTATUS& rc) {
             HKEY k = kUntouched;
             rc = RegOpenKeyW(nullptr, nullptr, &k);
             return std::string(k == nullptr ? "NULL" : k == kUntouched ? "untouched" : "another handle");
         }},
        {"RegOpenKeyW(NULL, NULL, NULL): ERROR_INVALID_PARAMETER", ERROR_INVALID_PARAMETER, "",
         [](HKEY, LSTATUS& rc) {
             rc = RegOpenKeyW(nullptr, nullptr, nullptr);
             return std::string();
         }},
        {"RegOpenKeyExW(HKEY_CLASSES_ROOT, NULL): answers HKEY_CLASSES_ROOT itself, not a new handle",
         ERROR_SUCCESS, "HKEY_CLASSES_ROOT",
         [](HKEY, LSTATUS& rc) {
             HKEY k = nullptr;
             rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, nullptr, 0, KEY_READ, &k);
             return std::string(k == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "another handle");
         }},
        {"RegOpenKeyExW(HKEY_CLASSES_ROOT, \"\"): answers HKEY_CLASSES_ROOT itself, not a new handle",
         ERROR_SUCCESS, "HKEY_CLASSES_ROOT",
         [](HKEY, LSTATUS& rc) {
             HKEY k = nullptr;
             rc = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"", 0, KEY_READ, &k);
             return std::string(k == HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "another handle");
         }},
        {"RegCreateKeyExW stores the class it is given; RegQueryInfoKeyW returns the class and its length in "
         "characters without the NUL",
         ERROR_SUCCESS, "class 12 [subkey class<NUL>] counts 0 0 0 0 0 0, written",
         [](HKEY testKey, LSTATUS& rc) { return ClassedKeyInfo(testKey, u"Stored", true, 32, rc); }},
        {"An empty key with class \"subkey class\": class length 12, all counts 0, a last-write time",
         ERROR_SUCCESS, "class 12 counts 0 0 0 0 0 0, written",
         [](HKEY testKey, LSTATUS& rc) { return ClassedKeyInfo(testKey, u"Empty", false, 0, rc); }},
        {"RegQueryInfoKeyW tells the longest subkey class among the subkeys (a subkey with a class of 15 "
         "characters: longest class 15)",
         ERROR_SUCCESS, "class 0 counts 2 5 15 0 0 0, written",
         [](HKEY testKey, LSTATUS& rc) {
             HKEY parent = CreateClassed(testKey, u"Parent", nullptr);
             RegCloseKey(CreateClassed(parent, u"Long", u"fifteen chars!!"));
             RegCloseKey(CreateClassed(parent, u"Short", u"short"));
             DWORD cch = 0;
             const std::string info = KeyInfo(parent, rc, nullptr, &cch);
             RegCloseKey(parent);
             return info;
         }},
        {"RegQueryInfoKeyW with a class buffer given without a length: ERROR_INVALID_PARAMETER and the "
         "buffer "
         "untouched",
         ERROR_INVALID_PARAMETER, "class - []",
         [](HKEY testKey, LSTATUS& rc) { return ClassedKeyInfo(testKey, u"NoLength", true, kNoSize, rc); }},
        {"RegQueryInfoKeyW when the class and its NUL do not fit (12 characters for a 12-character class): "
         "ERROR_INSUFFICIENT_BUFFER with the buffer untouched",
         ERROR_INSUFFICIENT_BUFFER, "class 12 []",
         [](HKEY testKey, LSTATUS& rc) { return ClassedKeyInfo(testKey, u"TooSmall", true, 12, rc); }},
    };
    for (const Fact& f : facts) {
        SCOPED_TRACE(f.fact);
        SetLastError(0xDEAD);
        LSTATUS rc = ERROR_SUCCESS;
        EXPECT_EQ(f.call(key_, rc), f.outputs);
        EXPECT_EQ(rc, f.status);
        EXPECT_EQ(GetLastError(), 0xDEADu);
    }
}

// A class is the created key's own: a key that already exists keeps its
// class, and enumerating the subkeys tells each one's class.
TEST_F(Registry, AClassBelongsToTheKeyThatWasCreatedWithIt) {
    HKEY k = nullptr;
    WCHAR cls[] = u"first";
    ASSERT_EQ(RegCreateKeyExW(key_, u"Mid\\Named", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);
    WCHAR other[] = u"second";
    ASSERT_EQ(RegCreateKeyExW(key_, u"Mid\\Named", 0, other, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(k);

    ASSERT_EQ(RegOpenKeyExW(key_, u"Mid", 0, KEY_READ, &k), ERROR_SUCCESS);
    WCHAR name[16], got[16];
    DWORD cchName = 16, cchClass = 16;
    ASSERT_EQ(RegEnumKeyExW(k, 0, name, &cchName, nullptr, got, &cchClass, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(got), u"first");
    EXPECT_EQ(cchClass, 5u);
    cchName = 16, cchClass = 5;
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cchName, nullptr, got, &cchClass, nullptr), ERROR_MORE_DATA);
    DWORD own = 16;
    ASSERT_EQ(RegQueryInfoKeyW(k, got, &own, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(own, 0u) << "a key made on the way has no class";
    RegCloseKey(k);
}

TEST_F(Registry, ClassesRootIsTheMachinesClassesKey) {
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u".vsf"));
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.VSF", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
}

// A key's subtree as text: each key's path below `path`, then its values
// (name, type, data) in their order.
std::string Dump(HKEY root, const std::u16string& path) {
    HKEY k = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "missing";
    std::string out = "[" + std::string(path.begin(), path.end()) + "]";
    WCHAR name[64];
    BYTE data[64];
    for (DWORD i = 0;; ++i) {
        DWORD cch = 64, cb = 64, type = 0;
        if (RegEnumValueW(k, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
        out += " " + std::string(name, name + cch) + ":" + std::to_string(type) + "=" +
               std::string(data, data + cb);
    }
    std::vector<std::u16string> children;
    for (DWORD i = 0;; ++i) {
        DWORD cch = 64;
        if (RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name, cch);
    }
    RegCloseKey(k);
    for (const std::u16string& child : children)
        out += " " + Dump(root, path + u"\\" + child);
    return out;
}

TEST_F(Registry, ACopiedKeyIsPutBackAsItWasTaken) {
    const std::u16string path = std::u16string(kTestKey) + u"\\Kept";
    HKEY kept = Create(HKEY_CURRENT_USER, path.c_str());
    HKEY inner = Create(kept, u"Inner\\Deep");
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(kept, u"b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(kept, u"a", 0, REG_BINARY, reinterpret_cast<const BYTE*>("xy"), 2),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(inner, u"c", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"t"), 4), ERROR_SUCCESS);
    const std::string before = Dump(HKEY_CURRENT_USER, path);
    const w32test::RegistryCopy copy(HKEY_CURRENT_USER, path);
    ASSERT_TRUE(copy.Taken());

    // Values changed, added and deleted, a key added, one deleted.
    const DWORD two = 2;
    ASSERT_EQ(RegSetValueExW(kept, u"b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(kept, u"new", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(kept, u"a"), ERROR_SUCCESS);
    RegCloseKey(Create(kept, u"Added"));
    RegCloseKey(inner);
    ASSERT_EQ(RegDeleteKeyW(kept, u"Inner\\Deep"), ERROR_SUCCESS);
    ASSERT_NE(Dump(HKEY_CURRENT_USER, path), before);

    copy.PutBack();
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, path), before);
    // The key replaced is gone for the handles still open to it.
    EXPECT_EQ(RegSetValueExW(kept, u"b", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_KEY_DELETED);
    RegCloseKey(kept);
    // Put back again after the whole key went, parents and all.
    for (LPCWSTR gone : {u"Kept\\Inner\\Deep", u"Kept\\Inner", u"Kept"})
        ASSERT_EQ(RegDeleteKeyW(key_, gone), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kTestKey), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Tests"), ERROR_SUCCESS);
    copy.PutBack();
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, path), before);

    // A key missing when taken is missing again once put back.
    const w32test::RegistryCopy none(HKEY_CURRENT_USER, path + u"\\None");
    EXPECT_FALSE(none.Taken());
    RegCloseKey(Create(HKEY_CURRENT_USER, (path + u"\\None\\Sub").c_str()));
    none.PutBack();
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, path + u"\\None"), "missing");
    EXPECT_EQ(Dump(HKEY_CURRENT_USER, path), before);
}

// The tests' read fault: the n-th read made for a program fails with an
// error that is not the value's absence, once or from then on; writes, key
// creation and the registry's own reads are not counted.
TEST_F(Registry, AnInjectedReadFailureIsNoMissingValue) {
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key_, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    RegCloseKey(Create(key_, u"Sub"));
    DWORD type = 0, value = 0, cb = 4;
    WCHAR name[16];
    DWORD cch = 16;
    HKEY opened = nullptr;
    const std::vector<std::function<LSTATUS()>> reads = {
        [&] {
            cb = 4;
            return RegQueryValueExW(key_, u"v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb);
        },
        [&] {
            const LSTATUS rc = RegOpenKeyExW(key_, u"Sub", 0, KEY_READ, &opened);
            if (rc == ERROR_SUCCESS) RegCloseKey(opened);
            return rc;
        },
        [&] {
            cch = 16;
            return RegEnumKeyExW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
        },
        [&] {
            cch = 16;
            return RegEnumValueW(key_, 0, name, &cch, nullptr, nullptr, nullptr, nullptr);
        },
        [&] {
            return RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr);
        },
    };
    for (size_t i = 0; i < reads.size(); ++i) {
        SCOPED_TRACE(i);
        w32test::FailNth(w32test::Fault::RegistryRead, 2);
        EXPECT_EQ(reads[i](), ERROR_SUCCESS);
        EXPECT_EQ(reads[i](), ERROR_OUTOFMEMORY);
        EXPECT_EQ(reads[i](), ERROR_SUCCESS);
    }
    // A failure that persists, until it is cancelled; a write goes on.
    w32test::ResetOperationCounts();
    w32test::FailFromNth(w32test::Fault::RegistryRead, 1);
    for (int i = 0; i < 3; ++i)
        for (const auto& read : reads)
            EXPECT_EQ(read(), ERROR_OUTOFMEMORY);
    const DWORD two = 2;
    EXPECT_EQ(RegSetValueExW(key_, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4),
              ERROR_SUCCESS);
    HKEY made = Create(key_, u"Made");
    RegCloseKey(made);
    EXPECT_EQ(w32test::CountedOperations(w32test::Fault::RegistryRead), int(3 * reads.size()));
    w32test::FailNth(w32test::Fault::RegistryRead, 0);
    EXPECT_EQ(reads[0](), ERROR_SUCCESS);
    EXPECT_EQ(value, two);
}

// A bound on the operations of a kind: a loop that reads until a read
// succeeds, under a failure that persists, meets a success once the count
// passes the bound, and the bound says it was passed; a new bound, or a
// fresh machine, starts unpassed.
TEST_F(Registry, ABoundEndsALoopThatWaitsForASuccess) {
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExW(key_, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    w32test::ResetOperationCounts();
    w32test::LimitOperations(w32test::Fault::RegistryRead, 50);
    w32test::FailFromNth(w32test::Fault::RegistryRead, 3);
    int reads = 0;
    for (;;) {
        DWORD type = 0, value = 0, cb = 4;
        ++reads;
        if (RegQueryValueExW(key_, u"v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb) ==
                ERROR_SUCCESS &&
            reads > 2)
            break;
        ASSERT_LT(reads, 1000) << "the bound did not end the loop";
    }
    EXPECT_EQ(reads, 51);
    EXPECT_TRUE(w32test::OperationBoundPassed(w32test::Fault::RegistryRead));
    EXPECT_FALSE(w32test::OperationBoundPassed(w32test::Fault::Alloc));
    // Lifted, the bound is no longer passed, and a new failure fails again.
    w32test::LimitOperations(w32test::Fault::RegistryRead, 0);
    EXPECT_FALSE(w32test::OperationBoundPassed(w32test::Fault::RegistryRead));
    w32test::FailNth(w32test::Fault::RegistryRead, 1);
    DWORD type = 0, value = 0, cb = 4;
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_OUTOFMEMORY);
    // Within its bound a road is left alone.
    w32test::LimitOperations(w32test::Fault::RegistryRead, 5);
    w32test::FailNth(w32test::Fault::RegistryRead, 2);
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key_, u"v", nullptr, &type, reinterpret_cast<BYTE*>(&value), &cb),
              ERROR_OUTOFMEMORY);
    EXPECT_FALSE(w32test::OperationBoundPassed(w32test::Fault::RegistryRead));
    w32test::StartMachine();
    EXPECT_FALSE(w32test::OperationBoundPassed(w32test::Fault::RegistryRead));
}

TEST(RegistryPersistence, ARestartedMachineFindsWhatWasSaved) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl;

    const BYTE binary[] = {'%', '\n', 0, 0xff, ' '};
    const char16_t japanese[] = u"設定 %1\n";
    w32test::StartMachine(dir.c_str());
    HKEY k = nullptr, v = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\テスト\\Key 1", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(k, u"Bin", 0, REG_BINARY, binary, sizeof binary);
    RegSetValueExW(k, u"名前 %x", 0, REG_SZ, reinterpret_cast<const BYTE*>(japanese), sizeof japanese);
    RegSetValueExW(k, u"Empty", 0, REG_SZ, nullptr, 0);
    ASSERT_EQ(RegCreateKeyExW(k, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &v,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(v);
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Empty Key", &v), ERROR_SUCCESS);
    RegCloseKey(v);
    WCHAR keyClass[] = u"クラス %1\n end ";
    ASSERT_EQ(RegCreateKeyExW(k, u"Classed", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &v, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(v);
    RegCloseKey(k);
    w32test::SaveMachine();

    w32test::StartMachine(dir.c_str());
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\テスト\\KEY 1", 0, KEY_READ, &k), ERROR_SUCCESS);
    BYTE buf[64];
    DWORD type = 0, cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(k, u"bin", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    EXPECT_EQ(Bytes(buf, cb), Bytes(binary, sizeof binary));
    cb = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(k, u"名前 %X", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(Bytes(buf, cb), Bytes(japanese, sizeof japanese));
    cb = sizeof buf;
    EXPECT_EQ(RegQueryValueExW(k, u"Empty", nullptr, &type, buf, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 0u);
    EXPECT_EQ(RegOpenKeyExW(k, u"Volatile", 0, KEY_READ, &v), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(k, u"Classed", 0, KEY_READ, &v), ERROR_SUCCESS);
    EXPECT_EQ(ClassOf(v), u"クラス %1\n end ");
    RegCloseKey(v);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\EMPTY KEY", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);

    w32test::StartMachine();
    std::filesystem::remove_all(dir);
}

// A file written before keys kept a class loads as it did: keys and values,
// no class; saved again, its lines are written as they were.
TEST(RegistryPersistence, AFileWithoutClassesLoadsAsBefore) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl, file = dir + "/state/registry.txt";
    const std::string keys = "K HKEY_USERS\\.DEFAULT\\Software\\Kept\n"
                             "V 4 01000000 One\n"
                             "V 1 410042000000 Two %25\n"
                             "K HKEY_USERS\\.DEFAULT\\Software\\Kept\\Sub\n";
    std::filesystem::create_directories(dir + "/state");
    std::ofstream(file, std::ios::binary) << "QR-REGISTRY 1\n" << keys;
    w32test::StartMachine(dir.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, u".DEFAULT\\Software\\Kept", 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD cch = 0, subkeys = 0, maxClass = 9, values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, &cch, nullptr, &subkeys, nullptr, &maxClass, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(cch, 0u);
    EXPECT_EQ(subkeys, 1u);
    EXPECT_EQ(maxClass, 0u);
    EXPECT_EQ(values, 2u);
    WCHAR text[8];
    DWORD cb = sizeof text;
    ASSERT_EQ(RegQueryValueExW(k, u"Two %", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"AB");
    RegCloseKey(k);

    ASSERT_TRUE(w32test::SaveMachine());
    std::ifstream in(file, std::ios::binary);
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(saved.find(keys), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nC "), std::string::npos) << saved;
    w32test::StartMachine();
    std::filesystem::remove_all(dir);
}

// A saved registry that cannot be read is not half loaded: the machine starts
// with an empty registry, says which file and why, and keeps the file aside
// for the next save not to overwrite.
TEST(RegistryPersistence, ADamagedFileIsReportedAndKeptAside) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-registry-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string dir = tmpl, file = dir + "/state/registry.txt";
    const std::string key = "K HKEY_USERS\\.DEFAULT\\Software\\Kept\n";
    struct Case {
        const char* what;
        std::string text;
        std::string why; // "" when the file loads
    };
    const Case kCases[] = {
        {"as saved", "QR-REGISTRY 1\n" + key + "V 4 01000000 One\n\nV 1 - Empty\n", ""},
        {"with a class", "QR-REGISTRY 1\n" + key + "C Kept%0A\nV 4 01000000 One\n", ""},
        {"class first", "QR-REGISTRY 1\nC Kept\n" + key, "line 2 holds a class before any key"},
        {"garbage", "garbage\n", "it does not start with \"QR-REGISTRY 1\""},
        {"empty", "", "it does not start with \"QR-REGISTRY 1\""},
        {"odd data", "QR-REGISTRY 1\n" + key + "V 4 0100000 One\n",
         "line 3 holds value data of an odd number"},
        {"not hexadecimal", "QR-REGISTRY 1\n" + key + "V 4 0x000000 One\n",
         "line 3 holds value data that is not"},
        {"value first", "QR-REGISTRY 1\nV 4 01000000 One\n" + key, "line 2 holds a value before any key"},
        {"no type", "QR-REGISTRY 1\n" + key + "V\n", "line 3 is neither a key nor a value"},
        {"unknown hive", "QR-REGISTRY 1\nK HKEY_NOWHERE\\Software\n", "line 2 names a key outside"},
    };
    for (const Case& c : kCases) {
        std::filesystem::remove_all(dir + "/state");
        std::filesystem::create_directories(dir + "/state");
        std::ofstream(file, std::ios::binary) << c.text;
        w32test::StartMachine(dir.c_str());
        HKEY k = nullptr;
        const LONG opened = RegOpenKeyExW(HKEY_USERS, u".DEFAULT\\Software\\Kept", 0, KEY_READ, &k);
        RegCloseKey(k);
        const std::vector<std::string>& notes = w32test::MachineStartNotes();
        if (c.why.empty()) {
            EXPECT_EQ(opened, ERROR_SUCCESS) << c.what;
            EXPECT_TRUE(notes.empty()) << c.what << ": " << notes[0];
            continue;
        }
        EXPECT_EQ(opened, ERROR_FILE_NOT_FOUND) << c.what << ": nothing of a damaged file is loaded";
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_NE(notes[0].find(file + " could not be read (" + c.why), std::string::npos) << notes[0];
        EXPECT_NE(notes[0].find("put aside as " + file + ".damaged and"), std::string::npos) << notes[0];
        EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
        // The next save writes a new registry and keeps the damaged file.
        EXPECT_TRUE(w32test::SaveMachine());
        std::ifstream aside(file + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.text) << c.what;
        EXPECT_TRUE(std::filesystem::exists(file)) << c.what;
    }
    w32test::StartMachine();
    std::filesystem::remove_all(dir);
}

// A kept machine's folder in the host's temporary folder, removed at the end.
class KeptMachine : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qr586-kept-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = dir_ + "/state/registry.txt";
        log_ = dir_ + "/state/registry.log";
    }
    void TearDown() override {
        w32test::StartMachine();
        std::filesystem::remove_all(dir_);
    }

    // Runs `changes` in a child process on the kept machine this process
    // holds, which is then killed (SIGKILL) before it can save; true when it
    // died so.
    template <class Changes> bool InAKilledProcess(Changes changes) {
        return SignalThatEnded(changes) == SIGKILL;
    }
    // Runs `changes` in a child process as above, no file of it growing past
    // `fileLimit` bytes: the write that would is where the process is
    // killed (SIGXFSZ). The signal that ended it (0: it ended otherwise).
    template <class Changes> int SignalThatEnded(Changes changes, rlim_t fileLimit = RLIM_INFINITY) {
        std::string why;
        const pid_t child = testproc::Fork(why);
        if (child == 0) {
            const rlimit noCore{0, 0}, limit{fileLimit, RLIM_INFINITY};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(SIGXFSZ, SIG_DFL);
            if (fileLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
            changes();
            raise(SIGKILL);
            _exit(1);
        }
        EXPECT_GT(child, 0) << why;
        const int status = testproc::WaitOrFail(child);
        if (status == -1 || !WIFSIGNALED(status)) return 0;
        return WTERMSIG(status);
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // A DWORD value of HKEY_CURRENT_USER\Software\Kept (-1 when missing).
    static long Number(LPCWSTR name, LPCWSTR subkey = u"Software\\Kept") {
        DWORD value = 0, cb = sizeof value;
        if (RegGetDword(subkey, name, value, cb) != ERROR_SUCCESS) return -1;
        return long(value);
    }
    static LSTATUS RegGetDword(LPCWSTR subkey, LPCWSTR name, DWORD& value, DWORD& cb) {
        HKEY k = nullptr;
        LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &k);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb);
        RegCloseKey(k);
        return rc;
    }
    static void SetNumber(LPCWSTR name, DWORD value, LPCWSTR subkey = u"Software\\Kept") {
        HKEY k = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    // Sets "Big" in HKEY_CURRENT_USER\\Software\\Kept to `bytes` bytes.
    static LSTATUS SetBig(size_t bytes) {
        const std::vector<BYTE> big(bytes, 0x5A);
        HKEY k = nullptr;
        LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_ALL_ACCESS, &k);
        if (rc != ERROR_SUCCESS) return rc;
        rc = RegSetValueExW(k, u"Big", 0, REG_BINARY, big.data(), DWORD(big.size()));
        RegCloseKey(k);
        return rc;
    }
    static bool Exists(LPCWSTR subkey) {
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
        RegCloseKey(k);
        return true;
    }

    // The state folder anew, holding `file` as the registry file (none for
    // nullptr) and `log` as its log (none for nullptr).
    void PutState(const std::string* file, const std::string* log) const {
        std::filesystem::remove_all(dir_ + "/state");
        std::filesystem::create_directories(dir_ + "/state");
        if (file) Write(file_, *file);
        if (log) Write(log_, *log);
    }
    // A saved registry ("Saved" 1 in HKEY_CURRENT_USER\Software\Kept, and
    // `more` set before the save) with a change kept in its log after it
    // ("Logged" 2); the machine is let go. The file's and the log's bytes.
    template <class More> std::pair<std::string, std::string> SavedWithALoggedChange(More more) {
        w32test::StartMachine(dir_.c_str());
        SetNumber(u"Saved", 1);
        more();
        EXPECT_TRUE(w32test::SaveMachine());
        SetNumber(u"Logged", 2);
        w32test::StartMachine();
        return {Read(file_), Read(log_)};
    }

    std::string dir_, file_, log_;
};

// A disk with room for files of up to `bytes` bytes while it lives: a write
// that would make a file larger fails (EFBIG) as on a full disk.
class FullDisk {
  public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool Set() const { return set_; }

  private:
    rlimit old_{};
    sighandler_t oldHandler_ = SIG_DFL;
    bool set_ = false;
};

constexpr char kKept[] = "HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1000\\Software\\Kept";

// Every kind of change a program makes on a kept machine is there for the
// next program when the first is killed before it saves: values set and
// deleted, keys made (with their class) and deleted, a key put back; not a
// volatile key.
TEST_F(KeptMachine, ChangesOutliveAProgramKilledBeforeItSaves) {
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Saved", 1);
    SetNumber(u"Deleted", 2);
    SetNumber(u"Old", 3, u"Software\\Kept\\Gone");
    ASSERT_TRUE(w32test::SaveMachine());
    SetNumber(u"Unsaved", 4);

    ASSERT_TRUE(InAKilledProcess([] {
        SetNumber(u"Saved", 10);
        SetNumber(u"Put back", 11, u"Software\\Kept\\Copied");
        const w32test::RegistryCopy copy(HKEY_CURRENT_USER, u"Software\\Kept\\Copied");
        SetNumber(u"Changed after the copy", 12, u"Software\\Kept\\Copied");
        copy.PutBack();
        HKEY k = nullptr, made = nullptr;
        RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_ALL_ACCESS, &k);
        RegDeleteValueW(k, u"Deleted");
        RegDeleteKeyW(k, u"Gone");
        WCHAR keyClass[] = u"Class %1\n";
        RegCreateKeyExW(k, u"Classed", 0, keyClass, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
        RegCloseKey(made);
        RegCreateKeyExW(k, u"Volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &made,
                        nullptr);
        RegSetValueExW(made, u"Lost", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4);
        RegCloseKey(made);
        RegCloseKey(k);
    }));

    w32test::StartMachine(dir_.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    EXPECT_EQ(Number(u"Saved"), 10);
    EXPECT_EQ(Number(u"Unsaved"), 4) << "kept as it was made, though no save followed";
    EXPECT_EQ(Number(u"Deleted"), -1);
    EXPECT_FALSE(Exists(u"Software\\Kept\\Gone"));
    EXPECT_EQ(Number(u"Put back", u"Software\\Kept\\Copied"), 11);
    EXPECT_EQ(Number(u"Changed after the copy", u"Software\\Kept\\Copied"), -1);
    EXPECT_FALSE(Exists(u"Software\\Kept\\Volatile"));
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept\\Classed", 0, KEY_READ, &k), ERROR_SUCCESS);
    EXPECT_EQ(ClassOf(k), u"Class %1\n");
    RegCloseKey(k);
}

// A change cut short as it was written (the program killed in the middle of
// the write) is left out, the changes before it kept; the changes made after
// it are kept as well. A log left from an earlier state (another registry
// file) is not read: it is said to be damaged and kept aside.
TEST_F(KeptMachine, AChangeCutShortIsLeftOutAndAStaleLogIsPutAside) {
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Whole", 1);
    w32test::StartMachine();
    const std::string whole = Read(log_);
    ASSERT_NE(whole.find("\n.\n"), std::string::npos) << whole;
    Write(log_, whole + "K HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1000\\Software\\Kept\n"
                        "V 4 05000000 Cut\n");

    w32test::StartMachine(dir_.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    EXPECT_EQ(Number(u"Whole"), 1);
    EXPECT_EQ(Number(u"Cut"), -1);
    SetNumber(u"After", 2);
    w32test::StartMachine();
    w32test::StartMachine(dir_.c_str());
    EXPECT_EQ(Number(u"Whole"), 1);
    EXPECT_EQ(Number(u"Cut"), -1);
    EXPECT_EQ(Number(u"After"), 2);

    // The state saved, then an older log put beside the new file.
    ASSERT_TRUE(w32test::SaveMachine());
    w32test::StartMachine();
    const std::string stale = whole +
                              "K HKEY_USERS\\S-1-5-21-1004336348-1177238915-682003330-1000\\Software\\Kept\n"
                              "V 4 07000000 Stale\n.\n";
    Write(log_, stale);
    w32test::StartMachine(dir_.c_str());
    ASSERT_EQ(w32test::MachineStartNotes().size(), 1u);
    EXPECT_NE(w32test::MachineStartNotes()[0].find(log_ +
                                                   " could not be read (it was begun when "
                                                   "there was no " +
                                                   file_ + ")"),
              std::string::npos)
        << w32test::MachineStartNotes()[0];
    EXPECT_EQ(Number(u"Stale"), -1);
    EXPECT_EQ(Number(u"After"), 2);
    EXPECT_EQ(Read(log_ + ".damaged"), stale);
}

// A save on a full disk: each of its writes failing in turn leaves the old
// state whole (and the changes since, kept as they were made), says why with
// the failing call's reason, and leaves nothing of the new state about; a
// save on a disk with room then writes the new state.
TEST_F(KeptMachine, ASaveOnAFullDiskLeavesTheOldStateWhole) {
    w32test::StartMachine(dir_.c_str());
    // More than one write's worth of state.
    const std::vector<BYTE> big(20000, 0x5A);
    SetNumber(u"Value", 1);
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, u"Big", 0, REG_BINARY, big.data(), DWORD(big.size())), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_TRUE(w32test::SaveMachine());
    const std::string old = Read(file_);
    SetNumber(u"Value", 2);

    w32test::ResetOperationCounts();
    ASSERT_TRUE(w32test::SaveMachine());
    const int writes = w32test::CountedOperations(w32test::Fault::StateWrite);
    EXPECT_GE(writes, 5) << "three writes of the file, its flush, the log's first line and its flush";
    const std::string saved = Read(file_);
    // Back to the old state for the sweep: its file, and the change after it.
    Write(file_, old);
    std::filesystem::remove(log_);
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Value", 2);
    for (int n = 1; n <= writes; ++n) {
        w32test::FailNth(w32test::Fault::StateWrite, n);
        std::string error;
        EXPECT_FALSE(w32test::SaveMachine(&error)) << "write " << n;
        EXPECT_NE(error.find("cannot save the machine's state in " + dir_ + "/state: cannot "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(": No space left on device"), std::string::npos) << error;
        EXPECT_EQ(Read(file_), old) << "write " << n;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/state.new")) << "write " << n;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/state.old")) << "write " << n;
        SetNumber(u"Value", DWORD(100 + n));
    }
    // What the next program finds: the old file and the changes since.
    w32test::StartMachine(dir_.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    EXPECT_EQ(Number(u"Value"), 100 + writes);
    SetNumber(u"Value", 2);
    ASSERT_TRUE(w32test::SaveMachine());
    EXPECT_EQ(Read(file_), saved);
    w32test::StartMachine(dir_.c_str());
    EXPECT_EQ(Number(u"Value"), 2);
}

// A state file cut short at any line end or any byte is said to be cut short
// and put aside (the machine starts without it); only the whole file is read.
TEST_F(KeptMachine, AStateFileCutShortAnywhereIsSaidToBe) {
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Value", 7);
    SetNumber(u"Deeper", 8, u"Software\\Kept\\Deeper");
    ASSERT_TRUE(w32test::SaveMachine());
    w32test::StartMachine();
    const std::string whole = Read(file_);
    std::vector<size_t> cuts;
    for (size_t at = 0; at < whole.size(); ++at)
        if (whole[at] == '\n') cuts.push_back(at + 1);
    std::srand(586);
    for (int i = 0; i < 60; ++i)
        cuts.push_back(size_t(std::rand()) % whole.size());
    for (size_t cut : cuts) {
        const std::string cutFile = whole.substr(0, cut);
        PutState(&cutFile, nullptr);
        w32test::StartMachine(dir_.c_str());
        const std::vector<std::string>& notes = w32test::MachineStartNotes();
        if (cut == whole.size()) {
            EXPECT_TRUE(notes.empty());
            EXPECT_EQ(Number(u"Deeper", u"Software\\Kept\\Deeper"), 8);
            continue;
        }
        ASSERT_EQ(notes.size(), 1u) << "cut at " << cut << " of " << whole.size();
        EXPECT_NE(notes[0].find(file_ + " could not be read (it "), std::string::npos) << notes[0];
        EXPECT_EQ(Number(u"Value"), -1) << "cut at " << cut;
        w32test::StartMachine();
    }
}

// A log may empty the registry and fill it again in one group ("R" and the
// whole registry, as a save that changes followed writes it): the next start
// makes that registry and the changes after it, and so does every start
// after it.
TEST_F(KeptMachine, ALogThatEmptiesAndRefillsTheRegistryIsReplayed) {
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Saved", 1);
    SetNumber(u"Deeper", 2, u"Software\\Kept\\Deeper");
    ASSERT_TRUE(w32test::SaveMachine());
    SetNumber(u"Before", 3);
    w32test::StartMachine();
    const std::string kept = kKept;
    Write(log_, Read(log_) + "R\nK HKEY_LOCAL_MACHINE\nK HKEY_USERS\nK " + kept +
                    "\nV 4 05000000 Refilled\nK " + kept + "\\Deeper\\Deepest\n.\nK " + kept +
                    "\nV 4 06000000 After\n.\n");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        w32test::StartMachine(dir_.c_str());
        EXPECT_TRUE(w32test::MachineStartNotes().empty());
        EXPECT_EQ(Number(u"Saved"), -1);
        EXPECT_EQ(Number(u"Before"), -1);
        EXPECT_EQ(Number(u"Refilled"), 5);
        EXPECT_EQ(Number(u"After"), 6);
        EXPECT_EQ(Number(u"Deeper", u"Software\\Kept\\Deeper"), -1);
        EXPECT_TRUE(Exists(u"Software\\Kept\\Deeper\\Deepest"));
        if (start == 0) SetNumber(u"Later", 7);
        EXPECT_EQ(Number(u"Later"), 7);
        // The hives' fixed keys are there again when the program asks for them.
        HKEY k = nullptr;
        EXPECT_EQ(RegCreateKeyW(HKEY_CLASSES_ROOT, u".qr", &k), ERROR_SUCCESS);
        RegCloseKey(k);
    }
}

// A log that does not follow the registry file beside it, or cannot be read,
// is damaged (the file and its log are written together): no change of it is
// made, it is named and put aside for a person to look at, and a new log
// keeps the changes from then on. A log cut inside its first line holds no
// change and is not damaged.
TEST_F(KeptMachine, ALogThatCannotBeReplayedIsNamedAndPutAside) {
    const auto [file, log] = SavedWithALoggedChange([] {});
    const size_t headEnd = log.find('\n');
    ASSERT_NE(headEnd, std::string::npos);
    const std::string head = log.substr(0, headEnd + 1), groups = log.substr(headEnd + 1);
    std::string otherHead = head;
    otherHead[otherHead.size() - 2] = otherHead[otherHead.size() - 2] == '0' ? '1' : '0';
    std::string changedFile = file;
    const size_t digit = changedFile.find("01000000 Saved");
    ASSERT_NE(digit, std::string::npos);
    changedFile[digit + 1] = '9';
    struct Case {
        const char* what;
        std::string file, log; // "-": no file
        std::string why;       // what the note says of the log; "" when it is read
        long saved;            // the file's value once started
    };
    const std::string notThere = "-";
    const Case kCases[] = {
        {"as written", file, log, "", 1},
        {"another file's log", file, otherHead + groups, "it follows another " + file_ + " (checksum ", 1},
        {"one digit of the file changed", changedFile, log, "it follows another " + file_, 9},
        {"a log of no file beside a file", file, "QR-REGISTRY-LOG 1 none\n" + groups,
         "it was begun when there was no " + file_, 1},
        {"the file gone", notThere, log, "it follows a " + file_ + " that is not there", -1},
        {"the file damaged", "garbage\n", log, "it follows " + file_ + ", which could not be read", -1},
        {"not a log", file, "garbage\n" + groups, "it does not start with \"QR-REGISTRY-LOG 1\"", 1},
        {"a line that is no change", file, head + "K " + std::string(kKept) + "\nZ 1\n.\n",
         "line 3 is neither a key nor a value", 1},
        {"cut in its first line", file, head.substr(0, 20), "", 1},
        {"empty", file, "", "", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        PutState(c.file != notThere ? &c.file : nullptr, &c.log);
        w32test::StartMachine(dir_.c_str());
        const std::vector<std::string> notes = w32test::MachineStartNotes();
        EXPECT_EQ(Number(u"Saved"), c.saved);
        if (c.why.empty()) {
            EXPECT_TRUE(notes.empty()) << notes[0];
            EXPECT_EQ(Number(u"Logged"), c.log == log ? 2 : -1);
            continue;
        }
        EXPECT_EQ(Number(u"Logged"), -1) << "nothing of a damaged log is made";
        ASSERT_EQ(notes.size(), c.file == "garbage\n" ? 2u : 1u);
        const std::string& note = notes.back();
        EXPECT_NE(note.find("the saved state " + log_ + " could not be read (" + c.why), std::string::npos)
            << note;
        EXPECT_NE(note.find("it was put aside as " + log_ + ".damaged and"), std::string::npos) << note;
        EXPECT_EQ(Read(log_ + ".damaged"), c.log);
        // The changes from now on are kept in a new log; the damaged one stays.
        SetNumber(u"After", 3);
        w32test::StartMachine();
        w32test::StartMachine(dir_.c_str());
        EXPECT_TRUE(w32test::MachineStartNotes().empty());
        EXPECT_EQ(Number(u"After"), 3);
        ASSERT_TRUE(w32test::SaveMachine());
        EXPECT_EQ(Read(log_ + ".damaged"), c.log);
        w32test::StartMachine();
    }
}

// One byte of the registry file changed, with changes kept in its log: a
// seeded sample of bytes and values. The log no longer follows the file;
// whether or not the file still reads, the log is named and kept aside
// whole, never dropped without a word.
TEST_F(KeptMachine, OneChangedByteOfTheFileKeepsItsLogAside) {
    const auto [file, log] =
        SavedWithALoggedChange([] { SetNumber(u"Unrelated", 0x12345678, u"Software\\Other"); });
    std::srand(586);
    int fileRead = 0;
    for (int i = 0; i < 30; ++i) {
        std::string changed = file;
        const size_t at = size_t(std::rand()) % changed.size();
        const char was = changed[at];
        changed[at] = char(was == '0' ? '1' : std::isxdigit((unsigned char)(was)) ? '0' : std::rand() % 256);
        if (changed[at] == was) changed[at] = char(was + 1);
        SCOPED_TRACE("byte " + std::to_string(at) + " of " + std::to_string(file.size()));
        PutState(&changed, &log);
        w32test::StartMachine(dir_.c_str());
        const std::vector<std::string>& notes = w32test::MachineStartNotes();
        ASSERT_FALSE(notes.empty());
        EXPECT_NE(notes.back().find("the saved state " + log_ + " could not be read (it follows "),
                  std::string::npos)
            << notes.back();
        EXPECT_EQ(Read(log_ + ".damaged"), log);
        EXPECT_EQ(Number(u"Logged"), -1);
        fileRead += notes.size() == 1;
        w32test::StartMachine();
    }
    EXPECT_GT(fileRead, 0) << "some changes leave a file that still reads";
}

// A run's changes kept in the log, then a later run whose changes and save
// do not fit the disk (the log is given up at a change too large for it,
// the save fails): the log stays as that run found it, so the first run's
// changes are there for the next program. A failed save on a disk with room
// puts the whole registry in a new log instead.
TEST_F(KeptMachine, AFailedSaveOnAFullDiskKeepsTheChangesOfAKilledRun) {
    w32test::StartMachine(dir_.c_str());
    SetNumber(u"Value", 1);
    ASSERT_TRUE(w32test::SaveMachine());
    ASSERT_TRUE(InAKilledProcess([] { SetNumber(u"HardDisk", 2); }));
    w32test::StartMachine(dir_.c_str());
    ASSERT_EQ(Number(u"HardDisk"), 2);
    const std::string logged = Read(log_);
    {
        FullDisk disk(16 * 1024);
        ASSERT_TRUE(disk.Set());
        EXPECT_EQ(SetBig(20000), ERROR_SUCCESS);
        std::string error;
        EXPECT_FALSE(w32test::SaveMachine(&error));
        EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    }
    EXPECT_EQ(Read(log_), logged) << "the log is as the run found it";
    EXPECT_FALSE(std::filesystem::exists(log_ + ".new"));
    SetNumber(u"Unlogged", 3);

    // The next program: the saved file and the first run's changes.
    w32test::StartMachine(dir_.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    EXPECT_EQ(Number(u"Value"), 1);
    EXPECT_EQ(Number(u"HardDisk"), 2);
    EXPECT_EQ(Number(u"Unlogged"), -1);

    // The log given up again, then a save that fails on a disk with room.
    w32test::FailNth(w32test::Fault::StateWrite, 1);
    SetNumber(u"Unlogged", 3);
    w32test::FailNth(w32test::Fault::StateWrite, 1);
    EXPECT_FALSE(w32test::SaveMachine());
    EXPECT_FALSE(std::filesystem::exists(log_ + ".new"));
    w32test::StartMachine(dir_.c_str());
    EXPECT_TRUE(w32test::MachineStartNotes().empty());
    EXPECT_EQ(Number(u"Value"), 1);
    EXPECT_EQ(Number(u"HardDisk"), 2);
    EXPECT_EQ(Number(u"Unlogged"), 3);
}

// The new log a failed save writes (the log given up before it), killed at
// a seeded sample of its bytes and at each write's edge, and killed whole
// before it takes the old log's place; and the new log a start writes when
// there is none, killed as it is written or refused by a full disk: each
// next start finds the old log or the new one whole, never a part of one,
// and nothing is left beside it.
TEST_F(KeptMachine, ANewLogKilledAsItIsWrittenLeavesTheOldOne) {
    // Big enough for the new log to take several writes.
    const auto [file, log] = SavedWithALoggedChange([] { EXPECT_EQ(SetBig(12000), ERROR_SUCCESS); });
    const auto failedSave = [] {
        w32test::FailNth(w32test::Fault::StateWrite, 1); // the log given up here
        SetNumber(u"Unlogged", 3);
        w32test::FailNth(w32test::Fault::StateWrite, 1); // the save's first write
        w32test::SaveMachine();
    };
    const auto restore = [&] { PutState(&file, &log); };
    // The new log whole: how long it is.
    restore();
    w32test::StartMachine(dir_.c_str());
    ASSERT_EQ(SignalThatEnded(failedSave), SIGKILL);
    const std::string whole = Read(log_);
    ASSERT_GT(whole.size(), 16384u);
    ASSERT_NE(whole.find("\nR\n"), std::string::npos);

    std::vector<rlim_t> kills = {0, 10, 8192, 8193, 16384, whole.size() - 1};
    std::srand(586);
    for (int i = 0; i < 6; ++i)
        kills.push_back(rlim_t(std::rand()) % whole.size());
    kills.push_back(RLIM_INFINITY); // killed whole, before it takes the log's place
    for (rlim_t limit : kills) {
        SCOPED_TRACE(limit == RLIM_INFINITY ? std::string("killed before its rename")
                                            : "killed at byte " + std::to_string(limit));
        restore();
        w32test::StartMachine(dir_.c_str());
        if (limit == RLIM_INFINITY)
            Write(log_ + ".new", whole);
        else
            EXPECT_EQ(SignalThatEnded(failedSave, limit), SIGXFSZ);
        w32test::StartMachine(dir_.c_str());
        EXPECT_TRUE(w32test::MachineStartNotes().empty()) << w32test::MachineStartNotes()[0];
        EXPECT_FALSE(std::filesystem::exists(log_ + ".new"));
        EXPECT_EQ(Number(u"Saved"), 1);
        EXPECT_EQ(Number(u"Logged"), 2);
        EXPECT_EQ(Number(u"Unlogged"), -1);
        EXPECT_EQ(Read(log_), log);
    }

    // No log at the start: the one it writes, killed or refused as it is
    // written, is not left behind; the start after it makes one.
    for (const bool killed : {true, false}) {
        for (rlim_t limit : {rlim_t(0), rlim_t(8)}) {
            SCOPED_TRACE(std::string(killed ? "killed" : "refused") + " at byte " + std::to_string(limit));
            restore();
            std::filesystem::remove(log_);
            if (killed) {
                EXPECT_EQ(SignalThatEnded([&] { w32test::StartMachine(dir_.c_str()); }, limit), SIGXFSZ);
            } else {
                FullDisk disk(limit);
                w32test::StartMachine(dir_.c_str());
            }
            EXPECT_FALSE(std::filesystem::exists(log_));
            w32test::StartMachine(dir_.c_str());
            EXPECT_TRUE(w32test::MachineStartNotes().empty());
            EXPECT_FALSE(std::filesystem::exists(log_ + ".new"));
            EXPECT_EQ(Number(u"Saved"), 1);
            SetNumber(u"Kept", 4);
            w32test::StartMachine(dir_.c_str());
            EXPECT_EQ(Number(u"Kept"), 4);
        }
    }
}

} // namespace
