// The settings menu of a page on an installed printer: what it offers for
// the library as it is stored, where it opens, how its owner-drawn items are
// measured and drawn, the command the page receives, the guard against a
// click that closes the menu reopening it, and the quick recall of an entry.
#include "ui/support/sheet_context.h"
#include "ui/support/library_entries.h"

#include <w32/testing.h>

#include "platform/reslib/reslib.h"
#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "ui/library/settings_library.h"
#include "ui/library/settings_menu.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::u16string& kUserFolder = uitest::kLibraryFolder;
constexpr WORD kButton = 170;

std::vector<UINT> g_commands;

LRESULT CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    TrackSettingsButtonClick(message, lParam);
    switch (message) {
    case WM_COMMAND:
        g_commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == kMenuSaveFull) WarnLibraryFull(page);
        return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (wParam == 0 && MeasureSettingsMenuItem(page, item)) return TRUE;
        return 0;
    }
    case WM_DRAWITEM:
        if (wParam == 0 && DrawSettingsMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam))) return TRUE;
        return 0;
    default:
        return DefWindowProcW(page, message, wParam, lParam);
    }
}

std::u16string Res(UINT id) {
    return reslib::StringText(id);
}

class SettingsMenu : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        CreateDirectoryW(kUserFolder.c_str(), nullptr);
        WNDCLASSW wc{};
        wc.lpfnWndProc = PageProc;
        wc.lpszClassName = u"SettingsMenuTestPage";
        RegisterClassW(&wc);
        page = CreateWindowExW(0, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 100, 50, 400, 300, nullptr,
                               nullptr, nullptr, nullptr);
        button = CreateWindowExW(0, u"Button", u"設定の保存／呼出(&K)...", WS_CHILD | WS_VISIBLE, 20, 30, 120,
                                 20, page, reinterpret_cast<HMENU>(ULONG_PTR{kButton}), nullptr, nullptr);
        g_commands.clear();
        w32test::ClearMessageBoxes();
    }
    void TearDown() override {
        DestroyWindow(page);
        uitest::SheetContextTest::TearDown();
    }
    void SaveEntry(const std::u16string& name) { uitest::SaveLibraryEntry(context, name); }
    // Opens the menu; the script sees it open.
    int Open(std::function<void(HWND)> script) {
        w32test::PushUserScript(std::move(script));
        int shown = ShowSettingsMenu(page, context, kButton);
        w32test::PumpMessages();
        return shown;
    }
    // The texts of the items (the item data of owner-drawn items), read
    // while the menu is open.
    static std::vector<std::u16string> Texts(const w32test::OpenMenu& menu) {
        std::vector<std::u16string> texts;
        for (const auto& item : menu.items)
            texts.push_back(item.data != 0 ? reinterpret_cast<LPCWSTR>(item.data) : u"");
        return texts;
    }
    std::vector<UINT> Ids(const w32test::OpenMenu& menu) {
        std::vector<UINT> ids;
        for (const auto& item : menu.items)
            ids.push_back((item.flags & MF_SEPARATOR) ? 0 : item.id);
        return ids;
    }

    HWND page = nullptr;
    HWND button = nullptr;
};

TEST_F(SettingsMenu, AnEmptyLibraryOffersTheCommandsAndItsCount) {
    w32test::OpenMenu seen;
    std::vector<std::u16string> texts;
    EXPECT_EQ(Open([&](HWND menu) {
                  seen = w32test::MenuOf(menu);
                  texts = Texts(seen);
                  w32test::DismissMenu(menu);
              }),
              1);
    EXPECT_EQ(Ids(seen), (std::vector<UINT>{2580, 2582, 2583, 2584, 0, 2581, 0, 2585}));
    // Centred below the button: its screen rectangle is (120, 80)-(240, 100).
    EXPECT_EQ(seen.flags, UINT(TPM_CENTERALIGN));
    EXPECT_EQ(seen.x, 180);
    EXPECT_EQ(seen.y, 102);
    EXPECT_EQ(seen.owner, page);
    ASSERT_EQ(seen.items.size(), 8u);
    EXPECT_EQ(seen.items[0].flags, UINT(MF_OWNERDRAW | MF_DISABLED));
    EXPECT_EQ(seen.items[1].flags, UINT(MF_OWNERDRAW));
    EXPECT_EQ(seen.items[4].flags, UINT(MF_SEPARATOR | MF_DISABLED));
    EXPECT_EQ(texts[5], Res(26303) + u"  [0/25]");
    EXPECT_EQ(texts[1], Res(26301));
    EXPECT_EQ(texts[3], Res(21105));
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 7u}) {
        EXPECT_EQ(seen.items[i].height, 20u) << i;
        EXPECT_GT(seen.items[i].width, 24u) << i;
    }
    EXPECT_TRUE(g_commands.empty()) << "a dismissed menu sends nothing";
}

