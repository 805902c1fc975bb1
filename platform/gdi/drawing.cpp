// Drawing calls of an application on a printer DC: pens, brushes, the raster
// operation, the fill mode and the clip of the DC, and the figures that
// become the engine's path calls of the graphics library (DrvStrokePath,
// DrvFillPath, DrvStrokeAndFillPath, path_calls.cpp) with real path, clip,
// brush and transform objects; curves go as Bezier runs. On a banded surface
// each figure is recorded and played again for every band it reaches, moved
// by the band's origin and clipped to the band.
#include "engine/clip.h"
#include "engine/live_objects.h"

#include "engine/outline.h"
#include "engine/paths.h"
#include "engine/surfaces.h"
#include "gdi/curves.h"
#include "gdi/mapping.h"
#include "gdi/memdc.h"
#include "gdi/path_calls.h"
#include "gdi/pattern_brush.h"
#include "gdi/printdc.h"
#include "kernel/kernel_internal.h"
#include "module/bitmap.h"

#include <w32/kernel.h>
#include <w32/testing/engine.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_set>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

constexpr uint32_t kObjectMagic = 0x4A424F47; // "GOBJ"

enum class Kind { Pen, Brush };

// A logical pen or brush.
struct GdiObject {
    uint32_t magic = kObjectMagic;
    Kind kind = Kind::Pen;
    int style = PS_SOLID; // pens: PS_; brushes: -1 solid, -2 null, -3 pattern, else HS_ hatch
    int width = 0;
    COLORREF color = 0;
    bool stock = false;
    PatternBits pattern = nullptr; // pattern brushes
    bool monochrome = false;       // a pattern of a monochrome bitmap: the DC's colours
};

constexpr int kSolidBrush = -1;
constexpr int kNullBrush = -2;
constexpr int kPatternBrush = -3;

engine::LiveSet& LiveObjects() {
    static engine::LiveSet live;
    return live;
}

GdiObject* Stock(int i) {
    static GdiObject stock[] = {
        {kObjectMagic, Kind::Brush, kSolidBrush, 0, 0xFFFFFF, true}, // WHITE_BRUSH
        {kObjectMagic, Kind::Brush, kSolidBrush, 0, 0xC0C0C0, true}, // LTGRAY_BRUSH
        {kObjectMagic, Kind::Brush, kSolidBrush, 0, 0x808080, true}, // GRAY_BRUSH
        {kObjectMagic, Kind::Brush, kSolidBrush, 0, 0x404040, true}, // DKGRAY_BRUSH
        {kObjectMagic, Kind::Brush, kSolidBrush, 0, 0x000000, true}, // BLACK_BRUSH
        {kObjectMagic, Kind::Brush, kNullBrush, 0, 0, true},         // NULL_BRUSH
        {kObjectMagic, Kind::Pen, PS_SOLID, 0, 0xFFFFFF, true},      // WHITE_PEN
        {kObjectMagic, Kind::Pen, PS_SOLID, 0, 0x000000, true},      // BLACK_PEN
        {kObjectMagic, Kind::Pen, PS_NULL, 0, 0, true},              // NULL_PEN
    };
    return i >= 0 && i <= NULL_PEN ? &stock[i] : nullptr;
}

GdiObject* FromObject(HGDIOBJ h) {
    if (!h) return nullptr;
    for (int i = 0; i <= NULL_PEN; ++i)
        if (h == Stock(i)) return Stock(i);
    if (!LiveObjects().Contains(h)) return nullptr;
    auto* o = static_cast<GdiObject*>(h);
    return o->magic == kObjectMagic ? o : nullptr;
}

HGDIOBJ NewObject(const GdiObject& o) {
    auto* made = new GdiObject(o);
    LiveObjects().Insert(made);
    return made;
}

const GdiObject& PenOf(PrinterDC* dc) {
    GdiObject* o = FromObject(dc->pen);
    return o ? *o : *Stock(BLACK_PEN);
}

const GdiObject& BrushOf(PrinterDC* dc) {
    GdiObject* o = FromObject(dc->brush);
    return o ? *o : *Stock(WHITE_BRUSH);
}

ULONG NextClipId() {
    static std::atomic<ULONG> id{0};
    return ++id;
}

