// Jobs of blank pages printed the way an application prints them, read back
// at the printer's port with the job reader: the header with its language
// lines, then page by page the set-up that opens each page and the eject that
// closes it, in every page language.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/pdev.h"
#include "tests/render/support/driver_fixture.h"
#include "tools/jobreader/jobreader.h"
#include "support/job_lines.h"

namespace {

using entrytest::JobDevmode;
using entrytest::kPrinter;
using Lines = std::vector<std::string>;

// The names of a page's commands in order ("org", "pps", ...), after the
// font declarations that open the job's first page.
Lines Names(const jobreader::Page& page) {
    Lines names;
    for (const jobreader::Item& item : entrytest::WithoutFontDeclarations(page).items)
        if (item.kind == jobreader::ItemKind::Command) names.push_back(item.name);
    return names;
}

using joblines::CommandText;

// The first `n` names of a page.
Lines Head(const jobreader::Page& page, size_t n) {
    Lines names = Names(page);
    names.resize(std::min(n, names.size()));
    return names;
}

class PagesJob : public entrytest::PrintingTest {
  protected:
    void SetUp() override { StartVectorPrinter(); }

    DEVMODEW& Public() { return *devmode->Public(); }

    // Two-sided printing (dmDuplex) bound at `edge` with a binding margin of
    // 10 mm on the front side and 12 mm on the back.
    void BindTwoSided(SHORT dmDuplex, BYTE edge) {
        (*devmode)->Layout_Check2 = 1;
        (*devmode)->Duplex_Check = 1;
        Public().dmDuplex = dmDuplex;
        Public().dmFields |= DM_DUPLEX;
        (*devmode)->BindMargin_Check = 1;
        (*devmode)->lpBindMargin = edge;
        (*devmode)->fMargin = 10;
        (*devmode)->bMargin = 12;
    }

    // Prints `pages` blank pages and reads the port back; the file must read
    // without a problem.
    jobreader::JobFile PrintFile(int pages) {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW info = {sizeof info, u"pages", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        for (int i = 0; i < pages; ++i) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        EXPECT_EQ(EndDoc(dc), 1);
        EXPECT_TRUE(DeleteDC(dc));
        jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(kPrinter));
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        return file;
    }

