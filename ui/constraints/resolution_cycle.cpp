// The resolution cycle: the three drivers, the pass loop they share, the
// steps that shape the request and the result between passes, the snapshots
// of the feature values, the reports and the kept creation result.
#include "ui/constraints/resolution.h"

#include <cstring>
#include <initializer_list>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/finishing_rules.h"
#include "ui/constraints/notices.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/table_rules.h"
#include "ui/pages/dialog_helpers.h"

namespace {

// These numbers are both registry feature numbers and dialog control ids: ResyncLayoutCombos
// passes a feature straight to SendDlgItemMessageW, and the drivers use the changed control as a
// feature. A number must stay the same in both places.
constexpr WORD kDocumentPaper = 111;
constexpr WORD kOutputPaper = 114;
constexpr WORD kLayout = 125;
constexpr WORD kOrder = 127;
constexpr WORD kBorder = 129;
constexpr WORD kEngBooklet = 159;
constexpr WORD kFrontCover = 201;
constexpr WORD kBackCover = 205;
constexpr WORD kGraphicsMode = 612;
constexpr WORD kIntensity = 608;
constexpr WORD kFontUse = 701;
constexpr LONG kImageRestoreGroups = 0x84; // the Image page's restore-defaults button
constexpr SHORT kGutterDialog = 2300;

// These five features are left out of the recall and creation change counts. A change made on one
// of their own controls also stops End from putting the kept values back, as that would undo the
// person's choice.
bool IsKeptImageFeature(WORD feature) {
    return feature == 605 || feature == 606 || feature == 607 || feature == kIntensity || feature == kFontUse;
}

// The dither pattern, the print density and the use of printer fonts, kept
// across a resolution.
struct KEPT_IMAGE_VALUES {
    SHORT dither;
    SHORT intensity;
    SHORT fontUse;
};

KEPT_IMAGE_VALUES KeepImageValues(const UI_CONTEXT* context) {
    KEPT_IMAGE_VALUES kept{};
    // The dither setting is reached through a pointer that can be null. The 0 stored then is only
    // a filler, because PutBackImageValues tests the same pointer and writes nothing.
    kept.dither = context->lpDither != nullptr ? context->lpDither->current : 0;
    kept.intensity = context->Intensity.current;
    kept.fontUse = context->FontUseFlg.current;
    return kept;
}

void PutBackImageValues(UI_CONTEXT* context, const KEPT_IMAGE_VALUES& kept) {
    if (context->lpDither != nullptr) context->lpDither->current = kept.dither;
    context->Intensity.current = kept.intensity;
    context->FontUseFlg.current = kept.fontUse;
}

// An empty result with room for 100 changes and 100 blockers. Arrays that
// cannot be had stay null: the appends then drop everything.
void MakeChangeList(CHANGE_LIST* list) {
    *list = CHANGE_LIST{};
    // The counts are already 0 from the reset above, so a failed allocation leaves an empty list.
    // ResolveAfterControlChange tests both arrays and refuses the change; the recall and creation
    // drivers run on.
    list->items = static_cast<CHANGE_ITEM*>(AllocLockedBlock(kChangeListRoom * sizeof(CHANGE_ITEM)));
    list->blockers = static_cast<BLOCKER_ITEM*>(AllocLockedBlock(kChangeListRoom * sizeof(BLOCKER_ITEM)));
}

void FreeChangeList(CHANGE_LIST* list) {
    FreeLockedBlock(list->items);
    FreeLockedBlock(list->blockers);
    *list = CHANGE_LIST{};
}

// What each driver of a resolution holds: the image values kept across it,
// the change list and the request. Started in the driver's mode with the
// feature registry bound to the context; Free releases the list and the
// request's items, End puts the kept values back (when asked) and returns
// the context to the control-change mode.
struct ResolutionRun {
    // Filled by the constructor's initializer, before the mode changes and any pass runs, so it
    // holds the values from before the resolution.
    KEPT_IMAGE_VALUES kept;
    CHANGE_LIST list;
    // Starts with null items and a zero count, so Free can run even when no request was ever
    // built.
    CHANGE_REQUEST request{};

    // The mode has to be set before the passes and reports, since CountReportableChanges picks its
    // counting rule from wResolveMode.
    ResolutionRun(UI_CONTEXT* context, WORD mode) : kept(KeepImageValues(context)) {
        MakeChangeList(&list);
        context->wResolveMode = mode;
        BindFeatureRegistry(context);
    }
    // Call it once, after the report, which still reads both the list and the request. The
    // request's item pointer is not cleared here.
    void Free() {
        FreeChangeList(&list);
        FreeLockedBlock(request.items);
    }
    // Uses only the kept values and the context, so it can follow Free. It must run on every path
    // out of a driver that built a run, or the context would stay in recall or creation mode.
    void End(UI_CONTEXT* context, bool putBackImageValues) const {
        if (putBackImageValues) PutBackImageValues(context, kept);
        context->wResolveMode = kResolveControlChange;
    }
};

} // namespace

