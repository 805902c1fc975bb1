// Pages through the driver on the simulated machine, as an application prints
// them (CreateDC, StartDoc, StartPage/EndPage, EndDoc):
// - blank pages per second in vector mode and in raster mode;
// - a full-page 600-dpi A4 1-bit image (one StretchDIBits of the page) in
//   vector mode, in 1-bit raster mode and in 24-bit raster mode (a banded
//   page), and a text page of 60 lines of 80 characters, each reported as a multiple of
//   the physical reference (reference.h) in the counter "x_reference";
// - the peak memory of a long and of a short job of sample pages, and of
//   the print host printing a text of 10, 1,000 and 9,999 pages.
// Every job is read back: it must be well-formed.
//
// bench_pages --write_jobs=DIR prints the sample document, the text page and
// the image page in vector, 1-bit raster and 24-bit raster mode into DIR and
// stops: their digests show whether a change altered any byte of a job.
#include <w32/testing.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/reference.h"
#include "settings/drv_devmode.h"
#include "tools/jobreader/jobreader.h"
#include "tools/printhost/print_host.h"

namespace {

constexpr int kPagesPerJob = 50;
constexpr int kJobsPerMachine = 32; // the spooler keeps every job's bytes: start afresh now and then

bool FreshMachine() {
    w32test::StartMachine();
    return w32test::InstallQr586Printer(u"QR-586");
}

// The print modes: vector, raster with 1-bit pages, raster with 24-bit
// pages (which the driver renders in bands).
struct Mode {
    const char* name;
    std::vector<printhost::Setting> settings;
};
const Mode kModes[] = {
    {"vector", {{"lpGraphicsMode", "2"}}},
    {"raster1", {{"lpGraphicsMode", "1"}, {"Color", "1"}}},
    {"raster24", {{"lpGraphicsMode", "1"}, {"Color", "2"}}},
};

bool JobDevmode(const Mode& mode, DRV_DEVMODE& devmode, std::string& error) {
    devmode = DRV_DEVMODE{};
    return printhost::BuildJobDevmode(u"QR-586", mode.settings, devmode, error);
}

// A document open on a printer device context.
class Document {
  public:
    explicit Document(const DRV_DEVMODE& devmode, const char16_t* title = u"bench") {
        dc_ = CreateDCW(nullptr, u"QR-586", nullptr, reinterpret_cast<const DEVMODEW*>(&devmode));
        if (!dc_) return;
        DOCINFOW doc{};
        doc.cbSize = sizeof doc;
        doc.lpszDocName = title;
        ok_ = StartDocW(dc_, &doc) > 0;
    }
    ~Document() {
        if (ok_) AbortDoc(dc_);
        if (dc_) DeleteDC(dc_);
    }
    bool ok() const { return ok_; }
    HDC dc() const { return dc_; }
    bool Page(const std::function<void(HDC)>& draw) {
        ok_ = ok_ && StartPage(dc_) > 0;
        if (ok_) draw(dc_);
        ok_ = ok_ && EndPage(dc_) > 0;
        return ok_;
    }
    // Ends the document; false when it failed.
    bool End() {
        const bool printed = ok_ && EndDoc(dc_) > 0;
        ok_ = false;
        return printed;
    }
    // Ends the document; the job's bytes, or "" when it failed.
    std::string Finish() {
        if (!End()) return {};
        const std::vector<w32test::PrintJob> jobs = w32test::Jobs(u"QR-586");
        return jobs.empty() ? std::string() : jobs.back().bytes;
    }

  private:
    HDC dc_ = nullptr;
    bool ok_ = false;
};

bool WellFormed(const std::string& bytes, int pages) {
    const jobreader::JobFile file = jobreader::ReadJob(bytes);
    return file.problems.empty() && jobreader::PageCount(file) == pages;
}

// The full-page image: a 1-bit DIB as large as the printable area, with
// white margins, black bars and fine stripes.
struct PageImage {
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
    } info{};
    std::vector<unsigned char> bits;
    int width = 0, height = 0;

