// The page rasteriser on small pages of TVPDL commands, and the sample
// document printed through the driver in vector, 1-bit raster and banded
// 24-bit raster mode, each page read back and drawn as the printer would.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "settings/phonebook_block.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"
#include "tools/printhost/print_host.h"
#include "tools/support/png_file.h"

namespace {

using pageraster::Bitmap;
using pageraster::kBlack;
using pageraster::kWhite;
using toolstest::DecodedPng;
using toolstest::DecodeGreyPng;

// A 20 x 20 page of the given commands (an overlay-form stream: page
// content without a job around it).
Bitmap Draw(const std::string& commands) {
    const jobreader::JobFile file =
        jobreader::ReadJob("cpc 0 0 0 20 20;\ncps 0;\n" + commands + "prn;\n", jobreader::ReadOptions{true});
    EXPECT_TRUE(file.problems.empty()) << file.problems.front().message;
    if (file.jobs.empty() || file.jobs[0].pages.empty()) return Bitmap{};
    return pageraster::RenderPage(file.jobs[0].pages[0]);
}

// The page's rows as text: '#' black, '.' white, '+' any grey.
std::string Picture(const Bitmap& b, int left, int top, int right, int bottom) {
    std::string s;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            s += b.At(x, y) == kBlack ? '#' : b.At(x, y) == kWhite ? '.' : '+';
        s += '\n';
    }
    return s;
}

