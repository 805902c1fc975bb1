// The Image page on a property sheet, driven as a person would: the hidden
// method list and the tab buttons, the graphics mode and the density
// trackbar, radios that are already set, the view switch, restore defaults,
// the sample picture and the apply.
#include "ui/support/page_sheet.h"

#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"
#include "ui/pages/image_page.h"
#include "ui/pages/pages.h"

namespace {

using uitest::PageSheetTest;

class ImagePage : public PageSheetTest {
  protected:
    void SetUp() override {
        PageSheetTest::SetUp();
        // Vector graphics with dither and the dense pattern.
        context->lpGraphicsMode->current = 2;
        context->lpDitherType->current = 0;
        context->lpDither->current = 3;
        context->Intensity.current = 0;
        context->PrintCAD_Check.current = 0;
        context->SaveToner.current = 0;
    }
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> script) {
        return RunPage(kImagePageTemplate, ImagePageProc, std::move(script));
    }
    static LRESULT ListCount(HWND page) { return SendDlgItemMessageW(page, 616, LB_GETCOUNT, 0, 0); }
    static LRESULT Position(HWND page) { return SendDlgItemMessageW(page, 608, TBM_GETPOS, 0, 0); }
};

TEST_F(ImagePage, RasterModeOffersOnlyDitherAndShowsTheDensityAsZero) {
    context->lpGraphicsMode->current = 1;
    context->Intensity.current = 2;
    context->UpdateMask[kMaskFormPage] = 0;
    Run([&](HWND sheet, HWND page) {
        EXPECT_EQ(ListCount(page), 1);
        EXPECT_EQ(Position(page), 0);
        EXPECT_EQ(IsDlgButtonChecked(page, 612), 1u);
        EXPECT_EQ(IsDlgButtonChecked(page, 611), 0u);
        EXPECT_EQ(context->UpdateMask[kMaskFormPage] & 0x100, 0x100u)
            << "the Form page refreshes its overlay";
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 604))) << "error diffusion needs vector graphics";
        EXPECT_EQ(context->Intensity.current, 2) << "the stored density stays";

        w32test::ClickItem(page, 611);
        EXPECT_EQ(context->lpGraphicsMode->current, 2);
        EXPECT_EQ(ListCount(page), 2);
        EXPECT_EQ(Position(page), 2);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 604)));
        EXPECT_TRUE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(ImagePage, TheTrackbarWritesTheDensityAtOnceAndRedrawsTheSample) {
    Run([&](HWND sheet, HWND page) {
        // The sample box sits one pixel below its anchor 601.
        RECT anchor{};
        GetWindowRect(GetDlgItem(page, 601), &anchor);
        POINT at{anchor.left + 48, anchor.top + 1 + 32};
        ScreenToClient(page, &at);
        w32test::ClearMessageBoxes();
        w32test::DragTrackbar(GetDlgItem(page, 608), -1);
        EXPECT_EQ(context->Intensity.current, -1);
        EXPECT_TRUE(SheetChanged(sheet));
        EXPECT_TRUE(w32test::MessageBoxes().empty()) << "no resolution runs";
        const COLORREF c = w32test::WindowPixel(page, at.x, at.y);
        EXPECT_NE(c, CLR_INVALID);
        EXPECT_NE(c, RGB(255, 255, 255)) << "the sample is drawn";
        EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "in gray";
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(ImagePage, TabsAndTheHiddenListChooseTheMethod) {
    Run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, 616);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        w32test::ClickItem(page, 604);
        EXPECT_EQ(context->lpDitherType->current, 1);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(GetFocus(), list) << "the keyboard goes to the hidden list";
        w32test::SelectItem(list, 0);
        EXPECT_EQ(context->lpDitherType->current, 0);

        // A pressed tab is dark at its top left and light at its bottom
        // right, a raised one the other way round.
        HWND dither = GetDlgItem(page, 603);
        for (bool pressed : {true, false}) {
            SendMessageW(list, LB_SETCURSEL, pressed ? 0 : 1, 0);
            HDC dc = GetDC(dither);
            DRAWITEMSTRUCT item{ODT_BUTTON, 603, 0, ODA_DRAWENTIRE, 0, dither, dc, {0, 0, 90, 24}, 0};
            SendMessageW(page, WM_DRAWITEM, 603, reinterpret_cast<LPARAM>(&item));
            ReleaseDC(dither, dc);
            const COLORREF dark = RGB(0, 0, 0), light = RGB(255, 255, 255);
            EXPECT_EQ(w32test::WindowPixel(dither, 0, 0), pressed ? dark : light) << pressed;
            EXPECT_EQ(w32test::WindowPixel(dither, 89, 23), pressed ? light : dark) << pressed;
        }
        // While the hidden list has the keyboard, the tab of its selection
        // shows the focus frame three pixels in.
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        for (bool focused : {false, true}) {
            if (focused)
                w32test::MoveFocus(list);
            else
                w32test::MoveFocus(page);
            HDC dc = GetDC(dither);
            DRAWITEMSTRUCT item{ODT_BUTTON, 603, 0, ODA_DRAWENTIRE, 0, dither, dc, {0, 0, 90, 24}, 0};
            SendMessageW(page, WM_DRAWITEM, 603, reinterpret_cast<LPARAM>(&item));
            ReleaseDC(dither, dc);
            EXPECT_EQ(w32test::WindowPixel(dither, 3, 3),
                      focused ? RGB(0x7F, 0x7F, 0x7F) : RGB(0x80, 0x80, 0x80));
        }
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(ImagePage, RadiosAlreadySetAndTheViewSwitchLeaveTheSheetUnchanged) {
    context->lpDither->current = 2; // a pattern without a radio
    Run([&](HWND sheet, HWND page) {
        EXPECT_EQ(IsDlgButtonChecked(page, 606), 0u);
        EXPECT_EQ(IsDlgButtonChecked(page, 607), 0u);
        context->lpDither->current = 3;
        ImagePageMarkChanged(page, 606, 3);
        EXPECT_EQ(IsDlgButtonChecked(page, 606), 1u);
        w32test::ClickItem(page, 606); // already the dense pattern
        w32test::ClickItem(page, 611); // already vector
        w32test::ClickItem(page, 603); // already dither
        EXPECT_FALSE(SheetChanged(sheet));

        const SHORT view = IsDlgButtonChecked(page, 163) ? 1 : 2;
        w32test::ClickItem(page, view == 1 ? 164 : 163);
        EXPECT_EQ(IsDlgButtonChecked(page, view == 1 ? 164 : 163), 1u);
        EXPECT_FALSE(SheetChanged(sheet)) << "the view is no setting of the job";
        EXPECT_EQ(ImagePageMarkChanged(page, 111, 0), 0);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(ImagePage, RestoreDefaultsAndApply) {
    const SHORT defaultToner = context->SaveToner.defaultValue;
    Run([&](HWND sheet, HWND page) {
        w32test::ClickItem(page, 602);
        EXPECT_NE(context->SaveToner.current, defaultToner);
        w32test::ClickItem(page, 615);
        EXPECT_EQ(context->SaveToner.current, defaultToner);
        EXPECT_EQ(IsDlgButtonChecked(page, 602), UINT(defaultToner == 1));
        EXPECT_EQ(GetFocus(), GetDlgItem(page, 615)) << "the button keeps the focus";
        w32test::ClickItem(page, 611); // vector graphics: the density counts
        w32test::DragTrackbar(GetDlgItem(page, 608), 1);
        context->UpdateMask[kMaskImagePage] = 0;
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(Results(), (std::vector<LPARAM>{CPSUI_OK}));
    EXPECT_EQ(context->Intensity.committed, 1);
    EXPECT_EQ(context->SaveToner.committed, defaultToner);
    EXPECT_EQ(context->UpdateMask[kMaskImagePage], DWORD(kImageAll));
}

TEST_F(ImagePage, AReadOnlySheetDisablesAllButTheNoticeButton) {
    context->bMayEdit = 0;
    Run([&](HWND sheet, HWND page) {
        for (int id :
             {602, 603, 604, 606, 607, 608, 611, 612, 616, 637, 638, 639, 640, 648, 163, 164, 168, 615})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 636)));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

} // namespace
