// The device options page: on the printer's own sheet the output unit
// decides the stapling value published to the directory service at apply;
// on a context of its own the hard disk, a stored value no longer offered,
// the refresh bits and a sheet the user may not change.
#include "ui/support/dialog_items.h"
#include "ui/support/sheet_context.h"
#include "ui/support/single_page.h"
#include "ui/support/ui_fixture.h"

#include <w32/testing.h>

#include "settings/driver_services.h"
#include "support/fault_sweep.h"
#include "ui/entry/entry.h"
#include "settings/ui_context.h"
#include "ui/pages/device_options_page.h"
#include "ui/pages/pages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using uitest::Pick; // the device lists sort their names

enum : int { kSourceUnit = 802, kOutputUnit = 804, kHardDisk = 806, kFaxUnit = 808 };

std::u16string Shown(HWND combo) {
    WCHAR text[80] = {};
    const int item = int(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    SendMessageW(combo, CB_GETLBTEXT, item, LPARAM(text));
    return text;
}

class DeviceSheet : public uitest::UiLibraryTest {
  protected:
    // The byte of a directory-service value; -1 when it is missing.
    int DsValue(const char16_t* name) {
        DWORD type = 0, needed = 0;
        BYTE value = 0;
        if (GetPrinterDataExW(printer_, u"DsDriver", name, &type, &value, 1, &needed) != ERROR_SUCCESS)
            return -1;
        EXPECT_EQ(type, DWORD(REG_BINARY));
        EXPECT_EQ(needed, 1u);
        return value;
    }
    // Opens the printer's own sheet, picks the output unit of that name and
    // presses the button.
    DWORD RunSheet(const char16_t* outputUnit, int button) {
        auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
        EXPECT_NE(sheets, nullptr);
        if (sheets == nullptr) return 0;
        std::u16string name = uitest::kPrinter;
        DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};
        w32test::PushUserScript([outputUnit, button](HWND sheet) {
            HWND page = w32test::SheetPage(sheet, 0);
            Pick(GetDlgItem(page, kOutputUnit), outputUnit);
            w32test::PressSheetButton(sheet, button);
        });
        DWORD result = 0;
        CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
        return result;
    }
    void SetDsStapling(BYTE value) {
        ASSERT_EQ(SetPrinterDataExW(printer_, u"DsDriver", u"printStaplingSupported", REG_BINARY, &value, 1),
                  DWORD(ERROR_SUCCESS));
    }
};

// The published stapling value and the printer's DC_STAPLE answer agree
// with the document sheet, which offers stapling with output units 2, 3 and
// 4 only.
TEST_F(DeviceSheet, TheOutputUnitDecidesTheStaplingValueAtApply) {
    RunSheet(u"#20825", PSBTN_CANCEL);
    EXPECT_EQ(DsValue(u"printStaplingSupported"), -1);
    EXPECT_EQ(DsValue(u"printDuplexSupported"), -1);

    // The output units by their names: 1 (none) "#20873", 2 "#20825",
    // 4 "#20827", 129 "#20841".
    struct Case {
        const char16_t* unit;
        int stapling;
    };
    for (const Case& c : {Case{u"#20825", 1}, Case{u"#20873", 0}, Case{u"#20827", 1}, Case{u"#20841", 0}}) {
        RunSheet(c.unit, PSBTN_OK);
        EXPECT_EQ(DsValue(u"printStaplingSupported"), c.stapling) << int(c.unit[5]);
        EXPECT_EQ(DeviceCapabilitiesW(uitest::kPrinter, nullptr, DC_STAPLE, nullptr, nullptr), c.stapling)
            << int(c.unit[5]);
        EXPECT_EQ(DsValue(u"printDuplexSupported"), 1) << int(c.unit[5]);
    }
}

