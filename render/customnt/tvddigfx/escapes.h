// The private escape protocol of the rendering library: the escapes that the
// user-interface library sends with ExtEscape on the job's printer device
// context, and the standard escapes QUERYESCSUPPORT and SETCOPYCOUNT.
//
// GfxEscape offers a call on a surface with a PDEV to the private handlers in
// a fixed order; each answers 0 (its code and shape, but the PDEV is not
// valid), 1 (done) or 2 (not its code or not its shape), and the first answer
// other than 2 is the result. When every handler answers 2, or the surface
// has no PDEV, DevEscape (the device layer) decides.
//
// Every private code is accepted only with its exact shape: the input size
// as its row gives it (or any nonzero size where the row says so), an input
// pointer exactly when an input size is given, the output size as given and
// an output pointer exactly when an output size is given.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Code families.
constexpr ULONG ESC_JOB_FIRST = 0x6FFFFF00, ESC_JOB_LAST = 0x6FFFFF07;
constexpr ULONG ESC_FAX_FIRST = 0x6FFFFE00, ESC_FAX_LAST = 0x6FFFFE1D;
constexpr ULONG ESC_SHEET_FIRST = 0x6FFFFD00, ESC_SHEET_LAST = 0x6FFFFD13;
constexpr ULONG ESC_OWNER_FIRST = 0x6FFFFC00, ESC_OWNER_LAST = 0x6FFFFC02;
constexpr ULONG ESC_SPILL_FIRST = 0x6FFFFB00, ESC_SPILL_LAST = 0x6FFFFB03;
constexpr ULONG ESC_DEVICE_FIRST = 0x7FFFFFF7, ESC_DEVICE_LAST = 0x7FFFFFFF;

// Job data.
constexpr ULONG ESC_GET_JOB_SETTINGS = 0x6FFFFF00;
constexpr ULONG ESC_GET_JOB_STATE = 0x6FFFFF01;
constexpr ULONG ESC_SET_USER_NAME = 0x6FFFFF02;
constexpr ULONG ESC_SET_DISCARD_OUTPUT = 0x6FFFFF03;
constexpr ULONG ESC_CANCEL_OVERLAY = 0x6FFFFF04;
constexpr ULONG ESC_SET_USER_SIZES = 0x6FFFFF05;
constexpr ULONG ESC_SET_PAGE_STARTED = 0x6FFFFF06;
constexpr ULONG ESC_SET_APP_NAME = 0x6FFFFF07;
// Owner check, timer print and output method (the timer-print time lies in
// the fax family's range but belongs here).
constexpr ULONG ESC_CHECK_JOB_OWNER = 0x6FFFFC00;
constexpr ULONG ESC_GET_TIMER_PRINT_TIME = 0x6FFFFC01;
constexpr ULONG ESC_GET_OUTPUT_METHOD = 0x6FFFFC02;
constexpr ULONG ESC_SET_TIMER_PRINT_TIME = 0x6FFFFE18;
// Spill file of blank-page suppression.
constexpr ULONG ESC_CLEAR_SPILL_FILE = 0x6FFFFB00;
constexpr ULONG ESC_SET_SPILL_FILE = 0x6FFFFB01;
// The files the output channel keeps for the document (JOB_FILES), so that
// the user-interface library records them beside the spill file.
constexpr ULONG ESC_GET_JOB_FILES = 0x6FFFFB02;
// Before a document's output opens: the names of the files its output will
// make (JOB_FILES), chosen now and kept for it, so that the user-interface
// library records them before they exist.
constexpr ULONG ESC_RESERVE_JOB_FILES = 0x6FFFFB03;
// Device escapes (DevEscape; their shape is not matched).
constexpr ULONG ESC_SET_WATERMARK_GRAY = 0x7FFFFFF7;
constexpr ULONG ESC_SET_FONT_SUBSTITUTES = 0x7FFFFFF8;
constexpr ULONG ESC_ERASE_SURFACE = 0x7FFFFFF9;
constexpr ULONG ESC_SET_DEVMODE = 0x7FFFFFFA;
constexpr ULONG ESC_END_WATERMARK = 0x7FFFFFFB;
constexpr ULONG ESC_BEGIN_WATERMARK = 0x7FFFFFFC;
constexpr ULONG ESC_GET_PAGE_NUMBER = 0x7FFFFFFD;
constexpr ULONG ESC_GET_ORIENTATION = 0x7FFFFFFE;
constexpr ULONG ESC_GET_DEVMODE = 0x7FFFFFFF;

