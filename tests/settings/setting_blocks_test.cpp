// The setting blocks of a printer: allocated, filled, written under the
// per-printer key of the current user and read back, both through the
// block functions and through the Windows registry functions, on an
// installed printer of the simulated machine.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/driver_services.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/support/registry_readback.h"
#include "settings/ui_param_db.h"

namespace {

// This name is spelled out a second time in kPrinterKey. The block functions and the fixture get
// the name, the readback helpers get the key, so the two literals have to change together or the
// checks look under another printer's key.
constexpr char16_t kPrinter[] = u"QR-586 Blocks";
const std::u16string kPrinterKey = settingstest::kDriverKeyPath + u"QR-586 Blocks";

// An empty sub gives the printer's key itself without a trailing backslash; otherwise one
// backslash joins the two, so Key(u"Form\\Overlays") ends in "QR-586 Blocks\Form\Overlays".
std::u16string Key(const std::u16string& sub = u"") {
    return sub.empty() ? kPrinterKey : kPrinterKey + u"\\" + sub;
}

using settingstest::Indexed;
using settingstest::KeyExists;
using settingstest::ReadValue;
using settingstest::WriteDwordValue;
using settingstest::WriteValue;
using Stored = settingstest::StoredValue;

// chars counts the terminator, so at most chars - 1 characters are copied: with 4, "ABCDE" becomes
// "ABC". The whole field is cleared first because some tests compare blocks with memcmp, where the
// rest of an older, longer text behind the terminator would count as a difference.
void SetText(WCHAR* field, int chars, const char16_t* text) {
    std::memset(field, 0, chars * sizeof(WCHAR));
    for (int i = 0; i < chars - 1 && text[i] != 0; ++i)
        field[i] = text[i];
}

// Gives each test the loaded block definitions and a set pointer that starts out null. The
// definitions are loaded after the base fixture is up and released before it goes down.
class SettingBlocksTest : public settingstest::OpenPrinterTest {
  protected:
    SettingBlocksTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        LoadBlockDefinitions(&defs);
    }
    // FreeBlockSet accepts a null set and nulls the pointer it frees, so a test may leave set
    // unallocated or free it itself without a second free happening here.
    void TearDown() override {
        FreeBlockSet(&set);
        FreeBlockDefinitions(&defs);
        OpenPrinterTest::TearDown();
    }
    // A set loaded from the registry of the printer.
    BLOCK_SET* LoadedSet() {
        // The caller owns the result: stored in set it is freed by TearDown, held in a local it
        // has to be freed by the test. The check is an EXPECT because the ASSERT macros return
        // without a value and cannot be used in a function that returns one.
        BLOCK_SET* loaded = AllocBlockSet();
        EXPECT_EQ(LoadBlockSet(loaded, &defs, kPrinter, printer), 1);
        return loaded;
    }

    BLOCK_DEFS defs{};
    // TearDown frees just the set this points to at the end, so a test that allocates more than
    // once has to free the earlier set before it assigns the next.
    BLOCK_SET* set = nullptr;
};

TEST_F(SettingBlocksTest, TheSetHoldsTheSwitchedOnBlocks) {
    set = AllocBlockSet();
    ASSERT_NE(set, nullptr);
    // These two blocks are switched off by default, so their slots stay null even though every
    // allocation succeeded. A null slot therefore means either a switched-off block or a failed
    // allocation.
    EXPECT_EQ(set->interSheet, nullptr);
    EXPECT_EQ(set->userPaper, nullptr);
    ASSERT_NE(set->form, nullptr);
    EXPECT_NE(set->form->formList, nullptr);
    EXPECT_NE(set->form->prompts, nullptr);
    ASSERT_NE(set->waterMark, nullptr);
    EXPECT_NE(set->waterMark->list, nullptr);
    ASSERT_NE(set->waterMark->current, nullptr);
    EXPECT_EQ(std::u16string(set->waterMark->current->font), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(set->waterMark->current->size, 72u);
    EXPECT_EQ(set->waterMark->current->color, 126u);
    ASSERT_NE(set->fontSub, nullptr);
    EXPECT_NE(set->fontSub->pairs, nullptr);
    EXPECT_NE(set->faxCover, nullptr);
    FreeBlockSet(&set);
    EXPECT_EQ(set, nullptr);
    FreeBlockSet(&set); // a null set is nothing to free

    // A block that cannot be allocated leaves its slot null; a set that
    // cannot be allocated is null.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    // The count starts at the FailNth call, so 1 hits the allocation of the set itself.
    EXPECT_EQ(AllocBlockSet(), nullptr);
    w32test::FailNth(w32test::Fault::Alloc, 2); // the form block, the first after the set
    set = AllocBlockSet();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->form, nullptr);
    // One failure does not end the allocation of the set: the form block is missing, yet the
    // blocks after it are still made. Code that uses a set has to check each slot for itself.
    EXPECT_NE(set->waterMark, nullptr);
}

