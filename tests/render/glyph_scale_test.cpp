// Text sent as glyph images keeps its baseline at every drawing scale: a row
// of glyphs with and without ascenders and descenders, in a face the
// substitution list does not map, printed in vector mode (glyph images from
// the glyphs' outlines when the page is scaled) and in banded 24-bit raster
// mode (the page drawn at full size and scaled as a bitmap), at 100 %, at
// 50 %, 2-up, as a booklet and with a rotated font. Every glyph's ink covers
// the same rows and columns in both, within a pixel.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/render/support/driver_fixture.h"
#include "tests/render/support/watermark_pictures.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

using entrytest::GraphicsMode;
using entrytest::kGraphicsModes;

// The glyphs, each drawn alone far from the next: capitals and ascenders,
// an x-height letter, descenders, and marks that sit high or on the line.
constexpr char16_t kGlyphs[] = u"HxgdpbyT'.-A";
constexpr int kGlyphCount = int(std::size(kGlyphs)) - 1;
constexpr int kSpacing = 160; // device pixels of the page between glyphs

struct Setting {
    const char* what;
    int zoom;    // 0: no zoom
    BYTE layout; // 1: one page a sheet; 8: 2-up; 0: the driver's booklet
    int escapement;
};
const Setting kSettings[] = {
    {"100 %", 0, 1, 0},
    {"50 %", 50, 1, 0},
    {"2-up", 0, 8, 0},
    {"booklet", 0, 0, 0},
    {"rotated at 100 %", 0, 1, 900},
    {"rotated at 50 %", 50, 1, 900},
};

// The first sheet of the row of glyphs printed in one graphics mode, in its
// own pixels, on the default paper (A4).
pageraster::Bitmap PrintGlyphs(const GraphicsMode& mode, const Setting& s) {
    entrytest::PrinterMachine machine(true);
    entrytest::JobDevmode devmode(machine.printer);
    devmode->lpGraphicsMode = mode.graphics;
    devmode->dmPublic.dmColor = mode.color;
    devmode->FontUseFlg = 0;
    if (s.zoom) {
        devmode->Layout_Check = 0;
        devmode->ZoomCheck = 1;
        devmode->Zoom = SHORT(s.zoom);
    }
    entrytest::SetLayout(devmode, s.layout, 1);
    const std::vector<jobreader::Page> pages =
        entrytest::PrintDocument(devmode.Public(), u"Glyphs", 1, [&](HDC dc, int) {
            HFONT font = CreateFontW(-100, 0, s.escapement, s.escapement, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0,
                                     0, 0, 0, u"Glyph Test Face");
            HGDIOBJ old = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            for (int i = 0; i < kGlyphCount; ++i) {
                // Along the line: rightwards, or up the page when rotated.
                const int along = 200 + i * kSpacing;
                if (s.escapement)
                    TextOutW(dc, 300, 2300 - along, &kGlyphs[i], 1);
                else
                    TextOutW(dc, along, 300, &kGlyphs[i], 1);
            }
            SelectObject(dc, old);
            DeleteObject(font);
        });
    EXPECT_FALSE(pages.empty());
    if (pages.empty()) return {};
    return pageraster::RenderPage(pages[0]);
}

struct Box {
    int left, top, right, bottom; // ink rows and columns, inclusive
};

// The glyphs' ink boxes in the order of the line: the ink split where a
// whole column (a whole row, for a rotated line) between two glyphs is
// white.
std::vector<Box> GlyphBoxes(const pageraster::Bitmap& b, bool rotated) {
    std::vector<Box> boxes;
    const int length = rotated ? b.height : b.width, depth = rotated ? b.width : b.height;
    auto ink = [&](int a, int d) { return (rotated ? b.At(d, a) : b.At(a, d)) != pageraster::kWhite; };
    for (int a = 0; a < length; ++a) {
        int first = -1, last = -1;
        for (int d = 0; d < depth; ++d)
            if (ink(a, d)) {
                if (first < 0) first = d;
                last = d;
            }
        if (first < 0) continue;
        const bool joins = !boxes.empty() && (rotated ? boxes.back().bottom : boxes.back().right) == a - 1;
        if (!joins) boxes.push_back(rotated ? Box{first, a, last, a} : Box{a, first, a, last});
        Box& box = boxes.back();
        if (rotated) {
            box.left = std::min(box.left, first), box.right = std::max(box.right, last), box.bottom = a;
        } else {
            box.top = std::min(box.top, first), box.bottom = std::max(box.bottom, last), box.right = a;
        }
    }
    return boxes;
}

std::string Text(const Box& b) {
    return "columns " + std::to_string(b.left) + "-" + std::to_string(b.right) + ", rows " +
           std::to_string(b.top) + "-" + std::to_string(b.bottom);
}

// A scaled glyph image lies at its position scaled plus its black box's
// offset from the position scaled, each truncated on its own: at its left
// and top edges the two truncations may add up to a second pixel.
constexpr int kNear = 2;

class GlyphImages : public ::testing::TestWithParam<Setting> {};

TEST_P(GlyphImages, KeepTheirBaselineAtEveryScale) {
    const Setting& s = GetParam();
    const std::vector<Box> vector = GlyphBoxes(PrintGlyphs(kGraphicsModes[0], s), s.escapement != 0);
    const std::vector<Box> raster = GlyphBoxes(PrintGlyphs(kGraphicsModes[2], s), s.escapement != 0);
    ASSERT_EQ(vector.size(), size_t(kGlyphCount));
    ASSERT_EQ(raster.size(), size_t(kGlyphCount));
    for (int i = 0; i < kGlyphCount; ++i) {
        const Box &v = vector[size_t(i)], &r = raster[size_t(i)];
        const bool near = std::abs(v.left - r.left) <= kNear && std::abs(v.right - r.right) <= 1 &&
                          std::abs(v.top - r.top) <= kNear && std::abs(v.bottom - r.bottom) <= 1;
        EXPECT_TRUE(near) << "glyph " << char(kGlyphs[i]) << ": vector " << Text(v) << ", raster " << Text(r);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GlyphImages, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return entrytest::TestName(info.param.what);
                         });

} // namespace
