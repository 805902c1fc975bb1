// The fax family of the private escapes as the user-interface library sends
// them: ExtEscape on the printer DC of a fax job, the answers, the state each
// code changes (read back with the job-state and job-settings escapes), the
// exact-shape refusals, the cover-page state and sub-job reset, and the fax
// PJL lines and closing sequence of the job that reaches the printer.
#include <algorithm>
#include <set>

#include "tests/render/fax_fixture.h"
#include "tests/render/support/pdev_fixture.h"

namespace {

using namespace faxtest;

// ---------------------------------------------------------------------------
// The shape table.

TEST(FaxEscapeShapes, TableHoldsEveryFaxCodeOnceButTheTimerPrintTime) {
    std::set<ULONG> seen;
    for (const ESCAPE_SHAPE* row = g_FaxEscapeShapes; row->code != 0; ++row) {
        EXPECT_TRUE(seen.insert(row->code).second) << std::hex << row->code;
        EXPECT_GE(row->code, ESC_FAX_FIRST);
        EXPECT_LE(row->code, ESC_FAX_LAST);
        EXPECT_FALSE(IsDevEscape(row->code));
    }
    // 0x6FFFFE01, 0x6FFFFE0B and the owner family's 0x6FFFFE18 have no row.
    EXPECT_EQ(seen.size(), 27u);
    for (ULONG code : {0x6FFFFE01ul, 0x6FFFFE0Bul, static_cast<unsigned long>(ESC_SET_TIMER_PRINT_TIME)})
        EXPECT_FALSE(seen.count(code)) << std::hex << code;
    // The timer-print time of that range is the owner family's.
    EXPECT_NE(MatchEscapeShape(g_OwnerEscapeShapes, ESC_SET_TIMER_PRINT_TIME, sizeof(SCHEDULE_TIME), &seen, 0,
                               nullptr),
              nullptr);
}

// ---------------------------------------------------------------------------
// Refusals.

// Every fax code with a shape other than its own falls through the chain and
// is refused without changing the job state or the job settings.
TEST_F(FaxJob, WrongShapesAreRefusedAndChangeNothing) {
    MakeFax(true);
    Open();
    ASSERT_GT(StartDocument(u"Shapes"), 0);
    std::vector<BYTE> in(20000, 1);
    std::vector<BYTE> out(2048, 0xAB);
    struct Case {
        ULONG code;
        ULONG inSize;
        bool inPointer;
        ULONG outSize;
    } cases[] = {
        {ESC_SET_COVER_PAGE_STATE, 1971, true, 0},
        {ESC_SET_COVER_PAGE_STATE, 1973, true, 0},
        {ESC_SET_COVER_PAGE_STATE, 1972, false, 0},
        {ESC_GET_PHONE_LIST_ID, 0, false, 2},
        {ESC_GET_PHONE_LIST_ID, 4, true, 4},
        {ESC_CLEAR_PHONE_LIST_ID, 0, false, 4},
        {ESC_SET_DESTINATIONS, 18000, true, 0},
        {ESC_SET_DESTINATIONS, 18008, true, 0},
        {ESC_SET_DEST_FIRST, 2, true, 0},
        {ESC_SET_DEST_END, 8, true, 0},
        {ESC_SET_DEST_COUNT, 0, false, 0},
        {ESC_SET_BATCH_COUNT, 4, false, 0},
        {ESC_SET_BATCH_INDEX, 4, true, 4},
        {ESC_WRITE_JOB_HEADER, 518, true, 0},
        {ESC_WRITE_JOB_HEADER, 0, false, 0},
        {ESC_SELECT_FAX_FILE, 2, true, 0},
        {ESC_SELECT_FAX_FILE, 0, false, 0},
        {ESC_RESET_JOB_STATE, 1, true, 0},
        {ESC_GET_DOCUMENT_NAME, 0, false, 518},
        {ESC_SET_DOCUMENT_NAME, 522, true, 0},
        {ESC_GET_FAX_STATUS, 0, false, 12},
        {ESC_SET_FAX_SEND_TIME, 12, true, 0},
        {ESC_CLEAR_DESTINATIONS, 4, true, 0},
        {ESC_GET_FIRST_FAX_NUMBER, 0, false, 44},
        {ESC_GET_FAX_SEND_TIME, 0, false, 8},
        {ESC_ENABLE_TRAILER, 0, false, 1},
        {ESC_CLEAR_BATCH_FILE_NAME, 4, true, 0},
        {ESC_CLEAR_COMMON_FILE_NAME, 2, true, 0},
        {ESC_SET_FAX_TEMP_DIR, 260, true, 0},
        {ESC_SET_BATCH_FILE_NAME, 60, true, 0},
        {ESC_SET_COMMON_FILE_NAME, 64, true, 0},
        {ESC_GET_PAGE_SETUP, 0, false, 44},
        {ESC_SET_PAGE_SETUP, 52, true, 0},
        {0x6FFFFE01, 0, false, 0},
        {0x6FFFFE0B, 0, false, 0},
    };
    std::vector<BYTE> settingsBefore(JOB_SETTINGS_BLOCK_SIZE), settingsAfter(JOB_SETTINGS_BLOCK_SIZE);
    ASSERT_EQ(Esc(dc, ESC_GET_JOB_SETTINGS, 0, nullptr, JOB_SETTINGS_BLOCK_SIZE, settingsBefore.data()), 1);
    const JOB_STATE stateBefore = State();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.code << std::dec << " in " << c.inSize << " out " << c.outSize);
        std::fill(out.begin(), out.end(), 0xAB);
        EXPECT_EQ(Esc(dc, c.code, c.inSize, c.inPointer ? in.data() : nullptr, c.outSize,
                      c.outSize ? out.data() : nullptr),
                  0);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xAB), long(out.size())) << "nothing is written";
    }
    const JOB_STATE stateAfter = State();
    EXPECT_EQ(memcmp(&stateBefore, &stateAfter, sizeof stateAfter), 0);
    ASSERT_EQ(Esc(dc, ESC_GET_JOB_SETTINGS, 0, nullptr, JOB_SETTINGS_BLOCK_SIZE, settingsAfter.data()), 1);
    EXPECT_EQ(settingsAfter, settingsBefore);
    EndDoc(dc);
}

