// The fax road as a person walks it: an application opens the document
// property sheet of the built library, the person chooses fax on the Fax
// page, gives the destinations and presses OK (or Apply, then OK), and the
// application prints with the DEVMODE the sheet handed back. What the person
// is told comes from the recorded message boxes; what the printer gets is
// read back with the job reader.
#include "ui/support/dialog_items.h"
#include "ui/support/fax_fixture.h"
#include "ui/support/message_boxes.h"
#include "ui/support/phone_list_file.h"

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "settings/printer_state.h"
#include "support/fault_sweep.h"
#include "support/job_lines.h"
#include "support/list_view.h"
#include "support/machine_file.h"
#include "support/printer_key.h"
#include "tools/jobreader/jobreader.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/registry.h>
#include <w32/testing/user.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using joblines::PjlLinesStarting;
using uitest::kPrinter;

constexpr int kWatermarkPage = 3, kFaxPage = 6; // the pages' places in the document sheet
constexpr char16_t kTempFolder[] = u"C:\\WINDOWS\\Temp\\";

// Types a destination into the Fax page and presses Add.
void AddDestination(HWND page, const std::u16string& number) {
    w32test::TypeText(GetDlgItem(page, 916), number);
    w32test::ClickItem(page, 919);
}

// Selects the list's row and presses Delete.
void DeleteDestination(HWND page, int row) {
    w32test::ClickListRow(GetDlgItem(page, 923), row);
    w32test::ClickItem(page, 924);
}

// A destination as the person types it, with its three check boxes.
struct Typed {
    const char16_t* name;
    const char16_t* number;
    bool ecm, overseas, v34;
};

// Sets the page's check boxes for the next destination: V.34 first, since it
// keeps ECM on.
void SetChecks(HWND page, const Typed& d) {
    for (auto [id, on] : {std::pair{928, d.v34}, std::pair{917, d.ecm}, std::pair{918, d.overseas}})
        if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != on) w32test::ClickItem(page, id);
}

// ASCII text in both widths.
std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(char(c));
    return out;
}
std::u16string Digits(size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::vector<std::u16string> ListColumn(HWND page, int column) {
    HWND list = GetDlgItem(page, 923);
    std::vector<std::u16string> cells;
    const int rows = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < rows; ++i)
        cells.push_back(listview::CellText(list, i, column));
    return cells;
}

class FaxRoad : public uitest::FaxPrinterTest {
  protected:
    // The document sheet as an application opens it: the person selects the
    // Fax page, chooses fax, acts on the page and presses the sheet's
    // buttons (`press` after the page's acts; OK closes). A sheet that
    // could not keep the result says so and stays open, and is cancelled:
    // the application keeps its own DEVMODE (the input, or none).
    DRV_DEVMODE ChooseFax(const std::function<void(HWND page)>& acts, std::vector<int> press,
                          DWORD mode = DM_IN_PROMPT | DM_OUT_BUFFER, const DRV_DEVMODE* input = nullptr) {
        w32test::PushUserScript([&](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND page = w32test::SheetPage(sheet, kFaxPage);
            ASSERT_NE(page, nullptr);
            w32test::ClickItem(page, 902);
            acts(page);
            for (int button : press)
                w32test::PressSheetButton(sheet, button);
        });
        alignas(8) DRV_DEVMODE dm{};
        const LONG result = DocumentPropertiesW(nullptr, printer_, kPrinter, &dm.dmPublic,
                                                input ? const_cast<DEVMODEW*>(&input->dmPublic) : nullptr,
                                                input ? mode | DM_IN_BUFFER : mode);
        if (result == IDOK) return dm;
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_FALSE(w32test::MessageBoxes().empty()) << "cancelled without a word";
        return input ? *input : DRV_DEVMODE{};
    }

    // Prints two pages as an application does, with the DEVMODE or (null)
    // the printer's default; the job the spooler kept. A job that goes
    // nowhere fails its pages and EndDoc (`goes` false).
    w32test::PrintJob Print(const DRV_DEVMODE* dm, bool goes = true, const char16_t* printer = kPrinter) {
        HDC dc = CreateDCW(nullptr, printer, nullptr, dm ? &dm->dmPublic : nullptr);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW doc{sizeof doc, u"Road", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &doc), 0);
        for (int page = 0; page < 2; ++page) {
            EXPECT_EQ(StartPage(dc) > 0, goes);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 100 + 200 * page, 100, 300 + 200 * page, 300);
            EXPECT_EQ(EndPage(dc) > 0, goes);
        }
        EXPECT_EQ(EndDoc(dc) > 0, goes);
        DeleteDC(dc);
        const auto jobs = w32test::Jobs(printer);
        return jobs.empty() ? w32test::PrintJob{} : jobs.back();
    }

    // The administrator removes the fax unit on the printer's own sheet.
    void RemoveFaxUnit() {
        auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
        ASSERT_NE(sheets, nullptr);
        std::u16string name = kPrinter;
        DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};
        w32test::PushUserScript([](HWND sheet) {
            uitest::Pick(GetDlgItem(w32test::SheetPage(sheet, 0), 808), u"#20873"); // no fax unit
            w32test::PressSheetButton(sheet, PSBTN_OK);
        });
        DWORD result = 0;
        CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
        ASSERT_EQ(reinterpret_cast<const DRV_DEVMODE*>(StoredDevmode().data())->lpFAXUnit, 1);
    }
};

