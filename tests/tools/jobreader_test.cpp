#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <w32/testing.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include "tools/jobreader/jobreader.h"
#include "tools/support/host_run.h"

namespace {

using jobreader::ItemKind;

const std::string kUel = "\x1b%-12345X";

// A job as the driver frames it: opening sequence, PJL header, language
// switch, "ini", the given pages, closing sequence.
std::string Job(const std::vector<std::string>& pages, bool closed = true) {
    std::string job = kUel + "@PJL\n@PJL COMMENT HEADER TESSALY VARROW QR-586 TVPDL2 V\n" +
                      "@PJL SET JOBNAME = \"doc\"\n@PJL SET TIMEOUT = 300 \n@PJL ENTER LANGUAGE = TVPDL\n" +
                      "ini 600 1 S;\n";
    for (const std::string& page : pages)
        job += page;
    if (closed) job += kUel;
    return job;
}

const std::string kBlankPage = "org %0.00 %0.00;\npps A4 P;\nppt A;\nppd N;\nhtn D 33;\n"
                               "brc 0 #00;\nbrc 1 #FFFFFF;\nbrc 10 #00;\nprn;\n";

std::vector<std::string> Messages(const jobreader::JobFile& file) {
    std::vector<std::string> messages;
    for (const jobreader::Problem& p : file.problems)
        messages.push_back(p.message);
    return messages;
}

TEST(JobReader, SplitsAWellFormedJobIntoHeaderPagesAndTrailer) {
    const std::string page2 = "org %0.00 %0.00;\npps USERDEF %210.00 %297.00 %4.06 %4.06 %4.06 %4.06 L;\n"
                              "mcr 1 6 <!ab!>;\n!>;\nmcx 1;\nprn;\n";
    const std::string bytes = Job({kBlankPage, page2});
    jobreader::JobFile file = jobreader::ReadJob(bytes);

    EXPECT_TRUE(file.problems.empty()) << Messages(file)[0];
    ASSERT_EQ(file.jobs.size(), 1u);
    const jobreader::Job& job = file.jobs[0];
    EXPECT_EQ(jobreader::PjlLines(job),
              (std::vector<std::string>{"@PJL", "@PJL COMMENT HEADER TESSALY VARROW QR-586 TVPDL2 V",
                                        "@PJL SET JOBNAME = \"doc\"", "@PJL SET TIMEOUT = 300 ",
                                        "@PJL ENTER LANGUAGE = TVPDL"}));
    ASSERT_EQ(job.header.size(), 7u);
    EXPECT_EQ(job.header.front().kind, ItemKind::Uel);
    EXPECT_EQ(job.header.back().text, "ini 600 1 S");
    EXPECT_EQ(job.header.back().operands, (std::vector<std::string>{"600", "1", "S"}));

    ASSERT_EQ(job.pages.size(), 2u);
    EXPECT_TRUE(job.pages[0].ejected);
    EXPECT_EQ(jobreader::CommandTexts(job.pages[0]),
              (std::vector<std::string>{"org %0.00 %0.00", "pps A4 P", "ppt A", "ppd N", "htn D 33",
                                        "brc 0 #00", "brc 1 #FFFFFF", "brc 10 #00", "prn"}));
    // The block's length decides where it ends, even when its data hold the closing mark.
    EXPECT_EQ(
        jobreader::CommandTexts(job.pages[1]),
        (std::vector<std::string>{"org %0.00 %0.00", "pps USERDEF %210.00 %297.00 %4.06 %4.06 %4.06 %4.06 L",
                                  "mcr 1 6", "<6 bytes>", "mcx 1", "prn"}));
    const jobreader::Item& block = job.pages[1].items[3];
    EXPECT_EQ(block.kind, ItemKind::Binary);
    EXPECT_EQ(block.text, "ab!>;\n");
    EXPECT_EQ(bytes.substr(block.offset, 6), "ab!>;\n");

    ASSERT_EQ(job.trailer.size(), 1u);
    EXPECT_EQ(job.trailer[0].kind, ItemKind::Uel);
    EXPECT_EQ(job.trailer[0].offset, bytes.size() - kUel.size());
    const jobreader::Item& first = job.pages[0].items[0];
    EXPECT_EQ(bytes.substr(first.offset, 4), "org ");
}

TEST(JobReader, AcceptsEveryFormTheDriverWrites) {
    const std::string page =
        "foc Arial Arial 1 W1 5;\nfos 5;\nfop %10.5 %1;\nfor %-90;\nfob 0;\nfoi 1;\n"
        "txo #41 10 20;\ntxo #82A0 30 20;\nbrs -1;\nlns -1;\nbrm 1;\nbri #00 #FFFFFF;\n"
        "bru 3 #00 #FFFFFF 32 32 4 <!" +
        std::string(128, '\xAA') +
        "!>;\n"
        "lnc 0 10 %1 F M %10 0;\nlnp 0 10 %1 8 F M %10 -1 128;\nlnp 0 10 %1 7 F M %10 0 48 2 24 24;\n"
        "phb 1;\nmta 5 5;\nltr 2 1 0 0 1;\nbzr 1 1 1 2 2 3 3;\nphc;\nphe;\nphf e 2 1;\nphs 0 1;\n"
        "phd;\nphd 3;\ncpc 0 0 0 4960 7016;\ncpp 3 3 e;\ncpb 4 0 0 10 10;\ncsr 0 0 5;\ncsr 5 5 5 5;\n"
        "cpe;\ncps 4;\nrop 2 #0F;\nrop 3 #CC;\nsba 1 2 3;\nsba 1 2 3 4;\nrcr 10 10 11 11;\n"
        "rct 0 0 4960 7016;\nmta 0 0;\nimm 1 8 2 1 2 <!\x01\x02!>;\nimt 8 4 1 4 2 <!\xFD\x07!>;\n"
        "bmm 8 1 1 2 2 1 1 <!\xFF!>;\nmct 0;\nmcr 1 0 <!!>;\nrem  dither brush error;\n"
        "rem path bzr parameter error;\nprn;\n";
    jobreader::JobFile file = jobreader::ReadJob(Job({page}));
    for (const jobreader::Problem& p : file.problems)
        ADD_FAILURE() << p.offset << ": " << p.message;
    ASSERT_EQ(file.jobs.size(), 1u);
    ASSERT_EQ(file.jobs[0].pages.size(), 1u);
    EXPECT_EQ(file.jobs[0].pages[0].items[0].operands,
              (std::vector<std::string>{"Arial", "Arial", "1", "W1", "5"}));
}

TEST(JobReader, ReportsMalformedItemsAtTheirOffset) {
    struct Case {
        const char* what;
        std::string page;    // placed after "ini" (offset 0 = its first byte)
        std::size_t offset;  // of the problem within the page
        std::string message; // part of the problem's text
    };
    const std::string longRem = "rem " + std::string(250, 'x') + ";\n";
    const Case kCases[] = {
        {"unknown command", "org %0.00 %0.00;\nxyz 1;\nprn;\n", 17, "unknown command \"xyz\""},
        {"wrong word", "pps A4 Q;\n", 0, "do not fit its shape"},
        {"missing operand", "org %0.00;\n", 0, "do not fit its shape"},
        {"leading zero", "brs 01;\n", 0, "do not fit its shape"},
        {"lower-case colour", "brc 0 #ff;\n", 0, "do not fit its shape"},
        {"segment count too high", "ltr 3 1 1 2 2;\n", 0, "do not fit its shape"},
        {"two blanks", "phs  0 1;\n", 0, "do not fit its shape"},
        {"line over 255 bytes", longRem, 0, "line of 256 bytes"},
        {"no semicolon", "prn\n", 0, "not ended by \";\""},
        {"block shorter than announced", "mcr 1 10 <!abc!>;\nprn;\n", 11,
         "10 bytes announced, \"!>;\" found after 3"},
        {"block longer than announced", "mcr 1 2 <!abc!>;\n", 10, "2 bytes announced"},
        {"block never closed", "mcr 1 2 <!abcdef", 10, "stream ends after 6 bytes"},
        // A length beyond 32 bits is no integer: the head is named, not read
        // as its low bits (3, which the block would fit).
        {"block of 2^32 + 3 bytes announced", "mcr 1 4294967299 <!abc!>;\n", 0, "do not fit its shape"},
        // Products of 32-bit operands are announced as they stand.
        {"pattern as large as 32 bits allow", "bru 1 #00 #FF 2147483647 2147483647 268435456 <!abc!>;\n", 48,
         "576460752034988032 bytes announced"},
        {"image whose rows pass 32 bits", "imm 8 2147483647 2147483647 2147483647 3 <!abc!>;\n", 0,
         "height x bytes per row"},
        {"block on a command without one", "prn <!!>;\n", 0, "carries no binary block"},
        {"image without its block", "imm 1 8 2 1 2;\n", 0, "needs a binary block"},
        {"raw image of the wrong size", "imm 1 8 2 1 3 <!abc!>;\n", 0, "height x bytes per row"},
        {"rows that do not fit the width", "imt 1 16 1 1 1 <!a!>;\n", 0, "bytes per row do not fit"},
        {"broken escape", "\x1b%-1234X", 0, "no universal exit language"},
        {"stray byte", "prn;\n\n", 5, "unexpected byte 0x0A"},
        {"PJL after the language switch", "@PJL SET COPIES = 2\n", 0, "after @PJL ENTER LANGUAGE"},
    };
    const std::string head = Job({}, false);
    for (const Case& c : kCases) {
        jobreader::JobFile file = jobreader::ReadJob(head + c.page);
        ASSERT_FALSE(file.problems.empty()) << c.what;
        EXPECT_EQ(file.problems[0].offset, head.size() + c.offset)
            << c.what << ": " << file.problems[0].message;
        EXPECT_NE(file.problems[0].message.find(c.message), std::string::npos)
            << c.what << ": " << file.problems[0].message;
    }
}

TEST(JobReader, OnlyAnotherJobMayFollowTheClosingSequence) {
    // A fax sent in batches: one complete job per batch, back to back.
    std::string twoJobs = Job({kBlankPage}) + Job({kBlankPage, kBlankPage});
    jobreader::JobFile file = jobreader::ReadJob(twoJobs);
    EXPECT_TRUE(file.problems.empty());
    ASSERT_EQ(file.jobs.size(), 2u);
    EXPECT_EQ(file.jobs[0].pages.size(), 1u);
    EXPECT_EQ(file.jobs[1].pages.size(), 2u);
    EXPECT_EQ(jobreader::PageCount(file), 3);

    for (std::string tail : {"\n", "prn;\n", "@pjl\n"}) {
        std::string bytes = Job({kBlankPage}) + tail;
        file = jobreader::ReadJob(bytes);
        ASSERT_EQ(Messages(file), std::vector<std::string>{"text after the closing universal exit language"})
            << tail;
        EXPECT_EQ(file.problems[0].offset, bytes.size() - tail.size());
    }
    // "@PJL" right after it makes it the next job's opening sequence, as a
    // printer takes it: the job before lacks its own.
    const std::string bytes = Job({kBlankPage}) + "@PJL\n";
    file = jobreader::ReadJob(bytes);
    EXPECT_EQ(Messages(file), std::vector<std::string>{});
    ASSERT_EQ(file.jobs.size(), 2u);
    EXPECT_EQ(file.jobs[0].trailer.size(), 0u);
    EXPECT_EQ(jobreader::PjlLines(file.jobs[1]), std::vector<std::string>{"@PJL"});
    ASSERT_EQ(file.unfinished.size(), 2u);
    EXPECT_EQ(file.unfinished[0].offset, bytes.size() - 5 - kUel.size());
    EXPECT_EQ(file.unfinished[0].message,
              "job 1 is not closed by the universal exit language (the page language never ends)");
    EXPECT_EQ(file.unfinished[1].message, "job 2 ends in its PJL header, before @PJL ENTER LANGUAGE");
}

// A path of n segments: one command far over one formatted line, as the path
// writer builds it piece by piece.
std::string LongPath(int n) {
    std::string page = "ltr " + std::to_string(n);
    for (int i = 0; i < n; ++i)
        page += " -1000 1000";
    return page + ";\nprn;\n";
}

TEST(JobReader, KnowsWhereHeaderAndPageContentBelong) {
    struct Case {
        const char* what;
        std::string bytes;
        bool form;
        std::string message; // "" for a well-formed stream
    };
    const Case kCases[] = {
        {"job without trailer", Job({kBlankPage}, false), false, ""},
        {"dropped blank last page", Job({kBlankPage, "org %0.00 %0.00;\npps A4 P;\n"}), false, ""},
        {"form file", kBlankPage, true, ""},
        {"form file read as a job", kBlankPage, false, "command before the universal exit language"},
        {"PCL form file", "\x1b&f16Y\n" + kBlankPage, true, ""},
        {"PCL XL form file", ") HP-PCL XL\n" + kBlankPage, true, ""},
        {"PCL mark inside a form", kBlankPage + "\x1b&f16Y\n", true,
         "escape that is no universal exit language"},
        {"PCL mark in a job", Job({"\x1b&f16Y\n" + kBlankPage}), false, "escape that is no universal exit"},
        {"PCL XL mark without line feed", ") HP-PCL XL", true, "form language line without line feed"},
        {"command in the PJL header", kUel + "@PJL\nprn;\n", false, "command before @PJL ENTER LANGUAGE"},
        {"unknown PJL line", kUel + "@PJL JOB\n", false, "PJL line of unknown shape"},
        {"PJL without line feed", kUel + "@PJL", false, "PJL line without line feed"},
        {"long chapter list", kUel + "@PJL SET CHAPTER = " + std::string(300, '1') + "\n", false, ""},
        {"long PJL line", kUel + "@PJL COMMENT " + std::string(250, 'x') + "\n", false, "line of 264 bytes"},
        {"long path", Job({LongPath(100)}), false, ""},
        {"PJL setting without a value", kUel + "@PJL SET PAPER = \n", false, "PJL line without a value"},
        {"the same ended by CR LF", kUel + "@PJL SET PAPER = \r\n", false, "PJL line without a value"},
        {"PJL lines ended by CR LF", kUel + "@PJL\r\n@PJL SET PAPER = A4\r\n", false, ""},
        {"language without a name", kUel + "@PJL ENTER LANGUAGE =  \n", false, "PJL line without a value"},
    };
    for (const Case& c : kCases) {
        jobreader::JobFile file = jobreader::ReadJob(c.bytes, {c.form});
        if (c.message.empty()) {
            EXPECT_TRUE(file.problems.empty()) << c.what << ": " << Messages(file)[0];
        } else {
            ASSERT_FALSE(file.problems.empty()) << c.what;
            EXPECT_NE(file.problems[0].message.find(c.message), std::string::npos)
                << c.what << ": " << file.problems[0].message;
        }
    }
    // The mark of a form's language heads the form and draws nothing.
    jobreader::JobFile pcl = jobreader::ReadJob("\x1b&f16Y\n" + kBlankPage, {true});
    ASSERT_EQ(pcl.jobs.size(), 1u);
    ASSERT_EQ(pcl.jobs[0].header.size(), 1u);
    EXPECT_EQ(pcl.jobs[0].header[0].kind, jobreader::ItemKind::FormLanguage);
    EXPECT_EQ(pcl.jobs[0].header[0].text, "\x1b&f16Y");
    EXPECT_EQ(pcl.jobs[0].pages.size(), 1u);
    jobreader::JobFile dropped = jobreader::ReadJob(kCases[1].bytes);
    ASSERT_EQ(dropped.jobs[0].pages.size(), 2u);
    EXPECT_FALSE(dropped.jobs[0].pages[1].ejected);
}

// A line longer than a reading holds is one problem at its offset, and the
// reading goes on after its line feed.
TEST(JobReader, ReportsALineTooLongToHoldAndReadsOn) {
    const std::string over(jobreader::kMaxHeldLine + 1, 'x');
    struct Case {
        const char* what;
        std::string line; // placed after the head of a job
        std::string message;
    };
    const Case kCases[] = {
        {"PJL line", "@PJL COMMENT " + over + "\n", "line of more than 4194304 bytes (not read)"},
        {"command", "rem " + over + ";\n", "line of more than 4194304 bytes (not read)"},
        {"path", "ltr " + over + ";\n", "line of more than 4194304 bytes (not read)"},
        {"bytes that start no item", "A" + over + "\n", "unexpected byte 0x41 where an item should start"},
    };
    const std::string head = Job({}, false);
    for (const Case& c : kCases) {
        const jobreader::JobFile file = jobreader::ReadJob(head + c.line + kBlankPage + kUel);
        EXPECT_EQ(Messages(file), std::vector<std::string>{c.message}) << c.what;
        ASSERT_FALSE(file.problems.empty());
        EXPECT_EQ(file.problems[0].offset, head.size()) << c.what;
        ASSERT_EQ(file.jobs.size(), 1u) << c.what;
        ASSERT_EQ(file.jobs[0].pages.size(), 1u) << c.what;
        EXPECT_TRUE(file.jobs[0].pages[0].ejected) << c.what;
    }
}

// A printer waits for what a cut or empty stream never brings: the end of a
// page, of the page language, of the job. A page left open before the
// closing sequence (the driver's own way of dropping a blank last page) is
// never ejected: named at that sequence.
TEST(JobReader, ReportsWhatTheStreamLacksAtItsEnd) {
    const std::string whole = Job({kBlankPage, kBlankPage});
    const std::size_t secondPage = Job({kBlankPage}, false).size();
    const std::size_t cut = secondPage + 20;
    struct Case {
        const char* what;
        std::string bytes;
        bool form;
        std::vector<std::string> unfinished;
        std::size_t at = 0; // where they are named, when not at the end
    };
    const std::string dropped = Job({kBlankPage, "org %0.00 %0.00;\n"});
    const Case kCases[] = {
        {"whole job", whole, false, {}},
        {"dropped blank last page",
         dropped,
         false,
         {"page 2 of job 1 (from offset " + std::to_string(secondPage) + ") is not ended by \"prn\""},
         dropped.size() - kUel.size()},
        {"form file", kBlankPage, true, {}},
        {"empty file", "", false, {"empty file: no job in it"}},
        {"empty form", "", true, {"empty file: no job in it"}},
        {"cut after the last page",
         Job({kBlankPage}, false),
         false,
         {"job 1 is not closed by the universal exit language (the page language never ends)"}},
        {"cut inside a page",
         whole.substr(0, cut),
         false,
         {"page 2 of job 1 (from offset " + std::to_string(secondPage) + ") is not ended by \"prn\"",
          "job 1 is not closed by the universal exit language (the page language never ends)"}},
        {"cut in the header",
         whole.substr(0, 40),
         false,
         {"job 1 ends in its PJL header, before @PJL ENTER LANGUAGE"}},
        {"second job cut",
         whole + whole.substr(0, 40),
         false,
         {"job 2 ends in its PJL header, before @PJL ENTER LANGUAGE"}},
    };
    for (const Case& c : kCases) {
        jobreader::JobFile file = jobreader::ReadJob(c.bytes, {c.form});
        std::vector<std::string> messages;
        for (const jobreader::Problem& p : file.unfinished) {
            messages.push_back(p.message);
            EXPECT_EQ(p.offset, c.at ? c.at : c.bytes.size()) << c.what;
        }
        EXPECT_EQ(messages, c.unfinished) << c.what;
        if (!c.unfinished.empty()) {
            EXPECT_NE(jobreader::Listing(file).find(c.unfinished[0]), std::string::npos) << c.what;
        }
    }
}

// A file read piece by piece lists as the whole file read at once, across
// lines and blocks longer than one piece of the reading.
TEST(JobReader, ListsAFileReadPieceByPieceAsAWholeOne) {
    const std::string block(150000, '!');
    const std::string big =
        "mcr 1 " + std::to_string(block.size()) + " <!" + block + "!>;\n" + LongPath(20000);
    const std::string bytes = Job({kBlankPage, big, "org %0.00 %0.00;\nxyz;\nprn;\n", "org %0.00 %0.00;\n"}) +
                              Job({kBlankPage}, false);
    const std::string path = ::testing::TempDir() + "jobreader_stream_" + std::to_string(getpid()) + ".prn";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    auto list = [&](const jobreader::ListOptions& options, jobreader::FileListing& result) {
        std::FILE* out = std::tmpfile();
        std::string error;
        EXPECT_TRUE(jobreader::ListFile(path, {}, options, out, result, error)) << error;
        std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
        std::rewind(out);
        EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
        std::fclose(out);
        return text;
    };
    jobreader::FileListing result;
    const std::string whole = list({}, result);
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    EXPECT_EQ(whole, jobreader::Listing(file));
    EXPECT_FALSE(result.summary.stopped);
    EXPECT_EQ(result.summary.pages, 5);
    EXPECT_EQ(result.summary.problems, 1u);
    EXPECT_EQ(result.summary.unfinished, 2u); // the first job's last page, the second job

    // A choice is taken from the first job, and the reading stops after it.
    jobreader::ListOptions header;
    header.headerOnly = true;
    std::string text = list(header, result);
    EXPECT_TRUE(result.summary.stopped);
    EXPECT_LT(result.summary.bytesRead, Job({kBlankPage}, false).size());
    EXPECT_EQ(text.find("page"), std::string::npos) << text;
    EXPECT_NE(text.find("\nstopped after the header of job 1, at offset " +
                        std::to_string(result.summary.bytesRead) + " of " + std::to_string(bytes.size()) +
                        " bytes; 0 problems in what was read\n"),
              std::string::npos)
        << text;

    jobreader::ListOptions second;
    second.firstPage = second.lastPage = 2;
    text = list(second, result);
    EXPECT_TRUE(result.summary.stopped);
    EXPECT_EQ(result.pagesMissing, 0);
    EXPECT_EQ(text.find("  page 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  page 2\n"), std::string::npos);
    EXPECT_EQ(text.find("  page 3"), std::string::npos);
    EXPECT_NE(text.find("stopped after page 2 of job 1"), std::string::npos);

    // Pages beyond the first job: what it holds is said, and job 2 is not read.
    jobreader::ListOptions beyond;
    beyond.firstPage = 4;
    beyond.lastPage = 6;
    text = list(beyond, result);
    EXPECT_EQ(result.pagesInJob, 4);
    EXPECT_EQ(result.pagesMissing, 2);
    EXPECT_NE(text.find("  page 4 (not ejected)\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("job 2"), std::string::npos) << text;

    std::remove(path.c_str());
    std::string error;
    EXPECT_FALSE(jobreader::ListFile(path, {}, {}, stdout, result, error));
    EXPECT_EQ(error, "cannot read " + path + ": No such file or directory");
    EXPECT_FALSE(jobreader::ListFile(::testing::TempDir(), {}, {}, stdout, result, error));
    EXPECT_NE(error.find(": it is a folder, not a file"), std::string::npos) << error;
}

// The bytes given through a named pipe, written by a thread as the reader
// reads them: a stream that cannot seek. Held open, the writer keeps the
// pipe open after the bytes until the reading has returned or, at the
// latest, for a minute; else the stream ends with the bytes. Given a piece
// size, the bytes are written in pieces of it, each on its own.
class Pipe {
  public:
    explicit Pipe(const std::string& bytes, bool holdOpen = false, std::size_t piece = 0)
        : path_(::testing::TempDir() + "jobreader_pipe_" + std::to_string(getpid()) + "_" +
                std::to_string(++count_)) {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        writer_ = std::thread([this, bytes, holdOpen, piece] {
            // A reading that stops early closes the pipe: the rest of the
            // writing fails, as the writer of a pipe expects.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            std::FILE* f = std::fopen(path_.c_str(), "wb");
            if (!f) return;
            const std::size_t step = piece ? piece : std::max<std::size_t>(bytes.size(), 1);
            for (std::size_t at = 0; at < bytes.size(); at += step) {
                std::fwrite(bytes.data() + at, 1, std::min(step, bytes.size() - at), f);
                std::fflush(f);
            }
            std::unique_lock<std::mutex> lock(mutex_);
            if (holdOpen) done_.wait_for(lock, std::chrono::minutes(1), [this] { return readerDone_; });
            writerClosed_ = true;
            std::fclose(f);
        });
    }
    ~Pipe() {
        ReaderDone();
        writer_.join();
        std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }
    // The reading has returned; true when the writer still held the pipe
    // open then (the reading did not wait for the stream's end).
    bool ReaderDone() {
        std::lock_guard<std::mutex> lock(mutex_);
        readerDone_ = true;
        done_.notify_all();
        return !writerClosed_;
    }

  private:
    static inline int count_ = 0;
    std::string path_;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool readerDone_ = false, writerClosed_ = false;
};

std::string WriteTemp(const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "jobreader_file_" + std::to_string(getpid()) + ".prn";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// The listing of a file read piece by piece, written to a temporary file.
std::string ListPath(const std::string& path, const jobreader::ListOptions& options,
                     jobreader::FileListing& result, bool form = false) {
    std::FILE* out = std::tmpfile();
    std::string error;
    EXPECT_TRUE(jobreader::ListFile(path, jobreader::ReadOptions{form}, options, out, result, error))
        << error;
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return text;
}

// Junk, bytes that start no item, is one problem at its first byte, and the
// reading goes on at the next universal exit language wherever the junk
// ends: before the first job, between jobs, after them, inside a job
// before its closing sequence; also where that sequence straddles a piece
// of the reading. A job cut short in its header or in a page (its closing
// sequence never came), with or without junk after it, is named as cut
// where the next job's opening sequence and "@PJL" start that job, whose
// pages are read. A job cut inside a binary block (at its opening, among
// its bytes, at its closing mark), where the junk is more of the block,
// likewise: the block ends where the next job starts. In memory, from a
// file and from a pipe alike.
TEST(JobReader, ReadsOnAtTheNextJobAfterJunk) {
    const std::string a = Job({kBlankPage}), b = Job({kBlankPage, kBlankPage});
    const std::string open = Job({kBlankPage}, false);
    const std::string cutHeader = kUel + "@PJL\n@PJL SET RESOLUTION = 600\n";
    const std::string cutPage = Job({}, false) + "org %0.00 %0.00;\npps A4 P;\n";
    // A form recorded (vector) and an image's rows (raster), whose bytes
    // hold a closing mark's first bytes.
    const std::string recorded = "brc 5 #00;\nbrs 5;\nrcr 0 0 40 40;\n!>\n";
    std::string rows;
    for (int i = 0; i < 64; ++i)
        rows += static_cast<char>(i % 3 == 0 ? '!' : i % 3 == 1 ? '>' : 0xA5 ^ i);
    const std::string formHead = "mcr 1 " + std::to_string(recorded.size()) + " <!";
    const std::string rowsHead = "mta 0 0;\nimm 1 64 8 8 64 <!";
    struct Place {
        const char* what;
        std::string before, after; // the junk goes between them
        std::string message;
        int pages = 3;
        std::vector<std::string> unfinished = {}; // named where the junk ends
        // A cut in a block: the junk is more of its bytes, and the one
        // problem is the block's, at its first byte.
        long long announced = -1;
        std::size_t cutAfter = 0; // of its bytes before the junk
    };
    const std::string unclosed =
        "job 1 is not closed by the universal exit language (the page language never ends)";
    const std::string leftOpen =
        "page 1 of job 1 (from offset " + std::to_string(Job({}, false).size()) + ") is not ended by \"prn\"";
    auto cutBlock = [&](const char* what, const std::string& head, const std::string& data,
                        std::size_t cutAfter) {
        const std::string bytes = data + "!>;\n";
        return Place{what,
                     cutPage + head + bytes.substr(0, cutAfter),
                     b,
                     "",
                     3,
                     {leftOpen, unclosed},
                     static_cast<long long>(data.size()),
                     cutAfter};
    };
    const Place kPlaces[] = {
        {"before the jobs", "", a + b, "unexpected byte 0x%02X where an item should start"},
        {"between the jobs", a, b, "text after the closing universal exit language"},
        {"after the jobs", a + b, "", "text after the closing universal exit language"},
        {"before a job's closing sequence", open, kUel + b,
         "unexpected byte 0x%02X where an item should start"},
        {"cut header + job",
         cutHeader,
         b,
         "unexpected byte 0x%02X where an item should start",
         2,
         {"job 1 ends in its PJL header, before @PJL ENTER LANGUAGE"}},
        {"cut page + job",
         cutPage,
         b,
         "unexpected byte 0x%02X where an item should start",
         3,
         {leftOpen, unclosed}},
        cutBlock("cut at a form's opening + job", formHead, recorded, 0),
        cutBlock("cut in a form + job", formHead, recorded, 20),
        cutBlock("cut at a form's closing mark + job", formHead, recorded, recorded.size() + 2),
        cutBlock("cut at an image's opening + job", rowsHead, rows, 0),
        cutBlock("cut in an image + job", rowsHead, rows, 31),
        cutBlock("cut at an image's closing mark + job", rowsHead, rows, rows.size() + 3),
    };
    constexpr std::size_t kPiece = 1 << 16;
    for (const Place& place : kPlaces)
        for (char junk : {'\0', 'X'})
            // Lengths of none up to several pieces; the last two put the
            // sequence after the junk across a piece's end, counted from the
            // junk and from the file's start.
            for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{10}, kPiece - 4,
                                       3 * kPiece + 5, 2 * kPiece - 4 - place.before.size() % kPiece}) {
                const std::string bytes = place.before + std::string(length, junk) + place.after;
                char message[96];
                std::snprintf(message, sizeof message, place.message.c_str(),
                              static_cast<unsigned char>(junk));
                const std::string trace = std::string(place.what) + ", " + std::to_string(length) +
                                          " bytes of " + (junk ? "X" : "NUL");
                const jobreader::JobFile file = jobreader::ReadJob(bytes);
                if (place.announced >= 0) {
                    ASSERT_EQ(file.problems.size(), 1u) << trace << ": " << Messages(file)[0];
                    EXPECT_EQ(file.problems[0].offset, place.before.size() - place.cutAfter) << trace;
                    EXPECT_EQ(file.problems[0].message, "binary block of " + std::to_string(place.announced) +
                                                            " bytes announced, cut after " +
                                                            std::to_string(place.cutAfter + length) +
                                                            " bytes where the next job starts")
                        << trace;
                } else if (length > 0) {
                    ASSERT_EQ(file.problems.size(), 1u) << trace << ": " << Messages(file)[0];
                    EXPECT_EQ(file.problems[0].offset, place.before.size()) << trace;
                    EXPECT_EQ(file.problems[0].message, message) << trace;
                } else {
                    EXPECT_EQ(Messages(file), std::vector<std::string>{}) << trace;
                }
                EXPECT_EQ(file.jobs.size(), 2u) << trace;
                EXPECT_EQ(jobreader::PageCount(file), place.pages) << trace;
                std::vector<std::string> unfinished;
                for (const jobreader::Problem& p : file.unfinished) {
                    unfinished.push_back(p.message);
                    EXPECT_EQ(p.offset, place.before.size() + length) << trace;
                }
                EXPECT_EQ(unfinished, place.unfinished) << trace;
                // The whole job after the cut one reads as it does alone.
                if (!place.unfinished.empty()) {
                    ASSERT_EQ(file.jobs.size(), 2u);
                    const jobreader::JobFile alone = jobreader::ReadJob(b);
                    EXPECT_EQ(jobreader::PjlLines(file.jobs[1]), jobreader::PjlLines(alone.jobs[0])) << trace;
                    ASSERT_EQ(file.jobs[1].pages.size(), 2u) << trace;
                    for (std::size_t page = 0; page < 2; ++page)
                        EXPECT_EQ(jobreader::CommandTexts(file.jobs[1].pages[page]),
                                  jobreader::CommandTexts(alone.jobs[0].pages[page]))
                            << trace;
                    EXPECT_EQ(file.jobs[1].trailer.size(), 1u) << trace;
                }
                if (length > kPiece) continue; // read piece by piece below once for each place
                const std::string whole = jobreader::Listing(file);
                jobreader::FileListing result;
                const std::string path = WriteTemp(bytes);
                EXPECT_EQ(ListPath(path, {}, result), whole) << trace << ", from a file";
                std::remove(path.c_str());
                Pipe pipe(bytes);
                EXPECT_EQ(ListPath(pipe.path(), {}, result), whole) << trace << ", from a pipe";
            }
    // A form of junk alone is one job without items, headed as such.
    const std::string path = WriteTemp("\x01xyz");
    jobreader::FileListing result;
    const std::string form = ListPath(path, {}, result, true);
    EXPECT_EQ(form, jobreader::Listing(jobreader::ReadJob("\x01xyz", {true})));
    EXPECT_EQ(form.rfind("job 1\nproblems\n", 0), 0u) << form;
    std::remove(path.c_str());
}

// Each item of the pages as the listing shows it (a block as its length and
// digest), without offsets.
std::vector<std::vector<std::string>> PageItems(const jobreader::Job& job) {
    std::vector<std::vector<std::string>> pages;
    for (const jobreader::Page& page : job.pages) {
        pages.emplace_back();
        for (const jobreader::Item& item : page.items)
            pages.back().push_back(jobreader::Describe(item));
    }
    return pages;
}

// A job as the driver prints it, cut at random places (seeded; every other
// one in or at a binary block) and followed by the job whole: vector, and
// 1-bit raster where most bytes are blocks.
// Wherever the cut falls (a header, a command, a block's opening, bytes or
// closing mark, the closing sequence), the whole job after it lists its
// pages as it does alone, from where it starts, and the cut job is named
// as cut there.
TEST(JobReader, ReadsTheWholeJobAfterAJobCutAnywhere) {
    w32test::StartMachine();
    struct Kind {
        const char* name;
        std::vector<std::string> args;
        int cuts;
    };
    const Kind kKinds[] = {
        {"vector", {"--pages", "2"}, 200},
        {"1-bit raster", {"--pages", "2", "--set", "lpGraphicsMode=1", "--set", "Color=1"}, 100},
    };
    std::mt19937 random(586);
    for (const Kind& kind : kKinds) {
        const std::string path = ::testing::TempDir() + "jobreader_cut_" + std::to_string(getpid()) + ".prn";
        std::vector<std::string> args = kind.args;
        args.insert(args.end(), {"-o", path});
        const toolstest::Result printed = toolstest::RunHost(args);
        ASSERT_EQ(printed.status, 0) << printed.err;
        const std::string whole = toolstest::ReadHostFile(path);
        std::remove(path.c_str());
        const jobreader::JobFile alone = jobreader::ReadJob(whole);
        ASSERT_EQ(alone.jobs.size(), 1u);
        ASSERT_TRUE(alone.problems.empty()) << kind.name << ": " << alone.problems[0].message;
        ASSERT_EQ(alone.jobs[0].pages.size(), 2u);
        const auto pages = PageItems(alone.jobs[0]);
        // Every other cut anywhere, the others in or at a block: from its
        // head's " <!" to its closing mark's end.
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        for (const jobreader::Page& page : alone.jobs[0].pages)
            for (const jobreader::Item& item : page.items)
                if (item.kind == ItemKind::Binary)
                    blocks.emplace_back(std::size_t(item.offset) - 3,
                                        std::size_t(item.offset + item.length) + 4);
        ASSERT_FALSE(blocks.empty()) << kind.name;
        std::uniform_int_distribution<std::size_t> anywhere(kUel.size() + 1, whole.size() - 1);
        std::uniform_int_distribution<std::size_t> block(0, blocks.size() - 1);
        int inBlocks = 0;
        for (int k = 0; k < kind.cuts; ++k) {
            const auto [from, to] = blocks[block(random)];
            const std::size_t cut =
                k % 2 ? std::uniform_int_distribution<std::size_t>(from, to)(random) : anywhere(random);
            const std::string trace = std::string(kind.name) + ", cut at " + std::to_string(cut);
            const jobreader::JobFile file = jobreader::ReadJob(whole.substr(0, cut) + whole);
            ASSERT_EQ(file.jobs.size(), 2u) << trace;
            const jobreader::Job& last = file.jobs[1];
            EXPECT_EQ(last.header.front().offset, cut) << trace;
            EXPECT_EQ(jobreader::PjlLines(last), jobreader::PjlLines(alone.jobs[0])) << trace;
            EXPECT_EQ(PageItems(last), pages) << trace;
            EXPECT_EQ(last.trailer.size(), 1u) << trace;
            ASSERT_FALSE(file.unfinished.empty()) << trace;
            for (const jobreader::Problem& p : file.unfinished)
                EXPECT_EQ(p.offset, cut) << trace << ": " << p.message;
            for (const jobreader::Problem& p : file.problems)
                inBlocks += p.message.find("where the next job starts") != std::string::npos;
        }
        EXPECT_GT(inBlocks, kind.cuts / 4) << kind.name << ": cuts that fell in a block";
    }
}

// A pipe is read forward as it comes, no further than what was asked for:
// the reading returns while the writer still holds the pipe open.
TEST(JobReader, StopsReadingAPipeWhereTheChoiceEnds) {
    const std::string block(200000, '\x1b'); // a block longer than a piece, full of escapes
    const std::string bytes = Job({kBlankPage, "mcr 1 200000 <!" + block + "!>;\n" + kBlankPage, kBlankPage});
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    ASSERT_TRUE(file.problems.empty()) << Messages(file)[0];
    struct Case {
        const char* what;
        bool headerOnly;
        int first, last;
        std::string heading; // of the last thing listed
    };
    const Case kCases[] = {
        {"the header", true, 1, 1 << 30, "stopped after the header of job 1"},
        {"page 1", false, 1, 1, "stopped after page 1 of job 1"},
        {"pages 1 to 2", false, 1, 2, "stopped after page 2 of job 1"},
    };
    for (const Case& c : kCases) {
        jobreader::ListOptions options;
        options.headerOnly = c.headerOnly;
        options.firstPage = c.first;
        options.lastPage = c.last;
        Pipe pipe(bytes, true);
        jobreader::FileListing result;
        const std::string text = ListPath(pipe.path(), options, result);
        EXPECT_TRUE(pipe.ReaderDone()) << c.what << ": the reading waited for the end of the stream";
        EXPECT_TRUE(result.summary.stopped) << c.what;
        EXPECT_NE(text.find(c.heading + ", at offset " + std::to_string(result.summary.bytesRead) +
                            " of a stream not read further; 0 problems in what was read\n"),
                  std::string::npos)
            << c.what << "\n"
            << text;
        // What is listed is how the whole file's listing starts.
        EXPECT_EQ(jobreader::Listing(file, options).rfind(text.substr(0, text.find("stopped")), 0), 0u)
            << c.what << "\n"
            << text;
    }
    // Read to its end, a pipe lists as the file read at once.
    Pipe pipe(bytes);
    jobreader::FileListing result;
    EXPECT_EQ(ListPath(pipe.path(), {}, result), jobreader::Listing(file));
}

// What a check sees: the problems alone, the blocks' bytes not looked at
// (a file that can seek is then read past a block whose mark stands where
// announced).
class ProblemLines : public jobreader::ItemVisitor {
  public:
    bool OnItem(const jobreader::Place&, const jobreader::Item&) override { return true; }
    bool WantsBlockDigests() const override { return false; }
    void OnProblem(const jobreader::Problem& problem, bool unfinished) override {
        lines.push_back(std::to_string(problem.offset) + (unfinished ? " unfinished: " : ": ") +
                        problem.message);
    }
    std::vector<std::string> lines;
};

std::vector<std::string> CheckPath(const std::string& path) {
    ProblemLines check;
    jobreader::StreamSummary summary;
    std::string error;
    EXPECT_TRUE(jobreader::VisitFile(path, {}, check, summary, error)) << error;
    return check.lines;
}

// Of more problems than a reading lists, the first are listed and the rest
// counted, alike in memory, from a file and from a pipe; a check is handed
// the first alone and counts them all.
TEST(JobReader, CountsEveryProblemAndListsTheFirst) {
    const std::size_t listed = jobreader::kMaxListedProblems;
    for (std::size_t count : {listed, listed + 1, listed + 100}) {
        std::string page = "org %0.00 %0.00;\n";
        for (std::size_t i = 0; i < count - 1; ++i)
            page += "xx;\n";
        const std::string bytes = Job({page + "prn;\n"}) + "@pjl\n"; // junk after the closing: one more
        const jobreader::JobFile file = jobreader::ReadJob(bytes);
        EXPECT_EQ(file.problems.size(), listed) << count;
        EXPECT_EQ(file.problemsNotListed, count - listed) << count;
        const std::string whole = jobreader::Listing(file);
        const std::string more = count == listed ? ""
                                 : count == listed + 1
                                     ? "            and 1 more problem after the first 1000, not listed\n"
                                     : "            and 100 more problems after the first 1000, "
                                       "not listed\n";
        const std::string summary = "1 job, 1 page, " + std::to_string(bytes.size()) + " bytes, " +
                                    std::to_string(count) + " problems\n";
        EXPECT_EQ(whole.substr(whole.size() - more.size() - summary.size()), more + summary) << count;
        const std::string path = WriteTemp(bytes);
        jobreader::FileListing result;
        EXPECT_EQ(ListPath(path, {}, result), whole) << count;
        EXPECT_EQ(result.summary.problems, count) << count;
        EXPECT_EQ(CheckPath(path).size(), listed) << count;
        std::remove(path.c_str());
        Pipe pipe(bytes);
        EXPECT_EQ(ListPath(pipe.path(), {}, result), whole) << count;
    }
}

// A stream that fails part-way (a connection reset) ends with its read
// error alone: nothing is said to be missing at the place it failed.
TEST(JobReader, SaysNothingOfAStreamThatFailsPartWay) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const int reader = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(reader, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int writer = accept(listener, nullptr, nullptr);
    ASSERT_GE(writer, 0);
    close(listener);
    // A job cut inside its page, then the connection reset once it is read.
    const std::string bytes = Job({}, false) + "org %0.00 %0.00;\npps A4 P;\n";
    std::thread reset([&] {
        EXPECT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const linger abort{1, 0};
        setsockopt(writer, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(writer);
    });
    ProblemLines check;
    jobreader::StreamSummary summary;
    std::string error;
    EXPECT_FALSE(jobreader::VisitStream(reader, "the socket", {}, check, summary, error));
    reset.join();
    close(reader);
    EXPECT_EQ(error, "cannot read the socket: Connection reset by peer");
    EXPECT_EQ(check.lines, std::vector<std::string>{});
    EXPECT_EQ(summary.unfinished, 0u);
}

// A descriptor that reads nothing (a path descriptor, as a tool holds a
// standard stream it was started without) is refused as the closed
// descriptor it stands for: given as a descriptor, or named through the
// folder of the process's descriptors by whatever links lead there; the
// folder it holds is not what is read. A folder otherwise is one.
TEST(JobReader, RefusesADescriptorThatReadsNothingAsClosed) {
    const int held = open("/", O_PATH | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const std::string number = std::to_string(held);
    const std::string link = ::testing::TempDir() + "held_link_" + std::to_string(getpid());
    std::remove(link.c_str());
    ASSERT_EQ(symlink(("/dev/fd/" + number).c_str(), link.c_str()), 0);
    for (const std::string& path :
         {"/proc/self/fd/" + number, "/dev/fd/" + number,
          "/proc/" + std::to_string(getpid()) + "/fd/" + number, "/proc/thread-self/fd/" + number, link}) {
        std::string bytes, error;
        EXPECT_FALSE(jobreader::ReadFileBytes(path, bytes, error));
        EXPECT_EQ(error, "cannot read " + path + ": Bad file descriptor");
    }
    ProblemLines check;
    jobreader::StreamSummary summary;
    std::string error;
    EXPECT_FALSE(jobreader::VisitStream(held, "the held descriptor", {}, check, summary, error));
    EXPECT_EQ(error, "cannot read the held descriptor: Bad file descriptor");
    close(held);
    std::remove(link.c_str());

    const int folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const std::string& path : {std::string("/"), "/proc/self/fd/" + std::to_string(folder)}) {
        std::string bytes;
        EXPECT_FALSE(jobreader::ReadFileBytes(path, bytes, error));
        EXPECT_EQ(error, "cannot read " + path + ": it is a folder, not a file");
    }
    EXPECT_FALSE(jobreader::VisitStream(folder, "the folder", {}, check, summary, error));
    EXPECT_EQ(error, "cannot read the folder: it is a folder, not a file");
    close(folder);
}

std::string Repeat(const std::string& text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A stream that cannot seek reads as the same bytes in a file that can and
// in memory, whatever pieces the pipe brings them in: blocks shorter than
// they announce, at the end and before less or more than the reading's
// window; a block's first closing mark further back than a reading keeps;
// junk and blank lines across the pieces. The listing, the problems of a
// check and how the reading ends are the same.
TEST(JobReader, ReadsAPipeAsTheSameBytesInAFile) {
    constexpr std::size_t kWindow = 1 << 16;
    constexpr std::size_t kKept = jobreader::kMaxHeldLine;
    const std::string head = Job({}, false); // ends after "ini"
    const std::string kept = std::to_string(kKept);
    // "mcr 1 <length> <!ab!>;\n" and then rest: rest holds a block of
    // filler bytes so sized that its end lies `after` bytes after the first
    // block's closing mark.
    auto shortBlock = [&](const std::string& length, std::size_t after, const std::string& tail) {
        for (std::size_t digits = 1;; ++digits) {
            const std::size_t fill = after - 4 - 5 - 9 - digits - 4 - tail.size();
            if (std::to_string(fill).size() == digits)
                return head + "mcr 1 " + length + " <!ab!>;\nprn;\nmcr 1 " + std::to_string(fill) + " <!" +
                       std::string(fill, 'z') + "!>;\n" + tail;
        }
    };
    const std::string many = Repeat(kBlankPage, 3 * kWindow / kBlankPage.size());
    const int manyPages = static_cast<int>(3 * kWindow / kBlankPage.size());
    const std::string crlf = "\n" + Repeat("\r\n", kWindow); // a carriage return ends the first window
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> problems; // the malformed items' messages
        int pages;
    };
    const Case kCases[] = {
        {"short block at the end",
         head + "mcr 1 100 <!abc!>;\n",
         {"binary block of 100 bytes announced, \"!>;\" found after 3 bytes"},
         1},
        {"short block cut in its closing mark",
         head + "mcr 1 100 <!abc!>;",
         {"binary block of 100 bytes announced, stream ends after 6 bytes without \"!>;\""},
         1},
        {"short block before less than a window",
         head + "mcr 1 99999 <!abc!>;\nprn;\n" + kBlankPage + kUel,
         {"binary block of 99999 bytes announced, \"!>;\" found after 3 bytes"},
         2},
        {"short block before more than a window",
         head + "mcr 1 99999999 <!abc!>;\nprn;\n" + many + kUel,
         {"binary block of 99999999 bytes announced, \"!>;\" found after 3 bytes"},
         1 + manyPages},
        {"short block whose announced end falls among the pages after",
         head + "mcr 1 150000 <!abc!>;\nprn;\n" + many + kUel,
         {"binary block of 150000 bytes announced, \"!>;\" found after 3 bytes"},
         1 + manyPages},
        // The announced end takes a mark that stands there, however far.
        {"announced end on a later block's mark",
         head + "mcr 1 " + std::to_string(2 + 4 + 5 + many.size() + 10 + 3) + " <!ab!>;\nprn;\n" + many +
             "mcr 1 3 <!xyz!>;\nprn;\n" + kUel,
         {},
         1},
        {"first mark as far back as a reading keeps",
         shortBlock("99999999", kKept, "prn;\n" + kUel),
         {"binary block of 99999999 bytes announced, \"!>;\" found after 2 bytes"},
         2},
        {"first mark further back than a reading keeps",
         shortBlock("99999999", kKept + 1, "prn;\n" + kUel),
         {"binary block of 99999999 bytes announced, \"!>;\" after 2 bytes passed over as more than " + kept +
          " bytes before the announced end, stream ends after " + std::to_string(kKept + 3) + " bytes"},
         1},
        {"first mark further back, the mark at the announced end",
         head + "mcr 1 " + std::to_string(kKept + 16) + " <!ab!>;\n" + std::string(kKept + 10, 'z') +
             "!>;\nprn;\n" + kUel,
         {},
         1},
        {"first mark further back, a mark after the announced end",
         head + "mcr 1 " + std::to_string(kKept + 16) + " <!ab!>;\n" + std::string(kKept + 12, 'z') +
             "!>;\nprn;\n" + kUel,
         {"binary block of " + std::to_string(kKept + 16) +
          " bytes announced, \"!>;\" after 2 bytes passed "
          "over as more than " +
          kept + " bytes before the announced end, \"!>;\" found after " + std::to_string(kKept + 18) +
          " bytes"},
         1},
        // A stream's size is not known before its end: a line as long as a
        // reading holds is no longer one.
        {"line as long as a reading holds, at the end",
         head + "rem " + std::string(kKept - 4, 'x'),
         {"command without line feed", "command not ended by \";\""},
         0},
        {"line longer than a reading holds, at the end",
         head + "rem " + std::string(kKept - 3, 'x'),
         {"line of more than " + kept + " bytes (not read)"},
         0},
        {"junk in a job across windows",
         head + std::string(2 * kWindow + 3, 'X') + "\n" + kBlankPage + kUel,
         {"unexpected byte 0x58 where an item should start"},
         1},
        {"junk before a job across windows",
         std::string(kWindow + 5, '\0') + Job({kBlankPage}),
         {"unexpected byte 0x00 where an item should start"},
         1},
        {"blank lines before a job across windows",
         crlf + Job({kBlankPage}),
         {"unexpected byte 0x0A where an item should start"},
         1},
        {"junk and blank lines before a job across windows",
         "junk" + crlf + Job({kBlankPage}),
         {"command not ended by \";\""},
         1},
    };
    for (const Case& c : kCases) {
        const jobreader::JobFile file = jobreader::ReadJob(c.bytes);
        EXPECT_EQ(Messages(file), c.problems) << c.what;
        EXPECT_EQ(jobreader::PageCount(file), c.pages) << c.what;
        const std::string whole = jobreader::Listing(file);
        std::vector<std::string> problems;
        for (const std::vector<jobreader::Problem>* list : {&file.problems, &file.unfinished})
            for (const jobreader::Problem& p : *list)
                problems.push_back(std::to_string(p.offset) +
                                   (list == &file.unfinished ? " unfinished: " : ": ") + p.message);

        const std::string path = WriteTemp(c.bytes);
        jobreader::FileListing result;
        EXPECT_EQ(ListPath(path, {}, result), whole) << c.what << ", from a file";
        EXPECT_EQ(CheckPath(path), problems) << c.what << ", checked from a file";
        std::remove(path.c_str());
        {
            // Written in pieces that end anywhere in the reading's windows.
            Pipe pipe(c.bytes, false, 4093);
            EXPECT_EQ(ListPath(pipe.path(), {}, result), whole) << c.what << ", from a pipe";
            EXPECT_FALSE(result.summary.stopped) << c.what;
            EXPECT_EQ(result.summary.size, c.bytes.size()) << c.what;
        }
        Pipe pipe(c.bytes);
        EXPECT_EQ(CheckPath(pipe.path()), problems) << c.what << ", checked from a pipe";
    }
}

// Blank lines before a job, and junk before them, are one problem: junk
// that starts as a command would, without its ";", as any other. In memory,
// from a file and from a pipe that brings a byte at a time alike.
TEST(JobReader, TakesBlankLinesBeforeAJobAsOneProblem) {
    const std::string job = Job({kBlankPage});
    struct Case {
        std::string before;
        std::vector<std::string> problems;
    };
    const std::string blank = "unexpected byte 0x0A where an item should start";
    const std::string unended = "command not ended by \";\"";
    const Case kCases[] = {
        {"\n", {blank}},
        {"\n\n\n", {blank}},
        {"\r\n\r\n", {"unexpected byte 0x0D where an item should start"}},
        {"\n\r\n\n\r\n", {blank}},
        {"TEXT\n\n\n", {"unexpected byte 0x54 where an item should start"}},
        {"junk\n\n\n", {unended}},
        {"junk\r\n\n\r\n", {unended}},
        {"prn\n", {unended}},
        {"a b c\n\n", {unended}},
        // A PJL line after them is read.
        {"\n\n@PJL\n", {blank, "PJL line before the universal exit language"}},
        {"junk\n\n@PJL\n", {unended, "PJL line before the universal exit language"}},
        {"\n\n\r", {blank, "unexpected byte 0x0D where an item should start"}},
    };
    for (const Case& c : kCases) {
        const jobreader::JobFile file = jobreader::ReadJob(c.before + job);
        EXPECT_EQ(Messages(file), c.problems) << c.before;
        ASSERT_FALSE(file.problems.empty());
        EXPECT_EQ(file.problems[0].offset, 0u) << c.before;
        EXPECT_EQ(jobreader::PageCount(file), 1) << c.before;
        std::vector<std::string> problems;
        for (const jobreader::Problem& p : file.problems)
            problems.push_back(std::to_string(p.offset) + ": " + p.message);
        const std::string path = WriteTemp(c.before + job);
        EXPECT_EQ(CheckPath(path), problems) << c.before << ", from a file";
        std::remove(path.c_str());
        Pipe pipe(c.before + job, false, 1);
        EXPECT_EQ(CheckPath(pipe.path()), problems) << c.before << ", from a pipe";
    }
}

TEST(JobReader, ListsTheChosenPagesWithOffsets) {
    const std::string bytes = Job({kBlankPage, "org %1.00 %2.00;\nmcr 1 3 <!abc!>;\nprn;\n"});
    jobreader::JobFile file = jobreader::ReadJob(bytes);
    jobreader::ListOptions second;
    second.firstPage = second.lastPage = 2;
    const std::string listing = jobreader::Listing(file, second);
    EXPECT_NE(listing.find("  header\n         0  UEL"), std::string::npos) << listing;
    EXPECT_NE(listing.find("@PJL ENTER LANGUAGE = TVPDL\n"), std::string::npos);
    EXPECT_EQ(listing.find("page 1"), std::string::npos) << "page 1 is not listed";
    char digest[16];
    std::snprintf(digest, sizeof digest, "%08X", jobreader::Digest("abc"));
    EXPECT_NE(listing.find("mcr 1 3 <!\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("3 bytes, digest " + std::string(digest) + " !>;"), std::string::npos) << listing;
    EXPECT_NE(listing.find("1 job, 2 pages, " + std::to_string(bytes.size()) + " bytes, 0 problems"),
              std::string::npos);
    // Bytes that are no printable text are shown escaped.
    file = jobreader::ReadJob(kUel + "@PJL SET JOBNAME = \"\x82\xA0\\\"\n");
    EXPECT_NE(jobreader::Listing(file).find("@PJL SET JOBNAME = \"\\x82\\xA0\\x5C\""), std::string::npos);
}

TEST(CommandGrammar, EveryRowIsWellFormed) {
    std::set<std::string> names;
    for (int i = 0; i < jobreader::kCommandShapeCount; ++i) {
        const jobreader::CommandShape& row = jobreader::kCommandShapes[i];
        std::string name = row.name;
        EXPECT_TRUE(name.size() == 3 &&
                    std::all_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            << name;
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(jobreader::FindCommandShape(name), &row);
        // The operands that give a block's length are integers of every alternative.
        if (row.lengthFrom) {
            std::string shape = row.shape;
            EXPECT_EQ(shape.find('|'), std::string::npos) << name;
            std::vector<std::string> tokens;
            for (size_t at = 0; at < shape.size();) {
                size_t end = shape.find(' ', at);
                if (end == std::string::npos) end = shape.size();
                tokens.push_back(shape.substr(at, end - at));
                at = end + 1;
            }
            for (int k : {row.lengthFrom, row.lengthTimes})
                if (k) {
                    ASSERT_LE(k, static_cast<int>(tokens.size())) << name;
                    EXPECT_EQ(tokens[k - 1], "i") << name;
                }
        }
    }
    // Names of no row, of other lengths or with other bytes find nothing.
    for (std::string_view other : {"xyz", "", "pr", "prnt", "PRN", "p;n", "pr\xE9", "{{{", "```"})
        EXPECT_EQ(jobreader::FindCommandShape(other), nullptr) << other;
}

} // namespace
