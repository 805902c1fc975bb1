// The phone book as the Fax page calls it: the block copied in and out, the
// window's tree, person list and destination list, OK and Cancel, the first
// start without a book, the phone-book directory and the remembered book.
#include "phonebook/support/phonebook_fixture.h"

#include <w32/kernel.h>

#include <cstring>

namespace pbtest {
namespace {

// A book in the writer's format: two persons in the folder 営業, one at the
// top, one in group 1.
std::string SmallBook() {
    return BookHeader(DefaultGroups()) + Ansi(u"山田,03-1111,本社,総務,1,0,1,,,,1,,,,,,,,,\r\n") +
           Ansi(u"佐藤,03-2222,支社,,0,1,0,営業,,,,,,,,,,,,\r\n") +
           Ansi(u"鈴木,03-3333,,,1,1,1,営業,,,,,,,,,,,,\r\n") + "\x1A";
}

// A caller's block: count entries of its own, every other byte a pattern.
PHONEBOOK_BLOCK CallerBlock(int count) {
    PHONEBOOK_BLOCK b;
    std::memset(&b, 0xCD, sizeof b);
    b.count = count;
    for (int i = 0; i < count; ++i) {
        PHONEBOOK_ENTRY& e = b.entries[i];
        std::snprintf(e.name, sizeof e.name, "Caller%d", i);
        std::snprintf(e.faxNumber, sizeof e.faxNumber, "0%d-000", i);
        std::strcpy(e.company, "");
        std::strcpy(e.department, "");
        e.ecm = 1;
        e.overseas = 0;
        e.v34 = 1;
        e.spare = BYTE(0x50 + i);
    }
    return b;
}

class Window : public PhoneBook {
  protected:
    void SetUp() override {
        PhoneBook::SetUp();
        PlaceBook(kBookDir + u"Office.csv", SmallBook());
    }
};

TEST_F(Window, SelectedPersonsGoBackThroughOk) {
    PHONEBOOK_BLOCK block = CallerBlock(1);
    std::memcpy(block.entries[0].name + 8, "KEEP", 4); // bytes after the terminator
    const PHONEBOOK_BLOCK before = block;
    w32test::PushUserScript([](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        EXPECT_EQ(Text(w, kCounter), u"1/100");
        EXPECT_EQ(CellText(GetDlgItem(w, kDestinations), 0, 0), u"Caller0");
        HTREEITEM folder = Child(tree, Root(tree), u"営業");
        ASSERT_NE(folder, nullptr);
        w32test::ClickTreeItem(tree, folder);
        ASSERT_EQ(Rows(persons), 2);
        EXPECT_EQ(CellText(persons, 0, 0), u"佐藤"); // sorted by name
        EXPECT_EQ(CellText(persons, 0, 4), u"OFF");
        EXPECT_EQ(CellText(persons, 0, 5), u"ON");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kAdd)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kDelete)));
        w32test::ClickListRow(persons, 0);
        w32test::ClickListRow(persons, 1, true);
        w32test::ClickItem(w, kAdd);
        EXPECT_EQ(Text(w, kCounter), u"3/100");
        // The same FAX number again is refused.
        w32test::ClickListRow(persons, 1);
        w32test::ClickItem(w, kAdd);
        EXPECT_EQ(Text(w, kCounter), u"3/100");
        w32test::ClickItem(w, IDOK);
    });
    Run(block);

    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    EXPECT_EQ(w32test::MessageBoxes()[0].text,
              u"同じ送付先(FAX番号=03-3333)が登録済みです。確認してください。");
    EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"TVPBK");
    EXPECT_EQ(w32test::MessageBoxes()[0].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(+block.count, 3);
    EXPECT_EQ(0, std::memcmp(&block.entries[0], &before.entries[0], sizeof(PHONEBOOK_ENTRY)));
    const PHONEBOOK_ENTRY& sato = block.entries[1];
    EXPECT_EQ(Wide(sato.name), u"佐藤");
    EXPECT_STREQ(sato.faxNumber, "03-2222");
    EXPECT_EQ(Wide(sato.company), u"支社");
    EXPECT_STREQ(sato.department, "");
    EXPECT_EQ(+sato.ecm, 0);
    EXPECT_EQ(+sato.overseas, 1);
    EXPECT_EQ(+sato.v34, 0);
    EXPECT_EQ(+sato.spare, 0xCD);
    EXPECT_EQ(std::string(block.entries[2].faxNumber), "03-3333");
    EXPECT_EQ(+block.entries[2].v34, 1);
    // Text bytes after each terminator and every entry from count on are the caller's.
    EXPECT_EQ(+BYTE(sato.faxNumber[8]), 0xCD);
    EXPECT_EQ(0, std::memcmp(&block.entries[3], &before.entries[3], sizeof(PHONEBOOK_ENTRY) * 97));
    // Nothing changed in the book: OK wrote nothing.
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Office.csv"), SmallBook());
}

