// TEMPORARY: weak stand-ins for the routing targets and lifecycle links whose
// owners (job-kind predicates and fax capture, blank-page buffer, sheet plan,
// captured content) are not in this tree yet. Each does the plain part of its job; a real definition
// anywhere in the library replaces it at link time. Delete this file once
// every one of them has its real definition.
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/locked_memory.h"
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

__attribute__((weak)) BOOL IsFaxJob(PDEV* pdev) {
    return pdev->devmode.lpOutput == 1;
}

__attribute__((weak)) BOOL IsFaxThroughFiles(PDEV* pdev) {
    return IsFaxJob(pdev) && pdev->devmode.CoverSheet == 1;
}

__attribute__((weak)) BOOL HasFaxDestinations(PDEV* pdev) {
    return pdev->jobState.destinations.count != 0;
}

__attribute__((weak)) void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE& job = pdev->jobState;
    job.pageBufferUsed = AppendBounded(job.pageBuffer, job.pageBufferUsed, kPageBufferSize, bytes, count);
}

__attribute__((weak)) void FaxCaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE& job = pdev->jobState;
    job.faxCaptureUsed =
        AppendBounded(job.faxCaptureBuffer, job.faxCaptureUsed, kFaxCaptureSize, bytes, count);
}

__attribute__((weak)) int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    CAPTURED_CONTENT_STORE& store = pdev->jobState.capturedContent;
    if (!store.buffer || !store.entries || count > kCaptureBufferSize - store.used) return 0;
    store.used = AppendBounded(store.buffer, store.used, kCaptureBufferSize, bytes, count);
    return 1;
}

__attribute__((weak)) void AllocPageBuffer(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    job.pageBuffer = job.blankPageBuffering ? static_cast<BYTE*>(AllocLockedZero(kPageBufferSize)) : nullptr;
    job.pageBufferUsed = 0;
}

__attribute__((weak)) void FreePageBuffer(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    FreeLocked(job.pageBuffer);
    job.pageBuffer = nullptr;
    job.pageBufferUsed = 0;
}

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
        IsFaxThroughFiles(pdev) ? static_cast<BYTE*>(AllocLockedZero(kFaxCaptureSize)) : nullptr;
    job.faxCaptureUsed = 0;
}

__attribute__((weak)) void FaxCaptureFree(PDEV* pdev) {
    JOB_STATE& job = pdev->jobState;
    FreeLocked(job.faxCaptureBuffer);
    job.faxCaptureBuffer = nullptr;
    job.faxCaptureUsed = 0;
}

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

__attribute__((weak)) int ReplayFaxFiles(PDEV*) {
    return 0;
}

__attribute__((weak)) void FreeSheetPlan(PDEV* pdev) {
    pdev->jobState.sheetPlan = SHEET_PLAN_STATE{};
}

__attribute__((weak)) void FreeCapturedContent(PDEV* pdev) {
    pdev->jobState.capturedContent = CAPTURED_CONTENT_STORE{};
}
