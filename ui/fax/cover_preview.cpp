// The cover-sheet preview of dialogs 1237 and 1236: the page fitted into a
// placeholder control, drawn by the cover-sheet renderer with the window as
// its device, and the image corner placed with the mouse.
#include <w32/comctl_views.h>

#include <initializer_list>

#include "settings/driver_services.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/cover_sheet.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>

namespace {

// Fits an A4 page into a placeholder control, paints the cover sheet on it and lets the mouse
// place the image corner. FitCoverPreviewPage sets the geometry in COVER_PREVIEW, which the
// painting and mouse functions then rely on. The corner lives twice: as pixels from the page
// corner in the preview, and as ten-thousandths of the page in the cover-sheet record.
// CoverImagePixelsFromBlock and PlaceCoverImage convert between the two, so a change to one form
// must be carried to the other. A paint builds a temporary render state from the settings and the
// preview, and frees it at the end.
constexpr LONG kPreviewSpan = 30000; // the square stands for 300 mm
constexpr LONG kA4Short = 21000;
constexpr LONG kA4Long = 29700;
constexpr DWORD kPreviewMargin = 400; // 4 mm on every side
constexpr COLORREF kShadow = 0x646464;
constexpr COLORREF kCrosshair = 0x808080;

// The render state's destinations as the cover-sheet settings choose them;
// the list (null when none) is the caller's to free.
bool FillPreviewDestinations(UI_CONTEXT* c, FAX_COVER_RENDER_STATE* state, FAX_DESTINATION_LIST** list) {
    *list = nullptr;
    state->first = 0;
    state->end = 1;
    const SHORT personal = c->FaxCover_ReceivePersonal.current;
    // Without destinations on the sheet, or with the personal setting at 2, the range stays 0 to 1
    // and no list is made.
    if (c->FaxCover_ReceiveSetup.current == 0 || personal == 2) return true;
    const LONG count = RecipientCount(c);
    // The range end follows the setting and not the number of recipients, which goes separately
    // into destinationCount.
    state->end = personal == 0 ? kMaxFaxDestinations : 1;
    if (count == 0) return true;
    auto* rows = static_cast<FAX_DESTINATION_LIST*>(AllocLockedBlock(sizeof(FAX_DESTINATION_LIST)));
    if (rows == nullptr) return false;
    rows->count = DWORD(count);
    for (LONG i = 0; i < count; ++i)
        ReadRecipient(c, i, &rows->rows[i]);
    state->destinations = rows->rows;
    state->destinationCount = rows->count;
    *list = rows;
    return true;
}

// Callers pass hundredths of a millimetre times 1000, so the division by 254 gives ten-thousandths
// of an inch. For 4 mm, 400000 becomes 1575, which at r = 96 rounds to 15 pixels.
LONG Scaled(LONGLONG hundredthsMm, LONGLONG r) {
    return LONG(((hundredthsMm + 127) / 254 * r + 5000) / 10000);
}

} // namespace

void PlaceCoverPreviewPage(COVER_PREVIEW* p, UI_CONTEXT* context) {
    // The page lies on its side only when the orientation is 2 and the A4 portrait setting is not
    // 1; a missing orientation setting counts as upright.
    const bool upright = context->FaxCover_A4PFix.current == 1 || context->lpOrientation == nullptr ||
                         context->lpOrientation->current != 2;
    p->pageWidth = upright ? kA4Short : kA4Long;
    p->pageHeight = upright ? kA4Long : kA4Short;
    // Each margin is the half side less the page's share of it. With a half side of 100, an
    // upright page has 21000 * 1000 / 30000 = 700, so 70 pixels and dx = 30; its height gives 99
    // and dy = 1, a page of 140 by 198 pixels.
    const LONG dx = p->halfWidth - (p->pageWidth * 1000 / kPreviewSpan) * p->halfWidth / 1000;
    const LONG dy = p->halfHeight - (p->pageHeight * 1000 / kPreviewSpan) * p->halfHeight / 1000;
    p->page = {p->square.left + dx, p->square.top + dy, p->square.right - dx, p->square.bottom - dy};
    p->pageWidthPx = p->page.right - p->page.left;
    p->pageHeightPx = p->page.bottom - p->page.top;
    p->inner = {p->page.left + 1, p->page.top + 1, p->page.right - 1, p->page.bottom - 1};
}

