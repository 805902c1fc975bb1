// The user paper sizes: their units and conversions, the accessors of a
// context's user-paper block (which exists only with the switched-off
// feature turned on), the names the lists show, the range check of the
// printed paper and its warning, and the dialog 2200 driven as a person
// would. The paper source's limits are those of the shipped margin table
// (every limit 0), so a size fits only at 0.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "ui/constraints/paper_table.h"
#include "ui/constraints/table_rules.h"
#include "ui/dialogs/detail_dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The accessors find a measure by these exact names. A shortened one such as "Width" is answered
// with 0.
constexpr WCHAR kWidth[] = u"User Defined Width";
constexpr WCHAR kLength[] = u"User Defined Length";

std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// Unit 1 is millimetres and unit 2 is inches. Sizes are stored in thousandths of an inch whatever
// the unit.
TEST(UserPaperUnits, ConversionsBetweenStoredThousandthsAndTheUnits) {
    struct Case {
        const char* what;
        // The four conversions share this signature, unit first and value second, so one table can
        // drive them.
        DWORD (*convert)(int, DWORD);
        int unit;
        DWORD value, expected;
    };
    // 7,878 thousandths are 200.10 mm; the whole tenths, 200.1, go up to 201. 7,877 are 200.07 mm,
    // whose whole tenths are 200.0, so the result stays 200. The other way 210 mm are 8267.7
    // thousandths, cut to 8267, and those are 209.98 mm, which goes up to 210 again.
    const Case cases[] = {
        {"stored to mm: whole tenths, up to the next mm", ConvertStoredToUnit, 1, 7874, 200},
        {"stored to mm: 7,877 is still 199.9 mm", ConvertStoredToUnit, 1, 7877, 200},
        {"stored to mm: 7,878 is 200.1 mm", ConvertStoredToUnit, 1, 7878, 201},
        {"stored to mm: 210 mm comes back", ConvertStoredToUnit, 1, 8267, 210},
        {"stored to inches unchanged", ConvertStoredToUnit, 2, 8267, 8267},
        {"mm to stored", ConvertUnitToStored, 1, 210, 8267},
        {"inches to stored unchanged", ConvertUnitToStored, 2, 8500, 8500},
        {"limit in mm kept", ConvertLimitToUnit, 1, 420, 420},
        {"limit to inches", ConvertLimitToUnit, 2, 210, 8267},
        {"hundredths of a mm", ScaleByUnit, 1, 8267, 20998},
        {"inches times 100", ScaleByUnit, 2, 5, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.convert(c.unit, c.value), c.expected) << c.what;
    // Five characters hold "210mm", and ten leave one spare for "8.267inch".
    EXPECT_EQ(GetSizeEditLimit(1), 5);
    EXPECT_EQ(GetSizeEditLimit(2), 10);

    // The unit behind the number is ignored, so "210mm" gives 210 times 1000. The fourth decimal
    // rounds: 8.2675 becomes 8268, while 0.00049 stays 0. A text of 32 characters is answered with
    // 0.
    const std::pair<const char16_t*, DWORD> texts[] = {
        {u"210mm", 210000}, {u"8.5inch", 8500}, {u"8.267inch", 8267},
        {u"8.2675", 8268},  {u"0.00049", 0},    {u"  12", 12000},
        {u"", 0},           {u"7.", 7000},      {u"12345678901234567890123456789012", 0} /* 32 characters */,
    };
    for (auto [text, value] : texts) {
        EXPECT_EQ(ParseThousandths(text), value)
            << std::string(text, text + std::char_traits<char16_t>::length(text));
    }
    EXPECT_EQ(ParseThousandths(nullptr), 0u);
}

// Switched off (the shipped build): no block, nothing to read or change.
using UserPaperSwitchedOff = uitest::SheetContextTest;

TEST_F(UserPaperSwitchedOff, AccessorsAnswerZeroAndLeaveTheirOutputs) {
    ASSERT_EQ(context->pBlockSet->userPaper, nullptr);
    // A null context has to give the same answers as a context without the block. The cast gives
    // both entries of the list one type.
    for (UI_CONTEXT* c : {context, static_cast<UI_CONTEXT*>(nullptr)}) {
        WCHAR text[80] = u"kept";
        EXPECT_EQ(GetUserPaperName(c, 0, text), 0u);
        EXPECT_EQ(std::u16string(text), u"kept");
        EXPECT_EQ(GetUserPaperDimension(c, 0, kWidth), 0);
        EXPECT_EQ(GetUserPaperUnit(c, 0), 0);
        EXPECT_EQ(SetUserPaperName(c, 0, u"x"), 0u);
        EXPECT_EQ(SetUserPaperDimension(c, 0, kWidth, 1), 0);
        EXPECT_EQ(SetUserPaperUnit(c, 0, 1), 0);
        // FormatUserPaperName takes the size's number, which starts at 1, while the accessors
        // above take an index from 0.
        EXPECT_EQ(FormatUserPaperName(c, 1, text, 80, 1), 0);
        EXPECT_EQ(std::u16string(text), u"kept");
    }
    // No user size is printed: in range, no warning.
    EXPECT_EQ(IsUserPaperInRange(nullptr, context), 1);
    w32test::ClearMessageBoxes();
    WarnUserPaperOutOfRange(nullptr, context);
    EXPECT_TRUE(w32test::MessageBoxes().empty());
}

// The feature turned on for the test: the context gets its user-paper block,
// and the size-number lists of the document size and the output paper (which
// the build's option tables leave empty) get the numbers 1 to 10.
class UserPaperSizes : public uitest::SheetContextTest {
  protected:
    // A member is constructed before SetUp runs, so the feature is already on when the base SetUp
    // creates the context with its block.
    ScopedFeatureSwitch on_{kFeatureUserPaper, 1};

    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        ASSERT_NE(context->pBlockSet->userPaper, nullptr);
        // With these two values the dialog lets the sizes be edited. bPrintingDefaults is 0 for a
        // printing defaults sheet and 1 for a document's sheet, as the last test uses it.
        context->bMayEdit = 1;
        context->bPrintingDefaults = 0;
        // The context's own lists are remembered because the next lines replace them with lists in
        // the fixture's memory.
        savedDocument_ = context->lpUDPaperType;
        savedOutput_ = context->lpUDMediaType;
        context->lpUDPaperType = MakeNumbers(document_);
        context->lpUDMediaType = MakeNumbers(output_);
        LoadResLibrary();
        LoadPaperNames();
        w32test::ClearMessageBoxes();
        w32test::ClearBeeps();
    }
    void TearDown() override {
        // The original pointers go back before the base TearDown, so the context no longer points
        // into the fixture's vectors while it is taken down.
        context->lpUDPaperType = savedDocument_;
        context->lpUDMediaType = savedOutput_;
        FreeResLibrary();
        uitest::SheetContextTest::TearDown();
    }
    // The vector owns the memory. The returned list is valid only until the vector is assigned
    // again or destroyed.
    static OPTION_LIST* MakeNumbers(std::vector<BYTE>& room) {
        // Fills the whole block with zeros, so the fields not set below are 0.
        room.assign(OptionListBytes(10), 0);
        auto* list = reinterpret_cast<OPTION_LIST*>(room.data());
        list->count = 10;
        // These are size numbers, not positions: the item at position i holds i + 1, so 1 means
        // the first size.
        list->current = list->defaultValue = 1;
        for (int i = 0; i < 10; ++i)
            list->items[i].value = SHORT(i + 1);
        return list;
    }
    // Mode 1 edits the document size and mode 0 the output paper. It has to be in the context
    // before the dialog opens.
    INT_PTR Run(SHORT mode, std::function<void(HWND)> script) {
        context->DetailDialogs.userPaperMode = mode;
        return uitest::SheetContextTest::Run(kUserPaperDialog, UserPaperDlgProc, std::move(script));
    }
    // Width and length to 0, the only size the shipped limits take.
    static void TypeFittingSize(HWND dialog) {
        // 5 is above the maximum of 0, so the dialog replaces it with 0 at once.
        w32test::TypeText(GetDlgItem(dialog, 2204), u"5");
        w32test::TypeText(GetDlgItem(dialog, 2207), u"5");
    }

    // Members rather than locals, because the context points into them during the whole test.
    std::vector<BYTE> document_, output_;
    OPTION_LIST* savedDocument_ = nullptr;
    OPTION_LIST* savedOutput_ = nullptr;
};

