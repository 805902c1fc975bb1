// The Font page (template 700): the use-printer-fonts switch and the
// TrueType font substitution table. The list box is the working copy of the
// table while the page is open: one row "TrueType face<TAB>printer face" per
// TrueType family of the machine. The table in the context's font block is
// read at initialisation and written back only at apply. The page writes its
// settings straight into the context; it never runs the constraint engine.
#include <cstring>

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/resolution.h"
#include "ui/docevents/doc_events.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/pages.h"

namespace {

constexpr DWORD kHelpContext = 2009;
constexpr UINT kNoSubstitutionText = 31000;

// Controls.
enum : WORD {
    kUseFonts = 701,
    kTableFrame = 702,
    kFaceHeading = 703,
    kPrinterHeading = 704,
    kPairList = 705,
    kEditFrame = 706,
    kFaceLabel = 707,
    kPrinterLabel = 708,
    kPrinterCombo = 709,
    kSelectedFace = 710,
    kRestoreDefaults = 711,
    kNoticeButton = 714,
};

// The controls that follow the use-printer-fonts switch.
constexpr WORD kTableControls[] = {kTableFrame, kEditFrame,    kFaceHeading,  kPrinterHeading, kPairList,
                                   kFaceLabel,  kPrinterLabel, kSelectedFace, kPrinterCombo};

// A face holds at most 31 characters (kFaceChars with its terminator); a
// row two faces and the tab.
constexpr int kRowChars = 2 * kFaceChars;
constexpr int kGraphicsRaster = 1;

// The page's DIALOG_BLOCK.
struct FONT_PAGE_BLOCK {
    UI_CONTEXT* context;
    HWND page;
    // 1 when the list holds the table as read (or the built-in pairs): only
    // then does the apply store it back.
    int listRead;
};

FONT_PAGE_BLOCK* BlockOf(HWND page) {
    auto* block = static_cast<FONT_PAGE_BLOCK*>(GetDialogBlock(page));
    return block != nullptr && block->context != nullptr ? block : nullptr;
}

FONTSUB_BLOCK* FontSubOf(const UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr) return nullptr;
    return context->pBlockSet->fontSub;
}

LPCWSTR NoSubstitution() {
    return GetResString(kNoSubstitutionText);
}

// Copies at most `limit` - 1 characters of a face that need not be
// terminated in its field.
void CopyFace(LPWSTR out, LPCWSTR face, int limit) {
    int n = 0;
    for (; face != nullptr && n < limit - 1 && face[n] != 0; ++n)
        out[n] = face[n];
    out[n] = 0;
}

// "face<TAB>printer face" of two faces of at most 31 characters each.
void FormatPairRow(LPWSTR row, LPCWSTR face, LPCWSTR printer) {
    CopyFace(row, face, kFaceChars);
    int n = lstrlenW(row);
    row[n++] = u'\t';
    CopyFace(row + n, printer, kFaceChars);
}

// The faces of a row: before and after its first tab. A row without a tab
// gives two empty faces.
void SplitFontPairText(LPCWSTR row, LPWSTR face, LPWSTR printer) {
    if (face != nullptr) face[0] = 0;
    if (printer != nullptr) printer[0] = 0;
    int tab = 0;
    while (row[tab] != 0 && row[tab] != u'\t')
        ++tab;
    if (row[tab] != u'\t') return;
    if (face != nullptr) {
        const int n = tab < kFaceChars - 1 ? tab : kFaceChars - 1;
        std::memcpy(face, row, size_t(n) * sizeof(WCHAR));
        face[n] = 0;
    }
    if (printer != nullptr) CopyFace(printer, row + tab + 1, kFaceChars);
}

// The text of a list row (empty for a row that is missing or too long).
void ListRowText(HWND list, LRESULT row, LPWSTR text) {
    text[0] = 0;
    if (row < 0) return;
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, WPARAM(row), 0);
    if (length < 0 || length >= kRowChars) return;
    SendMessageW(list, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
}

void SelectListRow(HWND page, WORD row) {
    SendDlgItemMessageW(page, kPairList, LB_SETCURSEL, row == 0xFFFF ? WPARAM(-1) : WPARAM(row), 0);
}

// The list value the page resets and commits although it has no control.
VALUE_LIST* KeylessList(UI_CONTEXT* context) {
    return context->lpParam100;
}

