// The settings menu: an owner-drawn popup menu of the library commands and
// the library's entries, shown below a page's settings button; the quick
// recall of an entry; and the warning of a full library.
#include "ui/library/settings_menu.h"

#include <w32/comctl_views.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/library/library_services.h"
#include "ui/library/recall_details.h"
#include "ui/library/settings_library.h"
#include "ui/pages/dialog_helpers.h"

namespace {

constexpr int kCountLineChars = 64;
constexpr int kTextIndent = 24;
constexpr int kBitmapIndent = 4;
constexpr UINT kItemExtraWidth = 24;
constexpr UINT kItemHeight = 20;
constexpr WCHAR kMenuFace[] = u"ＭＳ Ｐゴシック";

// Bitmaps by command (each mask has the id after its image).
struct ITEM_BITMAP {
    UINT id;
    UINT bitmap;
};
constexpr ITEM_BITMAP kItemBitmaps[] = {
    {kMenuSave, 12200},     {kMenuSaveFull, 12210},      {kMenuRecall, 12202},
    {kMenuOrganize, 12204}, {kMenuRecallDetails, 12208},
};
constexpr UINT kStandardEntryBitmap = 12220;
constexpr UINT kUserEntryBitmap = 12222;

// The two flags the pages of a sheet share: the last menu closed over its own
// button, and the click that closed it must not open the menu again. Each
// thread has its own, as a sheet's pages all run on the sheet's thread.
thread_local int g_menuClosedByButton = 0;
thread_local int g_skipNextOpen = 0;

UINT BitmapOf(UINT id) {
    if (id >= kMenuStandardEntry && id < kMenuUserEntry) return kStandardEntryBitmap;
    if (id >= kMenuUserEntry && id <= kMenuLastEntry) return kUserEntryBitmap;
    for (const ITEM_BITMAP& row : kItemBitmaps)
        if (row.id == id) return row.bitmap;
    return 0;
}

LPCWSTR ItemText(ULONG_PTR data) {
    return data != 0 ? reinterpret_cast<LPCWSTR>(data) : u"";
}

void Append(HMENU menu, UINT flags, UINT id, LPCWSTR text) {
    AppendMenuW(menu, flags, id, text);
}

void BlitMasked(HDC dc, int x, int top, int bottom, UINT imageId) {
    HMODULE module = LoadResLibrary();
    HBITMAP mask = LoadResBitmap(module, MAKEINTRESOURCEW(WORD(imageId + 1)));
    HBITMAP image = LoadResBitmap(module, MAKEINTRESOURCEW(WORD(imageId)));
    HDC memory = CreateCompatibleDC(dc);
    BITMAP bm{};
    if (memory != nullptr && image != nullptr && GetObjectW(image, sizeof bm, &bm) != 0) {
        const int y = top + (bottom - top - bm.bmHeight) / 2;
        HGDIOBJ old = nullptr;
        if (mask != nullptr) {
            old = SelectObject(memory, mask);
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCAND);
        }
        HGDIOBJ previous = SelectObject(memory, image);
        if (old == nullptr) old = previous;
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCINVERT);
        SelectObject(memory, old);
    }
    if (memory != nullptr) DeleteDC(memory);
    if (image != nullptr) DeleteObject(image);
    if (mask != nullptr) DeleteObject(mask);
    FreeResLibrary();
}

} // namespace

int IsSettingsMenuLabelId(UINT id) {
    return id >= kMenuTitle && id <= kMenuCountLine ? 1 : 0;
}
int IsSettingsMenuCommandId(UINT id) {
    return id >= kMenuSave && id <= kMenuLastCommand ? 1 : 0;
}
int IsSettingsMenuEntryId(UINT id) {
    return id >= kMenuStandardEntry && id <= kMenuLastEntry ? 1 : 0;
}
int IsSettingsMenuId(UINT id) {
    return IsSettingsMenuLabelId(id) || IsSettingsMenuCommandId(id) || IsSettingsMenuEntryId(id) ? 1 : 0;
}
int IsRecentEntryMenuId(UINT id) {
    return IsSettingsMenuEntryId(LOWORD(id));
}