TEST_F(UserPaperSizes, AccessorsAndTheNamesTheListsShow) {
    WCHAR name[80] = {};
    // The result counts the terminator: "#21550" has six characters, so 7.
    EXPECT_EQ(GetUserPaperName(context, 0, name), 7u);
    EXPECT_EQ(std::u16string(name), u"#21550") << "the built-in name";
    EXPECT_EQ(GetUserPaperDimension(context, 0, kWidth), 8267);
    EXPECT_EQ(GetUserPaperDimension(context, 0, kLength), 8267);
    // A name other than the two full ones reads as 0 and, as shown below, is refused when setting.
    EXPECT_EQ(GetUserPaperDimension(context, 0, u"Width"), 0);
    EXPECT_EQ(GetUserPaperUnit(context, 0), 1);

    EXPECT_EQ(SetUserPaperName(context, 2, u"封筒"), 1u);
    EXPECT_EQ(SetUserPaperDimension(context, 2, kLength, 11693), 1);
    EXPECT_EQ(SetUserPaperDimension(context, 2, u"Length", 1), 0);
    // Only the refused unit 3 answers 0. Unit 2 is taken and read back.
    EXPECT_EQ(SetUserPaperUnit(context, 2, 3), 0);
    EXPECT_EQ(SetUserPaperUnit(context, 2, 2), 1);
    EXPECT_EQ(GetUserPaperUnit(context, 2), 2);
    // There are ten sizes, so 9 is the last index.
    EXPECT_EQ(GetUserPaperName(context, 10, name), 0u);

    struct Case {
        // The number counts from 1, so number 3 shows what was set above at index 2.
        int number, capacity, mode, result;
        const char16_t* text;
    };
    // Mode 1 gives the name, mode 2 the name and the size. The text for size 1 has 19 characters,
    // yet a capacity of 54 is refused and 55 is enough. Mode 3 answers 1 but writes nothing, so a
    // result of 1 alone does not mean that the buffer was filled.
    const Case cases[] = {
        {1, 80, 1, 1, u"#21550"},
        {1, 80, 2, 1, u"#21550(210 x 210mm)"},
        {3, 80, 2, 1, u"封筒(8.267 x 11.693inch)"},
        {1, 55, 2, 1, u"#21550(210 x 210mm)"},
        {1, 54, 2, 0, u"untouched"},
        {1, 80, 3, 1, u"untouched"},
        {0, 80, 1, 0, u"untouched"},
        {11, 80, 1, 0, u"untouched"},
        {1, 0, 1, 0, u"untouched"},
    };
    for (const Case& c : cases) {
        // The buffer starts with a marker text, which shows whether a call wrote to it.
        WCHAR text[80] = u"untouched";
        EXPECT_EQ(FormatUserPaperName(context, c.number, text, c.capacity, c.mode), c.result)
            << c.number << " " << c.capacity << " " << c.mode;
        EXPECT_EQ(std::u16string(text), c.text);
    }
    EXPECT_EQ(FormatUserPaperName(context, 1, nullptr, 80, 1), 0);
    // Without a name only the size is shown.
    SetUserPaperName(context, 0, u"");
    WCHAR text[80] = {};
    EXPECT_EQ(FormatUserPaperName(context, 1, text, 80, 2), 1);
    EXPECT_EQ(std::u16string(text), u"(210 x 210mm)");
}

