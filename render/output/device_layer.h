// The device layer of the rendering library: between the DDI entry and the
// page-language writers. It runs the document, page and band calls, frames
// the job's output into sections, opens and closes the output, writes the
// job header at the first page, handles the overlay-form macro, the N-up
// sheet boundaries and the raster-mode watermark, and decides for every
// drawing call between raster mode (the engine draws into the band bitmap)
// and vector mode (the page-language writers produce the commands).
#pragma once

#include <w32/windows.h>

#include "render/output/imposition.h"

struct PDEV;
struct JOB_FILES;

// Graphics modes of lpGraphicsMode.
constexpr BYTE GRAPHICS_RASTER = 1;
constexpr BYTE GRAPHICS_VECTOR = 2;

// The 64 dither patterns of raster mode: 8 rows of 8 pixels, one byte per
// row, the most significant bit the leftmost pixel; pattern k has about k
// pixels set.
constexpr int DITHER_PATTERN_COUNT = 64;
extern const BYTE g_DitherPatterns[DITHER_PATTERN_COUNT][8];

// The colour adjustment the engine's halftoning gets when the caller gives
// none.
extern const COLORADJUSTMENT g_DefaultColorAdjustment;

// Drawing calls. Invalid PDEV: ERROR_INVALID_PARAMETER, FALSE; abort flag:
// FALSE; skip-drawing flag: TRUE without drawing; otherwise by the mode.
BOOL DevBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL DevCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
BOOL DevStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode);
BOOL DevTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DevStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DevFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options);
BOOL DevStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options);
BOOL DevRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch);
ULONG DevGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
ULONG DevDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* brushBits);
ULONG DevDrawEscape(SURFOBJ* pso, ULONG escape, CLIPOBJ* pco, RECTL* rect, ULONG inSize, PVOID in);

// Escapes that no private handler took: QUERYESCSUPPORT, SETCOPYCOUNT, the
// device escapes 0x7FFFFFF7 to 0x7FFFFFFF, and whatever the page-language
// layer supports (the path escapes); every other code gives 0.
ULONG DevEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// The surface's current contents go to the page as an image ANDed onto it
// (the band transfer), then a surface with bits is painted white; nothing
// while no page is started (a banded page is drawn only at its end).
void EraseSurface(PDEV* pdev, SURFOBJ* pso);

// In raster mode, the watermark text that follows gets a mask of its own
// and reaches the page in grey on every surface the 1-bit page's own
// treatment does not serve: a banded surface, or one of 24 bits a pixel.
// Without the mask's memory the text stays in the page's bitmap.
void AnnounceRasterWatermark(PDEV* pdev, SURFOBJ* pso);

// Raster dithering: 2 (DCR_HALFTONE) for a colour whose grey is 0 or 255;
// otherwise the 8 rows of its pattern go to the first byte of each of the
// 8 32-bit rows of brushBits (which holds 32 bytes) and the result is 1.
ULONG DitherToPattern(ULONG rgb, ULONG* brushBits);

// Document, page and band calls.
BOOL DevStartDoc(SURFOBJ* pso, LPCWSTR documentName);
// Before a document's output opens: reserves the names of the files its
// open will make as the PDEV's DEVMODE asks now (the booklet's page store, the
// staging file of a form being created) and answers them in `files` (empty
// names for files it will not make). The PDEV's channel keeps them for its
// next open (ReserveChannelFiles).
void ReserveOutputFiles(PDEV* pdev, JOB_FILES* files);
BOOL DevEndDoc(SURFOBJ* pso, FLONG flags);
BOOL DevStartPage(SURFOBJ* pso);
BOOL DevSendPage(SURFOBJ* pso);
BOOL DevStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL DevNextBand(SURFOBJ* pso, POINTL* origin);

// Band transfer: the pixels of surface reach the page as an image at rect,
// through the page-language bit-block transfer with a solid brush of
// brushColor and rop4. Always TRUE; a transfer that cannot go out marks the
// output failed, unless it reads a surface without bits (nothing to send).
BOOL FillRectOnSurface(PDEV* pdev, SURFOBJ* surface, const RECTL& rect, ROP4 rop4, ULONG brushColor);
// A black rectangle on the page (solid brush 0, ROP4 0). Always TRUE.
BOOL DrawRectOnSurface(PDEV* pdev, SURFOBJ* surface, const RECTL& rect);