// What one figure needs when it is drawn (now, or for each band).
struct Figure {
    std::vector<engine::PathRecord> records;
    bool fill = false;
    bool stroke = false;
    GdiObject pen;
    GdiObject brush;
    COLORREF text = 0;
    COLORREF background = 0xFFFFFF;
    MIX mix = 0x0D0D;
    FLONG fillMode = FP_ALTERNATEMODE;
    bool clipped = false;
    std::vector<RECTL> clip;
    ULONG clipId = 0;
};

template <typename F> F Ddi(PrinterDC* dc, ULONG index) {
    return reinterpret_cast<F>(dc->ddi[index]);
}

// The brush object of a drawing call under the DC's text and background
// colours of the moment: a monochrome pattern draws its 0 bits in the text
// colour and its 1 bits in the background colour; a hatch's lines are its
// colour over the background colour.
BRUSHOBJ* MakeBrush(PrinterDC* dc, const GdiObject& brush, COLORREF text, COLORREF background,
                    SURFOBJ* target) {
    auto realize = Ddi<PFN_DrvRealizeBrush>(dc, INDEX_DrvRealizeBrush);
    if (brush.style == kPatternBrush && brush.pattern) {
        if (!brush.monochrome) return w32test::NewPatternBrush(*brush.pattern, target, realize);
        w32test::BrushPattern colored = *brush.pattern;
        colored.palette = {text & 0xFFFFFF, background & 0xFFFFFF};
        return w32test::NewDevicePatternBrush(colored, dc->dhpdev, dc->devinfo,
                                              Ddi<PFN_DrvDitherColor>(dc, INDEX_DrvDitherColor), target,
                                              realize);
    }
    if (brush.style >= 0 && brush.style < HS_DDI_MAX)
        return w32test::NewDeviceHatchBrush(ULONG(brush.style), brush.color, background, dc->dhpdev,
                                            dc->devinfo, Ddi<PFN_DrvDitherColor>(dc, INDEX_DrvDitherColor),
                                            target, realize);
    return DeviceSolidBrush(dc, brush.color, target);
}

// The clip of a figure on the surface whose top-left corner lies at origin
// of the page: the DC's clip cut to the surface's part of the page (a clip
// the application made may reach past the page, and a last band past the
// page too); with none, DC_TRIVIAL while the figure (its pen included) lies
// wholly on that part, else its rectangle (DC_RECT). On a band, the engine
// calls the driver only for the bands the figure reaches: a driver that
// sends the figure on as it is (moved back by the band's origin) draws each
// part of it once, in its own band. False when the figure or the clip
// misses the surface.
bool BandClip(PrinterDC* dc, const Figure& f, SURFOBJ* surface, POINTL origin, engine::Clip& clip) {
    auto* s = engine::SurfaceFromHandle(dc->hsurf);
    RECTL reach{};
    const bool bounded = engine::RecordBounds(f.records, &reach);
    if (bounded) {
        const LONG pen = f.stroke ? f.pen.width / 2 + 1 : 0;
        reach = RECTL{reach.left - pen - origin.x, reach.top - pen - origin.y, reach.right + pen - origin.x,
                      reach.bottom + pen - origin.y};
    }
    const RECTL band = SurfaceBounds(dc, surface, origin);
    const bool inside = bounded && reach.left >= band.left && reach.top >= band.top &&
                        reach.right <= band.right && reach.bottom <= band.bottom;
    std::vector<RECTL> rects = f.clipped ? ClipOnSurface(dc, f.clip, surface, origin) : std::vector<RECTL>{};
    if (f.clipped && rects.empty()) return false;
    if (s && s->banding) {
        if (!bounded) return false;
        if (!f.clipped) rects = {band};
        std::vector<RECTL> inBand;
        for (const RECTL& c : rects) {
            const bool reached =
                c.left < reach.right && reach.left < c.right && c.top < reach.bottom && reach.top < c.bottom;
            if (c.left < c.right && c.top < c.bottom && reached) inBand.push_back(c);
        }
        if (inBand.empty()) return false;
        rects = !f.clipped && inside ? std::vector<RECTL>{} : inBand;
    } else if (!f.clipped && bounded && !inside) {
        rects = {band};
    }
    engine::InitClip(clip, rects);
    return true;
}

// An engine bitmap, unlocked and deleted with its holder.
struct LockedBitmap {
    HSURF handle = nullptr;
    SURFOBJ* so = nullptr;
    ~LockedBitmap() {
        if (so) EngUnlockSurface(so);
        if (handle) EngDeleteSurface(handle);
    }
};

