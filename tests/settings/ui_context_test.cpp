// The life of a UI context on an installed printer: created from the
// printer's own DEVMODE as a property sheet creates it, compared slot by
// slot with that DEVMODE and the option library, and destroyed; the
// resource-library use it gives back; every allocation failure on the way.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/param_descriptors.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "support/field_text.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586 Lifecycle";

using fields::FieldText;

// GetModuleHandleW does not add a use of the library, so asking neither loads it nor keeps it
// loaded.
bool LibraryLoaded() {
    return GetModuleHandleW(RESOURCE_LIBRARY_NAME) != nullptr;
}

// Stops short of creating the context: the tests first change the DEVMODE, the library or the
// fault setting, then call CreateUiContext themselves.
class UiContextTest : public settingstest::OpenPrinterTest {
  protected:
    UiContextTest() : OpenPrinterTest(kPrinter) {}
    void SetUp() override {
        OpenPrinterTest::SetUp();
        ASSERT_EQ(LoadStoredDevmode(printer, &dm, kPrinter, lib), 1);
    }
    void TearDown() override {
        // Runs before the base closes the option library and the printer the context was created
        // on. Tests that already destroyed their context leave a null pointer here, which is
        // accepted.
        DestroyUiContext(&context);
        OpenPrinterTest::TearDown();
    }
    // The value a parameter's descriptor reads from the DEVMODE.
    SHORT DevmodeValue(const PARAM_ENTRY& entry, DRV_DEVMODE& from) {
        // Calls the descriptor directly, without a context. Values and addresses both point at the
        // same DEVMODE, and `from` is not const because a descriptor's rules may repair it while
        // reading.
        SHORT value = 0;
        PARAM_REQUEST request{};
        request.paramId = entry.paramId;
        request.devmodeValues = &from;
        request.devmodeAddresses = &from;
        request.value = &value;
        entry.descriptor(&request);
        return value;
    }
    static bool IsDynamic(WORD paramId) {
        PARAM_REQUEST request{};
        request.paramId = paramId;
        return IsDynamicListParameter(&request) != 0;
    }
    // Asks the parameter's descriptor for the address of its storage inside the context. The
    // result is untyped, so the caller must cast it by the table entry's type; it stays null when
    // the descriptor supplies no address.
    void* Slot(WORD paramId) {
        void* slot = nullptr;
        CallParamDescriptor(paramId, 0, context, &slot, nullptr, nullptr);
        return slot;
    }

    alignas(8) DRV_DEVMODE dm{};
    alignas(8) DRV_DEVMODE before{};
    UI_CONTEXT* context = nullptr;
};

