// The page rasteriser on small pages of TVPDL commands, and the sample
// document printed through the driver in vector, 1-bit raster and banded
// 24-bit raster mode, each page read back and drawn as the printer would.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"
#include "tools/printhost/print_host.h"

namespace {

using pageraster::Bitmap;
using pageraster::kBlack;
using pageraster::kWhite;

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

// The sample page at 600 dpi: a grey panel (300, 532) to (2100, 1732)
// outlined by a pen 6 pixels wide, a hatched ellipse in the box (450, 682)
// to (1500, 1582), a zigzag from (1500, 1432) through five corners 100
// pixels apart, and a checkered image at (300, 1882), 300 pixels square.
// Whatever the mode and the banding, each figure is drawn once, in its
// place, with its outline; nothing lies between or beside them.
TEST(PrintedPage, TheSampleDocumentDrawsEachFigureOnceInPlace) {
    struct Mode {
        const char* name;
        std::vector<std::string> settings;
    };
    const Mode kModes[] = {
        {"vector", {}},
        {"1-bit raster", {"lpGraphicsMode=1"}},
        {"24-bit banded raster", {"lpGraphicsMode=1", "Color=2"}},
    };
    constexpr std::uint8_t kPanelGrey = 0xC0;
    for (const Mode& m : kModes) {
        const Printed p = PrintSample(m.settings);
        const Bitmap& b = p.page;
        ASSERT_EQ(b.width, 4768) << m.name;
        const bool banded = m.settings.size() == 2;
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
        // The panel: grey inside, its outline black on all four sides.
        EXPECT_EQ(b.At(2050, 600), kPanelGrey) << m.name;
        EXPECT_EQ(b.At(1200, 1700), kPanelGrey) << m.name;
        for (auto [x, y] : {std::pair{300, 1000}, {2099, 1000}, {1200, 532}, {1200, 1731}})
            EXPECT_EQ(b.At(x, y), kBlack) << m.name << " panel outline at " << x << "," << y;
        // The ellipse: its outline at the four extremes, hatch inside.
        for (auto [x, y] : {std::pair{450, 1132}, {1499, 1132}, {975, 682}, {975, 1581}})
            EXPECT_EQ(b.At(x, y), kBlack) << m.name << " ellipse outline at " << x << "," << y;
        const long long hatch = b.InkIn(900, 1050, 1050, 1200);
        EXPECT_GT(hatch, 0) << m.name;
        EXPECT_LT(hatch, 150 * 150) << m.name;
        // The zigzag, 6 pixels wide, through the middle of its first line.
        for (int dx = -2; dx <= 2; ++dx)
            EXPECT_EQ(b.At(1550 + dx, 1132), kBlack) << m.name << " zigzag";
        // The image: half of its cells black.
        const long long image = b.InkIn(300, 1882, 600, 2182);
        EXPECT_GT(image, 300 * 300 * 4 / 10) << m.name;
        EXPECT_LT(image, 300 * 300 * 6 / 10) << m.name;
    }
}

// A PNG file read back: its chunks checked (order, lengths, CRCs), its
// header and its pixels inflated from the IDAT chunks and unfiltered.
struct DecodedPng {
    bool ok = false;
    std::string failure;
    std::string header; // the IHDR body
    Bitmap pixels;
};

std::uint32_t Be32At(const std::string& s, std::size_t at) {
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

DecodedPng DecodeGreyPng(const std::string& file) {
    DecodedPng d;
    if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return d.failure = "no PNG signature", d;
    std::string compressed, types;
    for (std::size_t at = 8; at < file.size();) {
        if (at + 12 > file.size()) return d.failure = "a chunk cut short", d;
        const std::uint32_t length = Be32At(file, at);
        if (at + 12 + length > file.size()) return d.failure = "a chunk longer than the file", d;
        const std::string type = file.substr(at + 4, 4), body = file.substr(at + 8, length);
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(4 + length));
        if (crc != Be32At(file, at + 8 + length)) return d.failure = "wrong CRC of " + type, d;
        types += type == "IDAT"
                     ? (types.size() >= 4 && types.substr(types.size() - 4) == "IDAT" ? "" : "IDAT")
                     : type;
        if (type == "IHDR") d.header = body;
        if (type == "IDAT") compressed += body;
        at += 12 + length;
    }
    if (types != "IHDRIDATIEND") return d.failure = "chunks " + types, d;
    if (d.header.size() != 13) return d.failure = "IHDR of " + std::to_string(d.header.size()) + " bytes", d;
    d.pixels.width = int(Be32At(d.header, 0));
    d.pixels.height = int(Be32At(d.header, 4));
    const std::size_t row = std::size_t(d.pixels.width) + 1;
    std::string raw(row * d.pixels.height + 1, '\0'); // one byte more: the stream must end before it
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                   reinterpret_cast<const Bytef*>(compressed.data()), uLong(compressed.size())) != Z_OK)
        return d.failure = "the IDAT data does not inflate", d;
    if (rawSize != row * d.pixels.height) return d.failure = std::to_string(rawSize) + " bytes inflated", d;
    for (int y = 0; y < d.pixels.height; ++y) {
        if (raw[y * row] != 0) return d.failure = "row " + std::to_string(y) + " filtered", d;
        d.pixels.gray.insert(d.pixels.gray.end(), raw.begin() + std::ptrdiff_t(y * row + 1),
                             raw.begin() + std::ptrdiff_t((y + 1) * row));
    }
    d.ok = true;
    return d;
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
