// The two tests that tell the printer's printing-preferences sheet from an
// application's document sheet.
#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "ui/pages/dialog_helpers.h"

BOOL IsWindowsNT5() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // Platform 2 is the NT family; major version 5 covers Windows 2000, XP and Server 2003.
    return GetVersionExW(&info) && info.dwPlatformId == 2 && info.dwMajorVersion == 5;
}

// Answers 1 whenever the caption can't be had; 0 needs a matching caption ending.
BOOL IsNotDefaultsSheet(HWND page) {
    HWND sheet = GetParent(page);
    if (sheet == nullptr) return 1;
    const int length = GetWindowTextLengthW(sheet);
    if (length <= 0) return 1;
    auto* caption = static_cast<WCHAR*>(AllocLockedBlock(DWORD(length + 1) * sizeof(WCHAR)));
    if (caption == nullptr) return 1;
    GetWindowTextW(sheet, caption, length + 1);
    BOOL result = 1;
    // In a 12-character caption the tails start at 8 and 7; requiring 5 characters keeps both
    // pointers inside the buffer.
    if (length >= 5 && (lstrcmpW(caption + length - 4, GetResString(31632)) == 0 ||
                        lstrcmpW(caption + length - 5, GetResString(31633)) == 0))
        result = 0;
    FreeLockedBlock(caption);
    return result;
}
