// The fax details dialog 1820: print the sent document, a delayed send at a
// time of day, the sub-address and the sender ID; with a clock of the local
// time. The time formatter serves the timer-print dialog too.
#include <w32/comctl_views.h>

#include <initializer_list>

#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

// These ids tie the template rows in kItems to the handlers below. The WORD base lets them be
// compared directly with LOWORD(wParam) and with GetDlgCtrlID cut to 16 bits.
enum : WORD {
    kPrintSent = 1821,
    kTimerSend = 1822,
    kTimeLabel = 1823,
    kHourEdit = 1824,
    kHourSpin = 1825,
    kMinuteEdit = 1826,
    kMinuteSpin = 1827,
    kSeparator = 1828,
    kNowButton = 1830,
    kClock = 1831,
    kClockGroup = 1832,
    kSubAddressCheck = 929,
    kSubAddressEdit = 930,
    kSenderIdCheck = 931,
    kSenderIdEdit = 932,
};

constexpr UINT_PTR kClockTimer = 1;
// The clock shows hours and minutes only, so a tick every 30 seconds keeps it less than a minute
// behind.
constexpr UINT kClockMilliseconds = 30000;
// The typing limit of both code fields. Reads use kCodeChars + 1 for the terminator, so
// szSubAddress and szSenderID must each hold 21 characters.
constexpr int kCodeChars = 20;

// The position in this table is also the index into FAX_DETAILS_BLOCK::previous. Init,
// DetailsEditFilter and Close all rely on that, so a new filtered edit needs a larger array and
// larger loop bounds as well.
constexpr WORD kFiltered[] = {kHourEdit, kMinuteEdit, kSubAddressEdit, kSenderIdEdit};

struct FAX_DETAILS_BLOCK {
    UI_CONTEXT* context;
    WNDPROC previous[4];
};

FAX_DETAILS_BLOCK* BlockOf(HWND dialog) {
    return static_cast<FAX_DETAILS_BLOCK*>(GetDialogBlock(dialog));
}

// Index 0 to 3 stands for print sent, delayed send, sub-address and sender ID. ReadChecks lists
// its buttons in the same order. The index is not checked.
CHECK_VALUE* Settings(UI_CONTEXT* c, int i) {
    CHECK_VALUE* all[4] = {&c->PcFaxPas_Check, &c->DelaySend_Check, &c->SubAddress, &c->SenderID};
    return all[i];
}

// Only the ASCII digits pass; a full-width digit such as U+FF15 lies outside the range and is
// refused. The sender ID also takes # and *.
bool Allowed(WORD id, WCHAR c) {
    if (c >= u'0' && c <= u'9') return true;
    return id == kSenderIdEdit && (c == u'#' || c == u'*');
}

// Window procedure put in front of the four edits. It finds its state through the parent dialog's
// block, and an edit without a recorded previous procedure falls back to DefWindowProcW.
LRESULT CALLBACK DetailsEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    FAX_DETAILS_BLOCK* b = BlockOf(dialog);
    const WORD id = WORD(GetDlgCtrlID(edit));
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (kFiltered[i] == id) index = i;
    if (b == nullptr || index < 0 || b->previous[index] == nullptr)
        return DefWindowProcW(edit, message, wParam, lParam);
    // This stops typed characters only, and editing keys pass. Pasted text comes as WM_PASTE and
    // goes through, which is why CheckCodeField looks at the whole text of the code fields again.
    if (message == WM_CHAR && !IsEditControlKey(wParam) && !Allowed(id, WCHAR(wParam))) return RefuseKey();
    if ((message == WM_CUT || message == WM_COPY) && (id == kHourEdit || id == kMinuteEdit)) {
        DWORD start = 0, end = 0;
        SendMessageW(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        // With an empty selection the cut or copy of a time field ends here and does not reach the
        // edit's own procedure.
        if (start == end) return 0;
    }
    return CallWindowProcW(b->previous[index], edit, message, wParam, lParam);
}

