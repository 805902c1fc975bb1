#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"

#include <cstring>

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "settings/driver_services.h"

namespace {

constexpr LONG kFullScale = 10000;
constexpr int kFillModeFill = 1;

// The clip-path cache keeps at most this much.
constexpr LONG kMaxCachedRecords = 128;
constexpr LONG kMaxCachedPoints = 8000;
constexpr DWORD kCachedRecordSlot = 12;

// A Bezier whose midpoint lies further than 28 units of 1/16 pixel from its
// chord is too curved (compared squared).
constexpr long long kCurveLimit = 28;
constexpr long long kCurveLimitSquared = kCurveLimit * kCurveLimit;

// A float truncated toward zero as a LONG, held within the LONG range (a
// value that is no number is 0).
LONG TruncateToLong(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return 0x7FFFFFFF;
    if (v < -2147483648.0f) return -0x7FFFFFFF - 1;
    return static_cast<LONG>(v);
}

// Calls visit(flags, points, count) for each of the path's records in order
// (no points for a record without them) while it returns true; false when
// it stopped the enumeration.
template <typename Visit> bool ForEachPathRecord(PATHOBJ* path, Visit visit) {
    PATHOBJ_vEnumStart(path);
    BOOL more;
    do {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(path, &pd);
        if (!visit(pd.flags, pd.pptfx, pd.pptfx ? pd.count : 0)) return false;
    } while (more);
    return true;
}

// SUBPATH_LIST flags.
constexpr ULONG kSubpathBeziers = 0x01;
constexpr ULONG kSubpathClosed = 0x10;
// SEGMENT_RUN kinds.
constexpr ULONG kRunLines = 0x777;
constexpr ULONG kRunBeziers = 0x333;

struct SEGMENT_RUN {
    SEGMENT_RUN* next;
    SEGMENT_RUN* previous;
    ULONG kind;
    ULONG count;
    // count POINTFIX follow
};
static_assert(sizeof(SEGMENT_RUN) == 16);

POINTFIX* RunPoints(SEGMENT_RUN* run) {
    return reinterpret_cast<POINTFIX*>(run + 1);
}

struct SUBPATH_LIST {
    ULONG flags;
    ULONG runCount;
    LONG x;
    LONG y;
    SEGMENT_RUN* first;
    SEGMENT_RUN* last;
};
static_assert(sizeof(SUBPATH_LIST) == 24);

// Growable blocks: an 8-byte head {used size, capacity}, then the bytes; the
// capacity is the next multiple of 1,024 above the size asked for.
struct GROW_BLOCK_HEAD {
    DWORD used;
    DWORD capacity;
};

GROW_BLOCK_HEAD* HeadOf(void* block) {
    return static_cast<GROW_BLOCK_HEAD*>(block) - 1;
}

void* GrowBlockAlloc(DWORD size) {
    if (size > 0x7FFFF000u) return nullptr;
    const DWORD capacity = ((size >> 10) + 1) << 10;
    auto* head = static_cast<GROW_BLOCK_HEAD*>(AllocLockedBlock(capacity + sizeof(GROW_BLOCK_HEAD)));
    if (!head) return nullptr;
    head->used = size;
    head->capacity = capacity;
    return head + 1;
}

void GrowBlockFree(void* block) {
    if (block) FreeLockedBlock(HeadOf(block));
}

// The block with room for size bytes: the same block while it fits, else a
// new one holding the used bytes (the old one is freed). Null, with the old
// block untouched, without memory.
void* GrowBlockResize(void* block, DWORD size) {
    GROW_BLOCK_HEAD* head = HeadOf(block);
    if (size <= head->capacity) {
        head->used = size;
        return block;
    }
    void* grown = GrowBlockAlloc(size);
    if (!grown) return nullptr;
    memcpy(grown, block, head->used);
    GrowBlockFree(block);
    return grown;
}

void FreeSubpathList(SUBPATH_LIST* list) {
    if (!list) return;
    for (SEGMENT_RUN* run = list->first; run;) {
        SEGMENT_RUN* next = run->next;
        GrowBlockFree(run);
        run = next;
    }
    FreeLockedBlock(list);
}

SEGMENT_RUN* NewRun(ULONG kind, const POINTFIX* points, ULONG count) {
    if (count > 0x0FFFFFFFu) return nullptr;
    auto* run = static_cast<SEGMENT_RUN*>(GrowBlockAlloc(sizeof(SEGMENT_RUN) + count * sizeof(POINTFIX)));
    if (!run) return nullptr;
    run->kind = kind;
    run->count = count;
    if (count) memcpy(RunPoints(run), points, count * sizeof(POINTFIX));
    return run;
}

// Adds a new run after the list's last one.
void LinkRun(SUBPATH_LIST* list, SEGMENT_RUN* run) {
    run->previous = list->last;
    run->next = nullptr;
    if (list->last)
        list->last->next = run;
    else
        list->first = run;
    list->last = run;
}

// Appends points to the list's last run; false without memory.
bool AppendToLastRun(SUBPATH_LIST* list, const POINTFIX* points, ULONG count) {
    SEGMENT_RUN* run = list->last;
    const unsigned long long size =
        sizeof(SEGMENT_RUN) + (static_cast<unsigned long long>(run->count) + count) * sizeof(POINTFIX);
    if (size > 0x7FFFF000u) return false;
    auto* grown = static_cast<SEGMENT_RUN*>(GrowBlockResize(run, static_cast<DWORD>(size)));
    if (!grown) return false;
    if (grown != run) {
        if (grown->previous)
            grown->previous->next = grown;
        else
            list->first = grown;
        list->last = grown;
    }
    memcpy(RunPoints(grown) + grown->count, points, count * sizeof(POINTFIX));
    grown->count += count;
    return true;
}

// A record the enumeration has already handed out that belongs to the next
// subpath (it began one while the last was still open).
struct CarriedRecord {
    bool held = false;
    PATHDATA data{};
    BOOL engineMore = TRUE; // the engine's last more-records answer
};

// Gathers the engine's records of one subpath. more receives whether
// records remain (the engine's answer, or a carried record); failed is set
// when memory ran out (nothing is returned then). Records without points add
// nothing. A record that begins a subpath while one is open ends the open
// one and is carried over to start the next.
SUBPATH_LIST* BuildSubpathList(PATHOBJ* path, BOOL* more, bool* failed, CarriedRecord* carried) {
    *failed = false;
    auto* list = static_cast<SUBPATH_LIST*>(AllocLockedBlock(sizeof(SUBPATH_LIST)));
    if (!list) {
        *failed = true;
        *more = FALSE;
        return nullptr;
    }
    for (;;) {
        PATHDATA pd{};
        if (carried->held) {
            pd = carried->data;
            carried->held = false;
        } else {
            carried->engineMore = PATHOBJ_bEnum(path, &pd);
        }
        const bool beziers = (pd.flags & PD_BEZIERS) != 0;
        const ULONG kind = beziers ? kRunBeziers : kRunLines;
        const POINTFIX* points = pd.pptfx;
        ULONG count = points ? pd.count : 0;
        bool ok = true;
        if (count > 0 && ((pd.flags & PD_BEGINSUBPATH) || !list->first)) {
            // The start of the subpath (a record that does not say so is
            // taken as one when nothing was started).
            if (list->first) {
                carried->held = true;
                carried->data = pd;
                break;
            }
            list->flags = beziers ? kSubpathBeziers : 0;
            list->runCount = 1;
            list->x = points[0].x;
            list->y = points[0].y;
            SEGMENT_RUN* run = NewRun(kind, points + 1, count - 1);
            ok = run != nullptr;
            if (ok) LinkRun(list, run);
        } else if (count > 0 && list->last->kind == kind) {
            ok = AppendToLastRun(list, points, count);
        } else if (count > 0) {
            SEGMENT_RUN* run = NewRun(kind, points, count);
            ok = run != nullptr;
            if (ok) {
                LinkRun(list, run);
                ++list->runCount;
                if (beziers) list->flags |= kSubpathBeziers;
            }
        }
        if (!ok) {
            FreeSubpathList(list);
            *failed = true;
            *more = FALSE;
            return nullptr;
        }
        if (pd.flags & PD_ENDSUBPATH) {
            if (pd.flags & PD_CLOSEFIGURE) list->flags |= kSubpathClosed;
            break;
        }
        if (!carried->engineMore) break;
    }
    *more = carried->held || carried->engineMore;
    return list;
}

JOB_STATE* Job(PDEV* pdev) {
    return GetJobState(pdev);
}

// A point in device pixels: shifted, moved from its band to the page (the
// band's top added back), then scaled with the offsets unless the scale is
// exactly 100 %.
LONG ScaleX(PDEV* pdev, LONG fix) {
    const LONG v = fix >> 4;
    return pdev->scale == kFullScale ? v : ScaleCoordinate(v, pdev->scale, pdev->cellX);
}
LONG ScaleY(PDEV* pdev, LONG fix) {
    const LONG v = (fix >> 4) + pdev->bandTop;
    return pdev->scale == kFullScale ? v : ScaleCoordinate(v, pdev->scale, pdev->cellY);
}
POINTL ScalePoint(PDEV* pdev, const POINTFIX& p) {
    return POINTL{ScaleX(pdev, p.x), ScaleY(pdev, p.y)};
}

void WriteMoveTo(PDEV* pdev, const POINTFIX& start, POINTL* written) {
    *written = ScalePoint(pdev, start);
    StreamPrintf(pdev, "mta %d %d;\n", written->x, written->y);
}

// "ltr" with each point as the offset of its scaled position from the one
// written before it.
void WriteLines(PDEV* pdev, const POINTFIX* points, ULONG count, POINTL* written) {
    StreamPrintf(pdev, "ltr %d", count);
    for (ULONG i = 0; i < count; ++i) {
        const POINTL q = ScalePoint(pdev, points[i]);
        StreamPrintf(pdev, " %d %d", q.x - written->x, q.y - written->y);
        *written = q;
    }
    StreamPrintf(pdev, ";\n");
}

// The midpoint, truncated toward zero; the sum is worked out in 64 bits.
LONG Half(LONG a, LONG b) {
    return static_cast<LONG>((static_cast<long long>(a) + b) / 2);
}
POINTFIX Mid(const POINTFIX& a, const POINTFIX& b) {
    return POINTFIX{Half(a.x, b.x), Half(a.y, b.y)};
}

BEZIER_SEGMENT Segment(const POINTFIX& start, const POINTFIX* three) {
    return BEZIER_SEGMENT{{start, three[0], three[1], three[2]}};
}

// The segment's midpoint lies within the limit but a half bulges beyond it.
bool WrittenAsHalves(const BEZIER_SEGMENT& segment) {
    if (IsBezierTooCurved(segment)) return false;
    BEZIER_SEGMENT first, second;
    SplitBezier(segment, &first, &second);
    return IsBezierTooCurved(first) || IsBezierTooCurved(second);
}

void WriteBezierPoints(PDEV* pdev, const POINTFIX* three, POINTL* written) {
    for (int i = 0; i < 3; ++i) {
        const POINTL q = ScalePoint(pdev, three[i]);
        StreamPrintf(pdev, " %d %d", q.x - written->x, q.y - written->y);
        *written = q;
    }
}

void WriteBezier(PDEV* pdev, const BEZIER_SEGMENT& segment, POINTL* written) {
    if (!WrittenAsHalves(segment)) {
        WriteBezierPoints(pdev, segment.p + 1, written);
        return;
    }
    BEZIER_SEGMENT first, second;
    SplitBezier(segment, &first, &second);
    WriteBezierPoints(pdev, first.p + 1, written);
    WriteBezierPoints(pdev, second.p + 1, written);
}

// "bzr" for count points (groups of three) after start.
void WriteBeziers(PDEV* pdev, POINTFIX start, const POINTFIX* points, ULONG count, POINTL* written) {
    StreamPrintf(pdev, "bzr %d", CountBezierSegments(count, start, points));
    for (ULONG i = 0; i + 3 <= count; i += 3) {
        WriteBezier(pdev, Segment(start, points + i), written);
        start = points[i + 2];
    }
    StreamPrintf(pdev, ";\n");
}

// A figure so small that scaling could collapse it: a triangle or a closed
// quadrilateral with two consecutive corners that meet after scaling, or
// any other figure of at most eight points.
bool IsSmallFigure(PDEV* pdev, const POINTFIX& start, ULONG count, const POINTFIX* points) {
    const bool quad = count == 3 || (count == 4 && points[3].x == start.x && points[3].y == start.y);
    if (!quad) return count <= 8;
    const POINTL c[5] = {ScalePoint(pdev, start), ScalePoint(pdev, points[0]), ScalePoint(pdev, points[1]),
                         ScalePoint(pdev, points[2]), ScalePoint(pdev, start)};
    for (int i = 0; i < 4; ++i)
        if (c[i].x == c[i + 1].x && c[i].y == c[i + 1].y) return true;
    return false;
}

LONG ScaleOffset(PDEV* pdev, LONG d) {
    return d > 1 || d < -1 ? ScaleCoordinate(d, pdev->scale, 0) : d;
}

// One "ltr" with offsets from the unscaled pixel positions, scaled only
// where they exceed one pixel.
void WriteSmallFigure(PDEV* pdev, const POINTFIX& start, const POINTFIX* points, ULONG count) {
    StreamPrintf(pdev, "ltr %d", count);
    LONG px = start.x >> 4, py = start.y >> 4;
    for (ULONG i = 0; i < count; ++i) {
        const LONG x = points[i].x >> 4, y = points[i].y >> 4;
        StreamPrintf(pdev, " %d %d", ScaleOffset(pdev, x - px), ScaleOffset(pdev, y - py));
        px = x;
        py = y;
    }
    StreamPrintf(pdev, ";\n");
}

// The path is malformed: the printer drops what it received of it.
void DiscardPath(PDEV* pdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    StreamPrintf(pdev, "rem path bzr parameter error;\n");
    StreamPrintf(pdev, "phe;\n");
    StreamPrintf(pdev, "phd;\n");
}

// Drawing paths: subpath by subpath, runs of one kind merged into one
// command. 1 when written; 0 when a Bezier run does not hold whole segments
// (groups of three points): the path is discarded as a malformed clip path
// is; -1 when memory ran out: the part already written is discarded and the
// job fails (its page would go out without the figure; the application
// hears it at the end of the page, where a spooled drawing call no longer
// can).
int WritePathFromList(PDEV* pdev, PATHOBJ* path, LONG pathNumber, int* segmentsWritten, int fillMode) {
    StreamPrintf(pdev, "phb %d;\n", pathNumber);
    PATHOBJ_vEnumStart(path);
    bool wrote = false;
    BOOL more = TRUE;
    CarriedRecord carried;
    while (more) {
        bool failed = false;
        SUBPATH_LIST* list = BuildSubpathList(path, &more, &failed, &carried);
        if (failed) {
            if (segmentsWritten) *segmentsWritten = 0;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            StreamPrintf(pdev, "phe;\n");
            StreamPrintf(pdev, "phd;\n");
            pdev->flags |= PDEV_OUTPUT_FAILED;
            return -1;
        }
        for (SEGMENT_RUN* run = list->first; run; run = run->next)
            if (run->kind == kRunBeziers && run->count % 3 != 0) {
                FreeSubpathList(list);
                if (segmentsWritten) *segmentsWritten = 0;
                DiscardPath(pdev);
                return 0;
            }
        if (list->runCount >= 1 && list->first) {
            const POINTFIX start{list->x, list->y};
            POINTL written;
            WriteMoveTo(pdev, start, &written);
            SEGMENT_RUN* only = list->first;
            if (fillMode == kFillModeFill && !(list->flags & kSubpathBeziers) && list->runCount == 1 &&
                pdev->scale < kFullScale && !Rop2UsesDestination(GetCurrentRop2(pdev)) &&
                IsSmallFigure(pdev, start, only->count, RunPoints(only))) {
                if (only->count) {
                    WriteSmallFigure(pdev, start, RunPoints(only), only->count);
                    wrote = true;
                }
            } else {
                POINTFIX last = start;
                for (SEGMENT_RUN* run = list->first; run; run = run->next) {
                    if (run->count == 0) continue;
                    if (run->kind == kRunBeziers) {
                        WriteBeziers(pdev, last, RunPoints(run), run->count, &written);
                    } else {
                        WriteLines(pdev, RunPoints(run), run->count, &written);
                    }
                    last = RunPoints(run)[run->count - 1];
                    wrote = true;
                }
            }
            if (list->flags & kSubpathClosed) StreamPrintf(pdev, "phc;\n");
        }
        FreeSubpathList(list);
    }
    if (segmentsWritten) *segmentsWritten = wrote ? 1 : 0;
    StreamPrintf(pdev, "phe;\n");
    return 1;
}

PATH_CACHE& PathCache(PDEV* pdev) {
    return Job(pdev)->pathClipCaches.path;
}

// Clip paths: one command per engine record. 0 after a malformed Bezier
// record (the printer discards the path).
int WritePath(PDEV* pdev, PATHOBJ* path, LONG pathNumber, int* segmentsWritten) {
    StreamPrintf(pdev, "phb %d;\n", pathNumber);
    LONG records = 0, total = 0;
    bool wrote = false;
    POINTL written{0, 0};
    POINTFIX last{0, 0};
    const bool whole = ForEachPathRecord(path, [&](FLONG flags, const POINTFIX* points, ULONG count) {
        ++records;
        total += static_cast<LONG>(count);
        if ((flags & PD_BEGINSUBPATH) && count > 0) {
            WriteMoveTo(pdev, points[0], &written);
            last = points[0];
            ++points;
            --count;
        }
        if ((flags & PD_BEZIERS) && count % 3 != 0) return false;
        if (count > 0) {
            if (flags & PD_BEZIERS)
                WriteBeziers(pdev, last, points, count, &written);
            else
                WriteLines(pdev, points, count, &written);
            last = points[count - 1];
            wrote = true;
        }
        if ((flags & PD_ENDSUBPATH) && (flags & PD_CLOSEFIGURE)) StreamPrintf(pdev, "phc;\n");
        return true;
    });
    if (!whole) {
        DiscardPath(pdev);
        return 0;
    }
    if (segmentsWritten) *segmentsWritten = wrote ? 1 : 0;
    StreamPrintf(pdev, "phe;\n");
    PathCache(pdev).recordCount = records;
    PathCache(pdev).pointCount = total;
    return 1;
}

// Keeps the path just written as the cached path 3 when it is within the
// cache's limits; otherwise, or without memory, the cache is left empty.
void StorePathCache(PDEV* pdev, PATHOBJ* path) {
    PATH_CACHE& cache = PathCache(pdev);
    const LONG records = cache.recordCount, points = cache.pointCount;
    if (records > kMaxCachedRecords || points > kMaxCachedPoints || records < 0 || points < 0) {
        ClearPathCache(pdev);
        return;
    }
    if (cache.records) PoolFree(pdev->pool, cache.records);
    if (cache.points) PoolFree(pdev->pool, cache.points);
    cache.records = PoolAlloc(pdev->pool, static_cast<DWORD>(records) * kCachedRecordSlot);
    cache.points = PoolAlloc(pdev->pool, static_cast<DWORD>(points) * sizeof(POINTFIX) + 1);
    if (!cache.records || !cache.points) {
        ClearPathCache(pdev);
        return;
    }
    auto* slots = static_cast<BYTE*>(cache.records);
    auto* copy = static_cast<POINTFIX*>(cache.points);
    LONG r = 0, p = 0;
    const bool kept = ForEachPathRecord(path, [&](FLONG flags, const POINTFIX* recordPoints, ULONG count) {
        if (r >= records || static_cast<unsigned long long>(p) + count > static_cast<ULONG>(points))
            return false;
        const ULONG head[2] = {flags, count};
        memcpy(slots + r * kCachedRecordSlot, head, sizeof head);
        if (count) memcpy(copy + p, recordPoints, count * sizeof(POINTFIX));
        ++r;
        p += static_cast<LONG>(count);
        return true;
    });
    if (!kept) ClearPathCache(pdev);
}

bool PathMatchesCache(PDEV* pdev, PATHOBJ* path) {
    const PATH_CACHE& cache = PathCache(pdev);
    if (!cache.records || !cache.points) return false;
    const auto* slots = static_cast<const BYTE*>(cache.records);
    const auto* points = static_cast<const POINTFIX*>(cache.points);
    LONG r = 0, p = 0;
    const bool same = ForEachPathRecord(path, [&](FLONG flags, const POINTFIX* recordPoints, ULONG count) {
        if (r >= cache.recordCount) return false;
        ULONG head[2];
        memcpy(head, slots + r * kCachedRecordSlot, sizeof head);
        if (head[0] != flags || head[1] != count) return false;
        const ULONG drawn = (flags & PD_BEGINSUBPATH) && count > 0 ? count - 1 : count;
        if ((flags & PD_BEZIERS) && drawn % 3 != 0) return false;
        if (static_cast<unsigned long long>(p) + count > static_cast<ULONG>(cache.pointCount)) return false;
        if (count && memcmp(points + p, recordPoints, count * sizeof(POINTFIX)) != 0) return false;
        ++r;
        p += static_cast<LONG>(count);
        return true;
    });
    return same && r == cache.recordCount && p == cache.pointCount;
}

// The bounds in device pixels (inclusive, unscaled) of a path made of one
// record of four points; false for any other path.
bool GetFigureBounds(PATHOBJ* path, RECTL* bounds) {
    PATHOBJ_vEnumStart(path);
    PATHDATA pd{};
    if (PATHOBJ_bEnum(path, &pd) || pd.count != 4 || !pd.pptfx) return false;
    RECTL b{pd.pptfx[0].x >> 4, pd.pptfx[0].y >> 4, pd.pptfx[0].x >> 4, pd.pptfx[0].y >> 4};
    for (int i = 1; i < 4; ++i) {
        const LONG x = pd.pptfx[i].x >> 4, y = pd.pptfx[i].y >> 4;
        if (x < b.left) b.left = x;
        if (x > b.right) b.right = x;
        if (y < b.top) b.top = y;
        if (y > b.bottom) b.bottom = y;
    }
    *bounds = b;
    return true;
}

// The PDEV of a drawing call when it may draw: valid, output not failed.
PDEV* DrawingPdev(SURFOBJ* pso) {
    PDEV* pdev = PdevOf(pso);
    if (!IsValidPdev(pdev) || (pdev->flags & PDEV_OUTPUT_FAILED)) return nullptr;
    return GetJobState(pdev) ? pdev : nullptr;
}

LONG CurrentBrush(PDEV* pdev) {
    return Job(pdev)->commandState.currentBrush;
}
LONG CurrentPen(PDEV* pdev) {
    return Job(pdev)->commandState.currentLineStyle;
}

// "phf" for the fill mode: false, with nothing written, for a mode other
// than alternate (1) or winding (2).
bool WriteFill(PDEV* pdev, FLONG options) {
    if (options != FP_ALTERNATEMODE && options != FP_WINDINGMODE) return false;
    StreamPrintf(pdev, options == FP_ALTERNATEMODE ? "phf e %d %d;\n" : "phf n %d %d;\n", CurrentBrush(pdev),
                 PATH_DRAWING);
    return true;
}

void WriteStroke(PDEV* pdev) {
    StreamPrintf(pdev, "phs %d %d;\n", CurrentPen(pdev), PATH_DRAWING);
}

void MarkInk(PDEV* pdev, BRUSHOBJ* brushA, BRUSHOBJ* brushB) {
    if (!IsInkFreeBrush(pdev, brushA, brushB)) SetPageBlank(pdev, 0);
}

// A geometric (wide) line is left to the engine, which widens it into the
// area it covers and fills that: the stroke is declined before anything but
// the remark is written (a printer pen would draw it one pixel wide). While
// an application defines a clip path only the path matters, and the stroke
// goes on.
bool DeclinesLine(PDEV* pdev, BRUSHOBJ* brush, const LINEATTRS* line) {
    if (!brush || !line || !(line->fl & LA_GEOMETRIC)) return false;
    if (Job(pdev)->commandState.clipPathDefined) return false;
    StreamPrintf(pdev, "rem geometric pen;\n");
    return true;
}

void TraceTransform(XFORMOBJ* pxo) {
    if (!pxo) return;
    switch (XFORMOBJ_iGetXform(pxo, nullptr)) {
    case GX_OFFSET:
        DbgPrint("  GX_OFFSET\n");
        break;
    case GX_SCALE:
        DbgPrint("  GX_SCALE\n");
        break;
    case GX_GENERAL:
        DbgPrint("  GX_GENERAL\n");
        break;
    default:
        break;
    }
}

// A drawing call's answer for a path that UpdatePath did not write: FALSE
// (the engine draws a malformed path again in simpler calls), or DDI_ERROR
// when memory ran out (the call fails where the application sees it).
BOOL PathRefusal(int updated) {
    return updated < 0 ? static_cast<BOOL>(DDI_ERROR) : FALSE;
}

} // namespace

