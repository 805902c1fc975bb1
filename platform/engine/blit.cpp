// The engine's own drawing into engine bitmaps: bit-block transfers with a
// raster operation, copies, stretched copies and gradient fills. Pixels are
// handled as 0x00BBGGRR; 1-bit bitmaps are black (0) and white (1).
#include "engine/brushes.h"
#include "engine/clip.h"
#include "engine/surfaces.h"

#include <w32/kernel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace w32::engine {
namespace {

constexpr uint32_t kClipMagic = 0x50494C43; // "CLIP"

// Applies a ternary raster operation bit by bit: bit (P*4 + S*2 + D) of the
// code gives the result for those inputs.
ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
    ULONG r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        ULONG term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        r |= term;
    }
    return r & 0xFFFFFF;
}

// The colour of a palette index of a 1-, 4- or 8-bit source: its entry of the
// translation table, else the grey of the index.
ULONG IndexColor(const SURFOBJ* src, const XLATEOBJ* xlo, ULONG index) {
    if (xlo && (xlo->flXlate & XO_TABLE) && xlo->pulXlate && index < xlo->cEntries)
        return xlo->pulXlate[index] & 0xFFFFFF;
    switch (src->iBitmapFormat) {
    case BMF_1BPP:
        return index ? 0xFFFFFF : 0;
    case BMF_4BPP:
        return index * 0x111111u;
    default:
        return index * 0x010101u;
    }
}

bool Indexed(const SURFOBJ* so) {
    return so->iBitmapFormat == BMF_1BPP || so->iBitmapFormat == BMF_4BPP || so->iBitmapFormat == BMF_8BPP;
}

