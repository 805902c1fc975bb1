// The image-quality simulation: gray planes of a sample and its mask,
// processed with the settings' tone curve, halftoning and toner saving, and
// drawn where the picture box shows the sample.
#include "ui/pictures/image_simulation.h"

#include "settings/res_library.h"
#include "ui/pictures/pictures.h"

#include <array>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Tone curves. Each is given by points (v, curve value) and runs straight
// between them, rounded toward v's side of the identity (down for the
// darkening curves, up for the lightening ones), and is the identity from its
// last point on.
struct CurvePoint {
    // The points must start at 0 and rise in v, since the segments are searched in that order and
    // v outside all of them keeps the identity.
    int v;
    int value;
};

// Each segment includes its first point and excludes its last, so a v matches at most one of them.
// For v = 40 on kDarker2 the segment from 32 to 64 gives 4 + 14 * 8 / 32 = 7 after truncation. For
// v = 8 on kLighter1 the step of 6.5 is rounded up to 7, giving 52.
template <size_t N> constexpr std::array<BYTE, 256> BuildCurve(const CurvePoint (&points)[N], bool lighten) {
    std::array<BYTE, 256> curve{};
    for (int v = 0; v < 256; ++v) {
        int value = v;
        for (size_t i = 0; i + 1 < N; ++i) {
            const CurvePoint a = points[i], b = points[i + 1];
            if (v < a.v || v >= b.v) continue;
            // Adding den - 1 before the division rounds up. That holds only for a num that is not
            // negative, so the values of a table must not fall.
            const int num = (b.value - a.value) * (v - a.v), den = b.v - a.v;
            value = a.value + (lighten ? (num + den - 1) / den : num / den);
        }
        curve[size_t(v)] = BYTE(value);
    }
    return curve;
}

// The final pair of points lies on the identity, so 222 and above stay unchanged. White therefore
// remains 255, which SimulateImageQuality needs to join its two planes.
constexpr CurvePoint kDarker2[] = {{0, 0},     {16, 1},    {32, 4},    {64, 18},   {96, 41},  {128, 73},
                                   {160, 115}, {192, 166}, {208, 195}, {222, 222}, {255, 255}};
constexpr CurvePoint kDarker1[] = {{0, 0},     {16, 5},    {32, 13},   {64, 37},   {96, 67},  {128, 102},
                                   {160, 141}, {192, 183}, {208, 205}, {214, 214}, {255, 255}};
// Black starts at 45 here, so no pixel comes out of this curve darker than that.
constexpr CurvePoint kLighter1[] = {{0, 45},    {16, 58},   {32, 72},   {64, 98},   {96, 125}, {128, 152},
                                    {160, 177}, {192, 201}, {208, 212}, {220, 220}, {255, 255}};
constexpr CurvePoint kLighter2[] = {{0, 75},    {16, 87},   {32, 99},   {64, 123},  {96, 147}, {128, 168},
                                    {160, 187}, {192, 204}, {208, 212}, {216, 216}, {255, 255}};

constexpr std::array<BYTE, 256> kCurveDarker2 = BuildCurve(kDarker2, false);
constexpr std::array<BYTE, 256> kCurveDarker1 = BuildCurve(kDarker1, false);
constexpr std::array<BYTE, 256> kCurveLighter1 = BuildCurve(kLighter1, true);
constexpr std::array<BYTE, 256> kCurveLighter2 = BuildCurve(kLighter2, true);

// Threshold matrices, rows y mod n, columns x mod n.
constexpr BYTE kMatrix4[4][4] = {{15, 11, 4, 2}, {5, 9, 8, 12}, {3, 10, 7, 14}, {16, 4, 13, 1}};
// The ranks 1 to 9 occur once each, so a level of n makes exactly n of the nine cells light.
constexpr BYTE kMatrix3[3][3] = {{8, 5, 2}, {3, 4, 6}, {1, 7, 9}};

// Toner saving lightens the pixels of this 4 x 4 pattern.
constexpr BYTE kTonerSave[4][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};
constexpr int kTonerSaveLift = 100;

