// Shared pieces of the kernel family's sources (not part of the public
// interface).
#pragma once

#include <w32/kernel.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace w32::kernel {

// An object of another kind than a file or a search (a mutex) that lives in
// the machine's table of handles: each handle holds a reference, CloseHandle
// drops it.
struct HandleObject {
    virtual ~HandleObject() = default;
};
// A new handle of the object.
HANDLE RegisterHandleObject(std::shared_ptr<HandleObject> object);
// The object of a handle; null with ERROR_INVALID_HANDLE for a handle that
// is none or is a file's or a search's.
std::shared_ptr<HandleObject> LookupHandleObject(HANDLE h);

// Live objects, for the test-facing counters.
int LiveBlocks();
int LiveHandles();

// Fails a call that answers BOOL: sets the last error, returns FALSE.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Fails a call that answers something else (a null pointer, -1,
// INVALID_HANDLE_VALUE, ...): sets the last error, returns the failure answer.
template <typename T> inline T Fail(DWORD error, T answer) {
    SetLastError(error);
    return answer;
}

// The Windows error for a host errno value.
DWORD ErrorFromErrno(int err);

// Resolves a Windows path to its host path; on failure sets the last error
// (ERROR_INVALID_NAME, ERROR_PATH_NOT_FOUND) and returns false.
bool ResolvePath(LPCWSTR winPath, std::string& host);

// ERROR_FILE_NOT_FOUND when the folder of host exists, else
// ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& host);

// The Windows attributes of an existing entry.
DWORD AttributesOf(const struct stat& st);

// True when an open handle of the machine on the file st keeps a new opener
// with this access and share mode out (ERROR_SHARING_VIOLATION). An access of
// 0 never conflicts.
bool SharingConflict(const struct stat& st, DWORD access, DWORD share);

// Reads a whole host file; false when it cannot be read (errno set).
bool ReadHostFile(const std::string& host, std::string& bytes);

// Replaces a host file's contents (created with mode 0600 when new, never
// through a link); sets the last error and returns false on failure.
bool WriteHostFile(const std::string& host, const std::string& bytes);

// Replaces a host file's contents with those of the host file source, as
// WriteHostFile does, copying in pieces; sets the last error and returns
// false on failure.
bool CopyHostFile(const std::string& source, const std::string& host);

// Writes all size bytes to a host file descriptor; false (errno set) when
// the file takes fewer.
bool WriteAll(int fd, const void* data, size_t size);

// The folder of the temporary files ("C:\WINDOWS\Temp\").
const std::u16string& TempDirectory();

// Appends UTF-8 text to the machine's debug output.
void AppendDebugOutput(const std::string& utf8);

} // namespace w32::kernel
