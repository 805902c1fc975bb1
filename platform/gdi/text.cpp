// Text on a printer DC: logical fonts, the text state of the DC (colour,
// background mode, alignment, mapping), text extents in the machine's glyph
// cells, and ExtTextOutW, which hands the string to the graphics library's
// DrvTextOut with a real STROBJ and FONTOBJ. Also the DC's clip box and the
// list of the machine's faces.
#include "engine/clip.h"

#include "engine/fonts.h"
#include "engine/live_objects.h"
#include "engine/surfaces.h"
#include "gdi/mapping.h"
#include "gdi/printdc.h"
#include "kernel/kernel_internal.h"

#include <w32/kernel.h>
#include <w32/testing/engine.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>

using w32::kernel::Fail;

namespace w32::gdi {
namespace {

constexpr uint32_t kFontMagic = 0x544E4F46; // "FONT"

struct FontObject {
    uint32_t magic = kFontMagic;
    LOGFONTW lf{};
    ULONG id = 0;
    // The ids of the font realized at other sizes than its own (by a
    // mapping that scales it), by device height and width; kept under the
    // lock of Realized, as DCs of several threads may draw with one font (the
    // stock font).
    std::map<std::pair<LONG, LONG>, ULONG> scaled;
};

engine::LiveSet& LiveFonts() {
    static engine::LiveSet live;
    return live;
}

ULONG NextFontId() {
    static std::atomic<ULONG> id{1};
    return ++id;
}

// The font a DC has before one is selected: 16 pixels, regular.
FontObject* StockFont() {
    static FontObject stock = [] {
        FontObject f;
        f.lf.lfHeight = 16;
        f.lf.lfWeight = FW_NORMAL;
        f.lf.lfCharSet = SHIFTJIS_CHARSET;
        const char16_t face[] = u"System";
        std::memcpy(f.lf.lfFaceName, face, sizeof face);
        f.id = 1;
        return f;
    }();
    return &stock;
}

FontObject* FontFromHandle(HGDIOBJ h) {
    if (!h) return nullptr;
    if (h == StockFont()) return StockFont();
    if (!LiveFonts().Contains(h)) return nullptr;
    auto* f = static_cast<FontObject*>(h);
    return f->magic == kFontMagic ? f : nullptr;
}

FontObject& FontOf(PrinterDC* dc) {
    FontObject* f = FontFromHandle(dc->font);
    return f ? *f : *StockFont();
}

// A font as the device gets it: its height scaled by the mapping's y scale
// and its width by the x scale (a negative height stays a character height,
// and a size does not vanish), with the id of that size.
struct DeviceFont {
    LOGFONTW lf{};
    ULONG id = 0;
};

LONG KeptNonZero(LONG scaled, LONG given) {
    return scaled == 0 && given != 0 ? (given < 0 ? -1 : 1) : scaled;
}

DeviceFont Realized(const PrinterDC* dc, FontObject& font) {
    DeviceFont device{font.lf, font.id};
    device.lf.lfHeight = KeptNonZero(DeviceHeight(dc, font.lf.lfHeight), font.lf.lfHeight);
    device.lf.lfWidth = KeptNonZero(DeviceWidth(dc, font.lf.lfWidth), font.lf.lfWidth);
    if (device.lf.lfHeight == font.lf.lfHeight && device.lf.lfWidth == font.lf.lfWidth) return device;
    static std::mutex scaledLock;
    std::lock_guard lock(scaledLock);
    auto [it, added] = font.scaled.try_emplace({device.lf.lfHeight, device.lf.lfWidth}, 0);
    if (added) it->second = NextFontId();
    device.id = it->second;
    return device;
}

// Cell metrics come from the machine's built-in font.
LONG CellHeight(const LOGFONTW& lf) {
    return w32::engine::FontCellHeight(lf);
}

LONG CharWidth(const LOGFONTW& lf, WCHAR c) {
    return w32::engine::CharAdvance(lf, c);
}

SIZE Extent(const LOGFONTW& lf, LPCWSTR text, int count) {
    SIZE size{0, CellHeight(lf)};
    for (int i = 0; i < count; ++i)
        size.cx += CharWidth(lf, text[i]);
    return size;
}

// One face of the machine.
struct Face {
    const char16_t* name;
    BYTE charSet;
    BYTE pitchAndFamily;
    DWORD type;
};

constexpr Face kFaces[] = {
    {u"ＭＳ ゴシック", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, TRUETYPE_FONTTYPE},
    {u"@ＭＳ ゴシック", SHIFTJIS_CHARSET, FIXED_PITCH | FF_MODERN, TRUETYPE_FONTTYPE},
    {u"ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, TRUETYPE_FONTTYPE},
    {u"@ＭＳ 明朝", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN, TRUETYPE_FONTTYPE},
    {u"ＭＳ Ｐゴシック", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_MODERN, TRUETYPE_FONTTYPE},
    {u"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_ROMAN, TRUETYPE_FONTTYPE},
    {u"Arial", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, TRUETYPE_FONTTYPE},
    {u"Arial", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, TRUETYPE_FONTTYPE},
    {u"Courier New", ANSI_CHARSET, FIXED_PITCH | FF_MODERN, TRUETYPE_FONTTYPE},
    {u"Times New Roman", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, TRUETYPE_FONTTYPE},
    {u"System", SHIFTJIS_CHARSET, VARIABLE_PITCH | FF_SWISS, RASTER_FONTTYPE},
};

bool SameName(const char16_t* a, const char16_t* b) {
    for (; *a && *b; ++a, ++b) {
        char16_t x = *a, y = *b;
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return *a == *b;
}

// The engine's font type of a logical font's face: the face's own type,
// TrueType for a face the machine substitutes.
FLONG FaceType(const LOGFONTW& lf) {
    for (const Face& face : kFaces)
        if (SameName(face.name, lf.lfFaceName))
            return face.type == RASTER_FONTTYPE ? FO_TYPE_RASTER : FO_TYPE_TRUETYPE;
    return FO_TYPE_TRUETYPE;
}

PrinterDC* Dc(HDC hdc) {
    return FromHandle(hdc);
}

// What one string needs when it is drawn (now, or for each band).
struct TextRun {
    std::u16string text;
    std::vector<POINTL> origins; // each glyph's origin on its baseline, on the page
    RECTL box{};                 // the string's background rectangle on the page
    bool opaque = false;
    RECTL opaqueRect{};
    COLORREF color = 0;
    COLORREF background = 0xFFFFFF;
    std::vector<RECTL> clip;
    bool clipped = false;
    ULONG clipId = 0;
    std::vector<RECTL> extra; // underline and strike-out bars
    LOGFONTW lf{};
    ULONG fontId = 0;
    FLONG fontType = FO_TYPE_TRUETYPE;
    SIZE resolution{};
    bool positionsGiven = false; // the application fixed the advances
};

void PlayText(PrinterDC* dc, const TextRun& run, SURFOBJ* surface, POINTL origin) {
    auto moved = [&](RECTL r) {
        return RECTL{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    };
    std::vector<POINTL> origins;
    for (const POINTL& p : run.origins)
        origins.push_back(POINTL{p.x - origin.x, p.y - origin.y});
    w32::engine::String* str =
        w32::engine::NewStringObject(run.text, origins, moved(run.box), run.positionsGiven);
    w32::engine::Font* font = w32::engine::NewFontObject(run.lf, run.fontId, run.fontType, run.resolution);
    // The DC's clip (the page while it has none) cut to the surface's part
    // of the page: a clip the application made may reach past the page.
    const std::vector<RECTL> rects = ClipOnSurface(
        dc,
        run.clipped
            ? run.clip
            : std::vector<RECTL>{RECTL{0, 0, LONG(dc->gdiinfo.ulHorzRes), LONG(dc->gdiinfo.ulVertRes)}},
        surface, origin);
    if (rects.empty()) {
        w32::engine::DeleteFontObject(font);
        w32::engine::DeleteStringObject(str);
        return;
    }
    engine::Clip clip;
    engine::InitClip(clip, rects);
    clip.co.iUniq = run.clipId;
    // Solid brushes of the text's colours, as GDI hands a driver for text.
    BRUSHOBJ* fore = TextBrush(dc, run.color, surface);
    BRUSHOBJ* back = run.opaque ? TextBrush(dc, run.background, surface) : nullptr;
    RECTL opaqueRect = moved(run.opaqueRect);
    std::vector<RECTL> extra;
    for (const RECTL& r : run.extra)
        extra.push_back(moved(r));
    extra.push_back(RECTL{0, 0, 0, 0});
    POINTL brushOrigin{-origin.x, -origin.y}; // the page's origin on the band
    auto* s = engine::SurfaceFromHandle(dc->hsurf);
    auto fn = reinterpret_cast<PFN_DrvTextOut>(dc->ddi[INDEX_DrvTextOut]);
    if (fn && s && (s->hooks & HOOK_TEXTOUT))
        fn(surface, &str->so, &font->fo, &clip.co, run.extra.empty() ? nullptr : extra.data(),
           run.opaque ? &opaqueRect : nullptr, fore, back, &brushOrigin, 0x0D0D);
    else
        EngTextOut(surface, &str->so, &font->fo, &clip.co, run.extra.empty() ? nullptr : extra.data(),
                   run.opaque ? &opaqueRect : nullptr, fore, back, &brushOrigin, 0x0D0D);
    w32test::DeleteBrush(fore);
    if (back) w32test::DeleteBrush(back);
    w32::engine::DeleteFontObject(font);
    w32::engine::DeleteStringObject(str);
}

} // namespace

HGDIOBJ StockFontHandle() {
    return StockFont();
}

bool IsFont(HGDIOBJ h) {
    return FontFromHandle(h) != nullptr;
}

HGDIOBJ SelectFont(PrinterDC* dc, HGDIOBJ font) {
    HGDIOBJ previous = dc->font ? static_cast<HGDIOBJ>(dc->font) : static_cast<HGDIOBJ>(StockFont());
    NoteSelection(dc->font, font);
    dc->font = static_cast<HFONT>(font);
    return previous;
}

bool DeleteFont(HGDIOBJ h) {
    if (h == StockFont()) return true;
    if (!IsFont(h)) return false;
    LiveFonts().Erase(h);
    delete static_cast<FontObject*>(h);
    return true;
}

} // namespace w32::gdi

using namespace w32::gdi;

W32API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    auto* f = new FontObject;
    f->lf = *lplf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    f->id = NextFontId();
    LiveFonts().Insert(f);
    return reinterpret_cast<HFONT>(f);
}

W32API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality,
                                DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = BYTE(bItalic);
    lf.lfUnderline = BYTE(bUnderline);
    lf.lfStrikeOut = BYTE(bStrikeOut);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = pszFaceName[i];
    return CreateFontIndirectW(&lf);
}

W32API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return ExchangeAttribute(hdc, &PrinterDC::textColor, color & 0xFFFFFF, true, CLR_INVALID);
}

W32API COLORREF WINAPI GetTextColor(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::textColor, CLR_INVALID);
}

