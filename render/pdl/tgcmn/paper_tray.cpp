#include "render/pdl/tgcmn/paper_tray.h"

#include <array>

#include "render/customnt/tvddigfx/pdev.h"
#include "render/pdl/tgcmn/page_setup.h"

namespace {

// A paper family: the plain paper and its _F, _W and _WF variants, which keep
// the plain paper's PCL code, base name and size. A code of 0 means the family
// has no member of that variant; the tab papers have no _W and _WF members.
struct PAPER_FAMILY {
    const char16_t* shortCode;
    SHORT codes[4]; // plain, _F, _W, _WF
    SHORT pclCode;
    SHORT pclXlCodes[4]; // plain, _F, _W, _WF
    const char16_t* baseName;
    LONG width; // 0.01 mm
    LONG length;
    const char16_t* sizeLabel;
};

// 8.5 in and so on, in 0.01 mm.
constexpr LONG Inch(LONG tenths) {
    return tenths * 254;
}

constexpr PAPER_FAMILY kFamilies[] = {
    {u"A3R", {8, 4104, 8200, 12296}, 27, {5, 47, 36, 26}, u"A3", 29700, 42000, u"(297x420mm)"},
    {u"A4", {9, 4105, 8201, 12297}, 26, {2, 45, 34, 24}, u"A4", 21000, 29700, u"(210x297mm)"},
    {u"A4R", {2057, 6153, 10249, 14345}, 26, {2, 45, 34, 24}, u"A4", 21000, 29700, u"(210x297mm)"},
    {u"A5", {0, 4107, 8203, 12299}, 25, {0, 52, 39, 29}, u"A5", 14800, 21000, u"(148x210mm)"},
    {u"A5R", {11, 4107, 8203, 12299}, 25, {16, 52, 39, 29}, u"A5", 14800, 21000, u"(148x210mm)"},
    {u"A6R", {70, 4166, 8262, 12358}, 24, {17, 53, 0, 0}, u"A6", 10500, 14800, u"(105x148mm)"},
    {u"B4R", {12, 4108, 8204, 12300}, 46, {10, 48, 37, 27}, u"B4", 25700, 36400, u"(257x364mm)"},
    {u"B5", {13, 4109, 8205, 12301}, 45, {11, 49, 38, 28}, u"B5", 18200, 25700, u"(182x257mm)"},
    {u"B5R", {2061, 6157, 10253, 14349}, 45, {11, 49, 38, 28}, u"B5", 18200, 25700, u"(182x257mm)"},
    {u"B6R", {88, 4184, 8280, 12376}, 44, {18, 54, 0, 0}, u"B6", 12800, 18200, u"(128x182mm)"},
    {u"PCR", {43, 4139, 8235, 12331}, 71, {14, 51, 0, 0}, u"JPOST", 10000, 14800, u"(100x148mm)"},
    {u"LT", {1, 4097, 8193, 12289}, 2, {0, 43, 33, 23}, u"LETTER", Inch(85), Inch(110), u"(8.5x11in)"},
    {u"LTR", {2049, 6145, 10241, 14337}, 2, {0, 43, 33, 23}, u"LETTER", Inch(85), Inch(110), u"(8.5x11in)"},
    {u"F4R", {263, 4359, 8455, 12551}, 43, {19, 55, 0, 0}, u"F4", Inch(80), Inch(130), u"(8x13in)"},
    {u"LDR", {3, 4099, 8195, 12291}, 6, {4, 46, 35, 25}, u"TABLOID", Inch(110), Inch(170), u"(11x17in)"},
    {u"LGR", {5, 4101, 8197, 12293}, 3, {1, 44, 0, 0}, u"LEGAL", Inch(85), Inch(140), u"(8.5x14in)"},
    {u"HL", {0, 4102, 8198, 12294}, 10, {0, 56, 40, 30}, u"HALFLETTER", Inch(55), Inch(85), u"(5.5x8.5in)"},
    {u"HLR", {6, 4102, 8198, 12294}, 10, {20, 56, 40, 30}, u"HALFLETTER", Inch(55), Inch(85), u"(5.5x8.5in)"},
    {u"8KR", {261, 4357, 8453, 12549}, 19, {21, 57, 41, 31}, u"8K", 26700, 39000, u"(267x390mm)"},
    {u"16K", {262, 4358, 8454, 12550}, 17, {22, 58, 42, 32}, u"16K", 19500, 26700, u"(195x267mm)"},
    {u"16KR", {2310, 6406, 10502, 14598}, 17, {22, 58, 42, 32}, u"16K", 19500, 26700, u"(195x267mm)"},
    {u"A4TAB_F", {1033, 5129, 0, 0}, 47, {60, 60, 0, 0}, u"A4", 22200, 29700, u"(222x297mm)"},
    {u"LTTAB_F", {1025, 5121, 0, 0}, 48, {61, 61, 0, 0}, u"LETTER", Inch(90), Inch(110), u"(9x11in)"},
};
constexpr int kFamilyCount = static_cast<int>(sizeof kFamilies / sizeof kFamilies[0]);
constexpr int kFirstTabFamily = 21; // the tab papers close the family list

// The family order of the _WF rows: A6R stands between A5 and A5R.
constexpr int kWfOrder[] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// The number of user paper rows and their codes in table order.
constexpr SHORT kUserCodes[] = {513, 514, 515, 516, 517, 518, 519, 520, 521, 256};

template <size_t N>
constexpr void CopyText(WCHAR (&target)[N], const char16_t* text, const char16_t* suffix = u"") {
    size_t n = 0;
    for (const char16_t* p = text; *p && n + 1 < N; ++p)
        target[n++] = *p;
    for (const char16_t* p = suffix; *p && n + 1 < N; ++p)
        target[n++] = *p;
    for (; n < N; ++n)
        target[n] = 0;
}

// The feed class is not read by this library; it is 2 for the rotated sizes
// (short codes ending in "R") and 1 for the others.
constexpr BYTE FeedOf(const char16_t* shortCode) {
    const char16_t* p = shortCode;
    while (p[1])
        ++p;
    return *p == u'R' ? 2 : 1;
}

constexpr PAPER_ENTRY FamilyRow(const PAPER_FAMILY& f, BYTE variant) {
    constexpr const char16_t* kSuffix[] = {u"", u"_F", u"_W", u"_WF"};
    PAPER_ENTRY row{};
    row.paperCode = f.codes[variant];
    if (row.paperCode == 0) return row; // a family without this member: a nameless code-0 row
    CopyText(row.displayName, u"");
    bool tab = f.codes[2] == 0 && f.codes[3] == 0;
    bool wide = variant == PAPER_VARIANT_W || variant == PAPER_VARIANT_WF;
    CopyText(row.sizeLabel, wide ? u"" : f.sizeLabel);
    row.width = f.width;
    row.length = f.length;
    CopyText(row.shortCode, f.shortCode, tab ? u"" : kSuffix[variant]);
    row.pclCode = f.pclCode;
    row.pclXlCode = f.pclXlCodes[variant];
    row.variant = variant;
    row.feed = FeedOf(f.shortCode);
    CopyText(row.baseName, f.baseName);
    row.nameStringId = 0;
    return row;
}

// Table order: 257 and 512 without names; the ten user rows; the plain
// family (a family without a plain member gives a nameless code-0 row) with
// the two tab papers; then the _F family, the _W family and the _WF family
// (the last two without the tab papers).
constexpr std::array<PAPER_ENTRY, PAPER_TABLE_ROWS> BuildPaperTable() {
    std::array<PAPER_ENTRY, PAPER_TABLE_ROWS> rows{};
    int n = 0;
    for (SHORT code : {SHORT(257), SHORT(512)}) {
        rows[n] = PAPER_ENTRY{};
        rows[n].paperCode = code;
        rows[n].pclCode = 2;
        rows[n].pclXlCode = 0;
        rows[n].feed = 1;
        ++n;
    }
    for (int i = 0; i < 10; ++i) {
        PAPER_ENTRY& row = rows[n++];
        row = PAPER_ENTRY{};
        row.paperCode = kUserCodes[i];
        CopyText(row.shortCode, u"USERDEF");
        row.pclCode = static_cast<SHORT>(30 + i);
        row.pclXlCode = static_cast<SHORT>(62 + i);
        row.variant = PAPER_VARIANT_PLAIN;
        row.feed = 1;
        CopyText(row.baseName, u"A4");
    }
    for (int f = 0; f < kFamilyCount; ++f)
        rows[n++] = FamilyRow(kFamilies[f], PAPER_VARIANT_PLAIN);
    for (int f = 0; f < kFamilyCount; ++f)
        rows[n++] = FamilyRow(kFamilies[f], PAPER_VARIANT_F);
    for (int f = 0; f < kFirstTabFamily; ++f)
        rows[n++] = FamilyRow(kFamilies[f], PAPER_VARIANT_W);
    for (int f : kWfOrder)
        rows[n++] = FamilyRow(kFamilies[f], PAPER_VARIANT_WF);
    return rows;
}

static_assert(2 + 10 + 2 * kFamilyCount + 2 * kFirstTabFamily == PAPER_TABLE_ROWS);
static_assert(sizeof kWfOrder / sizeof kWfOrder[0] == kFirstTabFamily);

constexpr WCHAR kFallbackPaper[] = u"A4";
constexpr WCHAR kFallbackPjlTray[] = u"AUTO";
constexpr WCHAR kFallbackPdlTray[] = u"A";

const PAPER_ENTRY* FirstPaperRow(SHORT code) {
    for (const PAPER_ENTRY& row : g_PaperTable)
        if (row.paperCode == code) return &row;
    return nullptr;
}

const PAPER_ENTRY* LastPaperRow(SHORT code) {
    const PAPER_ENTRY* found = nullptr;
    for (const PAPER_ENTRY& row : g_PaperTable)
        if (row.paperCode == code) found = &row;
    return found;
}

const TRAY_ENTRY* TrayRow(SHORT code) {
    for (const TRAY_ENTRY& row : g_TrayTable)
        if (row.trayCode == code) return &row;
    return nullptr;
}

} // namespace

