// Menus, the clipboard, the keyboard with message-filter hooks and the
// dialog manager's keys, the input context, and the tree and list views'
// keys, right clicks and header clicks.
#include <w32/comctl_views.h>
#include <w32/kernel.h>
#include <w32/module.h>
#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/menu_more.h>
#include <w32/testing/input.h>
#include <w32/testing/menu.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/support/parent_window.h"

namespace {

// What the parent heard: WM_COMMAND ids and WM_NOTIFY codes, in order.
std::vector<std::pair<UINT, int>> g_heard;

// Keeps the low word of a command, so the notification code in the high word is dropped, and
// stores notify codes as int, which is why the tests cast constants such as TVN_KEYDOWN before
// comparing. Recording does not consume a message: DefWindowProcW still gets it and supplies the
// result.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) g_heard.push_back({WM_COMMAND, LOWORD(wParam)});
    if (msg == WM_NOTIFY) g_heard.push_back({WM_NOTIFY, int(reinterpret_cast<NMHDR*>(lParam)->code)});
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

const W32_MENU_ITEM kInner[] = {{21, u"Inner", 0, nullptr, 0}};
// The tests address these entries by position, 0 to 3, so their order matters. The entry with id 0
// and no text loads as a separator, and item 12 starts grayed so that enabling it has an earlier
// state to report.
const W32_MENU_ITEM kPopup[] = {
    {11, u"One", 0, nullptr, 0},
    {12, u"Two", MF_GRAYED, nullptr, 0},
    {0, nullptr, 0, nullptr, 0},
    {0, u"Sub", MF_POPUP, kInner, 1},
};
// The 4 is the length of kPopup, written by hand; an entry added there needs it raised too.
const W32_MENU_ITEM kBar[] = {{0, u"File", MF_POPUP, kPopup, 4}};
const W32_MENU_TEMPLATE kMenu = {kBar, 1};

// The order here is the tab order. OK comes after the hidden edit, which makes it the first
// visible tab stop, and BS_DEFPUSHBUTTON makes it the button that Return presses.
const W32_DIALOG_ITEM kDialogItems[] = {
    // Without WS_VISIBLE: created hidden, and no first tab stop.
    {102, WC_EDITW, nullptr, WS_TABSTOP, 10, 44, 90, 12},
    {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 10, 40, 14},
    {IDCANCEL, WC_BUTTONW, u"Cancel", WS_VISIBLE | WS_TABSTOP, 60, 10, 40, 14},
    {100, WC_EDITW, nullptr, WS_VISIBLE | WS_TABSTOP, 10, 30, 90, 12},
};
const W32_DIALOG_TEMPLATE kDialog = {WS_POPUP | WS_CAPTION, u"Keys", u"MS Shell Dlg", 8, 0, 0, 120, 60,
                                     kDialogItems,          4};
// The tests load these by number through MAKEINTRESOURCEW. Number 799 has to stay unused, since
// the menu test expects loading it to fail.
const W32_RESOURCE_ITEM kItems[] = {{RT_MENU, 700, &kMenu, 0}, {RT_DIALOG, 701, &kDialog, 0}};
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr, 0, nullptr, 0,
                                   nullptr, 0, kItems,  2, nullptr, nullptr};
// Runs during static initialization, before any test. SetUp asserts the result, so a failed
// registration stops the test there and not later at a null menu or dialog.
const bool g_registered = W32RegisterModuleResources(&kTable, &kTable);

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(g_registered);
        // Has to come before the parent window is made: a new machine forgets the window classes
        // registered on the old one.
        w32test::StartMachine();
        g_heard.clear();
        parent_ = platformtest::MakeParentWindow(u"InputParent", ParentProc, 400, 300);
        ASSERT_NE(parent_, nullptr);
    }
    // For a WS_CHILD window the menu argument of CreateWindowExW carries the control id, hence the
    // cast of id to HMENU.
    HWND Child(LPCWSTR cls, DWORD style, int id) {
        return CreateWindowExW(0, cls, u"", style | WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, parent_,
                               reinterpret_cast<HMENU>(ULONG_PTR(id)), nullptr, nullptr);
    }
    HWND parent_ = nullptr;
};

