// Parameter access of a UI context: the layout of the list area and the
// attached area, the rebase of every list pointer, reads and writes of any
// parameter by id, the defaults snapshot and whole-context duplicates.
#include "settings/ui_context_params.h"

#include <cstring>

#include "settings/driver_services.h"
#include "settings/param_descriptors.h"
#include "settings/typed_value.h"
#include "settings/ui_context.h"

namespace {

constexpr SHORT kTabIndexList = 155; // the tab counts that size lpPrnTabIndexNo

LONG ItemCount(OPTION_LIB lib, WORD listId) {
    LONG n = QueryOptionList(lib, static_cast<SHORT>(listId), OPTQ_COUNT, nullptr, 0, 0);
    return n > 0 ? n : 0;
}

bool IsDynamic(WORD paramId) {
    PARAM_REQUEST request{};
    request.paramId = paramId;
    return IsDynamicListParameter(&request) != 0;
}

// The row of a parameter: `row` when it holds the id, else the first row
// with the id; -1 when there is none.
LONG FindRow(const UI_CONTEXT* context, WORD paramId, LONG row) {
    return FindParamRow(context->pParamEntries, context->nParamEntries, paramId, row);
}

// Where a parameter's value lies for GetParameter and SetParameter: false
// when the parameter cannot be served.
bool LocateValue(WORD paramId, LONG hint, UI_CONTEXT* context, int mode, BYTE** address, LONG* size,
                 SHORT* code) {
    if (context == nullptr || context->pParamEntries == nullptr) return false;
    LONG row = FindRow(context, paramId, hint);
    if (row < 0) return false;
    const PARAM_ENTRY& entry = context->pParamEntries[row];
    void* slot = nullptr;
    LONG slotSize = 0;
    SHORT slotCode = 0;
    if (CallParamDescriptor(paramId, static_cast<WORD>(row), context, &slot, &slotSize, &slotCode) == 0)
        return false;
    if (slot == nullptr) return false;
    auto* at = static_cast<BYTE*>(slot);
    switch (entry.type) {
    case kTypeOptionList:
    case kTypeValueList:
    case kTypeCheck:
    case kTypeRange: {
        // List heads and value records begin alike with the current value;
        // the default lies behind it (lists: current, index, committed,
        // default; values: current, committed, default).
        size_t defaultOffset = (entry.type == kTypeOptionList || entry.type == kTypeValueList)
                                   ? offsetof(OPTION_LIST, defaultValue)
                                   : offsetof(CHECK_VALUE, defaultValue);
        if (mode == kParamCurrent)
            *address = at;
        else if (mode == kParamDefault)
            *address = at + defaultOffset;
        else
            return false;
        *size = sizeof(SHORT);
        *code = kWidthI16;
        return true;
    }
    case kTypeRawBytes:
    case kTypeScalar:
    case kTypeText:
    case kTypePageLists:
    case kTypeLocated:
    case kTypeAccessOnly:
        *address = at;
        *size = slotSize;
        *code = slotCode;
        return true;
    default:
        return false;
    }
}

} // namespace

DWORD LayoutContextLists(OPTION_LIB lib, const DRV_DEVMODE* /*devmode*/, PARAM_ENTRY* params, LONG count) {
    DWORD size = kUiContextFixedSize;
    if (lib == nullptr || params == nullptr) return size;
    for (LONG i = 0; i < count; ++i) {
        PARAM_ENTRY& entry = params[i];
        if (IsDynamic(entry.paramId)) continue;
        if (entry.type == kTypeOptionList) {
            entry.listOffset = static_cast<LONG>(size);
            size += OptionListBytes(ItemCount(lib, entry.optionListId));
        } else if (entry.type == kTypeValueList) {
            entry.listOffset = static_cast<LONG>(size);
            size += ValueListBytes(ItemCount(lib, entry.optionListId));
        }
    }
    return size;
}

