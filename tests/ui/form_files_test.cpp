// The overlay form files behind the Form page: the page language of a form
// from its first bytes, which forms a printer's language takes, the path
// rules of the page's checks, and the list view rows (columns, sizes, the
// forms dropped from the stored list, sorting by date).
#include "ui/support/sheet_context.h"
#include "ui/support/single_page.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>

#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/pages/form_files.h"
#include "ui/pages/pages.h"
#include "support/machine_file.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The text is 16 bytes long, line feed included. The padding arithmetic of the row test takes its
// length from here, and the same file serves as the form that a TVPDL printer accepts.
const std::string kTvpdl = "foc A A 1 W1 0;\n";
const std::string kPcl5e = "\x1b&f16Y...";
const std::string kPclXl = ") HP-PCL XL;1;1\n";

using machine::PutMachineFile;

class FormFiles : public uitest::SheetContextTest {
  protected:
    // The base SetUp has to run first, because the next lines already write through context.
    // Editing is switched on so that the page's controls react, and the folder must exist before a
    // test puts files into it.
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        CreateDirectoryW(u"C:\\forms", nullptr);
    }
    void SetPrinterLanguage(SHORT language) { context->lpPDLType->current = language; }
    FORM_BLOCK* Forms() { return GetFormBlock(context); }
    // Fills the list through AddFormFileEntry, so its rules on duplicates and capacity hold here
    // too. A path is accepted without its file existing, which the row test uses. ASSERT_GE
    // returns from this helper alone: a failed add marks the test as failed, but the test goes on
    // after the call.
    void List(const std::vector<std::u16string>& paths) {
        ClearFormFileList(context);
        for (const auto& p : paths)
            ASSERT_GE(AddFormFileEntry(context, p.c_str()), 0);
    }
    // Copies the paths out of the context, so a result stays comparable after the list is cleared
    // or refilled.
    std::vector<std::u16string> Stored() {
        std::vector<std::u16string> paths;
        for (int i = 0; i < Forms()->FormListNum; ++i)
            paths.emplace_back(Forms()->formList[i]);
        return paths;
    }
    // Opens the page and reads its list view: the rows and the columns.
    void ShowList(std::vector<std::vector<std::u16string>>& rows, int& columns) {
        columns = 0;
        uitest::RunSinglePage(kFormPageTemplate, FormPageProc, &context, [&](HWND, HWND page) {
            rows = Rows(page);
            LVCOLUMNW column{};
            // Asking for the width alone means that no text buffer has to be supplied. The message
            // fails at the first index past the last column, so the counter stops at the number of
            // columns: with four, indexes 0 to 3 succeed and 4 ends the loop.
            column.mask = LVCF_WIDTH;
            while (SendDlgItemMessageW(page, kFormPageList, LVM_GETCOLUMNW, columns, LPARAM(&column)))
                ++columns;
        });
    }
    // The rows of the page's list view, each as its column texts.
    static std::vector<std::vector<std::u16string>> Rows(HWND page) {
        HWND list = GetDlgItem(page, kFormPageList);
        std::vector<std::vector<std::u16string>> rows;
        for (int r = 0; r < int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); ++r) {
            std::vector<std::u16string> row;
            for (int c = 0; c < 5; ++c) {
                // The buffer is fresh for each cell, so the text of the previous cell cannot show
                // up in one that gets none.
                WCHAR text[300] = {};
                GetFormRowText(page, r, c, text, 300);
                row.emplace_back(text);
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(FormFiles, PageLanguageComesFromTheFirstBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        int language;
    };
    // The cases sit on both sides of each limit. A TVPDL form needs a blank as its fourth byte and
    // something after it: "org " with four bytes is unknown, "org %!" is not. The PCL 5e mark is
    // six bytes long and the PCL XL mark eleven; one byte less makes either unknown.
    const Case cases[] = {
        {"TVPDL foc", "foc abc", kFormTvpdl},
        {"TVPDL org", "org %!", kFormTvpdl},
        {"fourth byte not a blank", "foc_abc", kFormUnknown},
        {"TVPDL org too short", "org ", kFormUnknown},
        {"PCL 5e", "\x1b&f16Y", kFormPcl5e},
        {"PCL 5e cut short", "\x1b&f16", kFormUnknown},
        {"PCL XL", ") HP-PCL XL", kFormPclXl},
        {"ten bytes of the PCL XL header", ") HP-PCL X", kFormUnknown},
        {"empty file", "", kFormUnknown},
        {"other content", "%!PS-Adobe", kFormUnknown},
    };
    for (const Case& c : cases) {
        // Each pass overwrites the same file, so the answer has to come from the bytes now in it
        // and not from its name.
        PutMachineFile(u"C:\\forms\\probe.vfo", c.bytes);
        int language = -1;
        GetFormFileLanguage(context, u"C:\\forms\\probe.vfo", &language);
        EXPECT_EQ(language, c.language) << c.what;
    }
    int language = -1;
    // A file that cannot be found gives the same answer as an empty one, and the output is still
    // written.
    GetFormFileLanguage(context, u"C:\\forms\\missing.vfo", &language);
    EXPECT_EQ(language, kFormUnknown);
}

TEST_F(FormFiles, PrinterLanguageDecidesWhichFormsFit) {
    PutMachineFile(u"C:\\forms\\t.vfo", kTvpdl);
    PutMachineFile(u"C:\\forms\\e.vfo", kPcl5e);
    PutMachineFile(u"C:\\forms\\x.vfo", kPclXl);
    PutMachineFile(u"C:\\forms\\u.vfo", "junk");
    // Forms cut short: a command without its end, a stream header without its
    // line feed. They are not forms of any language until they are whole.
    PutMachineFile(u"C:\\forms\\tc.vfo", kTvpdl + "foc Albert");
    PutMachineFile(u"C:\\forms\\xc.vfo", ") HP-PCL XL;1;");
    struct Case {
        SHORT printer;
        const char16_t* form;
        int fits;
        int mismatch;
    };
    // Fitting and mismatch are separate answers. A PCL 5e printer (1) takes a PCL XL form, yet
    // reports mismatch 1; printer 2 does the same with a PCL 5e form. Mismatch 2 goes with forms
    // that do not fit a PCL printer. Printers 0 and 7 report 0 even for forms they refuse, so a 0
    // does not mean that the form fits.
    const Case cases[] = {
        {0, u"t", 1, 0}, {0, u"e", 0, 0},  {0, u"x", 0, 0},  {0, u"u", 0, 0}, //
        {1, u"t", 0, 2}, {1, u"e", 1, 0},  {1, u"x", 1, 1},  {1, u"u", 0, 2}, //
        {2, u"t", 0, 2}, {2, u"e", 1, 1},  {2, u"x", 1, 0},  {3, u"x", 1, 0}, //
        {7, u"t", 0, 0}, {0, u"tc", 0, 0}, {2, u"xc", 0, 2}, {1, u"xc", 0, 2},
    };
    for (const Case& c : cases) {
        SetPrinterLanguage(c.printer);
        const std::u16string path = u"C:\\forms\\" + std::u16string(c.form) + u".vfo";
        EXPECT_EQ(FormFitsPrinterLanguage(context, path.c_str()), c.fits)
            << c.printer << " " << std::string(c.form, c.form + std::char_traits<char16_t>::length(c.form));
        EXPECT_EQ(CheckFormLanguageMismatch(context, path.c_str()), c.mismatch)
            << c.printer << " " << std::string(c.form, c.form + std::char_traits<char16_t>::length(c.form));
    }
}

TEST_F(FormFiles, PathRulesOfTheChecks) {
    struct Case {
        const char16_t* text;
        int directory;
        int extension;
    };
    // A backslash in first place does not count as a folder, while "ab\c" has one. The extension
    // is compared with case, so "a.VFO" fails. It also needs a name before it, so ".vfo" fails,
    // but the empty text passes.
    const Case cases[] = {
        {u"", 0, 1},      {u"\\form.vfo", 0, 1}, {u"C:\\forms\\a.vfo", 1, 1},
        {u".vfo", 0, 0},  {u"a.vfo", 0, 1},      {u"*.vfo", 0, 1},
        {u"a.VFO", 0, 0}, {u"a.vf", 0, 0},       {u"ab\\c", 1, 0},
    };
    for (const Case& c : cases) {
        // The position in the table identifies a failed case; the subtraction works because c is a
        // reference into the array.
        EXPECT_EQ(PathHasDirectory(c.text), c.directory) << &c - cases;
        EXPECT_EQ(HasFormExtension(c.text), c.extension) << &c - cases;
    }

    WCHAR shown[80] = {};
    // Folder and name are shortened separately, each to 29 characters and three dots. Here the 40
    // characters of the folder become 32 and the short name stays whole; below, the folder of 5
    // stays whole and the name of 35 becomes 32.
    const std::u16string folder = u"C:\\" + std::u16string(36, u'f') + u"\\"; // 40 characters
    FormatFormDisplayPath(nullptr, shown, (folder + u"a.vfo").c_str());
    EXPECT_EQ(std::u16string(shown), folder.substr(0, 29) + u"...a.vfo");
    const std::u16string name = std::u16string(31, u'n') + u".vfo"; // 35 characters
    FormatFormDisplayPath(nullptr, shown, (u"C:\\f\\" + name).c_str());
    EXPECT_EQ(std::u16string(shown), u"C:\\f\\" + name.substr(0, 29) + u"...");
}

TEST_F(FormFiles, EntriesAreAddedOnceAndTheListHoldsAHundred) {
    ClearFormFileList(context);
    EXPECT_EQ(AddFormFileEntry(context, u"C:\\forms\\a.vfo"), 0);
    // The comparison ignores case: the existing index 0 comes back and the count does not grow, so
    // the next new path gets index 1.
    EXPECT_EQ(AddFormFileEntry(context, u"c:\\FORMS\\A.vfo"), 0);
    EXPECT_EQ(AddFormFileEntry(context, u"C:\\forms\\b.vfo"), 1);
    EXPECT_EQ(Forms()->FormListNum, 2);
    // Two entries are already stored, so the loop starts at 2 and each add must return its own
    // index. The names carry two digits, from f02 to f99, which keeps them distinct up to a
    // capacity of 100.
    for (int i = 2; i < kFormListCapacity; ++i) {
        const std::u16string path = u"C:\\forms\\f" + std::u16string(1, char16_t(u'0' + i / 10)) +
                                    std::u16string(1, char16_t(u'0' + i % 10)) + u".vfo";
        EXPECT_EQ(AddFormFileEntry(context, path.c_str()), i);
    }
    EXPECT_EQ(AddFormFileEntry(context, u"C:\\forms\\one-too-many.vfo"), -1);
    EXPECT_EQ(Forms()->FormListNum, kFormListCapacity);
    EXPECT_EQ(ClearFormFileList(context), 1);
    EXPECT_EQ(Forms()->FormListNum, 0);
    // Clearing also empties the text of the first entry, not just the count.
    EXPECT_EQ(Forms()->formList[0][0], 0);
}

TEST_F(FormFiles, RowsShowTheFormsThatFitAndTheListDropsTheOthers) {
    // Whole forms of 1,335 and 1,336 bytes: a remark pads the first command.
    const auto padded = [](size_t size) {
        // The 6 stands for "rem " and ";\n". For 1335 bytes that makes 16 + 4 + 1313 + 2.
        return kTvpdl + "rem " + std::string(size - kTvpdl.size() - 6, 'x') + ";\n";
    };
    PutMachineFile(u"C:\\forms\\small.vfo", padded(1335));
    PutMachineFile(u"C:\\forms\\big.vfo", padded(1336));
    PutMachineFile(u"C:\\forms\\e.vfo", kPcl5e);
    PutMachineFile(u"C:\\forms\\x.vfo", kPclXl);
    // Two of the four must go: gone.vfo was never written, and e.vfo is in the wrong language for
    // the printer.
    List({u"C:\\forms\\small.vfo", u"C:\\forms\\gone.vfo", u"C:\\forms\\big.vfo", u"C:\\forms\\e.vfo"});

    // A TVPDL printer: four columns, TVPDL forms only.
    std::vector<std::vector<std::u16string>> rows;
    int columns = 0;
    ShowList(rows, columns);
    EXPECT_EQ(columns, 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], u"small.vfo");
    EXPECT_EQ(rows[0][1], u"C:\\forms\\");
    EXPECT_EQ(rows[0][2], u"1KB");
    EXPECT_EQ(rows[1][0], u"big.vfo");
    EXPECT_EQ(rows[1][2], u"2KB");
    // Opening the page changed the stored list itself and closed the gaps: big.vfo moved from
    // index 2 to 1. An index kept from before would now point elsewhere.
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"C:\\forms\\small.vfo", u"C:\\forms\\big.vfo"}));

    // A PCL printer: five columns, both PCL flavours labelled.
    SetPrinterLanguage(1);
    // The list is filled again because the first showing has already removed entries from it. This
    // time the TVPDL form is the one to go.
    List({u"C:\\forms\\small.vfo", u"C:\\forms\\e.vfo", u"C:\\forms\\x.vfo"});
    ShowList(rows, columns);
    EXPECT_EQ(columns, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], u"e.vfo");
    EXPECT_EQ(rows[0][2], u"PCL 5e");
    EXPECT_EQ(rows[1][2], u"PCL XL");
    // The language column pushes the size from index 2 to 3. The file has 16 bytes, so small sizes
    // show as 1KB and not as 0.
    EXPECT_EQ(rows[1][3], u"1KB");
    EXPECT_EQ(Stored(), (std::vector<std::u16string>{u"C:\\forms\\e.vfo", u"C:\\forms\\x.vfo"}));
}

