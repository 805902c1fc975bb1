// The paper and tray tables of the rendering library and their mappings to
// the names and codes of TVPDL, PCL and PCL XL.
#include <gtest/gtest.h>
#include <w32/windows.h>

#include <map>
#include <set>
#include <string>

#include "render/pdl/tgcmn/paper_tray.h"
#include "render/pdl/tgcmn/rotated_paper.h"
#include "tests/render/pages_fixture.h"

namespace {

using pagestest::PagesTest;

std::u16string Text(const WCHAR* text) {
    return text;
}

TEST(PaperTable, HasItsHundredRowsInTheirOrder) {
    ASSERT_EQ(g_PaperTable.size(), 100u);
    // The row order: 257 and 512, the user rows, then the four families.
    const SHORT kHead[] = {257,  512, 513,  514, 515, 516, 517, 518, 519,  520,  521, 256,
                           8,    9,   2057, 0,   11,  70,  12,  13,  2061, 88,   43,  1,
                           2049, 263, 3,    5,   0,   6,   261, 262, 2310, 1033, 1025};
    for (size_t i = 0; i < std::size(kHead); ++i)
        EXPECT_EQ(+g_PaperTable[i].paperCode, kHead[i]) << "row " << i;
    // The _F family follows with A5 and HL, the tab papers close it.
    EXPECT_EQ(+g_PaperTable[35].paperCode, 4104);
    EXPECT_EQ(Text(g_PaperTable[38].shortCode), u"A5_F");
    EXPECT_EQ(Text(g_PaperTable[39].shortCode), u"A5R_F");
    EXPECT_EQ(Text(g_PaperTable[57].shortCode), u"LTTAB_F");
    EXPECT_EQ(+g_PaperTable[57].paperCode, 5121);
    // _W from row 58, _WF from row 79 with A6R between A5 and A5R.
    EXPECT_EQ(Text(g_PaperTable[58].shortCode), u"A3R_W");
    EXPECT_EQ(Text(g_PaperTable[78].shortCode), u"16KR_W");
    EXPECT_EQ(Text(g_PaperTable[82].shortCode), u"A5_WF");
    EXPECT_EQ(Text(g_PaperTable[83].shortCode), u"A6R_WF");
    EXPECT_EQ(Text(g_PaperTable[84].shortCode), u"A5R_WF");
    EXPECT_EQ(Text(g_PaperTable[99].shortCode), u"16KR_WF");
}

TEST(PaperTable, RowsKeepTheirFamilyInvariants) {
    int zeroRows = 0;
    std::map<std::u16string, const PAPER_ENTRY*> plainByName;
    for (const PAPER_ENTRY& row : g_PaperTable) {
        EXPECT_EQ(+row.displayName[0], 0) << row.paperCode;
        EXPECT_EQ(+row.nameStringId, 0u);
        EXPECT_TRUE(row.feed == 1 || row.feed == 2 || row.paperCode == 0) << row.paperCode;
        if (row.paperCode == 0) {
            ++zeroRows;
            EXPECT_EQ(+row.shortCode[0], 0);
            EXPECT_EQ(+row.baseName[0], 0);
            continue;
        }
        const std::u16string name = row.shortCode;
        if (row.variant == PAPER_VARIANT_W || row.variant == PAPER_VARIANT_WF) {
            EXPECT_EQ(+row.sizeLabel[0], 0) << row.paperCode;
        }
        // Every family member has its plain code plus 4096 per variant step.
        if (row.paperCode >= 4096 && name.find(u"TAB") == std::u16string::npos) {
            static const std::u16string kSuffix[] = {u"", u"_F", u"_W", u"_WF"};
            ASSERT_LT(+row.variant, 4);
            EXPECT_EQ(name.substr(name.size() - kSuffix[row.variant].size()), kSuffix[row.variant]);
            EXPECT_EQ(+row.paperCode / 4096, +row.variant == 1  ? 1
                                             : row.variant == 2 ? 2
                                                                : 3)
                << row.paperCode;
        }
        if (row.variant == PAPER_VARIANT_PLAIN) plainByName[name] = &row;
    }
    EXPECT_EQ(zeroRows, 2);
    // Each member keeps the PCL code, base name and size of its plain row.
    for (const PAPER_ENTRY& row : g_PaperTable) {
        if (row.variant == PAPER_VARIANT_PLAIN || row.paperCode == 0) continue;
        std::u16string family = row.shortCode;
        if (family.find(u"TAB") == std::u16string::npos) family = family.substr(0, family.find(u'_'));
        auto plain = plainByName.find(family);
        if (plain == plainByName.end()) continue; // A5 and HL have no plain row
        EXPECT_EQ(+row.pclCode, +plain->second->pclCode) << row.paperCode;
        EXPECT_EQ(Text(row.baseName), Text(plain->second->baseName)) << row.paperCode;
        EXPECT_EQ(+row.width, +plain->second->width) << row.paperCode;
        EXPECT_EQ(+row.length, +plain->second->length) << row.paperCode;
    }
}

TEST(PaperTable, OnlyTheSharedA5AndHalfLetterCodesRepeat) {
    std::map<SHORT, int> seen;
    for (const PAPER_ENTRY& row : g_PaperTable)
        if (row.paperCode != 0) ++seen[row.paperCode];
    std::set<SHORT> repeated;
    for (auto [code, count] : seen)
        if (count > 1) repeated.insert(code);
    EXPECT_EQ(repeated, (std::set<SHORT>{4102, 4107, 8198, 8203, 12294, 12299}));
}

TEST(PaperTable, RotatedPairsNameRowsOfTheTable) {
    std::set<SHORT> codes;
    for (const PAPER_ENTRY& row : g_PaperTable)
        codes.insert(row.paperCode);
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs) {
        EXPECT_TRUE(codes.count(pair.rotatedCode)) << pair.rotatedCode;
        EXPECT_TRUE(codes.count(pair.baseCode)) << pair.baseCode;
        EXPECT_EQ(Text(GetPjlPaperName(pair.rotatedCode)), Text(GetPjlPaperName(pair.baseCode)));
    }
}

