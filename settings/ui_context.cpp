// The life of a UI context: built from a DRV_DEVMODE when a property sheet
// starts (parameter database, layout, one slot per parameter, the setting
// blocks, the rule index of the constraint engine and the two snapshots of
// defaults) and freed when the sheet is destroyed.
#include "settings/ui_context.h"

#include <cstring>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/param_descriptors.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/typed_value.h"
#include "settings/ui_constraint_services.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "settings/ui_param_db.h"
#include "settings/ui_phone_list.h"

namespace {

constexpr SHORT kTabPaperList = 154;
constexpr SHORT kTabCountList = 155;
constexpr SHORT kParam100List = 131;
constexpr int kMirrorNameChars = 31; // characters of the device name kept in PublicMirror

LONG Count(OPTION_LIB lib, SHORT listId) {
    LONG n = QueryOptionList(lib, listId, OPTQ_COUNT, nullptr, 0, 0);
    return n > 0 ? n : 0;
}

SHORT Default(OPTION_LIB lib, SHORT listId) {
    return static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_DEFAULT, nullptr, 0, 0));
}

SHORT ItemValue(OPTION_LIB lib, SHORT listId, LONG index) {
    return static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_VALUE, nullptr, static_cast<WORD>(index), 0));
}

// The largest item value of the tab counts, never below 0: the printed-tab
// number list has one row for each number from 0 to it (its room in the
// attached area is measured the same way).
LONG LargestTabCount(OPTION_LIB lib) {
    LONG largest = 0;
    LONG n = Count(lib, kTabCountList);
    for (LONG i = 0; i < n; ++i) {
        LONG value = ItemValue(lib, kTabCountList, i);
        if (value > largest) largest = value;
    }
    return largest;
}

// Copies a text of at most `chars` characters into a name of
// OPTION_NAME_CHARS characters, always terminated.
void SetItemName(OPTION_ITEM& item, LPCWSTR text) {
    std::memset(item.name, 0, sizeof item.name);
    for (int i = 0; text != nullptr && i + 1 < OPTION_NAME_CHARS && text[i] != 0; ++i)
        item.name[i] = text[i];
}

// Appends `text` to `path` (MAX_PATH characters); false, with `path` left
// as it was, when it does not fit with its terminator.
bool AppendPath(LPWSTR path, LPCWSTR text) {
    size_t length = 0;
    while (length < MAX_PATH && path[length] != 0)
        ++length;
    size_t extra = 0;
    while (text[extra] != 0)
        ++extra;
    if (length + extra >= MAX_PATH) return false;
    std::memcpy(path + length, text, (extra + 1) * sizeof(WCHAR));
    return true;
}

void FreeContextMemory(UI_CONTEXT* context, BYTE* attached, PARAM_ENTRY** params, BLOCK_DEFS* defs,
                       KEY_ENTRY** keys) {
    FreeParameterDatabase(params, defs, keys);
    FreeLockedBlock(attached);
    FreeLockedBlock(context);
}

} // namespace

namespace {

// The library's rows of the list, each selectable with its value (and what
// fillRow adds of its own kind of row); the current and committed value :=
// value, the current row the last one holding it (0 when none), the list
// selectable with the library's default. The library's row count, also
// without a list.
template <typename List, typename FillRow>
LONG FillListRows(OPTION_LIB lib, SHORT listId, List* list, SHORT value, FillRow fillRow) {
    const LONG count = Count(lib, listId);
    if (list == nullptr) return count;
    WORD currentIndex = 0;
    for (LONG i = 0; i < count; ++i) {
        auto& item = list->items[i];
        item.state = OPTION_STATE_SELECTABLE;
        item.value = ItemValue(lib, listId, i);
        fillRow(item, static_cast<WORD>(i));
        if (item.value == value) currentIndex = static_cast<WORD>(i);
    }
    list->current = value;
    list->committed = value;
    list->currentIndex = currentIndex;
    list->count = static_cast<WORD>(count);
    list->state = OPTION_STATE_SELECTABLE;
    list->defaultValue = Default(lib, listId);
    return count;
}

} // namespace

