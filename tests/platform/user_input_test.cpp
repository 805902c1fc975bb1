// Beeps, timers, the cursor and class cursors, the up-down control with its
// buddy, and typing into a drop-down combo box's edit field.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/support/parent_window.h"

namespace {

// Filled by ParentProc and cleared in SetUp, so each test sees only what its own window received.
struct Received {
    std::vector<std::pair<int, int>> commands; // {control id, code}
    std::vector<std::pair<int, int>> scrolls;  // {code, position}
    int timers = 0;
};
Received g_received;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_received.commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    // The high word is unsigned; the SHORT cast keeps a negative position negative, so 0xFFFF is
    // recorded as -1 and not 65535.
    if (msg == WM_VSCROLL) g_received.scrolls.push_back({LOWORD(wParam), SHORT(HIWORD(wParam))});
    if (msg == WM_TIMER) ++g_received.timers;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class UserInput : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        g_received = {};
        parent_ = platformtest::MakeParentWindow(u"InputParent", ParentProc, 300, 200);
        ASSERT_NE(parent_, nullptr);
    }
    // For a child window the menu argument carries the control id, which comes back as the low
    // word of WM_COMMAND's wParam. SetUp must have made parent_ first.
    HWND Make(LPCWSTR cls, DWORD style, int id) {
        return CreateWindowExW(0, cls, u"", style | WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent_,
                               reinterpret_cast<HMENU>(ULONG_PTR(id)), nullptr, nullptr);
    }
    std::u16string Text(HWND window) {
        WCHAR text[64] = {};
        GetWindowTextW(window, text, 64);
        return text;
    }
    HWND parent_ = nullptr;
};

TEST_F(UserInput, BeepsTimersAndCursorsAreKept) {
    MessageBeep(10);
    MessageBeep(MB_ICONEXCLAMATION);
    EXPECT_EQ(w32test::Beeps(), (std::vector<UINT>{10, MB_ICONEXCLAMATION}));
    w32test::ClearBeeps();
    EXPECT_TRUE(w32test::Beeps().empty());

    EXPECT_EQ(SetTimer(parent_, 7, 1000, nullptr), UINT_PTR(7));
    EXPECT_TRUE(w32test::TimerActive(parent_, 7));
    w32test::FireTimers();
    EXPECT_EQ(g_received.timers, 1);
    EXPECT_TRUE(KillTimer(parent_, 7));
    // The timer is already gone, so a second kill fails, and firing again leaves the count at 1.
    EXPECT_FALSE(KillTimer(parent_, 7));
    w32test::FireTimers();
    EXPECT_EQ(g_received.timers, 1);

    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // SetCursor returns the cursor it replaces; null means none was set before.
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(w32test::ShownCursor(), arrow);
    SetClassLongW(parent_, GCL_HCURSOR, LONG(reinterpret_cast<LONG_PTR>(arrow)));
    EXPECT_EQ(GetClassLongW(parent_, GCL_HCURSOR), DWORD(reinterpret_cast<ULONG_PTR>(arrow)));
    // SetClassLongW returns the old value, so clearing the class cursor hands back the arrow's low
    // 32 bits.
    EXPECT_EQ(SetClassLongW(parent_, GCL_HCURSOR, 0), DWORD(reinterpret_cast<ULONG_PTR>(arrow)));
    EXPECT_EQ(GetClassLongW(parent_, GCL_HCURSOR), 0u);
}

TEST_F(UserInput, TheSpinStepsItsBuddyWithinItsRange) {
    // The edit must be created before the spin: UDS_AUTOBUDDY takes the window that precedes the
    // control as its buddy.
    HWND edit = Make(WC_EDITW, 0, 10);
    HWND spin = Make(UPDOWN_CLASSW, UDS_SETBUDDYINT | UDS_AUTOBUDDY, 11);
    EXPECT_EQ(HWND(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
    // The low word is the upper limit and the high word the lower one, so the range is 1 to 5.
    SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(5, 1));
    SetWindowTextW(edit, u"4");
    struct Case {
        int step;
        std::u16string shown;
    };
    // Starts from the text "4", not from a position set by message: 4 + 1 = 5, then 5 + 1 is held
    // at 5, then 5 - 1 = 4.
    for (const Case& c : {Case{1, u"5"}, Case{1, u"5"}, Case{-1, u"4"}}) {
        w32test::Spin(spin, c.step);
        EXPECT_EQ(Text(edit), c.shown);
    }
    EXPECT_EQ(g_received.scrolls.back(), (std::pair<int, int>{SB_ENDSCROLL, 4}));
    EXPECT_EQ(g_received.scrolls[g_received.scrolls.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 4}));
    EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 4);

    HWND wrapping = Make(UPDOWN_CLASSW, UDS_WRAP, 12);
    // UDM_SETRANGE32 takes the lower limit first, unlike UDM_SETRANGE. In the range 0 to 3, one
    // step up from 3 wraps to 0.
    SendMessageW(wrapping, UDM_SETRANGE32, 0, 3);
    SendMessageW(wrapping, UDM_SETPOS, 0, MAKELONG(3, 0));
    w32test::Spin(wrapping, 1);
    EXPECT_EQ(LOWORD(SendMessageW(wrapping, UDM_GETPOS, 0, 0)), 0);
}

TEST_F(UserInput, ADropDownComboTakesTypedTextUpToItsLimit) {
    HWND combo = Make(WC_COMBOBOXW, CBS_DROPDOWN, 20);
    HWND list = Make(WC_COMBOBOXW, CBS_DROPDOWNLIST, 21);
    SendMessageW(combo, CB_LIMITTEXT, 3, 0);
    w32test::TypeText(combo, u"abcd");
    EXPECT_EQ(Text(combo), u"abc");
    // Character 8 is backspace: it removes the "c" and leaves the caret at 2.
    SendMessageW(combo, WM_CHAR, 8, 0);
    EXPECT_EQ(Text(combo), u"ab");
    // Both start at 9 so that the checks fail if the message writes nothing.
    DWORD start = 9, end = 9;
    SendMessageW(combo, CB_GETEDITSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 2u);
    EXPECT_EQ(end, 2u);
    // Start 0 and end -1 select the whole text, so the "z" replaces "ab" instead of being
    // appended.
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELONG(0, -1));
    SendMessageW(combo, WM_CHAR, u'z', 0);
    EXPECT_EQ(Text(combo), u"z");
    int changes = 0;
    for (const auto& [id, code] : g_received.commands)
        if (id == 20 && code == CBN_EDITCHANGE) ++changes;
    // Three accepted letters, the backspace and the "z" make five; the refused "d" changes nothing
    // and is not counted.
    EXPECT_EQ(changes, 5);
    w32test::TypeText(list, u"x");
    EXPECT_EQ(Text(list), u"") << "a drop-down list has no edit field";
}

} // namespace
