// The settings summary of the library dialogs: seven tabs over a read-only
// edit, each tab a plain-text summary of one area of a setting set, built
// from a table of rows per page (and a table of steps for the fax cover
// sheet); and the previews of the summarised set beside it.
//
// The text goes into a buffer of 65,536 characters. Each piece (at most
// 1,024 characters, the most one formatting call writes) lands at the
// running offset modulo 64,512, so a piece always fits; a very long summary
// wraps to the start and overwrites its oldest text.
#include "ui/library/settings_summary.h"

#include "settings/driver_services.h"
#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pictures/pictures.h"

#include <cstdarg>
#include <cstring>

namespace {

// The wrap point plus one full piece: 64,512 + 1,024 = 65,536. Change kSummaryChars and kWrapChars
// together: a piece starting at the highest offset, 64,511, runs up to 65,535 and still leaves one
// character in the block.
constexpr int kSummaryChars = 65536;
constexpr int kWrapChars = 64512;
constexpr int kPieceChars = 1025;
// Size including the terminating zero, so a label holds at most 255 characters.
constexpr int kLabelChars = 256;
constexpr int kTabTextChars = 65;
constexpr int kTabCount = 7;
constexpr UINT kOn = 21110;
constexpr UINT kOff = 21111;
// Written in place of a value that has no text of its own, such as a number outside the expected
// range or a missing list.
constexpr WCHAR kNone[] = u"--";
constexpr WCHAR kRule67[] = u"-------------------------------------------------------------------";
constexpr WCHAR kRule65[] = u"-----------------------------------------------------------------";

// String ids of the tab captions in tab order. The index is also the index into kTables, and
// IsFontSummaryTab relies on the last one being 6, so a tab is moved or added in all three places.
constexpr UINT kTabTexts[kTabCount] = {21138, 21140, 21142, 21143, 21144, 21145, 21146};

// The running text of one summary.
struct SUMMARY_TEXT {
    LPWSTR buffer;
    // Total characters written so far. It keeps growing past the wrap point; only Put reduces it
    // modulo kWrapChars when it picks the place to write.
    LONG offset;
};

// Copies the characters without their terminating zero, so the text ends correctly only if the
// buffer was zeroed beforehand. The length is not checked here: callers must keep a piece within
// 1,024 characters.
void Put(SUMMARY_TEXT& s, LPCWSTR piece) {
    const int length = lstrlenW(piece);
    const LONG at = s.offset % kWrapChars;
    std::memcpy(s.buffer + at, piece, size_t(length) * sizeof(WCHAR));
    s.offset += length;
}

// Formats with wvsprintfW, which knows no floating-point conversions; that is why fractions are
// printed as two integers. The format is often a label assembled at run time, so a percent sign
// meant as text must be doubled in it, as in the zoom row's "\t%d  %%".
void Putf(SUMMARY_TEXT& s, LPCWSTR format, ...) {
    WCHAR piece[kPieceChars];
    va_list args;
    va_start(args, format);
    wvsprintfW(piece, format, args);
    va_end(args);
    Put(s, piece);
}

// Up to three results are used in a single Putf call (see FaxPageCount), so the strings must stay
// valid side by side; a GetResString with one reused buffer would break these lines.
LPCWSTR Res(UINT id) {
    return GetResString(id);
}

// Turns a missing name into an empty string, so that lstrcatW and %s get a valid pointer.
LPCWSTR Safe(LPCWSTR text) {
    return text != nullptr ? text : u"";
}

// Narrowed to a signed 16-bit number so that negative settings compare as such; Intensity depends
// on this for its values -2 and -1.
SHORT Value(WORD feature) {
    return static_cast<SHORT>(GetFeatureValue(feature));
}

// Empty text for a feature whose dialog is 0xFFFF. Otherwise exactly 1 reads as on, and any other
// value as off.
LPCWSTR OnOff(WORD feature) {
    if (GetFeatureDialog(feature) == 0xFFFF) return u"";
    return Res(Value(feature) == 1 ? kOn : kOff);
}

LPCWSTR ValueText(WORD feature) {
    return Safe(GetValueName(feature, Value(feature)));
}

LPCWSTR Check(const CHECK_VALUE& value) {
    return Res(value.current == 1 ? kOn : kOff);
}

// Pad labels: {OS class (0 any), selector, text}, ended by class -1.
struct SUMMARY_PAD_LABEL {
    DWORD osClass;
    WORD selector;
    WCHAR text[65];
};
const SUMMARY_PAD_LABEL kPadLabels[] = {
    {0, 1, u""}, {0, 2, u"\t\t"}, {0, 3, u"\t"}, {0, 4, u""}, {0, 5, u""}, {0, 6, u"\t"}, {DWORD(-1), 0, u""},
};

DWORD PadClass() {
    switch (GetOsClass()) {
    case 0x10000001:
    case 0x10000002:
    case 0x10000004:
        return 1;
    case 0x20000001:
        return 2;
    case 0x21000002:
        return 3;
    case 0x21000004:
        return 4;
    default:
        return 0xFFFF; // no row carries it
    }
}

} // namespace

