// The binding margin dialog 2300: binding position, front and back margin in
// whole millimetres, the same-value switch and the shift mode, on the sheet's
// own UI_CONTEXT. Cancel puts the five settings back. The limits that
// automatic reduction leaves (ComputeGutterLimits) are shown beside the boxes;
// margins that no longer fit are cut and reported once, when the dialog is
// first drawn.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/dialog_lists.h"
#include "ui/dialogs/gutter_controls.h"
#include "ui/dialogs/neighbour_services.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pictures/pictures.h"

#include <algorithm>

namespace {

using namespace gutter;

constexpr SHORT kDetailsRow = 10;

// Limit flags of ComputeGutterLimits.
constexpr DWORD kFrontLimited = 0x01;
constexpr DWORD kBackLimited = 0x04;
constexpr DWORD kFrontCollapsed = 0x10;
constexpr DWORD kBackCollapsed = 0x20;
constexpr DWORD kFrontClamped = 0x100;
constexpr DWORD kBackClamped = 0x200;
constexpr DWORD kBackEqualised = 0x400;
constexpr DWORD kZoomAbove = 0x1000;
constexpr DWORD kZoomBelow = 0x2000;

struct GUTTER_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    SHORT* rowValues; // one value per binding-position row
    SHORT frontMaximum;
    SHORT frontMinimum;
    SHORT backMaximum;
    SHORT backMinimum;
    LONG frontAdjusted;
    LONG backAdjusted;
    LONG shiftForced;
    BYTE savedMode;
    SHORT savedPosition;
    BYTE savedEqual;
    SHORT savedFront;
    SHORT savedBack;
    SHORT* rowValuesAgain;
    WNDPROC frontProc;
    WNDPROC backProc;
    BYTE checking; // 2 while OK checks the boxes
};

GUTTER_BLOCK* Block(HWND dialog) {
    return static_cast<GUTTER_BLOCK*>(GetDialogBlock(dialog));
}

DWORD& Mask(UI_CONTEXT* context) {
    return context->DetailDialogs.gutterMask;
}

bool BindingInEffect(const UI_CONTEXT* c) {
    return (c->BindMargin_Check.current == 1 && c->Layout_Check2.current == 1) ||
           (c->POD_BindMargin_Check.current == 1 && c->POD_Check.current == 1);
}

void Repaint(HWND dialog) {
    InvalidateRect(dialog, nullptr, FALSE);
    DrawGutterPreview(dialog);
}

// The box's text as a number: 0 for an empty text, digits only up to the
// first other character.
UINT BoxNumber(HWND dialog, WORD box) {
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, box, text, 5);
    UINT value = 0;
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + UINT(*p - u'0');
    return value;
}

void CopyFrontToBack(HWND dialog, UI_CONTEXT* context) {
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, kFrontBox, text, 5);
    SetDlgItemTextW(dialog, kBackBox, text);
    context->bMargin.current = SHORT(BoxNumber(dialog, kFrontBox));
}

void FillPositionCombo(HWND dialog, GUTTER_BLOCK* block) {
    UI_CONTEXT* context = block->context;
    FillOptionCombo(GetDlgItem(dialog, kPositionCombo), context, context->lpBindMargin, kPositionCombo,
                    block->rowValues, kDetailsRow);
}

void SetRangeText(HWND dialog, WORD label, WORD spin, SHORT minimum, SHORT maximum) {
    WCHAR text[32];
    wsprintfW(text, u"(%d-%dmm)", minimum, maximum);
    SetDlgItemTextW(dialog, label, text);
    SendDlgItemMessageW(dialog, spin, UDM_SETRANGE, 0, MAKELONG(WORD(maximum), WORD(minimum)));
}

