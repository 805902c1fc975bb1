// The window system of the simulated machine: windows as objects, their
// messages, dialogs made from the templates a module registers, and the
// standard controls. Nothing is drawn on a screen; every window keeps its
// class, id, style, text, parent, children, enabled and visible state, focus
// and window longs, and the controls keep their own state (check state, items,
// selection, edit text) and answer their documented messages.
#pragma once

#include <w32/types.h>

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Messages

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0005
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_SHOWWINDOW 0x0018
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Scroll codes (low word of WM_HSCROLL / WM_VSCROLL's wParam).
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define WM_CTLCOLORSTATIC 0x0138
#define WM_USER 0x0400

// Dialog messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)

// Standard command ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDHELP 9

// Window longs.
#define GWL_WNDPROC (-4)
#define GWLP_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWLP_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWLP_USERDATA (-21)
// Dialog window longs (the extra bytes of a dialog window).
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 4
#define DWLP_USER 8

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

// Button styles, states, messages and notifications.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BS_OWNERDRAW 0x000BL
#define BS_TYPEMASK 0x000FL
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_CLICK 0x00F5
#define BN_CLICKED 0

// Edit styles, messages and notifications.
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// Static styles.
#define SS_LEFT 0x0000L
#define SS_CENTER 0x0001L
#define SS_WHITEFRAME 0x0009L
#define SS_BITMAP 0x000EL
#define SS_OWNERDRAW 0x000DL
#define SS_NOTIFY 0x0100L

// Combo box styles, messages and notifications.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_FINDSTRINGEXACT 0x0158
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// List box styles, messages and notifications.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_SETTABSTOPS 0x0192
#define LB_FINDSTRING 0x018F
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Class names of the standard controls.
#define WC_BUTTONW u"Button"
#define WC_EDITW u"Edit"
#define WC_STATICW u"Static"
#define WC_COMBOBOXW u"ComboBox"
#define WC_LISTBOXW u"ListBox"
// The class of dialog windows.
#define WC_DIALOG MAKEINTRESOURCEW(0x8002)

// The header every WM_NOTIFY carries.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;
static_assert(sizeof(NMHDR) == 12);

// WM_HELP's record.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;
static_assert(sizeof(HELPINFO) == 28);

// WinHelpW commands.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_CONTEXTMENU 0x000AL
#define HELP_FINDER 0x000BL
#define HELP_WM_HELP 0x000CL
#define HELP_CONTEXTPOPUP 0x0008L
// HtmlHelpW commands.
#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011

// ---------------------------------------------------------------------------
// Dialog templates. A module registers each template as an RT_DIALOG item of
// its resource table (W32_RESOURCE_ITEM.data points at a W32_DIALOG_TEMPLATE).
// Sizes are dialog units.

typedef struct W32_DIALOG_ITEM {
    WORD id;
    LPCWSTR className; // WC_BUTTONW, WC_EDITW, ... or a registered class
    LPCWSTR text;      // may be null
    DWORD style;       // as given (WS_VISIBLE for a control that shows); WS_CHILD is added
    SHORT x, y, cx, cy;
} W32_DIALOG_ITEM;

typedef struct W32_DIALOG_TEMPLATE {
    DWORD style;
    LPCWSTR caption; // may be null
    LPCWSTR fontName;
    WORD fontSize;
    SHORT x, y, cx, cy;
    const W32_DIALOG_ITEM* items;
    UINT itemCount;
} W32_DIALOG_TEMPLATE;

// ---------------------------------------------------------------------------
// Window classes and windows

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *LPWNDCLASSW;

// Registers a class of the caller's own (names compare case-insensitively);
// 0 with ERROR_CLASS_ALREADY_EXISTS for a name already taken.
W32API ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
W32API BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);

// Creates a window of a standard or registered class; it receives WM_CREATE
// (a result of -1 destroys it again: null). Unknown class: null,
// ERROR_CANNOT_FIND_WND_CLASS. A child (WS_CHILD) needs a parent.
W32API HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                                   int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                                   HINSTANCE hInstance, LPVOID lpParam);
// Destroys the window and its children (children first get WM_DESTROY after
// their parent, as on Windows: parent WM_DESTROY, then the children's, then
// WM_NCDESTROY from the innermost out). FALSE for an unknown window.
W32API BOOL WINAPI DestroyWindow(HWND hWnd);
W32API BOOL WINAPI IsWindow(HWND hWnd);

W32API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Queues the message; it is delivered when the queue is drained (by the modal
// loops, by a user script's actions returning, or by PumpMessages).
W32API BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                      LPARAM lParam);
W32API LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

