// The image-quality simulation: its steps on gray planes (tone curves,
// two-level values, ordered dither, error diffusion, toner saving) and the
// whole rendering of a sample of the resource library onto a window, read
// back pixel by pixel.
#include <gtest/gtest.h>
#include <w32/testing.h>
#include <w32/windows.h>

#include "platform/reslib/reslib.h"
#include "settings/res_library.h"
#include "ui/pictures/image_simulation.h"
#include "ui/pictures/pictures.h"

#include <vector>

namespace {

using Plane = std::vector<BYTE>;

Plane Uniform(LONG width, LONG height, BYTE v) {
    return Plane(size_t(width * height), v);
}

TEST(ImageSimulationSteps, ToneCurvesHaveTheirPointsAndReachTheIdentity) {
    struct Case {
        LONG density;
        BYTE points[9]; // at 0, 16, 32, 64, 96, 128, 160, 192, 208
        int identityFrom;
    };
    const int at[9] = {0, 16, 32, 64, 96, 128, 160, 192, 208};
    for (const Case& c : {Case{2, {0, 1, 4, 18, 41, 73, 115, 166, 195}, 222},
                          Case{1, {0, 5, 13, 37, 67, 102, 141, 183, 205}, 214},
                          Case{-1, {45, 58, 72, 98, 125, 152, 177, 201, 212}, 220},
                          Case{-2, {75, 87, 99, 123, 147, 168, 187, 204, 212}, 216}}) {
        SCOPED_TRACE(c.density);
        const BYTE* curve = GetToneCurve(c.density);
        ASSERT_NE(curve, nullptr);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(curve[at[i]], c.points[i]) << at[i];
        for (int v = 1; v < 256; ++v)
            EXPECT_GE(curve[v], curve[v - 1]) << v;
        for (int v = c.identityFrom; v < 256; ++v)
            EXPECT_EQ(curve[v], v) << v;
        EXPECT_NE(curve[c.identityFrom - 1], c.identityFrom - 1);
    }
    EXPECT_EQ(GetToneCurve(0), nullptr);
    Plane p = {0, 100, 255};
    ApplyToneCurve(3, 1, p.data(), 0);
    EXPECT_EQ(p, (Plane{0, 100, 255})) << "density 0 leaves the plane";
}

TEST(ImageSimulationSteps, GrayAndTheTwoLevelValues) {
    const BYTE pixels[8] = {10, 20, 30, 0xEE, 255, 255, 255, 0}; // blue, green, red, spare
    Plane gray(2);
    ConvertToGray(2, 1, pixels, gray.data());
    EXPECT_EQ(gray, (Plane{21, 255}));
    struct Case {
        BYTE v, light, dark;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{100, 130, 70}, Case{128, 166, 90}, Case{197, 255, 138}, Case{255, 255, 179}}) {
        EXPECT_EQ(HalftoneLight(c.v), c.light) << int(c.v);
        EXPECT_EQ(HalftoneDark(c.v), c.dark) << int(c.v);
    }
}

TEST(ImageSimulationSteps, OrderedDitherThresholdsByPattern) {
    const BYTE L = 166, D = 90; // the two values of gray 128
    struct Case {
        LONG pattern;
        LONG size;
        Plane expected;
    };
    for (const Case& c : {Case{3, 4, {D, D, L, L, L, D, L, D, L, D, L, D, D, L, D, L}},
                          Case{1, 3, {D, L, L, L, L, D, L, D, D}}, Case{2, 3, {D, L, L, L, L, D, L, D, D}}}) {
        SCOPED_TRACE(c.pattern);
        Plane p = Uniform(c.size, c.size, 128);
        OrderedDither(c.size, c.size, p.data(), c.pattern);
        EXPECT_EQ(p, c.expected);
        // White reaches every threshold, black has only black.
        for (BYTE v : {BYTE(255), BYTE(0)}) {
            Plane q = Uniform(c.size, c.size, v);
            OrderedDither(c.size, c.size, q.data(), c.pattern);
            EXPECT_EQ(q, Uniform(c.size, c.size, v));
        }
    }
}

TEST(ImageSimulationSteps, ErrorDiffusionCarriesTheErrorRightAndDown) {
    Plane row = Uniform(4, 1, 120);
    ASSERT_EQ(ErrorDiffusion(4, 1, row.data()), 1);
    EXPECT_EQ(row, (Plane{84, 156, 84, 84}));
    Plane square = Uniform(2, 2, 120);
    ASSERT_EQ(ErrorDiffusion(2, 2, square.data()), 1);
    EXPECT_EQ(square, (Plane{84, 156, 84, 156}));
    for (BYTE v : {BYTE(0), BYTE(255)}) {
        Plane p = Uniform(5, 3, v);
        ErrorDiffusion(5, 3, p.data());
        EXPECT_EQ(p, Uniform(5, 3, v));
    }
}

TEST(ImageSimulationSteps, TonerSavingLiftsACheckerboard) {
    Plane black = Uniform(4, 2, 0);
    TonerSaveCheckerboard(4, 2, black.data());
    EXPECT_EQ(black, (Plane{100, 0, 100, 0, 0, 100, 0, 100}));
    Plane light = Uniform(2, 1, 200);
    TonerSaveCheckerboard(2, 1, light.data());
    EXPECT_EQ(light, (Plane{255, 200}));
}

// ---------------------------------------------------------------------------
// The whole rendering on a window.

