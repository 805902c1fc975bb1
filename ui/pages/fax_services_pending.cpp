// Placeholders for the services of the fax sheet code that the shared
// dialog helpers and the commit use; that code is not in this tree yet.
// Each is weak: the real definition wins. Each answers as the fax code will.
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/fax_cover_services.h"

#include <cstring>

#include "settings/setting_blocks.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"

#define PENDING __attribute__((weak))

PENDING BOOL IsWindowsNT5() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExW(&info) && info.dwPlatformId == 2 && info.dwMajorVersion == 5;
}

// False (the printing-defaults sheet) when the sheet's caption is at least 5
// characters long and ends with the text of string 31632 (4 characters) or
// of string 31633 (5 characters).
PENDING BOOL IsNotDefaultsSheet(HWND page) {
    WCHAR caption[256] = {};
    int length = GetWindowTextW(GetParent(page), caption, 256);
    if (length < 5) return 1;
    LPCWSTR four = GetResString(31632);
    LPCWSTR five = GetResString(31633);
    if (four && lstrlenW(four) == 4 && lstrcmpW(caption + length - 4, four) == 0) return 0;
    if (five && lstrlenW(five) == 5 && lstrcmpW(caption + length - 5, five) == 0) return 0;
    return 1;
}

// The cover-sheet image of the context's cover-sheet block, as the fax
// sheet code answers for it.
PENDING int CoverImageFileUsable(UI_CONTEXT* context) {
    const FAXCOVER_BLOCK* block = context && context->pBlockSet ? context->pBlockSet->faxCover : nullptr;
    if (block == nullptr) return 0;
    if (block->Filename[0] == 0) return 1;
    WCHAR name[261] = {};
    std::memcpy(name, block->Filename, sizeof name - sizeof(WCHAR));
    HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
    CloseHandle(file);
    return 1;
}

PENDING int CopyCoverImageFileName(UI_CONTEXT* context, LPVOID buffer, DWORD bytes) {
    const FAXCOVER_BLOCK* block = context && context->pBlockSet ? context->pBlockSet->faxCover : nullptr;
    if (block == nullptr || buffer == nullptr) return 0;
    DWORD count = bytes & 0xFFFF;
    if (count > sizeof block->Filename) count = sizeof block->Filename;
    std::memcpy(buffer, block->Filename, count);
    return 1;
}
