// The book file read by the window and written back through Save As: a book
// in the writer's own format comes back byte for byte, and damaged or unusual
// files give the rows, groups and messages their reading rules say.
#include "phonebook/support/phonebook_fixture.h"

namespace pbtest {
namespace {

std::string Commas(int n) {
    return std::string(size_t(n), ',');
}

// Opens the book at path in the window, saves it as out, and returns the
// messages shown on the way.
class BookFile : public PhoneBook {
  protected:
    std::vector<std::u16string> ReadAndWrite(const std::string& bytes, const std::u16string& out) {
        const std::u16string in = kBookDir + u"In.csv";
        WriteBytes(in, bytes);
        Remember(in, u"In.csv");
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
    EXPECT_EQ(ReadBytes(out), book);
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
    const std::u16string paren1 = u"文字 '(' は入力できません。", paren2 = u"文字 ')' は入力できません。";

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
        {"quoted name with a comma; a quote without its end takes the rest",
         P + "\"B, C\",2\r\nX,\"55,6\r\n",
         DefaultGroups(),
         person("\"B, C\",2,,,1,0,1") + person("X,556,,,1,0,1"),
         {u"文字 ',' は入力できません。"}},
        {"disallowed FAX bytes are dropped",
         P + "Tel,(03)12-34 EPT*#\r\n",
         DefaultGroups(),
         person("Tel,0312-34 EPT*#,,,1,0,1"),
         {paren1, paren2}},
        {"a FAX of disallowed bytes only makes no person",
         P + "A,()\r\n",
         DefaultGroups(),
         "",
         {paren1, paren2}},
        {"a line holding FILE is never a row",
         P + "FILEMAN,1\r\nB,2\r\n",
         DefaultGroups(),
         person("B,2,,,1,0,1"),
         {}},
        {"lines before the marker, comments and empty lines are skipped",
         "A,1\r\n" + P + "#B,2\r\n\r\nC,3\r\n",
         DefaultGroups(),
         person("C,3,,,1,0,1"),
         {}},
        {"no marker: the book root and the default groups", "A,1\r\nB,2\r\n\x1A", DefaultGroups(), "", {}},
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
         {}},
        {"folder rows make folders; only empty folders are written",
         P + ",,,,,,,F1,F2,F3\r\n,,,,,,,F1,,\r\nA,,x\r\n,,,,,,,,F9\r\n",
         DefaultGroups(),
         ",,,,,,,F1,F2,F3\r\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string out = kBookDir + u"Out.csv";
        EXPECT_EQ(ReadAndWrite(c.file, out), c.messages);
        EXPECT_EQ(ReadBytes(out), BookHeader(c.groups) + c.rows + "\x1A");
    }
}

TEST_F(BookFile, ABookOfMoreThanAThousandPersonsKeepsTheFirstThousand) {
    std::string book = BookHeader(DefaultGroups());
    std::string kept;
    for (int i = 0; i < 1001; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "N%04d", i);
        book += std::string(name) + "," + std::to_string(i) + "\r\n";
        if (i < 1000)
            kept += std::string(name) + "," + std::to_string(i) + ",,,1,0,1,,," + Commas(10) + "\r\n";
    }
    const std::u16string out = kBookDir + u"Out.csv";
    EXPECT_EQ(ReadAndWrite(book + "\x1A", out),
              std::vector<std::u16string>{u"これ以上個人データは入力できません。"});
    EXPECT_EQ(ReadBytes(out), BookHeader(DefaultGroups()) + kept + "\x1A");
}

TEST_F(BookFile, AFailedSaveIsReportedAndChangesNothing) {
    const std::string book = BookHeader(DefaultGroups()) + "A,1\r\n\x1A";
    // A folder that does not exist, then a write that fails.
    EXPECT_EQ(ReadAndWrite(book, u"C:\\Missing\\Out.csv"),
              std::vector<std::u16string>{u"指定した場所に保存できません。"});
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), kBookDir + u"In.csv");
    w32test::FailNth(w32test::Fault::FileWrite, 2); // the test's own write of the book is the first
    EXPECT_EQ(ReadAndWrite(book, kBookDir + u"Out.csv"),
              std::vector<std::u16string>{u"指定した場所に保存できません。"});
    EXPECT_EQ(Remembered(u"PhoneBook_FullPath"), kBookDir + u"In.csv");
}

} // namespace
} // namespace pbtest