TEST_F(UserPaperSizes, APrintedUserSizeOutsideTheSourceLimitsIsWarnedAbout) {
    LoadUserPaperSizes(context);
    struct Case {
        const char* what;
        // media is the size of the original and output that of the printed paper.
        SHORT media, output;
        bool userSize;
    };
    // 9 is A4, 513 and 514 are user sizes 1 and 2, and 257 means the same paper as the original.
    // Only the printed paper counts: 514 with 257 prints on user size 2 and is warned about, 514
    // with 9 prints on A4 and is not.
    const Case cases[] = {
        {"A4 to A4", 9, 9, false},
        {"user size 1 as output paper", 9, 513, true},
        {"same as the original, a user size", 514, 257, true},
        {"a user size original on A4", 514, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w32test::ClearMessageBoxes();
        context->lpMediaSize->current = c.media;
        context->lpOutputPaper->current = c.output;
        // The answer is 0 when out of range. Each user size is 210 mm here and the limits are 0,
        // so the check fails whenever one is printed.
        EXPECT_EQ(IsUserPaperInRange(nullptr, context), c.userSize ? 0 : 1);
        WarnUserPaperOutOfRange(nullptr, context);
        ASSERT_EQ(w32test::MessageBoxes().size(), c.userSize ? 1u : 0u);
        // Without a warning there is no box to look at, and reading the first entry would go past
        // the end.
        if (!c.userSize) continue;
        const auto box = w32test::MessageBoxes()[0];
        EXPECT_EQ(box.caption, u"#25006");
        EXPECT_EQ(box.type, unsigned(MB_ICONWARNING));
        // The warning names the real paper, so 257 is replaced by the code of the original, 514 in
        // the third case.
        const SHORT code = c.output == 257 ? c.media : c.output;
        LONG width = 0, length = 0;
        // The measures come in hundredths of a millimetre, hence the division by 100 below.
        GetPaperSizeMm100Rounded(WORD(code), &width, &length);
        WCHAR expected[256];
        // The two trailing parts are the allowed ranges for width and length, with both limits 0.
        wsprintfW(expected, u"#25007[%s| %ld mm| %ld mm||#21570[0|0]|#21570[0|0]]", GetPaperName(WORD(code)),
                  width / 100, length / 100);
        EXPECT_EQ(box.text, std::u16string(expected));
    }
    // In inches the sizes and ranges are shown in thousandths.
    SetUserPaperUnit(context, 0, 2);
    LoadUserPaperSizes(context);
    context->lpOutputPaper->current = 513;
    w32test::ClearMessageBoxes();
    WarnUserPaperOutOfRange(nullptr, context);
    ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
    EXPECT_EQ(w32test::MessageBoxes()[0].text,
              u"#25007[#21550| 8.267 inch | 8.267 inch ||#21571[0|0|0|0]|#21571[0|0|0|0]]");
}

TEST_F(UserPaperSizes, TheDialogShowsTheSizesAndConvertsBetweenUnits) {
    const INT_PTR result = Run(1, [this](HWND dialog) {
        HWND list = GetDlgItem(dialog, 2201);
        ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 10);
        WCHAR text[80] = {};
        // Entry 9 is the tenth size, whose built-in name is 21550 + 9.
        SendMessageW(list, CB_GETLBTEXT, 9, LPARAM(text));
        EXPECT_EQ(std::u16string(text), u"#21559(210 x 210mm)");
        EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(ItemText(dialog, 2215), u"#21550");
        EXPECT_EQ(ItemText(dialog, 2204), u"210mm");
        EXPECT_EQ(ItemText(dialog, 2207), u"210mm");
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2218), UINT(BST_CHECKED));
        for (int frame : {2210, 2211, 2212, 2213})
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, frame))) << frame;
        // mm to inch and back goes through the stored thousandths.
        w32test::ClickItem(dialog, 2219);
        EXPECT_EQ(ItemText(dialog, 2204), u"8.267inch");
        // Choosing the unit writes it to the context at once and renews the list entry, without
        // waiting for OK.
        EXPECT_EQ(GetUserPaperUnit(context, 0), 2);
        SendMessageW(list, CB_GETLBTEXT, 0, LPARAM(text));
        EXPECT_EQ(std::u16string(text), u"#21550(8.267 x 8.267inch)");
        w32test::ClickItem(dialog, 2218);
        EXPECT_EQ(ItemText(dialog, 2204), u"210mm");
        // Switching units changes only how the size is shown. The stored 8267 is the same as
        // before, so going back and forth does not let it drift.
        EXPECT_EQ(GetUserPaperDimension(context, 0, kWidth), 8267);
        // Another size: its name and measures.
        SetUserPaperName(context, 3, u"ﾊｶﾞｷ");
        // Name and width change behind the open dialog, so choosing the size has to read them from
        // the context. 3,937 thousandths are 99.9998 mm, shown as 100.
        SetUserPaperDimension(context, 3, kWidth, 3937);
        w32test::SelectItem(list, 3);
        // List position 3 stands for size number 4.
        EXPECT_EQ(context->lpUDPaperType->current, 4);
        EXPECT_EQ(ItemText(dialog, 2215), u"ﾊｶﾞｷ");
        EXPECT_EQ(ItemText(dialog, 2204), u"100mm");
        // The drawing itself is not compared. The message only has to be handled without ending
        // the dialog.
        SendMessageW(dialog, WM_PAINT, 0, 0);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Neither the dialog nor a child window is left after it closes.
    EXPECT_EQ(w32test::LiveWindows(), 0);
}

