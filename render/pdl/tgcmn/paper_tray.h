// The rendering library's paper and tray tables and the small mappings that
// turn the job's paper code, tray code, orientation, duplex choice and page
// origin into the numbering of the output language. The output language is
// the page-language setting lpPDLType: 0 TVPDL (the native language), 1 PCL,
// 2 or 3 PCL XL.
#pragma once

#include <array>
#include <cstddef>

#include <w32/windows.h>

struct PDEV;

#pragma pack(push, 1)

// One row of the paper table (216 bytes). Sizes in 0.01 mm.
struct PAPER_ENTRY {
    SHORT paperCode;
    WCHAR displayName[32]; // empty in this library's table
    WCHAR sizeLabel[33];   // "(210x297mm)"; empty in the _W and _WF rows
    LONG width;
    LONG length;
    WCHAR shortCode[16]; // the TVPDL paper name written by "pps"
    SHORT pclCode;       // PCL page-size code
    SHORT pclXlCode;     // PCL XL media-size code
    BYTE variant;        // PAPER_VARIANT_*
    BYTE feed;           // 1 or 2
    WCHAR baseName[17];  // the PJL paper name
    DWORD nameStringId;  // resource string of the display name; 0 here
};
static_assert(sizeof(PAPER_ENTRY) == 216);
static_assert(offsetof(PAPER_ENTRY, sizeLabel) == 66 && offsetof(PAPER_ENTRY, width) == 132);
static_assert(offsetof(PAPER_ENTRY, shortCode) == 140 && offsetof(PAPER_ENTRY, pclCode) == 172);
static_assert(offsetof(PAPER_ENTRY, variant) == 176 && offsetof(PAPER_ENTRY, baseName) == 178);
static_assert(offsetof(PAPER_ENTRY, nameStringId) == 212);

// One row of the tray table (70 bytes).
struct TRAY_ENTRY {
    SHORT trayCode;
    WCHAR pjlName[16];
    WCHAR pdlName[16]; // the TVPDL tray name written by "ppt"
    SHORT pclCode;
    SHORT pclXlCode;
};
static_assert(sizeof(TRAY_ENTRY) == 70);
static_assert(offsetof(TRAY_ENTRY, pdlName) == 34 && offsetof(TRAY_ENTRY, pclCode) == 66);

#pragma pack(pop)

enum : BYTE {
    PAPER_VARIANT_PLAIN = 0,
    PAPER_VARIANT_F = 1,
    PAPER_VARIANT_W = 2,
    PAPER_VARIANT_WF = 3,
};

// Output languages (lpPDLType).
enum : int {
    PDL_TVPDL = 0,
    PDL_PCL = 1,
    PDL_PCLXL = 2,
    PDL_PCLXL2 = 3,
};

// The paper table: exactly PAPER_TABLE_ROWS rows and no terminator; every
// search runs over all of them.
constexpr int PAPER_TABLE_ROWS = 100;
extern const std::array<PAPER_ENTRY, PAPER_TABLE_ROWS> g_PaperTable;

// The tray table: TRAY_TABLE_ROWS rows, searched by code, no terminator.
constexpr int TRAY_TABLE_ROWS = 8;
extern const std::array<TRAY_ENTRY, TRAY_TABLE_ROWS> g_TrayTable;

// The output language: the lpPDLType byte of the job; 0 without a PDEV.
int GetOutputLanguage(PDEV* pdev);
// 1 when a PDEV exists and its output language is TVPDL.
int IsNativeLanguage(PDEV* pdev);

// Names from the tables; each text is a static zero-terminated wide string.
// Paper: the first row with the code decides; "A4" when none has it.
const WCHAR* GetPdlPaperName(SHORT code); // short code
const WCHAR* GetPjlPaperName(SHORT code); // base name
// Tray: the row with the code; "A" (TVPDL) or "AUTO" (PJL) when none has it.
const WCHAR* GetPdlTrayName(SHORT code);
const WCHAR* GetPjlTrayName(SHORT code);

// The paper code in the output language's numbering: TVPDL the code itself;
// PCL the PCL code of the last row with the code plus 100 (_W), 150 (_F) or
// 200 (_WF); PCL XL the PCL XL code of the last row with the code; -1 when
// no row has the code (PCL, PCL XL), for any other language and without a
// PDEV.
SHORT MapPaperCode(PDEV* pdev, SHORT code);
// PCL and PCL XL: 0 for portrait (1), 1 for anything else; other languages
// the orientation unchanged; -1 without a PDEV.
SHORT MapOrientation(PDEV* pdev, SHORT orientation);
// A code of the tray table: its PCL code (PCL), its PCL XL code (PCL XL), the
// code itself (other languages); a code not in the table is returned
// unchanged; -1 without a PDEV.
SHORT MapTrayCode(PDEV* pdev, SHORT code);
// sides: 1 one-sided, 2 two-sided; binding: 0 none, 2 long edge, 3 short
// edge. TVPDL: 0 "N", 1 "S" (short edge), 2 "L". PCL: 0, 2 short, 1 long.
// PCL XL: -1 one-sided, else 0 or 1 by binding and orientation. -1 for any
// other language and without a PDEV.
SHORT MapDuplex(PDEV* pdev, int sides, int binding);
// The page origin (0.01 mm) as the output language places it; see the
// definition for PCL's mirroring on back sides.
POINTL MapOrigin(PDEV* pdev, LONG x, LONG y);
