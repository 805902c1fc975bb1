// The binding margin dialog 2300 on a sheet's context, driven as a person
// would: the limits automatic reduction leaves, the margins cut to them and
// reported, the forced parallel shift, the boxes' key filters and checks, the
// same-value switch, Cancel, the binding-position names and the picture.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"

#include <functional>
#include <string>

namespace {

std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

std::u16string Name(const OPTION_ITEM& item) {
    return item.name;
}

class GutterDialog : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        // A binding margin in force on A4 (10 mm front and back, left edge).
        context->BindMargin_Check.current = 1;
        ASSERT_EQ(context->Layout_Check2.current, 1);
        ASSERT_EQ(context->lpBindMargin->current, 1);
        w32test::ClearMessageBoxes();
        w32test::ClearBeeps();
    }
    INT_PTR Run(std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(kGutterDialog, GutterDlgProc, std::move(script));
    }
    void Settings(SHORT mode, SHORT front, SHORT back, SHORT equal = 0) {
        context->lpMarginMode->current = mode;
        context->fMargin.current = front;
        context->bMargin.current = back;
        context->MarginEqual_Check.current = equal;
    }
};

// On A4 to A4 the room at the minimum zoom z is (100 - z) % of the printable
// width 201.88 mm (the height leaves more): 90 % leaves 20 mm, 100 % none.
TEST_F(GutterDialog, LimitsFollowTheRoomLeftAtTheMinimumZoom) {
    struct Case {
        const char* what;
        SHORT bind, mode, zoomMinimum, front, back, equal;
        DWORD flags;
        SHORT frontMaximum, backMaximum, frontOut, backOut;
    };
    const Case cases[] = {
        {"no binding margin", 0, 2, 90, 30, 30, 0, 0, 50, 50, 30, 30},
        {"parallel shift", 1, 1, 90, 30, 30, 0, 0, 50, 50, 30, 30},
        {"room above the static limits", 1, 2, 25, 30, 30, 0, 0, 50, 50, 30, 30},
        {"limits cut, margins fit", 1, 2, 90, 10, 10, 0, 0x05, 20, 20, 10, 10},
        {"margins clamped; the zoom below its minimum", 1, 2, 90, 30, 25, 0, 0x2305, 20, 20, 20, 20},
        {"back set to front", 1, 2, 90, 15, 5, 1, 0x405, 20, 20, 15, 15},
        {"ranges collapse", 1, 2, 100, 10, 10, 0, 0x2335, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->BindMargin_Check.current = c.bind;
        context->Zoom.minimum = c.zoomMinimum;
        Settings(c.mode, c.front, c.back, c.equal);
        SHORT fx = -1, fn = -1, bx = -1, bn = -1, f = -1, b = -1;
        EXPECT_EQ(ComputeGutterLimits(context, &fx, &fn, &bx, &bn, &f, &b), c.flags);
        EXPECT_EQ(fx, c.frontMaximum);
        EXPECT_EQ(bx, c.backMaximum);
        EXPECT_EQ(fn, 0);
        EXPECT_EQ(bn, 0);
        EXPECT_EQ(f, c.frontOut);
        EXPECT_EQ(b, c.backOut);
        // The settings themselves are left alone; every output may be null.
        EXPECT_EQ(context->fMargin.current, c.front);
        EXPECT_EQ(ComputeGutterLimits(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  c.flags);
    }
    // The print-on-demand binding margin counts as well.
    context->BindMargin_Check.current = 0;
    context->POD_Check.current = 1;
    context->POD_BindMargin_Check.current = 1;
    context->Zoom.minimum = 90;
    Settings(2, 10, 10);
    EXPECT_NE(ComputeGutterLimits(context, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) & 0x05, 0u);
    EXPECT_EQ(ComputeGutterLimits(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
}

TEST_F(GutterDialog, AMarginAboveTheLimitIsCutWhenTheDialogOpensAndListedInTheNotice) {
    context->Zoom.minimum = 90;
    Settings(2, 30, 10);
    const INT_PTR result = Run([this](HWND dialog) {
        EXPECT_EQ(context->fMargin.current, 20);
        EXPECT_EQ(context->bMargin.current, 10);
        EXPECT_EQ(ItemText(dialog, 2306), u"20");
        EXPECT_EQ(ItemText(dialog, 2310), u"10");
        EXPECT_EQ(ItemText(dialog, 2308), u"(0-20mm)");
        EXPECT_EQ(ItemText(dialog, 2312), u"(0-20mm)");
        EXPECT_EQ(SendDlgItemMessageW(dialog, 2307, UDM_GETRANGE, 0, 0), MAKELONG(20, 0));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2302), UINT(BST_CHECKED));
        // The one-shot notice waits for the first drawing of button 2316.
        EXPECT_EQ(context->bNoticeShown, 1u);
        WCHAR text[kGutterNoticeChars] = {};
        EXPECT_EQ(BuildGutterAdjustedText(dialog, context, text), 1);
        EXPECT_EQ(std::u16string(text), u"#25502#22311[#21482|20]");
        EXPECT_TRUE(w32test::MessageBoxes().empty()) << "no box while the dialog opens";
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context->fMargin.current, 20);
    // The binding-position texts carry the margins.
    EXPECT_EQ(Name(context->lpBindMargin->items[0]), u"#21460(20, 10 mm)");
    EXPECT_EQ(Name(context->lpBindMargin->items[4]), u"#21205") << "the details row keeps its text";
}

TEST_F(GutterDialog, SwitchingToAutomaticReductionCutsMarginsOrForcesParallelShift) {
    // The room left cuts the front margin: the notice lists it.
    context->Zoom.minimum = 90;
    Settings(1, 30, 10);
    Run([this](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 2308), u"(0-50mm)");
        w32test::ClickItem(dialog, 2302);
        EXPECT_EQ(context->lpMarginMode->current, 2);
        EXPECT_EQ(context->fMargin.current, 20);
        EXPECT_EQ(ItemText(dialog, 2306), u"20");
        EXPECT_EQ(ItemText(dialog, 2308), u"(0-20mm)");
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21019");
        EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25502#22311[#21482|20]");
        EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_ICONINFORMATION));
        w32test::ClickItem(dialog, IDOK);
    });

    // No room at all: parallel shift comes back, automatic reduction is
    // disabled for the rest of the dialog and the margins stay, silently.
    w32test::ClearMessageBoxes();
    context->Zoom.minimum = 100;
    Settings(1, 10, 10);
    Run([this](HWND dialog) {
        w32test::ClickItem(dialog, 2302);
        EXPECT_EQ(context->lpMarginMode->current, 1);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2301), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2302), UINT(BST_UNCHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2302)));
        EXPECT_EQ(context->fMargin.current, 10);
        EXPECT_EQ(ItemText(dialog, 2308), u"(0-50mm)");
        w32test::ClickItem(dialog, 2301);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2302)));
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_TRUE(w32test::MessageBoxes().empty());
}

