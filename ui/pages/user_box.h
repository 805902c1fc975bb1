// The user ID and password dialogs (1800 user settings, 2000 confidential
// output) and what they share with the box save dialog (2001): the dialog
// block, the key filters of the edits and the warnings of a refused OK.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Windows values the dialogs use beside the stand-in's headers.
#ifndef VK_DELETE
#define VK_DELETE 0x2E
#endif
#ifndef WM_PASTE
#define WM_PASTE 0x0302
#endif
#ifndef DS_MODALFRAME
#define DS_MODALFRAME 0x80L
#endif

// Controls shared by the three dialogs.
enum : WORD {
    kPasswordLabel = 1801,
    kMaskedPassword = 1802,
    kUserIdLabel = 1805,
    kUserIdField = 1806,
    kHidePassword = 1807,
    kPlainPassword = 1808,
    kUserIdText = 1809,
    kBoxNumberLabel = 2002,
    kBoxNumberField = 2003,
};
constexpr WORD kUserSettingsDialog = 1800;
constexpr WORD kConfidentialDialog = 2000;
constexpr WORD kBoxSaveDialog = 2001;

// The block of dialogs 1800, 2000 and 2001 (their DIALOG_BLOCK).
struct USER_BOX_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    WNDPROC previousMasked;    // 1802
    WNDPROC previousPlain;     // 1808
    WNDPROC previousUserId;    // 1806
    WNDPROC previousBoxNumber; // 2003 (box save only)
    WORD hidden;               // the password is shown masked
    DWORD cleared;             // dialogs 1800 and 2000: a user-ID change emptied the password
};

// A zeroed block holding the dialog and the context, kept in the dialog's
// user data; null when memory runs out (the dialog then ended as
// EndDialogWithoutMemory says).
USER_BOX_BLOCK* CreateUserBoxBlock(HWND dialog, UI_CONTEXT* context);
// Puts the edits' own procedures back and frees the block.
void ReleaseUserBoxBlock(HWND dialog, USER_BOX_BLOCK* block);

// The filter of the two password edits (both alike).
LRESULT CALLBACK PasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PlainPasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
// The filter of the user-ID edit of dialogs 1800 and 2000.
LRESULT CALLBACK UserIdEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
// The filter of the box save dialog's number edits: digits, up to the
// edit's text limit.
LRESULT CALLBACK DigitEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

// The hide check box 1807 clicked: masked or plain field; a password is
// never revealed (switching to plain empties both fields).
void ToggleHidePassword(HWND dialog, USER_BOX_BLOCK* block);
// Fills the password fields from the stored password and shows the field
// that matches the hide state, with the rules of fax output, a missing hard
// disk and a missing Windows user name.
void ShowPasswordFields(HWND dialog, USER_BOX_BLOCK* block);

// 1 when the text read as a number is not 0 (0 for a null text).
int HasNonZeroDigit(LPCWSTR text);
// 1 when every character is a digit.
int IsDigitText(LPCWSTR text);
// 1 when every character is 0-9, A-Z, a-z, "-", "." or "_".
int IsPasswordText(LPCWSTR text);

void WarnInvalidUserId(HWND dialog, WORD control);
void WarnInvalidEntry(HWND dialog, WORD control);
void WarnInvalidPassword(HWND dialog);

// The message handling the three dialogs share: init at WM_INITDIALOG; the
// hide switch; OK stores through `store` (0 keeps the dialog open) and the
// hide choice, Cancel stores nothing; context help.
INT_PTR RunUserBoxMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                          void (*init)(HWND, UI_CONTEXT*), int (*store)(USER_BOX_BLOCK*));
// The commands of those dialogs: the hide switch, OK through `store` and
// Cancel; the user settings dialog 1800 stores with StoreUserPassword.
void RunUserBoxCommand(HWND dialog, WORD command, int (*store)(USER_BOX_BLOCK*));
void OnUserPasswordCommand(HWND dialog, WORD command);

INT_PTR UserPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR BoxSaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when both values were valid and stored, 0 after a warning.
int StoreUserPassword(USER_BOX_BLOCK* block);
// The user ID (at most 10 characters) and the password, cut to the 10
// characters its stored form holds, scrambled into the context.
void StoreUserIdAndPassword(UI_CONTEXT* context, LPCWSTR userId, LPWSTR password);
