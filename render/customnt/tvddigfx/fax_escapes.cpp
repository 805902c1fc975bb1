// The fax family of the private escapes and the cover-page state.
#include "render/customnt/tvddigfx/fax_escapes.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/fax_capture.h"
#include "render/pdl/tgcmn/blank_pages.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"

const ESCAPE_SHAPE g_FaxEscapeShapes[] = {
    {ESC_SET_COVER_PAGE_STATE, sizeof(COVER_PAGE_STATE), 0},
    {ESC_GET_PHONE_LIST_ID, 0, sizeof(DWORD)},
    {ESC_CLEAR_PHONE_LIST_ID, 0, 0},
    {ESC_SET_DESTINATIONS, sizeof(PHONEBOOK_BLOCK), 0},
    {ESC_SET_DEST_FIRST, sizeof(LONG), 0},
    {ESC_SET_DEST_END, sizeof(LONG), 0},
    {ESC_SET_DEST_COUNT, sizeof(LONG), 0},
    {ESC_SET_BATCH_COUNT, sizeof(LONG), 0},
    {ESC_SET_BATCH_INDEX, sizeof(LONG), 0},
    {ESC_WRITE_JOB_HEADER, FAX_DOCUMENT_NAME_SIZE, 0},
    {ESC_SELECT_FAX_FILE, 1, 0},
    {ESC_RESET_JOB_STATE, 0, 0},
    {ESC_GET_DOCUMENT_NAME, 0, FAX_DOCUMENT_NAME_SIZE},
    {ESC_SET_DOCUMENT_NAME, FAX_DOCUMENT_NAME_SIZE, 0},
    {ESC_GET_FAX_STATUS, 0, sizeof(FAX_JOB_STATUS)},
    {ESC_SET_FAX_SEND_TIME, sizeof(SCHEDULE_TIME), 0},
    {ESC_CLEAR_DESTINATIONS, 0, 0},
    {ESC_GET_FIRST_FAX_NUMBER, 0, FAX_NUMBER_OUTPUT_SIZE},
    {ESC_GET_FAX_SEND_TIME, 0, sizeof(SCHEDULE_TIME)},
    {ESC_ENABLE_TRAILER, 0, 0},
    {ESC_CLEAR_BATCH_FILE_NAME, sizeof(WORD), 0},
    {ESC_CLEAR_COMMON_FILE_NAME, 0, 0},
    {ESC_SET_FAX_TEMP_DIR, FAX_TEMP_DIR_SIZE, 0},
    {ESC_SET_BATCH_FILE_NAME, sizeof(BATCH_FILE_NAME_ENTRY), 0},
    {ESC_SET_COMMON_FILE_NAME, sizeof(FAX_FILE_NAME), 0},
    {ESC_GET_PAGE_SETUP, 0, sizeof(PAGE_SETUP_RECORD)},
    {ESC_SET_PAGE_SETUP, sizeof(PAGE_SETUP_RECORD), 0},
    {0, 0, 0},
};

static_assert(FAX_DOCUMENT_NAME_SIZE == sizeof(JOB_STATE::faxDocumentName));
static_assert(FAX_TEMP_DIR_SIZE == sizeof(JOB_STATE::faxTempDirectory));
static_assert(FAX_NUMBER_OUTPUT_SIZE == sizeof(PHONEBOOK_ENTRY::faxNumber) * sizeof(WCHAR));

