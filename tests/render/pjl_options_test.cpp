// The PJL option table and its emitters: which rows a job gets, the lines
// each setting gives, the error comments for values the printer does not
// know, and the fax, secure-print and hold lines.
#include "tests/render/pjl_fixture.h"

#include <functional>
#include <set>

#include "render/pdl/tgcmn/rotated_paper.h"
#include "settings/page_lists.h"

namespace {

using pjltest::Ansi;
using pjltest::captured;
using pjltest::Lines;
using pjltest::LinesStartingWith;

// Each test changes the job through dm() and job(), then lets the emitters write into the shared
// captured text, which Lines() splits for comparison. Options() runs the whole table walk; some
// tests call a single emitter with pdev instead. captured keeps its text after either way, so a
// test can also filter it with LinesStartingWith().
class PjlOptions : public pjltest::PjlTest {
  protected:
    // The option lines of the job (everything SetOptionPJL writes).
    std::vector<std::string> Options() {
        // Clearing first keeps lines of an earlier call in the same test out of the result. The
        // text stays in captured afterwards, and the fax tests read it again.
        captured.clear();
        SetOptionPJL(pdev);
        return Lines(captured);
    }
    // The option lines from the first line starting with `from` up to (not
    // including) the first starting with `to`.
    static std::vector<std::string> Between(const std::vector<std::string>& lines, const std::string& from,
                                            const std::string& to) {
        // A `to` line counts as the end only once `from` has been found, so earlier lines starting
        // with `to` are passed over. Without a `from` line the result is empty, and without a
        // later `to` line it runs to the last line.
        std::vector<std::string> part;
        bool in = false;
        for (const std::string& l : lines) {
            // The end is tested before the line is added, which is what keeps the `to` line out of
            // the result.
            if (l.rfind(to, 0) == 0 && in) break;
            if (l.rfind(from, 0) == 0) in = true;
            if (in) part.push_back(l);
        }
        return part;
    }
};

// The index of a row is its identity here: adding, removing or moving a row changes the lists
// below. Print jobs get 21 rows (0 to 18, 29 and 39), fax jobs 15 (0 to 10 and 40 to 43). Rows 0
// to 10 serve both, and rows 19 to 28 and 30 to 38 serve neither.
TEST(PjlOptionTable, RowsServeTheirJobTypes) {
    std::vector<int> print, fax;
    std::set<PJL_OPTION_EMITTER> emitters;
    int rows = 0;
    // The walk ends at the row with a null emitter, so `rows` counts the real rows without that
    // end marker.
    for (const PJL_OPTION_ENTRY* row = PJL_OPTION_TABLE; row->emitter; ++row, ++rows) {
        EXPECT_TRUE(row->enable == PJL_ROW_ON || row->enable == PJL_ROW_OFF) << rows;
        // The range test depends on the job type constants being ordered from PJL_JOB_PRINT up to
        // PJL_JOB_BOTH.
        EXPECT_TRUE(row->jobType >= PJL_JOB_PRINT && row->jobType <= PJL_JOB_BOTH) << rows;
        EXPECT_TRUE(emitters.insert(row->emitter).second) << "row " << rows << " repeats an emitter";
        if (PjlOptionApplies(row, PJL_JOB_PRINT)) print.push_back(rows);
        if (PjlOptionApplies(row, PJL_JOB_FAX)) fax.push_back(rows);
    }
    // The constant and the end marker must agree: the table has exactly PJL_OPTION_ROW_COUNT rows
    // and the null emitter sits directly behind them. A row added without raising the constant
    // fails here.
    EXPECT_EQ(rows, PJL_OPTION_ROW_COUNT);
    EXPECT_EQ(PJL_OPTION_TABLE[PJL_OPTION_ROW_COUNT].emitter, nullptr);
    std::vector<int> expectedPrint, expectedFax;
    for (int r = 0; r <= 18; ++r)
        expectedPrint.push_back(r);
    expectedPrint.insert(expectedPrint.end(), {29, 39});
    for (int r = 0; r <= 10; ++r)
        expectedFax.push_back(r);
    expectedFax.insert(expectedFax.end(), {40, 41, 42, 43});
    EXPECT_EQ(print, expectedPrint);
    EXPECT_EQ(fax, expectedFax);
    // Three fixed positions tie the row numbers to known emitters. The lists above would still
    // match if two rows with the same job type and enable state changed places; these checks
    // notice it for rows 0, 29 and 43.
    EXPECT_EQ(PJL_OPTION_TABLE[0].emitter, SetOptionJobName);
    EXPECT_EQ(PJL_OPTION_TABLE[29].emitter, SetOptionFeedDirection);
    EXPECT_EQ(PJL_OPTION_TABLE[43].emitter, SetOptionPcFaxNumbers);
}

// A rotated code is its base code plus 2048, so A4 with code 9 becomes 2057. The offset alone does
// not make a code rotated: the base must be one of the sixteen in the table.
TEST(RotatedPaper, PairsAreTheRotatedFormsOfTheirBasePapers) {
    std::set<SHORT> rotated;
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs) {
        EXPECT_EQ(pair.rotatedCode, pair.baseCode + 2048);
        // The insertion fails for a code seen before, so together with the size check below this
        // proves sixteen different rotated codes.
        EXPECT_TRUE(rotated.insert(pair.rotatedCode).second) << pair.rotatedCode;
        EXPECT_EQ(IsRotatedPaperCode(pair.rotatedCode), 1) << pair.rotatedCode;
        EXPECT_EQ(IsRotatedPaperCode(pair.baseCode), 0) << pair.baseCode;
    }
    EXPECT_EQ(rotated.size(), 16u);
    // A4, B5, Letter and 16K, each in the plain, _F, _W and _WF families.
    std::set<SHORT> bases;
    for (const ROTATED_PAPER_PAIR& pair : g_RotatedPaperPairs)
        bases.insert(pair.baseCode);
    std::set<SHORT> expectedBases;
    // Four papers times four family offsets give the sixteen bases. For A4 they are 9, 4105, 8201
    // and 12297. The sum is an int, so it is cast back to SHORT for the set.
    for (SHORT plain : {9, 13, 1, 262})
        for (SHORT family : {0, 4096, 8192, 12288})
            expectedBases.insert(static_cast<SHORT>(plain + family));
    EXPECT_EQ(bases, expectedBases);
    // These are near misses: 9 is a base, 4107 is 4096 + 11, 2048 and 2058 are the offset added to
    // 0 and 10, which are not bases, and -1 is negative. A check that only looked at the 2048 bit
    // would accept some of them.
    for (SHORT code : {0, 9, 4107, 2048, 2058, -1})
        EXPECT_EQ(IsRotatedPaperCode(code), 0) << code;
}

