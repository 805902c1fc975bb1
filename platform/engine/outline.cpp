// Flattening, widening and row coverage of the engine's paths.
#include "engine/outline.h"

#include <algorithm>
#include <cmath>

namespace w32::engine {
namespace {

// Turns paths of lines and cubic curves into polygons, and polygons into rectangles of whole
// pixels. FlattenRecords has to come first: WidenRecords and AreaRows read points as corners, so
// leftover control points would distort the shape. Widening builds a thick line from overlapping
// closed pieces that run the same way round, and AreaRows fills them as one shape under its
// winding rule. Records hold sixteenths of a pixel, while the geometry between is worked out in
// doubles. The functions keep no state between calls.
struct Pt {
    double x, y;
};

constexpr double kPi = 3.14159265358979323846;
// Fixed-point values stay within what a LONG holds.
constexpr double kFixLimit = 2147483632.0;

Pt FromFix(const POINTFIX& p) {
    return Pt{p.x / 16.0, p.y / 16.0};
}

// Rounds to the nearest sixteenth: 2.53 becomes 40, which is 2.5 pixels. Clamping comes before the
// rounding because a value outside the integer's range has no defined result there.
POINTFIX ToFix(const Pt& p) {
    auto fix = [](double v) { return FIX(std::lround(std::clamp(v * 16, -kFixLimit, kFixLimit))); };
    return POINTFIX{fix(p.x), fix(p.y)};
}

// Lines for one cubic segment: n steps where the curve's second derivative
// keeps each line within a quarter pixel of it.
void FlattenSegment(const Pt& p0, const Pt& p1, const Pt& p2, const Pt& p3, std::vector<POINTFIX>& out) {
    const double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    const double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
    // Six times the larger second difference bounds the curve's second derivative. A bend of 18
    // gives n = 3, and a line then strays by at most 18 / (8 * 9) = 0.25 pixel. Once
    // kMaxCurveSteps caps n, the error can be larger.
    const double bend = 6 * std::max(d1, d2);
    const int n = int(std::clamp(std::ceil(std::sqrt(bend / 2)), 1.0, double(kMaxCurveSteps)));
    // Adds the inner points only; FlattenRecords appends the exact end point itself, so the next
    // segment starts where this one ended.
    for (int k = 1; k < n; ++k) {
        const double t = double(k) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(
            ToFix(Pt{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y}));
    }
}

struct Figure {
    std::vector<Pt> points;
    bool closed = false;
};

// Joins records into figures: one without PD_BEGINSUBPATH continues the figure before it. A point
// equal to its predecessor is dropped, so neighbouring points always differ and each segment has a
// direction. A last point that repeats the first one stays, which WidenRecords has to allow for.
std::vector<Figure> Figures(const std::vector<PathRecord>& flat) {
    std::vector<Figure> out;
    for (const PathRecord& r : flat) {
        if ((r.flags & PD_BEGINSUBPATH) || out.empty()) out.push_back({});
        for (const POINTFIX& p : r.points) {
            const Pt q = FromFix(p);
            auto& pts = out.back().points;
            if (pts.empty() || pts.back().x != q.x || pts.back().y != q.y) pts.push_back(q);
        }
        if (r.flags & PD_CLOSEFIGURE) out.back().closed = true;
    }
    return out;
}

// A closed piece of the widened line, turned to a positive area (pieces of
// no area are left out).
void AddPiece(std::vector<Pt> piece, std::vector<PathRecord>& out) {
    // The sum is twice the signed area, and its sign tells the direction. Pieces overlap at
    // corners and ends; if two ran opposite ways, their windings would cancel there and leave a
    // hole.
    double area = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        const Pt& a = piece[i];
        const Pt& b = piece[(i + 1) % piece.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (piece.size() < 3 || area == 0) return;
    if (area < 0) std::reverse(piece.begin(), piece.end());
    PathRecord r;
    r.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
    for (const Pt& p : piece)
        r.points.push_back(ToFix(p));
    out.push_back(std::move(r));
}

// Points on the circle of radius r around c from angle a0 to a1, at most an
// eighth of a turn apart.
void ArcPoints(const Pt& c, double r, double a0, double a1, std::vector<Pt>& out) {
    // Both ends are included, so a full circle takes 16 steps and yields 17 points.
    const int n = std::max(1, int(std::ceil(std::fabs(a1 - a0) / (kPi / 8))));
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + (a1 - a0) * k / n;
        out.push_back(Pt{c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
}

} // namespace

bool HasCurves(const std::vector<PathRecord>& records) {
    for (const PathRecord& r : records)
        if (r.flags & PD_BEZIERS) return true;
    return false;
}

// Gives one record for each input record, even an empty one, so flags such as PD_CLOSEFIGURE
// survive. The current point outlives a record because a continuing Bezier record starts from the
// last point of the one before.
std::vector<PathRecord> FlattenRecords(const std::vector<PathRecord>& records) {
    std::vector<PathRecord> out;
    POINTFIX current{0, 0};
    bool haveCurrent = false;
    for (const PathRecord& r : records) {
        PathRecord line;
        line.flags = r.flags & ~FLONG(PD_BEZIERS);
        size_t i = 0;
        if ((r.flags & PD_BEGINSUBPATH) && !r.points.empty()) {
            current = r.points[i++];
            haveCurrent = true;
            line.points.push_back(current);
        }
        if (r.flags & PD_BEZIERS) {
            // With no point before it, a Bezier run uses its own first point as the start.
            if (!haveCurrent && i < r.points.size()) {
                current = r.points[i++];
                haveCurrent = true;
                line.points.push_back(current);
            }
            for (; i + 3 <= r.points.size(); i += 3) {
                FlattenSegment(FromFix(current), FromFix(r.points[i]), FromFix(r.points[i + 1]),
                               FromFix(r.points[i + 2]), line.points);
                current = r.points[i + 2];
                line.points.push_back(current);
            }
        }
        // Lines, and the points of a Bezier run that make no whole segment.
        for (; i < r.points.size(); ++i) {
            current = r.points[i];
            haveCurrent = true;
            line.points.push_back(current);
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<PathRecord> WidenRecords(const std::vector<PathRecord>& flat, double width) {
    std::vector<PathRecord> out;
    // A line is never thinner than one pixel, so width 0 still gives a radius of 0.5.
    const double r = std::max(width, 1.0) / 2;
    for (const Figure& f : Figures(flat)) {
        const std::vector<Pt>& p = f.points;
        if (p.empty()) continue;
        if (p.size() == 1) {
            std::vector<Pt> dot;
            ArcPoints(p[0], r, 0, 2 * kPi, dot);
            // The last point of a full circle repeats the first.
            dot.pop_back();
            AddPiece(dot, out);
            continue;
        }
        // A figure whose last point repeats its first already has its closing segment; another
        // would have no length and no direction. It is handled as open, and the two round ends at
        // the shared point fill that corner.
        const bool closed = f.closed && (p.front().x != p.back().x || p.front().y != p.back().y);
        const size_t n = p.size();
        const size_t segments = closed ? n : n - 1;
        auto angle = [&](size_t i) {
            const Pt &a = p[i % n], &b = p[(i + 1) % n];
            return std::atan2(b.y - a.y, b.x - a.x);
        };
        for (size_t i = 0; i < segments; ++i) {
            const Pt &a = p[i], &b = p[(i + 1) % n];
            const double t = angle(i);
            const double nx = -std::sin(t) * r, ny = std::cos(t) * r;
            // A line from (0,0) to (10,0) with radius 2 gives the corners (0,2), (10,2), (10,-2)
            // and (0,-2).
            AddPiece({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
                     out);
        }
        // Round joins: the wedge between the two segments' edges on the
        // outer side of each corner.
        const size_t first = closed ? 0 : 1, last = closed ? n : n - 1;
        for (size_t v = first; v < last; ++v) {
            // Adding segments before the modulo lets vertex 0 of a closed figure take the last
            // segment as its incoming one.
            const double in = angle((v + segments - 1) % segments), outAngle = angle(v % segments);
            double turn = outAngle - in;
            while (turn > kPi)
                turn -= 2 * kPi;
            while (turn < -kPi)
                turn += 2 * kPi;
            if (turn == 0) continue;
            // The outer side lies left of the path for a right turn.
            const double side = turn > 0 ? -kPi / 2 : kPi / 2;
            std::vector<Pt> wedge{p[v]};
            // For directions 0 and then a quarter turn, the arc runs from -90 to 0 degrees around
            // the corner, closing the gap between the two outer edges.
            ArcPoints(p[v], r, in + side, in + side + turn, wedge);
            AddPiece(wedge, out);
        }
        // Round ends of an open line.
        if (!closed) {
            // An open line of n points has n - 1 segments, so the last is n - 2. Each end is a
            // half disc whose straight side lies on the segment's end edge.
            const double t0 = angle(0), t1 = angle(n - 2);
            std::vector<Pt> start, end;
            ArcPoints(p[0], r, t0 + kPi / 2, t0 + 3 * kPi / 2, start);
            ArcPoints(p[n - 1], r, t1 - kPi / 2, t1 + kPi / 2, end);
            AddPiece(start, out);
            AddPiece(end, out);
        }
    }
    return out;
}

bool RecordBounds(const std::vector<PathRecord>& records, RECTL* bounds) {
    bool any = false;
    for (const PathRecord& r : records)
        for (const POINTFIX& p : r.points) {
            // The shift rounds down for negative values too: 40 (2.5 pixels) gives 2, and -8 gives
            // -1. Right and bottom are exclusive, hence the + 1. Without any point, bounds stays
            // untouched and the answer is false.
            const LONG x = p.x >> 4, y = p.y >> 4;
            if (!any) {
                *bounds = RECTL{x, y, x + 1, y + 1};
                any = true;
                continue;
            }
            bounds->left = std::min(bounds->left, x);
            bounds->top = std::min(bounds->top, y);
            bounds->right = std::max(bounds->right, x + 1);
            bounds->bottom = std::max(bounds->bottom, y + 1);
        }
    return any;
}

// Samples each pixel row at its centre line and fills between crossings. Figures are closed here
// whatever their flag says. The rectangles do not overlap and are clipped to limit.
std::vector<RECTL> AreaRows(const std::vector<PathRecord>& flat, bool winding, const RECTL& limit) {
    struct Edge {
        Pt a, b;
    };
    std::vector<Edge> edges;
    double top = 0, bottom = 0;
    for (const Figure& f : Figures(flat)) {
        for (size_t i = 0; i < f.points.size(); ++i) {
            const Pt &a = f.points[i], &b = f.points[(i + 1) % f.points.size()];
            if (a.y == b.y) continue;
            if (edges.empty()) top = bottom = a.y;
            top = std::min({top, a.y, b.y});
            bottom = std::max({bottom, a.y, b.y});
            edges.push_back({a, b});
        }
    }
    std::vector<RECTL> out;
    if (edges.empty()) return out;
    const LONG y0 = LONG(std::max(double(limit.top), std::floor(top)));
    const LONG y1 = LONG(std::min(double(limit.bottom), std::ceil(bottom)));
    std::vector<RECTL> previous, row;
    size_t previousStart = 0;
    for (LONG y = y0; y < y1; ++y) {
        const double yc = y + 0.5;
        std::vector<std::pair<double, int>> cross;
        for (const Edge& e : edges) {
            // Counting an end on the centre line as above it makes a vertex there count once when
            // the outline passes through and twice or not at all at a peak, so crossings stay
            // paired.
            if ((e.a.y <= yc) == (e.b.y <= yc)) continue;
            cross.push_back(
                {e.a.x + (yc - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y), e.b.y > e.a.y ? 1 : -1});
        }
        std::sort(cross.begin(), cross.end());
        row.clear();
        int wind = 0;
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
            wind += cross[i].second;
            if (winding ? wind == 0 : i % 2 != 0) continue;
            // A pixel belongs to the run when its centre is at or after the left crossing and
            // before the right one. Crossings 1.2 and 3.5 give columns 1 and 2; column 3 goes to a
            // shape starting at 3.5, so neighbours neither overlap nor leave a gap.
            const double xa = std::max(double(limit.left), std::ceil(cross[i].first - 0.5));
            const double xb = std::min(double(limit.right), std::ceil(cross[i + 1].first - 0.5));
            if (xa >= xb) continue;
            // Runs that touch after rounding are merged, which keeps the row's rectangles apart.
            if (!row.empty() && row.back().right >= LONG(xa)) {
                row.back().right = std::max(row.back().right, LONG(xb));
                continue;
            }
            row.push_back(RECTL{LONG(xa), y, LONG(xb), y + 1});
        }
        // A row like the one above it lengthens that one's rectangles.
        bool same = row.size() == previous.size() && !row.empty();
        for (size_t i = 0; same && i < row.size(); ++i)
            same = row[i].left == previous[i].left && row[i].right == previous[i].right;
        if (same) {
            for (size_t i = 0; i < row.size(); ++i)
                out[previousStart + i].bottom = y + 1;
            continue;
        }
        // Empty rows are remembered too, so a matching row below a gap starts new rectangles
        // instead of stretching the old ones across it.
        previousStart = out.size();
        out.insert(out.end(), row.begin(), row.end());
        previous = row;
    }
    return out;
}

} // namespace w32::engine