namespace {

// The answer of an escape whose work failed.
constexpr ULONG kEscapeFailed = 0;

constexpr ULONG kDocumentNameChars = FAX_DOCUMENT_NAME_SIZE / sizeof(WCHAR);
constexpr ULONG kFaxNumberChars = sizeof(PHONEBOOK_ENTRY::faxNumber);

// Copies one field of DRV_DEVMODE from a value of its type (fields may lie at
// odd offsets: copied as bytes).
#define SET_DEVMODE_FIELD(dm, field, value)                                                                  \
    do {                                                                                                     \
        static_assert(sizeof(value) == sizeof(DRV_DEVMODE::field));                                          \
        memcpy(reinterpret_cast<BYTE*>(&(dm)) + offsetof(DRV_DEVMODE, field), &(value), sizeof(value));      \
    } while (0)

template <typename T> T Read(const void* in) {
    T value;
    memcpy(&value, in, sizeof value);
    return value;
}

template <typename T> void WriteAt(void* out, size_t offset, T value) {
    memcpy(static_cast<BYTE*>(out) + offset, &value, sizeof value);
}

// The seven page fields, duplex and collation of a public DEVMODE from the
// record's slots.
void ApplyDevmodeFields(DRV_DEVMODE& dm, size_t devmodeOffset, const WORD_SLOT (&fields)[7],
                        const WORD_SLOT& duplex, const WORD_SLOT& collate, const WORD_SLOT* yResolution) {
    DEVMODEW d;
    memcpy(&d, reinterpret_cast<const BYTE*>(&dm) + devmodeOffset, sizeof d);
    d.dmOrientation = static_cast<short>(fields[0].value);
    d.dmPaperSize = static_cast<short>(fields[1].value);
    d.dmPaperLength = static_cast<short>(fields[2].value);
    d.dmPaperWidth = static_cast<short>(fields[3].value);
    d.dmScale = static_cast<short>(fields[4].value);
    d.dmCopies = static_cast<short>(fields[5].value);
    d.dmDefaultSource = static_cast<short>(fields[6].value);
    d.dmDuplex = static_cast<short>(duplex.value);
    d.dmCollate = static_cast<short>(collate.value);
    if (yResolution) d.dmYResolution = static_cast<short>(yResolution->value);
    memcpy(reinterpret_cast<BYTE*>(&dm) + devmodeOffset, &d, sizeof d);
}

void GetFaxStatus(PDEV* pdev, void* out) {
    const DRV_DEVMODE& dm = pdev->devmode;
    const JOB_STATE* job = GetJobState(pdev);
    WriteAt<BYTE>(out, offsetof(FAX_JOB_STATUS, jobKind), GetJobKind(pdev));
    WriteAt<BYTE>(out, offsetof(FAX_JOB_STATUS, coverSheet), dm.CoverSheet);
    WriteAt<LONG>(out, offsetof(FAX_JOB_STATUS, destinationCount), job->destinations.count);
    WriteAt<BYTE>(out, offsetof(FAX_JOB_STATUS, sendHour), dm.bTimeH);
    WriteAt<BYTE>(out, offsetof(FAX_JOB_STATUS, sendMinute), dm.bTimeM);
    WriteAt<BYTE>(out, offsetof(FAX_JOB_STATUS, delaySend), dm.DelaySend_Check);
    WriteAt<LONG>(out, offsetof(FAX_JOB_STATUS, headerWritten), job->headerWritten);
}

// The first destination's fax number as wide text: at most 43 characters and
// a terminator, whatever the 44-byte field holds.
void GetFirstFaxNumber(PDEV* pdev, void* out) {
    char number[kFaxNumberChars + 1] = {};
    memcpy(number, GetJobState(pdev)->destinations.entries[0].faxNumber, kFaxNumberChars);
    WCHAR wide[kFaxNumberChars] = {};
    AnsiToWide(wide, number, static_cast<int>(kFaxNumberChars));
    memcpy(out, wide, sizeof wide);
}

// The job header of the (sub-)job with the sender's document name as its
// title; the name is read only within the 260 characters given.
ULONG WriteFaxJobHeader(PDEV* pdev, const void* in) {
    WCHAR name[kDocumentNameChars + 1] = {};
    CopyWideField(name, in, kDocumentNameChars);
    return PdlWriteJobHeader(pdev, name) ? ESCAPE_DONE : kEscapeFailed;
}

// Flushes the capture into the file selected so far, then selects another.
// 1 for every selection, also when the bytes had no named file and were
// discarded; 0 only when a named file did not take them (the job then fails).
ULONG SelectFaxFile(PDEV* pdev, BYTE selection) {
    JOB_STATE* job = GetJobState(pdev);
    // Bytes held between pages (a batch's job header) belong in the file
    // selected when they were written.
    if (job->blankPageBuffering && !job->bufferPageOpen) FlushPageBuffer(pdev);
    const int flushed = FaxCaptureFlush(pdev);
    job->faxFileByteCount = 0;
    job->faxCaptureTarget =
        selection == FAX_TARGET_BATCH || selection == FAX_TARGET_COMMON ? selection : FAX_TARGET_NONE;
    return flushed ? ESCAPE_DONE : kEscapeFailed;
}

} // namespace

