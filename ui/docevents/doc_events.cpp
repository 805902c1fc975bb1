// The document-event sequence: the fixed order of the steps, the job
// identity (user, host program, user paper sizes), the graphics mode and page
// language kept for the spreadsheet host, the tab-pages flag, the page
// settings (font substitutes and the page hooks) and the escape helpers the
// steps share.
#include "ui/docevents/doc_events.h"

#include <cstring>

#include "settings/driver_services.h"
#include "settings/printer_state.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "ui/entry/entry.h"
#include "ui/pages/dialog_helpers.h"

namespace {

constexpr DOC_EVENT_STEP kSteps[] = {
    SendJobIdentity,  SyncRegistryModes, HandleFaxEvent,    HandleSpillFile,
    SendInsertSheets, ConfirmJobOutput,  CheckFormLanguage,
};

constexpr WCHAR kGraphicsModeValue[] = u"bGFXMode";
constexpr WCHAR kPageLanguageValue[] = u"bPDLType";

// The DEVMODE that a CREATEDCPRE or RESETDCPRE event hands in; null when the
// input does not hold one.
DEVMODEW* EventDevmode(int event, ULONG cbIn, PVOID pvIn) {
    if (pvIn == nullptr) return nullptr;
    if (event == DOCUMENTEVENT_CREATEDCPRE) {
        if (cbIn < sizeof(DOCEVENT_CREATEDCPRE)) return nullptr;
        return static_cast<DOCEVENT_CREATEDCPRE*>(pvIn)->pdm;
    }
    if (cbIn < sizeof(DEVMODEW*)) return nullptr;
    return *static_cast<DEVMODEW**>(pvIn);
}

// The DEVMODE's device name, terminated (the field may be full).
void DeviceNameOf(const DEVMODEW* dm, WCHAR (&name)[CCHDEVICENAME + 1]) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, dm->dmDeviceName, sizeof dm->dmDeviceName);
}

} // namespace

int DispatchDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                          PVOID pvOut) {
    event = static_cast<WORD>(event);
    // The events that close a document clean up after it (its temporary
    // files, the modes kept for the host): every step runs even when one
    // before it failed, and the first failure is the answer.
    const bool closing = event == DOCUMENTEVENT_ENDDOCPOST || event == DOCUMENTEVENT_ABORTDOC;
    // The rendering library's own files of the document, once its output is
    // open: recorded already unless it had to name them anew.
    if (event == DOCUMENTEVENT_STARTDOCPOST) RecordRenderingFiles(printer, hdc);
    int failure = 1;
    for (DOC_EVENT_STEP step : kSteps) {
        const int result = step(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
        if (result == 1) continue;
        if (!closing) return result;
        if (failure == 1) failure = result;
    }
    if (failure != 1) return failure;
    // The files the rendering library will make when its output opens are
    // recorded before they exist (after the clean-up of the steps above).
    if (event == DOCUMENTEVENT_STARTDOC) ReserveRenderingFiles(printer, hdc);
    if (event != DOCUMENTEVENT_STARTDOC)
        return SendPageSettings(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);

    // At the start of a document the printer key is brought up to this
    // driver first, under one use of the resource library.
    LoadResLibrary();
    BYTE* settings = ReadJobSettings(hdc);
    if (settings == nullptr) {
        FreeResLibrary();
        return -1;
    }
    // A key that could not be brought up keeps the blocks it had, and the
    // document prints with them; the person is told.
    if (!RefreshPrinterRegistry(GetJobDrvExtra(settings))) ShowSettingsNotSaved(nullptr);
    FreeLockedBlock(settings);
    const int result = SendPageSettings(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
    FreeResLibrary();
    return result;
}

// ---------------------------------------------------------------------------
// Escape helpers

int SendEscape(HDC hdc, ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) {
    return ExtEscape(hdc, static_cast<int>(code), static_cast<int>(inSize), static_cast<LPCSTR>(in),
                     static_cast<int>(outSize), static_cast<LPSTR>(out));
}

namespace {

// A new locked block of the size, filled by the escape that reads it; null
// when the block cannot be had or the read fails (the block freed).
void* ReadEscapeBlock(HDC hdc, ULONG code, ULONG size) {
    void* block = AllocLockedBlock(size);
    if (block == nullptr) return nullptr;
    if (!EscapeOk(SendEscape(hdc, code, 0, nullptr, size, block))) {
        FreeLockedBlock(block);
        return nullptr;
    }
    return block;
}

} // namespace

BYTE* ReadJobSettings(HDC hdc) {
    return static_cast<BYTE*>(ReadEscapeBlock(hdc, ESC_GET_JOB_SETTINGS, JOB_SETTINGS_BLOCK_SIZE));
}

JOB_STATE* ReadJobState(HDC hdc) {
    return static_cast<JOB_STATE*>(ReadEscapeBlock(hdc, ESC_GET_JOB_STATE, JOB_STATE_SIZE));
}

DRV_DEVMODE* ReadJobDevmode(HDC hdc) {
    return static_cast<DRV_DEVMODE*>(ReadEscapeBlock(hdc, ESC_GET_DEVMODE, DRV_DEVMODE_SIZE));
}

bool ReadFaxStatus(HDC hdc, FAX_JOB_STATUS* status) {
    std::memset(status, 0, sizeof *status);
    return EscapeOk(SendEscape(hdc, ESC_GET_FAX_STATUS, 0, nullptr, sizeof *status, status));
}

bool DiscardJobOutput(HDC hdc) {
    const BYTE on = 1;
    if (!EscapeOk(SendEscape(hdc, ESC_SET_DISCARD_OUTPUT, sizeof on, &on))) return false;
    return EscapeOk(SendEscape(hdc, ESC_CANCEL_OVERLAY));
}

// ---------------------------------------------------------------------------
// Printer and host

bool ReadPrinterName(HANDLE printer, WCHAR (&name)[32]) {
    std::memset(name, 0, sizeof name);
    return GetPrinterNameFromHandle(printer, name, 32) != 0;
}

DWORD ReadBookModeValue(LPCWSTR printerName, LPCWSTR valueName) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (!OpenBookModeKey(printerName, &key, &disposition)) return 0;
    DWORD value = 0;
    if (disposition == REG_CREATED_NEW_KEY) {
        RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    } else {
        DWORD type = 0, size = sizeof value;
        if (RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value)
            value = 0;
    }
    RegCloseKey(key);
    return value;
}

BOOL WriteBookModeValue(LPCWSTR printerName, LPCWSTR valueName, DWORD value) {
    HKEY key = nullptr;
    if (!OpenBookModeKey(printerName, &key, nullptr)) return 0;
    const LONG result =
        RegSetValueExW(key, valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Step 1: identity

int SendJobIdentity(HANDLE printer, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    if (event == DOCUMENTEVENT_STARTDOC) {
        // The user name: at most 254 characters and the terminator in a
        // zeroed field of 255 characters.
        WCHAR user[USER_NAME_INPUT_SIZE / sizeof(WCHAR)] = {};
        DWORD chars = USER_NAME_INPUT_SIZE / sizeof(WCHAR);
        if (!GetUserNameW(user, &chars)) std::memset(user, 0, sizeof user);
        user[USER_NAME_INPUT_SIZE / sizeof(WCHAR) - 1] = 0;
        if (!EscapeOk(SendEscape(hdc, ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, user))) return -1;
        const BYTE off = 0;
        if (!EscapeOk(SendEscape(hdc, ESC_SET_DISCARD_OUTPUT, sizeof off, &off))) return -1;

        // The host program: file name and extension of the process's module,
        // its first 30 characters.
        WCHAR path[MAX_PATH + 1] = {};
        if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) path[0] = 0;
        const WCHAR* name = path;
        for (const WCHAR* p = path; *p; ++p)
            if (*p == u'\\' || *p == u'/' || *p == u':') name = p + 1;
        WCHAR app[APP_NAME_INPUT_SIZE / sizeof(WCHAR)] = {};
        for (int i = 0; i < 30 && name[i]; ++i)
            app[i] = name[i];
        if (!EscapeOk(SendEscape(hdc, ESC_SET_APP_NAME, APP_NAME_INPUT_SIZE, app))) return -1;
        return 1;
    }
    if (event == DOCUMENTEVENT_STARTPAGE) {
        LONG sizes[USER_SIZES_BYTES / sizeof(LONG)] = {};
        for (SHORT n = 1; n <= 10; ++n) {
            LONG width = 0, length = 0;
            GetUserPaperSize(UserPaperCodeFromIndex(n), &width, &length, printer);
            sizes[2 * (n - 1)] = width;
            sizes[2 * (n - 1) + 1] = length;
        }
        if (!EscapeOk(SendEscape(hdc, ESC_SET_USER_SIZES, USER_SIZES_BYTES, sizes))) return -1;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Step 2: graphics mode and page language kept for the spreadsheet host

int SyncRegistryModes(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    if (event == DOCUMENTEVENT_CREATEDCPRE || event == DOCUMENTEVENT_RESETDCPRE) {
        const bool noReplacement =
            pvOut == nullptr || cbOut < sizeof(DEVMODEW*) || *static_cast<DEVMODEW**>(pvOut) == nullptr;
        DEVMODEW* given = EventDevmode(event, cbIn, pvIn);
        auto* dm = reinterpret_cast<DRV_DEVMODE*>(given);
        if (noReplacement && dm != nullptr && IsValidDevmode(dm) && IsHostExcel(nullptr)) {
            WCHAR device[CCHDEVICENAME + 1];
            DeviceNameOf(given, device);
            if (GetBookModeStatus(device) == BOOKMODE_HOST_FAX) {
                dm->lpOutput = 1;
                dm->lpQuality = static_cast<SHORT>(GetBookModeResolution(device));
            } else {
                dm->lpOutput = 2;
            }
        }
    }
    if (printer == nullptr) return 1;

    if (event == DOCUMENTEVENT_RESETDCPRE && cbIn == sizeof(DEVMODEW*)) {
        auto* dm = reinterpret_cast<DRV_DEVMODE*>(EventDevmode(event, cbIn, pvIn));
        if (dm != nullptr && IsValidDevmode(dm)) {
            WCHAR name[32];
            if (!ReadPrinterName(printer, name)) return -1;
            const DWORD graphics = ReadBookModeValue(name, kGraphicsModeValue);
            const DWORD language = ReadBookModeValue(name, kPageLanguageValue);
            if (graphics != 0) dm->lpGraphicsMode = static_cast<BYTE>(graphics);
            if (language != 0) dm->lpPDLType = static_cast<BYTE>(language);
        }
    }

    if (event == DOCUMENTEVENT_STARTDOC || event == DOCUMENTEVENT_ABORTDOC ||
        event == DOCUMENTEVENT_ENDDOCPOST) {
        WCHAR name[32];
        if (!ReadPrinterName(printer, name)) return -1;
        DWORD graphics = 0, language = 0;
        if (event == DOCUMENTEVENT_STARTDOC && IsHostExcel(nullptr)) {
            BYTE* settings = ReadJobSettings(hdc);
            if (settings == nullptr) return -1;
            graphics = JobDevmode(settings)->lpGraphicsMode;
            language = JobDevmode(settings)->lpPDLType;
            FreeLockedBlock(settings);
        }
        WriteBookModeValue(name, kGraphicsModeValue, graphics);
        WriteBookModeValue(name, kPageLanguageValue, language);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Step 5: inserted sheets (the lists are switched off: only the tab-pages flag)

int SendInsertSheets(HANDLE, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    if (event != DOCUMENTEVENT_STARTPAGE) return 1;
    JOB_STATE* state = ReadJobState(hdc);
    if (state == nullptr) return -1;
    const bool headerWritten = state->headerWritten != 0;
    FreeLockedBlock(state);
    if (!headerWritten) {
        BYTE* settings = ReadJobSettings(hdc);
        if (settings == nullptr) return -1;
        FreeLockedBlock(settings);
    }
    DWORD sent = 0;
    if (!EscapeOk(SendEscape(hdc, ESC_GET_TAB_PAGES_SENT, 0, nullptr, sizeof sent, &sent))) sent = 0;
    if (sent != 0) return 1;
    // No inserted sheet carries tab text while the lists are switched off, so
    // nothing is counted or captured.
    SendEscape(hdc, ESC_SET_TAB_PAGES_SENT);
    return 1;
}

// ---------------------------------------------------------------------------
// Step 9: page settings

int SendPageSettings(HANDLE printer, HDC hdc, int event, ULONG, PVOID, ULONG, PVOID) {
    switch (event) {
    case DOCUMENTEVENT_STARTDOC: {
        // A document that cannot have its font substitutes would print in
        // other fonts: it does not start.
        DRV_DEVMODE* dm = ReadJobDevmode(hdc);
        if (dm == nullptr) return -1;
        dm->FontSubstList = 0; // an address of the other library means nothing here
        const int count = BuildFontSubstList(dm);
        bool ok = count >= 0;
        if (count > 0 && dm->FontSubstList != 0) {
            auto* list = reinterpret_cast<FONTSUB_ENTRY*>(static_cast<uintptr_t>(dm->FontSubstList));
            ok = EscapeOk(SendEscape(hdc, ESC_SET_FONT_SUBSTITUTES,
                                     static_cast<ULONG>(count) * sizeof(FONTSUB_ENTRY), list));
            FreeLockedBlock(list);
        }
        FreeLockedBlock(dm);
        if (!ok) return -1;
        break;
    }
    case DOCUMENTEVENT_STARTPAGE:
        if (CheckOverlayFormOnFirstPage(printer, hdc) < 0) return -1;
        break;
    case DOCUMENTEVENT_ENDPAGE:
        if (DrawWatermarkOnPage(printer, hdc, nullptr) < 0) return -1;
        break;
    default:
        break;
    }
    return 1;
}
