/*
 * Brings the printer's clip and raster operations in line with a drawing, and tells whether that
 * drawing would put ink on a blank page. UpdateClip sorts the engine's clip object by complexity,
 * defines a rectangle, path or rectangle list where needed, and ends in WriteClipState, which
 * selects the clip by number. Rectangle lists are pool blocks compared with a copy kept in the job
 * state. WriteRop2 and WriteRop3 record what they send in the command-state cache; the ink tests
 * read it back, so the commands for a drawing must go out before its ink test. The glyph and
 * rectangle tests at the end use no job state.
 */
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"
#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\tvpdlnt\\tvclip";
// Scales are in ten-thousandths: 10000 keeps the size, 5000 halves it.
constexpr LONG kFullScale = 10000;
// The iSolidColor value of a brush that is not solid. Its low 24 bits equal white, so it must be
// tested before any colour is masked.
constexpr ULONG kNoColor = 0xFFFFFFFF;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG R2_COPYPEN_ = 13;
constexpr ULONG R2_WHITE_ = 16;

// Raster operations whose result does not depend on the destination.
constexpr ULONG kRop2WithoutDestination[] = {1, 4, 13, 16}; // BLACK, NOTCOPYPEN, COPYPEN, WHITE
// Bits 2n and 2n + 1 of an operation differ only in the destination, so it ignores the destination
// when each such pair is equal: 0xCC is 11 00 11 00 and belongs here, 0x5A is 01 01 10 10 and does
// not.
constexpr ULONG kRop3WithoutDestination[] = {0x00, 0x03, 0x0C, 0x0F, 0x30, 0x33, 0x3C, 0x3F,
                                             0xC0, 0xC3, 0xCC, 0xCF, 0xF0, 0xF3, 0xFC, 0xFF};

// Rectangles fetched per engine call when no list is built: a 164-byte
// buffer (count and ten rectangles).
constexpr ULONG kBatchRects = 10;
constexpr ULONG kBatchBytes = 4 + 16 * kBatchRects;
static_assert(kBatchBytes == 164);

// Laid out like the engine's ENUMRECTS, a count followed by the rectangles, so that CLIPOBJ_bEnum
// can fill it straight from the stack.
struct RectBatch {
    ULONG c;
    RECTL arcl[kBatchRects];
};
static_assert(sizeof(RectBatch) == kBatchBytes);

COMMAND_STATE_CACHE& Cache(JOB_STATE* job) {
    return job->commandState;
}

