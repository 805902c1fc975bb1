// Files, folders, directory search and temporary files on the machine's
// drives. Open files and searches live in one handle table; every open file
// remembers its access and share mode so that later openers, deleters and
// copiers meet the sharing rules Windows applies. File attributes: read-only
// is the host's owner-write bit; hidden, system and the archive flag are kept
// by the machine for the files it saw them set on (a file without a record is
// an archive file).
#include "kernel/kernel_internal.h"

#include "machine/machine.h"
#include "machine/paths.h"

#include <w32/kernel.h>
#include <w32/testing.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace fs = std::filesystem;

namespace w32::kernel {
namespace {

// Callers may ask with these file-specific bits instead of the generic ones. Masks are stored as
// given, so WantsRead and WantsWrite test for both kinds.
constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kFileWriteData = 0x0002;
constexpr DWORD kFileAppendData = 0x0004;
// The bits a record in FileState::attributes may hold. Read-only and directory stay out because
// AttributesOf derives them from the host mode, so a stored copy could disagree with the file.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

bool WantsRead(DWORD access) {
    return access & (GENERIC_READ | GENERIC_ALL | kFileReadData);
}
bool WantsWrite(DWORD access) {
    return access & (GENERIC_WRITE | GENERIC_ALL | kFileWriteData | kFileAppendData);
}
// DeleteFileW and MoveFileExW open nothing but pass DELETE to SharingConflict, so they are held to
// the same rules as an opener that asks for delete access.
bool WantsDelete(DWORD access) {
    return access & (DELETE | GENERIC_ALL);
}

using FileId = std::pair<dev_t, ino_t>;

// One table entry. The kind decides which group of fields below is meaningful, and Lookup compares
// it before handing the object out, so code holding a File need not test for the others.
struct Object {
    enum Kind { File, Search, Other } kind = File;
    // File
    int fd = -1;
    DWORD access = 0;
    DWORD share = 0;
    // Device and inode, so that two opens of one file meet in SharingConflict even when they were
    // made under different names.
    FileId id{};
    std::string host;
    bool deleteOnClose = false;
    // Search
    std::vector<WIN32_FIND_DATAW> entries;
    // Index of the entry FindNextFileW returns next. It starts at 1 once a search is registered,
    // since FindFirstFileW has already handed out entry 0.
    size_t next = 0;
    // Other: the object of another family (a mutex), which goes with its
    // last handle.
    std::shared_ptr<HandleObject> other;
};

// The lock guards all the fields and is not recursive: Lookup, Register, AttributesOf,
// SharingConflict and the attribute helpers take it themselves, so none of them may be called
// while it is held. Where NameLock is needed too, it is taken first.
struct FileState {
    std::mutex lock;
    std::map<uintptr_t, std::shared_ptr<Object>> objects;
    uintptr_t nextHandle = 0x100;
    std::map<FileId, DWORD> attributes; // kept attributes of files that had them set
    UINT tempCounter = 1;
};

// A function-local static is built on first use, so the state is there even for a caller that runs
// during static initialisation of another source file.
FileState& Files() {
    static FileState s;
    return s;
}

// Serialises the check-then-act sequences of opening, deleting, copying and
// moving, so that two threads cannot both pass a sharing check.
std::mutex& NameLock() {
    static std::mutex m;
    return m;
}

const std::u16string kTempDirectory = u"C:\\WINDOWS\\Temp\\";
const std::u16string kWindowsDirectory = u"C:\\WINDOWS";

// Closes the host descriptors itself, because an Object has no destructor that would do it. The
// handle counter is left running, so a handle kept from before the reset does not at once name a
// new object.
void ResetFiles() {
    FileState& s = Files();
    {
        std::lock_guard guard(s.lock);
        for (auto& [handle, obj] : s.objects)
            if (obj->kind == Object::File && obj->fd >= 0) close(obj->fd);
        s.objects.clear();
        s.attributes.clear();
        s.tempCounter = 1;
    }
    machine::MakeFolders(machine::HostPath(kTempDirectory));
    machine::MakeFolders(machine::HostPath(machine::SystemDirectory()));
}

// The variable exists for its initialiser, which hands ResetFiles to the machine during static
// initialisation.
const bool g_registered = machine::RegisterPart({"kernel.files", ResetFiles, nullptr, nullptr, nullptr});

FileId IdOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// Handles are multiples of four from 0x100 up to 0x3FFFFFF0, after which the counter starts again
// at 0x100. The loop steps over numbers still in use after such a wrap. The range contains neither
// null nor INVALID_HANDLE_VALUE, so a result cannot be mistaken for a failure.
HANDLE Register(std::shared_ptr<Object> obj) {
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    uintptr_t h;
    do {
        h = s.nextHandle;
        s.nextHandle = s.nextHandle >= 0x3FFFFFF0 ? 0x100 : s.nextHandle + 4;
    } while (s.objects.count(h));
    s.objects[h] = std::move(obj);
    return reinterpret_cast<HANDLE>(h);
}

// A handle of the wrong kind fails just like an unknown one, so a search handle given to ReadFile
// yields ERROR_INVALID_HANDLE. The returned pointer is a reference of its own, and the object
// outlives its removal from the table while a caller still uses it.
std::shared_ptr<Object> Lookup(HANDLE h, Object::Kind kind) {
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    auto it = s.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.objects.end() || it->second->kind != kind) return Fail(ERROR_INVALID_HANDLE, nullptr);
    return it->second;
}

// The file object of a ReadFile or WriteFile call with its arguments checked:
// the count (when given) set to 0, a count or an OVERLAPPED to report
// through, a buffer for a transfer of any bytes, a handle opened for the
// transfer's direction (`allowed` tells). Null, with the last error set, when
// the call must fail.
std::shared_ptr<Object> TransferFile(HANDLE h, LPCVOID buffer, DWORD bytes, LPDWORD done,
                                     LPOVERLAPPED overlapped, bool (*allowed)(DWORD access)) {
    // Zeroed before the handle is even looked up, so that each failure below leaves the caller
    // with a count of 0.
    if (done) *done = 0;
    auto f = Lookup(h, Object::File);
    if (!f) return nullptr;
    if (!done && !overlapped) return Fail(ERROR_INVALID_PARAMETER, nullptr);
    // A null buffer passes when no bytes are asked for; the transfer loops then never touch it.
    if (!buffer && bytes) return Fail(ERROR_INVALID_USER_BUFFER, nullptr);
    if (!allowed(f->access)) return Fail(ERROR_ACCESS_DENIED, nullptr);
    return f;
}

// Moves the file position to the offset an OVERLAPPED names; nothing without one.
void SeekToOverlapped(int fd, const OVERLAPPED* overlapped) {
    if (!overlapped) return;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // OffsetHigh 1 with Offset 0x10 gives 0x100000010. The seek moves the descriptor's own
    // position, so a later call without an OVERLAPPED carries on from where this transfer ends.
    off_t at = off_t((ULONGLONG(overlapped->OffsetHigh) << 32) | overlapped->Offset);
    lseek(fd, at, SEEK_SET);
}

// FILETIME counts 100-nanosecond steps from 1601 and a timespec counts from 1970; the constant is
// the distance between them in those steps. A time of 1.5 seconds adds 10000000 + 5000000 to it.
ULONGLONG Ticks(const struct timespec& ts) {
    return 116444736000000000ULL + ULONGLONG(ts.tv_sec) * 10000000ULL + ULONGLONG(ts.tv_nsec) / 100;
}
FILETIME FileTimeOf(const struct timespec& ts) {
    ULONGLONG t = Ticks(ts);
    return FILETIME{DWORD(t), DWORD(t >> 32)};
}

// True for exactly the machine root followed by "/drive_" and one more character, which is where
// the 8 comes from. With a root of "/r", "/r/drive_c" has 2 + 8 characters and passes, while
// "/r/drive_c/x" is too long.
bool IsDriveRoot(const std::string& host) {
    const std::string& root = machine::Root();
    return host.size() == root.size() + 8 && host.compare(0, root.size(), root) == 0 &&
           host.compare(root.size(), 7, "/drive_") == 0;
}

WIN32_FIND_DATAW FindDataOf(const std::u16string& name, const struct stat& st) {
    WIN32_FIND_DATAW fd{};
    fd.dwFileAttributes = AttributesOf(st);
    fd.ftCreationTime = FileTimeOf(st.st_ctim);
    fd.ftLastAccessTime = FileTimeOf(st.st_atim);
    fd.ftLastWriteTime = FileTimeOf(st.st_mtim);
    // Folders keep the zero size of the cleared structure; the host's size for a folder is not
    // passed on.
    if (!S_ISDIR(st.st_mode)) {
        fd.nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
        fd.nFileSizeLow = DWORD(st.st_size);
    }
    // Longer names are cut to MAX_PATH - 1 units. The last unit stays zero from the initialisation
    // above, which is what terminates the name.
    size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
    std::memcpy(fd.cFileName, name.data(), n * sizeof(WCHAR));
    return fd;
}

// '*' and '?' against a name, case-insensitively.
bool Glob(const char16_t* p, const char16_t* n) {
    const char16_t* starP = nullptr;
    const char16_t* starN = nullptr;
    while (*n) {
        if (*p == u'*') {
            starP = ++p;
            starN = n;
        } else if (*p && (*p == u'?' || machine::FoldChar(*p) == machine::FoldChar(*n))) {
            ++p, ++n;
        } else if (starP) {
            // Mismatch after a star: let that star swallow one more character and try the rest of
            // the pattern again from there. Earlier stars need no second try, since giving them
            // more could not help the later parts.
            p = starP;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left when the name has run out match nothing, so "ab*" accepts "ab".
    while (*p == u'*')
        ++p;
    return *p == 0;
}

// Directory-search matching with the DOS forms: "*.*" matches every name,
// "name.*" also matches "name", and a pattern ending in '.' matches names
// without an extension.
bool MatchPattern(const std::u16string& pattern, const std::u16string& name) {
    if (pattern == u"*" || pattern == u"*.*") return true;
    // For "read.*" the stem "read" is tried first and accepts the name "read". A name such as
    // "read.me" fails the stem and is accepted by the full pattern at the end.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, u".*") == 0) {
        std::u16string stem = pattern.substr(0, pattern.size() - 2);
        if (Glob(stem.c_str(), name.c_str())) return true;
    }
    // "abc." finds "abc" but not "abc.txt", and "*." finds all names without a dot. The entries
    // "." and ".." skip this branch, as their dots would rule them out; the plain match below lets
    // "*." find them as well.
    if (!pattern.empty() && pattern.back() == u'.' && name != u"." && name != u"..") {
        std::u16string stem = pattern;
        while (!stem.empty() && stem.back() == u'.')
            stem.pop_back();
        return name.find(u'.') == std::u16string::npos && Glob(stem.c_str(), name.c_str());
    }
    return Glob(pattern.c_str(), name.c_str());
}

// A mask with neither read nor write, such as 0 or DELETE alone, still opens the host file
// read-only because a descriptor needs some mode. Reads through it remain refused, as TransferFile
// looks at the stored mask and not at the descriptor.
DWORD OpenFlags(DWORD access) {
    bool r = WantsRead(access), w = WantsWrite(access);
    return (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
}

// A folder whose owner-write permission is off on the host takes no new
// entries and gives none up, whoever runs the machine (tests use it for an
// unwritable folder). A missing folder passes: the operation itself reports it.
bool FolderRefusesChanges(const std::string& host) {
    struct stat st;
    std::string dir = fs::path(host).parent_path().string();
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Attributes of a file that is gone must not pass to a later file that gets
// its inode.
void ForgetAttributes(const struct stat& st) {
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    s.attributes.erase(IdOf(st));
}

// A record is written even when no kept bit remains, and that differs from having no record:
// AttributesOf reports an empty one as FILE_ATTRIBUTE_NORMAL, but a file without one as an archive
// file.
void SetKeptAttributes(const struct stat& st, DWORD attrs) {
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    s.attributes[IdOf(st)] = attrs & kKeptAttributes;
}

// A number in upper-case hexadecimal without leading zeros.
std::u16string Hex(UINT v) {
    static const char16_t digits[] = u"0123456789ABCDEF";
    std::u16string out;
    // The body runs once before the test so that 0 gives "0" and not an empty text. 0x1A3 grows
    // from the right: "3", "A3", "1A3".
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v);
    return out;
}

// The two results count differently: the length without the terminator when the text was copied,
// the size needed with it when it was not. For the 10 characters of "C:\WINDOWS", a size of 10
// returns 11 and leaves the buffer alone, while 11 returns 10. A caller therefore knows the copy
// was made when the result is below its size.
DWORD CopyOut(const std::u16string& s, LPWSTR buffer, DWORD size) {
    if (!buffer || size < s.size() + 1) return DWORD(s.size() + 1);
    std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
    buffer[s.size()] = 0;
    return DWORD(s.size());
}

} // namespace

// Puts the object in the same table as files and searches, so CloseHandle works on it and its
// handle number cannot collide with theirs.
HANDLE RegisterHandleObject(std::shared_ptr<HandleObject> object) {
    auto obj = std::make_shared<Object>();
    obj->kind = Object::Other;
    obj->other = std::move(object);
    return Register(std::move(obj));
}

// Hands out a further reference, so the object stays alive for the caller even if its handle is
// closed in the meantime.
std::shared_ptr<HandleObject> LookupHandleObject(HANDLE h) {
    auto obj = Lookup(h, Object::Other);
    return obj ? obj->other : nullptr;
}

// Counts files, searches and the objects of other families alike; a search that was not closed
// shows up here just as an open file does.
int LiveHandles() {
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    return int(s.objects.size());
}

const std::u16string& TempDirectory() {
    return kTempDirectory;
}

// Sets nothing itself, it only translates. ENOENT becomes ERROR_FILE_NOT_FOUND here, which does
// not suit a creation, where it points to the folder; such callers go through CreateError or test
// for it first.
DWORD ErrorFromErrno(int err) {
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    // This is what opening with O_NOFOLLOW reports when the last part of the path is a symbolic
    // link, so a refused link looks like denied access.
    case ELOOP:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EIO:
        return ERROR_WRITE_FAULT;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// A null or empty path fails as a missing path, while a text HostPath turns into an empty result
// fails as an invalid name. On false the last error is set, so callers just return their own
// failure value.
bool ResolvePath(LPCWSTR winPath, std::string& host) {
    if (!winPath || !*winPath) return Fail(ERROR_PATH_NOT_FOUND, false);
    host = machine::HostPath(winPath);
    if (host.empty()) return Fail(ERROR_INVALID_NAME, false);
    return true;
}

// The host reports ENOENT both for a missing file and for a missing folder on the way, but Windows
// callers expect two different errors. Looking at the parent folder tells them apart. The stat
// here can overwrite errno, so a caller that needs the old value must read it first.
DWORD MissingError(const std::string& host) {
    struct stat st;
    std::string dir = fs::path(host).parent_path().string();
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The error of a stat of an existing name that failed (errno tells): a
// folder on the way missing or not a folder, or the name itself missing.
DWORD StatError(const std::string& host) {
    return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : MissingError(host);
}

// The error of an open or creation of a new name that failed (errno tells).
DWORD CreateError() {
    // When a name is being created its own absence is no error, so ENOENT can only be about the
    // folders leading to it.
    return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
}

DWORD AttributesOf(const struct stat& st) {
    DWORD attrs = 0;
    {
        FileState& s = Files();
        std::lock_guard guard(s.lock);
        auto it = s.attributes.find(IdOf(st));
        // A record wins; without one a folder starts with no bits and a file with the archive bit.
        attrs = it != s.attributes.end() ? it->second : S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    }
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) attrs |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is returned just when nothing else is
    // set.
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

// Checks both directions: what the newcomer wants against what each open handle shares, then what
// each handle was opened for against what the newcomer shares. With a reader open that shares
// reading, a newcomer asking to write conflicts through the first group, and one asking to read
// with a share mode of 0 conflicts through the second. The answer holds only until the table
// changes, which is why the public calls keep NameLock until they have acted on it.
bool SharingConflict(const struct stat& st, DWORD access, DWORD share) {
    // Access that neither reads, writes nor deletes, such as a mask of 0, takes no part in
    // sharing. The same test below passes over handles that were opened that way.
    if (!(WantsRead(access) || WantsWrite(access) || WantsDelete(access))) return false;
    FileState& s = Files();
    std::lock_guard guard(s.lock);
    const FileId id = IdOf(st);
    for (const auto& [handle, o] : s.objects) {
        if (o->kind != Object::File || o->id != id) continue;
        const DWORD a = o->access;
        if (!(WantsRead(a) || WantsWrite(a) || WantsDelete(a))) continue;
        if (WantsRead(access) && !(o->share & FILE_SHARE_READ)) return true;
        if (WantsWrite(access) && !(o->share & FILE_SHARE_WRITE)) return true;
        if (WantsDelete(access) && !(o->share & FILE_SHARE_DELETE)) return true;
        if (WantsRead(a) && !(share & FILE_SHARE_READ)) return true;
        if (WantsWrite(a) && !(share & FILE_SHARE_WRITE)) return true;
        if (WantsDelete(a) && !(share & FILE_SHARE_DELETE)) return true;
    }
    return false;
}

// Reports failure through errno and leaves the last error to the caller. If the open fails, bytes
// is untouched; if a read fails, it holds the part read so far.
bool ReadHostFile(const std::string& host, std::string& bytes) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bytes.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close may change errno, so the read's error is put aside and restored for the
            // caller.
            int e = errno;
            close(fd);
            errno = e;
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, size_t(n));
    }
    close(fd);
    return true;
}

// write may accept fewer bytes than offered: if it takes 60 of 100, the pointer moves on by 60 and
// the loop offers the other 40. A size of 0 succeeds without touching data, so null is fine then.
// On failure errno tells why, and part of the data may already be in the file.
bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size) {
        ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

namespace {

// Opens a host file to replace its contents: never through a link, a new
// file private to the owner, a read-only, busy or refused one not at all.
// The descriptor, or -1 with the last error set.
int OpenForReplacing(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED, -1);
        // Acts as a writer that tolerates other readers and writers, so the usual reason for a
        // refusal is an open handle that does not share writing.
        if (SharingConflict(st, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE))
            return Fail(ERROR_SHARING_VIOLATION, -1);
    } else if (FolderRefusesChanges(host)) {
        return Fail(ERROR_ACCESS_DENIED, -1);
    }
    // O_TRUNC empties the file at the moment it is opened, so all checks that could refuse have to
    // come before this line.
    int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return fd;
}

