// The timer print dialog 2770 on a sheet's context and the network address
// dialog 1810 on a caller's text buffer, driven as a person would.
#include "ui/support/clock.h"
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/neighbour_services.h"

#include <functional>
#include <string>

namespace {

using uitest::SetClockAt;

// The buffer starts zeroed, so an empty control gives an empty string. Text beyond 63 characters
// would be cut off.
std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[64] = {};
    GetDlgItemTextW(dialog, id, text, 64);
    return text;
}

// Holds for 0 to 99 only: 8 gives "08" and 13 gives "13". A larger value would run past the digit
// characters.
std::u16string TwoDigits(int value) {
    return {char16_t(u'0' + value / 10), char16_t(u'0' + value % 10)};
}

// The clock as the dialogs show it.
struct Clock {
    // Text, hour and minute are filled by one call, so they describe the same moment.
    std::u16string text;
    WORD hour = 0, minute = 0;
};
// Reading the clock through FormatCurrentTime gives the tests their expected text without spelling
// out the time format.
Clock Now() {
    Clock clock;
    WCHAR text[32] = {};
    FormatCurrentTime(0, text, &clock.hour, &clock.minute);
    clock.text = text;
    return clock;
}

// Each test starts from the time 7:05 in a fresh context. Both numbers have one digit, so the
// leading zeros in the edits can be checked.
class TimerDialog : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        // The base SetUp has to come first, because the ranges below are written into the context.
        uitest::SheetContextTest::SetUp();
        // The ranges of a day's hours and minutes.
        context->TimerHour = {7, 7, 0, 1, 0, 23};
        context->TimerMinute = {5, 5, 0, 1, 0, 59};
        SetClockAt(9, 41);
        // The recorded message boxes and beeps are emptied so that the counts in a test cover its
        // own dialog only.
        w32test::ClearMessageBoxes();
        w32test::ClearBeeps();
    }
    // Returns what the dialog ended with. The script runs while the dialog is open, so it has to
    // end the dialog itself with OK or Cancel.
    INT_PTR Run(std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(kTimerPrintDialog, TimerPrintDlgProc, std::move(script));
    }
};

TEST_F(TimerDialog, OpensWithTwoDigitTimesAndKeepsTheClockCurrent) {
    const INT_PTR result = Run([this](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 2772), u"07");
        EXPECT_EQ(ItemText(dialog, 2775), u"05");
        EXPECT_EQ(ItemText(dialog, 2779), Now().text);
        // A failing ASSERT inside the script leaves only the script function, not the surrounding
        // test.
        const auto timers = w32test::Timers();
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers[0].window, dialog);
        EXPECT_EQ(timers[0].id, 1u);
        EXPECT_EQ(timers[0].elapse, 30000u);
        // Within 30 seconds of a minute change the clock follows.
        SetClockAt(9, 42);
        // The time passed here equals the period checked above, so the dialog's one timer is due.
        w32test::FireTimers(30000);
        EXPECT_EQ(ItemText(dialog, 2779), Now().text);
        // The copy button puts the current time into the start time.
        SetClockAt(13, 8);
        // No timer is fired after the clock moves to 13:08, so the click itself has to refresh the
        // clock text as well as the two edits.
        w32test::ClickItem(dialog, 2777);
        const Clock now = Now();
        EXPECT_EQ(ItemText(dialog, 2779), now.text);
        EXPECT_EQ(ItemText(dialog, 2772), TwoDigits(now.hour));
        EXPECT_EQ(ItemText(dialog, 2775), TwoDigits(now.minute));
        // The context already holds the new time while the dialog is still open. Cancel therefore
        // has to put the old one back, which a later test checks.
        EXPECT_EQ(context->TimerHour.current, now.hour);
        EXPECT_EQ(context->TimerMinute.current, now.minute);
        EXPECT_EQ(context->wSubDialogId, kTimerPrintDialog);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(w32test::Timers().empty()) << "the clock stops with the dialog";
}