// Compares field by field and treats edges as plain numbers: two empty rectangles at different
// places are not the same.
bool SameRect(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Size of an ENUMRECTS with count rectangles: 4 bytes of count and 16 for each rectangle, so 3
// rectangles take 52. The caller keeps count small enough for 32 bits, as NewList does.
DWORD ListBytes(ULONG count) {
    return 4 + 16 * count;
}

ENUMRECTS* NewList(PDEV* pdev, ULONG count) {
    // The largest count let through is 268435455, which needs 4294967284 bytes; one more would
    // wrap around and give a block far too small.
    if (count > (0xFFFFFFFFu - 4) / 16) return nullptr;
    return static_cast<ENUMRECTS*>(PoolAlloc(pdev->pool, ListBytes(count)));
}

void FreeList(PDEV* pdev, ENUMRECTS* list) {
    PoolFree(pdev->pool, list);
}

// Widens the union by one rectangle.
void Include(RECTL& box, const RECTL& r, bool first) {
    // The first rectangle replaces the box. Merged into the zero box instead, a lone rectangle at
    // 100, 50 would stretch the union back to 0, 0.
    if (first) {
        box = r;
        return;
    }
    if (r.left < box.left) box.left = r.left;
    if (r.top < box.top) box.top = r.top;
    if (r.right > box.right) box.right = r.right;
    if (r.bottom > box.bottom) box.bottom = r.bottom;
}

// First rectangle, then the minimum left and top and the maximum right and
// bottom; {0, 0, 0, 0} for an empty list.
RECTL GetRectListBounds(const ENUMRECTS* list) {
    RECTL box{0, 0, 0, 0};
    for (ULONG i = 0; i < list->c; ++i)
        Include(box, list->arcl[i], i == 0);
    return box;
}

// Calls visit(rect) for each of the clip object's rectangles, enumerated
// ten at a time.
template <typename Visit> void ForEachClipRect(CLIPOBJ* clip, Visit visit) {
    // The engine keeps the enumeration position in the clip object, so visit must not enumerate
    // the same clip.
    RectBatch batch;
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
    BOOL more;
    do {
        // Cleared before each call, so that a call that fills in nothing leaves nothing to visit.
        // The loop ends on the engine's answer and not on a zero count, because a batch may be
        // empty while more follow.
        batch.c = 0;
        more = CLIPOBJ_bEnum(clip, kBatchBytes, reinterpret_cast<ULONG*>(&batch));
        for (ULONG i = 0; i < batch.c && i < kBatchRects; ++i)
            visit(batch.arcl[i]);
    } while (more);
}

// The same over the clip object's rectangles.
RECTL GetClipBounds(CLIPOBJ* clip) {
    RECTL box{0, 0, 0, 0};
    bool first = true;
    ForEachClipRect(clip, [&](const RECTL& r) {
        Include(box, r, first);
        first = false;
    });
    return box;
}

// A clip rectangle of the band being drawn moved to the page (the band's
// top added back; 0 outside banded pages).
RECTL OnPage(PDEV* pdev, RECTL r) {
    return RECTL{r.left, r.top + pdev->bandTop, r.right, r.bottom + pdev->bandTop};
}

// "csr" for one scaled rectangle, as the offset of its top-left corner from
// the previous one; the three-number form for a height of 1.
void WriteClipRect(PDEV* pdev, RECTL r, POINTL& previous) {
    // The band offset is in unscaled units, so it is added before scaling. With previous at 100,
    // 200 and a scaled rectangle 110, 220, 160, 221 the command is "csr 10 20 50;".
    r = OnPage(pdev, r);
    ScaleRect(pdev, &r);
    const LONG dx = r.left - previous.x, dy = r.top - previous.y;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (h == 1)
        StreamPrintf(pdev, "csr %d %d %d;\n", dx, dy, w);
    else
        StreamPrintf(pdev, "csr %d %d %d %d;\n", dx, dy, w, h);
    // The next offset counts from this top-left corner as scaled, so rounding does not add up
    // along the list.
    previous = POINTL{r.left, r.top};
}

// Opens the list with its bounds and returns their top-left corner, the point the first "csr" is
// measured from. The bounds go through the same band shift and scaling as the rectangles, so both
// share one coordinate system.
POINTL BeginClipRects(PDEV* pdev, RECTL box) {
    box = OnPage(pdev, box);
    ScaleRect(pdev, &box);
    StreamPrintf(pdev, "cpb %d %d %d %d %d;\n", CLIP_RECT_LIST, box.left, box.top, box.right, box.bottom);
    return POINTL{box.left, box.top};
}

void WriteClipRects(PDEV* pdev, const ENUMRECTS* list) {
    POINTL previous = BeginClipRects(pdev, GetRectListBounds(list));
    for (ULONG i = 0; i < list->c; ++i)
        WriteClipRect(pdev, list->arcl[i], previous);
    StreamPrintf(pdev, "cpe;\n");
}

// Writes the list without any memory block, at the price of two enumerations: "cpb" needs the
// bounds before the first rectangle can be written.
void WriteClipRectsFromClip(PDEV* pdev, CLIPOBJ* clip) {
    POINTL previous = BeginClipRects(pdev, GetClipBounds(clip));
    ForEachClipRect(clip, [&](const RECTL& r) { WriteClipRect(pdev, r, previous); });
    StreamPrintf(pdev, "cpe;\n");
}

// Counts by enumerating, so that EnumClipRects can allocate a list of the exact size.
ULONG CountClipRects(CLIPOBJ* clip) {
    ULONG total = 0;
    ForEachClipRect(clip, [&](const RECTL&) { ++total; });
    return total;
}

// For the browser host only: the rectangles that overlap the target, when
// some but not all do; otherwise (or without memory) the list unchanged.
ENUMRECTS* FilterClipRectsForTarget(PDEV* pdev, ENUMRECTS* list, const RECTL& target) {
    // The caller hands over list and from then on owns only the returned one, which may be the
    // same block.
    if (!IsBrowserHost(pdev)) return list;
    auto overlaps = [&](const RECTL& r) {
        // Edges are half open: a rectangle that ends at 50 does not overlap a target that begins
        // at 50.
        return r.right > target.left && r.left < target.right && r.bottom > target.top &&
               r.top < target.bottom;
    };
    ULONG kept = 0;
    for (ULONG i = 0; i < list->c; ++i)
        if (overlaps(list->arcl[i])) ++kept;
    // With no overlap at all the full list stays, so the result is never an empty clip.
    if (kept == 0 || kept == list->c) return list;
    ENUMRECTS* filtered = NewList(pdev, kept);
    if (!filtered) return list;
    for (ULONG i = 0; i < list->c; ++i)
        if (overlaps(list->arcl[i])) filtered->arcl[filtered->c++] = list->arcl[i];
    // The old list is released only after the copy, which still reads from it.
    FreeList(pdev, list);
    return filtered;
}

// The clip's rectangles as one list from the block pool, or null when there
// are none or no memory.
ENUMRECTS* EnumClipRects(PDEV* pdev, CLIPOBJ* clip, const RECTL* target) {
    const ULONG count = CountClipRects(clip);
    if (count == 0) return nullptr;
    ENUMRECTS* list = NewList(pdev, count);
    if (!list) return nullptr;
    // The count above used up the enumeration, so it starts again here; the block has room for all
    // the rectangles in one call.
    CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
    CLIPOBJ_bEnum(clip, ListBytes(count), reinterpret_cast<ULONG*>(list));
    // Later loops and copies trust list->c, so it must not exceed what the block was made for.
    if (list->c > count) list->c = count;
    return target ? FilterClipRectsForTarget(pdev, list, *target) : list;
}

// The unique id alone settles the match except for the browser host. There the list is cut to the
// fill target, so one id can stand for different lists and the rectangles themselves are compared.
bool ClipRectsMatchCache(PDEV* pdev, JOB_STATE* job, ULONG uniqueId, const ENUMRECTS* list) {
    const CLIP_CACHE& cache = job->pathClipCaches.clip;
    if (!IsBrowserHost(pdev) && uniqueId == cache.uniqueId) return true;
    const auto* cached = static_cast<const ENUMRECTS*>(cache.rects);
    // Equal counts come first, because the byte comparison below takes its length from one list
    // and reads both.
    if (!cached || cached->c != list->c) return false;
    return memcmp(cached, list, ListBytes(list->c)) == 0;
}

// A copy of the list under the unique id; without memory the cache stays
// empty.
void StoreClipCache(PDEV* pdev, JOB_STATE* job, ULONG uniqueId, const ENUMRECTS* list) {
    // The cache needs its own block, since the caller frees list when it is done.
    ENUMRECTS* copy = NewList(pdev, list->c);
    if (!copy) return;
    memcpy(copy, list, ListBytes(list->c));
    job->pathClipCaches.clip.uniqueId = uniqueId;
    job->pathClipCaches.clip.rects = copy;
}

// The clip number of a rectangle-list clip, after writing the list unless
// the cache says the printer has it.
void UpdateRectListClip(PDEV* pdev, JOB_STATE* job, CLIPOBJ* clip, const RECTL* target) {
    // An iUniq of 0 is the engine's sign that the clip is not to be cached, so it takes the direct
    // path, as does a clip for which no list could be made.
    ENUMRECTS* list = clip->iUniq != 0 ? EnumClipRects(pdev, clip, target) : nullptr;
    if (!list) {
        WriteClipRectsFromClip(pdev, clip);
        // The printer's list is now one the cache does not know. A copy left in place could later
        // match and suppress a list that has to be sent.
        ClearClipCache(pdev);
        return;
    }
    if (!ClipRectsMatchCache(pdev, job, clip->iUniq, list)) {
        // Clearing must come before storing: StoreClipCache overwrites the pointer without freeing
        // the block behind it.
        ClearClipCache(pdev);
        StoreClipCache(pdev, job, clip->iUniq, list);
        WriteClipRects(pdev, list);
    }
    FreeList(pdev, list);
}

// "cpc" for clip 0 or 1 unless the table already holds the rectangle.
void DefineClipRect(PDEV* pdev, JOB_STATE* job, LONG number, const RECTL& r) {
    // The cache lives in the packed job state: compare and store copies.
    const RECTL known = Cache(job).clipRects[number];
    // Both rectangles are in scaled page coordinates, so a change of scale or band shows up here
    // as a different rectangle.
    if (SameRect(known, r)) return;
    if (number == CLIP_PAGE)
        StreamPrintf(pdev, "cpc %d 0 0 %d %d;\n", number, r.right, r.bottom);
    else
        StreamPrintf(pdev, "cpc %d %d %d %d %d;\n", number, r.left, r.top, r.right, r.bottom);
    Cache(job).clipRects[number] = r;
}

// Tests whole bytes, so unused bits at the end of a row count too; for the ink tests a stray bit
// there can only turn the answer towards ink. Rows that are null pass for any value.
bool AllBytesAre(const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount, BYTE value) {
    if (!rows) return true;
    for (LONG y = 0; y < rowCount; ++y) {
        const BYTE* row = rows + static_cast<ptrdiff_t>(y) * stride;
        for (LONG x = 0; x < rowBytes; ++x)
            if (row[x] != value) return false;
    }
    return true;
}

// The first steps of every ink test: 0 ink, 1 no ink, 2 the test decides.
int InkPreCheck(JOB_STATE* job) {
    // Ink already on the page is decided before the watermark, so a watermark on an inked page
    // still gives 0.
    if (!job || job->pageBlank == 0) return 0;
    if (job->watermarkDrawing == 1) return 1;
    return 2;
}

// The image colour mode and colours as last sent with "brm" and "bri": mode
// 2 is sent as "brm 0", every other mode as "brm 1".
bool ImageMode2(const JOB_STATE* job) {
    return job->commandState.brushMode == 0;
}
bool ImageMode1(const JOB_STATE* job) {
    return job->commandState.brushMode == 1;
}
// The ternary operation last sent; false after a reset, when the printer's
// is not known.
bool KnownRop3(JOB_STATE* job, ULONG* rop3) {
    // Kept signed on purpose: a negative value marks an operation that is not known and must not
    // be cast to a valid-looking one.
    const LONG sent = Cache(job).rop3;
    if (sent < 0 || sent > 0xFF) return false;
    *rop3 = static_cast<ULONG>(sent);
    return true;
}

} // namespace

