// Pattern brushes: a brush that tiles a copy of a bitmap, taken when the
// brush is made, from the brush origin (the DC's (0, 0)).
#pragma once

#include <w32/testing/engine.h>

#include <memory>

namespace w32::gdi {

using PatternBits = std::shared_ptr<const w32test::BrushPattern>;

// A brush object holding the pattern (drawing.cpp keeps the brush objects).
HBRUSH NewPatternBrushObject(PatternBits pattern);

} // namespace w32::gdi