// Each pass derives changes from the current values, appends them to the list, then writes them
// into the features and the request so that the next pass builds on them. The features are left
// changed on return; the drivers call UndoPasses to take that back.
void RunResolutionPasses(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list,
                         ResolutionDriver driver) {
    using Driver = ResolutionDriver;
    int passes = 0;
    WORD prev = 0;
    for (;;) {
        // Two passes run whatever the first one finds. From then on a further pass needs new items
        // from the pass just done.
        if (passes >= 2) {
            // prev is still the count from before the last pass: with prev 3 and count 5 the pass
            // added two items and another follows, with 3 and 3 the loop ends. A result kind other
            // than settled also ends it, as does a blocker except in a recall.
            const bool grew = list->count > prev && list->resultKind == kResultSettled &&
                              (driver == Driver::Recall || list->blockerCount == 0);
            if (!grew) break;
        }
        // Marks where this pass's own items begin. The steps at the end of the pass take it as
        // `from` and leave earlier items alone.
        prev = list->count;
        EvaluateControlEnableRules(window, context);
        // When options were reset, the other rules sit out this pass. The resets are written to
        // the features first, so the rules of the next pass see the reset values.
        const bool resets =
            driver == Driver::Recall && AddDisabledDeviceOptionResets(window, context, request, list) != 0;
        if (!resets) {
            ApplySpecialRules(window, context, request, list);
            ResolveRules2(context, request, list);
            ResolveRules3(context, request, list);
            ResolveRules4(context, request, list);
            ResolveRules5(context, request, list);
            EvaluateControlEnableRules(window, context);
            ApplyFinishingRules(window, context, request, list);
        }
        // Has to come before the changes are applied, so that items it drops never reach the
        // features or the request.
        PrioritizeFinishingChanges(window, context, list, prev);
        // At creation only items already in the request are updated and its size stays fixed. The
        // other drivers may append items and replace the item array, so no pointer into
        // request->items may be held across this call.
        if (driver == Driver::Creation)
            ApplyChangesToRequest(window, context, list, request, prev);
        else
            FoldChangesIntoRequest(window, context, list, request, prev);
        // With a cap of 20 the test first holds when the 21st pass ends. That pass starts only if
        // the 20th still added items, and the result is then marked unsettled whatever the 21st
        // found.
        if (++passes > kMaxResolutionPasses) {
            // ReportResolution tests for the control-change kind, the recall and creation reports
            // for the other one, so each driver must get its own.
            list->resultKind = driver == Driver::ControlChange ? kResultNotSettledControl : kResultNotSettled;
            break;
        }
    }
}

