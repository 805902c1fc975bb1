// The dialogs of the inserted-sheet lists and of the cover insertion: insert
// sheet 2400, tab-text details 2450, list rename 2430, index paper 2720 and
// cover insertion 2800, with the tab and sheet previews they draw. Each works
// directly on the sheet's UI_CONTEXT, given as the DialogBoxParamW parameter.
#pragma once

#include <w32/windows.h>

#include <cstddef>

#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"

// Template ids.
constexpr WORD kInsertSheetDialog = 2400;
constexpr WORD kListRenameDialog = 2430;
constexpr WORD kTabTextDetailDialog = 2450;
constexpr WORD kIndexPaperDialog = 2720;
constexpr WORD kCoverInsertDialog = 2800;

// The inserted-sheet entry being edited: the context's 540-byte edit record.
#pragma pack(push, 1) // kept at an odd offset of the context's work area
struct INTERSHEET_EDIT {
    WORD mode; // 1 add, 2 edit
    WCHAR pageText[129];
    WORD entryIndex;
    WCHAR headingText[65];        // committed on OK
    WCHAR workingHeadingText[65]; // live copy of the heading edit
    WORD reserved;                // keeps the flags on their 4-byte offsets
    LONG trayForced;
    LONG printTypeForced;
    LONG bindingForced;
    LONG tabTextForced;
};
#pragma pack(pop)
static_assert(offsetof(INTERSHEET_EDIT, entryIndex) == 260 && sizeof(INTERSHEET_EDIT) == 540);

// The state these dialogs keep in the context between paints and openings:
// the update masks of the five dialogs, the one-shot flag of the insert-sheet
// notice, the rectangles of the last drawn previews and the context's copy
// of the current list's name. It lies at the end of the context's working
// room (zero at creation).
struct INTERSHEET_DIALOG_STATE {
    DWORD insertSheetMask;
    DWORD tabTextDetailMask;
    DWORD listRenameMask;
    DWORD indexPaperMask;
    DWORD coverInsertMask;
    LONG insertSheetNotice;
    RECT indexPaperPreview;
    RECT sheetPreview;
    RECT tabPreview;
    WCHAR currentListName[17];
};
INTERSHEET_DIALOG_STATE* InterSheetDialogState(UI_CONTEXT* context);
INTERSHEET_EDIT* InterSheetEdit(UI_CONTEXT* context);

// Insert-sheet dialog 2400.
INT_PTR CALLBACK InsertSheetDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkInsertSheetChanged(HWND hwnd, WORD control, SHORT value);
void RefreshInsertSheetDialog(HWND hwnd);
int ValidateInsertSheetPages(void* block);
int ExplainTabTextBlockers(HWND hwnd, UI_CONTEXT* context);
int ResolveTabTextOff(HWND hwnd, UI_CONTEXT* context);

// Tab-text details dialog 2450.
INT_PTR CALLBACK TabTextDetailDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkTabTextDetailChanged(HWND hwnd, WORD control, SHORT value);
void RefreshTabTextDetails(HWND hwnd);
int ValidateTabTextSize(HWND hwnd);

// Cover insertion dialog 2800 and the Cover page's two services.
INT_PTR CALLBACK CoverInsertDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkCoverInsertChanged(HWND hwnd, WORD control, SHORT value);
void WarnAndDisableCoverInsert(HWND hwnd, UINT captionId, UINT textId, UINT secondTextId, BYTE flag,
                               UI_CONTEXT* context);
void ResetCoverInsertPages(UI_CONTEXT* context);

// Index paper dialog 2720.
INT_PTR CALLBACK IndexPaperDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// List rename dialog 2430.
INT_PTR CALLBACK RenameListDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkRenameListChanged(HWND hwnd, WORD control, SHORT value);

// The previews (owner-drawn controls 2743, 2417, 2418 and 2466).
void DrawIndexPaperPreview(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context);
void DrawSheetPreview(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context);
void DrawTabPreview(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context, WORD control);

// Shared by the dialogs: the option combo refill (rows evaluated for the
// control, excluded rows left out, the current value selected, else the
// default at its remembered position). `firstSelectable` makes a current
// value that is not selectable take the first selectable row instead; rows
// whose value exceeds `maxValue` are excluded as well.
void RefillOptionCombo(HWND dialog, WORD control, OPTION_LIST* list, UI_CONTEXT* context,
                       bool firstSelectable = false, SHORT maxValue = 0x7FFF);
// Every row of the list evaluated for the control: index := row and state
// := 1, then the availability rules; an excluded row gets index 0xFFFF.
void EvaluateDialogOptionRows(UI_CONTEXT* context, WORD control, OPTION_LIST* list, SHORT maxValue = 0x7FFF);
// The current list's name (selected row of lpInterSheetList) after text
// 20158, into the group box.
void SetListGroupText(HWND dialog, WORD control, UI_CONTEXT* context);
// The steps of an inserted-sheet dialog's procedure, RunSheetDialog: at
// WM_INITDIALOG `init` with the context, at WM_COMMAND `command` with the
// control and the notification code, at WM_DRAWITEM `drawItem` (when there
// is one) with the item's id; the help messages answer through
// AnswerHelpMessage. 1 for these messages, 0 for any other.
struct SHEET_DIALOG_STEPS {
    void (*init)(HWND dialog, UI_CONTEXT* context);
    void (*command)(HWND dialog, WORD control, WORD notification);
    void (*drawItem)(HWND dialog, WPARAM id, const DRAWITEMSTRUCT* item);
};
INT_PTR RunSheetDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                       const SHEET_DIALOG_STEPS& steps);
// The list's current value and index := the row whose name the combo box
// shows selected; false when none does.
bool TakeComboSelection(HWND dialog, WORD control, OPTION_LIST* list);
// The list's current value with the row that holds it as current index.
void SetOptionValue(OPTION_LIST* list, SHORT value);
// The named inserted-sheet list the context edits (InterSheetListData_nCurrent),
// or null without the inserted-sheet block.
INTERSHEET_LIST* CurrentInterSheetList(UI_CONTEXT* context);
