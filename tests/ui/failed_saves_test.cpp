// Saves of the setting blocks that fail part-way, through the sheet and the
// print as a person and an application reach them: the document sheet's OK
// on each of its pages and the rewrite of the blocks for a new driver
// version (at a print and at the sheet's opening), their registry writes
// failing one at a time; and the sheet's opening with its pages' first
// showing, their allocations failing one at a time. The printer key then
// holds the old blocks or the new, never a part of them; a failure that
// left the old ones is told; a clean run afterwards reaches the new ones.
#include "ui/support/message_boxes.h"
#include "ui/support/ui_fixture.h"

#include "settings/drv_devmode.h"
#include "support/fault_sweep.h"
#include "support/printer_key.h"
#include "support/print_document.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/registry.h>
#include <w32/testing/user.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using printerkey::KeyContents;
using uitest::kPrinter;

// The printer key less the keys kept beside the blocks (the settings
// library's index, the book mode, the phone-list record), which other
// writes of the same runs change.
KeyContents PrinterKeyContents() {
    KeyContents contents = printerkey::PrinterKeyContents(kPrinter);
    std::erase_if(contents, [](const auto& entry) {
        for (const char16_t* kept : {u"\\QR_UIPROFILE\\", u"\\BookMode\\", u"\\TempPlistID\\"})
            if (entry.first.starts_with(kept)) return true;
        return false;
    });
    return contents;
}

std::u16string PrinterKey() {
    return printerkey::PrinterKeyPath(kPrinter);
}

// The notices: the settings could not be saved; not enough memory.
constexpr char16_t kNotSaved[] = u"#25701";
constexpr char16_t kNoMemory[] = u"#25702";

// Sets a DWORD value of a key below HKEY_CURRENT_USER, the key made.
void SetDword(const std::u16string& path, const char16_t* name, DWORD value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

bool Shown(const char16_t* text) {
    for (const std::u16string& shown : uitest::BoxTexts())
        if (shown == text) return true;
    return false;
}

// The sheet's pages in their order.
constexpr int kSetupPage = 0, kFontPage = 5, kVersionPage = 7;
constexpr int kFontRestoreDefaults = 711;
// Every how many writes a sampling sweep fails.
constexpr int kSampleStride = 8;

class FailedSaves : public uitest::UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        // The page language that shows the font page's table.
        EditStored([](DRV_DEVMODE& dm) { dm.lpPDLType = 2; });
        // The sheet's first opening writes the blocks of this driver.
        Sheet([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_CANCEL); });
        ASSERT_TRUE(PrinterKeyContents().count(u"\\WaterMark\\"));
    }

    // The application's document sheet, the script acting in it; the
    // result of DocumentPropertiesW. A sheet that does not open leaves its
    // script for the next one (scripts are queued once).
    LONG Sheet(w32test::UserScript script) {
        if (w32test::PendingUserScripts() == 0) w32test::PushUserScript(std::move(script));
        alignas(8) DRV_DEVMODE dm{};
        return DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &dm.dmPublic, nullptr,
                                   DM_IN_PROMPT | DM_OUT_BUFFER);
    }

    // A person's OK: when the sheet says the settings were not saved it
    // stays open, and the person gives up with Cancel.
    static void PressOk(HWND sheet) {
        const size_t before = w32test::MessageBoxes().size();
        w32test::PressSheetButton(sheet, PSBTN_OK);
        for (size_t i = before; i < w32test::MessageBoxes().size(); ++i)
            if (w32test::MessageBoxes()[i].text == kNotSaved) {
                w32test::PressSheetButton(sheet, PSBTN_CANCEL);
                return;
            }
    }

    // One page of text printed with the printer's defaults.
    void Print() {
        alignas(8) DRV_DEVMODE dm{};
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &dm.dmPublic, nullptr,
                                      DM_OUT_BUFFER),
                  IDOK);
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &dm.dmPublic);
        ASSERT_NE(dc, nullptr);
        if (printing::StartDocument(dc, u"Refresh") > 0) {
            StartPage(dc);
            TextOutW(dc, 300, 300, u"Text", 4);
            EndPage(dc);
            EndDoc(dc);
        }
        DeleteDC(dc);
    }

    // The printer key as an earlier driver left it: another version, a key
    // this driver no longer writes and a watermark of its own.
    static void StoreEarlierDriversKey() {
        const std::u16string key = PrinterKey();
        SetDword(key, u"DriverVersion", DRV_DRIVER_VERSION - 1);
        StoreStaleKeys();
        SetDword(key + u"\\WaterMark\\WMarkListData0", u"Watermark Size", 99);
    }

    // Keys an apply removes: one beside the blocks and a watermark past the
    // list's count.
    static void StoreStaleKeys() {
        for (const char16_t* stale : {u"\\Obsolete", u"\\WaterMark\\WMarkListData40"})
            SetDword(PrinterKey() + stale, u"x", 1);
    }

    // Runs `operation` clean once, then once with each of its registry
    // writes from the `first` failing (or every `stride`-th), each time from
    // the printer key as it is now: the key must then be as before or as
    // after the clean run, and when it is as before the person must have
    // been told (`said`) and a clean run must reach the key of the first
    // clean run.
    void SweepRegistryWrites(const std::function<void()>& operation, const std::function<bool()>& said,
                             int first = 1, int stride = 1) {
        const KeyContents before = PrinterKeyContents();
        const w32test::RegistryCopy old(HKEY_CURRENT_USER, PrinterKey());
        const int writes = sweep::CountOperations(w32test::Fault::RegistryWrite, operation);
        const KeyContents after = PrinterKeyContents();
        ASSERT_NE(after, before);
        ASSERT_GE(writes, first);
        int mixed = 0, unsaid = 0, stuck = 0;
        for (int n : sweep::Spread(first, writes, sweep::kSpreadPoints)) {
            // A stride takes every stride-th write and the last ones (the
            // removals and the seal) of the whole sweep.
            if (sweep::Whole() && (n - first) % stride != 0 && n <= writes - stride) continue;
            old.PutBack();
            w32test::ClearMessageBoxes();
            {
                sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
                operation();
            }
            const KeyContents now = PrinterKeyContents();
            if (now != before && now != after) {
                if (++mixed <= 3)
                    ADD_FAILURE() << "write " << n << " of " << writes
                                  << " failing: neither the old key nor the new ("
                                  << printerkey::FirstKeyDifference(now, after) << ")";
                continue;
            }
            if (now != before) continue;
            if (!said() && ++unsaid <= 3)
                ADD_FAILURE() << "write " << n << " of " << writes << " failing: the old key, untold";
            operation();
            if (PrinterKeyContents() != after && ++stuck <= 3)
                ADD_FAILURE() << "write " << n << " of " << writes
                              << " failing: the next clean run does not reach the new key";
        }
        EXPECT_EQ(mixed + unsaid + stuck, 0) << "of writes " << first << " to " << writes;
    }
};

