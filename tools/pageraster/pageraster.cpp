#include "tools/pageraster/pageraster.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace pageraster {
namespace {

struct Pt {
    double x, y;
};

struct Subpath {
    std::vector<Pt> points;
    bool closed = false;
};
using Path = std::vector<Subpath>;

struct Brush {
    std::uint8_t fg = kBlack, bg = kWhite;
    int width = 0, height = 0, rowBytes = 0; // a pattern when width > 0
    std::string bits;
};

struct Pen {
    double width = 1;
    int brush = 10; // the brush whose colour it draws with
};

struct Rect {
    int left, top, right, bottom;
};

long Int(const std::string& s) {
    return std::strtol(s.c_str(), nullptr, 10);
}

double Decimal(const std::string& s) {
    return std::strtod(s.c_str() + (s.empty() || s[0] != '%' ? 0 : 1), nullptr);
}

// A colour operand "#..." as its grey level (the lowest byte).
std::uint8_t Grey(const std::string& s) {
    return std::uint8_t(std::strtoul(s.c_str() + (s.empty() || s[0] != '#' ? 0 : 1), nullptr, 16) & 0xFF);
}

// Applies a binary (rop2, 1 to 16) or ternary raster operation bit by bit:
// bit (P * 2 + D) of rop2 - 1, or bit (P * 4 + S * 2 + D) of rop3.
std::uint8_t Rop2(int rop2, std::uint8_t p, std::uint8_t d) {
    std::uint8_t out = 0;
    for (int b = 0; b < 8; ++b) {
        const int pb = (p >> b) & 1, db = (d >> b) & 1;
        if (((rop2 - 1) >> (pb * 2 + db)) & 1) out |= std::uint8_t(1 << b);
    }
    return out;
}
std::uint8_t Rop3(int rop3, std::uint8_t p, std::uint8_t s, std::uint8_t d) {
    std::uint8_t out = 0;
    for (int b = 0; b < 8; ++b) {
        const int pb = (p >> b) & 1, sb = (s >> b) & 1, db = (d >> b) & 1;
        if ((rop3 >> (pb * 4 + sb * 2 + db)) & 1) out |= std::uint8_t(1 << b);
    }
    return out;
}

// The rows of an image block one after the other, PackBits or raw rows of
// rowBytes: of each only its first `needed` bytes are kept (those past
// rowBytes and past the data are zero).
class RowReader {
  public:
    RowReader(std::string_view data, bool packed, std::uint64_t rowBytes, std::size_t needed)
        : data_(data), packed_(packed), rowBytes_(rowBytes), needed_(needed) {}

    bool AtEnd() const { return at_ >= data_.size(); }

    void Next(std::string& row) {
        row.assign(needed_, '\0');
        if (!packed_) {
            if (!AtEnd())
                data_.substr(std::size_t(at_), std::size_t(std::min<std::uint64_t>(needed_, rowBytes_)))
                    .copy(row.data(), needed_);
            at_ = rowBytes_ > data_.size() - std::min<std::uint64_t>(at_, data_.size()) ? data_.size()
                                                                                        : at_ + rowBytes_;
            return;
        }
        // A run goes on past the row's end; its bytes there are lost.
        for (std::uint64_t produced = 0; produced < rowBytes_ && !AtEnd();) {
            const int h = std::uint8_t(data_[at_++]);
            if (h < 128) {
                const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(h) + 1, data_.size() - at_);
                for (std::uint64_t k = 0; k < count && produced + k < needed_; ++k)
                    row[std::size_t(produced + k)] = data_[std::size_t(at_ + k)];
                at_ += count;
                produced += count;
            } else if (h > 128 && !AtEnd()) {
                const std::uint64_t count = std::uint64_t(257 - h);
                const char value = data_[std::size_t(at_++)];
                for (std::uint64_t k = 0; k < count && produced + k < needed_; ++k)
                    row[std::size_t(produced + k)] = value;
                produced += count;
            }
        }
    }

