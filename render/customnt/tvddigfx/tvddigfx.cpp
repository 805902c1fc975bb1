// The front of the rendering library V586QBG3: its four exports, the DDI
// function table the graphics engine drives every job through, and the DDI
// functions that forward each call to the graphics layer. The library keeps
// no data between calls except the constant table; every job's state lives
// in its PDEV.
#include <w32/windows.h>

#include "render/customnt/tvddigfx/gfx_layer.h"

namespace {

// The DDI version this library is written for (Windows 2000).
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT4;

// The DHPDEV returned here is the handle the engine hands back in later calls for this device; a
// null one tells it that the device could not be set up.
DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns, ULONG cjCaps,
                     ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                     HANDLE hDriver) {
    return GfxEnablePDEV(pdm, pwszLogAddress, cPat, phsurfPatterns, cjCaps, pdevcaps, cjDevInfo, pdi, hdev,
                         pwszDeviceName, hDriver);
}

// Carries a running job over to a PDEV with new settings. When PDEV_RESET is set, DevStartDoc
// keeps the page count and document name, and with a count above zero it does not open the output
// a second time.
BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
    return GfxResetPDEV(dhpdevOld, dhpdevNew);
}

VOID DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    GfxCompletePDEV(dhpdev, hdev);
}

VOID DrvDisablePDEV(DHPDEV dhpdev) {
    GfxDisablePDEV(dhpdev);
}

HSURF DrvEnableSurface(DHPDEV dhpdev) {
    return GfxEnableSurface(dhpdev);
}

VOID DrvDisableSurface(DHPDEV dhpdev) {
    GfxDisableSurface(dhpdev);
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
    return GfxStartDoc(pso, pwszDocName, dwJobId);
}

// fl carries ED_ABORTDOC for a cancelled document; DevEndDoc then drops the staged form before it
// closes the output.
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
    return GfxEndDoc(pso, fl);
}

BOOL DrvStartPage(SURFOBJ* pso) {
    return GfxStartPage(pso);
}

// Ends a page that was drawn whole. A banded page ends in DrvNextBand instead, when no band is
// left.
BOOL DrvSendPage(SURFOBJ* pso) {
    return GfxSendPage(pso);
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* pptl) {
    return GfxStartBanding(pso, pptl);
}

// Sends the band just drawn and tells the engine where the next one starts; an origin of (-1, -1)
// ends the page. In DevNextBand a page 1000 rows high with bands of 400 goes out as rows 0-400,
// 400-800 and 800-1000. At a height of 800 the engine still draws a third band, from which no rows
// are sent.
BOOL DrvNextBand(SURFOBJ* pso, POINTL* pptl) {
    return GfxNextBand(pso, pptl);
}

ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
    return GfxEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

ULONG DrvDrawEscape(SURFOBJ* pso, ULONG iEsc, CLIPOBJ* pco, RECTL* prcl, ULONG cjIn, PVOID pvIn) {
    return GfxDrawEscape(pso, iEsc, pco, prcl, cjIn, pvIn);
}

// The source may be the device itself. It holds no bits to read back, so DevCopyBits then paints
// the destination white.
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
    return GfxCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

// rop4 holds two raster operations: the low byte applies where the mask is set, the high byte
// where it is clear. 0xAACC thus copies the source through the mask and leaves the other pixels
// alone.
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    return GfxBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

// iMode and pca are not binding on a raster page: DevStretchBlt stretches with HALFTONE whatever
// the mode, and puts a default adjustment in place of a null pca.
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
    return GfxStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         iMode);
}

// Stretched blits with a raster operation are not hooked through the device
// layer: the engine draws them, in bands of at most 400,000 target pixels.
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    return StretchBltRopInBands(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                pptlMask, iMode, pbo, rop4);
}

// Gradient fills are the engine's.
BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                     PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg,
                           ulMode);
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    return GfxStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
    return GfxFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

// The stroke and the fill have a brush each but share one brush origin.
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
    return GfxStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                flOptions);
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    return GfxTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    return GfxGetGlyphMode(dhpdev, pfo);
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
    return GfxRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch);
}

// On a raster page DitherToPattern turns the colour into one of 64 grey patterns: 0x808080 weighs
// to grey 128, and 128 / 4 picks pattern 32. Black and white get no pattern and return
// DCR_HALFTONE.
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul) {
    return GfxDitherColor(dhpdev, iMode, rgb, pul);
}

// Builds the index and the pointer from one name, so a row cannot pair a function with another's
// index. The cast hides the signature from the compiler, so each function must match its DDI
// prototype exactly.
#define DDI_ROW(name)                                                                                        \
    { INDEX_##name, reinterpret_cast<PFN>(name) }

// The function table, in this order.
const DRVFN kFunctionTable[] = {
    DDI_ROW(DrvEnablePDEV),    DDI_ROW(DrvResetPDEV),
    DDI_ROW(DrvCompletePDEV),  DDI_ROW(DrvDisablePDEV),
    DDI_ROW(DrvEnableSurface), DDI_ROW(DrvDisableSurface),
    DDI_ROW(DrvStartDoc),      DDI_ROW(DrvEndDoc),
    DDI_ROW(DrvStartPage),     DDI_ROW(DrvSendPage),
    DDI_ROW(DrvStartBanding),  DDI_ROW(DrvNextBand),
    DDI_ROW(DrvEscape),        DDI_ROW(DrvDrawEscape),
    DDI_ROW(DrvCopyBits),      DDI_ROW(DrvBitBlt),
    DDI_ROW(DrvStretchBlt),    DDI_ROW(DrvStretchBltROP),
    DDI_ROW(DrvGradientFill),  DDI_ROW(DrvStrokePath),
    DDI_ROW(DrvFillPath),      DDI_ROW(DrvStrokeAndFillPath),
    DDI_ROW(DrvTextOut),       DDI_ROW(DrvGetGlyphMode),
    DDI_ROW(DrvRealizeBrush),  DDI_ROW(DrvDitherColor),
};
#undef DDI_ROW
constexpr ULONG kFunctionCount = sizeof kFunctionTable / sizeof kFunctionTable[0];
// A row added or lost by accident stops the build here; change this number together with the
// table.
static_assert(kFunctionCount == 26);

// The smallest DRVENABLEDATA the engine may hand in: version, count, table.
constexpr ULONG kEnableDataSize = 12;
// Three fields of four bytes make 12, which holds only where pointers are four bytes wide, so a
// 64-bit build stops here.
static_assert(sizeof(DRVENABLEDATA) == kEnableDataSize);

} // namespace

// There is nothing to set up or release per process or thread, so each notification just succeeds.
W32API BOOL WINAPI DllEntryPoint(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

W32API BOOL WINAPI DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The size is reported before the buffer is tested, so a caller can pass a null buffer, read 4
    // from pcbNeeded and call again with enough room.
    if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(pBuffer) = 1;
    return TRUE;
}

W32API BOOL WINAPI DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    // The checks come before the first write to pded, so a refused call leaves the engine's record
    // untouched.
    if (iEngineVersion < ENGINE_VERSION_2000 || cj < kEnableDataSize || !pded) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    pded->iDriverVersion = kDriverVersion;
    pded->c = kFunctionCount;
    // The engine gets a pointer to the table, not a copy, so the table must stay in place while
    // the driver is enabled. The cast is there because the DDI field is not const, and the table
    // must not be written through it.
    pded->pdrvfn = const_cast<DRVFN*>(kFunctionTable);
    return TRUE;
}

W32API VOID WINAPI DrvDisableDriver(VOID) {
    GfxDisableDriver();
}
