// The paper table and the rotated pairs: the table's shape, lookups, names
// from the resource library, the user-defined rows' measures and labels
// (with a stand-in of the user paper sizes of a context), and the pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "settings/res_library.h"
#include "ui/constraints/paper_table.h"
#include "ui/support/sheet_context.h"

namespace {

// The user paper sizes the stand-in answers; without a block, nothing.
struct UserSize {
    LONG width, length;
    // 1 gives a label in whole millimetres, 2 one in inches. Width and length are in thousandths
    // of an inch whatever the unit.
    int unit;
    const char16_t* name;
};
bool g_hasUserBlock = false;
UserSize g_userSizes[10];

PAPER_ENTRY g_pristine[PAPER_TABLE_COUNT];
// The comma expression makes the copy while the program's statics are initialised, so g_pristine
// holds the table before a test loads names or user sizes into it. The true it yields is asserted
// in SetUp.
const bool g_saved = (std::memcpy(g_pristine, g_PaperTable, sizeof g_PaperTable), true);

std::u16string Text(LPCWSTR text) {
    return text == nullptr ? u"(null)" : std::u16string(text);
}

} // namespace

// The four functions from here to ConvertStoredToUnit stand outside the unnamed namespace to have
// external linkage, so that the paper table's code can link to them. The count returned includes
// the copied terminator. The longest name used below has 49 characters, so text needs room for 50.
UINT GetUserPaperName(UI_CONTEXT* context, int index, LPWSTR text) {
    if (context == nullptr || !g_hasUserBlock) return 0;
    std::u16string name = g_userSizes[index].name;
    std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return static_cast<UINT>(name.size() + 1);
}
LONG GetUserPaperDimension(UI_CONTEXT* context, int index, LPCWSTR key) {
    if (context == nullptr || !g_hasUserBlock) return 0;
    std::u16string k = key;
    if (k == u"User Defined Width") return g_userSizes[index].width;
    if (k == u"User Defined Length") return g_userSizes[index].length;
    return 0;
}
int GetUserPaperUnit(UI_CONTEXT* context, int index) {
    return context == nullptr || !g_hasUserBlock ? 0 : g_userSizes[index].unit;
}
DWORD ConvertStoredToUnit(int unit, DWORD value) {
    // Unit 1 turns thousandths of an inch into whole millimetres, rounded up. Dividing by 3937
    // gives tenths of a millimetre with the rest cut off, and adding 9 before dividing by 10
    // rounds those up: 7877 gives 2000 and then 200, 7878 gives 2001 and then 201. The product is
    // a 32-bit DWORD and wraps for values above 4294967.
    return unit == 1 ? (value * 1000 / 3937 + 9) / 10 : value;
}

namespace {

class PaperTableTest : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(g_saved);
        std::memcpy(g_PaperTable, g_pristine, sizeof g_PaperTable);
        g_hasUserBlock = false;
        for (UserSize& s : g_userSizes)
            s = {0, 0, 1, u"none"};
        SheetContextTest::SetUp();
        // The names come from the resource library, so it has to be loaded before LoadPaperNames.
        LoadResLibrary();
        LoadPaperNames();
    }
    void TearDown() override {
        FreeResLibrary();
        SheetContextTest::TearDown();
    }
};

