// The output path of the rendering library: the bytes of a job written
// through the stream's raw write, routing, the record buffer, the output
// channel and the page store into a sink of WritePrinter's shape that keeps
// them in memory (BM_OutputPath), or into the stand-in spooler's WritePrinter
// and the job's spool file (BM_OutputPathToSpoolFile); measured against one
// memcpy of the same bytes in the same run. The counter "vs_memcpy" is the
// time of the output path divided by the time of the memcpy, both counted in
// the time the thread ran.
#include <w32/testing.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/customnt/tvddigfx/block_pool.h"
#include "render/customnt/tvddigfx/pdev.h"
#include "render/output/output_buffer.h"
#include "render/output/output_channel.h"
#include "render/pdl/tgcmn/streamnt.h"

namespace {

// A job body as the writers hand it to the stream: command lines one write
// each, image blocks as a head, the data and the closing mark.
struct Payload {
    std::string bytes;
    std::vector<std::pair<DWORD, DWORD>> writes; // offset, length

    void Add(const std::string& piece) {
        writes.emplace_back(static_cast<DWORD>(bytes.size()), static_cast<DWORD>(piece.size()));
        bytes += piece;
    }
};

Payload MakePayload(std::size_t atLeast) {
    Payload p;
    std::string image(4096, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 131 + 7) % 251);
    for (int page = 1; p.bytes.size() < atLeast; ++page) {
        for (const char* line : {"org %0.00 %0.00;\n", "pps A4 P;\n", "ppt A;\n", "ppd N;\n", "htn D 33;\n",
                                 "brc 0 #00;\n", "brc 1 #FFFFFF;\n", "brc 10 #00;\n"})
            p.Add(line);
        for (int i = 0; i < 200; ++i) {
            const std::string n = std::to_string(i * 7 + page);
            p.Add("phb 1;\n");
            p.Add("mta " + n + " " + n + ";\n");
            p.Add("ltr 4");
            p.Add(" 120 0");
            p.Add(" 0 " + n);
            p.Add(" -120 0");
            p.Add(" 0 -" + n);
            p.Add(";\n");
            p.Add("phc;\n");
            p.Add("phe;\n");
            p.Add("phf e 2 1;\n");
            if (i % 20 == 0) {
                p.Add("mta 100 " + n + ";\n");
                p.Add("imm 8 64 64 64 4096 <!");
                p.Add(image);
                p.Add("!>;\n");
            }
        }
        p.Add("prn;\n");
    }
    return p;
}

// The in-memory end of the output: what WritePrinter of a spooler holds,
// copied into a buffer that the check reads back.
struct MemorySink {
    std::vector<char> buffer;
    std::size_t used = 0;
    unsigned long long total = 0;
    bool overflow = false;
} g_sink;

BOOL MemoryWritePrinter(HANDLE, LPVOID bytes, DWORD count, LPDWORD written) {
    if (g_sink.used + count > g_sink.buffer.size()) {
        g_sink.overflow = true;
        return FALSE;
    }
    std::memcpy(g_sink.buffer.data() + g_sink.used, bytes, count);
    g_sink.used += count;
    g_sink.total += count;
    *written = count;
    return TRUE;
}

// The printer of the simulated machine, with a job open on it.
class PrinterJob {
  public:
    PrinterJob() {
        w32test::StartMachine();
        // A kept machine (QR_MACHINE) may have the printer already.
        if (!OpenPrinterW(u"QR-586", &printer_, nullptr) &&
            (!w32test::InstallQr586Printer(u"QR-586") || !OpenPrinterW(u"QR-586", &printer_, nullptr))) {
            error_ = "no printer";
            return;
        }
        if (!Start()) error_ = "no printer job";
    }
    ~PrinterJob() {
        if (printer_) {
            AbortPrinter(printer_);
            ClosePrinter(printer_);
        }
        w32test::ForgetFinishedJobs();
    }
    // Drops the open job with its spool file and starts the next one.
    bool Next() {
        AbortPrinter(printer_);
        w32test::ForgetFinishedJobs();
        return Start();
    }
    HANDLE printer() const { return printer_; }
    const char* error() const { return error_; }

  private:
    bool Start() {
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
        return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)) != 0;
    }
    HANDLE printer_ = nullptr;
    const char* error_ = nullptr;
};