    explicit PageImage(HDC dc) {
        width = GetDeviceCaps(dc, HORZRES);
        height = GetDeviceCaps(dc, VERTRES);
        info.header.biSize = sizeof info.header;
        info.header.biWidth = width;
        info.header.biHeight = -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = 1;
        info.colors[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
        const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
        bits.assign(stride * static_cast<std::size_t>(height), 0xFF);
        for (int y = height / 20; y < height * 19 / 20; ++y) {
            unsigned char* row = bits.data() + stride * static_cast<std::size_t>(y);
            for (std::size_t i = stride / 20; i < stride * 19 / 20; ++i) {
                const std::size_t block = i / 24 + static_cast<std::size_t>(y) / 96;
                row[i] = block % 3 == 0   ? 0x00
                         : block % 3 == 1 ? static_cast<unsigned char>(0x55 << (y & 1))
                                          : 0xFF;
            }
        }
    }
    void Draw(HDC dc) const {
        StretchDIBits(dc, 0, 0, width, height, 0, 0, width, height, bits.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    }
};

// 60 lines of 80 characters.
std::vector<std::u16string> TextLines() {
    static const char16_t words[] =
        u"The quick brown fox jumps over the lazy dog; 0123456789 (pack my box). ";
    const std::size_t n = std::char_traits<char16_t>::length(words);
    std::vector<std::u16string> lines;
    for (int i = 0; i < 60; ++i) {
        std::u16string line;
        for (std::size_t j = 0; j < 80; ++j)
            line.push_back(words[(static_cast<std::size_t>(i) * 7 + j) % n]);
        lines.push_back(line);
    }
    return lines;
}

void BM_BlankPages(benchmark::State& state) {
    const std::string mode = std::to_string(state.range(0)); // 1 raster, 2 vector
    DRV_DEVMODE devmode{};
    std::string error;
    if (!FreshMachine() ||
        !printhost::BuildJobDevmode(u"QR-586", {{"lpGraphicsMode", mode}}, devmode, error)) {
        state.SkipWithError(("no printer: " + error).c_str());
        return;
    }
    std::string first;
    int jobs = 0;
    for (auto _ : state) {
        Document doc(devmode, u"blank pages");
        for (int page = 0; doc.ok() && page < kPagesPerJob; ++page)
            doc.Page([](HDC) {});
        const std::string bytes = doc.Finish();
        if (bytes.empty()) {
            state.SkipWithError("the job did not print (is V586QBG3 built?)");
            break;
        }
        state.PauseTiming();
        if (first.empty()) {
            first = bytes;
            jobreader::JobFile file = jobreader::ReadJob(bytes);
            const int pages = jobreader::PageCount(file);
            if (!file.problems.empty() || (pages != 0 && pages != kPagesPerJob))
                state.SkipWithError("the job is not well-formed");
            state.counters["job_bytes"] = static_cast<double>(bytes.size());
            state.counters["job_pages"] = pages;
        } else if (bytes != first) {
            state.SkipWithError("the job's bytes changed");
        }
        if (++jobs % kJobsPerMachine == 0 && !FreshMachine()) state.SkipWithError("no printer");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPagesPerJob);
    state.counters["pages_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kPagesPerJob), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlankPages)->Arg(2)->Arg(1)->ArgName("graphics_mode")->Unit(benchmark::kMillisecond);

// One page a timed iteration; a few pages a job, each job on a fresh
// machine, the first job read back.
void TimePages(benchmark::State& state, const Mode& mode, const std::function<void(HDC)>& draw) {
    constexpr int kPages = 3;
    DRV_DEVMODE devmode{};
    std::string error;
    if (!FreshMachine() || !JobDevmode(mode, devmode, error)) {
        state.SkipWithError(("no printer: " + error).c_str());
        return;
    }
    bench::Measured measured;
    auto doc = std::make_unique<Document>(devmode);
    int pages = 0;
    bool checked = false;
    for (auto _ : state) {
        measured.Time([&] { doc->Page(draw); });
        if (++pages < kPages) continue;
        state.PauseTiming();
        const std::string bytes = doc->Finish();
        if (bytes.empty() || (!checked && !WellFormed(bytes, kPages))) {
            state.SkipWithError("the job did not print well-formed");
            break;
        }
        checked = true;
        pages = 0;
        doc.reset();
        if (!FreshMachine()) state.SkipWithError("no printer");
        doc = std::make_unique<Document>(devmode);
        state.ResumeTiming();
    }
    measured.Report(state);
}

void BM_ImagePage(benchmark::State& state) {
    const Mode& mode = kModes[state.range(0)];
    std::unique_ptr<PageImage> image;
    {
        DRV_DEVMODE devmode{};
        std::string error;
        if (!FreshMachine() || !JobDevmode(mode, devmode, error)) return state.SkipWithError("no printer");
        HDC dc = CreateDCW(nullptr, u"QR-586", nullptr, reinterpret_cast<const DEVMODEW*>(&devmode));
        if (!dc) return state.SkipWithError("no device context");
        image = std::make_unique<PageImage>(dc);
        DeleteDC(dc);
    }
    TimePages(state, mode, [&](HDC dc) { image->Draw(dc); });
}
// 0 vector, 1 raster (1-bit pages), 2 raster (24-bit pages, drawn band by
// band: the recorded transfer is played once for every band)
BENCHMARK(BM_ImagePage)->Arg(0)->Arg(1)->Arg(2)->ArgName("mode")->Unit(benchmark::kMillisecond);

void BM_TextPage(benchmark::State& state) {
    const std::vector<std::u16string> lines = TextLines();
    TimePages(state, kModes[0], [&](HDC dc) { printhost::PrintTextPage(dc, lines); });
}
BENCHMARK(BM_TextPage)->Unit(benchmark::kMillisecond);

// The process's resident memory and its peak since the last reset, in bytes.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field))) * 1024;
    return -1;
}
bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// Runs job in a child process of its own, so that memory an earlier job
// left to the allocator hides nothing: figures[0] := its peak memory above
// what the child held before it (up to where job took the peak: it passes
// the figure back through its argument), figures[1] := the bytes of the job
// it reports. False when the child could not run or job failed.
bool PeakInChild(const std::function<bool(long long before, double& peak, double& bytes)>& job,
                 double (&figures)[2]) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        double result[2] = {-1, -1};
        const long long before = StatusBytes("VmRSS:");
        double peak = 0, bytes = 0;
        if (before >= 0 && ResetPeak() && job(before, peak, bytes)) {
            result[0] = peak;
            result[1] = bytes;
        }
        const bool sent = write(channel[1], result, sizeof result) == sizeof result;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    const bool got = child > 0 && read(channel[0], figures, sizeof figures) == sizeof figures;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return got && figures[0] >= 0;
}

// The peak since the reset, above before.
double PeakAbove(long long before) {
    return static_cast<double>(StatusBytes("VmHWM:") - before);
}

// Peak memory of a job of sample pages above what the process held before
// it, in MB, next to the bytes of the job (which the simulated spooler keeps
// in the job's spool file).
void BM_JobPeakMemory(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    DRV_DEVMODE devmode{};
    std::string error;
    if (!FreshMachine() || !JobDevmode(kModes[0], devmode, error)) return state.SkipWithError("no printer");
    double figures[2] = {0, 0}; // peak, job bytes
    for (auto _ : state) {
        const bool measured = PeakInChild(
            [&](long long before, double& peak, double& size) {
                bool printed = false;
                {
                    Document doc(devmode, u"sample pages");
                    for (int page = 1; doc.ok() && page <= pages; ++page)
                        doc.Page([&](HDC dc) { printhost::PrintSamplePage(dc, page, pages); });
                    printed = doc.End();
                }
                // The peak of the job itself, before the check reads it back.
                peak = PeakAbove(before);
                const std::vector<w32test::PrintJob> jobs = w32test::Jobs(u"QR-586");
                const std::string bytes = printed && !jobs.empty() ? jobs.back().bytes : std::string();
                size = static_cast<double>(bytes.size());
                return WellFormed(bytes, pages);
            },
            figures);
        if (!measured) return state.SkipWithError("the job did not print well-formed");
    }
    state.counters["peak_MB"] = figures[0] / (1 << 20);
    state.counters["job_MB"] = figures[1] / (1 << 20);
}
BENCHMARK(BM_JobPeakMemory)
    ->Arg(10)
    ->Arg(1000)
    ->ArgName("pages")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Peak memory of the print host printing a text of pages pages (62 short
// lines each, "line N", as many as an A4 page holds), all of it from the arguments to the report (the
// count of the text's pages, the job's printing and the reading of its
// pages), above what the process held before, in MB; next to the bytes of
// the job. The peak does not grow with the pages: the host holds a line of
// the text and a line of the job, and the spooler keeps the job in its
// spool file.
void BM_PrintHostTextPeakMemory(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::string text = "/tmp/bench_pages_text_" + std::to_string(getpid()) + ".txt";
    const std::string output = "/tmp/bench_pages_text_" + std::to_string(getpid()) + ".prn";
    {
        std::ofstream file(text, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < pages * 62; ++i)
            file << "line " << i << "\n";
    }
    double figures[2] = {0, 0}; // peak, job bytes
    bool measured = true;
    for (auto _ : state) {
        measured = measured && PeakInChild(
                                   [&](long long before, double& peak, double& size) {
                                       std::ostringstream out, err;
                                       const int status = printhost::Run({text, "-o", output}, out, err);
                                       peak = PeakAbove(before);
                                       std::ifstream job(output, std::ios::binary | std::ios::ate);
                                       size = job ? static_cast<double>(job.tellg()) : 0;
                                       return status == 0 && job &&
                                              out.str().find(": " + std::to_string(pages) + " pages, ") !=
                                                  std::string::npos;
                                   },
                                   figures);
    }
    std::remove(text.c_str());
    std::remove(output.c_str());
    if (!measured) return state.SkipWithError("the text did not print");
    state.counters["peak_MB"] = figures[0] / (1 << 20);
    state.counters["job_MB"] = figures[1] / (1 << 20);
}
BENCHMARK(BM_PrintHostTextPeakMemory)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(9999)
    ->ArgName("pages")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Writes the jobs whose digests tell a changed byte.
int WriteJobs(const std::string& dir) {
    const std::vector<std::u16string> lines = TextLines();
    for (const Mode& mode : kModes) {
        DRV_DEVMODE devmode{};
        std::string error;
        if (!FreshMachine() || !JobDevmode(mode, devmode, error)) {
            std::fprintf(stderr, "no printer: %s\n", error.c_str());
            return 1;
        }
        std::unique_ptr<PageImage> image;
        {
            Document probe(devmode);
            if (!probe.ok()) return 1;
            image = std::make_unique<PageImage>(probe.dc());
        }
        const std::pair<const char*, std::function<bool(Document&)>> jobs[] = {
            {"sample",
             [](Document& d) {
                 return d.Page([](HDC dc) { printhost::PrintSamplePage(dc, 1, 2); }) &&
                        d.Page([](HDC dc) { printhost::PrintSamplePage(dc, 2, 2); });
             }},
            {"text",
             [&](Document& d) { return d.Page([&](HDC dc) { printhost::PrintTextPage(dc, lines); }); }},
            {"image", [&](Document& d) { return d.Page([&](HDC dc) { image->Draw(dc); }); }},
        };
        for (const auto& [name, print] : jobs) {
            Document doc(devmode, u"digest");
            const std::string bytes = print(doc) ? doc.Finish() : std::string();
            const std::string path = dir + "/" + name + "-" + mode.name + ".prn";
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (bytes.empty() || !out) {
                std::fprintf(stderr, "%s did not print\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string flag = "--write_jobs=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) == 0) return WriteJobs(argv[i] + flag.size());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