LONG ScaleCoordinate(LONG v, LONG scale, LONG offset) {
    // The division truncates towards zero before the offset is added: 301 at scale 5000 with
    // offset 10 gives 150 + 10 = 160, and -3 at the same scale without offset gives -1.
    const long long scaled = static_cast<long long>(v) * scale / kFullScale + offset;
    if (scaled > kMaxJobCoordinate) return kMaxJobCoordinate;
    if (scaled < -kMaxJobCoordinate) return -kMaxJobCoordinate;
    return static_cast<LONG>(scaled);
}

void ScaleRect(PDEV* pdev, RECTL* rect) {
    // Each edge is scaled by itself, not as a position and a size, so rectangles that share an
    // edge before scaling still share it afterwards.
    const LONG scale = pdev->scale;
    rect->left = ScaleCoordinate(rect->left, scale, pdev->cellX);
    rect->right = ScaleCoordinate(rect->right, scale, pdev->cellX);
    rect->top = ScaleCoordinate(rect->top, scale, pdev->cellY);
    rect->bottom = ScaleCoordinate(rect->bottom, scale, pdev->cellY);
}

void ScaleRectNonEmpty(PDEV* pdev, RECTL* rect) {
    ScaleRect(pdev, rect);
    // At scale 1000 without offset the edges 12 and 18 both become 1; the right one is then set to
    // 2 so that the rectangle keeps a pixel.
    if (rect->right == rect->left) rect->right = rect->left + 1;
    if (rect->bottom == rect->top) rect->bottom = rect->top + 1;
}