// The sheet's OK with one page shown besides the first, its writes failing
// one at a time: the blocks are saved once for the OK, by the last page that
// applies, after every page committed. A failure is told and keeps the
// sheet open, and the person's Cancel then answers no OK.
class FailedApplyOnPage : public FailedSaves, public ::testing::WithParamInterface<int> {};

TEST_P(FailedApplyOnPage, LeavesTheOldBlocksOrTheNewAndTellsOfTheOld) {
    StoreStaleKeys();
    const int page = GetParam();
    LONG result = 0;
    const auto ok = [&] {
        result = Sheet([page](HWND sheet) {
            w32test::SelectSheetPage(sheet, page);
            PressOk(sheet);
        });
    };
    // Every write with the first page alone; a sample with another page,
    // whose OK makes the same save.
    SweepRegistryWrites(
        ok, [&] { return Shown(kNotSaved) && result != IDOK; }, 1, page == kSetupPage ? 1 : kSampleStride);
}

const char* const kPageNames[] = {"Setup", "Cover", "Form", "Watermark", "Image", "Font", "Fax"};

INSTANTIATE_TEST_SUITE_P(Pages, FailedApplyOnPage, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return kPageNames[info.param]; });

// Apply, pages shown and changed, Apply again with one of its registry
// writes failing, then Cancel; the pages shown after the first Apply are a
// seeded choice among the sheet's others (the Font page always, its Restore
// defaults giving a table the key does not hold yet), and so are the failing
// writes, taken among the second Apply's. One Apply saves the blocks once,
// after every page shown committed: the key is then as the first Apply or
// as the second left it. Left as the first left it, the person was told and
// Cancel answers the first Apply's DEVMODE; left as the second, nothing was
// told and Cancel answers the second's.
class FailedApplyThenCancel : public FailedSaves, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FailedApplyThenCancel, AnswersTheLastStoredStateAndTellsOnlyWhatWasNotStored) {
    std::mt19937 random(GetParam());
    struct ShownPage {
        int page;
        int click; // 0: the page is only shown
    };
    // Cover's front cover, Watermark's use, Image's toner saving; the Form,
    // Fax and Version pages shown only.
    const ShownPage kOthers[] = {{1, 201}, {2, 0}, {3, 501}, {4, 602}, {6, 0}, {kVersionPage, 0}};
    std::vector<ShownPage> shown;
    for (const ShownPage& other : kOthers)
        if (random() % 2) shown.push_back(other);
    shown.push_back({kFontPage, kFontRestoreDefaults});
    std::shuffle(shown.begin(), shown.end(), random);

