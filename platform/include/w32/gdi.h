// GDI of the simulated machine as an application and the driver use it:
// printer device contexts, documents and pages, escapes, fonts.
#pragma once

#include <w32/devmode.h>
#include <w32/types.h>

#define LF_FACESIZE 32

typedef struct tagLOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
static_assert(sizeof(LOGFONTW) == 92);

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define OUT_CHARACTER_PRECIS 2
#define CLIP_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define PROOF_QUALITY 2
#define CLIP_CHARACTER_PRECIS 1
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

// Escapes an application may send with ExtEscape.
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20

// GetDeviceCaps indices.
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define TEXTCAPS 34
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASPRINTER 2

// RASTERCAPS bits.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000
#define RC_OP_DX_OUTPUT 0x4000

#define SP_ERROR (-1)

W32API HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
W32API HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* pdm);
W32API BOOL WINAPI DeleteDC(HDC hdc);
W32API int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
W32API int WINAPI EndDoc(HDC hdc);
W32API int WINAPI AbortDoc(HDC hdc);
W32API int WINAPI StartPage(HDC hdc);
W32API int WINAPI EndPage(HDC hdc);
W32API int WINAPI ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput,
                            LPSTR lpOutData);
W32API int WINAPI GetDeviceCaps(HDC hdc, int index);

// Drawing on a printer DC. Coordinates are logical; the device's pixels are
// those of the printable area (see the mapping below).
// Figures become the engine's path calls of the graphics library: a figure
// with a pen and a brush DrvStrokeAndFillPath, with only a brush
// DrvFillPath, with only a pen (and every line) DrvStrokePath.

// Binary raster operations (SetROP2).
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Polygon fill modes.
#define ALTERNATE 1
#define WINDING 2

// Pen styles and hatch styles of GDI brushes.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13

// Clip region results.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

W32API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
W32API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
W32API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
W32API HBRUSH WINAPI CreatePatternBrush(HBITMAP hbm);
W32API HGDIOBJ WINAPI GetStockObject(int i);
W32API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
W32API BOOL WINAPI DeleteObject(HGDIOBJ h);
W32API int WINAPI SetROP2(HDC hdc, int rop2);
W32API int WINAPI SetPolyFillMode(HDC hdc, int mode);
W32API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
W32API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API BOOL WINAPI LineTo(HDC hdc, int x, int y);
W32API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt);
W32API BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
W32API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt);
W32API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
// The clip of a DC is a region: none (the whole surface) until
// IntersectClipRect, ExcludeClipRect or a selected region narrows it. The
// calls answer the new clip's type (ERROR for a bad DC).
W32API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// A copy of the region (in device units) becomes the clip, and the region
// stays the caller's; a null region removes the clip (SIMPLEREGION). ERROR,
// the clip unchanged, for a bad DC or region. SelectObject with a region
// does the same and answers the type as the handle (HGDI_ERROR for a bad
// DC).
W32API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
// The DC's clip copied exactly into an existing region: 1, or 0 when the DC
// is not clipped (the region is left as it was); -1 for a bad DC or region.
W32API int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
// The stretch mode a DC keeps (BLACKONWHITE at first): the previous mode, 0
// for a bad DC or mode. Stretched blits take the nearest source pixel
// whatever the mode.
W32API int WINAPI SetStretchBltMode(HDC hdc, int mode);
W32API int WINAPI GetStretchBltMode(HDC hdc);

// ---------------------------------------------------------------------------
// Text on a printer DC (text.cpp). Fonts come from the machine's small set of
// faces (EnumFontFamiliesW lists them); a glyph cell of a font of height h is
// h high, h / 2 wide for characters below U+0100 and the half-width forms
// (U+FF61 to U+FF9F), h wide otherwise. Text output becomes the graphics
// library's DrvTextOut (DrvTextOut not hooked: the engine's EngTextOut).

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_HEAVY 900

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)
#define CLR_INVALID 0xFFFFFFFF

// ExtTextOutW options.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Font types of EnumFontFamiliesW.
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

typedef struct tagTEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
static_assert(sizeof(TEXTMETRICW) == 60);

typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW* lplf, const TEXTMETRICW* lptm, DWORD dwType,
                                     LPARAM lpData);

W32API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
W32API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                DWORD iPitchAndFamily, LPCWSTR pszFaceName);
W32API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
W32API COLORREF WINAPI GetTextColor(HDC hdc);
W32API int WINAPI SetBkMode(HDC hdc, int mode);
W32API int WINAPI GetBkMode(HDC hdc);
W32API COLORREF WINAPI GetBkColor(HDC hdc);
W32API UINT WINAPI SetTextAlign(HDC hdc, UINT align);
W32API UINT WINAPI GetTextAlign(HDC hdc);
W32API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
W32API BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz);
W32API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                               UINT c, const INT* lpDx);
W32API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// Mapping (mapping.cpp): every coordinate and size a drawing call takes is
// logical and becomes device pixels by
//   (logical - window origin) * viewport extent / window extent + viewport origin,
// rounded to the nearest pixel. MM_TEXT maps a unit to a pixel; MM_LOMETRIC,
// MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH and MM_TWIPS take the extents from
// the device's size and resolution (a DC without a physical size, a memory
// DC, from its logical resolution), y upwards, and ignore the extent calls;
// MM_ISOTROPIC shrinks one viewport extent so that a unit is equally long on
// both axes; MM_ANISOTROPIC takes the extents as given. Pen widths scale
// with x, font heights with y; text stays upright and arcs run
// counterclockwise on the device; the rectangle of a figure is ordered on
// the device, where its outline leaves out the last row and column.
W32API int WINAPI SetMapMode(HDC hdc, int mode);
W32API int WINAPI GetMapMode(HDC hdc);
W32API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
W32API BOOL WINAPI SetWindowExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
W32API BOOL WINAPI SetViewportExtEx(HDC hdc, int x, int y, LPSIZE lpsz);
// Points converted in place between logical and device coordinates.
W32API BOOL WINAPI LPtoDP(HDC hdc, LPPOINT lppt, int c);
W32API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT lppt, int c);
// The smallest rectangle around the clip (the printable area when the DC is
// not clipped) in logical units; the clip's region type.
W32API int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
// A region of one rectangle (the corners in either order); an empty
// rectangle makes the empty region.
W32API HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
// The smallest rectangle around the region ({0, 0, 0, 0} when it is empty)
// and the region's type; ERROR for a handle that names no region.
W32API int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
// Lists the machine's faces: with a null family one face of every family,
// else every character set of the named family (no face: 1 without a call).
// The faces are those of the screen and of every printer DC, so a null DC is
// taken as the screen's. Returns the last callback result.
W32API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);