TEST(PageRaster, DrawsPathsClipsRectanglesAndImages) {
    struct Case {
        const char* name;
        std::string commands;
        std::string picture; // rows 0 to 5, columns 0 to 7
    };
    const std::string square = "phb 1;\nmta 1 1;\nltr 3 4 0 0 3 -4 0;\nphc;\nphe;\n";
    const Case kCases[] = {
        {"filled with a grey brush", "brc 2 #80;\nbrs 2;\n" + square + "phf e 2 1;\n",
         "........\n.++++...\n.++++...\n.++++...\n........\n........\n"},
        {"stroked one pixel wide", "lnc 0 10 %1 F M %0 0;\n" + square + "phs 0 1;\n",
         "........\n.#####..\n.#...#..\n.#...#..\n.#####..\n........\n"},
        {"filled within a clip rectangle", "cpc 1 2 0 4 20;\ncps 1;\n" + square + "phf e 0 1;\n",
         "........\n..##....\n..##....\n..##....\n........\n........\n"},
        {"filled within a rectangle list",
         "cpb 4 1 1 6 4;\ncsr 0 0 1 1;\ncsr 2 2 2;\ncpe;\ncps 4;\n" + square + "phf e 0 1;\n",
         "........\n.#......\n........\n...##...\n........\n........\n"},
        {"a solid box and a rectangle", "sba 0 0 2;\nrcr 4 2 2 2;\n",
         "##......\n........\n....##..\n....##..\n........\n........\n"},
        {"a 1-bit image ANDed at its place", "rop 3 #88;\nmta 2 1;\nimm 1 4 2 1 2 <!\xA0\x50!>;\n",
         "........\n..#.#...\n...#.#..\n........\n........\n........\n"},
        {"an image stretched twice", "mta 0 0;\nbmm 1 2 1 4 2 1 1 <!\x80!>;\n",
         "##......\n##......\n........\n........\n........\n........\n"},
        {"a discarded path draws nothing", "phb 1;\nmta 1 1;\nltr 1 4 0;\nphe;\nphd 1;\nphf e 0 1;\n",
         "........\n........\n........\n........\n........\n........\n"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Picture(Draw(c.commands), 0, 0, 8, 6), c.picture) << c.name;
}

// Forms called under a clip path draw, however often, what their commands
// draw written out in place of each call, pixel for pixel: after each call
// the page's clip path, brushes and paths are its own again, also after a
// form that clips to a path of its own and changes a brush of the page's
// number.
TEST(PageRaster, FormsUnderAClipPathDrawAsTheirCommandsWrittenOut) {
    // The page's set-up: a diamond clip path and its brush 2.
    const std::string setup =
        "phb 1;\nmta 1 10;\nltr 3 9 -9 9 9 -9 9;\nphc;\nphe;\ncpp 1 1 e;\ncps 3;\nbrc 2 #40;\n";
    const std::string panel = "brc 5 #80;\nbrs 5;\nrcr 0 4 20 4;\n";
    const std::string own = "phb 2;\nmta 10 0;\nltr 3 10 0 0 20 -10 0;\nphc;\nphe;\ncpp 2 2 e;\ncps 3;\n"
                            "brc 2 #00;\nbrs 2;\nrcr 0 0 20 3;\n";
    const std::string after = "brs 2;\nrcr 0 14 20 3;\n"; // the page's brush, through its clip
    auto record = [](int number, const std::string& form) {
        return "mcr " + std::to_string(number) + " " + std::to_string(form.size()) + " <!" + form + "!>;\n";
    };
    std::string called = setup + record(1, panel) + record(2, own), written = setup;
    for (int k = 0; k < 3; ++k) {
        called += "mcx 1;\n" + after + "mcx 2;\n" + after;
        written += panel + setup + after + own + setup + after;
    }
    const Bitmap page = Draw(called), expected = Draw(written);
    EXPECT_TRUE(page.gray == expected.gray) << Picture(page, 0, 0, 20, 20) << "\n"
                                            << Picture(expected, 0, 0, 20, 20);
    EXPECT_EQ(page.At(15, 1), kBlack) << "the form's own clip path";
    EXPECT_EQ(page.At(10, 5), 0x80) << "the panel, within the page's clip path";
    EXPECT_EQ(page.At(1, 5), kWhite) << "the panel, outside it";
    EXPECT_EQ(page.At(10, 15), 0x40) << "the page's brush after the calls";
    EXPECT_EQ(page.At(17, 15), kWhite) << "the page's clip path after the calls";
}

// A form that erases, replaces or changes what the page stores under a
// number (a path, a brush, a pen, a clip's rectangles) draws nothing here
// and leaves the page's own entries: the page after the call draws as the
// page without it.
TEST(PageRaster, AFormLeavesThePagesStoredEntriesAsTheyWere) {
    const std::string setup =
        "phb 3;\nmta 4 6;\nltr 3 12 0 0 10 -12 0;\nphc;\nphe;\nbrc 4 #40;\nlnc 5 4 %1 F M %10 0;\n"
        "cpc 6 0 0 16 20;\n";
    const std::string use = "cps 6;\nphf e 4 3;\nlns 5;\nphs 5 3;\nbrs 4;\nrcr 0 0 20 2;\ncps 0;\n";
    struct Case {
        const char* what;
        std::string form;
    };
    const Case kCases[] = {
        {"erases the path", "phd 3;\n"},
        {"replaces the path", "phb 3;\nmta 0 0;\nltr 1 1 0;\nphe;\n"},
        {"replaces the brush", "brc 4 #00;\n"},
        {"replaces the pen", "lnc 5 4 %9 F M %10 0;\n"},
        {"lists the clip's rectangles anew", "cpb 6 0 0;\ncsr 0 0 20 20;\ncpe;\ncps 0;\n"},
        {"replaces the clip", "cpc 6 0 0 2 2;\ncps 0;\n"},
        {"all of them, twice",
         "phd 3;\nbrc 4 #00;\nlnc 5 4 %9 F M %10 0;\ncpc 6 0 0 2 2;\nphd 3;\nbrc 4 #FF;\ncps 0;\n"},
    };
    const Bitmap expected = Draw(setup + use);
    ASSERT_GT(expected.InkIn(0, 0, 20, 20), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string recorded = "mcr 1 " + std::to_string(c.form.size()) + " <!" + c.form + "!>;\n";
        const Bitmap page = Draw(setup + recorded + "mcx 1;\n" + use + "mcx 1;\n" + use);
        EXPECT_TRUE(page.gray == expected.gray) << Picture(page, 0, 0, 20, 20) << "\n"
                                                << Picture(expected, 0, 0, 20, 20);
    }
}

// A 20 x 20 page of commands that the reader may find malformed, drawn;
// what the rasteriser cannot draw is named in notDrawn.
Bitmap DrawNaming(const std::string& commands, std::vector<std::string>& notDrawn) {
    const jobreader::JobFile file =
        jobreader::ReadJob("cpc 0 0 0 20 20;\ncps 0;\n" + commands + "prn;\n", jobreader::ReadOptions{true});
    if (file.jobs.empty() || file.jobs[0].pages.empty()) return Bitmap{};
    return pageraster::RenderPage(file.jobs[0].pages[0], {}, {}, &notDrawn);
}

// A command with too few operands, an integer beyond 32 bits or a count its
// operands do not fill is left out and named with its offset and why;
// what the page draws before and after it is drawn.
TEST(PageRaster, NamesEachCommandItCannotDraw) {
    struct Case {
        std::string command;
        std::string why;
    };
    const Case kCases[] = {
        {"brc 2;", "it has 1 operand, 2 needed"},
        {"phf e;", "it has 1 operand, 3 needed"},
        {"phs 0;", "it has 1 operand, 2 needed"},
        {"bru 11 #00;", "it has 2 operands, 6 needed"},
        {"bri #00;", "it has 1 operand, 2 needed"},
        {"rop 3;", "it has 1 operand, 2 needed"},
        {"rop 3 CC;", "its operation \"CC\" is no \"#\" and hexadecimal digits"},
        {"fop;", "it has 0 operands, 1 needed"},
        {"txo #41 5;", "it has 2 operands, 3 needed"},
        {"imt 1 4 2;", "it has 3 operands, 4 needed"},
        {"imm 1;", "it has 1 operand, 4 needed"},
        {"bmt 1 4 2 4 2;", "it has 5 operands, 6 needed"},
        {"bmm 1 4 2;", "it has 3 operands, 6 needed"},
        {"sba 5 5;", "it has 2 operands, 3 needed"},
        {"rcr 5 5 1;", "it has 3 operands, 4 needed"},
        {"csr 1 1;", "it has 2 operands, 3 needed"},
        {"cpc 1 0 0 5;", "it has 4 operands, 5 needed"},
        {"mta 5;", "it has 1 operand, 2 needed"},
        {"sba 0 0 99999999999;", "its operand 3 is beyond the 32-bit integers"},
        {"rcr -2147483649 0 5 5;", "its operand 1 is beyond the 32-bit integers"},
        {"imm 1 99999999999 1 1 1 <!\x80!>;", "its operand 2 is beyond the 32-bit integers"},
        {"ltr 2000000000;", "its count 2000000000 does not match the 0 operands that follow (2 a segment)"},
        {"ltr 2 1 1;", "its count 2 does not match the 2 operands that follow (2 a segment)"},
        {"bzr 1 1 1 1 1;", "its count 1 does not match the 4 operands that follow (6 a segment)"},
        {"ltr -1;", "its count -1 does not match the 0 operands that follow (2 a segment)"},
    };
    // A black pixel before the command and one after it; in between a path
    // begun, so that the path commands have one to add to.
    const std::string before = "rcr 0 0 1 1;\nphb 1;\nmta 5 5;\n";
    const std::string after = "phe;\nrcr 19 19 1 1;\n";
    const std::size_t offset = std::string("cpc 0 0 0 20 20;\ncps 0;\n").size() + before.size();
    for (const Case& c : kCases) {
        std::vector<std::string> notDrawn;
        const Bitmap b = DrawNaming(before + c.command + "\n" + after, notDrawn);
        EXPECT_EQ(
            notDrawn,
            std::vector<std::string>{
                "the command \"" +
                jobreader::Describe(jobreader::ReadJob(c.command + "\n", {true}).jobs[0].pages[0].items[0]) +
                "\" at offset " + std::to_string(offset) + ": " + c.why})
            << c.command;
        EXPECT_EQ(b.InkIn(0, 0, 20, 20), 2) << c.command << ": the pixels before and after it, nothing else";
        EXPECT_EQ(b.At(0, 0), kBlack) << c.command;
        EXPECT_EQ(b.At(19, 19), kBlack) << c.command;
    }
}

// Positions and sizes at the ends of the 32-bit integers are drawn as far
// as they reach onto the page: sums that pass the end of int, an image
// whose columns lie gigabytes into its rows (read as blank, not from memory
// past the block). A head as wide as int whose bytes per row or block
// cannot hold its width is the check's to name, and is left out, named.
TEST(PageRaster, DrawsExtremePositionsAndSizesAsFarAsTheyReach) {
    struct Case {
        const char* name;
        std::string commands;
        std::string picture; // rows 0 to 3, columns 0 to 9
        std::string named;   // what the check says of the head, "" when drawn
    };
    const std::string bits = "\xF0";
    const Case kCases[] = {
        {"a solid box to the end of int", "sba 7 1 2147483647;\n",
         "..........\n.......###\n..........\n..........\n", ""},
        {"a rectangle from far left, as wide as int",
         "rcr -2147483648 2 2147483647 1;\nrcr 8 0 2147483647 1;\n",
         "........##\n..........\n..........\n..........\n", ""},
        {"a rectangle list's box past the end of int",
         "cpb 4 0 0 20 20;\ncsr 2147483647 0 2147483647;\ncsr -2147483647 1 1 2147483647;\ncpe;\ncps 4;\n"
         "rcr 0 0 20 20;\n",
         "..........\n#.........\n#.........\n#.........\n", ""},
        {"text at the end of int",
         "fop %12.00 %12.00;\ntxo #41 2147483647 3;\ntxo #41 -2147483648 3;\n"
         "txo #41 8 2147483647;\ntxo #41 8 3;\n",
         "........++\n........++\n........++\n..........\n", ""},
        {"a pattern brush as wide as int",
         "bru 11 #00 #FF 2147483647 1 1 <!" + bits + "!>;\nbrs 11;\nrcr 0 0 20 2;\n",
         "##########\n##########\n..........\n..........\n",
         "the command \"bru 11 #00 #FF 2147483647 1 1 <!\" at offset 24: "
         "bytes per row do not fit the pattern width"},
        {"an image shrunk from two billion columns",
         "mta 0 3;\nbmm 1 2000000000 1 4 1 250000000 1 <!\xC0!>;\n",
         "..........\n..........\n..........\n..........\n",
         "the command \"bmm 1 2000000000 1 4 1 250000000 1 <!\" at offset 33: "
         "raw image block is not height x bytes per row"},
        {"a packed image of two billion columns",
         "mta 2 3;\nimt 1 2000000000 1 250000000 3 <!\x01\xA0\x50!>;\n",
         "..........\n..........\n..........\n..#.#.....\n", ""},
    };
    for (const Case& c : kCases) {
        std::vector<std::string> notDrawn;
        const Bitmap b = DrawNaming(c.commands, notDrawn);
        EXPECT_EQ(Picture(b, 0, 0, 10, 4), c.picture) << c.name;
        EXPECT_EQ(notDrawn, c.named.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.named})
            << c.name;
    }
}

