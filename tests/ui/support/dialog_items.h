// What a page's or dialog's controls show, read back as the person at the
// screen sees them.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

// The control's text, whole.
inline std::u16string Text(HWND window, int id) {
    HWND item = GetDlgItem(window, id);
    std::u16string text(size_t(GetWindowTextLengthW(item)) + 1, u'\0');
    GetDlgItemTextW(window, id, text.data(), int(text.size()));
    return text.substr(0, text.find(u'\0'));
}

inline bool Enabled(HWND window, int id) {
    return IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
}

inline bool Shown(HWND window, int id) {
    return IsWindowVisible(GetDlgItem(window, id)) != FALSE;
}

// A combo box's selected row (CB_ERR without one).
inline LRESULT Selection(HWND window, int id) {
    return SendDlgItemMessageW(window, id, CB_GETCURSEL, 0, 0);
}

// A combo box's items in its order, as the person sees them listed.
inline std::vector<std::u16string> ComboItems(HWND window, int id) {
    HWND combo = GetDlgItem(window, id);
    std::vector<std::u16string> items;
    const int count = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::u16string text(size_t(SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, u'\0');
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        items.push_back(text.substr(0, text.find(u'\0')));
    }
    return items;
}

// Picks the combo box's item of that text, as a person picks a name; a
// missing text fails the test.
inline void Pick(HWND combo, const char16_t* text) {
    const int item = int(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text)));
    ASSERT_GE(item, 0) << "no item of that text";
    w32test::SelectItem(combo, item);
}

} // namespace uitest