TEST_F(FormFiles, DateColumnSortsAcrossTheCentury) {
    namespace fs = std::filesystem;
    // The order new, old, mid differs from all three orders expected below, so a click that sorts
    // nothing cannot pass.
    const char16_t* names[] = {u"C:\\forms\\new.vfo", u"C:\\forms\\old.vfo", u"C:\\forms\\mid.vfo"};
    // With two-digit years, 1999 would sort after 2000 and 2003. Mid-June keeps a shift by time
    // zone from changing the year.
    const int years[] = {2003, 1999, 2000};
    for (int i = 0; i < 3; ++i) {
        PutMachineFile(names[i], kTvpdl);
        const auto when = std::chrono::sys_days{std::chrono::year{years[i]} / 6 / 15};
        // The date is set after the file is written, since writing would replace it with the
        // current time.
        fs::last_write_time(w32test::HostPath(names[i]),
                            fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(when)));
    }
    List({names[0], names[1], names[2]});
    context->lpOverlay->current = context->lpOverlay->committed =
        3; // print with a form: the list takes clicks
    std::vector<std::u16string> ascending, descending, byName;
    uitest::RunSinglePage(kFormPageTemplate, FormPageProc, &context, [&](HWND, HWND page) {
        HWND list = GetDlgItem(page, kFormPageList);
        auto order = [&] {
            std::vector<std::u16string> names;
            for (const auto& row : Rows(page))
                names.push_back(row[0]);
            return names;
        };
        w32test::ClickListColumn(list, 3); // the date column of a TVPDL printer
        ascending = order();
        w32test::ClickListColumn(list, 3);
        descending = order();
        // The first click on another column sorts upwards again, although the date column was last
        // sorted downwards.
        w32test::ClickListColumn(list, 0);
        byName = order();
    });
    EXPECT_EQ(ascending, (std::vector<std::u16string>{u"old.vfo", u"mid.vfo", u"new.vfo"}));
    EXPECT_EQ(descending, (std::vector<std::u16string>{u"new.vfo", u"mid.vfo", u"old.vfo"}));
    EXPECT_EQ(byName, (std::vector<std::u16string>{u"mid.vfo", u"new.vfo", u"old.vfo"}));
}

} // namespace
