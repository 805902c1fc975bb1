// Placeholders for the services of the fax job at print time, whose code is
// not written yet. Each is weak: the real definition wins. None invents or
// loses job data silently:
// - the cover-sheet job fails (0), so a fax with a cover sheet fails its
//   document event instead of sending pages without their cover;
// - the send time and the timer-print time are not sent (0): the job keeps
//   the time the rendering library already holds (none for a fax, so it is
//   sent at once; none for a timer print, so its job header carries no timer
//   lines and its confirmation box is not shown);
// - the temporary-file records are written as the fax job writes them, so
//   a spill file is cleaned up after a crash.
#include "settings/printer_state.h"
#include "ui/docevents/doc_events.h"

__attribute__((weak)) int SendScheduledSendTime(HDC, BYTE, BYTE) {
    return 0;
}

__attribute__((weak)) int SendTimerPrintTime(HDC, WORD, WORD) {
    return 0;
}

__attribute__((weak)) int RunFaxCoverJob(HANDLE, HDC) {
    return 0;
}

__attribute__((weak)) void RecordTempFileCount(HANDLE printer, DWORD count) {
    WCHAR name[32];
    if (ReadPrinterName(printer, name)) WriteCoverTempCount(name, count);
}

__attribute__((weak)) void RecordTempFileName(HANDLE printer, DWORD index, LPCWSTR path) {
    WCHAR name[32];
    if (ReadPrinterName(printer, name)) WriteCoverTempName(name, static_cast<int>(index), path);
}