DWORD LayoutAttachedArea(OPTION_LIB lib, const DRV_DEVMODE* /*devmode*/, PARAM_ENTRY* params, LONG count) {
    DWORD sum = 0;
    if (params == nullptr) return 0;
    for (LONG i = 0; i < count; ++i) {
        PARAM_ENTRY& entry = params[i];
        switch (entry.paramId) {
        case 100:
            entry.listOffset = static_cast<LONG>(sum);
            sum += ValueListBytes(ItemCount(lib, entry.optionListId));
            break;
        case 184:
        case 185:
            entry.listOffset = static_cast<LONG>(sum);
            sum += OptionListBytes(ItemCount(lib, entry.optionListId));
            break;
        case 186: {
            // One row for each number from 0 to the largest tab count.
            entry.listOffset = static_cast<LONG>(sum);
            LONG n = ItemCount(lib, kTabIndexList);
            LONG largest = 0;
            for (LONG k = 0; k < n; ++k) {
                LONG value =
                    QueryOptionList(lib, kTabIndexList, OPTQ_VALUE, nullptr, static_cast<WORD>(k), 0);
                if (value > largest) largest = value;
            }
            sum += OptionListBytes(static_cast<DWORD>(largest) + 1);
            break;
        }
        case 204:
            entry.listOffset = static_cast<LONG>(sum);
            sum += kAttachedPrinterNameBytes;
            break;
        case 205:
            entry.listOffset = static_cast<LONG>(sum);
            sum += kAttachedInterSheetBytes;
            break;
        case 206:
            entry.listOffset = static_cast<LONG>(sum);
            sum += kAttachedInterSheetEditBytes;
            break;
        default:
            break;
        }
    }
    return sum;
}

LONG RebaseContextPointers(UI_CONTEXT* context, void* /*unused*/) {
    if (context == nullptr || context->pParamEntries == nullptr) return 0;
    LONG processed = 0;
    for (LONG i = 0; i < context->nParamEntries; ++i) {
        const PARAM_ENTRY& entry = context->pParamEntries[i];
        if (entry.descriptor == nullptr) continue;
        PARAM_REQUEST request{};
        request.paramId = entry.paramId;
        request.row = static_cast<WORD>(i);
        request.context = context;
        request.rebase = 1;
        entry.descriptor(&request);
        ++processed;
    }
    return processed;
}

int CallParamDescriptor(WORD paramId, WORD row, UI_CONTEXT* context, void** slot, LONG* slotSize,
                        SHORT* slotCode) {
    if (context == nullptr) return 0;
    LONG r = FindRow(context, paramId, row);
    if (r < 0 || context->pParamEntries[r].descriptor == nullptr) return 0;
    PARAM_REQUEST request{};
    request.paramId = paramId;
    request.row = static_cast<WORD>(r);
    request.context = context;
    request.slot = slot;
    request.slotSize = slotSize;
    request.slotCode = slotCode;
    return context->pParamEntries[r].descriptor(&request);
}

LONG MeasureDefaultsSnapshot(UI_CONTEXT* context) {
    if (context == nullptr || context->pParamEntries == nullptr) return 0;
    LONG size = 0;
    for (LONG i = 0; i < context->nParamEntries; ++i) {
        PARAM_ENTRY& entry = context->pParamEntries[i];
        entry.hasEntry = 0;
        entry.snapshotOffset = 0;
        if (entry.optionListId != kNoList) {
            entry.hasEntry = 1;
            entry.snapshotOffset = size;
            size += sizeof(SHORT);
            continue;
        }
        if (entry.descriptor == nullptr || FindUiParamRange(entry.paramId) == nullptr) continue;
        LONG slotSize = 0;
        CallParamDescriptor(entry.paramId, static_cast<WORD>(i), context, nullptr, &slotSize, nullptr);
        if (slotSize <= 0) continue;
        entry.hasEntry = 1;
        entry.snapshotOffset = size;
        size += slotSize;
    }
    return size;
}