// The steps build on each other: item 21 is grayed and item 11 becomes a popup early on, and the
// tracking loop below relies on both.
TEST_F(Input, MenuResourcesWithPopupsAreEditedAndChosenFrom) {
    HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(700));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(799)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
    HMENU popup = GetSubMenu(bar, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetSubMenu(popup, 0), nullptr) << "a command item";
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    EXPECT_EQ(GetMenuItemID(popup, 0), 11u);
    EXPECT_EQ(GetMenuState(popup, 2, MF_BYPOSITION), UINT(MF_SEPARATOR));
    HMENU inner = GetSubMenu(popup, 3);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(GetMenuItemID(inner, 0), 21u);
    // By command the popups are searched too.
    WCHAR text[32] = {};
    EXPECT_EQ(GetMenuStringW(bar, 21, text, 32, MF_BYCOMMAND), 5);
    EXPECT_EQ(std::u16string(text), u"Inner");
    // EnableMenuItem returns the state before the call. Item 12 was grayed by the template; item
    // 21 was enabled, so it gives 0 and is left grayed. An unknown id gives -1, which keeps it
    // apart from an enabled item's 0.
    EXPECT_EQ(EnableMenuItem(bar, 12, MF_BYCOMMAND | MF_ENABLED), DWORD(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(bar, 21, MF_BYCOMMAND | MF_GRAYED), 0u);
    EXPECT_EQ(GetMenuState(inner, 21, MF_BYCOMMAND), UINT(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(popup, 99, MF_BYCOMMAND), DWORD(-1));
    // An item turned into a popup keeps its text and owns the new menu.
    HMENU more = CreatePopupMenu();
    AppendMenuW(more, MF_STRING, 31, u"Thirty-one");
    // The text is read out first because ModifyMenuW sets the item's text from its last argument;
    // "One" survives since it is handed back.
    GetMenuStringW(popup, 11, text, 32, MF_BYCOMMAND);
    // With MF_POPUP the id argument carries the handle of the submenu. Command 11 is gone
    // afterwards, so the checks that follow find the item by position 0.
    ASSERT_TRUE(ModifyMenuW(popup, 11, MF_BYCOMMAND | MF_POPUP, UINT_PTR(more), text));
    EXPECT_EQ(GetSubMenu(popup, 0), more);
    GetMenuStringW(popup, 0, text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), u"One");

    struct Case {
        const char* what;
        UINT id;
        bool chosen;
    } cases[] = {
        {"an item of a popup item", 31, true},
        {"a grayed item", 21, false},
        {"a popup item itself", 0, false},
    };
    for (const Case& c : cases) {
        g_heard.clear();
        // An id of 0 in the table stands for the popup item itself, which goes by its submenu's
        // handle, the value ModifyMenuW was given.
        const UINT id = c.id ? c.id : UINT(reinterpret_cast<ULONG_PTR>(more));
        // Queued before TrackPopupMenu, which does not return until the menu is closed. A refused
        // choice leaves the menu open, so the script must dismiss it. The captures by reference
        // hold because the script runs within this iteration.
        w32test::PushUserScript([&](HWND m) {
            EXPECT_EQ(w32test::MenuOf(m).menu, popup);
            EXPECT_EQ(w32test::ChooseMenuItem(m, id), c.chosen) << c.what;
            if (!c.chosen) w32test::DismissMenu(m);
        });
        TrackPopupMenu(popup, TPM_RIGHTBUTTON, 40, 50, 0, parent_, nullptr);
        // The chosen command is posted to the owner, not sent, so g_heard is counted after the
        // queue has been pumped.
        w32test::PumpMessages();
        EXPECT_EQ(g_heard.size(), c.chosen ? 1u : 0u) << c.what;
    }
    // A window's menu bar.
    EXPECT_EQ(GetMenu(parent_), nullptr);
    EXPECT_TRUE(SetMenu(parent_, bar));
    EXPECT_EQ(GetMenu(parent_), bar);
    // Destruction goes down the tree: bar takes popup, and popup takes inner and more, the latter
    // owned since ModifyMenuW attached it. A count of -1 marks a dead handle, where an empty menu
    // would give 0.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_EQ(GetMenuItemCount(more), -1) << "destroyed with the menu that holds it";
    EXPECT_EQ(GetMenuItemCount(inner), -1);
    // A window destroys its menu bar as it goes.
    HWND owner =
        CreateWindowExW(0, u"InputParent", u"owner", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HMENU owned = CreateMenu();
    ASSERT_TRUE(SetMenu(owner, owned));
    EXPECT_TRUE(DestroyWindow(owner));
    EXPECT_FALSE(IsMenu(owned));
    EXPECT_EQ(GetMenu(owner), nullptr);
}

TEST_F(Input, TheClipboardOwnsWhatItIsGiven) {
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    // Six bytes for five letters: the copy leaves the last byte at the zero from GMEM_ZEROINIT,
    // and that terminator is what lets the block be compared as a string later.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 6);
    std::memcpy(GlobalLock(mem), "hello", 5);
    GlobalUnlock(mem);
    ASSERT_TRUE(OpenClipboard(parent_));
    EXPECT_FALSE(OpenClipboard(parent_)) << "open already";
    EXPECT_TRUE(EmptyClipboard());
    // From here the clipboard owns the block, so the test does not free it. The second
    // EmptyClipboard below lets it go, and mem must not be used after that.
    EXPECT_EQ(SetClipboardData(CF_TEXT, mem), mem);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE got = GetClipboardData(CF_TEXT);
    ASSERT_EQ(got, mem);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "hello");
    GlobalUnlock(got);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    CloseClipboard();
    EXPECT_FALSE(CloseClipboard());
}

