#include "tools/pageraster/pageraster.h"
#include "tools/output/output_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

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

// The rectangles of a clip, looked up row by row. A rectangle whose bottom
// is not below its top, or whose right edge is not right of its left one
// (given upside down or mirrored), lets no pixel through. The rows are cut
// into bands at the rectangles' top and bottom edges, and each rectangle is
// kept in the nodes of a segment tree over the bands that cover its own, so
// that the rectangles meeting a row are found in time that grows with their
// number (and the logarithm of the bands), not with all of the clip's. The
// spans of the last band looked up are kept, merged, left to right.
class RectClip {
  public:
    RectClip() = default;
    explicit RectClip(const Rect& r) { Add(r); }

    void Clear() {
        rects_.clear();
        Invalidate();
    }
    void Add(const Rect& r) {
        rects_.push_back(r);
        Invalidate();
    }
    std::size_t size() const { return rects_.size(); }
    const Rect& front() const { return rects_.front(); }

    // The rows that some rectangle lets through: [first, last), empty when
    // none does.
    std::pair<int, int> Rows() {
        Build();
        return edges_.empty() ? std::pair<int, int>{0, 0}
                              : std::pair<int, int>{edges_.front(), edges_.back()};
    }

    bool Inside(int x, int y) {
        if (!InBand(y)) LookUp(y);
        // The first span that ends right of x.
        auto it = std::upper_bound(spans_.begin(), spans_.end(), x,
                                   [](int v, const std::pair<int, int>& s) { return v < s.second; });
        return it != spans_.end() && it->first <= x;
    }

  private:
    static bool Empty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

    void Invalidate() {
        built_ = false;
        band_ = -1;
    }

    bool InBand(int y) const {
        return band_ >= 0 ? y >= edges_[std::size_t(band_)] && y < edges_[std::size_t(band_) + 1]
                          : built_ && band_ == -2 && y == bandRow_;
    }

    void Build() {
        if (built_) return;
        built_ = true;
        edges_.clear();
        for (const Rect& r : rects_)
            if (!Empty(r)) edges_.insert(edges_.end(), {r.top, r.bottom});
        std::sort(edges_.begin(), edges_.end());
        edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
        const std::size_t bands = edges_.empty() ? 0 : edges_.size() - 1;
        nodes_.assign(bands ? 4 * bands : 0, {});
        for (std::size_t i = 0; i < rects_.size(); ++i) {
            const Rect& r = rects_[i];
            if (Empty(r)) continue;
            const std::size_t from = Band(r.top), to = Band(r.bottom);
            Insert(1, 0, bands, from, to, int(i));
        }
    }

    // The band that starts at the edge y.
    std::size_t Band(int y) const {
        return std::size_t(std::lower_bound(edges_.begin(), edges_.end(), y) - edges_.begin());
    }

    // Keeps rectangle i in the nodes that cover the bands [from, to) within
    // node's bands [low, high).
    void Insert(std::size_t node, std::size_t low, std::size_t high, std::size_t from, std::size_t to,
                int i) {
        if (to <= low || high <= from) return;
        if (from <= low && high <= to) {
            nodes_[node].push_back(i);
            return;
        }
        const std::size_t middle = low + (high - low) / 2;
        Insert(node * 2, low, middle, from, to, i);
        Insert(node * 2 + 1, middle, high, from, to, i);
    }

    // The spans of the band that holds row y (none outside every band).
    void LookUp(int y) {
        Build();
        spans_.clear();
        auto after = std::upper_bound(edges_.begin(), edges_.end(), y);
        if (after == edges_.begin() || after == edges_.end()) {
            band_ = -2; // outside the bands: this row alone, without spans
            bandRow_ = y;
            return;
        }
        const std::size_t band = std::size_t(after - edges_.begin()) - 1, bands = edges_.size() - 1;
        band_ = int(band);
        for (std::size_t node = 1, low = 0, high = bands;;) {
            for (int i : nodes_[node])
                spans_.push_back({rects_[std::size_t(i)].left, rects_[std::size_t(i)].right});
            if (high - low <= 1) break;
            const std::size_t middle = low + (high - low) / 2;
            if (band < middle) {
                node = node * 2;
                high = middle;
            } else {
                node = node * 2 + 1;
                low = middle;
            }
        }
        std::sort(spans_.begin(), spans_.end());
        std::size_t kept = 0;
        for (const std::pair<int, int>& s : spans_) {
            if (kept && s.first <= spans_[kept - 1].second)
                spans_[kept - 1].second = std::max(spans_[kept - 1].second, s.second);
            else
                spans_[kept++] = s;
        }
        spans_.resize(kept);
    }

    std::vector<Rect> rects_;
    bool built_ = false;
    std::vector<int> edges_;              // the bands' edges, ascending
    std::vector<std::vector<int>> nodes_; // the segment tree: rectangles by node, the root at 1
    int band_ = -1;                       // the band whose spans are kept; -1 none, -2 a row outside them
    int bandRow_ = 0;
    std::vector<std::pair<int, int>> spans_;
};

// Positions and sizes in pixels are kept within +-kFar, far beyond any
// picture (at most Options::largest wide) and far enough from the ends of
// int that sums of two of them fit.
constexpr long long kFar = 1LL << 28;

int Far(long long v) {
    return int(std::clamp(v, -kFar, kFar));
}
int Far(double v) {
    return std::isnan(v) ? 0 : int(std::clamp(v, double(-kFar), double(kFar)));
}

// The operands as the job reader reads them (a command is carried out only
// when they fit its shape, so these see only operands that read).
bool ParseInt(const std::string& s, long& value) {
    std::int32_t v = 0;
    if (!jobreader::ReadInteger(s, v)) return false;
    value = v;
    return true;
}

long Int(const std::string& s) {
    long v = 0;
    return ParseInt(s, v) ? v : 0;
}

double Decimal(const std::string& s) {
    double v = 0;
    return jobreader::ReadDecimal(s, v) ? v : 0;
}

// A colour or code operand "#..." as its value.
std::uint32_t Code(const std::string& s) {
    std::uint32_t v = 0;
    return jobreader::ReadCode(s, v) ? v : 0;
}

// A colour operand as its grey level (the lowest byte).
std::uint8_t Grey(const std::string& s) {
    return std::uint8_t(Code(s) & 0xFF);
}

