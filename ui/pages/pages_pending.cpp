// Placeholders for the page procedures of the property pages, which are not
// in this tree yet. Each is weak: the page's own procedure wins. A
// placeholder page is empty: it keeps its sheet's context in its block and,
// when applied, reports the sheet's result as OK, as every page does, so the
// sheet writes back exactly the settings it was opened with.
#include "settings/ui_context.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/pages.h"

#define PENDING __attribute__((weak))

namespace {

struct EMPTY_PAGE_BLOCK {
    UI_CONTEXT* context;
};

INT_PTR EmptyPage(HWND page, UINT message, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        auto* block = static_cast<EMPTY_PAGE_BLOCK*>(AllocDialogBlock(page, sizeof(EMPTY_PAGE_BLOCK)));
        if (block && psp) block->context = *reinterpret_cast<UI_CONTEXT**>(psp->lParam);
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* block = static_cast<EMPTY_PAGE_BLOCK*>(GetDialogBlock(page));
        if (!block || !block->context) return FALSE;
        if (reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY) return FALSE;
        UI_CONTEXT* context = block->context;
        if (auto callback = reinterpret_cast<PFNCOMPROPSHEET>(context->pfnAddPropertyPage))
            callback(reinterpret_cast<HANDLE>(context->lAddPropertyPageData), CPSFUNC_SET_RESULT,
                     context->lAddPropertyPageResult, CPSUI_OK);
        SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
    }
    case WM_DESTROY:
        FreeDialogBlock(page);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

PENDING INT_PTR FaxPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    return EmptyPage(page, message, lParam);
}
