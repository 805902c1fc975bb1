// Services the property-sheet set-up calls at sheet creation that belong to
// the settings pages and the constraint engine.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// The margins of a user-defined size from the printable area of the selected
// tray; feature 111 (document size) or 114 (output paper).
void ComputeUserSizeMargins(UI_CONTEXT* context, WORD feature, SHORT paperCode);
// The resolution at sheet creation, its result kept for the first page
// that shows it.
void ResolveAtSheetCreation(HWND window, UI_CONTEXT* context);
// The per-user outcome (0-5) of comparing the Windows user with the stored
// one; the current user is stored into the context.
WORD CheckSettingsUser(UI_CONTEXT* context);
// Clears the private job fields when the stored outcome says another user.
void ResetPrivateJobFieldsForUser(HWND window, UI_CONTEXT* context);
// The part of a new sheet's start state that the rules see, with no window:
// for a document sheet a fax output turned into printer output when the
// printer has no fax unit (PrintFaxWithoutFaxUnit); the output paper and
// zoom check of the last apply, the user paper sizes, the enable rules and
// option lists evaluated and, for a document sheet, the creation resolution
// run (its result kept in the context's pDeferredResolution, its notice not
// shown). 1 when the fax output was turned into printer output (nothing is
// shown of that either), else 0.
int StartSheetContext(UI_CONTEXT* context, BOOL deviceSheet);