TEST(TrayTable, HasEightRowsWithUniqueCodes) {
    ASSERT_EQ(g_TrayTable.size(), 8u);
    std::set<SHORT> codes;
    for (const TRAY_ENTRY& row : g_TrayTable) {
        EXPECT_TRUE(codes.insert(row.trayCode).second) << row.trayCode;
        EXPECT_NE(+row.trayCode, 0);
    }
}

TEST(PaperAndTrayNames, FirstRowDecidesAndUnknownCodesFallBack) {
    struct Case {
        SHORT code;
        const char16_t* pdl;
        const char16_t* pjl;
    };
    const Case kCases[] = {
        {9, u"A4", u"A4"},         {2057, u"A4R", u"A4"},
        {4107, u"A5_F", u"A5"},    {8198, u"HL_W", u"HALFLETTER"},
        {43, u"PCR", u"JPOST"},    {515, u"USERDEF", u"A4"},
        {1033, u"A4TAB_F", u"A4"}, {5129, u"A4TAB_F", u"A4"},
        {257, u"", u""},           {0, u"", u""},
        {7777, u"A4", u"A4"},      {-1, u"A4", u"A4"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Text(GetPdlPaperName(c.code)), c.pdl) << c.code;
        EXPECT_EQ(Text(GetPjlPaperName(c.code)), c.pjl) << c.code;
    }
    EXPECT_EQ(Text(GetPdlTrayName(258)), u"3");
    EXPECT_EQ(Text(GetPjlTrayName(258)), u"TRAY3");
    EXPECT_EQ(Text(GetPdlTrayName(4)), u"M");
    EXPECT_EQ(Text(GetPjlTrayName(4)), u"MANUAL");
    EXPECT_EQ(Text(GetPdlTrayName(5)), u"A");
    EXPECT_EQ(Text(GetPjlTrayName(5)), u"AUTO");
}

TEST_F(PagesTest, CodesMapToEachLanguage) {
    struct Case {
        SHORT code;
        SHORT tvpdl, pcl, pclxl;
    };
    // PCL: the last row with the code, plus 150 (_F), 100 (_W), 200 (_WF).
    const Case kPapers[] = {
        {9, 9, 26, 2},           {4105, 4105, 176, 45}, {8201, 8201, 126, 34}, {12297, 12297, 226, 24},
        {515, 515, 32, 64},      {256, 256, 39, 71},    {4107, 4107, 175, 52}, {8203, 8203, 125, 39},
        {12299, 12299, 225, 29}, {5129, 5129, 197, 60}, {257, 257, 2, 0},      {7777, 7777, -1, -1},
    };
    for (const Case& c : kPapers) {
        dm().lpPDLType = 0;
        EXPECT_EQ(MapPaperCode(pdev, c.code), c.tvpdl) << c.code;
        dm().lpPDLType = 1;
        EXPECT_EQ(MapPaperCode(pdev, c.code), c.pcl) << c.code;
        for (BYTE xl : {2, 3}) {
            dm().lpPDLType = xl;
            EXPECT_EQ(MapPaperCode(pdev, c.code), c.pclxl) << c.code;
        }
        dm().lpPDLType = 4;
        EXPECT_EQ(MapPaperCode(pdev, c.code), -1) << c.code;
    }
    const Case kTrays[] = {
        {258, 258, 253, 253}, {4, 4, 2, 2}, {7, 7, 7, 7}, {5, 5, 5, 5}, {261, 261, 256, 256}};
    for (const Case& c : kTrays) {
        dm().lpPDLType = 0;
        EXPECT_EQ(MapTrayCode(pdev, c.code), c.tvpdl) << c.code;
        dm().lpPDLType = 1;
        EXPECT_EQ(MapTrayCode(pdev, c.code), c.pcl) << c.code;
        dm().lpPDLType = 3;
        EXPECT_EQ(MapTrayCode(pdev, c.code), c.pclxl) << c.code;
    }
    EXPECT_EQ(MapPaperCode(nullptr, 9), -1);
    EXPECT_EQ(MapTrayCode(nullptr, 1), -1);
    EXPECT_EQ(MapOrientation(nullptr, 1), -1);
    EXPECT_EQ(MapDuplex(nullptr, 2, 2), -1);
    EXPECT_EQ(GetOutputLanguage(nullptr), 0);
    EXPECT_EQ(IsNativeLanguage(nullptr), 0);
}

