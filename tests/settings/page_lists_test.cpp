// Page-number lists: slots, the list and page-specification texts, the number
// parsers and the margin table.
#include "settings/page_lists.h"
#include "settings/ui_context.h"

#include <gtest/gtest.h>
#include <w32/testing.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Pages = std::vector<SHORT>;

// Gives each test a started machine and its own zeroed PAGE_LISTS, in which all slots are empty.
class PageListsTest : public ::testing::Test {
  protected:
    void SetUp() override { w32test::StartMachine(); }
    PAGE_LISTS lists{};
};

// Reads a slot back as a vector. Valid for slots 1 to 8 only: for a bad slot GetPageSlot leaves
// count alone, and the -1 would then form an invalid range.
Pages Slot(const PAGE_LISTS& lists, int slot) {
    SHORT pages[kPageSlotCapacity] = {};
    int count = -1;
    EXPECT_EQ(GetPageSlot(&lists, slot, &count, pages), 1);
    return Pages(pages, pages + count);
}

// Takes the pages by value, so nothing done to the array while storing can reach the caller's
// vector.
void Store(PAGE_LISTS& lists, int slot, Pages pages) {
    SetPageSlot(&lists, static_cast<int>(pages.size()), slot, pages.data());
}

std::u16string FormatList(Pages pages, int maxChars = 0x7fffffff) {
    WCHAR text[512];
    std::fill(std::begin(text), std::end(text), u'#');
    int written = FormatPageList(pages.data(), static_cast<int>(pages.size()), text, maxChars);
    if (written == 0) return u"<none>";
    std::u16string s(text);
    EXPECT_EQ(written, static_cast<int>(s.size()) + 1);
    return s;
}

std::u16string FormatSpec(const PAGE_LISTS& lists) {
    // A buffer of exactly the measured size, guarded on both sides.
    const int chars = MeasurePageSpecText() / 2;
    std::vector<WCHAR> buffer(chars + 16, u'#');
    FormatPageSpec(&lists, buffer.data() + 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer[i], u'#');
        EXPECT_EQ(buffer[8 + chars + i], u'#') << "written past the measured buffer";
    }
    return std::u16string(buffer.data() + 8);
}

// Works on its own copy with the terminator as a real element, so the parser gets writable text
// and may even overwrite the final zero.
void ParseSpec(PAGE_LISTS& lists, std::u16string text) {
    text.push_back(0);
    ParsePageSpec(&lists, text.data());
}

