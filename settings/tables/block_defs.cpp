// The block-definition tables of the six setting blocks (the registry keys
// and values under the per-printer registry key that store each block, and
// the fields its describe function locates) and the block items' default
// texts.
#include "settings/setting_tables.h"

namespace {

// Common base of the four row builders below. The order of the arguments differs from the order of
// the fields, where the block id comes last, and all of them are WORDs, so two swapped arguments
// would compile without an error.
constexpr TVDRV_RE_ITEM Item(WORD id, WORD kind, WORD block, WORD first, WORD last, WORD countItem) {
    // The empty braces zero all three name columns. CopyTableName writes no terminator and relies
    // on these zeros, and a column that the builder does not fill stays empty.
    TVDRV_RE_ITEM row{};
    row.itemId = id;
    row.kind = kind;
    // Both ends belong to the range: 0 and 127 on item 42 stand for the 128 names ISPageListData0
    // to ISPageListData127.
    row.firstIndex = first;
    row.lastIndex = last;
    // Names an item of the same block, listed earlier in its table: 42 points to 40, 10 to 9, 13
    // to 12, and both 34 and 36 to 31. With 0 no item limits the range.
    row.countItemId = countItem;
    row.blockId = block;
    return row;
}

// The first row of a block: the block's own key.
constexpr TVDRV_RE_ITEM BlockRow(WORD id, WORD kind, const char16_t* name, WORD block, WORD first = 1,
                                 WORD last = 1, WORD countItem = 0) {
    // Five of the six tables start with such a row. The UDPaper table has none and starts with a
    // section row, so code that walks the tables cannot count on a block name in the first row.
    TVDRV_RE_ITEM row = Item(id, kind, block, first, last, countItem);
    CopyTableName(row.blockName, name);
    return row;
}

// A subkey of the block key (kKeyKind) or a value directly under it.
constexpr TVDRV_RE_ITEM SectionRow(WORD id, WORD kind, const char16_t* name, WORD block, WORD first = 1,
                                   WORD last = 1, WORD countItem = 0) {
    // The kind decides what the name means. Item 12 is a value directly under the block key, while
    // item 13 is a subkey that the key rows after it belong to.
    TVDRV_RE_ITEM row = Item(id, kind, block, first, last, countItem);
    CopyTableName(row.sectionName, name);
    return row;
}

// A value under the section named last.
constexpr TVDRV_RE_ITEM KeyRow(WORD id, WORD kind, const char16_t* name, WORD block, WORD first = 1,
                               WORD last = 1, WORD countItem = 0) {
    // The row holds no reference to its section; only its place in the table gives it. Item 34
    // belongs to "TTFont List" because it follows item 33, and item 36 to "DevFont List" because
    // it follows item 35. Moving a row past a subkey row would change its parent.
    TVDRV_RE_ITEM row = Item(id, kind, block, first, last, countItem);
    CopyTableName(row.keyName, name);
    return row;
}

// A field inside a record that a named row above stores whole.
constexpr TVDRV_RE_ITEM FieldRow(WORD id, WORD kind, WORD block) {
    // All three names stay empty, so only the id tells such rows apart. The id must not be 0,
    // since a row with id 0 ends the table for every search. The record rows 42, 57, 63 and 93
    // have no default text; the field rows after them have one each.
    return Item(id, kind, block, 1, 1, 0);
}

// InterSheet
constexpr TVDRV_RE_ITEM kInterSheet[] = {
    BlockRow(37, kKeyKind, u"InterSheet", 4097),
    SectionRow(38, kKeyKind, u"InterSheetList%d", 4097, 1, 10),
    KeyRow(39, kValueKind, u"InterSheetListName", 4097),
    KeyRow(40, kValueKind, u"ISPageListNum", 4097),
    KeyRow(41, kValueKind, u"Mixplex", 4097),
    KeyRow(42, kValueKind, u"ISPageListData%d", 4097, 0, 127, 40),
    FieldRow(43, kValueKind, 4097),
    FieldRow(44, kValueKind, 4097),
    FieldRow(45, kValueKind, 4097),
    FieldRow(46, kValueKind, 4097),
    FieldRow(47, kValueKind, 4097),
    FieldRow(48, kValueKind, 4097),
    FieldRow(49, kValueKind, 4097),
    FieldRow(50, kValueKind, 4097),
    FieldRow(51, kValueKind, 4097),
    FieldRow(52, kValueKind, 4097),
    FieldRow(53, kValueKind, 4097),
    FieldRow(54, kValueKind, 4097),
    FieldRow(55, kValueKind, 4097),
    FieldRow(56, kValueKind, 4097),
    KeyRow(57, kValueKind, u"TabTextDtlDlgLastSetting", 4097),
    FieldRow(58, kValueKind, 4097),
    FieldRow(59, kValueKind, 4097),
    FieldRow(60, kValueKind, 4097),
    FieldRow(61, kValueKind, 4097),
    FieldRow(62, kValueKind, 4097),
    KeyRow(63, kValueKind, u"TabSettingData", 4097),
    FieldRow(64, kValueKind, 4097),
    FieldRow(65, kValueKind, 4097),
    FieldRow(66, kValueKind, 4097),
    FieldRow(67, kValueKind, 4097),
    FieldRow(68, kValueKind, 4097),
    FieldRow(69, kValueKind, 4097),
    TVDRV_RE_ITEM{},
};

// Form
constexpr TVDRV_RE_ITEM kForm[] = {
    BlockRow(1, kKeyKind, u"Form", 4098),
    SectionRow(2, kKeyKind, u"Overlays", 4098),
    KeyRow(3, kValueKind, u"CreateFileName", 4098),
    KeyRow(4, kValueKind, u"PrintFileName", 4098),
    KeyRow(5, kValueKind, u"Caption%d", 4098, 2, 3),
    KeyRow(6, kValueKind, u"Message%d", 4098, 1, 3),
    KeyRow(7, kValueKind, u"Style%d", 4098, 1, 3),
    SectionRow(8, kKeyKind, u"Overlay File", 4098),
    KeyRow(9, kValueKind, u"FormListNum", 4098),
    KeyRow(10, kValueKind, u"%d", 4098, 0, 99, 9),
    TVDRV_RE_ITEM{},
};

// WaterMark
constexpr TVDRV_RE_ITEM kWaterMark[] = {
    BlockRow(11, kKeyKind, u"WaterMark", 4099),
    SectionRow(12, kValueKind, u"WMarkListNum", 4099),
    SectionRow(13, kKeyKind, u"WMarkListData%d", 4099, 0, 50, 12),
    KeyRow(15, kValueKind, u"Watermark String", 4099),
    KeyRow(17, kValueKind, u"Watermark Font", 4099),
    KeyRow(19, kValueKind, u"Watermark Style", 4099),
    KeyRow(21, kValueKind, u"Watermark Size", 4099),
    KeyRow(23, kValueKind, u"Watermark Angle", 4099),
    KeyRow(99, kValueKind, u"Watermark SelectColor", 4099),
    KeyRow(25, kValueKind, u"Watermark Color(Thickness)", 4099),
    KeyRow(27, kValueKind, u"Watermark Center(X)", 4099),
    KeyRow(29, kValueKind, u"Watermark Center(Y)", 4099),
    TVDRV_RE_ITEM{},
};

// FontSubTbl
constexpr TVDRV_RE_ITEM kFontSubTbl[] = {
    BlockRow(30, kKeyKind, u"FontSubTbl", 4100),
    SectionRow(31, kValueKind, u"FontSubTblNum", 4100),
    SectionRow(32, kValueKind, u"Index", 4100),
    SectionRow(33, kKeyKind, u"TTFont List", 4100),
    KeyRow(34, kValueKind, u"TTFaceName%d", 4100, 0, 499, 31),
    SectionRow(35, kKeyKind, u"DevFont List", 4100),
    KeyRow(36, kValueKind, u"DevFaceName%d", 4100, 0, 499, 31),
    TVDRV_RE_ITEM{},
};

// Fax Cover Sheet
constexpr TVDRV_RE_ITEM kFaxCoverSheet[] = {
    BlockRow(70, kKeyKind, u"Fax Cover Sheet", 4101),
    SectionRow(71, kValueKind, u"Subject", 4101),
    SectionRow(72, kValueKind, u"Fixedform", 4101),
    SectionRow(73, kValueKind, u"Receipt Company1", 4101),
    SectionRow(74, kValueKind, u"Receipt Company2", 4101),
    SectionRow(75, kValueKind, u"Receipt Name", 4101),
    SectionRow(76, kValueKind, u"Receipt Faxnum", 4101),
    SectionRow(77, kValueKind, u"Sender Company1", 4101),
    SectionRow(78, kValueKind, u"Sender Company2", 4101),
    SectionRow(79, kValueKind, u"Sender Name", 4101),
    SectionRow(81, kValueKind, u"Sender Telnum", 4101),
    SectionRow(80, kValueKind, u"Sender Faxnum", 4101),
    SectionRow(82, kValueKind, u"Sender Email", 4101),
    SectionRow(83, kValueKind, u"Pagenum", 4101),
    SectionRow(84, kValueKind, u"Style", 4101),
    SectionRow(85, kValueKind, u"FCSPaper", 4101),
    SectionRow(86, kValueKind, u"Filename", 4101),
    SectionRow(87, kValueKind, u"Zoom", 4101),
    SectionRow(88, kValueKind, u"X position", 4101),
    SectionRow(89, kValueKind, u"Y position", 4101),
    SectionRow(90, kKeyKind, u"Comment", 4101),
    KeyRow(91, kValueKind, u"LineNum", 4101),
    KeyRow(92, kValueKind, u"Text", 4101),
    TVDRV_RE_ITEM{},
};

// UDPaper
constexpr TVDRV_RE_ITEM kUDPaper[] = {
    SectionRow(93, kValueKind, u"UDPaper%d", 8198, 1, 10),
    FieldRow(94, kValueKind, 8198),
    FieldRow(95, kValueKind, 8198),
    FieldRow(96, kValueKind, 8198),
    FieldRow(97, kValueKind, 8198),
    TVDRV_RE_ITEM{},
};

} // namespace