// Whether a binary raster operation (1 to 16) reads the pattern: whether
// its result for a pattern bit of 0 differs from that for a bit of 1.
bool Rop2UsesPattern(int rop2) {
    const int r = rop2 - 1;
    return ((r >> 2) & 3) != (r & 3);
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
// rowBytes: of each only the bytes at the given offsets (ascending) are
// kept, those past rowBytes and past the data zero. So a row is read in
// memory of the columns drawn, whatever size its head gives.
class RowReader {
  public:
    RowReader(std::string_view data, bool packed, std::uint64_t rowBytes, std::vector<std::uint64_t> offsets)
        : data_(data), packed_(packed), rowBytes_(rowBytes), offsets_(std::move(offsets)) {}

    bool AtEnd() const { return at_ >= data_.size(); }

    // The next row's bytes at the offsets; with values null the row is
    // passed over.
    void Next(std::vector<std::uint8_t>* values) {
        if (values) values->assign(offsets_.size(), 0);
        if (!packed_) {
            const std::uint64_t left = data_.size() - std::min<std::uint64_t>(at_, data_.size());
            if (values)
                for (std::size_t i = 0; i < offsets_.size() && offsets_[i] < std::min(rowBytes_, left); ++i)
                    (*values)[i] = std::uint8_t(data_[std::size_t(at_ + offsets_[i])]);
            at_ = rowBytes_ > left ? data_.size() : at_ + rowBytes_;
            return;
        }
        // A run goes on past the row's end; its bytes there are lost.
        std::size_t next = 0; // the first offset not yet reached
        auto fill = [&](std::uint64_t produced, std::uint64_t count, const char* literal, char value) {
            const std::uint64_t end = std::min(produced + count, rowBytes_);
            for (; values && next < offsets_.size() && offsets_[next] < end; ++next)
                (*values)[next] = std::uint8_t(literal ? literal[offsets_[next] - produced] : value);
        };
        for (std::uint64_t produced = 0; produced < rowBytes_ && !AtEnd();) {
            const int h = std::uint8_t(data_[std::size_t(at_++)]);
            if (h < 128) {
                const std::uint64_t count = std::min<std::uint64_t>(std::uint64_t(h) + 1, data_.size() - at_);
                fill(produced, count, data_.data() + at_, 0);
                at_ += count;
                produced += count;
            } else if (h > 128 && !AtEnd()) {
                const std::uint64_t count = std::uint64_t(257 - h);
                fill(produced, count, nullptr, data_[std::size_t(at_++)]);
                produced += count;
            }
        }
    }

  private:
    std::string_view data_;
    bool packed_;
    std::uint64_t rowBytes_;
    std::vector<std::uint64_t> offsets_;
    std::uint64_t at_ = 0;
};

// The commands that are carried out, and the operands each needs at least.
struct Need {
    const char* name;
    std::size_t operands;
};
constexpr Need kNeeds[] = {
    {"phb", 1}, {"mta", 2}, {"ltr", 1}, {"bzr", 1}, {"phf", 3}, {"phs", 2}, {"brc", 2}, {"mcr", 1},
    {"mcx", 1}, {"bru", 6}, {"brs", 1}, {"lnc", 2}, {"lnp", 2}, {"lns", 1}, {"brm", 1}, {"bri", 2},
    {"rop", 2}, {"cpc", 5}, {"cpb", 3}, {"csr", 3}, {"cpp", 1}, {"cps", 1}, {"sba", 3}, {"rcr", 4},
    {"rct", 4}, {"fop", 1}, {"txo", 3}, {"imt", 4}, {"imm", 4}, {"bmt", 6}, {"bmm", 6}, {"org", 2},
    {"phc", 0}, {"phe", 0}, {"phd", 0}, {"cpe", 0},
};

// The operands' form, for a message: "1 operand", "2 operands".
std::string Operands(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " operand" : " operands");
}

// A table of what a page stores by number (paths, brushes, pens, clip
// rectangles). While an overlay form runs, the first change to each number
// keeps the entry it replaced, so that the page's table comes back after
// the form at the cost of what the form changed, whatever the page stores.
template <typename T> class Table {
  public:
    const T* Find(int number) const {
        auto it = items_.find(number);
        return it == items_.end() ? nullptr : &it->second;
    }
    T* Find(int number) {
        auto it = items_.find(number);
        return it == items_.end() ? nullptr : &it->second;
    }
    // The entry of number as it stands, or a default one.
    const T& Get(int number) const {
        static const T none{};
        const T* found = Find(number);
        return found ? *found : none;
    }
    // The entry to give a new value (a default one until given).
    T& Replace(int number) {
        if (keeping_ && !kept_.count(number)) {
            auto it = items_.find(number);
            kept_.emplace(number,
                          it == items_.end() ? std::nullopt : std::optional<T>(std::move(it->second)));
        }
        T& entry = items_[number];
        entry = T{};
        return entry;
    }
    // The entry to change in place (a default one when missing).
    T& Change(int number) {
        if (keeping_ && !kept_.count(number)) {
            auto it = items_.find(number);
            kept_.emplace(number, it == items_.end() ? std::nullopt : std::optional<T>(it->second));
        }
        return items_[number];
    }
    void Erase(int number) {
        if (items_.count(number)) Replace(number);
        items_.erase(number);
    }
    // From here on the entries replaced are kept ...
    void Keep() { keeping_ = true; }
    // ... and here put back.
    void Restore() {
        for (auto& [number, entry] : kept_)
            if (entry)
                items_[number] = std::move(*entry);
            else
                items_.erase(number);
        kept_.clear();
        keeping_ = false;
    }

  private:
    std::map<int, T> items_;
    std::map<int, std::optional<T>> kept_;
    bool keeping_ = false;
};

// What the commands of a page set up for those after them: the origin,
// raster operations, clip, font and the path being built. The page's stored
// paths, brushes, pens and clip rectangles are in tables beside it. An
// overlay form run inside a page leaves all of it as the page had it.
struct Graphics {
    // The page's pixel (0, 0) in the picture, and the page's pixels that
    // fall on the picture: [left, right) x [top, bottom).
    int ox = 0, oy = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
    Path building;
    int buildingNumber = -1;
    Pt current{0, 0};
    int brush = 0, pen = -1;
    int rop2 = 13, rop3 = 0xCC;
    bool transparent = false; // images: background pixels not drawn
    std::uint8_t imageFg = kBlack, imageBg = kWhite;
    // Clip 3: one byte per pixel of the picture, null before "cpp". Never
    // changed once made ("cpp" makes a new one), so that a copy of the
    // set-up shares it.
    std::shared_ptr<const std::vector<std::uint8_t>> pathClip;
    int clip = 0;
    RectClip* active = nullptr; // the current clip's rectangles (in rectClips)
    double fontHeight = 0;
    int listClip = -1; // the rectangle list being defined
    Pt listCorner{0, 0};
};