// The sheet's OK on a printer whose installed options with stapling (output
// unit 2) are stored, changing them to none (output unit 1), with the store
// refused: on a printer whose data the user may not change, and with each
// registry write of the OK failing in turn. The stored options are the old
// or the new ones, the directory's stapling value follows what is stored
// as DC_STAPLE does, a store left old was told and the sheet answered
// Cancel, and the OK made again without the fault stores the new options.
TEST_F(DeviceSheet, AStoreTheSpoolerRefusesIsToldAndPublishesNothing) {
    ASSERT_EQ(RunSheet(u"#20825", PSBTN_OK), DWORD(CPSUI_OK));
    const std::vector<BYTE> before = StoredDevmode();
    ASSERT_EQ(DsValue(u"printStaplingSupported"), 1);
    const auto restore = [&] {
        ASSERT_EQ(SetPrinterDataW(printer_, STORED_DEVMODE_VALUE, REG_BINARY,
                                  const_cast<BYTE*>(before.data()), DWORD(before.size())),
                  DWORD(ERROR_SUCCESS));
        SetDsStapling(1);
        w32test::ClearMessageBoxes();
    };
    const auto told = [](const char16_t* notice) {
        for (const auto& box : w32test::MessageBoxes())
            if (box.text == notice && box.caption == uitest::kPrinter) return true;
        return false;
    };

    restore();
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(uitest::kPrinter, true));
    EXPECT_EQ(RunSheet(u"#20873", PSBTN_OK), DWORD(CPSUI_CANCEL));
    EXPECT_TRUE(told(kNoticeDeviceOptionsDenied));
    EXPECT_EQ(StoredDevmode(), before);
    EXPECT_EQ(DsValue(u"printStaplingSupported"), 1);
    EXPECT_EQ(DeviceCapabilitiesW(uitest::kPrinter, nullptr, DC_STAPLE, nullptr, nullptr), 1);
    ASSERT_TRUE(w32test::SetPrinterDataReadOnly(uitest::kPrinter, false));

    const int writes =
        sweep::CountOperations(w32test::Fault::RegistryWrite, [&] { RunSheet(u"#20873", PSBTN_OK); });
    const std::vector<BYTE> after = StoredDevmode();
    ASSERT_NE(after, before);
    ASSERT_GT(writes, 0);
    for (int n = 1; n <= writes; ++n) {
        SCOPED_TRACE("failing write " + std::to_string(n) + " of " + std::to_string(writes));
        restore();
        DWORD result = 0;
        {
            sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
            result = RunSheet(u"#20873", PSBTN_OK);
        }
        const std::vector<BYTE> stored = StoredDevmode();
        EXPECT_TRUE(stored == before || stored == after) << "the old options or the new";
        const int staple = DeviceCapabilitiesW(uitest::kPrinter, nullptr, DC_STAPLE, nullptr, nullptr);
        EXPECT_EQ(DsValue(u"printStaplingSupported"), staple) << "the directory follows what is stored";
        if (stored == before) {
            EXPECT_TRUE(told(kNoticeDeviceOptionsNotStored));
            EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
            EXPECT_EQ(RunSheet(u"#20873", PSBTN_OK), DWORD(CPSUI_OK));
            EXPECT_EQ(StoredDevmode(), after);
            EXPECT_EQ(DsValue(u"printStaplingSupported"), 0);
        }
        if (HasFailure()) break;
    }
}

