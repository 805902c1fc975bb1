// The book file: comma-separated text in the ANSI code page, lines ending in
// CR LF, a comment header, the marker line "FILE = DIR", a header row naming
// the broadcast groups, one row per person and per empty folder, and the end
// byte 0x1A. A cell is quoted when it holds a comma or begins with a double
// quote or "#"; inside a quoted cell quotes are doubled. The reader also takes
// what other programs make of such a file: any cell quoted, comment lines
// quoted, LF or CR line ends, line breaks inside quoted cells (read as
// blanks), UTF-8 and UTF-16 text.
#include "phonebook/phonebook.h"

#include "phonebook/dialogs.h"

#include <w32/kernel.h>
#include <w32/text.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace phonebook {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr const char* kCrLf = "\r\n";
// Longer than any line the format holds (twenty cells of at most 40 bytes,
// even with every byte a doubled quote): a longer line is damage.
constexpr size_t kLongestLine = 4096;

// The header comment lines 23 to 32: one per group, in this order.
constexpr UINT kGroupLines[kGroupCount] = {45, 46, 47, 48, 49, 58, 59, 60, 61, 62};

size_t CharLength(const std::string& s, size_t i) {
    return IsDBCSLeadByteEx(CP_ACP, BYTE(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// The position of the first whole character c at or after from, or npos.
size_t FindChar(const std::string& s, char c, size_t from) {
    for (size_t i = from; i < s.size(); i += CharLength(s, i))
        if (s[i] == c) return i;
    return std::string::npos;
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The value of an optional sign and decimal digits after leading white space.
int LeadingInteger(const std::string& cell) {
    size_t i = 0;
    while (i < cell.size() && IsBlank(cell[i]))
        ++i;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) negative = cell[i++] == '-';
    long long v = 0;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9') {
        if (v < 0x80000000LL) v = v * 10 + (cell[i] - '0');
        ++i;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    if (v < -0x80000000LL) v = -0x80000000LL;
    return int(v);
}

// Whether a number cell holds an integer that fits in 32 bits and nothing
// else (white space around it aside).
bool IsCleanInteger(const std::string& cell) {
    size_t i = 0;
    while (i < cell.size() && IsBlank(cell[i]))
        ++i;
    if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
    const size_t digits = i;
    long long v = 0;
    while (i < cell.size() && cell[i] >= '0' && cell[i] <= '9' && v <= 0x80000000LL)
        v = v * 10 + (cell[i++] - '0');
    const bool any = i > digits;
    while (i < cell.size() && IsBlank(cell[i]))
        ++i;
    return any && i == cell.size() && v <= 0x7FFFFFFFLL;
}

// Whether a cell must be quoted to be read back whole: it holds a comma, or
// begins with a double quote (read as an opening quote) or with "#" (a
// comment line when it is a row's first cell). A quote inside a cell that
// needs none stays bare, as readers without an escape for quotes read it.
bool NeedsQuotes(const std::string& text) {
    return (!text.empty() && (text[0] == '#' || text[0] == '"')) ||
           FindChar(text, ',', 0) != std::string::npos;
}

// "%-13s": the text left-justified, padded with spaces to 13 bytes.
std::string GroupLine(UINT id, const std::string& name) {
    std::string format = LoadText(id);
    std::string padded = name;
    if (padded.size() < 13) padded.append(13 - padded.size(), ' ');
    size_t at = format.find("%-13s");
    return at == std::string::npos ? format : format.substr(0, at) + padded + format.substr(at + 5);
}

// ---------------------------------------------------------------------------
// The file's bytes and their text

// Far more than the longest book the window can hold: what lies beyond is
// not read.
constexpr size_t kLargestBook = 16u << 20;

// Reads the file, at most kLargestBook bytes of it (cut tells whether there
// was more); NO_ERROR or the error that stopped it.
DWORD ReadWholeFile(const std::string& path, std::string& bytes, bool& cut) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() != NO_ERROR ? GetLastError() : ERROR_READ_FAULT;
    DWORD error = NO_ERROR;
    char buf[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buf, sizeof buf, &got, nullptr)) {
            error = GetLastError() != NO_ERROR ? GetLastError() : ERROR_READ_FAULT;
            break;
        }
        if (got == 0) break;
        if (bytes.size() + got > kLargestBook) {
            cut = true;
            break;
        }
        bytes.append(buf, got);
    }
    CloseHandle(file);
    return error;
}

