// The engine's path objects: a PATHOBJ followed by its records, and the
// transform objects of stroked paths.
#pragma once

#include <w32/engine.h>

#include <cstdint>
#include <vector>

namespace w32::engine {

// One record of a path: PD_ flags and its points (28.4 fixed point).
struct PathRecord {
    FLONG flags = 0;
    std::vector<POINTFIX> points;
};

struct Path {
    PATHOBJ po{}; // first member: PATHOBJ* == Path*
    uint32_t magic = 0;
    std::vector<PathRecord> records;
    size_t next = 0;
};

// A new path of records (PO_BEZIERS and the curve count from them), or null
// without memory. DeletePathObject frees one.
Path* NewPathObject(const std::vector<PathRecord>& records);
void DeletePathObject(Path* path);
Path* PathFromObject(PATHOBJ* po);

// The records of a polyline or polygon through pixel points: one record
// (PD_BEGINSUBPATH | PD_ENDSUBPATH, and PD_CLOSEFIGURE when closed).
std::vector<PathRecord> PolylineRecords(const std::vector<POINTL>& points, bool closed);

struct Xform {
    XFORMOBJ xo{}; // first member
    uint32_t magic = 0;
    ULONG kind = GX_IDENTITY;
    XFORML m{1, 0, 0, 1, 0, 0};
};
Xform* XformFromObject(XFORMOBJ* xo);
// A transform of the matrix (its kind from the matrix), and its end.
Xform* NewXformObject(const XFORML& m);
void DeleteXformObject(Xform* x);

} // namespace w32::engine