TEST_F(Window, CancelAndCloseReturnTheBlockByteForByte) {
    for (bool closeBox : {false, true}) {
        PHONEBOOK_BLOCK block = CallerBlock(2);
        const PHONEBOOK_BLOCK before = block;
        w32test::PushUserScript([closeBox](HWND w) {
            HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
            w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"営業"));
            w32test::ClickListRow(persons, 0);
            w32test::ClickItem(w, kAdd);
            w32test::ClickListRow(GetDlgItem(w, kDestinations), 0);
            w32test::ClickItem(w, kRemove);
            EXPECT_EQ(Text(w, kCounter), u"2/100");
            if (closeBox)
                SendMessageW(w, WM_CLOSE, 0, 0);
            else
                w32test::ClickItem(w, IDCANCEL);
        });
        Run(block);
        EXPECT_EQ(0, std::memcmp(&block, &before, sizeof block)) << "close box " << closeBox;
        EXPECT_TRUE(w32test::MessageBoxes().empty()) << "an unchanged book asks nothing";
    }
}

TEST_F(Window, TreeAndButtonsFollowTheClickedItem) {
    PHONEBOOK_BLOCK block = CallerBlock(0);
    w32test::PushUserScript([](HWND w) {
        HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
        HTREEITEM root = Root(tree);
        EXPECT_EQ(ItemText(tree, root), u"Office.csv");
        EXPECT_EQ(Children(tree, root), (std::vector<std::u16string>{u"営業", u"山田"}));
        HTREEITEM groups =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(root)));
        EXPECT_EQ(ItemText(tree, groups), u"同報グループ");
        EXPECT_EQ(Children(tree, groups), DefaultGroups());
        EXPECT_EQ(Text(w, kCounter), u"0/100");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kRemove)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kApply)));
        // The book root lists its persons (the folder gives no row).
        EXPECT_EQ(Rows(persons), 1);
        // A group node with a member: add and edit, no delete.
        HTREEITEM group1 = Child(tree, groups, u"同報グループ1");
        EXPECT_EQ(Children(tree, group1), std::vector<std::u16string>{u"山田"});
        w32test::ClickTreeItem(tree, group1);
        EXPECT_EQ(Rows(persons), 1);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kAdd)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kEdit)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kDelete)));
        // Adding from a group node without a selected row adds every member.
        w32test::ClickItem(w, kAdd);
        EXPECT_EQ(Text(w, kCounter), u"1/100");
        // An empty group: edit only.
        w32test::ClickTreeItem(tree, Child(tree, groups, u"同報グループ2"));
        EXPECT_EQ(Rows(persons), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kAdd)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kEdit)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kDelete)));
        // A person item lists that person; the buttons follow its parent.
        HTREEITEM yamada = Child(tree, root, u"山田");
        w32test::ClickTreeItem(tree, yamada);
        EXPECT_EQ(Rows(persons), 1);
        EXPECT_EQ(CellText(persons, 0, 1), u"03-1111");
        // New person or folder under a person is refused; under a group too.
        w32test::ClickItem(w, 1006);
        w32test::ClickItem(w, 1010);
        w32test::ClickTreeItem(tree, group1);
        w32test::ClickItem(w, 1006);
        w32test::ClickItem(w, 1010);
        // Removing the only destination.
        w32test::ClickListRow(GetDlgItem(w, kDestinations), 0);
        w32test::ClickItem(w, kRemove);
        EXPECT_EQ(Text(w, kCounter), u"0/100");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kRemove)));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    std::vector<std::u16string> texts;
    for (const auto& m : w32test::MessageBoxes())
        texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"個人の下に個人は作成できません。",
                                                  u"個人の下にフォルダは作成できません。",
                                                  u"同報グループ内に個人は作成できません。",
                                                  u"同報グループ内にフォルダは作成できません。"}));
    EXPECT_EQ(+block.count, 0);
}

