// The parameter descriptors: what each kind reports of a DRV_DEVMODE and of
// a UI context, the value rules, and the rebase of list pointers.
#include <w32/testing.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/param_descriptors.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"
#include "settings/ui_param_db.h"

namespace {

// Room behind the fixed context for lists that a rebase lays at offsets from the context's start.
constexpr LONG kListAreaBytes = 4096;
constexpr LONG kAttachedBytes = 1024;

// Each test gets a zeroed DEVMODE, a zeroed context with list room behind it, a separate attached
// area and a private copy of the parameter table. Descriptors see only what a PARAM_REQUEST points
// at, so a test chooses the sides that take part by the pointers it fills in.
class Descriptors : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        std::memset(&dm, 0, sizeof dm);
        // Context and list area must be one allocation, because list pointers are computed as
        // context address plus listOffset. The trailing parentheses zero the bytes, so every list
        // pointer starts out null.
        block.reset(new BYTE[sizeof(UI_CONTEXT) + kListAreaBytes]());
        context = reinterpret_cast<UI_CONTEXT*>(block.get());
        std::memset(attached, 0, sizeof attached);
        params = CopyParamTable(g_UiParamRows, kUiParamRowCount);
        ASSERT_NE(params, nullptr);
        // The context shares this array with the fixture: an edit made through Entry() is what a
        // descriptor finds when it looks up its row through the context.
        context->pParamEntries = params;
        context->nParamEntries = kUiParamRowCount;
        context->pAttached = attached;
    }
    void TearDown() override { FreeParameterDatabase(&params, nullptr, nullptr); }

    // Calls the parameter's descriptor through its row of the parameter table.
    int Call(WORD id, PARAM_REQUEST& request) {
        // The id must exist in the table: EXPECT_NE only records a failure, and the row is
        // dereferenced further down.
        const UIPARAM_ROW* row = FindUiParamRow(id);
        EXPECT_NE(row, nullptr) << id;
        request.paramId = id;
        // The row index is the distance from the start of the static table, not from the context's
        // copy.
        request.row = static_cast<WORD>(row - g_UiParamRows);
        return row->descriptor(&request);
    }

    // The DEVMODE value of a value parameter.
    SHORT Value(WORD id) {
        PARAM_REQUEST request{};
        // The sentinel exposes a descriptor that returns 1 without writing a value.
        SHORT value = -999;
        // Reading and repairing use the same structure here, so a descriptor that corrects a
        // stored value changes dm itself.
        request.devmodeValues = &dm;
        request.devmodeAddresses = &dm;
        request.value = &value;
        EXPECT_EQ(Call(id, request), 1);
        return value;
    }

    // The slot address a descriptor reports for the context.
    void* Slot(WORD id, LONG* size = nullptr, SHORT* code = nullptr, DWORD rebase = 0) {
        PARAM_REQUEST request{};
        // Starts non-null so that a reported null is known to have been written by the descriptor.
        void* slot = reinterpret_cast<void*>(1);
        request.context = context;
        request.slot = &slot;
        request.slotSize = size;
        request.slotCode = code;
        request.rebase = rebase;
        EXPECT_EQ(Call(id, request), 1);
        return slot;
    }

    // Returns a reference into the shared copy, so tests can change listOffset or optionListId for
    // one parameter without touching the static table. The id must be present, as the lookup
    // result is dereferenced unchecked.
    PARAM_ENTRY& Entry(WORD id) { return *FindParamEntry(params, id); }

    // Byte view of the DEVMODE, for checking descriptors against raw offsets independently of the
    // field names.
    BYTE* DmBytes() { return reinterpret_cast<BYTE*>(&dm); }

    alignas(8) DRV_DEVMODE dm;
    std::unique_ptr<BYTE[]> block;
    UI_CONTEXT* context = nullptr;
    alignas(8) BYTE attached[kAttachedBytes];
    PARAM_ENTRY* params = nullptr;
};

