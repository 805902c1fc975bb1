#include "tools/jobreader/jobreader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <cstring>

namespace jobreader {

namespace {

constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kBlockOpen = " <!";
constexpr std::string_view kBlockClose = "!>;\n";
constexpr std::size_t kMaxProblems = 1000;

// PJL lines that the driver writes in several pieces; their length is bounded
// by their values, not by one formatted write.
constexpr std::string_view kPiecewisePjl[] = {
    "@PJL SET CHAPTER = ",
    "@PJL SET INTERSHEET = ",
};

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Signed decimal without leading zeros ("0", "-12"; not "-0" or "012").
bool IsInteger(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty() || s.size() > 10) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    if (s[0] == '0') return s.size() == 1 && !negative;
    return true;
}

bool ParseInteger(std::string_view s, long long& value) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "#" and 2 to 8 upper-case hexadecimal digits, no leading zero beyond two.
bool IsHex(std::string_view s) {
    if (s.size() < 3 || s.size() > 9 || s[0] != '#') return false;
    for (char c : s.substr(1))
        if (!IsDigit(c) && !(c >= 'A' && c <= 'F')) return false;
    return s.size() == 3 || s[1] != '0';
}

// "%", optional "-", digits, optional "." and one to three digits.
bool IsDecimal(std::string_view s) {
    if (s.size() < 2 || s[0] != '%') return false;
    s.remove_prefix(1);
    if (s[0] == '-') s.remove_prefix(1);
    std::size_t i = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    if (i == 0) return false;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    std::size_t decimals = s.size() - i - 1;
    if (decimals < 1 || decimals > 3) return false;
    for (char c : s.substr(i + 1))
        if (!IsDigit(c)) return false;
    return true;
}

// Calls found(piece) for each piece of s between separators, in order,
// until it returns true; true when it did.
template <typename Found> bool FindPiece(std::string_view s, char separator, Found found) {
    for (std::size_t start = 0;;) {
        const std::size_t at = s.find(separator, start);
        if (found(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)))
            return true;
        if (at == std::string_view::npos) return false;
        start = at + 1;
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The next token of one alternative of a shape from i on, i moved past it;
// "c(i i)" is one token. False at the end of the alternative.
bool NextShapeToken(std::string_view alt, std::size_t& i, std::string_view& token) {
    while (i < alt.size() && alt[i] == ' ')
        ++i;
    if (i >= alt.size()) return false;
    std::size_t end =
        alt[i] == 'c' && i + 1 < alt.size() && alt[i + 1] == '(' ? alt.find(')', i) + 1 : alt.find(' ', i);
    if (end == std::string_view::npos || end == 0) end = alt.size();
    token = alt.substr(i, end - i);
    i = end;
    return true;
}

bool MatchOperand(std::string_view token, std::string_view op) {
    if (token == "i") return IsInteger(op);
    if (token == "x") return IsHex(op);
    if (token == "d") return IsDecimal(op);
    if (token == "n") return !op.empty();
    return FindPiece(token, '/', [op](std::string_view word) { return op == word; });
}

bool MatchAlternative(std::string_view alt, const std::vector<std::string>& ops) {
    std::size_t at = 0;
    std::string_view token;
    for (std::size_t i = 0; NextShapeToken(alt, i, token);) {
        if (token == "*") return true;
        if (token.size() > 2 && token[0] == 'c' && token[1] == '(') {
            long long count = 0;
            if (at >= ops.size() || !IsInteger(ops[at]) || !ParseInteger(ops[at], count) || count < 0)
                return false;
            ++at;
            const std::string_view inner = token.substr(2, token.size() - 3);
            std::string_view innerToken;
            std::size_t innerTokens = 0;
            for (std::size_t j = 0; NextShapeToken(inner, j, innerToken);)
                ++innerTokens;
            if (static_cast<unsigned long long>(count) * innerTokens > ops.size() - at) return false;
            for (long long k = 0; k < count; ++k)
                for (std::size_t j = 0; NextShapeToken(inner, j, innerToken);)
                    if (!MatchOperand(innerToken, ops[at++])) return false;
            continue;
        }
        if (at >= ops.size() || !MatchOperand(token, ops[at])) return false;
        ++at;
    }
    return at == ops.size();
}

bool MatchShape(const CommandShape& shape, const std::vector<std::string>& ops) {
    return FindPiece(shape.shape, '|',
                     [&ops](std::string_view alt) { return MatchAlternative(Trim(alt), ops); });
}

bool HasRepeat(const CommandShape& shape) {
    return std::string_view(shape.shape).find("c(") != std::string_view::npos;
}

long long Operand(const Item& item, int oneBased) {
    long long v = 0;
    ParseInteger(item.operands[static_cast<std::size_t>(oneBased - 1)], v);
    return v;
}

// a x b, held at the largest long long when it does not fit (operands have up
// to ten digits, so their product may not).
long long SaturatedProduct(long long a, long long b) {
    long long product = 0;
    if (!__builtin_mul_overflow(a, b, &product)) return product;
    return (a < 0) != (b < 0) ? LLONG_MIN : LLONG_MAX;
}

// Agreement of the numbers of an image or pattern head with each other: the
// bytes per row follow from the width, a raw block holds every row.
std::string CheckImageHead(const Item& item) {
    const std::string& n = item.name;
    if (n == "bru") {
        long long w = Operand(item, 4), bpr = Operand(item, 6);
        if (w < 0 || Operand(item, 5) < 0) return "negative pattern size";
        if (bpr != (w + 7) / 8 && !(w == 32 && bpr == 4)) return "bytes per row do not fit the pattern width";
        return "";
    }
    if (n != "imt" && n != "imm" && n != "bmt" && n != "bmm") return "";
    bool stretched = n[0] == 'b';
    long long bits = Operand(item, 1), w = Operand(item, 2), h = Operand(item, 3);
    long long bpr = Operand(item, stretched ? 6 : 4), count = Operand(item, stretched ? 7 : 5);
    if (w <= 0 || h <= 0) return "image without pixels";
    if (stretched && (Operand(item, 4) <= 0 || Operand(item, 5) <= 0)) return "image without destination";
    if (bpr != (bits == 1 ? (w + 7) / 8 : w)) return "bytes per row do not fit the image width";
    bool raw = n[2] == 'm';
    const long long rows = SaturatedProduct(h, bpr);
    if (raw && count != rows) return "raw image block is not height x bytes per row";
    if (!raw && count >= rows) return "packed image block is not smaller than the raw rows";
    return "";
}

constexpr std::uint32_t kDigestStart = 2166136261u;

// FNV-1a of more bytes, from the digest of those before them.
std::uint32_t DigestMore(std::uint32_t h, std::string_view bytes) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

constexpr Offset kNone = ~Offset{0};

// The bytes of the stream: all of them in memory, or a window on a seekable
// file that holds one stretch of it, filled as the reader asks for bytes and
// moved (by seeking) where it asks for bytes far from it. A view that Get
// returns stays valid until the next call. Positions are offsets from the
// start of the stream.
class Window {
  public:
    explicit Window(std::string_view bytes) : buf_(bytes), size_(bytes.size()) {}
    Window(std::FILE* file, Offset size) : file_(file), size_(size) {}

    Offset Size() const { return size_; }
    bool Failed() const { return failed_; }
    // The bytes are in memory, read or not.
    bool Held() const { return !file_; }

    char At(Offset pos) {
        const std::string_view byte = Get(pos, 1);
        return byte.empty() ? '\0' : byte[0];
    }
    // Up to n bytes from pos (fewer at the end of the stream).
    std::string_view Get(Offset pos, std::size_t n) {
        if (pos >= size_) return {};
        n = static_cast<std::size_t>(std::min<Offset>(n, size_ - pos));
        Load(pos, n);
        if (pos >= base_ + buf_.size()) return {};
        return buf_.substr(static_cast<std::size_t>(pos - base_), n);
    }
    // The first c at or after from and before limit, or kNone; holds the
    // bytes from from to limit.
    Offset Find(char c, Offset from, Offset limit) { return Find(std::string_view(&c, 1), from, limit); }
    Offset Find(std::string_view text, Offset from, Offset limit) {
        limit = std::min(limit, size_);
        // The window grows a piece at a time, and only the new piece is searched.
        for (Offset searched = from;;) {
            const Offset upTo = std::min(limit, searched + kChunk);
            if (upTo < from + text.size()) return kNone;
            const std::string_view bytes = Get(from, static_cast<std::size_t>(upTo - from));
            const std::size_t found = bytes.find(text, static_cast<std::size_t>(searched - from));
            if (found != std::string_view::npos) return from + found;
            if (upTo == limit || bytes.size() < upTo - from) return kNone;
            searched = upTo - text.size() + 1;
        }
    }
    // The first text at or after from, or kNone; the bytes passed over are
    // not held.
    Offset FindFar(std::string_view text, Offset from) {
        for (Offset at = from; at < size_ && size_ - at >= text.size();) {
            const std::string_view piece = Get(at, kChunk);
            if (piece.size() < text.size()) return kNone;
            const std::size_t found = piece.find(text);
            if (found != std::string_view::npos) return at + found;
            at += piece.size() - text.size() + 1;
        }
        return kNone;
    }
    // Hands the bytes from from to to over to take piece by piece, holding
    // one piece at a time.
    template <typename Take> void Pieces(Offset from, Offset to, Take take) {
        for (Offset at = from; at < to;) {
            const std::string_view piece =
                Get(at, static_cast<std::size_t>(std::min<Offset>(kChunk, to - at)));
            if (piece.empty()) return;
            take(piece);
            at += piece.size();
        }
    }
    // The bytes before pos are not asked for again.
    void Forget(Offset pos) {
        if (!file_ || pos < base_ || pos - base_ < kChunk) return;
        const std::size_t drop = static_cast<std::size_t>(std::min<Offset>(pos - base_, held_.size()));
        held_.erase(0, drop);
        base_ += drop;
        buf_ = held_;
    }

  private:
    static constexpr std::size_t kChunk = 1 << 16;

    // Makes the window hold pos to pos + n (fewer at the end of the file).
    void Load(Offset pos, std::size_t n) {
        if (!file_) return;
        const Offset end = base_ + held_.size();
        if (pos < base_ || pos > end + kChunk) {
            // Far from what is held: start a new stretch at pos.
            held_.clear();
            buf_ = held_;
            base_ = pos;
            if (::fseeko(file_, static_cast<off_t>(pos), SEEK_SET) != 0) {
                failed_ = true;
                size_ = pos;
                return;
            }
        } else {
            Forget(pos);
        }
        Fill(pos + n);
    }

    void Fill(Offset upTo) {
        while (base_ + held_.size() < upTo && !failed_) {
            const std::size_t want =
                static_cast<std::size_t>(std::max<Offset>(kChunk, upTo - base_ - held_.size()));
            const std::size_t old = held_.size();
            held_.resize(old + want);
            const std::size_t got = std::fread(held_.data() + old, 1, want, file_);
            held_.resize(old + got);
            if (got < want) {
                // The file ended early (it shrank) or could not be read:
                // the stream ends here.
                failed_ = std::ferror(file_) != 0;
                size_ = std::min(size_, base_ + held_.size());
                break;
            }
        }
        buf_ = held_;
    }

    std::FILE* file_ = nullptr;
    std::string held_;
    std::string_view buf_;
    Offset base_ = 0;
    Offset size_ = 0;
    bool failed_ = false;
};

class Reader {
  public:
    Reader(Window& window, const ReadOptions& options, ItemVisitor& visitor)
        : s_(window), options_(options), visitor_(visitor) {}

    StreamSummary Run() {
        StreamSummary summary;
        if (options_.form) {
            NewJob();
            phase_ = Phase::Language;
        }
        while (p_ < s_.Size() && !stopped_ && !closedEarly_) {
            Step();
            s_.Forget(p_);
        }
        if (!stopped_ && !closedEarly_) CheckEnd();
        summary.size = s_.Size();
        summary.bytesRead = stopped_ ? p_ : s_.Size();
        summary.stopped = stopped_;
        summary.jobs = jobs_;
        summary.pages = pagesSeen_;
        summary.problems = problems_;
        summary.unfinished = unfinished_;
        return summary;
    }

  private:
    enum class Phase { Start, Pjl, Language, Closed };

    void Problem(Offset offset, std::string message) {
        if (problems_++ < kMaxProblems) visitor_.OnProblem({offset, std::move(message)}, false);
    }
    void Unfinished(Offset offset, std::string message) {
        ++unfinished_;
        visitor_.OnProblem({offset, std::move(message)}, true);
    }

    // What a printer would miss at the end of the stream.
    void CheckEnd() {
        const Offset end = s_.Size();
        if (end == 0) {
            Unfinished(0, "empty file: no job in it");
            return;
        }
        if (options_.form || jobs_ == 0) return;
        if (pageOpen_)
            Unfinished(end, "page " + std::to_string(pages_) + " of job " + std::to_string(jobs_) +
                                " (from offset " + std::to_string(pageStart_) + ") is not ended by \"prn\"");
        if (phase_ == Phase::Pjl)
            Unfinished(end, "job " + std::to_string(jobs_) +
                                " ends in its PJL header, before @PJL ENTER LANGUAGE");
        if (phase_ == Phase::Language)
            Unfinished(end,
                       "job " + std::to_string(jobs_) +
                           " is not closed by the universal exit language (the page language never ends)");
    }

    void NewJob() {
        ++jobs_;
        jobHasItems_ = false;
        headerItems_ = 0;
        pages_ = 0;
        pageOpen_ = false;
    }
    void EnsureJob() {
        if (jobs_ == 0) NewJob();
    }

    void Emit(Section section, Item&& item) {
        EnsureJob();
        jobHasItems_ = true;
        if (!visitor_.TakeItem(Place{jobs_, section, section == Section::Page ? pages_ : 0}, std::move(item)))
            stopped_ = true;
    }

    // Skips to the byte after the next line feed, not holding what it
    // passes.
    void Resync() {
        const Offset lf = s_.FindFar("\n", p_);
        p_ = lf == kNone ? s_.Size() : lf + 1;
    }

    // The line from p_ up to its line feed (lf, kNone when the stream ends
    // first) when it is at most kMaxHeldLine bytes long. A longer line is
    // reported and skipped, and false returned.
    bool HeldLine(Offset& lf) {
        lf = s_.Find('\n', p_, p_ + kMaxHeldLine);
        if (lf != kNone || s_.Size() - p_ <= kMaxHeldLine) return true;
        Problem(p_, "line of more than " + std::to_string(kMaxHeldLine) + " bytes (not read)");
        Resync();
        return false;
    }

    void Step() {
        char c = s_.At(p_);
        if (phase_ == Phase::Closed && c != '\x1b') {
            Problem(p_, "text after the closing universal exit language");
            closedEarly_ = true;
            return;
        }
        if (c == '\x1b') return Uel();
        if (c == '@') return Pjl();
        if (c >= 'a' && c <= 'z') return Command();
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        Problem(p_, std::string("unexpected byte 0x") + hex + " where an item should start");
        Resync();
    }

    void Uel() {
        if (s_.Get(p_, kUel.size()) != kUel) {
            Problem(p_, "escape that is no universal exit language");
            ++p_;
            return;
        }
        Item item{ItemKind::Uel, std::string(kUel), p_, {}, {}};
        p_ += kUel.size();
        if (phase_ == Phase::Start || phase_ == Phase::Closed) {
            if (phase_ == Phase::Closed || jobs_ == 0 || jobHasItems_) NewJob();
            phase_ = Phase::Pjl;
            ++headerItems_;
            Emit(Section::Header, std::move(item));
            return;
        }
        if (phase_ == Phase::Pjl && headerItems_ == 1 && pages_ == 0) {
            Emit(Section::Header, std::move(item)); // a repeated opening sequence
            ++headerItems_;
            return;
        }
        phase_ = Phase::Closed;
        pageOpen_ = false;
        Emit(Section::Trailer, std::move(item));
    }

    void Pjl() {
        const Offset start = p_;
        Offset lf = kNone;
        if (!HeldLine(lf)) return;
        std::string line(s_.Get(p_, static_cast<std::size_t>((lf == kNone ? s_.Size() : lf) - p_)));
        p_ = lf == kNone ? s_.Size() : lf + 1;
        if (lf == kNone) Problem(start, "PJL line without line feed");
        bool piecewise = false;
        for (std::string_view prefix : kPiecewisePjl)
            piecewise |= StartsWith(line, prefix);
        if (line.size() + 1 > kMaxLineBytes && !piecewise)
            Problem(start, "line of " + std::to_string(line.size() + 1) + " bytes (at most 255)");
        // A PJL line may end with CR LF: the carriage return is no part of it.
        std::string_view body = line;
        if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
        const std::size_t equals = body.find(" = ");
        const bool set = StartsWith(body, "@PJL SET ") && equals != std::string::npos;
        if (!(body == "@PJL" || StartsWith(body, "@PJL COMMENT ") ||
              StartsWith(body, "@PJL ENTER LANGUAGE = ") || set))
            Problem(start, "PJL line of unknown shape");
        else if ((set || StartsWith(body, "@PJL ENTER LANGUAGE = ")) && Trim(body.substr(equals + 3)).empty())
            Problem(start, "PJL line without a value");
        if (phase_ == Phase::Start) Problem(start, "PJL line before the universal exit language");
        if (phase_ == Phase::Language) Problem(start, "PJL line after @PJL ENTER LANGUAGE");
        if (StartsWith(line, "@PJL ENTER LANGUAGE = ")) phase_ = Phase::Language;
        if (phase_ == Phase::Start) phase_ = Phase::Pjl;
        Put(Item{ItemKind::Pjl, std::move(line), start, {}, {}});
    }

    // Header items before the first page; page items after.
    void Put(Item&& item) {
        EnsureJob();
        if (!pageOpen_ && pages_ == 0 &&
            (item.kind != ItemKind::Command || (item.kind == ItemKind::Command && item.name == "ini"))) {
            ++headerItems_;
            Emit(Section::Header, std::move(item));
            return;
        }
        if (!pageOpen_ && item.kind == ItemKind::Command) {
            ++pages_;
            ++pagesSeen_;
            pageOpen_ = true;
            pageStart_ = item.offset;
        }
        // A PJL line between pages stays with the page before.
        if (item.kind == ItemKind::Command && item.name == "prn") pageOpen_ = false;
        Emit(Section::Page, std::move(item));
    }

    void Command() {
        const Offset start = p_;
        // A head of a binary block ends at " <!" before the line feed; a
        // line without it within what a reading holds is over-long.
        Offset lf = s_.Find('\n', p_, p_ + kMaxHeldLine);
        const Offset end = lf == kNone ? std::min(s_.Size(), p_ + kMaxHeldLine) : lf;
        const Offset open = s_.Find(kBlockOpen, p_, end);
        const bool binary = open != kNone;
        if (!binary && !HeldLine(lf)) return;
        std::string head;
        if (binary) {
            head = s_.Get(p_, static_cast<std::size_t>(open - p_));
            if (head.size() + kBlockOpen.size() > kMaxLineBytes)
                Problem(start, "command head of " + std::to_string(head.size() + 3) + " bytes (at most 255)");
        } else {
            std::string line(s_.Get(p_, static_cast<std::size_t>((lf == kNone ? s_.Size() : lf) - p_)));
            p_ = lf == kNone ? s_.Size() : lf + 1;
            if (lf == kNone) Problem(start, "command without line feed");
            if (line.empty() || line.back() != ';') {
                Problem(start, "command not ended by \";\"");
                return;
            }
            line.pop_back();
            head = std::move(line);
            const CommandShape* row =
                head.size() >= 3 ? FindCommandShape(std::string_view(head).substr(0, 3)) : nullptr;
            if (head.size() + 2 > kMaxLineBytes && !(row && HasRepeat(*row)))
                Problem(start, "line of " + std::to_string(head.size() + 2) + " bytes (at most 255)");
        }

        Item item{ItemKind::Command, std::move(head), start, {}, {}};
        const std::string& text = item.text;
        bool named = text.size() >= 3 && (text.size() == 3 || text[3] == ' ');
        for (std::size_t i = 0; i < 3 && i < text.size(); ++i)
            named &= text[i] >= 'a' && text[i] <= 'z';
        const CommandShape* shape = named ? FindCommandShape(std::string_view(text).substr(0, 3)) : nullptr;
        if (named) item.name = text.substr(0, 3);
        if (!named) {
            Problem(start, "command without a three-letter name");
        } else if (!shape) {
            Problem(start, "unknown command \"" + item.name + "\"");
        } else {
            std::string_view rest = text.size() > 3 ? std::string_view(text).substr(4) : std::string_view();
            if (std::string_view(shape->shape) == "*") {
                item.operands.emplace_back(rest);
            } else if (text.size() > 3) {
                item.operands.reserve(static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ' ')) +
                                      1);
                FindPiece(rest, ' ', [&item](std::string_view op) {
                    item.operands.emplace_back(op);
                    return false;
                });
            }
            if (!MatchShape(*shape, item.operands)) {
                Problem(start,
                        "operands of \"" + item.name + "\" do not fit its shape \"" + shape->shape + "\"");
                shape = nullptr;
            } else if (std::string why = CheckImageHead(item); !why.empty()) {
                Problem(start, "\"" + item.name + "\": " + why);
            }
        }
        if (phase_ == Phase::Start && !options_.form)
            Problem(start, "command before the universal exit language");
        if (phase_ == Phase::Pjl) Problem(start, "command before @PJL ENTER LANGUAGE");
        if (shape && binary != (shape->lengthFrom != 0))
            Problem(start, binary ? "\"" + item.name + "\" carries no binary block"
                                  : "\"" + item.name + "\" needs a binary block");
        long long length = binary && shape && shape->lengthFrom ? BlockLength(*shape, item) : -1;
        Put(std::move(item));
        if (binary) {
            if (shape && shape->lengthFrom && length < 0) Problem(start, "negative binary block length");
            Block(start, open + kBlockOpen.size(), length);
        }
    }

