/*
 * Answers the device layer's calls into the page-language layer, passing most of them on to
 * writers and doing small jobs on the spot. Document start, PDEV reset and page start share the
 * fontListSent flag of the job state, which makes the font substitutions come out once per
 * document. The overlay macro is a bracket: begin opens the stream text, the form data follows,
 * end closes it, and run calls it by number. Capabilities and dithering both ask IsOnePlaneOutput.
 * The clip-to-path escape works on the same clip state as the clip reset.
 */
#include "render/pdl/tgcmn/tgcmnnt.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/output_links.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/streamnt.h"

namespace {

constexpr char kSource[] = "pdl\\tgcmn\\tgcmnnt";
// Failures in the standard escapes are logged under this second name, apart from the PDEV check of
// the dither entry.
constexpr char kEscapeSource[] = "pdl\\tgcmn\\tgientnt";

// The overlay form is macro number 1 of the printer.
constexpr int kOverlayMacro = 1;

// Escape codes of the standard path escapes and their clip-to-path modes.
constexpr ULONG kBeginPath = 4096;
// The one path escape that reads its input: the first WORD there picks one of the three modes
// below.
constexpr ULONG kClipToPath = 4097;
constexpr ULONG kEndPath = 4098;
constexpr WORD kClipSave = 0;
constexpr WORD kClipRestore = 1;
constexpr WORD kClipInclusive = 2;
// The printer's path and clip number that a clip-to-path defines.
constexpr LONG kClipPathNumber = 3;
// The answer to a query for SETCOPYCOUNT.
constexpr ULONG kCopyCountSupported = 999;

// Copies the bytes instead of casting the pointer, since an escape buffer need not be aligned for
// a WORD. The caller checks first that at least two bytes are there.
WORD FirstWord(const void* in) {
    WORD w;
    memcpy(&w, in, sizeof w);
    return w;
}

} // namespace