// The palette index at (x, y) of an indexed source.
ULONG IndexAt(const SURFOBJ* src, LONG x, LONG y) {
    const auto* row = static_cast<const BYTE*>(src->pvScan0) + ptrdiff_t(y) * src->lDelta;
    switch (src->iBitmapFormat) {
    case BMF_1BPP:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

ULONG SourceColor(SURFOBJ* src, XLATEOBJ* xlo, LONG x, LONG y) {
    if (!Indexed(src)) return GetPixelRgb(src, x, y);
    return IndexColor(src, xlo, IndexAt(src, x, y));
}

bool Drawable(SURFOBJ* so) {
    return so && so->pvScan0 && BitsPerPixel(so->iBitmapFormat) != 0;
}

// The target rectangle, ordered and cut to the surface.
RECTL CutToSurface(const RECTL& r, const SURFOBJ* so) {
    RECTL c{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
    c.left = std::max<LONG>(c.left, 0);
    c.top = std::max<LONG>(c.top, 0);
    c.right = std::min<LONG>(c.right, so->sizlBitmap.cx);
    c.bottom = std::min<LONG>(c.bottom, so->sizlBitmap.cy);
    return c;
}

LONG Wrap(LONG v, LONG n) {
    const LONG r = v % n;
    return r < 0 ? r + n : r;
}

// The spans of one row that a clip lets through, cut to [left, right): the
// clip's rectangles are gathered once for the whole transfer.
class ClipSpans {
  public:
    ClipSpans(CLIPOBJ* co, LONG left, LONG right) : left_(left), right_(right) {
        if (!co || co->iDComplexity == DC_TRIVIAL) return;
        const RECTL& b = co->rclBounds;
        bounds_ = b;
        bounded_ = true;
        left_ = std::max(left_, b.left);
        right_ = std::min(right_, b.right);
        Clip* c = co->iDComplexity == DC_RECT ? nullptr : ClipFromObject(co);
        if (c) rects_ = &c->rects;
    }
    // The spans of row y, left to right, without overlaps.
    const std::vector<std::pair<LONG, LONG>>& Row(LONG y) {
        spans_.clear();
        if (left_ >= right_ || (bounded_ && (y < bounds_.top || y >= bounds_.bottom))) return spans_;
        if (!rects_) {
            spans_.emplace_back(left_, right_);
            return spans_;
        }
        for (const RECTL& r : *rects_) {
            if (y < r.top || y >= r.bottom) continue;
            const LONG l = std::max(r.left, left_), h = std::min(r.right, right_);
            if (l < h) spans_.emplace_back(l, h);
        }
        std::sort(spans_.begin(), spans_.end());
        size_t n = 0;
        for (const auto& span : spans_) {
            if (n > 0 && span.first <= spans_[n - 1].second)
                spans_[n - 1].second = std::max(spans_[n - 1].second, span.second);
            else
                spans_[n++] = span;
        }
        spans_.resize(n);
        return spans_;
    }

  private:
    LONG left_, right_;
    RECTL bounds_{};
    bool bounded_ = false;
    const std::vector<RECTL>* rects_ = nullptr;
    std::vector<std::pair<LONG, LONG>> spans_;
};

// The raster operation of one pixel, remembered for the last inputs: runs
// of equal colours are the rule.
class RopCache {
  public:
    explicit RopCache(BYTE rop) : rop_(rop) {}
    ULONG operator()(ULONG p, ULONG s, ULONG d) {
        if (!valid_ || p != p_ || s != s_ || d != d_) {
            p_ = p, s_ = s, d_ = d;
            r_ = Rop3(rop_, p, s, d);
            valid_ = true;
        }
        return r_;
    }

  private:
    BYTE rop_;
    bool valid_ = false;
    ULONG p_ = 0, s_ = 0, d_ = 0, r_ = 0;
};

// The raster operation on all 24 bits of a colour at once: for each pair of
// source and target bits, the result where the brush bit is set and where
// it is clear.
class RopMasks {
  public:
    explicit RopMasks(BYTE rop) {
        for (int sd = 0; sd < 4; ++sd) {
            set_[sd] = ((rop >> (4 + sd)) & 1) ? 0xFFFFFF : 0;
            clear_[sd] = ((rop >> sd) & 1) ? 0xFFFFFF : 0;
        }
    }
    ULONG operator()(ULONG p, ULONG s, ULONG d) const {
        auto pick = [&](int sd) { return (p & set_[sd]) | (~p & clear_[sd]); };
        return (~s & ~d & pick(0)) | (~s & d & pick(1)) | (s & ~d & pick(2)) | (s & d & pick(3));
    }

    // The operation with one brush colour for every pixel: the result bits
    // of each source and target pair are picked once.
    class WithBrush {
      public:
        WithBrush(const RopMasks& masks, ULONG p) {
            for (int sd = 0; sd < 4; ++sd)
                pick_[sd] = (p & masks.set_[sd]) | (~p & masks.clear_[sd]);
        }
        ULONG operator()(ULONG s, ULONG d) const {
            return (~s & ~d & pick_[0]) | (~s & d & pick_[1]) | (s & ~d & pick_[2]) | (s & d & pick_[3]);
        }

      private:
        ULONG pick_[4];
    };

  private:
    ULONG set_[4], clear_[4];
};

// Eight bits of a 1-bit row from bit position at on, the first in the high
// bit; bits past the row's last byte read as 0.
BYTE EightBits(const BYTE* row, LONG rowBytes, LONG at) {
    if (at < 0) return BYTE(EightBits(row, rowBytes, 0) >> -at); // bits before the row read as 0
    const LONG i = at >> 3, shift = at & 7;
    const unsigned high = row[i];
    const unsigned low = shift && i + 1 < rowBytes ? row[i + 1] : 0;
    return BYTE(((high << 8 | low) << shift) >> 8);
}

std::atomic<bool> g_pixelTransfers{false};

// A colour halftoned onto a black-and-white target: the pixel at (x, y),
// counted from the halftone origin, is white when its cell's threshold lies
// below the colour's grey in 64ths, so that every 8 x 8 cell of one colour
// holds as many white pixels as its grey asks.
ULONG Halftoned(ULONG rgb, LONG x, LONG y) {
    const ULONG grey = GreyOf(rgb);
    const int level = int((grey * 64 + 127) / 255);
    return DitherThreshold(x & 7, y & 7) < level ? 0xFFFFFF : 0;
}

// What a transfer works out once for the whole call: the target cut to the
// surface, the source column of every target column (-1: outside the
// source), the colours of an indexed source and the brush.
struct Transfer {
    SURFOBJ* dst = nullptr;
    SURFOBJ* src = nullptr;
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlo = nullptr;
    BYTE rop = 0;
    bool useSrc = false;
    bool useDest = false;
    ULONG pat = 0;
    const BrushTile* tile = nullptr;
    RECTL cut{};
    RECTL dest{}, source{};
    LONG dw = 0, dh = 0, sw = 0, sh = 0;
    std::vector<LONG> columns;
    std::vector<ULONG> palette;
    // Source colours are halftoned onto the 1-bit target, the dither cells
    // counted from the halftone origin.
    bool halftone = false;
    POINTL halftoneOrigin{0, 0};

    // The source colour s of target pixel (x, y) as the operation takes it.
    ULONG Source(ULONG s, LONG x, LONG y) const {
        return halftone ? Halftoned(s, x - halftoneOrigin.x, y - halftoneOrigin.y) : s;
    }

    // The source row of target row y (-1: outside the source).
    LONG SourceRow(LONG y) const {
        const LONG sy = source.top + LONG((int64_t(y - dest.top) * sh) / dh);
        return sy >= 0 && sy < src->sizlBitmap.cy ? sy : -1;
    }
    const BYTE* SourceBits(LONG sy) const {
        return static_cast<const BYTE*>(src->pvScan0) + ptrdiff_t(sy) * src->lDelta;
    }
};

// A 1-bit source onto a 1-bit target without stretching and with a solid or
// no brush: the result of each pixel depends only on its source and target
// bits, so whole bytes are combined at once.
void OneBitRows(const Transfer& t, ClipSpans& spans, const RECTL& cut, LONG dx, LONG dy) {
    // mask[s][d]: all ones where source bit s over target bit d gives white.
    BYTE mask[2][2];
    for (int sBit = 0; sBit < 2; ++sBit)
        for (int dBit = 0; dBit < 2; ++dBit)
            mask[sBit][dBit] =
                WhiteBit(Rop3(t.rop, t.pat, IndexColor(t.src, t.xlo, ULONG(sBit)), dBit ? 0xFFFFFF : 0))
                    ? 0xFF
                    : 0;
    auto combine = [&mask](BYTE s, BYTE d) {
        return BYTE((s & d & mask[1][1]) | (s & ~d & mask[1][0]) | (~s & d & mask[0][1]) |
                    (~s & ~d & mask[0][0]));
    };
    // The result is the source bit itself: whole bytes at the source's own
    // alignment are copied.
    const bool copy = mask[1][1] == 0xFF && mask[1][0] == 0xFF && mask[0][1] == 0 && mask[0][0] == 0;
    const LONG shift = dx & 7; // of every target byte's source bits
    const LONG srcRowBytes = (t.src->sizlBitmap.cx + 7) / 8;
    for (LONG y = cut.top; y < cut.bottom; ++y) {
        const BYTE* in = t.SourceBits(y + dy);
        auto* out = static_cast<BYTE*>(t.dst->pvScan0) + ptrdiff_t(y) * t.dst->lDelta;
        // The target bytes of [left, right) one by one, each masked to the
        // bits the run covers.
        auto bytes = [&](LONG left, LONG right) {
            for (LONG x = left; x < right;) {
                const LONG byte = x >> 3, first = x & 7, last = std::min<LONG>(8, right - (x & ~7));
                const BYTE take = BYTE((0xFF >> first) & ~(0xFF >> last));
                const BYTE d = out[byte];
                out[byte] =
                    BYTE((d & ~take) | (combine(EightBits(in, srcRowBytes, (x & ~7) + dx), d) & take));
                x = (x & ~7) + 8;
            }
        };
        for (const auto& [left, right] : spans.Row(y)) {
            // Whole target bytes [first, last): their source bits lie inside
            // the source row, the byte after the first one included when
            // they straddle two.
            const LONG first = (left + 7) >> 3, last = right >> 3;
            if (first >= last) {
                bytes(left, right);
                continue;
            }
            bytes(left, first * 8);
            bytes(last * 8, right);
            const BYTE* from = in + ((first * 8 + dx) >> 3);
            BYTE* to = out + first;
            const LONG n = last - first;
            if (copy && shift == 0) {
                std::memcpy(to, from, size_t(n));
            } else if (shift == 0) {
                for (LONG i = 0; i < n; ++i)
                    to[i] = combine(from[i], to[i]);
            } else {
                for (LONG i = 0; i < n; ++i)
                    to[i] = combine(BYTE(from[i] << shift | from[i + 1] >> (8 - shift)), to[i]);
            }
        }
    }
}

// Tries the unstretched 1-bit copy-like transfer a byte at a time.
bool OneBitTransfer(const Transfer& t) {
    if (!t.useSrc || t.tile || t.dst->iBitmapFormat != BMF_1BPP || t.src->iBitmapFormat != BMF_1BPP ||
        t.dw != t.sw || t.dh != t.sh || t.dw <= 0 || t.dh <= 0)
        return false;
    // Halftoning changes only a source whose colours are not pure black and
    // white.
    if (t.halftone)
        for (ULONG index : {0u, 1u}) {
            const ULONG c = IndexColor(t.src, t.xlo, index);
            if (c != 0 && c != 0xFFFFFF) return false;
        }
    const LONG dx = t.source.left - t.dest.left, dy = t.source.top - t.dest.top;
    RECTL inside = t.cut; // where the source has pixels
    inside.left = std::max(inside.left, -dx);
    inside.right = std::min(inside.right, t.src->sizlBitmap.cx - dx);
    inside.top = std::max(inside.top, -dy);
    inside.bottom = std::min(inside.bottom, t.src->sizlBitmap.cy - dy);
    if (inside.left >= inside.right || inside.top >= inside.bottom) return true;
    ClipSpans spans(t.clip, inside.left, inside.right);
    OneBitRows(t, spans, inside, dx, dy);
    return true;
}

// Every pixel on its own: the reference the row-wise paths are held to.
void PaintPixels(const Transfer& t) {
    ClipSpans spans(t.clip, t.cut.left, t.cut.right);
    RopCache combine(t.rop);
    ULONG pat = t.pat;
    for (LONG y = t.cut.top; y < t.cut.bottom; ++y) {
        const LONG sy = t.useSrc ? t.SourceRow(y) : 0;
        if (sy < 0) continue;
        const BYTE* in = t.useSrc ? t.SourceBits(sy) : nullptr;
        for (const auto& [left, right] : spans.Row(y)) {
            for (LONG x = left; x < right; ++x) {
                ULONG s = 0;
                if (t.useSrc) {
                    const LONG sx = t.columns[size_t(x - t.cut.left)];
                    if (sx < 0) continue;
                    if (t.src->iBitmapFormat == BMF_1BPP)
                        s = t.palette[(in[sx >> 3] >> (7 - (sx & 7))) & 1];
                    else if (t.src->iBitmapFormat == BMF_4BPP)
                        s = t.palette[(sx & 1) ? in[sx >> 1] & 0x0F : in[sx >> 1] >> 4];
                    else if (t.src->iBitmapFormat == BMF_8BPP)
                        s = t.palette[in[sx]];
                    else
                        s = GetPixelRgb(t.src, sx, sy);
                }
                if (t.tile) pat = t.tile->At(x, y);
                SetPixelRgb(t.dst, x, y, combine(pat, t.Source(s, x, y), GetPixelRgb(t.dst, x, y)));
            }
        }
    }
}

// The source colours of target columns [left, right) from source row sy.
void SourceColors(const Transfer& t, LONG sy, LONG left, LONG right, ULONG* out) {
    const BYTE* in = t.SourceBits(sy);
    const LONG* column = t.columns.data() + (left - t.cut.left);
    const LONG* end = column + (right - left);
    const ULONG* palette = t.palette.data();
    switch (t.src->iBitmapFormat) {
    case BMF_1BPP:
        for (; column < end; ++column)
            *out++ = palette[(in[*column >> 3] >> (7 - (*column & 7))) & 1];
        return;
    case BMF_4BPP:
        for (; column < end; ++column)
            *out++ = palette[(*column & 1) ? in[*column >> 1] & 0x0F : in[*column >> 1] >> 4];
        return;
    case BMF_8BPP:
        for (; column < end; ++column)
            *out++ = palette[in[*column]];
        return;
    case BMF_24BPP:
    case BMF_32BPP: {
        const int step = t.src->iBitmapFormat == BMF_24BPP ? 3 : 4;
        for (; column < end; ++column) {
            const BYTE* p = in + ptrdiff_t(*column) * step;
            *out++ = p[2] | ULONG(p[1]) << 8 | ULONG(p[0]) << 16;
        }
        return;
    }
    default:
        for (; column < end; ++column)
            *out++ = GetPixelRgb(t.src, *column, sy);
        return;
    }
}

// The target bytes of an indexed source's colours: of each index, and for a
// 1-bit source on a 24-bit target of each source byte's eight pixels.
struct IndexBytes {
    std::vector<std::array<BYTE, 4>> one;
    std::vector<std::array<BYTE, 24>> eight;
};

// An indexed source copied onto a 24- or 32-bit target: the bytes of each
// pixel come straight from the colour of its index.
void CopyIndexed(const Transfer& t, const IndexBytes& bytes, LONG y, LONG sy, LONG left, LONG right) {
    const BYTE* in = t.SourceBits(sy);
    const LONG* column = t.columns.data() + (left - t.cut.left);
    const int step = t.dst->iBitmapFormat == BMF_24BPP ? 3 : 4;
    BYTE* out = static_cast<BYTE*>(t.dst->pvScan0) + ptrdiff_t(y) * t.dst->lDelta + ptrdiff_t(left) * step;
    BYTE* const end = out + ptrdiff_t(right - left) * step;
    // Writes a pixel at `at` and steps past it; the loops hand `out` in, so
    // that they are seen to move it (clang checks that loops move what their
    // conditions test).
    auto put = [&bytes, step](BYTE*& at, ULONG index) {
        const std::array<BYTE, 4>& b = bytes.one[index];
        at[0] = b[0], at[1] = b[1], at[2] = b[2];
        at += step;
    };
    auto bit = [in](LONG sx) { return ULONG(in[sx >> 3] >> (7 - (sx & 7))) & 1; };
    switch (t.src->iBitmapFormat) {
    case BMF_1BPP:
        // Unstretched (the columns run on one by one): a whole source byte
        // gives eight pixels at once.
        if (!bytes.eight.empty() && column[right - left - 1] - column[0] == right - left - 1) {
            LONG sx = column[0];
            for (; out < end && (sx & 7); ++sx)
                put(out, bit(sx));
            for (; end - out >= 24; sx += 8, out += 24)
                std::memcpy(out, bytes.eight[in[sx >> 3]].data(), 24);
            for (; out < end; ++sx)
                put(out, bit(sx));
            return;
        }
        for (; out < end; ++column)
            put(out, bit(*column));
        return;
    case BMF_4BPP:
        for (; out < end; ++column)
            put(out, (*column & 1) ? in[*column >> 1] & 0x0F : in[*column >> 1] >> 4);
        return;
    default:
        for (; out < end; ++column)
            put(out, in[*column]);
        return;
    }
}

// A row at a time: the source, brush and target colours of each clip span
// are gathered into rows, combined and written back together.
void PaintRows(const Transfer& t) {
    // The target columns with a source column: nearest-pixel columns run
    // monotonically, so these are one run.
    LONG left = t.cut.left, right = t.cut.right;
    if (t.useSrc) {
        while (left < right && t.columns[size_t(left - t.cut.left)] < 0)
            ++left;
        while (right > left && t.columns[size_t(right - 1 - t.cut.left)] < 0)
            --right;
    }
    ClipSpans spans(t.clip, left, right);
    const RopMasks combine(t.rop);
    const RopMasks::WithBrush solid(combine, t.pat);
    const size_t width = size_t(t.cut.right - t.cut.left);
    std::vector<ULONG> s(t.useSrc ? width : 0), p(t.tile ? width : 0), d(t.useDest ? width : 0), r(width);
    std::vector<ULONG> tileRow;
    // Without source, brush pattern or target every pixel gets one colour.
    const bool constant = !t.useSrc && !t.tile && !t.useDest;
    const ULONG only = Rop3(t.rop, t.pat, 0, 0);
    // A copy of an indexed source onto a 24- or 32-bit target goes by the
    // bytes of each index's colour.
    IndexBytes indexBytes;
    if (t.rop == 0xCC && Indexed(t.src) &&
        (t.dst->iBitmapFormat == BMF_24BPP || t.dst->iBitmapFormat == BMF_32BPP)) {
        for (ULONG c : t.palette)
            indexBytes.one.push_back({BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
        if (t.src->iBitmapFormat == BMF_1BPP && t.dst->iBitmapFormat == BMF_24BPP) {
            indexBytes.eight.resize(256);
            for (size_t v = 0; v < 256; ++v)
                for (int k = 0; k < 8; ++k)
                    std::memcpy(indexBytes.eight[v].data() + k * 3, indexBytes.one[(v >> (7 - k)) & 1].data(),
                                3);
        }
    }
    for (LONG y = t.cut.top; y < t.cut.bottom; ++y) {
        const LONG sy = t.useSrc ? t.SourceRow(y) : 0;
        if (sy < 0) continue;
        const auto& row = spans.Row(y);
        if (row.empty()) continue;
        if (t.tile) t.tile->Row(y, tileRow);
        for (const auto& [l, h] : row) {
            if (constant) {
                FillRowRgb(t.dst, y, l, h, only);
                continue;
            }
            if (!indexBytes.one.empty()) {
                CopyIndexed(t, indexBytes, y, sy, l, h);
                continue;
            }
            const LONG n = h - l;
            if (t.useSrc) SourceColors(t, sy, l, h, s.data());
            if (t.useSrc && t.halftone)
                for (LONG i = 0; i < n; ++i)
                    s[size_t(i)] = t.Source(s[size_t(i)], l + i, y);
            if (t.tile) {
                const LONG period = LONG(tileRow.size());
                for (LONG i = 0, at = t.tile->Column(l); i < n; ++i) {
                    p[size_t(i)] = tileRow[size_t(at)];
                    if (++at == period) at = 0;
                }
            }
            if (t.useDest) ReadRowRgb(t.dst, y, l, h, d.data());
            const ULONG* result = r.data();
            if (t.rop == 0xCC) {
                result = s.data();
            } else if (t.rop == 0xF0 && t.tile) {
                result = p.data();
            } else if (t.tile) {
                for (LONG i = 0; i < n; ++i)
                    r[size_t(i)] =
                        combine(p[size_t(i)], t.useSrc ? s[size_t(i)] : 0, t.useDest ? d[size_t(i)] : 0);
            } else {
                for (LONG i = 0; i < n; ++i)
                    r[size_t(i)] = solid(t.useSrc ? s[size_t(i)] : 0, t.useDest ? d[size_t(i)] : 0);
            }
            WriteRowRgb(t.dst, y, l, h, result);
        }
    }
}

// Stretches the source rectangle onto the target rectangle (nearest pixel),
// combining source, brush and target with the raster operation's low byte.
// A hatched or pattern brush is tiled from the brush origin (the target's
// (0, 0) when none is given). In the stretch mode HALFTONE a 1-bit target
// gets the source's colours as dot density, the dither cells counted from
// the halftone origin (the target's (0, 0) when none is given); other
// targets hold the colours themselves. The source column of each target
// column and the clip's spans of each row are worked out once.
BOOL StretchRop(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* prclDest, RECTL* prclSrc,
                BRUSHOBJ* brush, BYTE rop, const POINTL* brushOrigin = nullptr, ULONG mode = COLORONCOLOR,
                const POINTL* halftoneOrigin = nullptr) {
    if (!Drawable(dst) || !prclDest) return FALSE;
    Transfer t;
    t.useSrc = ((rop >> 2) & 0x33) != (rop & 0x33);
    if (t.useSrc && (!Drawable(src) || !prclSrc)) return FALSE;
    t.useDest = ((rop >> 1) & 0x55) != (rop & 0x55);
    t.dst = dst, t.src = src, t.clip = clip, t.xlo = xlo, t.rop = rop;
    t.pat = brush && brush->iSolidColor != 0xFFFFFFFF ? brush->iSolidColor & 0xFFFFFF : 0;
    const bool usePattern = ((rop >> 4) & 0x0F) != (rop & 0x0F);
    BrushTile tile(usePattern ? brush : nullptr, brushOrigin);
    if (tile.Present()) t.tile = &tile;
    t.dest = *prclDest;
    t.dw = prclDest->right - prclDest->left, t.dh = prclDest->bottom - prclDest->top;
    if (t.dw == 0 || t.dh == 0) return TRUE;
    if (t.useSrc) {
        t.source = *prclSrc;
        t.sw = prclSrc->right - prclSrc->left, t.sh = prclSrc->bottom - prclSrc->top;
    }
    t.cut = CutToSurface(*prclDest, dst);
    if (t.cut.left >= t.cut.right || t.cut.top >= t.cut.bottom) return TRUE;
    t.halftone = t.useSrc && mode == HALFTONE && dst->iBitmapFormat == BMF_1BPP;
    if (halftoneOrigin) t.halftoneOrigin = *halftoneOrigin;

    if (!g_pixelTransfers && OneBitTransfer(t)) return TRUE;
    if (t.useSrc) {
        t.columns.resize(size_t(t.cut.right - t.cut.left));
        for (LONG x = t.cut.left; x < t.cut.right; ++x) {
            const LONG sx = t.source.left + LONG((int64_t(x - t.dest.left) * t.sw) / t.dw);
            t.columns[size_t(x - t.cut.left)] = sx >= 0 && sx < src->sizlBitmap.cx ? sx : -1;
        }
        if (Indexed(src)) {
            t.palette.resize(src->iBitmapFormat == BMF_1BPP ? 2 : src->iBitmapFormat == BMF_4BPP ? 16 : 256);
            for (size_t i = 0; i < t.palette.size(); ++i)
                t.palette[i] = IndexColor(src, xlo, ULONG(i));
        }
    }
    if (g_pixelTransfers)
        PaintPixels(t);
    else
        PaintRows(t);
    return TRUE;
}

} // namespace

BrushTile::BrushTile(BRUSHOBJ* brush, const POINTL* origin) {
    if (!brush) return;
    brush_ = BrushFromObject(brush);
    // A solid brush is tiled only where the engine paints its colour as the
    // device dithers it (a text brush).
    if (!brush_ || (brush->iSolidColor != 0xFFFFFFFF && !brush_->painted)) return;
    if (!brush_->pattern && !brush_->painted) return;
    so_ = EngLockSurface(brush_->painted ? brush_->painted : brush_->pattern);
    if (so_ && (!Drawable(so_) || so_->sizlBitmap.cx <= 0 || so_->sizlBitmap.cy <= 0)) {
        EngUnlockSurface(so_);
        so_ = nullptr;
    }
    if (origin) origin_ = *origin;
}

BrushTile::~BrushTile() {
    if (so_) EngUnlockSurface(so_);
}

ULONG BrushTile::At(LONG x, LONG y) const {
    const LONG px = Wrap(x - origin_.x, so_->sizlBitmap.cx);
    const LONG py = Wrap(y - origin_.y, so_->sizlBitmap.cy);
    return SourceColor(so_, &brush_->xlate.xo, px, py);
}

void BrushTile::Row(LONG y, std::vector<ULONG>& out) const {
    const LONG py = Wrap(y - origin_.y, so_->sizlBitmap.cy);
    out.resize(size_t(so_->sizlBitmap.cx));
    for (LONG px = 0; px < so_->sizlBitmap.cx; ++px)
        out[size_t(px)] = SourceColor(so_, &brush_->xlate.xo, px, py);
}

LONG BrushTile::Column(LONG x) const {
    return Wrap(x - origin_.x, so_->sizlBitmap.cx);
}

void SetPixelTransfers(bool on) {
    g_pixelTransfers = on;
}

void InitClip(Clip& clip, const std::vector<RECTL>& rects) {
    clip.magic = kClipMagic;
    clip.rects = rects;
    clip.next = 0;
    clip.co.iDComplexity = rects.empty() ? DC_TRIVIAL : rects.size() == 1 ? DC_RECT : DC_COMPLEX;
    clip.co.iFComplexity = rects.size() == 1 ? FC_RECT : FC_COMPLEX;
    clip.co.iMode = TC_RECTANGLES;
    if (!rects.empty()) {
        RECTL b = rects[0];
        for (const RECTL& r : rects) {
            b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
            b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
        }
        clip.co.rclBounds = b;
    }
}

Clip* ClipFromObject(CLIPOBJ* co) {
    auto* c = reinterpret_cast<Clip*>(co);
    return c && c->magic == kClipMagic ? c : nullptr;
}

bool ClipContains(CLIPOBJ* co, LONG x, LONG y) {
    if (!co || co->iDComplexity == DC_TRIVIAL) return true;
    const RECTL& b = co->rclBounds;
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return false;
    if (co->iDComplexity == DC_RECT) return true;
    Clip* c = ClipFromObject(co);
    if (!c) return true;
    for (const RECTL& r : c->rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

} // namespace w32::engine

using namespace w32::engine;

W32API BOOL WINAPI EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             RECTL* prclTrg, POINTL* pptlSrc, POINTL*, BRUSHOBJ* pbo, POINTL* pptlBrush,
                             ROP4 rop4) {
    if (!prclTrg) return FALSE;
    RECTL src{};
    if (pptlSrc) {
        src = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (prclTrg->right - prclTrg->left),
               pptlSrc->y + (prclTrg->bottom - prclTrg->top)};
    }
    return StretchRop(psoTrg, psoSrc, pco, pxlo, prclTrg, pptlSrc ? &src : nullptr, pbo, BYTE(rop4 & 0xFF),
                      pptlBrush);
}

W32API BOOL WINAPI EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               RECTL* prclDest, POINTL* pptlSrc) {
    if (!pptlSrc) return FALSE;
    return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                     0xCCCC);
}

W32API BOOL WINAPI EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL*, ULONG iMode) {
    return StretchRop(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, nullptr, 0xCC, nullptr, iMode,
                      pptlHTOrg);
}

