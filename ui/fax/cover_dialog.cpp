// The cover-sheet dialog 1237: the fields, texts, style, cover paper and image
// of the fax cover page with a live preview, and its sender, destination and
// layout-check dialogs opened from it.
#include "ui/fax/cover_dialog.h"

#include <w32/comctl_views.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/page_help.h"

namespace cover {

COVER_SHEET_BLOCK* BlockOf(HWND dialog) {
    return static_cast<COVER_SHEET_BLOCK*>(GetDialogBlock(dialog));
}

COVER_SHEET_BLOCK* CreateCoverSheetDialogBlock(HWND dialog, UI_CONTEXT* context) {
    auto* b = static_cast<COVER_SHEET_BLOCK*>(AllocDialogBlock(dialog, sizeof(COVER_SHEET_BLOCK)));
    if (b != nullptr) b->context = context;
    return b;
}

void FreeCoverSheetDialogBlock(HWND dialog) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    if (b == nullptr) return;
    if (b->senderBackup) FreeLockedBlock(b->senderBackup);
    if (b->destinationBackup) FreeLockedBlock(b->destinationBackup);
    b->senderBackup = nullptr;
    b->destinationBackup = nullptr;
    FreeDialogBlock(dialog);
}

void Invalidate(HWND dialog, COVER_SHEET_BLOCK* b) {
    InvalidateRect(dialog, &b->preview.inner, FALSE);
}

bool IsControl(HWND window, HWND dialog, WORD id) {
    return window != nullptr && window == GetDlgItem(dialog, id);
}

void CountCoverCommentLines(FAXCOVER_BLOCK* block) {
    DWORD lines = 0;
    for (int i = 0; i < kRemarksChars && block->Text[i] != 0; ++i)
        if (block->Text[i] == u'\n') ++lines;
    block->LineNum = lines;
}