void FillDefaultsSnapshot(UI_CONTEXT* context, BYTE* snapshot) {
    if (context == nullptr || context->pParamEntries == nullptr || snapshot == nullptr) return;
    for (LONG i = 0; i < context->nParamEntries; ++i) {
        const PARAM_ENTRY& entry = context->pParamEntries[i];
        if (entry.hasEntry == 0) continue;
        BYTE* target = snapshot + entry.snapshotOffset;
        void* slot = nullptr;
        LONG slotSize = 0;
        SHORT slotCode = 0;
        CallParamDescriptor(entry.paramId, static_cast<WORD>(i), context, &slot, &slotSize, &slotCode);
        if (entry.optionListId != kNoList) {
            BYTE* at = static_cast<BYTE*>(slot);
            if (at == nullptr) continue; // a list that was never laid out
            if (entry.type == kTypeOptionList || entry.type == kTypeValueList)
                std::memcpy(target, at + offsetof(OPTION_LIST, defaultValue), sizeof(SHORT));
            else if (entry.type == kTypeCheck || entry.type == kTypeRange)
                std::memcpy(target, at + offsetof(CHECK_VALUE, defaultValue), sizeof(SHORT));
            continue;
        }
        const UIPARAM_RANGE* range = FindUiParamRange(entry.paramId);
        if (range == nullptr || range->defaultText == nullptr) continue;
        if (IsNumericCode(slotCode)) {
            BYTE value[4] = {};
            ParseDecimalText(value, slotCode, range->defaultText);
            std::memcpy(target, value, slotSize < 4 ? slotSize : 4);
        } else if (slotCode == kWidthText) {
            StoreDefaultText(target, slotSize, range->defaultText);
        }
    }
}

int VerifyDefaultsSnapshot(UI_CONTEXT* context, const BYTE* snapshot) {
    if (context == nullptr || context->pParamEntries == nullptr || snapshot == nullptr) return 0;
    for (LONG i = 0; i < context->nParamEntries; ++i) {
        const PARAM_ENTRY& entry = context->pParamEntries[i];
        if (entry.optionListId == kNoList || entry.descriptor == nullptr || entry.hasEntry == 0) continue;
        SHORT value = 0;
        LONG size = sizeof value;
        // A parameter whose value cannot be read has nothing to disagree with.
        if (GetParameter(entry.paramId, &value, &size, kWidthI16, nullptr, nullptr, nullptr, context,
                         kParamDefault) != kCopyDone)
            continue;
        SHORT stored;
        std::memcpy(&stored, snapshot + entry.snapshotOffset, sizeof stored);
        if (stored != value) return 0;
    }
    return 1;
}

BYTE* CreateDefaultsSnapshot(UI_CONTEXT* context) {
    if (context == nullptr || context->pParamEntries == nullptr) return nullptr;
    LONG size = MeasureDefaultsSnapshot(context);
    auto* snapshot = static_cast<BYTE*>(AllocLockedBlock(size > 0 ? size : 1));
    if (snapshot == nullptr) return nullptr;
    FillDefaultsSnapshot(context, snapshot);
    if (VerifyDefaultsSnapshot(context, snapshot) == 0) {
        FreeLockedBlock(snapshot);
        return nullptr;
    }
    return snapshot;
}

int GetSnapshotEntry(const PARAM_ENTRY* params, LONG row, SNAPSHOT_ENTRY* entry, BYTE* snapshot) {
    if (params == nullptr || entry == nullptr || snapshot == nullptr || row < 0) return 0;
    entry->hasEntry = params[row].hasEntry;
    entry->address = params[row].hasEntry != 0 ? snapshot + params[row].snapshotOffset : nullptr;
    return 1;
}

void FreeGlobalBuffer(void** holder) {
    if (holder == nullptr) return;
    FreeLockedBlock(*holder);
    *holder = nullptr;
}

