// The insert-sheet dialog, the tab-text details dialog and the tab and sheet
// previews: pages typed and checked against the other entries of the list,
// the option lists kept consistent, the tab-text rules, the heading text's
// font settings and the pictures read back pixel by pixel.
#include "ui/support/sheet_dialogs_fixture.h"

#include <algorithm>

#include "platform/reslib/reslib.h"
#include "settings/res_library.h"
#include "ui/constraints/feature_registry.h"
#include "ui/support/canvas.h"

namespace {

using uitest::Canvas;
using uitest::OwnedList;

// The mask keeps only the low 24 bits, the red, green and blue of a COLORREF, so a value with
// something in its top byte still compares equal to a pixel read back from a canvas.
COLORREF Picture(UINT id) {
    return reslib::BitmapColor(id) & 0xFFFFFF;
}

class InsertSheet : public uitest::SheetDialogsTest {
  protected:
    // The base class's SetUp comes first because everything after it works on its context. Each
    // test then starts from the same state: list 1 current and empty, tab text off, a new entry
    // being added.
    void SetUp() override {
        SheetDialogsTest::SetUp();
        Use(context->lpInterSheetListPRNType, types);
        Use(context->lpInterSheetListTray, trays);
        Use(context->lpInterSheetListBinding, bindings);
        Use(context->lpTabIndexNum, counts);
        Use(context->lpInterSheetList, names);
        Use(context->lpPrnTabIndexNo, tabPositions);
        context->InterSheetListData_nCurrent = 1;
        context->InterSheetListData_PageListNum = 0;
        context->PrnTabIndex.current = 0;
        context->Mixplex_Check.current = 1;
        context->Layout_Check2.current = 0;
        context->POD_Check.current = 0;
        // The graphics mode's list is not replaced by one of the fixture's own, so its value is
        // kept here and put back in TearDown.
        graphicsMode = context->lpGraphicsMode->current;
        context->lpGraphicsMode->current = 0;
        edit = InterSheetEdit(context);
        ASSERT_NE(edit, nullptr);
        *edit = INTERSHEET_EDIT{};
        // Mode 1 adds an entry. Mode 2, which some tests set, edits the entry at entryIndex, and
        // that entry's own pages then no longer count against the typed ones.
        edit->mode = 1;
    }
    void TearDown() override {
        context->lpGraphicsMode->current = graphicsMode;
        SheetDialogsTest::TearDown();
    }
    // Returns what the dialog ended with. The script has to close the dialog itself, so the
    // scripts here finish by pressing OK or Cancel.
    INT_PTR Open(std::function<void(HWND)> script) {
        return Run(kInsertSheetDialog, InsertSheetDlgProc, std::move(script));
    }
    // Appends at the index PageListNum holds and then raises it, so the first call after SetUp
    // fills entry 0 and leaves the number at 1. The record is cleared first, so fields other than
    // the type and the pages are zero.
    void AddEntry(SHORT type, const char16_t* pages) {
        INTERSHEET_ENTRY& entry = Entries()[context->InterSheetListData_PageListNum++];
        entry = INTERSHEET_ENTRY{};
        entry.type = type;
        // The length counts the terminating null, so at most 128 characters of pages are kept.
        lstrcpynW(entry.pageList, pages, 129);
    }
    // OK on the typed (or pasted) pages: the page text stored, or the text
    // of the warning.
    std::u16string Ok(const char16_t* pages, bool pasted = false) {
        // Boxes of an earlier call are dropped first, since an empty box list is what tells the
        // script below that OK was accepted.
        w32test::ClearMessageBoxes();
        const INT_PTR result = Open([&](HWND d) {
            // Setting the text whole goes past the filter on typed keys. That is how a text the
            // keys would not produce, such as "1,2" while tab text is on, still reaches the check
            // made at OK.
            if (pasted)
                SetDlgItemTextW(d, 2403, pages);
            else
                w32test::TypeText(GetDlgItem(d, 2403), pages);
            w32test::ClickItem(d, IDOK);
            // A refused OK leaves the dialog open with the focus back in the page field, so it
            // must be cancelled for Open to return. The result is then not IDOK, and the warning
            // is reported instead of the pages.
            if (!w32test::MessageBoxes().empty()) {
                EXPECT_EQ(GetFocus(), GetDlgItem(d, 2403));
                w32test::ClickItem(d, IDCANCEL);
            }
        });
        if (result == IDOK) return edit->pageText;
        EXPECT_EQ(LastBoxCaption(), u"#20157");
        return u"warning " + LastBoxText();
    }
    OwnedList types{{{0, u"なし"},
                     {1, u"後に挿入"},
                     {2, u"片面"},
                     {3, u"両面"},
                     {4, u"ｼﾞｮﾌﾞ両面"},
                     {5, u"章分け"},
                     {6, u"前に挿入"}},
                    1,
                    1};
    // The tray in use at the start is 1, not 4096, so a print type that puts the tray on automatic
    // makes a visible change.
    OwnedList trays{{{4096, u"自動"}, {1, u"ﾄﾚｲ1"}, {2, u"ﾄﾚｲ2"}, {4, u"手差し"}}, 1, 4096};
    OwnedList bindings{{{1, u"-"}, {2, u"長辺"}, {3, u"短辺"}}, 1, 1};
    // The current count is 3 and the last number is 5. The two differ so that a test can tell
    // which of them the tab positions follow.
    OwnedList counts{{{3, u"3"}, {5, u"5"}}, 3, 5};
    OwnedList names{{{1, u"List one"}}, 1, 1};
    OwnedList papers{{{1033, u"A4"}, {1025, u"LT"}}, 1033, 1033};
    // The names start empty because the dialog writes them when it opens. Six positions are more
    // than three tabs need, which leaves some to be excluded.
    OwnedList tabPositions{{{0, u""}, {1, u""}, {2, u""}, {3, u""}, {4, u""}, {5, u""}}, 0, 0};
    INTERSHEET_EDIT* edit = nullptr;
    SHORT graphicsMode = 0;
};

TEST_F(InsertSheet, PagesAreCheckedAgainstTheEntriesOfTheirClass) {
    // The stored text is sorted and runs are joined: 5, 3 and 4 become 3-5.
    EXPECT_EQ(Ok(u"5,3,4"), u"3-5");
    EXPECT_EQ(Ok(u"1,,2", true), u"warning #21003");
    EXPECT_EQ(Ok(u"", true), u"warning #28514[#21002]");

    AddEntry(2, u"4-6"); // simplex range
    AddEntry(6, u"9");   // a sheet before page 9
    struct Case {
        const char* what;
        WORD mode;
        SHORT type;
        const char16_t* pages;
        std::u16string result;
    };
    // Types 2 and 3 share a class, so a type 3 entry on "2,5" meets the 4-6 of entry 0, and the
    // warning ends with the page at fault, 5. Type 1 is in another class and may use page 5 again.
    // In the first case mode 2 edits entry 0 itself, so its own range does not count.
    const Case cases[] = {
        {"the edited entry's own pages", 2, 2, u"5", u"5"},
        {"a page of another entry of the class", 1, 3, u"2,5", u"warning #28502#285035"},
        {"the same page in another class", 1, 1, u"5", u"5"},
        {"a sheet before a page that has one", 1, 6, u"9", u"warning #28502#285039"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit->mode = c.mode;
        // Only mode 2 makes use of this index: in mode 1 entry 0 is checked like the others, as
        // the second case shows.
        edit->entryIndex = 0;
        context->lpInterSheetListPRNType->current = c.type;
        EXPECT_EQ(Ok(c.pages), c.result);
    }
}

TEST_F(InsertSheet, AClassHoldsAtMost999Pages) {
    // Types 4 and 2 count together. With 998 pages taken, one more makes 999 and passes, while
    // "999,1" makes 1000 and is refused. Page 1 is also a duplicate there, but the warning shown
    // is the one about the limit.
    AddEntry(4, u"1-998");
    context->lpInterSheetListPRNType->current = 2;
    EXPECT_EQ(Ok(u"999"), u"999");
    EXPECT_EQ(Ok(u"999,1", true), u"warning #21018[#21002|#28501]");
    context->lpInterSheetListPRNType->current = 1; // another class
    EXPECT_EQ(Ok(u"1-999", true), u"1-999");
}

// The rule is kept at two places: the field drops the comma and the dash as they are typed, so
// "1,2-3" leaves "123", and OK refuses a list that was pasted.
TEST_F(InsertSheet, WithTabTextAPageListHoldsOnePage) {
    context->PrnTabIndex.current = 1;
    std::u16string typed;
    Open([&](HWND d) {
        w32test::TypeText(GetDlgItem(d, 2403), u"1,2-3");
        typed = Text(d, 2403);
        w32test::ClickItem(d, IDCANCEL);
    });
    EXPECT_EQ(typed, u"123");
    EXPECT_EQ(Ok(u"1,2", true), u"warning #28515");
}

TEST_F(InsertSheet, PrintTypesSetTrayAndBinding) {
    // Starts as true so that the check after the dialog fails if the script never gets to read the
    // control's state.
    bool trayEnabled = true;
    Open([&](HWND d) {
        // SelectItem takes a position counted from 0. In the print type list positions and values
        // agree, so 5 is also the type's value.
        w32test::SelectItem(GetDlgItem(d, 2405), 5); // chapter start
        EXPECT_EQ(context->lpInterSheetListPRNType->current, 5);
        EXPECT_EQ(context->lpInterSheetListTray->current, 4096);
        trayEnabled = IsWindowEnabled(GetDlgItem(d, 2407)) != FALSE;
        w32test::SelectItem(GetDlgItem(d, 2405), 3); // duplex range
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 2407)));
        EXPECT_EQ(context->lpInterSheetListBinding->current, 2) << "no duplex printing";
        // With duplex printing on, the binding of a duplex range comes from the duplex setting,
        // here 3, instead of the fixed 2. The same type is selected again below because the
        // binding is worked out when a type is chosen.
        context->Layout_Check2.current = context->Duplex_Check.current = 1;
        context->lpDuplex->current = 3;
        w32test::SelectItem(GetDlgItem(d, 2405), 3);
        EXPECT_EQ(context->lpInterSheetListBinding->current, 3);
        w32test::SelectItem(GetDlgItem(d, 2405), 1);
        EXPECT_EQ(context->lpInterSheetListBinding->current, 1);
        w32test::SelectItem(GetDlgItem(d, 2407), 2);
        EXPECT_EQ(context->lpInterSheetListTray->current, 2);
        w32test::ClickItem(d, IDCANCEL);
    });
    EXPECT_FALSE(trayEnabled);
}

