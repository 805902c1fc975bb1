// The option tables as data: their counts, terminators, defaults, string ids
// and the agreement of the two paper lists.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "settings/option_lists.h"

namespace {

struct TextList {
    int rows = 0;
    int flagged = 0;
    int named = 0; // rows with a string id
    bool contiguous = true;
};

std::map<SHORT, TextList> TextLists() {
    std::map<SHORT, TextList> lists;
    SHORT previous = OPTION_LIST_END;
    for (int i = 0; i < g_OptionTextRowCount; ++i) {
        const OPTION_TEXT_ROW& row = g_OptionTextRows[i];
        TextList& list = lists[row.list];
        if (list.rows > 0 && previous != row.list) list.contiguous = false;
        ++list.rows;
        if (row.isDefault) ++list.flagged;
        if (row.stringId) ++list.named;
        previous = row.list;
    }
    return lists;
}

TEST(OptionTables, CountsAndTerminators) {
    EXPECT_EQ(g_OptionTextRowCount, 293);
    EXPECT_EQ(g_OptionPaperRowCount, 28);
    EXPECT_EQ(g_OptionRangeRowCount, 21);
    EXPECT_EQ(g_OptionTextRows[g_OptionTextRowCount].list, OPTION_LIST_END);
    EXPECT_EQ(g_OptionPaperRows[g_OptionPaperRowCount].list, OPTION_LIST_END);
    EXPECT_EQ(g_OptionRangeRows[g_OptionRangeRowCount].list, OPTION_LIST_END);
    EXPECT_EQ(TextLists().size(), 115u);

    std::set<SHORT> ranges;
    for (int i = 0; i < g_OptionRangeRowCount; ++i)
        ranges.insert(g_OptionRangeRows[i].list);
    EXPECT_EQ(ranges.size(), 21u) << "one row per range list";
}

// Every text list is one run, flags exactly one default (list 182 flags
// none and falls back to item 0), and names either all or none of its items.
TEST(OptionTables, TextListsHaveOneDefaultAndOneNamePerValue) {
    for (const auto& [id, list] : TextLists()) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(list.contiguous);
        EXPECT_EQ(list.flagged, id == 182 ? 0 : 1);
        EXPECT_TRUE(list.named == 0 || list.named == list.rows) << list.named << " of " << list.rows;
    }
}

// No list id is held by two tables: the search order would hide the second.
TEST(OptionTables, ListIdsAreUniqueAcrossTables) {
    std::set<SHORT> text;
    for (const auto& [id, list] : TextLists())
        text.insert(id);
    std::set<SHORT> paper;
    for (int i = 0; i < g_OptionPaperRowCount; ++i)
        paper.insert(g_OptionPaperRows[i].list);
    EXPECT_EQ(paper, (std::set<SHORT>{OPTLIST_PAPER, OPTLIST_PAPER_DOTS}));
    for (int i = 0; i < g_OptionRangeRowCount; ++i) {
        EXPECT_EQ(text.count(g_OptionRangeRows[i].list), 0u) << g_OptionRangeRows[i].list;
        EXPECT_EQ(paper.count(g_OptionRangeRows[i].list), 0u) << g_OptionRangeRows[i].list;
    }
    for (SHORT id : paper)
        EXPECT_EQ(text.count(id), 0u) << id;
}

// The two paper lists hold the same 14 papers in the same order: list 22 is
// list 0 at 300 dpi (sizes 0.01 mm * 300 / 2540, truncated; areas within a
// dot), one default, each printable area inside its sheet.
TEST(OptionTables, PaperListsAgree) {
    const OPTION_PAPER_ROW* mm = g_OptionPaperRows;
    const OPTION_PAPER_ROW* dots = g_OptionPaperRows + 14;
    int defaults = 0;
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mm[i].list, OPTLIST_PAPER);
        EXPECT_EQ(dots[i].list, OPTLIST_PAPER_DOTS);
        EXPECT_EQ(mm[i].value, dots[i].value);
        EXPECT_EQ(mm[i].stringId, dots[i].stringId);
        EXPECT_EQ(mm[i].isDefault, dots[i].isDefault);
        EXPECT_EQ(dots[i].width, mm[i].width * 300 / 2540);
        EXPECT_EQ(dots[i].length, mm[i].length * 300 / 2540);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(dots[i].area[k], mm[i].area[k] * 300.0 / 2540, 1.0);
        EXPECT_LT(mm[i].area[0], mm[i].area[2]);
        EXPECT_LE(mm[i].area[2], mm[i].width);
        EXPECT_LE(mm[i].area[3], mm[i].length);
        EXPECT_LE(dots[i].area[2], dots[i].width);
        if (mm[i].isDefault) ++defaults;
    }
    EXPECT_EQ(defaults, 1);
}

TEST(OptionTables, RangeDefaultsLieInTheirRanges) {
    for (int i = 0; i < g_OptionRangeRowCount; ++i) {
        const OPTION_RANGE_ROW& row = g_OptionRangeRows[i];
        SCOPED_TRACE(row.list);
        EXPECT_LE(row.minimum, row.maximum);
        EXPECT_GE(static_cast<SHORT>(row.defaultValue), row.minimum);
        EXPECT_LE(static_cast<SHORT>(row.defaultValue), row.maximum);
        EXPECT_GE(row.step, 1);
    }
}

} // namespace
