// The user paper sizes dialog 2200: the ten named user sizes of the context's
// user-paper block (name, width and length in millimetres or inches) and the
// choice of the one the document size (mode 1) or the output paper (mode 0)
// uses. The Setup page opens it on a duplicate of its context, so every edit
// reaches the sheet only with OK. Sizes are checked against the limits of
// the selected paper source; the sizes are printer data, so only a
// printing-defaults sheet whose user may change them edits them.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/user_papers.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/dialog_lists.h"
#include "ui/dialogs/user_paper_internal.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pictures/pictures.h"

#include <algorithm>

namespace {

enum : WORD {
    kSizeList = 2201,
    kSizeLabel = 2202,
    kSizeGroup = 2203,
    kWidthEdit = 2204,
    kWidthSpin = 2205,
    kLengthEdit = 2207,
    kLengthSpin = 2208,
    kLengthLabel = 2209,
    kLengthRange = 2210,
    kWidthRange = 2211,
    kSourceNote = 2212,
    kPicture = 2213,
    kNameEdit = 2215,
    kUnitGroup = 2217,
    kMillimetres = 2218,
    kInches = 2219,
};

// Update mask bits.
constexpr DWORD kMaskList = 0x01;
constexpr DWORD kMaskName = 0x02;
constexpr DWORD kMaskWidth = 0x04;
constexpr DWORD kMaskLength = 0x08;
constexpr DWORD kMaskUnit = 0x100;
constexpr DWORD kMaskWidthSpin = 0x200;
constexpr DWORD kMaskLengthSpin = 0x400;

constexpr int kNameChars = 260;

struct USERPAPER_RECORD {
    UI_CONTEXT* context;
    WNDPROC nameProc;
    WNDPROC widthProc;
    WNDPROC lengthProc;
    SHORT* numbers; // size number of each list position
    WCHAR name[kNameChars];
    LONG minWidth; // millimetres
    LONG maxWidth;
    LONG minLength;
    LONG maxLength;
    HGLOBAL picture;
    BYTE validating; // 2 while OK checks
};

USERPAPER_RECORD* Record(HWND dialog) {
    return static_cast<USERPAPER_RECORD*>(GetDialogBlock(dialog));
}

DETAIL_DIALOG_FIELDS& Working(UI_CONTEXT* context) {
    return context->DetailDialogs;
}

// The index 0..9 of the selected size.
int SelectedIndex(UI_CONTEXT* context) {
    const OPTION_LIST* numbers = Working(context).userPaperNumbers;
    const int number = numbers != nullptr ? numbers->current : 1;
    return std::clamp(number, 1, USER_PAPER_COUNT) - 1;
}

int Unit(UI_CONTEXT* context) {
    return Working(context).userPaperUnit == 2 ? 2 : 1;
}

void FormatSize(LPWSTR text, int unit, LONG value) {
    if (unit == 1)
        wsprintfW(text, u"%ldmm", value);
    else
        wsprintfW(text, u"%ld.%03ldinch", value / 1000, value % 1000);
}

// The selected size into the working set, in its own unit.
void LoadSelectedUserSize(HWND dialog, USERPAPER_RECORD* record) {
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    const int n = SelectedIndex(context);
    const int stored = GetUserPaperUnit(context, n);
    w.userPaperUnit = SHORT(stored == 2 ? 2 : 1);
    const int unit = Unit(context);
    w.userPaperWidth.minimum = SHORT(ConvertLimitToUnit(unit, DWORD(record->minWidth)));
    w.userPaperWidth.maximum = SHORT(ConvertLimitToUnit(unit, DWORD(record->maxWidth)));
    w.userPaperLength.minimum = SHORT(ConvertLimitToUnit(unit, DWORD(record->minLength)));
    w.userPaperLength.maximum = SHORT(ConvertLimitToUnit(unit, DWORD(record->maxLength)));
    w.userPaperWidth.current =
        SHORT(ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, n, kUserPaperWidthKey))));
    w.userPaperLength.current =
        SHORT(ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, n, kUserPaperLengthKey))));
    SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, USER_PAPER_NAME_CHARS - 1, 0);
    SendDlgItemMessageW(dialog, kWidthSpin, UDM_SETRANGE, 0,
                        MAKELONG(WORD(w.userPaperWidth.maximum), WORD(w.userPaperWidth.minimum)));
    SendDlgItemMessageW(dialog, kLengthSpin, UDM_SETRANGE, 0,
                        MAKELONG(WORD(w.userPaperLength.maximum), WORD(w.userPaperLength.minimum)));
    SendDlgItemMessageW(dialog, kWidthEdit, EM_LIMITTEXT, WPARAM(GetSizeEditLimit(unit)), 0);
    SendDlgItemMessageW(dialog, kLengthEdit, EM_LIMITTEXT, WPARAM(GetSizeEditLimit(unit)), 0);
    GetUserPaperName(context, n, record->name);
}

