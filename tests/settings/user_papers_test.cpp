// The user paper sizes of a printer: built in, and stored as printer data
// while the user-paper feature is switched on (a test-only switch; the
// shipped build keeps it off).
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/printer_state.h"
#include "settings/res_library.h"
#include "settings/user_papers.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586";

class UserPapersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(kPrinter));
        ASSERT_TRUE(OpenPrinterW(kPrinter, &printer, nullptr));
    }
    void TearDown() override { ClosePrinter(printer); }

    static std::u16string ValueName(int n) { return u"UDPaper" + std::u16string(1, u'0' + n % 10); }
    void Store(int n, const void* data, DWORD size) {
        std::u16string name = n == 10 ? u"UDPaper10" : ValueName(n);
        ASSERT_EQ(SetPrinterDataW(printer, name.c_str(), REG_BINARY, (LPBYTE)data, size), ERROR_SUCCESS);
    }
    // The stored value n; empty when there is none.
    std::vector<BYTE> Stored(int n) {
        std::u16string name = n == 10 ? u"UDPaper10" : ValueName(n);
        std::vector<BYTE> data(256);
        DWORD type = 0, needed = 0;
        if (GetPrinterDataW(printer, name.c_str(), &type, data.data(), 256, &needed) != ERROR_SUCCESS)
            return {};
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        data.resize(needed);
        return data;
    }
    static UDPAPER_ENTRY Entry(LONG width, LONG length, SHORT unit, const char16_t* name) {
        UDPAPER_ENTRY e;
        std::memset(&e, 0, sizeof(e));
        e.width = width;
        e.length = length;
        e.unit = unit;
        std::memcpy(e.name, name,
                    std::min<size_t>(std::char_traits<char16_t>::length(name), USER_PAPER_NAME_CHARS) * 2);
        return e;
    }

    HANDLE printer = nullptr;
};

TEST_F(UserPapersTest, SwitchedOffNothingIsReadOrWritten) {
    ASSERT_EQ(IsBlockEnabled(8198), 0u) << "the shipped build";
    UDPAPER_ENTRY stored = Entry(10000, 5000, 2, u"Banner");
    Store(3, &stored, sizeof(stored));
    EXPECT_EQ(AllocUserPaperBlock(), nullptr);
    USERPAPER_BLOCK block{};
    EXPECT_EQ(LoadUserPapers(&block, printer), 1);
    EXPECT_EQ(+block.entries[2].width, 0) << "untouched";
    EXPECT_EQ(SaveUserPapers(&block, printer), 1);
    EXPECT_TRUE(Stored(1).empty());

    LONG width = 0, length = 0;
    EXPECT_EQ(GetUserPaper(printer, nullptr, 3, &width, &length, nullptr, 0), 0);
    EXPECT_EQ(width, 8267);
    EXPECT_EQ(length, 8267);
}

