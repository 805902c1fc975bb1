// The image-shift (2320) and print-position (2355) controls and the
// print-on-demand finishing controls (page 300): which settings belong to
// which controls, marked and brought up to date the way the other detail
// dialogs do it. Nothing in the pages opens these; their dialog procedures
// show the settings of the context they are given and leave them unchanged.
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/dialog_lists.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/zoom_geometry.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <initializer_list>

namespace {

// Shows stored print settings in three dialogs, for image shift, print position and the page 300
// finishing controls, driven by one update mask per dialog in the UI_CONTEXT. Opening a dialog
// stores the context in its dialog block, sets all the mask bits and runs the refresh. A Mark
// function instead replaces the mask with the one bit of the changed control and runs the same
// refresh. The refresh takes each set bit and brings just that control or group up to date. The
// block must exist first, since the Mark and Refresh functions find the context through it.
struct SHIFT_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
};

// Null when the dialog has no block. The Mark functions then return 0 and the Refresh functions do
// nothing.
UI_CONTEXT* ContextOf(HWND dialog) {
    auto* block = static_cast<SHIFT_BLOCK*>(GetDialogBlock(dialog));
    return block != nullptr ? block->context : nullptr;
}

// The image-shift controls: the mark bit of each pair, in the refresh order.
struct SHIFT_ROW {
    DWORD bit;
    WORD first, second; // radio pair or box and up-down
    bool radio;
    // The radio flag decides how this offset is read: a radio slot holds a pointer that is
    // followed once more, while a box slot holds the value structure itself. A wrong flag would
    // make the refresh treat one as the other.
    size_t slot; // VALUE_LIST* (radios) or RANGE_VALUE (boxes) in the context
};

// The rows are not in bit order (0x04 comes before 0x02), so a row's bit can't be worked out from
// its index. The ten rows use 0x01 to 0x200, which leaves 0x400 and 0x800 free for the two bits
// below.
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

// The check box 2354 is in this group and not the back one, because it switches the back group and
// has to stay usable while that group is disabled. The mode radios 2350 and 2351 are in neither
// list, so this code never disables them.
constexpr WORD kFrontControls[] = {2352, 2321, 2322, 2323, 2324, 2325, 2326, 2327, 2328,
                                   2329, 2330, 2331, 2343, 2344, 2347, 2349, 2354};
constexpr WORD kBackControls[] = {2353, 2332, 2333, 2334, 2335, 2336, 2337, 2338,
                                  2339, 2340, 2341, 2342, 2345, 2346, 2348};

// The front controls need mode 0. The back controls need mode 0 and also the back-auto check not
// being 1. With mode 0 and the check at 1, the front list is enabled and the back list disabled;
// with mode 1 both are disabled.
void ApplyImageShiftEnableState(HWND dialog, const UI_CONTEXT* c) {
    const bool driver = c->lpImgShiftMode->current == 0;
    for (WORD id : kFrontControls)
        EnableWindow(GetDlgItem(dialog, id), driver);
    const bool back = driver && c->ImgShiftBackAuto_Check.current != 1;
    for (WORD id : kBackControls)
        EnableWindow(GetDlgItem(dialog, id), back);
}

