// The cover-sheet renderer: the sheet's blocks one below the other, each
// drawn with its own font and ended by a rule.
#include "ui/fax/cover_sheet.h"

#include <cstring>

#include "settings/res_library.h"

#include <w32/gdi.h>
#include <w32/kernel.h>
#include <w32/text.h>

namespace {

// Fills a LOGFONTW by position. The first member, the height, stays 0 here because it depends on
// point size and resolution; StyleFont sets it in a copy.
#define FONT(weight, charset, pitch, face)                                                                   \
    { 0, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, pitch, face }
#define GOTHIC_P(weight) FONT(weight, 128, 50, u"ＭＳ Ｐゴシック")
#define GOTHIC(weight) FONT(weight, 128, 49, u"ＭＳ ゴシック")
#define MINCHO(weight) FONT(weight, 128, 17, u"ＭＳ 明朝")
#define MINCHO_P(weight) FONT(weight, 128, 18, u"ＭＳ Ｐ明朝")
#define ARIAL(weight) FONT(weight, 0, 16, u"Arial")

// Each entry holds four fonts in the order label, destination, text, sender, then eight string ids
// that the kStyle constants index. The order of the entries matters: the drawing code tests for
// style indexes 2, 3 and 4 to choose alignment, date form, name order and block order.
const COVER_STYLE kStyles[kCoverStyleCount] = {
    {{GOTHIC_P(700), MINCHO(400), MINCHO_P(400), MINCHO(400)},
     {31650, 31651, 31652, 31653, 31654, 31655, 31656, 31657}},
    {{GOTHIC_P(700), MINCHO(400), MINCHO_P(400), MINCHO(400)},
     {31658, 31651, 31652, 31659, 31654, 31655, 31656, 31657}},
    {{MINCHO_P(700), GOTHIC(400), MINCHO_P(400), GOTHIC(400)},
     {31660, 31651, 31661, 31653, 31662, 31655, 31656, 31657}},
    {{ARIAL(700), GOTHIC(400), GOTHIC_P(400), GOTHIC(400)},
     {31665, 31666, 31667, 31668, 31669, 31670, 31671, 31672}},
    {{ARIAL(700), GOTHIC(400), GOTHIC_P(400), GOTHIC(400)},
     {31673, 31666, 31667, 31668, 31669, 31670, 31671, 31672}},
};

#undef FONT
#undef GOTHIC_P
#undef GOTHIC
#undef MINCHO
#undef MINCHO_P
#undef ARIAL

// Fonts of a style.
enum : int { kFontLabel = 0, kFontDestination, kFontText, kFontSender };

// Fixed distances in thousandths of an inch.
constexpr DWORD k15mm = 5906, k20mm = 7874, k10mm = 3937, k5mm = 1969, k2mm = 787, k04mm = 157;
// Point sizes.
constexpr DWORD kDatePoints = 12, kTitlePoints = 48, kDestinationPoints = 18, kSenderPoints = 18,
                kPageCountPoints = 16, kSubjectPoints = 18, kRemarksPoints = 16;

constexpr COLORREF kGrey = 0x646464;
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kFormatChars = 1025; // wsprintfW's limit and the terminator

// Formats of the fields: a literal, or (null) the style text named beside it.
struct FIELD_FORMAT {
    const WCHAR* literal;
    int styleText;
};
// The kField constants index this table, so its order must follow theirs. The space after %s
// separates items that share a line, since the drawn width, which includes the space, is what
// moves the position on.
const FIELD_FORMAT kFieldFormats[kCoverFieldCount] = {
    {u"%s", 0},
    {u"%s ", 0},
    {u"%s ", 0},
    {u"%s ", 0},
    {nullptr, kStyleFax},
    {u"%s ", 0},
    {u"%s ", 0},
    {u"%s ", 0},
    {nullptr, kStyleTelephone},
    {nullptr, kStyleFax},
    {nullptr, kStyleEmail},
    {nullptr, kStylePageCount},
    {u"%s", 0},
    {u"%s ", 0},
};

// An index past the table falls back to style 0. The tests elsewhere single out only 2, 3 and 4,
// so such an index gets the default layout there as well.
const COVER_STYLE& StyleOf(const FAX_COVER_RENDER_STATE* state) {
    return kStyles[state->styleIndex < kCoverStyleCount ? state->styleIndex : 0];
}

// Uses the resolution in the state, which DrawCoverSheet has already scaled by the zoom, so
// distances shrink and grow together with the fonts.
LONG Mils(const FAX_COVER_RENDER_STATE* state, DWORD mils) {
    return CoverMils(mils, state->resolution);
}

// A style's font at the given size.
LOGFONTW StyleFont(const FAX_COVER_RENDER_STATE* state, int font, DWORD points) {
    // Works on a copy, so the shared table keeps its zero height and the same font can serve
    // several sizes.
    LOGFONTW lf = StyleOf(state).fonts[font];
    lf.lfHeight = CoverFontHeight(points, state->resolution);
    return lf;
}

LPCWSTR StyleText(const FAX_COVER_RENDER_STATE* state, int text) {
    LPCWSTR s = GetResString(StyleOf(state).textIds[text]);
    return s ? s : u"";
}

// A null pointer counts as an empty text, which lets the drawing functions test for both with one
// call.
int Length(LPCWSTR text) {
    int n = 0;
    while (text && text[n] != 0)
        ++n;
    return n;
}

LPCWSTR FieldFormat(const FAX_COVER_RENDER_STATE* state, int field) {
    // The field is used as an index unchecked. MeasureCoverField and DrawCoverField test the range
    // first, and the recipient block passes constants only.
    const FIELD_FORMAT& f = kFieldFormats[field];
    return f.literal ? f.literal : StyleText(state, f.styleText);
}

// The block text of a field (the page count as a number in `number`); a
// field text is kept within its array.
LPCWSTR FieldText(const FAX_COVER_RENDER_STATE* state, int field, WCHAR (&number)[16]) {
    const FAXCOVER_BLOCK* b = state->block;
    if (b == nullptr) return u"";
    switch (field) {
    case kFieldSubject:
        return b->Subject;
    case kFieldReceiptCompany1:
        return b->ReceiptCompany1;
    case kFieldReceiptCompany2:
        return b->ReceiptCompany2;
    case kFieldReceiptName:
        return b->ReceiptName;
    case kFieldReceiptFax:
        return b->ReceiptFaxnum;
    case kFieldSenderCompany1:
        return b->SenderCompany1;
    case kFieldSenderCompany2:
        return b->SenderCompany2;
    case kFieldSenderName:
        return b->SenderName;
    case kFieldSenderTelephone:
        return b->SenderTelnum;
    case kFieldSenderFax:
        return b->SenderFaxnum;
    case kFieldSenderEmail:
        return b->SenderEmail;
    case kFieldPageCount:
        // The result points into the caller's array, so that array must live until the text is
        // drawn. Sixteen characters hold any int with its sign and terminator.
        wsprintfW(number, u"%d", static_cast<int>(b->Pagenum));
        return number;
    case kFieldRemarks:
        return b->Text;
    case kFieldFixedForm:
        return b->Fixedform;
    default:
        return u"";
    }
}

// A block's rule below content of height g: at y + g + 2 mm; the block's
// height g + 5 mm.
LONG RuleBelow(const FAX_COVER_RENDER_STATE* state, int y, LONG g) {
    // The rule starts 2 mm below the content and is 0.4 mm thick. As the block counts 5 mm beyond
    // its content, about 2.6 mm stay free before the next block.
    FillHorizontalRule(state->dc, state->inner.left, state->inner.right, y + g + Mils(state, k2mm),
                       Mils(state, k04mm), kBlack);
    return g + Mils(state, k5mm);
}

LONG Larger(LONG a, LONG b) {
    return a > b ? a : b;
}

// The running position of the destination block: items flow from the line
// start and wrap at the inner right edge.
struct FLOW {
    const FAX_COVER_RENDER_STATE* state;
    LOGFONTW font;
    LONG lineStart;
    LONG x;
    LONG y;
    LONG lastHeight;
    LONG bottom;

