// The fault matrix: one table of the roads a person or an application takes
// (the sheets and each page's own change, the entry points, prints of each
// kind in each page language, the settings library's dialogs and
// operations, the phone book's edits, the Fax page), one table of the
// faults the machine gives (tests/support/fault_matrix.h), and one checker,
// on one kept machine that holds everything a person keeps: a watermark
// list, a font table, a settings library of two sets, the fax unit with
// kept phone lists and their ring, phone books with groups, secure print on
// the hard disk and a form. The machine is made once for the program and
// put back before each run of a road. A kill row runs the road in a forked
// child killed at one write; the next program's start must find the old
// machine or the new.
//
// The suite runs every point of the fast roads and a few points spread over
// each long one; QR_SWEEP=all (make sweep) runs every point of every road.
#include "phonebook/support/phonebook_fixture.h"
#include "ui/support/keeping_jobs.h"
#include "ui/support/library_entries.h"
#include "ui/support/library_roads.h"
#include "ui/support/phone_list_file.h"
#include "ui/support/ui_fixture.h"

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "settings/res_library.h"
#include "settings/support/registry_readback.h"
#include "settings/ui_context.h"
#include "settings/ui_context_lifecycle.h"
#include "settings/ui_settings_text.h"
#include "support/fault_matrix.h"
#include "support/machine_file.h"
#include "support/printer_key.h"
#include "support/unused_script.h"
#include "tools/jobreader/jobreader.h"
#include "ui/library/settings_library.h"
#include "ui/library/settings_menu.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/keyboard.h>
#include <w32/testing/msgbox.h>
#include <w32/testing/spooler.h>
#include <w32/testing/user.h>

#include "support/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using faultmatrix::FaultKind;
using faultmatrix::Outcome;
using uitest::kPrinter;

constexpr int kFaxPage = 6;
constexpr DWORD kPrintingPreferences = 0x4E; // DM_USER_DEFAULT | DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER
const std::u16string kBook = u"C:\\Books\\Book.csv";
// The book a person saves as, and another kept book a person opens.
constexpr char16_t kSavedAs[] = u"C:\\Books\\Other.csv";
constexpr char16_t kOtherBook[] = u"C:\\Books\\Second.csv";
constexpr char16_t kKeptForm[] = u"C:\\forms\\kept.ovl";
constexpr char16_t kMadeForm[] = u"C:\\forms\\made.ovl";
const std::u16string& kSetFolder = uitest::kLibraryFolder;
// A set's file outside the library, which the Organise dialog registers.
constexpr char16_t kSpareSet[] = u"C:\\Other\\Spare.vsf";

// ---------------------------------------------------------------------------
// The machine a person keeps, made once for the program.

struct Machine {
    std::string root; // the kept machine's folder
    HANDLE printer = nullptr;
    HMODULE library = nullptr; // the interface library, as an application loads it
    HMODULE book = nullptr;    // the phone book
    void(WINAPI* bookProc)(PHONEBOOK_BLOCK*) = nullptr;
    alignas(8) DRV_DEVMODE defaults{};       // the printer's defaults as an application has them
    alignas(8) DRV_DEVMODE faxDefault{};     // the person's stored default: a fax to a ring-kept list
    alignas(8) DRV_DEVMODE applicationFax{}; // an application's fax, its list written by its sheet
    LONG keptFormSize = 0;
    std::unique_ptr<faultmatrix::MachineCopy> copy;
    // The settings library's context, made for each run of a library road.
    OPTION_LIB options = nullptr;
    alignas(8) DRV_DEVMODE contextDevmode{};
    UI_CONTEXT* context = nullptr;
    // What the last road handed back as a DEVMODE (its list read afterwards).
    std::optional<DRV_DEVMODE> handedBack;
    std::string setupError;
};

Machine& M() {
    static Machine machine;
    return machine;
}

// A road's own word of a failure is a failed call with a reason; the boxes
// it shows are weighed by the runner against the clean road's.
constexpr bool Told() {
    return false;
}

std::string Bytes(const void* data, size_t size) {
    return std::string(static_cast<const char*>(data), size);
}

// Scripts no window took (a window that never opened).
void TakeUnusedScripts() {
    for (int i = 0; i < 4 && w32test::PendingUserScripts() > 0; ++i)
        scripts::TakeUnusedScript();
}

// The sheet as an application opens it: the script acts in it, then the
// button is pressed; a sheet that says its OK did not go through stays open
// and the person gives up with Cancel. A sheet that does not open leaves its
// script, which the run takes away afterwards.
struct SheetRun {
    LONG result = 0;
    DWORD error = 0;
    bool opened = false;
};

SheetRun RunSheet(const std::function<LONG()>& open, const std::function<void(HWND)>& acts, int button) {
    SheetRun run;
    w32test::PushUserScript([&](HWND sheet) {
        if (w32test::SheetPageCount(sheet) <= 0) return; // not the sheet: it never opened
        run.opened = true;
        acts(sheet);
        const size_t boxes = w32test::MessageBoxes().size();
        w32test::PressSheetButton(sheet, button);
        if (button == PSBTN_OK && w32test::MessageBoxes().size() > boxes && IsWindow(sheet))
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    });
    SetLastError(0);
    run.result = open();
    run.error = GetLastError();
    TakeUnusedScripts(); // the script refers to this call's frame
    return run;
}

// The outcome of a sheet's road: OK must answer IDOK, Cancel IDCANCEL.
Outcome SheetOutcome(const SheetRun& run, int button) {
    Outcome outcome;
    outcome.ok = run.opened && run.result == (button == PSBTN_OK ? IDOK : IDCANCEL);
    outcome.told = Told() || (run.result < 0 && run.error != 0);
    outcome.answer = "result " + std::to_string(run.result);
    return outcome;
}

// The document sheet's Font page (its index).
constexpr int kFontPage = 5;

// Every page of the sheet visited but `skipped`, then the first again.
void VisitPagesBut(HWND sheet, int skipped) {
    const int pages = w32test::SheetPageCount(sheet);
    for (int i = 1; i < pages; ++i)
        if (i != skipped) w32test::SelectSheetPage(sheet, i);
    w32test::SelectSheetPage(sheet, 0);
}

void VisitEveryPage(HWND sheet) {
    VisitPagesBut(sheet, -1);
}

Outcome DocumentSheet(const DRV_DEVMODE* input, DWORD mode, const std::function<void(HWND)>& acts,
                      int button) {
    alignas(8) DRV_DEVMODE out{};
    const SheetRun run = RunSheet(
        [&] {
            return DocumentPropertiesW(nullptr, M().printer, const_cast<LPWSTR>(kPrinter), &out.dmPublic,
                                       input ? const_cast<DEVMODEW*>(&input->dmPublic) : nullptr,
                                       input ? mode | DM_IN_BUFFER : mode);
        },
        acts, button);
    Outcome outcome = SheetOutcome(run, button);
    if (outcome.ok && button == PSBTN_OK) M().handedBack = out;
    return outcome;
}

Outcome DeviceSheet(const std::function<void(HWND)>& acts, int button) {
    auto sheets = reinterpret_cast<PFNPROPSHEETUI>(GetProcAddress(M().library, "DrvDevicePropertySheets"));
    std::u16string name = kPrinter;
    DEVICEPROPERTYHEADER header{sizeof header, 0, M().printer, name.data()};
    const SheetRun run = RunSheet(
        [&] {
            DWORD result = 0;
            const LONG shown = CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
            return shown < 0 ? shown : LONG(result == CPSUI_OK ? IDOK : IDCANCEL);
        },
        acts, button);
    return SheetOutcome(run, button);
}

// A document sheet on the application's defaults: one change on one page,
// then OK.
Outcome PageChangeThenOk(int index, void (*change)(HWND page)) {
    return DocumentSheet(
        &M().defaults, DM_IN_PROMPT | DM_OUT_BUFFER,
        [&](HWND sheet) {
            w32test::SelectSheetPage(sheet, index);
            if (HWND page = w32test::SheetPage(sheet, index)) change(page);
        },
        PSBTN_OK);
}

// The combo box's entry of that text picked, as a person picks it.
void PickText(HWND page, int combo, const char16_t* text) {
    const LRESULT at =
        SendDlgItemMessageW(page, combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text));
    if (at != CB_ERR) w32test::SelectItem(GetDlgItem(page, combo), int(at));
}

// The device page's output unit: the entry at `index`, or (-1) the last one
// when another is chosen, else the first.
void OtherOutputUnit(HWND page, int index = -1) {
    HWND list = GetDlgItem(page, 804);
    const int count = int(SendMessageW(list, CB_GETCOUNT, 0, 0));
    const int now = int(SendMessageW(list, CB_GETCURSEL, 0, 0));
    if (index < 0) index = now == count - 1 ? 0 : count - 1;
    w32test::SelectItem(list, index);
}

// The Fax page of a sheet started from `input`: fax chosen, the acts, the
// sheet's button.
Outcome FaxPage(const DRV_DEVMODE& input, DWORD mode, const std::function<void(HWND page)>& acts) {
    return DocumentSheet(
        &input, mode,
        [&](HWND sheet) {
            w32test::SelectSheetPage(sheet, kFaxPage);
            HWND page = w32test::SheetPage(sheet, kFaxPage);
            if (page == nullptr) return;
            if (IsDlgButtonChecked(page, 902) != BST_CHECKED) w32test::ClickItem(page, 902);
            acts(page);
        },
        PSBTN_OK);
}