// A clip rectangle given upside down (its bottom above its top) or mirrored
// (its right edge left of its left one) lets nothing through, whatever draws
// under it, as a rectangle or as one of a list; the rest of the list does.
TEST(PageRaster, AnUpsideDownClipRectangleLetsNothingThrough) {
    const std::string pen = "lnc 0 10 %1 F M %0 0;\nlnc 1 10 %3 F M %0 0;\n";
    const std::string draws = "phb 1;\nmta 0 0;\nltr 1 19 19;\nphe;\nphs 0 1;\nphs 1 1;\nphf e 0 1;\n"
                              "rcr 0 0 20 20;\nfop %12.00 %12.00;\ntxo #41 2 15;\nmta 0 0;\n"
                              "bmm 1 1 1 20 20 1 1 <!\x80!>;\n";
    const char* const kClips[] = {
        "cpc 1 0 15 20 5;\ncps 1;\n",
        "cpc 1 15 0 5 20;\ncps 1;\n",
        "cpb 4 0 0 20 20;\ncsr 0 15 20 -10;\ncpe;\ncps 4;\n",
        "cpb 4 0 0 20 20;\ncsr 15 0 -10 20;\ncpe;\ncps 4;\n",
        "cpb 4 0 0 20 20;\ncpe;\ncps 4;\n",
    };
    for (const char* clip : kClips) {
        std::vector<std::string> notDrawn;
        const Bitmap b = DrawNaming(pen + clip + draws, notDrawn);
        EXPECT_EQ(b.InkIn(0, 0, 20, 20), 0) << clip;
        EXPECT_EQ(notDrawn, std::vector<std::string>{}) << clip;
    }
    // Beside a rectangle given upside down, the list's other one clips.
    const Bitmap b =
        Draw("cpb 4 0 0 20 20;\ncsr 0 15 20 -10;\ncsr 2 -13 3 2;\ncpe;\ncps 4;\nrcr 0 0 20 20;\n");
    EXPECT_EQ(Picture(b, 0, 0, 8, 5), "........\n........\n..###...\n..###...\n........\n");
}

// A clip of many rectangles, seeded at random (overlapping, touching, some
// upside down), lets through exactly the pixels that lie inside one of its
// rectangles that is not: checked pixel by pixel against the rectangles for
// a filled panel, a wide stroke and an image.
TEST(PageRaster, ARectangleListClipsToItsRectanglesExactly) {
    std::srand(48);
    auto random = [](int n) { return std::rand() % n; };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        struct Box {
            int left, top, right, bottom;
        };
        std::vector<Box> boxes;
        std::string clip = "cpb 4 0 0 20 20;\n";
        int x = 0, y = 0;
        const int count = 1 + random(40);
        for (int i = 0; i < count; ++i) {
            const Box box{random(24) - 2, random(24) - 2, 0, 0};
            const int w = random(9) - 1, h = random(9) - 1;
            boxes.push_back({box.left, box.top, box.left + w, box.top + h});
            clip += "csr " + std::to_string(box.left - x) + " " + std::to_string(box.top - y) + " " +
                    std::to_string(w) + " " + std::to_string(h) + ";\n";
            x = box.left;
            y = box.top;
        }
        clip += "cpe;\ncps 4;\n";
        const std::string draws[] = {
            "rcr 0 0 20 20;\n",
            "lnc 0 10 %9 F M %0 0;\nphb 1;\nmta 0 10;\nltr 1 19 0;\nphe;\nphs 0 1;\n",
            "mta 0 0;\nbmm 1 1 1 20 20 1 1 <!\x80!>;\n",
        };
        const Bitmap full = Draw(draws[round % 3]);
        const Bitmap b = Draw(clip + draws[round % 3]);
        for (int py = 0; py < 20; ++py)
            for (int px = 0; px < 20; ++px) {
                bool inside = false;
                for (const Box& box : boxes)
                    inside |= px >= box.left && px < box.right && py >= box.top && py < box.bottom;
                ASSERT_EQ(b.At(px, py), inside ? full.At(px, py) : kWhite) << px << ", " << py << "\n"
                                                                           << clip;
            }
    }
}

TEST(PageRaster, CurvesAndWidePensFollowTheirGeometry) {
    // A quarter circle of radius 10 around (0, 0) from (10, 0) to (0, 10),
    // closed through the centre and filled.
    const Bitmap pie = Draw("phb 1;\nmta 0 0;\nltr 1 10 0;\nbzr 1 0 6 -4 4 -6 0;\nphc;\nphe;\nphf n 0 1;\n");
    EXPECT_EQ(pie.At(5, 5), kBlack);
    EXPECT_EQ(pie.At(8, 8), kWhite) << "outside the arc";
    EXPECT_EQ(pie.At(6, 7), kBlack) << "inside the arc";
    // A pen 5 pixels wide along y = 10 covers rows 8 to 12.
    const Bitmap line = Draw("lnc 0 10 %5 F M %0 0;\nphb 1;\nmta 5 10;\nltr 1 10 0;\nphe;\nphs 0 1;\n");
    EXPECT_EQ(line.InkIn(0, 0, 20, 8), 0);
    EXPECT_EQ(line.InkIn(0, 13, 20, 20), 0);
    EXPECT_EQ(line.At(10, 8), kBlack);
    EXPECT_EQ(line.At(10, 12), kBlack);
}

// The sample document's page 1, printed with the settings given and drawn.
struct Printed {
    Bitmap page;
    std::vector<std::string> commands;
};

Printed PrintSample(const std::vector<std::string>& settings) {
    w32test::StartMachine();
    const std::string output = ::testing::TempDir() + "page_raster_" + std::to_string(getpid()) + ".prn";
    std::vector<std::string> args = {"-o", output};
    for (const std::string& s : settings)
        args.insert(args.end(), {"--set", s});
    std::ostringstream out, err;
    EXPECT_EQ(printhost::Run(args, out, err), 0) << err.str();
    std::string bytes, error;
    EXPECT_TRUE(jobreader::ReadFileBytes(output, bytes, error)) << error;
    std::remove(output.c_str());
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    EXPECT_TRUE(file.problems.empty());
    Printed p;
    if (file.jobs.empty() || file.jobs[0].pages.empty()) return p;
    p.page = pageraster::RenderPage(file.jobs[0].pages[0]);
    p.commands = jobreader::CommandTexts(file.jobs[0].pages[0]);
    return p;
}

int CountStarting(const std::vector<std::string>& commands, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : commands)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

// The mean grey of the pixels in [left, right) x [top, bottom).
int MeanGrey(const Bitmap& b, int left, int top, int right, int bottom) {
    long long sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sum += b.At(x, y);
    return int(sum / (long long)((right - left) * (bottom - top)));
}

// The modes the sample is printed in: its page as vectors, as raster bands.
struct SampleMode {
    const char* name;
    std::vector<std::string> settings;
};
const SampleMode kSampleModes[] = {
    {"vector", {}},
    {"1-bit raster", {"lpGraphicsMode=1"}},
    {"24-bit banded raster", {"lpGraphicsMode=1", "Color=2"}},
    {"vector, dithered by the system", {"f1Plane1Bit_Check=1"}},
};