// The colours a hatched or pattern brush gives the pixels of a figure on a
// memory DC's surface: the engine paints the brush over the figure's box as
// PatBlt paints it (the brush origin at the surface's (0, 0)), and the fill
// takes each pixel's colour from there. Null when the figure misses the
// surface or there is no memory for the box.
std::function<COLORREF(LONG, LONG)> BrushColors(PrinterDC* dc, const Figure& f, SURFOBJ* surface) {
    RECTL box{};
    if (!engine::RecordBounds(f.records, &box)) return nullptr;
    box = RECTL{std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0),
                std::min<LONG>(box.right + 1, surface->sizlBitmap.cx),
                std::min<LONG>(box.bottom + 1, surface->sizlBitmap.cy)};
    if (box.left >= box.right || box.top >= box.bottom) return nullptr;
    auto painted = std::make_shared<LockedBitmap>();
    RECTL all{0, 0, box.right - box.left, box.bottom - box.top};
    painted->handle = reinterpret_cast<HSURF>(
        EngCreateBitmap(SIZEL{all.right, all.bottom}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr));
    painted->so = painted->handle ? EngLockSurface(painted->handle) : nullptr;
    BRUSHOBJ* brush = painted->so ? MakeBrush(dc, f.brush, f.text, f.background, surface) : nullptr;
    if (!brush) return nullptr;
    POINTL brushOrigin{-box.left, -box.top};
    const BOOL ok = EngBitBlt(painted->so, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, brush,
                              &brushOrigin, 0xF0F0);
    w32test::DeleteBrush(brush);
    if (!ok) return nullptr;
    return [painted, box](LONG x, LONG y) {
        const LONG px = std::clamp(x, box.left, box.right - 1), py = std::clamp(y, box.top, box.bottom - 1);
        return COLORREF(engine::GetPixelRgb(painted->so, px - box.left, py - box.top));
    };
}

// Calls the graphics library for the figure on the surface whose top-left
// corner lies at origin of the page.
void Play(PrinterDC* dc, const Figure& f, SURFOBJ* surface, POINTL origin) {
    if (dc->memory) {
        // No graphics library: the figure is rasterised into the bitmap.
        RasterFigure r;
        r.records = f.records;
        r.fill = f.fill;
        r.fillColor = f.brush.color;
        const bool tiled = (f.brush.style == kPatternBrush && f.brush.pattern) ||
                           (f.brush.style >= 0 && f.brush.style < HS_DDI_MAX);
        if (f.fill && tiled) {
            r.fillAt = BrushColors(dc, f, surface);
            r.fill = r.fillAt != nullptr;
        }
        r.stroke = f.stroke;
        r.penColor = f.pen.color;
        r.penWidth = f.pen.width;
        r.rop2 = int(f.mix & 0xFF);
        r.winding = f.fillMode == FP_WINDINGMODE;
        r.clipped = f.clipped;
        r.clip = f.clip;
        Rasterize(surface, r);
        return;
    }
    std::vector<engine::PathRecord> records = f.records;
    for (engine::PathRecord& r : records)
        for (POINTFIX& p : r.points)
            p = POINTFIX{p.x - origin.x * 16, p.y - origin.y * 16};
    engine::Clip clip;
    if (!BandClip(dc, f, surface, origin, clip)) return;
    clip.co.iUniq = f.clipId;
    static XFORMOBJ* identity = w32test::NewXform(GX_IDENTITY);
    BRUSHOBJ* fill = f.fill ? MakeBrush(dc, f.brush, f.text, f.background, surface) : nullptr;
    BRUSHOBJ* pen = f.stroke ? w32test::NewSolidBrush(f.pen.color) : nullptr;
    LINEATTRS la{};
    if (f.pen.width > 1) {
        la.fl = LA_GEOMETRIC;
        la.iJoin = JOIN_ROUND;
        la.iEndCap = ENDCAP_ROUND;
        la.elWidth.e = FLOATL(f.pen.width);
        la.eMiterLimit = 10.0f;
    } else {
        la.elWidth.l = 1;
    }
    POINTL brushOrigin{-origin.x, -origin.y}; // the page's origin on the band
    PathCall call;
    call.dc = dc;
    call.surface = surface;
    call.clip = &clip.co;
    call.xform = identity;
    call.fill = fill;
    call.pen = pen;
    call.line = &la;
    call.penWidth = std::max(f.pen.width, 1);
    call.mix = f.mix;
    call.fillMode = f.fillMode;
    call.brushOrigin = &brushOrigin;
    DrawPath(call, records);
    if (fill) w32test::DeleteBrush(fill);
    if (pen) w32test::DeleteBrush(pen);
}

