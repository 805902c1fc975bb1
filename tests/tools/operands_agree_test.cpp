// The job checker and the page rasteriser read a command's operands alike:
// what the checker passes is drawn with the value it stands for, and what
// cannot be drawn is what the checker names.
#include <w32/testing.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"
#include "tools/printhost/print_host.h"

namespace {

// A command at or past the end of what its operands may hold: whether it is
// well formed, and the grey it leaves at the page's corner, where a square
// is filled with brush 2 after it (-1: not looked at).
struct Row {
    std::string command;
    bool wellFormed;
    int grey;
};

const Row kRows[] = {
    // Integers: 32 bits, signed, without leading zeros.
    {"brs 2147483647;", true, -1},
    {"brs -2147483648;", true, -1},
    {"brs 2147483648;", false, 0x80},
    {"brs -2147483649;", false, 0x80},
    {"brs 9999999999;", false, 0x80},
    {"brs 4294967298;", false, 0x80}, // 2 in the low 32 bits
    {"brs 01;", false, 0x80},
    {"brs -0;", false, 0x80},
    {"brs +2;", false, 0x80},
    {"brs 2 2;", false, 0x80},
    {"txo #51 2147483647 392;", true, 0x80},
    {"txo #51 4294967295 392;", false, 0x80},
    {"txo #51 -2147483648 -2147483648;", true, 0x80},
    {"sba 0 0 2147483647;", true, 0x80},
    {"sba 0 0 2147483648;", false, 0x80},
    {"mcr 2147483647 13 <!rcr 0 0 4 4;\n!>;\nmcx 2147483647;", true, -1},
    {"mcx 4294967297;", false, 0x80},
    {"mcr 4294967297 0 <!!>;", false, 0x80},
    {"phb 1;\nmta 0 0;\nltr 2147483648;", false, 0x80},
    // Colours and codes: "#" and 2 to 8 upper-case hexadecimal digits.
    {"brc 2 #C0;", true, 0xC0},
    {"brc 2 #00;", true, 0x00},
    {"brc 2 #FFFFFFC0;", true, 0xC0},
    {"brc 2 #G0;", false, 0x80},
    {"brc 2 #-1;", false, 0x80},
    {"brc 2 #100000000;", false, 0x80},
    {"brc 2 #C0C0C0C0C0C0C0;", false, 0x80},
    {"brc 2 #0;", false, 0x80},
    {"brc 2 #c0;", false, 0x80},
    {"brc 2 #0C0;", false, 0x80},
    {"brc 2 C0;", false, 0x80},
    {"bri #G0 #FF;", false, 0x80},
    {"rop 2 #01;", true, 0x00}, // black, whatever the brush
    {"rop 2 #0G;", false, 0x80},
    // Decimals: "%", an optional "-", digits and up to three decimals.
    {"fop %12.00 %12.00;", true, 0x80},
    {"fop %12.0000 %12.00;", false, 0x80},
    {"fop %1e3 %12.00;", false, 0x80},
    {"lnc 0 10 %1 F M %0 0;", true, 0x80},
    {"lnc 0 10;", false, 0x80},
    // Words.
    {"phb 1;\nmta 0 0;\nltr 1 3 0;\nphe;\nphf e 2 1;", true, 0x80},
    {"phb 1;\nmta 0 0;\nltr 1 3 0;\nphe;\nphf x 2 1;", false, 0x80},
    // Image and pattern heads: the bytes per row follow from the width, a
    // raw block holds every row, a packed one fewer bytes than the rows.
    {"imm 1 8 2 1 2 <!ab!>;", true, -1},
    {"imm 1 8 2 1 1 <!a!>;", false, 0x80},
    {"imm 1 8 2 1 3 <!abc!>;", false, 0x80},
    {"imm 8 4 2 3 6 <!abcdef!>;", false, 0x80},
    {"imm 1 0 2 1 2 <!ab!>;", false, 0x80},
    {"bmm 1 8 2 0 0 1 2 <!ab!>;", false, 0x80},
    {"imt 1 8 2 1 1 <!a!>;", true, -1},
    {"imt 1 8 2 1 2 <!ab!>;", false, 0x80},
    {"bru 3 #00 #FF 16 2 2 <!abcd!>;", true, -1},
    {"bru 3 #00 #FF 16 2 4 <!abcdefgh!>;", false, 0x80},
};

const std::string kUel = "\x1b%-12345X";
const std::string kHead = kUel + "@PJL ENTER LANGUAGE = TVPDL\nini 600 1 S;\n";
const std::string kSetup = "cpc 0 0 0 20 20;\ncps 0;\nbrc 2 #80;\nbrs 2;\n";
const std::string kAfter = "\nbrs 2;\nrcr 0 0 4 4;\nprn;\n";

TEST(OperandsAgree, TheCheckerPassesWhatThePageDraws) {
    const std::string path = ::testing::TempDir() + "operands_agree_" + std::to_string(getpid()) + ".prn";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.command);
        const std::string job = kHead + kSetup + row.command + kAfter + kUel;
        const jobreader::JobFile checked = jobreader::ReadJob(job);
        EXPECT_EQ(checked.problems.empty() && checked.unfinished.empty(), row.wellFormed)
            << (checked.problems.empty() ? "" : checked.problems.front().message);
        std::ofstream(path, std::ios::binary) << job; // closed at the end of the statement
        pageraster::FilePage page;
        std::string error;
        ASSERT_TRUE(pageraster::DrawFilePage(path, 1, page, error)) << error;
        ASSERT_TRUE(page.found);
        EXPECT_EQ(page.leftOut.empty(), row.wellFormed) << ::testing::PrintToString(page.leftOut);
        // What is not drawn is named where the checker names it.
        for (const jobreader::Problem& problem : checked.problems) {
            const std::string at = "at offset " + std::to_string(problem.offset) + ": ";
            EXPECT_EQ(page.leftOut.size(), 1u);
            EXPECT_TRUE(!page.leftOut.empty() && page.leftOut[0].find(at) != std::string::npos)
                << problem.message << "\n"
                << ::testing::PrintToString(page.leftOut);
        }
        if (row.grey >= 0) {
            EXPECT_EQ(int(page.bitmap.At(1, 1)), row.grey);
        }
    }
    std::remove(path.c_str());
}

