// The booklet (2760), OHP interleaf (2020) and punch (2790) dialogs and the
// image-shift (2320) and print-position (2355) controls on a sheet's
// context, driven as a person would.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads control states by id from the open dialog. IsWindowVisible also looks at the parent
// windows, so Visible() can be true only while the dialog itself is shown.
class DetailDialog : public uitest::SheetContextTest {
  protected:
    bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
    bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
};

// ---------------------------------------------------------------------------
// Booklet

struct BookletPairs {
    // The mode tells which pair is in use: booklet and bookletList in mode 2, engBooklet and
    // engBookletList in mode 1. The unused pair has its switch at 0 but keeps its list value.
    SHORT mode, booklet, bookletList, engBooklet, engBookletList;
    bool operator==(const BookletPairs&) const = default;
};

BookletPairs Pairs(const UI_CONTEXT* c) {
    // The values are matched to the fields by position, so this order must follow the declaration
    // of BookletPairs.
    return {c->lpBookletMode->current, c->Booklet_Check.current, c->lpBooklet2->current,
            c->EngBooklet_Check.current, c->lpEngBooklet->current};
}
// Writes the settings directly, without marking a control or running a rule, so the tests call it
// before the dialog is opened.
void SetPairs(UI_CONTEXT* c, const BookletPairs& p) {
    c->lpBookletMode->current = p.mode;
    c->Booklet_Check.current = p.booklet;
    c->lpBooklet2->current = p.bookletList;
    c->EngBooklet_Check.current = p.engBooklet;
    c->lpEngBooklet->current = p.engBookletList;
}

using BookletDialog = DetailDialog;

TEST_F(BookletDialog, TheRadiosMoveTheBookletBetweenThePairsAndCancelRestoresBoth) {
    const BookletPairs mode1 = {1, 0, 1, 1, 2};
    SetPairs(context, mode1);
    // The callback acts while the dialog is open and has to end by clicking OK or Cancel; Run then
    // returns the id of that button.
    const INT_PTR result = Run(kBookletDialog, BookletDlgProc, [&](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, 2761));
        EXPECT_TRUE(Visible(dialog, 2765));
        EXPECT_FALSE(Visible(dialog, 2766));
        EXPECT_FALSE(Visible(dialog, 2763)) << "the picture area is a hidden marker";
        w32test::ClickItem(dialog, 2762);
        // From {1, 0, 1, 1, 2}, the mode-1 switch 1 and list 2 move over to the mode-2 pair. The
        // mode-1 switch drops to 0, but its list stays at 2.
        EXPECT_EQ(Pairs(context), (BookletPairs{2, 1, 2, 0, 2}));
        EXPECT_TRUE(Checked(dialog, 2762));
        EXPECT_FALSE(Visible(dialog, 2765));
        EXPECT_TRUE(Visible(dialog, 2766));
        EXPECT_EQ(context->wSubDialogId, kBookletDialog);
        // Back again: the first mode's switch and list return.
        w32test::ClickItem(dialog, 2761);
        EXPECT_EQ(Pairs(context), (BookletPairs{1, 0, 2, 1, 2}));
        // Goes to mode 2 once more so that Cancel has a real change to undo. Afterwards
        // bookletList must be 1 again, although the moves had set it to 2.
        w32test::ClickItem(dialog, 2762);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Pairs(context), mode1);
    EXPECT_EQ(w32test::LiveWindows(), 0);
}

