// Lookups in the paper table and the rotated-pair table, the run-time names,
// and the user-defined rows' measures and labels.
#include "ui/constraints/paper_table.h"

#include "settings/drv_devmode.h"
#include "settings/res_library.h"

namespace {

// A user size's name may be longer than a row's name; it is cut to fit.
constexpr int kUserNameBufferChars = 260;

// Returns the first row with this code, or null. Both sides are compared as WORD, so a negative
// SHORT code still matches its unsigned form.
PAPER_ENTRY* FindPaper(WORD code) {
    for (PAPER_ENTRY& row : g_PaperTable)
        if (static_cast<WORD>(row.code) == code) return &row;
    return nullptr;
}

bool IsUserRow(const PAPER_ENTRY& row) {
    return IsUserPaperCode(row.code) != 0;
}

// 0.001 inch to whole millimetres, rounded up from whole tenths.
DWORD StoredToMillimetres(DWORD value) {
    // The first division gives tenths of a millimetre, and adding 9 rounds up: 8500 gives 2159
    // tenths, then 216 mm. The product is 32-bit and wraps for values above 4294967.
    return (value * 1000 / 3937 + 9) / 10;
}

LONG OrDefault(LONG value, LONG fallback) {
    return value == 0 ? fallback : value;
}

} // namespace

// Fills every row, user rows included, so it must run before LoadUserPaperSizes; run later, it
// would replace the users' own names with the resource names.
void LoadPaperNames() {
    for (PAPER_ENTRY& row : g_PaperTable)
        lstrcpynW(row.name, GetResString(row.nameId), kPaperNameChars);
}

void LoadUserPaperSizes(UI_CONTEXT* context) {
    if (context == nullptr) return;
    for (PAPER_ENTRY& row : g_PaperTable) {
        if (!IsUserRow(row)) continue;
        // The code yields an index counted from 1, while the settings calls take one counted from
        // 0.
        int index = UserPaperIndexFromCode(row.code) - 1;
        row.width = GetUserPaperDimension(context, index, u"User Defined Width");
        row.height = GetUserPaperDimension(context, index, u"User Defined Length");
        WCHAR name[kUserNameBufferChars] = {};
        // When no name is returned, the row keeps the name it already has.
        if (GetUserPaperName(context, index, name) != 0) lstrcpynW(row.name, name, kPaperNameChars);
    }
}

// Reads the sizes held in the user rows, so LoadUserPaperSizes has to run first. Labels of other
// rows stay untouched.
void FormatUserSizeLabels(UI_CONTEXT* context) {
    for (PAPER_ENTRY& row : g_PaperTable) {
        if (!IsUserRow(row)) continue;
        int index = UserPaperIndexFromCode(row.code) - 1;
        int unit = GetUserPaperUnit(context, index);
        DWORD width = ConvertStoredToUnit(unit, static_cast<DWORD>(row.width));
        DWORD height = ConvertStoredToUnit(unit, static_cast<DWORD>(row.height));
        if (unit == 1) {
            wsprintfW(row.label, u"(%ldx%ldmm)", static_cast<LONG>(width), static_cast<LONG>(height));
            continue;
        }
        // Hundredths of an inch, rounded; a carry of 100 goes into the inches.
        DWORD w = (width + 5) / 10;
        // Thousandths become hundredths here: 8268 gives 827, printed 8.27, and 8996 gives 900,
        // printed 9.00.
        DWORD h = (height + 5) / 10;
        wsprintfW(row.label, u"%ld.%02ldx%ld.%02ldinch", static_cast<LONG>(w / 100),
                  static_cast<LONG>(w % 100), static_cast<LONG>(h / 100), static_cast<LONG>(h % 100));
    }
}

// The pointer leads into the table row itself, so a later load changes the text the caller holds.
// An unknown code gives null.
LPCWSTR GetPaperName(WORD code) {
    PAPER_ENTRY* row = FindPaper(code);
    return row == nullptr ? nullptr : row->name;
}

LPCWSTR GetPaperSizeLabel(WORD code) {
    PAPER_ENTRY* row = FindPaper(code);
    return row == nullptr ? nullptr : row->label;
}

namespace {

// A row's size in hundredths of a millimetre; a user row's stored size goes
// through `fromStored`. A zero side reads as 100 mm; nothing without a row.
template <class FromStored> void PaperSizeMm100(WORD code, LONG* width, LONG* height, FromStored fromStored) {
    // For an unknown code the outputs are left as they were, so callers should set them
    // beforehand. The zero default is applied after the conversion.
    const PAPER_ENTRY* row = FindPaper(code);
    if (row == nullptr) return;
    LONG w = row->width;
    LONG h = row->height;
    if (IsUserRow(*row)) {
        w = fromStored(static_cast<DWORD>(w));
        h = fromStored(static_cast<DWORD>(h));
    }
    *width = OrDefault(w, 10000);
    *height = OrDefault(h, 10000);
}

} // namespace

// Converts a user size directly and cuts the fraction: 8500 gives 21590.
void GetPaperSizeMm100(WORD code, LONG* width, LONG* height) {
    PaperSizeMm100(code, width, height, [](DWORD stored) { return static_cast<LONG>(stored * 254 / 100); });
}

// Goes through whole millimetres, so a user size of 8500 gives 21600 here, against 21590 from
// GetPaperSizeMm100.
void GetPaperSizeMm100Rounded(WORD code, LONG* width, LONG* height) {
    PaperSizeMm100(code, width, height,
                   [](DWORD stored) { return static_cast<LONG>(StoredToMillimetres(stored) * 100); });
}

// Row values go out unconverted, as user rows already hold thousandths of an inch. A zero side
// reads as 100, a tenth of an inch.
void GetPaperSizeInch1000(WORD code, LONG* width, LONG* height) {
    const PAPER_ENTRY* row = FindPaper(code);
    if (row == nullptr) return;
    *width = OrDefault(row->width, 100);
    *height = OrDefault(row->height, 100);
}

// Each side's maximum is taken separately, so the pair may match no single row: 100x300 and
// 200x150 give 200x300.
void GetMaxPaperSize(LONG* width, LONG* height) {
    LONG w = 0;
    LONG h = 0;
    for (const PAPER_ENTRY& row : g_PaperTable) {
        if (row.width > w) w = row.width;
        if (row.height > h) h = row.height;
    }
    *width = w;
    *height = h;
}

// Searches base codes only; a code listed solely as a rotated one gives 0.
int HasRotatedPaperCode(SHORT code) {
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs)
        if (pair.baseCode == code) return 1;
    return 0;
}

// Gives -1 when the code is not listed as a rotated one, so callers must test for that before
// using the result as a paper code.
SHORT RotatedToBasePaper(SHORT code) {
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs)
        if (pair.rotatedCode == code) return pair.baseCode;
    return -1;
}

SHORT BaseToRotatedPaper(SHORT code) {
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs)
        if (pair.baseCode == code) return pair.rotatedCode;
    return -1;
}

void ResetPaperState(HWND, UI_CONTEXT*) {}
