// The output record buffer of a PDEV: bytes routed to the output collect in
// records of at most 4,092 data bytes, each handed whole to the job's output
// channel. The device layer sends the control records (open, section,
// finish, close, embed overlay form) through FlushOutputRecord.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Functions of the rendering library itself: calls between them need no
// GOT pointer on i386.
#pragma GCC visibility push(hidden)

// Empty record: bytes used 0, capacity 4,092, write position at the first
// data byte after the record header.
void ResetOutputBuffer(PDEV* pdev);

// The PDEV's write callback: appends count bytes (at most 65,535), sending
// full records to the channel. Returns 1, or 0 once the output has failed.
// While the skip-output flag is set it keeps nothing and returns 1.
BOOL BufferOutput(PDEV* pdev, const void* bytes, WORD count);

// Sends one record of the kind the PDEV's record type names: open (1, with
// the PDEV's order mode, copies and overlay form; makes a new channel),
// section (2), finish (4), close (5), embed overlay form (6), otherwise the
// pending data. A data record the channel refuses sets the output-failed
// flag; so does a finish whose replay fails, so that the end of the document
// reports the lost job, and an embed of the overlay form that fails (the job
// would carry a macro block of the wrong length). Returns 1 on success, 0 on
// failure.
BOOL FlushOutputRecord(PDEV* pdev);

// Sets the PDEV's output-failed flag where a write of the job failed; the
// error that failure left (the last error now) stays the job's reason,
// unless an earlier failure of the job already gave one.
void MarkOutputFailed(PDEV* pdev);

// The result of a call that ends with the job's output: TRUE while it has
// not failed; otherwise FALSE with the last error set to the job's reason
// (when its failure gave one), whatever the steps after the failure left in
// it.
BOOL OutputResult(PDEV* pdev);

// Frees the PDEV's output channel (with its page store) and forgets it.
void ReleaseOutputChannel(PDEV* pdev);

// Moves the output channel of a PDEV being reset to its successor, with its
// page store, into the successor's pool; the old PDEV no longer owns it.
void HandOverOutputChannel(PDEV* newPdev, PDEV* oldPdev);

#pragma GCC visibility pop
