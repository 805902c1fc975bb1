// The phone-list temporary file: the fax recipients of a DEVMODE, which do
// not fit into it, lie in a file of the user's temporary directory named by
// the DEVMODE's phone-list id ("vpb" and the id in hexadecimal). The file is
// one PHONEBOOK_BLOCK. A ring of the last ten ids under the printer key
// ("TempPlistID") deletes the file of an id that falls out of it.
#pragma once

#include <w32/windows.h>

#include <vector>

#include "settings/option_lists.h"

struct UI_CONTEXT;
struct DRV_DEVMODE;

#define PHONE_LIST_PREFIX u"vpb"
#define PHONE_LIST_RING_KEY u"TempPlistID"
constexpr DWORD kPhoneListRingSize = 10;
constexpr DWORD kPhoneListFileBytes = 18004;
// The last error of a save whose ring could not be read or written
// (ERROR_REGISTRY_IO_FAILED).
constexpr DWORD kPhoneListRingError = 1016;
// Option lists of the recipients' check values: ECM, overseas, V.34.
constexpr SHORT kRecipientEcmList = 69;
constexpr SHORT kRecipientOverseasList = 70;
constexpr SHORT kRecipientV34List = 183;

// The file name of a phone-list id (MAX_PATH characters), built the way
// GetTempFileNameW builds it in the temporary directory. 0 for an id whose
// low 16 bits are 0 (no file can carry it), else the id's number.
UINT BuildPhoneListFileName(DWORD id, LPWSTR name);

// Fills the context's recipients from the file named by the DEVMODE's id
// (nothing for id 0). A file that is not there clears the DEVMODE's id and
// recipient count. A list that cannot be read (no memory for it, its file
// held by another program or failing to read) leaves the DEVMODE as it is,
// the context without recipients and kUnreadRecipients set in its
// lStoreUnread (and kUnreadRecipientsMemory when memory ran out). The count is bounded to
// 0..100 and to the complete rows the file holds. The file stays in place.
void LoadRecipientTempFile(OPTION_LIB lib, UI_CONTEXT* context, DRV_DEVMODE* devmode);
// Writes the context's recipients into the file of the DEVMODE's id (a new
// file for id 0, and for the list of a stored default, which the sheet
// leaves to the printer) and records the id in the ring; with no recipients
// deletes the file of the id (never a stored default's) and clears it. The
// new list is written beside the old one and replaces it only when whole.
// 1 when the whole block was written or there was nothing to write; 0 on
// failure, with the reason as the last error (kPhoneListRingError: the ring
// could not be read or written): the old list, the ring and the DEVMODE's id
// are then as they were, and no new list is left. The new
// list's number is recorded under the ring's key before its file is made and
// until the list is in place, so that a save killed part-way leaves nothing
// that the next save or document does not delete.
int SaveRecipientTempFile(UI_CONTEXT* context, DRV_DEVMODE* devmode);
// Deletes the files of the lists that saves of the printer recorded as being
// written and left unfinished (their program was killed), with their
// records. A list the ring records or a stored default names is in place
// and stays (only its record goes); a list whose writer still holds it open
// stays with its record. Records that cannot be listed (a failed read) are
// left, with their files, for the next clean-up.
void DeleteUnfinishedPhoneLists(HANDLE printer, LPCWSTR printerName);
// Whether a stored default of a printer of the machine (its default
// DEVMODE, PRINTER_INFO level 8, or the user's, level 9) is a DEVMODE of this
// driver naming the phone list of `id` (compared on the low 16 bits). Such a
// list belongs to that printer, whichever printer's sheet wrote it: every
// document printed with that default faxes to it. A default that cannot be
// read, or printers that cannot be listed, count as naming it. `printer` is
// asked alone where the spooler cannot list its printers.
BOOL IsStoredDefaultPhoneList(HANDLE printer, DWORD id);
// Whether the list of `id` is kept beyond the job that reads it: a stored
// default of any printer names it, or the ring of `printerName` or of another
// printer records it (a sheet wrote it, and an application may print its
// DEVMODE again, on any printer). A list nothing keeps is the job's alone.
BOOL IsKeptPhoneList(HANDLE printer, LPCWSTR printerName, DWORD id);
// The printer is being removed: the phone lists its stored defaults name and
// its ring records are deleted, and the ring with them; a list that another
// printer's stored default names or another printer's ring records stays.
void DeletePrinterPhoneLists(HANDLE printer, LPCWSTR printerName);
// Records the id in the ring of the context's printer: 1 when recorded, 0
// when the current slot already holds it (compared on the low 16 bits), -1
// when a value of the ring could not be read or written (the ring is then as
// it was, as far as the registry lets it be put back). The
// file of the id that the chosen slot held before is deleted unless another
// printer's ring records it; a slot that records the list of a stored
// default (of any printer) is passed over and keeps it.
int RecordTempPlistId(UI_CONTEXT* context, DRV_DEVMODE* devmode, DWORD id);
// While a store of the printer key is recorded for the next start to roll
// back (a sheet's blocks with its result), the lists the ring lets go must
// stay: the ring put back names them again. With a place given, the lists a
// ring change of this thread lets go are added there rather than deleted;
// null deletes them at once again.
void HoldReleasedPhoneLists(std::vector<DWORD>* held);
// Deletes the held lists once the record is gone, each unless another
// printer's ring records it.
void ReleaseHeldPhoneLists(LPCWSTR printerName, const std::vector<DWORD>& held);
// A recorded store rolled back: of the lists the ring as it stands records
// (`now`, its slots and its records of lists being written), those the ring
// put back (`kept`) does not name are deleted, unless a stored default of
// any printer names it or another printer's ring records it.
void DeleteListsOutsideRing(HANDLE printer, LPCWSTR printerName, const std::vector<DWORD>& now,
                            const std::vector<DWORD>& kept);
