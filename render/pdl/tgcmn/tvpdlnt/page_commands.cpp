#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/paper_tray.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "settings/driver_services.h"
#include "settings/drv_devmode.h"

namespace {

// Paper and tray names are written as at most 30 bytes of the ANSI code page.
constexpr int kNameBytes = 30;

// The brush colour id of the pen colour.
constexpr int kPenColorId = 10;

// The toner-saving pattern: mix and eight rows.
constexpr ULONG kTonerSaveMix = 0x0F0F;
constexpr BYTE kTonerSavePattern[8] = {0xAA, 0xAA, 0x55, 0x55, 0xAA, 0xAA, 0x55, 0x55};

} // namespace

int WritePageSetup(PDEV* pdev, const PAGE_SETUP_RECORD* record) {
    if (!pdev || !record) return 0;
    const DWORD mask = record->changeMask;
    if (mask & SETUP_ORIGIN) WriteOrigin(pdev, record->originX, record->originY);
    if ((mask & SETUP_PAPER_SIZE) == SETUP_PAPER_SIZE)
        WritePaperSize(pdev, record->paperCode, record->orientation, record->pageWidth, record->pageLength,
                       record->margins[0], record->margins[1], record->margins[2], record->margins[3]);
    if (mask & SETUP_TRAY) WritePaperTray(pdev, record->trayCode);
    if (mask & SETUP_DUPLEX) WriteDuplex(pdev, record->duplex);
    return 1;
}

int WriteOrigin(PDEV* pdev, LONG x, LONG y) {
    char xText[HUNDREDTHS_TEXT_SIZE];
    char yText[HUNDREDTHS_TEXT_SIZE];
    StreamPrintf(pdev, "org %s %s;\n", FormatHundredths(xText, x), FormatHundredths(yText, y));
    return 1;
}

int WritePaperSize(PDEV* pdev, SHORT paperCode, SHORT orientation, LONG width, LONG length, LONG left,
                   LONG top, LONG right, LONG bottom) {
    // The nameless rows (257, 512, code 0) would give a command without a
    // paper name: they are written as the fallback paper.
    const WCHAR* paperName = GetPdlPaperName(paperCode);
    char name[kNameBytes + 1];
    WideToAnsi(name, paperName[0] ? paperName : u"A4", sizeof name);
    StreamPrintf(pdev, "pps %s ", name);
    if (IsUserPaperCode(paperCode)) {
        const LONG values[6] = {width, length, left, top, right, bottom};
        for (LONG v : values) {
            WriteHundredths(pdev, v);
            StreamPrintf(pdev, " ");
        }
    }
    StreamPrintf(pdev, "%s;\n", orientation == DMORIENT_LANDSCAPE ? "L" : "P");
    return 1;
}

int WriteHundredths(PDEV* pdev, LONG value) {
    char text[HUNDREDTHS_TEXT_SIZE];
    StreamPrintf(pdev, "%s", FormatHundredths(text, value));
    return 1;
}

int WritePaperTray(PDEV* pdev, SHORT trayCode) {
    char name[kNameBytes + 1];
    WideToAnsi(name, GetPdlTrayName(trayCode), sizeof name);
    StreamPrintf(pdev, "ppt %s;\n", name);
    return 1;
}

int WriteDuplex(PDEV* pdev, SHORT duplex) {
    static const char* const kLetters[] = {"N", "S", "L"};
    if (duplex < 0 || duplex > 2) return 0;
    StreamPrintf(pdev, "ppd %s;\n", kLetters[duplex]);
    return 1;
}

int WriteHalftone(PDEV* pdev, int ditherType, int dither, int errorDiffusionMode) {
    const char* letter;
    LONG number;
    if (ditherType == 1) {
        letter = "E";
        number = errorDiffusionMode == 1 ? 2 : errorDiffusionMode == 2 ? 4 : 1;
    } else {
        letter = "D";
        number = dither == 2 ? 17 : dither == 4 ? 129 : 33;
    }
    StreamPrintf(pdev, "htn %s %d;\n", letter, number);
    return 1;
}

int WriteDefaultColors(PDEV* pdev) {
    StreamPrintf(pdev, "brc 0 #%X;\n", ColorToGray(pdev, 0x000000));
    StreamPrintf(pdev, "brc 1 #%X;\n", ColorToGray(pdev, 0xFFFFFF));
    StreamPrintf(pdev, "brc %d #%X;\n", kPenColorId, ColorToGray(pdev, 0x000000));
    return 1;
}

int WritePrintPage(PDEV* pdev) {
    StreamPrintf(pdev, "prn;\n");
    return 1;
}

int WritePatternRect(PDEV* pdev, const RECTL* rect, ULONG rop, const BYTE* pattern, const RECTL* clip) {
    if (!pdev || !rect || !pattern) return 0;
    // The clip is a page rectangle: define it at 100 % without offset, then
    // give the drawing scale back. The scale is kept here rather than in
    // records of memory that may be refused (the clip would then be the N-up
    // cell's, or the rest of the page would stay at 100 %).
    if (clip) {
        CLIPOBJ single = {};
        single.iDComplexity = DC_RECT;
        single.rclBounds = *clip;
        const LONG scale = pdev->scale, cellX = pdev->cellX, cellY = pdev->cellY;
        pdev->scale = 100 * 100;
        pdev->cellX = 0;
        pdev->cellY = 0;
        UpdateClip(pdev, &single, nullptr);
        pdev->scale = scale;
        pdev->cellX = cellX;
        pdev->cellY = cellY;
    }
    WriteRop2(pdev, rop);
    SelectCosmeticPen(pdev, nullptr, nullptr);
    BYTE inverted[8];
    for (int i = 0; i < 8; ++i)
        inverted[i] = static_cast<BYTE>(~pattern[i]);
    WriteMonoPatternBrush(pdev, inverted);
    StreamPrintf(pdev, "rct %d %d %d %d;\n", rect->left, rect->top, rect->right, rect->bottom);
    return 1;
}

void ResetPageClip(PDEV* pdev) {
    UpdateClip(pdev, nullptr, nullptr);
}

void DrawPageBackground(PDEV* pdev) {
    if (pdev && pdev->devmode.SaveToner == 1) FillPagePattern(pdev);
}

void FillPagePattern(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    const RECTL page = {0, 0, job->pageWidth, job->pageHeight};
    WritePatternRect(pdev, &page, kTonerSaveMix, kTonerSavePattern, &page);
}
