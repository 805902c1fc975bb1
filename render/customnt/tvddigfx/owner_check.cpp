/*
 * Compares the owner stored in the job settings with the user pushed into the JOB_STATE, and turns
 * a comparison result into four job-option enables. The two steps are not joined here:
 * CompareJobOwner only returns its code, and ApplyJobOwnerCheck reads ownerCheckResult, so the
 * code must be stored there between the calls.
 */
#include "render/customnt/tvddigfx/owner_check.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"

namespace {

constexpr int kComparedChars = 32;

// The first 32 characters of a wide text that may lie at an odd offset, with
// a terminator; a text without a terminator in its first 32 ends there.
void TakeName(WCHAR (&name)[kComparedChars + 1], const void* text) {
    memcpy(name, text, kComparedChars * sizeof(WCHAR));
    name[kComparedChars] = 0;
}

bool SameText(const WCHAR* a, const WCHAR* b) {
    // The loop stops at the first difference or at the end of a, so equal characters at that point
    // mean that both texts ended together.
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

} // namespace

WORD CompareJobOwner(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    const JOB_STATE* job = GetJobState(pdev);
    WCHAR stored[kComparedChars + 1], pushed[kComparedChars + 1];
    TakeName(stored, dm.szOwnerName);
    TakeName(pushed, job->userName);
    const DWORD storedSum = static_cast<DWORD>(dm.OwnerNameSum);
    const BYTE storedLength = dm.OwnerNameLength;
    const bool same =
        SameText(stored, pushed) && storedSum == job->userNameSum && storedLength == job->userNameLength;
    if (same) return stored[0] == 0 ? OWNER_BOTH_EMPTY : OWNER_SAME;
    if (stored[0] == 0) return OWNER_NONE_STORED;
    if (pushed[0] == 0) return OWNER_NONE_PUSHED;
    return OWNER_DIFFERENT;
}

void ApplyJobOwnerCheck(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    LONG enable = 1;
    const WORD result = job->ownerCheckResult;
    // A result of 0 counts as no comparison made and disables the options, just as 3 to 5 do.
    if (result == 0 || result > OWNER_SAME) enable = 0;
    job->privateHoldEnable = enable;
    job->controllerHoldEnable = enable;
    job->outputMethodEnable = enable;
    job->timerPrintEnable = enable;
}
