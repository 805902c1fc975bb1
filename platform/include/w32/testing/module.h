// Test-facing side of modules and resources: the host program's image name,
// system libraries that are missing, and the resource library's presence.
#pragma once

#include <string>

namespace w32test {

// The full Windows path of the host program's image, as GetModuleFileNameW(NULL)
// reports it (default "C:\WINDOWS\system32\qrhost.exe"; StartMachine restores it).
void SetProcessImageName(const std::u16string& windowsPath);

// A system library ("HHCTRL.OCX", "SHFOLDER.DLL", ...) that LoadLibraryW no
// longer finds, until the next StartMachine.
void MarkSystemLibraryAbsent(const std::u16string& name);

// Libraries stay mapped once loaded: FreeLibrary still detaches and forgets a
// library whose last use ended, but the host keeps its code and data where
// they are, and the next load finds them again (with the state the library
// left in them). For instrumentation that records addresses inside the
// libraries, such as a fuzzer's coverage counters. Off by default;
// StartMachine leaves the setting as it is.
void KeepLibrariesMapped(bool keep);

// Deletes V586QBT3.DLL from the machine's driver directory (the build keeps
// its copy; the next StartMachine links it again).
void RemoveResourceLibrary();

} // namespace w32test