// The check of one box at OK or when it loses the focus; 1 when it passes.
int CheckGutterMargin(HWND dialog, GUTTER_BLOCK* block, bool front) {
    UI_CONTEXT* context = block->context;
    const WORD box = front ? kFrontBox : kBackBox;
    const SHORT minimum = front ? block->frontMinimum : block->backMinimum;
    const SHORT maximum = front ? block->frontMaximum : block->backMaximum;
    WCHAR text[8] = {};
    GetDlgItemTextW(dialog, box, text, 5);
    SHORT corrected = minimum;
    bool digits = text[0] != 0;
    for (const WCHAR* p = text; *p; ++p)
        if (*p < u'0' || *p > u'9') digits = false;
    if (digits) {
        SHORT number = 0;
        ParseNumberList(text, &number, 1);
        if (number <= maximum) {
            (front ? context->fMargin : context->bMargin).current = number;
            return 1;
        }
        corrected = maximum;
    }
    MessageBeep(MB_ICONEXCLAMATION);
    WCHAR message[1024];
    FormatResText(message, 21014, GetResString(21480), minimum, maximum);
    MessageBoxW(dialog, message, GetResString(21009), MB_ICONWARNING);
    SetDlgItemInt(dialog, box, UINT(corrected), FALSE);
    FocusAndSelectEdit(dialog, GetDlgItem(dialog, box));
    return 0;
}

LRESULT CALLBACK MarginBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(box);
    GUTTER_BLOCK* block = Block(dialog);
    if (block == nullptr) return DefWindowProcW(box, message, wParam, lParam);
    const bool front = GetDlgCtrlID(box) == kFrontBox;
    return FilterDigitBox(box, message, wParam, lParam, front ? block->frontProc : block->backProc,
                          block->checking, [&] { return CheckGutterMargin(dialog, block, front) != 0; });
}

void CloseGutterDialog(HWND dialog, GUTTER_BLOCK* block, int result) {
    LoadBindingPositionNames(dialog, block->context, 1);
    RestoreEditProc(dialog, kFrontBox, block->frontProc);
    RestoreEditProc(dialog, kBackBox, block->backProc);
    FreeRowValues(block->rowValues);
    EndBlockDialog(dialog, result);
}

void InitGutterDialog(HWND dialog, UI_CONTEXT* context) {
    if (context == nullptr || context->lpBindMargin == nullptr) return;
    auto* block = StartListDialogBlock<GUTTER_BLOCK>(dialog, context, context->lpBindMargin->count);
    if (block == nullptr) return;
    Mask(context) = 0;
    block->savedFront = context->fMargin.current;
    block->savedBack = context->bMargin.current;
    block->savedPosition = context->lpBindMargin->current;
    block->savedMode = BYTE(context->lpMarginMode->current);
    block->savedEqual = BYTE(context->MarginEqual_Check.current);

    SendDlgItemMessageW(dialog, kFrontSpin, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(dialog, kFrontBox)), 0);
    SendDlgItemMessageW(dialog, kBackSpin, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(dialog, kBackBox)), 0);
    SendDlgItemMessageW(dialog, kFrontBox, EM_LIMITTEXT, 2, 0);
    SendDlgItemMessageW(dialog, kBackBox, EM_LIMITTEXT, 2, 0);

    ApplyGutterLimits(dialog, context, 1);
    LoadBindingPositionNames(dialog, context, 2);

    Mask(context) = 0x3F;
    RefreshGutterControls(dialog);
    CheckDlgButton(dialog, kEqualCheck,
                   context->MarginEqual_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    if (context->MarginEqual_Check.current == 1)
        for (WORD control = kBackLabel; control <= kBackRange; ++control)
            EnableWindow(GetDlgItem(dialog, control), FALSE);

    block->frontProc = SubclassEdit(dialog, kFrontBox, &MarginBoxProc);
    block->backProc = SubclassEdit(dialog, kBackBox, &MarginBoxProc);
    context->bNoticeShown = 1;
    block->checking = 0;
}

// A margin box's EN_CHANGE: a number above the limit is replaced by the limit
// in the box; an empty box or 0 leaves the setting as it is.
void MarginBoxChanged(HWND dialog, GUTTER_BLOCK* block, bool front) {
    UI_CONTEXT* context = block->context;
    const WORD box = front ? kFrontBox : kBackBox;
    const SHORT maximum = front ? block->frontMaximum : block->backMaximum;
    UINT value = BoxNumber(dialog, box);
    if (value == 0) return;
    if (value > UINT(std::max<SHORT>(maximum, 0))) {
        SetDlgItemInt(dialog, box, UINT(maximum), FALSE);
        FocusAndSelectEdit(dialog, GetDlgItem(dialog, box));
        // The setting keeps the limit the box now shows.
        value = UINT(maximum);
    }
    (front ? context->fMargin : context->bMargin).current = SHORT(value);
    MarkGutterChanged(dialog, box, SHORT(value));
}

