// The machine's clock for the dialogs that show or check the time of day.
#pragma once

#include <w32/testing.h>
#include <w32/windows.h>

namespace uitest {

// Sets the machine's clock to hour:minute of 12 December 2026.
inline void SetClockAt(WORD hour, WORD minute) {
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 12;
    now.wHour = hour;
    now.wMinute = minute;
    w32test::SetClock(now);
}

} // namespace uitest
