// The owner-drawn previews of the inserted-sheet dialogs: the index paper
// (2743), the inserted sheet (2417) and the index tab with its heading text
// (2418 and 2466). Pictures and labels come from the resource library.
#include "settings/res_library.h"
#include "ui/dialogs/intersheet_dialogs.h"
#include "ui/pictures/pictures.h"

#include <cstdlib>

namespace {

// Paints three previews from the current context values. Each entry point stores its item
// rectangle in the dialog state before drawing. The sheet and tab previews complement each other:
// PrnTabIndex decides which one shows a picture. The index paper and the sheet are put together
// from ready-made bitmaps chosen by number, whereas the tab is computed first as geometry scaled
// to the window and then drawn in layers, where a later layer hides parts of an earlier one.
constexpr WCHAR kPreviewFace[] = u"ＭＳ Ｐゴシック";

// A positive height sets the cell height and a negative one the character height, as usual for
// LOGFONT; callers here use both.
LOGFONTW PreviewFont(LONG height) {
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = 400;
    font.lfCharSet = 128;
    font.lfPitchAndFamily = 50;
    lstrcpynW(font.lfFaceName, kPreviewFace, LF_FACESIZE);
    return font;
}

// A missing list reads as 0, so callers need no null check but cannot tell it from a real 0.
SHORT ListValue(const OPTION_LIST* list) {
    return list != nullptr ? list->current : 0;
}

// The caller owns the bitmap and deletes it; null has to be expected.
HBITMAP Bitmap(UINT id) {
    HMODULE module = LoadResLibrary();
    HBITMAP bitmap = LoadResBitmap(module, MAKEINTRESOURCEW(WORD(id)));
    FreeResLibrary();
    return bitmap;
}

// The tab numbers of the index paper preview.
void DrawTabNumbers(HDC dc, const RECT& rect, int count, const LOGFONTW& font) {
    int places = 5, step = 18;
    switch (count) {
    case 2:
        places = 2, step = 44;
        break;
    case 3:
        places = 3, step = 27;
        break;
    case 4:
        places = 4, step = 22;
        break;
    default:
        break;
    }
    // Outside 2 to 5 tabs the five places cannot show the whole run, so the first two and last two
    // numbers are drawn around a gap. For 8 tabs they are 1, 2, gap, 7, 8: place 3 gives 8 - (5 -
    // 1 - 3) = 7.
    const bool shortened = count < 2 || count > 5;
    // Starts half a tab below the top edge: 27 + 62 / 2 = 58 for two tabs, 33 + 24 / 2 = 45 for
    // five.
    int y = (count == 2 ? 27 : 33) + (124 / places) / 2;
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(dc, handle);
    const int mode = SetBkMode(dc, TRANSPARENT);
    for (int place = 0; place < places; ++place, y += step) {
        int number = place + 1;
        if (shortened) {
            // The loop still advances y here, which leaves the gap open.
            if (place == 2) continue;
            if (place > 2) number = count - (places - 1 - place);
        }
        WCHAR text[16] = {};
        const int length = wsprintfW(text, u"%2d/%2d", number, count);
        ExtTextOutW(dc, rect.left + 54, rect.top + y, ETO_CLIPPED, &rect, text, length, nullptr);
    }
    SetBkMode(dc, mode);
    // The font must be out of the device context before it is deleted.
    SelectObject(dc, previous);
    DeleteObject(handle);
}

} // namespace

