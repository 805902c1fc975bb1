// qrprint and qrjob run as a person runs them: built programs started from a
// shell in a scratch folder, their exit status and the line they print.
#include <w32/testing.h>
#include <w32/windows.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/devmode_fields.h"
#include "support/child_process.h"
#include "settings/drv_devmode.h"
#include "settings/phonebook_block.h"
#include "tools/jobreader/jobreader.h"
#include "tools/printhost/print_host.h"
#include "tools/support/lines_said.h"
#include "tools/support/png_file.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    int status = -1; // the exit status, or 128 + the signal that ended the program
    std::string out, err;
    long peakKib = 0; // the program's peak resident memory (with qemu's, where it runs under qemu)
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class Commands : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Every program started here runs as the build was configured.
        setenv("QR_RUN32", QR_RUN32_MODE, 1);
        scratch_ = fs::path(::testing::TempDir()) / ("qr_commands_" + std::to_string(getpid()));
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "folder");
        fs::create_directories(scratch_ / "tmp");
        // A two-page job as the driver writes it, and the broken forms of it.
        Output made = Run("qrprint --pages 2 -o two.prn");
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string two = ReadAll(scratch_ / "two.prn");
        const std::size_t page2 = two.find("\nprn;\n") + 6;
        WriteFile(scratch_ / "cut.prn", two.substr(0, page2 + 40));
        WriteFile(scratch_ / "header.prn", two.substr(0, two.find("@PJL SET PAPER")));
        WriteFile(scratch_ / "empty.prn", "");
        std::string novalue = two;
        novalue.replace(novalue.find("PAPER = A4"), 10, "PAPER = ");
        WriteFile(scratch_ / "novalue.prn", novalue);
        WriteFile(scratch_ / "notes.txt", "first line\nsecond line\n");
        WriteFile(scratch_ / "afile", "not a folder\n");
    }
    static void TearDownTestSuite() { fs::remove_all(scratch_); }

    // Starts "env... tools/run32 <program> args" in the scratch folder; the
    // program's exit status is the shell's, as run32 execs the program.
    // With input, the program's standard input is that descriptor.
    static pid_t Start(const std::string& command, const std::string& tag, int input = -1) {
        std::istringstream words(command);
        std::string word, line;
        std::vector<std::string> env;
        while (words >> word && word.find('=') != std::string::npos && word[0] != '-')
            env.push_back(word);
        line = "cd '" + scratch_.string() + "' && exec env";
        for (const std::string& e : env)
            line += " " + e;
        line += " '" + std::string(QR_SOURCE_DIR) + "/tools/run32' '" + QR_TOOLS_DIR + "/" + word + "'";
        std::string rest;
        std::getline(words, rest);
        line += rest + " >" + tag + ".out 2>" + tag + ".err";
        return Spawn(line, input);
    }
    // Starts /bin/sh -c line, SIGINT and SIGTERM at their defaults (and
    // input as its standard input), in a process group of its own. A test
    // that still runs threads of its own starts nothing: it fails.
    static pid_t Spawn(const std::string& line, int input = -1) {
        testproc::SpawnOptions options;
        options.input = input;
        options.defaults = {SIGINT, SIGTERM};
        std::string why;
        const pid_t pid = testproc::SpawnShell(line, options, why);
        if (pid < 0) ADD_FAILURE() << why << "\n" << line;
        return pid;
    }
    // Waits for the program pid, at most testproc::kChildSeconds: one that
    // outlives it is killed and fails the test with the state it was in.
    static Output Finish(pid_t pid, const std::string& tag) {
        Output result;
        const testproc::Ended ended = testproc::WaitChild(pid);
        if (ended.inTime) {
            result.status =
                WIFEXITED(ended.status) ? WEXITSTATUS(ended.status) : 128 + WTERMSIG(ended.status);
            result.peakKib = ended.usage.ru_maxrss;
        } else if (pid > 0) {
            ADD_FAILURE() << "a program the test started did not end: " << ended.state;
        }
        result.out = ReadAll(scratch_ / (tag + ".out"));
        result.err = ReadAll(scratch_ / (tag + ".err"));
        return result;
    }
    // Starts a writer of a named pipe in the scratch folder (a shell line
    // that opens it, as a program at the other end of a pipe would), then,
    // once the reader is done, opens the pipe for reading so that a writer
    // the reader never met is not left waiting, and waits for it.
    static pid_t StartWriter(const std::string& line) {
        return Spawn("cd '" + scratch_.string() + "' && " + line);
    }
    static void EndWriter(pid_t writer, const fs::path& fifo) {
        const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const testproc::Ended ended = testproc::WaitChild(writer);
        if (release >= 0) close(release);
        EXPECT_TRUE(ended.inTime) << "the writer of " << fifo.filename() << " did not end: " << ended.state;
    }
    static Output Run(const std::string& command) { return Finish(Start(command, "run"), "run"); }
    // Runs a shell script in the scratch folder, in which qrprint, qrjob and
    // qrpage are the built programs (each given five minutes at most); with
    // input, that descriptor is its standard input.
    static Output Script(const std::string& script, int input = -1) {
        std::string line = "cd '" + scratch_.string() + "' && {";
        for (const char* tool : {"qrprint", "qrjob", "qrpage"})
            line += std::string(" ") + tool + "() { timeout 300 '" + QR_SOURCE_DIR + "/tools/run32' '" +
                    QR_TOOLS_DIR + "/" + tool + "' \"$@\"; };";
        return Finish(Spawn(line + " " + script + "; } >script.out 2>script.err", input), "script");
    }

    static fs::path scratch_;
};

fs::path Commands::scratch_;