TEST(PaperTableShape, FamiliesRepeatTheirBasePapers) {
    std::map<SHORT, const PAPER_ENTRY*> firstOf;
    // emplace does not replace an existing key, so the map keeps the first row of a code, the one
    // the lookups have to find too.
    for (const PAPER_ENTRY& row : g_pristine)
        firstOf.emplace(row.code, &row);
    int user = 0;
    for (const PAPER_ENTRY& row : g_pristine) {
        EXPECT_EQ(row.name[0], 0) << row.code;
        std::u16string shortCode = row.shortCode;
        if (shortCode == u"USERDEF") {
            ++user;
            SHORT n = row.code == 256 ? 10 : static_cast<SHORT>(row.code - 512);
            EXPECT_EQ(row.nameId, 21549u + n);
            EXPECT_EQ(std::u16string(row.label), u"             ");
            continue;
        }
        // Rows with flags 0 have no base to compare with. For the others, code 8203 with flags 2
        // would lead to 8203 - 0x2000 = 11; at() throws if no row has the code, which fails the
        // test.
        if (row.flags == 0) continue;
        // A family row: the base paper's code plus 0x1000 * family and its size.
        const PAPER_ENTRY* base = firstOf.at(static_cast<SHORT>(row.code - 0x1000 * row.flags));
        EXPECT_EQ(row.width, base->width) << row.code;
        EXPECT_EQ(row.height, base->height) << row.code;
        if (row.flags == 1)
            EXPECT_EQ(std::u16string(row.label), std::u16string(base->label)) << row.code;
        else
            EXPECT_EQ(row.label[0], 0) << row.code;
    }
    EXPECT_EQ(user, 10);
    // Both members of every rotated pair are papers of the table, of one size.
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs) {
        // Checked first because operator[] below would add a null row for an unknown code, which
        // would then be dereferenced.
        ASSERT_TRUE(firstOf.count(pair.rotatedCode) && firstOf.count(pair.baseCode)) << pair.rotatedCode;
        EXPECT_EQ(pair.rotatedCode, pair.baseCode + 0x800);
        EXPECT_EQ(firstOf[pair.rotatedCode]->width, firstOf[pair.baseCode]->width);
    }
}

TEST_F(PaperTableTest, LookupsFindTheFirstRowOfACode) {
    struct Case {
        WORD code;
        const char16_t* name;
        const char16_t* label;
        LONG width, height; // the 0.01 mm getters; -1: untouched
    };
    const Case cases[] = {
        {9, u"#21211", u"(210x297mm)", 21000, 29700},
        {2057, u"#21225", u"(210x297mm)", 21000, 29700},
        {4107, u"#21246", u"(148x210mm)", 14800, 21000}, // A5_F, not A5R_F
        {4102, u"#21255", u"(5.5x8.5inch)", 13970, 21590},
        {8203, u"#21264", u"", 14800, 21000},
        {8198, u"#21277", u"", 13970, 21590},
        {12299, u"#21296", u"", 14800, 21000},
        {12294, u"#21310", u"", 13970, 21590},
        {1025, u"#21243", u"(  9x11inch)", 22860, 27940},
        {257, u"#21316", u"             ", 10000, 10000},
        {0, u"", u"             ", 10000, 10000},
        {100, nullptr, nullptr, -1, -1},
        {0xFFFF, nullptr, nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(GetPaperName(c.code)), Text(c.name)) << c.code;
        EXPECT_EQ(Text(GetPaperSizeLabel(c.code)), Text(c.label)) << c.code;
        LONG w = -1, h = -1;
        GetPaperSizeMm100(c.code, &w, &h);
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(h, c.height) << c.code;
        // Reset so that a value left by the first getter cannot pass for one written by the
        // second. These papers come through the rounding getter unchanged: 4102 keeps 13970.
        w = h = -1;
        GetPaperSizeMm100Rounded(c.code, &w, &h);
        EXPECT_EQ(w, c.width) << c.code;
        EXPECT_EQ(h, c.height) << c.code;
    }
    LONG w, h;
    GetMaxPaperSize(&w, &h);
    EXPECT_EQ(w, 29700);
    EXPECT_EQ(h, 43180);
}

