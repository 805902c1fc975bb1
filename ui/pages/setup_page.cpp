// The Setup page (dialog template 100), the first page of the document
// sheet: orientation, paper sizes and zoom, tray and media type, layout,
// finishing, copies and output, with the settings button, the preview and
// the restore-defaults button. Every change runs the constraint engine and
// marks the sheet changed; the page's refresh keeps the controls in step.
#include <cstring>
#include <initializer_list>

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"
#include "ui/library/recall_details.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_commands.h"
#include "ui/pages/pages.h"
#include "ui/pages/setup_page.h"
#include "ui/pages/setup_services.h"
#include "ui/pictures/pictures.h"

namespace {

// Runs one property page on top of the UI_CONTEXT its sheet shares. InitSetupPage ties a
// SETUP_PAGE_BLOCK to the window, and the command, notification and drawing handlers fetch the
// context from it, so they do little or nothing before it exists. A command changes a `current`
// value or hands the control to the constraint engine, after which controls and previews are
// refreshed and the sheet is marked changed. ApplySetupPage later copies `current` to `committed`
// and saves. The detail dialogs run modally inside a command, and most of the flow functions exist
// to undo or complete what such a dialog did.
constexpr DWORD kPageHelpContext = 2002;
// Both the list value of the entry that opens the user-size dialog and the base of the codes
// UserSizeFlow builds from the dialog's choice.
constexpr SHORT kUserSizeEntry = 512;
constexpr SHORT kBookletDetails = 3;
constexpr SHORT kBindingDetails = 10;
constexpr SHORT kUserSizeTen = 10;
constexpr int kPasswordUnits = 11;
// Messages shown when confidential output has no password, and when job
// combination loses its password.
constexpr UINT kNoPasswordText = 25201;
constexpr UINT kNoPasswordCaption = 20023;
constexpr UINT kJobCombinationText = 25402;
constexpr UINT kJobCombinationCaption = 25401;

HINSTANCE PageInstance(HWND page) {
    return reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(GetWindowLongW(page, GWL_HINSTANCE)));
}

// The context travels as the dialog's WM_INITDIALOG lParam. The call returns when the dialog has
// ended, so the caller can read the results from the context straight away.
INT_PTR RunDialog(HWND page, WORD templateId, DLGPROC procedure, UI_CONTEXT* context) {
    return DialogBoxParamW(PageInstance(page), MAKEINTRESOURCEW(templateId), page, procedure,
                           reinterpret_cast<LPARAM>(context));
}

// The value of the option row the combo's selection names; false when none.
bool SelectedValue(HWND page, WORD control, const OPTION_LIST* list, SHORT* value) {
    if (list == nullptr) return false;
    const WORD row = FindComboSelectionInOptions(GetDlgItem(page, control), list);
    // 0xFFFF means that no row matches the selection; the count check keeps the index inside the
    // list.
    if (row == 0xFFFF || row >= list->count) return false;
    *value = list->items[row].value;
    return true;
}

// Puts the combo back on the value the settings hold, for use after a cancelled dialog.
// CB_SETCURSEL sends no CBN_SELCHANGE, so this does not start the flow again.
void SelectValue(HWND page, WORD control, const OPTION_LIST* list) {
    SendDlgItemMessageW(page, control, CB_SETCURSEL, OptionIndexOfValue(list, list->current), 0);
}

// The stored password goes through ScramblePassword into a local buffer, and an empty result is
// recognised by its first character.
bool PasswordIsEmpty(const UI_CONTEXT* context) {
    WCHAR plain[kPasswordUnits] = {};
    ScramblePassword(context->szSecurePassword, plain);
    return plain[0] == 0;
}

