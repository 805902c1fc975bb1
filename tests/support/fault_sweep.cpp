/*
 * Supports tests that make one operation fail at a time and then look for what the run left
 * behind. CountOperations tells a test how many points an operation offers, and the Spread and
 * Share families choose which of those points or table rows to run, as QR_SWEEP asks. TakeState
 * records the machine before and after a run, and Changes turns two such records into readable
 * lines, using FirstDifference for files whose bytes differ. Points count from 1, as the n-th
 * failing operation does, while table rows count from 0.
 */
#include "support/fault_sweep.h"

#include <w32/windows.h>

#include <algorithm>
#include <cstdlib>

namespace sweep {

// Works by UTF-16 unit, so a character stored as a surrogate pair gives two question marks.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

namespace {

// Every file under folder (a Windows path without the trailing backslash),
// into files by full path.
void ReadFolder(const std::u16string& folder, std::map<std::u16string, std::optional<std::string>>& files) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + u"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string name = found.cFileName;
        // Without this skip the recursion below would enter the same folder, or its parent, again
        // and again.
        if (name == u"." || name == u"..") continue;
        const std::u16string path = folder + u"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ReadFolder(path, files);
        } else {
            files[path] = ReadFileBytes(path);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// GetTempPathW ends the path with a backslash, so TakeState appends the pattern and the names
// directly; ReadFolder, in contrast, adds its own.
std::u16string TempFolder() {
    WCHAR folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return folder;
}

// A byte string's printable characters, the others as dots.
std::string Shown(const std::string& bytes) {
    std::string out = bytes;
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '.';
    return out;
}

} // namespace

// The result becomes part of a test name, so it must stay letters and digits. Kinds without a case
// share one name and would clash within one test suite; give a newly swept kind its own case.
const char* FaultName(w32test::Fault kind) {
    switch (kind) {
    case w32test::Fault::Alloc:
        return "Alloc";
    case w32test::Fault::FileWrite:
        return "FileWrite";
    case w32test::Fault::WritePrinter:
        return "WritePrinter";
    case w32test::Fault::RegistryWrite:
        return "RegistryWrite";
    case w32test::Fault::StateWrite:
        return "StateWrite";
    case w32test::Fault::StateRemove:
        return "StateRemove";
    case w32test::Fault::RegistryRead:
        return "RegistryRead";
    default:
        return "Other";
    }
}

// An empty file gives an empty string, which Changes tells apart from nothing. Sharing for read
// and write lets the open succeed while another handle is writing to the file.
std::optional<std::string> ReadFileBytes(const std::u16string& path) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(f);
    return bytes;
}

