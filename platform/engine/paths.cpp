// Path, path-clip and transform services of the engine.
#include "engine/paths.h"

#include "engine/clip.h"
#include "engine/live_objects.h"
#include "machine/machine.h"

#include <w32/testing/engine.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <unordered_set>

namespace w32::engine {
namespace {

// Paths and transforms are registered in the one live set below, each kind with its own tag, and a
// lookup names the tag of the kind it expects.
constexpr uint32_t kPathMagic = 0x48544150;  // "PATH"
constexpr uint32_t kXformMagic = 0x4D524F46; // "FORM"

LiveSet& LivePaths() {
    static LiveSet live;
    return live;
}

} // namespace

Path* NewPathObject(const std::vector<PathRecord>& records) {
    auto* p = new (std::nothrow) Path;
    if (!p) return nullptr;
    p->records = records;
    ULONG curves = 0;
    for (const PathRecord& r : records) {
        if (r.flags & PD_BEZIERS) p->po.fl |= PO_BEZIERS;
        // A record that begins a subpath spends its first point on the start position, so that
        // point adds no curve: four points then make three lines, or one Bezier segment at three
        // points each. The empty test keeps the unsigned size from wrapping below zero.
        size_t n = r.points.size() - ((r.flags & PD_BEGINSUBPATH) && !r.points.empty() ? 1 : 0);
        curves += ULONG((r.flags & PD_BEZIERS) ? n / 3 : n);
    }
    p->po.cCurves = curves;
    return AddLive(LivePaths(), p, kPathMagic);
}

void DeletePathObject(Path* path) {
    DeleteLive(LivePaths(), path);
}

Path* PathFromObject(PATHOBJ* po) {
    return FindLive<Path>(LivePaths(), po, kPathMagic);
}

std::vector<PathRecord> PolylineRecords(const std::vector<POINTL>& points, bool closed) {
    PathRecord r;
    // Pixels become 28.4 fixed point by the factor 16, so pixel 5 is stored as 80; a coordinate
    // has to be small enough for that product to fit a LONG. An empty list still gives one record,
    // without points.
    r.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | (closed ? PD_CLOSEFIGURE : 0);
    for (const POINTL& p : points)
        r.points.push_back(POINTFIX{p.x * 16, p.y * 16});
    return {r};
}

Xform* XformFromObject(XFORMOBJ* xo) {
    return FindLive<Xform>(LivePaths(), xo, kXformMagic);
}

Xform* NewXformObject(const XFORML& m) {
    auto* x = new Xform;
    x->m = m;
    // The tests run from the most general kind down and the first match wins: a matrix that scales
    // by 2 and also moves by 5 is GX_SCALE. The offset decides only when the diagonal is 1 and the
    // other two terms are 0.
    if (m.eM12 != 0 || m.eM21 != 0)
        x->kind = GX_GENERAL;
    else if (m.eM11 != 1 || m.eM22 != 1)
        x->kind = GX_SCALE;
    else
        x->kind = m.eDx != 0 || m.eDy != 0 ? GX_OFFSET : GX_IDENTITY;
    return AddLive(LivePaths(), x, kXformMagic);
}

void DeleteXformObject(Xform* x) {
    DeleteLive(LivePaths(), x);
}

} // namespace w32::engine

using namespace w32::engine;

W32API VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (Path* p = PathFromObject(ppo)) p->next = 0;
}

// The result says whether more records follow, not whether this call delivered one. A path of two
// records gives TRUE, then FALSE, with ppd filled both times; a call past the end gives FALSE and
// leaves ppd zeroed.
W32API BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    if (!ppd) return FALSE;
    *ppd = PATHDATA{};
    Path* p = PathFromObject(ppo);
    if (!p || p->next >= p->records.size()) return FALSE;
    PathRecord& r = p->records[p->next++];
    ppd->flags = r.flags;
    ppd->count = ULONG(r.points.size());
    // The points stay in the path's own storage, so the pointer must not be used after the path is
    // deleted.
    ppd->pptfx = r.points.empty() ? nullptr : r.points.data();
    return p->next < p->records.size();
}

W32API PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    Clip* c = ClipFromObject(pco);
    if (!c || c->co.iMode != TC_PATHOBJ) return nullptr;
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return nullptr;
    // The caller gets a copy of the clip's records and gives it back through EngDeletePath.
    Path* p = NewPathObject(c->path);
    return p ? &p->po : nullptr;
}

W32API VOID WINAPI EngDeletePath(PATHOBJ* ppo) {
    DeletePathObject(PathFromObject(ppo));
}