TEST_F(Window, CancelledPersonAndFolderDialogsMakeNothing) {
    PHONEBOOK_BLOCK block = CallerBlock(0);
    w32test::PushUserScript([](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        w32test::ClickTreeItem(tree, Child(tree, Root(tree), u"営業"));
        w32test::ClickItem(w, 1006);
        w32test::ClickItem(w, 1010);
        EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2 + 10 + 1 + 3 + 1);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_TRUE(w32test::MessageBoxes().empty());
}

TEST_F(PhoneBook, FirstStartOffersTheSaveDialogOnOk) {
    PHONEBOOK_BLOCK block = CallerBlock(0);
    const std::u16string saved = kBookDir + u"PhoneBook1.csv";
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"IniBook.csv");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kApply)));
        FileDialog(u""); // the save dialog is cancelled: the window stays open
        w32test::ClickItem(w, IDOK);
        EXPECT_TRUE(IsWindowVisible(w));
        w32test::PushUserScript([&](HWND dlg) {
            EXPECT_EQ(Text(dlg, OPENFILENAME_FILE_EDIT), u"PhoneBook1.csv");
            w32test::TypeText(GetDlgItem(dlg, OPENFILENAME_FILE_EDIT), saved);
            w32test::ClickItem(dlg, IDOK);
        });
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(ReadMachineFile(saved), BookHeader(DefaultGroups()) + "\x1A");
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), saved);
    EXPECT_EQ(Remembered(u"PhoneBook_Name"), u"PhoneBook1.csv");

    // The next call opens the saved book and OK asks for no file.
    w32test::PushUserScript([](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"PhoneBook1.csv");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kApply)));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
}

// The phone-book directory by operating system and marker files, and where
// the remembered book comes from.
TEST_F(PhoneBook, DirectoryOfTheDefaultBook) {
    WCHAR sys[MAX_PATH];
    GetSystemDirectoryW(sys, MAX_PATH);
    const std::u16string s = std::u16string(sys) + u"\\";
    const std::u16string v3 = s + u"spool\\drivers\\w32x86\\3\\", v2 = s + u"spool\\drivers\\w32x86\\2\\";
    CreateDirectoryW(v2.c_str(), nullptr);
    struct Case {
        DWORD major, minor, platform;
        bool markerV3, markerV2;
        std::u16string directory;
    } cases[] = {
        {5, 1, 2, true, true, v3}, {5, 1, 2, false, true, v2}, {5, 0, 2, false, false, s},
        {4, 0, 2, true, true, v2}, {4, 0, 2, true, false, s},  {6, 1, 2, true, true, s},
        {4, 10, 1, true, true, s},
    };
    for (const Case& c : cases) {
        w32test::SetWindowsVersion(c.major, c.minor, 2600, c.platform);
        DeleteFileW((v3 + u"TV586PB0.ini").c_str());
        DeleteFileW((v2 + u"TV586PB0.ini").c_str());
        if (c.markerV3) PutMachineFile(v3 + u"TV586PB0.ini", "");
        if (c.markerV2) PutMachineFile(v2 + u"TV586PB0.ini", "");
        // A default book there shows its one person.
        PutMachineFile(c.directory + u"IniBook.csv", BookHeader(DefaultGroups()) + "A,1\r\n");
        std::u16string rootChildren;
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree);
            for (const auto& t : Children(tree, Root(tree)))
                rootChildren += t;
            w32test::ClickItem(w, IDCANCEL);
        });
        PHONEBOOK_BLOCK block = CallerBlock(0);
        Run(block);
        EXPECT_EQ(rootChildren, u"A") << c.major << "." << c.minor << " platform " << c.platform;
        DeleteFileW((c.directory + u"IniBook.csv").c_str());
    }
}