// Spacing put between a label and its value to line up the columns: selector 2 gives two tabs, 3
// and 6 give one, and 1, 4 and 5 give nothing. The first matching row wins. An unknown selector
// ends at the closing row and yields its empty text, so the result is never null and points into
// the static table.
LPCWSTR GetPadLabel(WORD selector) {
    const DWORD osClass = PadClass();
    const SUMMARY_PAD_LABEL* row = kPadLabels;
    for (; row->osClass != DWORD(-1); ++row)
        if ((row->osClass == 0 || row->osClass == osClass) && row->selector == selector) return row->text;
    return row->text;
}

namespace {

// A label of a row: prefix and feature name, the pad label, the format;
// cut to 256 characters.
void BuildLabel(LPWSTR label, LPCWSTR prefix, WORD feature, WORD pad, LPCWSTR format) {
    // A null prefix drops the feature name as well, while an empty prefix keeps it: the row for
    // 603 uses u"" to print its name without a line break. For row 116 the parts join to "\r\n",
    // the name, no padding and "\t%d  %%", which Putf then fills with the number.
    WCHAR work[kPieceChars * 2] = {};
    if (prefix != nullptr) {
        lstrcatW(work, prefix);
        lstrcatW(work, Safe(GetFeatureName(feature)));
    }
    if (pad != 0) lstrcatW(work, GetPadLabel(pad));
    if (format != nullptr) lstrcatW(work, format);
    // The cut takes the end of the label, where the conversion for the value stands, so a very
    // long feature name would cost the line its value.
    lstrcpynW(label, work, kLabelChars);
}

// Joins lead, padding and format into one format string. The lead must hold the %s for text and
// the format the %s for value, in that order, because both are handed to Putf together.
void PutLabelled(SUMMARY_TEXT& s, LPCWSTR lead, WORD pad, LPCWSTR format, LPCWSTR text, LPCWSTR value) {
    WCHAR label[kLabelChars];
    WCHAR work[kPieceChars * 2] = {};
    lstrcatW(work, lead);
    lstrcatW(work, GetPadLabel(pad));
    lstrcatW(work, format);
    lstrcpynW(label, work, kLabelChars);
    Putf(s, label, text, value);
}

// ---------------------------------------------------------------------------
// Handlers of the page tables: (text, context, feature).

using Handler = void (*)(SUMMARY_TEXT&, UI_CONTEXT*, WORD);

// First row of its page, hence no leading line break; the lines after it bring their own "\r\n".
void Orientation(SUMMARY_TEXT& s, UI_CONTEXT*, WORD feature) {
    Putf(s, u"%s\t%s", Res(20000), ValueText(feature));
}

// Completes a line whose label PaperSize has already written. Index 0 means that the code belongs
// to no user paper, and nothing is added.
void FormatPaperSizeSummary(UI_CONTEXT* context, SUMMARY_TEXT& s, SHORT code) {
    const int n = static_cast<int>(UserPaperIndexFromCode(code));
    if (n == 0) return;
    WCHAR name[17] = {};
    GetUserPaperName(context, n, name);
    const int unit = GetUserPaperUnit(context, n);
    const LONG width =
        LONG(ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, n, u"User Defined Width"))));
    const LONG length =
        LONG(ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, n, u"User Defined Length"))));
    // Unit 1 holds whole millimetres. Any other unit is taken as thousandths of an inch and split
    // into whole and remainder: 8500 prints as 8.500 and 11050 as 11.050, where %03ld keeps the
    // leading zero.
    if (unit == 1)
        Putf(s, u"%s (%ld x %ldmm)", name, width, length);
    else
        Putf(s, u"%s (%ld.%03ld x %ld.%03ldinch)", name, width / 1000, width % 1000, length / 1000,
             length % 1000);
}

// Shared by features 111 and 114, which differ in label and in the context list that holds the
// paper code. A missing list counts as code 0. User papers have their name and size read from the
// context; other papers use the value name and the size label.
void PaperSize(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD feature) {
    const UINT label = feature == 111 ? 20007 : 20008;
    const OPTION_LIST* list = feature == 111 ? context->lpMediaSize : context->lpOutputPaper;
    const SHORT code = list != nullptr ? list->current : 0;
    if (IsUserPaperCode(code)) {
        Putf(s, u"\r\n%s\t", Res(label));
        FormatPaperSizeSummary(context, s, code);
        return;
    }
    Putf(s, u"\r\n%s\t%s  %s", Res(label), ValueText(feature), Safe(GetPaperSizeLabel(WORD(code))));
}

void MediaType(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD feature) {
    if (GetControlEnableState(SHORT(feature)) != 1) return;
    Putf(s, u"\r\n%s\t%s", Res(20010), ValueText(feature));
    // Only value 127 has the two indented lines that follow. A null lpOhpIntlvType becomes -1,
    // which matches neither type and prints "--".
    if (Value(feature) != 127) return;
    const SHORT type = context->lpOhpIntlvType != nullptr ? context->lpOhpIntlvType->current : -1;
    Putf(s, u"\r\n  %s\t%s", Res(26402), type == 0 ? Res(26400) : type == 1 ? Res(26401) : kNone);
    Putf(s, u"\r\n  %s\t%s", Res(20009), ValueText(2024));
}