void AddDestination(HWND page, const std::u16string& number) {
    w32test::TypeText(GetDlgItem(page, 916), number);
    w32test::ClickItem(page, 919);
}

// A document of two pages printed as an application prints it (aborted
// when a call fails); the job read back through the job reader.
Outcome Print(const DRV_DEVMODE* dm) {
    Outcome outcome;
    DWORD error = 0;
    auto failed = [&] {
        error = GetLastError();
        return false;
    };
    SetLastError(0);
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, dm ? &dm->dmPublic : nullptr);
    if (dc == nullptr) {
        outcome.told = Told() || GetLastError() != 0;
        return outcome;
    }
    DOCINFOW doc{sizeof doc, u"Matrix", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0 || failed();
    const bool started = ok;
    for (int page = 0; ok && page < 2; ++page) {
        ok = StartPage(dc) > 0 || failed();
        if (!ok) break;
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 100 + 50 * page, 100, 400, 300);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 500, 200 + page);
        TextOutW(dc, 100, 400, u"Matrix", 6);
        ok = EndPage(dc) > 0 || failed();
    }
    if (ok) {
        ok = EndDoc(dc) > 0 || failed();
    } else if (started) {
        AbortDoc(dc);
    }
    DeleteDC(dc);
    const auto jobs = w32test::Jobs(kPrinter);
    const bool printed = ok && !jobs.empty() && jobs.back().state == w32test::PrintJob::State::Printed;
    outcome.ok = printed;
    outcome.told = Told() || error != 0;
    if (printed) outcome.answer = jobreader::Listing(jobreader::ReadJob(jobs.back().bytes));
    return outcome;
}

DRV_DEVMODE Edited(const DRV_DEVMODE& from, const std::function<void(DRV_DEVMODE&)>& edit) {
    alignas(8) DRV_DEVMODE dm = from;
    edit(dm);
    return dm;
}

// The stored DEVMODE edited (outside the faulted run: a road's preparing).
void EditStored(const std::function<void(DRV_DEVMODE&)>& edit) {
    alignas(8) DRV_DEVMODE stored{};
    DWORD type = 0, needed = 0;
    GetPrinterDataW(M().printer, STORED_DEVMODE_VALUE, &type, reinterpret_cast<LPBYTE>(&stored),
                    sizeof stored, &needed);
    edit(stored);
    SetPrinterDataW(M().printer, STORED_DEVMODE_VALUE, REG_BINARY, reinterpret_cast<LPBYTE>(&stored),
                    sizeof stored);
}

// The settings library's context on the printer, as a sheet builds it.
void OpenContext() {
    Machine& m = M();
    m.options = OpenOptionLibrary();
    if (m.options == nullptr) return;
    if (!InitDefaultDevmode(m.options, &m.contextDevmode, nullptr, m.printer)) return;
    LoadResLibrary();
    if (CreateUiContext(m.options, &m.context, &m.contextDevmode, nullptr, m.printer) != 1)
        m.context = nullptr;
    if (m.context != nullptr) m.context->bMayEdit = 1;
}

void CloseContext() {
    Machine& m = M();
    if (m.context != nullptr) DestroyUiContext(&m.context);
    if (m.options != nullptr) CloseOptionLibrary(m.options);
    m.context = nullptr;
    m.options = nullptr;
}

INT_PTR RunDialog(WORD dialog, DLGPROC proc, std::function<void(HWND)> script) {
    w32test::PushUserScript(std::move(script));
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog), nullptr, proc,
                           reinterpret_cast<LPARAM>(M().context));
}

// The set of that name picked in a library dialog's list, as a person picks
// the set by what the list shows; false when it is not listed (its file
// could not be read, and the opening said so).
bool PickSet(HWND dialog, int list, const char16_t* name) {
    const LRESULT at =
        SendDlgItemMessageW(dialog, list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    if (at == LB_ERR) return false;
    w32test::SelectItem(GetDlgItem(dialog, list), int(at));
    return true;
}

// A library operation as the dialogs make it (the library's sweeps make the
// same).
Outcome LibraryOperation(const char* name) {
    Outcome outcome;
    outcome.ok = libroads::Perform(libroads::OperationNamed(name), M().context) == 1;
    return outcome;
}

// The phone book's window on a block of one destination; the script acts in
// it. The road succeeds when nothing new is said (the runner decides).
Outcome PhoneBook(const std::function<void(HWND)>& acts) {
    PHONEBOOK_BLOCK block{};
    block.count = 1;
    lstrcpyA(block.entries[0].name, "Keep");
    lstrcpyA(block.entries[0].faxNumber, "0000");
    w32test::PushUserScript([&](HWND w) {
        if (GetDlgItem(w, pbtest::kTree) == nullptr) return;
        acts(w);
    });
    M().bookProc(&block);
    TakeUnusedScripts();
    Outcome outcome;
    outcome.ok = true;
    outcome.told = Told();
    outcome.answer = std::to_string(block.count);
    for (LONG i = 0; i < block.count && i < 100; ++i)
        outcome.answer += std::string("|") + block.entries[i].name + "," + block.entries[i].faxNumber;
    return outcome;
}

void AddFolder(HWND w, const std::u16string& name) {
    HWND tree = GetDlgItem(w, pbtest::kTree);
    w32test::ClickTreeItem(tree, pbtest::Root(tree));
    w32test::PushUserScript([name](HWND d) {
        w32test::TypeText(GetDlgItem(d, 2004), name);
        w32test::ClickItem(d, IDOK);
    });
    w32test::ClickItem(w, pbtest::kNewFolder);
}

// Leaves the window; a book left changed is let go unsaved.
void LeaveBook(HWND w) {
    w32test::PushMessageBoxAnswer(IDNO);
    w32test::ClickItem(w, IDCANCEL);
}

// Saves the book (Ctrl+S), then leaves the window.
void SaveBook(HWND w) {
    w32test::PressKey(GetDlgItem(w, pbtest::kTree), 'S', w32test::kCtrl);
    LeaveBook(w);
}

// ---------------------------------------------------------------------------
// The roads.

struct Road {
    const char* name;
    Outcome (*run)();
    bool longRoad;
    // The files the road reads that another program may hold (none: no
    // held-file row).
    std::vector<std::u16string> (*held)() = nullptr;
    void (*prepare)() = nullptr; // made before the run, outside its faults
    void (*finish)() = nullptr;  // after the run, outside its faults
    // The road's success is that nothing new was said (a window without a
    // result).
    bool okWhenSilent = false;
    // A notice may tell of a save that went through but was not remembered:
    // the files as the clean road leaves them, the registry as it was.
    bool noticeKeepsFiles = false;
    // A road of two changes, each stored as it is made: one that failed and
    // said so may leave what this road (its first change alone) stores.
    const Road* firstStep = nullptr;
    // The file a person names after the road's first reading (a book saved
    // as, another book opened): what is done to it is the person's asking.
    const char16_t* named = nullptr;
    // The road without a step of it that may fail and say so (a dialog it
    // opens, a button's work): the person told of that failure who then
    // answers OK asked for what this road hands back and stores.
    const Road* withoutStep = nullptr;
};

// The Organise dialog's rename alone: what the rename-and-comment road
// leaves when its rename is stored and its comment then fails and says so.
const Road kOrganiseRename{"LibraryOrganiseRename",
                           [] {
                               const INT_PTR result =
                                   RunDialog(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [](HWND dialog) {
                                       if (PickSet(dialog, 2563, u"Existing")) {
                                           w32test::TypeText(GetDlgItem(dialog, 2565), u"Rough");
                                           w32test::MoveFocus(GetDlgItem(dialog, 2570));
                                       }
                                       w32test::ClickItem(dialog, 2575);
                                   });
                               return Outcome{result == 2575, Told(), "result " + std::to_string(result)};
                           },
                           true,
                           nullptr,
                           OpenContext,
                           CloseContext,
                           true};

std::vector<std::u16string> RingLists() {
    return {uitest::PhoneListPath(M().faxDefault.PhoneListId)};
}
std::vector<std::u16string> ApplicationList() {
    return {uitest::PhoneListPath(M().applicationFax.PhoneListId)};
}
std::vector<std::u16string> SetFiles() {
    return {kSetFolder + u"\\Existing.vsf", kSetFolder + u"\\Final.vsf"};
}
std::vector<std::u16string> SpareSet() {
    return {kSpareSet};
}
std::vector<std::u16string> BookFile() {
    return {kBook};
}
std::vector<std::u16string> KeptForm() {
    return {kKeptForm};
}

// A document printed on a DEVMODE: the application's defaults or fax, and
// the change that makes the print's kind.
Outcome PrintEdited(const DRV_DEVMODE& from, void (*edit)(DRV_DEVMODE&)) {
    alignas(8) const DRV_DEVMODE dm = Edited(from, edit);
    return Print(&dm);
}

// The prints of each kind; each is a road in each page language (the
// printer's stored one decides).
struct PrintKind {
    const char* name;
    Outcome (*run)();
    std::vector<std::u16string> (*held)();
};
const PrintKind kPrintKinds[] = {
    {"Plain", [] { return Print(&M().defaults); }, nullptr},
    {"TwoUp",
     [] {
         return PrintEdited(M().defaults, [](DRV_DEVMODE& d) {
             d.lpGraphicsMode = 2;
             d.Layout_Check = 1;
             d.lpLayout = 3;
         });
     },
     nullptr},
    {"Booklet", [] { return PrintEdited(M().defaults, uitest::EditBooklet); }, nullptr},
    {"Watermark",
     [] {
         return PrintEdited(M().defaults, [](DRV_DEVMODE& d) {
             d.Watermark_Use = 1;
             d.bWatermarkIndex = 1;
         });
     },
     nullptr},
    {"FormMade",
     [] { return PrintEdited(M().defaults, [](DRV_DEVMODE& d) { uitest::EditFormCreation(d, kMadeForm); }); },
     nullptr},
    {"FormUsed",
     [] {
         return PrintEdited(M().defaults, [](DRV_DEVMODE& d) {
             d.lpOverlay = 3;
             d.OverlayPrompt = 0;
             std::memcpy(d.szOverlayFile, kKeptForm, sizeof kKeptForm);
             d.OverlayFileSize = M().keptFormSize;
         });
     },
     KeptForm},
    {"FaxWithCover", [] { return PrintEdited(M().applicationFax, uitest::EditCoverSheets); },
     ApplicationList},
    {"FaxWithoutCover",
     [] { return PrintEdited(M().applicationFax, [](DRV_DEVMODE& d) { d.CoverSheet = 0; }); },
     ApplicationList},
    {"TheStoredFaxDefault", [] { return Print(nullptr); }, RingLists},
    {"Secure",
     [] {
         return PrintEdited(M().defaults, [](DRV_DEVMODE& d) {
             d.lpOutputMethod = 2;
             d.Password_Check = 1;
             // The record is packed: its texts may lie on odd addresses.
             std::memcpy(d.szSecureId, u"4711", sizeof u"4711");
             std::memcpy(d.szSecurePassword, u"1234", sizeof u"1234");
         });
     },
     nullptr},
};

template <BYTE language> void StoredLanguage() {
    EditStored([](DRV_DEVMODE& dm) { dm.lpPDLType = language; });
}
struct PageLanguage {
    const char* name;
    void (*prepare)();
};
const PageLanguage kPageLanguages[] = {{"Tvpdl", StoredLanguage<0>},
                                       {"Pcl", StoredLanguage<1>},
                                       {"PclXl", StoredLanguage<2>},
                                       {"PclXlColour", StoredLanguage<3>}};

// The cover-sheet road without its dialog: the cover switched on, OK.
const Road kFaxPageCoverOn{"FaxPageCoverOn",
                           [] {
                               return FaxPage(M().applicationFax, DM_IN_PROMPT | DM_OUT_BUFFER,
                                              [](HWND page) {
                                                  if (IsDlgButtonChecked(page, 909) != BST_CHECKED)
                                                      w32test::ClickItem(page, 909);
                                              });
                           },
                           true, ApplicationList};

// The font page's pair changed, then OK, without Restore Defaults.
void ChangeFontPair(HWND page) {
    w32test::SelectItem(GetDlgItem(page, 705), 2);
    w32test::SelectItem(GetDlgItem(page, 709), 29);
}
const Road kFontPairThenOk{"FontPairThenOk", [] { return PageChangeThenOk(kFontPage, ChangeFontPair); },
                           true};

// The device sheet's Apply and OK without a change: what the person asks
// for who was told the output unit could not be changed.
const Road kDeviceSheetApplyUnchanged{
    "DeviceSheetApplyUnchanged",
    [] {
        return DeviceSheet([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_APPLYNOW); }, PSBTN_OK);
    },
    true};

