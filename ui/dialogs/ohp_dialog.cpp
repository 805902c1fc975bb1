// The OHP interleaf dialog 2020: a blank or a printed sheet between
// transparencies and the tray it comes from, on the sheet's own UI_CONTEXT;
// Cancel puts both back. Three picture boxes over the hidden static 2025
// show the chosen kind.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/dialog_lists.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pictures/pictures.h"

#include <algorithm>

namespace {

// Edits the sheet type and tray directly in the context, so a choice takes effect there before OK.
// Opening saves both values, creates the pictures and marks everything for a first refresh. After
// that a command stores its value, sets a bit in ohpInterleaveMask and lets the refresh bring
// radios, combo and picture into line. Closing releases what the block holds, and Cancel first
// writes the saved values back.
enum : WORD {
    kBlankRadio = 2021,
    kPrintedRadio = 2022,
    kTrayCombo = 2024,
    kPictureAnchor = 2025,
};

struct OHP_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    // Passed to FillOptionCombo for the tray combo and released in CloseOhp.
    SHORT* rowValues;
    SHORT* rowValuesAgain;
    BYTE savedType;
    SHORT savedTray;
    // Entry 0 is the overlay drawn over the sheet, entry 1 the sheet for type 1, and entry 2 the
    // sheet for other types.
    HGLOBAL pictures[3]; // bitmaps 10213, 10214, 10215
};

OHP_BLOCK* Block(HWND dialog) {
    return static_cast<OHP_BLOCK*>(GetDialogBlock(dialog));
}

// Bit 1 stands for the radios and the picture, bit 2 for the tray combo.
DWORD& Mask(UI_CONTEXT* context) {
    return context->DetailDialogs.ohpInterleaveMask;
}

// Pictures and row values are reached through the block, so they are released before
// EndBlockDialog. Pictures that could not be created are null and skipped.
void CloseOhp(HWND dialog, OHP_BLOCK* block, int result) {
    for (HGLOBAL& picture : block->pictures)
        if (picture) FreePictureBox(picture);
    FreeRowValues(block->rowValues);
    EndBlockDialog(dialog, result);
}

void InitOhp(HWND dialog, UI_CONTEXT* c) {
    ShowWindow(GetDlgItem(dialog, kPictureAnchor), SW_HIDE);
    // Without a context or tray list no block is made, and the later handlers then return without
    // acting.
    if (c == nullptr || c->lpOIPaperTray == nullptr) return;
    auto* block = StartListDialogBlock<OHP_BLOCK>(dialog, c, c->lpOIPaperTray->count);
    if (block == nullptr) return;
    HMODULE module = LoadResLibrary();
    for (UINT n = 0; n < 3; ++n)
        block->pictures[n] =
            CreatePictureBox(module, dialog, GetDlgItem(dialog, kPictureAnchor), 10213 + n, 0, 0, 0, 0, 0);
    FreeResLibrary();
    // Both bits are set so that the first refresh fills the radios and the combo together.
    Mask(c) = 3;
    block->savedType = BYTE(c->lpOhpIntlvType->current);
    block->savedTray = c->lpOIPaperTray->current;
    RefreshOhpInterleaveControls(dialog);
}

void OhpCommand(HWND dialog, WORD control, WORD code) {
    auto* block = EnterDialogCommand<OHP_BLOCK>(dialog, control, kOhpInterleaveDialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    switch (control) {
    case kBlankRadio:
    case kPrintedRadio: {
        const SHORT type = control == kBlankRadio ? 0 : 1;
        // A click on the radio already chosen ends here, which saves a needless repaint.
        if (type == c->lpOhpIntlvType->current) return;
        c->lpOhpIntlvType->current = type;
        MarkOhpInterleaveChanged(dialog, control, type);
        return;
    }
    case kTrayCombo: {
        if (code != CBN_SELCHANGE) return;
        const WORD row = FindComboSelectionInOptions(GetDlgItem(dialog, kTrayCombo), c->lpOIPaperTray);
        // The row is unsigned, so this one comparison rejects whatever lies outside the list
        // before it is used as an index.
        if (row >= c->lpOIPaperTray->count) return;
        // Index and value describe the same choice and are updated together.
        c->lpOIPaperTray->currentIndex = row;
        c->lpOIPaperTray->current = c->lpOIPaperTray->items[row].value;
        MarkOhpInterleaveChanged(dialog, kTrayCombo, c->lpOIPaperTray->current);
        return;
    }
    case IDOK:
        CloseOhp(dialog, block, IDOK);
        return;
    case IDCANCEL:
        // The saved values are read out of the block before CloseOhp ends it.
        c->lpOhpIntlvType->current = block->savedType;
        c->lpOIPaperTray->current = block->savedTray;
        CloseOhp(dialog, block, IDCANCEL);
        return;
    default:
        return;
    }
}

// The order matters: SRCCOPY lays down the sheet, then SRCAND darkens it with the overlay and
// leaves it unchanged under white pixels. Reversed, the sheet would cover the overlay. Type 1
// takes bitmap 10214, type 0 takes 10215.
void PaintOhp(HWND dialog) {
    OHP_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    PAINTSTRUCT paint;
    BeginPaint(dialog, &paint);
    HGLOBAL sheet = block->pictures[block->context->lpOhpIntlvType->current == 1 ? 1 : 2];
    if (sheet) BlitPictureBox(sheet, 20, 11, SRCCOPY);
    if (block->pictures[0]) BlitPictureBox(block->pictures[0], 11, 17, SRCAND);
    EndPaint(dialog, &paint);
}

} // namespace

// Assigns the mask instead of adding to it, so just the group of this control is refreshed.
// Returns 0 without a block and 1 otherwise, even for a control it does not know.
LONG MarkOhpInterleaveChanged(HWND dialog, WORD control, SHORT) {
    OHP_BLOCK* block = Block(dialog);
    if (block == nullptr) return 0;
    DWORD bit = 0;
    if (control == kBlankRadio || control == kPrintedRadio) bit = 0x01;
    if (control == kTrayCombo) bit = 0x02;
    if (bit == 0) return 1;
    Mask(block->context) = bit;
    RefreshOhpInterleaveControls(dialog);
    return 1;
}

void RefreshOhpInterleaveControls(HWND dialog) {
    OHP_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    DWORD& mask = Mask(c);
    if (TakeBit(mask, 0x01)) {
        const bool printed = c->lpOhpIntlvType->current == 1;
        CheckRadioPair(dialog, kBlankRadio, kPrintedRadio, printed);
        // The picture depends on the type, so the dialog is repainted too. FALSE skips erasing the
        // background, as the new sheet is copied over the old one.
        InvalidateRect(dialog, nullptr, FALSE);
    }
    if (TakeBit(mask, 0x02)) {
        FillOptionCombo(GetDlgItem(dialog, kTrayCombo), c, c->lpOIPaperTray, kTrayCombo, block->rowValues,
                        kNoExcludedValue);
    }
}

INT_PTR OhpInterleaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        UseDetailDialogTemplates();
        // The creator of the dialog hands over the UI_CONTEXT as the init parameter.
        InitOhp(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return 1;
    case WM_COMMAND:
        OhpCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        return 1;
    case WM_PAINT:
        PaintOhp(dialog);
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
