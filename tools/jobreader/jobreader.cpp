#include "tools/jobreader/jobreader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace jobreader {

namespace {

constexpr std::string_view kUel = "\x1b%-12345X";
constexpr std::string_view kBlockOpen = " <!";
constexpr std::string_view kBlockClose = "!>;\n";
// Where the next job starts: its opening sequence and its first PJL line.
constexpr std::string_view kNextJob = "\x1b%-12345X@PJL";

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

} // namespace

bool HasIntegerForm(std::string_view s) {
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return s[0] != '0' || (s.size() == 1 && !negative);
}

bool ReadInteger(std::string_view s, std::int32_t& value) {
    if (!HasIntegerForm(s)) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ReadCode(std::string_view s, std::uint32_t& value) {
    if (s.size() < 3 || s.size() > 9 || s[0] != '#' || (s.size() > 3 && s[1] == '0')) return false;
    for (char c : s.substr(1))
        if (!IsDigit(c) && !(c >= 'A' && c <= 'F')) return false;
    const auto r = std::from_chars(s.data() + 1, s.data() + s.size(), value, 16);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ReadDecimal(std::string_view s, double& value) {
    if (!IsDecimal(s)) return false;
    const auto r = std::from_chars(s.data() + 1, s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

namespace {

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
    std::int32_t integer = 0;
    std::uint32_t code = 0;
    double decimal = 0;
    if (token == "i") return ReadInteger(op, integer);
    if (token == "x") return ReadCode(op, code);
    if (token == "d") return ReadDecimal(op, decimal);
    if (token == "n") return !op.empty();
    return FindPiece(token, '/', [op](std::string_view word) { return op == word; });
}

bool MatchAlternative(std::string_view alt, const std::vector<std::string>& ops) {
    std::size_t at = 0;
    std::string_view token;
    for (std::size_t i = 0; NextShapeToken(alt, i, token);) {
        if (token == "*") return true;
        if (token.size() > 2 && token[0] == 'c' && token[1] == '(') {
            std::int32_t count = 0;
            if (at >= ops.size() || !ReadInteger(ops[at], count) || count < 0) return false;
            ++at;
            const std::string_view inner = token.substr(2, token.size() - 3);
            std::string_view innerToken;
            std::size_t innerTokens = 0;
            for (std::size_t j = 0; NextShapeToken(inner, j, innerToken);)
                ++innerTokens;
            if (static_cast<unsigned long long>(count) * innerTokens > ops.size() - at) return false;
            for (std::int32_t k = 0; k < count; ++k)
                for (std::size_t j = 0; NextShapeToken(inner, j, innerToken);)
                    if (!MatchOperand(innerToken, ops[at++])) return false;
            continue;
        }
        if (at >= ops.size() || !MatchOperand(token, ops[at])) return false;
        ++at;
    }
    return at == ops.size();
}

} // namespace

bool FitsShape(const CommandShape& shape, const std::vector<std::string>& ops) {
    return FindPiece(shape.shape, '|',
                     [&ops](std::string_view alt) { return MatchAlternative(Trim(alt), ops); });
}

namespace {

bool HasRepeat(const CommandShape& shape) {
    return std::string_view(shape.shape).find("c(") != std::string_view::npos;
}

// An integer operand of a command whose operands fit its shape. Such
// operands are 32-bit, so that the product of two of them fits a long long.
long long Operand(const Item& item, int oneBased) {
    std::int32_t v = 0;
    ReadInteger(item.operands[static_cast<std::size_t>(oneBased - 1)], v);
    return v;
}

} // namespace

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
    const long long rows = h * bpr;
    if (raw && count != rows) return "raw image block is not height x bytes per row";
    if (!raw && count >= rows) return "packed image block is not smaller than the raw rows";
    return "";
}

namespace {

constexpr std::uint32_t kDigestStart = 2166136261u;

// FNV-1a of more bytes, from the digest of those before them.
std::uint32_t DigestMore(std::uint32_t h, std::string_view bytes) {
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

constexpr Offset kNone = kUnknownSize;

// The bytes of the stream: all of them in memory, or a window on a file
// that holds one stretch of it, filled as the reader asks for bytes. A file
// that can seek moves the window by seeking where the reader asks for bytes
// far from it; a stream that cannot (a pipe) is read forward only, and each
// read takes what the stream has at hand, so that a reading never waits for
// more than it needs. A view that Get or Some returns stays valid until the
// next call. Positions are offsets from the start of the stream.
class Window {
  public:
    explicit Window(std::string_view bytes) : buf_(bytes), size_(bytes.size()) {}
    Window(int fd, Offset size, bool seekable) : fd_(fd), seekable_(seekable), size_(size) {}

    // The stream's size; kUnknownSize for a stream not yet read to its end.
    Offset Size() const { return size_; }
    bool Failed() const { return failed_; }
    // The system's reason when the stream could not be read.
    int Error() const { return error_; }
    // The bytes are in memory, read or not.
    bool Held() const { return fd_ < 0; }
    // Bytes far from the window are reached by seeking, not by reading.
    bool CanSeek() const { return Held() || seekable_; }

    char At(Offset pos) {
        const std::string_view byte = Get(pos, 1);
        return byte.empty() ? '\0' : byte[0];
    }
    bool More(Offset pos) { return !Get(pos, 1).empty(); }
    // Up to n bytes from pos (fewer at the end of the stream).
    std::string_view Get(Offset pos, std::size_t n) { return Some(pos, n, n); }
    // The bytes from pos that the window holds, up to n, and at least least
    // (fewer at the end of the stream): only these are waited for.
    std::string_view Some(Offset pos, std::size_t n, std::size_t least) {
        if (pos >= size_) return {};
        n = static_cast<std::size_t>(std::min<Offset>(n, size_ - pos));
        Load(pos, std::min(least, n));
        if (pos < base_ || pos >= base_ + buf_.size()) return {};
        return buf_.substr(static_cast<std::size_t>(pos - base_), n);
    }
    // The first c or text at or after from whose bytes end by limit, or
    // kNone; holds the bytes from from to where it was found.
    Offset Find(char c, Offset from, Offset limit) { return Find(std::string_view(&c, 1), from, limit); }
    Offset Find(std::string_view text, Offset from, Offset limit) {
        for (Offset searched = from;;) {
            if (limit < text.size() || searched > limit - text.size()) return kNone;
            const std::size_t least = static_cast<std::size_t>(searched - from) + text.size();
            const std::string_view bytes =
                Some(from, static_cast<std::size_t>(std::min<Offset>(limit - from, kMaxHeldLine)), least);
            if (bytes.size() < least) return kNone;
            const std::size_t found = bytes.find(text, static_cast<std::size_t>(searched - from));
            if (found != std::string_view::npos) return from + found;
            searched = from + bytes.size() - text.size() + 1;
        }
    }
    // The bytes before pos are not asked for again, but for those from a
    // kept place on.
    void Forget(Offset pos) {
        pos = std::min(pos, keep_);
        if (Held() || pos < base_ || pos - base_ < kChunk) return;
        const std::size_t drop = static_cast<std::size_t>(std::min<Offset>(pos - base_, held_.size()));
        held_.erase(0, drop);
        base_ += drop;
        buf_ = held_;
    }

    // A stream that cannot seek holds its bytes from pos on until Keep is
    // called again (kNone: none); what it holds meanwhile grows with what
    // is read, so the caller bounds the stretch.
    void Keep(Offset pos) { keep_ = seekable_ ? kNone : pos; }

    static constexpr std::size_t kChunk = 1 << 16;

  private:
    // Makes the window hold pos to pos + least (fewer at the end of the
    // stream).
    void Load(Offset pos, std::size_t least) {
        if (Held()) return;
        const Offset end = base_ + held_.size();
        if (pos < base_ || pos > end + kChunk) {
            if (!seekable_ && pos > end) {
                // A stream is read on to pos, what lies between not held.
                Restart(end);
                while (base_ < pos && Read(static_cast<std::size_t>(std::min<Offset>(kChunk, pos - base_))))
                    Restart(base_ + held_.size());
            } else if (!seekable_ || ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) < 0) {
                // Bytes a stream has passed cannot be read again.
                failed_ = true;
                error_ = seekable_ ? errno : ESPIPE;
                size_ = pos;
                return;
            }
            Restart(pos);
        } else {
            Forget(pos);
        }
        while (base_ + held_.size() < pos + least && Read(kChunk)) {
        }
        buf_ = held_;
    }

    // The window starts empty at pos.
    void Restart(Offset pos) {
        held_.clear();
        buf_ = held_;
        base_ = pos;
    }

    // Appends what one read gives, up to want bytes (a regular file: all of
    // them); false at the end of the stream or when it cannot be read, where
    // the stream then ends.
    bool Read(std::size_t want) {
        if (failed_ || base_ + held_.size() >= size_) return false;
        const std::size_t old = held_.size();
        held_.resize(old + want);
        ssize_t got = -1;
        do
            got = ::read(fd_, held_.data() + old, want);
        while (got < 0 && errno == EINTR);
        held_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        buf_ = held_;
        if (got > 0) return true;
        // The file ended early (it shrank), the stream ended, or it could
        // not be read: the stream ends here.
        failed_ = got < 0;
        if (failed_) error_ = errno;
        size_ = base_ + held_.size();
        return false;
    }

    int fd_ = -1;
    bool seekable_ = false;
    std::string held_;
    std::string_view buf_;
    Offset base_ = 0;
    Offset size_ = 0;
    Offset keep_ = kNone;
    bool failed_ = false;
    int error_ = 0;
};

class Reader {
  public:
    Reader(Window& window, const ReadOptions& options, ItemVisitor& visitor)
        : s_(window), options_(options), visitor_(visitor) {}

    // refuseJobAsForm: a form that starts as a job does is not read at all
    // (the summary says how it starts).
    StreamSummary Run(bool refuseJobAsForm = false) {
        StreamSummary summary;
        if (options_.form) {
            NewJob();
            phase_ = Phase::Language;
        }
        startsAsJob_ = s_.Get(0, kUel.size()) == kUel;
        if (options_.form && startsAsJob_ && refuseJobAsForm) stopped_ = true;
        while (!stopped_ && s_.More(p_)) {
            Step();
            s_.Forget(p_);
        }
        // A stream that could not be read to its end lacks nothing that
        // can be told: its end is no end of the job.
        if (!stopped_ && !s_.Failed()) CheckEnd();
        summary.size = s_.Size();
        summary.bytesRead = stopped_ ? p_ : s_.Size();
        summary.stopped = stopped_;
        summary.startsAsJob = startsAsJob_;
        summary.jobs = jobs_;
        summary.pages = pagesSeen_;
        summary.problems = problems_;
        summary.unfinished = unfinished_;
        return summary;
    }

  private:
    enum class Phase { Start, Pjl, Language, Closed };

    void Problem(Offset offset, std::string message) {
        ++problems_;
        Hand(offset, std::move(message), false);
    }
    void Unfinished(Offset offset, std::string message) {
        ++unfinished_;
        Hand(offset, std::move(message), true);
    }
    // The first kMaxListedProblems problems go to the visitor; the rest are
    // counted.
    void Hand(Offset offset, std::string&& message, bool unfinished) {
        if (problems_ + unfinished_ <= kMaxListedProblems)
            visitor_.OnProblem({offset, std::move(message)}, unfinished);
    }

    // What a printer would miss at the end of the stream.
    void CheckEnd() {
        const Offset end = s_.Size();
        if (end == 0) {
            Unfinished(0, "empty file: no job in it");
            return;
        }
        if (options_.form || jobs_ == 0) return;
        JobCut(end);
    }

    // What the current job lacks where it ends at `at` without its closing
    // sequence: at the end of the stream, or where the next job starts.
    void JobCut(Offset at) {
        PageLeftOpen(at);
        if (phase_ == Phase::Pjl)
            Unfinished(at, "job " + std::to_string(jobs_) +
                               " ends in its PJL header, before @PJL ENTER LANGUAGE");
        if (phase_ == Phase::Language)
            Unfinished(at,
                       "job " + std::to_string(jobs_) +
                           " is not closed by the universal exit language (the page language never ends)");
    }

    // A page that the job leaves at `at` without "prn" (never ejected).
    void PageLeftOpen(Offset at) {
        if (pageOpen_)
            Unfinished(at, "page " + std::to_string(pages_) + " of job " + std::to_string(jobs_) +
                               " (from offset " + std::to_string(pageStart_) + ") is not ended by \"prn\"");
        pageOpen_ = false;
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
        last_ = Place{jobs_, section, section == Section::Page ? pages_ : 0};
        if (!visitor_.TakeItem(last_, std::move(item))) stopped_ = true;
    }

    // Passes over junk from p_, not holding it: the reading goes on at the
    // next universal exit language, or, within a job, after the next line
    // feed when that comes first. After a job's closing sequence only
    // another job may follow.
    void SkipJunk() {
        const bool lines = phase_ != Phase::Closed;
        for (Offset at = p_;;) {
            const std::string_view piece = s_.Some(at, Window::kChunk, 1);
            if (piece.empty()) {
                p_ = at;
                return;
            }
            const std::size_t found = lines ? piece.find_first_of("\n\x1b") : piece.find('\x1b');
            if (found == std::string_view::npos) {
                at += piece.size();
                continue;
            }
            const Offset hit = at + found;
            if (piece[found] == '\n') {
                p_ = hit + 1;
                SkipBlankLinesBeforeTheFirstJob();
                return;
            }
            if (s_.Get(hit, kUel.size()) == kUel) {
                p_ = hit;
                return;
            }
            at = hit + 1;
        }
    }

    // Before the first job, the blank lines that follow a line of junk are
    // part of the same junk.
    void SkipBlankLinesBeforeTheFirstJob() {
        if (phase_ == Phase::Start && jobs_ == 0) SkipBlankLines();
    }

    // Passes over line feeds, alone or after a carriage return, from p_.
    void SkipBlankLines() {
        for (;;) {
            const std::string_view piece = s_.Some(p_, Window::kChunk, 2);
            std::size_t i = 0;
            for (;;) {
                if (i < piece.size() && piece[i] == '\n')
                    i += 1;
                else if (i + 1 < piece.size() && piece[i] == '\r' && piece[i + 1] == '\n')
                    i += 2;
                else
                    break;
            }
            p_ += i;
            // A piece that ends in them, or in a carriage return after
            // them, is read on.
            if (i == 0 || (i < piece.size() && !(i + 1 == piece.size() && piece[i] == '\r'))) return;
        }
    }

    // The line from p_: where it ends (end: its line feed, a universal exit
    // language within it, or the end of the stream) and where the reading
    // goes on (next), when it is at most kMaxHeldLine bytes long; hasLf
    // tells whether it ends at a line feed. A longer line is reported and
    // skipped, and false returned.
    bool HeldLine(Offset& end, Offset& next, bool& hasLf) {
        const Offset lf = s_.Find('\n', p_, p_ + kMaxHeldLine);
        // (A stream's size is not known before its end is read: whether the
        // line runs on past what a reading holds is asked of the bytes.)
        if (lf == kNone && s_.Get(p_, kMaxHeldLine + 1).size() > kMaxHeldLine) {
            Problem(p_, "line of more than " + std::to_string(kMaxHeldLine) + " bytes (not read)");
            SkipJunk();
            return false;
        }
        end = lf == kNone ? s_.Size() : lf;
        // A line cut short by the next job's opening sequence ends there.
        const Offset uel = s_.Find(kUel, p_, end);
        hasLf = lf != kNone && uel == kNone;
        if (uel != kNone) end = uel;
        next = hasLf ? lf + 1 : end;
        return true;
    }

    void Step() {
        char c = s_.At(p_);
        if (phase_ == Phase::Closed && c != '\x1b') {
            Problem(p_, "text after the closing universal exit language");
            SkipJunk();
            return;
        }
        if (options_.form && p_ == 0 && StartsFormLanguage()) return FormLanguage();
        if (c == '\x1b') return Uel();
        if (c == '@') return Pjl();
        if (c >= 'a' && c <= 'z') return Command();
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        Problem(p_, std::string("unexpected byte 0x") + hex + " where an item should start");
        SkipJunk();
    }

    void Uel() {
        if (s_.Get(p_, kUel.size()) != kUel) {
            Problem(p_, "escape that is no universal exit language");
            ++p_;
            SkipJunk();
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
        // A job whose closing sequence never came (it was cut short): the
        // next job's opening sequence, the next job's "@PJL" after it,
        // starts that job, as a printer takes it.
        if (!options_.form && s_.Get(p_, 4) == "@PJL") {
            JobCut(item.offset);
            NewJob();
            phase_ = Phase::Pjl;
            ++headerItems_;
            Emit(Section::Header, std::move(item));
            return;
        }
        PageLeftOpen(item.offset);
        phase_ = Phase::Closed;
        Emit(Section::Trailer, std::move(item));
    }

    // A form made in PCL or PCL XL opens with its language's signature.
    bool StartsFormLanguage() {
        for (std::string_view signature : {std::string_view("\x1b&f16Y"), std::string_view(") HP-PCL XL")})
            if (s_.Get(p_, signature.size()) == signature) return true;
        return false;
    }

    // Reads the line that starts here, without its line feed, and moves
    // past it; false (read past as junk) when it is longer than a reading
    // holds.
    bool TakeLine(std::string& line, bool& hasLf) {
        Offset end = kNone, next = kNone;
        if (!HeldLine(end, next, hasLf)) return false;
        line = s_.Get(p_, static_cast<std::size_t>(end - p_));
        p_ = next;
        return true;
    }

    void FormLanguage() {
        const Offset start = p_;
        std::string line;
        bool hasLf = false;
        if (!TakeLine(line, hasLf)) return;
        if (!hasLf) Problem(start, "form language line without line feed");
        if (line.size() + 1 > kMaxLineBytes)
            Problem(start, "line of " + std::to_string(line.size() + 1) + " bytes (at most 255)");
        Put(Item{ItemKind::FormLanguage, std::move(line), start, {}, {}});
    }

    void Pjl() {
        const Offset start = p_;
        std::string line;
        bool hasLf = false;
        if (!TakeLine(line, hasLf)) return;
        if (!hasLf) Problem(start, "PJL line without line feed");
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
        // A head of a binary block ends at " <!" before the line feed (and
        // before a universal exit language); a line without it within what
        // a reading holds is over-long.
        const Offset lf = s_.Find('\n', p_, p_ + kMaxHeldLine);
        Offset open = s_.Find(kBlockOpen, p_, lf == kNone ? std::min(s_.Size(), p_ + kMaxHeldLine) : lf);
        if (open != kNone && s_.Find(kUel, p_, open) != kNone) open = kNone;
        const bool binary = open != kNone;
        Offset end = kNone, next = kNone;
        bool hasLf = false;
        if (!binary && !HeldLine(end, next, hasLf)) return;
        std::string head;
        if (binary) {
            head = s_.Get(p_, static_cast<std::size_t>(open - p_));
            if (head.size() + kBlockOpen.size() > kMaxLineBytes)
                Problem(start, "command head of " + std::to_string(head.size() + 3) + " bytes (at most 255)");
        } else {
            std::string line(s_.Get(p_, static_cast<std::size_t>(end - p_)));
            p_ = next;
            if (!hasLf) Problem(start, "command without line feed");
            if (line.empty() || line.back() != ';') {
                // A line that is no command is junk, read past as junk is.
                Problem(start, "command not ended by \";\"");
                SkipBlankLinesBeforeTheFirstJob();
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
            if (!FitsShape(*shape, item.operands)) {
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
        const std::string name = item.name;
        Put(std::move(item));
        if (binary) {
            if (shape && shape->lengthFrom && length < 0) Problem(start, "negative binary block length");
            Block(start, open + kBlockOpen.size(), length,
                  s_.Held()  ? kNone
                  : stopped_ ? 0
                             : visitor_.BlockBytesWanted(last_, name));
        }
    }

    static long long BlockLength(const CommandShape& shape, const Item& head) {
        long long length = Operand(head, shape.lengthFrom);
        if (shape.lengthTimes) length *= Operand(head, shape.lengthTimes);
        return length;
    }

    // The bytes of a block as they are read: their digest, and up to a
    // limit the bytes themselves.
    struct BlockBytes {
        bool digest = false;
        Offset keep = 0; // the most bytes kept; a longer block keeps none
        std::uint32_t hash = kDigestStart;
        std::string text;
        bool kept = true;

        void Take(std::string_view bytes) {
            if (digest) hash = DigestMore(hash, bytes);
            if (!kept) return;
            if (text.size() + bytes.size() > keep) {
                kept = false;
                std::string().swap(text);
                return;
            }
            text.append(bytes);
        }
    };

    // How far before its announced end a block's first closing mark, or the
    // next job's start, may lie and still end it when the mark does not
    // stand at that end: a stream that cannot seek holds the bytes after it
    // until it has read to the announced end, to read them again as items.
    static constexpr Offset kMaxLookBack = kMaxHeldLine;

    // The data of a binary block from dataStart, announced with length bytes
    // (-1: unknown), closed by "!>;\n": where the announced length ends when
    // the closing mark stands there, whatever its bytes hold. Else it ends at
    // the first closing mark, or where the next job starts (the universal
    // exit language and "@PJL": a job cut short inside a block, followed by
    // a whole job, which the block must not swallow), whichever comes first:
    // the first of these after dataStart, when the announced end (or the end
    // of a stream that ends before it) lies at most kMaxLookBack bytes after
    // it; else the first at or after the announced end, those before passed
    // over. Every reading decides alike: a pipe as a file that can seek or
    // the bytes in memory. Its bytes are read once, forward (a file that can
    // seek and whose blocks are not looked at is not read where the mark
    // stands as announced); keep bytes of it go to the item's text.
    void Block(Offset headStart, Offset dataStart, long long length, Offset keep) {
        BlockBytes bytes;
        bytes.digest = keep > 0 || visitor_.WantsBlockDigests();
        bytes.keep = keep;
        const Offset announcedEnd =
            length < 0 ? dataStart : dataStart + std::min<Offset>(static_cast<Offset>(length), kNone / 2);
        Offset close = kNone;
        bool nextJob = false;
        if (length >= 0 && s_.CanSeek() && (!bytes.digest || s_.Held()) &&
            s_.Get(announcedEnd, kBlockClose.size()) == kBlockClose) {
            close = announcedEnd;
            if (s_.Held()) bytes.Take(s_.Get(dataStart, static_cast<std::size_t>(length)));
        } else {
            Offset passed = kNone;
            close = ScanBlock(dataStart, announcedEnd, length >= 0, bytes, passed, nextJob);
            s_.Keep(kNone);
            if (length < 0) { // a head that did not parse: the block runs to the first closing mark
                if (close == kNone) Problem(headStart, "binary block without closing \"!>;\"");
            } else if (close != announcedEnd || nextJob) {
                std::string message = "binary block of " + std::to_string(length) + " bytes announced";
                if (passed != kNone)
                    message += ", \"!>;\" after " + std::to_string(passed - dataStart) +
                               " bytes passed over as more than " + std::to_string(kMaxLookBack) +
                               " bytes before the announced end";
                if (close == kNone)
                    message += ", stream ends after " + std::to_string(s_.Size() - dataStart) + " bytes" +
                               (passed == kNone ? " without \"!>;\"" : "");
                else if (nextJob)
                    message += ", cut after " + std::to_string(close - dataStart) +
                               " bytes where the next job starts";
                else
                    message += ", \"!>;\" found after " + std::to_string(close - dataStart) + " bytes";
                Problem(dataStart, message);
            }
        }
        const Offset dataEnd = close == kNone ? s_.Size() : close;
        Item item{ItemKind::Binary, {}, dataStart, {}, {}, dataEnd - dataStart, bytes.hash};
        if (!bytes.digest) item.digest = 0;
        if (bytes.kept) item.text = std::move(bytes.text);
        Put(std::move(item));
        // The next job is read from its opening sequence on.
        p_ = close == kNone ? s_.Size() : nextJob ? close : close + kBlockClose.size();
    }

    // A place among a block's announced bytes that may end it: its first
    // closing mark, or the first start of the next job; with the block's
    // bytes before it.
    struct BlockStop {
        Offset at = kNone;
        BlockBytes bytes;
        bool passed = false; // lay more than kMaxLookBack before the announced end
    };

    // Reads a block forward from dataStart, its bytes to bytes, and returns
    // where it ends as Block says (kNone: the stream ends first); passed is
    // the first mark when it was passed over, and nextJob tells that the
    // block ends where the next job starts. While the first mark or the
    // first start of a job may still end the block, the window keeps the
    // bytes after it.
    Offset ScanBlock(Offset dataStart, Offset announcedEnd, bool announced, BlockBytes& bytes, Offset& passed,
                     bool& nextJob) {
        // An overlay form holds no job, and what looks like one in it is data.
        const bool jobs = !options_.form;
        constexpr std::size_t kLongest = std::max(kBlockClose.size(), kNextJob.size());
        // The announced bytes, noting the first mark and the first job's
        // start that begin among them.
        Offset at = dataStart;
        BlockStop mark, job;
        job.passed = !jobs;
        auto keep = [&] {
            s_.Keep(std::min(mark.at == kNone ? kNone : mark.at + kBlockClose.size(), job.at));
        };
        while (at < announcedEnd) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<Offset>(Window::kChunk, announcedEnd - at));
            const std::string_view piece = s_.Get(at, n + kLongest - 1);
            if (piece.empty()) break;
            const std::size_t usable = std::min(piece.size(), n);
            for (auto [stop, text] : {std::pair{&mark, kBlockClose}, std::pair{&job, kNextJob}}) {
                if (stop->at != kNone || stop->passed) continue;
                const std::size_t found = piece.find(text);
                if (found >= usable) continue;
                stop->at = at + found;
                stop->bytes = bytes;
                stop->bytes.Take(piece.substr(0, found));
                keep();
            }
            bytes.Take(piece.substr(0, usable));
            at += usable;
            for (BlockStop* stop : {&mark, &job})
                if (stop->at != kNone && at - stop->at > kMaxLookBack) {
                    if (stop == &mark) passed = mark.at;
                    *stop = BlockStop();
                    stop->passed = true;
                    keep();
                }
        }
        if (announced && at == announcedEnd && s_.Get(at, kBlockClose.size()) == kBlockClose) return at;
        if (mark.at != kNone || job.at != kNone) {
            BlockStop& first = mark.at <= job.at ? mark : job;
            nextJob = &first == &job;
            bytes = std::move(first.bytes);
            return first.at;
        }
        // On past the announced bytes to the first mark or job.
        for (;;) {
            const std::string_view piece = s_.Some(at, Window::kChunk, kLongest);
            const std::size_t markAt = piece.find(kBlockClose);
            const std::size_t jobAt = jobs ? piece.find(kNextJob) : std::string_view::npos;
            if (markAt != std::string_view::npos || jobAt != std::string_view::npos) {
                nextJob = jobAt < markAt;
                const std::size_t stop = std::min(markAt, jobAt);
                bytes.Take(piece.substr(0, stop));
                return at + stop;
            }
            if (piece.size() < kLongest) {
                bytes.Take(piece);
                return kNone;
            }
            const std::size_t usable = piece.size() - kLongest + 1;
            bytes.Take(piece.substr(0, usable));
            at += usable;
        }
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
    Place last_; // of the item handed over last
    bool stopped_ = false;
    bool startsAsJob_ = false;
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
    case ItemKind::FormLanguage:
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
    const StreamSummary summary = Reader(window, options, collector).Run();
    file.size = bytes.size();
    file.problemsNotListed =
        summary.problems + summary.unfinished - file.problems.size() - file.unfinished.size();
    // A form made by an application has no header: one job, even when empty.
    if (options.form && file.jobs.empty()) file.jobs.emplace_back();
    return file;
}

namespace {

bool IsDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a folder is this process's folder of descriptors: /proc/PID/fd,
// or /proc/PID/task/TID/fd of one of its threads.
bool IsOwnDescriptorFolder(std::string_view folder) {
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder.substr(0, own.size()) != own) return false;
    folder.remove_prefix(own.size());
    if (folder == "/fd") return true;
    constexpr std::string_view kTask = "/task/", kFd = "/fd";
    return folder.size() > kTask.size() + kFd.size() && folder.substr(0, kTask.size()) == kTask &&
           folder.substr(folder.size() - kFd.size()) == kFd &&
           IsDigits(folder.substr(kTask.size(), folder.size() - kTask.size() - kFd.size()));
}

} // namespace

int OwnDescriptorNamed(std::string path) {
    for (int links = 0; links < 40; ++links) {
        const std::size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        char* real = ::realpath(folder.c_str(), nullptr);
        if (!real) return -1;
        const std::string place = real;
        std::free(real);
        if (IsOwnDescriptorFolder(place) && IsDigits(name) && name.size() < 10 &&
            (name == "0" || name[0] != '0'))
            return std::atoi(name.c_str());
        const std::string full = (place == "/" ? "" : place) + "/" + name;
        char target[4096];
        const ssize_t length = ::readlink(full.c_str(), target, sizeof target);
        if (length <= 0 || std::size_t(length) >= sizeof target) return -1;
        path = target[0] == '/' ? std::string(target, std::size_t(length))
                                : place + "/" + std::string(target, std::size_t(length));
    }
    return -1;
}

namespace {

// A descriptor that reads nothing: a closed standard stream that a tool
// holds as a path descriptor (O_PATH) reads as the closed descriptor it was.
bool ReadsNothing(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_PATH) != 0;
}

// The name of a standard stream in messages, or empty.
std::string StreamName(int fd) {
    return fd == 0 ? "standard input" : fd == 1 ? "standard output" : fd == 2 ? "standard error" : "";
}

} // namespace

std::FILE* OpenForReading(const std::string& path, Offset& size, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (S_ISDIR(info.st_mode)) {
        // A name of a descriptor that reads nothing (a closed standard
        // stream, held) is refused as reading the descriptor is.
        const int fd = OwnDescriptorNamed(path);
        if (fd >= 0 && ReadsNothing(fd)) {
            const std::string stream = StreamName(fd);
            error = "cannot read " + (stream.empty() ? path : stream + " (" + path + ")") + ": " +
                    std::strerror(EBADF);
            return nullptr;
        }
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
    Window window(fileno(file), size, size != kUnknownSize);
    summary = Reader(window, options, visitor).Run(true);
    errno = window.Error();
    return CloseAfterReading(file, window.Failed(), path, error);
}

bool VisitStream(int fd, const std::string& name, const ReadOptions& options, ItemVisitor& visitor,
                 StreamSummary& summary, std::string& error) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        return false;
    }
    // A descriptor open for writing alone is not read, not even as empty,
    // nor one that reads nothing (a closed standard stream, held).
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY || (flags & O_PATH) != 0) {
        error = "cannot read " + name + ": " + std::strerror(flags < 0 ? errno : EBADF);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = "cannot read " + name + ": it is a folder, not a file";
        return false;
    }
    const bool whole = S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
    Window window(fd, whole ? static_cast<Offset>(info.st_size) : kNone, whole);
    summary = Reader(window, options, visitor).Run(true);
    if (window.Failed()) {
        error = "cannot read " + name + ": " + std::strerror(window.Error());
        return false;
    }
    return true;
}

std::uint32_t Digest(std::string_view bytes) {
    return DigestMore(kDigestStart, bytes);
}

std::string NotListed(std::size_t count) {
    return "and " + std::to_string(count) + (count == 1 ? " more problem" : " more problems") +
           " after the first " + std::to_string(kMaxListedProblems) + ", not listed";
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

// The problems listed, and how many more were counted past them.
std::string ProblemLines(const std::vector<Problem>& problems, const std::vector<Problem>& unfinished,
                         std::size_t notListed) {
    std::string out;
    if (problems.empty() && unfinished.empty()) return out;
    out += "problems\n";
    for (const std::vector<Problem>* list : {&problems, &unfinished})
        for (const Problem& problem : *list) {
            AppendOffsetColumn(out, problem.offset);
            out += problem.message;
            out += '\n';
        }
    if (notListed > 0) out += "            " + NotListed(notListed) + "\n";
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
        if (writeError_ != 0) return false;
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
        // A form without items is still one job, as the whole file's listing says.
        if (job_ == 0 && summary.jobs > 0 && !summary.stopped) Write("job 1\n");
        Write(ProblemLines(problems_, unfinished_,
                           summary.problems + summary.unfinished - problems_.size() - unfinished_.size()));
        const std::size_t problems = summary.problems + summary.unfinished;
        if (summary.stopped) {
            Write(std::string(stopped_ == Stopped::AtJobEnd ? "stopped at the end"
                              : stopped_ == Stopped::AfterHeader
                                  ? "stopped after the header"
                                  : "stopped after page " + std::to_string(lastPageSeen_)) +
                  " of job 1, at offset " + std::to_string(summary.bytesRead) +
                  (summary.size == kUnknownSize ? " of a stream not read further"
                                                : " of " + Plural(summary.size, "byte", "bytes")) +
                  "; " + Plural(problems, "problem", "problems") + " in what was read\n");
        } else {
            Write(Plural(static_cast<std::size_t>(summary.jobs), "job", "jobs") + ", " +
                  Plural(static_cast<std::size_t>(summary.pages), "page", "pages") + ", " +
                  Plural(summary.size, "byte", "bytes") + ", " + Plural(problems, "problem", "problems") +
                  "\n");
        }
        result.summary = summary;
        if (writeError_ == 0 && std::fflush(out_) != 0) writeError_ = errno ? errno : EIO;
        result.writeError = writeError_;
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
    // The first write that fails is kept, and nothing is written after it:
    // the reading stops at the next item.
    void Write(const std::string& text) {
        if (writeError_ != 0 || text.empty()) return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) writeError_ = errno ? errno : EIO;
    }

    ListOptions options_;
    std::FILE* out_;
    int writeError_ = 0;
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

// A job read as a form was not read: nothing of it is listed.
void FinishListing(StreamLister& lister, const ReadOptions& read, const StreamSummary& summary,
                   FileListing& result) {
    if (read.form && summary.startsAsJob)
        result.summary = summary;
    else
        lister.Finish(summary, result);
}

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
    out += ProblemLines(file.problems, file.unfinished, file.problemsNotListed);
    const std::size_t problems = file.problems.size() + file.problemsNotListed + file.unfinished.size();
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
    FinishListing(lister, read, summary, result);
    return true;
}

bool ListStream(int fd, const std::string& name, const ReadOptions& read, const ListOptions& options,
                std::FILE* out, FileListing& result, std::string& error) {
    StreamLister lister(options, out);
    StreamSummary summary;
    if (!VisitStream(fd, name, read, lister, summary, error)) return false;
    FinishListing(lister, read, summary, result);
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
