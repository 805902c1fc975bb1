// The requests of the three drivers (a changed control, every feature at
// sheet creation, the features a recall changed) and the special-case steps
// of a pass that no rule table says: check boxes the installed options no
// longer allow, the paper size that joins the request when booklet printing
// is switched off, and the margin mode when the binding margins no longer fit.
#include <cstring>

#include "settings/driver_services.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"

namespace {

constexpr WORD kDocumentPaper = 111;
constexpr WORD kOutputPaper = 114;
constexpr WORD kLayout = 125;
constexpr WORD kOrder = 127;
constexpr WORD kEngBooklet = 159;
constexpr WORD kMarginShift = 2301;
// As the output paper this value names no size of its own, so AddPaperSizeForFinishingOff then
// puts the document paper into the request instead.
constexpr SHORT kSameAsDocument = 257;
constexpr DWORD kGutterCannotKeep = 0x10 | 0x20;
constexpr DWORD kGutterClamped = 0x100 | 0x200;

// Sized for one item per registry entry, the same bound Append checks. An empty registry gives
// null, which BuildRequestItems treats like a failed allocation.
REQUEST_ITEM* AllocRequestItems() {
    const WORD room = RequestRoom();
    return room != 0 ? static_cast<REQUEST_ITEM*>(AllocLockedBlock(room * sizeof(REQUEST_ITEM))) : nullptr;
}

// The first item on the feature, or null.
REQUEST_ITEM* FindItem(REQUEST_ITEM* items, WORD count, WORD feature) {
    for (WORD i = 0; i < count; ++i)
        if (items[i].feature == feature) return &items[i];
    return nullptr;
}

// An item beyond the room is dropped without notice. The array must come from AllocRequestItems,
// because the bound is the registry's count and not a size kept with the array.
void Append(REQUEST_ITEM* items, WORD* count, REQUEST_ITEM item) {
    if (*count < RequestRoom()) items[(*count)++] = item;
}

// A request built afresh: emptied, then given the items `fill` appends
// (fill(items, &count)) with their count as the built count. Left empty,
// and `fill` not called, when memory runs out (false).
template <class Fill> bool BuildRequestItems(CHANGE_REQUEST* request, Fill fill) {
    if (request == nullptr) return true;
    // Emptied before the allocation, so a failure leaves the old array attached but counted as
    // empty, and no item of an earlier change is taken for a new one.
    request->count = request->builtCount = 0;
    REQUEST_ITEM* items = AllocRequestItems();
    if (items == nullptr) return false;
    WORD count = 0;
    fill(items, &count);
    // The old array goes only once its replacement is filled, so request->items does not point at
    // a freed block when the allocation fails.
    FreeLockedBlock(request->items);
    request->items = items;
    request->count = request->builtCount = count;
    return true;
}

// Current value := default for a restore button's reset; the value before.
template <class Value> SHORT ResetStoredValue(void* storage, SHORT* defaultValue) {
    // The cast is unchecked: Value must be the record type that belongs to the row's kind, as
    // ResetToDefault picks it. With current 5 and default 1, the record and *defaultValue both end
    // at 1 and 5 is returned.
    auto* value = static_cast<Value*>(storage);
    const SHORT before = value->current;
    value->current = *defaultValue = value->defaultValue;
    return before;
}

SHORT ResetToDefault(const FEATURE_ENTRY& row, SHORT* defaultValue) {
    switch (row.kind) {
    case kFeatureList:
        return ResetStoredValue<OPTION_LIST>(row.storage, defaultValue);
    case kFeatureRadio:
        return ResetStoredValue<VALUE_LIST>(row.storage, defaultValue);
    case kFeatureCheck:
        return ResetStoredValue<CHECK_VALUE>(row.storage, defaultValue);
    // Any unlisted kind would land here and be treated as a RANGE_VALUE; AppendControlRequest
    // filters the kinds before it calls.
    default: // number edit box, trackbar
        return ResetStoredValue<RANGE_VALUE>(row.storage, defaultValue);
    }
}

// The value the control shows now, read from the window.
SHORT ReadControlValue(HWND window, const FEATURE_ENTRY& row) {
    const int id = row.feature;
    switch (row.kind) {
    case kFeatureList: {
        auto* list = static_cast<OPTION_LIST*>(row.storage);
        SelectListValueFromCombo(window, row.feature, list);
        return list->current;
    }
    case kFeatureRadio:
        return GetRadioButtonValue(static_cast<SHORT>(row.feature));
    case kFeatureCheck:
        return static_cast<SHORT>(SendDlgItemMessageW(window, id, BM_GETCHECK, 0, 0));
    case kFeatureNumber:
        // With no success flag asked for, text that is not a number reads as 0. The result is cut
        // to 16 bits, so 70000 would come back as 4464.
        return static_cast<SHORT>(GetDlgItemInt(window, id, nullptr, FALSE));
    default: // trackbar: TBM_GETPOS
        return static_cast<SHORT>(SendDlgItemMessageW(window, id, WM_USER, 0, 0));
    }
}

// The items of a control's change: a restore button resets every feature of
// its groups to its default, any other control asks for the value it shows.
void AppendControlRequest(HWND window, WORD control, LONG groupBits, LONG requestFlags, REQUEST_ITEM* items,
                          WORD* count) {
    if ((requestFlags & kRequestGroups) != 0) {
        // The row with feature 0 ends the table. One restore button can cover several groups, and
        // sharing a single bit with it is enough for a row to be reset.
        for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row) {
            if ((row->groupBits & static_cast<DWORD>(groupBits)) == 0 || row->storage == nullptr) continue;
            if (row->kind != kFeatureList && row->kind != kFeatureRadio && row->kind != kFeatureCheck &&
                row->kind != kFeatureNumber && row->kind != kFeatureTrackbar)
                continue;
            SHORT defaultValue = 0;
            const SHORT before = ResetToDefault(*row, &defaultValue);
            // Features already at their default add no item. One that stood at 3 with default 1
            // adds before 3, requested 1.
            if (before != defaultValue)
                Append(items, count, REQUEST_ITEM{row->feature, before, defaultValue});
        }
    } else {
        const FEATURE_ENTRY* row = FindFeatureEntry(control);
        if (row != nullptr && row->storage != nullptr && row->kind != kFeatureRestore) {
            // Reads the record as a bare SHORT whatever its kind, which holds only while every
            // record type bound to a feature keeps its current value as the first field.
            auto* current = static_cast<SHORT*>(row->storage);
            // Taken before the control is read: for a list, ReadControlValue hands this same
            // record to SelectListValueFromCombo, and the new value is then stored over it. Unlike
            // a reset, the item is appended even when the value is unchanged.
            const SHORT before = *current;
            const SHORT value = ReadControlValue(window, *row);
            *current = value;
            Append(items, count, REQUEST_ITEM{control, before, value});
        }
    }
}

} // namespace

