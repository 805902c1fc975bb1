// The filters of the cover-sheet dialog's edits: the characters each field
// takes, and the checks when a checked field loses the focus.
#include <w32/comctl_views.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/fax/cover_dialog.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"

namespace cover {
namespace {

// Screens what is typed into the dialog's edits and, when the page count, zoom or file-name edit
// loses the focus, checks the field and stores it in the cover-sheet record. SubclassEdits puts
// CoverEditFilter before the control's own procedure and keeps that procedure in the block, at the
// position its id has in kFilteredEdits. The filter looks the position up again for each message
// and hands on what it does not swallow. The block must therefore outlive the filters:
// RestoreEdits has to run while it still holds the saved procedures.
int FilterIndex(WORD id) {
    for (int i = 0; i < kFilteredCount; ++i)
        if (kFilteredEdits[i] == id) return i;
    return -1;
}

// The text an edit (or the combo's edit field) would hold once the
// character replaced its selection.
int TextAfterTyping(HWND edit, bool combo, WCHAR c, LPWSTR out, int room) {
    WCHAR text[kRemarksChars + 2] = {};
    GetWindowTextW(edit, text, kRemarksChars + 2);
    DWORD start = 0, end = 0;
    SendMessageW(edit, combo ? CB_GETEDITSEL : EM_GETSEL, WPARAM(&start), LPARAM(&end));
    const int length = lstrlenW(text);
    // The text read above is cut to the buffer, so a selection beyond its end is pulled back;
    // otherwise the copy loops would read past the text.
    if (start > DWORD(length)) start = DWORD(length);
    if (end > DWORD(length)) end = DWORD(length);
    if (start > end) {
        const DWORD t = start;
        start = end;
        end = t;
    }
    int n = 0;
    for (int i = 0; i < int(start) && n < room - 1; ++i)
        out[n++] = text[i];
    if (n < room - 1) out[n++] = c;
    for (int i = int(end); i < length && n < room - 1; ++i)
        out[n++] = text[i];
    out[n] = 0;
    return n;
}

bool Selected(HWND edit, bool combo) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, combo ? CB_GETEDITSEL : EM_GETSEL, WPARAM(&start), LPARAM(&end));
    return start != end;
}

bool RefuseCharacter(WORD id, HWND edit, WCHAR c) {
    switch (id) {
    case kSubjectEdit:
    case kFixedCombo:
    case kRemarksEdit:
    case kFileEdit: {
        const int limit = id == kSubjectEdit   ? kSubjectChars
                          : id == kFixedCombo  ? kFieldChars
                          : id == kRemarksEdit ? kRemarksChars
                                               : kFileChars;
        const bool combo = id == kFixedCombo;
        // Control characters pass, and a full field still takes a character that replaces a
        // selection, since the text does not grow.
        return c >= 0x20 && GetWindowTextLengthW(edit) >= limit && !Selected(edit, combo);
    }
    default: {
        if (c < 0x20) return false;
        if (c < u'0' || c > u'9') return true;
        WCHAR after[8] = {};
        const int n = TextAfterTyping(edit, false, c, after, 8);
        // The numeric fields hold three digits at most, judged on the resulting text: "4" typed
        // after "123" gives four and is refused, but typed over a selected "2" it gives "143" and
        // passes.
        if (n > 3) return true;
        // A position may be "0" or "05" but not begin with "00"; the page count and zoom take no
        // leading zero, so "0" typed before "5" is refused there.
        if (id == kXEdit || id == kYEdit) return n >= 2 && after[0] == u'0' && after[1] == u'0';
        return after[0] == u'0';
    }
    }
}

// Whether the loss of focus of a checked field is to be checked: not while
// IDOK checks, and not when the focus goes to Cancel or the defaults button
// (nor, for the file name, the browse button or no window at all).
bool CheckOnFocusLoss(HWND dialog, COVER_SHEET_BLOCK* b, WORD id, HWND next) {
    if (b->checking != 0) return false;
    if (IsControl(next, dialog, IDCANCEL) || IsControl(next, dialog, kDefaultsButton)) return false;
    if (id == kFileEdit && (next == nullptr || IsControl(next, dialog, kBrowseButton))) return false;
    return true;
}

LRESULT CALLBACK CoverEditFilter(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND dialog = GetParent(edit);
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    const WORD id = WORD(GetDlgCtrlID(edit));
    const int index = FilterIndex(id);
    // Without a block or a known id there is no saved procedure to call, so the message gets the
    // default handling.
    if (b == nullptr || index < 0) return DefWindowProcW(edit, message, wParam, lParam);
    WNDPROC previous = b->previous[index];
    if (message == WM_CHAR && !IsEditControlKey(wParam) && RefuseCharacter(id, edit, WCHAR(wParam)))
        return RefuseKey();
    if (message == WM_KILLFOCUS && CheckOnFocusLoss(dialog, b, id, reinterpret_cast<HWND>(wParam))) {
        FAXCOVER_BLOCK* block = GetCoverSheetRecord(b->context);
        if (id == kFileEdit) {
            if (!CommitCoverImageField(dialog, b)) return 0;
        } else if (id == kPageCountEdit) {
            const int failed = CheckCoverPageCount(dialog);
            // The field is read again after the check because a failed check corrects it: a typed
            // 0 has become 1 by now, and that 1 is stored even though the check failed.
            const SHORT v = SHORT(GetDlgItemInt(dialog, id, nullptr, TRUE));
            if (block && v >= 1 && v <= 999) block->Pagenum = DWORD(v);
            if (failed) return 0;
        } else if (id == kZoomEdit) {
            const int failed = CheckCoverZoom(dialog);
            const SHORT v = SHORT(GetDlgItemInt(dialog, id, nullptr, TRUE));
            // The preview keeps its own copy of the zoom, which PaintCoverPreview draws with, so
            // both must change together.
            if (block && v >= 50 && v <= 800) block->Zoom = b->preview.zoom = DWORD(v);
            if (failed) return 0;
        }
    }
    return CallWindowProcW(previous, edit, message, wParam, lParam);
}

} // namespace

void SubclassEdits(HWND dialog, COVER_SHEET_BLOCK* b) {
    for (int i = 0; i < kFilteredCount; ++i)
        if (GetDlgItem(dialog, kFilteredEdits[i]) != nullptr)
            b->previous[i] = SubclassEdit(dialog, kFilteredEdits[i], &CoverEditFilter);
}

void RestoreEdits(HWND dialog, COVER_SHEET_BLOCK* b) {
    for (int i = 0; i < kFilteredCount; ++i) {
        RestoreEditProc(dialog, kFilteredEdits[i], b->previous[i]);
        // The entry is cleared only after the control has its procedure back, because
        // CoverEditFilter calls through it.
        b->previous[i] = nullptr;
    }
}

} // namespace cover
