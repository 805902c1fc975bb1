// Test-facing side of the tree view and list view: the acts of a person with
// the mouse, through the notifications a real control sends.
#pragma once

#include <w32/comctl_views.h>

namespace w32test {

// A left click on a tree item: the cursor moves onto the item (its parents
// are expanded first), the tree sends NM_CLICK to its parent and then selects
// the item (TVN_SELCHANGINGW, TVN_SELCHANGEDW with TVC_BYMOUSE).
void ClickTreeItem(HWND tree, HTREEITEM item);
// A left click on a list-view row; with extend (Ctrl held) the row is added to
// the selection of a multiple-selection list, else it becomes the only
// selected row. The row gets the focus and the selection mark
// (LVN_ITEMCHANGED for each changed row), then NM_CLICK goes to the parent.
void ClickListRow(HWND list, int row, bool extend = false);
// A click on a column header of a report-view list (LVN_COLUMNCLICK).
void ClickListColumn(HWND list, int column);

} // namespace w32test
