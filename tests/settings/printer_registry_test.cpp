// The state a printer's key holds beside the setting blocks: the driver
// version with its refresh, the temporary-file records of a fax job with a
// cover sheet, the inserted-sheet lookups and the job-settings accessors,
// on an installed printer, read back with the Windows registry functions.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/testing/registry.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/printer_state.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/support/registry_readback.h"
#include "support/fault_sweep.h"
#include "support/printer_key.h"
#include "settings/ui_param_db.h"

namespace {

using namespace settingstest;

// Fifteen characters, short enough to appear unshortened in the key path below; NoPrinterNameNoKey
// covers a name that is cut.
constexpr char16_t kPrinter[] = u"QR-586 Registry";
const std::u16string kPrinterKey = kDriverKeyPath + u"QR-586 Registry";

// Path of the printer's key, or of a key below it. kDriverKeyPath already ends in a separator, so
// one is added only before sub.
std::u16string Key(const std::u16string& sub = u"") {
    return sub.empty() ? kPrinterKey : kPrinterKey + u"\\" + sub;
}

// Gives each test a validated default devmode for the test printer. A test plants registry values
// under Key(), sets the overlay fields in dm, runs the refresh on Extra(), then checks both the
// registry and dm, since one refresh can change both. lib and printer come from the base fixture,
// so its SetUp has to run first.
class PrinterRegistryTest : public OpenPrinterTest {
  protected:
    PrinterRegistryTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs on a half-built
        // devmode.
        ASSERT_EQ(InitDefaultDevmode(lib, &dm, kPrinter, printer), 1);
        ASSERT_EQ(ValidateDevmodeSettings(lib, &dm, printer), 1); // makes the mirror
    }
    // The refresh takes this private part, not the whole devmode. The part starts with the device
    // name, from which the refresh finds the printer's key, and it also holds the overlay fields
    // that are reset in place.
    BYTE* Extra() { return reinterpret_cast<BYTE*>(&dm) + DRV_EXTRA_OFFSET; }
    // The overlay settings the refresh may reset.
    void SetOverlay(BYTE overlay, BYTE overlayIndex, BYTE watermarkIndex) {
        dm.lpOverlay = overlay;
        dm.bOverlayIndex = overlayIndex;
        dm.bWatermarkIndex = watermarkIndex;
    }
    void ExpectOverlay(BYTE overlay, BYTE overlayIndex, BYTE watermarkIndex) {
        // The unary plus promotes the BYTE to int, so that a failure prints a number and not a
        // character.
        EXPECT_EQ(+dm.lpOverlay, overlay);
        EXPECT_EQ(+dm.bOverlayIndex, overlayIndex);
        EXPECT_EQ(+dm.bWatermarkIndex, watermarkIndex);
    }
    // WMarkListData0 .. count - 1 below "WaterMark", with a count value
    // that does not match them.
    static void StoreWatermarkKeys(int count) {
        // No test stores 40 keys, and the defaults write 16. A 40 read back therefore proves the
        // block was not rewritten, and an index check that trusted this value would give wrong
        // answers.
        WriteDwordValue(Key(u"WaterMark"), u"WMarkListNum", 40);
        // Sizes run 10, 11, 12 and so on, so key 3 holds 13 and can be told from its default of
        // 72.
        for (int j = 0; j < count; ++j)
            WriteDwordValue(Key(Indexed(u"WaterMark\\WMarkListData", j)), u"Watermark Size", 10 + j);
    }

    alignas(8) DRV_DEVMODE dm{};
};

