#include "machine/machine.h"

#include "machine/paths.h"

#include <w32/testing.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace w32::machine {
namespace {

std::vector<MachinePart>& Parts() {
    static std::vector<MachinePart> parts;
    return parts;
}

std::string g_root;
std::string g_ownedRoot; // a private folder to remove at exit

// The private folder's path for the signal handlers, which may not allocate.
char g_ownedRootForSignals[4096];

struct DirEntry64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes name under the folder parent and everything in it, with system
// calls only, so that a signal handler may call it.
void RemoveTreeAt(int parent, const char* name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || depth > 64) return;
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    for (int pass = 0; pass < 8; ++pass) {
        alignas(8) char buffer[2048];
        bool any = false;
        for (;;) {
            const long got = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const DirEntry64* entry = reinterpret_cast<const DirEntry64*>(buffer + at);
                at += entry->reclen;
                const char* n = entry->name;
                if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
                RemoveTreeAt(dir, n, depth + 1);
                any = true;
            }
        }
        if (unlinkat(parent, name, AT_REMOVEDIR) == 0 || !any) break;
        lseek(dir, 0, SEEK_SET); // entries removed while reading may have hidden others
    }
    close(dir);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The lock of a private folder, held while the process lives: a folder whose
// lock can be taken belongs to a process that is gone.
int g_ownedLockFd = -1;
constexpr char kPrivatePrefix[] = "qr586-machine-";

void RemoveOwnedRoot() {
    g_ownedRootForSignals[0] = 0;
    if (g_ownedRoot.empty()) return;
    std::error_code ec;
    fs::remove_all(g_ownedRoot, ec);
    g_ownedRoot.clear();
    if (g_ownedLockFd >= 0) close(g_ownedLockFd);
    g_ownedLockFd = -1;
}

// Locks a new private folder: the lock file is locked under another name
// and then renamed, so that no other process finds it unlocked.
void LockPrivateFolder(const std::string& dir) {
    const std::string path = dir + "/machine.lock";
    const int fd = open((path + ".new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || std::rename((path + ".new").c_str(), path.c_str()) != 0) {
        close(fd);
        return;
    }
    g_ownedLockFd = fd;
}

// Removes the private folders of processes that ended without removing
// theirs (killed): folders of our naming whose lock is free (the kernel
// frees it when the process ends, whatever its number is given to later).
// Folders without a lock (made before folders were locked) stay.
void ReclaimPrivateFolders(const fs::path& temp) {
    static std::set<std::string> done; // once for each temporary folder
    if (!done.insert(temp.string()).second) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(temp, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(kPrivatePrefix, 0) != 0 || name.size() != sizeof kPrivatePrefix - 1 + 6) continue;
        const std::string dir = e.path().string();
        const int fd = open((dir + "/machine.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code removed;
            fs::remove_all(dir, removed);
        }
        close(fd);
    }
}

// A private machine folder goes with the process also when a signal ends it.
// The handler realigns its stack: a signal may arrive with the stack aligned
// to four bytes only (qemu's i386 emulation delivers them so), and the
// sanitizers' stack checks of the folder walk below need the ABI's alignment.
__attribute__((force_align_arg_pointer)) void RemoveOwnedRootOnSignal(int signal) {
    if (g_ownedRootForSignals[0]) RemoveTreeAt(AT_FDCWD, g_ownedRootForSignals, 0);
    g_ownedRootForSignals[0] = 0;
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void CatchEndingSignals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue; // the program's own
        struct sigaction action {};
        action.sa_handler = RemoveOwnedRootOnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// What a path is, itself and not what a link names ("a file", "a folder",
// "a symbolic link", ...), "" when there is nothing to look at.
std::string KindOf(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return "";
    if (S_ISREG(st.st_mode)) return "a file";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return "";
}

// The folder the machine started in, as the host knows it: a machine moved
// or removed while it runs no longer owns its path, and nothing is made
// there again.
dev_t g_rootDevice = 0;
ino_t g_rootInode = 0;

// The lock of a kept machine: a file of its folder locked by the process
// that holds the machine. The kernel lets it go when the process ends.
int g_lockFd = -1;
std::string g_lockedRoot;

void ReleaseLock() {
    if (g_lockFd >= 0) close(g_lockFd);
    g_lockFd = -1;
    g_lockedRoot.clear();
}

bool TakeLock(const std::string& root, bool wait, std::string& error) {
    if (g_lockFd >= 0 && g_lockedRoot == root) return true;
    ReleaseLock();
    const std::string path = root + "/machine.lock";
    // The lock is a plain file of the folder, never one a link names: the
    // holder's number written into it stays inside the machine.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        const std::string kind = KindOf(path);
        error = "cannot use the machine folder " + root + ": its lock " + path +
                (kind.empty() || kind == "a file" ? std::string(" cannot be opened: ") + std::strerror(code)
                                                  : " is " + kind + ", not a file");
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        close(fd);
        error = "cannot use the machine folder " + root + ": its lock " + path + " is " +
                (S_ISREG(st.st_mode) ? "a file with other names (hard links)" : "no plain file") +
                ", not a file of its own";
        return false;
    }
    while (flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        const int code = errno;
        char holder[32] = {};
        const ssize_t got = pread(fd, holder, sizeof holder - 1, 0);
        close(fd);
        if (code == EWOULDBLOCK) {
            error = "the machine folder " + root + " is in use by another program";
            if (got > 0) error += std::string(" (process ") + std::to_string(std::atol(holder)) + ")";
            error += "; a kept machine serves one program at a time: try again when it has ended";
        } else {
            error = "cannot lock the machine folder " + root + " (" + path + "): " + std::strerror(code);
        }
        return false;
    }
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0 && pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // the holder's number is only for the message of another process
    }
    g_lockFd = fd;
    g_lockedRoot = root;
    return true;
}

