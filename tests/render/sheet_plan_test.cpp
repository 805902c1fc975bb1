// The sheet plan of inserted sheets, page ranges and chapter starts, and the
// captured tab content: the inserted-sheet escapes as the user-interface
// library sends them, the plan they build and the pages that come out.
//
// The inserted-sheet feature is switched off in the shipped feature table.
// With it switched on by the test switch, the escapes reach the rendering
// code of this program (GfxEscape on the PDEV's surface, as DrvEscape hands
// them on), the pages are printed through the page start and page end and
// read back with the job reader. The shipped library is driven through
// ExtEscape on a printer DC: its jobs do not change.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/printdc.h"
#include "render/customnt/tvddigfx/escapes.h"
#include "render/customnt/tvddigfx/gfx_layer.h"
#include "render/customnt/tvddigfx/sheet_escapes.h"
#include "render/pdl/tgcmn/job_links.h"
#include "render/pdl/tgcmn/page_links.h"
#include "render/pdl/tgcmn/pdl_links.h"
#include "render/pdl/tgcmn/pjl_options.h"
#include "render/pdl/tgcmn/sheet_plan.h"
#include "render/pdl/tgcmn/streamnt.h"
#include "settings/feature_switches.h"
#include "settings/feature_switches_testing.h"
#include "tests/render/pages_fixture.h"
#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/escape_fixture.h"
#include "tools/jobreader/jobreader.h"
#include "support/job_lines.h"

namespace {

using Lines = std::vector<std::string>;

constexpr SHORT kJobTray = 7;   // "ppt A"
constexpr SHORT kSheetTray = 1; // "ppt 1"
const char kTabContent[] = "rem tab text;\n";

// One inserted-sheet record as the user-interface library sends it.
INTERSHEET_ENTRY Record(SHORT type, const std::u16string& pages, SHORT tray = INTERSHEET_JOB_TRAY,
                        SHORT hasTabText = 0) {
    INTERSHEET_ENTRY e = {};
    pages.copy(e.pageList, 128);
    e.type = type;
    e.tray = tray;
    e.enabled = 1;
    e.binding = INTERSHEET_JOB_BINDING;
    e.hasTabText = hasTabText;
    std::u16string(u"Chapter").copy(e.tabText, 64);
    e.tabPosition = 2;
    e.tabTextOrient = 1;
    e.tabTextAlign = 2;
    e.tabTextFontSize = 12;
    return e;
}

// The rows of a plan as text: "front,back" for a two-sided sheet, "front"
// for a one-sided one, "|" after a row that ends its run.
std::string RowsText(PDEV* pdev) {
    const SHEET_PLAN_ENTRY* rows = nullptr;
    const int n = GetSheetPlanRows(pdev, &rows);
    std::string text;
    for (int i = 1; i <= n; ++i) {
        if (!text.empty()) text += ' ';
        text += std::to_string(rows[i].front);
        if (rows[i].sides == 2) text += "," + std::to_string(rows[i].back);
        if (rows[i].endOfRun) text += '|';
    }
    return text;
}

// A document on a PDEV of this program with the inserted-sheet feature
// switched on: the escapes go through the escape chain on the PDEV's
// surface; the pages through the page start and page end.
class SheetPlan : public pagestest::PagesTest {
  protected:
    void SetUp() override {
        PagesTest::SetUp();
        surface.dhpdev = reinterpret_cast<DHPDEV>(pdev);
        dm().InterSheet_Check = 1;
        dm().MediaSource = kJobTray;
        Sides(1);
        InitJobState(pdev);
        pagestest::Captured().clear();
    }
    void TearDown() override {
        TeardownJobState(pdev);
        PagesTest::TearDown();
    }
    // A new document for the next case of a table.
    void Restart() {
        TeardownJobState(pdev);
        Sides(1);
        InitJobState(pdev);
        pagestest::Captured().clear();
    }

    void Sides(int sides) {
        dm().Layout_Check2 = 1;
        dm().Duplex_Check = sides == 2 ? 1 : 0;
        dm().PublicMirror.dmDuplex = sides == 2 ? DMDUP_VERTICAL : DMDUP_SIMPLEX;
    }

    ULONG Esc(ULONG code, ULONG inSize = 0, const void* in = nullptr, ULONG outSize = 0,
              void* out = nullptr) {
        return GfxEscape(&surface, code, inSize, const_cast<void*>(in), outSize, out);
    }
    template <typename T> ULONG Send(ULONG code, const T& value) { return Esc(code, sizeof value, &value); }

