// The sheet plan of inserted sheets, page ranges and chapter starts, and the
// captured-content store that holds the output drawn for index-tab sheets.
//
// The user-interface library hands over a table of inserted-sheet records
// (INTERSHEET_ENTRY) by escape; from it the plan says for every document page
// on which sheet and side it lands, which sides are blank or inserted, and
// with which tray, binding and captured content each sheet goes out. The
// plan is used only while the job's InterSheet_Check is 1 and the
// inserted-sheet feature is switched on; otherwise every lookup answers as
// for a job without a plan. The page set-up, page eject and page origin ask
// it through page_links.h; the PJL options through pjl_options.h.
#pragma once

#include <w32/windows.h>

#include "render/pdl/tgcmn/page_setup.h"
#include "settings/setting_blocks.h"

struct PDEV;

constexpr int SHEET_PLAN_ROWS = 2000;           // row 0 is not used
constexpr int SHEET_PLAN_MAX_PAGES = 1000;      // a larger page count builds no plan
constexpr int SHEET_LIST_MAX_PAGES = 999;       // pages read from one record's list
constexpr int INTERSHEET_TABLE_ENTRIES = 128;   // records in the inserted-sheet table
constexpr DWORD INTERSHEET_TABLE_BYTES = 60928; // 128 records of 476 bytes
constexpr DWORD CAPTURE_BUFFER_BYTES = 307200;
constexpr int CAPTURE_TABLE_ENTRIES = 128;

// Record types of INTERSHEET_ENTRY.
enum : SHORT {
    INTERSHEET_INSERT_AFTER = 1,
    INTERSHEET_ONE_SIDED = 2,
    INTERSHEET_TWO_SIDED = 3,
    INTERSHEET_JOB_SIDES = 4,
    INTERSHEET_CHAPTER = 5,
    INTERSHEET_INSERT_BEFORE = 6,
};
constexpr SHORT INTERSHEET_JOB_TRAY = 4096; // the job's MediaSource
constexpr SHORT INTERSHEET_JOB_BINDING = 1; // the job's binding

// One sheet of the plan. Pages: a document page, -1 an inserted or blank
// side, 0 (back only) no back side.
struct SHEET_PLAN_ENTRY {
    SHORT front;
    SHORT back;
    BYTE sides;   // 1 one-sided, 2 two-sided
    BYTE binding; // 0 none, 2 long edge, 3 short edge
    SHORT tray;
    SHORT recordNumber; // 1-based inserted-sheet record whose content it carries; 0 none
    BYTE endOfRun;      // 1: the next row is not paired across
};

// One captured tab text: its key (the record number) and its two captures
// (the first for portrait sheets, the second for the others).
struct CAPTURE_ENTRY {
    LONG key; // set as 32 bits, compared as 16
    LONG firstLength;
    LONG secondLength;
    BYTE* first;
    BYTE* second;
};
static_assert(sizeof(CAPTURE_ENTRY) == 20);

// --- The inserted-sheet table of the JOB_STATE.
// The record count, 0 unless it is 1..128.
int GetInterSheetCount(PDEV* pdev);
// The record at index; null for an index outside 0..127 or no table.
const INTERSHEET_ENTRY* GetInterSheetEntry(PDEV* pdev, int index);
// The list values and the list mode.
TAB_SETTING_DATA GetInterSheetListValues(PDEV* pdev);
LONG GetInterSheetMode(PDEV* pdev);

// --- The plan.
// InterSheet_Check is 1 and the inserted-sheet feature is on.
int IsSheetPlanInUse(PDEV* pdev);
// Builds the plan from the table (a plan built before is released first);
// 1 built, 0 not (not in use, no memory, page count outside 1..1000).
int BuildSheetPlan(PDEV* pdev);
void FreeSheetPlan(PDEV* pdev);
// The plan's page count and rows (row 1 to the count); 0 and null without
// a plan.
int GetSheetPlanPageCount(PDEV* pdev);
int GetSheetPlanRows(PDEV* pdev, const SHEET_PLAN_ENTRY** rows);
// The side of one plan row as emitted around a page.
void FillSheetItem(SHEET_ITEM* item, PDEV* pdev, const SHEET_PLAN_ENTRY* row);
// The number of rows that carry a record number before the first row that
// carries `recordNumber`; 0 when none or no plan.
WORD SheetOrdinalOfRecord(PDEV* pdev, SHORT recordNumber);

// --- The captured-content store.
// Allocates the entry table (room for 128 entries whatever the count) and
// the capture buffer when missing and sets the entry count; 0 for a count
// of 129 or more or no memory.
int AllocCapturedContent(PDEV* pdev, LONG entryCount);
// Appends output while content capture is on; 0 (nothing stored) without a
// valid PDEV, buffer or table, or when the bytes would overflow the buffer.
int CaptureWrite(PDEV* pdev, const void* bytes, DWORD count);
// The captured bytes become the current entry's first (which 1) or second
// capture; 0 without a table or past the entry count.
int CommitCapture(PDEV* pdev, int which);
// The current entry's key; 0 without a table or past the entry count.
int SetCaptureKey(PDEV* pdev, LONG key);
// The next entry becomes current; 0 at the last one.
int NextCaptureEntry(PDEV* pdev);
// The first entry with the key, or -1.
int FindCaptureEntry(PDEV* pdev, SHORT key);
int HasCapturedContent(PDEV* pdev, SHORT key);
// Writes a capture of the key's entry to the stream in pieces of at most
// 65,535 bytes; always 1.
int ReplayCapturedContent(PDEV* pdev, int which, SHORT key);
void FreeCapturedContent(PDEV* pdev);
