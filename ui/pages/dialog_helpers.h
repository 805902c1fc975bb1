// Services every property page and dialog of the library uses the same way:
// the per-window block, context help, the sheet's changed state, option rows
// of combo boxes, the focus of a failed edit, rectangles, the Windows version
// classes, the printing-defaults sheet and the setting blocks at apply.
#pragma once

#include <w32/windows.h>

#include <cstddef>
#include <initializer_list>

#include "settings/option_lists.h"

struct UI_CONTEXT;

// The per-window block (every page and dialog): allocated zero-filled from
// moveable memory at WM_INITDIALOG and kept locked in the window's DWL_USER
// slot; released at WM_DESTROY after the window's own sub-allocations.
// AllocDialogBlock: the locked block, stored in DWL_USER; null when memory
// runs out (nothing stored). GetDialogBlock: the block, or null.
// FreeDialogBlock: unlocks and frees the block and clears DWL_USER.
void* AllocDialogBlock(HWND window, DWORD size);
void* GetDialogBlock(HWND window);
void FreeDialogBlock(HWND window);
// A modal dialog with a block ends: the block freed, then EndDialog with the
// result.
void EndBlockDialog(HWND dialog, INT_PTR result);
// A modal dialog that cannot have its block (or what it needs to show its
// settings) at WM_INITDIALOG: the person is told (ShowNotEnoughMemory) and
// the dialog ends with IDCANCEL before it shows, so that it never opens
// blank and never answers OK for a change it could not take.
void EndDialogWithoutMemory(HWND dialog);
// The context a dialog's block holds (its member `context`); null without a
// block.
template <typename Block> UI_CONTEXT* DialogContextOf(HWND dialog) {
    auto* block = static_cast<Block*>(GetDialogBlock(dialog));
    return block != nullptr ? block->context : nullptr;
}
// The block of a dialog that edits a UI_CONTEXT, allocated as above with its
// members `dialog` and `context` filled in; null (nothing kept) without a
// context, or when memory runs out: then the dialog is ended as
// EndDialogWithoutMemory says.
template <typename Block> Block* StartDialogBlock(HWND dialog, UI_CONTEXT* context) {
    if (context == nullptr) return nullptr;
    auto* block = static_cast<Block*>(AllocDialogBlock(dialog, sizeof(Block)));
    if (block == nullptr) {
        EndDialogWithoutMemory(dialog);
        return nullptr;
    }
    block->dialog = dialog;
    block->context = context;
    return block;
}

// A property page's block (AllocDialogBlock) with the page's template id
// kept in the window's GWL_USERDATA; GetPageBlock gives the block only to
// that page's code and null for any other window. The constraint engine hands
// its mark routines whatever window acts, and another page's block has
// another layout.
void* AllocPageBlock(HWND page, DWORD size, WORD templateId);
void* GetPageBlock(HWND page, WORD templateId);

// The context's current dialog (wSubDialogId) while a page handles a
// message: the page's own id from the start of the handler. A page's handler
// that runs inside another handler (the kill-focus of a control left on a
// page not shown, when the page that acts takes the focus) gives the id back
// as it found it, so the page that acts goes on as the current dialog. One
// nesting count per thread: every sheet runs on its caller's thread.
class PageMessageScope {
  public:
    PageMessageScope(UI_CONTEXT* context, WORD pageId);
    ~PageMessageScope();
    PageMessageScope(const PageMessageScope&) = delete;
    PageMessageScope& operator=(const PageMessageScope&) = delete;

  private:
    UI_CONTEXT* context_;
    SHORT outer_;
};

// A command to a dialog whose block is missing (it had nothing to edit, say
// the lists it edits are switched off; a dialog whose memory ran out at
// WM_INITDIALOG ended there, EndDialogWithoutMemory): true, and OK or
// Cancel end the dialog with their own id; every other control does
// nothing. False while the block is there.
bool DialogBlockMissing(HWND dialog, const void* block, WORD control);
// A command to a dialog that edits a UI_CONTEXT: the dialog's block, its
// context's wSubDialogId set to the dialog's template (the constraint engine
// marks the controls of the dialog named there); null, the dialog handled as
// DialogBlockMissing says, while the block is missing.
template <typename Block> Block* EnterDialogCommand(HWND dialog, WORD control, WORD templateId) {
    auto* block = static_cast<Block*>(GetDialogBlock(dialog));
    if (DialogBlockMissing(dialog, block, control)) return nullptr;
    block->context->wSubDialogId = static_cast<SHORT>(templateId);
    return block;
}