// The stamp of a file that holds bytes: its size and their 64-bit FNV-1a hash.
BookStamp StampOf(const std::string& bytes) {
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (char c : bytes)
        hash = (hash ^ BYTE(c)) * 0x100000001B3ULL;
    return BookStamp{true, bytes.size(), hash};
}

// A book's text in the ANSI code page.
struct BookText {
    std::string text;
    const char* encoding = nullptr; // the Unicode encoding the file was written in
    bool replaced = false;          // characters the code page lacks became the default character
    bool cut = false;               // UTF-16 text ending in half a character
};

bool ValidIn(UINT codePage, const std::string& bytes) {
    return bytes.empty() || MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                                int(bytes.size()), nullptr, 0) > 0;
}

std::string AnsiFromWide(const std::u16string& wide, bool& replaced) {
    if (wide.empty()) return {};
    BOOL used = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, &used);
    replaced = used != FALSE;
    return out;
}

// The text of the file as far as text reading goes (to the first end-of-file
// character). A file with a UTF-16 or UTF-8 byte-order mark, or one that is
// valid UTF-8 and not valid in the ANSI code page, is Unicode text and is
// turned into the code page.
BookText DecodeBook(const std::string& bytes) {
    BookText book;
    const auto startsWith = [&](const char* mark) { return bytes.rfind(mark, 0) == 0; };
    if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        const bool bigEndian = bytes[0] == '\xFE';
        std::u16string wide;
        book.cut = bytes.size() % 2 != 0;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const char16_t c = bigEndian ? char16_t(BYTE(bytes[i]) << 8 | BYTE(bytes[i + 1]))
                                         : char16_t(BYTE(bytes[i]) | BYTE(bytes[i + 1]) << 8);
            if (c == kEndOfFile) break;
            wide += c;
        }
        book.encoding = "UTF-16";
        book.text = AnsiFromWide(wide, book.replaced);
        return book;
    }
    std::string text = bytes.substr(0, bytes.find(kEndOfFile));
    bool utf8 = false;
    if (startsWith("\xEF\xBB\xBF")) {
        text.erase(0, 3);
        utf8 = true;
    } else {
        bool ascii = true;
        for (char c : text)
            ascii = ascii && BYTE(c) < 0x80;
        utf8 = !ascii && ValidIn(CP_UTF8, text) && !ValidIn(CP_ACP, text);
    }
    if (!utf8) {
        book.text = std::move(text);
        return book;
    }
    std::u16string wide;
    if (!text.empty()) {
        const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
        wide.assign(size_t(n > 0 ? n : 0), u'\0');
        if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    }
    book.encoding = "UTF-8";
    book.text = AnsiFromWide(wide, book.replaced);
    return book;
}

// Drops what no row can hold: NUL bytes, and lead bytes without their trail
// byte (a file cut inside a double-byte character), which would otherwise
// swallow the comma after them. Returns whether anything was dropped.
bool DropBrokenBytes(std::string& line) {
    std::string out;
    bool dropped = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const BYTE b = BYTE(line[i]);
        if (b == 0) {
            dropped = true;
        } else if (IsDBCSLeadByteEx(CP_ACP, b)) {
            const BYTE t = i + 1 < line.size() ? BYTE(line[i + 1]) : 0;
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
                out += line[i];
                out += line[++i];
            } else {
                dropped = true;
            }
        } else {
            out += line[i];
        }
    }
    if (dropped) line.swap(out);
    return dropped;
}

// Whether a line holds no row: every cell empty, or a comment line written
// with its one cell quoted (as CSV writers that quote every cell write it).
bool IsBlankOrQuotedComment(const std::string& line) {
    size_t pos = 0;
    std::string field;
    bool first = true;
    while (CPB_MainDlg::NextCsvField(line, pos, field)) {
        const bool comment = first && line[0] == '"' && !field.empty() && field[0] == '#';
        if (!field.empty() && !comment) return false;
        first = false;
    }
    return true;
}

