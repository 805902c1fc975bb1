// The control enable rules: table invariants, the states an evaluation gives
// for the settings of a sheet's context, the engine's view of them and the
// saved copies of the state columns.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/support/sheet_context.h"

namespace {

using Setting = std::pair<WORD, SHORT>;

// Each table closes with a row whose control is -1, and the count leaves that row out: count 83
// means rows 0 to 82 plus the closing row at index 83. Adding a rule therefore changes both the
// count and the index checked here.
TEST(EnableRuleTables, CountsEndRowsAndReferences) {
    InitConstraintTables();
    EXPECT_EQ(g_EnableRuleCount, 83);
    EXPECT_EQ(g_DeviceOptionRuleCount, 15);
    EXPECT_EQ(g_FaxModeRuleCount, 35);
    EXPECT_EQ(g_EnableRules[83].control, -1);
    EXPECT_EQ(g_DeviceOptionRules[15].control, -1);
    EXPECT_EQ(g_FaxModeRules[35].control, -1);

    // The only dialog numbers a rule may carry. ApplyControlEnableState picks rows by the current
    // dialog, so a row with another number would belong to no page tested here.
    const std::set<SHORT> dialogs = {100, 200, 400, 500, 600};
    for (int i = 0; i < g_EnableRuleCount; ++i) {
        const ENABLE_RULE& row = g_EnableRules[i];
        SCOPED_TRACE(row.control);
        EXPECT_TRUE(dialogs.count(row.dialog));
        // A row takes one of three forms: a predicate row needs a function, a level 0 row stands
        // without a condition and keeps conditionControl at 0, and a row of another level must
        // name its condition.
        if (row.mode == kEnablePredicate) {
            EXPECT_NE(row.predicate, nullptr);
        } else if (row.level == 0) {
            EXPECT_EQ(row.conditionControl, 0);
        } else {
            // Every condition names a registered setting.
            EXPECT_NE(FindFeatureEntry(static_cast<WORD>(row.conditionControl)), nullptr);
        }
        // Counted as enabled: every Image-page row and the create-a-form radio.
        EXPECT_EQ(row.countsEnabled, (row.dialog == 600 || row.control == 402) ? 1 : 0);
    }
    // The side tables name device options and the output destination.
    for (int i = 0; i < g_DeviceOptionRuleCount; ++i) {
        EXPECT_EQ(GetFeatureDialog(static_cast<WORD>(g_DeviceOptionRules[i].feature)), 800);
        EXPECT_EQ(g_DeviceOptionRules[i].combination, 0);
    }
    // Only the first device option row is checked for a control number; the FAX loop below checks
    // it in each row.
    EXPECT_NE(g_DeviceOptionRules[0].control, 0);
    for (int i = 0; i < g_FaxModeRuleCount; ++i) {
        EXPECT_EQ(g_FaxModeRules[i].feature, 902);
        EXPECT_EQ(g_FaxModeRules[i].requiredValue, 2);
        EXPECT_NE(g_FaxModeRules[i].control, 0);
    }
}

class EnableRules : public uitest::SheetContextTest {
  protected:
    // The base set-up has to run first, because Baseline binds the registry to the context that
    // the base class supplies.
    void SetUp() override {
        SheetContextTest::SetUp();
        Baseline();
    }
    // Printer output with every option installed, vector mode, dither,
    // nothing switched on.
    void Baseline() {
        // SetFeatureValue is given no context, so the registry must be bound to this one before
        // the first value is set.
        BindFeatureRegistry(context);
        Set({{903, 2},
             {804, 2},
             {806, 2},
             {611, 2},
             {603, 0},
             {124, 0},
             {130, 0},
             {132, 0},
             {155, 0},
             {2761, 2},
             {134, 0},
             {159, 0},
             {201, 0},
             {205, 0},
             {401, 1},
             {501, 0},
             {637, 0}});
    }
    // Values are applied in list order and stay until something overwrites them; nothing is
    // evaluated here, so control states remain as they were until the next evaluation.
    void Set(const std::vector<Setting>& settings) {
        for (const Setting& s : settings)
            SetFeatureValue(s.first, s.second);
    }
    // Settings pile up over several calls, since the baseline is not put back. An empty list
    // simply evaluates again, which picks up changes made directly in the context. The evaluation
    // runs without a window, so only the state columns are involved.
    LONG StateAfter(std::initializer_list<Setting> settings, SHORT control) {
        Set(settings);
        EvaluateControlEnableRules(nullptr, context);
        return GetControlEnableState(control);
    }
};

// One row of the table test. The settings are laid over the baseline, so an empty list checks the
// baseline itself.
struct EnableCase {
    const char* what;
    std::vector<Setting> settings;
    SHORT control;
    LONG enabled;
};

TEST_F(EnableRules, StatesFollowTheSettings) {
    // Some rows override a baseline value to isolate one condition. With 130 at 1, the baseline's
    // 804 at 2 gives 131 the state 1, but 804 at 129 gives 0 although stapling is still on. The
    // same 129 leaves 139 enabled, so the two controls do not share one test of 804.
    const EnableCase cases[] = {
        {"staple position while stapling", {{130, 1}}, 131, 1},
        {"staple position without stapling", {{130, 0}}, 131, 0},
        {"staple without a stapling unit", {{130, 1}, {804, 1}}, 130, 0},
        {"staple position without a stapling unit", {{130, 1}, {804, 129}}, 131, 0},
        {"output tray with unit 129", {{804, 129}}, 139, 1},
        {"output tray with unit 1", {{804, 1}}, 139, 0},
        {"confidential output without a hard disk", {{806, 1}}, 144, 0},
        {"confidential output with a hard disk", {{806, 2}}, 144, 1},
        {"N-up order while N-up is on", {{124, 1}}, 127, 1},
        {"binding position without binding margin", {{155, 0}}, 156, 0},
        {"booklet 2 in booklet mode 1", {{2761, 1}}, 159, 1},
        {"booklet 1 in booklet mode 1", {{2761, 1}}, 134, 0},
        {"booklet 2 binding while booklet 2 is on", {{2761, 1}, {159, 1}}, 160, 1},
        {"booklet 2 binding while booklet 2 is disabled", {{2761, 2}, {159, 1}}, 160, 0},
        {"booklet 1 binding while on", {{2762, 2}, {134, 1}}, 135, 1},
        {"cover tray with the back cover", {{205, 1}}, 210, 1},
        {"cover tray with the front cover", {{201, 1}}, 210, 1},
        {"cover tray without covers", {}, 210, 0},
        {"front cover kind", {{201, 1}}, 203, 1},
        {"form list while creating", {{402, 2}}, 412, 1},
        {"folder label while printing", {{403, 3}}, 407, 1},
        {"form list without a form", {{401, 1}}, 412, 0},
        {"confirmation while creating", {{402, 2}}, 404, 0},
        {"confirmation while printing", {{403, 3}}, 404, 1},
        {"transparent form in vector mode", {{403, 3}, {611, 2}}, 405, 1},
        {"transparent form in raster mode", {{403, 3}, {612, 1}}, 405, 0},
        {"create a form: raster mode", {{612, 1}, {844, 1}}, 402, 1},
        {"watermark list", {{501, 1}}, 502, 1},
        {"watermark order without watermark", {{501, 0}}, 505, 0},
        {"density in raster mode", {{612, 1}}, 608, 0},
        {"error diffusion in vector mode", {{611, 2}}, 604, 1},
        {"dither patterns under error diffusion", {{604, 1}}, 606, 0},
        {"dither patterns under dither", {{603, 0}}, 620, 1},
        {"black for everything", {{637, 1}}, 639, 1},
        {"registered control without rows", {}, 116, 1},
        {"unregistered control without rows", {}, 9999, 0},
    };
    for (const EnableCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings outlive a case, so the baseline is written again before each one. It writes
        // only the ids in its list; a new case that sets some other id should check that a listed
        // id undoes it.
        Baseline();
        Set(c.settings);
        EvaluateControlEnableRules(nullptr, context);
        EXPECT_EQ(GetControlEnableState(c.control), c.enabled);
    }
}

TEST_F(EnableRules, CreateAFormNeedsAnotherPageLanguageInVectorMode) {
    // lpGraphicsMode 2 with lpPDLType 1 disables 402; the engine still counts it.
    context->lpPDLType->current = 1;
    // Two views are compared: GetControlEnableState gives the evaluated 0, while IsControlEnabled
    // gives 1 because the row for 402 has countsEnabled set.
    EXPECT_EQ(StateAfter({{611, 2}}, 402), 0);
    EXPECT_EQ(IsControlEnabled(402), 1);
    context->lpPDLType->current = 2;
    // Vector mode is still set from the call above, so the changed lpPDLType alone turns the state
    // from 0 to 1.
    EXPECT_EQ(StateAfter({}, 402), 1);
}

TEST_F(EnableRules, FaxOutputDisablesThePrinterSettings) {
    // These switches would enable the dependent controls on printer output, for example 131
    // through 130 and 156 through 155. The zeros below are then due to FAX output and not to a
    // missing condition.
    Set({{130, 1}, {132, 1}, {124, 1}, {155, 1}, {201, 1}, {403, 3}});
    EXPECT_EQ(StateAfter({{902, 1}}, 103), 0);
    for (SHORT control : {103, 104, 120, 122, 124, 125, 130, 131, 132, 133, 139, 142,
                          143, 144, 155, 156, 159, 134, 201, 205, 402, 403, 612})
        EXPECT_EQ(GetControlEnableState(control), 0) << control;
    EXPECT_EQ(GetControlEnableState(145), 1); // the user-settings button stays
    EXPECT_EQ(GetControlEnableState(202), 1); // the cover kind follows its check box only
    // The engine counts raster mode and 402 as enabled even now.
    EXPECT_EQ(IsControlEnabled(612), 1);
    // 130 has no such exemption, so here the engine's view agrees with the evaluated 0.
    EXPECT_EQ(IsControlEnabled(130), 0);

    // Only the output destination changes back. The switches set at the top still hold, so 131,
    // 133 and 156 return to 1 without being set again.
    EXPECT_EQ(StateAfter({{903, 2}}, 103), 1);
    for (SHORT control : {120, 125, 130, 131, 133, 156, 201, 403, 612})
        EXPECT_EQ(GetControlEnableState(control), 1) << control;
}

TEST_F(EnableRules, ServicesOnTheStateColumns) {
    EXPECT_EQ(StateAfter({{130, 1}}, 131), 1);
    // Three answers are told apart: the id of the condition control, 0 for a control whose rows
    // name none, and -1 for a control without rows.
    EXPECT_EQ(GetEnableConditionControl(131), 130);
    EXPECT_EQ(GetEnableConditionControl(120), 0);
    EXPECT_EQ(GetEnableConditionControl(116), -1);
    EXPECT_EQ(GetDeviceOptionRuleState(139), 1);
    EXPECT_EQ(GetDeviceOptionRuleState(120), 1); // no rows

    ENABLE_STATE_ENTRY* rules = nullptr;
    ENABLE_STATE_ENTRY* device = nullptr;
    // The saved copies are handed out through the two pointers, and the caller must release them
    // with FreeEnableStates. Null in the third place leaves the FAX column out, and the restore
    // and the release pass null there too.
    SaveEnableStates(&rules, &device, nullptr);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(device, nullptr);

    // Another setting set evaluated in between...
    EXPECT_EQ(StateAfter({{130, 0}, {804, 1}}, 131), 0);
    EXPECT_EQ(GetDeviceOptionRuleState(139), 0);
    // This writes the state directly, with no evaluation. 210 was 0 when the states were saved, as
    // no cover is on, so reading 0 later proves that the restore also undoes direct writes.
    SetControlEnableState(210, 1);
    EXPECT_EQ(GetControlEnableState(210), 1);

    // ...and the sheet's states come back, the FAX column untouched.
    RestoreEnableStates(rules, device, nullptr);
    // The settings still say 130 at 0 and 804 at 1, yet 131 reads 1: a restore brings back states,
    // not settings. Another evaluation at this point would overwrite them.
    EXPECT_EQ(GetControlEnableState(131), 1);
    EXPECT_EQ(GetDeviceOptionRuleState(139), 1);
    EXPECT_EQ(GetControlEnableState(210), 0);
    FreeEnableStates(rules, device, nullptr);
}

TEST_F(EnableRules, ApplyTouchesOnlyTheCurrentDialogsControls) {
    // An Image page with density (608, an Image row) and copies (103, a
    // Setup row) and no control 604.
    HWND page =
        CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    // For a child window the menu argument carries the control id, which is how the page's
    // controls are matched to the rules.
    HWND density = CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 10, 10, page,
                                   reinterpret_cast<HMENU>(ULONG_PTR{608}), nullptr, nullptr);
    HWND copies = CreateWindowExW(0, u"Button", u"", WS_CHILD, 0, 0, 10, 10, page,
                                  reinterpret_cast<HMENU>(ULONG_PTR{103}), nullptr, nullptr);
    ASSERT_NE(density, nullptr);
    ASSERT_NE(copies, nullptr);

    Set({{612, 1}, {902, 1}}); // raster mode and FAX output: both rows disabled
    EvaluateControlEnableRules(page, context);
    // Evaluation covers the rules of all dialogs, but applying them is limited to this dialog
    // number, so it has to be set before the apply call.
    context->wSubDialogId = 600;
    ApplyControlEnableState(page, context);
    EXPECT_FALSE(IsWindowEnabled(density));
    EXPECT_TRUE(IsWindowEnabled(copies)); // a Setup-page row

    // FAX output is still on from above, so density coming back shows that its row depends on the
    // graphics mode and not on the destination.
    Set({{611, 2}});
    EvaluateControlEnableRules(page, context);
    ApplyControlEnableState(page, context);
    EXPECT_TRUE(IsWindowEnabled(density));
    // Destroying the page destroys both child buttons with it.
    DestroyWindow(page);
}

} // namespace