// A two-sided job of three postcard pages with a binding margin, as the
// driver writes it in the page language (lpPDLType: 0 TVPDL, 1 PCL).
std::string DriverJob(int language) {
    const std::string path = ::testing::TempDir() + "operands_agree_job_" + std::to_string(getpid()) + ".prn";
    std::vector<std::string> args = {"--pages", "3", "-o", path};
    const std::string settings[] = {"lpPDLType=" + std::to_string(language),
                                    "dmPaperSize=43",
                                    "Layout_Check2=1",
                                    "BindMargin_Check=1",
                                    "lpBindMargin=1",
                                    "fMargin=10",
                                    "bMargin=12",
                                    "Duplex_Check=1",
                                    "dmDuplex=2"};
    for (const std::string& setting : settings)
        args.insert(args.end(), {"--set", setting});
    std::ostringstream out, err;
    EXPECT_EQ(printhost::Run(args, out, err), 0) << err.str();
    std::string bytes, error;
    EXPECT_TRUE(jobreader::ReadFileBytes(path, bytes, error)) << error;
    std::remove(path.c_str());
    return bytes;
}

// Page number of the file drawn as qrpage draws it.
pageraster::FilePage DrawnPage(const std::string& bytes, int number) {
    const std::string path =
        ::testing::TempDir() + "operands_agree_page_" + std::to_string(getpid()) + ".prn";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    pageraster::FilePage page;
    std::string error;
    EXPECT_TRUE(pageraster::DrawFilePage(path, number, page, error)) << error;
    EXPECT_TRUE(page.found);
    std::remove(path.c_str());
    return page;
}

bool SamePixels(const pageraster::Bitmap& a, const pageraster::Bitmap& b) {
    return a.width == b.width && a.height == b.height && a.gray == b.gray;
}