// Confidential output without a password is switched off again.
void DropConfidentialOutput(HWND page, UI_CONTEXT* context) {
    MessageBoxW(page, GetResString(kNoPasswordText), GetResString(kNoPasswordCaption), MB_ICONINFORMATION);
    // The value is cleared before the mark, because SetupPageMarkChanged refreshes the page at
    // once and must find the new state.
    context->Password_Check.current = 0;
    SetupPageMarkChanged(page, kSetupConfidential, 0);
}

// Document size (111) or output paper (114), the user-size entry included.
void UserSizeFlow(HWND page, SETUP_PAGE_BLOCK* block, WORD control) {
    UI_CONTEXT* context = block->context;
    const bool document = control == kSetupDocumentSize;
    // Pointers to members let the same code read the list from the sheet's context and from the
    // dialog's copy.
    OPTION_LIST* UI_CONTEXT::*member = document ? &UI_CONTEXT::lpMediaSize : &UI_CONTEXT::lpOutputPaper;
    OPTION_LIST* UI_CONTEXT::*number = document ? &UI_CONTEXT::lpUDPaperType : &UI_CONTEXT::lpUDMediaType;
    SHORT value = 0;
    if (!SelectedValue(page, control, context->*member, &value)) return;
    if (value == kUserSizeEntry) {
        // The dialog works on a copy, which replaces the sheet's settings
        // only when it is confirmed.
        UI_CONTEXT* copy = DuplicateContext(context);
        if (copy == nullptr) {
            // The dialog cannot open without its copy: the person is told,
            // and the list shows the size the settings hold.
            ShowNotEnoughMemory(page);
            SelectValue(page, control, context->*member);
            return;
        }
        // While the dialog runs, page messages that look up the block work on the copy. Both ways
        // out must put the sheet's context back before the copy is freed, or the block would point
        // to freed memory.
        block->context = copy;
        copy->DetailDialogs.userPaperMode = document ? 1 : 0;
        const SHORT code = (copy->*member)->current;
        // When the list already holds a user size, the dialog opens on that size's index.
        if (IsUserPaperCode(code) && copy->*number != nullptr)
            (copy->*number)->current = UserPaperIndexFromCode(code);
        const INT_PTR result = RunDialog(page, kUserPaperDialog, UserPaperDlgProc, copy);
        if (result == IDOK) {
            // Read before the copy is freed below.
            const SHORT chosen = copy->*number != nullptr ? (copy->*number)->current : 0;
            CopyContext(context, copy);
            block->context = context;
            FreeContextCopy(&copy);
            // Index 3 becomes 512 + 3 = 515, but index 10 becomes 256 and not 522.
            value = chosen == kUserSizeTen ? SHORT(256) : SHORT(kUserSizeEntry + chosen);
            SetUserSizeSlot(control, value);
        } else {
            block->context = context;
            FreeContextCopy(&copy);
            // The combo still shows the entry that opened the dialog, so it goes back to the size
            // in force.
            SelectValue(page, control, context->*member);
            return;
        }
    }
    // The size that was changed is passed as the new value, since this function has not written it
    // to the list's `current`; the other size comes from its list. Both are computed before the
    // constraints run.
    ComputeUserSizeMargins(context, kSetupDocumentSize, document ? value : context->lpMediaSize->current);
    ComputeUserSizeMargins(context, kSetupOutputPaper, document ? context->lpOutputPaper->current : value);
    if (!ResolveAfterControlChange(page, context, control)) ShowNotEnoughMemory(page);
    WarnUserPaperOutOfRange(page, context);
    NotifySheetChanged(page);
}

