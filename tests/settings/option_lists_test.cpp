// The option library and its one query, as the settings model and the
// dialogs use them.
#include "settings/option_lists.h"

#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <string>
#include <vector>

namespace {

// Opens an option library on a simulated machine and sends its lists through QueryOptionList,
// checking both the returned number and what was written to the buffer. Lists come in three kinds,
// text, paper and range, and an operation that does not suit the list's kind answers 0. Buffers
// are filled with marker values beforehand so that a write too many, or one that should not
// happen, is seen. The fixture opens the library before each of its tests and closes it
// afterwards.
class OptionListsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        lib = OpenOptionLibrary();
        ASSERT_NE(lib, nullptr);
    }
    void TearDown() override { CloseOptionLibrary(lib); }
    // Forwards to the library under test. The meaning of size depends on the operation: characters
    // per slot for names, bytes per element for OPTQ_VALUES.
    LONG Query(SHORT list, WORD op, LPVOID buffer = nullptr, WORD index = 0, WORD size = 0) {
        return QueryOptionList(lib, list, op, buffer, index, size);
    }
    OPTION_LIB lib = nullptr;
};

TEST_F(OptionListsTest, OpensTheResourceLibraryOfTheDriverDirectory) {
    EXPECT_NE(lib->module, nullptr);
    WCHAR name[OPTION_NAME_CHARS] = {};
    EXPECT_GT(Query(OPTLIST_PAPER, OPTQ_DEFAULT_NAME, name, 0, OPTION_NAME_CHARS), 0);
    EXPECT_NE(name[0], 0);
}

// Texts go missing, values and sizes keep working.
TEST(OptionLibraryWithoutResources, NamesAreEmptyAndValuesWork) {
    w32test::StartMachine();
    // Has to come after the machine is started and before the library is opened, because opening
    // is what looks for the resource module.
    w32test::RemoveResourceLibrary();
    OPTION_LIB lib = OpenOptionLibrary();
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->module, nullptr);
    WCHAR name[OPTION_NAME_CHARS];
    std::fill(std::begin(name), std::end(name), u'#');
    EXPECT_EQ(QueryOptionList(lib, OPTLIST_PAPER, OPTQ_NAME, name, 1, OPTION_NAME_CHARS), 0);
    EXPECT_EQ(name[0], 0);
    // The default still comes out right because values are read from the option tables; just the
    // texts need the resource module.
    EXPECT_EQ(GetOptionDefault(lib, OPTLIST_PAPER), 9);
    CloseOptionLibrary(lib);
}

TEST_F(OptionListsTest, CloseFreesTheBlock) {
    int before = w32test::LiveMemoryBlocks();
    OPTION_LIB other = OpenOptionLibrary();
    // An open library costs exactly one memory block, so the count must return to its old value
    // after closing.
    EXPECT_EQ(w32test::LiveMemoryBlocks(), before + 1);
    CloseOptionLibrary(other);
    EXPECT_EQ(w32test::LiveMemoryBlocks(), before);
    CloseOptionLibrary(nullptr);
}

TEST_F(OptionListsTest, OpenFailsOnlyWithoutMemory) {
    w32test::FailNth(w32test::Fault::Alloc, 1);
    EXPECT_EQ(OpenOptionLibrary(), nullptr);
}

TEST_F(OptionListsTest, Defaults) {
    // An expected 0 is ambiguous: it can be a real default, a list without rows, or an unknown
    // list such as -1.
    struct Case {
        SHORT list;
        LONG expected;
    } cases[] = {
        {OPTLIST_PAPER, 9},
        {OPTLIST_OUTPUT_PAPER, 257},
        {OPTLIST_ZOOM, 100},
        {182, 1}, // no flag: item 0
        {97, 0},  // no rows
        {53, 2},
        {59, 1}, // default not first
        {56, 0},
        {OPTLIST_PAPER_DOTS, 9},
        {-1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetOptionDefault(lib, c.list), c.expected) << c.list;
        LONG stored = -77;
        // Cases with 0 are left out since a list that does not exist may leave the marker -77 in
        // place.
        if (c.expected) {
            EXPECT_EQ(Query(c.list, OPTQ_DEFAULT, &stored), c.expected);
            EXPECT_EQ(stored, c.expected) << c.list;
        }
    }
}

