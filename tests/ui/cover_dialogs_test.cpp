// The cover-sheet dialog 1237 with its sender (1235), destination (1238) and
// layout-check (1236) dialogs and their preview, on a sheet's UI_CONTEXT,
// driven as a person would: check boxes, lists, typing, the image file name,
// the mouse on the preview; the message boxes by string id and what the
// context's cover-sheet settings and block hold afterwards.
#include "ui/support/sheet_context.h"
#include "ui/support/message_boxes.h"

#include <w32/testing.h>

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/dialogs/watermark_editor.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/fax_cover_services.h"
#include "ui/pages/user_box.h"
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "ui/support/dialog_items.h"
#include "ui/support/dialog_without_block.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using uitest::BoxTexts;
using uitest::Enabled;
using uitest::Selection;
using uitest::Text;

using w32test::MessageBoxes;

// A file of the given bytes; by default a bitmap of one white 24-bit pixel.
const std::string kOnePixel =
    std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
    std::string(24, '\0') + std::string("\xFF\xFF\xFF\0", 4);

// The path is narrowed character by character for the trace, so a failed write names the file;
// this reads correctly only for plain ASCII paths, which all callers here use.
void MakeFile(const std::u16string& path, const std::string& bytes = kOnePixel) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    machine::PutMachineFile(path, bytes);
}

// The buffer starts zeroed, so a failed call would give an empty string instead of stray
// characters.
std::u16string SystemDirectory() {
    WCHAR path[MAX_PATH] = {};
    GetSystemDirectoryW(path, MAX_PATH);
    return path;
}

// Packs client coordinates the way mouse messages carry them, x in the low word and y in the high
// word. Each is cut to 16 bits.
LPARAM Point(LONG x, LONG y) {
    return LPARAM(MAKELONG(WORD(x), WORD(y)));
}

class CoverDialogs : public uitest::SheetContextTest {
  protected:
    // The base set-up has to run first, because the record is looked up in its context. The fatal
    // check keeps a test body from running with a null block, and clearing the boxes lets a test
    // treat the whole list as its own.
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        block = GetCoverSheetRecord(context);
        ASSERT_NE(block, nullptr);
        w32test::ClearMessageBoxes();
    }

    // Runs the cover-sheet dialog with the script acting as its user and returns the dialog's
    // result. The script has to end the dialog itself, with IDOK or IDCANCEL.
    INT_PTR RunCover(std::function<void(HWND)> script) {
        return Run(kCoverSheetDialog, CoverSheetDlgProc, std::move(script));
    }

    // Gives the context count recipients, with numbers "03-0000", "03-0001" and so on, all called
    // "Name". Both counters are set alike, so the list counts as fully loaded. Nothing checks
    // count against the context's arrays; companies are left as they are.
    void SetRecipients(int count) {
        context->nRecipients = context->nRecipientsLoaded = count;
        for (int i = 0; i < count; ++i) {
            WCHAR number[16] = {};
            wsprintfW(number, u"03-%04d", i);
            lstrcpyW(context->szRecipientFaxNumber[i], number);
            lstrcpyW(context->szRecipientName[i], u"Name");
        }
    }

    // Points at the cover-sheet record the dialogs work on, not at a copy: values set before a run
    // show up in the dialog, and what the dialog stored can still be read after it has closed.
    FAXCOVER_BLOCK* block = nullptr;
};

