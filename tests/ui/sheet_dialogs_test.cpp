// The cover insertion, list rename and index paper dialogs driven as a
// person would: typing into their edits, picking rows, OK and Cancel, with
// the message boxes they show and what they leave in the context and in the
// inserted-sheet lists.
#include "ui/support/sheet_dialogs_fixture.h"

#include "settings/page_lists.h"
#include "support/fault_sweep.h"
#include "ui/support/dialog_without_block.h"

#include <memory>

namespace {

using uitest::OwnedList;

// Reads slot 3 of the context's page lists, the slot in which the insertion pages are kept. The
// count starts at 0, so a slot without pages gives an empty vector, which the tests use as their
// sign for nothing stored.
std::vector<SHORT> Slot3(const UI_CONTEXT* context) {
    SHORT pages[30] = {};
    int count = 0;
    GetPageSlot(&context->pagenumStr, 3, &count, pages);
    return {pages, pages + count};
}

// ---------------------------------------------------------------------------
// Cover insertion (2800).

class CoverInsertion : public uitest::SheetDialogsTest {
  protected:
    void SetUp() override {
        SheetDialogsTest::SetUp();
        Use(context->lpInsertPITray, trays);
    }
    // The script gets the dialog's window while the dialog is open and has to end it itself with
    // OK or Cancel; the result is the code the dialog ended with.
    INT_PTR Open(std::function<void(HWND)> script) {
        return Run(kCoverInsertDialog, CoverInsertDlgProc, std::move(script));
    }
    // Each tray's value is one more than its row, so picking row 1 makes current 2. Both trailing
    // numbers are 1, the tray that Cancel and the restore are expected to come back to.
    OwnedList trays{{{1, u"PI 上段"}, {2, u"PI 下段"}}, 1, 1};
};

// Follows one page list through key filter, storage and display. The typed text becomes 9,3-1,5;
// the backward range 3-1 stands for 1, 2 and 3, and sorting puts 5 and 9 after them.
TEST_F(CoverInsertion, TypedPagesAreStoredSortedAndShownAgain) {
    std::u16string typed;
    EXPECT_EQ(Open([&](HWND d) {
                  // Letters and a leading "0" are not taken.
                  w32test::TypeText(GetDlgItem(d, 2804), u"9,x3-1,05");
                  // Read inside the script, since the edit is gone once the dialog has ended.
                  typed = Text(d, 2804);
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(typed, u"9,3-1,5");
    EXPECT_EQ(Slot3(context), (std::vector<SHORT>{1, 2, 3, 5, 9}));
    EXPECT_TRUE(w32test::MessageBoxes().empty());

    // The stored pages come back as a page list; Cancel keeps them and puts
    // the tray back.
    std::u16string shown;
    EXPECT_EQ(Open([&](HWND d) {
                  shown = Text(d, 2804);
                  // The pick reaches the context at once, before OK, so Cancel has to undo it and
                  // not merely skip a store.
                  w32test::SelectItem(GetDlgItem(d, 2802), 1);
                  EXPECT_EQ(context->lpInsertPITray->current, 2);
                  // A page list that would be valid on OK: were Cancel to store the field, slot 3
                  // would hold 7 afterwards.
                  SetDlgItemTextW(d, 2804, u"7");
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    // Neighbouring pages are folded into a range when shown: 1, 2, 3 becomes 1-3, while 5 and 9
    // stand alone.
    EXPECT_EQ(shown, u"1-3,5,9");
    EXPECT_EQ(context->lpInsertPITray->current, 1);
    EXPECT_EQ(Slot3(context), (std::vector<SHORT>{1, 2, 3, 5, 9}));
}

// Each refused list must give exactly one warning, leave the dialog open with the focus in the
// field, and store nothing.
TEST_F(CoverInsertion, BadPageListsKeepTheDialogOpenWithTheirWarning) {
    struct Case {
        const char16_t* pages;
        const char16_t* text;
    };
    // An expected text is built from string ids: a number after # is the string's id, two in a row
    // are joined texts, and brackets hold the values put into a format.
    const Case cases[] = {
        {u"1,1", u"#28502#285031"},          // a page twice
        {u"30-1", u"#21018[#21001|#28597]"}, // 30 pages, 28 allowed
        {u"1,,2", u"#21003"},                // a misplaced ","
        {u"2--4", u"#21005"},                // a misplaced "-"
    };
    for (const Case& c : cases) {
        // The char16_t text is narrowed one unit at a time, which is enough here because the page
        // lists hold only ASCII.
        SCOPED_TRACE(std::string(c.pages, c.pages + std::char_traits<char16_t>::length(c.pages)));
        w32test::ClearMessageBoxes();
        HWND focused = nullptr;
        EXPECT_EQ(Open([&](HWND d) {
                      SetDlgItemTextW(d, 2804, c.pages); // pasted: the key filter does not see it
                      w32test::ClickItem(d, IDOK);
                      // Taken before Cancel, because closing the dialog moves the focus. The
                      // variable stays null when the focus is anywhere but in the page field.
                      focused = GetFocus() == GetDlgItem(d, 2804) ? GetFocus() : nullptr;
                      // The refused OK has not ended the dialog, so the script must; the IDCANCEL
                      // result then also proves that OK did not close it.
                      w32test::ClickItem(d, IDCANCEL);
                  }),
                  IDCANCEL);
        // Stops the test here when no box was shown, as the checks below read the last one.
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(LastBoxCaption(), u"#20167");
        EXPECT_EQ(LastBoxText(), c.text);
        EXPECT_NE(focused, nullptr) << "the focus stays in the page field";
        EXPECT_TRUE(Slot3(context).empty());
    }
}

TEST_F(CoverInsertion, AnEmptyFieldClosesAndThePageSwitchesInsertionOff) {
    SHORT pages[] = {4, 6};
    // The count comes before the slot: two pages into slot 3. GetPageSlot takes the slot first.
    SetPageSlot(&context->pagenumStr, 2, 3, pages);
    EXPECT_EQ(Open([&](HWND d) {
                  // Unlike a malformed list, an empty field is accepted: OK closes the dialog
                  // without storing pages, and the 4 and 6 set above are gone.
                  SetDlgItemTextW(d, 2804, u"");
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    EXPECT_TRUE(Slot3(context).empty());

    // What the Cover page then does for an empty slot.
    context->InsertCoverSheet_Check.current = 1;
    // The ids are the caption, the text and a second text. A second id of 0 adds nothing, so the
    // box reads #28598 alone; 28599 in the later call is joined on behind it.
    WarnAndDisableCoverInsert(nullptr, 20167, 28598, 0, 1, context);
    EXPECT_EQ(LastBoxCaption(), u"#20167");
    EXPECT_EQ(LastBoxText(), u"#28598");
    EXPECT_EQ(w32test::MessageBoxes().back().type, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(context->InsertCoverSheet_Check.current, 0);
    WarnAndDisableCoverInsert(nullptr, 20167, 28598, 28599, 0, context);
    EXPECT_EQ(LastBoxText(), u"#28598#28599");
}

TEST_F(CoverInsertion, RestoreDefaultsEmptiesThePagesAndResetsTheTray) {
    SHORT pages[] = {3};
    SetPageSlot(&context->pagenumStr, 1, 3, pages);
    // Moved off its default of 1, so that the reset has something to change.
    context->lpInsertPITray->current = 2;
    ResetCoverInsertPages(context);
    EXPECT_EQ(context->lpInsertPITray->current, 1);
    EXPECT_TRUE(Slot3(context).empty());
    // Passes by returning: a null context is tolerated and leaves nothing to reset.
    ResetCoverInsertPages(nullptr);
}

// ---------------------------------------------------------------------------
// List rename (2430).

class ListRename : public uitest::SheetDialogsTest {
  protected:
    void SetUp() override {
        SheetDialogsTest::SetUp();
        Use(context->lpInterSheetList, names);
        // Beta is the list being renamed. List numbers start at 1 and rows at 0, so list 2 is
        // items[1] below.
        context->InterSheetListData_nCurrent = 2;
        context->InterSheetListData_Mixplex = 0;
        context->InterSheetListData_PageListNum = 0;
    }
    INT_PTR Open(std::function<void(HWND)> script) {
        return Run(kListRenameDialog, RenameListDlgProc, std::move(script));
    }
    OwnedList names{{{1, u"Alpha"}, {2, u"Beta"}, {3, u"Gamma"}}, 2, 1};
};

// Only the names of other lists count as taken, so keeping Beta is allowed. The comparison minds
// case: Gamma is refused because list 3 has it, while gamma is stored.
TEST_F(ListRename, NamesAreCheckedAgainstTheOtherLists) {
    struct Case {
        const char16_t* name;
        const char16_t* refusal; // null: stored
    };
    const Case cases[] = {
        {u"Gamma", u"#28548"}, {u"", u"#28547"},      {u"Beta", nullptr},
        {u"gamma", nullptr},   {u"Delta 2", nullptr},
    };
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        std::u16string shown;
        const INT_PTR result = Open([&](HWND d) {
            shown = Text(d, 2433);
            SetDlgItemTextW(d, 2433, c.name);
            w32test::ClickItem(d, IDOK);
            // A refused name leaves the dialog open, so only these cases need Cancel to end it.
            if (c.refusal != nullptr) w32test::ClickItem(d, IDCANCEL);
        });
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(LastBoxText(), c.refusal);
            EXPECT_EQ(LastBoxCaption(), u"#28546");
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        // An accepted name has to land in three places that must agree: the stored list, the row
        // of the list selection, and the dialog state's current name.
        EXPECT_EQ(std::u16string(List(2).name), c.name);
        EXPECT_EQ(std::u16string(context->lpInterSheetList->items[1].name), c.name);
        EXPECT_EQ(std::u16string(InterSheetDialogState(context)->currentListName), c.name);
        EXPECT_EQ(shown, u"Beta") << "the current list's name at opening";
        context->lpInterSheetList->items[1].name[0] = 0;
        // Gives the row its old name back, because the next accepted case expects the dialog to
        // open on Beta. A size of 17 holds sixteen characters and the terminating null.
        lstrcpynW(context->lpInterSheetList->items[1].name, u"Beta", 17);
    }
}

TEST_F(ListRename, TheNameEditRefusesALeadingSpaceAndASeventeenthCharacter) {
    std::u16string typed;
    Open([&](HWND d) {
        EXPECT_EQ(Text(d, 2433), u"Beta");
        // Nineteen characters are typed over Beta. The leading space is dropped, the sixteen from
        // 0 to f fill the edit, and X and Y find no room.
        w32test::TypeText(GetDlgItem(d, 2433), u" 0123456789abcdefXY");
        typed = Text(d, 2433);
        w32test::ClickItem(d, IDCANCEL);
    });
    EXPECT_EQ(typed, u"0123456789abcdef");
}

TEST_F(ListRename, MixedModeWithEntriesAsksBeforeClearingThem) {
    // The same entry is put into the dialog's working entries and into stored list 2, since the
    // answer Yes has to clear both.
    Entries()[0].pageList[0] = u'4';
    context->InterSheetListData_PageListNum = 1;
    List(2).pageCount = 1;
    List(2).entries[0].pageList[0] = u'4';
    context->Front_Check.current = context->Back_Check.current = context->InsertCoverSheet_Check.current = 1;

    // No: the old mode comes back and the dialog stays open.
    w32test::PushMessageBoxAnswer(IDOK);
    // Answers are used in the order pushed: OK for the notice shown when mixed mode is ticked,
    // then No for the question asked on OK.
    w32test::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(Open([&](HWND d) {
                  SendMessageW(d, WM_COMMAND, 2434, 0);
                  // The tick changes the context straight away, which is why No has to set it back
                  // to 0 and not just refuse to store it.
                  EXPECT_EQ(context->Mixplex_Check.current, 1);
                  w32test::ClickItem(d, IDOK);
                  EXPECT_EQ(context->Mixplex_Check.current, 0);
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    ASSERT_EQ(w32test::MessageBoxes().size(), 2u);
    EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#28540#28541");
    EXPECT_EQ(w32test::MessageBoxes()[1].text, u"#28543#28544");
    EXPECT_EQ(w32test::MessageBoxes()[1].type, unsigned(MB_ICONINFORMATION | MB_YESNO));
    EXPECT_EQ(context->InterSheetListData_PageListNum, 1);

    // Yes: the entries go and the covers are switched off.
    w32test::PushMessageBoxAnswer(IDOK);
    w32test::PushMessageBoxAnswer(IDYES);
    EXPECT_EQ(Open([&](HWND d) {
                  SendMessageW(d, WM_COMMAND, 2434, 0);
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    // Both copies are emptied, count and first page list alike. Clearing only one would leave
    // entries to reappear from the other.
    EXPECT_EQ(context->InterSheetListData_PageListNum, 0);
    EXPECT_EQ(Entries()[0].pageList[0], 0);
    EXPECT_EQ(List(2).pageCount, 0);
    EXPECT_EQ(List(2).entries[0].pageList[0], 0);
    EXPECT_EQ(List(2).Mixplex, 1);
    EXPECT_EQ(context->InterSheetListData_Mixplex, 1);
    EXPECT_EQ(context->Front_Check.current, 0);
    EXPECT_EQ(context->Back_Check.current, 0);
    EXPECT_EQ(context->InsertCoverSheet_Check.current, 0);
}

// SetUp leaves the list without entries, so OK has nothing to ask about. Three clicks end with the
// mode on, and the two boxes are the notices of the first and third click.
TEST_F(ListRename, AListWithoutEntriesChangesItsModeWithoutTheQuestion) {
    EXPECT_EQ(Open([&](HWND d) {
                  SendMessageW(d, WM_COMMAND, 2434, 0); // on, with its notice
                  SendMessageW(d, WM_COMMAND, 2434, 0); // off, silently
                  SendMessageW(d, WM_COMMAND, 2434, 0); // on again
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    ASSERT_EQ(w32test::MessageBoxes().size(), 2u);
    EXPECT_EQ(w32test::MessageBoxes()[1].text, u"#28540#28541");
    EXPECT_EQ(List(2).Mixplex, 1);
}

TEST_F(ListRename, WithTheListsSwitchedOffOkStoresNothing) {
    const std::u16string stored = List(2).name;
    ScopedFeatureSwitch off(2, 0);
    EXPECT_EQ(Open([&](HWND d) {
                  SetDlgItemTextW(d, 2433, u"New");
                  w32test::ClickItem(d, IDOK);
                  // OK did not end the dialog while the switch is off, so Cancel has to, and the
                  // result is IDCANCEL.
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(std::u16string(List(2).name), stored);
    EXPECT_EQ(std::u16string(context->lpInterSheetList->items[1].name), u"Beta");
}

// ---------------------------------------------------------------------------
// Index paper (2720).

class IndexPaper : public uitest::SheetDialogsTest {
  protected:
    void SetUp() override {
        SheetDialogsTest::SetUp();
        Use(context->lpTabPaperSize, papers);
        Use(context->lpTabIndexNum, counts);
        Use(context->lpInterSheetList, names);
        context->InterSheetListData_nCurrent = 1;
        // The defaults 5, 5, 10 and 0 differ from the list's own 12, 13, 14 and -3 on purpose: a
        // field then shows whether it was loaded from the list or reset.
        SetRange(context->TabTopMargin, 5, 0, 20);
        SetRange(context->TabBottomMargin, 5, 0, 20);
        SetRange(context->TabIndexSpace, 10, 0, 80);
        SetRange(context->TabTextPosition, 0, -20, 20);
        *List(1).tabSetting = TAB_SETTING_DATA{1033, 5, 12, 13, 14, -3};
    }
    // Leaves current untouched; the dialog fills it from the list's settings.
    static void SetRange(RANGE_VALUE& range, SHORT defaultValue, SHORT minimum, SHORT maximum) {
        range.defaultValue = defaultValue;
        range.minimum = minimum;
        range.maximum = maximum;
    }
    INT_PTR Open(std::function<void(HWND)> script) {
        return Run(kIndexPaperDialog, IndexPaperDlgProc, std::move(script));
    }
    // Top margin, bottom margin, interval and text position, in the order in which
    // TAB_SETTING_DATA holds them.
    std::vector<std::u16string> Fields(HWND d) {
        return {Text(d, 2729), Text(d, 2732), Text(d, 2735), Text(d, 2738)};
    }
    OwnedList papers{{{1033, u"A4 ﾀﾌﾞ紙"}, {1025, u"LT ﾀﾌﾞ紙"}}, 1033, 1033};
    OwnedList counts{{{1, u"1"}, {2, u"2"}, {3, u"3"}, {4, u"4"}, {5, u"5"}, {6, u"6"}}, 5, 5};
    OwnedList names{{{1, u"List one"}}, 1, 1};
};

// The interval's upper bound is worked out from the largest margins allowed, 20 and 20, not from
// the list's 12 and 13. Five tabs have four intervals, and 257 / 4 drops its fraction to give 64,
// below the range's own 80.
TEST_F(IndexPaper, OpensOnTheListsValuesAndNarrowsTheIntervalToTheSheet) {
    EXPECT_EQ(Open([&](HWND d) {
                  EXPECT_EQ(Fields(d), (std::vector<std::u16string>{u"12", u"13", u"14", u"-3"}));
                  EXPECT_EQ(Text(d, 2721), u"#20158List one");
                  EXPECT_EQ(Text(d, 2744), u"#20162[0|20]");
                  // 297 mm, 20 + 20 mm and five tabs: (297 - 40) / 4.
                  EXPECT_EQ(Text(d, 2746), u"#20162[0|64]");
                  EXPECT_EQ(Text(d, 2747), u"#20162[-20|20]");
                  // Typing beyond a bound shows the bound at once.
                  w32test::TypeText(GetDlgItem(d, 2735), u"70");
                  // 70 would fit the range's maximum of 80, so getting 64 shows that the narrowed
                  // bound is the one applied.
                  EXPECT_EQ(Text(d, 2735), u"64");
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(List(1).tabSetting->spacing, 64);
    EXPECT_EQ(List(1).tabSetting->topMargin, 12);
    EXPECT_EQ(List(1).tabSetting->textPosition, -3);
}

// Two margins of up to 150 mm take 300 of the sheet's 297 mm. The bound would be negative, so it
// stops at the minimum of 0 and any typed interval becomes 0.
TEST_F(IndexPaper, GapsThatFillTheSheetLeaveTheSmallestInterval) {
    SetRange(context->TabTopMargin, 5, 0, 150);
    SetRange(context->TabBottomMargin, 5, 0, 150);
    Open([&](HWND d) {
        EXPECT_EQ(Text(d, 2746), u"#20162[0|0]");
        w32test::TypeText(GetDlgItem(d, 2735), u"9");
        EXPECT_EQ(Text(d, 2735), u"0");
        w32test::ClickItem(d, IDCANCEL);
    });
}

TEST_F(IndexPaper, ChangingTheSheetResetsTheMillimetresAndCancelReloadsTheList) {
    EXPECT_EQ(Open([&](HWND d) {
                  w32test::SelectItem(GetDlgItem(d, 2726), 1); // two tabs
                  EXPECT_EQ(context->lpTabIndexNum->current, 2);
                  EXPECT_EQ(Fields(d), (std::vector<std::u16string>{u"5", u"5", u"10", u"0"}));
                  // Two tabs have a single interval, and 297 - 40 leaves 257 mm, so here the
                  // range's own maximum of 80 is the limit.
                  EXPECT_EQ(Text(d, 2746), u"#20162[0|80]");
                  // Moves the field off its default, so that the change of paper below can be seen
                  // to reset it to 5.
                  w32test::TypeText(GetDlgItem(d, 2729), u"7");
                  w32test::SelectItem(GetDlgItem(d, 2724), 1); // letter tab paper
                  EXPECT_EQ(context->lpTabPaperSize->current, 1025);
                  EXPECT_EQ(Text(d, 2729), u"5");
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    // Both picks had already reached the context, so Cancel must load paper, tab count and
    // millimetres again from the list's settings.
    EXPECT_EQ(context->lpTabPaperSize->current, 1033);
    EXPECT_EQ(context->lpTabIndexNum->current, 5);
    EXPECT_EQ(context->TabTopMargin.current, 12);
    EXPECT_EQ(context->TabTextPosition.current, -3);
}

TEST_F(IndexPaper, MalformedNumbersWarnAndFallBackToTheirDefault) {
    EXPECT_EQ(Open([&](HWND d) {
                  // A minus sign alone becomes the default without a message.
                  SetDlgItemTextW(d, 2738, u"-");
                  // The check runs when the field loses the focus, so the field must have it
                  // before the focus moves on.
                  SetFocus(GetDlgItem(d, 2738));
                  w32test::MoveFocus(GetDlgItem(d, 2729));
                  EXPECT_EQ(Text(d, 2738), u"0");
                  EXPECT_TRUE(w32test::MessageBoxes().empty());
                  // An empty field is refused on OK.
                  SetDlgItemTextW(d, 2732, u"");
                  // This OK warns with the field's name and its bounds 0 and 20, puts in the
                  // default 5, moves the focus there and keeps the dialog open.
                  w32test::ClickItem(d, IDOK);
                  EXPECT_EQ(LastBoxCaption(), u"#21009");
                  EXPECT_EQ(LastBoxText(), u"#21014[#28572|0|20]");
                  EXPECT_EQ(Text(d, 2732), u"5");
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, 2732));
                  // The field now holds its default, so the second OK goes through and stores 5 in
                  // place of the list's 13.
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(List(1).tabSetting->bottomMargin, 5);
    EXPECT_EQ(List(1).tabSetting->textPosition, 0);
}

TEST_F(IndexPaper, KeysOtherThanDigitsAndALeadingMinusAreRefused) {
    Open([&](HWND d) {
        w32test::TypeText(GetDlgItem(d, 2738), u"1-5");
        EXPECT_EQ(Text(d, 2738), u"15") << "a minus sign only at the start";
        // A second zero is refused even behind the minus sign, so -00 stops at -0.
        w32test::TypeText(GetDlgItem(d, 2738), u"-00");
        EXPECT_EQ(Text(d, 2738), u"-0");
        // The top margin cannot go below 0, and its field takes no minus sign even at the start.
        // The letter is dropped too, and of the two zeros only the first stays.
        w32test::TypeText(GetDlgItem(d, 2729), u"-a00");
        EXPECT_EQ(Text(d, 2729), u"0");
        w32test::ClickItem(d, IDCANCEL);
    });
}

TEST_F(IndexPaper, WithoutTheListsTheDialogHasNothingToEdit) {
    // Kept so that it can be put back once the dialog has ended. The checks in between are EXPECT,
    // which lets the test run on to that line even when one fails.
    INTERSHEET_BLOCK* block = context->pBlockSet->interSheet;
    context->pBlockSet->interSheet = nullptr;
    EXPECT_EQ(Open([&](HWND d) {
                  w32test::SelectItem(GetDlgItem(d, 2726), 1);
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    context->pBlockSet->interSheet = block;
    // With the lists present the same pick sets the tab count to 2; without them it changes
    // nothing, and OK still closes.
    EXPECT_EQ(context->lpTabIndexNum->current, 5);
}

// ---------------------------------------------------------------------------
// Without memory for their block.

// Each dialog of the inserted-sheet lists and the cover insertion whose
// block cannot be allocated says so and ends as cancelled before it shows,
// never opening blank and never answering OK for a change it did not take.
class DialogsWithoutMemory : public uitest::SheetDialogsTest {};

TEST_F(DialogsWithoutMemory, TheDialogSaysSoAndEndsCancelled) {
    // The context goes to each dialog as its LPARAM. A dialog joins the check with a row of its
    // own: a name, its template and its procedure.
    uitest::ExpectEachEndsCancelledWithoutItsBlock(
        {
            {"cover insertion", kCoverInsertDialog, CoverInsertDlgProc, 0},
            {"list rename", kListRenameDialog, RenameListDlgProc, 0},
            {"index paper", kIndexPaperDialog, IndexPaperDlgProc, 0},
            {"insert sheet", kInsertSheetDialog, InsertSheetDlgProc, 0},
            {"tab text", kTabTextDetailDialog, TabTextDetailDlgProc, 0},
        },
        reinterpret_cast<LPARAM>(context));
}

} // namespace
