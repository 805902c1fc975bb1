// TEMPORARY placeholders for routines that the device and graphics layers
// call and whose owners are not in this tree yet: the N-up and booklet
// imposition (page layout, cell placement, frame lines, layout carried over
// a reset). Each does the plain part of its job and otherwise nothing; they
// are weak, so the owner's real definition replaces each at link time (the
// driver library links the whole rendering core). Delete this file once every
// one of them is defined.
#include <cstring>

#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/device_layer.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"

#define PENDING __attribute__((weak))

// N-up imposition, cell placement: every page in the first cell.
PENDING int GetNupCellPosition(DWORD, BYTE, BYTE, SHORT) {
    return 0;
}

// N-up imposition, layout of the sheet's cells and the drawing scale: no
// layout is computed; pages are drawn at full scale.
PENDING LONG ComputeNupLayout(PDEV*) {
    return 10000;
}

// N-up imposition, the layout kept across a device-context reset: the old
// layout area is copied and nothing is recomputed.
PENDING void CarryNupLayout(PDEV* newPdev, PDEV* oldPdev) {
    memcpy(newPdev->layoutArea, oldPdev->layoutArea, sizeof newPdev->layoutArea);
}

// N-up imposition, frame and divider lines of a sheet: none are drawn.
PENDING void DrawNupFrameLines(SURFOBJ*, PDEV*) {}
