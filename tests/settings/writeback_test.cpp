// A property sheet's context written back into the DEVMODE: the context is
// created from the printer's own DEVMODE, settings are edited through the
// parameter access and committed, and the DEVMODE fields are read back.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <cstring>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/printer_state.h"
#include "settings/setting_blocks.h"
#include "settings/support/printer_fixture.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_context_params.h"
#include "settings/ui_devmode_writeback.h"
#include "support/field_text.h"

namespace {

constexpr char16_t kPrinter[] = u"QR-586 Writeback";

using fields::FieldText;

class WritebackTest : public settingstest::OpenContextTest {
  protected:
    WritebackTest() : OpenContextTest(kPrinter) {}
    // Sets a parameter as a page's control would and commits it, as the
    // commit of the sheet's apply does.
    void Commit(WORD paramId, SHORT value) {
        ASSERT_EQ(SetParameter(paramId, &value, sizeof value, kWidthI16, context, kParamCurrent), 0)
            << paramId;
        void* address = nullptr;
        LONG size = 0;
        ASSERT_EQ(
            GetParameter(paramId, nullptr, &size, 0, &address, nullptr, nullptr, context, kParamCurrent), 0);
        // Lists keep the committed value behind the current index, the value
        // records right behind the current value.
        const PARAM_ENTRY* entry = context->pParamEntries;
        while (entry->paramId != paramId)
            ++entry;
        size_t at = entry->type == kTypeOptionList || entry->type == kTypeValueList
                        ? offsetof(OPTION_LIST, committed)
                        : offsetof(CHECK_VALUE, committed);
        std::memcpy(static_cast<BYTE*>(address) + at, &value, sizeof value);
    }
    DRV_DEVMODE WrittenBack() {
        alignas(8) DRV_DEVMODE out = dm;
        EXPECT_EQ(WriteContextToDevmode(context, &out, lib), 1);
        return out;
    }
};

TEST_F(WritebackTest, CommittedValuesReachTheirFieldsAndNothingElseChanges) {
    Commit(1, 7);   // Copies
    Commit(2, 2);   // lpOrientation
    Commit(17, 1);  // Sort_Check
    Commit(146, 9); // fMargin
    context->bTimeH = 17;
    std::memcpy(context->szUserId, u"user-7", sizeof u"user-7");
    context->bParam235 = 0x1234;
    context->Param233 = 0xCAFE;
    // A current value that was never committed stays out of the DEVMODE.
    SHORT copies = 9;
    ASSERT_EQ(SetParameter(1, &copies, sizeof copies, kWidthI16, context, kParamCurrent), 0);

    alignas(8) DRV_DEVMODE out = WrittenBack();
    EXPECT_EQ(+out.dmPublic.dmCopies, 7);
    EXPECT_EQ(+out.dmPublic.dmOrientation, 2);
    EXPECT_EQ(+out.Sort_Check, 1);
    EXPECT_EQ(+out.fMargin, 9);
    EXPECT_EQ(+out.bTimeH, 17);
    EXPECT_EQ(FieldText(out.szUserId, 11), u"user-7");
    EXPECT_EQ(+out.bParam235, 0x34);
    EXPECT_EQ(+out.Param233, 0xCAFEu);
    // Header and identity keep what they held.
    EXPECT_EQ(
        std::memcmp(out.dmPublic.dmDeviceName, dm.dmPublic.dmDeviceName, sizeof dm.dmPublic.dmDeviceName), 0);
    EXPECT_EQ(+out.dmPublic.dmSize, +dm.dmPublic.dmSize);
    EXPECT_EQ(+out.dmPublic.dmDriverExtra, +dm.dmPublic.dmDriverExtra);
    EXPECT_EQ(+out.EnvSignature, +dm.EnvSignature);
    EXPECT_EQ(std::memcmp(out.ModelTag, dm.ModelTag, sizeof dm.ModelTag), 0);
    EXPECT_EQ(+out.EnvTrailer, +dm.EnvTrailer);
}

TEST_F(WritebackTest, PaperSizeComesFromTheUserSizeOrThePaperList) {
    struct Case {
        SHORT paper;
        bool user;
        SHORT width, length; // expected, 0.1 mm
    };
    const Case cases[] = {
        {9, false, 2100, 2970},   // A4 from the paper list, 0.01 mm / 10
        {11, false, 1480, 2100},  // A5
        {999, false, 2970, 4200}, // not in the list: item 0 (A3)
        {256, true, 1234, 2345},  // user paper: the user's size
        {515, true, 1234, 2345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        Commit(3, c.paper);
        Commit(151, 1234); // UDPaperWidth
        Commit(152, 2345); // UDPaperLength
        dm.dmPublic.dmFields = c.user ? 0 : (DM_PAPERWIDTH | DM_PAPERLENGTH | DM_COPIES);
        alignas(8) DRV_DEVMODE out = WrittenBack();
        EXPECT_EQ(+out.dmPublic.dmPaperSize, c.paper);
        EXPECT_EQ(+out.LastPaperSize, c.paper);
        EXPECT_EQ(+out.dmPublic.dmPaperWidth, c.width);
        EXPECT_EQ(+out.dmPublic.dmPaperLength, c.length);
        DWORD flags = out.dmPublic.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH);
        EXPECT_EQ(flags, c.user ? DWORD(DM_PAPERWIDTH | DM_PAPERLENGTH) : 0u);
        EXPECT_EQ(+out.UDPaperWidth, 1234);
        EXPECT_EQ(+out.UDPaperLength, 2345);
    }
    // Without an option library a standard paper gets 0 by 0.
    alignas(8) DRV_DEVMODE out = dm;
    Commit(3, 9);
    ASSERT_EQ(WriteContextToDevmode(context, &out, nullptr), 1);
    EXPECT_EQ(+out.dmPublic.dmPaperWidth, 0);
    EXPECT_EQ(+out.dmPublic.dmPaperLength, 0);
}

TEST_F(WritebackTest, DerivedFieldsFollowTheirSwitches) {
    // Zoom off: the output paper is the document paper.
    Commit(3, 11);
    Commit(4, 9);
    Commit(5, 0);
    EXPECT_EQ(WrittenBack().lpOutputPaper, 11);
    Commit(5, 1);
    EXPECT_EQ(WrittenBack().lpOutputPaper, 9);

    // Covers: 1 whatever the cover value while its switch is off.
    Commit(21, 3);
    Commit(20, 0);
    EXPECT_EQ(WrittenBack().lpFrontCover, 1);
    Commit(20, 1);
    EXPECT_EQ(WrittenBack().lpFrontCover, 3);

    // Duplex only with a duplex switch pair on.
    Commit(15, 2);
    Commit(61, 0);
    Commit(60, 1);
    Commit(70, 0);
    alignas(8) DRV_DEVMODE out = WrittenBack();
    EXPECT_EQ(+out.dmPublic.dmDuplex, 1);
    EXPECT_EQ(+out.lpDuplex, 2);
    Commit(61, 1);
    EXPECT_EQ(WrittenBack().dmPublic.dmDuplex, 2);

    // Booklet page-store order.
    Commit(8, 1);
    Commit(9, 2);
    out = WrittenBack();
    EXPECT_EQ(+out.bStoreOrder, 4);
    EXPECT_EQ(+out.wBookletLayout, 1);
    Commit(9, 1);
    out = WrittenBack();
    EXPECT_EQ(+out.bStoreOrder, 1);
    EXPECT_EQ(+out.wBookletLayout, 0);

    // The watermark printed is the fixed one, whatever the current one.
    context->bWatermarkFixed = 5;
    context->bWatermarkCurrent = 2;
    EXPECT_EQ(WrittenBack().bWatermarkIndex, 5);

    // Paper source into both fields.
    Commit(7, 7);
    out = WrittenBack();
    EXPECT_EQ(+out.MediaSource, 7);
    EXPECT_EQ(+out.dmPublic.dmDefaultSource, 7);
}

TEST_F(WritebackTest, PrintModeFollowsDitherAndGraphicsMode) {
    struct Case {
        SHORT ditherType, graphicsMode, dither;
        BYTE mode;
    } const cases[] = {{1, 1, 2, 6}, {0, 1, 2, 2}, {0, 0, 2, 3}, {0, 0, 4, 4}, {0, 0, 1, 2}};
    for (const Case& c : cases) {
        Commit(29, c.ditherType);
        Commit(33, c.graphicsMode);
        Commit(30, c.dither);
        EXPECT_EQ(WrittenBack().bPrintMode, c.mode) << c.ditherType << c.graphicsMode << c.dither;
    }
}

TEST_F(WritebackTest, OverlayNameByModeAndFormBlock) {
    FORM_BLOCK* form = context->pBlockSet->form;
    ASSERT_NE(form, nullptr);
    std::memcpy(form->CreateFileName, u"C:\\new.vfo", sizeof u"C:\\new.vfo");
    std::memcpy(form->formList[3], u"C:\\letter.vfo", sizeof u"C:\\letter.vfo");
    struct Case {
        SHORT mode;
        BYTE index;
        bool withBlock;
        BYTE expectedIndex;
        std::u16string name;
    } const cases[] = {
        {1, 3, true, 0, u""},
        {2, 3, true, 3, u"C:\\new.vfo"},
        {3, 3, true, 3, u"C:\\letter.vfo"},
        {2, 3, false, 3, u"QX_DEFAULT"},
        {3, 3, false, 3, u"QX_DEFAULT"},
        {3, 150, true, 150, u"QX_DEFAULT"}, // beyond the 100 forms of the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 1000 + c.index);
        Commit(35, c.mode);
        context->bOverlayIndex = c.index;
        context->pBlockSet->form = c.withBlock ? form : nullptr;
        std::memcpy(dm.szOverlayFile, u"stale", sizeof u"stale");
        alignas(8) DRV_DEVMODE out = WrittenBack();
        context->pBlockSet->form = form;
        EXPECT_EQ(+out.bOverlayIndex, c.expectedIndex);
        EXPECT_EQ(FieldText(out.szOverlayFile, 260), c.name);
    }
    // Mode 2 takes the create name even when it is empty.
    form->CreateFileName[0] = 0;
    Commit(35, 2);
    EXPECT_EQ(FieldText(WrittenBack().szOverlayFile, 260), u"");
}

TEST_F(WritebackTest, FaxResolutionRecipientsAndTexts) {
    Commit(46, 1);   // lpOutput: fax
    Commit(47, 200); // lpQuality
    Commit(130, 600);
    context->nRecipients = 0;
    alignas(8) DRV_DEVMODE out = WrittenBack();
    EXPECT_EQ(+out.dmPublic.dmPrintQuality, 600);
    EXPECT_EQ(+out.wRecipientCount, 0);

    context->nRecipients = 1;
    std::memcpy(context->szRecipientFaxNumber[0], u"0312345678", sizeof u"0312345678");
    out = WrittenBack();
    EXPECT_EQ(+out.wRecipientCount, 1);
    EXPECT_EQ(+out.dmPublic.dmPrintQuality, 200);
    EXPECT_EQ(+out.dmPublic.dmYResolution, 200);
    EXPECT_EQ(+out.lpResolution, 200);
    EXPECT_NE(+out.PhoneListId, 0u);

    // Writing the same context again gives the same DEVMODE and keeps the id.
    alignas(8) DRV_DEVMODE again = out;
    ASSERT_EQ(WriteContextToDevmode(context, &again, lib), 1);
    EXPECT_EQ(std::memcmp(&again, &out, sizeof out), 0);

    // Texts are cut to their fields; an empty network address keeps the
    // DEVMODE's.
    for (int i = 0; i < 18; ++i)
        context->szFaxText[i] = u'A' + i;
    std::memcpy(dm.szNetworkAddress, u"10.0.0.9", sizeof u"10.0.0.9");
    context->szNetworkAddress[0] = 0;
    out = WrittenBack();
    EXPECT_EQ(FieldText(out.szFaxText, 18), u"ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(FieldText(out.szNetworkAddress, 16), u"10.0.0.9");
    std::memcpy(context->szNetworkAddress, u"192.168.100.200", sizeof u"192.168.100.200");
    EXPECT_EQ(FieldText(WrittenBack().szNetworkAddress, 16), u"192.168.100.200");
}

TEST_F(WritebackTest, BookModeStatusIsWrittenForThePrinter) {
    struct Case {
        const char16_t* image;
        SHORT output;
        DWORD status;
    } const cases[] = {
        {u"C:\\Office\\WINWORD.EXE", 1, BOOKMODE_OUTSIDE_HOST},
        {u"C:\\Office\\EXCEL.EXE", 1, BOOKMODE_HOST_FAX},
        {u"C:\\Office\\EXCEL.EXE", 2, BOOKMODE_HOST_PRINT},
    };
    for (const Case& c : cases) {
        w32test::SetProcessImageName(c.image);
        Commit(46, c.output);
        SetBookModeStatus(kPrinter, 7);
        WrittenBack();
        EXPECT_EQ(GetBookModeStatus(kPrinter), c.status) << c.output;
    }
}

} // namespace