std::string StateDir() {
    return g_root + "/state";
}

struct DamagedFile {
    std::string file, why;
};
std::vector<DamagedFile> g_damaged;
std::vector<std::string> g_startNotes;

// Puts each damaged state file aside as "<file>.damaged" (".damaged-2", ...).
void PutDamagedStateAside() {
    for (const DamagedFile& d : g_damaged) {
        std::error_code ec;
        std::string aside = d.file + ".damaged";
        for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n)
            aside = d.file + ".damaged-" + std::to_string(n);
        fs::rename(d.file, aside, ec);
        g_startNotes.push_back("the saved state " + d.file + " could not be read (" + d.why + "); " +
                               (ec ? "it could not be put aside either (" + ec.message() + ")"
                                   : "it was put aside as " + aside) +
                               " and the machine started without it");
    }
    g_damaged.clear();
}

// Counted by every thread that runs an operation of a kind.
std::atomic<int> g_faultCountdown[int(w32test::Fault::Count)];
// Set by FailFromNth: once the countdown has run out, every operation fails.
std::atomic<bool> g_faultPersists[int(w32test::Fault::Count)];
std::atomic<bool> g_faultFailing[int(w32test::Fault::Count)];
std::atomic<int> g_faultOperations[int(w32test::Fault::Count)];
// Operations of a kind left before the process is killed (KillAtNth).
std::atomic<int> g_killCountdown[int(w32test::Fault::Count)];
// LimitOperations: the bound of each kind (0: none), the count since it was
// set and whether the count passed it.
std::atomic<int> g_operationBound[int(w32test::Fault::Count)];
std::atomic<int> g_boundedOperations[int(w32test::Fault::Count)];
std::atomic<bool> g_boundPassed[int(w32test::Fault::Count)];
// FailNthAfterStart: the countdown of each kind that the next start sets.
std::atomic<int> g_faultAfterStart[int(w32test::Fault::Count)];

