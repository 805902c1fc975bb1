// The job checker and the page rasteriser read a command's operands alike:
// what the checker passes is drawn with the value it stands for, and what
// cannot be drawn is what the checker names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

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

} // namespace