// The page languages, by how their printers count the page origin.
enum class Language { Tvpdl, Pcl, PclXl };

// The printers' unprintable edge that PCL and PCL XL origins count from, in
// millimetres from the sheet's edges.
constexpr double kDeviceEdge = 4.06;

// What places a page's origin on its sheet besides "org" itself.
struct Placement {
    Language language = Language::Tvpdl;
    bool landscape = false; // the sheet's "pps" ends with "L"
    char duplex = 'N';      // the sheet's "ppd": N one-sided, L long edge, S short edge
    long long sheet = 1;    // the job's sheet the page is printed on, from 1
};

// The language of a job's "@PJL ENTER LANGUAGE = ..." line.
Language LanguageOf(const std::string& line) {
    const std::size_t equals = line.find('=');
    std::string name = equals == std::string::npos ? "" : line.substr(equals + 1);
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t\r") + 1);
    if (name == "PCL") return Language::Pcl;
    if (name == "PCLXL") return Language::PclXl;
    return Language::Tvpdl;
}

bool IsEnterLanguage(const jobreader::Item& it) {
    return it.kind == jobreader::ItemKind::Pjl && it.text.find("ENTER LANGUAGE") != std::string::npos;
}

// An "org" (millimetres as the page's language counts them) as millimetres
// from the sheet's top left corner. PCL XL counts from the printer's edge.
// PCL counts from it too, across the page as the printer turns it for a
// landscape sheet, and on the back side of a two-sided sheet (an even one)
// mirrored across the binding: left and right for the long edge, top and
// bottom for the short one.
Pt SheetOrigin(const Placement& place, double x, double y) {
    switch (place.language) {
    case Language::PclXl:
        return {x + kDeviceEdge, y + kDeviceEdge};
    case Language::Pcl: {
        double dx = x - kDeviceEdge, dy = y - kDeviceEdge;
        if (place.duplex != 'N' && place.sheet % 2 == 0) {
            if (place.duplex == 'L')
                dx = -dx;
            else
                dy = -dy;
        }
        if (place.landscape) {
            const double across = dx;
            dx = -dy;
            dy = across;
        }
        return {dx + kDeviceEdge, dy + kDeviceEdge};
    }
    case Language::Tvpdl:
        break;
    }
    return {x, y};
}

class Painter : private Graphics {
  public:
    Painter(Bitmap& b, const Macros& macros, std::vector<std::string>* notDrawn)
        : page(b), macros(macros), notDrawn(notDrawn) {
        SetOrigin(0, 0);
    }

    // The page's pixel (0, 0) at the picture's pixel (x, y).
    void SetOrigin(int x, int y) {
        ox = x;
        oy = y;
        left = -ox;
        top = -oy;
        right = page.width - ox;
        bottom = page.height - oy;
    }
    // Whether "org" moves the page: on a sheet of a known paper, at
    // originScale pixels per millimetre; when none is known, "org" is named
    // as not drawn.
    bool placeOrigin = false;
    double originScale = 0;
    // The job's resolution (its "ini", 600 without one): sizes given in
    // points ("fop") are drawn in its dots.
    double dpi = 600;
    Placement placement;

