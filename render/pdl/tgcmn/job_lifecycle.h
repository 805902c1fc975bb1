// The job and page state lifecycle of the page-language writer (declared
// for the entry layer in pdl_links.h as well).
#pragma once

struct PDEV;

// Document start: every field of the JOB_STATE set for a new job; the page
// buffer (blank-page buffering), inserted-sheet table and fax capture buffer
// allocated as the job needs them.
void InitJobState(PDEV* pdev);

// Document end: the trailer when it is due (and the fax files of a fax with a
// cover sheet), the buffered page and spill file sent, every buffer released.
void TeardownJobState(PDEV* pdev);

// Device-context reset: the new PDEV takes the old one's job state; the
// buffers change owner: their blocks move into the new PDEV's pool and the
// old PDEV no longer refers to them. While a
// document is open the new PDEV keeps the old job settings (KeepJobDevmode).
void CopyJobState(PDEV* newPdev, PDEV* oldPdev);

// The new PDEV's DRV_EXTRA and ENV_EXTRA become the old ones, except for the
// fields a page may change (public mirror, output paper, print areas and
// sizes, zoom, font-substitution list, paper source, output tray, output
// paper size), which stay the new PDEV's. The public part stays the new one.
void KeepJobDevmode(PDEV* newPdev, PDEV* oldPdev);

// Page start: page size, leading inserted sheets, the page set-up once per
// page (opening a buffered page first), the page's clip reset.
void BeginJobPage(PDEV* pdev);

// Page end: the page's end and eject with the inserted sheets after it,
// unless the job wrapper is off.
void EndJobPage(PDEV* pdev);

// Releases the buffers the JOB_STATE still owns (a PDEV disabled without a
// document end; destroying the PDEV's pool frees them as well). Buffers
// handed on by CopyJobState are not the old PDEV's.
void ReleaseJobState(PDEV* pdev);
