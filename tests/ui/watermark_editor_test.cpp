// The watermark editor (dialog 1100) on a context's watermark list, driven as
// a person would: new and delete, the entry fields and their key filters,
// the size and angle boxes with their scroll bar and trackbar, the density
// trackbar, the position by scroll bars and by dragging on the preview,
// restore defaults, OK and Cancel, and the preview's pixels.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/support/dialog_items.h"

#include <functional>
#include <string>

namespace {

using uitest::Text;

// Edits the watermark list of a context through the dialog. List box lines and slots of the list
// share one index, with slot 0 standing for no watermark. Edits show up in the slot while the
// dialog is still open, so scripts check both the controls and Entry. The selected line is written
// to bWatermarkCurrent only at OK.
class WatermarkEditor : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        SheetContextTest::SetUp();
        context->bMayEdit = 1;
        // A fatal failure in SetUp keeps the test body from running, so Entry is not used on a
        // missing block.
        ASSERT_NE(Watermarks(), nullptr);
    }
    WATERMARK_BLOCK* Watermarks() { return context->pBlockSet->waterMark; }
    // The slot is not checked against WMarkListNum, and the block must be present.
    WATERMARK_ENTRY& Entry(int slot) { return Watermarks()->list[slot]; }
    INT_PTR Run(std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(kWatermarkEditorTemplate, WatermarkEditDlgProc,
                                             std::move(script));
    }
    static LRESULT Selection(HWND dialog) { return SendDlgItemMessageW(dialog, 1103, LB_GETCURSEL, 0, 0); }
    static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
};