// A value outside its option writes the option's error comment; the walk
// goes on with the next row.
TEST_F(PjlOptions, IllegalValuesBecomeCommentsAndTheWalkGoesOn) {
    struct Case {
        std::function<void(PjlOptions&)> set;
        std::string error;
        std::string next; // the first line of the following row
    };
    // The tag in parentheses and the option name are separate because they can differ: the layout
    // row writes "Layout" in the first place and "LAYOUT" in the second. The whole text is
    // compared, so a changed word in the emitter fails the test.
    auto err = [](const std::string& tag, const std::string& option) {
        return "@PJL COMMENT Error (" + tag + "):Recieved illegal value. " + option + " was not set.";
    };
    // Each case makes one row fail, and `next` is the start of the line expected directly after
    // the error comment, so the failed row may write nothing more. The cover source is special:
    // the single value 3 fails two rows in succession, so there the next line is itself an error
    // comment.
    const Case kCases[] = {
        {[](PjlOptions& t) { t.dm().PublicMirror.dmOrientation = 3; }, err("ORIENTATION", "ORIENTATION"),
         "@PJL SET PAPERTRAY"},
        {[](PjlOptions& t) { t.dm().Collate_Check = 2; }, err("JOBOFFSET", "JOBOFFSET"), "@PJL SET COLLATE"},
        {[](PjlOptions& t) { t.dm().Sort_Check = 7; }, err("SORT", "SORT"), "@PJL SET OUTPUTBIN"},
        {[](PjlOptions& t) { t.dm().lpOutputTray = 6; }, err("OUTPUTBIN", "OUTPUTBIN"), "@PJL SET TIMEOUT"},
        {[](PjlOptions& t) {
             // The owner flag is needed for the password setting to matter. Without it a job gets
             // HOLD = OFF even when secure print is on, as the first case of SecurePrintAndHold
             // shows.
             t.job().privateHoldEnable = 1;
             t.dm().Password_Check = 2;
         },
         err("PASSWORD", "PASSWORD"), "@PJL SET STAPLEPOSITION"},
        {[](PjlOptions& t) {
             t.dm().Layout_Check2 = 1;
             t.dm().Staple_Check = 1;
             t.dm().lpStaple = 1;
         },
         err("STAPLE", "STAPLE"), "@PJL SET DUPLEX"},
        {[](PjlOptions& t) {
             // Two-sided printing has to be switched on before the mode is judged. A duplex mode
             // set without these checks just gives DUPLEX = OFF, as the last case of
             // FinishingLines shows.
             t.dm().POD_Check = 1;
             t.dm().POD_Duplex_Check = 1;
             t.dm().PublicMirror.dmDuplex = 4;
         },
         err("DUPLEX", "DUPLEX"), "@PJL SET FRONTCOVER"},
        {[](PjlOptions& t) { t.dm().lpFrontCover = 4; }, err("FRONTCOVER", "FRONTCOVER"),
         "@PJL SET BACKCOVER"},
        {[](PjlOptions& t) { t.dm().lpBackCover = 0; }, err("BACKCOVER", "BACKCOVER"), "@PJL SET FRONTTRAY"},
        {[](PjlOptions& t) { t.dm().lpCoverSource = 3; }, err("FRONTCOVERTRAY", "FRONTCOVERTRAY"),
         err("BACKCOVERTRAY", "BACKCOVERTRAY")},
        {[](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().POD_OnePerSheet_Check = 1;
             t.dm().lpPOD_OnePerSheet = 3;
         },
         err("Layout", "LAYOUT"), "@PJL SET MEDIATYPE"},
        {[](PjlOptions& t) {
             // The layout row reaches its error by two routes, the POD one-per-sheet setting above
             // and this booklet setting, and both give the same comment.
             t.dm().Layout_Check2 = 1;
             t.dm().EngBooklet_Check = 1;
             t.dm().lpEngBooklet = 3;
         },
         err("Layout", "LAYOUT"), "@PJL SET MEDIATYPE"},
        {[](PjlOptions& t) { t.dm().lpMediaType = 9; }, err("MEDIATYPE", "MEDIATYPE"),
         "@PJL SET FEEDDIRECTION"},
    };
    for (const Case& c : kCases) {
        Restart();
        c.set(*this);
        std::vector<std::string> lines = Options();
        auto at = std::find(lines.begin(), lines.end(), c.error);
        // This must stop the test before `at + 1` is formed, because stepping past the end
        // iterator is undefined. The next assertion then protects the dereference of `at + 1`.
        ASSERT_NE(at, lines.end()) << c.error;
        ASSERT_NE(at + 1, lines.end()) << c.error;
        EXPECT_EQ((at + 1)->rfind(c.next, 0), 0u) << c.error << " then " << *(at + 1);
        // This is the last line of a print job, so finding it at the end shows that the walk went
        // through all remaining rows and did not stop soon after the error.
        EXPECT_EQ(lines.back(), "@PJL SET PCFAXDLY = OFF") << c.error;
    }
}

