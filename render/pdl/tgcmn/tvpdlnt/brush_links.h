// The routines of neighbouring writers that the brush writer calls: the
// palettes of the bitmap writer (DibGetPaletteExact, DefaultPalette256) and
// the run tables of the raster image writer (BuildRunTable,
// ExpandBitsByRuns).
#pragma once

#include "render/pdl/tgcmn/tvpdlnt/tgientnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvimage.h"
