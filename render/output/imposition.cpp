/*
 * Works out where each logical page lands on a sheet and at what scale. Two constant tables turn a
 * layout code into a grid and a page order into cell numbers. ComputeNupLayout combines the grid
 * with the DEVMODE, stores the result in the layout area of the PDEV and marks it fixed once a
 * page has started. CarryNupLayout takes that area over to a replacement PDEV, and
 * DrawNupFrameLines draws from it. The area is handled as a local copy, so a change counts only
 * after WriteNupLayout.
 */
#include "render/output/imposition.h"

#include <cstdint>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/device_layer.h"

// The turned rows are those whose columns and rows differ. A new row must stay within
// NUP_MAX_CELLS, because ComputeNupLayout indexes the stored arrays by the grid.
const NUP_GRID_ROW g_NupGrids[] = {
    {1, 1, 1, 1, 0},  {2, 1, 1, 1, 0},  {3, 2, 2, 1, 1},  {4, 4, 2, 2, 0}, {5, 6, 3, 2, 1},
    {6, 9, 3, 3, 0},  {7, 16, 4, 4, 0}, {8, 2, 2, 1, 1},  {9, 2, 2, 1, 1}, {10, 4, 2, 2, 0},
    {11, 4, 2, 2, 0}, {12, 4, 2, 2, 0}, {13, 4, 2, 2, 0}, {0, 0, 0, 0, 0},
};

// The index is the position on the sheet, the value is the cell. In the 4-cell row, order 5 is {0,
// 2, 1, 3}: the second page goes to cell 2, below the first, so the sheet fills column by column.
const NUP_ORDER_ROW g_NupOrders[] = {
    {4, 2, {{1, 0, 3, 2}, {0, 2, 1, 3}, {1, 3, 0, 2}}},
    {6, 3, {{2, 1, 0, 5, 4, 3}, {0, 3, 1, 4, 2, 5}, {2, 5, 1, 4, 0, 3}}},
    {6, 2, {{1, 0, 3, 2, 5, 4}, {0, 2, 4, 1, 3, 5}, {1, 3, 5, 0, 2, 4}}},
    {9, 3, {{2, 1, 0, 5, 4, 3, 8, 7, 6}, {0, 3, 6, 1, 4, 7, 2, 5, 8}, {2, 5, 8, 1, 4, 7, 0, 3, 6}}},
    {16,
     4,
     {{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12},
      {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15},
      {3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12}}},
    {0, 0, {}},
};

