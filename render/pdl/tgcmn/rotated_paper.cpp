/*
 * Recognises rotated paper codes by a linear search of a constant pair table.
 */
#include "render/pdl/tgcmn/rotated_paper.h"

const ROTATED_PAPER_PAIR g_RotatedPaperPairs[ROTATED_PAPER_PAIR_COUNT] = {
    {2057, 9},     {2061, 13},    {2049, 1},     {6153, 4105},   {6157, 4109},   {6145, 4097},
    {10249, 8201}, {10253, 8205}, {10241, 8193}, {14345, 12297}, {14349, 12301}, {14337, 12289},
    {2310, 262},   {6406, 4358},  {10502, 8454}, {14598, 12550},
};

int IsRotatedPaperCode(SHORT code) {
    // Whole codes are compared, not the 2048 offset: 2057 gives 1, while its base 9 and the
    // unlisted 2056 give 0.
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs)
        if (pair.rotatedCode == code) return 1;
    return 0;
}