    void Run(const std::vector<jobreader::Item>& items, const std::string& where = "") {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const jobreader::Item& it = items[i];
            if (it.kind != jobreader::ItemKind::Command) continue;
            const std::string* data = i + 1 < items.size() && items[i + 1].kind == jobreader::ItemKind::Binary
                                          ? &items[i + 1].text
                                          : nullptr;
            const std::string why = Check(it);
            if (!why.empty()) {
                NotDrawn(it, where, why);
                continue;
            }
            if (it.name == "org") {
                if (placeOrigin && !inMacro) Origin(it, where);
                continue;
            }
            Command(it.name, it.operands, data);
        }
    }

    // Names a command that is not drawn.
    void NotDrawn(const jobreader::Item& it, const std::string& where, const std::string& why) {
        if (!notDrawn) return;
        std::string text = jobreader::Describe(it);
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        notDrawn->push_back("the command \"" + text + "\" at offset " + std::to_string(it.offset) + where +
                            ": " + why);
    }

  private:
    Bitmap& page;
    Table<Path> paths;
    Table<Brush> brushes;
    Table<Pen> pens;
    Table<RectClip> rectClips;
    std::map<long, std::string> macros; // recorded overlay macros by number
    // The same read as forms, once run; shared with a run in progress, which
    // a macro that records another must not pull from under it.
    std::map<long, std::shared_ptr<const jobreader::JobFile>> macroPages;
    std::vector<std::string>* notDrawn;
    bool inMacro = false;

  public:
    // Why the command cannot be carried out, or empty: too few operands, an
    // integer operand beyond 32 bits, a repeat count its operands do not
    // fill, any other operand that does not fit the command's shape, or an
    // image or pattern head whose numbers disagree with each other or with
    // its block (as the job reader's check names them). Every command of the grammar is
    // checked, those of the set-up too, whatever it draws.
    static std::string Check(const jobreader::Item& it) {
        const std::vector<std::string>& o = it.operands;
        if (it.kind != jobreader::ItemKind::Command) return "";
        for (const Need& need : kNeeds) {
            if (it.name != need.name) continue;
            if (o.size() < need.operands)
                return "it has " + Operands(o.size()) + ", " + std::to_string(need.operands) + " needed";
            long value = 0;
            for (std::size_t k = 0; k < o.size(); ++k)
                if (jobreader::HasIntegerForm(o[k]) && !ParseInt(o[k], value))
                    return "its operand " + std::to_string(k + 1) + " is beyond the 32-bit integers";
            if (it.name == "ltr" || it.name == "bzr") {
                const long count = Int(o[0]);
                const std::size_t each = it.name == "ltr" ? 2 : 6;
                if (count < 0 || std::uint64_t(count) * each != o.size() - 1)
                    return "its count " + o[0] + " does not match the " + Operands(o.size() - 1) +
                           " that follow (" + std::to_string(each) + " a segment)";
            }
            if (it.name == "rop" && (o[1].size() < 2 || o[1][0] != '#'))
                return "its operation \"" + o[1] + "\" is no \"#\" and hexadecimal digits";
            break;
        }
        const jobreader::CommandShape* shape = jobreader::FindCommandShape(it.name);
        if (shape && !jobreader::FitsShape(*shape, o))
            return "its operands do not fit its shape \"" + std::string(shape->shape) + "\"";
        return shape ? jobreader::CheckImageHead(it) : "";
    }

  private:
    // The page origin, in millimetres (to the hundredth) from the sheet's
    // corner, as pixels of the picture.
    void Origin(const jobreader::Item& it, const std::string& where) {
        if (originScale == 0) {
            NotDrawn(it, where, "the page origin cannot be placed: no paper of a known size before it");
            return;
        }
        const Pt at = SheetOrigin(placement, Decimal(it.operands[0]), Decimal(it.operands[1]));
        const double x = at.x * originScale, y = at.y * originScale;
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kFar || std::fabs(y) > kFar) {
            NotDrawn(it, where, "the page origin lies beyond any sheet");
            return;
        }
        SetOrigin(int(std::lround(x)), int(std::lround(y)));
    }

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
            paths.Replace(buildingNumber) = building;
            buildingNumber = -1;
        } else if (name == "phd") {
            if (o.empty()) {
                buildingNumber = -1;
            } else {
                paths.Erase(int(n(0)));
            }
        } else if (name == "phf") {
            if (const Path* path = paths.Find(int(n(2)))) Fill(*path, o[0] == "n", int(n(1)));
        } else if (name == "phs") {
            if (const Path* path = paths.Find(int(n(1))); n(0) >= 0 && path)
                Stroke(*path, pens.Get(int(n(0))));
        } else if (name == "brc") {
            Brush solid;
            solid.fg = solid.bg = Grey(o[1]);
            brushes.Replace(int(n(0))) = solid;
        } else if (name == "mcr" && data) {
            macros[n(0)] = *data;
            macroPages.erase(n(0));
        } else if (name == "mcx" && !inMacro) {
            RunMacro(n(0));
        } else if (name == "bru" && data) {
            brushes.Replace(int(n(0))) =
                Brush{Grey(o[1]), Grey(o[2]), int(n(3)), int(n(4)), int(n(5)), *data};
        } else if (name == "brs") {
            brush = int(n(0));
        } else if (name == "lnc" || name == "lnp") {
            const double width = Decimal(o.size() > 2 ? o[2] : "1");
            pens.Replace(int(n(0))) = Pen{std::isnan(width) ? 1.0 : std::clamp(width, 1.0, 1e5), int(n(1))};
        } else if (name == "lns") {
            pen = int(n(0));
        } else if (name == "brm") {
            transparent = n(0) == 1;
        } else if (name == "bri") {
            imageFg = Grey(o[0]);
            imageBg = Grey(o[1]);
        } else if (name == "rop") {
            (o[0] == "2" ? rop2 : rop3) = int(Code(o[1]) & 0xFF);
        } else if (name == "cpc") {
            rectClips.Replace(int(n(0))) = RectClip(Rect{int(n(1)), int(n(2)), int(n(3)), int(n(4))});
            Select();
        } else if (name == "cpb") {
            listClip = int(n(0));
            rectClips.Replace(listClip);
            listCorner = Pt{double(n(1)), double(n(2))};
        } else if (name == "csr" && listClip >= 0) {
            listCorner = Pt{listCorner.x + n(0), listCorner.y + n(1)};
            const int x = Far(listCorner.x), y = Far(listCorner.y);
            rectClips.Change(listClip).Add(
                Rect{x, y, Far((long long)x + n(2)), Far(y + (o.size() > 3 ? n(3) : 1LL))});
        } else if (name == "cpe") {
            listClip = -1;
            Select();
        } else if (name == "cpp") {
            ClipToPath(int(n(0)));
        } else if (name == "cps") {
            clip = int(n(0));
            Select();
        } else if (name == "sba") {
            // A blit's operation may use no brush (BLACKNESS, WHITENESS,
            // DSTINVERT): it is drawn under a hollow brush too.
            const long long l = n(0), t = n(1);
            const Rect r{int(l), int(t), Far(l + n(2)), Far(t + (o.size() > 3 ? n(3) : 1LL))};
            if (brush < 0 && !Rop2UsesPattern(rop2))
                PaintRect(r, Brush{});
            else
                FillRect(r, brush);
        } else if (name == "rcr") {
            const long long l = n(0), t = n(1);
            FillRect(Rect{int(l), int(t), Far(l + n(2)), Far(t + n(3))}, brush);
        } else if (name == "rct") {
            FillRect(Rect{int(n(0)), int(n(1)), int(n(2)), int(n(3))}, brush);
        } else if (name == "fop") {
            const double height = Decimal(o[0]) * dpi / 72;
            fontHeight = std::isnan(height) ? 0 : std::clamp(height, 0.0, 1e6);
        } else if (name == "txo") {
            // A code of two bytes is a double-width character: two columns.
            const bool doubleWidth = o[0].size() > 3;
            // The glyph's stand-in is a box half covered by its ink: the
            // text's colour (the image foreground, "bri") half toned, black
            // text a middle gray.
            if (Grey(o[0]) != 0x20 || doubleWidth) {
                const long long x = n(1), y = n(2);
                const long long h = std::llround(fontHeight);
                const long long width = std::max(1LL, h / 2) * (doubleWidth ? 2 : 1);
                const std::uint8_t box = std::uint8_t(0x80 + (imageFg * 0x7F + 127) / 255);
                const Rect cell{int(x), Far(y - h * 4 / 5), Far(x + width), int(y)};
                for (int py = std::max(cell.top, top); py < std::min(cell.bottom, bottom); ++py)
                    ForEachRun(py, cell.left, cell.right, [&](int from, int to) {
                        std::memset(&Pixel(from, py), box, std::size_t(to - from));
                    });
            }
        } else if ((name == "imt" || name == "imm" || name == "bmt" || name == "bmm") && data) {
            Image(name, o, *data);
        }
    }

    // Runs an overlay macro: the form it recorded, drawn where it is
    // called, its commands starting from the page's set-up ("prn" ejects
    // nothing here; a macro that calls a macro is not followed, and an
    // origin it gives does not move the page). Its ink stays on the page;
    // its set-up (paper, origin, clips, paths, brushes, ...) does not.
    void RunMacro(long number) {
        auto recorded = macros.find(number);
        if (recorded == macros.end()) return;
        auto parsed = macroPages.find(number);
        if (parsed == macroPages.end())
            parsed = macroPages
                         .emplace(number, std::make_shared<const jobreader::JobFile>(
                                              jobreader::ReadJob(recorded->second, {true})))
                         .first;
        const std::shared_ptr<const jobreader::JobFile> form = parsed->second;
        const std::string where = " of the overlay macro " + std::to_string(number);
        // The page's set-up is kept across the form: the printer is taken to
        // keep it, and what the page sends after the call relies on it. The
        // copy is cheap (the path clip, a byte a pixel, is shared), and of
        // the tables only the entries the form changes are kept.
        Graphics pageSetup = *this;
        paths.Keep(), brushes.Keep(), pens.Keep(), rectClips.Keep();
        inMacro = true;
        for (const jobreader::Job& job : form->jobs)
            for (const jobreader::Page& formPage : job.pages)
                Run(formPage.items, where);
        inMacro = false;
        paths.Restore(), brushes.Restore(), pens.Restore(), rectClips.Restore();
        static_cast<Graphics&>(*this) = std::move(pageSetup);
        Select();
    }

    std::uint8_t& Pixel(int x, int y) {
        return page.gray[std::size_t(y + oy) * page.width + std::size_t(x + ox)];
    }

    // Looks the current clip's rectangles up once, after each clip command.
    void Select() { active = clip != 3 ? rectClips.Find(clip) : nullptr; }

    // The rows the current clip lets through that lie on the picture:
    // [top, bottom), empty (top == bottom) when it lets none through.
    std::pair<int, int> ClipRows() {
        int first = top, last = bottom;
        if (active) {
            const std::pair<int, int> rows = active->Rows();
            first = std::max(rows.first, top);
            last = std::min(rows.second, bottom);
        }
        return {first, std::max(first, last)};
    }

    // The current clip when it is one rectangle (the common case, checked
    // without a search), else null.
    const Rect* OneRect() const { return active && active->size() == 1 ? &active->front() : nullptr; }

    // The runs of the page's pixels [from, to) of row y that lie on the
    // picture and inside the clip: run(start, end) for each, left to right.
    template <typename F> void ForEachRun(int y, int from, int to, F run) {
        if (y < top || y >= bottom) return;
        from = std::max(from, left);
        to = std::min(to, right);
        if (from >= to) return;
        if (clip == 3) {
            if (!pathClip) return;
            const std::uint8_t* inside = pathClip->data() + std::size_t(y + oy) * page.width;
            for (int x = from; x < to;) {
                while (x < to && !inside[x + ox])
                    ++x;
                const int start = x;
                while (x < to && inside[x + ox])
                    ++x;
                if (start < x) run(start, x);
            }
            return;
        }
        if (!active) {
            run(from, to);
        } else if (const Rect* r = OneRect()) {
            from = std::max(from, r->left);
            to = std::min(to, r->right);
            if (y >= r->top && y < r->bottom && from < to) run(from, to);
        } else {
            for (int x = from; x < to;) {
                while (x < to && !active->Inside(x, y))
                    ++x;
                const int start = x;
                while (x < to && active->Inside(x, y))
                    ++x;
                if (start < x) run(start, x);
            }
        }
    }

    // A brush without a pattern: its colour alone.
    static bool Plain(const Brush& b) { return b.width <= 0 || b.height <= 0 || b.rowBytes <= 0; }

    // The brush painted under the binary raster operation over the page's
    // pixels [from, to) of row y that lie on the picture and inside the
    // clip.
    void PaintSpan(int y, int from, int to, const Brush& b) {
        ForEachRun(y, from, to, [&](int start, int end) {
            std::uint8_t* d = &Pixel(start, y);
            if (rop2 == 13 && Plain(b)) {
                std::memset(d, b.fg, std::size_t(end - start));
                return;
            }
            for (int x = start; x < end; ++x, ++d)
                *d = rop2 == 13 ? BrushAt(b, x, y) : Rop2(rop2, BrushAt(b, x, y), *d);
        });
    }

    void PaintRect(const Rect& r, const Brush& b) {
        for (int y = std::max(r.top, top); y < std::min(r.bottom, bottom); ++y)
            PaintSpan(y, r.left, r.right, b);
    }

    // A pattern is laid from the page's pixel (0, 0).
    static std::uint8_t BrushAt(const Brush& b, int x, int y) {
        if (Plain(b)) return b.fg;
        const long long px = ((x % b.width) + (long long)b.width) % b.width;
        const long long py = ((y % b.height) + (long long)b.height) % b.height;
        const std::uint64_t at = std::uint64_t(py) * std::uint64_t(b.rowBytes) + std::uint64_t(px / 8);
        const bool set = at < b.bits.size() && (std::uint8_t(b.bits[std::size_t(at)]) >> (7 - px % 8)) & 1;
        return set ? b.fg : b.bg;
    }

    void FillRect(const Rect& r, int number) {
        if (number < 0) return;
        PaintRect(r, brushes.Get(number));
    }

    // Pixels whose centres lie inside the path, on the picture, within the
    // clip's rows: f(y, from, to) for each run [from, to) of a row.
    template <typename F> void Cover(const Path& path, bool winding, F f) {
        double pathTop = 1e18, pathBottom = -1e18;
        for (const Subpath& s : path)
            for (const Pt& p : s.points)
                pathTop = std::min(pathTop, p.y), pathBottom = std::max(pathBottom, p.y);
        const auto [clipTop, clipBottom] = ClipRows();
        const int y0 = std::max(clipTop, Far(std::floor(pathTop)));
        const int y1 = std::min(clipBottom, Far(std::ceil(pathBottom)));
        std::vector<std::pair<double, int>> cross;
        for (int y = y0; y < y1; ++y) {
            const double yc = y + 0.5;
            cross.clear();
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
                const int xa = std::max(left, Far(std::ceil(cross[i].first - 0.5)));
                const int xb = std::min(right, Far(std::ceil(cross[i + 1].first - 0.5)));
                if (xa < xb) f(y, xa, xb);
            }
        }
    }

    void Fill(const Path& path, bool winding, int number) {
        if (number < 0) return;
        // The spans of one row never overlap: each pixel is painted once.
        const Brush& b = brushes.Get(number);
        Cover(path, winding, [&](int y, int from, int to) { PaintSpan(y, from, to, b); });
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
        // Each pixel once: marked first, painted after. The marks cover the
        // pixels the pen can reach (two beyond its half width round the
        // path's points) that lie on the picture within the clip's rows,
        // not the whole picture.
        double pathLeft = 1e18, pathTop = 1e18, pathRight = -1e18, pathBottom = -1e18;
        for (const Subpath& s : path)
            for (const Pt& pt : s.points) {
                pathLeft = std::min(pathLeft, pt.x), pathRight = std::max(pathRight, pt.x);
                pathTop = std::min(pathTop, pt.y), pathBottom = std::max(pathBottom, pt.y);
            }
        const double reach = r + 2;
        const int markLeft = std::max(left, Far(std::floor(pathLeft - reach)));
        const int markRight = std::max(markLeft, std::min(right, Far(std::ceil(pathRight + reach))));
        const int markTop = std::max(clipTop, Far(std::floor(pathTop - reach)));
        const int markBottom = std::max(markTop, std::min(clipBottom, Far(std::ceil(pathBottom + reach))));
        const int columns = markRight - markLeft;
        std::vector<std::uint8_t> mark(std::size_t(columns) * std::size_t(markBottom - markTop), 0);
        auto add = [&](int x, int y) {
            if (x < markLeft || x >= markRight || y < markTop || y >= markBottom) return;
            mark[std::size_t(y - markTop) * columns + std::size_t(x - markLeft)] = 1;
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
                        add(Far(std::floor(a0.x + (b0.x - a0.x) * t)),
                            Far(std::floor(a0.y + (b0.y - a0.y) * t)));
                    }
                    continue;
                }
                const Pt a{a0.x + 0.5, a0.y + 0.5}, b{b0.x + 0.5, b0.y + 0.5};
                const int x0 = std::max(left, Far(std::floor(std::min(a.x, b.x) - r)));
                const int x1 = std::min(right - 1, Far(std::ceil(std::max(a.x, b.x) + r)));
                const int y0 = std::max(clipTop, Far(std::floor(std::min(a.y, b.y) - r)));
                const int y1 = std::min(clipBottom - 1, Far(std::ceil(std::max(a.y, b.y) + r)));
                const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const double cx = x + 0.5, cy = y + 0.5;
                        double t = len2 ? ((cx - a.x) * dx + (cy - a.y) * dy) / len2 : 0;
                        t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
                        const double ex = a.x + dx * t - cx, ey = a.y + dy * t - cy;
                        if (ex * ex + ey * ey < r * r) add(x, y);
                    }
            }
        }
        const Brush& b = brushes.Get(p.brush);
        for (int y = markTop; y < markBottom; ++y) {
            const std::uint8_t* row = mark.data() + std::size_t(y - markTop) * columns;
            for (int x = 0; x < columns;) {
                while (x < columns && !row[x])
                    ++x;
                const int start = x;
                while (x < columns && row[x])
                    ++x;
                if (start < x) PaintSpan(y, markLeft + start, markLeft + x, b);
            }
        }
    }

    void ClipToPath(int number) {
        auto clip = std::make_shared<std::vector<std::uint8_t>>(std::size_t(page.width) * page.height, 0);
        if (const Path* path = paths.Find(number))
            Cover(*path, false, [&](int y, int from, int to) {
                std::memset(clip->data() + std::size_t(y + oy) * page.width + std::size_t(from + ox), 1,
                            std::size_t(to - from));
            });
        pathClip = std::move(clip);
    }

    // Draws an image at the current position. Only the rows and columns
    // that fall on the picture are drawn, and of each source row only the
    // bytes they read are held, whatever sizes the head gives (each within
    // 32 bits).
    void Image(const std::string& name, const std::vector<std::string>& o, const std::string& data) {
        auto n = [&](std::size_t k) { return k < o.size() ? (long long)Int(o[k]) : 0LL; };
        const bool eight = o[0] == "8", stretched = name[0] == 'b', packed = name[2] == 't';
        const long long w = n(1), h = n(2);
        const long long dw = stretched ? n(3) : w, dh = stretched ? n(4) : h;
        const long long rowBytes = stretched ? n(5) : n(3);
        if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0 || rowBytes <= 0) return;
        const long long x = Far(current.x), y = Far(current.y);
        const long long x0 = std::max(0LL, left - x), x1 = std::min(dw, right - x);
        const long long y0 = std::max(0LL, top - y), y1 = std::min(dh, bottom - y);
        if (x0 >= x1 || y0 >= y1) return;
        // A pixel of the destination and its source: both factors are below
        // 2^31, their product fits.
        auto source = [](long long d, long long s, long long ds) { return d * s / ds; };
        // The bytes of a row the columns read, each once, and for each
        // column the place of its byte among them and (1-bit) its bit.
        std::vector<std::uint64_t> offsets;
        std::vector<std::size_t> slot(std::size_t(x1 - x0));
        std::vector<std::uint8_t> bit(eight ? 0 : std::size_t(x1 - x0));
        for (long long dx = x0; dx < x1; ++dx) {
            const long long sx = source(dx, w, dw);
            const std::uint64_t byte = std::uint64_t(eight ? sx : sx / 8);
            if (offsets.empty() || offsets.back() != byte) offsets.push_back(byte);
            slot[std::size_t(dx - x0)] = offsets.size() - 1;
            if (!eight) bit[std::size_t(dx - x0)] = std::uint8_t(0x80 >> (sx % 8));
        }
        RowReader rows(data, packed, std::uint64_t(rowBytes), offsets);
        std::vector<std::uint8_t> row(offsets.size(), 0);
        long long rowNumber = -1;
        // The pattern matters only to operations that read it.
        const bool usesPattern = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
        const Brush& pattern = brushes.Get(brush);
        for (long long dy = y0; dy < y1; ++dy) {
            const long long sy = source(dy, h, dh);
            while (rowNumber < sy) {
                if (rows.AtEnd()) { // the rows past the data are blank
                    row.assign(offsets.size(), 0);
                    rowNumber = sy;
                    break;
                }
                rows.Next(rowNumber + 1 == sy ? &row : nullptr);
                ++rowNumber;
            }
            const int py = int(y + dy), first = int(x + x0);
            ForEachRun(py, first, int(x + x1), [&](int from, int to) {
                std::uint8_t* d = &Pixel(from, py);
                for (int px = from; px < to; ++px, ++d) {
                    const std::size_t column = std::size_t(px - first);
                    const std::uint8_t byte = row[slot[column]];
                    std::uint8_t v;
                    if (eight) {
                        v = std::uint8_t(255 - byte);
                    } else {
                        const bool set = byte & bit[column];
                        if (!set && transparent) continue;
                        v = set ? imageFg : imageBg;
                    }
                    if (rop3 == 0xCC)
                        *d = v;
                    else if (rop3 == 0x88)
                        *d = std::uint8_t(*d & v);
                    else
                        *d = Rop3(rop3, usesPattern ? BrushAt(pattern, px, py) : 0, v, *d);
                }
            });
        }
    }
};