W32API LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
W32API LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
#define GetWindowLongPtrW GetWindowLongW
#define SetWindowLongPtrW SetWindowLongW

W32API BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
W32API int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
W32API int WINAPI GetWindowTextLengthW(HWND hWnd);
W32API int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

W32API HWND WINAPI GetParent(HWND hWnd);
W32API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
W32API int WINAPI GetDlgCtrlID(HWND hWnd);
W32API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
W32API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
W32API BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
W32API UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
W32API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
W32API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
W32API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
W32API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

W32API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
W32API BOOL WINAPI IsWindowEnabled(HWND hWnd);
W32API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
W32API BOOL WINAPI IsWindowVisible(HWND hWnd);
// Focus: one window of the machine has it; moving it sends WM_KILLFOCUS to
// the old and WM_SETFOCUS to the new window (edits, combo and list boxes
// notify their parents). Returns the window that had it.
W32API HWND WINAPI SetFocus(HWND hWnd);
W32API HWND WINAPI GetFocus(void);
// The active window: the top-level window that holds the focus (the focus
// window itself or the outermost parent of it); null while no window has it.
W32API HWND WINAPI GetActiveWindow(void);

// Rectangles: a child's rectangle is kept in its parent's client coordinates;
// screen coordinates add the origins of every parent.
W32API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
W32API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
W32API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
W32API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
W32API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// Dialog units of the dialog's font: a horizontal unit is 6/4 pixels and a
// vertical unit 13/8 pixels (the template font's average character cell 6 x 13).
W32API BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
// The base units of the system font, from the same 6 x 13 cell: the
// horizontal unit in the low word, the vertical unit in the high word.
W32API LONG WINAPI GetDialogBaseUnits(void);
W32API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
W32API BOOL WINAPI UpdateWindow(HWND hWnd);

// ---------------------------------------------------------------------------
// Dialogs

// A modeless dialog from the module's RT_DIALOG template: the dialog window,
// its controls, WM_SETFONT, then WM_INITDIALOG (lParam = dwInitParam). A
// missing template: null, ERROR_RESOURCE_NAME_NOT_FOUND.
W32API HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam);
// A modal dialog: created as above, then handed to the next user script
// (w32test::PushUserScript); the loop ends with EndDialog. Without a script
// the dialog is cancelled the way Escape would (WM_COMMAND IDCANCEL). Returns
// the EndDialog result; -1 when the dialog cannot be created.
W32API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam);
W32API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);

// Help (recorded: see w32test::HelpCalls).
W32API BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
// The HTML Help control's entry (HHCTRL.OCX exports it): recorded; returns a
// window handle of the help viewer (non-null) for HH_HELP_CONTEXT.
W32API HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);

// ---------------------------------------------------------------------------
// Message boxes

// Types (buttons), icons, default buttons and modality.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L

// Shows nothing: the box is recorded (w32test::MessageBoxes) and answered by
// the next queued answer (w32test::PushMessageBoxAnswer), else by its default
// button. Returns IDOK, IDCANCEL, IDYES, IDNO, ...
W32API int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---------------------------------------------------------------------------
// Error codes of the family.
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#endif
#ifndef ERROR_CLASS_ALREADY_EXISTS
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif

// ---------------------------------------------------------------------------
// Painting (paint.cpp). Each window keeps the pixels of its client area in
// a bitmap of its own (created white at the first DC, kept until the window
// is destroyed); GetDC and BeginPaint give a DC that draws into it.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
static_assert(sizeof(PAINTSTRUCT) == 64);

W32API HDC WINAPI GetDC(HWND hWnd);
W32API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
W32API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
W32API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Owner-drawn controls: WM_DRAWITEM's record.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
static_assert(sizeof(DRAWITEMSTRUCT) == 48);
// WM_MEASUREITEM's record.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
static_assert(sizeof(MEASUREITEMSTRUCT) == 24);
// The dotted focus frame of an item: the rectangle's outline inverted (a
// second call with the same rectangle takes it away again).
W32API BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
// The sound of a message-box type (MB_ICON..., MB_OK, 0xFFFFFFFF the simple
// beep); the stand-in records it. TRUE.
W32API BOOL WINAPI MessageBeep(UINT uType);


// System colours (the classic scheme).
#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
W32API DWORD WINAPI GetSysColor(int nIndex);
// A stock brush of the colour (never deleted).
W32API HBRUSH WINAPI GetSysColorBrush(int nIndex);
// The rectangle (right and bottom edges excluded) filled with the brush, or
// a one-pixel frame inside it; the brush may be a system colour index + 1.
W32API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
W32API int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