// Every wrong use ends with the status --help gives and one line that names
// the file and the reason; nothing crashes.
TEST_F(Commands, AnswerEachUseWithItsStatusAndLine) {
    struct Case {
        std::string command;
        int status;
        std::string line; // a line of the output or the errors
    };
    const Case kCases[] = {
        {"qrjob --check two.prn", 0, "two.prn: well-formed: 1 job, 2 pages"},
        {"qrjob --check cut.prn", 1, "is not ended by \"prn\""},
        {"qrjob --check cut.prn", 1, "job 1 is not closed by the universal exit language"},
        {"qrjob --check header.prn", 1, "job 1 ends in its PJL header, before @PJL ENTER LANGUAGE"},
        {"qrjob --check empty.prn", 1, "empty.prn: offset 0: empty file: no job in it"},
        {"qrjob --check novalue.prn", 1, "PJL line without a value"},
        {"qrjob --check .", 2, "qrjob: cannot read .: it is a folder, not a file"},
        {"qrjob missing.prn", 2, "qrjob: cannot read missing.prn: No such file or directory"},
        {"qrjob --pages 3 two.prn", 2, "qrjob: two.prn: the job has 2 pages; page 3 is not in it"},
        {"qrjob --pages 2-4 two.prn", 2, "the job has 2 pages; pages 3-4 are not in it"},
        {"qrjob --header --pages 2 two.prn", 2, "give one of them"},
        {"qrjob --pages 3-2 two.prn", 2, "qrjob: --pages 3-2: N must not exceed M"},
        {"qrjob --pages 0 two.prn", 2, "qrjob: --pages wants N or N-M (from 1), not \"0\""},
        {"qrjob --form two.prn", 2, "it is a print job, not an overlay form"},
        {"qrjob --header two.prn", 0, "stopped after the header of job 1, at offset"},
        {"qrjob --pages 1 two.prn", 0, "stopped after page 1 of job 1, at offset"},
        {"qrprint folder", 2, "qrprint: cannot read folder: it is a folder, not a file"},
        {"QR_MACHINE=afile qrprint", 1, "qrprint: the machine folder afile is a file, not a folder"},
        {"QR_MACHINE=afile/sub qrprint", 1,
         "qrprint: cannot make the machine folder afile/sub: Not a directory"},
        {"QR_MACHINE=/proc/x qrprint", 1,
         "cannot make the machine folder /proc/x: No such file or directory"},
        {"qrprint -o folder", 2, "qrprint: cannot write the job to folder: it is a folder"},
        {"qrprint -o nowhere/x.prn", 2, "cannot write the job to nowhere/x.prn: No such file or directory"},
        {"qrprint notes.txt -o notes.txt", 2,
         "the job would overwrite notes.txt, the text file being printed"},
        {"qrprint - -o notes.txt <notes.txt", 2,
         "the job would overwrite notes.txt, the text file being printed (standard input)"},
        {"qrprint --set dmSize=0 --set Copies=3", 2, "field \"dmSize\" describes the record itself"},
        {"qrprint --printer a,b", 1, "(error 1801: the printer name is not valid"},
        // An output file that cannot be written is a wrong argument, found
        // before printing or after it.
        {"qrprint -o /dev/full", 2, "qrprint: cannot write the job to /dev/full: No space left on device"},
        {"QR_MACHINE=kept qrprint", 0, "printed \"QR-586 sample document\""},
        {"QR_MACHINE=kept qrprint -o kept/state/registry.txt", 2,
         "qrprint: the job would overwrite kept/state/registry.txt, a file of the machine kept in kept"},
        {"QR_MACHINE=kept qrprint -o kept/../kept/drive_c/job.prn", 2, "a file of the machine kept in kept"},
        {"qrpage --help", 0, "usage: qrpage JOBFILE PAGE OUT.png"},
        {"qrpage two.prn 1", 2, "usage: qrpage JOBFILE PAGE OUT.png"},
        {"qrpage two.prn abc page.png", 2, "qrpage: the page is a number from 1, not \"abc\""},
        {"qrpage two.prn 0 page.png", 2, "qrpage: the page is a number from 1, not \"0\""},
        {"qrpage two.prn 3 page.png", 2, "qrpage: two.prn has 2 pages; page 3 is not in it"},
        {"qrpage notes.txt 1 page.png", 2,
         "qrpage: notes.txt is not a print job: nothing in it reads as one"},
        {"qrpage empty.prn 1 page.png", 2, "qrpage: empty.prn is not a print job"},
        {"qrpage header.prn 1 page.png", 2, "qrpage: header.prn has 0 pages; page 1 is not in it"},
        {"qrpage missing.prn 1 page.png", 2, "qrpage: cannot read missing.prn: No such file or directory"},
        {"qrpage two.prn 2 /dev/full", 2, "qrpage: cannot write /dev/full: No space left on device"},
        // Standard input is named as such, whatever it is.
        {"qrpage - 1 page.png < folder", 2, "qrpage: cannot read standard input: it is a folder, not a file"},
        {"qrpage - 3 page.png < two.prn", 2, "qrpage: standard input has 2 pages; page 3 is not in it"},
        {"qrpage - 1 page.png < notes.txt", 2, "qrpage: standard input is not a print job"},
        // A closed standard input named by a path is closed, not a folder.
        {"qrjob /dev/stdin <&-", 2, "qrjob: cannot read standard input (/dev/stdin): Bad file descriptor"},
        {"qrjob --check /proc/self/fd/0 <&-", 2,
         "qrjob: cannot read standard input (/proc/self/fd/0): Bad file descriptor"},
        {"qrpage /dev/stdin 1 page.png <&-", 2,
         "qrpage: cannot read standard input (/dev/stdin): Bad file descriptor"},
        {"qrpage /dev/fd/0 1 page.png <&-", 2,
         "qrpage: cannot read standard input (/dev/fd/0): Bad file descriptor"},
        {"qrprint /dev/fd/0 <&-", 2, "qrprint: cannot read standard input (/dev/fd/0): Bad file descriptor"},
        {"qrprint /proc/self/fd/0 <&-", 2,
         "qrprint: cannot read standard input (/proc/self/fd/0): Bad file descriptor"},
        {"qrpage two.prn 2 page.png", 0, ""},
    };
    for (const Case& c : kCases) {
        Output r = Run(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.line), std::string::npos) << c.command << "\n" << r.out << r.err;
        EXPECT_EQ(r.err.find("terminate called"), std::string::npos) << c.command;
    }
    EXPECT_EQ(ReadAll(scratch_ / "notes.txt"), "first line\nsecond line\n");
    EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
    EXPECT_EQ(ReadAll(scratch_ / "kept" / "state" / "registry.txt").rfind("QR-REGISTRY 1\n", 0), 0u);
    EXPECT_FALSE(fs::exists(scratch_ / "kept" / "drive_c" / "job.prn"));
    EXPECT_EQ(ReadAll(scratch_ / "page.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The job goes out as a stream, once, counted as it goes: through a pipe to
// the job reader, to a FIFO whose reader waits for it, to standard output
// redirected to a file; byte for byte the job written to a file, with the
// host's report on standard error. A text read from standard input prints
// as the same text read from its file.
TEST_F(Commands, StreamTheJobToPipesFifosAndStandardOutput) {
    ASSERT_EQ(Run("qrprint --pages 3 -o three.prn").status, 0);
    ASSERT_EQ(Run("qrprint notes.txt -o notes.prn").status, 0);
    const std::string three = ReadAll(scratch_ / "three.prn");
    const jobreader::JobFile job = jobreader::ReadJob(three);
    EXPECT_TRUE(job.problems.empty() && job.unfinished.empty());
    ASSERT_EQ(job.jobs.size(), 1u);
    EXPECT_EQ(job.jobs[0].pages.size(), 3u);
    const std::string size = std::to_string(three.size());
    const std::string toStdout = "job file: standard output: 3 pages, " + size + " bytes\n";
    ASSERT_EQ(mkfifo((scratch_ / "three.fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string script;         // qrprint's errors go to print.err, its exit status to print.status
        std::string received, sent; // the job the reader received; the job of -o FILE
        std::string said;           // a line of what qrprint said
        std::string readerSaid;     // the script's output ("" nothing)
    };
    const Case kCases[] = {
        {"a pipe to the job reader",
         "{ qrprint --pages 3 -o - 2>print.err; echo $? >print.status; } | tee piped.prn | qrjob --check -",
         "piped.prn", "three.prn", toStdout,
         "standard input: well-formed: 1 job, 3 pages, " + size + " bytes\n"},
        {"/dev/stdout on a pipe",
         "{ qrprint --pages 3 -o /dev/stdout 2>print.err; echo $? >print.status; } | cat >devpipe.prn",
         "devpipe.prn", "three.prn", toStdout, ""},
        {"standard output redirected to a file",
         "qrprint --pages 3 -o - >redirected.prn 2>print.err; echo $? >print.status", "redirected.prn",
         "three.prn", toStdout, ""},
        {"/dev/stdout redirected to a file",
         "qrprint --pages 3 -o /dev/stdout >devfile.prn 2>print.err; echo $? >print.status", "devfile.prn",
         "three.prn", toStdout, ""},
        {"a FIFO, its reader started first",
         "cat three.fifo >fifo.prn & qrprint --pages 3 -o three.fifo >print.err 2>&1; echo $? >print.status; "
         "wait",
         "fifo.prn", "three.prn", "job file: three.fifo: 3 pages, " + size + " bytes\n", ""},
        {"a text from standard input",
         "cat notes.txt | qrprint - --title notes.txt -o - 2>print.err >stdin.prn; echo $? >print.status",
         "stdin.prn", "notes.prn", "job file: standard output: 1 page, ", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Output r = Script(c.script);
        EXPECT_EQ(r.out, c.readerSaid);
        EXPECT_EQ(ReadAll(scratch_ / "print.status"), "0\n") << ReadAll(scratch_ / "print.err");
        const std::string said = ReadAll(scratch_ / "print.err");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(ReadAll(scratch_ / c.received) == ReadAll(scratch_ / c.sent))
            << c.received << " holds " << ReadAll(scratch_ / c.received).size() << " bytes";
    }
    fs::remove(scratch_ / "three.fifo");
}

// A text file longer than the longest job is refused before anything prints,
// not cut short, as soon as its reading passes the last page: a file of
// 1 GiB is refused after its first lines, in little memory.
TEST_F(Commands, RefuseATextLongerThanTheLongestJob) {
    std::string lines;
    for (int i = 0; i < 9999 * 62 + 1; ++i) // A4 holds 62 lines a page
        lines += "x\n";
    WriteFile(scratch_ / "big.txt", lines);
    WriteFile(scratch_ / "huge.txt", lines);
    fs::resize_file(scratch_ / "huge.txt", 1ull << 30);
    for (const char* name : {"big.txt", "huge.txt"}) {
        Output r = Run("qrprint " + std::string(name) + " -o big.prn");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err,
                  "qrprint: " + std::string(name) +
                      " needs more than 9999 pages at 62 lines a page (lines wrapped at 101 columns): its "
                      "line 619939 would begin page 10000; qrprint prints at most 9999 pages: split the "
                      "file\n");
        EXPECT_FALSE(fs::exists(scratch_ / "big.prn"));
#if !QR_TOOLS_SANITIZED
        EXPECT_LT(r.peakKib, 48 << 10) << name;
#endif
    }
    fs::remove(scratch_ / "huge.txt");
}

// A sparse file: head, then a hole up to size, then tail.
void WriteSparse(const fs::path& path, const std::string& head, unsigned long long size,
                 const std::string& tail) {
    WriteFile(path, head);
    fs::resize_file(path, size - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

// qrjob reads a file of any size piece by piece: bytes that hold no line
// end, an over-long line, a block that never closes; sizes and offsets past
// 4 GiB. Its memory stays far below the file's size.
TEST_F(Commands, ReadJobsOfAnySizeInBoundedMemory) {
    constexpr unsigned long long kBig = 64ull << 20, kHuge = (4ull << 30) + 100;
    const std::string head =
        std::string("\x1b%-12345X") + "@PJL\n@PJL ENTER LANGUAGE = TVPDL\nini 600 1 S;\n";
    const std::string tail = "!>;\nprn;\n\x1b%-12345X";
    // A block's length is a 32-bit integer: two blocks pass 4 GiB. The
    // first holds 2 GiB - 1 bytes; the head of the second fills the file
    // up to tail.
    const std::string first = "mcr 1 2147483647 <!";
    const std::string between = "!>;\n";
    auto block = [&](unsigned long long size, std::size_t tailSize) {
        const unsigned long long before = head.size() + first.size() + 2147483647ull + between.size();
        for (std::size_t digits = 1;; ++digits) {
            const std::string length = std::to_string(size - tailSize - before - 9 - digits);
            if (length.size() == digits) return "mcr 2 " + length + " <!";
        }
    };
    // head, the first block, then the second one's head: the file of size
    // with tail, the blocks' data holes.
    auto writeHuge = [&](const fs::path& path, std::size_t tailSize, const std::string& end) {
        WriteSparse(path, head + first, head.size() + first.size() + 2147483647ull, "");
        std::ofstream(path, std::ios::binary | std::ios::app) << between << block(kHuge, tailSize);
        fs::resize_file(path, kHuge - end.size());
        std::ofstream(path, std::ios::binary | std::ios::app) << end;
    };
    WriteSparse(scratch_ / "zeros.prn", "", kBig, "");
    WriteSparse(scratch_ / "longline.prn", head + "rem ", kBig, ";\nprn;\n");
    WriteSparse(scratch_ / "unclosed.prn", head + "mcr 1 5 <!", kBig, "");
    writeHuge(scratch_ / "huge.prn", tail.size(), tail);
    writeHuge(scratch_ / "hugebad.prn", tail.size() + 1, tail + "\n");
    struct Case {
        std::string command;
        int status;
        std::string line;
    };
    const Case kCases[] = {
        {"qrjob --check zeros.prn", 1,
         "zeros.prn: offset 0: unexpected byte 0x00 where an item should start"},
        {"qrjob --check longline.prn", 1,
         "offset " + std::to_string(head.size()) + ": line of more than 4194304 bytes (not read)"},
        {"qrjob --check unclosed.prn", 1,
         "binary block of 5 bytes announced, stream ends after " + std::to_string(kBig - head.size() - 10) +
             " bytes without"},
        {"qrjob zeros.prn", 0, "0 jobs, 0 pages, " + std::to_string(kBig) + " bytes, 1 problem"},
        {"qrjob --check huge.prn", 0,
         "huge.prn: well-formed: 1 job, 1 page, " + std::to_string(kHuge) + " bytes"},
        {"qrjob --check hugebad.prn", 1,
         "hugebad.prn: offset " + std::to_string(kHuge - 1) +
             ": text after the closing universal exit language"},
    };
    for (const Case& c : kCases) {
        Output r = Run(c.command);
        EXPECT_EQ(r.status, c.status) << c.command << "\n" << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.line), std::string::npos) << c.command << "\n" << r.out << r.err;
#if !QR_TOOLS_SANITIZED
        EXPECT_LT(r.peakKib, 48 << 10) << c.command; // the files hold 64 MiB and more
#endif
    }
    for (const char* name : {"zeros.prn", "longline.prn", "unclosed.prn", "huge.prn", "hugebad.prn"})
        fs::remove(scratch_ / name);

    // A pipe is read as it comes, without a copy: 64 MiB of zeros before a
    // job are one problem, and the job after them is read.
    const fs::path fifo = scratch_ / "zeros.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer =
        StartWriter("{ head -c " + std::to_string(kBig) + " /dev/zero; cat two.prn; } >zeros.fifo");
    Output r = Run("qrjob --check zeros.fifo");
    EndWriter(writer, fifo);
    fs::remove(fifo);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.err.rfind("zeros.fifo: offset 0: unexpected byte 0x00 where an item should start\n"
                          "zeros.fifo: malformed (1 problem)\n",
                          0),
              0u)
        << r.err;
#if !QR_TOOLS_SANITIZED
    EXPECT_LT(r.peakKib, 48 << 10);
#endif
}

// qrjob reads standard input given as "-": a pipe or a file given there
// lists and checks as the file named does, with "standard input" for its
// name; also a block shorter than it announces before more than the
// reading's window, and, in bounded memory, one whose first closing mark
// lies further back than a reading keeps.
TEST_F(Commands, ReadStandardInputAsTheNamedFile) {
    const std::string uel = "\x1b%-12345X";
    const std::string head = uel + "@PJL\n@PJL ENTER LANGUAGE = TVPDL\nini 600 1 S;\n";
    std::string pages;
    for (int i = 0; i < 7000; ++i)
        pages += "org %0.00 %0.00;\npps A4 P;\nprn;\n";
    const std::string shortHead = head + "org %0.00 %0.00;\nmcr 1 99999999 <!";
    WriteFile(scratch_ / "short.prn", shortHead + "abc!>;\nprn;\n" + pages + uel);
    constexpr unsigned long long kBig = 64ull << 20;
    const std::string farHead = head + "mcr 1 999999999 <!";
    WriteSparse(scratch_ / "far.prn", farHead + "ab!>;\n", kBig, "prn;\n" + uel);
    struct Case {
        std::string file;
        std::string check; // what --check writes to stderr, the name put in
    };
    const Case kCases[] = {
        {"two.prn", ""},
        {"cut.prn", ""},
        {"short.prn", "NAME: offset " + std::to_string(shortHead.size()) +
                          ": binary block of 99999999 bytes announced, \"!>;\" found after 3 bytes\n"
                          "NAME: malformed (1 problem)\n"},
        {"far.prn", "NAME: offset " + std::to_string(farHead.size()) +
                        ": binary block of 999999999 bytes announced, \"!>;\" after 2 bytes passed over as "
                        "more than 4194304 bytes before the announced end, stream ends after " +
                        std::to_string(kBig - farHead.size()) + " bytes\n"},
    };
    auto named = [](std::string text, const std::string& name) {
        for (std::size_t at = 0; (at = text.find("NAME", at)) != std::string::npos;)
            text.replace(at, 4, name);
        return text;
    };
    const fs::path fifo = scratch_ / "input.fifo";
    for (const Case& c : kCases)
        for (const std::string mode : {"qrjob --check ", "qrjob "}) {
            const Output file = Run(mode + c.file);
            if (mode == "qrjob --check " && !c.check.empty()) {
                const std::string check = named(c.check, c.file);
                EXPECT_EQ(file.err.substr(0, check.size()), check) << c.file;
            }
            // What the file's run writes, with standard input for its name.
            auto asInput = [&c](std::string text) {
                for (std::size_t at = 0; (at = text.find(c.file, at)) != std::string::npos;)
                    text.replace(at, c.file.size(), "standard input");
                return text;
            };
            const Output redirected = Run(mode + "- < " + c.file);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            // The writer, as a program at the other end of a shell pipe; a
            // reader that stops early ends its writing.
            const pid_t writer = StartWriter("cat " + c.file + " >input.fifo");
            const Output piped = Run(mode + "- < input.fifo");
            EndWriter(writer, fifo);
            fs::remove(fifo);
            for (const Output* r : {&redirected, &piped}) {
                const std::string road = mode + c.file + (r == &piped ? " through a pipe" : " redirected");
                EXPECT_EQ(r->status, file.status) << road;
                EXPECT_EQ(r->out, asInput(file.out)) << road;
                EXPECT_EQ(r->err, asInput(file.err)) << road;
            }
#if !QR_TOOLS_SANITIZED
            EXPECT_LT(piped.peakKib, 48 << 10) << mode << c.file; // far.prn holds 64 MiB
#endif
        }
    fs::remove(scratch_ / "short.prn");
    fs::remove(scratch_ / "far.prn");

    // A file of which a command before read a part is read on from there.
    WriteFile(scratch_ / "twice.prn", ReadAll(scratch_ / "two.prn") + ReadAll(scratch_ / "two.prn"));
    const std::string size = std::to_string(fs::file_size(scratch_ / "two.prn"));
    const Output rest =
        Script("{ dd bs=" + size + " count=1 of=/dev/null 2>/dev/null; qrjob --check -; } < twice.prn");
    EXPECT_EQ(rest.out, "standard input: well-formed: 1 job, 2 pages, " + size + " bytes\n") << rest.err;
    fs::remove(scratch_ / "twice.prn");

    // What cannot be read there is named as standard input; a stream is
    // taken for a form until it is read.
    Output r = Run("qrjob - < folder");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "qrjob: cannot read standard input: it is a folder, not a file\n");
    r = Run("qrjob --form - < two.prn");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("qrjob: standard input starts with the universal exit language"), std::string::npos)
        << r.err;
}

// qrjob says every problem it counts, and nothing the bytes do not hold:
// of more than 1,000 problems the first 1,000 and how many more, alike by
// --check and by the listing; a page a job leaves open (a blank last page
// the driver drops) before its closing sequence, and a job cut short before
// the next one, each named where it ends; a read that fails, its error
// alone; a job given as a form on standard input, refused before anything
// of it is listed.
TEST_F(Commands, SayEveryProblemCountedAndNothingMadeUp) {
    const std::string two = ReadAll(scratch_ / "two.prn");
    std::string many = two.substr(0, two.rfind("prn;\n"));
    for (int i = 0; i < 1100; ++i)
        many += "xx;\n";
    many += two.substr(two.rfind("prn;\n"));
    WriteFile(scratch_ / "many.prn", many);
    Output r = Run("qrjob --check many.prn");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1002) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("\nmany.prn: and 100 more problems after the first 1000, not listed\n"
                         "many.prn: malformed (1100 problems)\n"),
              std::string::npos)
        << r.err.substr(r.err.size() - 300);
    r = Run("qrjob many.prn");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("\n            and 100 more problems after the first 1000, not listed\n1 job, 2 pages, " +
                   std::to_string(many.size()) + " bytes, 1100 problems\n"),
        std::string::npos)
        << r.out.substr(r.out.size() - 300);
    fs::remove(scratch_ / "many.prn");

    // A blank last page dropped: printed as one page, checked as left open.
    std::string text;
    for (int i = 0; i < 62; ++i)
        text += "line " + std::to_string(i) + "\n";
    WriteFile(scratch_ / "blank2.txt", text + std::string(62, '\n'));
    r = Run("qrprint blank2.txt --set PaperLess_Check=1 -o blank2.prn");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("job file: blank2.prn: 1 page (and 1 left open, never ejected), "),
              std::string::npos)
        << r.out;
    const std::string blank2 = ReadAll(scratch_ / "blank2.prn");
    const std::size_t open = blank2.rfind("prn;\n") + 5, closing = blank2.rfind("\x1b%-12345X");
    r = Run("qrjob --check blank2.prn");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "blank2.prn: offset " + std::to_string(closing) + ": page 2 of job 1 (from offset " +
                         std::to_string(open) +
                         ") is not ended by \"prn\"\nblank2.prn: incomplete (1 problem)\n");
    // A job cut inside its second page, and a whole one after it.
    WriteFile(scratch_ / "cutjob.prn", ReadAll(scratch_ / "cut.prn") + two);
    const std::size_t cut = fs::file_size(scratch_ / "cut.prn");
    r = Run("qrjob --check cutjob.prn");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cutjob.prn: offset " + std::to_string(cut) + ": page 2 of job 1"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("cutjob.prn: offset " + std::to_string(cut) + ": job 1 is not closed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("job 2"), std::string::npos) << r.err;
    r = Script("cat cutjob.prn | qrjob -");
    EXPECT_NE(r.out.find("\n2 jobs, 4 pages, "), std::string::npos) << r.out;
    fs::remove(scratch_ / "cutjob.prn");

    // Standard input open for writing alone (an empty file, a job): its
    // error alone, listed or checked.
    for (const std::string& bytes : {std::string(), two}) {
        WriteFile(scratch_ / "writeonly.prn", bytes);
        for (const std::string mode : {"qrjob --check -", "qrjob -"}) {
            r = Script(mode + " 0>>writeonly.prn");
            EXPECT_EQ(r.status, 2) << mode;
            EXPECT_EQ(r.out, "") << mode;
            EXPECT_EQ(r.err, "qrjob: cannot read standard input: Bad file descriptor\n") << mode;
        }
    }
    fs::remove(scratch_ / "writeonly.prn");
    // A job is no form: refused first, redirected or through a pipe.
    const std::string refused =
        "qrjob: standard input starts with the universal exit language: it is a print "
        "job, not an overlay form; read it without --form\n";
    for (const std::string command :
         {"qrjob --form - < two.prn", "cat two.prn | qrjob --form -", "qrjob --check --form - < two.prn",
          "cat two.prn | qrjob --check --form -"}) {
        r = Script(command);
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_EQ(r.err, refused) << command;
    }
}