// The line that starts at at (it ends at CR LF, LF or CR); at moves past its
// line end.
std::string NextLine(const std::string& text, size_t& at) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = std::min(text.size(), end + (text.compare(end, 2, kCrLf) == 0 ? 2 : 1));
    return line;
}

// The next line from at that may hold a row (empty lines, comment lines and
// lines of empty cells are passed over), with what no row can hold dropped
// (damaged then set); false at the end.
bool NextRowLine(const std::string& text, size_t& at, std::string& line, bool& damaged) {
    while (at < text.size()) {
        line = NextLine(text, at);
        if (line.size() > kLongestLine) damaged = true;
        if (DropBrokenBytes(line)) damaged = true;
        if (!line.empty() && line[0] != '#' && !IsBlankOrQuotedComment(line)) return true;
    }
    return false;
}

// The closing quote of a quoted cell whose text starts at from: the first
// quote that is not one of a doubled pair; npos when the cell does not end.
size_t ClosingQuote(const std::string& row, size_t from) {
    for (size_t q = FindChar(row, '"', from); q != std::string::npos; q = FindChar(row, '"', q + 2))
        if (q + 1 >= row.size() || row[q + 1] != '"') return q;
    return std::string::npos;
}

// The opening quote of the quoted cell that is still open at the end of the
// row, its cells read from the cell that starts at from; npos when every
// cell is closed. Cells are split as NextCsvField splits them.
size_t OpenQuotedCell(const std::string& row, size_t from) {
    for (size_t at = from; at < row.size();) {
        if (row[at] == '"') {
            const size_t close = ClosingQuote(row, at + 1);
            if (close == std::string::npos) return at;
            at = close + 1;
        }
        const size_t comma = FindChar(row, ',', at);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return std::string::npos;
}

// What a line does to a quoted cell that the lines before it left open: the
// cell goes on past it (it holds no closing quote, or a later cell of the
// line is left open in turn), ends in it (no cell of the line is left open),
// or cannot be read (its closing quote is followed by something other than a
// comma). It depends on the line alone.
enum class OpenCell { GoesOn, Ends, Broken };
OpenCell AfterLine(const std::string& line) {
    const size_t close = ClosingQuote(line, 0);
    if (close == std::string::npos) return OpenCell::GoesOn;
    if (close + 1 < line.size() && line[close + 1] != ',') return OpenCell::Broken;
    return OpenQuotedCell(line, close + 1) == std::string::npos ? OpenCell::Ends : OpenCell::GoesOn;
}

// The rows of a book from a start on, each found as NextRowLine finds its
// first line. A quoted cell still open at the end of a line goes on over the
// following lines, each line end read as one blank (joined then set), up to
// its closing quote, which a comma or the end of a line must follow. A row
// whose quoted cell does not end so within kLongestLine bytes cannot be
// read: it is passed over whole (damaged set), and the lines after its first
// line are read as rows of their own, as nothing tells where such a row
// would end.
//
// What a line does to an open cell depends on the line alone, so the lines
// looked at for one row are kept (their ends, lengths and what they do)
// for the rows after it: every line is looked at once however many rows
// that open a quote lie before it.
class BookRows {
  public:
    BookRows(const std::string& text, size_t start) : text_(text), at_(start), ahead_(start) {}

    // The next row; false at the end.
    bool Next(std::string& row, bool& damaged, bool& joined) {
        while (NextRowLine(text_, at_, row, damaged)) {
            if (OpenQuotedCell(row, 0) == std::string::npos) return true;
            Forget();
            // Lines are looked at while no line has ended or broken the open
            // cell and the row joined so far would fit.
            while ((lines_.empty() || lines_.back().cell == OpenCell::GoesOn) && ahead_ < text_.size() &&
                   row.size() + joinedLength_ <= kLongestLine) {
                std::string line = NextLine(text_, ahead_);
                DropBrokenBytes(line);
                lines_.push_back(Line{ahead_, line.size() + 1, AfterLine(line)});
                joinedLength_ += line.size() + 1;
            }
            if (!lines_.empty() && lines_.back().cell == OpenCell::Ends &&
                row.size() + joinedLength_ <= kLongestLine) {
                row.reserve(row.size() + joinedLength_);
                while (at_ < ahead_) {
                    std::string line = NextLine(text_, at_);
                    if (DropBrokenBytes(line)) damaged = true;
                    row += ' ';
                    row += line;
                }
                lines_.clear();
                joinedLength_ = 0;
                joined = true;
                return true;
            }
            damaged = true;
        }
        return false;
    }

  private:
    // A line looked at past a row's first line: where the next line starts,
    // the bytes it adds to a joined row (its kept bytes and the blank for
    // the line end before it), and what it does to an open cell.
    struct Line {
        size_t end;
        size_t length;
        OpenCell cell;
    };

    // Drops the lines that lie before at_ (read as rows or passed over since
    // they were looked at); the kept ones start at at_.
    void Forget() {
        while (!lines_.empty() && lines_.front().end <= at_) {
            joinedLength_ -= lines_.front().length;
            lines_.pop_front();
        }
        if (lines_.empty()) ahead_ = at_;
    }

    const std::string& text_;
    size_t at_;    // where the next row line is looked for
    size_t ahead_; // the end of the last line kept, where looking ahead goes on
    std::deque<Line> lines_;
    size_t joinedLength_ = 0; // the length the kept lines add to a joined row
};

// Where the rows of a book start: just after its marker line ("FILE", and
// "DIR" at least five bytes after its start), or npos when there is none.
// Lines before the marker are never rows. empty tells whether the text held
// nothing but blank lines.
size_t RowsStart(const std::string& text, bool& empty, bool& damaged) {
    empty = text.find_first_not_of("\r\n") == std::string::npos;
    std::string line;
    for (size_t at = 0; NextRowLine(text, at, line, damaged);) {
        const size_t fileAt = line.find("FILE");
        if (fileAt != std::string::npos && line.find("DIR", fileAt + 5) != std::string::npos) return at;
    }
    return std::string::npos;
}

// Writes the pieces into a new file in the folder of path, flushes it, and
// only then puts it in the place of path: a failure leaves path as it was and
// removes the new file.
enum class WriteResult { Written, NotCreated, NotWritten };
WriteResult WriteReplacing(const std::string& path, const std::vector<std::string>& pieces) {
    const size_t cut = path.find_last_of("\\/");
    const std::u16string folder = Wide(cut == std::string::npos ? "." : path.substr(0, cut + 1));
    StagingFile staging;
    HANDLE file = staging.Create(folder);
    if (file == INVALID_HANDLE_VALUE)
        return staging.FolderRefused() ? WriteResult::NotCreated : WriteResult::NotWritten;
    const std::u16string temp = staging.Path();
    bool ok = true;
    for (const std::string& piece : pieces) {
        DWORD written = 0;
        ok = WriteFile(file, piece.data(), DWORD(piece.size()), &written, nullptr) && written == piece.size();
        if (!ok) break;
    }
    ok = ok && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    ok = ok &&
         MoveFileExW(temp.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (ok) return WriteResult::Written;
    DeleteFileW(temp.c_str());
    return WriteResult::NotWritten;
}

} // namespace

bool CPB_MainDlg::NextCsvField(const std::string& line, size_t& pos, std::string& field, bool* malformed) {
    const size_t n = line.size();
    field.clear();
    if (pos >= n) return false;
    size_t at = pos;
    if (line[pos] == '"') {
        // A doubled quote stands for one quote; a lone quote ends the field.
        at = pos + 1;
        for (;;) {
            const size_t quote = FindChar(line, '"', at);
            if (quote == std::string::npos) {
                field += line.substr(at);
                pos = n;
                if (malformed) *malformed = true;
                return true;
            }
            field += line.substr(at, quote - at);
            at = quote + 1;
            if (at < n && line[at] == '"') {
                field += '"';
                ++at;
                continue;
            }
            break;
        }
    }
    // Up to the next comma (after a quoted part: what stands between its
    // closing quote and the comma stays with the field).
    const size_t comma = FindChar(line, ',', at);
    const size_t end = comma == std::string::npos ? n : comma;
    if (at != pos && end > at && malformed) *malformed = true;
    field += line.substr(at, end - at);
    pos = comma == std::string::npos ? n : comma + 1;
    return true;
}

CPB_CsvRow CPB_MainDlg::ParseCsvRow(const std::string& line, int filter) {
    CPB_CsvRow row;
    size_t pos = 0;
    std::string f;
    bool damaged = false;
    const auto next = [&] { return NextCsvField(line, pos, f, &damaged); };
    const auto text = [&](size_t max) {
        damaged = damaged || f.size() > max;
        return LeftBytes(f, max);
    };
    const auto number = [&] {
        damaged = damaged || (!f.empty() && !IsCleanInteger(f));
        return LeadingInteger(f);
    };
    [&] {
        if (!next()) return;
        row.name = text(kTextBytes);
        if (!next()) return;
        const std::string fax = text(kFaxBytes);
        row.fax = filter > 0
                      ? CPB_PersonDlg::FilterFaxNumber(fax, hwnd_, readingBook_ ? &faxFiltered_ : nullptr)
                      : fax;
        for (std::string* cell : {&row.company, &row.department}) {
            if (!next()) return;
            *cell = text(kTextBytes);
        }
        if (!next()) return;
        row.ecm = number();
        if (!next()) return;
        row.overseas = number();
        if (!next()) return;
        row.v34_mode = number();
        if (row.v34_mode != 0) row.ecm = 1;
        for (std::string& folder : row.folder) {
            if (!next()) return;
            folder = text(kTextBytes);
        }
        for (std::string& group : row.group) {
            if (!next()) return;
            group = text(kTextBytes);
            number();
        }
    }();
    rowDamaged_ = rowDamaged_ || damaged;
    return row;
}

std::string CPB_MainDlg::QuoteCsvField(const std::string& text, bool addComma) {
    std::string out;
    if (NeedsQuotes(text)) {
        out = "\"";
        for (size_t i = 0; i < text.size(); i += CharLength(text, i)) {
            out.append(text, i, CharLength(text, i));
            if (text[i] == '"') out += '"';
        }
        out += '"';
    } else {
        out = text;
    }
    if (addComma) out += ',';
    return out;
}

bool CPB_MainDlg::IsGroupMember(HTREEITEM node, int id) {
    for (HTREEITEM c = NextItem(node, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT))
        if (ItemData(c) == LPARAM(id)) return true;
    return false;
}

std::string CPB_MainDlg::FormatCsvRow(const std::string& f1, const std::string& f2, const std::string& f3,
                                      int id) {
    if (id == -1)
        return ",,,,,,," + QuoteCsvField(f1, true) + QuoteCsvField(f2, true) + QuoteCsvField(f3, false) +
               kCrLf;
    for (const auto& p : State().persons) {
        if (!p || p->id != id) continue;
        std::string row = QuoteCsvField(p->name, true) + QuoteCsvField(p->fax, true) +
                          QuoteCsvField(p->company, true) + QuoteCsvField(p->department, true);
        row += std::to_string(p->ecm) + "," + std::to_string(p->overseas) + "," +
               std::to_string(p->v34_mode) + ",";
        row += QuoteCsvField(f1, true) + QuoteCsvField(f2, true) + QuoteCsvField(f3, false);
        for (HTREEITEM node : State().groupNodes)
            row += IsGroupMember(node, id) ? ",1" : ",";
        return row + kCrLf;
    }
    return kCrLf;
}

void CPB_MainDlg::EnsureFolderPath(const std::string& f1, const std::string& f2, const std::string& f3) {
    HTREEITEM parent = State().bookRoot;
    for (const std::string* name : {&f1, &f2, &f3}) {
        if (name->empty()) return;
        HTREEITEM folder = FindFolderChild(parent, *name);
        parent = folder ? folder : InsertTreeItem(parent, *name, true, -1);
    }
}

void CPB_MainDlg::AddToGroupsFromRow(const CPB_CsvRow& row, int id) {
    for (int i = 0; i < kGroupCount; ++i)
        if (LeadingInteger(row.group[size_t(i)]) == 1)
            InsertTreeItem(State().groupNodes[size_t(i)], row.name, false, id);
}

// ---------------------------------------------------------------------------
// Reading

int CPB_MainDlg::ReadBookRows(const std::string& text, size_t start, bool& damaged, bool& joined) {
    LibraryState& st = State();
    st.rows.assign(kRowSlots, CPB_CsvRow{});
    int e = 0;
    bool groupsMade = false;
    std::string line;
    for (BookRows rows(text, start); rows.Next(line, damaged, joined);) {
        if (e == kRowSlots) {
            ShowMessage(hwnd_, 20);
            break;
        }
        CPB_CsvRow& row = st.rows[size_t(e)];
        rowDamaged_ = false;
        row = ParseCsvRow(line, e > 0 ? 1 : 0);
        // The header row's number columns hold their titles.
        if (e > 0 && rowDamaged_) damaged = true;
        if (!groupsMade) {
            CreateGroupNodes(&row);
            groupsMade = true;
        }
        if (!row.name.empty() && !row.fax.empty()) {
            ++e;
        } else {
            // A name without a FAX number (or the other way round) is no
            // person the book can hold.
            if (row.name.empty() != row.fax.empty() || !row.company.empty() || !row.department.empty())
                damaged = true;
            EnsureFolderPath(row.folder[0], row.folder[1], row.folder[2]);
        }
    }
    return e;
}

bool CPB_MainDlg::LoadBookCsv(const std::string& path, const std::string& name) {
    LibraryState& st = State();
    std::string bytes;
    bool damaged = false;
    const DWORD error = ReadWholeFile(path, bytes, damaged);
    if (error != NO_ERROR) {
        lastRead_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BookRead::Missing
                                                                                   : BookRead::Unreadable;
        // A missing file gives a new book: there is nothing on disk to keep.
        if (lastRead_ == BookRead::Missing) onDisk_ = BookStamp{};
        return false;
    }
    const BookStamp stamp = StampOf(bytes);
    const BookText book = DecodeBook(bytes);
    bytes.clear();
    damaged = damaged || book.cut;
    // A file without the marker holds no book: an empty one is a new book, any
    // other is not taken for one (a save would put a book in its place).
    bool empty = false;
    const size_t start = RowsStart(book.text, empty, damaged);
    if (start == std::string::npos && !empty) {
        lastRead_ = BookRead::NotABook;
        return false;
    }
    lastRead_ = BookRead::Loaded;
    onDisk_ = stamp;

    // The file could be read: its book takes the place of the open one.
    DeleteAllPersons();
    HWND tree = Item(IDC_TREE);
    SendMessageW(tree, TVM_DELETEITEM, 0, LPARAM(TVI_ROOT));
    st.groupsRoot = nullptr;
    st.groupNodes.fill(nullptr);
    st.bookRoot = InsertTreeItem(nullptr, name, true, -1);
    st.saveAsOnly = false;

    readingBook_ = true;
    faxFiltered_ = false;
    bool joined = false;
    const int e = start == std::string::npos ? 0 : ReadBookRows(book.text, start, damaged, joined);
    // Without a data row the book still gets its groups, with their default names.
    if (!st.groupsRoot) CreateGroupNodes(nullptr);
    readingBook_ = false;
    freeSlot_ = 0;
    st.nextPersonId = 0;
    for (int i = 1; i < e; ++i) {
        const CPB_CsvRow& row = st.rows[size_t(i)];
        HTREEITEM parent = st.bookRoot;
        for (const std::string& folder : row.folder) {
            if (folder.empty()) break;
            HTREEITEM child = FindFolderChild(parent, folder);
            parent = child ? child : InsertTreeItem(parent, folder, true, -1);
        }
        const int id = StoreNewPerson(row, freeSlot_++).id;
        InsertTreeItem(parent, row.name, false, id);
        AddToGroupsFromRow(row, id);
    }

    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.bookRoot));
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, LPARAM(st.groupsRoot));
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, LPARAM(st.bookRoot));
    ShowItem(st.bookRoot);
    UpdateWindow(hwnd_);
    if (book.replaced) ShowMessage(hwnd_, IDS_BOOK_ENCODING, MB_OK, book.encoding);
    if (faxFiltered_) ShowMessage(hwnd_, IDS_FAX_FILTERED, MB_OK, name);
    if (joined) ShowMessage(hwnd_, IDS_BREAKS_IN_CELLS, MB_OK, name);
    if (damaged) ShowMessage(hwnd_, IDS_BOOK_DAMAGED, MB_OK, name);
    return true;
}

