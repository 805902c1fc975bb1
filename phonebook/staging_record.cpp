// The record of a save's staging file. Before a save makes its staging file
// in the book's folder it chooses the file's name and writes it into a record
// of its own in the temporary folder ("pbr*.tmp"), which it holds open, others
// reading it only, until the staging file has taken the book's place or is
// deleted. A save that dies leaves the record unheld: the next window to open
// deletes the staging file the record names, then the record.
//
// The record holds a mark and the staging file's full path, UTF-16, written
// by one write; a record that holds anything else names nothing of ours.
#include "phonebook/phonebook.h"

#include <w32/kernel.h>

#include <atomic>

namespace phonebook {
namespace {

constexpr WCHAR kRecordPrefix[] = u"pbr";
constexpr WCHAR kStagingPrefix[] = u"pbk";
constexpr WCHAR kMark[] = u"TVPBK staging\n";
// Longer than any record this library writes.
constexpr DWORD kMaxRecordBytes = 4096;
// Names tried before a folder is taken to have none free.
constexpr int kNameTries = 1000;

std::u16string TemporaryFolder() {
    WCHAR folder[MAX_PATH] = {};
    const DWORD chars = GetTempPathW(MAX_PATH, folder);
    return chars != 0 && chars < MAX_PATH ? std::u16string(folder) : std::u16string();
}

// The next number for a name, 1 to 0xFFFF: the process starts from a number
// of its own, and each call takes the next.
UINT NextNumber() {
    static std::atomic<UINT> next{(GetCurrentProcessId() * 7919u + GetTickCount()) & 0xFFFFu};
    for (;;) {
        const UINT number = next.fetch_add(1) & 0xFFFFu;
        if (number != 0) return number;
    }
}

// "<folder><prefix>XXXX.tmp" for the number; empty when it does not fit.
std::u16string NumberedName(const std::u16string& folder, LPCWSTR prefix, UINT number) {
    WCHAR path[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), prefix, number, path) == 0) return {};
    return path;
}

bool Exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the name of a path is a staging file's: "pbk", hexadecimal digits,
// ".tmp".
bool IsStagingName(const std::u16string& path) {
    const size_t cut = path.find_last_of(u"\\/");
    const std::u16string name = path.substr(cut == std::u16string::npos ? 0 : cut + 1);
    if (name.size() < 8 || lstrcmpiW(name.substr(name.size() - 4).c_str(), u".tmp") != 0 ||
        lstrcmpiW(name.substr(0, 3).c_str(), kStagingPrefix) != 0)
        return false;
    for (size_t i = 3; i + 4 < name.size(); ++i) {
        const char16_t c = name[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
    }
    return true;
}

} // namespace

StagingFile::~StagingFile() {
    Close();
}

HANDLE StagingFile::Create(const std::u16string& folder) {
    folderRefused_ = false;
    const std::u16string temporary = TemporaryFolder();
    if (temporary.empty()) return INVALID_HANDLE_VALUE;
    // The record: a name of its own, made and held in one step.
    for (int tries = 0; record_ == INVALID_HANDLE_VALUE && tries < kNameTries; ++tries) {
        recordPath_ = NumberedName(temporary, kRecordPrefix, NextNumber());
        if (recordPath_.empty()) return INVALID_HANDLE_VALUE;
        record_ = CreateFileW(recordPath_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (record_ == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (record_ == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    // The staging file: its name is recorded before the file is made.
    for (int tries = 0; tries < kNameTries; ++tries) {
        const std::u16string path = NumberedName(folder, kStagingPrefix, NextNumber());
        if (path.empty()) {
            folderRefused_ = true;
            break;
        }
        if (Exists(path)) continue;
        const std::u16string note = std::u16string(kMark) + path;
        const DWORD bytes = DWORD(note.size() * sizeof(WCHAR));
        DWORD written = 0;
        if (SetFilePointer(record_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
            !WriteFile(record_, note.data(), bytes, &written, nullptr) || written != bytes ||
            !SetEndOfFile(record_) || !FlushFileBuffers(record_))
            break;
        path_ = path;
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        path_.clear();
        if (GetLastError() != ERROR_FILE_EXISTS) {
            folderRefused_ = true;
            break;
        }
    }
    Close();
    return INVALID_HANDLE_VALUE;
}

void StagingFile::Close() {
    if (record_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(record_);
    record_ = INVALID_HANDLE_VALUE;
    // A staging file that is still there keeps its record for the next
    // window to remove.
    if (path_.empty() || !Exists(path_)) DeleteFileW(recordPath_.c_str());
    path_.clear();
}

void RemoveDeadStagingFiles() {
    const std::u16string temporary = TemporaryFolder();
    if (temporary.empty()) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((temporary + kRecordPrefix + u"*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::u16string record = temporary + found.cFileName;
        // A record its save still holds cannot be opened alone.
        HANDLE file = CreateFileW(record.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        const DWORD size = GetFileSize(file, nullptr);
        std::u16string text;
        bool read = size != INVALID_FILE_SIZE && size <= kMaxRecordBytes && size % sizeof(WCHAR) == 0;
        if (read && size > 0) {
            text.resize(size / sizeof(WCHAR));
            DWORD got = 0;
            read = ReadFile(file, text.data(), size, &got, nullptr) && got == size;
        }
        CloseHandle(file);
        if (!read) continue;
        // An empty record was never written; one that names no staging file
        // of ours is not ours, and stays.
        const std::u16string mark = kMark;
        if (!text.empty()) {
            if (text.compare(0, mark.size(), mark) != 0) continue;
            const std::u16string staging = text.substr(mark.size());
            if (!IsStagingName(staging)) continue;
            if (!DeleteFileW(staging.c_str()) && Exists(staging)) continue;
        }
        DeleteFileW(record.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace phonebook
