// What the resolution cycle calls of the pages and detail dialogs: the copies
// check of the Setup page, the zoom and layout geometry (zoom_geometry.h),
// the binding-margin limits and names, the user-size range check and the
// preview invalidators (pictures.h).
#pragma once

#include <w32/windows.h>

#include "ui/pages/zoom_geometry.h"
#include "ui/pictures/pictures.h"

struct UI_CONTEXT;

// Copies brought into its range (fixZero: 0 becomes 1) and shown.
void ValidateCopies(HWND window, UI_CONTEXT* context, int fixZero);

// The binding-margin limits of the current settings; each out pointer may be
// null. Flags: 0x10/0x20 a margin's range collapsed, 0x100/0x200 a margin
// clamped, 0x400 the back margin set to the front one; 0 unless the margin
// mode is 2 with a binding margin in force.
DWORD ComputeGutterLimits(UI_CONTEXT* context, SHORT* frontMaximum, SHORT* frontMinimum, SHORT* backMaximum,
                          SHORT* backMinimum, SHORT* frontMargin, SHORT* backMargin);
// Re-labels the binding-position rows (mode 1: with their margins).
void LoadBindingPositionNames(HWND window, UI_CONTEXT* context, int mode);
// 1 when the output paper is no user size or lies within the user-size
// limits, else 0.
LONG IsUserPaperInRange(HWND window, UI_CONTEXT* context);