void FillUserPaperList(HWND dialog, USERPAPER_RECORD* record) {
    UI_CONTEXT* context = record->context;
    OPTION_LIST* list = Working(context).userPaperNumbers;
    HWND combo = GetDlgItem(dialog, kSizeList);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    if (list == nullptr) return;
    int selection = -1, fallback = 0;
    for (WORD i = 0; i < list->count; ++i) {
        OPTION_ITEM& item = list->items[i];
        item.state = OPTION_STATE_SELECTABLE;
        item.index = i;
        record->numbers[i] = item.value;
        FormatUserPaperName(context, i + 1, item.name, OPTION_NAME_CHARS, 2);
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.name));
        if (item.value == list->current && selection < 0) selection = i;
        if (item.value == list->defaultValue) fallback = i;
    }
    if (selection < 0 && list->count > 0) {
        selection = fallback;
        list->current = list->items[fallback].value;
    }
    SendMessageW(combo, CB_SETCURSEL, WPARAM(selection), 0);
}

void RefreshUserPaperControls(HWND dialog, USERPAPER_RECORD* record) {
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    DWORD& mask = w.userPaperMask;
    WCHAR text[64];
    if (TakeBit(mask, kMaskWidthSpin)) {
        SendDlgItemMessageW(dialog, kWidthSpin, UDM_SETPOS, 0, MAKELONG(WORD(w.userPaperWidth.current), 0));
    }
    if (TakeBit(mask, kMaskLengthSpin)) {
        SendDlgItemMessageW(dialog, kLengthSpin, UDM_SETPOS, 0, MAKELONG(WORD(w.userPaperLength.current), 0));
    }
    if (TakeBit(mask, kMaskName)) {
        WCHAR name[USER_PAPER_NAME_CHARS + 1] = {};
        GetUserPaperName(context, SelectedIndex(context), name);
        SetDlgItemTextW(dialog, kNameEdit, name);
    }
    if (TakeBit(mask, kMaskWidth)) {
        FormatSize(text, Unit(context), w.userPaperWidth.current);
        SetDlgItemTextW(dialog, kWidthEdit, text);
    }
    if (TakeBit(mask, kMaskLength)) {
        FormatSize(text, Unit(context), w.userPaperLength.current);
        SetDlgItemTextW(dialog, kLengthEdit, text);
    }
    if (TakeBit(mask, kMaskList)) {
        FillUserPaperList(dialog, record);
    }
    if (TakeBit(mask, kMaskUnit)) {
        const bool inches = Unit(context) == 2;
        CheckRadioPair(dialog, kMillimetres, kInches, inches);
    }
}

void Mark(HWND dialog, USERPAPER_RECORD* record, DWORD bits) {
    Working(record->context).userPaperMask |= bits;
    RefreshUserPaperControls(dialog, record);
}

void Warn(HWND dialog, UINT textId, WORD edit) {
    MessageBoxW(dialog, GetResString(textId), GetResString(21008), MB_ICONWARNING);
    FocusAndSelectEdit(dialog, GetDlgItem(dialog, edit));
}

// Width or length within its limits; else the warning, the value shown again
// and the focus back in the edit. 1 when it passes.
int CheckSize(HWND dialog, USERPAPER_RECORD* record, bool width) {
    UI_CONTEXT* context = record->context;
    const RANGE_VALUE& value = width ? Working(context).userPaperWidth : Working(context).userPaperLength;
    if (value.minimum <= value.current && value.current <= value.maximum) return 1;
    WORD count = 0;
    const bool severalSources = IsTrayUsableWithUserSize(context, &count) != 0 && count > 1;
    WCHAR text[64];
    FormatSize(text, Unit(context), value.current);
    const WORD edit = width ? kWidthEdit : kLengthEdit;
    SetDlgItemTextW(dialog, edit, text);
    Warn(dialog, severalSources ? 25001 : 25002, edit);
    return 0;
}

