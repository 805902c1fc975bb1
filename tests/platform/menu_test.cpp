// Popup menus of the window system: items appended and read back, the modal
// loop of TrackPopupMenu through a user script with its placement, the
// owner's measuring and drawing of owner-drawn items, the command posted or
// returned, the errors of unknown handles; and WindowFromPoint.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives popup menus with scripts in place of a user and checks what their owner window receives.
// The fixture starts a fresh machine and creates the owner, whose window procedure logs commands,
// measurements and drawings into one file-level record that the tests compare afterwards. A script
// has to be pushed before TrackPopupMenu, since that call runs it and returns once the menu has
// closed. A posted command reaches the log when the messages are pumped. The last test leaves
// menus aside and checks hit testing on child windows.
struct Seen {
    std::vector<UINT> commands;
    std::vector<UINT> measured;
    std::vector<std::pair<UINT, UINT>> drawn; // item id, state
};
// At file level because OwnerProc is a plain callback with no access to the fixture. SetUp
// replaces it, so no test sees another's entries.
Seen g_seen;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        g_seen.commands.push_back(LOWORD(wParam));
        return 0;
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        EXPECT_EQ(m->CtlType, UINT(ODT_MENU));
        g_seen.measured.push_back(m->itemID);
        // The width depends on the id, 51 for item 11 and 52 for item 12, so a test can tell an
        // item's own width from the common width of the menu.
        m->itemWidth = 50 + m->itemID % 10;
        m->itemHeight = 20;
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        g_seen.drawn.push_back({d->itemID, d->itemState});
        // The selected state changes the fill colour, which lets a test detect hovering from a
        // single pixel.
        FillRect(d->hDC, &d->rcItem,
                 GetSysColorBrush(d->itemState & ODS_SELECTED ? COLOR_HIGHLIGHT : COLOR_MENU));
        return TRUE;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        g_seen = Seen{};
        WNDCLASSW wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = u"MenuOwner";
        ASSERT_NE(RegisterClassW(&wc), 0);
        // A popup without caption or border, so its client area starts at the window's own origin
        // and child positions simply add to (10, 20).
        owner = CreateWindowExW(0, u"MenuOwner", u"", WS_POPUP | WS_VISIBLE, 10, 20, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(owner, nullptr);
    }
    // Positions 0 to 4 hold ids 11, 12, the separator, 13 and 14. The tests rely on this order
    // when they index by position.
    HMENU Build() {
        HMENU menu = CreatePopupMenu();
        EXPECT_TRUE(AppendMenuW(menu, MF_OWNERDRAW, 11, reinterpret_cast<LPCWSTR>(ULONG_PTR{0x1234})));
        EXPECT_TRUE(AppendMenuW(menu, MF_OWNERDRAW | MF_DISABLED, 12, nullptr));
        EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 13, u"Gray"));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 14, u"Plain"));
        return menu;
    }
    HWND owner = nullptr;
};

TEST_F(Menus, ItemsReadBackAndUnknownHandlesFail) {
    HMENU menu = Build();
    EXPECT_TRUE(IsMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 11u);
    // The separator was appended with id 0 but reads back as UINT(-1), the same answer as position
    // 5, which is one past the end.
    EXPECT_EQ(GetMenuItemID(menu, 2), UINT(-1)) << "separator";
    EXPECT_EQ(GetMenuItemID(menu, 5), UINT(-1));
    // An exact comparison: the owner-draw flag given to item 12 must not show up in its state.
    EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND), UINT(MF_DISABLED));
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), UINT(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), UINT(-1));
    EXPECT_TRUE(DestroyMenu(menu));

    SetLastError(0);
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), 1401u);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 1, u"x"));
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), 1401u);
    // A live menu, so the window handle is the one bad argument in the call below.
    HMENU other = CreatePopupMenu();
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(other, 0, 0, 0, 0, reinterpret_cast<HWND>(0x99), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    DestroyMenu(other);
}

