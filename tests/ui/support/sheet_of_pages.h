// A document sheet of chosen property pages on a sheet's UI_CONTEXT, run
// modally by the window system the way the sheet set-up would run it: each
// page gets the address of the context slot as its parameter, the context
// holds the sheet callback (recorded here) and the context has been bound
// and evaluated as at sheet creation. A user script acts in the sheet.
#pragma once

#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include <functional>
#include <vector>

namespace uitest {

struct SheetPageDef {
    WORD templateId;
    DLGPROC procedure;
};

// One CPSFUNC_SET_RESULT call a page made.
struct SetResultCall {
    LPARAM page;
    LPARAM result;
};

class SheetOfPagesTest : public SheetContextTest {
  protected:
    void SetUp() override;

    // Runs the sheet, opening the page at `start`; returns PropertySheetW's result.
    INT_PTR RunSheet(const std::vector<SheetPageDef>& pages, int start,
                     std::function<void(HWND sheet)> script);

    // The sheet's Apply button is alive: a page marked the sheet changed.
    static bool SheetChanged(HWND sheet);
    // A control's rectangle in its page's client coordinates.
    static RECT ControlRect(HWND page, int id);
    // Sends the page the WM_DRAWITEM of its owner-drawn control, as the
    // window system does when the control is painted.
    static LRESULT DrawItem(HWND page, int id);
    // F1 on a control of the page (WM_HELP with the control's HELPINFO).
    static void PressF1(HWND page, int id);
    static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
    static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

    std::vector<SetResultCall> results;
    static constexpr LONG kLastPageResult = 8;

  private:
    static LONG_PTR WINAPI RecordResult(HANDLE sheet, UINT function, LPARAM page, LPARAM result);
};

} // namespace uitest
