// The start state of a new sheet's context that the constraint rules see.
#include "settings/drv_devmode.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/table_rules.h"
#include "ui/entry/sheet_services.h"
#include "ui/pages/pages.h"

namespace {

constexpr WORD kFeatureDocumentSize = 111;
constexpr WORD kFeatureOutputPaper = 114;

} // namespace

int StartSheetContext(UI_CONTEXT* context, BOOL deviceSheet) {
    // The rules and the pages see the printer output from the start.
    const int faxPrinted = deviceSheet ? 0 : PrintFaxWithoutFaxUnit(context);
    // The chosen output paper and zoom check saved at the last apply.
    if (context->lpOutputPaper) context->lpOutputPaper->current = context->TVOutputPaperSize;
    context->ZoomCheck.current = context->bZoomFitted;
    LoadUserPaperSizes(context);
    if (context->lpMediaSize && IsUserPaperCode(context->lpMediaSize->current))
        ComputeUserSizeMargins(context, kFeatureDocumentSize, context->lpMediaSize->current);
    if (context->lpOutputPaper && IsUserPaperCode(context->lpOutputPaper->current))
        ComputeUserSizeMargins(context, kFeatureOutputPaper, context->lpOutputPaper->current);
    // A page language or copier hard disk that differs from the value the
    // last apply remembered (the DEVMODE carries it) is marked changed while
    // the start-up evaluation runs. The lists' own applied values are no
    // guide: a new context starts with them equal to the current ones.
    if (context->lpPDLType && context->lpPDLType->current != context->bParam235)
        context->PdlChangeMarker.current = 1;
    if (context->lpCopierHardDisk && context->lpCopierHardDisk->current != context->bParam239)
        context->HardDiskChangeMarker.current = 1;
    BindFeatureRegistry(context);
    EvaluateControlEnableRules(nullptr, context);
    EvaluateAllOptionLists(context);
    if (!deviceSheet) ResolveAtSheetCreation(nullptr, context);
    return faxPrinted;
}
