#include "render/pdl/tgcmn/blank_pages.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/job_files.h"
#include "render/output/output_buffer.h"
#include "render/pdl/tgcmn/command_state.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/output_links.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tgientnt.h"
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "settings/driver_services.h"

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\blank_pages";

constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kNoColor = 0xFFFFFFFF;
constexpr ULONG kRop2CopyPen = 13; // R2_COPYPEN
constexpr ULONG kRop2White = 16;   // R2_WHITE

// Drawing kinds of the mark steps.
constexpr int kKindBlt = 2;
constexpr int kKindPath = 3;
constexpr int kKindText = 4;

bool HasSpillPath(const JOB_STATE* job) {
    return job->spillFilePath[0] != 0;
}

bool OutputFailed(const PDEV* pdev) {
    return (pdev->flags & PDEV_OUTPUT_FAILED) != 0;
}

// Whether the bytes a held page lets go of belong in the fax capture: the
// pages of a fax with a cover sheet go into its batch and common files, as
// they do when no page is held back.
bool GoesToFaxCapture(PDEV* pdev) {
    return IsFaxThroughFiles(pdev) && HasFaxDestinations(pdev);
}

// Hands bytes on to where they go past the page buffer: the fax capture of a
// fax with a cover sheet, else the PDEV's write callback in pieces of
// FILE_SEND_PIECE bytes (one call when fewer); false when the output refuses
// a piece.
bool SendBytes(PDEV* pdev, const BYTE* bytes, DWORD count) {
    if (GoesToFaxCapture(pdev)) {
        if (count > 0) FaxCaptureWrite(pdev, bytes, count);
        return !OutputFailed(pdev);
    }
    while (count > 0) {
        if (!pdev->writeCallback) return false;
        const DWORD piece = count < FILE_SEND_PIECE ? count : FILE_SEND_PIECE;
        if (!pdev->writeCallback(pdev, bytes, static_cast<WORD>(piece))) return false;
        bytes += piece;
        count -= piece;
    }
    return true;
}

// Bytes of the job are gone: the device layer reports the failure of the
// page from now on instead of finishing the job without them.
void ReportLostBytes(PDEV* pdev, int line, const char* operation) {
    const DWORD error = GetLastError();
    DebugFailed(kSource, line, operation);
    SetLastError(error);
    MarkOutputFailed(pdev);
}

// The spill file whole, handed on as SendBytes hands on the buffer's bytes;
// 0 when it cannot be read, is empty, or the output refuses it.
int SendSpilledFile(PDEV* pdev, LPCWSTR path) {
    if (!GoesToFaxCapture(pdev)) return SendFile(pdev, path);
    BYTE* buffer = nullptr;
    DWORD size = 0;
    if (!LoadFileBuffer(path, &buffer, &size)) return 0;
    const bool sent = SendBytes(pdev, buffer, size);
    FreeLockedBlock(buffer);
    return sent ? 1 : 0;
}

// The spill file's bytes of the open page, sent; 1 also when there are none.
int SendSpilledBytes(PDEV* pdev, JOB_STATE* job) {
    if (job->spillByteCount == 0 || !HasSpillPath(job)) return 1;
    if (SendSpilledFile(pdev, job->spillFilePath)) return 1;
    ReportLostBytes(pdev, __LINE__, "SendFile");
    return 0;
}

// The spill file keeps a page's content only while the page is open.
void EmptySpillFile(JOB_STATE* job) {
    if (HasSpillPath(job)) CreateAndWriteFile(job->spillFilePath, nullptr, 0);
}

// The open page can no longer be held back (no spill file, or the spill file
// refused the bytes): what it holds so far goes out in order, the spill file
// first and then the buffer, and the rest of the page follows straight
// through. The page is kept whether or not it gets ink: nothing of it is lost.
void ReleaseOpenPage(PDEV* pdev, JOB_STATE* job) {
    SendSpilledBytes(pdev, job);
    EmptySpillFile(job);
    if (!SendBytes(pdev, job->pageBuffer, job->pageBufferUsed)) ReportLostBytes(pdev, __LINE__, "WritePage");
    job->pageBufferUsed = 0;
    job->spillByteCount = 0;
    job->bufferPageOpen = 0;
    job->bufferedPageBlank = 0;
}

ULONG SolidColorOrBlack(BRUSHOBJ* brush) {
    return brush->iSolidColor == kNoColor ? 0 : brush->iSolidColor;
}

