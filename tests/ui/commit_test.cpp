// The commit of all settings at a page's apply, seen in the context and in
// the DEVMODE written back from it; and the per-user reset of the private
// job fields when another Windows user opens the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <w32/testing.h>

#include "settings/param_descriptors.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "settings/ui_devmode_writeback.h"
#include "ui/constraints/commit.h"
#include "ui/constraints/feature_registry.h"
#include "ui/support/sheet_context.h"

namespace {

// Stops at the first zero or after `chars` characters, so a fixed field filled to its end without
// a terminator can be read too.
std::u16string Text(const WCHAR* text, size_t chars) {
    std::u16string s;
    for (size_t i = 0; i < chars && text[i] != 0; ++i)
        s += text[i];
    return s;
}

// The whole field is zeroed first, so no tail of an earlier, longer text remains. Text as long as
// the field or longer is cut and leaves no terminator.
void SetText(WCHAR* field, size_t chars, const std::u16string& text) {
    std::memset(field, 0, chars * sizeof(WCHAR));
    std::memcpy(field, text.data(), std::min(text.size(), chars) * sizeof(WCHAR));
}

// The tests set current values in the context, run CommitAllSettings and compare the committed
// values, then the DEVMODE written from them. Message boxes are recorded instead of shown, so a
// test can check their number and their text.
class Commit : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        SheetContextTest::SetUp();
        // Drops whatever was recorded before the test body, so that a count of one box means one
        // box from the commit.
        w32test::ClearMessageBoxes();
        // Printer output, A4 throughout.
        context->lpOutput->current = 2;
        context->lpMediaSize->current = 9;
        context->lpOutputPaper->current = 9;
    }
    // Writes into a copy of the fixture's devmode, so each call starts from the same base and the
    // sheet's own DEVMODE stays as it was.
    DRV_DEVMODE WrittenBack() {
        alignas(8) DRV_DEVMODE out = devmode;
        EXPECT_EQ(WriteContextToDevmode(context, &out, lib), 1);
        return out;
    }
    std::vector<w32test::MessageBoxRecord> Boxes() { return w32test::MessageBoxes(); }
};

TEST_F(Commit, OutputPaperFollowsTheZoomWhileTheChosenPaperIsKept) {
    // 4105 is 4096 + 9. In the fourth case zoom would apply the chosen paper 9, but the document
    // carries the 4096 bit, so 4105 is applied while 9 stays the chosen paper.
    struct Case {
        SHORT zoomCheck, document, output;
        SHORT applied; // the applied output paper
    } cases[] = {
        {0, 9, 8, 9},       // zoom off: the document size; A3 stays the chosen paper
        {1, 9, 257, 9},     // zoom on, same size: the document size
        {1, 9, 8, 8},       // zoom on: the chosen paper
        {1, 4105, 9, 4105}, // a family-F document takes the family bit over
        {0, 4105, 8, 4105},
    };
    for (const Case& c : cases) {
        context->ZoomCheck.current = c.zoomCheck;
        context->lpMediaSize->current = c.document;
        context->lpOutputPaper->current = c.output;
        CommitAllSettings(context);
        // Committed and current part ways here on purpose: with zoom off, document 9 and chosen
        // paper 8, the commit applies 9 and the sheet still shows 8.
        EXPECT_EQ(context->lpOutputPaper->committed, c.applied) << c.document << "->" << c.output;
        EXPECT_EQ(context->lpOutputPaper->current, c.output) << "the chosen paper is still shown";
        EXPECT_EQ(context->TVOutputPaperSize, c.output);
        EXPECT_EQ(context->bZoomFitted, c.zoomCheck);
        alignas(8) const DRV_DEVMODE out = WrittenBack();
        // The unary plus passes a promoted copy of the field, so the check takes no reference into
        // the DEVMODE. The chosen paper travels in this field, apart from the applied one in
        // lpOutputPaper.
        EXPECT_EQ(+out.TVOutputPaperSize, c.output) << "the next sheet shows the chosen paper again";
        EXPECT_EQ(+out.bZoomFitted, c.zoomCheck);
        EXPECT_EQ(+out.dmPublic.dmPaperSize, c.document);
        if (c.zoomCheck == 0) {
            EXPECT_EQ(+out.lpOutputPaper, c.document);
        }
    }
}