// Pads to two digits, so 7 is shown as 07. Writing to the hour or minute edit raises EN_CHANGE,
// which leads back into ClampTime.
void SetTwoDigits(HWND dialog, WORD control, int value) {
    WCHAR text[8] = {};
    wsprintfW(text, u"%02d", value);
    SetDlgItemTextW(dialog, control, text);
}

void ShowClock(HWND dialog) {
    WCHAR text[8] = {};
    WORD hour = 0, minute = 0;
    FormatCurrentTime(0, text, &hour, &minute);
    SetDlgItemTextW(dialog, kClock, text);
}

// Shows the context's current values, not the buttons' own state. After a click ReadChecks must
// run first, or the click would be undone on screen.
void Refresh(HWND dialog, UI_CONTEXT* c) {
    CheckDlgButton(dialog, kPrintSent, c->PcFaxPas_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kTimerSend, c->DelaySend_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    const BOOL timer = c->DelaySend_Check.current == 1;
    // The whole send-time group follows the delayed-send check. The clock and its frame are not in
    // the list and stay enabled.
    for (WORD id : {kTimeLabel, kHourEdit, kHourSpin, kSeparator, kMinuteEdit, kMinuteSpin, kNowButton})
        EnableWindow(GetDlgItem(dialog, id), timer);
    CheckDlgButton(dialog, kSubAddressCheck, c->SubAddress.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kSubAddressEdit), c->SubAddress.current == 1);
    CheckDlgButton(dialog, kSenderIdCheck, c->SenderID.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, kSenderIdEdit), c->SenderID.current == 1);
}

void ReadChecks(HWND dialog, UI_CONTEXT* c) {
    const WORD ids[4] = {kPrintSent, kTimerSend, kSubAddressCheck, kSenderIdCheck};
    for (int i = 0; i < 4; ++i)
        Settings(c, i)->current = IsDlgButtonChecked(dialog, ids[i]) == BST_CHECKED ? 1 : 0;
}

// The sub-address check (senderId false) or the sender-ID check: 1 passes.
int CheckCodeField(HWND dialog, UI_CONTEXT* c, bool senderId, bool emptyTest) {
    // A reference into the context, so clearing on.current further down changes the setting
    // itself.
    CHECK_VALUE& on = senderId ? c->SenderID : c->SubAddress;
    // On a click this is still the value from before it, since ReadChecks has not run yet. Ticking
    // the box therefore passes at once, and unticking it has the text examined.
    if (on.current != 1) return 1;
    const WORD edit = senderId ? kSenderIdEdit : kSubAddressEdit;
    const UINT name = senderId ? 31531 : 31520;
    WCHAR text[kCodeChars + 1] = {};
    GetDlgItemTextW(dialog, edit, text, kCodeChars + 1);
    // The first character that is not allowed ends the check: the person is told, the field is
    // emptied and focused, and the result is 0.
    for (int i = 0; text[i] != 0; ++i) {
        if (Allowed(edit, text[i])) continue;
        MessageBeep(MB_ICONEXCLAMATION);
        WCHAR message[1024] = {}, caption[256] = {};
        wsprintfW(message, GetResString(21013), GetResString(name));
        lstrcatW(message, GetResString(senderId ? 31530 : 21011));
        wsprintfW(caption, GetResString(21012), GetResString(name));
        MessageBoxW(dialog, message, caption, MB_ICONEXCLAMATION);
        SetDlgItemTextW(dialog, edit, u"");
        SetFocus(GetDlgItem(dialog, edit));
        return 0;
    }
    // Only OnOk asks about an empty field. Unticking a box passes false here, so an empty code can
    // be switched off without a question.
    if (emptyTest && text[0] == 0) {
        MessageBeep(MB_ICONEXCLAMATION);
        WCHAR caption[256] = {};
        // Taken before the question's strings are loaded; a count read afterwards would already
        // include a failure among them.
        const DWORD shortfalls = GetResStringShortfalls();
        wsprintfW(caption, GetResString(21015), GetResString(name));
        // No keeps the check on and returns to the field; any other answer switches the code off
        // and lets OK go on.
        if (AskQuestion(dialog, GetResString(senderId ? 31560 : 31550), caption,
                        MB_YESNO | MB_ICONINFORMATION, shortfalls) == IDNO) {
            SetDlgItemTextW(dialog, edit, u"");
            SetFocus(GetDlgItem(dialog, edit));
            return 0;
        }
        // Setting, button and edit are changed together because Refresh does not run on this path.
        on.current = 0;
        CheckDlgButton(dialog, senderId ? kSenderIdCheck : kSubAddressCheck, BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, edit), FALSE);
    }
    return 1;
}

