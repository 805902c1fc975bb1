// The image-quality simulation of the Image page: a sample picture of the
// resource library turned to gray and processed as the image settings would
// change a printed picture (tone curve, dither or error diffusion, toner
// saving), then drawn at the place of a picture box. Integer arithmetic only.
#pragma once

#include <w32/windows.h>

struct IMAGE_SIM_PARAMS {
    LONG density;   // -2 to 2; 0 leaves the tone curve alone, positive values darken
    LONG method;    // 1 ordered dither, 2 error diffusion, any other value none
    LONG pattern;   // 1 or 2: the 3 x 3 threshold matrix, 3: the 4 x 4 one
    LONG tonerSave; // not 0: the toner-save checkerboard
};
static_assert(sizeof(IMAGE_SIM_PARAMS) == 16);

constexpr UINT kSampleMaskBitmapId = 11205;

// Loads the sample bitmap and the mask 11205 into the picture box (its image
// and mask from now on), processes the sample's two parts (inside and outside
// the mask's black area) on their own and draws the result on the box's
// owner window at the box's place. Draws nothing when a working block cannot
// be had.
void SimulateImageQuality(HGLOBAL box, LONG unused, const IMAGE_SIM_PARAMS* params, UINT sampleId);

// The steps, each on a gray plane of width x height bytes in memory order
// (row 0 is the bottom row of the picture), changed in place.
// Gray from 32-bit blue-green-red pixels: (30 red + 59 green + 11 blue) / 100.
void ConvertToGray(LONG width, LONG height, const BYTE* pixels, BYTE* plane);
// The tone curve of the density (density 0 and values outside -2..2: none).
void ApplyToneCurve(LONG width, LONG height, BYTE* plane, LONG density);
// The two values a halftoned pixel of gray v may take.
BYTE HalftoneLight(BYTE v);
BYTE HalftoneDark(BYTE v);
void OrderedDither(LONG width, LONG height, BYTE* plane, LONG pattern);
// 1, or 0 when the error rows cannot be had (the plane is left as it was).
int ErrorDiffusion(LONG width, LONG height, BYTE* plane);
void TonerSaveCheckerboard(LONG width, LONG height, BYTE* plane);

// The curve of a density of -2, -1, 1 or 2 (256 values), else null.
const BYTE* GetToneCurve(LONG density);