// The driver directory is a real folder of the machine; the built driver
// libraries appear in it as links to the build's driver folder, so that a
// test may add or remove files there without touching the build.
bool LinkDriverLibraries() {
    std::string dir = HostPath(DriverDirectory());
    if (!MakeFolders(dir)) return false;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(QR_BUILD_DRIVER_DIR, ec)) {
        fs::path link = fs::path(dir) / e.path().filename();
        fs::remove(link, ec);
        fs::create_symlink(e.path(), link, ec);
    }
    return true;
}

} // namespace

bool RegisterPart(const MachinePart& part) {
    Parts().push_back(part);
    return true;
}

const std::string& Root() {
    return g_root;
}

bool RootInPlace() {
    struct stat st {};
    return !g_root.empty() && stat(g_root.c_str(), &st) == 0 && st.st_dev == g_rootDevice &&
           st.st_ino == g_rootInode;
}

bool MakeFolders(const std::string& path) {
    const std::string& root = g_root;
    if (root.empty() || path.compare(0, root.size(), root) != 0 ||
        (path.size() > root.size() && path[root.size()] != '/') || !RootInPlace()) {
        errno = ENOENT;
        return false;
    }
    // Each folder below the root is made or found as a folder, never
    // through a link.
    for (std::size_t at = root.size(); at < path.size();) {
        std::size_t end = path.find('/', at + 1);
        if (end == std::string::npos) end = path.size();
        if (end > at + 1) {
            const std::string folder = path.substr(0, end);
            if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
            struct stat st {};
            if (lstat(folder.c_str(), &st) != 0) return false;
            if (!S_ISDIR(st.st_mode)) {
                errno = S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
                return false;
            }
        }
        at = end;
    }
    return true;
}

void ReportDamagedState(const std::string& file, const std::string& why) {
    g_damaged.push_back({file, why});
}

bool InjectFault(w32test::Fault kind) {
    ++g_faultOperations[int(kind)];
    // A kill set with KillAtNth ends the process before the operation takes
    // effect, as a program killed there leaves the machine.
    std::atomic<int>& k = g_killCountdown[int(kind)];
    for (int left = k.load(); left > 0;)
        if (k.compare_exchange_weak(left, left - 1)) {
            if (left == 1) raise(SIGKILL);
            break;
        }
    if (g_operationBound[int(kind)] > 0 && ++g_boundedOperations[int(kind)] > g_operationBound[int(kind)]) {
        // Past the bound: the test has its answer; the operations succeed
        // from here on so that the caller's loop can end.
        g_boundPassed[int(kind)] = true;
        g_faultFailing[int(kind)] = false;
        g_faultPersists[int(kind)] = false;
        g_faultCountdown[int(kind)] = 0;
        return false;
    }
    if (g_faultFailing[int(kind)]) return true;
    std::atomic<int>& n = g_faultCountdown[int(kind)];
    // Of the threads that find the countdown above zero, the one that takes
    // it to zero fails.
    for (int left = n.load(); left > 0;)
        if (n.compare_exchange_weak(left, left - 1)) {
            if (left != 1) return false;
            if (g_faultPersists[int(kind)]) g_faultFailing[int(kind)] = true;
            return true;
        }
    return false;
}

namespace {

// write(2) of a state file: the whole buffer, or false with errno set; a
// disk that takes part of it and then refuses is a failure too.
bool WriteAll(int fd, const char* data, size_t size) {
    constexpr size_t kChunk = 8192;
    while (size > 0) {
        if (InjectFault(w32test::Fault::StateWrite)) {
            errno = ENOSPC;
            return false;
        }
        const ssize_t wrote = write(fd, data, size < kChunk ? size : kChunk);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            if (wrote == 0) errno = ENOSPC;
            return false;
        }
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}

} // namespace

