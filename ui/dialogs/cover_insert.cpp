// The cover insertion dialog 2800: the post inserter's tray and the pages at
// which its cover sheet is inserted (page-list slot 3), and the Cover page's
// warning and reset of the cover insertion.
#include "settings/page_lists.h"
#include "settings/res_library.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pictures/pictures.h"

namespace {

// Edits the inserter tray and the insertion pages of a UI_CONTEXT. CoverInsertDlgProc passes Init
// and Command to RunSheetDialog. A tray choice is written to the context at once and goes through
// MarkCoverInsertChanged to Refresh, whereas the page text stays in the edit field until OK has
// checked it. Cancel therefore has only the tray to put back. Two further functions work without
// the dialog's block: one warns and switches the insertion off, the other resets its tray and
// pages.
constexpr WORD kTrayCombo = 2802;
constexpr WORD kPageEdit = 2804;
constexpr int kInsertSlot = 3;
constexpr int kMaxPages = 28;
// Room for 28 pages at four characters each, such as three digits and a comma: 28 * 4 = 112.
constexpr int kMaxChars = 112;
constexpr UINT kCaption = 20167;

// previousEditProc is filled at the end of Init and needed by PageEditProc for as long as the edit
// is subclassed. trayAtOpening is what Cancel restores.
struct COVER_INSERT_BLOCK {
    HWND dialog;
    WNDPROC previousEditProc;
    UI_CONTEXT* context;
    SHORT trayAtOpening;
};

COVER_INSERT_BLOCK* Block(HWND dialog) {
    return static_cast<COVER_INSERT_BLOCK*>(GetDialogBlock(dialog));
}

void Refresh(HWND dialog, COVER_INSERT_BLOCK* block) {
    DWORD& mask = InterSheetDialogState(block->context)->coverInsertMask;
    // The combo is refilled only when bit 1 is set, so callers must set the mask before calling.
    if (TakeBit(mask, 1)) {
        RefillOptionCombo(dialog, kTrayCombo, block->context->lpInsertPITray, block->context);
    }
}

LRESULT CALLBACK PageEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    COVER_INSERT_BLOCK* block = Block(GetParent(edit));
    // Without the block the previous procedure is unknown, so the default one has to answer.
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    // Filters typed characters only. Pasted text does not arrive as one WM_CHAR per character,
    // which is why OK checks the whole list again.
    if (message == WM_CHAR && !IsEditControlKey(wParam) &&
        PageListKeyRefused(edit, kMaxChars, static_cast<WCHAR>(wParam)))
        return RefuseKey();
    return CallWindowProcW(block->previousEditProc, edit, message, wParam, lParam);
}

void Close(HWND dialog, COVER_INSERT_BLOCK* block, int result) {
    // The edit gets its own procedure back before the block ends, because PageEditProc depends on
    // the block.
    RestoreEditProc(dialog, kPageEdit, block->previousEditProc);
    EndBlockDialog(dialog, result);
}

void Init(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<COVER_INSERT_BLOCK>(dialog, context);
    if (block == nullptr) return;
    if (context->lpInsertPITray != nullptr) block->trayAtOpening = context->lpInsertPITray->current;
    SendDlgItemMessageW(dialog, kPageEdit, EM_LIMITTEXT, kMaxChars, 0);
    SHORT pages[32] = {};
    int count = 0;
    GetPageSlot(&context->pagenumStr, kInsertSlot, &count, pages);
    // Clamped before formatting, so that no more than 28 pages are shown even if the slot reports
    // more.
    if (count > kMaxPages) count = kMaxPages;
    if (count > 0) {
        WCHAR text[kMaxChars + 8] = {};
        FormatPageList(pages, count, text, kMaxChars + 1);
        SetDlgItemTextW(dialog, kPageEdit, text);
    }
    // Forces the first fill of the tray combo through the same path that later changes take.
    InterSheetDialogState(context)->coverInsertMask = 1;
    Refresh(dialog, block);
    block->previousEditProc = SubclassEdit(dialog, kPageEdit, PageEditProc);
}

// 1 when the pages are stored.
bool CheckAndStorePages(HWND dialog, COVER_INSERT_BLOCK* block) {
    HWND edit = GetDlgItem(dialog, kPageEdit);
    WCHAR text[kMaxChars + 8] = {};
    // Reads up to 116 characters and a terminator, slightly more than the edit's typing limit and
    // within the 120 of the buffer.
    GetWindowTextW(edit, text, kMaxChars + 5);
    SHORT pages[1000] = {};
    // The checks run from syntax to page values to duplicates, each relying on the one before. The
    // first failure reports itself and returns with the slot untouched, and Command then keeps the
    // dialog open.
    const int syntax = CheckPageListSyntax(text, lstrlenW(text), 3);
    if (syntax != 0) {
        RefusePageList(dialog, edit, kCaption, syntax, 5);
        return false;
    }
    const int count = ParsePageRange(text, pages, kMaxPages);
    if (count < 0) {
        RefusePageList(dialog, edit, kCaption, 5, 3);
        return false;
    }
    // Among 28 pages at most 14 different ones can occur twice, so 14 places are enough to name
    // each once.
    SHORT duplicates[14] = {};
    const int found = FindDuplicatePages(pages, count, duplicates, 14);
    if (found > 0) {
        RefuseDuplicatePages(dialog, edit, kCaption, duplicates, found);
        return false;
    }
    // A count of 0 is not refused above and reaches the slot as an empty list.
    SetPageSlot(&block->context->pagenumStr, count, kInsertSlot, pages);
    return true;
}