// Appends a row to the (sorting) list with the tab stop at half its width.
void AddFontPairRow(HWND page, LPCWSTR row) {
    HWND list = GetDlgItem(page, kPairList);
    RECT box{};
    GetWindowRect(list, &box);
    const int width = box.right - box.left;
    const int base = LOWORD(GetDialogBaseUnits());
    int tabStop = base / 4 != 0 ? (width / 2) / (base / 4) + width / 20 : width / 20;
    SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
}

// The rows of a list the page had read, copied aside before a refill, to
// be put back should the refill fail. Whole() is false when they could not
// be copied (no memory): the refill then does not begin.
class KeptRows {
  public:
    KeptRows(HWND list, bool read) : read_(read) {
        if (!read) return;
        count_ = SendMessageW(list, LB_GETCOUNT, 0, 0);
        selected_ = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (count_ <= 0) return;
        handle_ = GlobalAlloc(GHND, DWORD(count_) * kRowChars * sizeof(WCHAR));
        rows_ = static_cast<WCHAR*>(handle_ != nullptr ? GlobalLock(handle_) : nullptr);
        if (rows_ == nullptr) return;
        for (LRESULT i = 0; i < count_; ++i)
            ListRowText(list, i, rows_ + i * kRowChars);
    }
    ~KeptRows() {
        if (rows_ != nullptr) GlobalUnlock(handle_);
        if (handle_ != nullptr) GlobalFree(handle_);
    }
    KeptRows(const KeptRows&) = delete;
    KeptRows& operator=(const KeptRows&) = delete;

    bool Whole() const { return count_ <= 0 || rows_ != nullptr; }
    // The rows back in the list (which the refill emptied) and their
    // selection; false when the list was not one the page had read.
    bool PutBack(HWND page) const {
        if (!read_ || !Whole()) return false;
        for (LRESULT i = 0; i < count_; ++i)
            AddFontPairRow(page, rows_ + i * kRowChars);
        SendDlgItemMessageW(page, kPairList, LB_SETCURSEL, WPARAM(selected_), 0);
        return true;
    }

  private:
    bool read_;
    LRESULT count_ = 0;
    LRESULT selected_ = LB_ERR;
    HGLOBAL handle_ = nullptr;
    WCHAR* rows_ = nullptr;
};

// The list from the TrueType families of the machine, each with its printer
// face from the stored pairs (source 1) or the built-in pairs (source 0).
// Without a screen DC or memory for the rows the person is told; a list
// the page had read (a refill: Restore Defaults) then stays as the person
// last saw it, and a first fill leaves the list empty and the page with no
// table it could store (listRead 0).
void FillFontSubstList(HWND page, FONT_PAGE_BLOCK* block, int source) {
    FONTSUB_BLOCK* fontSub = FontSubOf(block->context);
    if (fontSub == nullptr || fontSub->pairs == nullptr) return;
    HWND list = GetDlgItem(page, kPairList);
    KeptRows kept(list, block->listRead != 0);
    if (!kept.Whole()) {
        ShowNotEnoughMemory(page);
        return;
    }
    block->listRead = 0;
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) {
        // No families to list: the table cannot be read.
        block->listRead = kept.PutBack(page) ? 1 : 0;
        ShowNotEnoughMemory(page);
        return;
    }
    FONT_LIST_RECORD record{0, page, kPairList};
    EnumFontFamiliesW(screen, nullptr, FontListProc, reinterpret_cast<LPARAM>(&record));
    ReleaseDC(nullptr, screen);

    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (count <= 0) {
        block->listRead = 1;
        return;
    }
    HGLOBAL handle = GlobalAlloc(GHND, DWORD(count) * kRowChars * sizeof(WCHAR));
    auto* rows = static_cast<WCHAR*>(handle != nullptr ? GlobalLock(handle) : nullptr);
    if (rows == nullptr) {
        if (handle != nullptr) GlobalFree(handle);
        // The faces alone are no table.
        SendMessageW(list, LB_RESETCONTENT, 0, 0);
        block->listRead = kept.PutBack(page) ? 1 : 0;
        ShowNotEnoughMemory(page);
        return;
    }
    const FONT_PAIR* defaults = GetDefaultFontPairs();
    const int defaultCount = CountDefaultFontPairs();
    const int stored =
        fontSub->FontSubTblNum < kFontPairCapacity ? fontSub->FontSubTblNum : kFontPairCapacity;
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR face[kRowChars];
        ListRowText(list, i, face);
        face[kFaceChars - 1] = 0;
        LPCWSTR printer = nullptr;
        WCHAR pairFace[kFaceChars];
        if (source == 1) {
            for (int j = 0; j < stored && printer == nullptr; ++j) {
                CopyFace(pairFace, fontSub->pairs[j].trueTypeFace, kFaceChars);
                if (lstrcmpW(pairFace, face) == 0) printer = fontSub->pairs[j].deviceFace;
            }
        } else {
            for (int j = 0; j < defaultCount && printer == nullptr; ++j)
                if (lstrcmpW(defaults[j].trueTypeFace, face) == 0) printer = defaults[j].deviceFace;
        }
        FormatPairRow(rows + i * kRowChars, face, printer != nullptr ? printer : NoSubstitution());
    }
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        AddFontPairRow(page, rows + i * kRowChars);
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    GlobalUnlock(handle);
    GlobalFree(handle);
    block->listRead = 1;
}

