// The inserted-sheet lists block: ten named lists of inserted-sheet records
// per printer, stored under the printer key as "InterSheet". The shipped
// feature table switches it off; its code runs as soon as the switch is on.
#include <cstddef>

#include "settings/block_parts.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"

namespace {

// Asked by the functions for the whole block and by those for the UI context. The helpers for
// single lists and buffers and DescribeInterSheetItem do not ask it and work on whatever pointers
// they get.
bool Enabled() {
    return IsBlockEnabled(kBlockInterSheet) != 0;
}

// The names have consecutive string ids: list 0 takes 28587 and list 3 takes 28590. The strings
// have to stay in one run for SetInterSheetDefaults.
constexpr UINT kFirstListNameId = 28587;

// Where an item of the block lies.
enum class Place : BYTE { Head, List, Entry, TabText, TabSetting };

// The offset counts from the start of the structure that place selects, not from the block. That
// lets one flat table describe fields that lie behind several pointers.
struct INTERSHEET_ITEM {
    WORD itemId;
    Place place;
    WORD offset;
    WORD size;
    SHORT code;
};

// The four macros differ in the structure they measure and the place they record. Using the wrong
// one for a field would pair an offset from one structure with the address of another.
#define LIST_FIELD(id, field, code)                                                                          \
    { id, Place::List, offsetof(INTERSHEET_LIST, field), sizeof(INTERSHEET_LIST::field), code }
#define ENTRY_FIELD(id, field, code)                                                                         \
    { id, Place::Entry, offsetof(INTERSHEET_ENTRY, field), sizeof(INTERSHEET_ENTRY::field), code }
#define TEXT_FIELD(id, field, code)                                                                          \
    { id, Place::TabText, offsetof(TAB_TEXT_SETTING, field), sizeof(TAB_TEXT_SETTING::field), code }
#define TAB_FIELD(id, field, code)                                                                           \
    { id, Place::TabSetting, offsetof(TAB_SETTING_DATA, field), sizeof(TAB_SETTING_DATA::field), code }

// DescribeInterSheetItem searches this table by id and stops at the row with id 0, which must stay
// last. Rows 37, 38, 42, 57 and 63 cover a whole structure as raw bytes; the rows after each of
// them pick single fields.
constexpr INTERSHEET_ITEM kItems[] = {
    {37, Place::Head, 0, sizeof(INTERSHEET_BLOCK), kWidthBytes},
    {38, Place::List, 0, sizeof(INTERSHEET_LIST), kWidthBytes},
    LIST_FIELD(39, name, kWidthText),
    LIST_FIELD(40, pageCount, kWidthI16),
    LIST_FIELD(41, Mixplex, kWidthI16),
    {42, Place::Entry, 0, sizeof(INTERSHEET_ENTRY), kWidthBytes},
    ENTRY_FIELD(43, pageList, kWidthText),
    ENTRY_FIELD(44, tray, kWidthI16),
    ENTRY_FIELD(45, type, kWidthI16),
    ENTRY_FIELD(46, enabled, kWidthU16),
    ENTRY_FIELD(47, binding, kWidthI16),
    ENTRY_FIELD(48, hasTabText, kWidthI16),
    ENTRY_FIELD(49, tabText, kWidthText),
    ENTRY_FIELD(50, tabPosition, kWidthI16),
    ENTRY_FIELD(51, tabIndexAuto, kWidthU32Alt),
    ENTRY_FIELD(52, tabTextOrient, kWidthI16),
    ENTRY_FIELD(53, tabTextAlign, kWidthI16),
    ENTRY_FIELD(54, tabTextFontName, kWidthText),
    ENTRY_FIELD(55, tabTextFontStyle, kWidthI16),
    ENTRY_FIELD(56, tabTextFontSize, kWidthI16),
    {57, Place::TabText, 0, sizeof(TAB_TEXT_SETTING), kWidthBytes},
    TEXT_FIELD(58, orient, kWidthI16),
    TEXT_FIELD(59, align, kWidthI16),
    TEXT_FIELD(60, fontName, kWidthText),
    TEXT_FIELD(61, fontStyle, kWidthI16),
    TEXT_FIELD(62, fontSize, kWidthI16),
    {63, Place::TabSetting, 0, sizeof(TAB_SETTING_DATA), kWidthBytes},
    TAB_FIELD(64, paperSize, kWidthI16),
    TAB_FIELD(65, tabCount, kWidthU8),
    TAB_FIELD(66, topMargin, kWidthU8),
    TAB_FIELD(67, bottomMargin, kWidthU8),
    TAB_FIELD(68, spacing, kWidthU8),
    TAB_FIELD(69, textPosition, kWidthI16),
    {0, Place::Head, 0, 0, 0},
};

#undef LIST_FIELD
#undef ENTRY_FIELD
#undef TEXT_FIELD
#undef TAB_FIELD

constexpr BLOCK_KIND<INTERSHEET_BLOCK> kKind{&BLOCK_SET::interSheet, kBlockInterSheet, AllocInterSheetBlock,
                                             SetInterSheetDefaults, FreeInterSheetBlock};

// Gives the block allocator a function without parameters, since AllocInterSheetLists itself needs
// a count.
INTERSHEET_LIST* AllocAllLists() {
    return AllocInterSheetLists(kInterSheetListCount);
}

} // namespace