// Draws records with the DC's pen (stroke) and brush (fill) as far as they
// are not null. A DC clipped to nothing draws nothing.
BOOL DrawRecords(HDC hdc, std::vector<engine::PathRecord> records, bool fillable) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc || !dc->inPage) return Fail(ERROR_INVALID_PARAMETER);
    auto f = std::make_shared<Figure>();
    f->records = std::move(records);
    f->pen = PenOf(dc);
    // A pen of width 0 is one pixel whatever the mapping; wider pens scale
    // with x.
    if (f->pen.width > 0) f->pen.width = std::max<int>(1, DeviceWidth(dc, f->pen.width));
    f->brush = BrushOf(dc);
    f->stroke = f->pen.style != PS_NULL;
    f->fill = fillable && f->brush.style != kNullBrush;
    f->text = dc->textColor;
    f->background = dc->background;
    f->mix = MIX(dc->rop2 | dc->rop2 << 8);
    f->fillMode = dc->fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    f->clipped = dc->clipped;
    f->clip = dc->clip;
    f->clipId = dc->clipId;
    if (!f->stroke && !f->fill) return TRUE;
    if (f->clipped && f->clip.empty()) return TRUE;
    return Draw(dc, [dc, f](SURFOBJ* band, POINTL origin) { Play(dc, *f, band, origin); }) ? TRUE : FALSE;
}

// Logical points on the device.
std::vector<POINTL> DevicePoints(PrinterDC* dc, const POINT* apt, size_t n) {
    std::vector<POINTL> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(ToDevice(dc, apt[i].x, apt[i].y));
    return out;
}

// The box of a curve or rectangle call on the device: ordered, and without
// its last row and column when it is outlined (the outline runs on the last
// pixel inside). False, with ERROR_INVALID_PARAMETER, for a device
// coordinate (of the box or of the further points) beyond what the engine
// can hold.
bool FigureBox(HDC hdc, int left, int top, int right, int bottom, std::initializer_list<POINTL> more,
               RECTL* box) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return false;
    RECTL r = ToDeviceRect(dc, left, top, right, bottom);
    if (!CoordinatesFit({r.left, r.top, r.right, r.bottom})) return Fail(ERROR_INVALID_PARAMETER, false);
    for (const POINTL& p : more)
        if (!CoordinatesFit({p.x, p.y})) return Fail(ERROR_INVALID_PARAMETER, false);
    if (PenOf(dc).style != PS_NULL) {
        r.right = std::max(r.left, r.right - 1);
        r.bottom = std::max(r.top, r.bottom - 1);
    }
    *box = r;
    return true;
}

bool PointsFit(const std::vector<POINTL>& points) {
    for (const POINTL& p : points)
        if (!CoordinatesFit({p.x, p.y})) return Fail(ERROR_INVALID_PARAMETER, false);
    return true;
}

// A call's logical points on the device, when each fits what the engine
// can hold (else false with ERROR_INVALID_PARAMETER).
bool DeviceFigurePoints(HDC hdc, const POINT* apt, size_t n, std::vector<POINTL>* out) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return false;
    *out = DevicePoints(dc, apt, n);
    return PointsFit(*out);
}

// Polyline and Polygon: at least two points, each within what the engine
// can hold, drawn as one open or closed (and fillable) figure.
BOOL DrawPointList(HDC hdc, const POINT* apt, int cpt, bool closed) {
    if (!apt || cpt < 2) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<POINTL> points;
    if (!DeviceFigurePoints(hdc, apt, size_t(cpt), &points)) return FALSE;
    return DrawRecords(hdc, engine::PolylineRecords(points, closed), closed);
}