// A PDEV as the PDEV enable sets up its output part, with an opened output
// on the printer; its store's sink is WritePrinter unless another is given.
class OutputPdev {
  public:
    OutputPdev(HANDLE printer, OUTPUT_SINK sink) {
        pool_ = PoolCreate();
        pdev_ = static_cast<PDEV*>(PoolAlloc(pool_, sizeof(PDEV)));
        pdev_->signature = pdev_->signature2 = PDEV_SIGNATURE;
        pdev_->pool = pool_;
        pdev_->envOffset = PDEV_ENV_OFFSET;
        pdev_->pdevSize = PDEV_SIZE;
        pdev_->printer = printer;
        pdev_->writeCallback = BufferOutput;
        pdev_->flushCallback = FlushOutputRecord;
        ResetOutputBuffer(pdev_);
        pdev_->orderMode = ORDER_PASS_THROUGH;
        pdev_->openCopies = 1;
        pdev_->overlayMode = OVERLAY_NONE;
        pdev_->devmode.lpOutput = 2; // a print job
        pdev_->recordType = RECORD_OPEN;
        opened_ = FlushOutputRecord(pdev_) && pdev_->outputChannel && pdev_->outputChannel->store;
        pdev_->recordType = RECORD_DATA;
        if (opened_ && sink) pdev_->outputChannel->store->sink = sink;
    }
    ~OutputPdev() {
        ReleaseOutputChannel(pdev_);
        PoolDestroy(pool_);
    }
    bool opened() const { return opened_; }
    PDEV* get() const { return pdev_; }

  private:
    BLOCK_POOL* pool_ = nullptr;
    PDEV* pdev_ = nullptr;
    bool opened_ = false;
};

// The time this thread has run: what other programs of a busy machine take
// from it counts neither for the output path nor for the memcpy.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

const Payload& TheJob() {
    static const Payload payload = MakePayload(1 << 20);
    return payload;
}

// Writes the job through the output path of pdev and times it, then one
// memcpy of the same bytes; adds both to the totals.
void WriteJob(PDEV* pdev, std::vector<char>& copy, double& pathSeconds, double& memcpySeconds,
              benchmark::State& state) {
    const Payload& payload = TheJob();
    const double t0 = ThreadSeconds();
    for (const auto& [offset, length] : payload.writes)
        StreamWriteRaw(pdev, payload.bytes.data() + offset, length);
    FlushOutputRecord(pdev); // the last, partly filled record
    const double t1 = ThreadSeconds();
    std::memcpy(copy.data(), payload.bytes.data(), payload.bytes.size());
    benchmark::ClobberMemory();
    const double t2 = ThreadSeconds();
    pathSeconds += t1 - t0;
    memcpySeconds += t2 - t1;
    state.SetIterationTime(t1 - t0);
}

void Report(benchmark::State& state, double pathSeconds, double memcpySeconds) {
    const Payload& payload = TheJob();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(payload.bytes.size()));
    state.counters["writes"] = static_cast<double>(payload.writes.size());
    state.counters["vs_memcpy"] = memcpySeconds > 0 ? pathSeconds / memcpySeconds : 0;
}

// The driver's part of the path: the store's sink keeps the bytes in memory.
void BM_OutputPath(benchmark::State& state) {
    const Payload& payload = TheJob();
    PrinterJob job;
    if (job.error()) return state.SkipWithError(job.error());
    OutputPdev pdev(job.printer(), MemoryWritePrinter);
    if (!pdev.opened()) return state.SkipWithError("output not opened");
    g_sink = MemorySink{};
    g_sink.buffer.resize(payload.bytes.size() + 65536);
    std::vector<char> copy(payload.bytes.size());
    double pathSeconds = 0, memcpySeconds = 0;
    for (auto _ : state) {
        g_sink.used = 0;
        WriteJob(pdev.get(), copy, pathSeconds, memcpySeconds, state);
    }
    // The bytes that reached the sink are the job's bytes, every time.
    if (g_sink.overflow || g_sink.used != payload.bytes.size() ||
        std::memcmp(g_sink.buffer.data(), payload.bytes.data(), payload.bytes.size()) != 0 ||
        g_sink.total != payload.bytes.size() * static_cast<unsigned long long>(state.iterations()) ||
        std::memcmp(copy.data(), payload.bytes.data(), payload.bytes.size()) != 0)
        state.SkipWithError("the output path changed the bytes");
    Report(state, pathSeconds, memcpySeconds);
}
BENCHMARK(BM_OutputPath)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole path: WritePrinter of the stand-in spooler appends to the job's
// spool file. Each iteration writes a job of its own, started and dropped
// outside the timing.
void BM_OutputPathToSpoolFile(benchmark::State& state) {
    const Payload& payload = TheJob();
    PrinterJob job;
    if (job.error()) return state.SkipWithError(job.error());
    std::vector<char> copy(payload.bytes.size());
    double pathSeconds = 0, memcpySeconds = 0;
    for (auto _ : state) {
        if (!job.Next()) return state.SkipWithError("no printer job");
        OutputPdev pdev(job.printer(), nullptr);
        if (!pdev.opened()) return state.SkipWithError("output not opened");
        WriteJob(pdev.get(), copy, pathSeconds, memcpySeconds, state);
    }
    const std::vector<w32test::PrintJob> jobs = w32test::Jobs(u"QR-586");
    if (jobs.empty() || jobs.back().bytes != payload.bytes)
        state.SkipWithError("the output path changed the bytes");
    Report(state, pathSeconds, memcpySeconds);
}
BENCHMARK(BM_OutputPathToSpoolFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