TEST_F(Menus, TheScriptSeesTheMenuPlacedAndDrawnAndTheCommandIsPostedAfterwards) {
    HMENU menu = Build();
    w32test::OpenMenu seen;
    std::vector<UINT> commandsDuringLoop;
    COLORREF hovered = 0;
    // Capturing locals by reference works because the script runs inside TrackPopupMenu, while
    // they are still in scope.
    w32test::PushUserScript([&](HWND window) {
        seen = w32test::MenuOf(window);
        EXPECT_FALSE(w32test::ChooseMenuItem(window, 12)) << "disabled";
        EXPECT_FALSE(w32test::ChooseMenuItem(window, 13)) << "grayed";
        EXPECT_FALSE(w32test::HoverMenuItem(window, 0)) << "separator";
        EXPECT_TRUE(w32test::HoverMenuItem(window, 11));
        // Read while the menu is still open; (2, 2) lies within the first item, which is 20 high.
        hovered = w32test::WindowPixel(window, 2, 2);
        EXPECT_TRUE(w32test::ChooseMenuItem(window, 11));
        // Copied after the choice but still inside the loop, to show that choosing does not call
        // the owner directly.
        commandsDuringLoop = g_seen.commands;
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_CENTERALIGN, 150, 60, 0, owner, nullptr));
    EXPECT_TRUE(commandsDuringLoop.empty());
    EXPECT_TRUE(g_seen.commands.empty()) << "posted: delivered when the queue drains";
    w32test::PumpMessages();
    EXPECT_EQ(g_seen.commands, (std::vector<UINT>{11}));

    EXPECT_EQ(seen.owner, owner);
    EXPECT_EQ(seen.x, 150);
    EXPECT_EQ(seen.y, 60);
    EXPECT_EQ(seen.flags, UINT(TPM_CENTERALIGN));
    ASSERT_EQ(seen.items.size(), 5u);
    EXPECT_EQ(seen.items[0].data, ULONG_PTR{0x1234});
    EXPECT_EQ(seen.items[0].width, 51u);
    EXPECT_EQ(seen.items[4].text, u"Plain");
    // Stacked from the top, each as wide as the widest item.
    EXPECT_EQ(seen.items[0].rect.top, 0);
    EXPECT_EQ(seen.items[1].rect.top, 20);
    EXPECT_EQ(seen.items[2].rect.top, 40);
    EXPECT_EQ(seen.items[3].rect.top, seen.items[2].rect.bottom);
    // Item 0 measured itself narrower than item 1 (51 against 52), yet its rectangle is stretched
    // to the shared width.
    EXPECT_EQ(seen.items[0].rect.right, seen.items[4].rect.right);
    EXPECT_EQ(hovered, GetSysColor(COLOR_HIGHLIGHT));
    // Owner-drawn items measured once, drawn at opening and when hovered.
    EXPECT_EQ(g_seen.measured, (std::vector<UINT>{11, 12}));
    // The string items never appear here, and hovering redraws item 11 alone.
    EXPECT_EQ(g_seen.drawn,
              (std::vector<std::pair<UINT, UINT>>{{11, 0}, {12, ODS_DISABLED}, {11, ODS_SELECTED}}));

    // Shown again: not measured again; dismissed: nothing posted.
    w32test::PushUserScript([](HWND window) { w32test::DismissMenu(window); });
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
    w32test::PumpMessages();
    EXPECT_EQ(g_seen.measured.size(), 2u);
    EXPECT_EQ(g_seen.commands.size(), 1u);
    DestroyMenu(menu);
}

TEST_F(Menus, ReturnCommandGivesTheChoiceInsteadOfPostingIt) {
    HMENU menu = Build();
    w32test::PushUserScript([](HWND window) { w32test::ChooseMenuItem(window, 14); });
    // The result is the chosen id itself, so 0 can stand for a dismissed menu as long as no
    // selectable item has id 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 14);
    w32test::PushUserScript([](HWND window) { w32test::DismissMenu(window); });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    // Without a script the menu is dismissed.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
    w32test::PumpMessages();
    EXPECT_TRUE(g_seen.commands.empty());
    EXPECT_EQ(w32test::LiveWindows(), 1) << "the menu's window is gone";
    DestroyMenu(menu);
}

TEST_F(Menus, WindowFromPointFindsTheDeepestVisibleWindow) {
    auto child = [&](HWND parent, int x, int y, DWORD style) {
        return CreateWindowExW(0, u"Button", u"", WS_CHILD | style, x, y, 40, 20, parent, nullptr, nullptr,
                               nullptr);
    };
    HWND visible = child(owner, 10, 10, WS_VISIBLE);
    HWND hidden = child(owner, 100, 10, 0);
    HWND disabled = child(owner, 10, 100, WS_VISIBLE | WS_DISABLED);
    // Screen coordinates: the owner's origin is (10, 20).
    EXPECT_EQ(WindowFromPoint(POINT{25, 35}), visible);
    // The hidden child covers x 110 to 149 and y 30 to 49 on the screen, so the point lies over it
    // but the owner is found.
    EXPECT_EQ(WindowFromPoint(POINT{115, 35}), owner) << hidden;
    EXPECT_EQ(WindowFromPoint(POINT{25, 125}), owner) << disabled;
    EXPECT_EQ(WindowFromPoint(POINT{200, 100}), owner);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
    // The last pixel inside: 10 + 300 - 1 = 309 and 20 + 200 - 1 = 219.
    EXPECT_EQ(WindowFromPoint(POINT{309, 219}), owner);
    EXPECT_EQ(WindowFromPoint(POINT{310, 220}), nullptr) << "right and bottom edges are outside";
}

} // namespace
