// The entries of a context's user-paper block: name, width, length and unit
// of user size n + 1 (n 0 to 9), and the stored measure in a unit. Without a
// block (the feature is switched off) the getters give 0 and leave their
// outputs alone, and the setters change nothing.
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/user_papers.h"
#include "ui/constraints/paper_table.h"
#include "ui/dialogs/detail_dialogs.h"

namespace {

UDPAPER_ENTRY* Entry(UI_CONTEXT* context, int n) {
    if (context == nullptr || context->pBlockSet == nullptr || context->pBlockSet->userPaper == nullptr)
        return nullptr;
    if (n < 0 || n >= USER_PAPER_COUNT) return nullptr;
    return &context->pBlockSet->userPaper->entries[n];
}

} // namespace

UINT GetUserPaperName(UI_CONTEXT* context, int n, LPWSTR text) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    if (entry == nullptr || text == nullptr) return 0;
    WCHAR name[USER_PAPER_NAME_CHARS + 1] = {};
    lstrcpynW(name, entry->name, USER_PAPER_NAME_CHARS + 1);
    lstrcpyW(text, name);
    return UINT(lstrlenW(name) + 1);
}

UINT SetUserPaperName(UI_CONTEXT* context, int n, LPCWSTR text) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    if (entry == nullptr || text == nullptr) return 0;
    lstrcpynW(entry->name, text, USER_PAPER_NAME_CHARS);
    return 1;
}

LONG GetUserPaperDimension(UI_CONTEXT* context, int n, LPCWSTR key) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    if (entry == nullptr || key == nullptr) return 0;
    if (lstrcmpW(key, kUserPaperWidthKey) == 0) return entry->width;
    if (lstrcmpW(key, kUserPaperLengthKey) == 0) return entry->length;
    return 0;
}

LONG SetUserPaperDimension(UI_CONTEXT* context, int n, LPCWSTR key, LONG value) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    if (entry == nullptr || key == nullptr) return 0;
    if (lstrcmpW(key, kUserPaperWidthKey) == 0) {
        entry->width = value;
        return 1;
    }
    if (lstrcmpW(key, kUserPaperLengthKey) == 0) {
        entry->length = value;
        return 1;
    }
    return 0;
}

int GetUserPaperUnit(UI_CONTEXT* context, int n) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    return entry != nullptr ? entry->unit : 0;
}

int SetUserPaperUnit(UI_CONTEXT* context, int n, int unit) {
    UDPAPER_ENTRY* entry = Entry(context, n);
    if (entry == nullptr || (unit != 1 && unit != 2)) return 0;
    entry->unit = SHORT(unit);
    return 1;
}

DWORD ConvertStoredToUnit(int unit, DWORD value) {
    return unit == 1 ? (value * 1000 / 3937 + 9) / 10 : value;
}
