// The Watermark page on a property sheet, driven as a person would: the
// watermark list and the settings it shows, the changes through the
// constraint engine, the apply, the preview read back from the page's
// pixels, the watermark editor's OK and Cancel, and a read-only sheet.
#include "ui/support/page_sheet.h"

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/pages/pages.h"
#include "ui/pictures/watermark_preview.h"

#include <string>

namespace {

using uitest::PageSheetTest;

// Each test puts known values into the context, opens the page through Run and works in a script
// that gets the sheet and page handles, ending with OK or Cancel. What the script sees is checked
// in place; what must outlast the sheet is checked in the context after Run returns. Settings come
// in pairs: a control changes the current value at once, and the apply copies it to the committed
// one. The watermark block is shared with the page, so a test that changes its count or entries
// before Run decides which rows the list shows.
std::u16string ItemText(HWND combo, int row) {
    WCHAR text[128] = {};
    // CB_GETLBTEXT takes no buffer length, so a row's text must stay below 128 characters with its
    // end mark. The zeroed buffer gives an empty string when nothing is copied.
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    return text;
}

class WatermarkPage : public PageSheetTest {
  protected:
    // Points into the context's own block, not at a copy: writes through it are what the page
    // reads next.
    WATERMARK_BLOCK* Watermarks() { return context->pBlockSet->waterMark; }
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> script) {
        return RunPage(kWatermarkPageTemplate, WatermarkPageProc, std::move(script));
    }
    // The preview's geometry as the page computes it from control 507.
    WATERMARK_PREVIEW_GEOMETRY Geometry(HWND page) {
        // GetWindowRect answers in screen coordinates, while the pixels are read in the page's
        // client coordinates, so both corners are converted before the geometry is computed.
        RECT area{};
        GetWindowRect(GetDlgItem(page, 507), &area);
        POINT a{area.left, area.top}, b{area.right, area.bottom};
        ScreenToClient(page, &a);
        ScreenToClient(page, &b);
        WATERMARK_PREVIEW_GEOMETRY g{};
        ComputeWatermarkPreview(RECT{a.x, a.y, b.x, b.y}, WORD(context->lpMediaSize->current),
                                context->lpOrientation->current == 2, &g);
        return g;
    }
};

TEST_F(WatermarkPage, ShowsTheListAndTheSettingsAndAppliesTheChanges) {
    ASSERT_NE(Watermarks(), nullptr);
    // The rows match the block's entries one to one, and the script reads entry 2 and selects row
    // 3, hence the minimum of four.
    const WORD count = Watermarks()->WMarkListNum;
    ASSERT_GE(count, 4);
    // Current and committed values start equal, so that the sheet opens unchanged and a later
    // difference comes from the script's clicks alone.
    context->Watermark_Use.current = context->Watermark_Use.committed = 0;
    context->bWatermarkCurrent = context->bWatermarkFixed = 0;
    context->lpWatermarkOrder->current = context->lpWatermarkOrder->committed = 1;
    context->FirstPageOnly.current = context->FirstPageOnly.committed = 0;
    bool changedAfterList = false;
    const INT_PTR result = Run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, 502);
        EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), count);
        // Row 0 shows a resource string and not the text of entry 0; from row 1 on, a row number
        // is the index of its entry.
        EXPECT_EQ(ItemText(list, 0), GetResString(20403));
        EXPECT_EQ(ItemText(list, 2), Watermarks()->list[2].text);
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(IsDlgButtonChecked(page, 501), 0u);
        EXPECT_EQ(IsDlgButtonChecked(page, 504), 1u);
        // Without the watermark, its choices are out of reach.
        for (int id : {502, 503, 504, 505, 506, 509})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        EXPECT_FALSE(SheetChanged(sheet));

        w32test::ClickItem(page, 501);
        EXPECT_EQ(context->Watermark_Use.current, 1);
        for (int id : {502, 503, 504, 505, 506, 509})
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        EXPECT_TRUE(SheetChanged(sheet));

        // The apply clears the changed mark, so the mark read after the next selection can only
        // come from that selection.
        w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
        EXPECT_FALSE(SheetChanged(sheet));
        w32test::SelectItem(list, 3);
        EXPECT_EQ(context->bWatermarkCurrent, 3);
        changedAfterList = SheetChanged(sheet);
        // Order 1 belongs to button 504 and order 2 to 505; choosing one must clear the other.
        w32test::ClickItem(page, 505);
        EXPECT_EQ(context->lpWatermarkOrder->current, 2);
        EXPECT_EQ(IsDlgButtonChecked(page, 504), 0u);
        w32test::ClickItem(page, 506);
        EXPECT_EQ(context->FirstPageOnly.current, 1);
        // Values change only the current settings until the apply.
        EXPECT_EQ(context->bWatermarkFixed, 0);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(changedAfterList) << "a choice in the list marks the sheet changed";
    // One result comes from the apply and one from OK, in that order.
    EXPECT_EQ(Results(), (std::vector<LPARAM>{CPSUI_OK, CPSUI_OK}));
    EXPECT_EQ(context->Watermark_Use.committed, 1);
    EXPECT_EQ(context->bWatermarkFixed, 3);
    EXPECT_EQ(context->lpWatermarkOrder->committed, 2);
    EXPECT_EQ(context->FirstPageOnly.committed, 1);
}

