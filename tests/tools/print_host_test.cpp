#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <memory>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "tools/jobreader/jobreader.h"
#include "tools/printhost/print_host.h"
#include "tools/support/host_run.h"
#include "tools/support/lines_said.h"
#include "settings/devmode_fields.h"
#include <w32/testing/user.h>

namespace {

using toolstest::ReadHostFile;
using toolstest::Result;
using toolstest::RunHost;

bool PrinterExists(const char16_t* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name, &printer, nullptr)) return false;
    ClosePrinter(printer);
    return true;
}

// A file of the host outside the machine's folder, which each start of the
// machine may replace.
std::string TempPath(const char* name) {
    return ::testing::TempDir() + "qrprint_test_" + std::to_string(getpid()) + "_" + name;
}

TEST(PrintHost, RefusesWrongArgumentsBeforePrinting) {
    struct Case {
        std::vector<std::string> args;
        std::string message; // part of the error
    };
    const Case kCases[] = {
        {{"--set", "Copiez=3"}, "unknown DRV_DEVMODE field \"Copiez\""},
        {{"--set", "copies=3"}, "did you mean \"dmCopies\"?"},
        {{"--set", "Copies=40000"},
         "value 40000 does not fit field \"dmCopies\" (a signed 16-bit number, -32768 to 32767)"},
        {{"--set", "Duplex_Check=256"},
         "does not fit field \"Duplex_Check\" (an unsigned 8-bit number, 0 to 255)"},
        {{"--set", "Duplex_Check=-1"}, "does not fit field \"Duplex_Check\""},
        {{"--set", "dmFields=0x100000000"}, "does not fit field \"dmFields\""},
        {{"--set", "Copies=three"}, "takes a signed 16-bit number, not \"three\""},
        {{"--set", "Copies=1,2"}, "takes 1 value"},
        {{"--set", "bSheetState=1,2"}, "takes 4 values separated by commas"},
        {{"--set", "szUserId=ABCDEFGHIJK"}, "holds at most 10 characters"},
        {{"--set", "PublicMirror=0"}, "holds raw bytes"},
        {{"--set", "Reserved448=0"}, "is reserved"},
        // Fields that describe the record itself would make the driver
        // take the whole record for damaged and drop every other setting.
        {{"--set", "dmSize=0", "--set", "Copies=3"}, "field \"dmSize\" describes the record itself"},
        {{"--set", "DriverExtra=0"}, "field \"dmDriverExtra\" describes the record itself"},
        {{"--set", "dmSpecVersion=0x400"}, "field \"dmSpecVersion\" describes the record itself"},
        {{"--set", "DriverVersion=1"}, "field \"dmDriverVersion\" describes the record itself"},
        {{"--set", "EnvSignature=0"}, "field \"EnvSignature\" describes the record itself"},
        {{"--set", "dmDeviceName=Other"}, "choose the printer with --printer"},
        {{"--set", "Dupelx=2"}, "the table \"DRV_DEVMODE fields\" of README.md lists the names"},
        {{"--set", "Copies"}, "--set wants NAME=VALUE"},
        {{"--set"}, "--set wants a value"},
        {{"--pages", "0"}, "--pages wants a number from 1 to 9999"},
        {{"--pages", "2x"}, "--pages wants a number"},
        {{"--pages", "2", "notes.txt"}, "--pages is for the sample document"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"a.txt", "b.txt"}, "one text file at a time"},
        // A good setting does not excuse a bad one after it.
        {{"--set", "Copies=3", "--set", "Zoom=99999"}, "does not fit field \"Zoom\""},
    };
    for (const Case& c : kCases) {
        w32test::StartMachine();
        Result r = RunHost(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(PrinterExists(u"QR-586")) << c.message << ": nothing may be set up";
        EXPECT_TRUE(w32test::Jobs().empty()) << c.message << ": nothing may be printed";
    }
}

