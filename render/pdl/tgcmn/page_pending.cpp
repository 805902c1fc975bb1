// TEMPORARY: weak stand-ins for the routines of neighbouring writers that the
// page commands, the page set-up and the binding shift call, until their
// owning writers are in this tree (clip and raster operations, brushes and
// pens, the drawing-scale record, the path cache, the sheet plan and captured
// content, the blank-page buffer). Each gives the answer of a job without a
// sheet plan and otherwise writes nothing; the real definition replaces it at
// link time. Delete this file once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_links.h"
#include "settings/driver_services.h"

#define PENDING __attribute__((weak))

PENDING int UpdateClip(PDEV*, CLIPOBJ*, RECTL*) {
    return 1;
}
PENDING int WriteRop2(PDEV*, ULONG) {
    return 1;
}
PENDING void ForgetClipCache(PDEV*) {}
PENDING void ForgetPathCache(PDEV*) {}
PENDING BOOL SelectCosmeticPen(PDEV*, BRUSHOBJ*, LINEATTRS*) {
    return TRUE;
}
PENDING int WriteMonoPatternBrush(PDEV*, const BYTE*) {
    return 1;
}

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

PENDING int IsSheetPlanInUse(PDEV*) {
    return 0;
}
PENDING int CollectSheetItems(PDEV*, LONG, SHEET_ITEM*) {
    return 0;
}
PENDING int GetPlanPaper(PDEV*, SHORT*) {
    return 0;
}
PENDING int GetPlanTray(PDEV*, SHORT*) {
    return 0;
}
PENDING int GetPlanSideOfPage(PDEV*, int*, int*) {
    return 0;
}
PENDING int GetPlanDuplexOfPage(PDEV*, LONG, int*, int*) {
    return 0;
}
PENDING int HasCapturedContent(PDEV*, SHORT) {
    return 0;
}
PENDING int ReplayCapturedContent(PDEV*, int, SHORT) {
    return 1;
}

PENDING void FlushPageBuffer(PDEV*) {}
PENDING int SendSpillFile(PDEV*) {
    return 1;
}
PENDING int GetBufferedPageBlank(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->bufferedPageBlank : 0;
}