TEST_F(Descriptors, NullRequestReturnsZero) {
    // Zero is the result for a missing request; a handled request returns 1, even if it had
    // nothing to report.
    for (WORD id : {1, 11, 20, 139, 204, 223})
        EXPECT_EQ(FindUiParamRow(id)->descriptor(nullptr), 0) << id;
}

TEST_F(Descriptors, ValueParametersReadTheirDevmodeField) {
    // The offset is counted in bytes from the start of DRV_DEVMODE, and isByte selects a one-byte
    // field over a two-byte one.
    struct Case {
        WORD id;
        WORD offset;
        bool isByte;
        SHORT stored;
    };
    const Case cases[] = {
        {1, 86, false, 250},    // range, dmCopies
        {3, 78, false, 9},      // option list, dmPaperSize
        {5, 873, true, 1},      // check, ZoomCheck
        {9, 1420, true, 2},     // value list, lpLayout_Select
        {146, 1439, true, 200}, // range over a byte: read zero-extended
        {24, 1578, false, -3},  // option list at an odd offset, signed
        {155, 1551, false, 2970}, {241, 2584, true, 1},
    };
    for (const Case& c : cases) {
        if (c.isByte) {
            // A stored 200 becomes byte 0xC8 and must come back as 200; sign extension would give
            // -56.
            DmBytes()[c.offset] = static_cast<BYTE>(c.stored);
        } else {
            // Copied bytewise because offsets such as 1551 are odd and cannot be written through a
            // SHORT pointer.
            std::memcpy(DmBytes() + c.offset, &c.stored, 2);
        }
        EXPECT_EQ(Value(c.id), c.stored) << c.id;
        // A value parameter reports no field address.
        PARAM_REQUEST request{};
        // Stays null whether the descriptor leaves the holder alone or writes null; both count as
        // no address.
        void* field = nullptr;
        request.devmodeValues = &dm;
        request.devmodeAddresses = &dm;
        request.devmodeField = &field;
        EXPECT_EQ(Call(c.id, request), 1);
        EXPECT_EQ(field, nullptr);
    }
    // Ties raw offset 1439 from the table above to the field's name: both must reach the same
    // byte.
    dm.fMargin = 25;
    EXPECT_EQ(Value(146), 25) << "the named DRV_DEVMODE field";
}

TEST_F(Descriptors, ValueSlotsAreTheNamedContextSlots) {
    // The list need not lie in the context's own memory, since without a rebase the stored pointer
    // is handed back as it is.
    VALUE_LIST list{};
    context->lpOrientation = &list;
    EXPECT_EQ(Slot(2), &list) << "a list reports its pointer's value";
    EXPECT_EQ(Slot(5), &context->ZoomCheck);
    EXPECT_EQ(Slot(1), &context->Copies);
    EXPECT_EQ(Slot(146), &context->fMargin);
    EXPECT_EQ(Slot(148), &context->TimerHour);
    EXPECT_EQ(Slot(20), &context->Front_Check);
    EXPECT_EQ(Slot(183), &context->Param183_Check);
    // Writing through the reported slot changes the named slot.
    static_cast<CHECK_VALUE*>(Slot(87))->current = 1;
    EXPECT_EQ(context->UnDisplayPassword_Check.current, 1);
}

// Expected answers for one parameter: offset, size and type code on the DEVMODE side, then the
// same three for the context slot. The two sides may differ, as for 235, where a 1-byte field
// feeds a 2-byte slot.
struct FieldCase {
    WORD id;
    WORD offset;
    LONG size;
    SHORT code;
    size_t slotOffset;
    LONG slotSize;
    SHORT slotCode;
};