int CheckName(HWND dialog, USERPAPER_RECORD* record) {
    UI_CONTEXT* context = record->context;
    const int n = SelectedIndex(context);
    WCHAR name[USER_PAPER_NAME_CHARS + 1] = {}, other[USER_PAPER_NAME_CHARS + 1] = {};
    GetUserPaperName(context, n, name);
    if (name[0] == 0) {
        Warn(dialog, 25003, kNameEdit);
        return 0;
    }
    for (int i = 0; i < USER_PAPER_COUNT; ++i) {
        if (i == n) continue;
        other[0] = 0;
        GetUserPaperName(context, i, other);
        if (lstrcmpW(name, other) == 0) {
            Warn(dialog, 25004, kNameEdit);
            return 0;
        }
    }
    return 1;
}

// 1 when the decimal key may go in at the caret of the text (the selection
// already taken out): one point, at most three digits behind it.
bool IsDecimalKeyAllowed(const WCHAR* text, int caret, WCHAR key) {
    const WCHAR* point = nullptr;
    for (const WCHAR* p = text; *p; ++p)
        if (*p == u'.') point = p;
    if (key == u'.') return point == nullptr;
    if (point == nullptr || caret <= point - text) return true;
    int after = 0;
    for (const WCHAR* p = point + 1; *p >= u'0' && *p <= u'9'; ++p)
        ++after;
    return after < 3;
}

bool SizeKeyAllowed(HWND edit, UI_CONTEXT* context, WCHAR key) {
    if (IsEditControlKey(key)) return true;
    const int unit = Unit(context);
    WCHAR text[40] = {};
    GetWindowTextW(edit, text, 40);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = lstrlenW(text);
    if (start > end) std::swap(start, end);
    if (length > GetSizeEditLimit(unit) && start == end && key >= 0x20) return false;
    // The text as it stands once the selection is replaced.
    WCHAR rest[40] = {};
    lstrcpynW(rest, text, int(std::min<DWORD>(start, 39)) + 1);
    lstrcatW(rest, text + std::min<DWORD>(end, DWORD(length)));
    const int caret = int(start);
    if (key == u'0' && caret == 1 && rest[0] == u'0') return false;
    if ((key == u'0' || key == u'.') && caret == 0) return false;
    if (caret > 0) {
        const WCHAR before = rest[caret - 1];
        if (before == u'i' || before == u'n' || before == u'c' || before == u'h' || before == u'm')
            return false;
    }
    const bool digit = key >= u'0' && key <= u'9';
    if (unit == 1) return digit;
    if (!digit && key != u'.') return false;
    return IsDecimalKeyAllowed(rest, caret, key);
}

LRESULT CALLBACK UserPaperEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    USERPAPER_RECORD* record = Record(dialog);
    if (record == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    const int id = GetDlgCtrlID(edit);
    WNDPROC previous = id == kNameEdit    ? record->nameProc
                       : id == kWidthEdit ? record->widthProc
                                          : record->lengthProc;
    if (message == WM_CHAR && id != kNameEdit && !SizeKeyAllowed(edit, record->context, WCHAR(wParam)))
        return RefuseKey();
    if (FocusLeavesForCheck(dialog, message, wParam, record->validating)) {
        const int passed =
            id == kNameEdit ? CheckName(dialog, record) : CheckSize(dialog, record, id == kWidthEdit);
        if (passed == 0) return 0;
    }
    return CallWindowProcW(previous, edit, message, wParam, lParam);
}

