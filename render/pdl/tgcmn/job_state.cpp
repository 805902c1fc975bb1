/*
 * Finds the JOB_STATE inside a PDEV and sends page-language bytes to the one sink that its flags
 * select. The other routines are small switches on that record. Those that take a PDEV look the
 * record up afresh and do nothing, or return 0, when there is none.
 */
#include "render/pdl/tgcmn/job_state.h"

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/output_links.h"

DWORD GetJobStateSize() {
    return JOB_STATE_SIZE;
}

JOB_STATE* GetJobState(PDEV* pdev) {
    if (!pdev) return nullptr;
    LONG offset = static_cast<LONG>(pdev->envOffset + ENV_EXTRA_BYTES);
    JOB_STATE* job = reinterpret_cast<JOB_STATE*>(reinterpret_cast<BYTE*>(pdev) + offset);
    // Every lookup writes this field, so even a plain query modifies the record.
    job->ownOffset = offset;
    return job;
}

void RouteOutput(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !bytes || count == 0) return;
    if (job->discardOutput == 1) return;
    const bool fax = IsFaxJob(pdev);
    if (fax && !HasFaxDestinations(pdev)) return;
    // Tested ahead of both captures, so while buffering is on their flags have no effect on new
    // output.
    if (job->blankPageBuffering) {
        PageBufferWrite(pdev, bytes, count);
        return;
    }
    if (fax && IsFaxThroughFiles(pdev) && HasFaxDestinations(pdev) && !StoresFaxPages(pdev)) {
        FaxCaptureWrite(pdev, bytes, count);
        return;
    }
    if (job->contentCapture == 1) {
        CaptureWrite(pdev, bytes, count);
        return;
    }
    // The write callback counts in 16 bits: hand longer writes on in pieces.
    const BYTE* p = static_cast<const BYTE*>(bytes);
    while (count > 0) {
        // The comparison is made in 32 bits before the cast; 150,000 bytes go out as 65,535,
        // 65,535 and 18,930.
        WORD piece = static_cast<WORD>(count < WRITE_CALLBACK_MAX ? count : WRITE_CALLBACK_MAX);
        // A refusal drops the remaining bytes, and the caller gets no sign of it.
        if (!pdev->writeCallback || !pdev->writeCallback(pdev, p, piece)) return;
        p += piece;
        count -= piece;
    }
}

void SetJobWrapperOff(PDEV* pdev) {
    if (JOB_STATE* job = GetJobState(pdev)) job->jobWrapperOff = 1;
}

void SetWatermarkMode(PDEV* pdev, LONG value) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    pdev->watermarkMode = 1;
    job->watermarkDrawing = 1;
    job->watermarkKind = static_cast<SHORT>(value);
}

// Leaves watermarkKind at its last value.
void ClearWatermarkMode(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    pdev->watermarkMode = 0;
    job->watermarkDrawing = 0;
}

int IsTrailerDue(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job && job->headerWritten == 1 && job->trailerEnabled == 1 ? 1 : 0;
}

int GetPageBlank(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->pageBlank : 0;
}

void SetPageBlank(PDEV* pdev, int value) {
    // Only the low 8 bits are kept, so 256 would store 0.
    if (JOB_STATE* job = GetJobState(pdev)) job->pageBlank = static_cast<BYTE>(value);
}

void BeginContentCapture(JOB_STATE* job) {
    if (job) job->contentCapture = 1;
}

void EndContentCapture(JOB_STATE* job) {
    if (job) job->contentCapture = 0;
}
