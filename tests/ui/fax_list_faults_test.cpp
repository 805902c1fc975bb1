// The person's fax lists under faults: a printer whose ring holds the list of
// an application's fax and whose user default is a fax to a list of its own.
// The roads that read or write the lists (the Fax page opened and closed with
// OK, a document started and aborted, a fax job) run with registry reads
// failing once or from one read on, or an allocation failing, at each point
// in turn. Every road ends; it goes through whole, or it fails and says so,
// and then the lists and the ring are as they were; the default's list never
// changes.
#include "ui/support/fax_fixture.h"
#include "ui/support/fax_list_roads.h"
#include "ui/support/message_boxes.h"
#include "ui/support/phone_list_file.h"

#include "settings/drv_devmode.h"
#include "support/fault_matrix.h"
#include "support/fault_sweep.h"

#include <w32/testing.h>

#include <string>
#include <vector>

namespace {

using faxroads::Arm;
using faxroads::Lists;
using faxroads::Outcome;
using uitest::kPrinter;

enum class Kind { Sheet, StartAbort, Job };

struct Road {
    const char* name;
    Kind kind;
    bool onDefault;                   // the sheet starts from the user's stored default
    const char16_t* added;            // a destination the person adds (null: none)
    std::vector<std::string> numbers; // what the road's list or job holds when it goes through
};

struct Fault {
    const char* name;
    w32test::Fault kind;
    bool fromThenOn;
    Arm when; // for the sheet roads
};

const Road kRoads[] = {
    {"PageOkUnchanged", Kind::Sheet, false, nullptr, {"0311112222"}},
    {"PageOkAdded", Kind::Sheet, false, u"0322223333", {"0311112222", "0322223333"}},
    {"PageOkOnTheDefault", Kind::Sheet, true, u"0322223333", {"0399990000", "0322223333"}},
    {"StartAndAbortDoc", Kind::StartAbort, false, nullptr, {}},
    {"FaxJob", Kind::Job, false, nullptr, {"0311112222"}},
};

const Fault kFaults[] = {
    {"ReadsOnce", w32test::Fault::RegistryRead, false, Arm::AtOk},
    {"ReadsFromThenOn", w32test::Fault::RegistryRead, true, Arm::AtOk},
    {"AllocationAtOpen", w32test::Fault::Alloc, false, Arm::AtOpen},
};

struct Case {
    const Road* road;
    const Fault* fault;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.road->name << " " << c.fault->name;
}

class FaxListMachine : public uitest::FaxPrinterTest {
  protected:
    void SetUp() override {
        FaxPrinterTest::SetUp();
        if (HasFatalFailure()) return;
        // The user's default: a fax to one number, kept at level 9.
        const Outcome kept = Sheet(FaxDefaults(0), u"0399990000", Arm::AtOk, nullptr);
        ASSERT_TRUE(kept.done);
        default_ = kept.dm;
        PRINTER_INFO_8W info{&default_.dmPublic};
        ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&info), 0));
        // An application's fax to another number, in the ring.
        const Outcome own = Sheet(FaxDefaults(0), u"0311112222", Arm::AtOk, nullptr);
        ASSERT_TRUE(own.done);
        application_ = own.dm;
        ASSERT_NE(DWORD{application_.PhoneListId}, DWORD{default_.PhoneListId});
        machine_ = faxroads::TakeLists();
        w32test::ClearMessageBoxes();
    }

    // The sheet road: on `input`, `added` typed in, the fault (if any) armed
    // at `when`.
    Outcome Sheet(const DRV_DEVMODE& input, const char16_t* added, Arm when, const Fault* fault, int n = 0) {
        return faxroads::FaxPageOk(
            printer_, input,
            [added](HWND page) {
                if (added) faxroads::AddDestination(page, added);
            },
            when, [&] { ArmFault(fault, n); }, [&] { DisarmFault(fault); });
    }

    void ArmFault(const Fault* fault, int n) {
        w32test::ResetOperationCounts();
        if (fault == nullptr || n == 0) return;
        if (fault->fromThenOn)
            w32test::FailFromNth(fault->kind, n);
        else
            w32test::FailNth(fault->kind, n);
    }
    void DisarmFault(const Fault* fault) {
        if (fault == nullptr) return;
        made_ = w32test::CountedOperations(fault->kind);
        w32test::FailNth(fault->kind, 0);
    }

    Outcome Run(const Road& road, const Fault& fault, int n, std::vector<std::string>* faxed) {
        switch (road.kind) {
        case Kind::Sheet:
            return Sheet(road.onDefault ? default_ : application_, road.added, fault.when, &fault, n);
        case Kind::StartAbort:
            return faxroads::StartAndAbort(
                application_, [&] { ArmFault(&fault, n); }, [&] { DisarmFault(&fault); });
        case Kind::Job:
            return faxroads::PrintJob(
                application_, [&] { ArmFault(&fault, n); }, [&] { DisarmFault(&fault); }, faxed);
        }
        return {};
    }

    // The machine's lists as SetUp made them.
    void PutBack() {
        for (const std::u16string& name : uitest::TempFiles(u"vpb")) {
            WCHAR folder[MAX_PATH] = {};
            GetTempPathW(MAX_PATH, folder);
            DeleteFileW((folder + name).c_str());
        }
        WCHAR folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        for (const auto& [name, bytes] : machine_.files)
            machine::PutMachineFile(folder + name, bytes);
        const std::u16string ring = printerkey::PrinterKeyPath(kPrinter) + u"\\TempPlistID";
        RegDeleteKeyW(HKEY_CURRENT_USER, ring.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, ring.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        for (const auto& [path, value] : machine_.ring) {
            if (path.back() == u'\\') continue;
            const std::u16string name = path.substr(path.rfind(u'\\') + 1);
            const std::string data = value.substr(value.find(':') + 1);
            RegSetValueExW(key, name.c_str(), 0, DWORD(std::stoul(value.substr(0, value.find(':')))),
                           reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()));
        }
        RegCloseKey(key);
        ASSERT_TRUE(faxroads::TakeLists() == machine_);
    }

    bool RingRecords(DWORD id) const {
        const Lists now = faxroads::TakeLists();
        for (const auto& [path, value] : now.ring) {
            const std::string data = value.substr(value.find(':') + 1);
            if (value.rfind("4:", 0) == 0 && data.size() == 4 &&
                (*reinterpret_cast<const DWORD*>(data.data()) & 0xFFFF) == (id & 0xFFFF))
                return true;
        }
        return false;
    }

    alignas(8) DRV_DEVMODE default_{};
    alignas(8) DRV_DEVMODE application_{};
    Lists machine_;
    int made_ = 0;
};

