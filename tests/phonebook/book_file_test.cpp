// The book file read by the window and written back through Save As: a book
// in the writer's own format comes back byte for byte; damaged files, and
// files as other programs write them, give every person that can be read and
// one clear word about what could not; a save that fails leaves the old file.
#include "phonebook/support/phonebook_fixture.h"

#include <w32/kernel.h>
#include <w32/testing/input.h>
#include <w32/text.h>

#include <algorithm>
#include <random>

namespace pbtest {
namespace {

std::string Commas(int n) {
    return std::string(size_t(n), ',');
}

std::u16string Damaged(const std::u16string& file) {
    return u"電話帳ファイル '" + file +
           u"' は壊れているか、電話帳に入らないデータを含んでいます。読み取れたデータだけを表示します。";
}

std::u16string FaxFiltered(const std::u16string& file) {
    return u"電話帳ファイル '" + file + u"' のFAX番号から、使用できない文字を取り除きました。";
}

// The names in a folder of the machine.
std::vector<std::u16string> FolderFiles(const std::u16string& folder) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW((folder + u"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::u16string name = found.cFileName;
        if (name != u"." && name != u"..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the book at path in the window, saves it as out, and returns the
// messages shown on the way.
class BookFile : public PhoneBook {
  protected:
    std::vector<std::u16string> ReadAndWrite(const std::string& bytes, const std::u16string& out) {
        const std::u16string in = kBookDir + u"In.csv";
        PlaceBook(in, bytes);
        w32test::ClearMessageBoxes();
        PHONEBOOK_BLOCK block{};
        w32test::PushUserScript([&](HWND w) {
            SaveAs(w, out);
            w32test::ClickItem(w, IDCANCEL);
        });
        Run(block);
        std::vector<std::u16string> texts;
        for (const auto& m : w32test::MessageBoxes())
            texts.push_back(m.text);
        return texts;
    }
};

TEST_F(BookFile, ABookOfTheWriterComesBackByteForByte) {
    std::vector<std::u16string> groups = DefaultGroups();
    groups[0] = u"Team A";
    groups[1] = u"営業部";
    const std::string book =
        BookHeader(groups) + "Alpha,011,Acme,Ops,1,0,1,,,,1" + Commas(8) + ",1\r\n" +
        "\"Bob, Jr\",022,,,0,0,0,Dept" + Commas(12) + "\r\n" + "Carol,033,,,1,1,1,Dept,Sales," + Commas(10) +
        "\r\n" + "Dave,044,,,2,0,0,Dept,Sales," + Commas(10) + "\r\n" + ",,,,,,,Dept,Sales,Deep\r\n" +
        ",,,,,,,Empty,,\r\n" + "Mike,055,,,1,0,1,,," + Commas(10) + "\r\n" + Ansi(u"山田") +
        ",066,,,1,0,1,,,,,1" + Commas(8) + "\r\n" + "\x1A";
    const std::u16string out = kBookDir + u"Copy.csv";
    EXPECT_TRUE(ReadAndWrite(book, out).empty());
    EXPECT_EQ(ReadMachineFile(out), book);
    // Save As makes the copy the remembered book.
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), out);
    EXPECT_EQ(Remembered(u"PhoneBook_Name"), u"Copy.csv");
}

TEST_F(BookFile, RowsAsTheReaderTakesThem) {
    const std::string P = BookHeader(DefaultGroups());
    const std::string marker = "FILE = DIR\r\n";
    const std::string kanji = Ansi(u"漢");
    std::string longName = "a";
    for (int i = 0; i < 20; ++i)
        longName += kanji;
    std::string cutName = "a";
    for (int i = 0; i < 19; ++i)
        cutName += kanji;
    auto person = [](const std::string& head) { return head + ",,," + Commas(10) + "\r\n"; };
    std::vector<std::u16string> groupsG1 = DefaultGroups();
    groupsG1[0] = u"G1";

    struct Case {
        const char* what;
        std::string file;
        std::vector<std::u16string> groups;
        std::string rows; // as written back
        std::vector<std::u16string> messages;
    } cases[] = {
        {"name and number only: ECM 1, overseas 0, V.34 1",
         P + "A,1\r\n",
         DefaultGroups(),
         person("A,1,,,1,0,1"),
         {}},
        {"six cells: ECM and overseas 0 from empty cells",
         P + "A,1,,,,\r\n",
         DefaultGroups(),
         person("A,1,,,0,0,1"),
         {}},
        {"V.34 read as 1 sets ECM", P + "A,1,,,0,0,1\r\n", DefaultGroups(), person("A,1,,,1,0,1"), {}},
        {"ECM 2 is kept, a group cell 2 is no membership",
         P + "A,1,,,2,0,0,,,,2\r\n",
         DefaultGroups(),
         person("A,1,,,2,0,0"),
         {}},
        {"quoted name with a comma; a row whose quote never ends is left out",
         P + "\"B, C\",2\r\nX,\"55,6\r\n",
         DefaultGroups(),
         person("\"B, C\",2,,,1,0,1"),
         {Damaged(u"In.csv")}},
        {"disallowed FAX bytes are dropped, and said once for the book",
         P + "Tel,(03)12-34 EPT*#\r\nTel2,(06)1\r\n",
         DefaultGroups(),
         person("Tel,0312-34 EPT*#,,,1,0,1") + person("Tel2,061,,,1,0,1"),
         {FaxFiltered(u"In.csv")}},
        {"a FAX of disallowed bytes only makes no person, and says so",
         P + "A,()\r\n",
         DefaultGroups(),
         "",
         {FaxFiltered(u"In.csv"), Damaged(u"In.csv")}},
        {"after the marker a line holding FILE and DIR is a row like any other",
         P + "FILE DIR,1,FILE\r\nB,2\r\n",
         DefaultGroups(),
         person("B,2,,,1,0,1") + "FILE DIR,1,FILE,,1,0,1,,," + Commas(10) + "\r\n",
         {}},
        {"lines before the marker, comments and empty lines are skipped",
         "A,1\r\n" + P + "#B,2\r\n\r\nC,3\r\n",
         DefaultGroups(),
         person("C,3,,,1,0,1"),
         {}},
        {"no marker: not taken for a book; the book root and the default groups",
         "A,1\r\nB,2\r\n\x1A",
         DefaultGroups(),
         "",
         {u"ファイル 'In.csv' は電話帳ファイルではありません。"}},
        {"marker without rows", marker, DefaultGroups(), "", {}},
        {"the first row after the marker is the header, even a person row",
         marker + "H,9,,,,,,,,,G1\r\nA,1\r\n",
         groupsG1,
         person("A,1,,,1,0,1"),
         {}},
        {"bytes after 0x1A are never read",
         P + "A,1\r\n\x1A" + "B,2\r\n",
         DefaultGroups(),
         person("A,1,,,1,0,1"),
         {}},
        {"a file without 0x1A is read to its end", P + "A,1", DefaultGroups(), person("A,1,,,1,0,1"), {}},
        {"texts are cut to 40 and FAX numbers to 38 bytes at character boundaries",
         P + longName + "," + std::string(40, '9') + "\r\n",
         DefaultGroups(),
         person(cutName + "," + std::string(38, '9') + ",,,1,0,1"),
         {Damaged(u"In.csv")}},
        {"folder rows make folders; only empty folders are written",
         P + ",,,,,,,F1,F2,F3\r\n,,,,,,,F1,,\r\nA,,x\r\n,,,,,,,,F9\r\n",
         DefaultGroups(),
         ",,,,,,,F1,F2,F3\r\n",
         {Damaged(u"In.csv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_EQ(ReadAndWrite(c.file, out), c.messages);
        EXPECT_EQ(ReadMachineFile(out), BookHeader(c.groups) + c.rows + "\x1A");
    }
}

TEST_F(BookFile, AFailedSaveAsIsReportedAndChangesNothing) {
    const std::string book = BookHeader(DefaultGroups()) + "A,1\r\n\x1A";
    // A folder that does not exist.
    EXPECT_EQ(ReadAndWrite(book, u"C:\\Missing\\Out.csv"),
              std::vector<std::u16string>{u"指定した場所に保存できません。"});
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), kBookDir + u"In.csv");
    // A write that fails: no file of that name, and nothing left behind.
    w32test::FailNth(w32test::Fault::FileWrite, 2); // the test's own write of the book is the first
    EXPECT_EQ(ReadAndWrite(book, kBookDir + u"Out.csv"),
              std::vector<std::u16string>{
                  u"電話帳ファイル 'Out.csv' に保存できませんでした。元のファイルは変更されていません。"});
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), kBookDir + u"In.csv");
    EXPECT_EQ(FolderFiles(kBookDir), std::vector<std::u16string>{u"In.csv"});
}

TEST_F(BookFile, AFailedSaveLeavesTheOldFileAndKeepsTheWindowWithItsEdits) {
    const std::u16string in = kBookDir + u"In.csv";
    const std::string book =
        BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1") + PersonRow("B,2,,,1,0,1") + "\x1A";
    PlaceBook(in, book);
    const std::vector<std::u16string> failed = {
        u"電話帳ファイル 'In.csv' に保存できませんでした。元のファイルは変更されていません。"};
    const auto newFolder = [](HWND w, const std::u16string& name) {
        w32test::ClickTreeItem(GetDlgItem(w, kTree), Root(GetDlgItem(w, kTree)));
        w32test::PushUserScript([name](HWND d) {
            w32test::TypeText(GetDlgItem(d, 2004), name);
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewFolder);
    };
    std::string saved;
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        newFolder(w, u"New");
        // Each write of the save fails in turn: the old file stays whole and
        // the new one is gone.
        int failures = 0;
        for (int n = 1;; ++n) {
            w32test::ClearMessageBoxes();
            w32test::FailNth(w32test::Fault::FileWrite, n);
            w32test::PressKey(tree, 'S', w32test::kCtrl);
            if (MessageTexts().empty()) break;
            ++failures;
            EXPECT_EQ(MessageTexts(), failed) << "write " << n;
            EXPECT_EQ(ReadMachineFile(in), book) << "write " << n;
            EXPECT_EQ(FolderFiles(kBookDir), std::vector<std::u16string>{u"In.csv"}) << "write " << n;
        }
        w32test::FailNth(w32test::Fault::FileWrite, 0);
        EXPECT_GT(failures, 1);
        saved = ReadMachineFile(in);
        EXPECT_NE(saved.find(",,,,,,,New,,\r\n"), std::string::npos);
        // OK with a failed save keeps the window and its edits.
        newFolder(w, u"Two");
        w32test::ClearMessageBoxes();
        w32test::FailNth(w32test::Fault::FileWrite, 1);
        w32test::ClickItem(w, IDOK);
        EXPECT_EQ(MessageTexts(), failed);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_NE(Child(tree, Root(tree), u"Two"), nullptr);
        // A file that cannot be replaced (read-only) is not touched either.
        SetFileAttributesW(in.c_str(), FILE_ATTRIBUTE_READONLY);
        w32test::ClearMessageBoxes();
        w32test::ClickItem(w, IDOK);
        EXPECT_EQ(MessageTexts(), failed);
        EXPECT_EQ(ReadMachineFile(in), saved);
        SetFileAttributesW(in.c_str(), FILE_ATTRIBUTE_NORMAL);
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(ReadMachineFile(in), BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1") +
                                       PersonRow("B,2,,,1,0,1") + ",,,,,,,New,,\r\n,,,,,,,Two,,\r\n\x1A");
    EXPECT_EQ(FolderFiles(kBookDir), std::vector<std::u16string>{u"In.csv"});
}

// Save over a book file that another program wrote after the window read it
// asks first, naming the file: No keeps the other program's file and the
// window with its edits; Yes writes the window's book. A file the window
// wrote itself, or a Save As, asks nothing.
TEST_F(BookFile, SavingOverAFileAnotherProgramChangedAsksFirst) {
    const std::u16string in = kBookDir + u"In.csv";
    const std::string head = BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1");
    PlaceBook(in, head + "\x1A");
    const std::string theirs = head + PersonRow("Other,9,,,1,0,1") + "\x1A";
    const std::u16string ask =
        u"電話帳ファイル 'In.csv' は、読み込んだ後にほかのプログラムによって変更されています。"
        u"この画面の編集内容で上書きすると、ほかのプログラムによる変更は失われます。上書きしますか？";
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        const auto newFolder = [&](const std::u16string& name) {
            w32test::ClickTreeItem(tree, Root(tree));
            w32test::PushUserScript([name](HWND d) {
                w32test::TypeText(GetDlgItem(d, 2004), name);
                w32test::ClickItem(d, IDOK);
            });
            w32test::ClickItem(w, kNewFolder);
        };
        newFolder(u"Mine");
        PutMachineFile(in, theirs);
        // No, from Save and from OK: nothing is written and the window stays.
        w32test::ClearMessageBoxes();
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::PressKey(tree, 'S', w32test::kCtrl);
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::ClickItem(w, IDOK);
        EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{ask, ask}));
        EXPECT_EQ(w32test::MessageBoxes().back().type, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
        EXPECT_EQ(ReadMachineFile(in), theirs);
        EXPECT_TRUE(IsWindowVisible(w));
        EXPECT_NE(Child(tree, Root(tree), u"Mine"), nullptr);
        // Yes: the window's book replaces the other program's.
        w32test::ClearMessageBoxes();
        w32test::PushMessageBoxAnswer(IDYES);
        w32test::PressKey(tree, 'S', w32test::kCtrl);
        EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{ask});
        EXPECT_EQ(ReadMachineFile(in), head + ",,,,,,,Mine,,\r\n\x1A");
        // The window's own file: saved again without a question.
        newFolder(u"Two");
        w32test::ClearMessageBoxes();
        w32test::PressKey(tree, 'S', w32test::kCtrl);
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(ReadMachineFile(in), head + ",,,,,,,Mine,,\r\n,,,,,,,Two,,\r\n\x1A");
        // Save As to another file is not asked about.
        PutMachineFile(in, theirs);
        SaveAs(w, kBookDir + u"Copy.csv");
        EXPECT_TRUE(MessageTexts().empty());
        EXPECT_EQ(ReadMachineFile(in), theirs);
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    EXPECT_EQ(ReadMachineFile(kBookDir + u"Copy.csv"), head + ",,,,,,,Mine,,\r\n,,,,,,,Two,,\r\n\x1A");
}

TEST_F(BookFile, AFileThatCannotBeReadIsNeverSavedOverUnasked) {
    const std::u16string in = kBookDir + u"In.csv";
    const std::string book = BookHeader(DefaultGroups()) + PersonRow("A,1,,,1,0,1") + "\x1A";
    PutMachineFile(in, book);
    const std::u16string unreadable = u"電話帳ファイル 'In.csv' を読み込めません。";
    // A contact list of another program, without the book's marker line.
    const std::u16string list = kBookDir + u"List.csv";
    PutMachineFile(list, "name,fax\r\nA,1\r\n");
    // The remembered book is held open by another program that shares nothing.
    HANDLE held = CreateFileW(in.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Remember(in, u"In.csv");
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{unreadable});
        EXPECT_TRUE(Children(tree, Root(tree)).empty());
        // A change, then OK: the save asks for a name; cancelled, the window stays.
        w32test::PushUserScript([](HWND d) {
            w32test::TypeText(GetDlgItem(d, 2004), u"New");
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewFolder);
        FileDialog(u"");
        w32test::ClickItem(w, IDOK);
        EXPECT_TRUE(IsWindowVisible(w));
        // Opening a file that cannot be read, or one that holds no book,
        // keeps the open book.
        w32test::PushMessageBoxAnswer(IDNO);
        FileDialog(in);
        w32test::PressKey(tree, 'O', w32test::kCtrl);
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"New"});
        w32test::PushMessageBoxAnswer(IDNO);
        FileDialog(list);
        w32test::PressKey(tree, 'O', w32test::kCtrl);
        EXPECT_EQ(Children(tree, Root(tree)), std::vector<std::u16string>{u"New"});
        EXPECT_EQ(ItemText(tree, Root(tree)), u"In.csv");
        w32test::PushMessageBoxAnswer(IDNO);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    CloseHandle(held);
    const std::u16string ask = u"編集内容を保存しますか？";
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::u16string>{unreadable, ask, unreadable, ask,
                                           u"ファイル 'List.csv' は電話帳ファイルではありません。", ask}));
    EXPECT_EQ(ReadMachineFile(in), book);
    EXPECT_EQ(ReadMachineFile(list), "name,fax\r\nA,1\r\n");
}