W32API COLORREF WINAPI GetBkColor(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::background, CLR_INVALID);
}

W32API int WINAPI SetBkMode(HDC hdc, int mode) {
    return ExchangeAttribute(hdc, &PrinterDC::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE, 0);
}

W32API int WINAPI GetBkMode(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::bkMode, 0);
}

W32API UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    return ExchangeAttribute(hdc, &PrinterDC::textAlign, align, true, GDI_ERROR);
}

W32API UINT WINAPI GetTextAlign(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::textAlign, GDI_ERROR);
}

W32API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    PrinterDC* dc = Dc(hdc);
    if (!dc || !psizl || c < 0 || (c > 0 && !lpString)) return Fail(ERROR_INVALID_PARAMETER);
    const SIZE device = Extent(Realized(dc, FontOf(dc)).lf, lpString, c);
    *psizl = SIZE{LogicalWidth(dc, device.cx), LogicalHeight(dc, device.cy)};
    return TRUE;
}

// The metrics of the font as the DC realizes it, in logical units: its
// cell, four fifths of it above the baseline, a half-width character's
// advance as the average width and a full-width one's as the widest; the weight of the design it is drawn
// with (regular or bold).
W32API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    PrinterDC* dc = Dc(hdc);
    if (!dc || !lptm) return Fail(ERROR_INVALID_PARAMETER);
    const LOGFONTW lf = Realized(dc, FontOf(dc)).lf;
    const LONG cell = CellHeight(lf), ascent = w32::engine::FontAscent(lf);
    const LONG full = CharWidth(lf, u'\x3042');
    std::memset(lptm, 0, sizeof *lptm);
    lptm->tmHeight = LogicalHeight(dc, cell);
    lptm->tmAscent = LogicalHeight(dc, ascent);
    lptm->tmDescent = lptm->tmHeight - lptm->tmAscent;
    lptm->tmAveCharWidth = LogicalWidth(dc, CharWidth(lf, u'M'));
    lptm->tmMaxCharWidth = LogicalWidth(dc, full);
    lptm->tmWeight = w32::engine::DesignWeight(lf.lfWeight);
    lptm->tmItalic = lf.lfItalic ? 1 : 0;
    lptm->tmUnderlined = lf.lfUnderline ? 1 : 0;
    lptm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    lptm->tmCharSet = lf.lfCharSet;
    lptm->tmLastChar = 0xFFFF;
    lptm->tmDefaultChar = u'?';
    lptm->tmBreakChar = u' ';
    return TRUE;
}

