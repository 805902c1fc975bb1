// The rule tables applied to a context: forced changes and blockers of a
// resolution pass, and the availability of option-list rows.
#include "ui/constraints/table_rules.h"

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/finishing_rules.h"
#include "ui/constraints/rule_index.h"

namespace {

// Finds the rules whose first condition is a given setting and value and whose other conditions
// hold now, and uses them in two ways. A resolution pass appends their fixes and blockers to a
// change list, while list evaluation marks option rows as excluded. Both paths turn the value into
// a key, look up its run in the context's rule index and go through ForEachApplyingRow. Settings
// are read through the feature registry, so it has to be bound to the context first; some entry
// points do this themselves, others leave it to the caller.
constexpr WORD kDocumentPaper = 111;
constexpr WORD kOutputPaper = 114;
constexpr WORD kLayoutFlag = 123;
constexpr WORD kEngBookletCheck = 159;
constexpr WORD kPaperTray = 120;
constexpr WORD kRasterMode = 612;
constexpr SHORT kSameAsDocument = 257;
constexpr SHORT kUserSizeEntry = 512;
constexpr SHORT kUserSize = 256;

// Remembered user-defined size codes of the two paper lists, kept for the
// sheet on the calling thread.
struct USER_SIZE_SLOT {
    WORD feature;
    SHORT code;
};
thread_local USER_SIZE_SLOT g_UserSizeSlots[] = {{kDocumentPaper, 0}, {kOutputPaper, 0}};

// Narrowed to SHORT so that it compares directly with the signed values in the rules.
SHORT Value(WORD feature) {
    return static_cast<SHORT>(GetFeatureValue(feature));
}

bool IsPaperFeature(WORD feature) {
    return feature == kDocumentPaper || feature == kOutputPaper;
}

bool IsDeviceOption(WORD feature) {
    return GetFeatureDialog(feature) == kOwnerDeviceOptions;
}

// Booklet on a doubled sheet: the paper sizes stand for the sheet printed.
bool DoubledSheet() {
    return Value(kLayoutFlag) == 1 && Value(kEngBookletCheck) == 1;
}

// values[1..count-1] := the current values of the further condition
// features; then the doubled-sheet mapping (when `doubled`, what
// DoubledSheet answers now) and paper-code normalisation of the row form of
// GetRuleFeatureValues over all count values (values[0] is the keyed value,
// set by the caller).
void RowConditionValues(UI_CONTEXT* context, const WORD features[5], SHORT values[5], int count,
                        bool doubled) {
    // Starts at 1 because the caller has already set values[0].
    for (int k = 1; k < count; ++k)
        values[k] = Value(features[k]);
    if (doubled) {
        int document = -1;
        int output = -1;
        for (int k = 0; k < count; ++k) {
            if (features[k] == kDocumentPaper && document < 0) document = k;
            if (features[k] == kOutputPaper && output < 0) output = k;
        }
        // When the output paper is 257 the document size is the one mapped; with another output
        // value only the output size is. A row that names the document paper but not the output
        // paper is not mapped here at all.
        if (document >= 0 && output >= 0 && values[output] == kSameAsDocument)
            values[document] = MapToDoubledSheet(context, values[document]);
        else if (output >= 0)
            values[output] = MapToDoubledSheet(context, values[output]);
    }
    // Normalising comes last, so the mapping still receives the original size code and its result
    // is normalised too.
    for (int k = 0; k < count; ++k)
        if (IsPaperFeature(features[k])) values[k] = NormalizePaperCode(values[k]);
}

// Gives the value under which the runs are searched. The single form writes only values[0] and
// ignores the count and row arguments.
SHORT SingleValue(UI_CONTEXT* context, WORD feature, SHORT value) {
    SHORT values[5];
    GetRuleFeatureValues(context, feature, value, values, 1, 0, kRuleValueSingle);
    return values[0];
}

// Borrows the arrays of the context's index and owns nothing, so it is good only as long as that
// index.
struct TableView {
    int table;
    const RULE_RUN* runs;
    SHORT runCount;
    const SHORT* sorted;
};

// The table number must be 2 to 5, since it picks the slot directly: table 2 is slot 0, table 5
// slot 3. False means the table has nothing to search, and the callers then skip it.
bool ViewOf(UI_CONTEXT* context, int table, TableView* view) {
    if (context == nullptr || context->pRuleIndex == nullptr) return false;
    const RULE_INDEX* index = context->pRuleIndex;
    const int slot = table - kFirstRuleTable;
    *view = TableView{table, index->runs[slot], index->runCount[slot], index->sortedRows[slot]};
    return view->runs != nullptr && view->sorted != nullptr && view->runCount > 0;
}

// A further condition on a setting other than the two paper sizes holds when
// the setting's current value is the condition's as it stands (the mapping
// and normalisation touch the paper sizes alone).
bool PlainConditionsHold(const RULE_PAIR* conditions, int count) {
    // A cheap test that drops most work early: paper conditions are passed over here because their
    // values need the mapping first, and RowConditionValues handles them later.
    for (int k = 1; k < count; ++k)
        if (!IsPaperFeature(conditions[k].feature) && conditions[k].value != Value(conditions[k].feature))
            return false;
    return true;
}

// Calls apply(row, conditions) for every row of the run keyed on (F, v) whose
// further conditions hold now. Nothing the callers apply changes a setting:
// the doubled sheet is looked at once.
template <class Apply>
void ForEachApplyingRow(UI_CONTEXT* context, const TableView& view, WORD feature, SHORT value, Apply apply) {
    SHORT first = 0;
    SHORT last = 0;
    if (!FindRuleRun(feature, value, view.table, view.runs, view.runCount, &first, &last)) return;
    const bool doubled = DoubledSheet();
    // Both ends of the run are inclusive. The rows come in the order the sort left them, which is
    // also the order in which fixes reach the change list.
    for (int position = first; position <= last; ++position) {
        const int row = view.sorted[position];
        // Sized for the largest table; only the first view.table entries are filled and used.
        RULE_PAIR conditions[5] = {};
        WORD features[5] = {};
        for (int k = 0; k < view.table; ++k) {
            conditions[k] = GetRuleCondition(view.table, row, k);
            features[k] = conditions[k].feature;
        }
        if (conditions[0].feature != feature || conditions[0].value != value) continue;
        if (!PlainConditionsHold(conditions, view.table)) continue;
        // The further conditions' current values, as GetRuleFeatureValues
        // gives them for this row.
        SHORT values[5] = {value};
        RowConditionValues(context, features, values, view.table, doubled);
        bool holds = true;
        // The first condition is not compared again: the run lookup settled it, and values[0] may
        // have been mapped a second time by now.
        for (int k = 1; k < view.table && holds; ++k)
            holds = conditions[k].value == values[k];
        if (holds) apply(row, conditions);
    }
}

bool IsInitialFeature(const CHANGE_REQUEST* request, WORD feature) {
    // Only the first builtCount items count as initial; items after them in the request do not.
    for (WORD j = 0; j < request->builtCount && j < request->count; ++j)
        if (request->items[j].feature == feature) return true;
    return false;
}

// For each requested item, appends the fix of every applying rule that passes the enable checks,
// and names blockers where a fix would undo an initial change. The registry must already be bound
// to the context.
void ResolveRules(int table, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    TableView view;
    if (request == nullptr || list == nullptr || request->items == nullptr || !ViewOf(context, table, &view))
        return;
    for (WORD i = 0; i < request->count; ++i) {
        const WORD feature = request->items[i].feature;
        // The key is the value being requested, whereas the further conditions are compared with
        // the current settings.
        const SHORT value = SingleValue(context, feature, request->items[i].requested);
        ForEachApplyingRow(context, view, feature, value, [&](int row, const RULE_PAIR* conditions) {
            const RULE_PAIR fix = GetRuleFix(table, row);
            SHORT kind = static_cast<SHORT>(table);
            bool forced = false;
            // A device option is acting on a setting outside the device options whose
            // device-option rule state is 0. The change then gets its own kind instead of the
            // table number and skips the enable checks below.
            if (!IsDeviceOption(fix.feature) &&
                GetDeviceOptionRuleState(static_cast<SHORT>(fix.feature)) == 0 && IsDeviceOption(feature)) {
                const SHORT condition = GetEnableConditionControl(static_cast<SHORT>(fix.feature));
                // A return inside this lambda drops only the current rule; the next row of the run
                // is still visited. Here it drops the fix of a list that has an enable condition
                // control, that is, one other than -1 and 0.
                if (GetFeatureKind(fix.feature) == kFeatureList && condition != -1 && condition != 0) return;
                kind = kChangeDeviceDisabled;
                forced = true;
            }
            // Rules keyed on feature 612 apply without the enable checks.
            if (!forced && feature != kRasterMode) {
                bool enabled;
                if (table == 2) {
                    const WORD second = conditions[1].feature;
                    const bool firstDevice = IsDeviceOption(feature);
                    const bool secondDevice = IsDeviceOption(second);
                    // Two ordinary settings must both be enabled. With one device option in the
                    // pair only the other setting must be, and with two device options only the
                    // first is checked.
                    enabled = (firstDevice || IsControlEnabled(feature) != 0) &&
                              (secondDevice || IsControlEnabled(second) != 0) &&
                              (!(firstDevice && secondDevice) || IsControlEnabled(feature) != 0);
                } else {
                    // The larger tables make no exception for device options: each condition's
                    // control has to be enabled.
                    enabled = IsControlEnabled(feature) != 0;
                    for (int k = 1; k < table && enabled; ++k)
                        enabled = IsControlEnabled(conditions[k].feature) != 0;
                }
                if (!enabled) return;
            }
            AppendChange(list, fix.feature, GetFeatureStorage(fix.feature), fix.value, kind);

            // Looks for a fix that would put an initial item back to its former value. If feature
            // 120 was changed from 7 to 8 and the fix is (120, 7), the rule's other conditions are
            // what stands in the way of the change.
            for (WORD j = 0; j < request->builtCount && j < request->count; ++j) {
                const REQUEST_ITEM& initial = request->items[j];
                if (initial.feature != fix.feature || initial.before != fix.value) continue;
                for (int k = 1; k < table; ++k) {
                    const WORD c = conditions[k].feature;
                    // Device options and settings that are themselves initial items are not
                    // reported as blockers. The condition that triggered the rule is left out as
                    // well, since k starts at 1.
                    if (!IsDeviceOption(c) && !IsInitialFeature(request, c)) AppendBlocker(list, c, Value(c));
                }
                // For table 3 the result kind changes only when the fix undoes an initial item;
                // for table 2, below, any applied rule whose second condition is feature 612 is
                // enough.
                if (table == 3 &&
                    (conditions[1].feature == kRasterMode || conditions[2].feature == kRasterMode))
                    list->resultKind = kResultGraphicsModeRule;
            }
            if (table == 2 && conditions[1].feature == kRasterMode)
                list->resultKind = kResultGraphicsModeRule;
        });
    }
}

// The row of a list feature that the rule tables look at: its item and the
// normalised value the rules are keyed on. False for a feature without a
// list, a row outside it, and a feature the availability evaluation skips.
struct FilteredRow {
    OPTION_ITEM* item;
    SHORT value;
};

bool RowToFilter(UI_CONTEXT* context, WORD feature, int row, FilteredRow* out) {
    auto* list = static_cast<OPTION_LIST*>(GetFeatureStorage(feature));
    // The kind is tested before list->count is read, because the storage of another kind need not
    // be an OPTION_LIST.
    if (list == nullptr || GetFeatureKind(feature) != kFeatureList || row < 0 || row >= list->count)
        return false;
    if (GetFeatureFlag(feature) != 0) return false;
    OPTION_ITEM& item = list->items[row];
    *out = FilteredRow{&item, SingleValue(context, feature, item.value)};
    return true;
}

void FilterRowByTable(int table, UI_CONTEXT* context, WORD feature, const FilteredRow& row) {
    TableView view;
    if (!ViewOf(context, table, &view)) return;
    ForEachApplyingRow(context, view, feature, row.value, [&](int, const RULE_PAIR* conditions) {
        const bool firstEnabled = IsControlEnabled(feature) != 0;
        const bool firstDevice = IsDeviceOption(feature);
        bool excluded = false;
        if (table == 2) {
            const WORD second = conditions[1].feature;
            const bool secondEnabled = IsControlEnabled(second) != 0;
            const bool secondDevice = IsDeviceOption(second);
            // With one control disabled, the row is excluded only if its own control is enabled
            // and the disabled one is a device option.
            if (!firstEnabled || !secondEnabled)
                excluded = firstEnabled && !secondEnabled && secondDevice;
            else if (firstDevice)
                excluded = secondDevice && GetEnableConditionControl(static_cast<SHORT>(second)) !=
                                               static_cast<SHORT>(feature);
            else
                excluded = true;
        } else {
            bool allEnabled = firstEnabled;
            for (int k = 1; k < table && allEnabled; ++k)
                allEnabled = IsControlEnabled(conditions[k].feature) != 0;
            if (!allEnabled) return;
            // A device option's row is excluded only if all further conditions are device options
            // too and none of them has this feature as its enable condition control. One that
            // fails either test keeps the row.
            if (firstDevice) {
                excluded = true;
                for (int k = 1; k < table && excluded; ++k) {
                    const WORD c = conditions[k].feature;
                    excluded = IsDeviceOption(c) && GetEnableConditionControl(static_cast<SHORT>(c)) !=
                                                        static_cast<SHORT>(feature);
                }
            } else {
                excluded = true;
            }
        }
        // The state is only ever set to excluded here, never back, so one matching rule is enough
        // and the caller must reset the state beforehand.
        if (excluded) row.item->state = OPTION_STATE_EXCLUDED;
    });
}

void FilterByRules(int table, UI_CONTEXT* context, WORD feature, int row) {
    FilteredRow filtered;
    if (RowToFilter(context, feature, row, &filtered)) FilterRowByTable(table, context, feature, filtered);
}

} // namespace

