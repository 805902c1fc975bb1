// A fax that cannot be made, printed the way a careless application prints:
// every page is started and ended whatever the calls answer, then the
// document is ended. The phone-list file is damaged, missing or partly
// empty, or the temporary folder is gone or takes no file. What the person
// is told comes from the recorded message boxes; what the spooler recorded
// is its job's state and bytes, read back with the job reader.
#include "ui/support/fax_fixture.h"
#include "ui/support/message_boxes.h"
#include "ui/support/phone_list_file.h"

#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "support/job_lines.h"
#include "support/machine_file.h"
#include "tools/jobreader/jobreader.h"

#include <w32/testing.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using joblines::PjlLinesStarting;
using uitest::kPrinter;

constexpr DWORD kPhoneListId = 0x3C7;
constexpr char16_t kTempFolder[] = u"C:\\WINDOWS\\Temp\\";

using State = w32test::PrintJob::State;

// A phone-list block of count with a number in each row of `numbered` (the
// other rows of the count have a name only).
std::unique_ptr<PHONEBOOK_BLOCK> Block(LONG count, const std::vector<int>& numbered) {
    auto block = std::make_unique<PHONEBOOK_BLOCK>();
    std::memset(block.get(), 0, sizeof *block);
    block->count = count;
    for (int i = 0; i < 100; ++i) {
        PHONEBOOK_ENTRY& e = block->entries[i];
        const std::string name = "Dest" + std::to_string(i);
        std::memcpy(e.name, name.data(), name.size());
    }
    for (int i : numbered) {
        const std::string number = "03" + std::to_string(5550000 + i);
        std::memcpy(block->entries[i].faxNumber, number.data(), number.size());
        block->entries[i].ecm = 1;
    }
    return block;
}

std::string Bytes(const PHONEBOOK_BLOCK& block, size_t size = sizeof(PHONEBOOK_BLOCK)) {
    return std::string(reinterpret_cast<const char*>(&block), size);
}

class FaxFailures : public uitest::FaxPrinterTest {
  protected:
    void TearDown() override {
        // The folder as the machine keeps it.
        const std::string host = w32test::HostPath(kTempFolder);
        std::filesystem::create_directories(host);
        chmod(host.c_str(), 0755);
        DeleteFileW(uitest::PhoneListPath(kPhoneListId).c_str());
        FaxPrinterTest::TearDown();
    }

    // The printer's defaults made a fax to the phone list, with or without
    // the cover sheet.
    DRV_DEVMODE FaxDevmode(bool cover) {
        alignas(8) DRV_DEVMODE dm = FaxDefaults(kPhoneListId);
        dm.CoverSheet = cover ? 1 : 0;
        return dm;
    }

    // Prints three pages whatever the calls answer; how many StartPage calls
    // succeeded and what EndDoc answered; the job the spooler kept.
    w32test::PrintJob Print(const DRV_DEVMODE& dm, int* pagesStarted, int* ended = nullptr) {
        *pagesStarted = 0;
        // Handed over aligned, as an application's DEVMODE is (a temporary
        // of the byte-packed record may lie at any address).
        alignas(8) const DRV_DEVMODE aligned = dm;
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &aligned.dmPublic);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW doc{sizeof doc, u"Faults", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &doc), 0);
        for (int page = 0; page < 3; ++page) {
            if (StartPage(dc) > 0) ++*pagesStarted;
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, 100, 100, 300, 300);
            EndPage(dc);
        }
        const int endDoc = EndDoc(dc);
        if (ended) *ended = endDoc;
        DeleteDC(dc);
        const auto jobs = w32test::Jobs(kPrinter);
        return jobs.empty() ? w32test::PrintJob{} : jobs.back();
    }
};

