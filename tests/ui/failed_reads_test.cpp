// Registry reads that fail (the read itself, not a value missing) on the
// roads that open the printer's settings: the document sheet's OK and
// Cancel, the device sheet's OK and Cancel, DocumentPropertiesW and a print.
// Each read a road makes fails once, and then from that read on. Afterwards
// every stored value stands as before (the printer key with its blocks,
// version and book mode, and the printer's stored DEVMODE), as the next
// process would read them; a road that could not do its work said so (a box,
// or an error the application sees); a print that went through printed what
// the clean print printed.
#include "ui/support/ui_fixture.h"

#include "settings/drv_devmode.h"
#include "support/fault_sweep.h"
#include "support/printer_key.h"
#include "support/print_document.h"

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/msgbox.h>
#include <w32/testing/spooler.h>
#include <w32/testing/user.h>

#include <optional>
#include <string>
#include <vector>

// The sweep opens the sheets some 3,000 times in one process. The
// sanitizer's quarantine of freed blocks, left at its default, grows past
// 300 MB, which a 32-bit process under qemu has no room for beside the
// sanitizer's shadow; a smaller one still holds every block freed within
// the last few openings. (Its runtime asks for this; the build without the
// sanitizers never calls it.)
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32";
}

namespace {

using uitest::kPrinter;

// What the person stored, as the next process reads it.
struct Stored {
    printerkey::KeyContents key;
    std::vector<BYTE> devmode;
    bool operator==(const Stored&) const = default;
};

// Sets a text value of a key below the printer key.
void SetText(const std::u16string& below, const char16_t* name, const std::u16string& text) {
    HKEY key = nullptr;
    const std::u16string path = printerkey::PrinterKeyPath(kPrinter) + u"\\" + below;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS)
        << "key";
    EXPECT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// What a road did: whether it told a failure (a box, or an error answered to
// the application) and, for a print, the bytes it printed.
struct Outcome {
    bool told = false;
    std::string printed;
    bool notSaved = false; // the notice that the settings were not saved
};

constexpr char16_t kNotSaved[] = u"#25701";

// The person's machine: the printer with the fax unit, secure print on the
// hard disk, a stapling output unit and the PCL page language, whose setting
// blocks the person made their own; and the roads that read it.
class KeptMachine : public uitest::UiLibraryTest {
  protected:
    void SetUp() override {
        UiLibraryTest::SetUp();
        if (HasFatalFailure()) return;
        InstallFaxUnit();
        EditStored([](DRV_DEVMODE& dm) {
            dm.lpHardDisk = 2;
            dm.lpPDLType = 1;
            dm.lpOutputUnit = 2; // an output unit that staples
        });
        // The sheet's first opening writes this driver's blocks; the person
        // then made them their own.
        DocumentSheetCancel();
        SetText(u"WaterMark\\WMarkListData0", u"Watermark String", u"Kept watermark");
        SetText(u"FontSubTbl\\TTFont List", u"TTFaceName0", u"Kept Face");
        SetText(u"Fax Cover Sheet", u"Subject", u"Kept subject");
        // The book mode's first reading writes its record.
        DocumentProperties();
        // The settings an application prints with, asked outside any fault.
        ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &job_.dmPublic,
                                      nullptr, DM_OUT_BUFFER),
                  IDOK);
    }

    Stored TakeStored() { return {printerkey::PrinterKeyContents(kPrinter), StoredDevmode()}; }

    // Boxes shown since `before` boxes had been.
    static bool BoxesSince(size_t before) { return w32test::MessageBoxes().size() > before; }

    // The person's hand in the next sheet: it presses `button`; when a box
    // says the OK did not go through, the sheet stays open and the person
    // gives up with Cancel. A sheet that does not open leaves the script for
    // the next one (scripts are queued once).
    void Person(int button) {
        boxes_ = w32test::MessageBoxes().size();
        opened_ = false;
        button_ = button;
        if (w32test::PendingUserScripts() != 0) return;
        w32test::PushUserScript([this](HWND sheet) {
            opened_ = true;
            w32test::PressSheetButton(sheet, button_);
            if (button_ == PSBTN_OK && BoxesSince(boxes_) && IsWindow(sheet))
                w32test::PressSheetButton(sheet, PSBTN_CANCEL);
        });
    }
    // Told: a box was shown, or the sheet did not open.
    Outcome SheetTold(bool refused) const {
        Outcome outcome{refused || !opened_ || BoxesSince(boxes_), {}};
        const auto boxes = w32test::MessageBoxes();
        for (size_t i = boxes_; i < boxes.size(); ++i)
            outcome.notSaved = outcome.notSaved || boxes[i].text == kNotSaved;
        return outcome;
    }

  public:
    // The roads.
    Outcome DocumentSheet(int button) {
        Person(button);
        alignas(8) DRV_DEVMODE dm{};
        const LONG result = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &dm.dmPublic,
                                                nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
        return SheetTold(result < 0);
    }
    Outcome DocumentSheetOk() { return DocumentSheet(PSBTN_OK); }
    Outcome DocumentSheetCancel() { return DocumentSheet(PSBTN_CANCEL); }

    Outcome DeviceSheet(int button) {
        auto sheets = Export<PFNPROPSHEETUI>("DrvDevicePropertySheets");
        std::u16string name = kPrinter;
        DEVICEPROPERTYHEADER header{sizeof header, 0, printer_, name.data()};
        Person(button);
        DWORD result = 0;
        const LONG shown = CommonPropertySheetUIW(nullptr, sheets, LPARAM(&header), &result);
        return SheetTold(shown < 0);
    }
    Outcome DeviceSheetOk() { return DeviceSheet(PSBTN_OK); }
    Outcome DeviceSheetCancel() { return DeviceSheet(PSBTN_CANCEL); }

    Outcome DocumentProperties() {
        alignas(8) DRV_DEVMODE dm{};
        const LONG result = DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), &dm.dmPublic,
                                                nullptr, DM_OUT_BUFFER);
        return {result != IDOK, {}};
    }

    // A page of text printed with the printer's settings as an application
    // has them (asked before the print, outside the failing reads).
    Outcome Print() {
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &job_.dmPublic);
        if (dc == nullptr) return {true, {}};
        bool ok = printing::StartDocument(dc, u"Reads") > 0;
        const bool started = ok;
        ok = ok && StartPage(dc) > 0;
        ok = ok && TextOutW(dc, 300, 300, u"Text in a face", 14) && EndPage(dc) > 0;
        if (ok)
            ok = EndDoc(dc) > 0;
        else if (started)
            AbortDoc(dc);
        DeleteDC(dc);
        const auto jobs = w32test::Jobs(kPrinter);
        const bool printed = ok && !jobs.empty() && jobs.back().state == w32test::PrintJob::State::Printed;
        return {!ok, printed ? jobs.back().bytes : std::string()};
    }

  protected:
    alignas(8) DRV_DEVMODE job_{};
    size_t boxes_ = 0;
    bool opened_ = false;
    int button_ = PSBTN_CANCEL;
};

