// The cover-sheet renderer: one fax cover sheet drawn with plain graphics
// calls onto a device context (the printer's during a fax job, a window's
// for the previews), from one record that the caller fills: a date line, a
// title between two grey rules, the destinations, the sender, the page
// count, the subject and the remarks in the order of one of five styles, a
// grey bottom rule and an optional bitmap image.
#pragma once

#include <w32/windows.h>

#include "settings/setting_blocks.h"
#include "ui/fax/fax_types.h"

// The flags of the render state, in their order.
enum : int {
    kCoverSubject = 0,
    kCoverDestName,
    kCoverDestFax,
    kCoverDestCompany,
    kCoverDestDepartment,
    kCoverDestDetails,
    kCoverDestMode, // 0 joint names, 1 one sheet per destination, 2 fixed text
    kCoverSenderName,
    kCoverSenderCompany,
    kCoverSenderDepartment,
    kCoverSenderTelephone,
    kCoverSenderFax,
    kCoverSenderEmail,
    kCoverDate,
    kCoverPageCount,
    kCoverImage,
    kCoverImageZoom,
    kCoverFixedPaper,
    kCoverFlagCount,
};

constexpr int kCoverImagePathChars = 260;
constexpr int kCoverTextChars = 640; // longest field text with its format

struct FAX_COVER_RENDER_STATE {
    HDC dc;
    BYTE flags[kCoverFlagCount];
    DWORD resolution; // dpi; the scaled resolution once drawing starts
    DWORD zoom;       // percent
    DWORD layoutWidth;
    DWORD layoutHeight; // 0.01 mm
    LONG originX;
    LONG originY; // device pixels
    DWORD insetVertical;
    DWORD insetHorizontal; // 0.01 mm
    DWORD imageZoom;       // percent
    DWORD imageX;
    DWORD imageY; // 0.01 mm from the box's top-left corner
    WCHAR imagePath[kCoverImagePathChars];
    DWORD styleIndex; // 0..4
    const FAX_DESTINATION* destinations;
    DWORD destinationCount;
    DWORD first;
    DWORD end;
    RECT box;
    RECT inner;
    LONG imageLeft;
    LONG imageTop;
    DWORD imageScale;       // percent
    DWORD resolutionFactor; // percent of 200 dpi
    BYTE dateSet;
    WORD year;
    WORD month;
    WORD dayOfWeek;
    WORD day;
    FAXCOVER_BLOCK* block;
    BLOCK_DEF_PART definitions;
};

// One style: four fonts (labels, destinations, subject and remarks, sender)
// and eight texts (title, destination label, page-count format, subject
// label, sender label, telephone, fax and e-mail formats).
struct COVER_STYLE {
    LOGFONTW fonts[4];
    UINT textIds[8];
};
constexpr DWORD kCoverStyleCount = 5;
const COVER_STYLE* GetCoverStyles();

enum : int {
    kStyleTitle = 0,
    kStyleDestLabel,
    kStylePageCount,
    kStyleSubjectLabel,
    kStyleSenderLabel,
    kStyleTelephone,
    kStyleFax,
    kStyleEmail,
};

// Field numbers of measuring and drawing.
enum : int {
    kFieldSubject = 0,
    kFieldReceiptCompany1,
    kFieldReceiptCompany2,
    kFieldReceiptName,
    kFieldReceiptFax,
    kFieldSenderCompany1,
    kFieldSenderCompany2,
    kFieldSenderName,
    kFieldSenderTelephone,
    kFieldSenderFax,
    kFieldSenderEmail,
    kFieldPageCount,
    kFieldRemarks,
    kFieldFixedForm,
    kCoverFieldCount,
};

// Conversions at the scaled resolution r: a length in 0.01 mm, a distance
// in thousandths of an inch, and a font height of p points.
LONG CoverPixels(DWORD hundredthsMm, DWORD r);
LONG CoverMils(DWORD mils, DWORD r);
LONG CoverFontHeight(DWORD points, DWORD r);

void DrawCoverSheet(FAX_COVER_RENDER_STATE* state);