TEST_F(GutterDialog, BoxesTakeDigitsUpToTheLimitAndRefuseAnEmptyBox) {
    Settings(1, 10, 10);
    const INT_PTR result = Run([this](HWND dialog) {
        HWND front = GetDlgItem(dialog, 2306);
        w32test::TypeText(front, u"9a");
        EXPECT_EQ(ItemText(dialog, 2306), u"9");
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{10}) << "the letter is refused";
        EXPECT_EQ(context->fMargin.current, 9);
        // 99 is above the limit of 50: the box shows 50, selected.
        w32test::TypeText(front, u"99");
        EXPECT_EQ(ItemText(dialog, 2306), u"50");
        EXPECT_EQ(context->fMargin.current, 50);
        EXPECT_EQ(GetFocus(), front);
        DWORD start = 1, end = 0;
        SendMessageW(front, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 2u);
        // An emptied box keeps the margin until the box is checked.
        w32test::TypeText(front, u"\b");
        EXPECT_EQ(ItemText(dialog, 2306), u"");
        EXPECT_EQ(context->fMargin.current, 50);
        // Leaving it for Cancel checks nothing; leaving it for another box does.
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        SetFocus(front);
        SetFocus(GetDlgItem(dialog, 2310));
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21009");
        EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#21014[#21480|0|50]");
        EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_ICONWARNING));
        EXPECT_EQ(ItemText(dialog, 2306), u"0");
        EXPECT_EQ(GetFocus(), front);
        // OK checks again: the emptied back box keeps the dialog open.
        w32test::TypeText(GetDlgItem(dialog, 2310), u"\b");
        w32test::ClearMessageBoxes();
        w32test::ClickItem(dialog, IDOK);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(ItemText(dialog, 2310), u"0");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2310));
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context->fMargin.current, 0);
    EXPECT_EQ(context->bMargin.current, 0);
}