namespace {

constexpr LONG kFullScale = 10000;
constexpr SHORT kLandscape = 2;
constexpr SHORT kUserPaper = 256;

const NUP_GRID_ROW* FindGrid(BYTE layout) {
    // The closing row stops the search, so layout code 0 can never be found.
    for (const NUP_GRID_ROW* row = g_NupGrids; row->layout != 0; ++row)
        if (row->layout == layout) return row;
    return nullptr;
}

struct Grid {
    DWORD columns = 1;
    DWORD rows = 1;
};

// The grid of a layout for a logical page; 1 x 1 for a code without a row.
Grid GridOf(BYTE layout, bool landscapePage) {
    const NUP_GRID_ROW* row = FindGrid(layout);
    if (!row) return {};
    // Layout 5 gives 3 x 2 for a portrait page and 2 x 3 for a landscape one.
    return landscapePage ? Grid{row->rows, row->columns} : Grid{row->columns, row->rows};
}

bool IsTurned(BYTE layout) {
    const NUP_GRID_ROW* row = FindGrid(layout);
    return row && row->turned;
}

// The logical page's orientation behind a stored sheet orientation.
bool LandscapePageOfSheet(BYTE layout, SHORT sheetOrientation) {
    // Undoes the turn: with layout 5 a stored orientation of 2 means a portrait logical page,
    // hence the 3 x 2 grid.
    return IsTurned(layout) ? sheetOrientation != kLandscape : sheetOrientation == kLandscape;
}

// The cell of position p on the sheet from the order table of a grid.
int OrderedCell(DWORD position, BYTE cells, BYTE columns, BYTE order) {
    // Cells alone do not identify a row, since 6-up has both a 3-column and a 2-column table. The
    // order must be 4 to 6 here, or order - 4 leaves the array; GridCell checks that first.
    for (const NUP_ORDER_ROW* row = g_NupOrders; row->cells != 0; ++row)
        if (row->cells == cells && row->columns == columns) return row->order[order - 4][position % cells];
    return 0;
}

// The cell of position p on a grid of four cells or more. Such a grid offers
// the orders 3 (row by row) to 6 (the tables); any other order is printed as
// 3, the order the property sheet moves it to when the layout is chosen.
int GridCell(DWORD position, BYTE cells, BYTE columns, BYTE order) {
    if (order < 4 || order > 6) return static_cast<int>(position % cells);
    return OrderedCell(position, cells, columns, order);
}

struct Rect4 {
    LONG left, top, right, bottom;
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};

struct Size2 {
    LONG width, height;
};

// A rectangle or size field of the DEVMODE, by its offset: the fields lie at
// odd addresses and are copied, never referenced.
template <typename T> T ReadField(const DRV_DEVMODE& dm, size_t offset) {
    T value;
    memcpy(&value, reinterpret_cast<const BYTE*>(&dm) + offset, sizeof value);
    return value;
}
#define READ_RECT(dm, field) ReadField<Rect4>(dm, offsetof(DRV_DEVMODE, field))
#define READ_SIZE(dm, field) ReadField<Size2>(dm, offsetof(DRV_DEVMODE, field))

// The scale that fits a page into a cell: the smaller of the two ratios, in
// unsigned arithmetic; a page without a size is drawn at full scale.
DWORD FitScale(DWORD cellWidth, DWORD cellHeight, DWORD pageWidth, DWORD pageHeight) {
    // Both ratios divide by the page size, so zero must be caught first. A 2400 x 3300 cell and a
    // 4800 x 6000 page give 5000 and 5500, and the smaller, 5000, keeps the whole page inside. The
    // products fit a DWORD for cell sides up to 429,496 dots.
    if (pageWidth == 0 || pageHeight == 0) return kFullScale;
    const DWORD sx = cellWidth * 10000u / pageWidth;
    const DWORD sy = cellHeight * 10000u / pageHeight;
    return sx < sy ? sx : sy;
}

LONG Scaled(LONG value, DWORD scale) {
    // The product is formed in 64 bits because a dot count times the scale can pass the range of a
    // LONG; the fraction is cut off.
    return static_cast<LONG>(static_cast<int64_t>(value) * scale / kFullScale);
}

// The offset that centres the scaled page in its cell, past the scaled
// printable margin; 0 at full scale. Taken as a 16-bit unsigned value.
LONG CentreOffset(LONG printableStart, DWORD cellSize, LONG pageSize, DWORD scale) {
    if (scale == static_cast<DWORD>(kFullScale)) return 0;
    // With a margin of 100, a cell of 2400 and a page of 4000 at scale 5000, this gives 50 + (2400
    // - 2000) / 2 = 250.
    const int64_t offset =
        Scaled(printableStart, scale) + (static_cast<int64_t>(cellSize) - Scaled(pageSize, scale)) / 2;
    return static_cast<WORD>(offset);
}

} // namespace

NUP_LAYOUT ReadNupLayout(const PDEV* pdev) {
    NUP_LAYOUT layout;
    memcpy(&layout, pdev->layoutArea, sizeof layout);
    return layout;
}

void WriteNupLayout(PDEV* pdev, const NUP_LAYOUT& layout) {
    memcpy(pdev->layoutArea, &layout, sizeof layout);
}

int PagesPerSheet(BYTE layout) {
    const NUP_GRID_ROW* row = FindGrid(layout);
    return row ? row->pages : 0;
}

SHORT FlipOrientationForNup(SHORT orientation, BYTE layout) {
    if (!IsTurned(layout)) return orientation;
    return orientation == kLandscape ? 1 : kLandscape;
}

int IsFirstCellOfSheet(DWORD pageCounter, BYTE layout) {
    const int pages = PagesPerSheet(layout);
    // The test for one page or fewer comes first: it keeps a count of 0 out of the modulo, and n %
    // 1 would never be 1. With 4-up, pages 1, 5 and 9 begin a sheet.
    return pages <= 1 || pageCounter % static_cast<DWORD>(pages) == 1 ? 1 : 0;
}

