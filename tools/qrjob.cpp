// qrjob: lists a print job file item by item, or checks it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/jobreader/jobreader.h"

namespace {

const char kUsage[] = "usage: qrjob [--check] [--header] [--pages N|N-M] [--form] FILE\n"
                      "\n"
                      "Reads a print job of the QR-586 driver and lists it in order: the universal\n"
                      "exit language sequences (UEL), each PJL line, each TVPDL command with its\n"
                      "operands (a binary block as its length and a digest), page by page, each\n"
                      "item with its byte offset in the file.\n"
                      "\n"
                      "  --check       list nothing; report every malformed item with its offset\n"
                      "                and exit 1 when there is one (an unknown command or operand\n"
                      "                shape, a line over 255 bytes, a binary block whose length\n"
                      "                does not match, text after the closing sequence, ...)\n"
                      "  --header      list only the job header (before the first page)\n"
                      "  --pages N-M   list only pages N to M (--pages 1: the first page)\n"
                      "  --form        the file is an overlay form: page content without header\n"
                      "  --help        this text\n"
                      "\n"
                      "Exit status: 0 readable (and with --check well-formed), 1 malformed,\n"
                      "2 wrong arguments or unreadable file.\n";

bool ParsePages(const std::string& text, jobreader::ListOptions& options) {
    std::size_t dash = text.find('-');
    try {
        std::size_t used = 0;
        options.firstPage = std::stoi(text.substr(0, dash), &used);
        if (used != (dash == std::string::npos ? text.size() : dash)) return false;
        options.lastPage = options.firstPage;
        if (dash != std::string::npos) {
            options.lastPage = std::stoi(text.substr(dash + 1), &used);
            if (used != text.size() - dash - 1) return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return options.firstPage >= 1 && options.lastPage >= options.firstPage;
}

} // namespace

int main(int argc, char** argv) {
    bool check = false;
    std::string path;
    jobreader::ListOptions list;
    jobreader::ReadOptions read;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--header") {
            list.headerOnly = true;
        } else if (arg == "--form") {
            read.form = true;
        } else if (arg == "--pages") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qrjob: --pages wants N or N-M (from 1)\n");
                return 2;
            }
            if (!ParsePages(argv[++i], list)) {
                std::fprintf(stderr, "qrjob: --pages wants N or N-M (from 1), not \"%s\"\n", argv[i]);
                return 2;
            }
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "qrjob: unknown option \"%s\"\n\n%s", arg.c_str(), kUsage);
            return 2;
        } else if (path.empty()) {
            path = arg;
        } else {
            std::fprintf(stderr, "qrjob: one file at a time\n");
            return 2;
        }
    }
    if (path.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string bytes, error;
    if (!jobreader::ReadFileBytes(path, bytes, error)) {
        std::fprintf(stderr, "qrjob: %s\n", error.c_str());
        return 2;
    }
    jobreader::JobFile file = jobreader::ReadJob(bytes, read);
    if (!check) {
        std::fputs(jobreader::Listing(file, list).c_str(), stdout);
        return 0;
    }
    for (const jobreader::Problem& problem : file.problems)
        std::fprintf(stderr, "%s: offset %zu: %s\n", path.c_str(), problem.offset, problem.message.c_str());
    if (!file.problems.empty()) {
        std::fprintf(stderr, "%s: malformed (%zu problem%s)\n", path.c_str(), file.problems.size(),
                     file.problems.size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("%s: well-formed: %zu job%s, %d page%s, %zu bytes\n", path.c_str(), file.jobs.size(),
                file.jobs.size() == 1 ? "" : "s", jobreader::PageCount(file),
                jobreader::PageCount(file) == 1 ? "" : "s", file.size);
    return 0;
}