TEST_F(FaxFailures, AFaxThatCannotBeMadeSaysSoOnceAndIsNotRecordedPrinted) {
    const std::u16string folderText = u"#32028[" + std::u16string(kTempFolder) + u"]/#32003";
    const std::u16string damaged = u"#32029/#32003";
    struct Case {
        const char* what;
        bool cover;
        std::function<void()> prepare;
        std::vector<std::u16string> told; // "text/caption" of each box, in order
    };
    const auto list = [](const std::string& bytes) {
        return [bytes] { machine::PutMachineFile(uitest::PhoneListPath(kPhoneListId), bytes); };
    };
    const Case cases[] = {
        {"a list cut short", false, list(Bytes(*Block(2, {0, 1}), 1000)), {damaged}},
        {"an emptied list", true, list(""), {damaged}},
        {"a count of 5000", false, list(Bytes(*Block(5000, {0, 1, 2}))), {damaged}},
        {"a count of 5000, cover sheet", true, list(Bytes(*Block(5000, {0, 1, 2}))), {damaged}},
        {"a count of -5", false, list(Bytes(*Block(-5, {0}))), {damaged}},
        {"the temporary folder removed",
         false,
         [] { std::filesystem::remove_all(w32test::HostPath(kTempFolder)); },
         {folderText}},
        {"the temporary folder taking no file, cover sheet",
         true,
         [&] {
             list(Bytes(*Block(1, {0})))();
             ASSERT_EQ(chmod(w32test::HostPath(kTempFolder).c_str(), 0555), 0);
         },
         {u"#32006[035550000|#32005]/#32003", folderText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w32test::ClearMessageBoxes();
        c.prepare();
        int started = 0, ended = 0;
        const w32test::PrintJob job = Print(FaxDevmode(c.cover), &started, &ended);
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), c.told) << "told once, on the first page";
        EXPECT_EQ(started, 0) << "no page of the fax starts";
        EXPECT_LE(ended, 0) << "the application learns that its document went nowhere";
        EXPECT_NE(job.state, State::Printed);
        EXPECT_EQ(job.state, State::Aborted);
        // Nothing of the job stays: no batch or common file, no record of
        // one, and the damaged list is gone.
        EXPECT_TRUE(uitest::TempFiles(u"vfc").empty());
        EXPECT_TRUE(uitest::TempFiles(u"vfj").empty());
        EXPECT_EQ(ReadCoverTempCount(kPrinter, 0), 0u);
        if (c.told.back() == damaged) {
            EXPECT_EQ(GetFileAttributesW(uitest::PhoneListPath(kPhoneListId).c_str()),
                      INVALID_FILE_ATTRIBUTES);
        }
        TearDown();
        SetUp();
    }
}

// A list read within its bounds: rows without a fax number are left out,
// so no fax job goes without a number. A list of none, or none left, or no
// list file at all, leaves the fax without destinations: the person is told
// so, and the job ends without being sent or printed (no page starts,
// EndDoc fails, the spooler does not record it printed).
TEST_F(FaxFailures, RowsWithoutANumberAreLeftOut) {
    struct Case {
        const char* what;
        bool cover;
        std::unique_ptr<PHONEBOOK_BLOCK> block; // null: no file
        std::vector<std::string> numbers;       // PCFAXNUM of each fax job, in order
        std::u16string told;
    };
    Case cases[] = {
        {"two of five without a number",
         false,
         Block(5, {0, 2, 4}),
         {"035550000", "035550002", "035550004"},
         u"#32007[035550000|3|#32005]/#32003"},
        {"one sheet each, cover sheet",
         true,
         Block(3, {1}),
         {"035550001"},
         u"#32006[035550001|#32005]/#32003"},
        {"none with a number", false, Block(2, {}), {}, u"#32002/#32003"},
        {"no list file", false, nullptr, {}, u"#32002/#32003"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        w32test::ClearMessageBoxes();
        if (c.block) uitest::WritePhoneListFile(kPhoneListId, *c.block);
        alignas(8) DRV_DEVMODE dm = FaxDevmode(c.cover);
        dm.FaxCover_ReceiveSetup = 1;
        dm.FaxCover_ReceivePersonal = 1; // one fax job per destination
        int started = 0, ended = 0;
        const w32test::PrintJob printed = Print(dm, &started, &ended);
        EXPECT_EQ(uitest::BoxTextsWithCaptions(), std::vector<std::u16string>{c.told});
        const bool sent = !c.numbers.empty();
        EXPECT_EQ(started, sent ? 3 : 0);
        EXPECT_EQ(ended > 0, sent);
        EXPECT_EQ(printed.state, sent ? State::Printed : State::Aborted);
        // A list no sheet recorded was the job's alone.
        EXPECT_EQ(GetFileAttributesW(uitest::PhoneListPath(kPhoneListId).c_str()), INVALID_FILE_ATTRIBUTES);
        if (!sent) {
            ASSERT_FALSE(w32test::MessageBoxes().empty());
            EXPECT_EQ(w32test::MessageBoxes().back().type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
            continue;
        }
        const jobreader::JobFile file = jobreader::ReadJob(printed.bytes);
        std::vector<std::string> numbers;
        for (const jobreader::Job& job : file.jobs)
            for (const std::string& line : PjlLinesStarting(job, "@PJL SET PCFAXNUM"))
                numbers.push_back(line.substr(line.find('"') + 1, line.find(',') - line.find('"') - 1));
        EXPECT_EQ(numbers, c.numbers) << jobreader::Listing(file);
        if (c.cover) {
            EXPECT_EQ(file.jobs.size(), c.numbers.size()) << "one fax job per destination with a number";
        }
    }
}

} // namespace
