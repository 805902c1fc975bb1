// The setting blocks of the printer key (watermarks, forms, font
// substitutions, the fax cover sheet) rewritten by a document sheet's apply
// while documents print, as when a sheet's OK in one program falls on a
// print of another: each print reads the blocks as they were before the
// apply or as they are after it, so every job equals the same job printed
// alone. And an apply whose registry writes fail at any step leaves the
// printer key with the old blocks or the new, never without them.
#include "ui/support/phone_list_file.h"
#include "ui/support/ui_fixture.h"

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/res_library.h"
#include "settings/setting_blocks.h"
#include "settings/support/registry_readback.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_phone_list.h"
#include "support/fault_sweep.h"
#include "support/machine_file.h"
#include "support/printer_key.h"
#include "support/print_document.h"
#include "tools/jobreader/jobreader.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/registry.h>
#include <w32/testing/user.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using uitest::kPrinter;

using printerkey::KeyContents;

KeyContents PrinterKeyContents() {
    return printerkey::PrinterKeyContents(uitest::kPrinter);
}

class ApplyBesidePrint : public uitest::UiLibraryTest {
  protected:
    OPTION_LIB lib = nullptr;
    alignas(8) DRV_DEVMODE devmode{};
    UI_CONTEXT* context = nullptr;

    void SetUp() override {
        UiLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        // The device sheet's page language: vector text through the font
        // substitution list.
        EditStored([](DRV_DEVMODE& dm) { dm.lpPDLType = 2; });
    }

    void TearDown() override {
        if (context != nullptr) DestroyUiContext(&context);
        if (lib != nullptr) CloseOptionLibrary(lib);
        UiLibraryTest::TearDown();
    }

    // A context on the printer's defaults, with its setting blocks.
    void OpenBlocksContext() {
        lib = OpenOptionLibrary();
        ASSERT_TRUE(InitDefaultDevmode(lib, &devmode, nullptr, printer_));
        LoadResLibrary(); // given back by DestroyUiContext
        ASSERT_EQ(CreateUiContext(lib, &context, &devmode, nullptr, printer_), 1);
    }

    // The printer's defaults with a watermark on every page, in vector mode
    // with the font substitution list.
    DRV_DEVMODE WatermarkDevmode() {
        alignas(8) DRV_DEVMODE dm{};
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic, nullptr, DM_OUT_BUFFER),
                  IDOK);
        dm.lpGraphicsMode = 2;
        dm.Watermark_Use = 1;
        dm.bWatermarkIndex = 2;
        dm.FontUseFlg = 1;
        return dm;
    }
};

// Two pages of text in faces the substitution list maps to device fonts.
int PrintWatermarked(const DRV_DEVMODE& dm) {
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
    if (dc == nullptr) return 0;
    const int id = printing::StartDocument(dc, u"Watermarked");
    bool ok = id > 0;
    for (int page = 0; ok && page < 2; ++page) {
        ok = StartPage(dc) > 0;
        for (int line = 0; ok && line < 4; ++line) {
            static const char16_t* const kFaces[] = {u"Arial", u"ＭＳ 明朝", u"Times New Roman",
                                                     u"ＭＳ ゴシック"};
            HFONT font =
                CreateFontW(-48, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, kFaces[line]);
            HGDIOBJ old = SelectObject(dc, font);
            const std::u16string text = u"Page " + std::u16string(1, char16_t(u'1' + page)) + u" 印刷";
            TextOutW(dc, 300, 300 + 120 * line, text.c_str(), int(text.size()));
            SelectObject(dc, old);
            DeleteObject(font);
        }
        ok = ok && EndPage(dc) > 0;
    }
    ok = ok && EndDoc(dc) > 0;
    DeleteDC(dc);
    return ok ? id : 0;
}

w32test::PrintJob JobOf(int id) {
    for (const w32test::PrintJob& job : w32test::Jobs(kPrinter))
        if (job.id == DWORD(id)) return job;
    return {};
}

// The document sheet opened on another thread, Apply pressed `applies`
// times, then OK.
void ApplyRepeatedly(HANDLE printer, int applies) {
    w32test::PushUserScript([applies](HWND sheet) {
        // The first page marked changed, so that each Apply writes the
        // blocks.
        for (int i = 0; i < applies; ++i) {
            SendMessageW(sheet, PSM_CHANGED, WPARAM(w32test::SheetPage(sheet, 0)), 0);
            w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
        }
        w32test::PressSheetButton(sheet, PSBTN_OK);
    });
    alignas(8) DRV_DEVMODE dm{};
    DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), &dm.dmPublic, nullptr,
                        DM_IN_PROMPT | DM_OUT_BUFFER);
}

