// The Form page driven as a person would: the mode radios, the file-name
// checks when the page is left (with their warnings by string id), deleting
// and browsing for forms, the apply into the context, a form created by an
// earlier job, and a sheet the user may not change.
#include "ui/support/sheet_context.h"
#include "ui/support/message_boxes.h"
#include "ui/support/single_page.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>

#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/pages/form_files.h"
#include "ui/pages/pages.h"
#include "support/machine_file.h"
#include "ui/support/dialog_items.h"

#include <string>
#include <vector>

namespace {

using uitest::BoxTexts;
using uitest::Text;

const std::string kTvpdl = "foc A A 1 W1 0;\n";
const std::string kPcl5e = "\x1b&f16Y...";
const std::string kPclXl = ") HP-PCL XL;1;1\n";

// Control ids of the page. The tests also use plain numbers: 410 is the file name field, 417 the
// text with the folder, 404 the confirm option and 405 the transparent option.
enum : int { kNone = 401, kCreate = 402, kPrint = 403, kDelete = 406, kBrowse = 411 };

using machine::PutMachineFile;

// True for a folder as well, since any valid attributes count.
bool Exists(const char16_t* path) {
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

class FormPage : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        CreateDirectoryW(u"C:\\forms", nullptr);
        // The tests count the recorded boxes, so each has to start with an empty record.
        w32test::ClearMessageBoxes();
    }
    FORM_BLOCK* Forms() { return GetFormBlock(context); }
    void List(const std::vector<std::u16string>& paths) {
        ClearFormFileList(context);
        for (const auto& p : paths)
            AddFormFileEntry(context, p.c_str());
    }
    // Runs act while the page is open and then presses the button. With OK the page's checks run,
    // and a page that refuses to be left gives a result other than IDOK. Tests that just look at
    // the page, or at what it changes straight away, pass PSBTN_CANCEL.
    INT_PTR Run(std::function<void(HWND page)> act, int button = PSBTN_OK) {
        return uitest::RunSinglePage(
            kFormPageTemplate, FormPageProc, &context, [act](HWND, HWND page) { act(page); }, button);
    }
};