// The edits get their own procedures back while b is still usable. EndBlockDialog comes last, and
// b must not be touched after it.
void Close(HWND dialog, FAX_DETAILS_BLOCK* b, INT_PTR result) {
    KillTimer(dialog, kClockTimer);
    for (int i = 0; i < 4; ++i)
        RestoreEditProc(dialog, kFiltered[i], b->previous[i]);
    EndBlockDialog(dialog, result);
}

// Runs on each change of a time field. 24 hours becomes 23, 75 minutes becomes 59, and a negative
// number becomes 0.
void ClampTime(HWND dialog, WORD id) {
    const int high = id == kHourEdit ? 23 : 59;
    BOOL number = FALSE;
    const int v = int(GetDlgItemInt(dialog, id, &number, TRUE));
    // An empty field is no number and is left alone, so the person can clear it and type anew.
    if (!number || (v >= 0 && v <= high)) return;
    // This write raises EN_CHANGE again; the nested call finds a value in range and returns, so it
    // goes no deeper.
    SetTwoDigits(dialog, id, v < 0 ? 0 : high);
    HWND edit = GetDlgItem(dialog, id);
    SetFocus(edit);
    // Selecting the corrected digits lets the next key replace them.
    SendMessageW(edit, EM_SETSEL, 0, 8);
}

void OnOk(HWND dialog, FAX_DETAILS_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    // Both fields are checked even if the first fails, so the person hears of both. Nothing is
    // committed until both have passed.
    const int sub = CheckCodeField(dialog, c, false, true);
    const int sid = CheckCodeField(dialog, c, true, true);
    // Each failed check focuses its own field and the sender ID is checked last, so after two
    // failures the focus is moved back to the upper field.
    if (!sub && !sid) SetFocus(GetDlgItem(dialog, kSubAddressEdit));
    if (!sub || !sid) return;
    // This follows the checks because they may have switched off a code with an empty field.
    for (int i = 0; i < 4; ++i)
        Settings(c, i)->committed = Settings(c, i)->current;
    // GetDlgItemInt gives 0 for an empty field, so a cleared hour or minute is stored as 0.
    c->bTimeH = BYTE(GetDlgItemInt(dialog, kHourEdit, nullptr, FALSE));
    c->bTimeM = BYTE(GetDlgItemInt(dialog, kMinuteEdit, nullptr, FALSE));
    // Both texts are stored even when their checks are off, so a code is still there when its box
    // is ticked again.
    GetDlgItemTextW(dialog, kSubAddressEdit, c->szSubAddress, kCodeChars + 1);
    GetDlgItemTextW(dialog, kSenderIdEdit, c->szSenderID, kCodeChars + 1);
    Close(dialog, b, IDOK);
}