std::vector<std::string> FaxedTo(const w32test::PrintJob& printed);

// One fax destination line as the page's defaults make it (ECM on, overseas
// off, V.34 on).
std::string NumberLine(const std::string& number) {
    return "@PJL SET PCFAXNUM = \"" + number + ",1,0,1\"";
}

TEST_F(FaxRoad, OkKeepsAFaxWithDestinationsAFax) {
    struct Case {
        const char* what;
        std::function<void(HWND page)> acts;
        std::vector<int> press;
        std::vector<std::string> numbers; // the job's destinations
        std::u16string question;          // the fax confirmation at the first page
    };
    const Case cases[] = {
        {"one typed destination, OK once",
         [](HWND page) { AddDestination(page, u"0311112222"); },
         {PSBTN_OK},
         {"0311112222"},
         u"#32006[0311112222|#32005]"},
        {"three typed destinations, Apply, then OK",
         [](HWND page) {
             for (const char16_t* number : {u"0311112222", u"0322223333", u"0333334444"})
                 AddDestination(page, number);
         },
         {PSBTN_APPLYNOW, PSBTN_OK},
         {"0311112222", "0322223333", "0333334444"},
         u"#32007[0311112222|3|#32005]"},
        {"two typed, the first deleted again",
         [](HWND page) {
             AddDestination(page, u"0311112222");
             AddDestination(page, u"0322223333");
             DeleteDestination(page, 0);
         },
         {PSBTN_OK},
         {"0322223333"},
         u"#32006[0322223333|#32005]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w32test::ClearMessageBoxes();
        alignas(8) const DRV_DEVMODE dm = ChooseFax(c.acts, c.press);
        EXPECT_EQ(dm.lpOutput, 1) << "the sheet hands back a fax";
        EXPECT_NE(DWORD{dm.PhoneListId}, 0u); // a copy: the field of the packed record is not aligned
        // Switching to fax tells what a fax cannot carry; nothing else is
        // told in the sheet.
        EXPECT_EQ(uitest::BoxTexts(), std::vector<std::u16string>{u"#31620#31627#31628#31629"});

        w32test::ClearMessageBoxes();
        const w32test::PrintJob printed = Print(&dm);
        EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), std::vector<std::u16string>{c.question + u"/#32003"});
        const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
        ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        const jobreader::Job& job = file.jobs[0];
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXMODE"),
                  std::vector<std::string>{"@PJL SET PCFAXMODE = ON"});
        std::vector<std::string> lines;
        for (const std::string& number : c.numbers)
            lines.push_back(NumberLine(number));
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXNUM"), lines);
        EXPECT_EQ(job.pages.size(), 2u);
    }
}

// The notice of a fax without destinations comes when the list is truly
// empty at OK: the output becomes print, and the job prints on paper.
TEST_F(FaxRoad, AFaxWhoseLastDestinationWasDeletedTurnsToPrintWithTheNotice) {
    alignas(8) const DRV_DEVMODE dm = ChooseFax(
        [](HWND page) {
            AddDestination(page, u"0311112222");
            DeleteDestination(page, 0);
        },
        {PSBTN_OK});
    EXPECT_EQ(uitest::BoxTextsWithCaptions(),
              (std::vector<std::u16string>{u"#31620#31627#31628#31629/#31631", u"#22300/#22302"}));
    EXPECT_EQ(dm.lpOutput, 2);

    w32test::ClearMessageBoxes();
    const w32test::PrintJob printed = Print(&dm);
    EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
    EXPECT_TRUE(w32test::MessageBoxes().empty());
    const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
    ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
    EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXMODE"),
              std::vector<std::string>{"@PJL SET PCFAXMODE = OFF"});
    EXPECT_TRUE(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM").empty());
    EXPECT_EQ(file.jobs[0].pages.size(), 2u);
}

// The destinations live in the phone-list file from OK to printing: when
// the temporary folder takes no file at OK, the sheet says so, naming the
// folder, and stays open with the fax as the person made it; once the folder
// takes files again, OK hands back the fax with its list, and it is faxed.
TEST_F(FaxRoad, DestinationsTheFolderCannotKeepAreToldAtOk) {
    const std::string folder = w32test::HostPath(kTempFolder);
    alignas(8) const DRV_DEVMODE dm = ChooseFax(
        [&](HWND page) {
            AddDestination(page, u"0311112222");
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
            w32test::PressSheetButton(GetParent(page), PSBTN_OK);
            chmod(folder.c_str(), 0755);
        },
        {PSBTN_OK});
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(uitest::BoxTextsWithCaptions(),
              (std::vector<std::u16string>{u"#31620#31627#31628#31629/#31631",
                                           u"#22308[" + std::u16string(kTempFolder) + u"]/#22302"}));
    ASSERT_FALSE(w32test::MessageBoxes().empty());
    EXPECT_EQ(w32test::MessageBoxes().back().type & MB_ICONMASK, unsigned(MB_ICONWARNING));
    EXPECT_EQ(dm.lpOutput, 1);
    EXPECT_NE(DWORD{dm.PhoneListId}, 0u);

    w32test::ClearMessageBoxes();
    const w32test::PrintJob printed = Print(&dm);
    EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
    EXPECT_EQ(FaxedTo(printed), std::vector<std::string>{NumberLine("0311112222")});
}

