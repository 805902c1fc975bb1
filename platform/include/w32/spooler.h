// The print spooler of the simulated machine: printer drivers, printers,
// printer data and print jobs, with the documented behaviour of the Windows
// printer functions (the functions of WINSPOOL.DRV). Printer and driver
// names compare case-insensitively. Functions returning BOOL or HANDLE set
// the last error on failure; the printer-data functions return their error
// code instead.
//
// Input strings are declared const; the calling convention and layout are
// those of the Windows functions, so a pointer looked up by name can be
// called through a Windows-shaped function type.
#pragma once

#include <w32/types.h>
#include <w32/devmode.h>

typedef HANDLE* LPHANDLE;

// Result codes of the printer functions beyond the common ones.
#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef RPC_X_NULL_REF_POINTER
#define RPC_X_NULL_REF_POINTER 1780L
#endif
#ifndef ERROR_INVALID_ENVIRONMENT
#define ERROR_INVALID_ENVIRONMENT 1805L
#endif
#ifndef ERROR_INVALID_PRINTER_STATE
#define ERROR_INVALID_PRINTER_STATE 1906L
#endif
#ifndef ERROR_PRINTER_DRIVER_IN_USE
#define ERROR_PRINTER_DRIVER_IN_USE 3001L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif
typedef DWORD ACCESS_MASK;

// Access rights of a printer handle.
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000L
#endif
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (READ_CONTROL | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (READ_CONTROL | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (READ_CONTROL | PRINTER_ACCESS_USE)

// PRINTER_INFO_2W.Attributes
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000

// PRINTER_INFO_1W.Flags
#define PRINTER_ENUM_ICON8 0x00800000
// EnumPrintersW's Flags
#define PRINTER_ENUM_DEFAULT 0x00000001
#define PRINTER_ENUM_LOCAL 0x00000002
#define PRINTER_ENUM_CONNECTIONS 0x00000004
#define PRINTER_ENUM_NAME 0x00000008

// SetPrinterW commands
#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2
#define PRINTER_CONTROL_PURGE 3
#define PRINTER_CONTROL_SET_STATUS 4

// Printer events a printer interface library receives (DrvPrinterEvent).
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5
#define PRINTER_EVENT_CACHE_DELETE 6
#define PRINTER_EVENT_ATTRIBUTES_CHANGED 7
#define PRINTER_EVENT_FLAG_NO_UI 0x00000001

typedef struct _PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W, *LPPRINTER_INFO_1W;
static_assert(sizeof(PRINTER_INFO_1W) == 16);

typedef struct _PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W, *LPPRINTER_INFO_2W;
static_assert(sizeof(PRINTER_INFO_2W) == 84);
static_assert(offsetof(PRINTER_INFO_2W, pPortName) == 12 && offsetof(PRINTER_INFO_2W, pDriverName) == 16);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 28 && offsetof(PRINTER_INFO_2W, Attributes) == 52);
static_assert(offsetof(PRINTER_INFO_2W, cJobs) == 76);

typedef struct _PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
} PRINTER_INFO_4W, *PPRINTER_INFO_4W, *LPPRINTER_INFO_4W;
static_assert(sizeof(PRINTER_INFO_4W) == 12);

typedef struct _PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W, *LPPRINTER_INFO_5W;
static_assert(sizeof(PRINTER_INFO_5W) == 20);

// Level 8: the printer's default DEVMODE for every user; level 9: the
// calling user's own default DEVMODE (null pDevMode when the user has none).
typedef struct _PRINTER_INFO_8W {
    LPDEVMODEW pDevMode;
} PRINTER_INFO_8W, *PPRINTER_INFO_8W, *LPPRINTER_INFO_8W;
typedef struct _PRINTER_INFO_9W {
    LPDEVMODEW pDevMode;
} PRINTER_INFO_9W, *PPRINTER_INFO_9W, *LPPRINTER_INFO_9W;
static_assert(sizeof(PRINTER_INFO_8W) == 4 && sizeof(PRINTER_INFO_9W) == 4);

