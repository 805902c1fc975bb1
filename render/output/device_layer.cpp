#include "render/output/device_layer.h"

#include <cstring>

#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/fax_capture.h"
#include "render/output/output_buffer.h"
#include "render/output/output_channel.h"
#include "render/output/page_store.h"
#include "render/pdl/tgcmn/output_links.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tgientnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"

const BYTE g_DitherPatterns[DITHER_PATTERN_COUNT][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // 0
    {0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00}, // 1
    {0x0C, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}, // 2
    {0x0C, 0x08, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00}, // 3
    {0x0C, 0x08, 0x00, 0x00, 0xC0, 0x80, 0x00, 0x00}, // 4
    {0x0C, 0x0C, 0x00, 0x00, 0xC0, 0x80, 0x00, 0x00}, // 5
    {0x0C, 0x0C, 0x00, 0x00, 0xC0, 0xC0, 0x00, 0x00}, // 6
    {0x1C, 0x0C, 0x00, 0x00, 0xC0, 0xC0, 0x00, 0x00}, // 7
    {0x1C, 0x0C, 0x00, 0x00, 0xC1, 0xC0, 0x00, 0x00}, // 8
    {0x1C, 0x1C, 0x00, 0x00, 0xC1, 0xC0, 0x00, 0x00}, // 9
    {0x1C, 0x1C, 0x00, 0x00, 0xC1, 0xC0, 0x00, 0x00}, // 10
    {0x1C, 0x1C, 0x00, 0x00, 0xC1, 0xC1, 0x00, 0x00}, // 11
    {0x1C, 0x1C, 0x08, 0x00, 0xC1, 0xC1, 0x00, 0x00}, // 12
    {0x1C, 0x1C, 0x08, 0x00, 0xC1, 0xC1, 0x80, 0x00}, // 13
    {0x1C, 0x1C, 0x0C, 0x00, 0xC1, 0xC1, 0x80, 0x00}, // 14
    {0x1C, 0x1C, 0x0C, 0x00, 0xC1, 0xC1, 0xC0, 0x00}, // 15
    {0x1C, 0x1E, 0x0C, 0x00, 0xC1, 0xC1, 0xC0, 0x00}, // 16
    {0x1C, 0x1E, 0x0C, 0x00, 0xC1, 0xE1, 0xC0, 0x00}, // 17
    {0x1E, 0x1E, 0x0C, 0x00, 0xC1, 0xE1, 0xC0, 0x00}, // 18
    {0x1E, 0x1E, 0x0C, 0x00, 0xE1, 0xE1, 0xC0, 0x00}, // 19
    {0x1E, 0x1E, 0x0C, 0x00, 0xE1, 0xE1, 0xC0, 0x04}, // 20
    {0x1E, 0x1E, 0x0C, 0x40, 0xE1, 0xE1, 0xC0, 0x04}, // 21
    {0x1E, 0x1E, 0x0C, 0x40, 0xE1, 0xE1, 0xC0, 0x0C}, // 22
    {0x1E, 0x1E, 0x0C, 0xC0, 0xE1, 0xE1, 0xC0, 0x0C}, // 23
    {0x1E, 0x1E, 0x1C, 0xC0, 0xE1, 0xE1, 0xC0, 0x0C}, // 24
    {0x1E, 0x1E, 0x1C, 0xC0, 0xE1, 0xE1, 0xC1, 0x0C}, // 25
    {0x1E, 0x1E, 0x1E, 0xC0, 0xE1, 0xE1, 0xC1, 0x0C}, // 26
    {0x1E, 0x1E, 0x1E, 0xC0, 0xE1, 0xE1, 0xE1, 0x0C}, // 27
    {0x1E, 0x1E, 0x1E, 0xC0, 0xE1, 0xE1, 0xE1, 0x0E}, // 28
    {0x1E, 0x1E, 0x1E, 0xE0, 0xE1, 0xE1, 0xE1, 0x0E}, // 29
    {0x1E, 0x1E, 0x1E, 0xE0, 0xE1, 0xE1, 0xE1, 0x1E}, // 30
    {0x1E, 0x1E, 0x1E, 0xE1, 0xE1, 0xE1, 0xE1, 0x1E}, // 31
    {0x1E, 0x1E, 0x1E, 0xE1, 0xE1, 0xE1, 0xE1, 0x1F}, // 32
    {0x1E, 0x1E, 0x1E, 0xF1, 0xE1, 0xE1, 0xE1, 0x1F}, // 33
    {0x1E, 0x1E, 0x1F, 0xF1, 0xE1, 0xE1, 0xE1, 0x1F}, // 34
    {0x1E, 0x1E, 0x1F, 0xF1, 0xE1, 0xE1, 0xE1, 0x1F}, // 35
    {0x1E, 0x1E, 0x1F, 0xF1, 0xE1, 0xE1, 0xF1, 0x1F}, // 36
    {0x1E, 0x1E, 0x3F, 0xF1, 0xE1, 0xE1, 0xF1, 0x1F}, // 37
    {0x1E, 0x1E, 0x3F, 0xF1, 0xE1, 0xE1, 0xF3, 0x1F}, // 38
    {0x1E, 0x1E, 0x3F, 0xF1, 0xE1, 0xE1, 0xF3, 0x3F}, // 39
    {0x1E, 0x1E, 0x3F, 0xF3, 0xE1, 0xE1, 0xF3, 0x3F}, // 40
    {0x1F, 0x1E, 0x3F, 0xF3, 0xE1, 0xE1, 0xF3, 0x3F}, // 41
    {0x1F, 0x1E, 0x3F, 0xF3, 0xF1, 0xE1, 0xF3, 0x3F}, // 42
    {0x1F, 0x1F, 0x3F, 0xF3, 0xF1, 0xE1, 0xF3, 0x3F}, // 43
    {0x1F, 0x1F, 0x3F, 0xF3, 0xF1, 0xF1, 0xF3, 0x3F}, // 44
    {0x1F, 0x1F, 0xBF, 0xF3, 0xF1, 0xF1, 0xF3, 0x3F}, // 45
    {0x1F, 0x1F, 0xBF, 0xF3, 0xF1, 0xF1, 0xFB, 0x3F}, // 46
    {0x1F, 0x1F, 0xFF, 0xF3, 0xF1, 0xF1, 0xFB, 0x3F}, // 47
    {0x1F, 0x1F, 0xFF, 0xF3, 0xF1, 0xF1, 0xFF, 0x3F}, // 48
    {0x1F, 0x3F, 0xFF, 0xF3, 0xF1, 0xF1, 0xFF, 0x3F}, // 49
    {0x1F, 0x3F, 0xFF, 0xF3, 0xF1, 0xF3, 0xFF, 0x3F}, // 50
    {0x3F, 0x3F, 0xFF, 0xF3, 0xF1, 0xF3, 0xFF, 0x3F}, // 51
    {0x3F, 0x3F, 0xFF, 0xF3, 0xF3, 0xF3, 0xFF, 0x3F}, // 52
    {0x3F, 0x3F, 0xFF, 0xF3, 0xF3, 0xF3, 0xFF, 0x7F}, // 53
    {0x3F, 0x3F, 0xFF, 0xF7, 0xF3, 0xF3, 0xFF, 0x7F}, // 54
    {0x3F, 0x3F, 0xFF, 0xF7, 0xF3, 0xF3, 0xFF, 0xFF}, // 55
    {0x3F, 0x3F, 0xFF, 0xFF, 0xF3, 0xF3, 0xFF, 0xFF}, // 56
    {0x3F, 0xBF, 0xFF, 0xFF, 0xF3, 0xF3, 0xFF, 0xFF}, // 57
    {0x3F, 0xBF, 0xFF, 0xFF, 0xF3, 0xFB, 0xFF, 0xFF}, // 58
    {0x3F, 0xFF, 0xFF, 0xFF, 0xF3, 0xFB, 0xFF, 0xFF}, // 59
    {0x3F, 0xFF, 0xFF, 0xFF, 0xF3, 0xFF, 0xFF, 0xFF}, // 60
    {0x7F, 0xFF, 0xFF, 0xFF, 0xF3, 0xFF, 0xFF, 0xFF}, // 61
    {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF}, // 62
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // 63
};