// A message-filter hook that takes F2 and records the keys it sees with Ctrl.
std::vector<std::pair<UINT, bool>> g_filtered;
// Global because a hook procedure gets no pointer of its caller's, and FilterProc needs the handle
// to pass messages on.
HHOOK g_hook = nullptr;
LRESULT CALLBACK FilterProc(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code == MSGF_DIALOGBOX) {
        // Recorded before the decision below, so a key the hook takes is listed too. The high bit
        // of GetKeyState means the key is down; the low bit is the toggle state and is masked off.
        g_filtered.push_back({UINT(msg->wParam), (GetKeyState(VK_CONTROL) & 0x8000) != 0});
        // A nonzero result tells the dialog loop that the message is dealt with, so the key goes
        // no further.
        if (msg->wParam == VK_F1 + 1) return 1;
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// The id given to EndDialog becomes the result of DialogBoxParamW, which is how the tests tell OK
// from Cancel. Returning TRUE for WM_INITDIALOG leaves the initial focus to the dialog manager.
INT_PTR CALLBACK KeysDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        g_heard.push_back({WM_COMMAND, LOWORD(wParam)});
        EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

TEST_F(Input, KeysPassTheFilterHooksThenTheDialogManager) {
    g_filtered.clear();
    g_hook = SetWindowsHookExW(WH_MSGFILTER, FilterProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    // Queued first, since DialogBoxParamW blocks until the dialog ends. Escape must come last
    // because it closes the dialog that owns the edit.
    w32test::PushUserScript([](HWND d) {
        HWND edit = GetDlgItem(d, 100);
        w32test::PressKey(edit, 'S', w32test::kCtrl);
        w32test::PressKey(edit, VK_F1 + 1); // taken by the hook
        EXPECT_EQ(GetKeyState(VK_CONTROL), 0) << "released after the key";
        w32test::PressKey(edit, VK_ESCAPE); // the dialog's Cancel
    });
    EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(701), nullptr, KeysDialogProc, 0),
              IDCANCEL);
    EXPECT_EQ(g_filtered,
              (std::vector<std::pair<UINT, bool>>{{'S', true}, {VK_F1 + 1, false}, {VK_ESCAPE, false}}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
    EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
    // Return presses OK; outside a dialog no filter is asked.
    g_filtered.clear();
    // The hook has been removed by now, so g_filtered stays empty although this key is pressed in
    // a dialog as well. The edit has the key, yet the default button answers it.
    w32test::PushUserScript([](HWND d) { w32test::PressKey(GetDlgItem(d, 100), VK_RETURN); });
    EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(701), nullptr, KeysDialogProc, 0),
              IDOK);
    EXPECT_TRUE(g_filtered.empty());
}

TEST_F(Input, TemplateItemsKeepTheirOwnVisibility) {
    w32test::PushUserScript([](HWND d) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 102)));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 100)));
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDOK)) << "the first tab stop that shows";
        w32test::PressKey(GetDlgItem(d, 100), VK_ESCAPE);
    });
    EXPECT_EQ(DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(701), nullptr, KeysDialogProc, 0),
              IDCANCEL);
}

