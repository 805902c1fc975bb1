// A fax with a cover sheet printed the way an application prints it: a
// printer DC of the stand-in with the interface library as its configuration
// library, the destinations in the job's phone-list file as the fax page
// leaves them. At the first page the interface library splits the
// destinations into batches and draws each batch's cover page; the job that
// reaches the printer holds one fax job per batch.
#include "ui/support/fax_fixture.h"
#include "ui/support/phone_list_file.h"

#include "render/pdl/tgcmn/job_state.h"
#include "settings/drv_devmode.h"
#include "settings/printer_state.h"
#include "settings/registry_access.h"
#include "settings/ui_phone_list.h"
#include "support/job_lines.h"
#include "tools/jobreader/jobreader.h"
#include "ui/fax/fax_job.h"

#include <w32/testing/kernel.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using joblines::PageHasX;
using joblines::PjlLinesStarting;
using uitest::kPrinter;

constexpr DWORD kPhoneListId = 0x4A21;

std::string Number(int i) {
    return "03" + std::to_string(10000000 + i);
}

// The PJL destination line of destination i (ECM on, overseas off, V.34 on).
std::string NumberLine(int i) {
    return "@PJL SET PCFAXNUM = \"" + Number(i) + ",1,0,1\"";
}

class FaxJobTest : public uitest::FaxPrinterTest {
  protected:
    void TearDown() override {
        DeleteFileW(PhoneListPath().c_str());
        FaxPrinterTest::TearDown();
    }

    // The printer's defaults made a fax with a cover sheet.
    DRV_DEVMODE FaxDevmode(BYTE details, BYTE mode) {
        alignas(8) DRV_DEVMODE dm = FaxDefaults(kPhoneListId);
        dm.CoverSheet = 1;
        dm.FaxCover_ReceiveSetup = details;
        dm.FaxCover_ReceivePersonal = mode;
        dm.FaxCover_ReceiveName = 1;
        dm.FaxCover_Pagenum = 1;
        return dm;
    }

    static std::u16string PhoneListPath() { return uitest::PhoneListPath(kPhoneListId); }

    // The phone-list file as the fax page writes it for n destinations.
    static void WriteDestinations(int n) {
        auto block = std::make_unique<PHONEBOOK_BLOCK>();
        std::memset(block.get(), 0, sizeof *block);
        block->count = n;
        for (int i = 0; i < n && i < 100; ++i) {
            PHONEBOOK_ENTRY& e = block->entries[i];
            const std::string name = "Dest" + std::to_string(i), number = Number(i);
            std::memcpy(e.name, name.data(), name.size());
            std::memcpy(e.faxNumber, number.data(), number.size());
            e.ecm = 1;
            e.v34 = 1;
        }
        uitest::WritePhoneListFile(kPhoneListId, *block);
    }

    // Prints two pages with a rectangle at x 200 and 400; the records of
    // the temporary files as they stand during the job are kept.
    jobreader::JobFile Print(const DRV_DEVMODE& dm) {
        // Handed over aligned, as an application's DEVMODE is (a temporary
        // of the byte-packed record may lie at any address).
        alignas(8) const DRV_DEVMODE aligned = dm;
        HDC dc = CreateDCW(nullptr, kPrinter, nullptr, &aligned.dmPublic);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        DOCINFOW doc{sizeof doc, u"Report", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &doc), 0);
        for (int x : {200, 400}) {
            EXPECT_GT(StartPage(dc), 0);
            if (x == 200) {
                recordedCount = ReadCoverTempCount(kPrinter, 0);
                recordedPaths.clear();
                for (DWORD i = 0; i < recordedCount && i < 101; ++i) {
                    WCHAR path[COVER_TEMP_NAME_CHARS] = {};
                    ReadCoverTempName(kPrinter, int(i), path);
                    recordedPaths.push_back(path);
                }
            }
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Rectangle(dc, x, 100, x + 200, 300);
            EXPECT_GT(EndPage(dc), 0);
        }
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        const auto jobs = w32test::Jobs(kPrinter);
        return jobs.empty() ? jobreader::JobFile{} : jobreader::ReadJob(jobs.back().bytes);
    }

    DWORD recordedCount = 0;
    std::vector<std::u16string> recordedPaths;
};