const COLORADJUSTMENT g_DefaultColorAdjustment = {
    sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

namespace {

constexpr BYTE kOverlayNone = 1;
constexpr BYTE kOverlayCreate = 2;
constexpr BYTE kOverlayPrint = 3;
constexpr BYTE kStoreOrderBooklet = 4;
constexpr LONG kFullScale = 10000;
constexpr ROP4 kRopAndSource = 0x8888;     // the bitmap ANDed onto the page
constexpr ROP4 kRopWatermarkGray = 0xE2E2; // the brush where the source is set
constexpr ULONG kWatermarkGray = 0x808080;
constexpr int kWatermarkPattern = 32;
constexpr ULONG kWhite = 0xFFFFFFFF;

bool IsVector(const PDEV* pdev) {
    return pdev->devmode.lpGraphicsMode == GRAPHICS_VECTOR;
}

// The PDEV of a call, or null after ERROR_INVALID_PARAMETER.
PDEV* ValidPdev(SURFOBJ* pso) {
    PDEV* pdev = PdevOf(pso);
    if (IsValidPdev(pdev)) return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// The common rule of the drawing calls: `draw` runs only for a valid PDEV
// whose output neither failed nor is skipped. A PDEV that is not valid fails
// the call with ERROR_INVALID_PARAMETER, failed output fails it, and skipped
// output succeeds without drawing.
template <typename Draw> BOOL WhenDrawing(PDEV* pdev, Draw draw) {
    if (!IsValidPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pdev->flags & PDEV_OUTPUT_FAILED) return OutputResult(pdev);
    if (pdev->flags & PDEV_SKIP_OUTPUT) return TRUE;
    return draw();
}

// Sends the pending data as a data record.
BOOL Flush(PDEV* pdev) {
    pdev->recordType = RECORD_DATA;
    return FlushOutputRecord(pdev);
}

// Sends a control record after the pending data; data records follow.
BOOL SendControl(PDEV* pdev, BYTE type) {
    BOOL flushed = Flush(pdev);
    pdev->recordType = type;
    BOOL sent = FlushOutputRecord(pdev);
    pdev->recordType = RECORD_DATA;
    return flushed && sent;
}

BOOL BeginSection(PDEV* pdev, SHORT section) {
    pdev->section = section;
    // A fax's cover page goes into its batch's file: it is no page of the
    // document the page store keeps (a booklet would give it a cell).
    if (IsFaxCoverPage(pdev)) return Flush(pdev);
    return SendControl(pdev, RECORD_SECTION);
}

// Copies the document name into the PDEV's pool (none for null). FALSE when
// the copy cannot be allocated.
BOOL KeepDocumentName(PDEV* pdev, LPCWSTR name) {
    PoolFree(pdev->pool, pdev->documentName);
    pdev->documentName = nullptr;
    if (!name) return TRUE;
    DWORD length = 0;
    while (name[length])
        ++length;
    if (length >= 0x7FFFFFFE / sizeof(WCHAR)) return FALSE;
    auto* copy = static_cast<WCHAR*>(PoolAlloc(pdev->pool, (length + 1) * sizeof(WCHAR)));
    if (!copy) return FALSE;
    memcpy(copy, name, (length + 1) * sizeof(WCHAR));
    pdev->documentName = copy;
    return TRUE;
}

// Opens the output of a document: the open record, section 1 and the
// page-language start of the document. FALSE when the open record fails.
BOOL OpenOutput(PDEV* pdev) {
    if (pdev->flags & PDEV_OUTPUT_OPEN) {
        SendControl(pdev, RECORD_CLOSE);
        pdev->flags &= ~PDEV_OUTPUT_OPEN;
    }
    DRV_DEVMODE& dm = pdev->devmode;
    // A PC fax is drawn at its own resolution (200 or 400 dpi): a form made
    // from it would hold those dots, and a paper job would print it at a
    // third or two thirds of its place; with a cover sheet it would even
    // hold the fax job's own header. The fax makes no form, the form file
    // stays as it was, and the fax is sent as it would be without one.
    if (IsFaxJob(pdev) && dm.lpOverlay == kOverlayCreate) {
        dm.lpOverlay = kOverlayNone;
        pdev->flags |= PDEV_FORM_NOT_MADE;
    }
    pdev->openCopies = 1;
    pdev->orderMode = dm.bStoreOrder == kStoreOrderBooklet ? ORDER_BOOKLET : ORDER_PASS_THROUGH;
    pdev->overlayMode = dm.lpOverlay == kOverlayCreate  ? OVERLAY_CREATE
                        : dm.lpOverlay == kOverlayPrint ? OVERLAY_PRINT
                                                        : OVERLAY_NONE;
    if (!SendControl(pdev, RECORD_OPEN)) return FALSE;
    pdev->flags |= PDEV_OUTPUT_OPEN;
    BeginSection(pdev, SECTION_JOB_HEADER);
    PdlStartDoc(pdev, pdev->documentName);
    if (dm.lpOverlay == kOverlayCreate) PdlDisableJobWrapper(pdev);
    return TRUE;
}

// Hands a piece of the overlay form to the job's output as any other bytes
// of the job go; true while the output has not failed.
bool WriteFormPiece(void* context, const BYTE* bytes, DWORD count) {
    PDEV* pdev = static_cast<PDEV*>(context);
    PdlWriteBytes(pdev, bytes, count);
    return !(pdev->flags & PDEV_OUTPUT_FAILED);
}

// Records the overlay form as macro 1 in the job's header. The macro head
// announces the byte count of the form the job's output holds open, and
// exactly that count follows: the size the first-page check stored in the
// job's settings, or the form's own when the settings carry another (a size
// from an earlier form), so the job's binary block always has the length it
// announces. The form's bytes take the road of the head and the job header
// before them: held with them while a page is held back, captured with them
// into a fax's files, dropped with them when the job's output is discarded,
// so the block never reaches the printer apart from its head. Without a
// form to embed the job prints without one, as it does when the form file
// is missing: no macro is recorded or called. The head writes the count as
// a signed 32-bit number, which bounds the form.
void RecordOverlayForm(PDEV* pdev) {
    DRV_DEVMODE& dm = pdev->devmode;
    const DWORD size = TakeOverlayFormSize(pdev->outputChannel);
    if (size > 0x7FFFFFFF) { // INVALID_FILE_SIZE included
        dm.lpOverlay = kOverlayNone;
        return;
    }
    dm.OverlayFileSize = static_cast<LONG>(size);
    PdlBeginOverlayMacro(pdev, nullptr, 0, size);
    // A block cut short would swallow the commands after it.
    if (!CopyOverlayForm(pdev->outputChannel, WriteFormPiece, pdev)) MarkOutputFailed(pdev);
    PdlEndOverlayMacro(pdev);
}

// A form holds the printer's dots of the print job that made it, and the
// page language calls a macro as it was recorded, unscaled: a PC fax, drawn
// at the fax's own resolution (200 or 400 dpi), would put the form's
// drawing three or one and a half times as far from the page's origin as
// the paper job does, or off the sheet. The fax goes without the form, and
// the job says so where the form would have been recorded; the job's
// settings name no form from then on, so no sheet calls it.
bool LeavesFormOut(PDEV* pdev) {
    DRV_DEVMODE& dm = pdev->devmode;
    if (!IsFaxJob(pdev)) return false;
    dm.lpOverlay = kOverlayNone;
    StreamPrintf(pdev, "rem overlay form left out: a fax at %d dpi;\n",
                 static_cast<LONG>(dm.PublicMirror.dmYResolution));
    return true;
}

// The document's first page of a PC fax asked to make a form says that the
// fax made none (a cover page, drawn into a batch's file, does not).
void SayFormNotMade(PDEV* pdev) {
    if (!(pdev->flags & PDEV_FORM_NOT_MADE) || IsFaxCoverPage(pdev)) return;
    pdev->flags &= ~PDEV_FORM_NOT_MADE;
    StreamPrintf(pdev, "rem overlay form not made: a fax at %d dpi;\n",
                 static_cast<LONG>(pdev->devmode.PublicMirror.dmYResolution));
}

bool BeginsSheet(const PDEV* pdev, DWORD page) {
    const DRV_DEVMODE& dm = pdev->devmode;
    return dm.bStoreOrder == kStoreOrderBooklet || dm.lpLayout == 1 || IsFirstCellOfSheet(page, dm.lpLayout);
}

// The clip-path and rectangle-list caches hold clips as the engine gave
// them, in the band's own coordinates; the printer holds them as they were
// written: moved to the band's place on the page and scaled into the page's
// cell. A new band, cell or scale leaves the caches naming clips the printer
// does not have.
void DropWrittenClips(PDEV* pdev) {
    ClearPathCache(pdev);
    ClearClipCache(pdev);
}

struct Placement {
    LONG scale, x, y;
};

// Scale and cell offsets of the page just started.
Placement PlacementOf(PDEV* pdev) {
    const DRV_DEVMODE& dm = pdev->devmode;
    if (dm.ZoomCheck == 0 && dm.Layout_Check == 0) return {kFullScale, 0, 0};
    const LONG scale = ComputeNupLayout(pdev);
    if (scale == kFullScale) return {scale, 0, 0};
    const NUP_LAYOUT layout = ReadNupLayout(pdev);
    int cell = GetNupCellPosition(pdev->pageCounter, dm.lpLayout, dm.lpOrder, layout.sheetOrientation);
    if (cell < 0 || cell >= NUP_MAX_CELLS) cell = 0;
    const RECTL placement = layout.placements[cell];
    return {scale, placement.left, placement.top};
}

// The page just started takes its place on the sheet. The pages of an N-up
// sheet each have a cell of their own, and the clips the sheet's earlier
// pages sent lie in their cells: a page placed elsewhere sends its clips
// anew. Pages placed alike keep what the printer has.
void PlacePage(PDEV* pdev) {
    const Placement p = PlacementOf(pdev);
    if (p.scale == pdev->scale && p.x == pdev->cellX && p.y == pdev->cellY) return;
    pdev->scale = p.scale;
    pdev->cellX = p.x;
    pdev->cellY = p.y;
    DropWrittenClips(pdev);
}

// The end of a sheet's output: clip reset, section 4 and, unless a form file
// is being created, the page end.
void CloseSheet(PDEV* pdev) {
    Flush(pdev);
    PdlResetClip(pdev);
    Flush(pdev);
    BeginSection(pdev, SECTION_PAGE_CLOSE);
    if (pdev->devmode.lpOverlay != kOverlayCreate) {
        // A blank booklet page keeps its place; only its drawing is left out.
        if (pdev->orderMode == ORDER_BOOKLET && PdlIsPageBlank(pdev))
            MarkClosingPageBlank(pdev->outputChannel);
        PdlEndPage(pdev);
    }
    Flush(pdev);
}

// An N-up sheet stays open from its first cell to its last, in both drawing
// modes: a raster page's bitmap goes to its own cell as an image ANDed onto
// the sheet, so the later pages of the sheet leave the earlier ones intact.
bool CollectsSheets(const PDEV* pdev) {
    return pdev->devmode.lpLayout != 1 && pdev->devmode.bStoreOrder != kStoreOrderBooklet;
}

void EndNupPage(PDEV* pdev, SURFOBJ* pso) {
    pdev->flags &= ~PDEV_PAGE_STARTED;
    if (CollectsSheets(pdev)) {
        if (!IsLastCellOfSheet(pdev->pageCounter, pdev->devmode.lpLayout)) return;
        DrawNupFrameLines(pso, pdev);
    }
    CloseSheet(pdev);
}

BYTE* RowOf(SURFOBJ* pso, LONG y) {
    return static_cast<BYTE*>(pso->pvScan0) + y * pso->lDelta;
}

LONG RowBytes(const SURFOBJ* pso) {
    return pso->lDelta < 0 ? -pso->lDelta : pso->lDelta;
}

void PaintWhite(SURFOBJ* pso) {
    if (!pso || !pso->pvScan0) return;
    for (LONG y = 0; y < pso->sizlBitmap.cy; ++y)
        memset(RowOf(pso, y), 0xFF, RowBytes(pso));
}

// A 1-bit bitmap whose black pixels are watermark text goes to the page at
// rect in grey: over the page (lpWatermarkOrder 1: inverted, the grey brush
// painted where it is set) or under it (dithered with the grey pattern and
// ANDed).
void SendWatermarkBits(PDEV* pdev, SURFOBJ* bits, const RECTL& rect) {
    DRV_DEVMODE& dm = pdev->devmode;
    if (dm.lpWatermarkOrder == 1) {
        for (LONG y = 0; y < bits->sizlBitmap.cy; ++y) {
            BYTE* row = RowOf(bits, y);
            for (LONG i = 0; i < RowBytes(bits); ++i)
                row[i] = static_cast<BYTE>(~row[i]);
        }
        BYTE printMode = dm.bPrintMode;
        dm.bPrintMode = 2;
        FillRectOnSurface(pdev, bits, rect, kRopWatermarkGray, kWatermarkGray);
        dm.bPrintMode = printMode;
        return;
    }
    for (LONG y = 0; y < bits->sizlBitmap.cy; ++y) {
        BYTE* row = RowOf(bits, y);
        // The pattern keeps its phase with the page's rows across bands.
        BYTE pattern = g_DitherPatterns[kWatermarkPattern][(rect.top + y) % 8];
        for (LONG i = 0; i < RowBytes(bits); ++i)
            row[i] |= pattern;
    }
    FillRectOnSurface(pdev, bits, rect, kRopAndSource, 0);
}

bool IsBanded(const PDEV* pdev, const SURFOBJ* pso) {
    return pso->sizlBitmap.cy < pdev->pageHeight;
}

// The announced watermark's mask goes to the page beside the band or page
// just sent at rect, and is white again for the next band.
void SendWatermarkMask(PDEV* pdev, const RECTL& rect) {
    RASTER_WATERMARK& rw = pdev->rasterWatermark;
    rw.textIndex = 0;
    if (!rw.mask) return;
    if (SURFOBJ* mask = EngLockSurface(rw.mask)) {
        SendWatermarkBits(pdev, mask, rect);
        PaintWhite(mask);
        EngUnlockSurface(mask);
    }
}

// The page's watermark is done with: its mask goes.
void DropWatermarkMask(PDEV* pdev) {
    RASTER_WATERMARK& rw = pdev->rasterWatermark;
    if (rw.mask) EngDeleteSurface(rw.mask);
    rw = RASTER_WATERMARK{};
}

// The watermark's text call goes to its mask instead of the page's bitmap:
// every text call after the announcement on a page drawn whole, the last
// text call of each band on a banded page (the counting pass only counts
// them). True when the call was taken here.
bool TakeWatermarkText(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, POINTL* pptlOrg) {
    RASTER_WATERMARK& rw = pdev->rasterWatermark;
    if (!rw.mask || IsVector(pdev)) return false;
    if (rw.counting) {
        ++rw.textCalls;
        return true;
    }
    if (IsBanded(pdev, pso) && ++rw.textIndex != rw.textCalls) return false;
    SURFOBJ* mask = EngLockSurface(rw.mask);
    if (!mask) return false;
    BRUSHOBJ ink = {0, nullptr, 0}; // black: bit 0
    EngTextOut(mask, pstro, pfo, pco, nullptr, nullptr, &ink, nullptr, pptlOrg, 0x0D0D);
    EngUnlockSurface(mask);
    return true;
}

// The page bitmap of a raster page goes out, with the watermark when it
// applies: the announced one from its mask, else the 1-bit page's own
// treatment. FALSE when the flush fails.
BOOL SendPageBitmap(PDEV* pdev, SURFOBJ* pso) {
    const DRV_DEVMODE& dm = pdev->devmode;
    const RECTL rect = {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    const bool watermark =
        dm.bWatermarkIndex != 0 && dm.Watermark_Use != 0 && (dm.FirstPageOnly == 0 || pdev->pageCounter < 2);
    if (pdev->rasterWatermark.mask) {
        FillRectOnSurface(pdev, pso, rect, kRopAndSource, 0);
        SendWatermarkMask(pdev, rect);
    } else if (watermark && pso->pvScan0) {
        SendWatermarkBits(pdev, pso, rect);
    } else {
        FillRectOnSurface(pdev, pso, rect, kRopAndSource, 0);
    }
    return Flush(pdev);
}

// True when a destination surface is the device's own (its drawing surface
// or a device surface), not an engine bitmap of its own.
bool IsDeviceDestination(SURFOBJ* pso) {
    if (pso->iType != STYPE_BITMAP) return true;
    PDEV* pdev = PdevOf(pso);
    return IsValidPdev(pdev) && pdev->surface == pso->hsurf;
}

} // namespace

// ---------------------------------------------------------------------------
// Drawing calls.

BOOL DevBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    PDEV* pdev = PdevOf(psoTrg);
    return WhenDrawing(pdev, [&] {
        if (IsVector(pdev))
            return PdlBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                             rop4);
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                         rop4);
    });
}

