#include "render/output/page_store.h"

namespace {

constexpr DWORD kCopyBufferSize = 32767;

// Appends a part's range: the first bytes fix its offset.
void Account(DWORD& offset, DWORD& length, DWORD at, DWORD count) {
    if (length == 0) offset = at;
    length += count;
}

// Copies length bytes at offset of the temporary file to the sink.
LONG CopyPart(PAGE_STORE* store, DWORD offset, DWORD length) {
    if (length == 0) return 1;
    BYTE* buffer = static_cast<BYTE*>(PoolAlloc(store->pool, kCopyBufferSize));
    if (!buffer) return STORE_NO_MEMORY;
    LONG result = 1;
    if (SetFilePointer(store->tempFile, static_cast<LONG>(offset), nullptr, FILE_BEGIN) ==
        INVALID_SET_FILE_POINTER)
        result = STORE_REPLAY_FAILED;
    while (result > 0 && length > 0) {
        DWORD piece = length < kCopyBufferSize ? length : kCopyBufferSize;
        DWORD read = 0;
        DWORD written = 0;
        if (!ReadFile(store->tempFile, buffer, piece, &read, nullptr) || read != piece ||
            !store->sink(store->sinkContext, buffer, piece, &written) || written != piece) {
            result = STORE_REPLAY_FAILED;
            break;
        }
        length -= piece;
    }
    // Why the copy failed stays the thread's last error for the job's
    // caller; a short read or write that gave no reason is a write fault.
    const DWORD error = result > 0 ? 0 : GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
    PoolFree(store->pool, buffer);
    if (error != 0) SetLastError(error);
    return result;
}

// The n-th page (1-based), or null beyond the pages of the store.
PAGE_NODE* PageAt(PAGE_STORE* store, DWORD n) {
    if (n == 0 || n > store->pageCount) return nullptr;
    PAGE_NODE* node = store->firstNode;
    for (DWORD i = 1; node && i < n; ++i)
        node = node->next;
    return node;
}

// A page's parts as a side takes them: its opening part when it opens
// the side, its body unless it is blank, its closing part when it closes the
// side.
LONG CopyPage(PAGE_STORE* store, PAGE_NODE* page, bool withOpening, bool withClosing) {
    if (!page) return 1; // a page beyond the page count writes nothing
    LONG r = 1;
    if (withOpening) r = CopyPart(store, page->openOffset, page->openLength);
    if (r > 0 && !page->blank) r = CopyPart(store, page->bodyOffset, page->bodyLength);
    if (r > 0 && withClosing) r = CopyPart(store, page->closeOffset, page->closeLength);
    return r;
}

// Side i of the folded sheets of a booklet of a pages (n rounded up to a
// multiple of 4): page i and, when it exists, page a + 1 - i.
LONG CopySide(PAGE_STORE* store, DWORD i, DWORD a) {
    const DWORD j = a + 1 - i;
    if (j > store->pageCount) return CopyPage(store, PageAt(store, i), true, true);
    // Both bodies share page i's set-up and page j's page end.
    LONG r = CopyPage(store, PageAt(store, i), true, false);
    if (r > 0) r = CopyPage(store, PageAt(store, j), false, true);
    return r;
}

// One pass over the job: header, the sides of the folded sheets, trailer.
// A store that makes a form passes over the first side only.
LONG ReplayBookletPass(PAGE_STORE* store) {
    LONG r = 1;
    if (store->headerOffset >= 0)
        r = CopyPart(store, static_cast<DWORD>(store->headerOffset), store->headerLength);
    const DWORD a = (store->pageCount + 3) / 4 * 4;
    const DWORD sides = store->firstSideOnly ? (a > 0 ? 1 : 0) : a / 2;
    for (DWORD i = 1; r > 0 && i <= sides; ++i)
        r = CopySide(store, i, a);
    if (r > 0) r = CopyPart(store, store->trailerOffset, store->trailerLength);
    return r;
}

// The newest node: the pool finds it near its head.
PAGE_NODE* LastNode(PAGE_STORE* store) {
    PAGE_NODE* node = store->firstNode;
    while (node && node->next)
        node = node->next;
    return node;
}

void FreeNodes(PAGE_STORE* store) {
    PAGE_NODE* node = LastNode(store);
    while (node) {
        PAGE_NODE* previous = node->previous;
        PoolFree(store->pool, node);
        node = previous;
    }
    store->firstNode = store->currentNode = nullptr;
}

} // namespace

