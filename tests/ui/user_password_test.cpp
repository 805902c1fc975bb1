// The user ID and password dialogs (1800, 2000) and the box save dialog
// (2001) driven as a person would: the key filters with their beeps, the
// first change of the user ID, the hide switch, the checks of OK with their
// warnings by string id, the fields that fax output or a missing hard disk
// or Windows user lock, and what OK and Cancel leave in the context.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>
#include <w32/testing/timers.h>

#include "settings/driver_services.h"
#include "settings/ui_context.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/user_box.h"
#include "ui/support/dialog_items.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using uitest::Enabled;
using uitest::Shown;
using uitest::Text;

// The beep code the key filter tests expect for a refused key. Comparing the whole list from
// Beeps() checks both the code and the number of refusals.
constexpr UINT kRefusedKey = 10;

// Runs one dialog at a time on a shared context. A test first writes the context, then Run opens
// the dialog and hands its window to a script that types and clicks. The context is read
// afterwards, because the dialogs write their values back at OK. The recorded beeps and message
// boxes outlive a dialog, so they are cleared here and again wherever a test counts them a second
// time.
class UserBoxDialogs : public uitest::SheetContextTest {
  protected:
    // Sets the state in which the password can be typed and seen. The lock test below shows that
    // changing the output, the disk or the length of the owner name is enough to lose that.
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->lpHardDisk->current = 2; // a hard disk is installed
        context->lpOutput->current = 2;   // printer output
        lstrcpyW(context->szOwnerName, u"alice");
        // The length is kept beside the name and must be set along with it: "alice" has 5
        // characters. With a length of 0 or 33 the dialogs show the masked field instead of the
        // plain one.
        context->OwnerNameLength = 5;
        context->UnDisplayPassword_Check.current = 0;
        w32test::ClearMessageBoxes();
        w32test::ClearBeeps();
    }
    // ScramblePassword is its own inverse, so the same call stores a plain text here and recovers
    // it in StoredPassword.
    void StorePassword(const char16_t* text) { ScramblePassword(text, context->szSecurePassword); }
    std::u16string StoredPassword() {
        // Room for the eight characters the password field accepts and a terminator, zeroed
        // beforehand.
        WCHAR plain[12] = {};
        ScramblePassword(context->szSecurePassword, plain);
        return plain;
    }
    // Pairs the template with its dialog procedure. The box save dialog has its own, while the
    // user settings and the confidential dialog share UserPasswordDlgProc. The return value is the
    // button that closed the dialog, IDOK or IDCANCEL.
    INT_PTR Run(WORD dialog, std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(
            dialog, dialog == kBoxSaveDialog ? BoxSaveDlgProc : UserPasswordDlgProc, std::move(script));
    }
};

TEST_F(UserBoxDialogs, KeyFiltersRefuseWithABeep) {
    std::u16string userId, password, boxNumber;
    Run(kUserSettingsDialog, [&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"123456"); // the sixth digit is refused
        // Typing replaces the text already there. Otherwise the field would still hold its five
        // digits and refuse the 7 as well, and the result could not be 78.
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"7a8");    // letters are refused as typed
        userId = Text(dialog, kUserIdField);
        w32test::TypeText(GetDlgItem(dialog, kPlainPassword), u"ab-c. _9XYZ"); // blank refused, ninth too
        password = Text(dialog, kPlainPassword);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(userId, u"78");
    EXPECT_EQ(password, u"ab-c._9X");
    // One beep for the sixth digit, one for the letter in 7a8, and three for the password: the
    // blank, then Y and Z after the eight accepted characters ab-c._9X.
    EXPECT_EQ(w32test::Beeps(),
              (std::vector<UINT>{kRefusedKey, kRefusedKey, kRefusedKey, kRefusedKey, kRefusedKey}));

    w32test::ClearBeeps();
    Run(kBoxSaveDialog, [&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, kBoxNumberField), u"1234567890"); // the tenth digit is refused
        boxNumber = Text(dialog, kBoxNumberField);
        // At the limit a selection can still be replaced.
        SendDlgItemMessageW(dialog, kBoxNumberField, EM_SETSEL, 0, 1);
        // The selected 1 gives way to the 0, so the length stays at nine. A filter that looked at
        // the length alone would refuse this key.
        SendDlgItemMessageW(dialog, kBoxNumberField, WM_CHAR, u'0', 0);
        EXPECT_EQ(Text(dialog, kBoxNumberField), u"023456789");
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(boxNumber, u"123456789");
    // The single beep belongs to the tenth digit; replacing the selection made no sound.
    EXPECT_EQ(w32test::Beeps(), (std::vector<UINT>{kRefusedKey}));
}

