// qrpage: draws one page of a print job as the printer would and writes it
// as a grey PNG, for a person to look at.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/output/standard_streams.h"
#include "tools/pageraster/pageraster.h"

namespace {

constexpr char kUsage[] = "usage: qrpage JOBFILE PAGE OUT.png\n"
                          "\n"
                          "Draws page PAGE (1 is the first page of the file, counted over all its jobs)\n"
                          "of a QR-586 print job as the printer would put it on paper: the sheet of the\n"
                          "paper the page names, with the page at its origin (which a binding margin\n"
                          "moves) as the printer of the job's page language (TVPDL, PCL or PCL XL)\n"
                          "places it, text as one box per character (two columns wide for a double-width\n"
                          "one), images, glyph images, pattern brushes and the overlay form of each\n"
                          "page that calls it. It writes the picture to OUT.png, an 8-bit grey PNG at\n"
                          "the job's resolution (zlib-compressed). The job is read piece by piece, a\n"
                          "pipe as it comes, and no further than the end of that page; only that page\n"
                          "with its binary blocks and the forms its job recorded before it are held\n"
                          "(at most 256 MiB of blocks). JOBFILE - reads standard input as it is given\n"
                          "(a file, a pipe, a FIFO or a socket), from where it stands, as qrjob - does:\n"
                          "a file of which a part was already read is read from there, its offsets\n"
                          "counted from there. An OUT.png that is the job itself (also through a link\n"
                          "or standard input) is refused and the job left as it was. A regular OUT.png\n"
                          "is written beside its name (a hidden temporary file in the same folder) and\n"
                          "moved into its place when whole: a picture that cannot be written whole (a\n"
                          "full disk) leaves an older OUT.png as it was and no temporary behind; a FIFO\n"
                          "or a device is written as it comes (one whose reader goes away is a failed\n"
                          "write, exit 2).\n"
                          "\n"
                          "Exit status: 0 written; 1 written without something the page holds (a\n"
                          "block too large to hold, a form its job never recorded, a command that\n"
                          "cannot be drawn), each named; 2 wrong arguments, a file that cannot be read\n"
                          "or is no print job, a page the job does not hold, or an OUT.png that cannot\n"
                          "be written or is the job.\n";

// Whether the output names the file the job is read from: the same file of
// the same device, whatever the path or link leads there.
bool SameFile(const std::string& input, const std::string& output) {
    struct stat in {
    }, out{};
    if ((input == "-" ? fstat(0, &in) : stat(input.c_str(), &in)) != 0) return false;
    if (stat(output.c_str(), &out) != 0) return false;
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

int Main(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        int code = tooloutput::WriteStandardOutput(kUsage);
        if (code == 0) code = tooloutput::CloseStandardOutput();
        if (code != 0) {
            std::cerr << "qrpage: cannot write to standard output: " << std::strerror(code) << "\n";
            return 2;
        }
        return 0;
    }
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& path = args[0];
    const std::string name = path == "-" ? "standard input" : path;
    const std::string& number = args[1];
    const std::string& output = args[2];
    if (path == "-" && tooloutput::WasClosed(STDIN_FILENO)) {
        std::cerr << "qrpage: cannot read " << name << ": " << std::strerror(EBADF) << "\n";
        return 2;
    }
    long long wanted = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), wanted);
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() || wanted < 1) {
        std::cerr << "qrpage: the page is a number from 1, not \"" << number << "\"\n";
        return 2;
    }
    if (SameFile(path, output)) {
        std::cerr << "qrpage: " << output << " is the job being read (" << name
                  << "): the picture would write over it; name another file\n";
        return 2;
    }
    // A name of a standard stream that qrpage was started without is the
    // closed stream it stands for, not the folder that holds its place.
    if (const int fd = jobreader::OwnDescriptorNamed(output); fd >= 0 && tooloutput::WasClosed(fd)) {
        static const char* const kStreams[] = {"standard input", "standard output", "standard error"};
        std::cerr << "qrpage: cannot write " << kStreams[fd] << " (" << output
                  << "): " << std::strerror(EBADF) << "\n";
        return 2;
    }
    pageraster::FilePage page;
    std::string error;
    try {
        // Standard input is read from the descriptor given, from where it
        // stands: opened again by name, a FIFO whose writer is gone would
        // wait for another, a socket could not be opened and a file would
        // be read from its start.
        const bool read = path == "-" ? pageraster::DrawStreamPage(0, name, wanted, page, error)
                                      : pageraster::DrawFilePage(path, wanted, page, error);
        if (!read) {
            std::cerr << "qrpage: " << error << "\n";
            return 2;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "qrpage: page " << wanted << " of " << name << " needs more memory than there is\n";
        return 2;
    }
    if (!page.found && page.jobs == 0) {
        std::cerr << "qrpage: " << name << " is not a print job: nothing in it reads as one\n";
        return 2;
    }
    if (!page.found) {
        std::cerr << "qrpage: " << name << " has " << page.pages << (page.pages == 1 ? " page" : " pages")
                  << "; page " << wanted << " is not in it\n";
        return 2;
    }
    if (!pageraster::WritePng(page.bitmap, output, error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    for (const std::string& missing : page.leftOut)
        std::cerr << "qrpage: page " << wanted << " is drawn without " << missing << "\n";
    return page.leftOut.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a standard stream qrpage was started
    // without stays closed to what it reads or writes, and no file it opens
    // (the job, the picture's temporary) takes its number.
    tooloutput::HoldStandardStreams();
    // A reader that goes away (qrpage --help | head, an OUT.png that is a
    // pipe or a FIFO whose reader ended) is a write that fails, said with its
    // reason, not a signal that ends the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = Main(std::vector<std::string>(argv + 1, argv + argc));
    // What could not be said on standard error is a failure, though unsaid.
    return status == 0 && tooloutput::StandardErrorFailed() ? 2 : status;
}
