// The save (2500), recall (2520) and organise (2560) dialogs of the settings
// library. Each opens a library of its own when it initialises and closes it
// when it is destroyed; each shows the library list with its count, the
// summary of the selected set in a tab control and the set's previews.
//
// One record per open dialog lives in moveable memory kept in the dialog's
// DWL_USER long; its text buffers are made all at once. Each dialog has an
// update mask in the UI_CONTEXT: marking a control sets its bit and runs the
// dialog's refresh, which clears each bit it handles.
#include "ui/library/settings_menu.h"

#include "settings/driver_services.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/entry/entry.h"
#include "ui/library/library_notices.h"
#include "ui/library/library_services.h"
#include "ui/library/recall_details.h"
#include "ui/library/settings_library.h"
#include "ui/library/settings_summary.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"
#include "ui/pictures/pictures.h"

#include <w32/comctl_views.h>

#include <cstddef>

namespace {

// Controls.
enum : WORD {
    // The ids matter as ranges too: DisableControls takes everything from kSaveHelp to kSaveCount,
    // 2501 to 2513. A new control that must stay usable in a read-only dialog needs an id outside
    // that range.
    kSaveHelp = 2501,
    kSaveList = 2503,
    kSaveName = 2505,
    kSaveComment = 2507,
    kSaveFolder = 2509,
    kSaveBrowse = 2510,
    kSaveCount = 2513,
    kSaveTabs = 2700,
    kRecallHelp = 2521,
    kRecallList = 2523,
    kRecallName = 2525,
    kRecallComment = 2527,
    kRecallFolder = 2529,
    kRecallRadio1 = 2533,
    kRecallRadio2 = 2534,
    kRecallDetails = 2535,
    kRecallCount = 2537,
    kRecallTabs = 2702,
    kOrganizeHelp = 2561,
    kOrganizeList = 2563,
    kOrganizeName = 2565,
    kOrganizeComment = 2567,
    kOrganizeUp = 2569,
    kOrganizeDown = 2570,
    kOrganizeDelete = 2571,
    kOrganizeRegister = 2572,
    kOrganizeCount = 2574,
    kOrganizeClose = 2575,
    kOrganizeTabs = 2704,
    // The three dialogs share the two preview ids, so CommonMessage can draw them without knowing
    // which dialog is open. They are neighbours, and DisableControls is given them as a range.
    kDevicePreview = 166,
    kOutputPreview = 167,
};

// Must match the array in RecallChoice; it also sizes the `saved` values of the record.
constexpr int kRecallChoiceCount = 7;

// The text buffers of a record, made together.
struct DIALOG_BUFFERS {
    // Working space for file dialogs and for the full path the recall dialog shows. TakeFolder
    // overwrites it with the folder alone, so it does not keep a chosen file name.
    WCHAR path[kLibraryPathChars + 1];
    WCHAR folder[kLibraryPathChars + 1];
    WCHAR name[kLibraryNameChars + 1];
    WCHAR extension[kLibraryExtensionChars + 1];
    WCHAR comment[kLibraryCommentChars + 1];
};

// State of one open dialog, shared by its message handlers and its two subclassed edits. It is
// created at WM_INITDIALOG and gone once EndLibraryDialog has run, so no handler may touch it
// after that call.
struct LIBRARY_DIALOG {
    UI_CONTEXT* context;
    // In the save dialog this is a clone that the record owns and DestroySaveDialog deletes. In
    // the other two it points into the selected entry of the library and must not be freed here.
    UI_CONTEXT* shown; // whose summary and previews are shown
    DIALOG_BUFFERS* buffers;
    SETTINGS_LIBRARY* library;
    BYTE* options;
    WORD dialogId;
    // Null means that the edits are not subclassed, and RestoreLibraryEdits relies on that. The
    // recall dialog never sets it.
    WNDPROC nameProc;
    WNDPROC commentProc;
    BYTE validating; // 2 while OK or close validates the name
    BYTE cancelled;  // 1 once Cancel ends the dialog: the name is not checked again
    // A display position, which is also the line of the list box; it is not a slot number. It can
    // be -1 when the list box reports no selection.
    SHORT selection;
    SHORT radio;
    // The recall choices as they were when the dialog opened, put back when it is cancelled or
    // closed by the system.
    SHORT saved[kRecallChoiceCount];
};

// Null before WM_INITDIALOG has made the record and again after it was released, so callers test
// the result.
LIBRARY_DIALOG* RecordOf(HWND dialog) {
    return static_cast<LIBRARY_DIALOG*>(GetDialogBlock(dialog));
}

// `k` must be 0 to 6 and is not checked. The pointer leads into the context itself, so a write
// through it changes the live recall choice.
CHECK_VALUE* RecallChoice(UI_CONTEXT* context, int k) {
    CHECK_VALUE* choices[kRecallChoiceCount] = {&context->Param177_Check, &context->Param178_Check,
                                                &context->Param179_Check, &context->Param180_Check,
                                                &context->Param181_Check, &context->Param182_Check,
                                                &context->Param183_Check};
    return choices[k];
}

// Returns a reference, so callers set and clear bits in the context directly. The record's
// dialogId must be set first: any id other than save or recall gets the organise mask.
DWORD& MaskOf(LIBRARY_DIALOG* record) {
    const int slot = record->dialogId == kSaveSettingsDialog     ? kMaskLibrarySaveDialog
                     : record->dialogId == kRecallSettingsDialog ? kMaskLibraryRecallDialog
                                                                 : kMaskLibraryOrganiseDialog;
    return record->context->UpdateMask[slot];
}

// Cuts the text to capacity - 1 characters and always terminates it; a null text gives an empty
// string.
void CopyText(LPWSTR out, int capacity, LPCWSTR text) {
    lstrcpynW(out, text != nullptr ? text : u"", capacity);
}

// The count is capped at kLibraryMaxEntries, so loops over the entries stay inside displayOrder. A
// record without a library counts as empty.
int EntryCount(const LIBRARY_DIALOG* record) {
    if (record->library == nullptr) return 0;
    return record->library->count < kLibraryMaxEntries ? int(record->library->count) : kLibraryMaxEntries;
}

// Goes from the selected line through displayOrder to the slot, since a moved entry keeps its
// slot. Null when the selection is outside the list, as in an empty library or after a list box
// answer of -1.
LIBRARY_ENTRY* SelectedEntry(LIBRARY_DIALOG* record) {
    if (record->library == nullptr || record->selection < 0 || record->selection >= EntryCount(record))
        return nullptr;
    return record->library->slots[record->library->displayOrder[record->selection] % kLibraryMaxEntries];
}

} // namespace

// ---------------------------------------------------------------------------
// Shared pieces.

// The record's text buffers, all or none: false without memory.
bool CreateLibraryDialogBuffers(LIBRARY_DIALOG* record) {
    record->buffers = static_cast<DIALOG_BUFFERS*>(AllocLockedBlock(sizeof(DIALOG_BUFFERS)));
    return record->buffers != nullptr;
}

void FreeLibraryDialogBuffers(LIBRARY_DIALOG* record) {
    FreeLockedBlock(record->buffers);
    // Handlers test this pointer before they use a buffer, so it must not keep the address of the
    // freed block.
    record->buffers = nullptr;
}

// A failure to make the buffers does not make the result null: the record then comes back with a
// null `buffers`. StartLibraryDialog therefore tests both.
LIBRARY_DIALOG* CreateLibraryDialogRecord(HWND dialog, UI_CONTEXT* context) {
    auto* record = static_cast<LIBRARY_DIALOG*>(AllocDialogBlock(dialog, sizeof(LIBRARY_DIALOG)));
    if (record == nullptr) return nullptr;
    record->context = context;
    CreateLibraryDialogBuffers(record);
    return record;
}

void ClearLibraryDialogBuffers(LIBRARY_DIALOG* record) {
    if (record->buffers != nullptr) *record->buffers = DIALOG_BUFFERS{};
}

// With control 0 the message is only shown. Otherwise the focus goes back to that edit with its
// text selected, and the dialog's message result is set to 1.
void ShowLibraryTextWarning(HWND dialog, WORD control, UINT caption, LPCWSTR text) {
    MessageBoxW(dialog, text, GetResString(caption), MB_OK | MB_ICONWARNING);
    if (control == 0) return;
    HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetWindowLongW(dialog, DWL_MSGRESULT, 1);
}

void ShowLibraryWarning(HWND dialog, WORD control, UINT caption, UINT text) {
    ShowLibraryTextWarning(dialog, control, caption, GetResString(text));
}

// Only Yes returns 1. Any other answer is treated like a refusal: the focus goes back to the given
// control, and the caller should stop without a further warning.
int AskLibraryYesNo(HWND dialog, WORD control, UINT caption, UINT text) {
    // Read in a statement of its own, before the two texts are fetched. Within the call below, the
    // order in which the arguments are evaluated would be unspecified.
    const DWORD shortfalls = GetResStringShortfalls();
    if (AskQuestion(dialog, GetResString(text), GetResString(caption), MB_YESNO | MB_ICONQUESTION,
                    shortfalls) == IDYES)
        return 1;
    HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetWindowLongW(dialog, DWL_MSGRESULT, 1);
    return 0;
}

// The dot is refused as well, so "a.b" fails: the extension is kept apart from the name. An empty
// text passes; ValidateLibraryName tests for that separately.
int HasNoReservedFileChars(LPCWSTR text) {
    for (; *text != 0; ++text)
        for (WCHAR c : u"\\/:*?\"<>|.")
            if (c != 0 && *text == c) return 0;
    return 1;
}

