// The conflict notices on a sheet's context: which box each result shows
// (caption and text by string id, the lines of the changes or blockers, the
// buttons), what the user's answer does to the settings, and what a notice
// does when it cannot have its text buffers.
#include <gtest/gtest.h>
#include <w32/testing.h>

#include <string>
#include <vector>

#include "settings/res_library.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/notices.h"
#include "ui/constraints/resolution.h"
#include "ui/support/change_lists.h"
#include "ui/support/rule_context.h"

namespace {

using Setting = std::pair<WORD, SHORT>;
using w32test::MessageBoxes;

std::u16string Res(UINT id) {
    return GetResString(id);
}
std::u16string Name(WORD feature) {
    return GetFeatureName(feature);
}
std::u16string Value(WORD feature, SHORT value) {
    return GetValueName(feature, value);
}
// The marker text of a format id with its arguments filled in.
std::u16string Marker(UINT id, const std::u16string& args) {
    // Keeps what stands between the leading # and the first [ and puts args in the brackets: in a
    // string beginning #22203[ the bracket is at 6, so substr takes 5 characters from position 1
    // and the result is #22203[args]. Without a bracket, find gives npos and the rest of the
    // string is kept. The view looks into a temporary, so it has to be copied within the same full
    // expression.
    return u"#" + std::u16string(std::u16string_view(Res(id)).substr(1, Res(id).find(u'[') - 1)) + u"[" +
           args + u"]";
}
bool Contains(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

class Notices : public uitest::RulePageTest {
  protected:
    void SetUp() override {
        RulePageTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be checked here before context is dereferenced.
        if (HasFatalFailure()) return;
        context->wSubDialogId = 100;
        w32test::ClearMessageBoxes();
    }
};

TEST_F(Notices, AChangeThatForcesOthersAsksAndNoPutsEverythingBack) {
    // The doubled sheet moves the paper source to automatic.
    struct Case {
        int answer;
        // Expected values of 114 and 120 after the answer. No gives back 9 and 1, as set at the
        // start of the pass; Yes keeps the chosen 257 and adds the forced 7.
        SHORT output, source;
    };
    for (const Case c : {Case{IDNO, 9, 1}, Case{IDYES, 257, 7}}) {
        Set({{123, 1}, {2761, 1}, {159, 1}, {120, 1}, {114, 9}});
        Combo(114, context->lpOutputPaper, 257);
        w32test::ClearMessageBoxes();
        // The box is answered while ResolveAfterControlChange runs, so the answer has to be queued
        // before the call.
        w32test::PushMessageBoxAnswer(c.answer);
        ResolveAfterControlChange(page, context, 114);
        ASSERT_EQ(MessageBoxes().size(), 1u);
        const auto box = MessageBoxes()[0];
        EXPECT_EQ(box.caption, Marker(22203, Name(114)));
        EXPECT_EQ(box.type, unsigned(MB_YESNO | MB_ICONINFORMATION));
        EXPECT_EQ(box.text,
                  Marker(22212, Name(114)) + Marker(22310, Name(120) + u"|" + Value(120, 7)) + Res(22214));
        EXPECT_EQ(Get(114), c.output) << c.answer;
        EXPECT_EQ(Get(120), c.source) << c.answer;
        // GetDlgItem finds a control by its id, so this pass's window has to go before the next
        // pass sets up its own combo box 114.
        DestroyWindow(GetDlgItem(page, 114));
    }
}

TEST_F(Notices, ARefusedChangeTellsWhyAndLeavesTheSettings) {
    // Raster mode keeps booklet off (the graphics-mode rule): refused.
    Set({{612, 1}});
    CheckBox(134, true);
    ResolveAfterControlChange(page, context, 134);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, Marker(22203, Name(134)));
    EXPECT_EQ(MessageBoxes()[0].text, Marker(22205, Name(134)));
    // MB_OK is zero, so the icon flag alone means a box with a single OK button: the user is told,
    // not asked.
    EXPECT_EQ(MessageBoxes()[0].type, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(Get(134), 0);

    // The blocked-change notice lists the blockers, not the changes.
    uitest::Resolution r({{131, 1, 2}});
    // The request reads feature, value before, value after: 131 goes from 1 to 2. The change to
    // 120 is in the list so that its absence from the text can be seen: the lines expected below
    // are for 612 and 111.
    AppendChange(&r.list, 120, nullptr, 7, 2);
    AppendBlocker(&r.list, 612, 1);
    AppendBlocker(&r.list, 111, 9);
    r.list.resultKind = kResultBlocked;
    w32test::ClearMessageBoxes();
    ShowBlockedChangeNotice(page, context, 131, &r.request, &r.list);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, Marker(22213, Name(131)) + u"   " + Name(612) + u" : " + Value(612, 1) +
                                          u"\n   " + Name(111) + u" : " + Value(111, 9) + u"\n");
    EXPECT_EQ(Get(131), 1) << "the request's value before is written back";
}

TEST_F(Notices, AGraphicsModeRuleStandsOnlyAfterTheBindingMarginDialog) {
    struct Case {
        SHORT snapshotDialog;
        WORD snapshotItems;
        SHORT applied; // binding margin, graphics mode and margin mode after the notice
        UINT caption;
        std::u16string text;
    };
    // The change stands in the first case, with a snapshot of dialog 2300 and an item count of 1.
    // A count of 0 in the second case, or dialog 0 in the third, brings the refusal text 22205 and
    // the old values.
    const Case cases[] = {
        {2300, 1, 1, 21019, Res(22204)},
        {2300, 0, 0, 0, Marker(22205, Name(155))},
        {0, 1, 0, 0, Marker(22205, Name(155))},
    };
    for (const Case& c : cases) {
        Set({{155, 0}, {612, 2}, {2301, 2}});
        uitest::Resolution r({{155, 0, 1}});
        // The list moves 612 to 1 but has no entry for 2301. The check of 2301 below therefore
        // covers a setting that has to go from 2 to 1 without being listed.
        AppendChange(&r.list, 612, nullptr, 1, 2);
        r.list.resultKind = kResultGraphicsModeRule;
        context->wDialogSnapshotId = c.snapshotDialog;
        context->nDialogSnapshot = c.snapshotItems;
        w32test::ClearMessageBoxes();
        ShowForcedChangeNotice(page, context, 155, &r.request, &r.list);
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].caption, c.caption != 0 ? Res(c.caption) : Marker(22203, Name(155)));
        EXPECT_EQ(MessageBoxes()[0].text, c.text);
        EXPECT_EQ(Get(155), c.applied);
        EXPECT_EQ(Get(612), c.applied ? 1 : 2);
        EXPECT_EQ(Get(2301), c.applied ? 1 : 2);
    }
    context->wDialogSnapshotId = 0;
    context->nDialogSnapshot = 0;
}