void SplitBezierPoints(const POINTFIX* p, POINTFIX* halves) {
    const POINTFIX q0 = Mid(p[0], p[1]), q1 = Mid(p[1], p[2]), q2 = Mid(p[2], p[3]);
    const POINTFIX r0 = Mid(q0, q1), r1 = Mid(q1, q2);
    const POINTFIX m = Mid(r0, r1);
    const POINTFIX all[7] = {p[0], q0, r0, m, r1, q2, p[3]};
    for (int i = 0; i < 7; ++i)
        halves[i] = all[i];
}

void SplitBezier(const BEZIER_SEGMENT& s, BEZIER_SEGMENT* first, BEZIER_SEGMENT* second) {
    POINTFIX h[7];
    SplitBezierPoints(s.p, h);
    *first = BEZIER_SEGMENT{{h[0], h[1], h[2], h[3]}};
    *second = BEZIER_SEGMENT{{h[3], h[4], h[5], h[6]}};
}

bool IsBezierTooCurved(const BEZIER_SEGMENT& s) {
    BEZIER_SEGMENT first, second;
    SplitBezier(s, &first, &second);
    const POINTFIX m = first.p[3];
    const POINTFIX p0 = s.p[0], p3 = s.p[3];
    long long dx = 0, dy = 0;
    if (p3.x == p0.x) {
        dx = static_cast<long long>(m.x) - p0.x;
    } else if (p3.y == p0.y) {
        dy = static_cast<long long>(m.y) - p0.y;
    } else {
        const float g = static_cast<float>(static_cast<long long>(p3.y) - p0.y) /
                        static_cast<float>(static_cast<long long>(p3.x) - p0.x);
        const float l = static_cast<float>(p0.y) - static_cast<float>(p0.x) * g;
        const float slope = -1.0f / g;
        const float o = static_cast<float>(m.y) - slope * static_cast<float>(m.x);
        const float x = (o - l) / (g - slope);
        const float y = l + g * x;
        dx = static_cast<long long>(TruncateToLong(x)) - m.x;
        dy = static_cast<long long>(TruncateToLong(y)) - m.y;
    }
    // A distance beyond the limit on one axis is too curved whatever the
    // other; the squares are taken only within it.
    if (dx > kCurveLimit || dx < -kCurveLimit || dy > kCurveLimit || dy < -kCurveLimit) return true;
    return dx * dx + dy * dy > kCurveLimitSquared;
}

