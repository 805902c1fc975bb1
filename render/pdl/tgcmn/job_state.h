// JOB_STATE: everything the page-language writer knows about the current
// print job, at the end of the PDEV directly after the job's DRV_DEVMODE.
// The user-interface library reads a byte copy of it by escape, so its layout
// is fixed byte for byte (28,108 bytes, little-endian, packed). Address slots
// are four bytes wide and mean nothing outside the rendering library.
#pragma once

#include <cstddef>

#include <w32/windows.h>

#include "settings/phonebook_block.h"

struct PDEV;

// JOB_STATE::faxOnPaper. The device context's DEVMODE asked for a PC fax
// that the printer, without its fax unit, cannot send, and its jobs print on
// paper (set when the PDEV is enabled); and the job's first page has begun
// (cleared when a document starts, kept across a reset). The user-interface
// library tells the person at a page start that finds the first bit alone.
constexpr BYTE FAX_ON_PAPER = 0x1;
constexpr BYTE FAX_ON_PAPER_PAGE_BEGUN = 0x2;

#pragma pack(push, 1)

// Five 16-bit values: year, month, day, hour, minute.
struct SCHEDULE_TIME {
    WORD year;
    WORD month;
    WORD day;
    WORD hour;
    WORD minute;
};
static_assert(sizeof(SCHEDULE_TIME) == 10);

// A fax file name without directory: 30 wide characters with the terminator.
struct FAX_FILE_NAME {
    WCHAR name[30];
};
static_assert(sizeof(FAX_FILE_NAME) == 60);

// The current page set-up of the page-language writer (0.01 mm units).
struct PAGE_SETUP_RECORD {
    DWORD changeMask; // 0x1 origin, 0x2 paper, 0x4 orientation, 0x8 tray, 0x10 width,
                      // 0x20 length, 0x40 margins, 0x80 duplex, 0x100 copies
    LONG originX;
    LONG originY;
    SHORT paperCode;
    SHORT orientation;
    LONG pageWidth;
    LONG pageLength;
    LONG margins[4]; // left, top, right, bottom
    SHORT trayCode;
    SHORT duplex;
    LONG copies;
};
static_assert(sizeof(PAGE_SETUP_RECORD) == 48);
static_assert(offsetof(PAGE_SETUP_RECORD, paperCode) == 12 && offsetof(PAGE_SETUP_RECORD, pageWidth) == 16);
static_assert(offsetof(PAGE_SETUP_RECORD, margins) == 24 && offsetof(PAGE_SETUP_RECORD, trayCode) == 40);
static_assert(offsetof(PAGE_SETUP_RECORD, copies) == 44);

// Sheet plan: four counts, then the plan's address.
struct SHEET_PLAN_STATE {
    SHORT counts[4];
    void* plan;
};
static_assert(sizeof(SHEET_PLAN_STATE) == 12);

// Output drawn for index-tab sheets until the sheets are emitted.
struct CAPTURED_CONTENT_STORE {
    LONG entryCount;
    LONG currentEntry;
    BYTE* buffer; // 307,200 bytes
    DWORD used;
    void* entries; // CAPTURE_ENTRY table, at most 128
};
static_assert(sizeof(CAPTURED_CONTENT_STORE) == 20);

// One hatch-brush cache entry per hatch style.
struct HATCH_CACHE_ENTRY {
    LONG foreground;
    LONG background;
    LONG style;
};
static_assert(sizeof(HATCH_CACHE_ENTRY) == 12);

// The pattern-brush cache: a slot counter and ten slots.
struct PATTERN_BRUSH_CACHE {
    LONG slotCounter;
    LONG keys[10];
    LONG references[10];
};
static_assert(sizeof(PATTERN_BRUSH_CACHE) == 84);