void FitCoverPreviewPage(HWND dialog, int placeholder, COVER_PREVIEW* p, UI_CONTEXT* context) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, placeholder), &r);
    RectScreenToClient(dialog, &r);
    SquareAboutCentre(&r);
    p->square = r;
    p->halfWidth = (r.right - r.left) / 2;
    p->halfHeight = (r.bottom - r.top) / 2;
    p->centre = {r.left + p->halfWidth, r.top + p->halfHeight};
    // The square and its half sides must be set before this call, which derives the page from
    // them.
    PlaceCoverPreviewPage(p, context);
}

void CoverImagePixelsFromBlock(COVER_PREVIEW* p, const FAXCOVER_BLOCK* block) {
    // Turns ten-thousandths of the page into pixels: 2500 on a page 140 pixels wide gives 35.
    p->image.x = LONG((LONGLONG(p->pageWidthPx) * block->XPosition + 5000) / 10000);
    p->image.y = LONG((LONGLONG(p->pageHeightPx) * block->YPosition + 5000) / 10000);
}

void PaintCoverPreview(HWND dialog, UI_CONTEXT* c, COVER_PREVIEW* p, bool background) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(dialog, &ps);
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(c);
    auto* state = block && dc
                      ? static_cast<FAX_COVER_RENDER_STATE*>(AllocLockedBlock(sizeof(FAX_COVER_RENDER_STATE)))
                      : nullptr;
    FAX_DESTINATION_LIST* list = nullptr;
    // Without a record, a device context or memory nothing is drawn, but EndPaint still has to run
    // to close the BeginPaint above.
    if (state == nullptr || !FillPreviewDestinations(c, state, &list)) {
        if (state) FreeLockedBlock(state);
        EndPaint(dialog, &ps);
        return;
    }
    state->dc = dc;
    // The order must match the flag indexes, such as kCoverImage, by which the render state's
    // flags are read.
    const CHECK_VALUE* checks[kCoverFlagCount] = {
        &c->FaxCover_Subject,
        &c->FaxCover_ReceiveName,
        &c->FaxCover_ReceiveFaxnum,
        &c->FaxCover_ReceiveCompany1,
        &c->FaxCover_ReceiveCompany2,
        &c->FaxCover_ReceiveSetup,
        &c->FaxCover_ReceivePersonal,
        &c->FaxCover_SenderName,
        &c->FaxCover_SenderCompany1,
        &c->FaxCover_SenderCompany2,
        &c->FaxCover_SenderTelnum,
        &c->FaxCover_SenderFaxnum,
        &c->FaxCover_SenderEmail,
        &c->FaxCover_Date,
        &c->FaxCover_Pagenum,
        &c->FaxCover_Image,
        &c->FaxCover_Zoom,
        &c->FaxCover_A4PFix,
    };
    for (int i = 0; i < kCoverFlagCount; ++i)
        state->flags[i] = BYTE(checks[i]->current);
    state->block = block;
    state->layoutWidth = DWORD(p->pageWidth);
    state->layoutHeight = DWORD(p->pageHeight);
    state->originX = p->page.left;
    state->originY = p->page.top;
    state->insetHorizontal = state->insetVertical = kPreviewMargin;
    // A page without pixels counts as one pixel wide or high, so the divisions below cannot divide
    // by zero.
    const LONGLONG wpx = p->pageWidthPx > 0 ? p->pageWidthPx : 1;
    const LONGLONG hpx = p->pageHeightPx > 0 ? p->pageHeightPx : 1;
    // Pixels become hundredths of a millimetre by way of ten-thousandths of the page: 35 of 140
    // pixels gives 2500, and on a 21000 wide page 5250, or 52.5 mm.
    state->imageX = DWORD(((LONGLONG(p->image.x) * 10000 + wpx / 2) / wpx * p->pageWidth + 5000) / 10000);
    state->imageY = DWORD(((LONGLONG(p->image.y) * 10000 + hpx / 2) / hpx * p->pageHeight + 5000) / 10000);
    state->imageZoom = p->zoom;
    lstrcpynW(state->imagePath, p->fileName, kCoverImagePathChars);
    state->styleIndex = p->style;
    const LONGLONG resolution = GetDeviceCaps(dc, LOGPIXELSX);
    state->resolution = DWORD(resolution);
    // The page width in pixels at the window's own resolution: A4 upright at 96 dpi gives 794. A
    // preview page of 140 pixels then has a zoom of 18 percent.
    LONGLONG full = ((LONGLONG(p->pageWidth) * 100 + 127) / 254 * resolution + 500) / 1000;
    if (full <= 0) full = 1;
    state->zoom = DWORD((wpx * 100 + full / 2) / full);
    LONGLONG at200 = ((LONGLONG(p->pageWidth) * 100 + 127) / 254 * 200 + 500) / 1000;
    if (at200 <= 0) at200 = 1;
    // The device's resolution as a percentage of 200 dpi, here 794 against 1654, or 48.
    // DrawCoverImage multiplies it into the image scale, so a bitmap pixel counts as one dot at
    // 200 dpi.
    state->resolutionFactor = DWORD((full * 100 + at200 / 2) / at200);
    const LONGLONG scale = state->zoom;

    if (background) {
        RECT face = p->square;
        // The three extra pixels take in the shadow, which reaches that far beyond the page.
        face.right += 3;
        face.bottom += 3;
        FillRectColor(dc, &face, GetSysColor(COLOR_BTNFACE));
    }
    const RECT below{p->page.left + 3, p->page.bottom, p->page.right + 3, p->page.bottom + 3};
    const RECT right{p->page.right, p->page.top + 3, p->page.right + 3, p->page.bottom + 3};
    FillRectColor(dc, &below, kShadow);
    FillRectColor(dc, &right, kShadow);
    FrameRectColor(dc, &p->page, 0x000000);
    FillRectColor(dc, &p->inner, 0xFFFFFF);

    // The page less its margin on every side.
    const LONGLONG r = (resolution * scale + 50) / 100;
    const LONG left = p->page.left + Scaled(LONGLONG(kPreviewMargin) * 1000, r);
    const LONG top = p->page.top + Scaled(LONGLONG(kPreviewMargin) * 1000, r);
    const LONG width = Scaled(LONGLONG(p->pageWidth) * 1000 - LONGLONG(kPreviewMargin) * 2000, r);
    const LONG height = Scaled(LONGLONG(p->pageHeight) * 1000 - LONGLONG(kPreviewMargin) * 2000, r);
    HRGN kept = nullptr;
    // The clip region in force is saved so that it can be put back after the sheet; when there was
    // none, selecting null removes the page clip.
    const int hadClip = GetClipRegion(dc, &kept);
    HRGN clip = CreateRectRgn(left, top, left + width, top + height);
    if (clip) SelectClipRgn(dc, clip);
    DrawCoverSheet(state);
    SelectClipRgn(dc, hadClip == 1 ? kept : nullptr);
    // The device context works with a copy of a selected region, so both regions can be deleted
    // here.
    if (clip) DeleteObject(clip);
    if (kept) DeleteObject(kept);

    if (state->flags[kCoverImage] == 1) {
        // The crosshair has to follow the sheet, as imageLeft and imageTop are results of drawing;
        // DrawCoverImage sets them even when no file is named. With the page clip gone, the lines
        // run across the margins too.
        const RECT vertical{state->imageLeft, p->page.top, state->imageLeft + 1, p->page.bottom};
        const RECT horizontal{p->page.left, state->imageTop, p->page.right, state->imageTop + 1};
        FillRectColor(dc, &vertical, kCrosshair);
        FillRectColor(dc, &horizontal, kCrosshair);
    }
    if (list) FreeLockedBlock(list);
    FreeLockedBlock(state);
    EndPaint(dialog, &ps);
}