// The buffers of one list, each zero-filled; null when memory runs out.
INTERSHEET_ENTRY* AllocInterSheetEntries() {
    return AllocLockedArray<INTERSHEET_ENTRY>(kInterSheetEntryCapacity);
}

TAB_SETTING_DATA* AllocTabSettingData() {
    return AllocLockedArray<TAB_SETTING_DATA>(1);
}

TAB_TEXT_SETTING* AllocTabTextSetting() {
    return AllocLockedArray<TAB_TEXT_SETTING>(1);
}

BYTE* AllocInterSheetText() {
    return AllocLockedArray<BYTE>(kInterSheetTextBytes);
}

// All or nothing, except for the edit records: the result is a full array whose lists have
// entries, tab setting and tab text, or null. A count of 0 or less also gives null. The array does
// not store its length, so the caller must pass the same count to FreeInterSheetLists later.
INTERSHEET_LIST* AllocInterSheetLists(int count) {
    if (count <= 0) return nullptr;
    auto* lists = AllocLockedArray<INTERSHEET_LIST>(count);
    if (lists == nullptr) return nullptr;
    bool ok = true;
    // Ends at the first list that lacks a required buffer; the lists after it keep the zero
    // pointers of the fresh array.
    for (int i = 0; ok && i < count; ++i) {
        INTERSHEET_LIST& list = lists[i];
        list.entries = AllocInterSheetEntries();
        list.tabSetting = AllocTabSettingData();
        list.tabText = AllocTabTextSetting();
        // The edit record is tolerated missing.
        list.editRecord = AllocInterSheetText();
        // The edit record is left out of the test, so a list can be valid with a null editRecord
        // and users of that field have to allow for it.
        ok = list.entries != nullptr && list.tabSetting != nullptr && list.tabText != nullptr;
    }
    if (!ok) {
        // Walks the full count even after an early stop. If list 4 of 10 fails, lists 0 to 3 are
        // complete, list 4 may be partly filled, and 5 to 9 hold zero pointers.
        FreeInterSheetLists(lists, count);
        // Passed by address because the return below relies on lists being null after this call.
        FreeInterSheetListArray(&lists);
    }
    return lists;
}

void FreeInterSheetBuffer(void** buffer) {
    FreeLockedBuffer(buffer);
}

// Frees what the lists point to, not the array itself. It has to run before
// FreeInterSheetListArray, because the pointers to the buffers are stored in that array.
void FreeInterSheetLists(INTERSHEET_LIST* lists, int count) {
    if (lists == nullptr) return;
    for (int i = 0; i < count; ++i) {
        FreeLockedBuffer(&lists[i].entries);
        FreeLockedBuffer(&lists[i].tabSetting);
        FreeLockedBuffer(&lists[i].tabText);
        FreeLockedBuffer(&lists[i].editRecord);
    }
}