TEST_F(UiContextTest, EverySlotHoldsTheDevmodeValueAsCurrentAndCommittedValue) {
    // A first context brings the printer key up to this driver version
    // (which resets the overlay and watermark of the DEVMODE).
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    // Destroying also nulls the pointer, so the second creation below starts from an empty holder
    // and a printer key that is already up to date.
    DestroyUiContext(&context);

    dm.dmPublic.dmCopies = 3;
    dm.dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
    dm.bTimeH = 17;
    // The array's size counts the terminator: 7 units, 14 bytes.
    std::memcpy(dm.szUserId, u"user-7", sizeof u"user-7");
    dm.Param233 = 0x12345678;
    // The values as the descriptors read them, in table order, from a copy
    // that their rules repair on the way as creation repairs the DEVMODE.
    before = dm;

    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    ASSERT_NE(context, nullptr);
    // With the key already brought up to date, creation must leave these settings exactly as the
    // test made them. Comparing before the loop matters, since DevmodeValue may repair `before`.
    EXPECT_EQ(std::memcmp(&before, &dm, sizeof dm), 0);

    // Counts the lists really compared, so that a table whose entries were all skipped cannot pass
    // unnoticed.
    int lists = 0;
    // The table ends at the entry whose parameter id is 0. Entries without a descriptor have no
    // way to be read, and dynamic lists do not follow the plain rule checked here.
    for (const PARAM_ENTRY* e = context->pParamEntries; e->paramId != 0; ++e) {
        if (e->descriptor == nullptr || IsDynamic(e->paramId)) continue;
        auto listId = static_cast<SHORT>(e->optionListId);
        SHORT value = DevmodeValue(*e, before);
        // Query results are wider than the slots, so they are cut to SHORT before they are
        // compared with stored values.
        SHORT deflt = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_DEFAULT, nullptr, 0, 0));
        SCOPED_TRACE(e->paramId);
        if (e->type == kTypeOptionList || e->type == kTypeValueList) {
            // Both list forms share the head; the rows differ in size.
            auto* list = static_cast<OPTION_LIST*>(Slot(e->paramId));
            ASSERT_NE(list, nullptr);
            LONG count = QueryOptionList(lib, listId, OPTQ_COUNT, nullptr, 0, 0);
            EXPECT_EQ(list->count, count);
            EXPECT_EQ(list->current, value);
            EXPECT_EQ(list->committed, value);
            EXPECT_EQ(list->defaultValue, deflt);
            EXPECT_EQ(list->state, 1);
            // Stays 0 when the value is in no row, and the last match wins when a value occurs
            // twice. For rows 1, 2, 5 a current value of 5 expects index 2, and a value of 9
            // expects index 0.
            WORD expectedIndex = 0;
            for (LONG i = 0; i < count; ++i) {
                SHORT itemValue = static_cast<SHORT>(
                    QueryOptionList(lib, listId, OPTQ_VALUE, nullptr, static_cast<WORD>(i), 0));
                if (itemValue == value) expectedIndex = static_cast<WORD>(i);
                if (e->type == kTypeOptionList) {
                    const OPTION_ITEM& item = list->items[i];
                    WCHAR name[OPTION_NAME_CHARS] = {};
                    QueryOptionList(lib, listId, OPTQ_NAME, name, static_cast<WORD>(i), OPTION_NAME_CHARS);
                    EXPECT_EQ(item.value, itemValue);
                    EXPECT_EQ(item.index, i);
                    EXPECT_EQ(item.state, OPTION_STATE_SELECTABLE);
                    EXPECT_EQ(FieldText(item.name, OPTION_NAME_CHARS), FieldText(name, OPTION_NAME_CHARS));
                } else {
                    // The rows must be indexed through VALUE_LIST, because stepping by the size of
                    // an OPTION_ITEM would land at the wrong offsets.
                    const VALUE_ITEM& item = reinterpret_cast<VALUE_LIST*>(list)->items[i];
                    EXPECT_EQ(item.value, itemValue);
                    EXPECT_EQ(item.state, 1);
                }
            }
            EXPECT_EQ(list->currentIndex, expectedIndex);
            ++lists;
        } else if (e->type == kTypeCheck || e->type == kTypeRange) {
            // A range shares its leading fields with a check value, so both are compared through
            // CHECK_VALUE and only the limits need the wider type.
            auto* check = static_cast<CHECK_VALUE*>(Slot(e->paramId));
            EXPECT_EQ(check->current, value);
            EXPECT_EQ(check->committed, value);
            EXPECT_EQ(check->defaultValue, deflt);
            EXPECT_EQ(check->state, 1);
            if (e->type == kTypeRange) {
                auto* range = reinterpret_cast<RANGE_VALUE*>(check);
                EXPECT_EQ(range->minimum, QueryOptionList(lib, listId, OPTQ_MINIMUM, nullptr, 0, 0));
                EXPECT_EQ(range->maximum, QueryOptionList(lib, listId, OPTQ_MAXIMUM, nullptr, 0, 0));
            }
        }
    }
    EXPECT_GT(lists, 50);

    // The loop compared whatever storage the descriptors pointed to; these lines pin the values
    // set above to the named fields, including ones the loop does not reach by name.
    EXPECT_EQ(context->Copies.current, 3);
    EXPECT_EQ(context->lpOrientation->current, DMORIENT_LANDSCAPE);
    EXPECT_EQ(context->bTimeH, 17);
    EXPECT_EQ(FieldText(context->szUserId, 11), u"user-7");
    EXPECT_EQ(std::memcmp(&context->pagenumStr, dm.pagenumStr, sizeof dm.pagenumStr), 0);
    EXPECT_EQ(context->Param233, 0x12345678u);
    for (DWORD mask : context->UpdateMask)
        EXPECT_EQ(mask, 0u);

    // Bookkeeping: the sizes the layout gives, the database, the blocks and
    // both snapshots of defaults.
    EXPECT_EQ(context->dwContextSize,
              LayoutContextLists(lib, &dm, context->pParamEntries, context->nParamEntries));
    EXPECT_EQ(context->dwAttachedSize,
              LayoutAttachedArea(lib, &dm, context->pParamEntries, context->nParamEntries));
    EXPECT_EQ(context->dwTotalSize, context->dwContextSize + context->dwAttachedSize);
    EXPECT_EQ(context->hPrinter, printer);
    ASSERT_NE(context->pBlockSet, nullptr);
    EXPECT_NE(context->pBlockSet->waterMark, nullptr);
    EXPECT_EQ(context->pBlockSet->interSheet, nullptr); // switched off as shipped
    ASSERT_NE(context->pDefaultsSnapshot, nullptr);
    EXPECT_EQ(VerifyDefaultsSnapshot(context, context->pDefaultsSnapshot), 1);
    EXPECT_NE(context->pBlockDefaultsSnapshot, nullptr);
    EXPECT_EQ(context->nRecipients, 0);
}

