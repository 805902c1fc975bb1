// The insert-sheet dialog 2400: one inserted-sheet entry of the current list
// (its pages, print type, tray, binding and index-tab text), with its page
// checks, the consistency of its option lists and the tab-text rules.
#include "settings/page_lists.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

#include <initializer_list>

namespace {

// Several of these ids do double duty: the combo ids are also the keys for
// EvaluateDialogOptionRows and the enable states, and the feature numbers under which AppendLine
// looks up names. Renumbering a control therefore reaches beyond the dialog template.
constexpr WORD kGroup = 2401;
constexpr WORD kPageEdit = 2403;
constexpr WORD kTypeCombo = 2405;
constexpr WORD kTrayCombo = 2407;
constexpr WORD kBindingCombo = 2409;
constexpr WORD kTabCheck = 2411;
constexpr WORD kHeadingEdit = 2413;
constexpr WORD kPositionCombo = 2415;
constexpr WORD kDetailsButton = 2416;
constexpr WORD kSheetPreview = 2417;
constexpr WORD kTabPreview = 2418;
constexpr WORD kHelpButton = 2419;
constexpr WORD kNoticeButton = 2429;
constexpr UINT kCaption = 20157;
// Characters for the page list with its terminator; it goes with the limit of 128 that Init sets
// on the page edit.
constexpr int kPageChars = 129;
// The limit holds for the new entry and the compared entries of the list together, not for one
// entry alone.
constexpr int kMaxPages = 999;
constexpr SHORT kDefaultTray = 4096;

// Per-dialog state, used from Init until Close and also handed to ValidateInsertSheetPages as an
// untyped pointer. The choices themselves live in the UI_CONTEXT option lists, the texts in the
// INTERSHEET_EDIT record, and the refresh mask in the shared dialog state.
struct INSERT_SHEET_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    WNDPROC previousPageProc;
    WNDPROC previousHeadingProc;
    BYTE validation; // 2 while OK validates
};

INSERT_SHEET_BLOCK* Block(HWND dialog) {
    return static_cast<INSERT_SHEET_BLOCK*>(GetDialogBlock(dialog));
}

// Bits 2, 4, 8, 16 and 32 stand for type, tray, binding, tab check and tab position.
// MarkInsertSheetChanged sets them and RefreshInsertSheetDialog uses them up.
DWORD& Mask(UI_CONTEXT* context) {
    return InterSheetDialogState(context)->insertSheetMask;
}

// A missing list reads as 0, so tests for a certain value fail on it, while tests such as != 8
// succeed.
SHORT Value(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}

// Exactly 1 counts as on. PrnTabIndex and Mixplex_Check are compared with 0 instead, so the two
// kinds of test differ for other values.
bool On(const CHECK_VALUE& check) {
    return check.current == 1;
}

bool HasInterSheetBlock(const UI_CONTEXT* context) {
    return context->pBlockSet != nullptr && context->pBlockSet->interSheet != nullptr &&
           context->pBlockSet->interSheet->lists != nullptr;
}

// The tab paper of the current list; 0 when there is none.
SHORT TabPaper(UI_CONTEXT* context) {
    INTERSHEET_LIST* list = CurrentInterSheetList(context);
    return list != nullptr && list->tabSetting != nullptr ? list->tabSetting->paperSize : 0;
}

// Each side needs both its main switch and its own duplex check; a duplex check left on under a
// main switch that is off does not count.
bool DuplexOn(const UI_CONTEXT* context) {
    return (On(context->Layout_Check2) && On(context->Duplex_Check)) ||
           (On(context->POD_Check) && On(context->POD_Duplex_Check));
}

// A value that has no row at all, reported as 0xFFFF, counts as excluded too; the test also keeps
// that index from being used on items.
bool RowExcluded(const OPTION_LIST* list, SHORT value) {
    const WORD row = RowIndexOfValue(list, value);
    return row == 0xFFFF || list->items[row].state == OPTION_STATE_EXCLUDED;
}

// The output paper as the inserted sheet sees it, for the time of one
// evaluation: the document size for "same as the original", the tab paper
// while tab text is on.
class OutputPaperForSheet {
  public:
    OutputPaperForSheet(UI_CONTEXT* context, bool tabPaperOnly) : list_(context->lpOutputPaper) {
        if (list_ == nullptr) return;
        saved_ = list_->current;
        // The value 257 is replaced by the document size with bit 0x1000 removed: a media size of
        // 0x1009 gives paper 9. With tabPaperOnly this step is skipped.
        if (!tabPaperOnly && list_->current == 257 && context->lpMediaSize != nullptr)
            list_->current = static_cast<SHORT>(context->lpMediaSize->current & ~0x1000);
        // Comes second so that the tab paper wins over the document size. A tab paper of 0 means
        // there is none and leaves the value as it is.
        if ((tabPaperOnly || context->PrnTabIndex.current != 0) && TabPaper(context) != 0)
            list_->current = TabPaper(context);
    }
    ~OutputPaperForSheet() {
        if (list_ != nullptr) list_->current = saved_;
    }
    // A copy would write the saved value back a second time, possibly over a later change, so
    // copying is ruled out.
    OutputPaperForSheet(const OutputPaperForSheet&) = delete;
    OutputPaperForSheet& operator=(const OutputPaperForSheet&) = delete;