int IsBrowserHost(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return 0;
    static const char kHost[] = "iexplore.exe";
    for (int i = 0; i < 31; ++i) {
        // The terminating zero is compared as well, so a longer name that merely begins the same
        // way fails. This also settles every comparison by the end of kHost, before the index
        // could pass it.
        WCHAR c = job->applicationName[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
        if (c != static_cast<WCHAR>(kHost[i])) return 0;
        if (c == 0) return 1;
    }
    return 1;
}

void WriteClipState(PDEV* pdev, LONG clipNumber) {
    JOB_STATE* job = GetJobState(pdev);
    // The cache changes only together with a written "cps", so it keeps naming the clip last
    // selected.
    if (!job || Cache(job).currentClip == clipNumber) return;
    StreamPrintf(pdev, "cps %d;\n", clipNumber);
    Cache(job).currentClip = clipNumber;
}

int UpdateClip(PDEV* pdev, CLIPOBJ* clip, RECTL* target) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return 0;
    // Reports success without touching anything, so drawing writers carry on while the clip path
    // is being built up.
    if (Cache(job).clipPathDefined == 1) return 1;
    const RECTL page{0, 0, job->pageWidth, job->pageHeight};
    LONG number = CLIP_PAGE;
    if (!clip) {
        DefineClipRect(pdev, job, CLIP_PAGE, page);
    } else if (clip->iDComplexity == DC_TRIVIAL) {
        number = CLIP_PAGE;
    } else if (clip->iDComplexity == DC_RECT) {
        // Shifted to the page first and scaled second, then compared with the page size, which is
        // already in scaled units.
        RECTL r = OnPage(pdev, clip->rclBounds);
        ScaleRectNonEmpty(pdev, &r);
        if (!SameRect(r, page)) {
            number = CLIP_RECT;
            DefineClipRect(pdev, job, CLIP_RECT, r);
        }
    } else if (clip->iDComplexity == DC_COMPLEX && clip->iMode == TC_PATHOBJ) {
        PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
        if (!path) {
            DebugFailed(kSource, __LINE__, "CLIPOBJ_ppoGetPath");
            return 0;
        }
        // The path must be defined under its number before "cpp" can turn it into a clip.
        UpdatePath(pdev, path, CLIP_PATH, nullptr, 0);
        StreamPrintf(pdev, "cpp %d %d %s;\n", CLIP_PATH, CLIP_PATH, "e");
        // The path from CLIPOBJ_ppoGetPath belongs to the driver, which has to delete it;
        // UpdatePath has finished reading it by now.
        EngDeletePath(path);
        number = CLIP_PATH;
    } else if (clip->iDComplexity == DC_COMPLEX && clip->iMode == TC_RECTANGLES) {
        number = CLIP_RECT_LIST;
        UpdateRectListClip(pdev, job, clip, target);
    } else {
        return 0;
    }
    // Selection follows the definition commands above, and the unsupported case has returned
    // before it, leaving the current clip as it was.
    WriteClipState(pdev, number);
    return 1;
}

