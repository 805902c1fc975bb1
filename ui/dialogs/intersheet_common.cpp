// What the inserted-sheet and cover-insertion dialogs share: their state in
// the context, the option combo refill, the list-name group box and help.
#include "settings/res_library.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

static_assert(sizeof(UI_CONTEXT::WorkArea) >= sizeof(INTERSHEET_DIALOG_STATE));

INTERSHEET_DIALOG_STATE* InterSheetDialogState(UI_CONTEXT* context) {
    if (context == nullptr) return nullptr;
    BYTE* end = context->WorkArea + sizeof(context->WorkArea);
    return reinterpret_cast<INTERSHEET_DIALOG_STATE*>(end - sizeof(INTERSHEET_DIALOG_STATE));
}

INTERSHEET_EDIT* InterSheetEdit(UI_CONTEXT* context) {
    if (context == nullptr) return nullptr;
    return reinterpret_cast<INTERSHEET_EDIT*>(context->lpInterSheetEdit);
}

void EvaluateDialogOptionRows(UI_CONTEXT* context, WORD control, OPTION_LIST* list, SHORT maxValue) {
    if (list == nullptr || context == nullptr) return;
    BindFeatureRegistry(context);
    for (WORD i = 0; i < list->count; ++i) {
        list->items[i].index = i;
        list->items[i].state = OPTION_STATE_SELECTABLE;
        EvaluateOptionRow(context, control, i);
        if (list->items[i].value > maxValue) list->items[i].state = OPTION_STATE_EXCLUDED;
        if (list->items[i].state == OPTION_STATE_EXCLUDED) list->items[i].index = 0xFFFF;
    }
}

void RefillOptionCombo(HWND dialog, WORD control, OPTION_LIST* list, UI_CONTEXT* context,
                       bool firstSelectable, SHORT maxValue) {
    if (list == nullptr || context == nullptr) return;
    const WORD remembered = RowIndexOfValue(list, list->defaultValue);
    EvaluateDialogOptionRows(context, control, list, maxValue);
    HWND combo = GetDlgItem(dialog, control);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (WORD i = 0; i < list->count; ++i)
        if (list->items[i].state == OPTION_STATE_SELECTABLE)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(list->items[i].name));
    WORD position = OptionIndexOfValue(list, list->current);
    if (position != 0xFFFF) {
        list->currentIndex = RowIndexOfValue(list, list->current);
        SendMessageW(combo, CB_SETCURSEL, position, 0);
        return;
    }
    if (firstSelectable) {
        for (WORD i = 0; i < list->count; ++i) {
            if (list->items[i].state != OPTION_STATE_SELECTABLE) continue;
            list->current = list->items[i].value;
            list->currentIndex = i;
            SendMessageW(combo, CB_SETCURSEL, 0, 0);
            return;
        }
    }
    list->current = list->defaultValue;
    list->currentIndex = remembered;
    SendMessageW(combo, CB_SETCURSEL, remembered, 0);
}

void SetListGroupText(HWND dialog, WORD control, UI_CONTEXT* context) {
    WCHAR text[160] = {};
    lstrcpynW(text, GetResString(20158), 80);
    const OPTION_LIST* lists = context != nullptr ? context->lpInterSheetList : nullptr;
    if (lists != nullptr) {
        const WORD row = RowIndexOfValue(lists, lists->current);
        if (row != 0xFFFF) lstrcatW(text, lists->items[row].name);
    }
    SetDlgItemTextW(dialog, control, text);
}

INT_PTR RunSheetDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                       const SHEET_DIALOG_STEPS& steps) {
    switch (message) {
    case WM_INITDIALOG:
        steps.init(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        steps.command(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_DRAWITEM:
        if (steps.drawItem == nullptr) return 0;
        steps.drawItem(dialog, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam) ? 1 : 0;
    }
}

bool TakeComboSelection(HWND dialog, WORD control, OPTION_LIST* list) {
    if (list == nullptr) return false;
    const WORD row = FindComboSelectionInOptions(GetDlgItem(dialog, control), list);
    if (row == 0xFFFF) return false;
    list->currentIndex = row;
    list->current = list->items[row].value;
    return true;
}

void SetOptionValue(OPTION_LIST* list, SHORT value) {
    if (list == nullptr) return;
    list->current = value;
    list->currentIndex = RowIndexOfValue(list, value);
}

INTERSHEET_LIST* CurrentInterSheetList(UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr || context->pBlockSet->interSheet == nullptr)
        return nullptr;
    INTERSHEET_LIST* lists = context->pBlockSet->interSheet->lists;
    const int number = context->InterSheetListData_nCurrent;
    if (lists == nullptr || number < 1 || number > kInterSheetListCount) return nullptr;
    return &lists[number - 1];
}