class FaxListFaults : public FaxListMachine, public ::testing::WithParamInterface<Case> {};

TEST_P(FaxListFaults, TheRoadEndsAndGoesThroughWholeOrSaysSo) {
    const Road& road = *GetParam().road;
    const Fault& fault = *GetParam().fault;
    std::vector<std::string> faxed;
    const std::string defaultList = machine::ReadMachineFile(uitest::PhoneListPath(default_.PhoneListId));
    ASSERT_EQ(faxroads::ListNumbers(default_.PhoneListId), std::vector<std::string>{"0399990000"});

    PutBack();
    const Outcome clean = Run(road, fault, 0, &faxed);
    const int points = made_;
    ASSERT_TRUE(clean.done) << "the clean road";
    ASSERT_FALSE(clean.told);
    ASSERT_GT(points, 0);
    RecordProperty("points", points);

    // A sheet's OK makes over a thousand reads: the suite takes a spread of
    // the reads of a road that long (the list's own reads are swept whole by
    // the phone-list tests); QR_SWEEP=all (make sweep) takes every point.
    const bool longReads = fault.kind == w32test::Fault::RegistryRead && points > 200;
    for (int n : longReads ? sweep::Spread(points) : sweep::Spread(points, points)) {
        SCOPED_TRACE("point " + std::to_string(n) + " of " + std::to_string(points));
        PutBack();
        w32test::ClearMessageBoxes();
        const Outcome faulted = Run(road, fault, n, &faxed);
        // The road ended: it made no more operations than a bound (a sheet
        // given up after a failed OK makes its Cancel's too).
        EXPECT_LE(made_, 2 * points + 64) << "the road went on";
        const Lists after = faxroads::TakeLists();
        EXPECT_EQ(machine::ReadMachineFile(uitest::PhoneListPath(default_.PhoneListId)), defaultList)
            << "the stored default's list changed";
        if (!faulted.done) {
            EXPECT_TRUE(faulted.told) << "failed without a word";
            std::string told;
            for (const std::u16string& box : faulted.boxes)
                told += std::string(box.begin(), box.end()) + " ";
            EXPECT_EQ(faxroads::ListsDifference(machine_, after), "")
                << "a road that failed changed them; told " << told;
            continue;
        }
        switch (road.kind) {
        case Kind::Sheet: {
            const DRV_DEVMODE& dm = faulted.dm;
            EXPECT_EQ(dm.lpOutput, 1) << "the fax came back as a print";
            EXPECT_EQ(faxroads::ListNumbers(dm.PhoneListId), road.numbers);
            EXPECT_EQ(SHORT{dm.wRecipientCount}, SHORT(road.numbers.size()));
            EXPECT_TRUE(RingRecords(dm.PhoneListId)) << "the list is outside the ring";
            break;
        }
        case Kind::StartAbort:
            EXPECT_EQ(faxroads::ListsDifference(machine_, after), "") << "a document changed them";
            break;
        case Kind::Job:
            EXPECT_EQ(faxed, road.numbers);
            EXPECT_EQ(faxroads::ListsDifference(machine_, after), "") << "a fax job changed them";
            break;
        }
    }
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Road& road : kRoads)
        for (const Fault& fault : kFaults)
            if (road.kind == Kind::Sheet || fault.kind == w32test::Fault::RegistryRead)
                cases.push_back({&road, &fault});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Roads, FaxListFaults, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.road->name) + info.param.fault->name;
                         });

// A list file that another program holds open without sharing, or no memory
// to read the list into, as the sheet opens on the application's fax: the
// sheet does not open and says what failed; the application keeps its fax
// and the list stays as it was.
TEST_F(FaxListMachine, AListTheSheetCannotReadKeepsTheSheetShutAndSaysWhy) {
    const std::u16string list = uitest::PhoneListPath(application_.PhoneListId);
    HANDLE held =
        CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Outcome refused = Sheet(application_, u"0322223333", Arm::AtOk, nullptr);
    CloseHandle(held);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.boxes, std::vector<std::u16string>{u"#22312[" + list + u"]/#22302"});
    EXPECT_EQ(faxroads::ListsDifference(machine_, faxroads::TakeLists()), "");

    // The other program let go: the sheet shows the list, and OK hands back
    // the fax to both numbers.
    const Outcome ok = Sheet(application_, u"0322223333", Arm::AtOk, nullptr);
    ASSERT_TRUE(ok.done);
    EXPECT_EQ(ok.dm.lpOutput, 1);
    EXPECT_EQ(faxroads::ListNumbers(ok.dm.PhoneListId),
              (std::vector<std::string>{"0311112222", "0322223333"}));
}

} // namespace