BOOL DevStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode) {
    PDEV* pdev = PdevOf(psoDest);
    return WhenDrawing(pdev, [&] {
        if (IsVector(pdev))
            return PdlStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                 pptlMask, mode);
        COLORADJUSTMENT adjustment = pca ? *pca : g_DefaultColorAdjustment;
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, &adjustment, pptlHTOrg, prclDest, prclSrc,
                             pptlMask, HALFTONE);
    });
}

BOOL DevCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
    if (!psoDest || !psoSrc || !prclDest) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A read-back from the device: the device holds no bits, the page is white.
    if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, kWhite);
    if (!IsDeviceDestination(psoDest)) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    PDEV* pdev = PdevOf(psoDest);
    return WhenDrawing(pdev, [&] {
        if (IsVector(pdev)) return PdlCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);

        POINTL source = pptlSrc ? *pptlSrc : POINTL{0, 0};
        const LONG width = prclDest->right - prclDest->left, height = prclDest->bottom - prclDest->top;
        const SIZEL size = psoSrc->sizlBitmap;
        if (source.x == 0 && source.y == 0 && prclDest->left >= 0 && prclDest->top >= 0 && width == size.cx &&
            height == size.cy && psoSrc->iBitmapFormat == BMF_1BPP)
            return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
        // Clip the source rectangle to the source bitmap, moving the destination
        // by the same amounts.
        RECTL dest = *prclDest;
        RECTL src = {source.x, source.y, source.x + width, source.y + height};
        if (src.left < 0) dest.left -= src.left, src.left = 0;
        if (src.top < 0) dest.top -= src.top, src.top = 0;
        if (src.right > size.cx) dest.right -= src.right - size.cx, src.right = size.cx;
        if (src.bottom > size.cy) dest.bottom -= src.bottom - size.cy, src.bottom = size.cy;
        if (dest.left >= dest.right || dest.top >= dest.bottom) return TRUE;
        COLORADJUSTMENT adjustment = g_DefaultColorAdjustment;
        POINTL origin = {0, 0};
        return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, &adjustment, &origin, &dest, &src, nullptr,
                             HALFTONE);
    });
}

