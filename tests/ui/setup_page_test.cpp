// The Setup page on a document sheet of the installed printer, used the way a
// person uses it: controls clicked, combo items picked, numbers typed, the
// sheet's buttons pressed; the controls, the sheet's UI_CONTEXT, the
// notices shown and the pictures drawn are read back.
#include "ui/support/ui_fixture.h"

#include <w32/testing/timers.h>

#include "settings/driver_services.h"
#include "support/memory_bitmap.h"
#include "ui/support/sheet_context.h"
#include "settings/ui_context.h"
#include "ui/entry/entry.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace uitest {
namespace {

// Signature of the exported entry that the fixture calls with PROPSHEETUI_REASON_INIT in Open and
// PROPSHEETUI_REASON_DESTROY in Close.
typedef LONG (*PFN_Sheets)(PROPSHEETUI_INFO*, LPARAM);

// The common property-sheet library as a test plays it: it takes the pages
// the library adds and records the results the pages report.
struct Host {
    // Kept in the order in which the pages were added. Show passes the array on as it is and takes
    // index 0 for the Setup page.
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<LPARAM> results;
    // The handle is the address of the Host that Open put into the PROPSHEETUI_INFO. A result
    // arrives in the second parameter, a page in the first; any other function is answered with 0,
    // which means failure.
    static LONG_PTR Callback(HANDLE h, UINT function, LPARAM l1, LPARAM l2) {
        auto* host = static_cast<Host*>(h);
        if (function == CPSFUNC_SET_RESULT) {
            host->results.push_back(l2);
            return 1;
        }
        if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 0;
        host->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(l1));
        // The running count serves as the handle of the added page. It is taken after the push, so
        // the first page gets 1 and no page gets 0, which would read as a failure.
        return LONG_PTR(host->pages.size());
    }
};

class SetupPage : public UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        sheets_ = Export<PFN_Sheets>("DrvDocumentPropertySheets");
        // A fatal failure in SetUp keeps the test body from running, so no test calls a null
        // entry.
        ASSERT_NE(sheets_, nullptr);
    }
    void TearDown() override {
        // Destroying the sheet calls into the library under test, so it has to come before the
        // base class is torn down.
        Close();
        UiLibraryTest::TearDown();
    }

    // Creates the document sheet's pages and context (as the sheet library's
    // INIT does); the page windows come with Show.
    void Open(DWORD fMode = DM_IN_PROMPT | DM_OUT_BUFFER) {
        // The name, the header, the output DEVMODE and the info are members and not locals because
        // they point at one another and the pages are used long after Open has returned.
        name_ = kPrinter;
        // Tests that open a sheet for each case start with an empty page list and no results left
        // from the case before.
        host_ = Host{};
        header_ = DOCUMENTPROPERTYHEADER{
            sizeof header_, 0, printer_, name_.data(), nullptr, &out_.dmPublic, DRV_DEVMODE_SIZE, fMode};
        // UserData starts at 0 and is filled in by the library during INIT. The Host's address
        // goes in as the sheet handle, which is how Callback finds it again.
        info_ = PROPSHEETUI_INFO{sizeof info_,     0x100, 0, PROPSHEETUI_REASON_INIT, &host_, Host::Callback,
                                 LPARAM(&header_), 0,     0};
        ASSERT_EQ(sheets_(&info_, LPARAM(&header_)), 1);
        // This is the context the pages work on, not a copy. Tests change it between Open and Show
        // to prepare what the page finds, and read it afterwards.
        context = reinterpret_cast<PAGE_SET*>(info_.UserData)->pUiContext;
        ASSERT_NE(context, nullptr);
    }
    void Close() {
        // UserData is 0 until a sheet has been opened, so there is nothing to destroy before that.
        if (info_.UserData == 0) return;
        info_.Reason = PROPSHEETUI_REASON_DESTROY;
        sheets_(&info_, 0);
        // The context belongs to the library and ends with the sheet, so tests read their results
        // from it before they call Close.
        context = nullptr;
    }
    // Shows the sheet with the Setup page in front; the script acts on it.
    // The sheet is cancelled unless the script ends it. The sheet's result.
    INT_PTR Show(std::function<void(HWND sheet, HWND page)> script) {
        // PropertySheetW does not return until the sheet has ended, so the script must be queued
        // before the call. For the same reason the captured references stay valid while it runs.
        w32test::PushUserScript([&](HWND sheet) {
            sheet_ = sheet;
            script(sheet, w32test::SheetPage(sheet, 0));
        });
        PROPSHEETHEADERW psh{};
        psh.dwSize = sizeof psh;
        psh.nPages = UINT(host_.pages.size());
        // No PSH_PROPSHEETPAGE flag is set, so the sheet reads this as an array of page handles.
        // The sheet destroys its pages when it ends, which allows one Show for each Open.
        psh.phpage = host_.pages.data();
        const INT_PTR result = PropertySheetW(&psh);
        // SheetChanged looks for the Apply button through this window, so it is meaningful only
        // inside a script.
        sheet_ = nullptr;
        return result;
    }

    static HWND Item(HWND page, int id) { return GetDlgItem(page, id); }
    static std::u16string Text(HWND window) {
        WCHAR text[256] = {};
        GetWindowTextW(window, text, 256);
        return text;
    }
    // Reads the texts as the combo offers them, in its order. Each must fit into 128 characters
    // with its null, because CB_GETLBTEXT takes no length.
    static std::vector<std::u16string> Entries(HWND combo) {
        std::vector<std::u16string> entries;
        const int n = int(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            WCHAR text[128] = {};
            SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            entries.push_back(text);
        }
        return entries;
    }
    // Gives -1 when nothing is selected. Callers that use the result as an index into Entries rely
    // on a selection being there.
    static int Selected(HWND combo) { return int(SendMessageW(combo, CB_GETCURSEL, 0, 0)); }
    static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // Picks the combo entry that shows the row of the list holding `value`.
    static void Pick(HWND page, int id, const OPTION_LIST* list, SHORT value) {
        const OPTION_ITEM* row = ListRow(list, value);
        ASSERT_NE(row, nullptr) << "no row " << value;
        HWND combo = Item(page, id);
        // The entry is looked up by its text because the combo may leave rows out, so a row's
        // place in the list need not be its place in the combo. A start of -1 searches from the
        // first entry.
        const int at = int(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(row->name)));
        ASSERT_GE(at, 0) << "row " << value << " is not offered";
        w32test::SelectItem(combo, at);
    }
    // A property sheet enables its Apply button once a page reports a change, so the button's
    // state tells whether the sheet counts as changed.
    bool SheetChanged() const { return IsWindowEnabled(GetDlgItem(sheet_, ID_APPLY_NOW)) != FALSE; }

    UI_CONTEXT* context = nullptr;

  private:
    PFN_Sheets sheets_ = nullptr;
    std::u16string name_;
    alignas(8) DRV_DEVMODE out_{};
    DOCUMENTPROPERTYHEADER header_{};
    PROPSHEETUI_INFO info_{};
    Host host_;

  protected:
    HWND sheet_ = nullptr;
    const std::vector<LPARAM>& Results() const { return host_.results; }
};

