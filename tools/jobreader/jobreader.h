// The job reader: parses the byte stream of a print job back into what the
// printer sees: universal exit language sequences, PJL lines and TVPDL
// commands with their binary blocks, grouped into jobs, a header before the
// first page, the pages and the closing sequence. Every deviation from the
// job's text conventions is kept as a problem with its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace jobreader {

// A place in a stream or a stream's size: a job file may exceed 4 GiB.
using Offset = std::uint64_t;
// The size of a stream that is no regular file, until it was read to its end.
constexpr Offset kUnknownSize = ~Offset{0};

enum class ItemKind {
    Uel,     // ESC "%-12345X"
    Pjl,     // one "@PJL" line
    Command, // one TVPDL command (for a command with a binary block: its head)
    Binary,  // the data of a binary block, after the command that announced it
    // The line that opens an overlay form made in PCL (ESC "&f16Y") or PCL
    // XL (") HP-PCL XL"): it names the form's page language and draws
    // nothing; only the first line of a form (ReadOptions::form) is one.
    FormLanguage,
};

struct Item {
    ItemKind kind = ItemKind::Command;
    // Uel: the nine bytes; Pjl and FormLanguage: the line without its line
    // feed; Command: the
    // name and operands without the terminator (";\n" or " <!"); Binary: the
    // block's raw bytes where the reading holds them (ReadJob does; a file
    // read piece by piece hands a block's bytes only to a visitor that asks
    // for them, else its length and digest), so that text.size() == length.
    std::string text;
    Offset offset = 0;                 // of the item's first byte in the stream
    std::string name;                  // Command: the three-letter name
    std::vector<std::string> operands; // Command: the operands in order
    Offset length = 0;                 // Binary: the block's byte count
    std::uint32_t digest = 0;          // Binary: Digest of the block (0 where the reading skipped it)
};

struct Page {
    std::vector<Item> items;
    bool ejected = false; // ended by "prn"
};

// One job: from its opening sequence to its closing one. A stream that does
// not start with the opening sequence (an overlay form file) is one job
// without header.
struct Job {
    std::vector<Item> header;  // before the first page: sequence, PJL lines, "ini"
    std::vector<Page> pages;   // each page up to and including its "prn"
    std::vector<Item> trailer; // the closing sequence, when there is one
};

struct Problem {
    Offset offset = 0;
    std::string message;
};

// A reading hands over the first this many problems (malformed items and
// what jobs lack, in stream order); the rest are counted.
constexpr std::size_t kMaxListedProblems = 1000;
// "and N more problems after the first 1000, not listed"
std::string NotListed(std::size_t count);

struct JobFile {
    Offset size = 0;
    std::vector<Job> jobs;
    std::vector<Problem> problems;     // malformed items, in stream order
    std::size_t problemsNotListed = 0; // problems past the first kMaxListedProblems
    // What a job lacks where it ends, at the end of the stream or where the
    // next job starts before it was closed: no job at all, a PJL header that
    // never enters the page language, a page not ended by "prn" (also one
    // left open before the job's closing sequence), a job not closed by the
    // universal exit language. The rendering library alone leaves a job
    // open until a document event closes it, so these are kept apart from
    // the malformed items.
    std::vector<Problem> unfinished;
};

struct ReadOptions {
    // The stream is an overlay form: page content without header or trailer.
    bool form = false;
};

JobFile ReadJob(std::string_view bytes, const ReadOptions& options = {});

// Reads the whole file; false with a message naming the file and the
// system's reason when it cannot be read (a folder, no such file, ...).
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Opens a file for reading; null with a message as ReadFileBytes gives when
// it cannot be read as a file. size is its size, kUnknownSize for a file
// that is no regular file (a pipe, a device). A name of a descriptor that
// reads nothing (a closed standard stream that a tool holds as a path
// descriptor) is refused as reading the descriptor is, "Bad file
// descriptor", a standard stream named as such ("standard input
// (/dev/stdin)"), not as the folder the descriptor holds.
std::FILE* OpenForReading(const std::string& path, Offset& size, std::string& error);

