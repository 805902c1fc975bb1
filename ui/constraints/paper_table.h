// The paper table: every paper code the document paper size (feature 111)
// and the output paper size (feature 114) can take, with its display name,
// size label and size, and for the ten user-defined sizes the user's own
// name and measures. Lookups find the first row, in table order, whose code
// equals the argument; the table has no end row and every walk covers its
// 100 rows. Process-wide: only the names and the user rows' sizes and labels
// change at run time, and the last loader wins.
#pragma once

#include <w32/windows.h>

#include "render/pdl/tgcmn/rotated_paper.h"

struct UI_CONTEXT;

constexpr int kPaperNameChars = 32;
constexpr int kPaperLabelChars = 33;
constexpr int kPaperShortCodeChars = 16;
constexpr int kPaperBaseNameChars = 17;
constexpr int PAPER_TABLE_COUNT = 100;

struct PAPER_ENTRY {
    SHORT code;                    // the DEVMODE paper-size value
    WCHAR name[kPaperNameChars];   // from nameId when the pages are created; user rows: the user's name
    WCHAR label[kPaperLabelChars]; // "(210x297mm)"; 13 blanks in unformatted user rows
    LONG width;                    // 0.01 mm; user rows once loaded: 0.001 inch
    LONG height;                   //
    WCHAR shortCode[kPaperShortCodeChars]; // "A4R", "USERDEF", "16KR_WF"
    SHORT deviceCode[2];                   // carried, never read
    WORD flags;                            // carried, never read: the family number 0 to 3
    WCHAR baseName[kPaperBaseNameChars];   // carried, never read
    DWORD nameId;                          // string id of the display name
};

extern PAPER_ENTRY g_PaperTable[PAPER_TABLE_COUNT];

// name := the text of the row's name id (at most 31 characters), every row.
void LoadPaperNames();
// The user rows' measures (0.001 inch) and names from the context's user
// paper sizes; nothing for a null context.
void LoadUserPaperSizes(UI_CONTEXT* context);
// The user rows' labels in the unit of each user size.
void FormatUserSizeLabels(UI_CONTEXT* context);

// The row's name or label, or null (codes compared as unsigned 16-bit).
LPCWSTR GetPaperName(WORD code);
LPCWSTR GetPaperSizeLabel(WORD code);
// Sizes; outputs untouched for a code that is not in the table. A result of
// 0 becomes 10000 (the 0.01 mm getters) or 100 (the inch getter).
void GetPaperSizeMm100(WORD code, LONG* width, LONG* height);
void GetPaperSizeMm100Rounded(WORD code, LONG* width, LONG* height);
void GetPaperSizeInch1000(WORD code, LONG* width, LONG* height);
// The largest width and, separately, the largest height over the 100 rows.
void GetMaxPaperSize(LONG* width, LONG* height);

// The rotated-pair table (g_RotatedPaperPairs, shared with the rendering
// library, which also carries IsRotatedPaperCode). Signed comparison.
int HasRotatedPaperCode(SHORT code);
SHORT RotatedToBasePaper(SHORT code);
SHORT BaseToRotatedPaper(SHORT code);

// A hook the resolution's reports and the watermark page call after
// changes; it has no effect.
void ResetPaperState(HWND window, UI_CONTEXT* context);

// What the paper table uses of the user paper sizes (kept with the user
// paper sizes dialog): index 0 to 9 is user size index + 1.
UINT GetUserPaperName(UI_CONTEXT* context, int index, LPWSTR text);
LONG GetUserPaperDimension(UI_CONTEXT* context, int index, LPCWSTR key);
int GetUserPaperUnit(UI_CONTEXT* context, int index);
DWORD ConvertStoredToUnit(int unit, DWORD value);
