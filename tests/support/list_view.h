// A report-view list's cells as the person at the screen reads them.
#pragma once

#include <w32/comctl_views.h>
#include <w32/windows.h>

#include <string>

namespace listview {

// The text of a row's cell in column (0 for the item itself); empty when the
// row or column is not there.
inline std::u16string CellText(HWND list, int row, int column) {
    WCHAR text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), LPARAM(&item));
    return text;
}

} // namespace listview
