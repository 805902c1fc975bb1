// Pieces of the DEVMODE code shared between its source files.
#pragma once

#include "settings/drv_devmode.h"

// The public stamp with the given dmFields.
BYTE* StampPublicDevmode(DRV_DEVMODE* dm, LPCWSTR deviceName, DWORD fields);

// Fills the record with the driver defaults, stamping it with the
// user-interface or the rendering variant of the public stamp.
void BuildDefaultDevmode(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, bool renderVariant);

// Per-printer state of the current user that the user-interface variants
// consult: 1 when the process was started from "EXCEL.EXE" (the window is
// ignored), and the printer's BookMode "Status" (0 when unset; the key is
// created, or reset when its "Version" differs from 0x8404 on the low 14
// bits, with Status 0, Resolution 600 and Version 0x8404).
BOOL IsHostExcel(HWND ignored);
DWORD GetBookModeStatus(LPCWSTR printerName);

// The size (thousandths of an inch) of user paper n (1..10): the built-in
// size, replaced by the stored one while the user-paper feature is on
// (returns 1 then, else 0). Outputs may be null; the name only with a
// nonzero size in bytes.
BOOL GetUserPaper(HANDLE printer, LPVOID ignored, int n, LONG* width, LONG* length, LPWSTR name,
                  DWORD nameBytes);