void LoadCoverCursors(COVER_CURSORS* cursors) {
    HMODULE res = LoadResLibrary();
    cursors->hover = LoadResCursor(res, MAKEINTRESOURCEW(kCoverHoverCursor));
    cursors->drag = LoadResCursor(res, MAKEINTRESOURCEW(kCoverDragCursor));
    FreeResLibrary();
    cursors->arrow = LoadResCursor(nullptr, IDC_ARROW);
}

// The arrow is left alone because it is the system's shared cursor, not one loaded from the
// resources.
void DestroyCoverCursors(const COVER_CURSORS& cursors) {
    if (cursors.hover) DestroyCursor(cursors.hover);
    if (cursors.drag) DestroyCursor(cursors.drag);
}

void TrackCoverImageMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, COVER_PREVIEW* preview,
                          UI_CONTEXT* context, const COVER_CURSORS& cursors, int xControl, int yControl,
                          WORD focusOnPress) {
    if (context->FaxCover_Image.current != 1) return;
    if (!CoverPointOnPage(preview, lParam)) {
        // Off the page only a move matters, to bring the arrow back; a press there is ignored.
        if (message == WM_MOUSEMOVE) SetCursor(cursors.arrow);
        return;
    }
    const bool dragging = message == WM_LBUTTONDOWN || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON));
    // The focus moves before the image does, so an edit that loses it handles WM_KILLFOCUS, with
    // any check of its own, before PlaceCoverImage writes the new position.
    if (message == WM_LBUTTONDOWN && focusOnPress != 0) SetFocus(GetDlgItem(dialog, focusOnPress));
    if (dragging) {
        SetCursor(cursors.drag);
        PlaceCoverImage(dialog, preview, context, lParam, xControl, yControl);
    } else {
        SetCursor(cursors.hover);
    }
}

