// What the setting blocks hold: the built-in watermarks, font pairs and user
// papers, the default texts written for a printer, the font-substitution
// list handed to the rendering library at print time, and the user-paper
// block of the set (a switched-off feature, run through the test switch).
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/support/registry_readback.h"
#include "settings/ui_context.h"
#include "settings/ui_param_db.h"

namespace {

using namespace settingstest;

constexpr char16_t kPrinter[] = u"QR-586 Content";
const std::u16string kPrinterKey = kDriverKeyPath + u"QR-586 Content";

std::u16string Key(const std::u16string& sub) {
    return kPrinterKey + u"\\" + sub;
}

// A text field of a fixed number of characters: terminated inside it.
template <size_t N> std::u16string Field(const WCHAR (&text)[N]) {
    // Stops at the field's end even without a terminator, so a full field fails the check below
    // but is still returned whole, with nothing read past it.
    size_t n = 0;
    while (n < N && text[n] != 0)
        ++n;
    EXPECT_LT(n, N) << "terminated inside its field";
    return std::u16string(text, n);
}

// A resource text cut to a field of `chars` characters.
std::u16string ResText(UINT id, size_t chars) {
    // One character of the field is left for the terminator: a field of 4 keeps at most 3
    // characters. A shorter text comes back uncut, and `chars` must be at least 1 or the
    // subtraction wraps round.
    return std::u16string(GetResString(id)).substr(0, chars - 1);
}

TEST(BuiltInTables, FontPairs) {
    const FONT_PAIR* pairs = GetDefaultFontPairs();
    ASSERT_EQ(CountDefaultFontPairs(), 32);
    // The row after the 32 counted ones has to exist with both names empty, so the table really
    // holds 33 rows. Pairs added to it go before that row and change the count.
    EXPECT_EQ(pairs[32].trueTypeFace[0], 0);
    EXPECT_EQ(pairs[32].deviceFace[0], 0);
    struct Pair {
        const char16_t* trueType;
        const char16_t* device;
    } japanese[] = {
        {u"ＭＳ Ｐ明朝", u"HGP明朝L"},
        {u"ＭＳ 明朝", u"HG明朝L"},
        {u"ＭＳ Ｐゴシック", u"HGPゴシックB"},
        {u"ＭＳ ゴシック", u"HGゴシックB"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Field(pairs[i].trueTypeFace), japanese[i].trueType) << i;
        EXPECT_EQ(Field(pairs[i].deviceFace), japanese[i].device) << i;
    }
    // Rows 5 to 32: the device faces of the same names, in the order of the
    // names, except that "Courier New" prints as "Courier".
    for (int i = 4; i < 32; ++i) {
        SCOPED_TRACE(i);
        std::u16string name = Field(pairs[i].trueTypeFace);
        EXPECT_EQ(Field(pairs[i].deviceFace), name == u"Courier New" ? u"Courier" : name);
        // Row 4 is the first of the sorted names and follows a Japanese pair that is outside the
        // order, so comparing starts at row 5. The comparison is strict, so a name listed twice
        // fails too.
        if (i > 4) {
            EXPECT_LT(Field(pairs[i - 1].trueTypeFace), name);
        }
    }
    // The loop above would accept any sorted list of names, so a few rows are pinned to their
    // positions.
    EXPECT_EQ(Field(pairs[4].trueTypeFace), u"Albertus Extra Bold");
    EXPECT_EQ(Field(pairs[12].trueTypeFace), u"Courier New");
    EXPECT_EQ(Field(pairs[24].trueTypeFace), u"Palatino");
    EXPECT_EQ(Field(pairs[31].trueTypeFace), u"Wingdings");
}

TEST(BuiltInTables, WatermarksAndUserPapers) {
    const WATERMARK_DEFAULT* marks = GetDefaultWatermarks();
    for (int i = 0; i < kBuiltInWatermarkCount; ++i) {
        const WATERMARK_DEFAULT& m = marks[i];
        SCOPED_TRACE(i);
        // The text ids are not one run: entry 0 has 21200, entry 1 has 30002, entry 2 has 30003.
        EXPECT_EQ(m.textId, i == 0 ? 21200 : 30001 + i);
        EXPECT_EQ(Field(m.font), u"ＭＳ Ｐゴシック");
        EXPECT_EQ(m.size, 72);
        EXPECT_EQ(m.angle, 0);
        EXPECT_EQ(m.style, 1);
        EXPECT_EQ(m.selectColor, 0);
        EXPECT_EQ(m.color, 126);
        EXPECT_EQ(m.centerX, 0);
        EXPECT_EQ(m.centerY, 0);
    }
    const USERPAPER_DEFAULT* papers = GetDefaultUserPapers();
    for (int i = 0; i < USER_PAPER_COUNT; ++i) {
        EXPECT_EQ(papers[i].width, 8267) << i;
        EXPECT_EQ(papers[i].length, 8267) << i;
        EXPECT_EQ(papers[i].unit, 1) << i;
        EXPECT_EQ(papers[i].nameId, 21550 + i) << i;
    }
}

// Gives each test a validated default devmode for the opened printer, with font substitution on
// and no list yet. The list that BuildFontSubstList hangs on the devmode belongs to the test,
// which frees it with FreeList before building another.
class BlocksContentTest : public OpenPrinterTest {
  protected:
    BlocksContentTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        LoadResLibrary();
        ASSERT_EQ(InitDefaultDevmode(lib, &dm, kPrinter, printer), 1);
        ASSERT_EQ(ValidateDevmodeSettings(lib, &dm, printer), 1); // makes the mirror
        // With this flag at 0 BuildFontSubstList returns 0 and leaves the list field alone, so the
        // tests of the list need it set.
        dm.FontUseFlg = 1;
        dm.FontSubstList = 0;
    }
    void TearDown() override {
        // Also frees the list of a test that stopped early at a failed ASSERT.
        FreeList();
        FreeResLibrary();
        OpenPrinterTest::TearDown();
    }
    // The devmode holds the list's address as a number, so it is brought to pointer width before
    // the cast. A zero field gives a null pointer.
    const FONTSUB_ENTRY* List() const {
        return reinterpret_cast<const FONTSUB_ENTRY*>(static_cast<uintptr_t>(dm.FontSubstList));
    }
    void FreeList() {
        if (dm.FontSubstList != 0)
            FreeLockedBlock(reinterpret_cast<LPVOID>(static_cast<uintptr_t>(dm.FontSubstList)));
        // Zero means no list, which makes a second call, such as the one in TearDown, do nothing.
        dm.FontSubstList = 0;
    }