// The combo: the no-substitution row, then the device face of every
// built-in pair in table order; the row of the selected pair is selected.
void FillDeviceFontCombo(HWND page) {
    HWND combo = GetDlgItem(page, kPrinterCombo);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NoSubstitution()));
    const FONT_PAIR* defaults = GetDefaultFontPairs();
    for (int k = 0; k < CountDefaultFontPairs(); ++k)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(defaults[k].deviceFace));
    HWND list = GetDlgItem(page, kPairList);
    WCHAR row[kRowChars];
    WCHAR printer[kFaceChars];
    ListRowText(list, SendMessageW(list, LB_GETCURSEL, 0, 0), row);
    SplitFontPairText(row, nullptr, printer);
    const LRESULT found =
        SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(printer));
    SendMessageW(combo, CB_SETCURSEL, found == CB_ERR ? WPARAM(-1) : WPARAM(found), 0);
}

// The selected row's faces into the static and the combo; Index follows the
// list selection.
void ShowSelectedFontPair(HWND page, FONT_PAGE_BLOCK* block) {
    HWND list = GetDlgItem(page, kPairList);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    WCHAR row[kRowChars];
    WCHAR face[kFaceChars];
    WCHAR printer[kFaceChars];
    ListRowText(list, selected, row);
    SplitFontPairText(row, face, printer);
    SetDlgItemTextW(page, kSelectedFace, face);
    const FONT_PAIR* defaults = GetDefaultFontPairs();
    int comboRow = 0;
    for (int k = 0; k < CountDefaultFontPairs(); ++k) {
        if (lstrcmpW(defaults[k].deviceFace, printer) == 0) {
            comboRow = k + 1;
            break;
        }
    }
    SendDlgItemMessageW(page, kPrinterCombo, CB_SETCURSEL, WPARAM(comboRow), 0);
    if (block->listRead == 0) return; // no row of the table is shown
    if (FONTSUB_BLOCK* fontSub = FontSubOf(block->context)) fontSub->Index = WORD(selected);
}

// The printer face chosen in the combo replaces the selected row's.
void ChangeSelectedFontPair(HWND page, FONT_PAGE_BLOCK* block) {
    HWND list = GetDlgItem(page, kPairList);
    const LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // Without a selected row there is no pair to change: inserting would add
    // a row without a TrueType face.
    if (selected == LB_ERR) return;
    HWND combo = GetDlgItem(page, kPrinterCombo);
    WCHAR printer[kRowChars] = {};
    const LRESULT chosen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const LRESULT length =
        chosen == CB_ERR ? CB_ERR : SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(chosen), 0);
    if (length != CB_ERR && length < kRowChars)
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(printer));
    WCHAR face[kFaceChars] = {};
    GetDlgItemTextW(page, kSelectedFace, face, kFaceChars);
    WCHAR row[kRowChars];
    FormatPairRow(row, face, printer);
    SendMessageW(list, LB_DELETESTRING, WPARAM(selected), 0);
    const LRESULT at = SendMessageW(list, LB_INSERTSTRING, WPARAM(selected), reinterpret_cast<LPARAM>(row));
    SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
    if (FONTSUB_BLOCK* fontSub = FontSubOf(block->context)) fontSub->Index = WORD(at);
    NotifySheetChanged(page);
}

// The check box rules the table's controls and the current value.
void ApplyFontUseCheck(HWND page, FONT_PAGE_BLOCK* block) {
    FONTSUB_BLOCK* fontSub = FontSubOf(block->context);
    if (fontSub == nullptr) return;
    const bool use = IsDlgButtonChecked(page, kUseFonts) == BST_CHECKED;
    EnableControls(page, kTableControls, sizeof kTableControls / sizeof kTableControls[0],
                   use && block->listRead != 0);
    block->context->FontUseFlg.current = use ? 1 : 0;
    SelectListRow(page, use ? fontSub->Index : 0xFFFF);
}