// A zeroed moveable block, locked; null when it cannot be had.
struct Block {
    HGLOBAL handle = nullptr;
    BYTE* data = nullptr;
    // A size of 0 allocates nothing and leaves data null, as a failed allocation does, so one test
    // of data covers both. If only the lock fails, the handle is kept and the destructor still
    // frees it.
    explicit Block(SIZE_T bytes) {
        if (bytes == 0) return;
        handle = GlobalAlloc(GHND, bytes);
        if (handle) data = static_cast<BYTE*>(GlobalLock(handle));
    }
    // The destructor frees the handle, so a copy would free it a second time.
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() {
        if (!handle) return;
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
};

// A 32-bit DIB in one block: file header (14 bytes), info header, pixels.
constexpr SIZE_T kFileHeaderBytes = 14;
constexpr SIZE_T kPixelOffset = kFileHeaderBytes + sizeof(BITMAPINFOHEADER);

// The block must come zeroed, because the reserved bytes 6 to 9 are not written. Rows of 32-bit
// pixels need no padding, so width * height * 4 is the full pixel size. The fields are copied with
// memcpy because those at offsets 2 and 10 are not aligned for a DWORD.
void WriteDibHeaders(BYTE* dib, LONG width, LONG height) {
    const DWORD total = DWORD(kPixelOffset + SIZE_T(width) * SIZE_T(height) * 4);
    const WORD type = 0x4D42;
    std::memcpy(dib, &type, 2);
    std::memcpy(dib + 2, &total, 4);
    const DWORD offset = DWORD(kPixelOffset);
    std::memcpy(dib + 10, &offset, 4);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    std::memcpy(dib + kFileHeaderBytes, &info, sizeof info);
}

// The info header of a DIB block, which lies 2 bytes off a 4-byte boundary
// behind the file header: copied out into an aligned record for the GDI
// calls, and back after a call that completes it.
BITMAPINFO InfoOf(const BYTE* dib) {
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, dib + kFileHeaderBytes, sizeof info.bmiHeader);
    return info;
}

void StoreInfo(BYTE* dib, const BITMAPINFO& info) {
    std::memcpy(dib + kFileHeaderBytes, &info.bmiHeader, sizeof info.bmiHeader);
}

// The steps of one plane: tone curve, halftoning, toner saving.
void ProcessPlane(LONG width, LONG height, BYTE* plane, const IMAGE_SIM_PARAMS& p) {
    // The curve has to come before the halftoning, which works on the toned values, and the toner
    // pattern lies on top of the result. A method other than 1 or 2 skips halftoning. If
    // ErrorDiffusion cannot get its buffer, the plane goes on without it.
    if (p.density != 0) ApplyToneCurve(width, height, plane, p.density);
    if (p.method == 1)
        OrderedDither(width, height, plane, p.pattern);
    else if (p.method == 2)
        ErrorDiffusion(width, height, plane);
    if (p.tonerSave != 0) TonerSaveCheckerboard(width, height, plane);
}

void WriteGray(LONG width, LONG height, const BYTE* plane, BYTE* pixels) {
    const SIZE_T n = SIZE_T(width) * SIZE_T(height);
    // The fourth byte of each pixel is left alone; a 32-bit BI_RGB bitmap does not use it.
    for (SIZE_T i = 0; i < n; ++i)
        pixels[i * 4] = pixels[i * 4 + 1] = pixels[i * 4 + 2] = plane[i];
}

} // namespace

// The pointer leads to a constant table of 256 entries that the caller must not free. Densities
// without a curve, 0 among them, give null.
const BYTE* GetToneCurve(LONG density) {
    switch (density) {
    case 2:
        return kCurveDarker2.data();
    case 1:
        return kCurveDarker1.data();
    case -1:
        return kCurveLighter1.data();
    case -2:
        return kCurveLighter2.data();
    default:
        return nullptr;
    }
}

void ConvertToGray(LONG width, LONG height, const BYTE* pixels, BYTE* plane) {
    const SIZE_T n = SIZE_T(width) * SIZE_T(height);
    for (SIZE_T i = 0; i < n; ++i) {
        const BYTE* px = pixels + i * 4;
        // The bytes of a pixel lie in the order blue, green, red. The weights add up to 100, so
        // white stays exactly 255 and black 0; pure red gives 7650 / 100 = 76.
        plane[i] = BYTE((30 * UINT(px[2]) + 59 * UINT(px[1]) + 11 * UINT(px[0])) / 100);
    }
}

void ApplyToneCurve(LONG width, LONG height, BYTE* plane, LONG density) {
    const BYTE* curve = GetToneCurve(density);
    if (!curve) return;
    const SIZE_T n = SIZE_T(width) * SIZE_T(height);
    for (SIZE_T i = 0; i < n; ++i)
        plane[i] = curve[plane[i]];
}

