// Applying a resolution: the accepted (or rejected) values written back into
// the context, what depends on them recomputed, the enable states applied,
// the previews invalidated, and the changed controls handed to their page.
#include <cstring>

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/constraints/table_rules.h"

// Pairs of a changed feature and one that has to be refreshed with it. Both radio buttons need
// their own rows because the walk compares exact ids. The zero row ends the walk and must stay
// last.
const DEPENDENT_FEATURE g_DependentFeatures[] = {
    {611, 608}, {611, 605}, {611, 606}, {611, 607}, // graphics mode vector: density, dither pattern
    {612, 608}, {612, 605}, {612, 606}, {612, 607}, // graphics mode raster: the same
    {0, 0},
};

namespace {

constexpr WORD kDocumentPaper = 111;
constexpr WORD kOutputPaper = 114;
// The same value 1 stands for feature 806 in the two-condition rules that rule out confidential
// printing.
constexpr WORD kHardDiskNone = 1;
constexpr int kZoomControls[] = {115, 116, 117, 118};
// This and the next id are the ends of the range given to CheckRadioButton, so they must stay the
// first and last button of one group.
constexpr WORD kPreviewPaper = 163;
constexpr WORD kPreviewDevice = 164;
constexpr WORD kPreviewPicture = 166;
constexpr WORD kStatusStrip = 167;
constexpr WORD kDevicePicture = 816;

// 0xFFFF is ruled out before the comparison, because a sub-dialog id of -1 cast to WORD would
// otherwise match it.
bool OnDialog(const UI_CONTEXT* context, WORD feature) {
    const WORD owner = GetFeatureDialog(feature);
    return owner != 0xFFFF && owner == static_cast<WORD>(context->wSubDialogId);
}

// A missing request or item array counts as holding nothing.
bool Holds(const CHANGE_REQUEST* request, WORD feature) {
    if (request == nullptr || request->items == nullptr) return false;
    for (WORD i = 0; i < request->count; ++i)
        if (request->items[i].feature == feature) return true;
    return false;
}

// A setting counts only while its own mode is on: Nup_Check at 1 disables the zoom controls when
// Layout_Check2 is 1, but not when it is 0. A binding margin matters only together with margin
// mode 2, and a context without lpMarginMode is treated as not reducing.
bool ZoomControlsDisabled(const UI_CONTEXT* context) {
    const bool layout = context->Layout_Check2.current == 1;
    const bool pod = context->POD_Check.current == 1;
    const bool marginReduce = context->lpMarginMode != nullptr && context->lpMarginMode->current == 2;
    return context->ZoomCheck.current == 0 || (layout && context->Nup_Check.current == 1) ||
           (layout && context->Booklet_Check.current == 1) || (pod && context->POD_Nup_Check.current == 1) ||
           (marginReduce && ((context->BindMargin_Check.current == 1 && layout) ||
                             (context->POD_BindMargin_Check.current == 1 && pod)));
}

} // namespace

// The list is written after the request, so where both name a feature the list's value stands. The
// mode selects only between the request's two values; list values are written in either mode.
void WriteBackResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                         const CHANGE_LIST* list, int mode) {
    if (context == nullptr) return;
    // The feature accessors take no context argument, so the registry has to be bound to this one
    // before any value is read or written.
    BindFeatureRegistry(context);
    if (request != nullptr && request->items != nullptr)
        for (WORD i = 0; i < request->count; ++i) {
            const REQUEST_ITEM item = request->items[i];
            // If output paper goes from 9 to 8, accepting writes 8 and rejecting writes 9 back.
            SetFeatureValue(item.feature, mode == kWriteBackRejected ? item.before : item.requested);
            // After a recall the recalled values keep the zoom they came with.
            if (context->wResolveMode != kResolveRecall)
                UpdateAutoZoomAfterChange(window, context, item.feature);
        }
    if (list != nullptr && list->items != nullptr)
        for (WORD i = 0; i < list->count; ++i) {
            const CHANGE_ITEM item = list->items[i];
            SetFeatureValue(item.feature, item.value);
            // Unlike the request items, list items go through the zoom update even after a recall.
            UpdateAutoZoomAfterChange(window, context, item.feature);
        }
    // Both calls wait until the two loops are done, so they see the final values and not a
    // half-applied set.
    UpdateLayoutMode(context);
    LoadBindingPositionNames(window, context, 1);
    // Without a hard disk no job can be stored under a password.
    if (context->lpHardDisk != nullptr && ReadInstalledOption(context->lpHardDisk) == kHardDiskNone) {
        std::memset(context->szSecurePassword, 0, sizeof context->szSecurePassword);
        context->UnDisplayPassword_Check.current = context->UnDisplayPassword_Check.defaultValue;
    }
}

// Works from the context alone and ignores the request and list, so the values must have been
// written back first.
void ApplyEnableStateAfterResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST*,
                                     const CHANGE_LIST*, int) {
    if (context == nullptr) return;
    BindFeatureRegistry(context);
    EvaluateAndApplyEnableRules(window, context);
    if (context->wSubDialogId != kOwnerSetup) return;
    // Set after the general rules, so on the setup page this result has the last word for the four
    // zoom controls.
    const BOOL enable = ZoomControlsDisabled(context) ? FALSE : TRUE;
    for (int id : kZoomControls)
        if (HWND control = GetDlgItem(window, id)) EnableWindow(control, enable);
}

