// Pictures of the pages and dialogs: picture boxes (resource bitmaps placed
// beside a dialog control) and the preview pictures drawn from the current
// settings of a UI_CONTEXT (the status strip, the device picture with the
// trays in use, the output-page picture, and the preview frame).
#pragma once

#include <w32/windows.h>

struct UI_CONTEXT;

// ---------------------------------------------------------------------------
// Picture boxes

// One box, in its own moveable memory block.
struct PICTURE_BOX {
    HMODULE module;                // the resource library the bitmaps came from
    HWND owner;                    // the window the box draws on
    HWND anchor;                   // the placeholder control that gave the position
    LONG left, top, right, bottom; // owner client coordinates
    LONG drawOffsetX, drawOffsetY; // added to left and top at every draw
    HBITMAP image;                 // may be null (missing from the library)
    HBITMAP mask;                  // or null
    HBITMAP overlay;               // or null
    COLORREF overlayColor;
};

// A label of DrawBitmapWithTexts, in bitmap coordinates.
struct BITMAP_LABEL {
    LONG stringId;
    LONG length;
    LONG x;
    LONG y;
};
static_assert(sizeof(BITMAP_LABEL) == 16);

// Ids and offsets are taken as 16-bit unsigned values; id 0: no such
// bitmap. Null without an image id or without memory.
HGLOBAL CreatePictureBox(HMODULE module, HWND owner, HWND anchor, UINT imageId, UINT maskId, UINT overlayId,
                         COLORREF overlayColor, UINT xOffset, UINT yOffset);
// Draws the box on its owner window, cut to the clip rectangle when given.
void DrawPictureBox(HGLOBAL box, const RECT* clip);
// As DrawPictureBox on the caller's DC for a box the caller has locked, with
// a label of the resource library written into the image bitmap (where it
// stays).
void DrawPictureBoxWithText(PICTURE_BOX* box, HDC dc, const RECT* clip, UINT textId, int textLength,
                            int textX, int textY, const LOGFONTW* font);
// The image alone on the owner window, moved by the shift, with the raster
// operation.
void BlitPictureBox(HGLOBAL box, int xShift, int yShift, DWORD rop);
// The labels written into the bitmap (where they stay), then the bitmap
// AND-combined with the destination at (x, y).
void DrawBitmapWithTexts(HBITMAP bitmap, HDC dc, int count, const BITMAP_LABEL* labels, const LOGFONTW* font,
                         int y, int x, int unused1, int unused2);
// The label written into the mask (where it stays); the mask ANDed and the
// image XORed onto the destination at (x, y).
void DrawBitmapWithTextAndMask(HBITMAP mask, HBITMAP image, HDC dc, UINT textId, int textLength, int x, int y,
                               int textX, int textY, const LOGFONTW* font);
// A window's pictures, one for each row of `rows` (whose members anchor,
// image and mask name the placeholder control and the bitmaps), without
// overlay, into boxes[0..N-1].
template <class Row, int N>
void CreateAnchoredPictures(HMODULE module, HWND owner, const Row (&rows)[N], HGLOBAL* boxes) {
    for (int i = 0; i < N; ++i)
        boxes[i] = CreatePictureBox(module, owner, GetDlgItem(owner, rows[i].anchor), rows[i].image,
                                    rows[i].mask, 0, 0, 0, 0);
}
void FreePictureBox(HGLOBAL box);
// Frees each box of an array (null handles are skipped) and clears its handle.
void FreePictureBoxes(HGLOBAL* boxes, int count);
template <int N> void FreePictureBoxes(HGLOBAL (&boxes)[N]) {
    FreePictureBoxes(boxes, N);
}
// Writes a string of the resource library in black on white in the given
// background mode and alignment, clipped; the DC's four values come back.
void WriteResLabel(int unused, HDC dc, int x, int y, UINT stringId, int length, UINT align, int bkMode);
// A bitmap's width and height; 0 by 0 for a null bitmap or one GetObjectW
// does not describe.
SIZE BitmapSize(HBITMAP bitmap);

// ---------------------------------------------------------------------------
// Preview pictures

// Built for each status-strip paint.
struct STATUS_ICON_STATE {
    BYTE watermark;    // 0 none, 1 "first" order, 2 another order
    BYTE overlay;      // 1 to 4
    BYTE mediaType;    // 0 to 2, 3 no icon
    BYTE imageShift;   // 0 or 1
    BYTE chapter;      // 0 or 1
    BYTE centreFinish; // 0 none, 1 to 6
    BYTE slots[4];     // lower-row icon of each slot, 0 free
    RECT strip;
};

// Built for each output-page paint: eighteen bytes in this order.
struct PAGE_PREVIEW_STATE {
    BYTE rotated;
    BYTE zoomDirection; // 0 none, 1 enlarged, 2 reduced
    BYTE nupKind;       // 0 to 5, plus 8 for one per sheet
    BYTE duplex;
    BYTE stapleKind; // 0 to 5
    BYTE punchKind;  // 0 to 3
    BYTE punchHoles; // 2 to 4
    BYTE bindingMargin;
    BYTE marginMode;
    BYTE bindingPosition; // 0 to 4
    BYTE duplexEdge;      // 0 to 2
    BYTE duplexTurn;      // 3 or 4
    BYTE pageOrder;       // 0 to 6
    BYTE border;          // 0 to 2
    BYTE booklet;
    BYTE bookletValue;
    BYTE bookletSource; // 1 engine or POD booklet, 2 ordinary booklet
    BYTE onePerSheet;
};
static_assert(sizeof(PAGE_PREVIEW_STATE) == 18);

// Lower-row status icons.
enum : BYTE { kIconMediaType = 1, kIconImageShift = 2, kIconChapter = 3, kIconCentreFinish = 4 };

void DrawStatusIcons(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context, LPARAM unused);
void DrawDevicePicture(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context);
void DrawDeviceOptions(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context);
void DrawOutputPreview(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context, LPARAM unused);
void DrawPreviewFrame(const DRAWITEMSTRUCT* item);

void InvalidateStatusIcons(HWND dialog, int controlId, UI_CONTEXT* context);
void InvalidateOutputPageParts(HWND dialog, int controlId, UI_CONTEXT* context);
void InvalidateDevicePictureArea(HWND dialog, int controlId, UI_CONTEXT* context);
void InvalidatePreviewFrame(HWND dialog, int controlId, UI_CONTEXT* context);
// The device picture's parts and the output preview of a dialog that shows
// them side by side in two controls (the settings-library dialogs).
void InvalidateDevicePictureParts(HWND dialog, int controlId, UI_CONTEXT* context);
void InvalidateOutputPreview(HWND dialog, int controlId, UI_CONTEXT* context);
void InvalidateAllPreviews(HWND dialog, UI_CONTEXT* context);

// x and y are taken as 16-bit signed values.
void BlitBitmapById(HDC dc, int x, int y, UINT bitmapId, DWORD rop);
void BlitMaskedBitmapById(HDC dc, int x, int y, UINT maskId, UINT imageId);
void BlitCentredBitmapById(HDC dc, HDC memoryDc, POINT centre, UINT bitmapId, int andFlag);
int StatusIconSlotX(int icon, const STATUS_ICON_STATE* state);
void FitTextToRect(HDC dc, LPWSTR text, const RECT* rect);

// The states as a paint builds them (the status state also brings the slot
// list of the context up to date).
void BuildStatusIconState(UI_CONTEXT* context, STATUS_ICON_STATE* state);
void BuildPagePreviewState(const UI_CONTEXT* context, PAGE_PREVIEW_STATE* state);
