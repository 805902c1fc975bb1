// A file that a tool writes its result to, whole or not at all. A regular
// file (or a name that names no file yet) is written to a temporary file
// beside it, in the same folder, and moved into its place only when every
// byte reached the disk: a write that fails (a full disk) leaves an older
// file as it was, and the temporary is removed. Anything else (a FIFO, a
// device, a terminal, a socket) is written as it is, as a stream. A name
// that is a symbolic link writes the file the link names, as opening the
// name would: the link stays, and a link whose target does not exist yet
// has its target made (refused with the system's reason where it cannot be,
// e.g. its folder is missing). The temporary's name is kept within the
// longest name its folder takes, whatever the length of the name. A signal
// that ends the program (Ctrl-C, SIGTERM, SIGHUP) removes the temporary
// before it does: the older file stays as it was.
#pragma once

#include <cstddef>
#include <string>

namespace tooloutput {

// Writes all of size bytes to fd, a piece at a time as the system takes
// them: 0, or the system's reason.
int WriteAll(int fd, const void* bytes, std::size_t size);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    // Opens path for writing: 0, or the system's reason (errno).
    int Open(const std::string& path);
    // The descriptor to write to; -1 when not open.
    int Descriptor() const { return fd_; }
    // Written as it is, not through a temporary file.
    bool IsStream() const { return temporary_.empty(); }
    // Writes all of size bytes: 0, or the system's reason.
    int Write(const void* bytes, std::size_t size) { return WriteAll(fd_, bytes, size); }
    // Closes the file; a regular file's temporary is put on the disk and
    // moved into the place of path. 0, or the system's reason, when the
    // older file stays as it was and the temporary is removed.
    int Commit();
    // Closes the file and removes the temporary: an older file stays as it
    // was (a stream keeps what reached it).
    void Abandon();

    // Whether a file can be written in place of path before anything is
    // made for it: a temporary can be made beside it (it is removed again).
    // 0, or the system's reason. A name that is no regular file is not
    // opened (opening a FIFO waits for its reader).
    static int Check(const std::string& path);

    // The file that a write to path makes or replaces: path, or the file
    // its links lead to (a dangling link's target); "" when the links go
    // round in a loop.
    static std::string Destination(const std::string& path);

  private:
    std::string target_;    // the file the temporary replaces
    std::string temporary_; // "" for a stream
    int fd_ = -1;
    int slot_ = -1; // where the handler of the ending signals finds temporary_
};

} // namespace tooloutput
