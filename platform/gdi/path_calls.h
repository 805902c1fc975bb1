// The engine's path calls to a driver, and what it does when the driver
// declines one (answers FALSE, which is not an error): a path with curves is
// handed again with the curves flattened into lines; a stroke-and-fill the
// driver still declines becomes a fill and a stroke; a wide stroke still
// declined becomes the area the line covers, filled with the pen's colour
// under the winding rule; a fill still declined, and a thin stroke, become
// the rows of pixels they cover, painted through the driver's bit-block
// transfer (or the engine's on a surface the driver does not hook). An
// answer of DDI_ERROR ends the call as failed.
#pragma once

#include "engine/paths.h"
#include "gdi/printdc.h"

#include <vector>

namespace w32::gdi {

struct PathCall {
    PrinterDC* dc = nullptr;
    SURFOBJ* surface = nullptr;
    CLIPOBJ* clip = nullptr;
    XFORMOBJ* xform = nullptr;
    BRUSHOBJ* fill = nullptr; // null: not filled
    BRUSHOBJ* pen = nullptr;  // null: not stroked
    LINEATTRS* line = nullptr;
    double penWidth = 1; // in pixels, for widening
    MIX mix = 0x0D0D;
    FLONG fillMode = FP_ALTERNATEMODE;
    POINTL* brushOrigin = nullptr;
};

// Draws the records as the call asks (fill, stroke or both); false when the
// driver reported an error or nothing could draw them.
bool DrawPath(const PathCall& call, const std::vector<engine::PathRecord>& records);

} // namespace w32::gdi
