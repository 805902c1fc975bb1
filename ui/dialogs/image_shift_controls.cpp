// The image-shift (2320) and print-position (2355) controls: which settings
// belong to which controls, marked and brought up to date the way the other
// detail dialogs do it. Nothing in the pages opens these templates; their
// dialog procedures show the settings of the context they are given and
// leave them unchanged.
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstddef>
#include <initializer_list>

namespace {

struct SHIFT_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
};

UI_CONTEXT* ContextOf(HWND dialog) {
    auto* block = static_cast<SHIFT_BLOCK*>(GetDialogBlock(dialog));
    return block != nullptr ? block->context : nullptr;
}

// The image-shift controls: the mark bit of each pair, in the refresh order.
struct SHIFT_ROW {
    DWORD bit;
    WORD first, second; // radio pair or box and up-down
    bool radio;
    size_t slot; // VALUE_LIST* (radios) or RANGE_VALUE (boxes) in the context
};

constexpr SHIFT_ROW kRows[] = {
    {0x01, 2321, 2322, true, offsetof(UI_CONTEXT, lpImgShiftDirectLRF)},
    {0x04, 2325, 2326, true, offsetof(UI_CONTEXT, lpImgShiftDirectUDF)},
    {0x02, 2323, 2324, false, offsetof(UI_CONTEXT, ImgShiftValueLRF)},
    {0x08, 2327, 2328, false, offsetof(UI_CONTEXT, ImgShiftValueUDF)},
    {0x10, 2330, 2331, false, offsetof(UI_CONTEXT, ImgShiftPageIntervalF)},
    {0x20, 2332, 2333, true, offsetof(UI_CONTEXT, lpImgShiftDirectLRB)},
    {0x80, 2336, 2337, true, offsetof(UI_CONTEXT, lpImgShiftDirectUDB)},
    {0x40, 2334, 2335, false, offsetof(UI_CONTEXT, ImgShiftValueLRB)},
    {0x100, 2338, 2339, false, offsetof(UI_CONTEXT, ImgShiftValueUDB)},
    {0x200, 2341, 2342, false, offsetof(UI_CONTEXT, ImgShiftPageIntervalB)},
};
constexpr DWORD kModeBit = 0x400;
constexpr DWORD kBackAutoBit = 0x800;

constexpr WORD kFrontControls[] = {2352, 2321, 2322, 2323, 2324, 2325, 2326, 2327, 2328,
                                   2329, 2330, 2331, 2343, 2344, 2347, 2349, 2354};
constexpr WORD kBackControls[] = {2353, 2332, 2333, 2334, 2335, 2336, 2337, 2338,
                                  2339, 2340, 2341, 2342, 2345, 2346, 2348};

void ApplyImageShiftEnableState(HWND dialog, const UI_CONTEXT* c) {
    const bool driver = c->lpImgShiftMode->current == 0;
    for (WORD id : kFrontControls)
        EnableWindow(GetDlgItem(dialog, id), driver);
    const bool back = driver && c->ImgShiftBackAuto_Check.current != 1;
    for (WORD id : kBackControls)
        EnableWindow(GetDlgItem(dialog, id), back);
}

INT_PTR ShowSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            DWORD* (*mask)(UI_CONTEXT*), DWORD all, void (*refresh)(HWND)) {
    switch (message) {
    case WM_INITDIALOG: {
        UseDetailDialogTemplates();
        auto* c = reinterpret_cast<UI_CONTEXT*>(lParam);
        if (c == nullptr) return 1;
        auto* block = static_cast<SHIFT_BLOCK*>(AllocDialogBlock(dialog, sizeof(SHIFT_BLOCK)));
        if (block == nullptr) return 1;
        block->dialog = dialog;
        block->context = c;
        *mask(c) = all;
        refresh(dialog);
        return 1;
    }
    case WM_COMMAND: {
        const WORD control = LOWORD(wParam);
        if (control != IDOK && control != IDCANCEL) return 1;
        FreeDialogBlock(dialog);
        EndDialog(dialog, control);
        return 1;
    }
    default:
        return 0;
    }
}

DWORD* ImageShiftMask(UI_CONTEXT* c) {
    return &c->DetailDialogs.imageShiftMask;
}
DWORD* PrintPositionMask(UI_CONTEXT* c) {
    return &c->DetailDialogs.printPositionMask;
}

} // namespace

LONG MarkImageShiftChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return 0;
    DWORD bit = 0;
    for (const SHIFT_ROW& row : kRows)
        if (control == row.first || control == row.second) bit = row.bit;
    if (control == 2350 || control == 2351) bit = kModeBit;
    if (control == 2354) bit = kBackAutoBit;
    if (bit == 0) return 1;
    c->DetailDialogs.imageShiftMask = bit;
    RefreshImageShiftControls(dialog);
    return 1;
}

void RefreshImageShiftControls(HWND dialog) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return;
    DWORD& mask = c->DetailDialogs.imageShiftMask;
    if (mask & kModeBit) {
        mask &= ~kModeBit;
        ApplyImageShiftEnableState(dialog, c);
        const bool device = c->lpImgShiftMode->current == 1;
        CheckDlgButton(dialog, 2351, device ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, 2350, device ? BST_UNCHECKED : BST_CHECKED);
    }
    auto* base = reinterpret_cast<BYTE*>(c);
    for (const SHIFT_ROW& row : kRows) {
        if ((mask & row.bit) == 0) continue;
        mask &= ~row.bit;
        if (row.radio) {
            const VALUE_LIST* list = *reinterpret_cast<VALUE_LIST**>(base + row.slot);
            const bool second = list != nullptr && list->current == 1;
            CheckDlgButton(dialog, row.second, second ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, row.first, second ? BST_UNCHECKED : BST_CHECKED);
        } else {
            const auto* value = reinterpret_cast<const RANGE_VALUE*>(base + row.slot);
            SetDlgItemInt(dialog, row.first, WORD(value->current), FALSE);
        }
    }
    if (mask & kBackAutoBit) {
        mask &= ~kBackAutoBit;
        ApplyImageShiftEnableState(dialog, c);
        CheckDlgButton(dialog, 2354, c->ImgShiftBackAuto_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

LONG MarkPrintPositionChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return 0;
    if (control < 2357 || control > 2359) return 1;
    c->DetailDialogs.printPositionMask = 0x01;
    RefreshPrintPositionControls(dialog);
    return 1;
}

void RefreshPrintPositionControls(HWND dialog) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return;
    DWORD& mask = c->DetailDialogs.printPositionMask;
    if ((mask & 0x01) == 0) return;
    mask &= ~DWORD(0x01);
    const SHORT position = c->lpWidePaperPos->current;
    const WORD selected = position == 1 ? 2358 : position == 2 ? 2359 : 2357;
    for (WORD id = 2357; id <= 2359; ++id)
        CheckDlgButton(dialog, id, id == selected ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR ImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        for (WORD box : {2323, 2327, 2330, 2334, 2338, 2341})
            SendDlgItemMessageW(dialog, box + 1, UDM_SETBUDDY,
                                reinterpret_cast<WPARAM>(GetDlgItem(dialog, box)), 0);
    }
    return ShowSettingsDlgProc(dialog, message, wParam, lParam, ImageShiftMask, 0xFFF,
                               RefreshImageShiftControls);
}

INT_PTR PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) ShowWindow(GetDlgItem(dialog, 2360), SW_HIDE);
    return ShowSettingsDlgProc(dialog, message, wParam, lParam, PrintPositionMask, 0x01,
                               RefreshPrintPositionControls);
}
