// The ten named user paper sizes of a context's user-paper block: accessors,
// unit conversions, the names the size lists show, and the range check of the
// printed paper against the limits of the selected paper source. Sizes are
// stored in thousandths of an inch; unit 1 shows whole millimetres, unit 2
// thousandths of an inch. Without a user-paper block (the feature is switched
// off) every accessor gives 0 and every setter does nothing.
#include "settings/drv_devmode.h"
#include "settings/page_lists.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/user_papers.h"
#include "ui/constraints/paper_table.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/user_paper_internal.h"

namespace {

constexpr SHORT kSameAsOriginal = 257;

// The printed paper's size and the limits in the same measure (unit 1:
// hundredths of a millimetre, else thousandths of an inch); false when the
// printed paper is no user size.
struct RANGE_CHECK {
    SHORT code;
    int unit;
    LONG width, length;
    LONG minWidth, maxWidth, minLength, maxLength;
    LONG nameId;
};

bool TakeRangeCheck(UI_CONTEXT* context, RANGE_CHECK* check) {
    if (context == nullptr || context->lpOutputPaper == nullptr || context->lpMediaSize == nullptr)
        return false;
    SHORT code = context->lpOutputPaper->current;
    if (code == kSameAsOriginal) code = context->lpMediaSize->current;
    if (!IsUserPaperCode(code)) return false;
    check->code = code;
    check->unit = GetUserPaperUnit(context, UserPaperIndexFromCode(code) - 1);
    check->width = check->length = 0;
    if (check->unit == 1)
        GetPaperSizeMm100Rounded(WORD(code), &check->width, &check->length);
    else
        GetPaperSizeInch1000(WORD(code), &check->width, &check->length);
    MARGIN_RECORD record{};
    GetUserPaperLimits(context, &record);
    const auto scale = [&](LONG mm) {
        return check->unit == 1 ? mm * 100 : LONG(ConvertUnitToStored(1, DWORD(mm)));
    };
    check->minWidth = scale(record.minWidth);
    check->maxWidth = scale(record.maxWidth);
    check->minLength = scale(record.minLength);
    check->maxLength = scale(record.maxLength);
    check->nameId = record.nameId;
    return true;
}

bool InRange(const RANGE_CHECK& c) {
    return c.minWidth <= c.width && c.width <= c.maxWidth && c.minLength <= c.length &&
           c.length <= c.maxLength;
}

} // namespace

void GetUserPaperLimits(UI_CONTEXT* context, MARGIN_RECORD* record) {
    const SHORT source = context->lpMediaSource != nullptr ? context->lpMediaSource->current : 0;
    const SHORT variant = ReadInstalledOption(context->lpSourceUnit);
    GetMarginRecord(record, source, variant);
}

int FormatUserPaperName(UI_CONTEXT* context, int number, LPWSTR text, int capacity, int mode) {
    if (text == nullptr || capacity <= 0 || number < 1 || number > USER_PAPER_COUNT) return 0;
    WCHAR name[USER_PAPER_NAME_CHARS + 1] = {};
    if (GetUserPaperName(context, number - 1, name) == 0) return 0; // no user-paper block
    switch (mode) {
    case 1:
        lstrcpynW(text, name, capacity);
        return 1;
    case 2: {
        if (capacity < 55) return 0;
        const int unit = GetUserPaperUnit(context, number - 1);
        const DWORD width =
            ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, number - 1, kUserPaperWidthKey)));
        const DWORD length =
            ConvertStoredToUnit(unit, DWORD(GetUserPaperDimension(context, number - 1, kUserPaperLengthKey)));
        WCHAR formatted[128];
        WCHAR* sizes = formatted + lstrlenW(lstrcpyW(formatted, name));
        if (unit == 1)
            wsprintfW(sizes, u"(%ld x %ldmm)", width, length);
        else
            wsprintfW(sizes, u"(%ld.%03ld x %ld.%03ldinch)", width / 1000, width % 1000, length / 1000,
                      length % 1000);
        lstrcpynW(text, formatted, capacity);
        return 1;
    }
    case 3:
        return 1;
    default:
        return 0;
    }
}

DWORD ConvertLimitToUnit(int unit, DWORD millimetres) {
    return unit == 1 ? millimetres : millimetres * 10000 / 254;
}

DWORD ConvertUnitToStored(int unit, DWORD value) {
    return unit == 1 ? value * 10000 / 254 : value;
}

DWORD ScaleByUnit(int unit, DWORD value) {
    return unit == 1 ? value * 254 / 100 : value * 100;
}

int GetSizeEditLimit(int unit) {
    return unit == 1 ? 5 : 10;
}

DWORD ParseThousandths(LPCWSTR text) {
    if (text == nullptr) return 0;
    int length = 0;
    while (length < 32 && text[length] != 0)
        ++length;
    if (length >= 32) return 0;
    const WCHAR* p = text;
    while (*p != 0 && (*p < u'0' || *p > u'9'))
        ++p;
    DWORD whole = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p)
        whole = whole * 10 + DWORD(*p - u'0');
    DWORD fraction = 0, scale = 1;
    if (*p == u'.') {
        ++p;
        for (int k = 0; k < 5 && *p >= u'0' && *p <= u'9'; ++k, ++p) {
            fraction = fraction * 10 + DWORD(*p - u'0');
            scale *= 10;
        }
    }
    return whole * 1000 + (fraction * 1000 + scale / 2) / scale;
}

LONG IsUserPaperInRange(HWND, UI_CONTEXT* context) {
    RANGE_CHECK check{};
    if (!TakeRangeCheck(context, &check)) return 1;
    return InRange(check) ? 1 : 0;
}

void WarnUserPaperOutOfRange(HWND window, UI_CONTEXT* context) {
    RANGE_CHECK c{};
    if (!TakeRangeCheck(context, &c) || InRange(c)) return;
    WCHAR width[64], length[64], widthRange[256], lengthRange[256], sourceName[33] = {};
    if (c.unit == 1) {
        wsprintfW(width, u" %ld mm", c.width / 100);
        wsprintfW(length, u" %ld mm", c.length / 100);
        wsprintfW(widthRange, GetResString(21570), c.minWidth / 100, c.maxWidth / 100);
        wsprintfW(lengthRange, GetResString(21570), c.minLength / 100, c.maxLength / 100);
    } else {
        wsprintfW(width, u" %ld.%03ld inch ", c.width / 1000, c.width % 1000);
        wsprintfW(length, u" %ld.%03ld inch ", c.length / 1000, c.length % 1000);
        wsprintfW(widthRange, GetResString(21571), c.minWidth / 1000, c.minWidth % 1000, c.maxWidth / 1000,
                  c.maxWidth % 1000);
        wsprintfW(lengthRange, GetResString(21571), c.minLength / 1000, c.minLength % 1000,
                  c.maxLength / 1000, c.maxLength % 1000);
    }
    lstrcpynW(sourceName, GetResString(UINT(c.nameId)), 33);
    const LPCWSTR paper = GetPaperName(WORD(c.code));
    WCHAR message[1024];
    FormatResText(message, 25007, paper != nullptr ? paper : u"", width, length, sourceName, widthRange,
                  lengthRange);
    MessageBoxW(window, message, GetResString(25006), MB_ICONWARNING);
}
