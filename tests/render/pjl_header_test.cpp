// The job header and trailer: what a print job begins and ends with.
#include "tests/render/pjl_fixture.h"

#include <algorithm>

#include "render/output/output_buffer.h"
#include "render/pdl/tgcmn/job_language.h"

namespace {

using pjltest::Ansi;
using pjltest::captured;
using pjltest::Lines;
using pjltest::LinesStartingWith;

// Runs the job header and trailer writers on a fresh PDEV and compares the bytes they emit with
// expected PJL lines. Output normally reaches the shared string captured through the callback that
// SetUp installs; the port test swaps that callback and reads the printer's port instead. Whether
// a header was written is kept in the job state, so table cases call Restart for a new PDEV and an
// empty captured before setting their inputs. Inputs go into dm() and job() before
// EnsureJobHeader, which turns them into text.
class JobHeader : public pjltest::PjlTest {};

// The whole header of a job with the rendering library's default settings,
// printed by "taro" through the printer's port.
TEST_F(JobHeader, DefaultJobHeaderThroughThePort) {
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"Report"), nullptr, const_cast<LPWSTR>(u"RAW")};
    ASSERT_NE(StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    // Replaces the CaptureOutput callback from SetUp before any output is sent, so captured stays
    // empty here and the result has to be read with PortBytes after the document has ended.
    pdev->writeCallback = BufferOutput;
    ASSERT_TRUE(rendertest::OpenOutput(pdev, ORDER_PASS_THROUGH));
    SetUserName(u"taro");
    EnsureJobHeader(pdev, u"Report");
    ASSERT_TRUE(rendertest::SendControl(pdev, RECORD_FINISH));
    ASSERT_TRUE(rendertest::SendControl(pdev, RECORD_CLOSE));
    ASSERT_TRUE(EndDocPrinter(printer));

    std::vector<std::string> expected = {"<UEL>"};
    for (const std::string& line : pjltest::DefaultHeader("Report", "taro"))
        expected.push_back(line);
    // The list stops here without a second "<UEL>": with these defaults the job ends on the ini
    // line and no trailer follows.
    expected.push_back("ini 600 1 S;");
    const std::string bytes = w32test::PortBytes(u"QR-586");
    EXPECT_EQ(Lines(bytes), expected);
    EXPECT_EQ(bytes.compare(0, 10, "\x1b%-12345X@"), 0) << "no line feed after the universal exit language";
    // Lines() returns the same last line with or without a final line feed, so the line feed needs
    // its own check.
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_EQ(int(job().headerWritten), 1);
    EXPECT_STREQ(job().documentTitle, "Report");
}

TEST_F(JobHeader, IsWrittenOnceAndNeverWhileTheJobWrapperIsOff) {
    EnsureJobHeader(pdev, u"Report");
    const std::string first = captured;
    EnsureJobHeader(pdev, u"Report");
    // A direct call with another title must add nothing either, so the once-only rule holds in
    // WriteJobHeader and not just in EnsureJobHeader. As captured only grows, equality with first
    // shows that no byte was added.
    WriteJobHeader(pdev, u"Other");
    EXPECT_EQ(captured, first) << "a second header";

    Restart(); // a document that creates an overlay form
    SetJobWrapperOff(pdev);
    EnsureJobHeader(pdev, u"Form");
    WriteJobHeader(pdev, u"Form");
    EXPECT_EQ(captured, "");
    // The flag stays 0, so a suppressed header does not count as a written one.
    EXPECT_EQ(int(job().headerWritten), 0);
}