// The last page-language state written; writers leave out repeated commands.
struct COMMAND_STATE_CACHE {
    LONG clipPathDefined;
    LONG currentBrush;     // "brs"
    LONG currentLineStyle; // "lns"
    LONG currentClip;      // "cps"
    LONG penColor;         // brush colour id 10
    LONG brushColor;       // brush colour id 2
    PATTERN_BRUSH_CACHE patternBrushes;
    HATCH_CACHE_ENTRY hatchBrushes[6];
    RECTL clipRects[32];
    LONG rop2; // "rop 2"
    LONG rop3; // "rop 3"
    BYTE reserved700[32];
    LONG brushMode;      // "brm"
    LONG imageColors[2]; // "bri"
    BYTE reserved744[4];
    LONG fontState[6];
};
static_assert(sizeof(COMMAND_STATE_CACHE) == 772);

// The path last sent as clip path 3: its engine records ({flags, point
// count} in 12-byte slots) and points (POINTFIX), copies from the block pool.
struct PATH_CACHE {
    LONG recordCount; // at most 128
    void* records;
    LONG pointCount; // at most 8,000
    void* points;
};
static_assert(sizeof(PATH_CACHE) == 16);

// The rectangle list last sent as clip 4: the clip's unique id (0 none) and
// a pool copy of the list (ENUMRECTS layout).
struct CLIP_CACHE {
    ULONG uniqueId;
    void* rects;
};
static_assert(sizeof(CLIP_CACHE) == 8);

struct PATH_CLIP_CACHES {
    PATH_CACHE path;
    CLIP_CACHE clip;
    BYTE reserved[4];
};
static_assert(sizeof(PATH_CLIP_CACHES) == 28);

struct JOB_STATE {
    DWORD reserved0;
    LONG ownOffset; // offset of this record in its PDEV (9,075)
    LONG headerWritten;
    LONG pageSetupWritten;
    BYTE documentOpen;
    BYTE discardOutput;
    BYTE faxOnPaper; // FAX_ON_PAPER_* bits
    BYTE reserved19;
    LONG printedPage;
    LONG firstPageStarted;
    LONG jobWrapperOff;
    BYTE pageBlank;
    BYTE trailerEnabled;
    BYTE reserved34[2];
    PAGE_SETUP_RECORD pageSetup;
    BYTE blankPageBuffering;
    BYTE bufferedPageBlank;
    BYTE bufferPageOpen;
    BYTE reserved87;
    WCHAR spillFilePath[260];
    DWORD spillByteCount;
    BYTE* pageBuffer; // 1,024,000 bytes
    DWORD pageBufferUsed;
    PAGE_SETUP_RECORD pageSetupAtPageStart;
    LONG printedPageAtPageStart;
    BYTE reserved672[4];
    CHAR documentTitle[256];
    WCHAR applicationName[32];
    SHORT pageWidth;
    SHORT pageHeight;
    WCHAR userName[256];
    DWORD userNameSum;
    BYTE userNameLength;
    BYTE reserved1517;
    WORD ownerCheckResult; // 1 both empty, 2 same, 3 no stored owner, 4 no user name, 5 different
    LONG privateHoldEnable;
    LONG controllerHoldEnable;
    LONG outputMethodEnable;
    LONG timerPrintEnable;
    LONG watermarkDrawing;
    LONG watermarkKind;
    SCHEDULE_TIME timerPrintTime;
    BYTE toneTable[256];
    BYTE drawingKind; // 0 none, 1 page start, 2 bit-block transfer, 3 path, 4 text
    BYTE reserved1811;
    DWORD faxFileByteCount;
    WCHAR faxDocumentName[260];
    LONG recipientCount;
    LONG batchCount;
    LONG currentBatch;
    WORD reserved2348[100];
    LONG batchFirstDestination;
    LONG batchEndDestination;
    BYTE faxCaptureTarget; // 0 none, 1 batch file, 2 common file
    BYTE reserved2557;
    SCHEDULE_TIME faxSendTime;
    BYTE* faxCaptureBuffer; // 1,024,000 bytes
    DWORD faxCaptureUsed;
    PHONEBOOK_BLOCK destinations;
    WCHAR faxTempDirectory[260];
    FAX_FILE_NAME commonFileName;
    FAX_FILE_NAME batchFileNames[100];
    SHEET_PLAN_STATE sheetPlan;
    LONG sheetPlanPosition;
    BYTE* insertedSheets; // 128 INTERSHEET_ENTRY, 60,928 bytes
    LONG insertedSheetCount;
    BYTE insertedSheetListValues[8];
    LONG insertedSheetMode;
    LONG tabPagesSent;
    LONG contentCapture;
    CAPTURED_CONTENT_STORE capturedContent;
    LONG userSizes[20]; // ten {width, height} pairs
    COMMAND_STATE_CACHE commandState;
    LONG fontListSent;
    PATH_CLIP_CACHES pathClipCaches;
};