namespace {

// The settings go back to the values before the change: the snapshot first
// (the values the passes started from), then each of the first `count`
// request items' values before.
void UndoPasses(UI_CONTEXT* context, CHANGE_REQUEST* request, WORD count) {
    // The order matters: the request's values before are written last and win over the snapshot,
    // which was taken after the request was built and may already hold the new value.
    RestoreFeatureValues(context);
    // Items that FoldChangesIntoRequest appended carry 0 as their value before. Cutting the count
    // back to the built items keeps those zeros from being written into features.
    request->count = count;
    for (WORD i = 0; i < count; ++i)
        SetFeatureValue(request->items[i].feature, request->items[i].before);
}

bool HoldsFeature(const REQUEST_ITEM* items, WORD count, WORD feature) {
    for (WORD i = 0; i < count; ++i)
        if (items[i].feature == feature) return true;
    return false;
}

// Snapshot and restore both filter with this test, so the rows written back are the ones that were
// read. Storage of these kinds is read and written as a SHORT at its start.
bool IsValueKind(WORD kind) {
    return kind == kFeatureList || kind == kFeatureRadio || kind == kFeatureCheck || kind == kFeatureNumber ||
           kind == kFeatureTrackbar;
}

// A row without storage yields -1, which RestoreFeatureValues never writes back because it skips
// such rows.
SHORT CurrentValueOf(const FEATURE_ENTRY& row) {
    return row.storage != nullptr ? *static_cast<const SHORT*>(row.storage) : SHORT(-1);
}

// The table ends at control -1. Rows with control 0 name no control and are passed over, so
// feature 0 never matches.
bool IsDeviceOptionControl(WORD feature) {
    for (const DEVICE_OPTION_RULE* row = g_DeviceOptionRules; row->control != -1; ++row)
        if (row->control != 0 && static_cast<WORD>(row->control) == feature) return true;
    return false;
}

// Insertion sort by unsigned feature (equal features keep their order), then
// each run of one feature merged into its last item. Returns the new count.
template <class Item> WORD SortAndMerge(Item* items, WORD count) {
    // The strict comparison keeps equal features in their order of arrival, so the last item of a
    // run is the newest. Features 114, 111 (value 1), 111 (value 9) become 111 (value 9), 114, and
    // the result is 2.
    for (WORD i = 1; i < count; ++i)
        for (WORD j = i; j > 0 && items[j].feature < items[j - 1].feature; --j) {
            const Item t = items[j];
            items[j] = items[j - 1];
            items[j - 1] = t;
        }
    WORD kept = 0;
    for (WORD i = 0; i < count; ++i) {
        // A repeated feature overwrites the item kept for it, so the latest one survives. kept
        // never passes i, so no unread item is lost.
        if (kept > 0 && items[kept - 1].feature == items[i].feature)
            items[kept - 1] = items[i];
        else
            items[kept++] = items[i];
    }
    return kept;
}

// An array kept beyond a resolution (the context's snapshots, the deferred
// result): a locked copy of the items with its count, or null and 0 without
// items or memory; dropped: freed, null and 0.
template <class Item> void KeepArray(Item*& kept, WORD& keptCount, const Item* items, WORD count) {
    // The old pointer is overwritten, not freed. Callers holding an array of their own must drop
    // it first, while StoreDeferredResolution relies on this, since its copied struct still points
    // at the resolution's arrays.
    kept = nullptr;
    if (count != 0 && items != nullptr) {
        kept = static_cast<Item*>(AllocLockedBlock(count * sizeof(Item)));
        if (kept != nullptr) std::memcpy(kept, items, count * sizeof(Item));
    }
    // The count follows the pointer, so a failed allocation never leaves a count above 0 with a
    // null array.
    keptCount = kept != nullptr ? count : 0;
}

template <class Item> void DropArray(Item*& kept, WORD& keptCount) {
    FreeLockedBlock(kept);
    kept = nullptr;
    keptCount = 0;
}

// A control whose change was not taken shows the value the feature keeps,
// through a request of that one value (no memory is needed for it).
void KeepControlValue(HWND window, UI_CONTEXT* context, WORD control) {
    // A control that stands for groups of features has no single value to show, so it is left as
    // it is.
    if ((GetFeatureRequestFlags(control) & kRequestGroups) != 0) return;
    const SHORT value = static_cast<SHORT>(GetFeatureValue(control));
    // Value before and requested value are the same, so the revert writes back what the feature
    // already holds and only the display changes. The item lives on the stack and must not be
    // freed.
    REQUEST_ITEM item{control, value, value};
    CHANGE_REQUEST kept{&item, 1, static_cast<SHORT>(control), 1, 0};
    RevertResolution(window, context, &kept);
}

} // namespace

// ---------------------------------------------------------------------------
// Drivers.

bool ResolveAfterControlChange(HWND window, UI_CONTEXT* context, WORD control) {
    // False is kept for lack of memory, which the caller reports to the person; a null context is
    // not that case.
    if (context == nullptr) return true;
    ResolutionRun run(context, kResolveControlChange);
    CHANGE_REQUEST& request = run.request;
    CHANGE_LIST& list = run.list;
    request.changedControl = static_cast<SHORT>(control);
    const LONG groupBits = GetFeatureGroupBits(control);
    bool whole = true;

    // For a control of kind -1 both blocks are skipped: nothing is resolved, the result is true,
    // and the cleanup at the end still runs.
    if (GetFeatureKind(control) != -1) {
        // Without memory for the change list or the request the change is
        // not taken (nothing of it was): a control shows its value again.
        whole = list.items != nullptr && list.blockers != nullptr &&
                BuildRequestForControl(window, context, control, &request);
        if (!whole) KeepControlValue(window, context, control);
    }
    if (whole && GetFeatureKind(control) != -1) {
        request.userSizeFlag = RestoreUserSizeSelection(context, &request);
        // Read after RestoreUserSizeSelection, which is handed the request, so the count covers
        // whatever that call leaves in it. UndoPasses later cuts the request back to this size.
        const WORD built = request.count;
        // This overwrites the snapshot column that SnapshotDialogFeatures and
        // SnapshotChangedFeatures compare against, so those two have to run earlier.
        SnapshotFeatureValues(context);
        RunResolutionPasses(window, context, &request, &list, ResolutionDriver::ControlChange);
        // Must come before DeduplicateChangeList, which compares each change with the current
        // feature value and needs the values before the change there. It also means that nothing
        // is in force until a report applies it.
        UndoPasses(context, &request, built);
        ResyncLayoutCombos(window, context, &request);
        DeduplicateChangeList(window, &list);
        // The key is the value asked for in the first request item. The report sort uses it to see
        // whether a rule gave the control another value than the person chose.
        const SHORT key =
            request.count == 0 || (groupBits & kGroupRestore) != 0 ? SHORT(0) : request.items[0].requested;
        SortChangeListForReport(window, static_cast<SHORT>(control), key, &list);
        ReportResolution(window, context, static_cast<SHORT>(control), &request, &list);
    }

    run.Free();
    // Only after the report, because ReportResolution reads wDialogSnapshotId to recognize the
    // binding dialog.
    FreeDialogSnapshot(context);
    // The image values go back unless the change was meant for them: the Image page's restore
    // button, matched by its exact group bits, or one of the five kept features.
    run.End(context, groupBits != kImageRestoreGroups && !IsKeptImageFeature(control));
    return whole;
}