// A document page visited without a change, then OK: what the person asks
// for who was told the page's change could not be taken (the control then
// shows the value kept).
template <int kPage> Outcome PageUnchangedThenOk() {
    return PageChangeThenOk(kPage, [](HWND) {});
}
const Road kPagesUnchangedThenOk[] = {
    {"SetupUnchangedThenOk", PageUnchangedThenOk<0>, true},
    {"CoverUnchangedThenOk", PageUnchangedThenOk<1>, true},
    {"FormUnchangedThenOk", PageUnchangedThenOk<2>, true},
    {"WatermarkUnchangedThenOk", PageUnchangedThenOk<3>, true},
    {"ImageUnchangedThenOk", PageUnchangedThenOk<4>, true},
};

// The device sheet's OK with the stored output unit 4 kept: what the person
// asks for who was told the output unit could not be changed.
void StoreOutputUnit4() {
    EditStored([](DRV_DEVMODE& dm) { dm.lpOutputUnit = 4; });
}
const Road kDeviceSheetOutputUnitKept{"DeviceSheetOutputUnitKept",
                                      [] { return DeviceSheet([](HWND) {}, PSBTN_OK); }, true, nullptr,
                                      StoreOutputUnit4};

// The document sheet's Apply and OK without a change.
const Road kDocumentSheetApplyUnchanged{
    "DocumentSheetApplyUnchanged",
    [] {
        return DocumentSheet(
            nullptr, DM_IN_PROMPT | DM_OUT_BUFFER,
            [](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_APPLYNOW); }, PSBTN_OK);
    },
    true};

// The document sheet's OK, every page visited but the Font page: what the
// person asks for who was told the Font page could not list the machine's
// fonts (that page then rewrites no table: the stored one stays).
const Road kDocumentSheetOkWithoutFonts{"DocumentSheetOkWithoutFonts",
                                        [] {
                                            return DocumentSheet(
                                                nullptr, DM_IN_PROMPT | DM_OUT_BUFFER,
                                                [](HWND sheet) { VisitPagesBut(sheet, kFontPage); },
                                                PSBTN_OK);
                                        },
                                        true};
const Road kPrintingPreferencesOkWithoutFonts{"PrintingPreferencesOkWithoutFonts",
                                              [] {
                                                  return DocumentSheet(
                                                      nullptr, kPrintingPreferences & ~DWORD(DM_IN_BUFFER),
                                                      [](HWND sheet) { VisitPagesBut(sheet, kFontPage); },
                                                      PSBTN_OK);
                                              },
                                              true, RingLists};

