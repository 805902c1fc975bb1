// The window system: the standard controls answer their documented messages
// and notify their parent; dialogs come from registered templates and run
// their modal loop through a user script; property sheets notify their pages.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/support/parent_window.h"

namespace {

// The notifications the parent received: {control id, code}.
std::vector<std::pair<int, int>> g_commands;

// A window procedure has no access to the fixture, so it records into a global. Every message
// still goes on to DefWindowProcW.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Controls : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        // The global outlives a test, so notifications left by the previous one must be dropped
        // here.
        g_commands.clear();
        parent_ = platformtest::MakeParentWindow(u"TestParent", ParentProc, 300, 200);
        ASSERT_NE(parent_, nullptr);
    }
    // The id travels in the menu argument, which is how a child window gets its control id;
    // GetDlgItem and the notifications then use it.
    HWND Make(LPCWSTR cls, DWORD style, int id, LPCWSTR text = u"") {
        return CreateWindowExW(0, cls, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent_,
                               reinterpret_cast<HMENU>(ULONG_PTR(id)), nullptr, nullptr);
    }
    HWND parent_ = nullptr;
};

// One button style, the number of clicks it gets and the check state expected afterwards.
struct ButtonCase {
    const char* what;
    DWORD style;
    int clicks;
    int checkAfter;
};

TEST_F(Controls, ButtonsChangeStateOnClickAndNotify) {
    // The auto styles change their own state: a check box returns to unchecked after two clicks,
    // while a three-state box goes from unchecked to checked to indeterminate. BS_CHECKBOX only
    // notifies.
    const ButtonCase cases[] = {
        {"push button", BS_PUSHBUTTON, 1, BST_UNCHECKED},
        {"auto check box", BS_AUTOCHECKBOX, 1, BST_CHECKED},
        {"auto check box twice", BS_AUTOCHECKBOX, 2, BST_UNCHECKED},
        {"plain check box: the owner checks it", BS_CHECKBOX, 1, BST_UNCHECKED},
        {"auto three-state twice", BS_AUTO3STATE, 2, BST_INDETERMINATE},
        {"auto radio", BS_AUTORADIOBUTTON, 1, BST_CHECKED},
    };
    int id = 100;
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_commands.clear();
        HWND b = Make(WC_BUTTONW, c.style, ++id);
        for (int i = 0; i < c.clicks; ++i)
            w32test::Click(b);
        EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), c.checkAfter);
        // One BN_CLICKED per click and nothing else, so two clicks must leave exactly two equal
        // entries.
        const std::vector<std::pair<int, int>> expected(size_t(c.clicks), {id, BN_CLICKED});
        EXPECT_EQ(g_commands, expected);
    }
}

TEST_F(Controls, DisabledButtonIgnoresClicksAndRadioGroupsAreExclusive) {
    // WS_GROUP starts a new group that runs until the next control with that style. Creation order
    // therefore matters: 11 and 12 form one group, and 13 begins another.
    HWND a = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 11);
    HWND b = Make(WC_BUTTONW, BS_AUTORADIOBUTTON, 12);
    HWND other = Make(WC_BUTTONW, BS_AUTORADIOBUTTON | WS_GROUP, 13);
    w32test::Click(a);
    w32test::Click(other);
    // Clicking 12 last clears 11 in the same group but leaves 13 checked.
    w32test::Click(b);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 11), UINT(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(parent_, 12), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(parent_, 13), UINT(BST_CHECKED)) << "another group";
    // The arguments are the first id, the last id and the one to check, so 11 is set and 12
    // cleared.
    CheckRadioButton(parent_, 11, 12, 11);
    EXPECT_EQ(IsDlgButtonChecked(parent_, 11), UINT(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(parent_, 12), UINT(BST_UNCHECKED));

    g_commands.clear();
    // 12 is unchecked at this point, so a click that got through would show both as a notification
    // and as a changed state.
    EnableWindow(b, FALSE);
    w32test::Click(b);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(IsDlgButtonChecked(parent_, 12), UINT(BST_UNCHECKED));
}

TEST_F(Controls, EditTypingLimitsNumbersAndNotifications) {
    HWND e = Make(WC_EDITW, ES_NUMBER, 20);
    // The limit is three characters. Of "1x2345", the 1, 2 and 3 are accepted, the x is refused by
    // ES_NUMBER, and the 4 and 5 run into the limit.
    SendMessageW(e, EM_LIMITTEXT, 3, 0);
    g_commands.clear();
    w32test::TypeText(e, u"1x2345");
    WCHAR text[16];
    GetWindowTextW(e, text, 16);
    EXPECT_EQ(std::u16string(text), u"123") << "letters refused, the limit holds";
    // Typing moves the focus to the edit first, so EN_SETFOCUS comes before any change.
    EXPECT_EQ(g_commands.front(), std::make_pair(20, int(EN_SETFOCUS)));
    // Three accepted digits give three EN_CHANGE and two digits over the limit give two
    // EN_MAXTEXT; the refused letter causes neither.
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), std::make_pair(20, int(EN_CHANGE))), 3);
    EXPECT_EQ(std::count(g_commands.begin(), g_commands.end(), std::make_pair(20, int(EN_MAXTEXT))), 2);

    g_commands.clear();
    // Four digits exceed the typing limit of three, yet text set by the program is stored whole
    // and notified once.
    SetDlgItemInt(parent_, 20, 4567, FALSE);
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{20, EN_CHANGE}}))
        << "the limit binds typing only";
    BOOL ok = FALSE;
    EXPECT_EQ(GetDlgItemInt(parent_, 20, &ok, FALSE), 4567u);
    EXPECT_TRUE(ok);
    SendMessageW(e, EM_SETSEL, 1, 3);
    DWORD start = 0, end = 0;
    SendMessageW(e, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);

    g_commands.clear();
    HWND other = Make(WC_EDITW, 0, 21);
    // The first edit still has the focus from the typing above, so it reports losing it before the
    // other reports gaining it.
    w32test::MoveFocus(other);
    EXPECT_EQ(g_commands, (std::vector<std::pair<int, int>>{{20, EN_KILLFOCUS}, {21, EN_SETFOCUS}}));
}