// A stored password belongs to the stored user ID, so the first edit of the ID empties both
// password fields. Later edits must not do so again, or a password typed in between would be lost.
TEST_F(UserBoxDialogs, ANewUserIdStartsWithAnEmptyPasswordOnce) {
    lstrcpyW(context->szUserId, u"1");
    StorePassword(u"secret");
    std::u16string before, afterFirst, afterSecond;
    const INT_PTR result = Run(kUserSettingsDialog, [&](HWND dialog) {
        before = Text(dialog, kPlainPassword);
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"2");
        // Both fields are joined around a bar, so a lone bar proves in one comparison that the
        // plain and the masked field are empty.
        afterFirst = Text(dialog, kPlainPassword) + u"|" + Text(dialog, kMaskedPassword);
        w32test::TypeText(GetDlgItem(dialog, kPlainPassword), u"fresh");
        // Two more changes of the ID, one for each key, and neither may empty the new password.
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"34");
        afterSecond = Text(dialog, kPlainPassword);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(before, u"secret");
    EXPECT_EQ(afterFirst, u"|");
    EXPECT_EQ(afterSecond, u"fresh");
    EXPECT_EQ(std::u16string(context->szUserId), u"34");
    EXPECT_EQ(StoredPassword(), u"fresh");
    // The complement is computed as an int, so it must be cast back to WCHAR before comparing:
    // u'f' is 0x0066 and is stored as 0xFF99.
    EXPECT_EQ(context->szSecurePassword[0], WCHAR(~WCHAR(u'f'))); // kept complemented
}