    static long long BlockLength(const CommandShape& shape, const Item& head) {
        long long length = Operand(head, shape.lengthFrom);
        if (shape.lengthTimes) length = SaturatedProduct(length, Operand(head, shape.lengthTimes));
        return length;
    }

    // The data of a binary block from dataStart, announced with length bytes
    // (-1: unknown), closed by "!>;\n".
    void Block(Offset headStart, Offset dataStart, long long length) {
        const Offset size = s_.Size();
        Offset close = kNone;
        if (length >= 0 && static_cast<unsigned long long>(length) + kBlockClose.size() <= size - dataStart &&
            s_.Get(dataStart + static_cast<Offset>(length), kBlockClose.size()) == kBlockClose) {
            close = dataStart + static_cast<Offset>(length);
        } else {
            close = s_.FindFar(kBlockClose, dataStart);
            if (length < 0) { // a head that did not parse: the block runs to the first closing mark
                if (close == kNone) Problem(headStart, "binary block without closing \"!>;\"");
            } else {
                std::string message = "binary block of " + std::to_string(length) + " bytes announced";
                if (close == kNone)
                    message += ", stream ends after " + std::to_string(s_.Size() - dataStart) +
                               " bytes without \"!>;\"";
                else
                    message += ", \"!>;\" found after " + std::to_string(close - dataStart) + " bytes";
                Problem(dataStart, message);
            }
        }
        const Offset dataEnd = close == kNone ? s_.Size() : close;
        Item item{ItemKind::Binary, {}, dataStart, {}, {}, dataEnd - dataStart, 0};
        if (s_.Held()) {
            item.text = s_.Get(dataStart, static_cast<std::size_t>(item.length));
            item.digest = Digest(item.text);
        } else if (visitor_.WantsBlockDigests()) {
            std::uint32_t digest = kDigestStart;
            s_.Pieces(dataStart, dataEnd,
                      [&digest](std::string_view piece) { digest = DigestMore(digest, piece); });
            item.digest = digest;
        }
        Put(std::move(item));
        p_ = close == kNone ? s_.Size() : close + kBlockClose.size();
    }