// Covers lists whose rows or values do not come straight from a DEVMODE parameter and its option
// list, and the watermark indexes kept beside them.
TEST_F(UiContextTest, ListsOfTheContextAloneAndTheWatermarkIndexes) {
    dm.bTabListIndex = 2;
    dm.bWatermarkIndex = 0;
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);

    // The printed-tab numbers: 0 to the largest tab count, "i/m" after row 0.
    LONG largest = 0;
    // The search starts from 0, so an empty list leaves the largest count at 0 and the check below
    // expects a single row.
    for (LONG i = 0; i < QueryOptionList(lib, 155, OPTQ_COUNT, nullptr, 0, 0); ++i)
        largest =
            std::max<LONG>(largest, QueryOptionList(lib, 155, OPTQ_VALUE, nullptr, static_cast<WORD>(i), 0));
    // (The shipped tables have no tab counts: then row 0 alone.)
    const OPTION_LIST* numbers = context->lpPrnTabIndexNo;
    ASSERT_NE(numbers, nullptr);
    // One more than the largest count because row 0 is a row of its own. A largest count of 8
    // would give 9 rows, the last named "8/8".
    ASSERT_EQ(numbers->count, largest + 1);
    // The resource text is readable only while the library is loaded; the comparison copies it
    // into a string before the use is given back.
    LoadResLibrary();
    EXPECT_EQ(FieldText(numbers->items[0].name, OPTION_NAME_CHARS), std::u16string(GetResString(28531)));
    FreeResLibrary();
    // The comparison above would also hold if both texts were empty, so the name is checked for
    // content as well.
    EXPECT_NE(FieldText(numbers->items[0].name, OPTION_NAME_CHARS), u"");
    for (LONG i = 1; i <= largest; ++i) {
        std::string name = std::to_string(i) + "/" + std::to_string(largest);
        EXPECT_EQ(FieldText(numbers->items[i].name, OPTION_NAME_CHARS),
                  std::u16string(name.begin(), name.end()));
        EXPECT_EQ(numbers->items[i].value, i);
        EXPECT_EQ(numbers->items[i].index, i);
    }
    // The requested value is kept even when no row carries it; only the index falls back. With a
    // largest count of 0 there is one row, so current is 2 while currentIndex is 0.
    EXPECT_EQ(numbers->current, 2);
    EXPECT_EQ(numbers->committed, 2);
    EXPECT_EQ(numbers->currentIndex, largest >= 2 ? 2 : 0);
    EXPECT_EQ(numbers->defaultValue, 0);

    // Tab paper sizes, tab counts and parameter 100 at their lists' defaults.
    const struct {
        const OPTION_LIST* list;
        SHORT listId;
    } dynamic[] = {{context->lpTabPaperSize, 154},
                   {context->lpTabIndexNum, 155},
                   {reinterpret_cast<const OPTION_LIST*>(context->lpParam100), 131}};
    for (const auto& d : dynamic) {
        SCOPED_TRACE(d.listId);
        ASSERT_NE(d.list, nullptr);
        SHORT deflt = static_cast<SHORT>(QueryOptionList(lib, d.listId, OPTQ_DEFAULT, nullptr, 0, 0));
        EXPECT_EQ(d.list->count, QueryOptionList(lib, d.listId, OPTQ_COUNT, nullptr, 0, 0));
        EXPECT_EQ(d.list->current, deflt);
        EXPECT_EQ(d.list->committed, deflt);
        EXPECT_EQ(d.list->defaultValue, deflt);
    }

    // Compared with the DEVMODE as creation left it, not with the 0 set above, because the first
    // context on a fresh printer key may rewrite the watermark setting.
    EXPECT_EQ(context->bWatermarkCurrent, dm.bWatermarkIndex);
    EXPECT_EQ(context->bWatermarkFixed, dm.bWatermarkIndex);
    EXPECT_EQ(context->bWatermarkDefault, 0);
    EXPECT_EQ(context->InterSheetListData_PageListNum, 0);
    EXPECT_EQ(context->InterSheetListData_nCurrent, context->lpInterSheetList->current);
}

