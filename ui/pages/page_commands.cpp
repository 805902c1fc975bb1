// The settings-menu commands, the apply report and the preview view switch
// of the document pages.
#include "ui/pages/page_commands.h"

#include "settings/ui_context.h"
#include "ui/constraints/resolution.h"
#include "ui/library/recall_details.h"
#include "ui/library/settings_menu.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pages/page_services.h"
#include "ui/pictures/pictures.h"

#include <cstring>

namespace {

// Carries out what the document pages share: settings-menu commands, the preview view switch, and
// the drawing and measuring of owner-drawn items. RunSharedPageCommand tries a menu command first,
// then the view radios, then the settings button, and returns FALSE for the rest so the page can
// handle them. The view lives in the context, where the switch writes it and DrawPagePreviewItem
// reads it at each draw. Recalls take a feature snapshot before the settings can change, and the
// page's own routine finishes the work afterwards.
INT_PTR RunLibraryDialog(HWND page, UI_CONTEXT* context, WORD templateId, DLGPROC procedure) {
    auto instance = reinterpret_cast<HINSTANCE>(LONG_PTR(GetWindowLongW(page, GWL_HINSTANCE)));
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(templateId), page, procedure,
                           reinterpret_cast<LPARAM>(context));
}

// Returns a copy, so a changed head takes effect only once WriteView puts it back.
VALUE_LIST ReadView(const UI_CONTEXT* context) {
    VALUE_LIST head{};
    std::memcpy(&head, context->PreviewViewList, sizeof head);
    return head;
}

void WriteView(UI_CONTEXT* context, const VALUE_LIST& head) {
    std::memcpy(context->PreviewViewList, &head, sizeof head);
}

} // namespace

// The changed features are noted before the resolution runs, as resolving may alter settings
// itself.
void ResolveAfterRecall(HWND page, UI_CONTEXT* context) {
    SnapshotChangedFeatures(context);
    ResolveAfterSettingsRecall(page, context);
    NotifySheetChanged(page);
}

BOOL RunPageMenuCommand(HWND page, UI_CONTEXT* context, WORD command, PAGE_AFTER_RECALL afterRecall) {
    // Recent entries cover a range of ids, so they are tested ahead of the switch on single
    // commands.
    if (IsRecentEntryMenuId(command)) {
        // The resolution runs whatever the recall reports.
        SnapshotFeatureValues(context);
        RecallEntryFromMenu(page, context, command);
        afterRecall(page, context);
        return TRUE;
    }
    switch (command) {
    case kMenuSave:
        // Only a result of 1 counts; a cancelled dialog, or one that could not be created (0 or
        // -1), leaves the sheet unnotified.
        if (RunLibraryDialog(page, context, kSaveSettingsDialog, SaveSettingsDlgProc) == 1)
            NotifySheetChanged(page);
        return TRUE;
    case kMenuRecall:
        // Must come before the dialog, which may already change the context; afterwards the old
        // values could no longer be captured.
        SnapshotFeatureValues(context);
        if (RunLibraryDialog(page, context, kRecallSettingsDialog, RecallSettingsDlgProc) == 1)
            afterRecall(page, context);
        return TRUE;
    case kMenuOrganize:
        // The result is not looked at: the sheet is notified however the dialog was closed.
        RunLibraryDialog(page, context, kOrganizeLibraryDialog, OrganizeLibraryDlgProc);
        NotifySheetChanged(page);
        return TRUE;
    case kMenuRecallDetails:
        if (RunLibraryDialog(page, context, kRecallDetailsDialog, RecallDetailsDlgProc) == 1)
            NotifySheetChanged(page);
        return TRUE;
    case kMenuSaveFull:
        WarnLibraryFull(page);
        return TRUE;
    default:
        return FALSE;
    }
}

SHORT GetPreviewView(const UI_CONTEXT* context) {
    return ReadView(context).current;
}

void SetPreviewView(UI_CONTEXT* context, SHORT view) {
    // Reading the whole head first preserves its other fields, among them the committed value.
    VALUE_LIST head = ReadView(context);
    head.current = view;
    WriteView(context, head);
}

void CommitPreviewView(UI_CONTEXT* context) {
    VALUE_LIST head = ReadView(context);
    head.committed = head.current;
    WriteView(context, head);
}

void MarkPreviewViewRadios(HWND page, SHORT view) {
    // Without this return, a view such as 0 would uncheck both radios.
    if (view != 1 && view != 2) return;
    CheckControl(page, 163, view == 1);
    CheckControl(page, 164, view == 2);
}

void SwitchPreviewView(HWND page, UI_CONTEXT* context, WORD control, PAGE_MARK_ROUTINE mark) {
    // Any control other than 163 means view 2, so callers must pass only the two radios, as
    // RunSharedPageCommand does.
    const SHORT view = control == 163 ? 1 : 2;
    // A click on the radio already in force ends here, with no redraw and no call to mark.
    if (GetPreviewView(context) == view) return;
    InvalidateAllPreviews(page, context);
    SetPreviewView(context, view);
    mark(page, control, view);
}

BOOL RunSharedPageCommand(HWND page, UI_CONTEXT* context, WORD control, const PAGE_COMMANDS& commands) {
    // Set before any test, so it also changes for commands that end in FALSE.
    context->wSubDialogId = SHORT(commands.templateId);
    // Both routines in commands are called without a null check, so a page must supply them.
    if (RunPageMenuCommand(page, context, control, commands.afterRecall)) return TRUE;
    if (control == 163 || control == 164) {
        SwitchPreviewView(page, context, control, commands.mark);
        return TRUE;
    }
    if (control != commands.settingsButton) return FALSE;
    ShowSettingsMenu(page, context, control);
    return TRUE;
}

INT_PTR MeasurePageMenuItem(HWND page, WPARAM wParam, LPARAM lParam) {
    // Windows sends 0 as the control id when the item belongs to a menu; other values are control
    // ids.
    if (wParam != 0) return FALSE;
    MeasureSettingsMenuItem(page, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return TRUE;
}

BOOL DrawPagePreviewItem(HWND page, UI_CONTEXT* context, const DRAWITEMSTRUCT* item, WORD noticeButton) {
    if (item->CtlID == 166) {
        // Every view but 1 takes the device branch, where the options are drawn after the picture
        // and so land on top of it.
        if (GetPreviewView(context) == 1) {
            DrawOutputPreview(page, item, context, 0);
        } else {
            DrawDevicePicture(page, item, context);
            DrawDeviceOptions(page, item, context);
        }
        return TRUE;
    }
    if (item->CtlID == 167) {
        DrawStatusIcons(page, item, context, 0);
        return TRUE;
    }
    // Nothing is painted for this button; the request to draw it serves as the signal to show the
    // deferred resolution.
    if (item->CtlID == noticeButton) {
        ShowDeferredResolution(page, context);
        return TRUE;
    }
    return FALSE;
}

INT_PTR AnswerPageMenuAndHelp(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MEASUREITEM:
        return MeasurePageMenuItem(page, wParam, lParam);
    default:
        return AnswerHelpMessage(page, message, lParam);
    }
}