// Writes a heading only. The indented lines below it come from the rows that follow in kSetupRows,
// each with its own enable check.
void TwoUpLayout(SUMMARY_TEXT& s, UI_CONTEXT*, WORD) {
    Putf(s, u"\r\n%s", Res(26403));
}

// The indented lines appear only while the feature is on. The walker tests the enable state of
// this row's feature alone; the further features read here (2304, 2315, 2306, 2310, 2301) are
// printed without such a test.
void BindingMargin(SUMMARY_TEXT& s, UI_CONTEXT*, WORD feature) {
    Putf(s, u"\r\n  %s\t%s", Res(21480), OnOff(feature));
    if (Value(feature) != 1) return;
    Putf(s, u"\r\n    %s\t%s", Res(21481), ValueText(2304));
    Putf(s, u"\r\n    %s\t%s", Res(21485), OnOff(2315));
    Putf(s, u"\r\n    %s\t%dmm", Res(21112), int(Value(2306)));
    Putf(s, u"\r\n    %s\t%dmm", Res(21113), int(Value(2310)));
    Putf(s, u"\r\n    %s\t%s", Res(21484), ValueText(2301));
}

// Serves both covers. The front cover is the first row of the page and so starts without a line
// break. When the cover is on, the printed side is added to the same line, where 2 and 3 have
// texts and anything else, a missing list included, shows "--"; the paper source follows on a line
// of its own.
void Cover(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD feature) {
    const bool front = feature == 201;
    PutLabelled(s, front ? u"%s" : u"\r\n%s", 1, u"\t%s", Res(front ? 20100 : 20101), OnOff(feature));
    if (Value(feature) != 1) return;
    const VALUE_LIST* side = front ? context->lpFrontCover : context->lpBackCover;
    const SHORT printed = side != nullptr ? side->current : 0;
    Putf(s, u"\t%s", printed == 2 ? Res(20102) : printed == 3 ? Res(20103) : kNone);
    Putf(s, u"\r\n  %s\t%s", Res(20009), ValueText(front ? 210 : 211));
}

void FormOptions(SUMMARY_TEXT& s, UI_CONTEXT*, WORD) {
    Put(s, Res(26411));
    PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(20304), OnOff(405));
    Putf(s, u"\r\n  %s\t%s", Res(20303), OnOff(404));
}

void FormFiles(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD) {
    const FORM_BLOCK* form = context->pBlockSet != nullptr ? context->pBlockSet->form : nullptr;
    if (form == nullptr || form->formList == nullptr) return;
    Putf(s, u"\r\n%s", kRule67);
    Putf(s, u"\r\n%s", Res(26412));
    // The stored count is capped at the capacity of the list, so a count that is too large cannot
    // lead the loop past its end.
    const int count = form->FormListNum < kFormListCapacity ? form->FormListNum : kFormListCapacity;
    for (int i = 0; i < count; ++i) {
        WCHAR path[kFormPathChars + 1] = {};
        // lstrcpynW counts the terminator, so the extra character lets a path of the full
        // kFormPathChars characters through uncut.
        lstrcpynW(path, form->formList[i], kFormPathChars + 1);
        Putf(s, u"\r\n  %s", path);
    }
    if (count == 0) Putf(s, u"\r\n  %s", Res(21202));
}