TEST_F(FaxJob, AnInvalidPdevIsRefused) {
    MakeFax(false);
    Open();
    PDEV* pdev = Pdev();
    const rendertest::ClearedSignature invalid(pdev);
    FAX_JOB_STATUS status;
    EXPECT_EQ(Esc(dc, ESC_GET_FAX_STATUS, 0, nullptr, sizeof status, &status), 0);
    EXPECT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 0);
    EXPECT_EQ(pdev->jobState.trailerEnabled, 0);
}

// ---------------------------------------------------------------------------
// The data escapes.

TEST_F(FaxJob, StatusReportsTheJobKindAndKeepsTheBytesItDoesNotOwn) {
    struct Case {
        BYTE kind;
        BYTE cover;
        bool destinations;
        LONG count;
    } cases[] = {{2, 0, false, 0}, {1, 1, true, 2}, {1, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SetUp();
        (*devmode)->lpOutput = c.kind;
        (*devmode)->lpQuality = 200;
        (*devmode)->CoverSheet = c.cover;
        (*devmode)->bTimeH = 21;
        (*devmode)->bTimeM = 45;
        (*devmode)->DelaySend_Check = 1;
        Open();
        ASSERT_GT(StartDocument(u"Status"), 0);
        if (c.destinations) {
            ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook({{"1", 0, 0, 0}, {"2", 0, 0, 0}})), 1);
        }
        BYTE out[16];
        memset(out, 0xCD, sizeof out);
        ASSERT_EQ(Esc(dc, ESC_GET_FAX_STATUS, 0, nullptr, sizeof out, out), 1);
        FAX_JOB_STATUS status;
        memcpy(&status, out, sizeof status);
        EXPECT_EQ(status.jobKind, c.kind);
        EXPECT_EQ(status.coverSheet, c.cover);
        EXPECT_EQ(status.destinationCount, c.count);
        EXPECT_EQ(status.sendHour, 21);
        EXPECT_EQ(status.sendMinute, 45);
        EXPECT_EQ(status.delaySend, 1);
        EXPECT_EQ(status.headerWritten, 0);
        EXPECT_EQ(out[2], 0xCD);
        EXPECT_EQ(out[3], 0xCD);
        EXPECT_EQ(out[11], 0xCD);
        EndDoc(dc);
        TearDown();
    }
    SetUp();
}