TEST_F(TimerDialog, ValuesOutsideTheirRangeAreCorrectedWhileTyping) {
    Run([this](HWND dialog) {
        // The first 9 is within 0 to 59. The second makes 99, which is replaced by the maximum 59
        // without a message box.
        w32test::TypeText(GetDlgItem(dialog, 2775), u"99");
        EXPECT_EQ(ItemText(dialog, 2775), u"59");
        EXPECT_EQ(context->TimerMinute.current, 59);
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        // The x is dropped with one beep while the 1 and the 8 stay, which makes 18.
        w32test::TypeText(GetDlgItem(dialog, 2772), u"1x8");
        EXPECT_EQ(ItemText(dialog, 2772), u"18");
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{10}) << "the letter is refused";
        EXPECT_EQ(context->TimerHour.current, 18);
        // The arrows step the hour and show it with two digits.
        w32test::ClickSpin(GetDlgItem(dialog, 2773), true);
        EXPECT_EQ(context->TimerHour.current, 19);
        EXPECT_EQ(ItemText(dialog, 2772), u"19");
        // The step starts from the typed 3, not from the earlier 19: one down gives 2, shown as
        // "02".
        w32test::TypeText(GetDlgItem(dialog, 2772), u"3");
        w32test::ClickSpin(GetDlgItem(dialog, 2773), false);
        EXPECT_EQ(ItemText(dialog, 2772), u"02");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(context->TimerHour.current, 2);
    EXPECT_EQ(context->TimerMinute.current, 59);
}

TEST_F(TimerDialog, AnEmptyFieldIsRefusedAtOkAndCancelRestoresTheOpeningTime) {
    const INT_PTR result = Run([this](HWND dialog) {
        HWND hour = GetDlgItem(dialog, 2772);
        // A backspace on the selected text empties the edit.
        w32test::TypeText(hour, u"\b");
        EXPECT_EQ(ItemText(dialog, 2772), u"");
        // Leaving it for Cancel checks nothing.
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        w32test::ClickItem(dialog, IDOK);
        // OK does not close the dialog here. It warns once, puts "00" into the edit and the
        // context, and returns the focus to the hour.
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#25900");
        EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25901#25902#25903");
        EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_ICONWARNING));
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
        EXPECT_EQ(ItemText(dialog, 2772), u"00");
        EXPECT_EQ(GetFocus(), hour);
        EXPECT_EQ(context->TimerHour.current, 0);
        // Leaving the edit for another control checks it too.
        w32test::TypeText(hour, u"\b");
        SetFocus(GetDlgItem(dialog, 2775));
        EXPECT_EQ(w32test::MessageBoxes().size(), 2u);
        EXPECT_EQ(GetFocus(), hour);
        // By now the context differs from the opening time in both fields, hour 0 and minute 30,
        // so Cancel has two values to restore.
        w32test::TypeText(GetDlgItem(dialog, 2775), u"30");
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(context->TimerHour.current, 7);
    EXPECT_EQ(context->TimerMinute.current, 5);
    EXPECT_TRUE(w32test::Timers().empty());
}

// ---------------------------------------------------------------------------
// Network address

class AddressDialog : public ::testing::Test {
  protected:
    // This dialog works on a plain text buffer, so the fixture starts the test machine itself and
    // needs no sheet context.
    void SetUp() override {
        w32test::StartMachine();
        w32test::ClearBeeps();
    }
    INT_PTR Run(WCHAR* buffer, std::function<void(HWND)> script) {
        // The script has to be queued before DialogBoxParamW, which returns only after the dialog
        // has ended.
        w32test::PushUserScript(std::move(script));
        return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kNetworkAddressDialog), nullptr,
                               IpAddressDlgProc, reinterpret_cast<LPARAM>(buffer));
    }
};