  private:
    std::string_view data_;
    bool packed_;
    std::uint64_t rowBytes_;
    std::size_t needed_;
    std::uint64_t at_ = 0;
};

class Painter {
  public:
    Painter(Bitmap& b, const Macros& macros) : page(b), macros(macros) {}

    void Run(const std::vector<jobreader::Item>& items) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const jobreader::Item& it = items[i];
            if (it.kind != jobreader::ItemKind::Command) continue;
            const std::string* data = i + 1 < items.size() && items[i + 1].kind == jobreader::ItemKind::Binary
                                          ? &items[i + 1].text
                                          : nullptr;
            Command(it.name, it.operands, data);
        }
    }

  private:
    Bitmap& page;
    std::map<long, std::string> macros;            // recorded overlay macros by number
    std::map<long, jobreader::JobFile> macroPages; // the same read as forms, once run
    bool inMacro = false;
    std::map<int, Path> paths;
    Path building;
    int buildingNumber = -1;
    Pt current{0, 0};
    std::map<int, Brush> brushes;
    std::map<int, Pen> pens;
    int brush = 0, pen = -1;
    int rop2 = 13, rop3 = 0xCC;
    bool transparent = false; // images: background pixels not drawn
    std::uint8_t imageFg = kBlack, imageBg = kWhite;
    std::map<int, std::vector<Rect>> rectClips;
    std::vector<std::uint8_t> pathClip; // clip 3: one byte per pixel
    int clip = 0;
    const std::vector<Rect>* active = nullptr; // the current clip's rectangles
    double fontHeight = 0;
    int listClip = -1; // the rectangle list being defined
    Pt listCorner{0, 0};

    void Command(const std::string& name, const std::vector<std::string>& o, const std::string* data) {
        auto n = [&](std::size_t k) { return k < o.size() ? Int(o[k]) : 0; };
        if (name == "phb") {
            buildingNumber = int(n(0));
            building.clear();
        } else if (name == "mta") {
            current = Pt{double(n(0)), double(n(1))};
            if (buildingNumber >= 0) building.push_back(Subpath{{current}, false});
        } else if (name == "ltr" && buildingNumber >= 0 && !building.empty()) {
            for (long k = 0; k < n(0); ++k) {
                current = Pt{current.x + n(1 + 2 * k), current.y + n(2 + 2 * k)};
                building.back().points.push_back(current);
            }
        } else if (name == "bzr" && buildingNumber >= 0 && !building.empty()) {
            for (long k = 0; k < n(0); ++k) {
                const Pt p0 = current;
                const Pt p1{p0.x + n(1 + 6 * k), p0.y + n(2 + 6 * k)};
                const Pt p2{p1.x + n(3 + 6 * k), p1.y + n(4 + 6 * k)};
                const Pt p3{p2.x + n(5 + 6 * k), p2.y + n(6 + 6 * k)};
                for (int s = 1; s <= 32; ++s) {
                    const double t = s / 32.0, u = 1 - t;
                    building.back().points.push_back(Pt{
                        u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
                }
                current = p3;
            }
        } else if (name == "phc" && !building.empty()) {
            building.back().closed = true;
        } else if (name == "phe" && buildingNumber >= 0) {
            paths[buildingNumber] = building;
            buildingNumber = -1;
        } else if (name == "phd") {
            if (o.empty()) {
                buildingNumber = -1;
            } else {
                paths.erase(int(n(0)));
            }
        } else if (name == "phf") {
            if (paths.count(int(n(2)))) Fill(paths[int(n(2))], o[0] == "n", int(n(1)));
        } else if (name == "phs") {
            if (n(0) >= 0 && paths.count(int(n(1)))) Stroke(paths[int(n(1))], pens[int(n(0))]);
        } else if (name == "brc") {
            Brush solid;
            solid.fg = solid.bg = Grey(o[1]);
            brushes[int(n(0))] = solid;
        } else if (name == "mcr" && data) {
            macros[n(0)] = *data;
            macroPages.erase(n(0));
        } else if (name == "mcx" && !inMacro) {
            RunMacro(n(0));
        } else if (name == "bru" && data) {
            brushes[int(n(0))] = Brush{Grey(o[1]), Grey(o[2]), int(n(3)), int(n(4)), int(n(5)), *data};
        } else if (name == "brs") {
            brush = int(n(0));
        } else if (name == "lnc" || name == "lnp") {
            pens[int(n(0))] = Pen{std::max(1.0, Decimal(o.size() > 2 ? o[2] : "1")), int(n(1))};
        } else if (name == "lns") {
            pen = int(n(0));
        } else if (name == "brm") {
            transparent = n(0) == 1;
        } else if (name == "bri") {
            imageFg = Grey(o[0]);
            imageBg = Grey(o[1]);
        } else if (name == "rop") {
            (o[0] == "2" ? rop2 : rop3) = int(std::strtol(o[1].c_str() + 1, nullptr, 16));
        } else if (name == "cpc") {
            rectClips[int(n(0))] = {Rect{int(n(1)), int(n(2)), int(n(3)), int(n(4))}};
            Select();
        } else if (name == "cpb") {
            listClip = int(n(0));
            rectClips[listClip].clear();
            listCorner = Pt{double(n(1)), double(n(2))};
        } else if (name == "csr" && listClip >= 0) {
            listCorner = Pt{listCorner.x + n(0), listCorner.y + n(1)};
            const int x = int(listCorner.x), y = int(listCorner.y);
            rectClips[listClip].push_back(Rect{x, y, x + int(n(2)), y + int(o.size() > 3 ? n(3) : 1)});
        } else if (name == "cpe") {
            listClip = -1;
            Select();
        } else if (name == "cpp") {
            ClipToPath(int(n(0)));
        } else if (name == "cps") {
            clip = int(n(0));
            Select();
        } else if (name == "sba") {
            const int l = int(n(0)), t = int(n(1));
            FillRect(Rect{l, t, l + int(n(2)), t + int(o.size() > 3 ? n(3) : 1)}, brush);
        } else if (name == "rcr") {
            const int l = int(n(0)), t = int(n(1));
            FillRect(Rect{l, t, l + int(n(2)), t + int(n(3))}, brush);
        } else if (name == "rct") {
            FillRect(Rect{int(n(0)), int(n(1)), int(n(2)), int(n(3))}, brush);
        } else if (name == "fop") {
            fontHeight = std::clamp(Decimal(o[0]) * 600 / 72, 0.0, 1e6);
        } else if (name == "txo") {
            // A code of two bytes is a double-width character: two columns.
            const bool doubleWidth = o[0].size() > 3;
            if (Grey(o[0]) != 0x20 || doubleWidth) {
                const int x = int(n(1)), y = int(n(2));
                const int h = int(std::lround(fontHeight));
                Rect box{x, y - h * 4 / 5, x + std::max(1, h / 2) * (doubleWidth ? 2 : 1), y};
                ForEachIn(box, [&](int px, int py) { Set(px, py, 0x80); });
            }
        } else if ((name == "imt" || name == "imm" || name == "bmt" || name == "bmm") && data) {
            Image(name, o, *data);
        }
    }

    // Runs an overlay macro: the form it recorded, drawn where it is
    // called as if its commands stood there ("prn" ejects nothing here; a
    // macro that calls a macro is not followed).
    void RunMacro(long number) {
        auto recorded = macros.find(number);
        if (recorded == macros.end()) return;
        auto parsed = macroPages.find(number);
        if (parsed == macroPages.end())
            parsed = macroPages.emplace(number, jobreader::ReadJob(recorded->second, {true})).first;
        inMacro = true;
        for (const jobreader::Job& job : parsed->second.jobs)
            for (const jobreader::Page& form : job.pages)
                Run(form.items);
        inMacro = false;
    }

    bool Clipped(int x, int y) const {
        if (clip == 3) return pathClip.empty() || !pathClip[std::size_t(y) * page.width + x];
        if (!active) return false;
        for (const Rect& r : *active)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return false;
        return true;
    }

    // Looks the current clip's rectangles up once, after each clip command.
    void Select() {
        auto it = rectClips.find(clip);
        active = clip != 3 && it != rectClips.end() ? &it->second : nullptr;
    }

    // The rows the current clip lets through: [top, bottom).
    std::pair<int, int> ClipRows() const {
        auto it = rectClips.find(clip);
        if (clip == 3 || it == rectClips.end()) return {0, page.height};
        int top = page.height, bottom = 0;
        for (const Rect& r : it->second)
            top = std::min(top, r.top), bottom = std::max(bottom, r.bottom);
        return {std::max(top, 0), std::min(bottom, page.height)};
    }

    // The current clip when it is one rectangle (the common case, checked
    // without a search), else null.
    const Rect* OneRect() const {
        if (clip == 3) return nullptr;
        auto it = rectClips.find(clip);
        return it != rectClips.end() && it->second.size() == 1 ? &it->second[0] : nullptr;
    }

    void Set(int x, int y, std::uint8_t v) {
        if (x < 0 || y < 0 || x >= page.width || y >= page.height || Clipped(x, y)) return;
        page.gray[std::size_t(y) * page.width + x] = v;
    }

    static std::uint8_t BrushAt(const Brush& b, int x, int y) {
        if (b.width <= 0 || b.height <= 0 || b.rowBytes <= 0) return b.fg;
        const int px = ((x % b.width) + b.width) % b.width, py = ((y % b.height) + b.height) % b.height;
        const std::uint64_t at = std::uint64_t(py) * std::uint64_t(b.rowBytes) + std::uint64_t(px / 8);
        const bool set = at < b.bits.size() && (std::uint8_t(b.bits[std::size_t(at)]) >> (7 - px % 8)) & 1;
        return set ? b.fg : b.bg;
    }

    void PaintBrush(int x, int y, const Brush& b) {
        if (x < 0 || y < 0 || x >= page.width || y >= page.height) return;
        std::uint8_t& d = page.gray[std::size_t(y) * page.width + x];
        if (!Clipped(x, y)) d = rop2 == 13 ? BrushAt(b, x, y) : Rop2(rop2, BrushAt(b, x, y), d);
    }

    template <typename F> void ForEachIn(Rect r, F f) {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, page.width);
        r.bottom = std::min(r.bottom, page.height);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                f(x, y);
    }

    void FillRect(const Rect& r, int number) {
        if (number < 0) return;
        const Brush& b = brushes[number];
        ForEachIn(r, [&](int x, int y) { PaintBrush(x, y, b); });
    }

    // Pixels whose centres lie inside the path; f(x, y) for each.
    template <typename F> void Cover(const Path& path, bool winding, F f) {
        double top = 1e18, bottom = -1e18;
        for (const Subpath& s : path)
            for (const Pt& p : s.points)
                top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        const auto [clipTop, clipBottom] = ClipRows();
        const int y0 = std::max(clipTop, int(std::max(-1.0, std::floor(top))));
        const int y1 = std::min(clipBottom, int(std::min(double(page.height), std::ceil(bottom))));
        for (int y = y0; y < y1; ++y) {
            const double yc = y + 0.5;
            std::vector<std::pair<double, int>> cross;
            for (const Subpath& s : path)
                for (std::size_t i = 0; i < s.points.size(); ++i) {
                    const Pt a = s.points[i], b = s.points[(i + 1) % s.points.size()];
                    if ((a.y <= yc) == (b.y <= yc)) continue;
                    cross.push_back({a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
                }
            std::sort(cross.begin(), cross.end());
            int wind = 0;
            for (std::size_t i = 0; i + 1 < cross.size(); ++i) {
                wind += cross[i].second;
                if (winding ? wind == 0 : i % 2 != 0) continue;
                const int xa = std::max(0, int(std::ceil(cross[i].first - 0.5)));
                const int xb = std::min(page.width, int(std::ceil(cross[i + 1].first - 0.5)));
                for (int x = xa; x < xb; ++x)
                    f(x, y);
            }
        }
    }

    void Fill(const Path& path, bool winding, int number) {
        if (number < 0) return;
        // The spans of one row never overlap: each pixel is painted once.
        const Brush& b = brushes[number];
        Cover(path, winding, [&](int x, int y) { PaintBrush(x, y, b); });
    }

    // The pixels whose centres lie closer than half the pen's width to the
    // path's lines, which run through the centres of the pixels their
    // points name (a one-pixel pen: the pixels the lines pass through),
    // each once.
    void Stroke(const Path& path, const Pen& p) {
        const double r = p.width / 2;
        // Plain variables, not a structured binding: the lambda below captures
        // them, which not every compiler of the project accepts for bindings.
        const std::pair<int, int> clipRows = ClipRows();
        const int clipTop = clipRows.first, clipBottom = clipRows.second;
        // Each pixel once: marked first, painted after.
        std::vector<std::uint8_t> mark(
            std::size_t(page.width) * std::size_t(std::max(clipBottom - clipTop, 0)), 0);
        int markTop = clipBottom, markBottom = clipTop;
        auto add = [&](int x, int y) {
            if (x < 0 || x >= page.width || y < clipTop || y >= clipBottom) return;
            mark[std::size_t(y - clipTop) * page.width + x] = 1;
            markTop = std::min(markTop, y);
            markBottom = std::max(markBottom, y + 1);
        };
        for (const Subpath& s : path) {
            const std::size_t n = s.points.size();
            const std::size_t segments = s.closed ? n : (n ? n - 1 : 0);
            for (std::size_t i = 0; i < std::max<std::size_t>(segments, n == 1 ? 1 : 0); ++i) {
                const Pt a0 = s.points[i], b0 = s.points[(i + 1) % n];
                if (p.width <= 1) {
                    const double steps =
                        std::min(4e4, std::max({std::fabs(b0.x - a0.x), std::fabs(b0.y - a0.y), 1.0}));
                    for (int k = 0; k <= int(steps); ++k) {
                        const double t = k / steps;
                        add(int(std::floor(a0.x + (b0.x - a0.x) * t)),
                            int(std::floor(a0.y + (b0.y - a0.y) * t)));
                    }
                    continue;
                }
                const Pt a{a0.x + 0.5, a0.y + 0.5}, b{b0.x + 0.5, b0.y + 0.5};
                const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - r)));
                const int x1 = std::min(page.width - 1, int(std::ceil(std::max(a.x, b.x) + r)));
                const int y0 = std::max(clipTop, int(std::floor(std::min(a.y, b.y) - r)));
                const int y1 = std::min(clipBottom - 1, int(std::ceil(std::max(a.y, b.y) + r)));
                const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const double cx = x + 0.5, cy = y + 0.5;
                        double t = len2 ? ((cx - a.x) * dx + (cy - a.y) * dy) / len2 : 0;
                        t = std::clamp(t, 0.0, 1.0);
                        const double ex = a.x + dx * t - cx, ey = a.y + dy * t - cy;
                        if (ex * ex + ey * ey < r * r) add(x, y);
                    }
            }
        }
        const Brush& b = brushes[p.brush];
        for (int y = markTop; y < markBottom; ++y)
            for (int x = 0; x < page.width; ++x)
                if (mark[std::size_t(y - clipTop) * page.width + x]) PaintBrush(x, y, b);
    }

    void ClipToPath(int number) {
        pathClip.assign(std::size_t(page.width) * page.height, 0);
        if (!paths.count(number)) return;
        Cover(paths[number], false, [&](int x, int y) { pathClip[std::size_t(y) * page.width + x] = 1; });
    }

    // Draws an image at the current position. Only the rows and columns
    // that fall on the page are drawn, and of each source row only the
    // bytes they read are held, whatever sizes the head gives.
    void Image(const std::string& name, const std::vector<std::string>& o, const std::string& data) {
        auto n = [&](std::size_t k) { return k < o.size() ? std::strtoll(o[k].c_str(), nullptr, 10) : 0; };
        const bool eight = o[0] == "8", stretched = name[0] == 'b', packed = name[2] == 't';
        const long long w = n(1), h = n(2);
        const long long dw = stretched ? n(3) : w, dh = stretched ? n(4) : h;
        const long long rowBytes = stretched ? n(5) : n(3);
        if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0 || rowBytes <= 0) return;
        const long long left = std::llround(current.x), top = std::llround(current.y);
        const long long x0 = std::max(0LL, -left), x1 = std::min(dw, page.width - left);
        const long long y0 = std::max(0LL, -top), y1 = std::min(dh, page.height - top);
        if (x0 >= x1 || y0 >= y1) return;
        // Coordinates and sizes have at most ten digits: their products fit.
        auto source = [](long long d, long long s, long long ds) { return d * s / ds; };
        const long long lastColumn = source(x1 - 1, w, dw);
        const std::size_t needed = std::size_t(eight ? lastColumn + 1 : lastColumn / 8 + 1);
        RowReader rows(data, packed, std::uint64_t(rowBytes), needed);
        std::string row(needed, '\0');
        long long rowNumber = -1;
        // The pattern matters only to operations that read it.
        const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
        const Rect* only = OneRect();
        for (long long y = y0; y < y1; ++y) {
            const long long sy = source(y, h, dh);
            while (rowNumber < sy) {
                if (rows.AtEnd()) { // the rows past the data are blank
                    row.assign(needed, '\0');
                    rowNumber = sy;
                    break;
                }
                rows.Next(row);
                ++rowNumber;
            }
            const int py = int(top + y);
            for (long long x = x0; x < x1; ++x) {
                const long long sx = source(x, w, dw);
                std::uint8_t v;
                if (eight) {
                    v = std::uint8_t(255 - std::uint8_t(row[std::size_t(sx)]));
                } else {
                    const bool set = (std::uint8_t(row[std::size_t(sx / 8)]) >> (7 - sx % 8)) & 1;
                    if (!set && transparent) continue;
                    v = set ? imageFg : imageBg;
                }
                const int px = int(left + x);
                std::uint8_t& d = page.gray[std::size_t(py) * page.width + px];
                if (only ? px < only->left || px >= only->right || py < only->top || py >= only->bottom
                         : Clipped(px, py))
                    continue;
                if (rop3 == 0xCC)
                    d = v;
                else if (rop3 == 0x88)
                    d = std::uint8_t(d & v);
                else
                    d = Rop3(rop3, usesPattern ? BrushAt(brushes[brush], px, py) : 0, v, d);
            }
        }
    }
};