TEST_F(PaperTableTest, UserSizesWithoutABlockKeepTheirNamesAndHaveNoSize) {
    LoadUserPaperSizes(nullptr);
    LoadUserPaperSizes(context);
    EXPECT_EQ(Text(GetPaperName(513)), u"#21550");
    EXPECT_EQ(Text(GetPaperName(256)), u"#21559");
    LONG w = -1, h = -1;
    GetPaperSizeMm100(513, &w, &h);
    // A missing size reads as 100 mm here but as 100 thousandths of an inch from
    // GetPaperSizeInch1000; neither fallback is a conversion of the other.
    EXPECT_EQ(w, 10000);
    EXPECT_EQ(h, 10000);
    GetPaperSizeInch1000(256, &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
}

TEST_F(PaperTableTest, UserSizesTakeTheUsersMeasuresNamesAndLabels) {
    g_hasUserBlock = true;
    g_userSizes[0] = {8500, 11000, 1, u"Letter mm"};                                  // 513
    g_userSizes[1] = {8500, 11000, 2, u"Letter inch"};                                // 514
    g_userSizes[2] = {8996, 7874, 2, u"Carry"};                                       // 515
    g_userSizes[3] = {7877, 7878, 1, u"Round up"};                                    // 516
    g_userSizes[9] = {0, 0, 1, u"A name longer than a row of the paper table holds"}; // 256
    LoadUserPaperSizes(context);
    FormatUserSizeLabels(context);

    struct Case {
        WORD code;
        const char16_t* name;
        const char16_t* label;
    };
    // 8996 rounds to 9.00, carrying into the whole inches, while 7874 becomes 7.87. 513 and 514
    // have the same measures and differ by their unit.
    const Case cases[] = {
        {513, u"Letter mm", u"(216x280mm)"},
        {514, u"Letter inch", u"8.50x11.00inch"},
        {515, u"Carry", u"9.00x7.87inch"},
        {516, u"Round up", u"(200x201mm)"},
        {256, u"A name longer than a row of the paper table holds", u"(0x0mm)"},
    };
    for (const Case& c : cases) {
        std::u16string name = c.name;
        EXPECT_EQ(Text(GetPaperName(c.code)), name.substr(0, kPaperNameChars - 1)) << c.code;
        EXPECT_EQ(Text(GetPaperSizeLabel(c.code)), Text(c.label)) << c.code;
    }
    LONG w, h;
    GetPaperSizeMm100(513, &w, &h);
    EXPECT_EQ(w, 21590);
    EXPECT_EQ(h, 27940);
    // 8500 is 215.9 mm and 11000 is 279.4 mm. A user size goes up to whole millimetres, so the
    // second becomes 28000, where rounding to the nearest would give 27900.
    GetPaperSizeMm100Rounded(513, &w, &h);
    EXPECT_EQ(w, 21600);
    EXPECT_EQ(h, 28000);
    GetPaperSizeInch1000(513, &w, &h);
    EXPECT_EQ(w, 8500);
    EXPECT_EQ(h, 11000);
    // Code 256 has zero measures: its label says 0x0, but the getter falls back to 10000.
    GetPaperSizeMm100Rounded(256, &w, &h);
    EXPECT_EQ(w, 10000);
    EXPECT_EQ(h, 10000);
    // A name reloaded from the resource library replaces the user's.
    LoadPaperNames();
    EXPECT_EQ(Text(GetPaperName(513)), u"#21550");
}

TEST(RotatedPapers, PairsAnswerBothWays) {
    struct Case {
        SHORT code;
        int hasRotated;
        // -1 means no partner in that direction. The base code 9 leads to 2057, which is 9 +
        // 0x800, and 2057 leads back; 11 and 0 are in no pair.
        SHORT toBase, toRotated;
    };
    const Case cases[] = {
        {9, 1, -1, 2057},      {2057, 0, 9, -1},      {262, 1, -1, 2310}, {2310, 0, 262, -1},
        {12550, 1, -1, 14598}, {14598, 0, 12550, -1}, {11, 0, -1, -1},    {0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasRotatedPaperCode(c.code), c.hasRotated) << c.code;
        EXPECT_EQ(IsRotatedPaperCode(c.code), c.toBase != -1 ? 1 : 0) << c.code;
        EXPECT_EQ(RotatedToBasePaper(c.code), c.toBase) << c.code;
        EXPECT_EQ(BaseToRotatedPaper(c.code), c.toRotated) << c.code;
    }
}

} // namespace