    // PrintFile read as one job whose every page is ejected.
    jobreader::Job Print(int pages) {
        const jobreader::JobFile file = PrintFile(pages);
        EXPECT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        EXPECT_EQ(jobreader::PageCount(file), pages) << jobreader::Listing(file);
        if (file.jobs.size() != 1) return {};
        for (const jobreader::Page& page : file.jobs[0].pages)
            EXPECT_TRUE(page.ejected) << jobreader::Listing(file);
        return file.jobs[0];
    }
};

TEST_F(PagesJob, EveryPaperOrientationAndLanguageThroughHeaderAndSetUp) {
    struct Paper {
        SHORT code;
        const char* name;
    };
    const Paper kPapers[] = {{DMPAPER_A4, "A4"}, {DMPAPER_A3, "A3R"}, {DMPAPER_LETTER, "LT"}};
    struct Language {
        BYTE type;
        const char* enter;
        const char* origin; // the default print area starts 4.06 mm in
        Lines firstPage;
        Lines secondPage; // PCL repeats only what changed
    };
    const Lines kTvpdl = {"org", "pps", "ppt", "ppd", "htn", "brc", "brc", "brc"};
    const Lines kOther = {"org", "pps", "ppt", "ppd", "brc", "brc", "brc"};
    const Language kLanguages[] = {
        {0, "@PJL ENTER LANGUAGE = TVPDL", "org %4.06 %4.06", kTvpdl, kTvpdl},
        {1, "@PJL ENTER LANGUAGE = PCL", "org %4.06 %4.06", kOther, {"org", "brc", "brc", "brc"}},
        {2, "@PJL ENTER LANGUAGE = PCLXL", "org %0.00 %0.00", kOther, kOther},
        {3, "@PJL ENTER LANGUAGE = PCLXL", "org %0.00 %0.00", kOther, kOther},
    };
    for (const Paper& paper : kPapers) {
        for (SHORT orientation : {DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}) {
            for (const Language& language : kLanguages) {
                Restart();
                Public().dmPaperSize = paper.code;
                Public().dmOrientation = orientation;
                (*devmode)->lpPDLType = language.type;
                const std::string where = std::string(paper.name) + " orientation " +
                                          std::to_string(orientation) + " language " +
                                          std::to_string(language.type);
                const jobreader::Job job = Print(2);
                ASSERT_EQ(job.pages.size(), 2u) << where;

                // The header: the ten USERDEF lines for the languages other
                // than TVPDL, then the language line, then "ini".
                const Lines pjl = jobreader::PjlLines(job);
                const auto enter = std::find(pjl.begin(), pjl.end(), language.enter);
                ASSERT_NE(enter, pjl.end()) << where;
                int userLines = 0;
                for (auto line = pjl.begin(); line != pjl.end(); ++line) {
                    if (line->rfind("@PJL SET USERDEF", 0) != 0) continue;
                    ++userLines;
                    EXPECT_LT(line, enter) << where;
                }
                EXPECT_EQ(userLines, language.type == 0 ? 0 : 10) << where;
                EXPECT_EQ(job.header.back().name, "ini") << where;

                const std::string pps =
                    std::string("pps ") + paper.name + (orientation == DMORIENT_LANDSCAPE ? " L" : " P");
                for (int p = 0; p < 2; ++p) {
                    const Lines& expected = p == 0 ? language.firstPage : language.secondPage;
                    const jobreader::Page& page = job.pages[p];
                    const std::string at = where + " page " + std::to_string(p + 1);
                    // The set-up comes first; the clip reset and drawing follow.
                    EXPECT_EQ(Head(page, expected.size()), expected) << at;
                    EXPECT_EQ(Names(page).back(), "prn") << at;
                    EXPECT_EQ(CommandText(page, "org"), language.origin) << at;
                    if (p == 1 && language.type == 1) continue; // filtered as unchanged
                    EXPECT_EQ(CommandText(page, "pps"), pps) << at;
                    EXPECT_EQ(CommandText(page, "ppt"), "ppt A") << at;
                    EXPECT_EQ(CommandText(page, "ppd"), "ppd N") << at;
                }
            }
        }
    }
}

TEST_F(PagesJob, TraysByNameInEveryLanguage) {
    struct Case {
        SHORT source;
        const char* line;
    };
    const Case kCases[] = {{7, "ppt A"}, {1, "ppt 1"}, {2, "ppt 2"}, {258, "ppt 3"}, {4, "ppt M"}};
    for (BYTE language : {0, 1, 2}) {
        for (const Case& c : kCases) {
            Restart();
            Public().dmDefaultSource = c.source;
            (*devmode)->lpPDLType = language;
            const jobreader::Job job = Print(1);
            ASSERT_EQ(job.pages.size(), 1u);
            EXPECT_EQ(CommandText(job.pages[0], "ppt"), c.line) << c.source << " language " << int(language);
        }
    }
}

TEST_F(PagesJob, DuplexLongShortEdgeAndBooklet) {
    struct Case {
        const char* name;
        SHORT dmDuplex;
        bool duplexCheck;
        bool booklet;
        const char* line;
    };
    const Case kCases[] = {
        {"one-sided", DMDUP_SIMPLEX, false, false, "ppd N"},
        {"long edge", DMDUP_VERTICAL, true, false, "ppd L"},
        {"short edge", DMDUP_HORIZONTAL, true, false, "ppd S"},
        {"two-sided switch, one-sided choice", DMDUP_SIMPLEX, true, false, "ppd N"},
        {"booklet", DMDUP_SIMPLEX, false, true, "ppd S"},
    };
    // The duplex letter names the job's choice in every language (PCL XL
    // numbers one-sided as -1 in its own record).
    for (BYTE language : {0, 1, 2}) {
        for (const Case& c : kCases) {
            Restart();
            (*devmode)->lpPDLType = language;
            (*devmode)->Layout_Check2 = 1;
            (*devmode)->Duplex_Check = c.duplexCheck;
            (*devmode)->Booklet_Check = c.booklet;
            Public().dmDuplex = c.dmDuplex;
            Public().dmFields |= DM_DUPLEX;
            const jobreader::Job job = Print(2);
            ASSERT_EQ(job.pages.size(), 2u) << c.name;
            EXPECT_EQ(CommandText(job.pages[0], "ppd"), c.line) << c.name << " language " << int(language);
            // PCL leaves the unchanged duplex out of the second page.
            EXPECT_EQ(CommandText(job.pages[1], "ppd"), language == 1 ? "(no ppd)" : c.line)
                << c.name << " language " << int(language);
        }
    }
}

TEST_F(PagesJob, BindingMarginMovesFrontAndBackSides) {
    struct Case {
        const char* name;
        SHORT dmDuplex;
        BYTE edge;
        const char* front; // page 1, 3, ...
        const char* back;  // page 2, 4, ...
    };
    // The default print area starts 4.06 mm in; front margin 10 mm, back
    // margin 12 mm.
    const Case kCases[] = {
        // Left binding, long edge: the back side binds at the right.
        {"left, long edge", DMDUP_VERTICAL, 1, "org %14.06 %4.06", "org %-7.94 %4.06"},
        // Short edge: the back side keeps the left edge.
        {"left, short edge", DMDUP_HORIZONTAL, 1, "org %14.06 %4.06", "org %16.06 %4.06"},
        // Top binding, short edge: the back side binds at the bottom.
        {"top, short edge", DMDUP_HORIZONTAL, 3, "org %4.06 %14.06", "org %4.06 %-7.94"},
    };
    for (const Case& c : kCases) {
        for (int count : {3, 4}) {
            Restart();
            BindTwoSided(c.dmDuplex, c.edge);
            const jobreader::Job job = Print(count);
            ASSERT_EQ(job.pages.size(), static_cast<size_t>(count));
            for (int p = 0; p < count; ++p) {
                const std::string at = std::string(c.name) + ", " + std::to_string(count) + " pages, page " +
                                       std::to_string(p + 1);
                EXPECT_EQ(Names(job.pages[p]).front(), "org") << at;
                EXPECT_EQ(CommandText(job.pages[p], "org"), p % 2 == 0 ? c.front : c.back) << at;
            }
        }
    }
}

} // namespace