TEST_F(WatermarkEditor, NewAndDeleteKeepTheListAndItsLimit) {
    // 49 watermarks and the no-watermark entry.
    Watermarks()->WMarkListNum = 50;
    // Fills the slots that the raised count now includes with copies of a real watermark, so all
    // 50 lines have content.
    for (int i = 16; i < 50; ++i)
        Entry(i) = Entry(1);
    context->bWatermarkCurrent = 1;
    const INT_PTR result = Run([&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1103, LB_GETCOUNT, 0, 0), 50);
        EXPECT_EQ(Selection(dialog), 1);
        EXPECT_TRUE(Enabled(dialog, 1104));
        w32test::ClickItem(dialog, 1104);
        // The count includes the entry for no watermark, so 50 watermarks make 51, and the new one
        // takes slot 50.
        EXPECT_EQ(Watermarks()->WMarkListNum, 51);
        EXPECT_EQ(Selection(dialog), 50);
        EXPECT_FALSE(Enabled(dialog, 1104)) << "the 50th watermark is the last";
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1106));
        EXPECT_EQ(Entry(50).size, 72u) << "a new watermark starts from the template";
        EXPECT_EQ(std::u16string(Entry(50).font), u"ＭＳ Ｐゴシック");
        w32test::ClickItem(dialog, 1105);
        EXPECT_EQ(Watermarks()->WMarkListNum, 50);
        EXPECT_EQ(Selection(dialog), 49) << "the one before";
        EXPECT_TRUE(Enabled(dialog, 1104));

        // Deleting the first watermark selects no watermark.
        w32test::SelectItem(GetDlgItem(dialog, 1103), 1);
        // Many slots are copies of each other, so one gets a text of its own. Finding it in slot 1
        // afterwards proves that the list moved up by one.
        lstrcpyW(Entry(2).text, u"SECOND");
        w32test::ClickItem(dialog, 1105);
        EXPECT_EQ(Selection(dialog), 0);
        EXPECT_EQ(std::u16string(Entry(1).text), u"SECOND") << "later slots move up";
        // With no watermark selected there is nothing to edit, so delete and the entry controls
        // are disabled.
        for (int id : {1105, 1106, 1108, 1110, 1114, 1115, 1117, 1120, 1130, 1131, 1132, 1134})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        EXPECT_TRUE(Enabled(dialog, 1140));
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context->bWatermarkCurrent, 0) << "OK writes the selection back";

    // The limit must hold on opening too, not just after a click on New.
    Watermarks()->WMarkListNum = 51;
    Run([&](HWND dialog) {
        EXPECT_FALSE(Enabled(dialog, 1104));
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

// With no block to work on, the click on New must do nothing, and even OK ends the dialog with
// IDCANCEL.
TEST_F(WatermarkEditor, WithoutAWatermarkBlockItOnlyCloses) {
    WATERMARK_BLOCK* kept = Watermarks();
    context->pBlockSet->waterMark = nullptr;
    const INT_PTR result = Run([&](HWND dialog) {
        w32test::ClickItem(dialog, 1104);
        w32test::ClickItem(dialog, IDOK);
    });
    // The block is put back before the checks, so later code finds the context as it was.
    context->pBlockSet->waterMark = kept;
    EXPECT_EQ(result, IDCANCEL) << "nothing was edited";
}

TEST_F(WatermarkEditor, TheTextBoxRenamesTheListLine) {
    context->bWatermarkCurrent = 2;
    Run([&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, 1106), u"VOID");
        WCHAR line[40] = {};
        SendDlgItemMessageW(dialog, 1103, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(std::u16string(line), u"VOID");
        EXPECT_EQ(std::u16string(Entry(2).text), u"VOID");
        // A list box has no message for changing the text of a line; the line has to be replaced,
        // which can lose the selection. It must still be on the renamed line.
        EXPECT_EQ(Selection(dialog), 2);
        w32test::ClearBeeps();
        // One character over the limit: 32 of the 33 are kept.
        w32test::TypeText(GetDlgItem(dialog, 1106), std::u16string(33, u'X'));
        EXPECT_EQ(std::u16string(Entry(2).text), std::u16string(32, u'X'));
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

// The size box takes every number as it is typed (72 passes through 7) and
// checks the range 8..400 only when it is left: a size outside it is warned
// about, clamped and the box keeps the focus. The angle box clamps at once.
TEST_F(WatermarkEditor, SizeIsCheckedWhenTheBoxIsLeftAngleAsTyped) {
    context->bWatermarkCurrent = 1;
    Entry(1).size = 96;
    Entry(1).angle = 0;
    struct Case {
        const char16_t* typed;
        const char16_t* shown; // after leaving the box
        DWORD size;
        bool warned;
    };
    // Both ends of the range are valid, so 8 and 400 pass silently. 1 is raised to 8 and 500
    // lowered to 400, each with a warning, and an empty box counts as too small and becomes 8.
    const Case cases[] = {
        {u"72", u"72", 72, false},    {u"10", u"10", 10, false}, {u"8", u"8", 8, false},
        {u"400", u"400", 400, false}, {u"1", u"8", 8, true},     {u"500", u"400", 400, true},
        {u"", u"8", 8, true},
    };
    Run([&](HWND dialog) {
        HWND size = GetDlgItem(dialog, 1114);
        for (const Case& c : cases) {
            // Copies each character into a narrow one, which works because the typed texts are
            // plain ASCII.
            SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
            w32test::ClearMessageBoxes();
            if (c.typed[0] != 0) {
                w32test::TypeText(size, c.typed); // over the whole text, key by key
            } else {
                // An empty text contains no key to type, so the box is emptied by hand.
                SetFocus(size);
                SendMessageW(size, EM_SETSEL, 0, -1);
                SendMessageW(size, WM_CHAR, 8, 0); // backspace over the whole text
            }
            EXPECT_EQ(Text(dialog, 1114), std::u16string(c.typed)) << "the box shows what is typed";
            EXPECT_TRUE(w32test::MessageBoxes().empty());
            // Moving the focus is what triggers the check; up to here nothing may have been warned
            // about or corrected.
            w32test::MoveFocus(GetDlgItem(dialog, 1117));
            EXPECT_EQ(w32test::MessageBoxes().size(), c.warned ? 1u : 0u);
            EXPECT_EQ(Text(dialog, 1114), c.shown);
            EXPECT_EQ(Entry(1).size, c.size);
            // After a warning the focus returns to the size box, otherwise it stays where it was
            // moved.
            EXPECT_EQ(GetFocus(), c.warned ? size : GetDlgItem(dialog, 1117));
        }
        w32test::ClearMessageBoxes();
        SetFocus(size);
        SendMessageW(size, EM_SETSEL, 0, -1);
        // Replacing the selection sends no key, so this passes the key filter as pasting does. The
        // slot and the scroll bar must follow all the same.
        SendMessageW(size, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"96")); // pasted
        EXPECT_EQ(Entry(1).size, 96u);
        EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, 1115), SB_CTL), 96);
        w32test::ClearBeeps();
        w32test::TypeText(size, u"a");
        EXPECT_EQ(w32test::Beeps(), (std::vector<UINT>{10}));
        // A page is 10 units, so 96 becomes 106. The refused letter before it left the size
        // untouched.
        w32test::ScrollBarAct(GetDlgItem(dialog, 1115), SB_PAGEDOWN);
        EXPECT_EQ(Entry(1).size, 106u);
        EXPECT_EQ(Text(dialog, 1114), u"106");

        w32test::TypeText(GetDlgItem(dialog, 1117), u"-95");
        // The angle is corrected while typing, without leaving the box: at the last key -95 turns
        // into -90.
        EXPECT_EQ(Text(dialog, 1117), u"-90");
        // The slot holds tenths of a degree, the box and the trackbar whole degrees: -90 is stored
        // as -900, and 45 below as 450.
        EXPECT_EQ(Entry(1).angle, -900);
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1120, TBM_GETPOS, 0, 0), -90);
        w32test::DragTrackbar(GetDlgItem(dialog, 1120), 45);
        EXPECT_EQ(Entry(1).angle, 450);
        EXPECT_EQ(Text(dialog, 1117), u"45");

        // A size typed out of range and OK pressed at once: warned, clamped,
        // the dialog stays; the second OK closes it.
        w32test::ClearMessageBoxes();
        SetFocus(size);
        SendMessageW(size, EM_SETSEL, 0, -1);
        w32test::TypeText(size, u"5");
        // The slot takes the size before any check, so it can be out of range for a while. That is
        // why OK has to check it again.
        EXPECT_EQ(Entry(1).size, 5u);
        w32test::ClickItem(dialog, IDOK);
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(Text(dialog, 1114), u"8");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Entry(1).size, 8u);
}

