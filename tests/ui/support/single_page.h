// One property page of this library run in a property sheet of its own, the
// way the sheet host runs it, on a context the test holds: a script acts on
// the page as a person would and ends the sheet with one of its buttons.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

#include <functional>

struct UI_CONTEXT;

namespace uitest {

// Runs the page (template, procedure) on *context; `act` gets the page
// window, then the sheet's button is pressed (PSBTN_OK, PSBTN_CANCEL, ...).
// Returns PropertySheetW's result.
inline INT_PTR RunSinglePage(WORD templateId, DLGPROC procedure, UI_CONTEXT** context,
                             std::function<void(HWND sheet, HWND page)> act, int button = PSBTN_OK) {
    w32test::PushUserScript([act, button](HWND sheet) {
        act(sheet, w32test::SheetPage(sheet, 0));
        w32test::PressSheetButton(sheet, button);
    });
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(templateId);
    page.pfnDlgProc = procedure;
    page.lParam = reinterpret_cast<LPARAM>(context);
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.nPages = 1;
    header.phpage = &handle;
    return PropertySheetW(&header);
}

} // namespace uitest
