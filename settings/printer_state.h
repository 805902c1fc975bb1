// Per-printer state of the current user that lives beside the setting blocks
// under the printer key, and the test for the spreadsheet host.
//
// The "BookMode" key ("Status", "Resolution", "Version") remembers the
// output kind and fax resolution of the last settings written from the
// spreadsheet host. It lies under the same printer key as every other
// per-user value (shortened printer name) and is created on first use.
#pragma once

#include <w32/windows.h>

// The spreadsheet host's executable name.
#define HOST_SPREADSHEET_NAME u"EXCEL.EXE"

// 1 when the file name of the module that started the process (at most 260
// characters) ends with `name`, compared without regard to case; no path
// separator is required before it. 0 for a null name.
BOOL IsHostProcess(LPCWSTR name);
// IsHostProcess("EXCEL.EXE"); the window is ignored.
BOOL IsHostExcel(HWND ignored);

// Values of "Status".
enum : DWORD {
    BOOKMODE_OUTSIDE_HOST = 0, // settings last written outside the spreadsheet host
    BOOKMODE_HOST_FAX = 1,     // written under it with "lpOutput" 1
    BOOKMODE_HOST_PRINT = 2,   // written under it otherwise
};
// The "Resolution" that goes with every state but a fax one.
#define BOOKMODE_DEFAULT_RESOLUTION 600

// Creates or opens the printer's "BookMode" key with full access. 1 on
// success, with the key (close it with RegCloseKey) and the disposition
// (REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY; may be null); 0 for a null
// printer name, a path that does not fit, or a registry failure.
BOOL OpenBookModeKey(LPCWSTR printerName, PHKEY key, LPDWORD disposition);

// "Status" of the printer (0 when it cannot be read). First makes sure the
// key is current: a new key, or one whose "Version" is missing or differs
// from the driver version on the low 14 bits, gets "Status" 0, "Resolution"
// 600 and "Version" 0x8404, and the answer is then 0.
DWORD GetBookModeStatus(LPCWSTR printerName);
// "Resolution" of the printer: 200, 400 or 600 as stored; 600 for any other
// stored value, for every failure and after the key was made current.
DWORD GetBookModeResolution(LPCWSTR printerName);
// Write "Status" or "Resolution" (REG_DWORD), creating the key when missing;
// "Version" is neither checked nor written. 1 on success, 0 when the key
// cannot be opened or the write fails.
BOOL SetBookModeStatus(LPCWSTR printerName, DWORD status);
BOOL SetBookModeResolution(LPCWSTR printerName, DWORD resolution);

// User paper n (1..10): width and length in thousandths of an inch and the
// name (cut to nameBytes / 2 - 1 characters and terminated). Each
// output may be null; the name is written only when nameBytes is at least one
// character. Starts from the built-in paper n; while the user-paper feature
// is on and the printer's stored user papers can be read, takes stored
// entry n instead and returns 1. Returns 0 when only the built-in values were
// given (always while the feature is off), and 0 without output for an n
// outside 1..10.
BOOL GetUserPaper(HANDLE printer, LPVOID ignored, int n, LONG* width, LONG* length, LPWSTR name,
                  DWORD nameBytes);

// ---------------------------------------------------------------------------
// The job's settings as the rendering library hands them out (the
// JOB_SETTINGS_BLOCK: the PDEV head of 6,460 bytes, then the job's
// DRV_DEVMODE).

#define JOB_DRV_EXTRA_OFFSET 6680 // 6,460 + 220
#define JOB_ENV_OFFSET_FIELD 6452 // u16: where the block's ENV_EXTRA begins

// The DRV_EXTRA of the block's DRV_DEVMODE.
LPBYTE GetJobDrvExtra(LPVOID jobSettings);
// The ENV_EXTRA, at the offset the block itself records.
LPBYTE GetJobEnvExtra(LPVOID jobSettings);

// ---------------------------------------------------------------------------
// The driver version under which the printer's setting blocks were written
// ("DriverVersion" under the printer key). User-interface library only.

