// The Watermark page (template 500): watermark printing on or off, the
// watermark chosen from the list of the setting blocks, the editor of that
// list, overwrite or transparent, first page only, and a preview of the
// chosen watermark on the paper.
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// Update-mask bits of the page (kMaskWatermarkPage).
enum : DWORD {
    kWatermarkUseBit = 0x01,
    kWatermarkListBit = 0x02,
    kWatermarkModeBits = 0x04,
    kWatermarkFirstPageBit = 0x08,
    kWatermarkViewBits = 0x20,
    kWatermarkAllBits = 0x2F,
};

struct WATERMARK_PAGE_BLOCK;

// The controls of every pending bit brought up to date; nothing without the
// page's block, its context or the context's watermark list.
void RefreshWatermarkPage(HWND page, UI_CONTEXT* context);
// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved.
int ApplyWatermarkPage(UI_CONTEXT* context, HWND page);
// The preview, drawn on WM_PAINT.
void PaintWatermarkPreview(HWND page);
// The mode picture: off, on and overwrite, on and transparent.
void DrawWatermarkModePicture(WATERMARK_PAGE_BLOCK* block);