TEST_F(Descriptors, FieldParametersReportAddressSizeAndCodeOnBothSides) {
    const FieldCase cases[] = {
        {219, 2219, 42, 128, offsetof(UI_CONTEXT, szSubAddress), 42, 128},   // raw text
        {211, 1473, 22, 64, offsetof(UI_CONTEXT, szSecurePassword), 22, 64}, // stored password: raw bytes
        {217, 2304, 1, 1, offsetof(UI_CONTEXT, bTimeH), 1, 1},               // scalar
        {230, 2423, 2, 4, offsetof(UI_CONTEXT, TVOutputPaperSize), 2, 4},    //
        {235, 2579, 1, 1, offsetof(UI_CONTEXT, bParam235), 2, 4},            // widened slot
        {225, 2559, 4, 16, offsetof(UI_CONTEXT, OwnerNameSum), 4, 16},       //
        {229, 2427, 132, 128, offsetof(UI_CONTEXT, szOwnerName), 132, 128},  // text
        {223, 1595, 488, 64, offsetof(UI_CONTEXT, pagenumStr), 488, 64},     // page lists
        {233, 2567, 4, 64, offsetof(UI_CONTEXT, Param233), 4, 64},           //
    };
    for (const FieldCase& c : cases) {
        PARAM_ANSWERS a;
        // The request carries pointers into a, so a has to outlive the call; the answers are read
        // from it afterwards.
        PARAM_REQUEST request = RequestAllAnswers(context, &dm, &a);
        EXPECT_EQ(Call(c.id, request), 1);
        EXPECT_EQ(a.field, DmBytes() + c.offset) << c.id;
        EXPECT_EQ(a.fieldSize, c.size) << c.id;
        EXPECT_EQ(a.fieldCode, c.code) << c.id;
        EXPECT_EQ(a.slot, block.get() + c.slotOffset) << c.id;
        EXPECT_EQ(a.slotSize, c.slotSize) << c.id;
        EXPECT_EQ(a.slotCode, c.slotCode) << c.id;
    }
}

TEST_F(Descriptors, ADevmodeFieldReachesItsSlotThroughATypedCopy) {
    // The fill of a context: DEVMODE field into slot, with width conversion.
    const WCHAR address[] = u"0312345678";
    std::memcpy(dm.szSubAddress, address, sizeof address);
    // Above 127, so a sign-extending copy into the 2-byte slot would show up as -56.
    dm.bParam235 = 200;
    // 257 is 0x0101: with both bytes set, losing either one changes the result.
    dm.TVOutputPaperSize = 257;
    dm.pagenumStr[1] = 2;   // slot 2 holds two pages
    dm.pagenumStr[68] = 12; // its first page, low byte
    for (WORD id : {219, 235, 230, 223}) {
        PARAM_ANSWERS a;
        PARAM_REQUEST request = RequestAllAnswers(context, &dm, &a);
        ASSERT_EQ(Call(id, request), 1);
        // Sizes and codes come straight from the descriptor's answers, so this checks that the two
        // sides agree well enough for the typed copy, including the widening of 235.
        EXPECT_EQ(CopyValueIn(a.slot, a.slotSize, a.field, a.fieldSize, a.fieldCode, a.slotCode), kCopyDone)
            << id;
        // And back: the write-back into the DEVMODE.
        std::memset(a.field, 0, a.fieldSize);
        // Passed by address as the room in the field. The field was zeroed just before, so the
        // DEVMODE checks after the loop can only pass through the write-back.
        LONG fieldSize = a.fieldSize;
        // Only 235 has a field smaller than its slot, 1 byte against 2, and so expects
        // kCopyMoreData. Its value still arrives, as the later check for 200 shows; the other
        // three have equal sizes and expect kCopyDone.
        EXPECT_EQ(CopyValueOut(a.slot, a.slotSize, a.field, &fieldSize, a.slotCode, a.fieldCode),
                  fieldSize < a.slotSize ? kCopyMoreData : kCopyDone)
            << id;
    }
    EXPECT_EQ(std::u16string(context->szSubAddress), u"0312345678");
    EXPECT_EQ(context->bParam235, 200);
    EXPECT_EQ(context->TVOutputPaperSize, 257);
    // 21 characters of 2 bytes fill the field's 42 bytes.
    WCHAR back[21];
    std::memcpy(back, DmBytes() + 2219, sizeof back); // the field lies at an odd offset
    EXPECT_EQ(std::u16string(back), u"0312345678");
    // The page lists travel as raw bytes, so bytes 1 and 68 of the field appear as count[1] and
    // pages[1][0] in the slot.
    EXPECT_EQ(context->pagenumStr.count[1], 2);
    EXPECT_EQ(context->pagenumStr.pages[1][0], 12);
    EXPECT_EQ(dm.pagenumStr[68], 12);
    EXPECT_EQ(dm.bParam235, 200);
    // The cast yields a temporary, so EXPECT_EQ binds no reference to a field at the odd offset
    // 2423.
    EXPECT_EQ(static_cast<SHORT>(dm.TVOutputPaperSize), 257);
}

