// The rotated paper pairs: the paper codes that name a paper fed the other
// way round, each with the code of the paper it rotates. The rotated member
// of A4, B5, Letter and 16K is its code plus 2048, in the plain family and in
// the _F, _W and _WF families alike.
#pragma once

#include <w32/windows.h>

#pragma pack(push, 1)
struct ROTATED_PAPER_PAIR {
    SHORT rotatedCode;
    SHORT baseCode;
};
#pragma pack(pop)
static_assert(sizeof(ROTATED_PAPER_PAIR) == 4);

constexpr int ROTATED_PAPER_PAIR_COUNT = 16;

// The sixteen pairs, no terminator.
extern const ROTATED_PAPER_PAIR g_RotatedPaperPairs[ROTATED_PAPER_PAIR_COUNT];

// 1 when code is the rotated member of one of the pairs, else 0.
int IsRotatedPaperCode(SHORT code);