// Booklet (135 or 160): the details entry opens the booklet dialog.
void BookletFlow(HWND page, UI_CONTEXT* context, WORD control) {
    OPTION_LIST* list = control == kSetupBooklet2List ? context->lpBooklet2 : context->lpEngBooklet;
    SHORT value = 0;
    if (!SelectedValue(page, control, list, &value)) return;
    // An ordinary entry needs no dialog and goes straight to the engine.
    if (value != kBookletDetails) {
        ResolveControlChange(page, context, control);
        return;
    }
    // Unlike the user-size dialog, this one works on the sheet's own context, so the list value is
    // kept here to be restored on cancel.
    const SHORT saved = list->current;
    // Names the dialog as the current owner while it is open. ValidateCopies, for one, writes to
    // the page's copies edit only under kOwnerSetup, so the id has to be set back afterwards.
    context->wSubDialogId = kBookletDialog;
    const INT_PTR result = RunDialog(page, kBookletDialog, BookletDlgProc, context);
    context->wSubDialogId = kOwnerSetup;
    if (result == IDCANCEL) {
        list->current = saved;
        SelectValue(page, control, list);
    } else {
        // This path does not go through ResolveControlChange, so it refreshes the page, applies
        // the enable rules and marks the sheet itself. The zoom rule comes after the general
        // rules, so its answer is the one that stays on the zoom controls.
        context->UpdateMask[kMaskSetupPage] = kSetupMaskAll & ~kSetupMaskView;
        RefreshSetupPage(page, nullptr);
        EvaluateAndApplyEnableRules(page, context);
        ApplyZoomControlsRule(page, context);
        NotifySheetChanged(page);
    }
    InvalidateAllPreviews(page, context);
}

// Binding position (156): the details entry opens the binding-margin dialog.
void BindingFlow(HWND page, UI_CONTEXT* context) {
    OPTION_LIST* list = context->lpBindMargin;
    SHORT value = 0;
    if (!SelectedValue(page, kSetupBindPosition, list, &value)) return;
    const SHORT saved = list->current;
    // Stays true for an ordinary entry, which then shares the engine call below with a confirmed
    // dialog.
    bool accepted = true;
    if (value == kBindingDetails) {
        context->wSubDialogId = kGutterDialog;
        // The feature values are recorded before the dialog can change them.
        SnapshotFeatureValues(context);
        if (RunDialog(page, kGutterDialog, GutterDlgProc, context) == IDCANCEL) {
            accepted = false;
        } else {
            FillSetupOptionCombo(page, kSetupBindPosition);
            SnapshotDialogFeatures(context, kGutterDialog);
        }
        context->wSubDialogId = kOwnerSetup;
    }
    if (accepted) {
        ResolveControlChange(page, context, kSetupBindPosition);
        return;
    }
    // A cancelled dialog restores the list and its combo, and the sheet is not marked changed by
    // this function.
    list->current = saved;
    SelectValue(page, kSetupBindPosition, list);
    InvalidateAllPreviews(page, context);
}

// The constraints run first, because they may alter the check box; the password is asked for only
// if confidential output is still on. The dialog's result is not looked at: the password decides,
// so cancelling with one already stored keeps the option on.
void ConfidentialFlow(HWND page, UI_CONTEXT* context) {
    if (!ResolveAfterControlChange(page, context, kSetupConfidential)) {
        ShowNotEnoughMemory(page);
        return;
    }
    if (context->Password_Check.current == 1) {
        context->lPasswordDialogMode = 1;
        RunDialog(page, kConfidentialDialog, UserPasswordDlgProc, context);
        if (PasswordIsEmpty(context)) DropConfidentialOutput(page, context);
    }
    NotifySheetChanged(page);
}

void UserSettingsFlow(HWND page, UI_CONTEXT* context) {
    context->lPasswordDialogMode = 0;
    if (RunDialog(page, kUserSettingsDialog, UserPasswordDlgProc, context) != IDOK) return;
    // Read once after the dialog is confirmed. An empty password then takes away the settings that
    // depend on it: output method 2 falls back to 1, and confidential output and job combination
    // are switched off with a message each.
    const bool empty = PasswordIsEmpty(context);
    // Secure print (output method 2) needs a password.
    if (empty && context->lpOutputMethod != nullptr && context->lpOutputMethod->current == 2)
        context->lpOutputMethod->current = 1;
    if (empty && context->Password_Check.current == 1) DropConfidentialOutput(page, context);
    if (empty && context->JobComb_Check.current == 1) {
        MessageBoxW(page, GetResString(kJobCombinationText), GetResString(kJobCombinationCaption),
                    MB_ICONINFORMATION);
        context->JobComb_Check.current = 0;
    }
    NotifySheetChanged(page);
}

