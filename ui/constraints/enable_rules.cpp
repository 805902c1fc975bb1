// Evaluation of the control enable rules and the services around their state
// columns.
#include "ui/constraints/enable_rules.h"

#include "settings/driver_services.h"
#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"

// The counts are shared by every thread, while the tables they describe exist once per thread.
// Saving and restoring walk the tables again and do not rely on these values.
WORD g_EnableRuleCount;
WORD g_DeviceOptionRuleCount;
WORD g_FaxModeRuleCount;

namespace {

// The end row is not counted, and it must be present, since nothing else stops the walk.
template <class Row> WORD CountUntilEnd(const Row* rows) {
    WORD n = 0;
    while (rows[n].control != -1)
        ++n;
    return n;
}

const ENABLE_RULE* FirstEnableRow(SHORT control) {
    for (const ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row)
        if (row->control == control) return row;
    return nullptr;
}

// GetFeatureValue returns 0xFFFF for a feature that is unregistered or has no storage. The cast
// turns that into -1, so such a row holds only if it requires -1.
bool ConditionHolds(const ENABLE_RULE& row) {
    return static_cast<SHORT>(GetFeatureValue(static_cast<WORD>(row.conditionControl))) == row.requiredValue;
}

// Level 2 and above: the state of the condition control's first row, when
// it has one.
LONG PreconditionOf(const ENABLE_RULE& row, LONG precondition) {
    // Rows of level 0 or 1 hand back the precondition they were given. Inside a group that is the
    // preceding row's, so a level 1 row placed after a level 2 row inherits its result.
    if (row.level < 2) return precondition;
    const ENABLE_RULE* condition = FirstEnableRow(row.conditionControl);
    return condition != nullptr ? condition->state : precondition;
}

// Every row of the control gets the combined result of all its rows; the
// mode of the row that started the group decides between AND and OR.
void EvaluateGroup(const ENABLE_RULE& start) {
    // The neutral start value matters: 1 for AND, 0 for OR. With row results 1 and 0, AND ends at
    // 0 and OR at 1.
    const bool all = start.mode == kEnableAll;
    LONG combined = all ? 1 : 0;
    LONG precondition = 1;
    for (const ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
        if (row->control != start.control) continue;
        precondition = PreconditionOf(*row, precondition);
        const LONG result = (precondition == 1 && ConditionHolds(*row)) ? 1 : 0;
        combined = all ? (combined & result) : (combined | result);
    }
    // The result is written only after all rows are read, and it reaches every row of the control
    // whatever its level or mode, so a lookup of the first row sees the group's result.
    for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row)
        if (row->control == start.control) row->state = combined;
}

bool DeviceRowHolds(const DEVICE_OPTION_RULE& row) {
    return static_cast<SHORT>(GetFeatureValue(static_cast<WORD>(row.feature))) == row.requiredValue;
}

// A side table's groups: a group is a row with a control and the rows with
// control 0 after it. Every row of a group gets its verdict
// (holds(first, end): 1 or 0); a table's rows start at 0.
template <class Row, class Holds> void EvaluateRuleGroups(Row* rows, Holds holds) {
    for (Row* row = rows; row->control != -1; ++row)
        row->state = 0;
    Row* row = rows;
    while (row->control != -1) {
        Row* end = row + 1;
        // The end row's -1 also stops this scan, so the last group cannot run past the table.
        while (end->control == 0)
            ++end;
        const LONG verdict = holds(row, end);
        for (Row* member = row; member < end; ++member)
            member->state = verdict;
        row = end;
    }
}

// A device-option group's rows are alternatives; a row marked 1 starts a run
// that holds only when it and every directly following row marked 2 or 3
// hold.
LONG DeviceOptionGroupHolds(const DEVICE_OPTION_RULE* row, const DEVICE_OPTION_RULE* end) {
    LONG holds = 0;
    for (const DEVICE_OPTION_RULE* alt = row; alt < end; ++alt) {
        bool ok = DeviceRowHolds(*alt);
        if (alt->combination == 1) {
            // Advancing the outer loop's own pointer keeps the members of a run from being counted
            // again as alternatives. Rows marked 0, 1, 2, 3 read as: first, or (second and third
            // and fourth). The pointer moves on even after a member has failed.
            while (alt + 1 < end && (alt[1].combination == 2 || alt[1].combination == 3)) {
                ++alt;
                ok = ok && DeviceRowHolds(*alt);
            }
        }
        if (ok) holds = 1;
    }
    return holds;
}

