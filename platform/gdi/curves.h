// The figures of the curve calls (Ellipse, Arc, Chord, Pie, RoundRect) as
// the engine hands them on: cubic Bezier runs, at most a quarter turn of the
// ellipse each, with the lines that join them.
#pragma once

#include "engine/paths.h"

#include <w32/engine.h>

#include <vector>

namespace w32::gdi {

// The largest coordinate magnitude a figure may use: its points in 28.4
// fixed point must fit a LONG.
constexpr LONG kMaxCoordinate = (1 << 27) - 1;
bool CoordinatesFit(std::initializer_list<LONG> values);

// The closed ellipse inscribed in the box.
std::vector<engine::PathRecord> EllipseRecords(const RECTL& box);

enum class ArcShape { Open, Chord, Pie };
// The arc of the ellipse inscribed in the box, counterclockwise from the
// radial through start to the radial through end (the whole ellipse when
// both give the same angle).
std::vector<engine::PathRecord> ArcRecords(const RECTL& box, POINTL start, POINTL end, ArcShape shape);

// The closed rectangle with corners of an ellipse of corner.cx x corner.cy.
std::vector<engine::PathRecord> RoundRectRecords(const RECTL& box, SIZEL corner);

} // namespace w32::gdi
