// The tab control: tabs inserted and read back, the selection, and a click
// that asks the parent before it changes the tab and tells it afterwards.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/support/parent_window.h"

namespace {

// The test drives a tab control by messages and simulated clicks, while its parent's window
// procedure logs notifications in g_notes. Each entry pairs the code with the selection at that
// moment, which shows whether a notification came before or after the tab changed. Setting
// g_refuse makes the procedure veto a change. Both are globals because a window procedure has no
// access to the test's locals.
std::vector<std::pair<UINT, int>> g_notes; // code, selection when sent
bool g_refuse = false;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        g_notes.push_back({header->code, int(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0))});
        EXPECT_EQ(header->idFrom, 77u);
        // A nonzero reply to TCN_SELCHANGING keeps the current tab; other notifications get 0.
        return header->code == TCN_SELCHANGING && g_refuse;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(TabControl, TabsSelectionAndClicks) {
    w32test::StartMachine();
    g_notes.clear();
    HWND parent = platformtest::MakeParentWindow(u"TabParent", ParentProc, 300, 200);
    ASSERT_NE(parent, nullptr);
    // For a child window the menu argument carries the control's id, 77, which comes back as
    // idFrom.
    HWND tabs = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent,
                                reinterpret_cast<HMENU>(ULONG_PTR{77}), nullptr, nullptr);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
    WCHAR text[16] = u"First";
    // The item points at the text buffer, so rewriting the buffer is enough to prepare the next
    // insertion.
    TCITEMW item{TCIF_TEXT | TCIF_IMAGE, 0, 0, text, 0, -1, 0};
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
    lstrcpyW(text, u"Third");
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item)), 1) << "appended";
    lstrcpyW(text, u"Second");
    // Inserting at 1 pushes "Third" to 2, giving First, Second, Third.
    EXPECT_EQ(SendMessageW(tabs, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab inserted is selected";

    WCHAR read[16] = {};
    // iImage starts at 5 so that reading back -1 proves the control filled it in.
    TCITEMW out{TCIF_TEXT | TCIF_IMAGE, 0, 0, read, 16, 5, 0};
    EXPECT_TRUE(SendMessageW(tabs, TCM_GETITEMW, 2, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(std::u16string(read), u"Third");
    EXPECT_EQ(out.iImage, -1);
    EXPECT_FALSE(SendMessageW(tabs, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&out)));

    // By message: no notification.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 2, 0), 0);
    // The call returns the previous selection or -1 on failure; index 5 is out of range and leaves
    // tab 2 selected, as the click below records.
    EXPECT_EQ(SendMessageW(tabs, TCM_SETCURSEL, 5, 0), -1);
    EXPECT_TRUE(g_notes.empty());

    // By a click: asked first, told after.
    EXPECT_TRUE(w32test::ClickTab(tabs, 1));
    EXPECT_EQ(g_notes, (std::vector<std::pair<UINT, int>>{{TCN_SELCHANGING, 2}, {TCN_SELCHANGE, 1}}));
    g_refuse = true;
    EXPECT_FALSE(w32test::ClickTab(tabs, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 1);
    // The veto must be lifted here, or it could hide why the next clicks fail: no tab 3, then a
    // disabled control.
    g_refuse = false;
    EXPECT_FALSE(w32test::ClickTab(tabs, 3));
    EnableWindow(tabs, FALSE);
    EXPECT_FALSE(w32test::ClickTab(tabs, 0));
    EnableWindow(tabs, TRUE);

    // Removing tab 0 shifts the selected "Second" from 1 to 0.
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), 0) << "the selected tab moved up";
    EXPECT_TRUE(SendMessageW(tabs, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETCURSEL, 0, 0), -1);
}

} // namespace
