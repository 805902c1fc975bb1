// The private escape chain and the handlers of the job-data, owner-check and
// spill-file families.
#include "render/customnt/tvddigfx/escapes.h"

#include <cstring>

#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/owner_check.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/device_layer.h"
#include "render/output/output_channel.h"

const ESCAPE_SHAPE g_JobEscapeShapes[] = {
    {ESC_GET_JOB_SETTINGS, 0, JOB_SETTINGS_BLOCK_SIZE},
    {ESC_GET_JOB_STATE, 0, JOB_STATE_SIZE},
    {ESC_SET_USER_NAME, USER_NAME_INPUT_SIZE, 0},
    {ESC_SET_DISCARD_OUTPUT, 1, 0},
    {ESC_CANCEL_OVERLAY, 0, 0},
    {ESC_SET_USER_SIZES, ESCAPE_ANY_SIZE, 0},
    {ESC_SET_PAGE_STARTED, 1, 0},
    {ESC_SET_APP_NAME, APP_NAME_INPUT_SIZE, 0},
    {0, 0, 0},
};

const ESCAPE_SHAPE g_OwnerEscapeShapes[] = {
    {ESC_CHECK_JOB_OWNER, 0, 0},
    {ESC_GET_TIMER_PRINT_TIME, 0, sizeof(SCHEDULE_TIME)},
    {ESC_SET_TIMER_PRINT_TIME, sizeof(SCHEDULE_TIME), 0},
    {ESC_GET_OUTPUT_METHOD, 0, 1},
    {0, 0, 0},
};

const ESCAPE_SHAPE g_SpillFileEscapeShapes[] = {
    {ESC_CLEAR_SPILL_FILE, 0, 0},
    {ESC_SET_SPILL_FILE, SPILL_PATH_INPUT_SIZE, 0},
    {ESC_GET_JOB_FILES, 0, JOB_FILES_OUTPUT_SIZE},
    {ESC_RESERVE_JOB_FILES, 0, JOB_FILES_OUTPUT_SIZE},
    {0, 0, 0},
};

namespace {

constexpr ULONG kAppNameChars = 32;
constexpr ULONG kUserNameChars = 255;
constexpr ULONG kSpillPathChars = 260;

bool SizeFits(ULONG wanted, ULONG size, const void* buffer) {
    if (wanted == 0) return size == 0 && buffer == nullptr;
    if (size == 0 || buffer == nullptr) return false;
    return wanted == ESCAPE_ANY_SIZE || size == wanted;
}

BYTE FirstByte(const void* in) {
    return *static_cast<const BYTE*>(in);
}

WORD UnitAt(const void* text, ULONG i) {
    WORD unit;
    memcpy(&unit, static_cast<const BYTE*>(text) + i * sizeof unit, sizeof unit);
    return unit;
}

} // namespace

void CopyWideField(void* field, const void* text, ULONG maxUnits) {
    memset(field, 0, maxUnits * sizeof(WCHAR));
    for (ULONG i = 0; i < maxUnits; ++i) {
        const WORD unit = UnitAt(text, i);
        if (unit == 0) return;
        memcpy(static_cast<BYTE*>(field) + i * sizeof unit, &unit, sizeof unit);
    }
}

const ESCAPE_SHAPE* MatchEscapeShape(const ESCAPE_SHAPE* table, ULONG code, ULONG inSize, const void* in,
                                     ULONG outSize, const void* out) {
    for (const ESCAPE_SHAPE* row = table; row->code != 0; ++row) {
        if (row->code != code) continue;
        if (!SizeFits(row->inSize, inSize, in) || !SizeFits(row->outSize, outSize, out)) return nullptr;
        return row;
    }
    return nullptr;
}

PDEV* AdmitEscape(const ESCAPE_SHAPE* table, SURFOBJ* pso, ULONG code, ULONG inSize, const void* in,
                  ULONG outSize, const void* out, ULONG* refusal) {
    if (!MatchEscapeShape(table, code, inSize, in, outSize, out)) {
        *refusal = ESCAPE_NOT_MINE;
        return nullptr;
    }
    PDEV* pdev = PdevOf(pso);
    if (!IsValidPdev(pdev)) {
        *refusal = ESCAPE_INVALID_PDEV;
        return nullptr;
    }
    return pdev;
}

// ---------------------------------------------------------------------------
// The chain.

ULONG GfxEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    using Handler = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);
    static constexpr Handler kChain[] = {
        HandleJobEscapes,   HandleReservedEscapes, HandleFaxEscapes,
        HandleSheetEscapes, HandleOwnerEscapes,    HandleSpillFileEscapes,
    };
    if (PdevOf(pso)) {
        for (Handler handler : kChain) {
            const ULONG answer = handler(pso, escape, inSize, in, outSize, out);
            if (answer != ESCAPE_NOT_MINE) return answer;
        }
    }
    return DevEscape(pso, escape, inSize, in, outSize, out);
}

ULONG HandleReservedEscapes(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return ESCAPE_NOT_MINE;
}

