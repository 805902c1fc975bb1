#include "render/output/job_files.h"

#include <cstring>

#include "render/customnt/tvddigfx/pdev.h"
#include "settings/driver_services.h"

namespace {

// A copy of path in an aligned buffer: the paths of the job state lie in a
// packed record and need not be aligned. A path that does not fit is cut.
struct LocalPath {
    WCHAR text[MAX_PATH];
    explicit LocalPath(LPCWSTR path) {
        DWORD i = 0;
        for (; i < MAX_PATH - 1; ++i) {
            WCHAR unit;
            memcpy(&unit, reinterpret_cast<const BYTE*>(path) + i * sizeof unit, sizeof unit);
            if (unit == 0) break;
            text[i] = unit;
        }
        text[i] = 0;
    }
};

// Opens path for writing as disposition says, moves to its end and writes
// the bytes; 1 when all of them were written.
int WriteAtEnd(LPCWSTR path, DWORD disposition, const void* bytes, DWORD count) {
    if (!path || (!bytes && count != 0)) return 0;
    const LocalPath local(path);
    HANDLE file = CreateFileW(local.text, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int done = 0;
    if (SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER) {
        DWORD written = 0;
        done = (count == 0 || WriteFile(file, bytes, count, &written, nullptr)) && written == count ? 1 : 0;
    }
    CloseHandle(file);
    return done;
}

} // namespace

int CreateAndWriteFile(LPCWSTR path, const void* bytes, DWORD count) {
    return WriteAtEnd(path, CREATE_ALWAYS, bytes, count);
}

int OpenAndAppendFile(LPCWSTR path, const void* bytes, DWORD count) {
    return WriteAtEnd(path, OPEN_ALWAYS, bytes, count);
}

int AppendToFile(LPCWSTR path, const void* bytes, DWORD count, DWORD* byteCount) {
    if (!byteCount) return 0;
    const int done =
        *byteCount == 0 ? CreateAndWriteFile(path, bytes, count) : OpenAndAppendFile(path, bytes, count);
    if (done) *byteCount += count;
    return done;
}

int LoadFileBuffer(LPCWSTR path, BYTE** buffer, DWORD* size) {
    if (!buffer || !size) return 0;
    *buffer = nullptr;
    *size = 0;
    if (!path) return 0;
    const LocalPath local(path);
    // Others may read the file meanwhile: the job that made it holds it open.
    HANDLE file = CreateFileW(local.text, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int done = 0;
    const DWORD length = GetFileSize(file, nullptr);
    if (length != 0 && length != INVALID_FILE_SIZE) {
        BYTE* block = static_cast<BYTE*>(AllocLockedBlock(length));
        DWORD read = 0;
        if (block && ReadFile(file, block, length, &read, nullptr) && read == length) {
            *buffer = block;
            *size = length;
            done = 1;
        } else {
            FreeLockedBlock(block);
        }
    }
    CloseHandle(file);
    return done;
}

int SendFile(PDEV* pdev, LPCWSTR path) {
    if (!pdev || !pdev->writeCallback) return 0;
    BYTE* buffer = nullptr;
    DWORD size = 0;
    if (!LoadFileBuffer(path, &buffer, &size)) return 0;
    int sent = 1;
    for (DWORD at = 0; at < size && sent;) {
        const DWORD piece = size - at < FILE_SEND_PIECE ? size - at : FILE_SEND_PIECE;
        sent = pdev->writeCallback(pdev, buffer + at, static_cast<WORD>(piece)) ? 1 : 0;
        at += piece;
    }
    FreeLockedBlock(buffer);
    return sent;
}