TEST_F(Descriptors, RebasePointsListsIntoThisContext) {
    // For these lists the offset counts from the start of the context, so sizeof(UI_CONTEXT) is
    // the first byte of the list area.
    Entry(2).listOffset = sizeof(UI_CONTEXT);
    // The second list starts 12 + 4 * 2 = 20 bytes after the first.
    Entry(3).listOffset = sizeof(UI_CONTEXT) + 12 + 4 * 2;
    BYTE* base = block.get();
    // A rebase both stores the new pointer in the context and reports it, which is why the named
    // slot is checked next.
    EXPECT_EQ(Slot(2, nullptr, nullptr, 1), base + sizeof(UI_CONTEXT));
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpOrientation), base + sizeof(UI_CONTEXT));
    EXPECT_EQ(Slot(3, nullptr, nullptr, 1), base + sizeof(UI_CONTEXT) + 20);
    // Without the flag the pointer's present value is reported.
    context->lpOrientation = nullptr;
    // listOffset is still set from above, yet it is ignored when no rebase is asked for.
    EXPECT_EQ(Slot(2), nullptr);
    // A rebase request with no slot pointer still sets the pointer.
    PARAM_REQUEST request{};
    request.context = context;
    request.rebase = 1;
    EXPECT_EQ(Call(2, request), 1);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpOrientation), base + sizeof(UI_CONTEXT));
    // A list that was never laid out gets no pointer into the fixed part.
    context->lpMediaType = reinterpret_cast<OPTION_LIST*>(base);
    // Offset 0 would resolve to the context's own first byte. The pointer is preset to that
    // address, so the null below proves it was cleared and not merely left alone.
    Entry(26).listOffset = 0;
    EXPECT_EQ(Slot(26, nullptr, nullptr, 1), nullptr);
    EXPECT_EQ(context->lpMediaType, nullptr);
}

