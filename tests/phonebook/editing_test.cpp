// Changing the book from the window: editing persons, deleting persons,
// folders and members, the destination limits, broadcast groups, and the
// clipboard, each checked in the tree and in the book file written back.
#include "phonebook/support/phonebook_fixture.h"

#include <w32/testing/input.h>
#include <w32/testing/menu.h>

#include <cstring>
#include <set>

namespace pbtest {
namespace {

constexpr int kName = 5000;

// A person row as the writer formats it.
std::string Row(const std::string& head, const std::string& f1 = "", const std::string& f2 = "",
                const std::string& f3 = "", std::set<int> groups = {}) {
    // The head brings the seven person columns; three folder columns and ten group columns follow,
    // where an absent group is empty rather than 0. Ito with the folders Sales and East and group
    // 2 becomes Ito,044,,,1,0,1,Sales,East,,,1,,,,,,,, and the line end.
    std::string row = head + "," + f1 + "," + f2 + "," + f3;
    for (int g = 1; g <= 10; ++g)
        row += groups.count(g) ? ",1" : ",";
    return row + "\r\n";
}

// Root: Yamada (groups 1-3); Sales: Sato (group 1), Suzuki, Tanaka; Sales/East: Ito (group 2).
std::string OfficeBook() {
    // The rows follow a walk down the tree, whose branches are sorted by name: Sales before
    // Yamada, and within Sales the folder East with Ito before Sato. Books are written back in
    // that order too, so a renamed person's row can move, as Yamada's does when it becomes Abe.
    return BookHeader(DefaultGroups()) + Row("Ito,044,,,1,0,1", "Sales", "East", "", {2}) +
           Row("Sato,022,,,0,1,0", "Sales", "", "", {1}) + Row("Suzuki,033,,,1,0,1", "Sales") +
           Row("Tanaka,055,,,1,0,1", "Sales") + Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {1, 2, 3}) +
           "\x1A";
}

// The rows of a book written with the default group names (its header
// checked and cut off).
std::string BookBody(const std::string& file) {
    const std::string header = BookHeader(DefaultGroups());
    // A file shorter than the header compares unequal too, so substr is never given a position
    // past the end. The returned marker cannot equal a book body, so the caller's comparison fails
    // and shows the reason.
    if (file.compare(0, header.size(), header) != 0) return "<another header>";
    return file.substr(header.size());
}

class Editing : public PhoneBook {
  protected:
    void SetUp() override {
        PhoneBook::SetUp();
        PlaceBook(Book(), OfficeBook());
    }
    static std::u16string Book() { return kBookDir + u"Office.csv"; }
};

TEST_F(Editing, EditingAPersonRenamesTheBookItemAndEveryMembership) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // Collapsed branches are renamed too.
        SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(GroupsRoot(tree)));
        // Two windows open one after the other here: the menu, whose command 32782 opens the
        // person dialog, and then the dialog itself. Both answers are queued in that order before
        // the right click, because the renamed items are checked as soon as it returns.
        ChooseFromMenu(32782);
        w32test::PushUserScript([](HWND d) {
            EXPECT_EQ(Text(d, kName), u"Yamada");
            EXPECT_EQ(Text(d, 5002), u"011");
            EXPECT_EQ(Text(d, 5003), u"Acme");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::TypeText(GetDlgItem(d, kName), u"Abe");
            w32test::ClickItem(d, IDOK);
        });
        w32test::RightClickTreeItem(tree, Child(tree, Root(tree), u"Yamada"));
        EXPECT_EQ(Children(tree, Root(tree)), (std::vector<std::u16string>{u"Abe", u"Sales"}));
        EXPECT_EQ(Children(tree, Group(tree, 1)), (std::vector<std::u16string>{u"Abe", u"Sato"}));
        EXPECT_EQ(Children(tree, Group(tree, 2)), (std::vector<std::u16string>{u"Abe", u"Ito"}));
        EXPECT_EQ(Children(tree, Group(tree, 3)), std::vector<std::u16string>{u"Abe"});
        // The person list shows the edited person alone.
        HWND persons = GetDlgItem(w, kPersons);
        ASSERT_EQ(Rows(persons), 1);
        EXPECT_EQ(CellText(persons, 0, 0), u"Abe");
        // Editing from the list rewrites the row.
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
        // The list holds the persons directly in Sales, which are Sato, Suzuki and Tanaka, so row
        // 1 is Suzuki; Ito, in the subfolder East, is not listed.
        w32test::ClickListRow(persons, 1); // Suzuki
        w32test::PushUserScript([](HWND d) {
            EXPECT_EQ(Text(d, kName), u"Suzuki");
            w32test::ClickItem(d, 5006); // overseas on
            w32test::ClickItem(d, IDOK);
        });
        w32test::PressKey(persons, 'E');
        EXPECT_EQ(CellText(persons, 1, 5), u"ON");
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    // Abe's row has moved to the front, and the one box changed on Suzuki turns 1,0,1 into 1,1,1.
    // The group marks come through both edits unchanged.
    EXPECT_EQ(BookBody(ReadMachineFile(Book())), Row("Abe,011,Acme,Ops,1,0,1", "", "", "", {1, 2, 3}) +
                                                     Row("Ito,044,,,1,0,1", "Sales", "East", "", {2}) +
                                                     Row("Sato,022,,,0,1,0", "Sales", "", "", {1}) +
                                                     Row("Suzuki,033,,,1,1,1", "Sales") +
                                                     Row("Tanaka,055,,,1,0,1", "Sales") + "\x1A");
}

