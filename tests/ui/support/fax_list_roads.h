// The roads on which a person's fax lists are read and written, as bodies
// another test may run under its own faults: the document sheet opened on a
// DEVMODE, its Fax page given fax output and acted on, and OK; a document
// started and aborted; a fax job printed. Each says what it did and whether
// it told the person or the application of a failure; what the machine
// holds of the lists (the ring and every list file) is taken by TakeLists.
#pragma once

#include <w32/testing.h>
#include <w32/testing/comctl.h>
#include <w32/testing/user.h>
#include <w32/windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "support/job_lines.h"
#include "support/machine_file.h"
#include "support/printer_key.h"
#include "tools/jobreader/jobreader.h"
#include "ui/support/phone_list_file.h"
#include "ui/support/ui_fixture.h"

namespace faxroads {

inline constexpr int kFaxPage = 6; // the Fax page's place in the document sheet

// What a road did: whether it went through (the sheet answered IDOK, the
// document printed or was aborted as asked) and whether it told a failure
// (a box, or a failed call); a sheet's DEVMODE handed back.
struct Outcome {
    bool done = false;
    bool told = false;
    alignas(8) DRV_DEVMODE dm{};
    std::vector<std::u16string> boxes; // "text/caption" of the boxes the road showed
};

// When a sheet road's fault is armed: as the sheet opens (disarmed once the
// Fax page shows), or just before OK (disarmed after it).
enum class Arm { AtOpen, AtOk };

inline void AddDestination(HWND page, const std::u16string& number) {
    w32test::TypeText(GetDlgItem(page, 916), number);
    w32test::ClickItem(page, 919);
}

inline std::vector<std::u16string> BoxesSince(size_t first) {
    std::vector<std::u16string> shown;
    const auto boxes = w32test::MessageBoxes();
    for (size_t i = first; i < boxes.size(); ++i)
        shown.push_back(boxes[i].text + u"/" + boxes[i].caption);
    return shown;
}

// The person's hand in the next document sheet. A sheet that does not open
// leaves its script queued for the next sheet, which then does what the
// road running at that time asks.
inline std::function<void(HWND sheet)>& SheetHand() {
    static std::function<void(HWND sheet)> hand;
    return hand;
}

// The document sheet on `input`: the Fax page shown, fax chosen, `acts`, OK.
// A sheet that says something at OK and stays open is given up with Cancel.
inline Outcome FaxPageOk(HANDLE printer, const DRV_DEVMODE& input, const std::function<void(HWND page)>& acts,
                         Arm when, const std::function<void()>& arm, const std::function<void()>& disarm) {
    Outcome outcome;
    const size_t first = w32test::MessageBoxes().size();
    // Each arming is disarmed once, whether or not the sheet opened.
    bool armed = false;
    auto armOnce = [&] {
        arm();
        armed = true;
    };
    auto disarmOnce = [&] {
        if (armed) disarm();
        armed = false;
    };
    SheetHand() = [&](HWND sheet) {
        if (when == Arm::AtOpen) disarmOnce();
        w32test::SelectSheetPage(sheet, kFaxPage);
        HWND page = w32test::SheetPage(sheet, kFaxPage);
        if (IsDlgButtonChecked(page, 902) != BST_CHECKED) w32test::ClickItem(page, 902);
        acts(page);
        const size_t beforeOk = w32test::MessageBoxes().size();
        if (when == Arm::AtOk) armOnce();
        w32test::PressSheetButton(sheet, PSBTN_OK);
        disarmOnce();
        if (w32test::MessageBoxes().size() > beforeOk && IsWindow(sheet))
            w32test::PressSheetButton(sheet, PSBTN_CANCEL);
    };
    if (w32test::PendingUserScripts() == 0)
        w32test::PushUserScript([](HWND sheet) {
            if (SheetHand()) SheetHand()(sheet);
        });
    if (when == Arm::AtOpen) armOnce();
    const LONG result = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(uitest::kPrinter),
                                            &outcome.dm.dmPublic, const_cast<DEVMODEW*>(&input.dmPublic),
                                            DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
    disarmOnce();
    SheetHand() = nullptr;
    outcome.done = result == IDOK;
    outcome.boxes = BoxesSince(first);
    outcome.told = result < 0 || !outcome.boxes.empty();
    if (!outcome.done) outcome.dm = input;
    return outcome;
}

// A document started and aborted on the printer with the DEVMODE, faults
// armed around the calls.
inline Outcome StartAndAbort(const DRV_DEVMODE& dm, const std::function<void()>& arm,
                             const std::function<void()>& disarm) {
    Outcome outcome;
    const size_t first = w32test::MessageBoxes().size();
    HDC dc = CreateDCW(nullptr, uitest::kPrinter, nullptr, &dm.dmPublic);
    if (dc == nullptr) return outcome;
    arm();
    DOCINFOW doc{sizeof doc, u"Aborted", nullptr, nullptr, 0};
    const int started = StartDocW(dc, &doc);
    const int aborted = started > 0 ? AbortDoc(dc) : 0;
    disarm();
    DeleteDC(dc);
    outcome.done = started > 0 && aborted > 0;
    outcome.boxes = BoxesSince(first);
    outcome.told = !outcome.done;
    return outcome;
}

// Two pages printed with the DEVMODE as an application prints, faults armed
// around the job; the fax numbers the spooler's job was sent to.
inline Outcome PrintJob(const DRV_DEVMODE& dm, const std::function<void()>& arm,
                        const std::function<void()>& disarm, std::vector<std::string>* faxedTo) {
    Outcome outcome;
    faxedTo->clear();
    const size_t first = w32test::MessageBoxes().size();
    const size_t jobs = w32test::Jobs(uitest::kPrinter).size();
    HDC dc = CreateDCW(nullptr, uitest::kPrinter, nullptr, &dm.dmPublic);
    if (dc == nullptr) return outcome;
    arm();
    DOCINFOW doc{sizeof doc, u"Fax", nullptr, nullptr, 0};
    bool ok = StartDocW(dc, &doc) > 0;
    for (int page = 0; page < 2 && ok; ++page) {
        ok = StartPage(dc) > 0;
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 100, 100, 300, 300);
        ok = EndPage(dc) > 0 && ok;
    }
    ok = (ok ? EndDoc(dc) : AbortDoc(dc)) > 0 && ok;
    disarm();
    DeleteDC(dc);
    const auto all = w32test::Jobs(uitest::kPrinter);
    outcome.done = ok && all.size() > jobs && all.back().state == w32test::PrintJob::State::Printed;
    outcome.boxes = BoxesSince(first);
    outcome.told = !ok;
    if (outcome.done)
        for (const jobreader::Job& job : jobreader::ReadJob(all.back().bytes).jobs)
            for (const std::string& line : joblines::PjlLinesStarting(job, "@PJL SET PCFAXNUM"))
                faxedTo->push_back(line.substr(line.find('"') + 1, line.find(',') - line.find('"') - 1));
    return outcome;
}