namespace {

// Changes only a to z, whatever the locale, so the device names compare the same on every system.
WCHAR UpperAscii(WCHAR c) {
    return c >= u'a' && c <= u'z' ? WCHAR(c - u'a' + u'A') : c;
}

// Whether a file of this name would be a device of the system (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension) rather than a
// file. The base name is taken up to the first "." and without the blanks
// before it: "CON", "con .x" and "Lpt1.vsf" all name a device.
int NamesDevice(LPCWSTR text) {
    // For "con .x" the first loop stops at the dot with length 4, the second drops the blank and
    // leaves 3, and the base compared is "CON".
    int length = 0;
    while (text[length] != 0 && text[length] != u'.')
        ++length;
    while (length > 0 && text[length - 1] == u' ')
        --length;
    WCHAR base[5] = {};
    // Device names have three or four characters. The limit also keeps the copy below within
    // `base`, which has room for four characters and a terminator.
    if (length < 3 || length > 4) return 0;
    for (int i = 0; i < length; ++i)
        base[i] = UpperAscii(text[i]);
    static constexpr const char16_t* kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL"};
    if (length == 3) {
        for (const char16_t* device : kDevices)
            if (lstrcmpW(base, device) == 0) return 1;
        return 0;
    }
    // Four characters are a device only with a digit from 1 to 9 at the end: "lpt1" is one, while
    // "COM0" and "COMA" are ordinary names.
    const bool port = (base[0] == u'C' && base[1] == u'O' && base[2] == u'M') ||
                      (base[0] == u'L' && base[1] == u'P' && base[2] == u'T');
    return port && base[3] >= u'1' && base[3] <= u'9' ? 1 : 0;
}

} // namespace

// Refuses control characters and the codes 127 to 255, but lets everything above 255 through.
// Japanese names therefore pass, while "é" (233) is refused.
int HasOnlyPrintableChars(LPCWSTR text) {
    for (; *text != 0; ++text)
        if (*text < 32 || (*text >= 127 && *text <= 255)) return 0;
    return 1;
}

// Compares without regard to case. In the save dialog every entry counts, because a new one is
// being added; elsewhere the selected entry is skipped, so that a set may keep its own name.
int IsNameInLibrary(LIBRARY_DIALOG* record, LPCWSTR name) {
    for (int i = 0; i < EntryCount(record); ++i) {
        if (record->dialogId != kSaveSettingsDialog && i == record->selection) continue;
        const LIBRARY_ENTRY* entry =
            record->library->slots[record->library->displayOrder[i] % kLibraryMaxEntries];
        if (entry != nullptr && lstrcmpiW(entry->displayName, name) == 0) return 1;
    }
    return 0;
}

// The limits match the record's buffers less their terminators, so typed text is not cut when it
// is read back.
void SetLibraryEditLimits(HWND dialog, WORD name, WORD comment) {
    SendDlgItemMessageW(dialog, name, EM_LIMITTEXT, kLibraryNameChars, 0);
    SendDlgItemMessageW(dialog, comment, EM_LIMITTEXT, kLibraryCommentChars, 0);
}

void ResetLibraryList(HWND dialog, WORD list) {
    SendDlgItemMessageW(dialog, list, LB_RESETCONTENT, 0, 0);
}

// The list of display names, the selection and the count line.
void FillLibraryList(HWND dialog, LIBRARY_DIALOG* record, WORD list, WORD countLine) {
    SendDlgItemMessageW(dialog, list, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < EntryCount(record); ++i) {
        const LIBRARY_ENTRY* entry =
            record->library->slots[record->library->displayOrder[i] % kLibraryMaxEntries];
        // A missing entry still gets an empty line. Without it the following lines would move up,
        // and a line number would no longer equal a display position.
        SendDlgItemMessageW(dialog, list, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(entry != nullptr ? entry->displayName : u""));
    }
    // The selection has to be set again here because LB_RESETCONTENT dropped it.
    SendDlgItemMessageW(dialog, list, LB_SETCURSEL, WPARAM(record->selection), 0);
    WCHAR count[32];
    wsprintfW(count, u"%ld/%d", LONG(EntryCount(record)), kLibraryMaxEntries);
    SetDlgItemTextW(dialog, countLine, count);
}

// Must run again after each change of selection and after a deletion, since `shown` points into
// the entry. It becomes null when nothing is selected.
void GetSelectedEntrySettings(LIBRARY_DIALOG* record) {
    const LIBRARY_ENTRY* entry = SelectedEntry(record);
    record->shown = entry != nullptr ? entry->settings : nullptr;
}

// The common messages of the three dialogs; true when handled.
bool CommonMessage(HWND dialog, UINT message, LPARAM lParam, WORD tabs, INT_PTR* result) {
    // Messages can arrive before WM_INITDIALOG has made the record or after it was released, so
    // the cases that need it test for null.
    LIBRARY_DIALOG* record = RecordOf(dialog);
    switch (message) {
    case WM_DRAWITEM: {
        if (record == nullptr) return false;
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID == kDevicePreview) {
            // The same button shows two things: the device picture with its options while the font
            // summary tab is in front, and the output preview on the other tabs.
            if (IsFontSummaryTab(dialog, tabs)) {
                DrawDevicePicture(dialog, item, record->shown);
                DrawDeviceOptions(dialog, item, record->shown);
            } else {
                DrawOutputPreview(dialog, item, record->shown, 0);
            }
        } else if (item->CtlID == kOutputPreview) {
            DrawStatusIcons(dialog, item, record->shown, 0);
        } else {
            return false;
        }
        *result = TRUE;
        return true;
    }
    case WM_NOTIFY:
        // Only a change of tab is handled. Other notifications return false and so get the dialog
        // manager's default treatment.
        if (record == nullptr || reinterpret_cast<const NMHDR*>(lParam)->code != TCN_SELCHANGE) return false;
        RefreshSummaryTab(dialog, tabs, record->shown);
        RefreshLibraryPreview(dialog, record->shown);
        *result = TRUE;
        return true;
    case WM_VSCROLL:
        if (record != nullptr) RefreshLibraryPreview(dialog, record->shown);
        *result = TRUE;
        return true;
    // BeginPaint and EndPaint validate the update region. As the message is reported as handled,
    // Windows would keep sending WM_PAINT without them.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        *result = TRUE;
        return true;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
        *result = AnswerHelpMessage(dialog, message, lParam);
        return true;
    default:
        return false;
    }
}

// Both ends of the range are included, and ids without a control are skipped, so the range may
// have gaps.
void DisableControls(HWND dialog, WORD first, WORD last) {
    for (WORD id = first; id <= last; ++id)
        if (HWND control = GetDlgItem(dialog, id)) EnableWindow(control, FALSE);
}

// Puts back the procedures of the name and comment edits.
void RestoreLibraryEdits(HWND dialog, LIBRARY_DIALOG* record) {
    // Nothing to do for edits that were never subclassed or have been put back already, so a
    // second call does no harm.
    if (record->nameProc == nullptr) return;
    WORD name = record->dialogId == kSaveSettingsDialog ? kSaveName : kOrganizeName;
    WORD comment = record->dialogId == kSaveSettingsDialog ? kSaveComment : kOrganizeComment;
    // This must come before the record is freed. The edit procedures find the old procedure
    // through the record, and with the old ones back, losing the focus while the dialog closes
    // starts no more name checks or renames.
    SetWindowLongW(GetDlgItem(dialog, name), GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(record->nameProc)));
    SetWindowLongW(GetDlgItem(dialog, comment), GWL_WNDPROC,
                   LONG(reinterpret_cast<LONG_PTR>(record->commentProc)));
    record->nameProc = record->commentProc = nullptr;
}

// Closes the library and frees what the record holds, then the record; the
// window long is cleared.
void ReleaseLibraryDialog(HWND dialog, LIBRARY_DIALOG* record) {
    // Also reached from dialogs that failed while opening, for instance with a null library from
    // TakeDialogLibrary. The record itself goes last, because the calls before it read its fields.
    CloseSettingsLibrary(record->library);
    record->library = nullptr;
    FreeRecallOptions(record->options);
    record->options = nullptr;
    FreeLibraryDialogBuffers(record);
    FreeDialogBlock(dialog);
}

void DestroySaveDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return;
    RestoreLibraryEdits(dialog, record);
    // The clone is deleted through the library it was made with, so this has to happen before
    // ReleaseLibraryDialog closes that library.
    if (record->shown != nullptr) DeleteClonedSettings(record->library, record->shown);
    record->shown = nullptr;
    ReleaseLibraryDialog(dialog, record);
}

// Needs no steps of its own: this dialog subclasses no edits, and `shown` belongs to the library,
// which ReleaseLibraryDialog closes.
void DestroyRecallDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return;
    ReleaseLibraryDialog(dialog, record);
}

// Unlike the save dialog it deletes no settings, because `shown` points into the library. It does
// have subclassed edits to put back.
void DestroyOrganizeDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return;
    RestoreLibraryEdits(dialog, record);
    ReleaseLibraryDialog(dialog, record);
}

// Releases the record first and then ends the dialog, so the later WM_DESTROY finds no record and
// frees nothing twice. Callers must return without using their record pointer again. Without a
// record it only ends the dialog.
void EndLibraryDialog(HWND dialog, INT_PTR result) {
    if (LIBRARY_DIALOG* record = RecordOf(dialog)) {
        if (record->dialogId == kSaveSettingsDialog)
            DestroySaveDialog(dialog);
        else if (record->dialogId == kRecallSettingsDialog)
            DestroyRecallDialog(dialog);
        else
            DestroyOrganizeDialog(dialog);
    }
    EndDialog(dialog, result);
}

// A dialog that cannot open for want of memory (its record, its buffers or
// what it shows could not be made): the person is told, and the dialog ends
// with IDCANCEL before it is shown.
static void EndLibraryDialogWithoutMemory(HWND dialog) {
    ShowNotEnoughMemory(dialog);
    EndLibraryDialog(dialog, IDCANCEL);
}

