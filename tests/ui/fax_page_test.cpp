// The Fax page in a property sheet of its own on a sheet's UI_CONTEXT, driven
// as a person would: the output radios, typing and adding destinations,
// deleting and sorting them, the phone book, the cover-sheet dialog, the
// notices it shows (by string id) and what its apply stores in the context.
#include "ui/support/sheet_context.h"
#include "ui/support/message_boxes.h"
#include "support/fault_sweep.h"
#include "support/list_view.h"
#include "support/machine_file.h"
#include "support/phone_book_profile.h"
#include "support/unused_script.h"

#include <w32/comctl_views.h>
#include <w32/testing.h>
#include <w32/testing/comctl.h>

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/fax/fax_dialogs.h"
#include "ui/pages/dialog_helpers.h"
#include "ui/pages/pages.h"
#include "ui/support/dialog_items.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using listview::CellText;
using uitest::BoxTexts;
using uitest::Enabled;
using uitest::Text;

using w32test::MessageBoxes;

// The captions are input, not decoration: on a Windows 5.x the page tells a document's sheet from
// the defaults sheet by how the caption ends. Rewording one can change which controls are enabled
// and which notice is shown.
constexpr char16_t kDocumentCaption[] = u"QR-586 ドキュメントのプロパティ";
constexpr char16_t kDefaultsCaption[] = u"QR-586 印刷設定";

// Asks the list control itself rather than the context, so a test can hold the two counts against
// each other.
int Rows(HWND page) {
    return int(SendDlgItemMessageW(page, 923, LVM_GETITEMCOUNT, 0, 0));
}

// Reads the cells from the top row down, in the order shown at the moment of the call, so it also
// checks sorting. An empty list gives an empty vector.
std::vector<std::u16string> Column(HWND page, int column) {
    std::vector<std::u16string> cells;
    for (int i = 0; i < Rows(page); ++i)
        cells.push_back(CellText(GetDlgItem(page, 923), i, column));
    return cells;
}

// Types a destination into the page and presses Add.
void AddDestination(HWND page, const std::u16string& name, const std::u16string& number) {
    // The page leaves both edits filled after an Add, so repeated calls rely on TypeText replacing
    // the old text: names typed as A, then B, must not become AB.
    w32test::TypeText(GetDlgItem(page, 914), name);
    w32test::TypeText(GetDlgItem(page, 916), number);
    // Nothing here tells whether the page took the destination. A caller that expects a refusal
    // has to look at the row count or the message boxes.
    w32test::ClickItem(page, 919);
}