// Two parts: the details of the current watermark, written only while the feature is on and the
// current index lies within the list, and then the names of the stored watermarks, written whether
// it is on or off. Without a watermark block only the on/off line appears.
void Watermark(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD feature) {
    Putf(s, u"%s\t%s", Res(20400), OnOff(feature));
    const WATERMARK_BLOCK* block = context->pBlockSet != nullptr ? context->pBlockSet->waterMark : nullptr;
    if (block == nullptr || block->list == nullptr) return;
    const int stored = block->WMarkListNum < kWatermarkCapacity ? block->WMarkListNum : kWatermarkCapacity;
    if (Value(feature) == 1 && context->bWatermarkCurrent < kWatermarkCapacity) {
        const WATERMARK_ENTRY& e = block->list[context->bWatermarkCurrent];
        WCHAR text[kWatermarkTextChars + 1] = {};
        lstrcpynW(text, e.text, kWatermarkTextChars + 1);
        WCHAR font[kWatermarkFontChars + 1] = {};
        lstrcpynW(font, e.font, kWatermarkFontChars + 1);
        PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(26414), text);
        const SHORT order = context->lpWatermarkOrder != nullptr ? context->lpWatermarkOrder->current : 0;
        PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(20401),
                    order == 1   ? Res(26415)
                    : order == 2 ? Res(26416)
                                 : kNone);
        Putf(s, u"\r\n  %s\t%s", Res(20402), OnOff(506));
        Putf(s, u"\r\n  %s\t%s", Res(26417), font);
        // Styles 1 to 4 map to strings 21115 to 21118, so style 3 reads string 21117.
        PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(20153),
                    e.style >= 1 && e.style <= 4 ? Res(21115 + e.style - 1) : kNone);
        WCHAR label[kLabelChars];
        // With a null prefix the feature number is ignored and the label is just padding and
        // format. The caption goes out separately through Put, which lets size and colour share
        // this label.
        BuildLabel(label, nullptr, 0, 1, u"\t%d %s");
        WCHAR lead[kLabelChars];
        wsprintfW(lead, u"\r\n  %s", Res(21119));
        Put(s, lead);
        Putf(s, label, int(e.size), Res(26418));
        // The angle is stored in tenths of a degree: 450 prints as 45.
        Putf(s, u"\r\n  %s\t%d %s", Res(26419), int(e.angle / 10), Res(26420));
        wsprintfW(lead, u"\r\n  %s", Res(26421));
        Put(s, lead);
        // Turns a level from 0 to 255 into a darkness percentage: 0 gives 100, 255 gives 0, and
        // 128 gives 127 * 100 / 255 = 49, rounded down.
        Putf(s, label, int((255 - LONG(e.color)) * 100 / 255), Res(26422));
        wsprintfW(lead, u"\r\n  %s", Res(20152));
        Put(s, lead);
        BuildLabel(label, nullptr, 0, 1, u"\t(%d, %d)");
        // Both coordinates are stored in tenths, and the vertical one is shown with its sign
        // reversed: centerX 120 and centerY 250 print as (12, -25).
        Putf(s, label, int(e.centerX / 10), int(-e.centerY / 10));
    }
    Putf(s, u"\r\n%s", kRule67);
    Putf(s, u"\r\n%s", Res(26423));
    // Entry 0 is left out of the list although it is part of the count: with three stored entries,
    // the names of 1 and 2 are written. Entry 0 can still appear above as the current watermark.
    for (int i = 1; i < stored; ++i) {
        WCHAR text[kWatermarkTextChars + 1] = {};
        lstrcpynW(text, block->list[i].text, kWatermarkTextChars + 1);
        Putf(s, u"\r\n  %s", text);
    }
}

// Written only while feature 603 has the value 0.
void Dither(SUMMARY_TEXT& s, UI_CONTEXT*, WORD feature) {
    if (Value(603) != 0) return;
    Putf(s, u"\r\n%s\t%s", Res(20510), ValueText(feature));
}

void Intensity(SUMMARY_TEXT& s, UI_CONTEXT*, WORD feature) {
    const SHORT density = Value(feature);
    // The five densities map to neighbouring strings: -2 to 20514, 0 to 20516 and 2 to 20518. A
    // value outside that range must not reach the addition, or it would pick an unrelated string.
    LPCWSTR text = density >= -2 && density <= 2 ? Res(UINT(20516 + density)) : kNone;
    Putf(s, u"\r\n%s\t%s", Res(20513), text);
}

void FontUse(SUMMARY_TEXT& s, UI_CONTEXT* context, WORD) {
    Put(s, Res(26408));
    const SHORT mode = context->lpGraphicsMode != nullptr ? context->lpGraphicsMode->current : 0;
    // On needs both the flag and graphics mode 2. The format here has no tab of its own; pad
    // selector 6 supplies it.
    PutLabelled(s, u"\r\n  %s", 6, u"%s", Res(26409),
                Res(context->FontUseFlg.current == 1 && mode == 2 ? kOn : kOff));
    Putf(s, u"\r\n%s", Res(26410));
}

// ---------------------------------------------------------------------------
// Page tables.

struct SUMMARY_ROW {
    SHORT kind; // 1 on/off, 2 and 3 value text, 4 number, 5 handler; 0 ends
    SHORT feature;
    LPCWSTR prefix; // null: the feature name is not written
    // Selector for GetPadLabel; 0 adds no padding.
    SHORT pad;
    SHORT reserved;
    LPCWSTR format;
    Handler handler;
};

constexpr LPCWSTR kNoName = nullptr;

