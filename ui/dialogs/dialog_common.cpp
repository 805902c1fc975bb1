// What the detail dialogs share: formatted resource texts (their key
// filters: edit_filters.cpp; their help: page_help.h).
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstdarg>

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