void ResetSubJob(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev); // rewrites the own offset
    job->headerWritten = 0;
    job->pageSetupWritten = 0;
    job->firstPageStarted = 0;
    pdev->watermarkMode = 0;
    job->watermarkDrawing = 0;
    job->watermarkKind = 1;
    job->jobWrapperOff = 0;
    BuildToneLut(pdev);
    job->fontListSent = 0;
    ResetCommandCache(pdev);
    memset(job->commandState.clipRects, 0, sizeof job->commandState.clipRects);
}

void ApplyCoverPageState(PDEV* pdev, const COVER_PAGE_STATE& s) {
    // A failed write stays failed: the state saved before the cover page
    // must not clear it, or the document would end as if no byte was lost.
    pdev->flags = s.flags | (pdev->flags & PDEV_OUTPUT_FAILED);
    pdev->pageCounter = s.pageCounter;
    pdev->openCopies = static_cast<SHORT>(s.openCopies.value);
    pdev->cellX = s.cellX;
    pdev->cellY = s.cellY;
    pdev->overlayMode = s.overlayMode;
    pdev->recordType = s.recordType;
    pdev->orderMode = static_cast<SHORT>(s.orderMode);
    pdev->section = static_cast<SHORT>(s.section.value);
    pdev->scale = s.scale;
    pdev->drawingFlag = s.drawingFlag;
    pdev->watermarkMode = s.watermarkMode;
    pdev->pageOrientation = static_cast<SHORT>(s.pageOrientation);
    memcpy(pdev->layoutArea, s.layoutArea, sizeof pdev->layoutArea);

    DRV_DEVMODE& dm = pdev->devmode;
    ApplyDevmodeFields(dm, offsetof(DRV_DEVMODE, dmPublic), s.publicFields, s.publicDuplex, s.publicCollate,
                       &s.publicYResolution);
    // The mirror's dmYResolution stays the job's.
    ApplyDevmodeFields(dm, offsetof(DRV_DEVMODE, PublicMirror), s.mirrorFields, s.mirrorDuplex,
                       s.mirrorCollate, nullptr);
    SET_DEVMODE_FIELD(dm, OutputPrintAreaDots, s.OutputPrintAreaDots);
    SET_DEVMODE_FIELD(dm, OutputPrintArea, s.OutputPrintArea);
    SET_DEVMODE_FIELD(dm, PaperPrintAreaDots, s.PaperPrintAreaDots);
    SET_DEVMODE_FIELD(dm, PaperPrintArea, s.PaperPrintArea);
    SET_DEVMODE_FIELD(dm, UserPaperPrintAreaDots, s.UserPaperPrintAreaDots);
    SET_DEVMODE_FIELD(dm, lpOutputPaper, s.lpOutputPaper);
    SET_DEVMODE_FIELD(dm, MediaSource, s.MediaSource);
    SET_DEVMODE_FIELD(dm, PaperSizeDots, s.PaperSizeDots);
    SET_DEVMODE_FIELD(dm, OutputSizeDots, s.OutputSizeDots);
    SET_DEVMODE_FIELD(dm, lpOutputTray, s.lpOutputTray);
    SET_DEVMODE_FIELD(dm, OutputPaperWidth, s.OutputPaperWidth);
    SET_DEVMODE_FIELD(dm, OutputPaperLength, s.OutputPaperLength);
    dm.Layout_Check = s.Layout_Check;
    dm.lpLayout = s.lpLayout;
    dm.lpOrder = s.lpOrder;
    dm.bStoreOrder = s.bStoreOrder;
    dm.Booklet_Check = s.Booklet_Check;
    dm.ZoomCheck = s.ZoomCheck;
    SET_DEVMODE_FIELD(dm, Zoom, s.Zoom);
    dm.lpLayout_Select = s.lpLayout_Select;
    dm.lpOverlay = s.lpOverlay;
    dm.bOverlayIndex = s.bOverlayIndex;
    dm.OverlayPrompt = s.OverlayPrompt;
    dm.lpWatermarkOrder = s.lpWatermarkOrder;
    dm.Watermark_Use = s.Watermark_Use;
    dm.bWatermarkIndex = s.bWatermarkIndex;
    dm.FirstPageOnly = s.FirstPageOnly;
    dm.lpPDLType = s.lpPDLType;
}

