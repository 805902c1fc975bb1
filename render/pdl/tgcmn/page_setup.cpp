#include "render/pdl/tgcmn/page_setup.h"

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/binding_shift.h"
#include "render/pdl/tgcmn/blank_pages.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/output_links.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/paper_tray.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"
#include "settings/page_lists.h"

namespace {

// The margin record whose printable margins describe the page.
constexpr SHORT kPageMarginKey = 7;
// The media type and tray of OHP interleaving: the manual tray then feeds
// from the interleave tray.
constexpr BYTE kInterleaveMediaType = 127;
constexpr SHORT kManualTray = 4;
// The most sides one page end emits (the plan has at most 2,000 sheets).
constexpr int kMaxSheetItems = 4000;
// The tab strip is painted white: mix 0xD000D with a pattern whose inverse is
// all white.
constexpr ULONG kTabStripMix = 0xD000D;
constexpr BYTE kTabStripPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool IsTwoSidedOn(const DRV_DEVMODE& dm) {
    return (dm.Layout_Check2 == 1 && dm.Duplex_Check == 1) || (dm.POD_Check == 1 && dm.POD_Duplex_Check == 1);
}

bool IsCoverFromManualTray(const DRV_DEVMODE& dm) {
    const bool front = (dm.lpFrontCover == 2 || dm.lpFrontCover == 3) && dm.lpFrontCoverTray == kManualTray;
    const bool back = (dm.lpBackCover == 2 || dm.lpBackCover == 3) && dm.lpBackCoverTray == kManualTray;
    return dm.lpCoverMediaType == kInterleaveMediaType && (front || back);
}

// Set-up, content and eject of each item.
void EmitSheetItems(PDEV* pdev, const SHEET_ITEM* items, int first, int count) {
    for (int i = first; i < count; ++i) {
        const SHEET_ITEM& item = items[i];
        WriteSheetSetup(pdev, &item);
        if (item.recordNumber != 0)
            ReplaySheetContent(pdev, &item.tabSettings, &item.tabText, item.recordNumber, item.paperCode,
                               item.orientation);
        EjectPage(pdev);
    }
}

// A zero-filled block of the page's items from the PDEV's pool, filled by
// the sheet plan; null (count 0) when there are none or no memory.
SHEET_ITEM* TakeSheetItems(PDEV* pdev, LONG page, int* count) {
    *count = 0;
    if (!IsSheetPlanInUse(pdev)) return nullptr;
    const int n = CollectSheetItems(pdev, page, nullptr);
    if (n <= 0 || n > kMaxSheetItems) return nullptr;
    auto* items = static_cast<SHEET_ITEM*>(PoolAlloc(pdev->pool, static_cast<DWORD>(n * sizeof(SHEET_ITEM))));
    if (!items) return nullptr;
    CollectSheetItems(pdev, page, items);
    *count = n;
    return items;
}

// The "ppd" value of sides and binding in the writer's own numbering: 0 "N",
// 1 "S" (short edge), 2 "L".
SHORT NativeDuplex(int sides, int binding) {
    if (sides != 2) return 0;
    return binding == 3 ? 1 : 2;
}

// Whether "pps" would name the same sheet for both records: the paper code
// and orientation and, for a user-defined paper (`userPaper`, the code in
// the writer's numbering), the size and margins it carries. A page turned to
// landscape on the same paper (ResetDC) or a user size changed under the
// same code needs its own "pps": without it the printer keeps the last
// page's sheet and loses what lies past it.
bool SamePaper(const PAGE_SETUP_RECORD& next, const PAGE_SETUP_RECORD& sent, bool userPaper) {
    if (next.paperCode != sent.paperCode) return false;
    auto differs = [&](DWORD bit, bool equal) {
        return (next.changeMask & bit) && (!(sent.changeMask & bit) || !equal);
    };
    if (differs(SETUP_ORIENTATION, next.orientation == sent.orientation)) return false;
    if (!userPaper) return true;
    if (differs(SETUP_WIDTH, next.pageWidth == sent.pageWidth)) return false;
    if (differs(SETUP_LENGTH, next.pageLength == sent.pageLength)) return false;
    bool margins = true;
    for (int i = 0; i < 4; ++i)
        margins = margins && next.margins[i] == sent.margins[i];
    return !differs(SETUP_MARGINS, margins);
}

// The change filter and the write. `record` holds the codes in the output
// language's numbering: PCL compares them with the record last sent and
// keeps them as the JOB_STATE's record (which the page set-up escapes hand
// out); "pps" is left out only when it would name the same sheet again. The commands are written from
// `native` (the same page in the writer's own numbering) under the filtered mask, so "pps", "ppt" and "ppd"
// name the job's paper, tray and duplex in every output language. The
// device numbers are no codes of the paper and tray tables: looked up there
// they would name another page (PCL's A4 is 26, which no paper has, so
// every PCL paper would print as "A4"; PCL XL's A3 is 5, the code of
// Legal; PCL's first tray is 251, which falls back to "A"), the other
// duplex edge (PCL's long edge is 1, the letter "S") or portrait for a
// landscape page (PCL's landscape is 1).
void ApplyMappedPageSetup(PDEV* pdev, const PAGE_SETUP_RECORD* record, const PAGE_SETUP_RECORD* native) {
    if (!pdev || !record || !native) return;
    PAGE_SETUP_RECORD out = *native;
    if (GetOutputLanguage(pdev) != PDL_PCL) {
        out.changeMask = record->changeMask;
        WritePageSetup(pdev, &out);
        return;
    }
    PAGE_SETUP_RECORD& sent = GetJobState(pdev)->pageSetup;
    PAGE_SETUP_RECORD next = *record;
    auto both = [&](DWORD bit) { return (next.changeMask & bit) && (sent.changeMask & bit); };
    if (both(SETUP_DUPLEX) && next.duplex == sent.duplex) next.changeMask &= ~SETUP_DUPLEX;
    if (both(SETUP_PAPER) && SamePaper(next, sent, IsUserPaperCode(native->paperCode)))
        next.changeMask &= ~SETUP_PAPER;
    if (both(SETUP_TRAY) && next.trayCode == sent.trayCode) next.changeMask &= ~SETUP_TRAY;
    const DWORD mask = next.changeMask;
    if (mask == 0) return;
    sent.changeMask |= mask;
    if (mask & SETUP_PAPER) sent.paperCode = next.paperCode;
    if (mask & SETUP_ORIENTATION) sent.orientation = next.orientation;
    if (mask & SETUP_WIDTH) sent.pageWidth = next.pageWidth;
    if (mask & SETUP_LENGTH) sent.pageLength = next.pageLength;
    if (mask & SETUP_MARGINS)
        for (int i = 0; i < 4; ++i)
            sent.margins[i] = next.margins[i];
    if (mask & SETUP_TRAY) sent.trayCode = next.trayCode;
    if (mask & SETUP_DUPLEX) sent.duplex = next.duplex;
    if (mask & SETUP_COPIES) sent.copies = next.copies;
    out.changeMask = mask;
    WritePageSetup(pdev, &out);
}

} // namespace