// A fax-mode group holds when any of its rows does.
LONG FaxModeGroupHolds(const FAX_MODE_RULE* row, const FAX_MODE_RULE* end) {
    for (const FAX_MODE_RULE* alt = row; alt < end; ++alt)
        if (static_cast<SHORT>(GetFeatureValue(static_cast<WORD>(alt->feature))) == alt->requiredValue)
            return 1;
    return 0;
}

// The group state of the control's rows in a side table; 1 without rows.
template <class Row> LONG SideState(const Row* rows, SHORT control) {
    // Only the row that opens a group carries the control number, and its state is already the
    // verdict of the whole group. If a control opened two groups, the first would decide.
    for (const Row* row = rows; row->control != -1; ++row)
        if (row->control == control) return row->state;
    return 1;
}

template <class Row> ENABLE_STATE_ENTRY* SaveColumn(const Row* rows, WORD count) {
    auto* copy = static_cast<ENABLE_STATE_ENTRY*>(AllocLockedBlock(count * sizeof(ENABLE_STATE_ENTRY)));
    if (copy == nullptr) return nullptr;
    for (WORD i = 0; i < count; ++i)
        copy[i] = ENABLE_STATE_ENTRY{rows[i].control, rows[i].state};
    return copy;
}

// Entries are matched by position, so the copy must come from the same table and hold at least
// count entries.
template <class Row> void RestoreColumn(Row* rows, WORD count, const ENABLE_STATE_ENTRY* copy) {
    for (WORD i = 0; i < count; ++i) {
        rows[i].control = copy[i].control;
        rows[i].state = copy[i].state;
    }
}

} // namespace

void CountEnableRuleTables() {
    g_EnableRuleCount = CountUntilEnd(g_EnableRules);
    g_DeviceOptionRuleCount = CountUntilEnd(g_DeviceOptionRules);
    g_FaxModeRuleCount = CountUntilEnd(g_FaxModeRules);
}

void EvaluateControlEnableRules(HWND window, UI_CONTEXT* context) {
    // Conditions are read through the registry, so it must point at this context first. The
    // binding stays in place after the evaluation.
    BindFeatureRegistry(context);

    SHORT highest = 1;
    for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
        if (row->level > highest) highest = row->level;
        // Clearing keeps results of an earlier evaluation from being read as preconditions in this
        // one.
        row->state = 0;
    }
    // Predicates run before the levels because a row of level 2 or above may take a predicate
    // row's state as its precondition.
    for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row)
        if (row->mode == kEnablePredicate)
            row->state =
                row->predicate != nullptr ? row->predicate(window, context, row->control, row->dialog) : 0;

    // Levels rise so that a condition control is settled before the rows depending on it. If A at
    // level 1 gets 1, B at level 2 on A can then read that 1; in the reverse order it would read
    // the cleared 0.
    for (SHORT level = 0; level <= highest; ++level) {
        for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
            if (row->mode == kEnablePredicate || row->level != level) continue;
            if (level == 0) {
                row->state = 1;
                continue;
            }
            // The group is worked out again for each of its rows. When rows sit on different
            // levels, the pass at the highest one leaves the final result.
            if (row->combination == kEnableGroup) {
                EvaluateGroup(*row);
                continue;
            }
            const LONG precondition = PreconditionOf(*row, 1);
            row->state = (precondition == 1 && ConditionHolds(*row)) ? 1 : 0;
        }
    }

    EvaluateRuleGroups(g_DeviceOptionRules, DeviceOptionGroupHolds);
    EvaluateRuleGroups(g_FaxModeRules, FaxModeGroupHolds);

    // The side tables are merged in only now, so their verdict disables the control itself but
    // does not pass to rows that used it as a precondition. A predicate result other than 1
    // becomes 0 here.
    for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
        const bool enabled = row->state == 1 && SideState(g_DeviceOptionRules, row->control) == 1 &&
                             SideState(g_FaxModeRules, row->control) == 1;
        row->state = enabled ? 1 : 0;
    }
}

void ApplyControlEnableState(HWND window, UI_CONTEXT* context) {
    if (context == nullptr) return;
    for (const ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row) {
        // Control numbers are looked up in one window, so rows of other dialogs must be skipped.
        // If a control has several rows for this dialog, the last one decides.
        if (row->dialog != context->wSubDialogId) continue;
        HWND control = GetDlgItem(window, row->control);
        if (control != nullptr) EnableWindow(control, row->state != 0 ? TRUE : FALSE);
    }
}

