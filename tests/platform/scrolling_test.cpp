// Trackbars, scroll bar controls and the mouse of the window system, and
// SetDIBitsToDevice on a window's pixels: what a parent receives when a
// person moves them, and the pixels a band of DIB lines leaves.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <vector>

#include "tests/platform/support/parent_window.h"

namespace {

struct Received {
    UINT msg;
    WORD code;
    SHORT position;
    HWND control;
};
std::vector<Received> g_received;

LRESULT CALLBACK Parent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_HSCROLL || msg == WM_VSCROLL || msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN)
        g_received.push_back({msg, LOWORD(wParam), SHORT(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Scrolling : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        g_received.clear();
        parent = platformtest::MakeParentWindow(u"ScrollParent", Parent, 100, 60);
        ASSERT_NE(parent, nullptr);
    }
    HWND Child(LPCWSTR cls, DWORD style) {
        return CreateWindowExW(0, cls, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 10, parent, nullptr,
                               nullptr, nullptr);
    }
    HWND parent = nullptr;
};

TEST_F(Scrolling, TrackbarsKeepTheirRangeAndReportEveryMove) {
    HWND bar = Child(TRACKBAR_CLASSW, 0);
    ASSERT_NE(bar, nullptr);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(WORD(-2), 2));
    SendMessageW(bar, TBM_SETPOS, TRUE, 7);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 2) << "clamped";
    EXPECT_EQ(SendMessageW(bar, TBM_GETRANGEMIN, 0, 0), -2);
    SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
    w32test::DragTrackbar(bar, -1);
    w32test::StepTrackbar(bar, TB_LINEUP);
    w32test::StepTrackbar(bar, TB_LINEUP); // at the end: stays
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), -2);
    ASSERT_EQ(g_received.size(), 7u);
    EXPECT_EQ(g_received[0].code, TB_THUMBTRACK);
    EXPECT_EQ(g_received[1].code, TB_THUMBPOSITION);
    EXPECT_EQ(g_received[1].position, -1);
    EXPECT_EQ(g_received[2].code, TB_ENDTRACK);
    EXPECT_EQ(g_received[3].code, TB_LINEUP);
    EXPECT_EQ(g_received[3].control, bar);
    EXPECT_EQ(g_received[3].msg, UINT(WM_HSCROLL));
    EnableWindow(bar, FALSE);
    w32test::DragTrackbar(bar, 0);
    EXPECT_EQ(g_received.size(), 7u) << "a disabled trackbar does not move";
}

TEST_F(Scrolling, ScrollBarsReportActsAndLeaveTheMovingToTheParent) {
    HWND bar = Child(WC_SCROLLBARW, SBS_VERT);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, -100, 100, FALSE));
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 0);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    int low = 0, high = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &low, &high));
    EXPECT_EQ(low, -100);
    EXPECT_EQ(high, 100);
    w32test::ScrollBarAct(bar, SB_THUMBTRACK, -30);
    w32test::ScrollBarAct(bar, SB_PAGEDOWN);
    ASSERT_EQ(g_received.size(), 4u);
    EXPECT_EQ(g_received[0].msg, UINT(WM_VSCROLL));
    EXPECT_EQ(g_received[0].code, SB_THUMBTRACK);
    EXPECT_EQ(g_received[0].position, -30);
    EXPECT_EQ(g_received[1].code, SB_ENDSCROLL);
    EXPECT_EQ(g_received[2].code, SB_PAGEDOWN);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100) << "the control does not move itself";
}

TEST_F(Scrolling, TheMouseAndTheCursor) {
    w32test::MouseMove(parent, 12, 34, true);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].msg, UINT(WM_MOUSEMOVE));
    EXPECT_EQ(g_received[0].code, MK_LBUTTON);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(SetClassLongW(parent, GCL_HCURSOR, LONG(reinterpret_cast<LONG_PTR>(arrow))), 0u);
    EXPECT_EQ(GetClassLongW(parent, GCL_HCURSOR), DWORD(reinterpret_cast<ULONG_PTR>(arrow)));
}

TEST_F(Scrolling, DibLinesReachTheWindowUnscaled) {
    // A 2 x 3 bottom-up DIB: rows from the bottom red, green, blue.
    const DWORD bits[6] = {0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(parent);
    EXPECT_EQ(SetDIBitsToDevice(dc, 10, 20, 2, 3, 0, 0, 0, 3, bits, &info, DIB_RGB_COLORS), 3);
    // The upper band alone: lines 1 and 2 of the DIB, whose bits start at line 1.
    EXPECT_EQ(SetDIBitsToDevice(dc, 40, 20, 2, 2, 0, 1, 1, 2, bits + 2, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 3, 0, 0, 0, 3, nullptr, &info, DIB_RGB_COLORS), 0);
    ReleaseDC(parent, dc);
    EXPECT_EQ(w32test::WindowPixel(parent, 10, 22), RGB(255, 0, 0)) << "the bottom line lowest";
    EXPECT_EQ(w32test::WindowPixel(parent, 11, 21), RGB(0, 255, 0));
    EXPECT_EQ(w32test::WindowPixel(parent, 10, 20), RGB(0, 0, 255));
    EXPECT_EQ(w32test::WindowPixel(parent, 40, 21), RGB(0, 255, 0));
    EXPECT_EQ(w32test::WindowPixel(parent, 40, 20), RGB(0, 0, 255));
}

} // namespace
