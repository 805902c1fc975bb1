// The physical reference every page benchmark is measured against: one
// memcpy of a 600-dpi A4 1-bit page (4,350,000 bytes), timed in the same run
// right after the work it is compared with, so that the machine's speed and
// its load at that moment cancel out of the ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace bench {

constexpr std::size_t kReferenceBytes = 4350000;

class Reference {
  public:
    Reference() : from_(kReferenceBytes, 0x5A), to_(kReferenceBytes, 0) {
        Once(); // warm the caches; the first copy does not count
        seconds_ = 0;
        count_ = 0;
    }

    // Times one reference copy and adds it to the total.
    void Once() {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to_.data(), from_.data(), kReferenceBytes);
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        seconds_ += std::chrono::duration<double>(t1 - t0).count();
        ++count_;
    }
    double MeanSeconds() const { return count_ ? seconds_ / count_ : 0; }

  private:
    std::vector<unsigned char> from_, to_;
    double seconds_ = 0;
    int count_ = 0;
};

// Times work(), then one reference copy; the counter "x_reference" of state
// is the work's total time over the references' total time.
class Measured {
  public:
    template <class Work> void Time(Work&& work) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        const auto t1 = std::chrono::steady_clock::now();
        workSeconds_ += std::chrono::duration<double>(t1 - t0).count();
        reference_.Once();
    }
    void Report(benchmark::State& state) const {
        state.counters["x_reference"] =
            reference_.MeanSeconds() > 0 ? workSeconds_ / (reference_.MeanSeconds() * state.iterations()) : 0;
    }

  private:
    Reference reference_;
    double workSeconds_ = 0;
};

} // namespace bench
