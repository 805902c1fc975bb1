// TEMPORARY placeholders for routines that the device and graphics layers
// call and whose owners (the N-up and booklet imposition, the private escape
// protocol) are not in this tree yet. Each does the plain part of its job
// and otherwise nothing; they are weak, so the owner's real definition
// replaces each at link time (the driver library links the whole rendering
// core). Delete this file once every one of them is defined.
#include <cstring>

#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/device_layer.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"

#define PENDING __attribute__((weak))

PENDING SHORT FlipOrientationForNup(SHORT orientation, BYTE layout) {
    if (layout == 3 || layout == 5 || layout == 8 || layout == 9) return orientation == 2 ? 1 : 2;
    return orientation;
}

PENDING int IsFirstCellOfSheet(DWORD pageCounter, BYTE layout) {
    int pages = PagesPerSheet(layout);
    return pages <= 1 || pageCounter % static_cast<DWORD>(pages) == 1 ? 1 : 0;
}

PENDING int IsLastCellOfSheet(DWORD pageCounter, BYTE layout) {
    int pages = PagesPerSheet(layout);
    return pages <= 1 || pageCounter % static_cast<DWORD>(pages) == 0 ? 1 : 0;
}

// Placeholder: every page in the first cell.
PENDING int GetNupCellPosition(DWORD, BYTE, BYTE, SHORT) {
    return 0;
}

// Placeholder: no layout is computed; pages are drawn at full scale.
PENDING LONG ComputeNupLayout(PDEV*) {
    return 10000;
}

PENDING void CarryNupLayout(PDEV* newPdev, PDEV* oldPdev) {
    memcpy(newPdev->layoutArea, oldPdev->layoutArea, sizeof newPdev->layoutArea);
}

// Placeholder: no frame lines.
PENDING void DrawNupFrameLines(SURFOBJ*, PDEV*) {}

// Placeholder of the escape entry: the private escapes are not handled; the
// standard ones go to the page-language layer.
PENDING ULONG GfxEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    if (escape == QUERYESCSUPPORT || IsPathEscape(static_cast<int>(escape)))
        return PdlStandardEscape(pso, escape, inSize, in, outSize, out);
    return 0;
}