// A fax kept as the printer's default (the printing preferences stored for
// everyone at level 8, or for the user at level 9) and an application's own
// fax DEVMODE fax every document printed with them to their destinations:
// the phone list is the printer's, or the application's, not one job's. A
// list that is really gone (the temporary folder cleaned) is told at the
// next document, which then goes nowhere.
TEST_F(FaxRoad, AFaxKeptAsADefaultOrByAnApplicationFaxesEveryDocument) {
    constexpr DWORD kPrintingPreferences =
        0x4E; // DM_USER_DEFAULT | DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER
    const std::vector<std::string> lines = {NumberLine("0311112222"), NumberLine("0322223333")};
    const std::u16string question = u"#32007[0311112222|2|#32005]/#32003";
    for (const DWORD level : {8u, 9u, 0u}) {
        SCOPED_TRACE(level == 0 ? "the application's DEVMODE" : level == 8 ? "level 8" : "level 9");
        w32test::ClearMessageBoxes();
        alignas(8) const DRV_DEVMODE dm = ChooseFax(
            [](HWND page) {
                AddDestination(page, u"0311112222");
                AddDestination(page, u"0322223333");
            },
            {PSBTN_OK}, level != 0 ? kPrintingPreferences : DM_IN_PROMPT | DM_OUT_BUFFER);
        ASSERT_EQ(dm.lpOutput, 1);
        const DWORD list = dm.PhoneListId;
        ASSERT_NE(list, 0u);
        PRINTER_INFO_8W info{const_cast<DEVMODEW*>(&dm.dmPublic)};
        if (level != 0) {
            ASSERT_TRUE(SetPrinterW(printer_, level, reinterpret_cast<LPBYTE>(&info), 0));
        }

        for (int document = 0; document < 3; ++document) {
            SCOPED_TRACE("document " + std::to_string(document + 1));
            w32test::ClearMessageBoxes();
            const w32test::PrintJob printed = Print(level != 0 ? nullptr : &dm);
            EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
            EXPECT_EQ(uitest::BoxTextsWithCaptions(), std::vector<std::u16string>{question});
            const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
            ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
            EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM"), lines);
            EXPECT_EQ(file.jobs[0].pages.size(), 2u);
        }

        // The list really gone: told, and the document goes nowhere.
        ASSERT_TRUE(DeleteFileW(uitest::PhoneListPath(list).c_str()));
        w32test::ClearMessageBoxes();
        const w32test::PrintJob printed = Print(level != 0 ? nullptr : &dm, false);
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), std::vector<std::u16string>{u"#32002/#32003"});
        EXPECT_EQ(printed.state, w32test::PrintJob::State::Aborted);

        // The default back to print for the next case.
        if (level != 0) {
            alignas(8) DRV_DEVMODE print = dm;
            print.lpOutput = 2;
            print.PhoneListId = 0;
            info.pDevMode = &print.dmPublic;
            ASSERT_TRUE(SetPrinterW(printer_, level, reinterpret_cast<LPBYTE>(&info), 0));
        }
    }

    // The printer removed takes its lists with it: the stored default's and
    // those its sheets wrote.
    alignas(8) const DRV_DEVMODE kept =
        ChooseFax([](HWND page) { AddDestination(page, u"0311112222"); }, {PSBTN_OK}, kPrintingPreferences);
    PRINTER_INFO_8W info{const_cast<DEVMODEW*>(&kept.dmPublic)};
    ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&info), 0));
    ChooseFax([](HWND page) { AddDestination(page, u"0322223333"); }, {PSBTN_OK});
    ASSERT_EQ(uitest::TempFiles(u"vpb").size(), 2u);
    EXPECT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_DELETE), TRUE);
    EXPECT_EQ(uitest::TempFiles(u"vpb"), std::vector<std::u16string>{});
}