TEST_F(Commit, EveryDocumentSettingIsAppliedButTheDeviceAndInsertedSheetOnes) {
    // Parameters a full commit must leave alone. A new one that belongs to another page's apply
    // has to be added here, or the test expects it to be committed.
    const WORD untouched[] = {40,  41,  42,  43,  44,  45, 119, 120, 121, 122, 123, 124, 125, 126,
                              127, 128, 129, 131, 98,  91, 92,  133, 134, 135, 136, 137, 184, 185,
                              186, 143, 142, 155, 156, 27, 28,  177, 178, 179, 180, 181, 182, 183};
    auto isUntouched = [&](WORD id) {
        return std::find(std::begin(untouched), std::end(untouched), id) != std::end(untouched);
    };
    // Every value parameter gets a current value that differs from its
    // applied one.
    struct Slot {
        WORD id;
        BYTE* at;
        size_t committedOffset;
        SHORT committedBefore;
    };
    std::vector<Slot> slots;
    for (int i = 0; i < kDescriptorRowCount; ++i) {
        // The loop is driven by the descriptor table, so a parameter added there is covered
        // without touching this test.
        const PARAM_DESCRIPTION& d = g_ParamDescriptions[i];
        const bool list = d.type == kTypeOptionList || d.type == kTypeValueList;
        if (!list && d.type != kTypeCheck && d.type != kTypeRange) continue;
        void* slot = nullptr;
        // A row whose descriptor call fails or yields no slot is passed over; the size check after
        // the loop keeps that from emptying the test.
        if (!CallParamDescriptor(d.paramId, static_cast<WORD>(i), context, &slot, nullptr, nullptr) || !slot)
            continue;
        auto* at = static_cast<BYTE*>(slot);
        // Lists and plain values keep `committed` at different offsets, so the offset is stored
        // with each slot. For both, the current value is read and written at offset 0, which must
        // stay the first member.
        const size_t committed = list ? offsetof(OPTION_LIST, committed) : offsetof(CHECK_VALUE, committed);
        SHORT value;
        std::memcpy(&value, at + committed, sizeof value);
        // One above the applied value, so a parameter the commit skips shows up as a difference.
        // The number need not be a valid choice for the parameter.
        const SHORT changed = static_cast<SHORT>(value + 1);
        std::memcpy(at, &changed, sizeof changed); // current
        slots.push_back({d.paramId, at, committed, value});
    }
    ASSERT_GT(slots.size(), 150u);
    // Set after the loop, which has just put an arbitrary value into the output as well. Left at
    // fax, the commit could enter its fax steps.
    context->lpOutput->current = 2; // no fax step
    context->bWatermarkCurrent = 3;
    CommitAllSettings(context);
    for (const Slot& s : slots) {
        // The current value is read after the commit and not taken from the loop above, because
        // the commit derives some current values itself before applying them.
        SHORT current, committed;
        std::memcpy(&current, s.at, sizeof current);
        std::memcpy(&committed, s.at + s.committedOffset, sizeof committed);
        if (s.id == 4) continue; // the output paper has its own rule
        if (isUntouched(s.id))
            EXPECT_EQ(committed, s.committedBefore) << "parameter " << s.id << " is left to its own page";
        else
            EXPECT_EQ(committed, current) << "parameter " << s.id;
    }
    EXPECT_EQ(context->bWatermarkFixed, 3) << "the watermark printed is the one chosen";
    EXPECT_EQ(+WrittenBack().bWatermarkIndex, 3);
}

// The test sets neither of the two values it checks. Layout_Check and lpLayout_Select are worked
// out from Layout_Check2, the booklet and the n-up checks, so that step has to run before the
// values are applied.
TEST_F(Commit, LayoutModeIsDerivedBeforeItIsApplied) {
    context->Layout_Check2.current = 1;
    context->Booklet_Check.current = 1;
    context->Nup_Check.current = 0;
    CommitAllSettings(context);
    EXPECT_EQ(context->Layout_Check.committed, 1);
    EXPECT_EQ(context->lpLayout_Select->committed, 2);
}