// The context a property page was made for, read from its WM_INITDIALOG
// lParam: the PROPSHEETPAGEW, whose own lParam points at the sheet's context
// pointer. Null when the page, its parameter or the context is missing.
UI_CONTEXT* SheetPageContext(LPARAM initParam);

// Help ids of the help file's topics, as WinHelp's HELP_WM_HELP and
// HELP_CONTEXTMENU take them: pairs {control id, context id} ended by {0, 0}.
extern const DWORD g_helpIdTable[];
// The pairs of the table, the end pair not counted.
extern const int g_helpIdPairCount;

// The Windows version classes (GetOsClass).
constexpr DWORD kOsWindows95 = 0x10000001;
constexpr DWORD kOsWindows98 = 0x10000002;
constexpr DWORD kOsWindowsNT4 = 0x20000001;
constexpr DWORD kOsWindows2000 = 0x21000002;
constexpr DWORD kOsWindowsXP = 0x21000004;
DWORD GetOsClass();
BOOL IsWindowsNT6OrLater();

// Mode of SaveSettingBlocksOnApply that saves (the pages' apply); the sheet
// set-up passes 1, which does nothing.
constexpr int kSaveBlocksOnApply = 2;
// For mode 2 and a context with a printer name: purges the per-printer key
// and saves every setting block of the context. 1 when saved or when there
// is no printer key to save to; 0 for another mode, or when the blocks could
// not be saved (the per-printer key then holds the old ones). It saves at
// once: a page that other pages of its sheet may follow in the same Apply
// saves through the page's form below (the Fax page, the last page of the
// document sheet that applies, may use this one). The sheet's result is
// reported with the blocks (ReportSheetResultOk): a result the sheet refuses
// (wSheetStoreRefused, the person told) puts the blocks back, and the save
// answers 1 for AnswerPageApplied to keep the sheet open.
int SaveSettingBlocksOnApply(UI_CONTEXT* context, int mode);

// The sheet applies its pages in their order, each page committing what it
// holds, and one Apply saves the setting blocks and reports the sheet's
// result once, after every page committed: true when a page after this one
// in the sheet was made and applies (a document page that holds its block;
// the Version page and a page without memory for its block apply nothing),
// so that this page leaves the save and the report to it.
bool LaterPageApplies(HWND page);
// A document page's share of the save: the blocks saved as above unless a
// later page applies; 1 when saved or left to that page, else 0.
int SaveSettingBlocksOnApply(HWND page, UI_CONTEXT* context);

// On Windows NT 5 the context's sheet kind follows the sheet's caption: 1
// for any sheet but the printing-defaults sheet, 0 for that one.
void DetectDefaultsSheet(HWND page, UI_CONTEXT* context);

// Help through the library's help file V586QBHZ: on NT 6 and later the .chm
// (only HELP_CONTEXT is served, by HtmlHelpW), else the .hlp (WinHelpW with
// the command unchanged). `path` (MAX_PATH characters) receives the file.
void ShowHelp(HWND window, LPWSTR path, UINT command, ULONG_PTR data);

// The control's check mark: BST_CHECKED when on, else BST_UNCHECKED.
void CheckControl(HWND window, WORD control, bool on);
// A radio pair showing a two-way setting: the second radio checked and the
// first cleared when secondOn, else the first checked and the second cleared.
void CheckRadioPair(HWND window, WORD first, WORD second, bool secondOn);
// The control enabled when on, else disabled; a control the window lacks is
// passed over.
void EnableControl(HWND window, WORD control, bool on);
// Each of the window's controls with these ids enabled or disabled; the
// disabled ones of a sheet that may not be edited with DisableControls.
void EnableControls(HWND window, const WORD* ids, size_t count, bool on);
template <size_t N> void DisableControls(HWND window, const WORD (&ids)[N]) {
    EnableControls(window, ids, N, false);
}
inline void DisableControls(HWND window, std::initializer_list<WORD> ids) {
    EnableControls(window, ids.begin(), ids.size(), false);
}
// Whether an update mask holds the bit; the bit is taken out of it.
bool TakeBit(DWORD& mask, DWORD bit);

