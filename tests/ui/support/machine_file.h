// A file of the simulated machine written whole, for the tests that give a
// page or a job a file to read.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <string>

namespace uitest {

// Replaces the file with `bytes` (a failed create or write fails the test).
inline void WriteMachineFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const BOOL ok = bytes.empty() || ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(ok);
}

} // namespace uitest
