// TEMPORARY placeholders for the conflict notices, which are not in this tree
// yet. They are weak, so the notices' own definitions replace them at link
// time; delete each one when it is defined. Until then no box is shown, and
// each does what its notice does when it cannot build its text: it reverts
// where the notice reverts, clears a cover check box where that notice
// clears it, and otherwise lets the report apply the result.
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/notices.h"
#include "ui/constraints/resolution.h"

#define PENDING __attribute__((weak))

PENDING void ShowResolutionNotSettled(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST*) {
    RevertResolution(window, context, request);
}

PENDING void ShowForcedChangeNotice(HWND window, UI_CONTEXT* context, SHORT, CHANGE_REQUEST* request,
                                    CHANGE_LIST* list) {
    if (list->resultKind == kResultGraphicsModeRule) RevertResolution(window, context, request);
}

PENDING void ShowBlockedChangeNotice(HWND window, UI_CONTEXT* context, SHORT, CHANGE_REQUEST* request,
                                     CHANGE_LIST*) {
    RevertResolution(window, context, request);
}

PENDING void ShowFeatureUnavailableAndClear(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST*,
                                            CHANGE_LIST*) {
    BindFeatureRegistry(context);
    SetFeatureValue(static_cast<WORD>(control), 0);
    EvaluateControlEnableRules(window, context);
    ApplyControlEnableState(window, context);
    InvalidatePreviews(window, context, nullptr, nullptr);
    if (GetFeatureDialog(static_cast<WORD>(control)) == static_cast<WORD>(context->wSubDialogId))
        MarkControlChanged(window, static_cast<WORD>(control), 0);
}

PENDING void ShowFeatureUnavailable(HWND window, UI_CONTEXT* context, SHORT, CHANGE_REQUEST* request,
                                    CHANGE_LIST*) {
    RevertResolution(window, context, request);
}

PENDING LONG ShowRadioChangeNotice(HWND, UI_CONTEXT*, SHORT, CHANGE_REQUEST*, CHANGE_LIST*) {
    return 1;
}

PENDING LONG ShowBindingDialogChanges(HWND, UI_CONTEXT*, SHORT, CHANGE_REQUEST*, CHANGE_LIST*) {
    return 1;
}

PENDING LONG AskApplyChanges(HWND, UI_CONTEXT*, SHORT, CHANGE_REQUEST*, CHANGE_LIST*) {
    return 1;
}

PENDING LONG AskApplyUserSizeChanges(HWND, UI_CONTEXT*, SHORT, CHANGE_REQUEST*, CHANGE_LIST*) {
    return 1;
}

PENDING void ShowRecallNotice(HWND, UI_CONTEXT*, CHANGE_REQUEST*, CHANGE_LIST*) {}

PENDING void ShowCreationResolution(HWND, UI_CONTEXT*, CHANGE_REQUEST*, CHANGE_LIST*) {}