W32API BOOL WINAPI GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpsz) {
    return GetTextExtentPoint32W(hdc, lpString, c, lpsz);
}

namespace {

// The directions of a line of text on the page for the font's escapement
// (tenths of a degree, counter-clockwise): along its baseline (u) and
// towards its descent (v). Right angles are exact.
struct TextAxes {
    double ux = 1, uy = 0, vx = 0, vy = 1;
    explicit TextAxes(LONG escapement) {
        const LONG tenths = ((escapement % 3600) + 3600) % 3600;
        double c, s;
        switch (tenths) {
        case 0:
            c = 1, s = 0;
            break;
        case 900:
            c = 0, s = 1;
            break;
        case 1800:
            c = -1, s = 0;
            break;
        case 2700:
            c = 0, s = -1;
            break;
        default: {
            const double a = tenths * 3.14159265358979323846 / 1800.0;
            c = std::cos(a), s = std::sin(a);
        }
        }
        ux = c, uy = -s, vx = s, vy = c;
    }
    bool RightAngle() const { return ux == 0 || uy == 0; }
    // The point `along` the baseline and `down` towards the descent from p.
    POINTL At(POINTL p, LONG along, LONG down) const {
        return POINTL{p.x + LONG(std::lround(along * ux + down * vx)),
                      p.y + LONG(std::lround(along * uy + down * vy))};
    }
    // The page rectangle that holds the turned rectangle [a0, a1] x [d0, d1]
    // of the text's axes, seen from p.
    RECTL Bounds(POINTL p, LONG a0, LONG a1, LONG d0, LONG d1) const {
        const POINTL c[4] = {At(p, a0, d0), At(p, a1, d0), At(p, a0, d1), At(p, a1, d1)};
        RECTL r{c[0].x, c[0].y, c[0].x, c[0].y};
        for (const POINTL& q : c) {
            r.left = std::min(r.left, q.x), r.top = std::min(r.top, q.y);
            r.right = std::max(r.right, q.x), r.bottom = std::max(r.bottom, q.y);
        }
        return r;
    }
};

// An underline or strike-out bar from `d0` to `d1` below the text's top
// line over its width: one rectangle when the text runs along an axis,
// else a chain of squares of the bar's thickness along the turned baseline.
void AddBar(std::vector<RECTL>& bars, const TextAxes& ax, POINTL corner, LONG width, LONG d0, LONG d1) {
    if (ax.RightAngle()) {
        bars.push_back(ax.Bounds(corner, 0, width, d0, d1));
        return;
    }
    const LONG thickness = d1 - d0;
    for (LONG along = 0; along < width; along += thickness) {
        const POINTL centre = ax.At(corner, along + thickness / 2, d0 + thickness / 2);
        bars.push_back(RECTL{centre.x - thickness / 2, centre.y - thickness / 2,
                             centre.x - thickness / 2 + thickness, centre.y - thickness / 2 + thickness});
    }
}

} // namespace

