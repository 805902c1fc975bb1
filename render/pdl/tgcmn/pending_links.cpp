// TEMPORARY: weak stand-ins for the routing target and lifecycle links whose
// owner (blank-page suppression) is not in this tree yet. Each does the
// plain part of its job, with its buffers from the PDEV's pool; a real
// definition anywhere in the library replaces it at link time. Delete this
// file once every one of them has its real definition.
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/output_links.h"

namespace {

constexpr DWORD kPageBufferSize = 1024000;

// Appends what fits and returns the new byte count; a missing buffer stores
// nothing. (The counts live in the packed JOB_STATE: passed by value.)
DWORD AppendBounded(BYTE* buffer, DWORD used, DWORD size, const void* bytes, DWORD count) {
    if (!buffer || used >= size) return used;
    DWORD n = count < size - used ? count : size - used;
    memcpy(buffer + used, bytes, n);
    return used + n;
}

} // namespace

// Blank-page suppression: a buffered page's bytes held back in the page
// buffer (no spill file here: what does not fit is dropped).
__attribute__((weak)) void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE& job = pdev->jobState;
    job.pageBufferUsed = AppendBounded(job.pageBuffer, job.pageBufferUsed, kPageBufferSize, bytes, count);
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