    LONG result = 0;
    int firstApplyWrites = 0;
    bool told = false; // the second Apply said the settings were not saved
    const auto run = [&](bool second) {
        told = false;
        alignas(8) DRV_DEVMODE dm{};
        w32test::PushUserScript([&, second](HWND sheet) {
            HWND setup = w32test::SheetPage(sheet, kSetupPage);
            w32test::ClickItem(setup, 107); // landscape
            w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
            firstApplyWrites = w32test::CountedOperations(w32test::Fault::RegistryWrite);
            if (second) {
                w32test::ClickItem(setup, 106); // portrait again
                for (const ShownPage& other : shown) {
                    w32test::SelectSheetPage(sheet, other.page);
                    if (other.click != 0)
                        w32test::ClickItem(w32test::SheetPage(sheet, other.page), other.click);
                }
                const size_t before = w32test::MessageBoxes().size();
                w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
                for (size_t i = before; i < w32test::MessageBoxes().size(); ++i)
                    told = told || w32test::MessageBoxes()[i].text == kNotSaved;
            }
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        result = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &dm.dmPublic, nullptr,
                                     DM_IN_PROMPT | DM_OUT_BUFFER);
        return dm;
    };
    const auto bytes = [](const DRV_DEVMODE& dm) {
        return std::string(reinterpret_cast<const char*>(&dm), sizeof dm);
    };

    const w32test::RegistryCopy old(HKEY_CURRENT_USER, PrinterKey());
    const std::string firstAnswer = bytes(run(false));
    ASSERT_EQ(result, IDOK);
    const KeyContents firstKey = PrinterKeyContents();
    old.PutBack();
    std::string secondAnswer;
    const int writes =
        sweep::CountOperations(w32test::Fault::RegistryWrite, [&] { secondAnswer = bytes(run(true)); });
    ASSERT_EQ(result, IDOK);
    ASSERT_FALSE(told);
    const KeyContents secondKey = PrinterKeyContents();
    ASSERT_NE(secondKey, firstKey) << "the Font page's defaults are not the stored table";
    ASSERT_NE(secondAnswer, firstAnswer);
    ASSERT_GT(writes, firstApplyWrites);

    constexpr int kSamples = 6;
    for (int sample = 0; sample < kSamples; ++sample) {
        const int n = firstApplyWrites + 1 + int(random() % uint32_t(writes - firstApplyWrites));
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " failing");
        old.PutBack();
        w32test::ClearMessageBoxes();
        std::string answer;
        {
            sweep::FailingNth failing(w32test::Fault::RegistryWrite, n);
            answer = bytes(run(true));
        }
        const KeyContents now = PrinterKeyContents();
        EXPECT_EQ(result, IDOK);
        if (now == firstKey) {
            EXPECT_TRUE(told) << "the second Apply was not stored";
            EXPECT_EQ(sweep::FirstDifference(firstAnswer, answer), "") << "Cancel answers the first Apply";
        } else if (now == secondKey) {
            EXPECT_FALSE(told) << "the second Apply was stored";
            EXPECT_EQ(sweep::FirstDifference(secondAnswer, answer), "") << "Cancel answers the second Apply";
        } else {
            ADD_FAILURE() << "neither Apply's key (" << printerkey::FirstKeyDifference(now, secondKey) << ")";
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FailedApplyThenCancel, ::testing::Range(1u, 5u));

TEST_F(FailedSaves, TheDriverVersionRewriteAtAPrintLeavesTheOldKeyOrTheNewAndTellsOfTheOld) {
    StoreEarlierDriversKey();
    // The rewrite itself is swept write by write with the registry tests; a
    // sample here and at the sheet's opening.
    SweepRegistryWrites([&] { Print(); }, [] { return Shown(kNotSaved); }, 1, kSampleStride);
}

TEST_F(FailedSaves, TheDriverVersionRewriteAtTheSheetsOpeningLeavesTheOldKeyOrTheNewAndTellsOfTheOld) {
    StoreEarlierDriversKey();
    SweepRegistryWrites([&] { Sheet([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_CANCEL); }); },
                        [] { return Shown(kNotSaved); }, 1, kSampleStride);
}

// Each allocation of the sheet's opening (with the first page's first
// showing) or of another page's first showing failing in turn, then OK: the
// stored blocks stay as the clean run leaves them (an OK without changes
// rewrites them as they were); a sheet that cannot make its blocks says so
// and does not open.
class FailedAllocationOnPage : public FailedSaves, public ::testing::WithParamInterface<int> {};

TEST_P(FailedAllocationOnPage, LosesNoStoredBlock) {
    StoreStaleKeys();
    const int page = GetParam();
    LONG result = 0;
    int opened = 0, shown = 0; // the allocations before and after the page's first showing
    auto operation = [&] {
        result = Sheet([&](HWND sheet) {
            opened = w32test::CountedOperations(w32test::Fault::Alloc);
            if (page != kSetupPage) w32test::SelectSheetPage(sheet, page);
            shown = w32test::CountedOperations(w32test::Fault::Alloc);
            PressOk(sheet);
        });
    };
    operation(); // the stale keys go
    const KeyContents stored = PrinterKeyContents();
    sweep::CountOperations(w32test::Fault::Alloc, operation);
    ASSERT_EQ(PrinterKeyContents(), stored);
    const int first = page == kSetupPage ? 1 : opened + 1, last = shown;
    ASSERT_GT(last, first);
    int lost = 0, told = 0;
    for (int n : sweep::Spread(first, last, sweep::kSpreadPoints)) {
        w32test::ClearMessageBoxes();
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, n);
            operation();
        }
        const KeyContents now = PrinterKeyContents();
        if (now != stored && ++lost <= 3)
            ADD_FAILURE() << "allocation " << n << " of " << first << " to " << last
                          << " failing: the stored blocks changed ("
                          << printerkey::FirstKeyDifference(stored, now) << ")";
        // A sheet that did not open answers -1; its own set-up also tells.
        if (result == -1 && Shown(kNoMemory)) ++told;
    }
    EXPECT_EQ(lost, 0) << "of allocations " << first << " to " << last;
    if (page == kSetupPage) {
        EXPECT_GT(told, 0) << "a sheet without memory for its blocks says so";
    }
    while (w32test::PendingUserScripts() > 0)
        operation();
}

