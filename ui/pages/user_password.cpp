// The user ID and password dialogs of the Setup page (1800 user settings,
// 2000 confidential output), with the block, key filters and warnings that
// the box save dialog shares.
#include "ui/pages/user_box.h"

#include <w32/user.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

#include <initializer_list>

namespace {

constexpr UINT kNoUserId = 21006;
constexpr UINT kEntryRange = 21000;
constexpr UINT kWarnDetail = 21011;
constexpr UINT kWarnCaption = 21012;
constexpr UINT kWarnText = 21013;
constexpr UINT kUserIdName = 25101;
constexpr UINT kUserIdRange = 25102;
constexpr UINT kPasswordDetail = 25203;
constexpr UINT kPasswordName = 25204;
constexpr int kPasswordChars = 8;
constexpr int kUserIdChars = 5;
constexpr int kReadChars = 20;
constexpr UINT kRefusedKey = 10;

bool IsControlCode(WCHAR c) {
    return c == 3 || c == 22 || c == 24 || c == 26;
}

bool IsPasswordChar(WCHAR c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' ||
           c == u'.' || c == u'_';
}

USER_BOX_BLOCK* BlockOfEdit(HWND edit) {
    return static_cast<USER_BOX_BLOCK*>(GetDialogBlock(GetParent(edit)));
}

WNDPROC PreviousProc(HWND edit) {
    USER_BOX_BLOCK* block = BlockOfEdit(edit);
    if (!block) return nullptr;
    switch (GetDlgCtrlID(edit)) {
    case kMaskedPassword:
        return block->previousMasked;
    case kPlainPassword:
        return block->previousPlain;
    case kUserIdField:
        return block->previousUserId;
    case kBoxNumberField:
        return block->previousBoxNumber;
    default:
        return nullptr;
    }
}

LRESULT PassOn(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC previous = PreviousProc(edit);
    return previous ? CallWindowProcW(previous, edit, message, wParam, lParam) : 0;
}

LRESULT Refuse() {
    MessageBeep(kRefusedKey);
    return 0;
}

bool NothingSelected(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    return start == end;
}

LRESULT FilterPassword(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CHAR) return PassOn(edit, message, wParam, lParam);
    const WCHAR c = static_cast<WCHAR>(wParam);
    if (IsControlCode(c) || c == 8) return PassOn(edit, message, wParam, lParam);
    if (GetWindowTextLengthW(edit) > kPasswordChars - 1 && NothingSelected(edit) && c >= 32) return Refuse();
    if (!IsPasswordChar(c)) return Refuse();
    return PassOn(edit, message, wParam, lParam);
}

// A new user ID starts with an empty password, once per opening.
void FirstChange(HWND edit) {
    USER_BOX_BLOCK* block = BlockOfEdit(edit);
    if (!block || block->cleared) return;
    HWND dialog = GetParent(edit);
    SetDlgItemTextW(dialog, kMaskedPassword, u"");
    SetDlgItemTextW(dialog, kPlainPassword, u"");
    block->cleared = 1;
}

// The warning of a refused field: caption and text formatted with the
// field's name, the text followed by the detail.
void ShowFieldWarning(HWND dialog, UINT fieldName, UINT detail) {
    WCHAR message[512], caption[128];
    wsprintfW(message, GetResString(kWarnText), GetResString(fieldName));
    if (lstrlenW(message) + lstrlenW(GetResString(detail)) < 512) lstrcatW(message, GetResString(detail));
    wsprintfW(caption, GetResString(kWarnCaption), GetResString(fieldName));
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBoxW(dialog, message, caption, MB_ICONWARNING);
}

void EmptyPasswords(HWND dialog) {
    SetDlgItemTextW(dialog, kMaskedPassword, u"");
    SetDlgItemTextW(dialog, kPlainPassword, u"");
}

void Show(HWND dialog, WORD control, bool shown) {
    ShowWindow(GetDlgItem(dialog, control), shown ? SW_SHOW : SW_HIDE);
}

} // namespace

USER_BOX_BLOCK* CreateUserBoxBlock(HWND dialog, UI_CONTEXT* context) {
    auto* block = static_cast<USER_BOX_BLOCK*>(AllocDialogBlock(dialog, sizeof(USER_BOX_BLOCK)));
    if (!block) {
        EndDialogWithoutMemory(dialog);
        return nullptr;
    }
    block->dialog = dialog;
    block->context = context;
    return block;
}