TEST_F(Editing, DeletingAFolderTakesItsPersonsOutOfEveryGroup) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // The book root and the group nodes are never deleted.
        w32test::ClickTreeItem(tree, Group(tree, 2));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kDelete)));
        // The button is disabled, so the command is sent straight to the window to show that it
        // refuses a group node by itself as well; Ito and Yamada are still members afterwards.
        SendMessageW(w, WM_COMMAND, MAKELONG(kDelete, BN_CLICKED), 0);
        EXPECT_EQ(Children(tree, Group(tree, 2)).size(), 2u);
        // A folder: asked, then its persons leave the book and the groups.
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::ClickItem(w, kDelete);
        // Deleting Sales also takes East and Ito with it, so Sato is gone from group 1 and Ito
        // from group 2, and Yamada alone is left in both.
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"Yamada"});
        EXPECT_EQ(Children(tree, Group(tree, 1)), std::vector<std::u16string>{u"Yamada"});
        EXPECT_EQ(Children(tree, Group(tree, 2)), std::vector<std::u16string>{u"Yamada"});
        // A group member leaves its group without a question; the person stays.
        ChooseFromMenu(32790);
        w32test::RightClickTreeItem(tree, Child(tree, Group(tree, 3), u"Yamada"));
        EXPECT_TRUE(Children(tree, Group(tree, 3)).empty());
        // A person: asked; No keeps it.
        w32test::PushMessageBoxAnswer(IDNO);
        ChooseFromMenu(32781);
        w32test::RightClickTreeItem(tree, Child(tree, Root(tree), u"Yamada"));
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"Yamada"});
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    // Two questions for four attempts: the command on the group node and the member leaving group
    // 3 ask nothing.
    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{
                                  u"フォルダ 'Sales' とフォルダ内のすべての情報を削除してもよろしいですか？",
                                  u"個人 'Yamada' を削除してもよろしいですか？"}));
    EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
    EXPECT_EQ(BookBody(ReadMachineFile(Book())),
              Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {1, 2}) + "\x1A");
}

