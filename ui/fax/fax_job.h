// The fax job at print time: at the first page of a fax with a cover sheet
// the destinations are split into batches, one batch file per batch and one
// common file are named and recorded, and for every batch the rendering
// library writes a job header into the batch file and the cover page is drawn
// into it with graphics calls on the job's device context; the document's own
// pages then go into the common file. Also the send time of a delayed fax and
// the time of a timer print, each turned into a full date.
#pragma once

#include <w32/windows.h>

#include "render/customnt/tvddigfx/fax_escapes.h"
#include "render/pdl/tgcmn/job_state.h"
#include "ui/fax/fax_types.h"

struct FAX_COVER_RENDER_STATE;

// One of the five fixed cover-sheet papers, indexed by "FCSPaper" (0-4; 5 is
// no fixed paper). Pixels are at 600 dpi, sizes in 0.1 mm.
struct COVER_PAPER_ROW {
    WORD paperCode;
    WORD orientation; // 1 portrait
    WORD width;       // 0.1 mm
    WORD length;
    WORD widthPixels;
    WORD lengthPixels;
    WORD leftMargin;
    WORD rightMargin;
    WORD topMargin;
    WORD bottomMargin;
    WORD printableWidth;
    WORD printableLength;
    WORD nameId;
    WORD reserved;
};
static_assert(sizeof(COVER_PAPER_ROW) == 28);

constexpr DWORD kCoverPaperRowCount = 5;
constexpr DWORD kCoverPaperNone = 5;
const COVER_PAPER_ROW* GetCoverPaperRows();

// The services the document events call.
int RunFaxCoverJob(HANDLE printer, HDC hdc);
// RunFaxCoverJob that also tells, when it fails, whether the failure was the
// temporary folder's: it could not be had or could not take a batch or
// common file (*folderFault true), or something else failed (false).
int RunFaxCoverJobChecked(HANDLE printer, HDC hdc, bool* folderFault);
int SendScheduledSendTime(HDC hdc, BYTE hour, BYTE minute);
int SendTimerPrintTime(HDC hdc, WORD hour, WORD minute);

// One cover page of the destinations [first, end) with the job's send time.
// 1 when the page was drawn whole and the page settings restored; 0 at once
// for a null block, list or time, and 0 when memory for the page or one of
// its texts ran out or a page call failed (the settings are restored all the
// same).
int PrintCoverPage(BYTE* jobSettings, HDC hdc, const FAX_DESTINATION_LIST* list, DWORD first, DWORD end,
                   const SCHEDULE_TIME* time);

// The cover-page state: taken from the job settings block, switched to the
// cover page, and sent back (ESC_SET_COVER_PAGE_STATE) — on success also
// copied back into the local block, the resolution excepted.
void SaveCoverPageState(const BYTE* jobSettings, COVER_PAGE_STATE* state);
int SetCoverPageState(BYTE* jobSettings, HDC hdc, const COVER_PAGE_STATE* saved);
int ApplyCoverPageState(BYTE* jobSettings, HDC hdc, const COVER_PAGE_STATE* state);

// The cover paper: the row index from the printer's "FCSPaper" (0-5); the
// printable rectangle of a row in 0.01 mm and in pixels at 200, 400 or 600
// dpi. 0 for a paper code or resolution the table does not serve, or a row
// index outside the table.
DWORD GetCoverPaperIndex(const BYTE* jobSettings);
// The job's printer name (the device name of the job's DEVMODE), terminated.
void GetJobPrinterName(const BYTE* jobSettings, WCHAR (&name)[33]);
int GetCoverPaperArea(WORD paperCode, LONG* rect, DWORD row);
int ScaleCoverPaperArea(DWORD resolution, WORD paperCode, LONG* rect, DWORD row);

// The render state of one cover page (made with the printer's cover-sheet
// block, filled from the job, freed with both); null when memory is short or
// the printer's cover sheet could not be read whole.
FAX_COVER_RENDER_STATE* CreateCoverRenderState(const BYTE* jobSettings);
int FillCoverRenderState(const BYTE* jobSettings, FAX_COVER_RENDER_STATE* state, HDC hdc,
                         const FAX_DESTINATION_LIST* list, DWORD first, DWORD end, const SCHEDULE_TIME* time);
void FreeCoverRenderState(FAX_COVER_RENDER_STATE* state);

// Dates: today at hour:minute, or tomorrow when that time has passed.
void NextOccurrenceDate(WORD hour, WORD minute, const SYSTEMTIME* now, SYSTEMTIME* out);
int IsLeapYear(WORD year);
void GetLocalTimeWords(SYSTEMTIME* out);