// The sample page at 600 dpi: a grey panel (300, 532) to (2100, 1732)
// outlined by a pen 6 pixels wide, a hatched ellipse in the box (450, 682)
// to (1500, 1582), a zigzag from (1500, 1432) through five corners 100
// pixels apart, and a checkered image at (300, 1882), 300 pixels square.
// Whatever the mode and the banding, each figure is drawn once, in its
// place, with its outline; nothing lies between or beside them.
TEST(PrintedPage, TheSampleDocumentDrawsEachFigureOnceInPlace) {
    constexpr std::uint8_t kPanelGrey = 0xC0;
    for (const SampleMode& m : kSampleModes) {
        const Printed p = PrintSample(m.settings);
        const Bitmap& b = p.page;
        ASSERT_EQ(b.width, 4768) << m.name;
        const bool banded = m.settings.size() == 2;
        const bool dithered = std::string(m.name) != "vector" && !banded;
        EXPECT_TRUE(!banded || CountStarting(p.commands, "imt 1 4768 609") > 1) << m.name << ": in bands";
        // The ellipse goes as curves: once, or on a banded page once in each
        // of the two bands it reaches, clipped to the band.
        EXPECT_EQ(CountStarting(p.commands, "bzr "), banded ? 2 : 1) << m.name;
        // Nothing above the panel below the heading, nothing beside or
        // below it above the image, nothing right of the panel.
        EXPECT_EQ(b.InkIn(0, 440, 4768, 526), 0) << m.name;
        EXPECT_EQ(b.InkIn(0, 526, 294, 1740), 0) << m.name;
        EXPECT_EQ(b.InkIn(2106, 440, 4768, 6822), 0) << m.name;
        EXPECT_EQ(b.InkIn(0, 1740, 4768, 1880), 0) << m.name;
        EXPECT_EQ(b.InkIn(0, 2185, 4768, 6822), 0) << m.name;
        // The panel: grey inside (on a 1-bit page, or where the system
        // dithers for the printer, the device's dither of the grey), its
        // outline black on all four sides.
        if (dithered) {
            EXPECT_NEAR(MeanGrey(b, 2000, 560, 2064, 624), kPanelGrey, 8) << m.name;
            EXPECT_NEAR(MeanGrey(b, 1150, 1650, 1214, 1714), kPanelGrey, 8) << m.name;
        } else {
            EXPECT_EQ(b.At(2050, 600), kPanelGrey) << m.name;
            EXPECT_EQ(b.At(1200, 1700), kPanelGrey) << m.name;
        }
        for (auto [x, y] : {std::pair{300, 1000}, {2099, 1000}, {1200, 532}, {1200, 1731}})
            EXPECT_EQ(b.At(x, y), kBlack) << m.name << " panel outline at " << x << "," << y;
        // The ellipse: its outline at the four extremes, a black hatch on
        // white inside (its lines the lesser part).
        for (auto [x, y] : {std::pair{450, 1132}, {1499, 1132}, {975, 682}, {975, 1581}})
            EXPECT_EQ(b.At(x, y), kBlack) << m.name << " ellipse outline at " << x << "," << y;
        const long long hatch = b.InkIn(900, 1050, 1050, 1200);
        EXPECT_GT(hatch, 0) << m.name;
        EXPECT_LT(hatch, 150 * 150 / 2) << m.name;
        // The zigzag, 6 pixels wide, through the middle of its first line.
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_EQ(b.At(1550 + dx, 1132), kBlack) << m.name << " zigzag";
        // The image: half of its cells black.
        const long long image = b.InkIn(300, 1882, 600, 2182);
        EXPECT_GT(image, 300 * 300 * 4 / 10) << m.name;
        EXPECT_LT(image, 300 * 300 * 6 / 10) << m.name;
    }
}

// A job printed to a file with the settings and arguments given; its path.
std::string PrintToFile(const std::string& name, const std::vector<std::string>& args) {
    const std::string output = ::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".prn";
    std::vector<std::string> all = args;
    all.insert(all.end(), {"-o", output});
    std::ostringstream out, err;
    EXPECT_EQ(printhost::Run(all, out, err), 0) << err.str();
    return output;
}

std::vector<std::string> Settings(const std::vector<std::string>& settings) {
    std::vector<std::string> args;
    for (const std::string& s : settings)
        args.insert(args.end(), {"--set", s});
    return args;
}

// The page as qrpage draws it, read from the file piece by piece.
Bitmap FilePage(const std::string& path, long long number, std::vector<std::string>* leftOut = nullptr) {
    pageraster::FilePage page;
    std::string error;
    EXPECT_TRUE(pageraster::DrawFilePage(path, number, page, error)) << error;
    EXPECT_TRUE(page.found) << path << " page " << number;
    if (leftOut)
        *leftOut = page.leftOut;
    else
        EXPECT_EQ(page.leftOut, std::vector<std::string>{});
    return std::move(page.bitmap);
}

// The sample's pages are A4 sheets (4961 x 7016 pixels at 600 dpi) with the
// page origin 4.06 mm from the left and the top: the page's 4768 x 6822
// pixels start at (96, 96) of the sheet.
constexpr int kSampleOrigin = 96;

// The page's own pixels, cut from the sheet at (x, y); what lies beside the
// page on the sheet must be blank.
Bitmap PageOf(const Bitmap& sheet, int x = kSampleOrigin, int y = kSampleOrigin, int width = 4768,
              int height = 6822) {
    Bitmap page;
    page.width = width;
    page.height = height;
    page.gray.reserve(std::size_t(width) * height);
    for (int row = 0; row < height; ++row) {
        const bool inside = x >= 0 && x + width <= sheet.width && y + row >= 0 && y + row < sheet.height;
        if (inside) {
            const auto from = sheet.gray.begin() + std::ptrdiff_t(y + row) * sheet.width + x;
            page.gray.insert(page.gray.end(), from, from + width);
            continue;
        }
        for (int column = 0; column < width; ++column)
            page.gray.push_back(sheet.At(x + column, y + row));
    }
    EXPECT_EQ(sheet.InkIn(0, 0, sheet.width, sheet.height), page.InkIn(0, 0, width, height))
        << "ink beside the page";
    return page;
}

// The same page with the whole file held and read at once.
Bitmap WholeFilePage(const std::string& path, int job, int number) {
    std::string bytes, error;
    EXPECT_TRUE(jobreader::ReadFileBytes(path, bytes, error)) << error;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    if (int(file.jobs.size()) < job || int(file.jobs[job - 1].pages.size()) < number) return {};
    return pageraster::RenderPage(file.jobs[job - 1].pages[number - 1]);
}

long long PixelsThatDiffer(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    if (a.gray == b.gray) return 0; // the common case, compared at once
    long long differ = 0;
    for (std::size_t i = 0; i < a.gray.size(); ++i)
        differ += a.gray[i] != b.gray[i];
    return differ;
}

// The pixels of a raster page that differ from the vector page's, where a
// vector pixel of the grey dithered (-1: none; a 1-bit page dithers it) is
// matched by either black or white.
long long PixelsThatDifferFrom(const Bitmap& page, const Bitmap& vector, int dithered) {
    if (page.width != vector.width || page.height != vector.height) return -1;
    long long differ = 0;
    for (std::size_t i = 0; i < page.gray.size(); ++i)
        differ += page.gray[i] != vector.gray[i] &&
                  !(vector.gray[i] == dithered && (page.gray[i] == 0 || page.gray[i] == 0xFF));
    return differ;
}

// The page a file read piece by piece pictures is the page of the whole
// file: every image, band and pattern brush drawn from its block. The
// sample drawn from raster bands pictures what its vector page does.
TEST(FilePicture, DrawsEveryBlockOfThePage) {
    w32test::StartMachine();
    Bitmap vector;
    for (const SampleMode& m : kSampleModes) {
        SCOPED_TRACE(m.name);
        const std::string path = PrintToFile("file_picture", Settings(m.settings));
        const Bitmap page = PageOf(FilePage(path, 1));
        EXPECT_EQ(PixelsThatDiffer(page, WholeFilePage(path, 1, 1)), 0);
        std::remove(path.c_str());
        // The hatch inside the ellipse and the checkered image.
        const long long hatch = page.InkIn(900, 1050, 1050, 1200);
        EXPECT_GT(hatch, 150 * 150 / 20);
        EXPECT_LT(hatch, 150 * 150 / 2);
        const long long image = page.InkIn(300, 1882, 600, 2182);
        EXPECT_GT(image, 300 * 300 * 4 / 10);
        EXPECT_LT(image, 300 * 300 * 6 / 10);
        if (vector.gray.empty()) {
            vector = page;
            continue;
        }
        // A raster page differs from the vector one at most along the edges
        // of its figures, by rounding and halftone: not in its figures (by a
        // tenth of the vector page's ink at most). The 1-bit page, and the
        // vector page the system dithers, dither the panel's grey.
        const bool dithered = m.settings.size() == 1;
        const long long differ = PixelsThatDifferFrom(page, vector, dithered ? 0xC0 : -1);
        EXPECT_GE(differ, 0);
        EXPECT_LT(differ, vector.InkIn(0, 0, vector.width, vector.height) / 10) << differ;
    }
}