SHORT NormalizePaperCode(SHORT code) {
    // Codes with bit 0x200 set become 256: 512 and 513 both do, while 257 (0x101) lacks the bit
    // and stays as it is.
    return (code & 0x200) != 0 ? kUserSize : code;
}

void GetRuleFeatureValues(UI_CONTEXT* context, WORD feature, SHORT value, SHORT values[5], int count, int row,
                          int form) {
    values[0] = value;
    if (form == kRuleValueSingle) {
        // The output size is mapped whenever the sheet is doubled, the document size only while
        // the output paper is 257. Mapping precedes normalising, as in the row form.
        if (((feature == kDocumentPaper && Value(kOutputPaper) == kSameAsDocument) ||
             feature == kOutputPaper) &&
            DoubledSheet())
            values[0] = MapToDoubledSheet(context, values[0]);
        if (IsPaperFeature(feature)) values[0] = NormalizePaperCode(values[0]);
        return;
    }
    // In the row form count also serves as the table number, so it must be 2 to 5. Otherwise only
    // values[0] has been written.
    if (count < 2 || count > 5) return;
    WORD features[5] = {feature};
    for (int k = 1; k < count; ++k)
        features[k] = GetRuleCondition(count, row, k).feature;
    RowConditionValues(context, features, values, count, DoubledSheet());
}