// The DC's clip rectangles, or the whole page (the printable area) while
// the DC is not clipped.
std::vector<RECTL> StartClip(PrinterDC* dc) {
    if (dc->clipped) return dc->clip;
    const SIZEL size = dc->surface ? dc->surface->sizlBitmap : SIZEL{0, 0};
    const LONG width = dc->gdiinfo.ulHorzRes ? LONG(dc->gdiinfo.ulHorzRes) : size.cx;
    const LONG height = dc->gdiinfo.ulVertRes ? LONG(dc->gdiinfo.ulVertRes) : size.cy;
    return {RECTL{0, 0, width, height}};
}

// IntersectClipRect and ExcludeClipRect: the DC's clip (the whole page while
// it has none) becomes what cut(rect, given, out) makes of each of its
// rectangles and the given one (logical, on the device); the new clip's kind, ERROR for an unknown DC.
template <typename Cut> int CutClip(HDC hdc, int left, int top, int right, int bottom, Cut cut) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return ERROR;
    const RECTL given = ToDeviceRect(dc, left, top, right, bottom);
    std::vector<RECTL> out;
    for (const RECTL& r : StartClip(dc))
        cut(r, given, out);
    return SetClip(dc, std::move(out));
}

} // namespace

HBRUSH NewPatternBrushObject(PatternBits pattern, bool monochrome) {
    GdiObject o{kObjectMagic, Kind::Brush, kPatternBrush, 0, 0, false, nullptr};
    o.pattern = std::move(pattern);
    o.monochrome = monochrome;
    return static_cast<HBRUSH>(NewObject(o));
}

// The path brackets (gdipath.cpp) draw their figures like any other.
BOOL DrawPathRecords(HDC hdc, std::vector<engine::PathRecord> records, bool fillable) {
    return DrawRecords(hdc, std::move(records), fillable);
}

} // namespace w32::gdi

using namespace w32::gdi;

W32API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < PS_SOLID || iStyle > PS_NULL) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    return static_cast<HPEN>(NewObject({kObjectMagic, Kind::Pen, iStyle, cWidth, color & 0xFFFFFF, false}));
}

W32API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(
        NewObject({kObjectMagic, Kind::Brush, kSolidBrush, 0, color & 0xFFFFFF, false}));
}

W32API HBRUSH WINAPI CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    return static_cast<HBRUSH>(NewObject({kObjectMagic, Kind::Brush, iHatch, 0, color & 0xFFFFFF, false}));
}

W32API HGDIOBJ WINAPI GetStockObject(int i) {
    if (i == SYSTEM_FONT) return StockFontHandle();
    return Stock(i);
}

// A region is not kept by the DC: a copy of it becomes the DC's clip, as
// SelectClipRgn makes it, and the answer is the region's type (HGDI_ERROR
// for a bad DC).
W32API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    PrinterDC* dc = FromHandle(hdc);
    if (IsRegion(h)) {
        if (!dc) return Fail(ERROR_INVALID_PARAMETER, HGDI_ERROR);
        return reinterpret_cast<HGDIOBJ>(static_cast<LONG_PTR>(SelectRegion(dc, h)));
    }
    if (dc && IsFont(h)) return SelectFont(dc, h);
    if (dc && w32::bitmap::Lookup(h)) return SelectBitmap(dc, h); // memory DCs only
    GdiObject* o = FromObject(h);
    if (!dc || !o) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    HGDIOBJ previous;
    if (o->kind == Kind::Pen) {
        previous = dc->pen ? static_cast<HGDIOBJ>(dc->pen) : Stock(BLACK_PEN);
        NoteSelection(dc->pen, h);
        dc->pen = static_cast<HPEN>(h);
    } else {
        previous = dc->brush ? static_cast<HGDIOBJ>(dc->brush) : Stock(WHITE_BRUSH);
        NoteSelection(dc->brush, h);
        dc->brush = static_cast<HBRUSH>(h);
    }
    return previous;
}

// An object still selected into a DC (a pen, brush or font into a DC of any
// kind, a bitmap into a memory DC) is not deleted: the call answers FALSE
// and the object stays as it is, the DC drawing with it until another
// object takes its place or the DC ends; then it can be deleted. No last
// error is set, as for a handle that names no object. Stock objects are
// never freed and deleting one succeeds, selected or not. A region given as
// a DC's clip (by SelectClipRgn or SelectObject) is copied into the DC, so
// it can be deleted at any time.
W32API BOOL WINAPI DeleteObject(HGDIOBJ h) {
    GdiObject* o = FromObject(h);
    if (o && o->stock) return TRUE;
    if (h != StockFontHandle() && IsSelectedObject(h)) return FALSE;
    if (!o && (DeleteFont(h) || DeleteRegion(h))) return TRUE;
    // Bitmaps (the resource library's pictures) belong to the bitmap family.
    if (!o) return !IsSelectedBitmap(h) && w32::bitmap::Delete(h) ? TRUE : FALSE;
    LiveObjects().Erase(o);
    delete o;
    return TRUE;
}

