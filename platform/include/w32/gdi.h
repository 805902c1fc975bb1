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
#define OUT_DEFAULT_PRECIS 0
#define OUT_CHARACTER_PRECIS 2
#define CLIP_DEFAULT_PRECIS 0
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
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASPRINTER 2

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

// Drawing on a printer DC. Coordinates are device pixels of the printable
// area (the mapping mode of a printer DC as an application first gets it).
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

// Clip region results.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

W32API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
W32API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
W32API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color);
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
// The clip of a DC is a list of rectangles: none (the whole surface) until
// IntersectClipRect or ExcludeClipRect narrows it; SelectClipRgn with a
// null region removes it.
W32API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