// Row order is output order. A kNoName row has no line break and adds its value to the line
// before, as 125 does after the on/off text of 124, so it must stay directly behind the row it
// completes.
const SUMMARY_ROW kSetupRows[] = {
    {5, 106, nullptr, 0, 0, nullptr, Orientation}, {5, 111, nullptr, 0, 0, nullptr, PaperSize},
    {5, 114, nullptr, 0, 0, nullptr, PaperSize},   {4, 116, u"\r\n", 1, 0, u"\t%d  %%", nullptr},
    {2, 120, u"\r\n", 0, 0, u"\t%s", nullptr},     {5, 122, nullptr, 0, 0, nullptr, MediaType},
    {5, 123, nullptr, 0, 0, nullptr, TwoUpLayout}, {1, 124, u"\r\n  ", 0, 0, u"\t%s", nullptr},
    {2, 125, kNoName, 0, 0, u"\t%s", nullptr},     {2, 127, u"\r\n    ", 0, 0, u"\t%s", nullptr},
    {2, 129, u"\r\n    ", 0, 0, u"\t%s", nullptr}, {1, 132, u"\r\n  ", 1, 0, u"\t%s", nullptr},
    {2, 133, kNoName, 0, 0, u"\t%s", nullptr},     {1, 134, u"\r\n  ", 0, 0, u"\t%s", nullptr},
    {2, 135, kNoName, 0, 0, u"\t%s", nullptr},     {1, 159, u"\r\n  ", 0, 0, u"\t%s", nullptr},
    {2, 160, kNoName, 0, 0, u"\t%s", nullptr},     {1, 130, u"\r\n  ", 1, 0, u"\t%s", nullptr},
    {2, 131, kNoName, 0, 0, u"\t%s", nullptr},     {5, 155, nullptr, 0, 0, nullptr, BindingMargin},
    {4, 103, u"\r\n", 1, 0, u"\t%d", nullptr},     {2, 139, u"\r\n", 1, 0, u"\t%s", nullptr},
    {1, 142, u"\r\n", 1, 0, u"\t%s", nullptr},     {1, 143, u"\r\n", 1, 0, u"\t%s", nullptr},
    {1, 157, u"\r\n", 0, 0, u"\t%s", nullptr},     {0, 0, nullptr, 0, 0, nullptr, nullptr},
};
const SUMMARY_ROW kCoverRows[] = {
    {5, 201, nullptr, 0, 0, nullptr, Cover},
    {5, 205, nullptr, 0, 0, nullptr, Cover},
    {0, 0, nullptr, 0, 0, nullptr, nullptr},
};
// Both rows hang on the enable state of feature 401, so options and file list appear or vanish
// together.
const SUMMARY_ROW kFormRows[] = {
    {5, 401, nullptr, 0, 0, nullptr, FormOptions},
    {5, 401, nullptr, 0, 0, nullptr, FormFiles},
    {0, 0, nullptr, 0, 0, nullptr, nullptr},
};
const SUMMARY_ROW kWatermarkRows[] = {
    {5, 501, nullptr, 0, 0, nullptr, Watermark},
    {0, 0, nullptr, 0, 0, nullptr, nullptr},
};
const SUMMARY_ROW kImageRows[] = {
    {3, 603, u"", 0, 0, u"\t%s", nullptr},       {5, 606, nullptr, 0, 0, nullptr, Dither},
    {5, 608, nullptr, 0, 0, nullptr, Intensity}, {1, 640, u"\r\n", 0, 0, u"\t%s", nullptr},
    {1, 602, u"\r\n", 0, 0, u"\t%s", nullptr},   {1, 637, u"\r\n", 0, 0, u"\t%s", nullptr},
    {3, 638, kNoName, 0, 0, u"\t%s", nullptr},   {3, 611, u"\r\n", 1, 0, u"\t%s", nullptr},
    {0, 0, nullptr, 0, 0, nullptr, nullptr},
};
const SUMMARY_ROW kDeviceRows[] = {
    {5, 701, nullptr, 0, 0, nullptr, FontUse},   {2, 802, u"\r\n  ", 5, 0, u"\t%s", nullptr},
    {2, 804, u"\r\n  ", 5, 0, u"\t%s", nullptr}, {2, 806, u"\r\n  ", 1, 0, u"\t%s", nullptr},
    {2, 808, u"\r\n  ", 5, 0, u"\t%s", nullptr}, {0, 0, nullptr, 0, 0, nullptr, nullptr},
};