WORD RequestRoom() {
    return g_FeatureRegistryCount;
}

// False means only that memory ran out, and then no setting has been touched, since the control is
// read inside the fill step. A null context or a control without group bits or request flags (-1)
// gives true with an empty request.
bool BuildRequestForControl(HWND window, UI_CONTEXT* context, WORD control, CHANGE_REQUEST* request) {
    if (request == nullptr) return true;
    request->count = request->builtCount = 0;
    const LONG groupBits = GetFeatureGroupBits(control);
    const LONG requestFlags = GetFeatureRequestFlags(control);
    if (context == nullptr || groupBits == -1 || requestFlags == -1) return true;
    // The order matters: the control's own items come first so that the snapshot cannot override
    // them, and the layout step runs last because either of the two may have brought in a layout
    // item.
    return BuildRequestItems(request, [&](REQUEST_ITEM* items, WORD* count) {
        AppendControlRequest(window, control, groupBits, requestFlags, items, count);
        MergeDialogSnapshot(context, items, count);
        AdjustLayoutRequest(context, items, count);
    });
}

// Adds the features of the dialog snapshot that the request does not hold yet. The search covers
// items appended by this loop too, so of two snapshot entries on one feature the first wins.
void MergeDialogSnapshot(UI_CONTEXT* context, REQUEST_ITEM* items, WORD* count) {
    if (context == nullptr || context->pDialogSnapshot == nullptr) return;
    for (WORD i = 0; i < context->nDialogSnapshot; ++i) {
        const DIALOG_SNAPSHOT_ITEM item = context->pDialogSnapshot[i];
        if (FindItem(items, *count, item.feature) == nullptr)
            Append(items, count, REQUEST_ITEM{item.feature, item.snapshot, item.current});
    }
}

// Keeps the order in the range that fits a requested layout: layouts 1 and 8 turn orders 3 to 6
// into 1, other layouts turn orders 1 and 2 into 3, and any other order stays. Layout 4 requested
// while the order is 2 adds an order item with before 2, requested 3.
void AdjustLayoutRequest(UI_CONTEXT* context, REQUEST_ITEM* items, WORD* count) {
    if (context == nullptr || context->lpOrder == nullptr) return;
    OPTION_LIST* order = context->lpOrder;
    const REQUEST_ITEM* orderItem = FindItem(items, *count, kOrder);
    // An order item already in the request holds the value from before the change, while
    // order->current may have been overwritten by then. It is saved here because the loop replaces
    // both.
    const SHORT orderBefore = orderItem != nullptr ? orderItem->before : order->current;
    const WORD present = *count;
    for (WORD i = 0; i < present; ++i) {
        if (items[i].feature != kLayout) continue;
        const SHORT layout = items[i].requested;
        const SHORT current = order->current;
        const bool singleOrBooklet = layout == 1 || layout == 8;
        SHORT newOrder = 0;
        if (singleOrBooklet && current >= 3 && current <= 6)
            newOrder = 1;
        else if (!singleOrBooklet && (current == 1 || current == 2))
            newOrder = 3;
        if (newOrder == 0) continue;
        if (REQUEST_ITEM* item = FindItem(items, *count, kOrder))
            *item = REQUEST_ITEM{kOrder, orderBefore, newOrder};
        else
            Append(items, count, REQUEST_ITEM{kOrder, orderBefore, newOrder});
        // The record follows the request, so that a further layout item in this loop and later
        // readers of the order see the adjusted value.
        order->current = newOrder;
    }
}

