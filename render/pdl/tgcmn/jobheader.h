// The job header and trailer of every print job: the universal exit
// language, the "@PJL" header with its three comment lines, the job options,
// the user-defined paper sizes, the language switch and the page-language job
// start; at the end of the document the closing universal exit language.
#pragma once

#include <w32/windows.h>

struct PDEV;

// 8-bit texts of the job header.
const char* GetModelNameA();     // "TESSALY VARROW QR-586"
const char* GetPdlNameA();       // "TVPDL2 V"
const char* GetDriverVersionA(); // "04.04"

// The title of a job printed without a document name.
constexpr char JOB_TITLE_NO_NAME[] = "DocName: NULL";
// Bounds of the title: the header's comment line and the JOB_STATE's copy
// (from which the PJL job name is taken), in bytes of the ANSI code page.
constexpr int JOB_TITLE_COMMENT_BYTES = 128;
constexpr int JOB_TITLE_STORED_BYTES = 254;

// The universal exit language: ESC "%-12345X", no line feed.
void WriteUel(PDEV* pdev);

// Writes the job header once: nothing while the job wrapper is off or once
// the header-written flag is set, which it sets. documentName may be null.
void WriteJobHeader(PDEV* pdev, LPCWSTR documentName);

// EnsureJobHeader (pdl_links.h) writes the header unless the job wrapper is
// off; with the wrapper off (a form being made) it writes the form's
// language line (WriteFormLanguage) instead and leaves the header-written
// flag as it is.

// The trailer at document end: the closing universal exit language when the
// header was written, the trailer is enabled and the job wrapper is on.
// Returns 1 when it was written (a fax with a cover sheet then replays its
// files), else 0.
int WriteJobTrailer(PDEV* pdev);