void ResolveAfterSettingsRecall(HWND window, UI_CONTEXT* context) {
    if (context == nullptr) return;
    ResolutionRun run(context, kResolveRecall);
    CHANGE_REQUEST& request = run.request;
    CHANGE_LIST& list = run.list;

    BuildRequestFromRecall(window, context, &request);
    const WORD built = request.count;
    SnapshotFeatureValues(context);
    RunResolutionPasses(window, context, &request, &list, ResolutionDriver::Recall);
    // Asked before UndoPasses, while the context still holds the values the passes arrived at. A
    // result of 0 makes the recall report show its notice even without reportable changes.
    list.sizeFits = static_cast<DWORD>(IsUserPaperInRange(window, context));
    UndoPasses(context, &request, built);
    ResyncLayoutCombos(window, context, &request);
    DeduplicateChangeList(window, &list);
    SortAndMergeChangeList(window, &list);
    ReportRecallResolution(window, context, &request, &list);

    run.Free();
    FreeChangedFeatures(context);
    run.End(context, true);
}

void ResolveAtSheetCreation(HWND window, UI_CONTEXT* context) {
    if (context == nullptr) return;
    ResolutionRun run(context, kResolveCreation);
    CHANGE_REQUEST& request = run.request;
    CHANGE_LIST& list = run.list;

    BuildRequestAllFeatures(window, context, &request);
    SnapshotFeatureValues(context);
    RunResolutionPasses(window, context, &request, &list, ResolutionDriver::Creation);
    list.insertedSheetCount = 0;
    // The creation passes never grow the request, so its present count is still the built one and
    // every item has a real value before.
    UndoPasses(context, &request, request.count);
    ResyncLayoutCombos(window, context, &request);
    DeduplicateChangeList(window, &list);
    SortAndMergeChangeList(window, &list);
    // Stored after merging, so the later notice gets one item per feature, and before run.Free,
    // which releases the arrays being copied.
    StoreDeferredResolution(context, &request, &list);
    RefreshAfterCreationResolution(window, context, &request, &list);

    run.Free();
    run.End(context, true);
}

void ShowDeferredResolution(HWND window, UI_CONTEXT* context) {
    if (context == nullptr || context->bResolutionPending == 0) return;
    // Cleared before the notice: a repaint under the box finds nothing.
    context->bResolutionPending = 0;
    DEFERRED_RESOLUTION* deferred = context->pDeferredResolution;
    // The kept result can be null when StoreDeferredResolution ran out of memory. The notice is
    // then skipped, while the values themselves were already written at creation.
    if (deferred != nullptr && deferred->request != nullptr && deferred->list != nullptr)
        ShowCreationResolution(window, context, deferred->request, deferred->list);
    FreeDeferredResolution(context);
}

// ---------------------------------------------------------------------------
// Snapshots.

void SnapshotFeatureValues(UI_CONTEXT* context) {
    // The rows' storage has to belong to this context before it is read. The walk ends at the row
    // with feature 0.
    BindFeatureRegistry(context);
    for (FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
        if (IsValueKind(row->kind)) row->snapshot = CurrentValueOf(*row);
}

void RestoreFeatureValues(UI_CONTEXT* context) {
    BindFeatureRegistry(context);
    // Needs an earlier SnapshotFeatureValues for the same context; otherwise old or foreign
    // snapshot values would be written into its settings.
    for (FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
        if (IsValueKind(row->kind) && row->storage != nullptr)
            *static_cast<SHORT*>(row->storage) = row->snapshot;
}

void SnapshotDialogFeatures(UI_CONTEXT* context, SHORT dialog) {
    if (context == nullptr) return;
    // Must precede the next line, since it also sets wDialogSnapshotId to 0, and KeepArray would
    // otherwise lose the former array.
    FreeDialogSnapshot(context);
    context->wDialogSnapshotId = dialog;
    BindFeatureRegistry(context);
    DIALOG_SNAPSHOT_ITEM work[kSnapshotRoom];
    WORD count = 0;
    // The walk stops once the work array is full, so changed features after the 100th are not
    // recorded.
    for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0 && count < kSnapshotRoom; ++row) {
        if (row->owner != static_cast<WORD>(dialog) || !IsValueKind(row->kind) || row->storage == nullptr)
            continue;
        const SHORT current = CurrentValueOf(*row);
        // Only differences from the last full snapshot are kept: a feature that went from 0 to 2
        // gives {feature, 0, 2}, one set back to 0 gives nothing.
        if (current != row->snapshot)
            work[count++] = DIALOG_SNAPSHOT_ITEM{row->feature, row->snapshot, current};
    }
    KeepArray(context->pDialogSnapshot, context->nDialogSnapshot, work, count);
}

void FreeDialogSnapshot(UI_CONTEXT* context) {
    if (context == nullptr) return;
    DropArray(context->pDialogSnapshot, context->nDialogSnapshot);
    context->wDialogSnapshotId = 0;
}

void SnapshotChangedFeatures(UI_CONTEXT* context) {
    if (context == nullptr) return;
    FreeChangedFeatures(context);
    BindFeatureRegistry(context);
    REQUEST_ITEM work[kSnapshotRoom];
    WORD count = 0;
    for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0 && count < kSnapshotRoom; ++row) {
        // Restore controls stand for other features and are skipped; the features they reset are
        // found through their own rows.
        if ((row->groupBits & kGroupRestore) != 0 || !IsValueKind(row->kind)) continue;
        const SHORT current = CurrentValueOf(*row);
        // Both value fields take the current value, because the recalled value is already in the
        // context. The old one remains only in the snapshot column.
        if (current != row->snapshot) work[count++] = REQUEST_ITEM{row->feature, current, current};
    }
    KeepArray(context->pChangedFeatures, context->nChangedFeatures, work, count);
}