// Closes fd after a write; false with the last error set when the write failed.
bool CloseWritten(int fd, bool ok) {
    // Taken before close can change it, so it still belongs to the write, or in CopyHostFile to
    // the read, that failed.
    const int e = errno;
    close(fd);
    if (!ok) SetLastError(ErrorFromErrno(e));
    return ok;
}

} // namespace

bool WriteHostFile(const std::string& host, const std::string& bytes) {
    const int fd = OpenForReplacing(host);
    // When the open fails the right side is not evaluated, and the last error set by
    // OpenForReplacing stands.
    return fd >= 0 && CloseWritten(fd, WriteAll(fd, bytes.data(), bytes.size()));
}

// Opens the source first, so a missing or unreadable one is reported before the destination is
// emptied. The data passes through in blocks instead of being held whole as in CopyFileW, and
// neither attributes nor times are carried over.
bool CopyHostFile(const std::string& source, const std::string& host) {
    const int from = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return Fail(ErrorFromErrno(errno), false);
    const int fd = OpenForReplacing(host);
    bool ok = fd >= 0;
    if (ok) {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(from, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // Zero is the end of the source and means success; a negative count leaves errno
                // for CloseWritten to translate.
                ok = n == 0;
                break;
            }
            if (!WriteAll(fd, buf, size_t(n))) {
                ok = false;
                break;
            }
        }
        ok = CloseWritten(fd, ok);
    }
    close(from);
    return ok;
}

} // namespace w32::kernel

