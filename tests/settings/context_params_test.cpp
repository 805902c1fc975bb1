// Parameter access of a UI context: the list layout, the rebase of the list
// pointers, reads and writes by parameter id, the defaults snapshot,
// duplicates copied back, and the context's blocks under the printer key.
// The context is built the way context creation builds it, on an installed
// printer with the option library open.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>

#include "settings/driver_services.h"
#include "settings/param_descriptors.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "settings/ui_param_db.h"
#include "settings/support/registry_readback.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586 Context";
const std::u16string kPrinterKey =
    u"Software\\TESSALY VARROW\\TVPDL2 V\\TESSALY VARROW QR-586J\\QR-586 Context";

using settingstest::KeyExists;

// A context laid out, allocated and rebased as context creation does it,
// with its blocks; the lists are left for the test to fill.
UI_CONTEXT* MakeContext(OPTION_LIB lib, HANDLE printer) {
    UI_CONTEXT* context = AllocateUiContext(lib, nullptr, printer);
    if (context == nullptr) return nullptr;
    // Copies the terminator too: 15 characters, 30 bytes, into the 64-byte name buffer of the
    // attached area. The write goes through a rebased pointer, so it has to follow the allocation.
    std::memcpy(context->lpShortPrinterName, kPrinter, sizeof kPrinter);
    context->pBlockSet = AllocBlockSet();
    return context;
}

// Takes the address of the pointer so that it can clear it, and does nothing for a context that
// was never made. The parts go first and the context block last, because their addresses are read
// from the context.
void DestroyContext(UI_CONTEXT** holder) {
    UI_CONTEXT* context = *holder;
    if (context == nullptr) return;
    FreeBlockSet(&context->pBlockSet);
    // These tables are shared with duplicates, which keep the same pParamEntries and
    // BlockDefs.items. A duplicate therefore goes to FreeContextCopy; passing it here as well as
    // its source would release the tables twice.
    FreeParameterDatabase(&context->pParamEntries, &context->BlockDefs, &context->pKeyEntries);
    FreeGlobalBuffer(reinterpret_cast<void**>(&context->pDefaultsSnapshot));
    FreeLockedBlock(context->pAttached);
    FreeLockedBlock(context);
    *holder = nullptr;
}

// Gives each test a fresh context on top of the library and printer that the base fixture opens.
// GoogleTest calls TearDown even after a failed assertion in SetUp, which is why the clean-up has
// to accept a null context.
class ContextParamsTest : public settingstest::OpenPrinterTest {
  protected:
    ContextParamsTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        context = MakeContext(lib, printer);
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override {
        DestroyContext(&context);
        OpenPrinterTest::TearDown();
    }
    const PARAM_ENTRY& Entry(WORD paramId) { return *FindParamEntry(context->pParamEntries, paramId); }
    LONG Items(WORD listId) {
        return QueryOptionList(lib, static_cast<SHORT>(listId), OPTQ_COUNT, nullptr, 0, 0);
    }
    // For offsets counted from the start of the context. The dynamic lists and the three buffers
    // count theirs from pAttached instead.
    BYTE* At(LONG offset) { return reinterpret_cast<BYTE*>(context) + offset; }

    UI_CONTEXT* context = nullptr;
};