void WalkSummaryTable(SUMMARY_TEXT& s, UI_CONTEXT* context, const SUMMARY_ROW* table) {
    // The value and enable lookups take only a feature number, so the registry must be bound to
    // this context before the first row is read.
    BindFeatureRegistry(context);
    for (const SUMMARY_ROW* row = table; row->kind != 0; ++row) {
        const WORD feature = WORD(row->feature);
        // A disabled feature leaves no line at all. The states tested are those
        // BuildSettingsSummary has just worked out for this context.
        if (GetControlEnableState(row->feature) != 1) continue;
        // Handler rows carry neither prefix nor format and write their complete text themselves,
        // so they leave the loop before a label is built.
        if (row->kind == 5) {
            row->handler(s, context, feature);
            continue;
        }
        WCHAR label[kLabelChars];
        BuildLabel(label, row->prefix, feature, WORD(row->pad), row->format);
        switch (row->kind) {
        case 1:
            Putf(s, label, OnOff(feature));
            break;
        case 2:
        case 3:
            Putf(s, label, ValueText(feature));
            break;
        default:
            Putf(s, label, int(Value(feature)));
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Fax cover-sheet steps.

using FaxStep = void (*)(SUMMARY_TEXT&, UI_CONTEXT*, const FAXCOVER_BLOCK*);

void FaxSubject(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK* b) {
    Put(s, Res(26200));
    PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(26201), Check(c->FaxCover_Subject));
    if (c->FaxCover_Subject.current == 1) Putf(s, u"\t%s", b->Subject);
}

// Styles 1 to 5 map to strings 21120 to 21124; anything else shows "--".
void FaxStyle(SUMMARY_TEXT& s, UI_CONTEXT*, const FAXCOVER_BLOCK* b) {
    PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(26217),
                b->Style >= 1 && b->Style <= 5 ? Res(21120 + b->Style - 1) : kNone);
}

// Lets the recipient and sender lists run through one loop each. The offsets are used without type
// checks: check must point at a CHECK_VALUE, and field at a zero-terminated character array stored
// inside the block, since a pointer member would have its own bytes read as text.
struct FAX_FIELD {
    UINT label;
    size_t check; // offset of the CHECK_VALUE in the UI_CONTEXT
    size_t field; // offset of the text in the FAXCOVER_BLOCK
};

const CHECK_VALUE& CheckAt(const UI_CONTEXT* c, size_t offset) {
    return *reinterpret_cast<const CHECK_VALUE*>(reinterpret_cast<const BYTE*>(c) + offset);
}
LPCWSTR FieldAt(const FAXCOVER_BLOCK* b, size_t offset) {
    return reinterpret_cast<LPCWSTR>(reinterpret_cast<const BYTE*>(b) + offset);
}

void FaxDestination(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK* b) {
    const SHORT personal = c->FaxCover_ReceivePersonal.current;
    WCHAR label[kLabelChars];
    // The assembled format is "\r\n  %s\t%s", two tabs from pad selector 2, and "%s". Both
    // branches below therefore pass exactly three strings.
    WCHAR work[kPieceChars] = u"\r\n  %s\t%s";
    lstrcatW(work, GetPadLabel(2));
    lstrcatW(work, u"%s");
    lstrcpynW(label, work, kLabelChars);
    if (c->FaxCover_ReceiveSetup.current == 0) {
        Putf(s, label, Res(26202), Res(26203), b->Fixedform);
    } else {
        LPCWSTR mode = personal == 0   ? Res(26204)
                       : personal == 1 ? Res(26205)
                       : personal == 2 ? Res(26206)
                                       : kNone;
        Putf(s, label, Res(26202), Res(26207), mode);
    }
    const FAX_FIELD fields[] = {
        {21125, offsetof(UI_CONTEXT, FaxCover_ReceiveCompany1), offsetof(FAXCOVER_BLOCK, ReceiptCompany1)},
        {21126, offsetof(UI_CONTEXT, FaxCover_ReceiveCompany2), offsetof(FAXCOVER_BLOCK, ReceiptCompany2)},
        {21127, offsetof(UI_CONTEXT, FaxCover_ReceiveName), offsetof(FAXCOVER_BLOCK, ReceiptName)},
        {21128, offsetof(UI_CONTEXT, FaxCover_ReceiveFaxnum), offsetof(FAXCOVER_BLOCK, ReceiptFaxnum)},
    };
    // The four lines are written for either setup. The entered text is shown only when personal is
    // 2; in the other modes a checked field just reads as on.
    for (const FAX_FIELD& f : fields) {
        if (CheckAt(c, f.check).current != 1)
            Putf(s, u"\r\n    %s\t%s", Res(f.label), Res(kOff));
        else if (personal == 2)
            Putf(s, u"\r\n    %s\t%s\t%s", Res(f.label), Res(kOn), FieldAt(b, f.field));
        else
            Putf(s, u"\r\n    %s\t%s", Res(f.label), Res(kOn));
    }
}

void FaxSender(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK* b) {
    Putf(s, u"\r\n  %s", Res(26208));
    const FAX_FIELD fields[] = {
        {21125, offsetof(UI_CONTEXT, FaxCover_SenderCompany1), offsetof(FAXCOVER_BLOCK, SenderCompany1)},
        {21126, offsetof(UI_CONTEXT, FaxCover_SenderCompany2), offsetof(FAXCOVER_BLOCK, SenderCompany2)},
        {21127, offsetof(UI_CONTEXT, FaxCover_SenderName), offsetof(FAXCOVER_BLOCK, SenderName)},
        {26209, offsetof(UI_CONTEXT, FaxCover_SenderTelnum), offsetof(FAXCOVER_BLOCK, SenderTelnum)},
        {21128, offsetof(UI_CONTEXT, FaxCover_SenderFaxnum), offsetof(FAXCOVER_BLOCK, SenderFaxnum)},
        {26210, offsetof(UI_CONTEXT, FaxCover_SenderEmail), offsetof(FAXCOVER_BLOCK, SenderEmail)},
    };
    for (const FAX_FIELD& f : fields) {
        if (CheckAt(c, f.check).current == 1)
            Putf(s, u"\r\n    %s\t%s\t%s", Res(f.label), Res(kOn), FieldAt(b, f.field));
        else
            Putf(s, u"\r\n    %s\t%s", Res(f.label), Res(kOff));
    }
}

// Reads the context alone, so it also works when the block is null; its row in kFaxSteps says so.
void FaxDate(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK*) {
    PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(26211), Check(c->FaxCover_Date));
}

void FaxPageCount(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK* b) {
    if (c->FaxCover_Pagenum.current == 1)
        Putf(s, u"\r\n  %s\t%s\t%ld  %s", Res(21129), Res(kOn), LONG(b->Pagenum), Res(26212));
    else
        Putf(s, u"\r\n  %s\t%s", Res(21129), Res(kOff));
}

