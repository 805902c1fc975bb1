// Regions and a DC's clip: GetClipRgn copies a clip of several rectangles
// whole and SelectClipRgn puts it back whole, on every kind of DC without a
// driver; SelectObject with a region selects a copy of it as the clip and
// answers its type, the region staying the application's.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <string>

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
