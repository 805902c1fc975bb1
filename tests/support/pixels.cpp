/*
 * Scans grey pictures pixel by pixel to find, box, count or compare their ink. Each pass reads one
 * byte a pixel, rows packed without padding, so row y starts at y * width, and takes any value but
 * kWhite as ink. The passes share no state and leave the pictures unchanged.
 */
#include "support/pixels.h"

#include <algorithm>
#include <cstddef>

namespace pixels {

std::vector<char> InkedCells(const pageraster::Bitmap& b, int reach, int columns, int rows) {
    std::vector<char> inked(std::size_t(columns) * std::size_t(rows), 0);
    // Pixels past the last row or column of cells are left out. With reach 8, pixel x = 17 marks
    // cell 2. reach must not be 0, as it divides.
    for (int y = 0; y < b.height && y / reach < rows; ++y) {
        const std::uint8_t* row = b.gray.data() + std::size_t(y) * std::size_t(b.width);
        char* cells = inked.data() + std::size_t(y / reach) * std::size_t(columns);
        for (int x = 0; x < b.width && x / reach < columns; ++x)
            if (row[x] != pageraster::kWhite) cells[x / reach] = 1;
    }
    return inked;
}

RECT InkBox(const pageraster::Bitmap& b, const RECT* part) {
    const RECT whole{0, 0, b.width, b.height};
    const RECT& p = part != nullptr ? *part : whole;
    // Starts inside out, so the first inked pixel sets all four edges and a part without ink stays
    // empty.
    RECT box{p.right, p.bottom, p.left, p.top};
    const int top = std::max<int>(p.top, 0), bottom = std::min<int>(p.bottom, b.height);
    const int left = std::max<int>(p.left, 0), right = std::min<int>(p.right, b.width);
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = b.gray.data() + std::size_t(y) * std::size_t(b.width);
        for (int x = left; x < right; ++x)
            if (row[x] != pageraster::kWhite) {
                box.left = std::min<LONG>(box.left, x), box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive: a lone pixel at x = 5 gives left 5, right 6.
                box.right = std::max<LONG>(box.right, x + 1), box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    }
    return box;
}

long long InkOutside(const pageraster::Bitmap& b, const std::vector<RECT>& places) {
    long long ink = 0;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = b.gray.data() + std::size_t(y) * std::size_t(b.width);
        for (int x = 0; x < b.width; ++x) {
            if (row[x] == pageraster::kWhite) continue;
            bool inside = false;
            for (const RECT& r : places)
                inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            // Adds one at most, even where places overlap.
            ink += !inside;
        }
    }
    return ink;
}

Difference Compare(const pageraster::Bitmap& a, const pageraster::Bitmap& b) {
    Difference d;
    // Different sizes give all zeros, as equal pictures do, so callers must compare sizes
    // themselves.
    if (a.width != b.width || a.height != b.height) return d;
    for (int y = 0; y < a.height; ++y) {
        const std::size_t at = std::size_t(y) * std::size_t(a.width);
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t va = a.gray[at + std::size_t(x)], vb = b.gray[at + std::size_t(x)];
            if (va == vb) continue;
            ++d.pixels;
            // In a width of 5 the middle column, x = 2, counts as right.
            ++d.quarters[std::size_t((y < a.height / 2 ? 0 : 2) + (x < a.width / 2 ? 0 : 1))];
            d.inkLost += va == pageraster::kWhite;
        }
    }
    return d;
}

} // namespace pixels