void FreeChangedFeatures(UI_CONTEXT* context) {
    if (context == nullptr) return;
    DropArray(context->pChangedFeatures, context->nChangedFeatures);
}

void FreeResolutionState(UI_CONTEXT* context) {
    if (context == nullptr) return;
    FreeDeferredResolution(context);
    // With the flag cleared, a late paint makes ShowDeferredResolution return at once.
    context->bResolutionPending = 0;
    FreeDialogSnapshot(context);
    FreeChangedFeatures(context);
}

// ---------------------------------------------------------------------------
// Counting and shaping the result.

WORD CountReportableChanges(UI_CONTEXT* context, const CHANGE_LIST* list) {
    if (context == nullptr || list == nullptr || list->items == nullptr) return 0;
    WORD count = 0;
    for (WORD i = 0; i < list->count; ++i) {
        const CHANGE_ITEM& item = list->items[i];
        // A feature of the device options dialog counts as shown even while its control is
        // disabled.
        const bool shown =
            IsControlEnabled(item.feature) == 1 || GetFeatureDialog(item.feature) == kOwnerDeviceOptions;
        const bool device = item.kind == kChangeDeviceDisabled || item.kind == kChangeDeviceOptionReset;
        bool counts;
        // The same change can count in one mode and not in another. An item for feature 608 counts
        // after a control change if its control is enabled, but never in a recall or at creation.
        switch (context->wResolveMode) {
        case kResolveCreation:
            counts = shown && !IsKeptImageFeature(item.feature) && !device;
            break;
        case kResolveRecall:
            // A recall also counts changes of disabled controls. The one exception is a list that
            // belongs to a device option and is disabled.
            counts = !IsKeptImageFeature(item.feature) &&
                     !(GetFeatureKind(item.feature) == kFeatureList && IsDeviceOptionControl(item.feature) &&
                       GetControlEnableState(static_cast<SHORT>(item.feature)) == 0);
            break;
        default:
            // After a control change, items of the two device kinds count even when their control
            // is disabled.
            counts = shown || device;
            break;
        }
        if (counts) ++count;
    }
    return count;
}

void DeduplicateChangeList(HWND, CHANGE_LIST* list) {
    if (list == nullptr || list->items == nullptr) return;
    CHANGE_ITEM* items = list->items;
    // The unique items gather at the front of the same array. Each feature keeps its first
    // position but takes its latest value: 125 to 1, 111 to 9, 125 to 0 becomes 125 to 0, 111 to
    // 9.
    WORD entries = 0;
    for (WORD i = 0; i < list->count; ++i) {
        WORD j = 0;
        while (j < entries && items[j].feature != items[i].feature)
            ++j;
        if (j < entries) {
            items[j].storage = items[i].storage;
            items[j].value = items[i].value;
            items[j].kind = items[i].kind;
        } else {
            items[entries++] = items[i];
        }
    }
    // Changes that end at the value already in force are dropped, such as one that a later pass
    // reversed. This relies on UndoPasses having run.
    WORD kept = 0;
    for (WORD i = 0; i < entries; ++i)
        if (items[i].value != static_cast<SHORT>(GetFeatureValue(items[i].feature))) items[kept++] = items[i];
    list->count = kept;
}

void SortAndMergeChangeList(HWND, CHANGE_LIST* list) {
    if (list == nullptr) return;
    if (list->count != 0 && list->items != nullptr) list->count = SortAndMerge(list->items, list->count);
    if (list->blockerCount != 0 && list->blockers != nullptr)
        list->blockerCount = SortAndMerge(list->blockers, list->blockerCount);
}

