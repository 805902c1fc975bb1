// TEMPORARY placeholders for the user paper sizes of the user paper sizes
// dialog, which are not in this tree yet. They are weak, so that dialog's own
// definitions replace them at link time; delete each one when it is defined
// there. They answer as for a context without user-paper block, which is
// every context while the stored user paper sizes are switched off: no
// name (the text stays untouched), no measures and no unit.
#include "ui/constraints/paper_table.h"

#define PENDING __attribute__((weak))

PENDING UINT GetUserPaperName(UI_CONTEXT*, int, LPWSTR) {
    return 0;
}
PENDING LONG GetUserPaperDimension(UI_CONTEXT*, int, LPCWSTR) {
    return 0;
}
PENDING int GetUserPaperUnit(UI_CONTEXT*, int) {
    return 0;
}

// Unit 1: whole tenths of a millimetre (truncated), then up to the next
// whole millimetre; any other unit: the value unchanged.
PENDING DWORD ConvertStoredToUnit(int unit, DWORD value) {
    return unit == 1 ? (value * 1000 / 3937 + 9) / 10 : value;
}
