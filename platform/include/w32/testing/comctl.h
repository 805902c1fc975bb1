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
// A click on a column header of a report-view list: the cursor moves onto the
// header, HDN_ITEMCLICKW (idFrom 0) and then LVN_COLUMNCLICK go to the parent.
void ClickListColumn(HWND list, int column);
// A right click on a tree item: the cursor moves onto the item's text and
// NM_RCLICK goes to the parent; the selection stays as it was.
void RightClickTreeItem(HWND tree, HTREEITEM item);
// A right click on a list-view row: a row not yet selected becomes the only
// selected row with the focus and the selection mark; then NM_RCLICK.
void RightClickListRow(HWND list, int row);

} // namespace w32test