// The descriptor of this process that a path names through the folder of
// its descriptors (/proc/PID/fd), whatever links lead there: /dev/stdin,
// /dev/fd/0 and /proc/self/fd/0 name 0; -1 for any other path.
int OwnDescriptorNamed(std::string path);

// Reading a file piece by piece, for files of any size: the items are handed
// over in stream order with their place, and only the line being read is
// held (at most kMaxHeldLine bytes: a longer line is one problem at its
// offset, read past without being kept). A binary block is handed over as
// its length and digest, its bytes read in pieces and not held, unless the
// visitor asks for them (BlockBytesWanted). A file that is no regular file
// (a pipe) is read forward as its bytes come, and no further than the
// visitor takes items; it reads as the same bytes in a regular file do,
// keeping to read again at most kMaxHeldLine bytes and a piece.
enum class Section { Header, Page, Trailer };
struct Place {
    int job = 1; // from 1
    Section section = Section::Header;
    int page = 0; // Page: from 1 within the job
};
class ItemVisitor {
  public:
    virtual ~ItemVisitor() = default;
    // False stops the reading.
    virtual bool OnItem(const Place& place, const Item& item) = 0;
    // The same for an item the reader no longer needs: a visitor that keeps
    // items may take it over. By default it is handed to OnItem.
    virtual bool TakeItem(const Place& place, Item&& item) { return OnItem(place, item); }
    // A malformed item, or (unfinished) what the stream lacks at its end.
    virtual void OnProblem(const Problem& problem, bool unfinished) = 0;
    // False when the visitor does not look at the digests of binary blocks:
    // the reading then passes over a block without reading its bytes.
    virtual bool WantsBlockDigests() const { return true; }
    // Asked after the head of a binary block (the command named) was handed
    // over: the most bytes of the block that the visitor takes in the item's
    // text. A longer block is handed over as its length and digest alone,
    // and so is every block by default.
    virtual Offset BlockBytesWanted(const Place& place, std::string_view command) {
        (void)place;
        (void)command;
        return 0;
    }
};
struct StreamSummary {
    Offset size = 0;          // of the file; kUnknownSize for a stream whose reading stopped early
    Offset bytesRead = 0;     // up to where the reading stopped
    bool stopped = false;     // a visitor stopped it before the end
    bool startsAsJob = false; // the stream starts with the universal exit language
    int jobs = 0;
    int pages = 0;            // of every job seen
    std::size_t problems = 0; // malformed items seen, those not handed over too
    std::size_t unfinished = 0;
};
// False with a message (as ReadFileBytes) when the file cannot be read.
bool VisitFile(const std::string& path, const ReadOptions& options, ItemVisitor& visitor,
               StreamSummary& summary, std::string& error);
// The same for a descriptor already open for reading (standard input),
// named in messages by name and left open: a regular file that stands at
// its start is read as VisitFile reads it, anything else forward from where
// it stands, as a pipe, offsets counted from there.
// Both read nothing of a form (ReadOptions::form) that starts with the
// universal exit language, a job, but its first bytes (summary.startsAsJob);
// and a stream that cannot be read to its end is not said to lack what a
// job lacks at the end (the read error says why it ends).
bool VisitStream(int fd, const std::string& name, const ReadOptions& options, ItemVisitor& visitor,
                 StreamSummary& summary, std::string& error);

// The command grammar: one row per TVPDL command. The shape lists the
// operands, blank-separated; alternatives are separated by " | ":
//   i      integer, signed decimal without leading zeros, 32 bits
//   x      colour or code: "#" and 2 to 8 upper-case hexadecimal digits
//   d      decimal: "%", an optional "-", digits, an optional "." and 1 to 3 digits
//   n      name: any bytes but blank, ";" and line feed
//   A/B/C  one of the words given
//   c(..)  an integer count, then count times the operands in parentheses
//   *      free text up to the terminator (comments)
// A binary block follows the command when lengthFrom is not 0: the block's
// byte count is operand lengthFrom (1-based), times operand lengthTimes when
// that is not 0.
struct CommandShape {
    const char* name;
    const char* shape;
    int lengthFrom;
    int lengthTimes;
    const char* meaning;
};
extern const CommandShape kCommandShapes[];
extern const int kCommandShapeCount;
const CommandShape* FindCommandShape(std::string_view name);

