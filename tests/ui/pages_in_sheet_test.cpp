// The Watermark and Image pages in the document sheet of the built library:
// found among the sheet's pages, changed as a person would and written into
// the DEVMODE the sheet hands back.
#include "ui/support/ui_fixture.h"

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

} // namespace
} // namespace uitest
