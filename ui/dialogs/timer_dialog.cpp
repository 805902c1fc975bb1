// The timer print dialog 2770: the hour and minute at which a timer-print job
// starts, kept in the UI_CONTEXT's TimerHour and TimerMinute and stored at
// once with every accepted edit; Cancel puts the opening values back. The
// current time is shown and refreshed every 30 seconds by timer 1.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/neighbour_services.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

enum : WORD {
    kHourEdit = 2772,
    kHourSpin = 2773,
    kMinuteEdit = 2775,
    kMinuteSpin = 2776,
    kCopyNow = 2777,
    kNow = 2779,
};

constexpr UINT_PTR kClockTimer = 1;
constexpr UINT kClockPeriod = 30000;

struct TIMER_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    SHORT hourMaximum;
    SHORT hourMinimum;
    SHORT minuteMaximum;
    SHORT minuteMinimum;
    SHORT savedHour;
    SHORT savedMinute;
    WNDPROC hourProc;
    WNDPROC minuteProc;
    BYTE checking; // 2 while OK checks the values
};

TIMER_BLOCK* Block(HWND dialog) {
    return static_cast<TIMER_BLOCK*>(GetDialogBlock(dialog));
}

RANGE_VALUE& Value(UI_CONTEXT* context, bool hour) {
    return hour ? context->TimerHour : context->TimerMinute;
}

void ShowTwoDigits(HWND dialog, WORD edit, int value) {
    WCHAR text[16];
    wsprintfW(text, u"%02d", value);
    SetDlgItemTextW(dialog, edit, text);
}

// A refused value replaced in its edit, which takes the focus with its text
// selected.
void PutBackTime(HWND dialog, WORD edit, int value) {
    ShowTwoDigits(dialog, edit, value);
    FocusAndSelectEdit(dialog, GetDlgItem(dialog, edit));
}

void Refresh(HWND dialog, UI_CONTEXT* context) {
    DWORD& mask = context->DetailDialogs.timerMask;
    if (mask & 2) ShowTwoDigits(dialog, kHourEdit, context->TimerHour.current);
    if (mask & 4) ShowTwoDigits(dialog, kMinuteEdit, context->TimerMinute.current);
    mask &= ~DWORD(7);
}

void ShowClock(HWND dialog, WORD* hour, WORD* minute) {
    WCHAR text[32] = {};
    FormatCurrentTime(0, text, hour, minute);
    SetDlgItemTextW(dialog, kNow, text);
}

// The hour or minute edit and the range its value keeps to.
struct TIME_FIELD {
    WORD edit;
    SHORT minimum, maximum;
};

TIME_FIELD FieldOf(const TIMER_BLOCK* block, bool hour) {
    if (hour) return {kHourEdit, block->hourMinimum, block->hourMaximum};
    return {kMinuteEdit, block->minuteMinimum, block->minuteMaximum};
}

// The check at OK or when an edit loses the focus: 1 when it passes.
int CheckTime(HWND dialog, TIMER_BLOCK* block, bool hour) {
    const TIME_FIELD field = FieldOf(block, hour);
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, field.edit, text, 3);
    bool digits = text[0] != 0;
    int number = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p < u'0' || *p > u'9') digits = false;
        number = number * 10 + (*p - u'0');
    }
    SHORT replacement = field.minimum;
    if (digits) {
        if (number <= field.maximum) {
            Value(block->context, hour).current = SHORT(number);
            return 1;
        }
        replacement = field.maximum;
    }
    MessageBeep(MB_ICONEXCLAMATION);
    WCHAR message[1024];
    lstrcpynW(message, GetResString(25901), 1024);
    lstrcatW(message, GetResString(25902));
    lstrcatW(message, GetResString(25903));
    MessageBoxW(dialog, message, GetResString(25900), MB_ICONWARNING);
    PutBackTime(dialog, field.edit, replacement);
    return 0;
}

LRESULT CALLBACK TimeEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    TIMER_BLOCK* block = Block(dialog);
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    const bool hour = GetDlgCtrlID(edit) == kHourEdit;
    return FilterDigitBox(edit, message, wParam, lParam, hour ? block->hourProc : block->minuteProc,
                          block->checking, [&] { return CheckTime(dialog, block, hour) != 0; });
}