TEST_F(WatermarkPage, AListWithoutWatermarksShowsOnlyTheNoWatermarkRow) {
    // Entry 0 only stands for the resource row, so a count of 0 and a count of 1 both give a
    // single row.
    for (WORD count : {0, 1}) {
        Watermarks()->WMarkListNum = count;
        context->bWatermarkCurrent = 0;
        Run([&](HWND sheet, HWND page) {
            HWND list = GetDlgItem(page, 502);
            EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1) << count;
            EXPECT_EQ(ItemText(list, 0), GetResString(20403));
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
    // An index beyond the list's rows selects nothing; focusing the list
    // keeps the index instead of storing "no selection".
    Watermarks()->WMarkListNum = 16;
    // The loop left the count at 1. With 16 rows the index 40 matches none, so the combo box
    // reports CB_ERR, which must not find its way into the stored index when the list gets the
    // focus.
    context->Watermark_Use.current = 1;
    context->bWatermarkCurrent = 40;
    Run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, 502);
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
        w32test::MoveFocus(list);
        EXPECT_EQ(context->bWatermarkCurrent, 40);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(WatermarkPage, TheMarkRoutineRewritesOnlyTheControlsOfItsFeatures) {
    Run([&](HWND sheet, HWND page) {
        // The values are written straight to the context, past the controls, so the buttons stay
        // as they were until the mark routine is called for them.
        context->FirstPageOnly.current = 1;
        context->lpWatermarkOrder->current = 2;
        // The call names 506 only: the order is already 2 in the context, yet 505 stays unchecked
        // until its own call. The routine returns 1 for a control it handles and 0 for others.
        EXPECT_EQ(WatermarkPageMarkChanged(page, 506, 1), 1);
        EXPECT_EQ(IsDlgButtonChecked(page, 506), 1u);
        EXPECT_EQ(IsDlgButtonChecked(page, 505), 0u) << "504/505 not marked";
        EXPECT_EQ(WatermarkPageMarkChanged(page, 505, 2), 1);
        EXPECT_EQ(IsDlgButtonChecked(page, 505), 1u);
        EXPECT_EQ(WatermarkPageMarkChanged(page, 111, 9), 0) << "not a control of the page";
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_TRUE(Results().empty()) << "a cancelled sheet reports nothing";
}

TEST_F(WatermarkPage, PreviewShowsThePaperAndTheCentreOfAShownWatermark) {
    WATERMARK_ENTRY& entry = Watermarks()->list[1];
    lstrcpyW(entry.text, u"COPY");
    entry.centerX = 500;  // 50 mm right
    entry.centerY = -300; // 30 mm up
    const COLORREF blue = RGB(0, 0, 255);
    struct Case {
        const char* what;
        SHORT use;
        BYTE index;
        SHORT orientation;
        bool mark;
    };
    // The mark needs both the switch on and an index other than 0; the last two rows take away one
    // condition each.
    for (const Case& c : {Case{"shown", 1, 1, 1, true}, Case{"landscape", 1, 1, 2, true},
                          Case{"switched off", 0, 1, 1, false}, Case{"no watermark", 1, 0, 1, false}}) {
        SCOPED_TRACE(c.what);
        context->Watermark_Use.current = c.use;
        context->bWatermarkCurrent = c.index;
        context->lpOrientation->current = c.orientation;
        Run([&](HWND sheet, HWND page) {
            // The message is sent, not posted, so the painting is over before the pixels are read.
            SendMessageW(page, WM_PAINT, 0, 0);
            const WATERMARK_PREVIEW_GEOMETRY g = Geometry(page);
            // Halfway down the paper, the row of pixels crosses the left outline away from the
            // corners: black on the edge, white one pixel outside it.
            const LONG y = (g.paper.top + g.paper.bottom) / 2;
            EXPECT_EQ(w32test::WindowPixel(page, g.paper.left, y), RGB(0, 0, 0)) << "the paper's outline";
            EXPECT_EQ(w32test::WindowPixel(page, g.paper.left - 1, y), RGB(255, 255, 255));
            const LONG ox = WatermarkOffsetPixels(g.paper.right - g.paper.left, 500, g.paperWidth);
            const LONG oy = WatermarkOffsetPixels(g.paper.bottom - g.paper.top, -300, g.paperHeight);
            // Offsets of zero would put the expected mark on the paper's centre, and the pixel
            // check could no longer tell whether the entry's own centre was used.
            EXPECT_GT(ox, 0);
            EXPECT_LT(oy, 0);
            const POINT mark{g.centre.x + ox, g.centre.y + oy};
            // Comparing "is blue" with the case's flag lets one loop prove that the mark is there
            // in the first two cases and absent in the others.
            for (POINT p :
                 {mark, POINT{mark.x - 1, mark.y}, POINT{mark.x + 1, mark.y}, POINT{mark.x, mark.y + 1}})
                EXPECT_EQ(w32test::WindowPixel(page, p.x, p.y) == blue, c.mark) << p.x << "," << p.y;
            if (c.orientation == 2)
                EXPECT_GT(g.paper.right - g.paper.left, g.paper.bottom - g.paper.top);
            else
                EXPECT_LT(g.paper.right - g.paper.left, g.paper.bottom - g.paper.top);
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
}

TEST_F(WatermarkPage, WithoutMemoryForItsRecordsThePreviewIsNotDrawn) {
    Run([&](HWND sheet, HWND page) {
        // The geometry is worked out before a failure is set, so the allocation that fails is one
        // of the painting.
        const WATERMARK_PREVIEW_GEOMETRY g = Geometry(page);
        const LONG y = (g.paper.top + g.paper.bottom) / 2;
        for (int nth : {1, 2}) {
            w32test::FailNth(w32test::Fault::Alloc, nth);
            SendMessageW(page, WM_PAINT, 0, 0);
            EXPECT_NE(w32test::WindowPixel(page, g.paper.left, y), RGB(0, 0, 0)) << nth;
        }
        // With the failure switched off the same pixel turns black, which shows that the checks
        // above looked at the right place.
        w32test::FailNth(w32test::Fault::Alloc, 0);
        SendMessageW(page, WM_PAINT, 0, 0);
        EXPECT_EQ(w32test::WindowPixel(page, g.paper.left, y), RGB(0, 0, 0));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(WatermarkPage, TheEditorsOkReplacesTheListAndItsCancelLeavesIt) {
    context->Watermark_Use.current = 1;
    context->bWatermarkCurrent = 2;
    const WORD count = Watermarks()->WMarkListNum;
    struct Case {
        const char* what;
        int button;
    };
    // Cancel runs first because it leaves the list as it was; after OK the list is one entry
    // longer, and the count taken above would no longer fit a second case.
    for (const Case& c : {Case{"cancel", IDCANCEL}, Case{"ok", IDOK}}) {
        SCOPED_TRACE(c.what);
        bool changed = false;
        LRESULT rows = 0, selected = 0;
        std::u16string last;
        Run([&](HWND sheet, HWND page) {
            // The script for the editor must be waiting before button 503 is clicked, since that
            // click opens the editor and the lines after it already read the list that the editor
            // left.
            w32test::PushUserScript([&](HWND editor) {
                w32test::ClickItem(editor, 1104); // new
                w32test::TypeText(GetDlgItem(editor, 1106), u"DRAFT");
                w32test::ClickItem(editor, c.button);
            });
            w32test::ClickItem(page, 503);
            HWND list = GetDlgItem(page, 502);
            // The list's rows and selection are read while the page still exists; after Run its
            // windows are gone.
            rows = SendMessageW(list, CB_GETCOUNT, 0, 0);
            selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
            last = ItemText(list, int(rows - 1));
            changed = SheetChanged(sheet);
            // The sheet is cancelled in both cases, yet after the editor's OK the longer list and
            // the new index remain: the editor's OK takes effect at once and does not wait for the
            // sheet's apply.
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        if (c.button == IDOK) {
            EXPECT_EQ(Watermarks()->WMarkListNum, count + 1);
            EXPECT_EQ(rows, count + 1);
            EXPECT_EQ(last, u"DRAFT");
            // The new entry is the last one, and indexes start at 0, so its index equals the old
            // count: with 16 entries before, it is row 16.
            EXPECT_EQ(context->bWatermarkCurrent, count) << "the editor's choice";
            EXPECT_EQ(selected, count);
            EXPECT_TRUE(changed);
        } else {
            EXPECT_EQ(Watermarks()->WMarkListNum, count);
            EXPECT_EQ(rows, count);
            EXPECT_EQ(context->bWatermarkCurrent, 2);
            EXPECT_EQ(selected, 2);
            EXPECT_FALSE(changed);
        }
    }
}

TEST_F(WatermarkPage, AReadOnlySheetShowsEverythingDisabled) {
    context->bMayEdit = 0;
    // The watermark is switched on because its choices are disabled anyway while it is off; only
    // this way does the read-only state account for them.
    context->Watermark_Use.current = 1;
    Run([&](HWND sheet, HWND page) {
        for (int id : {501, 502, 503, 504, 505, 506, 507, 509, 510, 163, 164, 165, 166, 167, 168, 512})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(WatermarkPage, HelpOfThePageAndOfItsControls) {
    w32test::SetWindowsVersion(5, 1, 2600);
    Run([&](HWND sheet, HWND page) {
        // Help calls made while the sheet opened are dropped, so the two messages below must
        // account for exactly two calls.
        w32test::ClearHelpCalls();
        HELPINFO info{sizeof info, HELPINFO_WINDOW, 502, GetDlgItem(page, 502), 0, {0, 0}};
        SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        PSHNOTIFY help{{sheet, 0, PSN_HELP}, 0};
        SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help));
        const auto calls = w32test::HelpCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].command, UINT(HELP_WM_HELP));
        EXPECT_EQ(calls[0].window, GetDlgItem(page, 502));
        // The control's help passes a table of pairs, control number then help number, ended by a
        // zero; the search steps by two so that a help number is never taken for a control.
        const DWORD* table = reinterpret_cast<const DWORD*>(calls[0].data);
        bool found = false;
        for (int i = 0; table[i] != 0; i += 2)
            found = found || (table[i] == 502 && table[i + 1] == 402);
        EXPECT_TRUE(found);
        EXPECT_EQ(calls[1].command, UINT(HELP_CONTEXT));
        EXPECT_EQ(calls[1].data, 2006u);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

} // namespace