W32API ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, void* pxform) {
    Xform* x = XformFromObject(pxo);
    if (pxform) *static_cast<XFORML*>(pxform) = x ? x->m : XFORML{1, 0, 0, 1, 0, 0};
    return x ? x->kind : GX_IDENTITY;
}

W32API BOOL WINAPI XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
    Xform* x = XformFromObject(pxo);
    if (!x || !pvIn || !pvOut || iMode > XF_INV_FXTOL) return FALSE;
    const XFORML& m = x->m;
    const double det = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
    const bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
    if (inverse && det == 0) return FALSE;
    const auto* in = static_cast<const POINTL*>(pvIn);
    auto* out = static_cast<POINTL*>(pvOut);
    for (ULONG i = 0; i < cPoints; ++i) {
        // Both coordinates are read before out[i] is written, so pvIn and pvOut may be the same
        // array.
        double px = in[i].x, py = in[i].y, rx, ry;
        if (!inverse) {
            rx = m.eM11 * px + m.eM21 * py + m.eDx;
            ry = m.eM12 * px + m.eM22 * py + m.eDy;
            if (iMode == XF_LTOFX) rx *= 16, ry *= 16;
        } else {
            // The inverse undoes the forward steps in reverse order: fixed point, offset, then the
            // 2 x 2 part. With a scale of 2 and an eDx of 10, x = 2 goes to 14, or 224 in fixed
            // point; back, 224 / 16 - 10 = 4, and 2 x 4 / 4 = 2.
            if (iMode == XF_INV_FXTOL) px /= 16, py /= 16;
            px -= m.eDx, py -= m.eDy;
            rx = (m.eM22 * px - m.eM21 * py) / det;
            ry = (m.eM11 * py - m.eM12 * px) / det;
        }
        // lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        out[i] = POINTL{LONG(std::lround(rx)), LONG(std::lround(ry))};
    }
    return TRUE;
}

// The bounds cover the points as recorded, Bezier control points included, so they can be wider
// than the curve itself. Without a path or points the result is the zero rectangle.
W32API VOID WINAPI PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx) {
    if (!prectfx) return;
    *prectfx = RECTFX{};
    Path* p = PathFromObject(ppo);
    if (!p) return;
    bool first = true;
    for (const PathRecord& r : p->records)
        for (const POINTFIX& pt : r.points) {
            // The first point replaces the zero rectangle; merging into it would pull (0, 0) into
            // the bounds.
            if (first) {
                *prectfx = RECTFX{pt.x, pt.y, pt.x, pt.y};
                first = false;
                continue;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, pt.x);
            prectfx->yTop = std::min(prectfx->yTop, pt.y);
            prectfx->xRight = std::max(prectfx->xRight, pt.x);
            prectfx->yBottom = std::max(prectfx->yBottom, pt.y);
        }
}

// Test-facing objects.
namespace w32test {

PATHOBJ* NewPath(const std::vector<PathRecord>& records) {
    std::vector<w32::engine::PathRecord> own;
    for (const PathRecord& r : records)
        own.push_back({r.flags, r.points});
    Path* p = NewPathObject(own);
    return p ? &p->po : nullptr;
}

PATHOBJ* NewPolylinePath(const std::vector<POINTL>& points, bool closed) {
    Path* p = NewPathObject(PolylineRecords(points, closed));
    return p ? &p->po : nullptr;
}

void DeletePath(PATHOBJ* path) {
    DeletePathObject(PathFromObject(path));
}

XFORMOBJ* NewXform(ULONG kind) {
    auto* x = new Xform;
    // The matrix keeps its identity default whatever the kind, so XFORMOBJ_iGetXform reports this
    // kind with an identity matrix.
    x->kind = kind;
    return &AddLive(LivePaths(), x, kXformMagic)->xo;
}

void DeleteXform(XFORMOBJ* xform) {
    DeleteXformObject(XformFromObject(xform));
}

CLIPOBJ* NewRectClip(const std::vector<RECTL>& rects, ULONG uniqueId) {
    auto* c = new Clip;
    InitClip(*c, rects);
    c->co.iUniq = uniqueId;
    return &c->co;
}

CLIPOBJ* NewPathClip(const std::vector<PathRecord>& records, const RECTL& bounds) {
    auto* c = new Clip;
    // Runs first so that the values assigned below are the ones that stay.
    InitClip(*c, {});
    c->co.iDComplexity = DC_COMPLEX;
    c->co.iFComplexity = FC_COMPLEX;
    c->co.iMode = TC_PATHOBJ;
    c->co.rclBounds = bounds;
    for (const PathRecord& r : records)
        c->path.push_back({r.flags, r.points});
    return &c->co;
}

void DeleteClip(CLIPOBJ* clip) {
    delete ClipFromObject(clip);
}

} // namespace w32test