TEST_F(Commit, FaxWithoutDestinationsTurnsToPrintAndTellsWhatChanged) {
    // Output unit 2 serves output trays 1 to 3; without an output unit (1)
    // the output tray is disabled and keeps whatever it holds.
    struct Case {
        DWORD sheetKind;
        SHORT outputUnit, outputTray;
        std::u16string first;
        SHORT trayAfter; // 0: nothing replaced, the first text alone
    } cases[] = {
        {1, 2, 1, u"#22300", 0}, {0, 2, 1, u"#22301", 0}, {1, 1, 3, u"#22300", 0},
        {1, 2, 4, u"#22300", 1}, {0, 2, 5, u"#22301", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.outputUnit << " tray " << c.outputTray);
        w32test::ClearMessageBoxes();
        context->bPrintingDefaults = c.sheetKind;
        // Every input is set again for each case, as the commit before it turned the output to 2
        // and may have replaced the tray.
        context->lpOutput->current = 1;
        context->nRecipients = context->nRecipientsLoaded = 0;
        context->lpOutputUnit->current = c.outputUnit;
        context->lpOutputTray->current = c.outputTray;
        CommitAllSettings(context);
        EXPECT_EQ(context->lpOutput->current, 2);
        EXPECT_EQ(context->lpOutput->committed, 2);
        // ASSERT, because the next line indexes the first box.
        ASSERT_EQ(Boxes().size(), 1u);
        const auto box = Boxes()[0];
        EXPECT_EQ(box.caption, u"#22302");
        EXPECT_EQ(box.type & 0xF0u, unsigned(MB_ICONINFORMATION));
        if (c.trayAfter == 0) {
            EXPECT_EQ(box.text, c.first) << "nothing changed: the first text alone";
            EXPECT_EQ(context->lpOutputTray->current, c.outputTray);
            continue;
        }
        EXPECT_EQ(context->lpOutputTray->current, c.trayAfter);
        EXPECT_EQ(context->lpOutputTray->committed, c.trayAfter) << "the replacement is applied too";
        // GetValueName takes no context, so the registry is bound to this one before the name is
        // asked for.
        BindFeatureRegistry(context);
        // The notice is the first text, then a heading, then the changed setting with its new
        // value in brackets. Here that is the name of tray 1, to which trays 4 and 5 both fall
        // back.
        const std::u16string expected = c.first + u"#22307#31625[" + GetValueName(139, c.trayAfter) + u"]";
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(+WrittenBack().lpOutputTray, c.trayAfter);
    }
}

// One recipient is enough to keep fax: the output is applied as 1 and no notice appears.
TEST_F(Commit, FaxWithDestinationsStaysFax) {
    context->lpOutput->current = 1;
    context->nRecipients = context->nRecipientsLoaded = 1;
    CommitAllSettings(context);
    EXPECT_EQ(context->lpOutput->committed, 1);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Commit, NoMemoryForTheFaxNoticeEndsTheCommit) {
    context->lpOutput->current = 1;
    context->nRecipients = context->nRecipientsLoaded = 0;
    // The two sums start out different, so a commit that carried on to the owner fields would show
    // in the second one.
    context->OwnerNameSum = 294;
    context->OwnerNameSum2 = 7;
    // Armed directly before the commit, so the first allocation made inside it is the one that
    // fails.
    w32test::FailNth(w32test::Fault::Alloc, 1);
    CommitAllSettings(context);
    EXPECT_EQ(context->lpOutput->current, 1) << "the output stays fax";
    EXPECT_EQ(context->OwnerNameSum2, 7u) << "no later step ran";
    EXPECT_TRUE(Boxes().empty());
}

