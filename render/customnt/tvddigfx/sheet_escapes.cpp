// The inserted-sheet family of private escapes.
#include "render/customnt/tvddigfx/sheet_escapes.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/pdl/tgcmn/binding_shift.h"
#include "render/pdl/tgcmn/sheet_plan.h"

// Answers the private escapes that deliver the inserted-sheet table, build the sheet plan and
// drive the capture of page content. A call is first matched against this shape table by
// AdmitEscape, which yields the PDEV or leaves the refusal to return; the switch then works on
// that PDEV's job state. The calls depend on each other through that state: a nonzero sheet count
// has to arrive before the sheet records are accepted, and the capture table is allocated, queried
// and freed by separate calls. The all-zero row ends the table, so new rows go above it.
const ESCAPE_SHAPE g_SheetEscapeShapes[] = {
    {ESC_SET_INTERSHEET_ENTRIES, ESCAPE_ANY_SIZE, 0},
    {ESC_SET_INTERSHEET_COUNT, ESCAPE_ANY_SIZE, 0},
    {ESC_SET_INTERSHEET_EXTRA, ESCAPE_ANY_SIZE, 0},
    {ESC_SET_INTERSHEET_MODE, ESCAPE_ANY_SIZE, 0},
    {ESC_GET_SHEET_OF_PAGE, 2, 2},
    {ESC_BEGIN_CAPTURE, 0, 0},
    {ESC_END_CAPTURE, 0, 0},
    {ESC_ALLOC_CAPTURE, ESCAPE_ANY_SIZE, 0},
    {ESC_GET_CAPTURE_COUNT, 0, 4},
    {ESC_HAS_CAPTURE_TABLE, 0, 4},
    {ESC_FREE_CAPTURE, 0, 0},
    {ESC_COMMIT_CAPTURE_FRONT, 0, 0},
    {ESC_COMMIT_CAPTURE_BACK, 0, 0},
    {ESC_SET_TAB_PAGES_SENT, 0, 0},
    {ESC_GET_TAB_PAGES_SENT, 0, 4},
    {ESC_GET_PAGE_ORIGIN, 0, 8},
    {ESC_SET_CAPTURE_KEY, 4, 0},
    {ESC_NEXT_CAPTURE_ENTRY, 0, 0},
    {ESC_BUILD_SHEET_PLAN, 0, 0},
    {0, 0, 0},
};

namespace {

// Copies the bytes instead of casting the pointer, because an escape buffer need not be aligned
// for a LONG. It checks nothing: the caller must already know that four bytes are there.
LONG LongAt(const void* in) {
    LONG value;
    memcpy(&value, in, sizeof value);
    return value;
}

void PutLong(void* out, LONG value) {
    memcpy(out, &value, sizeof value);
}

} // namespace

ULONG HandleSheetEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    ULONG refusal = ESCAPE_NOT_MINE;
    PDEV* pdev = AdmitEscape(g_SheetEscapeShapes, pso, escape, inSize, in, outSize, out, &refusal);
    if (!pdev) return refusal;
    JOB_STATE* job = GetJobState(pdev);
    switch (escape) {
    case ESC_SET_INTERSHEET_ENTRIES:
        // No table outside a document (its buffer comes with the document).
        if (job->insertedSheetCount == 0 || inSize > INTERSHEET_ENTRIES_MAX_INPUT || !job->insertedSheets)
            return 0;
        // The size limit of 0xEE00 is 128 records of 476 bytes, 60928 in all. An input below it
        // overwrites just the front of the table, and later records stay as they were.
        memcpy(job->insertedSheets, in, inSize);
        return 1;
    case ESC_SET_INTERSHEET_COUNT:
        // An input of another size leaves the old count in place, yet the sender still gets 1.
        if (inSize == sizeof(LONG)) job->insertedSheetCount = LongAt(in);
        return 1;
    case ESC_SET_INTERSHEET_EXTRA:
        if (inSize > INTERSHEET_EXTRA_MAX_INPUT) return 0;
        memcpy(job->insertedSheetListValues, in, inSize);
        return 1;
    case ESC_SET_INTERSHEET_MODE:
        if (inSize == sizeof(LONG)) job->insertedSheetMode = LongAt(in);
        return 1;
    case ESC_GET_SHEET_OF_PAGE: {
        SHORT record;
        memcpy(&record, in, sizeof record);
        const WORD ordinal = SheetOrdinalOfRecord(pdev, record);
        memcpy(out, &ordinal, sizeof ordinal);
        return 1;
    }
    case ESC_BUILD_SHEET_PLAN:
        BuildSheetPlan(pdev);
        return 1;
    case ESC_BEGIN_CAPTURE:
        BeginContentCapture(job);
        return 1;
    case ESC_END_CAPTURE:
        EndContentCapture(job);
        return 1;
    case ESC_ALLOC_CAPTURE:
        // A count needs its four bytes; a shorter input is not read past.
        if (inSize < sizeof(LONG)) return 0;
        // The allocator's own result goes back, so the sender can learn of a failure here.
        return AllocCapturedContent(pdev, LongAt(in));
    case ESC_GET_CAPTURE_COUNT:
        PutLong(out, job->capturedContent.entryCount);
        return 1;
    case ESC_HAS_CAPTURE_TABLE:
        PutLong(out, job->capturedContent.entries ? 1 : 0);
        return 1;
    case ESC_FREE_CAPTURE:
        FreeCapturedContent(pdev);
        return 1;
    case ESC_COMMIT_CAPTURE_FRONT:
        CommitCapture(pdev, 1);
        return 1;
    case ESC_COMMIT_CAPTURE_BACK:
        CommitCapture(pdev, 2);
        return 1;
    case ESC_SET_TAB_PAGES_SENT:
        job->tabPagesSent = 1;
        return 1;
    case ESC_GET_TAB_PAGES_SENT:
        PutLong(out, job->tabPagesSent);
        return 1;
    case ESC_GET_PAGE_ORIGIN: {
        const POINTL origin = GetPageOrigin(pdev);
        PutLong(out, origin.x);
        // The eight-byte answer holds x at offset 0 and y at offset 4.
        PutLong(static_cast<BYTE*>(out) + 4, origin.y);
        return 1;
    }
    case ESC_SET_CAPTURE_KEY:
        return SetCaptureKey(pdev, LongAt(in));
    case ESC_NEXT_CAPTURE_ENTRY:
        return NextCaptureEntry(pdev);
    }
    return ESCAPE_NOT_MINE;
}
