// What the conflict notices use of the binding-margin dialog 2300.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Appends the lines of the margins the dialog adjusted to `text` (room for
// 1024 characters); 0 when no margin line was written, else non-zero.
int BuildGutterAdjustedText(HWND dialog, UI_CONTEXT* context, LPWSTR text);
