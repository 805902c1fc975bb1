// The mark step of the booklet dialog, which the constraint engine also
// reaches through MarkControlChanged.
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"

LONG MarkBookletChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* context = BookletDialogContext(dialog);
    if (context == nullptr) return 0;
    if (control != 2761 && control != 2762) return 1;
    context->DetailDialogs.bookletMask = 0x01;
    RefreshBookletControls(dialog);
    return 1;
}