LONG FillTextOptionList(OPTION_LIB lib, SHORT listId, OPTION_LIST* list, SHORT value) {
    return FillListRows(lib, listId, list, value, [&](OPTION_ITEM& item, WORD row) {
        item.index = row;
        QueryOptionList(lib, listId, OPTQ_NAME, item.name, row, OPTION_NAME_CHARS);
        item.name[OPTION_NAME_CHARS - 1] = 0;
    });
}

LONG FillValueOptionList(OPTION_LIB lib, SHORT listId, VALUE_LIST* list, SHORT value) {
    return FillListRows(lib, listId, list, value, [](VALUE_ITEM&, WORD) {});
}

int FillCheckValue(OPTION_LIB lib, SHORT listId, CHECK_VALUE* check, SHORT value) {
    if (check == nullptr) return 0;
    check->current = value;
    check->committed = value;
    check->defaultValue = Default(lib, listId);
    check->state = OPTION_STATE_SELECTABLE;
    return 1;
}

int FillRangeValue(OPTION_LIB lib, SHORT listId, RANGE_VALUE* range, SHORT value) {
    if (range == nullptr) return 0;
    range->current = value;
    range->committed = value;
    range->state = OPTION_STATE_SELECTABLE;
    range->defaultValue = Default(lib, listId);
    range->minimum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MINIMUM, nullptr, 0, 0));
    range->maximum = static_cast<SHORT>(QueryOptionList(lib, listId, OPTQ_MAXIMUM, nullptr, 0, 0));
    return 1;
}

void FillContextLists(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr || context->pParamEntries == nullptr) return;
    for (LONG i = 0; i < context->nParamEntries; ++i) {
        const PARAM_ENTRY& entry = context->pParamEntries[i];
        PARAM_REQUEST request{};
        request.paramId = entry.paramId;
        if (entry.descriptor == nullptr || IsDynamicListParameter(&request)) continue;

        PARAM_ANSWERS answers;
        request = RequestAllAnswers(context, devmode, &answers);
        request.paramId = entry.paramId;
        request.row = static_cast<WORD>(i);
        entry.descriptor(&request);
        const SHORT value = answers.value;
        void* slot = answers.slot;

        auto listId = static_cast<SHORT>(entry.optionListId);
        switch (entry.type) {
        case kTypeOptionList:
            FillTextOptionList(lib, listId, static_cast<OPTION_LIST*>(slot), value);
            break;
        case kTypeValueList:
            FillValueOptionList(lib, listId, static_cast<VALUE_LIST*>(slot), value);
            break;
        case kTypeCheck:
            FillCheckValue(lib, listId, static_cast<CHECK_VALUE*>(slot), value);
            break;
        case kTypeRange:
            FillRangeValue(lib, listId, static_cast<RANGE_VALUE*>(slot), value);
            break;
        case kTypeRawBytes:
        case kTypeScalar:
        case kTypeText:
        case kTypePageLists:
            if (slot != nullptr && answers.field != nullptr)
                CopyValueIn(slot, answers.slotSize, answers.field, answers.fieldSize, answers.fieldCode,
                            answers.slotCode);
            break;
        default:
            break;
        }
    }
}

void InitInterSheetEditState(UI_CONTEXT* context) {
    if (context == nullptr) return;
    context->InterSheetListData_PageListNum = 0;
    context->InterSheetListData_nCurrent =
        context->lpInterSheetList != nullptr ? context->lpInterSheetList->current : 0;
    if (context->lpInterSheetEdit != nullptr) std::memset(context->lpInterSheetEdit + 260, 0, sizeof(SHORT));
}

void FillTabLists(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr) return;
    FillTextOptionList(lib, kTabPaperList, context->lpTabPaperSize, Default(lib, kTabPaperList));
    FillTextOptionList(lib, kTabCountList, context->lpTabIndexNum, Default(lib, kTabCountList));

    OPTION_LIST* list = context->lpPrnTabIndexNo;
    if (list == nullptr) return;
    LONG largest = LargestTabCount(lib);
    SHORT chosen = devmode->bTabListIndex;
    WORD currentIndex = 0;
    for (LONG i = 0; i <= largest; ++i) {
        OPTION_ITEM& item = list->items[i];
        item.index = static_cast<WORD>(i);
        item.value = static_cast<SHORT>(i);
        item.state = OPTION_STATE_SELECTABLE;
        if (i == 0) {
            SetItemName(item, GetResString(kTabIndexNoneStringId));
        } else {
            WCHAR name[OPTION_NAME_CHARS] = {};
            wsprintfW(name, u"%d/%d", static_cast<int>(i), static_cast<int>(largest));
            SetItemName(item, name);
        }
        if (item.value == chosen) currentIndex = static_cast<WORD>(i);
    }
    list->current = chosen;
    list->committed = chosen;
    list->currentIndex = currentIndex;
    list->count = static_cast<WORD>(largest + 1);
    list->state = OPTION_STATE_SELECTABLE;
    list->defaultValue = 0;
}

