// The cover-sheet dialog 1237 inside the fax code: its controls, its block
// and the parts its procedure shares with the image-file checks and the
// edit filters.
#pragma once

#include <w32/windows.h>

#include "settings/setting_blocks.h"
#include "ui/fax/fax_dialogs.h"

struct UI_CONTEXT;

namespace cover {

// Controls of the dialog.
enum : WORD {
    kSubjectEdit = 1200,
    kPageCountEdit = 1201,
    kRemarksEdit = 1202,
    kFileEdit = 1203,
    kZoomEdit = 1204,
    kXEdit = 1205,
    kYEdit = 1206,
    kStyleCombo = 1226,
    kZoomSpin = 1227,
    kXSpin = 1228,
    kYSpin = 1229,
    kSenderButton = 1230,
    kCheckButton = 1231,
    kDefaultsButton = 1232,
    kBrowseButton = 1233,
    kDestinationButton = 1234,
    kPreviewArea = 1245,
    kXRangeLabel = 1247,
    kYRangeLabel = 1248,
    kPageCountSpin = 1249,
    kZoomLabel = 1280,
    kFixedRadio = 1287,
    kFixedCombo = 1288,
    kDetailsRadio = 1289,
    kPaperCombo = 1301,
    kPaperLabel = 1302,
    kFullRefresh = 1140,
};

constexpr DWORD kAllBits = 0xB7FFFFF;
constexpr UINT kFixedTextFirst = 20703;
constexpr int kFixedTextCount = 7;
constexpr int kSubjectChars = 64;
constexpr int kFieldChars = 40;
constexpr int kRemarksChars = 640;
constexpr int kFileChars = 260;

// The subclassed edits, in the order their previous procedures are kept.
constexpr WORD kFilteredEdits[] = {kSubjectEdit, kFixedCombo, kPageCountEdit, kRemarksEdit,
                                   kFileEdit,    kXEdit,      kYEdit,         kZoomEdit};
constexpr int kFilteredCount = int(sizeof kFilteredEdits / sizeof kFilteredEdits[0]);

constexpr int kSavedChecks = 17;
constexpr int kSenderFields = 6;
constexpr int kDestinationFields = 4;

struct COVER_SHEET_BLOCK {
    UI_CONTEXT* context;
    WNDPROC previous[kFilteredCount];
    COVER_CURSORS cursors;
    COVER_PREVIEW preview;
    WCHAR accepted[261]; // the last accepted image file name
    WCHAR (*senderBackup)[kFaxCoverFieldChars];
    WCHAR (*destinationBackup)[kFaxCoverFieldChars];
    SHORT savedPersonal;
    SHORT saved[kSavedChecks];
    DWORD checking; // 2 while IDOK runs its checks
};

COVER_SHEET_BLOCK* BlockOf(HWND dialog);
// The dialog's zeroed block with the context, kept in the window (null
// without memory); freed with the backups of the sender and destination
// texts, the window long cleared.
COVER_SHEET_BLOCK* CreateCoverSheetDialogBlock(HWND dialog, UI_CONTEXT* context);
void FreeCoverSheetDialogBlock(HWND dialog);
// The inner page rectangle of the preview, invalidated without erasing.
void Invalidate(HWND dialog, COVER_SHEET_BLOCK* b);
// Focus to the edit with all its text selected.
void SelectEditText(HWND dialog, WORD control);
bool IsControl(HWND window, HWND dialog, WORD id);
void CountCoverCommentLines(FAXCOVER_BLOCK* block);

// The image file name: completed in place and checked (1 accepted; 0 after
// the warning), the field committed to the block (1 accepted, 0 refused),
// the file chosen with the open dialog.
int ValidateCoverImageFileName(HWND dialog, LPWSTR name);
int CommitCoverImageField(HWND dialog, COVER_SHEET_BLOCK* b);
void BrowseCoverImageFile(HWND dialog, COVER_SHEET_BLOCK* b);
void ShortenCoverPathForMessage(LPCWSTR path, LPWSTR out);
void ShowCoverImageFileError(HWND dialog, LPCWSTR path, int kind);

// The page count (1..999) and zoom (50..800) fields: 0 when they pass, else
// 1 after the warning with the field corrected, focused and selected.
int CheckCoverPageCount(HWND dialog);
int CheckCoverZoom(HWND dialog);

// The filters of the eight edits, put in and taken out.
void SubclassEdits(HWND dialog, COVER_SHEET_BLOCK* b);
void RestoreEdits(HWND dialog, COVER_SHEET_BLOCK* b);

} // namespace cover
