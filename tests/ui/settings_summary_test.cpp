// The settings summary of a sheet's settings: the text of each tab as the
// rows of its table write it (texts by string id, names and values through
// the feature registry), rows left out for disabled features, the handler
// lines that depend on the settings, the fax cover-sheet steps, and the
// enable states of the open pages left as they were.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "platform/reslib/reslib.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/enable_rules.h"
#include "ui/constraints/feature_registry.h"
#include "ui/constraints/paper_table.h"
#include "ui/library/settings_summary.h"

#include <string>
#include <vector>

namespace {

std::u16string Res(UINT id) {
    return reslib::StringText(id);
}
// A missing name comes back as null and is turned into an empty string here, because a
// std::u16string must not be built from a null pointer.
std::u16string Name(WORD feature) {
    LPCWSTR name = GetFeatureName(feature);
    return name != nullptr ? name : u"";
}
std::u16string ValueOf(WORD feature, SHORT value) {
    LPCWSTR name = GetValueName(feature, value);
    return name != nullptr ? name : u"";
}
// The search finds an empty part in any text, so checks for a whole row put the separators \r\n
// and \t around the names they look for.
bool Has(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

class Summary : public uitest::SheetContextTest {
  protected:
    // Builds one tab and returns its text as a copy that ends at the first null, so it outlives
    // the local buffer. A failed build is reported without stopping the test.
    std::u16string Build(int tab) {
        // BuildSettingsSummary is given no length, so the buffer is made far larger than a tab
        // needs. Filled with zeros, it reads as an empty text if nothing is written.
        std::vector<WCHAR> buffer(65536, 0);
        EXPECT_EQ(BuildSettingsSummary(buffer.data(), context, tab), 1);
        // The name and value lookups take no context argument and go through the bound registry.
        // Binding again after the build makes the caller's next lookups use this test's settings.
        BindFeatureRegistry(context);
        return buffer.data();
    }
    // SetFeatureValue acts on whatever the registry is bound to, so the context has to be bound
    // first.
    void Set(WORD feature, SHORT value) {
        BindFeatureRegistry(context);
        SetFeatureValue(feature, value);
    }
};

TEST_F(Summary, SetupTabStartsWithOrientationAndSizesAndListsCopies) {
    Set(111, 9);
    Set(114, 9);
    context->Copies.current = 7;
    const std::u16string text = Build(0);
    BindFeatureRegistry(context);
    // The expected opening is put together from the same lookups instead of fixed wording, so the
    // check covers the order of the rows, their tabs and line breaks, and the two spaces before
    // each size label.
    const std::u16string start = Res(20000) + u"\t" + ValueOf(106, SHORT(GetFeatureValue(106))) + u"\r\n" +
                                 Res(20007) + u"\t" + ValueOf(111, 9) + u"  " + GetPaperSizeLabel(9) +
                                 u"\r\n" + Res(20008) + u"\t" + ValueOf(114, 9) + u"  " +
                                 GetPaperSizeLabel(9);
    EXPECT_EQ(text.substr(0, start.size()), start);
    EXPECT_TRUE(Has(text, u"\r\n" + Name(103) + u"\t7")) << "the copies as a number";
}

TEST_F(Summary, MediaTypeInterleaveLinesAndDisabledRowsLeftOut) {
    Set(122, 127);
    BindFeatureRegistry(context);
    EvaluateControlEnableRules(nullptr, context);
    // The media type must be enabled first; otherwise a missing row could just as well be one left
    // out for a disabled feature.
    ASSERT_EQ(GetControlEnableState(122), 1);
    const std::u16string text = Build(0);
    EXPECT_TRUE(Has(text, u"\r\n" + Res(20010) + u"\t" + ValueOf(122, 127) + u"\r\n  " + Res(26402) + u"\t"));
    EXPECT_TRUE(Has(text, u"\r\n  " + Res(20009) + u"\t"));
    // A feature disabled for the summarised settings has no row.
    for (WORD feature : {125, 133, 135, 160, 131, 139, 142, 143, 157}) {
        // An enabled feature proves nothing about rows being left out, so it is passed over.
        if (GetControlEnableState(SHORT(feature)) == 1) continue;
        EXPECT_FALSE(
            Has(text, u"\t" + ValueOf(feature, SHORT(GetFeatureValue(feature))) + u"\r\n" + Name(feature)))
            << feature;
    }
}

TEST_F(Summary, ImageTabShowsTheDitherOnlyForTheFirstDitherType) {
    struct Case {
        SHORT type;
        bool dither;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        Set(603, c.type);
        const std::u16string text = Build(4);
        // With position 0, rfind can match only at the very start, which makes it a starts-with
        // test. The same form is used for the other tabs below.
        EXPECT_EQ(text.rfind(Name(603) + u"\t", 0), 0u) << "the name starts the tab";
        EXPECT_EQ(Has(text, u"\r\n" + Res(20510) + u"\t"), c.dither) << c.type;
        EXPECT_TRUE(Has(text, u"\r\n" + Res(20513) + u"\t"));
    }
}

TEST_F(Summary, WatermarkTabListsTheStoredTextsAlsoWhenOff) {
    WATERMARK_BLOCK* block = context->pBlockSet->waterMark;
    ASSERT_NE(block, nullptr);
    // Entries 1 and 2 are read next, so the list needs at least three.
    ASSERT_GE(block->WMarkListNum, 3);
    const std::u16string second = block->list[1].text, third = block->list[2].text;
    context->Watermark_Use.current = 0;
    const std::u16string off = Build(3);
    EXPECT_EQ(off.rfind(Res(20400) + u"\t" + Res(21111), 0), 0u);
    EXPECT_TRUE(Has(off, u"\r\n" + Res(26423) + u"\r\n  " + second + u"\r\n  " + third));
    EXPECT_FALSE(Has(off, Res(26414)));

    context->Watermark_Use.current = 1;
    // The index counts from 0: 1 selects list[1], whose text is held in second.
    context->bWatermarkCurrent = 1;
    const std::u16string on = Build(3);
    EXPECT_TRUE(Has(on, u"\r\n  " + Res(26414) + u"\t" + second));
    const WATERMARK_ENTRY& e = block->list[1];
    std::u16string angle = u"\r\n  " + Res(26419) + u"\t";
    // The stored angle is divided by ten, so 450 is looked for as 45. The characters are digits or
    // a minus sign, which widen to char16_t unchanged.
    for (char c : std::to_string(e.angle / 10))
        angle += char16_t(c);
    EXPECT_TRUE(Has(on, angle + u" " + Res(26420))) << "the angle in degrees";
}

TEST_F(Summary, FaxTabTellsDestinationFieldsOnlyInPersonalMode) {
    FAXCOVER_BLOCK* cover = context->pBlockSet->faxCover;
    ASSERT_NE(cover, nullptr);
    lstrcpyW(cover->ReceiptName, u"Sato");
    context->FaxCover_ReceiveSetup.current = 1;
    context->FaxCover_ReceiveName.current = 1;
    struct Case {
        SHORT mode;
        std::u16string line;
    };
    // In mode 2 the receipt name follows the field's value on the same row; in mode 1 the row ends
    // right after that value, although the name is still stored.
    const Case cases[] = {
        {2, u"\r\n    " + Res(21127) + u"\t" + Res(21110) + u"\tSato"},
        {1, u"\r\n    " + Res(21127) + u"\t" + Res(21110) + u"\r\n"},
    };
    for (const Case& c : cases) {
        context->FaxCover_ReceivePersonal.current = c.mode;
        const std::u16string text = Build(5);
        EXPECT_EQ(text.rfind(Res(26200), 0), 0u);
        EXPECT_TRUE(Has(text, c.line)) << c.mode;
    }
    // Without the destination set-up: the fixed form's text.
    lstrcpyW(cover->Fixedform, u"Dear all");
    context->FaxCover_ReceiveSetup.current = 0;
    EXPECT_TRUE(Has(Build(5), u"\r\n  " + Res(26202) + u"\t" + Res(26203) + u"\t\tDear all\r\n"));

    // The comment closes the tab, one line each; an empty line is a blank.
    lstrcpyW(cover->Text, u"one\r\n\r\nthree");
    const std::u16string text = Build(5);
    // Each comment line is indented by two spaces. The empty middle line is written as one blank,
    // which together with the indent gives three spaces.
    EXPECT_TRUE(Has(text, u"\r\n  " + Res(26216) + u"\r\n  " + std::u16string(65, u'-') +
                              u"\r\n  one\r\n   \r\n  three\r\n"));
}

// Tabs 1, 2 and 6 are checked by their first text alone; the other four have tests of their own
// above.
TEST_F(Summary, FormAndFontTabsStartWithTheirTitles) {
    EXPECT_EQ(Build(2).rfind(Res(26411), 0), 0u);
    EXPECT_EQ(Build(6).rfind(Res(26408), 0), 0u);
    EXPECT_EQ(Build(1).rfind(Res(20100), 0), 0u);
}

TEST_F(Summary, SummarisingAnotherSetLeavesThePagesEnableStates) {
    BindFeatureRegistry(context);
    EvaluateControlEnableRules(nullptr, context);
    std::vector<LONG> before;
    for (SHORT feature : {122, 125, 131, 139, 142, 606, 902})
        before.push_back(GetControlEnableState(feature));
    // Another set with FAX output and raster mode.
    Set(902, 1);
    Set(612, 1);
    for (int tab = 0; tab < 7; ++tab)
        Build(tab);
    // The rules are not evaluated again in between, so a state that differs now was changed by the
    // building of the seven tabs or by the two values set before it.
    std::vector<LONG> after;
    for (SHORT feature : {122, 125, 131, 139, 142, 606, 902})
        after.push_back(GetControlEnableState(feature));
    EXPECT_EQ(after, before);
    // A null buffer and a null context are each refused with 0.
    EXPECT_EQ(BuildSettingsSummary(nullptr, context, 0), 0);
    WCHAR one[4];
    EXPECT_EQ(BuildSettingsSummary(one, nullptr, 0), 0);
}

TEST_F(Summary, PadLabels) {
    struct Case {
        WORD selector;
        std::u16string text;
    };
    // The results are wrapped in strings so that texts are compared and not addresses. Selectors 1
    // and 9 must therefore give an empty string, never null.
    for (const Case& c : {Case{1, u""}, Case{2, u"\t\t"}, Case{3, u"\t"}, Case{6, u"\t"}, Case{9, u""}})
        EXPECT_EQ(std::u16string(GetPadLabel(c.selector)), c.text) << c.selector;
}

} // namespace