void SetWatermarkIndex(UI_CONTEXT* context, const DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr) return;
    context->bWatermarkCurrent = devmode->bWatermarkIndex;
    context->bWatermarkFixed = devmode->bWatermarkIndex;
    context->bWatermarkDefault = 0;
}

void FillDynamicValueList(OPTION_LIB lib, UI_CONTEXT* context) {
    if (context == nullptr) return;
    FillValueOptionList(lib, kParam100List, context->lpParam100, Default(lib, kParam100List));
}

// The pages' preview-view switch: a list of two rows (1 paper, 2 device)
// that starts on the paper view, which is also what the restore-defaults
// buttons go back to.
static void InitPreviewView(UI_CONTEXT* context) {
    VALUE_LIST head{};
    head.current = 1;
    head.committed = 1;
    head.defaultValue = 1;
    head.state = 1;
    head.count = 2;
    const VALUE_ITEM items[2] = {{1, 1}, {2, 1}};
    std::memcpy(context->PreviewViewList, &head, sizeof head);
    std::memcpy(context->PreviewViewList + sizeof head, items, sizeof items);
}

void FillContextExtras(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode) {
    if (context == nullptr || devmode == nullptr) return;
    context->Param233 = devmode->Param233;
    InitInterSheetEditState(context);
    FillTabLists(lib, context, devmode);
    SetWatermarkIndex(context, devmode);
    FillDynamicValueList(lib, context);
    InitPreviewView(context);
}

void LoadContextPaths(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode, LPVOID /*ignored*/,
                      HANDLE printer) {
    if (context == nullptr || devmode == nullptr) return;
    LPWSTR directory = GetDriverDirectory(printer);
    if (directory != nullptr) {
        directory[MAX_PATH - 1] = 0;
        size_t length = 0;
        while (directory[length] != 0)
            ++length;
        std::memcpy(context->szDriverDirectory, directory, length * sizeof(WCHAR));
        if (length > 0) context->szDriverDirectory[length - 1] = 0; // the trailing backslash
        // A library path that would not fit is left empty rather than cut.
        std::memcpy(context->szPhoneBookPath, directory, length * sizeof(WCHAR));
        if (!AppendPath(context->szPhoneBookPath, PHONE_BOOK_LIBRARY_NAME))
            std::memset(context->szPhoneBookPath, 0, sizeof context->szPhoneBookPath);
        FreeLockedBlock(directory);
    }

    WCHAR shortName[kKeyPrinterNameChars] = {};
    ShortenPrinterName(devmode->dmPublic.dmDeviceName, shortName);
    if (context->lpShortPrinterName != nullptr) {
        std::memcpy(context->lpShortPrinterName, shortName, kMirrorNameChars * sizeof(WCHAR));
        context->lpShortPrinterName[kMirrorNameChars] = 0;
    }

    LoadRecipientTempFile(lib, context, devmode);
}