// One set-up command of a driver's job changed in place so that its
// operands do not fit: the checker names it, and the page rasteriser names
// it too (on its page, and before each later page it would have set up:
// every page for one of the job's header) and leaves it out: each page is drawn as the job without that
// command draws it, pixel for pixel, and where the command changed nothing the earlier set-up gives (the
// resolution 600 is also the one without "ini", a later page of a TVPDL job repeats the set-up of the page
// before it), as the job whole draws it.
TEST(OperandsAgree, ASetUpCommandThatDoesNotFitIsNamedAndLeftOut) {
    w32test::StartMachine();
    struct Row {
        int language;       // lpPDLType
        std::string from;   // the command's text as the driver wrote it
        std::string to;     // the same length
        int page;           // the page it stands on; 0 the header
        std::string naming; // the pages that name it: its own, and those it would set up
        std::string same;   // the pages drawn as the job whole draws them ("123": all)
    };
    const Row kRows[] = {
        {1, "ini 600 1 S", "ini 600 1 Q", 0, "123", "123"},
        {1, "ini 600 1 S", "ini 060 1 S", 0, "123", "123"},
        // The back side's origin is mirrored by "ppd" L alone: without it
        // page 2 is drawn as the front of a one-sided sheet.
        {1, "ppd L", "ppd Q", 1, "123", "13"},
        {1, "ppd L", "ppd l", 1, "123", "13"},
        // Without its paper no page can be placed on a sheet.
        {1, "pps PCR P", "pps PCR Q", 1, "123", ""},
        {1, "org %16.06 %4.06", "org %16.06 %4,06", 2, "2", "13"},
        {0, "htn D 33", "htn D 3x", 2, "2", "123"},
        {0, "htn D 33", "htn Q 33", 2, "2", "123"},
        {0, "ppd L", "ppd Q", 2, "2", "123"},
        {0, "pps PCR P", "pps PCR Q", 2, "2", "123"},
        {0, "org %-7.94 %4.06", "org %-7.94 %4.0-", 2, "2", "13"},
    };
    std::string jobs[2];
    std::vector<pageraster::FilePage> wholes[2];
    for (int language : {0, 1}) {
        jobs[language] = DriverJob(language);
        const jobreader::JobFile file = jobreader::ReadJob(jobs[language]);
        ASSERT_TRUE(file.problems.empty() && file.unfinished.empty()) << "language " << language;
        ASSERT_EQ(jobreader::PageCount(file), 3);
        for (int number = 1; number <= 3; ++number) {
            wholes[language].push_back(DrawnPage(jobs[language], number));
            EXPECT_EQ(wholes[language].back().leftOut, std::vector<std::string>{});
        }
    }
    for (const Row& row : kRows) {
        SCOPED_TRACE((row.language ? "PCL: " : "TVPDL: ") + row.to);
        ASSERT_EQ(row.from.size(), row.to.size());
        const std::string& job = jobs[row.language];
        const jobreader::Job read = jobreader::ReadJob(job).jobs.at(0);
        const std::vector<jobreader::Item>& items =
            row.page == 0 ? read.header : read.pages.at(std::size_t(row.page) - 1).items;
        const auto item = std::find_if(items.begin(), items.end(),
                                       [&row](const jobreader::Item& it) { return it.text == row.from; });
        ASSERT_NE(item, items.end());
        const std::size_t at = std::size_t(item->offset);
        std::string changed = job, without = job;
        changed.replace(at, row.to.size(), row.to);
        without.erase(at, row.from.size() + 2); // with its ";\n"
        const jobreader::CommandShape* shape = jobreader::FindCommandShape(item->name);
        ASSERT_NE(shape, nullptr);

        const jobreader::JobFile checked = jobreader::ReadJob(changed);
        ASSERT_EQ(checked.problems.size(), 1u);
        EXPECT_EQ(checked.problems[0].offset, at);
        EXPECT_EQ(checked.problems[0].message,
                  "operands of \"" + item->name + "\" do not fit its shape \"" + shape->shape + "\"");
        EXPECT_TRUE(jobreader::ReadJob(without).problems.empty());

        const std::string named0 = "the command \"" + row.to + ";\" at offset " + std::to_string(at);
        const std::string named1 =
            ": its operands do not fit its shape \"" + std::string(shape->shape) + "\"";
        for (int number = 1; number <= 3; ++number) {
            SCOPED_TRACE("page " + std::to_string(number));
            const pageraster::FilePage page = DrawnPage(changed, number);
            const bool here = row.naming.find(char('0' + number)) != std::string::npos;
            const std::string named = named0 + (number == row.page ? "" : " (before the page)") + named1;
            const bool same = row.same.find(char('0' + number)) != std::string::npos;
            const pageraster::FilePage reference =
                same ? wholes[row.language][std::size_t(number) - 1] : DrawnPage(without, number);
            EXPECT_EQ(std::count(page.leftOut.begin(), page.leftOut.end(), named), here ? 1 : 0)
                << ::testing::PrintToString(page.leftOut);
            EXPECT_EQ(page.leftOut.size(), reference.leftOut.size() + (here ? 1 : 0))
                << ::testing::PrintToString(page.leftOut);
            EXPECT_TRUE(SamePixels(page.bitmap, reference.bitmap))
                << page.bitmap.width << " x " << page.bitmap.height << " against " << reference.bitmap.width
                << " x " << reference.bitmap.height;
            if (!same) {
                EXPECT_FALSE(SamePixels(page.bitmap, wholes[row.language][std::size_t(number) - 1].bitmap))
                    << "the command changes this page";
            }
        }
    }
}