void EvaluateAndApplyEnableRules(HWND window, UI_CONTEXT* context) {
    EvaluateControlEnableRules(window, context);
    ApplyControlEnableState(window, context);
}

void EnterDialogRules(HWND window, UI_CONTEXT* context, WORD dialogId) {
    BindFeatureRegistry(context);
    // The dialog id must be set before the rules are applied, because it selects the rows that
    // reach the window. The context must not be null here.
    context->wSubDialogId = SHORT(dialogId);
    EvaluateAndApplyEnableRules(window, context);
}

// The override lasts until the next evaluation; neither the window nor dependent controls are
// updated.
void SetControlEnableState(SHORT control, LONG state) {
    for (ENABLE_RULE* row = g_EnableRules; row->control != -1; ++row)
        if (row->control == control) row->state = state;
}

LONG GetControlEnableState(SHORT control) {
    const ENABLE_RULE* row = FirstEnableRow(control);
    if (row != nullptr) return row->state;
    return FindFeatureEntry(static_cast<WORD>(control)) != nullptr ? 1 : 0;
}

LONG GetDeviceOptionRuleState(SHORT control) {
    return SideState(g_DeviceOptionRules, control);
}

SHORT GetEnableConditionControl(SHORT control) {
    const ENABLE_RULE* row = FirstEnableRow(control);
    return row != nullptr ? row->conditionControl : -1;
}

LONG IsControlEnabled(WORD feature) {
    const ENABLE_RULE* row = FirstEnableRow(static_cast<SHORT>(feature));
    // Only a flag of exactly 1 overrides the state: a disabled control with the flag yields 1,
    // without it 0.
    if (row != nullptr) return row->countsEnabled == 1 ? 1 : row->state;
    return FindFeatureEntry(feature) != nullptr ? 1 : 0;
}

void SaveEnableStates(ENABLE_STATE_ENTRY** enableCopy, ENABLE_STATE_ENTRY** deviceCopy,
                      ENABLE_STATE_ENTRY** faxCopy) {
    if (enableCopy != nullptr) *enableCopy = SaveColumn(g_EnableRules, CountUntilEnd(g_EnableRules));
    if (deviceCopy != nullptr)
        *deviceCopy = SaveColumn(g_DeviceOptionRules, CountUntilEnd(g_DeviceOptionRules));
    if (faxCopy != nullptr) *faxCopy = SaveColumn(g_FaxModeRules, CountUntilEnd(g_FaxModeRules));
}

// Only the state columns return. The registry stays bound to the context evaluated last, so
// reading another context's values needs a new bind. A copy that is null leaves its table as it
// is.
void RestoreEnableStates(const ENABLE_STATE_ENTRY* enableCopy, const ENABLE_STATE_ENTRY* deviceCopy,
                         const ENABLE_STATE_ENTRY* faxCopy) {
    if (enableCopy != nullptr) RestoreColumn(g_EnableRules, CountUntilEnd(g_EnableRules), enableCopy);
    if (deviceCopy != nullptr)
        RestoreColumn(g_DeviceOptionRules, CountUntilEnd(g_DeviceOptionRules), deviceCopy);
    if (faxCopy != nullptr) RestoreColumn(g_FaxModeRules, CountUntilEnd(g_FaxModeRules), faxCopy);
}

void FreeEnableStates(ENABLE_STATE_ENTRY* enableCopy, ENABLE_STATE_ENTRY* deviceCopy,
                      ENABLE_STATE_ENTRY* faxCopy) {
    if (enableCopy != nullptr) FreeLockedBlock(enableCopy);
    if (deviceCopy != nullptr) FreeLockedBlock(deviceCopy);
    if (faxCopy != nullptr) FreeLockedBlock(faxCopy);
}

// Without the settings it needs, this predicate answers enabled, whereas EnableImageControls
// answers disabled.
LONG EnableFormControl402(HWND, UI_CONTEXT* context, SHORT, SHORT) {
    if (context == nullptr || context->lpGraphicsMode == nullptr || context->lpPDLType == nullptr) return 1;
    return (context->lpGraphicsMode->current == 2 && context->lpPDLType->current == 1) ? 0 : 1;
}

LONG EnableImageControls(HWND, UI_CONTEXT* context, SHORT, SHORT) {
    if (context == nullptr || context->lpDitherType == nullptr) return 0;
    return context->lpDitherType->current == 0 ? 1 : 0;
}