void Be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(char((v >> s) & 0xFF));
}

// A PNG file being written chunk by chunk; the first failing write is kept.
// A regular file is written beside its name and put in its place when
// whole: a failure leaves an older file as it was.
class PngFile {
  public:
    explicit PngFile(const std::string& path) : code_(file_.Open(path)) { Put("\x89PNG\r\n\x1a\n", 8); }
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
    // 0 when every byte reached the file and it is in its place, else the
    // system's error number (the older file kept).
    int Close() {
        if (code_ == 0)
            code_ = file_.Commit();
        else
            file_.Abandon();
        return code_;
    }
    bool Failed() const { return code_ != 0; }

  private:
    void Put(const void* bytes, std::size_t size) {
        if (code_ == 0 && size) code_ = file_.Write(bytes, size);
    }
    tooloutput::OutputFile file_;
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
            // A job's macros are its own, and its pages are counted from
            // its first.
            job_ = place.job;
            page_ = 0;
            sheetsBefore_ = 0;
            setup_.clear();
            for (const auto& macro : macros_)
                held_ -= macro.second.size();
            macros_.clear();
            unheld_.clear();
        }
        const bool command = item.kind == jobreader::ItemKind::Command;
        if (place.section != jobreader::Section::Page) {
            if (command && item.name == "ini" && !found_) Keep(item);
            if (IsEnterLanguage(item) && !found_) setup_["language"] = item;
            return !found_;
        }
        if (place.page != page_) {
            if (found_) return false; // the page has ended
            page_ = place.page;
            ++pages_;
            found_ = pages_ == wanted_;
        }
        // The set-up of earlier pages stays in force for a page that does
        // not give its own.
        if (command && !found_ && (item.name == "org" || item.name == "pps" || item.name == "ppd"))
            Keep(item);
        if (item.kind == jobreader::ItemKind::Binary) {
            Block(item);
        } else if (command) {
            recording_ = item.name == "mcr" ? MacroNumber(item) : kNoMacro;
            if (found_ && item.name == "mcx") Call(item);
        }
        const bool ejected = command && item.name == "prn";
        if (ejected && !found_) ++sheetsBefore_;
        if (found_) taken_.items.push_back(std::move(item));
        return !(found_ && ejected);
    }
    void OnProblem(const jobreader::Problem&, bool) override {}
    jobreader::Offset BlockBytesWanted(const jobreader::Place&, std::string_view command) override {
        return found_ || command == "mcr" ? kMaxHeldPageBytes - held_ : 0;
    }

    bool found() const { return found_; }
    long long pages() const { return pages_; }
    long long sheetsBefore() const { return sheetsBefore_; }
    const jobreader::Page& page() const { return taken_; }
    const Macros& macros() const { return macros_; }
    const std::vector<std::string>& leftOut() const { return leftOut_; }
    std::vector<jobreader::Item> setup() const {
        std::vector<jobreader::Item> items;
        for (const auto& kept : setup_)
            items.push_back(kept.second);
        return items;
    }

  private:
    static constexpr long kNoMacro = LONG_MIN;

    // A set-up command before the page: in force when its operands fit;
    // else left out, the one before it staying in force, and kept to be
    // named on the page (until one that fits comes after it).
    void Keep(const jobreader::Item& item) {
        const bool fits = Painter::Check(item).empty();
        setup_[fits ? item.name : item.name + " left out"] = item;
        if (fits) setup_.erase(item.name + " left out");
    }

    // The macro that a command records or calls, read as the page reads
    // it; kNoMacro for a command that is not carried out.
    static long MacroNumber(const jobreader::Item& item) {
        return Painter::Check(item).empty() ? Int(item.operands[0]) : kNoMacro;
    }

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
        const long number = MacroNumber(item);
        if (number == kNoMacro) return; // the page names the command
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
    long long sheetsBefore_ = 0; // the job's ejects before the page
    bool found_ = false;
    jobreader::Page taken_;
    long recording_ = kNoMacro; // the macro whose block comes next
    std::map<long, std::string> macros_;
    std::map<long, jobreader::Offset> unheld_; // macros whose form was too large: its offset
    jobreader::Offset held_ = 0;
    std::vector<std::string> leftOut_;
    // The job's "ini" and language, the last "org", "pps" and "ppd" before
    // the page, and of each name the last left out after it.
    std::map<std::string, jobreader::Item> setup_;
};

} // namespace

