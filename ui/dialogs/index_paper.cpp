// The index paper dialog 2720: the tab paper of the current inserted-sheet
// list, its number of tabs, the gaps above the first and below the last tab,
// the interval between tabs and the heading text's position, in millimetres.
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/constraints/paper_table.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

// These ids are shared by kItems, which creates the controls, and by Init, Command and DrawItem,
// which find them again. The edits, up-downs and range labels are numbered in kFields and repeated
// as plain numbers in kItems, so those two tables have to change together.
constexpr WORD kGroup = 2721;
constexpr WORD kSizeCombo = 2724;
constexpr WORD kCountCombo = 2726;
constexpr WORD kDefaults = 2741;
constexpr WORD kPreview = 2743;
constexpr WORD kHelpButton = 2752;
constexpr int kFieldCount = 4;
// Index of the text position row in kFields. Its number may carry a minus sign and its range is
// never narrowed by the paper, so moving the row means changing this index too.
constexpr int kTextPosition = 3;

// One row ties three controls to a string that names the field in the warning and to a setting.
// The member pointer is applied as context->*setting, which lets the loops below treat the four
// numbers alike without a case for each.
struct NUMBER_FIELD {
    WORD edit;
    WORD upDown;
    WORD rangeLabel;
    UINT nameText;
    // Counted in characters with the minus sign included: 3 lets -99 through but not -100.
    int limit;
    RANGE_VALUE UI_CONTEXT::*setting;
};

// The order matters: ComputeRanges takes rows 0 and 1 as the two gaps and row 2 as the interval,
// by index, and the arrays in the dialog block run parallel to this table.
constexpr NUMBER_FIELD kFields[kFieldCount] = {
    {2729, 2730, 2744, 28571, 3, &UI_CONTEXT::TabTopMargin},
    {2732, 2733, 2745, 28572, 3, &UI_CONTEXT::TabBottomMargin},
    {2735, 2736, 2746, 28573, 2, &UI_CONTEXT::TabIndexSpace},
    {2738, 2739, 2747, 28574, 3, &UI_CONTEXT::TabTextPosition},
};

// Per-dialog state, attached to the window from StartDialogBlock in Init until Close. Init never
// fills dialog or context itself and relies on StartDialogBlock for them. The numbers being edited
// are not kept here but in the UI_CONTEXT settings; bounds holds only the ranges that apply to the
// chosen paper and tab count.
struct INDEX_PAPER_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    WNDPROC previousEditProc[kFieldCount];
    BYTE validation;              // 2 while OK validates
    SHORT bounds[kFieldCount][2]; // maximum, minimum
};

INDEX_PAPER_BLOCK* Block(HWND dialog) {
    return static_cast<INDEX_PAPER_BLOCK*>(GetDialogBlock(dialog));
}

// Null when no list is current. Init and Cancel load the dialog's settings from this record, and
// OK writes them back to it.
TAB_SETTING_DATA* TabSettingOf(UI_CONTEXT* context) {
    INTERSHEET_LIST* list = CurrentInterSheetList(context);
    return list != nullptr ? list->tabSetting : nullptr;
}

// Bit 1 asks Refresh to refill the size combo, bit 2 the count combo. The mask sits in the shared
// dialog state, and the reference lets callers set and clear it in place.
DWORD& Mask(UI_CONTEXT* context) {
    return InterSheetDialogState(context)->indexPaperMask;
}

// Returns the row of an edit id, or -1; Command uses that to tell number edits from the other
// controls.
int FieldOf(WORD edit) {
    for (int i = 0; i < kFieldCount; ++i)
        if (kFields[i].edit == edit) return i;
    return -1;
}

// Each bit is cleared before its combo is filled, so a request is served once even if filling
// leads back here.
void Refresh(HWND dialog, UI_CONTEXT* context) {
    if (Mask(context) & 1) {
        Mask(context) &= ~1u;
        RefillOptionCombo(dialog, kSizeCombo, context->lpTabPaperSize, context);
    }
    if (Mask(context) & 2) {
        Mask(context) &= ~2u;
        RefillOptionCombo(dialog, kCountCombo, context->lpTabIndexNum, context);
    }
}

