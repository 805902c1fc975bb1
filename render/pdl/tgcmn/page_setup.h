// What is written at the two edges of every page: at page start the page
// set-up (origin, paper with its size, tray, duplex, halftone, default
// colours), at page end the toner-saving pattern and the eject, with the
// blank-page decision and the inserted sheets the sheet plan puts around the
// page. The job header's language lines are in job_language.h.
#pragma once

#include <cstddef>

#include <w32/windows.h>

#include "render/pdl/tgcmn/job_state.h"
#include "settings/setting_blocks.h" // INTERSHEET_ENTRY, TAB_SETTING_DATA (the list values)

struct PDEV;

#pragma pack(push, 1)

// The tab text of an inserted-sheet record.
struct TAB_TEXT_BLOCK {
    WCHAR text[65];
    SHORT tabPosition;   // 1-based
    SHORT textDirection; // 1 one way, anything else the other
    SHORT textAlignment; // 1 start, 2 middle, 3 end of the tab
    WCHAR faceName[32];
    SHORT style;
    SHORT pointSize;
};

// One side emitted around a page.
struct SHEET_ITEM {
    SHORT paperCode;
    SHORT orientation;
    BYTE sides;   // 1 one-sided, 2 two-sided
    BYTE binding; // 0 none, 2 long edge, 3 short edge
    SHORT tray;
    SHORT recordNumber;           // 1-based into the inserted-sheet table; 0 none
    TAB_SETTING_DATA tabSettings; // tab paper 1033 is the A4 tab, any other the Letter tab
    TAB_TEXT_BLOCK tabText;
};

#pragma pack(pop)

constexpr SHORT A4_TAB_PAPER = 1033;

// The page set-up of one page: command-state reset, the full set-up record,
// "htn" for TVPDL and the default colours.
void PageSetupSequence(PDEV* pdev);
// Builds the page's record (change mask 0x1FF) and applies it.
void WritePageSetupRecord(PDEV* pdev);
// The set-up of an inserted sheet (change mask 0x1FE: no origin).
void WriteSheetSetup(PDEV* pdev, const SHEET_ITEM* item);
// PCL leaves out the paper, tray and duplex commands that repeat the last
// ones sent and remembers what it sent; the other languages write the record
// unchanged. Writes nothing when PCL has nothing left to write. The page and
// sheet set-ups keep their records in the output language's numbering and
// write their commands in TVPDL's own (the same paper, tray and duplex in
// every language); a record given here is compared and kept as it is and
// its codes are written as TVPDL codes.
void ApplyPageSetup(PDEV* pdev, const PAGE_SETUP_RECORD* record);
// "htn" with the job's dither settings, for TVPDL only.
void WriteHalftoneSetting(PDEV* pdev);

// Inputs of the set-up record (all lengths 0.01 mm).
struct PAPER_GEOMETRY {
    SHORT paperCode;
    SHORT orientation;
    LONG width;
    LONG length;
    LONG margins[4]; // left, top, right, bottom
};
PAPER_GEOMETRY GetPaperGeometry(PDEV* pdev);
SHORT GetPaperTray(PDEV* pdev);
int GetDuplexSides(PDEV* pdev);   // 1 or 2
int GetDuplexBinding(PDEV* pdev); // 0, 2 or 3
void GetDuplexSetting(PDEV* pdev, int* sides, int* binding);

// "org" of a point after MapOrigin.
void WriteMappedOrigin(PDEV* pdev, LONG x, LONG y);

// True when the page end drops the page as blank: blank-page suppression,
// no ink on the page (the drawing writers' page-blank flag) and TVPDL, or a
// booklet in any language (its page store leaves the page's drawing out).
bool IsBlankPageDropped(PDEV* pdev);
// Page end: the blank-page decision, pattern and eject, the sheet plan
// position and page flags. EjectPage writes "prn" and counts the printed page.
void FinishPage(PDEV* pdev);
void EjectPage(PDEV* pdev);
// Page end with the inserted sheets that follow the page.
void WriteInsertedSheets(PDEV* pdev);
// The inserted sheets before document page 1 (acts only at page 1).
void WriteLeadingSheets(PDEV* pdev);
// The captured tab content of record `recordNumber` onto the current side;
// 1 when content was written, else 0.
int ReplaySheetContent(PDEV* pdev, const TAB_SETTING_DATA* tabSettings, const TAB_TEXT_BLOCK* tabText,
                       SHORT recordNumber, SHORT paperCode, SHORT orientation);

// Index-tab geometry. The tab strip in device pixels at `resolution` dpi;
// the origin of a tab's text in 0.1 mm.
RECTL TabStripRect(SHORT paperCode, SHORT orientation, LONG resolution);
POINTL TabTextOrigin(int direction, SHORT paperCode, int tabs, int index, int top, int spacing, int bottom,
                     int position, int alignment, int pointSize, int textDirection);