void Be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(char((v >> s) & 0xFF));
}

// A PNG file being written chunk by chunk; the first failing write is kept.
class PngFile {
  public:
    explicit PngFile(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
        if (!file_) code_ = errno;
        Put("\x89PNG\r\n\x1a\n", 8);
    }
    ~PngFile() {
        if (file_) std::fclose(file_);
    }
    void Chunk(const char* type, const void* body, std::size_t size) {
        std::string head;
        Be32(head, std::uint32_t(size));
        head.append(type, 4);
        std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(type), 4));
        crc = std::uint32_t(crc32(crc, static_cast<const Bytef*>(body), uInt(size)));
        std::string tail;
        Be32(tail, crc);
        Put(head.data(), head.size());
        Put(body, size);
        Put(tail.data(), tail.size());
    }
    // 0 when every byte reached the file, else the system's error number.
    int Close() {
        if (file_ && std::fclose(file_) != 0 && code_ == 0) code_ = errno ? errno : EIO;
        file_ = nullptr;
        return code_;
    }
    bool Failed() const { return code_ != 0; }

  private:
    void Put(const void* bytes, std::size_t size) {
        if (code_ == 0 && size && std::fwrite(bytes, 1, size, file_) != size) code_ = errno ? errno : EIO;
    }
    std::FILE* file_;
    int code_ = 0;
};

