// The page-language entry layer: the flat set of Pdl functions through which
// the device layer reaches the page-language writers. Each takes the PDEV (or
// a surface whose device handle is the PDEV) and either forwards to a writer
// body or does a small job itself: the document, page and reset steps of the
// JOB_STATE, the job header, the overlay-form macro, the watermark mode, the
// standard path escapes and the capabilities reported at PDEV enable. Every
// drawing entry runs the blank-page mark step before its body.
#pragma once

#include <w32/windows.h>

struct PDEV;

// 1 when pdev is not null and both signatures (offsets 0 and 6,456) hold
// PDEV_SIGNATURE, else 0.
int _bValidatePDEV(const PDEV* pdev);

// Document, page and job state.
void PdlStartDoc(PDEV* pdev, LPCWSTR documentName);
void PdlEndDoc(PDEV* pdev);
int PdlResetPDEV(PDEV* newPdev, PDEV* oldPdev); // 1
void PdlStartPage(PDEV* pdev, int parity, int creatingForm);
void PdlEndPage(PDEV* pdev);
// 1 when the page end about to run drops the page as blank, else 0.
int PdlIsPageBlank(PDEV* pdev);
void PdlResetClip(PDEV* pdev);
int PdlWriteJobHeader(PDEV* pdev, LPCWSTR documentName); // 1
void PdlDisableJobWrapper(PDEV* pdev);
void PdlBeginWatermark(PDEV* pdev, LONG value);
void PdlEndWatermark(PDEV* pdev);
void PdlNoOp(PDEV* pdev, const char* text, DWORD length);
DWORD PdlGetJobStateSize(); // 28,108
DWORD PdlGetEnvExtraSize(); // 1,199
ULONG PdlToneAdjust(PDEV* pdev, ULONG grayLevel);
ULONG PdlColorToGray(PDEV* pdev, ULONG color);
int PdlIsToneAdjusted(PDEV* pdev);

// Overlay macro (the form is macro number 1 in the printer).
void PdlBeginOverlayMacro(PDEV* pdev, const char* text, DWORD length, DWORD formFileSize);
void PdlEndOverlayMacro(PDEV* pdev);
void PdlRunOverlayMacro(PDEV* pdev, const char* text, DWORD length);

// Engine services.
// Adjusts the capabilities of a PDEV being enabled in vector mode. devmode is
// the caller's DEVMODE (read as this driver's only when its dmDriverExtra is
// 2,395); gdiinfo and devinfo are whole structures of the engine's sizes (or
// null). A default palette made here replaces the PDEV's, which is deleted.
// Returns 0 when the one-plane palette cannot be created, else 1.
int PdlAdjustDevInfo(PDEV* pdev, const DEVMODEW* devmode, GDIINFO* gdiinfo, DEVINFO* devinfo);
// Keeps the hook mask and format the device layer offers; 1.
int PdlEnableSurface(PDEV* pdev, FLONG* hooks, ULONG* format);
ULONG PdlDrawEscape(SURFOBJ* pso, ULONG escape, CLIPOBJ* pco, RECTL* rect, ULONG inSize, PVOID in); // 0
ULONG PdlGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);                                                 // 1
// DCR_HALFTONE (the engine halftones the colour) for one-plane 1-bit
// output, else DCR_SOLID; 0 with ERROR_INVALID_PARAMETER for an invalid PDEV.
ULONG CommonDitherColor(PDEV* pdev, ULONG mode, ULONG rgb, ULONG* out);
ULONG PdlDitherColor(PDEV* pdev, ULONG mode, ULONG rgb, ULONG* out);
BOOL PdlRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG hatch);
ULONG PdlStandardEscape(SURFOBJ* pso, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

// 1 when the one-plane 1-bit output applies to a DEVMODE: this driver's
// (dmDriverExtra 2,395), f1Plane1Bit_Check 1 and lpGraphicsMode 2.
int IsOnePlaneOutput(const DEVMODEW* devmode);

// Drawing entries: mark step, then the writer body, whose result is returned.
BOOL PdlBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4);
BOOL PdlCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
BOOL PdlStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG mode);
BOOL PdlTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL PdlStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL PdlFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG options);
BOOL PdlStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG options);

// Capability values the layer reports.
constexpr FLONG PDL_TEXT_CAPS = 0x19F7;
constexpr FLONG PDL_GRAPHICS_CAPS = 0x253D;
