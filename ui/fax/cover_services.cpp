// What the Fax page, the cover-sheet dialogs and the commit of all settings
// share of the cover sheet: its notices, its block and its image file.
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/fax/fax_types.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/fax_cover_services.h"

// Returns null for a missing context or block set, so callers need only test the result. The
// pointer leads to the shared block itself, not to a copy.
FAXCOVER_BLOCK* GetCoverSheetRecord(UI_CONTEXT* context) {
    if (context == nullptr || context->pBlockSet == nullptr) return nullptr;
    return context->pBlockSet->faxCover;
}

// An unknown kind shows nothing. Kinds 1 and 2 put the number 10 into their resource text, and the
// buffer matches the 1024 characters wsprintfW can write.
void ShowCoverSheetNotice(HWND window, int kind) {
    WCHAR text[1024] = {};
    switch (kind) {
    case 0:
        lstrcpynW(text, GetResString(31613), 1024);
        break;
    case 1:
    case 2:
        wsprintfW(text, GetResString(kind == 1 ? 31611 : 31612), 10);
        break;
    default:
        return;
    }
    MessageBoxW(window, text, GetResString(31610), MB_ICONINFORMATION);
}

int CoverFileExists(LPCWSTR path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A file that another program holds open still exists, so a sharing violation counts as found.
    // Other failures, such as a missing path or denied access, give 0.
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    CloseHandle(file);
    return 1;
}

int CoverImageFileUsable(UI_CONTEXT* context) {
    const FAXCOVER_BLOCK* block = GetCoverSheetRecord(context);
    if (block == nullptr) return 0;
    // An empty name means no image is set, which is acceptable, so only a name that is filled in
    // gets checked on disk.
    if (block->Filename[0] == 0) return 1;
    WCHAR name[261] = {};
    lstrcpynW(name, block->Filename, 261);
    return CoverFileExists(name);
}

int CopyCoverImageFileName(UI_CONTEXT* context, LPWSTR destination, DWORD capacity) {
    const FAXCOVER_BLOCK* block = GetCoverSheetRecord(context);
    if (block == nullptr || destination == nullptr) return 0;
    // With no room, nothing is written, not even a terminator, yet the call succeeds.
    if (capacity == 0) return 1;
    // The name never holds more than the field's 260 characters.
    const DWORD room = capacity < 261 ? capacity : 261;
    lstrcpynW(destination, block->Filename, int(room));
    return 1;
}

// Clamps the stored count to 0..kRecipientCapacity, so loops may use it as a bound.
LONG RecipientCount(const UI_CONTEXT* context) {
    const LONG count = context->nRecipients;
    return count < 0 ? 0 : count > kRecipientCapacity ? kRecipientCapacity : count;
}

// The index is not checked here; take it from below RecipientCount. The switches come from their
// committed values.
void ReadRecipient(const UI_CONTEXT* c, LONG i, FAX_DESTINATION* row) {
    lstrcpynW(row->name, c->szRecipientName[i], kFaxDestinationChars);
    lstrcpynW(row->faxNumber, c->szRecipientFaxNumber[i], kFaxDestinationChars);
    lstrcpynW(row->company, c->szRecipientCompany[i], kFaxDestinationChars);
    lstrcpynW(row->department, c->szRecipientDepartment[i], kFaxDestinationChars);
    row->ecm = BYTE(c->RecipientEcm[i].committed);
    row->overseas = BYTE(c->RecipientOverseas[i].committed);
    row->v34 = BYTE(c->RecipientV34[i].committed);
}
