// The page rasteriser (qrpage) on a vector text page drawn through a clip
// with many holes, as an application cuts them with ExcludeClipRect: the
// clip is the banded rectangle list the driver sends for such a region
// ("cpb", one "csr" a rectangle, "cpe"). Each run draws the page clipped
// and the same page unclipped; the counter "x_unclipped" is the clipped
// page's time over the unclipped one's, measured in the same run, and
// "clip_rectangles" the size of the list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/reference.h"
#include "tools/jobreader/jobreader.h"
#include "tools/pageraster/pageraster.h"

namespace {

constexpr int kPageWidth = 4768, kPageHeight = 6822; // A4 at 600 dpi within the margins
constexpr int kHole = 40;                            // a hole's side in pixels

// The rectangle list of the page with holes in a grid of columns x rows,
// band by band as a region keeps it: above each row of holes one rectangle
// the page's width, beside the holes one between each two; its count.
std::string HoledClip(int columns, int rows, int& rectangles) {
    const int pitchX = kPageWidth / columns, pitchY = kPageHeight / rows;
    std::string clip = "cpb 4 0 0 " + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) + ";\n";
    int previousX = 0, previousY = 0;
    rectangles = 0;
    auto add = [&](int left, int top, int right, int bottom) {
        clip += "csr " + std::to_string(left - previousX) + " " + std::to_string(top - previousY) + " " +
                std::to_string(right - left) + " " + std::to_string(bottom - top) + ";\n";
        previousX = left;
        previousY = top;
        ++rectangles;
    };
    for (int row = 0; row < rows; ++row) {
        const int holeTop = row * pitchY + (pitchY - kHole) / 2;
        add(0, row * pitchY, kPageWidth, holeTop);
        int left = 0;
        for (int column = 0; column < columns; ++column) {
            const int holeLeft = column * pitchX + (pitchX - kHole) / 2;
            add(left, holeTop, holeLeft, holeTop + kHole);
            left = holeLeft + kHole;
        }
        add(left, holeTop, kPageWidth, holeTop + kHole);
        add(0, holeTop + kHole, kPageWidth, (row + 1) * pitchY);
    }
    return clip + "cpe;\ncps 4;\n";
}

// A text page of 60 lines of 80 characters in a 10-point font, with a grey
// panel behind it, drawn under the clip given.
jobreader::Page TextPage(const std::string& clip) {
    std::string page = "cpc 0 0 0 " + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) +
                       ";\ncps 0;\n" + clip + "brc 2 #C0;\nbrs 2;\nrcr 200 200 4000 1000;\nfop %10 %10;\n";
    for (int line = 0; line < 60; ++line)
        for (int column = 0; column < 80; ++column)
            page += "txo #41 " + std::to_string(100 + column * 56) + " " + std::to_string(200 + line * 108) +
                    ";\n";
    page += "prn;\n";
    jobreader::JobFile file = jobreader::ReadJob(page, jobreader::ReadOptions{true});
    return file.jobs.empty() || file.jobs[0].pages.empty() ? jobreader::Page{} : file.jobs[0].pages[0];
}

double Seconds(const jobreader::Page& page) {
    const auto t0 = std::chrono::steady_clock::now();
    pageraster::Bitmap bitmap = pageraster::RenderPage(page);
    benchmark::DoNotOptimize(bitmap.gray.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// range(0): the holes' columns, range(1): their rows.
void BM_HoledClip(benchmark::State& state) {
    int rectangles = 0;
    const jobreader::Page clipped = TextPage(HoledClip(int(state.range(0)), int(state.range(1)), rectangles));
    const jobreader::Page unclipped = TextPage("");
    double clippedSeconds = 0, unclippedSeconds = 0;
    for (auto _ : state) {
        clippedSeconds += Seconds(clipped);
        unclippedSeconds += Seconds(unclipped);
    }
    state.counters["x_unclipped"] = unclippedSeconds > 0 ? clippedSeconds / unclippedSeconds : 0;
    state.counters["holes"] = double(state.range(0) * state.range(1));
    state.counters["clip_rectangles"] = rectangles;
}
BENCHMARK(BM_HoledClip)->Args({20, 10})->Args({40, 25})->Unit(benchmark::kMillisecond)->UseRealTime();

// The form: a grey panel with a black rule, as a form lays out a field.
const char kForm[] = "brc 5 #80;\nbrs 5;\nrcr 400 400 3000 200;\nbrc 6 #00;\nbrs 6;\nrct 400 600 3400 604;\n";

// A page clipped to a closed curve about the size of the page ("cpp"),
// holding a stored path of storedPoints points that it never draws, then
// calls times the form: through "mcx" (the form recorded once by "mcr") or
// written out in place of each call.
jobreader::Page FormPage(int calls, bool asForm, int storedPoints) {
    std::string page = "cpc 0 0 0 " + std::to_string(kPageWidth) + " " + std::to_string(kPageHeight) +
                       ";\ncps 0;\nphb 1;\nmta 200 3400;\nbzr 2 0 -1800 2000 -3200 4300 -3200 0 3200 -2000 "
                       "3200 -4300 3200;\nphc;\nphe;\ncpp 1 1 e;\ncps 3;\n";
    if (storedPoints > 0) {
        page += "phb 2;\nmta 0 0;\nltr " + std::to_string(storedPoints);
        for (int k = 0; k < storedPoints; ++k)
            page += k % 2 ? " 0 1" : " 1 0";
        page += ";\nphe;\n";
    }
    const std::string form = kForm;
    if (asForm) page += "mcr 7 " + std::to_string(form.size()) + " <!" + form + "!>;\n";
    for (int k = 0; k < calls; ++k)
        page += asForm ? "mcx 7;\n" : form;
    page += "prn;\n";
    jobreader::JobFile file = jobreader::ReadJob(page, jobreader::ReadOptions{true});
    return file.jobs.empty() || file.jobs[0].pages.empty() ? jobreader::Page{} : file.jobs[0].pages[0];
}

// range(0): the form calls on the page; range(1): the points of the path
// the page stores (a form call costs what its commands cost, whatever the
// page stores).
void BM_FormsUnderPathClip(benchmark::State& state) {
    const jobreader::Page forms = FormPage(int(state.range(0)), true, int(state.range(1)));
    const jobreader::Page inline_ = FormPage(int(state.range(0)), false, int(state.range(1)));
    bench::Measured measured;
    double formSeconds = 0, inlineSeconds = 0;
    for (auto _ : state) {
        measured.Time([&] { formSeconds += Seconds(forms); });
        inlineSeconds += Seconds(inline_);
    }
    measured.Report(state);
    state.counters["x_inline"] = inlineSeconds > 0 ? formSeconds / inlineSeconds : 0;
    state.counters["calls"] = double(state.range(0));
    state.counters["stored_points"] = double(state.range(1));
}
BENCHMARK(BM_FormsUnderPathClip)
    ->Args({30, 0})
    ->Args({300, 0})
    ->Args({1000, 100000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
