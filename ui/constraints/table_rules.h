// The rule tables applied to the current settings of a context, in two ways:
// the forced changes and blockers of one resolution pass, and the
// availability of each row of an option list (state 4 rows cannot be chosen).
// Beside them stand the services built on availability: one row, one list or
// every list re-evaluated, a list's value moved to a selectable row, the tray
// check for user-defined sizes and the remembered user-defined size slots.
// Nothing here touches a window.
#pragma once

#include <w32/windows.h>

#include "ui/constraints/change_list.h"

struct UI_CONTEXT;

// Forms of GetRuleFeatureValues.
enum : int {
    kRuleValueSingle = 1,
    kRuleValueRow = 2,
};

// Every code with bit 0x200 (the user-defined entry 512 and the slots 513 to
// 521) becomes 256; other codes stay.
SHORT NormalizePaperCode(SHORT code);

// The normalised condition values. Form 1: values[0] := the normalised value
// of (feature, value). Form 2: values[0] := value and values[1..count-1] :=
// the current values of the further condition features of `row` of table
// `count`, all normalised together.
void GetRuleFeatureValues(UI_CONTEXT* context, WORD feature, SHORT value, SHORT values[5], int count, int row,
                          int form);

// One table's forced changes for the whole request, appended to the list.
void ResolveRules2(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void ResolveRules3(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void ResolveRules4(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void ResolveRules5(UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);

// Sets row `row` of the feature's list to state 4 when a rule of that table
// excludes it.
void FilterByRules2(UI_CONTEXT* context, WORD feature, int row);
void FilterByRules3(UI_CONTEXT* context, WORD feature, int row);
void FilterByRules4(UI_CONTEXT* context, WORD feature, int row);
void FilterByRules5(UI_CONTEXT* context, WORD feature, int row);

// Every availability source for one row; sets the state to 4 when any
// excludes it and never back (the caller sets 1 first).
void EvaluateOptionRow(UI_CONTEXT* context, WORD feature, int row);
// The same for a registry bound to this context beforehand: a caller that
// evaluates many rows binds once.
void EvaluateBoundOptionRow(UI_CONTEXT* context, WORD feature, int row);
// Re-evaluates every row of the feature's list: index := row number, state
// := 1, then the row's sources; an excluded row gets index 0xFFFF. Returns
// the row count (0 for a feature without a list).
int EvaluateOptionList(UI_CONTEXT* context, WORD feature);
// Every list feature of the registry, in registry order. The registry must
// be bound to this context beforehand.
void EvaluateAllOptionLists(UI_CONTEXT* context);

// The remembered user-defined size codes of 111 and 114, one pair for each
// thread (the sheet on it).
void SetUserSizeSlot(WORD feature, SHORT code);
SHORT GetUserSizeSlot(WORD feature);
// Replaces a request for the user-defined entry (512) of 111 or 114 in the
// first item by the remembered slot; 1 when it did.
LONG RestoreUserSizeSelection(UI_CONTEXT* context, CHANGE_REQUEST* request);
// 1 when the selected paper tray stays selectable with a user-defined output
// size; the number of selectable trays into `count` when it is given.
LONG IsTrayUsableWithUserSize(UI_CONTEXT* context, WORD* count);
// Moves the list's current value to the first selectable row when its own row
// is excluded; 1 when it moved.
LONG EnsureSelectableValue(UI_CONTEXT* context, WORD feature);
