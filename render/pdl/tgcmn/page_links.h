// The routines of neighbouring writers that the page commands, the page
// set-up and the binding shift call: the clip and raster-operation writer,
// the brush and pen writer, the drawing-scale save record, the path cache,
// and the sheet plan with its captured content. Each is defined by the
// writer that owns it.
#pragma once

#include <w32/windows.h>

struct PDEV;
struct SHEET_ITEM;

// Clip and raster operations (UpdateClip, WriteRop2, ForgetClipCache) and
// the path cache (ForgetPathCache).
#include "render/pdl/tgcmn/tvpdlnt/tvclip.h"
#include "render/pdl/tgcmn/tvpdlnt/tvpath.h"

// Brushes and pens.
BOOL SelectCosmeticPen(PDEV* pdev, BRUSHOBJ* brush, LINEATTRS* lineAttributes);
int WriteMonoPatternBrush(PDEV* pdev, const BYTE* pattern);

// Drawing-scale save record (12 bytes: scale in 1/10,000, x and y offset).
struct SCALE_RECORD {
    LONG scale;
    LONG xOffset;
    LONG yOffset;
};
SCALE_RECORD* NewScaleRecord(LONG xOffset, LONG yOffset, LONG percent);
SCALE_RECORD* SwapScaleRecord(PDEV* pdev, SCALE_RECORD* record);

// Sheet plan and captured content.
int IsSheetPlanInUse(PDEV* pdev);
int CollectSheetItems(PDEV* pdev, LONG page, SHEET_ITEM* items);
int GetPlanPaper(PDEV* pdev, SHORT* paper);
int GetPlanTray(PDEV* pdev, SHORT* tray);
int GetPlanSideOfPage(PDEV* pdev, int* side, int* binding);
// Sides and binding of the first plan row that holds the document page; 1
// when the plan is in use and built and the page is not above its page
// count, else 0 (outputs untouched).
int GetPlanDuplexOfPage(PDEV* pdev, LONG page, int* sides, int* binding);
int HasCapturedContent(PDEV* pdev, SHORT key);
int ReplayCapturedContent(PDEV* pdev, int which, SHORT key);