// The reference point (x, y) is placed by the DC's alignment along the
// font's turned axes; the glyph origins then follow along the baseline,
// which the escapement turns counter-clockwise, and so do the underline and
// strike-out bars. ETO_CLIPPED narrows the clip to the rectangle, ETO_OPAQUE
// fills the rectangle with the background colour; in the background mode
// OPAQUE the string's box (the page rectangle that holds it) is filled.
W32API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString,
                               UINT c, const INT* lpDx) {
    PrinterDC* dc = Dc(hdc);
    if (!dc || !dc->inPage || (c > 0 && !lpString)) return Fail(ERROR_INVALID_PARAMETER);
    if (c == 0 && !(options & ETO_OPAQUE)) return TRUE;
    const DeviceFont font = Realized(dc, FontOf(dc));
    const LONG height = CellHeight(font.lf);
    const LONG ascent = height * 4 / 5;
    // Given advances are logical: each glyph goes where the sum of those
    // before it lands on the device.
    std::vector<LONG> advances(c);
    LONG width = 0, given = 0;
    for (UINT i = 0; i < c; ++i) {
        if (lpDx) {
            given += lpDx[i];
            advances[i] = DeviceWidth(dc, given) - width;
        } else {
            advances[i] = CharWidth(font.lf, lpString[i]);
        }
        width += advances[i];
    }
    const POINTL ref = ToDevice(dc, x, y);
    LONG left = 0, top = 0; // the cell's top-left corner from the reference point, in the text's axes
    if ((dc->textAlign & TA_CENTER) == TA_CENTER)
        left = -width / 2;
    else if (dc->textAlign & TA_RIGHT)
        left = -width;
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE)
        top = -ascent;
    else if (dc->textAlign & TA_BOTTOM)
        top = -height;
    const TextAxes ax(font.lf.lfEscapement);
    const POINTL corner = ax.At(ref, left, top);

    auto run = std::make_shared<TextRun>();
    run->text.assign(lpString ? lpString : u"", c);
    LONG pen = 0;
    for (UINT i = 0; i < c; ++i) {
        run->origins.push_back(ax.At(corner, pen, ascent));
        pen += advances[i];
    }
    run->box = ax.Bounds(corner, 0, width, 0, height);
    run->color = dc->textColor;
    run->background = dc->background;
    RECTL shown{};
    if (lprect) shown = ToDeviceRect(dc, lprect->left, lprect->top, lprect->right, lprect->bottom);
    if ((options & ETO_OPAQUE) && lprect) {
        run->opaque = true;
        run->opaqueRect = shown;
    } else if (dc->bkMode == OPAQUE && c > 0) {
        run->opaque = true;
        run->opaqueRect = run->box;
    }
    run->clipped = dc->clipped;
    run->clip = dc->clip;
    run->clipId = dc->clipId;
    if ((options & ETO_CLIPPED) && lprect) {
        std::vector<RECTL> base =
            dc->clipped
                ? dc->clip
                : std::vector<RECTL>{RECTL{0, 0, LONG(dc->gdiinfo.ulHorzRes), LONG(dc->gdiinfo.ulVertRes)}};
        std::vector<RECTL> out;
        for (const RECTL& r : base) {
            RECTL i{std::max(r.left, shown.left), std::max(r.top, shown.top), std::min(r.right, shown.right),
                    std::min(r.bottom, shown.bottom)};
            if (i.left < i.right && i.top < i.bottom) out.push_back(i);
        }
        run->clipped = true;
        run->clip = NormalRegion(out);
        run->clipId = 0; // a clip of this call only
    }
    if (run->clipped && run->clip.empty()) return TRUE;
    run->lf = font.lf;
    run->fontId = font.id;
    run->fontType = FaceType(font.lf);
    run->resolution = SIZE{LONG(dc->gdiinfo.ulLogPixelsX), LONG(dc->gdiinfo.ulLogPixelsY)};
    run->positionsGiven = lpDx != nullptr;
    // Underline under the baseline, strike-out through the middle of the
    // ascent; each bar a twentieth of the cell high (one pixel at least).
    const LONG bar = std::max<LONG>(1, height / 20);
    if (font.lf.lfUnderline && c > 0) AddBar(run->extra, ax, corner, width, ascent + bar, ascent + 2 * bar);
    if (font.lf.lfStrikeOut && c > 0) AddBar(run->extra, ax, corner, width, ascent / 2, ascent / 2 + bar);
    return Draw(dc, [dc, run](SURFOBJ* band, POINTL origin) { PlayText(dc, *run, band, origin); }) ? TRUE
                                                                                                   : FALSE;
}