TEST_F(Notices, GraphicsModeRequestIsToldAndApplied) {
    struct Case {
        std::vector<CHANGE_ITEM> changes;
        std::u16string text;
    };
    // An empty list gives 22209 and the closing 22200. With changes, their lines stand between
    // 22206 and 22208, and 22200 still comes last. Feature 103 has its own format, 22207, which
    // takes the plain number 5; 142 goes through 22310 with the name of its value.
    const Case cases[] = {
        {{}, Res(22209) + Res(22200)},
        {{{103, nullptr, 5, 2}, {142, nullptr, 0, 2}},
         Res(22206) + Marker(22207, Name(103) + u"|5") + Marker(22310, Name(142) + u"|" + Value(142, 0)) +
             Res(22208) + Res(22200)},
    };
    for (const Case& c : cases) {
        uitest::Resolution r({{612, 2, 1}});
        for (const CHANGE_ITEM& item : c.changes)
            AppendChange(&r.list, item.feature, item.storage, item.value, item.kind);
        r.list.resultKind = kResultGraphicsModeRequest;
        w32test::ClearMessageBoxes();
        ShowForcedChangeNotice(page, context, 612, &r.request, &r.list);
        ASSERT_EQ(MessageBoxes().size(), 1u);
        EXPECT_EQ(MessageBoxes()[0].text, c.text);
        EXPECT_EQ(MessageBoxes()[0].caption, Marker(22203, Name(612)));
    }
}