void FaxPaper(SUMMARY_TEXT& s, UI_CONTEXT*, const FAXCOVER_BLOCK* b) {
    // Papers 0 to 5 map to strings 21130 to 21135.
    Putf(s, u"\r\n  %s\t%s", Res(26213), b->FCSPaper <= 5 ? Res(21130 + b->FCSPaper) : kNone);
}

void FaxImage(SUMMARY_TEXT& s, UI_CONTEXT* c, const FAXCOVER_BLOCK* b) {
    PutLabelled(s, u"\r\n  %s", 1, u"\t%s", Res(26214), Check(c->FaxCover_Image));
    if (c->FaxCover_Image.current != 1) return;
    Putf(s, u"\r\n    %s\t%s", Res(26215), b->Filename);
    // A low word of 0xFFFF means that no position is set, and the part is left out. Otherwise
    // hundredths are rounded to whole units: 1250 gives 1300 / 100 = 13, 1249 gives 12. The
    // formats themselves are resources: 21136 must take a string and a number, 21137 a number.
    if (SHORT(LOWORD(b->XPosition)) != -1)
        Putf(s, Res(21136), Res(20152), int((LONG(b->XPosition) + 50) / 100));
    if (SHORT(LOWORD(b->YPosition)) != -1) Putf(s, Res(21137), int((LONG(b->YPosition) + 50) / 100));
    if (c->FaxCover_Zoom.current == 1)
        Putf(s, u"\r\n    %s\t%s\t%d  %%", Res(20006), Res(kOn), int(b->Zoom));
    else
        Putf(s, u"\r\n    %s\t%s", Res(20006), Res(kOff));
}

void FaxComment(SUMMARY_TEXT& s, UI_CONTEXT*, const FAXCOVER_BLOCK* b) {
    Put(s, u"\r\n");
    Putf(s, u"\r\n  %s", Res(26216));
    Putf(s, u"\r\n  %s\r\n", kRule65);
    WCHAR text[641] = {};
    // Works on a copy of at most 640 characters, because the loop below writes zeros into the text
    // to cut it into lines.
    lstrcpynW(text, b->Text, 641);
    // One "  %s\r\n" per line; an empty line is written as one blank.
    WCHAR* line = text;
    for (;;) {
        WCHAR* end = line;
        while (*end != 0 && *end != u'\r' && *end != u'\n')
            ++end;
        // Kept before it is overwritten, as it decides whether the text ends here or another line
        // follows.
        const WCHAR stop = *end;
        *end = 0;
        Putf(s, u"  %s\r\n", line[0] != 0 ? line : u" ");
        if (stop == 0) break;
        line = end + 1;
        // A CR LF pair counts as one break. "a\r\n\r\nb" gives the lines "a", a blank and "b";
        // without this step each LF would add another blank line.
        if (stop == u'\r' && *line == u'\n') ++line;
    }
}

struct FAX_SUMMARY_STEP {
    LONG active;
    FaxStep step;
    // Set for steps that read the block. WalkFaxSteps skips them when there is none, so a new step
    // that touches the block must set it.
    bool needsBlock;
};
const FAX_SUMMARY_STEP kFaxSteps[] = {
    {1, FaxSubject, true}, {1, FaxStyle, true},     {1, FaxDestination, true}, {1, FaxSender, true},
    {1, FaxDate, false},   {1, FaxPageCount, true}, {1, FaxPaper, true},       {1, FaxImage, true},
    {1, FaxComment, true}, {0, nullptr, false},
};

// Unlike the page tables, the fax steps ignore the enable states. Without a fax block only the
// date line is written.
void WalkFaxSteps(SUMMARY_TEXT& s, UI_CONTEXT* context) {
    const FAXCOVER_BLOCK* block = context->pBlockSet != nullptr ? context->pBlockSet->faxCover : nullptr;
    for (const FAX_SUMMARY_STEP* row = kFaxSteps; row->active != 0; ++row)
        if (block != nullptr || !row->needsBlock) row->step(s, context, block);
}

// Indexed by tab, in the order of kTabTexts. The null entry at index 5 sends BuildSettingsSummary
// to the fax steps instead of a table.
const SUMMARY_ROW* const kTables[kTabCount] = {kSetupRows, kCoverRows, kFormRows,  kWatermarkRows,
                                               kImageRows, nullptr,    kDeviceRows};

// Each tab control has its own edit for the text; any id other than 2702 and 2704 falls back to
// 2701.
WORD SummaryEdit(WORD tabControl) {
    switch (tabControl) {
    case 2702:
        return 2703;
    case 2704:
        return 2705;
    default:
        return 2701;
    }
}

} // namespace