// The fill colour of a picture of the resource library, and the colour a
// picture leaves on a background: its mask ANDed, its image XORed (inside
// their black frames).
COLORREF Color(UINT id) {
    // The id's high byte becomes red and its low byte green, so neighbouring ids differ in colour.
    // Picture 10200 is 0x27D8, which gives red 0x27, green 0xD8 and blue 0xA5.
    return COLORREF(RGB((id >> 8) & 0xFF, id & 0xFF, 0xA5));
}
COLORREF Masked(COLORREF background, UINT image, UINT mask) {
    // For the button face with image 10200 and mask 10201, 0xC0C0C0 AND 0xA5D927 is 0x80C000, and
    // XOR 0xA5D827 gives 0x251827. COLORREF values hold blue in the high byte and red in the low
    // one.
    return (background & Color(mask)) ^ Color(image);
}
constexpr COLORREF kButtonFace = 0xC0C0C0;

// The pixel a little inside the top left corner of a control's place on the page.
COLORREF PixelIn(HWND page, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, id), &r);
    // Four pixels in lies past the black frame of a picture. The rectangle is in screen
    // coordinates and has to be converted, because the pixel is read from the page's own client
    // area.
    POINT p{r.left + 4, r.top + 4};
    ScreenToClient(page, &p);
    return w32test::WindowPixel(page, p.x, p.y);
}

// Cuts each character to one byte so that test messages are readable. It is meant for plain ASCII
// texts such as #32522 or typed digits.
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

TEST_F(SetupPage, TheControlsShowTheSheetsSettings) {
    Open();
    Show([&](HWND, HWND page) {
        EXPECT_EQ(Text(Item(page, 103)), u"1");
        EXPECT_TRUE(Checked(page, 106));
        EXPECT_FALSE(Checked(page, 107));
        EXPECT_TRUE(Checked(page, 142)) << "sort is on by default";
        // Same size as the document: no zoom of the user's own.
        EXPECT_EQ(Text(Item(page, 116)), u"100");
        EXPECT_FALSE(IsWindowEnabled(Item(page, 116)));
        EXPECT_FALSE(IsWindowEnabled(Item(page, 117)));
        EXPECT_EQ(Selected(Item(page, 114)), 0);
        // Resource texts appear in these tests as # and a number, so a check names the string that
        // was used and not its wording.
        EXPECT_EQ(Entries(Item(page, 114)).front(), u"#21316");
        // The rotated sizes are offered as output paper only.
        const std::vector<std::u16string> documentSizes = Entries(Item(page, 111));
        const std::vector<std::u16string> outputSizes = Entries(Item(page, 114));
        for (const char16_t* rotated : {u"#32522", u"#32525", u"#32526"}) {
            // Each rotated size must be missing from the document list and appear exactly once in
            // the output list, so a doubled entry fails as well.
            EXPECT_EQ(std::count(documentSizes.begin(), documentSizes.end(), rotated), 0) << Narrow(rotated);
            EXPECT_EQ(std::count(outputSizes.begin(), outputSizes.end(), rotated), 1) << Narrow(rotated);
        }
        EXPECT_EQ(documentSizes[size_t(Selected(Item(page, 111)))], u"#32501") << "A4";
        // The layout combos hold their rows' values for drawing.
        HWND layouts = Item(page, 125);
        ASSERT_EQ(SendMessageW(layouts, CB_GETCOUNT, 0, 0), 5);
        // The values are not in ascending order, so an entry's position says nothing about its
        // value; code that draws or reads an item needs its item data.
        const LRESULT values[] = {8, 10, 5, 6, 7};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(SendMessageW(layouts, CB_GETITEMDATA, WPARAM(i), 0), values[i]);
        EXPECT_EQ(SendMessageW(layouts, CB_GETITEMHEIGHT, 0, 0), 25);
        EXPECT_EQ(Entries(Item(page, 127)), (std::vector<std::u16string>{u"#21427", u"#21428"}));
        // The spins move their edits within the settings' ranges.
        EXPECT_EQ(SendMessageW(Item(page, 104), UDM_GETBUDDY, 0, 0), LRESULT(Item(page, 103)));
        // UDM_GETRANGE returns the maximum in the low word and the minimum in the high word:
        // copies run from 1 to 999, and the zoom below from 25 to 400.
        EXPECT_EQ(SendMessageW(Item(page, 104), UDM_GETRANGE, 0, 0), MAKELONG(999, 1));
        EXPECT_EQ(SendMessageW(Item(page, 117), UDM_GETRANGE, 0, 0), MAKELONG(400, 25));
        // The limit is one digit more than 999 needs. A fourth digit can thus be typed, after
        // which the number is corrected.
        EXPECT_EQ(SendMessageW(Item(page, 103), EM_GETLIMITTEXT, 0, 0), 4);
        EXPECT_EQ(SendMessageW(Item(page, 116), EM_GETLIMITTEXT, 0, 0), 3);
    });
    // The page has no control for the layout switch: the layouts are on.
    EXPECT_EQ(context->Layout_Check2.current, 1);
    EXPECT_EQ(context->Layout_Check2.defaultValue, 1);
    EXPECT_TRUE(w32test::MessageBoxes().empty());
}