BYTE HalftoneLight(BYTE v) {
    // This is 1.3 times v, rounded: 100 becomes 130. From 197 on the product passes 255 and is cut
    // there; 0 stays 0.
    const UINT light = (13 * UINT(v) + 5) / 10;
    return BYTE(light > 255 ? 255 : light);
}

BYTE HalftoneDark(BYTE v) {
    // This is 0.7 times v, rounded: 100 becomes 70 and 255 becomes 179.
    return BYTE((7 * UINT(v) + 5) / 10);
}

void OrderedDither(LONG width, LONG height, BYTE* plane, LONG pattern) {
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            BYTE& v = plane[SIZE_T(y) * SIZE_T(width) + SIZE_T(x)];
            bool light;
            // Pattern 3 scales v to a level from 0 to 16 by truncation, the others to 0 to 9 with
            // rounding: 128 gives 1280 / 255 = 5 and lights the cells ranked 1 to 5. White reaches
            // the highest rank in both matrices, so it is always light and stays 255.
            if (pattern == 3)
                light = (16 * UINT(v)) / 255 >= kMatrix4[y % 4][x % 4];
            else
                light = (9 * UINT(v) + 128) / 255 >= kMatrix3[y % 3][x % 3];
            // The result is a lighter or darker version of the pixel's own gray, not plain black
            // or white.
            v = light ? HalftoneLight(v) : HalftoneDark(v);
        }
    }
}

int ErrorDiffusion(LONG width, LONG height, BYTE* plane) {
    // An empty plane counts as done. The 0 below is returned before any pixel has changed.
    if (width <= 0 || height <= 0) return 1;
    // Two rows of errors are enough, since errors reach no further than the next line. They must
    // start at zero because the first line already reads them.
    Block rows(SIZE_T(width) * 2 * sizeof(LONG));
    if (!rows.data) return 0;
    LONG* current = reinterpret_cast<LONG*>(rows.data);
    LONG* next = current + width;
    // Shares that fall beyond either edge are dropped. The weights used below, 4 and 2 on this
    // line and 2, 2, 4 and 2 on the next, add up to 16.
    const auto spread = [width](LONG* row, LONG x, LONG error, LONG weight) {
        if (x < 0 || x >= width) return;
        row[x] += (error * weight + 8) / 16;
    };
    for (LONG y = 0; y < height; ++y) {
        BYTE* line = plane + SIZE_T(y) * SIZE_T(width);
        for (LONG x = 0; x < width; ++x) {
            const BYTE v = line[x];
            const LONG sum = LONG(v) + current[x];
            // The errors only decide between light and dark; the output itself is made from v. For
            // v = 100 with no error carried in, the sum of 100 gives dark 70 and an error of 30,
            // of which the right neighbour gets (30 * 4 + 8) / 16 = 8.
            const BYTE out = sum > 128 ? HalftoneLight(v) : HalftoneDark(v);
            const LONG error = sum - LONG(out);
            line[x] = out;
            spread(current, x + 1, error, 4);
            spread(current, x + 2, error, 2);
            spread(next, x - 2, error, 2);
            spread(next, x - 1, error, 2);
            spread(next, x, error, 4);
            spread(next, x + 1, error, 2);
        }
        // The errors gathered for the next line become the current ones, and the second row is
        // cleared for the line after it.
        for (LONG x = 0; x < width; ++x) {
            current[x] = next[x];
            next[x] = 0;
        }
    }
    return 1;
}

void TonerSaveCheckerboard(LONG width, LONG height, BYTE* plane) {
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            // The pattern marks the pixels whose x + y is even, half of the plane.
            if (!kTonerSave[y % 4][x % 4]) continue;
            BYTE& v = plane[SIZE_T(y) * SIZE_T(width) + SIZE_T(x)];
            // The sum is an int and is cut at 255 before it goes back into a byte: 40 becomes 140
            // and 200 becomes 255.
            v = BYTE(v + kTonerSaveLift > 255 ? 255 : v + kTonerSaveLift);
        }
}

