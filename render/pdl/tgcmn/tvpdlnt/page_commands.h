// The TVPDL writers of the page-level commands that are not drawing: the page
// origin "org", paper "pps", tray "ppt", duplex "ppd", halftone "htn", the
// three default colours, the eject "prn", the patterned rectangle "rct" and
// the toner-saving pattern laid over a printed page. Lengths are in 0.01 mm
// and written in the hundredths form ("%12.34"); names are converted to the
// ANSI code page and cut to 30 bytes. Each writer returns 1 unless said.
#pragma once

#include <w32/windows.h>

#include "render/pdl/tgcmn/job_state.h"

struct PDEV;

// Change-mask bits of a PAGE_SETUP_RECORD.
enum : DWORD {
    SETUP_ORIGIN = 0x1,
    SETUP_PAPER = 0x2,
    SETUP_ORIENTATION = 0x4,
    SETUP_TRAY = 0x8,
    SETUP_WIDTH = 0x10,
    SETUP_LENGTH = 0x20,
    SETUP_MARGINS = 0x40,
    SETUP_DUPLEX = 0x80,
    SETUP_COPIES = 0x100,
    SETUP_ALL = 0x1FF,
    // "pps" needs the whole paper description.
    SETUP_PAPER_SIZE = SETUP_PAPER | SETUP_ORIENTATION | SETUP_WIDTH | SETUP_LENGTH | SETUP_MARGINS,
};

// "org", "pps", "ppt" and "ppd", in this order, each only when its bits are
// set in the record's change mask ("pps" only when all of SETUP_PAPER_SIZE
// are). Copies are never written here. 0, writing nothing, without a PDEV or
// a record.
int WritePageSetup(PDEV* pdev, const PAGE_SETUP_RECORD* record);

// "org x y;" in the hundredths form.
int WriteOrigin(PDEV* pdev, LONG x, LONG y);

// "pps NAME [w l left top right bottom ]P|L;": the six numbers only for a
// user paper code (256, 513..521); "L" for orientation 2, else "P". The name
// is the paper table's short code, "A4" for a code not in the table.
int WritePaperSize(PDEV* pdev, SHORT paperCode, SHORT orientation, LONG width, LONG length, LONG left,
                   LONG top, LONG right, LONG bottom);

// One number of "pps" in the hundredths form ("%12.34", "%-4.06").
int WriteHundredths(PDEV* pdev, LONG value);

// "ppt NAME;" with the tray table's TVPDL name, "A" for a code not there.
int WritePaperTray(PDEV* pdev, SHORT trayCode);

// "ppd N|S|L;" for 0, 1 and 2. Any other value (PCL XL's one-sided -1) has
// no TVPDL letter: nothing is written and the result is 0.
int WriteDuplex(PDEV* pdev, SHORT duplex);

// "htn E|D n;": dither type 1 gives "E" with 2 (mode 1), 4 (mode 2) or 1;
// any other type "D" with 17 (dither 2), 129 (dither 4) or 33.
int WriteHalftone(PDEV* pdev, int ditherType, int dither, int errorDiffusionMode);

// "brc 0 #..;" black, "brc 1 #..;" white and "brc 10 #..;" black, each
// through ColorToGray. The command-state cache is not touched.
int WriteDefaultColors(PDEV* pdev);

// "prn;": ejects the page. The page counter is the caller's.
int WritePrintPage(PDEV* pdev);

// Fills rect (device pixels) with an 8 x 8 pattern (one byte a row, most
// significant bit leftmost; 1 bits are painted white, 0 bits black): the clip
// becomes the single rectangle `clip` (drawn at 100 % without offset), the
// foreground mix `rop`, no pen, the inverted pattern as a two-colour brush,
// then "rct l t r b;". 0 without a PDEV.
int WritePatternRect(PDEV* pdev, const RECTL* rect, ULONG rop, const BYTE* pattern, const RECTL* clip);

// The no-clip state through the clip writer; run at every page start.
void ResetPageClip(PDEV* pdev);

// The toner-saving pattern: at the end of every printed page, before the
// eject. DrawPageBackground lays it when SaveToner is 1; FillPagePattern
// lays it over (0, 0, page width, page height) with the mix 0x0F0F and the
// pattern AA AA 55 55 AA AA 55 55.
void DrawPageBackground(PDEV* pdev);
void FillPagePattern(PDEV* pdev);
