// What the engine does with a path a driver declines: curves turned into
// lines, a wide line turned into the area it covers, and an area turned into
// the rows of pixels it covers. All of it is bounded: a curve becomes at most
// kMaxCurveSteps lines however large it is, and rows are only made within the
// rectangle the caller gives (its surface), so no coordinate a drawing call
// accepts can make the engine run out of memory.
#pragma once

#include "engine/paths.h"

#include <w32/engine.h>

#include <vector>

namespace w32::engine {

// Lines per cubic Bezier segment at most.
constexpr int kMaxCurveSteps = 256;

bool HasCurves(const std::vector<PathRecord>& records);

// The records with every Bezier run replaced by lines that stay within a
// quarter pixel of the curve (fewer for very large curves: at most
// kMaxCurveSteps lines per segment). Line records pass unchanged.
std::vector<PathRecord> FlattenRecords(const std::vector<PathRecord>& records);

// The area a line of the given width in pixels covers when it is drawn
// along the (flattened) records with round joins and round ends: closed
// subpaths, all turning the same way, to be filled with the winding rule.
// The line runs through the points themselves, which name pixel centres as
// every point a driver is handed does.
std::vector<PathRecord> WidenRecords(const std::vector<PathRecord>& flat, double width);

// The bounds of the records' points in whole pixels (the pixel of each
// point included), or false when they have no point.
bool RecordBounds(const std::vector<PathRecord>& records, RECTL* bounds);

// The pixels whose centres lie inside the (flattened) records, under the
// alternate or winding rule, as rectangles of whole rows, within limit.
// Pixel (x, y) spans x to x + 1 and y to y + 1 here: its centre lies at
// (x + 1/2, y + 1/2).
std::vector<RECTL> AreaRows(const std::vector<PathRecord>& flat, bool winding, const RECTL& limit);

} // namespace w32::engine
