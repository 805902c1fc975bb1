// Opening a settings library of one user set, as the recall dialog opens it
// (with the sets' settings):
// - BM_OpenLibrary: the set as the driver wrote it;
// - BM_OpenLibraryConverting: a set whose driver version is a run of letters
//   (the first argument: how many), which the opening converts and writes
//   back; the second argument adds that many unknown lines to the file, so
//   the time shows how it grows with the file.
#include <w32/testing.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "settings/drv_devmode.h"
#include "settings/option_lists.h"
#include "settings/res_library.h"
#include "settings/ui_context_lifecycle.h"
#include "ui/library/settings_library.h"

namespace {

constexpr char16_t kFolder[] = u"C:\\Settings";
constexpr char16_t kSet[] = u"C:\\Settings\\Set.vsf";

std::string ReadAll(const char16_t* path) {
    std::ifstream in(w32test::HostPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const char16_t* path, const std::string& bytes) {
    std::ofstream(w32test::HostPath(path), std::ios::binary | std::ios::trunc) << bytes;
}

// A machine with a printer, a sheet's settings and a library of one set.
struct Sheet {
    HANDLE printer = nullptr;
    OPTION_LIB lib = nullptr;
    DRV_DEVMODE devmode{};
    UI_CONTEXT* context = nullptr;
    std::string set; // the set file as the driver wrote it

    bool Start() {
        w32test::StartMachine();
        if (!w32test::InstallQr586Printer(u"QR-586") || !OpenPrinterW(u"QR-586", &printer, nullptr))
            return false;
        lib = OpenOptionLibrary();
        if (lib == nullptr || !InitDefaultDevmode(lib, &devmode, nullptr, printer)) return false;
        LoadResLibrary();
        if (CreateUiContext(lib, &context, &devmode, nullptr, printer) != 1) return false;
        CreateDirectoryW(kFolder, nullptr);
        SETTINGS_LIBRARY* library = OpenSettingsLibrary(nullptr, context);
        const bool saved = library != nullptr &&
                           AddLibraryEntryFromCurrent(library, context, kFolder, u"Set", u"a set") == 1 &&
                           SaveSettingsLibrary(library) == 1;
        CloseSettingsLibrary(library);
        set = ReadAll(kSet);
        return saved && !set.empty();
    }
    ~Sheet() {
        if (context != nullptr) DestroyUiContext(&context);
        if (lib != nullptr) CloseOptionLibrary(lib);
        if (printer != nullptr) ClosePrinter(printer);
    }
};

void Open(benchmark::State& state, const std::string& file) {
    Sheet sheet;
    if (!sheet.Start()) {
        state.SkipWithError("no library");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        WriteAll(kSet, file.empty() ? sheet.set : file);
        state.ResumeTiming();
        CloseSettingsLibrary(OpenSettingsLibraryWithSettings(nullptr, sheet.context));
    }
}

void BM_OpenLibrary(benchmark::State& state) {
    Open(state, "");
}

void BM_OpenLibraryConverting(benchmark::State& state) {
    std::string file;
    {
        Sheet sheet;
        if (!sheet.Start()) {
            state.SkipWithError("no library");
            return;
        }
        file = sheet.set;
    }
    const size_t at = file.find("version=04.04");
    if (at == std::string::npos) {
        state.SkipWithError("no version in the set file");
        return;
    }
    file.replace(at, 13, "version=" + std::string(size_t(state.range(0)), 'A'));
    std::string unknown = "[Unknown]\r\n";
    for (int64_t i = 0; i < state.range(1); ++i)
        unknown += "key" + std::to_string(i) + "=value\r\n";
    Open(state, file + unknown);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size() + unknown.size()));
}

BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLibraryConverting)
    ->Args({5, 0})
    ->Args({16000, 0})
    ->Args({5, 1000})
    ->Args({5, 4000})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
