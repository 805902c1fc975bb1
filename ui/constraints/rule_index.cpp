// Row counts of the rule tables and the per-context rule index.
#include "ui/constraints/rule_index.h"

#include "settings/driver_services.h"
#include "settings/ui_constraint_services.h"
#include "settings/ui_context.h"

#include <cstring>

// Counts the rows of the rule tables and builds, searches and frees the index through which a
// context finds rules by their first condition. CountRuleTables has to run first, because
// BuildRuleIndex takes its row counts from these globals. The row numbers of a table are then
// sorted by key, rows with equal keys are gathered into runs, and FindRuleRun searches the runs by
// bisection. The sorted orders of whole tables are computed once for the process and copied into
// the arrays of each context.
WORD g_RuleCount2;
WORD g_RuleCount3;
WORD g_RuleCount4;
WORD g_RuleCount5;

namespace {

// The table must end with a row whose first feature is 0. That row is not counted, and a rule
// keyed on feature 0 would cut the table short.
template <class Rule> WORD CountRows(const Rule* rows) {
    WORD n = 0;
    while (rows[n].condition[0].feature != 0)
        ++n;
    return n;
}

template <class Rule> RULE_PAIR ConditionOf(const Rule* rows, int row, int condition) {
    // The limit comes from the row type: for table 3 it is 12 / 4 = 3, so condition 3 gives the
    // zero pair. The row number is not checked.
    constexpr int kConditions = sizeof(Rule{}.condition) / sizeof(RULE_PAIR);
    if (condition < 0 || condition >= kConditions) return RULE_PAIR{0, 0};
    return rows[row].condition[condition];
}

// Key order: feature unsigned, then value signed.
bool KeyGreater(WORD featureA, SHORT valueA, WORD featureB, SHORT valueB) {
    return featureA > featureB || (featureA == featureB && valueA > valueB);
}

} // namespace

void CountRuleTables() {
    g_RuleCount2 = CountRows(g_ConstraintRules2);
    g_RuleCount3 = CountRows(g_ConstraintRules3);
    g_RuleCount4 = CountRows(g_ConstraintRules4);
    g_RuleCount5 = CountRows(g_ConstraintRules5);
}

WORD GetRuleCount(int table) {
    switch (table) {
    case 2:
        return g_RuleCount2;
    case 3:
        return g_RuleCount3;
    case 4:
        return g_RuleCount4;
    case 5:
        return g_RuleCount5;
    default:
        return 0;
    }
}

RULE_PAIR GetRuleCondition(int table, int row, int condition) {
    switch (table) {
    case 2:
        return ConditionOf(g_ConstraintRules2, row, condition);
    case 3:
        return ConditionOf(g_ConstraintRules3, row, condition);
    case 4:
        return ConditionOf(g_ConstraintRules4, row, condition);
    case 5:
        return ConditionOf(g_ConstraintRules5, row, condition);
    default:
        return RULE_PAIR{0, 0};
    }
}

RULE_PAIR GetRuleFix(int table, int row) {
    switch (table) {
    case 2:
        return g_ConstraintRules2[row].fix;
    case 3:
        return g_ConstraintRules3[row].fix;
    case 4:
        return g_ConstraintRules4[row].fix;
    case 5:
        return g_ConstraintRules5[row].fix;
    default:
        return RULE_PAIR{0, 0};
    }
}

void GetRuleKey(int row, int table, WORD* feature, SHORT* value) {
    RULE_PAIR key = GetRuleCondition(table, row, 0);
    *feature = key.feature;
    *value = key.value;
}

void InitRowOrder(SHORT* order, int count) {
    // Row numbers are stored as SHORT, so a table must not have a row number above 32767.
    for (int i = 0; i < count; ++i)
        order[i] = static_cast<SHORT>(i);
}

namespace {

// Shell sort with the gaps 1, 4, 13, 40, ...; the first gap is the first of
// them not below count / 3. Rows with equal keys keep the order this
// procedure leaves them in, which is the order their rules are visited.
void ShellSortRows(SHORT* rows, int count, int table) {
    InitRowOrder(rows, count);
    int h = 1;
    // For 347 rows count / 3 is 115, so h grows 1, 4, 13, 40, 121 and stops. Integer division by 3
    // then gives 40, 13, 4, 1 and finally 0, which ends the sort.
    while (h < count / 3)
        h = 3 * h + 1;
    for (; h > 0; h /= 3) {
        for (int i = h; i < count; ++i) {
            for (int j = i - h; j >= 0; j -= h) {
                WORD fa, fb;
                SHORT va, vb;
                GetRuleKey(rows[j], table, &fa, &va);
                GetRuleKey(rows[j + h], table, &fb, &vb);
                // Only a smaller feature ends the inner loop. Within one feature it walks on, and
                // equal keys are not swapped.
                if (fa < fb) break;
                if (fa > fb || va > vb) {
                    SHORT t = rows[j];
                    rows[j] = rows[j + h];
                    rows[j + h] = t;
                }
            }
        }
    }
}

// The sorted order of every whole rule table, for the sorts of every context
// creation to copy: the tables never change. Sorted once for the process;
// a table of more than kKeptRows rows is not kept (count -1).
constexpr int kKeptRows = 1024;
struct KeptOrders {
    int count[kRuleTableCount];
    SHORT rows[kRuleTableCount][kKeptRows];
};

KeptOrders SortWholeTables() {
    KeptOrders kept;
    // Counted afresh instead of read from g_RuleCount2 to 5, so the kept orders do not depend on
    // CountRuleTables having run.
    const int counts[kRuleTableCount] = {CountRows(g_ConstraintRules2), CountRows(g_ConstraintRules3),
                                         CountRows(g_ConstraintRules4), CountRows(g_ConstraintRules5)};
    for (int t = 0; t < kRuleTableCount; ++t) {
        kept.count[t] = counts[t] <= kKeptRows ? counts[t] : -1;
        if (kept.count[t] >= 0) ShellSortRows(kept.rows[t], kept.count[t], kFirstRuleTable + t);
    }
    return kept;
}

// Threads of an application may make contexts at once: the orders are sorted
// by the first caller while any other waits for them, and never written again.
const KeptOrders& Kept() {
    static const KeptOrders kept = SortWholeTables();
    return kept;
}

} // namespace