TEST_F(PrinterRegistryTest, FirstUseWritesTheVersionAndTheDefaultsAndPurgesNothing) {
    // Writing this value creates the printer's key, so first use here means a key without a
    // version, not a missing key.
    WriteDwordValue(Key(u"Other"), u"x", 1);
    ASSERT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE);
    // None of these equals its reset value of 1, 0 and 0, so each field shows whether the refresh
    // touched it.
    SetOverlay(3, 2, 5);
    RefreshPrinterRegistry(Extra());

    StoredValue version = ReadValue(Key(), u"DriverVersion");
    EXPECT_EQ(version.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(version.Dword(), 0x8404u);
    EXPECT_EQ(ReadValue(Key(u"WaterMark"), u"WMarkListNum").Dword(), 16u);
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl"), u"FontSubTblNum").Dword(), 32u);
    EXPECT_EQ(ReadValue(Key(u"Fax Cover Sheet"), u"Zoom").Dword(), 100u);
    // An unknown key survives first use; only a differing stored version leads to the purge, as
    // the next test shows.
    EXPECT_TRUE(KeyExists(Key(u"Other")));
    ExpectOverlay(1, 0, 0);
    EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_SAME);
}

TEST_F(PrinterRegistryTest, AnotherVersionPurgesTheBlocksAndKeepsTheIndexBookModePhoneListAndFaxFileRecords) {
    // One below the current 0x8404 and different in the low 14 bits, so it counts as another
    // version.
    WriteDwordValue(Key(), u"DriverVersion", 0x8403);
    for (const char16_t* kept : {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"})
        WriteDwordValue(Key(kept), u"x", 7);
    // The nested key makes the purge remove a whole tree, as a Windows key with subkeys cannot be
    // removed by a plain RegDeleteKey.
    WriteDwordValue(Key(u"Other\\Deep"), u"x", 1);
    // Twenty keys, 0 to 19, against sixteen defaults, 0 to 15: keys 16 to 19 disappear only if the
    // old block is removed before the new one is written.
    StoreWatermarkKeys(20);
    WriteDwordValue(Key(u"Fax Cover Sheet\\Tempfile Count"), u"0", 2);
    WriteTextValue(Key(u"Fax Cover Sheet\\Tempfile Name"), u"0", u"C:\\Temp\\a.vfc");
    SetOverlay(3, 4, 2);
    ASSERT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_OTHER);

    RefreshPrinterRegistry(Extra());

    for (const char16_t* kept : {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"})
        EXPECT_EQ(ReadValue(Key(kept), u"x").Dword(), 7u) << std::string(kept, kept + 4);
    EXPECT_FALSE(KeyExists(Key(u"Other")));
    // The temporary-file records stay beside the fresh cover-sheet block, so
    // that the end of their document still deletes the files.
    EXPECT_EQ(ReadValue(Key(u"Fax Cover Sheet\\Tempfile Count"), u"0").Dword(), 2u);
    EXPECT_EQ(ReadValue(Key(u"Fax Cover Sheet\\Tempfile Name"), u"0").Text(), u"C:\\Temp\\a.vfc");
    EXPECT_EQ(ReadValue(Key(u"Fax Cover Sheet"), u"Pagenum").Dword(), 1u);
    // Fresh defaults: sixteen watermarks, none of the old keys beyond them.
    EXPECT_EQ(ReadValue(Key(u"WaterMark"), u"WMarkListNum").Dword(), 16u);
    EXPECT_FALSE(KeyExists(Key(u"WaterMark\\WMarkListData16")));
    // The default 72 has replaced the planted 10 + 3 = 13, so key 3 was rewritten and not merely
    // kept.
    EXPECT_EQ(ReadValue(Key(u"WaterMark\\WMarkListData3"), u"Watermark Size").Dword(), 72u);
    EXPECT_EQ(ReadValue(Key(), u"DriverVersion").Dword(), 0x8404u);
    ExpectOverlay(1, 0, 0);
}

// The rewrite for another version with its registry writes failing one at a
// time (the watermark list of the earlier driver longer, a key it kept
// beside the blocks): the key is as before, answered 0 and tried again by
// the next refresh, or as after a clean rewrite, answered 1; never a part.
TEST_F(PrinterRegistryTest, ARewriteWhoseWriteFailsLeavesTheEarlierKeyForTheNextRefresh) {
    // Taken while the key does not exist, which the next line checks. Putting this copy back
    // therefore removes the key, and the first-use part below starts each round that way.
    const w32test::RegistryCopy none(HKEY_CURRENT_USER, kPrinterKey);
    ASSERT_FALSE(none.Taken());
    WriteDwordValue(Key(), u"DriverVersion", 0x8403);
    StoreWatermarkKeys(20);
    WriteDwordValue(Key(u"Other\\Deep"), u"x", 1);
    WriteDwordValue(Key(u"Fax Cover Sheet\\Tempfile Count"), u"0", 2);
    // Both references are needed: the contents are compared with what a failed refresh leaves,
    // while the copy restores the old key before each round.
    const printerkey::KeyContents before = printerkey::PrinterKeyContents(kPrinter);
    const w32test::RegistryCopy earlier(HKEY_CURRENT_USER, kPrinterKey);
    // The refresh changes dm in place, so each round has to start from this saved devmode and not
    // from the result of the round before.
    alignas(8) const DRV_DEVMODE start = dm;
    // The counted run is a full, clean rewrite. It gives the number of writes to fail and leaves
    // behind the key that is then recorded as the goal, so the contents must be read after it.
    const int writes = sweep::CountOperations(w32test::Fault::RegistryWrite,
                                              [&] { EXPECT_EQ(RefreshPrinterRegistry(Extra()), 1); });
    const printerkey::KeyContents after = printerkey::PrinterKeyContents(kPrinter);
    // Guards the sweep itself: with few or no writes counted, the loop would pass while testing
    // next to nothing.
    ASSERT_GT(writes, 100);
    int wrong = 0;
    for (int n = 1; n <= writes; ++n) {
        earlier.PutBack();
        dm = start;
        BOOL current = 0;
        {
            // The fault lives only in this block, so the comparison and the second refresh below
            // run without it.
            sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
            current = RefreshPrinterRegistry(Extra());
        }
        // An answer of 1 is accepted although a write failed, provided the key equals the clean
        // result. An answer of 0 demands the untouched old key.
        const bool asAnswered = printerkey::PrinterKeyContents(kPrinter) == (current ? after : before);
        // The overlay goes off either way: the blocks it chose are not read.
        ExpectOverlay(1, 0, 0);
        // After an answer of 0 this does the whole rewrite again; after a 1 it finds the current
        // version and changes nothing. Both ways must end at the same key.
        EXPECT_EQ(RefreshPrinterRegistry(Extra()), 1);
        const bool retried = printerkey::PrinterKeyContents(kPrinter) == after;
        // Each bad round raises the counter, but only the first three are reported in full, so one
        // defect does not flood the log with a message per write.
        if ((!asAnswered || !retried) && ++wrong <= 3)
            ADD_FAILURE() << "write " << n << " of " << writes << " failing, answer " << current
                          << (asAnswered ? "" : ": the key is not as answered")
                          << (retried ? "" : ": the next refresh does not reach the new key");
    }
    EXPECT_EQ(wrong, 0) << "of " << writes << " writes";
    // The same for the first use, where nothing is removed; a key made for
    // the rewrite goes again.
    none.PutBack();
    // Calls the version write directly, so this part covers the registry alone, without the
    // overlay reset.
    const int firstWrites = sweep::CountOperations(w32test::Fault::RegistryWrite, [&] {
        EXPECT_EQ(WriteDriverVersion(kPrinter, DRV_DRIVER_VERSION), 1);
    });
    const printerkey::KeyContents written = printerkey::PrinterKeyContents(kPrinter);
    for (int n = 1; n <= firstWrites; ++n) {
        none.PutBack();
        BOOL done = 0;
        {
            sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
            done = WriteDriverVersion(kPrinter, DRV_DRIVER_VERSION);
        }
        const printerkey::KeyContents now = printerkey::PrinterKeyContents(kPrinter);
        // On a failed first use an empty key is not enough of a difference to look for: the
        // contents must be empty, with no version and no single default left behind.
        EXPECT_TRUE(done ? now == written : now.empty()) << "write " << n << " failing, answer " << done;
    }
}

TEST_F(PrinterRegistryTest, TheSameVersionOnItsLow14BitsChangesNothing) {
    // Masked with 0x3FFF all four give 0x0404; they differ only in the top two bits, which the
    // comparison ignores.
    for (DWORD stored : {0x8404u, 0xC404u, 0x4404u, 0x0404u}) {
        SCOPED_TRACE(stored);
        Restart();
        WriteDwordValue(Key(), u"DriverVersion", stored);
        StoreWatermarkKeys(4);
        // Index 3 is the last of the four stored watermarks, so the index check has no reason to
        // reset it either.
        SetOverlay(3, 2, 3);
        EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_SAME);
        RefreshPrinterRegistry(Extra());
        // The stored value keeps its own top bits; a matching version is not rewritten as 0x8404.
        EXPECT_EQ(ReadValue(Key(), u"DriverVersion").Dword(), stored);
        EXPECT_EQ(ReadValue(Key(u"WaterMark"), u"WMarkListNum").Dword(), 40u);
        EXPECT_FALSE(KeyExists(Key(u"FontSubTbl"))) << "no defaults written";
        ExpectOverlay(3, 2, 3);
    }
}

TEST_F(PrinterRegistryTest, CheckDriverVersionReadsOnlyADword) {
    EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE) << "no value";
    const DWORD version = 0x8404;
    WriteValue(Key(), u"DriverVersion", REG_BINARY, &version, 4);
    EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE) << "not a DWORD";
    // The registry stores a REG_DWORD of any length, so the type alone does not prove there are
    // four bytes. A short value counts as no version, not as another one, and so causes no purge.
    WriteValue(Key(), u"DriverVersion", REG_DWORD, &version, 2);
    EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE) << "two bytes";
    WriteDwordValue(Key(), u"DriverVersion", 0x8405);
    EXPECT_EQ(CheckDriverVersion(kPrinter, DRV_DRIVER_VERSION), DRIVER_VERSION_OTHER);
    // The stored value is compared with the version passed in, not with a built-in one: 0x8405 is
    // another version to 0x8404 and the same to itself.
    EXPECT_EQ(CheckDriverVersion(kPrinter, 0x8405), DRIVER_VERSION_SAME);
    EXPECT_EQ(CheckDriverVersion(nullptr, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE);
}