bool WriteStateFile(const std::string& path, const std::string& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        const std::string kind = KindOf(path);
        error = "cannot create " + path + ": " +
                (kind.empty() || kind == "a file" ? std::strerror(errno) : "it is " + kind + ", not a file");
        return false;
    }
    const char* step = "write";
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    if (ok) {
        step = "flush";
        if (InjectFault(w32test::Fault::StateWrite)) {
            errno = ENOSPC;
            ok = false;
        } else {
            ok = fsync(fd) == 0;
        }
    }
    const int code = errno;
    if (close(fd) != 0 && ok) {
        step = "close";
        ok = false;
    } else {
        errno = code;
    }
    if (!ok) error = std::string("cannot ") + step + " " + path + ": " + std::strerror(errno);
    return ok;
}

std::optional<std::string> ReadStateFile(const std::string& path, std::string& why) {
    why.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int code = errno;
        if (fd >= 0) close(fd);
        if (fd < 0 && code == ENOENT && KindOf(path).empty()) return std::nullopt;
        const std::string kind = KindOf(path);
        why = kind.empty() || kind == "a file" ? std::string("it cannot be opened: ") + std::strerror(code)
                                               : "it is " + kind + ", not a file";
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::string("it cannot be read: ") + std::strerror(errno);
            close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, std::size_t(got));
    }
    close(fd);
    return bytes;
}

bool AppendStateFile(int fd, const std::string& bytes) {
    const off_t before = lseek(fd, 0, SEEK_END);
    if (WriteAll(fd, bytes.data(), bytes.size())) return true;
    const int code = errno;
    if (before >= 0 && ftruncate(fd, before) != 0) {
        // the log keeps a cut group at its end, which its reader drops
    }
    errno = code;
    return false;
}

} // namespace w32::machine