void SortChangeListForReport(HWND, SHORT control, SHORT key, CHANGE_LIST* list) {
    if (list == nullptr) return;
    if (list->count != 0 && list->items != nullptr) {
        CHANGE_ITEM* items = list->items;
        bool noted = false;
        SHORT kind = 0;
        if (GetFeatureKind(static_cast<WORD>(control)) != kFeatureRestore) {
            // Searches backwards for an item that gives the changed control another value than the
            // one asked for. An item of kind kChangeTable2 ends the search, even if it is for this
            // control.
            for (int i = list->count - 1; i >= 0; --i) {
                if (items[i].kind == kChangeTable2) break;
                if (items[i].feature == static_cast<WORD>(control) && items[i].value != key) {
                    kind = items[i].kind;
                    noted = true;
                    break;
                }
            }
        }
        // When such an item was found, everything before the first item of its kind is cut off.
        // With kinds A, B, B, C and the control's item third, start becomes 1 and three items
        // remain. Without one, start stays 0 and the whole list is kept.
        WORD start = 0;
        if (noted)
            while (start < list->count && items[start].kind != kind)
                ++start;
        const WORD rest = static_cast<WORD>(list->count - start);
        // memmove is needed because source and target overlap in the same array.
        std::memmove(items, items + start, rest * sizeof(CHANGE_ITEM));
        list->count = SortAndMerge(items, rest);
    }
    if (list->blockerCount != 0 && list->blockers != nullptr)
        list->blockerCount = SortAndMerge(list->blockers, list->blockerCount);
}

void ResyncLayoutCombos(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request) {
    if (context == nullptr || request == nullptr || context->wSubDialogId != kOwnerSetup) return;
    for (WORD i = 0; i < request->count; ++i) {
        // UndoPasses has put the old values back in the features, so the combo is set from the
        // requested value to keep showing the person's choice.
        const REQUEST_ITEM item = request->items[i];
        if (item.feature != kLayout && item.feature != kOrder && item.feature != kBorder) continue;
        const WORD position = OptionIndexOfValue(
            static_cast<const OPTION_LIST*>(GetFeatureStorage(item.feature)), item.requested);
        // 0xFFFF means the value is not in the option list, and the selection is then left alone.
        // CB_SETCURSEL sends no selection-change notification, so this starts no further
        // resolution.
        if (position != 0xFFFF) SendDlgItemMessageW(window, item.feature, CB_SETCURSEL, position, 0);
    }
}

BOOL ChangeListHasFinishing(const CHANGE_LIST* list, WORD from) {
    if (list == nullptr || list->items == nullptr) return FALSE;
    for (WORD i = from; i < list->count; ++i)
        if (list->items[i].feature == kEngBooklet) return TRUE;
    return FALSE;
}

void PrioritizeFinishingChanges(HWND, UI_CONTEXT*, CHANGE_LIST* list, WORD from) {
    if (!ChangeListHasFinishing(list, from)) return;
    // If the pass changed feature 159, its other changes are dropped and the next pass derives
    // them anew with the booklet value in place. With from 3 and new items 114, 159, 111, item 3
    // becomes 159 and the count 4, still above prev.
    WORD kept = from;
    for (WORD i = from; i < list->count; ++i)
        if (list->items[i].feature == kEngBooklet) list->items[kept++] = list->items[i];
    list->count = kept;
}

void FoldChangesIntoRequest(HWND window, UI_CONTEXT* context, CHANGE_LIST* list, CHANGE_REQUEST* request,
                            WORD from) {
    if (context == nullptr || request == nullptr || list == nullptr) return;
    const WORD room = RequestRoom();
    auto* work =
        room != 0 ? static_cast<REQUEST_ITEM*>(AllocLockedBlock(room * sizeof(REQUEST_ITEM))) : nullptr;
    if (work == nullptr) {
        // Without a work array the next pass still sees the changes.
        if (list->items != nullptr)
            for (WORD i = from; i < list->count; ++i)
                SetFeatureValue(list->items[i].feature, list->items[i].value);
        return;
    }
    WORD count = request->count < room ? request->count : room;
    if (count != 0) std::memcpy(work, request->items, count * sizeof(REQUEST_ITEM));
    auto append = [&](WORD feature, SHORT value) {
        // The value before is set to 0 because it is not known here; UndoPasses cuts these items
        // off before it writes any. Once the array is full, further items are dropped.
        if (count < room) work[count++] = REQUEST_ITEM{feature, 0, value};
    };

    if (list->items != nullptr)
        for (WORD i = from; i < list->count; ++i) {
            const CHANGE_ITEM change = list->items[i];
            SetFeatureValue(change.feature, change.value);
            WORD j = 0;
            while (j < count && work[j].feature != change.feature)
                ++j;
            // Only the requested value changes. The item's value before stays, so the change can
            // still be undone.
            if (j < count)
                work[j].requested = change.value;
            else
                append(change.feature, change.value);
        }

    // Runs after all values are written, so that the row states tested below reflect this pass's
    // changes.
    EvaluateControlEnableRules(window, context);
    // count can grow inside the loop, so appended controls are visited too: if 1 governs 2 and 2
    // governs 3, a request for 1 picks up both. HoldsFeature keeps a control from being added
    // twice, which also ends the loop when rules form a circle.
    for (WORD k = 0; k < count; ++k)
        for (const ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
            if (row->conditionControl != static_cast<SHORT>(work[k].feature) || row->state != 1) continue;
            const WORD control = static_cast<WORD>(row->control);
            if (!HoldsFeature(work, count, control))
                append(control, static_cast<SHORT>(GetFeatureValue(control)));
        }

    // With both check boxes on, or when this pass changed feature 159, both paper sizes join the
    // request with their current values even if no change named them.
    if ((context->Layout_Check2.current == 1 && context->EngBooklet_Check.current == 1) ||
        ChangeListHasFinishing(list, from)) {
        if (!HoldsFeature(work, count, kDocumentPaper))
            append(kDocumentPaper, static_cast<SHORT>(GetFeatureValue(kDocumentPaper)));
        if (!HoldsFeature(work, count, kOutputPaper))
            append(kOutputPaper, static_cast<SHORT>(GetFeatureValue(kOutputPaper)));
    }

    // Released only now, after its items were copied into work. The request owns the new block,
    // which ResolutionRun::Free releases in the end.
    FreeLockedBlock(request->items);
    request->items = work;
    request->count = count;
}