TEST_F(UserPapersTest, LoadFallsBackToTheBuiltInPapersAndSaveWritesOnlyChanges) {
    ScopedFeatureSwitch on(kFeatureUserPaper, 1);
    UDPAPER_ENTRY banner = Entry(10000, 5000, 2, u"Banner");
    Store(3, &banner, sizeof(banner));
    Store(4, &banner, sizeof(banner) - 1); // another size: not an entry

    USERPAPER_BLOCK* block = AllocUserPaperBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(LoadUserPapers(block, printer), 1);
    LoadResLibrary();
    for (int i = 0; i < USER_PAPER_COUNT; ++i) {
        const UDPAPER_ENTRY& e = block->entries[i];
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_EQ(std::memcmp(&e, &banner, sizeof(e)), 0);
            continue;
        }
        EXPECT_EQ(+e.width, 8267);
        EXPECT_EQ(+e.length, 8267);
        EXPECT_EQ(+e.unit, 1);
        std::u16string name(GetResString(21550 + i));
        EXPECT_EQ(std::u16string(e.name, e.name + name.size()), name.substr(0, USER_PAPER_NAME_CHARS - 1));
    }
    FreeResLibrary();

    // A stored entry that differs only after its name's terminator is the
    // same paper: it is not written again.
    block->entries[0] = Entry(8267, 8267, 1, u"Square");
    UDPAPER_ENTRY sameText = block->entries[0];
    sameText.name[USER_PAPER_NAME_CHARS - 1] = u'~';
    Store(1, &sameText, sizeof(sameText));
    ASSERT_EQ(SaveUserPapers(block, printer), 1);
    std::vector<BYTE> first = Stored(1);
    ASSERT_EQ(first.size(), sizeof(UDPAPER_ENTRY));
    EXPECT_EQ(std::memcmp(first.data(), &sameText, sizeof(sameText)), 0);
    for (int n = 2; n <= USER_PAPER_COUNT; ++n) {
        std::vector<BYTE> value = Stored(n);
        ASSERT_EQ(value.size(), sizeof(UDPAPER_ENTRY)) << n;
        EXPECT_EQ(std::memcmp(value.data(), &block->entries[n - 1], sizeof(UDPAPER_ENTRY)), 0) << n;
    }
    FreeUserPaperBlock(&block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(LoadUserPapers(nullptr, printer), 0);
    USERPAPER_BLOCK local{};
    EXPECT_EQ(LoadUserPapers(&local, nullptr), 0);
}

TEST_F(UserPapersTest, GetUserPaperTakesTheStoredEntry) {
    ScopedFeatureSwitch on(kFeatureUserPaper, 1);
    UDPAPER_ENTRY banner = Entry(10000, 5000, 2, u"Banner paper 1234"); // 17 characters: no terminator
    Store(3, &banner, sizeof(banner));
    LONG width = 0, length = 0;
    WCHAR name[USER_PAPER_NAME_CHARS + 4];
    std::fill(std::begin(name), std::end(name), u'#');
    EXPECT_EQ(GetUserPaper(printer, nullptr, 3, &width, &length, name, sizeof(name)), 1);
    EXPECT_EQ(width, 10000);
    EXPECT_EQ(length, 5000);
    EXPECT_EQ(std::u16string(name), u"Banner paper 1234") << "a full name is terminated behind its field";

    WCHAR small[4];
    EXPECT_EQ(GetUserPaper(printer, nullptr, 3, nullptr, nullptr, small, sizeof(small)), 1);
    EXPECT_EQ(std::u16string(small), u"Ban");

    width = length = -1;
    EXPECT_EQ(GetUserPaper(printer, nullptr, 0, &width, &length, nullptr, 0), 0);
    EXPECT_EQ(GetUserPaper(printer, nullptr, 11, &width, &length, nullptr, 0), 0);
    EXPECT_EQ(width, -1) << "no output for a number outside 1..10";
}

// The validation sizes a user paper code from the stored entry while the
// feature is on, and from the built-in paper otherwise.
TEST_F(UserPapersTest, ValidationSizesUserPaperCodes) {
    OPTION_LIB lib = OpenOptionLibrary();
    UDPAPER_ENTRY banner = Entry(10000, 5000, 2, u"Banner");
    Store(3, &banner, sizeof(banner));
    for (int feature : {0, 1}) {
        ScopedFeatureSwitch sw(kFeatureUserPaper, feature);
        alignas(8) DRV_DEVMODE dm;
        InitDefaultDevmode(lib, &dm, kPrinter, printer);
        dm.dmPublic.dmPaperSize = 515; // user paper 3
        ASSERT_EQ(ValidateDevmodeSettings(lib, &dm, printer), 1);
        // Thousandths of an inch to 0.1 mm, rounded.
        EXPECT_EQ(+dm.dmPublic.dmPaperWidth, feature ? 2540 : 2100) << feature;
        EXPECT_EQ(+dm.dmPublic.dmPaperLength, feature ? 1270 : 2100) << feature;
        EXPECT_EQ(+dm.UDPaperWidth, +dm.dmPublic.dmPaperWidth);
    }
    CloseOptionLibrary(lib);
}

} // namespace