TEST_F(AddressDialog, OpensWithTheOctetsOfTheAddressAndOkJoinsThem) {
    WCHAR buffer[16] = u"192.168.1.20";
    const INT_PTR result = Run(buffer, [](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 1812), u"192");
        EXPECT_EQ(ItemText(dialog, 1813), u"168");
        EXPECT_EQ(ItemText(dialog, 1814), u"1");
        EXPECT_EQ(ItemText(dialog, 1815), u"20");
        w32test::TypeText(GetDlgItem(dialog, 1815), u"254");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(std::u16string(buffer), u"192.168.1.254");

    // Missing pieces leave their edits empty.
    WCHAR partial[16] = u"10.0";
    // An octet that is 0 shows "0", while one that is absent from the text shows nothing.
    Run(partial, [](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 1813), u"0");
        EXPECT_EQ(ItemText(dialog, 1814), u"");
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(AddressDialog, ThirdDigitsKeepAnOctetAtMost255AndMoveTheFocusOn) {
    WCHAR buffer[16] = {};
    Run(buffer, [](HWND dialog) {
        for (int id = 1812; id <= 1815; ++id)
            EXPECT_EQ(ItemText(dialog, id), u"");
        struct Case {
            const char16_t* before; // the edit's text, all of it selected
            const char16_t* typed;
            const char16_t* shown;
            int focus; // the control that has the focus afterwards
            size_t beeps;
        };
        // For "256" the 2 and the 5 are taken, then the 6 would make 256, so it is refused with a
        // beep and the focus stays. With "26" before, a typed 2 counts as 262 and is refused,
        // although replacing the selection would leave just 2.
        const Case cases[] = {
            {u"", u"255", u"255", 1813, 0},
            {u"", u"256", u"25", 1812, 1},
            {u"", u"300", u"30", 1812, 1},
            {u"", u"192", u"192", 1813, 0},
            {u"", u"7", u"7", 1812, 0},
            {u"", u"1.", u"1", 1812, 1},
            // The whole text counts, selected or not: 2 after 25 makes 252.
            {u"25", u"2", u"2", 1813, 0},
            {u"26", u"2", u"26", 1812, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
            SetDlgItemTextW(dialog, 1812, c.before);
            w32test::ClearBeeps();
            // The first case leaves the focus on 1813, so TypeText has to bring it back to 1812
            // for the following ones.
            w32test::TypeText(GetDlgItem(dialog, 1812), c.typed);
            EXPECT_EQ(ItemText(dialog, 1812), c.shown);
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
            // Builds a list with as many entries of 10 as beeps are expected. No beeps means an
            // empty list.
            EXPECT_EQ(w32test::Beeps(), std::vector<UINT>(c.beeps, 10));
        }
        // After the fourth octet the focus goes to OK.
        w32test::TypeText(GetDlgItem(dialog, 1815), u"100");
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(buffer[0], 0) << "Cancel leaves the buffer as it was";
}

TEST_F(AddressDialog, OkKeepsTheDialogOpenAtAnOctetThatIsNoNumberUpTo255) {
    // Typing cannot make these, but the paste code passes the key filter.
    struct Case {
        const char* what;
        const char16_t* third;
    };
    const Case cases[] = {
        {"empty", u""}, {"letters", u"1a"}, {"above 255", u"300"}, {"a sign", u"-1"}, {"a blank", u" 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR buffer[16] = u"1.2.3.4";
        // Each case has its own buffer, and the script reads it by reference while the dialog is
        // open.
        const INT_PTR result = Run(buffer, [&](HWND dialog) {
            SetDlgItemTextW(dialog, 1814, c.third);
            w32test::ClickItem(dialog, IDOK);
            // A refused OK puts the focus on the faulty octet and leaves the caller's buffer
            // alone. The same dialog then accepts the corrected 9.
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), 1814);
            EXPECT_EQ(std::u16string(buffer), u"1.2.3.4");
            SetDlgItemTextW(dialog, 1814, u"9");
            w32test::ClickItem(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(std::u16string(buffer), u"1.2.9.4");
    }
}

} // namespace