void ForgetClipCache(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    job->pathClipCaches.clip = CLIP_CACHE{};
    // No rectangle from ScaleRectNonEmpty is all zero, so a cleared entry makes the next
    // single-rectangle clip send its "cpc" again.
    for (size_t i = 0; i < sizeof Cache(job).clipRects / sizeof(RECTL); ++i)
        Cache(job).clipRects[i] = RECTL{0, 0, 0, 0};
}

void ClearClipCache(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    if (job->pathClipCaches.clip.rects) PoolFree(pdev->pool, job->pathClipCaches.clip.rects);
    job->pathClipCaches.clip = CLIP_CACHE{};
}

int WriteRop2(PDEV* pdev, ULONG mix) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || Cache(job).rop2 == static_cast<LONG>(mix)) return 1;
    StreamPrintf(pdev, "rop 2 #%X;\n", mix & 0xFF);
    // The whole mix is stored although only its low byte is sent; GetCurrentRop2 masks it again
    // when reading.
    Cache(job).rop2 = static_cast<LONG>(mix);
    return 1;
}

int WriteRop3(PDEV* pdev, ULONG rop3) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || Cache(job).rop3 == static_cast<LONG>(rop3)) return 1;
    StreamPrintf(pdev, "rop 3 #%X;\n", rop3);
    Cache(job).rop3 = static_cast<LONG>(rop3);
    return 1;
}