// PackBits rows of a 1-bit image, unpacked as the format defines them.
std::vector<std::string> UnpackRows(const std::string& data, int rows, int rowBytes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (int r = 0; r < rows; ++r) {
        std::string row;
        while (int(row.size()) < rowBytes && at < data.size()) {
            const int n = std::uint8_t(data[at++]);
            if (n < 128) {
                row += data.substr(at, std::size_t(n) + 1);
                at += std::size_t(n) + 1;
            } else if (n > 128) {
                row.append(std::size_t(257 - n), data[at++]);
            }
        }
        out.push_back(row);
    }
    return out;
}

// A text's characters: a box of one column, a double-width character's box
// of two, and a character that no font codes drawn from its glyph image,
// bit for bit.
TEST(FilePicture, DrawsTextBoxesAndGlyphImages) {
    w32test::StartMachine();
    const std::string text = ::testing::TempDir() + "file_picture_" + std::to_string(getpid()) + ".txt";
    std::ofstream(text, std::ios::binary) << "A\xFF\xE4\xB8\x80 x\n";
    const std::string path = PrintToFile("file_picture_text", {text});
    std::remove(text.c_str());
    std::string bytes, error;
    ASSERT_TRUE(jobreader::ReadFileBytes(path, bytes, error)) << error;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    ASSERT_EQ(jobreader::PageCount(file), 1);
    const Bitmap page = PageOf(FilePage(path, 1));
    std::remove(path.c_str());

    // The characters in order: where each box starts, and the glyph image.
    std::vector<int> boxes;
    int height = 0;
    const std::vector<jobreader::Item>& items = file.jobs[0].pages[0].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const jobreader::Item& it = items[i];
        if (it.name == "fop")
            height = int(std::lround(std::strtod(it.operands[0].c_str() + 1, nullptr) * 600 / 72));
        if (it.name == "txo") boxes.push_back(int(std::strtol(it.operands[1].c_str(), nullptr, 10)));
        if (it.name != "imt" || i + 1 >= items.size()) continue;
        // The image at the position before it: its set bits black, the rest
        // as the page was (white: nothing else is there).
        const int w = std::atoi(it.operands[1].c_str()), h = std::atoi(it.operands[2].c_str());
        const int rowBytes = std::atoi(it.operands[3].c_str());
        const jobreader::Item& at = items[i - 1];
        ASSERT_EQ(at.name, "mta");
        const int left = std::atoi(at.operands[0].c_str()), top = std::atoi(at.operands[1].c_str());
        const std::vector<std::string> rows = UnpackRows(items[i + 1].text, h, rowBytes);
        int inked = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool set = (std::uint8_t(rows[y][x / 8]) >> (7 - x % 8)) & 1;
                inked += set;
                ASSERT_EQ(page.At(left + x, top + y), set ? kBlack : kWhite) << x << "," << y;
            }
        EXPECT_GT(inked, w * h / 20) << "the replacement character's glyph is no blank";
    }
    ASSERT_EQ(boxes.size(), 4u) << "A, the double-width character, the blank, x";
    const int column = height / 2, y = 366 - 1;
    EXPECT_EQ(page.At(boxes[0] + column - 1, y), 0x80);
    EXPECT_EQ(page.At(boxes[0] + column, y), kWhite);
    EXPECT_EQ(page.At(boxes[1] + 2 * column - 1, y), 0x80) << "two columns";
    EXPECT_EQ(page.At(boxes[1] + 2 * column, y), kWhite);
    EXPECT_EQ(page.InkIn(boxes[2], 0, boxes[3], page.height), 0) << "the blank";
    EXPECT_EQ(page.At(boxes[3] + column - 1, y), 0x80);
}

// The boxes of a page's device-font text, as tall as drawn: for the first
// character after each "fop", the size it gives in points and the height in
// pixels of the ink column above its baseline at the box's second column.
struct TextBox {
    double points;
    int inked;
};

std::vector<TextBox> DeviceTextBoxes(const std::string& path) {
    std::string bytes, error;
    EXPECT_TRUE(jobreader::ReadFileBytes(path, bytes, error)) << error;
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    std::vector<TextBox> boxes;
    if (file.jobs.empty() || file.jobs[0].pages.empty()) return boxes;
    // Drawn as qrpage draws it, the job's header (its resolution) before it.
    pageraster::Options options;
    options.setup = file.jobs[0].header;
    const Bitmap page = pageraster::RenderPage(file.jobs[0].pages[0], options);
    double points = 0;
    bool first = false;
    for (const jobreader::Item& it : file.jobs[0].pages[0].items) {
        if (it.name == "fop") {
            points = std::strtod(it.operands[0].c_str() + 1, nullptr);
            first = true;
        }
        // The first character of each size that is no blank.
        if (it.name != "txo" || it.operands[0] == "#20" || !first) continue;
        first = false;
        const int x = std::atoi(it.operands[1].c_str()) + 1, y = std::atoi(it.operands[2].c_str()) - 1;
        const std::uint8_t ink = page.At(x, y);
        int inked = 0;
        while (y - inked >= 0 && page.At(x, y - inked) == ink && ink != kWhite)
            ++inked;
        boxes.push_back({points, inked});
    }
    return boxes;
}

// A fax is drawn at 200 or 400 dpi, its paper job at 600: the device-font
// text (the sample's title and the 72-point watermark) stands as tall on
// the fax's sheet as on paper, four fifths of its size in points.
TEST(FilePicture, DrawsDeviceFontTextAtTheJobsResolution) {
    const std::string folder = ::testing::TempDir() + "file_picture_fax_" + std::to_string(getpid());
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    constexpr DWORD kList = 0x5E2;
    std::u16string list;
    auto phoneList = std::make_unique<PHONEBOOK_BLOCK>();
    *phoneList = PHONEBOOK_BLOCK{};
    phoneList->count = 1;
    std::strcpy(phoneList->entries[0].name, "Accounts");
    std::strcpy(phoneList->entries[0].faxNumber, "0311234567");
    struct Job {
        int dpi;
        std::vector<std::string> settings;
        std::vector<TextBox> boxes;
    };
    const std::string fax = "PhoneListId=" + std::to_string(kList);
    Job jobs[] = {{600, {}, {}},
                  {200, {"lpOutput=1", "lpFAXUnit=2", fax, "lpQuality=200"}, {}},
                  {400, {"lpOutput=1", "lpFAXUnit=2", fax, "lpQuality=400"}, {}}};
    for (Job& job : jobs) {
        SCOPED_TRACE(job.dpi);
        // Each fax finds the phone list, which it deletes.
        w32test::StartMachine();
        WCHAR temp[MAX_PATH] = {}, name[MAX_PATH] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        ASSERT_GT(GetTempFileNameW(temp, u"vpb", kList, name), 0u);
        list = name;
        std::ofstream(w32test::HostPath(list), std::ios::binary)
            .write(reinterpret_cast<const char*>(phoneList.get()), sizeof *phoneList);
        std::vector<std::string> settings = job.settings;
        settings.insert(settings.end(), {"Watermark_Use=1", "bWatermarkIndex=1"});
        const std::string path = PrintToFile("file_picture_fax", Settings(settings));
        job.boxes = DeviceTextBoxes(path);
        std::remove(path.c_str());
        ASSERT_GE(job.boxes.size(), 2u) << "the title and the watermark";
        EXPECT_EQ(job.boxes.back().points, 72) << "the watermark";
        for (const TextBox& box : job.boxes) {
            SCOPED_TRACE(box.points);
            EXPECT_NEAR(box.inked, box.points * 4 / 5 * job.dpi / 72, 1.5);
        }
    }
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);
    // Against the paper job: the watermark as tall in inches, within a
    // pixel of the fax.
    for (const Job& job : {jobs[1], jobs[2]})
        EXPECT_NEAR(double(job.boxes.back().inked) / job.dpi, double(jobs[0].boxes.back().inked) / 600,
                    1.5 / job.dpi)
            << job.dpi << " dpi";
}