TEST_F(PageListsTest, MeasuredBufferHoldsTheLongestMarkedTexts) {
    EXPECT_EQ(MeasurePageSpecText(), 496);
    // Marker rows: slots in range and distinct, limits within a slot's capacity.
    int rows = 0;
    // A row with slot 0 ends the marker table. Comparing each row with the ones before it is
    // enough to find a slot used twice.
    for (const PAGE_SPEC_MARKER* row = kPageSpecMarkers; row->slot != 0; ++row, ++rows) {
        EXPECT_GE(row->slot, 1);
        EXPECT_LE(row->slot, kPageSlotCount);
        EXPECT_LE(row->maxPages, kPageSlotCapacity);
        EXPECT_EQ(std::u16string(row->marker).size(), 2u);
        for (const PAGE_SPEC_MARKER* other = kPageSpecMarkers; other != row; ++other)
            EXPECT_NE(other->slot, row->slot);
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(std::u16string(kPageSpecMarkers[0].marker), u"/C");
    EXPECT_EQ(kPageSpecMarkers[0].slot, 2);
    EXPECT_EQ(std::u16string(kPageSpecMarkers[1].marker), u"/P");
    EXPECT_EQ(kPageSpecMarkers[1].slot, 3);
}

TEST_F(PageListsTest, SetPageSlotSortsKeepsThirtySmallestAndIgnoresBadSlots) {
    Pages many;
    // Stored in descending order to show that sorting comes before cutting: if the first thirty
    // were taken as given, pages 6 to 35 would remain instead of 1 to 30.
    for (int p = 35; p >= 1; --p)
        many.push_back(static_cast<SHORT>(p));
    Store(lists, 2, many);
    Pages expected;
    for (int p = 1; p <= 30; ++p)
        expected.push_back(static_cast<SHORT>(p));
    EXPECT_EQ(Slot(lists, 2), expected);
    EXPECT_EQ(GetPageSlotCount(&lists, 2), 30);

    Store(lists, 2, {9, 4});
    EXPECT_EQ(Slot(lists, 2), (Pages{4, 9}));
    // Slot 2 lies at index 1. Its third entry held page 3 from the longer list before, so a 0
    // proves that leftovers are wiped.
    EXPECT_EQ(lists.pages[1][2], 0) << "the rest of the slot is cleared";

    PAGE_LISTS before = lists;
    Store(lists, 0, {1});
    Store(lists, 9, {1});
    EXPECT_EQ(std::memcmp(&before, &lists, sizeof lists), 0);
    EXPECT_EQ(GetPageSlotCount(&lists, 9), 0);
    // For a slot outside 1 to 8 neither output is written, so callers have to set count themselves
    // beforehand.
    int count = 77;
    SHORT pages[kPageSlotCapacity] = {5};
    GetPageSlot(&lists, 0, &count, pages);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(pages[0], 5);

    SHORT one = 3;
    // A negative count is treated as zero and empties the slot, which held 4 and 9.
    SetPageSlot(&lists, -4, 2, &one);
    EXPECT_EQ(Slot(lists, 2), Pages{});
    Store(lists, 8, {7});
    ClearPageSlot(&lists, 8);
    EXPECT_EQ(Slot(lists, 8), Pages{});
}

TEST_F(PageListsTest, CountsAboveThirtyInARecordAreReadAsThirty) {
    // Written directly into the record, past the limit SetPageSlot keeps. Reading has to cap the
    // count as well, since callers such as Slot() provide room for just thirty pages.
    lists.count[3] = 200;
    for (int i = 0; i < kPageSlotCapacity; ++i)
        lists.pages[3][i] = static_cast<SHORT>(i + 1);
    EXPECT_EQ(GetPageSlotCount(&lists, 4), 30);
    EXPECT_EQ(Slot(lists, 4).size(), 30u);
}

TEST_F(PageListsTest, FormatPageListWritesRunsAndItems) {
    // Two neighbouring pages already form a run, 4-5, while equal pages do not, so 7,7 stays two
    // items. With negative pages the hyphen is both sign and range mark, as in -2-0.
    struct Case {
        Pages pages;
        std::u16string text;
    } cases[] = {
        {{1, 2, 3, 5}, u"1-3,5"}, {{4, 5}, u"4-5"},
        {{7, 7}, u"7,7"},         {{3}, u"3"},
        {{-2, -1, 0}, u"-2-0"},   {{1, 3, 4, 5, 9, 10}, u"1,3-5,9-10"},
        {{32767}, u"32767"},      {{-32768}, u"-32768"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatList(c.pages), c.text);
    EXPECT_EQ(FormatList({}), u"<none>");
    WCHAR text[4] = u"xyz";
    EXPECT_EQ(FormatPageList(nullptr, 2, text, 4), 0);
    // A null page array gives 0 and leaves the text buffer as it was.
    EXPECT_EQ(text[0], u'x');
}

TEST_F(PageListsTest, FormatPageListWithALimitWritesOnlyWholeItemsThatFit) {
    // "1-3,5,10-12": limits counted with the terminator.
    EXPECT_EQ(FormatList({1, 2, 3, 5, 10, 11, 12}, 12), u"1-3,5,10-12");
    // The full text has 11 characters and needs 12 with the terminator. One less drops the whole
    // item 10-12 together with its comma, instead of cutting it short.
    EXPECT_EQ(FormatList({1, 2, 3, 5, 10, 11, 12}, 11), u"1-3,5");
    EXPECT_EQ(FormatList({1, 2, 3, 5, 10, 11, 12}, 4), u"1-3");
    // "1-3" needs 4 characters, so only the terminator is written and the result is 1. A limit of
    // 0 leaves no room even for that and gives 0.
    EXPECT_EQ(FormatList({1, 2, 3, 5, 10, 11, 12}, 3), u"");
    EXPECT_EQ(FormatList({1}, 0), u"<none>");
}

TEST_F(PageListsTest, CountDigits) {
    struct Case {
        SHORT value;
        int digits;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {999, 3}, {1000, 4}, {32767, 5}, {-1, 1}, {-32768, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(CountDigits(c.value), c.digits) << c.value;
}

TEST_F(PageListsTest, ParseNumberListReadsFourCharacterNumbers) {
    // A number ends after four digits and the fifth begins the next one, so 12345 is read as 1234
    // and 5. Empty items are skipped, and reading stops quietly at the maximum.
    struct Case {
        std::u16string text;
        int maximum;
        Pages numbers;
    } cases[] = {
        {u"12345,6", 5, {1234, 5, 6}},
        {u"7,,8", 5, {7, 8}},
        {u"1,2,3", 2, {1, 2}},
        {u"", 5, {}},
        {u",", 5, {}},
        {u"0042", 5, {42}},
    };
    for (const Case& c : cases) {
        SHORT numbers[8] = {};
        int n = ParseNumberList(c.text.c_str(), numbers, c.maximum);
        EXPECT_EQ(Pages(numbers, numbers + n), c.numbers) << std::string(c.text.begin(), c.text.end());
    }
    SHORT numbers[2];
    EXPECT_EQ(ParseNumberList(u"1", numbers, 0), 0);
    EXPECT_EQ(ParseNumberList(nullptr, numbers, 2), 0);
}

TEST_F(PageListsTest, ParsePageTokenReportsSeparatorAndConsumedLength) {
    // The end kinds are 1 for the end of the text, 2 for a comma and 3 for a hyphen. The consumed
    // length includes the separator, so position plus consumed is where the next token starts.
    // Digits beyond the fourth are consumed but ignored, unlike in ParseNumberList, which starts a
    // new number with them.
    struct Case {
        std::u16string text;
        int position, consumed, number, endKind;
    } cases[] = {
        {u"12-5", 0, 3, 12, 3},     {u"12-5", 3, 1, 5, 1}, {u"3,4", 0, 2, 3, 2},
        {u"123456", 0, 6, 1234, 1}, {u",", 0, 1, 0, 2},    {u"", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SHORT number = -1;
        int endKind = 0;
        EXPECT_EQ(ParsePageToken(c.text.c_str(), c.position, &number, &endKind), c.consumed);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(endKind, c.endKind);
    }
    SHORT number;
    int endKind;
    EXPECT_EQ(ParsePageToken(nullptr, 0, &number, &endKind), 0);
}

TEST_F(PageListsTest, ParsePageRangeExpandsRunsWithinTheMaximum) {
    // Reversed bounds are put in order, so 3-1 gives 1, 2, 3. An empty item between commas counts
    // as page 0. With two hyphens the last pair wins: 1-3-5 gives 3, 4, 5. The maximum applies to
    // the whole list, so 1-20,21-29 fails with -1 at 28 although neither run alone is too long.
    struct Case {
        std::u16string text;
        int maximum;
        int result;
        Pages pages;
    } cases[] = {
        {u"3-1", 30, 3, {1, 2, 3}},      {u"1-40", 30, -1, {}}, {u"5-", 30, 0, {}},
        {u"1,,2", 30, 3, {1, 0, 2}},     {u"", 30, 0, {}},      {u"1-3-5", 30, 3, {3, 4, 5}},
        {u"1-3,5", 30, 4, {1, 2, 3, 5}}, {u"1-28", 28, 28, {}}, {u"1-29", 28, -1, {}},
        {u"1-20,21-29", 28, -1, {}},     {u"1,2,3", 2, -1, {}}, {u"1,2", 2, 2, {1, 2}},
    };
    for (const Case& c : cases) {
        // Four extra elements behind the maximum keep the marker 999, so an overrun is seen even
        // when the result is -1.
        std::vector<SHORT> pages(c.maximum + 4, 999);
        int n = ParsePageRange(c.text.c_str(), pages.data(), c.maximum);
        EXPECT_EQ(n, c.result) << std::string(c.text.begin(), c.text.end());
        for (int i = c.maximum; i < c.maximum + 4; ++i)
            EXPECT_EQ(pages[i], 999) << "written past the maximum";
        // Pages are compared only for a positive result with pages given; for 1-28 just the count
        // is checked.
        if (n > 0 && !c.pages.empty()) {
            EXPECT_EQ(Pages(pages.begin(), pages.begin() + n), c.pages);
        }
    }
    SHORT pages[2];
    EXPECT_EQ(ParsePageRange(nullptr, pages, 2), 0);
}

TEST_F(PageListsTest, FormatPageSpecWritesTheMarkedSlots) {
    EXPECT_EQ(FormatSpec(lists), u"");
    Store(lists, 2, {1, 2, 3});
    Store(lists, 3, {5});
    Store(lists, 1, {8}); // unmarked slots are carried but never written
    EXPECT_EQ(FormatSpec(lists), u"/C1-3/P5");
    // An empty slot leaves out its marker as well, not just its pages.
    ClearPageSlot(&lists, 2);
    EXPECT_EQ(FormatSpec(lists), u"/P5");
}

TEST_F(PageListsTest, FormatPageSpecStaysInsideTheMeasuredBuffer) {
    // Thirty scattered four-digit pages need 149 characters, more than either
    // marker row allows; only whole items that fit are written.
    Pages chapter, inserter;
    // Steps of two prevent runs, so each page costs four digits and, after the first, a comma.
    for (int i = 0; i < 30; ++i) {
        chapter.push_back(static_cast<SHORT>(1000 + 2 * i));
        inserter.push_back(static_cast<SHORT>(3000 + 2 * i));
    }
    Store(lists, 2, chapter);
    Store(lists, 3, inserter);
    std::u16string text = FormatSpec(lists);
    size_t p = text.find(u"/P");
    ASSERT_EQ(text.rfind(u"/C", 0), 0u);
    ASSERT_NE(p, std::u16string::npos);
    // The characters between the two markers. At most 24 pages fit: 24 * 5 - 1 is 119, and a 25th
    // would need 124.
    EXPECT_LE(p - 2, 120u);
    EXPECT_LE(text.size() - p - 2, 112u);
    EXPECT_NE(text[p - 1], u',');

    // Reading the text back gives a prefix of each slot.
    PAGE_LISTS back{};
    ParseSpec(back, text);
    Pages c = Slot(back, 2), i = Slot(back, 3);
    ASSERT_FALSE(c.empty());
    ASSERT_FALSE(i.empty());
    // Pages that did not fit are lost from the end, so what returns is the smallest pages of the
    // slot and not a selection.
    EXPECT_EQ(c, Pages(chapter.begin(), chapter.begin() + c.size()));
    EXPECT_EQ(i, Pages(inserter.begin(), inserter.begin() + i.size()));
}

TEST_F(PageListsTest, FormatPageSpecWritesAtMostTheRowsPages) {
    Pages thirty;
    for (int p = 1; p <= 30; ++p)
        thirty.push_back(static_cast<SHORT>(3 * p));
    // Multiples of three never form a run, and the text stays short: 28 of these pages need 80
    // characters. It is therefore the row's limit of 28 pages that cuts the list, not its
    // character limit.
    Store(lists, 3, thirty);
    PAGE_LISTS back{};
    ParseSpec(back, FormatSpec(lists));
    EXPECT_EQ(Slot(back, 3), Pages(thirty.begin(), thirty.begin() + 28));
}

TEST_F(PageListsTest, ParsePageSpecReadsMarkersBackwards) {
    // Because reading goes from the end to the start, an earlier marker overwrites a later one:
    // /C/C5 leaves the chapter slot empty. Text without a marker in front goes to slot 2, so 4/C1
    // gives 4. Markers are case-sensitive, and unknown ones are dropped.
    struct Case {
        std::u16string text;
        Pages chapter, inserter;
    } cases[] = {
        {u"/P5,7/C2", {2}, {5, 7}}, {u"4/C1", {4}, {}}, {u"/X3/P2", {}, {2}},
        {u"/c1", {}, {}},           {u"", {}, {}},      {u"/C3-1/P", {1, 2, 3}, {}},
        {u"/C1-40/P9", {}, {9}}, // a list that does not fit stores an empty slot
        {u"/C/C5", {}, {}},      // the first marker in the text decides
        {u"2,1", {1, 2}, {}},       {u"/", {}, {}},
    };
    for (const Case& c : cases) {
        // Slots 2 and 3 are filled first to prove that parsing empties them even when the text has
        // nothing for them. Slot 5 has no marker and must keep its page.
        Store(lists, 2, {100});
        Store(lists, 3, {200});
        Store(lists, 5, {300});
        ParseSpec(lists, c.text);
        std::string name(c.text.begin(), c.text.end());
        EXPECT_EQ(Slot(lists, 2), c.chapter) << name;
        EXPECT_EQ(Slot(lists, 3), c.inserter) << name;
        EXPECT_EQ(Slot(lists, 5), Pages{300}) << name;
    }
}

TEST_F(PageListsTest, PageSpecRoundTrips) {
    // The last case carries all thirty pages because they shrink to the single run 1-30. Scattered
    // pages in that number would be cut, so they could not survive the round trip.
    struct Case {
        Pages chapter, inserter;
    } cases[] = {
        {{1, 2, 3}, {5}},
        {{}, {2, 4, 6, 7, 8}},
        {{10}, {}},
        {{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
         {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 9999}},
    };
    for (const Case& c : cases) {
        PAGE_LISTS source{}, back{};
        Store(source, 2, c.chapter);
        Store(source, 3, c.inserter);
        // A leftover page that the second case, with its empty chapter list, has to remove.
        Store(back, 2, {77});
        ParseSpec(back, FormatSpec(source));
        EXPECT_EQ(Slot(back, 2), c.chapter);
        EXPECT_EQ(Slot(back, 3), c.inserter);
    }
}

// The overloads taking a context must act on its pagenumStr member, with the same text format and
// the same buffer size as for a bare PAGE_LISTS.
TEST_F(PageListsTest, AContextsPageListsGoThroughTheSameText) {
    auto context = std::make_unique<UI_CONTEXT>();
    std::memset(context.get(), 0, sizeof(UI_CONTEXT));
    Store(context->pagenumStr, 2, {1, 2, 3});
    Store(context->pagenumStr, 3, {5});
    std::vector<WCHAR> text(MeasurePageSpecText() / 2, u'#');
    FormatPageSpec(context.get(), text.data());
    EXPECT_EQ(std::u16string(text.data()), u"/C1-3/P5");
    std::u16string input = u"/P9/C4-5";
    input.push_back(0);
    ParsePageSpec(context.get(), input.data());
    EXPECT_EQ(Slot(context->pagenumStr, 2), (Pages{4, 5}));
    EXPECT_EQ(Slot(context->pagenumStr, 3), Pages{9});
}

TEST_F(PageListsTest, ParsePageSpecReadsNoFurtherThanTheMeasuredBuffer) {
    // A hand-made text longer than any page-specification buffer: the part
    // beyond the buffer's size is cut off and never read.
    const int maxLength = MeasurePageSpecText() / 2 - 1;
    std::u16string text = u"/P";
    // Padding with commas adds length without adding pages, so slot 3 must come out empty and any
    // page found in slot 2 could only come from beyond the bound.
    while (static_cast<int>(text.size()) < maxLength)
        text += u",";
    text += u"/C7"; // lies beyond the bound
    ParseSpec(lists, text);
    EXPECT_EQ(Slot(lists, 2), Pages{});
    EXPECT_EQ(Slot(lists, 3), Pages{});

    // The counterpart: the marker ends exactly at the limit, 244 + 3 = 247 characters, and must
    // still be read. Together the two texts catch a bound that is off by one in either direction.
    std::u16string inside(maxLength - 3, u',');
    inside = u"/P" + inside.substr(2) + u"/C7";
    ASSERT_EQ(static_cast<int>(inside.size()), maxLength);
    ParseSpec(lists, inside);
    EXPECT_EQ(Slot(lists, 2), Pages{7});
}

TEST_F(PageListsTest, MarginTableAnswersEveryLookupWithItsSingleRow) {
    ASSERT_GE(kMarginRecordCount, 1);
    // Arbitrary, negative and extreme keys all get the same row, so a lookup never fails.
    struct Case {
        SHORT key, variant;
    } cases[] = {{0, 0}, {7, 0}, {7, 3}, {-1, 5}, {32767, -32768}};
    for (const Case& c : cases) {
        MARGIN_RECORD record;
        // Filled with a non-zero pattern so that the zeros checked below must have been written by
        // the lookup.
        std::memset(&record, 0xAB, sizeof record);
        EXPECT_EQ(GetMarginRecord(&record, c.key, c.variant), &record);
        EXPECT_EQ(record.nameId, 21200);
        EXPECT_EQ(record.minWidth, 0);
        EXPECT_EQ(record.maxWidth, 0);
        EXPECT_EQ(record.minLength, 0);
        EXPECT_EQ(record.maxLength, 0);
        EXPECT_EQ(record.printableWidth, 0);
        EXPECT_EQ(record.printableLength, 0);
        LONG margins[5] = {9, 9, 9, 9, 9};
        EXPECT_EQ(GetPrintableMargins(margins, c.key, c.variant), margins);
        // The combined value is 0 only if all four margins are. The fifth element keeps its 9,
        // since the function may fill no more than four.
        EXPECT_EQ(margins[0] | margins[1] | margins[2] | margins[3], 0);
        EXPECT_EQ(margins[4], 9);
    }
}

} // namespace
