// Booklet jobs printed the way an application prints them: the page store
// holds the document in its temporary file and sends it at the end of the
// document, and a failure while it does is the job's failure. Blank pages
// that suppression drops keep every other page on its side and in its cell.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/pdev_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tools/jobreader/jobreader.h"

namespace {

class BookletJob : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartVectorPrinter();
        (*devmode)->bStoreOrder = 4; // booklet page order
    }

    // Starts a document of pages pages on a new DC; the caller ends it.
    HDC PrintPages(int pages) {
        HDC dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        DOCINFOW info = {sizeof info, u"Booklet", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        for (int p = 0; p < pages; ++p) {
            EXPECT_EQ(StartPage(dc), 1);
            EXPECT_EQ(EndPage(dc), 1);
        }
        return dc;
    }
};

TEST_F(BookletJob, IsHeldUntilTheDocumentEnds) {
    HDC dc = PrintPages(5);
    EXPECT_EQ(rendertest::TempFiles(u"spl").size(), 1u);
    EXPECT_EQ(w32test::Jobs(entrytest::kPrinter)[0].bytes, "");
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);

    auto jobs = w32test::Jobs(entrytest::kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_NE(jobs[0].bytes.find("@PJL"), std::string::npos);
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
}

TEST_F(BookletJob, AFailedReplayFailsTheDocument) {
    HDC dc = PrintPages(5);
    w32test::FailNth(w32test::Fault::WritePrinter, 1); // while the store sends the job
    EXPECT_EQ(EndDoc(dc), SP_ERROR) << "a cut job is not reported as printed";
    DeleteDC(dc);

    auto jobs = w32test::Jobs(entrytest::kPrinter);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_TRUE(rendertest::TempFiles(u"spl").empty());
}

// A side of a booklet as the job holds it: each page drawn on it (page n
// draws a line 1,000 pixels right and 100 n down from its origin, so the
// ratio of the two strokes names it) with its cell (0 left, 1 right), the
// text commands on it (the watermark's) and its calls of the form.
struct Side {
    std::vector<std::pair<int, int>> pages;
    int texts = 0;
    int formCalls = 0;
};

std::vector<Side> Sides(const std::vector<jobreader::Page>& printed) {
    std::vector<Side> sides;
    for (const jobreader::Page& page : printed) {
        Side side;
        long x = -1;
        for (const jobreader::Item& item : page.items) {
            if (item.kind != jobreader::ItemKind::Command) continue;
            const auto& o = item.operands;
            if (item.name == "mta") x = std::stol(o[0]);
            if (item.name == "ltr" && o.size() >= 5 && std::stol(o[1]) > 0) {
                const double ratio = 10.0 * std::stod(o[4]) / std::stod(o[1]);
                side.pages.push_back({int(std::lround(ratio)), x < 3507 ? 0 : 1}); // A4 landscape: 7,014 wide
            }
            if (item.name == "txo") ++side.texts;
            if (item.name == "mcx") ++side.formCalls;
        }
        sides.push_back(side);
    }
    return sides;
}

class BookletBlankPages : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartVectorPrinter();
        (*devmode)->Layout_Check = 1;
        (*devmode)->lpLayout_Select = 2;
        (*devmode)->bStoreOrder = 4;
    }

    // Prints pages pages, page blank drawing nothing; the job read back must
    // be well-formed (PrintDocument checks it).
    std::vector<jobreader::Page> Print(int pages, int blank) {
        std::vector<jobreader::Page> printed =
            entrytest::PrintDocument(devmode->Public(), u"Booklet", pages, [&](HDC dc, int index) {
                const int n = index + 1;
                if (n == blank) return;
                const POINT line[3] = {{0, 0}, {1000, 0}, {1000, 100 * n}};
                Polyline(dc, line, 3);
            });
        listing = jobreader::Listing(jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter)));
        return printed;
    }

    // A form of a few bytes for the job to print with.
    void PrintWithForm() {
        WCHAR folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::u16string form = std::u16string(folder) + u"stamp.vfo";
        std::ofstream(w32test::HostPath(form), std::ios::binary) << "foc the form's bytes";
        (*devmode)->lpOverlay = 3;
        memset((*devmode)->szOverlayFile, 0, sizeof(*devmode)->szOverlayFile);
        memcpy((*devmode)->szOverlayFile, form.c_str(), (form.size() + 1) * sizeof(WCHAR));
    }

    std::string listing;
};

