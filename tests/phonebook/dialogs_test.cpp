// The person, folder and group dialogs as a person uses them from the window:
// their starting state, the FAX character filter, the byte limits, V.34 and
// ECM, their keys, and what the window makes of their answers.
#include "phonebook/support/phonebook_fixture.h"

#include <w32/testing/input.h>

namespace pbtest {
namespace {

constexpr int kName = 5000, kFax = 5002, kCompany = 5003, kDepartment = 5004;
// 5007 appears twice: it is the V.34 box in the person dialog and the name edit in the group
// dialog, so an id means something only together with its dialog window.
constexpr int kEcm = 5005, kOverseas = 5006, kV34 = 5007, kFolderName = 2004, kGroupName = 5007;

bool Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class Dialogs : public PhoneBook {
  protected:
    void SetUp() override {
        PhoneBook::SetUp();
        // Seven empty person columns lead each row, so these rows stand for folders alone: Sales,
        // Sales/East and Sales/East/North. The tests expect just the North row to be written back,
        // because the deepest row already carries the names of the folders above it.
        PlaceBook(kBookDir + u"Office.csv", BookHeader(DefaultGroups()) + ",,,,,,,Sales,,\r\n" +
                                                ",,,,,,,Sales,East,\r\n" + ",,,,,,,Sales,East,North\r\n" +
                                                "\x1A");
    }
};

TEST_F(Dialogs, ANewPersonIsTypedInFilteredAndWrittenToTheBook) {
    PHONEBOOK_BLOCK block{};
    HWND faxEdit = nullptr;
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        // The dialog's script has to be queued before the click on kNewPerson, as that click
        // returns only after the dialog has closed; the checks on the tree below rely on this. The
        // outer script stands in the same relation to Run.
        w32test::PushUserScript([&](HWND d) {
            EXPECT_EQ(Text(d, 0), u"");
            // V.34 starts on, and while it is on ECM is held checked and cannot be changed, which
            // is why the checked box is disabled here and becomes free further down.
            EXPECT_TRUE(Checked(d, kEcm));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, kEcm)));
            EXPECT_TRUE(Checked(d, kV34));
            EXPECT_FALSE(Checked(d, kOverseas));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::TypeText(GetDlgItem(d, kName), u"Kato");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK))) << "a name alone";
            faxEdit = GetDlgItem(d, kFax);
            // The filter judges one character at a time and minds case: '(', ')' and the small e
            // are dropped, while the space and the capital E of EPT pass. Each refusal shows its
            // own message, so the three messages compared after Run come in typing order.
            w32test::TypeText(faxEdit, u"03-(12)34e EPT#*");
            EXPECT_EQ(Text(d, kFax), u"03-1234 EPT#*");
            EXPECT_EQ(ImmGetContext(faxEdit), nullptr) << "direct input only";
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            // V.34 off frees ECM without clearing it; ECM is then cleared by hand.
            w32test::ClickItem(d, kV34);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, kEcm)));
            EXPECT_TRUE(Checked(d, kEcm));
            w32test::ClickItem(d, kEcm);
            w32test::ClickItem(d, kOverseas);
            // A 21st full-width character does not go in; 38 digits fill the number.
            w32test::TypeText(GetDlgItem(d, kCompany), std::u16string(21, u'社'));
            // The limit of 40 counts bytes of the ANSI text, and this character takes two: 20 of
            // them make 40 bytes, a 21st would make 42.
            EXPECT_EQ(Text(d, kCompany), std::u16string(20, u'社'));
            w32test::TypeText(GetDlgItem(d, kDepartment), u"Ops");
            // Esc does not close the dialog; Alt+X goes to the FAX edit; F1 is help.
            w32test::ClearHelpCalls();
            w32test::PressKey(GetDlgItem(d, kName), VK_ESCAPE);
            EXPECT_TRUE(IsWindowVisible(d));
            w32test::PressKey(GetDlgItem(d, kName), 'X', w32test::kAlt);
            EXPECT_EQ(GetFocus(), faxEdit);
            w32test::PressKey(GetDlgItem(d, kName), VK_F1);
            ASSERT_EQ(w32test::HelpCalls().size(), 1u);
            EXPECT_EQ(w32test::HelpCalls()[0].data, 50002u);
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewPerson);
        HTREEITEM kato = Child(tree, Root(tree), u"Kato");
        ASSERT_NE(kato, nullptr);
        // Persons and folders share one order by name, so Kato comes before the folder Sales.
        EXPECT_EQ(Children(tree, Root(tree)), (std::vector<std::u16string>{u"Kato", u"Sales"}));
        HWND persons = GetDlgItem(w, kPersons);
        ASSERT_EQ(Rows(persons), 1);
        // Columns 4 to 6 show the three boxes in the order the book stores them. ECM and V.34 were
        // cleared and overseas was set, which gives OFF, ON, OFF here and 0,1,0 in the saved row.
        EXPECT_EQ(CellText(persons, 0, 4), u"OFF");
        EXPECT_EQ(CellText(persons, 0, 5), u"ON");
        EXPECT_EQ(CellText(persons, 0, 6), u"OFF");
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    const std::vector<std::u16string> refused = {
        u"文字 '(' は入力できません。", u"文字 ')' は入力できません。", u"文字 'e' は入力できません。"};
    EXPECT_EQ(MessageTexts(), refused);
    // OK saved the changed book.
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Office.csv"),
              BookHeader(DefaultGroups()) +
                  PersonRow("Kato,03-1234 EPT#*," + Ansi(std::u16string(20, u'社')) + ",Ops,0,1,0") +
                  ",,,,,,,Sales,East,North\r\n" + "\x1A");
}

