// DIBs as applications hand them to StretchDIBits and SetDIBitsToDevice:
// every header form (core, info, version 4 and 5), every depth, masked
// colours and run-length encoded rows, drawn into a memory DC and read back
// pixel by pixel. Each header and its bits lie in a buffer of exactly the
// size the header announces, so that a read beyond it shows under the
// address sanitizer.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/support/memory_dc.h"

namespace {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

// A DIB of 2 x 2 pixels whose top-left, top-right, bottom-left and
// bottom-right pixels are expected in that order.
struct Dib {
    std::vector<BYTE> header; // the header with its masks and colour table
    std::vector<BYTE> bits;
    std::array<COLORREF, 4> expect;
};

template <typename T> void Append(std::vector<BYTE>& bytes, T value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// An info header of `size` bytes (40, 52, 56, 108 or 124); the masks of
// the larger forms are written into the header.
std::vector<BYTE> Info(DWORD size, WORD bits, DWORD compression, DWORD sizeImage = 0, DWORD used = 0,
                       std::array<DWORD, 3> masks = {}) {
    BITMAPINFOHEADER h{};
    h.biSize = size;
    h.biWidth = 2;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = bits;
    h.biCompression = compression;
    h.biSizeImage = sizeImage;
    h.biClrUsed = used;
    std::vector<BYTE> out;
    Append(out, h);
    out.resize(size, 0);
    if (size >= 52)
        for (int i = 0; i < 3; ++i)
            std::memcpy(out.data() + 40 + 4 * i, &masks[i], 4);
    return out;
}

std::vector<BYTE> Core(WORD bits) {
    const BITMAPCOREHEADER h{12, 2, 2, 1, bits};
    std::vector<BYTE> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    return out;
}

void Table(std::vector<BYTE>& header, const std::vector<COLORREF>& colours, bool triples = false) {
    for (COLORREF c : colours) {
        header.push_back(BYTE(c >> 16));
        header.push_back(BYTE(c >> 8));
        header.push_back(BYTE(c));
        if (!triples) header.push_back(0);
    }
}

// Two rows of two pixels, bottom row first, each row padded to 4 bytes:
// `pixel` writes one pixel's bytes.
template <typename F> std::vector<BYTE> Rows(int bytesPerPixel, F pixel) {
    std::vector<BYTE> out;
    for (int row : {1, 0}) { // bottom (indices 2, 3), then top (0, 1)
        const size_t start = out.size();
        for (int x = 0; x < 2; ++x)
            pixel(out, row * 2 + x);
        out.resize(start + ((2 * bytesPerPixel + 3) / 4) * 4, 0);
    }
    return out;
}

// Indexed rows of 1, 4 or 8 bits from the indices of the four pixels.
std::vector<BYTE> Indexed(int bits, std::array<BYTE, 4> index) {
    std::vector<BYTE> out;
    for (int row : {1, 0}) {
        BYTE packed[4] = {};
        for (int x = 0; x < 2; ++x) {
            const BYTE v = index[size_t(row * 2 + x)];
            if (bits == 8) packed[x] = v;
            if (bits == 4) packed[0] |= BYTE(x ? v : v << 4);
            if (bits == 1) packed[0] |= BYTE(v << (7 - x));
        }
        out.insert(out.end(), packed, packed + 4);
    }
    return out;
}

const std::array<COLORREF, 4> kPicture = {kRed, kGreen, kBlue, kWhite};
const std::array<COLORREF, 4> kTwoColours = {kRed, kGreen, kGreen, kRed};

Dib Rgb(std::vector<BYTE> header, int bits) {
    Dib d{std::move(header), {}, kPicture};
    if (bits == 24 || bits == 32)
        d.bits = Rows(bits / 8, [&](std::vector<BYTE>& out, int i) {
            const COLORREF c = kPicture[size_t(i)];
            out.push_back(BYTE(c >> 16));
            out.push_back(BYTE(c >> 8));
            out.push_back(BYTE(c));
            if (bits == 32) out.push_back(0);
        });
    else // 16 bits: 5-5-5
        d.bits = Rows(2, [&](std::vector<BYTE>& out, int i) {
            const COLORREF c = kPicture[size_t(i)];
            Append(out, WORD((GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | (GetBValue(c) >> 3)));
        });
    return d;
}

Dib Palette(std::vector<BYTE> header, int bits, bool triples = false) {
    Dib d{std::move(header), {}, bits == 1 ? kTwoColours : kPicture};
    if (bits == 1) {
        Table(d.header, {kRed, kGreen}, triples);
        d.bits = Indexed(1, {0, 1, 1, 0});
    } else {
        // The picture's colours at the end of the table: every entry is read.
        std::vector<COLORREF> colours((1u << bits) - 4, 0x123456);
        colours.insert(colours.end(), kPicture.begin(), kPicture.end());
        Table(d.header, colours, triples);
        const BYTE first = BYTE((1u << bits) - 4);
        d.bits = Indexed(bits, {first, BYTE(first + 1), BYTE(first + 2), BYTE(first + 3)});
    }
    return d;
}

// 16 bits of 5-6-5 colours and 32 bits with red in the low byte.
Dib Masked(DWORD size, int bits) {
    const std::array<DWORD, 3> masks = bits == 16 ? std::array<DWORD, 3>{0xF800, 0x07E0, 0x001F}
                                                  : std::array<DWORD, 3>{0x0000FF, 0x00FF00, 0xFF0000};
    Dib d{Info(size, WORD(bits), BI_BITFIELDS, 0, 0, masks), {}, kPicture};
    if (size == 40)
        for (DWORD m : masks)
            Append(d.header, m);
    d.bits = Rows(bits / 8, [&](std::vector<BYTE>& out, int i) {
        const COLORREF c = kPicture[size_t(i)];
        if (bits == 16)
            Append(out, WORD((GetRValue(c) >> 3) << 11 | (GetGValue(c) >> 2) << 5 | (GetBValue(c) >> 3)));
        else
            Append(out, DWORD(c)); // red low, blue high: as a COLORREF
    });
    return d;
}

// Runs: each row as one run of two pixels, then the end of the line, and
// the end of the bitmap after the top row.
Dib Runs(int bits) {
    std::vector<BYTE> runs;
    if (bits == 8)
        runs = {1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1};
    else
        runs = {2, 0x23, 0, 0, 2, 0x01, 0, 1};
    Dib d{Info(40, WORD(bits), bits == 8 ? BI_RLE8 : BI_RLE4, DWORD(runs.size())), runs, kPicture};
    Table(d.header, {kRed, kGreen, kBlue, kWhite});
    // The used-colour count names the four entries.
    const DWORD used = 4;
    std::memcpy(d.header.data() + 32, &used, 4);
    return d;
}

class Dibs : public platformtest::MemoryDcTest {
  protected:
    Dibs() : MemoryDcTest(8, 8) {}
    void Clear() {
        const RECT all{0, 0, 8, 8};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    std::array<COLORREF, 4> Drawn(int x, int y) {
        return {GetPixel(dc, x, y), GetPixel(dc, x + 1, y), GetPixel(dc, x, y + 1),
                GetPixel(dc, x + 1, y + 1)};
    }
};

TEST_F(Dibs, EveryHeaderFormDepthAndCompressionDraws) {
    struct Case {
        std::string what;
        Dib dib;
    };
    std::vector<Case> cases;
    for (int bits : {24, 32, 16})
        cases.push_back(
            {"bare info header, " + std::to_string(bits) + " bits", Rgb(Info(40, WORD(bits), BI_RGB), bits)});
    for (int bits : {1, 4, 8}) {
        cases.push_back(
            {"info header, " + std::to_string(bits) + " bits", Palette(Info(40, WORD(bits), BI_RGB), bits)});
        cases.push_back(
            {"core header, " + std::to_string(bits) + " bits", Palette(Core(WORD(bits)), bits, true)});
    }
    cases.push_back({"core header, 24 bits", Rgb(Core(24), 24)});
    cases.push_back({"used colours", Palette(Info(40, 8, BI_RGB, 0, 256), 8)});
    for (DWORD size : {52u, 56u, 108u, 124u}) {
        cases.push_back({std::to_string(size) + "-byte header, 24 bits", Rgb(Info(size, 24, BI_RGB), 24)});
        cases.push_back({std::to_string(size) + "-byte header, 4 bits", Palette(Info(size, 4, BI_RGB), 4)});
    }
    for (DWORD size : {40u, 108u, 124u})
        for (int bits : {16, 32})
            cases.push_back(
                {"masks, " + std::to_string(size) + "-byte header, " + std::to_string(bits) + " bits",
                 Masked(size, bits)});
    cases.push_back({"8-bit runs", Runs(8)});
    cases.push_back({"4-bit runs", Runs(4)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(c.dib.header.data());
        Clear();
        EXPECT_EQ(StretchDIBits(dc, 1, 1, 2, 2, 0, 0, 2, 2, c.dib.bits.data(), info, DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(Drawn(1, 1), c.dib.expect);
        // Twice the size: each pixel becomes a square of four.
        Clear();
        EXPECT_EQ(StretchDIBits(dc, 4, 4, 4, 4, 0, 0, 2, 2, c.dib.bits.data(), info, DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(Drawn(4, 4), (std::array<COLORREF, 4>{c.dib.expect[0], c.dib.expect[0], c.dib.expect[0],
                                                        c.dib.expect[0]}));
        Clear();
        EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 2, 0, 0, 0, 2, c.dib.bits.data(), info, DIB_RGB_COLORS), 2);
        EXPECT_EQ(Drawn(1, 1), c.dib.expect);
    }
}

// A band of the lines of a palette DIB keeps the whole colour table. The
// band is one line of bits, read no further: line 1 with the source corner
// on it, the upper line of the bottom-up DIB. Read top-down (the same bytes
// in the same order, the height negative), line 1 is the second line from
// the top, and its bits are the same bytes.
TEST_F(Dibs, BandsOfAPaletteDibKeepTheirColours) {
    for (int bits : {1, 4, 8})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " bits, top-down" : " bits"));
            Dib d = Palette(Info(40, WORD(bits), BI_RGB), bits);
            if (topDown) {
                const LONG height = -2;
                std::memcpy(d.header.data() + 8, &height, sizeof height);
            }
            const auto* info = reinterpret_cast<const BITMAPINFO*>(d.header.data());
            Clear();
            const size_t rowBytes = d.bits.size() / 2;
            std::vector<BYTE> line(d.bits.begin() + ptrdiff_t(rowBytes), d.bits.end());
            EXPECT_EQ(SetDIBitsToDevice(dc, 1, 1, 2, 1, 0, 1, 1, 1, line.data(), info, DIB_RGB_COLORS), 1);
            EXPECT_EQ(GetPixel(dc, 1, 1), d.expect[0]);
            EXPECT_EQ(GetPixel(dc, 2, 1), d.expect[1]);
        }
}

TEST_F(Dibs, HeadersGdiDoesNotTakeAreRefused) {
    auto with = [](std::vector<BYTE> header, size_t offset, auto value) {
        std::memcpy(header.data() + offset, &value, sizeof value);
        return header;
    };
    const std::vector<BYTE> bits(64, 0);
    struct Case {
        const char* what;
        std::vector<BYTE> header;
    };
    std::vector<BYTE> eight = Info(40, 8, BI_RGB);
    Table(eight, std::vector<COLORREF>(256, 0));
    const Case cases[] = {
        {"a 20-byte header", Info(20, 24, BI_RGB)},
        {"a 64-byte header", Info(64, 24, BI_RGB)},
        {"three bits per pixel", Info(40, 3, BI_RGB)},
        {"masks on 24 bits", Info(108, 24, BI_BITFIELDS, 0, 0, {0xFF, 0xFF00, 0xFF0000})},
        {"masks all zero", Info(108, 32, BI_BITFIELDS)},
        {"8-bit runs on 4 bits", Info(40, 4, BI_RLE8, 8)},
        {"runs without their size", Info(40, 8, BI_RLE8, 0)},
        {"top-down runs", with(Info(40, 8, BI_RLE8, 8), 8, LONG(-2))},
        {"a compression of its own", Info(40, 24, 7)},
        {"more colours than the depth has", with(eight, 32, DWORD(257))},
        {"a core header of 16 bits", Core(16)},
        {"no width", with(Info(40, 24, BI_RGB), 4, LONG(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto* info = reinterpret_cast<const BITMAPINFO*>(c.header.data());
        SetLastError(0);
        EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits.data(), info, DIB_RGB_COLORS, SRCCOPY), 0);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, bits.data(), info, DIB_RGB_COLORS), 0);
    }
}

// Runs are read no further than their stated size: a run that reaches past
// it, or past the image, is cut.
TEST_F(Dibs, RunsStopAtTheirSizeAndTheImage) {
    struct Case {
        const char* what;
        std::vector<BYTE> runs;
        std::array<COLORREF, 4> expect;
    };
    // Colours: 0 black (the background of unset pixels), 1 red, 2 green.
    const Case cases[] = {
        {"a repeat longer than the row", {9, 1, 0, 1}, {0, 0, kRed, kRed}},
        {"an absolute run cut by the size", {0, 4, 2}, {0, 0, kGreen, 0}},
        {"a move beyond the image", {0, 2, 200, 200, 2, 1}, {0, 0, 0, 0}},
        {"no end codes", {2, 2, 0, 0, 1, 1}, {kRed, 0, kGreen, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> header = Info(40, 8, BI_RLE8, DWORD(c.runs.size()), 3);
        Table(header, {0, kRed, kGreen});
        const std::vector<BYTE> runs = c.runs;
        Clear();
        StretchDIBits(dc, 1, 1, 2, 2, 0, 0, 2, 2, runs.data(),
                      reinterpret_cast<const BITMAPINFO*>(header.data()), DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(Drawn(1, 1), c.expect);
    }
}

} // namespace
