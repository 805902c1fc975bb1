// The routines of the page-language writers that the entry layer calls. Each
// is defined by the writer that owns it.
#pragma once

#include <w32/windows.h>

struct PDEV;

// Job and page state of the writer.
void InitJobState(PDEV* pdev);
void TeardownJobState(PDEV* pdev);
void CopyJobState(PDEV* newPdev, PDEV* oldPdev);
void BeginJobPage(PDEV* pdev);
void EndJobPage(PDEV* pdev);
bool IsBlankPageDropped(PDEV* pdev);
void EnsureJobHeader(PDEV* pdev, LPCWSTR documentName);

// Command-state cache and gray mapping.
void ResetCommandCache(PDEV* pdev);
ULONG MapGrayLevel(PDEV* pdev, ULONG level);
ULONG ColorToGray(PDEV* pdev, ULONG color);
int IsGrayMappingActive(PDEV* pdev);

// Caches that live from document start to document end: the path cache
// (ClearPathCache), the clip cache (ClearClipCache, with WriteClipState,
// the clip state command) and the pattern brushes.
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"
void FreePatternBrushCache(PDEV* pdev);
// The font substitution list of the job.
void WriteFontSubstitutions(PDEV* pdev);

// Blank-page mark steps; their results are not used.
BOOL MarkBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                ROP4 rop4);
BOOL MarkCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc);
BOOL MarkStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                    POINTL* pptlMask, ULONG mode);
BOOL MarkTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL MarkStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                    POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL MarkFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                  FLONG options);
BOOL MarkStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                           LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                           FLONG options);

// Writer bodies.
BOOL BitBltBody(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                ROP4 rop4);
BOOL CopyBitsBody(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc);
BOOL StretchBltBody(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                    COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                    POINTL* pptlMask, ULONG mode);
BOOL TextOutBody(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                 BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// StrokePathBody, FillPathBody, StrokeAndFillPathBody: tvpath.h.
BOOL RealizeBrushBody(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                      XLATEOBJ* pxlo, ULONG hatch);
