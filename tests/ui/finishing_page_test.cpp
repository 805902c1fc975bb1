// The print-on-demand finishing controls (page 300) on a sheet's context:
// a window of this file's own template holding the page's controls, shown
// from the context, marked control by control and reached through the mark
// routing of the constraint engine.
#include "ui/support/sheet_context.h"

#include <w32/module.h>
#include <w32/testing.h>

#include "settings/ui_context.h"
#include "ui/constraints/feature_registry.h"
#include "ui/dialogs/detail_dialogs.h"
#include "ui/pages/dialog_helpers.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>

namespace {

// The same id keys the resource row and the Run call, so changing it in just one place would leave
// the window without its template.
constexpr WORD kTemplate = 39300;

// The controls sit on top of one another, which does no harm because the tests reach them by id
// and never by position.
#define CHECKBOX(id)                                                                                         \
    { id, WC_BUTTONW, u"c", WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 4, 4, 40, 10 }
// The group argument is WS_GROUP on the first button of a pair and 0 on the second. Automatic
// radio buttons clear one another within a group, so without it checking 340 could also clear 325.
#define RADIO(id, group)                                                                                     \
    { id, WC_BUTTONW, u"r", WS_VISIBLE | BS_AUTORADIOBUTTON | (group), 4, 4, 40, 10 }
// CBS_HASSTRINGS makes the combo keep the row texts, which SelectedText reads back. The height of
// 90 includes the dropped-down list.
#define COMBO(id)                                                                                            \
    { id, WC_COMBOBOXW, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 4, 4, 80, 90 }

// The order of the rows matters: a radio group runs from one WS_GROUP control to the next. The OK
// button therefore carries the style too, which ends the group that 163 opens.
const W32_DIALOG_ITEM kItems[] = {
    CHECKBOX(301),        CHECKBOX(302),
    CHECKBOX(308),        CHECKBOX(310),
    CHECKBOX(312),        CHECKBOX(314),
    CHECKBOX(317),        CHECKBOX(319),
    CHECKBOX(321),        CHECKBOX(323),
    CHECKBOX(326),        CHECKBOX(328),
    CHECKBOX(329),        CHECKBOX(342),
    RADIO(324, WS_GROUP), RADIO(325, 0),
    RADIO(340, WS_GROUP), RADIO(341, 0),
    RADIO(163, WS_GROUP), RADIO(164, 0),
    COMBO(303),           COMBO(343),
    COMBO(304),           {IDOK, WC_BUTTONW, u"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP, 4, 90, 40, 14},
};
const W32_DIALOG_TEMPLATE kPage = {WS_POPUP | WS_CAPTION,  u"POD", u"MS Shell Dlg", 9, 0, 0, 200, 110, kItems,
                                   UINT(std::size(kItems))};
const W32_RESOURCE_ITEM kResources[] = {{RT_DIALOG, kTemplate, &kPage, 0}};
// The 1 after kResources is its row count and has to grow with that array.
const W32_RESOURCE_TABLE kTable = {nullptr, 0, nullptr,    0, nullptr, 0,
                                   nullptr, 0, kResources, 1, nullptr, nullptr};
// Registration runs while the statics of this file are initialized, before its tests. The result
// is kept so that Run can refuse to open a window when it failed.
const bool g_registered = W32RegisterModuleResources(&kTable, &kTable);

class FinishingPage : public uitest::SheetContextTest {
  protected:
    // A failed assertion here returns from Run alone: the script is skipped, but the calling test
    // goes on with its next statement.
    void Run(std::function<void(HWND)> script) {
        ASSERT_TRUE(g_registered);
        uitest::SheetContextTest::Run(kTemplate, Page300DlgProc, std::move(script));
    }
    bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    // The view is held in raw bytes laid out as a VALUE_LIST, so the value is copied to the offset
    // of that type's current member. The copy makes no assumption about alignment.
    void SetView(SHORT view) {
        std::memcpy(context->PreviewViewList + offsetof(VALUE_LIST, current), &view, sizeof view);
    }
    // Gives an empty string when no row is selected. CB_GETLBTEXT takes no buffer size, so the
    // buffer has to hold the longest option name and its terminator.
    static std::u16string SelectedText(HWND combo) {
        const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (at == CB_ERR) return u"";
        WCHAR text[OPTION_NAME_CHARS + 1] = {};
        SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
        return std::u16string(text);
    }
};

// Pairs a control id with a pointer to the context member it shows, so one loop can both write the
// settings and check the boxes.
struct CheckCase {
    int control;
    CHECK_VALUE UI_CONTEXT::*setting;
};
// The position in this table decides the starting value in the first test: even rows start on and
// odd rows off. Thus 301 (row 0) is on and 302 (row 1) is off, which the N-up steps below rely on,
// so inserting a row shifts them.
const CheckCase kChecks[] = {
    {301, &UI_CONTEXT::POD_Check},
    {302, &UI_CONTEXT::POD_Nup_Check},
    {308, &UI_CONTEXT::POD_OnePerSheet_Check},
    {310, &UI_CONTEXT::POD_Duplex_Check},
    {312, &UI_CONTEXT::POD_Booklet_Check},
    {314, &UI_CONTEXT::Chapter_Check},
    {317, &UI_CONTEXT::CenterFinish_Check},
    {319, &UI_CONTEXT::POD_Staple_Check},
    {321, &UI_CONTEXT::POD_Punch_Check},
    {323, &UI_CONTEXT::WaitMode_Check},
    {326, &UI_CONTEXT::JobComb_Check},
    {328, &UI_CONTEXT::ImageShift_Check},
    {329, &UI_CONTEXT::TandemMode_Check},
    {342, &UI_CONTEXT::POD_BindMargin_Check},
};

TEST_F(FinishingPage, TheControlsShowTheContextAndFollowEachMark) {
    UI_CONTEXT* c = context;
    // Every other check box on, the rest off.
    for (size_t i = 0; i < std::size(kChecks); ++i)
        (c->*kChecks[i].setting).current = SHORT(i % 2 == 0 ? 1 : 0);
    c->Layout_Check2.current = 0;
    c->lpWaitMode->current = 1;
    c->lpJobMode->current = 0;
    SetView(2);
    // The next line reads the second row, so the list must have at least two.
    ASSERT_GE(c->lpLayout->count, 2);
    c->lpLayout->current = c->lpLayout->items[1].value;
    c->lpBindMargin->current = 3;
    c->Layout_Check.current = 0;

    Run([&](HWND page) {
        for (const CheckCase& k : kChecks)
            EXPECT_EQ(Checked(page, k.control), (c->*k.setting).current == 1) << k.control;
        EXPECT_FALSE(Checked(page, 324));
        EXPECT_TRUE(Checked(page, 325));
        // Job mode 0 checks 340, and view 2 checks 164 in the pair below.
        EXPECT_TRUE(Checked(page, 340));
        EXPECT_FALSE(Checked(page, 341));
        EXPECT_FALSE(Checked(page, 163));
        EXPECT_TRUE(Checked(page, 164));

        // The layout combo: its rows with their values and the item height.
        HWND layout = GetDlgItem(page, 303);
        // Counts the combo's rows apart from the list's, since unselectable options get no combo
        // row. If list row 1 were unselectable, list row 2 would be combo row 1.
        LRESULT item = 0;
        for (WORD row = 0; row < c->lpLayout->count; ++row) {
            if (c->lpLayout->items[row].state != OPTION_STATE_SELECTABLE) continue;
            EXPECT_EQ(SendMessageW(layout, CB_GETITEMDATA, WPARAM(item), 0), c->lpLayout->items[row].value)
                << row;
            ++item;
        }
        EXPECT_EQ(SendMessageW(layout, CB_GETCOUNT, 0, 0), item);
        EXPECT_GE(item, 2);
        EXPECT_EQ(SendMessageW(layout, CB_GETITEMDATA, SendMessageW(layout, CB_GETCURSEL, 0, 0), 0),
                  c->lpLayout->current);
        EXPECT_EQ(SendMessageW(layout, CB_GETITEMHEIGHT, 0, 0), 25);
        HWND bind = GetDlgItem(page, 343);
        EXPECT_GE(SendMessageW(bind, CB_GETCOUNT, 0, 0), 1);
        // 0xFFFF means that no row holds the value, so it has to be ruled out before it is used as
        // an index.
        const WORD bindRow = RowIndexOfValue(c->lpBindMargin, c->lpBindMargin->current);
        ASSERT_NE(bindRow, 0xFFFF);
        EXPECT_EQ(SelectedText(bind), std::u16string(c->lpBindMargin->items[bindRow].name));
        EXPECT_EQ(SendMessageW(GetDlgItem(page, 304), CB_GETCOUNT, 0, 0), 0)
            << "a combo without a known setting";
        EXPECT_EQ(c->DetailDialogs.finishingMask, 0u);
        // Print on demand with N-up (301 on, 302 off here): no layout yet.
        EXPECT_EQ(c->Layout_Check.current, 0);

        // Each mark shows the changed setting of its control.
        c->POD_Nup_Check.current = 1;
        EXPECT_EQ(MarkPage300Changed(page, 302, 1), 1);
        EXPECT_TRUE(Checked(page, 302));
        EXPECT_EQ(c->Layout_Check.current, 1) << "print on demand with N-up is an N-up layout";
        EXPECT_EQ(c->lpLayout_Select->current, 1);
        c->POD_Check.current = 0;
        EXPECT_EQ(MarkPage300Changed(page, 301, 0), 1);
        EXPECT_FALSE(Checked(page, 301));
        EXPECT_EQ(c->Layout_Check.current, 0);

        // The mark names 340, yet 341 ends up checked: the pair is drawn from the context's job
        // mode and not from the id that was marked. The view pair behaves alike, where marking 164
        // checks 163.
        c->lpJobMode->current = 1;
        EXPECT_EQ(MarkPage300Changed(page, 340, 1), 1);
        EXPECT_TRUE(Checked(page, 341));
        EXPECT_FALSE(Checked(page, 340));
        SetView(1);
        EXPECT_EQ(MarkPage300Changed(page, 164, 1), 1);
        EXPECT_TRUE(Checked(page, 163));
        c->lpLayout->current = c->lpLayout->defaultValue;
        EXPECT_EQ(MarkPage300Changed(page, 303, 0), 1);
        EXPECT_EQ(SendMessageW(layout, CB_GETITEMDATA, SendMessageW(layout, CB_GETCURSEL, 0, 0), 0),
                  c->lpLayout->defaultValue);
        // A control the page does not show is ignored.
        c->Chapter_Check.current = SHORT(Checked(page, 314) ? 0 : 1);
        EXPECT_EQ(MarkPage300Changed(page, 304, 0), 1);
        EXPECT_NE(Checked(page, 314), c->Chapter_Check.current == 1);
        EXPECT_EQ(c->DetailDialogs.finishingMask, 0u);

        // The routing by owner reaches the page; by feature it does not,
        // since no registered feature belongs to the page.
        c->WaitMode_Check.current = SHORT(Checked(page, 323) ? 0 : 1);
        EXPECT_EQ(MarkControlChanged(page, 323, 0), 0);
        EXPECT_NE(Checked(page, 323), c->WaitMode_Check.current == 1);
        EXPECT_EQ(MarkOwnerChanged(kFinishingPage, page, 323, 0), 1);
        EXPECT_EQ(Checked(page, 323), c->WaitMode_Check.current == 1);
        w32test::ClickItem(page, IDOK);
    });
    // Without a window the mark returns 0, where the calls on the live page returned 1.
    EXPECT_EQ(MarkPage300Changed(nullptr, 301, 0), 0);
    EXPECT_EQ(w32test::LiveWindows(), 0);
}

TEST_F(FinishingPage, ThePictureIsTheFirstOnlyForPrintOnDemandWithWaitMode) {
    // The last case has print on demand at 2 with wait mode on and still gives picture 2, so the
    // setting must equal 1; being nonzero is not enough.
    const struct {
        SHORT pod, wait, picture;
    } cases[] = {{1, 1, 1}, {1, 0, 2}, {0, 1, 2}, {0, 0, 2}, {2, 1, 2}};
    for (const auto& k : cases) {
        context->POD_Check.current = k.pod;
        context->WaitMode_Check.current = k.wait;
        EXPECT_EQ(Page300Picture(context), k.picture) << k.pod << " " << k.wait;
    }
}

} // namespace