// The start of a dialog at WM_INITDIALOG: its record, for the dialog `id`,
// with the buffers cleared. Null, the dialog ended with IDCANCEL, without a
// context, or without memory for the record or its buffers (then told).
LIBRARY_DIALOG* StartLibraryDialog(HWND dialog, UI_CONTEXT* context, WORD id) {
    if (context == nullptr) {
        EndDialog(dialog, IDCANCEL);
        return nullptr;
    }
    LIBRARY_DIALOG* record = CreateLibraryDialogRecord(dialog, context);
    if (record == nullptr || record->buffers == nullptr) {
        EndLibraryDialogWithoutMemory(dialog);
        return nullptr;
    }
    // Has to be set before anything uses MaskOf, the name checks or EndLibraryDialog, which all
    // choose by this id.
    record->dialogId = id;
    ClearLibraryDialogBuffers(record);
    return record;
}

// The library the dialog works on, as it was opened; false, the dialog
// ended with IDCANCEL, when it could not be.
bool TakeDialogLibrary(HWND dialog, LIBRARY_DIALOG* record, SETTINGS_LIBRARY* library) {
    // Stored even when null, so that EndLibraryDialog sees the true state. After false the record
    // is freed, and the caller must return at once.
    record->library = library;
    if (library != nullptr) return true;
    EndLibraryDialog(dialog, IDCANCEL);
    return false;
}

// The folder the dialog offers: the one its file dialog last chose, kept in
// the library under `key`, else the default settings folder. A remembered
// folder that cannot be read is not taken for a missing one (a set would be
// saved elsewhere, and the closing dialog would store the default over it):
// the dialog says that the library could not be opened, and ends; false.
bool ReadRememberedFolder(HWND dialog, LIBRARY_DIALOG* record, LPCWSTR key) {
    DIALOG_BUFFERS& b = *record->buffers;
    // The default goes into `folder` first and serves as the fallback for the read. The answer
    // lands in `path`, since one buffer cannot be both fallback and output, and is then copied
    // back to `folder`.
    GetDefaultSettingsFolder(b.folder, kLibraryPathChars + 1);
    bool failed = false;
    ReadLibraryString(record->library, key, b.path, b.folder, sizeof b.path, &failed);
    CopyText(b.folder, kLibraryPathChars + 1, b.path);
    if (!failed) return true;
    MessageBoxW(dialog, kNoticeLibraryNotOpened, GetResString(21102), MB_OK | MB_ICONWARNING);
    EndLibraryDialog(dialog, IDCANCEL);
    return false;
}

// A command to a dialog whose record or buffers are missing (memory ran out
// at WM_INITDIALOG): null, and OK, Cancel or the dialog's `close` command
// end the dialog with their own id. The record otherwise.
LIBRARY_DIALOG* CommandRecord(HWND dialog, WORD command, WORD close) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record != nullptr && record->buffers != nullptr) return record;
    if (command == IDOK || command == IDCANCEL || command == close) EndDialog(dialog, command);
    return nullptr;
}

// What each dialog does at WM_INITDIALOG and WM_COMMAND, and its summary tabs.
struct LIBRARY_DIALOG_KIND {
    void (*init)(HWND dialog, UI_CONTEXT* context);
    void (*command)(HWND dialog, WORD command, WORD code);
    // A dialog destroyed without being ended (its window closed by the
    // system): what it holds is released; null when nothing more is owed.
    void (*destroy)(HWND dialog);
    // The id of the dialog's tab control, handed to CommonMessage so that tab changes and drawing
    // refer to the right one.
    WORD tabs;
};

// The procedure of the three dialogs: init, commands, then the common
// messages.
INT_PTR RunLibraryDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                const LIBRARY_DIALOG_KIND& kind) {
    INT_PTR result = FALSE;
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the UI_CONTEXT given when the dialog was opened. The init may already have
        // ended the dialog when it returns.
        kind.init(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        kind.command(dialog, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DESTROY:
        // A dialog that ended has released its record already.
        if (RecordOf(dialog) != nullptr) kind.destroy(dialog);
        return FALSE;
    default:
        return CommonMessage(dialog, message, lParam, kind.tabs, &result) ? result : FALSE;
    }
}

// ---------------------------------------------------------------------------
// Name checks.

int ValidateLibraryName(HWND dialog, WORD control) {
    // `control` is the id of the control that gets the focus, or 1 (IDOK) for the final check
    // before saving or closing. The result is 1 to go on and 0 to stay, with the user already
    // told. Without a record, and in the recall dialog, there is nothing to check.
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr || record->buffers == nullptr) return 1;
    const bool save = record->dialogId == kSaveSettingsDialog;
    if (!save && record->dialogId != kOrganizeLibraryDialog) return 1;
    const WORD focus = save ? kSaveName : kOrganizeName;
    const UINT caption = save ? 21103 : 21105;
    LPCWSTR name = record->buffers->name;
    // The first rule that fails supplies the message, and 0 means accepted. While the focus only
    // moves, the save dialog checks just the characters; an empty name, a duplicate and the folder
    // matter only at OK. The organise dialog checks duplicates each time, but allows an empty name
    // when the library has no entries.
    UINT refusal = 0;
    if (!HasNoReservedFileChars(name) || NamesDevice(name))
        refusal = save ? 25751 : 25760;
    else if (!HasOnlyPrintableChars(name))
        refusal = 25768;
    else if (name[0] == 0 && save && control == 1)
        refusal = 25750;
    else if (name[0] == 0 && !save && EntryCount(record) > 0)
        refusal = 25759;
    else if (!save && IsNameInLibrary(record, name))
        refusal = 25765;
    else if (save && control == 1) {
        // From the cheapest test to the file itself: a name already in the library, then a folder
        // that cannot be written, then an existing file. The first two are refusals; an existing
        // file is refused only when it is read-only.
        if (IsNameInLibrary(record, name)) {
            refusal = 25754;
        } else if (!ProbeFolderWritable(record->context, record->buffers->folder)) {
            refusal = 25767;
        } else if (LibraryEntryExists(record->library, record->buffers->folder, name, u"vsf")) {
            if (IsLibraryTargetReadOnly(record->context, record->buffers->folder, name, u"vsf")) {
                refusal = 25756;
            } else {
                // The answer is returned directly, because a No has already put the focus back in
                // the name edit and needs no warning as well.
                return AskLibraryYesNo(dialog, focus, caption, 25755);
            }
        }
    }
    if (refusal == 0) return 1;
    ShowLibraryWarning(dialog, focus, caption, refusal);
    return 0;
}

namespace {

// Splits the path of a file dialog at its offsets; false when they do not
// name a file with an extension.
bool SplitPath(LPCWSTR path, WORD nameOffset, WORD extensionOffset) {
    // The offsets count characters from the start of the path. In "C:\sets\a.vsf", of length 13,
    // the name starts at 8 and the extension at 10. An offset of 0 means that the part is absent.
    const int length = lstrlenW(path);
    return nameOffset != 0 && extensionOffset != 0 && extensionOffset < length &&
           extensionOffset > nameOffset;
}

// Copies `count` characters, cut to what the buffer holds; a negative count gives an empty string.
// The + 1 is there because lstrcpynW counts the terminator.
void Part(LPWSTR out, int capacity, LPCWSTR from, int count) {
    if (count < 0) count = 0;
    if (count > capacity - 1) count = capacity - 1;
    lstrcpynW(out, from, count + 1);
}

} // namespace

// Returns 0 when the file dialog was cancelled, 1 when the name was refused and the user told, and
// 2 when it can be used. On 1 the caller still takes over the folder.
int CheckSaveName(HWND dialog, LPCWSTR path, WORD nameOffset, WORD extensionOffset) {
    if (nameOffset == 0 && extensionOffset == 0) return 0;
    if (!SplitPath(path, nameOffset, extensionOffset)) {
        ShowLibraryWarning(dialog, kSaveName, 21103, 25751);
        return 1;
    }
    if (lstrcmpiW(path + extensionOffset, u"vsf") != 0) {
        ShowLibraryWarning(dialog, kSaveName, 21103, 25753);
        return 1;
    }
    WCHAR stem[MAX_PATH];
    // The - 1 leaves out the dot before the extension. With name offset 8 and extension offset 10
    // the count is 10 - 1 - 8 = 1, which gives "a" for "C:\sets\a.vsf".
    Part(stem, MAX_PATH, path + nameOffset, extensionOffset - 1 - nameOffset);
    // The character rules are those of ValidateLibraryName. The length is tested too, because the
    // file dialog does not have the limit of the name edit. "old.set.vsf" is refused here: its
    // stem "old.set" contains a dot.
    UINT refusal = 0;
    if (!HasNoReservedFileChars(stem) || NamesDevice(stem))
        refusal = 25751;
    else if (!HasOnlyPrintableChars(stem))
        refusal = 25768;
    else if (lstrlenW(stem) > kLibraryNameChars)
        refusal = 25752;
    if (refusal == 0) return 2;
    ShowLibraryWarning(dialog, kSaveName, 21103, refusal);
    return 1;
}

