// Opening the phone book on a book file whose every line opens a quoted cell
// that runs on over the following lines and never ends at a cell's end (the
// line a",b,"c, which the reader cannot take as a row), against a plain book
// of the same size (the line a',,b'c, a row of no person). Each iteration
// opens the plain book, then the crafted one, as the window opens the book it
// remembers; the counter "x_plain" is the crafted book's total time over the
// plain book's, measured in the same run. The argument is the size of the
// rows in KiB.
#include <w32/kernel.h>
#include <w32/registry.h>
#include <w32/testing.h>
#include <w32/testing/msgbox.h>
#include <w32/windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "settings/phonebook_block.h"

namespace {

constexpr char16_t kBook[] = u"C:\\Books\\Book.csv";
constexpr char16_t kName[] = u"Book.csv";

// The marker line and a header row: what lies between them and the rows.
constexpr char kHead[] =
    "# a book\r\nFILE = DIR\r\n\r\nname,fax,company,department,ecm,overseas,v34,f1,f2,f3\r\n";

std::string Book(const char* line, size_t rowBytes) {
    std::string book = kHead;
    const std::string row = std::string(line) + "\r\n";
    for (size_t n = 0; n < rowBytes; n += row.size())
        book += row;
    return book + "\x1A";
}

bool Write(const std::string& bytes) {
    HANDLE file =
        CreateFileW(kBook, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    return CloseHandle(file) && ok;
}

bool Remember() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Tessaly\\TVPBK\\PHONEBOOK\\JPN", 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegSetValueExW(key, u"PhoneBook_FullPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kBook), sizeof kBook);
    RegSetValueExW(key, u"PhoneBook_Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(kName), sizeof kName);
    RegCloseKey(key);
    return true;
}

void BM_CraftedBookAgainstPlain(benchmark::State& state) {
    w32test::StartMachine();
    CreateDirectoryW(u"C:\\Books", nullptr);
    HMODULE library = LoadLibraryW((w32test::DriverDirectory() + u"TVPBK0.DLL").c_str());
    const auto proc =
        library
            ? reinterpret_cast<void(WINAPI*)(PHONEBOOK_BLOCK*)>(GetProcAddress(library, "TV_PhoneBookProc"))
            : nullptr;
    if (!proc || !Remember()) {
        state.SkipWithError("no phone book");
        return;
    }
    const size_t rowBytes = size_t(state.range(0)) * 1024;
    const std::string plain = Book("a',,b'c", rowBytes), crafted = Book("a\",b,\"c", rowBytes);
    // The window is closed at once (nobody acts on it): the time is its
    // opening, which reads the book.
    const auto open = [&](const std::string& book) {
        Write(book);
        PHONEBOOK_BLOCK block{};
        const auto t0 = std::chrono::steady_clock::now();
        proc(&block);
        const auto t1 = std::chrono::steady_clock::now();
        w32test::ClearMessageBoxes();
        return std::chrono::duration<double>(t1 - t0).count();
    };
    double plainSeconds = 0, craftedSeconds = 0;
    for (auto _ : state) {
        plainSeconds += open(plain);
        const double seconds = open(crafted);
        craftedSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["x_plain"] = plainSeconds > 0 ? craftedSeconds / plainSeconds : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(crafted.size()));
    FreeLibrary(library);
}

BENCHMARK(BM_CraftedBookAgainstPlain)->Arg(16)->Arg(199)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
