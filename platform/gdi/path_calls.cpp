#include "gdi/path_calls.h"

#include "engine/clip.h"
#include "engine/outline.h"
#include "engine/surfaces.h"

#include <algorithm>

namespace w32::gdi {
namespace {

enum class Answer { Done, Declined, Failed };

Answer Of(BOOL result) {
    if (ULONG(result) == DDI_ERROR) return Answer::Failed;
    return result ? Answer::Done : Answer::Declined;
}

template <typename F> F Ddi(PrinterDC* dc, ULONG index, FLONG hook) {
    auto* s = engine::SurfaceFromHandle(dc->hsurf);
    if (!s || !(s->hooks & hook)) return nullptr;
    return reinterpret_cast<F>(dc->ddi[index]);
}

// Calls fn with a path object of the records.
template <typename Fn> Answer WithPath(const std::vector<engine::PathRecord>& records, Fn fn) {
    engine::Path* path = engine::NewPathObject(records);
    if (!path) return Answer::Failed;
    const Answer a = fn(&path->po);
    engine::DeletePathObject(path);
    return a;
}

// The ternary raster operation that draws the brush as the mix's
// foreground binary operation does: bit (P * 2 + D) of (rop2 - 1) is the
// result for pattern P and destination D, whatever the source.
ROP4 RopOfMix(MIX mix) {
    const int t = int(mix & 0xFF) - 1;
    ULONG rop3 = 0;
    for (int p = 0; p < 2; ++p)
        for (int s = 0; s < 2; ++s)
            for (int d = 0; d < 2; ++d)
                if (t >= 0 && (t >> (p * 2 + d)) & 1) rop3 |= 1u << (p * 4 + s * 2 + d);
    return rop3 | rop3 << 8;
}

// The last step: the rows of pixels the area covers, within the call's
// clip, painted with the brush by a bit-block transfer.
Answer Transfer(const PathCall& call, const std::vector<engine::PathRecord>& flat, BRUSHOBJ* brush,
                bool winding) {
    const SIZEL size = call.surface->sizlBitmap;
    RECTL limit{0, 0, size.cx, size.cy};
    engine::Clip* given = engine::ClipFromObject(call.clip);
    const bool clipped = given && call.clip->iDComplexity != DC_TRIVIAL;
    std::vector<RECTL> rects;
    for (const RECTL& row : engine::AreaRows(flat, winding, limit)) {
        if (!clipped) {
            rects.push_back(row);
            continue;
        }
        for (const RECTL& c : given->rects) {
            const RECTL r{std::max(row.left, c.left), std::max(row.top, c.top), std::min(row.right, c.right),
                          std::min(row.bottom, c.bottom)};
            if (r.left < r.right && r.top < r.bottom) rects.push_back(r);
        }
    }
    if (rects.empty()) return Answer::Done;
    engine::Clip clip;
    engine::InitClip(clip, rects);
    RECTL target = clip.co.rclBounds;
    POINTL origin{0, 0};
    const ROP4 rop = RopOfMix(call.mix);
    if (auto blt = Ddi<PFN_DrvBitBlt>(call.dc, INDEX_DrvBitBlt, HOOK_BITBLT))
        return Of(blt(call.surface, nullptr, nullptr, &clip.co, nullptr, &target, nullptr, nullptr, brush,
                      call.brushOrigin ? call.brushOrigin : &origin, rop));
    return Of(EngBitBlt(call.surface, nullptr, nullptr, &clip.co, nullptr, &target, nullptr, nullptr, brush,
                        call.brushOrigin ? call.brushOrigin : &origin, rop));
}

Answer CallFill(const PathCall& call, const std::vector<engine::PathRecord>& records, BRUSHOBJ* brush,
                FLONG mode) {
    auto fn = Ddi<PFN_DrvFillPath>(call.dc, INDEX_DrvFillPath, HOOK_FILLPATH);
    if (!fn) return Answer::Declined;
    return WithPath(records, [&](PATHOBJ* po) {
        return Of(fn(call.surface, po, call.clip, brush, call.brushOrigin, call.mix, mode));
    });
}

Answer Fill(const PathCall& call, const std::vector<engine::PathRecord>& records, BRUSHOBJ* brush,
            FLONG mode) {
    Answer a = CallFill(call, records, brush, mode);
    if (a != Answer::Declined) return a;
    const std::vector<engine::PathRecord> flat = engine::FlattenRecords(records);
    if (engine::HasCurves(records)) {
        a = CallFill(call, flat, brush, mode);
        if (a != Answer::Declined) return a;
    }
    return Transfer(call, flat, brush, mode == FP_WINDINGMODE);
}

Answer CallStroke(const PathCall& call, const std::vector<engine::PathRecord>& records) {
    auto fn = Ddi<PFN_DrvStrokePath>(call.dc, INDEX_DrvStrokePath, HOOK_STROKEPATH);
    if (!fn) return Answer::Declined;
    return WithPath(records, [&](PATHOBJ* po) {
        return Of(
            fn(call.surface, po, call.clip, call.xform, call.pen, call.brushOrigin, call.line, call.mix));
    });
}

// The area a line covers moved onto the grid of the rows a transfer paints.
// A line runs through the centres of the pixels its points name; on the
// rows' grid pixel (x, y) spans x to x + 1 and y to y + 1, its centre half a
// pixel further right and down. (A figure's fill needs no move: the corners
// of its area are whole numbers, and the same pixels' centres lie inside it
// on either grid.)
std::vector<engine::PathRecord> OnPixelGrid(std::vector<engine::PathRecord> area) {
    for (engine::PathRecord& r : area)
        for (POINTFIX& p : r.points)
            p = POINTFIX{p.x + 8, p.y + 8};
    return area;
}

Answer Stroke(const PathCall& call, const std::vector<engine::PathRecord>& records) {
    Answer a = CallStroke(call, records);
    if (a != Answer::Declined) return a;
    const std::vector<engine::PathRecord> flat = engine::FlattenRecords(records);
    if (engine::HasCurves(records)) {
        a = CallStroke(call, flat);
        if (a != Answer::Declined) return a;
    }
    const bool wide = call.line && (call.line->fl & LA_GEOMETRIC);
    const std::vector<engine::PathRecord> area = engine::WidenRecords(flat, wide ? call.penWidth : 1);
    if (wide) {
        // The driver may fill the area itself, as it is.
        a = CallFill(call, area, call.pen, FP_WINDINGMODE);
        if (a != Answer::Declined) return a;
    }
    return Transfer(call, OnPixelGrid(area), call.pen, true);
}

Answer CallStrokeAndFill(const PathCall& call, const std::vector<engine::PathRecord>& records) {
    auto fn = Ddi<PFN_DrvStrokeAndFillPath>(call.dc, INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH);
    if (!fn) return Answer::Declined;
    return WithPath(records, [&](PATHOBJ* po) {
        return Of(fn(call.surface, po, call.clip, call.xform, call.pen, call.line, call.fill,
                     call.brushOrigin, call.mix, call.fillMode));
    });
}

} // namespace

bool DrawPath(const PathCall& call, const std::vector<engine::PathRecord>& records) {
    Answer a = Answer::Done;
    if (call.fill && call.pen) {
        a = CallStrokeAndFill(call, records);
        if (a == Answer::Declined && engine::HasCurves(records))
            a = CallStrokeAndFill(call, engine::FlattenRecords(records));
        if (a == Answer::Declined) {
            // Each part on its own: the fill, then the outline over it.
            a = Fill(call, records, call.fill, call.fillMode);
            if (a != Answer::Failed) a = Stroke(call, records);
        }
    } else if (call.fill) {
        a = Fill(call, records, call.fill, call.fillMode);
    } else if (call.pen) {
        a = Stroke(call, records);
    }
    return a != Answer::Failed;
}

} // namespace w32::gdi
