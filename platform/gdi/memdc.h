// Memory device contexts and window device contexts: DCs without a driver
// whose surface is an engine bitmap over the pixels of a bitmap object. The
// drawing calls of the printer DC (figures, blits, text) take them as they
// are; the figures, which a printer DC hands to its graphics library, are
// rasterised here.
#pragma once

#include "engine/paths.h"
#include "gdi/printdc.h"

#include <functional>
#include <vector>

namespace w32::gdi {

// Frees a memory or window DC (its surface, its own bitmaps).
bool DeleteMemoryDC(PrinterDC* dc);
// Selects a bitmap into a memory DC; the previously selected bitmap, or null
// when the handle is no bitmap or the DC is no memory DC.
HGDIOBJ SelectBitmap(PrinterDC* dc, HGDIOBJ bitmap);
// Whether a bitmap is selected into a memory DC (it cannot be deleted then).
bool IsSelectedBitmap(HGDIOBJ bitmap);
// A DC that draws into the area of a bitmap (a window's pixels): its (0, 0)
// is the area's top-left corner and nothing is drawn outside the area.
HDC CreateAreaDC(HBITMAP target, const RECT& area);

// One figure of path records on a 32-bit surface: filled (pixel centres
// inside, alternate or winding rule) and stroked (one-pixel or wider lines)
// under a binary raster operation, within the clip rectangles (all of the
// surface when not clipped).
struct RasterFigure {
    std::vector<engine::PathRecord> records;
    bool fill = false;
    COLORREF fillColor = 0;
    // A pattern brush's colour at a pixel of the surface, in place of fillColor.
    std::function<COLORREF(LONG, LONG)> fillAt;
    bool stroke = false;
    COLORREF penColor = 0;
    int penWidth = 1;
    int rop2 = 13;
    bool winding = false;
    bool clipped = false;
    std::vector<RECTL> clip;
};
void Rasterize(SURFOBJ* surface, const RasterFigure& figure);

} // namespace w32::gdi