TEST_F(PagesJob, EveryPageRepeatsItsWholeSetUpAndTonerPattern) {
    // The command-state cache starts afresh at every page's set-up, so every
    // page of a blank job writes the same commands: the set-up, the page's
    // clip reset and the toner-saving pattern with its raster operation, pen
    // and brush, the pattern rectangle over the whole page, and the eject.
    // (PCL is left out: its change filter drops the unchanged paper, tray and
    // duplex from the later pages.)
    for (BYTE language : {0, 2}) {
        Restart();
        (*devmode)->lpPDLType = language;
        (*devmode)->SaveToner = 1;
        const jobreader::Job job = Print(3);
        ASSERT_EQ(job.pages.size(), 3u) << int(language);
        const Lines first = jobreader::CommandTexts(entrytest::WithoutFontDeclarations(job.pages[0]));
        ASSERT_GE(first.size(), 2u) << int(language);
        EXPECT_EQ(first.back(), "prn") << int(language);
        EXPECT_EQ(first[first.size() - 2].rfind("rct 0 0 ", 0), 0u) << first[first.size() - 2];
        for (int p = 1; p < 3; ++p)
            EXPECT_EQ(jobreader::CommandTexts(job.pages[p]), first) << int(language) << " page " << p + 1;
    }
}

TEST_F(PagesJob, PclMirrorsTheBackSideOriginAgain) {
    // PCL counts the origin from the device edge and mirrors it on the even
    // printed pages of a two-sided job (across for long edge, down for short
    // edge), on top of the binding shift's own mirroring of the back side.
    struct Case {
        const char* name;
        SHORT dmDuplex;
        BYTE edge;
        const char* front;
        const char* back;
    };
    const Case kCases[] = {
        // Back side: shifted to x - 12 mm by the right-hand binding, then
        // mirrored across the device edge.
        {"left, long edge", DMDUP_VERTICAL, 1, "org %14.06 %4.06", "org %16.06 %4.06"},
        {"top, short edge", DMDUP_HORIZONTAL, 3, "org %4.06 %14.06", "org %4.06 %16.06"},
    };
    for (const Case& c : kCases) {
        Restart();
        (*devmode)->lpPDLType = 1;
        BindTwoSided(c.dmDuplex, c.edge);
        const jobreader::Job job = Print(4);
        ASSERT_EQ(job.pages.size(), 4u) << c.name;
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(CommandText(job.pages[p], "org"), p % 2 == 0 ? c.front : c.back)
                << c.name << " page " << p + 1;
    }
}

TEST_F(PagesJob, BlankPagesAreLeftOutWhenPaperLessIsOn) {
    // TVPDL writes each page's set-up and leaves out the eject of a page that
    // stayed blank; the other languages hold each page back and drop it
    // whole. The header reaches the printer either way.
    struct Case {
        BYTE language;
        const char* enter;
        bool setUpsWritten;
    };
    const Case kCases[] = {
        {0, "@PJL ENTER LANGUAGE = TVPDL", true},
        {1, "@PJL ENTER LANGUAGE = PCL", false},
        {2, "@PJL ENTER LANGUAGE = PCLXL", false},
    };
    for (const Case& c : kCases) {
        Restart();
        (*devmode)->lpPDLType = c.language;
        (*devmode)->PaperLess_Check = 1;
        const jobreader::JobFile file = PrintFile(2);
        ASSERT_EQ(file.jobs.size(), 1u) << int(c.language) << jobreader::Listing(file);
        const jobreader::Job& job = file.jobs[0];
        const Lines pjl = jobreader::PjlLines(job);
        EXPECT_NE(std::find(pjl.begin(), pjl.end(), c.enter), pjl.end()) << int(c.language);
        ASSERT_FALSE(job.header.empty());
        EXPECT_EQ(job.header.back().name, "ini") << int(c.language);
        Lines names;
        for (const jobreader::Page& page : job.pages) {
            EXPECT_FALSE(page.ejected) << int(c.language);
            for (const std::string& name : Names(page))
                names.push_back(name);
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), "prn"), 0) << int(c.language);
        EXPECT_EQ(std::count(names.begin(), names.end(), "pps"), c.setUpsWritten ? 2 : 0) << int(c.language);
    }
}
