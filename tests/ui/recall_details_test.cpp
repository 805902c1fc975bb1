// The recall details on an installed printer: the seven choices as the
// printer's settings give them, their packing into the recall options of an
// apply (the user paper sizes only on a printing-defaults sheet whose user
// may change the printer's data), their commit at a page's apply and the
// write-back into the DEVMODE, and the dialog 2540 driven as a person would.
#include "ui/support/sheet_context.h"

#include <w32/testing.h>

#include "settings/ui_context.h"
#include "settings/res_library.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_devmode_writeback.h"
#include "ui/library/recall_details.h"
#include "ui/library/settings_library.h"

#include <array>
#include <functional>
#include <vector>

namespace {

using Choices = std::array<SHORT, 7>; // parameters 177 to 183

// Values come back in parameter order, so index i is parameter 177 + i. These are the values the
// dialog reads and changes while the sheet is open.
Choices Current(const UI_CONTEXT* c) {
    return {c->Param177_Check.current, c->Param178_Check.current, c->Param179_Check.current,
            c->Param180_Check.current, c->Param181_Check.current, c->Param182_Check.current,
            c->Param183_Check.current};
}
// The committed half of the same seven slots. WriteContextToDevmode takes its bytes from here, so
// a test can tell a choice that was only made from one that was applied.
Choices Committed(const UI_CONTEXT* c) {
    return {c->Param177_Check.committed, c->Param178_Check.committed, c->Param179_Check.committed,
            c->Param180_Check.committed, c->Param181_Check.committed, c->Param182_Check.committed,
            c->Param183_Check.committed};
}
// Touches only the current half. The committed values stay as they were until CommitRecallDetails
// runs.
void SetCurrent(UI_CONTEXT* c, const Choices& v) {
    CHECK_VALUE* slots[] = {&c->Param177_Check, &c->Param178_Check, &c->Param179_Check, &c->Param180_Check,
                            &c->Param181_Check, &c->Param182_Check, &c->Param183_Check};
    for (size_t i = 0; i < v.size(); ++i)
        slots[i]->current = v[i];
}

// Packs the context's choices into a newly created block and copies the flags out before freeing
// it, so the tests can compare plain vectors.
std::vector<BYTE> Options(UI_CONTEXT* context) {
    BYTE* options = CreateRecallOptions();
    GetRecallOptions(options, context);
    std::vector<BYTE> flags(options, options + kRecallOptionCount);
    FreeRecallOptions(options);
    return flags;
}

// In parameter order: 178 to 181 are on, 177, 182 and 183 are off. A new context starts with
// these, and button 2550 brings them back.
const Choices kDefaults = {0, 1, 1, 1, 1, 0, 0};

class RecallDetails : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        // The base SetUp has to run first, because the two lines after it write into the context
        // it provides.
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
        context->bPrintingDefaults = 0; // the printer's printing-defaults sheet
    }
    // Opens dialog 2540 on the context; the script acts in it.
    INT_PTR RunDialog(std::function<void(HWND)> script) {
        return uitest::SheetContextTest::Run(kRecallDetailsDialog, RecallDetailsDlgProc, std::move(script));
    }
};