// Returns 2 for a file that can be registered. A cancelled dialog or a path without the right
// extension gives 0, and the caller does nothing. A stem that is too long or already in use gives
// 1, and the caller keeps the folder for the next attempt.
int CheckSettingsFileName(HWND dialog, LPCWSTR path, WORD nameOffset, WORD extensionOffset) {
    if (nameOffset == 0 && extensionOffset == 0) return 0;
    if (!SplitPath(path, nameOffset, extensionOffset)) {
        ShowLibraryWarning(dialog, kOrganizeName, 21105, 25762);
        return 0;
    }
    if (lstrcmpiW(path + extensionOffset, u"vsf") != 0) {
        ShowLibraryWarning(dialog, kOrganizeName, 21105, 25763);
        return 0;
    }
    WCHAR stem[MAX_PATH];
    Part(stem, MAX_PATH, path + nameOffset, extensionOffset - 1 - nameOffset);
    if (lstrlenW(stem) >= kLibraryNameChars + 1) {
        ShowLibraryWarning(dialog, kOrganizeName, 21105, 25761);
        return 1;
    }
    LIBRARY_DIALOG* record = RecordOf(dialog);
    // Unlike IsNameInLibrary this includes the selected entry: the file would become a further
    // entry, so it may not share a name with the selected one either.
    for (int i = 0; record != nullptr && i < EntryCount(record); ++i) {
        const LIBRARY_ENTRY* entry =
            record->library->slots[record->library->displayOrder[i] % kLibraryMaxEntries];
        if (entry != nullptr && lstrcmpiW(entry->displayName, stem) == 0) {
            ShowLibraryWarning(dialog, kOrganizeName, 21105, 25764);
            return 1;
        }
    }
    return 2;
}

namespace {

// The filter of both file dialogs: text 21101 with every occurrence of its
// last character turned into a terminator.
void MakeFilter(LPWSTR filter, int capacity) {
    // Two places are kept free because the filter list must end with two terminators, one for the
    // last string and one for the list.
    int length = GetResStringLength(21101);
    if (length > capacity - 2) length = capacity - 2;
    lstrcpynW(filter, GetResString(21101), length + 1);
    filter[length + 1] = 0;
    if (length == 0) return;
    // For example, a text "Set|*.vsf|" has "|" as its last character, so both bars become
    // terminators and the result is the pair "Set" and "*.vsf". The separator is thus chosen by
    // the resource text and not fixed here.
    const WCHAR separator = filter[length - 1];
    for (int i = 0; i < length; ++i)
        if (filter[i] == separator) filter[i] = 0;
}

WORD Browse(HWND owner, LIBRARY_DIALOG* record, LPWSTR path, WORD* nameOffset, WORD* extensionOffset,
            bool save) {
    WCHAR filter[256] = {};
    MakeFilter(filter, 256);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    // Used both ways: the text in it on entry is the file name first offered, and the chosen full
    // path replaces it.
    ofn.lpstrFile = path;
    ofn.nMaxFile = kLibraryPathChars;
    ofn.lpstrInitialDir = record->buffers->folder;
    ofn.lpstrTitle = GetResString(21100);
    ofn.lpstrDefExt = u"vsf";
    // For saving, Windows asks before a new file is created, but not before one is overwritten;
    // ValidateLibraryName asks that at OK. For opening, the path and the file must exist.
    ofn.Flags = save ? (OFN_HIDEREADONLY | OFN_CREATEPROMPT | OFN_LONGNAMES)
                     : (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    // A cancelled or failed dialog gives 0 for both offsets, which CheckSaveName and
    // CheckSettingsFileName take as nothing chosen.
    const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
    *nameOffset = chosen ? ofn.nFileOffset : 0;
    *extensionOffset = chosen ? ofn.nFileExtension : 0;
    return *nameOffset;
}

// The folder part of a chosen path (before the file name, no trailing
// backslash).
void TakeFolder(LIBRARY_DIALOG* record, LPCWSTR path, WORD nameOffset) {
    // Leaves out the backslash before the name: offset 8 in "C:\sets\a.vsf" gives the seven
    // characters "C:\sets". A file in the root of a drive gives "C:", and RefreshSaveDialog adds
    // the backslash back for display.
    int length = nameOffset > 0 ? nameOffset - 1 : 0;
    // The folder is extracted before `path` is overwritten, since callers may pass the record's
    // own path buffer. A caller that still needs the file name must copy it first.
    Part(record->buffers->folder, kLibraryPathChars + 1, path, length);
    CopyText(record->buffers->path, kLibraryPathChars + 1, record->buffers->folder);
}

} // namespace

// Returns the name offset, 0 when nothing was chosen. The file dialog opens in the record's
// current folder.
WORD BrowseSaveFile(HWND owner, LIBRARY_DIALOG* record, LPWSTR path, WORD* nameOffset,
                    WORD* extensionOffset) {
    return Browse(owner, record, path, nameOffset, extensionOffset, true);
}

WORD BrowseSettingsFile(HWND owner, LIBRARY_DIALOG* record, LPWSTR path, WORD* nameOffset,
                        WORD* extensionOffset) {
    return Browse(owner, record, path, nameOffset, extensionOffset, false);
}

// ---------------------------------------------------------------------------
// Edit subclasses.

namespace {

// The organise dialog's rename of the selected set to the name typed. A
// refused rename (the user's No, a file in the way, a write that failed)
// puts the set's own name back in its list line and in the edit, which gets
// the focus with its text selected; false then.
bool TakeOrganizeName(HWND dialog, LIBRARY_DIALOG* record) {
    const LIBRARY_ENTRY* entry = SelectedEntry(record);
    // With no set selected there is nothing to rename, which counts as success so that the focus
    // can move on.
    if (record->library == nullptr || entry == nullptr ||
        RenameLibraryEntry(record->library, record->selection, record->buffers->name))
        return true;
    DIALOG_BUFFERS& b = *record->buffers;
    // After a refused rename the entry still has its old name. It goes into the buffer before the
    // edit is set, so that the EN_CHANGE this raises finds equal text and does nothing.
    CopyText(b.name, kLibraryNameChars + 1, entry->displayName);
    // A list box has no message for changing the text of a line. The line is deleted and inserted
    // again at the same place, and then selected anew.
    SendDlgItemMessageW(dialog, kOrganizeList, LB_DELETESTRING, WPARAM(record->selection), 0);
    SendDlgItemMessageW(dialog, kOrganizeList, LB_INSERTSTRING, WPARAM(record->selection),
                        reinterpret_cast<LPARAM>(b.name));
    SendDlgItemMessageW(dialog, kOrganizeList, LB_SETCURSEL, WPARAM(record->selection), 0);
    SetDlgItemTextW(dialog, kOrganizeName, b.name);
    HWND edit = GetDlgItem(dialog, kOrganizeName);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetWindowLongW(dialog, DWL_MSGRESULT, 1);
    return false;
}

} // namespace

// Checks the name when the focus leaves the edit, and in the organise dialog also renames the set.
// Returning 0 without calling the old procedure is the refusal; by then the focus has been sent
// back to the edit.
LRESULT CALLBACK LibraryNameEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    LIBRARY_DIALOG* record = RecordOf(dialog);
    // The original procedure is stored in the record, so without one only the default handling is
    // left.
    if (record == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_KILLFOCUS && record->cancelled == 0) {
        HWND to = reinterpret_cast<HWND>(wParam);
        const int toId = to != nullptr ? GetDlgCtrlID(to) : 0;
        // A null window means that the focus went to another program, which must not raise a
        // warning. Going to Cancel must not either, as the user is giving up the name.
        if (to != nullptr && toId != IDCANCEL) {
            // The check is left out where the OK or close command makes it itself. While
            // `validating` is set, a message box of that check takes the focus from this edit and
            // would otherwise start the same check again.
            const bool skip =
                (record->dialogId == kSaveSettingsDialog && toId == IDOK) || record->validating != 0;
            if (!skip && !ValidateLibraryName(dialog, WORD(toId))) return 0;
            // Runs even when the check above was skipped, and only for the organise dialog; the
            // save dialog uses the name at OK.
            if (record->dialogId == kOrganizeLibraryDialog && !TakeOrganizeName(dialog, record)) return 0;
        }
    }
    return CallWindowProcW(record->nameProc, edit, message, wParam, lParam);
}

// Never refuses to let the focus go. In the organise dialog the comment is stored in the selected
// entry as the focus leaves; in the save dialog it stays in the buffer until OK.
LRESULT CALLBACK LibraryCommentEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_KILLFOCUS) {
        HWND to = reinterpret_cast<HWND>(wParam);
        if (to != nullptr && GetDlgCtrlID(to) != IDCANCEL && record->dialogId == kOrganizeLibraryDialog &&
            AlwaysAccept(nullptr))
            SetLibraryEntryComment(record->library, record->selection, record->buffers->comment);
    }
    return CallWindowProcW(record->commentProc, edit, message, wParam, lParam);
}

namespace {

// Called after the edits have been filled for the first time. The old procedures are kept in the
// record, both for passing messages on and for RestoreLibraryEdits.
void SubclassEdits(HWND dialog, LIBRARY_DIALOG* record, WORD name, WORD comment) {
    record->nameProc = reinterpret_cast<WNDPROC>(SetWindowLongW(
        GetDlgItem(dialog, name), GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(LibraryNameEditProc))));
    record->commentProc = reinterpret_cast<WNDPROC>(SetWindowLongW(
        GetDlgItem(dialog, comment), GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(LibraryCommentEditProc))));
}

void ReadEdit(HWND dialog, WORD control, LPWSTR out, int capacity) {
    GetDlgItemTextW(dialog, control, out, capacity);
}

} // namespace

// ---------------------------------------------------------------------------
// Save dialog.

void RefreshSaveDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr || record->buffers == nullptr) return;
    // A reference to the mask in the context, so the assignment at the end clears the stored bits
    // and not a copy.
    DWORD& mask = MaskOf(record);
    if (mask & 0x01) FillLibraryList(dialog, record, kSaveList, kSaveCount);
    if (mask & 0x02) SetDlgItemTextW(dialog, kSaveName, record->buffers->name);
    if (mask & 0x04) SetDlgItemTextW(dialog, kSaveComment, record->buffers->comment);
    if (mask & 0x08) {
        // One character larger than the folder buffer, to hold the backslash added for display;
        // the stored folder stays without it.
        WCHAR folder[kLibraryPathChars + 2];
        wsprintfW(folder, u"%s\\", record->buffers->folder);
        SetDlgItemTextW(dialog, kSaveFolder, folder);
    }
    // Also clears 0x10, the bit of the browse button, for which there is nothing to redraw.
    mask = 0;
}

