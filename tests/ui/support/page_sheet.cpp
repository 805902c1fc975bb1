#include "ui/support/page_sheet.h"

#include "settings/ui_context.h"

namespace uitest {
namespace {

constexpr LPARAM kSheetHandle = 0x5EE7;
constexpr LONG kPagesHandle = 0x7A6E;

LONG_PTR WINAPI RecordResult(HANDLE sheet, UINT function, LPARAM pages, LPARAM result) {
    if (function == CPSFUNC_SET_RESULT && sheet == reinterpret_cast<HANDLE>(kSheetHandle) &&
        pages == kPagesHandle)
        PageSheetTest::Results().push_back(result);
    return 1;
}

} // namespace

std::vector<LPARAM>& PageSheetTest::Results() {
    static std::vector<LPARAM> results;
    return results;
}

void PageSheetTest::SetUp() {
    SheetContextTest::SetUp();
    Results().clear();
    context->pfnAddPropertyPage = reinterpret_cast<void*>(RecordResult);
    context->lAddPropertyPageData = kSheetHandle;
    context->lAddPropertyPageResult = kPagesHandle;
    context->bMayEdit = 1;
    context->bDocumentSheet = 1;
    slot = context;
}

INT_PTR PageSheetTest::RunPage(WORD templateId, DLGPROC procedure,
                               std::function<void(HWND sheet, HWND page)> script) {
    PROPSHEETPAGEW page{};
    page.dwSize = sizeof page;
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(templateId);
    page.pfnDlgProc = procedure;
    page.lParam = reinterpret_cast<LPARAM>(&slot);
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = page.hInstance;
    header.pszCaption = u"QR-586";
    header.nPages = 1;
    header.ppsp = &page;
    w32test::PushUserScript([script](HWND sheet) { script(sheet, w32test::SheetPage(sheet, 0)); });
    return PropertySheetW(&header);
}

bool PageSheetTest::SheetChanged(HWND sheet) {
    return IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE;
}

} // namespace uitest