  private:
    OPTION_LIST* list_;
    SHORT saved_ = 0;
};

// A combo of the inserted sheet's settings filled again with the rows its
// list allows under the sheet's output paper; nothing without the sheet
// lists.
void RefillSheetCombo(HWND dialog, UI_CONTEXT* context, WORD control, OPTION_LIST* list,
                      bool firstSelectable = false) {
    if (!HasInterSheetBlock(context)) return;
    // It has to be a named local: the replaced paper must last through the refill below, and a
    // temporary would put the old one back at once.
    OutputPaperForSheet paper(context, false);
    RefillOptionCombo(dialog, control, list, context, firstSelectable);
}

// The current staple value is excluded on the tab paper.
bool StapleExcludedOnTabPaper(UI_CONTEXT* context) {
    if (!HasInterSheetBlock(context) || context->lpStaple == nullptr) return false;
    BindFeatureRegistry(context);
    // The staple control counts as enabled during the test, so that the answer depends on the
    // paper and not on whether the control happens to be disabled. The real state is put back
    // afterwards.
    const LONG saved = GetControlEnableState(131);
    SetControlEnableState(131, 1);
    bool excluded = false;
    {
        OutputPaperForSheet paper(context, true);
        EvaluateOptionList(context, 131);
        // Has to be read inside the block, while the row states still reflect the tab paper.
        excluded = RowExcluded(context->lpStaple, context->lpStaple->current);
    }
    SetControlEnableState(131, saved);
    // Runs after the inner block has restored the output paper and after the enable state is back,
    // so the staple rows end up evaluated for the real settings again.
    EvaluateOptionList(context, 131);
    return excluded;
}

bool StaplingOnLayoutSide(const UI_CONTEXT* context) {
    return On(context->Layout_Check2) && On(context->Staple_Check);
}
bool StaplingOnPodSide(const UI_CONTEXT* context) {
    return On(context->POD_Check) && On(context->POD_Staple_Check);
}

// Decides whether the tab check box is enabled, while ExplainTabTextBlockers puts reasons into
// words when the box is clicked. A rule that should count in both has to be added to both.
bool TabTextAllowed(UI_CONTEXT* context) {
    const SHORT type = Value(context->lpInterSheetListPRNType);
    const SHORT tray = Value(context->lpInterSheetListTray);
    if (type == 3 || type == 5) return false;
    // The staple test evaluates the list twice, so it is reached only when stapling is on at one
    // of the two sides.
    if ((StaplingOnLayoutSide(context) || StaplingOnPodSide(context)) && StapleExcludedOnTabPaper(context))
        return false;
    if (tray == 4 && Value(context->lpMediaSource) == 4 && Value(context->lpMediaType) != 8) return false;
    if (((On(context->Front_Check) && Value(context->lpFrontCoverTray) == 4) ||
         (On(context->Back_Check) && Value(context->lpBackCoverTray) == 4)) &&
        tray == 4 && Value(context->lpCoverMediaType) != 8)
        return false;
    if (On(context->Layout_Check2) && On(context->Punch_Check)) return false;
    if (On(context->POD_Check) && (On(context->POD_OnePerSheet_Check) || On(context->CenterFinish_Check) ||
                                   On(context->POD_Punch_Check)))
        return false;
    // Duplex printing stands in the way only while Mixplex_Check is 0.
    if (DuplexOn(context) && context->Mixplex_Check.current == 0) return false;
    if (context->lpGraphicsMode != nullptr && context->lpGraphicsMode->current == 1) return false;
    return true;
}

// The null test matters: InvalidateRect with a null window repaints every window on the desktop.
void RedrawPreview(HWND dialog, WORD control, const RECT& rect) {
    HWND item = GetDlgItem(dialog, control);
    if (item != nullptr) InvalidateRect(item, &rect, FALSE);
}

void RedrawTabPreview(HWND dialog, UI_CONTEXT* context) {
    RedrawPreview(dialog, kTabPreview, InterSheetDialogState(context)->tabPreview);
}
void RedrawSheetPreview(HWND dialog, UI_CONTEXT* context) {
    RedrawPreview(dialog, kSheetPreview, InterSheetDialogState(context)->sheetPreview);
}

// Looks at the working copy, which follows each keystroke, not at the text stored by OK, so the
// details button reacts while the user types.
bool HeadingPresent(UI_CONTEXT* context) {
    const INTERSHEET_EDIT* edit = InterSheetEdit(context);
    return edit != nullptr && edit->workingHeadingText[0] != 0;
}