TEST_F(ContextParamsTest, ListsTileTheAreaBehindTheFixedPart) {
    // With both leading arguments null no list adds to the size. The loop below still reads the
    // offsets laid out at creation, so this call must leave them in place.
    EXPECT_EQ(LayoutContextLists(nullptr, nullptr, context->pParamEntries, context->nParamEntries),
              kUiContextFixedSize);

    // In table order, each list starts where the one before it ends, the
    // first at the end of the fixed part and the last ending the context.
    DWORD next = kUiContextFixedSize;
    int lists = 0;
    for (const PARAM_ENTRY* p = context->pParamEntries; p->paramId != 0; ++p) {
        PARAM_REQUEST request{};
        // The dynamic lists are skipped because they lie in the attached area and would break the
        // chain of offsets.
        request.paramId = p->paramId;
        if ((p->type != kTypeOptionList && p->type != kTypeValueList) || IsDynamicListParameter(&request))
            continue;
        ASSERT_EQ(static_cast<DWORD>(p->listOffset), next) << p->paramId;
        // A list is a 12-byte header plus 134 bytes for an option or 4 for a value. Ten options
        // take 12 + 1340 = 1352 bytes and two values 12 + 8 = 20; an empty list still takes its
        // 12.
        next +=
            p->type == kTypeOptionList ? 12 + Items(p->optionListId) * 134 : 12 + Items(p->optionListId) * 4;
        ++lists;
    }
    EXPECT_EQ(next, context->dwContextSize);
    EXPECT_GT(lists, 0);
    EXPECT_EQ(Entry(2).listOffset, static_cast<LONG>(kUiContextFixedSize)); // lpOrientation, the first list

    // The attached area: the dynamic lists, then the three buffers.
    LONG largest = 0;
    // List 186 is sized by the largest value in list 155, not by its count. Values 1, 2 and 7 give
    // 8 items, 12 + 8 * 134 = 1084 bytes. With no value above 0 it still has one item, 146 bytes.
    for (LONG i = 0; i < Items(155); ++i)
        largest = std::max(largest, QueryOptionList(lib, 155, OPTQ_VALUE, nullptr, static_cast<WORD>(i), 0));
    EXPECT_EQ(Entry(100).listOffset, 0);
    EXPECT_EQ(Entry(185).listOffset, Entry(184).listOffset + 12 + Items(154) * 134);
    EXPECT_EQ(Entry(204).listOffset - Entry(186).listOffset, 12 + (largest + 1) * 134);
    EXPECT_EQ(Entry(205).listOffset - Entry(204).listOffset, 64);
    EXPECT_EQ(Entry(206).listOffset - Entry(205).listOffset, 60928);
    EXPECT_EQ(static_cast<LONG>(context->dwAttachedSize) - Entry(206).listOffset, 540);
}

TEST_F(ContextParamsTest, RebasePointsEveryListIntoItsOwnContext) {
    // Creation has rebased this context already. The pointers are worked out from the table's
    // offsets, so a second run lands on the same addresses and again reports the row count.
    EXPECT_EQ(RebaseContextPointers(context, nullptr), kDescriptorRowCount);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpOrientation), At(Entry(2).listOffset));
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpMediaSize), At(Entry(3).listOffset));
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpParam100), context->pAttached + Entry(100).listOffset);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpPrnTabIndexNo), context->pAttached + Entry(186).listOffset);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpShortPrinterName),
              context->pAttached + Entry(204).listOffset);
    EXPECT_EQ(context->lpInterSheetEntries, context->pAttached + Entry(205).listOffset);
    EXPECT_EQ(context->lpInterSheetEdit, context->pAttached + Entry(206).listOffset);
    EXPECT_EQ(RebaseContextPointers(nullptr, nullptr), 0);
}