    // Measures the item first, wraps if it would cross the right edge, then draws it and moves x
    // on by the drawn width. An empty text takes no room and leaves the position alone.
    void Place(LPCWSTR format, LPCWSTR text) {
        if (Length(text) == 0) return;
        SIZE size{0, 0};
        MeasureFormattedText(state->dc, &font, format, text, &size);
        // Wraps only when something already stands on the line. An item wider than the whole line
        // therefore stays where it is and is clipped, instead of moving down without gaining any
        // space.
        if (x > lineStart && x + size.cx > state->inner.right) {
            x = lineStart;
            y += lastHeight;
        }
        SIZE drawn{0, 0};
        DrawFormattedText(state->dc, &font, x, y, format, text, &state->inner, &drawn, TA_LEFT | TA_TOP);
        x += drawn.cx;
        lastHeight = drawn.cy;
        // Keeps the lowest edge reached by any item; the block takes its height from this and not
        // from y, which is only the top of the current line.
        bottom = Larger(bottom, y + drawn.cy);
    }
    void NewLine() {
        // Moves down only if the line holds something, so repeated calls, or a recipient whose
        // fields are all empty, leave no blank line.
        if (x != lineStart) y += lastHeight;
        x = lineStart;
    }
};

} // namespace

const COVER_STYLE* GetCoverStyles() {
    return kStyles;
}