void InitUserPaperDialog(HWND dialog, UI_CONTEXT* context) {
    for (WORD id : {kLengthRange, kWidthRange, kSourceNote, kPicture})
        ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
    if (context == nullptr) return;
    auto* record = static_cast<USERPAPER_RECORD*>(AllocDialogBlock(dialog, sizeof(USERPAPER_RECORD)));
    if (record == nullptr) {
        EndDialogWithoutMemory(dialog);
        return;
    }
    DETAIL_DIALOG_FIELDS& w = Working(context);
    const bool document = w.userPaperMode == 1;
    w.userPaperNumbers = document ? context->lpUDPaperType : context->lpUDMediaType;
    const WORD count = w.userPaperNumbers != nullptr ? w.userPaperNumbers->count : 0;
    record->numbers = AllocRowValues(count);
    if (record->numbers == nullptr) {
        FreeDialogBlock(dialog);
        EndDialogWithoutMemory(dialog);
        return;
    }
    record->context = context;
    w.userPaperWidth = document ? context->UDPaperWidth : context->UDMediaWidth;
    w.userPaperLength = document ? context->UDPaperLength : context->UDMediaLength;
    const VALUE_LIST* unit = document ? context->lpUDPaperUnit : context->lpUDMediaUnit;
    w.userPaperUnit = unit != nullptr ? unit->current : 1;
    HMODULE module = LoadResLibrary();
    record->picture =
        CreatePictureBox(module, dialog, GetDlgItem(dialog, kPicture), 10216, 10217, 0, 0, 0, 0);
    FreeResLibrary();
    record->validating = 0;

    MARGIN_RECORD limits{};
    GetUserPaperLimits(context, &limits);
    record->minWidth = limits.minWidth;
    record->maxWidth = limits.maxWidth;
    record->minLength = limits.minLength;
    record->maxLength = limits.maxLength;

    LoadSelectedUserSize(dialog, record);
    w.userPaperMask = 0x70F;
    RefreshUserPaperControls(dialog, record);

    record->nameProc = SubclassEdit(dialog, kNameEdit, &UserPaperEditProc);
    record->widthProc = SubclassEdit(dialog, kWidthEdit, &UserPaperEditProc);
    record->lengthProc = SubclassEdit(dialog, kLengthEdit, &UserPaperEditProc);

    if (context->bMayEdit == 0)
        DisableControls(dialog, {kSizeList, kSizeLabel, kSizeGroup, kNameEdit, kWidthEdit, kWidthSpin, 2206,
                                 kLengthEdit, kLengthSpin, kLengthLabel, kWidthRange, kLengthRange,
                                 kSourceNote, kUnitGroup, kMillimetres, kInches});
    // DisableUserPaperEditing: the sizes are printer data.
    if (IsPrinterDataEditable(context) == 0)
        DisableControls(dialog,
                        {kNameEdit, kWidthEdit, kWidthSpin, kLengthEdit, kLengthSpin, kMillimetres, kInches});
}

void CloseUserPaperDialog(HWND dialog, USERPAPER_RECORD* record, int result) {
    RestoreEditProc(dialog, kNameEdit, record->nameProc);
    RestoreEditProc(dialog, kWidthEdit, record->widthProc);
    RestoreEditProc(dialog, kLengthEdit, record->lengthProc);
    if (record->picture) FreePictureBox(record->picture);
    FreeRowValues(record->numbers);
    Working(record->context).userPaperNumbers = nullptr;
    EndBlockDialog(dialog, result);
}

// OK: the working set into the set of the dialog's mode (and into the other
// set when it uses the same size), the paper table brought up to date.
void StoreWorkingSet(USERPAPER_RECORD* record) {
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    const int n = SelectedIndex(context);
    // Tenths of a millimetre of the stored size.
    w.userPaperWidth.current =
        SHORT(DWORD(GetUserPaperDimension(context, n, kUserPaperWidthKey)) * 1000 / 3937);
    w.userPaperLength.current =
        SHORT(DWORD(GetUserPaperDimension(context, n, kUserPaperLengthKey)) * 1000 / 3937);
    const bool document = w.userPaperMode == 1;
    const SHORT number = w.userPaperNumbers != nullptr ? w.userPaperNumbers->current : SHORT(n + 1);
    const auto store = [&](bool toDocument) {
        (toDocument ? context->UDPaperWidth : context->UDMediaWidth) = w.userPaperWidth;
        (toDocument ? context->UDPaperLength : context->UDMediaLength) = w.userPaperLength;
        if (VALUE_LIST* unit = toDocument ? context->lpUDPaperUnit : context->lpUDMediaUnit)
            unit->current = w.userPaperUnit;
        if (OPTION_LIST* list = toDocument ? context->lpUDPaperType : context->lpUDMediaType)
            list->current = number;
    };
    store(document);
    OPTION_LIST* other = document ? context->lpUDMediaType : context->lpUDPaperType;
    if (other != nullptr && other->current == number) store(!document);
    LoadUserPaperSizes(context);
}