    alignas(8) DRV_DEVMODE dm{};
};

TEST_F(BlocksContentTest, DefaultTextsComeFromTheResourceLibrary) {
    BLOCK_DEFS defs;
    LoadBlockDefinitions(&defs);
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    // The definitions can go already: everything below is read back from the registry.
    FreeBlockDefinitions(&defs);
    for (int j = 0; j < kBuiltInWatermarkCount; ++j) {
        UINT id = j == 0 ? 21200 : 30001 + j;
        EXPECT_EQ(ReadValue(Key(Indexed(u"WaterMark\\WMarkListData", j)), u"Watermark String").Text(),
                  ResText(id, kWatermarkTextChars))
            << j;
    }
    EXPECT_EQ(ReadValue(Key(u"WaterMark\\WMarkListData0"), u"Watermark String").Text(), u"");
    const std::u16string overlays = Key(u"Form\\Overlays");
    EXPECT_EQ(ReadValue(overlays, u"Caption2").Text(), ResText(29541, kFormPromptChars));
    EXPECT_EQ(ReadValue(overlays, u"Caption3").Text(), ResText(29542, kFormPromptChars));
    // Value names count from 1 while the ids start at 29543, so Message1 has text 29543 and
    // Message3 has 29545.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadValue(overlays, Indexed(u"Message", i + 1)).Text(),
                  ResText(29543 + i, kFormPromptChars));
    const std::u16string fax = Key(u"Fax Cover Sheet");
    EXPECT_EQ(ReadValue(fax, u"Fixedform").Text(), ResText(20703, kFaxCoverFieldChars));
    EXPECT_NE(ReadValue(fax, u"Fixedform").Text(), u"");
    // The failure message shows the first six characters of the name, so a name added here needs
    // at least six.
    for (const char16_t* empty : {u"Subject", u"Receipt Company1", u"Sender Telnum", u"Filename"})
        EXPECT_EQ(ReadValue(fax, empty).Text(), u"") << std::string(empty, empty + 6);
    EXPECT_EQ(ReadValue(fax, u"Y position").Dword(), 0u);
    // The type is checked beside the value, so a zero stored as something other than a number does
    // not pass.
    EXPECT_EQ(ReadValue(fax, u"Y position").type, static_cast<DWORD>(REG_DWORD));
}

