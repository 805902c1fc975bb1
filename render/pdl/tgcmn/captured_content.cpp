// The captured-content store: the output drawn for the text of index-tab
// sheets, captured while content capture is on and replayed onto the tab
// sheets when the sheet plan emits them.
#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/sheet_plan.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"

namespace {

constexpr DWORD kReplayPiece = 65535; // the write callback counts in 16 bits

// The store is a member of the job state, so it exists exactly when the job state does; null
// otherwise.
CAPTURED_CONTENT_STORE* StoreOf(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? &job->capturedContent : nullptr;
}

CAPTURE_ENTRY* Entries(CAPTURED_CONTENT_STORE* store) {
    return static_cast<CAPTURE_ENTRY*>(store->entries);
}

// The current entry when the table exists and it lies below the entry count
// (and within the table); else null.
CAPTURE_ENTRY* CurrentEntry(CAPTURED_CONTENT_STORE* store) {
    if (!store || !store->entries) return nullptr;
    const LONG current = store->currentEntry;
    if (current < 0 || current >= store->entryCount || current >= CAPTURE_TABLE_ENTRIES) return nullptr;
    return &Entries(store)[current];
}

} // namespace

// Refuses a count above the table size before touching the store. The table and buffer are
// allocated on the first successful call and kept by later ones, which then change only the entry
// count.
int AllocCapturedContent(PDEV* pdev, LONG entryCount) {
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    if (!store || entryCount > CAPTURE_TABLE_ENTRIES) return 0;
    store->entryCount = entryCount;
    // The table always has room for the largest count: a later, larger
    // count never reaches past it.
    if (!store->entries) {
        store->entries = PoolAlloc(pdev->pool, CAPTURE_TABLE_ENTRIES * sizeof(CAPTURE_ENTRY));
        if (!store->entries) return 0;
    }
    if (!store->buffer) {
        store->buffer = static_cast<BYTE*>(PoolAlloc(pdev->pool, CAPTURE_BUFFER_BYTES));
        if (!store->buffer) return 0;
    }
    return 1;
}

// Appends all of the bytes or none: a refused write leaves the used count alone, so what was
// captured before it can still be committed.
int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count) {
    if (!_bValidatePDEV(pdev)) return 0;
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    if (!store->buffer || !store->entries || !bytes) return 0;
    // The first test keeps the subtraction from wrapping around, and comparing with the room left
    // avoids overflow in a sum. With 10 bytes left, a count of 10 fits and 11 is refused.
    if (store->used > CAPTURE_BUFFER_BYTES || count > CAPTURE_BUFFER_BYTES - store->used) return 0;
    memcpy(store->buffer + store->used, bytes, count);
    store->used += count;
    return 1;
}

// Copies the buffered bytes into a pool block of their exact size and hangs it on the current
// entry: the first slot for which 1, the second for any other value. An empty capture stores null
// and length 0, which clears the slot.
int CommitCapture(PDEV* pdev, int which) {
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    CAPTURE_ENTRY* entry = CurrentEntry(store);
    if (!entry) return 0;
    BYTE* block = nullptr;
    const DWORD used = store->used;
    if (used > 0) {
        block = static_cast<BYTE*>(PoolAlloc(pdev->pool, used));
        // Leaving here keeps both the old slot and the buffered bytes, because the old block is
        // released only once its replacement is filled.
        if (!block) return 0;
        memcpy(block, store->buffer, used);
    }
    BYTE*& slot = which == 1 ? entry->first : entry->second;
    LONG& length = which == 1 ? entry->firstLength : entry->secondLength;
    PoolFree(pdev->pool, slot); // a capture committed again replaces the earlier one
    slot = block;
    length = static_cast<LONG>(used);
    // Without this the next capture would begin with the bytes just committed.
    store->used = 0;
    return 1;
}

// The whole LONG is stored, but lookups compare its low 16 bits as a SHORT, so key 65537 is found
// as 1.
int SetCaptureKey(PDEV* pdev, LONG key) {
    CAPTURE_ENTRY* entry = CurrentEntry(StoreOf(pdev));
    if (!entry) return 0;
    entry->key = key;
    return 1;
}

// Stops at the last entry: with a count of 3 it steps from 0 to 1 to 2, then returns 0 and stays
// there.
int NextCaptureEntry(PDEV* pdev) {
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    if (!store || store->currentEntry + 1 >= store->entryCount) return 0;
    ++store->currentEntry;
    return 1;
}

// Searches from the front, so the lowest index wins when keys repeat.
int FindCaptureEntry(PDEV* pdev, SHORT key) {
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    if (!store || !store->entries) return -1;
    const LONG count = store->entryCount < CAPTURE_TABLE_ENTRIES ? store->entryCount : CAPTURE_TABLE_ENTRIES;
    for (LONG i = 0; i < count; ++i)
        if (static_cast<SHORT>(Entries(store)[i].key) == key) return i;
    return -1;
}

int HasCapturedContent(PDEV* pdev, SHORT key) {
    return FindCaptureEntry(pdev, key) >= 0 ? 1 : 0;
}

// An unknown key or an empty slot sends nothing and still returns 1.
int ReplayCapturedContent(PDEV* pdev, int which, SHORT key) {
    const int index = FindCaptureEntry(pdev, key);
    if (index < 0) return 1;
    const CAPTURE_ENTRY& entry = Entries(StoreOf(pdev))[index];
    const BYTE* bytes = which == 1 ? entry.first : entry.second;
    DWORD left = static_cast<DWORD>(which == 1 ? entry.firstLength : entry.secondLength);
    if (!bytes) return 1;
    // A block of 150000 bytes goes out as 65535, 65535 and 18930.
    while (left > 0) {
        const DWORD piece = left < kReplayPiece ? left : kReplayPiece;
        StreamWriteRaw(pdev, bytes, piece);
        bytes += piece;
        left -= piece;
    }
    return 1;
}

void FreeCapturedContent(PDEV* pdev) {
    CAPTURED_CONTENT_STORE* store = StoreOf(pdev);
    if (!store) return;
    if (CAPTURE_ENTRY* entries = Entries(store)) {
        // Walks the whole table, since a later allocation call may have lowered the entry count
        // below entries that still own blocks.
        for (int i = 0; i < CAPTURE_TABLE_ENTRIES; ++i) {
            PoolFree(pdev->pool, entries[i].first);
            PoolFree(pdev->pool, entries[i].second);
        }
    }
    PoolFree(pdev->pool, store->entries);
    PoolFree(pdev->pool, store->buffer);
    *store = CAPTURED_CONTENT_STORE{};
}

// Hands over only the blocks the entries own; the table and buffer are not moved here.
void MoveCapturedContent(PDEV* newPdev, PDEV* oldPdev, JOB_STATE* job) {
    CAPTURE_ENTRY* entries = Entries(&job->capturedContent);
    if (!entries) return;
    for (int i = 0; i < CAPTURE_TABLE_ENTRIES; ++i) {
        if (entries[i].first) PoolMove(oldPdev->pool, newPdev->pool, entries[i].first);
        if (entries[i].second) PoolMove(oldPdev->pool, newPdev->pool, entries[i].second);
    }
}
