// The window's keys, the tree's keys, column sorting, and the New, Exit,
// About and help commands.
#include "phonebook/support/phonebook_fixture.h"

#include <w32/testing/input.h>
#include <w32/testing/menu.h>

#include <cstring>

namespace pbtest {
namespace {

// The head carries seven cells, so the folder lands in the eighth. The two commas after it and the
// ten-comma run pad the row to twenty cells; with no folder the eighth cell is empty, as for
// Yamada.
std::string Row(const std::string& head, const std::string& folder = "") {
    return head + "," + folder + ",," + std::string(10, ',') + "\r\n";
}

// The file order B, a, ab, b differs from every order the sort test expects for the persons. FAX
// numbers run 4, 3, 2, 1 and ECM values 1, 0, 2, 5 in that file order, so each sorted column gives
// a recognisable sequence of names. Yamada has no folder and shows under the root. The byte 0x1A
// closes the book.
std::string SortBook() {
    return BookHeader(DefaultGroups()) + Row("B,4,,,1,0,0", "Sales") + Row("a,3,,,0,0,0", "Sales") +
           Row("ab,2,,,2,0,0", "Sales") + Row("b,1,,,5,0,0", "Sales") + Row("Yamada,011,,,1,0,1") + "\x1A";
}

// Reads the cells from the top row down, so comparing the result checks the displayed order as
// well as the contents. An empty list gives an empty vector.
std::vector<std::u16string> Column(HWND list, int column) {
    std::vector<std::u16string> out;
    for (int r = 0; r < Rows(list); ++r)
        out.push_back(CellText(list, r, column));
    return out;
}

// The zeroed buffer yields an empty string if the window has no title. A title longer than 63
// characters would be cut.
std::u16string Caption(HWND w) {
    WCHAR buf[64] = {};
    GetWindowTextW(w, buf, 64);
    return buf;
}

class Commands : public PhoneBook {
  protected:
    // The base fixture is set up before the book is placed, and each test therefore starts from a
    // fresh Office.csv with the SortBook rows.
    void SetUp() override {
        PhoneBook::SetUp();
        PlaceBook(kBookDir + u"Office.csv", SortBook());
    }
};

TEST_F(Commands, HeaderClicksSortEachColumnOfEachListInTurn) {
    PHONEBOOK_BLOCK block{};
    block.count = 3;
    const char* names[] = {"y", "X", "x"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(block.entries[i].name, names[i]);
        // The FAX number records the entry's starting index: y is 0, X is 1, x is 2. It lets the
        // check after Run tell whether a whole entry moved or just its name.
        std::snprintf(block.entries[i].faxNumber, 44, "%d", i);
    }
    // The script is queued before Run, which opens the window it drives. It captures locals by
    // reference, which works because Run returns before they go out of scope.
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        HWND destinations = GetDlgItem(w, kDestinations);
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
        // Bytes compare as they are: upper case first, a text before its longer forms.
        w32test::ClickListColumn(persons, 0);
        EXPECT_EQ(Column(persons, 0), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b"}));
        w32test::ClickListColumn(persons, 0);
        // A second click on the same header reverses the order.
        EXPECT_EQ(Column(persons, 0), (std::vector<std::u16string>{u"b", u"ab", u"a", u"B"}));
        // ECM compares as a number.
        w32test::ClickListColumn(persons, 4);
        // The ECM values are 0 for a, 1 for B, 2 for ab and 5 for b. This first click on column 4
        // sorts upwards although column 0 was last sorted downwards, so each column has its own
        // direction.
        EXPECT_EQ(Column(persons, 0), (std::vector<std::u16string>{u"a", u"B", u"ab", u"b"}));
        w32test::ClickListColumn(persons, 1);
        // FAX numbers 1, 2, 3, 4 belong to b, ab, a, B, again ascending on the column's first
        // click.
        EXPECT_EQ(Column(persons, 0), (std::vector<std::u16string>{u"b", u"ab", u"a", u"B"}));
        // The destination list keeps directions of its own.
        w32test::ClickListColumn(destinations, 0);
        EXPECT_EQ(Column(destinations, 0), (std::vector<std::u16string>{u"X", u"x", u"y"}));
        w32test::ClickListColumn(destinations, 0);
        EXPECT_EQ(Column(destinations, 0), (std::vector<std::u16string>{u"y", u"x", u"X"}));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    // The destinations go back in the order shown.
    EXPECT_STREQ(block.entries[0].name, "y");
    EXPECT_STREQ(block.entries[2].name, "X");
    // X began as entry 1 and ends as entry 2 with its number still "1", so the sort moved the
    // number along with the name.
    EXPECT_STREQ(block.entries[2].faxNumber, "1");
}

TEST_F(Commands, KeysOfTheWindow) {
    PHONEBOOK_BLOCK block{};
    // Empties the record of help calls so that the count checked after Run covers this test alone.
    w32test::ClearHelpCalls();
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        w32test::PressKey(tree, VK_ESCAPE);
        EXPECT_TRUE(IsWindowVisible(w)) << "Esc never closes the window";
        // P starts a new person (the tree does not search for it).
        std::u16string opened;
        // The dialog's script has to be queued before the key press, because the dialog opens and
        // closes while PressKey is running. That is why the caption can be checked on the next
        // line.
        w32test::PushUserScript([&](HWND d) {
            opened = Caption(d);
            w32test::ClickItem(d, IDCANCEL);
        });
        w32test::PressKey(tree, 'P');
        EXPECT_EQ(opened, u"個人情報");
        w32test::PushUserScript([&](HWND d) {
            opened = Caption(d);
            w32test::ClickItem(d, IDCANCEL);
        });
        w32test::PressKey(tree, 'F', w32test::kCtrl);
        EXPECT_EQ(opened, u"フォルダ情報");
        w32test::PushUserScript([&](HWND d) {
            opened = Caption(d);
            w32test::ClickItem(d, IDOK);
        });
        w32test::PressKey(tree, VK_F1, w32test::kCtrl);
        EXPECT_EQ(opened, u"バージョン情報");
        // Plain F1 makes the single help call counted after Run; Ctrl+F1 just above opened a
        // dialog instead.
        w32test::PressKey(tree, VK_F1);
        // N without Ctrl does nothing; Ctrl+X is the Cancel button.
        w32test::PressKey(tree, 'N');
        EXPECT_TRUE(IsWindowVisible(w));
        w32test::PressKey(tree, 'X', w32test::kCtrl);
    });
    Run(block);
    // This stops the test on a wrong count, since the next line indexes the first call.
    ASSERT_EQ(w32test::HelpCalls().size(), 1u);
    EXPECT_EQ(w32test::HelpCalls()[0].data, 50000u);
    // Both edit dialogs were cancelled, so the book is unchanged and leaving through Ctrl+X asks
    // no question.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(Commands, OnlyClicksAndUpOrDownRefreshThePersonList) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        // The root is selected at the start, and its list holds the one person without a folder.
        EXPECT_EQ(Column(persons, 0), std::vector<std::u16string>{u"Yamada"});
        w32test::PressKey(tree, VK_DOWN); // to Sales
        EXPECT_EQ(Rows(persons), 4);
        w32test::PressKey(tree, VK_HOME); // back to the root: the list stays
        // A refresh would show one row, Yamada. Four rows mean the list still shows Sales although
        // the selection has moved to the root.
        EXPECT_EQ(Rows(persons), 4);
        w32test::PressKey(tree, VK_END); // the last group: the list stays
        EXPECT_EQ(Rows(persons), 4);
        w32test::PressKey(tree, VK_UP); // the group before it, empty
        // Dropping from four rows to none shows that Up refreshes the list even for an empty
        // group.
        EXPECT_EQ(Rows(persons), 0);
        // The context-menu key opens the menu of the selected item.
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Yamada"));
        UINT first = 0;
        // The menu's script stores the first command's ID. The two menus expect different IDs, so
        // a value left over from the first cannot satisfy the second check.
        w32test::PushUserScript([&](HWND m) { first = GetMenuItemID(w32test::MenuOf(m).menu, 0); });
        w32test::PressKey(tree, VK_APPS);
        EXPECT_EQ(first, 32813u) << "the person item's menu starts with Cut";
        // In the person list it needs a selection mark.
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
        // Clicking Sales fills the list but selects no row, so the key has nothing to act on until
        // the row click below.
        EXPECT_TRUE(NoMenuOpens([&] { w32test::PressKey(persons, VK_APPS); }));
        w32test::ClickListRow(persons, 0);
        w32test::PushUserScript([&](HWND m) { first = GetMenuItemID(w32test::MenuOf(m).menu, 0); });
        w32test::PressKey(persons, VK_APPS);
        EXPECT_EQ(first, 32798u);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
}

TEST_F(Commands, NewAsksForANonEmptyBookAndStartsTheDefaultBook) {
    PHONEBOOK_BLOCK block{};
    block.count = 1;
    std::strcpy(block.entries[0].name, "Caller");
    std::strcpy(block.entries[0].faxNumber, "1");
    // A full copy taken before the window runs, for the byte comparison at the end.
    const PHONEBOOK_BLOCK before = block;
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // Cancel in the question keeps everything.
        w32test::PushMessageBoxAnswer(IDCANCEL);
        w32test::PressKey(tree, 'N', w32test::kCtrl);
        // The root item is labelled with the book's file name, so it tells which book is open.
        EXPECT_EQ(ItemText(tree, Root(tree)), u"Office.csv");
        // No: the default book, an empty destination list, Apply off.
        w32test::PushMessageBoxAnswer(IDNO);
        // Sends the command ID directly, reaching New by the menu's route where Ctrl+N above used
        // the keyboard.
        SendMessageW(w, WM_COMMAND, MAKELONG(32815, 0), 0);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"IniBook.csv");
        EXPECT_TRUE(Children(tree, Root(tree)).empty());
        EXPECT_EQ(Children(tree, GroupsRoot(tree)), DefaultGroups());
        EXPECT_EQ(Text(w, kCounter), u"0/100");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kApply)));
        // An empty book asks nothing.
        w32test::PressKey(tree, 'N', w32test::kCtrl);
        // Exit is Cancel: the caller's block comes back as it was.
        SendMessageW(w, WM_COMMAND, MAKELONG(32819, 0), 0);
    });
    Run(block);
    // New runs three times but asks twice: for the Cancel and the No. The third run meets the
    // empty default book.
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::u16string>{u"編集内容を保存しますか？", u"編集内容を保存しますか？"}));
    EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONEXCLAMATION));
    EXPECT_EQ(0, std::memcmp(&block, &before, sizeof block));
    // Answering No leaves the old book's file as it was placed.
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Office.csv"), SortBook());
}