ULONG HandleFaxEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    ULONG refusal = ESCAPE_NOT_MINE;
    PDEV* pdev = AdmitEscape(g_FaxEscapeShapes, pso, escape, inSize, in, outSize, out, &refusal);
    if (!pdev) return refusal;
    JOB_STATE* job = GetJobState(pdev);
    DRV_DEVMODE& dm = pdev->devmode;
    switch (escape) {
    case ESC_SET_COVER_PAGE_STATE:
        ApplyCoverPageState(pdev, Read<COVER_PAGE_STATE>(in));
        break;
    case ESC_GET_PHONE_LIST_ID:
        WriteAt<DWORD>(out, 0, dm.PhoneListId);
        break;
    case ESC_CLEAR_PHONE_LIST_ID:
        dm.PhoneListId = 0;
        break;
    case ESC_SET_DESTINATIONS:
        memcpy(&job->destinations, in, sizeof(PHONEBOOK_BLOCK));
        break;
    case ESC_SET_DEST_FIRST:
        job->batchFirstDestination = Read<LONG>(in);
        break;
    case ESC_SET_DEST_END:
        job->batchEndDestination = Read<LONG>(in);
        break;
    case ESC_SET_DEST_COUNT:
        job->recipientCount = Read<LONG>(in);
        break;
    case ESC_SET_BATCH_COUNT:
        job->batchCount = Read<LONG>(in);
        break;
    case ESC_SET_BATCH_INDEX:
        job->currentBatch = Read<LONG>(in);
        break;
    case ESC_WRITE_JOB_HEADER:
        return WriteFaxJobHeader(pdev, in);
    case ESC_SELECT_FAX_FILE:
        return SelectFaxFile(pdev, Read<BYTE>(in));
    case ESC_RESET_JOB_STATE:
        ResetSubJob(pdev);
        break;
    case ESC_GET_DOCUMENT_NAME:
        CopyWideField(out, job->faxDocumentName, kDocumentNameChars);
        break;
    case ESC_SET_DOCUMENT_NAME:
        CopyWideField(job->faxDocumentName, in, kDocumentNameChars);
        break;
    case ESC_GET_FAX_STATUS:
        GetFaxStatus(pdev, out);
        break;
    case ESC_SET_FAX_SEND_TIME:
        memcpy(&job->faxSendTime, in, sizeof(SCHEDULE_TIME));
        break;
    case ESC_CLEAR_DESTINATIONS:
        job->destinations.count = 0;
        break;
    case ESC_GET_FIRST_FAX_NUMBER:
        GetFirstFaxNumber(pdev, out);
        break;
    case ESC_GET_FAX_SEND_TIME:
        memcpy(out, &job->faxSendTime, sizeof(SCHEDULE_TIME));
        break;
    case ESC_ENABLE_TRAILER:
        job->trailerEnabled = 1;
        break;
    case ESC_CLEAR_BATCH_FILE_NAME: {
        // Only 100 names exist: a larger index is ignored.
        const WORD index = Read<WORD>(in);
        if (index < FAX_MAX_BATCHES) job->batchFileNames[index].name[0] = 0;
        break;
    }
    case ESC_CLEAR_COMMON_FILE_NAME:
        job->commonFileName.name[0] = 0;
        break;
    case ESC_SET_FAX_TEMP_DIR:
        memcpy(job->faxTempDirectory, in, FAX_TEMP_DIR_SIZE);
        break;
    case ESC_SET_BATCH_FILE_NAME: {
        const BATCH_FILE_NAME_ENTRY entry = Read<BATCH_FILE_NAME_ENTRY>(in);
        if (entry.index < static_cast<DWORD>(FAX_MAX_BATCHES)) job->batchFileNames[entry.index] = entry.name;
        break;
    }
    case ESC_SET_COMMON_FILE_NAME:
        memcpy(&job->commonFileName, in, sizeof(FAX_FILE_NAME));
        break;
    case ESC_GET_PAGE_SETUP:
        memcpy(out, &job->pageSetup, sizeof(PAGE_SETUP_RECORD));
        break;
    case ESC_SET_PAGE_SETUP:
        memcpy(&job->pageSetup, in, sizeof(PAGE_SETUP_RECORD));
        break;
    }
    return ESCAPE_DONE;
}