TEST_F(Editing, DeletingAPersonFromTheListAsksAndEmptiesTheButtons) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        w32test::ClickTreeItem(tree, Child(tree, Child(tree, Root(tree), u"Sales"), u"East"));
        w32test::ClickListRow(persons, 0);
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::PressKey(persons, 'D', w32test::kCtrl); // Ctrl+D deletes like D
        EXPECT_EQ(Rows(persons), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kAdd)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kEdit)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kDelete)));
        EXPECT_EQ(Children(tree, Group(tree, 2)), std::vector<std::u16string>{u"Yamada"});
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"個人 'Ito' を削除してもよろしいですか？"});
    // East held its place in the book through Ito's row. Now that it is empty it gets a row of its
    // own, with seven empty person columns and no group columns, so the folder is not lost when
    // the book is read again.
    EXPECT_EQ(BookBody(ReadMachineFile(Book())),
              ",,,,,,,Sales,East,\r\n" + Row("Sato,022,,,0,1,0", "Sales", "", "", {1}) +
                  Row("Suzuki,033,,,1,0,1", "Sales") + Row("Tanaka,055,,,1,0,1", "Sales") +
                  Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {1, 2, 3}) + "\x1A");
}

PHONEBOOK_BLOCK Destinations(int count, const char* firstFax = nullptr) {
    PHONEBOOK_BLOCK b{};
    b.count = count;
    // The entries get the names D0, D1 and the FAX numbers 9000, 9001 and so on. Those numbers
    // differ from each other and from those of the test book, so a duplicate arises only when a
    // test passes firstFax for entry 0.
    for (int i = 0; i < count; ++i) {
        std::snprintf(b.entries[i].name, 44, "D%d", i);
        std::snprintf(b.entries[i].faxNumber, 44, "9%03d", i);
    }
    if (firstFax) std::strcpy(b.entries[0].faxNumber, firstFax);
    return b;
}

TEST_F(Editing, TheDestinationListHoldsAHundredAndNoFaxNumberTwice) {
    struct Case {
        const char* what;
        PHONEBOOK_BLOCK block;
        std::vector<int> rows; // selected rows of the Sales folder (Sato, Suzuki, Tanaka)
        int count;
        std::vector<std::u16string> messages;
    };
    const std::u16string full =
        u"送付先一覧に追加できる個人データは 100件までです。登録件数を確認してください。";
    // The limit is checked for the whole selection before anything goes in: 99 and 2 would make
    // 101, so neither is added, while 99 and 1 make exactly 100. The duplicate check goes person
    // by person: with 033 already there, Sato (022) is added, Suzuki (033) stops the run, and
    // Tanaka is not reached, leaving 1 + 1 = 2.
    Case cases[] = {
        {"99 and two selected: neither", Destinations(99), {0, 1}, 99, {full}},
        {"99 and one", Destinations(99), {2}, 100, {}},
        {"100 and one", Destinations(100), {0}, 100, {full}},
        {"the second of three is there already: the first goes in, then it stops",
         Destinations(1, "033"),
         {0, 1, 2},
         2,
         {u"同じ送付先(FAX番号=033)が登録済みです。確認してください。"}},
    };
    for (Case& c : cases) {
        w32test::ClearMessageBoxes();
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
            w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
            for (size_t i = 0; i < c.rows.size(); ++i)
                w32test::ClickListRow(persons, c.rows[i], i > 0);
            w32test::PressKey(persons, 'A');
            w32test::ClickItem(w, IDOK);
        });
        Run(c.block);
        EXPECT_EQ(+c.block.count, c.count) << c.what;
        EXPECT_EQ(MessageTexts(), c.messages) << c.what;
    }
}

TEST_F(Editing, AddingAllMembersOfAGroupFromItsMenu) {
    PHONEBOOK_BLOCK block = Destinations(0);
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        ChooseFromMenu(32795);
        w32test::RightClickTreeItem(tree, Group(tree, 2));
        EXPECT_EQ(Text(w, kCounter), u"2/100");
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    ASSERT_EQ(+block.count, 2);
    // The members are added in the order the group shows them, by name, whichever folder they come
    // from: Ito from Sales/East, then Yamada from the book root.
    EXPECT_STREQ(block.entries[0].name, "Ito");
    EXPECT_STREQ(block.entries[1].name, "Yamada");
    EXPECT_STREQ(block.entries[1].company, "Acme");
}

