// The pages in the document sheet of the built library: the Watermark and
// Image pages found among the sheet's pages, changed as a person would and
// written into the DEVMODE the sheet hands back; what each page shows.
#include "ui/support/dialog_items.h"
#include "ui/support/library_entries.h"
#include "ui/support/ui_fixture.h"

#include "ui/library/settings_menu.h"

#include <w32/testing.h>

#include <functional>
#include <string>
#include <vector>

namespace uitest {
namespace {

class PagesInSheet : public UiLibraryTest {};

TEST_F(PagesInSheet, WatermarkAndImageSettingsReachTheDevmode) {
    bool found = false;
    w32test::PushUserScript([&](HWND sheet) {
        w32test::SelectSheetPage(sheet, 3);
        HWND watermark = w32test::SheetPage(sheet, 3);
        ASSERT_NE(watermark, nullptr);
        found = GetDlgItem(watermark, 502) != nullptr;
        if (IsDlgButtonChecked(watermark, 501) != BST_CHECKED) w32test::ClickItem(watermark, 501);
        w32test::SelectItem(GetDlgItem(watermark, 502), 2);
        w32test::ClickItem(watermark, 505);

        w32test::SelectSheetPage(sheet, 4);
        HWND image = w32test::SheetPage(sheet, 4);
        ASSERT_NE(image, nullptr);
        w32test::ClickItem(image, 611); // vector graphics: the density counts
        w32test::DragTrackbar(GetDlgItem(image, 608), 2);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    alignas(8) DRV_DEVMODE dm{};
    ASSERT_EQ(
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDOK);
    EXPECT_TRUE(found) << "the page has its template's controls";
    EXPECT_EQ(dm.Watermark_Use, 1);
    EXPECT_EQ(dm.bWatermarkIndex, 2);
    EXPECT_EQ(dm.lpWatermarkOrder, 2);
    EXPECT_EQ(dm.Intensity, 2);
}

// The pages show what their templates show: the picture anchors stay hidden
// (the pages draw beside them), the controls a person uses are visible, and
// so is each page's one-unit button that shows the creation-time notice
// when it is drawn.
TEST_F(PagesInSheet, TemplatesKeepTheirHiddenAnchors) {
    struct Case {
        int page;
        std::vector<int> hidden;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {0, {108, 146, 147, 158, 2362}, {106, 111, 103, 170, 154}},
        {1, {204, 208}, {201, 210, 256}},
        {2, {2366, 2367, 2368}, {401, 410, 412, 416, 415}},
        {3, {2369, 507}, {501, 502, 512}},
        {4, {601}, {602, 608, 648}},
    };
    w32test::PushUserScript([&](HWND sheet) {
        for (const Case& c : cases) {
            w32test::SelectSheetPage(sheet, c.page);
            HWND page = w32test::SheetPage(sheet, c.page);
            ASSERT_NE(page, nullptr);
            for (int id : c.hidden) {
                ASSERT_NE(GetDlgItem(page, id), nullptr) << id;
                EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, id))) << "page " << c.page << " control " << id;
            }
            for (int id : c.shown)
                EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, id))) << "page " << c.page << " control " << id;
        }
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    alignas(8) DRV_DEVMODE dm{};
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDCANCEL);
}

// What a page shows of its controls: for each, whether it is enabled and
// checked, and a combo box's items with the one selected.
std::vector<std::u16string> Showing(HWND page) {
    std::vector<std::u16string> lines;
    constexpr int kLastControl = 3000;
    for (int id = 1; id <= kLastControl; ++id) {
        HWND item = GetDlgItem(page, id);
        if (item == nullptr) continue;
        WCHAR kind[32] = {};
        GetClassNameW(item, kind, 32);
        const std::string number = std::to_string(id);
        std::u16string line(number.begin(), number.end());
        line += IsWindowEnabled(item) ? u" on" : u" off";
        if (std::u16string(kind) == WC_BUTTONW && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED)
            line += u" checked";
        if (std::u16string(kind) == WC_COMBOBOXW) {
            for (const std::u16string& text : ComboItems(page, id))
                line += u" " + text;
            line += u" /" + std::u16string(1, char16_t(u'0' + SendMessageW(item, CB_GETCURSEL, 0, 0)));
        }
        lines.push_back(line);
    }
    return lines;
}

