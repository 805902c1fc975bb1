// The Version page in a document sheet: its texts, the logo drawn in its
// sunken frame, apply and the other sheet notifications doing nothing, help
// only through the sheet's Help button, and the sheet-creation notice.
#include "ui/support/sheet_of_pages.h"

#include "platform/reslib/reslib.h"
#include "settings/ui_context.h"
#include "ui/pages/pages.h"

#include <string>

namespace uitest {
namespace {

// Opens the page in a sheet of its own and lets each test work on it through a script. Scripts
// receive the sheet for its buttons and the page for its controls, and end by pressing OK or
// Cancel. Checks on the result or on recorded calls can then follow after Run.
class VersionPage : public SheetOfPagesTest {
  protected:
    // The sheet holds a single page, so index 0 is the page under test. The script is captured by
    // reference and has to run before RunSheet returns.
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> script) {
        return RunSheet({{kVersionPageTemplate, VersionPageProc}}, 0,
                        [&](HWND sheet) { script(sheet, w32test::SheetPage(sheet, 0)); });
    }
    static std::u16string Text(HWND page, int id) {
        // GetDlgItemTextW cuts off longer texts and still terminates them, so 160 is the longest
        // comparison possible, less the terminator.
        WCHAR text[160] = {};
        GetDlgItemTextW(page, id, text, 160);
        return text;
    }
};

TEST_F(VersionPage, ShowsTheModelLanguageAndVersionLines) {
    Run([&](HWND sheet, HWND page) {
        EXPECT_EQ(Text(page, 1003), u"Version : 04.04..");
        EXPECT_EQ(Text(page, 1001), u"TESSALY VARROW QR-586 series Print Controller");
        EXPECT_EQ(Text(page, 1002), u"TVPDL2 V Driver");
        // These two lines are only required to have some text; their wording is not fixed here.
        EXPECT_FALSE(Text(page, 1004).empty());
        EXPECT_FALSE(Text(page, 1005).empty());
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(VersionPage, LogoIsDrawnThroughItsMaskInASunkenFrame) {
    Run([&](HWND sheet, HWND page) {
        // What lay under the logo before: the button face.
        const RECT logo = ControlRect(page, 1006);
        HDC dc = GetDC(page);
        RECT area{logo.left, logo.top, logo.left + 140, logo.top + 40};
        // The logo is combined with what is already on the page, so the ground is painted in a
        // known color first. Otherwise the expected logo pixel could not be computed.
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
        ReleaseDC(page, dc);
        DrawItem(page, 1006);
        const LONG l = logo.left, t = logo.top;
        const SIZE size = reslib::BitmapSize(12000);
        // The frame takes two pixels on each side of the bitmap, hence the 4. Right and bottom are
        // exclusive: the last column of the frame is r - 1.
        const LONG r = l + size.cx + 4, b = t + size.cy + 4;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        struct Probe {
            const char* what;
            LONG x, y;
            COLORREF color;
        };
        // From the outside in, the frame has a shadow or highlight line and then a black or face
        // line, and the logo begins two pixels in. Its color is the ground ORed with the mask and
        // then ANDed with the image: a white mask pixel gives the pure image color, a black one
        // gives ground AND image. The last point lies beyond the frame and must keep the ground
        // color.
        const Probe probes[] = {
            {"outer highlight, bottom right", r - 1, b - 1, GetSysColor(COLOR_BTNHIGHLIGHT)},
            {"shadow, top left", l, t, GetSysColor(COLOR_BTNSHADOW)},
            {"face, bottom inner edge", l + 5, b - 2, GetSysColor(COLOR_BTNFACE)},
            {"black, left inner edge", l + 1, t + 10, 0},
            {"black, top inner edge", l + 10, t + 1, 0},
            {"logo", l + 2 + 10, t + 2 + 10,
             ((face | reslib::BitmapColor(12001)) & reslib::BitmapColor(12000)) & 0xFFFFFF},
            {"outside the frame", r + 2, t + 10, face},
        };
        for (const Probe& p : probes)
            EXPECT_EQ(w32test::WindowPixel(page, p.x, p.y), p.color) << p.what;
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(VersionPage, ApplyAndTheOtherNotificationsDoNothing) {
    // Set so that the creation notice can be seen to work: the first drawing of button 1007 has to
    // bring it back to 0.
    context->bResolutionPending = 1;
    const INT_PTR result = Run([&](HWND sheet, HWND page) {
        for (UINT code : {PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY, PSN_RESET}) {
            PSHNOTIFY n{{sheet, 0, code}, 0};
            // Calls the page procedure directly, which makes its own return value visible. These
            // four codes give 0, while the query below gives TRUE.
            EXPECT_EQ(VersionPageProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n)), 0) << code;
        }
        PSHNOTIFY other{{sheet, 0, PSN_QUERYCANCEL}, 0};
        EXPECT_EQ(VersionPageProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)), TRUE);
        EXPECT_FALSE(SheetChanged(sheet));
        // The first drawing of the one-unit button shows the creation notice.
        DrawItem(page, 1007);
        EXPECT_EQ(context->bResolutionPending, 0);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(result, 1);
    // Pressing OK sends the page a real apply as well, and that too must not set a result.
    EXPECT_TRUE(results.empty()) << "no set-result call";
}

TEST_F(VersionPage, OnlyTheSheetsHelpButtonOpensHelp) {
    // Help calls are recorded across sheets, so older ones must go before counting.
    w32test::ClearHelpCalls();
    Run([&](HWND sheet, HWND page) {
        PressF1(page, 1003);
        SendMessageW(page, WM_CONTEXTMENU, WPARAM(page), 0);
        // Checked before the Help button is pressed, so the one call counted at the end can only
        // come from that button.
        EXPECT_TRUE(w32test::HelpCalls().empty());
        w32test::PressSheetButton(sheet, PSBTN_HELP);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    const auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 2011u);
    // Only the end of the path is compared, because the directory before it depends on the system.
    EXPECT_NE(calls[0].file.find(u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp"), std::u16string::npos);
}

} // namespace
} // namespace uitest