// Common procedure of the three dialogs. The mask argument is a function that returns the address
// of the dialog's own mask in the context, and all is the set of bits its refresh handles.
INT_PTR ShowSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                            DWORD* (*mask)(UI_CONTEXT*), DWORD all, void (*refresh)(HWND)) {
    switch (message) {
    case WM_INITDIALOG: {
        UseDetailDialogTemplates();
        // The context arrives as the creation parameter of the dialog, so whoever opens it must
        // pass a UI_CONTEXT pointer there.
        auto* c = reinterpret_cast<UI_CONTEXT*>(lParam);
        auto* block = StartDialogBlock<SHIFT_BLOCK>(dialog, c);
        // Without a block the refresh could not find the context, so the mask is left untouched
        // and the controls keep their template state.
        if (block == nullptr) return 1;
        *mask(c) = all;
        refresh(dialog);
        return 1;
    }
    case WM_COMMAND: {
        const WORD control = LOWORD(wParam);
        // Other commands are consumed without action. This includes the change notices that edit
        // boxes send when the refresh itself writes their text.
        if (control != IDOK && control != IDCANCEL) return 1;
        EndBlockDialog(dialog, control);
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

// Returns 0 only when there is no context. A control without a bit returns 1 and leaves the mask
// and the controls as they were.
LONG MarkImageShiftChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return 0;
    DWORD bit = 0;
    // Either control of a row selects its bit: 2323 and its up-down 2324 both give 0x02, and the
    // refresh then rewrites the number in 2323.
    for (const SHIFT_ROW& row : kRows)
        if (control == row.first || control == row.second) bit = row.bit;
    if (control == 2350 || control == 2351) bit = kModeBit;
    if (control == 2354) bit = kBackAutoBit;
    if (bit == 0) return 1;
    // Assigned, not or-ed in, so the refresh that follows handles this one control and no bit left
    // from before.
    c->DetailDialogs.imageShiftMask = bit;
    RefreshImageShiftControls(dialog);
    return 1;
}

void RefreshImageShiftControls(HWND dialog) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return;
    DWORD& mask = c->DetailDialogs.imageShiftMask;
    if (TakeBit(mask, kModeBit)) {
        // The enabled state depends on both the mode and the back-auto check, so it is worked out
        // again under either bit. When both are set it runs twice with the same result.
        ApplyImageShiftEnableState(dialog, c);
        const bool device = c->lpImgShiftMode->current == 1;
        CheckRadioPair(dialog, 2350, 2351, device);
    }
    auto* base = reinterpret_cast<BYTE*>(c);
    for (const SHIFT_ROW& row : kRows) {
        if (!TakeBit(mask, row.bit)) continue;
        if (row.radio) {
            const VALUE_LIST* list = *reinterpret_cast<VALUE_LIST**>(base + row.slot);
            // A missing list counts as not 1, the same as a list whose current value is 0.
            CheckRadioPair(dialog, row.first, row.second, list != nullptr && list->current == 1);
        } else {
            const auto* value = reinterpret_cast<const RANGE_VALUE*>(base + row.slot);
            // Only the low 16 bits are shown, and as an unsigned number, so the text runs from 0
            // to 65535 and never has a minus sign.
            SetDlgItemInt(dialog, row.first, WORD(value->current), FALSE);
        }
    }
    if (TakeBit(mask, kBackAutoBit)) {
        ApplyImageShiftEnableState(dialog, c);
        CheckDlgButton(dialog, 2354, c->ImgShiftBackAuto_Check.current == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

LONG MarkPrintPositionChanged(HWND dialog, WORD control, SHORT) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return 0;
    // The three radios share the single bit 0x01, because choosing one means redrawing them all.
    if (control < 2357 || control > 2359) return 1;
    c->DetailDialogs.printPositionMask = 0x01;
    RefreshPrintPositionControls(dialog);
    return 1;
}

void RefreshPrintPositionControls(HWND dialog) {
    UI_CONTEXT* c = ContextOf(dialog);
    if (c == nullptr) return;
    DWORD& mask = c->DetailDialogs.printPositionMask;
    if (!TakeBit(mask, 0x01)) return;
    const SHORT position = c->lpWidePaperPos->current;
    // Position 1 selects 2358 and 2 selects 2359; any other value falls back to 2357, so exactly
    // one radio is checked.
    const WORD selected = position == 1 ? 2358 : position == 2 ? 2359 : 2357;
    // CheckDlgButton changes only the button it is given, so the other two have to be cleared
    // here.
    for (WORD id = 2357; id <= 2359; ++id)
        CheckDlgButton(dialog, id, id == selected ? BST_CHECKED : BST_UNCHECKED);
}

// ---------------------------------------------------------------------------
// Page 300, the print-on-demand finishing controls. Its update mask is the
// context's finishingMask, one bit per control or control group below.
//
// Combo boxes 304, 306, 309, 311, 313, 318, 320, 322, 330 and 348 belong to
// the page too, but which setting each of them shows is not known; they are
// left alone, as is the picture box, whose control and pictures have no
// known ids (Page300Picture gives its choice).

namespace {

struct PAGE300_CHECK {
    WORD control;
    size_t slot; // CHECK_VALUE in the context
};

// A row's index is also its bit number: 301 is row 0 with bit 0x1, 308 is row 2 with bit 0x4, and
// 342 is row 13 with bit 0x2000. Reordering rows changes their bits, and a fifteenth row would
// collide with 0x4000, the first bit defined below.
constexpr PAGE300_CHECK kPage300Checks[] = {
    {301, offsetof(UI_CONTEXT, POD_Check)},
    {302, offsetof(UI_CONTEXT, POD_Nup_Check)},
    {308, offsetof(UI_CONTEXT, POD_OnePerSheet_Check)},
    {310, offsetof(UI_CONTEXT, POD_Duplex_Check)},
    {312, offsetof(UI_CONTEXT, POD_Booklet_Check)},
    {314, offsetof(UI_CONTEXT, Chapter_Check)},
    {317, offsetof(UI_CONTEXT, CenterFinish_Check)},
    {319, offsetof(UI_CONTEXT, POD_Staple_Check)},
    {321, offsetof(UI_CONTEXT, POD_Punch_Check)},
    {323, offsetof(UI_CONTEXT, WaitMode_Check)},
    {326, offsetof(UI_CONTEXT, JobComb_Check)},
    {328, offsetof(UI_CONTEXT, ImageShift_Check)},
    {329, offsetof(UI_CONTEXT, TandemMode_Check)},
    {342, offsetof(UI_CONTEXT, POD_BindMargin_Check)},
};
// The check boxes take the bits 0x1 to 0x2000 in the order above.
constexpr DWORD kPage300WaitModeBit = 0x4000;    // radios 324/325
constexpr DWORD kPage300JobModeBit = 0x8000;     // radios 340/341
constexpr DWORD kPage300ViewBit = 0x10000;       // radios 163/164
constexpr DWORD kPage300LayoutBit = 0x20000;     // combo 303
constexpr DWORD kPage300BindMarginBit = 0x40000; // combo 343
// Bits 0 to 18: fourteen check boxes and the five groups above. A new bit has to be added here
// too, or opening the page will not fill its control.
constexpr DWORD kPage300All = 0x7FFFF;

constexpr WORD kPage300LayoutCombo = 303;
constexpr WORD kPage300BindMarginCombo = 343;
constexpr LPARAM kLayoutItemHeight = 25;

DWORD Page300CheckBit(size_t i) {
    return DWORD(1) << i;
}

// The offset carries no type, so it must come from offsetof on a CHECK_VALUE member, as in the
// table above.
const CHECK_VALUE& CheckAt(const UI_CONTEXT* c, size_t slot) {
    return *reinterpret_cast<const CHECK_VALUE*>(reinterpret_cast<const BYTE*>(c) + slot);
}

// Copies the head of the list into a local VALUE_LIST before reading it, which makes no demand on
// the alignment or declared type of the storage.
SHORT Page300View(const UI_CONTEXT* c) {
    VALUE_LIST head{};
    std::memcpy(&head, c->PreviewViewList, sizeof head);
    return head.current;
}

// A missing list reads as 0, so the tests against 1 in the refresh fail for it.
SHORT ValueOf(const VALUE_LIST* list) {
    return list != nullptr ? list->current : 0;
}

// The layout combo: the detail dialogs' fill, then each listed row's value
// as its item data and the owner-drawn item height. The combo is not sorted,
// so its items follow the selectable rows in list order.
void FillLayoutCombo(HWND page, UI_CONTEXT* c) {
    HWND combo = GetDlgItem(page, kPage300LayoutCombo);
    OPTION_LIST* list = c->lpLayout;
    if (combo == nullptr || list == nullptr) return;
    FillOptionCombo(combo, c, list, kPage300LayoutCombo, nullptr, kNoExcludedValue);
    // Counts combo items, not list rows, and moves on only for selectable rows. If rows 0 and 2
    // are selectable and row 1 is not, items 0 and 1 get the values of rows 0 and 2.
    WPARAM item = 0;
    for (WORD row = 0; row < list->count; ++row) {
        if (list->items[row].state != OPTION_STATE_SELECTABLE) continue;
        SendMessageW(combo, CB_SETITEMDATA, item, LPARAM(list->items[row].value));
        SendMessageW(combo, CB_SETITEMHEIGHT, item, kLayoutItemHeight);
        ++item;
    }
}

DWORD* FinishingMask(UI_CONTEXT* c) {
    return &c->DetailDialogs.finishingMask;
}

} // namespace

// Gives 1 only when both checks are 1; with either one off the result is 2.
SHORT Page300Picture(const UI_CONTEXT* c) {
    return c->POD_Check.current == 1 && c->WaitMode_Check.current == 1 ? 1 : 2;
}

LONG MarkPage300Changed(HWND page, WORD control, SHORT) {
    UI_CONTEXT* c = ContextOf(page);
    if (c == nullptr) return 0;
    DWORD bit = 0;
    for (size_t i = 0; i < std::size(kPage300Checks); ++i)
        if (kPage300Checks[i].control == control) bit = Page300CheckBit(i);
    if (control == 324 || control == 325) bit = kPage300WaitModeBit;
    if (control == 340 || control == 341) bit = kPage300JobModeBit;
    if (control == 163 || control == 164) bit = kPage300ViewBit;
    if (control == kPage300LayoutCombo) bit = kPage300LayoutBit;
    if (control == kPage300BindMarginCombo) bit = kPage300BindMarginBit;
    if (bit == 0) return 1;
    c->DetailDialogs.finishingMask = bit;
    RefreshPage300Controls(page);
    return 1;
}

void RefreshPage300Controls(HWND page) {
    UI_CONTEXT* c = ContextOf(page);
    if (c == nullptr) return;
    DWORD& mask = c->DetailDialogs.finishingMask;
    // Set when 301 or 302 was refreshed, so that the layout mode is updated once after the loop
    // even if both were. That happens before the layout combo is filled further down in the same
    // pass.
    bool layoutFollows = false;
    for (size_t i = 0; i < std::size(kPage300Checks); ++i) {
        const DWORD bit = Page300CheckBit(i);
        if (!TakeBit(mask, bit)) continue;
        const PAGE300_CHECK& check = kPage300Checks[i];
        CheckDlgButton(page, check.control,
                       CheckAt(c, check.slot).current == 1 ? BST_CHECKED : BST_UNCHECKED);
        if (check.control == 301 || check.control == 302) layoutFollows = true;
    }
    // Print on demand with its N-up switch decides the layout kind, unless
    // the Setup page's own layout switch does.
    if (layoutFollows) UpdateLayoutMode(c);
    if (TakeBit(mask, kPage300WaitModeBit)) {
        CheckRadioPair(page, 324, 325, ValueOf(c->lpWaitMode) == 1);
    }
    if (TakeBit(mask, kPage300JobModeBit)) {
        CheckRadioPair(page, 340, 341, ValueOf(c->lpJobMode) == 1);
    }
    if (TakeBit(mask, kPage300ViewBit)) {
        const bool paper = Page300View(c) == 1;
        // The pair is passed as 164, 163, against the id order used for the other radios, so the
        // order of the two ids belongs with the test for 1.
        CheckRadioPair(page, 164, 163, paper);
    }
    if (TakeBit(mask, kPage300LayoutBit)) {
        FillLayoutCombo(page, c);
    }
    if (TakeBit(mask, kPage300BindMarginBit)) {
        HWND combo = GetDlgItem(page, kPage300BindMarginCombo);
        if (combo != nullptr)
            FillOptionCombo(combo, c, c->lpBindMargin, kPage300BindMarginCombo, nullptr, kNoExcludedValue);
    }
}

INT_PTR Page300DlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return ShowSettingsDlgProc(page, message, wParam, lParam, FinishingMask, kPage300All,
                               RefreshPage300Controls);
}

INT_PTR ImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Each up-down has the id after its box, as in kRows: 2324 serves 2323. A new numeric row
        // needs its box added here as well.
        for (WORD box : {2323, 2327, 2330, 2334, 2338, 2341})
            SendDlgItemMessageW(dialog, box + 1, UDM_SETBUDDY,
                                reinterpret_cast<WPARAM>(GetDlgItem(dialog, box)), 0);
    }
    // 0xFFF is the ten row bits, 0x3FF, plus the mode bit 0x400 and the back-auto bit 0x800.
    return ShowSettingsDlgProc(dialog, message, wParam, lParam, ImageShiftMask, 0xFFF,
                               RefreshImageShiftControls);
}

INT_PTR PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Control 2360 is hidden during initialization, before the dialog is first shown, and the
    // message then goes on to the common procedure.
    if (message == WM_INITDIALOG) ShowWindow(GetDlgItem(dialog, 2360), SW_HIDE);
    return ShowSettingsDlgProc(dialog, message, wParam, lParam, PrintPositionMask, 0x01,
                               RefreshPrintPositionControls);
}