void RestoreDefaults(HWND page, UI_CONTEXT* context) {
    // Taking the focus runs the zoom edit's pending range check first.
    SetFocus(page);
    if (!ResolveAfterControlChange(page, context, kSetupRestoreDefaults)) ShowNotEnoughMemory(page);
    // Gives the button back the focus that was moved to the page above.
    SetFocus(GetDlgItem(page, kSetupRestoreDefaults));
    NotifySheetChanged(page);
}

// The number an edit holds, read as unsigned.
WORD EditNumber(HWND page, WORD control) {
    // An empty edit reads as 0, which ValidateCopies and ValidateZoom, called with fixZero set,
    // turn into 1.
    return static_cast<WORD>(GetDlgItemInt(page, control, nullptr, FALSE));
}

BOOL OnCommand(HWND page, WPARAM wParam) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    const PageMessageScope scope(context, kOwnerSetup);
    const WORD id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // The settings menu's commands arrive as WM_COMMAND too and are tried before the page's own
    // controls.
    if (RunPageMenuCommand(page, context, id, ResolveAfterRecall)) return TRUE;
    switch (id) {
    case kSetupCopies:
        if (code != EN_CHANGE) return TRUE;
        // The comparison ends the recursion that a correction starts. Typing 0 stores 0,
        // ValidateCopies makes it 1 and writes it to the edit, and the nested EN_CHANGE finds 1
        // equal to 1 and takes the other branch.
        if (EditNumber(page, id) != static_cast<WORD>(context->Copies.current)) {
            context->Copies.current = static_cast<SHORT>(EditNumber(page, id));
            NotifySheetChanged(page);
            ValidateCopies(page, context, 1);
            InvalidateAllPreviews(page, context);
        } else {
            ValidateCopies(page, context, 1);
        }
        return TRUE;
    case kSetupZoom:
        if (code != EN_CHANGE) return TRUE;
        if (EditNumber(page, id) != static_cast<WORD>(context->Zoom.current)) {
            context->Zoom.current = static_cast<SHORT>(EditNumber(page, id));
            // Corrects 0 and values above the maximum, but leaves those below the minimum alone.
            // With a minimum of 25, a 5 typed on the way to 50 is not disturbed; CheckZoomRange
            // judges it when the edit or the page is left.
            ValidateZoom(page, 1);
            InvalidateAllPreviews(page, context);
            NotifySheetChanged(page);
        } else {
            ValidateZoom(page, 1);
        }
        return TRUE;
    case kSetupPortrait:
    case kSetupLandscape: {
        const SHORT value = id == kSetupPortrait ? 1 : 2;
        // Clicking the orientation that is already set does not run the engine.
        if (IsDlgButtonChecked(page, id) == BST_CHECKED && context->lpOrientation != nullptr &&
            context->lpOrientation->current != value)
            ResolveControlChange(page, context, id);
        return TRUE;
    }
    case kSetupDocumentSize:
    case kSetupOutputPaper:
        // Gets the block and not just the context, because the flow swaps the block's context
        // while its dialog is open.
        if (code == CBN_SELCHANGE) UserSizeFlow(page, block, id);
        return TRUE;
    case kSetupPaperTray:
        if (code == CBN_SELCHANGE) {
            if (!ResolveAfterControlChange(page, context, id)) ShowNotEnoughMemory(page);
            WarnUserPaperOutOfRange(page, context);
            NotifySheetChanged(page);
        }
        return TRUE;
    case kSetupMediaType:
    case kSetupLayout:
    case kSetupOrder:
    case kSetupBorder:
    case kSetupStaplePosition:
    case kSetupDuplexBinding:
    case kSetupOutputTray:
        if (code == CBN_SELCHANGE) ResolveControlChange(page, context, id);
        return TRUE;
    case kSetupBooklet2List:
    case kSetupBooklet1List:
        if (code == CBN_SELCHANGE) BookletFlow(page, context, id);
        return TRUE;
    case kSetupBindPosition:
        if (code == CBN_SELCHANGE) BindingFlow(page, context);
        return TRUE;
    case kSetupNup:
    case kSetupStaple:
    case kSetupDuplex:
    case kSetupBooklet2:
    case kSetupBooklet1:
    case kSetupBindMargin:
    case kSetupSort:
    case kSetupGroup:
    case kSetupBlankPages:
        ResolveControlChange(page, context, id);
        return TRUE;
    case kSetupConfidential:
        ConfidentialFlow(page, context);
        return TRUE;
    case kSetupUserSettings:
        UserSettingsFlow(page, context);
        return TRUE;
    case kSetupRestoreDefaults:
        RestoreDefaults(page, context);
        return TRUE;
    case kSetupPaperView:
    case kSetupDeviceView:
        SwitchPreviewView(page, context, id, SetupPageMarkChanged);
        return TRUE;
    case kSetupSettingsButton:
        ShowSettingsMenu(page, context, id);
        return TRUE;
    default:
        return FALSE;
    }
}