W32API int WINAPI SetROP2(HDC hdc, int rop2) {
    return ExchangeAttribute(hdc, &PrinterDC::rop2, rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE, 0);
}

W32API int WINAPI SetPolyFillMode(HDC hdc, int mode) {
    return ExchangeAttribute(hdc, &PrinterDC::fillMode, mode, mode == ALTERNATE || mode == WINDING, 0);
}

W32API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return ExchangeAttribute(hdc, &PrinterDC::background, color & 0xFFFFFF, true, CLR_INVALID);
}

W32API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    if (lppt) *lppt = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

W32API BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    const std::vector<POINTL> line{ToDevice(dc, dc->position.x, dc->position.y), ToDevice(dc, x, y)};
    if (!PointsFit(line)) return FALSE;
    dc->position = POINT{x, y};
    return DrawRecords(hdc, w32::engine::PolylineRecords(line, false), false);
}

W32API BOOL WINAPI Polyline(HDC hdc, const POINT* apt, int cpt) {
    return DrawPointList(hdc, apt, cpt, false);
}

// A start point and three points per cubic segment, in one record.
W32API BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
    if (!apt || cpt < 4 || (cpt - 1) % 3 != 0) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<POINTL> points;
    if (!DeviceFigurePoints(hdc, apt, cpt, &points)) return FALSE;
    auto records = w32::engine::PolylineRecords(points, false);
    records[0].flags |= PD_BEZIERS;
    return DrawRecords(hdc, records, false);
}

W32API BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
    return DrawPointList(hdc, apt, cpt, true);
}

// The figure's corners: the interior [left, right) x [top, bottom) when only
// filled; a drawn outline runs on the last pixel inside, at right - 1 and
// bottom - 1.
W32API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    RECTL r;
    if (!FigureBox(hdc, left, top, right, bottom, {}, &r)) return FALSE;
    return DrawRecords(hdc,
                       w32::engine::PolylineRecords({POINTL{r.left, r.top}, POINTL{r.right, r.top},
                                                     POINTL{r.right, r.bottom}, POINTL{r.left, r.bottom}},
                                                    true),
                       true);
}

W32API BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    RECTL r;
    if (!FigureBox(hdc, left, top, right, bottom, {}, &r)) return FALSE;
    return DrawRecords(hdc, EllipseRecords(r), true);
}

namespace {

BOOL DrawArc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd,
             ArcShape shape) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    // The arc runs counterclockwise on the device whatever the mapping.
    const POINTL start = ToDevice(dc, xStart, yStart), end = ToDevice(dc, xEnd, yEnd);
    RECTL r;
    if (!FigureBox(hdc, left, top, right, bottom, {start, end}, &r)) return FALSE;
    return DrawRecords(hdc, ArcRecords(r, start, end, shape), shape != ArcShape::Open);
}

} // namespace

W32API BOOL WINAPI Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                       int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcShape::Open);
}

W32API BOOL WINAPI Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                         int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcShape::Chord);
}

W32API BOOL WINAPI Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                       int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcShape::Pie);
}

W32API BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return FALSE;
    const SIZEL corner{DeviceWidth(dc, width), DeviceHeight(dc, height)};
    RECTL r;
    if (!FigureBox(hdc, left, top, right, bottom, {POINTL{corner.cx, corner.cy}}, &r)) return FALSE;
    return DrawRecords(hdc, RoundRectRecords(r, corner), true);
}

W32API int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    return CutClip(hdc, left, top, right, bottom,
                   [](const RECTL& r, const RECTL& with, std::vector<RECTL>& out) {
                       RECTL c{std::max(r.left, with.left), std::max(r.top, with.top),
                               std::min(r.right, with.right), std::min(r.bottom, with.bottom)};
                       if (c.left < c.right && c.top < c.bottom) out.push_back(c);
                   });
}