TEST_F(Dialogs, FieldsLongerThanTheirLimits) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        w32test::PushUserScript([&](HWND d) {
            HWND name = GetDlgItem(d, kName);
            // A paste takes what fits.
            SetFocus(name);
            SendMessageW(name, EM_REPLACESEL, TRUE, LPARAM(std::u16string(50, u'x').c_str()));
            EXPECT_EQ(Text(d, kName), std::u16string(40, u'x'));
            // A text set past the limit is refused when the fields are read.
            w32test::TypeText(GetDlgItem(d, kFax), u"1");
            // SetWindowTextW is not held back by the length limit of an edit control, so 41
            // characters get in, one more than allowed, and it is the check behind OK that has to
            // catch them.
            SetWindowTextW(GetDlgItem(d, kCompany), std::u16string(41, u'c').c_str());
            w32test::ClickItem(d, IDOK);
            EXPECT_TRUE(IsWindowVisible(d));
            // TypeText replaces the old text rather than adding to it, so the 41 characters are
            // gone and the next OK goes through.
            w32test::TypeText(GetDlgItem(d, kCompany), u"ok");
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewPerson);
        EXPECT_NE(Child(GetDlgItem(w, kTree), Root(GetDlgItem(w, kTree)), std::u16string(40, u'x')), nullptr);
        // The new person has changed the book, so Cancel asks about saving; the answer must be
        // waiting before the click.
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::u16string>{u"40 文字以内で入力してください。", u"編集内容を保存しますか？"}));
}

TEST_F(Dialogs, FolderDialogAndTheFolderRules) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        HTREEITEM sales = Child(tree, Root(tree), u"Sales");
        HTREEITEM east = Child(tree, sales, u"East");
        HTREEITEM north = Child(tree, east, u"North");
        // Under a second-level folder: the dialog keeps OK off while the name is empty.
        w32test::ClickTreeItem(tree, east);
        w32test::PushUserScript([](HWND d) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::TypeText(GetDlgItem(d, kFolderName), u"South");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::TypeText(GetDlgItem(d, kFolderName), u"\b"); // select all, Backspace
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::PressKey(GetDlgItem(d, kFolderName), VK_ESCAPE);
            EXPECT_TRUE(IsWindowVisible(d));
            w32test::TypeText(GetDlgItem(d, kFolderName), u"South");
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewFolder);
        EXPECT_EQ(Children(tree, east), (std::vector<std::u16string>{u"North", u"South"}));
        // Under a third-level folder: refused before any dialog.
        w32test::ClickTreeItem(tree, north);
        // No dialog script is queued, since the refusal comes before a dialog opens. Three folder
        // levels are the limit: Sales, East, North.
        w32test::ClickItem(w, kNewFolder);
        // The same name as a sibling folder: refused after the dialog.
        w32test::ClickTreeItem(tree, sales);
        w32test::PushUserScript([](HWND d) {
            w32test::TypeText(GetDlgItem(d, kFolderName), u"East");
            // The clash with the existing East is found after this click, not while the name is
            // typed; the message follows and the tree stays as it was.
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewFolder);
        EXPECT_EQ(Children(tree, sales), std::vector<std::u16string>{u"East"});
        w32test::ClickItem(w, IDCANCEL);
        w32test::PushMessageBoxAnswer(IDNO); // do not save
    });
    w32test::PushMessageBoxAnswer(IDNO);
    Run(block);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::u16string>{u"これ以上の階層にフォルダは作成できません。",
                                           u"同じフォルダ名が作成済みです。確認してください。",
                                           u"編集内容を保存しますか？"}));
}

TEST_F(Dialogs, GroupNameGoesIntoTheHeaderOfTheBook) {
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        w32test::ClickTreeItem(tree, Group(tree, 3));
        w32test::PushUserScript([](HWND d) {
            EXPECT_EQ(Text(d, kGroupName), u"同報グループ3");
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDOK)));
            w32test::ClearHelpCalls();
            // Control 3 asks for help; the calls are cleared first so that entry 0 is the one this
            // click made.
            w32test::ClickItem(d, 3);
            EXPECT_EQ(w32test::HelpCalls().at(0).data, 50004u);
            w32test::TypeText(GetDlgItem(d, kGroupName), u"Partners");
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kEdit);
        EXPECT_EQ(ItemText(tree, Group(tree, 3)), u"Partners");
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    std::vector<std::u16string> groups = DefaultGroups();
    // Group numbers count from 1 but the vector from 0, so group 3 is element 2.
    groups[2] = u"Partners";
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Office.csv"),
              BookHeader(groups) + ",,,,,,,Sales,East,North\r\n" + "\x1A");
}

} // namespace
} // namespace pbtest