TEST_F(ContextParamsTest, ParametersAreReadAndWrittenById) {
    // Each value in a width that fits its slot; the slot's own width code
    // decides what lands there.
    struct Case {
        WORD paramId;
        LONG value;
        LONG valueSize;
        SHORT valueCode;
        void* slot;    // where it must land
        int slotBytes; // its width there
        LONG stored;   // what the slot holds afterwards
    };
    const Case cases[] = {
        {1, 5, 2, kWidthI16, &context->Copies.current, 2, 5},                   // range
        {17, 1, 2, kWidthI16, &context->Sort_Check.current, 2, 1},              // check
        {2, 2, 2, kWidthI16, &context->lpOrientation->current, 2, 2},           // value list
        {3, 9, 2, kWidthI16, &context->lpMediaSize->current, 2, 9},             // option list
        {212, 200, 1, kWidthU8, &context->bOverlayIndex, 1, 200},               // 1-byte scalar
        {230, -3, 2, kWidthI16, &context->TVOutputPaperSize, 2, -3},            // signed 16-bit scalar
        {235, 0x81, 1, kWidthU8, &context->bParam235, 2, 0x81},                 // a byte in a 16-bit slot
        {225, 0x12345678, 4, kWidthI32, &context->OwnerNameSum, 4, 0x12345678}, // 32-bit scalar
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paramId);
        // The value is passed by address with valueSize bytes, so on this little-endian platform
        // the low bytes count: -3 in two bytes is FD FF.
        ASSERT_EQ(SetParameter(c.paramId, &c.value, c.valueSize, c.valueCode, context, kParamCurrent), 0);
        // Compares the low bytes of stored. For 235 the single byte 0x81 must fill the 16-bit slot
        // as 81 00, so it is widened without a sign.
        EXPECT_EQ(std::memcmp(c.slot, &c.stored, c.slotBytes), 0);
        LONG value = 0;
        LONG size = sizeof value;
        // Reading into a LONG widens by the slot's own type: the 16-bit -3 comes back as -3 and
        // the byte 200 as 200, not -56.
        EXPECT_EQ(GetParameter(c.paramId, &value, &size, kWidthI32, nullptr, nullptr, nullptr, context,
                               kParamCurrent),
                  0);
        EXPECT_EQ(value, c.stored);
        // Read through a row: its own, another parameter's or none of the
        // table's, the same value.
        const LONG own = FindParamRow(context->pParamEntries, context->nParamEntries, c.paramId, -1);
        // The row is only a hint that the id overrules. Row 0 serves as the foreign row except
        // when it is the parameter's own, and then row 1 does; the third lies past the end of the
        // table.
        for (LONG row : {own, own == 0 ? LONG(1) : LONG(0), LONG(context->nParamEntries + 7)}) {
            value = 0;
            size = sizeof value;
            EXPECT_EQ(GetParameterInRow(row, c.paramId, &value, &size, kWidthI32, nullptr, nullptr, nullptr,
                                        context, kParamCurrent),
                      0)
                << row;
            EXPECT_EQ(value, c.stored) << row;
        }
    }
    // A value wider than its slot is refused and changes nothing.
    const LONG wide = 6;
    // The width decides, not the number: 6 would fit in two bytes, but four bytes are offered for
    // a two-byte slot. Copies keeps the 5 from the first case.
    EXPECT_EQ(SetParameter(1, &wide, sizeof wide, kWidthI32, context, kParamCurrent), -1);
    EXPECT_EQ(context->Copies.current, 5);

    // Texts, raw bytes and records go as bytes.
    const char16_t font[] = u"Arial";
    ASSERT_EQ(SetParameter(138, font, sizeof font, kWidthText, context, kParamCurrent), 0);
    EXPECT_EQ(std::u16string(context->TabTextFontName), u"Arial");
    const char16_t id[] = u"USER01";
    ASSERT_EQ(SetParameter(221, id, sizeof id, kWidthText, context, kParamCurrent), 0);
    EXPECT_EQ(std::u16string(context->szUserId), u"USER01");
    BYTE pages[sizeof(PAGE_LISTS)];
    for (size_t i = 0; i < sizeof pages; ++i)
        pages[i] = static_cast<BYTE>(i);
    ASSERT_EQ(SetParameter(223, pages, sizeof pages, kWidthBytes, context, kParamCurrent), 0);
    EXPECT_EQ(std::memcmp(&context->pagenumStr, pages, sizeof pages), 0);
    const DWORD param233 = 0xA1B2C3D4;
    ASSERT_EQ(SetParameter(233, &param233, 4, kWidthBytes, context, kParamCurrent), 0);
    EXPECT_EQ(context->Param233, param233);
    // A value larger than its slot is refused.
    WCHAR tooLong[40] = {u'x'};
    // Refused for its size alone: the array is 80 bytes against a slot of 64, although the text in
    // it is one character long.
    EXPECT_EQ(SetParameter(138, tooLong, sizeof tooLong, kWidthText, context, kParamCurrent), -1);
    EXPECT_EQ(std::u16string(context->TabTextFontName), u"Arial");

    // Reading where a value lies.
    void* address = nullptr;
    LONG slotSize = 0;
    SHORT code = 0;
    WCHAR name[32];
    LONG nameSize = sizeof name;
    EXPECT_EQ(
        GetParameter(138, name, &nameSize, kWidthText, &address, &slotSize, &code, context, kParamCurrent),
        0);
    EXPECT_EQ(address, context->TabTextFontName);
    EXPECT_EQ(slotSize, 64);
    EXPECT_EQ(code, kWidthText);
}