TEST_F(FormPage, CreateModeCompletesTheNameAndStoresTheFormToCreate) {
    const INT_PTR result = Run([](HWND page) {
        w32test::ClickItem(page, kCreate);
        EXPECT_EQ(IsDlgButtonChecked(page, kCreate), BST_CHECKED);
        // Typed without an extension; the stored name below must have ".vfo" added.
        w32test::TypeText(GetDlgItem(page, 410), u"C:\\forms\\letter");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(std::u16string(Forms()->CreateFileName), u"C:\\forms\\letter.vfo");
    // 2 is the value of the create mode and 3 that of printing with a form.
    EXPECT_EQ(context->lpOverlay->committed, 2);
    EXPECT_FALSE(Exists(u"C:\\forms\\ruvruv24.tmp")); // the probe of the folder is gone again

    // The next sheet finds the file that the create-form job wrote and lists it.
    PutMachineFile(u"C:\\forms\\letter.vfo", kTvpdl);
    context->lpOverlay->current = context->lpOverlay->committed = 3;
    std::u16string name;
    Run([&](HWND page) { name = Text(page, 410); }, PSBTN_CANCEL);
    // The sheet was cancelled, yet the name has left CreateFileName and the file is in the list.
    // The move is therefore made without an apply, and cancelling does not undo it.
    EXPECT_EQ(Forms()->CreateFileName[0], 0);
    ASSERT_EQ(Forms()->FormListNum, 1);
    EXPECT_EQ(std::u16string(Forms()->formList[0]), u"C:\\forms\\letter.vfo");
    EXPECT_EQ(name, u"letter.vfo");
}

TEST_F(FormPage, LeavingTheCreateModeChecksTheName) {
    PutMachineFile(u"C:\\forms\\old.vfo", kTvpdl);
    struct Case {
        const char* what;
        const char16_t* typed;
        std::vector<int> answers;
        const char16_t* box; // the warning's or question's text id
        bool leaves;
    };
    // Each name breaks one rule. "*.vfo" and "letter.vfo" have a valid extension but no folder.
    // "a.VFO" is refused, not completed as a name without an extension is. The folder C:\nowhere
    // is never created. An existing file brings a question, and the answer alone decides whether
    // the page is left.
    const Case cases[] = {
        {"the placeholder", u"*.vfo", {}, u"#29514[", false},
        {"no folder", u"letter.vfo", {}, u"#29514[", false},
        {"an extension in capitals", u"C:\\forms\\a.VFO", {}, u"#29516[", false},
        {"a folder without room for a file", u"C:\\nowhere\\a.vfo", {}, u"#29520[", false},
        {"an existing file, kept", u"C:\\forms\\old.vfo", {IDNO}, u"#29518[", false},
        {"an existing file, replaced", u"C:\\forms\\old.vfo", {IDYES}, u"#29518[", true},
    };
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        // The name and mode are reset for every case, because a remembered name is exempt from the
        // question about existing files and would change the result.
        Forms()->CreateFileName[0] = 0;
        context->lpOverlay->current = context->lpOverlay->committed = 1;
        // The box opens inside Run, so its answer has to be queued beforehand.
        for (int answer : c.answers)
            w32test::PushMessageBoxAnswer(answer);
        const INT_PTR result = Run([&](HWND page) {
            w32test::ClickItem(page, kCreate);
            w32test::TypeText(GetDlgItem(page, 410), c.typed);
        });
        // Exactly one box means that the checks stop at the first broken rule. The assertion also
        // guards the access to element 0 below.
        ASSERT_EQ(BoxTexts().size(), 1u) << c.what;
        // A test for the start of the text: the "[" after the number ends the id, and the argument
        // behind it is not compared.
        EXPECT_EQ(BoxTexts()[0].rfind(c.box, 0), 0u) << c.what;
        EXPECT_EQ(result == IDOK, c.leaves) << c.what;
    }
    // The remembered form is not questioned although it exists by now.
    w32test::ClearMessageBoxes();
    PutMachineFile(u"C:\\forms\\made.vfo", kTvpdl);
    lstrcpyW(Forms()->CreateFileName, u"C:\\forms\\made.vfo");
    // The mode is 2 here. With 3, in the test above, the remembered name ended up in the list and
    // CreateFileName was emptied; here it must survive the OK unchanged.
    context->lpOverlay->current = context->lpOverlay->committed = 2;
    std::u16string name;
    EXPECT_EQ(Run([&](HWND page) { name = Text(page, 410); }), IDOK);
    EXPECT_EQ(name, u"made.vfo");
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(std::u16string(Forms()->CreateFileName), u"C:\\forms\\made.vfo");
}

TEST_F(FormPage, PrintModeAcceptsOnlyAListedFormOfThePrintersLanguage) {
    context->lpPDLType->current = 1; // PCL 5e
    PutMachineFile(u"C:\\forms\\e.vfo", kPcl5e);
    PutMachineFile(u"C:\\forms\\x.vfo", kPclXl);
    struct Case {
        const char* what;
        std::u16string listed;
        std::string rewritten; // the listed file's content when the page is left ("" keeps it)
        const char16_t* typed; // null: the row the page selects
        const char16_t* box;
    };
    // The PCL XL form can be listed on this PCL 5e printer, but leaving the page with it brings a
    // warning of its own, 29522. A file that is no longer PCL gives 29521, and a path outside the
    // list gives 29515 whatever the language.
    const Case cases[] = {
        {"a PCL 5e form", u"C:\\forms\\e.vfo", "", nullptr, nullptr},
        {"a PCL XL form", u"C:\\forms\\x.vfo", "", nullptr, u"#29522["},
        {"a form no longer PCL", u"C:\\forms\\e.vfo", kTvpdl, nullptr, u"#29521["},
        {"a path not listed", u"C:\\forms\\e.vfo", "", u"C:\\forms\\other.vfo", u"#29515["},
    };
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        // The third case replaces the content of this file, so each pass writes the PCL 5e form
        // again.
        PutMachineFile(u"C:\\forms\\e.vfo", kPcl5e);
        List({c.listed});
        context->lpOverlay->current = context->lpOverlay->committed = 1;
        // 255 matches no row of a list with one entry, so the 0 expected after a successful OK
        // must have been written by the page.
        context->bOverlayIndex = 255;
        const INT_PTR result = Run([&](HWND page) {
            w32test::ClickItem(page, kPrint);
            if (c.typed) w32test::TypeText(GetDlgItem(page, 410), c.typed);
            // The content changes while the page is open. Done earlier, the form would be dropped
            // from the list on opening and the check on leaving would never see it.
            if (!c.rewritten.empty()) PutMachineFile(c.listed, c.rewritten);
        });
        if (!c.box) {
            EXPECT_EQ(result, IDOK) << c.what;
            EXPECT_TRUE(BoxTexts().empty()) << c.what;
            EXPECT_EQ(context->lpOverlay->committed, 3) << c.what;
            EXPECT_EQ(context->bOverlayIndex, 0) << c.what;
            continue;
        }
        EXPECT_NE(result, IDOK) << c.what;
        ASSERT_EQ(BoxTexts().size(), 1u) << c.what;
        EXPECT_EQ(BoxTexts()[0].rfind(c.box, 0), 0u) << c.what;
    }
}

