#include "tools/output/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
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

// Makes a new file beside target, named after it and hidden
// (".NAME.<pid>.<n>.tmp"), with the permissions a new file gets (0666
// under the umask); its descriptor, or -1 with errno set. NAME is cut short
// (at a character's start of its UTF-8) where the whole would pass the
// longest name the folder takes, so that any name that can be written has a
// temporary.
int MakeTemporary(const std::string& target, std::string& temporary) {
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
    fd_ = MakeTemporary(target_, temporary_);
    if (fd_ < 0) return errno;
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
    return 0;
}

void OutputFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

std::string OutputFile::Destination(const std::string& path) {
    return Target(path);
}

int OutputFile::Check(const std::string& path) {
    struct stat info {};
    bool exists = false;
    if (IsStreamName(path, info, exists)) return 0;
    std::string temporary;
    const int fd = MakeTemporary(Target(path), temporary);
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return 0;
}

} // namespace tooloutput
