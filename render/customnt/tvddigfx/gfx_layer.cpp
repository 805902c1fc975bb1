#include "render/customnt/tvddigfx/gfx_layer.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/customnt/tvddigfx/pdev_lifecycle.h"
#include "render/output/device_layer.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "render/pdl/tgcmn/tgcmnnt.h"

namespace {

constexpr char kSource[] = "customnt\\tvddigfx\\tvddigfx";

PDEV* AsPdev(DHPDEV dhpdev) {
    return reinterpret_cast<PDEV*>(dhpdev);
}

// The height in device pixels of a 10-point font at resolution dots per inch.
LONG TenPointHeight(LONG resolution) {
    return (resolution * 10 + 36) / 72;
}

LONG Magnitude(LONG v) {
    return v < 0 ? -v : v;
}

// count rows split into bandCount bands, the first (count mod bandCount)
// bands one row more: the offset and rows of band i.
void SplitRows(LONG count, LONG bandCount, LONG band, LONG* top, LONG* rows) {
    LONG base = count / bandCount, extra = count % bandCount;
    *rows = base + (band < extra ? 1 : 0);
    *top = band * base + (band < extra ? band : extra);
}

} // namespace

// ---------------------------------------------------------------------------
// Resource library of a PDEV.

OPTION_LIB GfxLoadResourceLibrary(HANDLE) {
    return OpenOptionLibrary();
}

void GfxFreeResourceLibrary(OPTION_LIB lib) {
    CloseOptionLibrary(lib);
}

// ---------------------------------------------------------------------------
// PDEV and surface.

BOOL GfxResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
    return DevResetPDEV(AsPdev(oldPdev), AsPdev(newPdev));
}

void GfxCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    DevCompletePDEV(AsPdev(dhpdev), hdev);
}

void GfxDisablePDEV(DHPDEV dhpdev) {
    DevDisablePDEV(AsPdev(dhpdev));
}

void GfxDisableSurface(DHPDEV dhpdev) {
    DevDisableSurface(AsPdev(dhpdev));
}

void GfxDisableDriver() {}

HSURF GfxEnableSurface(DHPDEV dhpdev) {
    PDEV* pdev = AsPdev(dhpdev);
    if (!_bValidatePDEV(pdev)) {
        DebugFailed(kSource, __LINE__, "_bValidatePDEV");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DRV_DEVMODE& dm = pdev->devmode;
    HDEV hdev = static_cast<HDEV>(pdev->engineDevice);
    if (dm.f1Plane1Bit_Check == 1 && dm.lpGraphicsMode == GRAPHICS_VECTOR) {
        DebugMessage(kSource, __LINE__, "\n\nEnter  DrvEnableSurface\n\n");
        LONG area[4];
        memcpy(area, dm.PaperPrintAreaDots, sizeof area);
        SIZEL size = {area[2] - area[0], area[3] - area[1]};
        // The surface has the logical page's orientation, as the GDIINFO
        // reports it, whatever the drawing mode.
        if (pdev->pageOrientation == 2) size = SIZEL{size.cy, size.cx};
        HSURF surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_1BPP);
        if (!surface) {
            DebugFailed(kSource, __LINE__, "EngCreateDeviceSurface");
            return nullptr;
        }
        pdev->surface = surface;
        EngAssociateSurface(surface, hdev, ENGINE_SURFACE_HOOKS);
        FLONG hooks = ENGINE_SURFACE_HOOKS;
        ULONG format = BMF_1BPP;
        PdlEnableSurface(pdev, &hooks, &format);
        return surface;
    }
    HSURF result = DevEnableSurface(pdev);
    HSURF surface = static_cast<HSURF>(pdev->surface);
    if (surface && !EngAssociateSurface(surface, hdev, ENGINE_SURFACE_HOOKS)) {
        OutputDebugStringW(u"EngAssociateSurface()エラー\n");
        if (SURFOBJ* so = EngLockSurface(surface)) {
            if (!EngAssociateSurface(so->hsurf, so->hdev, ENGINE_SURFACE_HOOKS))
                OutputDebugStringW(u"EngAssociateSurface()再トライエラー\n");
            EngUnlockSurface(so);
        }
    }
    return result;
}

void FillDevinfoFonts(const PDEV* pdev, DEVINFO* devinfo) {
    if (!pdev || !devinfo) return;
    const bool vector = pdev->devmode.lpGraphicsMode == GRAPHICS_VECTOR;
    const LONG height = TenPointHeight(pdev->devmode.PublicMirror.dmPrintQuality);

    LOGFONTW& font = devinfo->lfDefaultFont;
    memset(&font, 0, sizeof font);
    font.lfHeight = height;
    font.lfWidth = vector ? height / 2 : 0;
    font.lfWeight = vector ? FW_NORMAL : 0;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfOutPrecision = vector ? OUT_CHARACTER_PRECIS : 0;
    font.lfClipPrecision = vector ? CLIP_CHARACTER_PRECIS : 0;
    font.lfPitchAndFamily = FIXED_PITCH | FF_ROMAN;
    if (vector) {
        static constexpr WCHAR kFace[] = u"HG明朝L";
        memcpy(font.lfFaceName, kFace, sizeof kFace);
    }

    LOGFONTW& variable = devinfo->lfAnsiVarFont;
    memset(&variable, 0, sizeof variable);
    variable.lfHeight = height;
    variable.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;

    LOGFONTW& fixed = devinfo->lfAnsiFixFont;
    memset(&fixed, 0, sizeof fixed);
    fixed.lfHeight = height;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;

    devinfo->cFonts = 0;
}

