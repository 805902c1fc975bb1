// N-up and booklet imposition of the device layer: several logical pages on
// one sheet (2, 4, 6, 9 or 16), the two pages of a booklet sheet side, and
// zoomed single pages. Once per document a grid of cells and one drawing
// scale are computed into the layout area of the PDEV head; each page is then
// drawn at that scale, shifted to its cell, and the drawing writers map every
// device coordinate v to v * scale / 10000 + cell offset.
#pragma once

#include <w32/windows.h>

#include "settings/drv_devmode.h"

struct PDEV;

// The layout area of the PDEV head (1,728 bytes at 4188). It is part of the
// job settings block and of the fax cover-page state, so its layout is fixed.
// Rectangles are left, top, right, bottom in device pixels.
#pragma pack(push, 1)
struct NUP_LAYOUT {
    DWORD fixed; // 1 once computed with a page started
    LONG scale;  // 1/10,000
    BYTE layout; // lpLayout at the time of computation
    BYTE unused9;
    SHORT sheetOrientation; // dmOrientation of PublicMirror (after the turn)
    BYTE sheetState0;       // byte 0 of bSheetState
    BYTE sheetState2;       // byte 2 of bSheetState
    SHORT areaWidth;        // width of OutputPrintAreaDots
    SHORT areaHeight;       // height of OutputPrintAreaDots
    BYTE unused18[2];
    RECTL cells[16];            // the cells on the sheet, row by row
    RECTL placements[16];       // the scaled printable area of the page in each cell
    BYTE extra[DRV_EXTRA_SIZE]; // DRV_EXTRA at the time of computation
};
#pragma pack(pop)

static_assert(sizeof(NUP_LAYOUT) == 1728);
#define NUP_LAYOUT_AT(field, offset) static_assert(offsetof(NUP_LAYOUT, field) == (offset), #field)
NUP_LAYOUT_AT(fixed, 0);
NUP_LAYOUT_AT(scale, 4);
NUP_LAYOUT_AT(layout, 8);
NUP_LAYOUT_AT(sheetOrientation, 10);
NUP_LAYOUT_AT(sheetState0, 12);
NUP_LAYOUT_AT(sheetState2, 13);
NUP_LAYOUT_AT(areaWidth, 14);
NUP_LAYOUT_AT(areaHeight, 16);
NUP_LAYOUT_AT(cells, 20);
NUP_LAYOUT_AT(placements, 276);
NUP_LAYOUT_AT(extra, 532);
#undef NUP_LAYOUT_AT

constexpr int NUP_MAX_CELLS = 16;

// The layout area of a PDEV as a value, and back (byte copies: the area may
// lie at any address).
NUP_LAYOUT ReadNupLayout(const PDEV* pdev);
void WriteNupLayout(PDEV* pdev, const NUP_LAYOUT& layout);

// One row of the layout table: lpLayout, logical pages per sheet, the grid
// (columns x rows) for a portrait logical page, and whether the sheet is
// turned against the logical page. A landscape logical page uses the grid
// with columns and rows exchanged. The table ends with a row of layout 0.
struct NUP_GRID_ROW {
    BYTE layout;
    BYTE pages;
    BYTE columns;
    BYTE rows;
    BYTE turned;
};
extern const NUP_GRID_ROW g_NupGrids[];

// The page-order tables of lpOrder 4, 5 and 6 (lpOrder 3 is row by row):
// for a grid of cells (columns x rows), the cell of each position on the
// sheet, cells numbered row by row from the top left. Ends with a row of 0
// cells.
struct NUP_ORDER_ROW {
    BYTE cells;
    BYTE columns;
    BYTE order[3][NUP_MAX_CELLS]; // lpOrder 4, 5, 6
};
extern const NUP_ORDER_ROW g_NupOrders[];

// Logical pages on one sheet for lpLayout: 1 for 1 and 2; 2 for 3, 8 and 9;
// 4 for 4 and 10 to 13; 6 for 5; 9 for 6; 16 for 7; 0 (no limit) otherwise.
int PagesPerSheet(BYTE layout);

// FlipOrientationForNup turns an orientation for the layouts whose sheet is
// turned (3, 5, 8 and 9: 2 becomes 1, anything else 2) and leaves it for the
// others. Page n begins a sheet when n mod PagesPerSheet is 1 and ends it when
// that is 0; a layout of one page per sheet (or without a limit) begins and
// ends a sheet with every page.
SHORT FlipOrientationForNup(SHORT orientation, BYTE layout);
int IsFirstCellOfSheet(DWORD pageCounter, BYTE layout);
int IsLastCellOfSheet(DWORD pageCounter, BYTE layout);

// The cell (0 to 15) of page n (1-based) for a layout and page order; the
// stored sheet orientation picks the 3 x 2 (2) or 2 x 3 grid of 6-up. The
// two-page layouts (3, 8, 9) put page 1 in the left cell for order 1 and in
// the right cell for any other order. The grids of four pages and more
// (layouts 4, 10, 5, 6, 7) offer the orders 3 (row by row) to 6 and print any
// other order as 3. Other layouts give cell 0.
int GetNupCellPosition(DWORD pageCounter, BYTE layout, BYTE order, SHORT sheetOrientation);

// Fills the layout area from the job DEVMODE and returns the layout scale in
// 1/10,000. Once computed with a page started the layout is fixed and later
// calls return the stored scale (zoom without N-up is computed every time).
LONG ComputeNupLayout(PDEV* pdev);

// A reset of the PDEV: the new PDEV takes the old layout area. Once a page
// has been printed, a job without N-up stays without it (a zoom is computed
// again, on another paper as the page fitted to the sheet), and an N-up job
// keeps its sheet (layout, paper, resolution, copies) and fits the new
// logical page into the old cells.
void CarryNupLayout(PDEV* newPdev, PDEV* oldPdev);

// The frame and divider lines of the current sheet, drawn black at full
// scale once the layout is fixed: lpBorder 1 draws the outer frame (unless
// the stored sheet state is 5) and the dividers, other non-zero values the
// dividers only, 0 nothing; a fitted single page (layout 2) has no dividers.
void DrawNupFrameLines(SURFOBJ* pso, PDEV* pdev);
