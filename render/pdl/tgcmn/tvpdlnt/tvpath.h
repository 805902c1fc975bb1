// Paths of the TVPDL writer: the bodies of DrvFillPath, DrvStrokePath and
// DrvStrokeAndFillPath, which turn the engine's path (28.4 fixed-point
// points), clip, mix and brushes into "phb"/"mta"/"ltr"/"bzr"/"phc"/"phe"
// path commands with "phf" fills and "phs" strokes; and the path writer of
// clip paths with its cache of path 3.
//
// Path numbers: 1 the drawing path, 3 the clip path.
#pragma once

#include <w32/windows.h>

struct PDEV;

constexpr LONG PATH_DRAWING = 1;
constexpr LONG PATH_CLIP = 3;

// The path bodies: 1 for success, 0 for an invalid PDEV or failed output
// (nothing written), a fill mode other than alternate or winding with a
// selected brush (the path is written but not filled), or a pen that the
// stroke-and-fill body cannot select.
BOOL FillPathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG options);
BOOL StrokePathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL StrokeAndFillPathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG options);

// Sends path as path number: path 1 subpath by subpath with merged runs
// (fillMode 1 lets tiny figures keep their one-pixel offsets when scaled
// down), any other number record by record through the path cache, so an
// unchanged clip path is not sent again. segmentsWritten (or null) is set
// to 1 when an "ltr" or "bzr" went out; it is left alone when the cache
// already holds the path. 1, except for a drawing path with a Bezier run
// that holds no whole segments, which is discarded (0), and a drawing path
// that memory ran out for, which is discarded too and fails the job (-1).
int UpdatePath(PDEV* pdev, PATHOBJ* path, LONG pathNumber, int* segmentsWritten, int fillMode);

// The cache of path 3: forgotten at the command-state resets (references
// dropped, blocks left to the pool) and released at the end of the
// document or when the printer deletes path 3.
void ForgetPathCache(PDEV* pdev);
void ClearPathCache(PDEV* pdev);

// Bezier segments: P0 and the next three points, 28.4 fixed point.
struct BEZIER_SEGMENT {
    POINTFIX p[4];
};
// Halves the segment P0..P3 (four points) at t = 1/2 with integer midpoints
// ((a + b) / 2, truncating): halves receives seven points, the first half
// P0, Q0, R0, M and the second M, R1, Q2, P3 sharing the midpoint M.
void SplitBezierPoints(const POINTFIX* segment, POINTFIX* halves);
// Both halves of a segment as segments of their own.
void SplitBezier(const BEZIER_SEGMENT& segment, BEZIER_SEGMENT* first, BEZIER_SEGMENT* second);
// True when the segment's midpoint lies more than 28/16 pixel from its chord.
bool IsBezierTooCurved(const BEZIER_SEGMENT& segment);
// Segments that "bzr" announces for count points after start: count / 3,
// plus one for every segment that is written as its two halves.
ULONG CountBezierSegments(ULONG count, POINTFIX start, const POINTFIX* points);
