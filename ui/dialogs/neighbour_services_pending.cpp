// TEMPORARY placeholders for the neighbouring routines of neighbour_services.h
// that are not in this tree yet. They are weak, so their owners' definitions
// replace them at link time; delete each one when its owner defines it. Until
// then no notice is shown and the clock text is empty.
#include "ui/dialogs/neighbour_services.h"

#define PENDING __attribute__((weak))

PENDING int FormatCurrentTime(int, LPWSTR text, WORD*, WORD*) {
    if (text != nullptr) text[0] = 0;
    return 0;
}