// The job kind is checked before any row runs: with the value 3 the single comment is the entire
// output, without even a job name.
TEST_F(PjlOptions, AJobKindOtherThanFaxOrPrintSendsNoOption) {
    dm().lpOutput = 3;
    EXPECT_EQ(Options(),
              std::vector<std::string>{
                  "@PJL COMMENT Error (SetOptionPJL):Recieved illegal value. PJL is not executed."});
}

// The BINDING line exists only when DUPLEX is ON. Booklet_Check alone turns duplex on with the
// short edge, and otherwise a duplex check must be set and the mode then decides: 2 gives
// LONGEDGE, while 1 gives OFF even with the check on. The second case goes through Layout_Check2,
// the third through POD_Check with its own staple and duplex checks.
TEST_F(PjlOptions, FinishingLines) {
    struct Case {
        std::function<void(DRV_DEVMODE&)> set;
        std::vector<std::string> lines; // from STAPLEPOSITION to FRONTCOVER
    };
    const Case kCases[] = {
        {[](DRV_DEVMODE& d) { d.Booklet_Check = 1; },
         {"@PJL SET STAPLEPOSITION = OFF", "@PJL SET DUPLEX = ON", "@PJL SET BINDING = SHORTEDGE"}},
        {[](DRV_DEVMODE& d) {
             d.Layout_Check2 = 1;
             d.Duplex_Check = 1;
             d.PublicMirror.dmDuplex = 2;
             d.Staple_Check = 1;
             d.lpStaple = 5;
         },
         {"@PJL SET STAPLEPOSITION = TOP2", "@PJL SET DUPLEX = ON", "@PJL SET BINDING = LONGEDGE"}},
        {[](DRV_DEVMODE& d) {
             d.POD_Check = 1;
             d.POD_Duplex_Check = 1;
             d.PublicMirror.dmDuplex = 1;
             d.POD_Staple_Check = 1;
             d.lpStaple = 6;
         },
         {"@PJL SET STAPLEPOSITION = RIGHT2", "@PJL SET DUPLEX = OFF"}},
        {[](DRV_DEVMODE& d) { // the duplex mode alone does not turn two-sided printing on
             d.PublicMirror.dmDuplex = 3;
             // The staple position is ignored in the same way, since no staple check is set, and
             // STAPLEPOSITION stays OFF.
             d.lpStaple = 2;
         },
         {"@PJL SET STAPLEPOSITION = OFF", "@PJL SET DUPLEX = OFF"}},
    };
    for (const Case& c : kCases) {
        Restart();
        c.set(dm());
        EXPECT_EQ(Between(Options(), "@PJL SET STAPLEPOSITION", "@PJL SET FRONTCOVER"), c.lines)
            << c.lines[0];
    }
}