// Runs whenever the page comes to the front, because other pages share the context and may have
// changed it. The registry is bound to this context before the refresh and the rules run.
void OnSetActive(HWND page, UI_CONTEXT* context) {
    const PageMessageScope scope(context, kOwnerSetup);
    BindFeatureRegistry(context);
    // Leaving here keeps the rules below from enabling controls that InitSetupPage disabled for a
    // sheet that may not be edited.
    if (context->bMayEdit == 0) return;
    ValidateCopies(page, context, 1);
    ValidateZoom(page, 1);
    context->UpdateMask[kMaskSetupPage] = kSetupMaskAll;
    RefreshSetupPage(page, nullptr);
    EvaluateAndApplyEnableRules(page, context);
    ApplyZoomControlsRule(page, context);
    InvalidateAllPreviews(page, context);
}

INT_PTR OnNotify(HWND page, const NMHDR* header) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr || header == nullptr) return FALSE;
    UI_CONTEXT* context = block->context;
    switch (header->code) {
    case PSN_SETACTIVE:
        OnSetActive(page, context);
        return FALSE;
    case PSN_KILLACTIVE:
        // Values that can be corrected are corrected first. The warning is then allowed again, so
        // that CheckZoomRange can show its box for a zoom still below the minimum.
        ValidateCopies(page, context, 1);
        ValidateZoom(page, 1);
        block->suppressZoomWarning = 0;
        block->zoomCheckResult = CheckZoomRange(page, block);
        if (block->zoomCheckResult != 1) return FALSE;
        // The zoom is out of range: the sheet keeps this page.
        SetWindowLongW(page, DWL_MSGRESULT, TRUE);
        return TRUE;
    case PSN_APPLY:
        // On failure the warning flag stays as it was and the sheet gets the not-saved answer.
        if (ApplySetupPage(context, page) == 0) return AnswerPageNotSaved(page);
        block->suppressZoomWarning = 1;
        return AnswerPageApplied(page, context);
    case PSN_RESET:
        // No zoom warning while the sheet closes.
        block->suppressZoomWarning = 1;
        return FALSE;
    case PSN_HELP:
        ShowHelpTopic(page, kPageHelpContext);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL OnDrawItem(HWND page, WPARAM control, const DRAWITEMSTRUCT* item) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    UI_CONTEXT* context = block != nullptr ? block->context : nullptr;
    switch (control) {
    // WM_DRAWITEM carries 0 here when a menu item, not a control, is to be drawn.
    case 0:
        DrawSettingsMenuItem(const_cast<DRAWITEMSTRUCT*>(item));
        return TRUE;
    case kSetupLayout:
    case kSetupOrder:
    case kSetupBorder:
    case kSetupOutputMethod:
        DrawLayoutComboItem(page, item);
        return TRUE;
    case kSetupDeferredNotice:
        // A request to paint this control is the signal to show the deferred resolution; nothing
        // is drawn for it here.
        ShowDeferredResolution(page, context);
        return TRUE;
    case kSetupPreview:
    case kSetupStatusStrip:
        if (context != nullptr) DrawPagePreviewItem(page, context, item, kSetupDeferredNotice);
        return TRUE;
    default:
        return FALSE;
    }
}

