// TEMPORARY: weak stand-ins for the routing targets and lifecycle links whose
// owners (blank-page suppression, fax capture, the sheet plan of inserted
// sheets and its captured content) are not in this tree yet. Each does the
// plain part of its job, with its buffers from the PDEV's pool; a real
// definition anywhere in the library replaces it at link time. Delete this
// file once every one of them has its real definition.
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/output_links.h"

namespace {

constexpr DWORD kPageBufferSize = 1024000;
constexpr DWORD kFaxCaptureSize = 1024000;
constexpr DWORD kCaptureBufferSize = 307200;

// Appends what fits and returns the new byte count; a missing buffer stores
// nothing. (The counts live in the packed JOB_STATE: passed by value.)
DWORD AppendBounded(BYTE* buffer, DWORD used, DWORD size, const void* bytes, DWORD count) {
    if (!buffer || used >= size) return used;
    DWORD n = count < size - used ? count : size - used;
    memcpy(buffer + used, bytes, n);
    return used + n;
}

} // namespace

// Fax capture: the job kind of the job's settings (1 fax, 2 print).
__attribute__((weak)) BOOL IsFaxJob(PDEV* pdev) {
    return pdev->devmode.lpOutput == 1;
}

// Fax capture: a fax with a cover sheet, sent in batch files.
__attribute__((weak)) BOOL IsFaxThroughFiles(PDEV* pdev) {
    return IsFaxJob(pdev) && pdev->devmode.CoverSheet == 1;
}

// Fax capture: the job has destinations to send to.
__attribute__((weak)) BOOL HasFaxDestinations(PDEV* pdev) {
    return pdev->jobState.destinations.count != 0;
}

// Blank-page suppression: a buffered page's bytes held back in the page
// buffer (no spill file here: what does not fit is dropped).
__attribute__((weak)) void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE& job = pdev->jobState;
    job.pageBufferUsed = AppendBounded(job.pageBuffer, job.pageBufferUsed, kPageBufferSize, bytes, count);
}

// Fax capture: the bytes of a fax with a cover sheet kept for its batch and
// common files (what does not fit is dropped).
__attribute__((weak)) void FaxCaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE& job = pdev->jobState;
    job.faxCaptureUsed =
        AppendBounded(job.faxCaptureBuffer, job.faxCaptureUsed, kFaxCaptureSize, bytes, count);
}

// Inserted sheets: output drawn for index-tab sheets kept in the captured
// content until the sheets are written; 0 when it does not fit.
__attribute__((weak)) int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    CAPTURED_CONTENT_STORE& store = pdev->jobState.capturedContent;
    if (!store.buffer || !store.entries || count > kCaptureBufferSize - store.used) return 0;
    store.used = AppendBounded(store.buffer, store.used, kCaptureBufferSize, bytes, count);
    return 1;
}

// Blank-page suppression: the page buffer of a document that buffers pages.
__attribute__((weak)) void AllocPageBuffer(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    job.pageBuffer =
        job.blankPageBuffering ? static_cast<BYTE*>(PoolAlloc(pdev->pool, kPageBufferSize)) : nullptr;
    job.pageBufferUsed = 0;
}

// Blank-page suppression: the page buffer released.
__attribute__((weak)) void FreePageBuffer(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    PoolFree(pdev->pool, job.pageBuffer);
    job.pageBuffer = nullptr;
    job.pageBufferUsed = 0;
}

// Fax capture: the fax part of the job state cleared at document start,
// with the capture buffer of a fax with a cover sheet.
__attribute__((weak)) void FaxCaptureInit(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    job.destinations.count = 0;
    job.faxFileByteCount = 0;
    memset(job.faxTempDirectory, 0, sizeof job.faxTempDirectory);
    memset(&job.commonFileName, 0, sizeof job.commonFileName);
    memset(job.batchFileNames, 0, sizeof job.batchFileNames);
    job.recipientCount = 0;
    job.batchCount = 0;
    job.currentBatch = 0;
    memset(job.reserved2348, 0, sizeof job.reserved2348);
    job.batchFirstDestination = 0;
    job.batchEndDestination = 0;
    job.faxCaptureTarget = 0;
    job.faxCaptureBuffer =
        IsFaxThroughFiles(pdev) ? static_cast<BYTE*>(PoolAlloc(pdev->pool, kFaxCaptureSize)) : nullptr;
    job.faxCaptureUsed = 0;
}

// Fax capture: the capture buffer released.
__attribute__((weak)) void FaxCaptureFree(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    PoolFree(pdev->pool, job.faxCaptureBuffer);
    job.faxCaptureBuffer = nullptr;
    job.faxCaptureUsed = 0;
}

// Fax capture: the fax part of the job state carried to a reset PDEV (the
// capture buffer changes owner).
__attribute__((weak)) void FaxCopyState(PDEV* newPdev, PDEV* oldPdev) {
    JOB_STATE& to = newPdev->jobState;
    const JOB_STATE& from = oldPdev->jobState;
    to.destinations = from.destinations;
    to.faxFileByteCount = from.faxFileByteCount;
    memcpy(to.faxDocumentName, from.faxDocumentName, sizeof to.faxDocumentName);
    memcpy(to.faxTempDirectory, from.faxTempDirectory, sizeof to.faxTempDirectory);
    to.commonFileName = from.commonFileName;
    memcpy(to.batchFileNames, from.batchFileNames, sizeof to.batchFileNames);
    to.recipientCount = from.recipientCount;
    to.batchCount = from.batchCount;
    to.currentBatch = from.currentBatch;
    memcpy(to.reserved2348, from.reserved2348, sizeof to.reserved2348);
    to.batchFirstDestination = from.batchFirstDestination;
    to.batchEndDestination = from.batchEndDestination;
    to.faxCaptureTarget = from.faxCaptureTarget;
    to.faxSendTime = from.faxSendTime;
    to.faxCaptureBuffer = from.faxCaptureBuffer;
    to.faxCaptureUsed = from.faxCaptureUsed;
}

// Fax capture: the batch and common files sent at document end (nothing to
// send here).
__attribute__((weak)) int ReplayFaxFiles(PDEV*) {
    return 0;
}

// Inserted sheets: the sheet plan released.
__attribute__((weak)) void FreeSheetPlan(PDEV* pdev) {
    pdev->jobState.sheetPlan = SHEET_PLAN_STATE{};
}

// Inserted sheets: the captured content released.
__attribute__((weak)) void FreeCapturedContent(PDEV* pdev) {
    pdev->jobState.capturedContent = CAPTURED_CONTENT_STORE{};
}