void PageSetupSequence(PDEV* pdev) {
    if (!pdev) return;
    ResetCommandCache(pdev);
    WritePageSetupRecord(pdev);
    WriteHalftoneSetting(pdev);
    WriteDefaultColors(pdev);
}

void WritePageSetupRecord(PDEV* pdev) {
    if (!pdev) return;
    const PAPER_GEOMETRY paper = GetPaperGeometry(pdev);
    const SHORT tray = GetPaperTray(pdev);
    int sides = 1;
    int binding = 0;
    GetDuplexSetting(pdev, &sides, &binding);
    const POINTL page = GetPageOrigin(pdev);
    const POINTL origin = MapOrigin(pdev, page.x, page.y);

    PAGE_SETUP_RECORD record = {};
    record.changeMask = SETUP_ALL;
    record.originX = origin.x;
    record.originY = origin.y;
    record.pageWidth = paper.width;
    record.pageLength = paper.length;
    for (int i = 0; i < 4; ++i)
        record.margins[i] = paper.margins[i];
    record.copies = pdev->devmode.PublicMirror.dmCopies;
    PAGE_SETUP_RECORD native = record;
    native.paperCode = paper.paperCode;
    native.orientation = paper.orientation;
    native.trayCode = tray;
    native.duplex = NativeDuplex(sides, binding);
    record.paperCode = MapPaperCode(pdev, paper.paperCode);
    record.orientation = MapOrientation(pdev, paper.orientation);
    record.trayCode = MapTrayCode(pdev, tray);
    record.duplex = MapDuplex(pdev, sides, binding);
    ApplyMappedPageSetup(pdev, &record, &native);
}

