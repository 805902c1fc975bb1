// The job and page state lifecycle of the page-language writer: the JOB_STATE
// is set up at document start, carried across a device-context reset, prepared
// at each page start and released at document end.
#include <cstddef>
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/blank_pages.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_lifecycle.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/jobheader.h"
#include "render/pdl/tgcmn/output_links.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/page_setup.h"
#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"

namespace {

constexpr DWORD kInsertedSheetTableSize = 60928; // 128 INTERSHEET_ENTRY

// Copies one field of DRV_DEVMODE from src to dst (fields may lie at odd
// offsets: copied as bytes).
#define COPY_DEVMODE_FIELD(dst, src, field)                                                                  \
    memcpy(reinterpret_cast<BYTE*>(dst) + offsetof(DRV_DEVMODE, field),                                      \
           reinterpret_cast<const BYTE*>(src) + offsetof(DRV_DEVMODE, field), sizeof(DRV_DEVMODE::field))

// Releases what the JOB_STATE still owns: buffers of a document that did not
// reach its end.
void ReleaseLeftovers(PDEV* pdev, JOB_STATE* job) {
    if (job->pageBuffer) FreePageBuffer(pdev);
    if (job->faxCaptureBuffer) FaxCaptureFree(pdev);
    if (job->capturedContent.buffer || job->capturedContent.entries) FreeCapturedContent(pdev);
    if (job->sheetPlan.plan) FreeSheetPlan(pdev);
    PoolFree(pdev->pool, job->insertedSheets);
    job->insertedSheets = nullptr;
}

// The blocks of the job's buffers go from the old PDEV's pool into the new
// one's with the state (a block of no pool of the old PDEV stays where it is).
void MoveJobBuffers(PDEV* newPdev, PDEV* oldPdev, JOB_STATE* job) {
    void* const buffers[] = {job->pageBuffer,     job->faxCaptureBuffer,       job->insertedSheets,
                             job->sheetPlan.plan, job->capturedContent.buffer, job->capturedContent.entries};
    for (void* buffer : buffers)
        if (buffer) PoolMove(oldPdev->pool, newPdev->pool, buffer);
    MoveCapturedContent(newPdev, oldPdev, job);
}

} // namespace

void InitJobState(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev); // also records the own offset
    if (!job) return;
    ReleaseLeftovers(pdev, job);
    const DRV_DEVMODE& dm = pdev->devmode;

    job->headerWritten = 0;
    job->pageSetupWritten = 0;
    job->documentOpen = 1;
    job->printedPage = 1;
    job->firstPageStarted = 0;
    job->faxOnPaper &= FAX_ON_PAPER; // each document of the context is told at its first page

    job->jobWrapperOff = dm.lpOverlay == 2 ? 1 : 0;
    job->trailerEnabled = 0;
    job->pageBlank = 1;
    job->pageSetup = PAGE_SETUP_RECORD{};

    // The native language leaves a blank page out at its eject; the others
    // hold each page back. A booklet holds nothing in any language: its page
    // store needs every page's bytes in their own sections, keeps each
    // page's place and leaves a blank page's drawing out when it replays.
    // A fax with a cover sheet holds its pages as any job does: a page it
    // lets go of goes on into the fax capture, so its cover adds the cover
    // page and no blank page.
    job->blankPageBuffering = (job->jobWrapperOff || dm.lpPDLType == 0 || pdev->orderMode == ORDER_BOOKLET)
                                  ? 0
                                  : dm.PaperLess_Check;

    job->bufferedPageBlank = 0;
    job->bufferPageOpen = 0;
    memset(job->spillFilePath, 0, sizeof job->spillFilePath);
    job->spillByteCount = 0;
    job->pageSetupAtPageStart = PAGE_SETUP_RECORD{};
    job->printedPageAtPageStart = 1;
    AllocPageBuffer(pdev);

    job->timerPrintTime = SCHEDULE_TIME{};
    pdev->watermarkMode = 0;
    job->watermarkDrawing = 0;
    job->watermarkKind = 1;

    job->sheetPlan = SHEET_PLAN_STATE{};
    job->sheetPlanPosition = 1;
    job->contentCapture = 0;
    job->insertedSheets = static_cast<BYTE*>(PoolAlloc(pdev->pool, kInsertedSheetTableSize));
    job->insertedSheetCount = 0;
    memset(job->insertedSheetListValues, 0, sizeof job->insertedSheetListValues);
    job->insertedSheetMode = 0;
    job->tabPagesSent = 0;
    job->capturedContent = CAPTURED_CONTENT_STORE{};

    SetDrawingKind(pdev, 0);
    BuildToneLut(pdev);
    job->faxSendTime = SCHEDULE_TIME{};
    FaxCaptureInit(pdev);
    memset(job->userSizes, 0, sizeof job->userSizes);
}

