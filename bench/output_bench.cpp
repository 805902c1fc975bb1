// The output path of the rendering library: the bytes of a job written
// through the stream's raw write, routing, the record buffer, the output
// channel and the page store into a sink of WritePrinter's shape that keeps
// them in memory; measured against one memcpy of the same bytes in the same
// run. The counter "vs_memcpy" is the time of the output path divided by the
// time of the memcpy.
#include <w32/testing.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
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

// A PDEV as the PDEV enable sets up its output part, with an opened output
// on a printer of the simulated machine and the memory sink at the end.
class OutputPdev {
  public:
    explicit OutputPdev(HANDLE printer) {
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
        if (opened_) pdev_->outputChannel->store->sink = MemoryWritePrinter;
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

void BM_OutputPath(benchmark::State& state) {
    static const Payload payload = MakePayload(1 << 20);
    w32test::StartMachine();
    HANDLE printer = nullptr;
    DOC_INFO_1W doc = {const_cast<LPWSTR>(u"bench"), nullptr, const_cast<LPWSTR>(u"RAW")};
    // A kept machine (QR_MACHINE) may have the printer already.
    if (!OpenPrinterW(u"QR-586", &printer, nullptr) &&
        (!w32test::InstallQr586Printer(u"QR-586") || !OpenPrinterW(u"QR-586", &printer, nullptr))) {
        state.SkipWithError("no printer");
        return;
    }
    if (StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
        ClosePrinter(printer);
        state.SkipWithError("no printer job");
        return;
    }
    {
        OutputPdev pdev(printer);
        if (!pdev.opened()) {
            state.SkipWithError("output not opened");
            AbortPrinter(printer);
            ClosePrinter(printer);
            return;
        }
        g_sink = MemorySink{};
        g_sink.buffer.resize(payload.bytes.size() + 65536);
        std::vector<char> copy(payload.bytes.size());
        double pathSeconds = 0, memcpySeconds = 0;
        using Clock = std::chrono::steady_clock;
        for (auto _ : state) {
            g_sink.used = 0;
            auto t0 = Clock::now();
            for (const auto& [offset, length] : payload.writes)
                StreamWriteRaw(pdev.get(), payload.bytes.data() + offset, length);
            FlushOutputRecord(pdev.get()); // the last, partly filled record
            auto t1 = Clock::now();
            std::memcpy(copy.data(), payload.bytes.data(), payload.bytes.size());
            benchmark::ClobberMemory();
            auto t2 = Clock::now();
            double path = std::chrono::duration<double>(t1 - t0).count();
            pathSeconds += path;
            memcpySeconds += std::chrono::duration<double>(t2 - t1).count();
            state.SetIterationTime(path);
        }
        // The bytes that reached the sink are the job's bytes, every time.
        if (g_sink.overflow || g_sink.used != payload.bytes.size() ||
            std::memcmp(g_sink.buffer.data(), payload.bytes.data(), payload.bytes.size()) != 0 ||
            g_sink.total != payload.bytes.size() * static_cast<unsigned long long>(state.iterations()) ||
            std::memcmp(copy.data(), payload.bytes.data(), payload.bytes.size()) != 0)
            state.SkipWithError("the output path changed the bytes");
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                static_cast<int64_t>(payload.bytes.size()));
        state.counters["writes"] = static_cast<double>(payload.writes.size());
        state.counters["vs_memcpy"] = memcpySeconds > 0 ? pathSeconds / memcpySeconds : 0;
    }
    AbortPrinter(printer);
    ClosePrinter(printer);
}
BENCHMARK(BM_OutputPath)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