TEST_F(ContextParamsTest, ListCheckAndRangeDefaultsAndRefusals) {
    context->Sort_Check.defaultValue = 0x0181;
    context->lpOrientation->defaultValue = 1;
    SHORT value = 0;
    LONG size = 2;
    void* address = nullptr;
    LONG slotSize = 0;
    SHORT code = 0;
    EXPECT_EQ(GetParameter(17, &value, &size, kWidthI16, &address, &slotSize, &code, context, kParamDefault),
              0);
    EXPECT_EQ(value, 0x0181);
    EXPECT_EQ(address, &context->Sort_Check.defaultValue);
    EXPECT_EQ(slotSize, 2);
    EXPECT_EQ(code, kWidthI16);
    BYTE low = 0;
    size = 1;
    // One byte for a two-byte value: the low byte 0x81 of 0x0181 is delivered, and the result 234
    // instead of 0 tells the caller that it was cut.
    EXPECT_EQ(GetParameter(17, &low, &size, kWidthU8, nullptr, nullptr, nullptr, context, kParamDefault),
              234);
    EXPECT_EQ(low, 0x81);
    size = 0;
    // A null buffer with size 0 asks only for the size needed, which comes back in size.
    EXPECT_EQ(GetParameter(2, nullptr, &size, kWidthI16, nullptr, nullptr, nullptr, context, kParamDefault),
              0);
    EXPECT_EQ(size, 2);
    SHORT two = 2;
    ASSERT_EQ(SetParameter(2, &two, 2, kWidthI16, context, kParamDefault), 0);
    EXPECT_EQ(context->lpOrientation->defaultValue, 2);
    EXPECT_EQ(context->lpOrientation->current, 0);

    size = 2;
    const struct {
        WORD paramId;
        int mode;
        UI_CONTEXT* ctx;
    } refused[] = {
        {9999, kParamCurrent, context},  // not in the table
        {10033, kParamCurrent, context}, // a block item: no descriptor
        {17, 3, context},                // no such mode for a check
        {2, 0, context},                 // nor for a list
        {17, kParamCurrent, nullptr},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.paramId);
        EXPECT_EQ(GetParameter(r.paramId, &value, &size, kWidthI16, nullptr, nullptr, nullptr, r.ctx, r.mode),
                  -1);
        EXPECT_EQ(SetParameter(r.paramId, &value, 2, kWidthI16, r.ctx, r.mode), -1);
    }
}

TEST_F(ContextParamsTest, DefaultsSnapshotHoldsEveryDefault) {
    context->Copies.defaultValue = 1;
    context->lpOrientation->defaultValue = 2;
    context->lpMediaSize->defaultValue = 9;
    BYTE* snapshot = CreateDefaultsSnapshot(context);
    ASSERT_NE(snapshot, nullptr);
    // Hands the snapshot to the context, so DestroyContext releases it even if a later check stops
    // the test.
    context->pDefaultsSnapshot = snapshot;
    // Looks a parameter up by id and asks for its row by index. The entry is returned by value and
    // its address used afterwards, so that address must point to storage that outlives the lambda.
    auto entryOf = [&](WORD paramId) {
        SNAPSHOT_ENTRY entry{};
        const PARAM_ENTRY* p = FindParamEntry(context->pParamEntries, paramId);
        EXPECT_EQ(GetSnapshotEntry(context->pParamEntries, p - context->pParamEntries, &entry, snapshot), 1);
        return entry;
    };
    SHORT s;
    std::memcpy(&s, entryOf(1).address, 2);
    EXPECT_EQ(s, 1);
    std::memcpy(&s, entryOf(2).address, 2);
    EXPECT_EQ(s, 2);
    std::memcpy(&s, entryOf(3).address, 2);
    EXPECT_EQ(s, 9);
    std::memcpy(&s, entryOf(207).address, 2);
    EXPECT_EQ(s, 1);
    const auto* font = static_cast<const WCHAR*>(entryOf(138).address);
    EXPECT_EQ(std::u16string(font), u"ＭＳ Ｐゴシック");
    // The name takes elements 0 to 7 and its terminator element 8; the rest of the 64-byte slot
    // must be zero too.
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(font[i], 0);
    // GetSnapshotEntry still returns 1 for such rows, so a caller has to look at hasEntry before
    // using the address.
    EXPECT_EQ(entryOf(186).hasEntry, 0u);
    EXPECT_EQ(entryOf(186).address, nullptr);
    EXPECT_EQ(entryOf(10000).hasEntry, 0u);

    // A default that no longer matches the snapshot fails the verification.
    EXPECT_EQ(VerifyDefaultsSnapshot(context, snapshot), 1);
    context->Copies.defaultValue = 3;
    EXPECT_EQ(VerifyDefaultsSnapshot(context, snapshot), 0);
    EXPECT_EQ(GetSnapshotEntry(nullptr, 0, nullptr, snapshot), 0);
}

