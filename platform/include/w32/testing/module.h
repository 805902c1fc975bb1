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

// Deletes V586QBT3.DLL from the machine's driver directory (the build keeps
// its copy; the next StartMachine links it again).
void RemoveResourceLibrary();

} // namespace w32test