void TeardownJobState(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    SetDrawingKind(pdev, 0);
    FreeCapturedContent(pdev);

    // The closing sequence, written only when it is due and the wrapper is on.
    // What is still held goes out with it before a fax's files are replayed:
    // the last page and the closing sequence belong in its common file.
    const bool trailerWritten = WriteJobTrailer(pdev);
    EndBufferedDocument(pdev);
    KeepImposedFaxPages(pdev);
    if (trailerWritten && IsFaxThroughFiles(pdev)) ReplayFaxFiles(pdev);
    FaxCaptureFree(pdev);

    job->documentOpen = 0;
    job->discardOutput = 0;
    job->jobWrapperOff = 0;
    FreeSheetPlan(pdev);
    job->pageBlank = 1;

    job->bufferedPageBlank = 0;
    job->bufferPageOpen = 0;
    FreePageBuffer(pdev);
    PoolFree(pdev->pool, job->insertedSheets);
    job->insertedSheets = nullptr;
}

void KeepJobDevmode(PDEV* newPdev, PDEV* oldPdev) {
    // The new settings a page may change, kept aside.
    DRV_DEVMODE kept;
    memcpy(&kept, &newPdev->devmode, sizeof kept);
    DRV_DEVMODE* dst = &newPdev->devmode;
    memcpy(reinterpret_cast<BYTE*>(dst) + DRV_EXTRA_OFFSET,
           reinterpret_cast<const BYTE*>(&oldPdev->devmode) + DRV_EXTRA_OFFSET,
           DRV_EXTRA_SIZE + ENV_EXTRA_SIZE);

    COPY_DEVMODE_FIELD(dst, &kept, PublicMirror);
    COPY_DEVMODE_FIELD(dst, &kept, lpOutputPaper);
    COPY_DEVMODE_FIELD(dst, &kept, PaperPrintArea);
    COPY_DEVMODE_FIELD(dst, &kept, PaperPrintAreaDots);
    COPY_DEVMODE_FIELD(dst, &kept, OutputPrintAreaDots);
    COPY_DEVMODE_FIELD(dst, &kept, PaperSizeDots);
    COPY_DEVMODE_FIELD(dst, &kept, OutputSizeDots);
    COPY_DEVMODE_FIELD(dst, &kept, Reserved855);
    COPY_DEVMODE_FIELD(dst, &kept, Zoom);
    COPY_DEVMODE_FIELD(dst, &kept, FontSubstList);

    COPY_DEVMODE_FIELD(dst, &kept, MediaSource);
    COPY_DEVMODE_FIELD(dst, &kept, lpOutputTray);
    COPY_DEVMODE_FIELD(dst, &kept, OutputPaperWidth);
    COPY_DEVMODE_FIELD(dst, &kept, OutputPaperLength);
    COPY_DEVMODE_FIELD(dst, &kept, UserPaperPrintAreaDots);
    COPY_DEVMODE_FIELD(dst, &kept, OutputPrintArea);
}