void SortRuleRows(int count, int table, SHORT** sorted) {
    SHORT* rows = static_cast<SHORT*>(AllocLockedBlock(static_cast<DWORD>(count) * sizeof(SHORT)));
    *sorted = rows;
    if (rows == nullptr) return;
    if (table >= kFirstRuleTable && table <= kLastRuleTable && count >= 0) {
        const KeptOrders& kept = Kept();
        const int t = table - kFirstRuleTable;
        // A kept order fits only a request for the whole table. A kept count of -1 cannot match,
        // as count is not negative here, so such a table is sorted below.
        if (kept.count[t] == count) {
            std::memcpy(rows, kept.rows[t], static_cast<size_t>(count) * sizeof(SHORT));
            return;
        }
    }
    ShellSortRows(rows, count, table);
}

void BuildRuleRuns(int count, int table, const SHORT* sorted, RULE_RUN** runs, SHORT* runCount) {
    *runs = nullptr;
    *runCount = 0;
    if (count == 0 || sorted == nullptr) return;
    // Sized for the worst case, in which no two rows share a key and there are as many runs as
    // rows.
    auto* work = static_cast<RULE_RUN*>(AllocLockedBlock(static_cast<DWORD>(count) * sizeof(RULE_RUN)));
    if (work == nullptr) return;
    int n = 0;
    GetRuleKey(sorted[0], table, &work[0].feature, &work[0].value);
    work[0].first = work[0].last = 0;
    for (int j = 1; j < count; ++j) {
        WORD feature;
        SHORT value;
        GetRuleKey(sorted[j], table, &feature, &value);
        // A change of key closes the open run and starts the next. Keys A A B C C give A 0-1, B
        // 2-2 and C 3-4: position 2 closes A at 1, position 3 closes B at 2, and C is closed by
        // the branch for the last position.
        if (feature != work[n].feature || value != work[n].value) {
            work[n].last = static_cast<SHORT>(j - 1);
            ++n;
            work[n] = RULE_RUN{feature, value, static_cast<SHORT>(j), static_cast<SHORT>(j)};
        } else if (j == count - 1) {
            work[n].last = static_cast<SHORT>(count - 1);
        }
    }
    // Until here n was the index of the last run; now it is their number.
    ++n;
    RULE_RUN* exact = nullptr;
    if (table >= kFirstRuleTable && table <= kLastRuleTable)
        exact = static_cast<RULE_RUN*>(AllocLockedBlock(static_cast<DWORD>(n) * sizeof(RULE_RUN)));
    if (exact != nullptr) {
        for (int i = 0; i < n; ++i)
            exact[i] = work[i];
        *runs = exact;
        *runCount = static_cast<SHORT>(n);
    }
    FreeLockedBlock(work);
}

void BuildRuleIndex(UI_CONTEXT* context) {
    auto* index = static_cast<RULE_INDEX*>(AllocLockedBlock(sizeof(RULE_INDEX)));
    context->pRuleIndex = index;
    if (index == nullptr) return; // no index: context creation reports nothing
    for (int t = 0; t < kRuleTableCount; ++t)
        SortRuleRows(GetRuleCount(kFirstRuleTable + t), kFirstRuleTable + t, &index->sortedRows[t]);
    // Runs are built from the sorted arrays, so sorting comes first. A sorted array that is null
    // leaves its table without runs, and the other tables are still built.
    for (int t = 0; t < kRuleTableCount; ++t)
        BuildRuleRuns(GetRuleCount(kFirstRuleTable + t), kFirstRuleTable + t, index->sortedRows[t],
                      &index->runs[t], &index->runCount[t]);
}

// The arrays go before the index that holds their pointers. ViewOf tests pRuleIndex only for null,
// so no search may follow until BuildRuleIndex has stored a new index.
void FreeRuleIndex(UI_CONTEXT* context) {
    RULE_INDEX* index = context->pRuleIndex;
    if (index == nullptr) return;
    for (int t = 0; t < kRuleTableCount; ++t) {
        FreeLockedBlock(index->sortedRows[t]);
        FreeLockedBlock(index->runs[t]);
    }
    FreeLockedBlock(index);
}

int FindRuleRun(WORD feature, SHORT value, int, const RULE_RUN* runs, SHORT count, SHORT* first,
                SHORT* last) {
    *first = 0;
    *last = 0;
    if (runs == nullptr || count <= 0) return 0;
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const RULE_RUN& run = runs[mid];
        if (run.feature == feature && run.value == value) {
            *first = run.first;
            *last = run.last;
            return 1;
        }
        // This must be the order ShellSortRows produces, or the search would turn to the wrong
        // half. Under one feature, value -1 comes before value 2.
        if (KeyGreater(feature, value, run.feature, run.value))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}