// Apply with fax chosen and no destination turns the job to print with a
// notice. The page on screen then shows print as it does when it is shown
// afresh (the Setup page's finishing, trays and print sizes; the Cover,
// Form and Image pages alike), and so does the Fax page, on screen or not:
// Printer checked, the fax-only controls off.
TEST_F(PagesInSheet, AfterApplySettlesAFaxToPrintThePagesShowPrint) {
    InstallFaxUnit();
    constexpr int kFaxPage = 6;
    for (int shown : {0, 1, 2, 4, kFaxPage}) {
        SCOPED_TRACE(shown);
        w32test::PushUserScript([shown](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND fax = w32test::SheetPage(sheet, kFaxPage);
            w32test::ClickItem(fax, 902);
            w32test::SelectSheetPage(sheet, shown);
            HWND page = w32test::SheetPage(sheet, shown);
            const std::vector<std::u16string> faxLook = Showing(page);
            w32test::ClearMessageBoxes();
            w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
            EXPECT_FALSE(w32test::MessageBoxes().empty()) << "the notice of the switch to print";
            const std::vector<std::u16string> afterApply = Showing(page);
            EXPECT_EQ(IsDlgButtonChecked(fax, 903), UINT(BST_CHECKED));
            EXPECT_EQ(IsDlgButtonChecked(fax, 902), UINT(BST_UNCHECKED));
            for (int id : {906, 907, 909, 914, 916, 917, 918, 921, 923})
                EXPECT_FALSE(Enabled(fax, id)) << "fax-only control " << id;

            // Shown afresh: to another page and back.
            w32test::SelectSheetPage(sheet, shown == 3 ? 5 : 3);
            w32test::SelectSheetPage(sheet, shown);
            EXPECT_EQ(afterApply, Showing(page));
            if (shown != kFaxPage) {
                EXPECT_NE(faxLook, afterApply) << "the fax look is gone";
            }
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        alignas(8) DRV_DEVMODE dm{};
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
    }
}

// The same after a dialog of the Setup page's settings menu opened and
// closed (it took the focus from the sheet, which is then no longer the
// active window): Save as with a name, and Recall, Organise, Recall details
// and the full library's warning, each closed as it comes. Apply's switch
// to print shows on the Setup page and the Fax page as when they are shown
// afresh.
TEST_F(PagesInSheet, AfterASettingsMenuDialogApplySettlesAFaxToPrintOnThePages) {
    InstallFaxUnit();
    CreateDirectoryW(kLibraryFolder.c_str(), nullptr);
    constexpr int kFaxPage = 6;
    struct Case {
        WORD command;
        std::function<void(HWND)> dialog; // null: the dialog is closed as cancelled
    };
    const Case cases[] = {
        {kMenuSave,
         [](HWND dialog) {
             w32test::TypeText(GetDlgItem(dialog, 2505), u"Settled");
             w32test::ClickItem(dialog, IDOK);
         }},
        {kMenuRecall, nullptr},
        {kMenuOrganize, nullptr},
        {kMenuRecallDetails, nullptr},
        {kMenuSaveFull, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        w32test::PushUserScript([&c](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND fax = w32test::SheetPage(sheet, kFaxPage);
            w32test::ClickItem(fax, 902);
            w32test::SelectSheetPage(sheet, 0);
            HWND setup = w32test::SheetPage(sheet, 0);
            const std::vector<std::u16string> faxLook = Showing(setup);
            if (c.dialog) w32test::PushUserScript(c.dialog);
            SendMessageW(setup, WM_COMMAND, WPARAM(c.command), 0);
            EXPECT_EQ(w32test::PendingUserScripts(), 0) << "the dialog opened";
            w32test::ClearMessageBoxes();
            w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
            EXPECT_FALSE(w32test::MessageBoxes().empty()) << "the notice of the switch to print";
            const std::vector<std::u16string> afterApply = Showing(setup);
            EXPECT_EQ(IsDlgButtonChecked(fax, 903), UINT(BST_CHECKED));
            EXPECT_EQ(IsDlgButtonChecked(fax, 902), UINT(BST_UNCHECKED));
            w32test::SelectSheetPage(sheet, 3);
            w32test::SelectSheetPage(sheet, 0);
            EXPECT_EQ(afterApply, Showing(setup)) << "as the page shows afresh";
            EXPECT_NE(faxLook, afterApply) << "the fax look is gone";
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        alignas(8) DRV_DEVMODE dm{};
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        ASSERT_EQ(w32test::PendingUserScripts(), 0);
    }
}

} // namespace
} // namespace uitest
