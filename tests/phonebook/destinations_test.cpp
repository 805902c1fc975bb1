// The destination list of the phone-book window through adds, removes, sorts
// by each column and person deletes: after each step the list shows the
// destinations in the order the person made, every row names its own entry of
// the window's table, and OK hands the caller that list in that order.
#include "phonebook/support/phonebook_fixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pbtest {
namespace {

// A person of the book: the seven cells as the lists show them.
struct Person {
    const char* name;
    const char* fax;
    const char* company;
    const char* department;
    int ecm, overseas, v34;
};
constexpr Person kBook[] = {
    {"Abe", "0301", "C1", "D2", 1, 0, 1},  {"Baba", "0306", "C2", "D1", 0, 1, 0},
    {"Ito", "0302", "C1", "D3", 1, 1, 0},  {"Kato", "0303", "C2", "D2", 1, 0, 0},
    {"Ueda", "0304", "C3", "D1", 0, 0, 0}, {"Oda", "0305", "C1", "", 1, 1, 1},
};

std::string Book() {
    std::string book = BookHeader(DefaultGroups());
    for (const Person& p : kBook)
        book +=
            PersonRow(std::string(p.name) + "," + p.fax + "," + p.company + "," + p.department + "," +
                      std::to_string(p.ecm) + "," + std::to_string(p.overseas) + "," + std::to_string(p.v34));
    return book + "\x1A";
}

const Person& ByName(const std::string& name) {
    for (const Person& p : kBook)
        if (name == p.name) return p;
    ADD_FAILURE() << "no person " << name;
    return kBook[0];
}

std::vector<std::u16string> Cells(const Person& p) {
    auto onOff = [](int flag) { return std::u16string(flag ? u"ON" : u"OFF"); };
    return {Wide(p.name), Wide(p.fax),       Wide(p.company), Wide(p.department),
            onOff(p.ecm), onOff(p.overseas), onOff(p.v34)};
}

// A step of the person: add a person to the destinations (by name), remove
// the destination at a row, click a header of the destination list, delete a
// person from the book (by name).
struct Step {
    enum Kind { Add, Remove, Sort, DeletePerson } kind;
    int arg = 0;
    std::string name;
};
Step AddStep(const std::string& name) {
    return {Step::Add, 0, name};
}
Step RemoveStep(int row) {
    return {Step::Remove, row, ""};
}
Step SortStep(int column) {
    return {Step::Sort, column, ""};
}
Step DeleteStep(const std::string& name) {
    return {Step::DeletePerson, 0, name};
}

// The row of the person list that shows the name, or -1.
int PersonRowOf(HWND persons, const std::string& name) {
    for (int r = 0; r < Rows(persons); ++r)
        if (CellText(persons, r, 0) == Wide(name)) return r;
    return -1;
}

// Carries the step out in the window as a person does it.
void Perform(HWND w, const Step& step) {
    HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
    HWND destinations = GetDlgItem(w, kDestinations);
    switch (step.kind) {
    case Step::Add:
    case Step::DeletePerson: {
        w32test::ClickTreeItem(tree, Root(tree));
        const int row = PersonRowOf(persons, step.name);
        ASSERT_GE(row, 0) << step.name;
        w32test::ClickListRow(persons, row);
        if (step.kind == Step::DeletePerson) w32test::PushMessageBoxAnswer(IDYES);
        w32test::ClickItem(w, step.kind == Step::Add ? kAdd : kDelete);
        break;
    }
    case Step::Remove:
        w32test::ClickListRow(destinations, step.arg);
        w32test::ClickItem(w, kRemove);
        break;
    case Step::Sort:
        w32test::ClickListColumn(destinations, step.arg);
        break;
    }
}

// The destination list shows the persons in that order, each row names its
// own entry, and the counter counts them.
void ExpectList(HWND w, const std::vector<std::string>& names) {
    HWND list = GetDlgItem(w, kDestinations);
    ASSERT_EQ(Rows(list), int(names.size()));
    for (int r = 0; r < Rows(list); ++r) {
        std::vector<std::u16string> cells;
        for (int column = 0; column < 7; ++column)
            cells.push_back(CellText(list, r, column));
        EXPECT_EQ(cells, Cells(ByName(names[size_t(r)]))) << "row " << r;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = r;
        SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&item));
        EXPECT_EQ(item.lParam, r) << "the row names its entry";
    }
    EXPECT_EQ(Text(w, kCounter), Wide(std::to_string(names.size()) + "/100"));
}