void MeasureCoverField(const FAX_COVER_RENDER_STATE* state, const LOGFONTW* font, int field, SIZE* size);
void DrawCoverField(const FAX_COVER_RENDER_STATE* state, const LOGFONTW* font, int x, int y, int field,
                    SIZE* size, UINT align);
void MeasureCoverText(HDC dc, const LOGFONTW* font, LPCWSTR text, SIZE* size);
void MeasureFormattedText(HDC dc, const LOGFONTW* font, LPCWSTR format, LPCWSTR text, SIZE* size);
void DrawCoverText(HDC dc, const LOGFONTW* font, int x, int y, LPCWSTR text, const RECT* clip, SIZE* size,
                   UINT align);
void DrawFormattedText(HDC dc, const LOGFONTW* font, int x, int y, LPCWSTR format, LPCWSTR text,
                       const RECT* clip, SIZE* size, UINT align);
void FillHorizontalRule(HDC dc, int left, int right, int top, int height, COLORREF color);
void FillRectColor(HDC dc, const RECT* rect, COLORREF color);
void FrameRectColor(HDC dc, const RECT* rect, COLORREF color);
// The DC's clip into a new region: 1 with a region (kept in *region), 0
// without one, -1 on failure.
int GetClipRegion(HDC dc, HRGN* region);

// The text of a format with one "%s" filled in ("%%" is a percent sign),
// at most kCoverTextChars characters; false (an empty text) when longer.
bool FormatCoverText(LPWSTR out, LPCWSTR format, LPCWSTR text);
void FormatCoverDate(const FAX_COVER_RENDER_STATE* state, LPWSTR out);

void DrawCoverDate(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverTitle(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverFixedRecipient(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverRecipients(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverSender(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverPageCount(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverSubject(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);
void DrawCoverRemarks(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size);

// ---------------------------------------------------------------------------
// The cover-sheet image: a Windows bitmap file read whole into memory and
// stretched onto the sheet.

constexpr WORD kBitmapFileType = 19778; // "BM"
constexpr DWORD kBitmapFileHeaderSize = 14;
constexpr DWORD kReadChunkBytes = 0x7FFF;

// What the drawing takes from a checked file image.
struct COVER_IMAGE_LAYOUT {
    const BYTE* info; // the info header, serving as the BITMAPINFO
    const BYTE* bits; // the first pixel row
    LONG width;
    LONG height; // rows (a top-down file has a negative height in its header)
};

void DrawCoverImage(FAX_COVER_RENDER_STATE* state);
// The whole file named by the state's image path in a new locked block (its
// size in *size), or null. Free it with FreeLockedBlock.
BYTE* LoadCoverImage(const FAX_COVER_RENDER_STATE* state, DWORD* size);
BYTE* LoadCoverImageFile(LPCWSTR path, DWORD* size);
HANDLE OpenCoverImageFile(LPCWSTR path);
BYTE* ReadWholeFile(HANDLE file, DWORD* size);
int ReadFileChunked(HANDLE file, BYTE* buffer, DWORD size);
// Header accessors of an info header (the 12-byte core form, or an info
// form of 40, 52, 56, 108 or 124 bytes).
DWORD DibColorCount(const BYTE* info);
DWORD DibPaletteSize(const BYTE* info);
const BYTE* DibBits(const BYTE* info);
LONG DibWidth(const BYTE* info);
LONG DibHeight(const BYTE* info);
// Whether a file image of `size` bytes can be drawn without reading outside
// it: the type, a core or info header, a depth and compression the platform
// draws (plain rows of 1, 4, 8, 16, 24 or 32 bits, masked 16 or 32-bit
// colours, 8-bit or 4-bit runs), colour masks, colour table and pixel rows
// (or the stated bytes of runs) that lie inside the file.
bool CheckCoverImage(const BYTE* file, DWORD size, COVER_IMAGE_LAYOUT* layout);
// Whether the file can serve as the cover image: it passes CheckCoverImage,
// or another program holds it open so that it cannot be judged now.
bool CoverImageFileDrawable(LPCWSTR path);
void StretchCoverImage(HDC dc, int x, int y, const RECT* dest, const BYTE* file, const RECT* source);
