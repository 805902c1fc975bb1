#include "tools/output/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tooloutput {

namespace {

// The file a name leads to: a link is followed to its target, so that the
// link stays and the file it names is replaced.
std::string Target(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Makes a new file beside target, named after it and hidden
// (".NAME.<pid>.<n>.tmp"), with the permissions a new file gets (0666
// under the umask); its descriptor, or -1 with errno set.
int MakeTemporary(const std::string& target, std::string& temporary) {
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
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