// No feature counts as changed here: before and requested are both the present value. Nothing is
// returned, so a failed allocation shows only as an empty request.
void BuildRequestAllFeatures(HWND, UI_CONTEXT* context, CHANGE_REQUEST* request) {
    BuildRequestItems(request, [&](REQUEST_ITEM* items, WORD* count) {
        // Must precede the loop: GetFeatureValue is given only a feature number, so the registry
        // has to be bound to this context first.
        BindFeatureRegistry(context);
        for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row) {
            if ((row->groupBits & kGroupRestore) != 0) continue;
            const SHORT value = static_cast<SHORT>(GetFeatureValue(row->feature));
            Append(items, count, REQUEST_ITEM{row->feature, value, value});
        }
    });
}

// Copies the recalled items as they stand, with their before values and any duplicates. A null
// context or no list of changes gives an empty request.
void BuildRequestFromRecall(HWND, UI_CONTEXT* context, CHANGE_REQUEST* request) {
    BuildRequestItems(request, [&](REQUEST_ITEM* items, WORD* count) {
        if (context != nullptr && context->pChangedFeatures != nullptr)
            for (WORD i = 0; i < context->nChangedFeatures; ++i)
                Append(items, count, context->pChangedFeatures[i]);
    });
}

// Looks for check boxes whose device option rule has state 0 and whose value differs from the
// default. The value itself is not written here; the reset is only put on the list. Rows with
// control 0 are passed over, and -1 ends the table.
WORD AddDisabledDeviceOptionResets(HWND, UI_CONTEXT* context, CHANGE_REQUEST*, CHANGE_LIST* list) {
    BindFeatureRegistry(context);
    if (list == nullptr) return 0;
    const WORD before = list->count;
    for (const DEVICE_OPTION_RULE* row = g_DeviceOptionRules; row->control != -1; ++row) {
        const WORD control = static_cast<WORD>(row->control);
        if (row->control == 0 || GetFeatureKind(control) != kFeatureCheck || row->state != 0) continue;
        const SHORT def = GetFeatureDefaultValue(control);
        if (static_cast<SHORT>(GetFeatureValue(control)) != def)
            AppendChange(list, control, GetFeatureStorage(control), def, kChangeDeviceOptionReset);
    }
    // Taken from the list's own count because AppendChange drops items when the list is full: with
    // 100 changes already there the result is 0, however many boxes qualified.
    return static_cast<WORD>(list->count - before);
}

LONG ApplySpecialRules(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    AddPaperSizeForFinishingOff(window, context, request, list);
    RuleBindingMarginVsPaper(window, context, request, list);
    return 0;
}

// Adds a paper item to the request itself, not to the result, so that the paper is examined along
// with the booklet change.
void AddPaperSizeForFinishingOff(HWND, UI_CONTEXT*, CHANGE_REQUEST* request, CHANGE_LIST*) {
    if (request == nullptr || request->items == nullptr) return;
    bool bookletOff = false;
    // Only the items up to builtCount are searched, so a booklet item that a pass appended later
    // does not bring the paper in.
    for (WORD i = 0; i < request->builtCount && i < request->count; ++i)
        if (request->items[i].feature == kEngBooklet && request->items[i].requested == 0) bookletOff = true;
    if (!bookletOff) return;
    // Either paper already in the request is enough. This also keeps a later pass over the same
    // request from adding the item twice.
    if (FindItem(request->items, request->count, kDocumentPaper) != nullptr ||
        FindItem(request->items, request->count, kOutputPaper) != nullptr)
        return;
    // The normalized code serves only for the comparison; the item carries the value as stored.
    // Output paper 257 brings in feature 111, any other code feature 114. builtCount stays as it
    // was, which marks the item as added by a pass.
    const SHORT output = NormalizePaperCode(static_cast<SHORT>(GetFeatureValue(kOutputPaper)));
    const WORD feature = output == kSameAsDocument ? kDocumentPaper : kOutputPaper;
    Append(request->items, &request->count,
           REQUEST_ITEM{feature, 0, static_cast<SHORT>(GetFeatureValue(feature))});
}

void RuleBindingMarginVsPaper(HWND, UI_CONTEXT* context, CHANGE_REQUEST*, CHANGE_LIST* list) {
    // Only the returned flags are wanted here, so all the outputs for the limits are null.
    const DWORD flags = ComputeGutterLimits(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Any one bit of the combined mask 0x330 is enough: flags of 0x20 alone force the margin shift
    // to 1.
    if ((flags & (kGutterCannotKeep | kGutterClamped)) != 0)
        AppendChange(list, kMarginShift, GetFeatureStorage(kMarginShift), 1, kChangeTable2);
}
