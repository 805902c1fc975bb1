// The hand-coded finishing rules on a sheet's context: stapling and the
// booklet on a doubled sheet against paper size and orientation, the tray
// re-selection and the output tray, with their side tables.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/finishing_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/support/change_lists.h"
#include "ui/support/sheet_context.h"

namespace {

using Setting = std::pair<WORD, SHORT>;
using uitest::Resolution;

// These counts pin the table contents, so adding or removing a rule row means updating the number
// here as well.
TEST(FinishingTables, CountsAndEndRows) {
    InitConstraintTables();
    EXPECT_EQ(g_PaperModeCount, 18);
    EXPECT_EQ(g_StaplePaperCount, 46);
    EXPECT_EQ(g_StapleCapabilityCount, 18);
    EXPECT_EQ(g_PunchCapabilityCount, 0);
    EXPECT_EQ(g_CentreFinishCapabilityCount, 0);
    EXPECT_EQ(g_PaperClassCount, 18);
    EXPECT_EQ(g_TrayFeatureCount, 2);
    EXPECT_EQ(g_OutputTrayRuleCount, 0);
    // Mode 2 repeats mode 1 row for row.
    for (int i = 0; i < 9; ++i) {
        // Row i and row i + 9 form a pair: row 0 goes with row 9 and row 8 with row 17, which
        // covers the 18 rows.
        EXPECT_EQ(g_PaperModes[i].mode, 1);
        EXPECT_EQ(g_PaperModes[i + 9].mode, 2);
        EXPECT_EQ(g_PaperModes[i + 9].paper, g_PaperModes[i].paper);
        EXPECT_EQ(g_PaperModes[i + 9].sheet, g_PaperModes[i].sheet);
    }
    // The capability and class tables name the same eighteen papers, once.
    for (int i = 0; i < g_StapleCapabilityCount; ++i) {
        // Matches are counted instead of stopping at the first, so a code listed twice in the
        // class table fails just like one that is absent.
        int found = 0;
        for (int j = 0; j < g_PaperClassCount; ++j)
            found += g_PaperClasses[j].code == g_StapleCapabilities[i].code;
        EXPECT_EQ(found, 1) << g_StapleCapabilities[i].code;
    }
    // The order is pinned as well as the contents: 210 comes before 120.
    EXPECT_EQ(g_TrayFeatures[0], 210);
    EXPECT_EQ(g_TrayFeatures[1], 120);
}

TEST(FinishingTables, Lookups) {
    // The tables are initialized here too, so this test does not depend on the one above having
    // run first.
    InitConstraintTables();
    // The lookups answer even with null for their pointer arguments. Papers 9, 2057 and 88 stand
    // for the three stapling answers, and the rule tests below reuse them: any position, depending
    // on the feed, and never.
    EXPECT_EQ(LookupPaperCapability(nullptr, 9, kCapabilityStaple, nullptr), kStapleAny);
    EXPECT_EQ(LookupPaperCapability(nullptr, 2057, kCapabilityStaple, nullptr), kStapleByFeed);
    EXPECT_EQ(LookupPaperCapability(nullptr, 88, kCapabilityStaple, nullptr), kStapleNever);
    EXPECT_EQ(LookupPaperCapability(nullptr, 256, kCapabilityStaple, nullptr), 0); // not in the table
    // The punch table has no rows, as the count test pins, and the answer here is 0.
    EXPECT_EQ(LookupCapabilityDefault(nullptr, 43, kCapabilityPunch), 0);
    // The class depends on both numbers: paper 8 gives 1 with 7 but 0 with 4, and paper 9 gives 0
    // with 7.
    EXPECT_EQ(GetPaperClass(nullptr, 8, 7), 1);
    EXPECT_EQ(GetPaperClass(nullptr, 9, 7), 0);
    EXPECT_EQ(GetPaperClass(nullptr, 8, 4), 0);
    EXPECT_EQ(GetPaperClassColumn(7, 0), 1);
    EXPECT_EQ(GetPaperClassColumn(3, 0), 0);
    PAPER_CAPABILITY_ENTRY row{};
    // The index counts from 0, so 17 is the last of the 18 rows and 18 is the first one refused.
    EXPECT_TRUE(GetCapabilityRow(kCapabilityStaple, nullptr, 17, &row));
    EXPECT_FALSE(GetCapabilityRow(kCapabilityStaple, nullptr, 18, &row));
    // Paper 88 has a doubled sheet of its own, while a paper without a mapping, such as 8, comes
    // back unchanged.
    EXPECT_EQ(MapToDoubledSheet(nullptr, 88), 2061);
    EXPECT_EQ(MapToDoubledSheet(nullptr, 8), 8);
}

// The tests write settings by feature number, hand a rule a request describing one change, and
// read what the rule put into the change and blocker lists. The rules propose changes there; the
// tests never apply them to the context.
class FinishingRules : public uitest::SheetContextTest {
  protected:
    // The base class has to set up first, because Baseline writes through its context.
    void SetUp() override {
        SheetContextTest::SetUp();
        Baseline();
    }
    // Printer output with the stapling unit, portrait A4, stapling on at
    // position 2, automatic tray, no covers, N-up and booklets off.
    void Baseline() {
        Set({{903, 2},
             {804, 2},
             {806, 2},
             {802, 2},
             {611, 2},
             {106, 1},
             {111, 9},
             {114, 9},
             {120, 7},
             {130, 1},
             {131, 2},
             {124, 0},
             {125, 1},
             {2762, 2},
             {134, 0},
             {159, 0},
             {201, 0},
             {205, 0}});
    }
    // The registry is bound first because SetFeatureValue takes no context of its own. The enable
    // rules run once, after the last value is written, so they judge the finished combination and
    // not a half-written one. Settings that are not listed keep their values, and if a feature is
    // listed twice the later value wins.
    void Set(const std::vector<Setting>& settings) {
        BindFeatureRegistry(context);
        for (const Setting& s : settings)
            SetFeatureValue(s.first, s.second);
        EvaluateControlEnableRules(nullptr, context);
    }
};

TEST_F(FinishingRules, PaperThatCannotBeStapledSwitchesStaplingOff) {
    // Paper 88 is the one that the lookup test reports as kStapleNever.
    Set({{114, 88}});
    {
        // A request row reads feature, old value, new value: 130 goes from 0 to 1.
        Resolution r({{130, 0, 1}}); // the user just switched stapling on
        RuleStapleByPaper(context, &r.request, &r.list);
        ASSERT_EQ(r.list.count, 1);
        EXPECT_EQ(r.changes[0].feature, 130);
        EXPECT_EQ(r.changes[0].value, 0);
        EXPECT_EQ(r.changes[0].kind, kChangeFinishing);
        // The change carries the address of the setting it is meant for.
        EXPECT_EQ(r.changes[0].storage, &context->Staple_Check);
        // Because the user's own choice is being undone, the paper that stands in the way is
        // reported with its value.
        ASSERT_EQ(r.list.blockerCount, 1);
        EXPECT_EQ(r.blockers[0].feature, 114);
        EXPECT_EQ(r.blockers[0].value, 88);
    }
    // Output paper 257 prints on the document's own size, so the paper that counts is 88 from
    // feature 111. Both settings have a part in the conflict, and 111 is reported ahead of 114.
    Set({{114, 257}, {111, 88}});
    {
        Resolution r({{130, 0, 1}});
        RuleStapleByPaper(context, &r.request, &r.list);
        ASSERT_EQ(r.list.blockerCount, 2);
        EXPECT_EQ(r.blockers[0].feature, 111);
        EXPECT_EQ(r.blockers[0].value, 88);
        EXPECT_EQ(r.blockers[1].feature, 114);
        EXPECT_EQ(r.blockers[1].value, 257);
    }
    {
        Resolution r({{114, 9, 257}}); // another change: no blockers
        RuleStapleByPaper(context, &r.request, &r.list);
        EXPECT_EQ(r.list.count, 1);
        EXPECT_EQ(r.list.blockerCount, 0);
    }
}

TEST_F(FinishingRules, StaplingExcludesPapersThatCannotBeStapled) {
    const OPTION_LIST* sizes = context->lpOutputPaper;
    // The checks below read the row without testing for null, so 88 has to be in the list. Paper
    // 43 is treated as optional and looked up first.
    ASSERT_NE(uitest::ListRow(sizes, 88), nullptr);
    // The row states are recomputed by this call, so it has to follow a change of settings before
    // they are read.
    EvaluateOptionList(context, 114);
    EXPECT_EQ(uitest::ListRow(sizes, 88)->state, OPTION_STATE_EXCLUDED);
    if (uitest::ListRow(sizes, 43) != nullptr) {
        EXPECT_EQ(uitest::ListRow(sizes, 43)->state, OPTION_STATE_EXCLUDED);
    }
    EXPECT_EQ(uitest::ListRow(sizes, 9)->state, OPTION_STATE_SELECTABLE);
    // Paper 2057 stays although some positions do not suit it; the conflict is settled by moving
    // the staple, as the next tests show.
    EXPECT_EQ(uitest::ListRow(sizes, 2057)->state, OPTION_STATE_SELECTABLE);

    Set({{130, 0}}); // the staple position is disabled: the filter rests
    EvaluateOptionList(context, 114);
    EXPECT_EQ(uitest::ListRow(sizes, 88)->state, OPTION_STATE_SELECTABLE);
}

// One row of the position test: the settings go on top of the baseline, and the text names the
// case in a failure message.
struct StapleCase {
    const char* what;
    std::vector<Setting> settings;
    bool moved; // the position goes back to 2
};

// For paper 2057 in portrait, positions 4 and 6 move back to 2 while 3 and 5 stay; in landscape, 5
// moves and 4 stays. What counts is the final orientation: N-up layout 5 turns the page once,
// which makes position 4 acceptable, and a booklet on top turns it again, so 4 is refused as in
// plain portrait. Layout 5 has no effect while 124 is 0.
TEST_F(FinishingRules, StaplePositionAgainstFeedAndOrientation) {
    const StapleCase cases[] = {
        {"A4 rotated portrait, position 4", {{114, 2057}, {131, 4}}, true},
        {"A4 rotated portrait, position 6", {{114, 2057}, {131, 6}}, true},
        {"A4 rotated landscape, position 4", {{114, 2057}, {107, 2}, {131, 4}}, false},
        {"A4 rotated portrait, position 5", {{114, 2057}, {131, 5}}, false},
        {"A4 rotated landscape, position 5", {{114, 2057}, {107, 2}, {131, 5}}, true},
        {"A4 portrait, position 4", {{114, 9}, {131, 4}}, false},
        {"A4 rotated portrait, position 3", {{114, 2057}, {131, 3}}, false},
        {"document A4 rotated printed as is", {{114, 257}, {111, 2057}, {131, 4}}, true},
        {"N-up layout 5 turns the page", {{114, 2057}, {124, 1}, {125, 5}, {131, 4}}, false},
        {"N-up layout 5 while the list is disabled", {{114, 2057}, {124, 0}, {125, 5}, {131, 4}}, true},
        {"booklet maps to A3 and turns the page", {{114, 2057}, {134, 1}, {131, 4}}, false},
        {"N-up and booklet turn twice", {{114, 2057}, {124, 1}, {125, 5}, {134, 1}, {131, 4}}, true},
    };
    for (const StapleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The settings that Baseline lists are put back before each case, since Set alone would
        // leave those of the previous case in place.
        Baseline();
        Set(c.settings);
        // The request says that the position went from 2 to the value just written, for example 4.
        Resolution r({{131, 2, static_cast<SHORT>(GetFeatureValue(131))}});
        RuleStapleByPaper(context, &r.request, &r.list);
        if (c.moved) {
            ASSERT_EQ(r.list.count, 1);
            EXPECT_EQ(r.changes[0].feature, 131);
            EXPECT_EQ(r.changes[0].value, 2);
        } else {
            EXPECT_EQ(r.list.count, 0);
        }
        EXPECT_EQ(r.list.blockerCount, 0);
    }
}

// The list filter has to agree with the rule above: for 2057 in portrait it excludes the positions
// that the rule would move, 4 and 6.
TEST_F(FinishingRules, StaplePositionRowsFollowTheFeed) {
    Set({{114, 2057}});
    EvaluateOptionList(context, 131);
    const OPTION_LIST* positions = context->lpStaple;
    for (SHORT value : {2, 3, 5, 4, 6}) {
        const OPTION_ITEM* row = uitest::ListRow(positions, value);
        ASSERT_NE(row, nullptr) << value;
        EXPECT_EQ(row->state, value == 4 || value == 6 ? OPTION_STATE_EXCLUDED : OPTION_STATE_SELECTABLE)
            << value;
    }
}

TEST_F(FinishingRules, BookletOnADoubledSheetOfA3) {
    // Stapling is switched off so that its own paper filter does not affect the row states checked
    // below.
    Set({{130, 0}, {2761, 1}, {159, 1}, {160, 2}, {114, 8}});
    Resolution r({{159, 0, 1}});
    RuleEngineBooklet(context, &r.request, &r.list);
    // One pass yields two changes, the booklet first and its binding second.
    ASSERT_EQ(r.list.count, 2);
    EXPECT_EQ(r.changes[0].feature, 159);
    EXPECT_EQ(r.changes[0].value, 0);
    EXPECT_EQ(r.changes[1].feature, 160); // portrait binding corrected in the same pass
    EXPECT_EQ(r.changes[1].value, 1);
    ASSERT_EQ(r.list.blockerCount, 1);
    EXPECT_EQ(r.blockers[0].feature, 114);

    // The same limits show in the lists: A3 is excluded as output paper while A4 stays, and
    // binding 2 is excluded in portrait.
    EvaluateOptionList(context, 114);
    EXPECT_EQ(uitest::ListRow(context->lpOutputPaper, 8)->state, OPTION_STATE_EXCLUDED);
    EXPECT_EQ(uitest::ListRow(context->lpOutputPaper, 9)->state, OPTION_STATE_SELECTABLE);
    EvaluateOptionList(context, 160);
    for (int i = 0; i < context->lpEngBooklet->count; ++i) {
        const OPTION_ITEM& row = context->lpEngBooklet->items[i];
        EXPECT_EQ(row.state, row.value == 2 ? OPTION_STATE_EXCLUDED : OPTION_STATE_SELECTABLE) << row.value;
    }

    Set({{107, 2}, {114, 9}, {160, 1}}); // landscape A4: binding 2 only
    Resolution landscape({{107, 1, 2}});
    RuleEngineBooklet(context, &landscape.request, &landscape.list);
    // A4 suits the booklet, so 159 stays on and the binding is the one thing corrected, from 1 to
    // 2.
    ASSERT_EQ(landscape.list.count, 1);
    EXPECT_EQ(landscape.changes[0].feature, 160);
    EXPECT_EQ(landscape.changes[0].value, 2);
}

TEST_F(FinishingRules, CoverTrayReselectedWhenItsEntryIsExcluded) {
    Set({{130, 0}, {201, 1}, {210, 1}, {114, 8}}); // A3 cannot come from tray 1
    Resolution r({{114, 9, 8}});
    RuleReselectTrays(nullptr, context, &r.request, &r.list);
    ASSERT_EQ(r.list.count, 1);
    EXPECT_EQ(r.changes[0].feature, 210);
    // For this feature the storage is the option list itself, where the stapling change pointed to
    // a check value.
    EXPECT_EQ(r.changes[0].storage, context->lpCoverSource);
    // The test does not fix which tray is chosen; it asks that the tray be in the list, be
    // selectable and differ from 1.
    const OPTION_ITEM* chosen = uitest::ListRow(context->lpCoverSource, r.changes[0].value);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->state, OPTION_STATE_SELECTABLE);
    EXPECT_NE(r.changes[0].value, 1);
    EXPECT_EQ(static_cast<SHORT>(GetFeatureValue(210)), 1); // trial values put back
    EXPECT_EQ(r.list.resultKind, kResultSettled);