W32API BOOL WINAPI EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                    COLORADJUSTMENT*, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                    POINTL*, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
    return StretchRop(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pbo, BYTE(rop4 & 0xFF), nullptr, iMode,
                      pptlHTOrg);
}

W32API BOOL WINAPI EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex,
                                   ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL*,
                                   ULONG ulMode) {
    if (!Drawable(psoDest) || !pVertex || !pMesh || !prclExtents) return FALSE;
    auto color = [](const TRIVERTEX& v) {
        return ULONG(v.Red >> 8) | ULONG(v.Green >> 8) << 8 | ULONG(v.Blue >> 8) << 16;
    };
    auto mix = [](ULONG a, ULONG b, LONG num, LONG den) {
        ULONG out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            LONG ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF;
            out |= ULONG(ca + (cb - ca) * num / (den ? den : 1)) << sh;
        }
        return out;
    };
    for (ULONG m = 0; m < nMesh; ++m) {
        if (ulMode == GRADIENT_FILL_RECT_H || ulMode == GRADIENT_FILL_RECT_V) {
            const auto& gr = static_cast<GRADIENT_RECT*>(pMesh)[m];
            if (gr.UpperLeft >= nVertex || gr.LowerRight >= nVertex) return FALSE;
            const TRIVERTEX &a = pVertex[gr.UpperLeft], &b = pVertex[gr.LowerRight];
            RECTL r = CutToSurface({a.x, a.y, b.x, b.y}, psoDest);
            if (r.left >= r.right || r.top >= r.bottom) continue;
            // The colour of each column (horizontal) or row (vertical),
            // worked out once.
            const bool across = ulMode == GRADIENT_FILL_RECT_H;
            std::vector<ULONG> colors(size_t(across ? r.right - r.left : r.bottom - r.top));
            for (size_t i = 0; i < colors.size(); ++i)
                colors[i] = across ? mix(color(a), color(b), r.left + LONG(i) - a.x, b.x - a.x)
                                   : mix(color(a), color(b), r.top + LONG(i) - a.y, b.y - a.y);
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    if (ClipContains(pco, x, y))
                        SetPixelRgb(psoDest, x, y, colors[size_t(across ? x - r.left : y - r.top)]);
        } else if (ulMode == GRADIENT_FILL_TRIANGLE) {
            // Triangles are filled with the mean of their corner colours.
            const auto& gt = static_cast<GRADIENT_TRIANGLE*>(pMesh)[m];
            if (gt.Vertex1 >= nVertex || gt.Vertex2 >= nVertex || gt.Vertex3 >= nVertex) return FALSE;
            const TRIVERTEX *v1 = &pVertex[gt.Vertex1], *v2 = &pVertex[gt.Vertex2],
                            *v3 = &pVertex[gt.Vertex3];
            ULONG c = mix(mix(color(*v1), color(*v2), 1, 2), color(*v3), 1, 3);
            RECTL r = CutToSurface({std::min({v1->x, v2->x, v3->x}), std::min({v1->y, v2->y, v3->y}),
                                    std::max({v1->x, v2->x, v3->x}), std::max({v1->y, v2->y, v3->y})},
                                   psoDest);
            auto side = [](const TRIVERTEX* p, const TRIVERTEX* q, LONG x, LONG y) {
                return int64_t(q->x - p->x) * (y - p->y) - int64_t(q->y - p->y) * (x - p->x);
            };
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) {
                    int64_t s1 = side(v1, v2, x, y), s2 = side(v2, v3, x, y), s3 = side(v3, v1, x, y);
                    bool inside = (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
                    if (inside && ClipContains(pco, x, y)) SetPixelRgb(psoDest, x, y, c);
                }
        } else {
            return FALSE;
        }
    }
    return TRUE;
}

