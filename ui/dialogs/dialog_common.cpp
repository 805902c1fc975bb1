// What the detail dialogs share: context help and formatted resource texts
// (their key filters: edit_filters.cpp).
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstdarg>

void ShowDialogHelp(HWND window, UINT command) {
    WCHAR path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    lstrcatW(path, u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp");
    ShowHelp(window, path, command, reinterpret_cast<ULONG_PTR>(g_helpIdTable));
}

INT_PTR AnswerDialogHelp(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_HELP) {
        const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
        ShowDialogHelp(info != nullptr ? static_cast<HWND>(info->hItemHandle) : dialog, HELP_WM_HELP);
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        ShowDialogHelp(dialog, HELP_CONTEXTMENU);
        return TRUE;
    }
    return FALSE;
}

namespace {

constexpr WORD kOutputPaperFeature = 114;
constexpr SHORT kSameAsOriginal = 257;

void EvaluateOutputPaper(HWND dialog, UI_CONTEXT* context) {
    EvaluateControlEnableRules(dialog, context);
    EvaluateOptionList(context, kOutputPaperFeature);
}

} // namespace

SHORT BeginOutputPaperTrial(UI_CONTEXT* context) {
    BindFeatureRegistry(context);
    const SHORT paper = context->lpOutputPaper->current;
    if (paper == kSameAsOriginal) context->lpOutputPaper->current = context->lpMediaSize->current;
    return paper;
}

bool OutputPaperSelectable(HWND dialog, UI_CONTEXT* context) {
    EvaluateOutputPaper(dialog, context);
    const OPTION_LIST* list = context->lpOutputPaper;
    const WORD row = RowIndexOfValue(list, list->current);
    return row == 0xFFFF || list->items[row].state != OPTION_STATE_EXCLUDED;
}

void EndOutputPaperTrial(HWND dialog, UI_CONTEXT* context, SHORT paper) {
    context->lpOutputPaper->current = paper;
    EvaluateOutputPaper(dialog, context);
}

void FormatResText(LPWSTR out, UINT id, ...) {
    va_list args;
    va_start(args, id);
    // wvsprintfW writes at most 1024 characters.
    wvsprintfW(out, GetResString(id), args);
    va_end(args);
}
