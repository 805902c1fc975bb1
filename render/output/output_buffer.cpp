#include "render/output/output_buffer.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/output_channel.h"

namespace {

// Hands a record to the channel; true when it took all of it.
bool SendRecord(PDEV* pdev, const BYTE* record, DWORD length) {
    DWORD taken = 0;
    return HandleChannelRecord(pdev->outputChannel, record, length, &taken) && taken == length;
}

// Sends the pending data as one data record and empties the record either way.
bool SendDataRecord(PDEV* pdev) {
    if (pdev->recordUsed == 0 || (pdev->flags & PDEV_OUTPUT_FAILED)) return true;
    WORD used = static_cast<WORD>(pdev->recordUsed);
    pdev->recordBuffer[0] = RECORD_DATA;
    pdev->recordBuffer[1] = RECORD_HEADER_SIZE;
    memcpy(pdev->recordBuffer + 2, &used, sizeof used);
    bool ok = SendRecord(pdev, pdev->recordBuffer, pdev->recordUsed + RECORD_HEADER_SIZE);
    if (!ok) MarkOutputFailed(pdev);
    ResetOutputBuffer(pdev);
    return ok;
}

// Sends count bytes (at most a record's capacity) as one data record straight
// from where they are, as SendDataRecord would send them from the record.
bool SendDataInPlace(PDEV* pdev, const BYTE* bytes, DWORD count) {
    if (pdev->flags & PDEV_OUTPUT_FAILED) return true;
    bool ok = HandleChannelData(pdev->outputChannel, bytes, count) != 0;
    if (!ok) MarkOutputFailed(pdev);
    return ok;
}

// Copies n bytes (at most 64) in words without a library call: most writes
// are command lines of a few dozen bytes. The last word of each size may
// overlap the one before it.
inline void CopyShort(BYTE* to, const BYTE* from, DWORD n) {
    if (n >= 8) {
        unsigned long long word;
        for (DWORD at = 0; at + 8 < n; at += 8) {
            memcpy(&word, from + at, sizeof word);
            memcpy(to + at, &word, sizeof word);
        }
        memcpy(&word, from + n - 8, sizeof word);
        memcpy(to + n - 8, &word, sizeof word);
    } else if (n >= 4) {
        DWORD first, last;
        memcpy(&first, from, sizeof first);
        memcpy(&last, from + n - 4, sizeof last);
        memcpy(to, &first, sizeof first);
        memcpy(to + n - 4, &last, sizeof last);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// A longer write: one library call, away from the short writes' path.
__attribute__((noinline)) void CopyLong(BYTE* to, const BYTE* from, DWORD n) {
    memcpy(to, from, n);
}

inline __attribute__((always_inline)) void Append(PDEV* pdev, const BYTE* bytes, DWORD count) {
    BYTE* to = pdev->recordBuffer + pdev->recordWritePosition;
    pdev->recordWritePosition += count;
    pdev->recordUsed += count;
    if (count > 64)
        CopyLong(to, bytes, count);
    else
        CopyShort(to, bytes, count);
}

bool SendOpenRecord(PDEV* pdev) {
    OPEN_RECORD open = {};
    open.type = RECORD_OPEN;
    open.headerLength = 21;
    open.orderMode = pdev->orderMode;
    open.copies = pdev->openCopies;
    open.overlayMode = pdev->overlayMode;
    memcpy(open.overlayFile, pdev->devmode.szOverlayFile, sizeof open.overlayFile);
    open.overlayFile[MAX_PATH - 1] = 0;
    LONG size = pdev->devmode.OverlayFileSize;
    open.overlayFileSize = static_cast<DWORD>(size);

    // The previous job's channel is replaced; the names reserved for this
    // open pass to the new one.
    OUTPUT_CHANNEL* previous = pdev->outputChannel;
    pdev->outputChannel = CreateOutputChannel(pdev->pool, pdev->printer);
    TakeReservedFiles(pdev->outputChannel, previous);
    DestroyOutputChannel(previous);
    if (!pdev->outputChannel) return false;
    BYTE record[OPEN_RECORD_SIZE];
    memcpy(record, &open, sizeof record);
    return SendRecord(pdev, record, sizeof record);
}

} // namespace

void ResetOutputBuffer(PDEV* pdev) {
    pdev->recordUsed = 0;
    pdev->recordCapacity = RECORD_CAPACITY;
    pdev->recordWritePosition = RECORD_HEADER_SIZE;
}

BOOL BufferOutput(PDEV* pdev, const void* bytes, WORD count) {
    const BYTE* p = static_cast<const BYTE*>(bytes);
    // The common case first: the bytes fit in the pending record.
    if (!(pdev->flags & (PDEV_OUTPUT_FAILED | PDEV_SKIP_OUTPUT)) && p &&
        pdev->recordUsed + count <= pdev->recordCapacity) {
        Append(pdev, p, count);
        return 1;
    }
    if (pdev->flags & PDEV_OUTPUT_FAILED) return 0;
    if (pdev->flags & PDEV_SKIP_OUTPUT) return 1;
    if (!bytes && count) return 0;
    if (pdev->recordUsed + count <= pdev->recordCapacity) {
        Append(pdev, p, count);
        return 1;
    }
    if (!SendDataRecord(pdev)) return 0;
    if (count <= pdev->recordCapacity) {
        Append(pdev, p, count);
        return 1;
    }
    // A write longer than a record goes out a full record at a time, each
    // piece sent as it stands (the last one too).
    DWORD left = count;
    while (left > 0) {
        DWORD piece = left < pdev->recordCapacity ? left : pdev->recordCapacity;
        if (!SendDataInPlace(pdev, p, piece)) return 0;
        p += piece;
        left -= piece;
    }
    return 1;
}

BOOL FlushOutputRecord(PDEV* pdev) {
    switch (pdev->recordType) {
    case RECORD_OPEN:
        return SendOpenRecord(pdev) ? 1 : 0;
    case RECORD_SECTION: {
        SECTION_RECORD section = {RECORD_SECTION, SECTION_RECORD_SIZE, 0, pdev->section};
        BYTE record[SECTION_RECORD_SIZE];
        memcpy(record, &section, sizeof record);
        return SendRecord(pdev, record, sizeof record) ? 1 : 0;
    }
    case RECORD_FINISH:
    case RECORD_CLOSE:
    case RECORD_EMBED_OVERLAY: {
        // A failed job still closes its store, but a form it was creating
        // does not take the form's name.
        if (pdev->recordType == RECORD_CLOSE && (pdev->flags & PDEV_OUTPUT_FAILED))
            DropStagedForm(pdev->outputChannel);
        BYTE record[CONTROL_RECORD_SIZE] = {pdev->recordType, CONTROL_RECORD_SIZE, 0, 0};
        bool ok = SendRecord(pdev, record, sizeof record);
        // A job whose replay or form embedding failed is cut or corrupt.
        if (!ok && pdev->recordType != RECORD_CLOSE) MarkOutputFailed(pdev);
        return ok ? 1 : 0;
    }
    default:
        return SendDataRecord(pdev) ? 1 : 0;
    }
}

void MarkOutputFailed(PDEV* pdev) {
    const DWORD error = GetLastError();
    if (OUTPUT_CHANNEL* channel = pdev->outputChannel; channel && channel->failure == 0)
        channel->failure = error;
    pdev->flags |= PDEV_OUTPUT_FAILED;
}

BOOL OutputResult(PDEV* pdev) {
    if (!(pdev->flags & PDEV_OUTPUT_FAILED)) return TRUE;
    if (const OUTPUT_CHANNEL* channel = pdev->outputChannel; channel && channel->failure != 0)
        SetLastError(channel->failure);
    return FALSE;
}

void ReleaseOutputChannel(PDEV* pdev) {
    DestroyOutputChannel(pdev->outputChannel);
    pdev->outputChannel = nullptr;
}

void HandOverOutputChannel(PDEV* newPdev, PDEV* oldPdev) {
    if (newPdev->outputChannel != oldPdev->outputChannel) DestroyOutputChannel(newPdev->outputChannel);
    newPdev->outputChannel = oldPdev->outputChannel;
    oldPdev->outputChannel = nullptr;
    // Its blocks go with it: the old PDEV's pool is destroyed with that PDEV.
    MoveOutputChannel(newPdev->outputChannel, newPdev->pool);
}