// Each clip rectangle loses the part inside the rectangle: what lies above
// it, then the parts to its left and right, then what lies below. An empty
// rectangle takes nothing: the clip stays as it is (its type).
W32API int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    PrinterDC* dc = FromHandle(hdc);
    if (!dc) return ERROR;
    const RECTL given = ToDeviceRect(dc, left, top, right, bottom);
    if (given.left >= given.right || given.top >= given.bottom)
        return dc->clipped ? RegionType(dc->clip) : SIMPLEREGION;
    return CutClip(
        hdc, left, top, right, bottom, [](const RECTL& r, const RECTL& x, std::vector<RECTL>& out) {
            const bool meets = x.left < r.right && x.right > r.left && x.top < r.bottom && x.bottom > r.top;
            if (!meets) {
                out.push_back(r);
                return;
            }
            const LONG midTop = std::max(r.top, x.top), midBottom = std::min(r.bottom, x.bottom);
            if (r.top < x.top) out.push_back(RECTL{r.left, r.top, r.right, x.top});
            if (r.left < x.left) out.push_back(RECTL{r.left, midTop, x.left, midBottom});
            if (x.right < r.right) out.push_back(RECTL{x.right, midTop, r.right, midBottom});
            if (x.bottom < r.bottom) out.push_back(RECTL{r.left, x.bottom, r.right, r.bottom});
        });
}

namespace w32::gdi {

int SetClip(PrinterDC* dc, std::vector<RECTL> rects) {
    dc->clipped = true;
    dc->clip = NormalRegion(rects);
    dc->clipId = NextClipId();
    return RegionType(dc->clip);
}

void RemoveClip(PrinterDC* dc) {
    dc->clipped = false;
    dc->clip.clear();
    dc->clipId = 0;
}

bool HollowBrush(PrinterDC* dc) {
    return BrushOf(dc).style == kNullBrush;
}

BRUSHOBJ* DeviceSolidBrush(PrinterDC* dc, COLORREF color, SURFOBJ* target) {
    return w32test::NewDeviceSolidBrush(color, dc->dhpdev, dc->devinfo,
                                        Ddi<PFN_DrvDitherColor>(dc, INDEX_DrvDitherColor), target,
                                        Ddi<PFN_DrvRealizeBrush>(dc, INDEX_DrvRealizeBrush));
}

BRUSHOBJ* TextBrush(PrinterDC* dc, COLORREF color, SURFOBJ* target) {
    return w32test::NewDeviceTextBrush(color, dc->dhpdev, dc->devinfo,
                                       Ddi<PFN_DrvDitherColor>(dc, INDEX_DrvDitherColor), target);
}

RECTL SurfaceBounds(const PrinterDC* dc, const SURFOBJ* surface, POINTL origin) {
    RECTL r{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy};
    if (dc->gdiinfo.ulHorzRes && dc->gdiinfo.ulVertRes) {
        r.left = std::max(r.left, -origin.x);
        r.top = std::max(r.top, -origin.y);
        r.right = std::min(r.right, LONG(dc->gdiinfo.ulHorzRes) - origin.x);
        r.bottom = std::min(r.bottom, LONG(dc->gdiinfo.ulVertRes) - origin.y);
    }
    return r;
}

std::vector<RECTL> ClipOnSurface(const PrinterDC* dc, const std::vector<RECTL>& clip, const SURFOBJ* surface,
                                 POINTL origin) {
    const RECTL bounds = SurfaceBounds(dc, surface, origin);
    std::vector<RECTL> out;
    for (const RECTL& r : clip) {
        const RECTL c{std::max(r.left - origin.x, bounds.left), std::max(r.top - origin.y, bounds.top),
                      std::min(r.right - origin.x, bounds.right),
                      std::min(r.bottom - origin.y, bounds.bottom)};
        if (c.left < c.right && c.top < c.bottom) out.push_back(c);
    }
    return NormalRegion(out);
}

std::function<BRUSHOBJ*(SURFOBJ*)> CaptureBrush(PrinterDC* dc) {
    const GdiObject brush = BrushOf(dc);
    const COLORREF text = dc->textColor, background = dc->background;
    if (brush.style == kNullBrush) return [](SURFOBJ*) -> BRUSHOBJ* { return nullptr; };
    return [dc, brush, text, background](SURFOBJ* target) {
        return MakeBrush(dc, brush, text, background, target);
    };
}

} // namespace w32::gdi
