// The conflict-rule tables and the rule index: the tables' shape and
// invariants, the index that context creation builds, the run search, and
// the index's behaviour when its arrays cannot be allocated.
#include <gtest/gtest.h>
#include <w32/testing.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "settings/driver_services.h"
#include "settings/ui_constraint_services.h"
#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/rule_index.h"
#include "ui/support/sheet_context.h"

namespace {

// One table row copied out through the accessors. The table number is also the number of
// conditions per row, so conditions holds exactly table pairs: two for table 2, four for table 4.
struct Rule {
    int table;
    int row;
    std::vector<RULE_PAIR> conditions;
    RULE_PAIR fix;
};

// Copies rows 0 to GetRuleCount(table) - 1 and so leaves out the closing row of zeros. The counts
// must be set first, which the fixture's SetUp does; a table with count 0 gives an empty vector.
std::vector<Rule> RulesOf(int table) {
    std::vector<Rule> rules;
    for (int row = 0; row < GetRuleCount(table); ++row) {
        Rule rule{table, row, {}, GetRuleFix(table, row)};
        for (int c = 0; c < table; ++c)
            rule.conditions.push_back(GetRuleCondition(table, row, c));
        rules.push_back(rule);
    }
    return rules;
}

// Joins the tables in ascending order: 347 + 387 + 220 rows, and none from table 5, give 954
// rules.
std::vector<Rule> AllRules() {
    std::vector<Rule> all;
    for (int table = kFirstRuleTable; table <= kLastRuleTable; ++table) {
        std::vector<Rule> rules = RulesOf(table);
        all.insert(all.end(), rules.begin(), rules.end());
    }
    return all;
}

// The setting a feature stands for: radio buttons of one group share it.
// Features outside the registry stand for themselves.
long SettingOf(WORD feature) {
    for (const FEATURE_BINDING* b = g_FeatureBindings; b->feature != 0; ++b)
        if (b->feature == feature) return static_cast<long>(b->offset);
    // The negated number keeps an unlisted feature apart from the offsets returned above: 840, if
    // it has no binding, becomes -840 and matches only itself.
    return -static_cast<long>(feature);
}

// Strict order of the rule keys. The feature compares unsigned and the value signed, so {608, -1}
// comes before {608, 0}, and feature 0x8001 after 0x7FFF. Equal keys give false both ways round.
bool KeyLess(WORD fa, SHORT va, WORD fb, SHORT vb) {
    return fa < fb || (fa == fb && va < vb);
}

// Drops the order of the conditions, so that {114, 8}, {120, 1} and the swapped row {120, 1},
// {114, 8} compare equal.
std::multiset<std::pair<WORD, SHORT>> ConditionSet(const Rule& rule) {
    std::multiset<std::pair<WORD, SHORT>> set;
    for (const RULE_PAIR& c : rule.conditions)
        set.insert({c.feature, c.value});
    return set;
}

class RuleTablesTest : public ::testing::Test {
  protected:
    void SetUp() override { InitConstraintTables(); }
};

TEST_F(RuleTablesTest, CountsStopAtTheEndRowOfZeros) {
    EXPECT_EQ(GetRuleCount(2), 347);
    EXPECT_EQ(GetRuleCount(3), 387);
    EXPECT_EQ(GetRuleCount(4), 220);
    EXPECT_EQ(GetRuleCount(5), 0);
    EXPECT_EQ(GetRuleCount(1), 0);
    for (int table = kFirstRuleTable; table <= kLastRuleTable; ++table) {
        int end = GetRuleCount(table);
        // Row end lies one past the last counted row but is still stored, so reading it is in
        // range. For table 5, whose count is 0, it is row 0.
        for (int c = 0; c < table; ++c) {
            EXPECT_EQ(GetRuleCondition(table, end, c).feature, 0) << table;
            EXPECT_EQ(GetRuleCondition(table, end, c).value, 0) << table;
        }
        EXPECT_EQ(GetRuleFix(table, end).feature, 0) << table;
    }
    // A second count gives the same values.
    InitConstraintTables();
    // The count is set afresh and not added to; a running total would stand at 694 here.
    EXPECT_EQ(g_RuleCount2, 347);
}

TEST_F(RuleTablesTest, CombinationsAreStoredOnceUnderEachKeyingCondition) {
    // Two conditions: 154 combinations as a pair of swapped rows, 39 single.
    std::map<std::multiset<std::pair<WORD, SHORT>>, int> seen2;
    // Counts how many rows share one unordered combination. The totals below must account for the
    // whole table: 154 * 2 + 39 = 347 rows.
    for (const Rule& rule : RulesOf(2))
        ++seen2[ConditionSet(rule)];
    int pairs = 0, singles = 0;
    for (const auto& [set, n] : seen2) {
        EXPECT_LE(n, 2);
        (n == 2 ? pairs : singles)++;
    }
    EXPECT_EQ(pairs, 154);
    EXPECT_EQ(singles, 39);

    // Three and four conditions: each combination once with each condition first.
    for (int table : {3, 4}) {
        std::map<std::multiset<std::pair<WORD, SHORT>>, std::set<std::pair<WORD, SHORT>>> keys;
        // Collects the first conditions seen for each combination. A repeated first condition
        // fails at once, and the size check below then wants as many as the table has conditions:
        // 129 * 3 = 387 rows and 55 * 4 = 220 rows.
        for (const Rule& rule : RulesOf(table)) {
            auto [it, fresh] =
                keys[ConditionSet(rule)].insert({rule.conditions[0].feature, rule.conditions[0].value});
            EXPECT_TRUE(fresh) << "table " << table << " row " << rule.row;
        }
        for (const auto& [set, firsts] : keys)
            EXPECT_EQ(firsts.size(), static_cast<size_t>(table));
        EXPECT_EQ(keys.size(), table == 3 ? 129u : 55u);
    }
}

TEST_F(RuleTablesTest, FixesNameAConditionSettingAndNeverDisagree) {
    std::vector<Rule> all = AllRules();
    for (const Rule& rule : all) {
        bool named = false;
        std::set<long> settings;
        for (const RULE_PAIR& c : rule.conditions) {
            // Compares settings, not feature numbers, because a fix may name another button of the
            // same group: the row 155 = 1, 2302 = 2, 124 = 1 is fixed by 2301 = 1, and only 2302
            // can stand for that setting.
            named |= SettingOf(c.feature) == SettingOf(rule.fix.feature);
            EXPECT_TRUE(settings.insert(SettingOf(c.feature)).second) << rule.table << "/" << rule.row;
        }
        EXPECT_TRUE(named) << "table " << rule.table << " row " << rule.row;
    }
    // Two rules whose conditions can hold at once fix one setting alike.
    for (size_t i = 0; i < all.size(); ++i) {
        // Takes each unordered pair once, across all the tables. Pairs that fix different
        // settings, or one setting to the same value, cannot disagree and are skipped.
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Rule& a = all[i];
            const Rule& b = all[j];
            if (SettingOf(a.fix.feature) != SettingOf(b.fix.feature) || a.fix.value == b.fix.value) continue;
            std::map<long, SHORT> values;
            bool together = true;
            for (const Rule* r : {&a, &b})
                for (const RULE_PAIR& c : r->conditions) {
                    // insert leaves an existing entry alone, so it->second is the value demanded
                    // earlier. If one rule needs 114 = 8 and the other 114 = 9, together turns
                    // false and the two may fix a setting differently.
                    auto [it, fresh] = values.insert({SettingOf(c.feature), c.value});
                    together &= fresh || it->second == c.value;
                }
            EXPECT_FALSE(together) << a.table << "/" << a.row << " and " << b.table << "/" << b.row;
        }
    }
}

