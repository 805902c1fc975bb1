// Pieces of the DEVMODE code shared between its source files.
#pragma once

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"

// The public stamp with the given dmFields.
BYTE* StampPublicDevmode(DRV_DEVMODE* dm, LPCWSTR deviceName, DWORD fields);

// Fills the record with the driver defaults, stamping it with the
// user-interface or the rendering variant of the public stamp.
void BuildDefaultDevmode(OPTION_LIB lib, DRV_DEVMODE* dm, LPCWSTR deviceName, bool renderVariant);
