// TEMPORARY placeholders for the writer routines that the page-language entry
// layer calls and whose owning writers are not in this tree yet. Each keeps
// the JOB_STATE consistent where that is plain and otherwise returns success
// and writes nothing. They are weak: the real definition of the owning writer
// replaces each one at link time (the driver library links the whole
// rendering core). Delete this file once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/pdl_links.h"

#define PENDING __attribute__((weak))

PENDING void InitJobState(PDEV* pdev) {
    JOB_STATE* job = GetJobState(pdev);
    job->documentOpen = 1;
    job->headerWritten = 0;
    job->pageSetupWritten = 0;
    job->printedPage = 0;
    job->firstPageStarted = 0;
    job->jobWrapperOff = 0;
}

PENDING void TeardownJobState(PDEV* pdev) {
    GetJobState(pdev)->documentOpen = 0;
}

PENDING void CopyJobState(PDEV* newPdev, PDEV* oldPdev) {
    JOB_STATE* to = GetJobState(newPdev);
    const JOB_STATE* from = GetJobState(oldPdev);
    to->headerWritten = from->headerWritten;
    to->pageSetupWritten = from->pageSetupWritten;
    to->documentOpen = from->documentOpen;
    to->printedPage = from->printedPage;
    to->firstPageStarted = from->firstPageStarted;
    to->jobWrapperOff = from->jobWrapperOff;
    to->trailerEnabled = from->trailerEnabled;
}

PENDING void BeginJobPage(PDEV* pdev) {
    GetJobState(pdev)->firstPageStarted = 1;
}

PENDING void EndJobPage(PDEV*) {}

PENDING void EnsureJobHeader(PDEV* pdev, LPCWSTR) {
    JOB_STATE* job = GetJobState(pdev);
    if (job->jobWrapperOff == 0) job->headerWritten = 1;
}

PENDING void ResetCommandCache(PDEV*) {}

PENDING ULONG MapGrayLevel(PDEV*, ULONG level) {
    return level & 0xFF;
}

PENDING ULONG ColorToGray(PDEV* pdev, ULONG color) {
    ULONG level = ((color & 0xFF) * 30 + ((color >> 8) & 0xFF) * 59 + ((color >> 16) & 0xFF) * 11) / 100;
    return MapGrayLevel(pdev, level) * 0x010101u;
}

PENDING int IsGrayMappingActive(PDEV*) {
    return 0;
}

PENDING void ClearPathCache(PDEV*) {}
PENDING void ClearClipCache(PDEV*) {}
PENDING void FreePatternBrushCache(PDEV*) {}
PENDING void WriteClipState(PDEV*, LONG) {}
PENDING void WriteFontSubstitutions(PDEV*) {}

PENDING BOOL MarkBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                        BRUSHOBJ*, POINTL*, ROP4) {
    return TRUE;
}
PENDING BOOL MarkCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return TRUE;
}
PENDING BOOL MarkStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                            RECTL*, RECTL*, POINTL*, ULONG) {
    return TRUE;
}
PENDING BOOL MarkTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                         MIX) {
    return TRUE;
}
PENDING BOOL MarkStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
    return TRUE;
}
PENDING BOOL MarkFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
PENDING BOOL MarkStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                   POINTL*, MIX, FLONG) {
    return TRUE;
}

PENDING BOOL BitBltBody(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                        BRUSHOBJ*, POINTL*, ROP4) {
    return TRUE;
}
PENDING BOOL CopyBitsBody(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) {
    return TRUE;
}
PENDING BOOL StretchBltBody(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                            RECTL*, RECTL*, POINTL*, ULONG) {
    return TRUE;
}
PENDING BOOL TextOutBody(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                         MIX) {
    return TRUE;
}
PENDING BOOL StrokePathBody(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
    return TRUE;
}
PENDING BOOL FillPathBody(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
PENDING BOOL StrokeAndFillPathBody(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                   POINTL*, MIX, FLONG) {
    return TRUE;
}
PENDING BOOL RealizeBrushBody(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return TRUE;
}