using namespace w32::kernel;
namespace machine = w32::machine;

// ---------------------------------------------------------------------------
// Open files.

W32API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
    // Held until the new object is registered, as SharingConflict only sees opens that are in the
    // table. With an earlier release, two threads could both pass the check for exclusive access.
    std::lock_guard nameGuard(NameLock());
    (void)lpSecurityAttributes;
    (void)hTemplateFile;
    // The five dispositions are consecutive numbers, so a range test covers them. Truncating is a
    // change to the file and needs write access.
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
        (dwCreationDisposition == TRUNCATE_EXISTING && !WantsWrite(dwDesiredAccess))) {
        return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    std::string host;
    if (!ResolvePath(lpFileName, host)) return INVALID_HANDLE_VALUE;
    const bool write = WantsWrite(dwDesiredAccess);
    // A link as the last part of the path is refused for writing but followed for reading.
    // O_CLOEXEC keeps the descriptor from leaking into programs the host process starts.
    const int accessFlags = int(OpenFlags(dwDesiredAccess)) | O_CLOEXEC | (write ? O_NOFOLLOW : 0);

    // NameLock does not bind other processes on the host, so the file can appear or vanish between
    // stat and open. Each such change starts a new round with a fresh stat, and after four rounds
    // the call gives up with a sharing violation.
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat st;
        if (stat(host.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
            if (dwCreationDisposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
            const bool truncate =
                dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
            if ((write || truncate) && !(st.st_mode & S_IWUSR))
                return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
            // Comes before the open and the truncation, so a refused CREATE_ALWAYS leaves the
            // contents as they were.
            if (SharingConflict(st, dwDesiredAccess, dwShareMode))
                return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
            int fd = open(host.c_str(), accessFlags);
            if (fd < 0 && errno == ENOENT) continue; // removed meanwhile
            if (fd < 0) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
            if (truncate && ftruncate(fd, 0) != 0) {
                SetLastError(ErrorFromErrno(errno));
                close(fd);
                return INVALID_HANDLE_VALUE;
            }
            auto obj = std::make_shared<Object>();
            obj->fd = fd;
            obj->access = dwDesiredAccess;
            obj->share = dwShareMode;
            obj->id = IdOf(st);
            obj->host = host;
            obj->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
            // Only CREATE_ALWAYS gives an existing file new attributes; the other dispositions
            // leave its record alone.
            if (dwCreationDisposition == CREATE_ALWAYS) {
                DWORD kept = dwFlagsAndAttributes & kKeptAttributes;
                SetKeptAttributes(st, kept | FILE_ATTRIBUTE_ARCHIVE);
            }
            HANDLE h = Register(obj);
            // Success with ERROR_ALREADY_EXISTS is how these two dispositions tell the caller that
            // the file was there before. It is set last so that no earlier step overwrites it.
            SetLastError(dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS
                             ? ERROR_ALREADY_EXISTS
                             : NO_ERROR);
            return h;
        }
        if (errno != ENOENT && errno != ENOTDIR) return Fail(ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
        // errno still comes from the stat at the top of the round, and StatError depends on that;
        // no call that could change it may be put in between.
        if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING)
            return Fail(StatError(host), INVALID_HANDLE_VALUE);
        if (FolderRefusesChanges(host)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        // The mode governs later opens, not the descriptor made with it, so the creator of a
        // read-only file can still fill it through this handle.
        mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600;
        // O_EXCL makes the creation fail if the name has turned up since the stat; the next round
        // then treats it as an existing file, with all the checks that brings.
        int fd = open(host.c_str(), accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd < 0 && errno == EEXIST) continue; // created meanwhile
        if (fd < 0) return Fail(CreateError(), INVALID_HANDLE_VALUE);
        // The earlier stat failed and left nothing usable in st; the new file's identity is needed
        // for its attribute record and for sharing checks.
        fstat(fd, &st);
        DWORD kept = dwFlagsAndAttributes & kKeptAttributes;
        SetKeptAttributes(st, kept | FILE_ATTRIBUTE_ARCHIVE);
        auto obj = std::make_shared<Object>();
        obj->fd = fd;
        obj->access = dwDesiredAccess;
        obj->share = dwShareMode;
        obj->id = IdOf(st);
        obj->host = host;
        obj->deleteOnClose = (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
        HANDLE h = Register(obj);
        SetLastError(NO_ERROR);
        return h;
    }
    return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
}

// Keeps reading until the request is filled or the file ends, and the end of the file is a success
// with a short count. Asking for 10 bytes with 4 left returns TRUE and 4; the next call returns
// TRUE and 0.
W32API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    auto f =
        TransferFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped, WantsRead);
    if (!f) return FALSE;
    SeekToOverlapped(f->fd, lpOverlapped);
    DWORD total = 0;
    char* p = static_cast<char*>(lpBuffer);
    while (total < nNumberOfBytesToRead) {
        ssize_t n = read(f->fd, p + total, nNumberOfBytesToRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ERROR_READ_FAULT);
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
            return FALSE;
        }
        if (n == 0) break;
        total += DWORD(n);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = total;
    if (lpOverlapped) lpOverlapped->InternalHigh = total;
    return TRUE;
}

W32API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    auto f = TransferFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped,
                          WantsWrite);
    if (!f) return FALSE;
    // Sits after the argument checks and before the seek, so an injected failure leaves position
    // and contents unchanged, and the count remains the 0 that TransferFile stored.
    if (machine::InjectFault(w32test::Fault::FileWrite)) return Fail(ERROR_DISK_FULL);
    SeekToOverlapped(f->fd, lpOverlapped);
    if (!WriteAll(f->fd, lpBuffer, nNumberOfBytesToWrite)) return Fail(ErrorFromErrno(errno));
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
    if (lpOverlapped) lpOverlapped->InternalHigh = nNumberOfBytesToWrite;
    return TRUE;
}