void SelectEditText(HWND dialog, WORD control) {
    HWND edit = GetDlgItem(dialog, control);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

namespace {

// The seventeen check values the dialog puts back on Cancel and resets to
// their defaults (the cover-paper switch is not among them).
CHECK_VALUE* SavedCheck(UI_CONTEXT* c, int i) {
    CHECK_VALUE* checks[kSavedChecks] = {
        &c->FaxCover_Subject,         &c->FaxCover_ReceiveName,   &c->FaxCover_ReceiveCompany1,
        &c->FaxCover_ReceiveCompany2, &c->FaxCover_ReceiveFaxnum, &c->FaxCover_ReceiveSetup,
        &c->FaxCover_ReceivePersonal, &c->FaxCover_SenderName,    &c->FaxCover_SenderCompany1,
        &c->FaxCover_SenderCompany2,  &c->FaxCover_SenderTelnum,  &c->FaxCover_SenderFaxnum,
        &c->FaxCover_SenderEmail,     &c->FaxCover_Date,          &c->FaxCover_Pagenum,
        &c->FaxCover_Image,           &c->FaxCover_Zoom,
    };
    return checks[i];
}

// The check boxes and their settings.
struct CHECK_ROW {
    WORD control;
    size_t slot; // offset of the CHECK_VALUE in the UI_CONTEXT
};
constexpr CHECK_ROW kChecks[] = {
    {1210, offsetof(UI_CONTEXT, FaxCover_Subject)},
    {1211, offsetof(UI_CONTEXT, FaxCover_ReceiveName)},
    {1212, offsetof(UI_CONTEXT, FaxCover_ReceiveFaxnum)},
    {1213, offsetof(UI_CONTEXT, FaxCover_ReceiveCompany1)},
    {1214, offsetof(UI_CONTEXT, FaxCover_ReceiveCompany2)},
    {1216, offsetof(UI_CONTEXT, FaxCover_SenderName)},
    {1217, offsetof(UI_CONTEXT, FaxCover_SenderCompany1)},
    {1218, offsetof(UI_CONTEXT, FaxCover_SenderCompany2)},
    {1219, offsetof(UI_CONTEXT, FaxCover_SenderTelnum)},
    {1220, offsetof(UI_CONTEXT, FaxCover_SenderFaxnum)},
    {1221, offsetof(UI_CONTEXT, FaxCover_SenderEmail)},
    {1222, offsetof(UI_CONTEXT, FaxCover_Date)},
    {1223, offsetof(UI_CONTEXT, FaxCover_Pagenum)},
    {1224, offsetof(UI_CONTEXT, FaxCover_Image)},
    {1225, offsetof(UI_CONTEXT, FaxCover_Zoom)},
};

CHECK_VALUE* CheckOfControl(UI_CONTEXT* c, WORD control) {
    for (const CHECK_ROW& row : kChecks)
        if (row.control == control)
            return reinterpret_cast<CHECK_VALUE*>(reinterpret_cast<BYTE*>(c) + row.slot);
    return nullptr;
}

struct MARK_ROW {
    WORD control;
    DWORD bits;
};
constexpr MARK_ROW kMarks[] = {
    {kFullRefresh, kAllBits},
    {1200, 0x8000},
    {1201, 0x10000},
    {1203, 0x40000},
    {1204, 0x80000},
    {1205, 0x100000},
    {1206, 0x200000},
    {1210, 0x8001},
    {1211, 0x2},
    {1212, 0x4},
    {1213, 0x8},
    {1214, 0x10},
    {1216, 0x200},
    {1217, 0x20},
    {1218, 0x40},
    {1219, 0x80},
    {1220, 0x100},
    {1221, 0x400},
    {1222, 0x800},
    {1223, 0x11000},
    {1224, 0x2000},
    {1225, 0x84000},
    {1226, 0x400000},
    {1231, 0x300000},
    {1287, 0x1000000},
    {1289, 0x1000000},
    {1288, 0x2000000},
    {1301, 0x8000000},
};

DWORD& Mask(UI_CONTEXT* c) {
    return c->UpdateMask[kMaskFaxCoverSheetDialog];
}

void SetCheck(HWND dialog, WORD control, const CHECK_VALUE& value) {
    CheckControl(dialog, control, value.current == 1);
}

// A copy of a text of at most `chars` characters, terminated.
void CopyText(LPWSTR out, LPCWSTR in, int chars) {
    lstrcpynW(out, in ? in : u"", chars + 1);
}

void InvalidateWide(HWND dialog, COVER_SHEET_BLOCK* b) {
    RECT r = b->preview.square;
    r.left -= 5;
    r.top -= 5;
    r.right += 5;
    r.bottom += 5;
    InvalidateRect(dialog, &r, FALSE);
}

void EnableImageControls(HWND dialog, UI_CONTEXT* c) {
    const bool image = c->FaxCover_Image.current == 1;
    const bool zoom = image && c->FaxCover_Zoom.current == 1;
    EnableControl(dialog, 1225, image);
    for (WORD id : {kZoomEdit, kZoomSpin, kZoomLabel})
        EnableControl(dialog, id, zoom);
    const WORD placing[] = {1255,   kXEdit,       kXSpin, kXRangeLabel, 1256,         kYEdit,
                            kYSpin, kYRangeLabel, 1254,   kFileEdit,    kBrowseButton};
    for (WORD id : placing)
        EnableControl(dialog, id, image);
}

void EnableDestinationControls(HWND dialog, UI_CONTEXT* c) {
    const bool details = c->FaxCover_ReceiveSetup.current == 1;
    EnableControl(dialog, kFixedCombo, !details);
    const WORD fields[] = {1213, 1214, 1211, 1212, kDestinationButton};
    for (WORD id : fields)
        EnableControl(dialog, id, details);
}

// ---------------------------------------------------------------------------
// Defaults.

enum : DWORD {
    kResetPageCount = 0x1,
    kResetStyle = 0x2,
    kResetX = 0x4,
    kResetY = 0x8,
    kResetZoom = 0x10,
    kResetFixedText = 0x20,
    kResetPaper = 0x40,
    kResetSubject = 0x80,
    kResetRemarks = 0x100,
    kResetFileName = 0x200,
};

void ResetCoverSheetFields(DWORD flags, UI_CONTEXT* c) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    if (flags & kResetPageCount) block->Pagenum = 1;
    if (flags & kResetStyle) block->Style = 1;
    if (flags & kResetX) block->XPosition = 0;
    if (flags & kResetY) block->YPosition = 0;
    if (flags & kResetZoom) block->Zoom = 100;
    if (flags & kResetFixedText) CopyText(block->Fixedform, GetResString(kFixedTextFirst), kFieldChars);
    if (flags & kResetPaper) block->FCSPaper = 5;
    if (flags & kResetSubject) block->Subject[0] = 0;
    if (flags & kResetRemarks) {
        block->Text[0] = 0;
        CountCoverCommentLines(block);
    }
    if (flags & kResetFileName) block->Filename[0] = 0;
}

// ---------------------------------------------------------------------------
// Opening and closing.

void FillCombo(HWND dialog, WORD control, const UINT* ids, int count) {
    HWND combo = GetDlgItem(dialog, control);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        SendMessageW(combo, CB_INSERTSTRING, WPARAM(-1), LPARAM(GetResString(ids[i])));
}

void InitCoverSheetDialog(HWND dialog, UI_CONTEXT* c) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    COVER_SHEET_BLOCK* b = CreateCoverSheetDialogBlock(dialog, c);
    if (b == nullptr) {
        EndDialogWithoutMemory(dialog);
        return;
    }
    ShowWindow(GetDlgItem(dialog, kPreviewArea), SW_HIDE);
    SendDlgItemMessageW(dialog, kZoomSpin, UDM_SETRANGE, 0, MAKELONG(800, 50));
    SendDlgItemMessageW(dialog, kXSpin, UDM_SETRANGE, 0, MAKELONG(100, 0));
    SendDlgItemMessageW(dialog, kYSpin, UDM_SETRANGE, 0, MAKELONG(100, 0));
    SendDlgItemMessageW(dialog, kPageCountSpin, UDM_SETRANGE, 0, MAKELONG(999, 1));
    for (WORD id : {kZoomEdit, kXEdit, kYEdit, kPageCountEdit})
        SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, 3, 0);
    SendDlgItemMessageW(dialog, kSubjectEdit, EM_LIMITTEXT, kSubjectChars, 0);
    SendDlgItemMessageW(dialog, kRemarksEdit, EM_LIMITTEXT, kRemarksChars, 0);

    SetClassLongW(dialog, GCL_HCURSOR, 0);
    Mask(c) = kAllBits;

    const UINT styles[] = {21120, 21121, 21122, 21123, 21124};
    const UINT papers[] = {21130, 21131, 21132, 21133, 21134, 21135};
    FillCombo(dialog, kStyleCombo, styles, 5);
    FillCombo(dialog, kPaperCombo, papers, 6);
    for (WORD id : {kStyleCombo, kPaperLabel, kPaperCombo})
        EnableControl(dialog, id, true);
    c->FaxCover_A4PFix.current = block->FCSPaper != 5 ? 1 : 0;

    SetCheck(dialog, 1210, c->FaxCover_Subject);
    SetCheck(dialog, 1211, c->FaxCover_ReceiveName);
    SetCheck(dialog, 1212, c->FaxCover_ReceiveFaxnum);
    SetCheck(dialog, 1213, c->FaxCover_ReceiveCompany1);
    SetCheck(dialog, 1214, c->FaxCover_ReceiveCompany2);
    EnableControl(dialog, kSubjectEdit, c->FaxCover_Subject.current == 1);
    EnableControl(dialog, kFixedRadio, true);
    EnableControl(dialog, kDetailsRadio, true);

    if (c->nRecipients > 10) {
        if (c->FaxCover_ReceivePersonal.current != 2 && c->FaxCover_ReceiveSetup.current == 1)
            ShowCoverSheetNotice(dialog, 1);
        c->FaxCover_ReceiveSetup.current = 0;
        EnableControl(dialog, kDetailsRadio, false);
    }

    CheckRadioButton(dialog, kFixedRadio, kDetailsRadio,
                     c->FaxCover_ReceiveSetup.current == 1 ? kDetailsRadio : kFixedRadio);
    UINT fixed[kFixedTextCount];
    for (int i = 0; i < kFixedTextCount; ++i)
        fixed[i] = kFixedTextFirst + UINT(i);
    FillCombo(dialog, kFixedCombo, fixed, kFixedTextCount);
    SendDlgItemMessageW(dialog, kFixedCombo, CB_LIMITTEXT, kFieldChars, 0);
    EnableDestinationControls(dialog, c);

    SetCheck(dialog, 1217, c->FaxCover_SenderCompany1);
    SetCheck(dialog, 1218, c->FaxCover_SenderCompany2);
    SetCheck(dialog, 1216, c->FaxCover_SenderName);
    SetCheck(dialog, 1219, c->FaxCover_SenderTelnum);
    SetCheck(dialog, 1220, c->FaxCover_SenderFaxnum);
    SetCheck(dialog, 1221, c->FaxCover_SenderEmail);
    SetCheck(dialog, 1222, c->FaxCover_Date);
    SetCheck(dialog, 1223, c->FaxCover_Pagenum);
    EnableControl(dialog, kPageCountEdit, c->FaxCover_Pagenum.current == 1);
    EnableControl(dialog, kPageCountSpin, c->FaxCover_Pagenum.current == 1);
    SetDlgItemInt(dialog, kPageCountEdit, block->Pagenum, FALSE);
    SetCheck(dialog, 1224, c->FaxCover_Image);
    EnableImageControls(dialog, c);

    for (int i = 0; i < kSavedChecks; ++i)
        b->saved[i] = SavedCheck(c, i)->current;
    b->senderBackup = nullptr;
    b->destinationBackup = nullptr;

    FitCoverPreviewPage(dialog, kPreviewArea, &b->preview, c);
    b->preview.zoom = block->Zoom;
    SetDlgItemInt(dialog, kZoomEdit, block->Zoom, FALSE);
    CoverImagePixelsFromBlock(&b->preview, block);
    SetDlgItemInt(dialog, kXEdit, (block->XPosition + 50) / 100, FALSE);
    SetDlgItemInt(dialog, kYEdit, (block->YPosition + 50) / 100, FALSE);
    WCHAR label[64] = {};
    wsprintfW(label, GetResString(31680), 100);
    SetDlgItemTextW(dialog, kXRangeLabel, label);
    wsprintfW(label, GetResString(31681), 100);
    SetDlgItemTextW(dialog, kYRangeLabel, label);

    LoadCoverCursors(&b->cursors);
    RefreshCoverSheetDialog(dialog);

    SubclassEdits(dialog, b);
    b->checking = 0;
}

