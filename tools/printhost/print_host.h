// The print host: plays an application on the simulated machine. It sets up
// the driver and a printer when they are missing, builds the job's DEVMODE
// (the rendering library's defaults, then the settings given by field name),
// prints a document through a printer device context and reports where the
// job file is and what it holds.
#pragma once

#include <w32/windows.h>

#include <iosfwd>
#include <string>
#include <vector>

struct DRV_DEVMODE;

namespace printhost {

extern const char kUsage[];

constexpr int kMaxPages = 9999;

struct Setting {
    std::string name;
    std::string value;
};

struct Options {
    bool help = false;
    std::string printer = "QR-586";
    std::vector<Setting> settings; // in command-line order; a later one wins
    int pages = 1;                 // of the sample document
    std::string textFile;          // print this file instead of the sample ("-" standard input)
    std::string output;            // write the job here ("" none, "-" standard output)
    std::string title;             // document name ("" the default)
};

// One page of a text, its lines (as TextReader lays them out; as many as
// TextCells::Lines gives, any more are left out) in 10-point "ＭＳ ゴシック",
// half an inch from the left and top edges of the printable area, 1.2 lines
// apart.
void PrintTextPage(HDC dc, const std::vector<std::u16string>& lines);

// The width and height of a text page on dc's paper, as PrintTextPage sets
// it, and the cells each character takes: columns cells of a half-width
// character from the left margin to as far from the right edge, and lines
// from the top margin to as far from the bottom edge of the printable area
// (of the paper and orientation chosen; at least one of each); a character
// takes as many cells as its advance in the font needs (a double-width one
// two).
class TextCells {
  public:
    explicit TextCells(HDC dc);
    int Columns() const { return columns_; }
    int Lines() const { return lines_; }
    int Cells(char16_t c);

  private:
    int Advance(char16_t c); // in device pixels
    HDC dc_;
    int columns_ = 1;
    int lines_ = 1;
    int half_ = 1;                     // the advance of a half-width character
    std::vector<unsigned char> cells_; // by character, 0 not yet measured
};

// A text file read piece by piece and laid out in lines as a page shows
// them: a line ends at a line feed, CR LF or a lone CR; tabs stop every
// eighth column; a line wider than the page goes on at the start of the next
// (a character is not split); each stretch of bytes that is not UTF-8 is
// shown as U+FFFD. Holds one line and one piece of the file.
class TextReader {
  public:
    // copy, when given, receives every byte read (a copy of a file that
    // cannot be read twice).
    TextReader(std::FILE* file, TextCells& cells, std::FILE* copy = nullptr);
    // The next line; false at the end of the file.
    bool Next(std::u16string& line);
    long long SourceLine() const { return sourceLine_; } // of the line Next gave, from 1
    unsigned long long ReplacedBytes() const { return replaced_; }
    bool Failed() const { return failed_; } // reading (or copying) failed

  private:
    bool Ensure(std::size_t n); // at least n bytes unread in the piece, unless the file ends
    char32_t Decode();          // the next character, U+FFFD for bytes that are not UTF-8
    void EndLine(std::u16string& line, std::u16string rest, int restCells);

    std::FILE* file_;
    TextCells& cells_;
    std::FILE* copy_;
    std::string piece_;
    std::size_t at_ = 0;
    bool end_ = false, failed_ = false;
    std::u16string line_;
    int used_ = 0;      // cells of line_
    bool open_ = false; // a line has begun and not ended
    long long sourceLine_ = 0, nextSourceLine_ = 1;
    unsigned long long replaced_ = 0;
};

// Page page of pages of the sample document: a heading with the page number,
// a framed grey panel, a hatched ellipse, a zigzag line and a small checkered
// image, so that the job carries text, paths, brushes and an image on every
// page.
void PrintSamplePage(HDC dc, int page, int pages);

// Parses the arguments after the program name. False with a message for an
// unknown option, a missing or wrong value, or a setting that the record
// cannot hold (the settings are checked here, before anything is printed).
bool ParseArguments(const std::vector<std::string>& args, Options& options, std::string& error);

// Stores value into the field of the record that name gives (a field of the
// DRV_DEVMODE field table; a field of the public part may be named without
// its "dm" prefix). Numbers in decimal or 0x hexadecimal, within the field's
// type; an array takes its values separated by commas; a text field takes
// UTF-8 text that fits with its terminator. False with a message otherwise.
bool ApplySetting(DRV_DEVMODE& record, const std::string& name, const std::string& value, std::string& error);

// The job's DEVMODE for an installed printer: the rendering library's
// defaults, then the settings in order, then what a property sheet's OK
// would add to the same choices (the page-store order of a booklet layout,
// the owner: the machine's user) where no setting names those fields. False
// with a message when a setting does not fit.
bool BuildJobDevmode(const std::u16string& printer, const std::vector<Setting>& settings, DRV_DEVMODE& record,
                     std::string& error);

// The whole host: returns the exit status (0 printed, 1 printing failed,
// 2 wrong arguments) and writes its report to out and its errors to err
// (the report too when the job goes to standard output).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace printhost
