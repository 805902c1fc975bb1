// The user-interface library's entry workers and the records they share with
// the property-sheet code: the DEVMODE request, the sheet's PAGE_SET, the
// effective-DEVMODE builders and the small printer queries.
#pragma once

#include <w32/windows.h>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"

struct UI_CONTEXT;

// The library's module instance, stored by DllInitialize at process attach:
// the instance of the dialog templates and of the sheets' icon.
extern HINSTANCE g_hModule;

// One request for the effective DRV_DEVMODE of a document. A document sheet
// keeps it in one block followed by its 2,615-byte buffer; the
// document-properties workers hold it on the stack with a buffer of their own.
struct DEVMODE_REQUEST {
    HANDLE hPrinter;
    LPWSTR pPrinterName;
    DRV_DEVMODE* pResult; // the buffer, once the build succeeded
    DEVMODEW* pdmIn;      // the caller's input DEVMODE, or null
    DEVMODEW* pdmOut;     // the caller's output DEVMODE, or null
    DWORD fMode;
    DRV_DEVMODE* pBuffer;
    OPTION_LIB optionLib; // opened by the builder; owned by whoever holds the request
};

// One property-sheet instance; for a document sheet the block goes on with
// the sheet's DRV_DEVMODE. Every page gets the address of pUiContext, the
// last field, as its page parameter.
// The device sheet's notices of installed options that were not stored: the
// user may not change the printer's data, or the store failed. Shown as
// they stand, with the printer's name as the caption.
constexpr WCHAR kNoticeDeviceOptionsDenied[] =
    u"このプリンタの設定を変更する権限がないため、装置の構成を保存できませんでした。\n"
    u"装置の構成は変更前のままです。";
constexpr WCHAR kNoticeDeviceOptionsNotStored[] =
    u"装置の構成を保存できませんでした。装置の構成は変更前のままです。\n"
    u"もう一度 [OK] または [適用] を押してください。";

struct PAGE_SET {
    HANDLE hPrinter;
    DWORD bMayEdit;            // 1 editable, 0 read-only
    DEVMODE_REQUEST* pRequest; // document sheets; null for the device sheet
    LONG_PTR lLastPageResult;  // what the last page-add returned
    HANDLE hComPropSheet;      // the sheet library's handle of this sheet
    PFNCOMPROPSHEET pfnComPropSheet;
    OPTION_LIB optionLib;
    DRV_DEVMODE* pDevmode;
    UI_CONTEXT* pUiContext;
    DWORD bResultKept; // a result of this sheet (an Apply's) was written and handed back
};

// Builds the effective DRV_DEVMODE of a document into the request's buffer:
// driver defaults, the printer's default DEVMODE, the request's input DEVMODE,
// the installed options from the stored "QXING NT", validated. 1 on success
// (pResult set, optionLib left open for the caller); 0 with nothing held.
BOOL BuildDocumentDevmode(DEVMODE_REQUEST* request);

// The same build for a given DEVMODE, after SetUserModeDriverValue, in a new
// 2,615-byte block the caller frees with FreeLockedBlock; null for a null
// printer handle or name and on any failure.
DRV_DEVMODE* BuildMergedDevmode(HANDLE printer, LPWSTR printerName, const DEVMODEW* input);

// Makes sure the printer's driver data name the user-mode driver
// ("SPLUserModePrinterDriver" = "V586QBF1.DLL"). Silent.
void SetUserModeDriverValue(HANDLE printer);

// Finishes a device sheet's store that a program killed before it ended
// left (its record written beside the stored one): the directory service's
// values published and the record stored as that sheet's OK would have,
// the record beside removed. Nothing when there is none, or it cannot be
// read now (a later program finishes it). The write probe's value a killed
// program left goes too, and a document sheet's recorded store of its
// blocks with its result is rolled back (FinishRecordedBlockStore). Every entry that reads the printer's
// stored record calls it first.
void FinishDeviceSheetStore(HANDLE printer);

// Sets the may-edit flags of the sheet and of its UI_CONTEXT (when there is
// one): 0 for a device sheet whose header flags hold DPS_NOPERMISSION, or a
// document sheet whose fMode holds DM_NOPERMISSION, else 1. Returns 1 when
// the sheet is read-only.
BOOL SetEditPermission(PAGE_SET* pageSet, DWORD flags, BOOL deviceSheet);

// GetPrinterW / GetPrinterDriverW at that level into a new block sized by a
// probing call (FreeLockedBlock frees it); null on any failure.
LPBYTE GetPrinterInfo(HANDLE printer, DWORD level);
LPBYTE GetPrinterDriverInfo(HANDLE printer, DWORD level);

// The workers behind the exports.
LONG QX_DrvDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                              DWORD fMode);
LONG QX_DrvAdvancedDocumentProperties(HWND hwnd, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                      DEVMODEW* input);
BOOL QX_DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode);
BOOL QX_DrvPrinterEvent(LPWSTR printerName, int event, DWORD flags, LPARAM lParam);
DWORD QX_DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                               DEVMODEW* devmode);
// The capability dispatcher in front of QX_DrvDeviceCapabilities.
DWORD DispatchDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, PVOID output,
                                 DEVMODEW* devmode);

// Workers of the property sheets and the document events (built with the
// property-sheet set-up and the document-event sequence).
LONG WrapDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG QX_DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
LONG QX_DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam);
// The set-up of a sheet's pages: fills the page records (8, or 1 for the
// device sheet), adds them through the sheet library's callback and brings
// the sheet's context to its start state. 1; 0 when a page is refused
// (PROPSHEETUI_INFO.Result 0).
BOOL CreatePropertyPages(PAGE_SET* pageSet, PROPSHEETUI_INFO* info, BOOL deviceSheet);
void FillPropertyPages(PAGE_SET* pageSet, PROPSHEETUI_INFO* info, BOOL deviceSheet, PROPSHEETPAGEW* pages);
void InitPropSheetPage(PROPSHEETPAGEW* page, WORD templateId, DLGPROC procedure, HINSTANCE instance,
                       LPARAM parameter);
int DispatchDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                          PVOID pvOut);
// Accepts every job: 1.
BOOL AlwaysAccept(LPVOID ignored);

// The trace line of a worker: "UI:<name>() Called\n".
#define UI_TRACE(text) OutputDebugStringW(u"UI:" text u"() Called\n")