void Command(HWND dialog, WPARAM wParam) {
    FAX_DETAILS_BLOCK* b = BlockOf(dialog);
    const WORD id = LOWORD(wParam);
    // Without its block nothing was shown or taken: OK changes nothing
    // either.
    if (b == nullptr) {
        if (id == IDOK || id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return;
    }
    UI_CONTEXT* c = b->context;
    switch (id) {
    case kSubAddressCheck:
    case kSenderIdCheck:
        if (!CheckCodeField(dialog, c, id == kSenderIdCheck, false)) {
            // The automatic check box has already cleared itself. It is ticked again to agree with
            // the current value, which is still 1.
            CheckDlgButton(dialog, id, BST_CHECKED);
            return;
        }
        [[fallthrough]];
    case kPrintSent:
    case kTimerSend:
        ReadChecks(dialog, c);
        Refresh(dialog, c);
        return;
    case kHourEdit:
    case kMinuteEdit:
        // Other notifications of the edits, such as a change of focus, carry the same ids and must
        // not clamp.
        if (HIWORD(wParam) == EN_CHANGE) ClampTime(dialog, id);
        return;
    case kNowButton: {
        WCHAR text[8] = {};
        WORD hour = 0, minute = 0;
        // One reading of the time serves the clock and both fields, so they agree even when the
        // minute is about to change.
        FormatCurrentTime(0, text, &hour, &minute);
        SetDlgItemTextW(dialog, kClock, text);
        SetTwoDigits(dialog, kHourEdit, hour);
        SetTwoDigits(dialog, kMinuteEdit, minute);
        return;
    }
    case IDOK:
        OnOk(dialog, b);
        return;
    case IDCANCEL:
        // What the clicks changed goes back: a cancelled visit must not
        // reach the job through the sheet's next apply.
        for (int i = 0; i < 4; ++i)
            Settings(c, i)->current = Settings(c, i)->committed;
        Close(dialog, b, IDCANCEL);
        return;
    default:
        return;
    }
}

void Spin(HWND dialog, WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != SB_THUMBPOSITION) return;
    HWND spin = reinterpret_cast<HWND>(lParam);
    const WORD spinId = WORD(GetDlgCtrlID(spin));
    const WORD edit = spinId == kHourSpin ? kHourEdit : spinId == kMinuteSpin ? kMinuteEdit : 0;
    // The spin acts on its edit only while that edit has the focus.
    if (edit == 0 || GetFocus() != GetDlgItem(dialog, edit)) return;
    const int modulus = edit == kHourEdit ? 24 : 60;
    // The position is a signed 16-bit number; without the SHORT cast, -1 would arrive as 65535.
    int p = SHORT(HIWORD(wParam));
    if (p < 0) p += modulus;
    // Wraps at both ends: for hours -1 becomes 23, while 24 and -24 both become 0.
    SetTwoDigits(dialog, edit, p >= modulus ? 0 : p);
}

