// The conflict-rule tables and the per-context index that finds their rows by
// first condition.
//
// A rule names two to five conditions, each a (feature, value) pair, and one
// fix (feature, value): when all conditions hold at once the combination is
// forbidden. A rule is only ever looked up by its first condition, through
// the RULE_INDEX of the context: for each table the row numbers sorted by
// first condition and the runs of rows that share one, searched by binary
// search. Conditions compare exactly, features unsigned and values signed;
// there are no wildcard values.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

#pragma pack(push, 1)
struct RULE_PAIR {
    WORD feature;
    SHORT value;
};

// The table number of a rule table is its number of conditions.
struct CONSTRAINT_RULE2 {
    RULE_PAIR condition[2];
    RULE_PAIR fix;
};
struct CONSTRAINT_RULE3 {
    RULE_PAIR condition[3];
    RULE_PAIR fix;
};
struct CONSTRAINT_RULE4 {
    RULE_PAIR condition[4];
    RULE_PAIR fix;
};
struct CONSTRAINT_RULE5 {
    RULE_PAIR condition[5];
    RULE_PAIR fix;
};

// The rows of one table that share a first condition: positions first to
// last (inclusive, 0-based) of the table's sorted row-number array.
struct RULE_RUN {
    WORD feature;
    SHORT value;
    SHORT first;
    SHORT last;
};
#pragma pack(pop)
static_assert(sizeof(CONSTRAINT_RULE2) == 12 && sizeof(CONSTRAINT_RULE3) == 16);
static_assert(sizeof(CONSTRAINT_RULE4) == 20 && sizeof(CONSTRAINT_RULE5) == 24);
static_assert(sizeof(RULE_RUN) == 8);

constexpr int kFirstRuleTable = 2;
constexpr int kLastRuleTable = 5;
constexpr int kRuleTableCount = 4;

// One per UI_CONTEXT, zero-filled when allocated; slot i is table i + 2. A
// table without rows, or whose arrays could not be allocated, has no runs
// (a null run array, count 0) and possibly a null row-number array.
struct RULE_INDEX {
    RULE_RUN* runs[kRuleTableCount];
    SHORT runCount[kRuleTableCount];
    SHORT* sortedRows[kRuleTableCount];
};

// The four tables, each ended by a row of zeros: 347, 387, 220 and 0 rows.
extern const CONSTRAINT_RULE2* const g_ConstraintRules2;
extern const CONSTRAINT_RULE3* const g_ConstraintRules3;
extern const CONSTRAINT_RULE4* const g_ConstraintRules4;
extern const CONSTRAINT_RULE5* const g_ConstraintRules5;

// Rows before each table's end row (InitConstraintTables), process-wide.
extern WORD g_RuleCount2;
extern WORD g_RuleCount3;
extern WORD g_RuleCount4;
extern WORD g_RuleCount5;

// Counts the rows of the four rule tables into g_RuleCount2..5.
void CountRuleTables();
// The row count of table 2 to 5 as counted; 0 for another number.
WORD GetRuleCount(int table);
// Condition i (0-based) and the fix of a row of table 2 to 5; a zero pair
// for another table number or a condition beyond the table's.
RULE_PAIR GetRuleCondition(int table, int row, int condition);
RULE_PAIR GetRuleFix(int table, int row);

// Allocates the context's RULE_INDEX, stores it in pRuleIndex and fills it
// from the counted tables. Declared for context creation in
// settings/ui_constraint_services.h, as is FreeRuleIndex.
void BuildRuleIndex(UI_CONTEXT* context);
// Frees the arrays that exist and the index; the context keeps its pointer.
void FreeRuleIndex(UI_CONTEXT* context);

// 1 with the run's first and last positions when a run with exactly this key
// exists; otherwise 0 with first = last = 0 (also for a null array or a
// count of 0). The table number is not used by the search.
int FindRuleRun(WORD feature, SHORT value, int table, const RULE_RUN* runs, SHORT count, SHORT* first,
                SHORT* last);
// The first condition of a row of table 2 to 5; 0 and 0 for another table.
void GetRuleKey(int row, int table, WORD* feature, SHORT* value);
// Fills order[0..count-1] with 0..count-1.
void InitRowOrder(SHORT* order, int count);
// A new array of `count` row numbers of the table sorted by first condition
// (Shell sort); null when it cannot be allocated.
void SortRuleRows(int count, int table, SHORT** sorted);
// The runs of a sorted row-number array; no array and a count of 0 when
// count is 0, sorted is null or memory runs out.
void BuildRuleRuns(int count, int table, const SHORT* sorted, RULE_RUN** runs, SHORT* runCount);
