// The Setup page's number edits: the copies (103) and the zoom (116). A
// character filter keeps out what cannot be a number in range; the values
// are brought back into range as they change, and a zoom outside its range
// holds the page until it is corrected.
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/dialogs/edit_filters.h"
#include "ui/constraints/engine_services.h"
#include "ui/constraints/feature_registry.h"
#include "ui/pages/setup_page.h"

namespace {

constexpr SHORT kFaxOutput = 1;
constexpr UINT kZoomWarningCaption = 21016;
constexpr UINT kZoomWarningText = 21017;
constexpr int kZoomWarningChars = 128;
// Controls whose taking the focus needs no zoom check: Cancel and restore
// defaults (and 5).
constexpr int kNoCheckControls[] = {5, IDCANCEL, kSetupRestoreDefaults};

// The edit shows the number, takes the focus and has its digits selected.
void ShowCorrected(HWND page, WORD control, SHORT value) {
    SetDlgItemInt(page, control, static_cast<WORD>(value), FALSE);
    HWND edit = GetDlgItem(page, control);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, 8);
}

// 1 when a typed character is refused: a fifth character, a leading zero, or
// anything but a digit or a control character.
bool RefusesCharacter(HWND edit, WCHAR c) {
    if (c < 0x20) return false;
    WCHAR text[8] = {};
    const int length = GetWindowTextW(edit, text, 8);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (length >= 4 && start == end) return true;
    if (c == u'0' && start == 0) return true;
    if (c == u'0' && text[0] == u'0' && start == 1) return true;
    return c <= 0x2F || c > 0x39;
}

LRESULT FilteredEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, bool zoom) {
    HWND page = GetParent(edit);
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    WNDPROC own = block == nullptr ? nullptr : (zoom ? block->zoomEditProc : block->copiesEditProc);
    if (own == nullptr) return DefWindowProcW(edit, message, wParam, lParam);
    if (message == WM_CHAR && RefusesCharacter(edit, static_cast<WCHAR>(wParam))) return RefuseKey();
    if (zoom && message == WM_KILLFOCUS && wParam != 0) {
        const int next = GetDlgCtrlID(reinterpret_cast<HWND>(wParam));
        bool check = true;
        for (int id : kNoCheckControls)
            if (next == id) check = false;
        if (check) {
            block->zoomCheckResult = CheckZoomRange(page, block);
            // Out of range: the check has put the focus back.
            if (block->zoomCheckResult == 1) return 0;
        }
    }
    return CallWindowProcW(own, edit, message, wParam, lParam);
}

} // namespace

LRESULT CALLBACK CopiesEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    return FilteredEditProc(edit, message, wParam, lParam, false);
}

LRESULT CALLBACK ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    return FilteredEditProc(edit, message, wParam, lParam, true);
}

void ValidateCopies(HWND page, UI_CONTEXT* context, int fixZero) {
    if (context == nullptr) return;
    RANGE_VALUE& copies = context->Copies;
    bool corrected = false;
    if (copies.current == 0 && fixZero) {
        copies.current = 1;
        corrected = true;
    } else {
        if (copies.current > copies.maximum) {
            copies.current = copies.maximum;
            corrected = true;
        }
        // A fax is sent once.
        if (context->lpOutput != nullptr && context->lpOutput->current == kFaxOutput) copies.current = 1;
    }
    if (corrected && context->wSubDialogId == kOwnerSetup) ShowCorrected(page, kSetupCopies, copies.current);
}

void ValidateZoom(HWND page, int fixZero) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr) return;
    RANGE_VALUE& zoom = block->context->Zoom;
    bool corrected = false;
    if (zoom.current == 0 && fixZero) {
        zoom.current = 1;
        corrected = true;
    } else if (zoom.current > zoom.maximum) {
        zoom.current = zoom.maximum;
        corrected = true;
    }
    if (corrected) ShowCorrected(page, kSetupZoom, zoom.current);
}

LONG CheckZoomRange(HWND page, SETUP_PAGE_BLOCK* block) {
    if (block == nullptr || block->context == nullptr) return 0;
    const RANGE_VALUE& zoom = block->context->Zoom;
    const int value = static_cast<int>(GetDlgItemInt(page, kSetupZoom, nullptr, TRUE));
    if (value >= zoom.minimum && value <= zoom.maximum) return 0;
    if (block->suppressZoomWarning) return 1;
    // The box takes the focus from the edit, whose second check stays quiet.
    block->suppressZoomWarning = 1;
    LPCWSTR caption = GetResString(kZoomWarningCaption);
    WCHAR formatted[1024] = {};
    wsprintfW(formatted, GetResString(kZoomWarningText), caption, int(zoom.minimum), int(zoom.maximum));
    WCHAR text[kZoomWarningChars] = {};
    lstrcpynW(text, formatted, kZoomWarningChars);
    MessageBoxW(page, text, caption, MB_ICONEXCLAMATION);
    HWND edit = GetDlgItem(page, kSetupZoom);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    block->suppressZoomWarning = 0;
    return 1;
}