// This and the three functions after it do not bind the registry; the caller must have done so.
void ResolveRules2(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    ResolveRules(2, context, request, list);
}
void ResolveRules3(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    ResolveRules(3, context, request, list);
}
void ResolveRules4(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    ResolveRules(4, context, request, list);
}
void ResolveRules5(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list) {
    ResolveRules(5, context, request, list);
}

// These four test a row against one table each. They neither bind the registry nor reset the row's
// state, so exclusions from several calls add up.
void FilterByRules2(UI_CONTEXT* context, WORD feature, int row) {
    FilterByRules(2, context, feature, row);
}
void FilterByRules3(UI_CONTEXT* context, WORD feature, int row) {
    FilterByRules(3, context, feature, row);
}
void FilterByRules4(UI_CONTEXT* context, WORD feature, int row) {
    FilterByRules(4, context, feature, row);
}
void FilterByRules5(UI_CONTEXT* context, WORD feature, int row) {
    FilterByRules(5, context, feature, row);
}

void EvaluateOptionRow(UI_CONTEXT* context, WORD feature, int row) {
    BindFeatureRegistry(context);
    EvaluateBoundOptionRow(context, feature, row);
}

// Expects a bound registry, which spares a caller that walks whole lists from binding it for each
// row. The row's state is not reset here.
void EvaluateBoundOptionRow(UI_CONTEXT* context, WORD feature, int row) {
    // A rule excludes a row and nothing here changes a setting: the row and
    // the value its rules are keyed on are the same for every table.
    FilteredRow filtered;
    if (RowToFilter(context, feature, row, &filtered))
        for (int table = kFirstRuleTable; table <= kLastRuleTable; ++table)
            FilterRowByTable(table, context, feature, filtered);
    // The media-type check against the cover media type acts only while the
    // cover media type control (231) is enabled; no page holds it, so it
    // never excludes a row and is not made.
    FilterByFinishingRules(context, feature, row);
}