void Command(HWND dialog, WORD control, WORD notification) {
    COVER_INSERT_BLOCK* block = Block(dialog);
    if (DialogBlockMissing(dialog, block, control)) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kTrayCombo:
        if (notification == CBN_SELCHANGE && context->lpInsertPITray != nullptr) {
            // Without a usable selection the setting is not marked as changed.
            if (!TakeComboSelection(dialog, kTrayCombo, context->lpInsertPITray)) return;
            MarkCoverInsertChanged(dialog, kTrayCombo, context->lpInsertPITray->current);
        }
        return;
    case IDOK:
        if (CheckAndStorePages(dialog, block)) Close(dialog, block, IDOK);
        return;
    case IDCANCEL:
        // The tray was already changed in the context by CBN_SELCHANGE, so it is put back here;
        // the pages were never stored.
        SetOptionValue(context->lpInsertPITray, block->trayAtOpening);
        Close(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
const W32_DIALOG_ITEM kItems[] = {
    {2801, WC_STATICW, u"PI ﾄﾚｲ(&C)", WS_VISIBLE | SS_LEFT, 7, 9, 60, 10},
    {kTrayCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 7, 120, 80},
    {2803, WC_STATICW, u"ﾍﾟｰｼﾞ指定(&P)", WS_VISIBLE | SS_LEFT, 7, 27, 60, 10},
    {kPageEdit, WC_EDITW, u"", WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 25, 120, 12},
    {2805, WC_STATICW, u"入力例  2,4,6-10  (ｶﾝﾏ,ﾊｲﾌﾝ）", WS_VISIBLE | SS_LEFT, 70, 40, 120, 10},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 200, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 200, 24, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ｶﾊﾞｰ挿入設定", kFont, 9, 0, 0, 257, 58, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kCoverInsertDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Registers the template during static initialization, before a dialog can be opened from normal
// program code.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR CALLBACK CoverInsertDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunSheetDialog(hwnd, message, wParam, lParam, {Init, Command, nullptr});
}

LONG MarkCoverInsertChanged(HWND hwnd, WORD control, SHORT) {
    COVER_INSERT_BLOCK* block = Block(hwnd);
    if (block == nullptr) return 0;
    // The mask is rebuilt from zero on each call. Only the tray combo sets a bit and refreshes;
    // another control id just leaves the mask empty.
    InterSheetDialogState(block->context)->coverInsertMask = 0;
    if (control == kTrayCombo) {
        InterSheetDialogState(block->context)->coverInsertMask |= 1;
        Refresh(hwnd, block);
    }
    return 0;
}

void WarnAndDisableCoverInsert(HWND hwnd, UINT captionId, UINT textId, UINT secondTextId, BYTE flag,
                               UI_CONTEXT* context) {
    if (context == nullptr) return;
    // GPTR gives fixed, zeroed memory, so the handle can be used directly as a pointer and passed
    // to GlobalFree.
    auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, 512 * sizeof(WCHAR)));
    if (text == nullptr) return;
    lstrcpynW(text, GetResString(textId), 512);
    if (flag != 1) {
        const int used = lstrlenW(text);
        // The second text gets what is left of the 512 places, terminator included: after 500
        // characters there is room for 11 more. The first copy holds at most 511, so at least one
        // place remains.
        lstrcpynW(text + used, GetResString(secondTextId), 512 - used);
    }
    MessageBoxW(hwnd, text, GetResString(captionId), MB_ICONINFORMATION);
    GlobalFree(text);
    // Cleared after the message box is dismissed and before the enable rules run, so that the
    // rules and previews see the insertion switched off.
    context->InsertCoverSheet_Check.current = 0;
    // The Cover page is marked only if it is the sub-dialog currently recorded in the context.
    if (GetFeatureDialog(240) == static_cast<WORD>(context->wSubDialogId)) CoverPageMarkChanged(hwnd, 240, 0);
    EvaluateAndApplyEnableRules(hwnd, context);
    InvalidateAllPreviews(hwnd, context);
}

// Puts the tray at its default and empties the page slot, but leaves InsertCoverSheet_Check alone;
// switching the insertion off is a separate step.
void ResetCoverInsertPages(UI_CONTEXT* context) {
    if (context == nullptr) return;
    if (context->lpInsertPITray != nullptr)
        SetOptionValue(context->lpInsertPITray, context->lpInsertPITray->defaultValue);
    ClearPageSlot(&context->pagenumStr, kInsertSlot);
}