TEST_F(FaxJob, DestinationRangeCountsAndNamesAreKept) {
    MakeFax(true);
    (*devmode)->PhoneListId = 0x1234;
    Open();
    ASSERT_GT(StartDocument(u"Names"), 0);

    DWORD id = 0;
    ASSERT_EQ(Esc(dc, ESC_GET_PHONE_LIST_ID, 0, nullptr, sizeof id, &id), 1);
    EXPECT_EQ(id, 0x1234u);
    ASSERT_EQ(EscNone(dc, ESC_CLEAR_PHONE_LIST_ID), 1);
    ASSERT_EQ(Esc(dc, ESC_GET_PHONE_LIST_ID, 0, nullptr, sizeof id, &id), 1);
    EXPECT_EQ(id, 0u);

    const PHONEBOOK_BLOCK block = Phonebook({{"111", 1, 0, 0}, {"222", 0, 1, 0}, {"333", 0, 0, 1}});
    ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, block), 1);
    ASSERT_EQ(SetRange(1, 3), 2);
    ASSERT_EQ(EscIn(dc, ESC_SET_DEST_COUNT, LONG(3)), 1);
    ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_COUNT, LONG(2)), 1);
    ASSERT_EQ(EscIn(dc, ESC_SET_BATCH_INDEX, LONG(1)), 1);
    ASSERT_EQ(SetTempDirectory(u"C:\\Temp\\"), 1);
    ASSERT_EQ(SetBatchFileName(99, u"vfc1.tmp"), 1);
    ASSERT_EQ(SetBatchFileName(100, u"far.tmp"), 1) << "an index beyond the table is ignored";
    ASSERT_EQ(SetCommonFileName(u"vfj2.tmp"), 1);
    JOB_STATE s = State();
    EXPECT_EQ(memcmp(&s.destinations, &block, sizeof block), 0);
    EXPECT_EQ(s.batchFirstDestination, 1);
    EXPECT_EQ(s.batchEndDestination, 3);
    EXPECT_EQ(s.recipientCount, 3);
    EXPECT_EQ(s.batchCount, 2);
    EXPECT_EQ(s.currentBatch, 1);
    EXPECT_EQ(FieldText(s.faxTempDirectory, 260), u"C:\\Temp\\");
    EXPECT_EQ(FieldText(s.batchFileNames[99].name, 30), u"vfc1.tmp");
    EXPECT_EQ(FieldText(s.commonFileName.name, 30), u"vfj2.tmp");
    EXPECT_EQ(s.sheetPlan.counts[0], 0) << "nothing written behind the batch names";

    // Clearing a name clears only its first character; a 16-bit index beyond
    // the table is ignored.
    ASSERT_EQ(EscIn(dc, ESC_CLEAR_BATCH_FILE_NAME, WORD(99)), 1);
    ASSERT_EQ(EscIn(dc, ESC_CLEAR_BATCH_FILE_NAME, WORD(0xFFFF)), 1);
    ASSERT_EQ(EscNone(dc, ESC_CLEAR_COMMON_FILE_NAME), 1);
    s = State();
    EXPECT_EQ(s.batchFileNames[99].name[0], 0);
    EXPECT_EQ(s.batchFileNames[99].name[1], u'f');
    EXPECT_EQ(s.commonFileName.name[0], 0);

    // Clearing the destinations sets only the count.
    ASSERT_EQ(EscNone(dc, ESC_CLEAR_DESTINATIONS), 1);
    s = State();
    EXPECT_EQ(s.destinations.count, 0);
    EXPECT_EQ(memcmp(&s.destinations.entries, &block.entries, sizeof block.entries), 0);
    FAX_JOB_STATUS status;
    ASSERT_EQ(Esc(dc, ESC_GET_FAX_STATUS, 0, nullptr, sizeof status, &status), 1);
    EXPECT_EQ(status.destinationCount, 0);
    EndDoc(dc);
}

