// Mutexes. An unnamed mutex lives in its process alone. A named one is one
// object for every process of the machine: each process that holds handles
// of it keeps one ProcessMutex for the name, and the processes meet in files
// of the machine's folder ("kernel-objects"):
//   - "<key>.open": every process holding the name holds a shared flock on
//     it, so the name exists while one does (a killed process's lock goes
//     with it);
//   - "<key>.own": the process whose thread owns the mutex holds an
//     exclusive flock on it, and its first byte says '1' while a thread owns
//     it and '0' once released. An owner that ends without releasing leaves
//     '1' behind a free lock: the next owner is told WAIT_ABANDONED;
//   - "names.lock": held exclusively while a name is made, opened or let
//     go, so that those steps of two processes never interleave.
// Inside the process the ProcessMutex keeps which thread owns the mutex and
// how often; the threads of the process wait for each other on its
// condition, and only the thread taking the mutex waits for the flock.
#include "kernel/kernel_internal.h"

#include "machine/machine.h"

#include <w32/kernel.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace w32::kernel {
namespace {

using Clock = std::chrono::steady_clock;

struct ProcessMutex {
    std::mutex lock;
    std::condition_variable freed;
    DWORD owner = 0; // the owning thread, 0 none
    unsigned count = 0;
    bool taking = false;    // a thread of the process waits for the cross-process lock
    bool abandoned = false; // unnamed: an owner ended without releasing
    std::u16string name;    // empty: unnamed
    std::string key;        // the files' path without extension
    int openFd = -1;
    int ownFd = -1;
    pid_t pid = getpid();
    ~ProcessMutex();
};

// A handle's reference to a mutex.
struct MutexHandle : HandleObject {
    explicit MutexHandle(std::shared_ptr<ProcessMutex> m) : mutex(std::move(m)) {}
    std::shared_ptr<ProcessMutex> mutex;
};

// The named mutexes of this process by name.
struct NameTable {
    std::mutex lock;
    std::map<std::u16string, std::weak_ptr<ProcessMutex>> names;
};

// Left to the end of the process: handles closed by the static destructors
// still find it.
NameTable& Names() {
    static NameTable* table = new NameTable;
    return *table;
}

void ForgetNames() {
    NameTable& t = Names();
    std::lock_guard guard(t.lock);
    t.names.clear();
}

const bool g_registered = machine::RegisterPart({"kernel.mutexes", ForgetNames, nullptr, nullptr, nullptr});

// A fork()ed child holds copies of its parent's descriptors, which would
// share the parent's locks: it lets go of them (it is a new process with no
// handle of any mutex). The child runs one thread: the table is not locked.
void ForgetInheritedMutexes() {
    NameTable& t = Names();
    for (auto& [name, weak] : t.names)
        if (auto m = weak.lock()) {
            if (m->openFd >= 0) close(m->openFd);
            if (m->ownFd >= 0) close(m->ownFd);
            m->openFd = m->ownFd = -1;
        }
    t.names.clear();
}

const bool g_forkHandled = pthread_atfork(nullptr, nullptr, ForgetInheritedMutexes) == 0;

std::string ObjectFolder() {
    return machine::Root() + "/kernel-objects";
}

// The files' key of a name: a 64-bit FNV-1a hash of its characters and their
// count.
std::string KeyOf(const std::u16string& name) {
    unsigned long long hash = 14695981039346656037ull;
    for (char16_t c : name)
        for (int shift : {0, 8}) {
            hash ^= (c >> shift) & 0xFF;
            hash *= 1099511628211ull;
        }
    char text[64];
    std::snprintf(text, sizeof text, "/mutex-%016llx-%zu", hash, name.size());
    return ObjectFolder() + text;
}

// Holds "names.lock" while it lives (nothing when the folder cannot be used).
class NamesGuard {
  public:
    NamesGuard() {
        // Never made again at a path the machine no longer owns (moved
        // while it runs), and never a file a link names.
        if (machine::MakeFolders(ObjectFolder()))
            fd_ = open((ObjectFolder() + "/names.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                       0644);
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~NamesGuard() {
        if (fd_ >= 0) close(fd_);
    }
    bool held() const { return fd_ >= 0; }
    NamesGuard(const NamesGuard&) = delete;
    NamesGuard& operator=(const NamesGuard&) = delete;

  private:
    int fd_ = -1;
};

int TakeFlock(int fd, int operation) {
    int result;
    while ((result = flock(fd, operation)) != 0 && errno == EINTR) {
    }
    return result;
}

// The process lets go of the name with its last handle (no thread owns it
// then: an owner holds it too).
ProcessMutex::~ProcessMutex() {
    if (name.empty() || pid != getpid()) return;
    {
        NameTable& t = Names();
        std::lock_guard tableGuard(t.lock);
        auto it = t.names.find(name);
        if (it != t.names.end() && it->second.expired()) t.names.erase(it);
    }
    if (ownFd >= 0) close(ownFd);
    if (openFd >= 0) close(openFd);
}

// Whether another process holds the name (the names guard is held).
bool HeldElsewhere(const std::string& key) {
    const int fd = open((key + ".open").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = TakeFlock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

// This process's object of a name that exists or (`create`) is made now;
// `existed` tells which. Null with the last error set on failure. The names
// guard is held.
std::shared_ptr<ProcessMutex> JoinName(const std::u16string& name, bool create, bool& existed) {
    NameTable& t = Names();
    {
        std::lock_guard tableGuard(t.lock);
        auto it = t.names.find(name);
        if (it != t.names.end())
            if (auto m = it->second.lock()) {
                existed = true;
                return m;
            }
    }
    const std::string key = KeyOf(name);
    existed = HeldElsewhere(key);
    if (!existed && !create) return Fail(ERROR_FILE_NOT_FOUND, nullptr);
    auto m = std::make_shared<ProcessMutex>();
    m->name = name;
    m->key = key;
    m->openFd = open((key + ".open").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    m->ownFd = open((key + ".own").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m->openFd < 0 || m->ownFd < 0 || TakeFlock(m->openFd, LOCK_SH) != 0)
        return Fail(ErrorFromErrno(errno), nullptr);
    // A new object starts free, whatever an owner of an earlier one left.
    if (!existed && pwrite(m->ownFd, "0", 1, 0) != 1) return Fail(ErrorFromErrno(errno), nullptr);
    std::lock_guard tableGuard(t.lock);
    t.names[name] = m;
    return m;
}

// The name without its namespace prefix (empty for an empty name or a
// prefix alone: no name); false with the last error set for a name Windows
// refuses.
bool ObjectName(LPCWSTR lpName, std::u16string& name) {
    name = lpName;
    for (const std::u16string prefix : {u"Global\\", u"Local\\"})
        if (name.compare(0, prefix.size(), prefix) == 0) {
            name.erase(0, prefix.size());
            break;
        }
    if (name.size() > MAX_PATH) return Fail(ERROR_FILENAME_EXCED_RANGE, false);
    if (name.find(u'\\') != std::u16string::npos) return Fail(ERROR_PATH_NOT_FOUND, false);
    return true;
}

// The mutexes the thread owns; those still owned when the thread ends are
// abandoned.
struct OwnedByThread {
    DWORD thread = GetCurrentThreadId();
    std::vector<std::shared_ptr<ProcessMutex>> owned;
    ~OwnedByThread();
};
thread_local OwnedByThread t_owned;

void LetGo(ProcessMutex& m) {
    m.owner = 0;
    m.count = 0;
    if (!m.name.empty() && m.ownFd >= 0 && m.pid == getpid()) TakeFlock(m.ownFd, LOCK_UN);
    m.freed.notify_all();
}

OwnedByThread::~OwnedByThread() {
    for (const auto& m : owned) {
        std::lock_guard guard(m->lock);
        if (m->owner != thread) continue;
        // A named mutex keeps its '1': the next owner, here or in another
        // process, reads it as abandoned.
        if (m->name.empty()) m->abandoned = true;
        LetGo(*m);
    }
}

void Forget(std::vector<std::shared_ptr<ProcessMutex>>& owned, const ProcessMutex* m) {
    for (size_t i = 0; i < owned.size(); ++i)
        if (owned[i].get() == m) {
            owned.erase(owned.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Takes the cross-process lock for the thread that is taking the mutex;
// WAIT_OBJECT_0, WAIT_ABANDONED or WAIT_TIMEOUT. The ProcessMutex is not
// locked.
DWORD TakeNamed(ProcessMutex& m, DWORD milliseconds, Clock::time_point deadline) {
    if (m.ownFd < 0) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    if (milliseconds == INFINITE) {
        if (TakeFlock(m.ownFd, LOCK_EX) != 0) return Fail(ErrorFromErrno(errno), WAIT_FAILED);
    } else {
        auto pause = std::chrono::microseconds(200);
        while (TakeFlock(m.ownFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) return Fail(ErrorFromErrno(errno), WAIT_FAILED);
            const auto now = Clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
            if (pause < std::chrono::milliseconds(5)) pause *= 2;
        }
    }
    char state = '0';
    const bool abandoned = pread(m.ownFd, &state, 1, 0) == 1 && state == '1';
    if (pwrite(m.ownFd, "1", 1, 0) != 1) {
        const DWORD error = ErrorFromErrno(errno);
        TakeFlock(m.ownFd, LOCK_UN);
        return Fail(error, WAIT_FAILED);
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

DWORD Wait(const std::shared_ptr<ProcessMutex>& m, DWORD milliseconds) {
    const DWORD self = GetCurrentThreadId();
    const auto deadline = milliseconds == INFINITE ? Clock::time_point::max()
                                                   : Clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock guard(m->lock);
    if (m->owner == self) {
        ++m->count;
        return WAIT_OBJECT_0;
    }
    while (m->owner != 0 || m->taking) {
        if (milliseconds == INFINITE)
            m->freed.wait(guard);
        else if (m->freed.wait_until(guard, deadline) == std::cv_status::timeout &&
                 (m->owner != 0 || m->taking))
            return WAIT_TIMEOUT;
    }
    DWORD answer = WAIT_OBJECT_0;
    if (m->name.empty()) {
        if (m->abandoned) answer = WAIT_ABANDONED;
        m->abandoned = false;
    } else {
        m->taking = true;
        guard.unlock();
        answer = TakeNamed(*m, milliseconds, deadline);
        guard.lock();
        m->taking = false;
        if (answer != WAIT_OBJECT_0 && answer != WAIT_ABANDONED) {
            m->freed.notify_all();
            return answer;
        }
    }
    m->owner = self;
    m->count = 1;
    t_owned.owned.push_back(m);
    return answer;
}

std::shared_ptr<ProcessMutex> MutexOf(HANDLE h) {
    auto handle = std::dynamic_pointer_cast<MutexHandle>(LookupHandleObject(h));
    if (!handle || handle->mutex->pid != getpid()) return Fail(ERROR_INVALID_HANDLE, nullptr);
    return handle->mutex;
}

HANDLE NewHandle(std::shared_ptr<ProcessMutex> m) {
    return RegisterHandleObject(std::make_shared<MutexHandle>(std::move(m)));
}

} // namespace
} // namespace w32::kernel

using namespace w32::kernel;

W32API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
    std::shared_ptr<ProcessMutex> m;
    bool existed = false;
    std::u16string name;
    if (lpName != nullptr && !ObjectName(lpName, name)) return nullptr;
    // An empty name (also a namespace prefix alone) makes an unnamed mutex,
    // as no name does.
    if (name.empty()) {
        m = std::make_shared<ProcessMutex>();
        if (bInitialOwner) Wait(m, 0);
    } else {
        NamesGuard guard;
        if (!guard.held()) return Fail(ERROR_PATH_NOT_FOUND, HANDLE(nullptr));
        m = JoinName(name, true, existed);
        if (!m) return nullptr;
        // Owned from the start while no other process can open it.
        if (bInitialOwner && !existed && Wait(m, 0) != WAIT_OBJECT_0) return nullptr;
    }
    HANDLE h = NewHandle(std::move(m));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
    return h;
}

W32API HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
    if (lpName == nullptr) return Fail(ERROR_INVALID_PARAMETER, HANDLE(nullptr));
    std::u16string name;
    if (!ObjectName(lpName, name)) return nullptr;
    // An empty name names no mutex: one made with it has no name.
    if (name.empty()) return Fail(ERROR_FILE_NOT_FOUND, HANDLE(nullptr));
    NamesGuard guard;
    if (!guard.held()) return Fail(ERROR_FILE_NOT_FOUND, HANDLE(nullptr));
    bool existed = false;
    auto m = JoinName(name, false, existed);
    return m ? NewHandle(std::move(m)) : nullptr;
}

W32API BOOL ReleaseMutex(HANDLE hMutex) {
    auto m = MutexOf(hMutex);
    if (!m) return FALSE;
    std::lock_guard guard(m->lock);
    if (m->owner != GetCurrentThreadId()) return Fail(ERROR_NOT_OWNER);
    if (--m->count > 0) return TRUE;
    if (!m->name.empty() && m->ownFd >= 0 && pwrite(m->ownFd, "0", 1, 0) != 1) {
        // The next owner reads it as abandoned: no worse than a dead owner.
    }
    LetGo(*m);
    Forget(t_owned.owned, m.get());
    return TRUE;
}

W32API DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto m = MutexOf(hHandle);
    if (!m) return WAIT_FAILED;
    return Wait(m, dwMilliseconds);
}
