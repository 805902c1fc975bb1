// The links of the output path between the stream and routing, and the
// targets routing hands bytes to besides the output buffer. Each is defined
// by the layer that owns it.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Routing of the job's bytes (job_state.h).
void RouteOutput(PDEV* pdev, const void* bytes, DWORD count);

// Page-language entry layer: hands the bytes to RouteOutput.
inline void PdlWriteBytes(PDEV* pdev, const void* bytes, DWORD count) {
    RouteOutput(pdev, bytes, count);
}

// Device layer: the stream's raw write; hands the bytes to PdlWriteBytes.
// Both links only pass the bytes on, so they stand here, where a write
// costs no call of its own for them.
inline void DevWriteRaw(PDEV* pdev, const void* bytes, DWORD count) {
    PdlWriteBytes(pdev, bytes, count);
}

// Job kind of the job's DRV_DEVMODE and its fax destinations.
BOOL IsFaxJob(PDEV* pdev);           // lpOutput 1
BOOL IsFaxThroughFiles(PDEV* pdev);  // a fax with a cover sheet
BOOL HasFaxDestinations(PDEV* pdev); // the destination count is not 0

// Routing targets: the blank-page buffer, the fax capture and the captured
// content of inserted sheets.
void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count);
void FaxCaptureWrite(PDEV* pdev, const void* bytes, DWORD count);
int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count);