W32API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    auto f = Lookup(hFile, Object::File);
    if (!f) return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one signed 64-bit number, and the low half must be
    // taken as unsigned or its sign would overwrite the upper bits. High -1 with low -16 gives
    // -16. Without a high part the low value is signed by itself.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? LONGLONG((ULONGLONG(DWORD(*lpDistanceToMoveHigh)) << 32) | DWORD(lDistanceToMove))
            : LONGLONG(lDistanceToMove);
    LONGLONG base;
    struct stat st;
    switch (dwMoveMethod) {
    case FILE_BEGIN:
        base = 0;
        break;
    case FILE_CURRENT:
        base = lseek(f->fd, 0, SEEK_CUR);
        break;
    case FILE_END:
        base = fstat(f->fd, &st) == 0 ? LONGLONG(st.st_size) : 0;
        break;
    default:
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    }
    LONGLONG target = base + distance;
    if (target < 0) return Fail(ERROR_NEGATIVE_SEEK, INVALID_SET_FILE_POINTER);
    // Without a place for the high half the position must fit in 32 bits, and 0xFFFFFFFF is
    // excluded because it is the failure value. 0xFFFFFFFE is therefore the largest position
    // accepted.
    if (!lpDistanceToMoveHigh && target > 0xFFFFFFFELL)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (lseek(f->fd, off_t(target), SEEK_SET) < 0)
        return Fail(ERROR_INVALID_PARAMETER, INVALID_SET_FILE_POINTER);
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = LONG(ULONGLONG(target) >> 32);
    // A low half of 0xFFFFFFFF is a real result here, for example at position 0x1FFFFFFFF.
    // Clearing the last error lets the caller tell it from a failure.
    if (DWORD(target) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
    return DWORD(target);
}