void FreeInterSheetListArray(INTERSHEET_LIST** lists) {
    FreeLockedBuffer(lists);
}

void CopyInterSheetEntries(INTERSHEET_ENTRY* destination, const INTERSHEET_ENTRY* source) {
    CopyLockedArray(destination, source, kInterSheetEntryCapacity);
}

void CopyTabSettingData(TAB_SETTING_DATA* destination, const TAB_SETTING_DATA* source) {
    CopyLockedArray(destination, source, 1);
}

void CopyTabTextSetting(TAB_TEXT_SETTING* destination, const TAB_TEXT_SETTING* source) {
    CopyLockedArray(destination, source, 1);
}

void CopyInterSheetText(BYTE* destination, const BYTE* source) {
    CopyLockedArray(destination, source, kInterSheetTextBytes);
}

// Both arrays need at least count lists. Copying an array onto itself is skipped.
void CopyInterSheetLists(INTERSHEET_LIST* destination, const INTERSHEET_LIST* source, int count) {
    if (destination == nullptr || source == nullptr || destination == source) return;
    for (int i = 0; i < count; ++i) {
        INTERSHEET_LIST& to = destination[i];
        const INTERSHEET_LIST& from = source[i];
        // The four buffer members are named apart from the plain fields, and the calls below copy
        // their contents. Each destination list thus keeps its own buffers, and the two arrays can
        // be freed independently. A new pointer member has to be added here and given its own copy
        // call.
        CopyBlockFields(&to, &from, &INTERSHEET_LIST::entries, &INTERSHEET_LIST::tabSetting,
                        &INTERSHEET_LIST::tabText, &INTERSHEET_LIST::editRecord);
        CopyInterSheetEntries(to.entries, from.entries);
        CopyTabSettingData(to.tabSetting, from.tabSetting);
        CopyTabTextSetting(to.tabText, from.tabText);
        CopyInterSheetText(to.editRecord, from.editRecord);
    }
}

INTERSHEET_BLOCK* AllocInterSheetBlock() {
    if (!Enabled()) return nullptr;
    return AllocBlockWithBuffers(BLOCK_BUFFER{&INTERSHEET_BLOCK::lists, AllocAllLists});
}

// Does by hand what the other blocks leave to a shared helper, because the buffers are nested two
// levels deep. The order runs from the inside out: the buffers of each list, the array of lists,
// then the block; any other order would lose the pointers still needed.
void FreeInterSheetBlock(INTERSHEET_BLOCK** block) {
    if (!Enabled() || block == nullptr || *block == nullptr) return;
    FreeInterSheetLists((*block)->lists, kInterSheetListCount);
    FreeInterSheetListArray(&(*block)->lists);
    FreeLockedBlock(*block);
    *block = nullptr;
}

// Copies the lists alone; no other member of the block is transferred. Both blocks must hold
// kInterSheetListCount lists.
void CopyInterSheetBlock(INTERSHEET_BLOCK* destination, const INTERSHEET_BLOCK* source) {
    if (!Enabled() || destination == nullptr || source == nullptr || destination == source) return;
    CopyInterSheetLists(destination->lists, source->lists, kInterSheetListCount);
}