// Order matters here: limits and texts first, then the filters, then the context, and the clock
// timer last.
void Init(HWND dialog, UI_CONTEXT* c) {
    auto* b =
        c ? static_cast<FAX_DETAILS_BLOCK*>(AllocDialogBlock(dialog, sizeof(FAX_DETAILS_BLOCK))) : nullptr;
    if (b == nullptr) {
        // Without memory for its block the dialog would open blank: the
        // person is told, and it ends before it shows.
        if (c != nullptr) EndDialogWithoutMemory(dialog);
        return;
    }
    b->context = nullptr; // the set-up's own change notifications change nothing
    // Each visit starts from the committed checks, dropping what an unfinished one may have left
    // in current.
    for (int i = 0; i < 4; ++i)
        Settings(c, i)->current = Settings(c, i)->committed;
    SendDlgItemMessageW(dialog, kSubAddressEdit, EM_LIMITTEXT, kCodeChars, 0);
    SendDlgItemMessageW(dialog, kSenderIdEdit, EM_LIMITTEXT, kCodeChars, 0);
    SendDlgItemMessageW(dialog, kHourEdit, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageW(dialog, kMinuteEdit, EM_LIMITTEXT, 2, 0);
    SetDlgItemTextW(dialog, kSubAddressEdit, c->szSubAddress);
    SetDlgItemTextW(dialog, kSenderIdEdit, c->szSenderID);
    SetTwoDigits(dialog, kHourEdit, c->bTimeH);
    SetTwoDigits(dialog, kMinuteEdit, c->bTimeM);
    for (int i = 0; i < 4; ++i)
        b->previous[i] = SubclassEdit(dialog, kFiltered[i], &DetailsEditFilter);
    // MAKELONG takes the upper limit first. The range goes from -24 to 24 so that the arrows can
    // step past 0 and 23; Spin brings the position back into the day.
    SendDlgItemMessageW(dialog, kHourSpin, UDM_SETRANGE, 0, MAKELONG(24, -24));
    SendDlgItemMessageW(dialog, kMinuteSpin, UDM_SETRANGE, 0, MAKELONG(60, -60));
    b->context = c;
    ShowClock(dialog);
    Refresh(dialog, c);
    SetTimer(dialog, kClockTimer, kClockMilliseconds, nullptr);
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
// The order of the rows matters. UDS_AUTOBUDDY pairs a spin control with the window just before
// it, so each spin row must directly follow its edit. The tab order follows the rows too.
const W32_DIALOG_ITEM kItems[] = {
    {kPrintSent, WC_BUTTONW, u"送信ﾌｧｲﾙを印刷(&P)", WS_VISIBLE | kCheck, 7, 7, 120, 10},
    {kTimerSend, WC_BUTTONW, u"ﾀｲﾏｰ送信(&D)", WS_VISIBLE | kCheck, 7, 23, 120, 10},
    {kTimeLabel, WC_STATICW, u"送信時刻(&T)", WS_VISIBLE | SS_LEFT, 17, 39, 45, 8},
    {kHourEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 64, 37, 20, 12},
    {kHourSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 84, 37, 10, 12},
    {kSeparator, WC_STATICW, u"：", WS_VISIBLE | SS_LEFT, 96, 39, 8, 8},
    {kMinuteEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 104, 37, 20, 12},
    {kMinuteSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 124, 37, 10, 12},
    {kNowButton, WC_BUTTONW, u"現在時刻を反映(&C)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 17, 55, 80, 14},
    {kClockGroup, WC_BUTTONW, u"現在時刻", WS_VISIBLE | BS_GROUPBOX, 140, 30, 85, 30},
    {kClock, WC_STATICW, u"00:00", WS_VISIBLE | SS_LEFT, 160, 43, 40, 8},
    {kSubAddressCheck, WC_BUTTONW, u"ｻﾌﾞｱﾄﾞﾚｽ 〔SUB〕(&S)", WS_VISIBLE | kCheck, 7, 80, 100, 10},
    {kSubAddressEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 110, 79, 100, 12},
    {kSenderIdCheck, WC_BUTTONW, u"送信 ID 〔SID〕(&I)", WS_VISIBLE | kCheck, 7, 98, 100, 10},
    {kSenderIdEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 110, 97, 100, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 119, 122, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 175, 122, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"詳細設定", kFont, 9, 0, 0, 232, 143, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kFaxDetailsDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The registration is a side effect of initialising this variable; without it the dialog's
// template would not be registered.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

// The first parameter is ignored, and hour and minute may be null. With a null text nothing is
// written, not even the hour and minute.
int FormatCurrentTime(int, LPWSTR text, WORD* hour, WORD* minute) {
    if (text == nullptr) return 0;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    if (hour) *hour = now.wHour;
    if (minute) *minute = now.wMinute;
    return wsprintfW(text, u"%02d:%02d", now.wHour, now.wMinute);
}

INT_PTR FaxDetailsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Init(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        Command(dialog, wParam);
        return TRUE;
    case WM_TIMER:
        // Init can return without a block, and then there is no clock to keep.
        if (BlockOf(dialog)) ShowClock(dialog);
        return TRUE;
    case WM_VSCROLL:
        if (BlockOf(dialog)) Spin(dialog, wParam, lParam);
        return TRUE;
    default:
        return AnswerContextMenuHelp(dialog, message);
    }
}
