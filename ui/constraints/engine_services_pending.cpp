// TEMPORARY placeholders for the services of the pages and detail dialogs
// that the resolution cycle calls, which are not in this tree yet. They are
// weak, so the owners' definitions replace them; delete each one when its
// owner defines it (a weak definition here would otherwise satisfy a program
// that links the owner's archive member by member). The invalidators redraw
// the whole control.
#include "ui/constraints/engine_services.h"

#define PENDING __attribute__((weak))


namespace {
void InvalidateControl(HWND window, int control) {
    if (HWND item = GetDlgItem(window, control)) InvalidateRect(item, nullptr, FALSE);
}
} // namespace

PENDING void InvalidatePreviewFrame(HWND window, int control, UI_CONTEXT*) {
    InvalidateControl(window, control);
}
PENDING void InvalidateOutputPageParts(HWND window, int control, UI_CONTEXT*) {
    InvalidateControl(window, control);
}
PENDING void InvalidateDevicePictureArea(HWND window, int control, UI_CONTEXT*) {
    InvalidateControl(window, control);
}
PENDING void InvalidateStatusIcons(HWND window, int control, UI_CONTEXT*) {
    InvalidateControl(window, control);
}