int ShowSettingsMenu(HWND page, UI_CONTEXT* context, WORD button) {
    auto* countLine = static_cast<WCHAR*>(AllocLockedBlock(kCountLineChars * sizeof(WCHAR)));
    if (countLine == nullptr) return 0;
    if (g_skipNextOpen == 1) {
        g_skipNextOpen = 0;
        FreeLockedBlock(countLine);
        return 0;
    }
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        FreeLockedBlock(countLine);
        return 0;
    }
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(page, context);
    if (library == nullptr) {
        DestroyMenu(menu);
        FreeLockedBlock(countLine);
        return 0;
    }
    const int count = library->count < kLibraryMaxEntries ? int(library->count) : kLibraryMaxEntries;

    const UINT drawn = MF_OWNERDRAW;
    const UINT label = MF_OWNERDRAW | MF_DISABLED;
    Append(menu, label, kMenuTitle, GetResString(26300));
    // Records held for files that cannot be read take their places too.
    Append(menu, drawn, LibraryRecordCount(library) < kLibraryMaxEntries ? kMenuSave : kMenuSaveFull,
           GetResString(26301));
    Append(menu, drawn, kMenuRecall, GetResString(26302));
    Append(menu, drawn, kMenuOrganize, GetResString(21105));
    Append(menu, MF_SEPARATOR | MF_DISABLED, 0, nullptr);
    // The count line is cut to its buffer (wsprintfW writes up to 1024).
    WCHAR formatted[1025];
    wsprintfW(formatted, u"%s  [%d/%d]", GetResString(26303), count, kLibraryMaxEntries);
    lstrcpynW(countLine, formatted, kCountLineChars);
    Append(menu, label, kMenuCountLine, countLine);
    for (int i = 0; i < count; ++i) {
        const LIBRARY_ENTRY* entry = library->slots[library->displayOrder[i] % kLibraryMaxEntries];
        if (entry == nullptr) continue;
        const UINT id = entry->attributes == kEntryStandard ? kMenuStandardEntry + i : kMenuUserEntry + i;
        Append(menu, drawn, id, entry->displayName);
    }
    Append(menu, MF_SEPARATOR | MF_DISABLED, 0, nullptr);
    Append(menu, drawn, kMenuRecallDetails, GetResString(26304));

    RECT r{};
    GetWindowRect(GetDlgItem(page, button), &r);
    TrackPopupMenu(menu, TPM_CENTERALIGN, (r.left + r.right) / 2, r.bottom + 2, 0, page, nullptr);

    CloseSettingsLibrary(library);
    DestroyMenu(menu);
    POINT cursor{};
    GetCursorPos(&cursor);
    g_menuClosedByButton = WindowFromPoint(cursor) == GetDlgItem(page, button) ? 1 : 0;
    FreeLockedBlock(countLine);
    return 1;
}

void TrackSettingsButtonClick(UINT message, LPARAM lParam) {
    if (g_menuClosedByButton != 1) return;
    g_skipNextOpen = message == WM_MOUSEACTIVATE && HIWORD(lParam) == WM_LBUTTONDOWN ? 1 : 0;
    g_menuClosedByButton = 0;
}

int MeasureSettingsMenuItem(HWND page, MEASUREITEMSTRUCT* item) {
    if (item == nullptr || !IsSettingsMenuId(item->itemID)) return 0;
    HDC dc = GetDC(page);
    if (dc == nullptr) return 0;
    const int height = -(GetDeviceCaps(dc, LOGPIXELSY) * 9 / 72);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_MODERN | VARIABLE_PITCH, kMenuFace);
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    LPCWSTR text = ItemText(item->itemData);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    item->itemWidth = UINT(extent.cx) + kItemExtraWidth;
    item->itemHeight = kItemHeight;
    if (old != nullptr) SelectObject(dc, old);
    if (font != nullptr) DeleteObject(font);
    ReleaseDC(page, dc);
    return 1;
}

int DrawSettingsMenuItem(DRAWITEMSTRUCT* item) {
    if (item == nullptr || !IsSettingsMenuId(item->itemID)) return 0;
    auto* bitmap = static_cast<BITMAP*>(AllocLockedBlock(sizeof(BITMAP)));
    auto* metrics = static_cast<TEXTMETRICW*>(AllocLockedBlock(sizeof(TEXTMETRICW)));
    if (bitmap == nullptr || metrics == nullptr) {
        FreeLockedBlock(bitmap);
        FreeLockedBlock(metrics);
        return 0;
    }
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    LPCWSTR text = ItemText(item->itemData);
    GetTextMetricsW(dc, metrics);
    const int textY = r.top + (r.bottom - r.top - metrics->tmHeight) / 2;
    if (IsSettingsMenuLabelId(item->itemID)) {
        TextOutW(dc, r.left + kBitmapIndent, textY, text, lstrlenW(text));
    } else {
        const bool selected = (item->itemState & ODS_SELECTED) != 0;
        const COLORREF textColour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        const COLORREF background = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU);
        HBRUSH brush = CreateSolidBrush(background);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(dc, textColour);
        TextOutW(dc, r.left + kTextIndent, textY, text, lstrlenW(text));
        BlitMasked(dc, r.left + kBitmapIndent, r.top, r.bottom, BitmapOf(item->itemID));
        SetBkMode(dc, oldMode);
        SetTextColor(dc, oldColour);
    }
    FreeLockedBlock(bitmap);
    FreeLockedBlock(metrics);
    return 1;
}

int RecallEntryFromMenu(HWND page, UI_CONTEXT* context, UINT id) {
    SETTINGS_LIBRARY* library = OpenSettingsLibraryWithSettings(page, context);
    if (library == nullptr) return 0;
    // Without the recall options nothing could be applied: said, as the
    // recall dialog says it.
    BYTE* options = CreateRecallOptions();
    if (options == nullptr) {
        CloseSettingsLibrary(library);
        ShowNotEnoughMemory(page);
        return 0;
    }
    const UINT command = LOWORD(id);
    int position = kLibraryMaxEntries;
    if (command >= kMenuStandardEntry && command < kMenuUserEntry)
        position = int(command - kMenuStandardEntry);
    else if (command >= kMenuUserEntry && command <= kMenuLastEntry)
        position = int(command - kMenuUserEntry);
    int result = 0;
    if (position < kLibraryMaxEntries) {
        GetRecallOptions(options, context);
        result = ApplyLibraryEntry(library, position, context, options);
    }
    FreeRecallOptions(options);
    CloseSettingsLibrary(library);
    return result;
}

void WarnLibraryFull(HWND window) {
    WCHAR text[1025];
    wsprintfW(text, GetResString(21010), kLibraryMaxEntries);
    text[511] = 0; // the warning's text holds 512 characters
    MessageBoxW(window, text, GetResString(21103), MB_OK | MB_ICONWARNING);
}
