#include "render/pdl/tgcmn/command_state.h"

#include <array>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/tvpdlnt/tvbrush.h"

constexpr std::array<BYTE, TONE_SAMPLE_COUNT> g_ToneSampleLevels = {0, 32, 64, 96, 128, 160, 192, 223, 255};

// Gray levels run from 0 (black) to 255 (white). Each curve's values at the
// sample levels, and the level from which it is the identity.
constexpr std::array<TONE_CURVE_SAMPLES, TONE_CURVE_COUNT> g_ToneCurveSamples = {{
    {2, {0, 4, 18, 41, 73, 115, 166, 223, 255}, 222},       // darker
    {1, {0, 13, 37, 67, 102, 141, 183, 223, 255}, 214},     // dark
    {-1, {5, 58, 94, 124, 152, 177, 201, 223, 255}, 220},   // light
    {-2, {16, 86, 121, 147, 168, 187, 204, 223, 255}, 216}, // lighter
}};

namespace {

using ToneCurve = std::array<BYTE, 256>;

// The full curve through the samples. Knots: every sample below the identity
// level, then (identity level, identity level); from the identity level up
// the curve is the identity. Between two knots the curve is the straight line
// through them, rounded away from the identity: down for a curve that darkens
// (its values lie below the identity), up for one that lightens. So the
// curve passes exactly through every sample, never decreases (the knots
// rise), and departs from the identity right below the identity level.
constexpr ToneCurve BuildToneCurve(const TONE_CURVE_SAMPLES& s) {
    ToneCurve curve{};
    const bool lightens = s.values[1] > g_ToneSampleLevels[1];
    int knotLevel[TONE_SAMPLE_COUNT + 1] = {};
    int knotValue[TONE_SAMPLE_COUNT + 1] = {};
    int knots = 0;
    for (int k = 0; k < TONE_SAMPLE_COUNT && g_ToneSampleLevels[k] < s.identityFrom; ++k) {
        knotLevel[knots] = g_ToneSampleLevels[k];
        knotValue[knots] = s.values[k];
        ++knots;
    }
    knotLevel[knots] = s.identityFrom;
    knotValue[knots] = s.identityFrom;
    ++knots;
    for (int i = 0; i < 256; ++i) {
        if (i >= s.identityFrom) {
            curve[i] = static_cast<BYTE>(i);
            continue;
        }
        int k = 0;
        while (knotLevel[k + 1] < i)
            ++k; // i lies in [knotLevel[k], knotLevel[k + 1]]
        const int run = knotLevel[k + 1] - knotLevel[k];
        const int rise = knotValue[k + 1] - knotValue[k];
        const int num = (i - knotLevel[k]) * rise;
        curve[i] = static_cast<BYTE>(knotValue[k] + (lightens ? (num + run - 1) / run : num / run));
    }
    return curve;
}

constexpr std::array<ToneCurve, TONE_CURVE_COUNT> kToneCurves = {
    BuildToneCurve(g_ToneCurveSamples[0]), BuildToneCurve(g_ToneCurveSamples[1]),
    BuildToneCurve(g_ToneCurveSamples[2]), BuildToneCurve(g_ToneCurveSamples[3])};

// The curves hold at compile time what the samples promise.
constexpr bool CurvesKeepTheirSamples() {
    for (int c = 0; c < TONE_CURVE_COUNT; ++c) {
        for (int k = 0; k < TONE_SAMPLE_COUNT; ++k)
            if (kToneCurves[c][g_ToneSampleLevels[k]] != g_ToneCurveSamples[c].values[k]) return false;
        for (int i = 1; i < 256; ++i)
            if (kToneCurves[c][i] < kToneCurves[c][i - 1]) return false;
        const int from = g_ToneCurveSamples[c].identityFrom;
        if (kToneCurves[c][from - 1] == from - 1) return false;
    }
    return true;
}
static_assert(CurvesKeepTheirSamples());

} // namespace

const BYTE* GetToneCurve(SHORT intensity) {
    for (int c = 0; c < TONE_CURVE_COUNT; ++c)
        if (g_ToneCurveSamples[c].intensity == intensity) return kToneCurves[c].data();
    return nullptr;
}

void ResetCommandCache(PDEV* pdev) {
    if (!pdev) return;
    ForgetPathCache(pdev);
    ForgetClipCache(pdev);
    JOB_STATE* job = GetJobState(pdev); // records the own offset again
    COMMAND_STATE_CACHE& cache = job->commandState;
    cache.clipPathDefined = 0;
    cache.currentBrush = -2;
    cache.currentLineStyle = -2;
    cache.currentClip = -2;
    cache.penColor = -1;
    cache.brushColor = -1;
    for (HATCH_CACHE_ENTRY& entry : cache.hatchBrushes) {
        entry.foreground = -1;
        entry.background = -1;
        entry.style = -1;
    }
    ResetPatternBrushCache(pdev);
    cache.rop2 = -1;
    cache.rop3 = -1;
    cache.brushMode = -1;
    cache.imageColors[0] = -1;
    cache.imageColors[1] = -1;
    const LONG kFontReset[6] = {-1, 0, 0, -1, -1, -1};
    for (int i = 0; i < 6; ++i)
        cache.fontState[i] = kFontReset[i];
}

void BuildToneLut(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    const BYTE* curve = GetToneCurve(pdev->devmode.Intensity);
    for (int i = 0; i < 256; ++i)
        job->toneTable[i] = curve ? curve[i] : static_cast<BYTE>(i);
}

void RecordDrawingKind(PDEV* pdev, int kind) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || kind < DRAWING_NONE || kind > DRAWING_TEXT) return;
    job->drawingKind = static_cast<BYTE>(kind);
}

void SetDrawingKind(PDEV* pdev, int kind) {
    if (!pdev) return;
    RecordDrawingKind(pdev, kind);
    pdev->drawingFlag = static_cast<BYTE>(IsGrayMappingActive(pdev));
}

int GetDrawingKind(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->drawingKind : 0;
}

int IsCadBlackActive(PDEV* pdev) {
    if (!pdev || pdev->devmode.PrintCAD_Check != 1) return 0;
    const int kind = GetDrawingKind(pdev);
    switch (pdev->devmode.lpPrintCADMode) {
    case 1: // bit-block transfers keep their grays
        return kind == DRAWING_PAGE_START || kind == DRAWING_PATH || kind == DRAWING_TEXT;
    case 2:
        return kind >= DRAWING_PAGE_START && kind <= DRAWING_TEXT;
    default:
        return 0;
    }
}

int IsGrayMappingActive(PDEV* pdev) {
    if (!pdev) return 0;
    return (pdev->devmode.Intensity != 0 || IsCadBlackActive(pdev)) && pdev->watermarkMode == 0 ? 1 : 0;
}

ULONG MapGrayLevel(PDEV* pdev, ULONG level) {
    if (level > 255) level = 255;
    if (IsCadBlackActive(pdev)) level = level == 255 ? 255 : 0;
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->toneTable[level] : level;
}

ULONG ColorToGray(PDEV* pdev, ULONG color) {
    const ULONG r = color & 0xFF;
    const ULONG g = (color >> 8) & 0xFF;
    const ULONG b = (color >> 16) & 0xFF;
    const ULONG level = MapGrayLevel(pdev, (r * 30 + g * 59 + b * 11) / 100);
    return level * 0x010101u;
}