// Follows one password through three clicks of the hide switch. Hiding carries it over to the
// masked field, and showing empties both fields, so a hidden password cannot be read by switching
// back.
TEST_F(UserBoxDialogs, HidingKeepsThePasswordAndShowingNeverRevealsIt) {
    StorePassword(u"pw1");
    std::vector<std::u16string> steps;
    Run(kUserSettingsDialog, [&](HWND dialog) {
        EXPECT_TRUE(Shown(dialog, kPlainPassword));
        EXPECT_FALSE(Shown(dialog, kMaskedPassword));
        w32test::TypeText(GetDlgItem(dialog, kPlainPassword), u"typed");
        w32test::ClickItem(dialog, kHidePassword); // hide: the typed password moves to the masked field
        // The sign after the text records whether the field was visible at that moment, plus for
        // shown and minus for hidden.
        steps.push_back(Text(dialog, kMaskedPassword) + (Shown(dialog, kMaskedPassword) ? u"+" : u"-"));
        w32test::ClickItem(dialog, kHidePassword); // show: both fields are emptied
        steps.push_back(Text(dialog, kMaskedPassword) + u"|" + Text(dialog, kPlainPassword) +
                        (Shown(dialog, kPlainPassword) ? u"+" : u"-"));
        // Leaves the switch on hide with both fields empty. OK therefore stores the hide state 1
        // and an empty password, and the former pw1 is gone.
        w32test::ClickItem(dialog, kHidePassword);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(steps, (std::vector<std::u16string>{u"typed+", u"|+"}));
    EXPECT_EQ(context->UnDisplayPassword_Check.current, 1);
    EXPECT_EQ(StoredPassword(), u"");
}

TEST_F(UserBoxDialogs, OkRefusesWhatPastingBroughtIn) {
    lstrcpyW(context->szUserId, u"5");
    StorePassword(u"keep");
    // One refused entry: what is put into which field, the warning it must raise, and the state of
    // the dialog after that warning.
    struct Case {
        const char* what;
        WORD dialog;
        int field;
        const char16_t* pasted;
        const char16_t* caption;
        const char16_t* text;
        int emptied; // the field the warning empties besides the passwords
        WORD hidden; // the hide state: which password field is on screen
        int focus;   // the field that has the focus after the warning
    };
    // Expected texts are written as string ids, a number sign before each id and the inserted
    // values in brackets, separated by bars. The ID 000 consists of digits but is still refused,
    // with a different text from the one for a letter.
    const Case cases[] = {
        {"a letter in the user ID", kUserSettingsDialog, kUserIdField, u"12a", u"#21012[#25101]",
         u"#21013[#25101]#21011", kUserIdField, 0, kUserIdField},
        {"a blank in the shown password", kUserSettingsDialog, kPlainPassword, u"a b", u"#21012[#25204]",
         u"#21013[#25204]#25203", kPlainPassword, 0, kPlainPassword},
        {"a blank in the masked password", kUserSettingsDialog, kMaskedPassword, u"a b", u"#21012[#25204]",
         u"#21013[#25204]#25203", kMaskedPassword, 1, kMaskedPassword},
        {"a blank in the box dialog's password", kBoxSaveDialog, kPlainPassword, u"a b", u"#21012[#25204]",
         u"#21013[#25204]#25203", kPlainPassword, 0, kPlainPassword},
        {"a user ID of zeros", kBoxSaveDialog, kUserIdField, u"000", u"#21012[#25101]",
         u"#21000[#25101|#25102|99999]", kUserIdField, 0, kUserIdField},
        {"a letter in the box number", kBoxSaveDialog, kBoxNumberField, u"12x", u"#21012[#25301]",
         u"#21013[#25301]#21011", kBoxNumberField, 0, kBoxNumberField},
    };
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        // Must be set before the dialog opens, since it decides which password field is on screen
        // and so which one OK checks.
        context->UnDisplayPassword_Check.current = c.hidden;
        std::u16string left, password;
        bool stillOpen = false;
        int focus = 0;
        const INT_PTR result = Run(c.dialog, [&](HWND dialog) {
            SetDlgItemTextW(dialog, c.field, c.pasted); // pasted text passes the key filter
            w32test::ClickItem(dialog, IDOK);
            // EndDialog does not destroy the window at once, so IsWindow alone would not prove
            // that OK left the dialog open.
            stillOpen = IsWindow(dialog) && GetDialogBlock(dialog) != nullptr;
            left = Text(dialog, c.emptied);
            password = Text(dialog, c.hidden ? kMaskedPassword : kPlainPassword);
            focus = GetDlgCtrlID(GetFocus());
            // OK was refused, so the script has to close the dialog itself. That is why the
            // expected result is IDCANCEL.
            w32test::ClickItem(dialog, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << c.what;
        EXPECT_TRUE(stillOpen) << c.what;
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u) << c.what;
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, c.caption) << c.what;
        EXPECT_EQ(w32test::MessageBoxes()[0].text, c.text) << c.what;
        EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_ICONWARNING)) << c.what;
        EXPECT_EQ(left, u"") << c.what;
        EXPECT_EQ(focus, c.focus) << c.what;
        // The user ID and password cases must also leave the visible password field empty. For the
        // box number nothing is claimed about the password.
        if (c.field != kBoxNumberField) {
            EXPECT_EQ(password, u"") << c.what;
        }
        // The context is not reset between the cases, so a value that slipped through a refused OK
        // would show here.
        EXPECT_EQ(std::u16string(context->szUserId), u"5") << c.what;
        EXPECT_EQ(StoredPassword(), u"keep") << c.what;
    }
}

TEST_F(UserBoxDialogs, BoxSaveStoresItsThreeValues) {
    const INT_PTR result = Run(kBoxSaveDialog, [&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"0010");
        w32test::TypeText(GetDlgItem(dialog, kBoxNumberField), u"987654321");
        w32test::TypeText(GetDlgItem(dialog, kPlainPassword), u"Box_1");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(w32test::MessageBoxes().empty());
    // The leading zeros survive because the ID is kept as the text typed, not as a number.
    EXPECT_EQ(std::u16string(context->szUserId), u"0010");
    // Compares exactly nine characters, the most the field accepts, without relying on a
    // terminator behind them.
    EXPECT_EQ(std::u16string(context->szBoxNumber, 9), u"987654321");
    EXPECT_EQ(StoredPassword(), u"Box_1");

    // Cancel after typing leaves everything as it was.
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(context),
                                   reinterpret_cast<BYTE*>(context) + 48188);
    Run(kBoxSaveDialog, [&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, kUserIdField), u"1");
        w32test::TypeText(GetDlgItem(dialog, kBoxNumberField), u"2");
        // The hide switch is clicked too, so that its state is covered by the comparison as well
        // as the typed texts.
        w32test::ClickItem(dialog, kHidePassword);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    // The comparison is byte by byte, so a change in any member within this range is noticed.
    // Pointer members are compared as addresses, not by what they point to.
    const std::vector<BYTE> after(reinterpret_cast<BYTE*>(context), reinterpret_cast<BYTE*>(context) + 48188);
    EXPECT_TRUE(before == after);
}