namespace {

int EvaluateBoundList(UI_CONTEXT* context, WORD feature, OPTION_LIST* list) {
    for (int i = 0; i < list->count; ++i) {
        // Index and state are reset before the rules run, since the rules can only exclude. Of
        // three rows with the middle one excluded, the indexes end as 0, 0xFFFF, 2: they keep
        // their positions and are not renumbered.
        list->items[i].index = static_cast<WORD>(i);
        list->items[i].state = OPTION_STATE_SELECTABLE;
        EvaluateBoundOptionRow(context, feature, i);
        if (list->items[i].state == OPTION_STATE_EXCLUDED) list->items[i].index = 0xFFFF;
    }
    // The count includes the excluded rows.
    return list->count;
}

} // namespace

int EvaluateOptionList(UI_CONTEXT* context, WORD feature) {
    BindFeatureRegistry(context);
    if (GetFeatureKind(feature) != kFeatureList) return 0;
    auto* list = static_cast<OPTION_LIST*>(GetFeatureStorage(feature));
    return list == nullptr ? 0 : EvaluateBoundList(context, feature, list);
}

void EvaluateAllOptionLists(UI_CONTEXT* context) {
    // The registry must already be bound to the context; its end is the entry with feature 0.
    for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
        if (row->kind == kFeatureList && row->storage != nullptr)
            EvaluateBoundList(context, row->feature, static_cast<OPTION_LIST*>(row->storage));
}