// With the version current, the refresh leaves the blocks alone but still checks the watermark
// index. Indexes count from 0, so three keys allow 0 to 2 and index 3 falls back to 0, while 51
// keys allow 50. The overlay and its own index stay as they were.
TEST_F(PrinterRegistryTest, WatermarkIndexMustNameAStoredWatermark) {
    struct Case {
        int storedKeys;
        BYTE index;
        BYTE want;
    } cases[] = {
        {3, 3, 0}, {4, 3, 3}, {0, 1, 0}, {4, 0, 0}, {51, 50, 50}, {51, 200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedKeys << " keys, index " << +c.index);
        // The cases depend on the keys of the one before being gone: with four left over, the case
        // of no keys and index 1 would keep its 1.
        Restart();
        // Without a stored version the refresh would write sixteen default watermarks and reset
        // all three fields, hiding the index check.
        WriteDwordValue(Key(), u"DriverVersion", DRV_DRIVER_VERSION);
        StoreWatermarkKeys(c.storedKeys);
        SetOverlay(3, 2, c.index);
        RefreshPrinterRegistry(Extra());
        ExpectOverlay(3, 2, c.want);
    }
    // The count stops at the first key that is missing.
    Restart();
    WriteDwordValue(Key(), u"DriverVersion", DRV_DRIVER_VERSION);
    StoreWatermarkKeys(2);
    // Keys 0, 1 and 3 now exist. Counting up to the gap gives 2, so index 2 is refused; counting
    // all three keys would let it pass.
    WriteDwordValue(Key(u"WaterMark\\WMarkListData3"), u"Watermark Size", 1);
    SetOverlay(3, 2, 2);
    RefreshPrinterRegistry(Extra());
    EXPECT_EQ(+dm.bWatermarkIndex, 0);
    RefreshPrinterRegistry(nullptr); // nothing to refresh
}