// Works both ways from the current position. A 100-byte file with the pointer at 40 is cut to 40
// bytes; with the pointer at 150 it grows by 50 bytes that read as zero.
W32API BOOL SetEndOfFile(HANDLE hFile) {
    auto f = Lookup(hFile, Object::File);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) return Fail(ERROR_ACCESS_DENIED);
    off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(f->fd, at) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

// WriteFile has handed its bytes to the host by the time it returns and no buffer is kept in the
// Object, so only the handle and its access are checked.
W32API BOOL FlushFileBuffers(HANDLE hFile) {
    auto f = Lookup(hFile, Object::File);
    if (!f) return FALSE;
    if (!WantsWrite(f->access)) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

W32API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto f = Lookup(hFile, Object::File);
    struct stat st;
    if (!f) return INVALID_FILE_SIZE;
    if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno), INVALID_FILE_SIZE);
    if (lpFileSizeHigh) *lpFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
    // A file whose low size half happens to equal the failure value is told from an error by the
    // cleared last error, as in SetFilePointer.
    if (DWORD(st.st_size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return DWORD(st.st_size);
}

W32API BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    auto f = Lookup(hFile, Object::File);
    struct stat st;
    if (!f) return FALSE;
    if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno));
    if (lpCreationTime) *lpCreationTime = FileTimeOf(st.st_ctim);
    if (lpLastAccessTime) *lpLastAccessTime = FileTimeOf(st.st_atim);
    if (lpLastWriteTime) *lpLastWriteTime = FileTimeOf(st.st_mtim);
    return TRUE;
}

