// The fax family of the private escapes (0x6FFFFE00-0x6FFFFE1D): the
// user-interface library hands over the destinations, the send time and the
// document name, reads the fax job status and, for a fax with a cover sheet,
// drives the batches: per batch it names the batch file, starts a sub-job,
// has the job header written into the file and draws the cover page between
// two ESC_SET_COVER_PAGE_STATE calls; the document's pages then go into the
// common file. HandleFaxEscapes (escapes.h) answers them with the exact-shape
// rule of the other families; 0x6FFFFE18 belongs to the owner family.
#pragma once

#include <cstddef>

#include <w32/windows.h>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/pdl/tgcmn/job_state.h"

constexpr ULONG ESC_SET_COVER_PAGE_STATE = 0x6FFFFE00;
constexpr ULONG ESC_GET_PHONE_LIST_ID = 0x6FFFFE02;
constexpr ULONG ESC_CLEAR_PHONE_LIST_ID = 0x6FFFFE03;
constexpr ULONG ESC_SET_DESTINATIONS = 0x6FFFFE04;
constexpr ULONG ESC_SET_DEST_FIRST = 0x6FFFFE05;
constexpr ULONG ESC_SET_DEST_END = 0x6FFFFE06;
constexpr ULONG ESC_SET_DEST_COUNT = 0x6FFFFE07;
constexpr ULONG ESC_SET_BATCH_COUNT = 0x6FFFFE08;
constexpr ULONG ESC_SET_BATCH_INDEX = 0x6FFFFE09;
constexpr ULONG ESC_WRITE_JOB_HEADER = 0x6FFFFE0A;
constexpr ULONG ESC_SELECT_FAX_FILE = 0x6FFFFE0C;
constexpr ULONG ESC_RESET_JOB_STATE = 0x6FFFFE0D;
constexpr ULONG ESC_GET_DOCUMENT_NAME = 0x6FFFFE0E;
constexpr ULONG ESC_SET_DOCUMENT_NAME = 0x6FFFFE0F;
constexpr ULONG ESC_GET_FAX_STATUS = 0x6FFFFE10;
constexpr ULONG ESC_SET_FAX_SEND_TIME = 0x6FFFFE11;
constexpr ULONG ESC_CLEAR_DESTINATIONS = 0x6FFFFE12;
constexpr ULONG ESC_GET_FIRST_FAX_NUMBER = 0x6FFFFE13;
constexpr ULONG ESC_GET_FAX_SEND_TIME = 0x6FFFFE14;
constexpr ULONG ESC_ENABLE_TRAILER = 0x6FFFFE15;
constexpr ULONG ESC_CLEAR_BATCH_FILE_NAME = 0x6FFFFE16;
constexpr ULONG ESC_CLEAR_COMMON_FILE_NAME = 0x6FFFFE17;
constexpr ULONG ESC_SET_FAX_TEMP_DIR = 0x6FFFFE19;
constexpr ULONG ESC_SET_BATCH_FILE_NAME = 0x6FFFFE1A;
constexpr ULONG ESC_SET_COMMON_FILE_NAME = 0x6FFFFE1B;
constexpr ULONG ESC_GET_PAGE_SETUP = 0x6FFFFE1C;
constexpr ULONG ESC_SET_PAGE_SETUP = 0x6FFFFE1D;

extern const ESCAPE_SHAPE g_FaxEscapeShapes[];

// Payload sizes of the family.
constexpr ULONG FAX_DOCUMENT_NAME_SIZE = 520; // 260 wide characters
constexpr ULONG FAX_TEMP_DIR_SIZE = 520;      // 260 wide characters
constexpr ULONG FAX_NUMBER_OUTPUT_SIZE = 88;  // 44 wide characters

#pragma pack(push, 1)

// A 16-bit value in a four-byte slot: the slot's first two bytes.
struct WORD_SLOT {
    WORD value;
    WORD unused;
};
static_assert(sizeof(WORD_SLOT) == 4);

