// The watermark previews of the Watermark page and the watermark editor: the
// paper outline scaled into a square area, the watermark text drawn in its
// font, grey level, angle and position, and the mark on its centre.
#pragma once

#include <w32/windows.h>

// The geometry of one preview.
struct WATERMARK_PREVIEW_GEOMETRY {
    RECT square;     // the area made square about its centre
    LONG halfWidth;  // half the square's side, horizontally
    LONG halfHeight; // and vertically (equal after squaring)
    POINT centre;    // the square's centre
    RECT paper;      // the paper outline
    RECT inner;      // the paper less one pixel on each side
    LONG paperWidth; // 0.01 mm, swapped for landscape
    LONG paperHeight;
};

// Squares the area about its centre and places the paper of the code in it
// (width and height swapped for landscape), scaled so that the largest
// dimension of the paper table fills the square.
void ComputeWatermarkPreview(RECT area, WORD paperCode, BOOL landscape, WATERMARK_PREVIEW_GEOMETRY* geometry);

// The pixel offset of a watermark centre given in 0.1 mm (x or y) along a
// paper edge of `pixels` pixels and `paperSize` 0.01 mm; signed, truncating.
LONG WatermarkOffsetPixels(LONG pixels, LONG position, LONG paperSize);

// The record of a search for a TrueType family among a DC's families.
struct WATERMARK_FONT_SEARCH {
    WCHAR face[LF_FACESIZE];
    BYTE charSet;
    BYTE pitchAndFamily;
    BOOL found;
};

// The font's character set and pitch-and-family from the TrueType family of
// exactly the font's face among the DC's families; SHIFTJIS_CHARSET and
// FF_MODERN | VARIABLE_PITCH without one. The caller gives the search record.
void SetTrueTypeFaceCharset(HDC dc, LOGFONTW* font, WATERMARK_FONT_SEARCH* search);
int CALLBACK FindTrueTypeFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM data);

// The text in the font and colour, centred on (centre + offset) whatever its
// angle, on white within the inner rectangle, which it is clipped to.
void DrawWatermarkText(HDC dc, const LOGFONTW* font, LPCWSTR text, COLORREF color, POINT centre, LONG ox,
                       LONG oy, const RECT* inner);
// The blue cross on the watermark centre (x, y), clipped to the inner
// rectangle.
void DrawWatermarkCentreMark(HDC dc, const RECT* inner, LONG x, LONG y);
