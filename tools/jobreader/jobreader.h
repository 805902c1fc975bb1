// The job reader: parses the byte stream of a print job back into what the
// printer sees: universal exit language sequences, PJL lines and TVPDL
// commands with their binary blocks, grouped into jobs, a header before the
// first page, the pages and the closing sequence. Every deviation from the
// job's text conventions is kept as a problem with its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jobreader {

enum class ItemKind {
    Uel,     // ESC "%-12345X"
    Pjl,     // one "@PJL" line
    Command, // one TVPDL command (for a command with a binary block: its head)
    Binary,  // the data of a binary block, after the command that announced it
};

struct Item {
    ItemKind kind = ItemKind::Command;
    // Uel: the nine bytes; Pjl: the line without its line feed; Command: the
    // name and operands without the terminator (";\n" or " <!"); Binary: the
    // block's raw bytes.
    std::string text;
    std::size_t offset = 0;            // of the item's first byte in the stream
    std::string name;                  // Command: the three-letter name
    std::vector<std::string> operands; // Command: the operands in order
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
    std::size_t offset = 0;
    std::string message;
};

struct JobFile {
    std::size_t size = 0;
    std::vector<Job> jobs;
    std::vector<Problem> problems; // in stream order
};

struct ReadOptions {
    // The stream is an overlay form: page content without header or trailer.
    bool form = false;
};

JobFile ReadJob(std::string_view bytes, const ReadOptions& options = {});

// Reads the whole file; false with a message when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// The command grammar: one row per TVPDL command. The shape lists the
// operands, blank-separated; alternatives are separated by " | ":
//   i      integer, signed decimal without leading zeros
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

// Longest line that one formatted write of the driver produces, line feed
// included.
constexpr std::size_t kMaxLineBytes = 255;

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

// Helpers for tests and tools: the PJL lines of a job's header, and the
// command texts of a page (names and operands, binary blocks as "<N bytes>").
std::vector<std::string> PjlLines(const Job& job);
std::vector<std::string> CommandTexts(const Page& page);
int PageCount(const JobFile& file); // pages of all jobs

} // namespace jobreader
