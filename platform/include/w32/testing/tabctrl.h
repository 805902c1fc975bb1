// Test-facing side of the tab control: a person's click on a tab.
#pragma once

#include <w32/tabctrl.h>

namespace w32test {

// Clicks the tab at an index: TCN_SELCHANGING to the parent (TRUE refuses),
// the selection, TCN_SELCHANGE. False for an index out of range, a disabled
// control or a refusal.
bool ClickTab(HWND tab, int index);

} // namespace w32test