// The title comment holds at most 128 bytes, the stored title 254 and the
// job name 127; every cut falls between whole characters of code page 932.
TEST_F(JobHeader, TitlesAreBoundedAtCharacterBoundaries) {
    struct Case {
        const char* what;
        std::u16string name;
        bool null;
        std::string comment; // title in the comment line
        std::string jobName;
        size_t storedBytes;
    };
    const std::u16string kana100(100, u'あ'); // 200 bytes
    const std::u16string latin300(300, u'x'); // 300 bytes
    const std::string a2 = Ansi(u"あ");
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i)
            r += s;
        return r;
    };
    // A double-byte character that would cross a limit is dropped whole. 64 kana fill the 128
    // bytes of the comment, but the job name holds 63 (126 bytes), since the 64th would end at
    // byte 128. With a leading "a", 1 + 63 * 2 = 127 bytes fit both. The stored title takes 127
    // kana (254 bytes), or "a" and 126 kana (253 bytes).
    const Case kCases[] = {
        {"no name", u"", true, "DocName: NULL", "DocName: NULL", 13},
        {"300 characters", latin300, false, std::string(128, 'x'), std::string(127, 'x'), 254},
        {"200 bytes of double-byte characters", kana100, false, repeat(a2, 64), repeat(a2, 63), 200},
        {"odd start", u"a" + kana100, false, "a" + repeat(a2, 63), "a" + repeat(a2, 63), 201},
        {"400 bytes of double-byte characters", kana100 + kana100, false, repeat(a2, 64), repeat(a2, 63),
         254},
        {"odd start, 401 bytes", u"a" + kana100 + kana100, false, "a" + repeat(a2, 63), "a" + repeat(a2, 63),
         253},
    };
    for (const Case& c : kCases) {
        Restart();
        // The no-name case passes a null pointer, not an empty string; null is what yields the
        // 13-byte "DocName: NULL".
        EnsureJobHeader(pdev, c.null ? nullptr : c.name.c_str());
        EXPECT_EQ(LinesStartingWith(captured, "@PJL COMMENT Title"),
                  std::vector<std::string>{"@PJL COMMENT Title : " + c.comment + " ;"})
            << c.what;
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET JOBNAME"),
                  std::vector<std::string>{"@PJL SET JOBNAME = \"" + c.jobName + "\""})
            << c.what;
        const std::string stored = job().documentTitle;
        EXPECT_EQ(stored.size(), c.storedBytes) << c.what;
        // The stored title must be a prefix of the converted name; together with the size check
        // this fixes its content without listing it in the table.
        EXPECT_EQ(Ansi(c.null ? u"DocName: NULL" : c.name).compare(0, stored.size(), stored), 0) << c.what;
    }
}

// User text never becomes PJL: quotes and control bytes in the title and in
// the user name are replaced before the value is written.
TEST_F(JobHeader, UserTextCannotInjectCommands) {
    struct Case {
        const char* what;
        std::u16string title;
        std::u16string user;
        std::string titleLine;
        std::string userLine;
    };
    // A double quote becomes an apostrophe and each control byte one space, so carriage return
    // plus escape leave two spaces. The printable rest, such as "%-12345X", stays in the value.
    const Case kCases[] = {
        {"line feed and quote in the title", u"a\"\n@PJL SET COPIES = 99", u"taro",
         "@PJL SET JOBNAME = \"a' @PJL SET COPIES = 99\"", "@PJL SET USERNAME = \"taro\""},
        {"carriage return and escape in the title", u"x\r\x1b%-12345X@PJL", u"taro",
         "@PJL SET JOBNAME = \"x  %-12345X@PJL\"", "@PJL SET USERNAME = \"taro\""},
        {"quote and line feed in the user name", u"doc", u"t\"\n@PJL SET HOLD = ON",
         "@PJL SET JOBNAME = \"doc\"", "@PJL SET USERNAME = \"t' @PJL SET HOLD = ON\""},
    };
    for (const Case& c : kCases) {
        Restart();
        SetUserName(c.user);
        EnsureJobHeader(pdev, c.title.c_str());
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET JOBNAME"), std::vector<std::string>{c.titleLine})
            << c.what;
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET USERNAME"), std::vector<std::string>{c.userLine})
            << c.what;
        // Lines are matched from their start, so the "SET COPIES = 99" text inside the job name
        // does not count; a line feed that got through would make it a second match.
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET COPIES"),
                  std::vector<std::string>{"@PJL SET COPIES = 1"})
            << c.what;
        EXPECT_EQ(LinesStartingWith(captured, "@PJL SET HOLD"),
                  std::vector<std::string>{"@PJL SET HOLD = OFF"})
            << c.what;
        // The single escape byte belongs to the universal exit language that opens the header.
        EXPECT_EQ(std::count(captured.begin(), captured.end(), '\x1b'), 1) << c.what;
        for (const std::string& line : Lines(captured))
            EXPECT_TRUE(line == "<UEL>" || line.rfind("@PJL", 0) == 0 || line.rfind("ini ", 0) == 0)
                << c.what << ": " << line;
    }
}