TEST_F(UserPaperSizes, TypedSizesAreBoundedFromAboveAndTheInchFieldTakesThreeDecimals) {
    Run(1, [this](HWND dialog) {
        HWND width = GetDlgItem(dialog, 2204);
        // Above the maximum (0 here): the maximum at once.
        w32test::TypeText(width, u"2");
        // The bounded value goes into the edit, the stored size and the dialog's own width value,
        // so the three stay the same.
        EXPECT_EQ(ItemText(dialog, 2204), u"0mm");
        EXPECT_EQ(GetUserPaperDimension(context, 0, kWidth), 0);
        EXPECT_EQ(context->DetailDialogs.userPaperWidth.current, 0);
        w32test::ClearBeeps();
        w32test::TypeText(width, u".");
        EXPECT_EQ(w32test::Beeps().size(), 1u) << "no point in millimetres";

        w32test::ClickItem(dialog, 2219);
        EXPECT_EQ(ItemText(dialog, 2204), u"0.000inch");
        // The same limit that GetSizeEditLimit gives for inches.
        EXPECT_EQ(SendMessageW(width, EM_GETLIMITTEXT, 0, 0), 10);
        // Keys typed at a caret within "0.000inch".
        struct Case {
            int caret;
            char16_t key;
            bool taken;
        };
        // In "0.000inch" the caret position 1 is before the point, 5 is after the third decimal
        // and 9 is the end. A 5 at position 1 passes the key check and makes a number above 0,
        // which is then set back to the maximum.
        const Case cases[] = {
            {5, u'1', false}, // a fourth decimal
            {1, u'.', false}, // a second point
            {9, u'5', false}, // behind the unit
            {0, u'0', false}, // a leading zero
            {0, u'.', false}, // a leading point
            {1, u'0', false}, // a zero after a leading zero
            {1, u'x', false}, // not a digit
            {1, u'5', true},  // taken (and then bounded to the maximum)
        };
        for (const Case& c : cases) {
            SetFocus(width);
            // Equal start and end set a caret without a selection, so the key is inserted instead
            // of replacing text.
            SendMessageW(width, EM_SETSEL, WPARAM(c.caret), LPARAM(c.caret));
            w32test::ClearBeeps();
            // The key is sent directly because TypeText would replace the whole text and lose the
            // caret position.
            SendMessageW(width, WM_CHAR, WPARAM(c.key), 1);
            // The text is "0.000inch" in both outcomes, so only the beep tells a refused key from
            // one that was taken and then bounded.
            EXPECT_EQ(w32test::Beeps().empty(), c.taken) << c.caret << " " << char(c.key);
            EXPECT_EQ(ItemText(dialog, 2204), u"0.000inch");
        }
        w32test::ClickItem(dialog, IDCANCEL);
    });
}

