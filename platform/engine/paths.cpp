// Path, path-clip and transform services of the engine.
#include "engine/paths.h"

#include "engine/clip.h"
#include "machine/machine.h"

#include <w32/testing/engine.h>

#include <new>
#include <unordered_set>

namespace w32::engine {
namespace {

constexpr uint32_t kPathMagic = 0x48544150;  // "PATH"
constexpr uint32_t kXformMagic = 0x4D524F46; // "FORM"

std::unordered_set<const void*>& LivePaths() {
    static std::unordered_set<const void*> live;
    return live;
}

} // namespace

Path* NewPathObject(const std::vector<PathRecord>& records) {
    auto* p = new (std::nothrow) Path;
    if (!p) return nullptr;
    p->magic = kPathMagic;
    p->records = records;
    ULONG curves = 0;
    for (const PathRecord& r : records) {
        if (r.flags & PD_BEZIERS) p->po.fl |= PO_BEZIERS;
        size_t n = r.points.size() - ((r.flags & PD_BEGINSUBPATH) && !r.points.empty() ? 1 : 0);
        curves += ULONG((r.flags & PD_BEZIERS) ? n / 3 : n);
    }
    p->po.cCurves = curves;
    LivePaths().insert(p);
    return p;
}

void DeletePathObject(Path* path) {
    if (!path) return;
    LivePaths().erase(path);
    path->magic = 0;
    delete path;
}

Path* PathFromObject(PATHOBJ* po) {
    if (!po || !LivePaths().count(po)) return nullptr;
    auto* p = reinterpret_cast<Path*>(po);
    return p->magic == kPathMagic ? p : nullptr;
}

std::vector<PathRecord> PolylineRecords(const std::vector<POINTL>& points, bool closed) {
    PathRecord r;
    r.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | (closed ? PD_CLOSEFIGURE : 0);
    for (const POINTL& p : points)
        r.points.push_back(POINTFIX{p.x * 16, p.y * 16});
    return {r};
}

Xform* XformFromObject(XFORMOBJ* xo) {
    if (!xo || !LivePaths().count(xo)) return nullptr;
    auto* x = reinterpret_cast<Xform*>(xo);
    return x->magic == kXformMagic ? x : nullptr;
}

} // namespace w32::engine

using namespace w32::engine;

W32API VOID WINAPI PATHOBJ_vEnumStart(PATHOBJ* ppo) {
    if (Path* p = PathFromObject(ppo)) p->next = 0;
}

W32API BOOL WINAPI PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd) {
    if (!ppd) return FALSE;
    *ppd = PATHDATA{};
    Path* p = PathFromObject(ppo);
    if (!p || p->next >= p->records.size()) return FALSE;
    PathRecord& r = p->records[p->next++];
    ppd->flags = r.flags;
    ppd->count = ULONG(r.points.size());
    ppd->pptfx = r.points.empty() ? nullptr : r.points.data();
    return p->next < p->records.size();
}

W32API PATHOBJ* WINAPI CLIPOBJ_ppoGetPath(CLIPOBJ* pco) {
    Clip* c = ClipFromObject(pco);
    if (!c || c->co.iMode != TC_PATHOBJ) return nullptr;
    if (w32::machine::InjectFault(w32test::Fault::Alloc)) return nullptr;
    Path* p = NewPathObject(c->path);
    return p ? &p->po : nullptr;
}

W32API VOID WINAPI EngDeletePath(PATHOBJ* ppo) {
    DeletePathObject(PathFromObject(ppo));
}

W32API ULONG WINAPI XFORMOBJ_iGetXform(XFORMOBJ* pxo, void*) {
    Xform* x = XformFromObject(pxo);
    return x ? x->kind : GX_IDENTITY;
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
    x->magic = kXformMagic;
    x->kind = kind;
    LivePaths().insert(x);
    return &x->xo;
}

void DeleteXform(XFORMOBJ* xform) {
    Xform* x = XformFromObject(xform);
    if (!x) return;
    LivePaths().erase(x);
    delete x;
}

CLIPOBJ* NewRectClip(const std::vector<RECTL>& rects, ULONG uniqueId) {
    auto* c = new Clip;
    InitClip(*c, rects);
    c->co.iUniq = uniqueId;
    return &c->co;
}

CLIPOBJ* NewPathClip(const std::vector<PathRecord>& records, const RECTL& bounds) {
    auto* c = new Clip;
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