// ---- Batches -------------------------------------------------------------------

TEST_F(FaxJobTest, EachBatchIsOneFaxJobWithItsDestinationsItsCoverPageAndTheDocument) {
    struct Case {
        const char* name;
        int destinations;
        BYTE details, mode;
        std::vector<std::vector<int>> batches; // destinations of each job
    };
    auto range = [](int first, int end) {
        std::vector<int> v;
        for (int i = first; i < end; ++i)
            v.push_back(i);
        return v;
    };
    const Case cases[] = {
        {"one destination, details off", 1, 0, 0, {{0}}},
        {"details off: one batch for all", 3, 0, 1, {{0, 1, 2}}},
        {"one sheet per destination", 3, 1, 1, {{0}, {1}, {2}}},
        {"joint names", 3, 1, 0, {{0, 1, 2}}},
        {"another mode: one batch", 2, 1, 7, {{0, 1}}},
        {"fixed text", 2, 1, 2, {{0, 1}}},
        {"100 in joint names: one batch", 100, 1, 0, {range(0, 100)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteDestinations(c.destinations);
        const jobreader::JobFile file = Print(FaxDevmode(c.details, c.mode));
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        ASSERT_EQ(file.jobs.size(), c.batches.size()) << jobreader::Listing(file);
        for (size_t b = 0; b < c.batches.size(); ++b) {
            SCOPED_TRACE(b);
            const jobreader::Job& job = file.jobs[b];
            std::vector<std::string> numbers;
            for (int i : c.batches[b])
                numbers.push_back(NumberLine(i));
            EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXNUM"), numbers);
            EXPECT_EQ(PjlLinesStarting(job, "@PJL COMMENT Title"),
                      std::vector<std::string>{"@PJL COMMENT Title : Report ;"});
            ASSERT_EQ(job.pages.size(), 3u) << "the cover page, then the document's two pages";
            EXPECT_FALSE(PageHasX(job.pages[0], 200));
            EXPECT_TRUE(PageHasX(job.pages[1], 200));
            EXPECT_TRUE(PageHasX(job.pages[2], 400));
        }
        // One batch file per batch and the common file, recorded with their
        // full paths while the job ran, and deleted with their records at
        // its end.
        EXPECT_EQ(recordedCount, c.batches.size() + 1);
        ASSERT_EQ(recordedPaths.size(), c.batches.size() + 1);
        for (size_t i = 0; i < recordedPaths.size(); ++i) {
            const std::u16string& path = recordedPaths[i];
            const std::u16string name = path.substr(path.rfind(u'\\') + 1);
            EXPECT_EQ(name.substr(0, 3), i + 1 < recordedPaths.size() ? u"vfc" : u"vfj");
            EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
        }
        EXPECT_EQ(ReadCoverTempCount(kPrinter, 0), 0u);
    }
}

TEST_F(FaxJobTest, TheCoverPageDrawsItsRulesAndLeavesTheDocumentsPageSettings) {
    WriteDestinations(1);
    const jobreader::JobFile file = Print(FaxDevmode(0, 0));
    ASSERT_EQ(file.jobs.size(), 1u) << jobreader::Listing(file);
    const jobreader::Job& job = file.jobs[0];
    ASSERT_EQ(job.pages.size(), 3u);
    // The cover page carries drawing of its own (the title rules, the rules
    // of its blocks and the bottom rule); the document's pages carry only
    // their rectangle.
    EXPECT_GT(jobreader::CommandTexts(job.pages[0]).size(), jobreader::CommandTexts(job.pages[1]).size())
        << jobreader::Listing(file);
    EXPECT_EQ(jobreader::CommandTexts(job.pages[1]).size(), jobreader::CommandTexts(job.pages[2]).size())
        << "the document's pages are set up alike after the cover page";
}

// ---- Times -----------------------------------------------------------------------

TEST(FaxDates, TheNextOccurrenceIsTodayOrTheDayAfter) {
    struct Case {
        const char* name;
        WORD year, month, day, hour, minute; // now
        WORD wantHour, wantMinute;
        WORD year2, month2, day2; // the date given
    };
    const Case cases[] = {
        {"the same minute is today", 2026, 5, 10, 9, 30, 9, 30, 2026, 5, 10},
        {"a minute later is tomorrow", 2026, 5, 10, 9, 31, 9, 30, 2026, 5, 11},
        {"a later hour is today", 2026, 5, 10, 9, 31, 10, 0, 2026, 5, 10},
        {"February 28 of a leap year", 2028, 2, 28, 23, 59, 10, 0, 2028, 2, 29},
        {"February 28 of another year", 2026, 2, 28, 23, 59, 10, 0, 2026, 3, 1},
        {"1900 is no leap year", 1900, 2, 28, 12, 0, 11, 0, 1900, 3, 1},
        {"2000 is a leap year", 2000, 2, 28, 12, 0, 11, 0, 2000, 2, 29},
        {"April has 30 days", 2026, 4, 30, 12, 0, 11, 0, 2026, 5, 1},
        {"January has 31 days", 2026, 1, 30, 12, 0, 11, 0, 2026, 1, 31},
        {"December 31", 2026, 12, 31, 12, 0, 11, 59, 2027, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SYSTEMTIME now{};
        now.wYear = c.year;
        now.wMonth = c.month;
        now.wDay = c.day;
        now.wHour = c.hour;
        now.wMinute = c.minute;
        now.wSecond = 17;
        now.wDayOfWeek = 3;
        SYSTEMTIME out{};
        NextOccurrenceDate(c.wantHour, c.wantMinute, &now, &out);
        EXPECT_EQ(out.wYear, c.year2);
        EXPECT_EQ(out.wMonth, c.month2);
        EXPECT_EQ(out.wDay, c.day2);
        EXPECT_EQ(out.wHour, c.wantHour);
        EXPECT_EQ(out.wMinute, c.wantMinute);
        EXPECT_EQ(out.wSecond, 17) << "seconds and the day of week are left";
        EXPECT_EQ(out.wDayOfWeek, 3);
    }
}

// The cover papers: every row's sizes agree with each other.
TEST(FaxCoverPapers, RowsAreConsistent) {
    const COVER_PAPER_ROW* rows = GetCoverPaperRows();
    for (DWORD i = 0; i < kCoverPaperRowCount; ++i) {
        SCOPED_TRACE(i);
        const COVER_PAPER_ROW& r = rows[i];
        EXPECT_EQ(r.orientation, 1);
        EXPECT_EQ(r.printableWidth, r.widthPixels - r.leftMargin - r.rightMargin);
        EXPECT_EQ(r.printableLength, r.lengthPixels - r.topMargin - r.bottomMargin);
        // 600 dpi: the printer's own page sizes lie up to two pixels below
        // 0.1 mm × 600 / 254 (A4 is 4960 × 7014, B5 4298 wide), never above.
        for (const auto& [pixels, tenthsMm] :
             {std::pair{r.widthPixels, r.width}, std::pair{r.lengthPixels, r.length}}) {
            const double exact = tenthsMm * 600 / 254.0;
            EXPECT_LE(pixels, exact);
            EXPECT_GT(pixels, exact - 2.0);
        }
        EXPECT_EQ(r.nameId, 21130 + i);
        LONG area[4];
        ASSERT_EQ(GetCoverPaperArea(r.paperCode, area, i), 1);
        EXPECT_EQ(area[2], r.width * 10 - 406);
        LONG dots[4];
        ASSERT_EQ(ScaleCoverPaperArea(600, r.paperCode, dots, i), 1);
        EXPECT_EQ(dots[0], 2 * ((30 * 406 + 127) / 254));
    }
    LONG area[4];
    EXPECT_EQ(GetCoverPaperArea(9, area, kCoverPaperRowCount), 0) << "row outside the table";
    EXPECT_EQ(GetCoverPaperArea(5, area, 0), 0) << "a code the table does not serve";
    EXPECT_EQ(ScaleCoverPaperArea(300, 9, area, 0), 0) << "a resolution the table does not serve";
}

} // namespace