// Values out of step are written into the context before the page is shown, and the test expects
// both the context and the controls to hold the corrected ones once it is up.
TEST_F(SetupPage, ActivationCorrectsTheSettingsItShows) {
    struct Case {
        const char* what;
        SHORT output;
        SHORT copiesBefore;
        SHORT copiesAfter;
        std::u16string shown;
        SHORT nup, booklet; // both on: N-up wins
        // Expected layout selection: 0 for neither, 1 for N-up, 2 for booklet. Layout_Check must
        // be on for anything but 0.
        SHORT select;
    };
    const Case cases[] = {
        {"a fax is sent once", 1, 5, 1, u"1", 0, 0, 0},
        {"no copies are one copy", 2, 0, 1, u"1", 0, 1, 2},
        {"N-up and booklet", 2, 1000, 999, u"999", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        context->lpOutput->current = c.output;
        context->Copies.current = c.copiesBefore;
        context->Nup_Check.current = c.nup;
        context->Booklet_Check.current = c.booklet;
        // Opening the sheet leaves this flag set. It is checked before Show so that the 0 expected
        // further down is known to be a change.
        EXPECT_EQ(context->bResolutionPending, 1);
        Show([&](HWND, HWND page) {
            EXPECT_EQ(context->Copies.current, c.copiesAfter);
            EXPECT_EQ(Text(Item(page, 103)), c.shown);
            EXPECT_EQ(context->Layout_Check.current, c.select != 0 ? 1 : 0);
            EXPECT_EQ(context->lpLayout_Select->current, c.select);
            // The first paint of the one-unit button shows what the sheet's
            // creation changed, once.
            DRAWITEMSTRUCT item{ODT_BUTTON,       154, 0, ODA_DRAWENTIRE, 0, Item(page, 154), nullptr,
                                RECT{0, 0, 1, 1}, 0};
            // The message is sent by hand without a device context and with a rectangle of one
            // pixel, because only the flag matters here and not the drawing.
            SendMessageW(page, WM_DRAWITEM, 154, LPARAM(&item));
            EXPECT_EQ(context->bResolutionPending, 0);
        });
        Close();
    }
}

// Modes 1 and 2 each show one pair of booklet controls and hide the other; mode 3 hides both. The
// mode is set before Show, so the page must arrange this when it comes up.
TEST_F(SetupPage, TheBookletModeChoosesWhichBookletPairIsShown) {
    struct Case {
        SHORT mode;
        bool engine; // 159 and 160
        bool other;  // 134 and 135
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        SCOPED_TRACE(c.mode);
        Open();
        context->lpBookletMode->current = c.mode;
        Show([&](HWND, HWND page) {
            EXPECT_EQ(IsWindowVisible(Item(page, 159)) != FALSE, c.engine);
            EXPECT_EQ(IsWindowVisible(Item(page, 160)) != FALSE, c.engine);
            EXPECT_EQ(IsWindowVisible(Item(page, 134)) != FALSE, c.other);
            EXPECT_EQ(IsWindowVisible(Item(page, 135)) != FALSE, c.other);
        });
        Close();
    }
}

TEST_F(SetupPage, TypedCopiesAreFilteredAndKeptInRange) {
    struct Case {
        const char* what;
        std::u16string typed;
        std::u16string shown;
        SHORT copies;
        // One beep is expected for each refused character, so "7a-" gives two. A number that is
        // merely corrected, such as 1000 to 999, gives none.
        size_t beeps;
    };
    const Case cases[] = {
        {"a leading zero is refused", u"0", u"1", 1, 1},
        {"a zero after a digit is taken", u"50", u"50", 50, 0},
        {"a zero before the digits is refused", u"05", u"5", 5, 1},
        {"letters and signs are refused", u"7a-", u"7", 7, 2},
        {"above the maximum", u"1000", u"999", 999, 0},
        {"every digit deleted", u"\b", u"1", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        Show([&](HWND, HWND page) {
            // Cleared once the page is up, so that only beeps caused by the typing are counted.
            w32test::ClearBeeps();
            // The edit shows 1 at this point. Since "50" has to give 50 and not 150, the typed
            // text replaces what was there, and a backspace empties the edit and brings back 1.
            w32test::TypeText(Item(page, 103), c.typed);
            EXPECT_EQ(Narrow(Text(Item(page, 103))), Narrow(c.shown));
            EXPECT_EQ(context->Copies.current, c.copies);
            EXPECT_EQ(w32test::Beeps().size(), c.beeps);
            for (UINT beep : w32test::Beeps())
                EXPECT_EQ(beep, 10u);
        });
        Close();
    }
}

TEST_F(SetupPage, TheCopiesSpinAndFourDigits) {
    Open();
    Show([&](HWND sheet, HWND page) {
        EXPECT_FALSE(SheetChanged());
        w32test::ClickSpin(Item(page, 104), true);
        EXPECT_EQ(Text(Item(page, 103)), u"2");
        EXPECT_EQ(context->Copies.current, 2);
        EXPECT_TRUE(SheetChanged());
        // Four digits are taken, and the number is brought into range at once
        // with the edit's digits selected, so that the next digit replaces them.
        w32test::TypeText(Item(page, 103), u"1234");
        EXPECT_EQ(context->Copies.current, 999);
        EXPECT_EQ(Text(Item(page, 103)), u"999");
        // Start and end begin with values that cannot be a right answer, so the checks pass only
        // if the edit has filled them in.
        DWORD start = 1, end = 0;
        SendMessageW(Item(page, 103), EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, 0u);
        // The selection runs from 0 to 3, the whole of "999". Typing another digit therefore
        // replaces the number and does not meet the length limit.
        EXPECT_EQ(end, 3u);
        EXPECT_EQ(GetFocus(), Item(page, 103));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(SetupPage, OutputPaperTurnsTheZoomOnAndAZoomOutOfRangeHoldsThePage) {
    Open();
    Show([&](HWND sheet, HWND page) {
        Pick(page, 114, context->lpOutputPaper, 8); // A4 onto A3
        EXPECT_EQ(context->lpOutputPaper->current, 8);
        EXPECT_EQ(context->ZoomCheck.current, 1);
        // A3 is about 1.414 times as long as A4 (420 mm against 297 mm), and the expected zoom is
        // the next whole percent, 142.
        EXPECT_EQ(context->Zoom.current, 142);
        EXPECT_EQ(Text(Item(page, 116)), u"142");
        for (int id : {115, 116, 117, 118})
            EXPECT_TRUE(IsWindowEnabled(Item(page, id))) << id;

        w32test::ClearInvalidations();
        w32test::ClickSpin(Item(page, 117), true);
        EXPECT_EQ(context->Zoom.current, 143);
        EXPECT_FALSE(w32test::Invalidations().empty()) << "the previews follow the spin";

        // A zoom below the minimum stays as typed until the page is left.
        w32test::TypeText(Item(page, 116), u"20");
        // The low value reaches the context without a warning while it is typed. A warning at this
        // point would get in the way of ordinary input, since typing 150 passes through 1 and 15.
        EXPECT_EQ(context->Zoom.current, 20);
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        // Choosing another page asks this one to give up the front. With 20 in the edit it must
        // refuse, so page 0 stays current and the focus goes to the zoom edit.
        w32test::SelectSheetPage(sheet, 1);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        const w32test::MessageBoxRecord box = w32test::MessageBoxes()[0];
        EXPECT_EQ(box.caption, u"#21016");
        // The notice is text 21017 with three inserts: the name of the setting, the minimum and
        // the maximum.
        EXPECT_EQ(box.text, u"#21017[#21016|25|400]");
        EXPECT_EQ(box.type & MB_ICONMASK, unsigned(MB_ICONEXCLAMATION));
        EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), LRESULT(page)) << "the page stays";
        EXPECT_EQ(GetFocus(), Item(page, 116));

        // Leaving the edit for another control checks it as well; the
        // restore-defaults button does not.
        w32test::MoveFocus(Item(page, 103));
        // The counts of notices add up through this test, so each check also covers the steps
        // before it: one for the page change, one for the lost focus, and later one for OK.
        EXPECT_EQ(w32test::MessageBoxes().size(), 2u);
        EXPECT_EQ(GetFocus(), Item(page, 116));
        w32test::MoveFocus(Item(page, 151));
        EXPECT_EQ(w32test::MessageBoxes().size(), 2u);

        // OK first leaves the page: the warning again, the sheet stays open.
        w32test::PressSheetButton(sheet, PSBTN_OK);
        EXPECT_EQ(w32test::MessageBoxes().size(), 3u);
        // No result may be reported while the page holds the sheet back, or the caller would take
        // the settings as accepted.
        EXPECT_TRUE(Results().empty());
        EXPECT_EQ(context->Zoom.current, 20);

        w32test::TypeText(Item(page, 116), u"150");
        w32test::SelectSheetPage(sheet, 1);
        EXPECT_NE(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), LRESULT(page));
        EXPECT_EQ(w32test::MessageBoxes().size(), 3u);
        w32test::SelectSheetPage(sheet, 0);
        // Coming back to the page fills its controls from the context again, so the zoom typed
        // before must have been kept there.
        EXPECT_EQ(Text(Item(page, 116)), u"150");
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(w32test::MessageBoxes().size(), 3u) << "Cancel closes without a warning";
}

TEST_F(SetupPage, ZoomEditRefusesALeadingZeroAndZeroIsCorrected) {
    Open();
    context->Zoom.current = 0; // the refresh keeps the zoom in its range
    Show([&](HWND, HWND page) {
        EXPECT_EQ(Text(Item(page, 116)), u"25");
        EXPECT_EQ(context->Zoom.current, 25);
        // The zoom edit is disabled for output at the document's size. Choosing A3 enables it and
        // sets 142, the number the refused zero has to leave alone.
        Pick(page, 114, context->lpOutputPaper, 8);
        w32test::ClearBeeps();
        w32test::TypeText(Item(page, 116), u"0");
        EXPECT_EQ(w32test::Beeps().size(), 1u);
        EXPECT_EQ(Text(Item(page, 116)), u"142");
    });
}

TEST_F(SetupPage, OkAppliesThePageAndReportsTheSheetsResult) {
    struct Case {
        const char* what;
        SHORT outputPaper; // 0: left alone
        SHORT applied;     // the output paper's applied value
    };
    for (const Case& c : {Case{"same size as the document", 0, 9}, Case{"zoomed onto A3", 8, 8}}) {
        SCOPED_TRACE(c.what);
        Open();
        INT_PTR result = Show([&](HWND sheet, HWND page) {
            // Click 107 chooses landscape, value 2, and 132 turns duplex on. Both are expected in
            // the committed values below.
            w32test::Click(Item(page, 107));
            w32test::Click(Item(page, 132));
            w32test::TypeText(Item(page, 103), u"3");
            if (c.outputPaper != 0) Pick(page, 114, context->lpOutputPaper, c.outputPaper);
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        // PropertySheetW itself reports 1 for a sheet ended by OK. The result the library passes
        // on to its host is separate and is checked through Results.
        EXPECT_EQ(result, 1);
        ASSERT_FALSE(Results().empty());
        EXPECT_EQ(Results().back(), LPARAM(CPSUI_OK));
        EXPECT_EQ(context->lpOrientation->committed, 2);
        EXPECT_EQ(context->Duplex_Check.committed, 1);
        EXPECT_EQ(context->Copies.committed, 3);
        // Left alone, the output paper follows the document, and what is committed is the
        // document's own size 9. The choice as such, 257, is kept in TVOutputPaperSize, so both
        // values are checked.
        EXPECT_EQ(context->lpOutputPaper->committed, c.applied);
        EXPECT_EQ(context->TVOutputPaperSize, c.outputPaper != 0 ? c.outputPaper : 257);
        // The flag has to match whether the zoom is in use, in the case at the document's size as
        // well as in the one zoomed onto A3.
        EXPECT_EQ(context->bZoomFitted, BYTE(context->ZoomCheck.current));
        EXPECT_EQ(context->Zoom.committed, context->Zoom.current);
        EXPECT_EQ(context->lpMediaSize->committed, context->lpMediaSize->current);
        Close();
    }
}

TEST_F(SetupPage, ControlChangesRunTheEngineAndMarkTheSheetChanged) {
    Open();
    Show([&](HWND, HWND page) {
        const COLORREF portrait = PixelIn(page, 108);
        EXPECT_EQ(portrait, Masked(kButtonFace, 10200, 10201));
        w32test::Click(Item(page, 107));
        EXPECT_EQ(context->lpOrientation->current, 2);
        EXPECT_TRUE(Checked(page, 107));
        EXPECT_FALSE(Checked(page, 106));
        // Picture and mask change together. A new image drawn through the old mask would give
        // another colour and fail here.
        EXPECT_EQ(PixelIn(page, 108), Masked(kButtonFace, 10202, 10203));
        EXPECT_TRUE(SheetChanged());

        Pick(page, 122, context->lpMediaType, 2);
        EXPECT_EQ(context->lpMediaType->current, 2);
        EXPECT_EQ(Entries(Item(page, 122))[size_t(Selected(Item(page, 122)))], u"#21401");
        // The media type is changed back so that the duplex steps that follow do not run with type
        // 2 selected.
        Pick(page, 122, context->lpMediaType, 1);

        // Duplex on: its binding combo comes alive.
        EXPECT_FALSE(IsWindowEnabled(Item(page, 133)));
        w32test::Click(Item(page, 132));
        EXPECT_EQ(context->Duplex_Check.current, 1);
        EXPECT_TRUE(IsWindowEnabled(Item(page, 133)));
        Pick(page, 133, context->lpDuplex, 3);
        EXPECT_EQ(context->lpDuplex->current, 3);

        w32test::Click(Item(page, 142));
        EXPECT_EQ(context->Sort_Check.current, 0);
        // With sorting off, the picture at 146 is expected to be image 10205 through mask 10206,
        // drawn on the button face again.
        EXPECT_EQ(PixelIn(page, 146), Masked(kButtonFace, 10205, 10206));
    });
}

TEST_F(SetupPage, TheGroupPictureFollowsTheOutputUnit) {
    struct Case {
        SHORT collate;
        SHORT unit;
        UINT image;
        UINT mask;
    };
    // Units 129 and 1 share one picture. Unit 2 has two, one with collating on and another with it
    // off, so the picture depends on both settings.
    for (const Case& c : {Case{1, 129, 10207, 10208}, Case{1, 1, 10207, 10208}, Case{1, 2, 10211, 10212},
                          Case{0, 2, 10209, 10210}}) {
        SCOPED_TRACE(c.unit);
        Open();
        context->Collate_Check.current = c.collate;
        context->lpOutputUnit->current = c.unit;
        Show([&](HWND, HWND page) { EXPECT_EQ(PixelIn(page, 147), Masked(kButtonFace, c.image, c.mask)); });
        Close();
    }
}

TEST_F(SetupPage, OrderCombosOfferTheOrdersOfTheLayoutAndOrientation) {
    struct Case {
        SHORT layout;
        SHORT orientation;
        // The order set before the page is shown. If the layout and orientation do not offer it,
        // the page replaces it: order 3 for layout 8 in landscape becomes 1, and order 1 for
        // layout 10 becomes 3.
        SHORT orderBefore;
        std::vector<std::u16string> offered;
        SHORT orderAfter;
    };
    const Case cases[] = {
        {8, 1, 2, {u"#21427", u"#21428"}, 2},
        {8, 2, 2, {u"#21429", u"#21430"}, 2},
        {8, 2, 3, {u"#21429", u"#21430"}, 1}, // not offered: the default, first landscape row
        {10, 1, 5, {u"#21431", u"#21432", u"#21433", u"#21434"}, 5},
        {10, 1, 1, {u"#21431", u"#21432", u"#21433", u"#21434"}, 3}, // order 3, the first of four
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << "/" << c.orientation << "/" << c.orderBefore);
        Open();
        context->lpLayout->current = c.layout;
        context->lpOrientation->current = c.orientation;
        context->lpOrder->current = c.orderBefore;
        Show([&](HWND, HWND page) {
            EXPECT_EQ(Entries(Item(page, 127)), c.offered);
            EXPECT_EQ(context->lpOrder->current, c.orderAfter);
            const int selected = Selected(Item(page, 127));
            ASSERT_GE(selected, 0);
            // The selected entry is checked by its item data because positions and values differ:
            // for layout 10 the first entry is order 3.
            EXPECT_EQ(SendMessageW(Item(page, 127), CB_GETITEMDATA, WPARAM(selected), 0), c.orderAfter);
        });
        Close();
    }
}

TEST_F(SetupPage, LayoutItemsAreDrawnWithThePictureOfTheirValue) {
    struct Case {
        int combo;
        SHORT value;
        SHORT orientation;
        // The layout matters for combo 127: order 3 in portrait is drawn as 10024 for layout 10
        // but as 10028 for layout 5.
        SHORT layout;
        UINT image;
        UINT mask;
    };
    const Case cases[] = {
        {125, 8, 2, 8, 10001, 10010}, {125, 8, 1, 8, 10000, 10011}, {125, 10, 2, 8, 10003, 10011},
        {125, 6, 1, 8, 10006, 10010}, {127, 1, 2, 8, 10022, 10032}, {127, 3, 1, 10, 10024, 10032},
        {127, 3, 1, 5, 10028, 10033}, {127, 3, 2, 5, 10024, 10032},
    };
    Open();
    Show([&](HWND, HWND page) {
        // The items are drawn into a bitmap of the test's own, so the pixels read back are those
        // the page's handler put there.
        const drawing::MemoryBitmap memory(120, 40);
        HDC dc = memory.dc;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.combo << ": " << c.value);
            // The settings change while the page is open, and no control is told. The handler must
            // therefore take them from the context each time it draws.
            context->lpOrientation->current = c.orientation;
            context->lpLayout->current = c.layout;
            DRAWITEMSTRUCT item{
                ODT_COMBOBOX,        UINT(c.combo),     0, ODA_DRAWENTIRE, 0, Item(page, c.combo), dc,
                RECT{0, 0, 120, 25}, ULONG_PTR(c.value)};
            SendMessageW(page, WM_DRAWITEM, WPARAM(c.combo), LPARAM(&item));
            // 32 by 32 pictures centred on an item of 25: three pixels above it.
            EXPECT_EQ(GetPixel(dc, 3 + 4, 4), Masked(0xFFFFFF, c.image, c.mask));
        }
        // A disabled item has the button face behind it and no picture for a
        // value without one.
        DRAWITEMSTRUCT item{ODT_COMBOBOX,        125, 0, ODA_DRAWENTIRE, ODS_DISABLED, Item(page, 125), dc,
                            RECT{0, 0, 120, 25}, 99};
        SendMessageW(page, WM_DRAWITEM, 125, LPARAM(&item));
        // No image is combined here because value 99 has none. What remains is the button face
        // after mask 10011 alone, 0xC0C0C0 AND 0xA51B27, which is 0x800000.
        EXPECT_EQ(GetPixel(dc, 3 + 4, 4), kButtonFace & Color(10011));
        // The item with the focus: highlighted, its outline inverted.
        DRAWITEMSTRUCT focused{ODT_COMBOBOX,        129, 1, ODA_DRAWENTIRE, ODS_FOCUS, Item(page, 129), dc,
                               RECT{0, 0, 120, 25}, 1};
        SendMessageW(page, WM_DRAWITEM, 129, LPARAM(&focused));
        // A point in the middle of the item, away from picture and outline, shows the plain
        // highlight colour.
        EXPECT_EQ(GetPixel(dc, 110, 12), COLORREF(0x800000));
        // Inverting 0x800000 gives 0x7FFFFF. The two corners checked are the first and the last
        // pixel of the item, since the right and bottom edges of a RECT lie outside it.
        EXPECT_EQ(GetPixel(dc, 0, 0), COLORREF(0x7FFFFF));
        EXPECT_EQ(GetPixel(dc, 119, 24), COLORREF(0x7FFFFF));
    });
}

TEST_F(SetupPage, ThePreviewViewChangesWithoutMarkingTheSheet) {
    Open();
    Show([&](HWND, HWND page) {
        // A fresh sheet shows the paper view.
        EXPECT_TRUE(Checked(page, 163));
        EXPECT_FALSE(Checked(page, 164));
        w32test::ClearInvalidations();
        w32test::Click(Item(page, 164));
        BYTE view[2];
        // The first byte is the view of this page: 1 for the paper view, 2 for the one chosen with
        // 164. Copying bytes reads it whatever type the member is declared with.
        std::memcpy(view, context->PreviewViewList, 2);
        EXPECT_EQ(view[0], 2);
        EXPECT_TRUE(Checked(page, 164));
        EXPECT_FALSE(Checked(page, 163));
        EXPECT_FALSE(w32test::Invalidations().empty());
        w32test::Click(Item(page, 163));
        std::memcpy(view, context->PreviewViewList, 2);
        EXPECT_EQ(view[0], 1);
        EXPECT_TRUE(Checked(page, 163));
        // The view is not a print setting. Switching it must redraw the preview but leave Apply
        // disabled, even after two clicks.
        EXPECT_FALSE(SheetChanged());
    });
}

TEST_F(SetupPage, RestoreDefaultsPutsThePagesSettingsBack) {
    Open();
    Show([&](HWND, HWND page) {
        w32test::Click(Item(page, 107));
        w32test::Click(Item(page, 132));
        w32test::TypeText(Item(page, 103), u"12");
        w32test::Click(Item(page, 142));
        w32test::ClickItem(page, 151);
        // The settings are compared with their own default values and not with numbers, while the
        // controls below are checked for the state a person sees.
        EXPECT_EQ(context->lpOrientation->current, context->lpOrientation->defaultValue);
        EXPECT_EQ(context->Duplex_Check.current, context->Duplex_Check.defaultValue);
        EXPECT_EQ(context->Copies.current, context->Copies.defaultValue);
        EXPECT_EQ(context->Sort_Check.current, context->Sort_Check.defaultValue);
        EXPECT_TRUE(Checked(page, 106));
        EXPECT_FALSE(Checked(page, 132));
        EXPECT_TRUE(Checked(page, 142));
        EXPECT_EQ(Text(Item(page, 103)), u"1");
        EXPECT_EQ(GetFocus(), Item(page, 151));
        // Restoring is a change like any other, so Apply has to be enabled afterwards.
        EXPECT_TRUE(SheetChanged());
    });
}

TEST_F(SetupPage, TheDetailEntriesLeaveTheValueTheyReplaced) {
    // Binding position and booklet: the details entry opens a dialog and the
    // combo shows the setting's value again afterwards.
    Open();
    Show([&](HWND, HWND page) {
        w32test::Click(Item(page, 155));
        ASSERT_EQ(context->BindMargin_Check.current, 1);
        // Position 2 is chosen and confirmed first, so that the later check can tell a value left
        // in place from one replaced by the details entry.
        Pick(page, 156, context->lpBindMargin, 2);
        ASSERT_EQ(context->lpBindMargin->current, 2);
        // Value 10 is the details entry and no position. Picking it must leave the setting at 2.
        Pick(page, 156, context->lpBindMargin, 10);
        EXPECT_EQ(context->lpBindMargin->current, 2);
        EXPECT_EQ(context->wSubDialogId, 100);
        // The names carry the binding margin after the dialog.
        EXPECT_EQ(Entries(Item(page, 156))[size_t(Selected(Item(page, 156)))], u"#21461(10 mm)");

        w32test::Click(Item(page, 155)); // a binding margin keeps the other booklet mode out
        ASSERT_EQ(context->BindMargin_Check.current, 0);
        w32test::Click(Item(page, 159));
        ASSERT_EQ(context->EngBooklet_Check.current, 1);
        const SHORT booklet = context->lpEngBooklet->current;
        Pick(page, 160, context->lpEngBooklet, 3);
        EXPECT_EQ(context->lpEngBooklet->current, booklet);
        EXPECT_EQ(context->wSubDialogId, 100);
        // The selected position is compared with the place where text #21506 is found, so the
        // check does not depend on the order of the entries.
        EXPECT_EQ(SendMessageW(Item(page, 160), CB_GETCURSEL, 0, 0),
                  LRESULT(SendMessageW(Item(page, 160), CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"#21506"))));
    });
}

// Cancel in the binding-margin dialog leaves the margins, the position and
// the sheet as they were; OK in the booklet dialog with the other mode moves
// the booklet to the other pair of controls, which the page then shows.
TEST_F(SetupPage, BindingMarginCancelAndBookletDetailsOkFromThePage) {
    Open();
    // These are set in the context before the page is shown, not by clicks, so the sheet begins
    // unchanged and the later check that Cancel leaves it so has a meaning.
    context->BindMargin_Check.current = 1;
    context->lpBindMargin->current = 2;
    const SHORT front = context->fMargin.current;
    Show([&](HWND, HWND page) {
        ASSERT_TRUE(IsWindowEnabled(Item(page, 156)));
        const int shown = Selected(Item(page, 156));
        // Picking the details entry opens the dialog and does not come back until it is closed, so
        // the script that works it has to be queued beforehand.
        w32test::PushUserScript([](HWND dialog) {
            w32test::TypeText(GetDlgItem(dialog, 2306), u"5");
            w32test::ClickItem(dialog, 2302);
            w32test::ClickItem(dialog, IDCANCEL);
        });
        Pick(page, 156, context->lpBindMargin, 10);
        // A script is used up when a window opens for it. None left over shows that the dialog did
        // appear, which unchanged values alone would not.
        EXPECT_EQ(w32test::PendingUserScripts(), 0) << "the binding-margin dialog opened";
        EXPECT_EQ(context->lpBindMargin->current, 2);
        EXPECT_EQ(context->fMargin.current, front);
        EXPECT_EQ(context->lpMarginMode->current, 1);
        EXPECT_EQ(Selected(Item(page, 156)), shown);
        EXPECT_EQ(context->wSubDialogId, 100);
        EXPECT_FALSE(SheetChanged());

        w32test::Click(Item(page, 155)); // a binding margin keeps the other booklet mode out
        ASSERT_EQ(context->BindMargin_Check.current, 0);
        w32test::Click(Item(page, 159));
        ASSERT_EQ(context->EngBooklet_Check.current, 1);
        ASSERT_TRUE(IsWindowVisible(Item(page, 160)));
        // This time the dialog is left with OK after choosing 2762, the other booklet mode. The
        // booklet stays on but moves from the pair 159 and 160 to the pair 134 and 135.
        w32test::PushUserScript([](HWND dialog) {
            w32test::ClickItem(dialog, 2762);
            w32test::ClickItem(dialog, IDOK);
        });
        Pick(page, 160, context->lpEngBooklet, 3);
        EXPECT_EQ(w32test::PendingUserScripts(), 0) << "the booklet dialog opened";
        EXPECT_EQ(context->lpBookletMode->current, 2);
        EXPECT_EQ(context->Booklet_Check.current, 1);
        EXPECT_TRUE(IsWindowVisible(Item(page, 134)));
        EXPECT_TRUE(IsWindowVisible(Item(page, 135)));
        EXPECT_FALSE(IsWindowVisible(Item(page, 159)));
        EXPECT_FALSE(IsWindowVisible(Item(page, 160)));
        EXPECT_TRUE(Checked(page, 134));
        EXPECT_EQ(context->wSubDialogId, 100);
        EXPECT_TRUE(SheetChanged());
    });
}

TEST_F(SetupPage, AUserSizeLeftUnconfirmedLeavesTheDocumentSize) {
    // The paper list offers the user-size entry (512) in place of one size.
    Open();
    OPTION_LIST* sizes = context->lpMediaSize;
    int entry = -1;
    for (int i = 0; i < sizes->count; ++i)
        if (sizes->items[i].value == 6) entry = i;
    ASSERT_GE(entry, 0);
    // The row keeps its name and takes the value 512. This has to happen before Show, because the
    // page fills its combo from the list when it comes up.
    sizes->items[entry].value = 512;
    Show([&](HWND, HWND page) {
        const std::u16string name = sizes->items[entry].name;
        const std::vector<std::u16string> offered = Entries(Item(page, 111));
        ASSERT_EQ(std::count(offered.begin(), offered.end(), name), 1);
        Pick(page, 111, sizes, 512);
        // Picking the entry without confirming a user size must put the earlier size back, both in
        // the setting and in the combo, and leave the sheet unchanged.
        EXPECT_EQ(sizes->current, 9);
        EXPECT_EQ(Entries(Item(page, 111))[size_t(Selected(Item(page, 111)))], u"#32501");
        EXPECT_EQ(context->UserSizeGeometry[0][0], 0) << "no user size, no margins";
        EXPECT_FALSE(SheetChanged());
    });
}

TEST_F(SetupPage, ConfidentialOutputNeedsAPassword) {
    struct Case {
        const char* what;
        const char16_t* password;
        SHORT after;
        size_t boxes;
    };
    for (const Case& c : {Case{"no password", u"", 0, 1}, Case{"a password", u"1234", 1, 0}}) {
        SCOPED_TRACE(c.what);
        Open();
        context->lpHardDisk->current = 2;
        // The context holds the password in scrambled form, so the test stores it through the same
        // function. An empty one stands for no password having been set.
        ScramblePassword(c.password, context->szSecurePassword);
        w32test::ClearMessageBoxes();
        Show([&](HWND, HWND page) {
            ASSERT_TRUE(IsWindowEnabled(Item(page, 144)));
            w32test::Click(Item(page, 144));
            // With an empty password the box must not stay ticked: the click is taken back and a
            // notice explains it. With 1234 it stays on and nothing is shown.
            EXPECT_EQ(context->Password_Check.current, c.after);
            EXPECT_EQ(Checked(page, 144), c.after == 1);
            // The box at 144 leaves 1 here in both cases, whereas the settings button in the next
            // test leaves 0.
            EXPECT_EQ(context->lPasswordDialogMode, 1);
            ASSERT_EQ(w32test::MessageBoxes().size(), c.boxes);
            if (c.boxes == 1) {
                EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25201");
                EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#20023");
                EXPECT_EQ(w32test::MessageBoxes()[0].type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
            }
        });
        Close();
    }
}

// The user-settings button: OK of dialog 1800 with an empty password takes
// confidential output and job combination back, each with its notice; a
// password keeps them; Cancel changes nothing and leaves the sheet as it was.
TEST_F(SetupPage, UserSettingsWithoutAPasswordDropConfidentialOutputAndJobCombination) {
    struct Case {
        const char* what;
        const char16_t* typed; // the password typed in the dialog
        int button;
        SHORT confidential, combination; // afterwards
        std::vector<std::u16string> notices;
        bool changed;
    };
    const Case cases[] = {
        {"OK without a password", u"", IDOK, 0, 0, {u"#25201", u"#25402"}, true},
        {"OK with a password", u"abc1", IDOK, 1, 1, {}, true},
        {"Cancel", u"", IDCANCEL, 1, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open();
        context->lpHardDisk->current = 2;
        context->lpOutput->current = 2;
        ScramblePassword(u"old", context->szSecurePassword);
        // Both settings start switched on, so each case shows whether the dialog took them back or
        // kept them.
        context->Password_Check.current = 1;
        context->JobComb_Check.current = 1;
        w32test::ClearMessageBoxes();
        Show([&](HWND, HWND page) {
            w32test::PushUserScript([&](HWND dialog) {
                // The dialog has two password fields, and the script fills the one that is
                // visible, as a person would.
                const int field = IsWindowVisible(GetDlgItem(dialog, 1802)) ? 1802 : 1808;
                // The text replaces what the field held, so the empty string really clears the
                // earlier password. In the Cancel case the cleared field must have no effect.
                SetDlgItemTextW(dialog, field, c.typed);
                w32test::ClickItem(dialog, c.button);
            });
            w32test::Click(Item(page, 145));
            EXPECT_EQ(w32test::PendingUserScripts(), 0) << "dialog 1800 opened";
            EXPECT_EQ(context->lPasswordDialogMode, 0);
            EXPECT_EQ(context->Password_Check.current, c.confidential);
            EXPECT_EQ(Checked(page, 144), c.confidential == 1);
            EXPECT_EQ(context->JobComb_Check.current, c.combination);
            std::vector<std::u16string> notices;
            for (const auto& box : w32test::MessageBoxes()) {
                notices.push_back(box.text);
                EXPECT_EQ(box.type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
            }
            // The lists are compared whole, so the number of notices and their order count:
            // confidential output first, then job combination.
            EXPECT_EQ(notices, c.notices);
            if (c.notices.size() == 2) {
                EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#20023");
                EXPECT_EQ(w32test::MessageBoxes()[1].caption, u"#25401");
            }
            EXPECT_EQ(SheetChanged(), c.changed);
        });
        Close();
    }
}

TEST_F(SetupPage, TheRecallDetailsCommandOpensItsDialogOnTheSheetsSettings) {
    Open();
    Show([&](HWND, HWND page) {
        w32test::PushUserScript([](HWND dialog) {
            w32test::ClickItem(dialog, 2542);
            w32test::ClickItem(dialog, IDOK);
        });
        // Sent as a menu command: the high word and the window parameter are 0, as when the item
        // is chosen from the settings menu. The dialog runs inside this call, so its script is
        // queued first.
        SendMessageW(page, WM_COMMAND, MAKELONG(2585, 0), 0);
        EXPECT_EQ(context->Param177_Check.current, 1);
        EXPECT_TRUE(SheetChanged());
    });
}

// The help context of a control in the table handed to WinHelp; 0 when none.
DWORD HelpContextOf(ULONG_PTR table, DWORD control) {
    // The table is a row of pairs, control id then help topic, and ends at a pair whose control id
    // is 0. A control that is not listed gives 0.
    for (const DWORD* pair = reinterpret_cast<const DWORD*>(table); pair[0] != 0; pair += 2)
        if (pair[0] == control) return pair[1];
    return 0;
}

TEST_F(SetupPage, HelpForThePageAndForEachControl) {
    Open();
    Show([&](HWND sheet, HWND page) {
        w32test::ClearHelpCalls();
        w32test::PressSheetButton(sheet, PSBTN_HELP);
        HELPINFO f1{sizeof(HELPINFO), HELPINFO_WINDOW, 103, Item(page, 103), 0, {0, 0}};
        SendMessageW(page, WM_HELP, 0, LPARAM(&f1));
        SendMessageW(page, WM_CONTEXTMENU, WPARAM(Item(page, 142)), 0);
        const std::vector<w32test::HelpCall> calls = w32test::HelpCalls();
        // One call is expected for each of the three ways to ask, in the order they were used: the
        // sheet's Help button, F1 on a control, and a right click.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
        EXPECT_EQ(calls[0].data, 2002u);
        EXPECT_EQ(calls[0].file, w32test::DriverDirectory() + u"V586QBHZ.hlp");
        // F1 help is asked for the control itself, while the context menu help below goes through
        // the page window.
        EXPECT_EQ(calls[1].window, Item(page, 103));
        EXPECT_EQ(calls[1].command, UINT(HELP_WM_HELP));
        EXPECT_EQ(calls[2].window, page);
        EXPECT_EQ(calls[2].command, UINT(HELP_CONTEXTMENU));
        // These topics are looked up in the table that came with the F1 call, so the table must
        // reach the help system with its ending in place.
        const std::pair<DWORD, DWORD> contexts[] = {{103, 14},  {108, 1},  {146, 17},  {147, 18},  {158, 30},
                                                    {151, 903}, {156, 32}, {166, 901}, {170, 5000}};
        for (auto [control, topic] : contexts)
            EXPECT_EQ(HelpContextOf(calls[1].data, control), topic) << control;
    });
}

TEST_F(SetupPage, RestoreDefaultsChecksAPendingZoomFirst) {
    Open();
    Show([&](HWND, HWND page) {
        Pick(page, 114, context->lpOutputPaper, 8);
        w32test::TypeText(Item(page, 116), u"500");
        // A value above 400 is brought down while it is typed, because further digits could only
        // make it larger. A value below 25 has to wait, since more digits may follow.
        EXPECT_EQ(Text(Item(page, 116)), u"400") << "above the maximum";
        w32test::TypeText(Item(page, 116), u"20");
        // The zoom is still being edited at this point. The button must therefore check it before
        // it restores anything, although moving the focus to the same button gives no warning.
        ASSERT_EQ(GetFocus(), Item(page, 116));
        w32test::ClickItem(page, 151);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21016");
        EXPECT_EQ(context->lpOutputPaper->current, 257) << "the defaults came back all the same";
    });
}

TEST_F(SetupPage, TheLayoutModeFollowsTheNupAndBookletBoxes) {
    Open();
    // Mode 2 is the one that shows the pair 134 and 135, so box 134 can be clicked.
    context->lpBookletMode->current = 2;
    Show([&](HWND, HWND page) {
        ASSERT_TRUE(IsWindowEnabled(Item(page, 134)));
        w32test::Click(Item(page, 134));
        ASSERT_EQ(context->Booklet_Check.current, 1);
        EXPECT_EQ(context->Layout_Check.current, 1);
        EXPECT_EQ(context->lpLayout_Select->current, 2);
        EXPECT_TRUE(Checked(page, 134));
        // Clicking the box again turns the booklet off, and the layout mode has to fall back to 0
        // and not stay at booklet.
        w32test::Click(Item(page, 134));
        EXPECT_EQ(context->Layout_Check.current, 0);
        EXPECT_EQ(context->lpLayout_Select->current, 0);

        w32test::Click(Item(page, 124));
        ASSERT_EQ(context->Nup_Check.current, 1);
        EXPECT_EQ(context->Layout_Check.current, 1);
        EXPECT_EQ(context->lpLayout_Select->current, 1);
        // The layout combo must be enabled before an entry is picked from it. Layout 10 then
        // changes the order combo to its four orders.
        EXPECT_TRUE(IsWindowEnabled(Item(page, 125)));
        Pick(page, 125, context->lpLayout, 10);
        EXPECT_EQ(context->lpLayout->current, 10);
        EXPECT_EQ(Entries(Item(page, 127)).size(), 4u) << "the orders of four pages";
        EXPECT_FALSE(IsWindowEnabled(Item(page, 116))) << "N-up fixes the zoom";
    });
}

TEST_F(SetupPage, WithoutPermissionEveryControlIsDisabled) {
    // The missing permission is passed in the mode flags of the header, so the page has to take it
    // into account from the start.
    Open(DM_IN_PROMPT | DM_OUT_BUFFER | DM_NOPERMISSION);
    Show([&](HWND, HWND page) {
        for (int id : {103, 106, 111, 114, 120, 124, 132, 142, 144, 145, 151, 163, 170})
            EXPECT_FALSE(IsWindowEnabled(Item(page, id))) << id;
        // Two controls stay enabled even then, so disabling cannot simply cover all the controls
        // of the page.
        EXPECT_TRUE(IsWindowEnabled(Item(page, 154)));
        EXPECT_TRUE(IsWindowEnabled(Item(page, 2362)));
    });
}

} // namespace
} // namespace uitest
