// The key filters and number boxes of the detail, inserted-sheet and fax
// dialogs: which keys every filter lets through, the refusal (a beep and no
// character), the check a box runs when the focus leaves it, the page-list
// key check, and subclassing an edit with a filter.
#pragma once

#include <w32/windows.h>

// The control characters every key filter lets pass (copy 3, backspace 8,
// paste 22, cut 24, undo 26).
bool IsEditControlKey(WPARAM key);
// A digit or one of those control characters: what the number boxes take.
bool IsDigitOrEditKey(WPARAM key);

// A refused key: the beep (value 10) and 0, which the filter returns in
// place of passing the WM_CHAR on.
LRESULT RefuseKey();

// True for a WM_KILLFOCUS that should run the box's check: no check is
// already running (checking 0) and the focus does not go to Cancel.
bool FocusLeavesForCheck(HWND dialog, UINT message, WPARAM wParam, int checking);

// The filter of a number box that takes digits only: another key refused, the
// box's check run when the focus leaves it (a failed check answers 0, the
// check having kept the focus there), every other message passed on to the
// box's own procedure. `passes` is the check: true when the value stands.
template <typename Check>
LRESULT FilterDigitBox(HWND box, UINT message, WPARAM wParam, LPARAM lParam, WNDPROC previous, int checking,
                       Check passes) {
    if (message == WM_CHAR && !IsDigitOrEditKey(WCHAR(wParam))) return RefuseKey();
    if (FocusLeavesForCheck(GetParent(box), message, wParam, checking) && !passes()) return 0;
    return CallWindowProcW(previous, box, message, wParam, lParam);
}

// True when key, typed over the edit's selection, would leave a page list
// (pages of up to three digits, "," and "-") that is too long for room
// characters or malformed.
bool PageListKeyRefused(HWND edit, int room, WCHAR key);

// Puts a key filter in front of the dialog's edit; returns the procedure it
// had (null without the control), which RestoreEditProc puts back.
WNDPROC SubclassEdit(HWND dialog, WORD edit, WNDPROC filter);
void RestoreEditProc(HWND dialog, WORD edit, WNDPROC previous);
