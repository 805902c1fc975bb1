// The detail dialogs: the modal dialogs the pages open for settings that need
// more room than a page control (binding margin, booklet, OHP interleaf,
// punch, user paper sizes, timer print, network address), the image-shift and
// print-position controls, and the services the pages and the constraint
// engine use of them (binding-margin limits and names, user paper sizes and
// their units).
//
// Every dialog procedure takes the UI_CONTEXT it edits as its creation
// parameter (the network address dialog: a text buffer of 16 characters) and
// ends with IDOK or IDCANCEL. A dialog's block lives in its DWL_USER from
// WM_INITDIALOG until OK or Cancel; without one the dialog can only be left.
#pragma once

#include <w32/windows.h>

#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/dialogs/edit_filters.h"

struct UI_CONTEXT;

// Template ids.
enum : WORD {
    kNetworkAddressDialog = 1810,
    kOhpInterleaveDialog = 2020,
    kUserPaperDialog = 2200,
    kGutterDialog = 2300,
    kImageShiftDialog = 2320,
    kPrintPositionDialog = 2355,
    kFinishingPage = 300, // no template: the print-on-demand finishing controls
    kBookletDialog = 2760,
    kTimerPrintDialog = 2770,
    kPunchDialog = 2790,
};

// ---------------------------------------------------------------------------
// Binding margin (dialog 2300, on the sheet's own context).

INT_PTR GutterDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The limits into the dialog's block, applied to the settings and controls;
// mode 2 also shows the adjustment notice.
void ApplyGutterLimits(HWND dialog, UI_CONTEXT* context, int mode);
// Room the caller gives BuildGutterAdjustedText.
constexpr int kGutterNoticeChars = 1024;
// Appends the notice lines (kGutterNoticeChars in all) to the text: 1 when
// the front margin was listed last, 2 the back margin, 0 no margin.
int BuildGutterAdjustedText(HWND dialog, UI_CONTEXT* context, LPWSTR text);
void RefreshGutterControls(HWND dialog);
// The context of an open binding margin dialog, or null.
UI_CONTEXT* GutterDialogContext(HWND dialog);
void DrawGutterPreview(HWND dialog);

// ---------------------------------------------------------------------------
// Booklet (dialog 2760), OHP interleaf (2020), punch (2790).

INT_PTR BookletDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void RefreshBookletControls(HWND dialog);
UI_CONTEXT* BookletDialogContext(HWND dialog);
void DrawBookletPreview(HWND dialog, UI_CONTEXT* context);

INT_PTR OhpInterleaveDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkOhpInterleaveChanged(HWND dialog, WORD control, SHORT value);
void RefreshOhpInterleaveControls(HWND dialog);

INT_PTR PunchDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkPunchChanged(HWND dialog, WORD control, SHORT value);
void RefreshPunchControls(HWND dialog);

// ---------------------------------------------------------------------------
// Image shift (2320) and print position (2355): the templates show the
// settings of their context; nothing in the pages opens them.

INT_PTR ImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkImageShiftChanged(HWND dialog, WORD control, SHORT value);
void RefreshImageShiftControls(HWND dialog);
INT_PTR PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkPrintPositionChanged(HWND dialog, WORD control, SHORT value);
void RefreshPrintPositionControls(HWND dialog);

// The print-on-demand finishing controls (page 300): no page of the sheet
// holds them; a window that does takes the context as the creation parameter
// of Page300DlgProc, which shows its settings. The mark routine takes a
// control id of the page, marks what it shows and refreshes it.
INT_PTR Page300DlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
LONG MarkPage300Changed(HWND page, WORD control, SHORT value);
void RefreshPage300Controls(HWND page);
// The picture the page's picture box shows: 1 the first (print on demand
// with wait mode), 2 the second.
SHORT Page300Picture(const UI_CONTEXT* context);

// ---------------------------------------------------------------------------
// User paper sizes (dialog 2200, on a duplicate of the sheet's context) and
// their accessors. n is the entry index 0 to 9 (user size n + 1); a null
// context or one without user-paper block gives 0 and changes nothing.

INT_PTR UserPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The keys of a user size's dimensions (SetUserPaperDimension and
// GetUserPaperDimension).
constexpr WCHAR kUserPaperWidthKey[] = u"User Defined Width";
constexpr WCHAR kUserPaperLengthKey[] = u"User Defined Length";

UINT SetUserPaperName(UI_CONTEXT* context, int n, LPCWSTR text);
LONG SetUserPaperDimension(UI_CONTEXT* context, int n, LPCWSTR key, LONG value);
int SetUserPaperUnit(UI_CONTEXT* context, int n, int unit);
// Mode 1 the name; mode 2 (capacity at least 55) name and size in the entry's
// unit; mode 3 nothing. 1, or 0 for a null text, no capacity or a size number
// outside 1..10.
int FormatUserPaperName(UI_CONTEXT* context, int number, LPWSTR text, int capacity, int mode);

// Units: 1 millimetres, any other thousandths of an inch. Unsigned 32-bit
// arithmetic, truncating.
DWORD ConvertLimitToUnit(int unit, DWORD millimetres);
DWORD ConvertUnitToStored(int unit, DWORD value);
DWORD ScaleByUnit(int unit, DWORD value);
int GetSizeEditLimit(int unit);
// A size text to thousandths ("210mm" 210000, "8.5inch" 8500); 0 for a text
// of 32 characters or more.
DWORD ParseThousandths(LPCWSTR text);

// The out-of-range warning the Setup page shows after a size change.
void WarnUserPaperOutOfRange(HWND window, UI_CONTEXT* context);

// ---------------------------------------------------------------------------
// Timer print (2770) and network address (1810).

INT_PTR TimerPrintDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR IpAddressDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------
// Shared by the dialogs.

// The dialogs' templates are module resources of the library's own file of
// templates; each dialog procedure calls this at WM_INITDIALOG, so that a
// program linking the library's archive member by member takes them along.
void UseDetailDialogTemplates();

// Whether the output paper stays selectable under a trial of other
// settings: trial() changes the context's settings and undo() puts them
// back. The enable rules and the output-paper list are evaluated under the
// trial, with a "same as original" output paper tried as the document's
// paper, and again once the trial is undone and the paper put back.
SHORT BeginOutputPaperTrial(UI_CONTEXT* context);
bool OutputPaperSelectable(HWND dialog, UI_CONTEXT* context);
void EndOutputPaperTrial(HWND dialog, UI_CONTEXT* context, SHORT paper);
template <typename Trial, typename Undo>
bool OutputPaperStaysPossible(HWND dialog, UI_CONTEXT* context, Trial trial, Undo undo) {
    const SHORT paper = BeginOutputPaperTrial(context);
    trial();
    const bool possible = OutputPaperSelectable(dialog, context);
    undo();
    EndOutputPaperTrial(dialog, context, paper);
    return possible;
}
// The resource text of an id formatted with wsprintfW into out (at most 1024
// characters).
void FormatResText(LPWSTR out, UINT id, ...);
