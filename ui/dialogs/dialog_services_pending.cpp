// TEMPORARY: the one-shot insert-sheet notice of the constraint engine is
// not in this tree yet; its owner's definition replaces this weak one, which
// shows nothing.
#include "ui/dialogs/dialog_services.h"

#define PENDING __attribute__((weak))

PENDING void ShowInsertSheetConflicts(HWND, UI_CONTEXT*) {}
