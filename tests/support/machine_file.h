// Files of the simulated machine read and written whole, for the tests that
// give the code under test a file to read or look at the file it wrote.
#pragma once

#include <gtest/gtest.h>
#include <w32/windows.h>

#include <string>

namespace machine {

// Whether a file or folder of that path is there.
inline bool FileExists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadMachineFile(const std::u16string& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// Replaces the file with `bytes`; false when it cannot be created or written
// whole.
inline bool WriteMachineFile(const std::u16string& path, const std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// WriteMachineFile for a test that cannot go on without the file: a failed
// create or write fails the test.
inline void PutMachineFile(const std::u16string& path, const std::string& bytes) {
    ASSERT_TRUE(WriteMachineFile(path, bytes)) << "cannot write the machine file";
}

} // namespace machine
