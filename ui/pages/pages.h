// The property pages' procedures and their dialog templates.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Templates of the pages (dialog ids of the library's resources).
constexpr WORD kSetupPageTemplate = 100;
constexpr WORD kCoverPageTemplate = 200;
constexpr WORD kFormPageTemplate = 400;
constexpr WORD kWatermarkPageTemplate = 500;
constexpr WORD kImagePageTemplate = 600;
constexpr WORD kFontPageTemplate = 700;
constexpr WORD kDeviceOptionsPageTemplate = 800;
constexpr WORD kFaxPageTemplate = 900;
constexpr WORD kVersionPageTemplate = 1000;

// The Setup page's template with its controls (setup_template.cpp).
extern const W32_DIALOG_TEMPLATE g_SetupPageTemplate;

INT_PTR SetupPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CoverPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FormPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR WatermarkPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ImagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FontPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FaxPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The Fax page's rule for a printer without its fax unit, which a document
// sheet follows from its opening: a fax output becomes printer output. 1
// when the output changed (the current value; the sheet's apply commits it),
// else 0. Nothing is shown.
int PrintFaxWithoutFaxUnit(UI_CONTEXT* context);
// Tells the person that the printer (at most CCHDEVICENAME characters of its
// name are shown) has no fax unit and the output is printing instead.
void TellFaxWithoutFaxUnit(LPCWSTR printerName);
INT_PTR VersionPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DeviceOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