// Bit-block transfers on a printer DC: the engine's DrvBitBlt, DrvCopyBits
// and DrvStretchBlt of the graphics library (or its own drawing when the
// surface does not hook them), with the DC's brush and clip.

// Ternary raster operations (the ROP3 in bits 16-23).
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define MERGECOPY 0x00C000CA
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

// DIB compressions: plain rows, run-length encoded 8-bit and 4-bit rows,
// and 16-bit or 32-bit pixels whose colours the red, green and blue masks
// pick out.
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE;

// The oldest DIB header (12 bytes): its colour table holds RGBTRIPLEs.
typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;
static_assert(sizeof(BITMAPCOREHEADER) == 12);

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: bottom-up rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40);

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

// The rectangle filled with the DC's brush under the raster operation
// (which must not use a source).
W32API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// A DIB drawn into the destination rectangle: a core, info, version-4 or
// version-5 header (12, 40, 52, 56, 108 or 124 bytes), 1, 4, 8, 16, 24 or
// 32 bits per pixel, BI_RGB, BI_BITFIELDS (16 and 32 bits), BI_RLE8 or
// BI_RLE4 (biSizeImage bytes of runs), DIB_RGB_COLORS. Nothing is read
// beyond what the header announces; a negative destination width or
// height mirrors it. The scan lines drawn, or 0 (GDI_ERROR for bad
// arguments).
W32API int WINAPI StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc,
                                int ySrc, int SrcWidth, int SrcHeight, const void* lpBits,
                                const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);

// ---------------------------------------------------------------------------
// Memory DCs (memdc.cpp): a DC without a device whose drawing goes into the
// bitmap selected into it (a 1 x 1 white bitmap of its own at first). Every
// bitmap of the machine has 32 bits per pixel. Figures, PatBlt, text and the
// blits below draw on memory DCs (and on the DCs of windows, GetDC) for real.
W32API HDC WINAPI CreateCompatibleDC(HDC hdc);
// A bitmap of 1 or 32 bits per pixel (kept at 32 like every bitmap; a
// monochrome one holds black and white), from rows padded to 16 bits, or
// black without bits.
W32API HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const VOID* lpBits);
// The rows of a bitmap as a 1-bit (palette black, white) or 32-bit DIB.
W32API int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi,
                            UINT usage);
// The DIB's scan lines uStartScan to uStartScan + cLines - 1 drawn 1:1 at
// (xDest, yDest) from the source corner (xSrc, ySrc). Lines and the corner
// count from the DIB's origin, as on Windows: the lower-left corner of a
// bottom-up DIB, the upper-left corner of a top-down one (negative height).
// The lines drawn, 0 on failure.
W32API int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                                    UINT StartScan, UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi,
                                    UINT ColorUse);
// Path brackets (gdipath.cpp): between BeginPath and EndPath the lines and
// curves drawn from the current position build the DC's path;
// StrokeAndFillPath draws it with the pen, brush and fill mode, and fails
// without drawing when the DC has no ended path. A path ends with its DC.
W32API BOOL WINAPI BeginPath(HDC hdc);
W32API BOOL WINAPI EndPath(HDC hdc);
W32API BOOL WINAPI AbortPath(HDC hdc);
W32API BOOL WINAPI CloseFigure(HDC hdc);
W32API BOOL WINAPI PolylineTo(HDC hdc, const POINT* apt, DWORD cpt);
W32API BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt);
W32API BOOL WINAPI StrokeAndFillPath(HDC hdc);
// A black bitmap of the size.
W32API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// 32-bit BI_RGB only (null otherwise); *ppvBits receives the rows.
W32API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                       HANDLE hSection, DWORD offset);
// The source of a raster operation that uses one must be a memory or window
// DC; the destination may also be a printer DC.
W32API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
W32API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                              int ySrc, int wSrc, int hSrc, DWORD rop);
// Pixels of memory and window DCs (CLR_INVALID outside the bitmap).
W32API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
W32API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
// The ellipse inscribed in the rectangle, outlined with the pen and filled
// with the brush.
W32API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Parts of the ellipse inscribed in the rectangle, counterclockwise from the
// point where the line from its centre through (xStart, yStart) meets it to
// the one through (xEnd, yEnd): the arc alone (outlined), closed by its
// chord, or as a pie slice through the centre (outlined and filled).
W32API BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                       int yEnd);
W32API BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd);
W32API BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                       int yEnd);
// A rectangle whose corners are quarters of an ellipse of the given width
// and height.
W32API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
// The metrics of the DC's font: its cell height, four fifths of it above the
// baseline, half of it as the average character width.
W32API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
