// The Setup page (template 100): its block, its update mask, the refresh that
// rewrites the marked controls from the UI_CONTEXT, the option combos it
// refills, its pictures and owner-drawn layout items, and its edits.
#pragma once

#include <w32/windows.h>

#include <cstring>

#include "settings/option_lists.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/pages.h"

struct UI_CONTEXT;

// Controls of template 100 the page's code names.
enum : WORD {
    kSetupCopies = 103,
    kSetupCopiesSpin = 104,
    kSetupPortrait = 106,
    kSetupLandscape = 107,
    kSetupOrientationFrame = 108,
    kSetupDocumentSize = 111,
    kSetupOutputPaper = 114,
    kSetupZoomLabel = 115,
    kSetupZoom = 116,
    kSetupZoomSpin = 117,
    kSetupPercent = 118,
    kSetupPaperTray = 120,
    kSetupMediaType = 122,
    kSetupLayoutSwitch = 123, // not in the template
    kSetupNup = 124,
    kSetupLayout = 125,
    kSetupOrder = 127,
    kSetupBorder = 129,
    kSetupStaple = 130,
    kSetupStaplePosition = 131,
    kSetupDuplex = 132,
    kSetupDuplexBinding = 133,
    kSetupBooklet2 = 134,
    kSetupBooklet2List = 135,
    kSetupPunch = 136,     // not in the template
    kSetupPunchList = 137, // not in the template
    kSetupOutputTray = 139,
    kSetupOutputOrder = 141, // not in the template
    kSetupSort = 142,
    kSetupGroup = 143,
    kSetupConfidential = 144,
    kSetupUserSettings = 145,
    kSetupSortFrame = 146,
    kSetupGroupFrame = 147,
    kSetupRestoreDefaults = 151,
    kSetupDeferredNotice = 154,
    kSetupBindMargin = 155,
    kSetupBindPosition = 156,
    kSetupBlankPages = 157,
    kSetupBlankFrame = 158,
    kSetupBooklet1 = 159,
    kSetupBooklet1List = 160,
    kSetupCentreFinish = 161,     // not in the template
    kSetupCentreFinishList = 162, // not in the template
    kSetupPaperView = 163,
    kSetupDeviceView = 164,
    kSetupPreview = 166,
    kSetupStatusStrip = 167,
    kSetupSettingsButton = 170,
    kSetupOutputMethod = 172, // not in the template
    kSetupConfidentialFrame = 2362,
};

// The page's update mask (UI_CONTEXT::UpdateMask[kMaskSetupPage]): a bit per
// group of controls that the next refresh rewrites.
enum : DWORD {
    kSetupMaskCopies = 0x1,
    kSetupMaskOrientation = 0x2,
    kSetupMaskDocumentSize = 0x4,
    kSetupMaskOutputPaper = 0x8,
    kSetupMaskZoom = 0x10,
    kSetupMaskPaperTray = 0x20,
    kSetupMaskLayoutSwitch = 0x40,
    kSetupMaskLayout = 0x100,
    kSetupMaskStaple = 0x400,
    kSetupMaskDuplex = 0x800,
    kSetupMaskOutputTray = 0x1000,
    kSetupMaskSort = 0x2000,
    kSetupMaskGroup = 0x4000,
    kSetupMaskConfidential = 0x8000,
    kSetupMaskBorder = 0x10000,
    kSetupMaskOrder = 0x20000,
    kSetupMaskMediaType = 0x100000,
    kSetupMaskNup = 0x200000,
    kSetupMaskBooklet2 = 0x400000,
    kSetupMaskPunch = 0x800000,
    kSetupMaskOutputOrder = 0x1000000,
    kSetupMaskBlankPages = 0x2000000,
    kSetupMaskBindMargin = 0x4000000,
    kSetupMaskBooklet1 = 0x8000000,
    kSetupMaskCentreFinish = 0x10000000,
    kSetupMaskView = 0x40000000,
    kSetupMaskOutputMethod = 0x80000000,
    kSetupMaskAll = kSetupMaskCopies | kSetupMaskOrientation | kSetupMaskDocumentSize |
                    kSetupMaskOutputPaper | kSetupMaskZoom | kSetupMaskPaperTray | kSetupMaskLayoutSwitch |
                    kSetupMaskLayout | kSetupMaskStaple | kSetupMaskDuplex | kSetupMaskOutputTray |
                    kSetupMaskSort | kSetupMaskGroup | kSetupMaskConfidential | kSetupMaskBorder |
                    kSetupMaskOrder | kSetupMaskMediaType | kSetupMaskNup | kSetupMaskBooklet2 |
                    kSetupMaskPunch | kSetupMaskOutputOrder | kSetupMaskBlankPages | kSetupMaskBindMargin |
                    kSetupMaskBooklet1 | kSetupMaskCentreFinish | kSetupMaskView | kSetupMaskOutputMethod,
};