// Writes bytes whole to a descriptor, then closes it, as a program on the
// other end of a pipe that has finished would (the pipe holds them all).
void WriteAndClose(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + at, bytes.size() - at);
        if (put <= 0) break;
        at += static_cast<std::size_t>(put);
    }
    close(fd);
}

// qrpage reads the standard input it is given, from where it stands, as
// qrjob - does: a file redirected there, a file of which a command before
// it read a first job, a pipe, a FIFO and a pipe whose writers have
// finished, a socket; each draws the picture that the same bytes draw by
// name, pixel for pixel. An output that is the job itself, by its name, a
// link or standard input, is refused and the job kept; a page with
// commands it cannot draw is written without them, each named, with
// status 1.
TEST_F(Commands, QrpageReadsStandardInputAndNeverWritesOverItsJob) {
    const std::string two = ReadAll(scratch_ / "two.prn");
    ASSERT_EQ(Run("qrpage two.prn 1 file.png").status, 0);
    const toolstest::DecodedPng picture = toolstest::DecodeGreyPng(ReadAll(scratch_ / "file.png"));
    ASSERT_TRUE(picture.ok) << picture.failure;
    const pageraster::Bitmap& page = picture.pixels;
    ASSERT_GT(page.InkIn(0, 0, page.width, page.height), 0);
    // A job of a text before the two pages, whose page differs: a reading
    // that starts at the file's start shows.
    ASSERT_EQ(Run("qrprint notes.txt -o notes.prn").status, 0);
    ASSERT_EQ(Run("qrpage notes.prn 1 notes.png").status, 0);
    const toolstest::DecodedPng notes = toolstest::DecodeGreyPng(ReadAll(scratch_ / "notes.png"));
    ASSERT_TRUE(notes.ok) << notes.failure;
    ASSERT_FALSE(notes.pixels.gray == page.gray);
    const std::string text = ReadAll(scratch_ / "notes.prn");
    WriteFile(scratch_ / "notestwo.prn", text + two);
    const fs::path fifo = scratch_ / "page.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // Standard input made by the test: its descriptor, a program that
    // writes to the other end (none when the writer has finished), and a
    // writer's descriptor held open until qrpage has ended.
    struct Input {
        int fd = -1;
        pid_t writer = -1;
        int held = -1;
    };
    const int kPipeBytes = 1 << 20; // a pipe that holds the job whole
    ASSERT_LT(two.size(), static_cast<std::size_t>(kPipeBytes));
    const std::string alone = "qrpage - 1 road.png; echo $? >road.status";
    struct Road {
        const char* what;
        std::string script; // qrpage's status goes to road.status
        std::function<Input()> input;
    };
    const Road kRoads[] = {
        {"a file redirected", "qrpage - 1 road.png < two.prn; echo $? >road.status", {}},
        {"a file a command before read the first job of",
         "{ dd bs=" + std::to_string(text.size()) +
             " count=1 of=/dev/null 2>/dev/null; qrpage - 1 road.png; echo $? >road.status; } < notestwo.prn",
         {}},
        {"a pipe", "cat two.prn | qrpage - 1 road.png; echo $? >road.status", {}},
        {"a FIFO whose writer has finished", alone,
         [&] {
             Input in;
             in.fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             const int out = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
             fcntl(out, F_SETPIPE_SZ, kPipeBytes);
             WriteAndClose(out, two);
             fcntl(in.fd, F_SETFL, O_RDONLY);
             return in;
         }},
        // qrpage reads no further than the end of its page.
        {"a FIFO whose writer holds it open", alone,
         [&] {
             Input in;
             in.fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             in.held = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
             fcntl(in.held, F_SETPIPE_SZ, kPipeBytes);
             EXPECT_EQ(write(in.held, two.data(), two.size()), static_cast<ssize_t>(two.size()));
             fcntl(in.fd, F_SETFL, O_RDONLY);
             return in;
         }},
        {"a pipe whose writer has finished", alone,
         [&] {
             int ends[2] = {-1, -1};
             EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
             fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
             WriteAndClose(ends[1], two);
             return Input{ends[0]};
         }},
        {"a socket", alone,
         [&] {
             int ends[2] = {-1, -1};
             EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
             // Its writer, a program that goes on writing while qrpage reads.
             testproc::SpawnOptions writing;
             writing.output = ends[1];
             std::string why;
             const pid_t writer =
                 testproc::SpawnShell("cd '" + scratch_.string() + "' && exec cat two.prn", writing, why);
             EXPECT_GT(writer, 0) << why;
             close(ends[1]);
             return Input{ends[0], writer};
         }},
    };
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.what);
        fs::remove(scratch_ / "road.png");
        fs::remove(scratch_ / "road.status");
        Input in = road.input ? road.input() : Input{};
        if (road.input && in.fd < 0) {
            ADD_FAILURE() << "no descriptor: " << std::strerror(errno);
            continue;
        }
        const Output r = Script(road.script, in.fd);
        for (int fd : {in.fd, in.held})
            if (fd >= 0) close(fd);
        if (in.writer > 0) {
            const testproc::Ended writer = testproc::WaitChild(in.writer);
            EXPECT_TRUE(writer.inTime) << "the writer did not end: " << writer.state;
        }
        EXPECT_EQ(ReadAll(scratch_ / "road.status"), "0\n") << r.err;
        EXPECT_EQ(r.err, "");
        const toolstest::DecodedPng drawn = toolstest::DecodeGreyPng(ReadAll(scratch_ / "road.png"));
        if (!drawn.ok) {
            ADD_FAILURE() << "road.png: " << drawn.failure;
            continue;
        }
        EXPECT_EQ(drawn.pixels.width, page.width);
        EXPECT_EQ(drawn.pixels.height, page.height);
        EXPECT_TRUE(drawn.pixels.gray == page.gray) << "the picture of page 1 of two.prn, pixel for pixel";
    }
    fs::remove(fifo);

    fs::create_symlink("two.prn", scratch_ / "symlink.prn");
    fs::create_hard_link(scratch_ / "two.prn", scratch_ / "hardlink.prn");
    struct Case {
        std::string command;
        std::string line;
    };
    const Case kCases[] = {
        {"qrpage two.prn 1 two.prn",
         "qrpage: two.prn is the job being read (two.prn): the picture would write over it"},
        {"qrpage two.prn 1 ./two.prn", "qrpage: ./two.prn is the job being read (two.prn)"},
        {"qrpage symlink.prn 1 two.prn", "qrpage: two.prn is the job being read (symlink.prn)"},
        {"qrpage two.prn 1 symlink.prn", "qrpage: symlink.prn is the job being read (two.prn)"},
        {"qrpage two.prn 1 hardlink.prn", "qrpage: hardlink.prn is the job being read (two.prn)"},
        {"qrpage - 1 two.prn < two.prn", "qrpage: two.prn is the job being read (standard input)"},
    };
    for (const Case& c : kCases) {
        Output r = Run(c.command);
        EXPECT_EQ(r.status, 2) << c.command;
        EXPECT_EQ(r.err.rfind(c.line, 0), 0u) << c.command << "\n" << r.err;
        EXPECT_TRUE(ReadAll(scratch_ / "two.prn") == two) << c.command << ": the job is kept";
    }
    fs::remove(scratch_ / "symlink.prn");
    fs::remove(scratch_ / "hardlink.prn");

    const std::string uel = "\x1b%-12345X";
    const std::string head = uel + "@PJL ENTER LANGUAGE = TVPDL\nini 600 1 S;\ncpc 0 0 0 20 20;\ncps 0;\n";
    WriteFile(scratch_ / "short.prn", head + "brc 2;\nrcr 0 0 2 2;\nprn;\n" + uel);
    WriteFile(scratch_ / "wide.prn", head + "mta 0 0;\nimm 1 99999999999 1 1 1 <!\x80!>;\nprn;\n" + uel);
    const Case kUndrawable[] = {
        {"qrpage short.prn 1 short.png", "qrpage: page 1 is drawn without the command \"brc 2;\" at offset " +
                                             std::to_string(head.size()) + ": it has 1 operand, 2 needed\n"},
        {"qrpage wide.prn 1 wide.png",
         "qrpage: page 1 is drawn without the command \"imm 1 99999999999 1 1 1 "
         "<!\" at offset " +
             std::to_string(head.size() + 9) + ": its operand 2 is beyond the 32-bit integers\n"},
    };
    for (const Case& c : kUndrawable) {
        Output r = Run(c.command);
        EXPECT_EQ(r.status, 1) << c.command;
        EXPECT_EQ(r.err, c.line) << c.command;
    }
    EXPECT_EQ(ReadAll(scratch_ / "short.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// The hidden temporary files of outputs written beside their names that
// are left in the scratch folder.
std::vector<std::string> TemporariesLeft(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name[0] == '.' && name.substr(name.size() - 4) == ".tmp") left.push_back(name);
    }
    return left;
}

