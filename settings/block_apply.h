// The apply of the setting blocks as one change of the printer key: a print
// reading the blocks sees them as they were before an apply or as they are
// after it, and an apply that fails midway leaves the old blocks or the new,
// never none. User-interface library only.
#pragma once

#include <w32/windows.h>

#include "settings/printer_state.h"

#include <set>
#include <shared_mutex>
#include <string>

// What one apply wrote below the printer key: key paths relative to it
// ("WaterMark\WMarkListData0") and key path, line feed, value name, all
// folded to lower case as the registry compares names; and how many writes
// failed.
struct BLOCK_WRITE_LOG {
    std::set<std::u16string> keys;
    std::set<std::u16string> values;
    int failures = 0;
};

// What a purge of the printer key leaves: these direct subkeys, and of the
// fax cover-sheet key the records of a fax job's temporary files
// (kTempFileRecordSubkeys, printer_state.h).
inline constexpr const WCHAR* kPurgeKeptSubkeys[] = {u"QR_UIPROFILE", u"BookMode", u"TempPlistID"};

// Taken shared by every read of a block from the registry and exclusively
// by an apply, for all printers of the process.
std::shared_mutex& SettingBlocksLock();

// The log the serializer's writes on this thread go to (null: none).
void SetBlockWriteLog(BLOCK_WRITE_LOG* log);
BLOCK_WRITE_LOG* CurrentBlockWriteLog();
// Records a key or a value written (valueName null for a key), or a failed
// write, in the thread's log; `path` is full, `baseLength` the length of the
// printer key's path at its start.
void LogBlockWrite(LPCWSTR path, int baseLength, LPCWSTR valueName, bool written);

// Writes setting blocks as one change of a printer key; the caller holds
// SettingBlocksLock exclusively. `write(data)` writes them through the
// serializer and answers 1 when it wrote all it meant to. With
// `removeUnwritten` what was not written then goes from the printer key, as
// a purge of it (PurgePrinterSubkeys) followed by the writes would leave it;
// the subkeys named in `kept` (folded paths below the printer key) are never
// touched. Then `seal(data)`, when given, marks the change done (a value of
// the printer key itself, which the change neither removes nor puts back) or
// stores what must go with it.
// When a write, a removal or the seal fails, or the printer key cannot be
// read whole beforehand, the printer key is as it was before: 0. 1 when
// everything was written.
// With `recorded` (the seal stores the sheet's result) the printer key as
// it stands, its book mode and ring of phone lists included, is first
// written whole as one value of the printer key, removed once the change is
// stored or put back: a program killed between them leaves the next start
// to put the key back (FinishRecordedBlockStore). A record that cannot be
// written fails the change before anything is written; the lists the ring
// lets go meanwhile are deleted only once the record is gone.
int WriteBlocksAsOneChange(LPCWSTR printerName, bool removeUnwritten, const std::set<std::u16string>& kept,
                           int (*write)(void*), int (*seal)(void*), void* data, bool recorded = false);
// Finishes a recorded store of the printer's blocks that a killed program
// left: the lists the ring as it stands names and the recorded ring does
// not are deleted (unless a stored default or another printer keeps them),
// the printer key put back as recorded (its profile and the records of
// fax jobs' temporary files left alone) and the record removed. A record
// that cannot be read now, or a key not put back whole, waits for a later
// start; a record that is not one a store wrote whole is removed, nothing
// else changed. Without a record nothing happens.
void FinishRecordedBlockStore(HANDLE printer, LPCWSTR printerName);