// Supplies what these tests start from: a context that may be edited, has a fax unit chosen and
// has no message boxes left over. A test that needs another state changes the context before it
// calls RunPage, because the page takes its state from there when it opens.
class FaxPage : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        // The base class has to run first: the lines below already write through the context it
        // provides.
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        // A fax unit is installed.
        ASSERT_NE(context->lpFAXUnit, nullptr);
        // Value 1 stands for no fax unit, so the first item with another value is chosen. The
        // value and its index are set together to keep the selection consistent.
        for (WORD i = 0; i < context->lpFAXUnit->count; ++i)
            if (context->lpFAXUnit->items[i].value != 1) {
                context->lpFAXUnit->current = context->lpFAXUnit->items[i].value;
                context->lpFAXUnit->currentIndex = i;
                break;
            }
        // If the loop found no unit, the test ends here instead of failing later on a fax radio
        // that is disabled.
        ASSERT_NE(context->lpFAXUnit->current, 1);
        w32test::ClearMessageBoxes();
    }

    // Shows the Fax page in a sheet with the caption; the script acts on the
    // page and closes the sheet.
    INT_PTR RunPage(std::function<void(HWND page)> script, const char16_t* caption = kDocumentCaption) {
        // The page and header structures can live on the stack because PropertySheetW is modal
        // here: it returns after the sheet has closed.
        PROPSHEETPAGEW psp{};
        psp.dwSize = sizeof psp;
        psp.hInstance = GetModuleHandleW(nullptr);
        psp.pszTemplate = MAKEINTRESOURCEW(kFaxPageTemplate);
        psp.pfnDlgProc = FaxPageProc;
        // The page receives the address of the fixture's context pointer, not the context itself,
        // so that pointer must stay in place while the sheet is open.
        psp.lParam = LPARAM(&context);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof header;
        // With this flag the header's page member is read as an array of page structures; without
        // it, as an array of page handles.
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.hInstance = GetModuleHandleW(nullptr);
        header.pszCaption = caption;
        header.nPages = 1;
        header.ppsp = &psp;
        // Queued before the sheet exists, since the modal call below would not return in time to
        // act on the page.
        w32test::PushUserScript([script](HWND sheet) {
            HWND page = w32test::SheetPage(sheet, 0);
            ASSERT_NE(page, nullptr);
            script(page);
            // A script that pressed OK may already have ended the sheet. Cancel is for the scripts
            // that leave it open, and without it the modal call would not return.
            if (IsWindow(sheet)) w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        return PropertySheetW(&header);
    }

    // The sheet is the page's parent. Make this the script's last action, because the page's
    // window may be gone afterwards.
    static void Ok(HWND page) { w32test::PressSheetButton(GetParent(page), PSBTN_OK); }

    // Fills the context as if the destinations had been there before the page opened, so call it
    // before RunPage. A count of 3 gives Name A with 03-0000, Name B with 03-0001 and Name C with
    // 03-0002. Names repeat after 26 rows, numbers do not. The flags of each row are left as they
    // are.
    void SetRecipients(int count) {
        context->nRecipients = context->nRecipientsLoaded = count;
        for (int i = 0; i < count; ++i) {
            lstrcpyW(context->szRecipientName[i],
                     (u"Name " + std::u16string(1, char16_t(u'A' + i % 26))).c_str());
            WCHAR number[16] = {};
            wsprintfW(number, u"03-%04d", i);
            lstrcpyW(context->szRecipientFaxNumber[i], number);
        }
    }
};

TEST_F(FaxPage, TypedDestinationsAreCheckedAddedAndCounted) {
    RunPage([&](HWND page) {
        EXPECT_EQ(Text(page, 927), u"0/100");
        w32test::ClickItem(page, 902);
        w32test::ClearMessageBoxes();
        EXPECT_FALSE(Enabled(page, 919)) << "nothing to add yet";

        // Typing: a lower-case letter beeps and is dropped.
        w32test::ClearBeeps();
        w32test::TypeText(GetDlgItem(page, 916), u"03x-1");
        EXPECT_EQ(Text(page, 916), u"03-1");
        // The braces make a vector of one element with the value 10, not ten elements, so this
        // also checks that one dropped letter gives one beep.
        EXPECT_EQ(w32test::Beeps(), std::vector<UINT>{10});

        struct Case {
            const char* what;
            std::u16string number;
            // The beep-and-drop filter acts on typed characters. Text put in by a message passes
            // it, so the check made by Add has to catch a bad number on its own.
            bool paste; // the number reaches the field unfiltered
            // An empty text marks a number that is accepted. Otherwise it is the notice, given as
            // string ids with inserted texts in brackets.
            std::u16string text;
            std::u16string caption;
            // The rows expected after the case, not the rows it adds: all cases share one page.
            int rows;
        };
        // The order matters. The first two cases bring the list to 2 rows, the next two are
        // refused for their characters, and the last repeats the first case's number to be refused
        // as a duplicate.
        const Case cases[] = {
            {"digits, hyphens, spaces, # and *", u"03-1234 5#*", false, u"", u"", 1},
            {"the letters a number may hold", u"9P0T1E", false, u"", u"", 2},
            {"a parenthesis", u"03(1234)", true, u"#21013[#21128]#31540", u"#21012[#21128]", 2},
            {"a pasted lower-case letter", u"03a", true, u"#21013[#21128]#31540", u"#21012[#21128]", 2},
            {"the same number again", u"03-1234 5#*", false, u"#31507[03-1234 5#*]", u"#31505", 2},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            w32test::ClearMessageBoxes();
            w32test::TypeText(GetDlgItem(page, 914), u"Someone");
            HWND number = GetDlgItem(page, 916);
            if (c.paste) {
                SetFocus(number);
                // Selects the whole field first, so the new text replaces what the previous case
                // left there instead of being inserted into it.
                SendMessageW(number, EM_SETSEL, 0, -1);
                SendMessageW(number, EM_REPLACESEL, TRUE, LPARAM(c.number.c_str()));
            } else {
                w32test::TypeText(number, c.number);
            }
            w32test::ClickItem(page, 919);
            EXPECT_EQ(Rows(page), c.rows);
            // An accepted number must appear in the last row, because Add appends; column 1 holds
            // the number.
            if (c.text.empty()) {
                EXPECT_TRUE(MessageBoxes().empty());
                EXPECT_EQ(CellText(GetDlgItem(page, 923), c.rows - 1, 1), c.number);
                EXPECT_EQ(Text(page, 916), c.number) << "the edits keep their texts";
                continue;
            }
            // Fatal, because the lines below index the first box.
            ASSERT_EQ(MessageBoxes().size(), 1u);
            EXPECT_EQ(MessageBoxes()[0].text, c.text);
            EXPECT_EQ(MessageBoxes()[0].caption, c.caption);
            EXPECT_EQ(MessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
            // After a refusal the person is put back in the number field to correct it.
            EXPECT_EQ(GetFocus(), number);
            // The two refusals treat the field differently: a number with characters it may not
            // hold is cleared, while a duplicate is left for editing.
            if (c.text.rfind(u"#21013", 0) == 0)
                EXPECT_EQ(Text(page, 916), u"") << "a refused number is emptied";
            else
                EXPECT_EQ(Text(page, 916), c.number) << "a duplicate stays, selected";
        }
        EXPECT_EQ(Text(page, 927), u"2/100");
        // No Apply has been pressed so far: the count in the context changes with each Add.
        EXPECT_EQ(context->nRecipientsLoaded, 2) << "the live count follows the page";
        // So do the recipients: a page applied before this one reports the
        // sheet's result with them.
        EXPECT_EQ(context->nRecipients, 2);
        EXPECT_EQ(Column(page, 4), (std::vector<std::u16string>{u"#21203", u"#21203"}))
            << "ECM on by default";
        // Column 5 is the overseas flag. String 21203 reads on and 21204 off, so overseas starts
        // off while ECM starts on.
        EXPECT_EQ(Column(page, 5), (std::vector<std::u16string>{u"#21204", u"#21204"}));
    });
}

TEST_F(FaxPage, TheHundredFirstDestinationIsRefused) {
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        // The numbers run from 1000 to 1099, all different, so no Add is refused as a duplicate on
        // the way to the limit. The names are empty, which a destination may have.
        for (int i = 0; i < 100; ++i) {
            WCHAR number[16] = {};
            wsprintfW(number, u"%d", 1000 + i);
            AddDestination(page, u"", number);
        }
        EXPECT_EQ(Text(page, 927), u"100/100");
        w32test::ClearMessageBoxes();
        // This number is not among the hundred, so the limit is the one reason left to refuse it.
        AddDestination(page, u"", u"5555");
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].text, u"#31506");
        EXPECT_EQ(MessageBoxes()[0].caption, u"#31504");
        EXPECT_EQ(Rows(page), 100);
        EXPECT_EQ(Text(page, 927), u"100/100");
    });
}

