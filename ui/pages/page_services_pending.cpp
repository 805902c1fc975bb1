// Placeholders for the settings-library and detail-dialog routines the pages
// call, until their own definitions join the library. Each is weak, so the
// real one wins at link time; delete each one when it is defined. Until then
// the settings menu shows nothing, no entry is recalled, the library dialogs
// end at once as cancelled and the cover insertion is left as it is.
#include "ui/pages/page_services.h"

#define PENDING __attribute__((weak))

PENDING void ResetCoverInsertPages(UI_CONTEXT*) {}