TEST_F(Editing, PersonsJoinGroupsFromTheListMenuUpToAHundred) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"Sales"));
        w32test::PushUserScript([](HWND m) {
            // The group item became a popup of the ten group names.
            HMENU menu = w32test::MenuOf(m).menu;
            WCHAR text[64] = {};
            // The command ids of the popup follow the group numbers: 33001 is used for group 1
            // below and 33003 for group 3 here. MF_BYCOMMAND also searches submenus, so the text
            // is found from the top menu.
            GetMenuStringW(menu, 33003, text, 64, MF_BYCOMMAND);
            EXPECT_EQ(std::u16string(text), u"同報グループ3");
            EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION) & MF_POPUP, UINT(MF_POPUP));
            EXPECT_TRUE(w32test::ChooseMenuItem(m, 33003));
        });
        w32test::RightClickListRow(persons, 0); // Sato
        EXPECT_EQ(Children(tree, Group(tree, 3)), (std::vector<std::u16string>{u"Sato", u"Yamada"}));
        // Choosing the same group a second time adds nothing and brings a message that names the
        // group; the first choice was silent, so one message is expected after the run.
        ChooseFromMenu(33003);
        w32test::RightClickListRow(persons, 0);
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::u16string>{u"同じ個人情報が同報グループ '同報グループ3' に登録済みです。"});
    EXPECT_NE(ReadMachineFile(Book()).find(Row("Sato,022,,,0,1,0", "Sales", "", "", {1, 3})),
              std::string::npos);

    // A group of a hundred takes no one more.
    std::string book = BookHeader(DefaultGroups());
    // The names run from P100 to P199 and the FAX numbers from 0 to 99, so no two rows are alike
    // and group 1 holds exactly 100 members. Zed, added after the loop, belongs to no group.
    for (int i = 0; i < 100; ++i)
        book += Row("P" + std::to_string(100 + i) + "," + std::to_string(i) + ",,,1,0,1", "", "", "", {1});
    book += Row("Zed,999,,,1,0,1") + "\x1A";
    PutMachineFile(Book(), book);
    w32test::ClearMessageBoxes();
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        ChooseFromMenu(33001);
        w32test::RightClickTreeItem(tree, Child(tree, Root(tree), u"Zed"));
        EXPECT_EQ(Children(tree, Group(tree, 1)).size(), 100u);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::u16string>{u"これ以上同報グループ '同報グループ1' に追加できません。"});
}

TEST_F(Editing, MembersLeaveAGroupFromTheListMenuAndStayInTheBook) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        w32test::ClickTreeItem(tree, Group(tree, 1));
        ASSERT_EQ(Rows(persons), 2);
        w32test::ClickListRow(persons, 0);
        w32test::ClickListRow(persons, 1, true);
        w32test::PushUserScript([](HWND m) {
            EXPECT_EQ(GetMenuItemID(w32test::MenuOf(m).menu, 0), 32802u) << "the group's list menu";
            EXPECT_TRUE(w32test::ChooseMenuItem(m, 32802));
        });
        // A right click on a row inside a selection keeps that selection, so the command reaches
        // both Sato and Yamada and the group is emptied.
        w32test::RightClickListRow(persons, 1);
        EXPECT_TRUE(Children(tree, Group(tree, 1)).empty());
        EXPECT_EQ(Rows(persons), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kAdd)));
        EXPECT_EQ(Children(tree, Root(tree)), (std::vector<std::u16string>{u"Sales", u"Yamada"}));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(BookBody(ReadMachineFile(Book())),
              Row("Ito,044,,,1,0,1", "Sales", "East", "", {2}) + Row("Sato,022,,,0,1,0", "Sales") +
                  Row("Suzuki,033,,,1,0,1", "Sales") + Row("Tanaka,055,,,1,0,1", "Sales") +
                  Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {2, 3}) + "\x1A");
}

