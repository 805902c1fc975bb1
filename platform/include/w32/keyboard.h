// The clipboard, the keyboard state, message-filter hooks and the
// input-method context of a window.
#pragma once

#include <w32/user.h>

// ---------------------------------------------------------------------------
// Clipboard

#define CF_TEXT 1
#define CF_UNICODETEXT 13
#define ERROR_CLIPBOARD_NOT_OPEN 1418L

W32API BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
W32API BOOL WINAPI CloseClipboard(void);
// Needs the clipboard open; frees the data it held.
W32API BOOL WINAPI EmptyClipboard(void);
// Needs the clipboard open; the clipboard owns the global memory from then on.
W32API HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// Needs the clipboard open; the memory stays the clipboard's.
W32API HANDLE WINAPI GetClipboardData(UINT uFormat);
W32API BOOL WINAPI IsClipboardFormatAvailable(UINT format);

// ---------------------------------------------------------------------------
// Keyboard and message-filter hooks

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_APPS 0x5D
#define VK_F1 0x70

#ifndef WM_KEYUP
#define WM_KEYUP 0x0101
#endif
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct HHOOK__* HHOOK;
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0

// Bit 0x8000 set while the key is down.
W32API SHORT WINAPI GetKeyState(int nVirtKey);
// Only WH_MSGFILTER hooks of the calling thread are kept; the newest is called first.
W32API HHOOK WINAPI SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
W32API BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
W32API LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
// Passes the message to the message-filter hooks; TRUE when one of them took it.
W32API BOOL WINAPI CallMsgFilterW(LPMSG lpMsg, int nCode);
// The dialog manager's keys: Esc is the dialog's Cancel, Return its OK (or
// default button). TRUE when the message was the dialog's.
W32API BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);

// ---------------------------------------------------------------------------
// Input method

typedef struct HIMC__* HIMC;

// Every window starts with the thread's default input context; a null context
// detaches the input method. Returns the previous context.
W32API HIMC WINAPI ImmAssociateContext(HWND hWnd, HIMC hIMC);
// The window's context (null when detached); release with ImmReleaseContext.
W32API HIMC WINAPI ImmGetContext(HWND hWnd);
W32API BOOL WINAPI ImmReleaseContext(HWND hWnd, HIMC hIMC);