TEST_F(UserPaperSizes, OkRefusesSizesOutsideTheLimitsAndEmptyOrRepeatedNames) {
    WORD sources = 0;
    // The warning has two wordings, 25001 if more than one paper source can take a user size and
    // 25002 otherwise. The call has to come before the comparison because it fills in the count.
    const UINT widthText = IsTrayUsableWithUserSize(context, &sources) != 0 && sources > 1 ? 25001 : 25002;
    // One dialog goes through the whole series: each refused OK leaves it open with the focus on
    // the edit at fault, and only the last one closes it.
    const INT_PTR result = Run(1, [&](HWND dialog) {
        // 210 mm is above the limit.
        w32test::ClickItem(dialog, IDOK);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].caption, u"#21008");
        EXPECT_EQ(w32test::MessageBoxes()[0].text, GetResString(widthText));
        EXPECT_EQ(ItemText(dialog, 2204), u"210mm");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2204));
        // The sizes have to fit from here on, otherwise OK would stop at them before it reaches
        // the name.
        TypeFittingSize(dialog);
        // An empty name.
        w32test::TypeText(GetDlgItem(dialog, 2215), u"\b");
        w32test::ClearMessageBoxes();
        w32test::ClickItem(dialog, IDOK);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25003");
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2215));
        // The name of another size, and one that differs only in case.
        w32test::TypeText(GetDlgItem(dialog, 2215), u"#21551");
        w32test::ClearMessageBoxes();
        w32test::ClickItem(dialog, IDOK);
        ASSERT_EQ(w32test::MessageBoxes().size(), 1u);
        EXPECT_EQ(w32test::MessageBoxes()[0].text, u"#25004");
        // The second size becomes "Post" and the first "POST". OK takes this, so names are
        // compared with regard to case.
        SetUserPaperName(context, 1, u"Post");
        w32test::TypeText(GetDlgItem(dialog, 2215), u"POST");
        w32test::ClearMessageBoxes();
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // The list was emptied before the last OK, so this shows that the last one raised no warning.
    EXPECT_TRUE(w32test::MessageBoxes().empty());
    WCHAR name[40] = {};
    GetUserPaperName(context, 0, name);
    EXPECT_EQ(std::u16string(name), u"POST");
}