BOOL DevTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    if (!pso || !pstro || !pfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PDEV* pdev = PdevOf(pso);
    if (IsValidPdev(pdev) && TakeWatermarkText(pdev, pso, pstro, pfo, pco, pptlOrg)) return TRUE;
    return WhenDrawing(pdev, [&] {
        if (IsVector(pdev))
            return PdlTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
        return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    });
}

BOOL DevStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    return WhenDrawing(PdevOf(pso),
                       [&] { return PdlStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix); });
}

BOOL DevFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options) {
    return WhenDrawing(PdevOf(pso),
                       [&] { return PdlFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, options); });
}

BOOL DevStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options) {
    return WhenDrawing(PdevOf(pso), [&] {
        return PdlStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                    options);
    });
}

BOOL DevRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch) {
    return PdlRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, hatch);
}

ULONG DevGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    return PdlGetGlyphMode(dhpdev, pfo);
}

ULONG DitherToPattern(ULONG rgb, ULONG* brushBits) {
    ULONG gray = (5 * (rgb & 0xFF) + 9 * ((rgb >> 8) & 0xFF) + 2 * ((rgb >> 16) & 0xFF)) >> 4;
    BYTE low = static_cast<BYTE>(gray);
    if (low == 0 || low == 0xFF || !brushBits) return DCR_HALFTONE;
    BYTE* rows = reinterpret_cast<BYTE*>(brushBits);
    for (int i = 0; i < 8; ++i)
        rows[i * 4] = g_DitherPatterns[gray / 4][i];
    return DCR_DRIVER;
}