TEST_F(WatermarkEditor, AStoredSizeOutOfRangeIsRefusedAtOkAndWhenTheBoxIsLeft) {
    context->bWatermarkCurrent = 1;
    // An ASSERT that fails inside the script leaves only the script. This flag shows that it got
    // as far as the last OK.
    int closed = 0;
    const INT_PTR result = Run([&](HWND dialog) {
        HWND size = GetDlgItem(dialog, 1114);
        w32test::ClearMessageBoxes();
        // Leaving the box for Cancel checks nothing.
        SetFocus(size);
        // Written straight into the slot, past the box, so the warning further down shows that the
        // check reads the stored size, not the text in the box.
        Entry(1).size = 3;
        // Someone who cancels is not held back by a bad size: the 3 stays unreported until the
        // focus goes to another control.
        w32test::MoveFocus(GetDlgItem(dialog, IDCANCEL));
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        // For another control the size is checked: warned, clamped, the focus kept.
        SetFocus(size);
        w32test::MoveFocus(GetDlgItem(dialog, 1117));
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        const auto box = w32test::MessageBoxes()[0];
        EXPECT_EQ(box.caption, GetResString(30000));
        // String 21014 with three inserts: the name of the field from string 30001, then the lower
        // and the upper limit.
        EXPECT_EQ(box.text, u"#21014[" + std::u16string(GetResString(30001)) + u"|8|400]");
        EXPECT_EQ(box.type, unsigned(MB_ICONWARNING));
        EXPECT_EQ(Entry(1).size, 8u);
        EXPECT_EQ(GetFocus(), size);
        EXPECT_EQ(Text(dialog, 1114), u"8");
        // At OK the dialog stays open while the size is out of range.
        Entry(1).size = 401;
        w32test::ClickItem(dialog, IDOK);
        EXPECT_TRUE(IsWindowVisible(dialog));
        // The count runs on from the first warning, so OK added exactly one.
        EXPECT_EQ(w32test::MessageBoxes().size(), 2u);
        EXPECT_EQ(Entry(1).size, 400u);
        closed = 1;
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(result, IDOK);
}

TEST_F(WatermarkEditor, TheAngleBoxFiltersItsKeys) {
    context->bWatermarkCurrent = 1;
    Entry(1).angle = 0;
    Run([&](HWND dialog) {
        HWND angle = GetDlgItem(dialog, 1117);
        struct Case {
            const char16_t* typed;
            const char16_t* shown;
            size_t beeps;
        };
        // A zero is refused after a minus or another zero, and a minus anywhere but at the start.
        // The order of the cases matters: the refused x leaves the 4 of the case before it in the
        // box.
        for (const Case& c : {Case{u"45", u"45", 0}, Case{u"-7", u"-7", 0}, Case{u"-0", u"-", 1},
                              Case{u"00", u"0", 1}, Case{u"4-", u"4", 1}, Case{u"x", u"4", 1}}) {
            SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
            w32test::ClearBeeps();
            w32test::TypeText(angle, c.typed);
            EXPECT_EQ(Text(dialog, 1117), c.shown);
            EXPECT_EQ(w32test::Beeps().size(), c.beeps);
        }
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(WatermarkEditor, DensityAndPositionControls) {
    context->bWatermarkCurrent = 1;
    Entry(1).color = 126;
    Entry(1).centerX = Entry(1).centerY = 0;
    context->lpOrientation->current = 1;
    Run([&](HWND dialog) {
        HWND density = GetDlgItem(dialog, 1134);
        // The trackbar runs against the color value: 255 - 126 = 129. Position 0 is therefore the
        // lightest, 255, and position 255 is black, 0.
        EXPECT_EQ(SendMessageW(density, TBM_GETPOS, 0, 0), 129);
        w32test::DragTrackbar(density, 0); // the light end
        EXPECT_EQ(Entry(1).color, 255u);
        w32test::DragTrackbar(density, 255);
        EXPECT_EQ(Entry(1).color, 0u);

        int low = 0, high = 0;
        GetScrollRange(GetDlgItem(dialog, 1131), SB_CTL, &low, &high);
        const LONG halfWidth = high;
        EXPECT_EQ(low, -high);
        w32test::ScrollBarAct(GetDlgItem(dialog, 1131), SB_LINERIGHT);
        // Positions are kept in tenths of a millimeter, so a line step of 10 is 1 mm and the page
        // step of 100 below is 10 mm.
        EXPECT_EQ(Entry(1).centerX, 10);
        EXPECT_EQ(Text(dialog, 1127), u"1mm");
        w32test::ScrollBarAct(GetDlgItem(dialog, 1130), SB_PAGEDOWN);
        EXPECT_EQ(Entry(1).centerY, 100);
        // The stored y grows downward while the text counts upward, so 100 is shown as -10mm.
        EXPECT_EQ(Text(dialog, 1129), u"-10mm") << "the y static counts upward";
        // The thumb position is far beyond the range, so the value has to stop at the upper end
        // read above.
        w32test::ScrollBarAct(GetDlgItem(dialog, 1131), SB_THUMBPOSITION, 30000);
        EXPECT_EQ(Entry(1).centerX, halfWidth) << "never beyond half the paper";
        w32test::ClickItem(dialog, 1132);
        EXPECT_EQ(Entry(1).centerX, 0);
        EXPECT_EQ(Entry(1).centerY, 0);
        EXPECT_EQ(Text(dialog, 1127), u"0mm");
        w32test::ClickItem(dialog, IDOK);
    });
}

TEST_F(WatermarkEditor, PositionRangesAreHalfThePaperInItsOrientation) {
    context->bWatermarkCurrent = 1;
    context->lpMediaSize->current = 9; // 210 x 297 mm
    struct Case {
        SHORT orientation;
        int x, y; // 0.1 mm
    };
    // Half of 210 x 297 mm is 105 x 148.5 mm, or 1050 and 1485 in tenths. Orientation 2 swaps the
    // two.
    for (const Case& c : {Case{1, 1050, 1485}, Case{2, 1485, 1050}}) {
        // Set before the dialog opens, and each orientation gets a dialog of its own.
        context->lpOrientation->current = c.orientation;
        Run([&](HWND dialog) {
            int low = 0, high = 0;
            GetScrollRange(GetDlgItem(dialog, 1131), SB_CTL, &low, &high);
            EXPECT_EQ(low, -c.x);
            EXPECT_EQ(high, c.x);
            GetScrollRange(GetDlgItem(dialog, 1130), SB_CTL, &low, &high);
            EXPECT_EQ(low, -c.y);
            EXPECT_EQ(high, c.y);
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
}

TEST_F(WatermarkEditor, DraggingOnThePaperMovesTheWatermark) {
    context->bWatermarkCurrent = 1;
    lstrcpyW(Entry(1).text, u"COPY");
    Entry(1).centerX = Entry(1).centerY = 0;
    Run([&](HWND dialog) {
        RECT area{};
        GetWindowRect(GetDlgItem(dialog, 1125), &area);
        POINT a{area.left, area.top}, b{area.right, area.bottom};
        // The window rectangle is in screen coordinates, but the mouse and pixel helpers are used
        // with coordinates of the dialog, so both corners are converted.
        ScreenToClient(dialog, &a);
        ScreenToClient(dialog, &b);
        const POINT centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
        HMODULE res = LoadResLibrary();
        // LoadCursorW returns the same shared handle for a resource that is already loaded, so
        // these can be compared with GetCursor. They are not used for anything else once the
        // library is released.
        const HCURSOR hover = LoadCursorW(res, MAKEINTRESOURCEW(11000)),
                      drag = LoadCursorW(res, MAKEINTRESOURCEW(11001));
        FreeResLibrary();
        w32test::MouseMove(dialog, centre.x, centre.y, false);
        EXPECT_EQ(GetCursor(), hover);
        w32test::MouseDown(dialog, centre.x + 10, centre.y - 5);
        EXPECT_EQ(GetCursor(), drag);
        // The press alone already moves the watermark. It went right and up from the centre, so x
        // becomes positive and y negative; the amounts depend on the scale of the preview and are
        // not fixed here.
        EXPECT_GT(Entry(1).centerX, 0);
        EXPECT_LT(Entry(1).centerY, 0);
        const LONG x = Entry(1).centerX, y = Entry(1).centerY;
        EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, 1131), SB_CTL), x);
        // Outside the paper the watermark no longer follows.
        w32test::MouseMove(dialog, b.x + 40, centre.y, true);
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
        EXPECT_EQ(Entry(1).centerX, x);
        EXPECT_EQ(Entry(1).centerY, y);
        w32test::MouseUp(dialog, centre.x, centre.y);

        // The preview: the cross on the centre in blue, the sample in the density.
        SendMessageW(dialog, WM_PAINT, 0, 0);
        // The cross is expected where the button went down, so neither the move outside nor the
        // release at the centre shifted it.
        EXPECT_EQ(w32test::WindowPixel(dialog, centre.x + 10, centre.y - 5), RGB(0, 0, 255));
        RECT sample{};
        GetWindowRect(GetDlgItem(dialog, 1133), &sample);
        // Four pixels in from the corner, to probe the inside of the sample and not its edge.
        POINT s{sample.left + 4, sample.top + 4};
        ScreenToClient(dialog, &s);
        // The density is one gray level used for red, green and blue alike.
        const BYTE v = BYTE(Entry(1).color);
        EXPECT_EQ(w32test::WindowPixel(dialog, s.x, s.y), RGB(v, v, v));

        // On "no watermark" the mouse does nothing.
        w32test::SelectItem(GetDlgItem(dialog, 1103), 0);
        const LONG before = Entry(0).centerX;
        w32test::MouseDown(dialog, centre.x + 20, centre.y);
        EXPECT_EQ(Entry(0).centerX, before);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(context->bWatermarkCurrent, 1) << "Cancel writes nothing back";
}

TEST_F(WatermarkEditor, RestoreDefaultsKeepsTheText) {
    context->bWatermarkCurrent = 1;
    lstrcpyW(Entry(1).text, u"KEEP");
    lstrcpyW(Entry(1).font, u"Arial");
    Entry(1).style = 4;
    Entry(1).size = 200;
    Entry(1).angle = 300;
    Entry(1).selectColor = 3;
    Entry(1).color = 10;
    Entry(1).centerX = 50;
    Entry(1).centerY = -50;
    Run([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1108), u"Arial");
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1110, CB_GETCURSEL, 0, 0), 3);
        w32test::ClickItem(dialog, 1140);
        // The controls must show the defaults right after the click, before OK.
        EXPECT_EQ(Text(dialog, 1108), u"ＭＳ Ｐゴシック");
        EXPECT_EQ(Text(dialog, 1114), u"72");
        EXPECT_EQ(Text(dialog, 1117), u"0");
        w32test::ClickItem(dialog, IDOK);
    });
    const WATERMARK_ENTRY& e = Entry(1);
    // The text is the one value that restoring leaves alone. The slot is read after OK, so these
    // are the values that remain once the dialog is closed.
    EXPECT_EQ(std::u16string(e.text), u"KEEP");
    EXPECT_EQ(std::u16string(e.font), u"ＭＳ Ｐゴシック");
    EXPECT_EQ(e.style, 1u);
    EXPECT_EQ(e.size, 72u);
    EXPECT_EQ(e.angle, 0);
    EXPECT_EQ(e.selectColor, 0u);
    EXPECT_EQ(e.color, 126u);
    EXPECT_EQ(e.centerX, 0);
    EXPECT_EQ(e.centerY, 0);
}

} // namespace