// ---------------------------------------------------------------------------
// Job data.

void SetPushedUserName(PDEV* pdev, const void* text, ULONG units) {
    JOB_STATE* job = GetJobState(pdev);
    memset(job->userName, 0, sizeof job->userName);
    DWORD sum = 0;
    ULONG length = 0;
    const ULONG limit = units < kUserNameChars ? units : kUserNameChars;
    for (; length < limit; ++length) {
        const WORD unit = UnitAt(text, length);
        if (unit == 0) break;
        memcpy(reinterpret_cast<BYTE*>(job->userName) + length * sizeof unit, &unit, sizeof unit);
        sum += unit;
    }
    job->userNameSum = sum;
    job->userNameLength = static_cast<BYTE>(length);
}

ULONG HandleJobEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    ULONG refusal = ESCAPE_NOT_MINE;
    PDEV* pdev = AdmitEscape(g_JobEscapeShapes, pso, escape, inSize, in, outSize, out, &refusal);
    if (!pdev) return refusal;
    JOB_STATE* job = GetJobState(pdev);
    switch (escape) {
    case ESC_GET_JOB_SETTINGS:
        memcpy(out, pdev, JOB_SETTINGS_BLOCK_SIZE);
        break;
    case ESC_GET_JOB_STATE:
        memcpy(out, job, JOB_STATE_SIZE);
        break;
    case ESC_SET_USER_NAME:
        SetPushedUserName(pdev, in, inSize / sizeof(WCHAR));
        break;
    case ESC_SET_DISCARD_OUTPUT:
        job->discardOutput = FirstByte(in);
        break;
    case ESC_CANCEL_OVERLAY:
        pdev->devmode.lpOverlay = OVERLAY_NONE;
        pdev->devmode.OverlayPrompt = 0;
        break;
    case ESC_SET_USER_SIZES:
        // Any nonzero size is accepted; no more than the sender gave is read.
        memcpy(job->userSizes, in, inSize < USER_SIZES_BYTES ? inSize : USER_SIZES_BYTES);
        break;
    case ESC_SET_PAGE_STARTED:
        job->firstPageStarted = FirstByte(in);
        break;
    case ESC_SET_APP_NAME:
        CopyWideField(job->applicationName, in, kAppNameChars);
        break;
    }
    return ESCAPE_DONE;
}

// ---------------------------------------------------------------------------
// Owner check, timer print and output method.

ULONG HandleOwnerEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    ULONG refusal = ESCAPE_NOT_MINE;
    PDEV* pdev = AdmitEscape(g_OwnerEscapeShapes, pso, escape, inSize, in, outSize, out, &refusal);
    if (!pdev) return refusal;
    JOB_STATE* job = GetJobState(pdev);
    const DRV_DEVMODE& dm = pdev->devmode;
    switch (escape) {
    case ESC_CHECK_JOB_OWNER:
        job->ownerCheckResult = CompareJobOwner(pdev);
        ApplyJobOwnerCheck(pdev);
        break;
    case ESC_GET_TIMER_PRINT_TIME: {
        // Only the time of day is the job's; the date stays as the sender set it.
        SCHEDULE_TIME time;
        memcpy(&time, out, sizeof time);
        time.hour = dm.TimerHour;
        time.minute = dm.TimerMinute;
        memcpy(out, &time, sizeof time);
        break;
    }
    case ESC_SET_TIMER_PRINT_TIME:
        memcpy(&job->timerPrintTime, in, sizeof(SCHEDULE_TIME));
        break;
    case ESC_GET_OUTPUT_METHOD:
        *static_cast<BYTE*>(out) = dm.lpOutputMethod;
        break;
    }
    return ESCAPE_DONE;
}

// ---------------------------------------------------------------------------
// Spill file.

ULONG HandleSpillFileEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    ULONG refusal = ESCAPE_NOT_MINE;
    PDEV* pdev = AdmitEscape(g_SpillFileEscapeShapes, pso, escape, inSize, in, outSize, out, &refusal);
    if (!pdev) return refusal;
    JOB_STATE* job = GetJobState(pdev);
    switch (escape) {
    case ESC_CLEAR_SPILL_FILE:
        memset(job->spillFilePath, 0, sizeof job->spillFilePath);
        break;
    case ESC_SET_SPILL_FILE:
        // The path is opened later as a terminated text: a sender's path that
        // fills all 260 characters loses its last one to the terminator.
        memcpy(job->spillFilePath, in, SPILL_PATH_INPUT_SIZE);
        memset(reinterpret_cast<BYTE*>(job->spillFilePath) + (kSpillPathChars - 1) * sizeof(WCHAR), 0,
               sizeof(WCHAR));
        break;
    case ESC_GET_JOB_FILES:
        GetChannelFiles(pdev->outputChannel, static_cast<JOB_FILES*>(out));
        break;
    case ESC_RESERVE_JOB_FILES:
        ReserveOutputFiles(pdev, static_cast<JOB_FILES*>(out));
        break;
    }
    return ESCAPE_DONE;
}