ULONG CountBezierSegments(ULONG count, POINTFIX start, const POINTFIX* points) {
    const ULONG groups = count / 3;
    if (groups == 0) return 0;
    ULONG segments = groups;
    for (ULONG i = 0; i < groups; ++i) {
        if (WrittenAsHalves(Segment(start, points + 3 * i))) ++segments;
        start = points[3 * i + 2];
    }
    return segments;
}

int UpdatePath(PDEV* pdev, PATHOBJ* path, LONG pathNumber, int* segmentsWritten, int fillMode) {
    if (!GetJobState(pdev)) return 1;
    if (pathNumber == PATH_DRAWING)
        return WritePathFromList(pdev, path, pathNumber, segmentsWritten, fillMode);
    if (PathMatchesCache(pdev, path)) return 1;
    if (WritePath(pdev, path, pathNumber, segmentsWritten))
        StorePathCache(pdev, path);
    else
        ClearPathCache(pdev);
    return 1;
}

void ForgetPathCache(PDEV* pdev) {
    if (JOB_STATE* job = GetJobState(pdev)) job->pathClipCaches.path = PATH_CACHE{};
}

void ClearPathCache(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    PATH_CACHE& cache = job->pathClipCaches.path;
    if (cache.records) PoolFree(pdev->pool, cache.records);
    if (cache.points) PoolFree(pdev->pool, cache.points);
    cache = PATH_CACHE{};
}

