// qrjob: lists a print job file item by item, or checks it.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/jobreader/jobreader.h"
#include "tools/output/standard_streams.h"

namespace {

const char kUsage[] = "usage: qrjob [--check] [--header | --pages N|N-M] [--form] FILE|-\n"
                      "\n"
                      "Reads a print job of the QR-586 driver and lists it in order: the universal\n"
                      "exit language sequences (UEL), each PJL line, each TVPDL command with its\n"
                      "operands (a binary block as its length and a digest), page by page, each\n"
                      "item with its byte offset in the file. FILE - reads standard input as it is\n"
                      "given, from where it stands: of a file of which a part was already read, the\n"
                      "rest, its offsets counted from there. The file is read piece by piece, a\n"
                      "pipe as it comes, without a copy, and a pipe lists as the same bytes in a\n"
                      "file do: a large job needs no more memory than its largest page, and a line\n"
                      "over 4 MiB is one problem at its offset, read past without being held.\n"
                      "After bytes that start no item (junk) the reading goes on at the next\n"
                      "universal exit language, or within a job after the next line feed when\n"
                      "that comes first. The listing and the --check verdict of a well-formed file\n"
                      "go to standard output, problems and errors to standard error.\n"
                      "\n"
                      "  --check       list nothing; report every problem with its offset (of more\n"
                      "                than 1000, the first 1000 and how many more) and exit 1\n"
                      "                when there is one. Malformed items: an unknown command or\n"
                      "                operand shape, a PJL line without a value, a binary block\n"
                      "                whose length does not match, text after the closing\n"
                      "                sequence, a line over 255 bytes (the drawing commands with a\n"
                      "                repeated operand group, ltr, bzr and lnp, and the PJL page\n"
                      "                lists CHAPTER and INTERSHEET may be longer: the driver writes\n"
                      "                them in pieces), ... What the file lacks at its end: an empty\n"
                      "                file, a header that never enters the page language, a page\n"
                      "                not ended by prn (left open at the end of the file, before\n"
                      "                the job's closing UEL or before the next job), a job not\n"
                      "                closed by the UEL (cut short, also inside a binary block:\n"
                      "                the next job's UEL and @PJL start that job). A file that\n"
                      "                cannot be read to its end is reported with the read error\n"
                      "                alone.\n"
                      "  --header      list only the header of the first job (before its first page);\n"
                      "                the rest of the file is not read\n"
                      "  --pages N-M   list the header, pages N to M and the trailer of the first job\n"
                      "                (--pages 1: the first page; N not above M); the reading\n"
                      "                stops after page M, also on a pipe that goes on\n"
                      "  --form        the file is an overlay form: page content without header\n"
                      "  --help        this text\n"
                      "\n"
                      "Exit status: 0 readable (and with --check well-formed), 1 malformed or\n"
                      "incomplete (--check), 2 wrong arguments (pages the job does not hold, a job\n"
                      "read as a form), a file that cannot be read, or a listing or verdict that\n"
                      "cannot be written to standard output (a full disk, a closed pipe: the reading\n"
                      "stops there, and the reason is said).\n";

// Reads N or N-M; "" when it is read, else what is wrong with it.
std::string ParsePages(const std::string& text, jobreader::ListOptions& options) {
    const std::string wanted = "--pages wants N or N-M (from 1), not \"" + text + "\"";
    std::size_t dash = text.find('-');
    try {
        std::size_t used = 0;
        options.firstPage = std::stoi(text.substr(0, dash), &used);
        if (used != (dash == std::string::npos ? text.size() : dash)) return wanted;
        options.lastPage = options.firstPage;
        if (dash != std::string::npos) {
            options.lastPage = std::stoi(text.substr(dash + 1), &used);
            if (used != text.size() - dash - 1) return wanted;
        }
    } catch (const std::exception&) {
        return wanted;
    }
    if (options.firstPage < 1 || options.lastPage < 1) return wanted;
    if (options.lastPage < options.firstPage)
        return "--pages " + text + ": N must not exceed M (the pages N to M are listed)";
    return "";
}

// The problems of a check (the first jobreader::kMaxListedProblems), kept
// until the whole file was read: a file that cannot be read to its end has
// no problems but its read error.
class Checker : public jobreader::ItemVisitor {
  public:
    bool OnItem(const jobreader::Place&, const jobreader::Item&) override { return true; }
    bool WantsBlockDigests() const override { return false; }
    void OnProblem(const jobreader::Problem& problem, bool) override { problems_.push_back(problem); }

    // Writes them, and how many more there were.
    void Say(const std::string& path, std::size_t all) const {
        for (const jobreader::Problem& problem : problems_)
            std::fprintf(stderr, "%s: offset %llu: %s\n", path.c_str(),
                         static_cast<unsigned long long>(problem.offset), problem.message.c_str());
        if (all > problems_.size())
            std::fprintf(stderr, "%s: %s\n", path.c_str(),
                         jobreader::NotListed(all - problems_.size()).c_str());
    }