bool IsBitmapSurface(const SURFOBJ* pso) {
    return pso && pso->iType == STYPE_BITMAP;
}

bool IsDeviceSurface(const SURFOBJ* pso) {
    return pso && pso->iType == STYPE_DEVICE;
}

bool IsFillMode(FLONG options) {
    return options == FP_ALTERNATEMODE || options == FP_WINDINGMODE;
}

// The PDEV of a mark step's surface when it is valid.
PDEV* MarkPdev(SURFOBJ* pso) {
    PDEV* pdev = PdevOf(pso);
    return IsValidPdev(pdev) ? pdev : nullptr;
}

// Whether the string may lay down a pixel within `visible`: false only when
// it has glyphs and each of them is blank or lies wholly outside. A string
// whose glyphs cannot be told counts as ink.
bool HasInkedGlyph(STROBJ* pstro, FONTOBJ* pfo, const RECTL& visible) {
    ULONG seen = 0;
    auto inked = [&](const GLYPHPOS* glyphs, ULONG count) {
        for (ULONG i = 0; glyphs && i < count; ++i, ++seen)
            if (GlyphTouches(pfo, glyphs[i], visible) && !IsBlankGlyph(pfo, glyphs[i].hg)) return true;
        return false;
    };
    if (pstro->pgp) return inked(pstro->pgp, pstro->cGlyphs) || seen == 0;
    STROBJ_vEnumStart(pstro);
    for (bool more = true; more;) {
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        more = STROBJ_bEnum(pstro, &count, &glyphs);
        if (inked(glyphs, count)) return true;
        if (count == 0) break;
    }
    return seen == 0;
}

// The end of every mark step: ink found clears the buffered-page-blank flag.
void NoteInk(PDEV* pdev, int test) {
    if (test == 0) SetBufferedPageBlank(pdev, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Page buffer.

void AllocPageBuffer(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    job->pageBuffer = nullptr;
    job->pageBufferUsed = 0;
    if (!job->blankPageBuffering) return;
    job->pageBuffer = static_cast<BYTE*>(PoolAlloc(pdev->pool, PAGE_BUFFER_SIZE));
    if (!job->pageBuffer) {
        // Without a buffer no page can be held back: the job goes out
        // unfiltered rather than losing its pages.
        DebugFailed(kSource, __LINE__, "AllocPageBuffer");
        job->blankPageBuffering = 0;
    }
}

void FreePageBuffer(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return;
    if (job->pageBuffer) PoolFree(pdev->pool, job->pageBuffer);
    job->pageBuffer = nullptr;
    job->pageBufferUsed = 0;
}

void PageBufferWrite(PDEV* pdev, const void* bytes, DWORD count) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !bytes) return;
    const BYTE* p = static_cast<const BYTE*>(bytes);
    if (!job->pageBuffer) {
        // Nothing can be held: the bytes go on, and an open page counts as
        // printed since part of it is out.
        if (job->bufferPageOpen) job->bufferedPageBlank = 0;
        if (!SendBytes(pdev, p, count)) ReportLostBytes(pdev, __LINE__, "WritePage");
        return;
    }
    while (count > 0) {
        if (job->pageBufferUsed >= PAGE_BUFFER_SIZE) FlushPageBuffer(pdev);
        const DWORD room = PAGE_BUFFER_SIZE - job->pageBufferUsed;
        const DWORD n = count < room ? count : room;
        memcpy(job->pageBuffer + job->pageBufferUsed, p, n);
        job->pageBufferUsed += n;
        p += n;
        count -= n;
    }
}

void FlushPageBuffer(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || job->pageBufferUsed == 0) return;
    if (!job->pageBuffer) {
        job->pageBufferUsed = 0;
        return;
    }
    if (job->bufferPageOpen) {
        DWORD spilled = job->spillByteCount;
        if (HasSpillPath(job) &&
            AppendToFile(job->spillFilePath, job->pageBuffer, job->pageBufferUsed, &spilled)) {
            job->spillByteCount = spilled;
            job->pageBufferUsed = 0;
            return;
        }
        DebugFailed(kSource, __LINE__, HasSpillPath(job) ? "AppendToFile" : "spill file");
        ReleaseOpenPage(pdev, job);
        return;
    }
    if (!SendBytes(pdev, job->pageBuffer, job->pageBufferUsed)) ReportLostBytes(pdev, __LINE__, "WritePage");
    job->pageBufferUsed = 0;
}

int SendSpillFile(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (job) SendSpilledBytes(pdev, job);
    return 1;
}