void ApplyChangesToRequest(HWND, UI_CONTEXT*, CHANGE_LIST* list, CHANGE_REQUEST* request, WORD from) {
    if (list == nullptr || list->items == nullptr || request == nullptr) return;
    for (WORD i = from; i < list->count; ++i) {
        const CHANGE_ITEM change = list->items[i];
        SetFeatureValue(change.feature, change.value);
        // A change whose feature is not in the request is written to the feature only. The request
        // keeps its size, so this path needs no memory.
        for (WORD j = 0; j < request->count; ++j)
            if (request->items[j].feature == change.feature) {
                request->items[j].requested = change.value;
                break;
            }
    }
}

// ---------------------------------------------------------------------------
// The kept creation result.

void StoreDeferredResolution(UI_CONTEXT* context, const CHANGE_REQUEST* request, const CHANGE_LIST* list) {
    if (context == nullptr || request == nullptr || list == nullptr) return;
    // Releases an earlier kept result first, so a context holds one at most.
    FreeDeferredResolution(context);
    auto* deferred = static_cast<DEFERRED_RESOLUTION*>(AllocLockedBlock(sizeof(DEFERRED_RESOLUTION)));
    if (deferred == nullptr) return;
    deferred->request = static_cast<CHANGE_REQUEST*>(AllocLockedBlock(sizeof(CHANGE_REQUEST)));
    deferred->list = static_cast<CHANGE_LIST*>(AllocLockedBlock(sizeof(CHANGE_LIST)));
    context->pDeferredResolution = deferred;
    if (deferred->request == nullptr || deferred->list == nullptr) {
        FreeDeferredResolution(context);
        return;
    }
    // A copy whose array could not be had is kept empty rather than pointing
    // at the resolution's own arrays.
    *deferred->request = *request;
    KeepArray(deferred->request->items, deferred->request->count, request->items, request->count);
    // Without items the built count must be 0 as well, or a reader would expect items that are not
    // there.
    if (deferred->request->items == nullptr) deferred->request->builtCount = 0;
    *deferred->list = *list;
    KeepArray(deferred->list->items, deferred->list->count, list->items, list->count);
    KeepArray(deferred->list->blockers, deferred->list->blockerCount, list->blockers, list->blockerCount);
}

void FreeDeferredResolution(UI_CONTEXT* context) {
    if (context == nullptr || context->pDeferredResolution == nullptr) return;
    DEFERRED_RESOLUTION* deferred = context->pDeferredResolution;
    // The inner arrays go before the blocks that hold their pointers.
    if (deferred->request != nullptr) FreeLockedBlock(deferred->request->items);
    if (deferred->list != nullptr) {
        FreeLockedBlock(deferred->list->items);
        FreeLockedBlock(deferred->list->blockers);
    }
    FreeLockedBlock(deferred->request);
    FreeLockedBlock(deferred->list);
    FreeLockedBlock(deferred);
    // With the pointer cleared, a second call returns at once; both ShowDeferredResolution and
    // FreeResolutionState may call this.
    context->pDeferredResolution = nullptr;
}

// ---------------------------------------------------------------------------
// Reports.

void ApplyResolution(HWND window, UI_CONTEXT* context, SHORT control, const CHANGE_REQUEST* request,
                     const CHANGE_LIST* list) {
    // The write-back comes first because the features still hold the values before the change. The
    // steps after it bring copies, enable states, previews and controls in line with the accepted
    // ones.
    WriteBackResolution(window, context, request, list, kWriteBackAccepted);
    ValidateCopies(window, context, 1);
    ApplyEnableStateAfterResolution(window, context, request, list, kWriteBackAccepted);
    InvalidatePreviews(window, context, request, list);
    MarkChangedControls(window, context, request, list, kWriteBackAccepted, 1);
    RefreshListsAfterResolution(window, context, control, request, list);
}

void RevertResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request) {
    // The null list means that only the request's own values before are written. No derived change
    // reached the context, so none has to be taken back.
    WriteBackResolution(window, context, request, nullptr, kWriteBackRejected);
    ApplyEnableStateAfterResolution(window, context, request, nullptr, kWriteBackRejected);
    InvalidatePreviews(window, context, request, nullptr);
    MarkChangedControls(window, context, request, nullptr, kWriteBackRejected, 0);
}

void FinishResolutionReport(HWND window, UI_CONTEXT* context) {
    ResetPaperState(window, context);
    BindFeatureRegistry(context);
    // Runs after rejected results too, so the margins match whichever paper size is now in the
    // context. Standard paper codes are skipped.
    for (WORD feature : {kDocumentPaper, kOutputPaper}) {
        const SHORT value = static_cast<SHORT>(GetFeatureValue(feature));
        if (IsUserPaperCode(value)) ComputeUserSizeMargins(context, feature, value);
    }
}

void ReportResolution(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                      CHANGE_LIST* list) {
    // A request that includes feature 612 overrides the kind the passes found, even an unsettled
    // one, so it takes the path that is always applied.
    if (HoldsFeature(request->items, request->count, kGraphicsMode))
        list->resultKind = kResultGraphicsModeRequest;
    // Blockers reject the change only for a control that requests a single feature. For other
    // controls the result stays settled and goes on to the default case.
    if (list->resultKind == kResultSettled && list->blockerCount != 0 &&
        GetFeatureRequestFlags(static_cast<WORD>(control)) == kRequestSingle)
        list->resultKind = kResultBlocked;

    bool apply = false;
    // Unsettled, rule-forced, blocked and no-tray results show their notice and are not applied.
    // The default case leaves the decision to the answer.
    switch (list->resultKind) {
    case kResultNotSettledControl:
        ShowResolutionNotSettled(window, context, request, list);
        break;
    case kResultGraphicsModeRule:
        ShowForcedChangeNotice(window, context, control, request, list);
        break;
    case kResultGraphicsModeRequest:
        ShowForcedChangeNotice(window, context, control, request, list);
        apply = true;
        break;
    case kResultBlocked:
        ShowBlockedChangeNotice(window, context, control, request, list);
        break;
    case kResultNoTray:
        if (control == kFrontCover || control == kBackCover)
            ShowFeatureUnavailableAndClear(window, context, control, request, list);
        else
            ShowFeatureUnavailable(window, context, control, request, list);
        break;
    default: {
        const WORD reportable = CountReportableChanges(context, list);
        // The first match wins. The user-size and binding dialog questions come even when nothing
        // is reportable, whereas an ordinary control with no reportable change is applied without
        // asking.
        if (reportable > 0 && GetFeatureKind(static_cast<WORD>(control)) == kFeatureRadio)
            apply = ShowRadioChangeNotice(window, context, control, request, list) != 0;
        else if (request->userSizeFlag == 1)
            apply = AskApplyUserSizeChanges(window, context, control, request, list) != 0;
        else if (context->wDialogSnapshotId == kGutterDialog)
            apply = ShowBindingDialogChanges(window, context, control, request, list) != 0;
        else if (reportable > 0)
            apply = AskApplyChanges(window, context, control, request, list) != 0;
        else
            apply = true;
        break;
    }
    }
    if (apply) ApplyResolution(window, context, control, request, list);
    FinishResolutionReport(window, context);
}

void ReportRecallResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    const WORD reportable = CountReportableChanges(context, list);
    if (list->resultKind == kResultNotSettled) {
        ShowResolutionNotSettled(window, context, request, list);
    } else {
        // The notice only informs: its result is not used, and a settled recall is applied either
        // way.
        if (reportable > 0 || list->sizeFits == 0) ShowRecallNotice(window, context, request, list);
        ApplyResolution(window, context, 0, request, list);
    }
    FinishResolutionReport(window, context);
}

void RefreshAfterCreationResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request,
                                    CHANGE_LIST* list) {
    if (list->resultKind != kResultNotSettled) {
        // No request is passed, so only the values in the change list are written. Nothing is
        // shown to the person here; the notice waits for ShowDeferredResolution.
        WriteBackResolution(window, context, nullptr, list, kWriteBackCreation);
        ValidateCopies(window, context, 1);
        EvaluateAndApplyEnableRules(window, context);
        MarkChangedControls(window, context, nullptr, list, kWriteBackCreation, 1);
        RefreshListsAfterResolution(window, context, 0, request, list);
    }
    FinishResolutionReport(window, context);
}
