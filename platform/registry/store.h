// Services of the registry for the other families of the stand-in (the
// spooler keeps its drivers, printers and printer data in the registry, as
// the Windows spooler does).
#pragma once

#include <w32/registry.h>

#include <string>

namespace w32::registry {

// While one of these lives, the registry functions act for the system (as a
// service of the operating system would): keys the user may not change open
// for writing all the same. It acts for its own thread only.
class SystemScope {
  public:
    SystemScope();
    ~SystemScope();
    SystemScope(const SystemScope&) = delete;
    SystemScope& operator=(const SystemScope&) = delete;
};

// Marks root\path (and everything below it) as a key the user may read but
// not change: opening or creating it (or a key below it) with any right to
// change it fails with ERROR_ACCESS_DENIED, and so does deleting it. The mark
// lives with the key's path, whether the key exists or not; StartMachine
// clears every mark.
void SetUserReadOnly(HKEY root, const std::u16string& path, bool readOnly);

// Deletes root\path with everything below it, at once (one registry write
// for fault injection): ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when it is not
// there, or the registry's error code when the change cannot be made.
LSTATUS DeleteTree(HKEY root, const std::u16string& path);

} // namespace w32::registry