class ImageSimulation : public ::testing::Test {
  protected:
    void SetUp() override {
        w32test::StartMachine();
        ASSERT_TRUE(w32test::InstallQr586Printer(u"QR-586 Sim"));
        module = LoadResLibrary();
        ASSERT_NE(module, nullptr);
        owner = CreateWindowExW(0, WC_STATICW, nullptr, WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr, nullptr,
                                nullptr);
        anchor = CreateWindowExW(0, WC_STATICW, nullptr, WS_CHILD | WS_VISIBLE, 30, 20, 96, 64, owner,
                                 nullptr, nullptr, nullptr);
        box = CreatePictureBox(module, owner, anchor, 11202, 0, 0, 0, 0, 1);
        ASSERT_NE(box, nullptr);
        HDC dc = GetDC(owner); // the window's pixels, white
        ReleaseDC(owner, dc);
    }
    void TearDown() override {
        FreePictureBox(box);
        DestroyWindow(owner);
        FreeResLibrary();
    }

    // What the window should show for the sample, computed from the
    // picture the resource library draws: a black frame around the fill.
    Plane Expected(UINT sample, const IMAGE_SIM_PARAMS& p) {
        const LONG w = 96, h = 64;
        const COLORREF fill = reslib::BitmapColor(sample);
        const BYTE gray = BYTE((30 * GetRValue(fill) + 59 * GetGValue(fill) + 11 * GetBValue(fill)) / 100);
        Plane samplePlane(size_t(w * h)), maskPlane(size_t(w * h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                samplePlane[size_t(y * w + x)] = frame ? 255 : gray; // the frame went to the mask
                maskPlane[size_t(y * w + x)] = frame ? 0 : 255;
            }
        for (Plane* plane : {&samplePlane, &maskPlane}) {
            if (p.density) ApplyToneCurve(w, h, plane->data(), p.density);
            if (p.method == 1) OrderedDither(w, h, plane->data(), p.pattern);
            if (p.method == 2) ErrorDiffusion(w, h, plane->data());
            if (p.tonerSave) TonerSaveCheckerboard(w, h, plane->data());
        }
        for (size_t i = 0; i < samplePlane.size(); ++i)
            if (maskPlane[i] != 255) samplePlane[i] = maskPlane[i];
        return samplePlane;
    }

    // The window's pixels of the box, in memory order (row 0 at the bottom),
    // each gray (its three channels equal) or 0xFFFF when not.
    std::vector<int> Shown() {
        std::vector<int> shown;
        for (LONG y = 0; y < 64; ++y)
            for (LONG x = 0; x < 96; ++x) {
                const COLORREF c = w32test::WindowPixel(owner, 30 + x, 21 + (63 - y));
                shown.push_back(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) ? GetRValue(c)
                                                                                             : 0xFFFF);
            }
        return shown;
    }

    HMODULE module = nullptr;
    HWND owner = nullptr;
    HWND anchor = nullptr;
    HGLOBAL box = nullptr;
};

TEST_F(ImageSimulation, TheSampleIsDrawnOneBelowItsAnchorWithEverySetting) {
    struct Case {
        UINT sample;
        IMAGE_SIM_PARAMS params;
    };
    for (const Case& c : {Case{11202, {0, 0, 0, 0}}, Case{11202, {2, 1, 3, 0}}, Case{11203, {-1, 1, 1, 1}},
                          Case{11204, {1, 2, 0, 0}}, Case{11202, {-2, 2, 0, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.sample << " density " << c.params.density << " method "
                                        << c.params.method << " pattern " << c.params.pattern);
        SimulateImageQuality(box, 0, &c.params, c.sample);
        const Plane expected = Expected(c.sample, c.params);
        EXPECT_EQ(Shown(), std::vector<int>(expected.begin(), expected.end()));
        auto* b = static_cast<PICTURE_BOX*>(GlobalLock(box));
        BITMAP bm{};
        EXPECT_TRUE(b->image && GetObjectW(b->image, sizeof bm, &bm) && bm.bmWidth == 96);
        EXPECT_NE(b->mask, nullptr) << "the mask 11205 stays in the box";
        GlobalUnlock(box);
    }
    // Without any processing the frame stays black and the fill its gray;
    // with toner saving the black frame shows 0 and 100 in turn.
    const IMAGE_SIM_PARAMS plain{0, 0, 0, 0}, toner{0, 0, 0, 1};
    SimulateImageQuality(box, 0, &plain, 11202);
    EXPECT_EQ(w32test::WindowPixel(owner, 30, 21), RGB(0, 0, 0));
    SimulateImageQuality(box, 0, &toner, 11202);
    const COLORREF a = w32test::WindowPixel(owner, 30, 21 + 63), b = w32test::WindowPixel(owner, 31, 21 + 63);
    EXPECT_EQ(a, RGB(100, 100, 100)) << "bottom row, x 0: lifted";
    EXPECT_EQ(b, RGB(0, 0, 0));
}

TEST_F(ImageSimulation, NothingIsDrawnWithoutItsWorkingMemory) {
    const IMAGE_SIM_PARAMS params{0, 1, 3, 0};
    w32test::FailNth(w32test::Fault::Alloc, 3);
    SimulateImageQuality(box, 0, &params, 11202);
    EXPECT_EQ(w32test::WindowPixel(owner, 30 + 48, 21 + 32), RGB(255, 255, 255));
    // A sample the library does not have: nothing drawn either.
    SimulateImageQuality(box, 0, &params, 9000);
    EXPECT_EQ(w32test::WindowPixel(owner, 30 + 48, 21 + 32), RGB(255, 255, 255));
}

} // namespace