// The page state a cover page changes, built by the sender from the job
// settings block and written back field by field (the signature and the
// mirror's dmYResolution excepted).
struct COVER_PAGE_STATE {
    DWORD signature; // not written back
    DWORD flags;
    DWORD pageCounter;
    WORD_SLOT openCopies;
    LONG cellX;
    LONG cellY;
    BYTE overlayMode;
    BYTE recordType;
    WORD orderMode;
    WORD_SLOT section;
    LONG scale;
    // dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale,
    // dmCopies, dmDefaultSource of the public DEVMODE, then of PublicMirror.
    WORD_SLOT publicFields[7];
    WORD_SLOT publicDuplex;
    WORD_SLOT publicCollate;
    WORD_SLOT publicYResolution;
    BYTE drawingFlag;
    BYTE watermarkMode;
    WORD pageOrientation;
    WORD_SLOT mirrorFields[7];
    WORD_SLOT mirrorDuplex;
    WORD_SLOT mirrorCollate;
    WORD_SLOT mirrorYResolution; // not written back
    LONG OutputPrintAreaDots[4];
    LONG OutputPrintArea[4];
    LONG PaperPrintAreaDots[4];
    LONG PaperPrintArea[4];
    LONG UserPaperPrintAreaDots[4];
    SHORT lpOutputPaper;
    SHORT MediaSource;
    LONG PaperSizeDots[2];
    LONG OutputSizeDots[2];
    SHORT lpOutputTray;
    SHORT OutputPaperWidth;
    SHORT OutputPaperLength;
    BYTE Layout_Check;
    BYTE lpLayout;
    BYTE lpOrder;
    BYTE bStoreOrder;
    BYTE Booklet_Check;
    BYTE ZoomCheck;
    SHORT Zoom;
    BYTE lpLayout_Select;
    BYTE lpOverlay;
    BYTE bOverlayIndex;
    BYTE OverlayPrompt;
    BYTE lpWatermarkOrder;
    BYTE Watermark_Use;
    BYTE bWatermarkIndex;
    BYTE FirstPageOnly;
    BYTE lpPDLType;
    BYTE reserved243; // not written back
    BYTE layoutArea[1728];
};
static_assert(sizeof(COVER_PAGE_STATE) == 1972);
#define COVER_AT(field, offset) static_assert(offsetof(COVER_PAGE_STATE, field) == (offset), #field)
COVER_AT(flags, 4);
COVER_AT(pageCounter, 8);
COVER_AT(openCopies, 12);
COVER_AT(cellX, 16);
COVER_AT(cellY, 20);
COVER_AT(overlayMode, 24);
COVER_AT(recordType, 25);
COVER_AT(orderMode, 26);
COVER_AT(section, 28);
COVER_AT(scale, 32);
COVER_AT(publicFields, 36);
COVER_AT(publicDuplex, 64);
COVER_AT(publicCollate, 68);
COVER_AT(publicYResolution, 72);
COVER_AT(drawingFlag, 76);
COVER_AT(watermarkMode, 77);
COVER_AT(pageOrientation, 78);
COVER_AT(mirrorFields, 80);
COVER_AT(mirrorDuplex, 108);
COVER_AT(mirrorCollate, 112);
COVER_AT(mirrorYResolution, 116);
COVER_AT(OutputPrintAreaDots, 120);
COVER_AT(OutputPrintArea, 136);
COVER_AT(PaperPrintAreaDots, 152);
COVER_AT(PaperPrintArea, 168);
COVER_AT(UserPaperPrintAreaDots, 184);
COVER_AT(lpOutputPaper, 200);
COVER_AT(MediaSource, 202);
COVER_AT(PaperSizeDots, 204);
COVER_AT(OutputSizeDots, 212);
COVER_AT(lpOutputTray, 220);
COVER_AT(OutputPaperWidth, 222);
COVER_AT(OutputPaperLength, 224);
COVER_AT(Layout_Check, 226);
COVER_AT(lpLayout, 227);
COVER_AT(lpOrder, 228);
COVER_AT(bStoreOrder, 229);
COVER_AT(Booklet_Check, 230);
COVER_AT(ZoomCheck, 231);
COVER_AT(Zoom, 232);
COVER_AT(lpLayout_Select, 234);
COVER_AT(lpOverlay, 235);
COVER_AT(bOverlayIndex, 236);
COVER_AT(OverlayPrompt, 237);
COVER_AT(lpWatermarkOrder, 238);
COVER_AT(Watermark_Use, 239);
COVER_AT(bWatermarkIndex, 240);
COVER_AT(FirstPageOnly, 241);
COVER_AT(lpPDLType, 242);
COVER_AT(layoutArea, 244);
#undef COVER_AT

// ESC_GET_FAX_STATUS's output; bytes 2, 3 and 11 are not written.
struct FAX_JOB_STATUS {
    BYTE jobKind;    // lpOutput: 1 fax, 2 print
    BYTE coverSheet; // CoverSheet
    BYTE unused2[2];
    LONG destinationCount;
    BYTE sendHour;   // bTimeH
    BYTE sendMinute; // bTimeM
    BYTE delaySend;  // DelaySend_Check
    BYTE unused11;
    LONG headerWritten;
};
static_assert(sizeof(FAX_JOB_STATUS) == 16);
static_assert(offsetof(FAX_JOB_STATUS, destinationCount) == 4 && offsetof(FAX_JOB_STATUS, sendHour) == 8);
static_assert(offsetof(FAX_JOB_STATUS, delaySend) == 10 && offsetof(FAX_JOB_STATUS, headerWritten) == 12);

// ESC_SET_BATCH_FILE_NAME's input.
struct BATCH_FILE_NAME_ENTRY {
    DWORD index; // 0 to 99
    FAX_FILE_NAME name;
};
static_assert(sizeof(BATCH_FILE_NAME_ENTRY) == 64 && offsetof(BATCH_FILE_NAME_ENTRY, name) == 4);

#pragma pack(pop)

// Starts a sub-job (ESC_RESET_JOB_STATE): the header, page set-up, first-page
// and job-wrapper flags cleared, the watermark state and tone table back to
// the job's, the font list and command-state cache to be written anew.
void ResetSubJob(PDEV* pdev);

// Writes a COVER_PAGE_STATE back into the PDEV head and the job settings.
void ApplyCoverPageState(PDEV* pdev, const COVER_PAGE_STATE& state);