void DrawIndexPaperPreview(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* context) {
    if (item == nullptr || context == nullptr) return;
    InterSheetDialogState(context)->indexPaperPreview = item->rcItem;
    DrawPreviewFrame(item);
    const int count = ListValue(context->lpTabIndexNum);
    const UINT picture = count == 2 ? 15880 : count == 3 ? 15881 : count == 4 ? 15882 : 15883;
    const LOGFONTW font = PreviewFont(12);
    // The number of labels is passed separately as 5 in the drawing call below; change both
    // together.
    const BITMAP_LABEL labels[] = {
        {28575, GetResStringLength(28575), 115, 20},  {28577, GetResStringLength(28577), 115, 35},
        {28576, GetResStringLength(28576), 115, 115}, {28577, GetResStringLength(28577), 115, 130},
        {28574, GetResStringLength(28574), 80, 160},
    };
    const RECT& rect = item->rcItem;
    HBITMAP paper = Bitmap(picture);
    if (paper != nullptr) {
        DrawBitmapWithTexts(paper, item->hDC, 5, labels, &font, rect.top, rect.left, 0, 0);
        DeleteObject(paper);
    }
    // These steps place the text bitmap vertically at 124 / k - s + 44: 62 - 30 + 44 = 76 for two
    // tabs and 24 - 18 + 44 = 50 for five.
    int k = 5, s = 18;
    if (count == 2) k = 2, s = 30;
    if (count == 3) k = 3, s = 24;
    if (count == 4) k = 4, s = 21;
    HBITMAP mask = Bitmap(15885), image = Bitmap(15884);
    if (mask != nullptr && image != nullptr)
        DrawBitmapWithTextAndMask(mask, image, item->hDC, 28573, GetResStringLength(28573), rect.left + 100,
                                  rect.top + 124 / k - s + 44, 15, 3, &font);
    // Deleted separately, since one of the two may have loaded without the other.
    if (mask != nullptr) DeleteObject(mask);
    if (image != nullptr) DeleteObject(image);
    // The same range test as in DrawTabNumbers, so this bitmap goes with the shortened numbering.
    // The numbers follow last and lie on top.
    if (count < 2 || count > 5) BlitMaskedBitmapById(item->hDC, rect.left + 80, rect.top + 80, 15887, 15886);
    DrawTabNumbers(item->hDC, rect, count, font);
}

void DrawSheetPreview(HWND, const DRAWITEMSTRUCT* item, UI_CONTEXT* context) {
    if (item == nullptr || context == nullptr) return;
    InterSheetDialogState(context)->sheetPreview = item->rcItem;
    // With tabs chosen nothing is painted here; DrawTabPreview covers that case.
    if (context->PrnTabIndex.current != 0) return;
    DrawPreviewFrame(item);
    const SHORT layout = ListValue(context->lpLayout);
    const bool twoUpLayout = layout == 5 || layout == 8;
    // Counts quarter turns, and an odd number means landscape. Orientation 2 together with a
    // two-up layout makes 2 turns, which is portrait again.
    int turns = 0;
    if (context->lpOrientation != nullptr && context->lpOrientation->current == 2) ++turns;
    // Layout_Check2 takes precedence: the POD settings count for turning just when it is not 1.
    if (context->Layout_Check2.current == 1) {
        if (context->Nup_Check.current == 1 && twoUpLayout) ++turns;
    } else if (context->POD_Check.current == 1) {
        if (context->POD_Nup_Check.current == 1 && twoUpLayout) ++turns;
        if (context->POD_OnePerSheet_Check.current == 1) ++turns;
    }
    const bool landscape = (turns & 1) != 0;
    const bool duplex = (context->Layout_Check2.current == 1 && context->Duplex_Check.current == 1) ||
                        (context->POD_Check.current == 1 && context->POD_Duplex_Check.current == 1);
    const SHORT binding = ListValue(context->lpInterSheetListBinding);
    const SHORT sides = ListValue(context->lpDuplex);
    UINT picture = 15890;
    switch (ListValue(context->lpInterSheetListPRNType)) {
    case 0:
        picture = landscape ? 15893 : 15890;
        break;
    case 1:
        picture = landscape ? 15895 : 15892;
        break;
    case 2:
        picture = landscape ? 15899 : 15898;
        break;
    case 3:
        // Type 3 chooses its pair by the list's binding. Type 4 uses the same pairs by the duplex
        // setting, or the pictures of type 2 when the job is not duplex.
        picture = binding == 2 ? (landscape ? 15901 : 15900) : (landscape ? 15903 : 15902);
        break;
    case 4:
        if (duplex)
            picture = sides == 2 ? (landscape ? 15901 : 15900) : (landscape ? 15903 : 15902);
        else
            picture = landscape ? 15899 : 15898;
        break;
    case 5:
        picture = landscape ? 15907 : 15906;
        break;
    case 6:
        picture = landscape ? 15894 : 15891;
        break;
    default:
        break;
    }
    const RECT& rect = item->rcItem;
    // The two orientations need different offsets. SRCAND leaves the frame's background visible
    // under white pixels.
    if (landscape)
        BlitBitmapById(item->hDC, rect.left + 10, rect.top - 2, picture, SRCAND);
    else
        BlitBitmapById(item->hDC, rect.left + 25, rect.top + 10, picture, SRCAND);
}

namespace {

// The caller presets the character set and pitch as fallbacks; they change only when the face is
// found.
struct FACE_QUERY {
    LPCWSTR face;
    BYTE charSet;
    BYTE pitchAndFamily;
    bool found;
};

// Returning 1 continues the enumeration and 0 stops it at the first TrueType font with exactly
// this name.
int CALLBACK FindTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
    auto* query = reinterpret_cast<FACE_QUERY*>(data);
    if ((type & TRUETYPE_FONTTYPE) == 0 || lstrcmpW(font->lfFaceName, query->face) != 0) return 1;
    query->charSet = font->lfCharSet;
    query->pitchAndFamily = font->lfPitchAndFamily;
    query->found = true;
    return 0;
}