// The new list is written beside the old one and takes its place only when
// whole: at OK with the temporary folder taking no new file, or with a full
// disk at any file write of the OK, the DEVMODE names a whole list, either
// the old one, with the warning, or the new one, without it; and the job
// faxes to the destinations that list holds.
TEST_F(FaxRoad, AListThatCannotBeWrittenAtOkKeepsTheOldOneAndSaysSo) {
    const std::string folder = w32test::HostPath(kTempFolder);
    alignas(8) const DRV_DEVMODE first =
        ChooseFax([](HWND page) { AddDestination(page, u"0311112222"); }, {PSBTN_OK});
    const DWORD oldList = first.PhoneListId;
    ASSERT_NE(oldList, 0u);
    const std::string oldBytes = machine::ReadMachineFile(uitest::PhoneListPath(oldList));
    const std::u16string warning = u"#22308[" + std::u16string(kTempFolder) + u"]/#22302";

    // The sheet on the application's DEVMODE: a second destination, then OK,
    // with the fault `n` (0: the folder takes no file; n > 0: the n-th file
    // write fails; none for n < 0).
    auto addSecond = [&](int n) {
        w32test::ClearMessageBoxes();
        w32test::ResetOperationCounts();
        alignas(8) const DRV_DEVMODE dm = ChooseFax(
            [&](HWND page) {
                AddDestination(page, u"0322223333");
                if (n == 0) {
                    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
                }
                if (n > 0) w32test::FailNth(w32test::Fault::FileWrite, n);
            },
            {PSBTN_OK}, DM_IN_PROMPT | DM_OUT_BUFFER, &first);
        chmod(folder.c_str(), 0755);
        w32test::FailNth(w32test::Fault::FileWrite, 0);
        return dm;
    };
    // The writes one OK makes.
    addSecond(-1);
    const int writes = w32test::CountedOperations(w32test::Fault::FileWrite);
    ASSERT_GT(writes, 0);
    machine::PutMachineFile(uitest::PhoneListPath(oldList), oldBytes);

    for (int n = 0; n <= writes; ++n) {
        SCOPED_TRACE(n == 0 ? std::string("the folder takes no file") : "file write " + std::to_string(n));
        alignas(8) const DRV_DEVMODE dm = addSecond(n);
        const std::vector<std::u16string> told = uitest::BoxTextsWithCaptions();
        const bool kept = DWORD{dm.PhoneListId} == oldList &&
                          machine::ReadMachineFile(uitest::PhoneListPath(oldList)) == oldBytes;
        if (n == 0) {
            EXPECT_TRUE(kept);
        }
        // Every page's result writes the list: a later one may write what an
        // earlier one could not. A list not written is told, once.
        const auto warnings = std::count(told.begin(), told.end(), warning);
        EXPECT_LE(warnings, 1);
        if (kept) {
            EXPECT_EQ(warnings, 1);
        }
        EXPECT_EQ(SHORT{dm.wRecipientCount}, kept ? 1 : 2);

        w32test::ClearMessageBoxes();
        const w32test::PrintJob printed = Print(&dm);
        EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
        const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
        ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        std::vector<std::string> lines = {NumberLine("0311112222")};
        if (!kept) lines.push_back(NumberLine("0322223333"));
        EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM"), lines);
        machine::PutMachineFile(uitest::PhoneListPath(oldList), oldBytes);
    }
}

// The fax numbers a job was sent to, in order.
std::vector<std::string> FaxedTo(const w32test::PrintJob& printed) {
    std::vector<std::string> lines;
    for (const jobreader::Job& job : jobreader::ReadJob(printed.bytes).jobs)
        for (const std::string& line : PjlLinesStarting(job, "@PJL SET PCFAXNUM"))
            lines.push_back(line);
    return lines;
}

std::string Bytes(const DRV_DEVMODE& dm) {
    return std::string(reinterpret_cast<const char*>(&dm), sizeof dm);
}