// ---------------------------------------------------------------------------
// Units

LONG CoverPixels(DWORD hundredthsMm, DWORD r) {
    // Converts hundredths of a millimetre to ten-thousandths of an inch, rounded, and from there
    // to pixels. A width of 21000 gives 82677, which at 600 dots per inch becomes 4961 pixels. The
    // 64-bit arithmetic keeps the product from overflowing.
    const LONGLONG mils = (LONGLONG(hundredthsMm) * 1000 + 127) / 254;
    return LONG((mils * r + 5000) / 10000);
}

LONG CoverMils(DWORD mils, DWORD r) {
    // The distance counts in ten-thousandths of an inch, hence the divisor; adding 5000 rounds to
    // the nearest pixel. At 600 dots per inch, k15mm (5906) gives 354.
    return LONG((LONGLONG(r) * mils + 5000) / 10000);
}

LONG CoverFontHeight(DWORD points, DWORD r) {
    // One point is 1/72 inch, and 3600 is half the divisor, for rounding: 12 points at 600 dots
    // per inch give 100. The height is positive, which GDI matches against the cell height of a
    // font, and the cast keeps it to 16 bits.
    return static_cast<SHORT>((LONGLONG(points) * r * 100 + 3600) / 7200);
}

// ---------------------------------------------------------------------------
// Text

bool FormatCoverText(LPWSTR out, LPCWSTR format, LPCWSTR text) {
    // Cleared first, so the buffer holds a valid empty string even when the call returns false. It
    // must have room for kCoverTextChars characters and the terminator.
    out[0] = 0;
    const int formatLength = Length(format), textLength = Length(text);
    // Putting the text in place of %s can only shorten the sum of both lengths, so this one test
    // bounds every write below. An oversized text is refused as a whole, not cut.
    if (textLength == 0 || formatLength + textLength > kCoverTextChars) return false;
    int n = 0;
    // Only the first %s is replaced; a later one is copied as it stands. The inserted text is
    // never scanned for format marks, so "5%s" put into "FAX:%s" gives "FAX:5%s".
    bool filled = false;
    for (int i = 0; i < formatLength; ++i) {
        if (format[i] == u'%' && i + 1 < formatLength && format[i + 1] == u'%') {
            out[n++] = u'%';
            ++i;
        } else if (!filled && format[i] == u'%' && i + 1 < formatLength && format[i + 1] == u's') {
            for (int k = 0; k < textLength; ++k)
                out[n++] = text[k];
            filled = true;
            ++i;
        } else {
            out[n++] = format[i];
        }
    }
    out[n] = 0;
    return true;
}

void MeasureCoverText(HDC dc, const LOGFONTW* font, LPCWSTR text, SIZE* size) {
    HFONT f = CreateFontIndirectW(font);
    // The size is left untouched when no font can be made, so callers must set it beforehand.
    if (f == nullptr) return;
    HGDIOBJ old = SelectObject(dc, f);
    GetTextExtentPointW(dc, text, Length(text), size);
    // The font has to leave the device context before it is deleted, because GDI does not delete
    // an object properly while it is selected.
    SelectObject(dc, old);
    DeleteObject(f);
}

void MeasureFormattedText(HDC dc, const LOGFONTW* font, LPCWSTR format, LPCWSTR text, SIZE* size) {
    size->cx = size->cy = 0;
    WCHAR formatted[kCoverTextChars + 1];
    if (!FormatCoverText(formatted, format, text)) return;
    MeasureCoverText(dc, font, formatted, size);
}

// Draws with its own font, colours and alignment and puts the previous ones back, so blocks can be
// drawn in any order without affecting each other. If the font cannot be made, nothing is drawn
// and the size stays as the caller set it.
void DrawCoverText(HDC dc, const LOGFONTW* font, int x, int y, LPCWSTR text, const RECT* clip, SIZE* size,
                   UINT align) {
    HFONT f = CreateFontIndirectW(font);
    if (f == nullptr) return;
    HGDIOBJ old = SelectObject(dc, f);
    const COLORREF background = SetBkColor(dc, kWhite);
    const COLORREF color = SetTextColor(dc, kBlack);
    const UINT alignment = SetTextAlign(dc, align);
    const int n = Length(text);
    ExtTextOutW(dc, x, y, ETO_CLIPPED, clip, text, UINT(n), nullptr);
    // Measures the full text, including what the clip rectangle cut off, so the layout advances
    // the same whether or not the text was visible.
    GetTextExtentPointW(dc, text, n, size);
    SetTextAlign(dc, alignment);
    SetTextColor(dc, color);
    SetBkColor(dc, background);
    SelectObject(dc, old);
    DeleteObject(f);
}