const Road kRoads[] = {
    // The entry points an application calls.
    {"DocumentProperties",
     [] {
         alignas(8) DRV_DEVMODE dm{};
         SetLastError(0);
         const LONG result = DocumentPropertiesW(nullptr, M().printer, const_cast<LPWSTR>(kPrinter),
                                                 &dm.dmPublic, nullptr, DM_OUT_BUFFER);
         Outcome outcome{result == IDOK, Told() || (result != IDOK && GetLastError() != 0), {}};
         if (outcome.ok) M().handedBack = dm;
         return outcome;
     },
     false},
    {"DeviceCapabilities",
     [] {
         Outcome outcome{true, false, {}};
         for (WORD index : {WORD(DC_PAPERS), WORD(DC_BINS), WORD(DC_PAPERNAMES), WORD(DC_COPIES)}) {
             std::vector<char> buffer(64 * 1024);
             SetLastError(0);
             const int got = DeviceCapabilitiesW(kPrinter, nullptr, index,
                                                 reinterpret_cast<LPWSTR>(buffer.data()), nullptr);
             if (got < 0) {
                 outcome.ok = false;
                 outcome.told = outcome.told || GetLastError() != 0;
                 continue;
             }
             outcome.answer += std::to_string(index) + ":" + std::to_string(got) + ";";
         }
         outcome.told = outcome.told || Told();
         return outcome;
     },
     false},
    {"StartDocAbortDoc",
     [] {
         Outcome outcome;
         SetLastError(0);
         HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &M().defaults.dmPublic);
         if (dc == nullptr) return Outcome{false, Told() || GetLastError() != 0, {}};
         DOCINFOW doc{sizeof doc, u"Matrix", nullptr, nullptr, 0};
         outcome.ok = StartDocW(dc, &doc) > 0;
         DWORD error = GetLastError();
         if (outcome.ok) {
             StartPage(dc);
             outcome.ok = AbortDoc(dc) > 0;
             error = GetLastError();
         }
         DeleteDC(dc);
         outcome.told = Told() || error != 0;
         return outcome;
     },
     false},
    // The sheets, every page visited, closed each way.
    {"DocumentSheetOk",
     [] { return DocumentSheet(nullptr, DM_IN_PROMPT | DM_OUT_BUFFER, VisitEveryPage, PSBTN_OK); }, true,
     nullptr, nullptr, nullptr, false, false, nullptr, nullptr, &kDocumentSheetOkWithoutFonts},
    {"DocumentSheetCancel",
     [] { return DocumentSheet(nullptr, DM_IN_PROMPT | DM_OUT_BUFFER, VisitEveryPage, PSBTN_CANCEL); }, true},
    {"DocumentSheetApplyThenOk",
     [] {
         return DocumentSheet(
             nullptr, DM_IN_PROMPT | DM_OUT_BUFFER,
             [](HWND sheet) {
                 w32test::ClickItem(w32test::SheetPage(sheet, 0), 107); // landscape
                 w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
             },
             PSBTN_OK);
     },
     true, nullptr, nullptr, nullptr, false, false, nullptr, nullptr, &kDocumentSheetApplyUnchanged},
    {"PrintingPreferencesOk",
     [] {
         return DocumentSheet(nullptr, kPrintingPreferences & ~DWORD(DM_IN_BUFFER), VisitEveryPage, PSBTN_OK);
     },
     true, RingLists, nullptr, nullptr, false, false, nullptr, nullptr, &kPrintingPreferencesOkWithoutFonts},
    {"DeviceSheetOk", [] { return DeviceSheet(VisitEveryPage, PSBTN_OK); }, true},
    {"DeviceSheetCancel", [] { return DeviceSheet(VisitEveryPage, PSBTN_CANCEL); }, true},
    {"DeviceSheetApplyThenOk",
     [] {
         return DeviceSheet(
             [](HWND sheet) {
                 OtherOutputUnit(w32test::SheetPage(sheet, 0));
                 w32test::PressSheetButton(sheet, PSBTN_APPLYNOW);
             },
             PSBTN_OK);
     },
     true, nullptr, nullptr, nullptr, false, false, nullptr, nullptr, &kDeviceSheetApplyUnchanged},
    {"DeviceSheetOutputUnitOffThenOk",
     [] {
         return DeviceSheet([](HWND sheet) { OtherOutputUnit(w32test::SheetPage(sheet, 0), 0); }, PSBTN_OK);
     },
     true, nullptr, StoreOutputUnit4, nullptr, false, false, nullptr, nullptr, &kDeviceSheetOutputUnitKept},
    // Each document page's own change, then OK.
    {"SetupPaperThenOk",
     [] { return PageChangeThenOk(0, [](HWND page) { PickText(page, 111, u"#32502"); }); }, true, nullptr,
     nullptr, nullptr, false, false, nullptr, nullptr, &kPagesUnchangedThenOk[0]},
    {"CoverFrontThenOk", [] { return PageChangeThenOk(1, [](HWND page) { w32test::ClickItem(page, 201); }); },
     true, nullptr, nullptr, nullptr, false, false, nullptr, nullptr, &kPagesUnchangedThenOk[1]},
    {"FormConfirmThenOk",
     [] { return PageChangeThenOk(2, [](HWND page) { w32test::ClickItem(page, 404); }); }, true, nullptr,
     nullptr, nullptr, false, false, nullptr, nullptr, &kPagesUnchangedThenOk[2]},
    {"WatermarkUseThenOk",
     [] { return PageChangeThenOk(3, [](HWND page) { w32test::ClickItem(page, 501); }); }, true, nullptr,
     nullptr, nullptr, false, false, nullptr, nullptr, &kPagesUnchangedThenOk[3]},
    {"ImageTonerSavingThenOk",
     [] { return PageChangeThenOk(4, [](HWND page) { w32test::ClickItem(page, 602); }); }, true, nullptr,
     nullptr, nullptr, false, false, nullptr, nullptr, &kPagesUnchangedThenOk[4]},
    {"FontSubstituteThenOk",
     [] {
         return PageChangeThenOk(kFontPage, [](HWND page) {
             ChangeFontPair(page);
             w32test::ClickItem(page, 711);
         });
     },
     true, nullptr, nullptr, nullptr, false, false, nullptr, nullptr, &kFontPairThenOk},
    // The Fax page's list.
    {"FaxPageOkUnchangedFromTheStoredDefault",
     [] { return FaxPage(M().faxDefault, DM_IN_PROMPT | DM_OUT_BUFFER, [](HWND) {}); }, true, RingLists},
    {"FaxPageAddDestinationFromTheStoredDefault",
     [] {
         return FaxPage(M().faxDefault, DM_IN_PROMPT | DM_OUT_BUFFER,
                        [](HWND page) { AddDestination(page, u"0333334444"); });
     },
     true, RingLists},
    {"FaxPageOkUnchangedFromTheApplications",
     [] { return FaxPage(M().applicationFax, DM_IN_PROMPT | DM_OUT_BUFFER, [](HWND) {}); }, true,
     ApplicationList},
    {"FaxPageCoverSheetDialog",
     [] {
         return FaxPage(M().applicationFax, DM_IN_PROMPT | DM_OUT_BUFFER, [](HWND page) {
             if (IsDlgButtonChecked(page, 909) != BST_CHECKED) w32test::ClickItem(page, 909);
             w32test::PushUserScript([](HWND dialog) {
                 w32test::ClickItem(dialog, 1210); // the subject switched
                 w32test::ClickItem(dialog, IDOK);
             });
             w32test::ClickItem(page, 910);
         });
     },
     true, ApplicationList, nullptr, nullptr, false, false, nullptr, nullptr, &kFaxPageCoverOn},
    // The settings library: its dialogs, and its operations as they make
    // them.
    {"LibrarySaveDialog",
     [] {
         const INT_PTR result = RunDialog(kSaveSettingsDialog, SaveSettingsDlgProc, [](HWND dialog) {
             w32test::TypeText(GetDlgItem(dialog, 2505), u"Weekly");
             w32test::TypeText(GetDlgItem(dialog, 2507), u"for the reports");
             w32test::ClickItem(dialog, IDOK);
             if (IsWindow(dialog)) w32test::ClickItem(dialog, IDCANCEL);
         });
         return Outcome{result == IDOK, Told(), "result " + std::to_string(result)};
     },
     true, SetFiles, OpenContext, CloseContext},
    {"LibraryRecallDialog",
     [] {
         const INT_PTR result = RunDialog(kRecallSettingsDialog, RecallSettingsDlgProc, [](HWND dialog) {
             if (PickSet(dialog, 2523, u"Final")) w32test::ClickItem(dialog, IDOK);
             if (IsWindow(dialog)) w32test::ClickItem(dialog, IDCANCEL);
         });
         return Outcome{result == IDOK, Told(),
                        "result " + std::to_string(result) + " staple " +
                            std::to_string(M().context ? M().context->Staple_Check.current : -1)};
     },
     true, SetFiles, OpenContext, CloseContext},
    {"LibraryOrganiseRenameAndComment",
     [] {
         static bool picked;
         picked = false;
         const INT_PTR result = RunDialog(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [](HWND dialog) {
             picked = PickSet(dialog, 2563, u"Existing");
             if (picked) {
                 w32test::TypeText(GetDlgItem(dialog, 2565), u"Rough");
                 w32test::TypeText(GetDlgItem(dialog, 2567), u"second");
                 w32test::MoveFocus(GetDlgItem(dialog, 2570));
             }
             w32test::ClickItem(dialog, 2575);
         });
         return Outcome{result == 2575 && picked, Told(), "result " + std::to_string(result)};
     },
     true, SetFiles, OpenContext, CloseContext, true, false, &kOrganiseRename},
    {"LibraryOrganiseDelete",
     [] {
         static bool picked;
         picked = false;
         const INT_PTR result = RunDialog(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [](HWND dialog) {
             picked = PickSet(dialog, 2563, u"Existing");
             if (picked) {
                 w32test::PushMessageBoxAnswer(IDYES);
                 w32test::ClickItem(dialog, 2571);
             }
             w32test::ClickItem(dialog, 2575);
         });
         return Outcome{result == 2575 && picked, Told(), "result " + std::to_string(result)};
     },
     true, SetFiles, OpenContext, CloseContext, true},
    {"LibraryAdd", [] { return LibraryOperation("Add"); }, true, SetFiles, OpenContext, CloseContext},
    {"LibraryComment", [] { return LibraryOperation("Comment"); }, true, SetFiles, OpenContext, CloseContext},
    {"LibraryRename", [] { return LibraryOperation("Rename"); }, true, SetFiles, OpenContext, CloseContext},
    {"LibraryOverwrite", [] { return LibraryOperation("Overwrite"); }, true, SetFiles, OpenContext,
     CloseContext},
    {"LibraryDelete", [] { return LibraryOperation("Delete"); }, true, SetFiles, OpenContext, CloseContext},
    {"LibraryExport", [] { return LibraryOperation("Export"); }, true, SetFiles, OpenContext, CloseContext},
    {"LibraryOrganiseRegister",
     [] {
         const INT_PTR result = RunDialog(kOrganizeLibraryDialog, OrganizeLibraryDlgProc, [](HWND dialog) {
             w32test::PushUserScript([](HWND files) {
                 w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), kSpareSet);
                 w32test::ClickItem(files, IDOK);
             });
             w32test::ClickItem(dialog, 2572);
             w32test::ClickItem(dialog, 2575);
         });
         return Outcome{result == 2575, Told(), "result " + std::to_string(result)};
     },
     true, SpareSet, OpenContext, CloseContext, true},
    // The phone book.
    {"BookOpenAndCancel", [] { return PhoneBook([](HWND w) { w32test::ClickItem(w, IDCANCEL); }); }, true,
     BookFile, nullptr, nullptr, true},
    {"BookAddFolderAndSave",
     [] {
         return PhoneBook([](HWND w) {
             AddFolder(w, u"New");
             w32test::PressKey(GetDlgItem(w, pbtest::kTree), 'S', w32test::kCtrl);
             LeaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true},
    {"BookSaveAs",
     [] {
         return PhoneBook([](HWND w) {
             AddFolder(w, u"New");
             w32test::PushUserScript([](HWND files) {
                 w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), kSavedAs);
                 w32test::ClickItem(files, IDOK);
             });
             SendMessageW(w, WM_COMMAND, MAKELONG(32818, BN_CLICKED), 0);
             LeaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true, nullptr, kSavedAs},
    {"BookPersonEditAndSave",
     [] {
         return PhoneBook([](HWND w) {
             HWND tree = GetDlgItem(w, pbtest::kTree);
             w32test::ClickTreeItem(tree, pbtest::Root(tree));
             // The first person's number changes, when the book was read.
             HWND persons = GetDlgItem(w, pbtest::kPersons);
             if (pbtest::Rows(persons) > 0) {
                 pbtest::ChooseFromMenu(32799);
                 w32test::PushUserScript([](HWND d) {
                     w32test::TypeText(GetDlgItem(d, 5002), u"03-1111-0009");
                     w32test::ClickItem(d, IDOK);
                 });
                 w32test::RightClickListRow(persons, 0);
             }
             SaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true},
    {"BookNewPersonAndSave",
     [] {
         return PhoneBook([](HWND w) {
             HWND tree = GetDlgItem(w, pbtest::kTree);
             w32test::ClickTreeItem(tree, pbtest::Root(tree));
             w32test::PushUserScript([](HWND d) {
                 w32test::TypeText(GetDlgItem(d, 5000), u"C");
                 w32test::TypeText(GetDlgItem(d, 5002), u"03-1111-0003");
                 w32test::ClickItem(d, IDOK);
             });
             w32test::ClickItem(w, pbtest::kNewPerson);
             SaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true},
    {"BookGroupRenameAndJoinAndSave",
     [] {
         return PhoneBook([](HWND w) {
             HWND tree = GetDlgItem(w, pbtest::kTree);
             pbtest::ChooseFromMenu(32793);
             w32test::PushUserScript([](HWND d) {
                 w32test::TypeText(GetDlgItem(d, 5007), u"Team");
                 w32test::ClickItem(d, IDOK);
             });
             w32test::RightClickTreeItem(tree, pbtest::Group(tree, 1));
             w32test::ClickTreeItem(tree, pbtest::Root(tree));
             // The second person joins it, when the book was read.
             HWND persons = GetDlgItem(w, pbtest::kPersons);
             if (pbtest::Rows(persons) > 1) {
                 pbtest::ChooseFromMenu(33001);
                 w32test::RightClickListRow(persons, 1);
             }
             SaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true},
    {"BookSortAndSave",
     [] {
         return PhoneBook([](HWND w) {
             HWND tree = GetDlgItem(w, pbtest::kTree);
             w32test::ClickTreeItem(tree, pbtest::Root(tree));
             w32test::ClickListColumn(GetDlgItem(w, pbtest::kPersons), 0);
             w32test::ClickListColumn(GetDlgItem(w, pbtest::kPersons), 0);
             SaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true},
    {"BookOpenAnother",
     [] {
         return PhoneBook([](HWND w) {
             w32test::PushUserScript([](HWND files) {
                 w32test::TypeText(GetDlgItem(files, OPENFILENAME_FILE_EDIT), kOtherBook);
                 w32test::ClickItem(files, IDOK);
             });
             SendMessageW(w, WM_COMMAND, MAKELONG(32816, BN_CLICKED), 0);
             LeaveBook(w);
         });
     },
     true, BookFile, nullptr, nullptr, true, true, nullptr, kOtherBook},
    {"BookPersonToDestinations",
     [] {
         return PhoneBook([](HWND w) {
             HWND tree = GetDlgItem(w, pbtest::kTree);
             w32test::ClickTreeItem(tree, pbtest::Root(tree));
             w32test::ClickListRow(GetDlgItem(w, pbtest::kPersons), 0);
             w32test::ClickItem(w, pbtest::kAdd);
             w32test::ClickItem(w, IDOK);
         });
     },
     true, BookFile, nullptr, nullptr, true},
};

// The DEVMODE a road handed back, as text: its bytes without the list's id,
// and the destinations of the list it names.
std::string HandedBackText(const DRV_DEVMODE& dm) {
    alignas(8) DRV_DEVMODE shown = dm;
    shown.PhoneListId = 0;
    std::string text = Bytes(&shown, sizeof shown);
    if (dm.PhoneListId != 0) {
        const std::optional<std::string> list =
            machine::FileExists(uitest::PhoneListPath(dm.PhoneListId))
                ? std::optional<std::string>(machine::ReadMachineFile(uitest::PhoneListPath(dm.PhoneListId)))
                : std::nullopt;
        text += list ? "|list " + *list : "|no list file";
    }
    return text;
}

// What is stored without the ring's records of lists being written that
// are spent: a record whose list the same ring records, or whose file is not
// there. A save whose last write (the record's removal) fails leaves one;
// the next save or document of the printer takes it away and deletes
// nothing for it, so it is no change a person or a print could see.
faultmatrix::Stored WithoutSpentRecords(const faultmatrix::Stored& stored) {
    const std::string marker = "\\TempPlistID\\Writing ";
    faultmatrix::Stored out = stored;
    for (const auto& [name, value] : stored) {
        const size_t at = name.find(marker);
        if (name.rfind("reg:", 0) != 0 || at == std::string::npos) continue;
        const unsigned number = unsigned(std::strtoul(name.c_str() + at + marker.size(), nullptr, 16));
        bool recorded = false;
        const std::string ring = name.substr(0, at + marker.size() - 8);
        for (int slot = 1; slot <= 10 && !recorded; ++slot) {
            auto in = stored.find(ring + std::to_string(slot));
            DWORD id = 0;
            if (in == stored.end() || in->second.size() != 6 || in->second.rfind("4:", 0) != 0) continue;
            std::memcpy(&id, in->second.data() + 2, 4);
            recorded = (id & 0xFFFF) == number;
        }
        char file[64];
        std::snprintf(file, sizeof file, "file:c:/windows/temp/vpb%x.tmp", number);
        bool present = false;
        for (const auto& [other, bytes] : stored) {
            std::string folded = other;
            for (char& c : folded)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            present = present || folded == file;
        }
        if (recorded || !present) out.erase(name);
    }
    return out;
}

// What is stored, with the phone lists a road wrote named by their order
// rather than by their ids: a list's file takes a new unique name each time
// it is written, and the ring names it by that id. Lists the machine kept
// keep their names.
faultmatrix::Stored Canonical(const faultmatrix::Stored& stored) {
    const faultmatrix::Stored& taken = M().copy->Taken();
    const std::string prefix = "file:C:/WINDOWS/Temp/vpb", ring = "\\TempPlistID\\";
    std::vector<std::pair<std::string, std::string>> fresh; // bytes, name
    for (const auto& [name, bytes] : stored)
        if (name.rfind(prefix, 0) == 0 && !taken.count(name)) fresh.push_back({bytes, name});
    std::sort(fresh.begin(), fresh.end());
    std::map<std::string, std::string> alias; // the id in hexadecimal -> the list's place
    for (size_t i = 0; i < fresh.size(); ++i) {
        const std::string& name = fresh[i].second;
        std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        for (char& c : id)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        alias[id] = "written" + std::to_string(i + 1);
    }
    if (alias.empty()) return stored;
    faultmatrix::Stored out;
    for (const auto& [name, value] : stored) {
        std::string n = name, v = value;
        if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4) {
            std::string id = name.substr(prefix.size(), name.size() - prefix.size() - 4);
            for (char& c : id)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            if (alias.count(id)) n = prefix + alias[id] + ".tmp";
        } else if (name.find(ring) != std::string::npos && value.size() == 6 && value.rfind("4:", 0) == 0) {
            DWORD id = 0;
            std::memcpy(&id, value.data() + 2, 4);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", unsigned(id & 0xFFFF));
            if (alias.count(hex)) v = "4:" + alias[hex];
        }
        out[n] = v;
    }
    return out;
}

// ---------------------------------------------------------------------------
// The machine's making.

void SetText(const std::u16string& below, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    const std::u16string path = printerkey::PrinterKeyPath(kPrinter) + u"\\" + below;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        M().setupError += "no key " + std::string(below.begin(), below.end()) + "; ";
        return;
    }
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   DWORD((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
}

// One fax destination typed on a sheet's Fax page and OK; the DEVMODE the
// sheet handed back.
DRV_DEVMODE FaxChosen(DWORD mode, const char16_t* number) {
    M().handedBack.reset();
    FaxPage(M().defaults, mode, [number](HWND page) { AddDestination(page, number); });
    if (!M().handedBack) {
        M().setupError += "a fax sheet did not hand back its DEVMODE; ";
        return {};
    }
    return *M().handedBack;
}

// The printer and the libraries opened as a program opens them.
bool OpenProgram() {
    Machine& m = M();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    m.printer = nullptr;
    OpenPrinterW(const_cast<LPWSTR>(kPrinter), &m.printer, &all);
    m.library = LoadLibraryW((w32test::DriverDirectory() + u"V586QBU3.DLL").c_str());
    m.book = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
    if (m.printer == nullptr || m.library == nullptr || m.book == nullptr) return false;
    m.bookProc =
        reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(GetProcAddress(m.book, "TV_PhoneBookProc"));
    return true;
}

void MakeMachine() {
    Machine& m = M();
    // A kept machine: a killed child's changes stay in its folder.
    std::string folder = (std::filesystem::temp_directory_path() / "qr586-matrix-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        m.setupError = "no folder for the machine";
        return;
    }
    m.root = folder;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(M().root, ec);
    });
    w32test::StartMachine(m.root.c_str());
    SYSTEMTIME noon{2026, 3, 2, 10, 12, 0, 0, 0};
    w32test::SetClock(noon);
    if (!w32test::InstallQr586Printer(kPrinter) ||
        w32test::SendPrinterEvent(kPrinter, PRINTER_EVENT_INITIALIZE) != TRUE) {
        m.setupError = "the printer could not be installed";
        return;
    }
    if (!OpenProgram()) {
        m.setupError = "the printer or a library could not be opened";
        return;
    }

    // The fax unit, secure print's hard disk, the PCL page language.
    EditStored([](DRV_DEVMODE& dm) {
        dm.lpFAXUnit = 2;
        dm.lpHardDisk = 2;
        dm.lpPDLType = 1;
    });
    // The sheet's first opening writes this driver's blocks; the person then
    // made them their own.
    DocumentSheet(
        nullptr, DM_IN_PROMPT | DM_OUT_BUFFER, [](HWND) {}, PSBTN_CANCEL);
    SetText(u"WaterMark\\WMarkListData0", u"Watermark String", u"Kept watermark");
    SetText(u"FontSubTbl\\TTFont List", u"TTFaceName0", u"Kept Face");
    SetText(u"Fax Cover Sheet", u"Subject", u"Kept subject");
    DocumentPropertiesW(nullptr, m.printer, const_cast<LPWSTR>(kPrinter), &m.defaults.dmPublic, nullptr,
                        DM_OUT_BUFFER);

    // The fax: the person's stored default faxes to a list the ring keeps,
    // and an application's sheet wrote a list of its own.
    m.faxDefault = FaxChosen(kPrintingPreferences & ~DWORD(DM_IN_BUFFER), u"0311112222");
    PRINTER_INFO_8W info{&m.faxDefault.dmPublic};
    if (!SetPrinterW(m.printer, 9, reinterpret_cast<LPBYTE>(&info), 0)) m.setupError += "the fax default; ";
    m.applicationFax = FaxChosen(DM_IN_PROMPT | DM_OUT_BUFFER, u"0322223333");

    // The person has printed before: a print's first reading of the book
    // mode writes its record.
    if (!Print(&m.defaults).ok) m.setupError += "the first print; ";

    // A form kept in the stored page language (PCL: a macro).
    CreateDirectoryW(u"C:\\forms", nullptr);
    const std::string macro = "\x1B&f16Y\x1B&f0X";
    machine::PutMachineFile(kKeptForm, macro);
    m.keptFormSize = LONG(macro.size());

    // The settings library of two sets, the second stapled; a set's file
    // outside it.
    CreateDirectoryW(kSetFolder.c_str(), nullptr);
    const std::u16string base = settingstest::kDriverKeyPath + kPrinter + u"\\QR_UIPROFILE";
    settingstest::WriteTextValue(base, u"UsetSave SaveFile", kSetFolder);
    settingstest::WriteTextValue(base, u"UsetEdit LoadFile", kSetFolder);
    OpenContext();
    if (m.context == nullptr) {
        m.setupError += "the library's context; ";
    } else {
        uitest::SaveLibraryEntry(m.context, u"Existing", u"a note");
        m.context->Staple_Check.current = 1;
        uitest::SaveLibraryEntry(m.context, u"Final");
        CreateDirectoryW(u"C:\\Other", nullptr);
        if (!CopyFileW((kSetFolder + u"\\Final.vsf").c_str(), kSpareSet, FALSE) ||
            !WritePrivateProfileStringW(u"QR_SETTING LIBRARY NAME", u"name", u"*Spare*", kSpareSet))
            m.setupError += "the spare set; ";
    }
    CloseContext();

    // The phone book with its groups.
    // The phone book opens the first; the other lies beside it.
    CreateDirectoryW(u"C:\\Books", nullptr);
    machine::PutMachineFile(kOtherBook, pbtest::BookHeader(pbtest::DefaultGroups()) +
                                            pbtest::PersonRow("D,03-2222-0001,,,1,0,1") + "\x1A");
    pbtest::PlaceBook(kBook, pbtest::BookHeader(pbtest::DefaultGroups()) +
                                 pbtest::PersonRow("A,03-1111-0001,,,1,0,1") +
                                 pbtest::PersonRow("B,03-1111-0002,,,1,0,1") + "\x1A");

    w32test::ClearMessageBoxes();
    w32test::ForgetFinishedJobs();
    const std::u16string printers = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
    m.copy = std::make_unique<faultmatrix::MachineCopy>(std::vector<faultmatrix::MachineCopy::Key>{
        {HKEY_CURRENT_USER, u"Software"}, {HKEY_CURRENT_USER, u"Printers"}, {HKEY_LOCAL_MACHINE, printers}});
}

// ---------------------------------------------------------------------------
// The runner and the checker.

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Whether a stored entry is the file of that Windows path.
bool NamesFile(const std::string& entry, const char16_t* path) {
    std::string name = "file:" + Utf8(path);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (entry.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(entry[i])) !=
            std::tolower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// A job that could not remove the records of its temporary files says so
// (the warning 32032); its files are gone and the next document's start
// removes the records. The job cannot remove them itself without reading
// them: they are one list of every job of the printer, of every program, by
// position, and a rewrite from what it last wrote would drop the records
// other jobs made since, whose files a killed job would then leave behind.
// A run with that warning is held to the rest of what is stored: its
// records are as before, when each of them names a file that is not there.
faultmatrix::Stored WithoutToldRecords(const std::vector<std::u16string>& boxes,
                                       const faultmatrix::Stored& before, const faultmatrix::Stored& after) {
    if (std::find(boxes.begin(), boxes.end(), u"#32032") == boxes.end()) return after;
    const std::string names = "\\Fax Cover Sheet\\Tempfile Name\\",
                      count = "\\Fax Cover Sheet\\Tempfile Count\\";
    faultmatrix::Stored out = after;
    for (const auto& [name, value] : after) {
        const bool record = name.rfind("reg:", 0) == 0 &&
                            (name.find(names) != std::string::npos || name.find(count) != std::string::npos);
        if (!record) continue;
        if (name.find(names) != std::string::npos && value.size() > 2 && value.rfind("1:", 0) == 0) {
            std::u16string path((value.size() - 2) / 2, u'\0');
            std::memcpy(path.data(), value.data() + 2, path.size() * 2);
            path.resize(std::char_traits<char16_t>::length(path.c_str()));
            for (const auto& [file, bytes] : after)
                if (!path.empty() && NamesFile(file, path.c_str())) return after;
        }
        const auto was = before.find(name);
        if (was == before.end())
            out.erase(name);
        else
            out[name] = was->second;
    }
    for (const auto& [name, value] : before)
        if (name.rfind("reg:", 0) == 0 &&
            (name.find(names) != std::string::npos || name.find(count) != std::string::npos))
            out[name] = value;
    return out;
}

struct Row {
    const Road* road;
    const FaultKind* kind;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.road->name << " " << row.kind->name;
}

// One run of a road from the machine put back, with the point armed (none:
// clean); the outcome as the checker takes it.
struct RoadRun {
    Outcome outcome;
    std::vector<std::u16string> boxes;
    faultmatrix::Stored before, after;
    faultmatrix::Counts countsBefore, countsAfter;
    bool boundPassed = false;
    int operations[int(w32test::Fault::Count)] = {};
};

// What the clean road counted and did, kept for the program.
struct CleanRoad {
    faultmatrix::Clean clean;
    std::vector<std::u16string> boxes;
    int operations[int(w32test::Fault::Count)] = {};
    int heldFiles = 0;
    std::string error;
};

// A program's start on the machine as a killed one left it: the printer
// and libraries opened, the application's defaults asked for, the settings
// library opened and closed, the phone book opened and left, and a
// document started and abandoned (the starts that take away what a killed
// save or job left).
void NextStart() {
    alignas(8) DRV_DEVMODE dm{};
    DocumentPropertiesW(nullptr, M().printer, const_cast<LPWSTR>(kPrinter), &dm.dmPublic, nullptr,
                        DM_OUT_BUFFER);
    OpenContext();
    if (M().context != nullptr) {
        if (SETTINGS_LIBRARY* library = OpenSettingsLibraryWithSettings(nullptr, M().context))
            CloseSettingsLibrary(library);
    }
    CloseContext();
    PhoneBook([](HWND w) { w32test::ClickItem(w, IDCANCEL); });
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, nullptr);
    if (dc == nullptr) return;
    DOCINFOW doc{sizeof doc, u"Next", nullptr, nullptr, 0};
    if (StartDocW(dc, &doc) > 0) AbortDoc(dc);
    DeleteDC(dc);
    w32test::ForgetFinishedJobs();
    w32test::ClearMessageBoxes();
}

// The road run in a forked child killed at the n-th operation of the kind
// (n = 0: not killed); the machine then started again from its folder, as
// the next program finds it. Whether the child died so, and its count of
// the kind's operations when it ended by itself.
struct ChildRun {
    bool killed = false;
    int count = -1;
    std::string error;
};

// The machine started again from its folder, as the next program finds it:
// the objects of this process's machine go with its start.
bool StartAgain() {
    M().context = nullptr;
    M().options = nullptr;
    w32test::StartMachine(M().root.c_str());
    return OpenProgram();
}

ChildRun RunInChild(const Road& road, const FaultKind& kind, int n) {
    ChildRun result;
    if (!w32test::SaveMachine(&result.error)) return result;
    int channel[2];
    if (pipe(channel) != 0) {
        result.error = "no pipe";
        return result;
    }
    const pid_t child = testproc::Fork(result.error);
    if (child == 0) {
        close(channel[0]);
        w32test::ResetOperationCounts();
        if (n > 0) w32test::KillAtNth(kind.fault, n);
        road.run();
        const int count = w32test::CountedOperations(kind.fault);
        if (write(channel[1], &count, sizeof count) != ssize_t(sizeof count)) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    const int status = child > 0 ? testproc::WaitOrFail(child) : -1;
    int count = -1;
    if (child > 0 && read(channel[0], &count, sizeof count) == ssize_t(sizeof count)) result.count = count;
    close(channel[0]);
    result.killed = status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!StartAgain()) result.error += "the printer or a library could not be opened again; ";
    return result;
}

// What the next program's start leaves of the machine before the road (the
// old) and after the clean road (the new), for a road's kill rows.
struct KillReference {
    faultmatrix::Stored old, made;
    std::string error;
};

faultmatrix::Stored StoredNow() {
    return Canonical(WithoutSpentRecords(M().copy->TakeStored()));
}

const KillReference& KillReferenceOf(const Road& road) {
    static std::map<const Road*, KillReference> references;
    auto at = references.find(&road);
    if (at != references.end()) return at->second;
    KillReference& reference = references[&road];
    for (bool run : {false, true}) {
        M().copy->PutBack();
        if (road.prepare) road.prepare();
        if (run) {
            reference.error += RunInChild(road, faultmatrix::kFaultKinds[0], 0).error;
        } else if (!w32test::SaveMachine(&reference.error) || !StartAgain()) {
            reference.error += "the machine could not be started again";
        }
        NextStart();
        (run ? reference.made : reference.old) = StoredNow();
    }
    M().copy->PutBack();
    return reference;
}

// The count of the kind's operations the road makes in a child, as the
// killed children make them.
int ChildCount(const Road& road, const FaultKind& kind) {
    M().copy->PutBack();
    if (road.prepare) road.prepare();
    const ChildRun child = RunInChild(road, kind, 0);
    M().copy->PutBack();
    return child.count;
}

RoadRun RunRoad(const Road& road, const FaultKind* kind, int n, int bound) {
    Machine& m = M();
    RoadRun run;
    m.copy->PutBack();
    if (road.prepare) road.prepare();
    run.before = road.prepare ? Canonical(m.copy->TakeStored()) : m.copy->Taken();
    w32test::ClearMessageBoxes();
    m.handedBack.reset();
    run.countsBefore = faultmatrix::TakeCounts();
    {
        std::optional<faultmatrix::ArmedPoint> armed;
        std::optional<faultmatrix::HeldFile> held;
        if (kind != nullptr && kind->heldFile) {
            held.emplace(road.held()[size_t(n - 1)]);
        } else if (kind != nullptr) {
            armed.emplace(*kind, n, bound);
        } else {
            w32test::ResetOperationCounts();
        }
        run.outcome = road.run();
        for (int k = 0; k < int(w32test::Fault::Count); ++k)
            run.operations[k] = w32test::CountedOperations(w32test::Fault(k));
        run.boundPassed = armed.has_value() && armed->BoundPassed();
    }
    TakeUnusedScripts();
    if (road.finish) road.finish();
    for (const auto& box : w32test::MessageBoxes())
        run.boxes.push_back(box.text);
    if (m.handedBack) run.outcome.answer += HandedBackText(*m.handedBack);
    run.countsAfter = faultmatrix::TakeCounts();
    run.after = Canonical(WithoutSpentRecords(m.copy->TakeStored()));
    w32test::ForgetFinishedJobs();
    return run;
}

const CleanRoad& CleanOf(const Road& road) {
    static std::map<const Road*, CleanRoad> cleans;
    auto at = cleans.find(&road);
    if (at != cleans.end()) return at->second;
    CleanRoad& clean = cleans[&road];
    // Twice: the first sets up what stays for the process's life, the
    // second is the clean road.
    const RoadRun first = RunRoad(road, nullptr, 0, 0);
    const RoadRun second = RunRoad(road, nullptr, 0, 0);
    if (!second.outcome.ok) clean.error = "the clean road does not succeed";
    if (first.outcome.answer != second.outcome.answer ||
        faultmatrix::StoredChanges(first.after, second.after) != "")
        clean.error += "the clean road does not do the same twice: " +
                       faultmatrix::StoredChanges(first.after, second.after);
    clean.clean.outcome = second.outcome;
    clean.clean.stored = second.after;
    clean.clean.counts = {second.countsAfter.blocks - second.countsBefore.blocks,
                          second.countsAfter.handles - second.countsBefore.handles};
    clean.boxes = second.boxes;
    std::copy(std::begin(second.operations), std::end(second.operations), clean.operations);
    clean.heldFiles = road.held ? int(road.held().size()) : 0;
    M().copy->PutBack();
    return clean;
}

// QR_MATRIX_POINTS=FROM-TO keeps only the points in that range (to look at
// a few points of a long row).
const std::vector<Road>& AllRoads();

// Under QR_SWEEP=least a row takes one point: the first or the last, in
// turn over the roads and the fault kinds of the table.
bool LastUnderLeast(const Road& road, const FaultKind& kind) {
    const std::vector<Road>& roads = AllRoads();
    const size_t r = size_t(&road - roads.data());
    const size_t k = size_t(&kind - std::begin(faultmatrix::kFaultKinds));
    return (r + k) % 2 == 1;
}

std::vector<int> OnlyAsked(std::vector<int> points) {
    const char* asked = std::getenv("QR_MATRIX_POINTS");
    if (asked == nullptr || *asked == 0) return points;
    char* end = nullptr;
    const long from = std::strtol(asked, &end, 10);
    const long to = *end == '-' ? std::strtol(end + 1, nullptr, 10) : from;
    std::erase_if(points, [&](int n) { return n < from || n > to; });
    return points;
}

// A kill row: the road in a child killed at each write of the kind in turn
// (the suite's points of a long road), each time the next program's start
// checked against the old machine and the new.
void RunKillRow(const Road& road, const FaultKind& kind) {
    const int count = ChildCount(road, kind);
    ASSERT_GE(count, 0) << "the road's child did not end by itself";
    if (count == 0) return;
    const KillReference& reference = KillReferenceOf(road);
    ASSERT_EQ(reference.error, "");
    const KillReference* firstStep = road.firstStep ? &KillReferenceOf(*road.firstStep) : nullptr;
    if (firstStep != nullptr) {
        ASSERT_EQ(firstStep->error, "");
    }
    const std::vector<int> points =
        OnlyAsked(faultmatrix::RowPoints(count, road.longRoad, LastUnderLeast(road, kind)));
    ::testing::Test::RecordProperty("points", count);
    ::testing::Test::RecordProperty("swept", int(points.size()));
    const bool trace = std::getenv("QR_MATRIX_TRACE") != nullptr;
    std::vector<int> notKilled, broken;
    std::string failures;
    for (int n : points) {
        if (trace) std::fprintf(stderr, "%s %s point %d of %d\n", road.name, kind.name, n, count);
        M().copy->PutBack();
        if (road.prepare) road.prepare();
        const ChildRun child = RunInChild(road, kind, n);
        ASSERT_EQ(child.error, "") << "point " << n;
        if (!child.killed) {
            notKilled.push_back(n);
            continue;
        }
        NextStart();
        const faultmatrix::Stored now = StoredNow();
        std::string promise = faultmatrix::CheckKilled(reference.old, reference.made, now);
        // A road of two changes, each stored as it is made: killed between
        // them it leaves its first change whole.
        if (!promise.empty() && firstStep != nullptr &&
            faultmatrix::StoredChanges(firstStep->made, now).empty())
            promise.clear();
        if (promise.empty()) continue;
        broken.push_back(n);
        if (broken.size() <= 3)
            failures += "point " + std::to_string(n) + " of " + std::to_string(count) + ": " + promise;
    }
    M().copy->PutBack();
    EXPECT_EQ(notKilled, std::vector<int>{}) << "the child was not killed at these writes: it made fewer";
    EXPECT_EQ(broken, std::vector<int>{}) << broken.size() << " of " << points.size() << " points swept ("
                                          << count << " in all) broke the promise; the first:\n"
                                          << failures;
}

class FaultMatrix : public ::testing::TestWithParam<Row> {
  protected:
    static void SetUpTestSuite() {
        if (!M().copy) MakeMachine();
    }
};

TEST_P(FaultMatrix, EveryPointKeepsThePromises) {
    ASSERT_EQ(M().setupError, "") << "the machine could not be made";
    const Road& road = *GetParam().road;
    const FaultKind& kind = *GetParam().kind;
    if (kind.killed) {
        RunKillRow(road, kind);
        return;
    }
    const CleanRoad& clean = CleanOf(road);
    ASSERT_EQ(clean.error, "");
    const CleanRoad* firstStep = road.firstStep ? &CleanOf(*road.firstStep) : nullptr;
    if (firstStep != nullptr) {
        ASSERT_EQ(firstStep->error, "");
    }
    const CleanRoad* withoutStep = road.withoutStep ? &CleanOf(*road.withoutStep) : nullptr;
    if (withoutStep != nullptr) {
        ASSERT_EQ(withoutStep->error, "");
    }
    const int count = kind.heldFile ? clean.heldFiles : clean.operations[int(kind.fault)];
    const int bound = 4 * (clean.operations[int(w32test::Fault::RegistryRead)] +
                           (kind.heldFile ? 0 : clean.operations[int(kind.fault)])) +
                      2000;
    const std::vector<int> points =
        OnlyAsked(faultmatrix::RowPoints(count, road.longRoad, LastUnderLeast(road, kind)));
    RecordProperty("points", count);
    RecordProperty("swept", int(points.size()));
    std::string failures;
    std::map<std::string, std::vector<int>> byPromise;
    int failed = 0;
    // QR_MATRIX_TRACE=1 names each point before it runs (for a point that
    // ends the process).
    const bool trace = std::getenv("QR_MATRIX_TRACE") != nullptr;
    for (int n : points) {
        if (trace) std::fprintf(stderr, "%s %s point %d of %d\n", road.name, kind.name, n, count);
        RoadRun run = RunRoad(road, &kind, n, bound);
        // A box the clean road does not show is the road's word of a
        // failure; a road without a result succeeded when it said nothing.
        bool newBox = false;
        // The settings library's notice that names the held set file as
        // unreadable is true of it and tells the person why that set is not
        // listed: it is a word said, but the road's own work (on the other
        // sets) is judged by the rest.
        const bool libraryRoad = std::string(road.name).rfind("Library", 0) == 0;
        const std::u16string heldPath = kind.heldFile && libraryRoad ? road.held()[size_t(n - 1)] : u"";
        for (const std::u16string& box : run.boxes) {
            if (!heldPath.empty() && box.find(heldPath) != std::u16string::npos) {
                run.outcome.told = true;
                continue;
            }
            newBox = newBox || std::find(clean.boxes.begin(), clean.boxes.end(), box) == clean.boxes.end();
        }
        run.outcome.told = run.outcome.told || newBox;
        if (road.okWhenSilent) run.outcome.ok = run.outcome.ok && !newBox;
        run.after = WithoutToldRecords(run.boxes, run.before, run.after);
        faultmatrix::Stored kept; // the files saved, the registry as it was
        if (road.noticeKeepsFiles && run.outcome.told) {
            for (const auto& [name, value] : run.before)
                if (name.rfind("reg:", 0) == 0) kept[name] = value;
            for (const auto& [name, value] : clean.clean.stored)
                if (name.rfind("file:", 0) == 0) kept[name] = value;
        }
        // The first change stored whole, the second failed and said so: the
        // machine is held to what the first change alone stores.
        if (firstStep != nullptr && !run.outcome.ok && run.outcome.told &&
            faultmatrix::StoredChanges(firstStep->clean.stored, run.after) == "")
            kept = run.after;
        // A book that could not be read (held open), and the person told so,
        // then saved as another book or another book opened: that is what
        // the person asked after a told failure. The named book and the
        // window's remembering of the book it shows may change; the held
        // book and everything else may not.
        if (kind.heldFile && road.named != nullptr && run.outcome.told && !run.outcome.ok) {
            kept = run.before;
            for (const auto& [name, value] : run.after)
                if (NamesFile(name, road.named) || name.ends_with("\\PhoneBook_FullPath") ||
                    name.ends_with("\\PhoneBook_Name"))
                    kept[name] = value;
        }
        // The folder a library dialog remembers for its file dialog is the
        // dialog's convenience: a write of it that fails leaves the folder it
        // remembered before, which loses the person nothing; a road that
        // succeeded is not held to it.
        if (run.outcome.ok)
            for (const auto& [name, value] : clean.clean.stored) {
                const bool remembered =
                    name.ends_with("\\UsetEdit LoadFile") || name.ends_with("\\UsetSave SaveFile");
                const auto before = run.before.find(name);
                const auto after = run.after.find(name);
                if (remembered && before != run.before.end() && after != run.after.end() &&
                    after->second == before->second)
                    after->second = value;
            }
        // A step the person was told failed was not made: the person's OK
        // after the notice that hands back exactly what the road without
        // that step hands back asked for that road, and the machine is held
        // to what it stores, unless it holds the whole road (the failure
        // told was another, mended before the step). Any other answer is
        // held to the whole road.
        const faultmatrix::Stored& from = !kept.empty() && run.after == kept ? kept : run.before;
        std::string broken = faultmatrix::Check(clean.clean, from, run.countsBefore, run.outcome, run.after,
                                                run.countsAfter, run.boundPassed);
        if (!broken.empty() && withoutStep != nullptr && run.outcome.ok && run.outcome.told &&
            run.outcome.answer == withoutStep->clean.outcome.answer)
            broken = faultmatrix::Check(withoutStep->clean, from, run.countsBefore, run.outcome, run.after,
                                        run.countsAfter, run.boundPassed);
        if (broken.empty()) continue;
        // Each promise's broken points, by the promise's first line.
        for (size_t at = 0; at < broken.size();) {
            const size_t end = broken.find('\n', at);
            const std::string line = broken.substr(at, end - at);
            if (line.rfind("the road", 0) == 0 || line.rfind("memory", 0) == 0 ||
                line.rfind("kernel", 0) == 0)
                byPromise[line.substr(0, std::min(line.find(" (from byte"), line.find(':')))].push_back(n);
            at = end == std::string::npos ? broken.size() : end + 1;
        }
        if (++failed <= 3) {
            std::string boxes;
            for (const std::u16string& box : run.boxes)
                boxes += " \"" + Utf8(box) + "\"";
            failures += "point " + std::to_string(n) + " of " + std::to_string(count) +
                        (run.outcome.ok ? " (said it succeeded)" : " (failed)") + ", boxes:" + boxes + "\n" +
                        broken;
        }
    }
    M().copy->PutBack();
    std::string summary;
    for (const auto& [promise, at] : byPromise) {
        summary += promise + ": points";
        for (int n : at)
            summary += " " + std::to_string(n);
        summary += "\n";
    }
    EXPECT_EQ(failed, 0) << failed << " of " << points.size() << " points swept (" << count
                         << " in all) broke a promise:\n"
                         << summary << "the first:\n"
                         << failures;
}

// The table's roads and the prints of each kind in each page language.
const std::vector<Road>& AllRoads() {
    static const std::vector<Road> roads = [] {
        static std::vector<std::string> names;
        names.reserve(std::size(kPrintKinds) * std::size(kPageLanguages));
        std::vector<Road> all(std::begin(kRoads), std::end(kRoads));
        for (const PrintKind& kind : kPrintKinds)
            for (const PageLanguage& language : kPageLanguages) {
                names.push_back(std::string("Print") + kind.name + language.name);
                all.push_back({names.back().c_str(), kind.run, true, kind.held, language.prepare});
            }
        return all;
    }();
    return roads;
}

// The rows in the order the program registers them. A road's clean run and
// its reference for the kill rows are made once in a process, and take
// longer than a row's points: when the suite runs the program in pieces
// (GoogleTest's GTEST_TOTAL_SHARDS, which deals the registered rows out in
// turn, the p-th to piece p mod n), the rows are ordered so that each piece
// is dealt a run of whole roads (a road split only where one piece's share
// ends), and each piece roads from the whole table (the roads taken in turn
// for the pieces), rather than every road's rows of one fault kind.
std::vector<Row> AllRows() {
    const std::vector<Road>& roads = AllRoads();
    const char* shards = std::getenv("GTEST_TOTAL_SHARDS");
    const size_t pieces = shards != nullptr ? size_t(std::max(1, std::atoi(shards))) : 1;
    std::vector<Row> byRoad;
    for (size_t first = 0; first < pieces; ++first)
        for (size_t at = first; at < roads.size(); at += pieces)
            for (const FaultKind& kind : faultmatrix::kFaultKinds) {
                if (kind.heldFile && roads[at].held == nullptr) continue;
                byRoad.push_back({&roads[at], &kind});
            }
    // Piece k is dealt the positions k, k + n, k + 2n, ...: its share of
    // byRoad is the next run of as many rows.
    std::vector<Row> rows(byRoad.size());
    size_t next = 0;
    for (size_t k = 0; k < pieces; ++k)
        for (size_t position = k; position < rows.size(); position += pieces)
            rows[position] = byRoad[next++];
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Roads, FaultMatrix, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.road->name) + "_" + info.param.kind->name;
                         });

} // namespace

// The matrix runs thousands of roads in one 32-bit process: under the
// sanitizers (whose runtime asks for this; the build without them never
// calls it) a smaller quarantine for freed memory keeps the allocator
// within the address space (the environment's ASAN_OPTIONS still has the
// last word).
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}
