// Sheets held against each other by their inked cells: a cell of one grid
// that holds ink is matched when the other grid has ink on it or in a cell
// beside it, so that ink a cell's width apart still counts as the same.
#pragma once

#include <vector>

namespace inkcells {

// The first cell that holds ink in `a` without an inked cell on it or beside
// it in `b` (grids of `rows` rows of `columns` cells), into *column and
// *row; false when every inked cell of `a` is matched.
inline bool UnmatchedInk(const std::vector<char>& a, const std::vector<char>& b, int columns, int rows,
                         int* column, int* row) {
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (!a[size_t(r) * columns + c]) continue;
            bool near = false;
            for (int dr = -1; dr <= 1 && !near; ++dr)
                for (int dc = -1; dc <= 1 && !near; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    near = rr >= 0 && cc >= 0 && rr < rows && cc < columns && b[size_t(rr) * columns + cc];
                }
            if (!near) {
                *column = c;
                *row = r;
                return true;
            }
        }
    return false;
}

} // namespace inkcells
