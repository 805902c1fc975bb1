// qrpage: draws one page of a print job as the printer would and writes it
// as a grey PNG, for a person to look at.
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

constexpr char kUsage[] = "usage: qrpage JOBFILE PAGE OUT.png\n"
                          "\n"
                          "Draws page PAGE (1 is the first page of the file, counted over all its jobs)\n"
                          "of a QR-586 print job as the printer would put it on paper (text as one box\n"
                          "per character, two columns wide for a double-width one; images, glyph\n"
                          "images, pattern brushes and the overlay form of each page that calls it)\n"
                          "and writes it to OUT.png, an 8-bit grey PNG at the job's resolution\n"
                          "(zlib-compressed). The job is read piece by piece, a pipe as it comes, and\n"
                          "no further than the end of that page; only that page with its binary\n"
                          "blocks and the forms its job recorded before it are held (at most 256 MiB\n"
                          "of blocks).\n"
                          "\n"
                          "Exit status: 0 written; 1 written without something the page holds (a\n"
                          "block too large to hold, a form its job never recorded), each named; 2\n"
                          "wrong arguments, a file that cannot be read or is no print job, a page the\n"
                          "job does not hold, or an OUT.png that cannot be written.\n";

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (args.size() != 3) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& path = args[0];
    const std::string& number = args[1];
    long long wanted = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), wanted);
    if (parsed.ec != std::errc() || parsed.ptr != number.data() + number.size() || wanted < 1) {
        std::cerr << "qrpage: the page is a number from 1, not \"" << number << "\"\n";
        return 2;
    }
    pageraster::FilePage page;
    std::string error;
    if (!pageraster::DrawFilePage(path, wanted, page, error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    if (!page.found && page.jobs == 0) {
        std::cerr << "qrpage: " << path << " is not a print job: nothing in it reads as one\n";
        return 2;
    }
    if (!page.found) {
        std::cerr << "qrpage: " << path << " has " << page.pages << (page.pages == 1 ? " page" : " pages")
                  << "; page " << wanted << " is not in it\n";
        return 2;
    }
    if (!pageraster::WritePng(page.bitmap, args[2], error)) {
        std::cerr << "qrpage: " << error << "\n";
        return 2;
    }
    for (const std::string& missing : page.leftOut)
        std::cerr << "qrpage: page " << wanted << " is drawn without " << missing << "\n";
    return page.leftOut.empty() ? 0 : 1;
}