// A size edit's EN_CHANGE: a value above the limit is replaced by the limit.
void SizeEditChanged(HWND dialog, USERPAPER_RECORD* record, bool width) {
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    RANGE_VALUE& value = width ? w.userPaperWidth : w.userPaperLength;
    WCHAR text[40] = {};
    GetDlgItemTextW(dialog, width ? kWidthEdit : kLengthEdit, text, 40);
    const int unit = Unit(context);
    DWORD v = ParseThousandths(text);
    if (unit == 1) v /= 1000;
    if (LONG(v) == value.current) return;
    DWORD marks = (width ? kMaskWidthSpin : kMaskLengthSpin) | kMaskList;
    if (LONG(v) > value.maximum) {
        v = DWORD(std::max<SHORT>(value.maximum, 0));
        marks |= width ? kMaskWidth : kMaskLength;
    }
    value.current = SHORT(v);
    SetUserPaperDimension(context, SelectedIndex(context), width ? kUserPaperWidthKey : kUserPaperLengthKey,
                          LONG(ConvertUnitToStored(unit, v)));
    Mark(dialog, record, marks);
}

void UserPaperCommand(HWND dialog, WORD control, WORD code) {
    USERPAPER_RECORD* record = Record(dialog);
    if (DialogBlockMissing(dialog, record, control)) return;
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    constexpr DWORD kAfterLoad =
        kMaskList | kMaskName | kMaskWidth | kMaskLength | kMaskWidthSpin | kMaskLengthSpin | kMaskUnit;
    switch (control) {
    case kSizeList: {
        if (code != CBN_SELCHANGE || w.userPaperNumbers == nullptr) return;
        const LRESULT at = SendDlgItemMessageW(dialog, kSizeList, CB_GETCURSEL, 0, 0);
        if (at < 0 || at >= w.userPaperNumbers->count) return;
        w.userPaperNumbers->currentIndex = WORD(at);
        w.userPaperNumbers->current = record->numbers[at];
        LoadSelectedUserSize(dialog, record);
        Mark(dialog, record, kAfterLoad);
        InvalidateRect(dialog, nullptr, FALSE);
        return;
    }
    case kMillimetres:
    case kInches: {
        const int unit = control == kMillimetres ? 1 : 2;
        if (code != BN_CLICKED || unit == Unit(context)) return;
        SetUserPaperUnit(context, SelectedIndex(context), unit);
        LoadSelectedUserSize(dialog, record);
        Mark(dialog, record, kAfterLoad & ~kMaskName);
        InvalidateRect(dialog, nullptr, FALSE);
        return;
    }
    case kNameEdit: {
        if (code != EN_CHANGE) return;
        WCHAR text[kNameChars] = {};
        GetDlgItemTextW(dialog, kNameEdit, text, kNameChars);
        if (lstrcmpW(text, record->name) == 0) return;
        SetUserPaperName(context, SelectedIndex(context), text);
        lstrcpyW(record->name, text);
        Mark(dialog, record, kMaskList);
        return;
    }
    case kWidthEdit:
    case kLengthEdit:
        if (code == EN_CHANGE) SizeEditChanged(dialog, record, control == kWidthEdit);
        return;
    case IDOK:
        record->validating = 2;
        if (CheckSize(dialog, record, true) == 0 || CheckSize(dialog, record, false) == 0 ||
            CheckName(dialog, record) == 0) {
            record->validating = 0;
            return;
        }
        StoreWorkingSet(record);
        CloseUserPaperDialog(dialog, record, IDOK);
        return;
    case IDCANCEL:
        CloseUserPaperDialog(dialog, record, IDCANCEL);
        return;
    default:
        return;
    }
}