// Runs parallel to g_BlockDefinitionTables: the same index gives a block's id and its table, so
// both arrays must change together. The index cannot be computed from the id, because the last
// one, 8198, does not continue the run 4097 to 4101.
constexpr WORD kBlockIds[kBlockCount] = {kBlockInterSheet, kBlockForm,          kBlockWaterMark,
                                         kBlockFontSubTbl, kBlockFaxCoverSheet, kBlockUDPaper};

// The pointers carry no row counts. A search stops only at the row with id 0, so a table without
// its end row would be read past its end.
constexpr const TVDRV_RE_ITEM* g_BlockDefinitionTables[kBlockCount] = {
    kInterSheet, kForm, kWaterMark, kFontSubTbl, kFaxCoverSheet, kUDPaper};

// Numbers are kept as text too. A row serves every index of a numbered item: "4132" on item 7
// applies to Style1, Style2 and Style3. The ids are not sorted (99 stands between 23 and 25, 81
// before 80), so only a linear search works here.
constexpr TVDRV_RE_DEFAULT g_BlockItemDefaults[] = {
    {39, u"", 0},
    {40, u"0", 0},
    {41, u"0", 0},
    {43, u"", 0},
    {44, u"4096", 0},
    {45, u"6", 0},
    {46, u"1", 0},
    {47, u"1", 0},
    {48, u"0", 0},
    {49, u"", 0},
    {50, u"0", 0},
    {51, u"1", 0},
    {52, u"2", 0},
    {53, u"2", 0},
    {54, u"ＭＳ Ｐゴシック", 0},
    {55, u"1", 0},
    {56, u"12", 0},
    {58, u"2", 0},
    {59, u"2", 0},
    {60, u"ＭＳ Ｐゴシック", 0},
    {61, u"1", 0},
    {62, u"12", 0},
    {64, u"1033", 0},
    {65, u"5", 0},
    {66, u"34", 0},
    {67, u"34", 0},
    {68, u"10", 0},
    {69, u"0", 0},
    {3, u"", 0},
    {4, u"", 0},
    {5, u"", 0},
    {6, u"", 0},
    {7, u"4132", 0},
    {9, u"0", 0},
    {10, u"", 0},
    {12, u"1", 0},
    {15, u"", 0},
    {17, u"ＭＳ Ｐゴシック", 0},
    {19, u"1", 0},
    {21, u"72", 0},
    {23, u"0", 0},
    {99, u"0", 0},
    {25, u"126", 0},
    {27, u"0", 0},
    {29, u"0", 0},
    {31, u"0", 0},
    {32, u"0", 0},
    {34, u"", 0},
    {36, u"", 0},
    {71, u"", 0},
    {72, u"", 0},
    {73, u"", 0},
    {74, u"", 0},
    {75, u"", 0},
    {76, u"", 0},
    {77, u"", 0},
    {78, u"", 0},
    {79, u"", 0},
    {81, u"", 0},
    {80, u"", 0},
    {82, u"", 0},
    {83, u"1", 0},
    {84, u"1", 0},
    {85, u"5", 0},
    {86, u"", 0},
    {87, u"100", 0},
    {88, u"0", 0},
    {89, u"0", 0},
    {90, u"", 0},
    {91, u"0", 0},
    {92, u"", 0},
    {94, u"8267", 0},
    {95, u"8267", 0},
    {96, u"1", 0},
    {97, u"", 0},
    {0, u"", 0},
};
// The extra 1 is the end row, giving 76 rows. Adding or removing a default without adjusting the
// constant in the header stops the build.
static_assert(sizeof(g_BlockItemDefaults) / sizeof(g_BlockItemDefaults[0]) == kBlockItemDefaultCount + 1);

// No id occurs in two blocks, so the order of the tables does not affect the result. Item 99, for
// example, is missed in InterSheet and Form and found in WaterMark. The returned row lies in
// static storage and must not be freed.
const TVDRV_RE_ITEM* FindBlockDefinition(WORD itemId) {
    for (const TVDRV_RE_ITEM* table : g_BlockDefinitionTables)
        if (const TVDRV_RE_ITEM* row = FindRowById(table, &TVDRV_RE_ITEM::itemId, itemId)) return row;
    // Reached for 0, which FindRowById rejects in each table, and for unused ids such as 14.
    return nullptr;
}

// Null does not mean that the item is unknown: 42 has a definition but no default row. Callers
// must test the result before they read its text.
const TVDRV_RE_DEFAULT* FindBlockItemDefault(DWORD itemId) {
    return FindRowById(g_BlockItemDefaults, &TVDRV_RE_DEFAULT::itemId, itemId);
}
