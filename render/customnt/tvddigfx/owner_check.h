// The job owner check: whether the job options that belong to the owner of
// the job settings (secure print, controller hold, output method, timer
// print) stay enabled for the user who prints now. The owner is the stored
// szOwnerName with OwnerNameSum and OwnerNameLength of the job settings; the
// user who prints is the name pushed into the JOB_STATE by the user-interface
// library at the start of the document.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Results of CompareJobOwner.
constexpr WORD OWNER_BOTH_EMPTY = 1;  // no owner stored and no user pushed
constexpr WORD OWNER_SAME = 2;        // the owner prints
constexpr WORD OWNER_NONE_STORED = 3; // a user but no stored owner
constexpr WORD OWNER_NONE_PUSHED = 4; // a stored owner but no user
constexpr WORD OWNER_DIFFERENT = 5;

// Compares the first 32 characters of the stored owner with the first 32 of
// the pushed user name; they are the same only when the texts, the sums and
// the lengths all agree. 1 to 5 as above. The PDEV must be valid.
WORD CompareJobOwner(PDEV* pdev);

// The four job-option enables of the JOB_STATE: 1 when the stored result is 1
// or 2, else 0. The PDEV must be valid.
void ApplyJobOwnerCheck(PDEV* pdev);