void SetBufferedPageBlank(PDEV* pdev, int value) {
    if (JOB_STATE* job = GetJobState(pdev)) job->bufferedPageBlank = static_cast<BYTE>(value);
}

int GetBufferedPageBlank(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    return job ? job->bufferedPageBlank : 0;
}

// ---------------------------------------------------------------------------
// A buffered page.

void BeginBufferedPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->blankPageBuffering) return;
    FlushPageBuffer(pdev); // the page is not open yet: the bytes go out
    SendSpillFile(pdev);
    job->spillByteCount = 0;
    job->bufferedPageBlank = 1;
    job->bufferPageOpen = 1;
    job->pageSetupAtPageStart = job->pageSetup;
    job->printedPageAtPageStart = job->printedPage;
}

void EndBufferedPage(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->blankPageBuffering) return;
    const bool spilled = job->spillByteCount != 0;
    if (job->bufferPageOpen && GetBufferedPageBlank(pdev) == 1) {
        // Dropped: its set-up never reached the printer, so the next page
        // writes its own against the state from before it.
        job->pageBufferUsed = 0;
        job->pageSetup = job->pageSetupAtPageStart;
        job->printedPage = job->printedPageAtPageStart;
        job->firstPageStarted = 0;
    } else if (job->bufferPageOpen) {
        // Sent whole: a page that fits the buffer goes out from it; a larger
        // one completes its spill file, which then goes out.
        if (spilled) FlushPageBuffer(pdev);
        if (job->bufferPageOpen) {
            SendSpilledBytes(pdev, job);
            job->bufferPageOpen = 0;
            FlushPageBuffer(pdev);
        }
    } else {
        FlushPageBuffer(pdev); // released earlier: the rest follows
    }
    if (spilled) EmptySpillFile(job);
    job->spillByteCount = 0;
    job->bufferedPageBlank = 0;
    job->bufferPageOpen = 0;
}

void EndBufferedDocument(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job || !job->blankPageBuffering) return;
    if (job->bufferPageOpen) {
        // A page left open: nothing of it is dropped.
        SendSpillFile(pdev);
        if (job->spillByteCount != 0) EmptySpillFile(job);
        job->spillByteCount = 0;
        job->bufferPageOpen = 0;
    }
    FlushPageBuffer(pdev);
    SendSpillFile(pdev);
    job->spillByteCount = 0;
    job->bufferedPageBlank = 0;
    job->bufferPageOpen = 0;
}

// ---------------------------------------------------------------------------
// Ink tests.

int InkPreCheck(PDEV* pdev) {
    if (!pdev || !IsValidPdev(pdev) || OutputFailed(pdev)) return 1;
    JOB_STATE* job = GetJobState(pdev);
    if (job->bufferedPageBlank == 0) return 0;
    if (job->watermarkDrawing == 1) return 1;
    return 2;
}

bool IsWhiteDrawing(PDEV* pdev, BRUSHOBJ* brushA, BRUSHOBJ* brushB, ULONG mix) {
    JOB_STATE* job = GetJobState(pdev);
    if (!job) return false;
    if (job->pageBlank == 0) return false;
    if (job->watermarkDrawing == 1) return true;
    const ULONG rop2 = mix & 0xFF;
    if (rop2 == kRop2CopyPen) return IsWhiteBrush(brushA) && IsWhiteSolidBrush(brushB);
    return rop2 == kRop2White;
}

int InkTestStretchBlt(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, RECTL* prclDest) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    return IsBitmapSurface(psoSrc) && IsDeviceSurface(psoDest) && prclDest ? 0 : 1;
}

int InkTestCopyBits(PDEV* pdev, SURFOBJ* psoDest, SURFOBJ* psoSrc, RECTL* prclDest) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    const bool format =
        IsBitmapSurface(psoSrc) && psoSrc->iBitmapFormat >= BMF_1BPP && psoSrc->iBitmapFormat <= BMF_32BPP;
    return format && IsDeviceSurface(psoDest) && prclDest ? 0 : 1;
}