// A full disk: each tool says that its output could not be written, with
// the reason, and fails; a listing or report on a full standard output as
// well, to its final flush. A regular output file is written whole or not
// at all: an older one stays as it was and no temporary is left beside it.
// On a full device, and on a file that can grow no further (a file-size
// limit, which ends a file as a full file system does).
TEST_F(Commands, SayAFullDiskAndKeepTheOlderOutputWhole) {
    const std::string full = ": No space left on device\n";
    struct Case {
        std::string script;
        std::string said; // a line of the errors
    };
    const Case kDevice[] = {
        {"qrjob two.prn > /dev/full", "qrjob: cannot write to standard output" + full},
        {"qrjob --pages 1 two.prn > /dev/full", "qrjob: cannot write to standard output" + full},
        {"qrjob --check two.prn > /dev/full", "qrjob: cannot write to standard output" + full},
        {"cat two.prn | qrjob - > /dev/full", "qrjob: cannot write to standard output" + full},
        {"qrjob --help > /dev/full", "qrjob: cannot write to standard output" + full},
        {"qrprint --pages 1 -o one.prn > /dev/full", "qrprint: cannot write to standard output" + full},
        {"qrprint --pages 1 -o - > /dev/full", "qrprint: cannot write the job to standard output" + full},
        {"qrprint --pages 1 -o /dev/full", "qrprint: cannot write the job to /dev/full" + full},
        {"qrpage two.prn 1 /dev/full", "qrpage: cannot write /dev/full" + full},
        {"qrpage --help > /dev/full", "qrpage: cannot write to standard output" + full},
    };
    for (const Case& c : kDevice) {
        const Output r = Script(c.script);
        EXPECT_EQ(r.status, 2) << c.script << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.script << "\n" << r.err;
    }
    // The report of a job written whole to its file is all that failed.
    EXPECT_EQ(Run("qrjob --check one.prn").status, 0);

    // Older outputs, then a file-size limit of 16 blocks (of 512 bytes or
    // 1 KiB, as the shell counts them), which every output here passes.
    ASSERT_EQ(Run("qrpage two.prn 1 older.png").status, 0);
    fs::copy_file(scratch_ / "two.prn", scratch_ / "older.prn", fs::copy_options::overwrite_existing);
    const std::string olderPicture = ReadAll(scratch_ / "older.png"),
                      olderJob = ReadAll(scratch_ / "older.prn");
    ASSERT_GT(olderPicture.size(), 16u * 1024);
    const std::string limit = "trap '' XFSZ; ulimit -f 16; ";
    const std::string tooLarge = ": File too large\n";
    const Case kLimited[] = {
        {"qrjob two.prn > listing.txt", "qrjob: cannot write to standard output" + tooLarge},
        {"qrpage two.prn 2 older.png", "qrpage: cannot write older.png" + tooLarge},
        {"qrprint --pages 3 -o older.prn", "qrprint: "},
    };
    for (const Case& c : kLimited) {
        const Output r = Script(limit + c.script);
        EXPECT_NE(r.status, 0) << c.script << "\n" << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.script << "\n" << r.err;
        EXPECT_TRUE(ReadAll(scratch_ / "older.png") == olderPicture)
            << c.script << ": the older picture is kept";
        EXPECT_TRUE(ReadAll(scratch_ / "older.prn") == olderJob) << c.script << ": the older job is kept";
        EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{}) << c.script;
    }
    // Without the limit each is written whole in its place.
    ASSERT_EQ(Run("qrpage two.prn 2 older.png").status, 0);
    EXPECT_TRUE(toolstest::DecodeGreyPng(ReadAll(scratch_ / "older.png")).ok);
    ASSERT_EQ(Run("qrprint --pages 3 -o older.prn").status, 0);
    EXPECT_NE(Run("qrjob --check older.prn").out.find("well-formed: 1 job, 3 pages"), std::string::npos);
    EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{});
    for (const char* name : {"one.prn", "older.png", "older.prn", "listing.txt"})
        fs::remove(scratch_ / name);
}

