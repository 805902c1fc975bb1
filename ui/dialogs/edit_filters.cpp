// The key filters and number boxes the dialogs share.
#include "ui/dialogs/edit_filters.h"

#include "ui/pages/page_list_edits.h"

bool IsEditControlKey(WPARAM key) {
    return key == 3 || key == 8 || key == 22 || key == 24 || key == 26;
}

bool IsDigitOrEditKey(WPARAM key) {
    return IsEditControlKey(key) || (key >= u'0' && key <= u'9');
}

LRESULT RefuseKey() {
    MessageBeep(10);
    return 0;
}

bool FocusLeavesForCheck(HWND dialog, UINT message, WPARAM wParam, int checking) {
    return message == WM_KILLFOCUS && checking == 0 &&
           reinterpret_cast<HWND>(wParam) != GetDlgItem(dialog, IDCANCEL);
}

bool PageListKeyRefused(HWND edit, int room, WCHAR key) {
    // The longest page list of a dialog's edit, with room for the key.
    constexpr int kLongestList = 160;
    if (room > kLongestList) room = kLongestList;
    WCHAR text[kLongestList + 8] = {};
    WCHAR result[kLongestList + 8] = {};
    GetWindowTextW(edit, text, room + 1);
    const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
    const int length = InsertCharAtSelection(text, result, room, selection, key);
    return length == 0 || CheckPageListSyntax(result, length, 3) != 0;
}

WNDPROC SubclassEdit(HWND dialog, WORD edit, WNDPROC filter) {
    HWND item = GetDlgItem(dialog, edit);
    if (item == nullptr) return nullptr;
    return reinterpret_cast<WNDPROC>(SetWindowLongW(item, GWLP_WNDPROC, reinterpret_cast<LONG>(filter)));
}

void RestoreEditProc(HWND dialog, WORD edit, WNDPROC previous) {
    HWND item = GetDlgItem(dialog, edit);
    if (item != nullptr && previous != nullptr)
        SetWindowLongW(item, GWLP_WNDPROC, reinterpret_cast<LONG>(previous));
}