void SetUserSizeSlot(WORD feature, SHORT code) {
    for (USER_SIZE_SLOT& slot : g_UserSizeSlots)
        if (slot.feature == feature) slot.code = code;
}

SHORT GetUserSizeSlot(WORD feature) {
    // Features without a slot give 0, as does a slot not yet set on this thread.
    for (const USER_SIZE_SLOT& slot : g_UserSizeSlots)
        if (slot.feature == feature) return slot.code;
    return 0;
}

LONG RestoreUserSizeSelection(UI_CONTEXT* context, CHANGE_REQUEST* request) {
    if (context == nullptr || request == nullptr || request->count == 0 || request->items == nullptr)
        return 0;
    REQUEST_ITEM& first = request->items[0];
    // Only the first item is looked at, and only when it asks for entry 512 of a paper list.
    // Otherwise nothing is changed and the result is 0.
    if (!IsPaperFeature(first.feature) || first.requested != kUserSizeEntry) return 0;
    first.requested = GetUserSizeSlot(first.feature);
    OPTION_LIST* list = first.feature == kDocumentPaper ? context->lpMediaSize : context->lpOutputPaper;
    // The list's current value is set along with the request so that the two agree on the
    // remembered code.
    if (list != nullptr) list->current = first.requested;
    return 1;
}

