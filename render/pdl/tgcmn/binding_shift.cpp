#include "render/pdl/tgcmn/binding_shift.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_links.h"
#include "settings/drv_devmode.h"
#include "settings/page_lists.h"

namespace {

// The margin record of the paper source whose margins a user paper takes.
constexpr SHORT kUserPaperMarginKey = 7;
// The page-list slot of the chapter start pages.
constexpr int kChapterSlot = 2;

// The binding edge of a back side, by [portrait][long-edge binding][front edge].
constexpr int kBackEdge[2][2][5] = {
    // not portrait: short edge flips left and right, long edge top and bottom
    {{0, 2, 1, 3, 4}, {0, 1, 2, 4, 3}},
    // portrait: short edge flips top and bottom, long edge left and right
    {{0, 1, 2, 4, 3}, {0, 2, 1, 3, 4}},
};

bool BindingMarginOn(const DRV_DEVMODE& dm) {
    return (dm.Layout_Check2 != 0 && dm.BindMargin_Check != 0) ||
           (dm.POD_Check != 0 && dm.POD_BindMargin_Check != 0);
}

bool TwoSidedForSides(const DRV_DEVMODE& dm) {
    return (dm.Layout_Check2 == 1 &&
            (dm.Duplex_Check == 1 || dm.EngBooklet_Check == 1 || dm.Booklet_Check == 1)) ||
           (dm.POD_Check == 1 && (dm.POD_Duplex_Check == 1 || dm.POD_Booklet_Check == 1));
}

// The number of back sides left blank before page n because a chapter
// starts on a front side: over the sorted chapter pages not above n, a page
// that would land on the wrong side counts one and flips the side expected.
LONG ChapterShift(const DRV_DEVMODE& dm, LONG n) {
    PAGE_LISTS lists;
    static_assert(sizeof lists == sizeof dm.pagenumStr);
    memcpy(&lists, dm.pagenumStr, sizeof lists);
    int count = 0;
    SHORT pages[kPageSlotCapacity] = {};
    GetPageSlot(&lists, kChapterSlot, &count, pages);
    if (count < 0) count = 0;
    if (count > kPageSlotCapacity) count = kPageSlotCapacity;
    SortPageList(pages, count);
    bool frontExpected = true;
    LONG shift = 0;
    for (int i = 0; i < count && pages[i] <= n; ++i) {
        const bool even = pages[i] % 2 == 0;
        if (frontExpected == even) {
            ++shift;
            frontExpected = !frontExpected;
        }
    }
    return shift;
}

} // namespace

int ShiftSideOfPage(PDEV* pdev, LONG page, int* binding) {
    const DRV_DEVMODE& dm = pdev->devmode;
    int bind = dm.PublicMirror.dmDuplex;
    int side = 0;
    if (GetPlanSideOfPage(pdev, &side, &bind)) {
        if (binding) *binding = bind;
        return side;
    }
    if (binding) *binding = bind;
    LONG n = page;
    if (dm.POD_Check != 0 && dm.Chapter_Check != 0) n += ChapterShift(dm, n);
    if (!TwoSidedForSides(dm)) return 0;
    if (dm.POD_Check != 0 && dm.POD_OnePerSheet_Check != 0 && dm.lpPOD_OnePerSheet == 1) {
        const LONG r = ((n % 4) + 4) % 4;
        return r == 1 || r == 2 ? 0 : 1;
    }
    return n % 2 == 0 ? 1 : 0;
}

BINDING_SHIFT ComputeBindingShift(PDEV* pdev, LONG page) {
    const DRV_DEVMODE& dm = pdev->devmode;
    BINDING_SHIFT result = {};
    int binding = 0;
    const int side = ShiftSideOfPage(pdev, page, &binding);

    int o = dm.PublicMirror.dmOrientation;
    if (dm.POD_Check != 0 && dm.POD_OnePerSheet_Check != 0)
        o = o == DMORIENT_PORTRAIT ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    const bool portrait = o == DMORIENT_PORTRAIT;
    if ((dm.POD_Check != 0 && dm.POD_Booklet_Check != 0) ||
        (dm.Layout_Check2 != 0 && dm.EngBooklet_Check != 0))
        binding = DMDUP_VERTICAL;

    const int frontEdge =
        dm.lpBindMargin >= BIND_EDGE_LEFT && dm.lpBindMargin <= BIND_EDGE_BOTTOM ? dm.lpBindMargin : 0;
    if (side == 0) {
        result.shift = dm.fMargin * 100;
        result.edge = frontEdge;
    } else {
        result.shift = dm.bMargin * 100;
        result.edge = kBackEdge[portrait ? 1 : 0][binding == DMDUP_VERTICAL ? 1 : 0][frontEdge];
    }

    if (dm.lpMarginMode == 2) {
        result.centred = 1;
        const LONG hf = dm.OutputPrintArea[3] - dm.OutputPrintArea[1];
        const LONG wf = dm.OutputPrintArea[2] - dm.OutputPrintArea[0];
        const LONG hp = dm.PaperPrintArea[3] - dm.PaperPrintArea[1];
        const LONG wp = dm.PaperPrintArea[2] - dm.PaperPrintArea[0];
        const LONG freeHeight = hf - dm.Zoom * hp / 100;
        const LONG freeWidth = wf - dm.Zoom * wp / 100;
        const int e = result.edge;
        const bool acrossIsHeight = (portrait && (e == BIND_EDGE_LEFT || e == BIND_EDGE_RIGHT)) ||
                                    (!portrait && (e == BIND_EDGE_TOP || e == BIND_EDGE_BOTTOM || e == 0));
        result.centring = (acrossIsHeight ? freeHeight : freeWidth) / 2;
        if (e == BIND_EDGE_RIGHT) result.shift -= portrait ? freeWidth : freeHeight;
        if (e == BIND_EDGE_BOTTOM) result.shift -= portrait ? freeHeight : freeWidth;
    }
    return result;
}

POINTL GetPageOrigin(PDEV* pdev) {
    if (!pdev) return {0, 0};
    const DRV_DEVMODE& dm = pdev->devmode;
    POINTL origin = {dm.OutputPrintArea[0], dm.OutputPrintArea[1]};
    if (IsUserPaperCode(dm.lpOutputPaper)) {
        LONG margins[4];
        GetPrintableMargins(margins, kUserPaperMarginKey, 0);
        origin = {margins[0], margins[1]};
    }
    if (!BindingMarginOn(dm)) return origin;
    const BINDING_SHIFT s = ComputeBindingShift(pdev, GetJobState(pdev)->printedPage);
    switch (s.edge) {
    case BIND_EDGE_LEFT:
        origin.x += s.shift;
        origin.y += s.centring;
        break;
    case BIND_EDGE_RIGHT:
        origin.x -= s.shift;
        origin.y += s.centring;
        break;
    case BIND_EDGE_TOP:
        origin.y += s.shift;
        origin.x += s.centring;
        break;
    case BIND_EDGE_BOTTOM:
        origin.y -= s.shift;
        origin.x += s.centring;
        break;
    default:
        break;
    }
    return origin;
}