void WriteSheetSetup(PDEV* pdev, const SHEET_ITEM* item) {
    if (!pdev || !item) return;
    PAGE_SETUP_RECORD record = {};
    record.changeMask = SETUP_ALL & ~SETUP_ORIGIN;
    record.copies = pdev->devmode.PublicMirror.dmCopies;
    PAGE_SETUP_RECORD native = record;
    native.paperCode = item->paperCode;
    native.orientation = item->orientation;
    native.trayCode = item->tray;
    native.duplex = NativeDuplex(item->sides, item->binding);
    record.paperCode = MapPaperCode(pdev, item->paperCode);
    record.orientation = MapOrientation(pdev, item->orientation);
    record.trayCode = MapTrayCode(pdev, item->tray);
    record.duplex = MapDuplex(pdev, item->sides, item->binding);
    ApplyMappedPageSetup(pdev, &record, &native);
}

void ApplyPageSetup(PDEV* pdev, const PAGE_SETUP_RECORD* record) {
    ApplyMappedPageSetup(pdev, record, record);
}

void WriteHalftoneSetting(PDEV* pdev) {
    if (!pdev || pdev->devmode.lpPDLType != PDL_TVPDL) return;
    const DRV_DEVMODE& dm = pdev->devmode;
    WriteHalftone(pdev, dm.lpDitherType, dm.lpDither, dm.lpErrDiffMode);
}

PAPER_GEOMETRY GetPaperGeometry(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    PAPER_GEOMETRY g = {};
    const LONG w = dm.OutputPaperWidth * 10;
    const LONG h = dm.OutputPaperLength * 10;
    const LONG lp = dm.OutputPrintArea[0];
    const LONG tp = dm.OutputPrintArea[1];
    const LONG rp = dm.OutputPrintArea[2];
    const LONG bp = dm.OutputPrintArea[3];
    LONG m[4];
    GetPrintableMargins(m, kPageMarginKey, 0);
    // The printable size plus the record's margins on both sides.
    g.width = w - ((lp - m[0]) + ((w - rp) - m[2]));
    g.length = h - ((tp - m[1]) + ((h - bp) - m[3]));
    g.paperCode = dm.lpOutputPaper;
    SHORT planPaper = 0;
    if (GetPlanPaper(pdev, &planPaper)) g.paperCode = planPaper;
    g.orientation = dm.PublicMirror.dmOrientation;
    for (int i = 0; i < 4; ++i)
        g.margins[i] = m[i];
    return g;
}

SHORT GetPaperTray(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    SHORT tray = dm.MediaSource;
    if (dm.lpMediaType == kInterleaveMediaType && tray == kManualTray)
        tray = dm.lpOIPaperTray;
    else if (IsCoverFromManualTray(dm))
        tray = dm.lpOIPaperTray;
    SHORT planTray = 0;
    if (GetPlanTray(pdev, &planTray)) tray = planTray;
    return tray;
}

int GetDuplexSides(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.Booklet_Check == 1) return 2;
    const SHORT duplex = dm.PublicMirror.dmDuplex;
    if (IsTwoSidedOn(dm) && (duplex == DMDUP_VERTICAL || duplex == DMDUP_HORIZONTAL)) return 2;
    return 1;
}

int GetDuplexBinding(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.Booklet_Check == 1) return 3;
    if (!IsTwoSidedOn(dm)) return 0;
    switch (dm.PublicMirror.dmDuplex) {
    case DMDUP_VERTICAL:
        return 2;
    case DMDUP_HORIZONTAL:
        return 3;
    default:
        return 0;
    }
}

void GetDuplexSetting(PDEV* pdev, int* sides, int* binding) {
    if (IsFaxCoverPage(pdev)) {
        *sides = 1;
        *binding = 0;
        return;
    }
    *sides = GetDuplexSides(pdev);
    *binding = GetDuplexBinding(pdev);
    GetPlanDuplexOfPage(pdev, GetJobState(pdev)->sheetPlanPosition, sides, binding);
}

void WriteMappedOrigin(PDEV* pdev, LONG x, LONG y) {
    const POINTL origin = MapOrigin(pdev, x, y);
    WriteOrigin(pdev, origin.x, origin.y);
}

void EjectPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    WritePrintPage(pdev);
    // The document's sides count from its first page on, behind a cover.
    if (!IsFaxCoverPage(pdev)) ++job->printedPage;
}

bool IsBlankPageDropped(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job && (IsNativeLanguage(pdev) || pdev->orderMode == ORDER_BOOKLET) &&
           pdev->devmode.PaperLess_Check == 1 && job->pageBlank;
}

void FinishPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    // A booklet's page shares its side's page end with the page beside it:
    // a blank one is still ejected, and the page store leaves its drawing out.
    if (!IsBlankPageDropped(pdev) || pdev->orderMode == ORDER_BOOKLET) {
        DrawPageBackground(pdev);
        EjectPage(pdev);
    }
    if (!IsFaxCoverPage(pdev)) ++job->sheetPlanPosition;
    job->pageSetupWritten = 0;
    EndBufferedPage(pdev); // a held page is dropped or sent
    job->pageBlank = 1;
}