// Documents printed on one thread, from seeded random moments, while the
// document sheet on another thread is applied again and again: every print
// equals the print alone (its watermark on both pages, its font
// substitutions declared).
TEST_F(ApplyBesidePrint, PrintsBesideAppliesEqualThePrintAlone) {
    alignas(8) const DRV_DEVMODE dm = WatermarkDevmode();
    const w32test::PrintJob alone = JobOf(PrintWatermarked(dm));
    ASSERT_EQ(alone.state, w32test::PrintJob::State::Printed);
    const jobreader::JobFile file = jobreader::ReadJob(alone.bytes);
    ASSERT_TRUE(file.problems.empty()) << jobreader::Listing(file);
    ASSERT_EQ(jobreader::PageCount(file), 2);

    constexpr int kPrints = 12;
    std::mt19937 random(47);
    std::atomic<bool> printing{true};
    std::thread sheets([&] {
        while (printing.load())
            ApplyRepeatedly(printer_, 20);
    });
    int differing = 0;
    for (int n = 0; n < kPrints; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const w32test::PrintJob beside = JobOf(PrintWatermarked(dm));
        EXPECT_EQ(beside.state, w32test::PrintJob::State::Printed);
        if (beside.bytes != alone.bytes) ++differing;
    }
    printing = false;
    sheets.join();
    EXPECT_EQ(differing, 0) << "of " << kPrints << " prints";
}

// The apply of a sheet whose watermark list and font substitutions were
// shortened and changed, its registry writes failing one at a time: the
// printer key afterwards holds the blocks as before the apply or as after
// it, never a part of them, and answers 0 when it left the old ones.
TEST_F(ApplyBesidePrint, AnApplyWhoseWritesFailLeavesTheOldBlocksOrTheNew) {
    OpenBlocksContext();
    ASSERT_NE(context, nullptr);
    BLOCK_SET* blocks = context->pBlockSet;
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(blocks->waterMark, nullptr);
    ASSERT_NE(blocks->fontSub, nullptr);
    ASSERT_GT(blocks->waterMark->WMarkListNum, 3);
    ASSERT_GT(blocks->fontSub->FontSubTblNum, 2);

    SaveSettingBlocksOnApply(context); // the blocks as the sheet found them, written once
    const KeyContents before = PrinterKeyContents();
    WCHAR path[520] = {};
    ASSERT_NE(BuildPrinterKeyPath(path, kPrinter, nullptr, nullptr), 0);
    const w32test::RegistryCopy old(HKEY_CURRENT_USER, path);

    blocks->waterMark->WMarkListNum = 3;
    blocks->waterMark->list[1].text[0] = u'Z';
    blocks->fontSub->FontSubTblNum = 2;
    blocks->fontSub->pairs[0].deviceFace[0] = u'Z';
    const int writes =
        sweep::CountOperations(w32test::Fault::RegistryWrite, [&] { SaveSettingBlocksOnApply(context); });
    const KeyContents after = PrinterKeyContents();
    ASSERT_NE(after, before);
    ASSERT_GT(writes, 10);

    int partial = 0;
    for (int n = 1; n <= writes; ++n) {
        old.PutBack();
        int saved = 0;
        {
            sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
            saved = SaveSettingBlocksOnApply(context);
        }
        // A failed write is answered: the old blocks stand.
        const KeyContents now = PrinterKeyContents();
        if (now != (saved == 1 ? after : before)) {
            ++partial;
            ADD_FAILURE() << "write " << n << " of " << writes << " failing (answer " << saved
                          << "): not the " << (saved == 1 ? "new" : "old") << " blocks";
        }
    }
    EXPECT_EQ(partial, 0) << "of " << writes << " failing writes";
}

// What a store's result writes, as a sheet's OK writes it after the
// blocks: the book mode, and a new phone list that the ring records in the
// slot of a list it lets go. The
// record of the store, read while the store is under way, is kept for the
// test to leave behind as a program killed there would.
constexpr DWORD kKeptList = 0x7A0, kNewList = 0x7A1, kLetGoList = 0x7A2;
std::vector<BYTE> g_recordSeen;
bool g_letGoStayed = false;

