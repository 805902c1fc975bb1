// TEMPORARY placeholders for the writer routines that the page-language entry
// layer calls and whose owning writers are not in this tree yet: text
// output, bit-block transfers and blank-page suppression. Each returns success and writes nothing. They are
// weak: the real definition of the owning writer replaces each one at link
// time (the driver library links the whole rendering core). Delete this file
// once every one of them is defined.
#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/pdl_links.h"

#define PENDING __attribute__((weak))

// Text output: the font substitution declarations of the job.
PENDING void WriteFontSubstitutions(PDEV*) {}

// Blank-page suppression: the mark steps that note ink on the page.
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

// Bit-block transfers (also the band and page bitmaps of raster mode): nothing
// is drawn.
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

// Text output: no text is drawn.
PENDING BOOL TextOutBody(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                         MIX) {
    return TRUE;
}