ULONG GetCurrentRop2(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? static_cast<ULONG>(Cache(job).rop2) & 0xFF : 0;
}

int Rop2UsesDestination(ULONG rop2) {
    // Compares the full value, so pass the low byte of a mix: 0x0D goes through as COPYPEN, while
    // 0x0D0D matches nothing and gives 1.
    for (ULONG r : kRop2WithoutDestination)
        if (r == rop2) return 0;
    return 1;
}

int Rop3UsesDestination(ULONG rop3) {
    for (ULONG r : kRop3WithoutDestination)
        if (r == rop3) return 0;
    return 1;
}

bool Rop3KeepsWhite(ULONG rop3, ULONG sourceColor) {
    // Bit p * 4 + s * 2 + d of the operation is its result for pattern,
    // source and destination bits p, s and d.
    const bool whiteSourceKeeps = (rop3 & 0x88) == 0x88; // s 1, d 1, p 0 and 1
    // For 0xCC, 0xCC & 0x88 is 0x88 but 0xCC & 0x22 is 0: a white source keeps the page white and
    // a black one does not. For 0xEE both masks are met, so any colour does.
    const bool blackSourceKeeps = (rop3 & 0x22) == 0x22; // s 0, d 1, p 0 and 1
    const ULONG color = sourceColor & kWhite;
    if (color == kWhite) return whiteSourceKeeps;
    if (color == 0) return blackSourceKeeps;
    return whiteSourceKeeps && blackSourceKeeps;
}

bool IsWhiteSolidBrush(BRUSHOBJ* brush) {
    if (!brush) return true;
    // Must come before the mask below, which would turn the marker for a brush that is not solid
    // into white.
    if (brush->iSolidColor == kNoColor) return false;
    return (brush->iSolidColor & kWhite) == kWhite;
}

bool IsWhiteBrush(BRUSHOBJ* brush) {
    if (!brush) return true;
    if (brush->iSolidColor != kNoColor) return (brush->iSolidColor & kWhite) == kWhite;
    const auto* rb = static_cast<const REALIZED_BRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!rb) return true;
    const ULONG* palette = BrushPalette(rb);
    // The palette entries are read only after paletteCount has shown that both exist; a shorter
    // palette makes the brush count as not white.
    if (rb->kind >= 0 && rb->kind < HATCH_STYLE_COUNT)
        return rb->paletteCount >= 2 && (palette[0] & kWhite) == kWhite && (palette[1] & kWhite) == kWhite;
    if (rb->kind == BRUSH_KIND_SOLID) return rb->paletteCount >= 2 && (palette[1] & kWhite) == kWhite;
    return false;
}