TEST_F(PhoneBook, RememberedBookFallsBackToTheBaseSection) {
    PutMachineFile(kBookDir + u"Old.csv", BookHeader(DefaultGroups()) + "Old,1\r\n\x1A");
    Remember(kBookDir + u"Old.csv", u"Old.csv", u"PHONEBOOK");
    PHONEBOOK_BLOCK block = CallerBlock(0);
    w32test::PushUserScript([](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"Old.csv");
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"Old"});
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, kApply)));
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), u"<none>") << "the base section is only read";
}

// A save ended part-way (the program killed) leaves its record of the book
// to open next, the path and name in one value: the next start finishes it
// when its book is in place, and drops it when the book never was or the
// record is not one a save wrote.
TEST_F(PhoneBook, StartFinishesTheRememberingASaveLeft) {
    PutMachineFile(kBookDir + u"Old.csv", BookHeader(DefaultGroups()) + "Old,1\r\n\x1A");
    PutMachineFile(kBookDir + u"New.csv", BookHeader(DefaultGroups()) + "New,1\r\n\x1A");
    const std::u16string both = kBookDir + u"New.csv" + u'\0' + u"New.csv" + u'\0' + u'\0';
    const std::u16string missing = kBookDir + u"Gone.csv" + u'\0' + u"Gone.csv" + u'\0' + u'\0';
    struct Case {
        const char* what;
        DWORD type;
        std::u16string record;
        const char16_t* opened;
    } cases[] = {
        {"a book in place", REG_MULTI_SZ, both, u"New.csv"},
        {"a book never put in place", REG_MULTI_SZ, missing, u"Old.csv"},
        {"not two strings", REG_SZ, kBookDir + u"New.csv", u"Old.csv"},
    };
    for (const Case& c : cases) {
        Remember(kBookDir + u"Old.csv", u"Old.csv");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, phonebookprofile::Key(u"PHONEBOOK\\JPN").c_str(), 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, u"PhoneBook_Remembering", 0, c.type,
                       reinterpret_cast<const BYTE*>(c.record.data()),
                       DWORD(c.record.size() * sizeof(char16_t)));
        RegCloseKey(key);
        std::u16string root;
        w32test::PushUserScript([&](HWND w) {
            HWND tree = GetDlgItem(w, kTree);
            root = ItemText(tree, Root(tree));
            w32test::ClickItem(w, IDCANCEL);
        });
        PHONEBOOK_BLOCK block = CallerBlock(0);
        Run(block);
        EXPECT_EQ(root, c.opened) << c.what;
        EXPECT_EQ(Remembered(u"PhoneBook_Name"), c.opened) << c.what;
        EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), kBookDir + c.opened) << c.what;
        EXPECT_EQ(Remembered(u"PhoneBook_Remembering"), u"<none>") << c.what << ": the record goes";
    }
}

TEST_F(PhoneBook, HelpButtonOpensTopic50001) {
    w32test::ClearHelpCalls();
    PHONEBOOK_BLOCK block = CallerBlock(0);
    w32test::PushUserScript([](HWND w) {
        w32test::ClickItem(w, 2002);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    auto calls = w32test::HelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].html);
    EXPECT_EQ(calls[0].command, UINT(HELP_CONTEXT));
    EXPECT_EQ(calls[0].data, 50001u);
    EXPECT_EQ(calls[0].file, w32test::DriverDirectory() + u"TVPBK0.HLP");
}

} // namespace
} // namespace pbtest
