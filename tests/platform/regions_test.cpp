// Regions and a DC's clip: GetClipRgn copies a clip of several rectangles
// whole and SelectClipRgn puts it back whole, on every kind of DC without a
// driver; SelectObject with a region selects a copy of it as the clip and
// answers its type, the region staying the application's.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/support/memory_dc.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0;

std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The DC's clip box and type as "type:box".
std::string ClipBox(HDC dc) {
    RECT box{};
    const int type = GetClipBox(dc, &box);
    return std::to_string(type) + ":" + Text(box);
}

// Black over the whole of a 40 x 30 DC, through its clip.
void FillBlack(HDC dc) {
    const RECT all{0, 0, 40, 30};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Black where the DC shows ink after FillBlack on white: "#" for black, "."
// for white, one character per 5 x 5 block (its top left pixel).
std::string Blocks(HDC dc) {
    std::string out;
    for (int y = 0; y < 30; y += 5) {
        for (int x = 0; x < 40; x += 5) {
            const COLORREF c = GetPixel(dc, x, y);
            out += c == kBlack ? '#' : c == kWhite ? '.' : '?';
        }
        out += '\n';
    }
    return out;
}

// A frame from (5, 5) to (35, 25) with a hole from (15, 10) to (25, 20).
constexpr char kFrameWithHole[] = "........\n"
                                  ".######.\n"
                                  ".##..##.\n"
                                  ".##..##.\n"
                                  ".######.\n"
                                  "........\n";

// The DC kinds that draw without a driver, each 40 x 30 and white.
struct DcKind {
    const char* what;
    HDC (*make)(HWND window, HBITMAP* bitmap);
};
const DcKind kKinds[] = {
    {"memory DC",
     [](HWND, HBITMAP* bitmap) {
         HDC dc = CreateCompatibleDC(nullptr);
         *bitmap = CreateCompatibleBitmap(dc, 40, 30);
         SelectObject(dc, *bitmap);
         const RECT all{0, 0, 40, 30};
         FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
         return dc;
     }},
    {"window DC", [](HWND window, HBITMAP*) { return GetDC(window); }},
};

// A clip with a hole copied into a region and selected again after the
// clip was removed is the same clip: the same box and type, the hole kept
// when drawn through; the region answers the clip's type and box.
TEST(Regions, AClipWithAHoleComesBackWholeOnEveryDcKind) {
    w32test::StartMachine();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RegionTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND window =
        CreateWindowExW(0, u"RegionTest", u"", WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    for (const DcKind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        HBITMAP bitmap = nullptr;
        HDC dc = kind.make(window, &bitmap);
        ASSERT_NE(dc, nullptr);
        HRGN region = CreateRectRgn(1, 2, 3, 4);
        EXPECT_EQ(GetClipRgn(dc, region), 0) << "no clip yet";
        RECT box{};
        EXPECT_EQ(GetRgnBox(region, &box), SIMPLEREGION) << "left as it was";
        EXPECT_EQ(Text(box), "1,2-3,4");

        EXPECT_EQ(IntersectClipRect(dc, 5, 5, 35, 25), SIMPLEREGION);
        EXPECT_EQ(ExcludeClipRect(dc, 15, 10, 25, 20), COMPLEXREGION);
        const std::string clip = ClipBox(dc);
        EXPECT_EQ(clip, "3:5,5-35,25");
        EXPECT_EQ(GetClipRgn(dc, region), 1);
        EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
        EXPECT_EQ(Text(box), "5,5-35,25");

        EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
        EXPECT_EQ(ClipBox(dc), "2:0,0-40,30");
        EXPECT_EQ(SelectClipRgn(dc, region), COMPLEXREGION);
        EXPECT_TRUE(DeleteObject(region));
        EXPECT_EQ(ClipBox(dc), clip);
        FillBlack(dc);
        EXPECT_EQ(Blocks(dc), kFrameWithHole);

        if (bitmap) {
            DeleteDC(dc);
            DeleteObject(bitmap);
        } else {
            ReleaseDC(window, dc);
        }
    }
    DestroyWindow(window);
}

// A memory DC holding a white bitmap of 40 by 30 pixels.
class SelectedRegion : public platformtest::MemoryDcTest {
  protected:
    SelectedRegion() : MemoryDcTest(40, 30) {}
    void SetUp() override {
        MemoryDcTest::SetUp();
        if (HasFatalFailure()) return;
        const RECT all{0, 0, 40, 30};
        ASSERT_TRUE(FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    }
};

// Clip calls as an application makes them, each row from a fresh clip,
// with the answers Windows documents: the last call's type, the clip's box
// and type, and the ink of a black fill through it. An empty rectangle
// never enters the clip, and the type follows the clip's shape however the
// calls made it.
TEST_F(SelectedRegion, ClipCallsAnswerTheTypeOfTheShapeTheyLeave) {
    enum Call { Intersect, Exclude };
    struct Step {
        Call call;
        int left, top, right, bottom;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int last;
        const char* box;
        const char* blocks;
    };
    constexpr char kAll[] = "########\n########\n########\n########\n########\n########\n";
    constexpr char kNone[] = "........\n........\n........\n........\n........\n........\n";
    constexpr char kInner[] = "........\n.######.\n.######.\n.######.\n.######.\n........\n";
    const Case cases[] = {
        {"a zero-width exclude of the page", {{Exclude, 20, 10, 20, 20}}, SIMPLEREGION, "2:0,0-40,30", kAll},
        {"a zero-height exclude of the page", {{Exclude, 10, 15, 30, 15}}, SIMPLEREGION, "2:0,0-40,30", kAll},
        {"a point", {{Exclude, 20, 15, 20, 15}}, SIMPLEREGION, "2:0,0-40,30", kAll},
        {"an empty exclude of a clip",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 20, 0, 20, 30}},
         SIMPLEREGION,
         "2:5,5-35,25",
         kInner},
        {"an empty exclude of a clip with a hole",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 15, 10, 25, 20}, {Exclude, 0, 15, 40, 15}},
         COMPLEXREGION,
         "3:5,5-35,25",
         kFrameWithHole},
        {"zero-height pieces only",
         {{Exclude, 10, 10, 20, 10}, {Exclude, 0, 0, 40, 10}, {Exclude, 0, 10, 40, 30}},
         NULLREGION,
         "1:0,0-0,0",
         kNone},
        {"an empty intersect", {{Intersect, 10, 10, 30, 10}}, NULLREGION, "1:0,0-0,0", kNone},
        {"a hole, then only what lies right of it",
         {{Exclude, 5, 10, 15, 20}, {Intersect, 20, 0, 40, 30}},
         SIMPLEREGION,
         "2:20,0-40,30",
         "....####\n....####\n....####\n....####\n....####\n....####\n"},
        {"a hole, then a band that misses it",
         {{Exclude, 15, 10, 25, 20}, {Intersect, 0, 20, 40, 30}},
         SIMPLEREGION,
         "2:0,20-40,30",
         "........\n........\n........\n........\n########\n########\n"},
        {"a hole filled again by the pieces around it",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 15, 10, 25, 20}, {Intersect, 5, 5, 15, 25}},
         SIMPLEREGION,
         "2:5,5-15,25",
         "........\n.##.....\n.##.....\n.##.....\n.##.....\n........\n"},
        {"the same hole twice",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 15, 10, 25, 20}, {Exclude, 15, 10, 25, 20}},
         COMPLEXREGION,
         "3:5,5-35,25",
         kFrameWithHole},
        {"an exclude beside the clip",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 0, 0, 40, 5}},
         SIMPLEREGION,
         "2:5,5-35,25",
         kInner},
        {"the top cut off",
         {{Exclude, 0, 0, 40, 10}},
         SIMPLEREGION,
         "2:0,10-40,30",
         "........\n........\n########\n########\n########\n########\n"},
        {"the left and the right half",
         {{Exclude, 0, 0, 20, 30}, {Exclude, 20, 0, 40, 30}},
         NULLREGION,
         "1:0,0-0,0",
         kNone},
        {"two holes side by side",
         {{Intersect, 5, 5, 35, 25}, {Exclude, 15, 10, 20, 20}, {Exclude, 20, 10, 25, 20}},
         COMPLEXREGION,
         "3:5,5-35,25",
         kFrameWithHole},
    };
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
        const RECT all{0, 0, 40, 30};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        int last = ERROR;
        for (const Step& s : c.steps)
            last = s.call == Intersect ? IntersectClipRect(dc, s.left, s.top, s.right, s.bottom)
                                       : ExcludeClipRect(dc, s.left, s.top, s.right, s.bottom);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(ClipBox(dc), c.box);
        FillRect(dc, &all, black);
        EXPECT_EQ(Blocks(dc), c.blocks);
        // The clip copied into a region answers the same type and box.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        RECT box{};
        const int copied = GetClipRgn(dc, region);
        if (copied == 1) {
            const int type = GetRgnBox(region, &box);
            EXPECT_EQ(std::to_string(type) + ":" + Text(box), c.box);
        }
        EXPECT_TRUE(DeleteObject(region));
    }
}