ULONG DevDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* brushBits) {
    PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
    if (IsValidPdev(pdev) && !IsVector(pdev)) return DitherToPattern(rgb, brushBits);
    return PdlDitherColor(pdev, mode, rgb, brushBits);
}

ULONG DevDrawEscape(SURFOBJ* pso, ULONG escape, CLIPOBJ* pco, RECTL* rect, ULONG inSize, PVOID in) {
    if (escape == QUERYESCSUPPORT) {
        WORD queried = 0;
        if (in && inSize >= sizeof queried) memcpy(&queried, in, sizeof queried);
        if (queried == QUERYESCSUPPORT) return 1;
        return PdlDrawEscape(pso, escape, pco, rect, inSize, in);
    }
    DWORD code = escape;
    if (PdlDrawEscape(pso, QUERYESCSUPPORT, pco, rect, sizeof code, &code) != 1) return 0;
    return PdlDrawEscape(pso, escape, pco, rect, inSize, in);
}

// ---------------------------------------------------------------------------
// Band transfer.

// A band whose bits cannot go out would leave its page with a hole, and a
// rectangle the brush paints that cannot go out would be missing: either
// fails the job. A transfer that reads a surface without bits (a vector
// page's device surface) has nothing to send and loses nothing when the
// transfer refuses it.
BOOL FillRectOnSurface(PDEV* pdev, SURFOBJ* surface, const RECTL& rect, ROP4 rop4, ULONG brushColor) {
    const bool nothingToSend = !surface->pvScan0 && Rop3ToRop2(rop4 & 0xFF) == 0;
    BOOL sent = FALSE;
    if (HSURF temp = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), surface->sizlBitmap, BMF_24BPP)) {
        EngAssociateSurface(temp, static_cast<HDEV>(pdev->engineDevice), VECTOR_SURFACE_HOOKS);
        if (SURFOBJ* target = EngLockSurface(temp)) {
            BRUSHOBJ brush = {brushColor, nullptr, 0};
            POINTL source = {0, 0}, brushOrigin = {0, 0};
            RECTL dest = rect;
            sent = PdlBitBlt(target, surface, nullptr, nullptr, nullptr, &dest, &source, nullptr, &brush,
                             &brushOrigin, rop4);
            EngUnlockSurface(target);
        }
        EngDeleteSurface(temp);
    }
    if (!sent && !nothingToSend) MarkOutputFailed(pdev);
    return TRUE;
}