    // The table, its list values and mode, then the plan, as the page start
    // of the user-interface library sends them.
    ULONG SendPlan(const std::vector<INTERSHEET_ENTRY>& records, LONG mode = 1) {
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_COUNT, static_cast<LONG>(records.size())), 1u);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_ENTRIES, records.size() * sizeof(INTERSHEET_ENTRY), records.data()),
                  1u);
        const TAB_SETTING_DATA values = {A4_TAB_PAPER, 5, 10, 10, 2, 3};
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_EXTRA, values), 1u);
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_MODE, mode), 1u);
        return Esc(ESC_BUILD_SHEET_PLAN);
    }

    // The tab text of record `key`, captured as the user-interface library
    // draws it: key, capture on, drawing, capture off, commit.
    void CaptureTab(LONG key, const std::string& bytes) {
        ASSERT_EQ(Send(ESC_SET_CAPTURE_KEY, key), 1u);
        ASSERT_EQ(Esc(ESC_BEGIN_CAPTURE), 1u);
        StreamWriteRaw(pdev, bytes.data(), static_cast<DWORD>(bytes.size()));
        ASSERT_EQ(Esc(ESC_END_CAPTURE), 1u);
        ASSERT_EQ(Esc(ESC_COMMIT_CAPTURE_FRONT), 1u);
    }

    // Prints document pages with something drawn on each; the pages that
    // came out, as the job reader reads them.
    std::vector<jobreader::Page> Print(int pages) {
        for (int i = 0; i < pages; ++i) {
            BeginJobPage(pdev);
            job().pageBlank = 0;
            EndJobPage(pdev);
        }
        jobreader::ReadOptions options;
        options.form = true;
        const jobreader::JobFile file = jobreader::ReadJob(pagestest::Captured(), options);
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        return file.jobs.empty() ? std::vector<jobreader::Page>{} : file.jobs[0].pages;
    }

    SURFOBJ surface = {};
    ScopedFeatureSwitch interSheet{kFeatureInterSheet, 1};
};

using joblines::CommandText;