TEST_F(PrinterRegistryTest, NoPrinterNameNoKey) {
    // A name that shortens to nothing would address the driver key itself.
    for (const char16_t* name : {u"", u"\\\\"}) {
        EXPECT_EQ(WriteDriverVersion(name, DRV_DRIVER_VERSION), 0);
        EXPECT_EQ(CheckDriverVersion(name, DRV_DRIVER_VERSION), DRIVER_VERSION_NONE);
    }
    EXPECT_EQ(WriteDriverVersion(nullptr, DRV_DRIVER_VERSION), 0);
    alignas(8) DRV_DEVMODE nameless = dm;
    // Clears the whole name field at the start of the private part, CCHDEVICENAME characters of
    // two bytes, so the refresh has no name to build a key from.
    std::memset(reinterpret_cast<BYTE*>(&nameless) + DRV_EXTRA_OFFSET, 0, CCHDEVICENAME * 2);
    nameless.lpOverlay = 3;
    RefreshPrinterRegistry(reinterpret_cast<BYTE*>(&nameless) + DRV_EXTRA_OFFSET);
    EXPECT_EQ(+nameless.lpOverlay, 1) << "reset as on first use";
    // Drops the trailing separator to name the driver key itself, where a version would land if an
    // empty name were accepted.
    std::u16string driverKey = kDriverKeyPath.substr(0, kDriverKeyPath.size() - 1);
    // ReadValue gives type 0 for a value that is not there.
    EXPECT_EQ(ReadValue(driverKey, u"DriverVersion").type, 0u);
    EXPECT_FALSE(KeyExists(kDriverKeyPath + u"WaterMark"));

    // A device name that fills its field is taken whole.
    alignas(8) DRV_DEVMODE full = dm;
    const std::u16string longName(CCHDEVICENAME, u'P');
    // All 32 characters are used, which leaves no terminator in the field, so the name's end must
    // come from the field's size. The key checked below carries 30 of them.
    std::memcpy(reinterpret_cast<BYTE*>(&full) + DRV_EXTRA_OFFSET, longName.data(), CCHDEVICENAME * 2);
    RefreshPrinterRegistry(reinterpret_cast<BYTE*>(&full) + DRV_EXTRA_OFFSET);
    EXPECT_EQ(ReadValue(kDriverKeyPath + std::u16string(30, u'P'), u"DriverVersion").Dword(), 0x8404u);
}