TEST_F(Editing, CopyPasteAndCutGoThroughTheClipboardAsBookRows) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        HTREEITEM sales = Child(tree, Root(tree), u"Sales");
        ChooseFromMenu(32814);
        w32test::RightClickTreeItem(tree, Child(tree, sales, u"Sato"));
        // The row on the clipboard has its folder columns empty but keeps the group marks. A paste
        // therefore takes its folder from the place it is made in and its groups from the row.
        EXPECT_EQ(ClipboardText(), Row("Sato,022,,,0,1,0", "", "", "", {1}));
        // Paste into a folder: a second Sato with the same groups.
        w32test::PushUserScript([](HWND m) {
            HMENU menu = w32test::MenuOf(m).menu;
            EXPECT_EQ(GetMenuState(menu, 32780, MF_BYCOMMAND) & MF_GRAYED, 0u);
            EXPECT_EQ(GetMenuState(menu, 32813, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
            EXPECT_TRUE(w32test::ChooseMenuItem(m, 32780));
        });
        HTREEITEM east = Child(tree, sales, u"East");
        w32test::RightClickTreeItem(tree, east);
        EXPECT_EQ(Children(tree, east), (std::vector<std::u16string>{u"Ito", u"Sato"}));
        // Pasting makes a new person and does not refuse a duplicate: both Satos have the same FAX
        // number and both are members of group 1.
        EXPECT_EQ(Children(tree, Group(tree, 1)), (std::vector<std::u16string>{u"Sato", u"Sato", u"Yamada"}));
        // The book root offers only Paste while a person is on the clipboard.
        w32test::PushUserScript([](HWND m) {
            HMENU menu = w32test::MenuOf(m).menu;
            for (UINT id : {32813u, 32788u, 32789u})
                EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED)) << id;
            EXPECT_EQ(GetMenuState(menu, 32780, MF_BYCOMMAND) & MF_GRAYED, 0u);
        });
        w32test::RightClickTreeItem(tree, Root(tree));
        // Cut: the person leaves the book and its groups, its row stays on the clipboard.
        ChooseFromMenu(32813);
        w32test::RightClickTreeItem(tree, Child(tree, Root(tree), u"Yamada"));
        EXPECT_EQ(ClipboardText(), Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {1, 2, 3}));
        EXPECT_EQ(Child(tree, Root(tree), u"Yamada"), nullptr);
        EXPECT_TRUE(Children(tree, Group(tree, 3)).empty());
        // Anything else on the clipboard: the book root has no menu.
        PutOnClipboard("hello");
        // The text hello holds no FAX column, so it is no person, and with Paste gone too the book
        // root has no command left to offer.
        EXPECT_TRUE(NoMenuOpens([&] { w32test::RightClickTreeItem(tree, Root(tree)); }));
        // A text is cut at 511 bytes: a FAX beyond that is not there.
        PutOnClipboard(std::string(509, 'L') + ",1");
        // 509 letters, the comma and the digit make exactly 511 bytes, so the FAX number 1 is just
        // inside the cut and Paste is offered.
        ChooseFromMenu(32780);
        w32test::RightClickTreeItem(tree, east);
        // With 520 letters the cut falls inside the name; comma and number are lost, and without a
        // FAX number Paste is greyed.
        PutOnClipboard(std::string(520, 'L') + ",1");
        w32test::PushUserScript([](HWND m) {
            EXPECT_EQ(GetMenuState(w32test::MenuOf(m).menu, 32780, MF_BYCOMMAND) & MF_GRAYED,
                      UINT(MF_GRAYED));
        });
        w32test::RightClickTreeItem(tree, east);
        EXPECT_EQ(Children(tree, east),
                  (std::vector<std::u16string>{u"Ito", std::u16string(40, u'L'), u"Sato"}));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_TRUE(MessageTexts().empty());
    // The pasted text gave just a name and a number. The name was cut to 40 bytes, and the boxes
    // took the values a new person starts with, 1,0,1: ECM on, overseas off, V.34 on.
    EXPECT_EQ(BookBody(ReadMachineFile(Book())),
              Row("Ito,044,,,1,0,1", "Sales", "East", "", {2}) +
                  Row(std::string(40, 'L') + ",1,,,1,0,1", "Sales", "East") +
                  Row("Sato,022,,,0,1,0", "Sales", "East", "", {1}) +
                  Row("Sato,022,,,0,1,0", "Sales", "", "", {1}) + Row("Suzuki,033,,,1,0,1", "Sales") +
                  Row("Tanaka,055,,,1,0,1", "Sales") + "\x1A");
}

} // namespace
} // namespace pbtest