// Finds the row for the id, then the structure it belongs to, and adds the row's offset. For
// example, item 45 with list 2 and entry 5 gives the type field of lists[2].entries[5]. An unknown
// id, an index out of range or a missing buffer gives 0.
int DescribeInterSheetItem(WORD itemId, LONG listIndex, LONG entryIndex, void** address, LONG* size,
                           SHORT* code, INTERSHEET_BLOCK* block) {
    if (block == nullptr || itemId == 0) return 0;
    const INTERSHEET_ITEM* item = kItems;
    while (item->itemId != 0 && item->itemId != itemId)
        ++item;
    if (item->itemId == 0) return 0;
    BYTE* base = nullptr;
    // Item 37 is the block itself, so it needs no lists and both indexes are ignored.
    if (item->place == Place::Head) {
        base = reinterpret_cast<BYTE*>(block);
    } else {
        if (block->lists == nullptr || listIndex < 0 || listIndex >= kInterSheetListCount) return 0;
        INTERSHEET_LIST& list = block->lists[listIndex];
        switch (item->place) {
        case Place::List:
            base = reinterpret_cast<BYTE*>(&list);
            break;
        case Place::Entry:
            // The entry index is tested only for entry items; for list and tab items it may hold
            // any value. The limit is the capacity, not the list's pageCount.
            if (list.entries == nullptr || entryIndex < 0 || entryIndex >= kInterSheetEntryCapacity) return 0;
            base = reinterpret_cast<BYTE*>(&list.entries[entryIndex]);
            break;
        case Place::TabText:
            base = reinterpret_cast<BYTE*>(list.tabText);
            break;
        case Place::TabSetting:
            base = reinterpret_cast<BYTE*>(list.tabSetting);
            break;
        // Cannot be reached, since head items were handled above; the case keeps the switch
        // complete over Place.
        case Place::Head:
            break;
        }
        // Catches a list whose tabText or tabSetting is null, before an offset is added to it.
        if (base == nullptr) return 0;
    }
    return ReportBlockItem(base + item->offset, item->size, item->code, address, size, code);
}

// Works on the block in place: the address that comes back points into the caller's block and
// lasts no longer than that block.
int AccessInterSheetItem(WORD itemId, void* buffer, LONG* bufferSize, SHORT wantedCode, LONG listIndex,
                         LONG entryIndex, void** address, LONG* size, SHORT* code, INTERSHEET_BLOCK* block) {
    void* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    const int described = DescribeInterSheetItem(itemId, listIndex, entryIndex, &at, &bytes, &width, block);
    return CopyDescribedItem(described, at, bytes, width, buffer, bufferSize, wantedCode, address, size,
                             code);
}

// After a successful read, pageCount is cut to the number of entries a list can hold, because it
// comes from stored data and a larger value would lead past the entries buffer. The switch is
// asked again before block is touched, since a block that is switched off is null.
int LoadInterSheetBlock(INTERSHEET_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    int result = SerializeOneBlock(kKind, block, part, printerName, kSerializeRead);
    if (Enabled() && result == 1 && block->lists != nullptr) {
        for (int i = 0; i < kInterSheetListCount; ++i)
            if (block->lists[i].pageCount > kInterSheetEntryCapacity)
                block->lists[i].pageCount = kInterSheetEntryCapacity;
    }
    return result;
}

int SaveInterSheetBlock(INTERSHEET_BLOCK* block, const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return SerializeOneBlock(kKind, block, part, printerName, kSerializeWrite);
}

