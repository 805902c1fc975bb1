#include "support/fault_matrix.h"

#include "support/fault_sweep.h"
#include "support/printer_key.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace faultmatrix {
namespace fs = std::filesystem;

const FaultKind kFaultKinds[9] = {
    {"ReadOnce", w32test::Fault::RegistryRead, false, false},
    {"ReadFromThenOn", w32test::Fault::RegistryRead, true, false},
    {"RegistryWrite", w32test::Fault::RegistryWrite, false, false},
    {"Alloc", w32test::Fault::Alloc, false, false},
    {"FullDisk", w32test::Fault::FileWrite, false, false},
    {"WritePrinter", w32test::Fault::WritePrinter, false, false},
    {"HeldFile", w32test::Fault::Count, false, true},
    {"KilledAtRegistryWrite", w32test::Fault::RegistryWrite, false, false, true},
    {"KilledAtFileWrite", w32test::Fault::FileWrite, false, false, true},
};

namespace {

using sweep::Narrow;

std::string Shown(const std::string& bytes, size_t from, size_t count) {
    std::string out = bytes.substr(std::min(from, bytes.size()), count);
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '.';
    return out;
}

// Every key and value below the key, by "reg:" and its path.
void ReadKey(HKEY root, const std::u16string& path, Stored& out) {
    printerkey::KeyContents contents;
    printerkey::ReadKeyContents(root, path, u"", &contents);
    for (const auto& [name, value] : contents)
        out["reg:" + Narrow(path + name)] = value;
}

std::string DriveRoot() {
    std::string root = w32test::HostPath(u"C:\\");
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

// The folders whose files are no person's keeping: the spooler's job files,
// the ports' files and the driver directory (links to the build).
bool LeftOut(const fs::path& path) {
    const std::string folders[] = {
        fs::path(w32test::HostPath(u"C:\\WINDOWS\\system32\\spool")).lexically_normal().string(),
        fs::path(w32test::HostPath(u"C:\\spool")).lexically_normal().string()};
    const std::string p = path.lexically_normal().string();
    for (const std::string& folder : folders)
        if (p == folder || p.rfind(folder + "/", 0) == 0) return true;
    return false;
}

std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The drive's files and folders by host path.
void ReadDrive(std::map<std::string, std::string>* files, std::vector<std::string>* folders) {
    std::error_code ec;
    const std::string root = DriveRoot();
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        if (LeftOut(entry.path()) || entry.is_symlink(ec)) {
            if (entry.is_directory(ec) && !entry.is_symlink(ec)) it.disable_recursion_pending();
            continue;
        }
        if (entry.is_directory(ec)) {
            if (folders) folders->push_back(entry.path().string());
        } else if (entry.is_regular_file(ec)) {
            (*files)[entry.path().string()] = ReadHostFile(entry.path());
        }
    }
}

} // namespace

std::string StoredChanges(const Stored& before, const Stored& after, int limit) {
    std::string out;
    int lines = 0;
    auto line = [&](const std::string& text) {
        if (++lines <= limit) out += text + "\n";
    };
    for (const auto& [name, value] : before) {
        auto at = after.find(name);
        if (at == after.end()) {
            line("gone: " + name);
        } else if (at->second != value) {
            const std::string& now = at->second;
            const size_t common = std::min(value.size(), now.size());
            const size_t part = size_t(
                std::mismatch(value.begin(), value.begin() + std::ptrdiff_t(common), now.begin()).first -
                value.begin());
            const size_t from = part > 16 ? part - 16 : 0;
            line("changed: " + name + " (sizes " + std::to_string(value.size()) + ", " +
                 std::to_string(now.size()) + "; from byte " + std::to_string(from) + " \"" +
                 Shown(value, from, 48) + "\" became \"" + Shown(now, from, 48) + "\")");
        }
    }
    for (const auto& [name, value] : after)
        if (!before.count(name)) line("came: " + name);
    if (lines > limit) out += "... and " + std::to_string(lines - limit) + " more\n";
    return out;
}

MachineCopy::MachineCopy(std::vector<Key> keys) : keys_(std::move(keys)) {
    for (const Key& key : keys_)
        copies_.push_back(std::make_unique<w32test::RegistryCopy>(key.root, key.path));
    ReadDrive(&files_, &folders_);
    taken_ = TakeStored();
}

MachineCopy::~MachineCopy() = default;