TEST_F(FaxJob, DocumentNameSendTimeAndFirstNumberGoBothWays) {
    MakeFax(false);
    Open();
    ASSERT_GT(StartDocument(u"Times"), 0);
    struct Case {
        std::u16string name;
        std::u16string kept;
    } names[] = {
        {u"見積書", u"見積書"},
        {std::u16string(300, u'x'), std::u16string(260, u'x')},
        {u"", u""},
    };
    for (const Case& c : names) {
        ASSERT_EQ(SetDocumentName(c.name), 1);
        std::vector<WCHAR> out(FAX_DOCUMENT_NAME_SIZE / 2, 0x7777);
        ASSERT_EQ(Esc(dc, ESC_GET_DOCUMENT_NAME, 0, nullptr, FAX_DOCUMENT_NAME_SIZE, out.data()), 1);
        EXPECT_EQ(FieldText(out.data(), out.size()), c.kept);
        EXPECT_EQ(std::count(out.begin(), out.end(), WCHAR(0x7777)), 0) << "the rest is zeroed";
    }

    const SCHEDULE_TIME time = {2026, 12, 24, 18, 5};
    ASSERT_EQ(EscIn(dc, ESC_SET_FAX_SEND_TIME, time), 1);
    SCHEDULE_TIME back{};
    ASSERT_EQ(Esc(dc, ESC_GET_FAX_SEND_TIME, 0, nullptr, sizeof back, &back), 1);
    EXPECT_EQ(memcmp(&back, &time, sizeof time), 0);

    // The first number as wide text: at most 43 characters and a terminator,
    // also when the 44-byte field has none.
    struct Number {
        std::string field;
        std::u16string text;
    } numbers[] = {
        {"0311112222", u"0311112222"},
        {std::string(44, '9'), std::u16string(43, u'9')},
    };
    for (const Number& n : numbers) {
        PHONEBOOK_BLOCK block = Phonebook({{"", 0, 0, 0}});
        memcpy(block.entries[0].faxNumber, n.field.data(), n.field.size());
        memset(block.entries[0].company, 'C', sizeof block.entries[0].company);
        ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, block), 1);
        WCHAR out[44];
        std::fill(std::begin(out), std::end(out), WCHAR(0x7777));
        ASSERT_EQ(Esc(dc, ESC_GET_FIRST_FAX_NUMBER, 0, nullptr, sizeof out, out), 1);
        EXPECT_EQ(FieldText(out, 44), n.text);
        EXPECT_EQ(out[n.text.size()], 0);
    }
    EndDoc(dc);
}

// ---------------------------------------------------------------------------
// Cover-page state, page set-up and sub-job reset.

