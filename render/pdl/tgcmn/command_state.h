// The command-state cache of the page-language writers (the last brush, pen,
// colours, raster operations, clip and font written, kept in the JOB_STATE so
// that repeated commands are left out), the tone table through which every
// gray level passes, the drawing kind the drawing writers record, and the
// conversion of colours to gray.
#pragma once

#include <array>

#include <w32/windows.h>

struct PDEV;

// Drawing kinds.
enum : BYTE {
    DRAWING_NONE = 0,
    DRAWING_PAGE_START = 1,
    DRAWING_BITBLT = 2,
    DRAWING_PATH = 3,
    DRAWING_TEXT = 4,
};

// One tone curve: the nine sample levels and the curve's value at each, and
// the level from which the curve is the identity.
constexpr int TONE_SAMPLE_COUNT = 9;
struct TONE_CURVE_SAMPLES {
    SHORT intensity; // the Intensity setting that selects the curve
    BYTE values[TONE_SAMPLE_COUNT];
    BYTE identityFrom;
};
extern const std::array<BYTE, TONE_SAMPLE_COUNT> g_ToneSampleLevels; // 0, 32, ..., 223, 255
constexpr int TONE_CURVE_COUNT = 4;
extern const std::array<TONE_CURVE_SAMPLES, TONE_CURVE_COUNT> g_ToneCurveSamples;
// The 256-entry curve of the Intensity value; null for a value without a
// curve (the identity).
const BYTE* GetToneCurve(SHORT intensity);

// Puts the command-state cache back to its values after a reset: brush, line
// style and clip number -2; pen, brush colour, raster operations, brush mode
// and image colours -1; hatch cache entries all -1; pattern cache counter 0,
// keys -1, references 0 (the cached copies go back to the pool); font state -1, 0, 0,
// -1, -1, -1; clip-path-definition flag 0. The path and clip writers forget
// their caches first. Nothing without a PDEV.
void ResetCommandCache(PDEV* pdev);

// Fills the JOB_STATE's tone table from the job's Intensity setting (2, 1, -1
// or -2 select a curve; any other value gives the identity).
void BuildToneLut(PDEV* pdev);

// Stores kind when it is 0 to 4; ignores any other value.
void RecordDrawingKind(PDEV* pdev, int kind);
// RecordDrawingKind, then the PDEV's drawing flag := IsGrayMappingActive.
void SetDrawingKind(PDEV* pdev, int kind);
int GetDrawingKind(PDEV* pdev);

// PrintCAD_Check 1 and either lpPrintCADMode 1 with the drawing kind 1, 3 or
// 4, or lpPrintCADMode 2 with the kind 1 to 4.
int IsCadBlackActive(PDEV* pdev);
// (Intensity not 0 or CAD black active) and the watermark is not drawing.
int IsGrayMappingActive(PDEV* pdev);
// The tone table's entry for level (CAD black first makes every level but
// 255 a 0). Levels above 255 are read as 255.
ULONG MapGrayLevel(PDEV* pdev, ULONG level);
// (red x 30 + green x 59 + blue x 11) / 100 of the colour's three low bytes,
// through MapGrayLevel, repeated in the three bytes (top byte 0).
ULONG ColorToGray(PDEV* pdev, ULONG color);