bool IsInkFreeBrush(PDEV* pdev, BRUSHOBJ* brushA, BRUSHOBJ* brushB) {
    JOB_STATE* job = GetJobState(pdev);
    const int pre = InkPreCheck(job);
    if (pre != 2) return pre == 1;
    const ULONG rop2 = GetCurrentRop2(pdev);
    // Under COPYPEN both brushes have to be white, and brushB passes only as a solid brush or
    // none. Of the other mixes only WHITE is free of ink, whatever the brushes.
    if (rop2 == R2_COPYPEN_) return IsWhiteBrush(brushA) && IsWhiteSolidBrush(brushB);
    return rop2 == R2_WHITE_;
}

bool IsInkFreeChar(PDEV* pdev, ULONG charCode) {
    JOB_STATE* job = GetJobState(pdev);
    const int pre = InkPreCheck(job);
    if (pre != 2) return pre == 1;
    if (charCode == 0x20 || charCode == 0x8140) return true;
    ULONG rop3 = 0;
    if (!KnownRop3(job, &rop3)) return false;
    const ULONG foreground = static_cast<ULONG>(job->commandState.imageColors[0]);
    const ULONG background = static_cast<ULONG>(job->commandState.imageColors[1]);
    // Mode 1 draws only the foreground, so the background matters in mode 2 alone. In an unknown
    // mode both halves are false and the character counts as ink.
    return (ImageMode1(job) && Rop3KeepsWhite(rop3, foreground)) ||
           (ImageMode2(job) && Rop3KeepsWhite(rop3, foreground) && Rop3KeepsWhite(rop3, background));
}

bool IsInkFree1BitImage(PDEV* pdev, const BYTE* rows, LONG stride, LONG rowBytes, LONG rowCount) {
    JOB_STATE* job = GetJobState(pdev);
    const int pre = InkPreCheck(job);
    if (pre != 2) return pre == 1;
    const bool mode1 = ImageMode1(job), mode2 = ImageMode2(job);
    ULONG rop3 = 0;
    // After a reset neither mode or no operation may be known; the image then counts as ink, since
    // wrongly dropping a page is worse than keeping a blank one.
    if ((!mode1 && !mode2) || !KnownRop3(job, &rop3)) return false;
    const ULONG foreground = static_cast<ULONG>(job->commandState.imageColors[0]);
    const ULONG background = static_cast<ULONG>(job->commandState.imageColors[1]);
    // Set bits lay down the foreground; clear bits the background, in mode
    // 2 only (mode 1 leaves the page under them as it is).
    if (!Rop3KeepsWhite(rop3, foreground) && !AllBytesAre(rows, stride, rowBytes, rowCount, 0x00))
        return false;
    if (mode2 && !Rop3KeepsWhite(rop3, background) && !AllBytesAre(rows, stride, rowBytes, rowCount, 0xFF))
        return false;
    return true;
}

bool IsInkFree8BitImage(PDEV* pdev, const BYTE* bytes, DWORD count) {
    JOB_STATE* job = GetJobState(pdev);
    const int pre = InkPreCheck(job);
    if (pre != 2) return pre == 1;
    ULONG rop3 = 0;
    if (!KnownRop3(job, &rop3)) return false;
    // Mid gray is neither black nor white, so Rop3KeepsWhite demands both masks, which is enough
    // for every level and spares the scan.
    if (Rop3KeepsWhite(rop3, 0x808080)) return true; // any level
    // The levels are inverted: 0 is white, 0xFF black.
    const BYTE level = count > 0 ? bytes[0] : 0;
    // Past this point only an image of one level, pure white or pure black, can be free of ink. An
    // empty image counts as level 0, white.
    if (level != 0 && level != 0xFF) return false;
    for (DWORD i = 0; i < count; ++i)
        if (bytes[i] != level) return false;
    return Rop3KeepsWhite(rop3, level == 0 ? kWhite : 0);
}