// The working record of one tab drawing.
struct TAB_GEOMETRY {
    HWND dialog;
    HDC dc;
    HWND preview;
    RECT client;
    RECT tab;
    // Limits the heading: from x = 0 to the tab's right edge, and above and below by both gaps.
    RECT textClip;
    RECT tabCopy;
    SHORT paperCode;
    SHORT available;
    SHORT centreX;
    SHORT centreY;
    // In hundredths of a millimetre, before conversion to pixels.
    LONG tabLengthMm100;
    int dpi;
    int halfWidth;
    int tabLength;
    int gap1;
    int gap2;
    int textOffset;
    // In ten-thousandths, so 10000 is full size.
    int scale;
    SHORT direction;
    SHORT position;
    WCHAR face[32];
    SHORT style;
    BYTE size;
    WCHAR heading[65];
};

// Adds half the divisor to round to nearest: 24 hundredths of an inch at 96 dpi give (2304 + 50) /
// 100 = 23 pixels.
int Pixels(int dpi, int hundredthsOfInch) {
    return (dpi * hundredthsOfInch + 50) / 100;
}

int Scaled(int value, int scale) {
    return (value * scale + 5000) / 10000;
}

// Works in full-size pixels first, finds the scale, and then shrinks the lengths before any
// rectangle is built from them.
void ComputeTabGeometry(TAB_GEOMETRY& g, UI_CONTEXT* context) {
    const int d = g.dpi;
    const int width = g.client.right - g.client.left, height = g.client.bottom - g.client.top;
    g.centreX = static_cast<SHORT>(width / 2 + 28);
    g.centreY = static_cast<SHORT>(height / 2 + 5);
    g.paperCode = ListValue(context->lpTabPaperSize);
    const LONG length = g.paperCode == 1025 ? 27940 : 29700;
    int count = ListValue(context->lpTabIndexNum);
    if (count < 1) count = 1; // a sheet without tabs is drawn as one tab
    // Margins and the spaces between tabs are taken off the paper length and the rest is shared
    // out. With length 29700, margins of 10 and 10, 5 tabs and spaces of 5: (29700 - 40 * 100) / 5
    // = 5140, or 51.4 mm.
    g.tabLengthMm100 = (length - (context->TabTopMargin.current + context->TabBottomMargin.current +
                                  (count - 1) * context->TabIndexSpace.current) *
                                     100) /
                       count;
    // Converts to hundredths of an inch and then to pixels: 5140 becomes 202, which is 194 pixels
    // at 96 dpi.
    g.tabLength = Pixels(d, (g.tabLengthMm100 * 10 + 127) / 254);
    g.halfWidth = Pixels(d, 24);
    g.textOffset = Pixels(d, (context->TabTextPosition.current * 1000 + 127) / 254);
    g.gap1 = Pixels(d, 16);
    g.gap2 = Pixels(d, 8);
    const int f = Pixels(d, 47);
    int available = Pixels(d, 104) + f;
    // A tab too long for the space is shrunk to fit: at 96 dpi 45 + 194 exceeds 145, so the scale
    // is 1450000 / 239 = 6066. Shorter tabs share one fixed scale, here 1450000 / 188 = 7712, so
    // their lengths stay comparable.
    if (f + g.tabLength > available) {
        if (count == 6) available = 124;
        g.scale = available * 10000 / (f + g.tabLength);
    } else {
        g.scale = available * 10000 / (f + Pixels(d, 149));
    }
    g.available = static_cast<SHORT>(available);
    g.halfWidth = Scaled(g.halfWidth, g.scale);
    g.tabLength = Scaled(g.tabLength, g.scale);
    g.textOffset = Scaled(g.textOffset, g.scale);
    g.gap1 = Scaled(g.gap1, g.scale);
    g.gap2 = Scaled(g.gap2, g.scale);
    g.tab = {g.centreX - g.halfWidth, g.centreY - g.tabLength / 2, g.centreX + g.halfWidth,
             g.centreY + g.tabLength / 2};
    g.tabCopy = g.tab;
    g.textClip = {0, g.tab.top - g.gap1 - g.gap2, g.tab.right, g.tab.bottom + g.gap1 + g.gap2};
    // The limits are written back to the context, so drawing can change the stored font size. The
    // narrowing to a byte further down relies on the limited value.
    RANGE_VALUE& size = context->TabTextFontSize;
    if (size.current < size.minimum) size.current = size.minimum;
    if (size.current > size.maximum) size.current = size.maximum;
    g.direction = ListValue(context->lpTabTextOrient);
    g.position = ListValue(context->lpTabTextAlign);
    lstrcpynW(g.face, context->TabTextFontName, 32);
    g.style = ListValue(context->lpTabTextFontStyle);
    g.size = static_cast<BYTE>(size.current);
    const INTERSHEET_EDIT* edit = InterSheetEdit(context);
    // Without an edit record the heading stays empty, because the geometry record starts zeroed.
    if (edit != nullptr) lstrcpynW(g.heading, edit->workingHeadingText, 65);
}

