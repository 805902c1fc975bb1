// The test for the process that hosts the driver.
#include "settings/printer_state.h"

BOOL IsHostProcess(LPCWSTR name) {
    if (!name) return 0;
    WCHAR image[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, image, MAX_PATH);
    if (length > MAX_PATH) length = MAX_PATH;
    image[length] = 0; // a name cut at MAX_PATH characters comes back without terminator
    int nameLength = lstrlenW(name);
    if (static_cast<int>(length) < nameLength) return 0;
    return lstrcmpiW(image + length - nameLength, name) == 0 ? 1 : 0;
}

BOOL IsHostExcel(HWND /*ignored*/) {
    return IsHostProcess(HOST_SPREADSHEET_NAME);
}