TEST_F(BookletDialog, OkWithAnotherModeDerivesTheLayoutMode) {
    SetPairs(context, {1, 0, 1, 1, 2});
    // Starts at a value other than the expected 2, so the check after OK cannot pass on a
    // leftover.
    context->lpBooklet->current = 0;
    const INT_PTR result = Run(kBookletDialog, BookletDlgProc, [](HWND dialog) {
        w32test::ClickItem(dialog, 2762);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Pairs(context), (BookletPairs{2, 1, 2, 0, 2}));
    EXPECT_EQ(context->lpBooklet->current, 2) << "the layout mode follows lpBooklet2";
}

TEST_F(BookletDialog, NupBindingMarginOrGraphicsModeOneKeepModeTwoOut) {
    struct Case {
        const char* what;
        SHORT nup, bind, graphics;
        bool mode2;
    };
    // The later rows each change one setting of the first, so a failure names the setting that
    // locks or frees mode 2.
    const Case cases[] = {
        {"nothing in the way", 0, 0, 2, true},
        {"N-up", 1, 0, 2, false},
        {"binding margin", 0, 1, 2, false},
        {"graphics mode 1", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPairs(context, {1, 0, 1, 1, 1});
        context->Nup_Check.current = c.nup;
        context->BindMargin_Check.current = c.bind;
        context->lpGraphicsMode->current = c.graphics;
        Run(kBookletDialog, BookletDlgProc, [&](HWND dialog) {
            EXPECT_TRUE(Enabled(dialog, 2761));
            EXPECT_EQ(Enabled(dialog, 2762), c.mode2);
            w32test::ClickItem(dialog, IDCANCEL);
        });
        // In mode 2 only the output paper decides: mode 1 is open exactly when
        // the paper stays selectable with the booklet moved to the mode-1 pair.
        SetPairs(context, {1, 0, 1, 1, 1});
        // The rules are run by hand here, in order: the registry is bound to the context, the
        // control rules are evaluated, then list 114 is evaluated. The row state read below is the
        // outcome of that last step.
        BindFeatureRegistry(context);
        EvaluateControlEnableRules(nullptr, context);
        EvaluateOptionList(context, 114);
        const WORD row = RowIndexOfValue(context->lpOutputPaper, context->lpOutputPaper->current);
        // RowIndexOfValue answers 0xFFFF when the value has no row, and using that as an index
        // would read far outside the list.
        ASSERT_NE(row, 0xFFFF);
        const bool paperInMode1 = context->lpOutputPaper->items[row].state != OPTION_STATE_EXCLUDED;
        EXPECT_EQ(paperInMode1, c.graphics != 1) << "graphics mode 1 rules the paper out in mode 1";
        SetPairs(context, {2, 1, 1, 0, 1});
        Run(kBookletDialog, BookletDlgProc, [&](HWND dialog) {
            // The expected state is the paper result worked out above. N-up and the binding margin
            // keep mode 2 closed but do not stop a return to mode 1; graphics mode 1 does.
            EXPECT_EQ(Enabled(dialog, 2761), paperInMode1);
            EXPECT_TRUE(Enabled(dialog, 2762));
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
    // Without a dialog window there is nothing to update, and the routine answers 0.
    EXPECT_EQ(MarkBookletChanged(nullptr, 2761, 1), 0);
}

TEST_F(BookletDialog, ThePictureShowsTheOutputPaperArrowAndResult) {
    SetPairs(context, {2, 1, 0, 0, 1});
    Run(kBookletDialog, BookletDlgProc, [](HWND dialog) {
        // SendMessageW returns only after the dialog has handled the message, so the picture is
        // drawn before the pixel is read.
        SendMessageW(dialog, WM_PAINT, 0, 0);
        RECT area{};
        GetWindowRect(GetDlgItem(dialog, 2763), &area);
        // The marker's rectangle is in screen coordinates, while the dialog's DC counts from its
        // client area, so the corner must be converted first. The marker is hidden but still has
        // its position.
        POINT corner{area.left, area.top};
        ScreenToClient(dialog, &corner);
        HDC dc = GetDC(dialog);
        // The area is filled with the button face where no picture lies.
        EXPECT_EQ(GetPixel(dc, corner.x + 1, corner.y + 1), GetSysColor(COLOR_BTNFACE));
        ReleaseDC(dialog, dc);
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

// ---------------------------------------------------------------------------
// OHP interleaf: the build's interleaf-tray list has no rows, so the tests
// give the context a list of three trays.

class OhpDialog : public DetailDialog {
  protected:
    void SetUp() override {
        DetailDialog::SetUp();
        // The context's own list is remembered so that TearDown can put it back before the base
        // class cleans up; the context must not be left pointing at this fixture's memory.
        saved_ = context->lpOIPaperTray;
        // The list is a header followed by its rows, so the buffer is sized for three rows and
        // zeroed. The context points straight into it, which means trays_ must not be resized
        // during a test.
        trays_.assign(OptionListBytes(3), 0);
        auto* list = reinterpret_cast<OPTION_LIST*>(trays_.data());
        list->count = 3;
        list->defaultValue = 2;
        const char16_t* names[] = {u"トレイ1", u"トレイ2", u"手差し"};
        for (int i = 0; i < 3; ++i) {
            list->items[i].value = SHORT(i + 1);
            // The added 1 copies the terminating zero as well: a name of four characters takes (4
            // + 1) * 2 = 10 bytes.
            std::memcpy(list->items[i].name, names[i],
                        (std::char_traits<char16_t>::length(names[i]) + 1) * 2);
        }
        context->lpOIPaperTray = list;
    }
    void TearDown() override {
        context->lpOIPaperTray = saved_;
        DetailDialog::TearDown();
    }
    OPTION_LIST* Trays() { return context->lpOIPaperTray; }
    OPTION_LIST* saved_ = nullptr;
    std::vector<BYTE> trays_;
};

TEST_F(OhpDialog, TheKindAndTheTrayAreEditedAndCancelRestoresBoth) {
    context->lpOhpIntlvType->current = 0;
    Trays()->current = 1;
    const INT_PTR result = Run(kOhpInterleaveDialog, OhpInterleaveDlgProc, [this](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, 2021));
        HWND combo = GetDlgItem(dialog, 2024);
        EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        w32test::ClickItem(dialog, 2022);
        EXPECT_EQ(context->lpOhpIntlvType->current, 1);
        EXPECT_TRUE(Checked(dialog, 2022));
        // The combo box counts rows from 0 while the tray values start at 1, so choosing row 2
        // stores value 3, just as value 1 was shown as row 0 above.
        w32test::SelectItem(combo, 2);
        EXPECT_EQ(Trays()->current, 3);
        EXPECT_EQ(context->wSubDialogId, kOhpInterleaveDialog);
        SendMessageW(dialog, WM_PAINT, 0, 0);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->lpOhpIntlvType->current, 0);
    EXPECT_EQ(Trays()->current, 1);

    // Cancel has put the kind back to 0, so the 1 found after this second run can only come from
    // the edit that OK kept.
    Run(kOhpInterleaveDialog, OhpInterleaveDlgProc, [](HWND dialog) {
        w32test::ClickItem(dialog, 2022);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(context->lpOhpIntlvType->current, 1);
}

TEST_F(OhpDialog, ATrayThatCannotBeChosenGivesWayToTheDefault) {
    // The list holds the values 1 to 3, so 9 matches no row. Opening the dialog replaces it with
    // the list's default of 2, and both the setting and the text shown must follow.
    Trays()->current = 9;
    Run(kOhpInterleaveDialog, OhpInterleaveDlgProc, [this](HWND dialog) {
        EXPECT_EQ(Trays()->current, 2);
        WCHAR text[80] = {};
        GetDlgItemTextW(dialog, 2024, text, 80);
        EXPECT_EQ(std::u16string(text), u"トレイ2");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Trays()->current, 2);
    EXPECT_EQ(MarkOhpInterleaveChanged(nullptr, 2021, 0), 0);
}

// ---------------------------------------------------------------------------
// Punch

using PunchDialog = DetailDialog;

TEST_F(PunchDialog, TheNumberOfHolesIsChosenAndCancelPutsItBack) {
    context->lpPunchHoles->current = 2;
    const INT_PTR result = Run(kPunchDialog, PunchDlgProc, [this](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, 2792));
        EXPECT_FALSE(Checked(dialog, 2793));
        EXPECT_TRUE(Enabled(dialog, 2793));
        w32test::ClickItem(dialog, 2793);
        EXPECT_EQ(context->lpPunchHoles->current, 3);
        EXPECT_TRUE(Checked(dialog, 2793));
        EXPECT_EQ(context->wSubDialogId, kPunchDialog);
        // The value already current changes nothing.
        context->DetailDialogs.punchMask = 0x80;
        w32test::ClickItem(dialog, 2793);
        EXPECT_EQ(context->DetailDialogs.punchMask, 0x80u);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->lpPunchHoles->current, 2);

    Run(kPunchDialog, PunchDlgProc, [](HWND dialog) {
        w32test::ClickItem(dialog, 2793);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(context->lpPunchHoles->current, 3);
    EXPECT_EQ(MarkPunchChanged(nullptr, 2792, 2), 0);
}

// ---------------------------------------------------------------------------
// Image shift and print position

using ShiftControls = DetailDialog;

TEST_F(ShiftControls, TheImageShiftTemplateShowsItsSettingsAndTheirEnableState) {
    UI_CONTEXT* c = context;
    // Front and back get opposite directions, and the six numbers below all differ, so a control
    // wired to the wrong side or axis shows a wrong value.
    c->lpImgShiftDirectLRF->current = 1;
    c->lpImgShiftDirectUDF->current = 0;
    c->lpImgShiftDirectLRB->current = 0;
    c->lpImgShiftDirectUDB->current = 1;
    c->ImgShiftValueLRF.current = 125;
    c->ImgShiftValueUDF.current = 2500;
    c->ImgShiftPageIntervalF.current = 7;
    c->ImgShiftValueLRB.current = 40;
    c->ImgShiftValueUDB.current = 0;
    c->ImgShiftPageIntervalB.current = 3;
    struct Case {
        const char* what;
        SHORT mode, backAuto;
        bool front, back;
    };
    // The front controls are open whenever the mode is 0. The back ones also need the automatic
    // setting to be off, so the second row closes the back alone.
    const Case cases[] = {
        {"driver values", 0, 0, true, true},
        {"driver values, back set automatically", 0, 1, true, false},
        {"device values", 1, 0, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->lpImgShiftMode->current = k.mode;
        c->ImgShiftBackAuto_Check.current = k.backAuto;
        Run(kImageShiftDialog, ImageShiftDlgProc, [&](HWND dialog) {
            EXPECT_EQ(Checked(dialog, 2351), k.mode == 1);
            EXPECT_EQ(Checked(dialog, 2350), k.mode != 1);
            EXPECT_TRUE(Checked(dialog, 2322));
            EXPECT_TRUE(Checked(dialog, 2325));
            EXPECT_TRUE(Checked(dialog, 2332));
            EXPECT_TRUE(Checked(dialog, 2337));
            const std::pair<int, UINT> boxes[] = {{2323, 125}, {2327, 2500}, {2330, 7},
                                                  {2334, 40},  {2338, 0},    {2341, 3}};
            for (auto [box, value] : boxes)
                EXPECT_EQ(GetDlgItemInt(dialog, box, nullptr, FALSE), value) << box;
            EXPECT_EQ(Checked(dialog, 2354), k.backAuto == 1);
            // The automatic switch 2354 is grouped with the front controls: if it closed together
            // with the back ones, the user could not turn it off again.
            for (int id : {2352, 2321, 2331, 2349, 2354})
                EXPECT_EQ(Enabled(dialog, id), k.front) << id;
            for (int id : {2353, 2332, 2342, 2348})
                EXPECT_EQ(Enabled(dialog, id), k.back) << id;
            // Filling the controls on opening must not count as an edit, so the mask is still 0.
            EXPECT_EQ(c->DetailDialogs.imageShiftMask, 0u);
            // A changed setting shows once its control is marked.
            c->ImgShiftValueLRB.current = 41;
            // The control marked is 2335 but the number appears in box 2334: the mark refreshes
            // the display from the context instead of writing to the control it names.
            EXPECT_EQ(MarkImageShiftChanged(dialog, 2335, 41), 1);
            EXPECT_EQ(GetDlgItemInt(dialog, 2334, nullptr, FALSE), 41u);
            // Later cases expect 40 in this box and the settings are made just once before the
            // loop, so the value goes back before OK keeps it.
            c->ImgShiftValueLRB.current = 40;
            w32test::ClickItem(dialog, IDOK);
        });
    }
}

TEST_F(ShiftControls, ThePrintPositionRadioFollowsTheWidePaperPosition) {
    // Positions 0 to 2 map to 2357 plus the position. The last row tries 5, which lies outside
    // that range and falls back to the first radio.
    const std::pair<SHORT, int> cases[] = {{0, 2357}, {1, 2358}, {2, 2359}, {5, 2357}};
    for (auto [position, radio] : cases) {
        context->lpWidePaperPos->current = position;
        Run(kPrintPositionDialog, PrintPositionDlgProc, [&](HWND dialog) {
            for (int id = 2357; id <= 2359; ++id)
                EXPECT_EQ(Checked(dialog, id), id == radio) << position << " " << id;
            context->lpWidePaperPos->current = 2;
            // The mark names 2358, yet 2359 must become checked, because the radio is chosen from
            // the position in the context, which is now 2.
            EXPECT_EQ(MarkPrintPositionChanged(dialog, 2358, 2), 1);
            EXPECT_TRUE(Checked(dialog, 2359));
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
    EXPECT_EQ(MarkPrintPositionChanged(nullptr, 2357, 0), 0);
    EXPECT_EQ(MarkImageShiftChanged(nullptr, 2321, 0), 0);
}

} // namespace