TEST_F(InsertSheet, TabPositionsFollowTheTabCount) {
    // Opening the dialog is enough to fill in the positions, and Cancel does not take the names
    // and states back.
    Open([&](HWND d) { w32test::ClickItem(d, IDCANCEL); });
    const OPTION_LIST* positions = context->lpPrnTabIndexNo;
    ASSERT_EQ(positions->count, 6);
    EXPECT_EQ(std::u16string(positions->items[0].name), u"#28531");
    EXPECT_EQ(std::u16string(positions->items[2].name), u"2/3");
    // Position 0 and the positions 1 to 3 of the three tabs can be chosen; 4 and 5 lie beyond the
    // count and are excluded.
    for (WORD i = 0; i < positions->count; ++i)
        EXPECT_EQ(positions->items[i].state, i <= 3 ? OPTION_STATE_SELECTABLE : OPTION_STATE_EXCLUDED) << i;
}

TEST_F(InsertSheet, SwitchingTabTextOnExplainsWhatForbidsIt) {
    Open([&](HWND d) {
        // Nothing stands in the way.
        EXPECT_EQ(ExplainTabTextBlockers(d, context), 0);
        // Each of these messages turns tab text over: the first switches it on, the next off, and
        // the last would switch it on again but is refused.
        SendMessageW(d, WM_COMMAND, 2411, 0);
        EXPECT_EQ(context->PrnTabIndex.current, 1);
        EXPECT_TRUE(w32test::MessageBoxes().empty());
        // Off again: the list's own mixed mode comes back, and with nothing
        // excluded nothing else changes.
        context->InterSheetListData_Mixplex = 1;
        // The check is set to differ from the mode stored with the list, so that the 1 found
        // afterwards can only have come from the list.
        context->Mixplex_Check.current = 0;
        SendMessageW(d, WM_COMMAND, 2411, 0);
        EXPECT_EQ(context->PrnTabIndex.current, 0);
        EXPECT_EQ(context->Mixplex_Check.current, 1);
        EXPECT_EQ(context->lpInterSheetListTray->current, 1);
        EXPECT_TRUE(w32test::MessageBoxes().empty());

        // A duplex range and the graphics mode forbid it, and so does a list
        // in the page field.
        context->lpInterSheetListPRNType->current = 3;
        context->lpGraphicsMode->current = 1;
        SetDlgItemTextW(d, 2403, u"2,3");
        SendMessageW(d, WM_COMMAND, 2411, 0);
        EXPECT_EQ(context->PrnTabIndex.current, 0);
        ASSERT_FALSE(w32test::MessageBoxes().empty());
        const std::u16string text = LastBoxText();
        EXPECT_EQ(text.rfind(u"#28532", 0), 0u) << "the reasons' heading first";
        EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 2) << "two reasons";
        // The text ends in two resource texts of six characters each, hence 12. The last, 28515,
        // is also what OK answers to several pages while tab text is on.
        EXPECT_EQ(text.substr(text.size() - 12), u"#28533#28515");
        EXPECT_EQ(w32test::MessageBoxes().back().type, unsigned(MB_ICONINFORMATION));
        w32test::ClickItem(d, IDCANCEL);
    });
}

