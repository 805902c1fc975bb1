// A sheet's context at the plain ground the rule tests start from: printer
// output, vector mode, A4 throughout, automatic tray, nothing else that a
// rule names switched on. With a page, an empty dialog window whose controls
// the rules read as a page's.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <utility>
#include <vector>

#include "ui/support/sheet_context.h"

namespace uitest {

class RuleContextTest : public SheetContextTest {
  protected:
    using Setting = std::pair<WORD, SHORT>;

    // The sheet's context moved to the plain ground.
    void SetUp() override;
    // Features set as a page's controls set them, then the enable rules run.
    void Set(const std::vector<Setting>& settings);
    // A feature's value now.
    SHORT Get(WORD feature);
};

class RulePageTest : public RuleContextTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A control of the page with the class, id and style.
    HWND Control(LPCWSTR cls, WORD id, DWORD style = 0);
    // A check box of the page that now shows `checked`.
    void CheckBox(WORD id, bool checked);
    // A combo box of the page whose selection is the row of `value`.
    void Combo(WORD id, const OPTION_LIST* list, SHORT value);

    HWND page = nullptr;
};

} // namespace uitest