// Returns 0 and leaves the buffer untouched for a null argument or a tab outside 0 to 6. The
// enable states are not kept per context, so they are saved, recalculated for the set being
// summarised, and put back once the text is built. An early return between saving and restoring
// would leave the dialogs with the wrong states and leak the saved copies.
int BuildSettingsSummary(LPWSTR buffer, UI_CONTEXT* context, int tab) {
    if (buffer == nullptr || context == nullptr || tab < 0 || tab >= kTabCount) return 0;
    ENABLE_STATE_ENTRY* enable = nullptr;
    ENABLE_STATE_ENTRY* device = nullptr;
    ENABLE_STATE_ENTRY* fax = nullptr;
    SaveEnableStates(&enable, &device, &fax);
    EvaluateControlEnableRules(nullptr, context);
    SUMMARY_TEXT s{buffer, 0};
    if (kTables[tab] != nullptr)
        WalkSummaryTable(s, context, kTables[tab]);
    else
        WalkFaxSteps(s, context);
    RestoreEnableStates(enable, device, fax);
    FreeEnableStates(enable, device, fax);
    return 1;
}

int ShowSummaryText(HWND dialog, WORD tabControl, UI_CONTEXT* context, int tab) {
    auto* buffer = static_cast<LPWSTR>(AllocLockedBlock(kSummaryChars * sizeof(WCHAR)));
    if (buffer == nullptr) return 0;
    BuildSettingsSummary(buffer, context, tab);
    HWND edit = GetDlgItem(dialog, SummaryEdit(tabControl));
    const int stops[3] = {71, 91, 111};
    // The stops are in dialog units and apply to a multiline edit. Setting them does not repaint
    // the control, so they go first and the new text is drawn with them.
    SendMessageW(edit, EM_SETTABSTOPS, 3, reinterpret_cast<LPARAM>(stops));
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(buffer));
    // WM_SETTEXT has given the edit its own copy, so the block can go at once.
    FreeLockedBlock(buffer);
    return 1;
}

int RefreshSummaryTab(HWND dialog, WORD tabControl, UI_CONTEXT* context) {
    if (context == nullptr) return 0;
    const LRESULT tab = SendDlgItemMessageW(dialog, tabControl, TCM_GETCURSEL, 0, 0);
    // TCM_GETCURSEL returns -1 when no tab is selected; the first tab is shown then.
    ShowSummaryText(dialog, tabControl, context, tab >= 0 ? int(tab) : 0);
    return 1;
}

// Fills the tab control and, given a context, shows the text of the selected tab. One buffer
// serves all captions, since the control copies each string on insertion; captions are cut to 64
// characters.
int InitSummaryTabs(HWND dialog, WORD tabControl, UI_CONTEXT* context) {
    HWND tabs = GetDlgItem(dialog, tabControl);
    auto* text = static_cast<LPWSTR>(AllocLockedBlock(kTabTextChars * sizeof(WCHAR)));
    if (text == nullptr) return 0;
    for (int i = 0; i < kTabCount; ++i) {
        lstrcpynW(text, GetResString(kTabTexts[i]), kTabTextChars);
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.iImage = -1;
        item.pszText = text;
        if (SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item)) == -1) {
            FreeLockedBlock(text);
            // A failed insertion removes the whole control rather than leaving an incomplete set
            // of tabs, whose indexes would no longer match kTables.
            DestroyWindow(tabs);
            return 0;
        }
    }
    FreeLockedBlock(text);
    if (context != nullptr) RefreshSummaryTab(dialog, tabControl, context);
    return 1;
}

// Index 6 is the tab of kDeviceRows, whose first row is FontUse.
int IsFontSummaryTab(HWND dialog, WORD tabControl) {
    return SendDlgItemMessageW(dialog, tabControl, TCM_GETCURSEL, 0, 0) == 6 ? 1 : 0;
}

// Paints an empty white field with a sunken edge where the control stands. It draws straight into
// the dialog's device context, so the picture is lost at the next repaint unless it is drawn
// again.
void DrawBlankPreview(HWND dialog, WORD control) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, control), &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ScreenToClient(dialog, &corners[0]);
    ScreenToClient(dialog, &corners[1]);
    r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    HDC dc = GetDC(dialog);
    if (dc == nullptr) return;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Each frame paints over part of the one before, so the order matters. For a 100 by 80 field
    // the highlight survives in column 99 and row 79, the shadow in column 0 and row 0, and the
    // face colour in column 98 and row 78; the black fills then cover column 1 and row 1.
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    RECT inner{r.left, r.top, r.right - 1, r.bottom - 1};
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNSHADOW));
    inner = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RECT edge{r.left + 1, r.top + 1, r.left + 2, r.bottom - 2};
    FillRect(dc, &edge, black);
    edge = RECT{r.left + 1, r.top + 1, r.right - 2, r.top + 2};
    FillRect(dc, &edge, black);
    ReleaseDC(dialog, dc);
}

// Without a context both previews, controls 166 and 167, are painted blank at once and the result
// is 0. With one, they are only invalidated after the user paper sizes have been loaded.
int RefreshLibraryPreview(HWND dialog, UI_CONTEXT* context) {
    if (context == nullptr) {
        DrawBlankPreview(dialog, 166);
        DrawBlankPreview(dialog, 167);
        return 0;
    }
    LoadUserPaperSizes(context);
    InvalidateDevicePictureParts(dialog, 166, context);
    InvalidatePreviewFrame(dialog, 166, context);
    InvalidateOutputPreview(dialog, 167, context);
    return 1;
}