// A reader that went away before the tool wrote (a closed pipe) is a write
// that fails: the listing, the verdict, the report and the job each end the
// tool with exit 2 and the reason, not with SIGPIPE and nothing said.
TEST_F(Commands, SayAClosedPipe) {
    const std::string closed = "qrjob: cannot write to standard output: Broken pipe\n";
    struct Case {
        std::string command;
        std::string said;
    };
    const Case kCases[] = {
        {"qrjob two.prn", closed},
        {"qrjob --check two.prn", closed},
        {"qrjob --help", closed},
        {"qrprint --pages 1 -o closed.prn", "qrprint: cannot write to standard output: Broken pipe\n"},
        {"qrprint --pages 1 -o -", "qrprint: cannot write the job to standard output: Broken pipe\n"},
        {"qrpage --help", "qrpage: cannot write to standard output: Broken pipe\n"},
        {"qrpage two.prn 1 /dev/stdout", "qrpage: cannot write /dev/stdout: Broken pipe\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        close(fds[0]); // the reader is gone before the first write
        std::istringstream words(c.command);
        std::string tool, args;
        words >> tool;
        std::getline(words, args);
        // As a shell starts a pipeline: SIGPIPE at its default.
        testproc::SpawnOptions options;
        options.output = fds[1];
        options.defaults = {SIGPIPE};
        const std::string line = "cd '" + scratch_.string() + "' && exec '" + QR_SOURCE_DIR +
                                 "/tools/run32' '" + QR_TOOLS_DIR + "/" + tool + "'" + args + " 2>closed.err";
        std::string why;
        const pid_t pid = testproc::SpawnShell(line, options, why);
        close(fds[1]);
        ASSERT_GT(pid, 0) << why;
        const testproc::Ended ended = testproc::WaitChild(pid);
        ASSERT_TRUE(ended.inTime) << ended.state;
        const int status = ended.status;
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
        const std::string said = ReadAll(scratch_ / "closed.err");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // The job of the report that was lost is whole in its file.
    EXPECT_EQ(Run("qrjob --check closed.prn").status, 0);
    fs::remove(scratch_ / "closed.prn");
}

// An output name as long as a name may be is written as any other, its
// temporary beside it within the folder's longest name; a symbolic link
// writes the file it names, as opening it would, a dangling one too (its
// target made, the link kept; relative to the link's folder, through a chain
// of links); a dangling link whose target's folder is missing is refused
// with the reason and left alone, as is one into a kept machine's folder.
TEST_F(Commands, WriteLongNamesAndTheFilesLinksName) {
    const std::string long250(250, 'n'), long255(255, 'm');
    fs::create_directories(scratch_ / "links");
    fs::create_directories(scratch_ / "kept2");
    ASSERT_EQ(symlink("made.prn", (scratch_ / "dangling.prn").c_str()), 0);
    ASSERT_EQ(symlink("../relmade.prn", (scratch_ / "links" / "rel.prn").c_str()), 0);
    ASSERT_EQ(symlink("links/rel.prn", (scratch_ / "chain.prn").c_str()), 0);
    ASSERT_EQ(symlink("made.png", (scratch_ / "dangling.png").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/made.prn", (scratch_ / "lost.prn").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/made.png", (scratch_ / "lost.png").c_str()), 0);
    ASSERT_EQ(symlink("kept2/into.prn", (scratch_ / "into.prn").c_str()), 0);
    struct Case {
        std::string command;
        int status;
        std::string written; // the file the output reaches ("" none)
        std::string said;    // a line of what is said
    };
    const std::string lost = ": No such file or directory\n";
    const Case kCases[] = {
        {"qrprint --pages 1 -o " + long250, 0, long250, "job file: " + long250 + ": 1 page"},
        {"qrprint --pages 1 -o " + long255, 0, long255, "job file: " + long255 + ": 1 page"},
        {"qrpage two.prn 1 " + long250.substr(4) + ".png", 0, long250.substr(4) + ".png", ""},
        {"qrprint --pages 1 -o dangling.prn", 0, "made.prn", "job file: dangling.prn: 1 page"},
        {"qrprint --pages 1 -o chain.prn", 0, "relmade.prn", "job file: chain.prn: 1 page"},
        {"qrpage two.prn 1 dangling.png", 0, "made.png", ""},
        {"qrprint --pages 1 -o lost.prn", 2, "", "qrprint: cannot write the job to lost.prn" + lost},
        {"qrpage two.prn 1 lost.png", 2, "", "qrpage: cannot write lost.png" + lost},
        {"QR_MACHINE=kept2 qrprint --pages 1 -o into.prn", 2, "",
         "the job would overwrite into.prn, a file of the machine kept in kept2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command.substr(0, 60));
        const Output r = Run(c.command);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{});
        if (c.written.empty()) continue;
        const std::string bytes = ReadAll(scratch_ / c.written);
        if (c.written.size() > 4 && c.written.substr(c.written.size() - 4) == ".png")
            EXPECT_TRUE(toolstest::DecodeGreyPng(bytes).ok);
        else {
            const jobreader::JobFile job = jobreader::ReadJob(bytes);
            EXPECT_TRUE(job.problems.empty() && job.unfinished.empty());
            EXPECT_EQ(jobreader::PageCount(job), 1);
        }
        fs::remove(scratch_ / c.written);
    }
    for (const char* link :
         {"dangling.prn", "links/rel.prn", "chain.prn", "dangling.png", "lost.prn", "lost.png", "into.prn"})
        EXPECT_TRUE(fs::is_symlink(scratch_ / link)) << link << ": the link stays";
    EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
    EXPECT_FALSE(fs::exists(scratch_ / "kept2" / "into.prn"));
    for (const char* link : {"dangling.prn", "chain.prn", "dangling.png", "lost.prn", "lost.png", "into.prn"})
        fs::remove(scratch_ / link);
    fs::remove_all(scratch_ / "links");
    fs::remove_all(scratch_ / "kept2");
}

// A kept machine serves one program at a time: a second qrprint finds it in
// use and stops without touching it.
TEST_F(Commands, OneProgramAtATimeHoldsAKeptMachine) {
    const fs::path machine = scratch_ / "kept";
    const std::string env = "QR_MACHINE=" + machine.string() + " ";
    pid_t first = Start(env + "qrprint --pages 4000 -o first.prn", "first");
    // The first holds the machine once its number stands in the lock file.
    const std::string holder = std::to_string(first) + "\n";
    for (int i = 0; i < 3000 && ReadAll(machine / "machine.lock") != holder; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ReadAll(machine / "machine.lock"), holder);
    Output second = Run(env + "qrprint --pages 1");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "qrprint: the machine folder " + machine.string() + " is in use by another program (process " +
                  std::to_string(first) +
                  "); a kept machine serves one program at a time: try again when it has ended\n");
    EXPECT_EQ(second.out, "");
    // Ending the first lets the machine go.
    kill(first, SIGTERM);
    EXPECT_EQ(Finish(first, "first").status, 128 + SIGTERM);
    Output third = Run(env + "qrprint --pages 2");
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.out.find("QR-586.prn: 2 pages"), std::string::npos) << third.out;

    // This test program holding the machine keeps qrprint out the same way.
    std::string error;
    ASSERT_TRUE(w32test::TryStartMachine(machine.c_str(), error)) << error;
    Output held = Run(env + "qrprint");
    EXPECT_EQ(held.status, 1);
    EXPECT_NE(held.err.find("is in use by another program (process " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << held.err;
    w32test::StartMachine();
}

// The saved state of a kept machine that cannot be read is said to be so and
// kept aside; the machine starts without it and saves its state anew.
TEST_F(Commands, KeepADamagedMachineStateAside) {
    const fs::path machine = scratch_ / "damaged";
    const std::string env = "QR_MACHINE=" + machine.string() + " ";
    ASSERT_EQ(Run(env + "qrprint").status, 0);
    // The registry and the log of its changes since: both are put aside.
    const fs::path file = machine / "state" / "registry.txt", log = machine / "state" / "registry.log";
    const std::string logged = ReadAll(log);
    WriteFile(file, "garbage\n");
    Output r = Run(env + "qrprint");
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path aside = machine / "state" / "registry.txt.damaged";
    EXPECT_EQ(r.err,
              "qrprint: warning: the saved state " + file.string() +
                  " could not be read (it does not start with \"QR-REGISTRY 1\"); it was put aside as " +
                  aside.string() + " and the machine started without it\n" +
                  "qrprint: warning: the saved state " + log.string() + " could not be read (it follows " +
                  file.string() + ", which could not be read); it was put aside as " + log.string() +
                  ".damaged and the machine started without it\n");
    EXPECT_EQ(ReadAll(aside), "garbage\n");
    EXPECT_EQ(ReadAll(machine / "state" / "registry.log.damaged"), logged);
    EXPECT_NE(r.out.find("installed the QR-586 driver"), std::string::npos) << r.out;
    Output again = Run(env + "qrprint");
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out.find("installed"), std::string::npos) << again.out;

    // A log that follows another registry file: the log alone is put aside.
    std::string stale = ReadAll(log);
    const size_t base = stale.find('\n') - 1;
    stale[base] = stale[base] == '0' ? '1' : '0';
    WriteFile(log, stale);
    Output third = Run(env + "qrprint");
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(third.err.rfind("qrprint: warning: the saved state " + log.string() +
                                  " could not be read (it follows another " + file.string() + " (checksum ",
                              0),
              0u)
        << third.err;
    EXPECT_EQ(std::count(third.err.begin(), third.err.end(), '\n'), 1) << third.err;
    EXPECT_EQ(ReadAll(machine / "state" / "registry.log.damaged-2"), stale);
    EXPECT_EQ(third.out.find("installed"), std::string::npos) << third.out;
}

// A kept machine whose log empties the registry and fills it again (as a run
// writes it when changes follow its save, and then is killed) starts as that
// registry: the next document prints as before.
TEST_F(Commands, AKeptMachineStartsFromALogThatRefillsTheRegistry) {
    const fs::path machine = scratch_ / "refilled";
    const std::string env = "QR_MACHINE=" + machine.string() + " ";
    ASSERT_EQ(Run(env + "qrprint").status, 0);
    const fs::path file = machine / "state" / "registry.txt", log = machine / "state" / "registry.log";
    const std::string saved = ReadAll(file), head = "QR-REGISTRY 1\n\n";
    ASSERT_EQ(saved.compare(0, head.size(), head), 0);
    WriteFile(log, ReadAll(log) + "R\n" + saved.substr(head.size(), saved.size() - head.size() - 1) + ".\n");
    Output r = Run(env + "qrprint --pages 2");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("QR-586.prn: 2 pages"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("installed"), std::string::npos) << r.out;
}

// A private machine folder goes when the program is interrupted.
TEST_F(Commands, RemoveThePrivateMachineOnInterruption) {
    for (int signal : {SIGINT, SIGTERM}) {
        const fs::path tmp = scratch_ / "tmp";
        pid_t pid = Start("TMPDIR=" + tmp.string() + " qrprint --pages 4000 -o interrupted.prn", "signal");
        bool started = false;
        for (int i = 0; i < 3000 && !started; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (const auto& e : fs::directory_iterator(tmp))
                started |= fs::exists(e.path() / "drive_c" / "spool");
        }
        EXPECT_TRUE(started);
        kill(pid, signal);
        EXPECT_EQ(Finish(pid, "signal").status, 128 + signal);
        EXPECT_TRUE(fs::is_empty(tmp)) << signal;
        EXPECT_FALSE(fs::exists(scratch_ / "interrupted.prn"));
    }
}

// Whether bytes are a job of pages pages that reads to its end without a
// problem.
bool WholeJob(const std::string& bytes, int pages) {
    const jobreader::JobFile job = jobreader::ReadJob(bytes);
    return job.problems.empty() && job.unfinished.empty() && jobreader::PageCount(job) == pages;
}

// The files under a machine's folder that hold one of texts (what a tool
// said, or the job where only the machine's own records belong): all but the
// printer's port file, the spooler's files of the job and the links to the
// driver libraries.
std::vector<std::string> MachineFilesHolding(const fs::path& machine, const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(machine)) {
        if (!fs::is_regular_file(e.symlink_status()) || e.path().extension() == ".prn" ||
            e.path().extension() == ".SPL")
            continue;
        const std::string bytes = ReadAll(e.path());
        for (const std::string& text : texts)
            if (bytes.find(text) != std::string::npos) found.push_back(e.path().string() + " holds " + text);
    }
    return found;
}