namespace w32test {

using namespace w32::machine;

namespace {

bool Start(const char* root, bool wait, std::string& error) {
    static bool atexitSet = false;
    if (!atexitSet) {
        std::atexit(RemoveOwnedRoot);
        atexitSet = true;
    }
    RemoveOwnedRoot();
    g_startNotes.clear();
    g_damaged.clear();
    std::string dir;
    bool kept = true;
    if (root && *root) {
        dir = root;
    } else if (const char* env = std::getenv("QR_MACHINE"); env && *env) {
        dir = env;
    } else {
        kept = false;
        std::error_code ec;
        fs::path temp = fs::temp_directory_path(ec);
        if (ec) temp = "/tmp";
        ReclaimPrivateFolders(temp);
        std::string tmpl = (temp / (std::string(kPrivatePrefix) + "XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) {
            error = "cannot make a private machine folder in " + temp.string() + ": " + std::strerror(errno);
            return false;
        }
        dir = tmpl;
        g_ownedRoot = dir;
        LockPrivateFolder(dir);
        std::snprintf(g_ownedRootForSignals, sizeof g_ownedRootForSignals, "%s", dir.c_str());
        CatchEndingSignals();
    }
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        error = "the machine folder " + dir + " is a file, not a folder";
        return false;
    }
    if (!fs::create_directories(dir, ec) && ec) {
        error = "cannot make the machine folder " + dir + ": " + ec.message();
        return false;
    }
    std::string absolute = fs::absolute(dir, ec).lexically_normal().string();
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    if (kept) {
        if (!TakeLock(absolute, wait, error)) return false;
    } else {
        ReleaseLock();
    }
    struct stat rootInfo {};
    if (stat(absolute.c_str(), &rootInfo) != 0) {
        error = "cannot use the machine folder " + absolute + ": " + std::strerror(errno);
        ReleaseLock();
        return false;
    }
    g_rootDevice = rootInfo.st_dev;
    g_rootInode = rootInfo.st_ino;
    // The folders the machine keeps its files in are its own: one that is a
    // link (its files would be written where it points) or no folder stops
    // the start, named.
    for (const char* name : {"/drive_c", "/kernel-objects"}) {
        const std::string kind = KindOf(absolute + name);
        if (!kind.empty() && kind != "a folder") {
            error = "cannot use the machine folder " + absolute + ": " + absolute + name + " is " + kind +
                    ", not a folder; a kept machine writes nothing outside its folder";
            ReleaseLock();
            return false;
        }
    }
    g_root = absolute;
    for (std::atomic<int>& n : g_faultCountdown)
        n = 0;
    for (std::atomic<bool>& b : g_faultPersists)
        b = false;
    for (std::atomic<bool>& b : g_faultFailing)
        b = false;
    for (std::atomic<int>& n : g_killCountdown)
        n = 0;
    for (std::atomic<int>& n : g_faultOperations)
        n = 0;
    for (std::atomic<int>& n : g_operationBound)
        n = 0;
    for (std::atomic<bool>& b : g_boundPassed)
        b = false;
    for (int k = 0; k < int(w32test::Fault::Count); ++k)
        g_faultCountdown[k] = g_faultAfterStart[k].exchange(0);
    if (!fs::create_directories(g_root + "/drive_c", ec) && ec) {
        error = "cannot use the machine folder " + g_root + ": cannot make " + g_root +
                "/drive_c: " + ec.message();
        g_root.clear();
        ReleaseLock();
        return false;
    }
    if (!LinkDriverLibraries()) {
        const int code = errno;
        error = "cannot use the machine folder " + g_root + ": cannot make " + HostPath(DriverDirectory()) +
                ": " +
                (code == ELOOP     ? std::string("a folder of it is a symbolic link")
                 : code == ENOTDIR ? std::string("a folder of it is a file")
                                   : std::string(std::strerror(code)));
        g_root.clear();
        ReleaseLock();
        return false;
    }
    for (const MachinePart& p : Parts())
        p.reset();
    // A save cut between putting the old state away and the new one in place.
    if (!fs::exists(fs::symlink_status(StateDir(), ec)) && KindOf(StateDir() + ".old") == "a folder")
        fs::rename(StateDir() + ".old", StateDir(), ec);
    // A state that is no folder of the machine (a file, a link) is no state
    // it saved: it is put aside as damaged.
    if (const std::string kind = KindOf(StateDir()); !kind.empty() && kind != "a folder") {
        ReportDamagedState(StateDir(), "it is " + kind + ", not a folder");
        PutDamagedStateAside();
    }
    if (KindOf(StateDir()) == "a folder") {
        for (const MachinePart& p : Parts())
            if (p.load) p.load(StateDir());
        PutDamagedStateAside();
    }
    // A kept machine's parts keep their changes in its state folder as they
    // are made.
    if (kept) {
        fs::create_directories(StateDir(), ec);
        for (const MachinePart& p : Parts())
            if (p.kept) p.kept(StateDir(), false);
    }
    return true;
}

// Removes what a save cut short left at path, whatever it is (nothing there:
// nothing to do); false with the reason in ec when it cannot be removed. The
// removal of something there is a point of Fault::StateRemove.
bool RemoveLeftover(const std::string& path, std::error_code& ec) {
    if (!KindOf(path).empty() && InjectFault(Fault::StateRemove)) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    fs::remove_all(path, ec);
    return !ec;
}

} // namespace

void StartMachine(const char* root) {
    std::string error;
    if (!Start(root, true, error)) {
        std::fprintf(stderr, "qr586: %s\n", error.c_str());
        std::abort();
    }
}

bool TryStartMachine(const char* root, std::string& error) {
    return Start(root, false, error);
}

const std::vector<std::string>& MachineStartNotes() {
    return g_startNotes;
}

const std::string& MachineRoot() {
    return g_root;
}

bool SaveMachine(std::string* error) {
    if (g_root.empty()) return true;
    // The parts write into a fresh folder, which then takes the old one's
    // place; the old state stays whole until the new one is in place.
    const std::string state = StateDir(), fresh = state + ".new", old = state + ".old";
    std::string why;
    std::error_code ec;
    if (!RootInPlace()) {
        why = "the machine folder " + g_root + " is no longer where the machine started";
    } else {
        // Leftovers of a save cut short: each named with its own step.
        if (!RemoveLeftover(fresh, ec)) why = "cannot remove the leftover " + fresh + ": " + ec.message();
        if (why.empty() && !RemoveLeftover(old, ec))
            why = "cannot remove the leftover " + old + ": " + ec.message();
        if (why.empty() && mkdir(fresh.c_str(), 0755) != 0)
            why = "cannot make " + fresh + ": " + std::strerror(errno);
    }
    for (const MachinePart& p : Parts())
        if (why.empty() && p.save && !p.save(fresh, why) && why.empty()) why = "a part could not be written";
    // Entries of the old state that no part wrote (put-aside damaged ones,
    // files or folders) stay, copied as they are (a link as a link).
    if (why.empty() && KindOf(state) == "a folder") {
        for (const auto& e : fs::directory_iterator(state, ec)) {
            const fs::path to = fs::path(fresh) / e.path().filename();
            if (!KindOf(to.string()).empty()) continue;
            fs::copy(e.path(), to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
            if (ec) {
                why = "cannot copy " + e.path().string() + " to " + to.string() + ": " + ec.message();
                break;
            }
        }
        if (why.empty() && ec) why = "cannot read the folder " + state + ": " + ec.message();
    }
    bool moved = false;
    if (why.empty()) {
        const bool hadState = !KindOf(state).empty();
        if (hadState && std::rename(state.c_str(), old.c_str()) != 0) {
            why = "cannot move " + state + " aside: " + std::strerror(errno);
        } else if (std::rename(fresh.c_str(), state.c_str()) != 0) {
            why = "cannot move " + fresh + " into its place: " + std::strerror(errno);
            if (hadState && std::rename(old.c_str(), state.c_str()) != 0)
                why += "; the old state stays as " + old + " and is taken at the next start";
        } else {
            moved = true;
        }
    }
    if (RootInPlace()) fs::remove_all(moved ? old : fresh, ec);
    const bool kept = g_ownedRoot.empty();
    for (const MachinePart& p : Parts())
        if (kept && p.kept) p.kept(state, moved);
    if (!moved) {
        if (error) *error = "cannot save the machine's state in " + state + ": " + why;
        return false;
    }
    return true;
}

void FailNth(Fault kind, int n) {
    g_faultPersists[int(kind)] = false;
    g_faultFailing[int(kind)] = false;
    g_faultCountdown[int(kind)] = n < 0 ? 0 : n;
}

void FailFromNth(Fault kind, int n) {
    FailNth(kind, n);
    g_faultPersists[int(kind)] = n > 0;
}

void FailNthAfterStart(Fault kind, int n) {
    g_faultAfterStart[int(kind)] = n < 0 ? 0 : n;
}

void LimitOperations(Fault kind, int bound) {
    g_boundPassed[int(kind)] = false;
    g_boundedOperations[int(kind)] = 0;
    g_operationBound[int(kind)] = bound < 0 ? 0 : bound;
}

bool OperationBoundPassed(Fault kind) {
    return g_boundPassed[int(kind)];
}

void KillAtNth(Fault kind, int n) {
    g_killCountdown[int(kind)] = n < 0 ? 0 : n;
}

int CountedOperations(Fault kind) {
    return g_faultOperations[int(kind)];
}

void ResetOperationCounts() {
    for (std::atomic<int>& n : g_faultOperations)
        n = 0;
}

std::u16string DriverDirectory() {
    return w32::machine::DriverDirectory();
}

std::string HostPath(const std::u16string& windowsPath) {
    return w32::machine::HostPath(windowsPath);
}

} // namespace w32test