// Row 0 gets a fixed text from the resources, the others their index over the tab count, such as
// "2/5". With a count of 5, a row whose value is 6 is excluded.
void NameTabPositions(UI_CONTEXT* context) {
    OPTION_LIST* list = context->lpPrnTabIndexNo;
    if (list == nullptr) return;
    const int count = Value(context->lpTabIndexNum);
    for (WORD i = 0; i < list->count; ++i) {
        if (i == 0)
            lstrcpynW(list->items[i].name, GetResString(28531), OPTION_NAME_CHARS);
        else
            wsprintfW(list->items[i].name, u"%d/%d", int(i), count);
        if (list->items[i].value > count) list->items[i].state = OPTION_STATE_EXCLUDED;
    }
}

bool ContainsSeparator(LPCWSTR text) {
    for (int i = 0; text[i] != 0; ++i)
        if (text[i] == u',' || text[i] == u'-') return true;
    return false;
}

// Types 3 and 4 fall into the class of type 2, so one page may not appear in two entries of these
// types. A page used by type 2 and again by type 5 does not clash, since 5 is its own class.
int PageClass(SHORT type) {
    return type == 3 || type == 4 ? 2 : type;
}

LRESULT CALLBACK PageEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    INSERT_SHEET_BLOCK* block = Block(dialog);
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_CHAR && !IsEditControlKey(wParam)) {
        // One page only on tab paper: no list and no range.
        const bool oneOnly = block->context->PrnTabIndex.current != 0 && (wParam == u',' || wParam == u'-');
        if (oneOnly || PageListKeyRefused(edit, kPageChars, static_cast<WCHAR>(wParam))) return RefuseKey();
    }
    // When the pages are refused, the message is swallowed and the focus stays in the edit. As
    // validation is 0 here, an empty list or a duplicate page is let through until OK.
    if (FocusLeavesForCheck(dialog, message, wParam, block->validation) &&
        ValidateInsertSheetPages(block) == 0)
        return 0;
    return CallWindowProcW(block->previousPageProc, edit, message, wParam, lParam);
}

LRESULT CALLBACK HeadingEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    INSERT_SHEET_BLOCK* block = Block(GetParent(edit));
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    // Codes below 32 pass, so that editing and control keys keep working.
    if (message == WM_CHAR && !IsEditControlKey(wParam) && wParam >= 32) {
        const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
        // Equal low and high words mean that nothing is selected. With a selection the key
        // replaces text instead of adding to it, so it is allowed even in a full edit.
        if (GetWindowTextLengthW(edit) > 64 && LOWORD(selection) == HIWORD(selection)) return RefuseKey();
    }
    return CallWindowProcW(block->previousHeadingProc, edit, message, wParam, lParam);
}

// Runs for OK and Cancel alike. The working heading belongs to the open dialog only and is
// emptied; OK has already copied the edit's text to headingText.
void Close(HWND dialog, INSERT_SHEET_BLOCK* block, int result) {
    INTERSHEET_EDIT* edit = InterSheetEdit(block->context);
    if (edit != nullptr) edit->workingHeadingText[0] = 0;
    RestoreEditProc(dialog, kPageEdit, block->previousPageProc);
    RestoreEditProc(dialog, kHeadingEdit, block->previousHeadingProc);
    EndBlockDialog(dialog, result);
}

void Init(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<INSERT_SHEET_BLOCK>(dialog, context);
    if (block == nullptr) return;
    SendDlgItemMessageW(dialog, kPageEdit, EM_LIMITTEXT, 128, 0);
    SendDlgItemMessageW(dialog, kHeadingEdit, EM_LIMITTEXT, 64, 0);
    INTERSHEET_EDIT* edit = InterSheetEdit(context);
    if (edit != nullptr) {
        // Mode 2 reopens an existing entry, whose texts are shown again; the other modes start
        // with an empty heading.
        if (edit->mode == 2) {
            SetDlgItemTextW(dialog, kPageEdit, edit->pageText);
            SetDlgItemTextW(dialog, kHeadingEdit, edit->headingText);
            // 65 is 64 characters and the terminator, in line with the limit on the heading edit.
            lstrcpynW(edit->workingHeadingText, edit->headingText, 65);
        } else {
            edit->workingHeadingText[0] = 0;
        }
    }
    // Names and excludes the rows before the refresh below fills the position combo from them.
    NameTabPositions(context);
    Mask(context) = 2 | 4 | 8 | 16 | 32;
    RefreshInsertSheetDialog(dialog);
    CheckDlgButton(dialog, kTabCheck, context->PrnTabIndex.current != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetListGroupText(dialog, kGroup, context);
    block->previousPageProc = SubclassEdit(dialog, kPageEdit, PageEditProc);
    block->previousHeadingProc = SubclassEdit(dialog, kHeadingEdit, HeadingEditProc);
    InterSheetDialogState(context)->insertSheetNotice = 1;
    block->validation = 0;
}

// Refreshes the controls one by one in the order given, as each MarkInsertSheetChanged call
// refills its control before the next starts. An id without its own case is taken as the position
// combo.
void MarkAll(HWND dialog, UI_CONTEXT* context, std::initializer_list<WORD> controls) {
    for (WORD control : controls) {
        SHORT value = 0;
        switch (control) {
        case kTypeCombo:
            value = Value(context->lpInterSheetListPRNType);
            break;
        case kTrayCombo:
            value = Value(context->lpInterSheetListTray);
            break;
        case kBindingCombo:
            value = Value(context->lpInterSheetListBinding);
            break;
        case kTabCheck:
            value = context->PrnTabIndex.current;
            break;
        default:
            value = Value(context->lpPrnTabIndexNo);
            break;
        }
        MarkInsertSheetChanged(dialog, control, value);
    }
}

// The address of a function in this module identifies the module, which also works inside a DLL,
// where a null name would yield the executable. Flag 0x2 leaves the reference count alone, so no
// FreeLibrary is owed. On failure the result stays null.
HMODULE OwnModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | 0x2,
                       reinterpret_cast<LPCWSTR>(&TabTextDetailDlgProc), &module);
    return module;
}

