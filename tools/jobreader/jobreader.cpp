#include "tools/jobreader/jobreader.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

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

std::vector<std::string_view> Split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(separator, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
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

// Tokens of one alternative of a shape; "c(i i)" stays one token.
std::vector<std::string_view> ShapeTokens(std::string_view alt) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < alt.size()) {
        if (alt[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = alt[i] == 'c' && i + 1 < alt.size() && alt[i + 1] == '(' ? alt.find(')', i) + 1
                                                                                   : alt.find(' ', i);
        if (end == std::string_view::npos || end == 0) end = alt.size();
        tokens.push_back(alt.substr(i, end - i));
        i = end;
    }
    return tokens;
}

bool MatchOperand(std::string_view token, std::string_view op) {
    if (token == "i") return IsInteger(op);
    if (token == "x") return IsHex(op);
    if (token == "d") return IsDecimal(op);
    if (token == "n") return !op.empty();
    for (std::string_view word : Split(token, '/'))
        if (op == word) return true;
    return false;
}

bool MatchAlternative(std::string_view alt, const std::vector<std::string>& ops) {
    std::size_t at = 0;
    for (std::string_view token : ShapeTokens(alt)) {
        if (token == "*") return true;
        if (token.size() > 2 && token[0] == 'c' && token[1] == '(') {
            long long count = 0;
            if (at >= ops.size() || !IsInteger(ops[at]) || !ParseInteger(ops[at], count) || count < 0)
                return false;
            ++at;
            std::vector<std::string_view> inner = ShapeTokens(token.substr(2, token.size() - 3));
            if (static_cast<unsigned long long>(count) * inner.size() > ops.size() - at) return false;
            for (long long k = 0; k < count; ++k)
                for (std::string_view t : inner)
                    if (!MatchOperand(t, ops[at++])) return false;
            continue;
        }
        if (at >= ops.size() || !MatchOperand(token, ops[at])) return false;
        ++at;
    }
    return at == ops.size();
}

bool MatchShape(const CommandShape& shape, const std::vector<std::string>& ops) {
    for (std::string_view alt : Split(shape.shape, '|'))
        if (MatchAlternative(Trim(alt), ops)) return true;
    return false;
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

class Reader {
  public:
    Reader(std::string_view bytes, const ReadOptions& options) : s_(bytes), options_(options) {}

    JobFile Run() {
        file_.size = s_.size();
        if (options_.form) {
            NewJob();
            phase_ = Phase::Language;
        }
        while (p_ < s_.size() && !stopped_)
            Step();
        return std::move(file_);
    }

  private:
    enum class Phase { Start, Pjl, Language, Closed };

    void Problem(std::size_t offset, std::string message) {
        if (file_.problems.size() < kMaxProblems) file_.problems.push_back({offset, std::move(message)});
    }

    void NewJob() {
        file_.jobs.emplace_back();
        pageOpen_ = false;
    }
    Job& CurrentJob() {
        if (file_.jobs.empty()) NewJob();
        return file_.jobs.back();
    }

    // Skips to the byte after the next line feed.
    void Resync() {
        std::size_t lf = s_.find('\n', p_);
        p_ = lf == std::string_view::npos ? s_.size() : lf + 1;
    }

    void Step() {
        char c = s_[p_];
        if (phase_ == Phase::Closed && c != '\x1b') {
            Problem(p_, "text after the closing universal exit language");
            stopped_ = true;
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
        if (s_.substr(p_, kUel.size()) != kUel) {
            Problem(p_, "escape that is no universal exit language");
            ++p_;
            return;
        }
        Item item{ItemKind::Uel, std::string(kUel), p_, {}, {}};
        p_ += kUel.size();
        if (phase_ == Phase::Start || phase_ == Phase::Closed) {
            if (phase_ == Phase::Closed || file_.jobs.empty() || !CurrentJob().header.empty() ||
                !CurrentJob().pages.empty())
                NewJob();
            CurrentJob().header.push_back(std::move(item));
            phase_ = Phase::Pjl;
            return;
        }
        Job& job = CurrentJob();
        if (phase_ == Phase::Pjl && job.header.size() == 1 && job.pages.empty()) {
            job.header.push_back(std::move(item)); // a repeated opening sequence
            return;
        }
        job.trailer.push_back(std::move(item));
        phase_ = Phase::Closed;
        pageOpen_ = false;
    }

    void Pjl() {
        std::size_t start = p_;
        std::size_t lf = s_.find('\n', p_);
        std::string_view line =
            s_.substr(p_, lf == std::string_view::npos ? std::string_view::npos : lf - p_);
        p_ = lf == std::string_view::npos ? s_.size() : lf + 1;
        if (lf == std::string_view::npos) Problem(start, "PJL line without line feed");
        bool piecewise = false;
        for (std::string_view prefix : kPiecewisePjl)
            piecewise |= StartsWith(line, prefix);
        if (line.size() + 1 > kMaxLineBytes && !piecewise)
            Problem(start, "line of " + std::to_string(line.size() + 1) + " bytes (at most 255)");
        if (!(line == "@PJL" || StartsWith(line, "@PJL COMMENT ") ||
              StartsWith(line, "@PJL ENTER LANGUAGE = ") ||
              (StartsWith(line, "@PJL SET ") && line.find(" = ") != std::string_view::npos)))
            Problem(start, "PJL line of unknown shape");
        if (phase_ == Phase::Start) Problem(start, "PJL line before the universal exit language");
        if (phase_ == Phase::Language) Problem(start, "PJL line after @PJL ENTER LANGUAGE");
        if (StartsWith(line, "@PJL ENTER LANGUAGE = ")) phase_ = Phase::Language;
        if (phase_ == Phase::Start) phase_ = Phase::Pjl;
        Place(Item{ItemKind::Pjl, std::string(line), start, {}, {}});
    }

    // Header items before the first page; page items after.
    void Place(Item item) {
        Job& job = CurrentJob();
        if (!pageOpen_ && job.pages.empty() && item.kind != ItemKind::Command) {
            job.header.push_back(std::move(item));
            return;
        }
        if (!pageOpen_ && job.pages.empty() && item.kind == ItemKind::Command && item.name == "ini") {
            job.header.push_back(std::move(item));
            return;
        }
        if (!pageOpen_) {
            if (item.kind != ItemKind::Command) { // a PJL line between pages: keep it with the page before
                if (job.pages.empty()) job.pages.emplace_back();
                job.pages.back().items.push_back(std::move(item));
                return;
            }
            job.pages.emplace_back();
            pageOpen_ = true;
        }
        Page& page = job.pages.back();
        bool eject = item.kind == ItemKind::Command && item.name == "prn";
        page.items.push_back(std::move(item));
        if (eject) {
            page.ejected = true;
            pageOpen_ = false;
        }
    }

    void Command() {
        const std::size_t start = p_;
        std::size_t lf = s_.find('\n', p_);
        std::size_t end = lf == std::string_view::npos ? s_.size() : lf;
        std::size_t open = s_.substr(0, end).find(kBlockOpen, p_);
        bool binary = open != std::string_view::npos;
        std::string_view head;
        if (binary) {
            head = s_.substr(p_, open - p_);
            if (head.size() + kBlockOpen.size() > kMaxLineBytes)
                Problem(start, "command head of " + std::to_string(head.size() + 3) + " bytes (at most 255)");
        } else {
            std::string_view line = s_.substr(p_, end - p_);
            p_ = lf == std::string_view::npos ? s_.size() : lf + 1;
            if (lf == std::string_view::npos) Problem(start, "command without line feed");
            if (line.empty() || line.back() != ';') {
                Problem(start, "command not ended by \";\"");
                return;
            }
            head = line.substr(0, line.size() - 1);
            const CommandShape* row = head.size() >= 3 ? FindCommandShape(head.substr(0, 3)) : nullptr;
            if (line.size() + 1 > kMaxLineBytes && !(row && HasRepeat(*row)))
                Problem(start, "line of " + std::to_string(line.size() + 1) + " bytes (at most 255)");
        }

        Item item{ItemKind::Command, std::string(head), start, {}, {}};
        bool named = head.size() >= 3 && (head.size() == 3 || head[3] == ' ');
        for (std::size_t i = 0; i < 3 && i < head.size(); ++i)
            named &= head[i] >= 'a' && head[i] <= 'z';
        const CommandShape* shape = named ? FindCommandShape(head.substr(0, 3)) : nullptr;
        if (named) item.name = std::string(head.substr(0, 3));
        if (!named) {
            Problem(start, "command without a three-letter name");
        } else if (!shape) {
            Problem(start, "unknown command \"" + item.name + "\"");
        } else {
            std::string_view rest = head.size() > 3 ? head.substr(4) : std::string_view();
            if (std::string_view(shape->shape) == "*") {
                item.operands.emplace_back(rest);
            } else if (head.size() > 3) {
                for (std::string_view op : Split(rest, ' '))
                    item.operands.emplace_back(op);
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
        Place(std::move(item));
        if (binary) {
            long long length = shape && shape->lengthFrom ? BlockLength(*shape) : -1;
            if (shape && shape->lengthFrom && length < 0) Problem(start, "negative binary block length");
            Block(start, open + kBlockOpen.size(), length);
        }
    }

    long long BlockLength(const CommandShape& shape) {
        const Item& head = LastItem();
        long long length = Operand(head, shape.lengthFrom);
        if (shape.lengthTimes) length = SaturatedProduct(length, Operand(head, shape.lengthTimes));
        return length;
    }

    const Item& LastItem() {
        Job& job = CurrentJob();
        return job.pages.empty() || job.pages.back().items.empty() ? job.header.back()
                                                                   : job.pages.back().items.back();
    }

    // The data of a binary block from dataStart, announced with length bytes
    // (-1: unknown), closed by "!>;\n".
    void Block(std::size_t headStart, std::size_t dataStart, long long length) {
        std::size_t close = s_.find(kBlockClose, dataStart);
        if (length < 0) { // a head that did not parse: the block runs to the first closing mark
            if (close == std::string_view::npos) Problem(headStart, "binary block without closing \"!>;\"");
        } else if (static_cast<unsigned long long>(length) + kBlockClose.size() <= s_.size() - dataStart &&
                   s_.substr(dataStart + static_cast<std::size_t>(length), kBlockClose.size()) ==
                       kBlockClose) {
            close = dataStart + static_cast<std::size_t>(length);
        } else {
            std::string message = "binary block of " + std::to_string(length) + " bytes announced";
            if (close == std::string_view::npos)
                message +=
                    ", stream ends after " + std::to_string(s_.size() - dataStart) + " bytes without \"!>;\"";
            else
                message += ", \"!>;\" found after " + std::to_string(close - dataStart) + " bytes";
            Problem(dataStart, message);
        }
        std::size_t dataEnd = close == std::string_view::npos ? s_.size() : close;
        Place(Item{
            ItemKind::Binary, std::string(s_.substr(dataStart, dataEnd - dataStart)), dataStart, {}, {}});
        p_ = close == std::string_view::npos ? s_.size() : close + kBlockClose.size();
    }

    std::string_view s_;
    ReadOptions options_;
    std::size_t p_ = 0;
    Phase phase_ = Phase::Start;
    bool pageOpen_ = false;
    bool stopped_ = false;
    JobFile file_;
};

std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

std::string OffsetColumn(std::size_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "%10zu  ", offset);
    return text;
}

} // namespace

JobFile ReadJob(std::string_view bytes, const ReadOptions& options) {
    return Reader(bytes, options).Run();
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

std::uint32_t Digest(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

std::string Describe(const Item& item) {
    switch (item.kind) {
    case ItemKind::Uel:
        return "UEL (ESC %-12345X)";
    case ItemKind::Pjl:
        return Escape(item.text);
    case ItemKind::Command: {
        const CommandShape* shape = FindCommandShape(item.name);
        return Escape(item.text) + (shape && shape->lengthFrom ? " <!" : ";");
    }
    case ItemKind::Binary: {
        char text[64];
        std::snprintf(text, sizeof text, "    %zu bytes, digest %08X !>;", item.text.size(),
                      Digest(item.text));
        return text;
    }
    }
    return "";
}

std::string Listing(const JobFile& file, const ListOptions& options) {
    std::ostringstream out;
    for (std::size_t j = 0; j < file.jobs.size(); ++j) {
        const Job& job = file.jobs[j];
        out << "job " << j + 1 << "\n";
        if (!job.header.empty()) {
            out << "  header\n";
            for (const Item& item : job.header)
                out << OffsetColumn(item.offset) << Describe(item) << "\n";
        }
        if (options.headerOnly) continue;
        for (std::size_t p = 0; p < job.pages.size(); ++p) {
            const int pageNumber = static_cast<int>(p) + 1;
            const Page& page = job.pages[p];
            if (pageNumber < options.firstPage || pageNumber > options.lastPage) continue;
            out << "  page " << p + 1 << (page.ejected ? "" : " (not ejected)") << "\n";
            for (const Item& item : page.items)
                out << OffsetColumn(item.offset) << Describe(item) << "\n";
        }
        if (!job.trailer.empty()) {
            out << "  trailer\n";
            for (const Item& item : job.trailer)
                out << OffsetColumn(item.offset) << Describe(item) << "\n";
        }
    }
    if (!file.problems.empty()) {
        out << "problems\n";
        for (const Problem& problem : file.problems)
            out << OffsetColumn(problem.offset) << problem.message << "\n";
    }
    out << file.jobs.size() << (file.jobs.size() == 1 ? " job, " : " jobs, ") << PageCount(file)
        << (PageCount(file) == 1 ? " page, " : " pages, ") << file.size << " bytes, " << file.problems.size()
        << (file.problems.size() == 1 ? " problem\n" : " problems\n");
    return out.str();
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
        if (item.kind == ItemKind::Binary)
            texts.push_back("<" + std::to_string(item.text.size()) + " bytes>");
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
