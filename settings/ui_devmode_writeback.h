// Writing a UI context back into a DRV_DEVMODE when a property sheet ends
// with a result: the committed value of every parameter goes to its DEVMODE
// field, and the paper size, covers, overlay form, watermark, duplex and
// resolution fields are derived from the settings.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

// Fills `devmode` in place from the committed values of the context. Only the
// fields that the parameters and the derived settings name are written; the
// header, the identity fields and every other byte keep what they held. Side
// effects: the printer's BookMode status is written and the fax recipients
// go into the phone-list file (the DEVMODE's PhoneListId). The context is not
// changed. 1 when done; 0 for a null context or DEVMODE, and when the fax
// recipients could not be written into their phone-list file: every other
// field is written then, the DEVMODE keeps its old phone list, id and
// recipient count, and the last error says why (ERROR_NOT_ENOUGH_MEMORY
// when memory ran out). With a printer name, the resolution the spreadsheet
// host prints with is kept for that printer too (the fax quality for a fax,
// else 600), before the recipients are written: a failed write of it ends
// the call there with 0 and kPhoneListRingError (the settings could not be
// written), nothing of the phone list written.
int WriteContextToDevmode(UI_CONTEXT* context, DRV_DEVMODE* devmode, OPTION_LIB lib,
                          LPCWSTR bookModePrinter = nullptr);

// Width and length in 0.01 mm of a code of paper list 0: the first item with
// that code, else item 0; 0 by 0 without an OPTION_LIB. Each out may be
// null.
void GetPaperSizeByCode(OPTION_LIB lib, SHORT code, LONG* width, LONG* length);