BOOL DrawRectOnSurface(PDEV* pdev, SURFOBJ* surface, const RECTL& rect) {
    return FillRectOnSurface(pdev, surface, rect, 0, 0);
}

void EraseSurface(PDEV* pdev, SURFOBJ* pso) {
    if (!(pdev->flags & PDEV_PAGE_STARTED)) return;
    FillRectOnSurface(pdev, pso, RECTL{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy}, kRopAndSource, 0);
    PaintWhite(pso);
}

void AnnounceRasterWatermark(PDEV* pdev, SURFOBJ* pso) {
    if (IsVector(pdev) || pdev->rasterWatermark.mask || !pso) return;
    // A 1-bit page drawn whole has its own treatment.
    if (!IsBanded(pdev, pso) && pso->iBitmapFormat == BMF_1BPP) return;
    const LONG rowBytes = (pso->sizlBitmap.cx + 7) / 8;
    HSURF mask =
        reinterpret_cast<HSURF>(EngCreateBitmap(pso->sizlBitmap, rowBytes, BMF_1BPP, BMF_TOPDOWN, nullptr));
    if (!mask) {
        // The text would land in the page's bitmap in black: the page fails
        // rather than print its watermark without its grey.
        MarkOutputFailed(pdev);
        return;
    }
    if (SURFOBJ* bits = EngLockSurface(mask)) {
        PaintWhite(bits);
        EngUnlockSurface(bits);
    }
    pdev->rasterWatermark = RASTER_WATERMARK{};
    pdev->rasterWatermark.mask = mask;
}