TEST_F(Notices, LinesListOnlyWhatTheUserCanSee) {
    // FAX output disables sort (142); the device options page (804) and the
    // copies (103) are always listed; device-option changes (kind 10) on a
    // disabled control are listed by the questions but not by the forced
    // notice.
    Set({{902, 1}});
    // Both controls have to be disabled for the checks to mean anything: 142 must be missing
    // because of it, 130 listed in spite of it.
    ASSERT_EQ(IsControlEnabled(142), 0);
    ASSERT_EQ(IsControlEnabled(130), 0);
    uitest::Resolution r({{602, 0, 1}});
    AppendChange(&r.list, 103, nullptr, 3, 2);
    AppendChange(&r.list, 130, nullptr, 0, kChangeDeviceDisabled);
    AppendChange(&r.list, 142, nullptr, 0, 2);
    AppendChange(&r.list, 804, nullptr, 1, 2);
    const std::u16string copies = Marker(22207, Name(103) + u"|3");
    const std::u16string staple = Marker(22310, Name(130) + u"|" + Value(130, 0));
    const std::u16string unit = Marker(22310, Name(804) + u"|" + Value(804, 1));

    // No answer is queued, and the result must still be 1. The whole text is compared, so a line
    // for 142 anywhere in it would fail the check.
    EXPECT_EQ(ShowRadioChangeNotice(page, context, 602, &r.request, &r.list), 1);
    EXPECT_EQ(MessageBoxes().back().text, Marker(22212, Name(602)) + copies + staple + unit);
    EXPECT_EQ(MessageBoxes().back().type, unsigned(MB_ICONINFORMATION));

    r.list.resultKind = kResultGraphicsModeRequest;
    ShowForcedChangeNotice(page, context, 602, &r.request, &r.list);
    // Finding copies directly followed by unit shows that neither 130 nor 142 put a line between
    // them, whatever headings stand around the lines.
    EXPECT_TRUE(Contains(MessageBoxes().back().text, copies + unit));
    EXPECT_FALSE(Contains(MessageBoxes().back().text, staple));

    EXPECT_EQ(ShowBindingDialogChanges(page, context, 602, &r.request, &r.list), 1);
    EXPECT_EQ(MessageBoxes().back().caption, Res(21019));
    EXPECT_EQ(MessageBoxes().back().text, Marker(22218, Name(602)) + copies + staple + unit);
    // Nothing to tell: no box.
    const size_t shown = MessageBoxes().size();
    uitest::Resolution empty({{602, 0, 1}});
    EXPECT_EQ(ShowBindingDialogChanges(page, context, 602, &empty.request, &empty.list), 1);
    EXPECT_EQ(MessageBoxes().size(), shown);
}

TEST_F(Notices, UserSizeQuestionAsksOnlyWhenSomethingChanged) {
    // The size itself unchanged and nothing else: no question, applied.
    uitest::Resolution same({{111, 256, 256}});
    EXPECT_EQ(AskApplyUserSizeChanges(page, context, 111, &same.request, &same.list), 1);
    EXPECT_TRUE(MessageBoxes().empty());

    // Going from 9 to 256 is a change by itself, so the question comes up even with an empty list.
    // No gives 0 and leaves 111 at the value before, 9.
    uitest::Resolution size({{111, 9, 256}});
    w32test::PushMessageBoxAnswer(IDNO);
    EXPECT_EQ(AskApplyUserSizeChanges(page, context, 111, &size.request, &size.list), 0);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, Res(21008));
    EXPECT_EQ(MessageBoxes()[0].text, Marker(22215, Name(111)));
    EXPECT_EQ(MessageBoxes()[0].type, unsigned(MB_YESNO | MB_ICONINFORMATION));
    EXPECT_EQ(Get(111), 9);

    // With a further change in the list, the text is 22217 and that change's line instead of
    // 22215. No answer is queued for this box, and the result has to be 1.
    uitest::Resolution more({{111, 9, 256}});
    AppendChange(&more.list, 120, nullptr, 7, 2);
    EXPECT_EQ(AskApplyUserSizeChanges(page, context, 111, &more.request, &more.list), 1);
    EXPECT_EQ(MessageBoxes().back().text,
              Marker(22217, Name(111)) + Marker(22310, Name(120) + u"|" + Value(120, 7)));
}

TEST_F(Notices, UnavailableCoverClearsItsCheckBoxOtherControlsRevert) {
    uitest::Resolution cover({{201, 0, 1}});
    Set({{201, 1}});
    ShowFeatureUnavailableAndClear(page, context, 201, &cover.request, &cover.list);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, Res(22211));
    EXPECT_EQ(MessageBoxes()[0].text, Marker(22210, Name(201)));
    EXPECT_EQ(Get(201), 0);

    uitest::Resolution tray({{120, 7, 1}});
    // 120 holds the new value 1 while the request remembers 7, so reading 7 afterwards proves a
    // revert and not a clearing to zero.
    Set({{120, 1}});
    ShowFeatureUnavailable(page, context, 120, &tray.request, &tray.list);
    EXPECT_EQ(MessageBoxes().back().text, Marker(22210, Name(120)));
    EXPECT_EQ(Get(120), 7);
}