bool Holds(const jobreader::Page& page, const std::string& text) {
    for (const jobreader::Item& item : page.items)
        if (item.text == text) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Building the plan.

TEST_F(SheetPlan, RecordsShapeThePlan) {
    struct Case {
        int sides;
        std::vector<INTERSHEET_ENTRY> records;
        LONG mode;
        const char* rows;
        int pageCount;
    };
    const Case cases[] = {
        // Chapter starts on back sides move the pages one side on; the last
        // sheet gets the next page and the page count grows.
        {2, {Record(INTERSHEET_CHAPTER, u"2,5")}, 1, "1,-1| 2,3 4,-1| 5,6 7,8", 8},
        // A chapter on a front side only ends the run before it.
        {2, {Record(INTERSHEET_CHAPTER, u"3")}, 1, "1,2| 3,4", 4},
        // One-sided job, a sheet inserted before page 3.
        {1, {Record(INTERSHEET_INSERT_BEFORE, u"3")}, 1, "1 2| -1| 3 4", 4},
        // Two-sided job, a sheet inserted before page 4; with list mode 0
        // the inserted sheet is two-sided and blank on its back.
        {2, {Record(INTERSHEET_INSERT_BEFORE, u"4")}, 1, "1,2 3,-1| -1| 4,5 6,7", 5},
        {2, {Record(INTERSHEET_INSERT_BEFORE, u"4")}, 0, "1,2 3,-1| -1,-1| 4,5 6,7", 5},
        // Inserted after page 1: before page 2.
        {1, {Record(INTERSHEET_INSERT_AFTER, u"1")}, 1, "1| -1| 2", 2},
        // Two-sided job, pages 3 to 5 one-sided.
        {2, {Record(INTERSHEET_ONE_SIDED, u"3-5")}, 1, "1,2| 3 4 5| 6,7", 7},
        // One-sided job, pages 3 to 5 two-sided.
        {1, {Record(INTERSHEET_TWO_SIDED, u"3-5")}, 1, "1 2| 3,4 5,-1| 6", 6},
        // Ranges first, then chapters, then inserts, whatever the table order.
        {2,
         {Record(INTERSHEET_INSERT_BEFORE, u"1"), Record(INTERSHEET_CHAPTER, u"4"),
          Record(INTERSHEET_ONE_SIDED, u"2")},
         1,
         "-1| 1,-1| 2| 3,-1| 4,5 6,7 8,9",
         5},
    };
    for (const Case& c : cases) {
        Restart();
        Sides(c.sides);
        ASSERT_EQ(SendPlan(c.records, c.mode), 1u);
        EXPECT_EQ(RowsText(pdev), c.rows) << c.rows;
        EXPECT_EQ(GetSheetPlanPageCount(pdev), c.pageCount) << c.rows;
    }
}

TEST_F(SheetPlan, PageCountOutsideOneToThousandBuildsNoPlan) {
    const struct {
        std::u16string pages;
        bool built;
    } cases[] = {{u"999", true}, {u"1000", false}};
    for (const auto& c : cases) {
        Restart();
        EXPECT_EQ(SendPlan({Record(INTERSHEET_CHAPTER, c.pages)}), 1u); // the escape says done either way
        EXPECT_EQ(GetSheetPlanPageCount(pdev) != 0, c.built);
    }
    // Disabled records and unreadable lists give no pages.
    Restart();
    INTERSHEET_ENTRY off = Record(INTERSHEET_CHAPTER, u"5");
    off.enabled = 0;
    SendPlan({off});
    EXPECT_EQ(GetSheetPlanPageCount(pdev), 0);
    // A list that fills its 129 characters without a terminator is read to
    // the end of its field and no further (the record's type follows it).
    Restart();
    INTERSHEET_ENTRY full = Record(INTERSHEET_CHAPTER, u"");
    for (int i = 0; i < 129; ++i)
        full.pageList[i] = i % 2 ? u',' : u'1';
    SendPlan({full});
    EXPECT_EQ(GetSheetPlanPageCount(pdev), 2);
}

TEST_F(SheetPlan, ManyInsertsStopAtTheRowsThePlanHas) {
    // 128 records that each insert a sheet before every one of 999 pages:
    // far more sheets than the plan's rows. The inserts that no longer fit
    // are left out; the pages keep their order.
    std::vector<INTERSHEET_ENTRY> records(128, Record(INTERSHEET_INSERT_BEFORE, u"1-999"));
    ASSERT_EQ(SendPlan(records), 1u);
    const SHEET_PLAN_ENTRY* rows = nullptr;
    const int n = GetSheetPlanRows(pdev, &rows);
    EXPECT_EQ(n, SHEET_PLAN_ROWS - 1);
    int expected = 1;
    for (int i = 1; i <= n; ++i)
        if (rows[i].front > 0) {
            EXPECT_EQ(rows[i].front, expected++);
        }
    EXPECT_EQ(expected, 1001);
}

// ---------------------------------------------------------------------------
// Printing with a plan.

TEST_F(SheetPlan, InsertedTabSheetsComeOutWithTheirTrayAndContent) {
    Sides(2);
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{1}), 1u);
    // Record 1: a tab sheet from tray 1 after page 1; record 2: a chapter
    // at page 4.
    ASSERT_EQ(
        SendPlan({Record(INTERSHEET_INSERT_AFTER, u"1", kSheetTray, 1), Record(INTERSHEET_CHAPTER, u"4")}, 0),
        1u);
    EXPECT_EQ(RowsText(pdev), "1,-1| -1,-1| 2,3| 4,5 6,7");
    CaptureTab(1, kTabContent);
    EXPECT_EQ(pagestest::Captured(), ""); // the capture reached no page

    const std::vector<jobreader::Page> pages = Print(5);
    // Page 1, its blank back, the two sides of the tab sheet, pages 2 and 3,
    // then page 4 on a front side with 5 on its back.
    ASSERT_EQ(pages.size(), 8u);

    struct Side {
        const char* tray;
        bool tab;
    };
    const Side sides[] = {{"ppt A", false}, {"ppt A", false}, {"ppt 1", true},  {"ppt 1", true},
                          {"ppt A", false}, {"ppt A", false}, {"ppt A", false}, {"ppt A", false}};
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].ejected) << i;
        EXPECT_EQ(CommandText(pages[i], "ppt"), sides[i].tray) << i;
        EXPECT_EQ(Holds(pages[i], "rem tab text"), sides[i].tab) << i;
    }
    // Inserted sides have no origin of their own but their paper: the tab
    // paper on the tab sheet, two-sided long edge as the job.
    EXPECT_EQ(CommandText(pages[1], "org"), "(no org)");
    EXPECT_EQ(CommandText(pages[2], "ppd"), "ppd L");
    EXPECT_NE(CommandText(pages[2], "pps"), CommandText(pages[0], "pps"));
    EXPECT_EQ(+job().printedPage, 9); // every eject counted
    // The chapter page lands on a front side: the PJL option that counts
    // inserted sides before it sees the blank back and the tab sheet.
    EXPECT_EQ(CountInsertedSidesBefore(pdev, 4), 3);
    EXPECT_EQ(CountInsertedSidesBefore(pdev, 1), 0);
}