// OK on an application's fax that the person gave another watermark and a
// second destination, with one registry write of the OK failing (a seeded
// sample across the OK's writes): the sheet says so and stays open, and the
// person gives up with Cancel. The DEVMODE the application then holds (the
// sheet's when it answers IDOK, its own otherwise) is the old one or the
// new one, every byte of it, and printing it faxes to that one's
// destinations.
TEST_F(FaxRoad, AFailedOkHandsBackTheOldFaxOrTheNewWholeWithItsDestinations) {
    alignas(8) const DRV_DEVMODE old =
        ChooseFax([](HWND page) { AddDestination(page, u"0311112222"); }, {PSBTN_OK});
    const DWORD list = old.PhoneListId;
    ASSERT_NE(list, 0u);
    const std::string oldList = machine::ReadMachineFile(uitest::PhoneListPath(list));
    const w32test::RegistryCopy key(HKEY_CURRENT_USER, printerkey::PrinterKeyPath(kPrinter));

    // The sheet on the application's DEVMODE with the OK's n-th registry
    // write failing (none for 0): what the application holds afterwards,
    // and the OK's registry writes.
    int writes = 0;
    auto ok = [&](int n) {
        w32test::ClearMessageBoxes();
        w32test::PushUserScript([&](HWND sheet) {
            w32test::SelectSheetPage(sheet, kWatermarkPage);
            HWND watermark = w32test::SheetPage(sheet, kWatermarkPage);
            w32test::ClickItem(watermark, 501); // printed with a watermark
            const int watermarks = int(SendDlgItemMessageW(watermark, 502, CB_GETCOUNT, 0, 0));
            ASSERT_GE(watermarks, 2);
            w32test::SelectItem(GetDlgItem(watermark, 502), watermarks - 1);
            w32test::SelectSheetPage(sheet, kFaxPage);
            AddDestination(w32test::SheetPage(sheet, kFaxPage), u"0322223333");
            const size_t told = w32test::MessageBoxes().size();
            w32test::ResetOperationCounts();
            if (n > 0) w32test::FailNth(w32test::Fault::RegistryWrite, n);
            w32test::PressSheetButton(sheet, PSBTN_OK);
            w32test::FailNth(w32test::Fault::RegistryWrite, 0);
            writes = w32test::CountedOperations(w32test::Fault::RegistryWrite);
            for (size_t i = told; i < w32test::MessageBoxes().size(); ++i)
                if (w32test::MessageBoxes()[i].text == u"#25701") {
                    w32test::PressSheetButton(sheet, PSBTN_CANCEL);
                    break;
                }
        });
        alignas(8) DRV_DEVMODE out{};
        const LONG result = DocumentPropertiesW(nullptr, printer_, kPrinter, &out.dmPublic,
                                                const_cast<DEVMODEW*>(&old.dmPublic),
                                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        return result == IDOK ? out : old;
    };
    alignas(8) const DRV_DEVMODE fresh = ok(0);
    const int okWrites = writes;
    ASSERT_GT(okWrites, 0);
    ASSERT_NE(fresh.bWatermarkIndex, old.bWatermarkIndex);
    ASSERT_EQ(SHORT{fresh.wRecipientCount}, 2);
    const std::vector<std::string> oldLines = {NumberLine("0311112222")};
    const std::vector<std::string> newLines = {NumberLine("0311112222"), NumberLine("0322223333")};

    // One write from each of twelve equal stretches of the OK's writes.
    std::mt19937 random(20261214);
    constexpr int kSamples = 12;
    int olds = 0, news = 0, taken = 0;
    for (int i = 0; i < kSamples; ++i) {
        const int first = 1 + okWrites * i / kSamples, last = okWrites * (i + 1) / kSamples;
        if (last < first) continue;
        ++taken;
        const int n = first + int(random() % unsigned(last - first + 1));
        SCOPED_TRACE("registry write " + std::to_string(n) + " of " + std::to_string(okWrites));
        key.PutBack();
        machine::PutMachineFile(uitest::PhoneListPath(list), oldList);
        alignas(8) const DRV_DEVMODE held = ok(n);
        const bool isOld = Bytes(held) == Bytes(old), isNew = Bytes(held) == Bytes(fresh);
        EXPECT_TRUE(isOld || isNew) << "neither the old DEVMODE nor the new: "
                                    << sweep::FirstDifference(Bytes(fresh), Bytes(held)) << " (recipients "
                                    << SHORT{held.wRecipientCount} << ", list " << DWORD{held.PhoneListId}
                                    << ", watermark " << int(held.bWatermarkIndex) << ")";
        olds += isOld;
        news += isNew;
        w32test::ClearMessageBoxes();
        const w32test::PrintJob printed = Print(&held);
        EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
        EXPECT_EQ(FaxedTo(printed), isNew ? newLines : oldLines);
    }
    // The OK saves once, after every page committed: a failed write of that
    // save is told and leaves the old one (a write whose failure the save
    // survives, the new one).
    EXPECT_GT(olds, 0);
    EXPECT_EQ(olds + news, taken);
}

// OK on an application's fax given a third destination, with one
// allocation of the OK failing, each in turn; once on its own and once after
// an Apply that deleted a destination and added another. A sheet that
// cannot keep the result says what failed (memory, not the temporary
// folder) and stays open, and the person gives up with Cancel. The
// application then holds the old DEVMODE (its own, or the Apply's) or the
// new one, every byte of it; the list it names exists, and printing it
// faxes to that DEVMODE's destinations.
TEST_F(FaxRoad, AnAllocationFailingAtOkHandsBackTheOldFaxOrTheNewWhole) {
    alignas(8) const DRV_DEVMODE own = ChooseFax(
        [](HWND page) {
            AddDestination(page, u"0311112222");
            AddDestination(page, u"0322223333");
        },
        {PSBTN_OK});
    ASSERT_NE(DWORD{own.PhoneListId}, 0u);
    const std::u16string folderNotice = u"#22308[" + std::u16string(kTempFolder) + u"]/#22302";

    // The sheet on the application's DEVMODE: an Apply first (`apply`), the
    // third destination, then OK with its n-th allocation failing (none for
    // 0), and Cancel when the sheet says memory ran out; `cancel` presses
    // Cancel in place of OK. What the application holds afterwards.
    int allocations = 0;
    bool told = false, toldMemory = false;
    auto run = [&](bool apply, int n, bool cancel = false) {
        w32test::ClearMessageBoxes();
        told = toldMemory = false;
        w32test::PushUserScript([&](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND page = w32test::SheetPage(sheet, kFaxPage);
            if (apply) {
                DeleteDestination(page, 1);
                AddDestination(page, u"0355556666");
                w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
            }
            if (cancel) {
                w32test::PressSheetButton(sheet, PSBTN_CANCEL);
                return;
            }
            AddDestination(page, u"0344445555");
            const size_t before = w32test::MessageBoxes().size();
            w32test::ResetOperationCounts();
            if (n > 0) w32test::FailNth(w32test::Fault::Alloc, n);
            w32test::PressSheetButton(sheet, PSBTN_OK);
            w32test::FailNth(w32test::Fault::Alloc, 0);
            allocations = w32test::CountedOperations(w32test::Fault::Alloc);
            told = w32test::MessageBoxes().size() > before;
            for (size_t i = before; i < w32test::MessageBoxes().size(); ++i) {
                EXPECT_NE(uitest::BoxTextsWithCaptions()[i], folderNotice) << "the folder was fine";
                if (w32test::MessageBoxes()[i].text == u"#25702") toldMemory = true;
            }
            if (told) w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
        alignas(8) DRV_DEVMODE out{};
        const LONG result = DocumentPropertiesW(nullptr, printer_, kPrinter, &out.dmPublic,
                                                const_cast<DEVMODEW*>(&own.dmPublic),
                                                DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
        return result == IDOK ? out : own;
    };
    const std::string ownList = machine::ReadMachineFile(uitest::PhoneListPath(own.PhoneListId));
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply ? "after an Apply" : "without an Apply");
        machine::PutMachineFile(uitest::PhoneListPath(own.PhoneListId), ownList);
        alignas(8) const DRV_DEVMODE old = apply ? run(true, 0, true) : own;
        const std::vector<std::string> oldLines = FaxedTo(Print(&old));
        machine::PutMachineFile(uitest::PhoneListPath(own.PhoneListId), ownList);
        alignas(8) const DRV_DEVMODE fresh = run(apply, 0);
        const int okAllocations = allocations;
        ASSERT_GT(okAllocations, 0);
        ASSERT_FALSE(told);
        const std::vector<std::string> newLines = FaxedTo(Print(&fresh));
        ASSERT_EQ(newLines.size(), 3u);
        ASSERT_NE(oldLines, newLines);

        int olds = 0, memory = 0;
        for (int n = 1; n <= okAllocations; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(okAllocations));
            machine::PutMachineFile(uitest::PhoneListPath(own.PhoneListId), ownList);
            alignas(8) const DRV_DEVMODE held = run(apply, n);
            // A new list may take a number of its own (a stored default
            // that cannot be read may name the old one).
            alignas(8) DRV_DEVMODE sameList = held;
            sameList.PhoneListId = fresh.PhoneListId;
            const bool isOld = Bytes(held) == Bytes(old), isNew = Bytes(sameList) == Bytes(fresh);
            EXPECT_TRUE(isOld || isNew) << "neither the old DEVMODE nor the new: "
                                        << sweep::FirstDifference(Bytes(fresh), Bytes(held));
            if (isOld) {
                EXPECT_TRUE(told) << "the old DEVMODE came back without a word";
            }
            olds += isOld;
            memory += toldMemory;
            if (held.PhoneListId != 0) {
                EXPECT_NE(machine::ReadMachineFile(uitest::PhoneListPath(held.PhoneListId)), "")
                    << "the list the DEVMODE names is gone";
            }
            w32test::ClearMessageBoxes();
            const w32test::PrintJob printed = Print(&held);
            EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
            EXPECT_EQ(FaxedTo(printed), isNew ? newLines : oldLines);
        }
        EXPECT_GT(olds, 0);
        EXPECT_GT(memory, 0) << "no allocation failing was told as memory";
    }
}

// A fax made on one printer's sheet and kept as another printer's default
// (the user's at level 9, the printer's at level 8): the list belongs to
// the printer whose default names it. The first printer's ring moving on by
// twelve sheets and that printer's removal leave it: the other printer's
// documents still fax to it.
TEST_F(FaxRoad, AStoredDefaultKeepsAListMadeOnAnotherPrinter) {
    constexpr char16_t kOther[] = u"QR-586 Other";
    ASSERT_TRUE(w32test::InstallQr586Printer(kOther));
    ASSERT_EQ(w32test::SendPrinterEvent(kOther, PRINTER_EVENT_INITIALIZE), TRUE);
    HANDLE other = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kOther, &other, &all));
    EditStored(other, [](DRV_DEVMODE& dm) { dm.lpFAXUnit = 2; }); // it sends faxes too
    for (const DWORD level : {9u, 8u}) {
        SCOPED_TRACE(level);
        alignas(8) const DRV_DEVMODE dm =
            ChooseFax([](HWND page) { AddDestination(page, u"0311112222"); }, {PSBTN_OK});
        ASSERT_NE(DWORD{dm.PhoneListId}, 0u);
        PRINTER_INFO_8W info{const_cast<DEVMODEW*>(&dm.dmPublic)};
        ASSERT_TRUE(SetPrinterW(other, level, reinterpret_cast<LPBYTE>(&info), 0));

        // Twelve more sheets on the first printer, each with a list of its own.
        std::vector<DWORD> later;
        for (int i = 0; i < 12; ++i)
            later.push_back(DWORD{
                ChooseFax([i](HWND page) { AddDestination(page, u"04" + Digits(10000000 + i)); }, {PSBTN_OK})
                    .PhoneListId});
        EXPECT_EQ(GetFileAttributesW(uitest::PhoneListPath(later[0]).c_str()), INVALID_FILE_ATTRIBUTES)
            << "the ring moves on";
        for (const bool removed : {false, true}) {
            SCOPED_TRACE(removed ? "the first printer removed" : "the ring moved on");
            if (removed) {
                EXPECT_EQ(w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_DELETE), TRUE);
                EXPECT_EQ(uitest::TempFiles(u"vpb").size(), 1u) << "the first printer's lists went";
            }
            for (int document = 0; document < 2; ++document) {
                w32test::ClearMessageBoxes();
                const w32test::PrintJob printed = Print(nullptr, true, kOther);
                EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
                EXPECT_EQ(uitest::BoxTextsWithCaptions(),
                          std::vector<std::u16string>{u"#32006[0311112222|#32005]/#32003"});
                EXPECT_EQ(FaxedTo(printed), std::vector<std::string>{NumberLine("0311112222")});
            }
        }

        // The default back to print (the user's gone) for the next case.
        alignas(8) DRV_DEVMODE print = dm;
        print.lpOutput = 2;
        print.PhoneListId = 0;
        info.pDevMode = level == 9 ? nullptr : &print.dmPublic;
        ASSERT_TRUE(SetPrinterW(other, level, reinterpret_cast<LPBYTE>(&info), 0));
        DeleteFileW(uitest::PhoneListPath(dm.PhoneListId).c_str());
    }
    ClosePrinter(other);
}