W32API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    if (c < 0) return Fail(ERROR_INVALID_PARAMETER);
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

namespace {

// The smallest device rectangle around the DC's clip (the printable area
// while it has none) and the clip's region type.
int DeviceClipBox(const PrinterDC* dc, RECTL* box) {
    if (!dc->clipped) {
        *box = RECTL{0, 0, LONG(dc->gdiinfo.ulHorzRes), LONG(dc->gdiinfo.ulVertRes)};
        return SIMPLEREGION;
    }
    *box = RegionBox(dc->clip);
    return RegionType(dc->clip);
}

} // namespace

W32API int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    PrinterDC* dc = Dc(hdc);
    if (!dc || !lprect) return ERROR;
    RECTL box{};
    const int type = DeviceClipBox(dc, &box);
    if (type == NULLREGION) {
        *lprect = RECT{0, 0, 0, 0};
        return type;
    }
    const POINTL a = ToLogical(dc, box.left, box.top), b = ToLogical(dc, box.right, box.bottom);
    *lprect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return type;
}

W32API int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    return ExchangeAttribute(hdc, &PrinterDC::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE, 0);
}

W32API int WINAPI GetStretchBltMode(HDC hdc) {
    return AttributeOf(hdc, &PrinterDC::stretchMode, 0);
}