// Built at compile time from the family list above: constant data.
constexpr std::array<PAPER_ENTRY, PAPER_TABLE_ROWS> g_PaperTable = BuildPaperTable();

constexpr std::array<TRAY_ENTRY, TRAY_TABLE_ROWS> g_TrayTable = {{
    {7, u"AUTO", u"A", 7, 7},
    {1, u"TRAY1", u"1", 251, 251},
    {2, u"TRAY2", u"2", 252, 252},
    {258, u"TRAY3", u"3", 253, 253},
    {259, u"TRAY4", u"4", 254, 254},
    {260, u"TRAY5", u"5", 255, 255},
    {261, u"TRAY6", u"6", 256, 256},
    {4, u"MANUAL", u"M", 2, 2},
}};

int GetOutputLanguage(PDEV* pdev) {
    return pdev ? pdev->devmode.lpPDLType : 0;
}

int IsNativeLanguage(PDEV* pdev) {
    return pdev && GetOutputLanguage(pdev) == PDL_TVPDL ? 1 : 0;
}

const WCHAR* GetPdlPaperName(SHORT code) {
    const PAPER_ENTRY* row = FirstPaperRow(code);
    return row ? row->shortCode : kFallbackPaper;
}

const WCHAR* GetPjlPaperName(SHORT code) {
    const PAPER_ENTRY* row = FirstPaperRow(code);
    return row ? row->baseName : kFallbackPaper;
}