void DrawFormattedText(HDC dc, const LOGFONTW* font, int x, int y, LPCWSTR format, LPCWSTR text,
                       const RECT* clip, SIZE* size, UINT align) {
    if (Length(text) == 0) {
        // Only the width is cleared here; the callers in this code pass a size that starts at
        // zero.
        size->cx = 0;
        return;
    }
    WCHAR formatted[kCoverTextChars + 1];
    if (!FormatCoverText(formatted, format, text)) {
        size->cx = size->cy = 0;
        return;
    }
    DrawCoverText(dc, font, x, y, formatted, clip, size, align);
}

void MeasureCoverField(const FAX_COVER_RENDER_STATE* state, const LOGFONTW* font, int field, SIZE* size) {
    size->cx = size->cy = 0;
    // Guards the index into the format table. An unknown field simply measures as zero.
    if (field < 0 || field >= kCoverFieldCount) return;
    WCHAR number[16];
    MeasureFormattedText(state->dc, font, FieldFormat(state, field), FieldText(state, field, number), size);
}

void DrawCoverField(const FAX_COVER_RENDER_STATE* state, const LOGFONTW* font, int x, int y, int field,
                    SIZE* size, UINT align) {
    if (field < 0 || field >= kCoverFieldCount) return;
    WCHAR number[16];
    LPCWSTR text = FieldText(state, field, number);
    // Returns without touching the size, as it does for an unknown field. Callers start from zero,
    // so an empty field adds neither width nor height.
    if (Length(text) == 0) return;
    DrawFormattedText(state->dc, font, x, y, FieldFormat(state, field), text, &state->inner, size, align);
}

// ---------------------------------------------------------------------------
// Rules and regions

void FillRectColor(HDC dc, const RECT* rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    if (brush == nullptr) return;
    HGDIOBJ old = SelectObject(dc, brush);
    // Right and bottom are exclusive, as usual for a RECT, so adjoining rectangles neither overlap
    // nor leave a gap.
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(brush);
}

void FrameRectColor(HDC dc, const RECT* rect, COLORREF color) {
    // Four strips one pixel wide, all inside the rectangle; because right and bottom are
    // exclusive, the last two edges start at right - 1 and bottom - 1.
    const RECT sides[4] = {{rect->left, rect->top, rect->right, rect->top + 1},
                           {rect->left, rect->bottom - 1, rect->right, rect->bottom},
                           {rect->left, rect->top, rect->left + 1, rect->bottom},
                           {rect->right - 1, rect->top, rect->right, rect->bottom}};
    for (const RECT& side : sides)
        FillRectColor(dc, &side, color);
}

void FillHorizontalRule(HDC dc, int left, int right, int top, int height, COLORREF color) {
    // A height that rounds to zero becomes one pixel, so thin rules survive small zooms. At 30
    // dots per inch, 0.4 mm rounds to 0.
    const RECT rule{left, top, right, top + (height == 0 ? 1 : height)};
    FillRectColor(dc, &rule, color);
}

// Returns 1 with a copy of the clip region, which the caller must delete, 0 when the device
// context has none, and -1 on failure. In the last two cases the region is null, so there is
// nothing to free.
int GetClipRegion(HDC dc, HRGN* region) {
    *region = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn copies into an existing region and cannot create one, so without the empty region
    // there is nothing to ask for.
    if (*region == nullptr) return -1;
    const int kept = GetClipRgn(dc, *region);
    if (kept != 1) {
        DeleteObject(*region);
        *region = nullptr;
    }
    return kept;
}

// ---------------------------------------------------------------------------
// The sheet

void FormatCoverDate(const FAX_COVER_RENDER_STATE* state, LPWSTR out) {
    int year, month, day;
    // Only the value 1 selects the date stored in the state; anything else takes today's date from
    // the local clock.
    if (state->dateSet == 1) {
        year = state->year;
        month = state->month;
        day = state->day;
    } else {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        year = now.wYear;
        month = now.wMonth;
        day = now.wDay;
    }
    // Style 3 writes month, day, year and style 4 year, month, day; the others use a resource
    // pattern that receives year, month, day in that order. %02d is a minimum width, so month 3
    // prints as 03 while a four-digit year prints in full.
    if (state->styleIndex == 3)
        wsprintfW(out, u"%02d/%02d/%02d", month, day, year);
    else if (state->styleIndex == 4)
        wsprintfW(out, u"%02d/%02d/%02d", year, month, day);
    else
        wsprintfW(out, GetResString(31663), year, month, day);
}

