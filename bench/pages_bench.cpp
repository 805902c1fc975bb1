// Pages per second: an application prints a job of blank pages through the
// driver (CreateDC, StartDoc, StartPage/EndPage, EndDoc) on the simulated
// machine, in vector mode and in raster mode. Every job is read back: it must
// be a well-formed job with the same bytes as the first one.
#include <w32/testing.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

bool PrintBlankJob(const DRV_DEVMODE& devmode) {
    HDC dc = CreateDCW(nullptr, u"QR-586", nullptr, reinterpret_cast<const DEVMODEW*>(&devmode));
    if (!dc) return false;
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = u"blank pages";
    bool ok = StartDocW(dc, &doc) > 0;
    for (int page = 0; ok && page < kPagesPerJob; ++page)
        ok = StartPage(dc) > 0 && EndPage(dc) > 0;
    ok = ok ? EndDoc(dc) > 0 : (AbortDoc(dc), false);
    DeleteDC(dc);
    return ok;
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
        if (!PrintBlankJob(devmode)) {
            state.SkipWithError("the job did not print (is V586QBG3 built?)");
            break;
        }
        state.PauseTiming();
        const std::vector<w32test::PrintJob> printed = w32test::Jobs(u"QR-586");
        const std::string& bytes = printed.back().bytes;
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

} // namespace

BENCHMARK_MAIN();