TEST_F(FaxJob, CoverPageStateIsWrittenBackButTheSignatureAndMirrorResolution) {
    MakeFax(true);
    Open();
    ASSERT_GT(StartDocument(u"Cover"), 0);
    PDEV* pdev = Pdev();
    const COVER_PAGE_STATE before = CoverStateOf(*pdev);
    const short mirrorResolution = pdev->devmode.PublicMirror.dmYResolution;

    COVER_PAGE_STATE cover = before;
    cover.signature = 0x12345678;
    cover.pageCounter = 41;
    cover.scale = 5000;
    cover.cellX = 17;
    cover.orderMode = 4;
    cover.publicFields[0].value = 2; // dmOrientation
    cover.publicFields[5].value = 7; // dmCopies
    cover.publicYResolution.value = 400;
    cover.mirrorFields[1].value = 11; // dmPaperSize of the mirror
    cover.mirrorYResolution.value = 123;
    cover.lpOutputPaper = 13;
    cover.Zoom = 141;
    cover.lpWatermarkOrder = 3;
    cover.lpPDLType = 1;
    cover.OutputPrintAreaDots[2] = 4321;
    cover.layoutArea[1727] = 0x5A;
    ASSERT_EQ(EscIn(dc, ESC_SET_COVER_PAGE_STATE, cover), 1);

    EXPECT_EQ(pdev->signature, PDEV_SIGNATURE);
    EXPECT_EQ(pdev->pageCounter, 41u);
    EXPECT_EQ(pdev->scale, 5000);
    EXPECT_EQ(pdev->cellX, 17);
    EXPECT_EQ(pdev->orderMode, 4);
    EXPECT_EQ(pdev->devmode.dmPublic.dmOrientation, 2);
    EXPECT_EQ(pdev->devmode.dmPublic.dmCopies, 7);
    EXPECT_EQ(pdev->devmode.dmPublic.dmYResolution, 400);
    EXPECT_EQ(pdev->devmode.PublicMirror.dmPaperSize, 11);
    EXPECT_EQ(pdev->devmode.PublicMirror.dmYResolution, mirrorResolution);
    EXPECT_EQ(pdev->devmode.lpOutputPaper, 13);
    EXPECT_EQ(pdev->devmode.Zoom, 141);
    EXPECT_EQ(pdev->devmode.lpWatermarkOrder, 3);
    EXPECT_EQ(pdev->devmode.lpPDLType, 1);
    EXPECT_EQ(pdev->layoutArea[1727], 0x5A);
    COVER_PAGE_STATE now = CoverStateOf(*pdev);
    EXPECT_EQ(now.OutputPrintAreaDots[2], 4321);

    // The saved state puts everything back.
    ASSERT_EQ(EscIn(dc, ESC_SET_COVER_PAGE_STATE, before), 1);
    now = CoverStateOf(*pdev);
    EXPECT_EQ(memcmp(&now, &before, sizeof now), 0);
    EndDoc(dc);
}

TEST_F(FaxJob, RestoringTheSavedStateKeepsAFailedWrite) {
    MakeFax(true);
    Open();
    ASSERT_GT(StartDocument(u"Cover"), 0);
    PDEV* pdev = Pdev();
    const COVER_PAGE_STATE saved = CoverStateOf(*pdev);
    ASSERT_EQ(saved.flags & PDEV_OUTPUT_FAILED, 0u);

    // The cover page's output could not be written: the record flush marks
    // the PDEV as it does for a channel that refuses a record.
    DrawPage(1000);
    pdev->flags |= PDEV_OUTPUT_FAILED;

    ASSERT_EQ(EscIn(dc, ESC_SET_COVER_PAGE_STATE, saved), 1);
    EXPECT_NE(pdev->flags & PDEV_OUTPUT_FAILED, 0u);
    EXPECT_LE(StartPage(dc), 0) << "the next page fails";
    EXPECT_LE(EndDoc(dc), 0) << "the document reports the lost bytes";
}