// Only a name whose file cannot be found brings the notice. An empty name is no missing file: the
// image stays on and no box appears.
TEST_F(Commit, MissingCoverImageIsNamedAndSwitchedOff) {
    FAXCOVER_BLOCK* cover = context->pBlockSet ? context->pBlockSet->faxCover : nullptr;
    ASSERT_NE(cover, nullptr);
    // A file that exists, one that does not, and no name.
    const std::u16string present = u"C:\\cover.bmp";
    // The file is created empty, since the check needs only that it exists and not that it holds a
    // picture.
    HANDLE file = CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    struct Case {
        std::u16string name;
        bool notice;
    } cases[] = {{u"C:\\missing\\logo.bmp", true}, {present, false}, {u"", false}};
    for (const Case& c : cases) {
        w32test::ClearMessageBoxes();
        SetText(cover->Filename, 261, c.name);
        // Set again for each case because the missing file in the first one switches the image
        // off. The recipient keeps the commit from turning fax to print.
        context->lpOutput->current = 1;
        context->nRecipients = context->nRecipientsLoaded = 1;
        context->CoverSheet.current = 1;
        context->FaxCover_Image.current = 1;
        CommitAllSettings(context);
        if (!c.notice) {
            EXPECT_TRUE(Boxes().empty()) << std::string(c.name.begin(), c.name.end());
            EXPECT_EQ(context->FaxCover_Image.committed, 1);
            continue;
        }
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].caption, u"#22306");
        // The name stands in quotes on a line of its own, ahead of the three texts, so the user
        // can see which file is meant.
        EXPECT_EQ(Boxes()[0].text, u"\n'" + c.name + u"'\n#22303#22304#22305");
        EXPECT_EQ(context->FaxCover_Image.current, 0);
        EXPECT_EQ(context->FaxCover_Image.committed, 0);
        EXPECT_EQ(+WrittenBack().FaxCover_Image, 0);
    }
}

// Unlike the fax notice, running out of memory here does not end the commit. The notice is lost,
// but the image is still switched off, so the job does not ask for a file that is not there.
TEST_F(Commit, NoMemoryForTheCoverNoticeStillSwitchesTheImageOff) {
    SetText(context->pBlockSet->faxCover->Filename, 261, u"C:\\missing.bmp");
    context->lpOutput->current = 1;
    context->nRecipients = context->nRecipientsLoaded = 1;
    context->CoverSheet.current = 1;
    context->FaxCover_Image.current = 1;
    w32test::FailNth(w32test::Fault::Alloc, 1);
    CommitAllSettings(context);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(context->FaxCover_Image.committed, 0);
}