// Turns a control id into its mask bit and refreshes at once. An id not listed adds no bit, but
// bits already waiting are still handled.
void MarkSaveDialogControl(HWND dialog, WORD control) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return;
    const DWORD bit = control == kSaveList      ? 0x01
                      : control == kSaveName    ? 0x02
                      : control == kSaveComment ? 0x04
                      : control == kSaveFolder  ? 0x08
                      : control == kSaveBrowse  ? 0x10
                                                : 0;
    MaskOf(record) |= bit;
    RefreshSaveDialog(dialog);
}

void InitSaveDialog(HWND dialog, UI_CONTEXT* context) {
    LIBRARY_DIALOG* record = StartLibraryDialog(dialog, context, kSaveSettingsDialog);
    // Each of these steps ends the dialog and frees the record when it fails, so the only thing
    // left to do is return. The remembered folder comes after the library because it is read from
    // it.
    if (record == nullptr || !TakeDialogLibrary(dialog, record, OpenSettingsLibrary(dialog, context))) return;
    if (!ReadRememberedFolder(dialog, record, u"UsetSave SaveFile")) return;
    SetLibraryEditLimits(dialog, kSaveName, kSaveComment);
    ResetLibraryList(dialog, kSaveList);
    record->options = CreateRecallOptions();
    // Without the settings to save (no memory, no working file) OK could
    // store nothing.
    record->shown = CloneSettingsForSave(record->library, context);
    if (record->shown == nullptr) {
        EndLibraryDialogWithoutMemory(dialog);
        return;
    }
    // All five bits, so the first refresh fills every control.
    MaskOf(record) = 0x1F;
    RefreshSaveDialog(dialog);
    SubclassEdits(dialog, record, kSaveName, kSaveComment);
    // A sheet that may not be edited gets its controls disabled by id range. OK, Cancel and the
    // tab control lie outside both ranges and stay usable.
    if (context->bMayEdit == 0) {
        DisableControls(dialog, kSaveHelp, kSaveCount);
        DisableControls(dialog, kDevicePreview, kOutputPreview);
    }
    InitSummaryTabs(dialog, kSaveTabs, record->shown);
    RefreshLibraryPreview(dialog, record->shown);

    // Records held for files that cannot be read take their places too.
    if (LibraryRecordCount(record->library) >= kLibraryMaxEntries) {
        WCHAR text[1025];
        wsprintfW(text, GetResString(21010), kLibraryMaxEntries);
        // Control 0, because the dialog ends right after the message and no edit needs the focus.
        ShowLibraryTextWarning(dialog, 0, 21103, text);
        EndLibraryDialog(dialog, IDCANCEL);
    }
}

void SaveDialogCommand(HWND dialog, WORD command, WORD code) {
    LIBRARY_DIALOG* record = CommandRecord(dialog, command, IDCANCEL);
    if (record == nullptr) return;
    DIALOG_BUFFERS& b = *record->buffers;
    switch (command) {
    case kSaveName:
        // The buffers follow the edits at each change, so the checks and the saving read the
        // buffers and never the controls.
        if (code == EN_CHANGE) ReadEdit(dialog, kSaveName, b.name, kLibraryNameChars + 1);
        return;
    case kSaveComment:
        if (code == EN_CHANGE) ReadEdit(dialog, kSaveComment, b.comment, kLibraryCommentChars + 1);
        return;
    case kSaveHelp:
        ShowHelpTopic(dialog, 5201);
        return;
    case kSaveBrowse: {
        // Offers the name typed so far as the file name in the file dialog.
        CopyText(b.path, kLibraryPathChars + 1, b.name);
        WORD nameOffset = 0, extensionOffset = 0;
        BrowseSaveFile(dialog, record, b.path, &nameOffset, &extensionOffset);
        const int decision = CheckSaveName(dialog, b.path, nameOffset, extensionOffset);
        // A refused name still brings its folder along, while the name in the edit stays. An
        // accepted one replaces both, and 0 changes nothing.
        if (decision == 1) {
            TakeFolder(record, b.path, nameOffset);
            MarkSaveDialogControl(dialog, kSaveFolder);
        } else if (decision == 2) {
            // TakeFolder overwrites b.path, so the parts are cut from this copy, which also
            // restores the full path afterwards.
            WCHAR full[kLibraryPathChars + 1];
            CopyText(full, kLibraryPathChars + 1, b.path);
            CopyText(b.extension, kLibraryExtensionChars + 1, full + extensionOffset);
            Part(b.name, kLibraryNameChars + 1, full + nameOffset, extensionOffset - 1 - nameOffset);
            TakeFolder(record, full, nameOffset);
            CopyText(b.path, kLibraryPathChars + 1, full);
            // Both bits are set first, so that one refresh shows the new name and folder together.
            MaskOf(record) |= 0x08 | 0x02;
            RefreshSaveDialog(dialog);
        }
        return;
    }
    case IDOK:
        // Stays set through the check and the saving, because their message boxes move the focus.
        // Each way out that leaves the dialog open must set it back to 0, or the name would no
        // longer be checked when the focus leaves the edit.
        record->validating = 2;
        if (!ValidateLibraryName(dialog, 1)) {
            record->validating = 0;
            return;
        }
        // Adding the entry and storing the library are separate steps. If the entry cannot be
        // added, the dialog stays open with the library as opened; if the storing fails, the
        // library is read again.
        if (AddLibraryEntryFromCurrent(record->library, record->shown, b.folder, b.name, b.comment)) {
            if (SaveSettingsLibraryRemembering(record->library, u"UsetSave SaveFile", b.folder)) {
                EndLibraryDialog(dialog, IDOK);
                return;
            }
            // The user was told; the library is read again as it is stored,
            // so that OK can be tried again as the first time.
            CloseSettingsLibrary(record->library);
            record->library = OpenSettingsLibrary(dialog, record->context);
            // Without a library the dialog has nothing to work on, so it ends as cancelled.
            if (record->library == nullptr) {
                EndLibraryDialog(dialog, IDCANCEL);
                return;
            }
        }
        record->validating = 0;
        return;
    case IDCANCEL:
        EndLibraryDialog(dialog, IDCANCEL);
        return;
    default:
        return;
    }
}

INT_PTR SaveSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr LIBRARY_DIALOG_KIND kKind = {InitSaveDialog, SaveDialogCommand, DestroySaveDialog,
                                                  kSaveTabs};
    return RunLibraryDialogMessage(dialog, message, wParam, lParam, kKind);
}

// ---------------------------------------------------------------------------
// Recall dialog.

void RefreshRecallDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr || record->buffers == nullptr) return;
    DIALOG_BUFFERS& b = *record->buffers;
    DWORD& mask = MaskOf(record);
    // Null in an empty library; the name, comment and path are then shown empty.
    const LIBRARY_ENTRY* entry = SelectedEntry(record);
    if (mask & 0x01) FillLibraryList(dialog, record, kRecallList, kRecallCount);
    if (mask & 0x08) {
        CopyText(b.name, kLibraryNameChars + 1, entry != nullptr ? entry->displayName : u"");
        SetDlgItemTextW(dialog, kRecallName, b.name);
    }
    if (mask & 0x10) SetDlgItemTextW(dialog, kRecallComment, entry != nullptr ? entry->comment : u"");
    if (mask & 0x20) {
        if (entry != nullptr) {
            CopyText(b.folder, kLibraryPathChars + 1, entry->directory);
            CopyText(b.extension, kLibraryExtensionChars + 1, entry->extension);
            // The path is built from the entry's stem and not from its display name, as the two
            // are separate fields.
            MakeLibraryFilePath(b.path, entry->directory, entry->stem, entry->extension);
        } else {
            b.path[0] = 0;
        }
        SetDlgItemTextW(dialog, kRecallFolder, b.path);
    }
    if (mask & 0x02)
        CheckRadioButton(dialog, kRecallRadio1, kRecallRadio2, kRecallRadio1 + (record->radio ? 1 : 0));
    // Also clears 0x04, the bit of the details button, which needs no redrawing.
    mask = 0;
}

void MarkRecallDialogControl(HWND dialog, WORD control) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr) return;
    DWORD bit = 0;
    // The two radio buttons share a bit, because one call to CheckRadioButton sets them both.
    switch (control) {
    case kRecallList:
        bit = 0x01;
        break;
    case kRecallName:
        bit = 0x08;
        break;
    case kRecallComment:
        bit = 0x10;
        break;
    case kRecallFolder:
        bit = 0x20;
        break;
    case kRecallRadio1:
    case kRecallRadio2:
        bit = 0x02;
        break;
    case kRecallDetails:
        bit = 0x04;
        break;
    default:
        break;
    }
    MaskOf(record) |= bit;
    RefreshRecallDialog(dialog);
}