// Puts the phone list of a fax with one destination into a kept machine (a
// fax job deletes it) under the id list.
void PutPhoneList(const fs::path& machine, DWORD list) {
    std::string error;
    ASSERT_TRUE(w32test::TryStartMachine(machine.c_str(), error)) << error;
    WCHAR temp[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    ASSERT_GT(GetTempFileNameW(temp, u"vpb", list, path), 0u);
    PHONEBOOK_BLOCK block{};
    block.count = 1;
    std::strcpy(block.entries[0].name, "Accounts");
    std::strcpy(block.entries[0].faxNumber, "0311234567");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, &block, sizeof block, &written, nullptr));
    CloseHandle(file);
    w32test::StartMachine(); // a private machine: the kept one is free again
}

// A tool started without one of its standard streams (closed, as `>&-`
// leaves it) writes into no file it opens itself, the kept machine's lock
// and state above all: what it has to write to the closed stream is a
// failure (exit 2), said with its reason where standard error is open, and a
// stream it does not need changes nothing. The machine keeps its state: the
// next run starts from it and says nothing.
TEST_F(Commands, SayAClosedStandardStreamAndWriteIntoNoOtherFile) {
    const fs::path machine = scratch_ / "unstreamed";
    const std::string kept = "QR_MACHINE=" + machine.string() + " ";
    ASSERT_EQ(Run(kept + "qrprint --pages 1").status, 0);
    const std::string bad = ": Bad file descriptor\n";
    struct Case {
        std::string script;
        int status;
        std::string said;          // a line of what is said ("" nothing to look for)
        std::string written;       // "job" cs.prn holds the job whole, "png" cs.png the picture, "" neither
        std::string alsoSaid = ""; // another line of what is said
        bool fax = false;          // the machine holds the fax's phone list
    };
    constexpr DWORD kList = 0x5E1;
    // A fax asked to make a form, which it does not: qrprint warns of it.
    const std::string fax = kept + "qrprint --pages 1 --set lpOutput=1 --set lpFAXUnit=2 --set PhoneListId=" +
                            std::to_string(kList) + " --set lpOverlay=2 --set 'szOverlayFile=C:\\form.ovl'";
    const std::string noForm = "qrprint: warning: no overlay form was made: lpOverlay=2 makes the form "
                               "C:\\form.ovl (szOverlayFile) from a paper job's sheet";
    const Case kCases[] = {
        {kept + "qrprint --pages 1 -o cs.prn <&-", 0, "job file: cs.prn: 1 page", "job"},
        {kept + "qrprint --pages 1 -o cs.prn >&-", 2, "qrprint: cannot write to standard output" + bad,
         "job"},
        {kept + "qrprint --pages 1 -o cs.prn 2>&-", 0, "job file: cs.prn: 1 page", "job"},
        {kept + "qrprint --pages 1 -o cs.prn <&- >&- 2>&-", 2, "", "job"},
        // A warning that cannot be said (dmCopies: asked 1000, printed 1).
        {kept + "qrprint --pages 1 --set dmCopies=1000 -o cs.prn 2>&-", 2, "job file: cs.prn: 1 page", "job"},
        // The fax's warning: said with standard input closed, and with
        // standard output closed after the failed report; the job is written
        // either way, and without standard error too.
        {fax + " -o cs.prn <&-", 0, noForm, "job", "job file: cs.prn: 1 page", true},
        {fax + " -o cs.prn >&-", 2, "qrprint: cannot write to standard output" + bad, "job", noForm, true},
        {fax + " -o cs.prn 2>&-", 2, "job file: cs.prn: 1 page", "job", "as a PC fax", true},
        {kept + "qrprint --pages 1 -o - >&-", 2, "qrprint: cannot write the job to standard output" + bad,
         ""},
        {kept + "qrprint --pages 1 -o /dev/stdout >&-", 2,
         "qrprint: cannot write the job to standard output" + bad, ""},
        {kept + "qrprint --pages 1 -o - 2>&- >cs.prn", 2, "", "job"},
        {kept + "qrprint - <&-", 2, "qrprint: cannot read standard input" + bad, ""},
        {"qrprint --pages 1 -o - >&-", 2, "qrprint: cannot write the job to standard output" + bad, ""},
        {"qrprint --help >&-", 2, "qrprint: cannot write to standard output" + bad, ""},
        {"qrjob two.prn >&-", 2, "qrjob: cannot write to standard output" + bad, ""},
        {"qrjob two.prn <&-", 0, "1 job, 2 pages", ""},
        {"qrjob --check two.prn 2>&-", 0, "two.prn: well-formed", ""},
        {"qrjob --check cut.prn 2>&-", 1, "", ""},
        {"qrjob --check /dev/stderr 2>&-", 2, "", ""},
        {"qrjob - <&-", 2, "qrjob: cannot read standard input" + bad, ""},
        {"qrjob --help >&-", 2, "qrjob: cannot write to standard output" + bad, ""},
        {"qrpage two.prn 1 cs.png <&-", 0, "", "png"},
        {"qrpage two.prn 1 cs.png >&-", 0, "", "png"},
        {"qrpage two.prn 1 cs.png 2>&-", 0, "", "png"},
        {"qrpage - 1 cs.png <&-", 2, "qrpage: cannot read standard input" + bad, ""},
        {"qrpage two.prn 1 /dev/stdout >&-", 2, "qrpage: cannot write standard output (/dev/stdout)" + bad,
         ""},
        {"qrpage --help >&-", 2, "qrpage: cannot write to standard output" + bad, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        fs::remove(scratch_ / "cs.prn");
        fs::remove(scratch_ / "cs.png");
        if (c.fax) PutPhoneList(machine, kList);
        const Output r = Script(c.script);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.alsoSaid), std::string::npos) << r.out << r.err;
        EXPECT_EQ(c.written == "job" && WholeJob(ReadAll(scratch_ / "cs.prn"), 1), c.written == "job");
        EXPECT_EQ(c.written == "png" && toolstest::DecodeGreyPng(ReadAll(scratch_ / "cs.png")).ok,
                  c.written == "png");
        EXPECT_EQ(fs::exists(scratch_ / "cs.prn") || fs::exists(scratch_ / "cs.png"), !c.written.empty());
        const std::string lock = ReadAll(machine / "machine.lock");
        EXPECT_TRUE(!lock.empty() && lock.back() == '\n' &&
                    lock.find_first_not_of("0123456789") == lock.size() - 1)
            << "the lock holds its holder's number alone: " << lock.substr(0, 80);
        EXPECT_EQ(MachineFilesHolding(machine, {"\x1b%-12345X", "qrprint", "printed", "job file", "usage"}),
                  std::vector<std::string>{});
        EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{});
    }
    const Output next = Run(kept + "qrprint --pages 1");
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(next.out.find("installed"), std::string::npos) << next.out;
    fs::remove(scratch_ / "cs.prn");
    fs::remove(scratch_ / "cs.png");
}

