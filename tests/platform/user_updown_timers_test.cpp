// The up-down control (range, position, buddy text, the arrows a person
// clicks and the WM_VSCROLL they send), window timers (WM_TIMER as simulated
// time passes, dropped with their window) and recorded beeps.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One WM_VSCROLL as the parent got it; `from` is the control that sent it, taken from lParam.
struct Scroll {
    WORD code, position;
    HWND from;
};
std::vector<Scroll> g_scrolls;
std::vector<UINT_PTR> g_ticks;

// Records each WM_TIMER by its timer id, so the order of g_ticks is the order of delivery.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VSCROLL)
        g_scrolls.push_back({LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam)});
    if (msg == WM_TIMER) g_ticks.push_back(wParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UpDownAndTimers : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        g_scrolls.clear();
        g_ticks.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ParentProc;
        // The class must be registered before the parent is created, since CreateWindowExW finds
        // it by this name.
        wc.lpszClassName = u"SpinParent";
        RegisterClassW(&wc);
        parent = CreateWindowExW(0, u"SpinParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        edit = CreateWindowExW(0, WC_EDITW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, parent, HMENU(10),
                               nullptr, nullptr);
    }
    // Creates the control without a buddy; each test attaches the edit itself with UDM_SETBUDDY.
    HWND Spin(DWORD style) {
        return CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | style, 40, 0, 10, 12,
                               parent, HMENU(11), nullptr, nullptr);
    }
    std::u16string EditText() {
        WCHAR text[32] = {};
        GetWindowTextW(edit, text, 32);
        return text;
    }
    HWND parent = nullptr;
    HWND edit = nullptr;
};

TEST_F(UpDownAndTimers, ArrowsStepWithinTheRangeAndShowThePositionInTheBuddy) {
    HWND spin = Spin(UDS_SETBUDDYINT);
    ASSERT_NE(spin, nullptr);
    // The message returns the previous buddy, and there was none.
    EXPECT_EQ(SendMessageW(spin, UDM_SETBUDDY, WPARAM(edit), 0), 0);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
    // Low word upper limit, high word lower limit: the range is 0 to 23, and UDM_GETRANGE packs it
    // the same way.
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(23, 0));
    EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(23, 0));
    // Returns the position before the change, here the initial 0.
    EXPECT_EQ(SendMessageW(spin, UDM_SETPOS, 0, MAKELONG(22, 0)), 0);
    EXPECT_EQ(EditText(), u"22");

    // True is the up arrow: 22 becomes 23, and the parent gets the new position followed by the
    // end of the scroll.
    w32test::ClickSpin(spin, true);
    EXPECT_EQ(EditText(), u"23");
    EXPECT_EQ(GetFocus(), edit) << "the buddy takes the focus";
    // Must stop the test on failure, because the lines below index both entries.
    ASSERT_EQ(g_scrolls.size(), 2u);
    EXPECT_EQ(g_scrolls[0].code, SB_THUMBPOSITION);
    EXPECT_EQ(g_scrolls[0].position, 23);
    EXPECT_EQ(g_scrolls[0].from, spin);
    EXPECT_EQ(g_scrolls[1].code, SB_ENDSCROLL);
    // At the end of the range nothing moves.
    g_scrolls.clear();
    // Without UDS_WRAP a step from 23 goes nowhere, and no scroll message is sent either.
    w32test::ClickSpin(spin, true);
    EXPECT_EQ(EditText(), u"23");
    EXPECT_TRUE(g_scrolls.empty());
    // What a person typed into the buddy is where the next step starts.
    SetWindowTextW(edit, u"7");
    // The buddy's text wins over the control's own position: 7 - 1 = 6, not 23 - 1 = 22.
    w32test::ClickSpin(spin, false);
    EXPECT_EQ(EditText(), u"6");
    // Only the low word is the position; the high word of UDM_GETPOS reports an error.
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 6);
    // Positions outside the range are brought into it.
    SendMessageW(spin, UDM_SETPOS, 0, MAKELONG(99, 0));
    EXPECT_EQ(EditText(), u"23");
    // A disabled control does nothing.
    EnableWindow(spin, FALSE);
    w32test::ClickSpin(spin, false);
    EXPECT_EQ(EditText(), u"23");
}

TEST_F(UpDownAndTimers, WithoutBuddyIntOrWithWrapTheArrowsBehaveAccordingly) {
    // UDS_SETBUDDYINT is left out, so the buddy's text is neither read as the position nor
    // overwritten.
    HWND spin = Spin(UDS_WRAP);
    SendMessageW(spin, UDM_SETBUDDY, WPARAM(edit), 0);
    SetWindowTextW(edit, u"text");
    // The 32-bit message takes the lower limit first. From 3, the top of the range 1 to 3, a step
    // up wraps to 1.
    SendMessageW(spin, UDM_SETRANGE32, 1, 3);
    SendMessageW(spin, UDM_SETPOS32, 0, 3);
    w32test::ClickSpin(spin, true);
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 1) << "wrapped round";
    EXPECT_EQ(EditText(), u"text") << "the buddy's text is not touched";
    int lower = 0, upper = 0;
    SendMessageW(spin, UDM_GETRANGE32, WPARAM(&lower), LPARAM(&upper));
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 3);
}

TEST_F(UpDownAndTimers, TimersPostWmTimerAsTimePassesUntilKilledOrTheirWindowGoes) {
    EXPECT_EQ(SetTimer(parent, 1, 30000, nullptr), 1u);
    EXPECT_EQ(SetTimer(parent, 2, 1000, nullptr), 2u);
    auto timers = w32test::Timers();
    ASSERT_EQ(timers.size(), 2u);
    EXPECT_EQ(timers[0].elapse, 30000u);
    // In 29999 ms the 1000 ms timer comes due 29 times but yields one message; the 30000 ms timer
    // is still 1 ms short.
    w32test::FireTimers(29999);
    EXPECT_EQ(g_ticks, (std::vector<UINT_PTR>{2})) << "one message however often it came due";
    g_ticks.clear();
    // This millisecond completes 30000, when the first timer is due for the first time and the
    // second for the thirtieth.
    w32test::FireTimers(1);
    EXPECT_EQ(g_ticks, (std::vector<UINT_PTR>{1, 2}));
    EXPECT_TRUE(KillTimer(parent, 2));
    EXPECT_FALSE(KillTimer(parent, 2));
    g_ticks.clear();
    // Timer 1 comes due twice in 60000 ms and still posts once; the killed timer 2 stays silent.
    w32test::FireTimers(60000);
    EXPECT_EQ(g_ticks, (std::vector<UINT_PTR>{1}));
    // Setting an existing timer again restarts it with the new period.
    SetTimer(parent, 1, 500, nullptr);
    // Timer 2 was killed, so index 0 is timer 1, changed in place rather than added again.
    EXPECT_EQ(w32test::Timers()[0].elapse, 500u);
    // The timer is dropped with its window, without a KillTimer.
    DestroyWindow(parent);
    EXPECT_TRUE(w32test::Timers().empty());
    EXPECT_EQ(SetTimer(parent, 3, 10, nullptr), 0u) << "no timer for a window that is gone";
}

TEST_F(UpDownAndTimers, BeepsAreRecorded) {
    w32test::ClearBeeps();
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(MessageBeep(10));
    EXPECT_EQ(w32test::Beeps(), (std::vector<UINT>{MB_ICONEXCLAMATION, 10}));
    // Starting the machine again also empties the record, so beeps do not carry over from one test
    // to the next.
    w32test::StartMachine();
    EXPECT_TRUE(w32test::Beeps().empty());
}

} // namespace