// Owns its pen but not the brush, which the caller deletes afterwards.
void DrawPolygon(HDC dc, const POINT* points, int count, COLORREF pen, HBRUSH brush) {
    HPEN handle = CreatePen(PS_SOLID, 1, pen);
    HGDIOBJ previousPen = SelectObject(dc, handle);
    HGDIOBJ previousBrush = SelectObject(dc, brush);
    Polygon(dc, points, count);
    SelectObject(dc, previousBrush);
    SelectObject(dc, previousPen);
    DeleteObject(handle);
}

void DrawHeading(const TAB_GEOMETRY& g) {
    LOGFONTW font{};
    // Converts points to pixels and then applies the drawing scale: size 10 at 96 dpi gives 99600
    // / 7200 = 13, and 8 at scale 6066. The minus sign asks for character height.
    font.lfHeight = -std::abs(Scaled((g.size * g.dpi * 100 + 3600) / 7200, g.scale));
    // In tenths of a degree: 900 makes the text read upwards, 2700 downwards.
    font.lfEscapement = font.lfOrientation = g.direction == 1 ? 900 : 2700;
    font.lfWeight = (g.style == 2 || g.style == 4) ? 700 : 400;
    font.lfItalic = (g.style == 3 || g.style == 4) ? 1 : 0;
    FACE_QUERY query{g.face, 128, 50, false};
    EnumFontFamiliesW(g.dc, nullptr, FindTrueTypeFace, reinterpret_cast<LPARAM>(&query));
    font.lfCharSet = query.charSet;
    font.lfPitchAndFamily = query.pitchAndFamily;
    // On Windows a leading @ selects the vertical variant of a Far East face, whose characters
    // stand upright in turned text. The copy is one shorter to leave room for it.
    if (g.direction == 3 && query.charSet == 128) {
        font.lfFaceName[0] = u'@';
        lstrcpynW(font.lfFaceName + 1, g.face, LF_FACESIZE - 1);
    } else {
        lstrcpynW(font.lfFaceName, g.face, LF_FACESIZE);
    }
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ previous = SelectObject(g.dc, handle);
    const int length = lstrlenW(g.heading);
    SIZE extent{};
    GetTextExtentPoint32W(g.dc, g.heading, length, &extent);
    const int h = extent.cy;
    // The measured height is that of unturned text, so after turning it is the width across the
    // tab. Upward text has its top at the left and starts at minus h / 2; downward text has it at
    // the right and starts at plus h / 2.
    const int x = g.direction == 1 ? g.centreX + g.textOffset - h / 2 : g.centreX + h / 2 + g.textOffset;
    int y = g.centreY;
    UINT align = TA_CENTER;
    // Upward text ends at the top of the tab, so aligning it there needs TA_RIGHT, while downward
    // text begins there and needs TA_LEFT. Position 3 is the mirror case.
    if (g.position == 1) {
        y = g.tab.top;
        align = g.direction == 1 ? TA_RIGHT : TA_LEFT;
    } else if (g.position == 3) {
        y = g.tab.bottom;
        align = g.direction == 1 ? TA_LEFT : TA_RIGHT;
    }
    const UINT previousAlign = SetTextAlign(g.dc, align);
    const int mode = SetBkMode(g.dc, TRANSPARENT);
    const COLORREF color = SetTextColor(g.dc, RGB(0, 0, 0));
    ExtTextOutW(g.dc, x, y, ETO_CLIPPED, &g.textClip, g.heading, length, nullptr);
    SetTextColor(g.dc, color);
    SetBkMode(g.dc, mode);
    SetTextAlign(g.dc, previousAlign);
    SelectObject(g.dc, previous);
    DeleteObject(handle);
}