W32API BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
    auto f = Lookup(hFile, Object::File);
    struct stat st;
    if (!f) return FALSE;
    if (!lpFileInformation) return Fail(ERROR_INVALID_PARAMETER);
    if (fstat(f->fd, &st) != 0) return Fail(ErrorFromErrno(errno));
    BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
    info.dwFileAttributes = AttributesOf(st);
    info.ftCreationTime = FileTimeOf(st.st_ctim);
    info.ftLastAccessTime = FileTimeOf(st.st_atim);
    info.ftLastWriteTime = FileTimeOf(st.st_mtim);
    // The volume number and the file index come from the same device and inode pair that forms
    // FileId, so callers can compare them to see whether two handles are open on one file.
    info.dwVolumeSerialNumber = DWORD(st.st_dev);
    info.nFileSizeHigh = DWORD(ULONGLONG(st.st_size) >> 32);
    info.nFileSizeLow = DWORD(st.st_size);
    info.nNumberOfLinks = DWORD(st.st_nlink);
    info.nFileIndexHigh = DWORD(ULONGLONG(st.st_ino) >> 32);
    info.nFileIndexLow = DWORD(st.st_ino);
    return TRUE;
}

// Serves all kinds of handle. The entry leaves the table under the lock and the rest happens after
// it is released, as ForgetAttributes takes that lock again. The local reference also means that
// an object of another family is destroyed outside the lock.
W32API BOOL CloseHandle(HANDLE hObject) {
    std::shared_ptr<Object> obj;
    {
        FileState& s = Files();
        std::lock_guard guard(s.lock);
        auto it = s.objects.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == s.objects.end()) return Fail(ERROR_INVALID_HANDLE);
        obj = it->second;
        s.objects.erase(it);
    }
    if (obj->kind == Object::File) {
        close(obj->fd);
        struct stat st;
        // The name may have been moved or reused since the open, so it is removed only if it still
        // leads to the file that was opened. lstat looks at the name itself and not at a link's
        // target.
        if (obj->deleteOnClose && lstat(obj->host.c_str(), &st) == 0 && IdOf(st) == obj->id &&
            unlink(obj->host.c_str()) == 0)
            ForgetAttributes(st);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Names in folders.

W32API BOOL DeleteFileW(LPCWSTR lpFileName) {
    std::lock_guard nameGuard(NameLock());
    std::string host;
    if (!ResolvePath(lpFileName, host)) return FALSE;
    struct stat st;
    // lstat, because unlink removes a link and not the file it points to; the checks must concern
    // the same thing.
    if (lstat(host.c_str(), &st) != 0) return Fail(StatError(host));
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)))
        return Fail(ERROR_ACCESS_DENIED);
    // Offers all sharing, so the call conflicts just with handles that were opened without
    // FILE_SHARE_DELETE.
    if (SharingConflict(st, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(ERROR_SHARING_VIOLATION);
    if (FolderRefusesChanges(host)) return Fail(ERROR_ACCESS_DENIED);
    if (unlink(host.c_str()) != 0) return Fail(ErrorFromErrno(errno));
    // Attribute records are made from stat or fstat, which see the target of a link, so a link has
    // no record of its own to drop.
    if (!S_ISLNK(st.st_mode)) ForgetAttributes(st);
    return TRUE;
}

W32API DWORD GetFileAttributesW(LPCWSTR lpFileName) {
    std::string host;
    if (!ResolvePath(lpFileName, host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(StatError(host), INVALID_FILE_ATTRIBUTES);
    return AttributesOf(st);
}

W32API BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    std::string host;
    if (!ResolvePath(lpFileName, host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(StatError(host));
    // Read-only takes away all write bits, so 0644 becomes 0444; clearing it gives back only the
    // owner's, so 0444 becomes 0644. A folder does not lose its write bit here, which would make
    // FolderRefusesChanges block it.
    mode_t mode = st.st_mode & 07777;
    mode_t wanted =
        (dwFileAttributes & FILE_ATTRIBUTE_READONLY) && !S_ISDIR(st.st_mode) ? mode & ~0222 : mode | S_IWUSR;
    if (wanted != mode && chmod(host.c_str(), wanted) != 0) return Fail(ErrorFromErrno(errno));
    // Runs after chmod has succeeded, so a failed call changes neither the mode nor the record.
    SetKeptAttributes(st, dwFileAttributes);
    return TRUE;
}

W32API BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    std::lock_guard nameGuard(NameLock());
    std::string src, dst;
    if (!ResolvePath(lpExistingFileName, src) || !ResolvePath(lpNewFileName, dst)) return FALSE;
    struct stat sst, dstSt;
    if (stat(src.c_str(), &sst) != 0) return Fail(StatError(src));
    if (S_ISDIR(sst.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // The copy acts as a reader that shares only reading, so a source that someone has open for
    // writing is refused.
    if (SharingConflict(sst, GENERIC_READ, FILE_SHARE_READ)) return Fail(ERROR_SHARING_VIOLATION);
    if (stat(dst.c_str(), &dstSt) == 0) {
        if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dstSt.st_mode) || !(dstSt.st_mode & S_IWUSR)) return Fail(ERROR_ACCESS_DENIED);
        // Stands in for an exclusive open of the destination: a share mode of 0 conflicts with any
        // handle that reads, writes or deletes. A copy onto the same file, even under another
        // name, ends here too.
        if (IdOf(dstSt) == IdOf(sst) || SharingConflict(dstSt, GENERIC_WRITE, 0))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    std::string bytes;
    // The whole source is in memory before the destination is opened and emptied, so a source that
    // cannot be read does not cost the old destination its contents.
    if (!ReadHostFile(src, bytes)) return Fail(ErrorFromErrno(errno));
    if (stat(dst.c_str(), &dstSt) != 0 && FolderRefusesChanges(dst)) return Fail(ERROR_ACCESS_DENIED);
    int fd = open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Fail(CreateError());
    // The copy's writing is one file write a fault sweep can fail (a full
    // disk): by then the destination is already cut to nothing.
    const bool faulted = machine::InjectFault(w32test::Fault::FileWrite);
    bool ok = !faulted && WriteAll(fd, bytes.data(), bytes.size());
    // An injected failure makes no host call that would set errno, so ENOSPC takes its place and
    // comes out as ERROR_DISK_FULL, like the one in WriteFile. A real errno is saved before the
    // clean-up calls can change it.
    int e = faulted ? ENOSPC : errno;
    if (!ok) {
        // A copy that fails part-way removes what it wrote.
        struct stat written;
        // The identity has to be read while the descriptor is open; after the unlink the name no
        // longer leads to it.
        const bool known = fstat(fd, &written) == 0;
        close(fd);
        if (unlink(dst.c_str()) == 0 && known) ForgetAttributes(written);
        return Fail(ErrorFromErrno(e));
    }
    // The copy keeps the source's last-write time and attributes.
    struct timespec times[2] = {sst.st_atim, sst.st_mtim};
    // Has to follow the writing, because each write sets the modification time anew.
    futimens(fd, times);
    struct stat nst;
    fstat(fd, &nst);
    // Masking with 0555 drops the write bits, so the 0600 of a new file becomes 0400. A writable
    // source leaves the destination's mode alone.
    if (!(sst.st_mode & S_IWUSR)) fchmod(fd, nst.st_mode & 0555);
    close(fd);
    // The read-only bit in the source's attributes is masked out by SetKeptAttributes; the mode
    // set above already carries it. A source without a record passes on the archive bit.
    SetKeptAttributes(nst, AttributesOf(sst));
    return TRUE;
}

W32API BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    std::lock_guard nameGuard(NameLock());
    std::string src, dst;
    if (!ResolvePath(lpExistingFileName, src) || !ResolvePath(lpNewFileName, dst)) return FALSE;
    struct stat sst, dstSt;
    // lstat here and for the destination, since rename moves or replaces a link itself and not its
    // target.
    if (lstat(src.c_str(), &sst) != 0) return Fail(StatError(src));
    if (SharingConflict(sst, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return Fail(ERROR_SHARING_VIOLATION);
    bool replaces = false;
    if (lstat(dst.c_str(), &dstSt) == 0) {
        replaces = IdOf(dstSt) != IdOf(sst);
        if (IdOf(dstSt) == IdOf(sst)) {
            // A change of case only: rename to the caller's spelling.
            std::u16string name = lpNewFileName;
            size_t cut = name.find_last_of(u"\\/");
            name = cut == std::u16string::npos ? name : name.substr(cut + 1);
            dst = fs::path(dst).parent_path().string() + "/" + machine::ToUtf8(name);
        } else if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
            return Fail(ERROR_ALREADY_EXISTS);
        } else if (S_ISDIR(dstSt.st_mode) || !(dstSt.st_mode & S_IWUSR)) {
            return Fail(ERROR_ACCESS_DENIED);
        } else if (SharingConflict(dstSt, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
            return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    // A move takes an entry out of one folder and puts one into the other, so both must accept
    // changes.
    if (FolderRefusesChanges(src) || FolderRefusesChanges(dst)) return Fail(ERROR_ACCESS_DENIED);
    if (rename(src.c_str(), dst.c_str()) != 0) return Fail(CreateError());
    // The moved file needs no such step: a rename keeps its inode, and its attribute record goes
    // with it. Only the replaced file's record would be left behind.
    if (replaces) ForgetAttributes(dstSt);
    return TRUE;
}

W32API BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    return MoveFileExW(lpExistingFileName, lpNewFileName, 0);
}

W32API BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
    (void)lpSecurityAttributes;
    std::string host;
    if (!ResolvePath(lpPathName, host)) return FALSE;
    struct stat st;
    // Asked only for a name that does not exist, so that an existing one still reaches mkdir and
    // is reported as ERROR_ALREADY_EXISTS.
    if (stat(host.c_str(), &st) != 0 && FolderRefusesChanges(host)) return Fail(ERROR_ACCESS_DENIED);
    if (mkdir(host.c_str(), 0700) != 0)
        return Fail(errno == EEXIST                       ? ERROR_ALREADY_EXISTS
                    : errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                          : ErrorFromErrno(errno));
    return TRUE;
}

W32API BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
    std::string host;
    if (!ResolvePath(lpPathName, host)) return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return Fail(StatError(host));
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    // The root test comes first, so rmdir is not even tried on a drive. Other folders must be
    // empty, or the call fails with ERROR_DIR_NOT_EMPTY.
    if (IsDriveRoot(host) || rmdir(host.c_str()) != 0)
        return Fail(IsDriveRoot(host) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    ForgetAttributes(st);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Directory search.

W32API HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    // The call reads the whole folder and stores the matches in the search object, so
    // FindNextFileW walks a fixed list and does not see files added or removed later.
    if (!lpFileName || !lpFindFileData) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::u16string search = lpFileName;
    size_t cut = search.find_last_of(u"\\/");
    std::u16string folder, pattern;
    // "C:\a\*.txt" splits into "C:\a\" and "*.txt", "D:x*" into "D:\" and "x*", and a bare "x*" is
    // looked for in "C:\".
    if (cut != std::u16string::npos) {
        folder = search.substr(0, cut + 1);
        pattern = search.substr(cut + 1);
    } else if (search.size() >= 2 && search[1] == u':') {
        folder = search.substr(0, 2) + u"\\";
        pattern = search.substr(2);
    } else {
        folder = u"C:\\";
        pattern = search;
    }
    if (pattern.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::string dir;
    if (!ResolvePath(folder.c_str(), dir)) return INVALID_HANDLE_VALUE;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> found;
    // The top folder of a drive lists no "." or "..", as on Windows.
    if (!IsDriveRoot(dir)) {
        for (const char16_t* dot : {u".", u".."}) {
            struct stat dst;
            std::string p = dir + (dot[1] ? "/.." : "/.");
            if (MatchPattern(pattern, dot) && stat(p.c_str(), &dst) == 0)
                found.emplace_back(dot, FindDataOf(dot, dst));
        }
    }
    // Collected apart from the dot entries, so that sorting cannot move those from the front of
    // the list.
    std::vector<std::pair<std::u16string, WIN32_FIND_DATAW>> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..") continue;
            std::u16string name = machine::FromUtf8(n);
            if (!MatchPattern(pattern, name)) continue;
            struct stat est;
            // An entry that vanished since it was read, or a link whose target is missing, is left
            // out of the results.
            if (stat((dir + "/" + n).c_str(), &est) != 0) continue;
            names.emplace_back(name, FindDataOf(name, est));
        }
        closedir(d);
    }
    // readdir gives no particular order; sorting by the folded name makes the results repeatable
    // and independent of case.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return w32::machine::FoldText(a.first) < w32::machine::FoldText(b.first);
    });
    for (auto& n : names)
        found.push_back(std::move(n));
    if (found.empty()) return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto obj = std::make_shared<Object>();
    obj->kind = Object::Search;
    for (auto& f : found)
        obj->entries.push_back(f.second);
    *lpFindFileData = obj->entries[0];
    obj->next = 1;
    return Register(obj);
}

W32API BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    auto s = Lookup(hFindFile, Object::Search);
    if (!s) return FALSE;
    if (!lpFindFileData) return Fail(ERROR_INVALID_PARAMETER);
    // The index stays put at the end, so further calls fail the same way and the caller's
    // structure is not written.
    if (s->next >= s->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    *lpFindFileData = s->entries[s->next++];
    return TRUE;
}

// The kind is checked first because CloseHandle would take any handle, and a file handle passed
// here by mistake must stay open.
W32API BOOL FindClose(HANDLE hFindFile) {
    if (!Lookup(hFindFile, Object::Search)) return FALSE;
    return CloseHandle(hFindFile);
}

// ---------------------------------------------------------------------------
// Folders of the machine and temporary files.

W32API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
    return CopyOut(kTempDirectory, lpBuffer, nBufferLength);
}

W32API UINT GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(machine::SystemDirectory(), lpBuffer, uSize);
}

