// The current inserted-sheet list of a context and the ten named lists of
// its inserted-sheet block. The current list is the context's 128 entry
// records with their count, the Mixplex value and the tab settings; the
// named list it came from is InterSheetListData_nCurrent (counted from 1).
#include "ui/pages/intersheet_lists.h"

#include <cstring>

#include "settings/feature_switches.h"
#include "settings/option_lists.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"

namespace {

// Copies inserted-sheet data between the context's working list and the named lists of its block.
// Loading follows the selector and records the list number in the context; storing goes back by
// that recorded number, so moving the selector in between does not redirect it. A load overwrites
// the working list, so changes worth keeping must be stored first. The reload takes only names
// from a second context, then refreshes the selector rows and the working list.
constexpr WORD kInterSheetFeature = 2;

bool Enabled() {
    return IsFeatureEnabled(kInterSheetFeature) != 0;
}

// The block's named list `number` (1 to 10), or null.
INTERSHEET_LIST* NamedList(UI_CONTEXT* context, LONG number) {
    if (context == nullptr || context->pBlockSet == nullptr) return nullptr;
    INTERSHEET_BLOCK* block = context->pBlockSet->interSheet;
    if (block == nullptr || block->lists == nullptr) return nullptr;
    // Numbers count from 1 and the array from 0: 1 gives lists[0], while 0 or a negative number
    // gives null instead of an index before the array.
    if (number < 1 || number > kInterSheetListCount) return nullptr;
    return &block->lists[number - 1];
}

// Keeps a count within the entry array: -3 becomes 0, and one above the capacity becomes the
// capacity.
SHORT EntryCount(SHORT count) {
    if (count < 0) return 0;
    return count > kInterSheetEntryCapacity ? static_cast<SHORT>(kInterSheetEntryCapacity) : count;
}

// Copies move the whole array whatever the count, so both sides must hold the full capacity.
constexpr size_t kEntriesBytes = sizeof(INTERSHEET_ENTRY) * kInterSheetEntryCapacity;

} // namespace

LONG LoadInsertSheetList(HWND, UI_CONTEXT* context) {
    if (!Enabled() || context == nullptr || context->lpInterSheetList == nullptr) return 0;
    const SHORT number = context->lpInterSheetList->current;
    INTERSHEET_LIST* list = NamedList(context, number);
    if (list == nullptr) return 0;
    if (context->lpInterSheetEntries != nullptr) {
        // A list without records clears the working ones, so those of the previously loaded list
        // do not remain.
        if (list->entries != nullptr)
            std::memcpy(context->lpInterSheetEntries, list->entries, kEntriesBytes);
        else
            std::memset(context->lpInterSheetEntries, 0, kEntriesBytes);
    }
    context->InterSheetListData_nCurrent = number;
    context->InterSheetListData_PageListNum = EntryCount(list->pageCount);
    context->InterSheetListData_Mixplex = list->Mixplex;
    if (list->tabSetting != nullptr) SetTabSettingData(context, list->tabSetting);
    return 1;
}

LONG StoreInsertSheetList(HWND, UI_CONTEXT* context) {
    if (!Enabled() || context == nullptr) return 0;
    INTERSHEET_LIST* list = NamedList(context, context->InterSheetListData_nCurrent);
    if (list == nullptr) return 0;
    if (list->entries != nullptr && context->lpInterSheetEntries != nullptr)
        std::memcpy(list->entries, context->lpInterSheetEntries, kEntriesBytes);
    list->pageCount = EntryCount(context->InterSheetListData_PageListNum);
    list->Mixplex = context->InterSheetListData_Mixplex;
    if (list->tabSetting != nullptr) GetTabSettingData(context, list->tabSetting);
    return 1;
}

LONG LoadInsertSheetListNames(HWND, UI_CONTEXT* context) {
    if (!Enabled() || context == nullptr) return 0;
    // List 1 stands for the whole block here; a missing selector afterwards still counts as
    // success.
    if (NamedList(context, 1) == nullptr) return 0;
    OPTION_LIST* selector = context->lpInterSheetList;
    if (selector == nullptr) return 1;
    for (WORD i = 0; i < selector->count; ++i) {
        OPTION_ITEM& item = selector->items[i];
        const INTERSHEET_LIST* list = NamedList(context, item.value);
        // A row whose value names no list keeps its present text.
        if (list == nullptr) continue;
        int n = 0;
        // Stops after 16 characters even without a terminator; the zero then lands at index 16, so
        // the row's name needs room for 17.
        for (; n < 16 && list->name[n] != 0; ++n)
            item.name[n] = list->name[n];
        item.name[n] = 0;
    }
    return 1;
}

LONG ReloadInsertSheetLists(UI_CONTEXT* sheet, UI_CONTEXT* stored) {
    if (!Enabled()) return 1;
    // Only the number could still make NamedList fail after this, and the loop stays in range, so
    // its results are used unchecked.
    if (NamedList(sheet, 1) == nullptr || NamedList(stored, 1) == nullptr) return 0;
    for (LONG number = 1; number <= kInterSheetListCount; ++number)
        std::memcpy(NamedList(sheet, number)->name, NamedList(stored, number)->name,
                    sizeof(INTERSHEET_LIST::name));
    LoadInsertSheetListNames(nullptr, sheet);
    // The result is ignored: a sheet without a selector still reports 1.
    LoadInsertSheetList(nullptr, sheet);
    return 1;
}