// Picture boxes and bitmaps of the page.
constexpr int kSetupPictureCount = 11;
constexpr int kSetupBitmapCount = 36;

// The page's block (its DIALOG_BLOCK): from WM_INITDIALOG to WM_DESTROY.
struct SETUP_PAGE_BLOCK {
    UI_CONTEXT* context; // the sheet's; the copy while the user paper sizes dialog is open
    HGLOBAL pictures[kSetupPictureCount];
    HBITMAP bitmaps[kSetupBitmapCount];
    RECT eraseRect; // a picture frame being erased
    HBRUSH eraseBrush;
    LONG zoomCheckResult; // last CheckZoomRange: 0 in range, 1 out of range
    LONG suppressZoomWarning;
    WNDPROC copiesEditProc; // the edits' own procedures
    WNDPROC zoomEditProc;
};

// The page's block; null for a window that is no Setup page.
inline SETUP_PAGE_BLOCK* GetSetupPageBlock(HWND page) {
    return static_cast<SETUP_PAGE_BLOCK*>(GetPageBlock(page, kSetupPageTemplate));
}

// Page procedure and its workers.
INT_PTR SetupPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void InitSetupPage(HWND page, UI_CONTEXT* context);
SETUP_PAGE_BLOCK* CreateSetupPageBlock(HWND page, UI_CONTEXT* context);
void FreeSetupPageBlock(HWND page);
// The page's share of the sheet's apply: 1, or 0 when the setting blocks
// could not be saved.
int ApplySetupPage(UI_CONTEXT* context, HWND page);
// The zoom label, edit, spin and percent sign are the user's only while the
// zoom is on and no layout or automatic reduction fixes it.
void ApplyZoomControlsRule(HWND page, UI_CONTEXT* context);

// The copies and zoom edits.
LRESULT CALLBACK CopiesEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ZoomEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
// ValidateCopies (ui/constraints/engine_services.h) and:
void ValidateZoom(HWND page, int fixZero);
LONG CheckZoomRange(HWND page, SETUP_PAGE_BLOCK* block);

// Marking and refresh.
LONG SetupPageMarkChanged(HWND page, WORD control, SHORT value);
void RefreshSetupPage(HWND page, UI_CONTEXT* context);
void FillOriginalSizeCombo(HWND page);
void FillOutputSizeCombo(HWND page);
void FillOrderCombo(HWND page);
// The other option combos of the page by control id (120, 122, 125, 129,
// 131, 133, 135, 137, 139, 141, 156, 160, 162, 172).
void FillSetupOptionCombo(HWND page, WORD control);
// The values of the page's lists as its refresh settles them, without a
// window: each list filled as the page fills its combo, in the page's order,
// a value that the combo does not offer replaced as the page replaces it
// (the copies and zoom clamped to their ranges as well).
void SettleSetupLists(UI_CONTEXT* context);

// Pictures and owner-drawn items.
enum : DWORD {
    kSetupPictureOrientation = 0x1,
    kSetupPictureSort = 0x8,
    kSetupPictureGroup = 0x10,
    kSetupPictureBlankPages = 0x20,
    kSetupPicturesAll = 0x39,
};
void CreateSetupPictures(HWND page, SETUP_PAGE_BLOCK* block);
void DrawSetupPictures(HWND page, SETUP_PAGE_BLOCK* block, DWORD flags);
void FreeSetupPictures(SETUP_PAGE_BLOCK* block);
void DrawLayoutComboItem(HWND page, const DRAWITEMSTRUCT* item);
// The image and mask of an item of combo 125, 127 or 172 (null when none).
HBITMAP GetLayoutItemImage(const SETUP_PAGE_BLOCK* block, WORD control, SHORT value, HBITMAP* mask);
