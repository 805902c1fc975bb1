// Routines of neighbouring parts of the library that the detail dialogs call:
// the binding-margin notice of the constraint engine and the clock text of the
// fax details dialog.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// The one-shot notice of the binding margin dialog: while the context's
// notice flag is set it is cleared and the adjusted margins are shown.
void ShowBindingMarginAdjusted(HWND dialog, UI_CONTEXT* context);

// The local time as "%02d:%02d" into text, its hour and minute into the outs;
// the characters written, 0 for a null text. Callers pass 0 as reserved.
int FormatCurrentTime(int reserved, LPWSTR text, WORD* hour, WORD* minute);