TEST_F(Descriptors, DynamicListsAndAreasLieInTheAttachedArea) {
    // Here offset 0 is valid, unlike for lists inside the context block: it means the first byte
    // of the attached area.
    Entry(100).listOffset = 0;
    // 12 + 2 * 4 = 20, the distance expected from the start of the attached area.
    Entry(184).listOffset = 12 + 2 * 4;
    Entry(204).listOffset = 500;
    Entry(205).listOffset = 564;
    EXPECT_EQ(Slot(100, nullptr, nullptr, 1), attached);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpParam100), attached);
    EXPECT_EQ(Slot(184, nullptr, nullptr, 1), attached + 20);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpTabPaperSize), attached + 20);
    LONG size = 0;
    SHORT code = 0;
    EXPECT_EQ(Slot(204, &size, &code, 1), attached + 500);
    EXPECT_EQ(reinterpret_cast<BYTE*>(context->lpShortPrinterName), attached + 500);
    EXPECT_EQ(size, 64);
    EXPECT_EQ(code, 128);
    EXPECT_EQ(Slot(205, &size, &code, 1), attached + 564);
    // The reported size is far larger than the 1024-byte test buffer. Only the address is
    // compared, so nothing here may read or write through this slot.
    EXPECT_EQ(size, 60928);
    EXPECT_EQ(code, 64);
    // No DEVMODE side for these.
    PARAM_REQUEST request{};
    void* field = nullptr;
    // No context is set in this request, so only the DEVMODE holders could change. The call must
    // still return 1 and leave -7 in place.
    SHORT value = -7;
    request.devmodeValues = &dm;
    request.devmodeAddresses = &dm;
    request.devmodeField = &field;
    request.value = &value;
    EXPECT_EQ(Call(204, request), 1);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(value, -7);
    // The lists that live only in the context have no DEVMODE value either.
    dm.dmPublic.dmDeviceName[0] = u'Q';
    // The device name opens the DEVMODE, so a descriptor that read offset 0 for lack of a real
    // field would report 81, the code of Q, instead of leaving -7. Call() resets id and row, which
    // lets one request serve all four.
    for (WORD id : {100, 184, 185, 186}) {
        EXPECT_EQ(Call(id, request), 1);
        EXPECT_EQ(value, -7) << id;
    }
    // Without an attached area the pointers are cleared.
    context->pAttached = nullptr;
    // With no area to point into, the offset is not applied to a null base.
    EXPECT_EQ(Slot(100, nullptr, nullptr, 1), nullptr);
}

TEST_F(Descriptors, DynamicListParameters) {
    int dynamic = 0;
    // Runs one past the row count to take in the end row as well.
    for (int i = 0; i < kUiParamRowCount + 1; ++i) {
        PARAM_REQUEST request{};
        request.paramId = g_UiParamRows[i].paramId;
        dynamic += IsDynamicListParameter(&request);
    }
    // The total pairs with the 15 ids below: the list shows that these are dynamic, and the count
    // that no further row is.
    EXPECT_EQ(dynamic, 15);
    const WORD ids[] = {100, 138, 184, 185, 186, 204, 205, 206, 207, 208, 209, 214, 215, 216, 233};
    for (WORD id : ids) {
        PARAM_REQUEST request{};
        request.paramId = id;
        EXPECT_EQ(IsDynamicListParameter(&request), 1) << id;
    }
    EXPECT_EQ(IsDynamicListParameter(nullptr), 0);
}

TEST_F(Descriptors, LayoutRepairsOneAndTwoPagesPerSheet) {
    const struct {
        BYTE stored;
        SHORT reported;
    } cases[] = {{1, 8}, {2, 8}, {8, 8}, {5, 5}, {10, 10}};
    for (const auto& c : cases) {
        // Stored 1 and 2 are both reported as 8 and rewritten in the DEVMODE; 5, 8 and 10 pass
        // through unchanged. Reading this parameter can therefore modify its input.
        dm.lpLayout = c.stored;
        EXPECT_EQ(Value(11), c.reported);
        EXPECT_EQ(dm.lpLayout, c.reported) << "the DEVMODE holds the reported value";
    }
}

TEST_F(Descriptors, DuplexTakesTheKeptDirectionWhenOneSided) {
    dm.dmPublic.dmDuplex = 2;
    // Differs from dmDuplex so the source of the answer is visible: 2 comes from dmDuplex, 3 from
    // lpDuplex, which counts only while dmDuplex is 1.
    dm.lpDuplex = 3;
    EXPECT_EQ(Value(15), 2);
    dm.dmPublic.dmDuplex = 1;
    EXPECT_EQ(Value(15), 3);
}