W32API UINT GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyOut(kWindowsDirectory, lpBuffer, uSize);
}

W32API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                             LPWSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) return Fail(ERROR_INVALID_PARAMETER, 0);
    std::u16string base = lpPathName;
    // Leaves room in a MAX_PATH buffer for all that may follow: 246 characters, a separator, 3 of
    // prefix, up to 4 hexadecimal digits and ".tmp" make 258, plus the terminator.
    if (base.size() > MAX_PATH - 14) return Fail(ERROR_BUFFER_OVERFLOW, 0);
    if (base.empty() || (base.back() != u'\\' && base.back() != u'/')) base += u'\\';
    if (lpPrefixString) {
        std::u16string prefix = lpPrefixString;
        base += prefix.substr(0, 3);
    }
    auto nameFor = [&](UINT n) { return base + Hex(n) + u".tmp"; };

    // Only the low 16 bits count: 0x12345 is used as 0x2345, and 0x10000 becomes 0 and takes the
    // path that creates a file.
    UINT unique = uUnique & 0xFFFF;
    if (unique) {
        // No file is made, but the folder must be one.
        std::string folder;
        struct stat st;
        if (!ResolvePath(lpPathName, folder) || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY, 0);
        std::u16string name = nameFor(unique);
        std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return unique;
    }
    FileState& s = Files();
    // One caller alone tries each number from 1 to 0xFFFF once before the call gives up.
    for (UINT tries = 0; tries < 0xFFFF; ++tries) {
        UINT n;
        {
            std::lock_guard guard(s.lock);
            n = s.tempCounter;
            // Runs from 1 to 0xFFFF and back to 1 (0xFFFF % 0xFFFF + 1), leaving out 0, which is
            // the failure result. The lock covers just this step, as ForgetAttributes below needs
            // it too.
            s.tempCounter = s.tempCounter % 0xFFFF + 1;
        }
        std::u16string name = nameFor(n);
        std::string host;
        if (!ResolvePath(name.c_str(), host)) return 0;
        if (FolderRefusesChanges(host)) return Fail(ERROR_ACCESS_DENIED, 0);
        // Exclusive creation, never through a link, private to the owner.
        int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st;
            // The host may reuse the inode of a file that was removed by other means; without this
            // the new file could take over its hidden or system bit.
            if (fstat(fd, &st) == 0) ForgetAttributes(st);
            close(fd);
            std::memcpy(lpTempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
            SetLastError(NO_ERROR);
            return n;
        }
        // The number is taken, perhaps by a file from an earlier run, so the next one is tried.
        // Other errors would recur with each number and end the search.
        if (errno == EEXIST) continue;
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(errno), 0);
    }
    return Fail(ERROR_FILE_EXISTS, 0);
}
