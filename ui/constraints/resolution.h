// The resolution cycle of the constraint engine: a request of changed
// settings runs through the rule steps, pass after pass, until nothing new
// follows; a report then chooses a notice and writes the accepted result back
// into the context and the page on screen. Three drivers start it: a control
// change on a page, a recall of a setting set, and the creation of a
// document sheet (whose notice waits for the first page to paint).
//
// Everything runs on the thread of the property sheet; the feature registry
// is bound to the context being resolved.
#pragma once

#include <w32/windows.h>

#include "ui/constraints/change_list.h"

struct UI_CONTEXT;

// Resolution modes (UI_CONTEXT::wResolveMode).
enum : SHORT {
    kResolveControlChange = 0, // also whenever no resolution runs
    kResolveRecall = 2,
    kResolveCreation = 3, // also while the deferred notice is shown
};

// Write-back modes of a report.
enum : int {
    kWriteBackCreation = 0, // no request: every change item's new value
    kWriteBackAccepted = 1, // requested values and every change item's new value
    kWriteBackRejected = 2, // the values before, no change items
};

// The pass cap: a resolution that still grows after this many passes plus
// one is not settled.
constexpr int kMaxResolutionPasses = 20;
// Room of the dialog snapshot and of the recall's changed-features list.
constexpr WORD kSnapshotRoom = 100;

// The kept result of the creation-time resolution: deep copies, arrays at
// their exact counts.
struct DEFERRED_RESOLUTION {
    CHANGE_REQUEST* request;
    CHANGE_LIST* list;
};

// One feature a confirmed detail dialog changed.
struct DIALOG_SNAPSHOT_ITEM {
    WORD feature;
    SHORT snapshot; // before the dialog opened
    SHORT current;
};

// ---------------------------------------------------------------------------
// Drivers.
// False when memory for the resolution could not be had: the change was not
// taken, the control shows the value kept, and the caller tells the person.
bool ResolveAfterControlChange(HWND window, UI_CONTEXT* context, WORD control);
void ResolveAfterSettingsRecall(HWND window, UI_CONTEXT* context);
void ResolveAtSheetCreation(HWND window, UI_CONTEXT* context);
// The kept creation result, shown once by the first page that paints its
// one-unit owner-drawn button while the pending flag is set.
void ShowDeferredResolution(HWND window, UI_CONTEXT* context);

// The pass loop the drivers share: rule steps until nothing new follows, at
// most kMaxResolutionPasses + 1 passes (then result kind -1 or -2). The
// recall passes reset check boxes the installed options no longer allow and
// ignore blockers; the creation passes never grow the request.
enum class ResolutionDriver { ControlChange, Recall, Creation };
void RunResolutionPasses(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list,
                         ResolutionDriver driver);

// Snapshots of the feature values (the registry's snapshot column).
void SnapshotFeatureValues(UI_CONTEXT* context);
void RestoreFeatureValues(UI_CONTEXT* context);
void SnapshotDialogFeatures(UI_CONTEXT* context, SHORT dialog);
void FreeDialogSnapshot(UI_CONTEXT* context);
void SnapshotChangedFeatures(UI_CONTEXT* context);
void FreeChangedFeatures(UI_CONTEXT* context);
// Frees what a context still holds of the engine's resolution state (the
// kept creation result, a dialog snapshot, a recall list); for destruction.
void FreeResolutionState(UI_CONTEXT* context);

// Change items worth telling the user, by the context's resolution mode.
WORD CountReportableChanges(UI_CONTEXT* context, const CHANGE_LIST* list);

// Steps of the drivers.
void DeduplicateChangeList(HWND window, CHANGE_LIST* list);
void SortAndMergeChangeList(HWND window, CHANGE_LIST* list);
void SortChangeListForReport(HWND window, SHORT control, SHORT key, CHANGE_LIST* list);
void ResyncLayoutCombos(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request);
// 1 when an item from `from` on changes the booklet (2) check box 159.
BOOL ChangeListHasFinishing(const CHANGE_LIST* list, WORD from);
void PrioritizeFinishingChanges(HWND window, UI_CONTEXT* context, CHANGE_LIST* list, WORD from);
void FoldChangesIntoRequest(HWND window, UI_CONTEXT* context, CHANGE_LIST* list, CHANGE_REQUEST* request,
                            WORD from);
void ApplyChangesToRequest(HWND window, UI_CONTEXT* context, CHANGE_LIST* list, CHANGE_REQUEST* request,
                           WORD from);
void StoreDeferredResolution(UI_CONTEXT* context, const CHANGE_REQUEST* request, const CHANGE_LIST* list);
void FreeDeferredResolution(UI_CONTEXT* context);

// Reports.
void ReportResolution(HWND window, UI_CONTEXT* context, SHORT control, CHANGE_REQUEST* request,
                      CHANGE_LIST* list);
void ReportRecallResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void RefreshAfterCreationResolution(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request,
                                    CHANGE_LIST* list);
// The apply sequence of an accepted result (changed control 0 after a recall).
void ApplyResolution(HWND window, UI_CONTEXT* context, SHORT control, const CHANGE_REQUEST* request,
                     const CHANGE_LIST* list);
// The revert sequence of a rejected result: the request's values before.
void RevertResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request);
// The last step of every report: paper state reset, user-size margins.
void FinishResolutionReport(HWND window, UI_CONTEXT* context);

// ---------------------------------------------------------------------------
// Change requests and the special-case rules of a pass.

// Room of a request's item array: one item per registry row.
WORD RequestRoom();
// False when memory for the request ran out (nothing of the change taken).
bool BuildRequestForControl(HWND window, UI_CONTEXT* context, WORD control, CHANGE_REQUEST* request);
void BuildRequestAllFeatures(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request);
void BuildRequestFromRecall(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request);
void MergeDialogSnapshot(UI_CONTEXT* context, REQUEST_ITEM* items, WORD* count);
void AdjustLayoutRequest(UI_CONTEXT* context, REQUEST_ITEM* items, WORD* count);
WORD AddDisabledDeviceOptionResets(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request,
                                   CHANGE_LIST* list);
LONG ApplySpecialRules(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);
void AddPaperSizeForFinishingOff(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request,
                                 CHANGE_LIST* list);
void RuleBindingMarginVsPaper(HWND window, UI_CONTEXT* context, CHANGE_REQUEST* request, CHANGE_LIST* list);

// ---------------------------------------------------------------------------
// Applying a resolution.

// The dependents table: {feature, dependent}, ended by {0, 0}.
struct DEPENDENT_FEATURE {
    WORD feature;
    WORD dependent;
};
extern const DEPENDENT_FEATURE g_DependentFeatures[];

void WriteBackResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                         const CHANGE_LIST* list, int mode);
void ApplyEnableStateAfterResolution(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                                     const CHANGE_LIST* list, int mode);
void InvalidatePreviews(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                        const CHANGE_LIST* list);
void MarkChangedControls(HWND window, UI_CONTEXT* context, const CHANGE_REQUEST* request,
                         const CHANGE_LIST* list, int mode, int withDependents);
void RefreshDependentControls(HWND window, UI_CONTEXT* context, WORD feature);
void RefreshListsAfterResolution(HWND window, UI_CONTEXT* context, SHORT changedControl,
                                 const CHANGE_REQUEST* request, const CHANGE_LIST* list);