  private:
    std::vector<jobreader::Problem> problems_;
};

// True when the file is a regular file that starts as a job does: with the
// universal exit language. A stream is not looked at before it is read.
bool StartsAsAJob(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char head[9] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return got == sizeof head && std::string(head, sizeof head) == "\x1b%-12345X";
}

// Says that a job was read as a form.
int NotAForm(const std::string& path) {
    std::fprintf(stderr,
                 "qrjob: %s starts with the universal exit language: it is a print job, not an "
                 "overlay form; read it without --form\n",
                 path.c_str());
    return 2;
}

// Says that the listing or verdict could not be written, and why.
int CannotWrite(int code) {
    std::fprintf(stderr, "qrjob: cannot write to standard output: %s\n", std::strerror(code));
    return 2;
}

const char* Plural(std::size_t n, const char* one, const char* many) {
    return n == 1 ? one : many;
}

using tooloutput::CloseStandardOutput;

int Main(int argc, char** argv) {
    bool check = false, pagesGiven = false;
    std::string path;
    jobreader::ListOptions list;
    jobreader::ReadOptions read;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            if (const int code = tooloutput::WriteStandardOutput(kUsage)) return CannotWrite(code);
            if (const int code = CloseStandardOutput()) return CannotWrite(code);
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
            if (const std::string wrong = ParsePages(argv[++i], list); !wrong.empty()) {
                std::fprintf(stderr, "qrjob: %s\n", wrong.c_str());
                return 2;
            }
            pagesGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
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
    if (list.headerOnly && pagesGiven) {
        std::fprintf(stderr, "qrjob: --header lists the header alone and --pages the header with pages: "
                             "give one of them\n");
        return 2;
    }
    if (check && (list.headerOnly || pagesGiven)) {
        std::fprintf(stderr, "qrjob: --check reads the whole file; it takes no --header or --pages\n");
        return 2;
    }
    // "-" is standard input, read as a pipe is when it is one.
    const bool standardInput = path == "-";
    if (standardInput) path = "standard input";
    if (standardInput && tooloutput::WasClosed(STDIN_FILENO)) {
        std::fprintf(stderr, "qrjob: cannot read %s: %s\n", path.c_str(), std::strerror(EBADF));
        return 2;
    }
    if (read.form && !standardInput && StartsAsAJob(path)) return NotAForm(path);
    std::string error;
    if (!check) {
        jobreader::FileListing listing;
        if (!(standardInput ? jobreader::ListStream(0, path, read, list, stdout, listing, error)
                            : jobreader::ListFile(path, read, list, stdout, listing, error))) {
            std::fflush(stdout);
            std::fprintf(stderr, "qrjob: %s\n", error.c_str());
            return 2;
        }
        if (listing.writeError != 0) return CannotWrite(listing.writeError);
        if (const int code = CloseStandardOutput()) return CannotWrite(code);
        if (read.form && listing.summary.startsAsJob) return NotAForm(path);
        if (listing.pagesMissing > 0) {
            const int first = list.lastPage - listing.pagesMissing + 1;
            const std::string missing =
                listing.pagesMissing == 1
                    ? "page " + std::to_string(first) + " is"
                    : "pages " + std::to_string(first) + "-" + std::to_string(list.lastPage) + " are";
            std::fprintf(stderr, "qrjob: %s: the job has %d page%s; %s not in it\n", path.c_str(),
                         listing.pagesInJob, Plural(static_cast<std::size_t>(listing.pagesInJob), "", "s"),
                         missing.c_str());
            return 2;
        }
        return 0;
    }
    Checker checker;
    jobreader::StreamSummary summary;
    if (!(standardInput ? jobreader::VisitStream(0, path, read, checker, summary, error)
                        : jobreader::VisitFile(path, read, checker, summary, error))) {
        std::fprintf(stderr, "qrjob: %s\n", error.c_str());
        return 2;
    }
    if (read.form && summary.startsAsJob) return NotAForm(path);
    const std::size_t problems = summary.problems + summary.unfinished;
    checker.Say(path, problems);
    if (problems > 0) {
        std::fprintf(stderr, "%s: %s (%zu problem%s)\n", path.c_str(),
                     summary.problems ? "malformed" : "incomplete", problems, Plural(problems, "", "s"));
        if (!read.form && summary.jobs == 1 && !summary.startsAsJob && summary.size > 0)
            std::fprintf(stderr,
                         "%s: (it does not start as a job does; an overlay form is read with --form)\n",
                         path.c_str());
        return 1;
    }
    std::printf("%s: well-formed: %d job%s, %d page%s, %llu bytes\n", path.c_str(), summary.jobs,
                Plural(static_cast<std::size_t>(summary.jobs), "", "s"), summary.pages,
                Plural(static_cast<std::size_t>(summary.pages), "", "s"),
                static_cast<unsigned long long>(summary.size));
    if (const int code = CloseStandardOutput()) return CannotWrite(code);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a standard stream qrjob was started
    // without stays closed to what it reads or writes.
    tooloutput::HoldStandardStreams();
    // A reader of standard output that goes away (qrjob JOB | head) is a
    // write that fails, said with its reason, not a signal that ends the
    // program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = Main(argc, argv);
    // A problem or an error that could not be said (standard error closed
    // or full) is a failure, though unsaid.
    return status == 0 && tooloutput::StandardErrorFailed() ? 2 : status;
}