TEST_F(PjlOptions, LayoutMediaAndFeedDirection) {
    struct Case {
        std::function<void(DRV_DEVMODE&)> set;
        std::vector<std::string> lines; // from LAYOUT to the PC-fax lines
    };
    const Case kCases[] = {
        {[](DRV_DEVMODE& d) {
             d.POD_Check = 1;
             d.POD_OnePerSheet_Check = 1;
             d.lpPOD_OnePerSheet = 2;
             // The media type decides two lines. Types 3 and 4 both give OHP and differ in the
             // interleave line, BLANK or PRINTED; the other types here give OFF. An illegal type
             // leaves out both lines, which is why FEEDDIRECTION directly follows its error
             // comment in the test of illegal values.
             d.lpMediaType = 3;
         },
         {"@PJL SET LAYOUT = 2IN1RPT", "@PJL SET MEDIATYPE = OHP", "@PJL SET OHPINTERLEAVE = BLANK",
          "@PJL SET FEEDDIRECTION = AUTO"}},
        {[](DRV_DEVMODE& d) {
             d.POD_Check = 1;
             d.POD_Booklet_Check = 1;
             d.lpPOD_Booklet = 0;
             d.lpMediaType = 128;
             // The paper is not changed here, so it is the centre finishing that turns the feed
             // direction from AUTO to LEF.
             d.CenterFinish_Check = 1;
             d.lpCenterFinish = 5;
         },
         {"@PJL SET LAYOUT = 4IN1RIGHT", "@PJL SET MEDIATYPE = USER", "@PJL SET OHPINTERLEAVE = OFF",
          "@PJL SET FEEDDIRECTION = LEF"}},
        {[](DRV_DEVMODE& d) {
             d.Layout_Check2 = 1;
             d.EngBooklet_Check = 1;
             d.lpEngBooklet = 2;
             // This case and the next both use paper 2057, which is 9 + 2048. With page language 1
             // the direction becomes SEF, with 0 it stays AUTO.
             d.lpPDLType = 1;
             d.lpOutputPaper = 2057; // A4 fed the other way round
         },
         {"@PJL SET LAYOUT = 4IN1", "@PJL SET MEDIATYPE = PAPER", "@PJL SET OHPINTERLEAVE = OFF",
          "@PJL SET FEEDDIRECTION = SEF"}},
        {[](DRV_DEVMODE& d) { // TVPDL places rotated paper itself
             d.lpPDLType = 0;
             d.lpOutputPaper = 2057;
             d.lpMediaType = 4;
         },
         {"@PJL SET LAYOUT = NORMAL", "@PJL SET MEDIATYPE = OHP", "@PJL SET OHPINTERLEAVE = PRINTED",
          "@PJL SET FEEDDIRECTION = AUTO"}},
    };
    for (const Case& c : kCases) {
        Restart();
        c.set(dm());
        EXPECT_EQ(Between(Options(), "@PJL SET LAYOUT", "@PJL SET PCFAXMODE"), c.lines) << c.lines[0];
    }
}

