// Regions: lists of device rectangles, as a DC's clip is one. A region is
// made as a rectangle, filled with a DC's clip by GetClipRgn, and becomes a
// DC's clip (as a copy) through SelectClipRgn or SelectObject; the DC keeps
// none of it, so the application deletes it when it likes.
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

// The rectangles do not overlap and none is empty; no rectangle at all is
// the empty region.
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

} // namespace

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
    const RegionObject* r = FromRegion(region);
    if (!dc || !r) return ERROR;
    return SetClip(dc, r->rects);
}

bool DeleteRegion(HGDIOBJ h) {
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
    const RegionObject* r = FromRegion(hrgn);
    if (!r || !lprc) return ERROR;
    const RECTL box = RegionBox(r->rects);
    *lprc = RECT{box.left, box.top, box.right, box.bottom};
    return RegionType(r->rects);
}

// Regions are in device units.
W32API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn) {
    PrinterDC* dc = FromHandle(hdc);
    RegionObject* r = FromRegion(hrgn);
    if (!dc || !r) return -1;
    if (!dc->clipped) return 0;
    r->rects = dc->clip;
    return 1;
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