struct Road {
    const char* name;
    Outcome (KeptMachine::*run)();
};

enum class Failing { Once, FromThenOn };

struct ReadCase {
    const Road* road;
    Failing failing;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.road->name << (c.failing == Failing::Once ? " once" : " from then on");
}

class FailedReads : public KeptMachine, public ::testing::WithParamInterface<ReadCase> {
  protected:
    Outcome Run(Outcome (KeptMachine::*run)()) { return (this->*run)(); }
};

const Road kRoads[] = {
    {"DocumentSheetOk", &KeptMachine::DocumentSheetOk},
    {"DocumentSheetCancel", &KeptMachine::DocumentSheetCancel},
    {"DeviceSheetOk", &KeptMachine::DeviceSheetOk},
    {"DeviceSheetCancel", &KeptMachine::DeviceSheetCancel},
    {"DocumentProperties", &KeptMachine::DocumentProperties},
    {"Print", &KeptMachine::Print},
};

TEST_P(FailedReads, StoredValuesStandOrTheRoadSaysSo) {
    const ReadCase c = GetParam();
    // The clean road, twice: the first sets up what stays for the machine's
    // life, the second gives the reads to fail and what the road does.
    Run(c.road->run);
    const Stored before = TakeStored();
    Outcome clean;
    const int count = sweep::CountOperations(w32test::Fault::RegistryRead, [&] { clean = Run(c.road->run); });
    ASSERT_FALSE(clean.told);
    ASSERT_EQ(TakeStored(), before) << "the clean road changes what is stored";
    ASSERT_GT(count, 0);
    RecordProperty("readPoints", count);
    const bool deviceSheet =
        c.road->run == &KeptMachine::DeviceSheetOk || c.road->run == &KeptMachine::DeviceSheetCancel;

    for (int n : sweep::Spread(count)) {
        SCOPED_TRACE("failing read " + std::to_string(n) + " of " + std::to_string(count));
        Outcome faulted;
        {
            sweep::FailingNth failing(w32test::Fault::RegistryRead, n, c.failing == Failing::FromThenOn);
            faulted = Run(c.road->run);
        }
        const Stored after = TakeStored();
        EXPECT_EQ(printerkey::FirstKeyDifference(before.key, after.key), "none");
        EXPECT_TRUE(after.devmode == before.devmode) << "the stored DEVMODE changed";
        // One read failing says nothing of the printer key's version: the
        // device sheet, which stores no settings of the key, does not say
        // they were not saved.
        if (deviceSheet && c.failing == Failing::Once) {
            EXPECT_FALSE(faulted.notSaved);
        }
        if (c.road->run == &KeptMachine::Print && !faulted.told) {
            EXPECT_EQ(sweep::FirstDifference(clean.printed, faulted.printed), "");
        }
        if (after != before) return; // one point is enough to see the fault
    }
}

