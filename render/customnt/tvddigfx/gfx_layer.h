// The graphics layer of the rendering library: one Gfx function for each DDI
// call, which as a rule forwards to the device layer unchanged. It carries
// logic of its own in the PDEV enable (the job DEVMODE), the surface enable
// (the engine's hook mask), the default fonts of the DEVINFO, the escapes and
// the banding of stretched blits with a raster operation.
#pragma once

#include <w32/windows.h>

#include "settings/option_lists.h"

struct PDEV;

// Opens the option library for a PDEV (the printer handle is not used). Null
// only when its block cannot be allocated; a resource library that cannot be
// loaded gives a handle with a null module.
OPTION_LIB GfxLoadResourceLibrary(HANDLE printer);
void GfxFreeResourceLibrary(OPTION_LIB lib);

DHPDEV GfxEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns, ULONG cjCaps,
                     ULONG* gdiinfo, ULONG cjDevInfo, DEVINFO* devinfo, HDEV hdev, LPWSTR deviceName,
                     HANDLE printer);
BOOL GfxResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void GfxCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void GfxDisablePDEV(DHPDEV dhpdev);
HSURF GfxEnableSurface(DHPDEV dhpdev);
void GfxDisableSurface(DHPDEV dhpdev);
void GfxDisableDriver();

// The default fonts of the engine: 10-point fonts at the job's resolution;
// nothing when either pointer is null.
void FillDevinfoFonts(const PDEV* pdev, DEVINFO* devinfo);

BOOL GfxStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId);
BOOL GfxEndDoc(SURFOBJ* pso, FLONG flags);
BOOL GfxStartPage(SURFOBJ* pso);
BOOL GfxSendPage(SURFOBJ* pso);
BOOL GfxStartBanding(SURFOBJ* pso, POINTL* origin);
BOOL GfxNextBand(SURFOBJ* pso, POINTL* origin);
ULONG GfxEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
ULONG GfxDrawEscape(SURFOBJ* pso, ULONG escape, CLIPOBJ* pco, RECTL* rect, ULONG inSize, PVOID in);
BOOL GfxCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
BOOL GfxBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL GfxStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode);
BOOL GfxStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL GfxFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options);
BOOL GfxStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options);
BOOL GfxTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
ULONG GfxGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
BOOL GfxRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch);
ULONG GfxDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* brushBits);

// Stretched blits with a raster operation go to the engine in bands of at
// most STRETCH_BAND_PIXELS target pixels.
constexpr LONG STRETCH_BAND_PIXELS = 400000;

// The bands of a target of width x height pixels from a source of
// sourceHeight rows: the band count (1 for a target of at most
// STRETCH_BAND_PIXELS pixels, which is not banded) and, for band i, the
// offsets and row counts in target and source. Every band of a banded
// target keeps at least one target row; the bands cover the whole target
// and source.
struct STRETCH_BAND {
    LONG targetTop; // rows from the target's top
    LONG targetRows;
    LONG sourceTop;
    LONG sourceRows;
};
LONG GetStretchBandCount(LONG width, LONG height);
STRETCH_BAND GetStretchBand(LONG height, LONG sourceHeight, LONG bandCount, LONG band);

// The banded stretched blit of DrvStretchBltROP: the result of the last
// band's EngStretchBltROP.
BOOL StretchBltRopInBands(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo, DWORD rop4);