// An application keeps the fax DEVMODE the sheet gave it while the printer
// had its fax unit; the administrator then removes the unit. The document
// sheet opened on that DEVMODE makes it print, saying so once as it opens;
// the application printing the DEVMODE itself gets the same print job, told
// once at its first page, and no file of the fax stays behind.
TEST_F(FaxRoad, AFaxKeptFromBeforeTheFaxUnitWentPrintsOnPaperAndSaysSoOnce) {
    alignas(8) DRV_DEVMODE dm = ChooseFax(
        [](HWND page) {
            AddDestination(page, u"0311112222");
            w32test::ClickItem(page, 909); // with the cover sheet, made through fax files
        },
        {PSBTN_OK});
    ASSERT_EQ(dm.lpOutput, 1);
    ASSERT_EQ(dm.CoverSheet, 1);
    RemoveFaxUnit();

    w32test::ClearMessageBoxes();
    alignas(8) DRV_DEVMODE repaired = dm;
    w32test::PushUserScript([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_OK); });
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, kPrinter, &repaired.dmPublic, &dm.dmPublic,
                                  DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    EXPECT_EQ(uitest::BoxTextsWithCaptions(),
              std::vector<std::u16string>{u"#22309[" + std::u16string(kPrinter) + u"]/#31635"});
    EXPECT_EQ(repaired.lpOutput, 2);

    // What each job asks of the printer (its settings lines) and its pages'
    // commands: the DEVMODE the application kept prints as the sheet makes it.
    std::vector<std::vector<std::string>> asks;
    for (const DRV_DEVMODE* asked : {&dm, &dm, &repaired}) {
        SCOPED_TRACE(asked == &dm ? "the application's DEVMODE" : "the DEVMODE the sheet made");
        w32test::ClearMessageBoxes();
        const w32test::PrintJob job = Print(asked);
        EXPECT_EQ(job.state, w32test::PrintJob::State::Printed);
        const std::vector<std::u16string> told =
            asked == &dm ? std::vector<std::u16string>{u"#32031[" + std::u16string(kPrinter) + u"]/#32003"}
                         : std::vector<std::u16string>{};
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), told) << "once a job, at its first page";
        const jobreader::JobFile file = jobreader::ReadJob(job.bytes);
        ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXMODE"),
                  std::vector<std::string>{"@PJL SET PCFAXMODE = OFF"});
        EXPECT_TRUE(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM").empty());
        EXPECT_EQ(file.jobs[0].pages.size(), 2u);
        asks.push_back(PjlLinesStarting(file.jobs[0], "@PJL SET "));
        for (const jobreader::Page& page : file.jobs[0].pages)
            for (const std::string& text : jobreader::CommandTexts(page))
                asks.back().push_back(text);
        // No file of the fax job stays: no batch or common file, and no
        // record of one. The phone list stays with the application's DEVMODE,
        // which may print again.
        for (const char16_t* prefix : {u"vfc", u"vfj"})
            EXPECT_EQ(uitest::TempFiles(prefix), std::vector<std::u16string>{});
        EXPECT_EQ(uitest::TempFiles(u"vpb").size(), 1u);
        EXPECT_NE(GetFileAttributesW(uitest::PhoneListPath(dm.PhoneListId).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(ReadCoverTempCount(kPrinter, 0), 0u);
    }
    EXPECT_EQ(asks[0], asks[2]);
}

// Deleting, sorting and adding on the Fax page keep every destination the
// list shows: after each sequence the list and its count, the recipients of
// the DEVMODE the sheet hands back, the confirmation at the first page and
// the numbers the job faxes are the same destinations in the same order.
TEST_F(FaxRoad, DeletesAndSortsKeepEveryDestinationTheListShows) {
    const Typed kTyped[] = {
        {u"Baba", u"03-4444-0004", true, false, true},
        {u"Chiba", u"03-1111-0001", true, true, true},
        {u"Aoki", u"03-5555-0005", false, false, false},
        {u"Doi", u"03-2222-0002", false, true, false},
    };
    // The steps after the first three are typed: a row to delete (0 to 9), a
    // column header to click (kSort + column) or the fourth destination to
    // add (kAddDoi). The list on each line is what stays, by name.
    constexpr int kSort = 10, kAddDoi = 20;
    struct Case {
        std::vector<int> steps;
        std::vector<std::u16string> left;
    };
    const Case cases[] = {
        // The first row deleted, then each column sorted.
        {{0, kSort + 0}, {u"Aoki", u"Chiba"}},
        {{0, kSort + 1}, {u"Chiba", u"Aoki"}},
        {{0, kSort + 2}, {u"Chiba", u"Aoki"}},
        {{0, kSort + 3}, {u"Chiba", u"Aoki"}},
        {{0, kSort + 4}, {u"Chiba", u"Aoki"}},
        {{0, kSort + 5}, {u"Chiba", u"Aoki"}},
        {{0, kSort + 6}, {u"Chiba", u"Aoki"}},
        // The middle row.
        {{1, kSort + 0}, {u"Aoki", u"Baba"}},
        {{1, kSort + 1}, {u"Baba", u"Aoki"}},
        {{1, kSort + 2}, {u"Baba", u"Aoki"}},
        {{1, kSort + 3}, {u"Baba", u"Aoki"}},
        {{1, kSort + 4}, {u"Baba", u"Aoki"}},
        {{1, kSort + 5}, {u"Baba", u"Aoki"}},
        {{1, kSort + 6}, {u"Baba", u"Aoki"}},
        // The last row.
        {{2, kSort + 0}, {u"Baba", u"Chiba"}},
        {{2, kSort + 1}, {u"Chiba", u"Baba"}},
        {{2, kSort + 2}, {u"Baba", u"Chiba"}},
        {{2, kSort + 3}, {u"Baba", u"Chiba"}},
        {{2, kSort + 4}, {u"Baba", u"Chiba"}},
        {{2, kSort + 5}, {u"Chiba", u"Baba"}},
        {{2, kSort + 6}, {u"Baba", u"Chiba"}},
        // Two rounds, with an add between them.
        {{0, kSort + 1, kAddDoi, 1, kSort + 1}, {u"Doi", u"Chiba"}},
        {{1, kSort + 0, 0, kSort + 0}, {u"Baba"}},
        {{2, kSort + 1, 0, kSort + 4, kAddDoi, kSort + 4}, {u"Baba", u"Doi"}},
        {{0, kSort + 0, 0, kSort + 2, 0}, {}},
        // Deletes after sorts.
        {{kSort + 0, 1}, {u"Aoki", u"Chiba"}},
        {{kSort + 0, kSort + 0, 0}, {u"Baba", u"Aoki"}},
        {{kSort + 5, 2}, {u"Chiba", u"Baba"}},
        {{kSort + 1, 0, kSort + 1}, {u"Aoki", u"Baba"}},
    };
    auto typed = [&](const std::u16string& name) -> const Typed& {
        for (const Typed& d : kTyped)
            if (name == d.name) return d;
        return kTyped[0];
    };
    auto add = [](HWND page, const Typed& d) {
        SetChecks(page, d);
        w32test::TypeText(GetDlgItem(page, 914), d.name);
        AddDestination(page, d.number);
    };
    for (const Case& c : cases) {
        std::string what = "steps";
        for (int step : c.steps)
            what += " " + std::to_string(step);
        SCOPED_TRACE(what);
        std::vector<std::u16string> numbers;
        for (const std::u16string& name : c.left)
            numbers.push_back(typed(name).number);
        w32test::ClearMessageBoxes();
        alignas(8) const DRV_DEVMODE dm = ChooseFax(
            [&](HWND page) {
                for (int i = 0; i < 3; ++i)
                    add(page, kTyped[i]);
                for (int step : c.steps) {
                    if (step == kAddDoi)
                        add(page, kTyped[3]);
                    else if (step >= kSort)
                        w32test::ClickListColumn(GetDlgItem(page, 923), step - kSort);
                    else
                        DeleteDestination(page, step);
                }
                EXPECT_EQ(ListColumn(page, 0), c.left);
                EXPECT_EQ(ListColumn(page, 1), numbers);
                EXPECT_EQ(uitest::Text(page, 927), Digits(c.left.size()) + u"/100");
            },
            {PSBTN_OK});

        // What OK handed back: the recipients in the phone list of the DEVMODE.
        std::vector<std::string> lines;
        for (const std::u16string& name : c.left) {
            const Typed& d = typed(name);
            lines.push_back("@PJL SET PCFAXNUM = \"" + Narrow(d.number) + "," + (d.ecm ? "1" : "0") + "," +
                            (d.overseas ? "1" : "0") + "," + (d.v34 ? "1" : "0") + "\"");
        }
        if (c.left.empty()) {
            EXPECT_EQ(uitest::BoxTexts(),
                      (std::vector<std::u16string>{u"#31620#31627#31628#31629", u"#22300"}));
            EXPECT_EQ(dm.lpOutput, 2) << "a fax needs a destination";
        } else {
            EXPECT_EQ(uitest::BoxTexts(), std::vector<std::u16string>{u"#31620#31627#31628#31629"});
            EXPECT_EQ(dm.lpOutput, 1);
            // A copy: the packed field is not aligned.
            EXPECT_EQ(SHORT{dm.wRecipientCount}, SHORT(c.left.size()));
            const std::string file = machine::ReadMachineFile(uitest::PhoneListPath(dm.PhoneListId));
            ASSERT_EQ(file.size(), sizeof(PHONEBOOK_BLOCK));
            PHONEBOOK_BLOCK block;
            std::memcpy(&block, file.data(), sizeof block);
            ASSERT_EQ(block.count, LONG(c.left.size()));
            for (size_t i = 0; i < c.left.size(); ++i) {
                const Typed& d = typed(c.left[i]);
                EXPECT_EQ(block.entries[i].name, Narrow(d.name));
                EXPECT_EQ(block.entries[i].faxNumber, Narrow(d.number));
            }
        }

        // What the job faxes, and the confirmation that names its first number
        // and the count.
        w32test::ClearMessageBoxes();
        const w32test::PrintJob printed = Print(&dm);
        EXPECT_EQ(printed.state, w32test::PrintJob::State::Printed);
        const std::vector<std::u16string> confirmation =
            c.left.empty()       ? std::vector<std::u16string>{}
            : c.left.size() == 1 ? std::vector<std::u16string>{u"#32006[" + numbers[0] + u"|#32005]/#32003"}
                                 : std::vector<std::u16string>{u"#32007[" + numbers[0] + u"|" +
                                                               Digits(c.left.size()) + u"|#32005]/#32003"};
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), confirmation);
        const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
        ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
        EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM"), lines);
        EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXMODE"),
                  std::vector<std::string>{c.left.empty() ? "@PJL SET PCFAXMODE = OFF"
                                                          : "@PJL SET PCFAXMODE = ON"});
        EXPECT_EQ(file.jobs[0].pages.size(), 2u);
    }
}

} // namespace