TEST_F(SheetPlan, SheetsBeforeThePageOneComeFirst) {
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{1}), 1u);
    ASSERT_EQ(SendPlan({Record(INTERSHEET_INSERT_BEFORE, u"1", kSheetTray, 1)}), 1u);
    CaptureTab(1, kTabContent);
    const std::vector<jobreader::Page> pages = Print(2);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(CommandText(pages[0], "ppt"), "ppt 1");
    EXPECT_TRUE(Holds(pages[0], "rem tab text"));
    EXPECT_EQ(CommandText(pages[1], "ppt"), "ppt A");
    EXPECT_FALSE(Holds(pages[1], "rem tab text"));
}

TEST_F(SheetPlan, PageSideAndSheetOrdinalFollowThePlan) {
    Sides(2);
    ASSERT_EQ(
        SendPlan({Record(INTERSHEET_CHAPTER, u"2"), Record(INTERSHEET_INSERT_BEFORE, u"3", kSheetTray, 1)}),
        1u);
    EXPECT_EQ(RowsText(pdev), "1,-1| 2,-1| -1| 3,4 5,6");
    EXPECT_EQ(GetSheetPlanPageCount(pdev), 6);
    struct {
        LONG position;
        int side;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 1}};
    for (const auto& c : cases) {
        job().sheetPlanPosition = c.position;
        int side = -1, binding = -1;
        ASSERT_EQ(GetPlanSideOfPage(pdev, &side, &binding), 1);
        EXPECT_EQ(side, c.side) << c.position;
        EXPECT_EQ(binding, 2) << c.position;
    }
    // Beyond the plan the sides alternate from a front.
    const int pageCount = GetSheetPlanPageCount(pdev);
    for (int k = 1; k <= 3; ++k) {
        job().sheetPlanPosition = pageCount + k;
        int side = -1, binding = -1;
        ASSERT_EQ(GetPlanSideOfPage(pdev, &side, &binding), 1);
        EXPECT_EQ(side, (k - 1) % 2) << k;
    }
    WORD ordinal = 0xFFFF;
    const SHORT record = 2;
    EXPECT_EQ(Esc(ESC_GET_SHEET_OF_PAGE, sizeof record, &record, sizeof ordinal, &ordinal), 1u);
    EXPECT_EQ(ordinal, 0);
}

// ---------------------------------------------------------------------------
// The captured-content store.

TEST_F(SheetPlan, CaptureBufferHoldsExactlyItsSize) {
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{1}), 1u);
    std::string bytes(CAPTURE_BUFFER_BYTES, 'x');
    EXPECT_EQ(CaptureWrite(pdev, bytes.data(), CAPTURE_BUFFER_BYTES), 1);
    EXPECT_EQ(CaptureWrite(pdev, "y", 1), 0);
    EXPECT_EQ(+job().capturedContent.used, CAPTURE_BUFFER_BYTES);
    // One byte more than the buffer in a single write is refused whole.
    ASSERT_EQ(Send(ESC_SET_CAPTURE_KEY, LONG{1}), 1u);
    ASSERT_EQ(Esc(ESC_COMMIT_CAPTURE_FRONT), 1u);
    bytes.push_back('x');
    EXPECT_EQ(CaptureWrite(pdev, bytes.data(), CAPTURE_BUFFER_BYTES + 1), 0);
    EXPECT_EQ(+job().capturedContent.used, 0u);
}

std::vector<WORD>& Pieces() {
    static std::vector<WORD> pieces;
    return pieces;
}

BOOL RecordPiece(PDEV*, const void*, WORD count) {
    Pieces().push_back(count);
    return TRUE;
}