void ReleaseUserBoxBlock(HWND dialog, USER_BOX_BLOCK* block) {
    if (!block) return;
    RestoreEditProc(dialog, kMaskedPassword, block->previousMasked);
    RestoreEditProc(dialog, kPlainPassword, block->previousPlain);
    RestoreEditProc(dialog, kUserIdField, block->previousUserId);
    RestoreEditProc(dialog, kBoxNumberField, block->previousBoxNumber);
    FreeDialogBlock(dialog);
}

LRESULT CALLBACK PasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    return FilterPassword(edit, message, wParam, lParam);
}

LRESULT CALLBACK PlainPasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    return FilterPassword(edit, message, wParam, lParam);
}

LRESULT CALLBACK UserIdEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN: {
        if (wParam != VK_DELETE) break;
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        const bool changesNothing = start == end && static_cast<int>(end) >= GetWindowTextLengthW(edit);
        if (!changesNothing) FirstChange(edit);
        break;
    }
    case WM_CHAR: {
        const WCHAR c = static_cast<WCHAR>(wParam);
        if (IsControlCode(c)) break;
        if (c == 8) {
            DWORD start = 0, end = 0;
            SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
            if (GetWindowTextLengthW(edit) == 0 || (start == end && start == 0)) break;
            FirstChange(edit);
            break;
        }
        if (c >= 32 && GetWindowTextLengthW(edit) >= kUserIdChars && NothingSelected(edit)) return Refuse();
        if (c < u'0' || c > u'9') return Refuse();
        FirstChange(edit);
        break;
    }
    case WM_PASTE:
        FirstChange(edit);
        break;
    default:
        break;
    }
    return PassOn(edit, message, wParam, lParam);
}

LRESULT CALLBACK DigitEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) {
        const WCHAR c = static_cast<WCHAR>(wParam);
        if (IsControlCode(c) || c == 8) return PassOn(edit, message, wParam, lParam);
        const int limit = static_cast<int>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0));
        if (c >= 32 && GetWindowTextLengthW(edit) >= limit && NothingSelected(edit)) return Refuse();
        if (c < u'0' || c > u'9') return Refuse();
    }
    return PassOn(edit, message, wParam, lParam);
}

int HasNonZeroDigit(LPCWSTR text) {
    if (!text) return 0;
    for (LPCWSTR p = text; *p >= u'0' && *p <= u'9'; ++p)
        if (*p != u'0') return 1;
    return 0;
}

int IsDigitText(LPCWSTR text) {
    for (LPCWSTR p = text; *p; ++p)
        if (*p < u'0' || *p > u'9') return 0;
    return 1;
}

int IsPasswordText(LPCWSTR text) {
    for (LPCWSTR p = text; *p; ++p)
        if (!IsPasswordChar(*p)) return 0;
    return 1;
}

void WarnInvalidUserId(HWND dialog, WORD control) {
    ShowFieldWarning(dialog, kUserIdName, kWarnDetail);
    SetDlgItemTextW(dialog, control, u"");
    EmptyPasswords(dialog);
    SetFocus(GetDlgItem(dialog, control));
}

void WarnInvalidEntry(HWND dialog, WORD control) {
    // The range of a user ID: the largest number of its digits.
    WCHAR largest[kUserIdChars + 1] = {};
    FillNines(kUserIdChars, largest);
    WCHAR message[512], caption[128];
    wsprintfW(message, GetResString(kEntryRange), GetResString(kUserIdName), GetResString(kUserIdRange),
              largest);
    wsprintfW(caption, GetResString(kWarnCaption), GetResString(kUserIdName));
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBoxW(dialog, message, caption, MB_ICONWARNING);
    SetDlgItemTextW(dialog, control, u"");
    EmptyPasswords(dialog);
    SetFocus(GetDlgItem(dialog, control));
}

void WarnInvalidPassword(HWND dialog) {
    ShowFieldWarning(dialog, kPasswordName, kPasswordDetail);
    EmptyPasswords(dialog);
    // The focus goes to the password field the person sees: the masked one
    // or, while the password is shown, the plain one in the same place.
    HWND masked = GetDlgItem(dialog, kMaskedPassword);
    SetFocus(IsWindowVisible(masked) ? masked : GetDlgItem(dialog, kPlainPassword));
}