TEST_F(SettingsMenu, EntriesAreListedByKindAndAChosenCommandReachesThePage) {
    uitest::WriteStandardFile(context, u"V586QB30");
    uitest::WriteStandardFile(context, u"V586QB31");
    SaveEntry(u"Weekly");
    w32test::OpenMenu seen;
    std::vector<std::u16string> texts;
    Open([&](HWND menu) {
        seen = w32test::MenuOf(menu);
        texts = Texts(seen);
        EXPECT_FALSE(w32test::ChooseMenuItem(menu, kMenuTitle)) << "labels cannot be chosen";
        EXPECT_TRUE(w32test::ChooseMenuItem(menu, kMenuRecall));
    });
    EXPECT_EQ(Ids(seen), (std::vector<UINT>{2580, 2582, 2583, 2584, 0, 2581, 2600, 2601, 2627, 0, 2585}));
    EXPECT_EQ(texts[8], u"Weekly");
    EXPECT_EQ(texts[5], Res(26303) + u"  [3/25]");
    EXPECT_EQ(g_commands, (std::vector<UINT>{kMenuRecall}));
}

TEST_F(SettingsMenu, ItemsAreDrawnWithTheirPicturesAndTheSelectionColours) {
    SaveEntry(u"Weekly");
    COLORREF plain = 0, selected = 0, picture = 0, entryPicture = 0;
    Open([&](HWND menu) {
        const w32test::OpenMenu seen = w32test::MenuOf(menu);
        const RECT recall = seen.items[2].rect;
        const RECT entry = seen.items[6].rect;
        plain = w32test::WindowPixel(menu, recall.right - 2, recall.top + 1);
        // The picture sits 4 pixels in, centred; its frame is black, its
        // inside the picture's colour after the mask.
        const int centre = (recall.top + recall.bottom) / 2;
        picture = w32test::WindowPixel(menu, recall.left + 4 + 16, centre);
        entryPicture = w32test::WindowPixel(menu, entry.left + 4 + 16, (entry.top + entry.bottom) / 2);
        w32test::HoverMenuItem(menu, kMenuRecall);
        selected = w32test::WindowPixel(menu, recall.right - 2, recall.top + 1);
        w32test::DismissMenu(menu);
    });
    const COLORREF menuColour = GetSysColor(COLOR_MENU);
    EXPECT_EQ(plain, menuColour);
    EXPECT_EQ(selected, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(picture, (menuColour & reslib::BitmapColor(12203)) ^ reslib::BitmapColor(12202));
    EXPECT_EQ(entryPicture, (menuColour & reslib::BitmapColor(12223)) ^ reslib::BitmapColor(12222));

    // Only this menu's items are measured and drawn.
    MEASUREITEMSTRUCT other{ODT_MENU, 0, 2599, 7, 9, 0};
    EXPECT_EQ(MeasureSettingsMenuItem(page, &other), 0);
    EXPECT_EQ(other.itemWidth, 7u);
    EXPECT_EQ(other.itemHeight, 9u);
    DRAWITEMSTRUCT draw{};
    draw.itemID = 2650;
    EXPECT_EQ(DrawSettingsMenuItem(&draw), 0);
    EXPECT_EQ(DrawSettingsMenuItem(nullptr), 0);
}

// One stored set and 24 copies of its file under other names: SetA to SetY.
void FillLibrary(UI_CONTEXT* context) {
    uitest::SaveLibraryEntry(context, u"SetA");
    SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
    ASSERT_NE(library, nullptr);
    for (int i = 1; i < kLibraryMaxEntries; ++i) {
        const std::u16string name = u"Set" + std::u16string(1, char16_t(u'A' + i));
        const std::u16string path = kUserFolder + u"\\" + name + u".vsf";
        ASSERT_TRUE(CopyFileW((kUserFolder + u"\\SetA.vsf").c_str(), path.c_str(), FALSE));
        ASSERT_TRUE(WritePrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name",
                                               (u"*" + name + u"*").c_str(), path.c_str()));
        ASSERT_EQ(ImportLibraryFile(library, kUserFolder.c_str(), name.c_str(), u"vsf"), 1);
    }
    ASSERT_EQ(SaveSettingsLibrary(library), 1);
    CloseSettingsLibrary(library);
}