// ---------------------------------------------------------------------------
// Writing

bool CPB_MainDlg::ChangedOnDisk(const std::string& path) {
    std::string bytes;
    bool cut = false;
    // A file that is gone holds nothing a save could lose; one that cannot be
    // read is left to the save, which reports what fails.
    if (ReadWholeFile(path, bytes, cut) != NO_ERROR) return false;
    return !(StampOf(bytes) == onDisk_);
}

void CPB_MainDlg::WalkForSave(HTREEITEM item, std::vector<std::string>& folders,
                              std::vector<std::string>& out) {
    const auto folderPath = [&] {
        std::array<std::string, 3> f;
        for (size_t i = 0; i < folders.size() && i < 3; ++i)
            f[i] = folders[i];
        return f;
    };
    for (HTREEITEM c = NextItem(item, TVGN_CHILD); c; c = NextItem(c, TVGN_NEXT)) {
        const LPARAM id = ItemData(c);
        if (id != -1) {
            // An item whose person is gone gives no row.
            if (!FindPerson(int(id))) continue;
            const auto f = folderPath();
            out.push_back(FormatCsvRow(f[0], f[1], f[2], int(id)));
            continue;
        }
        folders.push_back(ItemText(c));
        if (NextItem(c, TVGN_CHILD)) {
            WalkForSave(c, folders, out);
        } else {
            const auto f = folderPath();
            out.push_back(FormatCsvRow(f[0], f[1], f[2], -1));
        }
        folders.pop_back();
    }
}