TEST_F(FaxJob, PageSetupAndSubJobReset) {
    MakeFax(true);
    Open();
    ASSERT_GT(StartDocument(u"Reset"), 0);
    PDEV* pdev = Pdev();
    PAGE_SETUP_RECORD setup{};
    setup.changeMask = 0x1FF;
    setup.paperCode = 9;
    setup.copies = 3;
    ASSERT_EQ(EscIn(dc, ESC_SET_PAGE_SETUP, setup), 1);
    PAGE_SETUP_RECORD back{};
    ASSERT_EQ(Esc(dc, ESC_GET_PAGE_SETUP, 0, nullptr, sizeof back, &back), 1);
    EXPECT_EQ(memcmp(&back, &setup, sizeof back), 0);

    JOB_STATE& job = pdev->jobState;
    job.headerWritten = 1;
    job.pageSetupWritten = 1;
    job.firstPageStarted = 1;
    job.jobWrapperOff = 1;
    job.watermarkDrawing = 1;
    job.watermarkKind = 5;
    job.fontListSent = 1;
    job.commandState.currentBrush = 77;
    job.commandState.clipRects[31].right = 9;
    job.ownOffset = 0;
    pdev->watermarkMode = 1;
    ASSERT_EQ(EscNone(dc, ESC_RESET_JOB_STATE), 1);
    EXPECT_EQ(+job.ownOffset, LONG(PDEV_ENV_OFFSET + ENV_EXTRA_BYTES));
    EXPECT_EQ(+job.headerWritten, 0);
    EXPECT_EQ(+job.pageSetupWritten, 0);
    EXPECT_EQ(+job.firstPageStarted, 0);
    EXPECT_EQ(+job.jobWrapperOff, 0);
    EXPECT_EQ(+job.watermarkDrawing, 0);
    EXPECT_EQ(+job.watermarkKind, 1);
    EXPECT_EQ(pdev->watermarkMode, 0);
    EXPECT_EQ(+job.fontListSent, 0);
    EXPECT_EQ(+job.commandState.currentBrush, -2);
    EXPECT_EQ(+job.commandState.clipRects[31].right, 0);
    EXPECT_EQ(memcmp(&job.pageSetup, &setup, sizeof setup), 0) << "the page set-up is the sender's";
    EndDoc(dc);
}

// ---------------------------------------------------------------------------
// The job at the printer.

// A fax without a cover sheet: one job, all destinations in its header, the
// send time, copies 1; the closing sequence only when the trailer escape
// enabled it.
TEST_F(FaxJob, FaxWithoutCoverSheetListsEveryDestinationInItsHeader) {
    const std::vector<Destination> rows = {{"0311112222", 1, 0, 0}, {"+81-6-3333", 0, 1, 1}};
    for (bool trailer : {true, false}) {
        SCOPED_TRACE(trailer);
        SetUp();
        MakeFax(false);
        (*devmode)->DelaySend_Check = 1;
        (*devmode)->dmPublic.dmCopies = 4;
        Open();
        const short copies = Pdev()->devmode.PublicMirror.dmCopies;
        EXPECT_EQ(copies, 4);
        ASSERT_GT(StartDocument(u"Plain fax"), 0);
        ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook(rows)), 1);
        ASSERT_EQ(SetRange(0, 2), 2);
        ASSERT_EQ(EscIn(dc, ESC_SET_FAX_SEND_TIME, SCHEDULE_TIME{2026, 1, 2, 3, 4}), 1);
        DrawPage(200);
        if (trailer) {
            ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
        }
        EXPECT_EQ(+Pdev()->jobState.faxCaptureBuffer, nullptr) << "no capture without a cover sheet";
        ASSERT_EQ(EndDoc(dc), 1);
        EXPECT_EQ(Pdev()->devmode.PublicMirror.dmCopies, copies)
            << "copies 1 only while the options are written";
        Close();

        jobreader::JobFile file = PortJobs();
        EXPECT_TRUE(file.problems.empty()) << jobreader::Listing(file);
        ASSERT_EQ(file.jobs.size(), 1u);
        const jobreader::Job& job = file.jobs[0];
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAXNUM"),
                  (std::vector<std::string>{"@PJL SET PCFAXNUM = \"0311112222,1,0,0\"",
                                            "@PJL SET PCFAXNUM = \"+81-6-3333,0,1,1\""}));
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET PCFAX"),
                  (std::vector<std::string>{
                      "@PJL SET PCFAXMODE = ON", "@PJL SET PCFAXPAS = OFF", "@PJL SET PCFAXDLY = ON",
                      "@PJL SET PCFAXTIM = \"2026/01/02 03:04\"", "@PJL SET PCFAXNUM = \"0311112222,1,0,0\"",
                      "@PJL SET PCFAXNUM = \"+81-6-3333,0,1,1\""}));
        EXPECT_EQ(PjlLinesStarting(job, "@PJL SET COPIES"), std::vector<std::string>{"@PJL SET COPIES = 1"});
        EXPECT_EQ(job.pages.size(), 1u);
        EXPECT_EQ(job.trailer.size(), trailer ? 1u : 0u);
        TearDown();
    }
    SetUp();
}