TEST_F(BlocksContentTest, PrintTimeListOfTheBuiltInPairs) {
    // A printer seen for the first time: the refresh writes the defaults
    // that the list is then read from.
    ASSERT_EQ(BuildFontSubstList(&dm), 32);
    EXPECT_EQ(ReadValue(kPrinterKey, u"DriverVersion").Dword(), 0x8404u);
    const FONTSUB_ENTRY* list = List();
    ASSERT_NE(list, nullptr);
    // All entries lie in one global block of exactly 32 entries, with no closing row, so a single
    // free releases the whole list.
    EXPECT_EQ(GlobalSize(GlobalHandle(list)), 32 * sizeof(FONTSUB_ENTRY));
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        // Each link is the address of the next array entry cut to 32 bits, and the last entry's
        // link is 0. The list can therefore be walked by links or by index.
        DWORD next = i < 31 ? static_cast<DWORD>(reinterpret_cast<uintptr_t>(list + i + 1)) : 0;
        EXPECT_EQ(list[i].next, next);
        EXPECT_EQ(Field(list[i].trueTypeFace), Field(GetDefaultFontPairs()[i].trueTypeFace));
        EXPECT_EQ(Field(list[i].deviceFace), Field(GetDefaultFontPairs()[i].deviceFace));
    }
    EXPECT_EQ(Field(list[0].trueTypeFace), u"ＭＳ Ｐ明朝");
    EXPECT_EQ(Field(list[0].deviceFace), u"HGP明朝L");
    EXPECT_EQ(Field(list[31].deviceFace), u"Wingdings");
}

TEST_F(BlocksContentTest, PrintTimeListFollowsTheStoredTable) {
    // With the version already stored the printer no longer counts as new, so the build does not
    // write the default pairs over the tables stored below.
    ASSERT_EQ(WriteDriverVersion(kPrinter, DRV_DRIVER_VERSION), 1);
    // Counts are taken as stored up to a limit of 500, so 600 gives 500 entries. 0xFFFF and
    // 0x8000, which are negative as signed 16-bit numbers, give no list instead of being cut to
    // the limit.
    struct Case {
        DWORD stored;
        int want;
    } cases[] = {{2, 2}, {0, 0}, {0xFFFF, 0}, {0x8000, 0}, {600, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteDwordValue(Key(u"FontSubTbl"), u"FontSubTblNum", c.stored);
        // Stored names count from 0: TTFaceName1 and DevFaceName1 belong to entry 1, the second in
        // the list. With a count of 2 that is also the last one.
        WriteTextValue(Key(u"FontSubTbl\\TTFont List"), u"TTFaceName1", u"Arial");
        WriteTextValue(Key(u"FontSubTbl\\DevFont List"), u"DevFaceName1", u"Helvetica");
        EXPECT_EQ(BuildFontSubstList(&dm), c.want);
        if (c.want == 0) {
            EXPECT_EQ(dm.FontSubstList, 0u) << "no list";
            continue;
        }
        ASSERT_NE(List(), nullptr);
        EXPECT_EQ(Field(List()[1].trueTypeFace), u"Arial");
        EXPECT_EQ(Field(List()[1].deviceFace), u"Helvetica");
        // The chain ends at the limited count, not the stored one: for 600 stored, entry 499 has
        // the zero link.
        EXPECT_EQ(List()[c.want - 1].next, 0u);
        FreeList();
    }
    // A table never stored: no list.
    ASSERT_TRUE(DeleteKeyTree(HKEY_CURRENT_USER, Key(u"FontSubTbl").c_str()));
    // The stored version is still there, so the build does not bring the default table back.
    EXPECT_EQ(BuildFontSubstList(&dm), 0);
    EXPECT_EQ(dm.FontSubstList, 0u);
}

TEST_F(BlocksContentTest, PrintTimeListSwitchedOffInTheDevmode) {
    dm.FontUseFlg = 0;
    dm.FontSubstList = 0x1234; // left as the caller set it
    EXPECT_EQ(BuildFontSubstList(&dm), 0);
    // The refresh ran: a first use writes the version and the defaults.
    EXPECT_EQ(ReadValue(kPrinterKey, u"DriverVersion").Dword(), 0x8404u);
    EXPECT_EQ(dm.FontSubstList, 0x1234u);
    // The table is not read: nothing is allocated.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    // If the build allocated anything it would use up the armed failure, and the GlobalAlloc after
    // it would succeed. That call failing shows the build made no allocation, and it also uses up
    // the failure.
    EXPECT_EQ(BuildFontSubstList(&dm), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 4), nullptr) << "the pending failure was not used";
    EXPECT_EQ(dm.FontSubstList, 0x1234u);
    // 0x1234 is only a marker and not a block, so it must be gone before TearDown calls FreeList.
    dm.FontSubstList = 0;
    EXPECT_EQ(BuildFontSubstList(nullptr), 0);
}

