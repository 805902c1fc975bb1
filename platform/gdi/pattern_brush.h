// Pattern brushes: a brush that tiles a copy of a bitmap, taken when the
// brush is made, from the brush origin (the DC's (0, 0)).
#pragma once

#include <w32/testing/engine.h>

#include <memory>

namespace w32::gdi {

using PatternBits = std::shared_ptr<const w32test::BrushPattern>;

// A brush object holding the pattern (drawing.cpp keeps the brush objects).
// A monochrome pattern (1 bit a pixel) takes its two colours from the DC
// it draws on: its 0 bits the text colour, its 1 bits the background
// colour, as they are when it draws.
HBRUSH NewPatternBrushObject(PatternBits pattern, bool monochrome = false);

} // namespace w32::gdi
