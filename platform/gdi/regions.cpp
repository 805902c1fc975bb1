// Regions: lists of device rectangles, as a DC's clip is one. A region is
// made as a rectangle, filled with a DC's clip by GetClipRgn, and becomes a
// DC's clip (as a copy) through SelectClipRgn or SelectObject; the DC keeps
// none of it, so the application deletes it when it likes, on any thread:
// a region deleted while another thread uses its handle is either used
// whole or refused there (ERROR), never read after it is freed.
#include "engine/live_objects.h"
#include "gdi/printdc.h"
#include "kernel/kernel_internal.h"

#include <w32/kernel.h>

#include <algorithm>
#include <vector>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

constexpr uint32_t kRegionMagic = 0x4E474552; // "REGN"

// The rectangles are in the normal form of NormalRegion; no rectangle at
// all is the empty region.
struct RegionObject {
    uint32_t magic = kRegionMagic;
    std::vector<RECTL> rects;
};

engine::LiveSet& LiveRegions() {
    static engine::LiveSet live;
    return live;
}

RegionObject* FromRegion(HGDIOBJ h) {
    return engine::FindLive<RegionObject>(LiveRegions(), h, kRegionMagic);
}

// use(region) while no thread can free the region; otherwise when the
// handle names none.
template <typename Use>
auto UseRegion(HGDIOBJ h, std::invoke_result_t<Use, RegionObject&> otherwise, Use use) {
    return engine::UseLive<RegionObject>(LiveRegions(), h, kRegionMagic, otherwise, use);
}

bool Empty(const RECTL& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

} // namespace

std::vector<RECTL> NormalRegion(const std::vector<RECTL>& rects) {
    std::vector<LONG> edges;
    for (const RECTL& r : rects)
        if (!Empty(r)) edges.insert(edges.end(), {r.top, r.bottom});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<RECTL> out;
    size_t lastBand = 0; // where the latest band starts in out
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const LONG top = edges[i], bottom = edges[i + 1];
        std::vector<RECTL> spans;
        for (const RECTL& r : rects)
            if (!Empty(r) && r.top <= top && r.bottom >= bottom)
                spans.push_back(RECTL{r.left, top, r.right, bottom});
        std::sort(spans.begin(), spans.end(), [](const RECTL& a, const RECTL& b) { return a.left < b.left; });
        std::vector<RECTL> band;
        for (const RECTL& s : spans) {
            if (!band.empty() && s.left <= band.back().right)
                band.back().right = std::max(band.back().right, s.right);
            else
                band.push_back(s);
        }
        if (band.empty()) continue;
        // A band right under one of the same spans only makes that one taller.
        const bool same =
            lastBand < out.size() && out[lastBand].bottom == top && out.size() - lastBand == band.size() &&
            std::equal(band.begin(), band.end(), out.begin() + lastBand,
                       [](const RECTL& a, const RECTL& b) { return a.left == b.left && a.right == b.right; });
        if (same) {
            for (size_t k = lastBand; k < out.size(); ++k)
                out[k].bottom = bottom;
            continue;
        }
        lastBand = out.size();
        out.insert(out.end(), band.begin(), band.end());
    }
    return out;
}

int RegionType(const std::vector<RECTL>& rects) {
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECTL RegionBox(const std::vector<RECTL>& rects) {
    if (rects.empty()) return RECTL{0, 0, 0, 0};
    RECTL box = rects.front();
    for (const RECTL& r : rects)
        box = RECTL{std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                    std::max(box.bottom, r.bottom)};
    return box;
}

bool IsRegion(HGDIOBJ h) {
    return FromRegion(h) != nullptr;
}

int SelectRegion(PrinterDC* dc, HGDIOBJ region) {
    if (!dc) return ERROR;
    std::vector<RECTL> rects;
    if (!UseRegion(region, false, [&](RegionObject& r) { return rects = r.rects, true; })) return ERROR;
    return SetClip(dc, std::move(rects));
}

// Found and taken off the list under one hold, so that two threads deleting
// one handle free it once.
bool DeleteRegion(HGDIOBJ h) {
    auto hold = LiveRegions().Hold();
    RegionObject* r = FromRegion(h);
    if (!r) return false;
    engine::DeleteLive(LiveRegions(), r);
    return true;
}

} // namespace w32::gdi

using namespace w32::gdi;

W32API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2) {
    auto* r = new RegionObject;
    const RECTL rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (rect.left < rect.right && rect.top < rect.bottom) r->rects.push_back(rect);
    return reinterpret_cast<HRGN>(w32::engine::AddLive(LiveRegions(), r, kRegionMagic));
}

W32API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc) {
    if (!lprc) return ERROR;
    return UseRegion(hrgn, ERROR, [&](RegionObject& r) {
        const RECTL box = RegionBox(r.rects);
        *lprc = RECT{box.left, box.top, box.right, box.bottom};
        return RegionType(r.rects);
    });
}

// Regions are in device units.
W32API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return -1;
    return UseRegion(hrgn, -1, [&](RegionObject& r) {
        if (!dc->clipped) return 0;
        r.rects = dc->clip;
        return 1;
    });
}

// A copy of the region becomes the clip; null removes the clip. A handle
// that names no region leaves the clip as it was.
W32API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return ERROR;
    if (hrgn) return SelectRegion(dc, hrgn);
    RemoveClip(dc);
    return SIMPLEREGION;
}