// Fills the names and the option defaults of each list. The entries, tab texts and edit records
// are not written, so they keep what the block held.
int SetInterSheetDefaults(INTERSHEET_BLOCK* block) {
    if (!Enabled()) return 1;
    if (block == nullptr || block->lists == nullptr) return 0;
    // One library handle serves all lists and is closed after the loop. When it cannot be opened
    // the function still returns 1, but the tab settings keep their old values.
    OPTION_LIB lib = OpenOptionLibrary();
    for (int i = 0; i < kInterSheetListCount; ++i) {
        INTERSHEET_LIST& list = block->lists[i];
        LPCWSTR name = GetResString(kFirstListNameId + i);
        int n = 0;
        // Takes at most 16 characters, so the terminator lands at index 16 at the latest and the
        // name field needs room for 17. A missing string gives an empty name.
        for (; name != nullptr && n < 16 && name[n] != 0; ++n)
            list.name[n] = name[n];
        list.name[n] = 0;
        SHORT mixplex = static_cast<SHORT>(GetOptionDefault(lib, 124));
        list.Mixplex = mixplex;
        list.pageCount = mixplex;
        if (lib != nullptr && list.tabSetting != nullptr) {
            TAB_SETTING_DATA& tab = *list.tabSetting;
            tab.paperSize = static_cast<SHORT>(GetOptionDefault(lib, 154));
            // The counts and margins are kept in one byte: option defaults have to lie within 0 to
            // 255, as the cast keeps the low 8 bits and would turn 300 into 44.
            tab.tabCount = static_cast<BYTE>(GetOptionDefault(lib, 155));
            tab.topMargin = static_cast<BYTE>(GetOptionDefault(lib, 220));
            tab.bottomMargin = static_cast<BYTE>(GetOptionDefault(lib, 221));
            tab.spacing = static_cast<BYTE>(GetOptionDefault(lib, 222));
            tab.textPosition = static_cast<SHORT>(GetOptionDefault(lib, 223));
        }
    }
    CloseOptionLibrary(lib);
    return 1;
}

int WriteInterSheetDefaults(const BLOCK_DEF_PART* part, LPCWSTR printerName) {
    return WriteOneBlockDefaults(kKind, part, printerName);
}

// ---------------------------------------------------------------------------
// The inserted-sheet state of a UI context.

namespace {

// A tab list's value as both current and committed value, with the row
// that holds it as the current index (0 when none does).
void SetListValue(OPTION_LIST* list, SHORT value) {
    if (list == nullptr) return;
    WORD index = 0;
    // There is no break, so the last matching row wins: with the values 8, 9, 9 and a search for 9
    // the index becomes 2.
    for (WORD i = 0; i < list->count; ++i)
        if (list->items[i].value == value) index = i;
    // The value is stored even when no row holds it; then currentIndex is 0 although item 0 has a
    // different value.
    list->current = value;
    list->committed = value;
    list->currentIndex = index;
}

// Sets both values together, so the range shows no pending change afterwards. The value is not
// checked against any limits.
void SetRangeValue(RANGE_VALUE& range, SHORT value) {
    range.current = value;
    range.committed = value;
}

} // namespace

void ResetInterSheetEditState(UI_CONTEXT* context) {
    if (!Enabled()) return;
    InitInterSheetEditState(context);
}

// Reads the current values, thus including edits that are not yet committed. When a list pointer
// is null, its field in data is left alone, so the caller should fill data beforehand.
void GetTabSettingData(const UI_CONTEXT* context, TAB_SETTING_DATA* data) {
    if (!Enabled() || context == nullptr || data == nullptr) return;
    if (context->lpTabPaperSize != nullptr) data->paperSize = context->lpTabPaperSize->current;
    if (context->lpTabIndexNum != nullptr)
        data->tabCount = static_cast<BYTE>(context->lpTabIndexNum->current);
    data->topMargin = static_cast<BYTE>(context->TabTopMargin.current);
    data->bottomMargin = static_cast<BYTE>(context->TabBottomMargin.current);
    data->spacing = static_cast<BYTE>(context->TabIndexSpace.current);
    data->textPosition = context->TabTextPosition.current;
}

// The counterpart of GetTabSettingData, but it writes the committed values too: what is set here
// counts as settled, and the previous committed values are lost. A null list is skipped while the
// four ranges are still set.
void SetTabSettingData(UI_CONTEXT* context, const TAB_SETTING_DATA* data) {
    if (!Enabled() || context == nullptr || data == nullptr) return;
    SetListValue(context->lpTabPaperSize, data->paperSize);
    SetListValue(context->lpTabIndexNum, data->tabCount);
    SetRangeValue(context->TabTopMargin, data->topMargin);
    SetRangeValue(context->TabBottomMargin, data->bottomMargin);
    SetRangeValue(context->TabIndexSpace, data->spacing);
    SetRangeValue(context->TabTextPosition, data->textPosition);
}
