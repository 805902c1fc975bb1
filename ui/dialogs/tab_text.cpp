// The tab-text details dialog 2450: direction, position, face, style and
// size of an index tab's heading text, with a preview of the tab. Changes go
// straight into the context; Cancel puts back the values found at opening.
#include "settings/res_library.h"
#include "ui/dialogs/dialog_services.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

constexpr WORD kDirectionCombo = 2453;
constexpr WORD kPositionCombo = 2455;
constexpr WORD kFaceCombo = 2458;
constexpr WORD kStyleCombo = 2460;
constexpr WORD kSizeEdit = 2462;
constexpr WORD kSizeUpDown = 2463;
constexpr WORD kDefaults = 2464;
constexpr WORD kHelpButton = 2465;
constexpr WORD kPreview = 2466;
constexpr WCHAR kDefaultFace[] = u"ＭＳ Ｐゴシック";

struct TAB_TEXT_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    WORD direction;
    WORD position;
    WCHAR face[32];
    WORD style;
    SHORT size;
    BYTE validation; // 2 while OK validates
    WNDPROC previousSizeProc;
};

TAB_TEXT_BLOCK* Block(HWND dialog) {
    return static_cast<TAB_TEXT_BLOCK*>(GetDialogBlock(dialog));
}

DWORD& Mask(UI_CONTEXT* context) {
    return InterSheetDialogState(context)->tabTextDetailMask;
}

SHORT Value(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}

void ClampSize(RANGE_VALUE& size) {
    if (size.current < size.minimum) size.current = size.minimum;
    if (size.current > size.maximum) size.current = size.maximum;
}

void RedrawPreview(HWND dialog, UI_CONTEXT* context) {
    InvalidateRect(GetDlgItem(dialog, kPreview), &InterSheetDialogState(context)->tabPreview, FALSE);
}

int CALLBACK AddTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM combo) {
    if (type & TRUETYPE_FONTTYPE)
        SendMessageW(reinterpret_cast<HWND>(combo), CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(font->lfFaceName));
    return 1;
}

LRESULT CALLBACK SizeEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    TAB_TEXT_BLOCK* block = Block(dialog);
    if (block == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_CHAR && !IsEditControlKey(wParam)) {
        WCHAR text[8] = {};
        GetWindowTextW(edit, text, 8);
        const DWORD selection = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
        const bool nothingSelected = LOWORD(selection) == HIWORD(selection);
        bool refused = wParam < u'0' || wParam > u'9';
        if (wParam >= 32 && lstrlenW(text) > 2 && nothingSelected) refused = true;
        if (wParam == u'0' && text[0] == u'0' && LOWORD(selection) == 1) refused = true;
        if (refused) return RefuseKey();
    }
    if (FocusLeavesForCheck(dialog, message, wParam, block->validation) && ValidateTabTextSize(dialog) == 0)
        return 0;
    return CallWindowProcW(block->previousSizeProc, edit, message, wParam, lParam);
}

void Close(HWND dialog, TAB_TEXT_BLOCK* block, int result) {
    RestoreEditProc(dialog, kSizeEdit, block->previousSizeProc);
    EndBlockDialog(dialog, result);
}

void Init(HWND dialog, UI_CONTEXT* context) {
    auto* block = StartDialogBlock<TAB_TEXT_BLOCK>(dialog, context);
    if (block == nullptr) return;
    const RANGE_VALUE& size = context->TabTextFontSize;
    SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(dialog, kSizeEdit)), 0);
    SendDlgItemMessageW(dialog, kSizeUpDown, UDM_SETRANGE, 0, MAKELONG(size.maximum, size.minimum));
    SendDlgItemMessageW(dialog, kSizeEdit, EM_LIMITTEXT, 2, 0);
    Mask(context) = 31;
    HDC dc = GetDC(dialog);
    EnumFontFamiliesW(dc, nullptr, AddTrueTypeFace, reinterpret_cast<LPARAM>(GetDlgItem(dialog, kFaceCombo)));
    ReleaseDC(dialog, dc);
    RefreshTabTextDetails(dialog);
    block->direction = static_cast<WORD>(Value(context->lpTabTextOrient));
    block->position = static_cast<WORD>(Value(context->lpTabTextAlign));
    lstrcpynW(block->face, context->TabTextFontName, 32);
    block->style = static_cast<WORD>(Value(context->lpTabTextFontStyle));
    block->size = context->TabTextFontSize.current;
    block->previousSizeProc = SubclassEdit(dialog, kSizeEdit, SizeEditProc);
    RedrawPreview(dialog, context);
}

OPTION_LIST* ListOf(UI_CONTEXT* context, WORD control) {
    switch (control) {
    case kDirectionCombo:
        return context->lpTabTextOrient;
    case kPositionCombo:
        return context->lpTabTextAlign;
    default:
        return context->lpTabTextFontStyle;
    }
}