const WCHAR* GetPdlTrayName(SHORT code) {
    const TRAY_ENTRY* row = TrayRow(code);
    return row ? row->pdlName : kFallbackPdlTray;
}

const WCHAR* GetPjlTrayName(SHORT code) {
    const TRAY_ENTRY* row = TrayRow(code);
    return row ? row->pjlName : kFallbackPjlTray;
}

SHORT MapPaperCode(PDEV* pdev, SHORT code) {
    if (!pdev) return -1;
    switch (GetOutputLanguage(pdev)) {
    case PDL_TVPDL:
        return code;
    case PDL_PCL: {
        const PAPER_ENTRY* row = LastPaperRow(code);
        if (!row) return -1;
        int offset = 0;
        if (row->variant == PAPER_VARIANT_W) offset = 100;
        if (row->variant == PAPER_VARIANT_F) offset = 150;
        if (row->variant == PAPER_VARIANT_WF) offset = 200;
        return static_cast<SHORT>(row->pclCode + offset);
    }
    case PDL_PCLXL:
    case PDL_PCLXL2: {
        const PAPER_ENTRY* row = LastPaperRow(code);
        return row ? row->pclXlCode : SHORT(-1);
    }
    default:
        return -1;
    }
}

SHORT MapOrientation(PDEV* pdev, SHORT orientation) {
    if (!pdev) return -1;
    int language = GetOutputLanguage(pdev);
    if (language >= PDL_PCL && language <= PDL_PCLXL2) return orientation == DMORIENT_PORTRAIT ? 0 : 1;
    return orientation;
}