TEST_F(RecallDetails, TheChoicesBecomeRecallOptionsInTheirOrder) {
    EXPECT_EQ(Current(context), kDefaults);
    // Options: 2542, 2543, 2546, 2545, 2548, 2547, 2544.
    EXPECT_EQ(Options(context), (std::vector<BYTE>{0, 1, 1, 1, 0, 1, 0}));
    // The options are not in parameter order. Here parameter 179 is 0 and 180 is 1, yet the flags
    // at index 2 and 3 come out as 1 and 0, because control 2546 (parameter 180) is packed before
    // 2545 (parameter 179).
    SetCurrent(context, {1, 1, 0, 1, 0, 1, 1});
    EXPECT_EQ(Options(context), (std::vector<BYTE>{1, 1, 1, 0, 1, 0, 1}));

    // The user paper sizes count only where the user may change them.
    struct Case {
        const char* what;
        DWORD documentSheet;
        bool readOnlyData;
        BYTE userPaper;
    };
    const Case cases[] = {
        {"printing defaults", 0, false, 1},
        {"a document's sheet", 1, false, 0},
        {"printer data the user may not change", 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flag reads the other way round from its name: 0 is the printing-defaults sheet, 1 a
        // document's sheet. Parameter 178 stays 1 through all three cases, so a 0 at index 1 of
        // the options can only come from the sheet or the printer's permission.
        context->bPrintingDefaults = c.documentSheet;
        ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586 Sheet", c.readOnlyData));
        EXPECT_EQ(IsPrinterDataEditable(context), c.userPaper);
        EXPECT_EQ(Options(context)[1], c.userPaper);
    }
    // The probes below expect a 1, so the read-only state of the last case has to be lifted first.
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(u"QR-586 Sheet", false));
    // The probe leaves nothing behind.
    EXPECT_EQ(CanWritePrinterData(printer), 1);
    DWORD type = 0, value = 0, needed = 0;
    EXPECT_EQ(
        GetPrinterDataW(printer, u"DUMMY", &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed),
        DWORD(ERROR_FILE_NOT_FOUND));
    // Also when its first removal fails (the second registry write).
    w32test::FailNth(w32test::Fault::RegistryWrite, 2);
    EXPECT_EQ(CanWritePrinterData(printer), 1);
    // Passing 0 ends the fault injection.
    w32test::FailNth(w32test::Fault::RegistryWrite, 0);
    EXPECT_EQ(
        GetPrinterDataW(printer, u"DUMMY", &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed),
        DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CanWritePrinterData(nullptr), 0);
    EXPECT_EQ(IsPrinterDataEditable(nullptr), 0);

    // 9 is neither on nor off, so a flag written despite the null context would show.
    BYTE untouched[kRecallOptionsBytes] = {9, 9, 9, 9, 9, 9, 9};
    GetRecallOptions(untouched, nullptr);
    GetRecallOptions(nullptr, context);
    EXPECT_EQ(untouched[0], 9);
}

TEST_F(RecallDetails, ChoicesReachTheStoredSettingsOnlyAtAnApply) {
    // Works on a copy, so the write-backs below do not change the fixture's own devmode.
    alignas(8) DRV_DEVMODE stored = devmode;
    const Choices chosen = {1, 0, 0, 1, 0, 1, 1};
    SetCurrent(context, chosen);
    WriteContextToDevmode(context, &stored, lib);
    const BYTE* extra = reinterpret_cast<const BYTE*>(&stored);
    // Bytes 2571 to 2577 hold parameters 177 to 183 in parameter order, unlike the recall options.
    // Byte 2572, for example, is still the default 1 here and becomes the chosen 0 after the
    // commit.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(extra[2571 + i], BYTE(kDefaults[i])) << "before the apply, byte " << 2571 + i;

    CommitRecallDetails(context);
    EXPECT_EQ(Committed(context), chosen);
    WriteContextToDevmode(context, &stored, lib);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(extra[2571 + i], BYTE(chosen[i])) << "after the apply, byte " << 2571 + i;

    // The next sheet starts from the stored choices.
    UI_CONTEXT* next = nullptr;
    LoadResLibrary();
    ASSERT_EQ(CreateUiContext(lib, &next, &stored, nullptr, printer), 1);
    EXPECT_EQ(Current(next), chosen);
    DestroyUiContext(&next);
    CommitRecallDetails(nullptr);
}

