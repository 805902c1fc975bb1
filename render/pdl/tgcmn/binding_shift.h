// The page origin of the current page and the side of the sheet it lands on:
// a binding margin moves the printed image away from the bound edge, which on
// a back side is mirrored by the flip of the duplex binding. Lengths are in
// 0.01 mm.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Binding edges.
enum : int {
    BIND_EDGE_NONE = 0,
    BIND_EDGE_LEFT = 1,
    BIND_EDGE_RIGHT = 2,
    BIND_EDGE_TOP = 3,
    BIND_EDGE_BOTTOM = 4,
};

struct BINDING_SHIFT {
    int edge;      // BIND_EDGE_*
    LONG shift;    // along the binding direction
    int centred;   // 1 when the scaled image is centred (lpMarginMode 2)
    LONG centring; // offset across the binding direction
};

// The origin of the current page: the left and top of OutputPrintArea (for a
// user paper the left and top margins of the margin record for key 7), moved
// by the binding shift of the printed-page number when a binding margin is on.
POINTL GetPageOrigin(PDEV* pdev);

// The binding shift of printed page `page`.
BINDING_SHIFT ComputeBindingShift(PDEV* pdev, LONG page);

// 0 when page `page` lands on a front side, 1 on a back side; *binding gets
// the duplex binding that mirrors a back side (2 long edge, 3 short edge).
int ShiftSideOfPage(PDEV* pdev, LONG page, int* binding);
