// The links of the output path between the stream and routing, and the
// targets routing hands bytes to besides the output buffer. Each is defined
// by the layer that owns it.
#pragma once

#include <w32/windows.h>

#include "render/customnt/tvddigfx/pdev.h"

// Functions of the rendering library itself: calls between them need no
// GOT pointer on i386.
#pragma GCC visibility push(hidden)

// Routing of the job's bytes (job_state.h).
void RouteOutput(PDEV* pdev, const void* bytes, DWORD count);

// Routing's common case, decided where the bytes enter: the write of a print
// job (not a fax, lpOutput 1) that neither discards its output, buffers a
// blank page nor captures content goes to the write callback as it stands
// when it has 1 to 65,535 bytes, as RouteOutput would send it. False, with
// nothing done, when RouteOutput must decide.
inline bool RouteToWriteCallback(PDEV* pdev, const void* bytes, DWORD count) {
    if (!pdev || !bytes || count - 1 >= WRITE_CALLBACK_MAX || !pdev->writeCallback) return false;
    // Where GetJobState finds the job's state, noted in it as GetJobState does.
    const LONG offset = static_cast<LONG>(pdev->envOffset + ENV_EXTRA_BYTES);
    JOB_STATE* job = reinterpret_cast<JOB_STATE*>(reinterpret_cast<BYTE*>(pdev) + offset);
    job->ownOffset = offset;
    if (job->discardOutput == 1 || pdev->devmode.lpOutput == 1 || job->blankPageBuffering ||
        job->contentCapture == 1)
        return false;
    pdev->writeCallback(pdev, bytes, static_cast<WORD>(count));
    return true;
}

// Page-language entry layer: hands the bytes to RouteOutput.
inline void PdlWriteBytes(PDEV* pdev, const void* bytes, DWORD count) {
    if (!RouteToWriteCallback(pdev, bytes, count)) RouteOutput(pdev, bytes, count);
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
// The document's pages of a booklet fax with a cover sheet: they go through
// the page store, which imposes them, not into the fax capture.
BOOL StoresFaxPages(PDEV* pdev);
// A fax's cover page, drawn into a batch's file: a sheet of its own, one-
// sided, that is no page of the document (the document's first page keeps
// its side, its inserted sheets and its place in the sheet plan).
BOOL IsFaxCoverPage(PDEV* pdev);

// Routing targets: the blank-page buffer, the fax capture and the captured
// content of inserted sheets.
void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count);
void FaxCaptureWrite(PDEV* pdev, const void* bytes, DWORD count);
int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count);

#pragma GCC visibility pop