// Each allocation of the device sheet's opening (up to the page's first
// showing) failing in turn, then another output unit and OK. A sheet that
// cannot open says so; a page without memory for its block says so and is
// disabled, and its OK stores nothing and answers Cancel; an opening that
// got round the failure stores the new unit as the clean one does.
TEST_F(DeviceSheet, EachFailedAllocationOfTheOpeningIsToldOrHarmless) {
    ASSERT_EQ(RunSheet(u"#20825", PSBTN_OK), DWORD(CPSUI_OK));
    const std::vector<BYTE> before = StoredDevmode();
    auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
    ASSERT_NE(sheets, nullptr);
    std::u16string name = uitest::kPrinter;
    int opened = 0;
    bool ran = false, listsOn = false;
    DWORD result = 0;
    const auto operation = [&] {
        ran = listsOn = false;
        result = 0;
        // A sheet that does not open leaves its script for the next one.
        if (w32test::PendingUserScripts() == 0)
            w32test::PushUserScript([&](HWND sheet) {
                ran = true;
                opened = w32test::CountedOperations(w32test::Fault::Alloc);
                HWND page = w32test::SheetPage(sheet, 0);
                listsOn = true;
                for (int id : {kSourceUnit, kOutputUnit, kHardDisk, kFaxUnit})
                    listsOn = listsOn && IsWindowEnabled(GetDlgItem(page, id));
                if (listsOn) Pick(GetDlgItem(page, kOutputUnit), u"#20873");
                w32test::PressSheetButton(sheet, PSBTN_OK);
            });
        DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};
        CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
    };
    const auto restore = [&] {
        ASSERT_EQ(SetPrinterDataW(printer_, STORED_DEVMODE_VALUE, REG_BINARY,
                                  const_cast<BYTE*>(before.data()), DWORD(before.size())),
                  DWORD(ERROR_SUCCESS));
        w32test::ClearMessageBoxes();
    };
    const auto toldNoMemory = [] {
        for (const auto& box : w32test::MessageBoxes())
            if (box.text == u"#25702") return true;
        return false;
    };
    sweep::CountOperations(w32test::Fault::Alloc, operation);
    ASSERT_TRUE(ran && listsOn);
    ASSERT_EQ(result, DWORD(CPSUI_OK));
    const std::vector<BYTE> after = StoredDevmode();
    ASSERT_NE(after, before);
    const int last = opened;
    ASSERT_GT(last, 0);
    int dead = 0, unopened = 0;
    for (int n = 1; n <= last; ++n) {
        SCOPED_TRACE("failing allocation " + std::to_string(n) + " of " + std::to_string(last));
        restore();
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, n);
            operation();
        }
        const std::vector<BYTE> stored = StoredDevmode();
        if (!ran) {
            ++unopened;
            EXPECT_TRUE(toldNoMemory()) << "a sheet that does not open says so";
            EXPECT_EQ(stored, before);
        } else if (!listsOn) {
            ++dead;
            EXPECT_TRUE(toldNoMemory()) << "a page without its block says so";
            EXPECT_EQ(stored, before) << "its OK stores nothing";
            EXPECT_EQ(result, DWORD(CPSUI_CANCEL));
        } else {
            EXPECT_EQ(stored, after)
                << "an opening that got round the failure stores what the clean one does";
            EXPECT_EQ(result, DWORD(CPSUI_OK));
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(dead, 0) << "the page's block was among the allocations";
    EXPECT_GT(unopened, 0);
    restore();
    while (w32test::PendingUserScripts() > 0)
        operation();
}