TEST_F(SheetPlan, ReplayGoesOutInPiecesTheOutputTakes) {
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{2}), 1u);
    ASSERT_EQ(Send(ESC_SET_CAPTURE_KEY, LONG{7}), 1u);
    std::string bytes(70000, 'x');
    ASSERT_EQ(CaptureWrite(pdev, bytes.data(), 70000), 1);
    ASSERT_EQ(Esc(ESC_COMMIT_CAPTURE_BACK), 1u);
    pdev->writeCallback = RecordPiece;
    Pieces().clear();
    EXPECT_EQ(ReplayCapturedContent(pdev, 2, 7), 1);
    EXPECT_EQ(Pieces(), (std::vector<WORD>{65535, 4465}));
    // The first capture of the key is empty, an unknown key has none.
    Pieces().clear();
    EXPECT_EQ(ReplayCapturedContent(pdev, 1, 7), 1);
    EXPECT_EQ(ReplayCapturedContent(pdev, 1, 8), 1);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(FindCaptureEntry(pdev, 7), 0);
    EXPECT_EQ(FindCaptureEntry(pdev, 8), -1);
}

TEST_F(SheetPlan, CaptureEntriesStayWithinTheirTable) {
    // The table is allocated for 2 entries' worth of keys; a later, larger
    // count still keeps every key within the table.
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{2}), 1u);
    EXPECT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{129}), 0u);
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{128}), 1u);
    for (LONG key = 1; key <= 128; ++key) {
        ASSERT_EQ(Send(ESC_SET_CAPTURE_KEY, key), 1u) << key;
        EXPECT_EQ(Esc(ESC_NEXT_CAPTURE_ENTRY), key < 128 ? 1u : 0u) << key;
    }
    EXPECT_EQ(+job().capturedContent.currentEntry, 127);
    EXPECT_EQ(FindCaptureEntry(pdev, 128), 127);
    // Freed by escape: no table, keys refused.
    EXPECT_EQ(Esc(ESC_FREE_CAPTURE), 1u);
    LONG has = -1;
    EXPECT_EQ(Esc(ESC_HAS_CAPTURE_TABLE, 0, nullptr, sizeof has, &has), 1u);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(Send(ESC_SET_CAPTURE_KEY, LONG{1}), 0u);
}

TEST_F(SheetPlan, CapturedContentMovesWithTheJobToAResetPdev) {
    ASSERT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{1}), 1u);
    CaptureTab(1, kTabContent);
    rendertest::TestPdev other;
    other->devmode = pdev->devmode;
    CopyJobState(other.pdev, pdev);
    const CAPTURE_ENTRY* entries = static_cast<const CAPTURE_ENTRY*>(other.job().capturedContent.entries);
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(rendertest::InPool(other.pool, entries[0].first));
    EXPECT_FALSE(rendertest::InPool(test->pool, entries[0].first));
    TeardownJobState(other.pdev);
}

// ---------------------------------------------------------------------------
// The shipped library: the feature is off.

class ShippedSheetEscapes : public entrytest::PrintingTest {
  protected:
    void SetUp() override {
        StartPrinter();
        (*devmode)->InterSheet_Check = 1;
    }
    int Esc(ULONG code, ULONG inSize = 0, const void* in = nullptr, ULONG outSize = 0, void* out = nullptr) {
        return entrytest::Esc(dc, code, inSize, in, outSize, out);
    }
    template <typename T> int Send(ULONG code, const T& value) { return Esc(code, sizeof value, &value); }