void InitTimerDialog(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<TIMER_BLOCK>(dialog, context);
    if (block == nullptr) return;
    context->DetailDialogs.timerMask = 0;
    block->savedHour = context->TimerHour.current;
    block->savedMinute = context->TimerMinute.current;
    const struct {
        WORD spin, edit;
        const RANGE_VALUE& value;
    } pairs[] = {{kHourSpin, kHourEdit, context->TimerHour},
                 {kMinuteSpin, kMinuteEdit, context->TimerMinute}};
    for (const auto& p : pairs) {
        SendDlgItemMessageW(dialog, p.spin, UDM_SETBUDDY,
                            reinterpret_cast<WPARAM>(GetDlgItem(dialog, p.edit)), 0);
        SendDlgItemMessageW(dialog, p.spin, UDM_SETRANGE, 0,
                            MAKELONG(WORD(p.value.maximum), WORD(p.value.minimum)));
        SendDlgItemMessageW(dialog, p.edit, EM_LIMITTEXT, 2, 0);
    }
    block->hourMaximum = context->TimerHour.maximum;
    block->hourMinimum = context->TimerHour.minimum;
    block->minuteMaximum = context->TimerMinute.maximum;
    block->minuteMinimum = context->TimerMinute.minimum;
    ShowClock(dialog, nullptr, nullptr);
    context->DetailDialogs.timerMask = 7;
    Refresh(dialog, context);
    block->hourProc = SubclassEdit(dialog, kHourEdit, &TimeEditProc);
    block->minuteProc = SubclassEdit(dialog, kMinuteEdit, &TimeEditProc);
    block->checking = 0;
    SetTimer(dialog, kClockTimer, kClockPeriod, nullptr);
}

void CloseTimerDialog(HWND dialog, TIMER_BLOCK* block, int result) {
    KillTimer(dialog, kClockTimer);
    RestoreEditProc(dialog, kHourEdit, block->hourProc);
    RestoreEditProc(dialog, kMinuteEdit, block->minuteProc);
    EndBlockDialog(dialog, result);
}

// EN_CHANGE: the value brought into its range (written back when it moved)
// goes into the context.
void TimeEditChanged(HWND dialog, TIMER_BLOCK* block, bool hour) {
    const TIME_FIELD field = FieldOf(block, hour);
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, field.edit, text, 3);
    int value = 0;
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    if (text[0] != 0 && (text[0] < u'0' || text[0] > u'9')) value = 0;
    if (value < field.minimum || value > field.maximum) {
        value = value < field.minimum ? field.minimum : field.maximum;
        PutBackTime(dialog, field.edit, value);
    }
    Value(block->context, hour).current = SHORT(value);
}

void TimerCommand(HWND dialog, WORD control, WORD code) {
    auto* block = EnterDialogCommand<TIMER_BLOCK>(dialog, control, kTimerPrintDialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kHourEdit:
    case kMinuteEdit:
        if (code == EN_CHANGE) TimeEditChanged(dialog, block, control == kHourEdit);
        return;
    case IDOK:
        block->checking = 2;
        if (CheckTime(dialog, block, true) == 0 || CheckTime(dialog, block, false) == 0) {
            block->checking = 0;
            return;
        }
        block->checking = 0;
        CloseTimerDialog(dialog, block, IDOK);
        return;
    case IDCANCEL:
        context->TimerHour.current = block->savedHour;
        context->TimerMinute.current = block->savedMinute;
        CloseTimerDialog(dialog, block, IDCANCEL);
        return;
    case kCopyNow: {
        WORD hour = 0, minute = 0;
        ShowClock(dialog, &hour, &minute);
        ShowTwoDigits(dialog, kHourEdit, hour);
        ShowTwoDigits(dialog, kMinuteEdit, minute);
        return;
    }
    default:
        return;
    }
}

void SpinStepped(HWND dialog) {
    TIMER_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    const int focus = GetDlgCtrlID(GetFocus());
    if (focus == kHourEdit || focus == kHourSpin)
        ShowTwoDigits(dialog, kHourEdit, block->context->TimerHour.current);
    if (focus == kMinuteEdit || focus == kMinuteSpin)
        ShowTwoDigits(dialog, kMinuteEdit, block->context->TimerMinute.current);
}

} // namespace

INT_PTR TimerPrintDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        UseDetailDialogTemplates();
        InitTimerDialog(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return 1;
    case WM_COMMAND:
        TimerCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_TIMER:
        if (Block(dialog) != nullptr) ShowClock(dialog, nullptr, nullptr);
        return 1;
    case WM_VSCROLL:
        SpinStepped(dialog);
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