TEST_F(FaxPage, DeletingMovesTheLaterRowsUpAndSelectsTheNext) {
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        AddDestination(page, u"A", u"1");
        AddDestination(page, u"B", u"2");
        AddDestination(page, u"C", u"3");
        HWND list = GetDlgItem(page, 923);
        struct Case {
            int row;
            std::vector<std::u16string> left;
            int selected;
        };
        // The cases run on one list, each starting from the rows the last one left. Deleting row 1
        // of A, B, C moves C up into row 1 and selects it. Deleting row 1 again removes the last
        // row, so the selection falls back to row 0. Deleting that leaves nothing to select.
        for (const Case& c : {Case{1, {u"A", u"C"}, 1}, Case{1, {u"A"}, 0}, Case{0, {}, -1}}) {
            w32test::ClickListRow(list, c.row);
            w32test::ClickItem(page, 924);
            EXPECT_EQ(Column(page, 0), c.left);
            // Searching from -1 includes row 0; the answer is -1 when no row is selected.
            EXPECT_EQ(int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)), c.selected);
            EXPECT_EQ(context->nRecipientsLoaded, LONG(c.left.size()));
        }
        EXPECT_EQ(Text(page, 927), u"0/100");
        EXPECT_FALSE(Enabled(page, 924)) << "nothing left to delete";
        // What is added next follows the rows that stayed.
        AddDestination(page, u"D", u"4");
        EXPECT_EQ(Column(page, 1), std::vector<std::u16string>{u"4"});
    });
}

TEST_F(FaxPage, ColumnClicksSortAndReverseAndTheRowsFollow) {
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        AddDestination(page, u"Bravo", u"2");
        // The flag boxes apply to the next Add, so Alpha alone gets V.34 off, and the second click
        // turns it back on for Charlie. The flag column then has two equal rows and one that
        // differs.
        w32test::ClickItem(page, 928); // V.34 off for the next
        AddDestination(page, u"Alpha", u"3");
        w32test::ClickItem(page, 928);
        AddDestination(page, u"Charlie", u"1");
        HWND list = GetDlgItem(page, 923);
        // The first click on a column sorts it ascending, the next one reverses it.
        w32test::ClickListColumn(list, 0);
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{u"Alpha", u"Bravo", u"Charlie"}));
        w32test::ClickListColumn(list, 0);
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{u"Charlie", u"Bravo", u"Alpha"}));
        // The flag columns sort by their texts: on (21203) before off (21204).
        w32test::ClickListColumn(list, 6);
        // Ascending puts the two rows with V.34 on before Alpha, which is the order already shown.
        // Equal rows keep their places: Charlie stays before Bravo as the name sort left them.
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{u"Charlie", u"Bravo", u"Alpha"}));
        w32test::ClickListColumn(list, 6);
        // Descending moves Alpha to the front but again keeps Charlie before Bravo. Turning the
        // whole list round would give Alpha, Bravo, Charlie instead, so this line tells a stable
        // sort from a plain reversal.
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{u"Alpha", u"Charlie", u"Bravo"}));
        Ok(page);
    });
    // The rows follow the list's order, flags with their rows.
    ASSERT_EQ(context->nRecipients, 3);
    EXPECT_EQ(std::u16string(context->szRecipientName[0]), u"Alpha");
    EXPECT_EQ(std::u16string(context->szRecipientFaxNumber[0]), u"3");
    // Alpha was added second but now stands first, and its V.34 off must have moved with it. A
    // flag left at its old index would show up here or at index 2.
    EXPECT_EQ(context->RecipientV34[0].committed, 0);
    EXPECT_EQ(std::u16string(context->szRecipientName[2]), u"Bravo");
    EXPECT_EQ(context->RecipientV34[2].committed, 1);
}

// The order is the job's: a sort that moves a destination is a change of the
// sheet like Add and Delete, one that leaves the order is not; Apply keeps
// the sorted order and a later Cancel does not take it back.
TEST_F(FaxPage, ASortThatMovesADestinationIsAChange) {
    // The sheet's own Apply button shows whether the page has reported a change.
    const auto applyEnabled = [](HWND page) {
        return IsWindowEnabled(GetDlgItem(GetParent(page), ID_APPLY_NOW)) != 0;
    };
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        AddDestination(page, u"Alpha", u"1");
        AddDestination(page, u"Bravo", u"2");
        // The two Adds have already marked the sheet as changed. Applying them first disables the
        // button, so that a later change can be put down to a click on a column.
        w32test::PressSheetButton(GetParent(page), PSBTN_APPLYNOW);
        ASSERT_FALSE(applyEnabled(page));
        HWND list = GetDlgItem(page, 923);
        struct Click {
            int column;
            std::vector<std::u16string> names;
            bool changed;
        };
        // Each column remembers its own direction. The click on column 1 in between does not reset
        // column 0, so the third click sorts the names descending and swaps the two rows.
        const Click clicks[] = {
            {0, {u"Alpha", u"Bravo"}, false}, // ascending: the order as it was
            {1, {u"Alpha", u"Bravo"}, false},
            {0, {u"Bravo", u"Alpha"}, true},
        };
        for (const Click& c : clicks) {
            w32test::ClickListColumn(list, c.column);
            EXPECT_EQ(Column(page, 0), c.names) << "column " << c.column;
            EXPECT_EQ(applyEnabled(page), c.changed) << "column " << c.column;
        }
        // The sorted order is applied here, and RunPage then presses Cancel because the script
        // leaves the sheet open.
        w32test::PressSheetButton(GetParent(page), PSBTN_APPLYNOW);
        EXPECT_FALSE(applyEnabled(page));
        // Cancel after the Apply: the sorted order stands.
    });
    ASSERT_EQ(context->nRecipients, 2);
    EXPECT_EQ(std::u16string(context->szRecipientName[0]), u"Bravo");
    EXPECT_EQ(std::u16string(context->szRecipientFaxNumber[0]), u"2");
    EXPECT_EQ(std::u16string(context->szRecipientName[1]), u"Alpha");
}