TEST_F(Input, TheInputContextCanBeDetached) {
    HWND edit = Child(WC_EDITW, 0, 5);
    HIMC context = ImmGetContext(edit);
    EXPECT_NE(context, nullptr);
    // ImmAssociateContext returns the context it replaces: first the original one, then null when
    // that is put back.
    EXPECT_EQ(ImmAssociateContext(edit, nullptr), context);
    EXPECT_EQ(ImmGetContext(edit), nullptr);
    EXPECT_EQ(ImmAssociateContext(edit, context), nullptr);
    EXPECT_EQ(ImmGetContext(edit), context);
}

TEST_F(Input, TreeKeysNotifyFirstThenMoveTheCaret) {
    HWND tree = Child(WC_TREEVIEWW, TVS_HASBUTTONS, 7);
    std::vector<HTREEITEM> items;
    for (const char16_t* t : {u"a", u"b", u"c"}) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<LPWSTR>(t);
        items.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&ins))));
    }
    auto caret = [&] {
        return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    };
    // Selecting may notify the parent too, so g_heard is cleared after this and its front entry
    // belongs to the key press.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(items[0]));
    g_heard.clear();
    w32test::PressKey(tree, VK_DOWN);
    EXPECT_EQ(caret(), items[1]);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front().second, int(TVN_KEYDOWN)) << "the parent hears the key before the move";
    w32test::PressKey(tree, VK_END);
    EXPECT_EQ(caret(), items[2]);
    // The caret is already on the last item, so Down neither wraps nor clears it.
    w32test::PressKey(tree, VK_DOWN);
    EXPECT_EQ(caret(), items[2]);
    w32test::PressKey(tree, VK_HOME);
    EXPECT_EQ(caret(), items[0]);
    // A right click tells the parent and leaves the selection.
    g_heard.clear();
    w32test::RightClickTreeItem(tree, items[2]);
    // Comparing the whole list also proves that no selection notice was sent.
    EXPECT_EQ(g_heard, (std::vector<std::pair<UINT, int>>{{WM_NOTIFY, int(NM_RCLICK)}}));
    EXPECT_EQ(caret(), items[0]);
    POINT cursor{};
    GetCursorPos(&cursor);
    // GetCursorPos answers in screen coordinates, while TVM_HITTEST takes the tree's client
    // coordinates.
    ScreenToClient(tree, &cursor);
    TVHITTESTINFO hit{};
    hit.pt = cursor;
    SendMessageW(tree, TVM_HITTEST, 0, LPARAM(&hit));
    EXPECT_EQ(hit.hItem, items[2]) << "the cursor is on the item";
}

TEST_F(Input, ListKeysRightClicksAndHeaderClicks) {
    HWND list = Child(WC_LISTVIEWW, LVS_REPORT, 8);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.cx = 50;
    col.pszText = const_cast<LPWSTR>(u"A");
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&col));
    for (int i = 0; i < 3; ++i) {
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = const_cast<LPWSTR>(u"row");
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
    }
    g_heard.clear();
    w32test::PressKey(list, VK_APPS);
    EXPECT_EQ(g_heard, (std::vector<std::pair<UINT, int>>{{WM_NOTIFY, int(LVN_KEYDOWN)}}));
    w32test::ClickListRow(list, 0);
    // The last argument adds row 2 to the selection and keeps row 0, giving the count of 2 checked
    // below.
    w32test::ClickListRow(list, 2, true);
    g_heard.clear();
    // A selected row keeps the selection; another becomes the only one.
    w32test::RightClickListRow(list, 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    EXPECT_EQ(g_heard.back().second, int(NM_RCLICK));
    w32test::RightClickListRow(list, 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    // The count alone would not say which row is left; the selection mark shows that it is row 1.
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 1);
    g_heard.clear();
    w32test::ClickListColumn(list, 0);
    std::vector<int> codes;
    for (const auto& h : g_heard)
        if (h.first == WM_NOTIFY) codes.push_back(h.second);
    // The header's own click notice reaches the parent before the list's column notice, and the
    // order is part of the check.
    EXPECT_EQ(codes, (std::vector<int>{int(HDN_ITEMCLICKW), int(LVN_COLUMNCLICK)}));
}

} // namespace
