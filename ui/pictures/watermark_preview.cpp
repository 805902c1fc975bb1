// The drawing shared by the Watermark page's preview and the watermark
// editor's preview.
#include "ui/pictures/watermark_preview.h"

#include "ui/constraints/paper_table.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/docevents/doc_events.h"
#include "ui/pages/dialog_helpers.h"

// Scales a sheet of paper into a square preview area and draws the watermark text and a centre
// mark on it. ComputeWatermarkPreview fills the geometry; its centre and inner rectangle have the
// form the drawing functions take, and WatermarkOffsetPixels turns a watermark position into a
// pixel offset from that centre. SetTrueTypeFaceCharset completes the font before
// DrawWatermarkText creates it. The text call paints the whole inner rectangle white, so the
// centre mark has to be drawn after it.
void ComputeWatermarkPreview(RECT area, WORD paperCode, BOOL landscape, WATERMARK_PREVIEW_GEOMETRY* g) {
    SquareAboutCentre(&area);
    const LONG hw = (area.right - area.left) / 2, hh = (area.bottom - area.top) / 2;
    g->square = area;
    g->halfWidth = hw;
    g->halfHeight = hh;
    g->centre = POINT{area.left + hw, area.top + hh};

    LONG width = 10000, height = 10000;
    GetPaperSizeMm100Rounded(paperCode, &width, &height);
    // A zero size from the lookup falls back to 100 mm, so a paper edge is never zero.
    if (width == 0) width = 10000;
    if (height == 0) height = 10000;
    if (landscape) {
        const LONG t = width;
        width = height;
        height = t;
    }
    LONG maxWidth = 0, maxHeight = 0;
    GetMaxPaperSize(&maxWidth, &maxHeight);
    DWORD largest = DWORD(maxWidth > maxHeight ? maxWidth : maxHeight);
    if (largest == 0) largest = 1;
    g->paperWidth = width;
    g->paperHeight = height;
    // The margin on each side, scaled in thousandths: width 21000 with largest 42000 gives 500, so
    // with hw 100 the paper takes 50 pixels each side of the centre and dx is 50.
    const LONG dx = hw - LONG((DWORD(width) * 1000 / largest) * DWORD(hw) / 1000);
    const LONG dy = hh - LONG((DWORD(height) * 1000 / largest) * DWORD(hh) / 1000);
    g->paper = RECT{area.left + dx, area.top + dy, area.right - dx, area.bottom - dy};
    g->inner = RECT{g->paper.left + 1, g->paper.top + 1, g->paper.right - 1, g->paper.bottom - 1};
}

LONG WatermarkOffsetPixels(LONG pixels, LONG position, LONG paperSize) {
    if (paperSize == 0) return 0;
    // The factor 10 turns 0.1 mm into 0.01 mm, and the product is 64-bit to avoid overflow. With
    // 100 pixels, position 500 and paperSize 20000 the offset is 25.
    return LONG(LONGLONG(pixels) * position * 10 / paperSize);
}

int CALLBACK FindTrueTypeFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* search = reinterpret_cast<WATERMARK_FONT_SEARCH*>(data);
    // Returning 1 continues the enumeration; the 0 below ends it at the first match. The face
    // comparison is case-sensitive.
    if (!(type & TRUETYPE_FONTTYPE) || lstrcmpW(font->lfFaceName, search->face) != 0) return 1;
    search->charSet = font->lfCharSet;
    search->pitchAndFamily = font->lfPitchAndFamily;
    search->found = TRUE;
    return 0;
}

void SetTrueTypeFaceCharset(HDC dc, LOGFONTW* font, WATERMARK_FONT_SEARCH* search) {
    *search = WATERMARK_FONT_SEARCH{};
    lstrcpynW(search->face, font->lfFaceName, LF_FACESIZE);
    EnumFontFamiliesW(dc, nullptr, FindTrueTypeFaceProc, reinterpret_cast<LPARAM>(search));
    font->lfCharSet = search->found ? search->charSet : SHIFTJIS_CHARSET;
    font->lfPitchAndFamily = search->found ? search->pitchAndFamily : BYTE(FF_MODERN | VARIABLE_PITCH);
}

void DrawWatermarkText(HDC dc, const LOGFONTW* font, LPCWSTR text, COLORREF color, POINT centre, LONG ox,
                       LONG oy, const RECT* inner) {
    HFONT handle = CreateFontIndirectW(font);
    HGDIOBJ oldFont = SelectObject(dc, handle);
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(dc, color);
    const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
    const int length = lstrlenW(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text, length, &extent);
    // The text stands on its reference point: moved half its height along
    // the rotated vertical, its middle sits on the watermark's position.
    const LONG t = extent.cy / 2;
    // A sine of 16384 becomes 10000 and so yields the full t; multiplying before dividing keeps
    // the fraction in integer arithmetic.
    const LONG sx = (SinDeciDegrees(font->lfEscapement) * 10000 / 16384) * t / 10000;
    const LONG sy = (CosDeciDegrees(font->lfEscapement) * 10000 / 16384) * t / 10000;
    ExtTextOutW(dc, centre.x + sx + ox, centre.y + sy + oy, ETO_OPAQUE | ETO_CLIPPED, inner, text,
                UINT(length), nullptr);
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldFont);
    // The font can be deleted only once the old one is selected back into the DC.
    DeleteObject(handle);
}

void DrawWatermarkCentreMark(HDC dc, const RECT* inner, LONG x, LONG y) {
    IntersectClipRect(dc, inner->left, inner->top, inner->right, inner->bottom);
    DrawPreviewLine(dc, x - 1, y, x + 2, y, 1);
    DrawPreviewLine(dc, x, y - 1, x, y + 2, 1);
    // Removes the clip region entirely, including one set before the call.
    SelectClipRgn(dc, nullptr);
}