// The controls of template 100 with an id, in template order.
constexpr WORD kTemplateControls[] = {
    105, 106, 107, 148, 108, 110, 111, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 149, 124,
    125, 126, 127, 129, 132, 133, 159, 160, 134, 135, 130, 131, 155, 156, 150, 101, 103, 104, 102,
    138, 139, 145, 144, 142, 146, 143, 147, 157, 158, 170, 165, 166, 167, 168, 163, 164, 151,
};

} // namespace

// The zoom can be edited when ZoomCheck is on and no layout fixes the scale. With Layout_Check2
// and Nup_Check both 1 the controls are disabled whatever ZoomCheck says.
void ApplyZoomControlsRule(HWND page, UI_CONTEXT* c) {
    if (c == nullptr) return;
    const bool layout = c->Layout_Check2.current == 1;
    const bool pod = c->POD_Check.current == 1;
    const bool reduce = c->lpMarginMode != nullptr && c->lpMarginMode->current == 2;
    // N-up and booklet count only with their layout switch on. A binding margin counts only if the
    // margin mode is 2 as well, so with any other mode it leaves the zoom free.
    const bool fixed = (layout && c->Nup_Check.current == 1) || (layout && c->Booklet_Check.current == 1) ||
                       (pod && c->POD_Nup_Check.current == 1) ||
                       (reduce && ((c->BindMargin_Check.current == 1 && layout) ||
                                   (c->POD_BindMargin_Check.current == 1 && pod)));
    const BOOL enable = c->ZoomCheck.current != 0 && !fixed ? TRUE : FALSE;
    for (WORD control : {kSetupZoomLabel, kSetupZoom, kSetupZoomSpin, kSetupPercent})
        EnableWindow(GetDlgItem(page, control), enable);
}

// `context` must not be null, as its ranges are read here; InitSetupPage checks it. Returns null
// when the block cannot be allocated, with no control touched.
SETUP_PAGE_BLOCK* CreateSetupPageBlock(HWND page, UI_CONTEXT* context) {
    auto* block =
        static_cast<SETUP_PAGE_BLOCK*>(AllocPageBlock(page, sizeof(SETUP_PAGE_BLOCK), kSetupPageTemplate));
    if (block == nullptr) return nullptr;
    block->context = context;
    SendDlgItemMessageW(page, kSetupCopiesSpin, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(page, kSetupCopies)), 0);
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word.
    SendDlgItemMessageW(
        page, kSetupCopiesSpin, UDM_SETRANGE, 0,
        MAKELONG(static_cast<WORD>(context->Copies.maximum), static_cast<WORD>(context->Copies.minimum)));
    SendDlgItemMessageW(page, kSetupCopies, EM_LIMITTEXT, 4, 0);
    SendDlgItemMessageW(page, kSetupZoomSpin, UDM_SETBUDDY,
                        reinterpret_cast<WPARAM>(GetDlgItem(page, kSetupZoom)), 0);
    SendDlgItemMessageW(
        page, kSetupZoomSpin, UDM_SETRANGE, 0,
        MAKELONG(static_cast<WORD>(context->Zoom.maximum), static_cast<WORD>(context->Zoom.minimum)));
    SendDlgItemMessageW(page, kSetupZoom, EM_LIMITTEXT, 3, 0);
    block->zoomCheckResult = 0;
    block->suppressZoomWarning = 0;
    CreateSetupPictures(page, block);
    return block;
}

