// The booklet dialog 2760: mode 1 prints on paper twice the output paper,
// mode 2 on the output paper itself. The radios move the booklet switch and
// list value between the two booklet pairs of the sheet's own UI_CONTEXT, so
// that exactly one pair carries the booklet; Cancel restores both pairs and
// the mode. A radio whose mode would make the output paper impossible is
// disabled.
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/zoom_geometry.h"
#include "ui/pictures/pictures.h"

namespace {

// Switches a sheet between two booklet modes by editing its UI_CONTEXT directly, with a snapshot
// kept for Cancel. BookletDlgProc creates the block and the snapshot at WM_INITDIALOG and hands
// commands to BookletCommand. A radio click goes through SwitchMode, which moves the booklet and
// calls MarkBookletChanged; that sets bookletMask and comes back to RefreshBookletControls for the
// radios, the notes and a repaint. Each refresh also tries the other mode on the live context and
// undoes it. The block must exist before a refresh, because the context is found through it.
enum : WORD {
    kMode1Radio = 2761,
    kMode2Radio = 2762,
    kPictureArea = 2763,
    kMode1Note = 2765,
    kMode2Note = 2766,
};

// The saved fields are written once at WM_INITDIALOG and only read afterwards. savedMode also
// tells OK whether the mode differs from the one at opening.
struct BOOKLET_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    SHORT savedMode;
    SHORT savedBooklet;
    SHORT savedBookletList;
    SHORT savedEngBooklet;
    SHORT savedEngBookletList;
};

BOOKLET_BLOCK* Block(HWND dialog) {
    return static_cast<BOOKLET_BLOCK*>(GetDialogBlock(dialog));
}

// Returns a reference, so that clearing a bit through it changes the context itself.
DWORD& Mask(UI_CONTEXT* context) {
    return context->DetailDialogs.bookletMask;
}

// Moves the booklet from the mode-2 pair to the mode-1 pair or back.
void MoveToMode(UI_CONTEXT* c, SHORT mode, SHORT booklet, SHORT bookletList, SHORT engBooklet,
                SHORT engBookletList) {
    // The arguments are copies taken before the call, so writing one pair cannot disturb the
    // values still to be moved. Only the switch of the pair left behind is cleared; its list value
    // stays.
    if (mode == 1) {
        c->EngBooklet_Check.current = booklet;
        c->lpEngBooklet->current = bookletList;
        c->Booklet_Check.current = 0;
    } else {
        c->Booklet_Check.current = engBooklet;
        c->lpBooklet2->current = engBookletList;
        c->EngBooklet_Check.current = 0;
    }
    c->lpBookletMode->current = mode;
}

// 1 when the output paper stays possible in the other mode.
bool OtherModeKeepsPaper(HWND dialog, UI_CONTEXT* c) {
    const SHORT mode = c->lpBookletMode->current;
    const SHORT booklet = c->Booklet_Check.current, bookletList = c->lpBooklet2->current;
    const SHORT engBooklet = c->EngBooklet_Check.current, engBookletList = c->lpEngBooklet->current;
    // The undo writes all five values back directly. Calling MoveToMode in reverse would not do,
    // since the trial has overwritten the list value of the target pair, which may have differed.
    return OutputPaperStaysPossible(
        dialog, c,
        [&] { MoveToMode(c, mode == 1 ? 2 : 1, booklet, bookletList, engBooklet, engBookletList); },
        [&] {
            c->lpBookletMode->current = mode;
            c->Booklet_Check.current = booklet;
            c->lpBooklet2->current = bookletList;
            c->EngBooklet_Check.current = engBooklet;
            c->lpEngBooklet->current = engBookletList;
        });
}