void InitRecallDialog(HWND dialog, UI_CONTEXT* context) {
    LIBRARY_DIALOG* record = StartLibraryDialog(dialog, context, kRecallSettingsDialog);
    if (record == nullptr) return;
    // Taken before the details dialog can be opened, so Cancel can return to the choices the user
    // started with.
    for (int k = 0; k < kRecallChoiceCount; ++k)
        record->saved[k] = RecallChoice(context, k)->current;
    SetLibraryEditLimits(dialog, kRecallName, kRecallComment);
    ResetLibraryList(dialog, kRecallList);
    if (!TakeDialogLibrary(dialog, record, OpenSettingsLibraryWithSettings(dialog, context))) return;
    // Without the recall options OK could apply nothing.
    record->options = CreateRecallOptions();
    if (record->options == nullptr) {
        EndLibraryDialogWithoutMemory(dialog);
        return;
    }
    // Needs the library and the selection, so it comes after both; the summary and the previews
    // below draw from what it sets.
    GetSelectedEntrySettings(record);
    MaskOf(record) = 0x3F;
    RefreshRecallDialog(dialog);
    if (context->bMayEdit == 0) {
        // Two ranges, 2521 to 2529 and 2531 to 2537, which include the details button. OK, Cancel
        // and the tab control stay enabled.
        DisableControls(dialog, kRecallHelp, kRecallFolder);
        DisableControls(dialog, 2531, kRecallCount);
        DisableControls(dialog, kDevicePreview, kOutputPreview);
    }
    InitSummaryTabs(dialog, kRecallTabs, record->shown);
    RefreshLibraryPreview(dialog, record->shown);
    // There is nothing to recall from an empty library, so the user is told and the dialog ends.
    // The record is gone after this.
    if (record->library->count == 0) {
        MessageBoxW(dialog, GetResString(25758), GetResString(25757), MB_OK | MB_ICONWARNING);
        EndLibraryDialog(dialog, IDCANCEL);
    }
}

void RecallDialogCommand(HWND dialog, WORD command, WORD code) {
    LIBRARY_DIALOG* record = CommandRecord(dialog, command, IDCANCEL);
    if (record == nullptr) return;
    switch (command) {
    case kRecallList:
        if (code != LBN_SELCHANGE) return;
        // LB_GETCURSEL gives -1 when no line is selected. SelectedEntry then returns null, and the
        // texts and previews show nothing.
        record->selection = SHORT(SendDlgItemMessageW(dialog, kRecallList, LB_GETCURSEL, 0, 0));
        GetSelectedEntrySettings(record);
        // All bits but 0x01: the list itself has not changed, and refilling it in the middle of a
        // click would only reset its lines.
        MaskOf(record) = 0x3E;
        RefreshRecallDialog(dialog);
        RefreshSummaryTab(dialog, kRecallTabs, record->shown);
        RefreshLibraryPreview(dialog, record->shown);
        return;
    case kRecallRadio1:
    case kRecallRadio2:
        record->radio = command == kRecallRadio1 ? 0 : 1;
        return;
    case kRecallDetails: {
        // Finds the module that contains this code by the address of one of its functions. The
        // dialog template is looked up there, and not in the program that loaded the module.
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                           reinterpret_cast<LPCWSTR>(reinterpret_cast<const void*>(&RecallDetailsDlgProc)),
                           &self);
        DialogBoxParamW(self, MAKEINTRESOURCEW(kRecallDetailsDialog), dialog, RecallDetailsDlgProc,
                        reinterpret_cast<LPARAM>(record->context));
        return;
    }
    case kRecallHelp:
        ShowHelpTopic(dialog, 5202);
        return;
    case IDOK:
        // The options are read from the context only now, so that changes made in the details
        // dialog while this one was open take effect.
        GetRecallOptions(record->options, record->context);
        ApplyLibraryEntry(record->library, record->selection, record->context, record->options);
        EndLibraryDialog(dialog, IDOK);
        return;
    case IDCANCEL:
        // The values must go back before EndLibraryDialog, which frees the record that holds them.
        for (int k = 0; k < kRecallChoiceCount; ++k)
            RecallChoice(record->context, k)->current = record->saved[k];
        EndLibraryDialog(dialog, IDCANCEL);
        return;
    default:
        return;
    }
}

namespace {

// A recall dialog closed by the system is cancelled: the recall details
// changed meanwhile go back.
void AbandonRecallDialog(HWND dialog) {
    // The values go back before DestroyRecallDialog frees the record that holds them. That
    // function tests for a missing record itself.
    if (LIBRARY_DIALOG* record = RecordOf(dialog); record != nullptr && record->context != nullptr)
        for (int k = 0; k < kRecallChoiceCount; ++k)
            RecallChoice(record->context, k)->current = record->saved[k];
    DestroyRecallDialog(dialog);
}

} // namespace

INT_PTR RecallSettingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr LIBRARY_DIALOG_KIND kKind = {InitRecallDialog, RecallDialogCommand, AbandonRecallDialog,
                                                  kRecallTabs};
    return RunLibraryDialogMessage(dialog, message, wParam, lParam, kKind);
}

// ---------------------------------------------------------------------------
// Organise dialog.

void RefreshOrganizeDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    if (record == nullptr || record->buffers == nullptr) return;
    DIALOG_BUFFERS& b = *record->buffers;
    DWORD& mask = MaskOf(record);
    const int count = EntryCount(record);
    const LIBRARY_ENTRY* entry = SelectedEntry(record);
    // Name and comment can be changed only for entries marked kEntryUser. With no entry selected
    // both edits are read-only.
    const bool editable = entry != nullptr && entry->attributes == kEntryUser;
    if (mask & 0x01) {
        FillLibraryList(dialog, record, kOrganizeList, kOrganizeCount);
        EnableWindow(GetDlgItem(dialog, kOrganizeList), count > 0);
    }
    if (mask & 0x02) {
        // Without an entry the buffer is shown as it stands, so whoever empties the list must
        // blank the buffers first, as the delete command does.
        if (entry != nullptr) CopyText(b.name, kLibraryNameChars + 1, entry->displayName);
        SetDlgItemTextW(dialog, kOrganizeName, b.name);
        SendDlgItemMessageW(dialog, kOrganizeName, EM_SETREADONLY, editable ? FALSE : TRUE, 0);
    }
    if (mask & 0x04) {
        if (entry != nullptr) CopyText(b.comment, kLibraryCommentChars + 1, entry->comment);
        SetDlgItemTextW(dialog, kOrganizeComment, b.comment);
        SendDlgItemMessageW(dialog, kOrganizeComment, EM_SETREADONLY, editable ? FALSE : TRUE, 0);
    }
    // Up is disabled on the first line and Down on the last. In an empty list the selection is 0
    // and the count is 0, so both are disabled.
    if (mask & 0x08) EnableWindow(GetDlgItem(dialog, kOrganizeUp), record->selection != 0);
    if (mask & 0x10)
        EnableWindow(GetDlgItem(dialog, kOrganizeDown), count > 0 && record->selection != count - 1);
    // Looser than `editable`: any entry whose attributes are not 0 can be deleted, even if its
    // name is read-only.
    if (mask & 0x20)
        EnableWindow(GetDlgItem(dialog, kOrganizeDelete),
                     count > 0 && entry != nullptr && entry->attributes != 0);
    // Uses LibraryRecordCount and not the number of lines, because records held for unreadable
    // files take up places too. The count line is written here as well, since AfterListChange
    // refreshes without refilling the list.
    if (mask & 0x40) {
        EnableWindow(GetDlgItem(dialog, kOrganizeRegister),
                     LibraryRecordCount(record->library) < kLibraryMaxEntries);
        WCHAR line[32];
        wsprintfW(line, u"%ld/%d", LONG(count), kLibraryMaxEntries);
        SetDlgItemTextW(dialog, kOrganizeCount, line);
    }
    mask = 0;
}

void InitOrganizeDialog(HWND dialog, UI_CONTEXT* context) {
    LIBRARY_DIALOG* record = StartLibraryDialog(dialog, context, kOrganizeLibraryDialog);
    if (record == nullptr ||
        !TakeDialogLibrary(dialog, record, OpenSettingsLibraryWithSettings(dialog, context)))
        return;
    if (!ReadRememberedFolder(dialog, record, u"UsetEdit LoadFile")) return;
    SetLibraryEditLimits(dialog, kOrganizeName, kOrganizeComment);
    ResetLibraryList(dialog, kOrganizeList);
    record->options = CreateRecallOptions();
    GetSelectedEntrySettings(record);
    // All seven bits, so every control is filled and each button gets its first state.
    MaskOf(record) = 0x7F;
    // The edits are filled before they are subclassed, while their own procedures are still in
    // place.
    RefreshOrganizeDialog(dialog);
    SubclassEdits(dialog, record, kOrganizeName, kOrganizeComment);
    if (context->bMayEdit == 0) {
        // The range 2561 to 2574 ends just before the Close button, 2575, so a read-only dialog
        // can still be closed.
        DisableControls(dialog, kOrganizeHelp, kOrganizeCount);
        DisableControls(dialog, kDevicePreview, kOutputPreview);
    }
    InitSummaryTabs(dialog, kOrganizeTabs, record->shown);
    RefreshLibraryPreview(dialog, record->shown);
}

namespace {

// After a line was added or removed: the line the dialog acts on from now
// is the highlighted one (none when the list is empty), and the edits,
// buttons and summary show it.
void AfterListChange(HWND dialog, LIBRARY_DIALOG* record) {
    // -1 takes the highlight off when no line is left.
    SendDlgItemMessageW(dialog, kOrganizeList, LB_SETCURSEL,
                        EntryCount(record) > 0 ? WPARAM(record->selection) : WPARAM(-1), 0);
    GetSelectedEntrySettings(record);
    // All bits except 0x01: the caller has already added or removed the one line, so the list need
    // not be filled again.
    MaskOf(record) = 0x7E;
    RefreshOrganizeDialog(dialog);
    RefreshSummaryTab(dialog, kOrganizeTabs, record->shown);
    RefreshLibraryPreview(dialog, record->shown);
}

void MoveLine(HWND dialog, LIBRARY_DIALOG* record, int from, int to) {
    WCHAR line[kLibraryNameChars + 1] = {};
    SendDlgItemMessageW(dialog, kOrganizeList, LB_GETTEXT, WPARAM(from), reinterpret_cast<LPARAM>(line));
    SendDlgItemMessageW(dialog, kOrganizeList, LB_DELETESTRING, WPARAM(from), 0);
    SendDlgItemMessageW(dialog, kOrganizeList, LB_INSERTSTRING, WPARAM(to), reinterpret_cast<LPARAM>(line));
    SendDlgItemMessageW(dialog, kOrganizeList, LB_SETCURSEL, WPARAM(to), 0);
    record->selection = SHORT(to);
}

} // namespace

