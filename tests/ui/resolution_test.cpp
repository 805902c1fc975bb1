// The resolution cycle on a sheet's context: a control change resolved
// against the rule tables (forced changes, blockers, refused changes), the
// recall and sheet-creation drivers, the special cases of the request
// builders and the shaping of a result for its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "settings/driver_services.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/resolution.h"
#include "ui/support/change_lists.h"
#include "ui/support/rule_context.h"

#include <w32/testing.h>

namespace {

using Setting = std::pair<WORD, SHORT>;

class Resolve : public uitest::RulePageTest {
  protected:
    std::vector<SHORT> AllValues() {
        BindFeatureRegistry(context);
        std::vector<SHORT> values;
        for (const FEATURE_ENTRY* row = g_FeatureRegistry; row->feature != 0; ++row)
            values.push_back(static_cast<SHORT>(GetFeatureValue(row->feature)));
        return values;
    }
    // The passes of a control change, run the way the driver runs them; the
    // settings are put back afterwards.
    struct Outcome {
        std::vector<CHANGE_ITEM> changes;
        std::vector<BLOCKER_ITEM> blockers;
        std::vector<REQUEST_ITEM> request;
        SHORT kind;
    };
    // `extra` items (feature, value) join the built request as if built with it.
    Outcome Passes(WORD control, ResolutionDriver driver = ResolutionDriver::ControlChange,
                   const std::vector<Setting>& extra = {}) {
        CHANGE_ITEM changes[kChangeListRoom]{};
        BLOCKER_ITEM blockers[kChangeListRoom]{};
        CHANGE_LIST list{};
        list.items = changes;
        list.blockers = blockers;
        CHANGE_REQUEST request{};
        request.changedControl = static_cast<SHORT>(control);
        BindFeatureRegistry(context);
        if (driver == ResolutionDriver::Creation)
            BuildRequestAllFeatures(page, context, &request);
        else
            BuildRequestForControl(page, context, control, &request);
        for (const Setting& s : extra) {
            if (request.items) request.items[request.count++] = REQUEST_ITEM{s.first, s.second, s.second};
            request.builtCount = request.count;
        }
        const WORD built = request.count;
        SnapshotFeatureValues(context);
        RunResolutionPasses(page, context, &request, &list, driver);
        RestoreFeatureValues(context);
        for (WORD i = 0; i < built; ++i)
            SetFeatureValue(request.items[i].feature, request.items[i].before);
        Outcome out{{changes, changes + list.count},
                    {blockers, blockers + list.blockerCount},
                    {request.items, request.items + request.count},
                    list.resultKind};
        FreeLockedBlock(request.items);
        return out;
    }
    static bool Has(const std::vector<CHANGE_ITEM>& changes, WORD feature, SHORT value, SHORT kind) {
        return std::any_of(changes.begin(), changes.end(), [&](const CHANGE_ITEM& c) {
            return c.feature == feature && c.value == value && c.kind == kind;
        });
    }
};

// ---------------------------------------------------------------------------
// The pass loop.

// A rule whose first condition stays in the request while its fix is another
// radio of the same group fires in every pass: "create form" requested with
// fax output gives "no form" once a pass, so its changes count the passes.
// A resolution that still grows ends after 21 passes, not settled; one whose
// first pass already has a result kind still runs a second pass.
TEST_F(Resolve, PassesRunAtLeastTwiceAndAtMostTwentyOneTimes) {
    struct Case {
        const char* what;
        ResolutionDriver driver;
        std::vector<Setting> extra; // further request items (feature, value), settings as well
        int passes;
        SHORT kind;
    };
    const Case cases[] = {
        {"control change that never settles",
         ResolutionDriver::ControlChange,
         {},
         21,
         kResultNotSettledControl},
        {"recall that never settles", ResolutionDriver::Recall, {}, 21, kResultNotSettled},
        {"a graphics-mode rule in the first pass",
         ResolutionDriver::ControlChange,
         {{637, 1}},
         2,
         kResultGraphicsModeRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set({{902, 1}, {402, 2}, {612, c.extra.empty() ? SHORT(2) : SHORT(1)}});
        Set(c.extra);
        const Outcome out = Passes(402, c.driver, c.extra);
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(std::count_if(out.changes.begin(), out.changes.end(),
                                [](const CHANGE_ITEM& i) { return i.feature == 401 && i.value == 1; }),
                  c.passes);
        Set({{401, 1}, {612, 2}, {637, 0}});
    }
}

TEST_F(Resolve, RasterModeBlocksBookletAndTheRefusedChangeLeavesEverySetting) {
    Set({{612, 1}});
    CheckBox(134, true);
    const Outcome out = Passes(134);
    EXPECT_TRUE(Has(out.changes, 134, 0, 2));
    ASSERT_EQ(out.blockers.size(), 1u);
    EXPECT_EQ(out.blockers[0].feature, 612);
    EXPECT_EQ(out.blockers[0].value, 1);
    EXPECT_EQ(out.kind, kResultGraphicsModeRule);

    // The driver refuses it: nothing moves, the engine's mode is back to 0.
    const std::vector<SHORT> before = AllValues();
    context->wSubDialogId = 100;
    ResolveAfterControlChange(page, context, 134);
    EXPECT_EQ(AllValues(), before);
    EXPECT_EQ(context->wResolveMode, 0);
}

TEST_F(Resolve, ADoubledSheetMovesTheTrayAndTheAcceptedResultIsWrittenBack) {
    Set({{123, 1}, {2761, 1}, {159, 1}, {120, 1}});
    Combo(114, context->lpOutputPaper, 257);
    const Outcome out = Passes(114);
    EXPECT_TRUE(Has(out.changes, 120, 7, 3)); // the three-condition rule of the doubled sheet
    EXPECT_EQ(out.kind, kResultSettled);
    EXPECT_TRUE(out.blockers.empty());
    ASSERT_FALSE(out.request.empty());
    EXPECT_EQ(out.request[0].feature, 114);
    EXPECT_EQ(out.request[0].before, 9);
    EXPECT_EQ(out.request[0].requested, 257);
    // The passes left the settings as they found them.
    EXPECT_EQ(Get(114), 9);
    EXPECT_EQ(Get(120), 1);

    context->wSubDialogId = 100;
    ResolveAfterControlChange(page, context, 114);
    EXPECT_EQ(Get(114), 257);
    EXPECT_EQ(Get(120), 7);
}

TEST_F(Resolve, RemovingTheOutputUnitSwitchesStaplingOff) {
    Set({{130, 1}});
    Combo(804, context->lpOutputUnit, 1);
    const Outcome out = Passes(804);
    EXPECT_TRUE(Has(out.changes, 130, 0, kChangeDeviceDisabled));
    EXPECT_EQ(out.kind, kResultSettled);

    context->wSubDialogId = 800;
    ResolveAfterControlChange(page, context, 804);
    EXPECT_EQ(Get(804), 1);
    EXPECT_EQ(Get(130), 0);
}

TEST_F(Resolve, AChangeWithoutMemoryForItsResolutionIsNotTaken) {
    // Each allocation the resolution needs before it touches a value (the
    // change list's two arrays, the request) failing in turn: the change is
    // refused whole, nothing follows from it, and the caller is to tell.
    Set({{130, 1}});
    context->wSubDialogId = 800;
    const SHORT unit = Get(804);
    ASSERT_NE(unit, 1);
    int refused = 0;
    for (int n = 1; n <= 8; ++n) {
        if (HWND shown = GetDlgItem(page, 804)) DestroyWindow(shown);
        Combo(804, context->lpOutputUnit, 1);
        w32test::FailNth(w32test::Fault::Alloc, n);
        const bool taken = ResolveAfterControlChange(page, context, 804);
        w32test::FailNth(w32test::Fault::Alloc, 0);
        if (taken) break;
        ++refused;
        EXPECT_EQ(Get(804), unit) << "allocation " << n;
        EXPECT_EQ(Get(130), 1) << "allocation " << n;
    }
    EXPECT_EQ(refused, 3);
}

TEST_F(Resolve, BookletOffChainsThePaperSizeIntoLaterPassesAndSettles) {
    // Booklet (2) switched off: the output paper joins the request and the
    // chain of passes ends settled.
    Set({{123, 1}, {2761, 1}, {159, 1}});
    CheckBox(159, false);
    const Outcome out = Passes(159);
    EXPECT_EQ(out.kind, kResultSettled);
    const auto paper = std::find_if(out.request.begin(), out.request.end(),
                                    [](const REQUEST_ITEM& i) { return i.feature == 114; });
    ASSERT_NE(paper, out.request.end());
    EXPECT_EQ(paper->before, 0);
    EXPECT_EQ(paper->requested, 9);
    EXPECT_EQ(std::count_if(out.request.begin(), out.request.end(),
                            [](const REQUEST_ITEM& i) { return i.feature == 114 || i.feature == 111; }),
              1);
}

TEST_F(Resolve, UnregisteredControlChangesNothing) {
    const std::vector<SHORT> before = AllValues();
    ResolveAfterControlChange(page, context, 9999);
    EXPECT_EQ(AllValues(), before);
}

TEST_F(Resolve, GraphicsModeChangeIsAppliedButKeepsDensityAndFontUse) {
    context->Intensity.current = 2;
    context->FontUseFlg.current = 1;
    context->wSubDialogId = 600;
    ResolveAfterControlChange(page, context, 612); // the raster radio button
    EXPECT_EQ(Get(612), 1);
    EXPECT_EQ(context->Intensity.current, 2);
    EXPECT_EQ(context->FontUseFlg.current, 1);
}

// ---------------------------------------------------------------------------
// The other drivers.

TEST_F(Resolve, RecallResetsCheckBoxesTheInstalledOptionsNoLongerAllow) {
    Set({{130, 0}});
    SnapshotFeatureValues(context);
    Set({{804, 1}, {130, 1}}); // the recalled set: no output unit, but stapling
    SnapshotChangedFeatures(context);
    ASSERT_EQ(context->nChangedFeatures, 2);
    context->wSubDialogId = 100;
    ResolveAfterSettingsRecall(page, context);
    EXPECT_EQ(Get(804), 1);
    EXPECT_EQ(Get(130), context->Staple_Check.defaultValue);
    EXPECT_EQ(context->pChangedFeatures, nullptr);
    EXPECT_EQ(context->wResolveMode, 0);
}

TEST_F(Resolve, SheetCreationAppliesAtOnceAndKeepsItsResultForTheFirstPaint) {
    Set({{123, 1}, {2761, 1}, {159, 1}, {120, 1}});
    ResolveAtSheetCreation(page, context);
    EXPECT_EQ(Get(120), 7);
    EXPECT_EQ(context->wResolveMode, 0);
    const DEFERRED_RESOLUTION* kept = context->pDeferredResolution;
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->list, nullptr);
    const CHANGE_LIST list = *kept->list;
    EXPECT_TRUE(Has({list.items, list.items + list.count}, 120, 7, 2));
    EXPECT_GT(kept->request->count, 80); // every registered feature
    EXPECT_EQ(list.resultKind, kResultSettled);

    // Nothing pending: the copies stay; pending: shown once and freed.
    ShowDeferredResolution(page, context);
    EXPECT_NE(context->pDeferredResolution, nullptr);
    context->bResolutionPending = 1;
    ShowDeferredResolution(page, context);
    EXPECT_EQ(context->bResolutionPending, 0);
    EXPECT_EQ(context->pDeferredResolution, nullptr);
}

TEST_F(Resolve, AResultNoPageShowedIsFreedWithTheContext) {
    ResolveAtSheetCreation(page, context);
    context->bResolutionPending = 1;
    EXPECT_NE(context->pDeferredResolution, nullptr); // DestroyUiContext frees it (leak checkers see it)
}

// ---------------------------------------------------------------------------
// Request builders and special cases.

TEST_F(Resolve, ControlRequests) {
    // An unchanged control still gives one item.
    CheckBox(142, true);
    CHANGE_REQUEST request{};
    BindFeatureRegistry(context);
    BuildRequestForControl(page, context, 142, &request);
    ASSERT_EQ(request.count, 1);
    EXPECT_EQ(request.builtCount, 1);
    EXPECT_EQ(request.items[0].feature, 142);
    EXPECT_EQ(request.items[0].before, 1);
    EXPECT_EQ(request.items[0].requested, 1);

    // The Image page's restore button resets its groups, writing the defaults.
    context->Intensity.current = static_cast<SHORT>(context->Intensity.defaultValue + 1);
    BuildRequestForControl(page, context, 615, &request);
    ASSERT_EQ(request.count, 1);
    EXPECT_EQ(request.items[0].feature, 608);
    EXPECT_EQ(request.items[0].requested, context->Intensity.defaultValue);
    EXPECT_EQ(context->Intensity.current, context->Intensity.defaultValue);

    // ...and with every default in place the request is empty.
    BuildRequestForControl(page, context, 615, &request);
    EXPECT_EQ(request.count, 0);
    FreeLockedBlock(request.items);
}

TEST_F(Resolve, PagesPerSheetPutsThePageOrderIntoTheRequest) {
    struct Case {
        SHORT layout, orderBefore, expected; // expected 0: no order item
    };
    const Case cases[] = {{1, 3, 1}, {8, 6, 1}, {1, 1, 0}, {5, 1, 3}, {6, 2, 3}, {5, 4, 0}};
    for (const Case& c : cases) {
        context->lpOrder->current = c.orderBefore;
        REQUEST_ITEM items[100] = {{125, 10, c.layout}};
        WORD count = 1;
        AdjustLayoutRequest(context, items, &count);
        if (c.expected == 0) {
            EXPECT_EQ(count, 1) << c.layout << "/" << c.orderBefore;
            continue;
        }
        ASSERT_EQ(count, 2) << c.layout << "/" << c.orderBefore;
        EXPECT_EQ(items[1].feature, 127);
        EXPECT_EQ(items[1].before, c.orderBefore);
        EXPECT_EQ(items[1].requested, c.expected);
        EXPECT_EQ(context->lpOrder->current, c.expected);
    }
}

TEST_F(Resolve, SwitchingBookletOffAddsThePaperSizeOnce) {
    struct Case {
        REQUEST_ITEM first;
        SHORT outputPaper;
        WORD added; // 0: nothing
    };
    const Case cases[] = {
        {{159, 1, 0}, 9, 114},   // the output paper size is checked again
        {{159, 1, 0}, 257, 111}, // output as the document: the document size
        {{159, 0, 1}, 9, 0},     // switched on: nothing
        {{130, 0, 1}, 9, 0},
    };
    for (const Case& c : cases) {
        Set({{114, c.outputPaper}});
        REQUEST_ITEM* items =
            static_cast<REQUEST_ITEM*>(AllocLockedBlock(RequestRoom() * sizeof(REQUEST_ITEM)));
        ASSERT_NE(items, nullptr);
        items[0] = c.first;
        CHANGE_REQUEST request{items, 1, static_cast<SHORT>(c.first.feature), 1, 0};
        AddPaperSizeForFinishingOff(page, context, &request, nullptr);
        AddPaperSizeForFinishingOff(page, context, &request, nullptr); // a second pass adds nothing more
        if (c.added == 0) {
            EXPECT_EQ(request.count, 1) << c.first.feature;
        } else {
            ASSERT_EQ(request.count, 2);
            EXPECT_EQ(items[1].feature, c.added);
            EXPECT_EQ(items[1].before, 0);
            EXPECT_EQ(items[1].requested, Get(c.added));
        }
        FreeLockedBlock(items);
    }
}

// ---------------------------------------------------------------------------
// Shaping the result.

struct ResultList {
    CHANGE_ITEM items[kChangeListRoom]{};
    BLOCKER_ITEM blockers[kChangeListRoom]{};
    CHANGE_LIST list{};
    ResultList(std::initializer_list<CHANGE_ITEM> changes, std::initializer_list<BLOCKER_ITEM> blocks = {}) {
        list.items = items;
        list.blockers = blockers;
        for (const CHANGE_ITEM& c : changes)
            AppendChange(&list, c.feature, c.storage, c.value, c.kind);
        for (const BLOCKER_ITEM& b : blocks)
            AppendBlocker(&list, b.feature, b.value);
    }
    std::vector<std::pair<WORD, SHORT>> Changes() const {
        std::vector<std::pair<WORD, SHORT>> out;
        for (WORD i = 0; i < list.count; ++i)
            out.emplace_back(items[i].feature, items[i].value);
        return out;
    }
};
using Pairs = std::vector<std::pair<WORD, SHORT>>;

TEST_F(Resolve, DeduplicationKeepsTheFirstPlaceAndTheLastValueAndDropsNoChange) {
    BindFeatureRegistry(context); // 120 is 7, 130 is 0
    ResultList r({{130, nullptr, 1, 2}, {120, nullptr, 1, 2}, {130, nullptr, 0, 3}, {133, nullptr, 2, 4}});
    const SHORT duplex = Get(133);
    DeduplicateChangeList(page, &r.list);
    // 130 ends at its current value and is dropped; 120 stays in place.
    if (duplex == 2)
        EXPECT_EQ(r.Changes(), (Pairs{{120, 1}}));
    else
        EXPECT_EQ(r.Changes(), (Pairs{{120, 1}, {133, 2}}));
}

TEST_F(Resolve, SortingForTheReportDropsWhatAnOverriddenChoiceDerived) {
    // The user chose 120 = 1 (key); a kind-3 rule forced it to 7 after kind-2
    // rules had derived 131 and 133 from the choice: only the kind-3 run stays.
    ResultList r({{133, nullptr, 2, 2}, {131, nullptr, 1, 2}, {139, nullptr, 2, 3}, {120, nullptr, 7, 3}},
                 {{612, 1}, {134, 0}, {612, 1}});
    SortChangeListForReport(page, 120, 1, &r.list);
    EXPECT_EQ(r.Changes(), (Pairs{{120, 7}, {139, 2}}));
    ASSERT_EQ(r.list.blockerCount, 2);
    EXPECT_EQ(r.blockers[0].feature, 134);
    EXPECT_EQ(r.blockers[1].feature, 612);

    // The changed control kept its value: everything is sorted and merged.
    ResultList kept({{133, nullptr, 2, 2}, {131, nullptr, 1, 2}, {133, nullptr, 3, 3}});
    SortChangeListForReport(page, 120, 1, &kept.list);
    EXPECT_EQ(kept.Changes(), (Pairs{{131, 1}, {133, 3}}));

    // An empty list only sorts the blockers.
    ResultList empty({}, {{700, 1}, {612, 1}});
    SortChangeListForReport(page, 120, 1, &empty.list);
    EXPECT_EQ(empty.list.count, 0);
    EXPECT_EQ(empty.blockers[0].feature, 612);
}

TEST_F(Resolve, BookletChangesOfAPassComeFirstAndAloneInThatPass) {
    ResultList r({{120, nullptr, 7, 2}, {131, nullptr, 1, 2}, {159, nullptr, 0, 0}, {133, nullptr, 1, 2}});
    PrioritizeFinishingChanges(page, context, &r.list, 1);
    EXPECT_EQ(r.Changes(), (Pairs{{120, 7}, {159, 0}}));
    ResultList none({{120, nullptr, 7, 2}, {131, nullptr, 1, 2}});
    PrioritizeFinishingChanges(page, context, &none.list, 0);
    EXPECT_EQ(none.list.count, 2);
}

TEST_F(Resolve, ReportableChangesByResolutionMode) {
    // Raster and FAX output. The density trackbar is disabled on its page but
    // the engine counts every Image-page control as enabled; sort, staple and
    // the output tray are disabled by the FAX output.
    Set({{612, 1}, {902, 1}});
    ASSERT_EQ(GetControlEnableState(608), 0);
    ASSERT_EQ(IsControlEnabled(608), 1);
    ASSERT_EQ(IsControlEnabled(142), 0);
    ASSERT_EQ(IsControlEnabled(130), 0);
    ASSERT_EQ(GetControlEnableState(139), 0);
    ASSERT_EQ(IsControlEnabled(602), 1);
    ResultList r({{608, nullptr, 0, 2},   // kept image value, counts as enabled
                  {804, nullptr, 1, 2},   // device options page
                  {130, nullptr, 0, 10},  // device-option change on a disabled control
                  {142, nullptr, 0, 2},   // disabled
                  {139, nullptr, 1, 2},   // disabled list under an installed-option rule
                  {602, nullptr, 1, 2}}); // enabled
    struct Case {
        SHORT mode;
        WORD expected;
    };
    // Control change: 608, 804, 130, 602. Sheet creation: 804, 602.
    // Recall: all but 608 and the disabled output-tray list.
    for (const Case c : {Case{0, 4}, Case{3, 2}, Case{2, 4}}) {
        context->wResolveMode = c.mode;
        EXPECT_EQ(CountReportableChanges(context, &r.list), c.expected) << c.mode;
    }
    context->wResolveMode = 0;
}

} // namespace