// Answers of the private handlers.
constexpr ULONG ESCAPE_INVALID_PDEV = 0;
constexpr ULONG ESCAPE_DONE = 1;
constexpr ULONG ESCAPE_NOT_MINE = 2;

// Payload sizes.
constexpr ULONG USER_NAME_INPUT_SIZE = 510;   // 255 wide characters
constexpr ULONG APP_NAME_INPUT_SIZE = 64;     // 32 wide characters
constexpr ULONG USER_SIZES_BYTES = 80;        // ten {width, height} pairs of i32, 0.1 mm
constexpr ULONG SPILL_PATH_INPUT_SIZE = 520;  // 260 wide characters
constexpr ULONG JOB_FILES_OUTPUT_SIZE = 1040; // JOB_FILES

// ESC_GET_JOB_FILES and ESC_RESERVE_JOB_FILES: the booklet's page store and
// the staging file of a form being made, each a terminated path (empty when
// the job has none).
struct JOB_FILES {
    WCHAR pageStore[260];
    WCHAR stagedForm[260];
};
static_assert(sizeof(JOB_FILES) == JOB_FILES_OUTPUT_SIZE);

// One row of a family's shape table. A size of 0 means no buffer and no
// pointer; ESCAPE_ANY_SIZE means any nonzero size with a pointer. A table ends
// with a row whose code is 0.
constexpr ULONG ESCAPE_ANY_SIZE = 0xFFFFFFFF;
struct ESCAPE_SHAPE {
    ULONG code;
    ULONG inSize;
    ULONG outSize;
};
extern const ESCAPE_SHAPE g_JobEscapeShapes[];
extern const ESCAPE_SHAPE g_OwnerEscapeShapes[];
extern const ESCAPE_SHAPE g_SpillFileEscapeShapes[];

// The row of code in table when the call has the row's shape; null when the
// code has no row or the shape differs.
const ESCAPE_SHAPE* MatchEscapeShape(const ESCAPE_SHAPE* table, ULONG code, ULONG inSize, const void* in,
                                     ULONG outSize, const void* out);

// A family handler's admission of a call: the code with its exact shape in
// the family's table, on a surface with a valid PDEV. The PDEV, or null with
// the handler's answer in *refusal (ESCAPE_NOT_MINE or ESCAPE_INVALID_PDEV).
PDEV* AdmitEscape(const ESCAPE_SHAPE* table, SURFOBJ* pso, ULONG code, ULONG inSize, const void* in,
                  ULONG outSize, const void* out, ULONG* refusal);

// The private handlers, in the order GfxEscape offers a call to them. The fax
// handler answers 2 for ESC_SET_TIMER_PRINT_TIME, which the owner handler
// takes.
ULONG HandleJobEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG HandleReservedEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG HandleFaxEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG HandleSheetEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG HandleOwnerEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG HandleSpillFileEscapes(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// ESC_SET_USER_NAME's work: an empty text clears the name field, its length
// and its sum; otherwise at most 255 characters (fewer when a terminator
// comes first) are kept with their length and the unsigned sum of their
// character codes. units is the number of characters the caller's buffer
// holds.
void SetPushedUserName(PDEV* pdev, const void* text, ULONG units);

// Copies a wide text of at most maxUnits characters into a field of
// maxUnits characters (field and text may lie at odd offsets), stopping
// after the first terminator; the rest of the field is zeroed. A text of
// maxUnits characters fills the field without a terminator.
void CopyWideField(void* field, const void* text, ULONG maxUnits);

// 1 for QUERYESCSUPPORT, SETCOPYCOUNT and the device escapes, else 0.
int IsDevEscape(ULONG escape);