int IsLastCellOfSheet(DWORD pageCounter, BYTE layout) {
    const int pages = PagesPerSheet(layout);
    return pages <= 1 || pageCounter % static_cast<DWORD>(pages) == 0 ? 1 : 0;
}

int GetNupCellPosition(DWORD pageCounter, BYTE layout, BYTE order, SHORT sheetOrientation) {
    // Zero-based position for the tables. The counter has to start at 1, as 0 would wrap to the
    // largest DWORD.
    const DWORD p = pageCounter - 1;
    switch (layout) {
    case 3:
    case 8:
    case 9:
        return order == 1 ? static_cast<int>(p % 2) : static_cast<int>(pageCounter % 2);
    case 4:
    case 10:
        return GridCell(p, 4, 2, order);
    case 5:
        return GridCell(p, 6, sheetOrientation == kLandscape ? 3 : 2, order);
    case 6:
        return GridCell(p, 9, 3, order);
    case 7:
        return GridCell(p, 16, 4, order);
    default:
        return 0;
    }
}

LONG ComputeNupLayout(PDEV* pdev) {
    NUP_LAYOUT a = ReadNupLayout(pdev);
    const DRV_DEVMODE& dm = pdev->devmode;
    const bool pageStarted = (pdev->flags & PDEV_PAGE_STARTED) != 0;
    const Rect4 area = READ_RECT(dm, OutputPrintAreaDots);
    const LONG areaWidth = area.Width(), areaHeight = area.Height();
    const BYTE layout = dm.lpLayout;

    // Zoom of a single page: the page at the zoom, from the sheet's corner.
    if (dm.ZoomCheck == 1 && layout != 2) {
        const Size2 output = READ_SIZE(dm, OutputSizeDots);
        a.placements[0] = RECTL{0, 0, areaWidth, areaHeight};
        a.cells[0] = RECTL{0, 0, output.width, output.height};
        // Converts to 1/10,000: a Zoom of 150 becomes 15000.
        a.scale = static_cast<LONG>(dm.Zoom) * 100;
        if (pageStarted) a.fixed = 1;
        WriteNupLayout(pdev, a);
        return a.scale;
    }
    // Until a page has started, fixed stays 0 and each call calculates afresh from the current
    // DEVMODE.
    if (a.fixed) return a.scale;

    const bool landscape = pdev->pageOrientation == kLandscape;
    const Grid grid = GridOf(layout, landscape);
    // True when the sheet lies landscape. A portrait page in layout 3 turns the sheet, so an area
    // of 4800 x 6800 is used as 6800 x 4800 and split into two cells of 3400 x 4800.
    const bool exchange = IsTurned(layout) ? !landscape : landscape;
    const DWORD sheetWidth = static_cast<DWORD>(exchange ? areaHeight : areaWidth);
    const DWORD sheetHeight = static_cast<DWORD>(exchange ? areaWidth : areaHeight);
    const DWORD cellWidth = sheetWidth / grid.columns, cellHeight = sheetHeight / grid.rows;

    Size2 page = READ_SIZE(dm, PaperSizeDots);
    if (landscape) page = Size2{page.height, page.width};
    const DWORD scale =
        FitScale(cellWidth, cellHeight, static_cast<DWORD>(page.width), static_cast<DWORD>(page.height));
    const Rect4 printable = READ_RECT(dm, PaperPrintAreaDots);
    const LONG ox = CentreOffset(printable.left, cellWidth, page.width, scale);
    const LONG oy = CentreOffset(printable.top, cellHeight, page.height, scale);
    const LONG placedWidth = Scaled(printable.Width(), scale),
               placedHeight = Scaled(printable.Height(), scale);

    // Clears what an earlier calculation with a larger grid may have left beyond the cells filled
    // below.
    memset(a.cells, 0, sizeof a.cells);
    memset(a.placements, 0, sizeof a.placements);
    for (DWORD r = 0; r < grid.rows; ++r) {
        for (DWORD c = 0; c < grid.columns; ++c) {
            // Row-by-row numbering, the same that GetNupCellPosition returns; both must change
            // together.
            const DWORD i = r * grid.columns + c;
            const LONG x = static_cast<LONG>(c * cellWidth), y = static_cast<LONG>(r * cellHeight);
            a.cells[i] = RECTL{x, y, x + static_cast<LONG>(cellWidth), y + static_cast<LONG>(cellHeight)};
            a.placements[i] = RECTL{ox + x, oy + y, ox + x + placedWidth, oy + y + placedHeight};
        }
    }

    a.scale = static_cast<LONG>(scale);
    if (pageStarted) a.fixed = 1;
    // From here the settings are recorded with the cells, so that CarryNupLayout and
    // DrawNupFrameLines can work from the sheet as it was calculated, even if the DEVMODE has
    // changed since.
    a.layout = layout;
    a.sheetOrientation = dm.PublicMirror.dmOrientation;
    a.sheetState0 = dm.bSheetState[0];
    a.sheetState2 = dm.bSheetState[2];
    a.areaWidth = static_cast<SHORT>(areaWidth);
    a.areaHeight = static_cast<SHORT>(areaHeight);
    memcpy(a.extra, reinterpret_cast<const BYTE*>(&dm) + DRV_EXTRA_OFFSET, sizeof a.extra);
    WriteNupLayout(pdev, a);
    return a.scale;
}