BOOL FillPathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG options) {
    PDEV* pdev = DrawingPdev(pso);
    if (!pdev) return FALSE;
    RecordDrawingKind(pdev, DRAWING_PATH);
    RECTL target;
    UpdateClip(pdev, pco, IsBrowserHost(pdev) && GetFigureBounds(ppo, &target) ? &target : nullptr);
    JOB_STATE* job = Job(pdev);
    if (job->watermarkDrawing) {
        WriteRop2(pdev, job->watermarkKind == 2 ? 0x909 : 0xD0D);
        if (pbo) {
            const DRV_DEVMODE& dm = pdev->devmode;
            const bool onePlaneVector = dm.f1Plane1Bit_Check == 1 && dm.lpGraphicsMode == 2;
            SelectGrayDitherBrush(pdev, onePlaneVector ? BRUSHOBJ_ulGetBrushColor(pbo) : pbo->iSolidColor);
        }
    } else {
        WriteRop2(pdev, mix);
        SelectFillBrush(pdev, pbo);
    }
    int segments = 0;
    if (const int updated = UpdatePath(pdev, ppo, PATH_DRAWING, &segments, kFillModeFill); updated <= 0) {
        RecordDrawingKind(pdev, DRAWING_NONE);
        return PathRefusal(updated);
    }
    BOOL result = TRUE;
    if (CurrentBrush(pdev) != BRUSH_NONE) {
        if (!WriteFill(pdev, options)) {
            result = FALSE;
        } else {
            if (!Rop2UsesDestination(GetCurrentRop2(pdev))) {
                LINEATTRS outline{};
                outline.fl = LA_STYLED;
                outline.iJoin = JOIN_MITER;
                outline.iEndCap = ENDCAP_BUTT;
                outline.elWidth.l = 1;
                SelectBrushPen(pdev, pbo, &outline);
                if (CurrentPen(pdev) != PEN_NONE) WriteStroke(pdev);
            }
            MarkInk(pdev, pbo, nullptr);
        }
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return result;
}

BOOL StrokePathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*,
                    LINEATTRS* plineattrs, MIX mix) {
    PDEV* pdev = DrawingPdev(pso);
    if (!pdev || DeclinesLine(pdev, pbo, plineattrs)) return FALSE;
    RecordDrawingKind(pdev, DRAWING_PATH);
    UpdateClip(pdev, pco, nullptr);
    WriteRop2(pdev, mix);
    int segments = 0;
    const LONG number = Job(pdev)->commandState.clipPathDefined ? PATH_CLIP : PATH_DRAWING;
    if (const int updated = UpdatePath(pdev, ppo, number, &segments, 0); updated <= 0) {
        RecordDrawingKind(pdev, DRAWING_NONE);
        return PathRefusal(updated);
    }
    SelectCosmeticPen(pdev, pbo, plineattrs);
    if (segments) {
        TraceTransform(pxo);
        if (CurrentPen(pdev) != PEN_NONE) {
            WriteStroke(pdev);
            MarkInk(pdev, nullptr, pbo);
        }
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return TRUE;
}

BOOL StrokeAndFillPathBody(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL*, MIX mixFill, FLONG options) {
    PDEV* pdev = DrawingPdev(pso);
    if (!pdev || DeclinesLine(pdev, pboStroke, plineattrs)) return FALSE;
    RecordDrawingKind(pdev, DRAWING_PATH);
    UpdateClip(pdev, pco, nullptr);
    WriteRop2(pdev, mixFill);
    if (const int updated = UpdatePath(pdev, ppo, PATH_DRAWING, nullptr, 0); updated <= 0) {
        RecordDrawingKind(pdev, DRAWING_NONE);
        return PathRefusal(updated);
    }
    SelectFillBrush(pdev, pboFill);
    if (CurrentBrush(pdev) != BRUSH_NONE) {
        if (!WriteFill(pdev, options)) {
            RecordDrawingKind(pdev, DRAWING_NONE);
            return FALSE;
        }
        MarkInk(pdev, pboFill, nullptr);
    }
    BOOL result = TRUE;
    if (SelectCosmeticPen(pdev, pboStroke, plineattrs) != 1) {
        result = FALSE;
    } else if (CurrentPen(pdev) != PEN_NONE) {
        WriteStroke(pdev);
        MarkInk(pdev, pboStroke, nullptr);
    }
    RecordDrawingKind(pdev, DRAWING_NONE);
    return result;
}