// Secure print: the user ID and the descrambled password as the hold key,
// only for the owner of the settings; each value at most 20 bytes.
TEST_F(PjlOptions, SecurePrintAndHold) {
    // USERID depends on the owner flag and a non-empty ID, not on secure print. HOLDKEY needs a
    // non-empty password as well, and an empty one leaves the job held as PRIVATE without a key.
    // In both texts a quote turns into an apostrophe and each CR or LF into one space.
    struct Case {
        const char* what;
        LONG privateHold;
        BYTE passwordCheck;
        std::u16string userId;
        std::u16string password;
        std::vector<std::string> lines; // from the TIMEOUT line's successor to STAPLEPOSITION
    };
    // Ten double-byte characters are exactly the 20 bytes allowed. The eleventh would make 22, so
    // it is dropped whole and no half character is left at the end.
    const std::string kana10 = Ansi(std::u16string(10, u'ア'));
    const Case kCases[] = {
        {"not the owner", 0, 1, u"user01", u"secret", {"@PJL SET HOLD = OFF"}},
        {"owner, secure print",
         1,
         1,
         u"user01",
         u"secret",
         {"@PJL SET USERID = user01", "@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE",
          "@PJL SET HOLDKEY = secret"}},
        {"owner, secure print with an empty password",
         1,
         1,
         u"user01",
         u"",
         {"@PJL SET USERID = user01", "@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE"}},
        {"owner, no password",
         1,
         0,
         u"user01",
         u"secret",
         {"@PJL SET USERID = user01", "@PJL SET HOLD = OFF"}},
        {"no user ID",
         1,
         1,
         u"",
         u"12345678901",
         {"@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE", "@PJL SET HOLDKEY = 12345678901"}},
        {"double-byte user ID of 22 bytes",
         1,
         0,
         std::u16string(11, u'ア'),
         u"", // cut to ten characters
         {"@PJL SET USERID = " + kana10, "@PJL SET HOLD = OFF"}},
        {"quote and line feed",
         1,
         1,
         u"u\"\nHOLD",
         u"p\r\n\"x",
         {"@PJL SET USERID = u' HOLD", "@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE",
          "@PJL SET HOLDKEY = p  'x"}},
    };
    for (const Case& c : kCases) {
        Restart();
        job().privateHoldEnable = c.privateHold;
        dm().Password_Check = c.passwordCheck;
        SetUserId(c.userId);
        SetPassword(c.password);
        // The hold lines begin with either USERID or HOLD, so the slice starts at the TIMEOUT line
        // in front of them, which is then removed. The assertion in between is needed because
        // erasing from an empty vector is undefined.
        std::vector<std::string> lines = Between(Options(), "@PJL SET TIMEOUT", "@PJL SET STAPLEPOSITION");
        ASSERT_FALSE(lines.empty()) << c.what;
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// A fax job: the fax rows only, one copy whatever the settings say, the fax
// resolution, the PC-fax lines and one PCFAXNUM line per destination.
TEST_F(PjlOptions, FaxJobLines) {
    MakeFaxJob({"0312345678", "0698765432"});
    // Five copies in the settings must give COPIES = 1 in the job and still be five afterwards.
    // The emitter changes the value only for the time of the walk.
    dm().PublicMirror.dmCopies = 5;
    dm().lpQuality = 400;
    dm().DelaySend_Check = 1;
    // The time is written with a four-digit year and the other parts padded to two digits, so
    // month 12, day 3, 9:05 becomes "2026/12/03 09:05".
    job().faxSendTime = {2026, 12, 3, 9, 5};
    dm().SubAddress = 1;
    SetWide(dm().szSubAddress, 21, u"12#34");
    dm().SenderID = 1;
    SetWide(dm().szSenderID, 21, u"Sales");
    // Three flags follow each number. The middle one is `overseas`, so entry 0 ends in 0,1,0;
    // `ecm` and `v34` are the outer two, so entry 1 ends in 1,0,1.
    job().destinations.entries[1].ecm = 1;
    job().destinations.entries[1].v34 = 1;
    job().destinations.entries[0].overseas = 1;
    std::vector<std::string> lines = Options();
    EXPECT_EQ(int(dm().PublicMirror.dmCopies), 5) << "the job's copies are restored";
    const std::vector<std::string> expected = {
        "@PJL SET RESOLUTION = 400",
        "@PJL SET COPIES = 1",
        "@PJL SET PAPER = A4",
        "@PJL SET ORIENTATION = PORTRAIT",
        "@PJL SET PAPERTRAY = AUTO",
        "@PJL SET JOBOFFSET = OFF",
        "@PJL SET COLLATE = ON",
        "@PJL SET OUTPUTBIN = DEFAULT",
        "@PJL SET TIMEOUT = 300 ",
        "@PJL SET HOLD = OFF",
        "@PJL SET PCFAXMODE = ON",
        "@PJL SET PCFAXPAS = OFF",
        "@PJL SET PCFAXDLY = ON",
        "@PJL SET PCFAXTIM = \"2026/12/03 09:05\"",
        "@PJL SET PCFAXSA  = \"12#34\"",
        "@PJL SET PCFAXSID = \"Sales\"",
        "@PJL SET PCFAXNUM = \"0312345678,0,1,0\"",
        "@PJL SET PCFAXNUM = \"0698765432,1,0,1\"",
    };
    // The first two lines are left out of the comparison, and this assertion makes sure that
    // `begin() + 2` is a valid position.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected);
}

TEST_F(PjlOptions, FaxOptionsWithoutSendTimeOrWithIllegalValues) {
    struct Case {
        const char* what;
        std::function<void(PjlOptions&)> set;
        std::vector<std::string> lines; // the fax lines, from PCFAXMODE on
    };
    const Case kCases[] = {
        {"delayed without a time",
         [](PjlOptions& t) { t.dm().DelaySend_Check = 1; },
         {"@PJL SET PCFAXMODE = ON", "@PJL SET PCFAXPAS = OFF", "@PJL SET PCFAXDLY = OFF",
          "@PJL SET PCFAXNUM = \"1,0,0,0\""}},
        {"illegal delay ends the delay row",
         [](PjlOptions& t) {
             // The delay row also writes the send time, the sub-address and the sender ID. An
             // illegal delay ends that row with a short comment, so the sender ID switched on
             // below never appears, while the row for the numbers still runs.
             t.dm().DelaySend_Check = 2;
             t.dm().SenderID = 1;
             t.dm().PcFaxPas_Check = 1;
         },
         {"@PJL SET PCFAXMODE = ON", "@PJL SET PCFAXPAS = ON", "@PJL COMMENT Error (PCFAXDLY)",
          "@PJL SET PCFAXNUM = \"1,0,0,0\""}},
        {"illegal pass-through",
         [](PjlOptions& t) { t.dm().PcFaxPas_Check = 3; },
         {"@PJL SET PCFAXMODE = ON",
          "@PJL COMMENT Error (PCFAXPAS):Recieved illegal value. PCFAXPAS was not set.",
          "@PJL SET PCFAXDLY = OFF", "@PJL SET PCFAXNUM = \"1,0,0,0\""}},
    };
    for (const Case& c : kCases) {
        Restart();
        MakeFaxJob({"1"});
        // A fax accepts only certain resolutions: 200 passes here and 400 in the test above, while
        // 300 gets the error comment at the end of this test.
        dm().lpQuality = 200;
        c.set(*this);
        std::vector<std::string> lines = Options();
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET RESOLUTION"),
                  std::vector<std::string>{"@PJL SET RESOLUTION = 200"});
        // No line starts with "@@", so the slice runs to the end of the output and would show any
        // extra line after the numbers.
        EXPECT_EQ(Between(lines, "@PJL SET PCFAXMODE", "@@"), c.lines) << c.what;
    }
    Restart();
    MakeFaxJob({"1"});
    dm().lpQuality = 300;
    Options();
    EXPECT_EQ(LinesStartingWith(captured, "@PJL COMMENT Error (RESOLUTION)"),
              std::vector<std::string>{
                  "@PJL COMMENT Error (RESOLUTION):Recieved illegal value. RESOLUTION was not set."});
}

// The batch range is clamped to the destinations there are; numbers and the
// sender fields are bounded and cannot carry PJL.
TEST_F(PjlOptions, FaxDestinationRangeAndTextBounds) {
    // A range of -5 to 500 over three destinations becomes 0 to 3, and a count of 150 is held to
    // 100. The return value follows the count alone: an empty range such as 2 to 1 writes nothing
    // but still returns 1, and 0 comes back only when there are no destinations.
    struct Case {
        const char* what;
        LONG count;
        LONG first;
        LONG end;
        size_t lines;
    };
    const Case kCases[] = {
        {"whole range", 3, 0, 3, 3},
        {"one batch", 3, 1, 2, 1},
        {"range beyond the count", 3, -5, 500, 3},
        {"count beyond 100", 150, 0, 150, 100},
        {"no destinations", 0, 0, 5, 0},
        {"empty range", 3, 2, 1, 0},
    };
    for (const Case& c : kCases) {
        Restart();
        // All 100 entries are filled so that each one within the limit has a number. The count and
        // the range are then overwritten, which has to happen after MakeFaxJob().
        MakeFaxJob(std::vector<std::string>(100, "5551234"));
        job().destinations.count = c.count;
        job().batchFirstDestination = c.first;
        job().batchEndDestination = c.end;
        EXPECT_EQ(SetOptionPcFaxNumbers(pdev), c.count > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(Lines(captured).size(), c.lines) << c.what;
        captured.clear();
    }

    Restart();
    const std::string kana = Ansi(u"ア");
    // This start is 23 bytes long and the nines fill it up to 40. The first double-byte character
    // takes bytes 41 and 42 and is kept; the second would take 43 and 44 and crosses the 43-byte
    // bound, so it is dropped whole. The expected number is therefore 42 bytes long.
    std::string longNumber = "0\"\n@PJL SET COPIES = 99";
    while (longNumber.size() < 40)
        longNumber += "9";
    longNumber += kana + kana; // a double-byte character across the 43rd byte, then past the field
    MakeFaxJob({longNumber});
    dm().SubAddress = 1;
    SetWide(dm().szSubAddress, 21, std::u16string(u"\"\n") + std::u16string(19, u'ア')); // 40 bytes
    dm().SenderID = 1;
    // The literal is split because a hex escape takes as many hex digits as follow it: written in
    // one piece, the E would become part of the escape instead of a letter of its own.
    SetWide(dm().szSenderID, 21,
            u"ID\x1b"
            u"E");
    Options();
    const std::string number = "0' @PJL SET COPIES = 99" + std::string(40 - 23, '9') + kana;
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET PCFAXNUM"),
              std::vector<std::string>{"@PJL SET PCFAXNUM = \"" + number + ",0,0,0\""});
    // The quote and the line feed become two single-byte characters, and nine double-byte ones
    // fill the rest of the 20 bytes (2 + 18). The other ten are cut off.
    std::string sub = "' ";
    for (int i = 0; i < 9; ++i)
        sub += kana;
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET PCFAXSA"),
              std::vector<std::string>{"@PJL SET PCFAXSA  = \"" + sub + "\""});
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET PCFAXSID"),
              std::vector<std::string>{"@PJL SET PCFAXSID = \"ID E\""});
    // The number contains the text of a COPIES command, but only lines that start with it are
    // counted, so a single result shows that the text stayed inside its PCFAXNUM line.
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET COPIES"),
              std::vector<std::string>{"@PJL SET COPIES = 1"});
}