TEST(PrintHost, WritesSettingsIntoTheirFields) {
    alignas(8) DRV_DEVMODE dm{};
    std::string error;
    ASSERT_TRUE(printhost::ApplySetting(dm, "Copies", "3", error)) << error;
    EXPECT_EQ(dm.dmPublic.dmCopies, 3);
    ASSERT_TRUE(printhost::ApplySetting(dm, "dmCopies", "0x3E7", error)) << error;
    EXPECT_EQ(dm.dmPublic.dmCopies, 999);
    ASSERT_TRUE(printhost::ApplySetting(dm, "dmOrientation", "-2", error)) << error;
    EXPECT_EQ(dm.dmPublic.dmOrientation, -2);

    const BYTE* bytes = reinterpret_cast<const BYTE*>(&dm);
    ASSERT_TRUE(printhost::ApplySetting(dm, "Duplex_Check", "1", error)) << error;
    EXPECT_EQ(bytes[1426], 1);
    EXPECT_EQ(bytes[1425], 0) << "the field's neighbours stay";
    EXPECT_EQ(bytes[1427], 0);
    ASSERT_TRUE(printhost::ApplySetting(dm, "bSheetState", "1,2,3,255", error)) << error;
    EXPECT_EQ(std::memcmp(bytes + 784, "\x01\x02\x03\xFF", 4), 0);
    ASSERT_TRUE(printhost::ApplySetting(dm, "lpOutputPaper", "-32768", error)) << error;
    EXPECT_EQ(bytes[776], 0x00);
    EXPECT_EQ(bytes[777], 0x80);

    // Text: UTF-16 with its terminator, the rest of the field cleared.
    ASSERT_TRUE(printhost::ApplySetting(dm, "szUserId", "ABCDEFGHIJ", error)) << error;
    ASSERT_TRUE(printhost::ApplySetting(dm, "szUserId", "田中", error)) << error;
    const BYTE expected[22] = {0x30, 0x75, 0x2D, 0x4E};
    EXPECT_EQ(std::memcmp(bytes + 1495, expected, sizeof expected), 0);
    EXPECT_FALSE(printhost::ApplySetting(dm, "szUserId", "\xFF", error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;

    // The password is stored as the property sheet stores it: each unit
    // inverted, the terminator and the rest of the field zero.
    ASSERT_TRUE(printhost::ApplySetting(dm, "szSecurePassword", "0123456789", error)) << error;
    ASSERT_TRUE(printhost::ApplySetting(dm, "szSecurePassword", "12", error)) << error;
    const BYTE scrambled[22] = {0xCE, 0xFF, 0xCD, 0xFF};
    EXPECT_EQ(std::memcmp(bytes + 1473, scrambled, sizeof scrambled), 0);
}

TEST(PrintHost, HelpShowsEveryOption) {
    w32test::StartMachine();
    Result r = RunHost({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* word : {"--set NAME=VALUE", "--pages N", "TEXTFILE", "-o FILE", "--printer NAME",
                             "--title TEXT", "QR_MACHINE", "Copies=3", "Duplex=2", "62 lines a page on A4",
                             "\"DRV_DEVMODE fields\" of README.md", "(and N left open, never ejected)"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    EXPECT_TRUE(w32test::Jobs().empty());
}

// Prints through the driver as an application does: the job reaches the
// printer's port and the file named by -o, with the settings given.
TEST(PrintHost, PrintsTheSampleDocumentThroughTheDriver) {
    w32test::StartMachine();
    const std::string output = TempPath("sample.prn");
    Result r = RunHost({"--pages", "2", "--set", "Copies=3", "--title", "Quarterly report", "-o", output});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("installed the QR-586 driver and the printer \"QR-586\""), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("printed \"Quarterly report\" (2 pages) on \"QR-586\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("job file: " + output + ": "), std::string::npos) << r.out;

    std::vector<w32test::PrintJob> jobs = w32test::Jobs(u"QR-586");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, w32test::PrintJob::State::Printed);
    EXPECT_EQ(jobs[0].document, u"Quarterly report");
    std::string bytes, error;
    ASSERT_TRUE(jobreader::ReadFileBytes(output, bytes, error)) << error;
    EXPECT_EQ(bytes, w32test::PortBytes(u"QR-586"));
    EXPECT_NE(r.out.find(std::to_string(bytes.size()) + " bytes"), std::string::npos) << r.out;

    jobreader::JobFile file = jobreader::ReadJob(bytes);
    for (const jobreader::Problem& p : file.problems)
        ADD_FAILURE() << p.offset << ": " << p.message;
    ASSERT_FALSE(file.jobs.empty());
    std::vector<std::string> pjl = jobreader::PjlLines(file.jobs[0]);
    auto has = [&](const std::string& line) { return std::find(pjl.begin(), pjl.end(), line) != pjl.end(); };
    EXPECT_TRUE(has("@PJL SET JOBNAME = \"Quarterly report\""));
    EXPECT_TRUE(has("@PJL SET COPIES = 3"));
    EXPECT_TRUE(has("@PJL ENTER LANGUAGE = TVPDL"));
    EXPECT_EQ(jobreader::PageCount(file), 2) << "one page in the job for each page printed";
    EXPECT_NE(r.out.find(": 2 pages, " + std::to_string(bytes.size()) + " bytes"), std::string::npos)
        << r.out;
    ASSERT_FALSE(file.jobs[0].header.empty());
    EXPECT_EQ(file.jobs[0].header.back().text, "ini 600 3 S");

    std::remove(output.c_str());
}

// With QR_MACHINE the machine keeps its printer between runs, and the job
// stays at the printer's port.
TEST(PrintHost, AKeptMachineKeepsItsPrinter) {
    const std::string folder = TempPath("machine");
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    Result first = RunHost({});
    Result second = RunHost({"--pages", "2"});
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);

    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(first.out.find("installed"), std::string::npos) << first.out;
    EXPECT_EQ(second.out.find("installed"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("job file: " + folder + "/"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("QR-586.prn: "), std::string::npos) << second.out;
}

// A printed text as the job reader shows it: per page the lines drawn, each
// the characters of one baseline from left to right; the glyphs that lie
// outside their page (the size its "cpc" gives).
struct TextOnPages {
    std::vector<std::vector<std::string>> pages;
    std::vector<std::string> outside;
};

TextOnPages ReadTextOnPages(const std::string& bytes) {
    // 600 dots an inch: a 10-point em of 83 dots, a half-width character 41
    // dots wide, its baseline four fifths down the em.
    constexpr int kEm = 600 * 10 / 72, kHalf = kEm / 2, kAscent = kEm * 4 / 5;
    TextOnPages text;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    for (const jobreader::Problem& p : file.problems)
        ADD_FAILURE() << p.offset << ": " << p.message;
    if (file.jobs.size() != 1) {
        ADD_FAILURE() << "one job expected";
        return text;
    }
    for (const jobreader::Page& page : file.jobs[0].pages) {
        int width = 0, height = 0;
        std::map<int, std::map<int, char>> lines; // by baseline, by left edge
        for (const jobreader::Item& item : page.items) {
            if (item.kind != jobreader::ItemKind::Command) continue;
            if (item.name == "cpc") {
                width = std::stoi(item.operands[3]);
                height = std::stoi(item.operands[4]);
            }
            if (item.name != "txo") continue;
            const int x = std::stoi(item.operands[item.operands.size() - 2]);
            const int y = std::stoi(item.operands.back());
            lines[y][x] = static_cast<char>(std::stoi(item.operands[0].substr(1), nullptr, 16));
            if (x < 0 || y - kAscent < 0 || x + kHalf > width || y - kAscent + kEm > height)
                text.outside.push_back(item.text + " on a page of " + std::to_string(width) + " x " +
                                       std::to_string(height));
        }
        text.pages.emplace_back();
        for (const auto& [y, glyphs] : lines) {
            std::string line;
            for (const auto& [x, c] : glyphs)
                line += c;
            text.pages.back().push_back(line);
        }
    }
    return text;
}

// A text's lines a page follow the printable height of the paper and its
// orientation, as its columns follow the width: every line is printed once,
// in order, and every glyph lies on its page. --help gives each paper's
// lines a page as a full page holds them.
TEST(PrintHost, PrintsATextAsManyLinesAPageAsThePaperHolds) {
    struct Case {
        const char* paper; // as --help names it
        std::vector<std::string> settings;
        std::vector<std::size_t> lines; // a page
    };
    const Case kCases[] = {
        {"A4", {}, {62, 58}},
        {"A4 landscape", {"--set", "Orientation=2"}, {41, 41, 38}},
        {"A5", {"--set", "PaperSize=11"}, {41, 41, 38}},
        {"B5", {"--set", "PaperSize=13"}, {53, 53, 14}},
        {"Letter", {"--set", "PaperSize=1"}, {58, 58, 4}},
        {"A3", {"--set", "PaperSize=8"}, {91, 29}},
    };
    const std::string text = TempPath("numbered.txt"), output = TempPath("numbered.prn");
    std::vector<std::string> numbered;
    {
        std::ofstream file(text);
        for (int i = 1; i <= 120; ++i) {
            numbered.push_back("line " + std::to_string(i));
            file << numbered.back() << "\n";
        }
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.paper);
        w32test::StartMachine();
        std::vector<std::string> args = c.settings;
        args.insert(args.end(), {text, "-o", output});
        const Result r = RunHost(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const TextOnPages printed = ReadTextOnPages(ReadHostFile(output));
        std::vector<std::string> lines;
        std::vector<std::size_t> perPage;
        for (const std::vector<std::string>& page : printed.pages) {
            lines.insert(lines.end(), page.begin(), page.end());
            perPage.push_back(page.size());
        }
        EXPECT_EQ(lines, numbered) << "every line once, in order";
        EXPECT_EQ(perPage, c.lines);
        EXPECT_EQ(toolstest::LinesSaid(printhost::kUsage, c.paper),
                  std::vector<int>{static_cast<int>(c.lines[0])})
            << "what --help says";
        EXPECT_EQ(printed.outside, std::vector<std::string>{});
        EXPECT_NE(r.out.find("numbered.txt\" (" + std::to_string(c.lines.size()) + " pages) on"),
                  std::string::npos)
            << r.out;
    }
    std::remove(text.c_str());
    std::remove(output.c_str());

    const Result r = RunHost({TempPath("missing.txt")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read " + TempPath("missing.txt") + ": No such file or directory"),
              std::string::npos)
        << r.err;
}

// What the pages of a printed text show: per page the glyphs of each line
// drawn (characters and glyph images), and the right edge of the rightmost
// glyph against the page's width.
struct TextPages {
    std::vector<std::vector<int>> glyphs; // per page, per line
    int right = 0, width = 0;
    std::vector<std::string> codes; // the character codes drawn, in order
};

TextPages ReadTextPages(const std::string& bytes) {
    // 600 dots an inch: lines of a 10-point (83-dot) em from half an inch
    // down, 1.2 em apart; a character's baseline four fifths down its line.
    constexpr int kTop = 300, kEm = 600 * 10 / 72, kHalf = kEm / 2, kAscent = kEm * 4 / 5;
    TextPages pages;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    for (const jobreader::Page& page : file.jobs.at(0).pages) {
        std::vector<int> lines;
        for (std::size_t i = 0; i < page.items.size(); ++i) {
            const jobreader::Item& item = page.items[i];
            if (item.kind != jobreader::ItemKind::Command) continue;
            if (item.name == "cpc") pages.width = std::stoi(item.operands[3]);
            if (item.name != "txo" && item.name != "mta") continue;
            const int x = std::stoi(item.operands[item.operands.size() - 2]);
            const int top = std::stoi(item.operands.back()) - (item.name == "txo" ? kAscent : 0);
            const std::size_t line = static_cast<std::size_t>(((top - kTop) * 5 + kEm * 3) / (kEm * 6));
            lines.resize(std::max(lines.size(), line + 1));
            ++lines[line];
            int advance = item.operands[0].size() > 3 ? 2 * kHalf : kHalf; // a two-byte code is full width
            if (item.name == "mta" && i + 1 < page.items.size() && page.items[i + 1].name == "imt")
                advance = std::stoi(page.items[i + 1].operands[1]);
            pages.right = std::max(pages.right, x + advance);
            pages.codes.push_back(item.name == "txo" ? item.operands[0] : "image");
        }
        pages.glyphs.push_back(lines);
    }
    return pages;
}

// A text past 9,999 pages is refused before anything prints, naming the
// line that would go past the last page: the line that would begin page
// 10000, or a line begun earlier that reaches it as it wraps.
TEST(PrintHost, RefusesATextPastItsLastPage) {
    // A4 holds 62 lines a page, A4 landscape 41.
    auto lines = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "x\n";
        return text;
    };
    const std::string longLine =
        lines(61) + std::string(9999 * 62 * 13, '\t'); // thirteen tabs fill a line of 101 columns
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> settings;
        std::string said;
    };
    const Case kCases[] = {
        {"one line too many",
         lines(9999 * 62 + 1),
         {},
         " needs more than 9999 pages at 62 lines a page (lines wrapped at 101 columns): its line 619939 "
         "would begin page 10000; qrprint prints at most 9999"},
        {"one line too many on a landscape page",
         lines(9999 * 41 + 1),
         {"--set", "Orientation=2"},
         " needs more than 9999 pages at 41 lines a page (lines wrapped at 151 columns): its line 409960 "
         "would begin page 10000"},
        {"a line that wraps past the last page",
         longLine,
         {},
         ": its line 62 begins on page 1 and, wrapped, would reach page 10000; qrprint prints at most 9999"},
    };
    const std::string text = TempPath("long.txt");
    for (const Case& c : kCases) {
        w32test::StartMachine();
        std::ofstream(text, std::ios::binary) << c.text;
        std::vector<std::string> args = c.settings;
        args.insert(args.end(), {text, "-o", TempPath("long.prn")});
        const Result r = RunHost(args);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_TRUE(w32test::Jobs().empty()) << c.what << ": nothing is printed";
    }
    std::remove(text.c_str());
}

// What a job shows: its header's PJL lines and each page's commands; and
// what the host said on standard error.
struct JobShown {
    std::vector<std::string> pjl;
    std::vector<std::vector<std::string>> pages;
    std::string err;
};

JobShown PrintAndRead(std::vector<std::string> args, const std::string& output) {
    w32test::StartMachine();
    args.insert(args.end(), {"--pages", "4", "-o", output});
    const Result r = RunHost(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string bytes, error;
    EXPECT_TRUE(jobreader::ReadFileBytes(output, bytes, error)) << error;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    JobShown shown;
    shown.err = r.err;
    if (file.jobs.size() != 1) {
        ADD_FAILURE() << "one job expected";
        return shown;
    }
    shown.pjl = jobreader::PjlLines(file.jobs[0]);
    for (const jobreader::Page& page : file.jobs[0].pages)
        shown.pages.push_back(jobreader::CommandTexts(page));
    return shown;
}

// The job of a person's choices is the one the property sheet would make of
// them: the same as when the fields the sheet's OK derives are given
// outright, and not the job the choices alone made before (the plain N-up
// order of a booklet; a booklet box without the booklet; a secure print job
// without owner, printed at once). A booklet, and an N-up, is the same job
// whichever way it is asked, in every page language.
TEST(PrintHost, PrintsTheJobThePropertySheetWouldMake) {
    struct Case {
        const char* what;
        std::vector<std::string> chosen;
        std::vector<std::string> derived;   // what the sheet's OK adds, given outright
        std::vector<std::string> underived; // the fields as the choices alone left them
        std::string rules;                  // the rules' warning on the choices ("" none)
        std::size_t pages;                  // the pages the job ejects of 4 printed
        const char* same = nullptr;         // a case whose job this is
        bool layout = true;                 // printed in every page language
    };
    const std::vector<std::string> booklet = {"--set", "Booklet_Check=1",   "--set", "Layout_Check=1",
                                              "--set", "lpLayout_Select=2", "--set", "bStoreOrder=4",
                                              "--set", "wBookletLayout=1"};
    const std::vector<std::string> nup = {"--set",          "Nup_Check=1", "--set",
                                          "Layout_Check=1", "--set",       "lpLayout_Select=1"};
    const Case kCases[] = {
        {"booklet",
         {"--set", "Layout_Check=1", "--set", "lpLayout_Select=2"},
         booklet,
         {"--set", "bStoreOrder=1", "--set", "wBookletLayout=0"},
         "",
         2},
        {"booklet by its check box",
         {"--set", "Booklet_Check=1"},
         booklet,
         {"--set", "Layout_Check=0", "--set", "bStoreOrder=1", "--set", "wBookletLayout=0"},
         "",
         2,
         "booklet"},
        {"N-up by its check box", {"--set", "Nup_Check=1"}, nup, {"--set", "Layout_Check=0"}, "", 2},
        {"N-up",
         {"--set", "Layout_Check=1", "--set", "lpLayout_Select=1"},
         nup,
         {}, // the N-up the job prints is Layout_Check's alone
         "",
         2,
         "N-up by its check box"},
        {"both boxes: N-up",
         {"--set", "Booklet_Check=1", "--set", "Nup_Check=1"},
         {"--set", "Layout_Check=1", "--set", "lpLayout_Select=1"},
         {"--set", "Layout_Check=0"},
         "",
         2},
        {"secure print",
         {"--set", "lpHardDisk=2", "--set", "lpOutputMethod=2", "--set", "Password_Check=1", "--set",
          "szSecureId=4711", "--set", "szSecurePassword=1234"},
         {"--set", "szOwnerName=user", "--set", "OwnerNameSum=447", "--set", "OwnerNameLength=4"},
         {"--set", "szOwnerName=", "--set", "OwnerNameSum=0", "--set", "OwnerNameLength=0"},
         // The hard disk is installed with the choices, so the sheet's rules
         // allow secure print; its Setup page offers no output method (an
         // empty list), so its OK takes the list's default, which is named.
         "qrprint: warning: lpOutputMethod=2 is none of the values the property sheet offers for "
         "lpOutputMethod: the sheet makes it lpOutputMethod=0\n",
         4,
         nullptr,
         false},
    };
    const std::string output = TempPath("sheet.prn"); // the machine's user is "user"
    for (const char* language : {"lpPDLType=0", "lpPDLType=1", "lpPDLType=2"}) {
        std::map<std::string, JobShown> jobs;
        for (const Case& c : kCases) {
            if (!c.layout && language[10] != '0') continue;
            SCOPED_TRACE(std::string(c.what) + " in " + language);
            std::vector<std::string> chosen = {"--set", language};
            chosen.insert(chosen.end(), c.chosen.begin(), c.chosen.end());
            std::vector<std::string> derived = chosen, underived = chosen;
            derived.insert(derived.end(), c.derived.begin(), c.derived.end());
            underived.insert(underived.end(), c.underived.begin(), c.underived.end());
            const JobShown job = PrintAndRead(chosen, output);
            const JobShown asSheet = PrintAndRead(derived, output);
            // What the choices alone made, once (in TVPDL).
            const bool once = language[10] == '0' && !c.underived.empty();
            const JobShown before = once ? PrintAndRead(underived, output) : JobShown{};
            EXPECT_EQ(job.err, c.rules);
            EXPECT_EQ(asSheet.err, c.rules);
            EXPECT_EQ(job.pjl, asSheet.pjl);
            EXPECT_EQ(job.pages, asSheet.pages);
            EXPECT_EQ(job.pages.size(), c.pages);
            if (once) {
                EXPECT_TRUE(job.pjl != before.pjl || job.pages != before.pages)
                    << "the derived fields change the job";
            }
            if (c.same != nullptr) {
                EXPECT_EQ(job.pjl, jobs[c.same].pjl) << "the job of " << c.same;
                EXPECT_EQ(job.pages, jobs[c.same].pages) << "the job of " << c.same;
            }
            jobs[c.what] = job;
        }
    }
    std::remove(output.c_str());
}

// The page language is the printer's, set as its installed options are: on
// the printer's stored settings, where it stays for the jobs after it on a
// kept machine. Each job is written in it, as the job reader reads it.
TEST(PrintHost, SetsThePageLanguageOnThePrinter) {
    const std::string folder = TempPath("language"), output = TempPath("language.prn");
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    const char* const kEntered[] = {"TVPDL", "PCL", "PCLXL", "PCLXL"};
    for (int language : {1, 0, 3, 2}) {
        SCOPED_TRACE(language);
        for (bool asked : {true, false}) {
            std::vector<std::string> args = {"--pages", "2", "-o", output};
            if (asked) args.insert(args.end(), {"--set", "lpPDLType=" + std::to_string(language)});
            const Result r = RunHost(args);
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "") << "the language asked is the language printed";
            const jobreader::JobFile job = jobreader::ReadJob(ReadHostFile(output));
            EXPECT_TRUE(job.problems.empty() && job.unfinished.empty());
            ASSERT_EQ(job.jobs.size(), 1u);
            EXPECT_EQ(job.jobs[0].pages.size(), 2u);
            const std::vector<std::string> pjl = jobreader::PjlLines(job.jobs[0]);
            EXPECT_NE(
                std::find(pjl.begin(), pjl.end(), std::string("@PJL ENTER LANGUAGE = ") + kEntered[language]),
                pjl.end())
                << (asked ? "as asked" : "as the printer keeps it");
        }
    }
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);
    std::remove(output.c_str());
}

// What the document sheet makes of a job's DEVMODE when it is opened on it
// and closed with OK.
std::unique_ptr<DRV_DEVMODE> SheetOk(const DRV_DEVMODE& job) {
    auto in = std::make_unique<DRV_DEVMODE>(job), out = std::make_unique<DRV_DEVMODE>(job);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(u"QR-586", &printer, nullptr));
    w32test::PushUserScript([](HWND sheet) { w32test::PressSheetButton(sheet, PSBTN_OK); });
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(u"QR-586"), &out->dmPublic,
                                  &in->dmPublic, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER),
              IDOK);
    ClosePrinter(printer);
    return out;
}

// qrprint run with args (which ask for settings), and the job's DEVMODE
// beside what the document sheet's OK makes of it.
struct SheetRun {
    Result result;
    std::unique_ptr<DRV_DEVMODE> job, sheet;
    // Whether the sheet's OK keeps the setting's field as the job has it.
    bool Kept(const printhost::Setting& setting) const {
        const DEVMODE_FIELD* field = FindDevmodeField(setting.name.c_str());
        EXPECT_NE(field, nullptr) << setting.name;
        return field == nullptr ||
               std::memcmp(reinterpret_cast<const BYTE*>(job.get()) + field->offset,
                           reinterpret_cast<const BYTE*>(sheet.get()) + field->offset, field->size) == 0;
    }
};
SheetRun PrintAndOk(const std::vector<std::string>& args, const std::vector<printhost::Setting>& settings) {
    SheetRun run{RunHost(args), std::make_unique<DRV_DEVMODE>(), nullptr};
    EXPECT_EQ(run.result.status, 0) << run.result.err;
    std::string error;
    EXPECT_TRUE(printhost::BuildJobDevmode(u"QR-586", settings, *run.job, error)) << error;
    run.sheet = SheetOk(*run.job);
    return run;
}

// Seeded random rows of layout settings, asked through the sheet's check
// boxes, through the layout fields, or both, and of values inside and outside
// their lists: every asked field that the document sheet's OK changes on the
// job's DEVMODE is named in a warning of the property sheet, and no asked
// field that the sheet keeps is.
TEST(PrintHost, WarnsOfEveryAskedSettingTheSheetWouldChange) {
    struct Field {
        const char* name;
        std::vector<int> values;
    };
    const Field kFields[] = {
        {"Booklet_Check", {0, 1}},   {"Nup_Check", {0, 1}},         {"Layout_Check", {0, 1}},
        {"lpLayout_Select", {1, 2}}, {"Layout_Check2", {0, 1}},     {"lpStaple", {1, 2, 3, 6}},
        {"lpLayout", {1, 2, 5, 8}},  {"lpMediaType", {1, 4, 5, 6}}, {"lpBorder", {0, 1}},
        {"lpBorder2", {0, 1}},       {"lpBooklet", {0, 1}},         {"lpBooklet2", {0, 1}},
    };
    std::mt19937 random(586);
    const std::string output = TempPath("rows.prn");
    w32test::StartMachine();
    for (int row = 0; row < 40; ++row) {
        std::vector<printhost::Setting> settings;
        std::vector<std::string> args = {"-o", output};
        std::vector<int> order(std::size(kFields));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::shuffle(order.begin(), order.end(), random);
        const int count = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < count; ++k) {
            const Field& field = kFields[order[k]];
            const int value = field.values[random() % field.values.size()];
            settings.push_back({field.name, std::to_string(value)});
            args.insert(args.end(), {"--set", std::string(field.name) + "=" + std::to_string(value)});
        }
        SCOPED_TRACE(::testing::PrintToString(args));
        const SheetRun run = PrintAndOk(args, settings);
        const Result& r = run.result;
        std::vector<std::string> warnings;
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            if (line.find("property sheet") != std::string::npos) warnings.push_back(line);
        for (const printhost::Setting& setting : settings) {
            const bool kept = run.Kept(setting);
            const std::string named = setting.name + "=" + setting.value;
            const bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& line) {
                return line.find(" " + named + " ") != std::string::npos;
            });
            EXPECT_EQ(warned, !kept) << named << (kept ? " is kept by the sheet" : " is changed by the sheet")
                                     << "\n"
                                     << r.err;
        }
    }
    std::remove(output.c_str());
}

