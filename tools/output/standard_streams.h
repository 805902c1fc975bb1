// The standard streams of a tool: held when the tool was started without
// them, and written so that a failure keeps its reason to the end.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace tooloutput {

// Takes each of the descriptors 0, 1 and 2 that the program was started
// without (closed) with a descriptor on which every read and write fails as
// on a closed one (EBADF), so that no file the program opens later takes the
// number of a standard stream and receives what is written there. Call it
// first in main, before anything is opened.
void HoldStandardStreams();

// Whether descriptor fd (0, 1 or 2) was closed when the program started.
bool WasClosed(int fd);

// Writes text to standard output, after what stdout's buffer holds, all of
// it: 0, or the system's reason.
int WriteStandardOutput(std::string_view text);

// Flushes and closes stdout: 0, or the system's reason why what was written
// to it did not all reach it (a full disk, a closed pipe, a closed
// descriptor).
int CloseStandardOutput();

// Whether something written to stderr was lost (its descriptor closed, a full
// disk): a tool that could not say what it had to say did not succeed.
bool StandardErrorFailed();

// A stream buffer over a descriptor that keeps the reason of its first write
// that fails (the later writes are dropped), so that a tool says the reason
// however much it wrote before the failure and whatever ran since. It holds
// size bytes at a time, written when full and by sync (a flush).
class DescriptorBuffer : public std::streambuf {
  public:
    DescriptorBuffer(int fd, std::size_t size);
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
    ~DescriptorBuffer() override;

    // The reason of the first write that failed; 0 when none did.
    int Error() const { return error_; }

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize size) override;
    int sync() override;

  private:
    bool Put(const char* bytes, std::size_t size); // written whole; false keeps the reason
    int fd_;
    char* buffer_;
    std::size_t size_;
    int error_ = 0;
};

} // namespace tooloutput