// A write that fails is said with its own reason, however long the text was
// (a help longer than a stream's buffer fails inside the run, long before its
// last flush): into a full device and into a pipe whose reader is gone, each
// help, a report, a verdict, a listing and a job.
TEST_F(Commands, SayTheReasonOfTheWriteThatFailed) {
    struct Where {
        std::string setup, redirect, reason;
    };
    const Where kWhere[] = {
        {"", ">/dev/full", "No space left on device"},
        // A FIFO opened for writing while the shell reads it, whose reader
        // then goes: the pipe is closed before the tool writes a byte.
        {"rm -f gone.fifo && mkfifo gone.fifo && exec 3<>gone.fifo 4>gone.fifo 3<&- && ", ">&4",
         "Broken pipe"},
    };
    struct Case {
        std::string command, said;
    };
    const Case kCases[] = {
        {"qrprint --help", "qrprint: cannot write to standard output: "},
        {"qrprint --pages 1 -o reason.prn", "qrprint: cannot write to standard output: "},
        {"qrprint --pages 20 -o -", "qrprint: cannot write the job to standard output: "},
        {"qrjob --help", "qrjob: cannot write to standard output: "},
        {"qrjob --check two.prn", "qrjob: cannot write to standard output: "},
        {"qrjob two.prn", "qrjob: cannot write to standard output: "},
        {"qrpage --help", "qrpage: cannot write to standard output: "},
    };
    for (const Where& w : kWhere)
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.command + " " + w.redirect);
            const Output r = Script(w.setup + c.command + " " + w.redirect);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_NE(r.err.find(c.said + w.reason + "\n"), std::string::npos) << r.err;
        }
    fs::remove(scratch_ / "reason.prn");
    fs::remove(scratch_ / "gone.fifo");
}

