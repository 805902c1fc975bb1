// Drawing cases where the brush, the text colours or the DC's colours
// decide what a page shows: a hollow brush, gray text and an opaque gray
// background, hatches over a gray and a red background, monochrome pattern
// brushes under several text and background colours. Each case fills a
// cell of one postcard, printed in vector mode and in raster mode on 1-bit
// and 24-bit pages and pictured as the printer prints it, and drawn into a
// memory DC: every surface shows each cell's gray (a 1-bit page the dither
// of it) as the case expects it.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tests/support/memory_bitmap.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;

// Each case fills a cell of kCell device pixels, one case a row, a cell's
// width in from the left.
constexpr int kCell = 128;

struct DrawCase {
    const char* what;
    std::function<void(HDC dc, const RECT& cell)> draw;
    int gray;           // the cell's mean gray; of a text case, of its glyphs' ink (see reference)
    int tolerance;      // how far a surface may stray from it
    int reference = -1; // a text case: the row of the same text in black
};

void WithBrush(HDC dc, HGDIOBJ brush, const std::function<void()>& draw) {
    HGDIOBJ old = SelectObject(dc, brush);
    draw();
    SelectObject(dc, old);
}

// A hatch over a background colour (the background mode OPAQUE) by one
// call; the hatch lines of HS_CROSS cover 15 of every 64 pixels.
enum class Call { PatBlt, FillRect, Rectangle };
void Hatch(HDC dc, const RECT& r, COLORREF background, Call call) {
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(dc, background);
    WithBrush(dc, brush, [&] {
        if (call == Call::PatBlt) PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
        if (call == Call::FillRect) FillRect(dc, &r, brush);
        if (call == Call::Rectangle) {
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            SelectObject(dc, oldPen);
        }
    });
    SetBkColor(dc, oldBk);
    DeleteObject(brush);
}

// An 8 x 8 monochrome pattern whose top left 4 x 4 pixels are 0 bits (a
// quarter of the pattern) and the rest 1 bits, painted by PatBlt or
// FillRect under a text and a background colour; a colour bitmap of the
// same look keeps its own colours.
void QuarterPattern(HDC dc, const RECT& r, COLORREF text, COLORREF background, bool monochrome, Call call) {
    HBITMAP tile;
    if (monochrome) {
        const WORD rows[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}; // a word a row
        tile = CreateBitmap(8, 8, 1, 1, rows);
    } else {
        DWORD pixels[64];
        for (int i = 0; i < 64; ++i)
            pixels[i] = i % 8 < 4 && i / 8 < 4 ? 0x000000 : 0xFFFFFF;
        tile = CreateBitmap(8, 8, 1, 32, pixels);
    }
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile);
    const COLORREF oldText = SetTextColor(dc, text), oldBk = SetBkColor(dc, background);
    if (call == Call::FillRect) FillRect(dc, &r, brush);
    if (call == Call::PatBlt)
        WithBrush(dc, brush, [&] { PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY); });
    if (call == Call::Rectangle)
        WithBrush(dc, brush, [&] {
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            SelectObject(dc, oldPen);
        });
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    DeleteObject(brush);
}

// A large capital M in a colour, on a transparent background.
void Text(HDC dc, const RECT& r, COLORREF color) {
    HFONT font = CreateFontW(-90, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, color);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, r.left + 4, r.top + 4, u"M", 1);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColor);
    SelectObject(dc, old);
    DeleteObject(font);
}

void PatBltRect(HDC dc, const RECT& r, DWORD rop) {
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, rop);
}

constexpr int kBlackText = 9; // the row of the text in black