TEST_F(Commit, BypassTrayMediaTypeOwnerAndPageLanguageTravelInTheDevmode) {
    // Tray 4 as the paper source gives the paper type 3. With tray 1 as the source, a back cover
    // from tray 4 gives the cover type 2; with the back cover from tray 1 as well, nothing uses
    // tray 4 and the value is 0.
    struct Case {
        SHORT tray, mediaType, backCheck, backTray, coverType;
        SHORT bypass;
    } cases[] = {
        {4, 3, 0, 1, 2, 3}, // manual feed: the paper type
        {1, 3, 1, 4, 2, 2}, // a back cover from tray 4: the cover type
        {1, 3, 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        context->lpMediaSource->current = c.tray;
        context->lpMediaType->current = c.mediaType;
        // The front cover is off throughout, so only the back cover can bring tray 4 in.
        context->Front_Check.current = 0;
        context->Back_Check.current = c.backCheck;
        context->lpBackCoverTray->current = c.backTray;
        context->lpCoverMediaType->current = c.coverType;
        EXPECT_EQ(IsCoverFedFromTray4(context), c.backCheck == 1 && c.backTray == 4 ? 1 : 0);
        CommitAllSettings(context);
        EXPECT_EQ(context->wParam231, c.bypass);
        EXPECT_EQ(+WrittenBack().wParam231, c.bypass);
    }
    context->OwnerNameSum = 294;
    context->OwnerNameLength = 3;
    CommitAllSettings(context);
    alignas(8) const DRV_DEVMODE out = WrittenBack();
    EXPECT_EQ(+out.OwnerNameSum, 294u);
    EXPECT_EQ(+out.OwnerNameLength, 3);
    // Both copies are compared with the committed values, not the current ones, so they have to be
    // taken after those values are applied.
    EXPECT_EQ(context->bParam235, context->lpPDLType->committed);
    EXPECT_EQ(context->bParam239, context->lpCopierHardDisk->committed);
}

// ---------------------------------------------------------------------------
// Per-user reset.

class SettingsUser : public uitest::SheetContextTest {
  protected:
    // Sets up the owner an earlier sheet left. The sum is that of the character codes: "abc" is 97
    // + 98 + 99 = 294.
    void SetStored(const std::u16string& name, DWORD sum, BYTE length) {
        SetText(context->szOwnerName, 33, name);
        context->OwnerNameSum = sum;
        context->OwnerNameLength = length;
    }
    void FillJobFields() {
        SetText(context->szUserId, 11, u"ID7");
        SetText(context->szBoxNumber, 10, u"42");
        SetText(context->szSecureId, 11, u"kept");
        // The cast keeps the low 16 bits of the complement, 0xFF8F. It is not zero, so clearing
        // the field can be seen.
        context->szSecurePassword[0] = static_cast<WCHAR>(~u'p');
        SetText(context->szBoxText, 11, u"comb");
        context->Password_Check.current = 1;
        context->UnDisplayPassword_Check.current = 1;
        context->JobComb_Check.current = 1;
        context->UnDisplayJob_Check.current = 1;
    }
    // Texts count as cleared when their first character is zero. The checks are compared with
    // their own defaults and not with 0, since a reset returns them to the default.
    bool JobFieldsCleared() {
        return context->szUserId[0] == 0 && context->szBoxNumber[0] == 0 && context->szSecureId[0] == 0 &&
               context->szSecurePassword[0] == 0 && context->szBoxText[0] == 0 &&
               context->Password_Check.current == context->Password_Check.defaultValue &&
               context->UnDisplayPassword_Check.current == context->UnDisplayPassword_Check.defaultValue &&
               context->JobComb_Check.current == context->JobComb_Check.defaultValue &&
               context->UnDisplayJob_Check.current == context->UnDisplayJob_Check.defaultValue;
    }
    // The outcome is stored in the context before the reset, which gets no outcome argument; the
    // reset acts on the comparison just made. The job fields are filled first so that there is
    // something to clear.
    WORD CheckAndReset() {
        FillJobFields();
        context->wSettingsUserOutcome = CheckSettingsUser(context);
        ResetPrivateJobFieldsForUser(nullptr, context);
        return context->wSettingsUserOutcome;
    }
};

TEST_F(SettingsUser, OutcomesAndReset) {
    // The last case differs only in the sum, 295 against 294: equal name and length are not enough
    // to count as the same user.
    struct Case {
        std::u16string windowsUser, stored;
        DWORD storedSum;
        BYTE storedLength;
        WORD outcome;
    } cases[] = {
        {u"abc", u"abc", 294, 3, 2}, // the same user: nothing reset
        {u"", u"", 0, 0, 1},         // no names at all
        {u"abc", u"", 0, 0, 3},      // nobody stored yet
        {u"", u"abc", 294, 3, 4},    // no Windows user name
        {u"xyz", u"abc", 294, 3, 5}, // another user
        {u"abc", u"abc", 295, 3, 5}, // same cut name, other sum
    };
    for (const Case& c : cases) {
        w32test::SetUserName(c.windowsUser);
        SetStored(c.stored, c.storedSum, c.storedLength);
        const std::string label(c.windowsUser.begin(), c.windowsUser.end());
        EXPECT_EQ(CheckAndReset(), c.outcome) << label;
        // Only outcomes 1 and 2 keep the job fields. With no Windows name but a stored owner,
        // outcome 4, they are cleared as for another user.
        EXPECT_EQ(JobFieldsCleared(), c.outcome != 1 && c.outcome != 2) << label;
        // The check also replaces the stored owner, even with an empty name, so one call changes
        // what the next one compares against.
        EXPECT_EQ(Text(context->szOwnerName, 66), c.windowsUser) << "the current user is stored";
        EXPECT_EQ(+context->OwnerNameLength, int(c.windowsUser.size()));
    }
}

// The name is cut to 32 characters, but sum and length cover all 40: 40 times 97 is 3880. Two long
// names that share their first 32 characters can therefore still be told apart.
TEST_F(SettingsUser, LongNameKeepsItsFirst32CharactersAndItsWholeSum) {
    const std::u16string name(40, u'a');
    w32test::SetUserName(name);
    SetStored(u"", 0, 0);
    EXPECT_EQ(CheckAndReset(), 3);
    EXPECT_EQ(Text(context->szOwnerName, 66), name.substr(0, 32));
    EXPECT_EQ(context->OwnerNameSum, 40u * 97u);
    EXPECT_EQ(+context->OwnerNameLength, 40);
    // SetStored is not called again: this check compares with what the first one stored, which
    // proves that a cut name matches itself on the next sheet.
    EXPECT_EQ(CheckAndReset(), 2) << "the next sheet by the same user";
}

// The comparison needs no memory of its own: an allocation failing then
// neither clears the same user's job fields nor loses the owner the sheet
// hands back.
TEST_F(SettingsUser, MemoryRunningOutChangesNothingOfTheComparison) {
    w32test::SetUserName(u"abc");
    SetStored(u"abc", 294, 3);
    FillJobFields();
    w32test::FailNth(w32test::Fault::Alloc, 1);
    context->wSettingsUserOutcome = CheckSettingsUser(context);
    // Withdraws the armed failure. The comparison allocates nothing, so it would otherwise still
    // be waiting and strike the reset below.
    w32test::FailNth(w32test::Fault::Alloc, 0);
    EXPECT_EQ(context->wSettingsUserOutcome, 2);
    ResetPrivateJobFieldsForUser(nullptr, context);
    EXPECT_FALSE(JobFieldsCleared());
    EXPECT_EQ(context->OwnerNameSum, 294u);
    EXPECT_EQ(std::u16string(context->szOwnerName), u"abc");
}

// Alice applies her settings with a user ID and a password; Bob opens a
// sheet on the DEVMODE she left and starts without them; Alice's next sheet
// still has them.
TEST_F(SettingsUser, AnotherWindowsUserStartsWithoutThePrivateJobFields) {
    w32test::SetUserName(u"alice");
    // Done for Alice first, so that her name is the stored owner before her settings are committed
    // and written out.
    context->wSettingsUserOutcome = CheckSettingsUser(context);
    ResetPrivateJobFieldsForUser(nullptr, context);
    SetText(context->szUserId, 11, u"ALICE01");
    context->Password_Check.current = 1;
    context->lpOutput->current = 2;
    CommitAllSettings(context);
    // Written into the fixture's devmode itself and not into a copy, because the sheets opened
    // below start from it.
    ASSERT_EQ(WriteContextToDevmode(context, &devmode, lib), 1);
    DestroyUiContext(&context);

    struct Case {
        std::u16string user;
        WORD outcome;
        std::u16string userId;
    } cases[] = {{u"bob", 5, u""}, {u"alice", 2, u"ALICE01"}};
    for (const Case& c : cases) {
        w32test::SetUserName(c.user);
        // Loaded again before each new context, since DestroyUiContext gives the library back.
        LoadResLibrary();
        // Bob's context is destroyed without being written back, so the devmode still holds
        // Alice's ID and password when her sheet opens after his.
        ASSERT_EQ(CreateUiContext(lib, &context, &devmode, nullptr, printer), 1);
        context->wSettingsUserOutcome = CheckSettingsUser(context);
        ResetPrivateJobFieldsForUser(nullptr, context);
        EXPECT_EQ(context->wSettingsUserOutcome, c.outcome);
        EXPECT_EQ(Text(context->szUserId, 11), c.userId);
        // Alice finds her check still at 1; Bob gets the default, not a fixed 0.
        EXPECT_EQ(context->Password_Check.current, c.outcome == 2 ? 1 : context->Password_Check.defaultValue);
        DestroyUiContext(&context);
    }
}

} // namespace
