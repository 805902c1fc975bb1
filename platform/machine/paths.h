// Windows paths on the simulated machine. "X:\a\b" lives in the machine's
// folder as <root>/drive_x/a/b; names compare case-insensitively (an existing
// entry is found whatever case the caller uses; a new one keeps the caller's
// case). Relative paths are taken from the root of drive C.
#pragma once

#include <w32/types.h>

#include <string>

namespace w32::machine {

// The host path for a Windows path, or "" when the path cannot name a file on
// the machine (empty, bad drive, ".." above the drive root, an invalid
// character). The file itself need not exist.
std::string HostPath(LPCWSTR winPath);
std::string HostPath(const std::u16string& winPath);

// The Windows path of a host path inside the machine's folder ("" outside it).
std::u16string WindowsPath(const std::string& hostPath);

// "C:\WINDOWS\system32" and the driver directory beneath it, with the
// trailing backslash: "C:\WINDOWS\system32\spool\drivers\w32x86\3\".
const std::u16string& SystemDirectory();
const std::u16string& DriverDirectory();

// UTF-16 <-> UTF-8 for host file names (unpaired surrogates become U+FFFD).
std::string ToUtf8(const std::u16string& s);
std::u16string FromUtf8(const std::string& s);

// Simple case folding for comparisons of names (ASCII and the Latin, Greek,
// Cyrillic and full-width letters Windows folds).
char16_t FoldChar(char16_t c);
std::u16string FoldText(const std::u16string& s); // every character through FoldChar
bool EqualNoCase(const std::u16string& a, const std::u16string& b);

} // namespace w32::machine
