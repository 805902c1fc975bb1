#include "tools/output/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tooloutput {

namespace {

// The file a name leads to, as opening the name would find it: a link is
// followed to its target, also one whose target does not exist yet (a
// dangling link), so that the link stays and the file it names is written.
// A target that is itself a link is followed in turn; "" with errno ELOOP
// after as many links as the system follows (SYMLOOP_MAX, at least 40).
std::string Target(const std::string& path) {
    std::string at = path;
    for (int links = 0; links <= 40; ++links) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
        std::string to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), to.data(), to.size());
        if (length < 0 || static_cast<std::size_t>(length) >= to.size()) return at;
        to.resize(static_cast<std::size_t>(length));
        // A relative target is found from the link's folder.
        const std::size_t slash = at.rfind('/');
        at = to.front() == '/' || slash == std::string::npos ? to : at.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return "";
}

// The longest name the folder takes (its NAME_MAX).
std::size_t LongestName(const std::string& folder) {
    const long longest = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX;
}

// The temporaries that exist now, for the handler of the signals that end
// the program (Ctrl-C, SIGTERM, SIGHUP), which removes them before the
// program ends; it may not allocate, so the names are kept in a fixed set of
// slots. A slot names its temporary from before the file is made until after
// it is moved into its place or removed, so that the handler, on whatever
// thread, finds every temporary there is (a name it removes that is gone
// already does no harm).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 8;
enum SlotState : int { kFree, kFilling, kNamed };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
Slot g_slots[kSlots];
struct sigaction g_before[std::size(kSignals)]; // what the program had for each signal

// Removes the temporaries, then does what the program did with the signal
// before (its own handler, or the default: the program ends). The stack is
// realigned as in the machine's handler: qemu's i386 emulation may deliver a
// signal on a stack aligned to four bytes only.
__attribute__((force_align_arg_pointer)) void RemoveTemporariesOnSignal(int signal, siginfo_t* info,
                                                                        void* context) {
    for (Slot& slot : g_slots)
        if (slot.state.load() == kNamed) ::unlink(slot.path);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != signal) continue;
        const struct sigaction& before = g_before[i];
        if (before.sa_flags & SA_SIGINFO) return before.sa_sigaction(signal, info, context);
        if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) return before.sa_handler(signal);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Puts the handler in place once, before the first temporary is named; a
// signal the program ignores (as nohup ignores SIGHUP) stays ignored.
bool CatchEndingSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction before {};
        if (::sigaction(kSignals[i], nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        g_before[i] = before;
        struct sigaction action {};
        action.sa_sigaction = RemoveTemporariesOnSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(kSignals[i], &action, nullptr);
    }
    return true;
}

// A free slot, or -1 when every slot is taken (the temporary is then made
// without one).
int ClaimSlot() {
    static const bool caught = CatchEndingSignals();
    (void)caught;
    for (int i = 0; i < kSlots; ++i) {
        int free = kFree;
        if (g_slots[i].state.compare_exchange_strong(free, kFilling)) return i;
    }
    return -1;
}

// The slot names path from now on.
void NameInSlot(int slot, const std::string& path) {
    if (slot < 0) return;
    g_slots[slot].state.store(kFilling);
    const std::size_t size = std::min(path.size(), sizeof g_slots[slot].path - 1);
    std::memcpy(g_slots[slot].path, path.data(), size);
    g_slots[slot].path[size] = 0;
    if (size == path.size()) g_slots[slot].state.store(kNamed); // a longer name is no file's
}

void ReleaseSlot(int& slot) {
    if (slot >= 0) g_slots[slot].state.store(kFree);
    slot = -1;
}

// Makes a new file beside target, named after it and hidden
// (".NAME.<pid>.<n>.tmp"), with the permissions a new file gets (0666
// under the umask); its descriptor, or -1 with errno set. NAME is cut short
// (at a character's start of its UTF-8) where the whole would pass the
// longest name the folder takes, so that any name that can be written has a
// temporary. slot (when not -1) names each name tried before it is made.
int MakeTemporary(const std::string& target, std::string& temporary, int slot) {
    static std::atomic<unsigned> counter{0};
    temporary.clear();
    if (target.empty()) return -1; // errno says why (a loop of links)
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t longest = LongestName(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string tail = "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
        std::size_t keep = std::min(name.size(), longest > tail.size() + 1 ? longest - tail.size() - 1 : 0);
        while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        temporary = folder + "." + name.substr(0, keep) + tail;
        NameInSlot(slot, temporary);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) temporary.clear();
            return fd;
        }
    }
    temporary.clear();
    errno = EEXIST;
    return -1;
}

// Whether the name is written as a stream: it names something that is no
// regular file (a FIFO, a device, ...).
bool IsStreamName(const std::string& path, struct stat& info, bool& exists) {
    exists = ::stat(path.c_str(), &info) == 0;
    return exists && !S_ISREG(info.st_mode);
}

} // namespace

int OutputFile::Open(const std::string& path) {
    Abandon();
    struct stat info {};
    bool exists = false;
    if (IsStreamName(path, info, exists)) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ < 0 ? errno : 0;
    }
    target_ = Target(path);
    slot_ = ClaimSlot();
    fd_ = MakeTemporary(target_, temporary_, slot_);
    if (fd_ < 0) {
        const int code = errno;
        ReleaseSlot(slot_);
        return code;
    }
    // A file that is replaced keeps its permissions.
    if (exists && ::fchmod(fd_, info.st_mode & 07777) != 0) {
        const int code = errno;
        Abandon();
        return code;
    }
    return 0;
}

int WriteAll(int fd, const void* bytes, std::size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int OutputFile::Commit() {
    if (fd_ < 0) return EBADF;
    int code = 0;
    // A file system may say only now that the bytes found no room.
    if (!IsStream() && ::fsync(fd_) != 0) code = errno;
    if (::close(fd_) != 0 && code == 0) code = errno;
    fd_ = -1;
    if (code == 0 && !IsStream() && ::rename(temporary_.c_str(), target_.c_str()) != 0) code = errno;
    if (code != 0) {
        Abandon();
        return code;
    }
    temporary_.clear();
    ReleaseSlot(slot_); // after the move: the name is gone by then
    return 0;
}

void OutputFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    ReleaseSlot(slot_);
}

std::string OutputFile::Destination(const std::string& path) {
    return Target(path);
}

int OutputFile::Check(const std::string& path) {
    struct stat info {};
    bool exists = false;
    if (IsStreamName(path, info, exists)) return 0;
    // The ending signals wait while the temporary exists, which is for a
    // moment: a handler put in place here would stand before the one the
    // program puts in place later, as the simulated machine's.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (int signal : kSignals)
        sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::string temporary;
    const int fd = MakeTemporary(Target(path), temporary, -1);
    const int code = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return code;
}

} // namespace tooloutput