void SetPrinterKeyValue(const std::u16string& below, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (printerkey::PrinterKeyPath(kPrinter) + below).c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

int StoreResult(UI_CONTEXT* context) {
    HKEY key = nullptr;
    g_recordSeen.clear();
    if (RegOpenKeyExW(HKEY_CURRENT_USER, printerkey::PrinterKeyPath(kPrinter).c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        DWORD type = 0, bytes = 0;
        if (RegQueryValueExW(key, u"QR_BlocksStoring", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS) {
            g_recordSeen.resize(bytes);
            RegQueryValueExW(key, u"QR_BlocksStoring", nullptr, &type, g_recordSeen.data(), &bytes);
        }
        RegCloseKey(key);
    }
    SetPrinterKeyValue(u"\\BookMode", u"Status", 2);
    machine::PutMachineFile(uitest::PhoneListPath(kNewList), "new list");
    // The ring's next slot lets its list go for the new one.
    if (RecordTempPlistId(context, nullptr, kNewList) != 1) return 0;
    g_letGoStayed = machine::FileExists(uitest::PhoneListPath(kLetGoList));
    return 1;
}

// A sheet's OK killed after its blocks were written, before or after its
// result: the record of the store it left makes the next start put the
// printer key back whole (blocks, book mode, ring) and delete the list only
// the rolled-back ring named, keeping the one the ring put back names; the
// list the store's ring let go stays until the store's record goes. A
// record that is not one a store wrote is removed and changes nothing; a
// key stored without a record (an earlier version) is read as it stands.
TEST_F(ApplyBesidePrint, TheNextStartRollsBackTheStoreAKilledOkLeft) {
    OpenBlocksContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->pBlockSet, nullptr);
    ASSERT_NE(context->pBlockSet->waterMark, nullptr);
    SaveSettingBlocksOnApply(context);
    SetPrinterKeyValue(u"\\BookMode", u"Status", 1);
    SetPrinterKeyValue(u"\\TempPlistID", u"1", kKeptList);
    SetPrinterKeyValue(u"\\TempPlistID", u"2", kLetGoList);
    SetPrinterKeyValue(u"\\TempPlistID", u"idx", 1);
    const KeyContents before = PrinterKeyContents();
    const std::u16string key = printerkey::PrinterKeyPath(kPrinter);
    const w32test::RegistryCopy old(HKEY_CURRENT_USER, key);

    struct Case {
        const char* what;
        bool leftRecord; // else a record no store wrote
        bool rolledBack;
    } cases[] = {{"the record a killed store left", true, true},
                 {"a record cut short", false, false},
                 {"no record", false, false}};
    for (const Case& c : cases) {
        old.PutBack();
        machine::PutMachineFile(uitest::PhoneListPath(kKeptList), "kept list");
        machine::PutMachineFile(uitest::PhoneListPath(kLetGoList), "let go");
        context->pBlockSet->waterMark->list[1].text[0] = u'Z';
        ASSERT_EQ(SaveSettingBlocksOnApply(context, StoreResult), 1) << c.what;
        ASSERT_FALSE(g_recordSeen.empty()) << "the store is recorded before its first write";
        EXPECT_TRUE(g_letGoStayed) << "the list the ring lets go stays while the record does";
        EXPECT_FALSE(machine::FileExists(uitest::PhoneListPath(kLetGoList))) << "and goes with it";
        const KeyContents stored = PrinterKeyContents();
        ASSERT_NE(stored, before);
        EXPECT_EQ(stored.count(u"\\QR_BlocksStoring"), 0u) << c.what << ": the record goes with the store";
        if (std::string(c.what) != "no record") {
            std::vector<BYTE> left = g_recordSeen;
            if (!c.leftRecord) left.resize(left.size() / 2);
            settingstest::WriteValue(key, u"QR_BlocksStoring", REG_BINARY, left.data(), DWORD(left.size()));
        }
        // The next program's first use of the printer.
        DeviceCapabilitiesW(kPrinter, nullptr, DC_COPIES, nullptr, nullptr);
        const KeyContents now = PrinterKeyContents();
        EXPECT_EQ(now, c.rolledBack ? before : stored)
            << c.what << ": " << printerkey::FirstKeyDifference(now, c.rolledBack ? before : stored);
        EXPECT_TRUE(machine::FileExists(uitest::PhoneListPath(kKeptList))) << c.what;
        EXPECT_EQ(machine::FileExists(uitest::PhoneListPath(kNewList)), !c.rolledBack) << c.what;
    }
    DeleteFileW(uitest::PhoneListPath(kKeptList).c_str());
    DeleteFileW(uitest::PhoneListPath(kNewList).c_str());
    DeleteFileW(uitest::PhoneListPath(kLetGoList).c_str());
}

} // namespace