TEST_F(OptionListsTest, RangeQueries) {
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_MAXIMUM), 999);
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_MINIMUM), 1);
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_STEP), 1);
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_COUNT), 1);
    EXPECT_EQ(Query(56, OPTQ_MINIMUM), -2);
    // Operations of the other kinds answer 0 and write nothing.
    LONG buffer[4] = {-7, -7, -7, -7};
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_VALUES, buffer, 0, 4), 0);
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_VALUE, buffer), 0);
    EXPECT_EQ(Query(OPTLIST_COPIES, OPTQ_DEFAULT_SIZE, buffer), 0);
    EXPECT_EQ(buffer[0], -7);
    // Range operations of a text list answer 0.
    EXPECT_EQ(Query(OPTLIST_ORIENTATION, OPTQ_MAXIMUM), 0);
}

TEST_F(OptionListsTest, PaperQueries) {
    LONG size[2] = {};
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_DEFAULT_SIZE, size), 1);
    EXPECT_EQ(size[0], 21000);
    EXPECT_EQ(size[1], 29700);
    LONG untouched[2] = {-7, -7};
    // Fourteen papers have the indexes 0 to 13, so 14 is the first invalid one: the answer is 0
    // and the buffer keeps its markers.
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_SIZE, untouched, 14), 0);
    EXPECT_EQ(untouched[0], -7);
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_SIZE, size, 13), 13);
    EXPECT_EQ(size[0], 21590);

    LONG area[4] = {};
    EXPECT_EQ(Query(OPTLIST_PAPER_DOTS, OPTQ_AREA, area, 2), 2);
    EXPECT_EQ(area[2], 1700);
    EXPECT_EQ(area[3], 2432);
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_DEFAULT_AREA, area), 1);
    EXPECT_EQ(area[2], 20594);

    // Room for fourteen rectangles of four LONGs plus one marker element that shows a write past
    // the end.
    std::vector<LONG> all(14 * 4 + 1, -7);
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_AREAS, all.data()), 14);
    EXPECT_EQ(all[4 * 13 + 3], 27534);
    EXPECT_EQ(all[14 * 4], -7) << "written past the last item";
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_SIZES, all.data()), 14);
    // Sizes are stored in pairs, so element 17 is the length of item 8.
    EXPECT_EQ(all[2 * 8 + 1], 43180);

    // Paper codes are zero-extended; the values 2049 and up pass unchanged.
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_VALUE, nullptr, 13), 2049);
    // Paper operations of a text list answer 0.
    EXPECT_EQ(Query(OPTLIST_OUTPUT_PAPER, OPTQ_DEFAULT_SIZE, size), 0);
}

TEST_F(OptionListsTest, ValueQueries) {
    EXPECT_EQ(Query(31, OPTQ_COUNT), 8) << "repeated values are items of their own";
    EXPECT_EQ(Query(OPTLIST_OUTPUT_PAPER, OPTQ_COUNT), 15);

    std::vector<LONG> values(16, -7);
    EXPECT_EQ(Query(56 + 114, OPTQ_VALUES, values.data(), 0, 4), 0); // list 170 is a range: nothing
    EXPECT_EQ(values[0], -7);
    // OPTQ_VALUES answers 0 even when it fills the buffer, so its result cannot tell success from
    // failure. The six items are written and the remaining markers stay.
    EXPECT_EQ(Query(OPTLIST_SOURCE, OPTQ_VALUES, values.data(), 0, 4), 0);
    EXPECT_EQ(values, (std::vector<LONG>{7, 1, 2, 258, 259, 4, -7, -7, -7, -7, -7, -7, -7, -7, -7, -7}));

    std::vector<SHORT> narrow(8, -7);
    // With a size of 2 the same values are written as SHORTs, so the size passed must match the
    // buffer's element type.
    EXPECT_EQ(Query(OPTLIST_SOURCE, OPTQ_VALUES, narrow.data(), 0, 2), 0);
    EXPECT_EQ(narrow, (std::vector<SHORT>{7, 1, 2, 258, 259, 4, -7, -7}));

    LONG value = 0;
    EXPECT_EQ(Query(OPTLIST_SOURCE, OPTQ_VALUE, &value, 3), 258);
    EXPECT_EQ(value, 258);
    EXPECT_EQ(Query(OPTLIST_SOURCE, OPTQ_VALUE, &value, 6), 0);
}

