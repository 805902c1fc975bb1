// The box save dialog (2001): the user ID, box number and password of the
// box-save output, with the block, key filters and warnings of the user ID
// and password dialogs.
#include <w32/user.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/user_box.h"

namespace {

// Edits the user ID, box number and password held in the UI_CONTEXT. BoxSaveDlgProc leaves the
// message handling to RunUserBoxMessage and supplies two callbacks: InitBoxSave creates the shared
// block and fills the fields, and ValidateBoxSave checks all three entries before it stores any of
// them. A refused entry therefore leaves the context as it was. The dialog template is built from
// the tables at the end and registered during static initialization.
constexpr UINT kNoUserId = 21006;
constexpr UINT kWarnDetail = 21011;
constexpr UINT kWarnCaption = 21012;
constexpr UINT kWarnText = 21013;
constexpr UINT kBoxNumberName = 25301;
constexpr int kUserIdChars = 5;
constexpr int kBoxNumberChars = 9;
constexpr int kReadChars = 20;

void Show(HWND dialog, WORD control, bool shown) {
    ShowWindow(GetDlgItem(dialog, control), shown ? SW_SHOW : SW_HIDE);
}

void WarnInvalidBoxNumber(HWND dialog) {
    WCHAR message[512], caption[128];
    wsprintfW(message, GetResString(kWarnText), GetResString(kBoxNumberName));
    // Appends the detail only if it fits with its terminator: lengths of 500 and 11 make 511 and
    // pass, 500 and 12 make 512 and are left out.
    if (lstrlenW(message) + lstrlenW(GetResString(kWarnDetail)) < 512)
        lstrcatW(message, GetResString(kWarnDetail));
    wsprintfW(caption, GetResString(kWarnCaption), GetResString(kBoxNumberName));
    MessageBeep(MB_ICONEXCLAMATION);
    MessageBoxW(dialog, message, caption, MB_ICONWARNING);
    SetDlgItemTextW(dialog, kBoxNumberField, u"");
    SetFocus(GetDlgItem(dialog, kBoxNumberField));
}

void InitBoxSave(HWND dialog, UI_CONTEXT* context) {
    USER_BOX_BLOCK* block = context ? CreateUserBoxBlock(dialog, context) : nullptr;
    if (!block) return;
    SendDlgItemMessageW(dialog, kUserIdField, EM_LIMITTEXT, kUserIdChars, 0);
    SendDlgItemMessageW(dialog, kBoxNumberField, EM_LIMITTEXT, kBoxNumberChars, 0);
    SetDlgItemTextW(dialog, kUserIdField, context->szUserId);
    // The copy holds at most 10 characters and a terminator, whatever the length of the stored
    // number.
    WCHAR boxNumber[11] = {};
    lstrcpynW(boxNumber, context->szBoxNumber, 11);
    SetDlgItemTextW(dialog, kBoxNumberField, boxNumber);
    // The placeholder for a missing ID goes to the static text alone, so it can never be read back
    // as a user ID.
    SetDlgItemTextW(dialog, kUserIdText, context->szUserId[0] ? context->szUserId : GetResString(kNoUserId));
    Show(dialog, kUserIdText, context->lPasswordDialogMode == 1);
    // The edit field is filled even when mode 1 hides it, because ValidateBoxSave reads the ID
    // from it in either mode.
    Show(dialog, kUserIdField, context->lPasswordDialogMode != 1);
    ShowPasswordFields(dialog, block);
    // The previous procedures are kept in the block, one for each field, as both edits share the
    // same filter.
    block->previousUserId = SubclassEdit(dialog, kUserIdField, DigitEditProc);
    block->previousBoxNumber = SubclassEdit(dialog, kBoxNumberField, DigitEditProc);
}

// OK: 1 when the three values were valid and stored.
int ValidateBoxSave(USER_BOX_BLOCK* block) {
    HWND dialog = block->dialog;
    WCHAR userId[kReadChars + 1] = {}, boxNumber[kReadChars + 1] = {}, password[kReadChars + 1] = {};
    GetDlgItemTextW(dialog, kUserIdField, userId, kReadChars + 1);
    GetDlgItemTextW(dialog, kBoxNumberField, boxNumber, kReadChars + 1);
    // Two password edits exist, and the block's hidden flag says which one holds the current
    // entry.
    GetDlgItemTextW(dialog, block->hidden == 1 ? kMaskedPassword : kPlainPassword, password, kReadChars + 1);
    if (!IsDigitText(userId)) {
        WarnInvalidUserId(dialog, kUserIdField);
        return 0;
    }
    // An empty ID skips this test, while one made only of zeros is refused: "00000" fails and
    // "00100" passes.
    if (userId[0] != 0 && !HasNonZeroDigit(userId)) {
        WarnInvalidEntry(dialog, kUserIdField);
        return 0;
    }
    if (!IsDigitText(boxNumber)) {
        WarnInvalidBoxNumber(dialog);
        return 0;
    }
    if (!IsPasswordText(password)) {
        WarnInvalidPassword(dialog);
        return 0;
    }
    // The count includes the terminator, so at most 9 characters are stored, the same as
    // kBoxNumberChars. Both stores come after the last check.
    lstrcpynW(block->context->szBoxNumber, boxNumber, 10);
    StoreUserIdAndPassword(block->context, userId, password);
    return 1;
}

const WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
// Some controls overlap on purpose: the ID edit and ID text share a place, and the two password
// edits have identical rectangles. InitBoxSave must therefore settle which of each pair is
// visible.
const W32_DIALOG_ITEM kItems[] = {
    {kUserIdLabel, WC_STATICW, u"ﾕｰｻﾞｰID(&U)", WS_VISIBLE, 16, 16, 40, 8},
    {kUserIdField, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 62, 14, 68, 13},
    {kUserIdText, WC_STATICW, nullptr, WS_VISIBLE, 63, 16, 68, 13},
    {kBoxNumberLabel, WC_STATICW, u"ﾎﾞｯｸｽ番号(&B)", WS_VISIBLE, 16, 36, 44, 8},
    {kBoxNumberField, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 62, 34, 68, 13},
    {kPasswordLabel, WC_STATICW, u"ﾊﾟｽﾜｰﾄﾞ(&P)", WS_VISIBLE, 16, 56, 40, 8},
    {kMaskedPassword, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_PASSWORD, 62, 54, 68, 13},
    {kPlainPassword, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 62, 54, 68, 13},
    {kHidePassword, WC_BUTTONW, u"ﾊﾟｽﾜｰﾄﾞを隠す(&D)", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 62, 75, 73,
     11},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 23, 100, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 77, 100, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                       u"ﾎﾞｯｸｽ保存設定",
                                       kFont,
                                       9,
                                       0,
                                       0,
                                       150,
                                       122,
                                       kItems,
                                       sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kBoxSaveDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initializer performs the registration as a side effect. It receives the address of kTable,
// so the tables need static storage.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR BoxSaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunUserBoxMessage(dialog, message, wParam, lParam, InitBoxSave, ValidateBoxSave);
}