// A region deleted on one thread while another thread uses its handle:
// each call there answers as for the region whole or ERROR (-1 for
// GetClipRgn), and none reads the region after it is freed (the sanitizers
// see every read).
TEST_F(SelectedRegion, ARegionDeletedWhileAnotherThreadUsesItIsUsedWholeOrRefused) {
    // Regions of many rectangles (a clip with a row of holes), so that a use
    // takes a while.
    drawing::MemoryBitmap holed(400, 30);
    for (int x = 2; x < 400; x += 4)
        ExcludeClipRect(holed.dc, x, 10, x + 2, 20);
    RECT box{};
    ASSERT_EQ(GetClipBox(holed.dc, &box), COMPLEXREGION);
    std::vector<HRGN> regions(200);
    for (HRGN& r : regions) {
        r = CreateRectRgn(0, 0, 0, 0);
        ASSERT_EQ(GetClipRgn(holed.dc, r), 1);
    }
    // This thread uses each region over and over until it is refused; the
    // other deletes it once this one has used it a few times.
    std::atomic<size_t> current{0};
    std::atomic<int> uses{0};
    std::thread deleter([&] {
        for (size_t k = 0; k < regions.size(); ++k) {
            while (current.load() != k || uses.load() < 3)
                std::this_thread::yield();
            EXPECT_TRUE(DeleteObject(regions[k]));
        }
    });
    int wrong = 0;
    for (size_t k = 0; k < regions.size(); ++k) {
        uses.store(0);
        current.store(k);
        for (int selected = COMPLEXREGION; selected != ERROR; uses.fetch_add(1)) {
            selected = SelectClipRgn(dc, regions[k]);
            RECT rbox{};
            const int type = GetRgnBox(regions[k], &rbox);
            const int copied = GetClipRgn(holed.dc, regions[k]);
            wrong += (selected != ERROR && selected != COMPLEXREGION) ||
                     (type != ERROR && (type != COMPLEXREGION || Text(rbox) != "0,0-400,30")) ||
                     (copied != 1 && copied != -1);
        }
    }
    deleter.join();
    EXPECT_EQ(wrong, 0);
    for (HRGN r : regions)
        EXPECT_EQ(SelectClipRgn(dc, r), ERROR);
}