void SpinMoved(HWND dialog, HWND spin) {
    USERPAPER_RECORD* record = Record(dialog);
    if (record == nullptr) return;
    const int id = GetDlgCtrlID(spin);
    if (id != kWidthSpin && id != kLengthSpin) return;
    UI_CONTEXT* context = record->context;
    const bool width = id == kWidthSpin;
    const SHORT position = SHORT(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)));
    (width ? Working(context).userPaperWidth : Working(context).userPaperLength).current = position;
    SetUserPaperDimension(context, SelectedIndex(context), width ? kUserPaperWidthKey : kUserPaperLengthKey,
                          LONG(ConvertUnitToStored(Unit(context), DWORD(std::max<SHORT>(position, 0)))));
    Mark(dialog, record, (width ? kMaskWidth | kMaskWidthSpin : kMaskLength | kMaskLengthSpin) | kMaskList);
}

void DrawFrameText(HWND dialog, HDC dc, WORD frame, LPCWSTR text, int height) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, frame), &r);
    RectScreenToClient(dialog, &r);
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpyW(font.lfFaceName, u"ＭＳ Ｐゴシック");
    HFONT made = CreateFontIndirectW(&font);
    HGDIOBJ old = made ? SelectObject(dc, made) : nullptr;
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
    const int y = r.top + ((r.bottom - r.top) - extent.cy) / 2;
    ExtTextOutW(dc, r.left, y, ETO_CLIPPED, &r, text, UINT(lstrlenW(text)), nullptr);
    if (old) SelectObject(dc, old);
    if (made) DeleteObject(made);
}

void PaintUserPaperDialog(HWND dialog) {
    USERPAPER_RECORD* record = Record(dialog);
    if (record == nullptr) return;
    UI_CONTEXT* context = record->context;
    DETAIL_DIALOG_FIELDS& w = Working(context);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (record->picture != nullptr) {
        if (auto* box = static_cast<PICTURE_BOX*>(GlobalLock(record->picture))) {
            LOGFONTW font{};
            font.lfHeight = 12;
            font.lfWeight = 400;
            font.lfCharSet = SHIFTJIS_CHARSET;
            lstrcpyW(font.lfFaceName, u"ＭＳ Ｐゴシック");
            const LPCWSTR label = GetResString(21590);
            HDC measure = CreateCompatibleDC(dc);
            HFONT made = CreateFontIndirectW(&font);
            HGDIOBJ old = measure && made ? SelectObject(measure, made) : nullptr;
            SIZE extent{};
            if (measure) GetTextExtentPoint32W(measure, label, lstrlenW(label), &extent);
            if (old) SelectObject(measure, old);
            if (made) DeleteObject(made);
            if (measure) DeleteDC(measure);
            const int x = ((box->right - box->left) - extent.cx) / 2;
            const int y = (box->bottom - box->top) * 2 / 3;
            DrawPictureBoxWithText(box, dc, nullptr, 21590, lstrlenW(label), x, y, &font);
            GlobalUnlock(record->picture);
        }
    }
    if (IsTrayUsableWithUserSize(context, nullptr) != 0) {
        MARGIN_RECORD limits{};
        GetUserPaperLimits(context, &limits);
        WCHAR note[1024];
        FormatResText(note, 25005, GetResString(UINT(limits.nameId)));
        DrawFrameText(dialog, dc, kSourceNote, note, 15);
    }
    WCHAR text[128];
    const RANGE_VALUE ranges[2] = {w.userPaperWidth, w.userPaperLength};
    const WORD frames[2] = {kWidthRange, kLengthRange};
    for (int i = 0; i < 2; ++i) {
        const LONG lo = ranges[i].minimum, hi = ranges[i].maximum;
        if (Unit(context) == 1)
            wsprintfW(text, u"( %d - %dmm )", lo, hi);
        else
            wsprintfW(text, u"( %d.%03d - %d.%03dinch )", lo / 1000, lo % 1000, hi / 1000, hi % 1000);
        DrawFrameText(dialog, dc, frames[i], text, 12);
    }
    EndPaint(dialog, &paint);
}

} // namespace

INT_PTR UserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        UseDetailDialogTemplates();
        InitUserPaperDialog(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return 1;
    case WM_COMMAND:
        UserPaperCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_VSCROLL:
        SpinMoved(dialog, reinterpret_cast<HWND>(lParam));
        return 1;
    case WM_PAINT:
        PaintUserPaperDialog(dialog);
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
