// The page set-up at each page start and the eject at each page end, in each
// page language, with the job header's language lines.
#include <gtest/gtest.h>
#include <w32/windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "render/pdl/tgcmn/job_language.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/page_setup.h"
#include "render/pdl/tgcmn/paper_tray.h"
#include "render/pdl/tgcmn/tvpdlnt/page_commands.h"
#include "settings/page_lists.h"
#include "tests/render/pages_fixture.h"

namespace {

using pagestest::Names;
using pagestest::PagesTest;
using Lines = std::vector<std::string>;

std::string Find(const Lines& lines, const std::string& name) {
    for (const std::string& line : lines)
        if (line.compare(0, name.size() + 1, name + " ") == 0 || line == name) return line;
    return "(no " + name + ")";
}

TEST_F(PagesTest, EveryPaperOrientationAndLanguageGetsItsSetUp) {
    struct Paper {
        SHORT code;
        const char* name;
    };
    const Paper kPapers[] = {{9, "A4"}, {8, "A3R"}, {1, "LT"}, {2057, "A4R"}, {43, "PCR"}};
    struct Language {
        BYTE type;
        const char* origin; // the default print area starts 4.06 mm in
        Lines names;
    };
    const Language kLanguages[] = {
        {0, "org %4.06 %4.06", {"org", "pps", "ppt", "ppd", "htn", "brc", "brc", "brc", "prn"}},
        {1, "org %4.06 %4.06", {"org", "pps", "ppt", "ppd", "brc", "brc", "brc", "prn"}},
        {2, "org %0.00 %0.00", {"org", "pps", "ppt", "ppd", "brc", "brc", "brc", "prn"}},
        {3, "org %0.00 %0.00", {"org", "pps", "ppt", "ppd", "brc", "brc", "brc", "prn"}},
    };
    for (const Paper& paper : kPapers) {
        for (SHORT orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
            for (const Language& language : kLanguages) {
                dm().dmPublic.dmPaperSize = paper.code;
                dm().dmPublic.dmOrientation = orientation;
                Validate();
                dm().lpPDLType = language.type;
                job().pageSetup = {};
                StartDocument();
                const std::string where = std::string(paper.name) + " orientation " +
                                          std::to_string(orientation) + " language " +
                                          std::to_string(language.type);
                const Lines page = Page();
                EXPECT_EQ(Names(page), language.names) << where;
                EXPECT_EQ(page.front(), language.origin) << where;
                EXPECT_EQ(Find(page, "pps"), std::string("pps ") + paper.name +
                                                 (orientation == DMORIENT_LANDSCAPE ? " L" : " P"))
                    << where;
                EXPECT_EQ(Find(page, "ppt"), "ppt A") << where;
                EXPECT_EQ(Find(page, "ppd"), "ppd N") << where;
                EXPECT_EQ(+job().printedPage, 2) << where;
                // PCL keeps the record it sent in its own numbering.
                if (language.type == PDL_PCL) {
                    EXPECT_EQ(+job().pageSetup.paperCode, MapPaperCode(pdev, paper.code)) << where;
                    EXPECT_EQ(+job().pageSetup.orientation, orientation == DMORIENT_PORTRAIT ? 0 : 1)
                        << where;
                    EXPECT_EQ(+job().pageSetup.trayCode, 7) << where;
                    EXPECT_EQ(+job().pageSetup.changeMask, 0x1FFu) << where;
                }
            }
        }
    }
}

TEST_F(PagesTest, TvpdlPageWritesHalftoneAndDefaultColours) {
    dm().lpDitherType = 1;
    dm().lpErrDiffMode = 2;
    const Lines page = Page();
    ASSERT_GE(page.size(), 9u);
    EXPECT_EQ(page[4], "htn E 4");
    EXPECT_EQ(page[5], "brc 0 #00");
    EXPECT_EQ(page[6], "brc 1 #FFFFFF");
    EXPECT_EQ(page[7], "brc 10 #00");
    EXPECT_EQ(page[8], "prn");
}

TEST_F(PagesTest, PaperSizeFollowsThePrintableArea) {
    // The page's width and length are the printable size plus the margins of
    // the page's margin record; they reach "pps" only for user papers.
    LONG m[4];
    GetPrintableMargins(m, 7, 0);
    const PAPER_GEOMETRY g = GetPaperGeometry(pdev);
    EXPECT_EQ(g.paperCode, +dm().lpOutputPaper);
    EXPECT_EQ(g.width, +dm().OutputPrintArea[2] - dm().OutputPrintArea[0] + m[0] + m[2]);
    EXPECT_EQ(g.length, +dm().OutputPrintArea[3] - dm().OutputPrintArea[1] + m[1] + m[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g.margins[i], m[i]);
}

TEST_F(PagesTest, PaperTrayAndDuplexNameTheJobsChoiceInEveryLanguage) {
    // The records of PCL and PCL XL carry device numbers; the commands name
    // the job's own paper, tray and duplex in every language alike.
    struct Case {
        SHORT paper, orientation, tray, duplex;
        const char* pps; // for the user paper: the start of the command
        const char* ppt;
        const char* ppd;
    };
    const Case kCases[] = {
        {517, DMORIENT_LANDSCAPE, 7, DMDUP_SIMPLEX, "pps USERDEF %", "ppt A", "ppd N"},
        {1, DMORIENT_LANDSCAPE, 1, DMDUP_VERTICAL, "pps LT L", "ppt 1", "ppd L"},
        {8, DMORIENT_PORTRAIT, 258, DMDUP_HORIZONTAL, "pps A3R P", "ppt 3", "ppd S"},
        {4107, DMORIENT_PORTRAIT, 4, DMDUP_SIMPLEX, "pps A5_F P", "ppt M", "ppd N"},
    };
    for (const Case& c : kCases) {
        std::string tvpdlPps;
        for (BYTE language : {PDL_TVPDL, PDL_PCL, PDL_PCLXL, PDL_PCLXL2}) {
            dm().lpPDLType = language;
            dm().lpOutputPaper = c.paper;
            dm().PublicMirror.dmOrientation = c.orientation;
            dm().MediaSource = c.tray;
            dm().Layout_Check2 = 1;
            dm().Duplex_Check = 1;
            dm().PublicMirror.dmDuplex = c.duplex;
            job().pageSetup = {};
            StartDocument();
            const std::string where = std::to_string(c.paper) + " language " + std::to_string(language);
            const Lines page = Page();
            const std::string pps = Find(page, "pps");
            EXPECT_EQ(pps.substr(0, strlen(c.pps)), c.pps) << where;
            if (language == PDL_TVPDL) tvpdlPps = pps;
            EXPECT_EQ(pps, tvpdlPps) << where;
            EXPECT_EQ(Find(page, "ppt"), c.ppt) << where;
            EXPECT_EQ(Find(page, "ppd"), c.ppd) << where;
            if (language == PDL_PCL) {
                EXPECT_EQ(+job().pageSetup.paperCode, MapPaperCode(pdev, c.paper)) << where;
                EXPECT_EQ(+job().pageSetup.orientation, c.orientation == DMORIENT_PORTRAIT ? 0 : 1) << where;
                EXPECT_EQ(+job().pageSetup.trayCode, MapTrayCode(pdev, c.tray)) << where;
            }
        }
        // A user paper carries its size and margins before the orientation.
        if (c.paper == 517) {
            EXPECT_EQ(std::count(tvpdlPps.begin(), tvpdlPps.end(), '%'), 6) << tvpdlPps;
            EXPECT_EQ(tvpdlPps.back(), 'L') << tvpdlPps;
        }
    }
}

TEST_F(PagesTest, PclRepeatsOnlyWhatChanged) {
    dm().lpPDLType = PDL_PCL;
    EXPECT_EQ(Names(Page()), (Lines{"org", "pps", "ppt", "ppd", "brc", "brc", "brc", "prn"}));
    // Same paper, tray and duplex: the origin is never filtered.
    EXPECT_EQ(Names(Page()), (Lines{"org", "brc", "brc", "brc", "prn"}));
    dm().MediaSource = 258;
    Lines page = Page();
    EXPECT_EQ(Names(page), (Lines{"org", "ppt", "brc", "brc", "brc", "prn"}));
    EXPECT_EQ(page[1], "ppt 3");
    EXPECT_EQ(+job().pageSetup.trayCode, 253);
    dm().Layout_Check2 = 1;
    dm().Duplex_Check = 1;
    dm().PublicMirror.dmDuplex = DMDUP_HORIZONTAL;
    page = Page();
    EXPECT_EQ(Names(page), (Lines{"org", "ppd", "brc", "brc", "brc", "prn"}));
    EXPECT_EQ(page[1], "ppd S");
    EXPECT_EQ(+job().pageSetup.duplex, 2);
    // TVPDL writes the whole set-up on every page.
    dm().lpPDLType = PDL_TVPDL;
    EXPECT_EQ(Names(Page()), (Lines{"org", "pps", "ppt", "ppd", "htn", "brc", "brc", "brc", "prn"}));
}

// A PCL page whose sheet differs from the last page's only in its
// orientation (turned by ResetDC), or in the size of a user-defined paper
// under the same code, writes its own "pps", which names both: without it
// the printer keeps the last page's sheet and loses what lies past it.
TEST_F(PagesTest, PclWritesTheSheetOfAPageTurnedOrResizedOnTheSamePaper) {
    dm().lpPDLType = PDL_PCL;
    Page();
    dm().PublicMirror.dmOrientation = DMORIENT_LANDSCAPE;
    Lines page = Page();
    ASSERT_EQ(Names(page), (Lines{"org", "pps", "brc", "brc", "brc", "prn"}));
    EXPECT_EQ(page[1].back(), 'L') << page[1];
    EXPECT_EQ(Names(Page()), (Lines{"org", "brc", "brc", "brc", "prn"}));

    dm().PublicMirror.dmOrientation = DMORIENT_PORTRAIT;
    dm().lpOutputPaper = DMPAPER_USER;
    dm().OutputPaperWidth = 1000;
    dm().OutputPaperLength = 1480;
    Page();
    dm().OutputPaperWidth = 1300;
    dm().OutputPrintArea[2] += 3000; // the printable area grows with the sheet
    page = Page();
    ASSERT_EQ(Names(page), (Lines{"org", "pps", "brc", "brc", "brc", "prn"}));
    EXPECT_EQ(Names(Page()), (Lines{"org", "brc", "brc", "brc", "prn"}));
}

TEST_F(PagesTest, PclSheetSetUpWithNothingNewStillWritesTheUnfilteredBits) {
    dm().lpPDLType = PDL_PCL;
    Page();
    SHEET_ITEM item = {};
    item.paperCode = dm().lpOutputPaper;
    item.orientation = DMORIENT_PORTRAIT;
    item.sides = 1;
    item.tray = 7;
    EXPECT_EQ(Run([&] { WriteSheetSetup(pdev, &item); }), Lines{});
    item.tray = 1;
    EXPECT_EQ(Run([&] { WriteSheetSetup(pdev, &item); }), Lines{"ppt 1"});
    // A record with no bits left writes nothing at all.
    PAGE_SETUP_RECORD same = job().pageSetup;
    same.changeMask = SETUP_PAPER | SETUP_TRAY | SETUP_DUPLEX;
    EXPECT_EQ(Run([&] { ApplyPageSetup(pdev, &same); }), Lines{});
}

TEST_F(PagesTest, TrayComesFromTheSourceOrTheInterleaveTray) {
    struct Case {
        SHORT source;
        BYTE mediaType, coverMediaType, frontCover, backCover;
        SHORT frontTray, backTray, interleaveTray;
        const char* line;
    };
    const Case kCases[] = {
        {7, 0, 0, 0, 0, 0, 0, 2, "ppt A"},     {1, 0, 0, 0, 0, 0, 0, 2, "ppt 1"},
        {258, 0, 0, 0, 0, 0, 0, 2, "ppt 3"},   {4, 0, 0, 0, 0, 0, 0, 2, "ppt M"},
        {5, 0, 0, 0, 0, 0, 0, 2, "ppt A"},     {4, 127, 0, 0, 0, 0, 0, 2, "ppt 2"},
        {1, 127, 0, 0, 0, 0, 0, 2, "ppt 1"},   {1, 0, 127, 2, 0, 4, 0, 258, "ppt 3"},
        {1, 0, 127, 0, 3, 0, 4, 259, "ppt 4"}, {1, 0, 127, 1, 1, 4, 4, 259, "ppt 1"},
        {1, 0, 126, 2, 2, 4, 4, 259, "ppt 1"},
    };
    for (const Case& c : kCases) {
        dm().MediaSource = c.source;
        dm().lpMediaType = c.mediaType;
        dm().lpCoverMediaType = c.coverMediaType;
        dm().lpFrontCover = c.frontCover;
        dm().lpBackCover = c.backCover;
        dm().lpFrontCoverTray = c.frontTray;
        dm().lpBackCoverTray = c.backTray;
        dm().lpOIPaperTray = c.interleaveTray;
        EXPECT_EQ(Find(Page(), "ppt"), c.line)
            << c.source << " " << int(c.mediaType) << " " << int(c.coverMediaType);
    }
}

TEST_F(PagesTest, DuplexFollowsTheTwoSidedSwitchesAndBooklet) {
    struct Case {
        BYTE layout, duplexCheck, pod, podDuplex, booklet;
        SHORT dmDuplex;
        const char* tvpdl;
        SHORT pcl;
        SHORT pclxl; // portrait
    };
    const Case kCases[] = {
        {0, 0, 0, 0, 0, DMDUP_VERTICAL, "ppd N", 0, -1},   {1, 1, 0, 0, 0, DMDUP_VERTICAL, "ppd L", 1, 1},
        {1, 1, 0, 0, 0, DMDUP_HORIZONTAL, "ppd S", 2, 0},  {1, 1, 0, 0, 0, DMDUP_SIMPLEX, "ppd N", 0, -1},
        {1, 0, 0, 0, 0, DMDUP_HORIZONTAL, "ppd N", 0, -1}, {0, 0, 1, 1, 0, DMDUP_VERTICAL, "ppd L", 1, 1},
        {0, 0, 0, 0, 1, DMDUP_SIMPLEX, "ppd S", 2, 0},     {1, 1, 0, 0, 1, DMDUP_VERTICAL, "ppd S", 2, 0},
    };
    for (const Case& c : kCases) {
        dm().Layout_Check2 = c.layout;
        dm().Duplex_Check = c.duplexCheck;
        dm().POD_Check = c.pod;
        dm().POD_Duplex_Check = c.podDuplex;
        dm().Booklet_Check = c.booklet;
        dm().PublicMirror.dmDuplex = c.dmDuplex;
        dm().PublicMirror.dmOrientation = DMORIENT_PORTRAIT;
        const std::string where = std::to_string(c.layout) + std::to_string(c.duplexCheck) +
                                  std::to_string(c.pod) + std::to_string(c.podDuplex) +
                                  std::to_string(c.booklet) + " " + std::to_string(c.dmDuplex);
        dm().lpPDLType = PDL_TVPDL;
        EXPECT_EQ(Find(Page(), "ppd"), c.tvpdl) << where;
        for (BYTE language : {PDL_PCL, PDL_PCLXL}) {
            dm().lpPDLType = language;
            job().pageSetup = {};
            Page();
            int sides = 0, binding = 0;
            GetDuplexSetting(pdev, &sides, &binding);
            EXPECT_EQ(MapDuplex(pdev, sides, binding), language == PDL_PCL ? c.pcl : c.pclxl) << where;
            // The PCL record keeps the device's numbering; "ppd" names it in
            // the writer's own.
            if (language == PDL_PCL) {
                EXPECT_EQ(+job().pageSetup.duplex, c.pcl) << where;
            }
        }
    }
}

TEST_F(PagesTest, SetUpResetsTheCommandCacheOnEveryPage) {
    Page();
    // What the drawing writers of the page left in the cache.
    COMMAND_STATE_CACHE& cache = job().commandState;
    cache.currentBrush = 2;
    cache.currentLineStyle = 0;
    cache.currentClip = 1;
    cache.penColor = 0x4C4C4C;
    cache.rop2 = 0x0D0D;
    cache.hatchBrushes[3] = {0, 0xFFFFFF, 3};
    cache.fontState[0] = 5;
    Run([&] { PageSetupSequence(pdev); });
    EXPECT_EQ(+cache.currentBrush, -2);
    EXPECT_EQ(+cache.currentLineStyle, -2);
    EXPECT_EQ(+cache.currentClip, -2);
    EXPECT_EQ(+cache.penColor, -1);
    EXPECT_EQ(+cache.rop2, -1);
    EXPECT_EQ(+cache.hatchBrushes[3].style, -1);
    EXPECT_EQ(+cache.fontState[0], -1);
}

TEST_F(PagesTest, BlankTvpdlPageIsDroppedWhenPaperLessIsOn) {
    dm().PaperLess_Check = 1;
    dm().SaveToner = 1;
    job().pageWidth = 4800;
    job().pageHeight = 6600;
    Lines blank = Page(true);
    EXPECT_EQ(Find(blank, "prn"), "(no prn)");
    EXPECT_EQ(Find(blank, "rct"), "(no rct)");
    EXPECT_EQ(+job().printedPage, 1);
    EXPECT_EQ(+job().sheetPlanPosition, 2);
    EXPECT_EQ(+job().pageSetupWritten, 0);
    EXPECT_EQ(+job().pageBlank, 1);
    // The next page still gets its set-up, and a page with ink its eject
    // after the toner-saving pattern.
    Lines inked = Page(false);
    EXPECT_EQ(Names(inked).front(), "org");
    ASSERT_GE(inked.size(), 2u);
    EXPECT_EQ(inked[inked.size() - 2], "rct 0 0 4800 6600");
    EXPECT_EQ(inked.back(), "prn");
    EXPECT_EQ(+job().printedPage, 2);
    EXPECT_EQ(+job().sheetPlanPosition, 3);
    // Without the setting a blank page is ejected like any other.
    dm().PaperLess_Check = 0;
    EXPECT_EQ(Page(true).back(), "prn");
    // Other languages leave the blank decision to the page buffer.
    dm().PaperLess_Check = 1;
    dm().lpPDLType = PDL_PCL;
    EXPECT_EQ(Page(true).back(), "prn");
}

TEST_F(PagesTest, DroppedBufferedPageGivesBackItsSetUpAndPageNumber) {
    dm().lpPDLType = PDL_PCL;
    job().blankPageBuffering = 1;
    AllocPageBuffer(pdev); // the page is held back in it
    job().pageSetupAtPageStart = {};
    job().printedPageAtPageStart = 1;
    job().firstPageStarted = 1;
    job().bufferedPageBlank = 1;
    job().bufferPageOpen = 1;
    Page(true);
    EXPECT_EQ(+job().printedPage, 1);
    EXPECT_EQ(+job().pageSetup.changeMask, 0u);
    EXPECT_EQ(+job().firstPageStarted, 0);
    EXPECT_EQ(+job().bufferedPageBlank, 0);
    EXPECT_EQ(+job().bufferPageOpen, 0);
    // A page with ink keeps what it sent.
    job().bufferedPageBlank = 0;
    job().firstPageStarted = 1;
    Page(false);
    EXPECT_EQ(+job().printedPage, 2);
    EXPECT_EQ(+job().pageSetup.changeMask, 0x1FFu);
    EXPECT_EQ(+job().firstPageStarted, 1);
}

TEST_F(PagesTest, HeaderLanguageLines) {
    job().userSizes[4] = 2100;
    job().userSizes[5] = 2970;
    struct Case {
        BYTE type;
        const char* enter;
        bool userLines;
    };
    const Case kCases[] = {{0, "@PJL ENTER LANGUAGE = TVPDL", false},
                           {1, "@PJL ENTER LANGUAGE = PCL", true},
                           {2, "@PJL ENTER LANGUAGE = PCLXL", true},
                           {3, "@PJL ENTER LANGUAGE = PCLXL", true},
                           {9, "@PJL ENTER LANGUAGE = error", true}};
    for (const Case& c : kCases) {
        dm().lpPDLType = c.type;
        pagestest::Captured().clear();
        WriteUserDefinedSizes(pdev);
        WriteEnterLanguage(pdev);
        const Lines lines = pagestest::PjlHeader(pagestest::Captured());
        ASSERT_EQ(lines.size(), c.userLines ? 11u : 1u) << int(c.type);
        EXPECT_EQ(lines.back(), c.enter);
        if (c.userLines) {
            EXPECT_EQ(lines[0], "@PJL SET USERDEF0 = 0 0 MANUAL");
            EXPECT_EQ(lines[2], "@PJL SET USERDEF2 = 210 297 MANUAL");
            EXPECT_EQ(lines[9], "@PJL SET USERDEF9 = 0 0 MANUAL");
        }
    }
}

TEST(TabGeometry, StripAndTextOriginOfIndexTabs) {
    const RECTL a4 = TabStripRect(A4_TAB_PAPER, DMORIENT_PORTRAIT, 600);
    EXPECT_EQ(a4.left, 4960);
    EXPECT_EQ(a4.top, 0);
    EXPECT_EQ(a4.right, 5245); // rounded up
    EXPECT_EQ(a4.bottom, 7015);
    const RECTL letter = TabStripRect(1025, DMORIENT_LANDSCAPE, 600);
    EXPECT_EQ(letter.left, 0);
    EXPECT_EQ(letter.top, 5100);
    EXPECT_EQ(letter.right, 6600);
    EXPECT_EQ(letter.bottom, 5400);

    // Five tabs, 10 mm top and bottom, 2 mm apart: each 53.8 mm; the middle of
    // the second tab lies at 92.7 mm.
    POINTL p = TabTextOrigin(1, A4_TAB_PAPER, 5, 1, 10, 2, 10, 3, 2, 12, 1);
    EXPECT_EQ(p.x, 2100 + 30 + 60 - 21);
    EXPECT_EQ(p.y, 927);
    p = TabTextOrigin(2, A4_TAB_PAPER, 5, 1, 10, 2, 10, 3, 2, 12, 2);
    EXPECT_EQ(p.x, 2970 - 927);
    EXPECT_EQ(p.y, 2100 + 30 + 60 + 21);
    p = TabTextOrigin(1, A4_TAB_PAPER, 0, 1, 10, 2, 10, 3, 2, 12, 1);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

} // namespace