// The fields that qrprint's warnings say a change of: "its rules make it
// F=...", "the sheet makes it F=..." and "F: asked ..., printed ...".
std::set<std::string> FieldsWarnedOf(const std::string& err) {
    std::set<std::string> fields;
    std::istringstream lines(err);
    const std::string warning = "qrprint: warning: ";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(warning, 0) != 0) continue;
        const std::size_t asked = line.find(": asked ");
        const std::size_t name = line.find_first_of(" :=", warning.size());
        if (asked != std::string::npos && asked == name)
            fields.insert(line.substr(warning.size(), name - warning.size()));
        for (std::size_t at = line.find(" it "); at != std::string::npos; at = line.find(" it ", at + 1)) {
            const std::size_t equals = line.find('=', at);
            const std::size_t from = at + 4;
            if (equals != std::string::npos && line.find_first_of(" (", from) > equals &&
                (line.compare(at - 5, 5, " make") == 0 || line.compare(at - 6, 6, " makes") == 0))
                fields.insert(line.substr(from, equals - from));
        }
    }
    return fields;
}

// Settings the document sheet's OK changes in ways beyond its constraint
// rules, in every page language: each asked field that the OK changes on
// the job's DEVMODE is warned of by its field name, and no asked field the
// OK keeps is; a field that qrprint derives as the OK derives it is kept.
TEST(PrintHost, WarnsOfWhatTheSheetsOkChangesInEveryLanguage) {
    struct Row {
        std::vector<std::string> settings;
        std::set<std::string> changed; // of the settings, the fields the OK changes
    };
    const Row kRows[] = {
        // A list without a control on the sheet's first page: OK writes it back as it is.
        {{"lpSmoothing=5"}, {}},
        {{"lpSmoothing=5", "lpStaple=1"}, {"lpStaple"}},
        // An order that the N-up layout does not offer: the page shows its own.
        {{"Nup_Check=1", "lpOrder=3"}, {"lpOrder"}},
        // The zoom switch and output paper the sheet starts from, derived.
        {{"ZoomCheck=1", "Zoom=50"}, {}},
        {{"ZoomCheck=1", "lpOutputPaper=8"}, {}},
        // An output method the page's list does not hold: its default.
        {{"lpOutputMethod=5"}, {"lpOutputMethod"}},
        // Duplex without a duplex DEVMODE, while a form is made (in raster
        // mode, in which PCL makes forms too).
        {{"lpOverlay=2", "szOverlayFile=C:\\rows.ovl", "lpGraphicsMode=1", "Duplex_Check=1"},
         {"Duplex_Check"}},
        // Covers the rules switch off, by their fields.
        {{"lpFrontCover=2", "lpMediaType=2"}, {"lpFrontCover"}},
        {{"lpBackCover=2", "Sort_Check=0"}, {"lpBackCover", "Sort_Check"}},
    };
    const std::string output = TempPath("languages.prn");
    for (const char* language : {"lpPDLType=0", "lpPDLType=1", "lpPDLType=2"}) {
        for (const Row& row : kRows) {
            SCOPED_TRACE(std::string(language) + " " + ::testing::PrintToString(row.settings));
            w32test::StartMachine();
            std::vector<printhost::Setting> settings = {{"lpPDLType", language + 10}};
            std::vector<std::string> args = {"-o", output, "--set", language};
            for (const std::string& setting : row.settings) {
                const std::size_t equals = setting.find('=');
                settings.push_back({setting.substr(0, equals), setting.substr(equals + 1)});
                args.insert(args.end(), {"--set", setting});
            }
            const SheetRun run = PrintAndOk(args, settings);
            const Result& r = run.result;
            const std::set<std::string> warned = FieldsWarnedOf(r.err);
            std::set<std::string> changed;
            for (const printhost::Setting& setting : settings) {
                // The sheet names the form it makes from its own form settings,
                // not from the DEVMODE: a matter of the form, left aside here.
                if (setting.name == "szOverlayFile") continue;
                if (!run.Kept(setting)) changed.insert(setting.name);
                EXPECT_EQ(warned.count(setting.name) != 0, changed.count(setting.name) != 0)
                    << setting.name << (changed.count(setting.name) ? " is changed" : " is kept")
                    << " by the sheet's OK\n"
                    << r.err;
            }
            EXPECT_EQ(changed, row.changed) << "the row changes what it is there for";
        }
    }
    std::remove(output.c_str());
}