MachineState TakeState(const Watch& watch) {
    MachineState state;
    // The files first: reading them opens and frees what the counts see.
    const std::u16string temp = TempFolder();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((temp + u"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = found.cFileName;
            if (name == u"." || name == u"..") continue;
            // Compared as full paths, exactly and with case, whereas the set keeps bare names.
            // Subfolders are listed by name but not entered.
            if (std::find(watch.ignoredTempFiles.begin(), watch.ignoredTempFiles.end(), temp + name) !=
                watch.ignoredTempFiles.end())
                continue;
            state.tempFiles.insert(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    for (const std::u16string& file : watch.files)
        state.files[file] = ReadFileBytes(file);
    for (const std::u16string& folder : watch.folders)
        ReadFolder(folder, state.files);
    state.blocks = w32test::LiveMemoryBlocks();
    state.handles = w32test::OpenKernelHandles();
    return state;
}

std::string Changes(const MachineState& before, const MachineState& after) {
    std::string out;
    if (after.blocks != before.blocks)
        out += "memory blocks: " + std::to_string(before.blocks) + " before, " +
               std::to_string(after.blocks) + " after\n";
    if (after.handles != before.handles)
        out += "kernel handles: " + std::to_string(before.handles) + " before, " +
               std::to_string(after.handles) + " after\n";
    for (const std::u16string& name : after.tempFiles)
        if (!before.tempFiles.count(name)) out += "temporary file left behind: " + Narrow(name) + "\n";
    for (const std::u16string& name : before.tempFiles)
        if (!after.tempFiles.count(name)) out += "temporary file gone: " + Narrow(name) + "\n";
    // Outlives the lambda's calls, so that bytesIn can return a reference for a path the state
    // lacks. Such a path then compares equal to one recorded as missing.
    const std::optional<std::string> none;
    auto bytesIn = [&](const MachineState& state,
                       const std::u16string& path) -> const std::optional<std::string>& {
        auto at = state.files.find(path);
        return at == state.files.end() ? none : at->second;
    };
    // The union of both states' paths, so that a file found in only one of them is still reported,
    // and each path once.
    std::set<std::u16string> paths;
    for (const MachineState* state : {&before, &after})
        for (const auto& entry : state->files)
            paths.insert(entry.first);
    for (const std::u16string& path : paths) {
        const std::optional<std::string>& was = bytesIn(before, path);
        const std::optional<std::string>& is = bytesIn(after, path);
        if (was == is) continue;
        if (!was)
            out += "file came: " + Narrow(path) + "\n";
        else if (!is)
            out += "file gone: " + Narrow(path) + "\n";
        else
            out += "file changed: " + Narrow(path) + "; " + FirstDifference(*was, *is) + "\n";
    }
    return out;
}

std::string FirstDifference(const std::string& before, const std::string& after) {
    if (before == after) return "";
    // Limits the comparison to the shorter string. When one is the start of the other, they part
    // at its end: with 100 and 90 bytes, the first 90 equal, that is byte 90 and the excerpts
    // start at 66. The start never passes either end, so substr cannot throw.
    const size_t common = std::min(before.size(), after.size());
    const size_t at =
        std::mismatch(before.begin(), before.begin() + common, after.begin()).first - before.begin();
    const size_t from = at > 24 ? at - 24 : 0;
    return "they part at byte " + std::to_string(at) + " (sizes " + std::to_string(before.size()) +
           " before, " + std::to_string(after.size()) + " after); from byte " + std::to_string(from) +
           " before: \"" + Shown(before.substr(from, 64)) + "\" after: \"" + Shown(after.substr(from, 64)) +
           "\"";
}

int CountOperations(w32test::Fault kind, const std::function<void()>& operation) {
    // Point 0 disarms this kind, as FailingNth does at its end; faults of other kinds stay as they
    // were. The reset must come before the operation, or earlier work would be counted too.
    w32test::FailNth(kind, 0);
    w32test::ResetOperationCounts();
    operation();
    return w32test::CountedOperations(kind);
}

namespace {

// Read anew at each call. Unset, or any word but the two tested below, gives the ordinary spread.
std::string SweepAsked() {
    const char* sweep = std::getenv("QR_SWEEP");
    return sweep != nullptr ? sweep : "";
}

} // namespace

bool Whole() {
    return SweepAsked() == "all";
}

bool Least() {
    return SweepAsked() == "least";
}

std::vector<int> Spread(int count, int most) {
    constexpr int kLeastPoints = 2;
    if (Least()) most = std::min(most, kLeastPoints);
    std::vector<int> points;
    // Fewer than two points cannot hold both ends, and a `most` of 1 would divide by zero below,
    // so every point is taken instead. A count of 0 gives an empty list.
    if (Whole() || most < 2 || count <= most) {
        for (int n = 1; n <= count; ++n)
            points.push_back(n);
        return points;
    }
    // Every stride-th point from the first, the stride as short as leaves
    // at most `most` with the last: evenly spread, both ends met.
    const int stride = (count + most - 2) / (most - 1);
    // With 20 points and a `most` of 8 the stride is 26 / 7 = 3: the loop gives 1, 4, 7, 10, 13,
    // 16 and 19, and 20 follows. Stopping short of count keeps the last point from appearing
    // twice.
    for (int n = 1; n < count; n += stride)
        points.push_back(n);
    points.push_back(count);
    return points;
}

std::vector<int> Spread(int first, int last, int most) {
    // Spreads over the length of the range, then shifts: 5 to 8 becomes 1 to 4, each raised by 4.
    std::vector<int> points = Spread(last - first + 1, most);
    for (int& n : points)
        n += first - 1;
    return points;
}

std::vector<int> LeastSpread(int count) {
    // Spread never thins a sweep of at most `most` points but under Least().
    return Spread(count, std::max(count, 2));
}

std::vector<size_t> Share(size_t count, size_t part, size_t parts) {
    std::vector<size_t> rows;
    // The test for 0 parts comes first, since the remainder would divide by zero. A part past the
    // end wraps round: part 4 of 3 takes rows 1, 4, 7 and so on, so a caller can pass a running
    // index.
    for (size_t row = 0; row < count; ++row)
        if (Whole() || parts == 0 || row % parts == part % parts) rows.push_back(row);
    return rows;
}

std::vector<size_t> LeastShare(size_t count, size_t part, size_t parts) {
    // One part of one takes every row, as any row leaves remainder 0.
    return Least() ? Share(count, part, parts) : Share(count, 0, 1);
}

std::vector<size_t> SpreadRows(size_t count, size_t most) {
    std::vector<size_t> rows;
    // Spread's points start at 1 and rows at 0, hence the shift: 20 rows with a `most` of 8 give
    // 0, 3, 6 up to 18, then 19.
    for (const int n : Spread(int(count), int(most)))
        rows.push_back(size_t(n - 1));
    return rows;
}

} // namespace sweep