// Raw 8-bit values (a destination's fax number) are kept inside their line:
// a lead byte takes the next byte with it only when that byte can follow it,
// so a lead byte cannot hide a line feed or a quote.
TEST(PjlText, LeadBytesCannotHideControlBytes) {
    struct Case {
        const char* what;
        std::string field;
        int maxBytes;
        std::string text;
    };
    const std::string ka = "\x83\x41"; // a double-byte character
    // The line feed, the quote and the escape byte cannot be second bytes of a character. The lead
    // byte then becomes a space by itself and the next byte is replaced by its own rule: 0x81 and
    // a quote give a space and an apostrophe. A lead byte at the very end is dropped, not
    // replaced. With a bound of 4, "1" and one pair use 3 bytes and the next pair no longer fits.
    const Case kCases[] = {
        {"lead byte before a line feed", "1\x81\n@PJL", 43, "1  @PJL"},
        {"lead byte before a quote", "\x81\"x", 43, " 'x"},
        {"lead byte before a control byte", "\x9F\x1b", 43, "  "},
        {"lead byte at the end", "12\x81", 43, "12"},
        {"pair across the bound", "1" + ka + ka, 4, "1" + ka},
        {"pairs kept whole", ka + "\x81\x40", 43, ka + "\x81\x40"},
    };
    for (const Case& c : kCases) {
        char text[64] = {};
        // The length is passed explicitly and the returned value is the number of bytes written.
        // The buffer is then read up to its terminator, so text and length have to agree.
        EXPECT_EQ(PjlTextFromAnsi(text, c.field.data(), static_cast<int>(c.field.size()), c.maxBytes),
                  static_cast<int>(c.text.size()))
            << c.what;
        EXPECT_EQ(std::string(text), c.text) << c.what;
    }
}