// Answers a what-if question: it sets the output paper to the user size for a moment, evaluates
// the tray list, and then puts the settings back.
LONG IsTrayUsableWithUserSize(UI_CONTEXT* context, WORD* count) {
    BindFeatureRegistry(context);
    const SHORT savedPaper = Value(kOutputPaper);
    SetFeatureValue(kOutputPaper, kUserSize);
    const LONG savedEnable = GetControlEnableState(kPaperTray);
    // The rules do not exclude rows of a disabled control, so the tray control has to be enabled
    // for the trial.
    SetControlEnableState(kPaperTray, 1);
    EvaluateOptionList(context, kPaperTray);

    LONG usable = 1;
    WORD selectable = 0;
    const OPTION_LIST* trays = context != nullptr ? context->lpMediaSource : nullptr;
    if (trays != nullptr) {
        for (int i = 0; i < trays->count; ++i) {
            const OPTION_ITEM& item = trays->items[i];
            // The answer stays 1 unless the current tray is found and excluded, so it is also 1
            // without a tray list.
            if (item.value == trays->current && item.state == OPTION_STATE_EXCLUDED) usable = 0;
            if (item.state == OPTION_STATE_SELECTABLE) ++selectable;
        }
    }

    SetFeatureValue(kOutputPaper, savedPaper);
    SetControlEnableState(kPaperTray, savedEnable);
    // The evaluation above left row states that belong to the trial paper size. This one must
    // follow both restores so that the states match the real settings again.
    EvaluateOptionList(context, kPaperTray);
    if (count != nullptr) *count = selectable;
    return usable;
}

LONG EnsureSelectableValue(UI_CONTEXT* context, WORD feature) {
    const LONG savedEnable = GetControlEnableState(static_cast<SHORT>(feature));
    // Enabled for the evaluation only, because a disabled control would leave its rows unfiltered
    // by the rule tables.
    SetControlEnableState(static_cast<SHORT>(feature), 1);
    EvaluateOptionList(context, feature);

    LONG moved = 0;
    auto* list = GetFeatureKind(feature) == kFeatureList
                     ? static_cast<OPTION_LIST*>(GetFeatureStorage(feature))
                     : nullptr;
    if (list != nullptr) {
        int first = -1;
        bool currentSelectable = false;
        for (int i = 0; i < list->count; ++i) {
            if (list->items[i].state != OPTION_STATE_SELECTABLE) continue;
            if (first < 0) first = i;
            if (list->items[i].value == list->current) currentSelectable = true;
        }
        // If the current value is 1 and the rows are 1 (excluded), 2 and 3, the value moves to 2
        // and the result is 1. With no selectable row the value stays and the result is 0.
        if (!currentSelectable && first >= 0) {
            list->current = list->items[first].value;
            moved = 1;
        }
    }

    // Only the enable state is restored. The list is not evaluated again, so its row states remain
    // those found with the control enabled.
    SetControlEnableState(static_cast<SHORT>(feature), savedEnable);
    return moved;
}