// Keeps the items of one page (counted over all jobs) and the overlay
// macros that its job recorded before it, and counts the pages of the
// file; stops the reading at the end of that page (its "prn"). The bytes
// of blocks are taken only for that page and for macros, up to
// kMaxHeldPageBytes in all.
class PageTaker : public jobreader::ItemVisitor {
  public:
    explicit PageTaker(long long wanted) : wanted_(wanted) {}
    bool OnItem(const jobreader::Place& place, const jobreader::Item& item) override {
        return TakeItem(place, jobreader::Item(item));
    }
    bool TakeItem(const jobreader::Place& place, jobreader::Item&& item) override {
        if (place.job != job_) {
            if (found_) return false;
            // A job's macros are its own.
            job_ = place.job;
            for (const auto& macro : macros_)
                held_ -= macro.second.size();
            macros_.clear();
            unheld_.clear();
        }
        if (place.section != jobreader::Section::Page) return !found_;
        if (place.page != page_) {
            if (found_) return false; // the page has ended
            page_ = place.page;
            ++pages_;
            found_ = pages_ == wanted_;
        }
        const bool command = item.kind == jobreader::ItemKind::Command;
        if (item.kind == jobreader::ItemKind::Binary) {
            Block(item);
        } else if (command) {
            recording_ = item.name == "mcr"
                             ? std::strtol(item.operands.empty() ? "" : item.operands[0].c_str(), nullptr, 10)
                             : kNoMacro;
            if (found_ && item.name == "mcx") Call(item);
        }
        const bool ejected = command && item.name == "prn";
        if (found_) taken_.items.push_back(std::move(item));
        return !(found_ && ejected);
    }
    void OnProblem(const jobreader::Problem&, bool) override {}
    jobreader::Offset BlockBytesWanted(const jobreader::Place&, std::string_view command) override {
        return found_ || command == "mcr" ? kMaxHeldPageBytes - held_ : 0;
    }

