// A document that changes its paper and orientation with ResetDC between
// pages, printed with a watermark the way applications print and put on
// paper as the printer prints it: every page prints whole, as it does
// without the watermark, and the DC keeps the application's clip region.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;
using entrytest::ModeName;
using entrytest::Text;

// The pages of the document, each on its paper: the same paper turned (the
// page wider than the one before), a larger paper (taller, and wider than
// the first page), a paper wider but shorter than the one before, and the
// first paper again. Small papers: each page is pictured whole.
struct Paper {
    const char* what;
    SHORT size, orientation;
};
const Paper kPapers[] = {
    {"postcard portrait", DMPAPER_JAPANESE_POSTCARD, DMORIENT_PORTRAIT},
    {"postcard landscape", DMPAPER_JAPANESE_POSTCARD, DMORIENT_LANDSCAPE},
    {"A5 portrait", DMPAPER_A5, DMORIENT_PORTRAIT},
    {"B6 landscape", DMPAPER_B6_JIS, DMORIENT_LANDSCAPE},
    {"postcard portrait", DMPAPER_JAPANESE_POSTCARD, DMORIENT_PORTRAIT},
};
constexpr size_t kPages = std::size(kPapers);

// The width of the frame the application draws along its page's edges.
constexpr int kEdge = 4;

// The DC's clip region as GetClipRgn gives it: its box, or "none".
std::string ClipRegion(HDC dc) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int got = GetClipRgn(dc, region);
    RECT box{};
    if (got == 1) GetClipBox(dc, &box); // the application maps in device units
    DeleteObject(region);
    return got == 1 ? Text(box) : got == 0 ? "none" : "error";
}

// One document with a page on each paper in turn, the DC reset to the
// paper before each page after the first; each page framed along its
// edges. An application clip region, when given, is selected before the
// document. The pages as the printer prints them (when pictured), the page
// sizes the DC gave, and the DC's clip region after each page's end.
struct Printed {
    std::vector<pageraster::Bitmap> pages;
    std::vector<SIZE> sizes;
    std::vector<std::string> clips;
};
Printed PrintOnChangingPapers(const GraphicsMode& mode, bool watermark, const RECT* applicationClip,
                              bool pictured) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->Watermark_Use = watermark ? 1 : 0;
    devmode->bWatermarkIndex = 1;
    Printed out;
    HDC dc = nullptr;
    for (const Paper& paper : kPapers) {
        devmode->dmPublic.dmPaperSize = paper.size;
        devmode->dmPublic.dmOrientation = paper.orientation;
        if (!dc) {
            dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode.Public());
            EXPECT_NE(dc, nullptr);
            if (!dc) return out;
            if (applicationClip) {
                HRGN region = CreateRectRgn(applicationClip->left, applicationClip->top,
                                            applicationClip->right, applicationClip->bottom);
                EXPECT_NE(SelectClipRgn(dc, region), ERROR);
                DeleteObject(region);
            }
            DOCINFOW info{sizeof info, u"Papers", nullptr, nullptr, 0};
            EXPECT_GT(StartDocW(dc, &info), 0);
        } else {
            EXPECT_EQ(ResetDCW(dc, devmode.Public()), dc) << paper.what;
        }
        EXPECT_EQ(StartPage(dc), 1);
        const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
        out.sizes.push_back(SIZE{w, h});
        PatBlt(dc, 0, 0, kEdge, h, BLACKNESS);
        PatBlt(dc, 0, 0, w, kEdge, BLACKNESS);
        PatBlt(dc, w - kEdge, 0, kEdge, h, BLACKNESS);
        PatBlt(dc, 0, h - kEdge, w, kEdge, BLACKNESS);
        EXPECT_EQ(EndPage(dc), 1);
        out.clips.push_back(ClipRegion(dc));
    }
    EXPECT_EQ(EndDoc(dc), 1);
    DeleteDC(dc);
    const jobreader::JobFile file = jobreader::ReadJob(w32test::PortBytes(entrytest::kPrinter));
    EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    if (pictured)
        for (const jobreader::Job& job : file.jobs)
            for (const jobreader::Page& page : job.pages)
                out.pages.push_back(pageraster::RenderPage(page));
    return out;
}

// One graphics mode a case prints in (its pieces run apart).
class WatermarkReset : public ::testing::TestWithParam<GraphicsMode> {};

INSTANTIATE_TEST_SUITE_P(Modes, WatermarkReset, ::testing::ValuesIn(kGraphicsModes), ModeName);

// Without a clip region of the application's, each page prints its four
// edges, with the watermark as without it, and the watermark only adds ink
// to the page; the DC has no clip region after any page's end.
TEST_P(WatermarkReset, EveryPaperPrintsToItsEdges) {
    const GraphicsMode& mode = GetParam();
    const Printed plain = PrintOnChangingPapers(mode, false, nullptr, true);
    const Printed marked = PrintOnChangingPapers(mode, true, nullptr, true);
    ASSERT_EQ(plain.pages.size(), kPages);
    ASSERT_EQ(marked.pages.size(), kPages);
    EXPECT_EQ(marked.clips, std::vector<std::string>(kPages, "none"));
    for (size_t p = 0; p < kPages; ++p) {
        SCOPED_TRACE(std::to_string(p + 1) + ": " + kPapers[p].what);
        for (const Printed* printed : {&plain, &marked}) {
            const pageraster::Bitmap& b = printed->pages[p];
            ASSERT_EQ(b.width, printed->sizes[p].cx);
            ASSERT_EQ(b.height, printed->sizes[p].cy);
            const RECT edges[] = {{0, 0, kEdge, b.height},
                                  {0, 0, b.width, kEdge},
                                  {b.width - kEdge, 0, b.width, b.height},
                                  {0, b.height - kEdge, b.width, b.height}};
            for (const RECT& e : edges)
                EXPECT_EQ(b.InkIn(e.left, e.top, e.right, e.bottom),
                          (long long)(e.right - e.left) * (e.bottom - e.top))
                    << (printed == &plain ? "without" : "with") << " the watermark, edge " << Text(e);
        }
        const entrytest::Difference d = entrytest::Compare(marked.pages[p], plain.pages[p]);
        EXPECT_GT(d.pixels, entrytest::kWatermarkPixels) << "no watermark";
        EXPECT_EQ(d.inkLost, 0) << "the watermark took ink away";
    }
}

// An application's own clip region is the DC's again after every page's
// end, through the resets, with the watermark as without it.
TEST_P(WatermarkReset, TheApplicationsClipRegionComesBack) {
    const RECT clip{200, 300, 2000, 2000}; // within every page
    for (bool watermark : {false, true}) {
        SCOPED_TRACE(watermark ? "with the watermark" : "without the watermark");
        const Printed printed = PrintOnChangingPapers(GetParam(), watermark, &clip, false);
        EXPECT_EQ(printed.clips, std::vector<std::string>(kPages, Text(clip)));
    }
}

} // namespace
