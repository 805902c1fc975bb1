// The document-event sequence of the user-interface library and its
// print-time page hooks. At every document event the steps below run in a
// fixed order; each hands the rendering library, by its private escapes on
// the event's device context, what only this side knows or may show. No
// step keeps state between calls: the job lives in the rendering library's
// job state and in per-printer registry records.
#pragma once

#include <w32/windows.h>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/fax_escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/sheet_escapes.h"
#include "render/pdl/tgcmn/job_state.h"
#include "settings/drv_devmode.h"

// Every step: (printer, device context, event, input size, input, output
// size, output) -> 1 done (also with nothing to do), 0 a step did not get
// what it needed, -1 the job must fail.
using DOC_EVENT_STEP = int (*)(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                               PVOID pvOut);

int SendJobIdentity(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int SyncRegistryModes(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int HandleFaxEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int HandleSpillFile(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int SendInsertSheets(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int ConfirmJobOutput(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int CheckFormLanguage(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);
int SendPageSettings(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// ---------------------------------------------------------------------------
// Escapes

// ExtEscape on the job's device context; the rendering library's answer (0
// is a failure for every escape that is not a query of a value).
int SendEscape(HDC hdc, ULONG code, ULONG inSize = 0, const void* in = nullptr, ULONG outSize = 0,
               void* out = nullptr);
inline bool EscapeOk(int result) {
    return result > 0;
}
// A new locked block of JOB_SETTINGS_BLOCK_SIZE bytes read with
// ESC_GET_JOB_SETTINGS; null when the block cannot be had or the read fails.
// Free it with FreeLockedBlock.
BYTE* ReadJobSettings(HDC hdc);
// The same for JOB_STATE (ESC_GET_JOB_STATE).
JOB_STATE* ReadJobState(HDC hdc);
// The job's DRV_DEVMODE (ESC_GET_DEVMODE) in a new locked block; null on failure.
DRV_DEVMODE* ReadJobDevmode(HDC hdc);
// FAX_JOB_STATUS (ESC_GET_FAX_STATUS); false when the read fails.
bool ReadFaxStatus(HDC hdc, FAX_JOB_STATUS* status);
// ESC_SET_DISCARD_OUTPUT 1 then ESC_CANCEL_OVERLAY: the job's output is
// dropped and its overlay turned off. False when an escape fails.
bool DiscardJobOutput(HDC hdc);

// The DRV_DEVMODE of a job settings block (its public part at 6,460).
inline DRV_DEVMODE* JobDevmode(BYTE* jobSettings) {
    return reinterpret_cast<DRV_DEVMODE*>(jobSettings + PDEV_HEAD_SIZE);
}

// ---------------------------------------------------------------------------
// Printer and host

// The printer's name from its handle, at most 31 characters; false when it
// cannot be read.
bool ReadPrinterName(HANDLE printer, WCHAR (&name)[32]);
// "bGFXMode" and "bPDLType" under the printer's "BookMode" key: reading
// creates the key when missing (a new key gets the value 0 written and 0 is
// returned); a value that cannot be read is 0. Writing stores a REG_DWORD.
DWORD ReadBookModeValue(LPCWSTR printerName, LPCWSTR valueName);
BOOL WriteBookModeValue(LPCWSTR printerName, LPCWSTR valueName, DWORD value);

// ---------------------------------------------------------------------------
// Temporary files recorded under the printer key

// A job's file: held open by the job of the DC (reading and writing shared,
// deleting not; a file the rendering library holds without sharing is not
// held again) and added to the printer's records, until the job lets go.
void RecordJobTempFile(HANDLE printer, HDC hdc, LPCWSTR path);
// Makes a new empty file of the job of the DC in the directory, named as
// GetTempFileNameW names it (prefix, a unique number in hexadecimal, ".tmp")
// into `path` (MAX_PATH characters), and holds it as RecordJobTempFile does.
// Its name is recorded before the file exists, so a program killed at any
// point leaves no file without its record. The number, or 0 when no file
// can be made there (nothing of it then stays).
UINT MakeJobTempFile(HANDLE printer, HDC hdc, LPCWSTR directory, LPCWSTR prefix, LPWSTR path);
// Before the document's output opens: records the files the rendering
// library will make for it (ESC_RESERVE_JOB_FILES), before they exist.
void ReserveRenderingFiles(HANDLE printer, HDC hdc);
// Records the files the rendering library keeps for the document of the DC
// (ESC_GET_JOB_FILES: the booklet's page store, the staging file of a form
// being made), those it made under other names than it reserved included.
// Nothing when it names none.
void RecordRenderingFiles(HANDLE printer, HDC hdc);
// The job of the DC is over: it lets go of its files, deletes them and
// removes the records it made of them, under the printer it made them for
// (the printer is not asked again). A read or a rewrite of the records that
// fails is tried again; records that still cannot be removed are said (a
// warning with the printer's name, text 32032): a later document's start
// removes them. Nothing when the DC holds no file.
void DeleteJobTempFiles(HANDLE printer, HDC hdc);
// Deletes every recorded file that no job holds (its job ended or died) with
// its record; the records of held files stay, and so do the records a job of
// this process made for files it is about to make. The phone lists that
// saves of the printer left unfinished go too (DeleteUnfinishedPhoneLists). With no record left, the name
// key and the count key go. Nothing when the printer's name cannot be read.
void DeleteRecordedTempFiles(HANDLE printer);
// Opens the file for writing with write and delete sharing; when it opens it
// is closed and deleted: 1. Else 0.
int DeleteFileIfPresent(LPCWSTR path);

// ---------------------------------------------------------------------------
// Form language

// 0 TVPDL form, 1 PCL macro, 2 PCL XL stream, 255 anything else (also a file
// that cannot be read). readError, when given, is set to why the file could
// not be opened or read (never 0 then), or to 0 when it was read.
int DetectFormFileLanguage(LPCWSTR fileName, DWORD* readError = nullptr);
// The path for a message: directory and file name, each longer than 31
// characters cut to its first 29 and "...". out holds at least 64 characters.
void ShortenPathForMessage(LPWSTR out, LPCWSTR path);

// ---------------------------------------------------------------------------
// Fax destinations

// What became of the job's phone-list temporary file.
enum : int {
    kFaxListFailed = 0,      // an escape or memory failed
    kFaxListDone = 1,        // handed over, or no list, or no file (destinations cleared)
    kFaxListFolderFault = 2, // the temporary folder cannot be had
    kFaxListDamaged = 3,     // cut short, or a count outside 0 to 100
};
// Hands the destinations of the job's phone-list temporary file to the
// rendering library: a whole block whose count lies in 0 to 100, the rows
// without a fax number left out (the rows after them move up). A list the
// printer keeps (IsKeptPhoneList: a stored default names it, or its ring
// records it) stays for the next document; any other is deleted once read,
// a damaged one too. One of kFaxList*.
int SendFaxDestinations(HANDLE printer, HDC hdc);

// Services of the fax job at print time (the fax sending subsystem).
int SendScheduledSendTime(HDC hdc, BYTE hour, BYTE minute);
int SendTimerPrintTime(HDC hdc, WORD hour, WORD minute);
int RunFaxCoverJob(HANDLE printer, HDC hdc);
int RunFaxCoverJobChecked(HANDLE printer, HDC hdc, bool* folderFault);

// ---------------------------------------------------------------------------
// Page hooks

// The watermark as the hook draws it.
struct PAGE_WATERMARK {
    DWORD style; // 1 regular, 2 bold, 3 italic, 4 bold italic
    DWORD size;  // points
    LONG angle;  // tenths of a degree
    WCHAR face[32];
    WCHAR text[33];
    BYTE gray;    // low byte of the entry's colour (thickness)
    LONG centerX; // offset of the text centre from the page centre, 0.1 mm
    LONG centerY;
};

// The overlay prompt as the hook shows it.
struct FORM_PROMPT_TEXT {
    DWORD style; // MessageBox style
    WCHAR prompt[278 + 260];
    WCHAR formPath[260];
};

// The overlay-form check before the first page: 1; -1 when the job's
// settings cannot be read, or its prompt is due and cannot be made (the
// form would print unasked).
int CheckOverlayFormOnFirstPage(HANDLE printer, HDC hdc);
// Draws the job's watermark on the page ending: 1; -1 when the job's
// settings or the printer's watermarks could not be read, their block could
// not be allocated or the screen's DC that gives the face's character set
// could not be had (the page would show another watermark, none, or it in
// another font).
int DrawWatermarkOnPage(HANDLE printer, HDC hdc, const RECT* clip);
// The overlay prompt of the job's form: false when the printer's form
// block is on and could not be allocated or read whole.
bool GetFormPrompt(const BYTE* drvExtra, FORM_PROMPT_TEXT* out);
bool BuildFormPrompt(const BYTE* drvExtra, FORM_PROMPT_TEXT* out);
// The job's watermark from the printer's stored list: false when the list
// could not be read whole or its block could not be allocated (`out` is
// then empty); true and `out` empty when the list is switched off.
bool GetPageWatermark(const BYTE* drvExtra, PAGE_WATERMARK* out);
bool LookupPageWatermark(const BYTE* drvExtra, PAGE_WATERMARK* out);

// Sine of an angle in tenths of a degree, times 16384 (the table's whole
// degrees, linear between them); cosine = sine of angle + 900.
LONG SinDeciDegrees(LONG angle);
LONG CosDeciDegrees(LONG angle);

// EnumFontFamiliesW callbacks: the found font's character set and pitch and
// family into the caller's LOGFONTW (1); and the Font page's list of
// TrueType faces that are not vertical (1).
int CALLBACK CopyFontCharsetProc(const LOGFONTW* found, const TEXTMETRICW* metrics, DWORD type,
                                 LPARAM lParam);
struct FONT_LIST_RECORD {
    SHORT mode; // 0: TrueType faces into the list box
    HWND dialog;
    int listId;
};
int CALLBACK FontListProc(const LOGFONTW* found, const TEXTMETRICW* metrics, DWORD type, LPARAM lParam);
