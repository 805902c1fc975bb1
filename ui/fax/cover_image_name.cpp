// The image file name of the cover-sheet dialog: completed, checked against
// the files of the machine, committed to the cover-sheet block, or chosen
// with the open dialog.
#include <w32/comctl_views.h>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/cover_dialog.h"
#include "ui/fax/cover_sheet.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#ifndef OFN_EXTENSIONDIFFERENT
#define OFN_EXTENSIONDIFFERENT 0x00000400
#endif

namespace cover {
namespace {

bool CoverPathHasDirectory(LPCWSTR text) {
    if (text == nullptr || text[0] == 0) return false;
    for (int i = 1; text[i] != 0; ++i)
        if (text[i] == u'\\') return true;
    return false;
}

bool EndsWithBmp(LPCWSTR name) {
    const int length = lstrlenW(name);
    return length >= 4 && lstrcmpiW(name + length - 4, u".bmp") == 0;
}

} // namespace

// The path as a message shows it: its directory part and its file part each
// cut to 29 characters and "..." when 32 characters or longer.
void ShortenCoverPathForMessage(LPCWSTR path, LPWSTR out) {
    int length = lstrlenW(path);
    int split = 0;
    for (int i = 0; i < length; ++i)
        if (path[i] == u'\\') split = i + 1;
    out[0] = 0;
    auto append = [out](LPCWSTR part, int chars) {
        WCHAR piece[kFileChars + 4] = {};
        if (chars >= 32) {
            lstrcpynW(piece, part, 30);
            lstrcatW(piece, u"...");
        } else {
            lstrcpynW(piece, part, chars + 1);
        }
        lstrcatW(out, piece);
    };
    append(path, split);
    append(path + split, length - split);
}

void ShowCoverImageFileError(HWND dialog, LPCWSTR path, int kind) {
    const UINT ids[] = {31573, 31572, 31574};
    if (kind < 0 || kind > 2) return;
    WCHAR shortened[2 * 40] = {};
    ShortenCoverPathForMessage(path, shortened);
    WCHAR text[1024] = {};
    wsprintfW(text, GetResString(ids[kind]), shortened);
    MessageBoxW(dialog, text, GetResString(31570), MB_ICONEXCLAMATION);
    SelectEditText(dialog, kFileEdit);
}

// Completes the name in place (261 characters): ".bmp" for a name without
// extension, the system directory for a name without one; 1 when the file
// exists and is a ".bmp" file, else 0 after the warning.
int ValidateCoverImageFileName(HWND dialog, LPWSTR name) {
    auto* work = static_cast<WCHAR*>(AllocLockedBlock(2 * 261 * sizeof(WCHAR)));
    if (work == nullptr) return 1;
    WCHAR* shown = work + 261;
    lstrcpynW(shown, name, 261);
    int kind = -1;
    int length = lstrlenW(name);
    if (length >= 259) kind = 2;
    bool extension = false;
    if (kind < 0) {
        for (int i = 0; i < length; ++i) {
            if (name[i] != u'.') continue;
            if (i == 0 || name[i - 1] == u'*' || name[i - 1] == u' ')
                kind = 1;
            else
                extension = true;
            break;
        }
    }
    if (kind < 0 && !extension) {
        if (length + 4 >= 259) {
            kind = 2;
        } else {
            lstrcatW(name, u".bmp");
            length += 4;
        }
    }
    if (kind < 0 && !CoverPathHasDirectory(name)) {
        GetSystemDirectoryW(work, 261);
        if (lstrlenW(work) + 1 + length >= 261) {
            kind = 2;
        } else {
            lstrcatW(work, u"\\");
            lstrcatW(work, name);
            lstrcpynW(name, work, 261);
        }
    }
    if (kind < 0 && !CoverFileExists(name)) kind = 1;
    if (kind < 0 && !EndsWithBmp(name)) kind = 0;
    // A bitmap the cover sheet could not draw is refused as not a bitmap,
    // once, when it is chosen, not left to drop out of the sent cover.
    if (kind < 0 && !CoverImageFileDrawable(name)) kind = 0;
    if (kind >= 0) ShowCoverImageFileError(dialog, kind == 1 || kind == 0 ? name : shown, kind);
    FreeLockedBlock(work);
    return kind < 0 ? 1 : 0;
}

// The file-name field into the block: 1 accepted, 0 refused (the field
// shows the last accepted name again).
int CommitCoverImageField(HWND dialog, COVER_SHEET_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr || c->FaxCover_Image.current == 0) return 1;
    WCHAR name[261] = {};
    GetDlgItemTextW(dialog, kFileEdit, name, kFileChars + 1);
    if (name[0] == 0) {
        block->Filename[0] = 0;
        b->accepted[0] = 0;
        SetDlgItemTextW(dialog, kFileEdit, u"");
        return 1;
    }
    if (ValidateCoverImageFileName(dialog, name)) {
        lstrcpynW(block->Filename, name, 261);
        lstrcpynW(b->accepted, name, 261);
        SetDlgItemTextW(dialog, kFileEdit, name);
        return 1;
    }
    if (b->accepted[0] != 0 && !CoverFileExists(b->accepted)) b->accepted[0] = 0;
    SetDlgItemTextW(dialog, kFileEdit, b->accepted);
    SelectEditText(dialog, kFileEdit);
    return 0;
}

void BrowseCoverImageFile(HWND dialog, COVER_SHEET_BLOCK* b) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(b->context);
    WCHAR filter[256] = {};
    lstrcpynW(filter, GetResString(31571), 255);
    const int length = lstrlenW(filter);
    if (length > 0) {
        const WCHAR separator = filter[length - 1];
        for (int i = 0; i < length; ++i)
            if (filter[i] == separator) filter[i] = 0;
    }
    WCHAR file[261] = {};
    GetDlgItemTextW(dialog, kFileEdit, file, kFileChars);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongW(dialog, GWL_HINSTANCE));
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kFileChars;
    ofn.lpstrTitle = GetResString(31570);
    ofn.lpstrDefExt = u"bmp";
    ofn.Flags = OFN_HIDEREADONLY | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    if (GetOpenFileNameW(&ofn) && block != nullptr && ValidateCoverImageFileName(dialog, file)) {
        lstrcpynW(block->Filename, file, 261);
        lstrcpynW(b->accepted, file, 261);
        SetDlgItemTextW(dialog, kFileEdit, file);
        SelectEditText(dialog, kFileEdit);
    }
    Invalidate(dialog, b);
}

namespace {

int CheckRange(HWND dialog, WORD control, int low, int high, UINT textId, UINT nameId) {
    const SHORT value = SHORT(GetDlgItemInt(dialog, control, nullptr, TRUE));
    if (value >= low && value <= high) return 0;
    WCHAR text[1024] = {};
    wsprintfW(text, GetResString(textId), GetResString(nameId), low, high);
    MessageBoxW(dialog, text, GetResString(nameId), MB_ICONEXCLAMATION);
    SetDlgItemInt(dialog, control, value < low ? low : high, FALSE);
    FocusAndSelectEdit(dialog, GetDlgItem(dialog, control));
    return 1;
}

} // namespace

int CheckCoverPageCount(HWND dialog) {
    return CheckRange(dialog, kPageCountEdit, 1, 999, 21014, 21129);
}

int CheckCoverZoom(HWND dialog) {
    return CheckRange(dialog, kZoomEdit, 50, 800, 21017, 21016);
}

} // namespace cover