// A file that cannot be read keeps its place in the index, so the library
// is still full with one entry fewer listed.
TEST_F(SettingsMenu, ARecordOfAnUnreadableFileTakesItsPlace) {
    FillLibrary(context);
    const std::u16string damaged = kUserFolder + u"\\SetB.vsf";
    ASSERT_TRUE(
        WritePrivateProfileStringW(u"QR_SETTING LIBRARY DRIVERINFO", u"manufacture", u"", damaged.c_str()));
    w32test::OpenMenu seen;
    Open([&](HWND menu) {
        seen = w32test::MenuOf(menu);
        w32test::ChooseMenuItem(menu, kMenuSaveFull);
    });
    ASSERT_GE(seen.items.size(), 2u);
    EXPECT_EQ(seen.items[1].id, UINT(kMenuSaveFull));
    ASSERT_EQ(w32test::MessageBoxes().size(), 2u);
    EXPECT_NE(w32test::MessageBoxes()[0].text.find(damaged), std::u16string::npos);
    EXPECT_EQ(w32test::MessageBoxes()[1].text, u"#21010[25]");
}

TEST_F(SettingsMenu, AFullLibraryOffersSaveOnlyAsAWarning) {
    FillLibrary(context);

    w32test::OpenMenu seen;
    std::vector<std::u16string> texts;
    Open([&](HWND menu) {
        seen = w32test::MenuOf(menu);
        texts = Texts(seen);
        w32test::ChooseMenuItem(menu, kMenuSaveFull);
    });
    ASSERT_EQ(seen.items.size(), 33u);
    EXPECT_EQ(seen.items[1].id, UINT(kMenuSaveFull));
    EXPECT_EQ(seen.items[30].id, UINT(kMenuUserEntry + 24));
    EXPECT_EQ(texts[5], Res(26303) + u"  [25/25]");
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#21010[25]");
    EXPECT_EQ(w32test::MessageBoxes()[0].caption, Res(21103));
    EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_ICONWARNING));
}