TEST_F(UiContextTest, ThePreviewViewStartsOnThePaperView) {
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    VALUE_LIST head{};
    // The list lies in the context as raw storage, so the head and then the rows directly behind
    // it are copied out into properly typed and aligned objects.
    std::memcpy(&head, context->PreviewViewList, sizeof head);
    EXPECT_EQ(head.current, 1);
    EXPECT_EQ(head.committed, 1);
    EXPECT_EQ(head.defaultValue, 1);
    // Must be an ASSERT: the copy below reads two rows whatever the count says.
    ASSERT_EQ(head.count, 2);
    VALUE_ITEM items[2]{};
    std::memcpy(items, context->PreviewViewList + sizeof head, sizeof items);
    EXPECT_EQ(items[0].value, 1);
    EXPECT_EQ(items[1].value, 2);
}

TEST_F(UiContextTest, PathsAndNamesOfThePrinter) {
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    std::u16string directory = w32test::DriverDirectory();
    // The machine's directory ends in a separator, which the context's copy lacks. The file path
    // below therefore appends the name to the full form.
    EXPECT_EQ(FieldText(context->szDriverDirectory, MAX_PATH), directory.substr(0, directory.size() - 1));
    EXPECT_EQ(FieldText(context->szPhoneBookPath, MAX_PATH), directory + u"TVPBK0.DLL");
    EXPECT_EQ(FieldText(context->lpShortPrinterName, 32), kPrinter);
    EXPECT_EQ(FieldText(dm.PublicMirror.dmDeviceName, 32), kPrinter);
    EXPECT_EQ(dm.PublicMirror.dmDriverVersion, dm.dmPublic.dmDriverVersion);
    // The holder is about to be reused, and creating over a live context would lose the only
    // pointer to it.
    DestroyUiContext(&context);

    // A device name of 32 characters without terminator: 31 of them in the
    // mirror, at most 30 in the printer key's name.
    std::u16string longName(32, u'N');
    // Copies exactly 32 units, which fills the field and leaves no room for a terminator.
    std::memcpy(dm.dmPublic.dmDeviceName, longName.data(), 32 * sizeof(WCHAR));
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    EXPECT_EQ(FieldText(dm.PublicMirror.dmDeviceName, 32), longName.substr(0, 31));
    EXPECT_EQ(FieldText(context->lpShortPrinterName, 32), longName.substr(0, 30));
}

TEST_F(UiContextTest, TheContextGivesBackThePageCreationUseOfTheResourceLibrary) {
    // Without an option library only the fixed part is allocated, and no
    // other instance of the resource library hides the shared one.
    CloseOptionLibrary(lib);
    // Cleared so that TearDown does not close the same library a second time.
    lib = nullptr;
    // The loaded checks below mean something only when they start from an unloaded library.
    ASSERT_FALSE(LibraryLoaded());

    LoadResLibrary(); // the use the property sheet takes for its pages
    ASSERT_EQ(CreateUiContext(nullptr, &context, &dm, nullptr, printer), 1);
    EXPECT_EQ(context->dwContextSize, kUiContextFixedSize);
    EXPECT_EQ(context->lpOrientation, nullptr);
    EXPECT_NE(context->lpTabIndexNum, nullptr); // the attached area is laid out all the same
    EXPECT_EQ(context->Copies.current, dm.dmPublic.dmCopies);
    EXPECT_TRUE(LibraryLoaded());
    // Destruction gives back a use that the caller took, not one that creation added: the single
    // LoadResLibrary above is balanced here, and no FreeResLibrary follows.
    DestroyUiContext(&context);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(LibraryLoaded());

    // A null context or holder touches nothing.
    LoadResLibrary();
    // The one use just taken is the probe. If either null call gave a use back, the library would
    // already be gone at the next check.
    DestroyUiContext(&context);
    DestroyUiContext(nullptr);
    EXPECT_TRUE(LibraryLoaded());
    FreeResLibrary();
    EXPECT_FALSE(LibraryLoaded());

    // A missing holder or DEVMODE is refused with 0, and the refused calls must neither set the
    // context nor leave the library loaded.
    EXPECT_EQ(CreateUiContext(nullptr, nullptr, &dm, nullptr, printer), 0);
    EXPECT_EQ(CreateUiContext(nullptr, &context, nullptr, nullptr, printer), 0);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(LibraryLoaded());
}