void CloseCoverSheetDialog(HWND dialog, COVER_SHEET_BLOCK* b, INT_PTR result) {
    RestoreEdits(dialog, b);
    DestroyCoverCursors(b->cursors);
    FreeCoverSheetDialogBlock(dialog);
    EndDialog(dialog, result);
}

// ---------------------------------------------------------------------------
// The sender and destination dialogs, with their fields put back when they
// are cancelled.

void RunSenderDialog(HWND dialog, COVER_SHEET_BLOCK* b) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(b->context);
    if (block == nullptr) return;
    WCHAR* fields[kSenderFields] = {block->SenderCompany1, block->SenderCompany2, block->SenderName,
                                    block->SenderTelnum,   block->SenderFaxnum,   block->SenderEmail};
    b->senderBackup = static_cast<WCHAR(*)[kFaxCoverFieldChars]>(
        AllocLockedBlock(kSenderFields * kFaxCoverFieldChars * sizeof(WCHAR)));
    if (b->senderBackup == nullptr) return;
    for (int i = 0; i < kSenderFields; ++i)
        std::memcpy(b->senderBackup[i], fields[i], kFaxCoverFieldChars * sizeof(WCHAR));
    const INT_PTR result =
        DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(dialog, GWL_HINSTANCE)),
                        MAKEINTRESOURCEW(kSenderInfoDialog), dialog, SenderInfoDlgProc, LPARAM(b->context));
    if (result == IDOK) {
        Invalidate(dialog, b);
    } else {
        for (int i = 0; i < kSenderFields; ++i)
            std::memcpy(fields[i], b->senderBackup[i], kFaxCoverFieldChars * sizeof(WCHAR));
    }
    FreeLockedBlock(b->senderBackup);
    b->senderBackup = nullptr;
}

