// The interface between the spooler and a printer's interface (configuration)
// library: the records and codes of the Drv... exports the spooler, the
// property-sheet library and applications reach, with their 32-bit Windows
// layout.
#pragma once

#include <w32/devmode.h>
#include <w32/types.h>

// DocumentPropertiesW / DrvDocumentProperties fMode bits.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
// These four names repeat the bits above by direction: a call that reads one DEVMODE and writes
// another passes DM_IN_BUFFER | DM_OUT_BUFFER, which is 8 | 2 = 10.
#define DM_OUT_DEFAULT DM_UPDATE
#define DM_OUT_BUFFER DM_COPY
#define DM_IN_PROMPT DM_PROMPT
#define DM_IN_BUFFER DM_MODIFY
#define DM_ADVANCED 0x10
#define DM_NOPERMISSION 0x20
#define DM_USER_DEFAULT 0x40

// DeviceCapabilitiesW / DrvDeviceCapabilities indexes.
#define DC_FIELDS 1
// Unlike the fMode bits, these are consecutive selectors: 3 means DC_PAPERSIZE, not DC_FIELDS
// together with DC_PAPERS, so they can't be combined with OR.
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20
#define DC_DATATYPE_PRODUCED 21
#define DC_COLLATE 22
#define DC_MANUFACTURER 23
#define DC_MODEL 24
#define DC_PERSONALITY 25
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_PRINTERMEM 28
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_NUP 33
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35

#define PRINTRATEUNIT_PPM 1

// DrvConvertDevMode modes.
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04

// DEVICEPROPERTYHEADER.Flags
#define DPS_NOPERMISSION 0x0001

// Two WORDs and six 4-byte members give 2 * 2 + 6 * 4 = 28 bytes. Handles and pointers must
// therefore be 4 bytes wide; with 8-byte pointers the assertions below stop the build.
typedef struct _DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    // Holds the DM_ bits defined above, which tell whether pdmIn is read and pdmOut is written.
    DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 28);
// The size alone would not notice two 4-byte members changing places, so two offsets are pinned as
// well: pdmOut at 4 + 3 * 4 = 16 and fMode at 16 + 2 * 4 = 24.
static_assert(offsetof(DOCUMENTPROPERTYHEADER, pdmOut) == 16 &&
              offsetof(DOCUMENTPROPERTYHEADER, fMode) == 24);

typedef struct _DEVICEPROPERTYHEADER {
    WORD cbSize;
    WORD Flags;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;
static_assert(sizeof(DEVICEPROPERTYHEADER) == 12);

// Two WORDs and five 4-byte members make 24 bytes. The two cch counts are in characters, so a byte
// size for pszErrorStr is twice the count.
typedef struct _DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
} DEVQUERYPRINT_INFO, *PDEVQUERYPRINT_INFO;
static_assert(sizeof(DEVQUERYPRINT_INFO) == 24);

// The common property-sheet library's callback and the record it hands a
// library's sheet function at every reason.
typedef LONG_PTR(WINAPI* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1,
                                          LPARAM lParam2);

#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

// Four WORDs fill the first 8 bytes, so hComPropSheet needs no padding before it; five 4-byte
// members follow, 8 + 5 * 4 = 28. Reason takes one of the PROPSHEETUI_REASON_ values.
typedef struct _PROPSHEETUI_INFO {
    WORD cbSize;
    WORD Version;
    WORD Flags;
    WORD Reason;
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;
static_assert(sizeof(PROPSHEETUI_INFO) == 28);
static_assert(offsetof(PROPSHEETUI_INFO, lParamInit) == 16 && offsetof(PROPSHEETUI_INFO, Result) == 24);

// Document events of DrvDocumentEvent (the event code).
enum : int {
    DOCUMENTEVENT_CREATEDCPRE = 1,
    DOCUMENTEVENT_CREATEDCPOST = 2,
    DOCUMENTEVENT_RESETDCPRE = 3,
    DOCUMENTEVENT_RESETDCPOST = 4,
    DOCUMENTEVENT_STARTDOC = 5,
    DOCUMENTEVENT_STARTPAGE = 6,
    DOCUMENTEVENT_ENDPAGE = 7,
    DOCUMENTEVENT_ENDDOC = 8,
    DOCUMENTEVENT_ABORTDOC = 9,
    DOCUMENTEVENT_DELETEDC = 10,
    DOCUMENTEVENT_ESCAPE = 11,
    // The codes don't follow the order of events: both POST codes come after the rest, and
    // ENDDOCPOST (12) is below STARTDOCPOST (13). Compare them for equality, not by range.
    DOCUMENTEVENT_ENDDOCPOST = 12,
    DOCUMENTEVENT_STARTDOCPOST = 13,
};

// The input of DOCUMENTEVENT_CREATEDCPRE.
typedef struct _DOCEVENT_CREATEDCPRE {
    // Three 4-byte pointers and a 4-byte BOOL make the 16 bytes asserted below.
    LPWSTR pszDriver;
    LPWSTR pszDevice;
    DEVMODEW* pdm;
    BOOL bIC;
} DOCEVENT_CREATEDCPRE, *PDCEVENT_CREATEDCPRE;
static_assert(sizeof(DOCEVENT_CREATEDCPRE) == 16);