void RefreshFontPage(HWND page, UI_CONTEXT* context, FONT_PAGE_BLOCK* block) {
    if (block == nullptr || context == nullptr) return;
    FONTSUB_BLOCK* fontSub = FontSubOf(context);
    if (fontSub == nullptr) return;
    const size_t tableCount = sizeof kTableControls / sizeof kTableControls[0];
    if (context->lpGraphicsMode != nullptr && context->lpGraphicsMode->current == kGraphicsRaster) {
        EnableWindow(GetDlgItem(page, kUseFonts), FALSE);
        EnableControls(page, kTableControls, tableCount, FALSE);
        CheckDlgButton(page, kUseFonts, BST_UNCHECKED);
        SelectListRow(page, 0xFFFF);
        return;
    }
    EnableWindow(GetDlgItem(page, kUseFonts), TRUE);
    if (context->FontUseFlg.current == 1) {
        // A table the page could not read is not edited.
        EnableControls(page, kTableControls, tableCount, block->listRead != 0);
        SelectListRow(page, fontSub->Index);
    } else {
        EnableControls(page, kTableControls, tableCount, FALSE);
        SelectListRow(page, 0xFFFF);
    }
    CheckDlgButton(page, kUseFonts, context->FontUseFlg.current == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void InitFontPage(HWND page, UI_CONTEXT* context) {
    if (context == nullptr) return;
    auto* block =
        static_cast<FONT_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(FONT_PAGE_BLOCK), kFontPageTemplate));
    if (block == nullptr) return DisableDeadPage(page, context);
    block->context = context;
    block->page = page;
    DetectDefaultsSheet(page, context);
    CheckDlgButton(page, kUseFonts, context->FontUseFlg.committed == 1 ? BST_CHECKED : BST_UNCHECKED);
    ApplyFontUseCheck(page, block);
    FillFontSubstList(page, block, 1);
    FillDeviceFontCombo(page);
    ShowSelectedFontPair(page, block);
    RefreshFontPage(page, context, block);
    if (context->bMayEdit == 0)
        for (WORD control = kUseFonts; control <= kRestoreDefaults; ++control)
            EnableWindow(GetDlgItem(page, control), FALSE);
}

void RestoreFontDefaults(HWND page, FONT_PAGE_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    CheckDlgButton(page, kUseFonts, context->FontUseFlg.defaultValue == 1 ? BST_CHECKED : BST_UNCHECKED);
    ApplyFontUseCheck(page, block);
    if (VALUE_LIST* keyless = KeylessList(context)) keyless->current = keyless->defaultValue;
    FillFontSubstList(page, block, 0);
    ShowSelectedFontPair(page, block);
    RefreshFontPage(page, context, block);
}

void CommitFontPage(UI_CONTEXT* context, HWND page) {
    context->FontUseFlg.committed = context->FontUseFlg.current;
    if (VALUE_LIST* keyless = KeylessList(context)) keyless->committed = keyless->current;
    CommitAllSettings(context, page);
    CommitRecallDetails(context);
}

// The list back into the table: every row with a real substitute, in list
// order, at most the table's 500 pairs. A list the page could not fill
// leaves the table as it is.
void StoreFontSubstList(HWND page, FONT_PAGE_BLOCK* block) {
    FONTSUB_BLOCK* fontSub = FontSubOf(block->context);
    if (fontSub == nullptr || fontSub->pairs == nullptr || block->listRead == 0) return;
    std::memset(fontSub->pairs, 0, sizeof(FONT_PAIR) * kFontPairCapacity);
    WORD stored = 0;
    HWND list = GetDlgItem(page, kPairList);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count && stored < kFontPairCapacity; ++i) {
        WCHAR row[kRowChars];
        WCHAR face[kFaceChars];
        WCHAR printer[kFaceChars];
        ListRowText(list, i, row);
        SplitFontPairText(row, face, printer);
        // A row without a printer face substitutes nothing (the no-
        // substitution text may have been empty when the row was made).
        if (face[0] == 0 || printer[0] == 0 || lstrcmpW(printer, NoSubstitution()) == 0) continue;
        CopyFace(fontSub->pairs[stored].trueTypeFace, face, kFaceChars);
        CopyFace(fontSub->pairs[stored].deviceFace, printer, kFaceChars);
        ++stored;
    }
    fontSub->FontSubTblNum = stored;
}