// A null buffer is answered with 0 except for the operations that report
// their result alone; a null OPTION_LIB answers 0 to everything.
TEST_F(OptionListsTest, NullBuffersAndNullLibrary) {
    // The expected column is for a call without a buffer. The same operations are then repeated
    // with a buffer but no library, where the answer must be 0 throughout.
    struct Case {
        SHORT list;
        WORD op;
        LONG expected;
    } cases[] = {
        {OPTLIST_PAPER, OPTQ_COUNT, 14},
        {OPTLIST_PAPER, OPTQ_VALUE, 8},
        {OPTLIST_PAPER, OPTQ_DEFAULT, 9},
        {OPTLIST_COPIES, OPTQ_MAXIMUM, 999},
        {OPTLIST_PAPER, OPTQ_NAMES, 0},
        {OPTLIST_PAPER, OPTQ_NAME, 0},
        {OPTLIST_PAPER, OPTQ_DEFAULT_SIZE, 0},
        {OPTLIST_PAPER, OPTQ_SIZES, 0},
        {OPTLIST_SOURCE, OPTQ_VALUES, 0},
        {OPTLIST_PAPER, OPTQ_DEFAULT_AREA, 0},
        {OPTLIST_PAPER, 99, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Query(c.list, c.op), c.expected) << c.list << " op " << c.op;
        LONG buffer[64] = {};
        EXPECT_EQ(QueryOptionList(nullptr, c.list, c.op, buffer, 0, 4), 0) << c.list << " op " << c.op;
    }
}

TEST_F(OptionListsTest, NamesAreCutToTheirSlots) {
    WCHAR full[OPTION_NAME_CHARS] = {};
    LONG length = Query(OPTLIST_PAPER, OPTQ_NAME, full, 1, OPTION_NAME_CHARS);
    ASSERT_GT(length, 1);
    // The returned length does not count the terminator.
    EXPECT_EQ(length, static_cast<LONG>(std::u16string(full).size()));

    // A slot of two characters keeps one and the terminator.
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_NAME, small, 1, 2), 1);
    EXPECT_EQ(small[0], full[0]);
    EXPECT_EQ(small[1], 0);
    // The slot size passed was 2, so the third character must survive although the array has room
    // for it.
    EXPECT_EQ(small[2], u'#');

    // All names: one slot per item; items without a string id stay empty.
    std::vector<WCHAR> slots(2 * 8, u'#');
    // The answer is items times slot size, 2 * 8 = 16, even though both names are empty; it is not
    // a count of characters written.
    EXPECT_EQ(Query(OPTLIST_ORIENTATION, OPTQ_NAMES, slots.data(), 0, 8), 16);
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[8], 0);
    std::vector<WCHAR> papers(14 * OPTION_NAME_CHARS, u'#');
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_NAMES, papers.data(), 0, OPTION_NAME_CHARS), 14 * OPTION_NAME_CHARS);
    // Item 1 begins one whole slot into the buffer, whatever the length of the name before it.
    EXPECT_EQ(std::u16string(papers.data() + OPTION_NAME_CHARS), std::u16string(full));

    // An index beyond the list clears the buffer and answers 0.
    WCHAR cleared[8] = {u'#', u'#'};
    EXPECT_EQ(Query(OPTLIST_PAPER, OPTQ_NAME, cleared, 14, 8), 0);
    EXPECT_EQ(cleared[0], 0);
}

} // namespace
