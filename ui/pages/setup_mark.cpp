// The Setup page's mark routine: the constraint engine (through
// MarkControlChanged) and the page name a changed control, and the bits of
// the controls it concerns are refreshed at once.
#include "settings/ui_context.h"
#include "ui/pages/setup_page.h"

namespace {

struct MARK_ROW {
    WORD first, last; // the controls
    DWORD bits;
    DWORD thenBits; // a second refresh after the first; 0 for none
};

// clang-format off
constexpr MARK_ROW kMarks[] = {
    {103, 103, kSetupMaskCopies, 0},
    {106, 107, kSetupMaskOrientation, 0},
    {111, 111, kSetupMaskDocumentSize, 0},
    {114, 114, kSetupMaskOutputPaper, 0},
    {116, 116, kSetupMaskZoom, 0},
    {120, 120, kSetupMaskPaperTray, 0},
    {122, 122, kSetupMaskMediaType, 0},
    {123, 123, kSetupMaskLayoutSwitch, 0},
    // The N-up check box first, then the pages-per-sheet combo.
    {124, 124, kSetupMaskNup, kSetupMaskNup | kSetupMaskLayout},
    {125, 125, kSetupMaskNup | kSetupMaskLayout, 0},
    {127, 127, kSetupMaskNup | kSetupMaskOrder, 0},
    // The border, then the staple controls it may have changed.
    {129, 129, kSetupMaskNup | kSetupMaskBorder, kSetupMaskStaple},
    {130, 131, kSetupMaskStaple, 0},
    {132, 133, kSetupMaskDuplex, 0},
    {134, 135, kSetupMaskBooklet2, 0},
    {136, 137, kSetupMaskPunch, 0},
    {139, 139, kSetupMaskOutputTray, 0},
    {141, 141, kSetupMaskOutputOrder, 0},
    {142, 142, kSetupMaskSort, 0},
    {143, 143, kSetupMaskGroup, 0},
    {144, 144, kSetupMaskConfidential, 0},
    {155, 156, kSetupMaskBindMargin, 0},
    {157, 157, kSetupMaskBlankPages, 0},
    {159, 160, kSetupMaskBooklet1, 0},
    {161, 162, kSetupMaskCentreFinish, 0},
    {163, 164, kSetupMaskView, 0},
    {172, 172, kSetupMaskOutputMethod, 0},
};
// clang-format on

} // namespace

LONG SetupPageMarkChanged(HWND page, WORD control, SHORT) {
    SETUP_PAGE_BLOCK* block = GetSetupPageBlock(page);
    if (block == nullptr || block->context == nullptr) return 0;
    DWORD& mask = block->context->UpdateMask[kMaskSetupPage];
    mask = 0;
    for (const MARK_ROW& row : kMarks) {
        if (control < row.first || control > row.last) continue;
        mask |= row.bits;
        RefreshSetupPage(page, nullptr);
        if (row.thenBits != 0) {
            mask |= row.thenBits;
            RefreshSetupPage(page, nullptr);
        }
        break;
    }
    return 1;
}