void RunDestinationDialog(HWND dialog, COVER_SHEET_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    WCHAR* fields[kDestinationFields] = {block->ReceiptCompany1, block->ReceiptCompany2, block->ReceiptName,
                                         block->ReceiptFaxnum};
    b->destinationBackup = static_cast<WCHAR(*)[kFaxCoverFieldChars]>(
        AllocLockedBlock(kDestinationFields * kFaxCoverFieldChars * sizeof(WCHAR)));
    if (b->destinationBackup == nullptr) return;
    for (int i = 0; i < kDestinationFields; ++i)
        std::memcpy(b->destinationBackup[i], fields[i], kFaxCoverFieldChars * sizeof(WCHAR));
    b->savedPersonal = c->FaxCover_ReceivePersonal.current;
    const INT_PTR result =
        DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(dialog, GWL_HINSTANCE)),
                        MAKEINTRESOURCEW(kDestinationInfoDialog), dialog, DestinationInfoDlgProc, LPARAM(c));
    if (result == IDOK) {
        Invalidate(dialog, b);
    } else {
        for (int i = 0; i < kDestinationFields; ++i)
            std::memcpy(fields[i], b->destinationBackup[i], kFaxCoverFieldChars * sizeof(WCHAR));
        c->FaxCover_ReceivePersonal.current = b->savedPersonal;
    }
    FreeLockedBlock(b->destinationBackup);
    b->destinationBackup = nullptr;
}

// ---------------------------------------------------------------------------
// Commands.

void PositionEditChanged(HWND dialog, COVER_SHEET_BLOCK* b, WORD id) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(b->context);
    if (block == nullptr) return;
    BOOL number = FALSE;
    int v = int(GetDlgItemInt(dialog, id, &number, FALSE));
    if (!number) v = 0;
    if (v < 0 || v > 100) {
        v = v < 0 ? 0 : 100;
        SetDlgItemInt(dialog, id, UINT(v), FALSE);
        SelectEditText(dialog, id);
        return; // the text written back reports the clamped value
    }
    const bool x = id == kXEdit;
    const LONG size = x ? b->preview.pageWidthPx : b->preview.pageHeightPx;
    if (size <= 0) return;
    LONG& pixels = x ? b->preview.image.x : b->preview.image.y;
    const LONG current = ((LONGLONG(pixels) * 10000 + size / 2) / size + 50) / 100;
    if (v == current) return;
    (x ? block->XPosition : block->YPosition) = DWORD(v * 100);
    pixels = LONG((LONGLONG(size) * v * 100 + 5000) / 10000);
    Invalidate(dialog, b);
}

void ResetToDefaults(HWND dialog, COVER_SHEET_BLOCK* b) {
    UI_CONTEXT* c = b->context;
    for (int i = 0; i < kSavedChecks; ++i)
        SavedCheck(c, i)->current = SavedCheck(c, i)->defaultValue;
    ResetCoverSheetFields(
        kResetPageCount | kResetStyle | kResetX | kResetY | kResetZoom | kResetFixedText | kResetPaper, c);
    MarkCoverSheetChanged(dialog, kFullRefresh, 0);
    InvalidateWide(dialog, b);
}