TEST_F(BlocksContentTest, PrintTimeListOutOfMemoryGivesNoList) {
    ASSERT_EQ(BuildFontSubstList(&dm), 32); // first use behind
    FreeList();
    // Fail each allocation of a build in turn, up to the first build that
    // needs no more than were counted (its next allocation, the probe, fails).
    int lastMade = -1;
    // If a build makes 5 allocations, rounds 1 to 5 fail inside it and round 6 fails at the probe,
    // which ends the loop.
    for (int n = 1;; ++n) {
        // Keeps the loop from running on for good if the probe never meets the failure.
        ASSERT_LT(n, 2000);
        SCOPED_TRACE(n);
        w32test::FailNth(w32test::Fault::Alloc, n);
        int made = BuildFontSubstList(&dm);
        HGLOBAL probe = GlobalAlloc(GMEM_MOVEABLE, 4);
        // Switches the fault off before the result is checked, so no failure left pending can
        // reach a later call or round.
        w32test::FailNth(w32test::Fault::Alloc, 0);
        if (probe == nullptr) {
            EXPECT_EQ(made, 32);
            break;
        }
        GlobalFree(probe);
        // Whatever failed, the build says so (never an empty table) or names
        // a list of that many entries.
        if (made == -1) {
            EXPECT_EQ(dm.FontSubstList, 0u);
        } else {
            // A build may get over a failed allocation, but then the list has to be complete; a
            // count between 0 and 32 is an error.
            EXPECT_EQ(made, 32);
            EXPECT_NE(List(), nullptr);
        }
        // The round that ends the loop breaks off before this line, so the value kept is from the
        // round in which the build's last allocation failed.
        lastMade = made;
        FreeList();
    }
    // The list itself is the last allocation: without it there is no list.
    EXPECT_EQ(lastMade, -1);
}

