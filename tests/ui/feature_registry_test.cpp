// The feature registry, the value-name and radio-value tables: their
// invariants, the binding of the storage column to a sheet's context, reads
// and writes through it, names, and the routing of control changes to the
// owners' mark routines (recorded here by stand-ins of the pages).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings/option_lists.h"
#include "settings/ui_context.h"
#include "settings/ui_context_params.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/rule_index.h"
#include "ui/support/sheet_context.h"

namespace {

struct MarkCall {
    std::string routine;
    HWND window;
    WORD control;
    SHORT value;
};
// Shared by the tests and not reset by a fixture, so a test has to clear it just before the call
// whose records it checks.
std::vector<MarkCall> g_marks;

LONG Record(const char* routine, HWND window, WORD control, SHORT value, LONG result) {
    g_marks.push_back({routine, window, control, value});
    return result;
}

// A null name becomes a visible marker, because std::u16string must not be built from null and
// because a missing name must stay different from an empty one.
std::u16string Text(LPCWSTR text) {
    return text == nullptr ? u"(null)" : std::u16string(text);
}

} // namespace

// The owners' mark routines, as the pages and dialogs would answer.
LONG SetupPageMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("setup", w, c, v, 11);
}
LONG CoverPageMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("cover", w, c, v, 12);
}
LONG FormPageMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("form", w, c, v, 13);
}
LONG WatermarkPageMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("watermark", w, c, v, 14);
}
LONG ImagePageMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("image", w, c, v, 15);
}
LONG DeviceOptionsMarkChanged(HWND w, WORD c, SHORT v) {
    return Record("device", w, c, v, 16);
}
LONG MarkGutterChanged(HWND w, WORD c, SHORT v) {
    return Record("gutter", w, c, v, 17);
}
LONG MarkBookletChanged(HWND w, WORD c, SHORT v) {
    return Record("booklet", w, c, v, 18);
}

