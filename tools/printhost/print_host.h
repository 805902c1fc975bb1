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

// Pages of a text file: this many lines a page.
constexpr int kLinesPerPage = 60;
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
    std::string textFile;          // print this file instead of the sample
    std::string output;            // copy the job file here ("" none)
    std::string title;             // document name ("" the default)
};

// One page of a text (the lines of the whole text; page counts from 1): its
// lines in 10-point "ＭＳ ゴシック", half an inch from the left and top edges
// of the printable area, 1.2 lines apart, kLinesPerPage lines a page.
void PrintTextPage(HDC dc, const std::vector<std::u16string>& lines, int page);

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
// defaults, then the settings in order. False with a message when a setting
// does not fit.
bool BuildJobDevmode(const std::u16string& printer, const std::vector<Setting>& settings, DRV_DEVMODE& record,
                     std::string& error);

// The whole host: returns the exit status (0 printed, 1 printing failed,
// 2 wrong arguments) and writes its report to out and its errors to err.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace printhost