    Window& s_;
    ReadOptions options_;
    ItemVisitor& visitor_;
    Offset p_ = 0;
    Phase phase_ = Phase::Start;
    int jobs_ = 0;
    bool jobHasItems_ = false;
    int headerItems_ = 0;
    int pages_ = 0; // of the current job
    int pagesSeen_ = 0;
    bool pageOpen_ = false;
    Offset pageStart_ = 0;
    bool stopped_ = false;
    bool closedEarly_ = false;
    std::size_t problems_ = 0;
    std::size_t unfinished_ = 0;
};

// Builds the whole JobFile from the items.
class Collector : public ItemVisitor {
  public:
    explicit Collector(JobFile& file) : file_(file) {}
    bool OnItem(const Place& place, const Item& item) override { return TakeItem(place, Item(item)); }
    bool TakeItem(const Place& place, Item&& item) override {
        while (static_cast<int>(file_.jobs.size()) < place.job)
            file_.jobs.emplace_back();
        Job& job = file_.jobs[static_cast<std::size_t>(place.job - 1)];
        switch (place.section) {
        case Section::Header:
            job.header.push_back(std::move(item));
            break;
        case Section::Page:
            while (static_cast<int>(job.pages.size()) < place.page)
                job.pages.emplace_back();
            if (item.kind == ItemKind::Command && item.name == "prn") job.pages.back().ejected = true;
            job.pages.back().items.push_back(std::move(item));
            break;
        case Section::Trailer:
            job.trailer.push_back(std::move(item));
            break;
        }
        return true;
    }
    void OnProblem(const Problem& problem, bool unfinished) override {
        (unfinished ? file_.unfinished : file_.problems).push_back(problem);
    }