TEST_F(PjlOptions, AFaxNumberCannotEndItsLine) {
    // This sends the same byte pairs through a whole job. If 0x81 took the line feed with it, the
    // COPIES text would start a line of its own; if it took the final quote, the quoted value
    // would end early.
    MakeFaxJob({"03\x81\n@PJL SET COPIES = 99\x81\""});
    Options();
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET PCFAXNUM"),
              std::vector<std::string>{"@PJL SET PCFAXNUM = \"03  @PJL SET COPIES = 99 ',0,0,0\""});
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET COPIES"),
              std::vector<std::string>{"@PJL SET COPIES = 1"});
}

// Rows the table switches off still write their lines when called.
TEST_F(PjlOptions, SwitchedOffRowsWorkWhenCalled) {
    struct Case {
        const char* what;
        std::function<void(PjlOptions&)> set;
        PJL_OPTION_EMITTER emitter;
        std::vector<std::string> lines;
    };
    // The page lists are copied out, one slot is changed and the whole is copied back, so the
    // other slots keep their contents. The pages are passed unsorted on purpose: 12, 3, 7 comes
    // out as 3,7,12. Slot 2 feeds the chapters and slot 3 the inserted sheets.
    auto pages = [](PjlOptions& t, int slot, std::vector<SHORT> list) {
        PAGE_LISTS lists;
        std::memcpy(&lists, t.dm().pagenumStr, sizeof lists);
        SetPageSlot(&lists, static_cast<int>(list.size()), slot, list.data());
        std::memcpy(t.dm().pagenumStr, &lists, sizeof lists);
    };
    const Case kCases[] = {
        {"box store with box number and key",
         [](PjlOptions& t) {
             t.dm().lpOutputMethod = 3;
             t.job().outputMethodEnable = 1;
             t.SetPassword(u"9999");
             t.SetWide(t.dm().szBoxNumber, 10, u"12\n@PJL");
         },
         SetOptionOutputMethod,
         {"@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = STORE", "@PJL SET HOLDKEY = 9999",
          "@PJL SET HOLDLOC = ENGINE", "@PJL SET BOXNUMBER = 12 @PJL"}},
        {"secure print without a key ends after HOLDTYPE",
         [](PjlOptions& t) {
             // No password is set here, so the row ends after HOLDTYPE and leaves out HOLDLOC as
             // well as HOLDKEY.
             t.dm().lpOutputMethod = 2;
             t.job().privateHoldEnable = 1;
             t.SetUserId(u"u1");
         },
         SetOptionOutputMethod,
         {"@PJL SET USERID = u1", "@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE"}},
        {"timer print",
         [](PjlOptions& t) {
             t.dm().lpOutputMethod = 5;
             t.job().timerPrintEnable = 1;
             t.job().timerPrintTime = {2027, 1, 2, 23, 59};
         },
         SetOptionOutputMethod,
         {"@PJL SET HOLD = OFF", "@PJL SET TIMERPRINT = ON",
          "@PJL SET RESERVATIONTIME = \"2027/01/02 23:59\""}},
        {"illegal output method",
         [](PjlOptions& t) { t.dm().lpOutputMethod = 6; },
         SetOptionOutputMethod,
         {"@PJL COMMENT Error (OutputMethod):Recieved illegal value. OUTPUTMETHOD was not set."}},
        {"chapters",
         [pages](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().Chapter_Check = 1;
             pages(t, 2, {12, 3, 7});
         },
         SetOptionChapter,
         {"@PJL SET CHAPTERMODE = ON", "@PJL SET CHAPTER = 3,7,12"}},
        {"post inserter",
         [pages](PjlOptions& t) {
             // The front and inserted sheets are switched on and the back is not, hence PIBACK =
             // OFF. INTERSHEET names the tray first and then the sorted pages, so tray 1 with
             // pages 5 and 2 gives PITRAY1,2,5.
             t.dm().FrontCoverSheet_Check = 1;
             t.dm().lpFrontPITray = 2;
             t.dm().InsertCoverSheet_Check = 1;
             t.dm().lpInsertPITray = 1;
             pages(t, 3, {5, 2});
         },
         SetOptionPostInserter,
         {"@PJL SET PIFRONT = PITRAY2", "@PJL SET PIBACK = OFF", "@PJL SET INTERMODE = BLANK",
          "@PJL SET INTERSHEET = PITRAY1,2,5"}},
        {"controller hold",
         [](PjlOptions& t) {
             t.dm().Password_Check = 1;
             t.job().privateHoldEnable = 1;
             t.SetPassword(u"abc");
         },
         SetOptionHoldController,
         {"@PJL SET HOLD = ON", "@PJL SET HOLDTYPE = PRIVATE", "@PJL SET HOLDKEY = abc",
          "@PJL SET HOLDLOC = CONTROLLER"}},
        {"finishing",
         [](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().CenterFinish_Check = 1;
             t.dm().lpCenterFinish = 7;
         },
         SetOptionFinishing,
         {"@PJL SET FOLD = DMFOLD", "@PJL SET STITCH = OFF", "@PJL SET TRIM = OFF"}},
        {"image shift",
         [](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().ImageShift_Check = 1;
             // The six numbers are left-right shift, up-down shift and page interval, first for
             // the front and then for the back. Direction 0 makes a shift negative and 1 leaves it
             // positive, so 5 with direction 0 becomes -5 and 7 with direction 1 stays 7.
             t.dm().ImgShiftValueLRF = 5;
             t.dm().lpImgShiftDirectLRF = 0;
             t.dm().ImgShiftValueUDF = 7;
             t.dm().lpImgShiftDirectUDF = 1;
             t.dm().ImgShiftPageIntervalF = 1;
             t.dm().ImgShiftValueLRB = 2;
             t.dm().lpImgShiftDirectLRB = 1;
             t.dm().ImgShiftValueUDB = 3;
             t.dm().lpImgShiftDirectUDB = 0;
             t.dm().ImgShiftPageIntervalB = 2;
         },
         SetOptionImageShift,
         {"@PJL SET IMAGESHIFTINFO = -5, 7, 1, 2, -3, 2"}},
        {"wide mode",
         [](PjlOptions& t) { t.dm().lpOutputPaper = 8201; },
         SetOptionWideMode,
         {"@PJL SET WIDEMODE  = ON"}},
        {"illegal density",
         [](PjlOptions& t) { t.dm().Density = 3; },
         SetOptionDensity,
         {"@PJL COMMENT Error (DENSITY):Recieved illegal value. DENSITY was not set."}},
        {"illegal punch side",
         [](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().POD_Punch_Check = 1;
             t.dm().lpPunch = 4;
         },
         SetOptionPunch,
         {"@PJL COMMENT Error (Punch):Recieved illegal value. PUNCH was not set."}},
        {"illegal punch holes",
         [](PjlOptions& t) {
             t.dm().Layout_Check2 = 1;
             t.dm().Punch_Check = 1;
             t.dm().lpPunchHoles = 5;
         },
         SetOptionPunchHoles,
         {"@PJL COMMENT Error (Punch):Recieved illegal value. PUNCHHOLES was not set."}},
        {"illegal finishing",
         [](PjlOptions& t) {
             // Finishing has one switch per settings page: Set_CenterFinish_Check goes with
             // Layout_Check2, CenterFinish_Check with POD_Check. Value 7 is still legal in the
             // case above and 8 is not. This error text ends in a space and names no option.
             t.dm().Layout_Check2 = 1;
             t.dm().Set_CenterFinish_Check = 1;
             t.dm().lpCenterFinish = 8;
         },
         SetOptionFinishing,
         {"@PJL COMMENT Error (Finishing):Recieved illegal value. "}},
        {"illegal wait",
         [](PjlOptions& t) {
             t.dm().POD_Check = 1;
             t.dm().WaitMode_Check = 1;
             t.dm().lpWaitMode = 3;
         },
         SetOptionWait,
         {"@PJL COMMENT Error (Wait):Recieved illegal value. WAIT was not set."}},
        {"illegal smoothing",
         [](PjlOptions& t) { t.dm().lpSmoothing = 5; },
         SetOptionSmoothing,
         {"@PJL COMMENT Error (SMOOTHING):Recieved illegal value. SMOOTHING was not set."}},
        {"illegal output order",
         [](PjlOptions& t) {
             t.dm().lpOutputTray = 1;
             t.dm().lpOutputOrder = 3;
         },
         SetOptionOutputMode,
         {"@PJL COMMENT Error (OUTPUTMODE):Recieved illegal value. OUTPUTMODE was not set."}},
        {"user ID and hold key of 22 bytes are written whole",
         [](PjlOptions& t) {
             // This emitter does not apply the 20-byte limit that the hold row of the table keeps,
             // so all eleven double-byte characters of both texts are written.
             t.dm().lpOutputMethod = 2;
             t.job().privateHoldEnable = 1;
             t.SetUserId(std::u16string(11, u'ア'));
             t.SetPassword(std::u16string(11, u'イ'));
         },
         SetOptionOutputMethod,
         {"@PJL SET USERID = " + Ansi(std::u16string(11, u'ア')), "@PJL SET HOLD = ON",
          "@PJL SET HOLDTYPE = PRIVATE", "@PJL SET HOLDKEY = " + Ansi(std::u16string(11, u'イ')),
          "@PJL SET HOLDLOC = ENGINE"}},
    };
    for (const Case& c : kCases) {
        Restart();
        c.set(*this);
        // The emitter is called directly, so the enable flag of its row plays no part. Nothing in
        // this loop clears captured, so the comparison depends on Restart() leaving it empty for
        // each case.
        c.emitter(pdev);
        EXPECT_EQ(Lines(captured), c.lines) << c.what;
    }
}

} // namespace
