// The binding shift of the page origin on front and back sides.
#include <gtest/gtest.h>
#include <w32/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/binding_shift.h"
#include "settings/page_lists.h"
#include "tests/render/pages_fixture.h"

namespace {

using pagestest::PagesTest;
using Lines = std::vector<std::string>;

// Checks where the page origin lands once a binding margin, a centred image, chapter starts or a
// user paper come into play. The set-up gives a portrait job bound at edge 1 with margins of 10 on
// the front and 12 on the back, and each test changes the devmode before asking GetPageOrigin,
// ShiftSideOfPage or ComputeBindingShift. Expected origins are mostly the print area corner plus a
// shift in hundredths of a millimetre, so a margin of 10 becomes 1000. Origins also compares the
// computed point with the "org" command the page really writes.
class BindingTest : public PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        // Read after the base set-up, which fills the devmode with the defaults this corner comes
        // from.
        area = {dm().OutputPrintArea[0], dm().OutputPrintArea[1]};
        dm().Layout_Check2 = 1;
        dm().BindMargin_Check = 1;
        dm().fMargin = 10;
        dm().bMargin = 12;
        dm().lpBindMargin = 1;
        dm().PublicMirror.dmOrientation = DMORIENT_PORTRAIT;
    }
    // Sets the switch as well as the edge: with Duplex_Check at 0, dmDuplex alone leaves every
    // page on the front margin.
    void TwoSided(SHORT duplex) {
        dm().Duplex_Check = 1;
        dm().PublicMirror.dmDuplex = duplex;
    }
    // The origin of each page of a job of `pages` pages, from its "org".
    std::vector<POINTL> Origins(int pages) {
        // Puts the printed page back to 1, so that the loop index plus one names the page being
        // written.
        StartDocument();
        std::vector<POINTL> origins;
        for (int i = 0; i < pages; ++i) {
            const Lines page = Page();
            EXPECT_EQ(page.front(), Org(GetPageOriginAt(i + 1))) << "page " << i + 1;
            origins.push_back(GetPageOriginAt(i + 1));
        }
        return origins;
    }
    // GetPageOrigin takes the page number from the job state, so the number is swapped in for the
    // call and put back, leaving the running job's count untouched.
    POINTL GetPageOriginAt(LONG printedPage) {
        const LONG saved = job().printedPage;
        job().printedPage = printedPage;
        POINTL p = GetPageOrigin(pdev);
        job().printedPage = saved;
        return p;
    }
    static std::string Hundredths(LONG v) {
        char text[32];
        LONG a = v < 0 ? -v : v;
        // The sign is written apart from the digits because -5 / 100 is 0 and would lose it; -5
        // must give "%-0.05".
        snprintf(text, sizeof text, "%%%s%ld.%02ld", v < 0 ? "-" : "", long(a / 100), long(a % 100));
        return text;
    }
    static std::string Org(POINTL p) { return "org " + Hundredths(p.x) + " " + Hundredths(p.y); }

    POINTL area;
};

TEST_F(BindingTest, NoBindingMarginLeavesThePrintAreaOrigin) {
    dm().BindMargin_Check = 0;
    TwoSided(DMDUP_VERTICAL);
    for (LONG page : {1, 2, 3}) {
        const POINTL p = GetPageOriginAt(page);
        EXPECT_EQ(p.x, area.x);
        EXPECT_EQ(p.y, area.y);
    }
}