TEST_F(SettingsMenu, AClickOnTheButtonThatClosesTheMenuDoesNotReopenIt) {
    // Closed by a click on its own button: the button's click that follows
    // finds the menu just closed.
    Open([&](HWND menu) { w32test::DismissMenuByClickOn(menu, button); });
    SendMessageW(page, WM_MOUSEACTIVATE, WPARAM(page), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(ShowSettingsMenu(page, context, kButton), 0);
    EXPECT_EQ(w32test::PendingUserScripts(), 0);
    // The next click opens it again.
    EXPECT_EQ(Open([](HWND menu) { w32test::DismissMenu(menu); }), 1);

    // Closed elsewhere, or followed by anything but a left click: it opens.
    Open([&](HWND menu) { w32test::DismissMenuByClickOn(menu, page); });
    SendMessageW(page, WM_MOUSEACTIVATE, WPARAM(page), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(Open([](HWND menu) { w32test::DismissMenu(menu); }), 1);
    Open([&](HWND menu) { w32test::DismissMenuByClickOn(menu, button); });
    SendMessageW(page, WM_MOUSEACTIVATE, WPARAM(page), MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
    EXPECT_EQ(Open([](HWND menu) { w32test::DismissMenu(menu); }), 1);
}

// Two sheets of one application, each on its own thread, taking turns: the
// menu of one closing over its own button guards that sheet's next click
// only.
TEST_F(SettingsMenu, AMenuClosedOverItsButtonGuardsOnlyItsOwnSheet) {
    std::mutex lock;
    std::condition_variable changed;
    int turn = 0; // 0 the other sheet, 1 this one, 2 the other sheet again
    auto await = [&](int mine) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return turn == mine; });
    };
    auto hand = [&](int next) {
        std::lock_guard<std::mutex> hold(lock);
        turn = next;
        changed.notify_all();
    };

    int otherShown = -1;
    std::thread other([&] {
        LoadResLibrary(); // the pages' use, given back by DestroyUiContext
        UI_CONTEXT* otherContext = nullptr;
        const bool made = CreateUiContext(lib, &otherContext, &devmode, nullptr, printer) == 1;
        HWND otherPage = CreateWindowExW(0, u"SettingsMenuTestPage", u"", WS_POPUP | WS_VISIBLE, 100, 400,
                                         400, 300, nullptr, nullptr, nullptr, nullptr);
        CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 20, 30, 120, 20, otherPage,
                        reinterpret_cast<HMENU>(ULONG_PTR{kButton}), nullptr, nullptr);
        hand(1);
        await(2);
        // A person clicks this sheet's settings button: its menu opens.
        SendMessageW(otherPage, WM_MOUSEACTIVATE, WPARAM(otherPage), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        if (made) {
            otherContext->bMayEdit = 1;
            w32test::PushUserScript([](HWND menu) { w32test::DismissMenu(menu); });
            otherShown = ShowSettingsMenu(otherPage, otherContext, kButton);
        }
        DestroyWindow(otherPage);
        if (made) DestroyUiContext(&otherContext);
    });
    await(1);
    // This sheet's menu closes with a click on its own button.
    Open([&](HWND menu) { w32test::DismissMenuByClickOn(menu, button); });
    hand(2);
    other.join();
    EXPECT_EQ(otherShown, 1);
    // The click that closed it does not reopen it.
    SendMessageW(page, WM_MOUSEACTIVATE, WPARAM(page), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(ShowSettingsMenu(page, context, kButton), 0);
    EXPECT_EQ(w32test::PendingUserScripts(), 0);
}

TEST_F(SettingsMenu, QuickRecallCopiesWhatTheRecallDetailsSelect) {
    // The stored set: stapled, duplex, landscape, 5 copies.
    const SHORT staple = context->Staple_Check.current, duplex = context->Duplex_Check.current;
    const SHORT orientation = context->lpOrientation->current, copies = context->Copies.current;
    context->Staple_Check.current = 1;
    context->Duplex_Check.current = 1;
    context->lpOrientation->current = 2;
    context->Copies.current = 5;
    SaveEntry(u"Booklet");
    struct Case {
        SHORT paperChoice; // 2542: document size, orientation and copies
        SHORT orientation, copies;
    };
    for (const Case c : {Case{0, orientation, copies}, Case{1, 2, 5}}) {
        context->Staple_Check.current = staple;
        context->Duplex_Check.current = duplex;
        context->lpOrientation->current = orientation;
        context->Copies.current = copies;
        context->Param177_Check.current = c.paperChoice;
        context->UpdateMask[kMaskFormPage] = 0;
        EXPECT_EQ(RecallEntryFromMenu(page, context, kMenuUserEntry), 1);
        EXPECT_EQ(context->Staple_Check.current, 1) << "the print settings always";
        EXPECT_EQ(context->Duplex_Check.current, 1);
        EXPECT_EQ(context->lpOrientation->current, c.orientation) << c.paperChoice;
        EXPECT_EQ(context->Copies.current, c.copies) << c.paperChoice;
        EXPECT_EQ(context->UpdateMask[kMaskFormPage] & 0x80, 0x80u);
    }
    // No entry behind the command: nothing applied.
    EXPECT_EQ(RecallEntryFromMenu(page, context, kMenuUserEntry + 5), 0);
    EXPECT_EQ(RecallEntryFromMenu(page, context, kMenuRecall), 0);
}

TEST_F(SettingsMenu, CommandIdRanges) {
    struct Case {
        UINT id;
        int recent, any;
    };
    const Case cases[] = {{2579, 0, 0}, {2580, 0, 1}, {2587, 0, 1}, {2588, 0, 0},          {2599, 0, 0},
                          {2600, 1, 1}, {2649, 1, 1}, {2650, 0, 0}, {0x10000 + 2600, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsRecentEntryMenuId(c.id), c.recent) << c.id;
        EXPECT_EQ(IsSettingsMenuId(c.id), c.any) << c.id;
    }
}

} // namespace