  private:
    JobFile& file_;
};

// Appends the text with control bytes, 8-bit bytes and the backslash as
// "\xNN".
void AppendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t plain = 0; // the start of the bytes that stand as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        if (u >= 0x20 && u < 0x7F && u != '\\') continue;
        out.append(text.data() + plain, i - plain);
        const char escaped[] = {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
        out.append(escaped, sizeof escaped);
        plain = i + 1;
    }
    out.append(text.data() + plain, text.size() - plain);
}

// Appends the offset right-aligned in ten columns and two blanks.
void AppendOffsetColumn(std::string& out, Offset offset) {
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%10llu  ", static_cast<unsigned long long>(offset));
    out.append(text, static_cast<std::size_t>(length));
}

// Appends what Describe returns.
void AppendDescription(std::string& out, const Item& item) {
    switch (item.kind) {
    case ItemKind::Uel:
        out += "UEL (ESC %-12345X)";
        return;
    case ItemKind::Pjl:
        AppendEscaped(out, item.text);
        return;
    case ItemKind::Command: {
        AppendEscaped(out, item.text);
        const CommandShape* shape = FindCommandShape(item.name);
        out += shape && shape->lengthFrom ? " <!" : ";";
        return;
    }
    case ItemKind::Binary: {
        char text[64];
        const int length = std::snprintf(text, sizeof text, "    %llu bytes, digest %08X !>;",
                                         static_cast<unsigned long long>(item.length), item.digest);
        out.append(text, static_cast<std::size_t>(length));
        return;
    }
    }
}

