// The current inserted-sheet list of a sheet and the named lists of the
// inserted-sheet block: nothing happens while the lists are switched off;
// with the switch on, the current list travels to and from its named list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/feature_switches_testing.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/commit.h"
#include "ui/pages/intersheet_lists.h"
#include "ui/support/sheet_context.h"

namespace {

// The size of the whole entry area, used or not, so that a comparison also notices a write past
// the current page count.
constexpr size_t kEntriesBytes = sizeof(INTERSHEET_ENTRY) * kInterSheetEntryCapacity;

// The context's records sit in a packed area: read and write them by copy.
INTERSHEET_ENTRY EntryAt(const UI_CONTEXT* context, int index) {
    // The entries are reached through a byte pointer, so the index is multiplied by the record's
    // size. The caller gets a copy, and a change to it counts only once PutEntry has written it
    // back.
    INTERSHEET_ENTRY entry;
    std::memcpy(&entry, context->lpInterSheetEntries + index * sizeof entry, sizeof entry);
    return entry;
}
void PutEntry(UI_CONTEXT* context, int index, const INTERSHEET_ENTRY& entry) {
    std::memcpy(context->lpInterSheetEntries + index * sizeof entry, &entry, sizeof entry);
}

std::vector<BYTE> Entries(const UI_CONTEXT* context) {
    return {context->lpInterSheetEntries, context->lpInterSheetEntries + kEntriesBytes};
}

class InterSheetListsOff : public uitest::SheetContextTest {};

TEST_F(InterSheetListsOff, EveryOperationReturnsAtOnce) {
    ASSERT_NE(context->lpInterSheetEntries, nullptr);
    ASSERT_EQ(context->pBlockSet->interSheet, nullptr) << "no block while switched off";
    // Values other than zero are planted first, so that a load, a store or a clearing that did run
    // would show in the comparison at the end.
    context->lpInterSheetEntries[0] = 0x41;
    context->InterSheetListData_PageListNum = 3;
    context->InterSheetListData_nCurrent = 2;
    const std::vector<BYTE> entries = Entries(context);
    const SHORT selection = context->lpInterSheetList->current;

    EXPECT_EQ(LoadInsertSheetList(nullptr, context), 0);
    EXPECT_EQ(LoadInsertSheetListNames(nullptr, context), 0);
    EXPECT_EQ(StoreInsertSheetList(nullptr, context), 0);
    EXPECT_EQ(ReloadInsertSheetLists(context, context), 1) << "the settings library carries on";
    // With the lists off even null contexts are accepted, and the answers are the same as for a
    // real one.
    EXPECT_EQ(ReloadInsertSheetLists(nullptr, nullptr), 1);
    EXPECT_EQ(LoadInsertSheetList(nullptr, nullptr), 0);
    context->lpOutput->current = 2;
    CommitAllSettings(context);

    EXPECT_EQ(Entries(context), entries);
    EXPECT_EQ(context->InterSheetListData_PageListNum, 3);
    EXPECT_EQ(context->InterSheetListData_nCurrent, 2);
    EXPECT_EQ(context->lpInterSheetList->current, selection);
}

// The lists switched on before the context is made, so that it has its block.
class InterSheetListsOn : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        // The order matters: the context gets its inserted-sheet block only if the switch is
        // already on when the base class makes it. TearDown goes the other way and ends the
        // context while the switch still holds.
        on_ = std::make_unique<ScopedFeatureSwitch>(2, 1);
        SheetContextTest::SetUp();
        ASSERT_NE(context->pBlockSet->interSheet, nullptr);
        lists = context->pBlockSet->interSheet->lists;
        ASSERT_NE(lists, nullptr);
    }
    void TearDown() override {
        SheetContextTest::TearDown();
        on_.reset();
    }
    static void Name(INTERSHEET_LIST& list, const char16_t* name) {
        // Clearing the array first removes the rest of a longer name and leaves the null that ends
        // a shorter one.
        std::memset(list.name, 0, sizeof list.name);
        std::memcpy(list.name, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
    }
    // Points into the context's own block, so it is valid only as long as the context and is not
    // freed here.
    INTERSHEET_LIST* lists = nullptr;

  private:
    std::unique_ptr<ScopedFeatureSwitch> on_;
};