// Layers are painted in a fixed order: body, heading, white cover, grey outline, label, mark. The
// heading's clip is a plain rectangle, so text running past the slanted edges is hidden by the
// cover; the outline follows because the cover runs along the same edges.
void DrawTab(TAB_GEOMETRY& g, UI_CONTEXT* context) {
    const LONG l = g.tab.left, t = g.tab.top, r = g.tab.right, b = g.tab.bottom;
    const int g1 = g.gap1, g2 = g.gap2;
    // The tab body, filled with the tab pattern (plain yellow when the
    // pattern cannot be had).
    const POINT body[] = {{l - g1, t - g1 - g2}, {l, t - g1 - g2}, {l, t - g1},          {r, t}, {r, b},
                          {l, b + g1},           {l, b + g1 + g2}, {l - g1, b + g1 + g2}};
    HBITMAP pattern = Bitmap(15912);
    HBRUSH fill = pattern != nullptr ? CreatePatternBrush(pattern) : nullptr;
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    if (pattern != nullptr) DeleteObject(pattern);
    if (fill == nullptr) fill = CreateSolidBrush(RGB(255, 255, 0));
    DrawPolygon(g.dc, body, 8, RGB(255, 255, 0), fill);
    DeleteObject(fill);
    DrawHeading(g);
    const POINT cover[] = {
        {r + g2, t - g1 - g2}, {l, t - g1 - g2},         {l, t - g1}, {r, t}, {r, b + 1}, {l, b + g1 + 1},
        {l, b + g1 + g2 + 1},  {r + g2, b + g1 + g2 + 1}};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    DrawPolygon(g.dc, cover, 8, RGB(255, 255, 255), white);
    DeleteObject(white);
    HPEN grey = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ previousPen = SelectObject(g.dc, grey);
    MoveToEx(g.dc, l, t - g1, nullptr);
    LineTo(g.dc, r, t);
    LineTo(g.dc, r, b);
    LineTo(g.dc, l, b + g1);
    SelectObject(g.dc, previousPen);
    DeleteObject(grey);
    // The paper label.
    LPCWSTR label = g.paperCode == 1025   ? GetResString(28561)
                    : g.paperCode == 1033 ? GetResString(28560)
                                          : u"--";
    // Nine points, not scaled with the tab: at 96 dpi 90000 / 7200 gives -12, so the label keeps
    // its size when the tab shrinks.
    LOGFONTW font = PreviewFont(-((g.dpi * 900 + 3600) / 7200));
    HFONT handle = CreateFontIndirectW(&font);
    HGDIOBJ previousFont = SelectObject(g.dc, handle);
    const int mode = SetBkMode(g.dc, TRANSPARENT);
    const UINT previousAlign = SetTextAlign(g.dc, TA_LEFT);
    ExtTextOutW(g.dc, g.client.left + 4, g.client.top + 4, ETO_CLIPPED, &g.client, label, lstrlenW(label),
                nullptr);
    SetTextAlign(g.dc, previousAlign);
    SetBkMode(g.dc, mode);
    SelectObject(g.dc, previousFont);
    DeleteObject(handle);
    // The print-type mark.
    const SHORT type = ListValue(context->lpInterSheetListPRNType);
    const UINT mark = type == 1 ? 15910 : (type == 2 || type == 4) ? 15911 : type == 6 ? 15909 : 15908;
    BlitBitmapById(g.dc, g.client.left + 8, g.client.top + 24, mark, SRCAND);
}

} // namespace

void DrawTabPreview(HWND dialog, const DRAWITEMSTRUCT* item, UI_CONTEXT* context, WORD control) {
    if (item == nullptr || context == nullptr) return;
    InterSheetDialogState(context)->tabPreview = item->rcItem;
    if (context->PrnTabIndex.current == 0) {
        // Paints over a tab drawn earlier, once tabs are no longer chosen.
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    DrawPreviewFrame(item);
    // GPTR zeroes the record, which the geometry step relies on for fields it may leave unset.
    auto* g = static_cast<TAB_GEOMETRY*>(GlobalAlloc(GPTR, sizeof(TAB_GEOMETRY)));
    if (g == nullptr) return;
    g->dialog = dialog;
    g->dc = item->hDC;
    g->preview = item->hwndItem != nullptr ? item->hwndItem : GetDlgItem(dialog, control);
    // The drawing uses the control's client coordinates from here on, not the item rectangle.
    GetClientRect(g->preview, &g->client);
    g->dpi = GetDeviceCaps(item->hDC, LOGPIXELSX);
    ComputeTabGeometry(*g, context);
    DrawTab(*g, context);
    GlobalFree(g);
}
