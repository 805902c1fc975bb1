// TEMPORARY: weak stand-ins for the output-path links whose owning layers
// (device layer, page-language entry layer, blank-page buffer, fax capture,
// captured content) are not in this tree yet. Each does the plain part of
// its job; a real definition anywhere in the library replaces it at link
// time. Delete this file once every one of them has its real definition.
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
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

__attribute__((weak)) void DevWriteRaw(PDEV* pdev, const void* bytes, DWORD count) {
    PdlWriteBytes(pdev, bytes, count);
}

__attribute__((weak)) void PdlWriteBytes(PDEV* pdev, const void* bytes, DWORD count) {
    RouteOutput(pdev, bytes, count);
}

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