// Seeded changes of one byte in the operands of a command of a driver's
// job (its header or its first page, a command without a binary block,
// every other one of the set-up): a
// command the checker names for its shape is one that the page rasteriser
// names and leaves out, and one it passes is not named.
TEST(OperandsAgree, EveryChangedOperandIsNamedByBothOrByNeither) {
    w32test::StartMachine();
    const std::string job = DriverJob(0);
    const jobreader::Job read = jobreader::ReadJob(job).jobs.at(0);
    std::vector<jobreader::Item> setUp, commands; // every other change is made to the set-up
    for (const std::vector<jobreader::Item>* items : {&read.header, &read.pages.at(0).items})
        for (std::size_t i = 0; i < items->size(); ++i) {
            const jobreader::Item& it = (*items)[i];
            const bool block = i + 1 < items->size() && (*items)[i + 1].kind == jobreader::ItemKind::Binary;
            if (it.kind != jobreader::ItemKind::Command || it.text.size() <= 4 || block || it.name == "rem")
                continue;
            const bool setting = std::string("ini org pps ppt ppd htn").find(it.name) != std::string::npos;
            (setting ? setUp : commands).push_back(it);
        }
    ASSERT_EQ(setUp.size(), 6u);
    ASSERT_GT(commands.size(), 50u);
    std::mt19937 random(81);
    const std::string bytes = "0123456789-%#.ABCDEFLNPSQxel ";
    int named = 0;
    for (int round = 0; round < 40; ++round) {
        const std::vector<jobreader::Item>& from = round % 2 ? commands : setUp;
        const jobreader::Item& it = from[random() % from.size()];
        const std::size_t at = std::size_t(it.offset) + 4 + random() % (it.text.size() - 4);
        std::string changed = job;
        changed[at] = bytes[random() % bytes.size()];
        SCOPED_TRACE(it.text + " -> " + changed.substr(std::size_t(it.offset), it.text.size()));
        const jobreader::JobFile checked = jobreader::ReadJob(changed);
        bool shapeNamed = false;
        for (const jobreader::Problem& problem : checked.problems)
            shapeNamed |= problem.offset == it.offset && problem.message.rfind("operands of", 0) == 0;
        const pageraster::FilePage page = DrawnPage(changed, 1);
        const std::string where = "\" at offset " + std::to_string(it.offset);
        int drawnNamed = 0;
        for (const std::string& line : page.leftOut)
            drawnNamed += line.rfind("the command \"", 0) == 0 && line.find(where) != std::string::npos;
        EXPECT_EQ(drawnNamed, shapeNamed ? 1 : 0) << ::testing::PrintToString(page.leftOut);
        named += shapeNamed;
    }
    EXPECT_GT(named, 10) << "most changes break the command";
}

} // namespace
