// The page store: the job's bytes on their way to the sink. Every job that is
// not a booklet passes straight through; a booklet job is kept in a temporary
// "spl" file, indexed by section and page, and replayed in booklet order when
// it is finished. The store, its page nodes and its copy buffers are blocks
// of the PDEV's pool.
#pragma once

#include <w32/windows.h>

#include "render/customnt/tvddigfx/block_pool.h"

// A sink has the shape of WritePrinter: nonzero on success, *written the
// bytes it took.
typedef BOOL (*OUTPUT_SINK)(HANDLE context, LPVOID bytes, DWORD count, LPDWORD written);

// Sections of a job.
constexpr SHORT SECTION_JOB_HEADER = 1;
constexpr SHORT SECTION_PAGE_OPEN = 2;
constexpr SHORT SECTION_PAGE_BODY = 3;
constexpr SHORT SECTION_PAGE_CLOSE = 4;
constexpr SHORT SECTION_TRAILER = 5;

// Store results: a count, or a negative error.
constexpr LONG STORE_NO_DATA = -1;       // no bytes given
constexpr LONG STORE_SHORT_WRITE = -4;   // the temporary file took fewer bytes (the store is destroyed)
constexpr LONG STORE_NO_MEMORY = -5;     // a page node or a copy buffer could not be allocated
constexpr LONG STORE_REPLAY_FAILED = -6; // the temporary file could not be read back or the sink refused

// One page of a booklet job: its opening part (set-up), body and closing part
// (page end) as ranges of the temporary file; a part without bytes has length 0.
// A blank page (one that blank-page suppression drops) keeps its node, and so
// its place in the booklet, but its body is left out when the store replays.
struct PAGE_NODE {
    DWORD openOffset, openLength;
    DWORD bodyOffset, bodyLength;
    DWORD closeOffset, closeLength;
    PAGE_NODE* previous;
    PAGE_NODE* next;
    BYTE blank;
};

struct PAGE_STORE {
    HANDLE sinkContext;
    WCHAR tempFileName[MAX_PATH];
    HANDLE tempFile;
    DWORD writeOffset; // bytes written to the temporary file so far
    DWORD pageCount;
    LONG headerOffset; // -1 until the first header byte
    DWORD headerLength;
    DWORD trailerOffset;
    DWORD trailerLength;
    PAGE_NODE* firstNode;
    PAGE_NODE* currentNode;
    SHORT previousSection;
    SHORT currentSection;
    SHORT orderMode;
    SHORT copies;
    OUTPUT_SINK sink;
    BLOCK_POOL* pool;   // where the store and its nodes live
    BYTE firstSideOnly; // a booklet form: the replay writes the first side once
};

// Functions of the rendering library itself: calls between them need no
// GOT pointer on i386.
#pragma GCC visibility push(hidden)

// A new store for sink from pool, or null. Order mode 1 (pass-through)
// prepares nothing more; any other mode keeps the job in a temporary file
// made with the prefix "spl" in the user's temporary folder: the file named
// `reserved` when it is given and no other file took that name meanwhile
// (the name was recorded before the file is made), else a new one.
PAGE_STORE* CreatePageStore(BLOCK_POOL* pool, HANDLE sinkContext, SHORT orderMode, SHORT copies,
                            OUTPUT_SINK sink, const WCHAR* reserved = nullptr);

// The section the next bytes belong to; the current one becomes the previous.
// A page is counted when its closing section begins, whether or not bytes of
// a page end follow (a form being created has none): every page keeps its
// place. Returns 1, or STORE_NO_MEMORY when the next page's node cannot be
// had (the section is set all the same); a null store does nothing.
LONG SetStoreSection(PAGE_STORE* store, SHORT section);
// Marks the page being closed as blank: the booklet replay keeps its set-up
// and page end, which it shares with the other page of its side, and leaves
// its body out, so its cell stays empty. Only between the start of the
// page's closing section and the next section; a pass-through store or a
// null store does nothing.
void MarkStoredPageBlank(PAGE_STORE* store);

// Writes count bytes: returns count (or, passing through, what the sink took)
// or a negative error. STORE_SHORT_WRITE destroys the store: the caller must
// forget it.
LONG WritePageStore(PAGE_STORE* store, const void* bytes, DWORD count);

// A booklet store: replays the job copies times in booklet order to the sink,
// stopping at the first error. Returns 1, or a negative error. A pass-through
// store does nothing and returns 1.
LONG ReplayPageStore(PAGE_STORE* store);

// A booklet store replays to `sink` instead of its own (once, as
// ReplayPageStore does) and from then on passes every byte straight to its
// own sink: its finish replays nothing more. Returns 1, or a negative error.
// A pass-through store does nothing and returns 1.
LONG DivertPageStore(PAGE_STORE* store, OUTPUT_SINK sink, HANDLE sinkContext);

// Frees the nodes, closes and deletes the temporary file, frees the store.
// A null store does nothing.
void DestroyPageStore(PAGE_STORE* store);

// Moves the store and its nodes into the pool to (a PDEV being reset hands
// its job to its successor). A null store does nothing.
void MovePageStore(PAGE_STORE* store, BLOCK_POOL* to);

#pragma GCC visibility pop
