// What context creation and destruction call of the option-constraint
// engine: the row counts of its static tables and the per-context index of
// its rule tables. The settings model never reads the index.
#pragma once

struct UI_CONTEXT;
struct RULE_INDEX;

// Counts the rows of every static table of the engine and keeps the counts
// for it; run again at every context creation, with the same counts.
void InitConstraintTables();
// Allocates the context's RULE_INDEX, stores it in pRuleIndex and fills it
// from the rule tables. Needs the counts of InitConstraintTables.
void BuildRuleIndex(UI_CONTEXT* context);
// Frees the context's RULE_INDEX with the arrays it holds.
void FreeRuleIndex(UI_CONTEXT* context);
// Frees what the context still holds of the engine's resolutions: the kept
// result of the creation-time resolution, a detail dialog's snapshot and a
// recall's list of changed features.
void FreeResolutionState(UI_CONTEXT* context);