void InitSetupPage(HWND page, UI_CONTEXT* context) {
    if (context == nullptr) return;
    SETUP_PAGE_BLOCK* block = CreateSetupPageBlock(page, context);
    // Without a block the handlers have no context to work on, so the page is disabled.
    if (block == nullptr) return DisableDeadPage(page, context);
    DetectDefaultsSheet(page, context);
    context->UpdateMask[kMaskSetupPage] = kSetupMaskAll;
    // No zoom warning may appear while the controls are being filled.
    block->suppressZoomWarning = 1;
    // The page has no control for the layout switch: the layouts are on.
    context->Layout_Check2.current = 1;
    context->Layout_Check2.defaultValue = 1;
    BindFeatureRegistry(context);
    EvaluateAndApplyEnableRules(page, context);
    RefreshSetupPage(page, nullptr);
    block->suppressZoomWarning = 0;
    // The edits are subclassed after they have been filled. The old procedures are kept in the
    // block, because the filters pass on to them what they do not handle.
    block->copiesEditProc = SubclassEdit(page, kSetupCopies, CopiesEditProc);
    block->zoomEditProc = SubclassEdit(page, kSetupZoom, ZoomEditProc);
    ApplyZoomControlsRule(page, context);
    // Has to come last: the rules above would otherwise enable some of the controls again.
    if (context->bMayEdit == 0) DisableControls(page, kTemplateControls);
}

// The edits get their own procedures back before the block goes, since the block is where those
// are stored. Does nothing if the page never got a block.
void FreeSetupPageBlock(HWND page) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr) return;
    FreeSetupPictures(block);
    RestoreEditProc(page, kSetupCopies, block->copiesEditProc);
    RestoreEditProc(page, kSetupZoom, block->zoomEditProc);
    FreeDialogBlock(page);
}

namespace {

template <typename Value> void Commit(Value& value) {
    value.committed = value.current;
}
// Overload resolution prefers this form for the list pointers, so a list that is null is skipped
// and not dereferenced.
template <typename List> void Commit(List* list) {
    if (list != nullptr) list->committed = list->current;
}

} // namespace

