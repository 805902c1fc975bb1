// The output channel of a job: takes the output records of the PDEV's record
// buffer, owns the job's page store and the final sink (WritePrinter on the
// printer handle, or the overlay form file while a form is being created).
// The channel, its store and the buffers it copies through are blocks of the
// PDEV's pool.
#pragma once

#include <w32/windows.h>

#include "render/output/page_store.h"

struct JOB_FILES;

constexpr DWORD OUTPUT_CHANNEL_SIGNATURE = 0x44525347; // "GSRD"
constexpr DWORD OPEN_RECORD_SIZE = 533;
constexpr DWORD SECTION_RECORD_SIZE = 6;
constexpr DWORD CONTROL_RECORD_SIZE = 4;
constexpr DWORD EMBED_BUFFER_SIZE = 16384;

#pragma pack(push, 1)
// The open record: the job's order mode and copies and the overlay form.
struct OPEN_RECORD {
    BYTE type;         // 1
    BYTE headerLength; // 21
    WORD zero;
    SHORT orderMode;
    SHORT copies;
    BYTE overlayMode;
    WCHAR overlayFile[MAX_PATH];
    DWORD overlayFileSize;
};
static_assert(sizeof(OPEN_RECORD) == OPEN_RECORD_SIZE);

struct SECTION_RECORD {
    BYTE type;         // 2
    BYTE headerLength; // 6
    WORD zero;
    SHORT section;
};
static_assert(sizeof(SECTION_RECORD) == SECTION_RECORD_SIZE);
#pragma pack(pop)

struct OUTPUT_CHANNEL {
    DWORD signature; // OUTPUT_CHANNEL_SIGNATURE
    HANDLE sinkContext;
    DWORD reserved;
    PAGE_STORE* store;
    OUTPUT_SINK sink;
    HANDLE overlayFile;    // the form being created or the form to embed
    DWORD overlayFileSize; // the form's size as the job announces it (open record, TakeOverlayFormSize)
    BLOCK_POOL* pool;      // where the channel and its store live
    // Why the job's output failed: the error its first failure left, 0 until
    // one did (or when it left none).
    DWORD failure;
    // A form being created is written under a staging name beside it and
    // takes its own name only when its job closes the channel: a job that
    // fails leaves the form that was there before.
    WCHAR formPath[MAX_PATH];
    WCHAR stagingPath[MAX_PATH];
    // The names reserved for the files of the next open (ReserveChannelFiles),
    // empty when none: the page store's and the staging file's.
    WCHAR reservedStore[MAX_PATH];
    WCHAR reservedStaging[MAX_PATH];
};

// Functions of the rendering library itself: calls between them need no
// GOT pointer on i386.
#pragma GCC visibility push(hidden)

// A new channel on the printer from pool, or null.
OUTPUT_CHANNEL* CreateOutputChannel(BLOCK_POOL* pool, HANDLE printer);

// Handles one record; returns 1 and sets *taken to length on success, else 0.
// Open (1, once per channel) makes the page store (and opens or creates the
// overlay form);
// section (2), data (3), finish (4: replay), close (5) and embed overlay
// form (6) need the store. A finish whose replay fails is a failure: the job
// is not complete. An embed succeeds only when the form file holds exactly
// the size the job announced (the open record's, or the one
// TakeOverlayFormSize last took; the macro head of the job carries that
// count) and all of it was copied. Records of other types succeed without
// work.
int HandleChannelRecord(OUTPUT_CHANNEL* channel, const BYTE* record, DWORD length, DWORD* taken);

// The byte count of the overlay form the channel holds open to embed, which
// from now on is the count the embed record copies; INVALID_FILE_SIZE when
// the channel has no store or holds no form to embed (none was asked for, it
// could not be opened, or the channel creates a form). The channel opened
// the form sharing it for reading only, so the count holds for the job.
DWORD TakeOverlayFormSize(OUTPUT_CHANNEL* channel);

// Where CopyOverlayForm hands the form's bytes: true when it took all count
// of them.
using FORM_PIECE_SINK = bool (*)(void* context, const BYTE* bytes, DWORD count);

// Copies the overlay form file the channel holds open from its start to put
// (with context), in pieces of at most EMBED_BUFFER_SIZE bytes, stopping at
// the first piece it does not take. True when the file holds exactly the
// byte count the job announced (as for the embed record) and all of it was
// taken; an empty form is copied at once. False for a null channel or one
// that holds no form open.
bool CopyOverlayForm(OUTPUT_CHANNEL* channel, FORM_PIECE_SINK put, void* context);

// A data record whose bytes lie apart from its header: the same as handing
// HandleChannelRecord a data record of these count bytes, without first
// copying them behind a header. Returns 1 when the store took all of them.
int HandleChannelData(OUTPUT_CHANNEL* channel, const BYTE* bytes, DWORD count);

// The page whose closing section has begun is blank: a booklet job keeps its
// place and leaves its drawing out (MarkStoredPageBlank). Nothing for a null
// channel or one without a store.
void MarkClosingPageBlank(OUTPUT_CHANNEL* channel);
// Drops the form the channel is creating: when the channel closes, its
// staging file is deleted instead of taking the form's name, so the form
// that had that name stays as it was. A job that failed or was aborted does
// this before it closes its channel. Nothing for a null channel or one that
// creates no form.
void DropStagedForm(OUTPUT_CHANNEL* channel);

// The files the channel keeps open for its document, without sharing, until
// it closes: the booklet's page store and the staging file of a form being
// created; an empty path for each it does not keep. Every path empty for a
// null channel.
void GetChannelFiles(const OUTPUT_CHANNEL* channel, JOB_FILES* files);

// Chooses names for the files an open of the channel will make, that no file
// has yet: the page store's in the temporary folder when `pageStore`, the
// staging file's in the folder of `formPath` when it is given. The channel
// keeps them (replacing any it kept) and `files` gets them, empty for a file
// that is not asked for or cannot be named. The open makes exactly these
// names, unless another program made a file under one meanwhile.
void ReserveChannelFiles(OUTPUT_CHANNEL* channel, bool pageStore, const WCHAR* formPath, JOB_FILES* files);
// The reserved names of `from` (a channel being replaced, or null) pass to
// `to`.
void TakeReservedFiles(OUTPUT_CHANNEL* to, const OUTPUT_CHANNEL* from);

// A booklet's sides into the file at path, made anew, instead of to the
// printer: the channel's store replays them there now and passes every
// later byte straight on (a fax with a cover sheet sends them after each
// batch's cover page). A null path drops the sides. True when the file
// holds them; false, with the reason as the last error, when it cannot be
// made or written, or the channel has no store.
bool DivertBookletToFile(OUTPUT_CHANNEL* channel, const WCHAR* path);

// Destroys the channel's store, drops a form it was creating (as
// DropStagedForm), closes its overlay form file and frees it. A null channel
// does nothing.
void DestroyOutputChannel(OUTPUT_CHANNEL* channel);

// Moves the channel and its store into the pool to. A null channel does
// nothing.
void MoveOutputChannel(OUTPUT_CHANNEL* channel, BLOCK_POOL* to);

#pragma GCC visibility pop