void OrganizeDialogCommand(HWND dialog, WORD command, WORD code) {
    LIBRARY_DIALOG* record = CommandRecord(dialog, command, kOrganizeClose);
    if (record == nullptr) return;
    DIALOG_BUFFERS& b = *record->buffers;
    switch (command) {
    case kOrganizeList:
        if (code != LBN_SELCHANGE) return;
        record->selection = SHORT(SendDlgItemMessageW(dialog, kOrganizeList, LB_GETCURSEL, 0, 0));
        GetSelectedEntrySettings(record);
        // Leaves out 0x01 and 0x40, because a new selection changes neither the lines nor the
        // count.
        MaskOf(record) = 0x3E;
        RefreshOrganizeDialog(dialog);
        RefreshSummaryTab(dialog, kOrganizeTabs, record->shown);
        RefreshLibraryPreview(dialog, record->shown);
        return;
    case kOrganizeName: {
        if (code != EN_CHANGE) return;
        WCHAR text[kLibraryNameChars + 1] = {};
        ReadEdit(dialog, kOrganizeName, text, kLibraryNameChars + 1);
        // Setting the edit from code raises EN_CHANGE too. When the text equals the buffer the
        // change came from there, and the line needs no rewriting.
        if (lstrcmpW(text, b.name) == 0) return;
        CopyText(b.name, kLibraryNameChars + 1, text);
        if (record->selection >= 0 && record->selection < EntryCount(record)) {
            // The list line follows the typing at once, but the library keeps the old name until
            // TakeOrganizeName renames the entry. That is why a refused rename has to restore the
            // line.
            SendDlgItemMessageW(dialog, kOrganizeList, LB_DELETESTRING, WPARAM(record->selection), 0);
            SendDlgItemMessageW(dialog, kOrganizeList, LB_INSERTSTRING, WPARAM(record->selection),
                                reinterpret_cast<LPARAM>(b.name));
            SendDlgItemMessageW(dialog, kOrganizeList, LB_SETCURSEL, WPARAM(record->selection), 0);
        }
        return;
    }
    case kOrganizeComment:
        if (code == EN_CHANGE) ReadEdit(dialog, kOrganizeComment, b.comment, kLibraryCommentChars + 1);
        return;
    case kOrganizeUp:
        if (record->selection <= 0) return;
        // The line moves only when the library reports that the entry moved; otherwise lines and
        // display positions would no longer agree.
        if (MoveOrDeleteLibraryEntry(record->library, record->selection, kMoveEntryUp))
            MoveLine(dialog, record, record->selection, record->selection - 1);
        GetSelectedEntrySettings(record);
        // Only the Up and Down buttons: the same set stays selected, so its name, comment and
        // summary are still right.
        MaskOf(record) = 0x18;
        RefreshOrganizeDialog(dialog);
        return;
    case kOrganizeDown:
        // The bounds are not tested in this case. RefreshOrganizeDialog disables the button on the
        // last line, and a move the library refuses leaves the list as it is.
        if (MoveOrDeleteLibraryEntry(record->library, record->selection, kMoveEntryDown))
            MoveLine(dialog, record, record->selection, record->selection + 1);
        GetSelectedEntrySettings(record);
        MaskOf(record) = 0x18;
        RefreshOrganizeDialog(dialog);
        return;
    case kOrganizeDelete:
        if (!AskLibraryYesNo(dialog, kOrganizeDelete, 21105, 25766)) return;
        if (!MoveOrDeleteLibraryEntry(record->library, record->selection, kDeleteEntry)) return;
        EnableWindow(GetDlgItem(dialog, kOrganizeList), EntryCount(record) > 0);
        // Must come before the selection changes, because it still names the line of the deleted
        // entry.
        SendDlgItemMessageW(dialog, kOrganizeList, LB_DELETESTRING, WPARAM(record->selection), 0);
        if (record->selection > 0) --record->selection;
        // With no entry left, RefreshOrganizeDialog would show the buffers as they are, and the
        // deleted set's name and comment would stay on screen.
        if (EntryCount(record) == 0) {
            b.name[0] = 0;
            b.extension[0] = 0;
            b.comment[0] = 0;
        }
        AfterListChange(dialog, record);
        return;
    case kOrganizeRegister: {
        // No file name is offered; the file dialog starts in the remembered folder.
        b.path[0] = 0;
        WORD nameOffset = 0, extensionOffset = 0;
        BrowseSettingsFile(dialog, record, b.path, &nameOffset, &extensionOffset);
        const int decision = CheckSettingsFileName(dialog, b.path, nameOffset, extensionOffset);
        // The file was refused, but its folder is kept, so the next attempt opens in the same
        // place and the dialog remembers it on closing.
        if (decision == 1) {
            TakeFolder(record, b.path, nameOffset);
            return;
        }
        if (decision != 2) return;
        WCHAR full[kLibraryPathChars + 1];
        CopyText(full, kLibraryPathChars + 1, b.path);
        // The parts go into locals first. The record's buffers take them only after
        // ImportLibraryFile has succeeded, so a failed import leaves the dialog unchanged.
        WCHAR folder[kLibraryPathChars + 1], stem[kLibraryNameChars + 1],
            extension[kLibraryExtensionChars + 1];
        Part(folder, kLibraryPathChars + 1, full, nameOffset - 1);
        Part(stem, kLibraryNameChars + 1, full + nameOffset, extensionOffset - 1 - nameOffset);
        CopyText(extension, kLibraryExtensionChars + 1, full + extensionOffset);
        if (!ImportLibraryFile(record->library, folder, stem, extension)) return;
        CopyText(b.extension, kLibraryExtensionChars + 1, extension);
        CopyText(b.folder, kLibraryPathChars + 1, folder);
        // The list may have been disabled while it was empty.
        EnableWindow(GetDlgItem(dialog, kOrganizeList), TRUE);
        // The new entry is taken to be the last in display order, which matches the LB_ADDSTRING
        // below that appends its line.
        record->selection = SHORT(EntryCount(record) - 1);
        const LIBRARY_ENTRY* added = SelectedEntry(record);
        // Shows the display name the library gave the entry; the file's stem is used only if no
        // entry is found there.
        CopyText(b.name, kLibraryNameChars + 1, added != nullptr ? added->displayName : stem);
        SendDlgItemMessageW(dialog, kOrganizeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(b.name));
        SendDlgItemMessageW(dialog, kOrganizeList, LB_SETCURSEL, WPARAM(record->selection), 0);
        AfterListChange(dialog, record);
        return;
    }
    case kOrganizeHelp:
        ShowHelpTopic(dialog, 5203);
        return;
    case IDOK:
    case IDCANCEL:
    case kOrganizeClose:
        // Cancel keeps what was done and the comment typed, but neither
        // checks nor takes a name still being typed: the set keeps the name
        // it has, and no refusal is shown again.
        if (command == IDCANCEL) {
            // From here on LibraryNameEditProc lets the focus go without checking or renaming,
            // even if a message box appears during the saving.
            record->cancelled = 1;
        } else {
            // Keeps the name edit from starting the same check again when a warning takes the
            // focus. Both refusals below set it back to 0, because the dialog then stays open.
            record->validating = 2;
            if (!ValidateLibraryName(dialog, 1)) {
                record->validating = 0;
                return;
            }
        }
        // Only OK renames here. A click on Close takes the focus from the name edit, and
        // LibraryNameEditProc has then made the rename already.
        if (command == IDOK && !TakeOrganizeName(dialog, record)) {
            record->validating = 0;
            return;
        }
        // OK and Cancel can arrive while the comment edit still has the focus, so the comment is
        // stored here. Close is left to LibraryCommentEditProc, which stores it when the focus
        // moves to the button.
        if (command != kOrganizeClose && EntryCount(record) > 0)
            SetLibraryEntryComment(record->library, record->selection, b.comment);
        // The folder is remembered when the close stored the library: a
        // close that could not store it changes nothing stored.
        SaveSettingsLibraryRemembering(record->library, u"UsetEdit LoadFile", b.folder);
        EndLibraryDialog(dialog, command);
        return;
    default:
        return;
    }
}

namespace {

// An organise dialog closed by the system keeps what was done in it: a
// rename has already written the set's file under its new name, so the
// index is saved to match, as the close button saves it. An edit that was
// never taken (the name still being typed) is not applied.
void AbandonOrganizeDialog(HWND dialog) {
    LIBRARY_DIALOG* record = RecordOf(dialog);
    // Any of the three may be missing if the dialog failed while opening; then there is nothing to
    // save. The saving comes before DestroyOrganizeDialog, which closes the library.
    if (record != nullptr && record->buffers != nullptr && record->library != nullptr) {
        SaveSettingsLibraryRemembering(record->library, u"UsetEdit LoadFile", record->buffers->folder);
    }
    DestroyOrganizeDialog(dialog);
}

} // namespace

INT_PTR OrganizeLibraryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static constexpr LIBRARY_DIALOG_KIND kKind = {InitOrganizeDialog, OrganizeDialogCommand,
                                                  AbandonOrganizeDialog, kOrganizeTabs};
    return RunLibraryDialogMessage(dialog, message, wParam, lParam, kKind);
}

// Returns 1 whatever it is given, so the condition in LibraryCommentEditProc comes down to its
// other tests.
BOOL AlwaysAccept(LPVOID) {
    return 1;
}

// ---------------------------------------------------------------------------
// Templates.