TEST_F(ContextParamsTest, DuplicateIsIndependentAndCopiesBack) {
    ASSERT_NE(context->pBlockSet, nullptr);
    // The four edits sit in different memory: the context itself, a block, the list that block
    // points to, and the attached area. A copy that shared one of them would show below.
    context->lpOrientation->current = 1;
    context->pBlockSet->waterMark->WMarkListNum = 4;
    context->pBlockSet->waterMark->list[1].size = 48;
    context->lpInterSheetEntries[10] = 0x42;

    UI_CONTEXT* copy = DuplicateContext(context);
    ASSERT_NE(copy, nullptr);
    auto inside = [](const UI_CONTEXT* c, const void* p) {
        auto* b = static_cast<const BYTE*>(p);
        auto* base = reinterpret_cast<const BYTE*>(c);
        return b >= base && b < base + c->dwContextSize;
    };
    EXPECT_TRUE(inside(copy, copy->lpOrientation));
    EXPECT_TRUE(inside(copy, copy->lpMediaSize));
    EXPECT_NE(copy->pAttached, context->pAttached);
    EXPECT_EQ(reinterpret_cast<BYTE*>(copy->lpShortPrinterName), copy->pAttached + Entry(204).listOffset);
    EXPECT_EQ(std::u16string(copy->lpShortPrinterName), kPrinter);
    EXPECT_EQ(copy->lpInterSheetEntries[10], 0x42);
    EXPECT_EQ(copy->pParamEntries, context->pParamEntries);
    EXPECT_EQ(copy->BlockDefs.items, context->BlockDefs.items);
    ASSERT_NE(copy->pBlockSet, context->pBlockSet);
    EXPECT_NE(copy->pBlockSet->waterMark->list, context->pBlockSet->waterMark->list);
    EXPECT_EQ(copy->pBlockSet->waterMark->WMarkListNum, 4);
    EXPECT_EQ(copy->pBlockSet->waterMark->list[1].size, 48u);

    // Edit the duplicate: the source stays as it was until it is copied back.
    SHORT two = 2;
    ASSERT_EQ(SetParameter(2, &two, 2, kWidthI16, copy, kParamCurrent), 0);
    copy->pBlockSet->waterMark->list[1].size = 96;
    EXPECT_EQ(context->lpOrientation->current, 1);
    EXPECT_EQ(context->pBlockSet->waterMark->list[1].size, 48u);

    // CopyContext takes over contents but must keep the target's own attached area and block set.
    // If it took the source's addresses, both contexts would release the same memory and the
    // target's own would be lost.
    BYTE* attached = context->pAttached;
    BLOCK_SET* set = context->pBlockSet;
    EXPECT_EQ(CopyContext(context, copy), kDescriptorRowCount);
    EXPECT_EQ(context->lpOrientation->current, 2);
    EXPECT_TRUE(inside(context, context->lpOrientation));
    EXPECT_EQ(context->pAttached, attached);
    EXPECT_EQ(context->pBlockSet, set);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpShortPrinterName), attached + Entry(204).listOffset);
    EXPECT_EQ(set->waterMark->list[1].size, 96u);

    // Clears the pointer, so a second call, like one with a null argument, does nothing. The
    // shared tables must survive, since the fixture still releases them with the source.
    FreeContextCopy(&copy);
    EXPECT_EQ(copy, nullptr);
    FreeContextCopy(&copy);
    FreeContextCopy(nullptr);
}