TEST_F(SettingBlocksTest, DefaultsAreWrittenUnderThePrinterKey) {
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);

    // Watermarks: sixteen built-in entries.
    EXPECT_EQ(ReadValue(Key(u"WaterMark"), u"WMarkListNum").type, static_cast<DWORD>(REG_DWORD));
    // The count is stored beside the entries, and the entry keys are numbered from 0. Sixteen
    // entries are thus WMarkListData0 to WMarkListData15, and WMarkListData16 is the first key
    // that must be absent.
    EXPECT_EQ(ReadValue(Key(u"WaterMark"), u"WMarkListNum").Dword(), 16u);
    for (int j = 0; j < 16; ++j) {
        std::u16string entry = Key(Indexed(u"WaterMark\\WMarkListData", j));
        SCOPED_TRACE(j);
        EXPECT_EQ(ReadValue(entry, u"Watermark Font").type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(ReadValue(entry, u"Watermark Font").Text(), u"ＭＳ Ｐゴシック");
        EXPECT_EQ(ReadValue(entry, u"Watermark Size").Dword(), 72u);
        EXPECT_EQ(ReadValue(entry, u"Watermark Style").Dword(), 1u);
        EXPECT_EQ(ReadValue(entry, u"Watermark Color(Thickness)").Dword(), 126u);
        EXPECT_EQ(ReadValue(entry, u"Watermark Center(Y)").type, static_cast<DWORD>(REG_DWORD));
    }
    EXPECT_EQ(ReadValue(Key(u"WaterMark\\WMarkListData0"), u"Watermark String").Text(), u"");
    EXPECT_FALSE(KeyExists(Key(u"WaterMark\\WMarkListData16")));

    // Overlay forms: Caption1 is never stored; no registered form.
    const std::u16string overlays = Key(u"Form\\Overlays");
    // ReadValue reports type 0 for a value that is not there, which is how this file tests for
    // absence. An empty text that was stored still has the type REG_SZ.
    EXPECT_EQ(ReadValue(overlays, u"Caption1").type, 0u);
    EXPECT_EQ(ReadValue(overlays, u"Caption2").type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadValue(overlays, u"Caption3").type, static_cast<DWORD>(REG_SZ));
    // The failure message narrows the six ASCII characters of the value name to char, since a
    // narrow stream does not print char16_t text.
    for (const char16_t* style : {u"Style1", u"Style2", u"Style3"})
        EXPECT_EQ(ReadValue(overlays, style).Dword(), 4132u) << std::string(style, style + 6);
    EXPECT_EQ(ReadValue(overlays, u"Message1").type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadValue(overlays, u"CreateFileName").Text(), u"");
    EXPECT_EQ(ReadValue(Key(u"Form\\Overlay File"), u"FormListNum").Dword(), 0u);
    EXPECT_EQ(ReadValue(Key(u"Form\\Overlay File"), u"0").type, 0u);

    // Font substitution: the 32 built-in pairs.
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl"), u"FontSubTblNum").Dword(), 32u);
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl\\TTFont List"), u"TTFaceName0").Text(), u"ＭＳ Ｐ明朝");
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl\\DevFont List"), u"DevFaceName0").Text(), u"HGP明朝L");
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl\\DevFont List"), u"DevFaceName31").Text(), u"Wingdings");
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl\\TTFont List"), u"TTFaceName32").type, 0u);

    // Fax cover sheet.
    const std::u16string fax = Key(u"Fax Cover Sheet");
    EXPECT_EQ(ReadValue(fax, u"Pagenum").Dword(), 1u);
    EXPECT_EQ(ReadValue(fax, u"Style").Dword(), 1u);
    EXPECT_EQ(ReadValue(fax, u"FCSPaper").Dword(), 5u);
    EXPECT_EQ(ReadValue(fax, u"Zoom").Dword(), 100u);
    EXPECT_EQ(ReadValue(fax, u"X position").Dword(), 0u);
    EXPECT_EQ(ReadValue(fax, u"Sender Email").Text(), u"");
    // The comment text and its line count live in a subkey of the cover-sheet key, not beside the
    // other fax values.
    EXPECT_EQ(ReadValue(fax + u"\\Comment", u"LineNum").Dword(), 0u);
    EXPECT_EQ(ReadValue(fax + u"\\Comment", u"Text").type, static_cast<DWORD>(REG_SZ));

    // The switched-off blocks leave no trace.
    EXPECT_FALSE(KeyExists(Key(u"InterSheet")));
    // UDPaper1 would be a value directly under the printer's key, so its absence is checked on the
    // value; the inserted sheets would have a key of their own.
    EXPECT_EQ(ReadValue(Key(), u"UDPaper1").type, 0u);

    // Read back into a set.
    set = LoadedSet();
    EXPECT_EQ(set->waterMark->WMarkListNum, 16);
    EXPECT_EQ(set->waterMark->list[15].size, 72u);
    EXPECT_EQ(std::u16string(set->waterMark->list[15].font), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(set->fontSub->FontSubTblNum, 32);
    EXPECT_EQ(std::u16string(set->fontSub->pairs[12].deviceFace), u"Courier");
    EXPECT_EQ(set->form->prompts[2].style, 4132u);
    EXPECT_EQ(set->faxCover->Zoom, 100u);
}

// Starts from the stored defaults, edits one set, saves it and loads the registry into a second
// set. The first set stays alive as the reference for the comparisons.
TEST_F(SettingBlocksTest, EditedBlocksRoundTrip) {
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    set = LoadedSet();
    WATERMARK_BLOCK* wm = set->waterMark;
    // Lowering the count from 16 to 3 makes index 2 the last one in use, which is why the edits
    // below go to list[2].
    wm->WMarkListNum = 3;
    SetText(wm->list[2].text, kWatermarkTextChars, u"社外秘");
    wm->list[2].angle = -450;
    wm->list[2].centerX = 120;
    FORM_BLOCK* form = set->form;
    form->FormListNum = 2;
    SetText(form->formList[0], kFormPathChars, u"C:\\forms\\a.vfo");
    SetText(form->formList[1], kFormPathChars, u"C:\\forms\\b.vfo");
    // With a count of 2 the last stored index is 1. This text lies in the array but beyond the
    // count, and must reach neither the registry nor the loaded set.
    SetText(form->formList[2], kFormPathChars, u"never stored");
    SetText(form->PrintFileName, kFormPathChars, u"C:\\forms\\b.vfo");
    FONTSUB_BLOCK* fs = set->fontSub;
    fs->FontSubTblNum = 2;
    fs->Index = 1;
    SetText(fs->pairs[1].trueTypeFace, kFaceChars, u"Arial");
    SetText(fs->pairs[1].deviceFace, kFaceChars, u"Helvetica");
    FAXCOVER_BLOCK* fax = set->faxCover;
    SetText(fax->SenderEmail, kFaxCoverFieldChars, u"a@example.com");
    SetText(fax->Text, 641, u"一行目\r\n二行目");
    fax->LineNum = 2;
    fax->Style = 4;
    ASSERT_EQ(SaveBlockSet(set, &defs, kPrinter), 1);

    // -450 is stored as its 32-bit two's complement: 0x100000000 - 0x1C2 = 0xFFFFFE3E.
    EXPECT_EQ(ReadValue(Key(u"WaterMark\\WMarkListData2"), u"Watermark Angle").Dword(), 0xFFFFFE3Eu);
    EXPECT_EQ(ReadValue(Key(u"FontSubTbl\\TTFont List"), u"TTFaceName1").type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(ReadValue(Key(u"Form\\Overlay File"), u"1").Text(), u"C:\\forms\\b.vfo");
    EXPECT_EQ(ReadValue(Key(u"Form\\Overlay File"), u"2").type, 0u);

    BLOCK_SET* loaded = LoadedSet();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->waterMark->WMarkListNum, 3);
    // Comparing the raw entries covers all of their fields at once, including the characters
    // behind each terminator. It stops after 3 entries because those beyond the count are not
    // loaded.
    EXPECT_EQ(std::memcmp(loaded->waterMark->list, wm->list, 3 * sizeof(WATERMARK_ENTRY)), 0);
    EXPECT_EQ(loaded->waterMark->list[2].angle, -450);
    // Entries beyond the count are not read.
    EXPECT_EQ(loaded->waterMark->list[3].size, 0u);
    EXPECT_EQ(loaded->form->FormListNum, 2);
    EXPECT_EQ(std::u16string(loaded->form->formList[1]), u"C:\\forms\\b.vfo");
    EXPECT_EQ(loaded->form->formList[2][0], 0);
    EXPECT_EQ(std::u16string(loaded->form->PrintFileName), u"C:\\forms\\b.vfo");
    EXPECT_EQ(loaded->fontSub->FontSubTblNum, 2);
    EXPECT_EQ(loaded->fontSub->Index, 1);
    EXPECT_EQ(std::u16string(loaded->fontSub->pairs[1].deviceFace), u"Helvetica");
    EXPECT_EQ(loaded->fontSub->pairs[2].trueTypeFace[0], 0);
    EXPECT_EQ(std::memcmp(loaded->faxCover, fax, sizeof(FAXCOVER_BLOCK)), 0);
    FreeBlockSet(&loaded);
}

TEST_F(SettingBlocksTest, NumbersAreWrittenAsDwordsOfTheirWidth) {
    const std::u16string path = Key(u"Numbers");
    // Writing an item does not create its key, as the end of this test shows, so a first value is
    // stored here to bring the key into being.
    WriteValue(path, u"seed", REG_DWORD, "\0\0\0\0", 4);
    // The item bytes are little-endian, and the 0xAA bytes lie outside the item's width and must
    // not reach the stored DWORD. The same bytes FF FF give 0x0000FFFF as unsigned and 0xFFFFFFFF
    // as signed 16 bits; 80 00 is 0x0080 with a clear sign bit, so it stays 0x00000080.
    struct Case {
        SHORT code;
        BYTE item[4];
        DWORD stored;
    } cases[] = {
        {kWidthU8, {0xFF, 0xAA, 0xAA, 0xAA}, 0x000000FF},  {kWidthU16, {0xFF, 0xFF, 0xAA, 0xAA}, 0x0000FFFF},
        {kWidthI16, {0xFF, 0xFF, 0xAA, 0xAA}, 0xFFFFFFFF}, {kWidthI16, {0x80, 0x00, 0xAA, 0xAA}, 0x00000080},
        {kWidthI32, {0x3E, 0xFE, 0xFF, 0xFF}, 0xFFFFFE3E}, {kWidthU32, {1, 2, 3, 4}, 0x04030201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        BYTE item[4];
        std::memcpy(item, c.item, 4);
        // The size argument is 4 in every case, so it is the width code that decides how many
        // bytes are taken from the item and, on reading, how many are changed.
        ASSERT_EQ(ReadWriteRegistryItem(path.c_str(), u"v", item, c.code, 4, kSerializeWrite), 1);
        Stored s = ReadValue(path, u"v");
        EXPECT_EQ(s.type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(s.Dword(), c.stored);
        // Read back: only the item's own bytes change.
        BYTE back[4] = {0x55, 0x55, 0x55, 0x55};
        ASSERT_EQ(ReadWriteRegistryItem(path.c_str(), u"v", back, c.code, 4, kSerializeRead), 1);
        int width = c.code == kWidthU8 ? 1 : (c.code == kWidthU16 || c.code == kWidthI16) ? 2 : 4;
        EXPECT_EQ(std::memcmp(back, c.item, width), 0);
        // The bytes after the item keep their 0x55. In a block they would belong to the next
        // field, which a read of the full DWORD would overwrite.
        for (int b = width; b < 4; ++b)
            EXPECT_EQ(back[b], 0x55);
    }
    BYTE item[4] = {};
    // Width code 3 and a null item are refused with 0, whereas 7 in place of the direction still
    // returns 1.
    EXPECT_EQ(ReadWriteRegistryItem(path.c_str(), u"v", item, 3, 4, kSerializeWrite), 0);
    EXPECT_EQ(ReadWriteRegistryItem(path.c_str(), u"v", nullptr, kWidthU32, 4, kSerializeWrite), 0);
    EXPECT_EQ(ReadWriteRegistryItem(path.c_str(), u"v", item, kWidthU32, 4, 7), 1);
    // A value under a key that does not exist is not written, and the key is not made.
    EXPECT_EQ(ReadWriteRegistryItem(Key(u"Missing").c_str(), u"v", item, kWidthU32, 4, kSerializeWrite), 0);
    EXPECT_FALSE(KeyExists(Key(u"Missing")));
}

TEST_F(SettingBlocksTest, ValuesOfAnotherFormLeaveTheItemUnchanged) {
    const std::u16string path = Key(u"Odd");
    const BYTE three[3] = {1, 2, 3};
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::u16string longText(80, u'x');
    WriteValue(path, u"short", REG_BINARY, three, 3);
    WriteValue(path, u"long", REG_BINARY, eight, 8);
    // 80 characters and the terminator make 162 bytes, well over the 64 bytes of the item that is
    // to receive them.
    WriteValue(path, u"text80", REG_SZ, longText.c_str(), (80 + 1) * 2);
    struct Case {
        const char16_t* value;
        SHORT code;
        LONG size;
    } cases[] = {
        {u"absent", kWidthU32, 4},                               // no value at all
        {u"short", kWidthU32, 4},                                // fewer bytes than a DWORD
        {u"long", kWidthU16, 2},                                 // more bytes than a DWORD
        {u"short", kWidthBytes, 8},                              // raw bytes of another size
        {u"long", kWidthBytes, 4},  {u"text80", kWidthText, 64}, // a text longer than the item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value, c.value + std::char_traits<char16_t>::length(c.value)));
        // The buffer is as large as the largest item of the cases, and all of it is checked each
        // time, so a partial write and a write past a smaller item both show up.
        BYTE item[64];
        std::memset(item, 0x5A, sizeof item);
        EXPECT_EQ(ReadWriteRegistryItem(path.c_str(), c.value, item, c.code, c.size, kSerializeRead), 0);
        for (BYTE b : item)
            ASSERT_EQ(b, 0x5A);
    }

    // A stored text without a terminator is read terminated inside the item.
    const char16_t bare[4] = {u'A', u'B', u'C', u'D'};
    // The value is stored as REG_BINARY and still read as text. Its 8 bytes fill the item of four
    // characters exactly, so the last character, D, gives way to the terminator.
    WriteValue(path, u"bare", REG_BINARY, bare, sizeof bare);
    WCHAR text[4];
    std::memset(text, 0x5A, sizeof text);
    ASSERT_EQ(ReadWriteRegistryItem(path.c_str(), u"bare", text, kWidthText, sizeof text, kSerializeRead), 1);
    EXPECT_EQ(std::u16string(text), u"ABC");

    // A text that fills its item without a terminator is written without its
    // last character, so that it reads back into the same item.
    WCHAR full[4] = {u'W', u'X', u'Y', u'Z'};
    ASSERT_EQ(ReadWriteRegistryItem(path.c_str(), u"full", full, kWidthText, sizeof full, kSerializeWrite),
              1);
    Stored stored = ReadValue(path, u"full");
    // The 8 bytes are W, X, Y and the terminator, two bytes each. Had Z been stored with a
    // terminator behind it, the value would take 10 bytes and be too long for the item on the next
    // read.
    EXPECT_EQ(stored.data.size(), 8u);
    EXPECT_EQ(stored.Text(), u"WXY");

    // Through a block: a missing "Sender Email" keeps the field.
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    HKEY fax;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, Key(u"Fax Cover Sheet").c_str(), 0, KEY_ALL_ACCESS, &fax),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueW(fax, u"Sender Email"), ERROR_SUCCESS);
    DWORD wrongSize = 7;
    // Just 2 of the 4 bytes are stored, which is too short for a DWORD item, so Zoom must be
    // treated like a value that cannot be read.
    ASSERT_EQ(RegSetValueExW(fax, u"Zoom", 0, REG_BINARY, reinterpret_cast<BYTE*>(&wrongSize), 2),
              ERROR_SUCCESS);
    RegCloseKey(fax);
    set = AllocBlockSet();
    // The fields are filled before the load so that an untouched field can be told from one that
    // was read. The load still returns 1 with two unreadable items, and FCSPaper shows that the
    // other values of the block are read all the same.
    SetText(set->faxCover->SenderEmail, kFaxCoverFieldChars, u"kept@example.com");
    set->faxCover->Zoom = 150;
    ASSERT_EQ(LoadBlockSet(set, &defs, kPrinter, printer), 1);
    EXPECT_EQ(std::u16string(set->faxCover->SenderEmail), u"kept@example.com");
    EXPECT_EQ(set->faxCover->Zoom, 150u);
    EXPECT_EQ(set->faxCover->FCSPaper, 5u);
}

TEST_F(SettingBlocksTest, StoredCountsNeverReachBeyondTheArrays) {
    // Counts larger than the blocks' arrays, with values stored for the last
    // entry that fits and for the first that does not.
    WriteDwordValue(Key(u"WaterMark"), u"WMarkListNum", 60);
    WriteDwordValue(Key(u"WaterMark\\WMarkListData50"), u"Watermark Size", 99);
    WriteDwordValue(Key(u"WaterMark\\WMarkListData51"), u"Watermark Size", 77);
    WriteDwordValue(Key(u"Form\\Overlay File"), u"FormListNum", 1000);
    WriteValue(Key(u"Form\\Overlay File"), u"99", REG_SZ, u"last.vfo", 18);
    WriteValue(Key(u"Form\\Overlay File"), u"100", REG_SZ, u"beyond.vfo", 22);
    WriteDwordValue(Key(u"FontSubTbl"), u"FontSubTblNum", 0xFFFF);
    WriteValue(Key(u"FontSubTbl\\TTFont List"), u"TTFaceName0", REG_SZ, u"Arial", 12);

    set = LoadedSet();
    // The count in the set is itself cut down to the capacity, so later loops over it stay inside
    // the array as well.
    EXPECT_EQ(set->waterMark->WMarkListNum, kWatermarkCapacity);
    EXPECT_EQ(set->waterMark->list[50].size, 99u);
    EXPECT_EQ(set->form->FormListNum, kFormListCapacity);
    EXPECT_EQ(std::u16string(set->form->formList[99]), u"last.vfo");
    // 0xFFFF is a count of -1 for the signed count item: no pairs are read.
    EXPECT_EQ(set->fontSub->pairs[0].trueTypeFace[0], 0);

    // Item 12 is the count, WMarkListNum. The last index is the count minus one: 51 gives 50, and
    // 0 gives -1, which stands for no entry at all.
    EXPECT_EQ(GetArrayLastIndex(13, 12, 0, 0, set, &defs.blocks[kSlotWaterMark]), 50);
    set->waterMark->WMarkListNum = 0;
    EXPECT_EQ(GetArrayLastIndex(13, 12, 0, 0, set, &defs.blocks[kSlotWaterMark]), -1);
    // A count item that cannot be read processes index 0 alone.
    EXPECT_EQ(GetArrayLastIndex(13, 77, 0, 0, set, &defs.blocks[kSlotWaterMark]), 0);
    // The describe functions refuse entries outside their arrays.
    EXPECT_EQ(DescribeWatermarkItem(21, 51, nullptr, nullptr, nullptr, set->waterMark), 0);
    EXPECT_EQ(DescribeFormItem(10, 100, 99, nullptr, nullptr, nullptr, set->form), 0);
    EXPECT_EQ(DescribeFontSubItem(34, -1, nullptr, nullptr, nullptr, set->fontSub), 0);
}

TEST_F(SettingBlocksTest, StoredNegativeCountsLoadAsEmptyLists) {
    struct Case {
        const char* what;
        DWORD stored;
    };
    // The count items are signed 16-bit numbers, so just the low half of the stored DWORD matters:
    // 0xFFFFFFFF and 0xFFFF both become -1, and 0x8000 becomes -32768. All of them must end up as
    // 0 in the set.
    const Case cases[] = {{"-1", 0xFFFFFFFF}, {"-1 in 16 bits", 0xFFFF}, {"lowest", 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDwordValue(Key(u"WaterMark"), u"WMarkListNum", c.stored);
        WriteDwordValue(Key(u"Form\\Overlay File"), u"FormListNum", c.stored);
        WriteDwordValue(Key(u"FontSubTbl"), u"FontSubTblNum", c.stored);
        set = LoadedSet();
        EXPECT_EQ(set->waterMark->WMarkListNum, 0);
        EXPECT_EQ(set->form->FormListNum, 0);
        EXPECT_EQ(set->fontSub->FontSubTblNum, 0);
        // The next pass assigns set again, so this one has to be freed here.
        FreeBlockSet(&set);
    }
}

TEST_F(SettingBlocksTest, KeyRowsAreNeverReadAsValues) {
    // Values named like the keys of the block and its "Overlay File" section
    // would otherwise be read over the block's own pointers.
    const BYTE junk[1576] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    WriteValue(Key(), u"Form", REG_BINARY, junk, sizeof junk);
    WriteValue(Key(u"Form"), u"Overlay File", REG_BINARY, junk, 8);
    // A raw-byte read refuses a value of another size, so the junk has exactly the size of the
    // block; otherwise the read would fail for that reason and prove nothing. The size must also
    // stay within the 1576 bytes of junk.
    WriteValue(Key(), u"WaterMark", REG_BINARY, junk, sizeof(WATERMARK_BLOCK));
    set = AllocBlockSet();
    // The buffer addresses are taken before the load, because afterwards an overwritten pointer
    // could not be recognised.
    FORM_PATH* list = set->form->formList;
    WATERMARK_ENTRY* entries = set->waterMark->list;
    ASSERT_EQ(LoadBlockSet(set, &defs, kPrinter, printer), 1);
    EXPECT_EQ(set->form->formList, list);
    EXPECT_EQ(set->waterMark->list, entries);
}

TEST_F(SettingBlocksTest, SwitchedOffBlocksDoNothingAndSucceed) {
    {
        ScopedFeatureSwitch off(kFeatureWaterMark, 0);
        EXPECT_EQ(IsBlockEnabled(kBlockWaterMark), 0u);
        EXPECT_EQ(AllocWatermarkBlock(), nullptr);
        // Null arguments work here because a switched-off block returns 1 without using them.
        // Success thus means that there was nothing to do, not that a block was loaded.
        EXPECT_EQ(LoadWatermarkBlock(nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(SaveWatermarkBlock(nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(WriteWatermarkDefaults(nullptr, nullptr), 1);
        // The variable holds its own address as a marker that is known and not null, so that any
        // write through the out parameter would be noticed.
        void* address = &address;
        EXPECT_EQ(DescribeWatermarkItem(21, 0, &address, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(address, &address); // nothing reported
        BLOCK_DEFS offDefs;
        LoadBlockDefinitions(&offDefs);
        // With no rows in its definition the block is passed over by the functions that work
        // through the definitions, so the write below makes no WaterMark key.
        EXPECT_EQ(offDefs.blocks[kSlotWaterMark].count, 0);
        set = AllocBlockSet();
        EXPECT_EQ(set->waterMark, nullptr);
        ASSERT_EQ(WriteBlockSetDefaults(&offDefs, kPrinter), 1);
        EXPECT_EQ(LoadBlockSet(set, &offDefs, kPrinter, printer), 1);
        FreeBlockSet(&set);
        FreeBlockDefinitions(&offDefs);
    }
    EXPECT_FALSE(KeyExists(Key(u"WaterMark")));
    // The Form key shows that the defaults really were written and that the missing WaterMark key
    // is not the result of a write that did nothing.
    EXPECT_TRUE(KeyExists(Key(u"Form")));
    // The shipped switches: no inserted-sheet block anywhere.
    EXPECT_EQ(AllocInterSheetBlock(), nullptr);
    EXPECT_EQ(defs.blocks[kSlotInterSheet].first, nullptr);
    EXPECT_FALSE(KeyExists(Key(u"InterSheet")));
    EXPECT_EQ(LoadInterSheetBlock(nullptr, nullptr, nullptr), 1);
}

TEST_F(SettingBlocksTest, InsertedSheetListsWorkOnceSwitchedOn) {
    ScopedFeatureSwitch on(kFeatureInterSheet, 1);
    BLOCK_DEFS onDefs;
    LoadBlockDefinitions(&onDefs);
    ASSERT_EQ(onDefs.blocks[kSlotInterSheet].count, 33);
    ASSERT_EQ(WriteBlockSetDefaults(&onDefs, kPrinter), 1);
    for (int n = 1; n <= 10; ++n) {
        // The registry names count from 1 but the array from 0, so lists[3] is stored under
        // InterSheetList4.
        std::u16string list = Key(Indexed(u"InterSheet\\InterSheetList", n));
        SCOPED_TRACE(n);
        EXPECT_EQ(ReadValue(list, u"ISPageListNum").type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(ReadValue(list, u"TabSettingData").data.size(), sizeof(TAB_SETTING_DATA));
        // The defaults hold no pages, so a list has its count and tab setting but no entry values.
        EXPECT_EQ(ReadValue(list, u"ISPageListData0").type, 0u);
    }

    set = AllocBlockSet();
    ASSERT_NE(set->interSheet, nullptr);
    INTERSHEET_LIST& list = set->interSheet->lists[3];
    list.pageCount = 2;
    SetText(list.name, 17, u"章");
    SetText(list.entries[1].pageList, 129, u"2,4,6-10");
    list.entries[1].type = 3;
    list.entries[1].tray = 4096;
    list.entries[1].enabled = 1;
    list.tabText->fontSize = 12;
    ASSERT_EQ(SaveBlockSet(set, &onDefs, kPrinter), 1);
    Stored entry = ReadValue(Key(u"InterSheet\\InterSheetList4"), u"ISPageListData1");
    EXPECT_EQ(entry.type, static_cast<DWORD>(REG_BINARY));
    ASSERT_EQ(entry.data.size(), sizeof(INTERSHEET_ENTRY));
    // An entry is stored as the raw bytes of its structure. The page list takes 129 * 2 = 258
    // bytes, so type follows at offset 258, and enabled is found at 262. Changing the structure
    // would change what is stored in the registry.
    EXPECT_EQ(entry.data[258], 3);
    EXPECT_EQ(entry.data[262], 1);
    EXPECT_EQ(ReadValue(Key(u"InterSheet\\InterSheetList4"), u"ISPageListData2").type, 0u);

    BLOCK_SET* loaded = AllocBlockSet();
    ASSERT_EQ(LoadBlockSet(loaded, &onDefs, kPrinter, printer), 1);
    const INTERSHEET_LIST& back = loaded->interSheet->lists[3];
    EXPECT_EQ(back.pageCount, 2);
    EXPECT_EQ(std::u16string(back.name), u"章");
    EXPECT_EQ(std::memcmp(back.entries, list.entries, 2 * sizeof(INTERSHEET_ENTRY)), 0);
    EXPECT_EQ(back.tabText->fontSize, 12);

    // A copy keeps the destination's buffers.
    INTERSHEET_ENTRY* entries = back.entries;
    // This edit comes after the save and the load, so the 7 can reach the other set through
    // CopyBlockSet alone.
    list.entries[0].tray = 7;
    CopyBlockSet(loaded, set);
    EXPECT_EQ(loaded->interSheet->lists[3].entries, entries);
    EXPECT_EQ(entries[0].tray, 7);
    FreeBlockSet(&loaded);
    // The set is freed while the switch is still on. TearDown runs after the scoped switch has
    // ended, and then finds a null set.
    FreeBlockSet(&set);
    FreeBlockDefinitions(&onDefs);
}

TEST_F(SettingBlocksTest, CopyKeepsTheDestinationsBuffers) {
    // The functions that fill in the defaults are called directly here, so the test loads the
    // resource library before them and frees it at the end.
    LoadResLibrary();
    set = AllocBlockSet();
    SetWatermarkDefaults(set->waterMark);
    SetFontSubDefaults(set->fontSub);
    SetFormDefaults(set->form);
    SetText(set->form->formList[5], kFormPathChars, u"x.vfo");
    BLOCK_SET* other = AllocBlockSet();
    WATERMARK_ENTRY* list = other->waterMark->list;
    FONT_PAIR* pairs = other->fontSub->pairs;
    FORM_PATH* forms = other->form->formList;
    CopyBlockSet(other, set);
    EXPECT_EQ(other->waterMark->list, list);
    EXPECT_EQ(other->fontSub->pairs, pairs);
    EXPECT_EQ(other->form->formList, forms);
    EXPECT_EQ(other->waterMark->WMarkListNum, 16);
    // The comparison runs over the full capacity, not just the 16 entries in use. In the same way
    // the form path at index 5 is copied although no form count was raised to cover it.
    EXPECT_EQ(std::memcmp(list, set->waterMark->list, kWatermarkCapacity * sizeof(WATERMARK_ENTRY)), 0);
    EXPECT_EQ(other->fontSub->FontSubTblNum, 32);
    EXPECT_EQ(std::u16string(forms[5]), u"x.vfo");
    FreeBlockSet(&other);
    FreeResLibrary();
}

TEST_F(SettingBlocksTest, InsertedSheetBlocksCopyIntoTheirOwnBuffersAndAllocateWhole) {
    ScopedFeatureSwitch on(kFeatureInterSheet, 1);
    INTERSHEET_BLOCK* source = AllocInterSheetBlock();
    INTERSHEET_BLOCK* target = AllocInterSheetBlock();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    INTERSHEET_LIST& from = source->lists[3];
    // The list gets a different mark in its plain fields and in each of its buffers, so a buffer
    // that the copy leaves out is noticed. The target's addresses are taken before the copy to
    // show that contents are copied and pointers are not.
    from.pageCount = 2;
    from.Mixplex = 1;
    from.entries[1].type = 5;
    from.tabSetting->tabCount = 7;
    from.tabText->fontSize = 14;
    from.editRecord[260] = 9;
    INTERSHEET_ENTRY* entry = &target->lists[3].entries[1];
    TAB_SETTING_DATA* tab = target->lists[3].tabSetting;
    CopyInterSheetBlock(target, source);
    EXPECT_EQ(&target->lists[3].entries[1], entry);
    EXPECT_EQ(target->lists[3].tabSetting, tab);
    EXPECT_EQ(entry->type, 5);
    EXPECT_EQ(tab->tabCount, 7);
    EXPECT_EQ(target->lists[3].tabText->fontSize, 14);
    EXPECT_EQ(target->lists[3].editRecord[260], 9);
    EXPECT_EQ(target->lists[3].pageCount, 2);
    EXPECT_EQ(target->lists[3].Mixplex, 1);
    // A side without its buffer is left alone.
    CopyInterSheetEntries(nullptr, source->lists[0].entries);
    CopyTabSettingData(target->lists[0].tabSetting, nullptr);
    FreeInterSheetBlock(&source);
    FreeInterSheetBlock(&target);
    EXPECT_EQ(source, nullptr);

    // Allocations: the block head, the list array, then per list its
    // entries, tab setting, tab text and edit record.
    w32test::FailNth(w32test::Fault::Alloc, 6);
    INTERSHEET_BLOCK* tolerated = AllocInterSheetBlock();
    ASSERT_NE(tolerated, nullptr) << "a missing edit record is tolerated";
    EXPECT_EQ(tolerated->lists[0].editRecord, nullptr);
    EXPECT_NE(tolerated->lists[1].editRecord, nullptr);
    FreeInterSheetBlock(&tolerated);
    // 1 is the block head, 2 the list array and 3 the entries of the first list. At four
    // allocations a list, the third list starts at 11, so 12 is its tab setting. A failure at any
    // of these gives up the whole block, including the lists already made.
    for (int n : {1, 2, 3, 12}) {
        w32test::FailNth(w32test::Fault::Alloc, n);
        EXPECT_EQ(AllocInterSheetBlock(), nullptr) << n;
    }
}

TEST_F(SettingBlocksTest, PurgeKeepsOnlyTheProfileBookModeAndPhoneList) {
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    for (const char16_t* kept : {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"})
        WriteDwordValue(Key(kept), u"x", 1);
    // A key that belongs to no block has to go as well. It is nested because RegDeleteKeyW does
    // not delete a key that still has subkeys, so the purge must work from the innermost key
    // outwards.
    WriteDwordValue(Key(u"Other\\Deep\\Deeper"), u"x", 1);
    ASSERT_EQ(PurgePrinterSubkeys(&defs, kPrinter), 1);
    for (const char16_t* kept : {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"})
        EXPECT_TRUE(KeyExists(Key(kept)));
    for (const char16_t* gone : {u"WaterMark", u"Form", u"FontSubTbl", u"Fax Cover Sheet", u"Other"})
        EXPECT_FALSE(KeyExists(Key(gone)));
    EXPECT_EQ(PurgePrinterSubkeys(nullptr, kPrinter), 0);
    EXPECT_EQ(PurgePrinterSubkeys(&defs, nullptr), 0);
}

// The records of a fax job's temporary files share the cover-sheet key: the
// block goes, the records stay for the end of their document.
TEST_F(SettingBlocksTest, PurgeKeepsTheFaxTemporaryFileRecords) {
    ASSERT_EQ(WriteBlockSetDefaults(&defs, kPrinter), 1);
    WriteCoverTempCount(kPrinter, 2);
    WriteCoverTempName(kPrinter, 0, u"C:\\Temp\\vfc1.tmp");
    WriteCoverTempName(kPrinter, 1, u"C:\\Temp\\vfj2.tmp");
    ASSERT_EQ(PurgePrinterSubkeys(&defs, kPrinter), 1);

    EXPECT_EQ(ReadCoverTempCount(kPrinter, 0), 2u);
    WCHAR name[MAX_PATH] = {};
    ReadCoverTempName(kPrinter, 1, name);
    EXPECT_EQ(std::u16string(name), u"C:\\Temp\\vfj2.tmp");
    const std::u16string fax = Key(u"Fax Cover Sheet");
    // Without such records the purge removes the whole cover-sheet key, as the test before this
    // one checks. Here the key must stay for the records, so the block's own values and its
    // Comment subkey have to be gone from inside it.
    EXPECT_EQ(ReadValue(fax, u"Zoom").type, 0u) << "the block's values are gone";
    EXPECT_FALSE(KeyExists(fax + u"\\Comment"));
}

TEST_F(SettingBlocksTest, DefaultsSnapshotHoldsEachItemsDefault) {
    set = AllocBlockSet();
    BYTE* snapshot = CreateBlockDefaultsSnapshot(set, &defs);
    ASSERT_NE(snapshot, nullptr);
    // Looks an item up by its id and passes on its index, which is its distance from the start of
    // defs.items. The entry's address is used only while the snapshot still exists.
    auto entryOf = [&](WORD itemId) {
        SNAPSHOT_ENTRY entry{};
        BLOCK_ITEM* item = FindBlockItem(&defs, itemId);
        EXPECT_NE(item, nullptr);
        EXPECT_EQ(GetBlockSnapshotEntry(&defs, item - defs.items, &entry, snapshot), 1);
        return entry;
    };
    DWORD u32;
    // The values are copied out with memcpy, so nothing depends on how they are aligned in the
    // snapshot.
    std::memcpy(&u32, entryOf(21).address, 4); // Watermark Size
    EXPECT_EQ(u32, 72u);
    std::memcpy(&u32, entryOf(7).address, 4); // Style%d of the prompts
    EXPECT_EQ(u32, 4132u);
    std::memcpy(&u32, entryOf(87).address, 4); // fax Zoom
    EXPECT_EQ(u32, 100u);
    SHORT i16;
    std::memcpy(&i16, entryOf(12).address, 2); // WMarkListNum
    // The snapshot holds the default of the count item alone, which is 1. The 16 found in the
    // registry tests comes from writing the whole list of built-in watermarks, so the two numbers
    // are not meant to match.
    EXPECT_EQ(i16, 1);
    const WCHAR* font = static_cast<const WCHAR*>(entryOf(17).address);
    EXPECT_EQ(std::u16string(font), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(font[kWatermarkFontChars - 1], 0);
    // Rows without a default or without a description have no entry.
    EXPECT_EQ(entryOf(11).hasEntry, 0u);
    EXPECT_EQ(entryOf(11).address, nullptr);
    EXPECT_EQ(entryOf(90).hasEntry, 0u);
    // Valid indices end at total - 1, so total itself is refused with 0.
    EXPECT_EQ(GetBlockSnapshotEntry(&defs, defs.total, nullptr, snapshot), 0);
    FreeLockedBlock(snapshot);
}

} // namespace
