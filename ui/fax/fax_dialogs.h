// The fax side of the property sheet: the Fax page, the cover-sheet dialog
// with its sender, destination and layout-check dialogs and their shared
// preview, and the fax details dialog.
#pragma once

#include <w32/windows.h>

#include "settings/setting_blocks.h"

struct UI_CONTEXT;

// Templates of the user-interface library.
constexpr WORD kCoverSheetDialog = 1237;
constexpr WORD kSenderInfoDialog = 1235;
constexpr WORD kCoverCheckDialog = 1236;
constexpr WORD kDestinationInfoDialog = 1238;
constexpr WORD kFaxDetailsDialog = 1820;

// Resource cursors of the image placing.
constexpr UINT kCoverHoverCursor = 11000;
constexpr UINT kCoverDragCursor = 11001;

// The cursors of the image placing in the cover-sheet dialog and the layout
// check: over the page, while dragging, elsewhere (the system arrow).
struct COVER_CURSORS {
    HCURSOR hover;
    HCURSOR drag;
    HCURSOR arrow;
};
void LoadCoverCursors(COVER_CURSORS* cursors);
// The two resource cursors destroyed (the arrow is the system's).
void DestroyCoverCursors(const COVER_CURSORS& cursors);

// The cover-sheet notices: 0 destination details with one sheet per
// destination, 1 more than ten destinations, 2 no destination for the
// typed fields.
void ShowCoverSheetNotice(HWND window, int kind);

// The fax cover-sheet block of the context (the fifth setting block), or
// null for a null context or a context without blocks.
FAXCOVER_BLOCK* GetCoverSheetRecord(UI_CONTEXT* context);

// The context's committed recipients: their count within 0..100, and one of
// them as a destination row (texts cut to 43 characters, the applied flags).
LONG RecipientCount(const UI_CONTEXT* context);
struct FAX_DESTINATION;
void ReadRecipient(const UI_CONTEXT* context, LONG index, FAX_DESTINATION* row);

// Whether the path names a file that can be opened for reading; a sharing
// violation counts as present.
int CoverFileExists(LPCWSTR path);

INT_PTR CoverSheetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void MarkCoverSheetChanged(HWND dialog, WORD control, LONG value);
void RefreshCoverSheetDialog(HWND dialog);
INT_PTR SenderInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DestinationInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CoverSheetCheckDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR FaxDetailsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The local time as "hh:mm" (6 characters with the terminator) with its hour
// and minute; the length written, 0 for a null text.
int FormatCurrentTime(int reserved, LPWSTR text, WORD* hour, WORD* minute);

// ---------------------------------------------------------------------------
// The cover-sheet preview, shared by dialogs 1237 and 1236: the page fitted
// into a placeholder control, drawn by the cover-sheet renderer with the
// screen as device, and the image placed with the mouse.

struct COVER_PREVIEW {
    RECT square;      // the placeholder made square (dialog client coordinates)
    RECT page;        // the page in the square
    RECT inner;       // the page less one pixel on each side
    LONG pageWidthPx; // page rectangle width and height
    LONG pageHeightPx;
    LONG halfWidth; // of the square
    LONG halfHeight;
    POINT centre;
    POINT image;     // image corner in pixels from the page's top-left corner
    LONG pageWidth;  // 0.01 mm
    LONG pageHeight; // 0.01 mm
    DWORD zoom;      // percent
    DWORD style;     // 0..4
    WCHAR fileName[261];
};

// Squares the placeholder's rectangle and places the page in it (the page
// shape from the context's cover paper switch and orientation).
void FitCoverPreviewPage(HWND dialog, int placeholder, COVER_PREVIEW* preview, UI_CONTEXT* context);
// The page size and rectangle for the current settings, in the kept square.
void PlaceCoverPreviewPage(COVER_PREVIEW* preview, UI_CONTEXT* context);
// WM_PAINT of dialog 1237, and of dialog 1236 (no background fill).
void DrawCoverSheetPreview(HWND dialog);
void DrawCoverCheckPreview(HWND dialog);
// Paints the preview on the dialog between BeginPaint and EndPaint.
void PaintCoverPreview(HWND dialog, UI_CONTEXT* context, COVER_PREVIEW* preview, bool background);

// The image placing by mouse message; true when the point lies strictly
// inside the page. Placing moves the image corner to the point and writes
// the position (whole percent) into the two read-out controls.
bool CoverPointOnPage(const COVER_PREVIEW* preview, LPARAM point);
void PlaceCoverImage(HWND dialog, COVER_PREVIEW* preview, UI_CONTEXT* context, LPARAM point, int xControl,
                     int yControl);
// A mouse message over a preview that places the image, while the image is
// on: off the page a move shows the arrow; on it a press, or a move with the
// left button down, places the image (a press first takes the focus to
// `focusOnPress` unless it is 0) under the drag cursor, any other message
// shows the hover cursor.
void TrackCoverImageMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, COVER_PREVIEW* preview,
                          UI_CONTEXT* context, const COVER_CURSORS& cursors, int xControl, int yControl,
                          WORD focusOnPress);
// The image pixels from the block's X and Y positions.
void CoverImagePixelsFromBlock(COVER_PREVIEW* preview, const FAXCOVER_BLOCK* block);