// Combo and list boxes offer the same operations under different message numbers; a row holds one
// control's set so that a single test body can drive both.
struct ListCase {
    const char* what;
    LPCWSTR cls;
    DWORD style;
    UINT add, count, setSel, getSel, getText, findExact, del, selChange;
};

TEST_F(Controls, ComboAndListBoxesKeepItemsAndSelection) {
    const ListCase cases[] = {
        {"combo box", WC_COMBOBOXW, CBS_DROPDOWNLIST, CB_ADDSTRING, CB_GETCOUNT, CB_SETCURSEL, CB_GETCURSEL,
         CB_GETLBTEXT, CB_FINDSTRINGEXACT, CB_DELETESTRING, CBN_SELCHANGE},
        {"list box", WC_LISTBOXW, LBS_NOTIFY, LB_ADDSTRING, LB_GETCOUNT, LB_SETCURSEL, LB_GETCURSEL,
         LB_GETTEXT, LB_FINDSTRINGEXACT, LB_DELETESTRING, LBN_SELCHANGE},
    };
    // Incremented before use, so the combo box gets 31 and the list box 32.
    int id = 30;
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        HWND h = Make(c.cls, c.style, ++id);
        for (LPCWSTR s : {u"A4", u"B5", u"Letter"})
            SendMessageW(h, c.add, 0, LPARAM(s));
        EXPECT_EQ(SendMessageW(h, c.count, 0, 0), 3);
        EXPECT_EQ(SendMessageW(h, c.getSel, 0, 0), -1) << "nothing selected at first";
        // Starting at -1 searches from the first item.
        EXPECT_EQ(SendMessageW(h, c.findExact, WPARAM(-1), LPARAM(u"b5")), 1) << "without case";
        EXPECT_EQ(SendMessageW(h, c.findExact, WPARAM(-1), LPARAM(u"B")), -1) << "whole text only";
        g_commands.clear();
        EXPECT_EQ(SendMessageW(h, c.setSel, 2, 0), 2);
        EXPECT_TRUE(g_commands.empty()) << "a program's selection is not notified";
        WCHAR text[16];
        // The result is the text's length without the terminator: 6 for "Letter".
        EXPECT_EQ(SendMessageW(h, c.getText, 2, LPARAM(text)), 6);
        EXPECT_EQ(std::u16string(text), u"Letter");
        EXPECT_EQ(SendMessageW(h, c.setSel, 7, 0), -1);
        EXPECT_EQ(SendMessageW(h, c.getSel, 0, 0), -1) << "a bad index clears the selection";
        // Acts as a person would, so unlike the message above it notifies the parent.
        w32test::SelectItem(h, 1);
        EXPECT_EQ(g_commands.front(), std::make_pair(id, int(c.selChange)));
        // Removing item 0 leaves two; the selected "B5" moves from index 1 to 0 and stays
        // selected.
        EXPECT_EQ(SendMessageW(h, c.del, 0, 0), 2) << "the remaining count";
        EXPECT_EQ(SendMessageW(h, c.getSel, 0, 0), 0) << "the selection moves with its item";
    }
    // A drop-down list's text is its selected item's.
    HWND combo = GetDlgItem(parent_, 31);
    WCHAR text[16];
    GetWindowTextW(combo, text, 16);
    EXPECT_EQ(std::u16string(text), u"B5");
}

TEST_F(Controls, SubclassedProcedureSeesMessagesFirst) {
    // Static because a lambda that captures nothing is needed to convert to a window procedure,
    // and it still has to reach both variables.
    static WNDPROC previous;
    static int seen;
    // A static keeps its value when the test runs again in the same process.
    seen = 0;
    HWND e = Make(WC_EDITW, 0, 40);
    previous = reinterpret_cast<WNDPROC>(SetWindowLongW(
        e, GWL_WNDPROC, LONG(reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_CHAR && w == u'x') {
                ++seen;
                return 0; // refused
            }
            // The old procedure is called through CallWindowProcW because the value SetWindowLongW
            // returns may be a handle rather than a plain function address.
            return CallWindowProcW(previous, h, m, w, l);
        }))));
    w32test::TypeText(e, u"axb");
    WCHAR text[8];
    GetWindowTextW(e, text, 8);
    EXPECT_EQ(std::u16string(text), u"ab");
    EXPECT_EQ(seen, 1);
}

TEST_F(Controls, DestroyingAParentDestroysItsChildren) {
    // This count includes the parent. Two children make it before + 2, and destroying the parent
    // removes all three windows, leaving before - 1.
    int before = w32test::LiveWindows();
    HWND b = Make(WC_BUTTONW, 0, 50);
    Make(WC_STATICW, 0, 51, u"label");
    EXPECT_EQ(w32test::LiveWindows(), before + 2);
    DestroyWindow(parent_);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_EQ(w32test::LiveWindows(), before - 1);
}

} // namespace