    bool found() const { return found_; }
    long long pages() const { return pages_; }
    const jobreader::Page& page() const { return taken_; }
    const Macros& macros() const { return macros_; }
    const std::vector<std::string>& leftOut() const { return leftOut_; }

  private:
    static constexpr long kNoMacro = LONG_MIN;

    void Block(jobreader::Item& item) {
        const bool held = item.text.size() == item.length;
        held_ += item.text.size();
        if (!held && found_)
            leftOut_.push_back("the binary block of " + std::to_string(item.length) + " bytes at offset " +
                               std::to_string(item.offset) + ": more than " +
                               std::to_string(kMaxHeldPageBytes >> 20) + " MiB of blocks on one page");
        if (recording_ == kNoMacro) return;
        auto old = macros_.find(recording_);
        if (old != macros_.end()) {
            held_ -= old->second.size();
            macros_.erase(old);
        }
        unheld_.erase(recording_);
        if (!held) {
            unheld_[recording_] = item.offset;
        } else if (!found_) {
            macros_[recording_] = std::move(item.text);
        } else {
            macros_[recording_]; // recorded on the page itself, which holds its bytes
        }
    }

    // A macro the page calls: one the job did not record, or whose form was
    // too large to hold, is said to be missing from the picture.
    void Call(const jobreader::Item& item) {
        const long number = std::strtol(item.operands.empty() ? "" : item.operands[0].c_str(), nullptr, 10);
        const std::string call = "the overlay macro " + std::to_string(number) + " called at offset " +
                                 std::to_string(item.offset);
        if (auto unheld = unheld_.find(number); unheld != unheld_.end())
            leftOut_.push_back(call + ": its form (offset " + std::to_string(unheld->second) +
                               ") is too large to hold");
        else if (!macros_.count(number))
            leftOut_.push_back(call + ": the job recorded no such macro before it");
    }