// A text as it is written: lines wider than the page go on on the next
// lines, counted in the page; each stretch of bytes that is not UTF-8 is one
// U+FFFD, counted once; a lone CR ends a line as LF and CR LF do.
TEST(PrintHost, LaysOutATextAsItIsWritten) {
    const std::string wide = "\xE3\x81\x82"; // U+3042, two cells
    std::string wides;
    for (int i = 0; i < 100; ++i)
        wides += wide;
    std::string tall; // all but one line of an A4 page
    for (int i = 0; i < 61; ++i)
        tall += "x\n";
    std::vector<int> tallPage(61, 1);
    tallPage.push_back(101);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::vector<int>> glyphs;
        std::string warning; // "" none
    };
    const Case kCases[] = {
        {"a line of 250 columns", std::string(250, 'x') + "\nend\n", {{101, 101, 48, 3}}, ""},
        {"100 double-width characters", wides, {{50, 50}}, ""},
        {"a tab past the last column", std::string(100, 'x') + "\tx", {{101, 1}}, ""},
        {"wrapped lines count in the page", tall + std::string(202, 'y') + "z", {tallPage, {101, 1}}, ""},
        {"bytes that are not UTF-8",
         "abc\xFF\xFE\xC3(\n\xE3\x81\n",
         {{7, 1}},
         "qrprint: warning: TEXT: 5 bytes that are not UTF-8 printed as the replacement character U+FFFD\n"},
        {"lines ended by CR", "a\rb\r\nc\r\rd", {{1, 1, 1, 0, 1}}, ""},
    };
    const std::string text = TempPath("layout.txt"), output = TempPath("layout.prn");
    for (const Case& c : kCases) {
        w32test::StartMachine();
        std::ofstream(text, std::ios::binary) << c.text;
        Result r = RunHost({text, "-o", output});
        ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
        std::string warning = c.warning;
        if (const std::size_t at = warning.find("TEXT"); at != std::string::npos)
            warning.replace(at, 4, text);
        EXPECT_EQ(r.err, warning) << c.what;
        std::string bytes, error;
        ASSERT_TRUE(jobreader::ReadFileBytes(output, bytes, error)) << error;
        const TextPages pages = ReadTextPages(bytes);
        EXPECT_EQ(pages.glyphs, c.glyphs) << c.what;
        EXPECT_LE(pages.right, pages.width - 300) << c.what << ": a glyph beyond the right margin";
        EXPECT_EQ(std::count(pages.codes.begin(), pages.codes.end(), "#0D"), 0) << c.what;
    }
    std::remove(text.c_str());
    std::remove(output.c_str());
}

} // namespace