TEST_F(BindingTest, FrontAndBackSidesForOddAndEvenPageCounts) {
    struct Case {
        const char* name;
        SHORT duplex;
        BYTE edge;
        LONG frontDx, frontDy, backDx, backDy;
    };
    // Shifts are positive away from the left or top edge and negative away from the right or
    // bottom, so a back side bound at the right moves by -1200.
    const Case kCases[] = {
        // Left binding, long edge: the back side binds at the right.
        {"left, long edge", DMDUP_VERTICAL, 1, 1000, 0, -1200, 0},
        // Short edge: the back side keeps the left edge.
        {"left, short edge", DMDUP_HORIZONTAL, 1, 1000, 0, 1200, 0},
        {"right, long edge", DMDUP_VERTICAL, 2, -1000, 0, 1200, 0},
        // Top binding, short edge: the back side binds at the bottom.
        {"top, short edge", DMDUP_HORIZONTAL, 3, 0, 1000, 0, -1200},
        {"top, long edge", DMDUP_VERTICAL, 3, 0, 1000, 0, 1200},
        {"bottom, short edge", DMDUP_HORIZONTAL, 4, 0, -1000, 0, 1200},
        // No edge (10): no shift on either side.
        {"edge 10", DMDUP_VERTICAL, 10, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        dm().lpBindMargin = c.edge;
        TwoSided(c.duplex);
        // An odd and an even count let the job end once on a front side and once on a back side.
        for (int pages : {3, 4}) {
            const std::vector<POINTL> origins = Origins(pages);
            for (int i = 0; i < pages; ++i) {
                const bool back = i % 2 == 1;
                EXPECT_EQ(origins[i].x, area.x + (back ? c.backDx : c.frontDx))
                    << c.name << " page " << i + 1;
                EXPECT_EQ(origins[i].y, area.y + (back ? c.backDy : c.frontDy))
                    << c.name << " page " << i + 1;
            }
        }
    }
}

TEST_F(BindingTest, OneSidedJobsUseTheFrontMarginOnEveryPage) {
    dm().Duplex_Check = 0;
    // Left at long edge on purpose: were the job taken as two-sided, page 2 would move by -1200
    // instead of 1000.
    dm().PublicMirror.dmDuplex = DMDUP_VERTICAL;
    for (const POINTL& p : Origins(3))
        EXPECT_EQ(p.x, area.x + 1000);
    int binding = 0;
    EXPECT_EQ(ShiftSideOfPage(pdev, 2, &binding), 0);
    // The binding is still reported as dmDuplex, although the page counts as a front side.
    EXPECT_EQ(binding, DMDUP_VERTICAL);
}

TEST_F(BindingTest, LandscapeMirrorsTheOtherWay) {
    dm().PublicMirror.dmOrientation = DMORIENT_LANDSCAPE;
    // In portrait, short edge keeps the back side at the left; here it goes to the right, and long
    // edge keeps the left.
    TwoSided(DMDUP_HORIZONTAL);
    EXPECT_EQ(ComputeBindingShift(pdev, 2).edge, BIND_EDGE_RIGHT);
    TwoSided(DMDUP_VERTICAL);
    EXPECT_EQ(ComputeBindingShift(pdev, 2).edge, BIND_EDGE_LEFT);
    dm().lpBindMargin = 3;
    EXPECT_EQ(ComputeBindingShift(pdev, 2).edge, BIND_EDGE_BOTTOM);
}

TEST_F(BindingTest, BookletsBindAtTheLongEdge) {
    dm().EngBooklet_Check = 1;
    // Short edge would leave a portrait back side at the left, so the right edge below shows that
    // the booklet overrides it.
    dm().PublicMirror.dmDuplex = DMDUP_HORIZONTAL;
    // Two-sided through the booklet; the back side mirrors as long edge.
    const BINDING_SHIFT back = ComputeBindingShift(pdev, 2);
    EXPECT_EQ(back.edge, BIND_EDGE_RIGHT);
    EXPECT_EQ(back.shift, 1200);
    EXPECT_EQ(ComputeBindingShift(pdev, 3).edge, BIND_EDGE_LEFT);
}

TEST_F(BindingTest, CentredImageMovesAcrossByHalfTheFreeSpace) {
    dm().lpMarginMode = 2;
    dm().Zoom = 90;
    const LONG freeHeight = (dm().OutputPrintArea[3] - dm().OutputPrintArea[1]) -
                            90 * (dm().PaperPrintArea[3] - dm().PaperPrintArea[1]) / 100;
    const LONG freeWidth = (dm().OutputPrintArea[2] - dm().OutputPrintArea[0]) -
                           90 * (dm().PaperPrintArea[2] - dm().PaperPrintArea[0]) / 100;
    // Half of a free height of 1 or less would be 0, and the centring checks would then prove
    // nothing.
    ASSERT_GT(freeHeight, 1);
    BINDING_SHIFT s = ComputeBindingShift(pdev, 1);
    EXPECT_EQ(s.centred, 1);
    EXPECT_EQ(s.centring, freeHeight / 2);
    EXPECT_EQ(s.shift, 1000);
    // With a left edge the binding shift goes into x and the centring into y.
    const POINTL p = GetPageOriginAt(1);
    EXPECT_EQ(p.x, area.x + 1000);
    EXPECT_EQ(p.y, area.y + freeHeight / 2);
    // A right edge also gives up the free width along the binding.
    dm().lpBindMargin = 2;
    s = ComputeBindingShift(pdev, 1);
    EXPECT_EQ(s.shift, 1000 - freeWidth);
    EXPECT_EQ(s.centring, freeHeight / 2);
    // Top binding in portrait centres across the width.
    dm().lpBindMargin = 3;
    EXPECT_EQ(ComputeBindingShift(pdev, 1).centring, freeWidth / 2);
}

TEST_F(BindingTest, ChapterStartsMoveLaterPagesOntoTheirSides) {
    dm().Layout_Check2 = 0;
    dm().POD_Check = 1;
    dm().POD_BindMargin_Check = 1;
    dm().POD_Duplex_Check = 1;
    dm().Chapter_Check = 1;
    dm().PublicMirror.dmDuplex = DMDUP_VERTICAL;
    PAGE_LISTS lists = {};
    // Deliberately not in ascending order; page 2 must still be found as a chapter start.
    SHORT chapters[] = {4, 2};
    SetPageSlot(&lists, 2, 2, chapters); // slot 2: chapter start pages
    memcpy(dm().pagenumStr, &lists, sizeof lists);
    // Chapter at page 2 (even, a front expected) pushes it to a front side;
    // page 4 is then odd-positioned and needs nothing.
    const int kSides[] = {0, 0, 1, 0, 1};
    // Page 2 moves to position 3, so pages 1 to 5 stand at positions 1, 3, 4, 5 and 6, and the
    // even positions are back sides.
    for (LONG page = 1; page <= 5; ++page) {
        int binding = 0;
        EXPECT_EQ(ShiftSideOfPage(pdev, page, &binding), kSides[page - 1]) << page;
    }
    // One page per sheet side in fours.
    dm().Chapter_Check = 0;
    dm().POD_OnePerSheet_Check = 1;
    dm().lpPOD_OnePerSheet = 1;
    // Pages 1 and 2 count as front, 3 and 4 as back, and page 5 starts the next four.
    const int kQuarterSides[] = {0, 0, 1, 1, 0, 0};
    for (LONG page = 1; page <= 6; ++page) {
        int binding = 0;
        EXPECT_EQ(ShiftSideOfPage(pdev, page, &binding), kQuarterSides[page - 1]) << page;
    }
}

TEST_F(BindingTest, UserPaperStartsAtTheMarginRecord) {
    // Without a binding shift the origin must equal the record's first two margins exactly.
    dm().BindMargin_Check = 0;
    dm().lpOutputPaper = 517;
    LONG m[4];
    GetPrintableMargins(m, 7, 0);
    const POINTL p = GetPageOrigin(pdev);
    EXPECT_EQ(p.x, m[0]);
    EXPECT_EQ(p.y, m[1]);
}

} // namespace