// Page languages other than TVPDL get the ten user sizes (in millimetres)
// before the language switch.
TEST_F(JobHeader, LanguageSwitchAndUserDefinedSizes) {
    struct Case {
        BYTE language;
        const char* name;
        bool userSizes;
    };
    // Values 2 and 3 share one name, and a value without a language of its own, here 9, is written
    // as "error" and still gets the user sizes.
    const Case kCases[] = {
        {0, "TVPDL", false}, {1, "PCL", true}, {2, "PCLXL", true}, {3, "PCLXL", true}, {9, "error", true},
    };
    for (const Case& c : kCases) {
        Restart();
        dm().lpPDLType = c.language;
        // Slot i occupies elements 2i and 2i + 1, in tenths of a millimetre: 2100 and 2970 come
        // out as 210 and 297.
        job().userSizes[4] = 2100; // the third slot
        job().userSizes[5] = 2970;
        // 1000009 / 10 gives 100000; its low 16 bits are 34464, which read as a signed number is
        // 34464 - 65536 = -31072.
        job().userSizes[18] = 1000009; // the tenth slot: 100,000 mm taken as 16 bits
        // The division truncates toward zero, so -1485 gives -148 and not -149.
        job().userSizes[19] = -1485;
        EnsureJobHeader(pdev, u"doc");
        std::vector<std::string> lines = Lines(captured);
        auto at = std::find(lines.begin(), lines.end(), "@PJL SET PCFAXDLY = OFF");
        ASSERT_NE(at, lines.end()) << c.name;
        // Comparing everything after the PCFAXDLY line checks the position and order of the sizes,
        // not just their presence.
        std::vector<std::string> tail(at + 1, lines.end());
        std::vector<std::string> expected;
        if (c.userSizes) {
            for (int i = 0; i < 10; ++i)
                expected.push_back("@PJL SET USERDEF" + std::to_string(i) + " = 0 0 MANUAL");
            expected[2] = "@PJL SET USERDEF2 = 210 297 MANUAL";
            expected[9] = "@PJL SET USERDEF9 = -31072 -148 MANUAL";
        }
        expected.push_back(std::string("@PJL ENTER LANGUAGE = ") + c.name);
        expected.push_back("ini 600 1 S;");
        EXPECT_EQ(tail, expected) << c.name;
    }
}

TEST_F(JobHeader, IniCarriesResolutionAndCopies) {
    // Only the vertical resolution is changed, which ties the first ini number to dmYResolution;
    // the copies must appear in both the PJL line and the ini line.
    dm().PublicMirror.dmYResolution = 400;
    dm().PublicMirror.dmCopies = 12;
    EnsureJobHeader(pdev, u"doc");
    EXPECT_EQ(Lines(captured).back(), "ini 400 12 S;");
    EXPECT_EQ(LinesStartingWith(captured, "@PJL SET COPIES"),
              std::vector<std::string>{"@PJL SET COPIES = 12"});
}

// The closing universal exit language comes only after a header, with the
// trailer enabled and the job wrapper on; nothing else closes the job.
TEST_F(JobHeader, TrailerOnlyWhenEnabled) {
    struct Case {
        bool header;
        BYTE enabled;
        bool wrapperOff;
        bool written;
    };
    // The first case meets all three conditions and each other case breaks exactly one. In the
    // last, the wrapper goes off after the header is written, so a header alone is not enough.
    const Case kCases[] = {
        {true, 1, false, true},
        {true, 0, false, false},
        {false, 1, false, false},
        {true, 1, true, false},
    };
    // The same table runs through a direct WriteJobTrailer call and through TeardownJobState,
    // which must follow the same conditions.
    for (bool documentEnd : {false, true}) {
        for (const Case& c : kCases) {
            Restart();
            // Initialised before the header and trailerEnabled are set, so that TeardownJobState
            // sees the values of this case.
            if (documentEnd) InitJobState(pdev);
            if (c.header) EnsureJobHeader(pdev, u"doc");
            if (c.wrapperOff) SetJobWrapperOff(pdev);
            job().trailerEnabled = c.enabled;
            // Drops the header bytes, leaving only what the closing step writes.
            captured.clear();
            if (documentEnd)
                TeardownJobState(pdev);
            else
                EXPECT_EQ(WriteJobTrailer(pdev), c.written ? 1 : 0);
            EXPECT_EQ(captured, c.written ? std::string(pjltest::kUel) : std::string())
                << c.header << int(c.enabled) << c.wrapperOff << " at document end " << documentEnd;
        }
    }
}

} // namespace