TEST_F(RuleTablesTest, HoldsTheRowsThatTellTheFamilies) {
    struct Case {
        int table;
        std::vector<RULE_PAIR> conditions;
        RULE_PAIR fix;
    };
    const Case cases[] = {
        {2, {{114, 8}, {120, 1}}, {120, 7}},
        {2, {{120, 1}, {114, 8}}, {120, 7}},
        {2, {{114, 9}, {612, 1}}, {612, 2}},
        {2, {{612, 1}, {114, 9}}, {114, 257}},
        {2, {{130, 1}, {134, 1}}, {134, 0}},
        {2, {{134, 1}, {130, 1}}, {130, 0}},
        {2, {{139, 5}, {804, 3}}, {139, 1}},
        {2, {{120, 258}, {210, 258}}, {120, 7}},
        {2, {{210, 258}, {120, 258}}, {210, 1}},
        {2, {{612, 1}, {608, -1}}, {608, 0}},
        {2, {{808, 1}, {902, 1}}, {902, 2}},
        {3, {{111, 8}, {114, 257}, {120, 1}}, {120, 7}},
        {3, {{2302, 2}, {155, 1}, {124, 1}}, {124, 0}},
        {3, {{155, 1}, {2302, 2}, {124, 1}}, {2301, 1}},
        {4, {{804, 1}, {143, 1}, {114, 257}, {111, 8}}, {143, 0}},
    };
    std::vector<Rule> all = AllRules();
    for (const Case& c : cases) {
        bool found = std::any_of(all.begin(), all.end(), [&](const Rule& r) {
            if (r.table != c.table || r.fix.feature != c.fix.feature || r.fix.value != c.fix.value)
                return false;
            // Conditions are compared by position, since the order carries meaning: 114 = 9 before
            // 612 = 1 sets 612 to 2, while the swapped row sets 114 to 257. The table check above
            // keeps the index within r.conditions.
            for (int i = 0; i < c.table; ++i)
                if (r.conditions[i].feature != c.conditions[i].feature ||
                    r.conditions[i].value != c.conditions[i].value)
                    return false;
            return true;
        });
        EXPECT_TRUE(found) << "table " << c.table << " key " << c.conditions[0].feature << "="
                           << c.conditions[0].value;
    }
    // The fax rules are found only from the other setting, never from 902.
    for (const Rule& r : all)
        EXPECT_NE(r.conditions[0].feature, 902) << r.table << "/" << r.row;
}

