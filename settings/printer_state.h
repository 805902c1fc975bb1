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