TEST_F(CoverDialogs, OpeningShowsTheSettingsAndTheCoverPaperSetsTheFixedSwitch) {
    // List index 5 is the choice that leaves the fixed switch off, while index 0 turns it on. The
    // switch starts at 1 below, so opening alone must be what brings it to 0.
    block->FCSPaper = 5;
    block->Style = 3;
    // Positions are stored in hundredths of a percent and shown in whole percent: 2549 appears as
    // 25.
    block->XPosition = 2549;
    block->Pagenum = 7;
    context->FaxCover_A4PFix.current = 1;
    RunCover([&](HWND dialog) {
        EXPECT_EQ(Selection(dialog, 1301), 5);
        EXPECT_EQ(context->FaxCover_A4PFix.current, 0);
        // Style counts from 1 and the list from 0, so style 3 selects entry 2, and picking entry 4
        // further down stores 5.
        EXPECT_EQ(Selection(dialog, 1226), 2);
        EXPECT_EQ(Text(dialog, 1205), u"25");
        EXPECT_EQ(Text(dialog, 1201), u"7");
        // Texts appear as # and the string id, with the inserted values in square brackets,
        // separated by | when there are several.
        EXPECT_EQ(Text(dialog, 1247), u"#31680[100]");
        EXPECT_EQ(SendDlgItemMessageW(dialog, 1288, CB_GETCOUNT, 0, 0), 7);
        w32test::SelectItem(GetDlgItem(dialog, 1301), 0);
        EXPECT_EQ(block->FCSPaper, 0u);
        EXPECT_EQ(context->FaxCover_A4PFix.current, 1);
        w32test::SelectItem(GetDlgItem(dialog, 1226), 4);
        EXPECT_EQ(block->Style, 5u);
        // The fixed texts have consecutive ids starting at #20703, so entry 2 is #20705.
        w32test::SelectItem(GetDlgItem(dialog, 1288), 2);
        EXPECT_EQ(std::u16string(block->Fixedform), u"#20705");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(CoverDialogs, MoreThanTenDestinationsTurnTheDetailedLayoutOff) {
    // Ten is the limit, the number inserted in the notice, so eleven is the smallest count that
    // goes over it.
    SetRecipients(11);
    struct Case {
        SHORT personal;
        std::vector<std::u16string> texts;
    };
    // Both cases lose the detailed layout, but only the joint one (0) is told so. With the typed
    // layout (2) the dialog opens without a message.
    for (const Case& c : {Case{0, {u"#31611[10]"}}, Case{2, {}}}) {
        context->FaxCover_ReceiveSetup.current = 1;
        context->FaxCover_ReceivePersonal.current = c.personal;
        w32test::ClearMessageBoxes();
        RunCover([&](HWND dialog) {
            // Checked before any click, so the notice and the changed switch come from opening the
            // dialog.
            EXPECT_EQ(BoxTexts(), c.texts);
            EXPECT_EQ(context->FaxCover_ReceiveSetup.current, 0);
            EXPECT_EQ(IsDlgButtonChecked(dialog, 1287), UINT(BST_CHECKED));
            EXPECT_FALSE(Enabled(dialog, 1289));
            // With the detailed layout off, the list of fixed texts is what the user can still
            // edit.
            EXPECT_TRUE(Enabled(dialog, 1288));
            EXPECT_FALSE(Enabled(dialog, 1234));
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
}

TEST_F(CoverDialogs, TheImageFileNameIsCompletedCheckedAndKept) {
    const std::u16string system = SystemDirectory();
    // A name typed without a directory or extension is completed with the system directory and
    // ".bmp", so the file for the "logo" case has to exist there.
    MakeFile(system + u"\\logo.bmp");
    CreateDirectoryW(u"C:\\img", nullptr);
    MakeFile(u"C:\\img\\note.txt");
    MakeFile(u"C:\\img\\CAPS.BMP");
    // The first 40 of the 58 bytes: the file exists and has a bitmap name, so only an attempt to
    // load the picture can reject it.
    MakeFile(u"C:\\img\\damaged.bmp", kOnePixel.substr(0, 40));
    // Long enough, at 43 characters, that the warning shortens it: the first 29 characters, then
    // "..." and the file name.
    const std::u16string longDir = u"C:\\" + std::u16string(40, u'd');
    context->FaxCover_Image.current = 1;
    struct Case {
        const char* what;
        std::u16string typed;
        std::u16string shown;  // the field afterwards
        std::u16string stored; // Filename afterwards
        std::u16string text;   // the warning, if any
    };
    // The order of the rows matters. A rejected name is replaced by the last accepted one, which
    // is logo.bmp until the capitals row is accepted and CAPS.BMP after it. #31572 reports a file
    // that is not there, #31573 one that is there but cannot serve as the image. The last row, a
    // lone backspace, shows that an empty name is accepted without a warning.
    const Case cases[] = {
        {"a bare name", u"logo", system + u"\\logo.bmp", system + u"\\logo.bmp", u""},
        {"not a bitmap name", u"C:\\img\\note.txt", system + u"\\logo.bmp", system + u"\\logo.bmp",
         u"#31573[C:\\img\\note.txt]"},
        {"a missing bitmap", u"C:\\img\\missing.bmp", system + u"\\logo.bmp", system + u"\\logo.bmp",
         u"#31572[C:\\img\\missing.bmp]"},
        {"a dot first", u".bmp", system + u"\\logo.bmp", system + u"\\logo.bmp", u"#31572[.bmp]"},
        {"a long directory", longDir + u"\\x.bmp", system + u"\\logo.bmp", system + u"\\logo.bmp",
         u"#31572[" + (u"C:\\" + std::u16string(26, u'd')) + u"...x.bmp]"},
        {"capitals", u"C:\\img\\CAPS.BMP", u"C:\\img\\CAPS.BMP", u"C:\\img\\CAPS.BMP", u""},
        {"a bitmap that cannot be drawn", u"C:\\img\\damaged.bmp", u"C:\\img\\CAPS.BMP", u"C:\\img\\CAPS.BMP",
         u"#31573[C:\\img\\damaged.bmp]"},
        {"emptied", std::u16string(1, u'\b'), u"", u"", u""},
    };
    RunCover([&](HWND dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w32test::ClearMessageBoxes();
            // Typing replaces what the field held; otherwise the warnings would quote the old name
            // together with the new one.
            w32test::TypeText(GetDlgItem(dialog, 1203), c.typed);
            // Leaving the field is what starts the check. The target is the date check box, which
            // only receives the focus and is not clicked.
            w32test::MoveFocus(GetDlgItem(dialog, 1222));
            EXPECT_EQ(Text(dialog, 1203), c.shown);
            EXPECT_EQ(std::u16string(block->Filename), c.stored);
            EXPECT_EQ(BoxTexts(), c.text.empty() ? std::vector<std::u16string>{} : std::vector{c.text});
            if (!c.text.empty()) {
                EXPECT_EQ(MessageBoxes()[0].caption, u"#31570");
                // The focus had already moved on, so the dialog must have brought it back to the
                // rejected field.
                EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1203));
            }
        }
        // Browsing: the chosen file is checked like a typed one.
        for (const std::u16string& chosen :
             {std::u16string(u"C:\\img\\note.txt"), std::u16string(u"C:\\img\\CAPS.BMP")}) {
            // Cleared before each choice, so the check after the loop sees only the boxes from the
            // second file, the accepted one.
            w32test::ClearMessageBoxes();
            // The script has to be queued before the click, because the click opens the file
            // dialog and comes back only when that dialog has closed.
            w32test::PushUserScript([&](HWND files) {
                w32test::TypeText(GetDlgItem(files, 1152), chosen);
                w32test::ClickItem(files, IDOK);
            });
            w32test::ClickItem(dialog, 1233);
        }
        EXPECT_TRUE(MessageBoxes().empty());
        EXPECT_EQ(std::u16string(block->Filename), u"C:\\img\\CAPS.BMP");
        EXPECT_EQ(Text(dialog, 1203), u"C:\\img\\CAPS.BMP");
        // OK checks the field once more.
        w32test::ClearMessageBoxes();
        w32test::TypeText(GetDlgItem(dialog, 1203), u"C:\\img\\note.txt");
        w32test::ClickItem(dialog, IDOK);
        // Exactly one warning: leaving the field and pressing OK must not both report the same
        // name. The refused OK leaves the dialog open, so the script still has to cancel it.
        EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"#31573[C:\\img\\note.txt]"});
        w32test::ClickItem(dialog, IDCANCEL);
    });

    // The commit's view of the image.
    lstrcpyW(block->Filename, u"C:\\img\\CAPS.BMP");
    // The answers are 1 for an existing file, 0 for a missing one, 1 for no name at all and 0
    // without a context. An empty name therefore does not block the commit.
    EXPECT_EQ(CoverImageFileUsable(context), 1);
    lstrcpyW(block->Filename, u"C:\\img\\gone.bmp");
    EXPECT_EQ(CoverImageFileUsable(context), 0);
    block->Filename[0] = 0;
    EXPECT_EQ(CoverImageFileUsable(context), 1);
    EXPECT_EQ(CoverImageFileUsable(nullptr), 0);
    lstrcpyW(block->Filename, u"C:\\img\\CAPS.BMP");
    WCHAR name[261];
    // Filling the buffer with a visible character exposes a missing terminator, since the string
    // read back would then run on into question marks.
    for (WCHAR& ch : name)
        ch = u'?';
    // A size of 8 leaves room for 7 characters and the terminator, so the name is cut to "C:\img\"
    // and the call still returns 1. A caller cannot tell a shortened name from the result.
    EXPECT_EQ(CopyCoverImageFileName(context, name, 8), 1);
    EXPECT_EQ(std::u16string(name), u"C:\\img\\");
    EXPECT_EQ(CopyCoverImageFileName(context, name, 261), 1);
    EXPECT_EQ(std::u16string(name), u"C:\\img\\CAPS.BMP");
    EXPECT_EQ(CopyCoverImageFileName(nullptr, name, 261), 0);
}

TEST_F(CoverDialogs, NumbersAreFilteredClampedAndCheckedOnOk) {
    // The image, zoom and page number options are switched on so that their number fields take
    // part in typing and in the check on OK.
    context->FaxCover_Image.current = 1;
    context->FaxCover_Zoom.current = 1;
    context->FaxCover_Pagenum.current = 1;
    const INT_PTR result = RunCover([&](HWND dialog) {
        // The field is corrected while typing: 150 becomes 100, the largest percentage, and is
        // stored as 100 * 100 = 10000.
        w32test::TypeText(GetDlgItem(dialog, 1205), u"150");
        EXPECT_EQ(Text(dialog, 1205), u"100");
        EXPECT_EQ(block->XPosition, 10000u);
        w32test::TypeText(GetDlgItem(dialog, 1206), std::u16string(1, u'\b'));
        EXPECT_EQ(block->YPosition, 0u) << "an empty field counts as 0";

        // Two beeps are expected in all: one for the refused leading 0, one for the fourth digit
        // of 1000.
        w32test::ClearBeeps();
        w32test::TypeText(GetDlgItem(dialog, 1201), u"0");
        EXPECT_EQ(Text(dialog, 1201), u"1") << "no leading 0";
        w32test::TypeText(GetDlgItem(dialog, 1201), u"1000");
        EXPECT_EQ(Text(dialog, 1201), u"100") << "three digits at most";
        EXPECT_EQ(w32test::Beeps(), (std::vector<UINT>{10, 10}));
        EXPECT_EQ(block->Pagenum, 100u);

        // Zoom is not corrected while typing, since a valid number may pass through invalid ones:
        // 200 starts with 2. The stored value stays at 100 while the field shows 30, and only OK
        // compares it with the limits.
        w32test::TypeText(GetDlgItem(dialog, 1204), u"30");
        EXPECT_EQ(block->Zoom, 100u) << "30 is outside 50..800";
        w32test::ClearMessageBoxes();
        w32test::ClickItem(dialog, IDOK);
        // Fatal because the next line reads the first box. It leaves only this script, not the
        // whole test.
        ASSERT_EQ(BoxTexts(), std::vector<std::u16string>{u"#21017[#21016|50|800]"});
        EXPECT_EQ(MessageBoxes()[0].caption, u"#21016");
        // The first OK moves the value to the nearer limit, 30 to 50, stores it and keeps the
        // dialog open; the second OK then finds nothing to report and ends it.
        EXPECT_EQ(Text(dialog, 1204), u"50");
        EXPECT_EQ(block->Zoom, 50u);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(CoverDialogs, DefaultsResetTheLayoutButKeepTheTexts) {
    lstrcpyW(block->Subject, u"Quarterly");
    lstrcpyW(block->Text, u"line 1\nline 2");
    lstrcpyW(block->Filename, u"C:\\img\\a.bmp");
    // From here on, each value is set away from its default, so a setting that the defaults button
    // skipped would show.
    block->Style = 3;
    block->XPosition = 5000;
    block->YPosition = 700;
    block->Zoom = 200;
    block->Pagenum = 9;
    block->FCSPaper = 0;
    lstrcpyW(block->Fixedform, u"Own text");
    // Flips the switch away from its default, whichever of 0 and 1 that is.
    context->FaxCover_Date.current = 1 - context->FaxCover_Date.defaultValue;
    context->FaxCover_A4PFix.current = 1;
    RunCover([&](HWND dialog) {
        w32test::ClickItem(dialog, 1232);
        EXPECT_EQ(Text(dialog, 1205), u"0");
        EXPECT_EQ(Selection(dialog, 1301), 5);
        EXPECT_EQ(Text(dialog, 1204), u"100");
        EXPECT_EQ(Text(dialog, 1202), u"line 1\nline 2");
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(std::u16string(block->Subject), u"Quarterly");
    EXPECT_EQ(std::u16string(block->Text), u"line 1\nline 2");
    // Stays at 1 for a text of two lines with a single line break.
    EXPECT_EQ(block->LineNum, 1u);
    EXPECT_EQ(std::u16string(block->Filename), u"C:\\img\\a.bmp");
    EXPECT_EQ(block->Style, 1u);
    EXPECT_EQ(block->XPosition, 0u);
    EXPECT_EQ(block->YPosition, 0u);
    EXPECT_EQ(block->Zoom, 100u);
    EXPECT_EQ(block->Pagenum, 1u);
    EXPECT_EQ(block->FCSPaper, 5u);
    EXPECT_EQ(std::u16string(block->Fixedform), u"#20703");
    EXPECT_EQ(context->FaxCover_Date.current, context->FaxCover_Date.defaultValue);
    EXPECT_EQ(context->FaxCover_A4PFix.current, 0) << "follows the paper";
}

TEST_F(CoverDialogs, CancelPutsTheChecksBackButNotTheTexts) {
    // The boxes and the switches below are listed in the same order. The loops check only that all
    // the switches reach 0 and return to 1, so a wrong pairing within the lists would go
    // unnoticed; a box missing from the first would leave its switch at 1.
    const int boxes[] = {1210, 1211, 1212, 1213, 1214, 1216, 1217, 1218,
                         1219, 1220, 1221, 1222, 1223, 1225, 1224};
    CHECK_VALUE* checks[] = {&context->FaxCover_Subject,
                             &context->FaxCover_ReceiveName,
                             &context->FaxCover_ReceiveFaxnum,
                             &context->FaxCover_ReceiveCompany1,
                             &context->FaxCover_ReceiveCompany2,
                             &context->FaxCover_SenderName,
                             &context->FaxCover_SenderCompany1,
                             &context->FaxCover_SenderCompany2,
                             &context->FaxCover_SenderTelnum,
                             &context->FaxCover_SenderFaxnum,
                             &context->FaxCover_SenderEmail,
                             &context->FaxCover_Date,
                             &context->FaxCover_Pagenum,
                             &context->FaxCover_Zoom,
                             &context->FaxCover_Image};
    context->FaxCover_ReceiveSetup.current = 1; // the destination fields can be chosen
    for (CHECK_VALUE* check : checks)
        check->current = 1;
    RunCover([&](HWND dialog) {
        w32test::TypeText(GetDlgItem(dialog, 1200), u"Hello");
        for (int box : boxes)
            w32test::ClickItem(dialog, box);
        for (CHECK_VALUE* check : checks)
            EXPECT_EQ(check->current, 0);
        EXPECT_FALSE(Enabled(dialog, 1200));
        EXPECT_FALSE(Enabled(dialog, 1203));
        // The switches must return to their values at opening, while the subject is already in the
        // block and Cancel does not take it out again.
        w32test::ClickItem(dialog, IDCANCEL);
    });
    for (CHECK_VALUE* check : checks)
        EXPECT_EQ(check->current, 1);
    EXPECT_EQ(std::u16string(block->Subject), u"Hello") << "the page drops the copy";
}

TEST_F(CoverDialogs, TheFixedTextTakesFortyCharactersAndNeverStaysEmpty) {
    // The fixed texts can be edited only while the detailed layout is off.
    context->FaxCover_ReceiveSetup.current = 0;
    RunCover([&](HWND dialog) {
        HWND combo = GetDlgItem(dialog, 1288);
        SetWindowTextW(combo, u"");
        w32test::ClearBeeps();
        // One character over the limit: forty are taken and the last is refused with a beep.
        w32test::TypeText(combo, std::u16string(41, u'x'));
        EXPECT_EQ(Text(dialog, 1288), std::u16string(40, u'x'));
        EXPECT_EQ(std::u16string(block->Fixedform), std::u16string(40, u'x'));
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{10});
        // Emptied and left: told and replaced by the first fixed text.
        for (int i = 0; i < 40; ++i)
            SendMessageW(combo, WM_CHAR, 8, 0);
        // The block already holds the first fixed text while the list's own field is still empty.
        // The message and the visible replacement follow only when the focus leaves.
        EXPECT_EQ(std::u16string(block->Fixedform), u"#20703");
        w32test::ClearMessageBoxes();
        w32test::MoveFocus(GetDlgItem(dialog, 1222));
        EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"#31640"});
        EXPECT_EQ(MessageBoxes()[0].caption, u"#31641");
        EXPECT_EQ(Text(dialog, 1288), u"#20703");
        EXPECT_EQ(GetFocus(), combo);
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(CoverDialogs, SenderFieldsComeBackWhenTheSenderDialogIsCancelled) {
    // Forty characters is the full length of a sender field, so a shorter limit in the dialog
    // would cut the company when showing it.
    const std::u16string company(40, u'C');
    lstrcpyW(block->SenderCompany1, company.c_str());
    lstrcpyW(block->SenderEmail, u"a@b.c");
    RunCover([&](HWND dialog) {
        struct Step {
            int button;
            std::u16string email;
        };
        // Cancel comes first on purpose. The second pass expects the original company on opening,
        // which proves that the first pass restored it although "Other" had been written to the
        // block. After OK the e-mail keeps 40 of the 45 typed characters.
        for (const Step& s : {Step{IDCANCEL, u"a@b.c"}, Step{IDOK, std::u16string(40, u'e')}}) {
            w32test::PushUserScript([&](HWND sender) {
                EXPECT_EQ(Text(sender, 1239), company) << "shown whole";
                w32test::TypeText(GetDlgItem(sender, 1244), std::u16string(45, u'e'));
                w32test::TypeText(GetDlgItem(sender, 1239), u"Other");
                EXPECT_EQ(std::u16string(block->SenderCompany1), u"Other") << "written at once";
                w32test::ClickItem(sender, s.button);
            });
            // Opens the sender dialog, which runs the script queued above and closes before the
            // click returns.
            w32test::ClickItem(dialog, 1230);
            EXPECT_EQ(std::u16string(block->SenderEmail), s.email);
        }
        EXPECT_EQ(std::u16string(block->SenderCompany1), u"Other");
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(CoverDialogs, TheDestinationDialogFitsTheLayoutToTheDestinations) {
    // personal is the layout on opening and after the one the dialog settles on: 0 is the joint
    // layout, 2 the typed one. joint and typed tell which choices stay enabled.
    struct Case {
        const char* what;
        int recipients;
        SHORT personal;
        std::vector<std::u16string> texts;
        SHORT after;
        bool joint, typed;
    };
    // With no destination the typed layout falls back to 0. With eleven, one over the limit, the
    // joint layout moves to 2 and its choices are disabled. Three destinations fit both, so layout
    // 1 stays and nothing is said.
    const Case cases[] = {
        {"no destination for the typed layout", 0, 2, {u"#31612[10]"}, 0, true, false},
        {"eleven in the joint layout", 11, 0, {u"#31611[10]"}, 2, false, true},
        {"three", 3, 1, {}, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRecipients(c.recipients);
        context->FaxCover_ReceiveSetup.current = 1;
        context->FaxCover_ReceivePersonal.current = c.personal;
        w32test::ClearMessageBoxes();
        Run(kDestinationInfoDialog, DestinationInfoDlgProc, [&](HWND dialog) {
            EXPECT_EQ(BoxTexts(), c.texts);
            EXPECT_EQ(context->FaxCover_ReceivePersonal.current, c.after);
            EXPECT_EQ(Enabled(dialog, 1290), c.joint);
            EXPECT_EQ(Enabled(dialog, 1291), c.joint);
            EXPECT_EQ(Enabled(dialog, 1292), c.typed);
            // The name can be typed only in the typed layout; being allowed to choose that layout
            // is not enough.
            EXPECT_EQ(Enabled(dialog, 1298), c.after == 2);
            w32test::ClickItem(dialog, IDOK);
        });
    }
}

TEST_F(CoverDialogs, LoadingTheFirstDestinationAsksBeforeOverwriting) {
    SetRecipients(2);
    // Four characters longer than the block's field, to show that loading cuts the name to 40.
    lstrcpyW(context->szRecipientName[0], std::u16string(44, u'N').c_str());
    lstrcpyW(context->szRecipientCompany[0], u"Firm");
    // The load button works only in the typed layout, as the switch to the joint one at the end of
    // the script shows.
    context->FaxCover_ReceivePersonal.current = 2;
    block->ReceiptName[0] = 0;
    Run(kDestinationInfoDialog, DestinationInfoDlgProc, [&](HWND dialog) {
        w32test::ClickItem(dialog, 1208);
        EXPECT_TRUE(MessageBoxes().empty()) << "empty fields are filled without asking";
        EXPECT_EQ(std::u16string(block->ReceiptName), std::u16string(40, u'N'));
        EXPECT_EQ(std::u16string(block->ReceiptFaxnum), u"03-0000");
        EXPECT_EQ(std::u16string(block->ReceiptCompany1), u"Firm");
        w32test::TypeText(GetDlgItem(dialog, 1298), u"Mine");
        // The answer must be queued before the click that brings up the question. With No, the
        // typed name has to survive.
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::ClickItem(dialog, 1208);
        ASSERT_EQ(BoxTexts(), std::vector<std::u16string>{u"#31601"});
        EXPECT_EQ(MessageBoxes()[0].caption, u"#31600");
        EXPECT_EQ(std::u16string(block->ReceiptName), u"Mine");
        w32test::ClickItem(dialog, 1290);
        EXPECT_EQ(context->FaxCover_ReceivePersonal.current, 0);
        EXPECT_FALSE(Enabled(dialog, 1208));
        w32test::ClickItem(dialog, IDOK);
    });
}

TEST_F(CoverDialogs, ThePreviewFitsThePageAndTheMousePlacesTheImage) {
    context->FaxCover_Image.current = 1;
    // The fixed switch must be off here, because it would force an upright page whatever the
    // orientation says.
    context->FaxCover_A4PFix.current = 0;
    block->FCSPaper = 5;
    ASSERT_NE(context->lpOrientation, nullptr);
    context->lpOrientation->current = 2; // landscape
    RunCover([&](HWND dialog) {
        COVER_PREVIEW p{};
        // Works out the same geometry as the dialog, so the test can aim at pixels without fixed
        // coordinates that depend on the dialog's size.
        FitCoverPreviewPage(dialog, 1245, &p, context);
        RECT placeholder{};
        // The placeholder comes back in screen coordinates while the preview uses the dialog's
        // client area. Heights compare directly, but the centre needs the client origin
        // subtracted, with one pixel allowed for rounding.
        GetWindowRect(GetDlgItem(dialog, 1245), &placeholder);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        // Wider than high: a square as high as the placeholder, centred.
        EXPECT_EQ(p.square.bottom - p.square.top, placeholder.bottom - placeholder.top);
        EXPECT_EQ(p.square.right - p.square.left, p.square.bottom - p.square.top);
        EXPECT_NEAR((p.square.left + p.square.right) / 2.0,
                    (placeholder.left + placeholder.right) / 2.0 - origin.x, 1.0);
        EXPECT_EQ(p.pageWidth, 29700);
        EXPECT_EQ(p.pageHeight, 21000);
        EXPECT_GT(p.pageWidthPx, p.pageHeightPx);

        // The painted page: its shadow, its frame, the crosshair.
        SendMessageW(dialog, WM_PAINT, 0, 0);
        // The right and bottom of the page rectangle lie just outside it: right - 1 is the last
        // column, which carries the frame, right + 1 falls in the shadow, and right - 2 is inside
        // the white page.
        EXPECT_EQ(w32test::WindowPixel(dialog, p.page.right + 1, p.page.top + 10), COLORREF(0x646464));
        EXPECT_EQ(w32test::WindowPixel(dialog, p.page.right - 1, p.page.top + 10), COLORREF(0));
        EXPECT_EQ(w32test::WindowPixel(dialog, p.page.right - 2, p.page.bottom - 2), COLORREF(0xFFFFFF));
        // With the image at 0, 0 the crosshair runs along the left column and the top row,
        // covering the frame there.
        EXPECT_EQ(w32test::WindowPixel(dialog, p.page.left, p.page.bottom - 2), COLORREF(0x808080))
            << "the crosshair through the image corner at 0, 0";
        EXPECT_EQ(w32test::WindowPixel(dialog, p.page.right - 2, p.page.top), COLORREF(0x808080));

        // The border is not on the page; the right edge gives 100 percent.
        SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, Point(p.page.left, p.page.top + 5));
        EXPECT_EQ(block->XPosition, 0u);
        // The press has to land inside the border to start a drag; the move then reaches the last
        // column at half height, which gives 100 and 50 percent.
        SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, Point(p.page.left + 1, p.page.top + 1));
        SendMessageW(dialog, WM_MOUSEMOVE, MK_LBUTTON,
                     Point(p.page.right - 1, p.page.top + p.pageHeightPx / 2));
        // The lower bound leaves room for a whole pixel being worth a good part of a percent.
        EXPECT_GE(block->XPosition, 9900u);
        EXPECT_EQ(Text(dialog, 1205), u"100");
        EXPECT_EQ(Text(dialog, 1206), u"50");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 1224));

        // A cover paper turns the page upright.
        w32test::SelectItem(GetDlgItem(dialog, 1301), 0);
        // The copy keeps the square found above. Placing the page takes no dialog, so it depends
        // on that square being set and reads the rest from the context. The context still says
        // landscape, but the cover paper wins.
        COVER_PREVIEW upright = p;
        PlaceCoverPreviewPage(&upright, context);
        EXPECT_EQ(upright.pageWidth, 21000);
        EXPECT_LT(upright.pageWidthPx, upright.pageHeightPx);
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(CoverDialogs, DraggingInTheLayoutCheckStaysAfterCancel) {
    context->FaxCover_Image.current = 1;
    RunCover([&](HWND dialog) {
        // The layout check has its own placeholder and number texts, so its geometry is worked out
        // again from this window.
        w32test::PushUserScript([&](HWND check) {
            EXPECT_EQ(Text(check, 1834), u"0");
            COVER_PREVIEW p{};
            FitCoverPreviewPage(check, 1246, &p, context);
            SendMessageW(check, WM_LBUTTONDOWN, MK_LBUTTON,
                         Point(p.page.left + p.pageWidthPx / 4, p.page.top + p.pageHeightPx / 2));
            EXPECT_EQ(Text(check, 1834), u"25");
            EXPECT_EQ(Text(check, 1836), u"50");
            // The release is sent from another spot on purpose: it must end the drag without
            // moving the image there.
            SendMessageW(check, WM_LBUTTONUP, 0, Point(p.page.left + 5, p.page.top + 5));
            EXPECT_NE(GetCursor(), nullptr);
            w32test::ClickItem(check, IDCANCEL);
        });
        w32test::ClickItem(dialog, 1231);
        // Back in the cover sheet, its fields show the position set in the layout check, although
        // that dialog was cancelled.
        EXPECT_EQ(Text(dialog, 1205), u"25");
        EXPECT_EQ(Text(dialog, 1206), u"50");
        w32test::ClickItem(dialog, IDOK);
    });
    // A press hits a whole pixel, so a quarter of the width gives only about 2500; the tolerance
    // of 100 is one percent of the page.
    EXPECT_NEAR(double(block->XPosition), 2500.0, 100.0);
    EXPECT_NEAR(double(block->YPosition), 5000.0, 100.0);
}

TEST_F(CoverDialogs, ContextHelpUsesTheSharedTable) {
    const struct {
        WORD dialog;
        DLGPROC proc;
    } dialogs[] = {{kCoverSheetDialog, CoverSheetDlgProc},
                   {kSenderInfoDialog, SenderInfoDlgProc},
                   {kDestinationInfoDialog, DestinationInfoDlgProc},
                   {kCoverCheckDialog, CoverSheetCheckDlgProc},
                   {kFaxDetailsDialog, FaxDetailsDlgProc}};
    for (const auto& d : dialogs) {
        // Cleared for each dialog, so the count of one below belongs to this dialog alone.
        w32test::ClearHelpCalls();
        Run(d.dialog, d.proc, [](HWND dialog) {
            SendMessageW(dialog, WM_CONTEXTMENU, WPARAM(dialog), 0);
            w32test::ClickItem(dialog, IDCANCEL);
        });
        const auto calls = w32test::HelpCalls();
        ASSERT_EQ(calls.size(), 1u) << d.dialog;
        EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXTMENU));
        // Compares the address, not the contents: each dialog must pass the one shared table.
        EXPECT_EQ(calls[0].data, reinterpret_cast<ULONG_PTR>(g_helpIdTable));
        // Only the last 12 characters, the file name itself, are compared, so the directory may
        // differ.
        EXPECT_EQ(calls[0].file.substr(calls[0].file.size() - 12), u"V586QBHZ.hlp");
    }
}

TEST_F(CoverDialogs, NoticesByKind) {
    struct Case {
        int kind;
        std::vector<std::u16string> texts;
    };
    // Kinds 1 and 2 insert the limit of ten, kind 0 has no inserted value, and kind 3 shows no box
    // at all.
    for (const Case& c :
         {Case{0, {u"#31613"}}, Case{1, {u"#31611[10]"}}, Case{2, {u"#31612[10]"}}, Case{3, {}}}) {
        w32test::ClearMessageBoxes();
        ShowCoverSheetNotice(nullptr, c.kind);
        EXPECT_EQ(BoxTexts(), c.texts) << c.kind;
        // Without a box there is no first entry to read a caption from.
        if (!c.texts.empty()) {
            EXPECT_EQ(MessageBoxes()[0].caption, u"#31610");
        }
    }
}

// ---- A dialog without its block -----------------------------------------------

// Each detail dialog whose first allocation, its own block, fails: it says
// the memory ran out and ends as cancelled before it shows, never opening
// blank and never answering OK for a change it did not take.
TEST_F(CoverDialogs, ADialogWithoutItsBlockSaysSoAndEndsCancelled) {
    // The one row with a parameter of its own: the address dialog is handed this buffer, whose 16
    // characters hold the longest dotted address, 15 characters, and its terminator.
    WCHAR address[16] = u"10.0.0.1";
    // A dialog is covered only if it has a row here, so a new detail dialog that allocates a block
    // needs one, with its template, procedure and parameter.
    uitest::ExpectEachEndsCancelledWithoutItsBlock(
        {
            {"cover sheet", kCoverSheetDialog, CoverSheetDlgProc, 0},
            {"sender", kSenderInfoDialog, SenderInfoDlgProc, 0},
            {"destination", kDestinationInfoDialog, DestinationInfoDlgProc, 0},
            {"layout check", kCoverCheckDialog, CoverSheetCheckDlgProc, 0},
            {"fax details", kFaxDetailsDialog, FaxDetailsDlgProc, 0},
            {"gutter", kGutterDialog, GutterDlgProc, 0},
            {"booklet", kBookletDialog, BookletDlgProc, 0},
            {"punch", kPunchDialog, PunchDlgProc, 0},
            {"image shift", kImageShiftDialog, ImageShiftDlgProc, 0},
            {"print position", kPrintPositionDialog, PrintPositionDlgProc, 0},
            {"OHP interleave", kOhpInterleaveDialog, OhpInterleaveDlgProc, 0},
            {"user paper", kUserPaperDialog, UserPaperDlgProc, 0},
            {"timer print", kTimerPrintDialog, TimerPrintDlgProc, 0},
            {"network address", kNetworkAddressDialog, IpAddressDlgProc, LPARAM(address)},
            {"user settings", kUserSettingsDialog, UserPasswordDlgProc, 0},
            {"box save", kBoxSaveDialog, BoxSaveDlgProc, 0},
            {"watermark editor", kWatermarkEditorTemplate, WatermarkEditDlgProc, 0},
        },
        reinterpret_cast<LPARAM>(context));
}

} // namespace