namespace {

// The full-width letters belong to the face name of this Japanese font; plain ASCII letters would
// spell a different name.
constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// Has no WS_TABSTOP, so the Tab key passes over fields that only show text.
constexpr DWORD kReadOnlyEdit = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
constexpr DWORD kCommentEdit = ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kSummaryEdit = ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER;
constexpr DWORD kList = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
// Owner-drawn, so Windows sends WM_DRAWITEM for these buttons and CommonMessage paints them.
constexpr DWORD kPreview = BS_OWNERDRAW;

// Each row has id, class, text, style, then position and size in dialog units. The order counts:
// the access key of a label, such as Alt+N, moves to the next control that can take the focus, so
// a label must stand directly before its edit or list.
const W32_DIALOG_ITEM kSaveItems[] = {
    {2502, WC_STATICW, u"ﾗｲﾌﾞﾗﾘ(&L)", WS_VISIBLE | SS_LEFT, 7, 7, 120, 8},
    {kSaveList, WC_LISTBOXW, nullptr, WS_VISIBLE | kList, 7, 17, 120, 90},
    {2512, WC_STATICW, u"登録件数", WS_VISIBLE | SS_LEFT, 7, 110, 60, 8},
    {kSaveCount, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 70, 110, 57, 8},
    {2504, WC_STATICW, u"名前(&N)", WS_VISIBLE | SS_LEFT, 135, 7, 150, 8},
    {kSaveName, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 135, 17, 150, 12},
    {2506, WC_STATICW, u"ｺﾒﾝﾄ(&C)", WS_VISIBLE | SS_LEFT, 135, 33, 150, 8},
    {kSaveComment, WC_EDITW, nullptr, WS_VISIBLE | kCommentEdit, 135, 43, 150, 40},
    {2508, WC_STATICW, u"ﾌｫﾙﾀﾞ名", WS_VISIBLE | SS_LEFT, 135, 87, 150, 8},
    {kSaveFolder, WC_EDITW, nullptr, WS_VISIBLE | kReadOnlyEdit, 135, 97, 150, 12},
    {kSaveBrowse, WC_BUTTONW, u"参照(&D)...", WS_VISIBLE | kPush, 235, 112, 50, 14},
    {2511, WC_STATICW, u"設定内容", WS_VISIBLE | SS_LEFT, 7, 130, 120, 8},
    {kSaveTabs, WC_TABCONTROLW, nullptr, WS_VISIBLE | WS_TABSTOP, 7, 140, 278, 110},
    {2701, WC_EDITW, nullptr, WS_VISIBLE | kSummaryEdit, 12, 157, 268, 88},
    {kDevicePreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 17, 100, 100},
    {kOutputPreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 120, 100, 20},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 292, 200, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | kPush, 292, 217, 50, 14},
    {kSaveHelp, WC_BUTTONW, u"ﾍﾙﾌﾟ(&H)", WS_VISIBLE | kPush, 292, 234, 50, 14},
};
// The size of 400 by 257 has to enclose the items, which reach 392 across and 250 down.
const W32_DIALOG_TEMPLATE kSaveTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU,        u"設定の保存", kFont, 9, 0, 0, 400, 257, kSaveItems,
    sizeof(kSaveItems) / sizeof(kSaveItems[0])};

// Laid out like the save dialog, but name, comment and folder are read-only because they only
// describe the selected set. The summary edit lies inside the area of the tab control and has its
// id plus one, 2703 after 2702; the other two dialogs do the same.
const W32_DIALOG_ITEM kRecallItems[] = {
    {2522, WC_STATICW, u"ﾗｲﾌﾞﾗﾘ(&L)", WS_VISIBLE | SS_LEFT, 7, 7, 120, 8},
    {kRecallList, WC_LISTBOXW, nullptr, WS_VISIBLE | kList, 7, 17, 120, 90},
    {2536, WC_STATICW, u"登録件数", WS_VISIBLE | SS_LEFT, 7, 110, 60, 8},
    {kRecallCount, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 70, 110, 57, 8},
    {2524, WC_STATICW, u"名前", WS_VISIBLE | SS_LEFT, 135, 7, 150, 8},
    {kRecallName, WC_EDITW, nullptr, WS_VISIBLE | kReadOnlyEdit, 135, 17, 150, 12},
    {2526, WC_STATICW, u"ｺﾒﾝﾄ", WS_VISIBLE | SS_LEFT, 135, 33, 150, 8},
    {kRecallComment, WC_EDITW, nullptr, WS_VISIBLE | kSummaryEdit, 135, 43, 150, 40},
    {2528, WC_STATICW, u"ﾌｫﾙﾀﾞ名", WS_VISIBLE | SS_LEFT, 135, 87, 150, 8},
    {kRecallFolder, WC_EDITW, nullptr, WS_VISIBLE | kReadOnlyEdit, 135, 97, 150, 12},
    {kRecallDetails, WC_BUTTONW, u"呼出の詳細設定(&D)...", WS_VISIBLE | kPush, 185, 112, 100, 14},
    {2531, WC_STATICW, u"設定内容", WS_VISIBLE | SS_LEFT, 7, 130, 120, 8},
    {kRecallTabs, WC_TABCONTROLW, nullptr, WS_VISIBLE | WS_TABSTOP, 7, 140, 278, 110},
    {2703, WC_EDITW, nullptr, WS_VISIBLE | kSummaryEdit, 12, 157, 268, 88},
    {kDevicePreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 17, 100, 100},
    {kOutputPreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 120, 100, 20},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 292, 200, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | kPush, 292, 217, 50, 14},
    {kRecallHelp, WC_BUTTONW, u"ﾍﾙﾌﾟ(&H)", WS_VISIBLE | kPush, 292, 234, 50, 14},
};
const W32_DIALOG_TEMPLATE kRecallTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                             u"設定の呼出",
                                             kFont,
                                             9,
                                             0,
                                             0,
                                             400,
                                             257,
                                             kRecallItems,
                                             sizeof(kRecallItems) / sizeof(kRecallItems[0])};

// Has no OK or Cancel button; Close is the default button. IDCANCEL still arrives from the Esc key
// and the close box in the title bar, so OrganizeDialogCommand handles it.
const W32_DIALOG_ITEM kOrganizeItems[] = {
    {2562, WC_STATICW, u"ﾗｲﾌﾞﾗﾘ(&L)", WS_VISIBLE | SS_LEFT, 7, 7, 120, 8},
    {kOrganizeList, WC_LISTBOXW, nullptr, WS_VISIBLE | kList, 7, 17, 100, 90},
    {kOrganizeUp, WC_BUTTONW, u"▲", WS_VISIBLE | kPush, 110, 30, 17, 14},
    {kOrganizeDown, WC_BUTTONW, u"▼", WS_VISIBLE | kPush, 110, 50, 17, 14},
    {2573, WC_STATICW, u"登録件数", WS_VISIBLE | SS_LEFT, 7, 110, 60, 8},
    {kOrganizeCount, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 70, 110, 57, 8},
    {kOrganizeDelete, WC_BUTTONW, u"削除(&R)", WS_VISIBLE | kPush, 7, 120, 50, 14},
    {2564, WC_STATICW, u"名前(&N)", WS_VISIBLE | SS_LEFT, 135, 7, 150, 8},
    {kOrganizeName, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 135, 17, 150, 12},
    {2566, WC_STATICW, u"ｺﾒﾝﾄ(&C)", WS_VISIBLE | SS_LEFT, 135, 33, 150, 8},
    {kOrganizeComment, WC_EDITW, nullptr, WS_VISIBLE | kCommentEdit, 135, 43, 150, 40},
    {kOrganizeRegister, WC_BUTTONW, u"設定ﾌｧｲﾙをﾗｲﾌﾞﾗﾘに登録する(&F)...", WS_VISIBLE | kPush, 135, 97, 150,
     14},
    {2568, WC_STATICW, u"設定内容", WS_VISIBLE | SS_LEFT, 7, 140, 120, 8},
    {kOrganizeTabs, WC_TABCONTROLW, nullptr, WS_VISIBLE | WS_TABSTOP, 7, 150, 278, 100},
    {2705, WC_EDITW, nullptr, WS_VISIBLE | kSummaryEdit, 12, 167, 268, 78},
    {kDevicePreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 17, 100, 100},
    {kOutputPreview, WC_BUTTONW, nullptr, WS_VISIBLE | kPreview, 292, 120, 100, 20},
    {kOrganizeClose, WC_BUTTONW, u"閉じる", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 292, 217, 50, 14},
    {kOrganizeHelp, WC_BUTTONW, u"ﾍﾙﾌﾟ(&H)", WS_VISIBLE | kPush, 292, 234, 50, 14},
};
const W32_DIALOG_TEMPLATE kOrganizeTemplate = {WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                               u"ﾗｲﾌﾞﾗﾘの整理",
                                               kFont,
                                               9,
                                               0,
                                               0,
                                               400,
                                               257,
                                               kOrganizeItems,
                                               sizeof(kOrganizeItems) / sizeof(kOrganizeItems[0])};

// Ties each dialog id to its template. A further dialog needs a row here and a higher count in
// kTable.
const W32_RESOURCE_ITEM kResources[] = {
    {RT_DIALOG, kSaveSettingsDialog, &kSaveTemplate, 0},
    {RT_DIALOG, kRecallSettingsDialog, &kRecallTemplate, 0},
    {RT_DIALOG, kOrganizeLibraryDialog, &kOrganizeTemplate, 0},
};
// The 3 is the number of rows in kResources and is not computed, so it must be changed together
// with them.
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 3, nullptr, nullptr};
// The registration runs during static initialisation, as a side effect of setting this variable,
// so no code has to call it. Removing the variable because nothing reads it would leave the three
// templates unregistered.
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