    // A change already in the list is redirected rather than repeated.
    Resolution again({{114, 9, 8}});
    AppendChange(&again.list, 210, nullptr, 1, 2);
    RuleReselectTrays(nullptr, context, &again.request, &again.list);
    // The earlier proposal for 210 now carries the tray found in the first run, and no second
    // entry is added.
    ASSERT_EQ(again.list.count, 1);
    EXPECT_EQ(again.changes[0].value, r.changes[0].value);

    // No cover tray left: result kind 5.
    OPTION_LIST* covers = context->lpCoverSource;
    // The list is cut down to a single row holding tray 1, which A3 cannot use. The count and the
    // first row are all that is overwritten, so saving these two is enough to restore it.
    const WORD count = covers->count;
    const OPTION_ITEM first = covers->items[0];
    covers->items[0].value = 1;
    covers->count = 1;
    Resolution none({{114, 9, 8}});
    RuleReselectTrays(nullptr, context, &none.request, &none.list);
    EXPECT_EQ(none.list.resultKind, kResultNoTray);
    EXPECT_EQ(none.list.count, 0);
    // The checks above are EXPECTs, which do not leave the test on failure, so the list is
    // restored even then.
    covers->items[0] = first;
    covers->count = count;
}

TEST_F(FinishingRules, FaxDestinationPutsTheOutputTrayBackToItsDefault) {
    OPTION_LIST* trays = context->lpOutputTray;
    ASSERT_GE(trays->count, 2);
    // Picks a tray other than the default, so that going back to it is a visible change: if row 0
    // holds the default, row 1 is taken. This is why two rows are required.
    const SHORT other =
        trays->items[0].value == trays->defaultValue ? trays->items[1].value : trays->items[0].value;
    Set({{139, other}, {902, 1}});
    Resolution r({{902, 2, 1}});
    RuleOutputTray(nullptr, context, &r.request, &r.list);
    ASSERT_EQ(r.list.count, 1);
    EXPECT_EQ(r.changes[0].feature, 139);
    EXPECT_EQ(r.changes[0].value, trays->defaultValue);
    // The rule only proposes the change, so the list still has the tray set above.
    EXPECT_EQ(trays->current, other);

    // The tray is still the one chosen above, since Set touches nothing but the settings it is
    // given.
    Set({{903, 2}}); // printer output: the tray stays as long as it is offered
    Resolution printer({{902, 1, 2}});
    RuleOutputTray(nullptr, context, &printer.request, &printer.list);
    EXPECT_EQ(printer.list.count, 0);
}

} // namespace
