// The PDEV's life: the job DEVMODE prepared from the caller's, the PDEV built
// from it with the GDIINFO and DEVINFO the engine receives, the reset in the
// middle of a job, the drawing surface for raster or vector mode, and the
// teardown. Every allocation of a PDEV comes from its own block pool and goes
// with it.
#pragma once

#include <w32/windows.h>

#include "settings/drv_devmode.h"

struct PDEV;

// Hook masks of the surfaces.
constexpr FLONG RASTER_SURFACE_HOOKS = 0x40B;  // bit-block, stretch, text, copy bits
constexpr FLONG VECTOR_SURFACE_HOOKS = 0x4EB;  // the same and stroke, fill, stroke and fill
constexpr FLONG ENGINE_SURFACE_HOOKS = 0x24EB; // the vector set and stretch with ROP
// A raster band holds at most this many bytes of bitmap.
constexpr DWORD RASTER_BAND_BYTES = 0x850000;

// Graphics capabilities reported in the DEVINFO.
constexpr FLONG CAPS_RASTER_MONO = 0x80253F;
constexpr FLONG CAPS_RASTER_COLOR = 0x211F;
constexpr FLONG CAPS_VECTOR = 0xA11F;
constexpr FLONG GDI_TEXT_CAPS = 0x1817;

// 1 when pdev is not null and both signatures hold PDEV_SIGNATURE, else 0.
int IsValidPdev(const PDEV* pdev);

// Builds the PDEV from a prepared job DEVMODE (its dmSize + dmDriverExtra
// bytes are taken) and the arguments of DrvEnablePDEV. Fills at most cjCaps
// bytes of the caller's GDIINFO and cjDevInfo bytes of its DEVINFO. Null on
// failure, with everything allocated freed.
PDEV* DevEnablePDEV(const DRV_DEVMODE* prepared, DEVMODEW* callerDevmode, LPWSTR logAddress,
                    ULONG patternCount, HSURF* patterns, ULONG cjCaps, ULONG* gdiinfo, ULONG cjDevInfo,
                    DEVINFO* devinfo, HDEV hdev, LPWSTR deviceName, HANDLE printer);
BOOL DevResetPDEV(PDEV* oldPdev, PDEV* newPdev);
void DevCompletePDEV(PDEV* pdev, HDEV hdev);
HSURF DevEnableSurface(PDEV* pdev);
void DevDisableSurface(PDEV* pdev);
void DevDisablePDEV(PDEV* pdev);

// The halftone pattern-size code for the smaller of the two resolutions:
// 15 from 2,400, 13 from 1,800, 11 from 1,200, 9 from 900, 7 from 400, 5 from
// 180, else 3; 2 less when flag is set.
ULONG GetHalftonePatternSize(ULONG xResolution, ULONG yResolution, int flag);

// The GDIINFO and DEVINFO of a PDEV whose job DEVMODE is in place (whole
// structures; the caller copies what the engine's sizes allow). FillDevInfo
// deletes a palette left from an earlier fill and keeps the new one in the
// PDEV; 0 when it cannot be created.
void FillGdiInfo(const PDEV* pdev, GDIINFO* gdiinfo);
int FillDevInfo(PDEV* pdev, DEVINFO* devinfo);