TEST_F(FaxPage, SwitchingToFaxForcesWhatAFaxCannotCarryAndTellsIt) {
    struct Case {
        const char16_t* caption;
        std::u16string text;
    };
    // Both sheets force the same settings but tell it differently: the document's notice joins
    // several strings, the defaults sheet shows one string with an inserted name.
    const Case cases[] = {
        {kDocumentCaption, u"#31620#31624#31626#31628#31629"},
        {kDefaultsCaption, u"#31630[TVPDL2 V]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption, c.caption + 3));
        // Set again for each caption, because the previous pass has left the forced values behind:
        // 1 copy, no staple, no duplex.
        context->Copies.current = 3;
        context->Staple_Check.current = 1;
        context->Duplex_Check.current = 1;
        w32test::ClearMessageBoxes();
        RunPage(
            [&](HWND page) {
                w32test::ClickItem(page, 902);
                // All the forced settings are told in one box, not in one box per setting.
                ASSERT_EQ(MessageBoxes().size(), 1u);
                EXPECT_EQ(MessageBoxes()[0].text, c.text);
                EXPECT_EQ(MessageBoxes()[0].caption, u"#31631");
                EXPECT_EQ(MessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
                // Output 1 is the fax and 2 the printer. These are the current values, changed by
                // the click itself before any Apply.
                EXPECT_EQ(context->lpOutput->current, 1);
                EXPECT_EQ(context->Copies.current, 1);
                EXPECT_EQ(context->Staple_Check.current, 0);
                EXPECT_EQ(context->Duplex_Check.current, 0);
                EXPECT_EQ(context->lpOverlay->current, 1);
                EXPECT_EQ(context->UpdateMask[kMaskFormPage] & 0x20, 0x20u);
                // The fax is chosen in both sheets, so this control is enabled in both; the number
                // field and the phone-book button below also depend on the kind of sheet.
                EXPECT_TRUE(Enabled(page, 906));
                // The destinations belong to a document, not to the printer's defaults.
                EXPECT_EQ(Enabled(page, 916), c.caption == kDocumentCaption);
                EXPECT_EQ(Enabled(page, 921), c.caption == kDocumentCaption);
                // Back to the printer: nothing to replace, nothing told.
                w32test::ClearMessageBoxes();
                w32test::ClickItem(page, 903);
                EXPECT_TRUE(MessageBoxes().empty());
                EXPECT_EQ(context->lpOutput->current, 2);
                EXPECT_FALSE(Enabled(page, 906));
            },
            c.caption);
        // The field holds 1 for a document's sheet and 0 for the printer's defaults, the reverse
        // of what its name suggests.
        EXPECT_EQ(context->bPrintingDefaults, c.caption == kDocumentCaption ? 1u : 0u);
    }
}

TEST_F(FaxPage, WithoutAFaxUnitOrWithAUserSizeTheFaxRadioIsOff) {
    struct Case {
        const char* what;
        SHORT faxUnit; // 0: keep the installed unit
        SHORT outputPaper;
    };
    // Kept because the loop overwrites both. The last case puts them back and shows that the radio
    // works again with them.
    const SHORT unit = context->lpFAXUnit->current;
    const SHORT paper = context->lpOutputPaper->current;
    const Case cases[] = {
        {"no fax unit", 1, paper},
        {"a user paper size as output", unit, 256},
        {"a fax unit and a standard paper", unit, paper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->lpFAXUnit->current = c.faxUnit;
        context->lpOutputPaper->current = c.outputPaper;
        // Each case starts with the fax chosen, so that a page which cannot fax has to move the
        // output to the printer by itself, from 1 to 2.
        context->lpOutput->current = 1;
        // Either reason is enough: fax unit value 1, or 256 as the output paper.
        const bool forced = c.faxUnit == 1 || c.outputPaper == 256;
        RunPage([&](HWND page) {
            EXPECT_EQ(Enabled(page, 902), !forced);
            EXPECT_EQ(IsDlgButtonChecked(page, 903), forced ? UINT(BST_CHECKED) : UINT(BST_UNCHECKED));
            EXPECT_EQ(context->lpOutput->current, forced ? 2 : 1);
        });
    }
}

TEST_F(FaxPage, AUserWhoMayNotEditSeesEveryControlDisabled) {
    // Replaces the permission given in SetUp, and has to come before the page opens.
    context->bMayEdit = 0;
    RunPage([&](HWND page) {
        for (int id : {901, 902, 903, 906, 909, 914, 916, 919, 921, 923, 924, 928, 927})
            EXPECT_FALSE(Enabled(page, id)) << id;
    });
}

TEST_F(FaxPage, ElevenDestinationsSwitchTheDestinationDetailsOffOnce) {
    // Eleven is the first count above the ten that the notice names.
    SetRecipients(11);
    context->lpOutput->current = 1;
    context->CoverSheet.current = 1;
    context->FaxCover_ReceiveSetup.current = 1;
    RunPage([&](HWND page) {
        EXPECT_EQ(Text(page, 927), u"11/100");
        // The notice comes from opening the page; nothing has been clicked yet.
        EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{u"#31611[10]"});
        EXPECT_EQ(MessageBoxes()[0].caption, u"#31610");
        EXPECT_EQ(context->FaxCover_ReceiveSetup.current, 0);
        // One more click gives the page a chance to tell it again. It must not, since the setting
        // is already 0. The boxes are not cleared in between, so a repeat would make the count 2.
        w32test::ClickItem(page, 917);
        EXPECT_EQ(MessageBoxes().size(), 1u) << "the notice is not repeated";
    });
}

TEST_F(FaxPage, ApplyCommitsTheDestinationsAndTheFaxSettings) {
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        // Turns the cover sheet on, which in turn enables the button for its dialog.
        w32test::ClickItem(page, 909);
        EXPECT_TRUE(Enabled(page, 910));
        w32test::ClickItem(page, 918); // overseas
        AddDestination(page, u"Someone", u"0312345678");
        EXPECT_EQ(context->nRecipients, 1) << "the context holds the page's destinations";
        // The destinations reach the context at once, but the sheet counts as applied only after
        // OK.
        EXPECT_EQ(context->bApplied, 0);
        Ok(page);
    });
    EXPECT_EQ(context->bApplied, 1);
    EXPECT_EQ(context->nRecipients, 1);
    EXPECT_EQ(context->nRecipientsLoaded, 1);
    EXPECT_EQ(std::u16string(context->szRecipientName[0]), u"Someone");
    EXPECT_EQ(std::u16string(context->szRecipientFaxNumber[0]), u"0312345678");
    // OK carries the settings from their current to their committed values; the checks from here
    // on read the committed ones.
    EXPECT_EQ(context->RecipientOverseas[0].committed, 1);
    EXPECT_EQ(context->lpOutput->committed, 1);
    EXPECT_EQ(context->CoverSheet.committed, 1);
    EXPECT_EQ(context->IntlComTab.committed, 1);
    // V.34 keeps ECM on.
    EXPECT_EQ(context->EcmTab.committed, 1);

    // A page that shows another destination holds it in the context (a
    // sheet left with Cancel hands back no result).
    RunPage([&](HWND page) { AddDestination(page, u"Other", u"999"); });
    EXPECT_EQ(context->nRecipients, 2);
}