    long long wanted_;
    int job_ = 0, page_ = 0;
    long long pages_ = 0;
    bool found_ = false;
    jobreader::Page taken_;
    long recording_ = kNoMacro; // the macro whose block comes next
    std::map<long, std::string> macros_;
    std::map<long, jobreader::Offset> unheld_; // macros whose form was too large: its offset
    jobreader::Offset held_ = 0;
    std::vector<std::string> leftOut_;
};

} // namespace

bool DrawFilePage(const std::string& path, long long number, FilePage& result, std::string& error) {
    PageTaker taker(number);
    jobreader::StreamSummary summary;
    result = FilePage{};
    if (!jobreader::VisitFile(path, {}, taker, summary, error)) return false;
    result.found = taker.found();
    result.pages = taker.pages();
    result.jobs = summary.jobs;
    if (!result.found) return true;
    result.leftOut = taker.leftOut();
    result.bitmap = RenderPage(taker.page(), {}, taker.macros());
    return true;
}

long long Bitmap::InkIn(int left, int top, int right, int bottom) const {
    long long ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            ink += gray[std::size_t(y) * width + x] != kWhite;
    return ink;
}

Bitmap RenderPage(const jobreader::Page& page, const Options& options, const Macros& macros) {
    Bitmap b;
    b.width = options.width;
    b.height = options.height;
    if (!b.width || !b.height)
        for (const jobreader::Item& it : page.items)
            if (it.name == "cpc" && it.operands.size() == 5 && it.operands[0] == "0") {
                b.width = int(Int(it.operands[3]));
                b.height = int(Int(it.operands[4]));
                break;
            }
    b.width = std::clamp(b.width, 1, 20000);
    b.height = std::clamp(b.height, 1, 20000);
    b.gray.assign(std::size_t(b.width) * b.height, kWhite);
    Painter(b, macros).Run(page.items);
    return b;
}