TEST_F(InterSheetListsOn, LoadAndStoreMoveTheCurrentList) {
    INTERSHEET_LIST& third = lists[2];
    third.entries[0].pageList[0] = u'5';
    third.entries[0].type = 2;
    third.pageCount = 1;
    third.Mixplex = 1;
    // The selection counts from 1 and the array from 0, so 3 loads lists[2].
    context->lpInterSheetList->current = 3;
    EXPECT_EQ(LoadInsertSheetList(nullptr, context), 1);
    const INTERSHEET_ENTRY first = EntryAt(context, 0);
    EXPECT_EQ(first.pageList[0], u'5');
    // The plus makes a plain int of the field, so that EXPECT_EQ does not have to bind a reference
    // to a member of the record.
    EXPECT_EQ(+first.type, 2);
    EXPECT_EQ(context->InterSheetListData_nCurrent, 3);
    EXPECT_EQ(context->InterSheetListData_PageListNum, 1);
    EXPECT_EQ(context->InterSheetListData_Mixplex, 1);

    // Edited, then stored back by the commit into the list it came from,
    // even when another list has been selected meanwhile.
    INTERSHEET_ENTRY edited = EntryAt(context, 1);
    edited.pageList[0] = u'9';
    PutEntry(context, 1, edited);
    context->InterSheetListData_PageListNum = 2;
    // The store goes by InterSheetListData_nCurrent, which the load set to 3, and not by the
    // selection. The edit therefore lands in lists[2] although 4 is selected now.
    context->lpInterSheetList->current = 4;
    context->lpOutput->current = 2;
    CommitAllSettings(context);
    EXPECT_EQ(third.entries[1].pageList[0], u'9');
    EXPECT_EQ(third.pageCount, 2);
    EXPECT_EQ(lists[3].entries[1].pageList[0], 0) << "the newly selected list is untouched";
}

TEST_F(InterSheetListsOn, SelectionsOutsideTheTenListsLoadNothing) {
    // The ten lists are numbered 1 to 10, so 0 and 11 are the nearest values outside. Loading
    // checks the selection, storing checks InterSheetListData_nCurrent, so each is set before its
    // call.
    for (SHORT selection : {SHORT(0), SHORT(11), SHORT(-1)}) {
        context->lpInterSheetList->current = selection;
        EXPECT_EQ(LoadInsertSheetList(nullptr, context), 0) << selection;
        context->InterSheetListData_nCurrent = selection;
        EXPECT_EQ(StoreInsertSheetList(nullptr, context), 0) << selection;
    }
}

TEST_F(InterSheetListsOn, ReloadTakesTheStoredNamesAndTheCurrentList) {
    // The copy is made before lists[1] is filled below. The '7' is thus only in the context's own
    // list, which shows that a reload takes the names from the stored copy but the entries from
    // the context.
    UI_CONTEXT* stored = DuplicateContext(context);
    ASSERT_NE(stored, nullptr);
    INTERSHEET_LIST* storedLists = stored->pBlockSet->interSheet->lists;
    Name(storedLists[0], u"Chapters");
    Name(storedLists[9], u"Tabs");
    lists[1].entries[0].pageList[0] = u'7';
    lists[1].pageCount = 1;
    context->lpInterSheetList->current = 2;
    EXPECT_EQ(ReloadInsertSheetLists(context, stored), 1);
    EXPECT_EQ(std::u16string(lists[0].name), u"Chapters");
    EXPECT_EQ(std::u16string(lists[9].name), u"Tabs");
    EXPECT_EQ(EntryAt(context, 0).pageList[0], u'7');
    EXPECT_EQ(context->InterSheetListData_nCurrent, 2);
    EXPECT_EQ(LoadInsertSheetListNames(nullptr, context), 1);
    FreeContextCopy(&stored);
}

} // namespace