int GetParameter(WORD paramId, void* buffer, LONG* bufferSize, SHORT wantedCode, void** address, LONG* size,
                 SHORT* code, UI_CONTEXT* context, int mode) {
    return GetParameterInRow(-1, paramId, buffer, bufferSize, wantedCode, address, size, code, context, mode);
}

int GetParameterInRow(LONG row, WORD paramId, void* buffer, LONG* bufferSize, SHORT wantedCode,
                      void** address, LONG* size, SHORT* code, UI_CONTEXT* context, int mode) {
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    if (!LocateValue(paramId, row, context, mode, &at, &bytes, &width)) return -1;
    int result = CopyValueOut(at, bytes, buffer, bufferSize, width, wantedCode);
    if (address != nullptr) *address = at;
    if (size != nullptr) *size = bytes;
    if (code != nullptr) *code = width;
    return result;
}

int SetParameter(WORD paramId, const void* value, LONG valueSize, SHORT valueCode, UI_CONTEXT* context,
                 int mode) {
    BYTE* at = nullptr;
    LONG bytes = 0;
    SHORT width = 0;
    if (!LocateValue(paramId, -1, context, mode, &at, &bytes, &width)) return -1;
    return CopyValueIn(at, bytes, value, valueSize, valueCode, width);
}

UI_CONTEXT* DuplicateContext(const UI_CONTEXT* source) {
    if (source == nullptr || source->dwContextSize < kUiContextFixedSize) return nullptr;
    auto* copy = static_cast<UI_CONTEXT*>(AllocLockedBlock(source->dwContextSize));
    BYTE* attached = nullptr;
    if (copy != nullptr && source->dwAttachedSize > 0)
        attached = static_cast<BYTE*>(AllocLockedBlock(source->dwAttachedSize));
    BLOCK_SET* set =
        copy != nullptr && (attached != nullptr || source->dwAttachedSize == 0) ? AllocBlockSet() : nullptr;
    // A copy lacking a block of the source would lose its settings.
    if (set != nullptr && !BlockSetHolds(set, source->pBlockSet)) FreeBlockSet(&set);
    if (set == nullptr) {
        FreeLockedBlock(attached);
        FreeLockedBlock(copy);
        return nullptr;
    }
    std::memcpy(copy, source, source->dwContextSize);
    if (attached != nullptr && source->pAttached != nullptr)
        std::memcpy(attached, source->pAttached, source->dwAttachedSize);
    CopyBlockSet(set, source->pBlockSet);
    copy->pAttached = attached;
    copy->pBlockSet = set;
    RebaseContextPointers(copy, nullptr);
    return copy;
}

LONG CopyContext(UI_CONTEXT* destination, const UI_CONTEXT* source) {
    if (destination == nullptr || source == nullptr) return 0;
    // One is a duplicate of the other: the same sizes, or nothing is copied.
    if (destination->dwContextSize != source->dwContextSize ||
        destination->dwAttachedSize != source->dwAttachedSize || source->dwContextSize < kUiContextFixedSize)
        return 0;
    if (destination != source) {
        BYTE* attached = destination->pAttached;
        BLOCK_SET* set = destination->pBlockSet;
        std::memcpy(destination, source, source->dwContextSize);
        if (attached != nullptr && source->pAttached != nullptr && attached != source->pAttached)
            std::memcpy(attached, source->pAttached, source->dwAttachedSize);
        CopyBlockSet(set, source->pBlockSet);
        destination->pAttached = attached;
        destination->pBlockSet = set;
    }
    return RebaseContextPointers(destination, nullptr);
}

void FreeContextCopy(UI_CONTEXT** copy) {
    if (copy == nullptr || *copy == nullptr) return;
    UI_CONTEXT* context = *copy;
    FreeBlockSet(&context->pBlockSet);
    FreeLockedBlock(context->pAttached);
    FreeLockedBlock(context);
    *copy = nullptr;
}

DWORD GetSettingsFileSize(HANDLE file) {
    return GetFileSize(file, nullptr);
}