int InkTestTextOut(PDEV* pdev, SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                   RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    if (!pso || !pstro || !pfo) return 1;
    // Text that puts no pixel on the page (off the page, or outside the
    // clip) is no ink, as the page-language writer decides it.
    const RECTL visible = VisibleArea(pso, pco);
    if (prclOpaque && RectTouches(*prclOpaque, visible) && !IsWhiteDrawing(pdev, pboOpaque, nullptr, mix))
        return 0;
    // Text without a foreground brush is taken as ink: never drop a page
    // that may carry text. A string of blank characters carries none.
    if ((!pboFore || (SolidColorOrBlack(pboFore) & kWhite) != kWhite) && HasInkedGlyph(pstro, pfo, visible))
        return 0;
    if (prclExtra && RectsTouch(prclExtra, visible) && !IsWhiteDrawing(pdev, pboFore, nullptr, mix)) return 0;
    return 1;
}

namespace {

// The colour of index i of a 1-bit source: its translation's, or black and
// white without one.
ULONG SourceColor(XLATEOBJ* pxlo, ULONG i) {
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return i == 0 ? 0 : kWhite;
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate && pxlo->cEntries >= 2) return pxlo->pulXlate[i];
    ULONG palette[2] = {0, 0};
    if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, palette) != 2) return 0;
    return palette[i];
}

// Whether the bits of columns [x, x + w) of a 1-bit row are all `bit`.
bool BitsAre(const BYTE* row, LONG x, LONG w, ULONG bit) {
    const BYTE all = bit ? 0xFF : 0x00;
    for (LONG c = x; c < x + w;) {
        const LONG inByte = c & 7;
        const LONG n = (8 - inByte < x + w - c) ? 8 - inByte : x + w - c;
        const BYTE mask = static_cast<BYTE>((0xFF >> inByte) & (0xFF << (8 - inByte - n)));
        if ((row[c >> 3] & mask) != (all & mask)) return false;
        c += n;
    }
    return true;
}

// Whether the rectangle of the source transferred to the target lays down
// only the colours the operation keeps white on a white page.
bool SourceKeepsPageWhite(SURFOBJ* psoSrc, XLATEOBJ* pxlo, const RECTL& target, const POINTL& from,
                          ULONG rop3) {
    if (!IsBitmapSurface(psoSrc) || !psoSrc->pvScan0) return false;
    LONG x = from.x, y = from.y, w = target.right - target.left, h = target.bottom - target.top;
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    if (w > psoSrc->sizlBitmap.cx - x) w = psoSrc->sizlBitmap.cx - x;
    if (h > psoSrc->sizlBitmap.cy - y) h = psoSrc->sizlBitmap.cy - y;
    if (w <= 0 || h <= 0) return true;
    const auto* scan0 = static_cast<const BYTE*>(psoSrc->pvScan0);
    auto row = [&](LONG r) { return scan0 + static_cast<ptrdiff_t>(psoSrc->lDelta) * (y + r); };
    if (psoSrc->iBitmapFormat == BMF_1BPP) {
        const bool keeps0 = Rop3KeepsWhite(rop3, SourceColor(pxlo, 0));
        const bool keeps1 = Rop3KeepsWhite(rop3, SourceColor(pxlo, 1));
        if (keeps0 && keeps1) return true;
        if (!keeps0 && !keeps1) return false;
        for (LONG r = 0; r < h; ++r)
            if (!BitsAre(row(r), x, w, keeps1 ? 1 : 0)) return false;
        return true;
    }
    const LONG bytes = psoSrc->iBitmapFormat == BMF_24BPP ? 3 : psoSrc->iBitmapFormat == BMF_32BPP ? 4 : 0;
    if (bytes == 0 || (pxlo && !(pxlo->flXlate & XO_TRIVIAL)) || !Rop3KeepsWhite(rop3, kWhite)) return false;
    for (LONG r = 0; r < h; ++r) {
        const BYTE* pixel = row(r) + static_cast<ptrdiff_t>(x) * bytes;
        for (LONG i = 0; i < w; ++i, pixel += bytes)
            if (pixel[0] != 0xFF || pixel[1] != 0xFF || pixel[2] != 0xFF) return false;
    }
    return true;
}

} // namespace

int InkTestBitBlt(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                  RECTL* prclTrg, POINTL* pptlSrc, BRUSHOBJ* pbo, ROP4 rop4) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    if (!IsDeviceSurface(psoTrg) || !prclTrg) return 1;
    const ULONG foreground = rop4 & 0xFF;
    const ULONG background = (rop4 >> 8) & 0xFF;
    if (psoMask || foreground != background) return 0;
    const ULONG rop2 = Rop3ToRop2(foreground);
    if (rop2 != 0) return IsWhiteDrawing(pdev, pbo, nullptr, rop2) ? 1 : 0;
    // A page that has ink already (the TVPDL flag) gets no white test.
    JOB_STATE* job = GetJobState(pdev);
    if (!job || job->pageBlank == 0) return 0;
    if (Rop3KeepsWhite(foreground, 0x808080)) return 1;
    return SourceKeepsPageWhite(psoSrc, pxlo, *prclTrg, pptlSrc ? *pptlSrc : POINTL{0, 0}, foreground) ? 1
                                                                                                       : 0;
}