TEST_F(Descriptors, CoversAreReadCheckFirstThenRepaired) {
    dm.lpFrontCover = 1;
    dm.lpBackCover = 3;
    // The order of reads matters. Parameter 20 turns a stored 1 into 0 without changing it,
    // whereas 21 rewrites the 1 as 2, after which 20 reports 1. Reading 21 first would lose the
    // unchecked state.
    EXPECT_EQ(Value(20), 0);
    EXPECT_EQ(Value(21), 2);
    EXPECT_EQ(dm.lpFrontCover, 2);
    EXPECT_EQ(Value(20), 1) << "after the repair the check reads 1";
    EXPECT_EQ(Value(22), 1);
    EXPECT_EQ(Value(23), 3);
    EXPECT_EQ(dm.lpBackCover, 3);
    // The back cover follows the same rule through 22 and 23: the 3 above was kept, while this 1
    // reads as unchecked and is then raised to 2.
    dm.lpBackCover = 1;
    EXPECT_EQ(Value(22), 0);
    EXPECT_EQ(Value(23), 2);
    EXPECT_EQ(dm.lpBackCover, 2);
}

TEST_F(Descriptors, UserPaperSizesFollowAUserPaperCode) {
    // The two size pairs differ so that each result names its source.
    dm.dmPublic.dmPaperWidth = 1000;
    dm.dmPublic.dmPaperLength = 1500;
    dm.UDPaperWidth = 2100;
    dm.UDPaperLength = 2970;
    const struct {
        SHORT paper;
        SHORT width;
        SHORT length;
    } cases[] = {{256, 1000, 1500}, {513, 1000, 1500}, {521, 1000, 1500},
                 {512, 2100, 2970}, {522, 2100, 2970}, {9, 2100, 2970}};
    // Codes 256, 513 and 521 take the public dmPaper sizes. 512 and 522, just outside the upper
    // pair, and the ordinary code 9 fall back to the stored UDPaper sizes.
    for (const auto& c : cases) {
        dm.dmPublic.dmPaperSize = c.paper;
        EXPECT_EQ(Value(151), c.width) << c.paper;
        EXPECT_EQ(Value(152), c.length) << c.paper;
        EXPECT_EQ(Value(155), 2100) << "the second slot reads the stored width";
        EXPECT_EQ(Value(156), 2970);
    }
}

TEST_F(Descriptors, TabSettingsReadTheirListDefault) {
    OPTION_LIB lib = OpenOptionLibrary();
    for (WORD id : {139, 150, 187, 188, 189, 190}) {
        PARAM_REQUEST request{};
        SHORT value = -999;
        // These parameters need the context as well as the DEVMODE, because the id of their option
        // list is looked up in the context's rows.
        request.context = context;
        request.devmodeValues = &dm;
        request.devmodeAddresses = &dm;
        request.value = &value;
        EXPECT_EQ(Call(id, request), 1);
        // The expected default is fetched from the option library by the static row's list id,
        // which the context's copy still matches at this point.
        EXPECT_EQ(value, static_cast<SHORT>(
                             GetOptionDefault(lib, static_cast<SHORT>(FindUiParamRow(id)->optionListId))))
            << id;
    }
    // The list id comes from the context's copy of the row.
    Entry(187).optionListId = 26;
    PARAM_REQUEST request{};
    SHORT value = 0;
    request.context = context;
    request.devmodeValues = &dm;
    request.devmodeAddresses = &dm;
    request.value = &value;
    EXPECT_EQ(Call(187, request), 1);
    EXPECT_EQ(value, 100);
    CloseOptionLibrary(lib);
}

TEST_F(Descriptors, AMissingSideIsSkipped) {
    // A value that would be repaired to 8 if the descriptor were given this DEVMODE.
    dm.lpLayout = 2;
    PARAM_REQUEST request{};
    SHORT value = -5;
    void* slot = reinterpret_cast<void*>(1);
    request.value = &value;
    request.slot = &slot;
    // Holders for value and slot are supplied but neither source is, so both keep their sentinels
    // while the call still counts as handled.
    EXPECT_EQ(Call(11, request), 1);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(slot, reinterpret_cast<void*>(1));
    EXPECT_EQ(dm.lpLayout, 2) << "no DEVMODE given, none repaired";
}

} // namespace