// The destinations of the batch range only, never beyond the count; an
// empty range lists none. A fax whose destinations were cleared sends nothing.
TEST_F(FaxJob, BatchRangeChoosesTheNumberLines) {
    const std::vector<Destination> rows = {{"1", 0, 0, 0}, {"2", 0, 0, 0}, {"3", 0, 0, 0}};
    struct Case {
        LONG first, end;
        std::vector<std::string> numbers;
        bool cleared;
    } cases[] = {
        {1, 2, {"2"}, false},           {-5, 1, {"1"}, false}, {2, 50, {"3"}, false}, {2, 1, {}, false},
        {0, 3, {"1", "2", "3"}, false}, {0, 3, {}, true}, // cleared destinations: no job at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.end);
        SetUp();
        MakeFax(false);
        Open();
        ASSERT_GT(StartDocument(u"Range"), 0);
        ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook(rows)), 1);
        ASSERT_EQ(SetRange(c.first, c.end), 2);
        if (c.cleared) {
            ASSERT_EQ(EscNone(dc, ESC_CLEAR_DESTINATIONS), 1);
        }
        DrawPage(200);
        ASSERT_EQ(EscNone(dc, ESC_ENABLE_TRAILER), 1);
        ASSERT_EQ(EndDoc(dc), 1);
        Close();
        jobreader::JobFile file = PortJobs();
        if (c.cleared) {
            EXPECT_EQ(file.size, 0u);
        } else {
            ASSERT_EQ(file.jobs.size(), 1u);
            std::vector<std::string> expected;
            for (const std::string& n : c.numbers)
                expected.push_back("@PJL SET PCFAXNUM = \"" + n + ",0,0,0\"");
            EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL SET PCFAXNUM"), expected);
        }
        TearDown();
    }
    SetUp();
}

// The header escape writes the header of the sub-job once, with the sender's
// name as its title; a name that fills all 260 characters is read no further.
TEST_F(FaxJob, HeaderEscapeWritesTheHeaderOnceWithTheGivenTitle) {
    MakeFax(false);
    Open();
    ASSERT_GT(StartDocument(u"Ignored"), 0);
    ASSERT_EQ(EscIn(dc, ESC_SET_DESTINATIONS, Phonebook({{"5", 0, 0, 0}})), 1);
    ASSERT_EQ(SetRange(0, 1), 2);
    ASSERT_EQ(WriteHeader(WideBuffer(std::u16string(260, u'T'), 260)), 1);
    EXPECT_EQ(State().headerWritten, 1);
    ASSERT_EQ(WriteHeader(WideBuffer(u"Second", 260)), 1);
    DrawPage(200);
    ASSERT_EQ(EndDoc(dc), 1);
    Close();
    jobreader::JobFile file = PortJobs();
    ASSERT_EQ(file.jobs.size(), 1u);
    EXPECT_EQ(PjlLinesStarting(file.jobs[0], "@PJL COMMENT Title"),
              std::vector<std::string>{"@PJL COMMENT Title : " + std::string(128, 'T') + " ;"});
}

} // namespace
