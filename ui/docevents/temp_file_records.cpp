// The temporary files a job keeps while it prints (the fax's batch and
// common files, the blank-page spill file, the booklet's page store, the
// staging file of a form being made), recorded under the printer key so that
// a later document can delete what an aborted or dead job left.
//
// Several documents may print on one printer at once (threads of one
// program, or programs). A job holds each of its files open for reading,
// sharing reading and writing but not deleting, from the moment it records
// the file to its end: the rendering library still reads and writes the file,
// while DeleteFileIfPresent (which opens for writing without read sharing)
// and DeleteFileW fail on it. The start of a document therefore deletes only
// the recorded files nobody holds (their job ended or died: a dead process's
// handles are closed) and keeps the records of the others. The rendering
// library holds its own files (the page store, the staging form) open
// without any sharing from their creation to the end of the document: the
// job of the DC cannot hold them itself and does not need to, the rendering
// library's handle keeps them from being deleted while it runs.
//
// The records keep their stored form: "Tempfile Count" value "0" = n,
// "Tempfile Name" values "0" to "n - 1" = full paths; every job adds its
// files to the list, which grows with them (a fax of 100 destinations alone
// holds 101 files). Records that an earlier version left with a count
// beyond the names it wrote read as empty names past the last one.
#include <mutex>
#include <string>
#include <vector>

#include "settings/driver_services.h"
#include "settings/printer_state.h"
#include "settings/res_library.h"
#include "settings/ui_phone_list.h"
#include "ui/docevents/doc_events.h"

#include <w32/user.h>

namespace {

// A count beyond any list a job can make is read no further than this: a
// damaged count costs one long read, and the clean-up writes the list anew.
constexpr DWORD kMaxRecordedFiles = 65536;

// How often a removal of a job's records reads and rewrites them before the
// job gives up and says so: a read or a write that failed for a moment
// (memory, a busy registry) is tried again.
constexpr int kRemovalTries = 3;

// The job's records could not be removed (the printer's name is the
// caption): their files are gone, and a later document removes the records.
constexpr UINT kRecordsKeptText = 32032;

// A file of the job of a DC: held open by this library, or (handle
// INVALID_HANDLE_VALUE) held by the rendering library. The job keeps the
// printer under which it recorded the file ("" while the records do not
// name it), so that its end removes the record without asking for the
// printer again. A record of a file the job could not make (`recordOnly`)
// stays here until the record goes: the job's end removes it and deletes no
// file of that name.
struct HeldFile {
    HDC dc;
    HANDLE handle;
    std::u16string path;
    std::u16string printer = {};
    bool recordOnly = false;
};

// Guards the held files and every change of the records, so that one
// document's clean-up never loses a record another job is adding, of this
// process or of another application of the person (the records lie under
// the person's printer key): the person's lock first, then this process's.
std::mutex& HeldFilesLock() {
    static std::mutex lock;
    return lock;
}

class RecordLock {
  public:
    RecordLock() : held_(HeldFilesLock()) {}