TEST_F(BlocksContentTest, UserPaperBlockOfTheSetWhenSwitchedOn) {
    // Has to come before the definitions are loaded and the set is allocated, as the test needs
    // the user-paper part of both.
    ScopedFeatureSwitch on(kFeatureUserPaper, 1);
    BLOCK_DEFS defs;
    LoadBlockDefinitions(&defs);
    ASSERT_GT(defs.blocks[kSlotUserPaper].count, 0);
    BLOCK_SET* set = AllocBlockSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->userPaper, nullptr);
    ASSERT_EQ(LoadBlockSet(set, &defs, kPrinter, printer), 1);
    for (int i = 0; i < USER_PAPER_COUNT; ++i) {
        const UDPAPER_ENTRY& e = set->userPaper->entries[i];
        // The unary plus hands EXPECT_EQ a temporary value instead of a reference to the field
        // inside the entry.
        EXPECT_EQ(+e.width, 8267) << i;
        EXPECT_EQ(+e.length, 8267) << i;
        EXPECT_EQ(+e.unit, 1) << i;
        EXPECT_EQ(std::u16string(e.name), ResText(21550 + i, USER_PAPER_NAME_CHARS)) << i;
    }
    // Entry items address entry (section index - 1).
    LONG width = 0, size = sizeof width;
    // Section 3 must reach entries[2]. The width differs from the 8267 of the other entries, so
    // reading a neighbour would show.
    set->userPaper->entries[2].width = 10000;
    EXPECT_EQ(
        AccessBlockItem(kBlockUDPaper, 94, 3, 0, set, &width, &size, kWidthI32, nullptr, nullptr, nullptr),
        0);
    EXPECT_EQ(width, 10000);

    // Saving writes every value the printer does not hold yet.
    ASSERT_EQ(SaveUserPaperBlock(set->userPaper, &defs.blocks[kSlotUserPaper], printer), 1);
    // Value names count from 1, so UDPaper3 holds entries[2] with its changed width.
    for (int n = 1; n <= USER_PAPER_COUNT; ++n) {
        UDPAPER_ENTRY stored{};
        DWORD type = 0, needed = 0;
        std::u16string name = Indexed(u"UDPaper", n);
        ASSERT_EQ(GetPrinterDataW(printer, name.c_str(), &type, reinterpret_cast<BYTE*>(&stored),
                                  sizeof stored, &needed),
                  static_cast<DWORD>(ERROR_SUCCESS))
            << n;
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(needed, sizeof stored);
        // The value is the entry's raw bytes, so a change to the layout of UDPAPER_ENTRY also
        // changes what printers have stored.
        EXPECT_EQ(std::memcmp(&stored, &set->userPaper->entries[n - 1], sizeof stored), 0) << n;
    }
    // A second set is loaded so that the 10000 can only come from the printer: the first set still
    // has it in memory, and the default would be 8267.
    BLOCK_SET* loaded = AllocBlockSet();
    ASSERT_EQ(LoadBlockSet(loaded, &defs, kPrinter, printer), 1);
    EXPECT_EQ(+loaded->userPaper->entries[2].width, 10000);
    FreeBlockSet(&loaded);

    // Empty definitions load nothing.
    BLOCK_DEF_PART empty{};
    EXPECT_EQ(LoadUserPaperBlock(set->userPaper, &empty, printer), 0);
    // A null part is accepted like an empty one and answers 0, where a real save answers 1.
    EXPECT_EQ(SaveUserPaperBlock(set->userPaper, nullptr, printer), 0);
    FreeBlockSet(&set);
    FreeBlockDefinitions(&defs);
}

TEST_F(BlocksContentTest, UserPapersOfAConnectionAreKeptWhenEditingItsDefaults) {
    // Writing is refused only when both hold: the name starts with two backslashes and the
    // printing defaults are being edited. One leading backslash does not make a connection.
    struct Case {
        const char16_t* name;
        DWORD printingDefaults;
        int want;
    } cases[] = {
        {u"\\\\server\\QR-586", 1, 0},
        {u"\\\\server\\QR-586", 0, 1},
        {u"QR-586", 1, 1},
        {u"\\server", 1, 1},
    };
    auto context = std::make_unique<UI_CONTEXT>();
    for (const Case& c : cases) {
        WCHAR name[64] = {};
        // Copies the characters without their terminator, two bytes each; the zeroed buffer
        // supplies it. The longest name here has 15 characters of the 64.
        std::memcpy(name, c.name, std::char_traits<char16_t>::length(c.name) * 2);
        // The context points into this round's buffer, so the name has to be set again for each
        // case.
        context->lpShortPrinterName = name;
        context->bPrintingDefaults = c.printingDefaults;
        EXPECT_EQ(CanWriteUserPapers(context.get()), c.want) << std::string(c.name, c.name + 4);
    }
}

} // namespace