// Whether a command's operands fit its shape: the check's verdict on them.
bool FitsShape(const CommandShape& shape, const std::vector<std::string>& operands);

// Whether the numbers of an image or pattern head agree with each other and
// with its block ("" when they do, else what is wrong), for a command whose
// operands fit its shape: the bytes per row follow from the width, a raw
// block holds every row and a packed one is smaller than the rows. The
// check names such a head and the picture leaves its command out.
std::string CheckImageHead(const Item& item);

// The reading of one operand, the same for the check and for the drawing:
// an operand that reads is one the check passes, read to the value a page
// is drawn with; one that does not is one the check names.
// "i": a signed decimal without leading zeros ("0", "-12"; not "-0", "012"
// or "+1") within the 32-bit integers.
bool ReadInteger(std::string_view text, std::int32_t& value);
// Whether the text is written as an integer, at any length: one that is and
// does not read lies beyond the 32-bit integers.
bool HasIntegerForm(std::string_view text);
// "x": "#" and 2 to 8 upper-case hexadecimal digits, no leading zero beyond
// two ("#00", "#C0C0C0"; not "#0C0", "#c0" or "#-1").
bool ReadCode(std::string_view text, std::uint32_t& value);
// "d": "%", an optional "-", digits, an optional "." and 1 to 3 digits.
bool ReadDecimal(std::string_view text, double& value);

// Longest line that one formatted write of the driver produces, line feed
// included. Commands with a repeated operand group ("ltr", "bzr", "lnp") and
// the PJL lines of page lists (CHAPTER, INTERSHEET) are written in pieces and
// may be longer.
constexpr std::size_t kMaxLineBytes = 255;

// Longest line that a reading holds (4 MiB): a command or PJL line without a
// line feed within this many bytes is reported as over-long and skipped.
constexpr std::size_t kMaxHeldLine = std::size_t{1} << 22;

// The short digest shown for a binary block (FNV-1a, 32 bits).
std::uint32_t Digest(std::string_view bytes);

// One item as the listing shows it: the text with control and 8-bit bytes
// escaped; a binary block as its length and digest.
std::string Describe(const Item& item);

struct ListOptions {
    int firstPage = 1; // pages of a job outside [firstPage, lastPage] are counted, not listed
    int lastPage = 1 << 30;
    bool headerOnly = false;
};
// The listing: per job its header, pages and trailer, one item a line with
// its offset, problems in place, and a summary line.
std::string Listing(const JobFile& file, const ListOptions& options = {});

// The listing of a file read piece by piece, written to out as it is read.
// A choice of pages or the header is taken from the file's first job, and
// the reading stops where the choice ends; the summary line says so. False
// with a message when the file cannot be read; pagesInJob tells how many
// pages the first job holds when the choice reaches beyond them (else 0).
struct FileListing {
    StreamSummary summary;
    int pagesMissing = 0; // chosen pages that the first job does not hold
    int pagesInJob = 0;   // the first job's pages, when some are missing
    // 0, or the system's reason why the listing could not be written to
    // out (a full disk): the reading stopped at the first write that failed.
    int writeError = 0;
};
bool ListFile(const std::string& path, const ReadOptions& read, const ListOptions& options, std::FILE* out,
              FileListing& result, std::string& error);
// The same for a descriptor already open for reading, as VisitStream reads it.
bool ListStream(int fd, const std::string& name, const ReadOptions& read, const ListOptions& options,
                std::FILE* out, FileListing& result, std::string& error);

// Helpers for tests and tools: the PJL lines of a job's header, and the
// command texts of a page (names and operands, binary blocks as "<N bytes>").
std::vector<std::string> PjlLines(const Job& job);
std::vector<std::string> CommandTexts(const Page& page);
int PageCount(const JobFile& file); // pages of all jobs

} // namespace jobreader
