// Placeholders for the two services of the fax sheet code that the shared
// dialog helpers use; that code is not in this tree yet. Each is weak: the
// real definition wins. Both answer as the fax code will.
#include "ui/pages/dialog_helpers.h"

#include "settings/res_library.h"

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
