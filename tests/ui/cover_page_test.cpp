// The Cover page in a document sheet, used as a person would: what it shows
// of the cover settings (check boxes, radios, tray list, pictures), the
// changes its controls make through the constraint engine, the view switch,
// restore defaults, apply, a user without edit permission, the lists it keeps
// in step without a control, help, and the inserted-sheet list it stores when
// it is left while that feature is switched on.
#include "ui/support/sheet_of_pages.h"

#include "platform/reslib/reslib.h"
#include "settings/feature_switches_testing.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/pages/cover_page.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/intersheet_lists.h"
#include "ui/pages/pages.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace uitest {
namespace {

// Positions in the page array that Run passes to RunSheet. SelectSheetPage takes these numbers, so
// a change to the order of that array must be matched here.
constexpr int kCoverIndex = 0;
constexpr int kVersionIndex = 1;

// The colour a masked cover picture leaves on the button face.
COLORREF PictureColor(UINT image, UINT mask) {
    // The usual two-step masked drawing: AND the mask with the background, then XOR the image on.
    // A white mask with a black image leaves the button face as it was, and a black mask gives the
    // image's own colour. The last AND drops the high byte, so that red, green and blue alone are
    // compared with the pixel read from the window.
    return ((GetSysColor(COLOR_BTNFACE) & reslib::BitmapColor(mask)) ^ reslib::BitmapColor(image)) & 0xFFFFFF;
}
// Computed during static initialisation, before a fixture's SetUp runs, so PictureColor must not
// come to depend on anything a fixture prepares. The blank and printed pictures of a side share
// one mask, and the off picture has its own.
const COLORREF kFrontBlank = PictureColor(10400, 10402);
const COLORREF kFrontPrinted = PictureColor(10401, 10402);
const COLORREF kFrontOff = PictureColor(10408, 10409);
const COLORREF kBackBlank = PictureColor(10403, 10405);
const COLORREF kBackPrinted = PictureColor(10404, 10405);
const COLORREF kBackOff = PictureColor(10406, 10407);

// The list is addressed as raw bytes, so the field is copied out at its offset. This asks nothing
// of the alignment, where a cast to VALUE_LIST would. In these tests 1 is the paper view and 2 the
// device view.
SHORT PreviewView(const UI_CONTEXT* c) {
    SHORT view = 0;
    std::memcpy(&view, c->PreviewViewList + offsetof(VALUE_LIST, current), sizeof view);
    return view;
}
// The applied counterpart of PreviewView. A click on a view radio moves the current value, and
// this one follows at the apply.
SHORT CommittedPreviewView(const UI_CONTEXT* c) {
    SHORT view = 0;
    std::memcpy(&view, c->PreviewViewList + offsetof(VALUE_LIST, committed), sizeof view);
    return view;
}

std::u16string ComboText(HWND combo, int row) {
    // CB_GETLBTEXT is given no buffer length, so a row's text must fit in 79 characters and its
    // terminator. The zero fill gives an empty string if the row does not exist.
    WCHAR text[80] = {};
    SendMessageW(combo, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    return text;
}

// The position of the first selectable row with a value other than `value`.
int OtherSelectableRow(const OPTION_LIST* list, SHORT value, SHORT* other) {
    // Counts selectable rows alone, because the combo box leaves the others out. With rows 7
    // (selectable), 8 (not selectable) and 9 (selectable), a search for a value other than 7
    // returns position 1, where the index in the option list would be 2.
    int position = 0;
    for (WORD i = 0; i < list->count; ++i) {
        if (list->items[i].state != OPTION_STATE_SELECTABLE) continue;
        if (list->items[i].value != value) {
            *other = list->items[i].value;
            return position;
        }
        ++position;
    }
    // No second choice: `other` is left unwritten, so a caller must check the result before using
    // it.
    return -1;
}

// A test first arranges the settings in `context`, then calls Run, whose script works the controls
// while the sheet is open and ends it with OK or Cancel. What the apply or the cancel left behind
// is checked after Run has returned.
class CoverPage : public SheetOfPagesTest {
  protected:
    void SetUp() override {
        SheetOfPagesTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the next line would go on to use a context that may not have been made.
        if (HasFatalFailure()) return;
        ASSERT_NE(context->lpOutput, nullptr);
        context->lpOutput->current = 2; // printing: the cover checks are open
    }
    // Writes the settings directly, without the engine or a control, so it belongs before Run. The
    // check boxes get equal current and committed values, which lets a test see whether an apply
    // took place. For the cover kind, 2 is blank and 3 is printed, and its committed value is left
    // alone.
    void SetCovers(SHORT front, SHORT frontCover, SHORT back, SHORT backCover) {
        context->Front_Check.current = context->Front_Check.committed = front;
        context->lpFrontCover->current = frontCover;
        context->Back_Check.current = context->Back_Check.committed = back;
        context->lpBackCover->current = backCover;
    }
    // The Cover page, then the Version page to move to.
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> script, int start = kCoverIndex) {
        // The array order must agree with kCoverIndex and kVersionIndex. The returned value is the
        // sheet's own result, which is 1 after OK.
        return RunSheet({{kCoverPageTemplate, CoverPageProc}, {kVersionPageTemplate, VersionPageProc}}, start,
                        [&](HWND sheet) {
                            // A property sheet creates a page's window when the page is first
                            // shown, so the Cover page has to be selected before the script can be
                            // given its handle.
                            if (start != kCoverIndex) w32test::SelectSheetPage(sheet, kCoverIndex);
                            script(sheet, w32test::SheetPage(sheet, kCoverIndex));
                        });
    }
    // Samples one point, 16 pixels in from the corner of picture 204, to compare it with the
    // single colour PictureColor works out. The pixel is read from the page window, hence the
    // control's offset in the page is added.
    static COLORREF Front(HWND page) {
        const RECT r = ControlRect(page, 204);
        return w32test::WindowPixel(page, r.left + 16, r.top + 16);
    }
    static COLORREF Back(HWND page) {
        const RECT r = ControlRect(page, 208);
        return w32test::WindowPixel(page, r.left + 16, r.top + 16);
    }
};

TEST_F(CoverPage, ShowsTheCoversTheSettingsHold) {
    struct Case {
        SHORT front, frontCover, back, backCover;
        COLORREF frontPicture, backPicture;
    };
    // Both kinds are tried with the check box on and off. In the last row the front cover is off
    // but its kind is 3: radio 203 is checked and disabled, and the off picture is shown instead
    // of the printed one.
    const Case cases[] = {
        {0, 2, 0, 2, kFrontOff, kBackOff},
        {1, 2, 0, 3, kFrontBlank, kBackOff},
        {1, 3, 1, 2, kFrontPrinted, kBackBlank},
        {0, 3, 1, 3, kFrontOff, kBackPrinted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.front << c.frontCover << c.back << c.backCover);
        SetCovers(c.front, c.frontCover, c.back, c.backCover);
        Run([&](HWND sheet, HWND page) {
            EXPECT_EQ(Checked(page, 201), c.front == 1);
            EXPECT_EQ(Checked(page, 202), c.frontCover == 2);
            EXPECT_EQ(Checked(page, 203), c.frontCover == 3);
            EXPECT_EQ(Checked(page, 205), c.back == 1);
            EXPECT_EQ(Checked(page, 206), c.backCover == 2);
            EXPECT_EQ(Checked(page, 207), c.backCover == 3);
            // The radios follow their check box, the tray both.
            EXPECT_EQ(Enabled(page, 202), c.front == 1);
            EXPECT_EQ(Enabled(page, 203), c.front == 1);
            EXPECT_EQ(Enabled(page, 206), c.back == 1);
            EXPECT_EQ(Enabled(page, 207), c.back == 1);
            // The tray controls serve both covers, so one is enough: the second row enables them
            // with the front cover alone, the last with the back cover alone, and the first leaves
            // them disabled.
            for (int id : {209, 210, 227})
                EXPECT_EQ(Enabled(page, id), c.front == 1 || c.back == 1) << id;
            EXPECT_EQ(Front(page), c.frontPicture);
            EXPECT_EQ(Back(page), c.backPicture);
            // A repaint after the window system erased the page draws the same.
            RECT client{};
            GetClientRect(page, &client);
            HDC dc = GetDC(page);
            FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
            ReleaseDC(page, dc);
            // Filling through a DC does not mark the page as needing paint, so the message is sent
            // directly.
            SendMessageW(page, WM_PAINT, 0, 0);
            EXPECT_EQ(Front(page), c.frontPicture);
            EXPECT_EQ(Back(page), c.backPicture);
            // Filling in the controls while the page is set up must not count as a change by the
            // user.
            EXPECT_FALSE(SheetChanged(sheet));
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
}

TEST_F(CoverPage, TrayListOffersTheSelectableRowsInListOrder) {
    SetCovers(1, 2, 0, 2);
    OPTION_LIST* trays = context->lpCoverSource;
    ASSERT_NE(trays, nullptr);
    Run([&](HWND sheet, HWND page) {
        HWND combo = GetDlgItem(page, 210);
        std::vector<std::u16string> offered;
        for (WORD i = 0; i < trays->count; ++i)
            if (trays->items[i].state == OPTION_STATE_SELECTABLE) offered.push_back(trays->items[i].name);
        ASSERT_FALSE(offered.empty());
        // Fatal, so that the loop below asks for no row that the combo box lacks.
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), LRESULT(offered.size()));
        for (size_t i = 0; i < offered.size(); ++i)
            EXPECT_EQ(ComboText(combo, int(i)), offered[i]) << i;
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        EXPECT_EQ(selected, LRESULT(OptionIndexOfValue(trays, trays->current)));

        // Picking another tray changes the setting and the sheet.
        SHORT other = 0;
        // The position can go straight to the combo box because OtherSelectableRow counts the same
        // rows that were collected in `offered`.
        const int row = OtherSelectableRow(trays, trays->current, &other);
        ASSERT_GE(row, 0) << "a second tray to pick";
        w32test::SelectItem(combo, row);
        EXPECT_EQ(trays->current, other);
        EXPECT_TRUE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, ClicksChangeTheCoversThroughTheEngine) {
    SetCovers(0, 2, 0, 2);
    Run([&](HWND sheet, HWND page) {
        EXPECT_FALSE(Enabled(page, 202));
        w32test::ClickItem(page, 201);
        EXPECT_EQ(context->Front_Check.current, 1);
        EXPECT_TRUE(Enabled(page, 202)) << "the engine enables the radios";
        EXPECT_TRUE(Enabled(page, 210));
        EXPECT_EQ(Front(page), kFrontBlank);
        EXPECT_TRUE(SheetChanged(sheet));

        w32test::ClickItem(page, 203);
        EXPECT_EQ(context->lpFrontCover->current, 3);
        EXPECT_TRUE(Checked(page, 203));
        EXPECT_FALSE(Checked(page, 202));
        EXPECT_EQ(Front(page), kFrontPrinted);

        // The check box comes first: radio 207 is disabled until the back cover is on.
        w32test::ClickItem(page, 205);
        w32test::ClickItem(page, 207);
        EXPECT_EQ(context->Back_Check.current, 1);
        EXPECT_EQ(context->lpBackCover->current, 3);
        EXPECT_EQ(Back(page), kBackPrinted);

        // Off again: the off picture, whatever the cover kind.
        w32test::ClickItem(page, 201);
        EXPECT_EQ(context->Front_Check.current, 0);
        EXPECT_FALSE(Enabled(page, 203));
        EXPECT_EQ(Front(page), kFrontOff);
        // Switching a cover off keeps its kind, so the setting still holds 3 although the off
        // picture is shown.
        EXPECT_EQ(context->lpFrontCover->current, 3);
        EXPECT_EQ(context->Front_Check.committed, 0) << "nothing is applied before the apply";
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, WhatIsAlreadyInForceChangesNothing) {
    SetCovers(1, 2, 1, 3);
    Run([&](HWND sheet, HWND page) {
        // Both clicks ask for the value already held: 202 stands for front kind 2 and 207 for back
        // kind 3, as SetCovers set them.
        w32test::ClickItem(page, 202);
        w32test::ClickItem(page, 207);
        // A combo notification other than a selection change.
        SendMessageW(page, WM_COMMAND, WPARAM(MAKELONG(210, CBN_DROPDOWN)),
                     reinterpret_cast<LPARAM>(GetDlgItem(page, 210)));
        EXPECT_FALSE(SheetChanged(sheet));
        EXPECT_EQ(context->lpFrontCover->current, 2);
        EXPECT_EQ(context->lpBackCover->current, 3);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, ViewRadiosSwitchThePreviewWithoutChangingTheSheet) {
    const SHORT paper = 1;
    std::memcpy(context->PreviewViewList + offsetof(VALUE_LIST, current), &paper, sizeof paper);
    Run([&](HWND sheet, HWND page) {
        EXPECT_TRUE(Checked(page, 163));
        // Showing the page may have invalidated windows already. Clearing the record leaves just
        // what the click causes.
        w32test::ClearInvalidations();
        w32test::ClickItem(page, 164);
        EXPECT_EQ(PreviewView(context), 2);
        EXPECT_TRUE(Checked(page, 164));
        EXPECT_FALSE(Checked(page, 163));
        EXPECT_FALSE(w32test::Invalidations().empty()) << "the previews are redrawn";
        // The view is a way of looking at the settings, so switching it must not make the sheet
        // count as changed. It is still committed with an apply, as the apply test checks.
        EXPECT_FALSE(SheetChanged(sheet));

        w32test::ClearInvalidations();
        // Sent to the page without going through the button, so the page's own handler is what is
        // tested: it has to notice that view 2 is already current and redraw nothing.
        SendMessageW(page, WM_COMMAND, WPARAM(MAKELONG(164, BN_CLICKED)), 0);
        EXPECT_TRUE(w32test::Invalidations().empty()) << "the view already shown";
        w32test::ClickItem(page, 163);
        EXPECT_EQ(PreviewView(context), 1);
        EXPECT_FALSE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, SettingsMenuCommandsMarkTheSheetAsTheirOutcomeSays) {
    // The library's dialogs are not on this machine: each ends without OK.
    struct Case {
        WORD command;
        bool changed;
    };
    const Case cases[] = {
        {2582, false}, // save, not saved
        {2583, false}, // recall, nothing recalled
        {2584, true},  // organise: whatever the result
        {2585, false}, // recall details, not confirmed
        {2586, false}, // the library is full
        {2600, true},  // a standard entry: recalled or not, the recall steps run
        {2649, true},  // a user entry
        {256, false},  // the settings button only opens the menu
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Each command gets a new sheet, because a changed mark left by one command would hide the
        // result of the next.
        Run([&](HWND sheet, HWND page) {
            // A marker that differs from the expected 200, so the check below fails if a command
            // leaves the field untouched.
            context->wSubDialogId = 100;
            // With a high word of 0 and no window handle this looks like a menu command.
            // BN_CLICKED is also 0, so the same form serves for button 256.
            SendMessageW(page, WM_COMMAND, WPARAM(c.command), 0);
            EXPECT_EQ(context->wSubDialogId, 200);
            EXPECT_EQ(SheetChanged(sheet), c.changed);
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
}

TEST_F(CoverPage, PreviewShowsThePaperOrTheDeviceByTheView) {
    auto setView = [&](SHORT view) {
        std::memcpy(context->PreviewViewList + offsetof(VALUE_LIST, current), &view, sizeof view);
    };
    setView(1);
    Run([&](HWND sheet, HWND page) {
        HWND picture = GetDlgItem(page, 166);
        const RECT box = ControlRect(page, 166);
        // Half the width and height, without the control's offset in the page, since the pixels
        // are read from the picture's own window here and not from the page.
        const int cx = int(box.right - box.left) / 2, cy = int(box.bottom - box.top) / 2;
        DrawItem(page, 166);
        const COLORREF paper = w32test::WindowPixel(picture, cx, cy);
        // Changes the setting behind the page's back. No radio is clicked, so the second DrawItem
        // must take the view from the settings when it draws.
        setView(2);
        DrawItem(page, 166);
        const COLORREF device = w32test::WindowPixel(picture, cx, cy);
        EXPECT_NE(paper, CLR_INVALID);
        EXPECT_NE(paper, device) << "another picture for the device view";
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, RestoreDefaultsPutsBackEveryCoverSetting) {
    struct Case {
        const char* what;
        bool changed;
    };
    for (const Case& c : {Case{"changed settings", true}, Case{"settings at their defaults", false}}) {
        SCOPED_TRACE(c.what);
        // The defaults are copied before the sheet opens, so that the checks compare with values
        // the restore cannot have altered.
        const SHORT frontDefault = context->Front_Check.defaultValue;
        const SHORT coverDefault = context->lpFrontCover->defaultValue;
        const SHORT trayDefault = context->lpCoverSource->defaultValue;
        if (c.changed)
            SetCovers(1, 3, 1, 3);
        else
            SetCovers(frontDefault, coverDefault, context->Back_Check.defaultValue,
                      context->lpBackCover->defaultValue);
        Run([&](HWND sheet, HWND page) {
            w32test::ClickItem(page, 237);
            EXPECT_EQ(context->Front_Check.current, frontDefault);
            EXPECT_EQ(context->lpFrontCover->current, coverDefault);
            EXPECT_EQ(context->Back_Check.current, context->Back_Check.defaultValue);
            EXPECT_EQ(context->lpBackCover->current, context->lpBackCover->defaultValue);
            EXPECT_EQ(context->lpCoverSource->current, trayDefault);
            EXPECT_EQ(Checked(page, 201), frontDefault == 1);
            EXPECT_EQ(Checked(page, 205), context->Back_Check.defaultValue == 1);
            EXPECT_EQ(GetFocus(), GetDlgItem(page, 237));
            // Pressing the button is itself the change: in the second case SetCovers starts from
            // the defaults and the sheet must still be marked.
            EXPECT_TRUE(SheetChanged(sheet)) << "whether or not a value changed";
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
}

TEST_F(CoverPage, ApplyCommitsTheCoverSettingsAndReportsTheSheetOk) {
    SetCovers(0, 2, 0, 2);
    // The page puts a list without a control back to its default when its value is in no
    // selectable row. Starting from the default keeps that step from interfering.
    context->lpFrontCoverTray->current = context->lpFrontCoverTray->defaultValue;
    context->InterSheet_Check.current = 1;
    context->Param27_Check.current = 1;
    const INT_PTR result = Run([&](HWND sheet, HWND page) {
        w32test::ClickItem(page, 201);
        w32test::ClickItem(page, 203);
        w32test::ClickItem(page, 164);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(context->Front_Check.committed, 1);
    EXPECT_EQ(context->lpFrontCover->committed, 3);
    EXPECT_EQ(context->lpFrontCoverTray->committed, context->lpFrontCoverTray->current);
    EXPECT_EQ(context->InterSheet_Check.committed, 1)
        << "the inserted-sheet switch the general commit leaves";
    EXPECT_EQ(context->Param27_Check.committed, 1) << "the keyless cover check";
    EXPECT_EQ(CommittedPreviewView(context), 2);
    // The sheet's result: the last added page's handle and OK.
    ASSERT_EQ(results.size(), 1u) << "only the Cover page (the Version page reports nothing)";
    EXPECT_EQ(results[0].page, kLastPageResult);
    EXPECT_EQ(results[0].result, CPSUI_OK);
}

TEST_F(CoverPage, CancelLeavesTheAppliedSettingsAlone) {
    SetCovers(0, 2, 0, 2);
    Run([&](HWND sheet, HWND page) {
        w32test::ClickItem(page, 201);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(context->Front_Check.committed, 0);
    // The contrast with the apply test, where the page reported one result: a cancelled sheet
    // reports none.
    EXPECT_TRUE(results.empty());
}

TEST_F(CoverPage, WithoutEditPermissionTheControlsStayDisabledAndActivationRefreshesNothing) {
    // Set before Run, since the page must find it when it sets up its controls.
    context->bMayEdit = 0;
    SetCovers(1, 2, 1, 2);
    Run([&](HWND sheet, HWND page) {
        for (int id :
             {163, 164, 165, 166, 167, 168, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 227, 237, 256})
            EXPECT_FALSE(Enabled(page, id)) << id;
        EXPECT_TRUE(Checked(page, 201));
        // The setting now disagrees with the check box. Leaving the page and coming back would
        // clear the box if activation refreshed it, as it does for a user who may edit.
        context->Front_Check.current = 0;
        w32test::SelectSheetPage(sheet, kVersionIndex);
        w32test::SelectSheetPage(sheet, kCoverIndex);
        EXPECT_TRUE(Checked(page, 201)) << "not refreshed";
        EXPECT_FALSE(Enabled(page, 201));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, ActivationRewritesTheControlsFromTheSettings) {
    SetCovers(0, 2, 0, 2);
    Run([&](HWND sheet, HWND page) {
        w32test::SelectSheetPage(sheet, kVersionIndex);
        // Changed while the Version page is in front, so the return to the Cover page is what has
        // to bring the controls up to date.
        context->Front_Check.current = 1;
        context->lpFrontCover->current = 3;
        w32test::SelectSheetPage(sheet, kCoverIndex);
        EXPECT_TRUE(Checked(page, 201));
        EXPECT_TRUE(Checked(page, 203));
        EXPECT_TRUE(Enabled(page, 203));
        EXPECT_EQ(Front(page), kFrontPrinted);
        // The refresh must use up the page's pending update bits, apart from two that may remain.
        // A leftover 0x1000 is masked out and passes, while a leftover 0x1 gives 1 and fails.
        EXPECT_EQ(context->UpdateMask[kMaskCoverPage] & ~DWORD(0x1000 | 0x100000), 0u);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, ListsWithoutAControlReturnToTheirDefaultWhenNotSelectable) {
    struct Slot {
        const char* name;
        OPTION_LIST* list;
    };
    const Slot slots[] = {
        {"front cover tray", context->lpFrontCoverTray},
        {"back cover tray", context->lpBackCoverTray},
        {"cover media type", context->lpCoverMediaType},
        {"front post-inserter tray", context->lpFrontPITray},
        {"back post-inserter tray", context->lpBackPITray},
        {"inserted-sheet list", context->lpInterSheetList},
    };
    for (const Slot& s : slots) {
        ASSERT_NE(s.list, nullptr) << s.name;
        s.list->current = 999; // in no row
    }
    Run([&](HWND sheet, HWND) {
        for (const Slot& s : slots) {
            EXPECT_EQ(s.list->current, s.list->defaultValue) << s.name;
            // The value and its index are stored separately, so both must move. A list reset by
            // value alone would keep pointing at the old row.
            EXPECT_EQ(s.list->currentIndex, OptionIndexOfValue(s.list, s.list->defaultValue)) << s.name;
        }
        // Again at the next activation.
        context->lpBackPITray->current = 999;
        w32test::SelectSheetPage(sheet, kVersionIndex);
        w32test::SelectSheetPage(sheet, kCoverIndex);
        EXPECT_EQ(context->lpBackPITray->current, context->lpBackPITray->defaultValue);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPage, HelpForTheSheetButtonAndForEachControl) {
    // The record of help calls is shared between tests, and the count and positions checked below
    // hold only if it starts empty.
    w32test::ClearHelpCalls();
    Run([&](HWND sheet, HWND page) {
        w32test::PressSheetButton(sheet, PSBTN_HELP);
        PressF1(page, 205);
        SendMessageW(page, WM_CONTEXTMENU, WPARAM(page), 0);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    const auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 2003u);
    EXPECT_EQ(calls[1].command, UINT(HELP_WM_HELP));
    EXPECT_EQ(calls[2].command, UINT(HELP_CONTEXTMENU));
    // The shared table gives the back cover's controls their context.
    const auto* table = reinterpret_cast<const DWORD*>(calls[1].data);
    for (int id : {205, 206, 207, 208}) {
        const DWORD* row = table;
        // Steps pair by pair to the id or to the closing zero pair. An id missing from the table
        // therefore stops at the end, whose context is 0 by convention, and fails the comparison
        // with 102.
        while (row[0] != 0 && row[0] != DWORD(id))
            row += 2;
        EXPECT_EQ(row[1], 102u) << id;
    }
    for (const auto& call : calls)
        EXPECT_NE(call.file.find(u"V586QBHZ.hlp"), std::u16string::npos);
}

TEST_F(CoverPage, OneUnitButtonShowsTheSheetCreationNoticeOnce) {
    context->bResolutionPending = 1;
    Run([&](HWND sheet, HWND page) {
        // Showing the page must leave the flag pending. Drawing button 239 is what clears it.
        EXPECT_EQ(context->bResolutionPending, 1);
        DrawItem(page, 239);
        EXPECT_EQ(context->bResolutionPending, 0);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

// The inserted-sheet lists switched on before the context is made, so that
// it has its inserted-sheet block.
class CoverPageWithInsertedSheets : public CoverPage {
  protected:
    void SetUp() override {
        on_ = std::make_unique<ScopedFeatureSwitch>(2, 1);
        CoverPage::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(context->pBlockSet->interSheet, nullptr);
        // Points into the context's own block, so it is valid only while the context lives.
        lists = context->pBlockSet->interSheet->lists;
        // Lists are numbered from 1, so list 3 is lists[2] in the tests below. The number must be
        // set before the load, which copies the current list into the working entries.
        context->lpInterSheetList->current = 3;
        ASSERT_EQ(LoadInsertSheetList(nullptr, context), 1);
    }
    void TearDown() override {
        // The reverse of SetUp: the base class finishes while the switch is still on, and the
        // switch is put back last.
        CoverPage::TearDown();
        on_.reset();
    }
    // The first page of the current list's first entry (the records lie
    // packed in the attached area: written by bytes).
    void EditCurrentList(WCHAR page) {
        std::memcpy(context->lpInterSheetEntries + offsetof(INTERSHEET_ENTRY, pageList), &page, sizeof page);
        // The number of entries in use. Storing the list carries it over to the list's pageCount.
        context->InterSheetListData_PageListNum = 1;
    }
    INTERSHEET_LIST* lists = nullptr;

  private:
    // Held by pointer because the switch has to be made inside SetUp, ahead of the base SetUp, and
    // released at a chosen point in TearDown.
    std::unique_ptr<ScopedFeatureSwitch> on_;
};

TEST_F(CoverPageWithInsertedSheets, LeavingThePageOrOpeningTheMenuStoresTheCurrentList) {
    Run([&](HWND sheet, HWND page) {
        EditCurrentList(u'4');
        // The edit is so far in the working entries alone; the stored list does not see it until
        // the page is left.
        EXPECT_EQ(lists[2].entries[0].pageList[0], 0);
        w32test::SelectSheetPage(sheet, kVersionIndex);
        EXPECT_EQ(lists[2].entries[0].pageList[0], u'4') << "stored when the page was left";
        EXPECT_EQ(lists[2].pageCount, 1);

        w32test::SelectSheetPage(sheet, kCoverIndex);
        // A different page from the first edit, so that finding it in the list proves a second
        // store and not the remains of the first.
        EditCurrentList(u'6');
        w32test::ClickItem(page, 256);
        EXPECT_EQ(lists[2].entries[0].pageList[0], u'6') << "stored before the settings menu";
        EXPECT_FALSE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(CoverPageWithInsertedSheets, ApplyStoresTheListAndCommitsTheSelection) {
    Run([&](HWND sheet, HWND page) {
        w32test::ClickItem(page, 201);
        EditCurrentList(u'8');
        // Selects list 5 after list 3 was loaded and edited. The store must go by the list that
        // was loaded, so the edit lands in lists[2] and lists[4] stays empty, while the commit
        // takes the new selection.
        context->lpInterSheetList->current = 5;
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(lists[2].entries[0].pageList[0], u'8') << "into the list it was loaded from";
    EXPECT_EQ(lists[4].entries[0].pageList[0], 0);
    EXPECT_EQ(context->lpInterSheetList->committed, 5);
}

} // namespace
} // namespace uitest
