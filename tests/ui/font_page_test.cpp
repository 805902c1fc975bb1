// The Font page in a document sheet, used as a person would: the TrueType
// families of the machine with their printer fonts from the stored table, the
// use-printer-fonts switch, choosing a printer font for a family, restore
// defaults, apply (and cancel) of the table, raster graphics greying the page
// out, a user without edit permission, and help.
#include "ui/support/sheet_of_pages.h"

#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/pages/pages.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace uitest {
namespace {

// These are positions in the page list that Run passes to the sheet, so they have to follow its
// order.
constexpr int kFontIndex = 0;
constexpr int kVersionIndex = 1;

using Pair = std::pair<std::u16string, std::u16string>;

// The machine's TrueType families that are not vertical, as the list box
// sorts them.
const std::vector<std::u16string> kFamilies = {
    u"Arial",     u"Courier New",     u"Times New Roman", u"ＭＳ ゴシック",
    u"ＭＳ 明朝", u"ＭＳ Ｐゴシック", u"ＭＳ Ｐ明朝",
};

// Reads up to the terminator, so the field must contain one.
std::u16string Field(const WCHAR* text) {
    return std::u16string(text, std::char_traits<char16_t>::length(text));
}

// The page is opened in a real sheet together with a second page. Each test prepares the stored
// table and the context, drives the page by control id in a script, and compares the stored table
// before and after the sheet closes.
class FontPage : public SheetOfPagesTest {
  protected:
    void SetUp() override {
        SheetOfPagesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the context is used.
        if (HasFatalFailure()) return;
        fontSub = context->pBlockSet->fontSub;
        ASSERT_NE(fontSub, nullptr);
        ASSERT_NE(fontSub->pairs, nullptr);
        // The page shows this text for a family without a printer font, so the expected rows are
        // built from the same resource.
        noSubstitution = GetResString(31000);
        // Mode 1 greys the page out, as the raster test shows, so the other tests start from 2.
        context->lpGraphicsMode->current = 2;
    }
    // The whole table is cleared first, which also supplies the terminators: the copies take the
    // characters alone, two bytes for each. The caller has to keep the names shorter than their
    // fields and the pairs within kFontPairCapacity. An empty list leaves a table with count 0.
    void Store(const std::vector<Pair>& pairs) {
        std::memset(fontSub->pairs, 0, sizeof(FONT_PAIR) * kFontPairCapacity);
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::memcpy(fontSub->pairs[i].trueTypeFace, pairs[i].first.c_str(), pairs[i].first.size() * 2);
            std::memcpy(fontSub->pairs[i].deviceFace, pairs[i].second.c_str(), pairs[i].second.size() * 2);
        }
        fontSub->FontSubTblNum = WORD(pairs.size());
    }
    // The count decides how far the table is read, so anything left behind it does not show up
    // here; the apply test looks at the slot after the last pair separately.
    std::vector<Pair> Stored() const {
        std::vector<Pair> pairs;
        for (WORD i = 0; i < fontSub->FontSubTblNum; ++i)
            pairs.emplace_back(Field(fontSub->pairs[i].trueTypeFace), Field(fontSub->pairs[i].deviceFace));
        return pairs;
    }
    static std::vector<std::u16string> Rows(HWND page) {
        HWND list = GetDlgItem(page, 705);
        std::vector<std::u16string> rows;
        for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
            WCHAR text[80] = {};
            SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    // A list row is one string, with a tab between the family and its printer font.
    static std::u16string Row(const std::u16string& face, const std::u16string& printer) {
        return face + u"\t" + printer;
    }
    // 705 is a list box and the other ids passed here are combos, and the two kinds use different
    // messages for the selected row.
    static LRESULT Selected(HWND page, int id) {
        return SendDlgItemMessageW(page, id, id == 705 ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    }
    static std::u16string Text(HWND page, int id) {
        WCHAR text[80] = {};
        GetDlgItemTextW(page, id, text, 80);
        return text;
    }
    // The Version page gives the tests somewhere to go, so that they can leave the Font page and
    // activate it again. The result is the one the sheet returns when it closes.
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> script) {
        return RunSheet({{kFontPageTemplate, FontPageProc}, {kVersionPageTemplate, VersionPageProc}},
                        kFontIndex,
                        [&](HWND sheet) { script(sheet, w32test::SheetPage(sheet, kFontIndex)); });
    }

    // Points to the context's own block, so a test sees at once what the page writes there.
    FONTSUB_BLOCK* fontSub = nullptr;
    std::u16string noSubstitution;
};

TEST_F(FontPage, ListsEveryTrueTypeFamilyWithItsStoredPrinterFont) {
    // Wingdings is not among the machine's families, so its stored pair must not produce a row.
    Store({{u"Arial", u"Helvetica"}, {u"ＭＳ 明朝", u"HG明朝L"}, {u"Wingdings", u"Wingdings"}});
    // A stored index other than 0 shows that opening the page selects the first row and overwrites
    // the index.
    fontSub->Index = 4;
    Run([&](HWND sheet, HWND page) {
        std::vector<std::u16string> expected;
        for (const std::u16string& family : kFamilies) {
            std::u16string printer = noSubstitution;
            if (family == u"Arial") printer = u"Helvetica";
            if (family == u"ＭＳ 明朝") printer = u"HG明朝L";
            expected.push_back(Row(family, printer));
        }
        EXPECT_EQ(Rows(page), expected)
            << "no vertical (@) family, no raster font, no pair of a missing family";
        // The first row is shown and its index kept.
        EXPECT_EQ(Selected(page, 705), 0);
        EXPECT_EQ(fontSub->Index, 0);
        EXPECT_EQ(Text(page, 710), u"Arial");
        // Row 0 of the combo is the no-substitution row, so a combo index equals the number of the
        // built-in pair.
        EXPECT_EQ(Selected(page, 709), 16) << "Helvetica, built-in pair 16";
        // The combo: the no-substitution row, then each built-in printer font.
        HWND combo = GetDlgItem(page, 709);
        // One row for no substitution and 32 printer fonts.
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 33);
        WCHAR text[40] = {};
        SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::u16string(text), noSubstitution);
        SendMessageW(combo, CB_GETLBTEXT, 13, reinterpret_cast<LPARAM>(text));
        EXPECT_EQ(std::u16string(text), u"Courier");

        // Picking a family shows its pair.
        w32test::SelectItem(GetDlgItem(page, 705), 4);
        EXPECT_EQ(Text(page, 710), u"ＭＳ 明朝");
        EXPECT_EQ(Selected(page, 709), 2);
        EXPECT_EQ(fontSub->Index, 4);
        // Picking a family is enough to mark the sheet as changed, even though no printer font was
        // chosen.
        EXPECT_TRUE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(FontPage, ChoosingAPrinterFontRewritesTheRowAndApplyStoresTheRealSubstitutes) {
    Store({{u"Arial", u"Helvetica"}, {u"ＭＳ 明朝", u"HG明朝L"}});
    const INT_PTR result = Run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, 705);
        HWND combo = GetDlgItem(page, 709);
        w32test::SelectItem(list, 1); // Courier New, no substitute yet
        EXPECT_EQ(Selected(page, 709), 0);
        w32test::SelectItem(combo, 13); // "Courier"
        // The row's text is replaced, yet the row stays selected and the index is kept, so a
        // further choice would still apply to Courier New.
        EXPECT_EQ(Rows(page)[1], Row(u"Courier New", u"Courier"));
        EXPECT_EQ(Selected(page, 705), 1);
        EXPECT_EQ(fontSub->Index, 1);
        // Arial takes the same printer font: two pairs with one printer font.
        w32test::SelectItem(list, 0);
        w32test::SelectItem(combo, 13);
        // And the Mincho row loses its substitute.
        w32test::SelectItem(list, 4);
        w32test::SelectItem(combo, 0);
        EXPECT_EQ(Rows(page)[4], Row(u"ＭＳ 明朝", noSubstitution));
        EXPECT_EQ(Stored().size(), 2u) << "the table changes only at the apply";
        EXPECT_TRUE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    // OK makes the sheet return 1.
    EXPECT_EQ(result, 1);
    // Of the seven rows, just the two with a printer font are stored, in list order. Courier New
    // had no pair before, and the Mincho pair is gone because its row went back to no
    // substitution.
    EXPECT_EQ(Stored(), (std::vector<Pair>{{u"Arial", u"Courier"}, {u"Courier New", u"Courier"}}));
    EXPECT_EQ(fontSub->pairs[2].trueTypeFace[0], 0) << "the rest of the table is cleared";
    // The base class collects the results that the pages report; here there is a single one, for
    // the last page.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].page, kLastPageResult);
    EXPECT_EQ(results[0].result, CPSUI_OK);
}

TEST_F(FontPage, CancelKeepsTheStoredTable) {
    Store({{u"Arial", u"Helvetica"}});
    Run([&](HWND sheet, HWND page) {
        w32test::SelectItem(GetDlgItem(page, 705), 2);
        w32test::SelectItem(GetDlgItem(page, 709), 29);
        // Restore defaults is pressed after the choice, so the cancel has to discard both kinds of
        // edit.
        w32test::ClickItem(page, 711);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(Stored(), (std::vector<Pair>{{u"Arial", u"Helvetica"}}));
    // A cancelled sheet reports no result at all.
    EXPECT_TRUE(results.empty());
}

TEST_F(FontPage, TheSwitchStartsFromItsAppliedValueAndRulesTheTable) {
    // The two values differ on purpose: opening the page copies the committed value over the
    // current one, so the box starts checked and current becomes 1.
    context->FontUseFlg.committed = 1;
    context->FontUseFlg.current = 0; // as a resolution may have left it
    fontSub->Index = 0;
    Run([&](HWND sheet, HWND page) {
        EXPECT_TRUE(Checked(page, 701));
        EXPECT_EQ(context->FontUseFlg.current, 1);
        for (int id : {702, 703, 704, 705, 706, 707, 708, 709, 710})
            EXPECT_TRUE(Enabled(page, id)) << id;
        // Taken while the table is enabled, to compare with the rows after the switch goes off.
        const std::vector<std::u16string> rows = Rows(page);

        w32test::ClickItem(page, 701);
        EXPECT_EQ(context->FontUseFlg.current, 0);
        for (int id : {702, 703, 704, 705, 706, 707, 708, 709, 710})
            EXPECT_FALSE(Enabled(page, id)) << id;
        // Switching off clears the selection in the list but not the stored index, which is how
        // row 0 can be selected again when the switch comes back on.
        EXPECT_EQ(Selected(page, 705), LB_ERR);
        EXPECT_EQ(Rows(page), rows) << "the rows stay";
        EXPECT_TRUE(SheetChanged(sheet));

        w32test::ClickItem(page, 701);
        EXPECT_EQ(context->FontUseFlg.current, 1);
        EXPECT_EQ(Selected(page, 705), 0) << "the kept index";
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(context->FontUseFlg.committed, 1);
}

TEST_F(FontPage, RasterGraphicsGreysOutThePageWithoutChangingTheSwitch) {
    context->FontUseFlg.current = context->FontUseFlg.committed = 1;
    Run([&](HWND sheet, HWND page) {
        // The mode is changed while the other page is in front, because the Font page takes it
        // into account when it is activated again.
        w32test::SelectSheetPage(sheet, kVersionIndex);
        context->lpGraphicsMode->current = 1;
        w32test::SelectSheetPage(sheet, kFontIndex);
        for (int id : {701, 702, 703, 704, 705, 706, 707, 708, 709, 710})
            EXPECT_FALSE(Enabled(page, id)) << id;
        // The box is shown unchecked while the setting behind it stays 1, so returning to mode 2
        // can check it again. Neither step marks the sheet as changed.
        EXPECT_FALSE(Checked(page, 701));
        EXPECT_EQ(context->FontUseFlg.current, 1);

        w32test::SelectSheetPage(sheet, kVersionIndex);
        context->lpGraphicsMode->current = 2;
        w32test::SelectSheetPage(sheet, kFontIndex);
        EXPECT_TRUE(Checked(page, 701));
        EXPECT_TRUE(Enabled(page, 705));
        EXPECT_FALSE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(FontPage, RestoreDefaultsShowsTheBuiltInPairs) {
    // Both printer fonts differ from the built-in ones, so the restore has something to replace in
    // each row.
    Store({{u"Arial", u"Univers"}, {u"Courier New", u"Letter Gothic"}});
    context->FontUseFlg.current = context->FontUseFlg.committed = 0;
    // Restore defaults also resets this setting, so it is moved away first, and its committed
    // value is checked after OK.
    context->lpParam100->current = 2;
    Run([&](HWND sheet, HWND page) {
        EXPECT_FALSE(Checked(page, 701));
        w32test::ClickItem(page, 711);
        EXPECT_TRUE(Checked(page, 701));
        EXPECT_EQ(context->FontUseFlg.current, context->FontUseFlg.defaultValue);
        EXPECT_EQ(context->lpParam100->current, context->lpParam100->defaultValue);
        const std::vector<std::u16string> expected = {
            Row(u"Arial", u"Arial"),
            Row(u"Courier New", u"Courier"),
            Row(u"Times New Roman", u"Times New Roman"),
            Row(u"ＭＳ ゴシック", u"HGゴシックB"),
            Row(u"ＭＳ 明朝", u"HG明朝L"),
            Row(u"ＭＳ Ｐゴシック", u"HGPゴシックB"),
            Row(u"ＭＳ Ｐ明朝", u"HGP明朝L"),
        };
        EXPECT_EQ(Rows(page), expected);
        EXPECT_EQ(Selected(page, 705), 0);
        EXPECT_EQ(Selected(page, 709), 8) << "Arial, built-in pair 8";
        // The restored pairs are on the page alone until OK; the table still has the two pairs
        // stored at the start.
        EXPECT_EQ(Stored().size(), 2u);
        EXPECT_TRUE(SheetChanged(sheet));
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    // Each of the seven families has a built-in printer font, so no row is left out, unlike in the
    // apply test above.
    EXPECT_EQ(Stored().size(), 7u);
    EXPECT_EQ(Stored()[1], (Pair{u"Courier New", u"Courier"}));
    EXPECT_EQ(context->lpParam100->committed, context->lpParam100->defaultValue);
}

TEST_F(FontPage, WithoutEditPermissionEveryControlIsDisabled) {
    context->bMayEdit = 0;
    context->FontUseFlg.current = context->FontUseFlg.committed = 1;
    Run([&](HWND sheet, HWND page) {
        // The loop runs over a range of ids, and the test for null passes over those the page does
        // not have. Unlike in the raster test, 711 is included: restoring defaults is not allowed
        // either.
        for (int id = 701; id <= 711; ++id) {
            if (GetDlgItem(page, id) != nullptr) {
                EXPECT_FALSE(Enabled(page, id)) << id;
            }
        }
        // Coming back to the page is what re-enables the controls after a mode change, so it must
        // not do so without the permission.
        w32test::SelectSheetPage(sheet, kVersionIndex);
        w32test::SelectSheetPage(sheet, kFontIndex);
        EXPECT_FALSE(Enabled(page, 701)) << "activation refreshes nothing";
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(FontPage, APrinterFontWithoutASelectedFamilyChangesNothing) {
    Run([&](HWND sheet, HWND page) {
        HWND list = GetDlgItem(page, 705);
        const std::vector<std::u16string> rows = Rows(page);
        // An index of -1 removes the selection from the list box, a state that the page itself
        // does not start in.
        SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0);
        w32test::SelectItem(GetDlgItem(page, 709), 5);
        EXPECT_EQ(Rows(page), rows);
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    // A choice that belongs to no family must not be stored under an empty name when OK writes the
    // table.
    for (const Pair& pair : Stored())
        EXPECT_FALSE(pair.first.empty());
}

TEST_F(FontPage, HelpAndTheSheetCreationNotice) {
    // Calls recorded earlier are dropped, so the count of two below covers this test alone.
    w32test::ClearHelpCalls();
    // Set before the sheet opens; drawing item 714 is what clears it.
    context->bResolutionPending = 1;
    // Declared outside the script because the handle is compared after the sheet has closed. It is
    // used as a value then, not as a window.
    HWND combo = nullptr;
    Run([&](HWND sheet, HWND page) {
        combo = GetDlgItem(page, 709);
        DrawItem(page, 714);
        EXPECT_EQ(context->bResolutionPending, 0);
        w32test::PressSheetButton(sheet, PSBTN_HELP);
        PressF1(page, 709);
        w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    const auto calls = w32test::HelpCalls();
    // The calls are in the order of the presses: the sheet's Help button asks for a topic by
    // number, and F1 on a control passes the window of that control.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 2009u);
    EXPECT_EQ(calls[1].command, UINT(HELP_WM_HELP));
    EXPECT_EQ(calls[1].window, combo) << "the control's window";
}

} // namespace
} // namespace uitest