W32API ULONG WINAPI CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL, ULONG, ULONG, ULONG) {
    Clip* c = ClipFromObject(pco);
    if (!c) return pco && pco->iDComplexity == DC_RECT ? 1 : 0xFFFFFFFF;
    c->next = 0;
    return ULONG(c->rects.size());
}

W32API BOOL WINAPI CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    auto* out = reinterpret_cast<ENUMRECTS*>(pul);
    if (!out || cj < sizeof(ENUMRECTS)) return FALSE;
    ULONG room = ULONG((cj - sizeof(ULONG)) / sizeof(RECTL));
    Clip* c = ClipFromObject(pco);
    if (!c) {
        out->c = pco && pco->iDComplexity == DC_RECT ? 1 : 0;
        if (out->c) out->arcl[0] = pco->rclBounds;
        return FALSE;
    }
    ULONG n = 0;
    while (n < room && c->next < c->rects.size())
        out->arcl[n++] = c->rects[c->next++];
    out->c = n;
    return c->next < c->rects.size();
}

W32API ULONG WINAPI XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (const Xlate* x = XlateFromObject(pxlo)) return TranslateColor(*x, iColor);
    if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate)
        return iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
    return iColor;
}

// The engine's own translations answer for their source palette
// (XO_SRCPALETTE) and for the RGB device (XO_DESTPALETTE: none); a
// translation record made by hand answers with its table.
W32API ULONG WINAPI XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    if (const Xlate* x = XlateFromObject(pxlo)) {
        if (iPal != XO_SRCPALETTE) return 0;
        const std::vector<ULONG>& source = x->sourcePalette;
        if (!pPal) return ULONG(source.size());
        ULONG n = std::min(cPal, ULONG(source.size()));
        for (ULONG i = 0; i < n; ++i)
            pPal[i] = source[i];
        return n;
    }
    if (!pxlo || !(pxlo->flXlate & XO_TABLE) || !pxlo->pulXlate) return 0;
    if (!pPal) return pxlo->cEntries;
    ULONG n = std::min(cPal, pxlo->cEntries);
    for (ULONG i = 0; i < n; ++i)
        pPal[i] = pxlo->pulXlate[i];
    return n;
}