namespace {

TEST(FeatureTables, CountsAndEndRows) {
    InitConstraintTables();
    EXPECT_EQ(g_FeatureRegistryCount, 87);
    EXPECT_EQ(g_RadioValueCount, 30);
    // The rows the value-name list gives, feature by feature.
    EXPECT_EQ(g_ValueNameCount, 198);
    // The index equal to the count is the row just past the real ones: rows 0 to 86 are features
    // and row 87 has feature 0, which ends the table. Adding a feature therefore moves both the
    // count and this index.
    EXPECT_EQ(g_FeatureRegistry[87].feature, 0);
    EXPECT_EQ(g_FeatureRegistry[87].nameId, 21200u);
    EXPECT_EQ(g_ValueNames[198].value, 0);
    EXPECT_EQ(g_ValueNames[198].stringId, 21200u);
    EXPECT_EQ(g_RadioValues[30].value, 0);
}

TEST(FeatureTables, RowsAreConsistent) {
    InitConstraintTables();
    std::set<WORD> features;
    // Maps an owner to the bit its restore button carries besides kGroupRestore. Feature 615, for
    // example, answers 0x84, which is 0x80 for owner 600 plus the restore bit 0x4. A restore row
    // with an owner not listed here makes at() throw, which fails the test.
    const std::map<WORD, DWORD> pageBit = {{100, 0x8}, {200, 0x10}, {600, 0x80}, {700, 0x200}, {800, 0x20}};
    for (int i = 0; i < g_FeatureRegistryCount; ++i) {
        const FEATURE_ENTRY& row = g_FeatureRegistry[i];
        // insert() reports false for a number already in the set, so a feature registered twice is
        // caught at its second row.
        EXPECT_TRUE(features.insert(row.feature).second) << row.feature;
        EXPECT_EQ(row.flag, 0u);
        EXPECT_EQ(row.storage, nullptr);
        if (row.kind == kFeatureRestore) {
            EXPECT_EQ(row.nameId, 21206u);
            EXPECT_EQ(row.requestFlags, kRequestGroups);
            EXPECT_EQ(row.groupBits, kGroupRestore | pageBit.at(row.owner)) << row.feature;
        } else {
            EXPECT_EQ(row.requestFlags, kRequestSingle) << row.feature;
            EXPECT_EQ(row.groupBits & kGroupRestore, 0u) << row.feature;
        }
        // Exactly the radio buttons have a radio value.
        EXPECT_EQ(GetRadioButtonValue(static_cast<SHORT>(row.feature)) != -1, row.kind == kFeatureRadio)
            << row.feature;
    }
    // The opposite check to the one above: a radio value whose control is unregistered, or
    // registered as another kind, would slip through a walk over the registry alone.
    for (int i = 0; i < g_RadioValueCount; ++i)
        EXPECT_EQ(GetFeatureKind(static_cast<WORD>(g_RadioValues[i].control)), kFeatureRadio);

    // Every value name belongs to a registered feature other than the paper features.
    for (int i = 0; i < g_ValueNameCount; ++i) {
        WORD feature = static_cast<WORD>(g_ValueNames[i].feature);
        EXPECT_NE(FindFeatureEntry(feature), nullptr) << feature;
        // The paper features take their names from elsewhere, which is why the name test calls
        // LoadPaperNames before it asks for names of 111 and 114.
        EXPECT_TRUE(feature != 111 && feature != 114);
    }
    // Every non-restore row has its mapping, of the form its kind needs.
    for (int i = 0; i < g_FeatureRegistryCount; ++i) {
        const FEATURE_ENTRY& row = g_FeatureRegistry[i];
        const FEATURE_BINDING* found = nullptr;
        // The binding table has no count here; a row with feature 0 ends it. Feature and owner
        // must both match, so a binding filed under the wrong owner counts as not found.
        for (const FEATURE_BINDING* b = g_FeatureBindings; b->feature != 0; ++b)
            if (b->feature == row.feature && b->owner == row.owner) found = b;
        if (row.kind == kFeatureRestore) {
            EXPECT_EQ(found, nullptr) << row.feature;
            continue;
        }
        // Has to be an ASSERT, since the switch below reads through the pointer.
        ASSERT_NE(found, nullptr) << row.feature;
        switch (row.kind) {
        case kFeatureList:
            EXPECT_EQ(found->form, kSlotOptionList) << row.feature;
            break;
        case kFeatureRadio:
            EXPECT_TRUE(found->form == kSlotValueList || found->form == kSlotValueBytes) << row.feature;
            break;
        case kFeatureCheck:
            EXPECT_EQ(found->form, kSlotCheck) << row.feature;
            break;
        // Restore rows have already left the loop, so what arrives here is neither list, radio,
        // check nor restore, and needs a range slot.
        default:
            EXPECT_EQ(found->form, kSlotRange) << row.feature;
            break;
        }
    }
}

TEST(FeatureTables, AnUnregisteredFeatureAnswersNone) {
    // Feature 0 is included because the end row carries that number: a lookup that ran one row too
    // far would find it and answer with its contents instead of none.
    for (WORD feature : {WORD{0}, WORD{301}, WORD{840}, WORD{9999}}) {
        // What "none" looks like depends on the function: 0xFFFF for values and dialogs, -1 for
        // kinds, defaults, group bits and request flags, null for pointers, and 0 for the flag and
        // for a mark.
        EXPECT_EQ(GetFeatureValue(feature), 0xFFFF);
        EXPECT_EQ(GetFeatureKind(feature), -1);
        EXPECT_EQ(GetFeatureDialog(feature), 0xFFFF);
        EXPECT_EQ(GetFeatureStorage(feature), nullptr);
        EXPECT_EQ(GetFeatureName(feature), nullptr);
        EXPECT_EQ(GetValueName(feature, 1), nullptr);
        EXPECT_EQ(GetFeatureDefaultValue(feature), -1);
        EXPECT_EQ(GetFeatureGroupBits(feature), -1);
        EXPECT_EQ(GetFeatureRequestFlags(feature), -1);
        EXPECT_EQ(GetFeatureFlag(feature), 0u);
        g_marks.clear();
        EXPECT_EQ(MarkControlChanged(nullptr, feature, 1), 0);
        EXPECT_TRUE(g_marks.empty());
    }
    EXPECT_EQ(GetRadioButtonValue(845), 3);
    EXPECT_EQ(GetRadioButtonValue(903), 2);
    EXPECT_EQ(GetRadioButtonValue(103), -1);
}

TEST(FeatureTables, ControlChangesReachTheOwnersMarkRoutine) {
    HWND window = reinterpret_cast<HWND>(0x1234);
    struct Case {
        WORD feature;
        const char* routine; // null: no routine is called
        LONG result;
    };
    const Case cases[] = {
        {103, "setup", 11},     {163, "setup", 11}, {237, "cover", 12},  {403, "form", 13},
        {505, "watermark", 14}, {608, "image", 15}, {846, "device", 16}, {2304, "gutter", 17},
        {2761, "booklet", 18},  {701, nullptr, 0},  {711, nullptr, 0},   {902, nullptr, 0},
    };
    for (const Case& c : cases) {
        g_marks.clear();
        EXPECT_EQ(MarkControlChanged(window, c.feature, 2), c.result) << c.feature;
        if (c.routine == nullptr) {
            EXPECT_TRUE(g_marks.empty()) << c.feature;
            continue;
        }
        // Checks that the change was routed exactly once, and stops before g_marks[0] is read from
        // an empty vector.
        ASSERT_EQ(g_marks.size(), 1u) << c.feature;
        EXPECT_EQ(g_marks[0].routine, c.routine);
        EXPECT_EQ(g_marks[0].window, window);
        EXPECT_EQ(g_marks[0].control, c.feature);
        EXPECT_EQ(g_marks[0].value, 2);
    }
}

class FeatureBindingTest : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        SheetContextTest::SetUp();
        // Binding needs the context that the base SetUp creates, so it comes second; TearDown runs
        // the other way round and unbinds before the base class cleans up.
        BindFeatureRegistry(context);
    }
    void TearDown() override {
        BindFeatureRegistry(nullptr); // no row keeps the freed context
        SheetContextTest::TearDown();
    }
};

