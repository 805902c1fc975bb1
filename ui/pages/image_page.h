// The Image page (template 600): toner saving, printing in black, the
// halftoning method and dither pattern, the print density, the Windows dither
// and the graphics mode, with a sample picture rendered from the current
// settings.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Update-mask bits of the page (kMaskImagePage).
enum : DWORD {
    kImageTonerSave = 0x1,
    kImageHalftoning = 0x2,
    kImageDensity = 0x4,
    kImageGraphicsMode = 0x8,
    kImageSmoothing = 0x10,
    kImageRestore = 0x20,
    kImageResolution = 0x100,
    kImageTrackbar630 = 0x200,
    kImageEngineToner = 0x400,
    kImagePrintBlack = 0x800,
    kImageBlackScope = 0x1000,
    kImageWindowsDither = 0x2000,
    kImageControls642 = 0x4000,
    kImageKeylessList = 0x8000,
    kImageControl647 = 0x10000,
    kImageView = 0x20000,
    kImageAll = 0x3FF1F,
};

// The page's refresh: the controls of every set bit brought up to date from
// the settings, each bit cleared. Nothing without a window or its block.
void RefreshImagePage(HWND page, UI_CONTEXT* context);
// The sample picture drawn again from the current settings.
void DrawImageSample(HWND page);