void SwitchMode(HWND dialog, BOOKLET_BLOCK* block, SHORT mode) {
    UI_CONTEXT* c = block->context;
    // Selecting the current mode again must do nothing: in mode 1 a second move would copy the
    // already cleared Booklet_Check into EngBooklet_Check and lose the booklet.
    if (c->lpBookletMode->current == mode) return;
    MoveToMode(c, mode, c->Booklet_Check.current, c->lpBooklet2->current, c->EngBooklet_Check.current,
               c->lpEngBooklet->current);
    MarkBookletChanged(dialog, mode == 1 ? kMode1Radio : kMode2Radio, mode);
}

void CloseBooklet(HWND dialog, int result) {
    EndBlockDialog(dialog, result);
}

void BookletCommand(HWND dialog, WORD control) {
    auto* block = EnterDialogCommand<BOOKLET_BLOCK>(dialog, control, kBookletDialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    switch (control) {
    case kMode1Radio:
        SwitchMode(dialog, block, 1);
        return;
    case kMode2Radio:
        SwitchMode(dialog, block, 2);
        return;
    case IDOK:
        // Compared with the mode at opening, so going from 2 to 1 and back to 2 counts as no
        // change. The dependent settings are brought up to date here, before the dialog and its
        // block are closed.
        if (c->lpBookletMode->current != block->savedMode) {
            BindFeatureRegistry(c);
            if (c->lpBookletMode->current != 1) UpdateAutoZoomAfterChange(dialog, c, 134);
            UpdateLayoutMode(c);
            EvaluateControlEnableRules(dialog, c);
        }
        CloseBooklet(dialog, IDOK);
        return;
    case IDCANCEL:
        // The saved values must be read before CloseBooklet ends the block.
        c->lpBookletMode->current = block->savedMode;
        c->Booklet_Check.current = block->savedBooklet;
        c->lpBooklet2->current = block->savedBookletList;
        c->EngBooklet_Check.current = block->savedEngBooklet;
        c->lpEngBooklet->current = block->savedEngBookletList;
        CloseBooklet(dialog, IDCANCEL);
        return;
    default:
        return;
    }
}

} // namespace

// Gives callers the context without exposing BOOKLET_BLOCK, which is local to this file.
UI_CONTEXT* BookletDialogContext(HWND dialog) {
    return DialogContextOf<BOOKLET_BLOCK>(dialog);
}

void RefreshBookletControls(HWND dialog) {
    BOOKLET_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    DWORD& mask = Mask(c);
    const bool mode1 = c->lpBookletMode->current == 1;
    if (TakeBit(mask, 0x01)) {
        CheckRadioPair(dialog, kMode2Radio, kMode1Radio, mode1);
        // No background erase is requested, because DrawBookletPreview fills the picture area
        // itself.
        InvalidateRect(dialog, nullptr, FALSE);
    }
    // The trial concerns the mode not in use, so its result may only disable the other radio; the
    // radio of the current mode is enabled in both branches.
    const bool failed = !OtherModeKeepsPaper(dialog, c);
    if (mode1) {
        EnableWindow(GetDlgItem(dialog, kMode1Radio), TRUE);
        // Leaving mode 1 has three more obstacles than leaving mode 2: N-up, binding margin and
        // graphics mode 1 each block the mode-2 radio even when the paper would stay possible.
        const bool blocked = failed || c->Nup_Check.current == 1 || c->BindMargin_Check.current == 1 ||
                             c->lpGraphicsMode->current == 1;
        EnableWindow(GetDlgItem(dialog, kMode2Radio), !blocked);
    } else {
        EnableWindow(GetDlgItem(dialog, kMode2Radio), TRUE);
        EnableWindow(GetDlgItem(dialog, kMode1Radio), !failed);
    }
    ShowWindow(GetDlgItem(dialog, kMode1Note), mode1 ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kMode2Note), mode1 ? SW_HIDE : SW_SHOW);
    mask &= ~DWORD(0x02);
}