std::string Utf8(const std::u16string& text) {
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Utf16(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

TEST_F(BookFile, DamagedBooksKeepEveryReadablePersonAndSaySoOnce) {
    const std::string P = BookHeader(DefaultGroups());
    const std::string yamada = Ansi(u"山田"), ta = Ansi(u"田");
    auto person = [](const std::string& head) { return head + ",,," + Commas(10) + "\r\n"; };
    struct Case {
        const char* what;
        std::string file;
        std::string rows; // as written back
    } cases[] = {
        {"cut inside a double-byte character at the end", P + "A,1\r\nB,2," + ta.substr(0, 1),
         person("A,1,,,1,0,1") + person("B,2,,,1,0,1")},
        {"a lead byte without its trail byte before a comma", P + yamada + ta.substr(0, 1) + ",2\r\nC,3\r\n",
         person("C,3,,,1,0,1") + person(yamada + ",2,,,1,0,1")},
        {"NUL bytes in a row and a run of zeroed blocks",
         P + std::string("A\0,1\r\n", 6) + std::string(9000, '\0') + "\r\nB,2\r\n",
         person("A,1,,,1,0,1") + person("B,2,,,1,0,1")},
        {"an enormous line", P + "A," + std::string(100000, '9') + "\r\nB,2\r\n",
         person("A," + std::string(38, '9') + ",,,1,0,1") + person("B,2,,,1,0,1")},
        {"garbage in the number columns", P + "A,1,,,x,yes,1.5,,,,one\r\nB,2,,,1,0,99999999999\r\n",
         person("A,1,,,1,0,1") + person("B,2,,,1,0,2147483647")},
        {"a quote that never ends, and text after a closing quote", P + "\"A,1\r\n\"B\"b,2\r\n",
         person("Bb,2,,,1,0,1")},
        {"UTF-16 cut inside a character", Utf16(Wide(P + "A,1\r\n")) + "B", person("A,1,,,1,0,1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_EQ(ReadAndWrite(c.file, out), std::vector<std::u16string>{Damaged(u"In.csv")});
        EXPECT_EQ(ReadMachineFile(out), P + c.rows + "\x1A");
        // Opened and closed without a save, the file stays as it was.
        EXPECT_EQ(ReadMachineFile(kBookDir + u"In.csv"), c.file);
    }
}

// A cell quoted whatever it holds, as spreadsheet programs write CSV.
std::string Quoted(const std::string& cell) {
    std::string out = "\"";
    for (char c : cell)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Each line of the book's comment header with every cell quoted, blank lines
// as empty cells (cells split at each comma).
std::string QuoteCommentLines(const std::string& header) {
    std::string out;
    for (size_t at = 0; at < header.size();) {
        const size_t end = header.find("\r\n", at);
        const std::string line = header.substr(at, end - at);
        at = end + 2;
        if (line.empty()) {
            out += Commas(19) + "\r\n";
            continue;
        }
        std::string cells;
        for (size_t from = 0;;) {
            const size_t comma = line.find(',', from);
            cells += Quoted(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            cells += ',';
            from = comma + 1;
        }
        out += cells + "\r\n";
    }
    return out;
}

TEST_F(BookFile, BooksAsOtherProgramsWriteThemAreReadRight) {
    std::vector<std::u16string> groups = DefaultGroups();
    groups[0] = u"東京, 大阪";
    groups[1] = u"Team \"A\"";
    const std::string yamada = Ansi(u"山田");
    const std::string tag = ",,,,,,,Empty,,\r\n\"#Tag\",022,,,0,0,0,Sales,,,,1" + Commas(8) + "\r\n";
    // A quote inside a cell that needs no quotes is written bare; read back,
    // the same cell with its quotes doubled inside quotes is the same text.
    const std::string rows = tag + yamada + ",011,ACME \"West\",Ops,1,0,1,,,,1" + Commas(9) + "\r\n";
    const std::string ours = BookHeader(groups) + tag + yamada + ",011,\"ACME \"\"West\"\"\",Ops,1,0,1,,,,1" +
                             Commas(9) + "\r\n"; // without its end byte

    // The same book from a spreadsheet program: every cell quoted.
    const std::string header = BookHeader(groups);
    const size_t headerRow = header.rfind("\r\n", header.size() - 3) + 2;
    std::string spreadsheet = QuoteCommentLines(header.substr(0, headerRow));
    for (const char16_t* title : {u"名前", u"FAX番号", u"会社名", u"部署名", u"ECM設定", u"海外通信",
                                  u"V.34設定", u"フォルダ1", u"フォルダ2", u"フォルダ3"})
        spreadsheet += Quoted(Ansi(title)) + ",";
    for (const std::u16string& g : groups)
        spreadsheet += Quoted(Ansi(g)) + (&g == &groups.back() ? "\r\n" : ",");
    spreadsheet += Quoted("") + "," + Quoted("") + Commas(5) + "," + Quoted("Empty") + ",\"\",\"\"\r\n";
    spreadsheet +=
        "\"#Tag\",\"022\",\"\",\"\",\"0\",\"0\",\"0\",\"Sales\",\"\",\"\",\"\",\"1\"" + Commas(8) + "\r\n";
    spreadsheet += Quoted(yamada) +
                   ",\"011\",\"ACME \"\"West\"\"\",\"Ops\",\"1\",\"0\",\"1\",\"\",\"\",\"\",\"1\"" +
                   Commas(9) + "\r\n";

    std::string lf = ours, cr = ours;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.erase(at, 1);
    for (size_t at; (at = cr.find("\r\n")) != std::string::npos;)
        cr.erase(at + 1, 1);
    const std::string zoe = ",,,,,,,Empty,,\r\n\"#Tag\",022,,,0,0,0,Sales,,,,1" + Commas(8) +
                            "\r\nZo?,033,,,1,0,1" + Commas(13) + "\r\n" + yamada +
                            ",011,ACME \"West\",Ops,1,0,1,,,,1" + Commas(9) + "\r\n";
    struct Case {
        const char* what;
        std::string file;
        std::string rows; // as written back
        std::vector<std::u16string> messages;
    } cases[] = {
        {"every cell quoted, the comment lines too, no end byte", spreadsheet, rows, {}},
        {"LF line ends", lf, rows, {}},
        {"CR line ends", cr, rows, {}},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + Utf8(Wide(ours)), rows, {}},
        {"UTF-8 without a mark", Utf8(Wide(ours + "\x1A")), rows, {}},
        {"UTF-16 with a mark", Utf16(Wide(ours)), rows, {}},
        {"UTF-8 with a character the code page lacks",
         Utf8(Wide(ours) + u"Zoë,033\r\n"),
         zoe,
         {u"電話帳ファイルは UTF-8 で書かれています。システムの文字コードにない文字は '?' "
          u"に置き換えました。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_EQ(ReadAndWrite(c.file, out), c.messages);
        EXPECT_EQ(ReadMachineFile(out), BookHeader(groups) + c.rows + "\x1A");
    }
}

// A cell is quoted only where it must be to come back whole: it holds a
// comma, or begins with a double quote or "#"; inside quotes a quote is
// doubled. A quote anywhere else stays bare, as the book format was first
// written and read (only commas quoted, no escape inside quotes), so such a
// book, one whose inner quotes were quoted and doubled, and one of a CSV
// writer that quotes every cell all read alike and are written back alike.
std::string QuotedEmpty(int cells) {
    std::string out;
    for (int i = 0; i < cells; ++i)
        out += ",\"\"";
    return out;
}

TEST_F(BookFile, CellsAreQuotedOnlyWhereTheyMustBe) {
    // Inner quotes and a comma: cells the format has always carried.
    const std::string plain = "O\"Brien,011,\"ACME, West\",Say \"hi\",1,0,1,Sales" + Commas(12) + "\r\n";
    // Cells that survive only quoted with their quotes doubled: a leading
    // quote, a comma with a quote, a leading "#" (filed under folders of
    // such names).
    const std::string quoted =
        "\"\"\"Q\"\" mark\",022,\"a,\"\"b\"\"\",\"#c\",0,0,0,\"\"\"F\"\"\",\"x,\"\"y\"\"\",\"#z\"" +
        Commas(10) + "\r\n";
    struct Case {
        const char* what;
        std::string rows;
        std::string written;
    };
    const Case cases[] = {
        {"as first written: commas quoted, quotes bare", plain, plain},
        {"as written now", quoted + plain, quoted + plain},
        {"with every inner quote doubled inside quotes",
         "\"O\"\"Brien\",011,\"ACME, West\",\"Say \"\"hi\"\"\",1,0,1,Sales" + Commas(12) + "\r\n" + quoted,
         quoted + plain},
        {"every cell quoted",
         "\"O\"\"Brien\",\"011\",\"ACME, West\",\"Say \"\"hi\"\"\",\"1\",\"0\",\"1\",\"Sales\"" +
             QuotedEmpty(12) + "\r\n" +
             "\"\"\"Q\"\" "
             "mark\",\"022\",\"a,\"\"b\"\"\",\"#c\",\"0\",\"0\",\"0\",\"\"\"F\"\"\",\"x,\"\"y\"\"\","
             "\"#z\"" +
             QuotedEmpty(10) + "\r\n",
         quoted + plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_TRUE(ReadAndWrite(BookHeader(DefaultGroups()) + c.rows + "\x1A", out).empty());
        EXPECT_EQ(ReadMachineFile(out), BookHeader(DefaultGroups()) + c.written + "\x1A");
    }
}

std::u16string BreaksInCells(const std::u16string& file) {
    return u"電話帳ファイル '" + file + u"' のセル内の改行は、空白に置き換えて読み込みました。";
}

// A quoted cell may hold line breaks, as CSV writers write a cell typed over
// several lines: the cell is read whole, each break as a blank, and the row
// keeps every column after it. A row whose quote does not end at a cell's
// end, or whose joined row would be longer than 4,096 bytes, is left out
// whole, and the rows after it are read as they stand.
TEST_F(BookFile, QuotedCellsAreReadAcrossLineBreaks) {
    const std::string P = BookHeader(DefaultGroups());
    auto person = [](const std::string& head) { return head + ",,," + Commas(10) + "\r\n"; };
    // A person in folder Dept, member of group 1, with ECM off, overseas on
    // and V.34 off.
    const std::string bob = "Bob,011,Acme,Sales East,0,1,0,Dept,,,1" + Commas(9) + "\r\n";
    struct Case {
        const char* what;
        std::string rows;    // after the header row
        std::string written; // as written back
        std::vector<std::u16string> messages;
    } cases[] = {
        {"an LF inside a quoted cell of a book with CR LF line ends",
         "Ann,022\r\nBob,011,Acme,\"Sales\nEast\",0,1,0,Dept,,,1" + Commas(9) + "\r\n",
         person("Ann,022,,,1,0,1") + bob,
         {BreaksInCells(u"In.csv")}},
        {"a CR LF inside a cell of a book with LF line ends, every cell quoted",
         "\"Bob\",\"011\",\"Acme\",\"Sales\r\nEast\",\"0\",\"1\",\"0\",\"Dept\",\"\",\"\",\"1\"" +
             QuotedEmpty(9) + "\n\"Ann\",\"022\"\n",
         person("Ann,022,,,1,0,1") + bob,
         {BreaksInCells(u"In.csv")}},
        {"doubled quotes, an empty line, a comment and the marker inside a cell",
         "Cy,033,\"Say \"\"hi\"\"\n\n#FILE = DIR\",x\r\n",
         person("Cy,033,Say \"hi\"  #FILE = DIR,x,1,0,1"),
         {BreaksInCells(u"In.csv")}},
        {"a quote that never ends, at the end of the file",
         "A,1\r\nB,2,\"Acme\r\n",
         person("A,1,,,1,0,1"),
         {Damaged(u"In.csv")}},
        {"a quote that never ends, followed by further rows",
         "B,2,\"Acme,0,0,0\r\nC,3\r\nD,4,,,0,0,0\r\n",
         person("C,3,,,1,0,1") + person("D,4,,,0,0,0"),
         {Damaged(u"In.csv")}},
        {"a quote that ends on a later line but not at its cell's end",
         "Ann,022,\"x\ny\"\r\nB,2,\"Acme\r\n\"C\",3\r\n",
         person("Ann,022,x y,,1,0,1") + person("C,3,,,1,0,1"),
         {BreaksInCells(u"In.csv"), Damaged(u"In.csv")}},
        // A joined row of 4,096 bytes: the first line (its quote opens a
        // cell after the twenty a row takes), the blank for its line end and
        // the four bytes of y",2.
        {"a joined row of the longest length",
         "Ann,022,,,1,0,1" + Commas(14) + std::string(4060, 'x') + ",\"\r\ny\",2\r\n",
         person("Ann,022,,,1,0,1"),
         {BreaksInCells(u"In.csv")}},
        {"a joined row one byte longer",
         "Ann,022,,,1,0,1" + Commas(14) + std::string(4061, 'x') + ",\"\r\ny\",2\r\n",
         person("y\",2,,,1,0,1"),
         {Damaged(u"In.csv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_EQ(ReadAndWrite(P + c.rows, out), c.messages);
        EXPECT_EQ(ReadMachineFile(out), P + c.written + "\x1A");
    }
}

// The rows of a book's text after its header row, found the plain way, for
// books of valid text without NUL bytes: the text is split into lines; a
// line that leaves a quoted cell open is joined with the lines after it one
// at a time (each line end a blank), and the joined row is scanned again
// from its start each time, until no cell is open or the row is longer than
// 4,096 bytes.
struct PlainRows {
    std::vector<std::string> rows;
    bool joined = false;
    bool damaged = false;
};

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// Whether a line holds no row: it is empty, begins with "#", or every cell
// is empty but a first cell that is a quoted comment.
bool HoldsNoRow(const std::string& line) {
    if (line.empty() || line[0] == '#') return true;
    for (size_t at = 0; at < line.size();) {
        const size_t start = at;
        std::string cell;
        if (line[at] == '"') {
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"') {
                    cell += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    cell += line[++at];
                } else {
                    break;
                }
            }
            at = std::min(at + 1, line.size());
        }
        const size_t comma = std::min(line.find(',', at), line.size());
        cell += line.substr(at, comma - at);
        if (!cell.empty() && !(start == 0 && line[0] == '"' && cell[0] == '#')) return false;
        at = comma + 1;
    }
    return true;
}

// Whether the cells of a row leave a quoted cell open at its end, or cannot
// be read: a quoted cell that runs over a line end (the blanks at breaks)
// must close with a quote that a comma or a line end follows.
enum class RowEnd { Closed, Open, Broken };
RowEnd ScanRow(const std::string& row, const std::vector<size_t>& breaks) {
    for (size_t at = 0; at < row.size();) {
        if (row[at] == '"') {
            size_t close = at + 1;
            while (close < row.size() &&
                   !(row[close] == '"' && (close + 1 == row.size() || row[close + 1] != '"')))
                close += row[close] == '"' ? 2 : 1;
            if (close >= row.size()) return RowEnd::Open;
            const auto nextBreak = std::upper_bound(breaks.begin(), breaks.end(), at);
            const bool overBreak = nextBreak != breaks.end() && *nextBreak < close;
            const bool endsCell = close + 1 == row.size() || row[close + 1] == ',' ||
                                  std::binary_search(breaks.begin(), breaks.end(), close + 1);
            if (overBreak && !endsCell) return RowEnd::Broken;
            at = close + 1;
        }
        const size_t comma = row.find(',', at);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return RowEnd::Closed;
}

PlainRows ReadPlainly(const std::string& text) {
    PlainRows read;
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        read.damaged = read.damaged || lines[i].size() > 4096;
        if (HoldsNoRow(lines[i])) continue;
        std::string row = lines[i];
        std::vector<size_t> breaks;
        RowEnd end = ScanRow(row, breaks);
        size_t next = i + 1;
        while (end == RowEnd::Open && next < lines.size() && row.size() <= 4096) {
            breaks.push_back(row.size());
            row += " " + lines[next++];
            end = ScanRow(row, breaks);
        }
        if (end == RowEnd::Closed && (breaks.empty() || row.size() <= 4096)) {
            read.rows.push_back(row);
            read.joined = read.joined || !breaks.empty();
            i = next - 1;
        } else {
            read.damaged = true;
        }
    }
    return read;
}

// Rows of random cells, quoted, half quoted or not, with line ends of any
// kind; most lines begin with a person of their own (so that the book shows
// which lines became rows), some are comments, empty, or near the longest
// joined row.
std::string RandomRows(std::mt19937& random) {
    const auto pick = [&](unsigned n) { return unsigned(random() % n); };
    const std::string ends[] = {"\r\n", "\n", "\r"};
    const std::string bytes[] = {"a", "b", ",", " ", "\"", Ansi(u"山")};
    std::string text;
    for (unsigned k = 0, lines = 20 + pick(150); k < lines; ++k) {
        std::string line;
        if (pick(4) != 0) line = "N" + std::to_string(k) + "," + std::to_string(k) + ",";
        switch (pick(12)) {
        case 0:
            line = "#" + line;
            break;
        case 1:
            line = "\"#" + line + "\"";
            break;
        case 2:
            line += std::string(3900 + pick(300), 'x');
            break;
        case 3:
            line.clear();
            break;
        }
        for (unsigned c = 0, cells = pick(5); c < cells; ++c) {
            std::string cell;
            for (unsigned n = pick(7); n-- > 0;)
                cell += bytes[pick(std::size(bytes))];
            switch (pick(5)) {
            case 0:
                cell = "\"" + cell;
                break;
            case 1:
                cell = "\"" + cell + "\"";
                break;
            case 2:
                cell = "\"" + cell + "\"z";
                break;
            case 3:
                cell += "\"";
                break;
            }
            line += (c ? "," : "") + cell;
        }
        text += line + ends[pick(3)];
    }
    return text;
}

// However the lines of a book open and close quoted cells, the window reads
// it as the plain joining above reads it: the book shows what the book of
// the rows found that way shows, and the messages say whether rows were
// joined or left out. Lines that each open a quote make the joining look
// far ahead for every line.
TEST_F(BookFile, QuotedCellsOverLinesAreJoinedAsThePlainReadingJoinsThem) {
    const std::string P = BookHeader(DefaultGroups());
    std::string opening, openingClosed, edges;
    for (int k = 0; k < 150; ++k)
        opening += "N" + std::to_string(k) + "\",1,\"" + std::string(30, 'c') +
                   (k % 3 == 0   ? "\r\n"
                    : k % 3 == 1 ? "\n"
                                 : "\r");
    // Near its end the lines are close enough to the closing line for a row.
    openingClosed = opening + "z\",2\r\nLast,3\r\n";
    for (const char* line :
         {"A,1,\"", "\"", "\",B,2,\"x", "\"\"", "", "\"\"\",C,3", "D,4,\"x\"", "\"E\",5,\"", "\"\"\"z\",F",
          "G,6,\"\r", "\n\"", "H,7,\"", "\"", ",\"", "\"#x", "I,8"})
        edges += std::string(line) + "\r\n";
    std::vector<std::pair<std::string, std::string>> books = {
        {"lines that each open a quote", opening},
        {"lines that each open a quote, then one that closes it", openingClosed},
        {"quotes at the ends and starts of lines", edges},
    };
    std::mt19937 random(586);
    for (int i = 0; i < 24; ++i)
        books.emplace_back("random book " + std::to_string(i), RandomRows(random));
    for (const auto& [what, rows] : books) {
        SCOPED_TRACE(what);
        const PlainRows plain = ReadPlainly(rows);
        std::string split;
        for (const std::string& row : plain.rows)
            split += row + "\r\n";
        const std::u16string splitOut = kBookDir + u"Split.csv", out = kBookDir + u"Out.csv";
        std::vector<std::u16string> messages = ReadAndWrite(P + split + "\x1A", splitOut);
        const bool damaged = plain.damaged || std::find(messages.begin(), messages.end(),
                                                        Damaged(u"In.csv")) != messages.end();
        std::erase(messages, Damaged(u"In.csv"));
        if (plain.joined) messages.push_back(BreaksInCells(u"In.csv"));
        if (damaged) messages.push_back(Damaged(u"In.csv"));
        EXPECT_EQ(ReadAndWrite(P + rows + "\x1A", out), messages);
        EXPECT_EQ(ReadMachineFile(out), ReadMachineFile(splitOut));
    }
}

// What the window shows of its book: every item of the book part with its
// folder path, each person's seven cells, and the groups with their members.
std::vector<std::u16string> Shown(HWND w) {
    HWND tree = GetDlgItem(w, kTree), persons = GetDlgItem(w, kPersons);
    std::vector<std::u16string> shown;
    std::vector<std::pair<HTREEITEM, std::u16string>> pending{{Root(tree), u""}};
    while (!pending.empty()) {
        const auto [parent, path] = pending.back();
        pending.pop_back();
        for (HTREEITEM c =
                 reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(parent)));
             c; c = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(c)))) {
            const std::u16string item = path + u"/" + ItemText(tree, c);
            if (ItemData(tree, c) == -1) {
                shown.push_back(item + u"/");
                pending.emplace_back(c, item);
                continue;
            }
            w32test::ClickTreeItem(tree, c);
            std::u16string cells = item + u":";
            for (int column = 0; column < 7; ++column)
                cells += u"[" + CellText(persons, 0, column) + u"]";
            shown.push_back(cells);
        }
    }
    for (int g = 1; g <= 10; ++g) {
        std::u16string group = u"group " + ItemText(tree, Group(tree, g)) + u":";
        for (const std::u16string& member : Children(tree, Group(tree, g)))
            group += u"[" + member + u"]";
        shown.push_back(group);
    }
    return shown;
}

TEST_F(BookFile, EveryTextTheDialogsTakeSurvivesSaveAndReload) {
    struct Person {
        std::u16string name, fax, company, department;
    };
    const Person persons[] = {
        {u"\"Quoted", u"1", u"", u""},
        {u"#Hash", u"2", u"#", u"\""},
        {u"Comma, \"and\" quote", u"3", u"a,b", u"\"\""},
        {u"FILE = DIR", u"4", u"FILE", u"FILE = DIR"},
        {u"end\"", u"5", u" spaced ", u","},
        {u"山田,\"太郎\"", u"6", u"会社\"", u"#部,署"},
    };
    const std::u16string folders[] = {u"a,\"b\"", u"#f", u"FILE DIR"};
    const std::pair<int, std::u16string> groups[] = {
        {1, u"A,B"}, {2, u"\"Q\""}, {3, u"#G"}, {4, u"FILE = DIR"}, {10, u"Last, \"one\""}};
    PlaceBook(kBookDir + u"In.csv", BookHeader(DefaultGroups()) + "\x1A");
    const std::u16string out = kBookDir + u"Out.csv";
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        const auto newPerson = [&](HTREEITEM parent, const Person& p, int group) {
            w32test::ClickTreeItem(tree, parent);
            w32test::PushUserScript([&p](HWND d) {
                w32test::TypeText(GetDlgItem(d, 5000), p.name);
                w32test::TypeText(GetDlgItem(d, 5002), p.fax);
                w32test::TypeText(GetDlgItem(d, 5003), p.company);
                w32test::TypeText(GetDlgItem(d, 5004), p.department);
                w32test::ClickItem(d, IDOK);
            });
            w32test::ClickItem(w, kNewPerson);
            ChooseFromMenu(UINT(33000 + group));
            w32test::RightClickTreeItem(tree, Child(tree, parent, p.name));
        };
        int group = 1;
        for (const Person& p : persons)
            newPerson(Root(tree), p, group++);
        for (const std::u16string& folder : folders) {
            w32test::ClickTreeItem(tree, Root(tree));
            w32test::PushUserScript([&folder](HWND d) {
                w32test::TypeText(GetDlgItem(d, 2004), folder);
                w32test::ClickItem(d, IDOK);
            });
            w32test::ClickItem(w, kNewFolder);
            newPerson(Child(tree, Root(tree), folder), persons[2], 10);
        }
        for (const auto& [g, name] : groups) {
            ChooseFromMenu(32793);
            w32test::PushUserScript([&name](HWND d) {
                w32test::TypeText(GetDlgItem(d, 5007), name);
                w32test::ClickItem(d, IDOK);
            });
            w32test::RightClickTreeItem(tree, Group(tree, g));
        }
        const std::vector<std::u16string> before = Shown(w);
        SaveAs(w, out);
        FileDialog(out);
        w32test::PressKey(tree, 'O', w32test::kCtrl);
        EXPECT_EQ(ItemText(tree, Root(tree)), u"Out.csv");
        EXPECT_EQ(Shown(w), before);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(BookFile, TheThousandAndFirstPersonTypedInComesBack) {
    std::string book = BookHeader(DefaultGroups());
    for (int i = 0; i < 1000; ++i)
        book += PersonRow("P" + std::to_string(1000 + i) + "," + std::to_string(i) + ",,,1,0,1");
    PlaceBook(kBookDir + u"In.csv", book + "\x1A");
    PHONEBOOK_BLOCK block{};
    w32test::PushUserScript([&](HWND w) {
        w32test::PushUserScript([](HWND d) {
            w32test::TypeText(GetDlgItem(d, 5000), u"Zed");
            w32test::TypeText(GetDlgItem(d, 5002), u"9");
            w32test::ClickItem(d, IDOK);
        });
        w32test::ClickItem(w, kNewPerson);
        w32test::ClickItem(w, IDOK);
    });
    Run(block);
    w32test::PushUserScript([&](HWND w) {
        HWND tree = GetDlgItem(w, kTree);
        EXPECT_EQ(Children(tree, Root(tree)).size(), 1001u);
        EXPECT_NE(Child(tree, Root(tree), u"Zed"), nullptr);
        // The table is full: a 1002nd is refused before the dialog opens.
        w32test::ClickItem(w, kNewPerson);
        w32test::ClickItem(w, IDCANCEL);
    });
    Run(block);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{u"これ以上個人は作成できません。"});
}

TEST_F(BookFile, TheReaderKeepsEveryPersonTheWindowCanHold) {
    // 1001 persons fill the window's table and all come back; a 1002nd is
    // refused with a word.
    std::string book = BookHeader(DefaultGroups());
    std::string kept;
    for (int i = 0; i < 1002; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%04d", i);
        book += std::string(name) + "," + std::to_string(i) + "\r\n";
        if (i < 1001)
            kept += std::string(name) + "," + std::to_string(i) + ",,,1,0,1,,," + Commas(10) + "\r\n";
    }
    const std::u16string out = kBookDir + u"Out.csv";
    EXPECT_EQ(ReadAndWrite(book + "\x1A", out),
              std::vector<std::u16string>{u"これ以上個人データは入力できません。"});
    EXPECT_EQ(ReadMachineFile(out), BookHeader(DefaultGroups()) + kept + "\x1A");
}

} // namespace
} // namespace pbtest
