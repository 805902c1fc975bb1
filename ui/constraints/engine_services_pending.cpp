// TEMPORARY placeholders for the services of the pages and detail dialogs
// that the resolution cycle calls, which are not in this tree yet. They are
// weak, so the owners' definitions replace them; delete each one when its
// owner defines it (a weak definition here would otherwise satisfy a program
// that links the owner's archive member by member). Each keeps the settings
// as they are: no copies fix, no binding-margin
// adjustment (flags 0), no names reloaded, and every user size counted as in
// range (no user size can be chosen while the user paper sizes are off). The
// invalidators redraw the whole control.
#include "ui/constraints/engine_services.h"

#define PENDING __attribute__((weak))

PENDING void ValidateCopies(HWND, UI_CONTEXT*, int) {}
PENDING DWORD ComputeGutterLimits(UI_CONTEXT*, SHORT*, SHORT*, SHORT*, SHORT*, SHORT*, SHORT*) {
    return 0;
}
PENDING void LoadBindingPositionNames(HWND, UI_CONTEXT*, int) {}
PENDING LONG IsUserPaperInRange(HWND, UI_CONTEXT*) {
    return 1;
}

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
