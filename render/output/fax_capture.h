// Fax capture and replay. A fax with a cover sheet goes out as one fax job
// per batch of destinations: the output of each batch (its job header and
// cover page) is captured into that batch's file, the document's pages and
// the closing sequence into the common file (a booklet's through the page
// store, which imposes them first), and at the document end each
// batch file is sent followed by the common file. The user-interface library
// names the files (in its temporary directory) and selects which one receives
// the capture; it deletes them after the job.
//
// The job-kind predicates, FaxCaptureWrite (output_links.h) and the lifecycle
// links FaxCaptureInit, FaxCaptureFree, FaxCopyState and ReplayFaxFiles
// (job_links.h) are defined here.
#pragma once

#include <w32/windows.h>

#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/output_links.h"

struct PDEV;
struct JOB_STATE;
struct FAX_FILE_NAME;

// Size of the capture buffer.
constexpr DWORD FAX_CAPTURE_SIZE = 1024000;

// Capture targets (JOB_STATE fax capture target).
constexpr BYTE FAX_TARGET_NONE = 0;
constexpr BYTE FAX_TARGET_BATCH = 1;
constexpr BYTE FAX_TARGET_COMMON = 2;

// Bounds of the fax tables of the JOB_STATE.
constexpr LONG FAX_MAX_BATCHES = 100;
constexpr LONG FAX_MAX_DESTINATIONS = 100;

// Job kinds (lpOutput).
constexpr BYTE JOB_KIND_FAX = 1;
constexpr BYTE JOB_KIND_PRINT = 2;

// The job kind of the job's settings: lpOutput (1 PC fax, 2 print; any other
// value is passed on as it is).
BYTE GetJobKind(PDEV* pdev);

// Writes the captured bytes into the selected file (the current batch's file
// or the common file) and empties the capture. Bytes with no named file to
// go to (the target is none, the file's name or the temporary directory is
// missing, the current batch is outside the table) are discarded by design.
// Returns 0 only when a named file did not take them (no capture buffer, or
// the write failed); the job then fails; else 1.
int FaxCaptureFlush(PDEV* pdev);

// The full path of a fax file: the temporary directory followed by the
// name, each read only up to its terminator or the end of its field. False
// (path empty) when either is empty. path holds FAX_PATH_CHARS characters.
constexpr DWORD FAX_PATH_CHARS = 260 + 30 + 1;
bool GetFaxFilePath(const JOB_STATE* job, const FAX_FILE_NAME& name, WCHAR* path);
