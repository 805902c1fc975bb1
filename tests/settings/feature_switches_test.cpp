// The feature switches: which blocks and key groups this build carries, and
// the test hook that switches a feature on for the tests of its code.
#include <w32/testing.h>

#include <gtest/gtest.h>

#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"

namespace {

// Checks the built-in switch table through its lookups by feature, block and key group, then
// changes switches with the test hook and checks that blocks and groups follow. The lookups share
// the same switch state, so an override must end before the built-in values can be expected again;
// ScopedFeatureSwitch does this at the end of its scope.
class FeatureSwitches : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
};

// One id with the answer expected for it; the id is a feature, a block or a key group depending on
// the test.
struct Lookup {
    WORD id;
    DWORD expected;
};

TEST_F(FeatureSwitches, FeaturesTwoAndSevenAreOffInThisBuild) {
    // Ids the table does not hold, here 0, 8 and 0xFFFF, answer 0 just like a feature that is
    // switched off.
    const Lookup cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1},
                            {5, 1}, {6, 1}, {7, 0}, {8, 0}, {0xFFFF, 0}};
    for (const Lookup& c : cases) {
        EXPECT_EQ(GetFeatureSwitch(c.id), c.expected) << "feature " << c.id;
        EXPECT_EQ(IsFeatureEnabled(c.id), c.expected) << "feature " << c.id;
    }
}

TEST_F(FeatureSwitches, BlocksFollowTheirFeature) {
    const Lookup cases[] = {{4096, 0}, {4097, 0}, {4098, 1}, {4099, 1}, {4100, 1},
                            {4101, 1}, {4102, 0}, {8197, 0}, {8198, 0}, {0, 0}};
    for (const Lookup& c : cases)
        EXPECT_EQ(IsBlockEnabled(c.id), c.expected) << "block " << c.id;
}

TEST_F(FeatureSwitches, KeyGroupsFollowTheirFeature) {
    // Group numbers are not feature numbers: group 7 is on although feature 7 is off. The hook
    // test below shows that groups 6 and 7 both follow the fax feature.
    const Lookup cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 0}, {9, 0}};
    for (const Lookup& c : cases)
        EXPECT_EQ(IsKeyGroupEnabled(c.id), c.expected) << "group " << c.id;
}

TEST_F(FeatureSwitches, OnlyTheFirstColumnIsInForce) {
    // Feature 2 has later columns switched on, feature 6 later columns off.
    EXPECT_EQ(g_FeatureSwitches[1].featureId, 2);
    // A later column holding 1 must not influence the lookup, which still answers 0 for this
    // feature.
    EXPECT_EQ(g_FeatureSwitches[1].switches[4], 1u);
    EXPECT_EQ(GetFeatureSwitch(2), 0u);
    EXPECT_EQ(g_FeatureSwitches[5].switches[1], 0u);
    EXPECT_EQ(GetFeatureSwitch(6), 1u);
}

TEST_F(FeatureSwitches, TextTypesOfTheMultiLineKeys) {
    const TEXT_TYPE* comment = FindTextType(246);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->numberedLines, 1u);
    EXPECT_EQ(comment->tabsToBlanks, 1u);
    EXPECT_EQ(comment->guardType, 2);
    ASSERT_NE(FindTextType(256), nullptr);
    EXPECT_EQ(FindTextType(256)->guardType, 4);
    ASSERT_NE(FindTextType(248), nullptr);
    EXPECT_EQ(FindTextType(248)->numberedLines, 0u);
    // A key without a row gives a null pointer, so callers have to test the result before using
    // it.
    EXPECT_EQ(FindTextType(247), nullptr);
    EXPECT_EQ(FindTextType(0), nullptr);
}

TEST_F(FeatureSwitches, TestHookSwitchesAFeatureAndItsBlocksAndGroups) {
    {
        ScopedFeatureSwitch interSheet(kFeatureInterSheet, 1);
        ScopedFeatureSwitch userPaper(kFeatureUserPaper, 1);
        EXPECT_EQ(IsFeatureEnabled(2), 1u);
        EXPECT_EQ(IsBlockEnabled(4097), 1u);
        EXPECT_EQ(IsBlockEnabled(8198), 1u);
        EXPECT_EQ(IsKeyGroupEnabled(2), 1u);
        EXPECT_EQ(IsKeyGroupEnabled(8), 1u);
        // Overrides work in both directions: this one turns off a feature that is on in the table,
        // and one feature takes a block and two key groups with it.
        ScopedFeatureSwitch fax(kFeatureFax, 0);
        EXPECT_EQ(IsBlockEnabled(4101), 0u);
        EXPECT_EQ(IsKeyGroupEnabled(6), 0u);
        EXPECT_EQ(IsKeyGroupEnabled(7), 0u);
    }
    // Out of scope, every switch is the table's again.
    EXPECT_EQ(IsBlockEnabled(4097), 0u);
    EXPECT_EQ(IsBlockEnabled(8198), 0u);
    EXPECT_EQ(IsBlockEnabled(4101), 1u);
    // Ids outside the table cannot be switched on.
    OverrideFeatureSwitchForTesting(9, 1);
    EXPECT_EQ(GetFeatureSwitch(9), 0u);
}

} // namespace