typedef struct _DRIVER_INFO_1W {
    LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W, *LPDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath; // the graphics library
    LPWSTR pDataFile;
    LPWSTR pConfigFile; // the printer interface (user-interface) library
} DRIVER_INFO_2W, *PDRIVER_INFO_2W, *LPDRIVER_INFO_2W;
static_assert(sizeof(DRIVER_INFO_2W) == 24);
static_assert(offsetof(DRIVER_INFO_2W, pDataFile) == 16 && offsetof(DRIVER_INFO_2W, pConfigFile) == 20);

typedef struct _DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles; // a list of names, each ended by a null, the list by a second null
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W, *LPDRIVER_INFO_3W;
static_assert(sizeof(DRIVER_INFO_3W) == 40);

typedef struct _PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;
static_assert(sizeof(PRINTER_DEFAULTSW) == 12);

typedef struct _DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;
    LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;
static_assert(sizeof(DOC_INFO_1W) == 12);

// ---- Drivers -------------------------------------------------------------
// Levels 2 and 3. cVersion must be 3, pEnvironment null or "Windows NT x86",
// pName and pDriverPath given (the data and configuration files may be
// empty). Only the files' names are kept: the driver's files are those names
// in the driver directory (the files themselves are not checked). Installing
// a driver of an existing name replaces it.
W32API BOOL AddPrinterDriverW(LPCWSTR pName, DWORD Level, LPBYTE pDriverInfo);
W32API BOOL DeletePrinterDriverW(LPCWSTR pName, LPCWSTR pEnvironment, LPCWSTR pDriverName);
// Levels 1, 2 and 3 of the printer's driver. A buffer smaller than
// *pcbNeeded fails with ERROR_INSUFFICIENT_BUFFER; strings follow the record.
W32API BOOL GetPrinterDriverW(HANDLE hPrinter, LPCWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded);
// Level 1: the driver directory as text, without a trailing backslash.
W32API BOOL GetPrinterDriverDirectoryW(LPCWSTR pName, LPCWSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Printers ------------------------------------------------------------
// Level 2: pPrinterName, pPortName and pDriverName are required (the driver
// must be installed); pDevMode, when given, becomes the printer's default
// DEVMODE. Returns an open handle with PRINTER_ALL_ACCESS, or null.
W32API HANDLE AddPrinterW(LPCWSTR pName, DWORD Level, LPBYTE pPrinter);
// Deletes the printer of an open handle (with its data); the handle must
// still be closed. Fails with ERROR_ACCESS_DENIED without administer access.
W32API BOOL DeletePrinter(HANDLE hPrinter);
// Unknown names fail with ERROR_INVALID_PRINTER_NAME. pDefault may be null
// (PRINTER_ACCESS_USE); its pDevMode is the handle's DEVMODE for jobs.
W32API BOOL OpenPrinterW(LPCWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
W32API BOOL ClosePrinter(HANDLE hPrinter);
// The printers of this machine (PRINTER_ENUM_LOCAL; PRINTER_ENUM_CONNECTIONS
// adds none, the machine has no connections) at levels 1, 4 and 5: the
// records one after the other, then their strings. Name is read only with
// PRINTER_ENUM_NAME, where a name other than this machine's fails with
// ERROR_INVALID_NAME. A buffer smaller than *pcbNeeded fails with
// ERROR_INSUFFICIENT_BUFFER and *pcReturned 0.
W32API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned);
// Levels 1, 2, 4, 5, 8 and 9. Strings and then the DEVMODE (on a 4-byte
// boundary) follow the record in the caller's buffer; a buffer smaller than
// *pcbNeeded fails with ERROR_INSUFFICIENT_BUFFER. Level 2's pDevMode is the
// user's own default DEVMODE when one is set (level 9), else the printer's
// (level 8), else null.
W32API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 2 (comment, location, port, driver, DEVMODE, attributes), 8 and 9
// (default DEVMODEs); level 0 with PRINTER_CONTROL_* commands.
W32API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// ---- Printer data --------------------------------------------------------
// The data of the printer's driver (key "PrinterDriverData" for the *Ex
// forms). GetPrinterDataW: ERROR_FILE_NOT_FOUND for a missing value,
// ERROR_MORE_DATA with the size in *pcbNeeded for a too small buffer.
// Writing or deleting fails with ERROR_ACCESS_DENIED on a printer whose data
// the user may not change.
W32API DWORD GetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                             LPDWORD pcbNeeded);
W32API DWORD SetPrinterDataW(HANDLE hPrinter, LPCWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
W32API DWORD DeletePrinterDataW(HANDLE hPrinter, LPCWSTR pValueName);
W32API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                               LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
W32API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                               LPBYTE pData, DWORD cbData);
W32API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// EnumPrinterKeyW: the names of the key's direct subkeys, each terminated,
// and one more terminator, into pSubkey (the bytes needed in *pcbSubkey;
// ERROR_MORE_DATA when cbSubkey is too small); ERROR_FILE_NOT_FOUND for a
// missing key. DeletePrinterKeyW deletes the key with all its subkeys and
// values.
W32API DWORD EnumPrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName, LPWSTR pSubkey, DWORD cbSubkey,
                             LPDWORD pcbSubkey);