// Moves one failing allocation step by step through creation. A run may fail outright, succeed
// with optional parts absent, or be whole; in each case the memory count must return to its
// starting level.
TEST_F(UiContextTest, EveryAllocationFailureLeavesNothingBehind) {
    // Taken after SetUp, so the blocks held by the open printer and library belong to the
    // baseline.
    const int blocks = w32test::LiveMemoryBlocks();
    int failures = 0;
    int wholeInARow = 0; // once the fault lies beyond the last allocation, every run is whole
    // One whole run does not prove the end, since a failure may pass without showing in the parts
    // checked below. If the last incomplete run were n = 40, runs 41 to 100 would be whole and end
    // the loop.
    for (int n = 1; n < 3000 && wholeInARow < 60; ++n) {
        // Creation can change the DEVMODE it is given, so every run gets a new copy and starts
        // from the same settings.
        alignas(8) DRV_DEVMODE copy = dm;
        w32test::FailNth(w32test::Fault::Alloc, n);
        int result = CreateUiContext(lib, &context, &copy, nullptr, printer);
        // Switched off before anything else runs, so that the checks and the clean-up are not hit
        // by the fault.
        w32test::FailNth(w32test::Fault::Alloc, 0);
        SCOPED_TRACE(n);
        if (result == 0) {
            EXPECT_EQ(context, nullptr);
            ++failures;
            wholeInARow = 0;
        } else {
            ASSERT_NE(context, nullptr);
            // Creation can report success without the setting blocks or the snapshots. Users of
            // these pointers must allow for null, and such a run restarts the streak.
            bool whole = context->pBlockSet != nullptr && context->pBlockSet->waterMark != nullptr &&
                         context->pBlockSet->form != nullptr && context->pBlockSet->fontSub != nullptr &&
                         context->pDefaultsSnapshot != nullptr && context->pBlockDefaultsSnapshot != nullptr;
            wholeInARow = whole ? wholeInARow + 1 : 0;
            DestroyUiContext(&context);
        }
        // Also covers failed runs, where nothing is destroyed here and creation must have released
        // its own blocks. ASSERT stops at the first n that leaks.
        ASSERT_EQ(w32test::LiveMemoryBlocks(), blocks);
    }
    // Tells a normal end from running into the limit of 3000, where the last allocation might
    // never have been passed.
    EXPECT_EQ(wholeInARow, 60);
    EXPECT_GE(failures, 5); // the parameter database and both blocks of the context
}

TEST_F(UiContextTest, InsertedSheetTabSettingsComeFromTheChosenList) {
    ScopedFeatureSwitch on(kFeatureInterSheet, 1);
    // The choice counts from 1, so list 2 is lists[1] in the block below.
    dm.lpInterSheetList = 2;
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    ASSERT_NE(context->pBlockSet->interSheet, nullptr);
    EXPECT_EQ(context->InterSheetListData_nCurrent, 2);
    TAB_SETTING_DATA* stored = context->pBlockSet->interSheet->lists[1].tabSetting;
    const TAB_SETTING_DATA wanted = {1033, 7, 21, 22, 9, 3};
    *stored = wanted;
    // The edit lives only in this context's block until it is saved; without this step the second
    // creation would not find it.
    ASSERT_EQ(SaveContextBlocks(context), 1);
    DestroyUiContext(&context);

    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    TAB_SETTING_DATA read{};
    // Reads the settings back through the accessor, while the checks after it look at the controls
    // that creation filled from the same data: 7 as tab count, 21 as top margin, 3 as text
    // position.
    GetTabSettingData(context, &read);
    EXPECT_EQ(std::memcmp(&read, &wanted, sizeof read), 0);
    EXPECT_EQ(context->lpTabIndexNum->current, 7);
    EXPECT_EQ(context->lpTabIndexNum->committed, 7);
    EXPECT_EQ(context->TabTopMargin.current, 21);
    EXPECT_EQ(context->TabTextPosition.committed, 3);
    EXPECT_EQ(context->lpTabPaperSize->current, 1033);
}

TEST_F(UiContextTest, TheInsertedSheetOperationsDoNothingWhileSwitchedOff) {
    ASSERT_EQ(CreateUiContext(lib, &context, &dm, nullptr, printer), 1);
    TAB_SETTING_DATA data{};
    // A recognisable pattern makes a stray write by the getter visible, and gives the setter
    // something that would alter the margin if it were applied.
    std::memset(&data, 0x5A, sizeof data);
    TAB_SETTING_DATA before = data;
    GetTabSettingData(context, &data);
    EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
    SHORT margin = context->TabTopMargin.current;
    SetTabSettingData(context, &data);
    EXPECT_EQ(context->TabTopMargin.current, margin);
    // Any nonzero number would do: it shows that the reset leaves the field alone and that the
    // initialisation afterwards really clears it.
    context->InterSheetListData_PageListNum = 4;
    ResetInterSheetEditState(context);
    EXPECT_EQ(context->InterSheetListData_PageListNum, 4);
    InitInterSheetEditState(context); // the creation step runs all the same
    EXPECT_EQ(context->InterSheetListData_PageListNum, 0);
}

} // namespace