bool CoverPointOnPage(const COVER_PREVIEW* p, LPARAM point) {
    // The coordinates are signed 16-bit values, so 0xFFFF is -1, left of or above the client area.
    // The comparisons below are strict and leave out the frame's left and top lines.
    const LONG x = SHORT(LOWORD(point)), y = SHORT(HIWORD(point));
    return x > p->page.left && x < p->page.right && y > p->page.top && y < p->page.bottom;
}

void PlaceCoverImage(HWND dialog, COVER_PREVIEW* p, UI_CONTEXT* context, LPARAM point, int xControl,
                     int yControl) {
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(context);
    if (block == nullptr || p->pageWidthPx <= 0 || p->pageHeightPx <= 0) return;
    p->image.x = SHORT(LOWORD(point)) - p->page.left;
    p->image.y = SHORT(HIWORD(point)) - p->page.top;
    // Only the inside of the frame is repainted, and without erasing, since the paint fills it
    // white itself.
    InvalidateRect(dialog, &p->inner, FALSE);
    // The record keeps a finer position than the edits show: pixel 35 of 140 is stored as 2500 and
    // shown as 25 percent. Adding half the page width before dividing rounds to the nearest step.
    block->XPosition = DWORD((LONGLONG(p->image.x) * 10000 + p->pageWidthPx / 2) / p->pageWidthPx);
    block->YPosition = DWORD((LONGLONG(p->image.y) * 10000 + p->pageHeightPx / 2) / p->pageHeightPx);
    SetDlgItemInt(dialog, xControl, (block->XPosition + 50) / 100, FALSE);
    SetDlgItemInt(dialog, yControl, (block->YPosition + 50) / 100, FALSE);
}