// The rows go through the compressor one at a time (each with filter type
// 0, none) and the compressed stream is written as IDAT chunks of at most
// kIdatBytes, so that no more than the bitmap and one chunk are held.
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string& error) {
    constexpr std::size_t kIdatBytes = 65536;
    PngFile png(path);
    std::string head;
    Be32(head, std::uint32_t(bitmap.width));
    Be32(head, std::uint32_t(bitmap.height));
    head += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    png.Chunk("IHDR", head.data(), head.size());

    z_stream z{};
    bool ok = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
    std::vector<unsigned char> out(kIdatBytes);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // Compresses bytes; Z_FINISH ends the stream. A full output buffer, and
    // the rest at the end, becomes one IDAT chunk.
    auto compress = [&](const unsigned char* bytes, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(bytes);
        z.avail_in = uInt(size);
        while (ok && !png.Failed()) {
            const int r = deflate(&z, flush);
            if (r == Z_STREAM_ERROR) ok = false;
            const bool ended = r == Z_STREAM_END;
            if (z.avail_out == 0 || ended) {
                png.Chunk("IDAT", out.data(), out.size() - z.avail_out);
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
            }
            if (flush == Z_FINISH ? ended : z.avail_in == 0) break;
        }
    };
    const unsigned char noFilter = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        compress(&noFilter, 1, Z_NO_FLUSH);
        compress(bitmap.gray.data() + std::size_t(y) * bitmap.width, std::size_t(bitmap.width), Z_NO_FLUSH);
    }
    compress(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    png.Chunk("IEND", "", 0);
    const int code = png.Close();
    if (!ok || code != 0) {
        error = "cannot write " + path + ": " + (ok ? std::strerror(code) : "the compressor failed");
        return false;
    }
    return true;
}

} // namespace pageraster