void DrawCoverDate(FAX_COVER_RENDER_STATE* state, int, int y, SIZE* size) {
    size->cx = size->cy = 0;
    // When the date is off, the size stays zero and the title moves up into its place.
    if (state->flags[kCoverDate] == 0) return;
    const LOGFONTW lf = StyleFont(state, kFontLabel, kDatePoints);
    WCHAR text[kFormatChars] = {};
    FormatCoverDate(state, text);
    // With right alignment, x is the end of the text, so the left position passed in is not
    // needed.
    DrawCoverText(state->dc, &lf, state->inner.right, y, text, &state->inner, size, TA_RIGHT | TA_TOP);
}

void DrawCoverTitle(FAX_COVER_RENDER_STATE* state, int, int y, SIZE* size) {
    const LOGFONTW lf = StyleFont(state, kFontLabel, kTitlePoints);
    const LONG rule = Mils(state, k2mm);
    // The title has no flag and is drawn on each sheet, between two grey bands.
    FillHorizontalRule(state->dc, state->inner.left, state->inner.right, y, rule, kGrey);
    SIZE text{0, 0};
    DrawCoverText(state->dc, &lf, state->inner.left, y + rule, StyleText(state, kStyleTitle), &state->inner,
                  &text, TA_LEFT | TA_TOP);
    FillHorizontalRule(state->dc, state->inner.left, state->inner.right, y + rule + text.cy, rule, kGrey);
    size->cx = text.cx;
    // The two bands take 4 mm of these 10 mm; the other 6 mm separate the title from the block
    // below.
    size->cy = text.cy + Mils(state, k10mm);
}

// A line of a label and a field after it in the value font, both of the
// points, with the rule below: its size.
void DrawLabelledField(FAX_COVER_RENDER_STATE* state, int x, int y, int labelStyle, int valueFont,
                       DWORD points, int field, SIZE* size) {
    const LOGFONTW label = StyleFont(state, kFontLabel, points);
    const LOGFONTW value = StyleFont(state, valueFont, points);
    SIZE a{0, 0}, b{0, 0};
    DrawCoverText(state->dc, &label, x, y, StyleText(state, labelStyle), &state->inner, &a, TA_LEFT | TA_TOP);
    // The field starts where the label ended. Without label text the width is zero, and the field
    // begins at x itself.
    DrawCoverField(state, &value, x + a.cx, y, field, &b, TA_LEFT | TA_TOP);
    size->cx = a.cx + b.cx;
    // The rule goes below the taller of the two, since label and value may use different typefaces
    // and one of them may be empty.
    size->cy = RuleBelow(state, y, Larger(a.cy, b.cy));
}

void DrawCoverFixedRecipient(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size) {
    DrawLabelledField(state, x, y, kStyleDestLabel, kFontDestination, kDestinationPoints, kFieldFixedForm,
                      size);
}