    // A three-page job; `escapes` runs after StartDoc. The bytes at the port.
    template <typename F> std::string PrintJob(F escapes) {
        dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
        EXPECT_NE(dc, nullptr);
        DOCINFOW info = {sizeof info, u"plan", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        escapes();
        for (int i = 0; i < 3; ++i) {
            StartPage(dc);
            EndPage(dc);
        }
        EndDoc(dc);
        DeleteDC(dc);
        dc = nullptr;
        return w32test::PortBytes(entrytest::kPrinter);
    }

    HDC dc = nullptr;
};

TEST_F(ShippedSheetEscapes, TheTableIsTakenButChangesNoJob) {
    ASSERT_EQ(IsFeatureEnabled(kFeatureInterSheet), 0u);
    const std::string plain = PrintJob([] {});
    ASSERT_FALSE(plain.empty());
    JOB_STATE state = {};
    const std::string planned = PrintJob([&] {
        const std::vector<INTERSHEET_ENTRY> records = {Record(INTERSHEET_INSERT_AFTER, u"1", kSheetTray),
                                                       Record(INTERSHEET_ONE_SIDED, u"2-3")};
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_COUNT, LONG{2}), 1);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_ENTRIES, 2 * sizeof(INTERSHEET_ENTRY), records.data()), 1);
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_MODE, LONG{1}), 1);
        EXPECT_EQ(Esc(ESC_BUILD_SHEET_PLAN), 1);
        LONG sent = -1;
        EXPECT_EQ(Esc(ESC_GET_TAB_PAGES_SENT, 0, nullptr, sizeof sent, &sent), 1);
        EXPECT_EQ(sent, 0);
        EXPECT_EQ(Esc(ESC_GET_JOB_STATE, 0, nullptr, sizeof state, &state), 1);
    });
    EXPECT_EQ(state.insertedSheetCount, 2);
    EXPECT_EQ(state.sheetPlan.plan, nullptr);
    EXPECT_EQ(planned, plain);
    const jobreader::JobFile file = jobreader::ReadJob(planned);
    EXPECT_EQ(jobreader::PageCount(file), 3);
}

TEST_F(ShippedSheetEscapes, RecordsNeedAnOpenDocument) {
    // The table's buffer comes with the document: before it, records are
    // refused rather than written anywhere.
    dc = CreateDCW(nullptr, entrytest::kPrinter, nullptr, devmode->Public());
    ASSERT_NE(dc, nullptr);
    const INTERSHEET_ENTRY record = Record(INTERSHEET_CHAPTER, u"2");
    EXPECT_EQ(Send(ESC_SET_INTERSHEET_COUNT, LONG{1}), 1);
    EXPECT_EQ(Send(ESC_SET_INTERSHEET_ENTRIES, record), 0);
    DeleteDC(dc);
    dc = nullptr;
}

TEST_F(ShippedSheetEscapes, RefusalsAndLimits) {
    PrintJob([&] {
        const std::vector<BYTE> big(INTERSHEET_ENTRIES_MAX_INPUT + 1, 0);
        const BYTE nine[9] = {};
        const SHORT shortCount = 5;
        LONG out = 0;
        // No count yet: the records are refused.
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_ENTRIES, 476, big.data()), 0);
        EXPECT_EQ(Send(ESC_SET_INTERSHEET_COUNT, LONG{1}), 1);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_ENTRIES, INTERSHEET_ENTRIES_MAX_INPUT, big.data()), 1);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_ENTRIES, INTERSHEET_ENTRIES_MAX_INPUT + 1, big.data()), 0);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_EXTRA, sizeof nine, nine), 0);
        EXPECT_EQ(Esc(ESC_SET_INTERSHEET_EXTRA, 8, nine), 1);
        // A count shorter than four bytes is not read.
        EXPECT_EQ(Send(ESC_ALLOC_CAPTURE, shortCount), 0);
        EXPECT_EQ(Send(ESC_SET_CAPTURE_KEY, LONG{1}), 0); // no table
        EXPECT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{129}), 0);
        EXPECT_EQ(Send(ESC_ALLOC_CAPTURE, LONG{1}), 1);
        EXPECT_EQ(Esc(ESC_GET_CAPTURE_COUNT, 0, nullptr, sizeof out, &out), 1);
        EXPECT_EQ(out, 1);
        EXPECT_EQ(Esc(ESC_NEXT_CAPTURE_ENTRY), 0); // already the last
        EXPECT_EQ(Esc(ESC_SET_TAB_PAGES_SENT), 1);
        EXPECT_EQ(Esc(ESC_GET_TAB_PAGES_SENT, 0, nullptr, sizeof out, &out), 1);
        EXPECT_EQ(out, 1);
        // Wrong shapes fall through the chain: 0.
        EXPECT_EQ(Esc(ESC_GET_TAB_PAGES_SENT, 0, nullptr, 2, &out), 0);
        EXPECT_EQ(Esc(ESC_BUILD_SHEET_PLAN, 4, &out), 0);
        EXPECT_EQ(Esc(0x6FFFFD07), 0); // no such code
        LONG origin[2] = {-1, -1};
        EXPECT_EQ(Esc(ESC_GET_PAGE_ORIGIN, 0, nullptr, sizeof origin, origin), 1);
        EXPECT_GE(origin[0], 0);
        EXPECT_GE(origin[1], 0);
    });
}

} // namespace
