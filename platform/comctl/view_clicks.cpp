// Right clicks on tree items and list rows, as a person makes them with the
// mouse, through the controls' own messages and notifications.
#include "user/window_internal.h"

#include <w32/comctl_views.h>
#include <w32/testing/comctl.h>

#include <cstring>

namespace w32test {
namespace {

// Moves the real cursor onto an item, then sends the control's parent NM_RCLICK directly, with no
// mouse button messages. The cursor has to move first, because a bare NMHDR carries no position.
// Controls that are disabled or hidden are silently skipped.
void NotifyRightClick(HWND control) {
    NMHDR hdr{};
    hdr.hwndFrom = control;
    hdr.idFrom = UINT_PTR(GetDlgCtrlID(control));
    hdr.code = NM_RCLICK;
    if (HWND parent = GetParent(control)) SendMessageW(parent, WM_NOTIFY, WPARAM(hdr.idFrom), LPARAM(&hdr));
    w32::user::DrainQueue();
}

bool Usable(HWND control) {
    return IsWindow(control) && IsWindowEnabled(control) && IsWindowVisible(control);
}

} // namespace

void RightClickTreeItem(HWND tree, HTREEITEM item) {
    if (!Usable(tree)) return;
    SendMessageW(tree, TVM_ENSUREVISIBLE, 0, LPARAM(item));
    RECT r{};
    // The message reads the item handle from the start of the rectangle it then fills, so the
    // handle must go in first. It fails for an item that is not visible.
    std::memcpy(&r, &item, sizeof item);
    if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, LPARAM(&r))) return;
    POINT p{r.left + 2, (r.top + r.bottom) / 2 + 2};
    ClientToScreen(tree, &p);
    SetCursorPos(p.x, p.y);
    NotifyRightClick(tree);
}

void RightClickListRow(HWND list, int row) {
    if (!Usable(list) || row < 0 || row >= int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0))) return;
    // The zero left field doubles as the request code LVIR_BOUNDS, the whole row.
    RECT r{};
    SendMessageW(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
    POINT p{r.left + 4, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    SetCursorPos(p.x, p.y);
    // A row already selected keeps a multiple selection intact; otherwise index -1 clears every
    // row before this one is selected and focused.
    if (!(SendMessageW(list, LVM_GETITEMSTATE, WPARAM(row), LVIS_SELECTED) & LVIS_SELECTED)) {
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(-1), LPARAM(&none));
        LVITEMW one{};
        one.state = one.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), LPARAM(&one));
        SendMessageW(list, LVM_SETSELECTIONMARK, 0, LPARAM(row));
    }
    NotifyRightClick(list);
}

} // namespace w32test