void CarryNupLayout(PDEV* newPdev, PDEV* oldPdev) {
    NUP_LAYOUT a = ReadNupLayout(oldPdev);
    WriteNupLayout(newPdev, a);
    // Before the first page there is no sheet to preserve, so the new DEVMODE is left as it is.
    if (oldPdev->pageCounter == 0) return;

    DRV_DEVMODE& to = newPdev->devmode;
    const DRV_DEVMODE& from = oldPdev->devmode;
    const BYTE oldLayout = from.lpLayout;

    if (oldLayout == 1 || oldLayout == 2) {
        // No N-up so far: none begins in the middle of the job.
        if (to.lpLayout != 1 && to.lpLayout != 2) to.PublicMirror.dmOrientation = newPdev->pageOrientation;
        if (to.ZoomCheck == 1) {
            const SHORT paper = to.PublicMirror.dmPaperSize;
            bool same = paper == from.PublicMirror.dmPaperSize &&
                        to.PublicMirror.dmOrientation == from.PublicMirror.dmOrientation;
            // Custom sizes share one paper code, so equal codes prove nothing there and the
            // dimensions are compared too.
            if (same && paper == kUserPaper)
                same = to.PublicMirror.dmPaperLength == from.PublicMirror.dmPaperLength &&
                       to.PublicMirror.dmPaperWidth == from.PublicMirror.dmPaperWidth;
            // The layout chosen here steers ComputeNupLayout: 1 takes its zoom branch, 2 skips
            // that branch and fits the page.
            to.lpLayout = same ? 1 : 2; // else the page is fitted onto the sheet
            to.Layout_Check = 0;
            // Without clearing fixed, ComputeNupLayout would return the old scale for layout 2.
            // The area must be written back before the call, which reads it again.
            a.fixed = 0;
            WriteNupLayout(newPdev, a);
            ComputeNupLayout(newPdev);
        } else {
            to.Layout_Check = 0;
            to.lpLayout = 1;
            a.scale = kFullScale;
            WriteNupLayout(newPdev, a);
        }
        return;
    }

    // N-up: the job keeps its sheet; the new logical page is fitted into the
    // stored cells.
    const SHORT oldQuality = from.PublicMirror.dmPrintQuality;
    const SHORT newQuality = to.PublicMirror.dmPrintQuality;
    LONG ratio = 100;
    // Must be taken before the new quality is overwritten below. Going from 600 to 1200 gives 50,
    // which halves the scale at the end.
    if (oldQuality != newQuality && newQuality != 0) ratio = static_cast<LONG>(oldQuality) * 100 / newQuality;
    to.PublicMirror.dmPrintQuality = oldQuality;
    to.PublicMirror.dmYResolution = from.PublicMirror.dmYResolution;
    to.PublicMirror.dmPaperSize = from.PublicMirror.dmPaperSize;
    to.PublicMirror.dmCopies = from.PublicMirror.dmCopies;
    to.lpOutputPaper = from.lpOutputPaper;
    to.lpLayout = oldLayout;
    memcpy(to.bSheetState, from.bSheetState, sizeof to.bSheetState);
    if (oldLayout != 2) to.PublicMirror.dmOrientation = a.sheetOrientation;

    // The grid comes from the stored sheet, not from the new page, whose orientation only
    // exchanges its own width and height below.
    const Grid grid = GridOf(a.layout, LandscapePageOfSheet(a.layout, a.sheetOrientation));
    // Cells are all the same size, so the first one stands for the rest.
    const RECTL cell = a.cells[0];
    const DWORD cellWidth = static_cast<DWORD>(cell.right - cell.left);
    const DWORD cellHeight = static_cast<DWORD>(cell.bottom - cell.top);
    Size2 page = READ_SIZE(to, PaperSizeDots);
    if (newPdev->pageOrientation == kLandscape) page = Size2{page.height, page.width};
    const DWORD scale =
        FitScale(cellWidth, cellHeight, static_cast<DWORD>(page.width), static_cast<DWORD>(page.height));
    const Rect4 printable = READ_RECT(to, PaperPrintAreaDots);
    const LONG ox = CentreOffset(printable.left, cellWidth, page.width, scale);
    const LONG oy = CentreOffset(printable.top, cellHeight, page.height, scale);
    const LONG placedWidth = Scaled(page.width, scale), placedHeight = Scaled(page.height, scale);
    // Only the placements are renewed; the stored cells stay as the sheet was begun.
    for (DWORD r = 0; r < grid.rows; ++r) {
        for (DWORD c = 0; c < grid.columns; ++c) {
            const LONG x = ox + static_cast<LONG>(c * cellWidth), y = oy + static_cast<LONG>(r * cellHeight);
            a.placements[r * grid.columns + c] = RECTL{x, y, x + placedWidth, y + placedHeight};
        }
    }
    a.scale = static_cast<LONG>(static_cast<int64_t>(scale) * ratio / 100);
    WriteNupLayout(newPdev, a);
}