const DrawCase kCases[] = {
    // 0: a hollow brush paints nothing where the operation takes the
    // pattern; an operation without it paints as ever.
    {"hollow PatBlt PATCOPY",
     [](HDC dc, const RECT& r) {
         WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { PatBltRect(dc, r, PATCOPY); });
     },
     255, 0},
    {"hollow FillRect",
     [](HDC dc, const RECT& r) { FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))); }, 255,
     0},
    {"hollow PatBlt PATINVERT",
     [](HDC dc, const RECT& r) {
         WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { PatBltRect(dc, r, PATINVERT); });
     },
     255, 0},
    {"hollow PatBlt BLACKNESS",
     [](HDC dc, const RECT& r) {
         WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { PatBltRect(dc, r, BLACKNESS); });
     },
     0, 0},
    {"hollow PatBlt DSTINVERT",
     [](HDC dc, const RECT& r) {
         WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { PatBltRect(dc, r, DSTINVERT); });
     },
     0, 0},
    // 5: an opaque gray background, by ETO_OPAQUE and by the background
    // mode OPAQUE behind text that fills the cell's top.
    {"ETO_OPAQUE gray 160",
     [](HDC dc, const RECT& r) {
         const COLORREF old = SetBkColor(dc, RGB(160, 160, 160));
         ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &r, nullptr, 0, nullptr);
         SetBkColor(dc, old);
     },
     160, 12},
    {"ETO_OPAQUE gray 64",
     [](HDC dc, const RECT& r) {
         const COLORREF old = SetBkColor(dc, RGB(64, 64, 64));
         ExtTextOutW(dc, r.left, r.top, ETO_OPAQUE, &r, nullptr, 0, nullptr);
         SetBkColor(dc, old);
     },
     64, 12},
    {"OPAQUE background gray 192 behind white text",
     [](HDC dc, const RECT& r) {
         const COLORREF oldBk = SetBkColor(dc, RGB(192, 192, 192)),
                        oldText = SetTextColor(dc, RGB(255, 255, 255));
         const int oldMode = SetBkMode(dc, OPAQUE);
         // Spaces: the background alone, over the cell's width.
         HFONT font =
             CreateFontW(-kCell, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Courier New");
         HGDIOBJ old = SelectObject(dc, font);
         const RECT clip = r;
         ExtTextOutW(dc, r.left, r.top, ETO_CLIPPED, &clip, u"        ", 8, nullptr);
         SelectObject(dc, old);
         DeleteObject(font);
         SetBkMode(dc, oldMode);
         SetTextColor(dc, oldText);
         SetBkColor(dc, oldBk);
     },
     192, 12},
    {"text gray 128", [](HDC dc, const RECT& r) { Text(dc, r, RGB(128, 128, 128)); }, 128, 10, kBlackText},
    {"text black", [](HDC dc, const RECT& r) { Text(dc, r, RGB(0, 0, 0)); }, 0, 0, kBlackText},
    {"text gray 64", [](HDC dc, const RECT& r) { Text(dc, r, RGB(64, 64, 64)); }, 64, 10, kBlackText},
    {"text gray 192", [](HDC dc, const RECT& r) { Text(dc, r, RGB(192, 192, 192)); }, 192, 10, kBlackText},
    // 12: a black cross hatch over a gray and over a red (gray 76) background.
    {"hatch on gray PatBlt", [](HDC dc, const RECT& r) { Hatch(dc, r, RGB(160, 160, 160), Call::PatBlt); },
     160 * 49 / 64, 35},
    {"hatch on gray FillRect",
     [](HDC dc, const RECT& r) { Hatch(dc, r, RGB(160, 160, 160), Call::FillRect); }, 160 * 49 / 64, 35},
    {"hatch on gray Rectangle",
     [](HDC dc, const RECT& r) { Hatch(dc, r, RGB(160, 160, 160), Call::Rectangle); }, 160 * 49 / 64, 35},
    {"hatch on red PatBlt", [](HDC dc, const RECT& r) { Hatch(dc, r, RGB(255, 0, 0), Call::PatBlt); },
     76 * 49 / 64, 35},
    {"hatch on red FillRect", [](HDC dc, const RECT& r) { Hatch(dc, r, RGB(255, 0, 0), Call::FillRect); },
     76 * 49 / 64, 35},
    // 17: a monochrome pattern: its 0 bits (a quarter) in the text colour,
    // its 1 bits in the background colour.
    {"monochrome pattern black on white",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(0, 0, 0), RGB(255, 255, 255), true, Call::PatBlt);
     },
     255 * 3 / 4, 4},
    {"monochrome pattern white on black",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(255, 255, 255), RGB(0, 0, 0), true, Call::PatBlt);
     },
     255 / 4, 4},
    {"monochrome pattern black on black by FillRect",
     [](HDC dc, const RECT& r) { QuarterPattern(dc, r, RGB(0, 0, 0), RGB(0, 0, 0), true, Call::FillRect); },
     0, 4},
    {"colour pattern under white on black",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(255, 255, 255), RGB(0, 0, 0), false, Call::PatBlt);
     },
     255 * 3 / 4, 4},
    // 21: a monochrome pattern in two grays (its 0 bits, a quarter, gray 64;
    // its 1 bits gray 128), each gray as a solid brush of it shows.
    {"monochrome pattern in grays PatBlt",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(64, 64, 64), RGB(128, 128, 128), true, Call::PatBlt);
     },
     (64 + 128 * 3) / 4, 14},
    {"monochrome pattern in grays FillRect",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(64, 64, 64), RGB(128, 128, 128), true, Call::FillRect);
     },
     (64 + 128 * 3) / 4, 14},
    {"monochrome pattern in grays Rectangle",
     [](HDC dc, const RECT& r) {
         QuarterPattern(dc, r, RGB(64, 64, 64), RGB(128, 128, 128), true, Call::Rectangle);
     },
     (64 + 128 * 3) / 4, 14},
    // 24: WHITENESS under a hollow brush over black.
    {"hollow PatBlt WHITENESS over black",
     [](HDC dc, const RECT& r) {
         PatBltRect(dc, r, BLACKNESS);
         WithBrush(dc, GetStockObject(NULL_BRUSH), [&] { PatBltRect(dc, r, WHITENESS); });
     },
     255, 0},
};
constexpr int kCaseCount = int(std::size(kCases));
constexpr int kWidth = kCell * 3, kHeight = kCell * (kCaseCount + 2);

