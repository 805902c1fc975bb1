#include "gdi/curves.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Ellipse {
    double cx, cy, rx, ry;
    // The point at angle a, counterclockwise on the page (y grows downwards).
    double X(double a) const { return cx + rx * std::cos(a); }
    double Y(double a) const { return cy - ry * std::sin(a); }
};

Ellipse Inscribed(const RECTL& box) {
    return Ellipse{(double(box.left) + box.right) / 2, (double(box.top) + box.bottom) / 2,
                   (double(box.right) - box.left) / 2, (double(box.bottom) - box.top) / 2};
}

POINTFIX Fix(double x, double y) {
    return POINTFIX{FIX(std::lround(x * 16)), FIX(std::lround(y * 16))};
}

// The Bezier points (two controls and the end) of the arc from a0 to a1,
// in pieces of at most a quarter turn.
void AddArc(const Ellipse& e, double a0, double a1, std::vector<POINTFIX>& out) {
    const int pieces = std::max(1, int(std::ceil(std::fabs(a1 - a0) / (kPi / 2) - 1e-9)));
    const double step = (a1 - a0) / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i, t = s + step;
        out.push_back(Fix(e.X(s) - k * e.rx * std::sin(s), e.Y(s) - k * e.ry * std::cos(s)));
        out.push_back(Fix(e.X(t) + k * e.rx * std::sin(t), e.Y(t) + k * e.ry * std::cos(t)));
        out.push_back(Fix(e.X(t), e.Y(t)));
    }
}

// The angle of the ellipse point on the radial from the centre through p.
double RadialAngle(const Ellipse& e, POINTL p) {
    const double dx = (p.x - e.cx) / (e.rx ? e.rx : 1), dy = (e.cy - p.y) / (e.ry ? e.ry : 1);
    return dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
}

} // namespace

bool CoordinatesFit(std::initializer_list<LONG> values) {
    for (LONG v : values)
        if (v > kMaxCoordinate || v < -kMaxCoordinate) return false;
    return true;
}

std::vector<engine::PathRecord> EllipseRecords(const RECTL& box) {
    const Ellipse e = Inscribed(box);
    engine::PathRecord start{PD_BEGINSUBPATH, {Fix(e.X(0), e.Y(0))}};
    engine::PathRecord curve{PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, {}};
    AddArc(e, 0, 2 * kPi, curve.points);
    return {start, curve};
}

std::vector<engine::PathRecord> ArcRecords(const RECTL& box, POINTL from, POINTL to, ArcShape shape) {
    const Ellipse e = Inscribed(box);
    const double a0 = RadialAngle(e, from);
    double a1 = RadialAngle(e, to);
    while (a1 <= a0)
        a1 += 2 * kPi;
    std::vector<engine::PathRecord> out;
    if (shape == ArcShape::Pie) {
        out.push_back({PD_BEGINSUBPATH, {Fix(e.cx, e.cy), Fix(e.X(a0), e.Y(a0))}});
    } else {
        out.push_back({PD_BEGINSUBPATH, {Fix(e.X(a0), e.Y(a0))}});
    }
    engine::PathRecord curve{PD_BEZIERS | PD_ENDSUBPATH, {}};
    AddArc(e, a0, a1, curve.points);
    if (shape != ArcShape::Open) curve.flags |= PD_CLOSEFIGURE;
    out.push_back(std::move(curve));
    return out;
}

std::vector<engine::PathRecord> RoundRectRecords(const RECTL& box, SIZEL corner) {
    const double w = std::min(double(std::abs(corner.cx)), double(box.right) - box.left);
    const double h = std::min(double(std::abs(corner.cy)), double(box.bottom) - box.top);
    const double rx = w / 2, ry = h / 2;
    const double l = box.left, t = box.top, r = box.right, b = box.bottom;
    // From the top of the right edge down, around clockwise on the page: a
    // line and a quarter arc for each side and corner.
    std::vector<engine::PathRecord> out{{PD_BEGINSUBPATH, {Fix(r, t + ry)}}};
    const Ellipse corners[4] = {{r - rx, b - ry, rx, ry},
                                {l + rx, b - ry, rx, ry},
                                {l + rx, t + ry, rx, ry},
                                {r - rx, t + ry, rx, ry}};
    const double from[4] = {0, 3 * kPi / 2, kPi, kPi / 2};
    for (int i = 0; i < 4; ++i) {
        const Ellipse& c = corners[i];
        const double a0 = from[i], a1 = a0 - kPi / 2;
        out.push_back({0, {Fix(c.X(a0), c.Y(a0))}});
        engine::PathRecord arc{PD_BEZIERS, {}};
        AddArc(c, a0, a1, arc.points);
        out.push_back(std::move(arc));
    }
    out.back().flags |= PD_ENDSUBPATH | PD_CLOSEFIGURE;
    return out;
}

} // namespace w32::gdi