void DrawCoverRecipients(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size) {
    size->cx = size->cy = 0;
    const BYTE* flags = state->flags;
    const bool any = flags[kCoverDestName] || flags[kCoverDestFax] || flags[kCoverDestCompany] ||
                     flags[kCoverDestDepartment];
    // With none of the four parts wanted, the whole block drops out, label and rule included, and
    // takes no height.
    if (!any) return;
    const LOGFONTW label = StyleFont(state, kFontLabel, kDestinationPoints);
    SIZE labelSize{0, 0};
    DrawCoverText(state->dc, &label, x, y, StyleText(state, kStyleDestLabel), &state->inner, &labelSize,
                  TA_LEFT | TA_TOP);

    // Mode 2 prints the single recipient held in the block; other values list the recipients of
    // the state, and mode 0 also shrinks the font for long lists.
    const BYTE mode = flags[kCoverDestMode];
    // Limits the range to the list and keeps first at or below end, so the unsigned difference
    // below cannot wrap. With 5 recipients, a range of 8 to 12 becomes 5 to 5 and prints nobody.
    DWORD end = state->end < state->destinationCount ? state->end : state->destinationCount;
    const DWORD first = state->first < end ? state->first : end;
    // Both the line start and the current x lie right after the label, so wrapped lines and
    // further recipients align with the first item and not with the label.
    FLOW flow{state,
              StyleFont(state, kFontDestination, kDestinationPoints),
              x + labelSize.cx,
              x + labelSize.cx,
              y,
              0,
              y};
    const DWORD onSheet = end - first;
    // From ten recipients on, the height shrinks in proportion to their number. At 600 dots per
    // inch 18 points are 150 pixels; 10 recipients keep that and 20 get 75. The minimum of 1
    // matters because GDI takes a height of 0 as a request for its default size.
    if (mode == 0 && onSheet >= 10) {
        const LONG h = LONG(flow.font.lfHeight * 10 / LONG(onSheet));
        flow.font.lfHeight = h < 1 ? 1 : h;
    }
    const bool nameFirst = state->styleIndex == 3 || state->styleIndex == 4;
    WCHAR number[16];
    if (mode == 2) {
        // Name and company trade places by style, and the department always stays between them.
        const int order[3] = {nameFirst ? kFieldReceiptName : kFieldReceiptCompany1, kFieldReceiptCompany2,
                              nameFirst ? kFieldReceiptCompany1 : kFieldReceiptName};
        for (int field : order) {
            // The fields and the switches have separate numbering, so each field is mapped back to
            // the flag that turns it on.
            const int flag = field == kFieldReceiptName       ? kCoverDestName
                             : field == kFieldReceiptCompany1 ? kCoverDestCompany
                                                              : kCoverDestDepartment;
            if (flags[flag]) flow.Place(FieldFormat(state, field), FieldText(state, field, number));
        }
        // The fax number gets a line of its own below the other parts.
        if (flags[kCoverDestFax]) {
            flow.NewLine();
            flow.Place(FieldFormat(state, kFieldReceiptFax), FieldText(state, kFieldReceiptFax, number));
        }
        flow.NewLine();
    } else if (state->destinations != nullptr) {
        for (DWORD i = first; i < end; ++i) {
            const FAX_DESTINATION& d = state->destinations[i];
            // Each recipient starts on a fresh line; this does nothing if the position is already
            // at a line start.
            flow.NewLine();
            const struct {
                int flag;
                const WCHAR* text;
            } items[3] = {{nameFirst ? kCoverDestName : kCoverDestCompany, nameFirst ? d.name : d.company},
                          {kCoverDestDepartment, d.department},
                          {nameFirst ? kCoverDestCompany : kCoverDestName, nameFirst ? d.company : d.name}};
            for (const auto& item : items)
                if (flags[item.flag]) flow.Place(u"%s ", item.text);
            if (flags[kCoverDestFax]) {
                flow.NewLine();
                // The prefix is fixed here, while mode 2 takes its fax format from the style's
                // resource text.
                flow.Place(nameFirst ? u"Fax:%s" : u"FAX:%s", d.faxNumber);
            }
            flow.NewLine();
        }
    }
    // The label's height is the minimum, so the rule stays clear of it even when no item was
    // drawn.
    const LONG bottom = Larger(flow.bottom, y + labelSize.cy);
    size->cx = labelSize.cx;
    size->cy = RuleBelow(state, y, bottom - y);
}

void DrawCoverSender(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size) {
    size->cx = size->cy = 0;
    const BYTE* flags = state->flags;
    bool any = false;
    // Relies on the sender flags being numbered consecutively from name to e-mail; a new flag must
    // lie inside that range to count.
    for (int f = kCoverSenderName; f <= kCoverSenderEmail; ++f)
        any = any || flags[f] != 0;
    if (!any) return;
    const LOGFONTW label = StyleFont(state, kFontLabel, kSenderPoints);
    const LOGFONTW value = StyleFont(state, kFontSender, kSenderPoints);
    SIZE labelSize{0, 0};
    DrawCoverText(state->dc, &label, x, y, StyleText(state, kStyleSenderLabel), &state->inner, &labelSize,
                  TA_LEFT | TA_TOP);
    // Style 2 sets the sender lines flush with the right edge, though the label stays on the left.
    // The x position and the alignment must change together, because right-aligned text ends at x.
    const bool right = state->styleIndex == 2;
    const int vx = right ? state->inner.right : x + labelSize.cx;
    const UINT align = right ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP;
    const bool nameFirst = state->styleIndex == 3 || state->styleIndex == 4;
    const struct {
        int flag;
        int field;
    } lines[6] = {{nameFirst ? kCoverSenderName : kCoverSenderCompany,
                   nameFirst ? kFieldSenderName : kFieldSenderCompany1},
                  {kCoverSenderDepartment, kFieldSenderCompany2},
                  {nameFirst ? kCoverSenderCompany : kCoverSenderName,
                   nameFirst ? kFieldSenderCompany1 : kFieldSenderName},
                  {kCoverSenderTelephone, kFieldSenderTelephone},
                  {kCoverSenderFax, kFieldSenderFax},
                  {kCoverSenderEmail, kFieldSenderEmail}};
    LONG vy = y;
    for (const auto& line : lines) {
        if (!flags[line.flag]) continue;
        SIZE drawn{0, 0};
        DrawCoverField(state, &value, vx, vy, line.field, &drawn, align);
        // A line that is switched on but empty reports no height, so the following line closes the
        // gap.
        vy += drawn.cy;
    }
    size->cx = labelSize.cx;
    size->cy = RuleBelow(state, y, Larger(labelSize.cy, vy - y));
}