// PSM_CHANGED with the page to its sheet (the Apply button comes alive).
void NotifySheetChanged(HWND page);
// A change of one control: resolved (ResolveAfterControlChange), then the
// sheet's Apply comes alive (NotifySheetChanged).
void ResolveControlChange(HWND page, UI_CONTEXT* context, WORD control);
// A page's apply reports the sheet's result: the property-sheet callback the
// context holds, with the host's sheet handle, CPSFUNC_SET_RESULT, the handle
// of the last added page and CPSUI_OK. Nothing without a callback.
void ReportSheetResultOk(UI_CONTEXT* context);
// A page's PSN_APPLY that succeeded: ReportSheetResultOk unless a later page
// applies (LaterPageApplies: that page reports for the whole Apply),
// DWL_MSGRESULT := PSNRET_NOERROR, TRUE. A result the sheet could not keep
// (the context's wSheetStoreRefused, the person told) answers
// PSNRET_INVALID_NOCHANGEPAGE instead: the sheet stays open.
INT_PTR AnswerPageApplied(HWND page, UI_CONTEXT* context);
// A page's PSN_APPLY whose setting blocks could not be saved (the printer
// key holds the old ones): the person is told (ShowSettingsNotSaved), no
// result goes to the sheet, DWL_MSGRESULT := PSNRET_INVALID_NOCHANGEPAGE so
// that the sheet stays open on the page with its changes for another try;
// TRUE.
INT_PTR AnswerPageNotSaved(HWND page);

// The notices of the pages and the sheet: settings that could not be written
// (resource text 25701, caption 21102: the changed settings were not
// saved), and memory that ran out (text 25702, caption 21103: what was to be
// made could not be made). Warning icon; `owner` may be null.
void ShowSettingsNotSaved(HWND owner);
void ShowNotEnoughMemory(HWND owner);
// A question put to the person (MessageBoxW with `style`): the answer.
// `shortfalls` is GetResStringShortfalls() taken before the question's texts
// were had: a text handed out empty since, for want of memory, would make a
// question nobody can read, so it is not asked: the person is told memory ran
// out (ShowNotEnoughMemory) and the answer is IDNO.
int AskQuestion(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, DWORD shortfalls);
// A page whose own block could not be allocated at its first showing: told
// (ShowNotEnoughMemory) and every control of the page disabled, so that
// nothing on it seems to take a change the sheet would not keep. The
// context is marked (kUnreadPage): the page never set up its settings, so
// the sheet's OK keeps no result (the person is told again).
void DisableDeadPage(HWND page, UI_CONTEXT* context);

// Row of the list whose name equals the combo box's selected item's text;
// 0xFFFF when none does or nothing is selected.
WORD FindComboSelectionInOptions(HWND combo, const OPTION_LIST* list);
// Position of the first selectable row (state 1) holding the value, counted
// among the selectable rows; 0xFFFF when none.
WORD OptionIndexOfValue(const OPTION_LIST* list, SHORT value);
// Index of the first row holding the value, whatever its state; 0xFFFF when none.
WORD RowIndexOfValue(const OPTION_LIST* list, SHORT value);

// Appends as much of `text` as fits in a buffer of `capacity` characters,
// keeping the terminator; nothing for a null text.
void AppendFitting(LPWSTR buffer, int capacity, LPCWSTR text);

// Focus to the control, its characters 0 to 255 selected, and DWL_MSGRESULT
// := 1 so that a failed kill-focus check keeps the focus in the edit box.
void FocusAndSelectEdit(HWND window, HWND control);
// The rectangle from screen to the window's client coordinates.
void RectScreenToClient(HWND window, RECT* rect);
// The rectangle made square about its centre: the longer side loses the
// difference of the half sides at each end.
void SquareAboutCentre(RECT* rect);
// count characters '9' into text (the caller's zero-filled buffer).
void FillNines(int count, LPWSTR text);

// Neighbouring services the helpers use (the fax sheet code keeps them).
BOOL IsWindowsNT5();
BOOL IsNotDefaultsSheet(HWND page);
