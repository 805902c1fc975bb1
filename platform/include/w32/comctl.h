// The common controls' property sheets of the simulated machine: pages made
// from dialog templates, the sheet window that hosts them, and the
// notifications a page receives (activation, leaving, apply, reset).
#pragma once

#include <w32/types.h>
#include <w32/updown.h>
#include <w32/user.h>

typedef struct _PSP* HPROPSHEETPAGE;
struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEW* ppsp);

// PROPSHEETPAGEW.dwFlags
#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080

// Page callback messages.
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// A page as a library describes it (the 48-byte form with the header titles).
typedef struct _PROPSHEETPAGEW {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCWSTR pszTemplate; // resource id (MAKEINTRESOURCEW) or name
    HICON hIcon;         // or pszIcon
    LPCWSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;
static_assert(sizeof(PROPSHEETPAGEW) == 48);
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 24 && offsetof(PROPSHEETPAGEW, lParam) == 28);

// PROPSHEETHEADERW.dwFlags
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400

typedef struct _PROPSHEETHEADERW {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    HICON hIcon; // or pszIcon
    LPCWSTR pszCaption;
    UINT nPages;
    UINT nStartPage; // or pStartPage
    union {
        LPCPROPSHEETPAGEW ppsp; // PSH_PROPSHEETPAGE
        HPROPSHEETPAGE* phpage;
    };
    LPVOID pfnCallback;
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;
static_assert(sizeof(PROPSHEETHEADERW) == 40);

// Notifications a page receives (WM_NOTIFY with a PSHNOTIFY).
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam; // PSN_APPLY, PSN_RESET: TRUE when the sheet closes (OK / Cancel)
} PSHNOTIFY, *LPPSHNOTIFY;

// Messages to the sheet window.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_INDEXTOHWND (WM_USER + 129)
#define PSM_HWNDTOINDEX (WM_USER + 130)

// PSM_PRESSBUTTON buttons.
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet window's own buttons (WM_COMMAND ids).
#define ID_APPLY_NOW 0x3021

// Creates a page from the description (copied; the page procedure is called
// with a copy of the PROPSHEETPAGEW as WM_INITDIALOG's lParam, as on Windows).
// Null for a null description or a dwSize below the 40-byte first form.
W32API HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// Destroys a page that no sheet took.
W32API BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);

// Runs a modal sheet: its window (class "#32770", caption the header's
// caption), the first page created and activated (PSN_SETACTIVE), then the
// next user script; the sheet ends through its OK (PSN_KILLACTIVE, then
// PSN_APPLY to every created page), Cancel (PSN_QUERYCANCEL, then PSN_RESET to
// every created page) or PSM_PRESSBUTTON. Without a script the sheet is
// cancelled. Returns 1 when OK or Apply applied changes, 0 when the sheet was
// cancelled without an apply, -1 when no page could be created.
// Pages given by handle are destroyed with the sheet.
W32API INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);

// ---------------------------------------------------------------------------
// The common property-sheet library (the printer-interface sheet host).

// Callback functions of PFNCOMPROPSHEET.
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9

// Results.
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

// PROPSHEETUI_INFO_HEADER.Flags
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

typedef struct _PROPSHEETUI_INFO_HEADER {
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    union {
        HICON hIcon;
        ULONG_PTR IconID;
    };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 20);

typedef struct _SETRESULT_INFO {
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;
static_assert(sizeof(SETRESULT_INFO) == 12);

// A library's sheet function (DrvDocumentPropertySheets and the like).
typedef LONG(CALLBACK* PFNPROPSHEETUI)(struct _PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);

// The sheet host: calls pfnPropSheetUI with PROPSHEETUI_REASON_INIT (the
// library adds its pages through the callback), GET_INFO_HEADER, runs the
// sheet (PropertySheetW, caption from the header), passes every
// CPSFUNC_SET_RESULT a page reports on to the library as
// PROPSHEETUI_REASON_SET_RESULT, then DESTROY. Returns the last result
// reported (CPSUI_OK, CPSUI_CANCEL), or -1 (ERR_CPSUI_GETLASTERROR) when INIT
// fails or no page was added; *pResult receives the same value.
#define ERR_CPSUI_GETLASTERROR (-1)
W32API LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                          LPDWORD pResult);