void DrawCoverPageCount(FAX_COVER_RENDER_STATE* state, int, int y, SIZE* size) {
    size->cx = size->cy = 0;
    if (state->flags[kCoverPageCount] == 0) return;
    const LOGFONTW lf = StyleFont(state, kFontLabel, kPageCountPoints);
    SIZE text{0, 0};
    // Number and wording come from the field's format in one piece, so no separate label is drawn.
    DrawCoverField(state, &lf, state->inner.right, y, kFieldPageCount, &text, TA_RIGHT | TA_TOP);
    size->cx = text.cx;
    size->cy = RuleBelow(state, y, text.cy);
}

void DrawCoverSubject(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size) {
    size->cx = size->cy = 0;
    if (state->flags[kCoverSubject] == 0) return;
    // The switch is tested here because DrawLabelledField draws its label and rule even when the
    // field is empty.
    DrawLabelledField(state, x, y, kStyleSubjectLabel, kFontText, kSubjectPoints, kFieldSubject, size);
}

void DrawCoverRemarks(FAX_COVER_RENDER_STATE* state, int x, int y, SIZE* size) {
    size->cx = size->cy = 0;
    if (state->block == nullptr) return;
    const LOGFONTW indentFont = StyleFont(state, kFontLabel, kRemarksPoints);
    const LOGFONTW textFont = StyleFont(state, kFontText, kRemarksPoints);
    // The remarks are set in by the width of six spaces in the label font, so the indent scales
    // with the zoom and depends on the style.
    constexpr WCHAR kIndent[] = u"      ";
    SIZE indent{0, 0};
    MeasureCoverText(state->dc, &indentFont, kIndent, &indent);
    SIZE drawn{0, 0};
    DrawCoverText(state->dc, &indentFont, x, y, kIndent, &state->inner, &drawn, TA_LEFT | TA_TOP);

    WCHAR text[kCoverTextChars + 1];
    int n = 0;
    // Copies at most kCoverTextChars characters; the rest of a longer text is not printed. Every
    // line cut from this copy therefore fits the line buffer below.
    for (; n < kCoverTextChars && state->block->Text[n] != 0; ++n)
        text[n] = state->block->Text[n];
    text[n] = 0;
    LONG ly = y;
    int start = 0;
    // The loop runs to n inclusive so that the end of the text closes the last line. For "A", CR,
    // LF, "B", n is 4: the line feed at 2 yields "A", and the end at 4 yields "B".
    for (int i = 0; i <= n; ++i) {
        if (i < n && text[i] != u'\n') continue;
        // The line runs from start to i, without the carriage return of a
        // CR LF pair.
        int stop = i;
        if (i < n && stop > start && text[stop - 1] == u'\r') --stop;
        WCHAR line[kCoverTextChars + 1];
        int m = 0;
        // Each tab becomes one space, so the line never grows and text does not align at tab
        // stops.
        for (int k = start; k < stop; ++k)
            line[m++] = text[k] == u'\t' ? u' ' : text[k];
        // An empty string would measure zero high and the blank line would vanish, so a space
        // stands in for it. Empty remarks take one line for the same reason.
        if (m == 0) line[m++] = u' ';
        line[m] = 0;
        SIZE lineSize{0, 0};
        DrawCoverText(state->dc, &textFont, x + indent.cx, ly, line, &state->inner, &lineSize,
                      TA_LEFT | TA_TOP);
        ly += lineSize.cy;
        start = i + 1;
    }
    size->cx = indent.cx;
    // The remarks end with the same 5 mm as the other blocks but without a rule.
    size->cy = ly - y + Mils(state, k5mm);
}

