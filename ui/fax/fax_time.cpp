// Dates of the fax send time and the timer print: the next time the clock
// shows hour:minute, today or tomorrow.
#include "ui/fax/fax_job.h"

#include <w32/kernel.h>

int IsLeapYear(WORD year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0;
}

void GetLocalTimeWords(SYSTEMTIME* out) {
    GetLocalTime(out);
}

// Leaves out untouched when either pointer is null; otherwise starts from a copy of now, so
// seconds and milliseconds stay those of now.
void NextOccurrenceDate(WORD hour, WORD minute, const SYSTEMTIME* now, SYSTEMTIME* out) {
    if (now == nullptr || out == nullptr) return;
    *out = *now;
    // The current minute still counts as today: at 14:30, a request for 14:30 keeps the date and
    // 14:29 takes tomorrow's.
    const bool passed = hour < now->wHour || (hour == now->wHour && minute < now->wMinute);
    if (passed) {
        WORD last = 31;
        switch (now->wMonth) {
        case 4:
        case 6:
        case 9:
        case 11:
            last = 30;
            break;
        case 2:
            last = IsLeapYear(now->wYear) ? 29 : 28;
            break;
        default:
            break;
        }
        // From 31 December 2023 this gives 1 January 2024; 28 February 2024 becomes the 29th, as
        // last is 29.
        if (now->wDay >= last) {
            out->wDay = 1;
            if (now->wMonth >= 12) {
                out->wMonth = 1;
                out->wYear = WORD(now->wYear + 1);
            } else {
                out->wMonth = WORD(now->wMonth + 1);
            }
        } else {
            out->wDay = WORD(now->wDay + 1);
        }
    }
    out->wHour = hour;
    out->wMinute = minute;
}
