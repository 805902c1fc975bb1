// The mark step of the binding margin dialog, which the constraint engine
// also reaches through MarkControlChanged: the bit of the changed control in
// the dialog's update mask, then the refresh.
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"

namespace {

enum : WORD {
    kShiftRadio = 2301,
    kReduceRadio = 2302,
    kPositionCombo = 2304,
    kFrontBox = 2306,
    kBackBox = 2310,
    kEqualCheck = 2315,
};

} // namespace

LONG MarkGutterChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* context = GutterDialogContext(dialog);
    if (context == nullptr) return 0;
    DWORD bit = 0;
    switch (control) {
    case kShiftRadio:
    case kReduceRadio:
        bit = 0x01;
        break;
    case kPositionCombo:
        bit = 0x02;
        break;
    case kFrontBox:
        bit = 0x04;
        break;
    case kBackBox:
        bit = 0x08;
        break;
    case kEqualCheck:
        bit = 0x10;
        break;
    default:
        return 1;
    }
    context->DetailDialogs.gutterMask = bit;
    RefreshGutterControls(dialog);
    return 1;
}
