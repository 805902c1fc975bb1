// Clip objects the engine hands to drivers: a CLIPOBJ followed by the
// rectangles it enumerates, or by the path of a path clip.
#pragma once

#include "engine/paths.h"

#include <w32/engine.h>

#include <vector>

namespace w32::engine {

struct Clip {
    CLIPOBJ co{}; // first member: CLIPOBJ* == Clip*
    uint32_t magic = 0;
    std::vector<RECTL> rects;
    size_t next = 0;
    std::vector<PathRecord> path; // of a clip of mode TC_PATHOBJ
};

// A clip of one rectangle (DC_RECT), or of several (DC_COMPLEX) whose bounds
// are their union; an empty list gives DC_TRIVIAL.
void InitClip(Clip& clip, const std::vector<RECTL>& rects);
Clip* ClipFromObject(CLIPOBJ* co);

// True when the point lies inside the clip (no clip: everywhere).
bool ClipContains(CLIPOBJ* co, LONG x, LONG y);

} // namespace w32::engine