TEST_F(UserPaperSizes, OkStoresTheChosenSizeForItsListAndForTheOtherWhenItUsesTheSameSize) {
    struct Case {
        const char* what;
        // otherNumber is the size that the other list has chosen while the dialog works on its own
        // list.
        SHORT mode, otherNumber;
        bool otherToo;
    };
    // The script picks entry 2, which is size number 3. In the first case the other list is on 7
    // and keeps its width; in the second it is on 3 as well and has to follow.
    const Case cases[] = {
        {"document size; output paper on another size", 1, 7, false},
        {"output paper; document size on the same size", 0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OPTION_LIST* own = c.mode == 1 ? context->lpUDPaperType : context->lpUDMediaType;
        OPTION_LIST* other = c.mode == 1 ? context->lpUDMediaType : context->lpUDPaperType;
        // A reference, so the check after the dialog reads the current value in the context.
        RANGE_VALUE& otherWidth = c.mode == 1 ? context->UDMediaWidth : context->UDPaperWidth;
        own->current = 1;
        other->current = c.otherNumber;
        // 1234 is a marker that the dialog does not produce here, so it survives only if the other
        // list is left alone.
        otherWidth.current = 1234;
        const INT_PTR result = Run(c.mode, [&](HWND dialog) {
            // The size is chosen first, because the unit and the measures that follow are stored
            // for the chosen size.
            w32test::SelectItem(GetDlgItem(dialog, 2201), 2);
            w32test::ClickItem(dialog, 2219);
            TypeFittingSize(dialog);
            w32test::ClickItem(dialog, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(own->current, 3);
        const RANGE_VALUE& width = c.mode == 1 ? context->UDPaperWidth : context->UDMediaWidth;
        // The list's own width and unit are separate from the stored size. OK has to fill them
        // too, as the checks below show.
        const VALUE_LIST* unit = c.mode == 1 ? context->lpUDPaperUnit : context->lpUDMediaUnit;
        EXPECT_EQ(width.current, 0) << "tenths of a millimetre";
        EXPECT_EQ(unit->current, 2);
        EXPECT_EQ(otherWidth.current, c.otherToo ? 0 : 1234);
        EXPECT_EQ(GetUserPaperUnit(context, 2), 2);
        // The paper table takes the new size.
        LONG w = -1, l = -1;
        // 515 is the paper code of size number 3, counted on from 513 for the first.
        GetPaperSizeInch1000(515, &w, &l);
        EXPECT_EQ(GetPaperName(515), std::u16string(u"#21552"));
        // Back to millimetres, so that the next case starts from the same unit and the click on
        // inches is a change again.
        SetUserPaperUnit(context, 2, 1);
    }
}

TEST_F(UserPaperSizes, OnlyAPrintingDefaultsSheetThatMayChangePrinterDataEditsTheSizes) {
    struct Case {
        const char* what;
        // documentSheet goes into bPrintingDefaults as it is, so 1 stands for a document's sheet.
        DWORD mayEdit, documentSheet;
        bool readOnlyData;
        bool list, sizes;
    };
    // Choosing from the list needs only the right to edit. Changing the sizes also needs a
    // printing defaults sheet and printer data that may be written, so one missing condition
    // switches off the second group.
    const Case cases[] = {
        {"printing defaults", 1, 0, false, true, true},
        {"a document's sheet", 1, 1, false, true, false},
        {"printer data the user may not change", 1, 0, true, true, false},
        {"no right to edit", 0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context->bMayEdit = c.mayEdit;
        context->bPrintingDefaults = c.documentSheet;
        // Set anew for each case, also to false, so that the read-only state of the third case
        // does not reach the fourth.
        ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586 Sheet", c.readOnlyData));
        Run(1, [&](HWND dialog) {
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, 2201)) != FALSE, c.list);
            // The name, both measures with their neighbouring controls and the two unit buttons
            // are switched together.
            for (int id : {2215, 2204, 2205, 2207, 2208, 2218, 2219})
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE, c.sizes) << id;
            w32test::ClickItem(dialog, IDCANCEL);
        });
    }
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586 Sheet", false));
}

} // namespace