void ShowPasswordFields(HWND dialog, USER_BOX_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    WCHAR password[SCRAMBLED_PASSWORD_UNITS + 1] = {};
    if (context->szSecurePassword[0] != 0) ScramblePassword(context->szSecurePassword, password);
    SendDlgItemMessageW(dialog, kMaskedPassword, EM_LIMITTEXT, kPasswordChars, 0);
    SendDlgItemMessageW(dialog, kPlainPassword, EM_LIMITTEXT, kPasswordChars, 0);
    SetDlgItemTextW(dialog, kMaskedPassword, password);
    SetDlgItemTextW(dialog, kPlainPassword, password);
    block->previousMasked = SubclassEdit(dialog, kMaskedPassword, PasswordEditProc);
    block->previousPlain = SubclassEdit(dialog, kPlainPassword, PlainPasswordEditProc);

    block->hidden = static_cast<WORD>(context->UnDisplayPassword_Check.current);
    Show(dialog, kMaskedPassword, block->hidden == 1);
    Show(dialog, kPlainPassword, block->hidden != 1);
    const bool locked =
        (context->lpOutput && context->lpOutput->current == 1) ||
        (context->lpHardDisk && ReadInstalledOption(context->lpHardDisk) == OPTION_NOT_INSTALLED);
    if (locked) {
        for (WORD id : {kPasswordLabel, kMaskedPassword, kPlainPassword, kHidePassword})
            EnableControl(dialog, id, false);
    } else {
        EnableControl(dialog, kHidePassword, true);
    }
    if (context->OwnerNameLength == 0 || context->OwnerNameLength > 32) {
        // Without a known Windows user the password is always masked.
        block->hidden = 1;
        Show(dialog, kMaskedPassword, true);
        Show(dialog, kPlainPassword, false);
        EnableControl(dialog, kHidePassword, false);
    }
    CheckDlgButton(dialog, kHidePassword, block->hidden == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void ToggleHidePassword(HWND dialog, USER_BOX_BLOCK* block) {
    const WORD state = IsDlgButtonChecked(dialog, kHidePassword) == BST_CHECKED ? 1 : 0;
    if (state == block->hidden) return;
    block->hidden = state;
    Show(dialog, kMaskedPassword, state == 1);
    Show(dialog, kPlainPassword, state == 0);
    if (state == 1) {
        WCHAR text[kReadChars + 1] = {};
        GetDlgItemTextW(dialog, kPlainPassword, text, kReadChars + 1);
        SetDlgItemTextW(dialog, kMaskedPassword, text);
    } else {
        EmptyPasswords(dialog);
    }
    CheckDlgButton(dialog, kHidePassword, state == 1 ? BST_CHECKED : BST_UNCHECKED);
}

int StoreUserPassword(USER_BOX_BLOCK* block) {
    HWND dialog = block->dialog;
    WCHAR password[kReadChars + 1] = {}, userId[kReadChars + 1] = {};
    GetDlgItemTextW(dialog, block->hidden == 1 ? kMaskedPassword : kPlainPassword, password, kReadChars + 1);
    GetDlgItemTextW(dialog, kUserIdField, userId, kReadChars + 1);
    if (!IsDigitText(userId)) {
        WarnInvalidUserId(dialog, kUserIdField);
        return 0;
    }
    if (!IsPasswordText(password)) {
        WarnInvalidPassword(dialog);
        return 0;
    }
    StoreUserIdAndPassword(block->context, userId, password);
    return 1;
}

void StoreUserIdAndPassword(UI_CONTEXT* context, LPCWSTR userId, LPWSTR password) {
    lstrcpynW(context->szUserId, userId, 11);
    password[kPasswordChars + 2] = 0; // the stored form holds at most 10 characters and a terminator
    ScramblePassword(password, context->szSecurePassword);
}

namespace {

void InitUserPasswordDialog(HWND dialog, UI_CONTEXT* context) {
    USER_BOX_BLOCK* block = context ? CreateUserBoxBlock(dialog, context) : nullptr;
    if (!block) return;
    SendDlgItemMessageW(dialog, kUserIdField, EM_LIMITTEXT, kUserIdChars, 0);
    SetDlgItemTextW(dialog, kUserIdField, context->szUserId);
    SetDlgItemTextW(dialog, kUserIdText, context->szUserId[0] ? context->szUserId : GetResString(kNoUserId));
    block->previousUserId = SubclassEdit(dialog, kUserIdField, UserIdEditProc);
    ShowPasswordFields(dialog, block);
    Show(dialog, kUserIdText, context->lPasswordDialogMode == 1);
    Show(dialog, kUserIdField, context->lPasswordDialogMode != 1);
    block->cleared = 0;
}

// Templates 1800 and 2000.
const WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
#define USER_PASSWORD_ITEMS                                                                                  \
    {kUserIdLabel, WC_STATICW, u"ﾕｰｻﾞｰID(&U)", WS_VISIBLE, 16, 16, 38, 8},                                   \
        {kUserIdField, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 58, 14, 68, 13},                               \
        {kPasswordLabel, WC_STATICW, u"ﾊﾟｽﾜｰﾄﾞ(&P)", WS_VISIBLE, 16, 36, 36, 8},                             \
        {kMaskedPassword, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_PASSWORD, 58, 34, 68, 13},              \
        {kPlainPassword, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 58, 34, 68, 13},                             \
        {kHidePassword,                                                                                      \
         WC_BUTTONW,                                                                                         \
         u"ﾊﾟｽﾜｰﾄﾞを隠す(&D)",                                                                               \
         WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP,                                                          \
         58,                                                                                                 \
         55,                                                                                                 \
         73,                                                                                                 \
         11},                                                                                                \
        {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 19, 82, 50, 14}, {             \
        IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 73, 82, 50, 14              \
    }
const W32_DIALOG_ITEM kUserItems[] = {USER_PASSWORD_ITEMS};
const W32_DIALOG_ITEM kConfidentialItems[] = {
    USER_PASSWORD_ITEMS,
    {kUserIdText, WC_STATICW, nullptr, WS_VISIBLE, 59, 16, 68, 13},
};
#undef USER_PASSWORD_ITEMS
constexpr DWORD kDialogStyle = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
const W32_DIALOG_TEMPLATE kUserTemplate = {kDialogStyle,
                                           u"ﾕｰｻﾞｰ設定",
                                           kFont,
                                           9,
                                           0,
                                           0,
                                           142,
                                           104,
                                           kUserItems,
                                           sizeof(kUserItems) / sizeof(kUserItems[0])};
const W32_DIALOG_TEMPLATE kConfidentialTemplate = {kDialogStyle,
                                                   u"親展出力設定",
                                                   kFont,
                                                   9,
                                                   0,
                                                   0,
                                                   142,
                                                   104,
                                                   kConfidentialItems,
                                                   sizeof(kConfidentialItems) /
                                                       sizeof(kConfidentialItems[0])};
const W32_RESOURCE_ITEM kResources[] = {
    {RT_DIALOG, kUserSettingsDialog, &kUserTemplate, 0},
    {RT_DIALOG, kConfidentialDialog, &kConfidentialTemplate, 0},
};
const W32_RESOURCE_TABLE kTable = {
    nullptr, 0,       nullptr, 0,          nullptr,
    0,       nullptr, 0,       kResources, sizeof(kResources) / sizeof(kResources[0]),
    nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

void RunUserBoxCommand(HWND dialog, WORD command, int (*store)(USER_BOX_BLOCK*)) {
    auto* block = static_cast<USER_BOX_BLOCK*>(GetDialogBlock(dialog));
    switch (command) {
    case kHidePassword:
        if (block) ToggleHidePassword(dialog, block);
        break;
    case IDOK:
        if (!block) {
            EndDialog(dialog, IDCANCEL); // nothing to store without the block
            break;
        }
        if (!store(block)) break;
        block->context->UnDisplayPassword_Check.current = static_cast<SHORT>(block->hidden);
        ReleaseUserBoxBlock(dialog, block);
        EndDialog(dialog, IDOK);
        break;
    case IDCANCEL:
        ReleaseUserBoxBlock(dialog, block);
        EndDialog(dialog, IDCANCEL);
        break;
    default:
        break;
    }
}

void OnUserPasswordCommand(HWND dialog, WORD command) {
    RunUserBoxCommand(dialog, command, StoreUserPassword);
}

INT_PTR RunUserBoxMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                          void (*init)(HWND, UI_CONTEXT*), int (*store)(USER_BOX_BLOCK*)) {
    switch (message) {
    case WM_INITDIALOG:
        init(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        RunUserBoxCommand(dialog, LOWORD(wParam), store);
        return TRUE;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}

INT_PTR UserPasswordDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        OnUserPasswordCommand(dialog, LOWORD(wParam));
        return TRUE;
    }
    return RunUserBoxMessage(dialog, message, wParam, lParam, InitUserPasswordDialog, StoreUserPassword);
}