TEST_F(RecallDetails, SelectAllAndDefaultsSetEveryChoiceAndOkStoresThem) {
    INT_PTR result = RunDialog([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2542), UINT(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2546), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2547), UINT(BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2544), UINT(BST_UNCHECKED));
        // 2549 switches everything on, including the three choices that have no control in this
        // dialog, which only the comparison after OK can show.
        w32test::ClickItem(dialog, 2549);
        for (int id : {2542, 2544, 2546, 2547})
            EXPECT_EQ(IsDlgButtonChecked(dialog, id), UINT(BST_CHECKED)) << id;
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Current(context), (Choices{1, 1, 1, 1, 1, 1, 1})) << "the choices without a control too";
    // OK moves the choices into the current values only; committing them is left to the page's
    // apply.
    EXPECT_EQ(Committed(context), kDefaults);

    result = RunDialog([](HWND dialog) {
        // This run opens with all seven choices on, left by the first one, so the reset to the
        // defaults is a visible change.
        w32test::ClickItem(dialog, 2550);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2542), UINT(BST_UNCHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2546), UINT(BST_CHECKED));
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Current(context), kDefaults);
    EXPECT_EQ(context->UpdateMask[kMaskLibraryRecallDetailsDialog], 0u);
}

TEST_F(RecallDetails, ClicksChangeOneChoiceAndCancelKeepsThemAll) {
    // Both runs make the same two clicks from the same defaults, so only the closing button
    // differs. 2542 turns parameter 177 from 0 to 1, and 2547 turns parameter 181 from 1 to 0.
    INT_PTR result = RunDialog([](HWND dialog) {
        w32test::ClickItem(dialog, 2542);
        w32test::ClickItem(dialog, 2547);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(Current(context), kDefaults);

    result = RunDialog([](HWND dialog) {
        w32test::ClickItem(dialog, 2542);
        w32test::ClickItem(dialog, 2547);
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Current(context), (Choices{1, 1, 1, 1, 0, 0, 0}));
}

TEST_F(RecallDetails, WithoutEditPermissionTheDialogOnlyShowsTheChoices) {
    context->bMayEdit = 0;
    // Differs from both the defaults and all-on, so an effect of either button would show. The
    // click on 2549 can only be caught by the last comparison, since 2542 is already checked.
    SetCurrent(context, {1, 0, 0, 1, 1, 1, 0});
    INT_PTR result = RunDialog([](HWND dialog) {
        for (int id : {2541, 2542, 2544, 2546, 2547, 2549, 2550})
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2542), UINT(BST_CHECKED));
        w32test::ClickItem(dialog, 2542);
        w32test::ClickItem(dialog, 2549);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 2542), UINT(BST_CHECKED));
        w32test::ClickItem(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Current(context), (Choices{1, 0, 0, 1, 1, 1, 0}));
}

TEST_F(RecallDetails, HelpGoesToTheHelpFileWithTheSharedTable) {
    // Drops calls recorded earlier, so the count of two below covers this dialog alone.
    w32test::ClearHelpCalls();
    RunDialog([](HWND dialog) {
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = 2546;
        info.hItemHandle = GetDlgItem(dialog, 2546);
        SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dialog), 0);
        w32test::ClickItem(dialog, IDCANCEL);
    });
    const auto calls = w32test::HelpCalls();
    // Stops the test here if a call is absent, since the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].command, UINT(HELP_WM_HELP));
    EXPECT_EQ(calls[1].command, UINT(HELP_CONTEXTMENU));
    EXPECT_NE(calls[0].file.find(u"\\spool\\drivers\\w32x86\\3\\V586QBHZ.hlp"), std::u16string::npos);
    const DWORD* table = reinterpret_cast<const DWORD*>(calls[0].data);
    bool found = false;
    // The table is a list of pairs, control ID then help topic, closed by a zero ID. It is read
    // after the dialog has closed, so it must outlive the dialog. Control 2547 must map to topic
    // 5069.
    for (int i = 0; table != nullptr && table[2 * i] != 0; ++i)
        if (table[2 * i] == 2547) found = table[2 * i + 1] == 5069;
    EXPECT_TRUE(found);
}

} // namespace