void InvalidatePreviews(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST*, const CHANGE_LIST*) {
    if (context == nullptr) return;
    BindFeatureRegistry(context);
    // Done before the switch, so the radio pair follows feature 163 even on pages that return
    // without repainting. Any value other than 1 selects the device button.
    CheckRadioButton(window, kPreviewPaper, kPreviewDevice,
                     static_cast<SHORT>(GetFeatureValue(kPreviewPaper)) == 1 ? kPreviewPaper
                                                                             : kPreviewDevice);
    switch (context->wSubDialogId) {
    case kOwnerSetup:
    case kOwnerCover:
    case kOwnerImage:
    case kOwnerForm:
    case kOwnerWatermark:
        InvalidatePreviewFrame(window, kPreviewPicture, context);
        InvalidateOutputPageParts(window, kPreviewPicture, context);
        InvalidateDevicePictureArea(window, kPreviewPicture, context);
        InvalidateStatusIcons(window, kStatusStrip, context);
        if (context->wSubDialogId != kOwnerForm && context->wSubDialogId != kOwnerWatermark)
            InvalidateStatusIcons(window, kStatusStrip, context);
        break;
    case kOwnerDeviceOptions:
        InvalidateDevicePictureArea(window, kDevicePicture, context);
        break;
    default:
        return; // pages without a preview and the detail dialogs
    }
    // Paints the invalidated areas at once instead of waiting for the message loop.
    UpdateWindow(window);
}

// Call this after the write-back: the items carry their own values, but dependents are read from
// the registry. Items belonging to another page are skipped.
void MarkChangedControls(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                         const CHANGE_LIST* list, int mode, int withDependents) {
    if (context == nullptr) return;
    BindFeatureRegistry(context);
    if (request != nullptr && request->items != nullptr)
        for (WORD i = 0; i < request->count; ++i) {
            const REQUEST_ITEM item = request->items[i];
            if (!OnDialog(context, item.feature)) continue;
            // A rejected value is put back for list features too. An accepted list feature is
            // passed over together with its dependents.
            if (mode == kWriteBackRejected)
                MarkControlChanged(window, item.feature, item.before);
            else if (GetFeatureKind(item.feature) != kFeatureList)
                MarkControlChanged(window, item.feature, item.requested);
            else
                continue;
            if (withDependents == 1) RefreshDependentControls(window, context, item.feature);
        }
    if (list != nullptr && list->items != nullptr)
        for (WORD i = 0; i < list->count; ++i) {
            const CHANGE_ITEM item = list->items[i];
            // List features are left to RefreshListsAfterResolution, which walks all of them.
            if (!OnDialog(context, item.feature) || GetFeatureKind(item.feature) == kFeatureList) continue;
            MarkControlChanged(window, item.feature, item.value);
            if (withDependents == 1) RefreshDependentControls(window, context, item.feature);
        }
}

// Does not bind the registry itself, so the caller must have done so, as MarkChangedControls does.
void RefreshDependentControls(HWND window, UI_CONTEXT* context, WORD feature) {
    if (context == nullptr) return;
    // The walk goes on after a match because a feature has several rows; 612 matches four.
    for (const DEPENDENT_FEATURE* pair = g_DependentFeatures; pair->feature != 0; ++pair) {
        if (pair->feature != feature) continue;
        // A dependent on the open page gets its control updated; elsewhere only a list is
        // evaluated again, and other kinds are left alone.
        if (OnDialog(context, pair->dependent))
            MarkControlChanged(window, pair->dependent, static_cast<SHORT>(GetFeatureValue(pair->dependent)));
        else if (GetFeatureKind(pair->dependent) == kFeatureList)
            EvaluateOptionList(context, pair->dependent);
    }
}

// Relies on a registry already bound to this context. Lists on other pages are evaluated without
// touching a window.
void RefreshListsAfterResolution(HWND window, UI_CONTEXT* context, SHORT changedControl,
                                 const CHANGE_REQUEST* request, const CHANGE_LIST*) {
    if (context == nullptr) return;
    bool holdsDocument = false;
    bool holdsOutput = false;
    // With no changed control, or one in the restore group, both flags stay false and the two
    // paper lists are refreshed like the rest.
    if (changedControl != 0 &&
        (GetFeatureGroupBits(static_cast<WORD>(changedControl)) & kGroupRestore) == 0) {
        holdsDocument = Holds(request, kDocumentPaper);
        holdsOutput = Holds(request, kOutputPaper);
    }
    // The page's own combo box already shows a requested paper, unless the
    // request swapped in the remembered user-size slot.
    const bool slotUsed = request != nullptr && request->userSizeFlag != 0;
    for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row) {
        if (row->kind != kFeatureList) continue;
        if (!OnDialog(context, row->feature)) {
            EvaluateOptionList(context, row->feature);
            continue;
        }
        // If the request holds paper 111 and userSizeFlag is 0, the row is skipped; with a nonzero
        // flag it is refreshed after all.
        if (row->feature == kDocumentPaper && holdsDocument && !slotUsed) continue;
        if (row->feature == kOutputPaper && holdsOutput && !slotUsed) continue;
        MarkControlChanged(window, row->feature, 0);
    }
}
