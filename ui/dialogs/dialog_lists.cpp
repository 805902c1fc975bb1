#include "ui/dialogs/dialog_lists.h"

#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/pages/dialog_helpers.h"

void FillOptionCombo(HWND combo, UI_CONTEXT* context, OPTION_LIST* list, WORD feature, SHORT* rowValues,
                     SHORT excludedValue) {
    if (list == nullptr) return;
    BindFeatureRegistry(context);
    for (WORD row = 0; row < list->count; ++row) {
        OPTION_ITEM& item = list->items[row];
        item.index = row;
        item.state = OPTION_STATE_SELECTABLE;
        if (rowValues != nullptr) rowValues[row] = item.value;
        EvaluateOptionRow(context, feature, row);
        if (item.value == excludedValue) item.state = OPTION_STATE_EXCLUDED;
        if (item.state == OPTION_STATE_EXCLUDED) item.index = 0xFFFF;
    }
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (WORD row = 0; row < list->count; ++row)
        if (list->items[row].state == OPTION_STATE_SELECTABLE)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->items[row].name));
    if (OptionIndexOfValue(list, list->current) == 0xFFFF) list->current = list->defaultValue;
    // The row is found by its text, so that a sorted combo box selects it too.
    const WORD row = RowIndexOfValue(list, list->current);
    if (row == 0xFFFF || list->items[row].state != OPTION_STATE_SELECTABLE) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    list->currentIndex = row;
    const LRESULT at =
        SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(list->items[row].name));
    SendMessageW(combo, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
}

SHORT* AllocRowValues(WORD rows) {
    HGLOBAL memory = GlobalAlloc(GHND, (rows > 0 ? rows : 1) * sizeof(SHORT));
    return memory != nullptr ? static_cast<SHORT*>(GlobalLock(memory)) : nullptr;
}

void FreeRowValues(SHORT* values) {
    if (values == nullptr) return;
    HGLOBAL memory = GlobalHandle(values);
    GlobalUnlock(memory);
    GlobalFree(memory);
}