#pragma pack(pop)

constexpr DWORD JOB_STATE_SIZE = 28108;
static_assert(sizeof(JOB_STATE) == JOB_STATE_SIZE);

#define JOB_STATE_AT(field, offset) static_assert(offsetof(JOB_STATE, field) == (offset), #field)
JOB_STATE_AT(reserved0, 0);
JOB_STATE_AT(ownOffset, 4);
JOB_STATE_AT(headerWritten, 8);
JOB_STATE_AT(pageSetupWritten, 12);
JOB_STATE_AT(documentOpen, 16);
JOB_STATE_AT(discardOutput, 17);
JOB_STATE_AT(faxOnPaper, 18);
JOB_STATE_AT(printedPage, 20);
JOB_STATE_AT(firstPageStarted, 24);
JOB_STATE_AT(jobWrapperOff, 28);
JOB_STATE_AT(pageBlank, 32);
JOB_STATE_AT(trailerEnabled, 33);
JOB_STATE_AT(pageSetup, 36);
JOB_STATE_AT(blankPageBuffering, 84);
JOB_STATE_AT(bufferedPageBlank, 85);
JOB_STATE_AT(bufferPageOpen, 86);
JOB_STATE_AT(spillFilePath, 88);
JOB_STATE_AT(spillByteCount, 608);
JOB_STATE_AT(pageBuffer, 612);
JOB_STATE_AT(pageBufferUsed, 616);
JOB_STATE_AT(pageSetupAtPageStart, 620);
JOB_STATE_AT(printedPageAtPageStart, 668);
JOB_STATE_AT(documentTitle, 676);
JOB_STATE_AT(applicationName, 932);
JOB_STATE_AT(pageWidth, 996);
JOB_STATE_AT(pageHeight, 998);
JOB_STATE_AT(userName, 1000);
JOB_STATE_AT(userNameSum, 1512);
JOB_STATE_AT(userNameLength, 1516);
JOB_STATE_AT(ownerCheckResult, 1518);
JOB_STATE_AT(privateHoldEnable, 1520);
JOB_STATE_AT(controllerHoldEnable, 1524);
JOB_STATE_AT(outputMethodEnable, 1528);
JOB_STATE_AT(timerPrintEnable, 1532);
JOB_STATE_AT(watermarkDrawing, 1536);
JOB_STATE_AT(watermarkKind, 1540);
JOB_STATE_AT(timerPrintTime, 1544);
JOB_STATE_AT(toneTable, 1554);
JOB_STATE_AT(drawingKind, 1810);
JOB_STATE_AT(faxFileByteCount, 1812);
JOB_STATE_AT(faxDocumentName, 1816);
JOB_STATE_AT(recipientCount, 2336);
JOB_STATE_AT(batchCount, 2340);
JOB_STATE_AT(currentBatch, 2344);
JOB_STATE_AT(reserved2348, 2348);
JOB_STATE_AT(batchFirstDestination, 2548);
JOB_STATE_AT(batchEndDestination, 2552);
JOB_STATE_AT(faxCaptureTarget, 2556);
JOB_STATE_AT(faxSendTime, 2558);
JOB_STATE_AT(faxCaptureBuffer, 2568);
JOB_STATE_AT(faxCaptureUsed, 2572);
JOB_STATE_AT(destinations, 2576);
JOB_STATE_AT(destinations.entries[0].faxNumber, 2624);
JOB_STATE_AT(faxTempDirectory, 20580);
JOB_STATE_AT(commonFileName, 21100);
JOB_STATE_AT(batchFileNames, 21160);
JOB_STATE_AT(sheetPlan, 27160);
JOB_STATE_AT(sheetPlanPosition, 27172);
JOB_STATE_AT(insertedSheets, 27176);
JOB_STATE_AT(insertedSheetCount, 27180);
JOB_STATE_AT(insertedSheetListValues, 27184);
JOB_STATE_AT(insertedSheetMode, 27192);
JOB_STATE_AT(tabPagesSent, 27196);
JOB_STATE_AT(contentCapture, 27200);
JOB_STATE_AT(capturedContent, 27204);
JOB_STATE_AT(capturedContent.currentEntry, 27208);
JOB_STATE_AT(userSizes, 27224);
JOB_STATE_AT(commandState, 27304);
JOB_STATE_AT(commandState.clipPathDefined, 27304);
JOB_STATE_AT(commandState.currentBrush, 27308);
JOB_STATE_AT(commandState.currentLineStyle, 27312);
JOB_STATE_AT(commandState.currentClip, 27316);
JOB_STATE_AT(commandState.penColor, 27320);
JOB_STATE_AT(commandState.brushColor, 27324);
JOB_STATE_AT(commandState.patternBrushes, 27328);
JOB_STATE_AT(commandState.hatchBrushes, 27412);
JOB_STATE_AT(commandState.clipRects, 27484);
JOB_STATE_AT(commandState.rop2, 27996);
JOB_STATE_AT(commandState.rop3, 28000);
JOB_STATE_AT(commandState.brushMode, 28036);
JOB_STATE_AT(commandState.imageColors, 28040);
JOB_STATE_AT(commandState.imageColors[1], 28044);
JOB_STATE_AT(commandState.fontState, 28052);
JOB_STATE_AT(commandState.fontState[5], 28072);
JOB_STATE_AT(fontListSent, 28076);
JOB_STATE_AT(pathClipCaches, 28080);
JOB_STATE_AT(pathClipCaches.clip, 28096);
#undef JOB_STATE_AT