// Starts again from the settings' own limits on each call, so a maximum narrowed for one paper
// does not carry over to the next. Only the interval is narrowed; then the range labels and
// up-downs are brought in line.
void ComputeRanges(HWND dialog, INDEX_PAPER_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    for (int i = 0; i < kFieldCount; ++i) {
        const RANGE_VALUE& range = context->*kFields[i].setting;
        block->bounds[i][0] = range.maximum;
        block->bounds[i][1] = range.minimum;
    }
    LONG width = 0, height = 0;
    if (context->lpTabPaperSize != nullptr)
        GetPaperSizeMm100Rounded(static_cast<WORD>(context->lpTabPaperSize->current), &width, &height);
    // The height arrives in hundredths of a millimetre while the fields count whole ones. Without
    // a paper list it stays 0, which drives the interval maximum below zero until the minimum
    // takes over further down.
    const LONG paperHeight = height / 100;
    const int count = context->lpTabIndexNum != nullptr ? context->lpTabIndexNum->current : 0;
    // Uses the largest gaps, not the current ones. With a height of 297, gaps up to 50 each, 5
    // tabs and an interval up to 60, 50 + 50 + 4 * 60 = 340 is too much, so the maximum becomes
    // (297 - 100) / 4 = 49. Requiring count > 1 also keeps the division from a zero divisor.
    if (count > 1 &&
        block->bounds[0][0] + block->bounds[1][0] + (count - 1) * block->bounds[2][0] > paperHeight)
        block->bounds[2][0] =
            static_cast<SHORT>((paperHeight - block->bounds[0][0] - block->bounds[1][0]) / (count - 1));
    // Gaps that leave no room between the tabs still leave the smallest
    // interval selectable.
    if (block->bounds[2][0] < block->bounds[2][1]) block->bounds[2][0] = block->bounds[2][1];
    for (int i = 0; i < kFieldCount; ++i) {
        WCHAR text[64] = {};
        wsprintfW(text, GetResString(20162), int(block->bounds[i][1]), int(block->bounds[i][0]));
        SetDlgItemTextW(dialog, kFields[i].rangeLabel, text);
        // The text position keeps the up-down range that Init gave it, because its bounds are
        // copied unchanged from the setting.
        if (i != kTextPosition)
            SendDlgItemMessageW(dialog, kFields[i].upDown, UDM_SETRANGE, 0,
                                MAKELONG(block->bounds[i][0], block->bounds[i][1]));
    }
}

// Each write raises EN_CHANGE, which reaches NumberChanged; since the text then equals the current
// value, that call returns at once.
void WriteValues(HWND dialog, UI_CONTEXT* context) {
    for (int i = 0; i < kFieldCount; ++i)
        SetDlgItemInt(dialog, kFields[i].edit, static_cast<UINT>(int((context->*kFields[i].setting).current)),
                      i == kTextPosition);
}

// Changes the settings only. The edits still show the old numbers until WriteValues runs.
void ResetValues(UI_CONTEXT* context) {
    for (const NUMBER_FIELD& field : kFields) {
        RANGE_VALUE& range = context->*field.setting;
        range.current = range.defaultValue;
    }
}

void RedrawPreview(HWND dialog, UI_CONTEXT* context) {
    InvalidateRect(GetDlgItem(dialog, kPreview), &InterSheetDialogState(context)->indexPaperPreview, FALSE);
}

bool IsDigit(WCHAR c) {
    return c >= u'0' && c <= u'9';
}

// The number check of one edit; false after the warning.
bool CheckField(HWND dialog, INDEX_PAPER_BLOCK* block, int i) {
    HWND edit = GetDlgItem(dialog, kFields[i].edit);
    RANGE_VALUE& range = block->context->*kFields[i].setting;
    WCHAR text[8] = {};
    // A count of 4 includes the terminator, so at most three characters are read, the longest text
    // the limits in kFields allow.
    GetWindowTextW(edit, text, 4);
    // An empty edit fails the check, and the loop stops at the first character that is not
    // allowed. A minus passes only as the first character of the text position.
    bool valid = text[0] != 0;
    for (int k = 0; valid && text[k] != 0; ++k)
        valid = IsDigit(text[k]) || (i == kTextPosition && k == 0 && text[k] == u'-');
    if (valid && i == kTextPosition && text[0] == u'-' &&
        (text[1] == 0 || (text[1] == u'0' && text[2] == 0))) {
        // A lone minus or "-0" is not refused: the default takes its place without a warning.
        // "-05" does not match this test and passes as a normal number.
        range.current = range.defaultValue;
        SetDlgItemInt(dialog, kFields[i].edit, static_cast<UINT>(int(range.defaultValue)), TRUE);
        return true;
    }
    if (valid) return true;
    MessageBeep(MB_ICONEXCLAMATION);
    WCHAR message[512] = {};
    const int minimum = i == kTextPosition ? range.minimum : block->bounds[i][1];
    wsprintfW(message, GetResString(21014), GetResString(kFields[i].nameText), minimum,
              int(block->bounds[i][0]));
    MessageBoxW(dialog, message, GetResString(21009), MB_ICONWARNING);
    // After the warning the default replaces the refused text, and the focus goes back to the edit
    // with its text selected, so that the user can type over it.
    SetDlgItemInt(dialog, kFields[i].edit, static_cast<UINT>(int(range.defaultValue)), i == kTextPosition);
    FocusAndSelectEdit(dialog, edit);
    return false;
}