// Booklets of 4 and 8 pages with one blank page first, in the middle or
// last, plain, with the watermark, and with the watermark, a form and two
// copies. With suppression every page lies on the side and in the cell it
// has without it; the blank page's cell stays empty (not even its
// watermark), every side is still ejected, so the sheets fold as the
// booklet's, and the job reads without a problem.
TEST_F(BookletBlankPages, EveryPageKeepsItsSideAndCell) {
    enum class Extras { None, Watermark, WatermarkFormCopies };
    struct Case {
        int pages, blank;
    };
    const Case kCases[] = {{4, 1}, {4, 2}, {4, 4}, {8, 1}, {8, 5}, {8, 8}};
    const Extras kExtras[] = {Extras::None, Extras::Watermark, Extras::WatermarkFormCopies};
    for (size_t k = 0; k < std::size(kCases); ++k) {
        const Case& c = kCases[k];
        // Under the sanitizers' least sweep each booklet takes one of the
        // extras in turn: every booklet and every extra is still printed.
        for (const size_t e : sweep::LeastShare(std::size(kExtras), k, std::size(kExtras))) {
            const Extras extras = kExtras[e];
            const std::string where = std::to_string(c.pages) + " pages, page " + std::to_string(c.blank) +
                                      " blank, extras " + std::to_string(int(extras));
            SCOPED_TRACE(where);
            std::vector<Side> without, with;
            for (BYTE suppress : {0, 1}) {
                Restart();
                (*devmode)->PaperLess_Check = suppress;
                if (extras != Extras::None) {
                    (*devmode)->Watermark_Use = 1;
                    (*devmode)->bWatermarkIndex = 1;
                }
                if (extras == Extras::WatermarkFormCopies) {
                    PrintWithForm();
                    (*devmode)->dmPublic.dmCopies = 2; // a PJL option: the job holds each side once
                }
                (suppress ? with : without) = Sides(Print(c.pages, c.blank));
            }
            // Side i of the booklet holds pages i and a + 1 - i, a the page
            // count rounded up to 4.
            const int a = (c.pages + 3) / 4 * 4;
            ASSERT_EQ(with.size(), size_t(a / 2)) << listing;
            ASSERT_EQ(without.size(), with.size());
            int watermarkTexts = 0; // of one page
            for (size_t i = 0; i < with.size(); ++i) {
                const int side = int(i) + 1;
                std::vector<int> expected;
                for (int page : {side, a + 1 - side})
                    if (page <= c.pages && page != c.blank) expected.push_back(page);
                std::vector<int> pages;
                for (const auto& [page, cell] : with[i].pages)
                    pages.push_back(page);
                EXPECT_EQ(pages, expected) << "side " << i + 1 << listing;
                EXPECT_EQ(with[i].pages, without[i].pages) << "side " << i + 1;
                EXPECT_EQ(with[i].formCalls, extras == Extras::WatermarkFormCopies ? 1 : 0)
                    << "side " << i + 1;
                if (extras == Extras::None) {
                    EXPECT_EQ(with[i].texts, 0);
                    continue;
                }
                // The watermark is drawn once for every page with ink on the
                // side: the blank page's is left out with its page.
                if (watermarkTexts == 0 && !expected.empty())
                    watermarkTexts = with[i].texts / int(expected.size());
                EXPECT_GT(watermarkTexts, 0);
                EXPECT_EQ(with[i].texts, watermarkTexts * int(expected.size())) << "side " << i + 1;
            }
        }
    }
}

} // namespace