INSTANTIATE_TEST_SUITE_P(Pages, FailedAllocationOnPage, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return kPageNames[info.param]; });

// The font page's Restore defaults with each of its allocations failing:
// the table stored is the one read or the defaults, and a list the page
// could not fill is told and never stored.
TEST_F(FailedSaves, TheFontPagesRestoreDefaultsWithoutMemoryStoresNoTableItDidNotRead) {
    const KeyContents before = PrinterKeyContents();
    int shown = 0; // the allocations up to the click
    auto operation = [&] {
        Sheet([&](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFontPage);
            shown = w32test::CountedOperations(w32test::Fault::Alloc);
            w32test::ClickItem(w32test::SheetPage(sheet, kFontPage), kFontRestoreDefaults);
            PressOk(sheet);
        });
    };
    const w32test::RegistryCopy old(HKEY_CURRENT_USER, PrinterKey());
    const int allocations = sweep::CountOperations(w32test::Fault::Alloc, operation);
    const int first = shown + 1;
    const KeyContents after = PrinterKeyContents();
    ASSERT_NE(after, before) << "the built-in pairs differ from the stored table";
    int mixed = 0, unsaid = 0;
    for (int n : sweep::Spread(first, allocations, sweep::kSpreadPoints)) {
        old.PutBack();
        w32test::ClearMessageBoxes();
        {
            sweep::FailingNth failing(w32test::Fault::Alloc, n);
            operation();
        }
        const KeyContents now = PrinterKeyContents();
        if (now != before && now != after && ++mixed <= 3)
            ADD_FAILURE() << "allocation " << n << " of " << allocations << " failing: neither table ("
                          << printerkey::FirstKeyDifference(now, after) << ")";
        if (now == before && !Shown(kNoMemory) && !Shown(kNotSaved) && ++unsaid <= 3)
            ADD_FAILURE() << "allocation " << n << " of " << allocations << " failing: the old table, untold";
    }
    EXPECT_EQ(mixed + unsaid, 0) << "of allocations " << first << " to " << allocations;
    while (w32test::PendingUserScripts() > 0)
        operation();
}

} // namespace