void OnOk(HWND dialog, COVER_SHEET_BLOCK* b, WPARAM wParam) {
    b->checking = 2;
    if (CheckCoverZoom(dialog) || CheckCoverPageCount(dialog) || !CommitCoverImageField(dialog, b)) {
        b->checking = 0;
        Invalidate(dialog, b);
        return;
    }
    CloseCoverSheetDialog(dialog, b, INT_PTR(LOWORD(wParam)));
}

void CoverSheetCommand(HWND dialog, WPARAM wParam) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    const WORD id = LOWORD(wParam), code = HIWORD(wParam);
    if (b == nullptr) {
        // Without its block the dialog took no change: OK is no success.
        if (id == IDOK || id == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return;
    }
    UI_CONTEXT* c = b->context;
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    if (CHECK_VALUE* check = CheckOfControl(c, id)) {
        check->current = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
        MarkCoverSheetChanged(dialog, id, check->current);
        Invalidate(dialog, b);
        return;
    }
    switch (id) {
    case kSubjectEdit:
        if (code != EN_CHANGE) return;
        GetDlgItemTextW(dialog, id, block->Subject, kSubjectChars + 1);
        Invalidate(dialog, b);
        return;
    case kPageCountEdit: {
        if (code != EN_CHANGE) return;
        const SHORT v = SHORT(GetDlgItemInt(dialog, id, nullptr, TRUE));
        if (v < 1 || v > 999) return;
        block->Pagenum = DWORD(v);
        Invalidate(dialog, b);
        return;
    }
    case kRemarksEdit:
        if (code != EN_CHANGE) return;
        GetDlgItemTextW(dialog, id, block->Text, kRemarksChars + 1);
        CountCoverCommentLines(block);
        Invalidate(dialog, b);
        return;
    case kZoomEdit: {
        if (code != EN_CHANGE) return;
        const SHORT v = SHORT(GetDlgItemInt(dialog, id, nullptr, TRUE));
        if (v < 50 || v > 800) return;
        block->Zoom = b->preview.zoom = DWORD(v);
        Invalidate(dialog, b);
        return;
    }
    case kXEdit:
    case kYEdit:
        if (code == EN_CHANGE) PositionEditChanged(dialog, b, id);
        return;
    case kStyleCombo: {
        if (code != CBN_SELCHANGE) return;
        const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        if (selected < 0) return;
        b->preview.style = DWORD(selected);
        block->Style = DWORD(selected) + 1;
        MarkCoverSheetChanged(dialog, id, LONG(selected));
        Invalidate(dialog, b);
        return;
    }
    case kPaperCombo: {
        if (code != CBN_SELCHANGE) return;
        const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
        if (selected < 0) return;
        block->FCSPaper = DWORD(selected);
        MarkCoverSheetChanged(dialog, id, LONG(selected));
        InvalidateWide(dialog, b);
        return;
    }
    case kFixedRadio:
    case kDetailsRadio: {
        const SHORT setup = id == kFixedRadio ? 0 : 1;
        if (c->FaxCover_ReceiveSetup.current == setup) return;
        c->FaxCover_ReceiveSetup.current = setup;
        MarkCoverSheetChanged(dialog, id, setup);
        Invalidate(dialog, b);
        return;
    }
    case kFixedCombo:
        if (code == CBN_SELCHANGE) {
            const LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
            if (selected < 0 || selected >= kFixedTextCount) return;
            CopyText(block->Fixedform, GetResString(kFixedTextFirst + UINT(selected)), kFieldChars);
            Invalidate(dialog, b);
        } else if (code == CBN_EDITCHANGE) {
            WCHAR text[kFieldChars + 1] = {};
            GetDlgItemTextW(dialog, id, text, kFieldChars + 1);
            CopyText(block->Fixedform, text[0] ? text : GetResString(kFixedTextFirst), kFieldChars);
            Invalidate(dialog, b);
        } else if (code == CBN_KILLFOCUS) {
            HWND next = GetFocus();
            if (IsControl(next, dialog, IDCANCEL) || IsControl(next, dialog, kDefaultsButton)) return;
            if (GetWindowTextLengthW(GetDlgItem(dialog, id)) != 0) return;
            MessageBoxW(dialog, GetResString(31640), GetResString(31641), MB_ICONINFORMATION);
            CopyText(block->Fixedform, GetResString(kFixedTextFirst), kFieldChars);
            SetDlgItemTextW(dialog, id, block->Fixedform);
            SetFocus(GetDlgItem(dialog, id));
            Invalidate(dialog, b);
        }
        return;
    case kSenderButton:
        RunSenderDialog(dialog, b);
        return;
    case kDestinationButton:
        RunDestinationDialog(dialog, b);
        return;
    case kCheckButton:
        DialogBoxParamW(reinterpret_cast<HINSTANCE>(GetWindowLongW(dialog, GWL_HINSTANCE)),
                        MAKEINTRESOURCEW(kCoverCheckDialog), dialog, CoverSheetCheckDlgProc, LPARAM(c));
        Invalidate(dialog, b);
        MarkCoverSheetChanged(dialog, kCheckButton, 0);
        return;
    case kDefaultsButton:
        ResetToDefaults(dialog, b);
        return;
    case kBrowseButton:
        BrowseCoverImageFile(dialog, b);
        return;
    case IDOK:
        OnOk(dialog, b, wParam);
        return;
    case IDCANCEL:
        for (int i = 0; i < kSavedChecks; ++i)
            SavedCheck(c, i)->current = b->saved[i];
        CloseCoverSheetDialog(dialog, b, IDCANCEL);
        return;
    default:
        return;
    }
}

void CoverSheetMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    if (b == nullptr) return;
    TrackCoverImageMouse(dialog, message, wParam, lParam, &b->preview, b->context, b->cursors, kXEdit, kYEdit,
                         1224);
}

// ---------------------------------------------------------------------------
// The template.

constexpr WCHAR kFont[] = u"ＭＳ Ｐゴシック";
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kSpin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP;
const W32_DIALOG_ITEM kItems[] = {
    {1210, WC_BUTTONW, u"用件(&U)", WS_VISIBLE | kCheck, 7, 7, 50, 10},
    {kSubjectEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 60, 6, 118, 12},
    {1277, WC_BUTTONW, u"送付先情報", WS_VISIBLE | BS_GROUPBOX, 7, 22, 172, 62},
    {kFixedRadio, WC_BUTTONW, u"定型(&H)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 13, 34,
     45, 10},
    {kFixedCombo, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 60,
     32, 112, 80},
    {kDetailsRadio, WC_BUTTONW, u"詳細(&A)", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_TABSTOP, 13, 48, 45, 10},
    {1213, WC_BUTTONW, u"会社名(&C)", WS_VISIBLE | kCheck, 22, 60, 50, 10},
    {1214, WC_BUTTONW, u"部署名(&J)", WS_VISIBLE | kCheck, 75, 60, 50, 10},
    {1211, WC_BUTTONW, u"名前(&B)", WS_VISIBLE | kCheck, 22, 71, 50, 10},
    {1212, WC_BUTTONW, u"FAX番号(&F)", WS_VISIBLE | kCheck, 75, 71, 55, 10},
    {kDestinationButton, WC_BUTTONW, u"設定(&V)...", WS_VISIBLE | kButton, 132, 46, 42, 14},
    {1278, WC_BUTTONW, u"発信者情報", WS_VISIBLE | BS_GROUPBOX, 7, 87, 172, 48},
    {1217, WC_BUTTONW, u"会社名(&K)", WS_VISIBLE | kCheck, 13, 98, 50, 10},
    {1218, WC_BUTTONW, u"部署名(&P)", WS_VISIBLE | kCheck, 66, 98, 50, 10},
    {1216, WC_BUTTONW, u"名前(&L)", WS_VISIBLE | kCheck, 119, 98, 50, 10},
    {1219, WC_BUTTONW, u"電話番号(&T)", WS_VISIBLE | kCheck, 13, 110, 50, 10},
    {1220, WC_BUTTONW, u"FAX番号(&G)", WS_VISIBLE | kCheck, 66, 110, 50, 10},
    {1221, WC_BUTTONW, u"E-mail(&E)", WS_VISIBLE | kCheck, 119, 110, 50, 10},
    {kSenderButton, WC_BUTTONW, u"設定(&M)...", WS_VISIBLE | kButton, 132, 120, 42, 13},
    {1222, WC_BUTTONW, u"日付(&D)", WS_VISIBLE | kCheck, 7, 140, 45, 10},
    {1223, WC_BUTTONW, u"送付枚数(&O)", WS_VISIBLE | kCheck, 55, 140, 55, 10},
    {kPageCountEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_NUMBER, 112, 139, 24, 12},
    {kPageCountSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 136, 139, 10, 12},
    {1250, WC_STATICW, u"（本紙含む）", WS_VISIBLE | SS_LEFT, 112, 153, 48, 8},
    {1251, WC_STATICW, u"通信欄(&W)", WS_VISIBLE | SS_LEFT, 7, 155, 50, 8},
    {kRemarksEdit, WC_EDITW, nullptr, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | WS_VSCROLL, 7, 165,
     172, 50},
    {1252, WC_STATICW, u"ｽﾀｲﾙ(&S)", WS_VISIBLE | SS_LEFT, 7, 222, 35, 8},
    {kStyleCombo, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP,
     45, 220, 50, 80},
    {kPaperLabel, WC_STATICW, u"用紙ｻｲｽﾞ(&3)", WS_VISIBLE | SS_LEFT, 100, 222, 40, 8},
    {kPaperCombo, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 140, 220,
     40, 80},
    {1253, WC_BUTTONW, u"ﾚｲｱｳﾄ画面", WS_VISIBLE | BS_GROUPBOX, 183, 22, 158, 142},
    {kPreviewArea, WC_STATICW, nullptr, SS_LEFT, 186, 32, 153, 130},
    {kCheckButton, WC_BUTTONW, u"確認(&R)...", WS_VISIBLE | kButton, 290, 166, 50, 14},
    {1279, WC_BUTTONW, nullptr, WS_VISIBLE | BS_GROUPBOX, 183, 182, 158, 70},
    {1224, WC_BUTTONW, u"ｲﾒｰｼﾞ(&I)", WS_VISIBLE | kCheck, 189, 181, 50, 10},
    {1225, WC_BUTTONW, u"ｽﾞｰﾑ(&Z)", WS_VISIBLE | kCheck, 189, 195, 45, 10},
    {kZoomEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_NUMBER | WS_DISABLED, 236, 194, 24, 12},
    {kZoomSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 260, 194, 10, 12},
    {kZoomLabel, WC_STATICW, u"%", WS_VISIBLE | SS_LEFT, 272, 196, 10, 8},
    {1255, WC_STATICW, u"X(&X)", WS_VISIBLE | SS_LEFT, 189, 212, 18, 8},
    {kXEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_NUMBER, 208, 210, 24, 12},
    {kXSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 232, 210, 10, 12},
    {kXRangeLabel, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 244, 212, 30, 8},
    {1256, WC_STATICW, u"Y(&Y)", WS_VISIBLE | SS_LEFT, 278, 212, 18, 8},
    {kYEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit | ES_NUMBER, 296, 210, 24, 12},
    {kYSpin, UPDOWN_CLASSW, nullptr, WS_VISIBLE | kSpin, 320, 210, 10, 12},
    {kYRangeLabel, WC_STATICW, nullptr, WS_VISIBLE | SS_LEFT, 296, 224, 30, 8},
    {1254, WC_STATICW, u"ﾌｧｲﾙ名(&N)", WS_VISIBLE | SS_LEFT, 189, 238, 40, 8},
    {kFileEdit, WC_EDITW, nullptr, WS_VISIBLE | kEdit, 230, 236, 70, 12},
    {kBrowseButton, WC_BUTTONW, u"参照(&Q)...", WS_VISIBLE | kButton, 302, 235, 36, 14},
    {kDefaultsButton, WC_BUTTONW, u"初期値に戻す", WS_VISIBLE | kButton, 7, 257, 60, 14},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 234, 257, 50, 14},
    {IDCANCEL, WC_BUTTONW, u"ｷｬﾝｾﾙ", WS_VISIBLE | kButton, 290, 257, 50, 14},
};
const W32_DIALOG_TEMPLATE kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, u"FAXｶﾊﾞｰｼｰﾄ設定", kFont, 9, 0, 0, 345, 278, kItems,
    sizeof(kItems) / sizeof(kItems[0])};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kCoverSheetDialog, &kTemplate, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