// The fonts of a device context: without one (a null DC among them) nothing
// is enumerated and the result is 0.
W32API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam) {
    if (!Dc(hdc)) return Fail(ERROR_INVALID_HANDLE, 0);
    if (!lpProc) return 0;
    int result = 1;
    const char16_t* lastFamily = nullptr;
    for (const Face& face : kFaces) {
        if (lpLogfont ? !SameName(face.name, lpLogfont) : lastFamily && SameName(face.name, lastFamily))
            continue;
        lastFamily = face.name;
        LOGFONTW lf{};
        lf.lfHeight = 16;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = face.charSet;
        lf.lfPitchAndFamily = face.pitchAndFamily;
        std::u16string name = face.name;
        std::memcpy(lf.lfFaceName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        TEXTMETRICW tm{};
        tm.tmHeight = 16;
        tm.tmAscent = 12;
        tm.tmDescent = 4;
        tm.tmAveCharWidth = 8;
        tm.tmMaxCharWidth = 16;
        tm.tmWeight = FW_NORMAL;
        tm.tmLastChar = 0xFFFF;
        tm.tmDefaultChar = u'?';
        tm.tmBreakChar = u' ';
        tm.tmPitchAndFamily = face.pitchAndFamily;
        tm.tmCharSet = face.charSet;
        result = lpProc(&lf, &tm, face.type, lParam);
        if (result == 0) break;
    }
    return result;
}