bool IsBlankGlyphImage(const BYTE* rows, LONG stride, LONG width, LONG height) {
    if (!rows || width <= 0 || height <= 0) return true;
    const LONG whole = width >> 3;
    // Keeps the leading width & 7 bits of the last byte: a width of 10 gives one whole byte and
    // the mask 0xC0. For a multiple of 8 the mask is 0 and goes unused.
    const BYTE lastMask = static_cast<BYTE>(0xFF << (8 - (width & 7)));
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = rows + static_cast<ptrdiff_t>(stride) * y;
        for (LONG i = 0; i < whole; ++i)
            if (row[i]) return false;
        // The width test comes first so that a width that is a multiple of 8 does not read a byte
        // beyond the row's pixels.
        if ((width & 7) && (row[whole] & lastMask)) return false;
    }
    return true;
}

RECTL VisibleArea(SURFOBJ* pso, CLIPOBJ* pco) {
    // Starts without limits, so a missing or empty surface size leaves only the clip to narrow the
    // area.
    RECTL area = {LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX};
    if (pso && pso->sizlBitmap.cx > 0 && pso->sizlBitmap.cy > 0)
        area = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    if (pco && pco->iDComplexity != DC_TRIVIAL) {
        const RECTL& b = pco->rclBounds;
        area = {std::max(area.left, b.left), std::max(area.top, b.top), std::min(area.right, b.right),
                std::min(area.bottom, b.bottom)};
    }
    return area;
}

bool GlyphTouches(FONTOBJ* pfo, const GLYPHPOS& pos, const RECTL& visible) {
    HGLYPH hg = pos.hg;
    PVOID data = nullptr;
    // A glyph that cannot be examined counts as touching, so text is drawn rather than lost.
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || !data) return true;
    const GLYPHBITS* bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
    if (!bits) return true;
    // Added in 64 bits, because a position near the end of the LONG range plus the glyph's origin
    // or size would overflow.
    const LONGLONG left = LONGLONG(pos.ptl.x) + bits->ptlOrigin.x;
    const LONGLONG top = LONGLONG(pos.ptl.y) + bits->ptlOrigin.y;
    return left < visible.right && top < visible.bottom && left + bits->sizlBitmap.cx > visible.left &&
           top + bits->sizlBitmap.cy > visible.top;
}

bool RectTouches(const RECTL& r, const RECTL& visible) {
    // Either corner may come first.
    const LONG left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    const LONG top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    return left < visible.right && top < visible.bottom && right > visible.left && bottom > visible.top;
}

bool RectsTouch(const RECTL* rects, const RECTL& visible) {
    // The four edges ORed together are zero only when each of them is, so the list may hold
    // rectangles that begin at 0, 0. A null list touches nothing.
    for (const RECTL* r = rects; r && (r->left | r->top | r->right | r->bottom); ++r)
        if (RectTouches(*r, visible)) return true;
    return false;
}

bool IsBlankGlyph(FONTOBJ* pfo, HGLYPH hg) {
    PVOID data = nullptr;
    // Failure gives false here and true in GlyphTouches; both answers lead to the glyph being
    // treated as visible.
    if (!pfo || FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &data) != 1 || !data) return false;
    const GLYPHBITS* bits = static_cast<GLYPHDATA*>(data)->gdf.pgb;
    if (!bits) return false;
    // The rows of a one-bit glyph image are padded to whole bytes only, so a width of 10 gives a
    // stride of 2.
    return IsBlankGlyphImage(bits->aj, (bits->sizlBitmap.cx + 7) >> 3, bits->sizlBitmap.cx,
                             bits->sizlBitmap.cy);
}