// The index that context creation builds.
class RuleIndexTest : public uitest::SheetContextTest {};

TEST_F(RuleIndexTest, EveryRowIsFoundThroughTheRunOfItsFirstCondition) {
    const RULE_INDEX* index = context->pRuleIndex;
    ASSERT_NE(index, nullptr);
    const int runCounts[] = {68, 51, 25, 0};
    const int longest[] = {31, 59, 55, 0};
    for (int t = 0; t < kRuleTableCount; ++t) {
        int table = kFirstRuleTable + t;
        int n = GetRuleCount(table);
        EXPECT_EQ(index->runCount[t], runCounts[t]) << table;
        // An empty table has a null run array, and the checks further down would read runs[-1] for
        // it, so it is left here.
        if (n == 0) {
            EXPECT_EQ(index->runs[t], nullptr);
            continue;
        }
        const SHORT* sorted = index->sortedRows[t];
        const RULE_RUN* runs = index->runs[t];
        ASSERT_NE(sorted, nullptr);
        ASSERT_NE(runs, nullptr);
        // The sorted rows are a permutation in key order.
        std::vector<SHORT> perm(sorted, sorted + n);
        // Sorting a copy must give 0 to n - 1, which shows that no row number is missing or
        // doubled.
        std::sort(perm.begin(), perm.end());
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(perm[i], i);
        int maxRun = 0;
        for (int r = 0; r < index->runCount[t]; ++r) {
            if (r > 0) {
                EXPECT_TRUE(KeyLess(runs[r - 1].feature, runs[r - 1].value, runs[r].feature, runs[r].value));
                // Runs must adjoin without gap or overlap. With the last run ending at n - 1, and
                // each row later found inside its own run, they cover all the positions.
                EXPECT_EQ(runs[r].first, runs[r - 1].last + 1);
            }
            maxRun = std::max(maxRun, runs[r].last - runs[r].first + 1);
        }
        EXPECT_EQ(runs[index->runCount[t] - 1].last, n - 1);
        EXPECT_EQ(maxRun, longest[t]) << table;
        // Each row's key finds a run that holds exactly the rows of that key.
        for (int row = 0; row < n; ++row) {
            WORD feature;
            SHORT value;
            // GetRuleKey takes the row before the table, the reverse of GetRuleCondition and
            // GetRuleFix; both are integers, so a swap would compile.
            GetRuleKey(row, table, &feature, &value);
            SHORT first = -1, last = -1;
            ASSERT_EQ(FindRuleRun(feature, value, table, runs, index->runCount[t], &first, &last), 1);
            std::set<int> inRun;
            for (int p = first; p <= last; ++p)
                inRun.insert(sorted[p]);
            // The expected rows come from a plain scan of the whole table, independent of the
            // sorting and the search under test.
            std::set<int> withKey;
            for (int other = 0; other < n; ++other) {
                WORD f;
                SHORT v;
                GetRuleKey(other, table, &f, &v);
                if (f == feature && v == value) withKey.insert(other);
            }
            EXPECT_EQ(inRun, withKey) << table << ": " << feature << "=" << value;
        }
    }
    // The five-condition table finds nothing.
    SHORT first = 7, last = 7;
    // Both outputs start at 7, so the zeros show that a failed search writes them too. Slot 3
    // holds a null run array and count 0.
    EXPECT_EQ(FindRuleRun(612, 1, 5, index->runs[3], index->runCount[3], &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

TEST_F(RuleIndexTest, UnregisteredFeaturesAreIndexedLikeTheOthers) {
    const RULE_INDEX* index = context->pRuleIndex;
    SHORT first, last;
    ASSERT_EQ(FindRuleRun(301, 1, 2, index->runs[0], index->runCount[0], &first, &last), 1);
    EXPECT_EQ(first, last);
    // first is a position in the sorted order, not a row number; sortedRows turns it into the row
    // that GetRuleFix expects.
    EXPECT_EQ(GetRuleFix(2, index->sortedRows[0][first]).feature, 123);
    // 840 is never a first condition; 159 = 1 finds the inert row among its own.
    EXPECT_EQ(FindRuleRun(840, 1, 2, index->runs[0], index->runCount[0], &first, &last), 0);
    ASSERT_EQ(FindRuleRun(159, 1, 2, index->runs[0], index->runCount[0], &first, &last), 1);
    bool inert = false;
    for (int p = first; p <= last; ++p)
        inert |= GetRuleCondition(2, index->sortedRows[0][p], 1).feature == 840;
    EXPECT_TRUE(inert);
}

// Uses runs made by hand, so the search is tested without the tables. Read as signed, 0x8001 would
// be -32767 and sort before 608, and a search comparing that way would miss the last run.
TEST(FindRuleRun, SearchesByUnsignedFeatureThenSignedValue) {
    // Runs in key order: negative values before 0, features above 32767 last.
    const RULE_RUN runs[] = {
        {608, -2, 0, 0}, {608, -1, 1, 2},   {608, 0, 3, 3},
        {608, 2, 4, 4},  {0x7FFF, 5, 5, 5}, {0x8001, -3, 6, 9},
    };
    struct Case {
        WORD feature;
        SHORT value;
        int found, first, last;
    };
    const Case cases[] = {
        {608, -2, 1, 0, 0},    {608, -1, 1, 1, 2},   {608, 0, 1, 3, 3}, {608, 2, 1, 4, 4},
        {0x8001, -3, 1, 6, 9}, {0x7FFF, 5, 1, 5, 5}, {608, 1, 0, 0, 0}, {608, -3, 0, 0, 0},
        {0x8001, 0, 0, 0, 0},  {1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A miss gives 0 and 0, the same positions as the hit on {608, -2}, so only the return
        // value tells them apart. Starting at -1 shows that both outputs are written either way.
        SHORT first = -1, last = -1;
        EXPECT_EQ(FindRuleRun(c.feature, c.value, 2, runs, 6, &first, &last), c.found)
            << c.feature << "=" << c.value;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    SHORT first = -1, last = -1;
    // The count still says 6, so the null array must be noticed before any run is read.
    EXPECT_EQ(FindRuleRun(608, -2, 2, nullptr, 6, &first, &last), 0);
    EXPECT_EQ(first + last, 0);
    EXPECT_EQ(FindRuleRun(608, -2, 2, runs, 0, &first, &last), 0);
}

class RuleIndexBuildTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        InitConstraintTables();
        // A fresh context without an index; the tests build theirs, or single parts of one, by
        // hand. TearDown therefore also runs FreeRuleIndex on a context whose index was not built.
        context = std::make_unique<UI_CONTEXT>();
    }
    void TearDown() override { FreeRuleIndex(context.get()); }
    std::unique_ptr<UI_CONTEXT> context;
};

TEST_F(RuleIndexBuildTest, SortsWithEqualKeysKeptInTheShellSortsOrder) {
    SHORT* sorted = nullptr;
    SortRuleRows(GetRuleCount(2), 2, &sorted);
    ASSERT_NE(sorted, nullptr);
    // Asks only that no row sorts before its predecessor, so neighbours with equal keys pass.
    for (int p = 1; p < GetRuleCount(2); ++p) {
        WORD fa, fb;
        SHORT va, vb;
        GetRuleKey(sorted[p - 1], 2, &fa, &va);
        GetRuleKey(sorted[p], 2, &fb, &vb);
        EXPECT_FALSE(KeyLess(fb, vb, fa, va)) << p;
    }
    // A table of one row has one run covering position 0.
    RULE_RUN* runs = nullptr;
    SHORT count = 0;
    // The single entry is row 5 at position 0. The run takes its key from row 5 but stores
    // positions, hence first and last are 0.
    const SHORT one[] = {5};
    BuildRuleRuns(1, 2, one, &runs, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(runs[0].feature, GetRuleCondition(2, 5, 0).feature);
    EXPECT_EQ(runs[0].first, 0);
    EXPECT_EQ(runs[0].last, 0);
    FreeLockedBlock(runs);
    // No rows, no sorted array, or a table number outside 2..5: no runs.
    BuildRuleRuns(0, 2, one, &runs, &count);
    EXPECT_EQ(runs, nullptr);
    EXPECT_EQ(count, 0);
    // The call has to write its outputs although it builds nothing; otherwise a caller would go on
    // with the pointer and count of an earlier table.
    BuildRuleRuns(3, 2, nullptr, &runs, &count);
    EXPECT_EQ(count, 0);
    BuildRuleRuns(1, 6, one, &runs, &count);
    EXPECT_EQ(runs, nullptr);
    EXPECT_EQ(count, 0);
    FreeLockedBlock(sorted);
}

// Every sort of a table gives the order of the first, for the rows asked:
// a sort of the first rows alone orders just those, and a whole sort after
// it the whole table again.
TEST_F(RuleIndexBuildTest, RepeatedSortsGiveTheSameOrderForTheRowsAsked) {
    const int whole = GetRuleCount(3);
    ASSERT_GT(whole, 20);
    // Copies the order out before freeing the block, so the results of several sorts can be
    // compared side by side.
    auto sort = [](int count) {
        SHORT* sorted = nullptr;
        SortRuleRows(count, 3, &sorted);
        std::vector<SHORT> rows(sorted, sorted + count);
        FreeLockedBlock(sorted);
        return rows;
    };
    const std::vector<SHORT> first = sort(whole);
    const std::vector<SHORT> part = sort(20);
    std::vector<SHORT> members = part;
    // Sorted by number, the 20 entries must be rows 0 to 19: a partial sort picks from the first
    // rows of the table, not the 20 smallest keys of the whole.
    std::sort(members.begin(), members.end());
    for (SHORT i = 0; i < 20; ++i)
        EXPECT_EQ(members[i], i);
    for (size_t p = 1; p < part.size(); ++p) {
        WORD fa, fb;
        SHORT va, vb;
        GetRuleKey(part[p - 1], 3, &fa, &va);
        GetRuleKey(part[p], 3, &fb, &vb);
        EXPECT_FALSE(KeyLess(fb, vb, fa, va)) << p;
    }
    EXPECT_EQ(sort(whole), first);
    EXPECT_EQ(sort(whole), first);
}

TEST_F(RuleIndexBuildTest, ATableWhoseArraysCannotBeAllocatedHasNoRuns) {
    // Allocations: the index, the four row-number arrays, then for each
    // table with rows a working buffer and the run array.
    struct Case {
        int failing;
        int emptyTable; // slot without runs; -1: the index itself is missing
    };
    // Counting from the list above: 1 is the index, 2 to 5 the row-number arrays of tables 2 to 5,
    // 6 and 7 the buffer and runs of table 2, 8 and 9 those of table 3. So 4 empties slot 2, and 8
    // empties slot 1.
    const Case cases[] = {{1, -1}, {2, 0}, {4, 2}, {7, 0}, {8, 1}};
    for (const Case& c : cases) {
        w32test::StartMachine();
        context->pRuleIndex = nullptr;
        w32test::FailNth(w32test::Fault::Alloc, c.failing);
        BuildRuleIndex(context.get());
        RULE_INDEX* index = context->pRuleIndex;
        if (c.emptyTable < 0) {
            EXPECT_EQ(index, nullptr) << c.failing;
            FreeRuleIndex(context.get()); // nothing to free
            continue;
        }
        ASSERT_NE(index, nullptr) << c.failing;
        // Only the slot hit by the fault may be empty; the other tables must still get their runs.
        // The fourth slot is left out because table 5 has no rows in any case.
        for (int t = 0; t < 3; ++t) {
            bool empty = t == c.emptyTable;
            EXPECT_EQ(index->runCount[t] == 0, empty) << "alloc " << c.failing << " table " << t + 2;
            EXPECT_EQ(index->runs[t] == nullptr, empty) << "alloc " << c.failing << " table " << t + 2;
        }
        SHORT first, last;
        EXPECT_EQ(
            FindRuleRun(114, 8, 2, index->runs[c.emptyTable], index->runCount[c.emptyTable], &first, &last),
            0);
        // Freeing must also cope with an index in which one table's arrays are missing. The
        // pointer is cleared afterwards so that TearDown finds no index to free again.
        FreeRuleIndex(context.get());
        context->pRuleIndex = nullptr;
    }
}

} // namespace