namespace {

// The page that read finds (read visits the job's items with the taker it
// is given), drawn on its sheet.
template <typename Read>
bool DrawPageRead(long long number, FilePage& result, std::string& error, const Options& options, Read read) {
    PageTaker taker(number);
    jobreader::StreamSummary summary;
    result = FilePage{};
    if (!read(taker, summary, error)) return false;
    result.found = taker.found();
    result.pages = taker.pages();
    result.jobs = summary.jobs;
    if (!result.found) return true;
    result.leftOut = taker.leftOut();
    Options onSheet = options;
    onSheet.sheet = true;
    onSheet.setup = taker.setup();
    onSheet.sheetsBefore = taker.sheetsBefore();
    result.bitmap = RenderPage(taker.page(), onSheet, taker.macros(), &result.leftOut);
    return true;
}

} // namespace

bool DrawFilePage(const std::string& path, long long number, FilePage& result, std::string& error,
                  const Options& options) {
    return DrawPageRead(number, result, error, options,
                        [&path](PageTaker& taker, jobreader::StreamSummary& summary, std::string& why) {
                            return jobreader::VisitFile(path, {}, taker, summary, why);
                        });
}

bool DrawStreamPage(int fd, const std::string& name, long long number, FilePage& result, std::string& error,
                    const Options& options) {
    return DrawPageRead(number, result, error, options,
                        [fd, &name](PageTaker& taker, jobreader::StreamSummary& summary, std::string& why) {
                            return jobreader::VisitStream(fd, name, {}, taker, summary, why);
                        });
}

