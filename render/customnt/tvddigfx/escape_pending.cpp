// TEMPORARY placeholders for the escape families whose handlers are not in
// this tree yet: the fax job and cover-page family (0x6FFFFE00-0x6FFFFE1D)
// and the inserted-sheet, sheet-plan and tab-content family
// (0x6FFFFD00-0x6FFFFD13). Each answers "not my code" for every call, so the
// chain goes on and such a code ends with result 0, as an unknown code does.
// They are weak: the owner's real definition replaces each at link time.
// Delete this file once both are defined.
#include "render/customnt/tvddigfx/escapes.h"

#define PENDING __attribute__((weak))

PENDING ULONG HandleFaxEscapes(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return ESCAPE_NOT_MINE;
}

PENDING ULONG HandleSheetEscapes(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return ESCAPE_NOT_MINE;
}