// Loads sample and mask into the box, splits the gray sample in two along the mask, processes both
// parts with the same settings, joins them and draws the result straight into the owner window.
// The bitmaps kept in the box stay unprocessed, so the simulated picture is lost when the window
// repaints that area and must then be produced again.
void SimulateImageQuality(HGLOBAL boxHandle, LONG, const IMAGE_SIM_PARAMS* params, UINT sampleId) {
    if (!boxHandle || !params) return;
    auto* box = static_cast<PICTURE_BOX*>(GlobalLock(boxHandle));
    if (!box) return;
    // The box owns both bitmaps. The previous pair is deleted before the handles are overwritten,
    // and the new pair stays in the box after this call, also when it ends early.
    if (box->image) DeleteObject(box->image);
    if (box->mask) DeleteObject(box->mask);
    box->image = LoadResBitmap(box->module, MAKEINTRESOURCEW(WORD(sampleId)));
    box->mask = LoadResBitmap(box->module, MAKEINTRESOURCEW(kSampleMaskBitmapId));

    const SIZE sample = BitmapSize(box->image), mask = BitmapSize(box->mask);
    const SIZE_T samplePixels = SIZE_T(sample.cx) * SIZE_T(sample.cy);
    const SIZE_T maskPixels = SIZE_T(mask.cx) * SIZE_T(mask.cy);
    // A bitmap without pixels asks for 0 bytes instead of bare headers, so its data stays null and
    // the test below ends the call.
    Block sampleDib(samplePixels ? kPixelOffset + samplePixels * 4 : 0);
    Block maskDib(maskPixels ? kPixelOffset + maskPixels * 4 : 0);
    Block samplePlane(samplePixels);
    Block maskPlane(maskPixels);
    // The two parts are joined pixel by pixel: the mask must be as large.
    if (!sampleDib.data || !maskDib.data || !samplePlane.data || !maskPlane.data || sample.cx != mask.cx ||
        sample.cy != mask.cy) {
        // No device context has been taken yet, so only the box has to be unlocked; the blocks
        // free themselves.
        GlobalUnlock(boxHandle);
        return;
    }
    const LONG width = sample.cx, height = sample.cy;
    WriteDibHeaders(sampleDib.data, width, height);
    WriteDibHeaders(maskDib.data, width, height);

    HDC window = GetDC(box->owner);
    HDC sampleDc = CreateCompatibleDC(window);
    HDC maskDc = CreateCompatibleDC(window);
    HGDIOBJ oldSample = SelectObject(sampleDc, box->image);
    HGDIOBJ oldMask = SelectObject(maskDc, box->mask);
    const int x = WORD(box->left + box->drawOffsetX), y = WORD(box->top + box->drawOffsetY);

    BYTE* samplePx = sampleDib.data + kPixelOffset;
    BYTE* maskPx = maskDib.data + kPixelOffset;
    BITMAPINFO sampleInfo = InfoOf(sampleDib.data), maskInfo = InfoOf(maskDib.data);
    GetDIBits(sampleDc, box->image, 0, UINT(height), samplePx, &sampleInfo, DIB_RGB_COLORS);
    GetDIBits(maskDc, box->mask, 0, UINT(height), maskPx, &maskInfo, DIB_RGB_COLORS);
    StoreInfo(sampleDib.data, sampleInfo);
    StoreInfo(maskDib.data, maskInfo);
    ConvertToGray(width, height, samplePx, samplePlane.data);
    ConvertToGray(width, height, maskPx, maskPlane.data);

    // Split: the mask's black area goes to the mask plane, white in the sample.
    for (SIZE_T i = 0; i < samplePixels; ++i) {
        // Only a gray of exactly 0 counts as black. A mask pixel between 1 and 254 would keep its
        // own gray in the mask plane and replace the sample when the parts are joined, so the mask
        // has to be pure black and white.
        if (maskPlane.data[i] != 0) continue;
        maskPlane.data[i] = samplePlane.data[i];
        samplePlane.data[i] = 255;
    }
    // Processing the parts separately keeps the errors of one from spreading into the other across
    // the mask's edge.
    ProcessPlane(width, height, samplePlane.data, *params);
    ProcessPlane(width, height, maskPlane.data, *params);
    // In the mask plane 255 means that the sample plane decides. Both planes were filled with 255
    // outside their own part, so the join depends on white coming through the steps as white.
    for (SIZE_T i = 0; i < samplePixels; ++i)
        if (maskPlane.data[i] != 255) samplePlane.data[i] = maskPlane.data[i];

    WriteGray(width, height, samplePlane.data, samplePx);
    WriteGray(width, height, maskPlane.data, maskPx);
    SetDIBitsToDevice(window, x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), samplePx, &sampleInfo,
                      DIB_RGB_COLORS);

    // The former objects go back in before the contexts are deleted, so the box's bitmaps are
    // selected nowhere when a later call deletes them.
    if (oldSample) SelectObject(sampleDc, oldSample);
    if (oldMask) SelectObject(maskDc, oldMask);
    DeleteDC(sampleDc);
    DeleteDC(maskDc);
    ReleaseDC(box->owner, window);
    GlobalUnlock(boxHandle);
}