TEST_F(FaxPage, ThePhoneBookExchangesTheListAndCutsLongTexts) {
    // 40 full-width characters are 80 bytes in the system's code page: the
    // phone book gets the first 21 (42 bytes).
    const std::u16string longName(40, u'山');
    RunPage([&](HWND page) {
        w32test::ClickItem(page, 902);
        AddDestination(page, longName, u"0311112222");
        AddDestination(page, u"Other", u"0333334444");
        // The phone book is modal inside the click below, so its script has to be waiting
        // beforehand.
        w32test::PushUserScript([](HWND book) { w32test::ClickItem(book, IDCANCEL); });
        w32test::ClickItem(page, 921);
        // Shows that the phone book really opened: an unused script would still be queued.
        EXPECT_EQ(w32test::PendingUserScripts(), 0);
        // The name is cut although the phone book was cancelled: the list goes out to it and is
        // read back either way, and the shorter name comes back. The short name, the numbers and
        // the ECM flags return unchanged.
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{std::u16string(21, u'山'), u"Other"}));
        EXPECT_EQ(Column(page, 1), (std::vector<std::u16string>{u"0311112222", u"0333334444"}));
        EXPECT_EQ(Column(page, 4), (std::vector<std::u16string>{u"#21203", u"#21203"}));

        // Without the library nothing is exchanged.
        lstrcpyW(context->szPhoneBookPath, u"C:\\nowhere\\TVPBK0.DLL");
        // No script is queued this time, because without the library no dialog should open to take
        // it.
        w32test::ClickItem(page, 921);
        EXPECT_EQ(Rows(page), 2);
        EXPECT_EQ(context->nRecipientsLoaded, 2);
    });
}