void DrawNupFrameLines(SURFOBJ* pso, PDEV* pdev) {
    const NUP_LAYOUT a = ReadNupLayout(pdev);
    // Until the layout is fixed, the stored sheet measures may still change, so nothing is drawn.
    if (!a.fixed || a.layout == 1 || !pso) return;
    const SHORT border = pdev->devmode.lpBorder;
    const bool turnedSheet = a.sheetOrientation == kLandscape;
    const LONG width = turnedSheet ? a.areaHeight : a.areaWidth;
    const LONG height = turnedSheet ? a.areaWidth : a.areaHeight;

    const LONG scale = pdev->scale;
    // The lines are given in sheet coordinates and must not shrink with the page. The saved scale
    // is put back at the end, so no return may be added in between.
    pdev->scale = kFullScale;
    if (border == 1 && a.sheetState2 != 5) {
        const RECTL frame[] = {{0, 0, width, 1},
                               {0, 0, 1, height},
                               {0, height - 1, width, height},
                               {width - 1, 0, width, height}};
        for (const RECTL& line : frame)
            DrawRectOnSurface(pdev, pso, line);
    }
    if (border != 0 && a.layout != 2) {
        const Grid grid = GridOf(a.layout, LandscapePageOfSheet(a.layout, a.sheetOrientation));
        // The same truncating division as for the cells keeps dividers on cell edges: a width of
        // 6800 in 4 columns gives lines at 1700, 3400 and 5100.
        const LONG columnWidth = width / static_cast<LONG>(grid.columns);
        const LONG rowHeight = height / static_cast<LONG>(grid.rows);
        for (LONG k = 1; k < static_cast<LONG>(grid.columns); ++k) {
            const LONG x = k * columnWidth;
            DrawRectOnSurface(pdev, pso, RECTL{x, 0, x + 1, height});
        }
        for (LONG k = 1; k < static_cast<LONG>(grid.rows); ++k) {
            const LONG y = k * rowHeight;
            DrawRectOnSurface(pdev, pso, RECTL{0, y, width, y + 1});
        }
    }
    pdev->scale = scale;
}