UI_CONTEXT* AllocateUiContext(OPTION_LIB lib, DRV_DEVMODE* devmode, HANDLE printer) {
    PARAM_ENTRY* params = nullptr;
    SHORT paramCount = 0;
    BLOCK_DEFS defs{};
    KEY_ENTRY* keys = nullptr;
    SHORT keyCount = 0;
    BuildParameterDatabase(&params, &paramCount, &defs, &keys, &keyCount);
    DWORD size = LayoutContextLists(lib, devmode, params, paramCount);
    DWORD attachedSize = LayoutAttachedArea(lib, devmode, params, paramCount);

    // A parameter database that is not whole is out of memory as well: a
    // context without it could reach none of its settings.
    bool databaseWhole = params != nullptr && keys != nullptr && (defs.total == 0 || defs.items != nullptr);
    auto* context = databaseWhole ? static_cast<UI_CONTEXT*>(AllocLockedBlock(size)) : nullptr;
    auto* attached = context != nullptr ? static_cast<BYTE*>(AllocLockedBlock(attachedSize)) : nullptr;
    if (context == nullptr || attached == nullptr) {
        FreeContextMemory(context, attached, &params, &defs, &keys);
        return nullptr;
    }

    context->dwTotalSize = size + attachedSize;
    context->dwContextSize = size;
    context->dwAttachedSize = attachedSize;
    context->pAttached = attached;
    context->BlockDefs = defs;
    context->pParamEntries = params;
    context->nParamEntries = paramCount;
    context->pKeyEntries = keys;
    context->nKeyEntries = keyCount;
    context->hPrinter = printer;
    RebaseContextPointers(context, nullptr);
    return context;
}

int CreateUiContext(OPTION_LIB lib, UI_CONTEXT** out, DRV_DEVMODE* devmode, LPVOID /*ignored*/,
                    HANDLE printer) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (devmode == nullptr) return 0;

    LoadResLibrary();
    std::memcpy(devmode->PublicMirror.dmDeviceName, devmode->dmPublic.dmDeviceName,
                kMirrorNameChars * sizeof(WCHAR));
    devmode->PublicMirror.dmDeviceName[kMirrorNameChars] = 0;
    devmode->PublicMirror.dmDriverVersion = devmode->dmPublic.dmDriverVersion;
    // A driver version that could not be read leaves the stored blocks as
    // they are: they may be of another driver, so the context's OK must not
    // write them back.
    bool versionRead = true;
    RefreshPrinterRegistryRead(&devmode->PublicMirror, &versionRead);

    UI_CONTEXT* context = AllocateUiContext(lib, devmode, printer);
    if (context == nullptr) {
        FreeResLibrary();
        return 0;
    }
    ResetInterSheetEditState(context);
    LoadContextPaths(lib, context, devmode, nullptr, printer);
    FillContextLists(lib, context, devmode);
    FillContextExtras(lib, context, devmode);
    std::memset(context->UpdateMask, 0, sizeof context->UpdateMask);

    context->pBlockSet = AllocBlockSet();
    if ((context->pBlockSet != nullptr && LoadContextBlocks(context) == 0) || !versionRead)
        context->lStoreUnread |= kUnreadBlocks;
    BLOCK_SET* set = context->pBlockSet;
    if (set != nullptr && set->interSheet != nullptr && set->interSheet->lists != nullptr &&
        context->lpInterSheetList != nullptr) {
        // Lists are counted from 1; a number outside the ten lists chooses none.
        SHORT number = context->lpInterSheetList->current;
        if (number >= 1 && number <= kInterSheetListCount)
            SetTabSettingData(context, set->interSheet->lists[number - 1].tabSetting);
    }
    FreeResLibrary();

    InitConstraintTables();
    BuildRuleIndex(context);
    context->pDefaultsSnapshot = CreateDefaultsSnapshot(context);
    context->pBlockDefaultsSnapshot = CreateBlockDefaultsSnapshot(context->pBlockSet, &context->BlockDefs);
    *out = context;
    return 1;
}

void DestroyUiContext(UI_CONTEXT** holder) {
    if (holder == nullptr || *holder == nullptr) return;
    UI_CONTEXT* context = *holder;
    FreeBlockSet(&context->pBlockSet);
    FreeParameterDatabase(&context->pParamEntries, &context->BlockDefs, &context->pKeyEntries);
    FreeRuleIndex(context);
    FreeResolutionState(context);
    FreeGlobalBuffer(reinterpret_cast<void**>(&context->pDefaultsSnapshot));
    FreeGlobalBuffer(reinterpret_cast<void**>(&context->pBlockDefaultsSnapshot));
    FreeResLibrary();
    FreeLockedBlock(context->pAttached);
    context->pAttached = nullptr;
    FreeLockedBlock(context);
    *holder = nullptr;
}
