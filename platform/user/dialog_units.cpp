// The system font's dialog base units.
#include <w32/user.h>

W32API LONG WINAPI GetDialogBaseUnits(void) {
    // The average character cell of the machine's one system font.
    return MAKELONG(6, 13);
}