TEST_F(ContextParamsTest, DuplicateFailsWholeWhenMemoryRunsOut) {
    for (int n = 1; n <= 3; ++n) { // the context, its attached area, the block set
        SCOPED_TRACE(n);
        w32test::FailNth(w32test::Fault::Alloc, n);
        EXPECT_EQ(DuplicateContext(context), nullptr);
    }
    w32test::FailNth(w32test::Fault::Alloc, 0);
    EXPECT_EQ(DuplicateContext(nullptr), nullptr);
}

TEST_F(ContextParamsTest, CopyRefusesAContextOfAnotherLayout) {
    // MakeContext still writes the printer name into it, so the attached buffers must exist even
    // without the library.
    UI_CONTEXT* bare = MakeContext(nullptr, printer); // no option library: no lists
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->dwContextSize, context->dwContextSize);
    context->lpOrientation->current = 7;
    // Tried both ways, larger into smaller and back. The refusal has to come before the first
    // write, so the 7 stays.
    EXPECT_EQ(CopyContext(context, bare), 0);
    EXPECT_EQ(CopyContext(bare, context), 0);
    EXPECT_EQ(context->lpOrientation->current, 7);
    // Without an option library the lists were never laid out: their
    // parameters cannot be read or written.
    EXPECT_EQ(bare->lpOrientation, nullptr);
    SHORT value = 0;
    LONG size = sizeof value;
    EXPECT_EQ(GetParameter(2, &value, &size, kWidthI16, nullptr, nullptr, nullptr, bare, kParamCurrent), -1);
    EXPECT_EQ(SetParameter(2, &value, size, kWidthI16, bare, kParamCurrent), -1);
    EXPECT_EQ(CopyContext(nullptr, context), 0);
    DestroyContext(&bare);
}

TEST_F(ContextParamsTest, ContextBlocksAreLoadedSavedAndRewrittenOnApply) {
    ASSERT_EQ(WriteBlockSetDefaults(&context->BlockDefs, kPrinter), 1);
    ASSERT_EQ(LoadContextBlocks(context), 1);
    EXPECT_EQ(context->pBlockSet->waterMark->WMarkListNum, 16);
    EXPECT_EQ(context->pBlockSet->fontSub->FontSubTblNum, 32);

    HKEY junk;
    // A subkey no block owns. It vanishes only if applying clears the printer's key before the
    // blocks are written again.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (kPrinterKey + u"\\Junk").c_str(), 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &junk, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(junk);
    // The items are numbered from 0, so a count of 2 keeps WMarkListData1 and leaves no
    // WMarkListData2 from the 16 items written earlier.
    context->pBlockSet->waterMark->WMarkListNum = 2;
    ASSERT_EQ(SaveSettingBlocksOnApply(context), 1);
    EXPECT_FALSE(KeyExists(kPrinterKey + u"\\Junk"));
    EXPECT_TRUE(KeyExists(kPrinterKey + u"\\WaterMark\\WMarkListData1"));
    EXPECT_FALSE(KeyExists(kPrinterKey + u"\\WaterMark\\WMarkListData2"));

    EXPECT_EQ(LoadContextBlocks(nullptr), 0);
    BLOCK_SET* set = context->pBlockSet;
    // Taken away only for this call; without putting it back, the set would never be released.
    context->pBlockSet = nullptr;
    EXPECT_EQ(SaveContextBlocks(context), 0);
    context->pBlockSet = set;

    // A printer connection edited as printing defaults may not write user
    // papers; anything else may.
    EXPECT_EQ(CanWriteUserPapers(context), 1);
    // Two leading backslashes make the name a connection. That alone still allows writing; it
    // takes bPrintingDefaults as well to deny it.
    std::memcpy(context->lpShortPrinterName, u"\\\\server\\qr", sizeof u"\\\\server\\qr");
    EXPECT_EQ(CanWriteUserPapers(context), 1);
    context->bPrintingDefaults = 1;
    EXPECT_EQ(CanWriteUserPapers(context), 0);
}

TEST_F(ContextParamsTest, SettingsFileSizeIsTheFilesSize) {
    HANDLE file = CreateFileW(u"C:\\settings.vsf", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char data[1234] = {};
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, data, sizeof data, &written, nullptr));
    // The file position is at the end after the write, so the size must not depend on it.
    EXPECT_EQ(GetSettingsFileSize(file), 1234u);
    CloseHandle(file);
}

} // namespace