void Command(HWND dialog, WORD control, WORD notification) {
    auto* block = EnterDialogCommand<TAB_TEXT_BLOCK>(dialog, control, kInsertSheetDialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kDirectionCombo:
    case kPositionCombo:
    case kStyleCombo: {
        if (notification != CBN_SELCHANGE) return;
        OPTION_LIST* list = ListOf(context, control);
        if (!TakeComboSelection(dialog, control, list)) return;
        MarkTabTextDetailChanged(dialog, control, list->current);
        RedrawPreview(dialog, context);
        return;
    }
    case kFaceCombo: {
        if (notification != CBN_SELCHANGE) return;
        HWND combo = GetDlgItem(dialog, kFaceCombo);
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        WCHAR face[LF_FACESIZE + 1] = {};
        if (selected != CB_ERR) SendMessageW(combo, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(face));
        lstrcpynW(context->TabTextFontName, face, 32);
        MarkTabTextDetailChanged(dialog, kFaceCombo, 0);
        RedrawPreview(dialog, context);
        return;
    }
    case kSizeEdit: {
        if (notification != EN_CHANGE) return;
        RANGE_VALUE& size = context->TabTextFontSize;
        BOOL translated = FALSE;
        int number = static_cast<int>(GetDlgItemInt(dialog, kSizeEdit, &translated, FALSE));
        if (number == size.current) return;
        if (number > size.maximum) {
            number = size.maximum;
            size.current = static_cast<SHORT>(number);
            SetDlgItemInt(dialog, kSizeEdit, static_cast<UINT>(number), FALSE);
            HWND edit = GetDlgItem(dialog, kSizeEdit);
            SetFocus(edit);
            SendMessageW(edit, EM_SETSEL, 0, 8);
        }
        size.current = static_cast<SHORT>(number);
        RedrawPreview(dialog, context);
        return;
    }
    case kDefaults:
        Mask(context) = 31;
        SetOptionValue(context->lpTabTextOrient,
                       context->lpTabTextOrient ? context->lpTabTextOrient->defaultValue : 0);
        SetOptionValue(context->lpTabTextAlign,
                       context->lpTabTextAlign ? context->lpTabTextAlign->defaultValue : 0);
        SetOptionValue(context->lpTabTextFontStyle,
                       context->lpTabTextFontStyle ? context->lpTabTextFontStyle->defaultValue : 0);
        context->TabTextFontSize.current = context->TabTextFontSize.defaultValue;
        lstrcpynW(context->TabTextFontName, kDefaultFace, 32);
        RedrawPreview(dialog, context);
        RefreshTabTextDetails(dialog);
        return;
    case kHelpButton:
        ShowHelpTopic(dialog, 3111);
        return;
    case IDOK: {
        block->validation = 2;
        const int valid = ValidateTabTextSize(dialog);
        block->validation = 0;
        if (valid != 0) Close(dialog, block, IDOK);
        return;
    }
    case IDCANCEL:
        SetOptionValue(context->lpTabTextOrient, static_cast<SHORT>(block->direction));
        SetOptionValue(context->lpTabTextAlign, static_cast<SHORT>(block->position));
        lstrcpynW(context->TabTextFontName, block->face, 32);
        SetOptionValue(context->lpTabTextFontStyle, static_cast<SHORT>(block->style));
        context->TabTextFontSize.current = block->size;
        Close(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
const W32_DIALOG_ITEM kItems[] = {
    {2451, WC_BUTTONW, u"見出し文字", WS_VISIBLE | BS_GROUPBOX, 7, 7, 160, 50},
    {2452, WC_STATICW, u"方向(&O)", WS_VISIBLE | SS_LEFT, 14, 21, 50, 10},
    {kDirectionCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 19, 90,
     80},
    {2454, WC_STATICW, u"位置(&A)", WS_VISIBLE | SS_LEFT, 14, 39, 50, 10},
    {kPositionCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 37, 90,
     80},
    {2456, WC_BUTTONW, u"ﾌｫﾝﾄ設定", WS_VISIBLE | BS_GROUPBOX, 7, 62, 160, 68},
    {2457, WC_STATICW, u"書体名(&F)", WS_VISIBLE | SS_LEFT, 14, 76, 50, 10},
    {kFaceCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 74, 90, 80},
    {2459, WC_STATICW, u"ｽﾀｲﾙ(&Y)", WS_VISIBLE | SS_LEFT, 14, 94, 50, 10},
    {kStyleCombo, WC_COMBOBOXW, u"", WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 92, 90, 80},
    {2461, WC_STATICW, u"ｻｲｽﾞ(&S)", WS_VISIBLE | SS_LEFT, 14, 112, 50, 10},
    {kSizeEdit, WC_EDITW, u"", WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 110, 30, 12},
    {kSizeUpDown, UPDOWN_CLASSW, u"", WS_VISIBLE | 0x0004 | 0x0020 | 0x0080, 100, 110, 10, 12},
    {kPreview, WC_BUTTONW, u"", WS_VISIBLE | BS_OWNERDRAW, 174, 7, 100, 123},
    {kDefaults, WC_BUTTONW, u"初期値に戻す(&D)", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 7, 136, 70, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 281, 7, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 281, 24, 50, 14},
    {kHelpButton, WC_BUTTONW, u"ﾍﾙﾌﾟ", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 281, 41, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"見出し文字の詳細", kFont, 9, 0, 0, 338, 157, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kTabTextDetailDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace

namespace {

void DrawItem(HWND dialog, WPARAM id, const DRAWITEMSTRUCT* item) {
    TAB_TEXT_BLOCK* block = Block(dialog);
    if (block != nullptr && id == kPreview) DrawTabPreview(dialog, item, block->context, kPreview);
}

} // namespace

INT_PTR CALLBACK TabTextDetailDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return RunSheetDialog(hwnd, message, wParam, lParam, {Init, Command, DrawItem});
}

LONG MarkTabTextDetailChanged(HWND hwnd, WORD control, SHORT) {
    TAB_TEXT_BLOCK* block = Block(hwnd);
    if (block == nullptr) return 0;
    DWORD bit = 0;
    switch (control) {
    case kDirectionCombo:
        bit = 1;
        break;
    case kPositionCombo:
        bit = 2;
        break;
    case kFaceCombo:
        bit = 4;
        break;
    case kStyleCombo:
        bit = 8;
        break;
    case kSizeEdit:
        bit = 16;
        break;
    default:
        break;
    }
    Mask(block->context) = bit;
    if (bit != 0) RefreshTabTextDetails(hwnd);
    return 0;
}

void RefreshTabTextDetails(HWND hwnd) {
    TAB_TEXT_BLOCK* block = Block(hwnd);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    DWORD& mask = Mask(context);
    if (TakeBit(mask, 1)) {
        RefillOptionCombo(hwnd, kDirectionCombo, context->lpTabTextOrient, context);
    }
    if (TakeBit(mask, 2)) {
        RefillOptionCombo(hwnd, kPositionCombo, context->lpTabTextAlign, context);
    }
    if (TakeBit(mask, 8)) {
        RefillOptionCombo(hwnd, kStyleCombo, context->lpTabTextFontStyle, context);
    }
    if (TakeBit(mask, 4)) {
        HWND combo = GetDlgItem(hwnd, kFaceCombo);
        LRESULT row = SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(context->TabTextFontName));
        if (row == CB_ERR)
            row = SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(kDefaultFace));
        if (row == CB_ERR) row = SendMessageW(combo, CB_SETCURSEL, 0, 0);
        WCHAR face[LF_FACESIZE + 1] = {};
        if (row != CB_ERR && SendMessageW(combo, CB_GETLBTEXT, row, reinterpret_cast<LPARAM>(face)) != CB_ERR)
            lstrcpynW(context->TabTextFontName, face, 32);
    }
    if (TakeBit(mask, 16)) {
        ClampSize(context->TabTextFontSize);
        SetDlgItemInt(hwnd, kSizeEdit, static_cast<UINT>(context->TabTextFontSize.current), FALSE);
    }
}

int ValidateTabTextSize(HWND hwnd) {
    TAB_TEXT_BLOCK* block = Block(hwnd);
    if (block == nullptr) return 1;
    RANGE_VALUE& size = block->context->TabTextFontSize;
    HWND edit = GetDlgItem(hwnd, kSizeEdit);
    WCHAR text[8] = {};
    GetWindowTextW(edit, text, 4);
    const int length = lstrlenW(text);
    bool valid = length == 1 || length == 2;
    int value = 0;
    for (int i = 0; valid && i < length; ++i) {
        valid = text[i] >= u'0' && text[i] <= u'9';
        value = value * 10 + (text[i] - u'0');
    }
    if (valid && value >= size.minimum && value <= size.maximum) return 1;
    WCHAR message[512] = {};
    wsprintfW(message, GetResString(21014), GetResString(28504), int(size.minimum), int(size.maximum));
    MessageBoxW(hwnd, message, GetResString(28550), MB_ICONWARNING);
    size.current = valid && value >= size.minimum && value > size.maximum ? size.maximum : size.minimum;
    SetDlgItemInt(hwnd, kSizeEdit, static_cast<UINT>(size.current), FALSE);
    FocusAndSelectEdit(hwnd, edit);
    return 0;
}