// A job printed with an overlay form pictures the form on each page that
// calls it, the form recorded once on the first page.
TEST(FilePicture, DrawsTheFormOnEveryPage) {
    const std::string folder = ::testing::TempDir() + "file_picture_machine_" + std::to_string(getpid());
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    w32test::StartMachine();
    // A black bar where the sample draws nothing, in a form that starts as
    // the driver's forms do.
    std::ofstream(w32test::HostPath(u"C:\\bar.ovl"), std::ios::binary)
        << "foc Arial Arial 1 W1 5;\nbrc 5 #00;\nbrs 5;\nrcr 3000 6000 400 100;\n";
    const std::string path = PrintToFile(
        "file_picture_form", {"--pages", "2", "--set", "lpOverlay=3", "--set", "szOverlayFile=C:\\bar.ovl"});
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const Bitmap page = PageOf(FilePage(path, number));
        EXPECT_EQ(page.InkIn(3000, 6000, 3400, 6100), 400 * 100);
        EXPECT_EQ(page.InkIn(2990, 5990, 3410, 6110), 400 * 100) << "nothing around it";
        // Page 2 alone, without what page 1 recorded, lacks the form only.
        EXPECT_EQ(PixelsThatDiffer(page, WholeFilePage(path, 1, number)), number == 1 ? 0 : 400 * 100);
    }
    std::remove(path.c_str());
}

// What an overlay form did to a page: the pixels of the page printed
// without it that the page printed with it lost (ink changed or gone), and
// those of its blank that differ from the form drawn alone (when given).
struct FormOnPage {
    long long lost = 0, notTheForm = 0, formInk = 0;
};
FormOnPage CompareWithForm(const Bitmap& with, const Bitmap& without, const Bitmap* formAlone) {
    FormOnPage r;
    EXPECT_EQ(with.width, without.width);
    EXPECT_EQ(with.height, without.height);
    for (int y = 0; y < without.height; ++y)
        for (int x = 0; x < without.width; ++x) {
            const std::uint8_t page = without.At(x, y), both = with.At(x, y);
            if (page != kWhite) {
                r.lost += both != page;
                continue;
            }
            r.formInk += both != kWhite;
            if (formAlone) r.notTheForm += both != formAlone->At(x, y);
        }
    return r;
}

// A form made on one paper and orientation, printed under pages of another
// (an A4 portrait form under A4 landscape and under A5 pages, vector and
// 1-bit raster, and under a booklet's sheets): every pixel of the page
// printed without the form is kept, and on the page's blank the form's ink
// is what the form draws alone (the form keeps to its own clip; the page's
// clips, paper and origin are the page's again after it).
TEST(FilePicture, AFormOfAnotherPaperLeavesThePageAsItWas) {
    const std::string folder = ::testing::TempDir() + "file_picture_forms_" + std::to_string(getpid());
    ASSERT_EQ(setenv("QR_MACHINE", folder.c_str(), 1), 0);
    w32test::StartMachine();
    const std::string form = "C:\\portrait.ovl";
    PrintToFile("form_made", Settings({"lpOverlay=2", "szOverlayFile=" + form}));
    std::string formBytes, error;
    ASSERT_TRUE(jobreader::ReadFileBytes(w32test::HostPath(u"C:\\portrait.ovl"), formBytes, error)) << error;
    const jobreader::JobFile formFile = jobreader::ReadJob(formBytes, {true});
    ASSERT_FALSE(formFile.jobs.empty());
    ASSERT_FALSE(formFile.jobs[0].pages.empty());
    // Lines of text as wide as a landscape page, to the foot of the page.
    const std::string text = ::testing::TempDir() + "form_text_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream lines(text);
        for (int line = 0; line < 70; ++line)
            lines << std::string(130, char('A' + line % 26)) << "\n";
    }
    const std::vector<std::string> withForm = {"lpOverlay=3", "szOverlayFile=" + form};
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        bool booklet;
    };
    const Case kCases[] = {
        {"A4 landscape, vector", {"Orientation=2", "lpGraphicsMode=2"}, false},
        {"A4 landscape, 1-bit raster", {"Orientation=2", "lpGraphicsMode=1", "Color=1"}, false},
        {"A5 portrait, vector", {"PaperSize=11", "lpGraphicsMode=2"}, false},
        {"a booklet, 1-bit raster",
         {"Layout_Check=1", "lpLayout_Select=2", "lpGraphicsMode=1", "Color=1"},
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = Settings(c.settings);
        if (!c.booklet) args.insert(args.begin(), text);
        if (c.booklet) args.insert(args.begin(), {"--pages", "4"});
        std::vector<std::string> formed = args;
        for (const std::string& s : Settings(withForm))
            formed.push_back(s);
        const std::string plain = PrintToFile("form_plain", args), over = PrintToFile("form_over", formed);
        // Each page of the sheet, in its own pixels: the form alone is drawn
        // in the same pixels.
        const Bitmap without = WholeFilePage(plain, 1, 1), with = WholeFilePage(over, 1, 1);
        const Bitmap alone =
            pageraster::RenderPage(formFile.jobs[0].pages[0], {without.width, without.height});
        const FormOnPage onPage = CompareWithForm(with, without, c.booklet ? nullptr : &alone);
        EXPECT_EQ(onPage.lost, 0);
        EXPECT_EQ(onPage.notTheForm, 0);
        EXPECT_GT(onPage.formInk, 0);
        if (c.settings[0] == "Orientation=2") {
            EXPECT_GT(without.InkIn(4768, 0, without.width, without.height), 0)
                << "ink beyond the form's width";
        }
        // And as qrpage pictures the sheet.
        const FormOnPage onSheet = CompareWithForm(FilePage(over, 1), FilePage(plain, 1), nullptr);
        EXPECT_EQ(onSheet.lost, 0);
        std::remove(plain.c_str());
        std::remove(over.c_str());
    }
    std::remove(text.c_str());
    unsetenv("QR_MACHINE");
    w32test::StartMachine();
    std::filesystem::remove_all(folder);
}

// The pixels of the sheet that differ from the page (drawn in its own
// pixels) laid on it with its pixel (0, 0) at (x, y), blank around it.
long long SheetDiffers(const Bitmap& sheet, const Bitmap& page, int x, int y) {
    long long differ = 0;
    for (int row = 0; row < sheet.height; ++row)
        for (int column = 0; column < sheet.width; ++column) {
            const int px = column - x, py = row - y;
            const bool onPage = px >= 0 && py >= 0 && px < page.width && py < page.height;
            differ += sheet.At(column, row) != (onPage ? page.At(px, py) : kWhite);
        }
    return differ;
}