long long Bitmap::InkIn(int left, int top, int right, int bottom) const {
    long long ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            ink += gray[std::size_t(y) * width + x] != kWhite;
    return ink;
}

namespace {

// The papers "pps" names, in 0.01 mm, portrait. A name with "_F", "_W" or
// "_WF" after it is its paper's variant, of the same size.
struct Paper {
    const char* name;
    int width, length;
};
constexpr int kInch = 2540;
constexpr Paper kPapers[] = {
    {"A3R", 29700, 42000},
    {"A4", 21000, 29700},
    {"A4R", 21000, 29700},
    {"A5", 14800, 21000},
    {"A5R", 14800, 21000},
    {"A6R", 10500, 14800},
    {"B4R", 25700, 36400},
    {"B5", 18200, 25700},
    {"B5R", 18200, 25700},
    {"B6R", 12800, 18200},
    {"PCR", 10000, 14800},
    {"LT", kInch * 17 / 2, kInch * 11},
    {"LTR", kInch * 17 / 2, kInch * 11},
    {"F4R", kInch * 8, kInch * 13},
    {"LDR", kInch * 11, kInch * 17},
    {"LGR", kInch * 17 / 2, kInch * 14},
    {"HL", kInch * 11 / 2, kInch * 17 / 2},
    {"HLR", kInch * 11 / 2, kInch * 17 / 2},
    {"8KR", 26700, 39000},
    {"16K", 19500, 26700},
    {"16KR", 19500, 26700},
    {"A4TAB", 22200, 29700},
    {"LTTAB", kInch * 9, kInch * 11},
};

// The commands of a page set-up and eject, which draw nothing.
bool IsSetUp(const std::string& name) {
    return name == "org" || name == "pps" || name == "ppt" || name == "ppd" || name == "htn" ||
           name == "prn" || name == "ini" || name == "rem";
}

// The sheet that a "pps" names: width and length in 0.01 mm, turned for
// "L"; false for a paper of no known size.
bool SheetOf(const jobreader::Item& pps, double& width, double& length) {
    const std::vector<std::string>& o = pps.operands;
    if (o.size() == 8) { // a user-defined size: name, width, length, four margins, orientation
        width = Decimal(o[1]) * 100;
        length = Decimal(o[2]) * 100;
    } else if (o.size() == 2) {
        std::string name = o[0];
        for (const char* variant : {"_WF", "_W", "_F"}) {
            const std::size_t size = std::strlen(variant);
            if (name.size() > size && name.compare(name.size() - size, size, variant) == 0) {
                name.resize(name.size() - size);
                break;
            }
        }
        const Paper* paper = nullptr;
        for (const Paper& p : kPapers)
            if (name == p.name) paper = &p;
        if (!paper) return false;
        width = paper->width;
        length = paper->length;
    } else {
        return false;
    }
    if (!(width > 0 && length > 0 && width < 1e7 && length < 1e7)) return false;
    if (o.back() == "L") std::swap(width, length);
    return true;
}

} // namespace

