// The fax details dialog 1820 on a sheet's UI_CONTEXT, driven as a person
// would: the send time with its edits and spins, the sub-address and sender
// ID with their checks, the clock, and what OK and Cancel keep.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/support/clock.h"
#include "ui/support/dialog_items.h"
#include "ui/support/message_boxes.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using uitest::SetClockAt;
using uitest::Text;

using w32test::MessageBoxes;

// Selects the whole text and replaces it in one message, so no keystrokes are sent and whatever
// filters typed characters is passed by. That is how a letter gets into a digits-only field; an
// empty string simply clears the field.
void Paste(HWND edit, const std::u16string& text) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, LPARAM(text.c_str()));
}

class FaxDetails : public uitest::SheetContextTest {
  protected:
    // The base set-up runs first. Boxes recorded earlier are dropped because the tests check exact
    // box lists, and the clock is put at 9:05, whose single digits show that hour and minute are
    // padded to 09:05.
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        w32test::ClearMessageBoxes();
        SetClockAt(9, 5);
    }
    // Opens the dialog, hands its window to the script and returns the dialog's result. Each
    // script must end by clicking OK or Cancel, since that click is what closes the dialog and
    // supplies the result.
    INT_PTR Run(std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(kFaxDetailsDialog, FaxDetailsDlgProc, std::move(script));
    }
};

TEST_F(FaxDetails, TheSendTimeStaysWithinTheDayAndWrapsWithTheSpins) {
    context->bTimeH = 7;
    context->bTimeM = 30;
    // Current and committed are both set to off, so the time fields start disabled whichever of
    // the two the dialog reads.
    context->DelaySend_Check.current = context->DelaySend_Check.committed = 0;
    const INT_PTR result = Run([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1824), u"07");
        EXPECT_EQ(Text(dialog, 1826), u"30");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1824))) << "timer send is off";
        w32test::ClickItem(dialog, 1822);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1824)));

        struct Case {
            int edit;
            std::u16string typed;
            std::u16string shown;
        };
        // An hour above 23 or a minute above 59 is pulled down to the limit: 25 becomes 23 and 75
        // becomes 59. A lone 5 stays unpadded while it is being typed.
        for (const Case& c : {Case{1824, u"25", u"23"}, Case{1826, u"75", u"59"}, Case{1824, u"5", u"5"}}) {
            w32test::TypeText(GetDlgItem(dialog, c.edit), c.typed);
            EXPECT_EQ(Text(dialog, c.edit), c.shown) << std::string(c.typed.begin(), c.typed.end());
        }
        // Earlier typing may have beeped; clearing first ties the single expected beep to the
        // letter in "1a", which is dropped while the digit stays.
        w32test::ClearBeeps();
        w32test::TypeText(GetDlgItem(dialog, 1824), u"1a");
        EXPECT_EQ(Text(dialog, 1824), u"1");
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{10});

        // The spins wrap around while the focus is in their field.
        struct Spin {
            int edit, spin;
            std::u16string from;
            int step;
            std::u16string to;
        };
        // One step below 00 gives 23 for hours and 59 for minutes, and one step above those gives
        // 00. The last row is an ordinary step, 08 to 09, which shows that a spun value keeps its
        // leading zero.
        for (const Spin& s : {Spin{1824, 1825, u"00", -1, u"23"}, Spin{1824, 1825, u"23", 1, u"00"},
                              Spin{1826, 1827, u"00", -1, u"59"}, Spin{1826, 1827, u"59", 1, u"00"},
                              Spin{1824, 1825, u"08", 1, u"09"}}) {
            SetDlgItemTextW(dialog, s.edit, s.from.c_str());
            SetFocus(GetDlgItem(dialog, s.edit));
            w32test::Spin(GetDlgItem(dialog, s.spin), s.step);
            EXPECT_EQ(Text(dialog, s.edit), s.to);
        }
        // The clock and its button.
        EXPECT_EQ(Text(dialog, 1831), u"09:05");
        EXPECT_TRUE(w32test::TimerActive(dialog, 1));
        // Moving the clock is not enough by itself: the dialog's timer has to tick before the new
        // time is read back.
        SetClockAt(18, 42);
        w32test::FireTimers();
        EXPECT_EQ(Text(dialog, 1831), u"18:42");
        // The button copies the clock into both fields, replacing the 09 and 00 left by the last
        // spins.
        w32test::ClickItem(dialog, 1830);
        EXPECT_EQ(Text(dialog, 1824), u"18");
        EXPECT_EQ(Text(dialog, 1826), u"42");
        w32test::ClickItem(dialog, IDOK);
        // The script still runs after the OK click, so it can check that closing stopped the
        // timer.
        EXPECT_FALSE(w32test::TimerActive(dialog, 1));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(context->bTimeH, 18);
    EXPECT_EQ(context->bTimeM, 42);
    EXPECT_EQ(context->DelaySend_Check.committed, 1);
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(FaxDetails, SubAddressAndSenderIdAreCheckedOnTheirSwitchesAndOnOk) {
    context->SubAddress.current = context->SubAddress.committed = 1;
    context->SenderID.current = context->SenderID.committed = 1;
    lstrcpyW(context->szSubAddress, u"123");
    lstrcpyW(context->szSenderID, u"45#*");

    // A letter pasted into SUB: unchecking it warns, empties the field and
    // keeps the check box on.
    Run([&](HWND dialog) {
        HWND sub = GetDlgItem(dialog, 930);
        w32test::ClearBeeps();
        // Typed characters are filtered one by one, so the # is dropped and only the 1 arrives.
        w32test::TypeText(sub, u"1#");
        EXPECT_EQ(Text(dialog, 930), u"1") << "SUB takes digits only";
        Paste(sub, u"12a");
        w32test::ClickItem(dialog, 929);
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].text, u"#21013[#31520]#21011");
        EXPECT_EQ(MessageBoxes()[0].caption, u"#21012[#31520]");
        EXPECT_EQ(Text(dialog, 930), u"");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 929), UINT(BST_CHECKED));
        EXPECT_EQ(GetFocus(), sub);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(std::u16string(context->szSubAddress), u"123") << "Cancel keeps the texts";

    // One OK click and its outcome. The answers are used up by the boxes in order; focus is
    // compared only when the dialog stays open, subOn and the sender ID only when it closes.
    struct Case {
        const char* what;
        std::u16string sub, sid;
        std::vector<int> answers;
        INT_PTR closes; // 0: stays open
        std::vector<std::u16string> texts;
        int focus;
        SHORT subOn;
    };
    // SUB is checked before SID, as the order of the two boxes in "both refused" shows, yet the
    // focus ends on SUB, the first field at fault.
    const Case cases[] = {
        {"both valid", u"99", u"#1", {}, IDOK, {}, 0, 1},
        {"SUB empty, Yes switches it off", u"", u"#1", {IDYES}, IDOK, {u"#31550"}, 0, 0},
        {"SUB empty, No keeps the dialog open", u"", u"#1", {IDNO}, 0, {u"#31550"}, 930, 1},
        {"both refused", u"", u"", {IDNO, IDNO}, 0, {u"#31550", u"#31560"}, 930, 1},
        {"SID with a letter", u"1", u"1x", {}, 0, {u"#21013[#31531]#31530"}, 932, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case answered with Yes commits this switch as off, so without the reset the cases
        // after it would start with SUB off.
        context->SubAddress.current = context->SubAddress.committed = 1;
        w32test::ClearMessageBoxes();
        for (int answer : c.answers)
            w32test::PushMessageBoxAnswer(answer);
        const INT_PTR result = Run([&](HWND dialog) {
            Paste(GetDlgItem(dialog, 930), c.sub);
            Paste(GetDlgItem(dialog, 932), c.sid);
            w32test::ClickItem(dialog, IDOK);
            // On an accepted OK the dialog is already finished, so there is no focus to compare
            // and nothing left to cancel.
            if (c.closes != 0) return;
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.focus));
            w32test::ClickItem(dialog, IDCANCEL);
        });
        EXPECT_EQ(uitest::BoxTexts(), c.texts);
        // A case that stays open is closed by the script's own Cancel, so its 0 is compared as
        // IDCANCEL.
        EXPECT_EQ(result, c.closes ? c.closes : IDCANCEL);
        if (c.closes) {
            EXPECT_EQ(context->SubAddress.committed, c.subOn);
            EXPECT_EQ(std::u16string(context->szSenderID), c.sid);
        }
    }
}