void CopyJobState(PDEV* newPdev, PDEV* oldPdev) {
    JOB_STATE* to = GetJobState(newPdev);
    JOB_STATE* from = GetJobState(oldPdev);
    if (!to || !from) return;
    ReleaseLeftovers(newPdev, to);

    to->headerWritten = from->headerWritten;
    to->pageSetupWritten = from->pageSetupWritten;
    to->firstPageStarted = from->firstPageStarted;
    to->documentOpen = from->documentOpen;
    if (from->documentOpen == 1) KeepJobDevmode(newPdev, oldPdev);

    to->discardOutput = from->discardOutput;
    to->faxOnPaper = (to->faxOnPaper & FAX_ON_PAPER) | (from->faxOnPaper & FAX_ON_PAPER_PAGE_BEGUN);
    to->printedPage = from->printedPage;
    to->jobWrapperOff = from->jobWrapperOff;
    to->trailerEnabled = from->trailerEnabled;
    // An N-up sheet stays open across a reset between its pages: the ink
    // its earlier pages put on it still decides whether it is ejected.
    to->pageBlank = from->documentOpen == 1 ? from->pageBlank : 1;
    to->pageSetup = from->pageSetup;
    to->blankPageBuffering = from->blankPageBuffering;
    to->bufferedPageBlank = from->bufferedPageBlank;
    to->bufferPageOpen = from->bufferPageOpen;
    memcpy(to->spillFilePath, from->spillFilePath, sizeof to->spillFilePath);
    to->spillFilePath[259] = 0;
    to->spillByteCount = from->spillByteCount;
    to->pageBuffer = from->pageBuffer;
    to->pageBufferUsed = from->pageBufferUsed;
    to->pageSetupAtPageStart = from->pageSetupAtPageStart;
    to->printedPageAtPageStart = from->printedPageAtPageStart;
    to->pageWidth = from->pageWidth;
    to->pageHeight = from->pageHeight;
    memcpy(to->documentTitle, from->documentTitle, sizeof to->documentTitle);
    memset(to->userName, 0, sizeof to->userName);
    memcpy(to->userName, from->userName, 255 * sizeof(WCHAR));
    memcpy(to->applicationName, from->applicationName, sizeof to->applicationName);
    to->userNameSum = from->userNameSum;
    to->userNameLength = from->userNameLength;
    to->ownerCheckResult = from->ownerCheckResult;
    to->privateHoldEnable = from->privateHoldEnable;
    to->controllerHoldEnable = from->controllerHoldEnable;
    to->outputMethodEnable = from->outputMethodEnable;
    to->timerPrintEnable = from->timerPrintEnable;
    newPdev->watermarkMode = oldPdev->watermarkMode;
    to->watermarkDrawing = from->watermarkDrawing;
    to->watermarkKind = from->watermarkKind;
    to->sheetPlan = from->sheetPlan;
    to->sheetPlanPosition = from->sheetPlanPosition;
    to->contentCapture = from->contentCapture;
    to->insertedSheets = from->insertedSheets;
    to->insertedSheetCount = from->insertedSheetCount;
    memcpy(to->insertedSheetListValues, from->insertedSheetListValues, sizeof to->insertedSheetListValues);
    to->insertedSheetMode = from->insertedSheetMode;
    to->tabPagesSent = from->tabPagesSent;
    to->capturedContent = from->capturedContent;
    to->drawingKind = from->drawingKind;
    memcpy(to->toneTable, from->toneTable, sizeof to->toneTable);
    FaxCopyState(newPdev, oldPdev);
    memcpy(to->userSizes, from->userSizes, sizeof to->userSizes);
    to->timerPrintTime = from->timerPrintTime;

    // The buffers changed owner: the old PDEV must not release them.
    MoveJobBuffers(newPdev, oldPdev, to);
    from->pageBuffer = nullptr;
    from->pageBufferUsed = 0;
    from->faxCaptureBuffer = nullptr;
    from->faxCaptureUsed = 0;
    from->insertedSheets = nullptr;
    from->capturedContent = CAPTURED_CONTENT_STORE{};
    from->sheetPlan = SHEET_PLAN_STATE{};
}

void BeginJobPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    SetDrawingKind(pdev, 1);
    if (job->faxOnPaper & FAX_ON_PAPER) job->faxOnPaper |= FAX_ON_PAPER_PAGE_BEGUN;

    const DRV_DEVMODE& dm = pdev->devmode;
    LONG area[4];
    memcpy(area, reinterpret_cast<const BYTE*>(&dm) + offsetof(DRV_DEVMODE, OutputPrintAreaDots),
           sizeof area);
    LONG width = area[2] - area[0];
    LONG height = area[3] - area[1];
    if (dm.PublicMirror.dmOrientation == 2) {
        LONG t = width;
        width = height;
        height = t;
    }
    job->pageWidth = static_cast<SHORT>(width);
    job->pageHeight = static_cast<SHORT>(height);

    WriteLeadingSheets(pdev);
    if (job->pageSetupWritten == 0) {
        BeginBufferedPage(pdev); // what was written before the page goes out now
        PageSetupSequence(pdev);
        job->pageSetupWritten = 1;
        if (job->firstPageStarted == 0) job->firstPageStarted = 1;
    }
    ResetPageClip(pdev);
}

void EndJobPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || job->jobWrapperOff) return;
    WriteInsertedSheets(pdev);
}

void ReleaseJobState(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (job) ReleaseLeftovers(pdev, job);
}