RECT CellOf(int n) {
    return RECT{kCell, kCell * (n + 1), kCell * 2, kCell * (n + 2)};
}

void DrawAll(HDC dc) {
    for (int n = 0; n < kCaseCount; ++n)
        kCases[n].draw(dc, CellOf(n));
}

// The same drawing in a memory DC, pictured as the pages are (0 black to
// 255 white, 30 red, 59 green, 11 blue).
pageraster::Bitmap MemoryPicture() {
    drawing::MemoryBitmap memory(kWidth, kHeight);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(memory.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawAll(memory.dc);
    pageraster::Bitmap b;
    b.width = kWidth;
    b.height = kHeight;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const COLORREF c = GetPixel(memory.dc, x, y);
            b.gray.push_back(std::uint8_t((GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100));
        }
    return b;
}

// The mean gray of a cell's whole inside (the text's cell from its top
// left, the others inside their edges).
int MeanOf(const pageraster::Bitmap& b, int n) {
    const RECT c = CellOf(n);
    const int inset = kCases[n].reference >= 0 ? 0 : 16;
    long long sum = 0, count = 0;
    for (int y = c.top + inset; y < c.bottom - inset; ++y)
        for (int x = c.left + inset; x < c.right - inset; ++x, ++count)
            sum += b.At(x, y);
    return int(sum / count);
}

// What a surface shows of a case against what it expects: the cell's mean
// gray, or of a text case the ink it shows, as the share of the black
// text's ink that its gray is.
void ExpectCase(const pageraster::Bitmap& b, int n, const char* surface) {
    const DrawCase& c = kCases[n];
    SCOPED_TRACE(std::string(surface) + ": " + c.what);
    const int mean = MeanOf(b, n);
    if (c.reference < 0) {
        EXPECT_NEAR(mean, c.gray, c.tolerance);
        return;
    }
    const int blackInk = 255 - MeanOf(b, c.reference);
    ASSERT_GT(blackInk, 20) << "the black text prints";
    EXPECT_NEAR(255 - mean, blackInk * (255 - c.gray) / 255, c.tolerance);
}

// The job's modes, and vector on a device that dithers figures to one bit.
constexpr GraphicsMode kOnePlaneVector{"vector, 1 plane 1 bit", 2, 1, false, true};
const GraphicsMode kModes[] = {kGraphicsModes[0], kGraphicsModes[1], kGraphicsModes[2], kOnePlaneVector};

TEST(DrawingCases, EverySurfaceShowsEachCaseAsExpected) {
    const pageraster::Bitmap memory = MemoryPicture();
    for (int n = 0; n < kCaseCount; ++n)
        ExpectCase(memory, n, "memory DC");
    for (const GraphicsMode& mode : kModes) {
        const pageraster::Bitmap page =
            entrytest::PrintPostcardPicture(mode, u"Cases", kWidth, kHeight, DrawAll);
        ASSERT_EQ(page.width, kWidth);
        for (int n = 0; n < kCaseCount; ++n)
            ExpectCase(page, n, mode.what);
        // Nothing past a cell: the hollow brush left no box, a clip no
        // spill.
        EXPECT_EQ(page.InkIn(0, 0, kCell, kHeight), 0) << mode.what;
        EXPECT_EQ(page.InkIn(kCell * 2 + 8, 0, kWidth, kHeight), 0) << mode.what;
    }
}

// Text reaches the driver in its own colour whatever the device dithers
// figures to: the job's image colour before each text of the one-plane
// vector page is the text's gray.
TEST(DrawingCases, VectorTextCarriesItsColourOnAOnePlanePage) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = kOnePlaneVector.graphics;
    devmode->f1Plane1Bit_Check = 1;
    const COLORREF grays[] = {RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
    const std::vector<jobreader::Page> pages =
        entrytest::PrintDocument(devmode.Public(), u"Gray text", 1, [&](HDC dc, int) {
            for (int n = 0; n < 3; ++n)
                Text(dc, CellOf(n), grays[n]);
        });
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> colours; // the image colours in force at each text
    std::string current = "(none)";
    for (const jobreader::Item& item : pages[0].items) {
        if (item.kind != jobreader::ItemKind::Command) continue;
        if (item.name == "bri" && !item.operands.empty()) current = item.operands[0];
        if (item.name == "txo" || item.name == "imt" || item.name == "imm") {
            if (colours.empty() || colours.back() != current) colours.push_back(current);
        }
    }
    EXPECT_EQ(colours, (std::vector<std::string>{"#808080", "#404040", "#00"}));
}

} // namespace