TEST_F(FaxDetails, CancelDropsWhatTheVisitClicked) {
    context->PcFaxPas_Check.current = context->PcFaxPas_Check.committed = 0;
    context->DelaySend_Check.current = context->DelaySend_Check.committed = 0;
    Run([](HWND dialog) {
        w32test::ClickItem(dialog, 1821);
        w32test::ClickItem(dialog, 1822);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1822), UINT(BST_CHECKED));
        w32test::ClickItem(dialog, IDCANCEL);
    });
    // A cancelled delayed send must not reach the job through the next apply.
    EXPECT_EQ(context->PcFaxPas_Check.current, 0);
    // Current is checked besides committed: a click changes the switch during the visit, and
    // Cancel has to take that back too.
    EXPECT_EQ(context->DelaySend_Check.current, 0);
    EXPECT_EQ(context->DelaySend_Check.committed, 0);
    // A second visit shows the restored values in the check boxes themselves, not just in the
    // context.
    Run([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1821), UINT(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 1822), UINT(BST_UNCHECKED));
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(context->PcFaxPas_Check.current, 0);

    WCHAR text[8] = {};
    WORD hour = 0, minute = 0;
    // The result is the number of characters written, 5 for "09:05", with hour and minute also
    // returned as numbers. Without a text buffer the result is 0.
    EXPECT_EQ(FormatCurrentTime(0, text, &hour, &minute), 5);
    EXPECT_EQ(std::u16string(text), u"09:05");
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 5);
    EXPECT_EQ(FormatCurrentTime(0, nullptr, &hour, &minute), 0);
}

} // namespace