std::vector<ReadCase> AllCases() {
    std::vector<ReadCase> cases;
    for (const Road& road : kRoads)
        for (Failing failing : {Failing::Once, Failing::FromThenOn})
            cases.push_back({&road, failing});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, FailedReads, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             return std::string(info.param.road->name) +
                                    (info.param.failing == Failing::Once ? "Once" : "FromThenOn");
                         });

// ---- Why a call failed --------------------------------------------------------

// An application's calls that read the printer's settings, each with a read
// or an allocation of its own failing: the call either answers what the
// clean call answers, or fails and leaves the thread's last error saying
// why (the status of the read that failed, or the memory that ran out),
// whatever the driver freed on its way out. An answer of its own (no
// papers, no stapling) for settings it could not read is neither.
struct Answer {
    bool failed = false;
    LONG value = 0;
    DWORD error = 0; // the last error after a failed call
};

struct Call {
    const char* name;
    // Runs the call with the thread's last error cleared first.
    Answer (*run)(HANDLE printer);
};

Answer Answered(bool failed, LONG value) {
    return {failed, value, failed ? GetLastError() : 0};
}

Answer RunDocumentProperties(HANDLE printer) {
    alignas(8) DRV_DEVMODE dm{};
    SetLastError(0);
    const LONG result = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(kPrinter), &dm.dmPublic,
                                            nullptr, DM_OUT_BUFFER);
    return Answered(result != IDOK, result);
}

template <WORD kCapability> Answer RunDeviceCapabilities(HANDLE) {
    std::vector<BYTE> out(64 * 1024);
    SetLastError(0);
    const int result =
        DeviceCapabilitiesW(kPrinter, nullptr, kCapability, reinterpret_cast<LPWSTR>(out.data()), nullptr);
    return Answered(result == -1, result);
}