namespace {

// Puts a file into the machine under its Windows path; the machine must be
// running.
void PutMachineFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// The host says what became of the job: where its pages went, an output file
// the job wrote nothing to left as it was, the settings the driver did not
// keep, the overlay form's size taken from the form file (or the job refused
// before printing when the form is missing), the hold key stored as the
// property sheet stores it, the combinations the sheet's rules would not
// allow.
TEST(PrintHost, SaysWhatBecameOfTheJob) {
    const std::string folder = TempPath("kept");
    const std::string output = TempPath("what.prn");
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    // The machine's files: an overlay form and the phone list of a fax with
    // one destination.
    w32test::StartMachine();
    const std::string form = "foc 1;\nrcr 0 0 100 100;\n";
    PutMachineFile(u"C:\\form.ovl", form);
    PutMachineFile(u"C:\\xl.ovl", ") HP-PCL XL;2;0\n");
    constexpr DWORD kList = 0x5E1;
    WCHAR temp[MAX_PATH] = {}, list[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    ASSERT_GT(GetTempFileNameW(temp, u"vpb", kList, list), 0u);
    auto phoneList = std::make_unique<PHONEBOOK_BLOCK>();
    *phoneList = PHONEBOOK_BLOCK{};
    phoneList->count = 1;
    std::strcpy(phoneList->entries[0].name, "Accounts");
    std::strcpy(phoneList->entries[0].faxNumber, "0311234567");
    const std::string listBytes(reinterpret_cast<const char*>(phoneList.get()), sizeof *phoneList);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said; // lines or parts of lines of the output and errors
        std::string notSaid;           // "" for no check
        bool outputThere = true;       // the -o file exists before the run
    };
    const std::string faxNumber = "0311234567";
    // Confidential output is held on the printer's hard disk.
    const std::string secure[] = {"--set", "lpOutputMethod=2", "--set", "Password_Check=1",
                                  "--set", "szSecureId=4711",  "--set", "szSecurePassword=1234",
                                  "--set", "lpHardDisk=2"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), std::begin(secure), std::end(secure));
        return args;
    };
    // A fax of the phone list's destination through the printer's fax unit.
    auto faxWith = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--set", "lpOutput=1", "--set", "lpFAXUnit=2", "--set",
                                   "PhoneListId=" + std::to_string(kList)});
        return args;
    };
    const Case kCases[] = {
        // A fax without destinations on a printer with its fax unit: the
        // driver sends nothing, and the output file keeps what it held, or
        // stays unwritten.
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=2"},
         1,
         {"qrprint: nothing was printed: the job is a PC fax (lpOutput=1) without destinations",
          "; " + output + " was left as it was\n"},
         "printed \""},
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=2"},
         1,
         {"; " + output + " was not written\n"},
         "left as it was",
         false},
        // With a phone list the fax goes to the port with its destinations.
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=2", "--set", "PhoneListId=" + std::to_string(kList)},
         0,
         {"sent \"QR-586 sample document\" (1 page) as a PC fax through \"QR-586\"", "job file: " + output},
         "printed \""},
        // The driver clears the list's id once it has handed the list over.
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=2", "--set", "PhoneListId=" + std::to_string(kList)},
         0,
         {"sent \""},
         "PhoneListId"},
        // A form holds a paper job's dots: a fax, drawn at its own
        // resolution, goes without it and says so.
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=2", "--set", "PhoneListId=" + std::to_string(kList),
          "--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\form.ovl", "--set", "lpQuality=400"},
         0,
         {"sent \"",
          "qrprint: warning: the overlay form C:\\form.ovl (lpOverlay=3, szOverlayFile) was left out: "
          "a form holds the dots of the 600-dpi paper job that made it, a PC fax is drawn at its own "
          "resolution (lpQuality=400), and the form would land elsewhere on the sheet; the fax went "
          "without it\n",
          "qrprint: warning: lpOverlay: asked 3, printed 1\n"},
         "printed \""},
        // ... whatever the form's page language: a fax is not refused for a
        // form it goes without, with a cover sheet or without.
        {faxWith({"--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\xl.ovl", "--set", "lpQuality=400",
                  "--set", "CoverSheet=1"}),
         0,
         {"sent \"",
          "qrprint: warning: the overlay form C:\\xl.ovl (lpOverlay=3, szOverlayFile) was left out: "},
         "refused"},
        // A fax makes no form: the form there stays as it was, and the job
        // and qrprint say so.
        {faxWith({"--set", "lpOverlay=2", "--set", "szOverlayFile=C:\\form.ovl", "--set", "CoverSheet=1"}),
         0,
         {"sent \"",
          "qrprint: warning: no overlay form was made: lpOverlay=2 makes the form C:\\form.ovl "
          "(szOverlayFile) from a paper job's sheet, a PC fax is drawn at its own resolution "
          "(lpQuality=200) and a form of its dots would land elsewhere on paper; the fax was sent and "
          "the form file was left as it was\n"},
         "made the overlay form"},
        // Without the fax unit the fax prints on paper, as the property
        // sheet makes it, and the printer's fax unit is named as what decides.
        {{"--set", "lpOutput=1", "--set", "lpFAXUnit=1", "--set", "PhoneListId=" + std::to_string(kList)},
         0,
         {"qrprint: warning: the property sheet would not allow lpOutput=1 with the printer's installed "
          "options "
          "(lpFAXUnit=1): its rules make it lpOutput=2\n",
          "qrprint: warning: lpOutput: asked 1, printed 2\n",
          "printed \"QR-586 sample document\" (1 page) on"},
         "PC fax"},
        {{"--set", "Copies=1000"}, 0, {"qrprint: warning: dmCopies: asked 1000, printed 1\n"}, ""},
        {{"--set", "Copies=-1"}, 0, {"qrprint: warning: dmCopies: asked -1, printed 1\n"}, ""},
        {{"--set", "Duplex=4", "--set", "PaperSize=12345", "--set", "dmCopies=0"},
         0,
         {"qrprint: warning: dmDuplex: asked 4, printed 1\n",
          "qrprint: warning: dmPaperSize: asked 12345, printed 9\n",
          "qrprint: warning: dmCopies: asked 0, printed 1\n"},
         ""},
        // The user paper sizes, switched off in this build, print on A4.
        {{"--set", "PaperSize=256"}, 0, {"qrprint: warning: dmPaperSize: asked 256, printed 9\n"}, ""},
        {{"--set", "PaperSize=513"}, 0, {"qrprint: warning: dmPaperSize: asked 513, printed 9\n"}, ""},
        {{"--set", "PaperSize=521"}, 0, {"qrprint: warning: dmPaperSize: asked 521, printed 9\n"}, ""},
        // A private field the driver recomputes is named as well.
        {{"--set", "Zoom=300"}, 0, {"qrprint: warning: Zoom: asked 300, printed 100\n"}, ""},
        // Secure print as the property sheet makes it, on a printer with
        // its hard disk: the owner is the machine's user, so the job is
        // held; another owner is not, and the job says so.
        // The sheet's OK takes the default of its empty list of output
        // methods; the job is held all the same (by Password_Check).
        {with({}),
         0,
         {"printed \"", "qrprint: warning: lpOutputMethod=2 is none of the values the property sheet offers "
                        "for lpOutputMethod: the sheet makes it lpOutputMethod=0\n"},
         "is not held"},
        {with({"--set", "szOwnerName=someone"}),
         0,
         {"qrprint: warning: the job is not held (HOLD = OFF) although Password_Check=1 asks for it: the "
          "driver holds a job only for its owner"},
         ""},
        // A hold the printer cannot keep says why: no hard disk to hold it
        // on, no password set, or both.
        {{"--set", "Password_Check=1", "--set", "szSecurePassword=1234", "--set", "lpHardDisk=1"},
         0,
         {"qrprint: warning: the job is not held (HOLD = OFF) although Password_Check=1 asks for it: the "
          "printer has no hard disk installed (lpHardDisk=1) to hold it on; --set lpHardDisk=2 installs "
          "one\n"},
         "no password"},
        {{"--set", "lpOutputMethod=2", "--set", "lpHardDisk=2"},
         0,
         {"qrprint: warning: the job is not held (HOLD = OFF) although lpOutputMethod=2 asks for it: no "
          "password is set (Password_Check=0): the driver holds a job only with Password_Check=1 and its "
          "password (szSecurePassword)\n"},
         "hard disk"},
        {{"--set", "lpOutputMethod=3", "--set", "lpHardDisk=1"},
         0,
         {"although lpOutputMethod=3 asks for it: the printer has no hard disk installed (lpHardDisk=1) to "
          "hold it on; --set lpHardDisk=2 installs one; no password is set (Password_Check=0)"},
         ""},
        // A combination the property sheet's rules would not allow is named
        // with what it goes with, and the job prints it as asked but for
        // what the printer's installed options lack (stapling here).
        {{"--set", "lpGraphicsMode=1", "--set", "Booklet_Check=1"},
         0,
         {"qrprint: warning: the property sheet would not allow Booklet_Check=1 together with what was asked "
          "(lpGraphicsMode=1): its rules make it Booklet_Check=0\n"},
         "Booklet_Check: asked"},
        // The rules see the settings as the driver validates them: two-sided
        // printing asked through dmDuplex meets them as Duplex_Check, named by
        // the setting asked; Duplex_Check=1 alone prints one-sided, and the
        // sheet has nothing to refuse.
        {{"--set", "PaperSize=43", "--set", "Duplex=2"},
         0,
         {"qrprint: warning: the property sheet would not allow dmDuplex=2 (the driver makes it "
          "Duplex_Check=1) together with what was asked (dmPaperSize=43): its rules make it "
          "Duplex_Check=0\n"},
         ""},
        {{"--set", "PaperSize=43", "--set", "Duplex_Check=1", "--set", "Duplex=2"},
         0,
         {"qrprint: warning: the property sheet would not allow Duplex_Check=1 together with what was asked "
          "(dmPaperSize=43, dmDuplex=2): its rules make it Duplex_Check=0\n"},
         ""},
        {{"--set", "PaperSize=43", "--set", "Duplex_Check=1"},
         0,
         {"qrprint: warning: Duplex_Check: asked 1, printed 0\n"},
         "property sheet"},
        {{"--set", "Staple_Check=1", "--set", "Copies=2"},
         0,
         {"qrprint: warning: the property sheet would not allow Staple_Check=1 with the printer's installed "
          "options: its rules make it Staple_Check=0\n",
          "qrprint: warning: Staple_Check: asked 1, printed 0\n"},
         ""},
        {{"--title", "defaults"}, 0, {"printed \"defaults\""}, "warning"},
        // A value that is none of its list's values, which the sheet shows
        // as the list's default; the job prints it as asked.
        {{"--set", "lpStaple=1"},
         0,
         {"qrprint: warning: lpStaple=1 is none of the values the property sheet offers for lpStaple: the "
          "sheet makes it lpStaple=2\n"},
         "dmDuplex"},
        {{"--set", "lpLayout=2"},
         0,
         {"qrprint: warning: lpLayout=2 is none of the values the property sheet offers for lpLayout: the "
          "sheet makes it lpLayout=8\n"},
         ""},
        {{"--set", "lpMediaType=5"}, 0, {"warning: lpMediaType=5 is none of the values"}, ""},
        {{"--set", "lpMediaType=6"}, 0, {"the sheet makes it lpMediaType=1\n"}, ""},
        {{"--set", "lpMediaType=4"}, 0, {"printed \""}, "warning"},
        // A layout the sheet's OK would change: its boxes decide.
        {{"--set", "Layout_Check=1", "--set", "lpLayout_Select=2", "--set", "Nup_Check=1"},
         0,
         {"qrprint: warning: the property sheet would not allow lpLayout_Select=2 together with what was "
          "asked (Nup_Check=1): its rules make it lpLayout_Select=1\n"},
         ""},
        {{"--set", "Layout_Check=0", "--set", "Booklet_Check=1"},
         0,
         {"the property sheet would not allow Layout_Check=0 together with what was asked (Booklet_Check=1): "
          "its rules make it Layout_Check=1\n"},
         ""},
        {{"--set", "Layout_Check=1", "--set", "lpLayout_Select=3"},
         0,
         {"the property sheet would not allow Layout_Check=1 with the other settings: its rules make it "
          "Layout_Check=0\n"},
         ""},
        {{"--set", "lpBorder=1", "--set", "lpBorder2=0"},
         0,
         {"would not allow lpBorder=1 together with what was asked (lpBorder2=0): its rules make it "
          "lpBorder=0\n"},
         ""},
        {{"--set", "lpBorder=1"}, 0, {"printed \""}, "warning"},
        // A form of another page language than the job's: the driver
        // refuses it after its notice and prints nothing.
        {{"--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\xl.ovl"},
         1,
         {"qrprint: nothing was printed: the driver refused the overlay form C:\\xl.ovl (lpOverlay=3, "
          "szOverlayFile): it is not a form of the job's page language, TVPDL (lpPDLType=0)",
          "; " + output + " was left as it was\n"},
         "empty job"},
        // A watermark switched on without an entry draws nothing: entry 0,
        // or one past the printer's list (15 watermarks after entry 0).
        {{"--set", "Watermark_Use=1"},
         0,
         {"qrprint: warning: Watermark_Use=1 draws no watermark: bWatermarkIndex is 0"},
         ""},
        {{"--set", "Watermark_Use=1", "--set", "bWatermarkIndex=16"},
         0,
         {"qrprint: warning: Watermark_Use=1 draws no watermark: bWatermarkIndex 16 names no watermark of "
          "the "
          "printer's watermark list; choose an entry of the printer's watermark list with --set "
          "bWatermarkIndex=N\n"},
         ""},
        {{"--set", "Watermark_Use=1", "--set", "bWatermarkIndex=255"},
         0,
         {"qrprint: warning: Watermark_Use=1 draws no watermark: bWatermarkIndex 255 names no watermark"},
         ""},
        {{"--set", "Watermark_Use=1", "--set", "bWatermarkIndex=15"}, 0, {"printed \""}, "warning"},
        // Making a form: the form is written on the machine and nothing is
        // printed, which is no failure.
        {{"--set", "lpOverlay=2", "--set", "szOverlayFile=C:\\made.ovl"},
         0,
         {"made the overlay form C:\\made.ovl (", "from the job's first sheet; nothing was printed\n",
          "(on the host: " + folder + "/"},
         "empty job"},
        // Values the driver keeps are not mentioned.
        {{"--set", "Copies=3", "--set", "Duplex=2", "--set", "Orientation=2"}, 0, {"printed \""}, "warning"},
        {{"--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\form.ovl"}, 0, {"printed \""}, "warning"},
        {{"--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\missing.ovl"},
         2,
         {"qrprint: lpOverlay=3 prints with the overlay form file of szOverlayFile, and C:\\missing.ovl "
          "cannot "
          "be opened on the machine (error 2: the file was not found)\n"},
         "printed \""},
        {{"--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\form.ovl", "--set", "OverlayFileSize=3"},
         2,
         {"OverlayFileSize=3 is not the size of the overlay form file C:\\form.ovl (24 bytes)"},
         "printed \""},
        {{"--set", "szOwnerName=user", "--set", "OwnerNameSum=447", "--set", "OwnerNameLength=4", "--set",
          "Password_Check=1", "--set", "szSecurePassword=1234", "--set", "lpHardDisk=2"},
         0,
         {"printed \""},
         "error 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Each run finds the phone list, which a fax job deletes.
        w32test::StartMachine();
        PutMachineFile(list, listBytes);
        std::remove(output.c_str());
        if (c.outputThere) std::ofstream(output, std::ios::binary) << "kept";
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", output});
        Result r = RunHost(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string said = r.out + r.err;
        for (const std::string& part : c.said)
            EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
        if (!c.notSaid.empty()) {
            EXPECT_EQ(said.find(c.notSaid), std::string::npos) << said;
        }
        EXPECT_EQ(r.out.find("warning"), std::string::npos) << "warnings go to standard error\n" << r.out;
        const std::string bytes = ReadHostFile(output);
        if (c.status != 0 || c.args[1] == "lpOverlay=2") {
            EXPECT_EQ(bytes, c.outputThere ? "kept" : "")
                << "a job that printed nothing leaves the output file as it was";
            EXPECT_EQ(std::filesystem::exists(output), c.outputThere);
        }
        if (c.args[1] == "lpOverlay=2") {
            // The form holds the page content of the first sheet, without
            // a job's header.
            std::string made, error;
            ASSERT_TRUE(jobreader::ReadFileBytes(w32test::HostPath(u"C:\\made.ovl"), made, error)) << error;
            jobreader::ReadOptions asForm;
            asForm.form = true;
            const jobreader::JobFile formFile = jobreader::ReadJob(made, asForm);
            EXPECT_TRUE(formFile.problems.empty());
            EXPECT_EQ(jobreader::PageCount(formFile), 1);
            EXPECT_NE(said.find("(" + std::to_string(made.size()) + " bytes)"), std::string::npos) << said;
        }
        if (c.status != 0 || c.args[1] == "lpOverlay=2") continue;
        const jobreader::JobFile job = jobreader::ReadJob(bytes);
        ASSERT_EQ(job.jobs.size(), 1u);
        const std::vector<std::string> pjl = jobreader::PjlLines(job.jobs[0]);
        auto has = [&](const std::string& line) {
            return std::find(pjl.begin(), pjl.end(), line) != pjl.end();
        };
        if (c.args[1] == "lpOutput=1") {
            const bool faxUnit = c.args[3] == "lpFAXUnit=2";
            EXPECT_EQ(has("@PJL SET PCFAXMODE = ON"), faxUnit);
            EXPECT_EQ(has("@PJL SET PCFAXMODE = OFF"), !faxUnit);
            EXPECT_EQ(bytes.find(faxNumber) != std::string::npos, faxUnit)
                << "the destination travels with a fax alone";
            EXPECT_EQ(std::filesystem::exists(w32test::HostPath(list)), false) << "the phone list is used up";
            const bool withForm = std::find(c.args.begin(), c.args.end(), "lpOverlay=3") != c.args.end();
            EXPECT_EQ(bytes.find("mcr 1"), std::string::npos) << "no fax carries a form";
            EXPECT_EQ(bytes.find("rem overlay form left out: a fax at 400 dpi;\n") != std::string::npos,
                      withForm);
            const bool making = std::find(c.args.begin(), c.args.end(), "lpOverlay=2") != c.args.end();
            EXPECT_EQ(bytes.find("rem overlay form not made: a fax at 200 dpi;\n") != std::string::npos,
                      making);
            EXPECT_EQ(ReadHostFile(w32test::HostPath(u"C:\\form.ovl")), form) << "the form file stays";
        }
        if (c.args[1] == "lpGraphicsMode=1") {
            EXPECT_TRUE(has("@PJL SET DUPLEX = ON") && has("@PJL SET BINDING = SHORTEDGE"))
                << "the booklet prints as asked";
        }
        if (c.args[1] == "lpOverlay=3") {
            EXPECT_NE(bytes.find("mcr 1 24 <!" + form), std::string::npos) << "the form, whole, as the macro";
        }
        if (c.args[0] == "--set" && c.args[1] == "szOwnerName=user") {
            EXPECT_TRUE(has("@PJL SET HOLD = ON"));
            EXPECT_TRUE(has("@PJL SET HOLDKEY = 1234")) << "the password the property sheet would store";
        }
        if (c.args[1] == "lpOutputMethod=2") {
            const bool owned = said.find("is not held") == std::string::npos;
            EXPECT_EQ(has("@PJL SET HOLD = ON"), owned);
            EXPECT_EQ(has("@PJL SET HOLDKEY = 1234"), owned);
            EXPECT_EQ(has("@PJL SET HOLD = OFF"), !owned);
        }
    }
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);
    std::remove(output.c_str());
}

} // namespace