// qrpage pictures the sheet with the page at the origin that the page's
// "org" gives: 4.06 mm from the corner, moved by a binding margin (off the
// sheet on the left for a right binding), on a landscape sheet turned, on
// the back of a two-sided sheet the other way.
TEST(FilePicture, PlacesThePageAtItsOriginOnTheSheet) {
    w32test::StartMachine();
    const std::vector<std::string> binding = {"Layout_Check2=1", "BindMargin_Check=1", "fMargin=30"};
    auto with = [](std::vector<std::string> settings, const std::vector<std::string>& more) {
        settings.insert(settings.end(), more.begin(), more.end());
        return settings;
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int number;
        int sheetWidth, sheetHeight;
        double originX, originY; // mm from the sheet's corner
    };
    const Case kCases[] = {
        {"no binding margin", {}, 1, 4961, 7016, 4.06, 4.06},
        {"30 mm on the left", Settings(with(binding, {"lpBindMargin=1"})), 1, 4961, 7016, 34.06, 4.06},
        {"30 mm on the right", Settings(with(binding, {"lpBindMargin=2"})), 1, 4961, 7016, -25.94, 4.06},
        {"30 mm at the top, landscape", Settings(with(binding, {"lpBindMargin=3", "Orientation=2"})), 1, 7016,
         4961, 4.06, 34.06},
        {"the back of a two-sided sheet",
         with({"--pages", "2"},
              Settings({"Layout_Check2=1", "Duplex_Check=1", "Duplex=2", "BindMargin_Check=1",
                        "lpBindMargin=1", "fMargin=10", "bMargin=12"})),
         2, 4961, 7016, -7.94, 4.06},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = PrintToFile("file_picture_origin", c.args);
        const Bitmap sheet = FilePage(path, c.number);
        const Bitmap page = WholeFilePage(path, 1, c.number);
        std::remove(path.c_str());
        EXPECT_EQ(sheet.width, c.sheetWidth);
        EXPECT_EQ(sheet.height, c.sheetHeight);
        const int x = int(std::lround(c.originX * 600 / 25.4)), y = int(std::lround(c.originY * 600 / 25.4));
        EXPECT_GT(page.InkIn(0, 0, page.width, page.height), 0);
        EXPECT_EQ(SheetDiffers(sheet, page, x, y), 0) << "the page at " << x << ", " << y;
    }
}

// A job's pages of a small sheet (ini 254: 0.1 mm a pixel, 10 x 6 pixels):
// a page without "org" and "pps" keeps those of the page before it; an
// origin in an overlay form does not move the page it is drawn on; an
// origin without a paper of known size is named and not applied.
TEST(FilePicture, TakesTheOriginInForceForEachPage) {
    const std::string uel = "\x1b%-12345X";
    const std::string paper = "pps USERDEF %1.00 %0.60 %0.00 %0.00 %0.00 %0.00 P;\n";
    const std::string start = "cpc 0 0 0 10 6;\ncps 0;\n";
    const std::string form = "org %0.90 %0.50;\nrcr 0 0 1 1;\n";
    const std::string pages[] = {
        "org %0.50 %0.30;\n" + paper + start + "rcr 0 0 1 1;\nprn;\n",
        start + "rcr 1 0 1 1;\nprn;\n",
        "org %-0.20 %0.10;\npps USERDEF %1.00 %0.60 %0.00 %0.00 %0.00 %0.00 L;\n" + start +
            "rcr 0 0 3 1;\nprn;\n",
        "org %0.10 %0.10;\n" + paper + start + "mcr 7 " + std::to_string(form.size()) + " <!" + form +
            "!>;\nmcx 7;\nrcr 2 0 1 1;\nprn;\n",
    };
    std::string job = uel + "@PJL ENTER LANGUAGE = TVPDL\nini 254 1 S;\n";
    for (const std::string& p : pages)
        job += p;
    job += uel + uel +
           "@PJL ENTER LANGUAGE = TVPDL\ncpc 0 0 0 4 2;\ncps 0;\norg %1.00 %1.00;\nrcr 0 0 1 1;\nprn;\n" +
           uel;
    const std::string path = ::testing::TempDir() + "file_picture_kept_" + std::to_string(getpid()) + ".prn";
    std::ofstream(path, std::ios::binary) << job;
    struct Case {
        int number;
        std::string picture;
    };
    const Case kCases[] = {
        {1, "..........\n..........\n..........\n.....#....\n..........\n..........\n"},
        {2, "..........\n..........\n..........\n......#...\n..........\n..........\n"},
        {3, "......\n#.....\n......\n......\n......\n......\n......\n......\n......\n......\n"},
        {4, "..........\n.#.#......\n..........\n..........\n..........\n..........\n"},
    };
    for (const Case& c : kCases) {
        const Bitmap sheet = FilePage(path, c.number);
        EXPECT_EQ(Picture(sheet, 0, 0, sheet.width, sheet.height), c.picture) << "page " << c.number;
    }
    // The second job gives no paper: its page is drawn in its own pixels.
    std::vector<std::string> leftOut;
    const Bitmap unplaced = FilePage(path, 5, &leftOut);
    EXPECT_EQ(Picture(unplaced, 0, 0, unplaced.width, unplaced.height), "#...\n....\n");
    EXPECT_EQ(leftOut, std::vector<std::string>{
                           "the command \"org %1.00 %1.00;\" at offset " + std::to_string(job.rfind("org")) +
                           ": the page origin cannot be placed: no paper of a known size "
                           "before it"});
    std::remove(path.c_str());
}