const bool g_registered = W32RegisterModuleResources(&g_registered, &kTable);

} // namespace
} // namespace cover

using namespace cover;

void MarkCoverSheetChanged(HWND dialog, WORD control, LONG) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    if (b == nullptr) return;
    DWORD bits = 0;
    for (const MARK_ROW& row : kMarks)
        if (row.control == control) bits = row.bits;
    if (bits == 0) return;
    Mask(b->context) |= bits;
    RefreshCoverSheetDialog(dialog);
}

void RefreshCoverSheetDialog(HWND dialog) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    if (b == nullptr) return;
    UI_CONTEXT* c = b->context;
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    if (block == nullptr) return;
    DWORD& mask = Mask(c);
    auto take = [&mask](DWORD bit) { return TakeBit(mask, bit); };
    if (take(0x1)) {
        SetCheck(dialog, 1210, c->FaxCover_Subject);
        EnableControl(dialog, kSubjectEdit, c->FaxCover_Subject.current == 1);
        if (c->FaxCover_Subject.current == 1) SetFocus(GetDlgItem(dialog, kSubjectEdit));
    }
    if (take(0x8000)) SetDlgItemTextW(dialog, kSubjectEdit, block->Subject);
    if (take(0x2)) SetCheck(dialog, 1211, c->FaxCover_ReceiveName);
    if (take(0x4)) SetCheck(dialog, 1212, c->FaxCover_ReceiveFaxnum);
    if (take(0x8)) SetCheck(dialog, 1213, c->FaxCover_ReceiveCompany1);
    if (take(0x10)) SetCheck(dialog, 1214, c->FaxCover_ReceiveCompany2);
    if (take(0x1000000)) {
        CheckRadioButton(dialog, kFixedRadio, kDetailsRadio,
                         c->FaxCover_ReceiveSetup.current == 1 ? kDetailsRadio : kFixedRadio);
        EnableDestinationControls(dialog, c);
    }
    if (take(0x2000000)) SetDlgItemTextW(dialog, kFixedCombo, block->Fixedform);
    if (take(0x20)) SetCheck(dialog, 1217, c->FaxCover_SenderCompany1);
    if (take(0x40)) SetCheck(dialog, 1218, c->FaxCover_SenderCompany2);
    if (take(0x200)) SetCheck(dialog, 1216, c->FaxCover_SenderName);
    if (take(0x80)) SetCheck(dialog, 1219, c->FaxCover_SenderTelnum);
    if (take(0x100)) SetCheck(dialog, 1220, c->FaxCover_SenderFaxnum);
    if (take(0x400)) SetCheck(dialog, 1221, c->FaxCover_SenderEmail);
    if (take(0x800)) SetCheck(dialog, 1222, c->FaxCover_Date);
    if (take(0x1000)) {
        SetCheck(dialog, 1223, c->FaxCover_Pagenum);
        EnableControl(dialog, kPageCountEdit, c->FaxCover_Pagenum.current == 1);
        EnableControl(dialog, kPageCountSpin, c->FaxCover_Pagenum.current == 1);
        if (c->FaxCover_Pagenum.current == 1) SetFocus(GetDlgItem(dialog, kPageCountEdit));
    }
    if (take(0x8000000)) {
        c->FaxCover_A4PFix.current = block->FCSPaper != 5 ? 1 : 0;
        SendDlgItemMessageW(dialog, kPaperCombo, CB_SETCURSEL, block->FCSPaper, 0);
    }
    if (take(0x10000)) SetDlgItemInt(dialog, kPageCountEdit, block->Pagenum, FALSE);
    if (take(0x20000)) {
        SetDlgItemTextW(dialog, kRemarksEdit, block->Text);
        CountCoverCommentLines(block);
    }
    if (take(0x2000)) {
        SetCheck(dialog, 1224, c->FaxCover_Image);
        EnableImageControls(dialog, c);
    }
    if (take(0x40000)) {
        lstrcpynW(b->accepted, block->Filename, 261);
        SetDlgItemTextW(dialog, kFileEdit, b->accepted);
    }
    if (take(0x4000)) {
        SetCheck(dialog, 1225, c->FaxCover_Zoom);
        EnableImageControls(dialog, c);
        if (c->FaxCover_Zoom.current == 1) SetFocus(GetDlgItem(dialog, kZoomEdit));
    }
    if (take(0x80000)) {
        b->preview.zoom = block->Zoom;
        SetDlgItemInt(dialog, kZoomEdit, block->Zoom, FALSE);
    }
    if (take(0x100000)) {
        b->preview.image.x = LONG((LONGLONG(block->XPosition) * b->preview.pageWidthPx + 5000) / 10000);
        SetDlgItemInt(dialog, kXEdit, (block->XPosition + 50) / 100, FALSE);
    }
    if (take(0x200000)) {
        b->preview.image.y = LONG((LONGLONG(block->YPosition) * b->preview.pageHeightPx + 5000) / 10000);
        SetDlgItemInt(dialog, kYEdit, (block->YPosition + 50) / 100, FALSE);
    }
    if (take(0x400000)) {
        b->preview.style = block->Style >= 1 && block->Style <= 5 ? block->Style - 1 : 0;
        SendDlgItemMessageW(dialog, kStyleCombo, CB_SETCURSEL, b->preview.style, 0);
    }
}