// Follows the records through a fax job: written when the files are named, read and deleted one by
// one at the end, then the edge cases. The count lies in value "0" of its own key, and path n in
// the value named n of a second key.
TEST_F(PrinterRegistryTest, CoverSheetTemporaryFileRecords) {
    const std::u16string count = Key(u"Fax Cover Sheet\\Tempfile Count");
    const std::u16string names = Key(u"Fax Cover Sheet\\Tempfile Name");
    const std::u16string paths[] = {u"C:\\Temp\\vfc1.tmp", u"C:\\Temp\\vfc2.tmp", u"C:\\Temp\\vfj.tmp"};

    // The fax job names its files: the count and every path.
    ASSERT_EQ(WriteCoverTempCount(kPrinter, 3), 1);
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(WriteCoverTempName(kPrinter, n, paths[n].c_str()), 1);
    StoredValue stored = ReadValue(count, u"0");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(stored.Dword(), 3u);
    stored = ReadValue(names, u"2");
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    // The stored size includes the terminator: 15 characters plus one, at two bytes each, make 32
    // bytes.
    EXPECT_EQ(stored.data.size(), (paths[2].size() + 1) * 2);
    EXPECT_EQ(stored.Text(), paths[2]);

    // The end of the document reads and removes them.
    ASSERT_EQ(ReadCoverTempCount(kPrinter, 0), 3u);
    WCHAR path[COVER_TEMP_NAME_CHARS];
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(ReadCoverTempName(kPrinter, n, path), 1);
        EXPECT_EQ(std::u16string(path), paths[n]);
        // The last argument chooses what goes: 1 removes the single value n, 2 further down
        // removes the whole key of names.
        EXPECT_EQ(DeleteCoverTempName(kPrinter, n, 1), 1);
        EXPECT_EQ(ReadValue(names, Indexed(u"", n)).type, 0u);
    }
    EXPECT_EQ(DeleteCoverTempName(kPrinter, 0, 2), 1);
    EXPECT_FALSE(KeyExists(names));
    // Writing a count of 0 removes the count key instead of storing a zero, and leaves the
    // cover-sheet key above it.
    EXPECT_EQ(WriteCoverTempCount(kPrinter, 0), 1);
    EXPECT_FALSE(KeyExists(count));
    EXPECT_TRUE(KeyExists(Key(u"Fax Cover Sheet")));

    // Missing records read as 0 and an empty text.
    EXPECT_EQ(ReadCoverTempCount(kPrinter, 0), 0u);
    // A leftover character shows that the failed read really empties the buffer and does not just
    // return 0.
    path[0] = u'x';
    EXPECT_EQ(ReadCoverTempName(kPrinter, 0, path), 0);
    EXPECT_EQ(path[0], 0);
    // Deleting value n creates the key first when missing.
    EXPECT_EQ(DeleteCoverTempName(kPrinter, 5, 1), 0);
    EXPECT_TRUE(KeyExists(names));
    // A stored path longer than the buffer reads as empty.
    WriteTextValue(names, u"0", std::u16string(COVER_TEMP_NAME_CHARS + 10, u'a'));
    path[0] = u'x';
    EXPECT_EQ(ReadCoverTempName(kPrinter, 0, path), 0);
    EXPECT_EQ(path[0], 0);

    // A null printer name does nothing.
    EXPECT_EQ(WriteCoverTempCount(nullptr, 2), 0);
    EXPECT_EQ(WriteCoverTempName(nullptr, 0, paths[0].c_str()), 0);
    EXPECT_EQ(CreateCoverTempCountKey(nullptr), 0);
    EXPECT_EQ(ReadCoverTempCount(nullptr, 0), 0u);
    EXPECT_EQ(CreateCoverTempCountKey(kPrinter), 1);
    EXPECT_EQ(CreateCoverTempNameKey(kPrinter), 1);
    // The count key was removed by the count of 0 above, so it can only be back through the create
    // call.
    EXPECT_TRUE(KeyExists(count));
}