// ---------------------------------------------------------------------------
// Document, page and band calls.

BOOL DevStartDoc(SURFOBJ* pso, LPCWSTR documentName) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    pdev->flags |= PDEV_DOCUMENT_STARTED;
    if (!(pdev->flags & PDEV_RESET)) {
        // A new document: drawing is no longer skipped for a form whose first
        // sheet an earlier document captured.
        pdev->flags &= ~(PDEV_SKIP_OUTPUT | PDEV_PAGE_STARTED);
        pdev->pageCounter = 0;
        if (!KeepDocumentName(pdev, documentName)) return FALSE;
    }
    if (pdev->pageCounter == 0 && !OpenOutput(pdev)) {
        pdev->flags &= ~PDEV_DOCUMENT_STARTED;
        return FALSE;
    }
    return TRUE;
}

void ReserveOutputFiles(PDEV* pdev, JOB_FILES* files) {
    memset(files, 0, sizeof *files);
    if (!pdev->outputChannel) pdev->outputChannel = CreateOutputChannel(pdev->pool, pdev->printer);
    const DRV_DEVMODE& dm = pdev->devmode;
    WCHAR form[MAX_PATH];
    memcpy(form, dm.szOverlayFile, sizeof form);
    form[MAX_PATH - 1] = 0;
    ReserveChannelFiles(pdev->outputChannel, dm.bStoreOrder == kStoreOrderBooklet,
                        dm.lpOverlay == kOverlayCreate && !IsFaxJob(pdev) ? form : nullptr, files);
}

BOOL DevStartPage(SURFOBJ* pso) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (pdev->flags & PDEV_OUTPUT_FAILED) return OutputResult(pdev);
    if (pdev->flags & PDEV_PAGE_STARTED) return TRUE;
    const DRV_DEVMODE& dm = pdev->devmode;
    if (!IsVector(pdev)) PaintWhite(pso);

    // StartNupPage
    pdev->flags |= PDEV_PAGE_STARTED;
    DWORD page = ++pdev->pageCounter;

    // A form file captures the first sheet only. A booklet's first side
    // holds its last page too: the page store keeps the whole document and
    // gives the form that side.
    if (dm.lpOverlay == kOverlayCreate && dm.bStoreOrder != kStoreOrderBooklet) {
        int limit = PagesPerSheet(dm.lpLayout);
        if (limit != 0 && page > static_cast<DWORD>(limit)) {
            pdev->flags |= PDEV_SKIP_OUTPUT;
            return TRUE;
        }
    }
    if (page == 1) {
        PdlWriteJobHeader(pdev, pdev->documentName);
        // A job whose header could not go out has no page to start.
        if (!Flush(pdev)) return OutputResult(pdev);
        SayFormNotMade(pdev);
        if (dm.lpOverlay == kOverlayPrint && !LeavesFormOut(pdev)) RecordOverlayForm(pdev);
    }
    BeginSection(pdev, SECTION_PAGE_OPEN);
    if (BeginsSheet(pdev, page)) {
        PdlStartPage(pdev, static_cast<int>(page & 1), dm.lpOverlay == kOverlayCreate);
        if (dm.lpOverlay == kOverlayPrint) PdlRunOverlayMacro(pdev, nullptr, 0);
    }
    Flush(pdev);
    BeginSection(pdev, SECTION_PAGE_BODY);
    PlacePage(pdev);
    return OutputResult(pdev);
}