// SelectObject with a region makes a copy of it the clip and answers the
// region's type; the region is not held by the DC (deleted at once, the
// clip stays) and the brush stays selected.
TEST_F(SelectedRegion, SelectObjectMakesACopyOfTheRegionTheClip) {
    HBRUSH brush = CreateSolidBrush(kBlack);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ASSERT_NE(oldBrush, nullptr);

    // A region with a hole, taken from another DC's clip.
    HRGN withHole = CreateRectRgn(0, 0, 0, 0);
    {
        drawing::MemoryBitmap other(40, 30);
        IntersectClipRect(other.dc, 5, 5, 35, 25);
        ExcludeClipRect(other.dc, 15, 10, 25, 20);
        ASSERT_EQ(GetClipRgn(other.dc, withHole), 1);
    }

    struct Case {
        const char* what;
        HRGN region;
        int type;
        const char* box;
        const char* blocks;
    };
    const Case cases[] = {
        {"rectangle", CreateRectRgn(35, 25, 5, 5), SIMPLEREGION, "2:5,5-35,25",
         "........\n.######.\n.######.\n.######.\n.######.\n........\n"},
        {"with a hole", withHole, COMPLEXREGION, "3:5,5-35,25", kFrameWithHole},
        {"empty", CreateRectRgn(10, 10, 30, 10), NULLREGION, "1:0,0-0,0",
         "........\n........\n........\n........\n........\n........\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RECT all{0, 0, 40, 30};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_NE(c.region, nullptr);
        EXPECT_EQ(SelectObject(dc, c.region), reinterpret_cast<HGDIOBJ>(c.type));
        EXPECT_TRUE(DeleteObject(c.region)) << "the DC holds no region";
        EXPECT_EQ(ClipBox(dc), c.box);
        EXPECT_TRUE(PatBlt(dc, 0, 0, 40, 30, PATCOPY));
        EXPECT_EQ(Blocks(dc), c.blocks);
        EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    }
    EXPECT_EQ(SelectObject(dc, oldBrush), brush) << "the brush stayed selected";
    EXPECT_TRUE(DeleteObject(brush));
}

// A region given to a DC that is none is refused with HGDI_ERROR; a region
// already deleted names no object (null); neither touches the clip.
TEST_F(SelectedRegion, ABadDcOrDeletedRegionIsRefused) {
    EXPECT_EQ(IntersectClipRect(dc, 5, 5, 35, 25), SIMPLEREGION);
    HRGN region = CreateRectRgn(0, 0, 10, 10);
    SetLastError(0);
    EXPECT_EQ(SelectObject(nullptr, region), HGDI_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(region), region), HGDI_ERROR);
    EXPECT_TRUE(DeleteObject(region));
    EXPECT_EQ(SelectObject(dc, region), nullptr);
    EXPECT_EQ(SelectClipRgn(dc, region), ERROR);
    EXPECT_EQ(GetClipRgn(dc, region), -1);
    EXPECT_EQ(ClipBox(dc), "2:5,5-35,25");
}

} // namespace