void GutterCommand(HWND dialog, WORD control, WORD code) {
    auto* block = EnterDialogCommand<GUTTER_BLOCK>(dialog, control, kGutterDialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    switch (control) {
    case kShiftRadio:
    case kReduceRadio: {
        if (code != BN_CLICKED) return;
        const SHORT mode = control == kShiftRadio ? 1 : 2;
        if (mode == context->lpMarginMode->current) return;
        context->lpMarginMode->current = mode;
        MarkGutterChanged(dialog, control, mode);
        ApplyGutterLimits(dialog, context, 2);
        return;
    }
    case kPositionCombo: {
        if (code != CBN_SELCHANGE) return;
        const WORD row =
            FindComboSelectionInOptions(GetDlgItem(dialog, kPositionCombo), context->lpBindMargin);
        if (row >= context->lpBindMargin->count) return;
        context->lpBindMargin->currentIndex = row;
        context->lpBindMargin->current = context->lpBindMargin->items[row].value;
        MarkGutterChanged(dialog, kPositionCombo, context->lpBindMargin->current);
        return;
    }
    case kFrontBox:
        if (context->MarginEqual_Check.current == 1) CopyFrontToBack(dialog, context);
        if (code == EN_CHANGE) MarginBoxChanged(dialog, block, true);
        return;
    case kBackBox:
        if (code == EN_CHANGE) MarginBoxChanged(dialog, block, false);
        return;
    case kEqualCheck:
        if (code != BN_CLICKED) return;
        if (context->MarginEqual_Check.current == 1) {
            context->MarginEqual_Check.current = 0;
        } else {
            CopyFrontToBack(dialog, context);
            context->MarginEqual_Check.current = 1;
        }
        MarkGutterChanged(dialog, kEqualCheck, context->MarginEqual_Check.current);
        return;
    case IDOK:
        block->checking = 2;
        if (CheckGutterMargin(dialog, block, true) == 0 || CheckGutterMargin(dialog, block, false) == 0) {
            block->checking = 0;
            return;
        }
        CloseGutterDialog(dialog, block, IDOK);
        return;
    case IDCANCEL:
        context->lpBindMargin->current = block->savedPosition;
        context->lpMarginMode->current = block->savedMode;
        context->MarginEqual_Check.current = block->savedEqual;
        context->fMargin.current = block->savedFront;
        context->bMargin.current = block->savedBack;
        CloseGutterDialog(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// The picture.

struct GUTTER_PREVIEW_STATE {
    BYTE turned;
    BYTE layout;
    BYTE binding;
    BYTE shiftMode;
    BYTE position;
    BYTE booklet;
    BYTE bookletKind;
};
static_assert(sizeof(GUTTER_PREVIEW_STATE) == 7);

BYTE LayoutCode(SHORT layout, int* counter) {
    switch (layout) {
    case 5:
        ++*counter;
        return 3;
    case 6:
        return 4;
    case 7:
        return 5;
    case 8:
        ++*counter;
        return 1;
    case 10:
        return 2;
    default:
        return 0;
    }
}

void TakeBinding(const UI_CONTEXT* c, GUTTER_PREVIEW_STATE* s) {
    s->binding = 1;
    s->shiftMode = BYTE(c->lpMarginMode->current);
    const SHORT position = c->lpBindMargin->current;
    s->position = position >= 1 && position <= 4 ? BYTE(position) : 0;
}

GUTTER_PREVIEW_STATE BuildPreviewState(const UI_CONTEXT* c) {
    GUTTER_PREVIEW_STATE s{0, 0, 0, 1, 0, 0, 1};
    int counter = c->lpOrientation->current == 2 ? 1 : 0;
    if (c->Layout_Check2.current == 1) {
        if (c->Nup_Check.current == 1) {
            s.layout = LayoutCode(c->lpLayout->current, &counter);
        } else if (c->Booklet_Check.current == 1) {
            s.booklet = 1;
            s.bookletKind = BYTE(c->lpBooklet->current);
        }
        if (c->EngBooklet_Check.current == 1) {
            s.booklet = 1;
            s.bookletKind = BYTE(c->lpEngBooklet->current);
        }
        if (c->BindMargin_Check.current == 1) TakeBinding(c, &s);
    } else if (c->POD_Check.current == 1) {
        if (c->POD_Nup_Check.current == 1) s.layout |= LayoutCode(c->lpLayout->current, &counter);
        if (c->POD_OnePerSheet_Check.current == 1) {
            s.layout |= 8;
            ++counter;
        } else if (c->POD_Booklet_Check.current == 1) {
            s.booklet = 1;
            s.bookletKind = BYTE(c->lpPOD_Booklet->current);
        }
        if (c->POD_BindMargin_Check.current == 1) TakeBinding(c, &s);
    }
    s.turned = BYTE(counter & 1);
    if (!s.turned && s.bookletKind == 2) s.bookletKind = 1;
    if (s.turned && s.bookletKind <= 1) s.bookletKind = 2;
    return s;
}

// The id of a booklet picture by kind (0, 1, 2 give base + 3, + 2, + 4).
UINT ByKind(UINT base, BYTE kind) {
    return base + (kind == 0 ? 3 : kind == 1 ? 2 : 4);
}

HBITMAP LoadPicture(HMODULE module, UINT id) {
    return LoadResBitmap(module, MAKEINTRESOURCEW(WORD(id)));
}

// (x, y) moved by the binding position: 1 right, 2 left, 3 down, 4 up.
POINT Shifted(int x, int y, BYTE position, int by) {
    switch (position) {
    case 1:
        return {x + by, y};
    case 2:
        return {x - by, y};
    case 3:
        return {x, y + by};
    case 4:
        return {x, y - by};
    default:
        return {x, y};
    }
}

void DrawPagePicture(HDC page, const GUTTER_PREVIEW_STATE& s) {
    const int t = s.turned, k = s.booklet;
    if (s.binding == 0 || s.position == 0 || s.shiftMode == 0) return;
    const UINT shiftPicture = 15310 + 4 * k + 2 * (s.shiftMode - 1) + t;
    if (s.shiftMode == 1) {
        const POINT p = Shifted(t ? 7 : 8, t ? 8 : 7, s.position, 4);
        BlitBitmapById(page, p.x, p.y, shiftPicture, SRCCOPY);
    } else {
        POINT p = Shifted(0, 0, s.position, 6);
        BlitBitmapById(page, p.x, p.y, k ? ByKind(15380, s.bookletKind) : 15380 + t, SRCAND);
        p = Shifted(4, 4, s.position, 2);
        BlitBitmapById(page, p.x, p.y, 15370 + 2 * k + t, SRCCOPY);
        p = Shifted(t ? 9 : 10, t ? 10 : 9, s.position, 2);
        BlitBitmapById(page, p.x, p.y, shiftPicture, SRCCOPY);
    }
    const int e = k ? 65 : 72;
    POINT edge{};
    const BYTE p = s.position;
    if (!t)
        edge = p == 1 ? POINT{0, 0} : p == 2 ? POINT{52, 0} : p == 3 ? POINT{1, 0} : POINT{1, e};
    else
        edge = p == 1 ? POINT{0, 1} : p == 2 ? POINT{e, 1} : p == 3 ? POINT{0, 0} : POINT{0, 52};
    BlitBitmapById(page, edge.x, edge.y, 15320 + 2 * (p - 1) + t, SRCAND);
}

} // namespace

DWORD ComputeGutterLimits(UI_CONTEXT* context, SHORT* frontMaximum, SHORT* frontMinimum, SHORT* backMaximum,
                          SHORT* backMinimum, SHORT* frontMargin, SHORT* backMargin) {
    if (context == nullptr) return 0;
    const SHORT fx = context->fMargin.maximum, fn = context->fMargin.minimum;
    const SHORT bx = context->bMargin.maximum, bn = context->bMargin.minimum;
    SHORT f = context->fMargin.current, b = context->bMargin.current;
    SHORT fxOut = fx, bxOut = bx;
    DWORD result = 0;
    if (BindingInEffect(context) && context->lpMarginMode != nullptr && context->lpMarginMode->current == 2) {
        SHORT margin = 0, zoom = 0;
        LONG wo = 0, ho = 0, ww = 0, hh = 0;
        ComputeZoomAndSizes(context, &margin, &zoom, &wo, &ho, &ww, &hh);
        const SHORT position = context->lpBindMargin != nullptr ? context->lpBindMargin->current : 0;
        if (position == 1 || position == 2) ww += LONG(margin) * 100;
        if (position == 3 || position == 4) hh += LONG(margin) * 100;
        const LONG zmin = context->Zoom.minimum;
        if (zoom < zmin)
            result |= kZoomBelow;
        else if (zoom > context->Zoom.maximum)
            result |= kZoomAbove;
        const SHORT g = SHORT((ww - zmin * wo / 100) / 100);
        const SHORT h = SHORT((hh - zmin * ho / 100) / 100);
        const SHORT room = std::min(g, h);
        fxOut = std::max(std::min(room, fx), fn);
        bxOut = std::max(std::min(room, bx), bn);
        DWORD flags = 0;
        if (fxOut != fx) flags |= kFrontLimited;
        if (bxOut != bx) flags |= kBackLimited;
        if (fxOut == fn) flags |= kFrontCollapsed;
        if (bxOut == bn) flags |= kBackCollapsed;
        if (flags & kFrontLimited) {
            const SHORT clamped = std::clamp(f, fn, std::max(fn, fxOut));
            if (clamped != f) flags |= kFrontClamped;
            f = clamped;
        }
        if (flags & kBackLimited) {
            const SHORT clamped = std::clamp(b, bn, std::max(bn, bxOut));
            if (clamped != b) flags |= kBackClamped;
            b = clamped;
        }
        if (context->MarginEqual_Check.current == 1 && f != b) {
            b = f;
            flags |= kBackEqualised;
        }
        result |= flags;
    }
    if (frontMaximum) *frontMaximum = fxOut;
    if (frontMinimum) *frontMinimum = fn;
    if (backMaximum) *backMaximum = bxOut;
    if (backMinimum) *backMinimum = bn;
    if (frontMargin) *frontMargin = f;
    if (backMargin) *backMargin = b;
    return result;
}

void ApplyGutterLimits(HWND dialog, UI_CONTEXT* context, int mode) {
    GUTTER_BLOCK* block = Block(dialog);
    if (block == nullptr || context == nullptr) return;
    block->frontAdjusted = block->backAdjusted = block->shiftForced = 0;
    SHORT front = 0, back = 0;
    const DWORD flags = ComputeGutterLimits(context, &block->frontMaximum, &block->frontMinimum,
                                            &block->backMaximum, &block->backMinimum, &front, &back);
    if (flags & (kFrontCollapsed | kBackCollapsed)) {
        block->shiftForced = 1;
        context->lpMarginMode->current = 1;
        block->frontMaximum = context->fMargin.maximum;
        block->frontMinimum = context->fMargin.minimum;
        block->backMaximum = context->bMargin.maximum;
        block->backMinimum = context->bMargin.minimum;
        EnableWindow(GetDlgItem(dialog, kReduceRadio), FALSE);
        CheckDlgButton(dialog, kShiftRadio, BST_CHECKED);
        CheckDlgButton(dialog, kReduceRadio, BST_UNCHECKED);
        Repaint(dialog);
    } else {
        if (flags & kFrontClamped) {
            context->fMargin.current = front;
            block->frontAdjusted = 1;
        }
        if (flags & (kBackClamped | kBackEqualised)) {
            context->bMargin.current = back;
            block->backAdjusted = 1;
        }
    }
    SetRangeText(dialog, kFrontRange, kFrontSpin, block->frontMinimum, block->frontMaximum);
    SetRangeText(dialog, kBackRange, kBackSpin, block->backMinimum, block->backMaximum);
    SetDlgItemInt(dialog, kFrontBox, UINT(std::max<SHORT>(context->fMargin.current, 0)), FALSE);
    SetDlgItemInt(dialog, kBackBox, UINT(std::max<SHORT>(context->bMargin.current, 0)), FALSE);
    if (mode != 2) return;
    HGLOBAL memory = GlobalAlloc(GHND, kGutterNoticeChars * sizeof(WCHAR));
    auto* text = static_cast<LPWSTR>(GlobalLock(memory));
    if (text == nullptr) return; // no room for the notice: it is skipped
    if (BuildGutterAdjustedText(dialog, context, text) != 0)
        MessageBoxW(dialog, text, GetResString(21019), MB_ICONINFORMATION);
    GlobalUnlock(memory);
    GlobalFree(memory);
}

int BuildGutterAdjustedText(HWND dialog, UI_CONTEXT* context, LPWSTR text) {
    GUTTER_BLOCK* block = Block(dialog);
    if (block == nullptr || context == nullptr || text == nullptr) return 0;
    WCHAR piece[256];
    const auto append = [&](LPCWSTR add) {
        const int used = lstrlenW(text);
        if (used < kGutterNoticeChars - 1) lstrcpynW(text + used, add, kGutterNoticeChars - used);
    };
    if (block->shiftForced) append(GetResString(25501));
    int listed = 0;
    if (block->frontAdjusted || block->backAdjusted) {
        append(GetResString(25502));
        if (block->frontAdjusted) {
            wsprintfW(piece, GetResString(22311), GetFeatureName(kFrontBox), context->fMargin.current);
            append(piece);
            listed = 1;
        }
        if (block->backAdjusted) {
            wsprintfW(piece, GetResString(22311), GetFeatureName(kBackBox), context->bMargin.current);
            append(piece);
            listed = 2;
        }
    }
    return listed;
}

UI_CONTEXT* GutterDialogContext(HWND dialog) {
    return DialogContextOf<GUTTER_BLOCK>(dialog);
}

void RefreshGutterControls(HWND dialog) {
    GUTTER_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    UI_CONTEXT* context = block->context;
    DWORD& mask = Mask(context);
    if (TakeBit(mask, kMaskPosition)) {
        FillPositionCombo(dialog, block);
        Repaint(dialog);
    }
    if (TakeBit(mask, kMaskMode)) {
        const bool shift = context->lpMarginMode->current == 1;
        CheckDlgButton(dialog, kShiftRadio, shift ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, kReduceRadio,
                       context->lpMarginMode->current == 2 ? BST_CHECKED : BST_UNCHECKED);
        Repaint(dialog);
    }
    if (TakeBit(mask, kMaskFront | kMaskBack)) {
        Repaint(dialog);
    }
    if (TakeBit(mask, kMaskEqual)) {
        const bool equal = context->MarginEqual_Check.current == 1;
        for (WORD control = kBackLabel; control <= kBackRange; ++control)
            EnableWindow(GetDlgItem(dialog, control), !equal);
        CheckDlgButton(dialog, kEqualCheck, equal ? BST_CHECKED : BST_UNCHECKED);
    }
    mask &= ~kMaskSpare;
}

void LoadBindingPositionNames(HWND, UI_CONTEXT* context, int mode) {
    if (context == nullptr || context->lpBindMargin == nullptr) return;
    OPTION_LIB lib = OpenOptionLibrary();
    if (lib == nullptr) return;
    OPTION_LIST* list = context->lpBindMargin;
    for (WORD row = 0; row < list->count; ++row) {
        OPTION_ITEM& item = list->items[row];
        if (item.value == kDetailsRow) continue;
        std::fill(item.name, item.name + OPTION_NAME_CHARS, WCHAR(0));
        QueryOptionList(lib, 135, OPTQ_NAME, item.name, row, OPTION_NAME_CHARS);
        if (mode != 1) continue;
        WCHAR suffix[32];
        if (context->MarginEqual_Check.current == 1)
            wsprintfW(suffix, u"(%d mm)", context->fMargin.current);
        else
            wsprintfW(suffix, u"(%d, %d mm)", context->fMargin.current, context->bMargin.current);
        // The margins go behind the name as far as the 64 characters allow.
        const int used = lstrlenW(item.name);
        if (used < OPTION_NAME_CHARS - 1) lstrcpynW(item.name + used, suffix, OPTION_NAME_CHARS - used);
    }
    CloseOptionLibrary(lib);
}

void DrawGutterPreview(HWND dialog) {
    GUTTER_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    const GUTTER_PREVIEW_STATE s = BuildPreviewState(block->context);
    const int t = s.turned, k = s.booklet;
    HMODULE module = LoadResLibrary();
    HDC dc = GetDC(dialog);
    HDC canvasDc = CreateCompatibleDC(dc), pageDc = CreateCompatibleDC(dc), sheetDc = CreateCompatibleDC(dc);
    HBITMAP sizeOnly = LoadPicture(module, 15280 + t);
    const SIZE canvasSize = BitmapSize(sizeOnly);
    if (sizeOnly) DeleteObject(sizeOnly);
    HBITMAP canvas = CreateCompatibleBitmap(dc, canvasSize.cx, canvasSize.cy);
    HBITMAP page = LoadPicture(module, k ? ByKind(15300, s.bookletKind) : 15300 + t);
    HBITMAP sheet = LoadPicture(module, k ? ByKind(15290, s.bookletKind) : 15290 + t);
    if (canvasDc && pageDc && sheetDc && canvas && page && sheet) {
        HGDIOBJ oldCanvas = SelectObject(canvasDc, canvas);
        HGDIOBJ oldPage = SelectObject(pageDc, page);
        HGDIOBJ oldSheet = SelectObject(sheetDc, sheet);
        const RECT all{0, 0, canvasSize.cx, canvasSize.cy};
        FillRect(canvasDc, &all, GetSysColorBrush(COLOR_BTNFACE));
        DrawPagePicture(pageDc, s);
        const POINT at = t ? POINT{4, 7} : POINT{7, 4};
        BlitBitmapById(canvasDc, at.x, at.y, k ? ByKind(15390, s.bookletKind) : 15390 + t, SRCAND);
        const SIZE pageSize = BitmapSize(page), sheetSize = BitmapSize(sheet);
        BitBlt(sheetDc, 0, 0, pageSize.cx, pageSize.cy, pageDc, 0, 0, SRCCOPY);
        BitBlt(canvasDc, at.x, at.y, sheetSize.cx, sheetSize.cy, sheetDc, 0, 0, SRCINVERT);
        if (s.binding && s.shiftMode == 2 && s.position != 0) {
            const UINT step = 20 * k + 2 * (s.position - 1) + t;
            BlitMaskedBitmapById(canvasDc, 0, 0, 15340 + step, 15330 + step);
        }
        const POINT result = t ? POINT{210, 36} : POINT{217, 29};
        BitBlt(dc, result.x, result.y, canvasSize.cx, canvasSize.cy, canvasDc, 0, 0, SRCCOPY);
        SelectObject(canvasDc, oldCanvas);
        SelectObject(pageDc, oldPage);
        SelectObject(sheetDc, oldSheet);
    }
    for (HBITMAP b : {canvas, page, sheet})
        if (b) DeleteObject(b);
    for (HDC d : {canvasDc, pageDc, sheetDc})
        if (d) DeleteDC(d);
    ReleaseDC(dialog, dc);
    FreeResLibrary();
}

INT_PTR GutterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        UseDetailDialogTemplates();
        InitGutterDialog(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return 1;
    case WM_COMMAND:
        GutterCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(dialog, &paint);
        DrawGutterPreview(dialog);
        EndPaint(dialog, &paint);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        GUTTER_BLOCK* block = Block(dialog);
        if (item != nullptr && item->CtlID == kNoticeButton && block != nullptr)
            ShowBindingMarginAdjusted(dialog, block->context);
        return 1;
    }
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