// StartDocW on a DC made before the faults (the document ended after them):
// the value is whether it started, the job's number differing from run to
// run.
HDC g_dc = nullptr;
Answer RunStartDoc(HANDLE) {
    SetLastError(0);
    const bool started = printing::StartDocument(g_dc, u"Reasons") > 0;
    return Answered(!started, started ? 1 : 0);
}

const Call kCalls[] = {
    {"DocumentPropertiesW", &RunDocumentProperties},
    {"DeviceCapabilitiesBins", &RunDeviceCapabilities<DC_BINS>},
    {"DeviceCapabilitiesPapers", &RunDeviceCapabilities<DC_PAPERS>},
    {"DeviceCapabilitiesPaperNames", &RunDeviceCapabilities<DC_PAPERNAMES>},
    {"DeviceCapabilitiesStaple", &RunDeviceCapabilities<DC_STAPLE>},
    {"StartDoc", &RunStartDoc},
};

struct CallFault {
    w32test::Fault kind;
    bool fromThenOn;
    const char* name;
};

const CallFault kCallFaults[] = {
    {w32test::Fault::RegistryRead, false, "ReadOnce"},
    {w32test::Fault::RegistryRead, true, "ReadFromThenOn"},
    {w32test::Fault::Alloc, false, "Alloc"},
};

struct CallCase {
    const Call* call;
    const CallFault* fault;
};

void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.call->name << " " << c.fault->name;
}

class FailedCalls : public KeptMachine, public ::testing::WithParamInterface<CallCase> {
  protected:
    // One run of the call, under the n-th operation of the fault failing
    // (none for n = 0).
    Answer Run(const Call& call, const CallFault& fault, int n) {
        const bool startDoc = call.run == &RunStartDoc;
        if (startDoc) {
            g_dc = CreateDCW(nullptr, kPrinter, nullptr, &job_.dmPublic);
            EXPECT_NE(g_dc, nullptr);
        }
        Answer answer;
        {
            std::optional<sweep::FailingNth> failing;
            if (n > 0) failing.emplace(fault.kind, n, fault.fromThenOn);
            answer = call.run(printer_);
        }
        if (startDoc) {
            if (!answer.failed) AbortDoc(g_dc);
            DeleteDC(g_dc);
            g_dc = nullptr;
        }
        return answer;
    }
};

TEST_P(FailedCalls, AFailedCallSaysWhy) {
    const CallCase c = GetParam();
    Run(*c.call, *c.fault, 0); // what stays for the machine's life is set up
    Answer clean;
    const int count = sweep::CountOperations(c.fault->kind, [&] { clean = Run(*c.call, *c.fault, 0); });
    ASSERT_FALSE(clean.failed) << "the clean call fails";
    int failures = 0;
    for (int n : sweep::Spread(count)) {
        SCOPED_TRACE(std::string(c.fault->name) + " " + std::to_string(n) + " of " + std::to_string(count));
        const Answer faulted = Run(*c.call, *c.fault, n);
        if (!faulted.failed) {
            EXPECT_EQ(faulted.value, clean.value) << "an answer other than the clean call's";
            continue;
        }
        ++failures;
        // A registry read fails here with ERROR_OUTOFMEMORY; memory that runs
        // out says ERROR_NOT_ENOUGH_MEMORY, or ERROR_OUTOFMEMORY as some
        // calls of Windows have it.
        EXPECT_TRUE(faulted.error == ERROR_OUTOFMEMORY || faulted.error == ERROR_NOT_ENOUGH_MEMORY)
            << "last error " << faulted.error;
    }
    RecordProperty("points", count);
    RecordProperty("failures", failures);
}

std::vector<CallCase> AllCallCases() {
    std::vector<CallCase> cases;
    for (const Call& call : kCalls)
        for (const CallFault& fault : kCallFaults)
            cases.push_back({&call, &fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, FailedCalls, ::testing::ValuesIn(AllCallCases()),
                         [](const ::testing::TestParamInfo<CallCase>& info) {
                             return std::string(info.param.call->name) + info.param.fault->name;
                         });

} // namespace
