/*
 * Holds the ordered list of functions that write a job's PJL settings, each paired with an on/off
 * switch and the kind of job it belongs to. RunPjlOptionTable in pjl_options.cpp walks the rows
 * from the top and calls each emitter whose row PjlOptionApplies accepts, so row order is the
 * order of the lines in the output. Rows 0 to 10 serve both job kinds, rows 11 to 39 print jobs
 * and rows 40 to 43 fax jobs.
 */
#include "render/pdl/tgcmn/pjl_options.h"

// Row(emitter, enable, job type); the reserved values are 1.
#define PJL_ROW(emitter, enable, jobType)                                                                    \
    { emitter, 1, enable, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, jobType }

// The extra element is the closing row with the null emitter, which is the walk's only stop
// condition, so it has to stay last. A row added in the middle moves the later lines of the job,
// and the row numbers at the right and PJL_OPTION_ROW_COUNT must follow. Rows 10, 33 and 37 all
// write HOLD, and rows 10, 32 and 37 can all write USERID, so switching on a second one of a group
// can repeat those settings in one job.
const PJL_OPTION_ENTRY PJL_OPTION_TABLE[PJL_OPTION_ROW_COUNT + 1] = {
    PJL_ROW(SetOptionJobName, PJL_ROW_ON, PJL_JOB_BOTH),          // 0
    PJL_ROW(SetOptionResolution, PJL_ROW_ON, PJL_JOB_BOTH),       // 1
    PJL_ROW(SetOptionCopies, PJL_ROW_ON, PJL_JOB_BOTH),           // 2
    PJL_ROW(SetOptionPaper, PJL_ROW_ON, PJL_JOB_BOTH),            // 3
    PJL_ROW(SetOptionOrientation, PJL_ROW_ON, PJL_JOB_BOTH),      // 4
    PJL_ROW(SetOptionPaperTray, PJL_ROW_ON, PJL_JOB_BOTH),        // 5
    PJL_ROW(SetOptionJobOffset, PJL_ROW_ON, PJL_JOB_BOTH),        // 6
    PJL_ROW(SetOptionCollate, PJL_ROW_ON, PJL_JOB_BOTH),          // 7
    PJL_ROW(SetOptionOutputBin, PJL_ROW_ON, PJL_JOB_BOTH),        // 8
    PJL_ROW(SetOptionTimeout, PJL_ROW_ON, PJL_JOB_BOTH),          // 9
    PJL_ROW(SetOptionSecurePrint, PJL_ROW_ON, PJL_JOB_BOTH),      // 10
    PJL_ROW(SetOptionStaplePosition, PJL_ROW_ON, PJL_JOB_PRINT),  // 11
    PJL_ROW(SetOptionDuplex, PJL_ROW_ON, PJL_JOB_PRINT),          // 12
    PJL_ROW(SetOptionFrontCover, PJL_ROW_ON, PJL_JOB_PRINT),      // 13
    PJL_ROW(SetOptionBackCover, PJL_ROW_ON, PJL_JOB_PRINT),       // 14
    PJL_ROW(SetOptionFrontTray, PJL_ROW_ON, PJL_JOB_PRINT),       // 15
    PJL_ROW(SetOptionBackTray, PJL_ROW_ON, PJL_JOB_PRINT),        // 16
    PJL_ROW(SetOptionLayout, PJL_ROW_ON, PJL_JOB_PRINT),          // 17
    PJL_ROW(SetOptionMediaType, PJL_ROW_ON, PJL_JOB_PRINT),       // 18
    PJL_ROW(SetOptionOutputMode, PJL_ROW_OFF, PJL_JOB_PRINT),     // 19
    PJL_ROW(SetOptionDensity, PJL_ROW_OFF, PJL_JOB_PRINT),        // 20
    PJL_ROW(SetOptionPunch, PJL_ROW_OFF, PJL_JOB_PRINT),          // 21
    PJL_ROW(SetOptionPunchHoles, PJL_ROW_OFF, PJL_JOB_PRINT),     // 22
    PJL_ROW(SetOptionFinishing, PJL_ROW_OFF, PJL_JOB_PRINT),      // 23
    PJL_ROW(SetOptionWait, PJL_ROW_OFF, PJL_JOB_PRINT),           // 24
    PJL_ROW(SetOptionSmoothing, PJL_ROW_OFF, PJL_JOB_PRINT),      // 25
    PJL_ROW(SetOptionFullBleed, PJL_ROW_OFF, PJL_JOB_PRINT),      // 26
    PJL_ROW(SetOptionWideMode, PJL_ROW_OFF, PJL_JOB_PRINT),       // 27
    PJL_ROW(SetOptionNone, PJL_ROW_OFF, PJL_JOB_PRINT),           // 28
    PJL_ROW(SetOptionFeedDirection, PJL_ROW_ON, PJL_JOB_PRINT),   // 29
    PJL_ROW(SetOptionChapter, PJL_ROW_OFF, PJL_JOB_PRINT),        // 30
    PJL_ROW(SetOptionPostInserter, PJL_ROW_OFF, PJL_JOB_PRINT),   // 31
    PJL_ROW(SetOptionUserId, PJL_ROW_OFF, PJL_JOB_PRINT),         // 32
    PJL_ROW(SetOptionHoldController, PJL_ROW_OFF, PJL_JOB_PRINT), // 33
    PJL_ROW(SetOptionImageShiftNone, PJL_ROW_OFF, PJL_JOB_PRINT), // 34
    PJL_ROW(SetOptionImageShift, PJL_ROW_OFF, PJL_JOB_PRINT),     // 35
    PJL_ROW(SetOptionPrintPosition, PJL_ROW_OFF, PJL_JOB_PRINT),  // 36
    PJL_ROW(SetOptionOutputMethod, PJL_ROW_OFF, PJL_JOB_PRINT),   // 37
    PJL_ROW(SetOptionTandem, PJL_ROW_OFF, PJL_JOB_PRINT),         // 38
    PJL_ROW(SetOptionPcFaxOff, PJL_ROW_ON, PJL_JOB_PRINT),        // 39
    PJL_ROW(SetOptionPcFaxMode, PJL_ROW_ON, PJL_JOB_FAX),         // 40
    PJL_ROW(SetOptionPcFaxPas, PJL_ROW_ON, PJL_JOB_FAX),          // 41
    PJL_ROW(SetOptionPcFaxDelay, PJL_ROW_ON, PJL_JOB_FAX),        // 42
    PJL_ROW(SetOptionPcFaxNumbers, PJL_ROW_ON, PJL_JOB_FAX),      // 43
    PJL_ROW(nullptr, PJL_ROW_OFF, 0),
};

#undef PJL_ROW
