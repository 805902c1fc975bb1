// Keeping the context's current inserted-sheet list in step with the ten
// named lists of the inserted-sheet block. While the inserted-sheet lists are
// switched off every operation returns at once with its stated result; the
// callers call them unconditionally.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Copies the named list selected by "lpInterSheetList" (lists counted from 1)
// into the current list. 1 when copied; 0 while switched off, without a
// context, without a block or for a selection outside the ten lists.
LONG LoadInsertSheetList(HWND unused, UI_CONTEXT* context);
// Copies the current list back into the named list it was loaded from.
// Results as LoadInsertSheetList.
LONG StoreInsertSheetList(HWND unused, UI_CONTEXT* context);
// Names the rows of the list selector after the ten lists. 1 when named;
// 0 while switched off, without a context or without a block.
LONG LoadInsertSheetListNames(HWND unused, UI_CONTEXT* context);
// Takes over the list names of a stored setting set and reloads the current
// list. 1 while switched off and when done; 0 for a missing context or block.
LONG ReloadInsertSheetLists(UI_CONTEXT* sheet, UI_CONTEXT* stored);