// Bands: the engine draws the page once per band, each time in the band's
// own coordinates. Paths and their clips go to the page as commands (not
// into the band's bitmap), so the band's top is added back to them
// (bandTop) and the engine's band clip keeps each figure's part within its
// band: every figure lands once, where it lies on the page. The clip-path
// and rectangle-list caches hold band coordinates, so they do not outlive
// their band.
namespace {

void MoveToBand(PDEV* pdev, LONG top) {
    if (pdev->bandTop == top) return;
    pdev->bandTop = top;
    DropWrittenClips(pdev);
}

} // namespace

BOOL DevStartBanding(SURFOBJ* pso, POINTL* origin) {
    BOOL started = DevStartPage(pso);
    if (PDEV* pdev = PdevOf(pso); IsValidPdev(pdev)) {
        pdev->bandIndex = 0;
        MoveToBand(pdev, 0);
        // A page with an announced watermark is first drawn without output,
        // to count its text calls.
        RASTER_WATERMARK& rw = pdev->rasterWatermark;
        if (started && rw.mask && !(pdev->flags & PDEV_SKIP_OUTPUT)) {
            rw.counting = 1;
            rw.textCalls = 0;
            pdev->flags |= PDEV_SKIP_OUTPUT;
        }
    }
    if (origin) *origin = POINTL{0, 0};
    return started;
}

BOOL DevSendPage(SURFOBJ* pso) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (!(pdev->flags & PDEV_PAGE_STARTED)) return TRUE;
    if (!IsVector(pdev) && !SendPageBitmap(pdev, pso)) return FALSE;
    DropWatermarkMask(pdev);
    EndNupPage(pdev, pso);
    Flush(pdev);
    return OutputResult(pdev);
}

BOOL DevNextBand(SURFOBJ* pso, POINTL* origin) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    if (pdev->flags & PDEV_OUTPUT_FAILED) return OutputResult(pdev);
    RASTER_WATERMARK& rw = pdev->rasterWatermark;
    if (rw.counting) {
        // The counting pass is over: the page is drawn again from its top.
        rw.counting = 0;
        rw.textIndex = 0;
        pdev->flags &= ~PDEV_SKIP_OUTPUT;
        PaintWhite(pso);
        if (origin) *origin = POINTL{0, 0};
        return TRUE;
    }
    const LONG bandHeight = pso->sizlBitmap.cy, bandWidth = pso->sizlBitmap.cx;
    const LONG top = pdev->bandIndex * bandHeight;
    const LONG next = top + bandHeight;
    const bool raster = !IsVector(pdev);
    if (next <= pdev->pageHeight) {
        if (raster) {
            FillRectOnSurface(pdev, pso, RECTL{0, top, bandWidth, next}, kRopAndSource, 0);
            SendWatermarkMask(pdev, RECTL{0, top, bandWidth, next});
            if (!Flush(pdev)) return OutputResult(pdev);
            PaintWhite(pso);
        }
        ++pdev->bandIndex;
        MoveToBand(pdev, next);
        if (origin) *origin = POINTL{0, next};
        return TRUE;
    }
    // The last band: only its rows that lie on the page go out.
    if (origin) *origin = POINTL{-1, -1};
    MoveToBand(pdev, 0);
    if (raster && top < pdev->pageHeight) {
        FillRectOnSurface(pdev, pso, RECTL{0, top, bandWidth, pdev->pageHeight}, kRopAndSource, 0);
        SendWatermarkMask(pdev, RECTL{0, top, bandWidth, pdev->pageHeight});
    }
    DropWatermarkMask(pdev);
    if (!Flush(pdev)) return OutputResult(pdev);
    if (pdev->flags & PDEV_PAGE_STARTED) EndNupPage(pdev, pso);
    return OutputResult(pdev);
}

BOOL DevEndDoc(SURFOBJ* pso, FLONG flags) {
    PDEV* pdev = ValidPdev(pso);
    if (!pdev) return FALSE;
    // An aborted document is no finished form.
    if (flags & ED_ABORTDOC) DropStagedForm(pdev->outputChannel);
    DropWatermarkMask(pdev);
    // A close that fails leaves a form being created without its name (the
    // form under that name is held open by another document, or is
    // read-only): the document fails with the close's reason, and the form
    // that was there stays as it was.
    BOOL closed = TRUE;
    if (pdev->flags & PDEV_OUTPUT_OPEN) {
        const DRV_DEVMODE& dm = pdev->devmode;
        if (CollectsSheets(pdev) && !IsLastCellOfSheet(pdev->pageCounter, dm.lpLayout)) {
            DrawNupFrameLines(pso, pdev);
            CloseSheet(pdev);
        }
        BeginSection(pdev, SECTION_TRAILER);
        PdlEndDoc(pdev);
        Flush(pdev);
        SendControl(pdev, RECORD_FINISH);
        closed = SendControl(pdev, RECORD_CLOSE);
    }
    pdev->flags &= ~(PDEV_OUTPUT_OPEN | PDEV_DOCUMENT_STARTED | PDEV_RESET | PDEV_PAGE_STARTED);
    if (pdev->flags & PDEV_OUTPUT_FAILED) return OutputResult(pdev);
    return closed;
}