// The origin of "org" as the job's page language counts it, on a user
// sheet of 20 x 15 mm at 0.1 mm a pixel (ini 254): each page draws one pixel
// where TVPDL's origin (5 mm, 6 mm) puts it, at (50, 60) of the sheet.
// PCL XL counts from the printer's edge 4.06 mm in; PCL from that edge too,
// across the turned page of a landscape sheet, and on the back of a
// two-sided sheet (its job's second) mirrored across the long or the short
// edge; a PCL page without its own "pps" keeps the last one. And in TVPDL
// the set-up of a page left out blank before the page's own: the page is
// drawn on its own paper.
TEST(FilePicture, PlacesTheOriginAsTheJobsLanguageCountsIt) {
    const std::string uel = "\x1b%-12345X";
    const std::string portrait = "pps USERDEF %20.00 %15.00 %0.00 %0.00 %0.00 %0.00 P;\n";
    const std::string landscape = "pps USERDEF %20.00 %15.00 %0.00 %0.00 %0.00 %0.00 L;\n";
    const std::string dot = "cpc 0 0 0 10 10;\ncps 0;\nrcr 0 0 1 1;\nprn;\n";
    struct Case {
        const char* name;
        const char* language;
        std::string pages; // the last is drawn
        int number;
        bool turned; // a landscape sheet, 150 x 200 pixels
    };
    const Case kCases[] = {
        {"TVPDL", "TVPDL", "org %5.00 %6.00;\n" + portrait + dot, 1, false},
        {"PCL XL", "PCLXL", "org %0.94 %1.94;\n" + portrait + dot, 1, false},
        {"PCL XL landscape", "PCLXL", "org %0.94 %1.94;\n" + landscape + dot, 1, true},
        {"PCL", "PCL", "org %5.00 %6.00;\n" + portrait + "ppd L;\n" + dot, 1, false},
        {"PCL landscape", "PCL", "org %6.00 %3.12;\n" + landscape + dot, 1, true},
        {"PCL landscape, its paper kept", "PCL",
         "org %6.00 %3.12;\n" + landscape + dot + "org %6.00 %3.12;\n" + dot, 2, true},
        {"PCL back side, long edge", "PCL",
         "org %5.00 %6.00;\n" + portrait + "ppd L;\n" + dot + "org %3.12 %6.00;\n" + dot, 2, false},
        {"PCL back side, short edge", "PCL",
         "org %5.00 %6.00;\n" + portrait + "ppd S;\n" + dot + "org %5.00 %2.12;\n" + dot, 2, false},
        {"PCL landscape back side, long edge", "PCL",
         "org %6.00 %3.12;\n" + landscape + "ppd L;\n" + dot + "org %2.12 %3.12;\n" + dot, 2, true},
        {"PCL third sheet, a front side", "PCL",
         "org %5.00 %6.00;\n" + portrait + "ppd L;\n" + dot + dot + "org %5.00 %6.00;\n" + dot, 3, false},
        {"TVPDL after a page left out blank", "TVPDL",
         "org %1.00 %1.00;\n" + portrait + "ppd N;\ncpc 0 0 0 10 10;\ncps 0;\norg %5.00 %6.00;\n" +
             landscape + dot,
         1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string job =
            uel + "@PJL ENTER LANGUAGE = " + c.language + "\nini 254 1 S;\n" + c.pages + uel;
        const std::string path =
            ::testing::TempDir() + "file_picture_language_" + std::to_string(getpid()) + ".prn";
        std::ofstream(path, std::ios::binary) << job;
        const Bitmap sheet = FilePage(path, c.number);
        std::remove(path.c_str());
        EXPECT_EQ(sheet.width, c.turned ? 150 : 200);
        EXPECT_EQ(sheet.height, c.turned ? 200 : 150);
        EXPECT_EQ(sheet.InkIn(0, 0, sheet.width, sheet.height), 1);
        EXPECT_EQ(sheet.At(50, 60), kBlack);
    }
}

// The pages of a file are counted over all its jobs, a job of one page
// after another as well: each page is its own, and a page past the last is
// not found, the file's pages counted.
TEST(FilePicture, CountsThePagesOverAllJobs) {
    const std::string uel = "\x1b%-12345X";
    auto page = [](int box) {
        return "cpc 0 0 0 4 1;\ncps 0;\nrcr " + std::to_string(box) + " 0 1 1;\nprn;\n";
    };
    std::string file;
    for (const std::string& pages : {page(0), page(1), page(2) + page(3)})
        file += uel + "@PJL ENTER LANGUAGE = TVPDL\n" + pages + uel;
    const std::string path = ::testing::TempDir() + "file_picture_jobs_" + std::to_string(getpid()) + ".prn";
    std::ofstream(path, std::ios::binary) << file;
    for (int number = 1; number <= 4; ++number) {
        const Bitmap page = FilePage(path, number);
        EXPECT_EQ(Picture(page, 0, 0, page.width, page.height),
                  std::string("....\n").replace(number - 1, 1, "#"))
            << "page " << number;
    }
    pageraster::FilePage past;
    std::string error;
    ASSERT_TRUE(pageraster::DrawFilePage(path, 5, past, error)) << error;
    EXPECT_FALSE(past.found);
    EXPECT_EQ(past.pages, 4);
    EXPECT_EQ(past.jobs, 3);
    std::remove(path.c_str());
}

// A whole job after one cut short (in its header, inside a page after a
// form was recorded, or inside a binary block of the vector or 1-bit raster
// job itself: at its opening, among its bytes, at its closing mark) is
// drawn as it is alone: each of its pages, with nothing of the cut job's
// set-up or forms.
TEST(FilePicture, DrawsTheJobAfterACutOneAsAlone) {
    w32test::StartMachine();
    const std::string uel = "\x1b%-12345X";
    const std::string form = "brc 5 #00;\nbrs 5;\nrcr 0 0 4000 4000;\n";
    struct Case {
        std::string name;
        std::string cut;
        long long pages; // of the cut job
    };
    struct Whole {
        const char* name;
        std::vector<std::string> args;
    };
    const Whole kWholes[] = {
        {"vector", {"--pages", "2"}},
        {"1-bit raster", {"--pages", "2", "--set", "lpGraphicsMode=1", "--set", "Color=1"}},
    };
    const std::string path = ::testing::TempDir() + "file_picture_cut_" + std::to_string(getpid()) + ".prn";
    for (const Whole& w : kWholes) {
        const std::string whole = PrintToFile("file_picture_whole", w.args);
        std::string bytes, error;
        ASSERT_TRUE(jobreader::ReadFileBytes(whole, bytes, error)) << error;
        std::vector<Case> cases;
        if (&w == &kWholes[0])
            cases = {
                {"cut header + job", uel + "@PJL\n@PJL SET RESOLUTION = 300\n", 0},
                {"cut page + job",
                 uel + "@PJL ENTER LANGUAGE = TVPDL\nini 300 1 S;\norg %20.00 %20.00;\npps A5 L;\n" +
                     "cpc 0 0 0 100 100;\ncps 0;\nmcr 1 " + std::to_string(form.size()) + " <!" + form +
                     "!>;\nmcx 1;\nrcr 0 0",
                 1},
            };
        // The job itself cut in its first block of some length on its second page.
        const jobreader::JobFile file = jobreader::ReadJob(bytes);
        ASSERT_EQ(file.jobs.size(), 1u);
        ASSERT_EQ(file.jobs[0].pages.size(), 2u);
        const auto& items = file.jobs[0].pages[1].items;
        const auto block = std::find_if(items.begin(), items.end(), [](const jobreader::Item& item) {
            return item.kind == jobreader::ItemKind::Binary && item.length >= 16;
        });
        ASSERT_NE(block, items.end()) << w.name;
        const std::size_t start = std::size_t(block->offset), length = std::size_t(block->length);
        for (const auto& [name, at] :
             {std::pair{"at its opening", start}, std::pair{"in it", start + length / 2},
              std::pair{"at its closing mark", start + length + 2}})
            cases.push_back({std::string("cut in a block, ") + name + " + job", bytes.substr(0, at), 2});
        const Bitmap alone[] = {FilePage(whole, 1), FilePage(whole, 2)};
        for (const Bitmap& page : alone)
            EXPECT_GT(page.InkIn(0, 0, page.width, page.height), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.cut << bytes;
            for (int number : {1, 2})
                EXPECT_EQ(PixelsThatDiffer(FilePage(path, c.pages + number), alone[number - 1]), 0)
                    << "page " << number;
        }
        std::remove(whole.c_str());
    }
    std::remove(path.c_str());
}

// A page whose macro its job never recorded is drawn without it, and the
// picture says so; blocks too large to hold likewise.
TEST(FilePicture, NamesWhatThePageIsDrawnWithout) {
    const std::string uel = "\x1b%-12345X";
    const std::string job = uel + "@PJL ENTER LANGUAGE = TVPDL\nini 600 1 S;\n" +
                            "cpc 0 0 0 20 20;\ncps 0;\nmcx 2;\nrcr 0 0 1 1;\nprn;\n" + uel;
    const std::string path = ::testing::TempDir() + "file_picture_left_" + std::to_string(getpid()) + ".prn";
    std::ofstream(path, std::ios::binary) << job;
    std::vector<std::string> leftOut;
    const Bitmap page = FilePage(path, 1, &leftOut);
    EXPECT_EQ(page.At(0, 0), kBlack);
    EXPECT_EQ(leftOut, std::vector<std::string>{"the overlay macro 2 called at offset " +
                                                std::to_string(job.find("mcx")) +
                                                ": the job recorded no such macro before it"});
    std::remove(path.c_str());
}

// qrpage's picture: an 8-bit grey PNG whose zlib stream inflates to the
// page's pixels, row by row; a file that cannot be written is said to be so.
TEST(PagePicture, ThePngHoldsThePagePixelForPixel) {
    Bitmap small;
    small.width = 3;
    small.height = 2;
    small.gray = {0, 1, 2, 253, 254, 255};
    const Bitmap pages[] = {small, PrintSample({}).page};
    const std::string path = ::testing::TempDir() + "page_picture_" + std::to_string(getpid()) + ".png";
    for (const Bitmap& b : pages) {
        SCOPED_TRACE(std::to_string(b.width) + " x " + std::to_string(b.height));
        std::string error;
        ASSERT_TRUE(pageraster::WritePng(b, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::ostringstream file;
        file << in.rdbuf();
        const DecodedPng png = DecodeGreyPng(file.str());
        ASSERT_TRUE(png.ok) << png.failure;
        EXPECT_EQ(png.header.substr(8), std::string("\x08\x00\x00\x00\x00", 5))
            << "8-bit grey, not interlaced";
        EXPECT_EQ(png.pixels.width, b.width);
        EXPECT_EQ(png.pixels.height, b.height);
        EXPECT_TRUE(png.pixels.gray == b.gray) << "the pixels, row by row";
    }
    std::remove(path.c_str());
    std::string error;
    EXPECT_FALSE(pageraster::WritePng(small, "/dev/full", error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
}

} // namespace