// What the machine holds of the person's lists: the printer's ring (every
// value of its key) and each phone-list file's bytes by name.
struct Lists {
    printerkey::KeyContents ring;
    std::map<std::u16string, std::string> files;
    bool operator==(const Lists&) const = default;
};

inline Lists TakeLists() {
    Lists lists;
    for (const auto& [path, value] : printerkey::PrinterKeyContents(uitest::kPrinter))
        if (path.rfind(u"\\TempPlistID", 0) == 0) lists.ring[path] = value;
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    for (const std::u16string& name : uitest::TempFiles(u"vpb"))
        lists.files[name] = machine::ReadMachineFile(folder + name);
    return lists;
}

// "" when the lists are the same; else the first difference.
inline std::string ListsDifference(const Lists& before, const Lists& after) {
    if (before.ring != after.ring) return "ring: " + printerkey::FirstKeyDifference(before.ring, after.ring);
    for (const auto& [name, bytes] : before.files) {
        auto it = after.files.find(name);
        if (it == after.files.end()) return "list gone";
        if (it->second != bytes) return "list changed";
    }
    return after.files.size() != before.files.size() ? "list left" : "";
}

// The fax numbers of a list file, in order; empty for none.
inline std::vector<std::string> ListNumbers(DWORD id) {
    std::vector<std::string> numbers;
    const std::string bytes = machine::ReadMachineFile(uitest::PhoneListPath(id));
    if (bytes.size() != sizeof(PHONEBOOK_BLOCK)) return numbers;
    const auto* block = reinterpret_cast<const PHONEBOOK_BLOCK*>(bytes.data());
    for (LONG i = 0; i < block->count && i < 100; ++i)
        numbers.emplace_back(block->entries[i].faxNumber);
    return numbers;
}

} // namespace faxroads