void FontCommand(HWND page, WPARAM wParam) {
    FONT_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return;
    const WORD notification = HIWORD(wParam);
    switch (LOWORD(wParam)) {
    case kUseFonts:
        ApplyFontUseCheck(page, block);
        NotifySheetChanged(page);
        return;
    case kPairList:
        if (notification != LBN_SELCHANGE) return;
        ShowSelectedFontPair(page, block);
        NotifySheetChanged(page);
        return;
    case kPrinterCombo:
        if (notification == CBN_SELCHANGE) ChangeSelectedFontPair(page, block);
        return;
    case kRestoreDefaults:
        RestoreFontDefaults(page, block);
        NotifySheetChanged(page);
        return;
    default:
        return;
    }
}

INT_PTR FontNotify(HWND page, const NMHDR* header) {
    FONT_PAGE_BLOCK* block = BlockOf(page);
    if (block == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    switch (header->code) {
    case PSN_SETACTIVE:
        if (context->bMayEdit != 0) RefreshFontPage(page, context, block);
        SetWindowLongW(page, DWL_MSGRESULT, 0);
        return TRUE;
    case PSN_KILLACTIVE:
        SetWindowLongW(page, DWL_MSGRESULT, FALSE);
        return TRUE;
    case PSN_APPLY:
        CommitFontPage(context, page);
        StoreFontSubstList(page, block);
        if (SaveSettingBlocksOnApply(page, context) == 0) return AnswerPageNotSaved(page);
        context->bApplied = 1;
        return AnswerPageApplied(page, context);
    case PSN_HELP:
        ShowHelpTopic(page, kHelpContext);
        return FALSE;
    default: // PSN_RESET and any other notice
        return FALSE;
    }
}

// The template.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr WORD kNoId = 0xFFFF;
const W32_DIALOG_ITEM kItems[] = {
    {kNoId, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 8, 7, 253, 165},
    {kUseFonts, WC_BUTTONW, u"ﾌﾟﾘﾝﾀﾌｫﾝﾄを使用する(&F)", WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP,
     18, 7, 94, 10},
    {kTableFrame, WC_BUTTONW, u"TrueTypeﾌｫﾝﾄ置き換えﾃｰﾌﾞﾙ(&T)", WS_VISIBLE | BS_GROUPBOX, 15, 19, 240, 101},
    {kFaceHeading, WC_STATICW, u"TrueTypeﾌｫﾝﾄ", WS_VISIBLE | SS_LEFT, 33, 34, 76, 9},
    {kPrinterHeading, WC_STATICW, u"使用するﾌﾟﾘﾝﾀﾌｫﾝﾄ", WS_VISIBLE | SS_LEFT, 142, 34, 76, 9},
    {kPairList, WC_LISTBOXW, nullptr,
     WS_VISIBLE | LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL |
         WS_GROUP | WS_TABSTOP,
     24, 46, 224, 66},
    {kEditFrame, WC_BUTTONW, u"ﾌｫﾝﾄの置き換え設定(&P)", WS_VISIBLE | BS_GROUPBOX, 15, 125, 240, 40},
    {kFaceLabel, WC_STATICW, u"TrueTypeﾌｫﾝﾄ", WS_VISIBLE | SS_LEFT, 24, 135, 62, 10},
    {kPrinterLabel, WC_STATICW, u"使用するﾌﾟﾘﾝﾀﾌｫﾝﾄ", WS_VISIBLE | SS_LEFT, 142, 134, 76, 9},
    {kSelectedFace, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 26, 148, 100, 8},
    {kPrinterCombo, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP,
     140, 145, 108, 100},
    {kRestoreDefaults, WC_BUTTONW, u"標準に戻す(&D)", WS_VISIBLE | BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 281,
     206, 53, 14},
    {kNoticeButton, WC_BUTTONW, nullptr, WS_VISIBLE | BS_OWNERDRAW, 1, 1, 1, 1},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"ﾌｫﾝﾄ", kFont, 9, 0, 0, 350, 230, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kFontPageTemplate, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

INT_PTR FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        InitFontPage(page, SheetPageContext(lParam));
        return TRUE;
    }
    case WM_DESTROY:
        FreeDialogBlock(page);
        return TRUE;
    case WM_DRAWITEM: {
        FONT_PAGE_BLOCK* block = BlockOf(page);
        if (block == nullptr || wParam != kNoticeButton) return FALSE;
        ShowDeferredResolution(page, block->context);
        return TRUE;
    }
    case WM_COMMAND:
        FontCommand(page, wParam);
        return TRUE;
    case WM_NOTIFY:
        return FontNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    default:
        return AnswerHelpMessage(page, message, lParam);
    }
}