TEST_F(Commands, TheWindowMenu) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HMENU menu = GetMenu(w);
        ASSERT_NE(menu, nullptr);
        WCHAR text[64] = {};
        GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
        EXPECT_EQ(std::u16string(text), u"ファイル(&F)");
        // Looking up by command ID also searches the submenus, so the item's position does not
        // matter. The text after the tab is the shortcut shown at the right.
        GetMenuStringW(menu, 32818, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), u"名前を付けて保存(&A)\tCtrl+A");
        GetMenuStringW(menu, 32821, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), u"バージョン情報(&A)\tCtrl+F1");
        // The count includes separators.
        EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 6);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
}

} // namespace
} // namespace pbtest

namespace pbtest {
namespace {

TEST_F(Commands, OpenAsksToSaveAChangedBookAndKeepsTheDestinations) {
    const std::u16string other = kBookDir + u"Other.csv";
    const std::string otherBook = BookHeader(DefaultGroups()) + Row("Zed,777,,,1,0,1") + "\x1A";
    // The second book is written to disk but not opened; the Open command below has to load it.
    PutMachineFile(other, otherBook);
    PHONEBOOK_BLOCK block{};
    block.count = 1;
    std::strcpy(block.entries[0].name, "Caller");
    std::strcpy(block.entries[0].faxNumber, "1");
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // A change, then Open: Yes saves the book first.
        w32test::PushUserScript([](HWND d) {
            // Naming and confirming a new folder is the change that makes Open ask about saving.
            w32test::TypeText(GetDlgItem(d, 2004), u"New");
            w32test::ClickItem(d, IDOK);
        });
        w32test::PressKey(tree, 'F');
        w32test::PushMessageBoxAnswer(IDYES);
        // The file to choose is set before the key press, as is the answer, because the question
        // and the file dialog both run inside it.
        FileDialog(other);
        w32test::PressKey(tree, 'O', w32test::kCtrl);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"Other.csv");
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"Zed"});
        EXPECT_EQ(Text(w, kCounter), u"1/100") << "the destinations stay";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kApply)));
        // Nothing changed since: Save writes nothing, Cancel asks nothing.
        w32test::PressKey(tree, 'S', w32test::kCtrl);
        // A file that cannot be read: an empty book under the chosen name.
        FileDialog(kBookDir + u"Missing.csv");
        // The book opened from Other.csv is unchanged, so this Open asks nothing and one message
        // in total is expected after Run.
        SendMessageW(w, WM_COMMAND, MAKELONG(32816, 0), 0);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"Missing.csv");
        EXPECT_TRUE(Children(tree, Root(tree)).empty());
        EXPECT_EQ(Children(tree, GroupsRoot(tree)), DefaultGroups());
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"編集内容を保存しますか？"});
    const std::string header = BookHeader(DefaultGroups());
    // The header is cut off so that the comparison covers just the rows. The new folder is saved
    // as a row of its own, with seven empty cells before its name. The persons follow in tree
    // order, a, ab, B, b, rather than the file order B, a, ab, b.
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Office.csv").substr(header.size()),
              // the tree sorts its items without regard to case
              std::string(",,,,,,,New,,\r\n") + Row("a,3,,,0,0,0", "Sales") + Row("ab,2,,,2,0,0", "Sales") +
                  Row("B,4,,,1,0,0", "Sales") + Row("b,1,,,5,0,0", "Sales") + Row("Yamada,011,,,1,0,1") +
                  "\x1A");
    EXPECT_EQ(ReadMachineFile(other), otherBook);
    // The remembered path and name remain those of Other.csv, the last book that could be read;
    // choosing Missing.csv does not replace them.
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), other);
    EXPECT_EQ(Remembered(u"PhoneBook_Name"), u"Other.csv");
}

} // namespace
} // namespace pbtest
