// Placeholders for the sheet-creation services of the Setup page and the
// constraint engine, which are not in this tree yet. Each is weak: the real
// definition wins. Each leaves the context as the DEVMODE made it: no margins
// are recomputed, no resolution runs, no user comparison is made (outcome 0)
// and no private job field is cleared.
#include "ui/entry/sheet_services.h"

#define PENDING __attribute__((weak))

PENDING void ComputeUserSizeMargins(UI_CONTEXT*, WORD, SHORT) {}
PENDING void ResolveAtSheetCreation(HWND, UI_CONTEXT*) {}
PENDING WORD CheckSettingsUser(UI_CONTEXT*) {
    return 0;
}
PENDING void ResetPrivateJobFieldsForUser(HWND, UI_CONTEXT*) {}