void MachineCopy::PutBack() const {
    for (const auto& copy : copies_)
        copy->PutBack();
    std::map<std::string, std::string> now;
    std::vector<std::string> nowFolders;
    ReadDrive(&now, &nowFolders);
    std::error_code ec;
    for (const auto& [path, bytes] : now)
        if (!files_.count(path)) fs::remove(path, ec);
    // Folders that came, innermost first.
    for (auto it = nowFolders.rbegin(); it != nowFolders.rend(); ++it)
        if (std::find(folders_.begin(), folders_.end(), *it) == folders_.end()) fs::remove_all(*it, ec);
    for (const std::string& folder : folders_)
        fs::create_directories(folder, ec);
    for (const auto& [path, bytes] : files_) {
        auto at = now.find(path);
        if (at != now.end() && at->second == bytes) continue;
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

Stored MachineCopy::TakeStored() const {
    Stored stored;
    for (const Key& key : keys_)
        ReadKey(key.root, key.path, stored);
    std::map<std::string, std::string> files;
    ReadDrive(&files, nullptr);
    const std::string root = DriveRoot();
    for (auto& [path, bytes] : files)
        stored["file:C:" + path.substr(root.size())] = std::move(bytes);
    return stored;
}

bool WholeSweep() {
    return sweep::Whole();
}

std::vector<int> Points(int count, bool longRoad) {
    // A row's points in the suite: enough to pass through each part of the
    // road, few enough for the suite's time under an emulator; a short
    // road's points are quick, a long one's each a whole sheet or print.
    constexpr int kLongRowPoints = 6, kShortRowPoints = 12;
    return sweep::Spread(count, longRoad ? kLongRowPoints : kShortRowPoints);
}

std::vector<int> RowPoints(int count, bool longRoad, bool lastUnderLeast) {
    if (sweep::Least() && count > 1) return {lastUnderLeast ? count : 1};
    return Points(count, longRoad);
}

Counts TakeCounts() {
    return {w32test::LiveMemoryBlocks(), w32test::OpenKernelHandles()};
}

std::string Check(const Clean& clean, const Stored& before, const Counts& countsBefore,
                  const Outcome& faulted, const Stored& after, const Counts& countsAfter, bool boundPassed) {
    std::string broken;
    if (boundPassed) broken += "the road did not end: an operation count passed its bound\n";
    if (!faulted.ok && !faulted.told) broken += "the road failed without a word\n";
    if (faulted.ok) {
        const std::string changes = StoredChanges(clean.stored, after);
        if (!changes.empty())
            broken += "the road said it succeeded but stored otherwise than the clean road:\n" + changes;
        if (faulted.answer != clean.outcome.answer) {
            const std::string& a = clean.outcome.answer;
            const std::string& b = faulted.answer;
            const size_t common = std::min(a.size(), b.size());
            const size_t part = size_t(
                std::mismatch(a.begin(), a.begin() + std::ptrdiff_t(common), b.begin()).first - a.begin());
            const size_t from = part > 40 ? part - 40 : 0;
            broken += "the road said it succeeded but handed back otherwise than the clean road (from byte " +
                      std::to_string(from) + ": \"" + Shown(a, from, 160) + "\" became \"" +
                      Shown(b, from, 160) + "\")\n";
        }
    } else {
        const std::string changes = StoredChanges(before, after);
        if (!changes.empty()) broken += "the road failed but changed what is stored:\n" + changes;
    }
    // The clean road's own change of the counts (what it sets up for the
    // process's life) is allowed; no more.
    const Counts expected{countsBefore.blocks + clean.counts.blocks,
                          countsBefore.handles + clean.counts.handles};
    if (countsAfter.blocks > expected.blocks)
        broken += "memory blocks left: " + std::to_string(countsAfter.blocks - expected.blocks) + "\n";
    if (countsAfter.handles > expected.handles)
        broken += "kernel handles left: " + std::to_string(countsAfter.handles - expected.handles) + "\n";
    return broken;
}

std::string CheckKilled(const Stored& old, const Stored& made, const Stored& after) {
    const std::string fromOld = StoredChanges(old, after), fromNew = StoredChanges(made, after);
    if (fromOld.empty() || fromNew.empty()) return "";
    return "the road killed there left neither the old nor the new: against the old\n" + fromOld +
           "against the new\n" + fromNew;
}

ArmedPoint::ArmedPoint(const FaultKind& kind, int n, int bound) : kind_(kind) {
    w32test::ResetOperationCounts();
    if (kind.heldFile) return;
    w32test::LimitOperations(kind.fault, bound);
    if (kind.fault != w32test::Fault::RegistryRead)
        w32test::LimitOperations(w32test::Fault::RegistryRead, bound);
    if (kind.fromThenOn)
        w32test::FailFromNth(kind.fault, n);
    else
        w32test::FailNth(kind.fault, n);
}

ArmedPoint::~ArmedPoint() {
    if (kind_.heldFile) return;
    w32test::FailNth(kind_.fault, 0);
    w32test::LimitOperations(kind_.fault, 0);
    w32test::LimitOperations(w32test::Fault::RegistryRead, 0);
}

bool ArmedPoint::BoundPassed() const {
    if (kind_.heldFile) return false;
    return w32test::OperationBoundPassed(kind_.fault) ||
           w32test::OperationBoundPassed(w32test::Fault::RegistryRead);
}

HeldFile::HeldFile(const std::u16string& path) {
    handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

HeldFile::~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

} // namespace faultmatrix