TEST_F(FormPage, DeletingTheLastFormLeavesThePlaceholder) {
    PutMachineFile(u"C:\\forms\\a.vfo", kTvpdl);
    List({u"C:\\forms\\a.vfo"});
    context->lpOverlay->current = context->lpOverlay->committed = 3;
    context->bOverlayIndex = 0;
    std::u16string name, folder;
    int rows = -1;
    // One answer is queued for two questions: the first click gets No, and the second falls back
    // to the default.
    w32test::PushMessageBoxAnswer(IDNO);
    Run(
        [&](HWND page) {
            w32test::ClickItem(page, kDelete); // No: nothing happens
            EXPECT_TRUE(Exists(u"C:\\forms\\a.vfo"));
            w32test::ClickItem(page, kDelete); // the default answer, Yes
            // The texts are read inside the callback, while the controls still exist.
            name = Text(page, 410);
            folder = Text(page, 417);
            rows = int(SendDlgItemMessageW(page, kFormPageList, LVM_GETITEMCOUNT, 0, 0));
        },
        PSBTN_CANCEL);
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[0], u"#29519[C:\\forms\\a.vfo]");
    EXPECT_EQ(w32test::MessageBoxes()[1].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    // The file and its list entry are gone although the sheet was cancelled: deleting takes effect
    // at once and not at apply.
    EXPECT_FALSE(Exists(u"C:\\forms\\a.vfo"));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(Forms()->FormListNum, 0);
    EXPECT_EQ(name, u"*.vfo");
    EXPECT_EQ(folder, u"#29540");
}

TEST_F(FormPage, BrowsingAddsAFormThatFitsTheLanguage) {
    context->lpPDLType->current = 2; // PCL XL
    PutMachineFile(u"C:\\forms\\x.vfo", kPclXl);
    PutMachineFile(u"C:\\forms\\e.vfo", kPcl5e);
    PutMachineFile(u"C:\\forms\\t.vfo", kTvpdl);
    List({u"C:\\forms\\x.vfo"});
    context->lpOverlay->current = context->lpOverlay->committed = 3;
    context->bOverlayIndex = 0;
    // The script is queued before the click on the browse button, because that click does not
    // return until the file dialog has closed. The path is captured by value, as the script runs
    // after choose has returned; the string literals passed in outlive it.
    auto choose = [](const char16_t* path) {
        w32test::PushUserScript([path](HWND dialog) {
            SetDlgItemTextW(dialog, OPENFILENAME_FILE_EDIT, path);
            w32test::ClickItem(dialog, IDOK);
        });
    };
    int rows = 0;
    std::u16string folder;
    Run(
        [&](HWND page) {
            // The PCL 5e form is added without a box although the printer's language is PCL XL.
            // The TVPDL form chosen next is refused with 29521 and leaves the list as it was.
            choose(u"C:\\forms\\e.vfo");
            w32test::ClickItem(page, kBrowse);
            choose(u"C:\\forms\\t.vfo");
            w32test::ClickItem(page, kBrowse);
            rows = int(SendDlgItemMessageW(page, kFormPageList, LVM_GETITEMCOUNT, 0, 0));
            folder = Text(page, 417);
        },
        PSBTN_CANCEL);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(folder, u"C:\\forms\\");
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], u"#29521[C:\\forms\\t.vfo]");
    ASSERT_EQ(Forms()->FormListNum, 2);
    // The new entry goes behind the existing one and stays after the cancel.
    EXPECT_EQ(std::u16string(Forms()->formList[1]), u"C:\\forms\\e.vfo");
}

