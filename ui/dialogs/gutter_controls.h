// The binding margin dialog's control ids and the bits of its update mask,
// shared by the dialog and its mark step (which the constraint engine reaches
// without the rest of the dialog).
#pragma once

#include <w32/windows.h>

namespace gutter {

enum : WORD {
    kShiftRadio = 2301,
    kReduceRadio = 2302,
    kPositionCombo = 2304,
    kFrontBox = 2306,
    kFrontSpin = 2307,
    kFrontRange = 2308,
    kBackLabel = 2309,
    kBackBox = 2310,
    kBackSpin = 2311,
    kBackRange = 2312,
    kEqualCheck = 2315,
    kNoticeButton = 2316,
};

// Update mask bits.
constexpr DWORD kMaskMode = 0x01;
constexpr DWORD kMaskPosition = 0x02;
constexpr DWORD kMaskFront = 0x04;
constexpr DWORD kMaskBack = 0x08;
constexpr DWORD kMaskEqual = 0x10;
constexpr DWORD kMaskSpare = 0x20;

} // namespace gutter
