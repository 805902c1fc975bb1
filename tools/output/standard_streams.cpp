#include "tools/output/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "tools/output/output_file.h"

namespace tooloutput {

namespace {

bool g_closed[3] = {false, false, false};

} // namespace

void HoldStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        g_closed[fd] = true;
        // A path descriptor of the root folder: it reads and writes nothing
        // (EBADF, as the closed descriptor did), and a name that leads to it
        // (/dev/stdout) names a folder, which no tool writes to or reads as
        // a job. The lower ones are held already, so it takes fd itself.
        const int held = ::open("/", O_PATH | O_CLOEXEC);
        if (held >= 0 && held != fd) {
            ::dup3(held, fd, O_CLOEXEC);
            ::close(held);
        }
    }
}

bool WasClosed(int fd) {
    return fd >= 0 && fd <= 2 && g_closed[fd];
}

int WriteStandardOutput(std::string_view text) {
    if (std::fflush(stdout) != 0) return errno ? errno : EIO;
    return WriteAll(STDOUT_FILENO, text.data(), text.size());
}

int CloseStandardOutput() {
    errno = 0;
    const bool failed = std::ferror(stdout) != 0;
    if (std::fflush(stdout) != 0 || failed) return errno ? errno : EIO;
    return std::fclose(stdout) != 0 ? (errno ? errno : EIO) : 0;
}

bool StandardErrorFailed() {
    return std::fflush(stderr) != 0 || std::ferror(stderr) != 0;
}

DescriptorBuffer::DescriptorBuffer(int fd, std::size_t size)
    : fd_(fd), buffer_(new char[size > 0 ? size : 1]), size_(size > 0 ? size : 1) {
    setp(buffer_, buffer_ + size_);
}

DescriptorBuffer::~DescriptorBuffer() {
    sync();
    delete[] buffer_;
}

bool DescriptorBuffer::Put(const char* bytes, std::size_t size) {
    if (error_ == 0 && size > 0) error_ = WriteAll(fd_, bytes, size);
    return error_ == 0;
}

int DescriptorBuffer::sync() {
    const std::size_t held = static_cast<std::size_t>(pptr() - pbase());
    setp(buffer_, buffer_ + size_);
    return Put(buffer_, held) ? 0 : -1;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize DescriptorBuffer::xsputn(const char* bytes, std::streamsize size) {
    const std::size_t n = static_cast<std::size_t>(size);
    if (n <= static_cast<std::size_t>(epptr() - pptr())) {
        std::copy(bytes, bytes + n, pptr());
        pbump(static_cast<int>(n));
        return size;
    }
    if (sync() != 0 || !Put(bytes, n)) return 0;
    return size;
}

} // namespace tooloutput