W32API DWORD DeletePrinterKeyW(HANDLE hPrinter, LPCWSTR pKeyName);

// ---- Jobs ----------------------------------------------------------------
// StartDocPrinterW (level 1) returns the job id, 0 on failure. The job's
// bytes go to the printer's port when the job ends (EndDocPrinter); an
// aborted job sends nothing. A port "FILE:" prints to DOC_INFO_1W's
// pOutputFile (required); a port that is a path ("C:\out\job.prn") prints
// into that file; the port "QRPORT:" prints into "C:\spool\<printer>.prn".
// DOC_INFO_1W's pOutputFile, when given, overrides any port. Every job
// replaces the file's previous contents; any other port keeps the bytes only
// in the job list of the test interface. StartDocPrinterW fails with
// ERROR_CANCELLED on "FILE:" without pOutputFile, ERROR_PATH_NOT_FOUND when
// the file's folder is missing ("C:\spool" is made for "QRPORT:") and
// ERROR_INVALID_PRINTER_STATE while the handle has a job open. The page and
// write calls without an open job fail with ERROR_SPL_NO_STARTDOC. A handle
// closed with its job open ends the job as EndDocPrinter would.
W32API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
W32API BOOL StartPagePrinter(HANDLE hPrinter);
W32API BOOL EndPagePrinter(HANDLE hPrinter);
W32API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
W32API BOOL EndDocPrinter(HANDLE hPrinter);
W32API BOOL AbortPrinter(HANDLE hPrinter);

// ---- The printer's interface library ---------------------------------------
// These load the configuration file of the printer's driver from the driver
// directory, call its export and free it again, as the spooler does.
//
// DocumentPropertiesW: the printer is hPrinter, or the one named pDeviceName
// when hPrinter is null. fMode 0 answers the size of the driver's DEVMODE.
// Without DM_IN_PROMPT the library's DrvDocumentPropertySheets is called
// without a sheet (a DOCUMENTPROPERTYHEADER whose cbOut is that size; pdmIn
// only with DM_IN_BUFFER, pdmOut only with DM_OUT_BUFFER); a library without
// that export gets DrvDocumentProperties. Returns the library's answer (1,
// IDOK, on success), below 0 on failure. With DM_IN_PROMPT the library's
// document sheet runs in the common property-sheet library
// (CommonPropertySheetUIW, the header as its lParam): IDOK when the sheet
// ended with CPSUI_OK, IDCANCEL otherwise, -1 when it could not be shown.
W32API LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPCWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                PDEVMODEW pDevModeInput, DWORD fMode);
// DrvDeviceCapabilities of the named printer's library (the port is not
// used). -1 with ERROR_INVALID_PRINTER_NAME for an unknown printer, and with
// ERROR_NOT_SUPPORTED when the library or its export is missing.
W32API int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode);
