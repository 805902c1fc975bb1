// The pages in the document sheet of the built library: the Watermark and
// Image pages found among the sheet's pages, changed as a person would and
// written into the DEVMODE the sheet hands back; what each page shows.
#include "ui/support/ui_fixture.h"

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
    DRV_DEVMODE dm{};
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
    DRV_DEVMODE dm{};
    EXPECT_EQ(
        DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_IN_PROMPT | DM_OUT_BUFFER),
        IDCANCEL);
}

} // namespace
} // namespace uitest
