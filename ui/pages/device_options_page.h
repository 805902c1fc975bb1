// The device options page's operations beside its page procedure (pages.h).
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"

struct UI_CONTEXT;

// The page's block with the rows' values of its 18 lists; null when memory
// runs out (nothing is kept then).
void* CreateDeviceOptionsBlock(HWND page, UI_CONTEXT* context);
void FreeDeviceOptionsBlock(HWND page);
// The control's bit of the page's refresh mask; 0 when it has none.
DWORD GetDeviceRefreshBit(WORD control);
// Re-evaluates the list's rows and fills the combo box with the selectable
// ones; a current value no longer offered falls back to the default.
void FillDeviceOptionCombo(HWND page, WORD control, OPTION_LIST* list);
// Fills the lists whose bits the refresh mask holds, clearing each.
void RefreshDeviceOptions(HWND page, UI_CONTEXT* context);
// The installed options and the page language become applied, then the
// single commit of all settings.
void CommitDeviceOptions(UI_CONTEXT* context);
// Publishes the directory service's stapling and duplex values of the
// installed options on screen: ERROR_SUCCESS, or the error of the write
// that failed (the later one is then not made).
DWORD WriteDirectoryServiceValues(UI_CONTEXT* context);
