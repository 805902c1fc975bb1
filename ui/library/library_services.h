// The settings library's copy of a stored set into a context, the apply of
// an entry, and what it uses of the pages.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;
struct SETTINGS_LIBRARY;

// Key groups of the settings-file key table.
enum : WORD {
    kKeyGroupPrint = 1,          // the print settings of the pages
    kKeyGroupPaperAndCopies = 2, // Copies, lpOrientation, lpMediaSize
    kKeyGroupUserPaperSizes = 3,
    kKeyGroupWatermarks = 4,
    kKeyGroupInsertSheetLists = 5,
    kKeyGroupFaxCoverSheet = 6,
    kKeyGroupFormFiles = 7, // the overlay form index and form file list
    kKeyGroupInstalledOptions = 8,
};

// Copy bits of CopySettingGroups.
enum : DWORD {
    kCopyPaperAndCopies = 0x01,
    kCopyUserPaperSizes = 0x02,
    kCopyWatermarkList = 0x04,
    kCopyInsertSheetLists = 0x08,
    kCopyInstalledOptions = 0x10, // only a new settings copy carries them
    kCopyFaxCoverSheet = 0x20,
    kCopyFormFileList = 0x40,
    kCopyAll = 0x7F,
};

// Copies the print settings (key group 1) and the groups the bits select
// from `source` into `destination`; 0 for a missing context.
int CopySettingGroups(UI_CONTEXT* destination, UI_CONTEXT* source, DWORD bits);

// Copies the entry at a display position into the sheet's context by the
// recall options (the seven flags of a RECALL_OPTIONS block); 0 for a
// missing argument, a position beyond the entries or an entry without
// settings. The caller runs the resolution after a recall.
int ApplyLibraryEntry(SETTINGS_LIBRARY* library, int position, UI_CONTEXT* context, const BYTE* options);

// The Form page's remembered form-file paths and their count cleared; 1.
int ClearFormFileList(UI_CONTEXT* context);