TEST_F(PrinterRegistryTest, InsertedSheetLookups) {
    // Recognisable fill values: a lookup that answers 0 must leave the caller's buffer as it was,
    // and these show any write to it.
    LONG value = -7;
    DWORD tab[2] = {7, 7};
    std::vector<BYTE> entry(sizeof(INTERSHEET_ENTRY), 0xEE);
    EXPECT_EQ(GetInterSheetPageCount(kPrinter, 1, &value), 0) << "switched off";
    EXPECT_EQ(GetInterSheetEntry(kPrinter, 1, 0, entry.data()), 0);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(entry[0], 0xEE);

    // Stays on until the end of the test, so the refusals further down come from their arguments
    // and not from the switch.
    ScopedFeatureSwitch on(kFeatureInterSheet, 1);
    BLOCK_DEFS defs;
    LoadBlockDefinitions(&defs);
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    BLOCK_SET* set = AllocBlockSet();
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->interSheet, nullptr);
    // Array index 9 is list number 10 in the lookups, which count lists from 1 but entries from 0.
    INTERSHEET_LIST& list = set->interSheet->lists[9];
    list.pageCount = 2;
    list.Mixplex = -1;
    list.tabSetting->paperSize = 9;
    list.tabSetting->tabCount = 5;
    list.tabSetting->textPosition = -3;
    list.entries[1].tray = 4096;
    list.entries[1].pageList[0] = u'7';
    ASSERT_EQ(SaveBlockSet(set, &defs, kPrinter), 1);
    // The set is saved and freed before the lookups, which get only the printer name and so must
    // find the values in the registry.
    FreeBlockSet(&set);
    FreeBlockDefinitions(&defs);

    ASSERT_EQ(GetInterSheetPageCount(kPrinter, 10, &value), 1);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(GetInterSheetMixplex(kPrinter, 10, &value), 1);
    EXPECT_EQ(value, -1);
    ASSERT_EQ(GetInterSheetTabSetting(kPrinter, 10, tab), 1);
    TAB_SETTING_DATA back;
    // Copied out rather than cast, so the DWORD buffer is not accessed through another type; the
    // entry below is handled the same way.
    std::memcpy(&back, tab, sizeof back);
    EXPECT_EQ(back.paperSize, 9);
    EXPECT_EQ(back.tabCount, 5);
    EXPECT_EQ(back.textPosition, -3);
    ASSERT_EQ(GetInterSheetEntry(kPrinter, 10, 1, entry.data()), 1);
    INTERSHEET_ENTRY read;
    std::memcpy(&read, entry.data(), sizeof read);
    EXPECT_EQ(read.tray, 4096);
    EXPECT_EQ(read.pageList[0], u'7');
    // List 1 was not touched, so its 0 shows that the change to list 10 did not spill into another
    // list.
    ASSERT_EQ(GetInterSheetPageCount(kPrinter, 1, &value), 1);
    EXPECT_EQ(value, 0);

    // Lists and entries outside the block give nothing.
    value = -7;
    // Valid lists are 1 to 10, so 0 and 11 lie just outside; valid entries are 0 to the capacity
    // less one.
    EXPECT_EQ(GetInterSheetPageCount(kPrinter, 0, &value), 0);
    EXPECT_EQ(GetInterSheetMixplex(kPrinter, 11, &value), 0);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(GetInterSheetEntry(kPrinter, 1, kInterSheetEntryCapacity, entry.data()), 0);
    EXPECT_EQ(GetInterSheetEntry(kPrinter, 1, -1, entry.data()), 0);
    EXPECT_EQ(GetInterSheetTabSetting(nullptr, 1, tab), 0);
}