// A change line of the notice: the setting's and the value's names.
std::u16string ChangeLine(WORD control, SHORT value) {
    const std::u16string format = GetResString(22310);
    std::u16string line = format.substr(0, format.find(u'[')) + u"[";
    LPCWSTR name = GetFeatureName(control);
    LPCWSTR valueName = GetValueName(control, value);
    return line + (name ? name : u"") + u"|" + (valueName ? valueName : u"") + u"]";
}

TEST_F(InsertSheet, TheNoticeButtonTellsOnceWhatTheOpenerReplaced) {
    // These three values are the ones the notice must name, so they return as the second numbers
    // of the expected lines.
    context->lpInterSheetListTray->current = 2;
    context->lpInterSheetListBinding->current = 3;
    context->PrnTabIndex.current = 1;
    struct Case {
        const char* what;
        WORD mode;
        LONG type, tray, binding, tab; // the forced-change flags
        SHORT printType;
        bool shown;
        std::vector<std::pair<WORD, SHORT>> lines;
    };
    // The notice belongs to mode 2 only. A replaced binding is listed only for a duplex range,
    // type 3. With another type the line is left out, but the flag still brings up the notice, so
    // the third case expects the heading alone.
    const Case cases[] = {
        {"nothing replaced", 2, 0, 0, 0, 0, 2, false, {}},
        {"an entry being added", 1, 1, 1, 0, 0, 2, false, {}},
        {"binding outside a duplex range", 2, 0, 0, 1, 0, 2, true, {}},
        {"all four, in their order", 2, 1, 1, 1, 1, 3, true, {{2405, 3}, {2407, 2}, {2409, 3}, {2411, 1}}},
        {"all four but binding outside duplex", 2, 1, 1, 1, 1, 2, true, {{2405, 2}, {2407, 2}, {2411, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *edit = INTERSHEET_EDIT{};
        edit->mode = c.mode;
        edit->printTypeForced = c.type;
        edit->trayForced = c.tray;
        edit->bindingForced = c.binding;
        edit->tabTextForced = c.tab;
        context->lpInterSheetListPRNType->current = c.printType;
        w32test::ClearMessageBoxes();
        std::u16string expected = u"#22226";
        Open([&](HWND d) {
            for (const auto& [control, value] : c.lines)
                expected += ChangeLine(control, value);
            // The notice's button is drawn twice: one notice at most.
            DRAWITEMSTRUCT item{};
            // Only the type, the id and the window are filled in and the DC stays null: the
            // message is sent for the notice it sets off, not for a picture.
            item.CtlType = ODT_BUTTON;
            item.CtlID = 2429;
            item.hwndItem = GetDlgItem(d, 2429);
            SendMessageW(d, WM_DRAWITEM, 2429, reinterpret_cast<LPARAM>(&item));
            SendMessageW(d, WM_DRAWITEM, 2429, reinterpret_cast<LPARAM>(&item));
            w32test::ClickItem(d, IDCANCEL);
        });
        if (!c.shown) {
            EXPECT_TRUE(w32test::MessageBoxes().empty());
            continue;
        }
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(LastBoxCaption(), u"#20157");
        EXPECT_EQ(LastBoxText(), expected);
        EXPECT_EQ(w32test::MessageBoxes().back().type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    }
}

TEST_F(InsertSheet, OkKeepsTheHeadingAndCancelDropsTheWorkingCopy) {
    edit->mode = 2;
    lstrcpynW(edit->pageText, u"7", 129);
    lstrcpynW(edit->headingText, u"Chapter", 65);
    std::u16string pages;
    EXPECT_EQ(Open([&](HWND d) {
                  pages = Text(d, 2403);
                  // Opening copies the heading into the working text, which the dialog uses while
                  // it is open. Cancel empties that copy and leaves headingText as it was.
                  EXPECT_EQ(std::u16string(edit->workingHeadingText), u"Chapter");
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(pages, u"7");
    EXPECT_EQ(edit->workingHeadingText[0], 0);
    EXPECT_EQ(std::u16string(edit->headingText), u"Chapter");
}

TEST_F(InsertSheet, TheHelpButtonOpensTheDialogsTopic) {
    w32test::ClearHelpCalls();
    Open([&](HWND d) {
        w32test::ClickItem(d, 2419);
        w32test::ClickItem(d, IDCANCEL);
    });
    const auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The topic may be asked for through HTML Help or through WinHelp. The command's name differs,
    // but both carry the topic's number in the data.
    EXPECT_EQ(calls[0].command, UINT(calls[0].html ? HH_HELP_CONTEXT : HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 3108u);
}

// ---------------------------------------------------------------------------
// The previews.

TEST_F(InsertSheet, TheSheetPreviewShowsThePrintTypeUnlessTabTextIsOn) {
    struct Case {
        SHORT type;
        SHORT orientation;
        UINT picture;
    };
    // Both the type and the orientation choose the picture: type 1 gives 15892 upright and 15895
    // in landscape.
    const Case cases[] = {{1, 1, 15892}, {1, 2, 15895}, {6, 1, 15891},
                          {5, 2, 15907}, {0, 1, 15890}, {2, 1, 15898}};
    // The orientation's list is the context's own here, so the value is kept and put back after
    // the loop.
    const SHORT orientation = context->lpOrientation->current;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        context->lpInterSheetListPRNType->current = c.type;
        context->lpOrientation->current = c.orientation;
        Canvas canvas(120, 100);
        DrawSheetPreview(nullptr, &canvas.item, context);
        const bool landscape = c.orientation == 2;
        // The point read lies elsewhere for landscape, since the picture has another shape and
        // place on the same 120 x 100 canvas.
        EXPECT_EQ(canvas.At(landscape ? 20 : 35, landscape ? 10 : 20), Picture(c.picture));
    }
    context->lpOrientation->current = orientation;
    // Drawing also records the preview's rectangle in the dialog's state, here the canvas width,
    // and it does so without a dialog window.
    EXPECT_EQ(InterSheetDialogState(context)->sheetPreview.right, 120);

    context->PrnTabIndex.current = 1;
    Canvas canvas(120, 100);
    DrawSheetPreview(nullptr, &canvas.item, context);
    EXPECT_EQ(canvas.At(35, 20), RGB(255, 255, 255)) << "nothing drawn";
}

TEST_F(InsertSheet, TheTabPreviewDrawsTheTabAndThePrintTypeMark) {
    Use(context->lpTabPaperSize, papers);
    context->TabTopMargin.current = context->TabBottomMargin.current = 20;
    context->TabIndexSpace.current = 10;
    context->TabTextPosition.current = 0;
    context->TabTextFontSize = RANGE_VALUE{12, 12, 12, 1, 6, 72};
    lstrcpynW(context->TabTextFontName, u"ＭＳ Ｐゴシック", 32);
    Open([&](HWND d) {
        HWND control = GetDlgItem(d, 2418);
        RECT client{};
        GetClientRect(control, &client);
        {
            // While tab text is off the preview shows just the button face colour, read at its
            // middle.
            Canvas off(client.right, client.bottom, control);
            DrawTabPreview(d, &off.item, context, 2418);
            EXPECT_EQ(off.At(client.right / 2, client.bottom / 2), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
        }
        context->PrnTabIndex.current = 1;
        context->lpInterSheetListPRNType->current = 1;
        Canvas on(client.right, client.bottom, control);
        DrawTabPreview(d, &on.item, context, 2418);
        EXPECT_EQ(on.At(8 + 5, 24 + 5), Picture(15910)) << "the mark of a sheet after the pages";
        // The tab body left of the tab rectangle's edge shows the tab
        // pattern (a 32 x 32 picture in a black frame), tiled from the
        // DC's origin: down the body's column, every pixel that is neither
        // the yellow outline nor the white cover is the pattern's pixel.
        const int centreX = client.right / 2 + 28, centreY = client.bottom / 2 + 5;
        // Walks left from just beside the centre to the first pixel in the pattern's colour; -1
        // means that none was found.
        int column = -1;
        for (int x = centreX - 1; x > 0 && column < 0; --x)
            if (on.At(x, centreY) == Picture(15912)) column = x;
        ASSERT_GT(column, 0) << "the tab body holds the pattern";
        // Works out a pixel from its place alone, as tiles start at (0, 0). At x = 64 the
        // remainder by 32 is 0, so the pixel is frame and black; at (40, 40) both remainders are
        // 8, so it has the pattern's colour.
        auto patternAt = [](int x, int y) {
            const bool frame = x % 32 == 0 || x % 32 == 31 || y % 32 == 0 || y % 32 == 31;
            return frame ? RGB(0, 0, 0) : Picture(15912);
        };
        // The body's run of the column around the centre, up to its
        // outline (or the white cover) above and below.
        auto inBody = [&](int y) {
            const COLORREF c = on.At(column, y);
            return c != RGB(255, 255, 0) && c != RGB(255, 255, 255) && c != RGB(128, 128, 128);
        };
        int top = centreY, bottom = centreY;
        // Both walks stop at the canvas edge as well, so a body without an outline cannot lead
        // them outside it.
        while (top > 0 && inBody(top - 1))
            --top;
        while (bottom + 1 < client.bottom && inBody(bottom + 1))
            ++bottom;
        int patterned = 0, frameRows = 0;
        for (int y = top; y <= bottom; ++y) {
            const COLORREF c = on.At(column, y);
            EXPECT_EQ(c, patternAt(column, y)) << "at " << column << ", " << y;
            ++patterned;
            if (c == RGB(0, 0, 0)) ++frameRows;
        }
        // More than 32 rows in a run must include a row where one tile ends and the next begins.
        // The column was found by the pattern's colour, so black pixels in it come from those rows
        // and not from a frame's side.
        EXPECT_GT(patterned, 32) << "the body spans more than one tile";
        EXPECT_GT(frameRows, 0) << "the tiles' frames cross the body";
        EXPECT_EQ(on.At(client.right - 3, centreY), RGB(255, 255, 255)) << "white right of the tab";
        w32test::ClickItem(d, IDCANCEL);
    });
}

TEST_F(InsertSheet, TheIndexPaperPreviewNamesItsTabs) {
    struct Case {
        SHORT count;
        UINT picture;
    };
    // The picture does not simply step with the count: 2 and 4 tabs are two pictures apart, but 7
    // tabs take the one right after that of 4.
    for (const Case& c : {Case{2, 15880}, Case{4, 15882}, Case{7, 15883}}) {
        OwnedList count{{{c.count, u"n"}}, c.count, c.count};
        // The list made for this pass is gone at the end of it, so the context's pointer is
        // swapped by hand and put back before then. Otherwise it would point to a destroyed list.
        OPTION_LIST* saved = context->lpTabIndexNum;
        context->lpTabIndexNum = count.get();
        Canvas canvas(200, 200);
        DrawIndexPaperPreview(nullptr, &canvas.item, context);
        context->lpTabIndexNum = saved;
        EXPECT_EQ(canvas.At(6, 6), Picture(c.picture)) << c.count;
        EXPECT_EQ(InterSheetDialogState(context)->indexPaperPreview.bottom, 200);
    }
}

// ---------------------------------------------------------------------------
// Tab-text details (2450).

class TabTextDetails : public uitest::SheetDialogsTest {
  protected:
    void SetUp() override {
        SheetDialogsTest::SetUp();
        Use(context->lpTabTextOrient, directions);
        Use(context->lpTabTextAlign, positions);
        Use(context->lpTabTextFontStyle, styles);
        // The last two numbers are the limits, 6 and 72, that the size field is held to.
        context->TabTextFontSize = RANGE_VALUE{12, 12, 12, 1, 6, 72};
        lstrcpynW(context->TabTextFontName, u"ＭＳ 明朝", 32);
    }
    INT_PTR Open(std::function<void(HWND)> script) {
        return Run(kTabTextDetailDialog, TabTextDetailDlgProc, std::move(script));
    }
    OwnedList directions{{{1, u"横"}, {2, u"縦"}, {3, u"縦(回転)"}}, 2, 2};
    OwnedList positions{{{1, u"上"}, {2, u"中央"}, {3, u"下"}}, 2, 2};
    OwnedList styles{{{1, u"標準"}, {2, u"太字"}, {3, u"斜体"}, {4, u"太字 斜体"}}, 1, 1};
};

TEST_F(TabTextDetails, SizesAboveTheMaximumAreCutAtOnceAndBelowTheMinimumOnLeaving) {
    EXPECT_EQ(Open([&](HWND d) {
                  EXPECT_EQ(Text(d, 2462), u"12");
                  // Too large a size is cut while it is typed, in the field and in the context
                  // alike, and without a message.
                  w32test::TypeText(GetDlgItem(d, 2462), u"99");
                  EXPECT_EQ(Text(d, 2462), u"72");
                  EXPECT_EQ(context->TabTextFontSize.current, 72);
                  // Too small a size has to be let through for now, since 3 may be the first digit
                  // of 36. Leaving the field brings the warning, sets 6 and takes the focus back.
                  w32test::TypeText(GetDlgItem(d, 2462), u"3");
                  EXPECT_EQ(context->TabTextFontSize.current, 3) << "kept until the field is left";
                  EXPECT_TRUE(w32test::MessageBoxes().empty());
                  w32test::MoveFocus(GetDlgItem(d, 2458));
                  EXPECT_EQ(LastBoxCaption(), u"#28550");
                  EXPECT_EQ(LastBoxText(), u"#21014[#28504|6|72]");
                  EXPECT_EQ(Text(d, 2462), u"6");
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, 2462));
                  w32test::TypeText(GetDlgItem(d, 2462), u"00");
                  EXPECT_EQ(Text(d, 2462), u"0") << "no second leading zero";
                  // This OK finds 0 in the field, so it warns, puts in the minimum and keeps the
                  // dialog open. Only the second OK closes it.
                  w32test::ClickItem(d, IDOK);
                  EXPECT_EQ(Text(d, 2462), u"6");
                  w32test::ClickItem(d, IDOK);
              }),
              IDOK);
    EXPECT_EQ(context->TabTextFontSize.current, 6);
    // One warning came from leaving the field and one from the refused OK; cutting 99 to 72 added
    // none.
    EXPECT_EQ(w32test::MessageBoxes().size(), 2u);
}

TEST_F(TabTextDetails, AFaceThatIsNotInstalledGivesWayToTheDefaultFace) {
    lstrcpynW(context->TabTextFontName, u"No Such Face", 32);
    std::u16string shown;
    Open([&](HWND d) {
        HWND combo = GetDlgItem(d, 2458);
        WCHAR text[64] = {};
        // Reads the entry that is selected in the list, so the test sees the face the dialog fell
        // back to and not the name it was given.
        SendMessageW(combo, CB_GETLBTEXT, SendMessageW(combo, CB_GETCURSEL, 0, 0),
                     reinterpret_cast<LPARAM>(text));
        shown = text;
        w32test::ClickItem(d, IDOK);
    });
    EXPECT_EQ(shown, u"ＭＳ Ｐゴシック");
    EXPECT_EQ(std::u16string(context->TabTextFontName), u"ＭＳ Ｐゴシック");
}

TEST_F(TabTextDetails, CancelPutsBackAllFiveValuesAndDefaultsResetThem) {
    EXPECT_EQ(Open([&](HWND d) {
                  // Positions count from 0 and the values of these lists from 1, so choosing 0, 2
                  // and 3 gives 1, 3 and 4 below. Each choice reaches the context at once, which
                  // is why Cancel has to put the old values back.
                  w32test::SelectItem(GetDlgItem(d, 2453), 0);
                  w32test::SelectItem(GetDlgItem(d, 2455), 2);
                  w32test::SelectItem(GetDlgItem(d, 2460), 3);
                  w32test::SelectItem(GetDlgItem(d, 2458), 0);
                  w32test::TypeText(GetDlgItem(d, 2462), u"20");
                  EXPECT_EQ(context->lpTabTextOrient->current, 1);
                  EXPECT_EQ(context->lpTabTextAlign->current, 3);
                  EXPECT_EQ(context->lpTabTextFontStyle->current, 4);
                  EXPECT_EQ(context->TabTextFontSize.current, 20);
                  EXPECT_EQ(context->wSubDialogId, kInsertSheetDialog);
                  w32test::ClickItem(d, IDCANCEL);
              }),
              IDCANCEL);
    EXPECT_EQ(context->lpTabTextOrient->current, 2);
    EXPECT_EQ(context->lpTabTextAlign->current, 2);
    EXPECT_EQ(context->lpTabTextFontStyle->current, 1);
    EXPECT_EQ(context->TabTextFontSize.current, 12);
    EXPECT_EQ(std::u16string(context->TabTextFontName), u"ＭＳ 明朝");

    context->lpTabTextOrient->current = 3;
    context->TabTextFontSize.current = 30;
    Open([&](HWND d) {
        // The defaults button sets the default face, not the one the context held when the dialog
        // opened, and OK then keeps what it set.
        w32test::ClickItem(d, 2464);
        EXPECT_EQ(Text(d, 2462), u"12");
        w32test::ClickItem(d, IDOK);
    });
    EXPECT_EQ(context->lpTabTextOrient->current, 2);
    EXPECT_EQ(std::u16string(context->TabTextFontName), u"ＭＳ Ｐゴシック");
}

} // namespace
