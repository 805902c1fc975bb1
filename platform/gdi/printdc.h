// Printer device contexts: what GDI does between an application and a
// printer's two driver libraries. CreateDCW loads the graphics library named
// by the printer's driver, enables it and builds its PDEV and surface; the
// document and page calls become the DDI calls the engine makes, and the
// configuration library (when the driver has one) hears every step through
// DrvDocumentEvent.
#pragma once

#include <w32/engine.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace w32::gdi {

// A drawing operation recorded for a banded page: replayed for every band
// with the band's origin.
using BandOp = std::function<void(SURFOBJ* band, POINTL origin)>;

struct PrinterDC {
    uint32_t magic = 0;
    // A memory DC or a window's DC (memdc.cpp): no driver; its surface is an
    // engine bitmap over the selected bitmap (or the window's pixels), and
    // it is always "in a page".
    bool memory = false;
    HGDIOBJ bitmap = nullptr; // memory DCs: the selected bitmap
    HANDLE printer = nullptr;
    HMODULE graphics = nullptr;
    HMODULE config = nullptr;
    PFN ddi[INDEX_LAST + 1] = {};
    DHPDEV dhpdev = nullptr;
    HDEV hdev = nullptr;
    HSURF hsurf = nullptr;
    SURFOBJ* surface = nullptr; // locked for the life of the surface
    GDIINFO gdiinfo{};
    DEVINFO devinfo{};
    HSURF patterns[HS_DDI_MAX] = {};
    std::u16string deviceName;
    std::vector<BYTE> devmode; // the DEVMODE the PDEV was enabled with
    bool inDoc = false;
    bool inPage = false;
    DWORD jobId = 0;
    std::u16string docName;      // of the document in progress
    bool hasDocName = false;     // the application named it
    std::vector<BandOp> pageOps; // drawing of the current page on a banded surface
    // Drawing state (drawing.cpp): selected pen and brush (null: the stock
    // black pen and white brush), raster operation, fill mode, current
    // position, and the clip as rectangles with the engine's unique id.
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    int rop2 = 13;    // R2_COPYPEN
    int fillMode = 1; // ALTERNATE
    COLORREF background = 0xFFFFFF;
    POINT position{0, 0};
    bool clipped = false;
    std::vector<RECTL> clip;
    ULONG clipId = 0;
    // Text state (text.cpp): selected font (null: the stock font), text
    // colour, background mode, text alignment; and the mapping mode with
    // its window and viewport origins and extents (mapping.cpp).
    HFONT font = nullptr;
    COLORREF textColor = 0;
    int bkMode = 2;     // OPAQUE
    UINT textAlign = 0; // TA_LEFT | TA_TOP
    int mapMode = 1;    // MM_TEXT
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    SIZE windowExt{1, 1};
    SIZE viewportExt{1, 1};
    int stretchMode = 1; // BLACKONWHITE
};

PrinterDC* FromHandle(HDC hdc);

// Sets one of a DC's attributes (a colour, a mode, the alignment): answers
// the value it had, or `refused` with the DC unchanged for an unknown DC or
// a value the call does not accept.
template <typename T>
T ExchangeAttribute(HDC hdc, T PrinterDC::*field, std::type_identity_t<T> value, bool accepted,
                    std::type_identity_t<T> refused) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !accepted) return refused;
    const T previous = dc->*field;
    dc->*field = value;
    return previous;
}

// One of a DC's attributes, or `missing` for an unknown DC.
template <typename T> T AttributeOf(HDC hdc, T PrinterDC::*field, std::type_identity_t<T> missing) {
    const PrinterDC* dc = FromHandle(hdc);
    return dc ? dc->*field : missing;
}
// A new live DC record (printer, memory and window DCs), and its end, which
// drops whatever else is kept for the DC (its path) with it.
PrinterDC* NewDC();
void ForgetDC(PrinterDC* dc);