int InkTestFillPath(PDEV* pdev, BRUSHOBJ* pbo, MIX mix, FLONG options) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    if (!IsFillMode(options)) return 1;
    return IsWhiteDrawing(pdev, pbo, nullptr, mix) ? 1 : 0;
}

int InkTestStrokePath(PDEV* pdev, BRUSHOBJ* pbo, MIX mix) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    return IsWhiteDrawing(pdev, nullptr, pbo, mix) ? 1 : 0;
}

int InkTestStrokeAndFillPath(PDEV* pdev, BRUSHOBJ* pboStroke, BRUSHOBJ* pboFill, MIX mixFill, FLONG options) {
    const int pre = InkPreCheck(pdev);
    if (pre != 2) return pre;
    if (!IsFillMode(options)) return 1;
    return IsWhiteDrawing(pdev, pboFill, nullptr, mixFill) &&
                   IsWhiteDrawing(pdev, pboStroke, nullptr, mixFill)
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// Mark steps.

BOOL MarkStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                    POINTL*, RECTL* prclDest, RECTL*, POINTL*, ULONG) {
    PDEV* pdev = MarkPdev(psoDest);
    if (!pdev || !IsBitmapSurface(psoSrc) || !IsDeviceSurface(psoDest) || !prclDest) return TRUE;
    SetDrawingKind(pdev, kKindBlt);
    NoteInk(pdev, InkTestStretchBlt(pdev, psoDest, psoSrc, prclDest));
    return TRUE;
}

BOOL MarkCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ*, XLATEOBJ*, RECTL* prclDest, POINTL*) {
    PDEV* pdev = MarkPdev(psoDest);
    if (!pdev || !IsBitmapSurface(psoSrc) || !IsDeviceSurface(psoDest) || !prclDest) return TRUE;
    SetDrawingKind(pdev, kKindBlt);
    NoteInk(pdev, InkTestCopyBits(pdev, psoDest, psoSrc, prclDest));
    return TRUE;
}

BOOL MarkTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL*, MIX mix) {
    PDEV* pdev = MarkPdev(pso);
    if (!pdev || OutputFailed(pdev) || !pstro || !pfo) return TRUE;
    SetDrawingKind(pdev, kKindText);
    NoteInk(pdev, InkTestTextOut(pdev, pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, mix));
    return TRUE;
}

BOOL MarkBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ*, XLATEOBJ* pxlo, RECTL* prclTrg,
                POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4) {
    PDEV* pdev = MarkPdev(psoTrg);
    if (!pdev || !IsDeviceSurface(psoTrg) || !prclTrg) return TRUE;
    SetDrawingKind(pdev, kKindBlt);
    NoteInk(pdev, InkTestBitBlt(pdev, psoTrg, psoSrc, psoMask, pxlo, prclTrg, pptlSrc, pbo, rop4));
    return TRUE;
}

BOOL MarkFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG options) {
    PDEV* pdev = MarkPdev(pso);
    if (!pdev || OutputFailed(pdev)) return TRUE;
    SetDrawingKind(pdev, kKindPath);
    NoteInk(pdev, InkTestFillPath(pdev, pbo, mix, options));
    return TRUE;
}

BOOL MarkStrokePath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* pbo, POINTL*, LINEATTRS*,
                    MIX mix) {
    PDEV* pdev = MarkPdev(pso);
    if (!pdev || OutputFailed(pdev)) return TRUE;
    SetDrawingKind(pdev, kKindPath);
    NoteInk(pdev, InkTestStrokePath(pdev, pbo, mix));
    return TRUE;
}

BOOL MarkStrokeAndFillPath(SURFOBJ* pso, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* pboStroke, LINEATTRS*,
                           BRUSHOBJ* pboFill, POINTL*, MIX mixFill, FLONG options) {
    PDEV* pdev = MarkPdev(pso);
    if (!pdev || OutputFailed(pdev)) return TRUE;
    SetDrawingKind(pdev, kKindPath);
    NoteInk(pdev, InkTestStrokeAndFillPath(pdev, pboStroke, pboFill, mixFill, options));
    return TRUE;
}