TEST_F(FormPage, ModeAndOptionsReachTheContextAtApply) {
    PutMachineFile(u"C:\\forms\\x.vfo", kPclXl);
    context->lpPDLType->current = 2;
    context->lpGraphicsMode->current = 2; // vector: the transparent option is offered
    List({u"C:\\forms\\x.vfo"});
    // The starting values are remembered because one click turns each option over: the expected
    // result is 1 minus the old value, which holds for 0 and 1.
    const SHORT confirm = context->OverlayPrompt.current, transparent = context->OverlayOrder_Check.current;
    bool createEnabled = false, transparentEnabled = false, confirmEnabled = false;
    Run([&](HWND page) {
        w32test::ClickItem(page, kPrint);
        // The states are read after the click on print mode and before the options are clicked, so
        // they show what that mode offers.
        confirmEnabled = IsWindowEnabled(GetDlgItem(page, 404));
        transparentEnabled = IsWindowEnabled(GetDlgItem(page, 405));
        createEnabled = IsWindowEnabled(GetDlgItem(page, kCreate));
        w32test::ClickItem(page, 404);
        w32test::ClickItem(page, 405);
    });
    EXPECT_TRUE(confirmEnabled);
    EXPECT_TRUE(transparentEnabled);
    EXPECT_TRUE(createEnabled);
    EXPECT_EQ(context->lpOverlay->committed, 3);
    EXPECT_EQ(context->OverlayPrompt.committed, 1 - confirm);
    EXPECT_EQ(context->OverlayOrder_Check.committed, 1 - transparent);
    EXPECT_EQ(context->bOverlayIndex, 0);

    // Vector graphics on a PCL 5e printer: no form can be created.
    context->lpPDLType->current = 1;
    // The graphics mode is still 2 from above and the language alone has changed. createEnabled
    // was true after the first run, so the false below has to come from this one.
    Run([&](HWND page) { createEnabled = IsWindowEnabled(GetDlgItem(page, kCreate)); }, PSBTN_CANCEL);
    EXPECT_FALSE(createEnabled);
}

TEST_F(FormPage, ClickingARowChoosesTheFormToPrintWith) {
    PutMachineFile(u"C:\\forms\\a.vfo", kTvpdl);
    CreateDirectoryW(u"C:\\other", nullptr);
    PutMachineFile(u"C:\\other\\b.vfo", kTvpdl);
    // The forms lie in different folders, so choosing the second row must change both the name and
    // the folder text.
    List({u"C:\\forms\\a.vfo", u"C:\\other\\b.vfo"});
    context->lpOverlay->current = context->lpOverlay->committed = 3;
    context->bOverlayIndex = 0;
    std::u16string first, chosen, folder;
    const INT_PTR result = Run([&](HWND page) {
        first = Text(page, 410);
        w32test::ClickListRow(GetDlgItem(page, kFormPageList), 1);
        chosen = Text(page, 410);
        folder = Text(page, 417);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(first, u"a.vfo");
    EXPECT_EQ(chosen, u"b.vfo");
    EXPECT_EQ(folder, u"C:\\other\\");
    // The index of the clicked row replaces the 0 set above once the sheet is closed with OK.
    EXPECT_EQ(context->bOverlayIndex, 1);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FormPage, AReadOnlySheetDisablesThePage) {
    // Takes back the permission that SetUp gave, before the page is opened.
    context->bMayEdit = 0;
    // Collecting the ids lets one run check all the controls and not stop at the first that is
    // enabled.
    std::vector<int> enabled;
    Run(
        [&](HWND page) {
            // The casts give the list a single element type; enumerators mixed with plain numbers
            // would not deduce one.
            for (int id : {int(kNone), int(kCreate), int(kPrint), 404, 405, int(kDelete), 410, int(kBrowse),
                           412, 416, 163, 164})
                if (IsWindowEnabled(GetDlgItem(page, id))) enabled.push_back(id);
        },
        PSBTN_CANCEL);
    EXPECT_TRUE(enabled.empty());
}

} // namespace