// ---------------------------------------------------------------------------
// Forwarders.

BOOL GfxStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD) {
    return DevStartDoc(pso, documentName);
}
BOOL GfxEndDoc(SURFOBJ* pso, FLONG flags) {
    return DevEndDoc(pso, flags);
}
BOOL GfxStartPage(SURFOBJ* pso) {
    return DevStartPage(pso);
}
BOOL GfxSendPage(SURFOBJ* pso) {
    return DevSendPage(pso);
}
BOOL GfxStartBanding(SURFOBJ* pso, POINTL* origin) {
    return DevStartBanding(pso, origin);
}
BOOL GfxNextBand(SURFOBJ* pso, POINTL* origin) {
    return DevNextBand(pso, origin);
}
ULONG GfxDrawEscape(SURFOBJ* pso, ULONG escape, CLIPOBJ* pco, RECTL* rect, ULONG inSize, PVOID in) {
    return DevDrawEscape(pso, escape, pco, rect, inSize, in);
}
BOOL GfxCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
    return DevCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}
BOOL GfxBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    return DevBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
BOOL GfxStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode) {
    return DevStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                         mode);
}
BOOL GfxStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    return DevStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}
BOOL GfxFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options) {
    return DevFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, options);
}
BOOL GfxStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options) {
    return DevStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                options);
}
BOOL GfxTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    return DevTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}
ULONG GfxGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) {
    return DevGetGlyphMode(dhpdev, pfo);
}
BOOL GfxRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch) {
    return DevRealizeBrush(pbo, psoTarget, psoPattern, psoMask, pxlo, hatch);
}
ULONG GfxDitherColor(DHPDEV dhpdev, ULONG mode, ULONG rgb, ULONG* brushBits) {
    return DevDitherColor(dhpdev, mode, rgb, brushBits);
}

// ---------------------------------------------------------------------------
// Stretched blits with a raster operation.

LONG GetStretchBandCount(LONG width, LONG height) {
    if (width <= 0 || height <= 0) return 0;
    if (static_cast<long long>(width) * height <= STRETCH_BAND_PIXELS) return 0;
    // A target wider than the band limit gets bands of one row.
    LONG rows = STRETCH_BAND_PIXELS / width;
    if (rows < 1) rows = 1;
    return height / rows + (height % rows ? 1 : 0);
}

STRETCH_BAND GetStretchBand(LONG height, LONG sourceHeight, LONG bandCount, LONG band) {
    STRETCH_BAND b = {};
    SplitRows(height, bandCount, band, &b.targetTop, &b.targetRows);
    const LONG sign = sourceHeight < 0 ? -1 : 1;
    const LONG source = Magnitude(sourceHeight);
    LONG top, rows;
    if (source >= bandCount) {
        SplitRows(source, bandCount, band, &top, &rows);
    } else {
        // Fewer source rows than bands: each band takes the source rows its
        // target rows come from, at least one, so that no band is left empty.
        top = static_cast<LONG>(static_cast<long long>(source) * b.targetTop / height);
        long long end = static_cast<long long>(source) * (b.targetTop + b.targetRows);
        LONG bottom = static_cast<LONG>((end + height - 1) / height);
        if (bottom <= top && source > 0) bottom = top + 1;
        if (top >= source && source > 0) top = source - 1, bottom = source;
        rows = bottom - top;
    }
    b.sourceTop = sign * top;
    b.sourceRows = sign * rows;
    return b;
}

BOOL StretchBltRopInBands(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                          POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo, DWORD rop4) {
    LONG bands = 0;
    if (prclDest && prclSrc)
        bands = GetStretchBandCount(prclDest->right - prclDest->left, prclDest->bottom - prclDest->top);
    if (bands == 0)
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                                pptlMask, mode, pbo, rop4);
    const LONG height = prclDest->bottom - prclDest->top;
    const LONG sourceHeight = prclSrc->bottom - prclSrc->top;
    BOOL result = FALSE;
    for (LONG i = 0; i < bands; ++i) {
        STRETCH_BAND b = GetStretchBand(height, sourceHeight, bands, i);
        RECTL dest = {prclDest->left, prclDest->top + b.targetTop, prclDest->right,
                      prclDest->top + b.targetTop + b.targetRows};
        RECTL src = {prclSrc->left, prclSrc->top + b.sourceTop, prclSrc->right,
                     prclSrc->top + b.sourceTop + b.sourceRows};
        result = EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, &dest, &src, pptlMask,
                                  mode, pbo, rop4);
    }
    return result;
}