Bitmap RenderPage(const jobreader::Page& page, const Options& options, const Macros& macros,
                  std::vector<std::string>* notDrawn) {
    Bitmap b;
    b.width = options.width;
    b.height = options.height;
    // The sheet: the paper and duplex in force where the page's drawing
    // ends (of a page that draws nothing, its last), else the last ones
    // before it; the origin in force before the page's own.
    const jobreader::Item* ini = nullptr;
    const jobreader::Item* pps = nullptr;
    const jobreader::Item* ppd = nullptr;
    const jobreader::Item* origin = nullptr;
    Placement placement;
    placement.sheet = options.sheetsBefore + 1;
    // Set-up commands whose operands do not fit are left out, and named
    // once the picture is made.
    std::vector<const jobreader::Item*> setupLeftOut;
    for (const jobreader::Item& it : options.setup) {
        if (IsEnterLanguage(it)) placement.language = LanguageOf(it.text);
        if (it.kind != jobreader::ItemKind::Command) continue;
        if (!Painter::Check(it).empty()) {
            setupLeftOut.push_back(&it);
            continue;
        }
        if (it.name == "ini") ini = &it;
        if (it.name == "pps") pps = &it;
        if (it.name == "ppd") ppd = &it;
        if (it.name == "org") origin = &it;
    }
    const jobreader::Item *ppsDrawn = nullptr, *ppdDrawn = nullptr;
    bool drawn = false;
    for (const jobreader::Item& it : page.items) {
        if (it.kind != jobreader::ItemKind::Command || !Painter::Check(it).empty()) continue;
        if (it.name == "pps") {
            pps = &it;
        } else if (it.name == "ppd") {
            ppd = &it;
        } else if (!IsSetUp(it.name)) {
            ppsDrawn = pps;
            ppdDrawn = ppd;
            drawn = true;
        }
    }
    if (drawn) {
        pps = ppsDrawn;
        ppd = ppdDrawn;
    }
    if (pps && !pps->operands.empty()) placement.landscape = pps->operands.back() == "L";
    if (ppd && !ppd->operands.empty() && ppd->operands[0].size() == 1) placement.duplex = ppd->operands[0][0];
    double dpi = 600, width = 0, length = 0;
    long resolution = 0;
    if (ini && !ini->operands.empty() && ParseInt(ini->operands[0], resolution) && resolution > 0)
        dpi = double(std::min(resolution, 9600L));
    const bool sheet = options.sheet && pps && SheetOf(*pps, width, length);
    if (sheet && (!b.width || !b.height)) {
        b.width = Far(std::llround(width * dpi / 2540));
        b.height = Far(std::llround(length * dpi / 2540));
    }
    if (!b.width || !b.height)
        for (const jobreader::Item& it : page.items)
            if (it.name == "cpc" && it.operands.size() == 5 && it.operands[0] == "0" &&
                Painter::Check(it).empty()) {
                b.width = int(Int(it.operands[3]));
                b.height = int(Int(it.operands[4]));
                break;
            }
    const int largest = std::max(1, options.largest);
    b.width = std::clamp(b.width, 1, largest);
    b.height = std::clamp(b.height, 1, largest);
    b.gray.assign(std::size_t(b.width) * b.height, kWhite);
    Painter painter(b, macros, notDrawn);
    painter.dpi = dpi;
    // One the page replaces with its own changes nothing of it.
    for (const jobreader::Item* it : setupLeftOut)
        if (std::none_of(page.items.begin(), page.items.end(), [it](const jobreader::Item& own) {
                return own.kind == jobreader::ItemKind::Command && own.name == it->name &&
                       Painter::Check(own).empty();
            }))
            painter.NotDrawn(*it, " (before the page)", Painter::Check(*it));
    if (options.sheet) {
        painter.placeOrigin = true;
        painter.originScale = sheet ? dpi / 25.4 : 0;
        painter.placement = placement;
        // An origin of an earlier page is named, when it cannot be placed,
        // on that page alone.
        if (origin && sheet) painter.Run({*origin}, " (before the page)");
    }
    painter.Run(page.items);
    return b;
}

// The rows go through the compressor one at a time (each with filter type
// 0, none) and the compressed stream is written as IDAT chunks of at most
// kIdatBytes, so that no more than the bitmap and one chunk are held. The
// compressor looks for runs of a byte only (a page is mostly long runs of
// white): a sheet is compressed in a fraction of the time a search for
// repeated strings takes, at about twice the size.
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string& error) {
    constexpr std::size_t kIdatBytes = 65536;
    PngFile png(path);
    std::string head;
    Be32(head, std::uint32_t(bitmap.width));
    Be32(head, std::uint32_t(bitmap.height));
    head += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    png.Chunk("IHDR", head.data(), head.size());

    z_stream z{};
    bool ok = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_RLE) == Z_OK;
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