// Keeps two effects apart. Fax output or a missing disk disables the password fields but leaves
// the plain one on screen. A missing or overlong Windows user name leaves them enabled, but forces
// the masked field and disables the hide switch.
TEST_F(UserBoxDialogs, FaxOutputAMissingDiskOrAnUnknownUserLockThePassword) {
    struct Case {
        const char* what;
        SHORT output;
        SHORT hardDisk;
        BYTE ownerLength;
        bool editable;
        bool masked;
    };
    const Case cases[] = {
        {"printer output with a disk", 2, 2, 5, true, false},
        {"fax output", 1, 2, 5, false, false},
        {"no hard disk", 2, 1, 5, false, false},
        {"no Windows user", 2, 2, 0, true, true},
        {"a Windows user name too long", 2, 2, 33, true, true},
    };
    for (WORD dialog : {kUserSettingsDialog, kBoxSaveDialog}) {
        for (const Case& c : cases) {
            // All the inputs are written again for each pass, because OK in the pass before may
            // have changed the stored password and the hide state.
            context->lpOutput->current = c.output;
            context->lpHardDisk->current = c.hardDisk;
            context->OwnerNameLength = c.ownerLength;
            context->UnDisplayPassword_Check.current = 0;
            StorePassword(u"old");
            bool passwordEnabled = false, hideEnabled = false, masked = false;
            Run(dialog, [&](HWND d) {
                passwordEnabled = Enabled(d, kMaskedPassword) && Enabled(d, kPlainPassword);
                hideEnabled = Enabled(d, kHidePassword);
                masked = Shown(d, kMaskedPassword) && !Shown(d, kPlainPassword);
                // Typed into the plain field even when it is disabled or hidden. In the first row
                // the text becomes the new password; in the others it must have no effect on what
                // is stored.
                w32test::TypeText(GetDlgItem(d, kPlainPassword), u"new");
                w32test::ClickItem(d, IDOK);
            });
            EXPECT_EQ(passwordEnabled, c.editable) << c.what << " " << dialog;
            // The switch can be used in the first row alone: the password must be editable and the
            // masked field must not be forced.
            EXPECT_EQ(hideEnabled, c.editable && !c.masked) << c.what << " " << dialog;
            EXPECT_EQ(masked, c.masked) << c.what << " " << dialog;
            // OK stores the password shown: the stored one where it cannot be edited.
            EXPECT_EQ(StoredPassword(), c.editable && !c.masked ? u"new" : u"old") << c.what << " " << dialog;
        }
    }
}

TEST_F(UserBoxDialogs, TheConfidentialDialogShowsTheUserIdAsText) {
    context->lPasswordDialogMode = 1;
    std::u16string shown;
    // Starts as true, so the check below fails if the script never ran.
    bool editShown = true;
    Run(kConfidentialDialog, [&](HWND dialog) {
        shown = Text(dialog, kUserIdText);
        editShown = Shown(dialog, kUserIdField);
        w32test::ClickItem(dialog, IDOK);
    });
    // Without a user ID in the context the dialog shows string 21006 in its place.
    EXPECT_EQ(shown, u"#21006");
    EXPECT_FALSE(editShown);
    lstrcpyW(context->szUserId, u"4711");
    Run(kConfidentialDialog, [&](HWND dialog) {
        shown = Text(dialog, kUserIdText);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(shown, u"4711");
    // OK in this dialog leaves the user ID as it was, since there is no visible field to change
    // it.
    EXPECT_EQ(std::u16string(context->szUserId), u"4711");
}

} // namespace
