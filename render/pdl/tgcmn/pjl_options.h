// The job options of the PJL job header: a static table of option rows, each
// with its emitter function, walked once per job header between the
// driver-version comment and the language switch. Each emitter reads the
// job's DRV_DEVMODE and JOB_STATE and writes its "@PJL SET" lines, or a PJL
// comment naming the option when the setting holds a value the printer does
// not know; the walk always goes on to the next row.
//
// Text that comes from the user (document title, job and user names, user ID,
// password, box number, fax numbers, sender ID, sub-address) never becomes
// PJL: a double quote is written as an apostrophe and every control byte as
// a blank, and every byte bound is kept at a character boundary of code page
// 932, so each value stays inside its one line.
#pragma once

#include <w32/windows.h>

#include "settings/drv_devmode.h"

struct PDEV;

// An emitter writes the lines of its row; 1 when it wrote its option, 0 when
// it wrote an error comment or nothing.
typedef int (*PJL_OPTION_EMITTER)(PDEV* pdev);

// Job types of a row.
constexpr BYTE PJL_JOB_PRINT = 1;
constexpr BYTE PJL_JOB_FAX = 2;
constexpr BYTE PJL_JOB_BOTH = 3;

// Enable values of a row.
constexpr DWORD PJL_ROW_ON = 1;
constexpr DWORD PJL_ROW_OFF = 2;

// One row of the option table. Only the emitter, the enable value and the
// job type are read; the reserved values are 1 or 2. The table is private to
// this library, so the row keeps its natural layout.
struct PJL_OPTION_ENTRY {
    PJL_OPTION_EMITTER emitter; // null ends the table
    DWORD reserved1;
    DWORD enable; // PJL_ROW_ON: walked; PJL_ROW_OFF: skipped
    DWORD reserved2[10];
    BYTE jobType; // PJL_JOB_PRINT, PJL_JOB_FAX or PJL_JOB_BOTH
};

// The option rows in walk order and the null row after them.
constexpr int PJL_OPTION_ROW_COUNT = 44;
extern const PJL_OPTION_ENTRY PJL_OPTION_TABLE[PJL_OPTION_ROW_COUNT + 1];

// Writes the job's options: by the job kind lpOutput, 1 (PC fax) walks the
// fax rows with dmCopies of PublicMirror set to 1 for the walk (restored
// afterwards), 2 (print) walks the print rows; any other kind writes the
// SetOptionPJL error comment and no option. Nothing without a PDEV.
void SetOptionPJL(PDEV* pdev);
// Calls, in table order, the emitter of every row that applies to jobType.
void RunPjlOptionTable(PDEV* pdev, BYTE jobType);
// 1 when the row is enabled and serves jobType (its own type, or both).
int PjlOptionApplies(const PJL_OPTION_ENTRY* row, BYTE jobType);

// Setting readers: the 8-bit form of the setting into destination of size
// bytes (at most size - 1 bytes and a zero, cut at a character boundary);
// 1 when it is not empty. The hold key is the password, descrambled.
constexpr int PJL_SETTING_TEXT_SIZE = 50;
int GetUserIdText(const DRV_DEVMODE* dm, char* destination, int size);
int GetBoxNumberText(const DRV_DEVMODE* dm, char* destination, int size);
int GetHoldKeyText(const DRV_DEVMODE* dm, char* destination, int size);

// Text services of the PJL writers (code page 932).
//
// Cuts text so that it holds at most maxBytes bytes, never between the two
// bytes of a double-byte character. Returns the new length.
int CutAnsiText(char* text, int maxBytes);
// Makes text safe inside one PJL line, in place: '"' becomes '\'', every
// other byte below 0x20 and 0x7F becomes ' '; the second byte of a
// double-byte character is left alone. A lead byte counts as one only before
// a byte that may follow it (0x40..0x7E, 0x80..0xFC): a lead byte before any
// other byte becomes ' ', and one at the end is removed.
void MakePjlSafeText(char* text);
// A wide setting field of fieldUnits units (at any address, terminated or
// not) as safe 8-bit text of at most maxBytes bytes into destination, which
// holds maxBytes + 1 bytes (maxBytes at most 254). Returns the length.
int PjlTextFromWide(char* destination, const void* field, int fieldUnits, int maxBytes);
// An 8-bit field of fieldBytes bytes (terminated or not) likewise.
int PjlTextFromAnsi(char* destination, const void* field, int fieldBytes, int maxBytes);

// The emitters, one per row, in table order.
int SetOptionJobName(PDEV* pdev);
int SetOptionResolution(PDEV* pdev);
int SetOptionCopies(PDEV* pdev);
int SetOptionPaper(PDEV* pdev);
int SetOptionOrientation(PDEV* pdev);
int SetOptionPaperTray(PDEV* pdev);
int SetOptionJobOffset(PDEV* pdev);
int SetOptionCollate(PDEV* pdev);
int SetOptionOutputBin(PDEV* pdev);
int SetOptionTimeout(PDEV* pdev);
int SetOptionSecurePrint(PDEV* pdev);
int SetOptionStaplePosition(PDEV* pdev);
int SetOptionDuplex(PDEV* pdev);
int SetOptionFrontCover(PDEV* pdev);
int SetOptionBackCover(PDEV* pdev);
int SetOptionFrontTray(PDEV* pdev);
int SetOptionBackTray(PDEV* pdev);
int SetOptionLayout(PDEV* pdev);
int SetOptionMediaType(PDEV* pdev);
int SetOptionOutputMode(PDEV* pdev);
int SetOptionDensity(PDEV* pdev);
int SetOptionPunch(PDEV* pdev);
int SetOptionPunchHoles(PDEV* pdev);
int SetOptionFinishing(PDEV* pdev);
int SetOptionWait(PDEV* pdev);
int SetOptionSmoothing(PDEV* pdev);
int SetOptionFullBleed(PDEV* pdev);
int SetOptionWideMode(PDEV* pdev);
int SetOptionNone(PDEV* pdev);
int SetOptionFeedDirection(PDEV* pdev);
int SetOptionChapter(PDEV* pdev);
int SetOptionPostInserter(PDEV* pdev);
int SetOptionUserId(PDEV* pdev);
int SetOptionHoldController(PDEV* pdev);
int SetOptionImageShiftNone(PDEV* pdev);
int SetOptionImageShift(PDEV* pdev);
int SetOptionPrintPosition(PDEV* pdev);
int SetOptionOutputMethod(PDEV* pdev);
int SetOptionTandem(PDEV* pdev);
int SetOptionPcFaxOff(PDEV* pdev);
int SetOptionPcFaxMode(PDEV* pdev);
int SetOptionPcFaxPas(PDEV* pdev);
int SetOptionPcFaxDelay(PDEV* pdev);
int SetOptionPcFaxNumbers(PDEV* pdev);

// Parts of the output-method and hold emitters.
int SetOptionHoldKey(PDEV* pdev);
int SetOptionBoxNumber(PDEV* pdev);
int SetOptionTimerPrint(PDEV* pdev);

// The sheet plan's count of the inserted sides before a document page (0
// without a plan); the emitters read the paper and tray names of
// paper_tray.h and the tray of page_setup.h besides.
WORD CountInsertedSidesBefore(PDEV* pdev, LONG page);
