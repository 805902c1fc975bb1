// The conflict notices: the message boxes through which the resolution cycle
// tells what a resolution changed or why it was refused, and through which
// the user accepts or refuses it. Each notice applies or reverts the result
// where its answer decides (ApplyResolution, RevertResolution).
#pragma once

#include <w32/windows.h>

#include "ui/constraints/change_list.h"

struct UI_CONTEXT;

// Kinds -1 and -2: reverts.
void ShowResolutionNotSettled(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
// Kinds 3 and 4: kind 3 reverts (applies after the binding-margin dialog),
// kind 4 leaves the apply to the report.
void ShowForcedChangeNotice(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                            CHANGE_LIST* list);
// Kind 2: reverts.
void ShowBlockedChangeNotice(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                             CHANGE_LIST* list);
// Kind 5: the cover check box cleared, or the result reverted.
void ShowFeatureUnavailableAndClear(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                                    CHANGE_LIST* list);
void ShowFeatureUnavailable(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                            CHANGE_LIST* list);
// Return 1: the report applies the result.
LONG ShowRadioChangeNotice(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                           CHANGE_LIST* list);
LONG ShowBindingDialogChanges(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                              CHANGE_LIST* list);
// 1: apply; 0: the notice reverted the result.
LONG AskApplyChanges(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                     CHANGE_LIST* list);
LONG AskApplyUserSizeChanges(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                             CHANGE_LIST* list);
// The recall notice (shown when something is worth telling); the report
// applies the result.
void ShowRecallNotice(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
// The kept creation result; nothing is applied or reverted.
void ShowCreationResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
// The one-shot notice of the binding-margin dialog 2300: while the
// context's notice flag (set when the dialog opens) is set, clears it and
// tells which margins the dialog adjusted, if any.
void ShowBindingMarginAdjusted(HWND dialog, UI_CONTEXT* context);
// The one-shot notice of the insert-sheet dialog 2400: while the context's
// notice flag (set when the dialog opens) is set, clears it and, for an
// entry being edited whose settings the opener had to replace, tells which
// settings now hold which values.
void ShowInsertSheetConflicts(HWND dialog, UI_CONTEXT* context);
