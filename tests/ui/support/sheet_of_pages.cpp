#include "ui/support/sheet_of_pages.h"

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/table_rules.h"

namespace uitest {

void SheetOfPagesTest::SetUp() {
    SheetContextTest::SetUp();
    if (HasFatalFailure()) return;
    // Windows XP: the .hlp help file answers every help command.
    w32test::SetWindowsVersion(5, 1, 2600);
    context->bDocumentSheet = 1;
    context->bMayEdit = 1;
    context->pfnAddPropertyPage = reinterpret_cast<void*>(&RecordResult);
    context->lAddPropertyPageData = reinterpret_cast<LPARAM>(this);
    context->lAddPropertyPageResult = kLastPageResult;
    BindFeatureRegistry(context);
    EvaluateControlEnableRules(nullptr, context);
    EvaluateAllOptionLists(context);
}

LONG_PTR WINAPI SheetOfPagesTest::RecordResult(HANDLE sheet, UINT function, LPARAM page, LPARAM result) {
    auto* test = static_cast<SheetOfPagesTest*>(sheet);
    if (function == CPSFUNC_SET_RESULT) test->results.push_back({page, result});
    return 1;
}

INT_PTR SheetOfPagesTest::RunSheet(const std::vector<SheetPageDef>& pages, int start,
                                   std::function<void(HWND sheet)> script) {
    std::vector<PROPSHEETPAGEW> records(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        PROPSHEETPAGEW& p = records[i];
        p.dwSize = sizeof p;
        p.dwFlags = PSP_HASHELP;
        p.hInstance = GetModuleHandleW(nullptr);
        p.pszTemplate = MAKEINTRESOURCEW(pages[i].templateId);
        p.pfnDlgProc = pages[i].procedure;
        p.lParam = reinterpret_cast<LPARAM>(&context);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = u"QR-586 Sheet";
    header.nPages = UINT(records.size());
    header.nStartPage = UINT(start);
    header.ppsp = records.data();
    w32test::PushUserScript(std::move(script));
    return PropertySheetW(&header);
}

bool SheetOfPagesTest::SheetChanged(HWND sheet) {
    return IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != 0;
}

RECT SheetOfPagesTest::ControlRect(HWND page, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    ScreenToClient(page, &topLeft);
    ScreenToClient(page, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

LRESULT SheetOfPagesTest::DrawItem(HWND page, int id) {
    HWND control = GetDlgItem(page, id);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = UINT(id);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = control;
    item.hDC = GetDC(control);
    GetClientRect(control, &item.rcItem);
    const LRESULT result = SendMessageW(page, WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&item));
    ReleaseDC(control, item.hDC);
    return result;
}

void SheetOfPagesTest::PressF1(HWND page, int id) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = GetDlgItem(page, id);
    SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace uitest