// Null is tested before either signature is read. Both signatures must match, so a block damaged
// at either place is rejected.
int _bValidatePDEV(const PDEV* pdev) {
    return pdev && pdev->signature == PDEV_SIGNATURE && pdev->signature2 == PDEV_SIGNATURE ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Document, page and job state.

void PdlStartDoc(PDEV* pdev, LPCWSTR) {
    // Cleared so that the first page of this document writes the font substitutions.
    GetJobState(pdev)->fontListSent = 0;
    ResetCommandCache(pdev);
    InitJobState(pdev);
}

void PdlEndDoc(PDEV* pdev) {
    ClearPathCache(pdev);
    ClearClipCache(pdev);
    FreePatternBrushCache(pdev);
    TeardownJobState(pdev);
}

int PdlResetPDEV(PDEV* newPdev, PDEV* oldPdev) {
    // Carried over so that a reset in the middle of a document does not write the substitutions a
    // second time, while a reset before the first page still leaves them to be written.
    GetJobState(newPdev)->fontListSent = GetJobState(oldPdev)->fontListSent;
    ClearPathCache(oldPdev);
    ClearClipCache(oldPdev);
    ResetCommandCache(newPdev);
    CopyJobState(newPdev, oldPdev);
    return 1;
}

void PdlStartPage(PDEV* pdev, int, int) {
    JOB_STATE* job = GetJobState(pdev);
    // Taken on the first page after a document start and skipped afterwards through the flag. It
    // precedes BeginJobPage, so the substitutions stand ahead of whatever that writes for the
    // page.
    if (job->fontListSent == 0) {
        WriteFontSubstitutions(pdev);
        job->fontListSent = 1;
    }
    BeginJobPage(pdev);
}

void PdlEndPage(PDEV* pdev) {
    EndJobPage(pdev);
}

int PdlIsPageBlank(PDEV* pdev) {
    return IsBlankPageDropped(pdev) ? 1 : 0;
}

namespace {
// The page-language layer's hook after the clip reset: nothing to do.
void ResetClipHook(PDEV*) {}
} // namespace

void PdlResetClip(PDEV* pdev) {
    WriteClipState(pdev, 0);
    ResetClipHook(pdev);
}

int PdlWriteJobHeader(PDEV* pdev, LPCWSTR documentName) {
    EnsureJobHeader(pdev, documentName);
    return 1;
}

void PdlDisableJobWrapper(PDEV* pdev) {
    SetJobWrapperOff(pdev);
}

void PdlBeginWatermark(PDEV* pdev, LONG value) {
    SetWatermarkMode(pdev, value);
}

void PdlEndWatermark(PDEV* pdev) {
    ClearWatermarkMode(pdev);
}

void PdlNoOp(PDEV*, const char*, DWORD) {}

DWORD PdlGetJobStateSize() {
    return GetJobStateSize();
}

DWORD PdlGetEnvExtraSize() {
    return GetEnvExtraSize();
}

ULONG PdlToneAdjust(PDEV* pdev, ULONG grayLevel) {
    return MapGrayLevel(pdev, grayLevel);
}

ULONG PdlColorToGray(PDEV* pdev, ULONG color) {
    return ColorToGray(pdev, color);
}

int PdlIsToneAdjusted(PDEV* pdev) {
    return IsGrayMappingActive(pdev);
}

// ---------------------------------------------------------------------------
// Overlay macro.

void PdlBeginOverlayMacro(PDEV* pdev, const char*, DWORD, DWORD formFileSize) {
    BYTE order = pdev->devmode.OverlayOrder_Check;
    // Values other than 0 and 1 leave out the mct command, and the macro definition follows
    // directly.
    if (order == 0 || order == 1) StreamPrintf(pdev, "mct %d;\n", static_cast<int>(order));
    // Opens a block that PdlEndOverlayMacro must close; the form's bytes go in between. A form of
    // 5000 bytes gives "mcr 1 5000 <!".
    StreamPrintf(pdev, "mcr %d %d <!", kOverlayMacro, static_cast<LONG>(formFileSize));
}

void PdlEndOverlayMacro(PDEV* pdev) {
    StreamPrintf(pdev, "!>;\n");
}

void PdlRunOverlayMacro(PDEV* pdev, const char*, DWORD) {
    StreamPrintf(pdev, "mcx %d;\n", kOverlayMacro);
}

// ---------------------------------------------------------------------------
// Engine services.

int IsOnePlaneOutput(const DEVMODEW* devmode) {
    // The size test comes before the cast: the fields read below lie in the driver's private part,
    // which a DEVMODE of another size may not have.
    if (!devmode || devmode->dmDriverExtra != DRV_DRIVER_EXTRA) return 0;
    const DRV_DEVMODE* dm = reinterpret_cast<const DRV_DEVMODE*>(devmode);
    return dm->f1Plane1Bit_Check == 1 && dm->lpGraphicsMode == 2 ? 1 : 0;
}

int PdlAdjustDevInfo(PDEV* pdev, const DEVMODEW* devmode, GDIINFO* gdiinfo, DEVINFO* devinfo) {
    const bool onePlane = IsOnePlaneOutput(devmode) != 0;
    if (gdiinfo) {
        gdiinfo->ulTechnology = DT_RASPRINTER;
        gdiinfo->flTextCaps = PDL_TEXT_CAPS;
        gdiinfo->cPlanes = 1;
        if (onePlane) {
            gdiinfo->cBitsPixel = 1;
            gdiinfo->ulNumColors = 2;
            gdiinfo->ciDevice.RedGamma = 0;
            gdiinfo->ciDevice.GreenGamma = 0;
            gdiinfo->ciDevice.BlueGamma = 0;
            gdiinfo->ulHTPatternSize = 7; // 8 x 8, modified
        } else {
            gdiinfo->cBitsPixel = 24;
            gdiinfo->ulNumColors = 8;
        }
    }
    if (devinfo) {
        devinfo->flGraphicsCaps = PDL_GRAPHICS_CAPS;
        if (onePlane) {
            devinfo->iDitherFormat = BMF_1BPP;
            devinfo->cxDither = 8;
            devinfo->cyDither = 8;
            // The old handle is released before its field is overwritten, or it would be lost.
            if (pdev->palette) EngDeletePalette(static_cast<HPALETTE>(pdev->palette));
            ULONG colors[2] = {0x000000, 0xFFFFFF};
            HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
            // Stored even when creation failed, so the PDEV then holds null and not the handle
            // deleted above.
            pdev->palette = palette;
            devinfo->hpalDefault = palette;
            if (!palette) return 0;
        }
    }
    return 1;
}

int PdlEnableSurface(PDEV*, FLONG*, ULONG*) {
    // CommonEnableSurface: the offered hook mask and format are kept as given.
    return 1;
}

ULONG PdlDrawEscape(SURFOBJ*, ULONG, CLIPOBJ*, RECTL*, ULONG, PVOID) {
    // CommonDrawEscape: no draw escape is supported.
    return 0;
}

ULONG PdlGetGlyphMode(DHPDEV, FONTOBJ*) {
    // CommonGetGlyphMode: glyph bitmaps.
    return 1;
}

ULONG CommonDitherColor(PDEV* pdev, ULONG, ULONG, ULONG*) {
    // The mode, colour and output pointer are ignored and nothing is written through the pointer.
    // DCR_SOLID is itself 0, so the last error alone tells a rejected PDEV from the solid answer.
    if (!_bValidatePDEV(pdev)) {
        DebugFailed(kSource, __LINE__, "_bValidatePDEV");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return IsOnePlaneOutput(&pdev->devmode.dmPublic) ? DCR_HALFTONE : DCR_SOLID;
}

ULONG PdlDitherColor(PDEV* pdev, ULONG mode, ULONG rgb, ULONG* out) {
    return CommonDitherColor(pdev, mode, rgb, out);
}

BOOL PdlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch) {
    return RealizeBrushBody(pbo, psoTarget, psoPattern, psoMask, pxlo, hatch);
}

ULONG PdlStandardEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG, PVOID) {
    // A support query is answered before the surface is looked at, so it needs no valid PDEV.
    if (escape == QUERYESCSUPPORT) {
        if (!in || inSize < sizeof(WORD)) return 0;
        WORD queried = FirstWord(in);
        if (queried == SETCOPYCOUNT) return kCopyCountSupported;
        return IsPathEscape(queried) ? 1 : 0;
    }
    if (escape != kBeginPath && escape != kClipToPath && escape != kEndPath) return 0;
    PDEV* pdev = PdevOf(pso);
    if (!_bValidatePDEV(pdev)) {
        DebugFailed(kEscapeSource, __LINE__, "_bValidatePDEV");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Begin and end of a path write nothing here; a valid PDEV is enough for success.
    if (escape != kClipToPath) return 1;
    if (!in || inSize < sizeof(WORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    COMMAND_STATE_CACHE& state = GetJobState(pdev)->commandState;
    switch (FirstWord(in)) {
    case kClipSave:
        state.clipPathDefined = 1;
        return 1;
    case kClipRestore:
        state.clipPathDefined = 0;
        WriteClipState(pdev, 0);
        return 1;
    case kClipInclusive:
        // Writes "cpp 3 3 e;" first, since the clip state set next refers to path 3, and "phd 3;"
        // after it.
        StreamPrintf(pdev, "cpp %d %d e;\n", kClipPathNumber, kClipPathNumber);
        WriteClipState(pdev, kClipPathNumber);
        StreamPrintf(pdev, "phd %d;\n", kClipPathNumber);
        // Path 3 was changed by direct stream commands, so the path cache is emptied before the
        // next drawing.
        ClearPathCache(pdev);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Drawing entries.

BOOL PdlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
    // The mark step gets the same arguments as the body and its outcome is not looked at, so it
    // cannot stop the drawing. The six entries below follow the same two steps.
    MarkBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    return BitBltBody(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL PdlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
    MarkCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    return CopyBitsBody(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL PdlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode) {
    MarkStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode);
    return StretchBltBody(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                          mode);
}

BOOL PdlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    MarkTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    return TextOutBody(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL PdlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    MarkStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    return StrokePathBody(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL PdlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options) {
    MarkFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, options);
    return FillPathBody(pso, ppo, pco, pbo, pptlBrushOrg, mix, options);
}

BOOL PdlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options) {
    MarkStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, options);
    return StrokeAndFillPathBody(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                 options);
}