bool CPB_MainDlg::SaveBookCsv(const std::string& path, const std::string& name) {
    LibraryState& st = State();
    std::array<std::string, kGroupCount> groups;
    for (int i = 0; i < kGroupCount; ++i)
        groups[size_t(i)] = ItemText(st.groupNodes[size_t(i)]);

    // Each piece is one write: the header, each row, the end byte.
    std::vector<std::string> pieces(1);
    std::string& head = pieces[0];
    const std::string rule = LoadText(27);
    for (UINT id = 27; id <= 33; ++id)
        head += LoadText(id);
    head += rule;
    head += kCrLf;
    head += rule;
    head += LoadText(34);
    head += "#";
    head += kCrLf;
    for (UINT id = 35; id <= 44; ++id)
        head += LoadText(id);
    for (int i = 0; i < kGroupCount; ++i)
        head += GroupLine(kGroupLines[i], groups[size_t(i)]);
    head += rule;
    head += "FILE = DIR";
    head += kCrLf;
    head += kCrLf;
    head += LoadText(50);
    for (const std::string& g : groups)
        head += "," + QuoteCsvField(g, false);
    head += kCrLf;

    SendMessageW(Item(IDC_TREE), TVM_EXPAND, TVE_EXPAND, LPARAM(st.bookRoot));
    std::vector<std::string> folders;
    WalkForSave(st.bookRoot, folders, pieces);
    pieces.emplace_back(1, kEndOfFile);

    // The book to open next is recorded whole before its file is put in
    // place, and its two values written after.
    RememberedBookChange remembering(path, name);
    switch (WriteReplacing(path, pieces)) {
    case WriteResult::NotCreated:
        ShowMessage(hwnd_, 65);
        return false;
    case WriteResult::NotWritten:
        ShowMessage(hwnd_, IDS_SAVE_FAILED, MB_OK, name);
        return false;
    case WriteResult::Written:
        break;
    }
    std::string written;
    for (const std::string& piece : pieces)
        written += piece;
    onDisk_ = StampOf(written);
    st.modified = false;
    // The book is saved; a record that failed leaves the book opened next
    // time as it was, and says so.
    if (!remembering.Commit()) ShowMessage(hwnd_, IDS_BOOK_NOT_REMEMBERED, MB_OK, name);
    return true;
}

} // namespace phonebook
