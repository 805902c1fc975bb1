// The rule tables applied to a sheet's context: condition values, forced
// changes and blockers of a resolution pass, option-list availability and
// the services built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/support/change_lists.h"
#include "ui/support/rule_context.h"

namespace {

using Setting = std::pair<WORD, SHORT>;
using uitest::Resolution;

// Shared shape of the rule tests: Set puts values into the context, a Resolution holds the
// requested change as feature, present value and requested value, and ResolveRules2 fills its list
// with the forced changes, blockers and a result kind. The features are plain numbers here, so a
// rule table that renumbers one breaks these cases.
class Availability : public uitest::RuleContextTest {
  protected:
    // A change counts only when feature, value and kind all match, so the right value forced with
    // another kind is not found.
    static bool Has(const Resolution& r, WORD feature, SHORT value, SHORT kind) {
        const auto changes = r.Changes();
        return std::any_of(changes.begin(), changes.end(), [&](const CHANGE_ITEM& c) {
            return c.feature == feature && c.value == value && c.kind == kind;
        });
    }
};

TEST(PaperCodes, UserDefinedSizesNormaliseTo256) {
    // The sampled codes from 512 to 521 fold to 256. 257 stays as it is, and so do codes with
    // higher bits: 2057 is 2048 + 9 and comes back whole.
    const std::pair<SHORT, SHORT> cases[] = {{512, 256}, {513, 256}, {521, 256},   {256, 256},
                                             {257, 257}, {9, 9},     {2057, 2057}, {4107, 4107}};
    for (const auto& c : cases)
        EXPECT_EQ(NormalizePaperCode(c.first), c.second) << c.first;
}

TEST_F(Availability, DoubledSheetMapsThePaperBeforeTheRules) {
    SHORT v[5];
    GetRuleFeatureValues(context, 114, 9, v, 1, 0, kRuleValueSingle);
    EXPECT_EQ(v[0], 9);
    // These two values together switch the doubled sheet on; the same query for size 9, which gave
    // 9 above, now gives 8.
    Set({{123, 1}, {159, 1}});
    GetRuleFeatureValues(context, 114, 9, v, 1, 0, kRuleValueSingle);
    EXPECT_EQ(v[0], 8); // A4 is printed on A3
    GetRuleFeatureValues(context, 111, 11, v, 1, 0, kRuleValueSingle);
    EXPECT_EQ(v[0], 11); // the document size stands alone while the output is A4
    Set({{114, 257}});
    GetRuleFeatureValues(context, 111, 11, v, 1, 0, kRuleValueSingle);
    EXPECT_EQ(v[0], 2057); // A5 on A4 rotated
    // A user-defined size still folds to 256 with the doubled sheet on: 515 is neither passed
    // through nor mapped to a larger paper.
    GetRuleFeatureValues(context, 114, 515, v, 1, 0, kRuleValueSingle);
    EXPECT_EQ(v[0], 256);
}

TEST_F(Availability, DoubledSheetExcludesTrayOneAndResolvesToAutomatic) {
    const OPTION_LIST* trays = context->lpMediaSource;
    ASSERT_NE(uitest::ListRow(trays, 1), nullptr);
    // Evaluated once before anything is set, so the exclusion seen below can only come from the
    // values set after it.
    EvaluateOptionList(context, 120);
    EXPECT_EQ(uitest::ListRow(trays, 1)->state, OPTION_STATE_SELECTABLE);

    Set({{123, 1}, {2761, 1}, {159, 1}});
    // The answer equals the whole row count although tray 1 is excluded, so it must not be read as
    // the number of selectable rows.
    EXPECT_EQ(EvaluateOptionList(context, 120), trays->count);
    EXPECT_EQ(uitest::ListRow(trays, 1)->state, OPTION_STATE_EXCLUDED);
    EXPECT_EQ(uitest::ListRow(trays, 1)->index, 0xFFFF);
    EXPECT_EQ(uitest::ListRow(trays, 7)->state, OPTION_STATE_SELECTABLE);

    // The current value is placed on the excluded tray, so that the pass has something to replace.
    // The paper request only starts the pass; tray 7 comes from the tray rule.
    Set({{120, 1}});
    Resolution r({{114, 257, 9}});
    ResolveRules2(context, &r.request, &r.list);
    EXPECT_TRUE(Has(r, 120, 7, 2));
}

TEST_F(Availability, RasterModeRulesSetResultKind3) {
    Set({{612, 1}});
    {
        Resolution r({{114, 257, 9}});
        ResolveRules2(context, &r.request, &r.list);
        // Asking for paper 9 while 612 is 1 forces 612 to 2. The mode itself gives way, so nothing
        // is listed as a blocker.
        EXPECT_TRUE(Has(r, 612, 2, 2));
        EXPECT_EQ(r.list.resultKind, kResultGraphicsModeRule);
        EXPECT_EQ(r.list.blockerCount, 0);
    }
    {
        // Booklet asked for in raster mode is undone, and raster mode blocks it.
        Resolution r({{134, 0, 1}});
        ResolveRules2(context, &r.request, &r.list);
        EXPECT_TRUE(Has(r, 134, 0, 2));
        ASSERT_EQ(r.list.blockerCount, 1);
        EXPECT_EQ(r.blockers[0].feature, 612);
        EXPECT_EQ(r.blockers[0].value, 1);
        EXPECT_EQ(r.list.resultKind, kResultGraphicsModeRule);
    }
    {
        // A user-defined size meets no paper rule.
        Resolution r({{114, 9, 512}});
        ResolveRules2(context, &r.request, &r.list);
        EXPECT_EQ(r.list.count, 0);
        EXPECT_EQ(r.list.resultKind, kResultSettled);
    }
}

TEST_F(Availability, RemovingTheOutputUnitForcesStapleOffAsDeviceChange) {
    Set({{130, 1}});
    Set({{804, 1}}); // the cycle evaluates with the new device option
    Resolution r({{804, 2, 1}});
    ResolveRules2(context, &r.request, &r.list);
    // The forced change carries the device kind and not the 2 seen in the tray and raster cases,
    // so a caller can tell the two apart.
    EXPECT_TRUE(Has(r, 130, 0, kChangeDeviceDisabled));
    EXPECT_EQ(r.list.blockerCount, 0); // device options never block
}

TEST_F(Availability, ContextWithoutIndexChangesAndExcludesNothing) {
    Set({{612, 1}});
    RULE_INDEX* index = context->pRuleIndex;
    context->pRuleIndex = nullptr;
    // With an index this same request in raster mode forces 612 to 2, so an empty list here is due
    // to the missing index alone.
    Resolution r({{114, 257, 9}});
    ResolveRules2(context, &r.request, &r.list);
    EXPECT_EQ(r.list.count, 0);
    // The checks above are EXPECT, not ASSERT, so a failing one still reaches this line and the
    // context gets its index back.
    context->pRuleIndex = index;
}

TEST_F(Availability, ExcludedValueFallsBackToTheFirstSelectableRow) {
    Set({{123, 1}, {2761, 1}, {159, 1}, {120, 1}});
    OPTION_LIST* trays = context->lpMediaSource;
    // Answers 1 when it replaced the value. Called again on the value it chose, it answers 0 and
    // leaves it.
    EXPECT_EQ(EnsureSelectableValue(context, 120), 1);
    const OPTION_ITEM* chosen = uitest::ListRow(trays, trays->current);
    ASSERT_NE(chosen, nullptr);
    EXPECT_NE(trays->current, 1);
    EXPECT_EQ(chosen->state, OPTION_STATE_SELECTABLE);
    // Walking the rows ahead of the chosen one shows that it is the first selectable row and not
    // just some selectable row.
    for (const OPTION_ITEM* row = trays->items; row != chosen; ++row)
        EXPECT_EQ(row->state, OPTION_STATE_EXCLUDED);
    EXPECT_EQ(EnsureSelectableValue(context, 120), 0);

    // A list with no selectable row keeps its value.
    Set({{120, 1}});
    // The list is cut to a single row holding the excluded tray 1. Row and count are saved first
    // because the list belongs to the context and is put back below.
    const WORD count = trays->count;
    const OPTION_ITEM first = trays->items[0];
    trays->items[0].value = 1;
    trays->count = 1;
    EXPECT_EQ(EnsureSelectableValue(context, 120), 0);
    EXPECT_EQ(trays->current, 1);
    trays->items[0] = first;
    trays->count = count;
}

TEST_F(Availability, UserSizeSlotsAndTheTrayCheck) {
    ASSERT_EQ(GetUserSizeSlot(114), 0); // nothing remembered yet on this thread
    Resolution r({{114, 9, 512}});
    // An empty slot is still handled: the answer is 1, and both the request and the current output
    // paper become 0 instead of staying at 512 or 9.
    EXPECT_EQ(RestoreUserSizeSelection(context, &r.request), 1);
    EXPECT_EQ(r.items[0].requested, 0);
    EXPECT_EQ(context->lpOutputPaper->current, 0);

    SetUserSizeSlot(114, 515);
    SetUserSizeSlot(120, 77); // not a paper list: ignored
    EXPECT_EQ(GetUserSizeSlot(120), 0);
    Resolution again({{114, 9, 512}});
    EXPECT_EQ(RestoreUserSizeSelection(context, &again.request), 1);
    EXPECT_EQ(again.items[0].requested, 515);
    Resolution other({{120, 7, 1}});
    EXPECT_EQ(RestoreUserSizeSelection(context, &other.request), 0);

    Set({{114, 9}, {120, 1}});
    SetControlEnableState(120, 0);
    WORD count = 0;
    // The check may try out values, but it must leave none behind: the paper is still 9 and the
    // control still disabled afterwards.
    EXPECT_EQ(IsTrayUsableWithUserSize(context, &count), 1);
    EXPECT_GT(count, 0);
    EXPECT_EQ(static_cast<SHORT>(GetFeatureValue(114)), 9);
    EXPECT_EQ(GetControlEnableState(120), 0);
}

// The sheet of another thread remembers its own user size; this sheet's
// choice of the user-defined entry still restores the size it remembered.
TEST_F(Availability, UserSizeSlotsBelongToTheSheetsThread) {
    SetUserSizeSlot(114, 515);
    SHORT otherSlot = 0;
    std::thread other([&] {
        SetUserSizeSlot(114, 517);
        otherSlot = GetUserSizeSlot(114);
    });
    // Joined before otherSlot is read, so the plain variable needs no lock.
    other.join();
    EXPECT_EQ(otherSlot, 517);
    Resolution r({{114, 9, 512}});
    EXPECT_EQ(RestoreUserSizeSelection(context, &r.request), 1);
    EXPECT_EQ(r.items[0].requested, 515);
}

TEST(ChangeLists, AppendsStopAtTheRoom) {
    Resolution r({});
    // Five appends more than either array holds. The surplus must be dropped without moving the
    // counts, since a count past the room would send readers beyond the array.
    for (int i = 0; i < kChangeListRoom + 5; ++i) {
        AppendChange(&r.list, 130, nullptr, 0, 0);
        AppendBlocker(&r.list, 612, 1);
    }
    EXPECT_EQ(r.list.count, kChangeListRoom);
    EXPECT_EQ(r.list.blockerCount, kChangeListRoom);
}

} // namespace