// A stored unit value is read alike everywhere: a value that a row of the
// unit's list names is that unit, any other (from another version or a
// damaged record) is no unit, as the device page shows it. The device page,
// the document sheet's tray list and stapling, the Fax page's fax choice and
// the application's trays agree, and an OK on the device sheet that changed
// nothing keeps the stored values as they were. (What a job asks of such a
// printer is read in the document-event tests.)
TEST_F(DeviceSheet, AStoredUnitValueIsReadAlikeEverywhereAndKept) {
    // The names of the units' rows: none "#20873"; feed unit 2 "#32650", 3
    // "#32651"; output unit 2 "#20825", 3 "#20826", 4 "#20827", 129
    // "#20841"; hard disk and fax unit 2 "#21201".
    struct Case {
        BYTE value;
        const char16_t* source;
        const char16_t* output;
        const char16_t* diskAndFax;
    };
    const Case cases[] = {
        {1, u"#20873", u"#20873", u"#20873"},   {2, u"#32650", u"#20825", u"#21201"},
        {3, u"#32651", u"#20826", u"#20873"},   {4, u"#20873", u"#20827", u"#20873"},
        {129, u"#20873", u"#20841", u"#20873"}, {0, u"#20873", u"#20873", u"#20873"},
        {9, u"#20873", u"#20873", u"#20873"},   {128, u"#20873", u"#20873", u"#20873"},
        {130, u"#20873", u"#20873", u"#20873"}, {255, u"#20873", u"#20873", u"#20873"},
    };
    const auto stored = [this] { return *reinterpret_cast<const DRV_DEVMODE*>(StoredDevmode().data()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        EditStored([&c](DRV_DEVMODE& dm) {
            dm.lpSourceUnit = dm.lpOutputUnit = dm.lpHardDisk = dm.lpFAXUnit = c.value;
        });
        const bool trays3 = std::u16string(c.source) != u"#20873";
        const bool tray4 = std::u16string(c.source) == u"#32650";
        const std::u16string output = c.output;
        const bool staples = output == u"#20825" || output == u"#20826" || output == u"#20827";
        const bool fax = std::u16string(c.diskAndFax) == u"#21201";

        // The device page shows the reading and OK keeps the values.
        std::vector<std::u16string> shown;
        auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
        ASSERT_NE(sheets, nullptr);
        std::u16string name = uitest::kPrinter;
        DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};
        w32test::PushUserScript([&shown](HWND sheet) {
            HWND page = w32test::SheetPage(sheet, 0);
            for (int id : {kSourceUnit, kOutputUnit, kHardDisk, kFaxUnit})
                shown.push_back(Shown(GetDlgItem(page, id)));
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        DWORD result = 0;
        CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
        EXPECT_EQ(shown, (std::vector<std::u16string>{c.source, c.output, c.diskAndFax, c.diskAndFax}));
        alignas(8) const DRV_DEVMODE kept = stored();
        EXPECT_EQ(kept.lpSourceUnit, c.value);
        EXPECT_EQ(kept.lpOutputUnit, c.value);
        EXPECT_EQ(kept.lpHardDisk, c.value);
        EXPECT_EQ(kept.lpFAXUnit, c.value);
        EXPECT_EQ(DsValue(u"printStaplingSupported"), staples ? 1 : 0);

        // The document sheet: the trays, stapling and confidential output of
        // the Setup page, the fax choice of the Fax page.
        std::vector<std::u16string> trays;
        bool staple = false, confidential = false, faxRadio = false;
        w32test::PushUserScript([&](HWND sheet) {
            HWND setup = w32test::SheetPage(sheet, 0);
            trays = uitest::ComboItems(setup, 120);
            staple = uitest::Enabled(setup, 130);
            confidential = uitest::Enabled(setup, 144);
            w32test::SelectSheetPage(sheet, 6);
            faxRadio = uitest::Enabled(w32test::SheetPage(sheet, 6), 902);
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        alignas(8) DRV_DEVMODE dm{};
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, uitest::kPrinter, &dm.dmPublic, nullptr,
                                      DM_IN_PROMPT | DM_OUT_BUFFER),
                  IDOK);
        const auto offers = [&trays](const char16_t* tray) {
            return std::find(trays.begin(), trays.end(), std::u16string(tray)) != trays.end();
        };
        EXPECT_EQ(offers(u"#21533"), trays3) << "tray 3";
        EXPECT_EQ(offers(u"#21534"), tray4) << "tray 4";
        EXPECT_EQ(staple, staples);
        EXPECT_EQ(confidential, fax) << "the hard disk reads as the fax unit in this table";
        EXPECT_EQ(faxRadio, fax);
        EXPECT_EQ(DeviceCapabilitiesW(uitest::kPrinter, nullptr, DC_BINS, nullptr, nullptr),
                  LONG(trays.size()));
        EXPECT_EQ(DeviceCapabilitiesW(uitest::kPrinter, nullptr, DC_STAPLE, nullptr, nullptr),
                  staples ? 1 : 0);
        EXPECT_EQ(stored().lpSourceUnit, c.value) << "the document sheet leaves the printer's values";
    }
}

class DeviceOptionsPage : public uitest::SheetContextTest {
  protected:
    void SetUp() override {
        uitest::SheetContextTest::SetUp();
        context->bMayEdit = 1;
    }
    INT_PTR Run(std::function<void(HWND sheet, HWND page)> act, int button = PSBTN_OK) {
        return uitest::RunSinglePage(kDeviceOptionsPageTemplate, DeviceOptionsPageProc, &context,
                                     std::move(act), button);
    }
};

TEST_F(DeviceOptionsPage, RemovingTheHardDiskClearsTheConfidentialPassword) {
    context->lpHardDisk->current = context->lpHardDisk->committed = 2;
    ScramblePassword(u"secret", context->szSecurePassword);
    context->UnDisplayPassword_Check.current = 1 - context->UnDisplayPassword_Check.defaultValue;
    WCHAR kept = 0;
    Run([&](HWND, HWND page) {
        kept = context->szSecurePassword[0];
        Pick(GetDlgItem(page, kHardDisk), context->lpHardDisk->items[0].name); // no hard disk
    });
    EXPECT_NE(kept, 0);
    EXPECT_EQ(context->szSecurePassword[0], 0);
    EXPECT_EQ(context->UnDisplayPassword_Check.current, context->UnDisplayPassword_Check.defaultValue);
    EXPECT_EQ(context->lpHardDisk->committed, 1);
}

// A stored value that no row names shows as none installed and stays as
// stored; a value the rows name shows as itself.
TEST_F(DeviceOptionsPage, AValueNoRowNamesShowsNoneAndIsKept) {
    context->lpSourceUnit->current = context->lpSourceUnit->committed = 77;
    context->lpOutputUnit->current = 3;
    std::u16string source, output;
    int rows = 0;
    Run([&](HWND, HWND page) {
        source = Shown(GetDlgItem(page, kSourceUnit));
        output = Shown(GetDlgItem(page, kOutputUnit));
        rows = int(SendDlgItemMessageW(page, kOutputUnit, CB_GETCOUNT, 0, 0));
    });
    EXPECT_EQ(context->lpSourceUnit->current, 77);
    EXPECT_EQ(context->lpSourceUnit->committed, 77) << "an OK that did not change it";
    EXPECT_EQ(source, std::u16string(context->lpSourceUnit->items[0].name));
    EXPECT_EQ(output, std::u16string(context->lpOutputUnit->items[2].name)); // value 3
    EXPECT_EQ(rows, 5);
}

TEST_F(DeviceOptionsPage, RefreshBitsOfTheControls) {
    struct Case {
        WORD control;
        DWORD bit;
    };
    const Case cases[] = {{802, 0x1},      {808, 0x8},      {812, 0x20}, {828, 0x80000}, {842, 0x20000},
                          {844, 0x100000}, {845, 0x100000}, {813, 0},    {815, 0},       {846, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDeviceRefreshBit(c.control), c.bit) << c.control;
}

TEST_F(DeviceOptionsPage, AUserWhoMayNotChangeThePrinterSeesItGreyedButApplyCommits) {
    context->bMayEdit = 0;
    context->lpOutputUnit->current = 2;
    std::vector<int> enabled;
    Run([&](HWND sheet, HWND page) {
        w32test::SelectSheetPage(sheet, 0); // activated again
        for (int id : {801, 802, 803, 804, 805, 806, 807, 808, 816, 817})
            if (IsWindowEnabled(GetDlgItem(page, id))) enabled.push_back(id);
    });
    EXPECT_TRUE(enabled.empty());
    EXPECT_EQ(context->lpOutputUnit->committed, 2);
}

} // namespace