TEST_F(FeatureBindingTest, BindingPointsEveryFeatureAtItsSetting) {
    struct Case {
        WORD feature;
        const void* storage;
    };
    // Addresses are compared, not values, so two settings that happen to hold the same number
    // cannot be confused. Buttons of one group, such as 106 and 107, share an address, and so do
    // 156 and 2304, two controls for one setting. The null rows at the end are restore buttons.
    const Case cases[] = {
        {103, &context->Copies},
        {116, &context->Zoom},
        {106, context->lpOrientation},
        {107, context->lpOrientation},
        {111, context->lpMediaSize},
        {114, context->lpOutputPaper},
        {156, context->lpBindMargin},
        {2304, context->lpBindMargin},
        {2306, &context->fMargin},
        {2301, context->lpMarginMode},
        {163, context->PreviewViewList},
        {164, context->PreviewViewList},
        {608, &context->Intensity},
        {846, &context->PdlChangeMarker},
        {2761, context->lpBookletMode},
        {2762, context->lpBookletMode},
        {625, context->lpResolution},
        {701, &context->FontUseFlg},
        {902, context->lpOutput},
        {151, nullptr},
        {615, nullptr},
        {815, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFeatureStorage(c.feature), c.storage) << c.feature;
    for (int i = 0; i < g_FeatureRegistryCount; ++i) {
        const FEATURE_ENTRY& row = g_FeatureRegistry[i];
        EXPECT_EQ(row.storage == nullptr, row.kind == kFeatureRestore) << row.feature;
    }
}

TEST_F(FeatureBindingTest, ValuesAreReadAndWrittenThroughTheBoundContext) {
    EXPECT_EQ(GetFeatureValue(103), static_cast<WORD>(context->Copies.current));
    EXPECT_EQ(GetFeatureValue(111), static_cast<WORD>(context->lpMediaSize->current));
    EXPECT_EQ(GetFeatureDefaultValue(111), context->lpMediaSize->defaultValue);
    EXPECT_EQ(GetFeatureDefaultValue(116), 100);
    EXPECT_EQ(GetFeatureDefaultValue(106), context->lpOrientation->defaultValue);

    // A radio group shares one value: writing one button moves the other.
    SetFeatureValue(107, 2);
    EXPECT_EQ(context->lpOrientation->current, 2);
    EXPECT_EQ(GetFeatureValue(106), 2);
    SetFeatureValue(608, -2);
    EXPECT_EQ(context->Intensity.current, -2);
    // The value is stored signed but returned as a WORD, so -2 reads as 0x10000 - 2 = 0xFFFE. A
    // stored -1 would read as 0xFFFF and look the same as "no value".
    EXPECT_EQ(GetFeatureValue(608), 0xFFFE);
    SetFeatureValue(155, 1);
    EXPECT_EQ(context->BindMargin_Check.current, 1);

    // Restore buttons hold no value.
    SetFeatureValue(151, 5);
    EXPECT_EQ(GetFeatureValue(151), 0xFFFF);
    EXPECT_EQ(GetFeatureDefaultValue(151), -1);
    EXPECT_EQ(GetFeatureKind(151), kFeatureRestore);
    EXPECT_EQ(GetFeatureGroupBits(615), 0x84);
    EXPECT_EQ(GetFeatureRequestFlags(615), 2);
    EXPECT_EQ(GetFeatureGroupBits(163), 0xD8);
    EXPECT_EQ(GetFeatureDialog(2762), 2760);
}

TEST_F(FeatureBindingTest, ADuplicateIsReadUntilTheSheetBindsItsOwnContextAgain) {
    UI_CONTEXT* copy = DuplicateContext(context);
    ASSERT_NE(copy, nullptr);
    // Different copy counts in the two contexts show which one the registry rows point at after
    // each binding.
    copy->Copies.current = 42;
    context->Copies.current = 7;
    BindFeatureRegistry(copy);
    EXPECT_EQ(GetFeatureValue(103), 42);
    SetFeatureValue(143, 1);
    EXPECT_EQ(copy->Collate_Check.current, 1);
    // Must come before the copy is freed, otherwise the storage column would still point into
    // released memory.
    BindFeatureRegistry(context);
    EXPECT_EQ(GetFeatureValue(103), 7);
    FreeContextCopy(&copy);
}

TEST_F(FeatureBindingTest, NamesComeFromTheResourceLibrary) {
    LoadPaperNames();
    struct Case {
        WORD feature;
        SHORT value;
        const char16_t* text;
    };
    // The expected texts are string numbers behind a "#", so the test pins which resource is
    // picked rather than its wording. For 111, the unknown value 9999 gives null while 0 gives an
    // empty name; 103 has no value names at all, so it gives null too.
    const Case cases[] = {
        {114, 2057, u"#21225"}, {111, 9, u"#21211"},   {111, 9999, nullptr}, {111, 0, u""},
        {608, -2, u"#20514"},   {608, 2, u"#20518"},   {845, 3, u"#20538"},  {844, 0, u"#20535"},
        {106, 1, u"#20001"},    {107, 1, u"#20001"},   {605, 3, u"#20511"},  {156, 10, u"#21205"},
        {2304, 10, u"#21205"},  {210, 258, u"#21533"}, {103, 1, nullptr},    {135, 4, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(GetValueName(c.feature, c.value)), Text(c.text)) << c.feature << "=" << c.value;
    EXPECT_EQ(Text(GetFeatureName(103)), u"#20005");
    EXPECT_EQ(Text(GetFeatureName(151)), u"#21206");
    // The buttons of a radio group name their values alike.
    for (auto [a, b] : {std::pair<SHORT, SHORT>{202, 203}, {401, 403}, {611, 612}, {902, 903}, {2761, 2762}})
        for (SHORT v = -2; v <= 4; ++v)
            EXPECT_EQ(Text(GetValueName(a, v)), Text(GetValueName(b, v))) << a << "/" << b << "=" << v;
}

TEST_F(FeatureBindingTest, ContextCreationCountsTheTables) {
    // InitConstraintTables is not called in this test; the counts have to be right from creating
    // the context alone.
    EXPECT_EQ(g_FeatureRegistryCount, 87);
    EXPECT_EQ(g_RuleCount2, 347);
    ASSERT_NE(context->pRuleIndex, nullptr);
    EXPECT_EQ(context->pRuleIndex->runCount[0], 68);
}

} // namespace
