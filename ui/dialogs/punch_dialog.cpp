// The punch dialog 2790: two or three punch holes, on the sheet's own
// UI_CONTEXT; Cancel puts the number back. The radio of a number with which
// the output paper would be impossible is disabled.
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace {

// Keeps the chosen number of holes in the context while the dialog is open and shows it through
// radios. A click stores the number, sets a bit in punchMask and refreshes; the refresh also tries
// the other number against the output paper to decide whether its radio may be used. Opening saves
// the number so that Cancel can write it back before the dialog ends.
enum : WORD {
    kTwoHoles = 2792,
    kThreeHoles = 2793,
    kFourHoles = 2794, // not in the template
};

struct PUNCH_BLOCK {
    HWND dialog;
    UI_CONTEXT* context;
    BYTE savedHoles;
};

PUNCH_BLOCK* Block(HWND dialog) {
    return static_cast<PUNCH_BLOCK*>(GetDialogBlock(dialog));
}

// Bit 1 asks for the check marks to be redrawn. Bit 2 is cleared at the end of a refresh without
// being tested, because the enabling is worked out there regardless.
DWORD& Mask(UI_CONTEXT* context) {
    return context->DetailDialogs.punchMask;
}

// 1 when the output paper stays possible with the other number of holes.
bool OtherHolesKeepPaper(HWND dialog, UI_CONTEXT* c) {
    // Taken before the trial, since the first lambda changes the live context and the second must
    // put this number back. The trial swaps 2 and 3; another number stays as it is, so the paper
    // is then tested with the present setting.
    const SHORT holes = c->lpPunchHoles->current;
    return OutputPaperStaysPossible(
        dialog, c,
        [&] {
            if (holes == 2) c->lpPunchHoles->current = 3;
            if (holes == 3) c->lpPunchHoles->current = 2;
        },
        [&] { c->lpPunchHoles->current = holes; });
}

void PunchCommand(HWND dialog, WORD control) {
    auto* block = EnterDialogCommand<PUNCH_BLOCK>(dialog, control, kPunchDialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    switch (control) {
    case kTwoHoles:
    case kThreeHoles:
    case kFourHoles: {
        // The radio ids run in step with the numbers: 2793 - 2792 + 2 gives 3 holes.
        const SHORT holes = SHORT(control - kTwoHoles + 2);
        if (holes == c->lpPunchHoles->current) return;
        c->lpPunchHoles->current = holes;
        MarkPunchChanged(dialog, control, holes);
        return;
    }
    case IDCANCEL:
        // Restored while the block still exists; the fall-through then ends the dialog with
        // IDCANCEL as its result.
        c->lpPunchHoles->current = block->savedHoles;
        [[fallthrough]];
    case IDOK:
        EndBlockDialog(dialog, control);
        return;
    default:
        return;
    }
}

} // namespace

// Expects the new number to be in the context already, as the last parameter is ignored. A control
// other than the two radios gets 1 without a refresh, and a missing block gives 0.
LONG MarkPunchChanged(HWND dialog, WORD control, SHORT) {
    PUNCH_BLOCK* block = Block(dialog);
    if (block == nullptr) return 0;
    if (control != kTwoHoles && control != kThreeHoles) return 1;
    Mask(block->context) = 0x01;
    RefreshPunchControls(dialog);
    return 1;
}

void RefreshPunchControls(HWND dialog) {
    PUNCH_BLOCK* block = Block(dialog);
    if (block == nullptr) return;
    UI_CONTEXT* c = block->context;
    DWORD& mask = Mask(c);
    const SHORT holes = c->lpPunchHoles->current;
    if (TakeBit(mask, 0x01)) {
        // With 3 holes, 2793 matches and gets the mark while its neighbours lose it. The id
        // missing from the template is harmless here, because CheckDlgButton has no control to act
        // on.
        for (WORD control = kTwoHoles; control <= kFourHoles; ++control)
            CheckDlgButton(dialog, control, holes == control - kTwoHoles + 2 ? BST_CHECKED : BST_UNCHECKED);
    }
    const bool failed = !OtherHolesKeepPaper(dialog, c);
    // The radio of the present number stays enabled, so the current choice remains visible as
    // valid; the other one depends on the trial. For a number other than 2 or 3 both keep their
    // state.
    if (holes == 2) {
        EnableWindow(GetDlgItem(dialog, kTwoHoles), TRUE);
        EnableWindow(GetDlgItem(dialog, kThreeHoles), !failed);
    } else if (holes == 3) {
        EnableWindow(GetDlgItem(dialog, kThreeHoles), TRUE);
        EnableWindow(GetDlgItem(dialog, kTwoHoles), !failed);
    }
    mask &= ~DWORD(0x02);
}

INT_PTR PunchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        UseDetailDialogTemplates();
        auto* c = reinterpret_cast<UI_CONTEXT*>(lParam);
        auto* block = StartDialogBlock<PUNCH_BLOCK>(dialog, c);
        if (block == nullptr) return 1;
        Mask(c) = 0;
        // Saved before the first refresh, whose trial works on the same field.
        block->savedHoles = BYTE(c->lpPunchHoles->current);
        Mask(c) = 3;
        RefreshPunchControls(dialog);
        return 1;
    }
    case WM_COMMAND:
        PunchCommand(dialog, LOWORD(wParam));
        return 1;
    default:
        return AnswerHelpMessage(dialog, message, lParam);
    }
}
