// Test-facing control of the kernel family: the machine's clock, names and
// version, the captured debug output and counts of live objects. StartMachine
// resets all of it (host clock, user "user", computer "QRHOST", Windows XP).
#pragma once

#include <w32/types.h>

#include <string>

namespace w32test {

// Freezes the machine's local time at localTime (GetLocalTime answers it;
// GetSystemTime answers it shifted by the time-zone bias). ResetClock returns
// to the host's clock.
void SetClock(const SYSTEMTIME& localTime);
void ResetClock();

// The machine's time-zone bias in minutes, UTC = local time + bias (Japan:
// -540). By default the host's current offset.
void SetTimeZoneBias(LONG biasMinutes);

// The names GetUserNameW and GetComputerNameW answer.
void SetUserName(const std::u16string& name);
void SetComputerName(const std::u16string& name);

// The version GetVersionExW/A and GetVersion answer (platform
// VER_PLATFORM_WIN32_NT = 2, VER_PLATFORM_WIN32_WINDOWS = 1).
void SetWindowsVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId = 2,
                       const std::u16string& servicePack = u"");

// Everything written with OutputDebugStringW/A and DbgPrint since the machine
// started or the last ClearDebugOutput, as UTF-8.
std::string DebugOutput();
void ClearDebugOutput();

// Files: a folder of the machine whose owner-write permission is taken away
// on the host (chmod u-w on HostPath(folder)) takes no new files or folders
// and lets none be deleted or renamed (ERROR_ACCESS_DENIED), also when the
// tests run as root; files already in it stay writable. A read-only file is
// one without owner-write permission (what SetFileAttributesW sets).

// Live objects of the kernel family: open file and search handles, and
// allocated global and local memory blocks. A test that frees everything it
// took can check these for leaks.
int OpenKernelHandles();
int LiveMemoryBlocks();

} // namespace w32test