void WriteInsertedSheets(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    int count = 0;
    SHEET_ITEM* items = IsFaxCoverPage(pdev) ? nullptr : TakeSheetItems(pdev, job->sheetPlanPosition, &count);
    if (!items) {
        FinishPage(pdev);
        return;
    }
    const SHEET_ITEM& own = items[0]; // the side of the page itself
    if (own.recordNumber != 0)
        ReplaySheetContent(pdev, &own.tabSettings, &own.tabText, own.recordNumber, own.paperCode,
                           own.orientation);
    FinishPage(pdev);
    EmitSheetItems(pdev, items, 1, count);
    PoolFree(pdev->pool, items);
}

void WriteLeadingSheets(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || pdev->overlayMode == OVERLAY_CREATE || job->sheetPlanPosition != 1 || IsFaxCoverPage(pdev))
        return;
    int count = 0;
    SHEET_ITEM* items = TakeSheetItems(pdev, 0, &count);
    if (!items) return;
    EmitSheetItems(pdev, items, 0, count);
    PoolFree(pdev->pool, items);
}

int ReplaySheetContent(PDEV* pdev, const TAB_SETTING_DATA* tabSettings, const TAB_TEXT_BLOCK* tabText,
                       SHORT recordNumber, SHORT paperCode, SHORT orientation) {
    if (!_bValidatePDEV(pdev) || !HasCapturedContent(pdev, recordNumber)) return 0;
    if (!tabSettings || !tabText) return 0;
    ResetCommandCache(pdev);
    WriteMappedOrigin(pdev, 0, 0);

    const LONG resolution = pdev->devmode.PublicMirror.dmYResolution;
    const RECTL strip = TabStripRect(paperCode, orientation, resolution);
    const RECTL clip = {0, 0, strip.right, strip.bottom};
    WritePatternRect(pdev, &strip, kTabStripMix, kTabStripPattern, &clip);

    POINTL text = TabTextOrigin(orientation, tabSettings->paperSize, tabSettings->tabCount,
                                tabText->tabPosition - 1, tabSettings->topMargin, tabSettings->spacing,
                                tabSettings->bottomMargin, tabSettings->textPosition, tabText->textAlignment,
                                tabText->pointSize, tabText->textDirection);
    LONG x = text.x * 10;
    LONG y = text.y * 10;
    if (resolution > 0) {
        x -= 2540000 / resolution;
        y -= 2540000 / resolution;
    }
    WriteMappedOrigin(pdev, x, y);

    WriteDefaultColors(pdev);
    const int result = ReplayCapturedContent(pdev, orientation == DMORIENT_PORTRAIT ? 1 : 2, recordNumber);
    WriteDefaultColors(pdev);
    return result;
}

RECTL TabStripRect(SHORT paperCode, SHORT orientation, LONG resolution) {
    const bool a4 = paperCode == A4_TAB_PAPER;
    const LONG sheetWidth = a4 ? 2100 : 2159; // 0.1 mm
    const LONG fullWidth = a4 ? 2220 : 2286;
    const LONG length = a4 ? 2970 : 2794;
    const LONG r = resolution;
    const LONG inner = r * sheetWidth / 254;
    const LONG outer = (r * fullWidth + 253) / 254; // rounded up
    const LONG along = r * length / 254;
    if (orientation == DMORIENT_PORTRAIT) return {inner, 0, outer, along};
    return {0, inner, along, outer};
}

POINTL TabTextOrigin(int direction, SHORT paperCode, int tabs, int index, int top, int spacing, int bottom,
                     int position, int alignment, int pointSize, int textDirection) {
    if (tabs == 0) return {0, 0};
    const bool a4 = paperCode == A4_TAB_PAPER;
    const LONG length = a4 ? 2970 : 2794;
    const LONG tab = (length + tabs / 2 - top * 10 - bottom * 10 - (tabs - 1) * spacing * 10) / tabs;
    LONG along = top * 10 + index * (spacing * 10 + tab);
    if (alignment == 2) along += tab / 2;
    if (alignment == 3) along += tab;
    const LONG half = pointSize * 254 / 144;
    LONG across = (a4 ? 2100 : 2159) + position * 10 + (a4 ? 60 : 63);
    across += textDirection == 1 ? -half : half;
    if (direction == 1) return {across, along};
    return {length - along, across};
}