// A signal that ends a tool (Ctrl-C, SIGTERM, SIGHUP) while it writes its
// output removes the hidden temporary the output is written to: the output
// is the older file, or the new one whole where the signal came after it
// was in place. A private machine goes too, and the next run writes the
// output as ever, on a kept machine from the state it kept.
TEST_F(Commands, LeaveNoTemporaryBehindOnASignal) {
    // As a shell starts a program: the three signals at their defaults.
    struct sigaction hangup {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGHUP, &byDefault, &hangup);
    const fs::path tmp = scratch_ / "tmp", machine = scratch_ / "signalled";
    const std::string kept = "QR_MACHINE=" + machine.string() + " ";
    ASSERT_EQ(Run("qrprint --pages 3 -o sig.prn").status, 0);
    ASSERT_EQ(Run("qrpage two.prn 1 sig.png").status, 0);
    const std::string olderJob = ReadAll(scratch_ / "sig.prn"), olderPicture = ReadAll(scratch_ / "sig.png");
    struct Case {
        std::string command;
        std::string output;
        int pages;        // of the job written; 0 a picture
        std::string next; // the next run, after the signals (a short job: the long one
                          // only gives the signals time to come while it is written)
    };
    const std::string big = "qrprint --pages 600 -o sig.prn", small = "qrprint --pages 3 -o sig.prn";
    const std::string tmpdir = "TMPDIR=" + tmp.string() + " ";
    const Case kCases[] = {
        {tmpdir + big, "sig.prn", 600, tmpdir + small},
        {kept + big, "sig.prn", 600, kept + small},
        {"qrpage two.prn 1 sig.png", "sig.png", 0, "qrpage two.prn 1 sig.png"},
    };
    // The moments after the temporary appears at which the signal comes.
    const int kDelaysMs[] = {0, 5, 40};
    int sampled = 0;
    for (const Case& c : kCases)
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const int delay = kDelaysMs[static_cast<std::size_t>(sampled++) % std::size(kDelaysMs)];
            SCOPED_TRACE(c.command + ": signal " + std::to_string(signal) + " after " +
                         std::to_string(delay) + " ms");
            const pid_t pid = Start(c.command, "sig");
            // The output's temporary, once its first bytes are written (not
            // the empty one qrprint makes and removes to check the folder).
            // Looked for each millisecond, for at most the time a child
            // has: a look lists the folder, and a tighter loop under an
            // emulator took half a core from the print it waits for.
            bool writing = false;
            const auto giveUp =
                std::chrono::steady_clock::now() + std::chrono::seconds(testproc::kChildSeconds);
            while (!writing && std::chrono::steady_clock::now() < giveUp) {
                for (const std::string& name : TemporariesLeft(scratch_)) {
                    std::error_code ec;
                    writing |= fs::file_size(scratch_ / name, ec) > 0 && !ec;
                }
                if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_TRUE(writing) << "the output is being written";
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            kill(pid, signal);
            const Output r = Finish(pid, "sig");
            EXPECT_TRUE(r.status == 128 + signal || r.status == 0) << r.status << "\n" << r.err;
            EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{});
            EXPECT_TRUE(fs::is_empty(tmp)) << "the private machine is gone";
            const std::string bytes = ReadAll(scratch_ / c.output);
            EXPECT_TRUE(c.pages == 0 ? bytes == olderPicture || toolstest::DecodeGreyPng(bytes).ok
                                     : bytes == olderJob || WholeJob(bytes, c.pages));
        }
    // The next run of each writes its output whole.
    for (const Case& c : kCases) {
        const Output next = Run(c.next);
        EXPECT_EQ(next.status, 0) << c.next << "\n" << next.err;
        EXPECT_EQ(next.err, "") << c.next;
        const std::string bytes = ReadAll(scratch_ / c.output);
        EXPECT_TRUE(c.pages == 0 ? toolstest::DecodeGreyPng(bytes).ok : WholeJob(bytes, 3)) << c.next;
        EXPECT_EQ(TemporariesLeft(scratch_), std::vector<std::string>{});
    }
    sigaction(SIGHUP, &hangup, nullptr);
    fs::remove(scratch_ / "sig.prn");
    fs::remove(scratch_ / "sig.png");
}

// The README's field table names every field of the record, and its "Set"
// column says what qrprint --set does with it.
TEST(FieldTable, TheReadmeListsEveryFieldAndWhetherItCanBeSet) {
    const std::string readme = ReadAll(fs::path(QR_SOURCE_DIR) / "README.md");
    for (int i = 0; i < g_DevmodeFieldCount; ++i) {
        const DEVMODE_FIELD& field = g_DevmodeFields[i];
        const std::string head =
            "| `" + std::string(field.name) + "` | " + std::to_string(field.offset) + " | ";
        const std::size_t row = readme.find(head);
        ASSERT_NE(row, std::string::npos) << field.name;
        std::string line = readme.substr(row, readme.find('\n', row) - row);
        std::vector<std::string> cells;
        for (std::size_t at = 1; at < line.size();) {
            std::size_t bar = line.find(" | ", at);
            cells.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            at = bar == std::string::npos ? line.size() : bar + 3;
        }
        ASSERT_GE(cells.size(), 6u) << line;
        std::string value = field.width == kWidthText ? "x" : "0";
        for (int k = 1; field.width != kWidthText && k < field.count; ++k)
            value += ",0";
        alignas(8) DRV_DEVMODE record{};
        std::string error;
        EXPECT_EQ(printhost::ApplySetting(record, field.name, value, error), cells[4] == "yes")
            << field.name << ": " << error;
    }
}

// The README gives the lines a text page holds on each paper as qrprint
// --help gives them (which a test of the print host holds against the
// pages printed), once each.
TEST(TextPapers, TheReadmeSaysTheLinesAPageTheHelpSays) {
    const std::string readme = ReadAll(fs::path(QR_SOURCE_DIR) / "README.md");
    for (const char* paper : {"A4", "A4 landscape", "A5", "B5", "Letter", "A3"}) {
        const std::vector<int> help = toolstest::LinesSaid(printhost::kUsage, paper);
        EXPECT_EQ(help.size(), 1u) << paper;
        EXPECT_EQ(toolstest::LinesSaid(readme, paper), help) << paper;
    }
}

} // namespace