SHORT MapTrayCode(PDEV* pdev, SHORT code) {
    if (!pdev) return -1;
    const TRAY_ENTRY* row = TrayRow(code);
    if (!row) return code;
    switch (GetOutputLanguage(pdev)) {
    case PDL_PCL:
        return row->pclCode;
    case PDL_PCLXL:
    case PDL_PCLXL2:
        return row->pclXlCode;
    default:
        return code;
    }
}

SHORT MapDuplex(PDEV* pdev, int sides, int binding) {
    if (!pdev) return -1;
    const bool shortEdge = binding == 3;
    switch (GetOutputLanguage(pdev)) {
    case PDL_TVPDL:
        if (sides != 2) return 0;
        return shortEdge ? 1 : 2;
    case PDL_PCL:
        if (sides != 2) return 0;
        return shortEdge ? 2 : 1;
    case PDL_PCLXL:
    case PDL_PCLXL2:
        if (sides != 2) return -1;
        if (pdev->devmode.PublicMirror.dmOrientation == DMORIENT_PORTRAIT) return shortEdge ? 0 : 1;
        return shortEdge ? 1 : 0;
    default:
        return -1;
    }
}

POINTL MapOrigin(PDEV* pdev, LONG x, LONG y) {
    // The printers' fixed unprintable edge that PCL and PCL XL origins count
    // from, 0.01 mm.
    constexpr LONG kDeviceEdge = 406;
    switch (GetOutputLanguage(pdev)) {
    case PDL_TVPDL:
        return {x, y};
    case PDL_PCLXL:
    case PDL_PCLXL2:
        return {x - kDeviceEdge, y - kDeviceEdge};
    case PDL_PCL: {
        const DRV_DEVMODE& dm = pdev->devmode;
        const LONG left = dm.OutputPrintArea[0];
        const LONG top = dm.OutputPrintArea[1];
        LONG dx = x - kDeviceEdge;
        LONG dy = y - top;
        if (dm.PublicMirror.dmOrientation == DMORIENT_LANDSCAPE) {
            LONG t = dx;
            dx = dy;
            dy = -t;
        }
        // The printer mirrors the origin of a back side across the binding
        // it was told for the sheet, so the back side is sent mirrored the
        // same way: by the sides and edge of the page's own set-up, which
        // makes a booklet (two-sided, short edge) and a page of a sheet plan
        // one-sided or two-sided as the printer turns them.
        int sides = 1;
        int binding = 0;
        GetDuplexSetting(pdev, &sides, &binding);
        const JOB_STATE* job = GetJobState(pdev);
        if (sides == 2 && job->printedPage % 2 == 0) {
            if (binding == 3)
                dy = -dy;
            else
                dx = -dx;
        }
        return {dx + left, dy + top};
    }
    default:
        return {0, 0};
    }
}