enum : int {
    DRIVER_VERSION_SAME = 1,  // equal on the low 14 bits
    DRIVER_VERSION_OTHER = 2, // another version is recorded
    DRIVER_VERSION_NONE = 3,  // no version is recorded (the key or the value is missing)
    // The key or the value could not be read for another reason: a version
    // may well be recorded, and nothing is rewritten on the strength of it.
    DRIVER_VERSION_UNREAD = 4,
};
int CheckDriverVersion(LPCWSTR printerName, WORD version);
// Creates the printer key, writes the defaults of every setting block and
// then "DriverVersion" (REG_DWORD, zero-extended): a key that holds the
// version holds the whole set. 1; 0 when the key cannot be created, the
// printer name names no printer key, or a write failed: the printer key is
// then as it was before (a key made for the call goes again).
BOOL WriteDriverVersion(LPCWSTR printerName, WORD version);
// Brings the printer key of a DRV_EXTRA (printer name and driver version
// from its PublicMirror) up to this driver version: for another recorded
// version the block defaults are written over the blocks and the rest of
// the printer key goes (as a purge would leave it); for no version the
// defaults are written. "DriverVersion" is written last, and only when
// every block was written; a failed write leaves the printer key as it was,
// for the next refresh to try again. Either way the overlay is turned off
// (lpOverlay 1, bOverlayIndex 0, bWatermarkIndex 0). Then a bWatermarkIndex
// that is not below the number of stored watermarks becomes 0. Nothing for
// null. A mirror without a printer name has no key: nothing is written, and
// the three settings are reset as for a printer seen for the first time.
// 0 when the printer key could not be brought up to this version, else 1.
// A version or a watermark count that could not be read (not missing: the
// read failed) changes nothing: no write, no setting reset.
BOOL RefreshPrinterRegistry(LPVOID drvExtra);
// RefreshPrinterRegistry telling, in *versionRead, whether the recorded
// driver version could be read (false: the stored blocks were left as they
// are, and may be of another version).
BOOL RefreshPrinterRegistryRead(LPVOID drvExtra, bool* versionRead);
// Whether the printer key of a DRV_EXTRA's mirror holds the blocks of this
// driver version (1 as well for a mirror that names no printer key, and
// for a version that cannot be read now).
BOOL IsPrinterRegistryCurrent(LPCVOID drvExtra);

// ---------------------------------------------------------------------------
// Temporary files of a fax job with a cover sheet, recorded under
// "Fax Cover Sheet": "Tempfile Count" (value "0" = number of files) and
// "Tempfile Name" (values "0", "1", ... = full paths). Every operation does
// nothing (0, empty) for a null printer name. User-interface library only.

#define COVER_TEMP_NAME_CHARS 260

// The key below the printer key, and its two record keys.
inline constexpr WCHAR kFaxCoverSubkey[] = u"Fax Cover Sheet";
inline constexpr WCHAR kCoverTempCountKey[] = u"Tempfile Count";
inline constexpr WCHAR kCoverTempNameKey[] = u"Tempfile Name";
inline constexpr const WCHAR* kTempFileRecordSubkeys[] = {kCoverTempCountKey, kCoverTempNameKey};

// count != 0: creates "Tempfile Count" and writes "0" = count; count 0:
// deletes "Tempfile Count". 1 done, 0 failed.
BOOL WriteCoverTempCount(LPCWSTR printerName, DWORD count);
// The REG_DWORD value named n (decimal) of "Tempfile Count"; 0 when it
// cannot be read.
DWORD ReadCoverTempCount(LPCWSTR printerName, int n);
// The same, telling in *readFailed a read that failed for another reason
// than the key's or value's absence (a count may well be recorded).
DWORD ReadCoverTempCount(LPCWSTR printerName, int n, bool* readFailed);
// Creates "Tempfile Name" and writes value n (decimal) = path as REG_SZ.
BOOL WriteCoverTempName(LPCWSTR printerName, int n, LPCWSTR path);
// Value n of "Tempfile Name" into `path` (COVER_TEMP_NAME_CHARS characters,
// always terminated); an empty text and 0 when it cannot be read.
BOOL ReadCoverTempName(LPCWSTR printerName, int n, LPWSTR path);
BOOL ReadCoverTempName(LPCWSTR printerName, int n, LPWSTR path, bool* readFailed);
// Mode 1: deletes value n (creating the key first when missing); any other
// mode deletes the key "Tempfile Name". 1 done, 0 failed.
BOOL DeleteCoverTempName(LPCWSTR printerName, int n, int mode);
BOOL CreateCoverTempCountKey(LPCWSTR printerName);
BOOL CreateCoverTempNameKey(LPCWSTR printerName);

// ---------------------------------------------------------------------------
// The printer's inserted-sheet lists (n from 1 to 10), each read from a
// freshly loaded inserted-sheet block. 1 with the output; 0 and no output
// when the block cannot be allocated (always while the lists are switched
// off) or loaded, or for an n or entry outside the lists.
BOOL GetInterSheetPageCount(LPCWSTR printerName, int n, LONG* pageCount);
BOOL GetInterSheetMixplex(LPCWSTR printerName, int n, LONG* mixplex);
// The list's TAB_SETTING_DATA, 8 bytes, as two 32-bit values.
BOOL GetInterSheetTabSetting(LPCWSTR printerName, int n, DWORD* values);
// The list's entry i (0..127), 476 bytes.
BOOL GetInterSheetEntry(LPCWSTR printerName, int n, int i, LPVOID entry);