// The pens, brushes and fonts selected into DCs, counted over all DCs of
// every kind: a DC that selects `now` in place of `before` (either may be
// null) says so; a DC that ends lets go of its own. DeleteObject refuses an
// object while any DC holds it.
void NoteSelection(HGDIOBJ before, HGDIOBJ now);
bool IsSelectedObject(HGDIOBJ h);

// Fonts (text.cpp), for SelectObject and DeleteObject: whether a handle is
// one, selecting a font into a DC (the previous font back), freeing one.
bool IsFont(HGDIOBJ h);
// The font every DC starts with (the stock SYSTEM_FONT).
HGDIOBJ StockFontHandle();
HGDIOBJ SelectFont(PrinterDC* dc, HGDIOBJ font);
bool DeleteFont(HGDIOBJ h);

// The DC's clip (drawing.cpp): set to the region a list of device
// rectangles covers, in its normal form, under a new clip id (answers the
// clip's region type), or removed. The region type of a list in normal
// form: NULLREGION for none, SIMPLEREGION for one, COMPLEXREGION for more.
int SetClip(PrinterDC* dc, std::vector<RECTL> rects);
void RemoveClip(PrinterDC* dc);
int RegionType(const std::vector<RECTL>& rects);
// The region the rectangles cover (they may overlap or be empty) in its one
// normal form (regions.cpp): bands from top to bottom, each of rectangles
// of one height from left to right that neither touch nor overlap, no band
// right under one of the same spans, no empty rectangle. Two lists that
// cover the same pixels have the same normal form.
std::vector<RECTL> NormalRegion(const std::vector<RECTL>& rects);
// The smallest rectangle around such a list ({0, 0, 0, 0} for none).
RECTL RegionBox(const std::vector<RECTL>& rects);

// Regions (regions.cpp), for SelectObject and DeleteObject: whether a
// handle is one, a copy of one made the DC's clip (its type; ERROR when the
// handle names no region), freeing one.
bool IsRegion(HGDIOBJ h);
int SelectRegion(PrinterDC* dc, HGDIOBJ region);
bool DeleteRegion(HGDIOBJ h);

// The DC's current brush, captured now: makes the brush object of a drawing
// call on a target surface (null for the null brush). Free with
// w32test::DeleteBrush.
std::function<BRUSHOBJ*(SURFOBJ*)> CaptureBrush(PrinterDC* dc);
// Whether the DC's brush is hollow (NULL_BRUSH, BS_HOLLOW): a raster
// operation that uses the pattern draws nothing with it, one that does not
// (BLACKNESS, WHITENESS, DSTINVERT) draws as ever.
bool HollowBrush(PrinterDC* dc);
inline bool UsesPattern(ULONG rop3) {
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}
// A solid colour as the DC's device realizes it for a drawing call on the
// target: dithered by its driver, or the engine's halftone, where the
// device's capabilities ask for it (figures and blits).
BRUSHOBJ* DeviceSolidBrush(PrinterDC* dc, COLORREF color, SURFOBJ* target);
// A text colour for a text call on the target: a solid brush to the driver,
// which the engine paints as the device realizes the colour.
BRUSHOBJ* TextBrush(PrinterDC* dc, COLORREF color, SURFOBJ* target);
// The DC's page on a surface whose top-left corner lies at origin of the
// page: the surface's rectangle cut to the page (a last band may reach past
// it), in the surface's coordinates. Every output is cut to it.
RECTL SurfaceBounds(const PrinterDC* dc, const SURFOBJ* surface, POINTL origin);
// The clip rectangles of the page moved onto that surface and cut to its
// bounds; empty ones are dropped.
std::vector<RECTL> ClipOnSurface(const PrinterDC* dc, const std::vector<RECTL>& clip, const SURFOBJ* surface,
                                 POINTL origin);

// Runs a drawing operation on the DC's surface: at once, or recorded for
// the bands of the page when the surface is banded.
bool Draw(PrinterDC* dc, const BandOp& op);

} // namespace w32::gdi