// Filters keys while typing and checks the whole number when the focus is about to leave. It
// serves all four edits and finds its row by control id, which also selects the previous procedure
// to call.
LRESULT CALLBACK NumberEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    INDEX_PAPER_BLOCK* block = Block(dialog);
    const int i = FieldOf(static_cast<WORD>(GetDlgCtrlID(edit)));
    // Without a block or a row there is no stored procedure to pass the message to, so the default
    // window procedure handles it.
    if (block == nullptr || i < 0) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_CHAR && !IsEditControlKey(wParam)) {
        WCHAR text[8] = {};
        GetWindowTextW(edit, text, 8);
        const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
        const int caret = LOWORD(selection);
        bool refused = false;
        // The minus is accepted only in the text position and only with the caret at the very
        // start.
        if (wParam == u'-')
            refused = i != kTextPosition || caret != 0;
        else if (!IsDigit(static_cast<WCHAR>(wParam)))
            refused = true;
        else if (wParam == u'0')
            refused = (caret == 1 && text[0] == u'0') || (caret == 2 && text[0] == u'-' && text[1] == u'0');
        if (refused) return RefuseKey();
    }
    // Returning 0 without calling the previous procedure swallows the message that would move the
    // focus, so the user stays in the refused edit. The validation flag is passed along because OK
    // runs the same checks itself.
    if (FocusLeavesForCheck(dialog, message, wParam, block->validation) && !CheckField(dialog, block, i))
        return 0;
    return CallWindowProcW(block->previousEditProc[i], edit, message, wParam, lParam);
}

// The previous procedures are stored in the block, so they must go back into the edits before
// EndBlockDialog ends the dialog that owns it.
void Close(HWND dialog, INDEX_PAPER_BLOCK* block, int result) {
    for (int i = 0; i < kFieldCount; ++i)
        RestoreEditProc(dialog, kFields[i].edit, block->previousEditProc[i]);
    EndBlockDialog(dialog, result);
}

void Init(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<INDEX_PAPER_BLOCK>(dialog, context);
    if (block == nullptr) return;
    TAB_SETTING_DATA* stored = TabSettingOf(context);
    // Without a tab setting record there is nothing to edit. The block is released again, and
    // later messages find none.
    if (stored == nullptr) {
        FreeDialogBlock(dialog);
        return;
    }
    SetTabSettingData(context, stored);
    for (const NUMBER_FIELD& field : kFields) {
        const RANGE_VALUE& range = context->*field.setting;
        HWND edit = GetDlgItem(dialog, field.edit);
        // The up-down style has no automatic buddy flag, so each arrow pair is tied to its edit by
        // hand.
        SendDlgItemMessageW(dialog, field.upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
        // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, hence
        // this order.
        SendDlgItemMessageW(dialog, field.upDown, UDM_SETRANGE, 0, MAKELONG(range.maximum, range.minimum));
        SendMessageW(edit, EM_LIMITTEXT, field.limit, 0);
    }
    Mask(context) = 3;
    Refresh(dialog, context);
    ComputeRanges(dialog, block);
    WriteValues(dialog, context);
    SetListGroupText(dialog, kGroup, context);
    // Close needs each returned procedure to undo the subclassing, and NumberEditProc needs it to
    // pass messages on.
    for (int i = 0; i < kFieldCount; ++i)
        block->previousEditProc[i] = SubclassEdit(dialog, kFields[i].edit, NumberEditProc);
    block->validation = 0;
    RedrawPreview(dialog, context);
}

// After the paper size or the tab count changed: the numbers back at their
// defaults, both lists filled again, the ranges of the paper now chosen and
// the preview redrawn.
void ShowDefaultNumbers(HWND dialog, INDEX_PAPER_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    // The settings are reset before the texts are written. The other way round, NumberChanged
    // would see numbers that differ from the settings and could clamp them against the bounds of
    // the former paper.
    ResetValues(context);
    WriteValues(dialog, context);
    Mask(context) = 3;
    Refresh(dialog, context);
    ComputeRanges(dialog, block);
    RedrawPreview(dialog, context);
}

// Runs on each EN_CHANGE, so the setting follows the typing and a number outside the bounds is
// replaced at once. Text that cannot be read as a number counts as 0.
void NumberChanged(HWND dialog, INDEX_PAPER_BLOCK* block, int i) {
    RANGE_VALUE& range = block->context->*kFields[i].setting;
    BOOL translated = FALSE;
    int number = static_cast<int>(GetDlgItemInt(dialog, kFields[i].edit, &translated, TRUE));
    if (number == range.current) return;
    const int maximum = block->bounds[i][0], minimum = block->bounds[i][1];
    if (number > maximum || number < minimum) {
        number = number > maximum ? maximum : minimum;
        // Stored before the text is rewritten, because SetDlgItemInt raises EN_CHANGE again. With
        // a maximum of 30 and 45 typed, the setting becomes 30 first, so the nested call reads 30,
        // finds it equal and returns.
        range.current = static_cast<SHORT>(number);
        SetDlgItemInt(dialog, kFields[i].edit, static_cast<UINT>(number), TRUE);
        HWND edit = GetDlgItem(dialog, kFields[i].edit);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 0, 8);
    }
    range.current = static_cast<SHORT>(number);
}

