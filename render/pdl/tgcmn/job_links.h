// The routines of the blank-page buffer, the fax capture, the sheet plan and
// the captured-content store that the job and page state lifecycle calls.
// Each is defined by the layer that owns it.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Blank-page buffer: allocated at document start when buffering is on
// (address and count 0 otherwise), released at document end.
void AllocPageBuffer(PDEV* pdev);
void FreePageBuffer(PDEV* pdev);

// Fax part of the JOB_STATE: cleared (capture buffer allocated for a fax
// with a cover sheet) at document start, the capture buffer released at
// document end, carried to a reset PDEV (the buffer changes owner), and the
// batch files replayed at document end. ReplayFaxFiles: 1 when it sent.
void FaxCaptureInit(PDEV* pdev);
void FaxCaptureFree(PDEV* pdev);
void FaxCopyState(PDEV* newPdev, PDEV* oldPdev);
int ReplayFaxFiles(PDEV* pdev);
// A booklet fax with a cover sheet: its pages went through the page store,
// which imposes them; at document end, before the replay, the store's sides
// (and the closing sequence after them) become the common file.
void KeepImposedFaxPages(PDEV* pdev);

// Sheet plan and captured content, released at document end. The captures
// of the store's entries go with the job to a reset PDEV's pool.
struct JOB_STATE;
void FreeSheetPlan(PDEV* pdev);
void FreeCapturedContent(PDEV* pdev);
void MoveCapturedContent(PDEV* newPdev, PDEV* oldPdev, JOB_STATE* job);
