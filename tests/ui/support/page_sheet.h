// One document page on a property sheet of the simulated machine, over the
// UI_CONTEXT of SheetContextTest, run the way the sheet library runs it: the
// page created from its template, activated, driven by a user script, and
// applied or cancelled. The sheet-library callback of the context records
// the results the page reports.
#pragma once

#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include <functional>
#include <vector>

namespace uitest {

class PageSheetTest : public SheetContextTest {
  public:
    // The results reported through CPSFUNC_SET_RESULT.
    static std::vector<LPARAM>& Results();

  protected:
    void SetUp() override;

    // Runs a sheet with the one page; the script gets the sheet and the page.
    // Returns PropertySheetW's result.
    INT_PTR RunPage(WORD templateId, DLGPROC procedure, std::function<void(HWND sheet, HWND page)> script);

    // Whether the sheet's Apply button is enabled (a page marked it changed).
    static bool SheetChanged(HWND sheet);

    UI_CONTEXT* slot = nullptr; // the page parameter points here
};

} // namespace uitest