void DrawCoverSheetPreview(HWND dialog) {
    COVER_SHEET_BLOCK* b = BlockOf(dialog);
    FAXCOVER_BLOCK* block = b ? GetCoverSheetRecord(b->context) : nullptr;
    if (block == nullptr) {
        PAINTSTRUCT ps{};
        BeginPaint(dialog, &ps);
        EndPaint(dialog, &ps);
        return;
    }
    // The cover paper can turn a landscape page upright while the dialog is open.
    PlaceCoverPreviewPage(&b->preview, b->context);
    CoverImagePixelsFromBlock(&b->preview, block);
    b->preview.zoom = block->Zoom;
    lstrcpynW(b->preview.fileName, block->Filename, 261);
    PaintCoverPreview(dialog, b->context, &b->preview, true);
}

INT_PTR CoverSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        InitCoverSheetDialog(dialog, reinterpret_cast<UI_CONTEXT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        CoverSheetCommand(dialog, wParam);
        return TRUE;
    case WM_PAINT:
        DrawCoverSheetPreview(dialog);
        return TRUE;
    case WM_CONTEXTMENU:
        ShowHelpForWindow(dialog);
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        CoverSheetMouse(dialog, message, wParam, lParam);
        return TRUE;
    default:
        return FALSE;
    }
}
