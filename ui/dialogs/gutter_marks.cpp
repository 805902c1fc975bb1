// The mark step of the binding margin dialog, which the constraint engine
// also reaches through MarkControlChanged: the bit of the changed control in
// the dialog's update mask, then the refresh.
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/gutter_controls.h"

using namespace gutter;

LONG MarkGutterChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* context = GutterDialogContext(dialog);
    if (context == nullptr) return 0;
    DWORD bit = 0;
    switch (control) {
    case kShiftRadio:
    case kReduceRadio:
        bit = kMaskMode;
        break;
    case kPositionCombo:
        bit = kMaskPosition;
        break;
    case kFrontBox:
        bit = kMaskFront;
        break;
    case kBackBox:
        bit = kMaskBack;
        break;
    case kEqualCheck:
        bit = kMaskEqual;
        break;
    default:
        return 1;
    }
    context->DetailDialogs.gutterMask = bit;
    RefreshGutterControls(dialog);
    return 1;
}