TEST_F(GutterDialog, TheSameValueSwitchCopiesTheFrontMarginToTheBack) {
    Settings(1, 12, 7);
    Run([this](HWND dialog) {
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2310)));
        w32test::ClickItem(dialog, 2315);
        EXPECT_EQ(context->MarginEqual_Check.current, 1);
        EXPECT_EQ(context->bMargin.current, 12);
        EXPECT_EQ(ItemText(dialog, 2310), u"12");
        for (int id = 2309; id <= 2312; ++id)
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        w32test::TypeText(GetDlgItem(dialog, 2306), u"25");
        EXPECT_EQ(ItemText(dialog, 2310), u"25");
        EXPECT_EQ(context->bMargin.current, 25);
        w32test::ClickItem(dialog, 2315);
        EXPECT_EQ(context->MarginEqual_Check.current, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 2310)));
        w32test::ClickItem(dialog, 2315);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(Name(context->lpBindMargin->items[1]), u"#21461(25 mm)");

    // Opening with the switch on disables the back-margin controls at once.
    Run([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2315), UINT(BST_CHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2311)));
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(GutterDialog, CancelPutsBackTheFiveSettingsAndTheDetailsRowIsNeverListed) {
    Settings(1, 10, 10);
    const INT_PTR result = Run([this](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 2304);
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 4);
        for (int i = 0; i < 4; ++i) {
            WCHAR text[80] = {};
            SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            EXPECT_EQ(std::u16string(text), Name(context->lpBindMargin->items[i]));
        }
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
        w32test::SelectItem(combo, 2);
        EXPECT_EQ(context->lpBindMargin->current, 3);
        EXPECT_EQ(context->wSubDialogId, kGutterDialog);
        w32test::ClickItem(dialog, 2302);
        w32test::ClickItem(dialog, 2315);
        w32test::TypeText(GetDlgItem(dialog, 2306), u"33");
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->lpBindMargin->current, 1);
    EXPECT_EQ(context->lpMarginMode->current, 1);
    EXPECT_EQ(context->MarginEqual_Check.current, 0);
    EXPECT_EQ(context->fMargin.current, 10);
    EXPECT_EQ(context->bMargin.current, 10);
    EXPECT_EQ(Name(context->lpBindMargin->items[3]), u"#21463(10, 10 mm)");
    EXPECT_EQ(w32test::LiveWindows(), 0);
}

TEST_F(GutterDialog, MarksReachTheOpenDialogOnly) {
    EXPECT_EQ(MarkGutterChanged(nullptr, 2304, 1), 0);
    Settings(1, 10, 10);
    Run([this](HWND dialog) {
        // A change the constraint engine makes is shown once it is marked.
        context->lpMarginMode->current = 2;
        EXPECT_EQ(MarkControlChanged(dialog, 2302, 2), 1);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2302), UINT(BST_CHECKED));
        context->MarginEqual_Check.current = 1;
        EXPECT_EQ(MarkGutterChanged(dialog, 2315, 1), 1);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2315), UINT(BST_CHECKED));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2310)));
        EXPECT_EQ(context->DetailDialogs.gutterMask, 0u);
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(GutterDialog, ThePictureTurnsForLandscapeAndTheTwoUpLayoutsFiveAndEight) {
    struct Case {
        const char* what;
        SHORT orientation, nup, layout;
        bool turned;
    };
    const Case cases[] = {
        {"portrait", 1, 0, 0, false},           {"landscape", 2, 0, 0, true},
        {"portrait, layout 5", 1, 1, 5, true},  {"landscape, layout 5", 2, 1, 5, false},
        {"portrait, layout 6", 1, 1, 6, false},
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->lpOrientation->current = c.orientation;
        context->Nup_Check.current = c.nup;
        context->lpLayout->current = c.layout;
        Run([&](HWND dialog) {
            SendMessageW(dialog, WM_PAINT, 0, 0);
            HDC dc = GetDC(dialog);
            // The canvas corner shows the button face; the picture sits at
            // (217, 29), or at (210, 36) when turned.
            EXPECT_EQ(GetPixel(dc, 218, 30) == face, !c.turned);
            EXPECT_EQ(GetPixel(dc, 211, 37) == face, c.turned);
            ReleaseDC(dialog, dc);
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
}

TEST_F(GutterDialog, HelpGoesToTheSharedTopics) {
    w32test::ClearHelpCalls();
    Run([](HWND dialog) {
        HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 2306, GetDlgItem(dialog, 2306), 0, {0, 0}};
        SendMessageW(dialog, WM_HELP, 0, LPARAM(&info));
        SendMessageW(dialog, WM_CONTEXTMENU, WPARAM(dialog), 0);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    const auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, UINT(HELP_WM_HELP));
    EXPECT_TRUE(calls[0].file.ends_with(u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp"));
    const DWORD* table = reinterpret_cast<const DWORD*>(calls[0].data);
    int topic = 0;
    for (; table[0] != 0; table += 2)
        if (table[0] == 2306) topic = int(table[1]);
    EXPECT_EQ(topic, 34);
    EXPECT_EQ(calls[1].command, UINT(HELP_CONTEXTMENU));
}

// Without memory for its block the dialog says so and ends as cancelled
// before it shows: no OK for a change it could not take.
TEST_F(GutterDialog, WithoutItsBlockTheDialogSaysSoAndNeverOpens) {
    const SHORT mode = context->lpMarginMode->current;
    w32test::FailNth(w32test::Fault::Alloc, 1);
    bool shown = false;
    const INT_PTR result = Run([&shown](HWND dialog) {
        shown = true;
        w32test::ClickItem(dialog, 2302);
        w32test::ClickItem(dialog, IDOK);
    });
    w32test::FailNth(w32test::Fault::Alloc, 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->lpMarginMode->current, mode);
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25702");
}

} // namespace