void Command(HWND dialog, WORD control, WORD notification) {
    INDEX_PAPER_BLOCK* block = Block(dialog);
    if (DialogBlockMissing(dialog, block, control)) return;
    UI_CONTEXT* context = block->context;
    const int field = FieldOf(control);
    if (field >= 0) {
        if (notification == EN_CHANGE) NumberChanged(dialog, block, field);
        return;
    }
    switch (control) {
    case kSizeCombo:
    case kCountCombo:
        if (notification != CBN_SELCHANGE) return;
        TakeComboSelection(dialog, control,
                           control == kSizeCombo ? context->lpTabPaperSize : context->lpTabIndexNum);
        // A new paper or tab count changes the possible ranges, so the four numbers start over
        // from their defaults instead of keeping values chosen for the old one.
        ShowDefaultNumbers(dialog, block);
        return;
    case kDefaults:
        if (context->lpTabPaperSize != nullptr)
            SetOptionValue(context->lpTabPaperSize, context->lpTabPaperSize->defaultValue);
        if (context->lpTabIndexNum != nullptr)
            SetOptionValue(context->lpTabIndexNum, context->lpTabIndexNum->defaultValue);
        ShowDefaultNumbers(dialog, block);
        return;
    case kHelpButton:
        ShowHelpTopic(dialog, 3109);
        return;
    case IDOK: {
        // Set to 2 only around the checks and put back to 0 on both ways out, so that the edits
        // check themselves again when the focus leaves them later.
        block->validation = 2;
        for (int i = 0; i < kFieldCount; ++i) {
            if (!CheckField(dialog, block, i)) {
                block->validation = 0;
                return;
            }
        }
        block->validation = 0;
        for (int i = 0; i < kFieldCount; ++i) {
            BOOL translated = FALSE;
            (context->*kFields[i].setting).current = static_cast<SHORT>(
                static_cast<int>(GetDlgItemInt(dialog, kFields[i].edit, &translated, TRUE)));
        }
        // Up to here only the UI_CONTEXT copy has changed; this call carries it into the current
        // list's record.
        GetTabSettingData(context, TabSettingOf(context));
        Close(dialog, block, IDOK);
        return;
    }
    case IDCANCEL:
        // Combos and edits change the context while the dialog is open, so Cancel loads the stored
        // record over it again.
        SetTabSettingData(context, TabSettingOf(context));
        Close(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
// ES_NUMBER is left out because it would also block the minus sign that the text position accepts;
// NumberEditProc does the filtering instead.
constexpr DWORD kEditStyle = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kUpDownStyle = 0x0004 | 0x0020 | 0x0080; // right-aligned, arrow keys, no thousands
// Row order is the tab order, and the access key of a static text goes to the next control that
// can take the focus. Each label therefore has to stay directly before its edit or combo.
const W32_DIALOG_ITEM kItems[] = {
    {kGroup, WC_BUTTONW, u"", WS_VISIBLE | BS_GROUPBOX, 7, 7, 186, 190},
    {2722, WC_BUTTONW, u"用紙設定", WS_VISIBLE | BS_GROUPBOX, 14, 18, 172, 48},
    {2723, WC_STATICW, u"ｻｲｽﾞ(&S)", WS_VISIBLE | SS_LEFT, 20, 31, 55, 10},
    {kSizeCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 80, 29, 100, 80},
    {2725, WC_STATICW, u"見出し数(&N)", WS_VISIBLE | SS_LEFT, 20, 48, 55, 10},
    {kCountCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 80, 46, 100,
     80},
    {2727, WC_BUTTONW, u"位置調整", WS_VISIBLE | BS_GROUPBOX, 14, 70, 172, 90},
    {2728, WC_STATICW, u"上部空隙(&E)", WS_VISIBLE | SS_LEFT, 20, 83, 55, 10},
    {2729, WC_EDITW, u"", WS_VISIBLE | kEditStyle, 80, 81, 30, 12},
    {2730, UPDOWN_CLASSW, u"", WS_VISIBLE | kUpDownStyle, 110, 81, 10, 12},
    {2748, WC_STATICW, u"mm", WS_VISIBLE | SS_LEFT, 122, 83, 14, 10},
    {2744, WC_STATICW, u"", WS_VISIBLE | SS_LEFT, 138, 83, 45, 10},
    {2731, WC_STATICW, u"下部空隙(&F)", WS_VISIBLE | SS_LEFT, 20, 101, 55, 10},
    {2732, WC_EDITW, u"", WS_VISIBLE | kEditStyle, 80, 99, 30, 12},
    {2733, UPDOWN_CLASSW, u"", WS_VISIBLE | kUpDownStyle, 110, 99, 10, 12},
    {2749, WC_STATICW, u"mm", WS_VISIBLE | SS_LEFT, 122, 101, 14, 10},
    {2745, WC_STATICW, u"", WS_VISIBLE | SS_LEFT, 138, 101, 45, 10},
    {2734, WC_STATICW, u"間隔(&G)", WS_VISIBLE | SS_LEFT, 20, 119, 55, 10},
    {2735, WC_EDITW, u"", WS_VISIBLE | kEditStyle, 80, 117, 30, 12},
    {2736, UPDOWN_CLASSW, u"", WS_VISIBLE | kUpDownStyle, 110, 117, 10, 12},
    {2750, WC_STATICW, u"mm", WS_VISIBLE | SS_LEFT, 122, 119, 14, 10},
    {2746, WC_STATICW, u"", WS_VISIBLE | SS_LEFT, 138, 119, 45, 10},
    {2737, WC_STATICW, u"文字位置(&H)", WS_VISIBLE | SS_LEFT, 20, 137, 55, 10},
    {2738, WC_EDITW, u"", WS_VISIBLE | kEditStyle, 80, 135, 30, 12},
    {2739, UPDOWN_CLASSW, u"", WS_VISIBLE | kUpDownStyle, 110, 135, 10, 12},
    {2751, WC_STATICW, u"mm", WS_VISIBLE | SS_LEFT, 122, 137, 14, 10},
    {2747, WC_STATICW, u"", WS_VISIBLE | SS_LEFT, 138, 137, 45, 10},
    {kDefaults, WC_BUTTONW, u"初期値に戻す(&D)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 14, 165, 70, 14},
    {2742, WC_STATICW, u"※  ｲﾝﾃﾞｯｸｽ紙の見出しに文字を入れる場合、設定してください。", WS_VISIBLE | SS_LEFT, 7,
     200, 300, 10},
    {kPreview, WC_BUTTONW, u"", WS_VISIBLE | BS_OWNERDRAW, 200, 7, 120, 190},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 330, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 330, 24, 50, 14},
    {kHelpButton, WC_BUTTONW, u"ﾍﾙﾌﾟ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 330, 41, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ｲﾝﾃﾞｯｸｽ紙の設定", kFont, 9, 0, 0, 387, 216, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kIndexPaperDialog, &kTemplate, 0}};
// The 1 after kResources is its number of entries, kept by hand: a further resource has to raise
// it. The item count in kTemplate, by contrast, follows from sizeof.
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// The initializer does the work: the dialog template is registered during static initialization,
// before the dialog can be opened.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

namespace {

void DrawItem(HWND dialog, WPARAM id, const DRAWITEMSTRUCT* item) {
    INDEX_PAPER_BLOCK* block = Block(dialog);
    if (block != nullptr && id == kPreview) DrawIndexPaperPreview(dialog, item, block->context);
}

} // namespace

// Hands the three handlers to the shared dialog runner: Init builds the block, Command changes
// settings and bounds through it, and DrawItem paints the preview from the same context.
INT_PTR CALLBACK IndexPaperDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunSheetDialog(hwnd, message, wParam, lParam, {Init, Command, DrawItem});
}