TEST_F(PagesTest, OrientationAndDuplexMapByLanguage) {
    struct Case {
        BYTE language;
        SHORT orientation;
        int sides, binding;
        SHORT mappedOrientation, duplex;
    };
    const Case kCases[] = {
        {0, 1, 2, 3, 1, 1}, {0, 2, 2, 2, 2, 2},  {0, 1, 1, 0, 1, 0},  {0, 1, 2, 0, 1, 2}, {1, 1, 2, 3, 0, 2},
        {1, 2, 2, 2, 1, 1}, {1, 1, 1, 0, 0, 0},  {2, 1, 2, 3, 0, 0},  {2, 1, 2, 2, 0, 1}, {2, 2, 2, 3, 1, 1},
        {3, 2, 2, 2, 1, 0}, {2, 1, 1, 0, 0, -1}, {7, 1, 2, 2, 1, -1},
    };
    for (const Case& c : kCases) {
        dm().lpPDLType = c.language;
        dm().PublicMirror.dmOrientation = c.orientation;
        EXPECT_EQ(MapOrientation(pdev, c.orientation), c.mappedOrientation) << int(c.language);
        EXPECT_EQ(MapDuplex(pdev, c.sides, c.binding), c.duplex)
            << int(c.language) << " " << c.orientation << " " << c.sides << " " << c.binding;
    }
}

TEST_F(PagesTest, OriginMapsByLanguageAndBackSide) {
    dm().OutputPrintArea[0] = 500;
    dm().OutputPrintArea[1] = 700;
    dm().lpPDLType = 0;
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).x, 1000);
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).y, 2000);
    dm().lpPDLType = 2;
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).x, 594);
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).y, 1594);
    dm().lpPDLType = 5;
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).x, 0);

    // PCL: (x - 406, y - top), turned for landscape, mirrored on even pages of
    // a two-sided job, then moved back by the print area's left and top.
    struct Case {
        SHORT orientation;
        bool twoSided;
        SHORT duplex;
        LONG page;
        LONG x, y;
    };
    const Case kCases[] = {
        {1, false, 2, 2, 594 + 500, 1300 + 700},  {1, true, 2, 1, 594 + 500, 1300 + 700},
        {1, true, 2, 2, -594 + 500, 1300 + 700},  {1, true, 3, 2, 594 + 500, -1300 + 700},
        {2, false, 2, 1, 1300 + 500, -594 + 700}, {2, true, 2, 2, -1300 + 500, -594 + 700},
    };
    dm().lpPDLType = 1;
    for (const Case& c : kCases) {
        dm().PublicMirror.dmOrientation = c.orientation;
        dm().PublicMirror.dmDuplex = c.duplex;
        dm().Layout_Check2 = c.twoSided;
        dm().Duplex_Check = c.twoSided;
        job().printedPage = c.page;
        POINTL p = MapOrigin(pdev, 1000, 2000);
        EXPECT_EQ(p.x, c.x) << c.orientation << c.twoSided << c.duplex << c.page;
        EXPECT_EQ(p.y, c.y) << c.orientation << c.twoSided << c.duplex << c.page;
    }
    // Two-sided through the POD switches as well.
    dm().Layout_Check2 = 0;
    dm().POD_Check = 1;
    dm().POD_Duplex_Check = 1;
    dm().PublicMirror.dmOrientation = 1;
    dm().PublicMirror.dmDuplex = 2;
    job().printedPage = 4;
    EXPECT_EQ(MapOrigin(pdev, 1000, 2000).x, -594 + 500);

    // A booklet is sent two-sided on the short edge, whatever dmDuplex and
    // the duplex switch say: its back side (the sheet's turned page) is
    // mirrored top to bottom, its front side left alone.
    dm().POD_Check = 0;
    dm().POD_Duplex_Check = 0;
    dm().Layout_Check2 = 1;
    dm().Duplex_Check = 0;
    dm().Booklet_Check = 1;
    dm().PublicMirror.dmOrientation = 2;
    for (const SHORT duplex : {SHORT(DMDUP_SIMPLEX), SHORT(DMDUP_VERTICAL), SHORT(DMDUP_HORIZONTAL)}) {
        dm().PublicMirror.dmDuplex = duplex;
        job().printedPage = 1;
        POINTL p = MapOrigin(pdev, 1000, 2000);
        EXPECT_EQ(p.x, 1300 + 500) << duplex;
        EXPECT_EQ(p.y, -594 + 700) << duplex;
        job().printedPage = 2;
        p = MapOrigin(pdev, 1000, 2000);
        EXPECT_EQ(p.x, 1300 + 500) << duplex;
        EXPECT_EQ(p.y, 594 + 700) << duplex;
    }
}

} // namespace
