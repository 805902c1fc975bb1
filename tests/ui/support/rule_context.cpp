#include "ui/support/rule_context.h"

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"

namespace uitest {

void RuleContextTest::SetUp() {
    SheetContextTest::SetUp();
    if (HasFatalFailure()) return;
    Set({{903, 2}, {804, 2},  {806, 2}, {802, 2}, {611, 2}, {111, 9}, {114, 9},
         {120, 7}, {122, 1},  {123, 0}, {124, 0}, {130, 0}, {132, 0}, {134, 0},
         {159, 0}, {2762, 2}, {142, 1}, {157, 0}, {201, 0}, {205, 0}});
}

void RuleContextTest::Set(const std::vector<Setting>& settings) {
    BindFeatureRegistry(context);
    for (const Setting& s : settings)
        SetFeatureValue(s.first, s.second);
    EvaluateControlEnableRules(nullptr, context);
}

SHORT RuleContextTest::Get(WORD feature) {
    BindFeatureRegistry(context);
    return static_cast<SHORT>(GetFeatureValue(feature));
}

void RulePageTest::SetUp() {
    RuleContextTest::SetUp();
    if (HasFatalFailure()) return;
    page = CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
}

void RulePageTest::TearDown() {
    DestroyWindow(page);
    RuleContextTest::TearDown();
}

HWND RulePageTest::Control(LPCWSTR cls, WORD id, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | style, 0, 0, 10, 10, page,
                           reinterpret_cast<HMENU>(ULONG_PTR{id}), nullptr, nullptr);
}

void RulePageTest::CheckBox(WORD id, bool checked) {
    HWND box = Control(u"Button", id, BS_AUTOCHECKBOX);
    ASSERT_NE(box, nullptr);
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RulePageTest::Combo(WORD id, const OPTION_LIST* list, SHORT value) {
    HWND combo = Control(u"ComboBox", id, CBS_DROPDOWNLIST);
    ASSERT_NE(combo, nullptr);
    const OPTION_ITEM* row = ListRow(list, value);
    ASSERT_NE(row, nullptr) << "no row " << value;
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row->name));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

} // namespace uitest