// Returns 1 when the settings were saved and 0 when they were not. `current` values are taken as
// they stand, without a range check here.
int ApplySetupPage(UI_CONTEXT* c, HWND page) {
    if (c == nullptr) return 0;
    Commit(c->Copies);
    Commit(c->lpOrientation);
    Commit(c->lpMediaSize);
    Commit(c->ZoomCheck);
    Commit(c->Zoom);
    c->bZoomFitted = static_cast<BYTE>(c->ZoomCheck.current);
    if (c->lpOutputPaper != nullptr && c->lpMediaSize != nullptr) {
        OPTION_LIST* output = c->lpOutputPaper;
        // Keeps the paper the person chose before the printed one is worked out. With zoom off,
        // document size 9 and output paper 8, this holds 8 while `committed` becomes 9. Value 257
        // also stands for the document's size.
        c->TVOutputPaperSize = output->current;
        // Without zoom the job is printed on the document's own size.
        output->committed =
            c->ZoomCheck.current == 0 || output->current == 257 ? c->lpMediaSize->current : output->current;
        // The document size's 0x1000 bit is carried over: 0x1009 with output paper 8 commits
        // 0x1008. This relies on lpMediaSize having been committed above.
        if (c->lpMediaSize->committed & 0x1000) output->committed |= 0x1000;
    }
    Commit(c->lpMediaSource);
    Commit(c->Layout_Check);
    Commit(c->lpLayout_Select);
    Commit(c->lpLayout);
    Commit(c->lpBorder);
    Commit(c->lpOrder);
    Commit(c->lpBooklet);
    Commit(c->lpStaple);
    Commit(c->lpDuplex);
    Commit(c->lpOutputTray);
    Commit(c->lpOutputOrder);
    Commit(c->Sort_Check);
    Commit(c->Collate_Check);
    Commit(c->PaperLess_Check);
    Commit(c->lpOutputMethod);
    Commit(c->TimerHour);
    Commit(c->TimerMinute);
    Commit(c->Password_Check);
    Commit(c->UnDisplayPassword_Check);
    Commit(c->lpMediaType);
    Commit(c->Layout_Check2);
    Commit(c->lpBorder2);
    Commit(c->lpBooklet2);
    Commit(c->Booklet_Check);
    Commit(c->Staple_Check);
    Commit(c->Duplex_Check);
    Commit(c->Nup_Check);
    Commit(c->Punch_Check);
    Commit(c->lpPunch);
    Commit(c->lpPunchHoles);
    Commit(c->BindMargin_Check);
    Commit(c->lpBindMargin);
    Commit(c->fMargin);
    Commit(c->bMargin);
    Commit(c->EngBooklet_Check);
    Commit(c->lpEngBooklet);
    Commit(c->lpBookletMode);
    Commit(c->Set_CenterFinish_Check);
    Commit(c->lpCenterFinish);
    Commit(c->lpOhpIntlvType);
    Commit(c->lpOIPaperTray);
    Commit(c->lpUDPaperType);
    Commit(c->UDPaperWidth);
    Commit(c->UDPaperLength);
    Commit(c->lpUDPaperUnit);
    Commit(c->lpUDMediaType);
    Commit(c->UDMediaWidth);
    Commit(c->UDMediaLength);
    Commit(c->lpUDMediaUnit);
    Commit(c->lpWidePaperPos);
    VALUE_LIST view{};
    // The list is copied to a local VALUE_LIST, committed there and copied back, which asks
    // nothing of the type or alignment of its storage.
    std::memcpy(&view, c->PreviewViewList, sizeof view);
    view.committed = view.current;
    std::memcpy(c->PreviewViewList, &view, sizeof view);
    CommitAllSettings(c, page);
    CommitRecallDetails(c);
    // By now the `committed` values are already replaced; a failure is reported by the 0, and
    // bApplied is not set.
    if (SaveSettingBlocksOnApply(page, c) == 0) return 0;
    c->bApplied = 1;
    return 1;
}

INT_PTR SetupPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    // Comes before the switch so that it sees each message, including those the page does not
    // handle.
    TrackSettingsButtonClick(message, lParam);
    switch (message) {
    case WM_INITDIALOG: {
        UI_CONTEXT* context = SheetPageContext(lParam);
        InitSetupPage(page, context);
        InvalidateAllPreviews(page, context);
        return TRUE;
    }
    case WM_DESTROY:
        FreeSetupPageBlock(page);
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(page, &paint);
        DrawSetupPictures(page, GetSetupPageBlock(page), kSetupPicturesAll);
        EndPaint(page, &paint);
        return TRUE;
    }
    case WM_DRAWITEM:
        return OnDrawItem(page, wParam, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_MEASUREITEM:
        return MeasurePageMenuItem(page, wParam, lParam);
    case WM_HELP:
    case WM_CONTEXTMENU:
        return AnswerHelpMessage(page, message, lParam);
    case WM_VSCROLL:
        // The copies spin reports here too, but only the zoom spin redraws the previews; the
        // number itself arrives through the edit's EN_CHANGE.
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(page, kSetupZoomSpin)) return FALSE;
        if (SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page)) InvalidateAllPreviews(page, block->context);
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(page, reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
        return OnCommand(page, wParam);
    default:
        return FALSE;
    }
}