PAGE_STORE* CreatePageStore(BLOCK_POOL* pool, HANDLE sinkContext, SHORT orderMode, SHORT copies,
                            OUTPUT_SINK sink, const WCHAR* reserved) {
    PAGE_STORE* store = static_cast<PAGE_STORE*>(PoolAlloc(pool, sizeof(PAGE_STORE)));
    if (!store) return nullptr;
    store->pool = pool;
    store->sinkContext = sinkContext;
    store->orderMode = orderMode;
    store->sink = sink;
    store->tempFile = INVALID_HANDLE_VALUE;
    if (orderMode == 1) return store;

    store->headerOffset = -1;
    store->currentSection = SECTION_JOB_HEADER;
    store->copies = copies;
    store->firstNode = store->currentNode = static_cast<PAGE_NODE*>(PoolAlloc(pool, sizeof(PAGE_NODE)));
    // The reserved name is made anew, never over a file another program
    // made under it meanwhile.
    if (store->firstNode && reserved && reserved[0] != 0) {
        lstrcpynW(store->tempFileName, reserved, MAX_PATH);
        store->tempFile = CreateFileW(store->tempFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    WCHAR folder[MAX_PATH];
    DWORD folderLength = store->tempFile == INVALID_HANDLE_VALUE ? GetTempPathW(MAX_PATH, folder) : 0;
    if (store->firstNode && folderLength > 0 && folderLength < MAX_PATH &&
        GetTempFileNameW(folder, u"spl", 0, store->tempFileName) != 0) {
        store->tempFile = CreateFileW(store->tempFileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (store->tempFile == INVALID_HANDLE_VALUE) {
        DestroyPageStore(store);
        return nullptr;
    }
    return store;
}

LONG SetStoreSection(PAGE_STORE* store, SHORT section) {
    if (!store) return 1;
    const SHORT current = store->currentSection;
    store->previousSection = current;
    store->currentSection = section;
    if (store->orderMode == 1) return 1;
    if (section == SECTION_PAGE_CLOSE && current != SECTION_PAGE_CLOSE) {
        // The page is counted as its closing part begins; the next page gets
        // a node, and the bytes of this page end go to the node before it.
        PAGE_NODE* next = static_cast<PAGE_NODE*>(PoolAlloc(store->pool, sizeof(PAGE_NODE)));
        if (!next) return STORE_NO_MEMORY;
        next->previous = store->currentNode;
        if (store->currentNode)
            store->currentNode->next = next;
        else
            store->firstNode = next;
        store->currentNode = next;
        store->pageCount += 1;
    } else if (section == SECTION_TRAILER && current != SECTION_TRAILER) {
        // The node prepared for a page that never came goes.
        PAGE_NODE* empty = store->currentNode;
        if (empty) {
            store->currentNode = empty->previous;
            if (store->currentNode)
                store->currentNode->next = nullptr;
            else
                store->firstNode = nullptr;
            PoolFree(store->pool, empty);
        }
    }
    return 1;
}

void MarkStoredPageBlank(PAGE_STORE* store) {
    if (!store || store->orderMode == 1 || store->currentSection != SECTION_PAGE_CLOSE) return;
    if (store->currentNode && store->currentNode->previous) store->currentNode->previous->blank = 1;
}

LONG WritePageStore(PAGE_STORE* store, const void* bytes, DWORD count) {
    if (!store || !bytes || count == 0) return STORE_NO_DATA;
    if (store->orderMode == 1) {
        DWORD written = 0;
        if (!store->sink(store->sinkContext, const_cast<void*>(bytes), count, &written)) return 0;
        return static_cast<LONG>(written);
    }

    DWORD written = 0;
    if (!WriteFile(store->tempFile, bytes, count, &written, nullptr) || written != count) {
        // A file that took fewer bytes than given without a reason is full.
        if (GetLastError() == 0) SetLastError(ERROR_DISK_FULL);
        DestroyPageStore(store);
        return STORE_SHORT_WRITE;
    }

    DWORD at = store->writeOffset;
    PAGE_NODE* node = store->currentNode;
    switch (store->currentSection) {
    case SECTION_JOB_HEADER:
        if (store->headerOffset == -1) store->headerOffset = static_cast<LONG>(at);
        store->headerLength += count;
        break;
    case SECTION_PAGE_OPEN:
        if (node) Account(node->openOffset, node->openLength, at, count);
        break;
    case SECTION_PAGE_BODY:
        if (node) Account(node->bodyOffset, node->bodyLength, at, count);
        break;
    case SECTION_PAGE_CLOSE:
        // The page being closed: its node is the one before the current.
        if (node && node->previous)
            Account(node->previous->closeOffset, node->previous->closeLength, at, count);
        break;
    case SECTION_TRAILER:
        Account(store->trailerOffset, store->trailerLength, at, count);
        break;
    default:
        break;
    }
    store->writeOffset += count;
    return static_cast<LONG>(count);
}

LONG ReplayPageStore(PAGE_STORE* store) {
    if (!store) return STORE_NO_DATA;
    if (store->orderMode == 1) return 1;
    LONG r = 1;
    const SHORT passes = store->firstSideOnly ? 1 : store->copies;
    for (SHORT copy = 0; r > 0 && copy < passes; ++copy)
        r = ReplayBookletPass(store);
    return r;
}

LONG DivertPageStore(PAGE_STORE* store, OUTPUT_SINK sink, HANDLE sinkContext) {
    if (!store) return STORE_NO_DATA;
    if (store->orderMode == 1) return 1;
    const OUTPUT_SINK own = store->sink;
    const HANDLE ownContext = store->sinkContext;
    store->sink = sink;
    store->sinkContext = sinkContext;
    const LONG r = ReplayPageStore(store);
    store->sink = own;
    store->sinkContext = ownContext;
    store->orderMode = 1;
    return r;
}

void DestroyPageStore(PAGE_STORE* store) {
    if (!store) return;
    // A store given up because a write failed keeps that write's reason as
    // the thread's last error: the clean-up does not answer for it.
    const DWORD error = GetLastError();
    FreeNodes(store);
    if (store->tempFile != INVALID_HANDLE_VALUE) CloseHandle(store->tempFile);
    if (store->tempFileName[0]) DeleteFileW(store->tempFileName);
    PoolFree(store->pool, store);
    SetLastError(error);
}

void MovePageStore(PAGE_STORE* store, BLOCK_POOL* to) {
    if (!store || store->pool == to) return;
    for (PAGE_NODE* node = LastNode(store); node; node = node->previous)
        PoolMove(store->pool, to, node);
    PoolMove(store->pool, to, store);
    store->pool = to;
}