TEST_F(Notices, RecallAndSheetCreationLeaveOutTheKeptImageSettings) {
    uitest::Resolution r({});
    // Five changes go in, but the texts below have lines for 103 and 120 alone; 606, 608 and 701
    // are the ones left out.
    AppendChange(&r.list, 103, nullptr, 4, 2);
    AppendChange(&r.list, 606, nullptr, 1, 2);
    AppendChange(&r.list, 608, nullptr, 1, 2);
    AppendChange(&r.list, 701, nullptr, 1, 2);
    AppendChange(&r.list, 120, nullptr, 7, 2);
    r.list.sizeFits = 1;
    const std::u16string source = Marker(22310, Name(120) + u"|" + Value(120, 7));

    context->wResolveMode = kResolveRecall;
    ShowRecallNotice(page, context, &r.request, &r.list);
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].caption, Res(22101));
    EXPECT_EQ(MessageBoxes()[0].text,
              Res(22102) + Marker(22103, Name(103) + u"|4") + source + Res(22104) + u"\n");

    // A user size outside its limits is told as well.
    r.list.sizeFits = 0;
    ShowRecallNotice(page, context, &r.request, &r.list);
    EXPECT_EQ(MessageBoxes().back().text,
              Res(22102) + Marker(22103, Name(103) + u"|4") + source + Res(22104) + Res(22105) + u"\n");
    uitest::Resolution none({});
    // With no changes and a size that does not fit, 22106 stands alone, without the heading 22102
    // or the closing 22104.
    none.list.sizeFits = 0;
    ShowRecallNotice(page, context, &none.request, &none.list);
    EXPECT_EQ(MessageBoxes().back().text, Res(22106));
    context->wResolveMode = kResolveControlChange;

    // The mode is put back before this call and checked after it, so ShowCreationResolution must
    // not leave another mode behind. sizeFits is still 0 from the recall part, yet the creation
    // text has no 22105. The copies are worded by 22207 here, by 22103 in a recall.
    ShowCreationResolution(page, context, &r.request, &r.list);
    EXPECT_EQ(MessageBoxes().back().caption, u"TESSALY VARROW QR-586 TVPDL2 V");
    EXPECT_EQ(MessageBoxes().back().text, Res(22221) + Marker(22207, Name(103) + u"|4") + source);
    EXPECT_EQ(context->wResolveMode, kResolveControlChange);
    // Nothing worth telling at creation: no box.
    const size_t shown = MessageBoxes().size();
    uitest::Resolution hidden({});
    AppendChange(&hidden.list, 606, nullptr, 1, 2);
    ShowCreationResolution(page, context, &hidden.request, &hidden.list);
    EXPECT_EQ(MessageBoxes().size(), shown);
}

TEST_F(Notices, NotSettledRevertsAndNamesTheDriver) {
    struct Case {
        SHORT kind;
        UINT text;
    };
    for (const Case c : {Case{kResultNotSettledControl, 22201}, Case{kResultNotSettled, 22202}}) {
        // The pass before left 120 at 7, so it is set to 1 again; otherwise the last check would
        // hold without a revert.
        Set({{120, 1}});
        uitest::Resolution r({{120, 7, 1}});
        r.list.resultKind = c.kind;
        // The call is given no feature id, so 120 and its value before have to come from the
        // request.
        ShowResolutionNotSettled(page, context, &r.request, &r.list);
        EXPECT_EQ(MessageBoxes().back().text, Res(c.text));
        EXPECT_EQ(MessageBoxes().back().caption, u"TESSALY VARROW QR-586 TVPDL2 V");
        EXPECT_EQ(Get(120), 7);
    }
}

TEST_F(Notices, WithoutTextBuffersNothingIsShownAndTheAnswerIsTheQuietOne) {
    uitest::Resolution ask({{120, 7, 1}});
    // The list and the setting are prepared before the failure is armed, so that an allocation
    // made by the preparation cannot use it up.
    AppendChange(&ask.list, 142, nullptr, 0, 2);
    Set({{120, 1}});
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(AskApplyChanges(page, context, 120, &ask.request, &ask.list), 1);
    EXPECT_EQ(Get(120), 1) << "applied by the report, not reverted";

    w32test::FailNth(w32test::Fault::Alloc, 1);
    ShowBlockedChangeNotice(page, context, 120, &ask.request, &ask.list);
    EXPECT_EQ(Get(120), 7) << "a refusal still reverts";

    // A graphics-mode rule refuses without a box, also in the binding-margin
    // dialog.
    Set({{120, 1}});
    ask.list.resultKind = kResultGraphicsModeRule;
    w32test::FailNth(w32test::Fault::Alloc, 1);
    ShowForcedChangeNotice(page, context, 120, &ask.request, &ask.list);
    EXPECT_EQ(Get(120), 7);
    // The record of boxes has not been cleared since SetUp, so finding it empty covers all three
    // notices above.
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(Notices, BindingMarginAdjustedIsShownOnlyOnceAfterTheDialogOpens) {
    // The flag is what is checked: a call that finds it at 1 has to leave it at 0. The calls with
    // the flag at 0 and with no context have only to return.
    context->bNoticeShown = 0;
    ShowBindingMarginAdjusted(page, context);
    context->bNoticeShown = 1;
    ShowBindingMarginAdjusted(page, context);
    EXPECT_EQ(context->bNoticeShown, 0u);
    ShowBindingMarginAdjusted(page, nullptr);
}

} // namespace