// Builds a job block by hand: a WORD at 6452 holds the offset of the environment part, counted
// from the start of the block, and the devmode lies at 6460. Its DRV_EXTRA follows 220 bytes in,
// at 6680.
TEST_F(PrinterRegistryTest, JobSettingsAccessorsFindBothPrivateParts) {
    std::vector<BYTE> block(9075);
    const WORD envOffset = 7876;
    std::memcpy(&block[6452], &envOffset, 2);
    std::memcpy(&block[6460], &dm, sizeof dm);
    EXPECT_EQ(GetJobDrvExtra(block.data()), block.data() + 6680);
    EXPECT_EQ(GetJobEnvExtra(block.data()), block.data() + 7876);
    DWORD signature;
    // Reads the signature through memcpy, which needs no alignment of the address inside the byte
    // block.
    std::memcpy(&signature, GetJobEnvExtra(block.data()), 4);
    EXPECT_EQ(signature, DRV_ENV_SIGNATURE);
    // The refresh works on the job's DRV_EXTRA in place.
    block[6460 + offsetof(DRV_DEVMODE, lpOverlay)] = 3;
    RefreshPrinterRegistry(GetJobDrvExtra(block.data()));
    EXPECT_EQ(block[6460 + offsetof(DRV_DEVMODE, lpOverlay)], 1);
    EXPECT_EQ(ReadValue(Key(), u"DriverVersion").Dword(), 0x8404u);
    // The recorded offset is taken, not assumed.
    const WORD other = 7000;
    std::memcpy(&block[6452], &other, 2);
    EXPECT_EQ(GetJobEnvExtra(block.data()), block.data() + 7000);
    EXPECT_EQ(GetJobDrvExtra(nullptr), nullptr);
    EXPECT_EQ(GetJobEnvExtra(nullptr), nullptr);
}

} // namespace