// Appends the item's line of the listing.
void AppendItemLine(std::string& out, const Item& item) {
    AppendOffsetColumn(out, item.offset);
    AppendDescription(out, item);
    out += '\n';
}

} // namespace

JobFile ReadJob(std::string_view bytes, const ReadOptions& options) {
    JobFile file;
    Collector collector(file);
    Window window(bytes);
    Reader(window, options, collector).Run();
    file.size = bytes.size();
    // A form made by an application has no header: one job, even when empty.
    if (options.form && file.jobs.empty()) file.jobs.emplace_back();
    return file;
}

std::FILE* OpenForReading(const std::string& path, Offset& size, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot read " + path + ": it is a folder, not a file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    size = S_ISREG(info.st_mode) ? static_cast<Offset>(info.st_size) : kNone;
    return file;
}

namespace {

// Closes a file that was read; a read that failed is reported with the
// reason errno held when it failed.
bool CloseAfterReading(std::FILE* file, bool failed, const std::string& path, std::string& error) {
    const int code = errno;
    std::fclose(file);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(code);
        return false;
    }
    return true;
}

// A copy of what a stream that cannot seek holds, in a temporary file that
// goes when it is closed; null when the stream cannot be read or the copy
// not written (the reason in error).
std::FILE* SeekableCopy(std::FILE* stream, const std::string& path, Offset& size, std::string& error) {
    std::FILE* copy = std::tmpfile();
    if (!copy) {
        error = "cannot read " + path + ": no temporary file for it (" + std::strerror(errno) + ")";
        return nullptr;
    }
    size = 0;
    char chunk[1 << 16];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream)) {
        if (std::fwrite(chunk, 1, got, copy) != got) {
            error = "cannot read " + path + ": its temporary copy could not be written (" +
                    std::strerror(errno) + ")";
            std::fclose(copy);
            return nullptr;
        }
        size += got;
    }
    if (std::ferror(stream) || std::fflush(copy) != 0 || std::fseek(copy, 0, SEEK_SET) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        std::fclose(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    Offset size = 0;
    std::FILE* file = OpenForReading(path, size, error);
    if (!file) return false;
    bytes.clear();
    if (size != kNone && size <= bytes.max_size()) bytes.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file))
        bytes.append(chunk, got);
    return CloseAfterReading(file, std::ferror(file) != 0, path, error);
}