namespace pbtest {
namespace {

TEST_F(Editing, DeleteFromAListTheTreeNoLongerShowsTakesExactlyThatPerson) {
    // The folder's list stays while the tree's selection moves by key: to the
    // book root (Home), or to the person Yamada (End, with the groups folded).
    for (const UINT key : {UINT(VK_HOME), UINT(VK_END)}) {
        SCOPED_TRACE(key);
        // The first round saves a book without Sato, so the second needs the starting rows put
        // back before its window opens.
        PutMachineFile(Book(), OfficeBook());
        w32test::ClearMessageBoxes();
        PHONEBOOK_BLOCK block{};
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
            SendMessageW(tree, TVM_EXPAND, TVE_COLLAPSE, LPARAM(GroupsRoot(tree)));
            HTREEITEM sales = Child(tree, Root(tree), u"Sales");
            w32test::ClickTreeItem(tree, sales);
            w32test::PressKey(tree, key);
            // This check and the next secure the setting of the test: the selection has left Sales
            // while the list still shows its persons. Without them, a delete that simply followed
            // the tree could pass unnoticed.
            EXPECT_NE(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), sales);
            ASSERT_EQ(CellText(persons, 0, 0), u"Sato");
            w32test::ClickListRow(persons, 0);
            w32test::PushMessageBoxAnswer(IDYES);
            w32test::PressKey(persons, 'D');
            EXPECT_EQ(Children(tree, sales), (std::vector<std::u16string>{u"East", u"Suzuki", u"Tanaka"}));
            // After End the tree's selected item is Yamada, and after Home it is the book root;
            // Yamada still being here shows that the delete went by the list row.
            EXPECT_EQ(Children(tree, Root(tree)), (std::vector<std::u16string>{u"Sales", u"Yamada"}));
            EXPECT_EQ(Children(tree, Group(tree, 1)), std::vector<std::u16string>{u"Yamada"});
            w32test::ClickItem(w, IDOK);
        });
        Run(block);
        EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"個人 'Sato' を削除してもよろしいですか？"});
        EXPECT_EQ(BookBody(ReadMachineFile(Book())),
                  Row("Ito,044,,,1,0,1", "Sales", "East", "", {2}) + Row("Suzuki,033,,,1,0,1", "Sales") +
                      Row("Tanaka,055,,,1,0,1", "Sales") +
                      Row("Yamada,011,Acme,Ops,1,0,1", "", "", "", {1, 2, 3}) + "\x1A");
    }
}

TEST_F(Editing, ACutWhoseRowDidNotReachTheClipboardDeletesNothing) {
    PutOnClipboard("before");
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // Another program holds the clipboard open.
        ASSERT_TRUE(OpenClipboard(nullptr));
        // OpenClipboard fails for a window while another opener has the clipboard, so the row of
        // the cut cannot be stored. The deletion depends on that step, which is why Yamada stays
        // both in the book root and in group 3.
        ChooseFromMenu(32813);
        w32test::RightClickTreeItem(tree, Child(tree, Root(tree), u"Yamada"));
        CloseClipboard();
        EXPECT_NE(Child(tree, Root(tree), u"Yamada"), nullptr);
        EXPECT_EQ(Children(tree, Group(tree, 3)), std::vector<std::u16string>{u"Yamada"});
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    // A single message means that Cancel asked nothing about saving: the failed cut did not mark
    // the book as changed.
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"クリップボードに書き込めません。"});
    EXPECT_EQ(ClipboardText(), "before");
    EXPECT_EQ(ReadMachineFile(Book()), OfficeBook());
}

} // namespace
} // namespace pbtest