// The phone-book button while a registry read fails, once or from then on:
// the person has a remembered book, and the read-only section of the phone
// book's profile still names an older one. The page either keeps its list
// (the phone book said it could not open) or gains the remembered book's
// person; the older book's number never reaches the fax.
TEST_F(FaxPage, APhoneBookReadThatFailsNeverBringsAnotherBooksNumber) {
    const std::string header = "FILE = DIR\r\nname,fax\r\n";
    machine::PutMachineFile(u"C:\\Book.csv", header + "A,03-1111-0001\r\n\x1A");
    machine::PutMachineFile(u"C:\\Old.csv", header + "Z,03-9999-0001\r\n\x1A");
    phonebookprofile::Remember(u"C:\\Book.csv", u"Book.csv");
    phonebookprofile::Remember(u"C:\\Old.csv", u"Old.csv", u"PHONEBOOK");
    // The button with the n-th read failing (none for 0): the page's numbers,
    // and the reads made.
    const auto press = [&](int n, bool persists, int* reads) {
        // Filled by the script while the sheet is open, since the list is gone once RunPage
        // returns.
        std::vector<std::u16string> numbers;
        RunPage([&](HWND page) {
            w32test::ClickItem(page, 902);
            AddDestination(page, u"Kept", u"0000");
            w32test::PushUserScript([](HWND book) {
                // The script goes to whichever dialog opens next. One without the tree 1024 is not
                // the phone book, so it is left alone.
                if (GetDlgItem(book, 1024) == nullptr) return; // not the phone book
                // Opens the tree's root, takes the first person listed, moves that person to the
                // destinations and confirms.
                w32test::ClickTreeItem(GetDlgItem(book, 1024),
                                       reinterpret_cast<HTREEITEM>(
                                           SendDlgItemMessageW(book, 1024, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
                w32test::ClickListRow(GetDlgItem(book, 1026), 0);
                w32test::ClickItem(book, 1028);
                w32test::ClickItem(book, IDOK);
            });
            // Drops notices from choosing the fax or from the Add, so that a box found below comes
            // from the phone-book button.
            w32test::ClearMessageBoxes();
            {
                // The fault is confined to this block, so that it covers the button alone and not
                // the reading or closing of the page. With n at 0 no read fails, but the reads are
                // still counted.
                sweep::FailingNth failing(w32test::Fault::RegistryRead, n, persists);
                w32test::ClickItem(page, 921);
                if (reads != nullptr) *reads = w32test::CountedOperations(w32test::Fault::RegistryRead);
            }
            // A script still queued means the phone book did not open. It must have said so, and
            // the script has to be removed or the next sheet opened would receive it.
            if (w32test::PendingUserScripts() != 0) {
                EXPECT_FALSE(MessageBoxes().empty()) << "the phone book said why it did not open";
                scripts::TakeUnusedScript();
            }
            numbers = Column(page, 1);
        });
        return numbers;
    };
    int reads = 0;
    const std::vector<std::u16string> kept = {u"0000"}, added = {u"0000", u"03-1111-0001"};
    // A first run without a fault proves that the person is normally added and counts the registry
    // reads to sweep.
    ASSERT_EQ(press(0, false, &reads), added);
    // With no reads counted the loops below would run zero times and the test would pass without
    // checking anything.
    ASSERT_GT(reads, 0);
    // Each read fails in two ways, alone and together with all reads after it: with 3 reads that
    // makes 6 runs.
    for (bool persists : {false, true})
        for (int n = 1; n <= reads; ++n) {
            SCOPED_TRACE("read " + std::to_string(n) + " of " + std::to_string(reads) +
                         (persists ? " failing from then on" : " failing once"));
            const std::vector<std::u16string> numbers = press(n, persists, nullptr);
            // Two outcomes are right, because a failing read may or may not stop the phone book.
            // Any other list, above all one with the older book's number, fails the test.
            EXPECT_TRUE(numbers == kept || numbers == added)
                << std::string(numbers.back().begin(), numbers.back().end());
            if (HasFailure()) return;
        }
}

TEST_F(FaxPage, TheCoverSheetDialogSeesThePageButChangesOnlyOnOk) {
    SetRecipients(2);
    context->lpOutput->current = 1;
    context->CoverSheet.current = 1;
    FAXCOVER_BLOCK* block = GetCoverSheetRecord(context);
    ASSERT_NE(block, nullptr);
    // Noted before the dialog opens, to show that Cancel leaves the record alone.
    const DWORD style = block->Style;
    RunPage([&](HWND page) {
        // Nine more on the page make eleven: the dialog tells it.
        for (int i = 0; i < 9; ++i) {
            // The numbers 500 to 508 differ from the two already loaded, so all nine are accepted
            // and 2 + 9 makes 11.
            WCHAR number[16] = {};
            wsprintfW(number, u"%d", 500 + i);
            AddDestination(page, u"", number);
        }
        // Set after the Adds and directly in the context, so that the rule on more than ten
        // destinations has something to switch off when the button is pressed.
        context->FaxCover_ReceiveSetup.current = 1;
        context->FaxCover_ReceivePersonal.current = 0;
        w32test::ClearMessageBoxes();
        w32test::PushUserScript([](HWND dialog) {
            // The selection is made and then thrown away: the dialog works on a copy, so the
            // context's record must not see it.
            w32test::SelectItem(GetDlgItem(dialog, 1226), 3);
            w32test::ClickItem(dialog, IDCANCEL);
        });
        w32test::ClickItem(page, 910);
        // The dialog's notice on its copy, then the page's own rule on the
        // sheet's settings, which the cancelled dialog left as they were.
        EXPECT_EQ(BoxTexts(), (std::vector<std::u16string>{u"#31611[10]", u"#31611[10]"}));
        EXPECT_EQ(block->Style, style) << "cancelled";
        // Cancel did not change this setting; the page's own rule did, once the dialog had closed.
        EXPECT_EQ(context->FaxCover_ReceiveSetup.current, 0);

        w32test::PushUserScript([](HWND dialog) {
            w32test::SelectItem(GetDlgItem(dialog, 1226), 3);
            w32test::ClickItem(dialog, IDOK);
        });
        w32test::ClickItem(page, 910);
        // The list index counts from 0 and the stored style from 1, so index 3 is stored as 4. The
        // record is asked for again, so the check does not depend on OK keeping it at the same
        // address.
        EXPECT_EQ(GetCoverSheetRecord(context)->Style, 4u);
        EXPECT_EQ(context->nRecipients, 11) << "the context holds the page's destinations";
        EXPECT_EQ(Rows(page), 11);
    });
}

TEST_F(FaxPage, WithoutMemoryForTheCopyTheCoverSheetDialogDoesNotOpen) {
    context->lpOutput->current = 1;
    context->CoverSheet.current = 1;
    RunPage([&](HWND page) {
        // Rules out a disabled button as the reason why the dialog stays closed.
        ASSERT_TRUE(Enabled(page, 910));
        w32test::PushUserScript([](HWND dialog) { w32test::ClickItem(dialog, IDOK); });
        // The next allocation fails, which is the first one made after the click.
        w32test::FailNth(w32test::Fault::Alloc, 1);
        w32test::ClickItem(page, 910);
        // The script is still waiting, so no dialog has opened. It is kept on purpose and serves
        // the second click below.
        EXPECT_EQ(w32test::PendingUserScripts(), 1);
        // Zero switches the fault off again.
        w32test::FailNth(w32test::Fault::Alloc, 0);
        // With memory it opens.
        w32test::ClickItem(page, 910);
        EXPECT_EQ(w32test::PendingUserScripts(), 0);
    });
}

TEST_F(FaxPage, TheSheetKindComesFromTheCaptionOnWindowsNt5Only) {
    struct Case {
        DWORD major, minor;
        const char16_t* caption;
        // The value expected in bPrintingDefaults: 1 for a document, 0 for the defaults, 7 where
        // the page does not write it.
        DWORD documentSheet;
    };
    const Case cases[] = {
        {5, 1, kDefaultsCaption, 0}, {5, 0, u"QR-586 の既定設定", 0},
        {5, 1, kDocumentCaption, 1}, {5, 1, u"設定", 1}, // too short to end with either text
        {6, 0, kDefaultsCaption, 7},
    };
    for (const Case& c : cases) {
        w32test::SetWindowsVersion(c.major, c.minor, 2600);
        EXPECT_EQ(IsWindowsNT5(), c.major == 5);
        // A value the page does not store itself, so that finding it again on Windows 6.0 proves
        // the field was left untouched.
        context->bPrintingDefaults = 7;
        // Opening the page is enough: the kind of sheet is settled without any action, so the
        // script is empty.
        RunPage([](HWND) {}, c.caption);
        EXPECT_EQ(context->bPrintingDefaults, c.documentSheet) << c.major << "." << c.minor;
    }
    // A null argument is answered as a document's sheet.
    EXPECT_EQ(IsNotDefaultsSheet(nullptr), 1);
}

// Rows that hold no fax number (left by an older phone list) are no
// destinations: the page does not show or count them, and apply hands on
// only the others.
TEST_F(FaxPage, RowsWithoutAFaxNumberAreLeftOut) {
    SetRecipients(3);
    // The middle row is emptied, not the last, so that the row after it has to move up.
    context->szRecipientFaxNumber[1][0] = 0;
    context->lpOutput->current = 1;
    RunPage([&](HWND page) {
        EXPECT_EQ(Column(page, 0), (std::vector<std::u16string>{u"Name A", u"Name C"}));
        EXPECT_EQ(Text(page, 927), u"2/100");
        Ok(page);
    });
    // Three rows went in and two come out: the old row 2, 03-0002, now stands at index 1, with no
    // gap where the empty row was.
    ASSERT_EQ(context->nRecipients, 2);
    EXPECT_EQ(std::u16string(context->szRecipientFaxNumber[0]), u"03-0000");
    EXPECT_EQ(std::u16string(context->szRecipientFaxNumber[1]), u"03-0002");
}

// Seeded random adds, deletes, column clicks, phone-book visits ended with
// Cancel, and applies, against a model of the destinations: after each step
// the list shows the model's rows in its order, the label and the live count
// count them, and the context holds exactly those rows (the closing OK too).
TEST_F(FaxPage, RandomStepsKeepTheListTheCountAndTheCommittedRows) {
    // One destination as the page should show it, the unit of the model that each step is compared
    // with.
    struct Row {
        std::u16string name, number;
        bool ecm, overseas, v34;
        // The seven cells in the order of the list's columns, so a column number from the list can
        // index them directly. Columns 2 and 3 stay empty for destinations typed on the page.
        std::vector<std::u16string> Cells() const {
            auto flag = [](bool on) { return std::u16string(on ? u"#21203" : u"#21204"); };
            return {name, number, u"", u"", flag(ecm), flag(overseas), flag(v34)};
        }
    };
    // The empty name and the pair Aoki and aoki test how the sort orders texts that are empty or
    // differ only in case.
    const std::u16string kNames[] = {u"", u"Aoki", u"Baba", u"Chiba", u"aoki"};
    // Near misses such as 0312 and 03 12 are different numbers, since duplicates are compared by
    // exact text. With seven numbers the model holds at most 7 rows, so the limit of 100 plays no
    // part here.
    const std::u16string kNumbers[] = {u"03-1111", u"0311", u"03 12", u"*12#", u"0312", u"99", u"03-1111-2"};
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The generator's sequence is fixed by the standard and is reduced with a plain remainder,
        // so a failing seed gives the same steps on each run.
        std::mt19937 random(seed);
        std::vector<Row> model, committed;
        // The direction of each column's last sort. All start false, so the first click turns one
        // to true and sorts ascending.
        bool ascending[7] = {};
        auto expectCommitted = [&] {
            // Fatal, so that the loop does not compare rows when the counts already differ. It
            // leaves this lambda, not the test.
            ASSERT_EQ(context->nRecipients, LONG(committed.size()));
            for (size_t i = 0; i < committed.size(); ++i) {
                EXPECT_EQ(context->szRecipientName[i], committed[i].name);
                EXPECT_EQ(context->szRecipientFaxNumber[i], committed[i].number);
                EXPECT_EQ(context->RecipientOverseas[i].committed, committed[i].overseas ? 1 : 0);
            }
        };
        // The context outlives each seed, so the rows of the previous one are removed to let the
        // page open as empty as the model.
        context->nRecipients = context->nRecipientsLoaded = 0;
        context->lpOutput->current = context->lpOutput->committed = 1;
        RunPage([&](HWND page) {
            HWND list = GetDlgItem(page, 923);
            for (int step = 0; step < 30 && !HasFailure(); ++step) {
                // Picks 0 to 3 add, 4 and 5 delete, 6 to 8 sort, and 9 opens the phone book or
                // applies. With an empty model, 4 and 5 fall through to the sort, which tests a
                // column click on an empty list.
                const unsigned pick = random() % 10;
                std::string what;
                if (pick < 4) {
                    // Inside braces the values are drawn from left to right, which keeps the
                    // random sequence the same everywhere.
                    Row row{kNames[random() % 5], kNumbers[random() % 7], false, random() % 2 == 0,
                            random() % 2 == 0};
                    row.ecm = row.v34 || random() % 2 == 0; // V.34 keeps ECM on
                    what = "add";
                    // A click toggles a box, so a box is clicked only if it differs from the row.
                    // V.34 comes first because it keeps ECM on: to get both off, V.34 has to go
                    // before ECM can be cleared.
                    for (auto [id, on] :
                         {std::pair{928, row.v34}, std::pair{917, row.ecm}, std::pair{918, row.overseas}})
                        if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != on) w32test::ClickItem(page, id);
                    SetDlgItemTextW(page, 914, row.name.c_str());
                    w32test::TypeText(GetDlgItem(page, 916), row.number);
                    w32test::ClickItem(page, 919);
                    // The page refuses a number it already holds, whatever the name or flags, so
                    // the model leaves it out as well.
                    if (std::none_of(model.begin(), model.end(),
                                     [&](const Row& r) { return r.number == row.number; }))
                        model.push_back(row);
                } else if (pick < 6 && !model.empty()) {
                    const int at = int(random() % model.size());
                    what = "delete " + std::to_string(at);
                    w32test::ClickListRow(list, at);
                    w32test::ClickItem(page, 924);
                    model.erase(model.begin() + at);
                } else if (pick < 9) {
                    const int column = int(random() % 7);
                    what = "sort " + std::to_string(column);
                    w32test::ClickListColumn(list, column);
                    // With fewer than two rows a click does not count as a sort. Flipping the
                    // direction here would put the model one click ahead of the page for that
                    // column.
                    if (model.size() >= 2) {
                        ascending[column] = !ascending[column];
                        const bool up = ascending[column];
                        // Stable, and reversed by negating the comparison rather than by turning
                        // the rows round, so equal rows keep their order in both directions.
                        // lstrcmpW compares by locale, not by character code.
                        std::stable_sort(model.begin(), model.end(), [&](const Row& a, const Row& b) {
                            const int r = lstrcmpW(a.Cells()[size_t(column)].c_str(),
                                                   b.Cells()[size_t(column)].c_str());
                            return (up ? r : -r) < 0;
                        });
                    }
                } else if (random() % 2 == 0) {
                    what = "the phone book, sorted there and cancelled";
                    const int column = int(random() % 7);
                    // The phone book sorts a list of its own. After Cancel the page must keep its
                    // order, so the model is not touched.
                    w32test::PushUserScript([column](HWND book) {
                        w32test::ClickListColumn(GetDlgItem(book, 1015), column);
                        w32test::ClickItem(book, IDCANCEL);
                    });
                    w32test::ClickItem(page, 921);
                } else if (!model.empty()) {
                    // Apply is offered once the sheet has changed (a sort
                    // alone does not change it).
                    what = "apply";
                    w32test::PressSheetButton(GetParent(page), PSBTN_APPLYNOW);
                }
                SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
                // The whole table is compared at once, so a row out of place, a missing row and a
                // flag on the wrong row all show up.
                std::vector<std::vector<std::u16string>> shown, wanted;
                for (int row = 0; row < Rows(page); ++row) {
                    shown.emplace_back();
                    for (int column = 0; column < 7; ++column)
                        shown.back().push_back(CellText(list, row, column));
                }
                for (const Row& row : model)
                    wanted.push_back(row.Cells());
                EXPECT_EQ(shown, wanted);
                const std::string count = std::to_string(model.size()) + "/100";
                EXPECT_EQ(Text(page, 927), std::u16string(count.begin(), count.end()));
                EXPECT_EQ(context->nRecipientsLoaded, LONG(model.size()));
                // The context holds the rows the page shows after each step.
                committed = model;
                expectCommitted();
            }
            Ok(page);
        });
        // Checked once more after the sheet has closed, because OK stores the rows again and must
        // not lose or reorder them.
        committed = model;
        expectCommitted();
        // Stops at the first failing seed, so its trace is not buried under those of later ones.
        if (HasFailure()) break;
    }
}

} // namespace