// Turns the paper size into pixels, then stacks the blocks from the top down, each starting where
// the one before it ended. The state's box and inner rectangles must be set first, since the
// blocks read their edges from them.
void DrawCoverSheet(FAX_COVER_RENDER_STATE* state) {
    if (state == nullptr || state->block == nullptr) return;
    const DWORD r = DWORD((LONGLONG(state->resolution) * state->zoom + 50) / 100);
    // The zoomed resolution is stored because fonts and distances read it from the state. Unless
    // the zoom is 100, a second call would scale it again, so the caller must set it anew before
    // each call. A resolution of 600 at zoom 50 becomes 300.
    state->resolution = r;
    // The insets of both sides are limited to the paper size, so the unsigned subtraction below
    // cannot wrap; insets that are too large give a width or height of zero.
    const DWORD insetW =
        2 * state->insetHorizontal < state->layoutWidth ? 2 * state->insetHorizontal : state->layoutWidth;
    const DWORD insetH =
        2 * state->insetVertical < state->layoutHeight ? 2 * state->insetVertical : state->layoutHeight;
    const LONG width = CoverPixels(state->layoutWidth - insetW, r);
    const LONG height = CoverPixels(state->layoutHeight - insetH, r);
    // The origin is added after the conversion, so it counts in pixels and does not scale with the
    // zoom.
    state->box.left = CoverPixels(state->insetHorizontal, r) + state->originX;
    state->box.top = CoverPixels(state->insetVertical, r) + state->originY;
    state->box.right = state->box.left + width;
    state->box.bottom = state->box.top + height;
    // Text stays 15 mm from the sides of the box and 20 mm from its top and bottom.
    state->inner.left = state->box.left + Mils(state, k15mm);
    state->inner.top = state->box.top + Mils(state, k20mm);
    state->inner.right = state->box.right - Mils(state, k15mm);
    state->inner.bottom = state->box.bottom - Mils(state, k20mm);

    const bool clip = state->flags[kCoverFixedPaper] == 0;
    HRGN kept = nullptr, box = nullptr;
    int hadClip = 0;
    if (clip) {
        // The previous clip region has to be fetched before the box replaces it, or it could not
        // be restored at the end.
        hadClip = GetClipRegion(state->dc, &kept);
        box = CreateRectRgn(state->box.left, state->box.top, state->box.right, state->box.bottom);
        if (box) SelectClipRgn(state->dc, box);
    }

    const int x = state->inner.left;
    int y = state->inner.top;
    SIZE s{0, 0};
    using Block = void (*)(FAX_COVER_RENDER_STATE*, int, int, SIZE*);
    // All styles share the first three blocks; the third lists the recipient's details or prints
    // the fixed form, depending on the flag.
    const Block head[3] = {DrawCoverDate, DrawCoverTitle,
                           state->flags[kCoverDestDetails] ? DrawCoverRecipients : DrawCoverFixedRecipient};
    const Block byStyle[3][4] = {
        {DrawCoverSender, DrawCoverPageCount, DrawCoverSubject, DrawCoverRemarks},
        {DrawCoverPageCount, DrawCoverSubject, DrawCoverRemarks, DrawCoverSender},
        {DrawCoverSender, DrawCoverSubject, DrawCoverRemarks, DrawCoverPageCount},
    };
    // Style 2 moves the sender to the end, style 3 moves the page count to the end, and all
    // others, style 4 included, use the first row.
    const int order = state->styleIndex == 2 ? 1 : state->styleIndex == 3 ? 2 : 0;
    for (Block block : head) {
        // Cleared for each block, so one that draws nothing cannot pass on the height of the block
        // before it.
        s = {0, 0};
        block(state, x, y, &s);
        y += s.cy;
    }
    for (Block block : byStyle[order]) {
        s = {0, 0};
        block(state, x, y, &s);
        y += s.cy;
    }
    const LONG rule = Mils(state, k2mm);
    // The closing band hangs on the bottom of the inner area, not on y, so it stays in place
    // however short the text is.
    FillHorizontalRule(state->dc, state->inner.left, state->inner.right, state->inner.bottom - rule, rule,
                       kGrey);
    // Comes after all text and rules, so the image lies on top of them, and before the clip region
    // is restored, so the box still limits it.
    DrawCoverImage(state);

    if (clip) {
        // Passing null removes clipping altogether, which restores a device context that had no
        // region. SelectClipRgn works with a copy, so both regions can be deleted right
        // afterwards.
        SelectClipRgn(state->dc, hadClip == 1 ? kept : nullptr);
        if (box) DeleteObject(box);
        if (kept) DeleteObject(kept);
    }
}
