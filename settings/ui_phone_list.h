// The phone-list temporary file: the fax recipients of a DEVMODE, which do
// not fit into it, lie in a file of the user's temporary directory named by
// the DEVMODE's phone-list id ("vpb" and the id in hexadecimal). The file is
// one PHONEBOOK_BLOCK. A ring of the last ten ids under the printer key
// ("TempPlistID") deletes the file of an id that falls out of it.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

#define PHONE_LIST_PREFIX u"vpb"
#define PHONE_LIST_RING_KEY u"TempPlistID"
constexpr DWORD kPhoneListRingSize = 10;
constexpr DWORD kPhoneListFileBytes = 18004;
// Option lists of the recipients' check values: ECM, overseas, V.34.
constexpr SHORT kRecipientEcmList = 69;
constexpr SHORT kRecipientOverseasList = 70;
constexpr SHORT kRecipientV34List = 183;

// The file name of a phone-list id (MAX_PATH characters), built the way
// GetTempFileNameW builds it in the temporary directory. 0 for an id whose
// low 16 bits are 0 (no file can carry it), else the id's number.
UINT BuildPhoneListFileName(DWORD id, LPWSTR name);

// Fills the context's recipients from the file named by the DEVMODE's id
// (nothing for id 0). A file that cannot be opened clears the DEVMODE's id
// and recipient count. The count is bounded to 0..100 and to the complete
// rows the file holds. The file stays in place.
void LoadRecipientTempFile(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode);
// Writes the context's recipients into the file of the DEVMODE's id (a new
// file for id 0) and records the id in the ring; with no recipients deletes
// the file of the id and clears it. 1 when the whole block was written or
// there was nothing to write; 0 on failure (the DEVMODE's id is then 0 when
// no file could be made).
int SaveRecipientTempFile(UI_CONTEXT* context, DRV_DEVMODE* devmode);
// Records the id in the ring of the context's printer: 1 when recorded, 0
// when the current slot already holds it (compared on the low 16 bits). The
// file of the id that the chosen slot held before is deleted.
int RecordTempPlistId(UI_CONTEXT* context, DRV_DEVMODE* devmode, DWORD id);