void Command(HWND dialog, WORD control, WORD notification) {
    auto* block = EnterDialogCommand<INSERT_SHEET_BLOCK>(dialog, control, kInsertSheetDialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kTypeCombo: {
        if (notification != CBN_SELCHANGE) return;
        TakeComboSelection(dialog, kTypeCombo, context->lpInterSheetListPRNType);
        const SHORT type = Value(context->lpInterSheetListPRNType);
        SHORT binding = 1;
        // Type 3 with duplex on takes binding 3, unless the duplex list stands at 2; then, or with
        // duplex off, it takes 2. Every other type goes back to binding 1.
        if (type == 3) binding = DuplexOn(context) && Value(context->lpDuplex) != 2 ? 3 : 2;
        SetOptionValue(context->lpInterSheetListBinding, binding);
        // Type 5 leaves no choice of tray: the default is set here, and the refresh then disables
        // the tray combo.
        if (type == 5) SetOptionValue(context->lpInterSheetListTray, kDefaultTray);
        MarkAll(dialog, context, {kTypeCombo, kTrayCombo, kBindingCombo, kTabCheck});
        RedrawSheetPreview(dialog, context);
        RedrawTabPreview(dialog, context);
        return;
    }
    case kTrayCombo:
        if (notification != CBN_SELCHANGE) return;
        TakeComboSelection(dialog, kTrayCombo, context->lpInterSheetListTray);
        // A changed tray can alter which rows the other lists allow, so type, binding and the tab
        // check are refreshed along with it.
        MarkAll(dialog, context, {kTrayCombo, kTypeCombo, kBindingCombo, kTabCheck});
        return;
    case kBindingCombo:
        if (notification != CBN_SELCHANGE) return;
        TakeComboSelection(dialog, kBindingCombo, context->lpInterSheetListBinding);
        MarkAll(dialog, context, {kBindingCombo});
        RedrawSheetPreview(dialog, context);
        return;
    case kTabCheck:
        // The stored value is toggled, not the button's state; the refresh sets the check mark
        // afterwards. If a blocker is shown, the value stays 0 and the box is cleared again.
        if (context->PrnTabIndex.current != 0) {
            // Cleared first, so that ResolveTabTextOff evaluates the lists with tab text already
            // off.
            context->PrnTabIndex.current = 0;
            ResolveTabTextOff(dialog, context);
        } else {
            context->PrnTabIndex.current = ExplainTabTextBlockers(dialog, context) == 1 ? 0 : 1;
        }
        MarkAll(dialog, context, {kTabCheck, kTrayCombo, kTypeCombo, kBindingCombo});
        RedrawTabPreview(dialog, context);
        return;
    case kHeadingEdit: {
        if (notification != EN_CHANGE) return;
        INTERSHEET_EDIT* edit = InterSheetEdit(context);
        if (edit != nullptr) {
            WCHAR text[131] = {};
            GetDlgItemTextW(dialog, kHeadingEdit, text, 130);
            // At most 64 characters are kept in the working copy, from which the details button
            // takes its state.
            lstrcpynW(edit->workingHeadingText, text, 65);
        }
        EnableControl(dialog, kDetailsButton, context->PrnTabIndex.current != 0 && HeadingPresent(context));
        RedrawTabPreview(dialog, context);
        return;
    }
    case kPositionCombo:
        if (notification != CBN_SELCHANGE) return;
        TakeComboSelection(dialog, kPositionCombo, context->lpPrnTabIndexNo);
        MarkAll(dialog, context, {kPositionCombo});
        return;
    case kDetailsButton:
        // Modal: the call returns only once the detail dialog has closed, so the preview redrawn
        // next shows its result.
        DialogBoxParamW(OwnModule(), MAKEINTRESOURCEW(kTabTextDetailDialog), dialog, TabTextDetailDlgProc,
                        reinterpret_cast<LPARAM>(context));
        RedrawTabPreview(dialog, context);
        NotifySheetChanged(dialog);
        return;
    case kHelpButton:
        ShowHelpTopic(dialog, 3108);
        return;
    case IDOK: {
        // The value 2 makes the page check strict, adding the tests for an empty list and for
        // duplicate pages. It goes back to 0 before the result is looked at, so neither way out
        // leaves it set.
        block->validation = 2;
        const int accepted = ValidateInsertSheetPages(block);
        block->validation = 0;
        if (accepted == 0) return;
        INTERSHEET_EDIT* edit = InterSheetEdit(context);
        if (edit != nullptr) {
            WCHAR text[131] = {};
            GetDlgItemTextW(dialog, kHeadingEdit, text, 130);
            // The page text needs no copy here, because the accepted check has already written it
            // to the edit record.
            lstrcpynW(edit->headingText, text, 65);
        }
        Close(dialog, block, IDOK);
        return;
    }
    case IDCANCEL:
        Close(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

// Appends a line "   name : value" while it fits.
void AppendLine(LPWSTR message, int room, LPCWSTR format, WORD feature, SHORT value) {
    WCHAR line[512] = {};
    LPCWSTR name = GetFeatureName(feature);
    LPCWSTR valueName = GetValueName(feature, value);
    wsprintfW(line, format, name != nullptr ? name : u"", valueName != nullptr ? valueName : u"");
    // Strictly less than room keeps a place for the terminator. A line that does not fit is left
    // out whole, not cut.
    const int used = lstrlenW(message);
    if (used + lstrlenW(line) < room) lstrcatW(message, line);
}

// Same room rule as AppendLine, for a text that needs no formatting.
void Append(LPWSTR message, int room, LPCWSTR text) {
    const int used = lstrlenW(message);
    if (used + lstrlenW(text) < room) lstrcatW(message, text);
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
// The two previews share one rectangle; the refresh shows one and hides the other according to the
// tab text setting, so they have to keep the same position and size.
const W32_DIALOG_ITEM kItems[] = {
    {kGroup, WC_BUTTONW, u"", WS_VISIBLE | BS_GROUPBOX, 7, 7, 200, 90},
    {2402, WC_STATICW, u"ﾍﾟｰｼﾞ指定(&P)", WS_VISIBLE | SS_LEFT, 14, 22, 60, 10},
    {kPageEdit, WC_EDITW, u"", WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 80, 20, 120, 12},
    {393, WC_STATICW, u"入力例  2,4,6-10  (ｶﾝﾏ,ﾊｲﾌﾝ）", WS_VISIBLE | SS_LEFT, 80, 35, 120, 10},
    {2404, WC_STATICW, u"印刷方法(&T)", WS_VISIBLE | SS_LEFT, 14, 52, 60, 10},
    {kTypeCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 80, 50, 120, 80},
    {2406, WC_STATICW, u"給紙ﾄﾚｲ(&R)", WS_VISIBLE | SS_LEFT, 14, 72, 60, 10},
    {kTrayCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 80, 70, 120, 80},
    {kSheetPreview, WC_BUTTONW, u"", WS_VISIBLE | BS_OWNERDRAW, 214, 7, 100, 90},
    {kTabPreview, WC_BUTTONW, u"", WS_VISIBLE | BS_OWNERDRAW, 214, 7, 100, 90},
    {kNoticeButton, WC_BUTTONW, u"", WS_VISIBLE | BS_OWNERDRAW, 0, 0, 1, 1},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 321, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 321, 24, 50, 14},
    {kHelpButton, WC_BUTTONW, u"ﾍﾙﾌﾟ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 321, 41, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"挿入紙設定", kFont, 9, 0, 0, 378, 104, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kInsertSheetDialog, &kTemplate, 0}};
// The number after kResources is its entry count and has to grow with that array.
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

namespace {

void DrawItem(HWND dialog, WPARAM id, const DRAWITEMSTRUCT* item) {
    INSERT_SHEET_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    if (id == kSheetPreview) DrawSheetPreview(dialog, item, block->context);
    if (id == kTabPreview) DrawTabPreview(dialog, item, block->context, kTabPreview);
    // The notice button is one unit in size and has no picture: its draw request is used as the
    // signal to show the conflicts, which therefore happens only once the dialog is being painted.
    if (id == kNoticeButton) ShowInsertSheetConflicts(dialog, block->context);
}

} // namespace

// Connects the handlers to the shared runner. Command changes a list or check in the context,
// marks the affected controls through MarkAll, and RefreshInsertSheetDialog turns the marks into
// refilled combos and enabled states. OK leaves only through ValidateInsertSheetPages.
INT_PTR CALLBACK InsertSheetDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunSheetDialog(hwnd, message, wParam, lParam, {Init, Command, DrawItem});
}

LONG MarkInsertSheetChanged(HWND hwnd, WORD control, SHORT) {
    INSERT_SHEET_BLOCK* block = Block(hwnd);
    if (block == nullptr) return 0;
    DWORD bit = 0;
    switch (control) {
    case kTypeCombo:
        bit = 2;
        break;
    case kTrayCombo:
        bit = 4;
        break;
    case kBindingCombo:
        bit = 8;
        break;
    case kTabCheck:
        bit = 16;
        break;
    case kPositionCombo:
        bit = 32;
        break;
    default:
        break;
    }
    // Assigned, not added: a call drops whatever was still pending and refreshes just this
    // control. An unknown control leaves the mask empty, and no refresh follows.
    Mask(block->context) = bit;
    if (bit != 0) RefreshInsertSheetDialog(hwnd);
    return 0;
}

// Works off the pending bits, so Init can ask for everything at once while a single change costs
// one combo. It uses the values already stored in the context; a caller has to store a choice
// before marking it.
void RefreshInsertSheetDialog(HWND hwnd) {
    INSERT_SHEET_BLOCK* block = Block(hwnd);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    DWORD& mask = Mask(context);
    if (TakeBit(mask, 2)) {
        RefillSheetCombo(hwnd, context, kTypeCombo, context->lpInterSheetListPRNType);
        // Binding can be chosen for type 3 only, so the combo and its neighbour 2408 are enabled
        // together.
        const bool duplexType = Value(context->lpInterSheetListPRNType) == 3;
        EnableControl(hwnd, 2408, duplexType);
        EnableControl(hwnd, kBindingCombo, duplexType);
    }
    if (TakeBit(mask, 4)) {
        RefillSheetCombo(hwnd, context, kTrayCombo, context->lpInterSheetListTray, true);
        const bool trayChoice = Value(context->lpInterSheetListPRNType) != 5;
        EnableControl(hwnd, 2406, trayChoice);
        EnableControl(hwnd, kTrayCombo, trayChoice);
    }
    if (TakeBit(mask, 8)) {
        RefillSheetCombo(hwnd, context, kBindingCombo, context->lpInterSheetListBinding);
    }
    if (TakeBit(mask, 16)) {
        const bool tabText = context->PrnTabIndex.current != 0;
        if (HWND tab = GetDlgItem(hwnd, kTabPreview)) ShowWindow(tab, tabText ? SW_SHOW : SW_HIDE);
        if (HWND sheet = GetDlgItem(hwnd, kSheetPreview)) ShowWindow(sheet, tabText ? SW_HIDE : SW_SHOW);
        // The ids 2412 to 2415 must stay consecutive, as the loop enables the heading and position
        // controls by number. The details button is left out because it needs a heading text as
        // well.
        for (WORD control = 2412; control <= 2415; ++control)
            EnableControl(hwnd, control, tabText);
        EnableControl(hwnd, kDetailsButton, tabText && HeadingPresent(context));
        CheckDlgButton(hwnd, kTabCheck, tabText ? BST_CHECKED : BST_UNCHECKED);
    }
    if (TakeBit(mask, 32)) {
        RefillOptionCombo(hwnd, kPositionCombo, context->lpPrnTabIndexNo, context, false,
                          Value(context->lpTabIndexNum));
    }
    // Outside the bits on purpose: type, tray and the finishing settings all bear on whether tab
    // text is possible, so it is worked out anew on each refresh.
    EnableControl(hwnd, kTabCheck, TabTextAllowed(context));
}

// Returns 1 when the pages are accepted and stored in pageText, and 0 otherwise. A refusal with a
// message goes through reject or the duplicate branch; missing data or memory gives 0 silently.
// The untyped parameter keeps the block type local to its namespace.
int ValidateInsertSheetPages(void* opaque) {
    auto* block = static_cast<INSERT_SHEET_BLOCK*>(opaque);
    if (block == nullptr || block->context == nullptr) return 0;
    UI_CONTEXT* context = block->context;
    HWND dialog = block->dialog;
    INTERSHEET_EDIT* edit = InterSheetEdit(context);
    auto* entries = reinterpret_cast<INTERSHEET_ENTRY*>(context->lpInterSheetEntries);
    if (edit == nullptr || entries == nullptr) return 0;
    auto* pages = static_cast<SHORT*>(GlobalAlloc(GPTR, 2 * (kMaxPages + 1) * sizeof(SHORT)));
    if (pages == nullptr) return 0;
    HWND field = GetDlgItem(dialog, kPageEdit);
    WCHAR text[kPageChars + 1] = {};
    GetWindowTextW(field, text, kPageChars + 1);
    // Shows the refusal and frees the page buffer, so that each early exit after the allocation
    // can be a single return.
    auto reject = [&](int error, int fieldKind) {
        RefusePageList(dialog, field, kCaption, error, fieldKind);
        GlobalFree(pages);
        return 0;
    };
    // An empty list is refused only by OK; merely leaving the edit with nothing in it is allowed.
    if (text[0] == 0 && block->validation == 2) return reject(1, 1);
    const int syntax = CheckPageListSyntax(text, lstrlenW(text), 3);
    if (syntax != 0) return reject(syntax, 1);
    // Tab paper takes a single page. The key filter cannot ensure this alone, since the text may
    // have been entered before tab text was switched on.
    if (context->PrnTabIndex.current != 0 && ContainsSeparator(text)) return reject(1, 4);
    const int count = ParsePageRange(text, pages, kMaxPages);
    if (count < 0) return reject(5, 1);
    // The buffer holds the new pages first and those of the other entries behind them. Parsing
    // "4-6" beside an entry "2,4" gives 4 5 6 2 4, with count 3 and total 5.
    int total = count;
    const int pageClass = PageClass(Value(context->lpInterSheetListPRNType));
    int entryCount = context->InterSheetListData_PageListNum;
    if (entryCount > kInterSheetEntryCapacity) entryCount = kInterSheetEntryCapacity;
    for (int i = 0; i < entryCount; ++i) {
        // An entry being edited is still in the list with its old pages; without this skip it
        // would clash with itself.
        if (edit->mode == 2 && edit->entryIndex == i) continue;
        if (PageClass(entries[i].type) != pageClass) continue;
        // Writes behind the pages collected so far and passes only the room left, so all entries
        // of the class together stay within kMaxPages.
        const int more = ParsePageRange(entries[i].pageList, pages + total, kMaxPages - total);
        if (more < 0) return reject(5, 1);
        total += more;
    }
    if (block->validation == 2) {
        SHORT duplicates[6] = {};
        // Searches the whole buffer, so it finds a page repeated within the new list as well as
        // one used by another entry. At most six are collected for the message.
        const int found = FindDuplicatePages(pages, total, duplicates, 6);
        if (found > 0) {
            RefuseDuplicatePages(dialog, field, kCaption, duplicates, found);
            GlobalFree(pages);
            return 0;
        }
    }
    // Only the first count pages are sorted and written out, because the rest belong to other
    // entries. This has to follow the duplicate search, and what gets stored is the tidied list,
    // not the typed text.
    SortPageList(pages, count);
    edit->pageText[0] = 0;
    FormatPageList(pages, count, edit->pageText, kPageChars);
    GlobalFree(pages);
    return 1;
}

// Returns 1 after showing a message, which makes Command leave tab text off, and 0 when nothing
// was shown, including when the context or the memory for the message is missing.
int ExplainTabTextBlockers(HWND hwnd, UI_CONTEXT* context) {
    if (context == nullptr) return 0;
    BindFeatureRegistry(context);
    auto* message = static_cast<LPWSTR>(GlobalAlloc(GPTR, 512 * sizeof(WCHAR)));
    if (message == nullptr) return 0;
    lstrcpynW(message, GetResString(28532), 512);
    constexpr WCHAR kLine[] = u"   %s : %s\n";
    bool reasons = false;
    auto reason = [&](WORD feature, SHORT value) {
        AppendLine(message, 512, kLine, feature, value);
        // Set even when the line no longer fitted, so a full message still counts as a blocker.
        reasons = true;
    };
    const SHORT tray = Value(context->lpInterSheetListTray);
    const SHORT type = Value(context->lpInterSheetListPRNType);
    const SHORT staple = Value(context->lpStaple);
    if (tray == kDefaultTray) reason(kTrayCombo, tray);
    if (type == 3 || type == 5) reason(kTypeCombo, type);
    if (StaplingOnLayoutSide(context) && StapleExcludedOnTabPaper(context)) reason(131, staple);
    if (StaplingOnPodSide(context) && StapleExcludedOnTabPaper(context)) reason(320, staple);
    if (On(context->Layout_Check2) && On(context->Punch_Check)) reason(136, context->Punch_Check.current);
    if (On(context->POD_Check) && On(context->POD_Punch_Check)) reason(321, context->POD_Punch_Check.current);
    if (On(context->POD_Check) && On(context->POD_OnePerSheet_Check))
        reason(308, context->POD_OnePerSheet_Check.current);
    if (On(context->POD_Check) && On(context->CenterFinish_Check))
        reason(317, context->CenterFinish_Check.current);
    if (DuplexOn(context) && context->Mixplex_Check.current == 0) {
        // Names the duplex check that is on; when both sides have theirs on, the layout side is
        // the one named.
        if (On(context->Layout_Check2) && On(context->Duplex_Check))
            reason(132, context->Duplex_Check.current);
        else
            reason(310, context->POD_Duplex_Check.current);
    }
    if (context->lpGraphicsMode != nullptr && context->lpGraphicsMode->current == 1)
        reason(612, context->lpGraphicsMode->current);
    WCHAR pages[kPageChars + 1] = {};
    // Read from the edit itself, because pageText changes only after an accepted check.
    GetDlgItemTextW(hwnd, kPageEdit, pages, kPageChars + 1);
    const bool separator = ContainsSeparator(pages);
    // The introduction belongs to the list of reasons. If a separator in the page list is the only
    // obstacle, the message starts empty and holds that text alone.
    if (!reasons) message[0] = 0;
    if (separator) {
        if (reasons) Append(message, 512, GetResString(28533));
        Append(message, 512, GetResString(28515));
    }
    const int shown = reasons || separator ? 1 : 0;
    if (shown) MessageBoxW(hwnd, message, GetResString(kCaption), MB_ICONINFORMATION);
    GlobalFree(message);
    return shown;
}

// With tab text gone, the current tray, type or binding may no longer be allowed. Each excluded
// value is replaced by a selectable one and the user is told which ones changed. Returns 1 when
// that message was shown.
int ResolveTabTextOff(HWND hwnd, UI_CONTEXT* context) {
    if (context == nullptr) return 0;
    BindFeatureRegistry(context);
    // Has to come before the enable states of the duplex controls are read, since those states
    // result from it.
    EvaluateControlEnableRules(nullptr, context);
    const bool duplexControls = (GetControlEnableState(132) == 1 && GetControlEnableState(133) == 1) ||
                                (GetControlEnableState(310) == 1 && GetControlEnableState(311) == 1);
    context->Mixplex_Check.current = context->InterSheetListData_Mixplex;
    OPTION_LIST* tray = context->lpInterSheetListTray;
    OPTION_LIST* type = context->lpInterSheetListPRNType;
    OPTION_LIST* binding = context->lpInterSheetListBinding;
    const WORD controls[3] = {kTrayCombo, kTypeCombo, kBindingCombo};
    OPTION_LIST* lists[3] = {tray, type, binding};
    LONG saved[3] = {};
    bool changed[3] = {};
    // The order is tray, type, binding, and k selects the special rules below. A replacement is
    // stored at once, so later lists are evaluated with the earlier ones already settled.
    for (int k = 0; k < 3; ++k) {
        // Saved ahead of the test for a missing or empty list, because the closing loop restores
        // all three states.
        saved[k] = GetControlEnableState(static_cast<SHORT>(controls[k]));
        SetControlEnableState(static_cast<SHORT>(controls[k]), 1);
        OPTION_LIST* list = lists[k];
        if (list == nullptr || list->count == 0) continue;
        EvaluateDialogOptionRows(context, controls[k], list);
        if (!RowExcluded(list, list->current)) continue;
        SHORT chosen = list->current;
        bool found = false;
        if (k == 1) {
            // Searches from the end for type 2, or for type 3 as well when the duplex controls are
            // enabled. If both can be selected, the one further down the list wins.
            for (int i = list->count - 1; i >= 0 && !found; --i) {
                const OPTION_ITEM& row = list->items[i];
                if (row.state == OPTION_STATE_SELECTABLE &&
                    (row.value == 2 || (duplexControls && row.value == 3)))
                    chosen = row.value, found = true;
            }
        } else if (k == 2) {
            const SHORT sides = Value(context->lpDuplex);
            for (int i = list->count - 1; i >= 0 && !found; --i) {
                const OPTION_ITEM& row = list->items[i];
                // The binding follows the duplex setting if that is 2 or 3 and the row can be
                // selected: with a setting of 3 the row of value 3 is taken.
                if (row.state == OPTION_STATE_SELECTABLE && (sides == 2 || sides == 3) && row.value == sides)
                    chosen = row.value, found = true;
            }
        }
        // Fallback for all three lists: the first selectable row. If there is none, found stays
        // false and the current value is kept.
        for (int i = 0; i < list->count && !found; ++i)
            if (list->items[i].state == OPTION_STATE_SELECTABLE) chosen = list->items[i].value, found = true;
        if (found && chosen != list->current) {
            SetOptionValue(list, chosen);
            changed[k] = true;
        }
    }
    int shown = 0;
    if (changed[0] || changed[1] || changed[2]) {
        auto* message = static_cast<LPWSTR>(GlobalAlloc(GPTR, 512 * sizeof(WCHAR)));
        if (message != nullptr) {
            lstrcpynW(message, GetResString(28535), 512);
            LPCWSTR format = GetResString(22310);
            if (changed[0]) AppendLine(message, 512, format, kTrayCombo, tray->current);
            if (changed[1]) AppendLine(message, 512, format, kTypeCombo, type->current);
            // The binding is mentioned only for type 3, the one type for which its combo is
            // enabled.
            if (changed[2] && Value(type) == 3)
                AppendLine(message, 512, format, kBindingCombo, binding->current);
            MessageBoxW(hwnd, message, GetResString(kCaption), MB_ICONINFORMATION);
            GlobalFree(message);
            shown = 1;
        }
    }
    // The states were forced to 1 for the search; they go back now, and the rows are evaluated
    // again so that they match the real states.
    for (int k = 0; k < 3; ++k) {
        SetControlEnableState(static_cast<SHORT>(controls[k]), saved[k]);
        EvaluateDialogOptionRows(context, controls[k], lists[k]);
    }
    return shown;
}