  private:
    UserStateLock user_;
    std::lock_guard<std::mutex> held_;
};

std::vector<HeldFile>& HeldFiles() {
    static std::vector<HeldFile> held;
    return held;
}

// The recorded paths into `paths`; false when a read failed for another
// reason than a missing record: the records are then not known, and are
// neither rewritten nor acted on.
bool ReadRecords(LPCWSTR printerName, std::vector<std::u16string>* paths) {
    paths->clear();
    bool failed = false;
    DWORD count = ReadCoverTempCount(printerName, 0, &failed);
    if (count > kMaxRecordedFiles) count = kMaxRecordedFiles;
    for (DWORD i = 0; i < count && !failed; ++i) {
        WCHAR path[COVER_TEMP_NAME_CHARS] = {};
        ReadCoverTempName(printerName, static_cast<int>(i), path, &failed);
        paths->emplace_back(path);
    }
    return !failed;
}

// Rewrites the records as `paths`, `before` being the list they held: the
// names first, then the count, then the names beyond it go; an empty list
// removes both keys. A name that cannot be written (a full disk) ends the
// rewrite with the count as it was: `paths` keeps its order of `before`, so
// each name of either still stands within the count. True when the records
// hold `paths`.
bool WriteRecords(LPCWSTR printerName, const std::vector<std::u16string>& paths,
                  const std::vector<std::u16string>& before) {
    if (paths.empty()) {
        // Both keys go. A removal that failed is tried once more when there
        // were records to remove; what still stands after that is removed
        // by the start of a later document.
        bool namesGone = false, countGone = false;
        for (int round = 0; round < (before.empty() ? 1 : 2) && !(namesGone && countGone); ++round) {
            if (!namesGone) namesGone = DeleteCoverTempName(printerName, 0, 0) != 0;
            if (!countGone) countGone = WriteCoverTempCount(printerName, 0) != 0;
        }
        return countGone;
    }
    if (paths == before) return true;
    for (size_t i = 0; i < paths.size(); ++i)
        if ((i >= before.size() || paths[i] != before[i]) &&
            !WriteCoverTempName(printerName, static_cast<int>(i), paths[i].c_str()))
            return false;
    if (paths.size() != before.size() && !WriteCoverTempCount(printerName, static_cast<DWORD>(paths.size())))
        return false;
    for (size_t i = paths.size(); i < before.size(); ++i)
        DeleteCoverTempName(printerName, static_cast<int>(i), 1);
    return true;
}

bool IsListed(const std::vector<std::u16string>& paths, const std::u16string& path) {
    for (const std::u16string& p : paths)
        if (lstrcmpiW(p.c_str(), path.c_str()) == 0) return true;
    return false;
}

// Whether a job of this process holds the path (or has it recorded to be
// made): the clean-up keeps its record, also before the file exists.
bool IsHeldHere(const std::u16string& path) {
    for (const HeldFile& file : HeldFiles())
        if (lstrcmpiW(file.path.c_str(), path.c_str()) == 0) return true;
    return false;
}

// Adds the path to the records unless they list it; the lock is held.
bool AddRecord(LPCWSTR printerName, const std::u16string& path) {
    std::vector<std::u16string> before;
    if (!ReadRecords(printerName, &before)) return false;
    if (IsListed(before, path)) return true;
    std::vector<std::u16string> paths = before;
    paths.push_back(path);
    return WriteRecords(printerName, paths, before);
}

// Adds the path to the records and notes the printer in the held file when
// they name it; the lock is held.
void RecordHeld(HeldFile& file, LPCWSTR printerName) {
    if (AddRecord(printerName, file.path)) file.printer = printerName;
}

// Removes the paths from the records, but those a job of this process still
// holds; the lock is held. A read or a rewrite that fails is tried again.
// True when the records name none of them.
bool RemoveRecords(const std::u16string& printerName, const std::vector<std::u16string>& gone) {
    for (int attempt = 0; attempt < kRemovalTries; ++attempt) {
        std::vector<std::u16string> before;
        if (!ReadRecords(printerName.c_str(), &before)) continue;
        std::vector<std::u16string> paths;
        for (const std::u16string& path : before)
            if (!IsListed(gone, path) || IsHeldHere(path)) paths.push_back(path);
        if (WriteRecords(printerName.c_str(), paths, before)) return true;
    }
    return false;
}

// The held file of the DC with the path, or null; the lock is held.
HeldFile* HeldBy(HDC hdc, const std::u16string& path) {
    for (HeldFile& file : HeldFiles())
        if (file.dc == hdc && lstrcmpiW(file.path.c_str(), path.c_str()) == 0) return &file;
    return nullptr;
}

// Lets go of the DC's file with the path, and of its record; the lock is
// held. A record that cannot be removed now stays the job's, for its end.
void DropRecord(HDC hdc, const std::u16string& path) {
    std::vector<HeldFile>& held = HeldFiles();
    std::u16string printerName;
    for (size_t i = 0; i < held.size(); ++i)
        if (held[i].dc == hdc && lstrcmpiW(held[i].path.c_str(), path.c_str()) == 0) {
            if (held[i].handle != INVALID_HANDLE_VALUE) CloseHandle(held[i].handle);
            printerName = held[i].printer;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    if (printerName.empty() || IsHeldHere(path)) return;
    if (!RemoveRecords(printerName, {path}))
        held.push_back(HeldFile{hdc, INVALID_HANDLE_VALUE, path, printerName, true});
}

// Says that the records of a job's files could not be removed.
void TellRecordsKept(const std::u16string& printerName) {
    LoadResLibrary();
    MessageBoxW(nullptr, GetResString(kRecordsKeptText), printerName.c_str(), MB_OK | MB_ICONWARNING);
    FreeResLibrary();
}

// Deletes a file nobody holds: 1 deleted or gone, 0 still there (a running
// job holds it).
bool DeleteUnheldFile(const std::u16string& path) {
    if (path.empty() || DeleteFileIfPresent(path.c_str())) return true;
    return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

void RecordJobTempFile(HANDLE printer, HDC hdc, LPCWSTR path) {
    WCHAR name[32];
    if (path == nullptr || path[0] == 0 || !ReadPrinterName(printer, name)) return;
    RecordLock guard;
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HeldFile* held = HeldBy(hdc, path);
    if (held != nullptr) {
        // Recorded before it was made: now the job holds it.
        if (held->handle == INVALID_HANDLE_VALUE)
            held->handle = handle;
        else if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    } else {
        HeldFiles().push_back(HeldFile{hdc, handle, path});
        held = &HeldFiles().back();
    }
    RecordHeld(*held, name);
}

UINT MakeJobTempFile(HANDLE printer, HDC hdc, LPCWSTR directory, LPCWSTR prefix, LPWSTR path) {
    WCHAR name[32];
    const bool named = ReadPrinterName(printer, name);
    for (DWORD tries = 0; tries < 0x10000; ++tries) {
        const UINT number = NextTempFileNumber();
        // A number only names the file: GetTempFileNameW makes none for it.
        if (GetTempFileNameW(directory, prefix, number, path) == 0) return 0;
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) continue;
        if (named) {
            RecordLock guard;
            if (IsHeldHere(path)) continue;
            HeldFiles().push_back(HeldFile{hdc, INVALID_HANDLE_VALUE, path});
            RecordHeld(HeldFiles().back(), name);
        }
        HANDLE file =
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (named) {
                RecordLock guard;
                DropRecord(hdc, path);
            }
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return 0;
        }
        CloseHandle(file);
        // The job holds it from now on; a clean-up of another program that
        // took the record while the file did not yet exist finds it again.
        RecordJobTempFile(printer, hdc, path);
        return number;
    }
    return 0;
}

void DeleteJobTempFiles(HANDLE, HDC hdc) {
    // The printers whose records still name files of the job, told once the
    // lock is let go.
    std::vector<std::u16string> kept;
    {
        RecordLock guard;
        std::vector<HeldFile>& held = HeldFiles();
        std::vector<HeldFile> mine;
        for (size_t i = 0; i < held.size();) {
            if (held[i].dc != hdc) {
                ++i;
                continue;
            }
            if (held[i].handle != INVALID_HANDLE_VALUE) CloseHandle(held[i].handle);
            mine.push_back(std::move(held[i]));
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (const HeldFile& file : mine)
            if (!file.recordOnly) DeleteFileIfPresent(file.path.c_str());
        // The records the job made go, under the printer it made them for.
        std::vector<std::u16string> printers;
        for (const HeldFile& file : mine)
            if (!file.printer.empty() && !IsListed(printers, file.printer)) printers.push_back(file.printer);
        for (const std::u16string& printerName : printers) {
            std::vector<std::u16string> gone;
            for (const HeldFile& file : mine)
                if (file.printer == printerName) gone.push_back(file.path);
            if (!RemoveRecords(printerName, gone)) kept.push_back(printerName);
        }
    }
    for (const std::u16string& printerName : kept)
        TellRecordsKept(printerName);
}

void DeleteRecordedTempFiles(HANDLE printer) {
    WCHAR name[32];
    if (!ReadPrinterName(printer, name)) return;
    RecordLock guard;
    std::vector<std::u16string> before;
    if (ReadRecords(name, &before)) {
        std::vector<std::u16string> paths;
        for (const std::u16string& path : before)
            if (IsHeldHere(path) || !DeleteUnheldFile(path)) paths.push_back(path);
        WriteRecords(name, paths, before);
    }
    // The phone lists that sheets of the printer left part-way written go
    // too.
    DeleteUnfinishedPhoneLists(printer, name);
}

namespace {

// The job's files as the rendering library answers the escape (the names it
// reserved, or the files it made), each name ended within its buffer; false
// when it does not answer.
bool AskJobFiles(HDC hdc, ULONG escape, JOB_FILES& files) {
    files = {};
    if (!EscapeOk(SendEscape(hdc, escape, 0, nullptr, sizeof files, &files))) return false;
    files.pageStore[MAX_PATH - 1] = 0;
    files.stagedForm[MAX_PATH - 1] = 0;
    return true;
}

} // namespace

void ReserveRenderingFiles(HANDLE printer, HDC hdc) {
    JOB_FILES files;
    if (!AskJobFiles(hdc, ESC_RESERVE_JOB_FILES, files)) return;
    WCHAR name[32];
    if (!ReadPrinterName(printer, name)) return;
    RecordLock guard;
    for (const WCHAR* path : {files.pageStore, files.stagedForm}) {
        if (path[0] == 0 || HeldBy(hdc, path) != nullptr) continue;
        // Not yet made: the rendering library holds it once it is.
        HeldFiles().push_back(HeldFile{hdc, INVALID_HANDLE_VALUE, path});
        RecordHeld(HeldFiles().back(), name);
    }
}

void RecordRenderingFiles(HANDLE printer, HDC hdc) {
    JOB_FILES files;
    if (!AskJobFiles(hdc, ESC_GET_JOB_FILES, files)) return;
    if (files.pageStore[0] != 0) RecordJobTempFile(printer, hdc, files.pageStore);
    if (files.stagedForm[0] != 0) RecordJobTempFile(printer, hdc, files.stagedForm);
}

int DeleteFileIfPresent(LPCWSTR path) {
    if (path == nullptr || path[0] == 0) return 0;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    DeleteFileW(path);
    return 1;
}