// What OK handed back: the destinations in that order.
void ExpectReturned(const PHONEBOOK_BLOCK& block, const std::vector<std::string>& names) {
    ASSERT_EQ(block.count, LONG(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const Person& p = ByName(names[i]);
        const PHONEBOOK_ENTRY& e = block.entries[i];
        EXPECT_STREQ(e.name, p.name);
        EXPECT_STREQ(e.faxNumber, p.fax);
        EXPECT_STREQ(e.company, p.company);
        EXPECT_STREQ(e.department, p.department);
        EXPECT_EQ((std::vector<int>{e.ecm, e.overseas, e.v34}), (std::vector<int>{p.ecm, p.overseas, p.v34}));
    }
}

class Destinations : public PhoneBook {
  protected:
    // Runs the window from an empty destination list: the steps, the list
    // checked after each, OK; the block OK handed back.
    PHONEBOOK_BLOCK RunSteps(const std::vector<Step>& steps,
                             const std::function<void(HWND w, size_t step)>& check) {
        PlaceBook(kBookDir + u"Office.csv", Book());
        PHONEBOOK_BLOCK block{};
        w32test::PushUserScript([&](HWND w) {
            for (size_t i = 0; i < steps.size(); ++i) {
                Perform(w, steps[i]);
                check(w, i);
                if (::testing::Test::HasFatalFailure()) break;
            }
            w32test::ClickItem(w, IDOK);
        });
        Run(block);
        return block;
    }
};

TEST_F(Destinations, ShortSequencesKeepTheOrderShownAndReturnIt) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> shown; // at the end, by name
    };
    const Case cases[] = {
        {"add after a sort",
         {AddStep("Abe"), AddStep("Baba"), SortStep(1), SortStep(1), AddStep("Ito")},
         {"Baba", "Abe", "Ito"}},
        {"add after a sort by a flag",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), SortStep(5), SortStep(5), AddStep("Kato")},
         {"Baba", "Ito", "Abe", "Kato"}},
        {"sort by FAX after a remove",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), RemoveStep(0), SortStep(1)},
         {"Ito", "Baba"}},
        {"sort by company after a remove",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), RemoveStep(0), SortStep(2)},
         {"Ito", "Baba"}},
        {"sort by department after removing the middle",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), AddStep("Kato"), RemoveStep(1), SortStep(3)},
         {"Abe", "Kato", "Ito"}},
        {"sort twice, by name and by FAX",
         {AddStep("Ueda"), AddStep("Baba"), AddStep("Abe"), SortStep(0), SortStep(1)},
         {"Abe", "Ueda", "Baba"}},
        {"sort the same column twice",
         {AddStep("Ueda"), AddStep("Baba"), AddStep("Abe"), SortStep(0), SortStep(0)},
         {"Ueda", "Baba", "Abe"}},
        {"remove after a sort",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), SortStep(1), SortStep(1), RemoveStep(0),
          AddStep("Kato")},
         {"Ito", "Abe", "Kato"}},
        {"remove after a sort, then sort again",
         {AddStep("Abe"), AddStep("Baba"), AddStep("Ito"), AddStep("Kato"), SortStep(0), RemoveStep(1),
          SortStep(3)},
         {"Abe", "Kato", "Ito"}},
        {"a person deleted from the book stays a destination",
         {AddStep("Abe"), AddStep("Baba"), SortStep(0), SortStep(0), DeleteStep("Baba"), AddStep("Ito"),
          SortStep(1)},
         {"Abe", "Ito", "Baba"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PHONEBOOK_BLOCK block = RunSteps(c.steps, [&](HWND w, size_t step) {
            if (step + 1 == c.steps.size()) ExpectList(w, c.shown);
        });
        ExpectReturned(block, c.shown);
    }
}

// Seeded random steps against a model of the list: which persons are in the
// book, the destinations in order and each column's direction.
TEST_F(Destinations, RandomStepsKeepTheListTheRowsAndTheReturnedOrder) {
    auto compare = [](const Person& a, const Person& b, int column) {
        switch (column) {
        case 0:
            return std::strcmp(a.name, b.name);
        case 1:
            return std::strcmp(a.fax, b.fax);
        case 2:
            return std::strcmp(a.company, b.company);
        case 3:
            return std::strcmp(a.department, b.department);
        case 4:
            return a.ecm - b.ecm;
        case 5:
            return a.overseas - b.overseas;
        default:
            return a.v34 - b.v34;
        }
    };
    for (unsigned seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // The steps are drawn as they are made, from the model's state.
        std::vector<std::string> book, shown;
        for (const Person& p : kBook)
            book.push_back(p.name);
        bool descending[7] = {};
        std::vector<Step> steps;
        std::vector<std::vector<std::string>> expected;
        for (int i = 0; i < 30; ++i) {
            const unsigned pick = random() % 10;
            if (pick < 4 && !book.empty()) {
                const std::string name = book[random() % book.size()];
                steps.push_back(AddStep(name));
                // A FAX number already listed is refused.
                if (std::find(shown.begin(), shown.end(), name) == shown.end()) shown.push_back(name);
            } else if (pick < 6 && !shown.empty()) {
                const int row = int(random() % shown.size());
                steps.push_back(RemoveStep(row));
                shown.erase(shown.begin() + row);
            } else if (pick < 9) {
                const int column = int(random() % 7);
                steps.push_back(SortStep(column));
                const bool down = descending[column];
                std::stable_sort(shown.begin(), shown.end(), [&](const std::string& a, const std::string& b) {
                    return down ? compare(ByName(b), ByName(a), column) < 0
                                : compare(ByName(a), ByName(b), column) < 0;
                });
                descending[column] = !down;
            } else if (book.size() > 1) {
                const size_t at = random() % book.size();
                steps.push_back(DeleteStep(book[at]));
                book.erase(book.begin() + std::ptrdiff_t(at));
            } else {
                continue;
            }
            expected.push_back(shown);
        }
        w32test::ClearMessageBoxes();
        const PHONEBOOK_BLOCK block = RunSteps(steps, [&](HWND w, size_t step) {
            SCOPED_TRACE("step " + std::to_string(step));
            ExpectList(w, expected[step]);
        });
        ExpectReturned(block, shown);
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace pbtest