void DrawBookletPreview(HWND dialog, UI_CONTEXT* c) {
    if (c == nullptr) return;
    RECT area{};
    // The control is hidden at WM_INITDIALOG and serves only as a placeholder; its rectangle is
    // still valid and is converted from screen to client coordinates for drawing on the dialog.
    GetWindowRect(GetDlgItem(dialog, kPictureArea), &area);
    RectScreenToClient(dialog, &area);
    HDC dc = GetDC(dialog);
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    // Offsets from the centre of the area: with left 10 and right 210, cx is 10 + 100 - 37 = 73.
    const int cx = area.left + (area.right - area.left) / 2 - 37;
    const int cy = area.top + (area.bottom - area.top) / 2 - 40;
    // Counts quarter-turn conditions, of which only the parity matters. Orientation 2 with layout
    // 5 under Layout_Check2 and N-up gives 2, so the upright pictures are drawn; orientation 2
    // alone gives 1 and the turned ones.
    int counter = c->lpOrientation->current == 2 ? 1 : 0;
    const SHORT layout = c->lpLayout->current;
    if (c->Layout_Check2.current == 1 && c->Nup_Check.current == 1) {
        if (layout == 5 || layout == 8) ++counter;
    } else if (c->POD_Check.current == 1) {
        if (c->POD_Nup_Check.current == 1 && (layout == 5 || layout == 8)) ++counter;
        if (c->POD_OnePerSheet_Check.current == 1) ++counter;
    }
    const bool turned = (counter & 1) != 0;
    const bool mode2 = c->lpBookletMode->current == 2;
    if (!turned) {
        BlitMaskedBitmapById(dc, area.left + 32, cy, 15920, 15921);
        BlitMaskedBitmapById(dc, cx, cy, 15936, 15937);
        UINT mask;
        if (mode2)
            mask = c->lpBooklet2->current == 0 ? 15924 : 15922;
        else
            mask = c->lpEngBooklet->current == 0 ? 15928 : 15926;
        // Picture and mask have consecutive ids: mode 2 with list value 0 uses 15924 and 15925.
        BlitMaskedBitmapById(dc, cx + 82, cy, mask, mask + 1);
    } else {
        BlitMaskedBitmapById(dc, area.left + 22, cy + 10, 15930, 15931);
        BlitMaskedBitmapById(dc, cx, cy, 15936, 15937);
        const UINT mask = mode2 ? 15932 : 15934;
        // Mode 2 sits 9 pixels higher, at cy + 1 instead of cy + 10. The list value plays no part
        // in the turned pictures.
        BlitMaskedBitmapById(dc, cx + 70, cy + 10 - (mode2 ? 9 : 0), mask, mask + 1);
    }
    ReleaseDC(dialog, dc);
}

INT_PTR BookletDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        UseDetailDialogTemplates();
        auto* c = reinterpret_cast<UI_CONTEXT*>(lParam);
        ShowWindow(GetDlgItem(dialog, kPictureArea), SW_HIDE);
        auto* block = StartDialogBlock<BOOKLET_BLOCK>(dialog, c);
        if (block == nullptr) return 1;
        Mask(c) = 0;
        block->savedMode = c->lpBookletMode->current;
        block->savedBooklet = c->Booklet_Check.current;
        block->savedBookletList = c->lpBooklet2->current;
        block->savedEngBooklet = c->EngBooklet_Check.current;
        block->savedEngBookletList = c->lpEngBooklet->current;
        // Set after the snapshot so that the first refresh checks the right radio and requests a
        // repaint.
        Mask(c) = 3;
        RefreshBookletControls(dialog);
        return 1;
    }
    case WM_COMMAND:
        BookletCommand(dialog, LOWORD(wParam));
        return 1;
    case WM_PAINT: {
        BOOKLET_BLOCK* block = Block(dialog);
        if (block == nullptr) return 0;
        PAINTSTRUCT paint;
        // BeginPaint and EndPaint validate the update region, without which WM_PAINT would keep
        // coming. The preview draws through its own DC, so it is not clipped to that region.
        BeginPaint(dialog, &paint);
        DrawBookletPreview(dialog, block->context);
        EndPaint(dialog, &paint);
        return 1;
    }
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
