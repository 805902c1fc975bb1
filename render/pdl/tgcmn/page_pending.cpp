// TEMPORARY: weak stand-ins for the routines of neighbouring writers that the
// page commands, the page set-up and the binding shift call, until their
// owning writers are in this tree (clip and raster operations, the
// drawing-scale record, the path cache, the blank-page buffer). Each writes
// nothing of its own; the blank-page buffer passes the job's bytes on
// without losing any. The real definition replaces each at
// link time. Delete this file once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_links.h"
#include "settings/driver_services.h"

#define PENDING __attribute__((weak))

PENDING SCALE_RECORD* NewScaleRecord(LONG xOffset, LONG yOffset, LONG percent) {
    if (percent <= 0) return nullptr;
    auto* record = static_cast<SCALE_RECORD*>(AllocLockedBlock(sizeof(SCALE_RECORD)));
    if (!record) return nullptr;
    record->scale = percent * 100;
    record->xOffset = xOffset;
    record->yOffset = yOffset;
    return record;
}

PENDING SCALE_RECORD* SwapScaleRecord(PDEV* pdev, SCALE_RECORD* record) {
    if (!record) return nullptr;
    SCALE_RECORD* previous = NewScaleRecord(pdev->cellX, pdev->cellY, 1);
    if (!previous) return record;
    previous->scale = pdev->scale;
    pdev->scale = record->scale;
    pdev->cellX = record->xOffset;
    pdev->cellY = record->yOffset;
    FreeLockedBlock(record);
    return previous;
}

// The blank-page buffer without its spill file: a page's bytes stay where
// they are in the page buffer until its end decides. Before a page opens, the
// buffer's bytes (the job header, the closing sequence) go out at once; the
// flush at a page's end leaves them in place as the held page
// (spillByteCount), which SendSpillFile sends and a dropped page forgets.
namespace {

constexpr DWORD kSpillPiece = 16384;

void SendHeldBytes(PDEV* pdev, const BYTE* bytes, DWORD count) {
    while (count > 0 && pdev->writeCallback) {
        const WORD piece = static_cast<WORD>(count < kSpillPiece ? count : kSpillPiece);
        if (!pdev->writeCallback(pdev, bytes, piece)) return;
        bytes += piece;
        count -= piece;
    }
}

} // namespace

PENDING void FlushPageBuffer(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->pageBuffer) return;
    if (job->bufferPageOpen) {
        job->spillByteCount = job->pageBufferUsed;
    } else {
        SendHeldBytes(pdev, job->pageBuffer, job->pageBufferUsed);
    }
    job->pageBufferUsed = 0;
}
PENDING int SendSpillFile(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->pageBuffer) return 1;
    SendHeldBytes(pdev, job->pageBuffer, job->spillByteCount);
    return 1;
}
PENDING int GetBufferedPageBlank(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->bufferedPageBlank : 0;
}
