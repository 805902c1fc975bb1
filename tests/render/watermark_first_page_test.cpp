// A watermark for the first page only, printed the way applications print
// and put on paper as the printer prints the job: it lands on the first
// page, or in the first cell of a sheet of several pages, whether the pages
// are drawn whole or band by band.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::Compare;
using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;
using entrytest::kWatermarkPixels;
using entrytest::ModeName;

// The application's black bar on page p (from 0) at the top left.
RECT Bar(int p) {
    return RECT{100, 100, 100 + 300 * (p + 1), 300};
}

// The pages of a three-page document (four pages on one sheet when fourUp),
// each with its bar, as the printer prints them (the whole sheet, or the
// top left of each page); whether the DC drew its pages band by band.
struct Printed {
    std::vector<pageraster::Bitmap> pages;
    bool banded = false;
};
// With blankFirst the first page draws nothing and blank pages are left
// out.
Printed PrintBars(const GraphicsMode& mode, SHORT paper, BYTE order, bool watermark, bool firstOnly,
                  bool fourUp, bool blankFirst = false) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->dmPublic.dmPaperSize = paper;
    devmode->Watermark_Use = watermark ? 1 : 0;
    devmode->bWatermarkIndex = 1;
    devmode->FirstPageOnly = firstOnly ? 1 : 0;
    devmode->lpWatermarkOrder = order;
    devmode->PaperLess_Check = blankFirst ? 1 : 0;
    if (fourUp) {
        devmode->Layout_Check = 1;
        devmode->lpLayout = 4;
        devmode->lpOrder = 1;
    }
    Printed printed;
    const std::vector<jobreader::Page> pages =
        entrytest::PrintDocument(devmode.Public(), u"First page", fourUp ? 4 : 3, [&](HDC dc, int p) {
            printed.banded = (GetDeviceCaps(dc, RASTERCAPS) & RC_BANDING) != 0;
            if (blankFirst && p == 0) return;
            const RECT bar = Bar(p);
            PatBlt(dc, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, BLACKNESS);
        });
    for (const jobreader::Page& page : pages)
        printed.pages.push_back(fourUp ? pageraster::RenderPage(page) : entrytest::UpperLeftPicture(page));
    return printed;
}

std::string Marking(BYTE order, bool firstOnly) {
    return std::string(order == 1 ? "over the page" : "under the page") +
           (firstOnly ? ", first page only" : ", every page");
}

// The papers the pages are printed on: the smallest two on which a 24-bit
// page is drawn band by band, in different numbers of bands (at 600 dpi a
// postcard's printable area in 3 bands, A5's in 6; A4's would be 12), so
// that the page the watermark lands on does not hang on a paper's band
// count. Pages drawn whole are pictured as cheaply on them.
constexpr SHORT kPapers[] = {DMPAPER_JAPANESE_POSTCARD, DMPAPER_A5};

std::string PaperName(SHORT paper) {
    return paper == DMPAPER_A5 ? "A5" : "postcard";
}

// One graphics mode a case prints in (its pieces run apart).
class WatermarkFirstPage : public ::testing::TestWithParam<GraphicsMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, WatermarkFirstPage, ::testing::ValuesIn(kGraphicsModes), ModeName);

// A watermark for the first page only lands on page 1 and on no other page,
// on pages drawn whole and band by band, over and under the page; without
// the setting every page has it.
TEST_P(WatermarkFirstPage, OnlyPageOneIsMarked) {
    const GraphicsMode& mode = GetParam();
    for (SHORT paper : kPapers) {
        SCOPED_TRACE(PaperName(paper));
        for (BYTE order : {BYTE(1), BYTE(2)}) {
            for (bool firstOnly : {true, false}) {
                SCOPED_TRACE(Marking(order, firstOnly));
                const Printed marked = PrintBars(mode, paper, order, true, firstOnly, false);
                EXPECT_EQ(marked.banded, mode.banded);
                ASSERT_EQ(marked.pages.size(), 3u);
                for (int p = 0; p < 3; ++p) {
                    // The bar prints whole, give or take its edge rows and
                    // columns; any other ink is the watermark's.
                    const pageraster::Bitmap& b = marked.pages[size_t(p)];
                    const RECT bar = Bar(p);
                    const long long inner = b.InkIn(bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1);
                    const long long elsewhere =
                        b.InkIn(0, 0, b.width, b.height) -
                        b.InkIn(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1);
                    EXPECT_EQ(inner, (long long)(bar.right - bar.left - 2) * (bar.bottom - bar.top - 2));
                    if (p == 0 || !firstOnly) {
                        EXPECT_GT(elsewhere, kWatermarkPixels) << "page " << p + 1 << " has no watermark";
                    } else {
                        EXPECT_EQ(elsewhere, 0) << "page " << p + 1 << " has a watermark";
                    }
                }
            }
        }
    }
}

// Four pages on one sheet: the first page's watermark lies in the sheet's
// first cell (its top left quarter) only; without the setting every cell
// has one.
TEST_P(WatermarkFirstPage, OnlyTheFirstCellOfAFourUpSheetIsMarked) {
    const GraphicsMode& mode = GetParam();
    const SHORT paper = kPapers[0];
    const Printed plain = PrintBars(mode, paper, 1, false, false, true);
    ASSERT_EQ(plain.pages.size(), 1u);
    EXPECT_EQ(plain.banded, mode.banded);
    for (BYTE order : {BYTE(1), BYTE(2)}) {
        for (bool firstOnly : {true, false}) {
            SCOPED_TRACE(Marking(order, firstOnly));
            const Printed marked = PrintBars(mode, paper, order, true, firstOnly, true);
            ASSERT_EQ(marked.pages.size(), 1u);
            const entrytest::Difference d = Compare(marked.pages[0], plain.pages[0]);
            for (int cell = 0; cell < 4; ++cell) {
                if (cell == 0 || !firstOnly) {
                    EXPECT_GT(d.quarters[cell], kWatermarkPixels)
                        << "cell " << cell + 1 << " has no watermark";
                } else {
                    EXPECT_EQ(d.quarters[cell], 0) << "cell " << cell + 1 << " has a watermark";
                }
            }
        }
    }
}

// A blank first page left out takes its watermark with it: with the
// watermark on the first page only no printed page is marked (the first
// page is the document's first, and it was not printed), and with every
// page marked each printed page carries a watermark. Vector pages: a
// raster page holding a watermark is not blank.
TEST(WatermarkOnALeftOutPage, GoesWithItsPage) {
    const GraphicsMode& vector = kGraphicsModes[0];
    for (BYTE order : {BYTE(1), BYTE(2)}) {
        for (bool firstOnly : {true, false}) {
            SCOPED_TRACE(Marking(order, firstOnly));
            const Printed marked = PrintBars(vector, kPapers[0], order, true, firstOnly, false, true);
            ASSERT_EQ(marked.pages.size(), 2u);
            for (int p = 0; p < 2; ++p) {
                const pageraster::Bitmap& b = marked.pages[size_t(p)];
                const RECT bar = Bar(p + 1);
                const long long elsewhere = b.InkIn(0, 0, b.width, b.height) -
                                            b.InkIn(bar.left - 1, bar.top - 1, bar.right + 1, bar.bottom + 1);
                if (firstOnly) {
                    EXPECT_EQ(elsewhere, 0) << "printed page " << p + 1 << " has a watermark";
                } else {
                    EXPECT_GT(elsewhere, kWatermarkPixels) << "printed page " << p + 1 << " has no watermark";
                }
            }
        }
    }
}

} // namespace