bool VisitFile(const std::string& path, const ReadOptions& options, ItemVisitor& visitor,
               StreamSummary& summary, std::string& error) {
    Offset size = 0;
    std::FILE* file = OpenForReading(path, size, error);
    if (!file) return false;
    if (size == kNone) { // not a regular file: read from a copy that can seek
        std::FILE* copy = SeekableCopy(file, path, size, error);
        std::fclose(file);
        if (!copy) return false;
        file = copy;
    }
    Window window(file, size);
    summary = Reader(window, options, visitor).Run();
    return CloseAfterReading(file, window.Failed(), path, error);
}

std::uint32_t Digest(std::string_view bytes) {
    return DigestMore(kDigestStart, bytes);
}

std::string Describe(const Item& item) {
    std::string text;
    AppendDescription(text, item);
    return text;
}

namespace {

std::string Plural(unsigned long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string ProblemLines(const std::vector<Problem>& problems, const std::vector<Problem>& unfinished) {
    std::string out;
    if (problems.empty() && unfinished.empty()) return out;
    out += "problems\n";
    for (const std::vector<Problem>* list : {&problems, &unfinished})
        for (const Problem& problem : *list) {
            AppendOffsetColumn(out, problem.offset);
            out += problem.message;
            out += '\n';
        }
    return out;
}

std::string ItemLine(const Item& item) {
    std::string line;
    AppendItemLine(line, item);
    return line;
}

// The listing of a file read piece by piece. A page's lines are held until
// the page ends, so that its heading can say whether it was ejected.
class StreamLister : public ItemVisitor {
  public:
    StreamLister(const ListOptions& options, std::FILE* out) : options_(options), out_(out) {
        chosen_ = options.headerOnly || options.firstPage != 1 || options.lastPage != ListOptions{}.lastPage;
    }

    bool OnItem(const Place& place, const Item& item) override {
        if (place.job != job_) {
            FlushPage();
            if (chosen_ && job_ != 0) return Stop(Stopped::AtJobEnd);
            job_ = place.job;
            Write("job " + std::to_string(job_) + "\n");
            section_ = -1;
        }
        if (place.section == Section::Page) {
            if (options_.headerOnly) return Stop(Stopped::AfterHeader);
            if (place.page != page_) {
                FlushPage();
                if (chosen_ && place.page > options_.lastPage) return Stop(Stopped::AfterPage);
                page_ = place.page;
                lastPageSeen_ = page_;
                ejected_ = false;
            }
            if (page_ >= options_.firstPage && page_ <= options_.lastPage) AppendItemLine(pageLines_, item);
            ejected_ |= item.kind == ItemKind::Command && item.name == "prn";
            section_ = static_cast<int>(Section::Page);
            return true;
        }
        FlushPage();
        if (place.section == Section::Trailer && options_.headerOnly) return Stop(Stopped::AfterHeader);
        if (section_ != static_cast<int>(place.section))
            Write(place.section == Section::Header ? "  header\n" : "  trailer\n");
        section_ = static_cast<int>(place.section);
        Write(ItemLine(item));
        return true;
    }

    void OnProblem(const Problem& problem, bool unfinished) override {
        (unfinished ? unfinished_ : problems_).push_back(problem);
    }

    void Finish(const StreamSummary& summary, FileListing& result) {
        FlushPage();
        Write(ProblemLines(problems_, unfinished_));
        const std::size_t problems = summary.problems + summary.unfinished;
        if (summary.stopped) {
            Write(std::string(stopped_ == Stopped::AtJobEnd ? "stopped at the end"
                              : stopped_ == Stopped::AfterHeader
                                  ? "stopped after the header"
                                  : "stopped after page " + std::to_string(lastPageSeen_)) +
                  " of job 1, at offset " + std::to_string(summary.bytesRead) + " of " +
                  Plural(summary.size, "byte", "bytes") + "; " + Plural(problems, "problem", "problems") +
                  " in what was read\n");
        } else {
            Write(Plural(static_cast<std::size_t>(summary.jobs), "job", "jobs") + ", " +
                  Plural(static_cast<std::size_t>(summary.pages), "page", "pages") + ", " +
                  Plural(summary.size, "byte", "bytes") + ", " + Plural(problems, "problem", "problems") +
                  "\n");
        }
        result.summary = summary;
        if (chosen_ && !options_.headerOnly && stopped_ != Stopped::AfterPage &&
            lastPageSeen_ < options_.lastPage) {
            const int first = std::max(options_.firstPage, lastPageSeen_ + 1);
            result.pagesMissing = options_.lastPage - first + 1;
            result.pagesInJob = lastPageSeen_;
        }
    }

  private:
    enum class Stopped { No, AfterHeader, AfterPage, AtJobEnd };

    bool Stop(Stopped why) {
        FlushPage();
        stopped_ = why;
        return false;
    }
    void FlushPage() {
        if (page_ == 0) return;
        if (page_ >= options_.firstPage && page_ <= options_.lastPage && !options_.headerOnly)
            Write("  page " + std::to_string(page_) + (ejected_ ? "" : " (not ejected)") + "\n" + pageLines_);
        pageLines_.clear();
        page_ = 0;
    }
    void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

    ListOptions options_;
    std::FILE* out_;
    bool chosen_ = false;
    Stopped stopped_ = Stopped::No;
    int job_ = 0;
    int section_ = -1;
    int page_ = 0; // the page being held (0 none)
    int lastPageSeen_ = 0;
    bool ejected_ = false;
    std::string pageLines_;
    std::vector<Problem> problems_, unfinished_;
};

} // namespace

std::string Listing(const JobFile& file, const ListOptions& options) {
    std::string out;
    for (std::size_t j = 0; j < file.jobs.size(); ++j) {
        const Job& job = file.jobs[j];
        out += "job " + std::to_string(j + 1) + "\n";
        if (!job.header.empty()) {
            out += "  header\n";
            for (const Item& item : job.header)
                AppendItemLine(out, item);
        }
        if (options.headerOnly) continue;
        for (std::size_t p = 0; p < job.pages.size(); ++p) {
            const int pageNumber = static_cast<int>(p) + 1;
            const Page& page = job.pages[p];
            if (pageNumber < options.firstPage || pageNumber > options.lastPage) continue;
            out += "  page " + std::to_string(p + 1) + (page.ejected ? "\n" : " (not ejected)\n");
            for (const Item& item : page.items)
                AppendItemLine(out, item);
        }
        if (!job.trailer.empty()) {
            out += "  trailer\n";
            for (const Item& item : job.trailer)
                AppendItemLine(out, item);
        }
    }
    out += ProblemLines(file.problems, file.unfinished);
    const std::size_t problems = file.problems.size() + file.unfinished.size();
    out += Plural(file.jobs.size(), "job", "jobs") + ", " +
           Plural(static_cast<std::size_t>(PageCount(file)), "page", "pages") + ", " +
           Plural(file.size, "byte", "bytes") + ", " + Plural(problems, "problem", "problems") + "\n";
    return out;
}

bool ListFile(const std::string& path, const ReadOptions& read, const ListOptions& options, std::FILE* out,
              FileListing& result, std::string& error) {
    StreamLister lister(options, out);
    StreamSummary summary;
    if (!VisitFile(path, read, lister, summary, error)) return false;
    lister.Finish(summary, result);
    return true;
}

std::vector<std::string> PjlLines(const Job& job) {
    std::vector<std::string> lines;
    for (const Item& item : job.header)
        if (item.kind == ItemKind::Pjl) lines.push_back(item.text);
    return lines;
}

std::vector<std::string> CommandTexts(const Page& page) {
    std::vector<std::string> texts;
    for (const Item& item : page.items) {
        if (item.kind == ItemKind::Command) texts.push_back(item.text);
        if (item.kind == ItemKind::Binary) texts.push_back("<" + std::to_string(item.length) + " bytes>");
    }
    return texts;
}

int PageCount(const JobFile& file) {
    int pages = 0;
    for (const Job& job : file.jobs)
        pages += static_cast<int>(job.pages.size());
    return pages;
}

} // namespace jobreader