// ENV_EXTRA's size: the JOB_STATE lies this far behind the environment offset.
constexpr DWORD ENV_EXTRA_BYTES = 1199;

// 28,108; the ENV_EXTRA size (GetEnvExtraSize, 1,199) comes with the DRV_DEVMODE.
DWORD GetJobStateSize();

// The JOB_STATE of pdev (PDEV start + environment offset + 1,199); stores
// that offset in the record's own-offset field. Null for a null PDEV.
JOB_STATE* GetJobState(PDEV* pdev);

// Where every byte of page-language output goes, by the first rule that
// applies: dropped (discard flag; a fax job without destinations), the
// blank-page buffer, the fax capture (a fax with a cover sheet), the captured
// content of inserted sheets, or the PDEV's write callback. The callback
// takes at most 65,535 bytes at a time; longer writes are handed on in
// pieces of that size, stopping at the first piece the output refuses.
void RouteOutput(PDEV* pdev, const void* bytes, DWORD count);

// Small accessors of the job and page state.
void SetJobWrapperOff(PDEV* pdev);
void SetWatermarkMode(PDEV* pdev, LONG value);
void ClearWatermarkMode(PDEV* pdev);
int IsTrailerDue(PDEV* pdev);
int GetPageBlank(PDEV* pdev);
void SetPageBlank(PDEV* pdev, int value);
void BeginContentCapture(JOB_STATE* job);
void EndContentCapture(JOB_STATE* job);
