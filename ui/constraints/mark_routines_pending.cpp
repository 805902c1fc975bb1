// TEMPORARY placeholders for the mark routines of the pages and detail
// dialogs that own features, which are not in this tree yet. They are weak,
// so the pages' and dialogs' own definitions replace them at link time;
// delete each one when its owner defines it. Until then a control change is
// marked nowhere: nothing is refreshed and the result is 0, the result of a
// window that holds no dialog block.
#include "ui/constraints/feature_registry.h"

#define PENDING __attribute__((weak))

PENDING LONG FormPageMarkChanged(HWND, WORD, SHORT) {
    return 0;
}
PENDING LONG DeviceOptionsMarkChanged(HWND, WORD, SHORT) {
    return 0;
}
